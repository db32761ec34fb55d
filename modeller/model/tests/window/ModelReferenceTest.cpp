/*
 * Runs a model tree through the operations built around its reference group, the group whose
 * objects stand for the components used elsewhere. Key strings attached to bodies become keys, and
 * keys lead to a body or to a shared display list. Further tests merge reference groups and groups
 * of equal name, repair flagged objects, and align components to their reference. The tests build
 * their trees with group and member, and replace faceting and catalogue repair through global
 * hooks, which TearDown clears again.
 */
#include "modeller/entities/tests/window/EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/model/ModelReference.h"
#include "modeller/model/NodeMenuHooks.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"

#include <memory>

namespace {
class ModelReference : public EntityTest {
protected:
    void SetUp() override
    {
        EntityTest::SetUp();
        window = std::make_unique<threeDrawMulti_c>(false);
        world = window->getRootNode();
        // The counter is static because the hook takes a plain function; without this reset the
        // list ids expected in the tests would depend on the test order.
        nextList = 100;
    }
    void TearDown() override
    {
        // The hooks are global and would otherwise carry over into the next test.
        referenceFacetHook() = nullptr;
        catalogueRepairHook() = nullptr;
        // The window with its tree goes before the base fixture is torn down.
        window.reset();
        EntityTest::TearDown();
    }

    GenericGroupObjectL* group(RotVkNode* node, int type, const char* name)
    {
        auto* g = new GenericGroupObjectL(node, nullptr, 0, type, name, GbGROUP);
        node->getObjectList().addTail(g);
        return g;
    }
    PlainObject* member(GenericGroupObjectL* g, int type, const char* keyString, const char* name = "m")
    {
        BODY* b = makeCube();
        // A null key string leaves the body without the attribute, which is how tests make an
        // object that has no key.
        if (keyString != nullptr) inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, keyString, nullptr); });
        auto* o = new PlainObject(b, g->getHostNode(), type);
        o->setName(name);
        // Both directions are linked, parent here and child list below, because the merge tests
        // check the one as well as the other.
        o->setParentEntity(g);
        g->getChildren().addTail(o);
        return o;
    }
    // An id of 0 asks for a new list and gets 100, then 101; any other id is handed back, so an
    // existing list is reused.
    static int facet(threeDrawClass_c*, BODY*, int id) { return id != 0 ? id : nextList++; }

    std::unique_ptr<threeDrawMulti_c> window;
    RotVkNode* world = nullptr;
    static inline int nextList = 100;
};
}  // namespace

TEST_F(ModelReference, KeysOfReferenceObjects)
{
    GenericGroupObjectL* reference = group(world, ArREFERENCE_GROUP, "Reference");
    PlainObject* valve = member(reference, ArSTANDARD_COMPONENT, "cl+A1-cn+Gate", "valve");
    PlainObject* pipe = member(reference, ArPIPE, "da+114.3", "pipe");
    PlainObject* other = member(reference, ArBEND, "da+60", "bend");
    // A component's key joins its cl and cn values with an underscore, and a pipe's key is its da
    // value. A bend has a da value as well but gets an empty key, as does a null object.
    EXPECT_EQ(referenceKeyOf(valve), "A1_Gate");
    EXPECT_EQ(referenceKeyOf(pipe), "114.3");
    EXPECT_EQ(referenceKeyOf(other), "");
    EXPECT_EQ(referenceKeyOf(nullptr), "");
    EXPECT_EQ(findReferenceBody(world, "A1_Gate"), valve->getBody());
    EXPECT_EQ(findReferenceBody(world, "114.3"), pipe->getBody());
    EXPECT_EQ(findReferenceBody(world, "none"), nullptr);
    EXPECT_EQ(findReferenceBody(nullptr, "A1_Gate"), nullptr);
}

TEST_F(ModelReference, ObjectsOfOneKeyShareOneDisplayList)
{
    GenericGroupObjectL* reference = group(world, ArREFERENCE_GROUP, "Reference");
    PlainObject* a = member(reference, ArSTANDARD_COMPONENT, "cl+A1-cn+Gate");
    PlainObject* b = member(reference, ArSTANDARD_COMPONENT, "cl+A1-cn+Gate");
    PlainObject* c = member(reference, ArSTANDARD_COMPONENT, "cl+B2-cn+Ball");
    PlainObject* plain = member(reference, ArSTANDARD_COMPONENT, nullptr);
    referenceFacetHook() = facet;
    world->buildReferenceDisplayLists();
    // The first object creates list 100 and the second, with the same key, creates none, so the
    // third gets 101. Had the second been faceted on its own, "B2_Ball" would have 102.
    EXPECT_EQ(world->findDisplayList("A1_Gate"), 100);
    EXPECT_EQ(world->findDisplayList("B2_Ball"), 101);
    EXPECT_EQ(world->findDisplayList("unknown"), 0);
    // Objects hold the shared list's id negated, while findDisplayList gives it as a positive
    // number.
    EXPECT_EQ(a->getFacetListId(), -100);
    EXPECT_EQ(b->getFacetListId(), -100);
    EXPECT_EQ(c->getFacetListId(), -101);
    // The static vector is needed because a lambda passed as the hook cannot capture a local one.
    EXPECT_EQ(plain->getFacetListId(), 0);  // no key string: no shared list
    // Re-faceting reuses the lists.
    static std::vector<int> refaceted;
    refaceted.clear();
    referenceFacetHook() = [](threeDrawClass_c*, BODY*, int id) {
        refaceted.push_back(id);
        return id;
    };
    world->refacetReferenceGroup();
    // The hook is called once per keyed object, not per list, so 100 appears twice. It receives
    // the positive id, and the object without a key is left out.
    EXPECT_EQ(refaceted, (std::vector<int>{100, 100, 101}));
}

TEST_F(ModelReference, AnImportedReferenceGroupGivesOnlyItsNewObjects)
{
    GenericGroupObjectL* reference = group(world, ArREFERENCE_GROUP, "Reference");
    member(reference, ArSTANDARD_COMPONENT, "cl+A1-cn+Gate");
    referenceFacetHook() = facet;
    world->buildReferenceDisplayLists();
    GenericGroupObjectL* imported = group(world, ArREFERENCE_GROUP, "Reference");
    member(imported, ArSTANDARD_COMPONENT, "cl+A1-cn+Gate", "duplicate");
    PlainObject* fresh = member(imported, ArSTANDARD_COMPONENT, "cl+C3-cn+Check", "fresh");
    // The duplicate's key is already known, so just the fresh object moves over: 1 + 1 = 2
    // children. The imported group leaves the list, so its pointer is not used afterwards.
    world->mergeReferenceGroups();
    ASSERT_EQ(world->getObjectList().count, 1);
    EXPECT_EQ(world->getObjectList().head->element, reference);
    ASSERT_EQ(reference->getChildren().count, 2);
    EXPECT_EQ(fresh->getParentEntity(), reference);
    EXPECT_EQ(world->getReferenceGroup(), reference);
}

TEST_F(ModelReference, GroupsOfOneNameBecomeOne)
{
    RotVkNode* v = new RotVkNode(window.get(), world, "ViewNode");
    v->setName("V");
    RotVkNode* scan = new RotVkNode(window.get(), v, "ImageNode");
    scan->setName("S");
    GenericGroupObjectL* first = group(scan, ArCOMPOSITE_GROUP, "Line 1");
    PlainObject* a = member(first, ArPIPE, nullptr, "a");
    GenericGroupObjectL* other = group(scan, ArCOMPOSITE_GROUP, "Line 2");
    GenericGroupObjectL* second = group(scan, ArCOMPOSITE_GROUP, "Line 1");
    PlainObject* b = member(second, ArPIPE, nullptr, "b");
    PlainObject* c = member(second, ArPIPE, nullptr, "c");
    scan->mergeSameNamedGroups();
    ASSERT_EQ(scan->getObjectList().count, 2);
    EXPECT_EQ(scan->getObjectList().head->element, first);
    EXPECT_EQ(scan->getObjectList().tail->element, other);
    ASSERT_EQ(first->getChildren().count, 3);
    EXPECT_EQ(a->getParentEntity(), first);
    EXPECT_EQ(b->getParentEntity(), first);
    EXPECT_EQ(c->getParentEntity(), first);
}

TEST_F(ModelReference, RepairLogsAndReenablesObjects)
{
    RotVkNode* v = new RotVkNode(window.get(), world, "ViewNode");
    v->setName("V");
    RotVkNode* scan = new RotVkNode(window.get(), v, "ImageNode");
    scan->setName("S");
    GenericGroupObjectL* line = group(scan, ArCOMPOSITE_GROUP, "Line");
    PlainObject* pipe = member(line, ArPIPE, nullptr, "P-1");
    PlainObject* bend = member(line, ArBEND, nullptr, "B-1");
    PlainObject* valve = member(line, ArSTANDARD_COMPONENT, "cl+A1-cn+Gate-st+Valve", "V-1");
    // The pipe has a problem and is disabled, the bend is merely disabled; the log words the two
    // cases differently.
    pipe->setProblem(true);
    pipe->disable();
    bend->disable();
    valve->setProblem(true);
    static int remade = 0;
    remade = 0;
    catalogueRepairHook() = [](ThreeDEntity*) {
        ++remade;
        return true;
    };
    int changed = 0;
    world->linkCallListViewRoot(22, changed, 0);
    const std::string log = runLogText();
    EXPECT_NE(log.find("found pipe with error P-1"), std::string::npos);
    EXPECT_NE(log.find("found bend B-1"), std::string::npos);
    EXPECT_FALSE(pipe->hasProblem());
    EXPECT_TRUE(pipe->isEnabled());
    EXPECT_TRUE(bend->isEnabled());
    // Catalogue components keep their flags unless rebuilt as custom bends.
    EXPECT_EQ(remade, 1);
    // The hook returned true, yet the valve's problem flag is still set: a successful repair call
    // does not clear it.
    EXPECT_TRUE(valve->hasProblem());
}

TEST_F(ModelReference, ComponentsTakeOverTheirReferenceTransform)
{
    RotVkNode* v = new RotVkNode(window.get(), world, "ViewNode");
    v->setName("V");
    RotVkNode* scan = new RotVkNode(window.get(), v, "ImageNode");
    scan->setName("S");
    // Without a reference group the run just logs the fact and changes nothing.
    world->alignToReferenceGroup();
    EXPECT_NE(runLogText().find("No reference group found"), std::string::npos);

    GenericGroupObjectL* reference = group(world, ArREFERENCE_GROUP, "Reference");
    PlainObject* gate = member(reference, ArSTANDARD_COMPONENT, "st+Valve-cn+Gate", "ref gate");
    // Moving the reference by +1 in x makes the components take the opposite, -1, as their
    // translation.
    ASSERT_TRUE(api_transform_entity(gate->getBody(), translate_transf(SPAvector(1, 0, 0))).ok());
    GenericGroupObjectL* line = group(scan, ArCOMPOSITE_GROUP, "Line");
    PlainObject* first = member(line, ArSTANDARD_COMPONENT, "st+Valve-cn+Gate", "V-1");
    PlainObject* second = member(line, ArSTANDARD_COMPONENT, "st+Valve-cn+Gate", "V-2");
    PlainObject* hidden = member(line, ArSTANDARD_COMPONENT, "st+Valve-cn+Gate", "V-3");
    PlainObject* orphan = member(line, ArSTANDARD_COMPONENT, "st+Valve-cn+Ball", "V-4");
    // A deselected object is skipped, though its key matches.
    hidden->deselect();
    ATTRIB_CONNECT* end = addConnector(first->getBody(), SPAposition(0, 0, 0), SPAvector(1, 0, 0), 2, 0);

    world->alignToReferenceGroup();
    auto translationOf = [](PlainObject* o) {
        BODY* b = o->getBody();
        return b->transform() != nullptr ? b->transform()->transform().translation() : SPAvector(0, 0, 0);
    };
    for (PlainObject* aligned : {first, second}) {
        EXPECT_NEAR(translationOf(aligned).x(), -1.0, 1e-12) << aligned->getName();
    }
    EXPECT_NEAR(translationOf(hidden).x(), 0.0, 1e-12);
    EXPECT_NEAR(translationOf(orphan).x(), 0.0, 1e-12);
    // The connector moves from 0 to 1 while its body's translation goes to -1, so the two still
    // add up to 0.
    EXPECT_NEAR(end->getPosition().x(), 1.0, 1e-12);
    // The reference ends without a transform, which is why translationOf treats null as zero.
    EXPECT_EQ(gate->getBody()->transform(), nullptr);
    // This name is built from the st and cn values, unlike the cl and cn pair that referenceKeyOf
    // uses.
    EXPECT_NE(runLogText().find("Failed to find reference for Valve_Ball"), std::string::npos);

    // Once the reference is the identity a second run changes nothing.
    world->alignToReferenceGroup();
    EXPECT_NEAR(translationOf(first).x(), -1.0, 1e-12);
    EXPECT_NEAR(end->getPosition().x(), 1.0, 1e-12);
}
