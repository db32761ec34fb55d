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
#include "modeller/primitives/BendObject.h"
#include "modeller/entities/Cloud.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/primitives/ExtrudedSection.h"
#include "modeller/primitives/MeshObject.h"
#include "modeller/solids/SteelSections.h"

#include "core/NativePath.h"

#include <QTemporaryDir>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

namespace {

// Every test built on this fixture runs with the entity sync hook in place, because the dumps
// check entities against the kernel entities that mirror them.
class EntityUndoRedo : public EntityTest {
public:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the hook is installed and
        // cleared while what the base provides still stands.
        EntityTest::SetUp();
        installEntitySync();
    }
    void TearDown() override
    {
        // The hook is reached without an object and so outlives a test's windows; clearing it
        // keeps it from staying set for tests that do not install it.
        threeDrawClass_c::objectSyncHook() = nullptr;
        EntityTest::TearDown();
    }
};

// What the entity's kernel entity says about its node, parent and name, checked against the entity.
ENTITY* acisNodeOf(const RotVkNode* node) { return node ? node->getAcisNode() : nullptr; }

// Returns "|k" when both sides agree, "|no kernel entity" when there is nothing to compare, or
// "|MISMATCH" followed by a word for each link that differs, such as "|MISMATCH node name". The
// text becomes part of the dump, so a link that undo or redo restores differently makes the dump
// differ from the recorded one. The expected node and parent come from the walk through the lists,
// not from the entity itself.
std::string mirrorOf(ThreeDEntity* e, RotVkNode* node, ThreeDEntity* parent)
{
    ENTITY* parentKernel = parent ? parent->getAcisEntity() : nullptr;
    ENTITY* k = e->getAcisEntity();
    if (k == nullptr)
        return "|no kernel entity";
    std::string bad;
    const std::string name = e->getName() ? e->getName() : "";
    // A group node holds its links and name itself, while other kernel entities hold them in an
    // attached node pointer attribute; the cast is valid only behind this check.
    if (isGroupNode(k)) {
        auto* g = static_cast<GroupNode*>(k);
        if (g->getParent() != acisNodeOf(node))
            bad += " node";
        if (g->getParentEntity() != parentKernel)
            bad += " parent";
        // A null name counts as an empty one on both sides, so the two do not read as a
        // difference.
        if (name != (g->getGroupName() ? g->getGroupName() : ""))
            bad += " name";
    } else if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(k)) {
        if (a->node != acisNodeOf(node))
            bad += " node";
        if (a->getParentEntity() != parentKernel)
            bad += " parent";
        if (name != a->getName())
            bad += " name";
        // The type is compared only in the attribute form; the branch for group nodes has no such
        // check.
        if (a->objectType != e->getType())
            bad += " type";
    } else {
        bad += " no node pointer";
    }
    // The entity's own back pointers are checked against the list it was found in: a move that
    // changes the list but not the pointers shows up here.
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
    // One entity becomes "(kind|name|type...)" with colour, matrix, mirror state, shape,
    // connectors and then its members nested before the closing bracket. Equal trees must give
    // equal text, so whatever is written here has to be reproducible by undo and redo.
    std::ostringstream out;
    // Twelve digits are fewer than a double holds, so a difference in the last bits from
    // recomputing does not count as a change.
    out.precision(12);
    out << "(" << e->getEntityKind() << "|" << (e->getName() ? e->getName() : "") << "|" << e->getType();
    RGBColour c;
    if (e->hasColour() && e->getColour(c)) {
        // For the comparison with a reopened file both sides are cut to single precision, since
        // the live model still has doubles that the file could not keep.
        if (asSaved)
            out << "|rgb " << static_cast<float>(c.red) << "," << static_cast<float>(c.green) << ","
                << static_cast<float>(c.blue);
        else
            out << "|rgb " << c.red << "," << c.green << "," << c.blue;
    }
    double m[16];
    // A matrix is written only when getMatrix reports one, so an entity without a transform and
    // one with an identity transform read differently.
    if (e->getMatrix(m)) {
        out << "|m";
        for (double v : m) out << " " << v;
    }
    // The placement the entity draws with follows its kernel entity's.
    if (e->getEntityKind() == EkOBJECT || e->getEntityKind() == EkGROUP) {
        // The array starts as the identity, which is what the entity's own matrix data is compared
        // with if getMatrix reports no transform and leaves the array alone.
        double kernel[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const bool placed = e->getMatrix(kernel) != 0;
        // Both the flag and the sixteen numbers must agree exactly, without tolerance: the drawn
        // placement is expected to be a copy of the kernel's, not a value computed again.
        if (placed != e->getHasTransform() || !std::equal(kernel, kernel + 16, e->matrixData()))
            out << "|STALE PLACEMENT";
    }
    out << mirrorOf(e, node, parent);
    // Cones and bends keep their shape in their bodies only.
    {
        std::ostringstream shape;
        // Shape values are written with nine digits, three fewer than the matrix, which leaves
        // more room for rounding in points read back from a body.
        shape.precision(9);
        Vector a, b;
        if (auto* cone = dynamic_cast<ConeObject*>(e)) {
            cone->getStartPoint(a, nullptr);
            cone->getEndPoint(b, nullptr);
            shape << "|cone " << cone->getStartRadius() << " " << cone->getEndRadius() << " " << a << " " << b;
        } else if (auto* bend = dynamic_cast<BendObject*>(e)) {
            bend->getStartPoint(a, nullptr);
            bend->getEndPoint(b, nullptr);
            shape << "|bend " << bend->getPipeRadius() << " " << bend->getBendRadius() << " " << a << " " << b;
        }
        out << shape.str();
    }
    // Connectors with their partners: identity, place and the partner's owner and identity.
    if (auto* o = dynamic_cast<Global3DEntity*>(e)) {
        // Each connector is turned into a text of its own and the texts are sorted before writing,
        // so the order of the connector list is not part of what undo must restore.
        std::vector<std::string> ends;
        for (ATTRIB_CONNECT* c : o->connectorList()) {
            std::ostringstream end;
            end.precision(12);
            Vector p;
            o->getConnectorPosition(p, c);
            end << "<" << c->getTypeAndIdWord();
            if (!asSaved)
                end << "@" << p.x << "," << p.y << "," << p.z;
            // The partner is written by its owner's name and its own identity rather than by
            // pointer, because undo and redo may bring entities back at other addresses. A partner
            // that does not point back adds " ONE-SIDED".
            if (ATTRIB_CONNECT* partner = c->getConnectedPartner()) {
                Global3DEntity* owner = o->ownerObjectOf(partner);
                end << "~" << (owner && owner->getName() ? owner->getName() : "?") << ":" << partner->getTypeAndIdWord()
                    << (partner->getConnectedPartner() == c ? "" : " ONE-SIDED");
            }
            end << ">";
            ends.push_back(end.str());
        }
        // Sorting by text makes lists holding the same connectors in another order read alike.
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

// Declared ahead because dumpNode uses it, while its definition needs collect, which comes later.
std::string lookupMismatches(RotVkNode* node);

// Writes the node's name, its entities in list order, failed body lookups and then its child
// nodes, recursively, as "[name(entity)(entity)[child]]". A dump of the root therefore covers
// every viewpoint below it. With asSaved set, clouds are left out here and in dumpEntity, and
// values are written as the file keeps them.
std::string dumpNode(RotVkNode* node, bool asSaved = false)
{
    std::ostringstream out;
    out << "[" << node->getName();
    for (ThreeDEntity* e : listElements(node->getObjectList()))
        if (!asSaved || e->getEntityKind() != EkCLOUD)
            out << dumpEntity(e, node, nullptr, asSaved);
    out << lookupMismatches(node);
    for (int i = 0; i < node->getChildCount(); ++i) out << dumpNode(node->getChildNode(i), asSaved);
    out << "]";
    return out.str();
}

// An entity is put in before its members, depth first. lookupMismatches depends on this order when
// it decides which object answers first.
void collect(ThreeDEntity* e, std::vector<ThreeDEntity*>& out)
{
    out.push_back(e);
    for (ThreeDEntity* member : listElements(e->getChildren())) collect(member, out);
}

// Each kernel entity of the node's tree looked up by body: the answer is the
// first object of the tree, in its order, that answers for it.
std::string lookupMismatches(RotVkNode* node)
{
    std::vector<ThreeDEntity*> tree;
    for (ThreeDEntity* e : listElements(node->getObjectList())) collect(e, tree);
    std::string bad;
    for (ThreeDEntity* e : tree) {
        // Objects are looked up by their body and other kinds by their kernel entity; entities
        // with neither are skipped, as there is nothing to look up.
        const ENTITY* k = e->getEntityKind() == EkOBJECT ? e->getBody() : e->getAcisEntity();
        if (k == nullptr)
            continue;
        // The expected answer is worked out the slow way, by asking the entities of the tree in
        // order and stopping at the first that gives an object. What is kept is the object
        // returned, which need not be the entity that was asked.
        ThreeDEntity* first = nullptr;
        for (ThreeDEntity* x : tree)
            if ((first = x->findByAcisEntity(k)) != nullptr)
                break;
        // The node's own lookup must give the same object, not merely one that fits; a stale entry
        // adds "|LOOKUP name" to the dump.
        if (node->findObjectByBody(k) != first)
            bad += std::string("|LOOKUP ") + (e->getName() ? e->getName() : "");
    }
    return bad;
}

// Gathers the entities of the given nodes with their members. Child nodes are not followed:
// passing the root gives the world view's own entities, without those of the viewpoints.
std::vector<ThreeDEntity*> entitiesOf(const std::vector<RotVkNode*>& nodes)
{
    std::vector<ThreeDEntity*> all;
    for (RotVkNode* n : nodes)
        for (ThreeDEntity* e : listElements(n->getObjectList())) collect(e, all);
    return all;
}

// Walks up the parent pointers, and counts the branch itself as inside, so inBranch(e, e) is true.
// A null entity is in no branch.
bool inBranch(ThreeDEntity* branch, ThreeDEntity* e)
{
    for (; e != nullptr; e = e->getParentEntity())
        if (e == branch)
            return true;
    return false;
}

// Only puts the entity at the tail of the right list. Callers have already given the same node and
// parent to the constructor, and the two must agree or mirrorOf reports the parent.
void placeNew(ThreeDEntity* made, RotVkNode* node, ThreeDEntity* parent)
{
    if (parent)
        parent->getChildren().addTail(made);
    else
        node->getObjectList().addTail(made);
}

// Makes one random edit per call from a single generator. Each choice is a draw from it, so
// adding, removing or reordering draws changes the edits that follow in every seed, and with them
// which kinds the runs reach.
class Editor {
public:
    // The first node is taken as the world view by world(), and the list must not be empty.
    Editor(std::vector<RotVkNode*> nodes, unsigned seed) : nodes_(std::move(nodes)), random_(seed) {}

    // One random edit that changes the model; false when it found nothing to edit.
    bool edit(std::string& what)
    {
        // With four names among dozens of entities, equal names are common, so the edits cannot
        // rely on names being unique; one name also holds a slash.
        const char* names[] = {"Pipe", "Rack", "A/B", "North"};
        // This snapshot is taken before the edit and shared by the cases below. Its pointers may
        // be stale after an edit, which is why each case returns straight away; the slide reads
        // only its size afterwards.
        const std::vector<ThreeDEntity*> all = entitiesOf(nodes_);
        std::vector<ThreeDEntity*> groups, unfits, objects;
        for (ThreeDEntity* e : all) {
            // Clouds land in none of the three lists; edits reach them through the full list only.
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
            // Null comes first and stands for the top level of the node, so the choice never runs
            // on an empty list. With two groups on the node, the top level is picked one time in
            // three.
            std::vector<ThreeDEntity*> candidates{nullptr};
            for (ThreeDEntity* e : all)
                if (e->getHostNode() == n && (e->getEntityKind() == EkGROUP || e->getEntityKind() == EkUNFIT))
                    candidates.push_back(e);
            return any(candidates);
        };
        // The name is drawn for each call, even when the chosen edit does not use it.
        const std::string name = names[random_() % 4];
        std::vector<Global3DEntity*> pieces;  // objects with connectors
        // A piece is an object with at least one connector, free or joined; the connection edits
        // choose from these.
        for (ThreeDEntity* e : objects)
            if (auto* o = dynamic_cast<Global3DEntity*>(e); o && !o->connectorList().empty())
                pieces.push_back(o);
        auto freeConnectors = [&]() {
            std::vector<std::pair<Global3DEntity*, ATTRIB_CONNECT*>> out;
            for (Global3DEntity* o : pieces)
                for (ATTRIB_CONNECT* c : o->connectorList())
                    if (!c->isConnected())
                        out.emplace_back(o, c);
            return out;
        };
        std::uniform_real_distribution<double> coordinate(-2, 2);
        // Twenty-three equally likely numbers. The pipework case has four of them, 19 to 22, and
        // 10 has no case of its own, so it is the one that reaches the deletion under default.
        switch (std::uniform_int_distribution<int>(0, 22)(random_)) {
        case 18: {
            // A drop in the Modelling Control: a move, or a copy that stays where the entity is and then moves.
            if (all.empty())
                return false;
            ThreeDEntity* e = any(all);
            ThreeDEntity* to = parentOn(node);
            // An entity cannot go under itself or one of its own members, which would close the
            // parent chain into a loop.
            if (to == e || (to && inBranch(e, to)))
                return false;
            // Two drops in three are moves and the rest are copies.
            const bool move = random_() % 3 != 0;
            // The old node is read before the drop, since the entity's host node may be another
            // one afterwards and the label needs both.
            RotVkNode* from = e->getHostNode();
            // The prepared answer is there for this one call and is cleared on both outcomes, so
            // an answer nobody asked for cannot be taken by a later edit.
            EntityTest::buttonAnswers() = {0};
            const bool done = copyEntityToModCntrl(from, node, e, to, move, 0);
            EntityTest::buttonAnswers().clear();
            if (!done)
                return false;
            what = std::string(move ? "Modelling Control move" : "Modelling Control copy") + acrossWorldView(from, node);
            return true;
        }
        case 11: {
            ThreeDEntity* parent = parentOn(node);
            const Vector a(coordinate(random_), coordinate(random_), 0);
            // The parent is given to the constructor and again to placeNew: the first sets up the
            // pipe's own link, the second puts it in the matching list.
            auto* p = new PipeObject(a, a + Vector(1, 0, 0), a + Vector(0, 0, 1), 0.05, node, name.c_str(), parent, "4");
            placeNew(p, node, parent);
            what = "add pipe";
            return true;
        }
        case 12: {
            // A flange: run end (0,0) and component end (2,0); two flanges joined at (0,0) slide apart with a gap pipe.
            BODY* b = makeCube();
            inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, "oc-100+sz-4+dd-0.1", nullptr); });
            const double x = coordinate(random_);
            // The two connectors look in opposite directions along x, 0.1 apart: with x at 0.5
            // they sit at (0.5, 0, 0) facing -x and at (0.6, 0, 0) facing +x.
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
            // Both ends come from the same list, so the two draws can hit the same connector;
            // comparing the objects refuses that as well as two ends of one piece.
            const auto a = any(free);
            const auto b = any(free);
            if (a.first == b.first)
                return false;
            inBracket([&] { api_connect_attribs(a.second, b.second); });
            what = "connect";
            return true;
        }
        case 14: {
            // Both ends of a connection are in this list when both owners are among the pieces, so
            // either side may be the one the disconnection starts from.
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
            // Whatever has connectors and is not of the pipe type counts as a component here.
            for (Global3DEntity* o : pieces)
                (o->getType() == ArPIPE ? pipes : components).push_back(o);
            if (pipes.empty() || components.empty())
                return false;
            Global3DEntity* p = any(pipes);
            Global3DEntity* c = any(components);
            ATTRIB_CONNECT* K = p->getConnector(0, 1);
            ATTRIB_CONNECT* P = c->getConnector(0, 0);
            // Both ends must exist and be free, so the attachment does not begin by breaking
            // another connection.
            if (K == nullptr || P == nullptr || K->isConnected() || P->isConnected())
                return false;
            // Here a null result means success and anything else a refusal, the opposite of the
            // calls that return 0 when nothing was done.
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
            // The slide goes up to 0.2 either way along x, the line on which the flanges'
            // connectors face each other.
            if (any(components)->slideConnectedObjects(distance(random_), false, &axis) == 0)
                return false;
            // A slide that opened a gap has put in a pipe, which is seen by counting: 7 entities
            // in the snapshot and 8 now means a gap pipe was added. The snapshot must therefore
            // stay the one from before the edit.
            what = entitiesOf(nodes_).size() > all.size() ? "slide with gap pipe" : "slide";
            return true;
        }
        case 17: {
            // Pieces with connectors, or any object.
            std::vector<Global3DEntity*> clonable = pieces;
            // When the other objects are added, those with connectors are in the list a second
            // time and so are twice as likely to be picked.
            if (clonable.empty() || random_() % 2 == 0)
                for (ThreeDEntity* e : objects)
                    clonable.push_back(static_cast<Global3DEntity*>(e));
            if (clonable.empty())
                return false;
            Global3DEntity* o = any(clonable);
            cloneAlongVector(*o, Vector(0, 0, 0), Vector(0, 1, 0), 1 + static_cast<int>(random_() % 2), 0.5,
                             o->getHostNode(), o->getParentEntity());
            // Cloning at the top level of the world view has a label of its own, as the test
            // requires that route separately from the others.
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
            // The two draws may give the same pipe. Splitting and reshaping do not use the second
            // one, and joining and mating refuse the pair.
            PipeObject* p = any(pipes);
            PipeObject* q = any(pipes);
            const int kind = static_cast<int>(random_() % 4);
            if (kind == 0) {
                ATTRIB_CONNECT *newEnd = nullptr, *gap = nullptr;
                if (p->splitAt(newEnd, gap, nullptr, 0.1) == nullptr)
                    return false;
                what = "split";
            } else if (kind == 1) {
                // The join itself is the last condition, so it runs only once the others have
                // passed: two pipes on one node, under one parent, with no members under the
                // second that would be left without their parent.
                if (p == q || p->getHostNode() != q->getHostNode() || p->getParentEntity() != q->getParentEntity() ||
                    !q->getChildren().isEmpty() || p->mergeWith(q) == 0)
                    return false;
                what = "join";
            } else if (kind == 2) {
                Vector s, e;
                p->getStartPoint(s, nullptr);
                p->getEndPoint(e, nullptr);
                std::uniform_real_distribution<double> stretch(0.5, 1.5);
                // For a pipe from (0, 0, 0) to (1, 0, 0) a factor of 0.5 gives (0.5, 0, 0) and 1.5
                // gives (1.5, 0, 0), which lies beyond the old end. The radius branch picks 0.03,
                // 0.04, 0.05 or 0.06. Neither result is read: a reshape that makes no history
                // state is dropped by the test loop.
                if (random_() % 2)
                    p->extendToPoint(s + (e - s) * stretch(random_), e);
                else
                    p->setRadius(0.03 + 0.01 * static_cast<double>(random_() % 4), 1);
                what = "reshape";
            } else {
                ATTRIB_CONNECT* own = p->getConnector(0, 1);
                // Neither pipe may lie in the other's branch, and the connector offered must be
                // free. As with the attachment, a null result from mateObject means success.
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
            // The object starts at the top level of the node and is then moved under its parent
            // with reparent, unlike the groups and clouds, which are built under their parent
            // directly.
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
            // The object has to be in the host node's list first, because reparent moves it from
            // where it is into the unfitted group.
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
            // The refusal comes after the draws for the colour and the entity, so a cloud uses up
            // random numbers although nothing is edited.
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
            // Giving an entity the name it already has would change nothing, so it does not count
            // as an edit.
            if (name == (e->getName() ? e->getName() : ""))
                return false;
            e->setName(name.c_str());
            what = "rename of kind " + std::to_string(e->getEntityKind());
            return true;
        }
        case 8: {
            // Objects and groups can be moved this way; clouds and unfitted groups are not among
            // the candidates.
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
            // The same node and the same parent would be no move at all.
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
            // This label takes the place of the kind for connected objects, since their
            // connections have to survive the move or be dropped and undone with it. The
            // connections are looked at after the move.
            if (auto* o = dynamic_cast<Global3DEntity*>(e); o && o->hasConnectedConnector())
                what = "reparent with connections";
            what += acrossWorldView(from, node);
            return true;
        }
        default: {
            if (all.empty())
                return false;
            ThreeDEntity* e = any(all);
            // The entity leaves its list before it is deleted, so the list never holds a pointer
            // to a deleted entity. The label is built before the delete too, as it reads the
            // entity's kind.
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
    RotVkNode* world() const { return nodes_.front(); }
    // How a move between nodes crossed the world view's border, if it did.
    std::string acrossWorldView(RotVkNode* from, RotVkNode* to) const
    {
        // A move within one node adds nothing to the label. From the world view to VP1 gives " out
        // of the world view", the way back " into the world view", and VP1 to VP2 " between
        // viewpoints".
        if (from == to)
            return "";
        return from == world() ? " out of the world view" : to == world() ? " into the world view"
                                                                          : " between viewpoints";
    }
    // The list must not be empty: size() - 1 is unsigned and would wrap to a huge index. Callers
    // test their lists first, apart from the nodes and the parent candidates, which hold at least
    // one entry.
    template <class T>
    T any(const std::vector<T>& v)
    {
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(random_)];
    }
    std::vector<RotVkNode*> nodes_;
    std::mt19937 random_;
};

// Cone and bend edits on a viewpoint of their own, with a generator of
// their own: the other edits of a seed stay the ones they were.
class ShapeEditor {
public:
    // The generator is started away from the seed the other editor uses: seed 1 gives 7920 and
    // seed 2 gives 15839, while the test's seeds end at 40.
    ShapeEditor(RotVkNode* n, unsigned seed) : node(n), random_(seed * 7919u + 1u) {}
    // One step in eight is a shape edit.
    bool wanted() { return random_() % 8 == 0; }
    // A cone or a bend added, a cone end moved along its axis (trimmed or
    // extended) or a bend rebuilt at another pipe radius.
    bool edit(std::string& what)
    {
        const char* names[] = {"Reducer", "Elbow"};
        const std::string name = names[random_() % 2];
        std::vector<ConeObject*> cones;
        std::vector<BendObject*> bends;
        for (ThreeDEntity* e : entitiesOf({node})) {
            if (auto* c = dynamic_cast<ConeObject*>(e))
                cones.push_back(c);
            else if (auto* b = dynamic_cast<BendObject*>(e))
                bends.push_back(b);
        }
        std::uniform_real_distribution<double> coordinate(-2, 2);
        // The place is drawn before the case is known, so each call uses these two draws whether
        // or not a shape is added.
        const Vector at(coordinate(random_), coordinate(random_), 0);
        switch (random_() % 4) {
        case 0: {
            auto* c = new ConeObject(at, at + Vector(0, 0, 1), 0.2, 0.1, node, name.c_str(), nullptr);
            node->getObjectList().addTail(c);
            what = "add cone";
            return true;
        }
        case 1: {
            if (cones.empty())
                return false;
            ConeObject* c = cones[random_() % cones.size()];
            Vector S, E;
            c->getStartPoint(S, nullptr);
            c->getEndPoint(E, nullptr);
            // With the start at (0, 0, 0) and the end at (0, 0, 1), 0.5 moves the end to (0, 0,
            // 0.5) and trims, while 1.5 moves it to (0, 0, 1.5) and extends. Moving the start with
            // 1.5 gives (0, 0, -0.5). The lower limit of 0.2 keeps the two ends from meeting.
            const double t = std::uniform_real_distribution<double>(0.2, 1.6)(random_);
            const bool end = random_() % 2 == 0;
            if ((end ? c->extendEndTo(S + (E - S) * t) : c->extendStartTo(E + (S - E) * t)) == 0)
                return false;
            what = end ? "cone end moved" : "cone start moved";
            return true;
        }
        case 2: {
            // A quarter turn or three quarters of a turn, in radians, so that bends of less and of
            // more than half a turn are both undone and redone.
            const double angle = random_() % 2 == 0 ? 1.5707963267948966 : 4.71238898038469;
            auto* b = new BendObject(at + Vector(1, 0, 0), at, Vector(0, 1, 0), 0.1, angle, node);
            b->setName(name.c_str());
            node->getObjectList().addTail(b);
            what = "add bend";
            return true;
        }
        default: {
            if (bends.empty())
                return false;
            const double radius = std::uniform_real_distribution<double>(0.02, 0.3)(random_);
            if (bends[random_() % bends.size()]->setPipeRadius(radius) == 0)
                return false;
            what = "bend pipe radius";
            return true;
        }
        }
    }

private:
    RotVkNode* node;
    std::mt19937 random_;
};

}  // namespace

namespace {
// Holds the messages shown since the last clear. The callback below captures nothing, so it
// reaches the list through this function and its static vector.
std::vector<std::string>& modelMessages()
{
    static std::vector<std::string> shown;
    return shown;
}
}  // namespace

// Each of the 40 seeds builds a fresh window, makes its edits while recording a dump after each,
// walks the history back and forth against those dumps, and then saves and reopens the model. The
// seed and step in a failure message are enough to find the edit, since a seed repeats its run.
TEST_F(EntityUndoRedo, SeededEditsUndoAndRedoExactly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    modelMessages().clear();
    // The callback collects the texts instead of showing them, so that messages raised while
    // saving can be checked; the former one is kept to be put back at the end.
    const MessageFunction previous = setMessageCallback([](const char* text, int) {
        modelMessages().emplace_back(text ? text : "");
        return 1;
    });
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
        auto* shapesNode = new RotVkNode(&window, window.getRootNode(), "ViewNode");
        shapesNode->setName("VP3");
        // This state is the base of the history: the viewpoints and their placement exist before
        // it, so undoing back to the start leaves them in place.
        window.noteHistoryState(1);
        // The root goes first because the editor takes its first node as the world view. VP3 is
        // left out, so the shape edits cannot disturb the choices of the other editor.
        Editor editor({window.getRootNode(), first, second}, seed);
        ShapeEditor shapes(shapesNode, seed);
        std::size_t shapeSteps = 0;
        // The three lists run in step: entry i holds the tree after step i, the label of that step
        // and the number of states it made. Entry 0 is the tree before the first edit, with no
        // states to undo.
        std::vector<std::string> dumps{dumpNode(window.getRootNode())};
        std::vector<std::string> edits{"start"};
        // Some edits note states of their own on the way (a move, a slide, a clone): each
        // step is undone and redone by as many states as it made.
        std::vector<int> states{0};
        // Shape steps are taken off the count, so they come on top: a run has 59 steps from the
        // main editor, as the start fills one of the 60 entries, plus however many shape steps
        // fell in between.
        while (dumps.size() - shapeSteps < 60) {
            std::string what;
            // The count is read before the edit because an edit may note states itself. If it
            // notes one and the call below adds another, the step has made 2 and needs two undos.
            const int before = window.getNamedStateCount();
            const bool shape = shapes.wanted();
            if (!(shape ? shapes.edit(what) : editor.edit(what)))
                continue;
            // This takes in whatever the edit changed after the last state it noted itself.
            window.noteHistoryState(1);
            const int made = window.getNamedStateCount() - before;
            // Without a new state there is nothing to undo, so the step is left out of the lists
            // and its label does not count as reached.
            if (made == 0)
                continue;
            dumps.push_back(dumpNode(window.getRootNode()));
            edits.push_back(what);
            states.push_back(made);
            seen.insert(what);
            shapeSteps += shape ? 1 : 0;
        }
        // With states of 0, 1 and 2, the walk undoes two states and compares with dumps[1], then
        // one state and compares with dumps[0]. Only the end of each step is compared, not the
        // states within it.
        for (std::size_t i = dumps.size() - 1; i > 0; --i) {
            for (int k = 0; k < states[i]; ++k)
                ASSERT_NE(window.undo(), 0) << "seed " << seed << " undo of step " << i;
            ASSERT_EQ(dumpNode(window.getRootNode()), dumps[i - 1])
                << "seed " << seed << " after undoing step " << i << " (" << edits[i] << ")";
        }
        // One more undo must find nothing, which shows that the recorded steps account for the
        // whole history.
        EXPECT_EQ(window.undo(), 0) << "seed " << seed;
        for (std::size_t i = 1; i < dumps.size(); ++i) {
            for (int k = 0; k < states[i]; ++k)
                ASSERT_NE(window.redo(), 0) << "seed " << seed << " redo of step " << i;
            ASSERT_EQ(dumpNode(window.getRootNode()), dumps[i])
                << "seed " << seed << " after redoing step " << i << " (" << edits[i] << ")";
        }
        // At the end there must be nothing left to redo, and the model is again as the last edit
        // left it, which is the state saved below.
        EXPECT_EQ(window.redo(), 0) << "seed " << seed;

        // A save keeps the model as the last step left it.
        modelMessages().clear();
        const std::string path = suitePath(folder.path().toStdString()) + "\\seed" + std::to_string(seed) + ".sat";
        ASSERT_TRUE(window.saveModelFile(path)) << "seed " << seed;
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(modelMessages().empty()) << "seed " << seed << ": " << modelMessages().front();
        SatFileReader reader;
        ASSERT_EQ(reader.read(path.c_str(), true), SatRead) << "seed " << seed;
        // The file is loaded into a window of its own, so the tree compared comes from the file
        // and not from the live model.
        threeDrawMulti_c reopened(false);
        reopened.loadModel(reader);
        // Both trees are written with asSaved, the live one too; otherwise its clouds, its colours
        // in double precision and its connector places would differ from what the file can hold.
        EXPECT_EQ(dumpNode(reopened.getRootNode(), true), dumpNode(window.getRootNode(), true))
            << "seed " << seed << " saved and opened again";
    }
    setMessageCallback(previous);
    // The runs reached every kind of connection edit, and every way across the world view's border.
    for (const char* kind : {"add cone", "cone end moved", "cone start moved", "add bend", "bend pipe radius"})
        EXPECT_TRUE(seen.count(kind)) << kind;
    // The bare label "reparent with connections" stands for a move within one node, since a move
    // between nodes adds its direction. A change to the random draws can leave a label unreached
    // and make these checks fail without any fault in undo.
    for (const char* kind : {"add pipe", "add flange", "connect", "disconnect", "attach", "slide", "slide with gap pipe",
                             "clone", "clone on the world view", "reparent with connections"})
        EXPECT_TRUE(seen.count(kind)) << kind;
    for (const char* kind : {"split", "join", "reshape", "mate"})
        EXPECT_TRUE(seen.count(kind)) << kind;
    // Six ways in two directions make twelve labels that must have occurred. Moves between the two
    // viewpoints are made as well but not required here.
    for (const char* way : {"reparent of kind 1", "reparent of kind 2", "reparent of kind 4", "reparent with connections",
                            "Modelling Control move", "Modelling Control copy"})
        for (const char* across : {" out of the world view", " into the world view"})
            EXPECT_TRUE(seen.count(std::string(way) + across)) << way << across;
}

// Seeded runs of steel-section edits (extension of either end, splitting
// with a gap, blending two sections) and mesh acceptance on a turned and
// shifted viewpoint, each noted: undo back to the start and redo to the end
// give at every step the tree recorded after that edit, connector places
// included.
TEST_F(EntityUndoRedo, SectionAndMeshEditsUndoAndRedoExactly)
{
    // The same key string builds the section body and is attached to it, so the attribute
    // describes the body it sits on.
    const char* const keys = "h-0.3+w-0.15+wb-0.01+fg-0.02";
    std::set<std::string> seen;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        threeDrawMulti_c window(true);
        window.setHistoryLevel(1000);
        auto* node = new RotVkNode(&window, window.getRootNode(), "ViewNode");
        node->setName("VP1");
        node->setFullTransform(Vector(0, 0, 0.5), Vector(1.5, -0.5, 0.25));
        window.noteHistoryState(1);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0, 1);
        // The sections are gathered anew for each attempt, because splitting, blending, undo and
        // redo can change which ones exist. Only the top level of the viewpoint is searched.
        auto sections = [&] {
            std::vector<ExtrudedSection*> out;
            for (ThreeDEntity* e : listElements(node->getObjectList()))
                if (auto* s = dynamic_cast<ExtrudedSection*>(e))
                    out.push_back(s);
            return out;
        };
        std::vector<std::string> dumps{dumpNode(window.getRootNode())};
        std::vector<std::string> edits{"start"};
        std::vector<int> states{0};
        int attempts = 0;
        // The attempt limit ends a run whose edits keep being refused. In the cases below,
        // continue goes to the next attempt, past the noting and recording, so a refused edit
        // leaves no entry.
        while (dumps.size() < 25 && ++attempts < 400) {
            const int before = window.getNamedStateCount();
            std::string what;
            const std::vector<ExtrudedSection*> all = sections();
            switch (std::uniform_int_distribution<int>(0, 5)(random)) {
            case 0: {
                BODY* b = nullptr;
                if (!makeSectionBody(ArIBEAM, keys, 1 + 3 * unit(random), b).ok() || b == nullptr)
                    continue;
                inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, keys, nullptr); });
                auto* s = new ExtrudedSection(b, node, ArIBEAM);
                s->setName("Beam");
                s->attachNodePointer();
                node->getObjectList().addTail(s);
                // The section is turned and shifted after it is in the list, so sections start out
                // at different angles and places, on top of the viewpoint's own transform.
                s->rotateTranslate(Vector(0, 0, unit(random)), Vector(4 * unit(random), 4 * unit(random), 0));
                what = "add section";
                break;
            }
            case 1: {
                if (all.empty())
                    continue;
                ExtrudedSection* s = all[random() % all.size()];
                Vector a, b;
                s->getStartPoint(a, nullptr);
                s->getEndPoint(b, nullptr);
                // The point lies from half a length before the start to half a length past the
                // end. For a section from 0 to 2 along x, -0.5 gives -1 and 1.25 gives 2.5.
                // Trimming, lengthening and points past the opposite end are thus tried on either
                // end.
                const double t = -0.5 + 2 * unit(random);
                const Vector point = a + t * (b - a);
                const bool atStart = random() % 2 == 0;
                if ((atStart ? s->extendStartTo(point) : s->extendEndTo(point)) == 0)
                    continue;
                what = atStart ? "extend start" : "extend end";
                break;
            }
            case 2: {
                if (all.empty())
                    continue;
                ExtrudedSection* s = all[random() % all.size()];
                Vector a, b;
                s->getStartPoint(a, nullptr);
                s->getEndPoint(b, nullptr);
                // The cut falls between 30 and 70 percent of the length, with a gap below 0.2: on
                // a section 2 long, somewhere from 0.6 to 1.4.
                if (s->splitAt(a + (0.3 + 0.4 * unit(random)) * (b - a), 0.2 * unit(random)) == nullptr)
                    continue;
                what = "split";
                break;
            }
            case 3: {
                if (all.size() < 2)
                    continue;
                ExtrudedSection* a = all[random() % all.size()];
                ExtrudedSection* b = all[random() % all.size()];
                // Both draws may give the same section, which is refused before blendWith is
                // called.
                if (a == b || a->blendWith(*b) == 0)
                    continue;
                what = "blend";
                break;
            }
            case 4: {
                auto model = std::make_shared<MeshModel>();
                // Four corners and two triangles that share the edge between the first two
                // corners: an open surface, not a closed solid.
                if (!model->readText("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 2 4\n", false))
                    continue;
                auto* m = new MeshObject(model, node);
                m->setName("Mesh");
                node->getObjectList().addTail(m);
                what = "add mesh";
                break;
            }
            default: {
                MeshObject* mesh = nullptr;
                // The search does not stop at the first hit, so the last object in the list that
                // has a mesh is the one accepted.
                for (ThreeDEntity* e : listElements(node->getObjectList()))
                    if (auto* m = dynamic_cast<MeshObject*>(e); m && m->getMesh())
                        mesh = m;
                if (mesh == nullptr || !mesh->convertToBody())
                    continue;
                what = "accept mesh";
                break;
            }
            }
            window.noteHistoryState(1);
            const int made = window.getNamedStateCount() - before;
            if (made == 0)
                continue;
            dumps.push_back(dumpNode(window.getRootNode()));
            edits.push_back(what);
            states.push_back(made);
            seen.insert(what);
            // With DBG set in the environment, each recorded step is written to the error output,
            // marked when its dump holds a mismatch between an entity and its kernel entity.
            if (getenv("DBG")) std::cerr << "STEP " << what << " states " << made << (dumps.back().find("MISMATCH") != std::string::npos ? " MISMATCH" : "") << "\n";
        }
        // Going backwards, each step is undone by as many states as it made and the tree compared
        // with the entry before it; the loop after this replays the steps against their own
        // entries.
        for (std::size_t i = dumps.size() - 1; i > 0; --i) {
            for (int k = 0; k < states[i]; ++k)
                ASSERT_NE(window.undo(), 0) << "seed " << seed << " undo of step " << i;
            ASSERT_EQ(dumpNode(window.getRootNode()), dumps[i - 1])
                << "seed " << seed << " after undoing step " << i << " (" << edits[i] << ")";
        }
        for (std::size_t i = 1; i < dumps.size(); ++i) {
            for (int k = 0; k < states[i]; ++k)
                ASSERT_NE(window.redo(), 0) << "seed " << seed << " redo of step " << i;
            ASSERT_EQ(dumpNode(window.getRootNode()), dumps[i])
                << "seed " << seed << " after redoing step " << i << " (" << edits[i] << ")";
        }
    }
    // Adding a mesh is not asked for by name, but accepting one cannot happen without it.
    for (const char* kind : {"add section", "extend start", "extend end", "split", "blend", "accept mesh"})
        EXPECT_TRUE(seen.count(kind)) << kind;
}

// ---- spheres and planes --------------------------------------------------------------

#include "modeller/primitives/PlaneObject.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/primitives/SphereObject.h"
#include "modeller/solids/PlaneBuilders.h"
#include "scan/regions/BoundaryPoint.h"

namespace {

// The tree with the geometry of every sphere and plane: centre and radius,
// thickness, and each loop's outline.
std::string dumpWithShapes(RotVkNode* node)
{
    std::ostringstream out;
    out.precision(9);
    out << dumpNode(node);
    // Only entities at the top level of the node get their geometry written; the edits of this
    // test put theirs there.
    for (ThreeDEntity* e : listElements(node->getObjectList())) {
        if (auto* s = dynamic_cast<SphereObject*>(e)) {
            Vector c;
            s->getCentre(c, nullptr);
            out << "{sphere " << c.x << "," << c.y << "," << c.z << " r " << s->getRadius() << "}";
        } else if (auto* p = dynamic_cast<PlaneObject*>(e)) {
            out << "{plane t " << p->getThickness();
            FACE* face = p->getReferenceFace();
            // A plane without a reference face is written with its thickness and no loops. Holes
            // are loops of the same face, so they are covered too.
            for (LOOP* l = face ? face->loop() : nullptr; l; l = l->next()) {
                BoundaryPoint* points = nullptr;
                float* radii = nullptr;
                // loopOutline hands back two arrays that the caller frees, both of them below,
                // even though the radii are not used.
                const int n = p->loopOutline(l, points, radii, false);
                // Each outline from its lowest point, so that a loop read from
                // another start vertex reads the same.
                std::vector<std::string> corners;
                for (int i = 0; i < n; ++i) {
                    std::ostringstream c;
                    c.precision(9);
                    c << points[i].tag << ":" << points[i].position.x << "," << points[i].position.y << ","
                      << points[i].position.z;
                    corners.push_back(c.str());
                }
                delete[] points;
                delete[] radii;
                // The lowest corner is the lowest by its text, not by its numbers; a fixed choice
                // is what matters. Corners read as B, C, A become A, B, C. Rotating keeps the
                // order round the loop, so a reversed loop still shows as a difference.
                if (!corners.empty())
                    std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
                out << " (";
                for (const std::string& c : corners)
                    out << c << " ";
                out << ")";
            }
            out << "}";
        }
    }
    return out.str();
}

// Builds the corner list that the plane calls take, with 0 as the second constructor argument for
// each point.
std::vector<BoundaryPoint> points(std::initializer_list<Vector> at)
{
    std::vector<BoundaryPoint> b;
    for (const Vector& p : at)
        b.emplace_back(p, 0);
    return b;
}

}  // namespace

TEST_F(EntityUndoRedo, SeededSphereAndPlaneEditsUndoAndRedoExactly)
{
    // This must match the switch below, which has cases 0 to 8 and a default for 9. A larger
    // number would send the extra draws to the sweep.
    const int kEditKinds = 10;
    std::set<std::string> seen;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        threeDrawMulti_c window(true);
        window.setHistoryLevel(1000);
        RotVkNode* node = window.getRootNode();
        window.noteHistoryState(1);
        std::vector<std::string> dumps{dumpWithShapes(node)};
        std::vector<std::string> edits{"start"};
        std::vector<int> states{0};
        std::uniform_real_distribution<double> coordinate(-2, 2);
        int tries = 0;
        while (dumps.size() < 25 && ++tries < 400) {
            // The planes are gathered on each try, since an edit can replace a plane's body. Those
            // without a reference face are left out, as the edits below work on that face.
            std::vector<PlaneObject*> planes;
            for (ThreeDEntity* e : listElements(node->getObjectList()))
                if (auto* p = dynamic_cast<PlaneObject*>(e); p && p->getReferenceFace())
                    planes.push_back(p);
            PlaneObject* plane = planes.empty() ? nullptr : planes[random() % planes.size()];
            const double x = coordinate(random), y = coordinate(random);
            std::string what;
            // This stays 0 when there is no plane yet or the call refuses the edit, and the try is
            // then skipped after the switch.
            int done = 0;
            switch (std::uniform_int_distribution<int>(0, kEditKinds - 1)(random)) {
            case 0: {
                auto* s = new SphereObject(Vector(x, y, 0.5), 0.25, node);
                s->setName("Ball");
                node->getObjectList().addTail(s);
                what = "add sphere";
                done = 1;
                break;
            }
            case 1: {
                // At x = 0 and y = 0 this is a wall from (0, 0) to (3, 2) with a square hole from
                // (1, 0.5) to (2, 1.5), so a new plane has a hole for case 6 to work on. The slab
                // and the hole cut get the same 0.1.
                std::vector<BoundaryPoint> b = points({Vector(x, y, 0), Vector(x + 3, y, 0), Vector(x + 3, y + 2, 0),
                                                       Vector(x, y + 2, 0)});
                BODY* body = nullptr;
                api_make_plane_slab(b.data(), 4, body, 0.1);
                std::vector<BoundaryPoint> hole = points({Vector(x + 1, y + 0.5, 0), Vector(x + 2, y + 0.5, 0),
                                                          Vector(x + 2, y + 1.5, 0), Vector(x + 1, y + 1.5, 0)});
                api_cut_plane_hole(hole.data(), 4, 0.1, body);
                auto* p = new PlaneObject(body, node, ArPLANE);
                p->setName("Wall");
                node->getObjectList().addTail(p);
                what = "add plane";
                done = 1;
                break;
            }
            case 2:
                if (plane) {
                    Vector c;
                    plane->getCentre(c, nullptr);
                    int count = 0;
                    float* radii = nullptr;
                    // The caller owns both arrays from getVertices: the corners go into a smart
                    // pointer and the unused radii are freed at once.
                    std::unique_ptr<BoundaryPoint[]> v(plane->getVertices(count, radii, nullptr));
                    delete[] radii;
                    if (count > 0) {
                        const BoundaryPoint& corner = v[random() % count];
                        // The corner moves away from the centre by a fifth of its distance: with
                        // the centre at (1.5, 1), the corner (3, 2) goes to (3.3, 2.2).
                        const BoundaryPoint to(corner.position + (corner.position - c) * 0.2, 0);
                        done = plane->moveVertex(to, &corner);
                    }
                    what = "move vertex";
                }
                break;
            case 3:
                if (plane) {
                    int count = 0;
                    float* radii = nullptr;
                    std::unique_ptr<BoundaryPoint[]> v(plane->getVertices(count, radii, nullptr));
                    delete[] radii;
                    if (count > 1) {
                        const Vector mid = (v[0].position + v[1].position) * 0.5;
                        Vector c;
                        plane->getCentre(c, nullptr);
                        // The edge is looked up from the midpoint itself, before the new corner is
                        // pushed out by a tenth. For the edge from (0, 0) to (3, 0) and the centre
                        // (1.5, 1), the corner goes in at (1.5, -0.1).
                        COEDGE* edge = plane->findNearestEdge(BoundaryPoint(mid, 0));
                        done = plane->insertVertex(BoundaryPoint(mid + (mid - c) * 0.1, 0), edge);
                    }
                    what = "insert vertex";
                }
                break;
            case 4:
                if (plane) {
                    int count = 0;
                    float* radii = nullptr;
                    std::unique_ptr<BoundaryPoint[]> v(plane->getVertices(count, radii, nullptr));
                    delete[] radii;
                    // With more than three corners, at least a triangle is left after the
                    // deletion.
                    if (count > 3)
                        done = plane->deleteVertex(v[random() % count]);
                    what = "delete vertex";
                }
                break;
            case 5:
                if (plane) {
                    Vector c;
                    plane->getCentre(c, nullptr);
                    std::vector<BoundaryPoint> b = points({c + Vector(-2, -2, 0), c + Vector(2, -2, 0),
                                                           c + Vector(2, 2, 0), c + Vector(-2, 2, 0)});
                    done = plane->rebuildFromBoundary(b.data(), 4, static_cast<int>(random() % 2));
                    what = "new boundary";
                }
                break;
            case 6:
                if (plane) {
                    LOOP* outer = plane->getOuterLoop(nullptr);
                    // A loop other than the outer one is a hole. The first one found is removed or
                    // redefined, half the time each.
                    for (LOOP* l = plane->getReferenceFace()->loop(); l; l = l->next())
                        if (l != outer) {
                            if (random() % 2) {
                                done = plane->rebuildWithoutLoop(l);
                                what = "hole removed";
                            } else {
                                BoundaryPoint* own = nullptr;
                                float* radii = nullptr;
                                const int n = plane->loopOutline(l, own, radii, false);
                                delete[] radii;
                                Vector c;
                                // The centre is the mean of the hole's corners, and each corner is
                                // then drawn in to 80 percent of its distance from it: a square of
                                // side 1 becomes one of side 0.8.
                                for (int i = 0; i < n; ++i)
                                    c = c + own[i].position * (1.0 / n);
                                for (int i = 0; i < n; ++i)
                                    own[i].position = c + (own[i].position - c) * 0.8;
                                done = plane->redefineLoop(l, own, n);
                                // The outline array still belongs to the caller after redefineLoop
                                // and is freed here.
                                delete[] own;
                                what = "hole redefined";
                            }
                            // Leaving the loop here also keeps l->next() from being read after the
                            // edit, which may have replaced the loops of the face.
                            break;
                        }
                }
                break;
            case 7:
                if (plane) {
                    Vector c;
                    plane->getCentre(c, nullptr);
                    SelectionOutline hole;
                    // The outline is a small triangle one unit above the centre in z, so its
                    // points do not lie in the plane being cut.
                    hole.points = {c + Vector(0.8, 0.1, 1), c + Vector(1.0, 0.1, 1), c + Vector(1.0, 0.3, 1)};
                    done = plane->cutHole(hole);
                    what = "cut hole";
                }
                break;
            case 8:
                if (plane) {
                    int count = 0;
                    float* radii = nullptr;
                    std::unique_ptr<BoundaryPoint[]> v(plane->getVertices(count, radii, nullptr));
                    delete[] radii;
                    Vector c;
                    plane->getCentre(c, nullptr);
                    const BoundaryPoint line(c + Vector(0, 0.3, 0), 0);
                    const Vector u(1, 0, 0);
                    std::unique_ptr<BoundaryPoint[]> q(plane->projectPointsOntoLine(u, line, v.get(), count));
                    // The line runs along x, 0.3 beyond the centre in y. Each corner is passed
                    // with its projection onto that line, in the same order, and fewer than three
                    // corners give no trim.
                    done = count > 2 ? plane->trimToLine(v.get(), count, q.get(), u, line) : 0;
                    what = "trim to line";
                }
                break;
            default:
                if (plane) {
                    Vector n;
                    plane->getNormal(n, nullptr);
                    Vector c;
                    plane->getCentre(c, nullptr);
                    // The target lies 0.2 from the centre on either side, along the plane's
                    // normal.
                    done = plane->sweepToPoint(c + n * (random() % 2 ? 0.2 : -0.2));
                    what = "sweep";
                }
                break;
            }
            if (!done)
                continue;
            // The count is taken after the edit here, unlike in the other two tests, so a step
            // covers just the states this note adds. An edit added above that notes states of its
            // own would need the count moved before the switch.
            const int before = window.getNamedStateCount();
            window.noteHistoryState(1);
            const int made = window.getNamedStateCount() - before;
            if (made == 0)
                continue;
            dumps.push_back(dumpWithShapes(node));
            edits.push_back(what);
            states.push_back(made);
            seen.insert(what);
        }
        for (std::size_t i = dumps.size() - 1; i > 0; --i) {
            for (int k = 0; k < states[i]; ++k)
                ASSERT_NE(window.undo(), 0) << "seed " << seed << " undo of step " << i;
            ASSERT_EQ(dumpWithShapes(node), dumps[i - 1])
                << "seed " << seed << " after undoing step " << i << " (" << edits[i] << ")";
        }
        for (std::size_t i = 1; i < dumps.size(); ++i) {
            for (int k = 0; k < states[i]; ++k)
                ASSERT_NE(window.redo(), 0) << "seed " << seed << " redo of step " << i;
            ASSERT_EQ(dumpWithShapes(node), dumps[i])
                << "seed " << seed << " after redoing step " << i << " (" << edits[i] << ")";
        }
    }
    // Eleven labels for ten kinds of edit, because the hole edit reports a removal and a
    // redefinition separately. A label counts only when its edit succeeded and made a state.
    for (const char* kind :
         {"add sphere", "add plane", "move vertex", "insert vertex", "delete vertex", "hole removed", "hole redefined",
          "cut hole", "trim to line", "new boundary", "sweep"})
        EXPECT_TRUE(seen.count(kind)) << kind;
}
