// Seeded runs of object, group, cloud and unfitted-group edits on the world
// view and on two viewpoints (one turned and shifted), with moves between
// them through reparenting and the Modelling Control, and clones, each noted
// as a history state: undo back to the start and redo to the end must give,
// at every step, the tree recorded after that edit (a dump of nodes, their
// entities in list order and the kernel entities those mirror); the model
// saved at the end and opened again must give it too.

#include "EntityFixture.h"

#include "modeller/entities/BranchOrdering.h"
#include "modeller/entities/EntitySync.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/UnFit.h"
#include "modeller/model/ModelItems.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/SatFileReader.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/primitives/Cloud.h"

#include "core/NativePath.h"

#include <QTemporaryDir>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

namespace {

// The sync hook is global: it goes in after the base set-up and is cleared before the base
// tear-down, so each test starts and ends without it.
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

// Compares an entity with its kernel entity and returns text for the dump: "|k" when all agree,
// otherwise the names of the differing parts, such as "|MISMATCH node name". Returning text
// instead of asserting lets a failing dump show which entity is out of step.
std::string mirrorOf(ThreeDEntity* e, RotVkNode* node, ThreeDEntity* parent)
{
    ENTITY* parentKernel = parent ? parent->getAcisEntity() : nullptr;
    ENTITY* k = e->getAcisEntity();
    if (k == nullptr)
        return "|no kernel entity";
    std::string bad;
    // A null name counts as empty on both sides, so null and "" agree.
    const std::string name = e->getName() ? e->getName() : "";
    // A group node holds its node, parent and name itself; every other kernel entity has them on
    // an attached node pointer, which also holds the type to compare.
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
    // The entity's own links are tested against the place where the walk found it, so an entity
    // listed under the wrong node or parent shows up too.
    if (e->getHostNode() != node)
        bad += " host";
    if (e->getParentEntity() != parent)
        bad += " parent entity";
    return bad.empty() ? "|k" : "|MISMATCH" + bad;
}

// As saved: clouds are never saved, and the file keeps colours and connector places in single
// precision (connector places then move with the transforms: they are left out).
std::string dumpEntity(ThreeDEntity* e, RotVkNode* node, ThreeDEntity* parent, bool asSaved)
{
    std::ostringstream out;
    // Twelve digits are enough to show a real change and few enough to hide rounding noise in the
    // last bits of a double.
    out.precision(12);
    out << "(" << e->getEntityKind() << "|" << (e->getName() ? e->getName() : "") << "|" << e->getType();
    RGBColour c;
    if (e->hasColour() && e->getColour(c)) {
        // Narrowing to float on both sides makes the colour in memory print the same as the one
        // read back from the file.
        if (asSaved)
            out << "|rgb " << static_cast<float>(c.red) << "," << static_cast<float>(c.green) << ","
                << static_cast<float>(c.blue);
        else
            out << "|rgb " << c.red << "," << c.green << "," << c.blue;
    }
    double m[16];
    if (e->getMatrix(m)) {
        out << "|m";
        for (double v : m) out << " " << v;
    }
    // The placement the entity draws with follows its kernel entity's.
    if (e->getEntityKind() == EkOBJECT || e->getEntityKind() == EkGROUP) {
        // Starts as the identity, so if getMatrix writes nothing the entity must draw with the
        // identity as well.
        double kernel[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const bool placed = e->getMatrix(kernel) != 0;
        if (placed != e->getHasTransform() || !std::equal(kernel, kernel + 16, e->matrixData()))
            out << "|STALE PLACEMENT";
    }
    out << mirrorOf(e, node, parent);
    // Connectors with their partners: identity, place and the partner's owner and identity.
    if (auto* o = dynamic_cast<Global3DEntity*>(e)) {
        // The connector texts are collected and sorted first, because the order of the connector
        // list is not part of what is compared; the order of members is.
        std::vector<std::string> ends;
        for (ATTRIB_CONNECT* c : o->connectorList()) {
            std::ostringstream end;
            end.precision(12);
            Vector p;
            o->getConnectorPosition(p, c);
            end << "<" << c->getTypeAndIdWord();
            if (!asSaved)
                end << "@" << p.x << "," << p.y << "," << p.z;
            // A joined end adds its partner as "~owner:identity", with "?" for an owner that is
            // missing or unnamed. A partner that does not point back is marked, since a connection
            // has to be restored on both ends.
            if (ATTRIB_CONNECT* partner = c->getConnectedPartner()) {
                Global3DEntity* owner = o->ownerObjectOf(partner);
                end << "~" << (owner && owner->getName() ? owner->getName() : "?") << ":" << partner->getTypeAndIdWord()
                    << (partner->getConnectedPartner() == c ? "" : " ONE-SIDED");
            }
            end << ">";
            ends.push_back(end.str());
        }
        std::sort(ends.begin(), ends.end());
        for (const std::string& end : ends) out << end;
    }
    // Members in their order: it is the branch order of pipework.
    for (ThreeDEntity* member : listElements(e->getChildren()))
        if (!asSaved || member->getEntityKind() != EkCLOUD)
            out << dumpEntity(member, node, e, asSaved);
    out << ")";
    return out.str();
}

// Puts a node, its entities and then its child nodes into one nested string, so a whole model can
// be compared with a single equality test. The order of lists and of children counts.
std::string dumpNode(RotVkNode* node, bool asSaved = false)
{
    std::ostringstream out;
    out << "[" << node->getName();
    for (ThreeDEntity* e : listElements(node->getObjectList()))
        if (!asSaved || e->getEntityKind() != EkCLOUD)
            out << dumpEntity(e, node, nullptr, asSaved);
    for (int i = 0; i < node->getChildCount(); ++i) out << dumpNode(node->getChildNode(i), asSaved);
    out << "]";
    return out.str();
}

// Lists an entity before its members, at every depth.
void collect(ThreeDEntity* e, std::vector<ThreeDEntity*>& out)
{
    out.push_back(e);
    for (ThreeDEntity* member : listElements(e->getChildren())) collect(member, out);
}

// Gathers the pointers afresh on each call. They must not be kept from one edit to the next, as a
// deletion or an undo may end the entities they point to.
std::vector<ThreeDEntity*> entitiesOf(const std::vector<RotVkNode*>& nodes)
{
    std::vector<ThreeDEntity*> all;
    for (RotVkNode* n : nodes)
        for (ThreeDEntity* e : listElements(n->getObjectList())) collect(e, all);
    return all;
}

// Climbs from the entity through its parents; an entity is in its own branch, and null is in none.
// The editor uses it to refuse moves that would put a group inside itself.
bool inBranch(ThreeDEntity* branch, ThreeDEntity* e)
{
    for (; e != nullptr; e = e->getParentEntity())
        if (e == branch)
            return true;
    return false;
}

// Only enters the new entity in a list. Its constructor must have been given the same node and
// parent, otherwise dump and tree disagree.
void placeNew(ThreeDEntity* made, RotVkNode* node, ThreeDEntity* parent)
{
    if (parent)
        parent->getChildren().addTail(made);
    else
        node->getObjectList().addTail(made);
}

// Makes random edits on the nodes it is given. The seed fixes the sequence of draws, so a failing
// seed can be run again by itself.
class Editor {
public:
    // The first node must be the world view's, because world() takes the front of the list.
    Editor(std::vector<RotVkNode*> nodes, unsigned seed) : nodes_(std::move(nodes)), random_(seed) {}

    // One random edit that changes the model; false when it found nothing to edit.
    bool edit(std::string& what)
    {
        const char* names[] = {"Pipe", "Rack", "A/B", "North"};
        // A picture of the tree before the edit; the slide case compares its size with a new count
        // afterwards.
        const std::vector<ThreeDEntity*> all = entitiesOf(nodes_);
        std::vector<ThreeDEntity*> groups, unfits, objects;
        for (ThreeDEntity* e : all) {
            // Clouds fall into none of the three lists and are reached only through the full one.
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
            // Null is always a candidate, so the list is never empty and the top level of the node
            // can be drawn as well.
            std::vector<ThreeDEntity*> candidates{nullptr};
            for (ThreeDEntity* e : all)
                if (e->getHostNode() == n && (e->getEntityKind() == EkGROUP || e->getEntityKind() == EkUNFIT))
                    candidates.push_back(e);
            return any(candidates);
        };
        const std::string name = names[random_() % 4];
        std::vector<Global3DEntity*> pieces;  // objects with connectors
        for (ThreeDEntity* e : objects)
            if (auto* o = dynamic_cast<Global3DEntity*>(e); o && !o->connectorList().empty())
                pieces.push_back(o);
        // Evaluated when called, so it sees the connections as they are at that moment.
        auto freeConnectors = [&]() {
            std::vector<std::pair<Global3DEntity*, ATTRIB_CONNECT*>> out;
            for (Global3DEntity* o : pieces)
                for (ATTRIB_CONNECT* c : o->connectorList())
                    if (!c->isConnected())
                        out.emplace_back(o, c);
            return out;
        };
        std::uniform_real_distribution<double> coordinate(-2, 2);
        // Of the 23 values, 19 to 22 share the pipework edits, which therefore come up more often
        // than any other case. The default, a deletion, is reached by 10 alone.
        switch (std::uniform_int_distribution<int>(0, 22)(random_)) {
        case 18: {
            // A drop in the Modelling Control: a move, or a copy that stays where the entity is and then moves.
            if (all.empty())
                return false;
            ThreeDEntity* e = any(all);
            ThreeDEntity* to = parentOn(node);
            // A drop onto the entity itself or into its own branch would make a loop of parents,
            // so another edit is drawn instead.
            if (to == e || (to && inBranch(e, to)))
                return false;
            // Two draws in three move the entity, the third copies it.
            const bool move = random_() % 3 != 0;
            RotVkNode* from = e->getHostNode();
            // The answer is put in before the call and cleared after it, so one that was not used
            // cannot answer a question in a later edit.
            EntityTest::buttonAnswers() = {0};
            const bool done = copyEntityToModCntrl(from, node, e, to, move, 0);
            EntityTest::buttonAnswers().clear();
            if (!done)
                return false;
            what = std::string(move ? "Modelling Control move" : "Modelling Control copy") + acrossWorldView(from, node);
            return true;
        }
        case 11: {
            // A pipe of length 1 along x with radius 0.05, starting at a random point of the plane
            // z = 0.
            ThreeDEntity* parent = parentOn(node);
            const Vector a(coordinate(random_), coordinate(random_), 0);
            auto* p = new PipeObject(a, a + Vector(1, 0, 0), a + Vector(0, 0, 1), 0.05, node, name.c_str(), parent, "4");
            placeNew(p, node, parent);
            what = "add pipe";
            return true;
        }
        case 12: {
            // A flange: run end (0,0) and component end (2,0); two flanges joined at (0,0) slide apart with a gap pipe.
            BODY* b = makeCube();
            // The key string and both connectors are on the body before the component is built
            // round it and its key values are parsed.
            inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, "oc-100+sz-4+dd-0.1", nullptr); });
            // The two connectors lie 0.1 apart and point away from each other: for x = 0.5 they
            // are at 0.5 facing -x and at 0.6 facing +x.
            const double x = coordinate(random_);
            addConnector(b, SPAposition(x, 0, 0), SPAvector(-1, 0, 0), 0, 0);
            addConnector(b, SPAposition(x + 0.1, 0, 0), SPAvector(1, 0, 0), 2, 0);
            auto* c = new StandardComponent(b, node);
            c->setName(name.c_str());
            c->attachNodePointer();
            c->parseKeyValues();
            node->getObjectList().addTail(c);
            // Often face to face with a flange already there, so that a slide opens a gap.
            for (Global3DEntity* o : pieces)
                if (o->getType() == ArSTANDARD_COMPONENT && o->getHostNode() == node && random_() % 2 == 0)
                    if (ATTRIB_CONNECT* face = o->getConnector(0, 0); face && !face->isConnected()) {
                        // Joins the equal (0, 0) ends of the two flanges, and the loop stops
                        // because the new flange's end is then taken.
                        inBracket([&] { api_connect_attribs(face, c->getConnector(0, 0)); });
                        break;
                    }
            what = "add flange";
            return true;
        }
        case 13: {
            const auto free = freeConnectors();
            if (free.size() < 2)
                return false;
            const auto a = any(free);
            const auto b = any(free);
            // The two draws are independent and may give the same connector twice; refusing one
            // object for both covers that as well.
            if (a.first == b.first)
                return false;
            inBracket([&] { api_connect_attribs(a.second, b.second); });
            what = "connect";
            return true;
        }
        case 14: {
            std::vector<ATTRIB_CONNECT*> joined;
            for (Global3DEntity* o : pieces)
                for (ATTRIB_CONNECT* c : o->connectorList())
                    if (c->isConnected())
                        joined.push_back(c);
            if (joined.empty())
                return false;
            Global3DEntity::disconnectConnector(any(joined));
            what = "disconnect";
            return true;
        }
        case 15: {
            std::vector<Global3DEntity*> pipes, components;
            // Every piece that is not of type ArPIPE is taken as a component here.
            for (Global3DEntity* o : pieces)
                (o->getType() == ArPIPE ? pipes : components).push_back(o);
            if (pipes.empty() || components.empty())
                return false;
            Global3DEntity* p = any(pipes);
            Global3DEntity* c = any(components);
            ATTRIB_CONNECT* K = p->getConnector(0, 1);
            ATTRIB_CONNECT* P = c->getConnector(0, 0);
            if (K == nullptr || P == nullptr || K->isConnected() || P->isConnected())
                return false;
            // A result other than null is taken as a refusal, so the edit is not counted.
            if (p->attachComponent(c, K, false, P) != nullptr)
                return false;
            what = "attach";
            return true;
        }
        case 16: {
            std::vector<Global3DEntity*> components;
            for (Global3DEntity* o : pieces)
                if (o->getType() == ArSTANDARD_COMPONENT)
                    components.push_back(o);
            if (components.empty())
                return false;
            std::uniform_real_distribution<double> distance(-0.2, 0.2);
            const Vector axis(1, 0, 0);
            // Slides up to 0.2 either way along x; zero means that nothing was moved.
            if (any(components)->slideConnectedObjects(distance(random_), false, &axis) == 0)
                return false;
            // More entities than before the slide mean that a pipe was put into the gap: 12 before
            // and 13 after gives "slide with gap pipe".
            what = entitiesOf(nodes_).size() > all.size() ? "slide with gap pipe" : "slide";
            return true;
        }
        case 17: {
            // Pieces with connectors, or any object.
            std::vector<Global3DEntity*> clonable = pieces;
            // Adding all objects lists the pieces a second time, so they stay the likelier choice
            // while objects without connectors also get cloned.
            if (clonable.empty() || random_() % 2 == 0)
                for (ThreeDEntity* e : objects)
                    clonable.push_back(static_cast<Global3DEntity*>(e));
            if (clonable.empty())
                return false;
            Global3DEntity* o = any(clonable);
            cloneAlongVector(*o, Vector(0, 0, 0), Vector(0, 1, 0), 1 + static_cast<int>(random_() % 2), 0.5,
                             o->getHostNode(), o->getParentEntity());
            what = o->getHostNode() == world() && o->getParentEntity() == nullptr ? "clone on the world view" : "clone";
            return true;
        }
        case 19:
        case 20:
        case 21:
        case 22: {
            // Pipework edits on solid pipes: split with a gap, join two, reshape one, mate one onto another.
            std::vector<PipeObject*> pipes;
            for (ThreeDEntity* e : objects)
                if (auto* p = dynamic_cast<PipeObject*>(e); p && p->isSolid() && p->getType() == ArPIPE)
                    pipes.push_back(p);
            if (pipes.empty())
                return false;
            // Both draws come from one list and may give the same pipe; the join and the mate
            // refuse that pair.
            PipeObject* p = any(pipes);
            PipeObject* q = any(pipes);
            const int kind = static_cast<int>(random_() % 4);
            if (kind == 0) {
                ATTRIB_CONNECT *newEnd = nullptr, *gap = nullptr;
                if (p->splitAt(newEnd, gap, nullptr, 0.1) == nullptr)
                    return false;
                what = "split";
            } else if (kind == 1) {
                // mergeWith stands last because it changes the model: it is only tried on two
                // different pipes of one node and one parent, and only when the second has no
                // members to lose.
                if (p == q || p->getHostNode() != q->getHostNode() || p->getParentEntity() != q->getParentEntity() ||
                    !q->getChildren().isEmpty() || p->mergeWith(q) == 0)
                    return false;
                what = "join";
            } else if (kind == 2) {
                Vector s, e;
                p->getStartPoint(s, nullptr);
                p->getEndPoint(e, nullptr);
                // The new point lies between half and one and a half times the pipe's length from
                // its start. For a pipe from x = 0 to x = 1 a draw of 1.2 gives x = 1.2. The other
                // reshape sets a radius from 0.03 to 0.06.
                std::uniform_real_distribution<double> stretch(0.5, 1.5);
                if (random_() % 2)
                    p->extendToPoint(s + (e - s) * stretch(random_), e);
                else
                    p->setRadius(0.03 + 0.01 * static_cast<double>(random_() % 4), 1);
                what = "reshape";
            } else {
                ATTRIB_CONNECT* own = p->getConnector(0, 1);
                // Both branch tests are needed, since either pipe may be a member of the other.
                // The end must be free as well.
                if (p == q || own == nullptr || own->isConnected() || inBranch(q, p) || inBranch(p, q))
                    return false;
                if (p->mateObject(q, own, false, nullptr) != nullptr)
                    return false;
                what = "mate";
            }
            return true;
        }
        case 0: {
            ThreeDEntity* parent = parentOn(node);
            auto* o = new PlainObject(makeCube(), node);
            o->setName(name.c_str());
            // The object first stands at the top level and is then moved under its parent, so this
            // case also exercises reparent, unlike the cases that use placeNew.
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
            // The object starts on the unfitted group's own node, so the reparent below changes
            // only its parent.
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
            // Setting the name it already has would change nothing, so it does not count as an
            // edit.
            if (name == (e->getName() ? e->getName() : ""))
                return false;
            e->setName(name.c_str());
            what = "rename of kind " + std::to_string(e->getEntityKind());
            return true;
        }
        case 8: {
            // Unfitted groups and clouds are left out; only objects and groups are moved.
            std::vector<ThreeDEntity*> movable = objects;
            movable.insert(movable.end(), groups.begin(), groups.end());
            if (movable.empty())
                return false;
            std::uniform_real_distribution<double> value(-3, 3);
            // Turns about z by at most 1 and shifts by at most 3 along each axis.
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
            // A move to the place where the entity already is would leave nothing to undo.
            if (to == e->getParentEntity() && node == e->getHostNode())
                return false;
            if (to && inBranch(e, to))
                return false;
            // A group moves whole: transferring its members notes a history state of its own.
            RotVkNode* from = e->getHostNode();
            EntityTest::buttonAnswers() = {0};
            e->reparent(node, to, nullptr);
            EntityTest::buttonAnswers().clear();
            what = "reparent of kind " + std::to_string(e->getEntityKind());
            // Asked after the move, so the label stands for connections that are still there at
            // the new place.
            if (auto* o = dynamic_cast<Global3DEntity*>(e); o && o->hasConnectedConnector())
                what = "reparent with connections";
            what += acrossWorldView(from, node);
            return true;
        }
        default: {
            if (all.empty())
                return false;
            ThreeDEntity* e = any(all);
            // The entity has to leave the list that holds it, its parent's or its node's, before
            // it is deleted; otherwise the list would keep a dead pointer.
            if (ThreeDEntity* p = e->getParentEntity())
                p->getChildren().removeElement(e);
            else
                e->getHostNode()->getObjectList().removeElement(e);
            // The label is built while the entity still exists.
            what = "delete of kind " + std::to_string(e->getEntityKind());
            delete e;
            return true;
        }
        }
    }

private:
    RotVkNode* world() const { return nodes_.front(); }
    // How a move between nodes crossed the world view's border, if it did.
    std::string acrossWorldView(RotVkNode* from, RotVkNode* to) const
    {
        if (from == to)
            return "";
        return from == world() ? " out of the world view" : to == world() ? " into the world view" : " between viewpoints";
    }
    template <class T>
    T any(const std::vector<T>& v)
    {
        // The list must not be empty: a size of 0 less 1 wraps round to the largest size_t and the
        // index would lie outside. The cases therefore test their lists before they draw.
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(random_)];
    }
    std::vector<RotVkNode*> nodes_;
    std::mt19937 random_;
};

}  // namespace

namespace {
std::vector<std::string>& modelMessages()
{
    // Static storage lets the message callback, a lambda without captures, add to the same list
    // the test reads.
    static std::vector<std::string> shown;
    return shown;
}
}  // namespace

TEST_F(EntityUndoRedo, SeededEditsUndoAndRedoExactly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    modelMessages().clear();
    // Collects the messages instead of showing them and answers 1 to each; the callback that was
    // set before is put back after the last seed.
    const MessageFunction previous = setMessageCallback([](const char* text, int) {
        modelMessages().emplace_back(text ? text : "");
        return 1;
    });
    // Filled over all seeds, since the checks at the end ask what the runs reached together and
    // not what each one reached.
    std::set<std::string> seen;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        threeDrawMulti_c window(true);
        window.setHistoryLevel(1000);  // every step stays undoable
        auto* first = new RotVkNode(&window, window.getRootNode(), "ViewNode");
        first->setName("VP1");
        // Its objects' placements differ from the world view's.
        first->setFullTransform(Vector(0, 0, 0.5), Vector(1.5, -0.5, 0.25));
        auto* second = new RotVkNode(&window, window.getRootNode(), "ViewNode");
        second->setName("VP2");
        // Closes the set-up as the state that undo must not go behind.
        window.noteHistoryState(1);
        // The root node goes first, as the editor takes the front node for the world view.
        Editor editor({window.getRootNode(), first, second}, seed);
        // dumps, edits and states run in parallel: index i holds the tree after step i, its label
        // and the number of states it made. Index 0 is the start, with no states to undo.
        std::vector<std::string> dumps{dumpNode(window.getRootNode())};
        std::vector<std::string> edits{"start"};
        // Some edits note states of their own on the way (a move, a slide, a clone): each
        // step is undone and redone by as many states as it made.
        std::vector<int> states{0};
        // Sixty dumps are the start and 59 edits. An edit that was refused or made no state adds
        // nothing, and another is drawn.
        while (dumps.size() < 60) {
            std::string what;
            const int before = window.getNamedStateCount();
            if (!editor.edit(what))
                continue;
            window.noteHistoryState(1);
            // If 7 states stand before an edit that notes one itself, and the call above adds
            // another, the count is 9 and the step takes two undos.
            const int made = window.getNamedStateCount() - before;
            if (made == 0)
                continue;
            dumps.push_back(dumpNode(window.getRootNode()));
            edits.push_back(what);
            states.push_back(made);
            seen.insert(what);
        }
        for (std::size_t i = dumps.size() - 1; i > 0; --i) {
            for (int k = 0; k < states[i]; ++k)
                ASSERT_NE(window.undo(), 0) << "seed " << seed << " undo of step " << i;
            // Undoing step i must give the tree recorded after step i - 1, so the first mismatch
            // names the edit that was not undone properly.
            ASSERT_EQ(dumpNode(window.getRootNode()), dumps[i - 1])
                << "seed " << seed << " after undoing step " << i << " (" << edits[i] << ")";
        }
        // With all steps undone the history must be at its beginning; a further undo that
        // succeeded would mean a state that was not counted.
        EXPECT_EQ(window.undo(), 0) << "seed " << seed;
        for (std::size_t i = 1; i < dumps.size(); ++i) {
            for (int k = 0; k < states[i]; ++k)
                ASSERT_NE(window.redo(), 0) << "seed " << seed << " redo of step " << i;
            ASSERT_EQ(dumpNode(window.getRootNode()), dumps[i])
                << "seed " << seed << " after redoing step " << i << " (" << edits[i] << ")";
        }
        // The same at the other end: after the last redo nothing may be left.
        EXPECT_EQ(window.redo(), 0) << "seed " << seed;

        // A save keeps the model as the last step left it.
        modelMessages().clear();
        // The seed is part of the name, so every run saves to a file of its own in the temporary
        // folder.
        const std::string path = suitePath(folder.path().toStdString()) + "\\seed" + std::to_string(seed) + ".sat";
        ASSERT_TRUE(window.saveModelFile(path)) << "seed " << seed;
        EXPECT_TRUE(modelMessages().empty()) << "seed " << seed << ": " << modelMessages().front();
        SatFileReader reader;
        ASSERT_EQ(reader.read(path.c_str(), true), SatRead) << "seed " << seed;
        threeDrawMulti_c reopened(false);
        reopened.loadModel(reader);
        // Both trees are dumped as saved, so that clouds, connector places and the finer digits of
        // colours, which the file does not keep, cause no difference.
        EXPECT_EQ(dumpNode(reopened.getRootNode(), true), dumpNode(window.getRootNode(), true))
            << "seed " << seed << " saved and opened again";
    }
    setMessageCallback(previous);
    // The runs reached every kind of connection edit, and every way across the world view's border.
    for (const char* kind : {"add pipe", "add flange", "connect", "disconnect", "attach", "slide", "slide with gap pipe",
                             "clone", "clone on the world view", "reparent with connections"})
        EXPECT_TRUE(seen.count(kind)) << kind;
    // Labels are matched as exact text, so changing one in the editor needs the same change in
    // these lists.
    for (const char* kind : {"split", "join", "reshape", "mate"})
        EXPECT_TRUE(seen.count(kind)) << kind;
    // Six kinds of move, each in both directions, make twelve labels that must have come up, such
    // as "reparent of kind 2 into the world view".
    for (const char* way : {"reparent of kind 1", "reparent of kind 2", "reparent of kind 4", "reparent with connections",
                            "Modelling Control move", "Modelling Control copy"})
        for (const char* across : {" out of the world view", " into the world view"})
            EXPECT_TRUE(seen.count(std::string(way) + across)) << way << across;
}
