// Seeded runs of object, group, cloud and unfitted-group edits, each noted as
// a history state: undo back to the start and redo to the end must give, at
// every step, the tree recorded after that edit (canonical dump of nodes,
// their entities and the kernel entities those mirror).

#include "EntityFixture.h"

#include "modeller/entities/EntitySync.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/UnFit.h"
#include "modeller/primitives/Cloud.h"

#include <algorithm>
#include <random>
#include <sstream>

namespace {

class EntityUndoRedo : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        installEntitySync();
    }
    void TearDown() override
    {
        threeDrawClass_c::objectSyncHook() = nullptr;
        EntityTest::TearDown();
    }
};

// What the entity's kernel entity says about its node, parent and name, checked against the entity.
ENTITY* acisNodeOf(const RotVkNode* node) { return node ? node->getAcisNode() : nullptr; }

std::string mirrorOf(ThreeDEntity* e, RotVkNode* node, ThreeDEntity* parent)
{
    ENTITY* parentKernel = parent ? parent->getAcisEntity() : nullptr;
    ENTITY* k = e->getAcisEntity();
    if (k == nullptr)
        return "|no kernel entity";
    std::string bad;
    const std::string name = e->getName() ? e->getName() : "";
    if (isGroupNode(k)) {
        auto* g = static_cast<GroupNode*>(k);
        if (g->getParent() != acisNodeOf(node))
            bad += " node";
        if (g->getParentEntity() != parentKernel)
            bad += " parent";
        if (name != (g->getGroupName() ? g->getGroupName() : ""))
            bad += " name";
    } else if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(k)) {
        if (a->node != acisNodeOf(node))
            bad += " node";
        if (a->getParentEntity() != parentKernel)
            bad += " parent";
        if (name != a->getName())
            bad += " name";
        if (a->objectType != e->getType())
            bad += " type";
    } else {
        bad += " no node pointer";
    }
    if (e->getHostNode() != node)
        bad += " host";
    if (e->getParentEntity() != parent)
        bad += " parent entity";
    return bad.empty() ? "|k" : "|MISMATCH" + bad;
}

std::string dumpEntity(ThreeDEntity* e, RotVkNode* node, ThreeDEntity* parent)
{
    std::ostringstream out;
    out.precision(12);
    out << "(" << e->getEntityKind() << "|" << (e->getName() ? e->getName() : "") << "|" << e->getType();
    RGBColour c;
    if (e->hasColour() && e->getColour(c))
        out << "|rgb " << c.red << "," << c.green << "," << c.blue;
    double m[16];
    if (e->getMatrix(m)) {
        out << "|m";
        for (double v : m) out << " " << v;
    }
    // The placement the entity draws with follows its kernel entity's.
    if (e->getEntityKind() == EkOBJECT || e->getEntityKind() == EkGROUP) {
        double kernel[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const bool placed = e->getMatrix(kernel) != 0;
        if (placed != e->getHasTransform() || !std::equal(kernel, kernel + 16, e->matrixData()))
            out << "|STALE PLACEMENT";
    }
    out << mirrorOf(e, node, parent);
    std::vector<std::string> members;
    for (ThreeDEntity* member : listElements(e->getChildren())) members.push_back(dumpEntity(member, node, e));
    std::sort(members.begin(), members.end());
    for (const std::string& s : members) out << s;
    out << ")";
    return out.str();
}

std::string dumpNode(RotVkNode* node)
{
    std::ostringstream out;
    out << "[" << node->getName();
    std::vector<std::string> parts;
    for (ThreeDEntity* e : listElements(node->getObjectList())) parts.push_back(dumpEntity(e, node, nullptr));
    for (int i = 0; i < node->getChildCount(); ++i) parts.push_back(dumpNode(node->getChildNode(i)));
    std::sort(parts.begin(), parts.end());
    for (const std::string& s : parts) out << s;
    out << "]";
    return out.str();
}

void collect(ThreeDEntity* e, std::vector<ThreeDEntity*>& out)
{
    out.push_back(e);
    for (ThreeDEntity* member : listElements(e->getChildren())) collect(member, out);
}

std::vector<ThreeDEntity*> entitiesOf(const std::vector<RotVkNode*>& nodes)
{
    std::vector<ThreeDEntity*> all;
    for (RotVkNode* n : nodes)
        for (ThreeDEntity* e : listElements(n->getObjectList())) collect(e, all);
    return all;
}

bool inBranch(ThreeDEntity* branch, ThreeDEntity* e)
{
    for (; e != nullptr; e = e->getParentEntity())
        if (e == branch)
            return true;
    return false;
}

void placeNew(ThreeDEntity* made, RotVkNode* node, ThreeDEntity* parent)
{
    if (parent)
        parent->getChildren().addTail(made);
    else
        node->getObjectList().addTail(made);
}

class Editor {
public:
    Editor(std::vector<RotVkNode*> nodes, unsigned seed) : nodes_(std::move(nodes)), random_(seed) {}

    // One random edit that changes the model; false when it found nothing to edit.
    bool edit(std::string& what)
    {
        const char* names[] = {"Pipe", "Rack", "A/B", "North"};
        const std::vector<ThreeDEntity*> all = entitiesOf(nodes_);
        std::vector<ThreeDEntity*> groups, unfits, objects;
        for (ThreeDEntity* e : all) {
            if (e->getEntityKind() == EkGROUP)
                groups.push_back(e);
            else if (e->getEntityKind() == EkUNFIT)
                unfits.push_back(e);
            else if (dynamic_cast<Global3DEntity*>(e))
                objects.push_back(e);
        }
        RotVkNode* node = any(nodes_);
        // A parent of the node: none, or a group or unfitted group there.
        auto parentOn = [&](RotVkNode* n) -> ThreeDEntity* {
            std::vector<ThreeDEntity*> candidates{nullptr};
            for (ThreeDEntity* e : all)
                if (e->getHostNode() == n && (e->getEntityKind() == EkGROUP || e->getEntityKind() == EkUNFIT))
                    candidates.push_back(e);
            return any(candidates);
        };
        const std::string name = names[random_() % 4];
        switch (std::uniform_int_distribution<int>(0, 10)(random_)) {
        case 0: {
            ThreeDEntity* parent = parentOn(node);
            auto* o = new PlainObject(makeCube(), node);
            o->setName(name.c_str());
            node->getObjectList().addTail(o);
            if (parent)
                o->reparent(node, parent, nullptr);
            what = "add object";
            return true;
        }
        case 1: {
            ThreeDEntity* parent = parentOn(node);
            placeNew(new GenericGroupObjectL(node, parent, 0, ArCOMPOSITE_GROUP, name.c_str(), GbGROUP), node, parent);
            what = "add group";
            return true;
        }
        case 2: {
            ThreeDEntity* parent = parentOn(node);
            placeNew(new UnFit(node, parent, 0, ArPIPE, name.c_str()), node, parent);
            what = "add unfitted group";
            return true;
        }
        case 3: {
            ThreeDEntity* parent = parentOn(node);
            placeNew(new Cloud(node, parent, name.c_str()), node, parent);
            what = "add cloud";
            return true;
        }
        case 4: {
            // An object fitted into an unfitted group.
            if (unfits.empty())
                return false;
            ThreeDEntity* u = any(unfits);
            auto* o = new PlainObject(makeCube(), u->getHostNode());
            o->setName(name.c_str());
            u->getHostNode()->getObjectList().addTail(o);
            o->reparent(u->getHostNode(), u, nullptr);
            what = "fit into unfitted group";
            return true;
        }
        case 5: {
            if (objects.empty())
                return false;
            static_cast<Global3DEntity*>(any(objects))->replaceBody(makeCube(), true);
            what = "replace body";
            return true;
        }
        case 6: {
            if (all.empty())
                return false;
            std::uniform_real_distribution<double> value(0, 1);
            RGBColour c;
            c.red = value(random_);
            c.green = value(random_);
            c.blue = value(random_);
            // Clouds carry no colour.
            ThreeDEntity* e = any(all);
            if (e->getEntityKind() == EkCLOUD)
                return false;
            e->setColour(c);
            what = "colour of kind " + std::to_string(e->getEntityKind());
            return true;
        }
        case 7: {
            if (all.empty())
                return false;
            ThreeDEntity* e = any(all);
            if (name == (e->getName() ? e->getName() : ""))
                return false;
            e->setName(name.c_str());
            what = "rename of kind " + std::to_string(e->getEntityKind());
            return true;
        }
        case 8: {
            std::vector<ThreeDEntity*> movable = objects;
            movable.insert(movable.end(), groups.begin(), groups.end());
            if (movable.empty())
                return false;
            std::uniform_real_distribution<double> value(-3, 3);
            any(movable)->rotateTranslate(Vector(0, 0, value(random_) / 3),
                                          Vector(value(random_), value(random_), value(random_)));
            what = "move";
            return true;
        }
        case 9: {
            if (all.empty())
                return false;
            ThreeDEntity* e = any(all);
            ThreeDEntity* to = parentOn(node);
            if (to == e->getParentEntity() && node == e->getHostNode())
                return false;
            if (to && inBranch(e, to))
                return false;
            // A group moves whole: transferring its members notes a history state of its own.
            EntityTest::buttonAnswers() = {0};
            e->reparent(node, to, nullptr);
            EntityTest::buttonAnswers().clear();
            what = "reparent of kind " + std::to_string(e->getEntityKind());
            return true;
        }
        default: {
            if (all.empty())
                return false;
            ThreeDEntity* e = any(all);
            if (ThreeDEntity* p = e->getParentEntity())
                p->getChildren().removeElement(e);
            else
                e->getHostNode()->getObjectList().removeElement(e);
            what = "delete of kind " + std::to_string(e->getEntityKind());
            delete e;
            return true;
        }
        }
    }

private:
    template <class T>
    T any(const std::vector<T>& v)
    {
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(random_)];
    }
    std::vector<RotVkNode*> nodes_;
    std::mt19937 random_;
};

}  // namespace

TEST_F(EntityUndoRedo, SeededEditsUndoAndRedoExactly)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        threeDrawMulti_c window(true);
        auto* first = new RotVkNode(&window, window.getRootNode(), "ViewNode");
        first->setName("VP1");
        auto* second = new RotVkNode(&window, window.getRootNode(), "ViewNode");
        second->setName("VP2");
        window.noteHistoryState(1);
        Editor editor({first, second}, seed);
        std::vector<std::string> dumps{dumpNode(window.getRootNode())};
        std::vector<std::string> edits{"start"};
        while (dumps.size() < 60) {
            std::string what;
            if (!editor.edit(what))
                continue;
            window.noteHistoryState(1);
            dumps.push_back(dumpNode(window.getRootNode()));
            edits.push_back(what);
        }
        for (std::size_t i = dumps.size() - 1; i > 0; --i) {
            ASSERT_NE(window.undo(), 0) << "seed " << seed << " undo of step " << i;
            ASSERT_EQ(dumpNode(window.getRootNode()), dumps[i - 1])
                << "seed " << seed << " after undoing step " << i << " (" << edits[i] << ")";
        }
        EXPECT_EQ(window.undo(), 0) << "seed " << seed;
        for (std::size_t i = 1; i < dumps.size(); ++i) {
            ASSERT_NE(window.redo(), 0) << "seed " << seed << " redo of step " << i;
            ASSERT_EQ(dumpNode(window.getRootNode()), dumps[i])
                << "seed " << seed << " after redoing step " << i << " (" << edits[i] << ")";
        }
        EXPECT_EQ(window.redo(), 0) << "seed " << seed;
    }
}
