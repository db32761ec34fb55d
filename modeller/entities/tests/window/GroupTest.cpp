/*
 * Exercises group objects and their unfitted counterparts on a viewpoint node, and in a few tests
 * on the world node. Most tests build a small tree by hand, call one operation, and then compare
 * the tree side (parent, child list, host node) with the kernel group node, since both must tell
 * the same story. Questions, button presses and rename prompts are answered from queues that have
 * to be filled before the call that uses them. Kernel failures are injected by function name to
 * show that a refused change leaves the old links in place.
 */
#include "EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/ObjectMenus.h"
#include "modeller/entities/UnFit.h"
#include "modeller/entities/Cloud.h"

#include <numbers>
#include <random>

namespace {

constexpr double pi = std::numbers::pi;

// Supplies a window, its world node and a viewpoint node. The node is made with the window and
// world, so TearDown deletes it before the window.
class Groups : public EntityTest {
public:
    void SetUp() override
    {
        EntityTest::SetUp();
        window = new threeDrawMulti_c(true);
        world = window->getRootNode();
        node = new RotVkNode(window, world, "ViewNode");
        node->setName("VP");
    }
    void TearDown() override
    {
        delete node;
        delete window;
        EntityTest::TearDown();
    }
    // A top-level group of the node.
    GenericGroupObjectL* addGroup(const char* name, int type = ArCOMPOSITE_GROUP)
    {
        // A null parent makes the group top-level, but the constructor call is followed by an
        // explicit addTail because searches and counts go through the node's object list.
        auto* g = new GenericGroupObjectL(node, nullptr, 0, type, name, GbGROUP);
        node->getObjectList().addTail(g);
        return g;
    }
    // Links parent and child list by hand, without the questions and checks of reparent. The
    // member is not put in the node's object list, so that list's count covers top-level objects
    // only.
    PlainObject* addMember(ThreeDEntity* group)
    {
        auto* o = new PlainObject(makeCube(), node);
        o->setParentEntity(group);
        group->getChildren().addTail(o);
        return o;
    }
    threeDrawMulti_c* window = nullptr;
    RotVkNode* world = nullptr;
    RotVkNode* node = nullptr;
};

TEST_F(Groups, EmptyGroupIsACollectionAtTheOrigin)
{
    GenericGroupObjectL* g = addGroup("Empty");
    // With no members to measure, the centre comes from the group's own placement, so this shift
    // of (1, 2, 3) is what getCentre returns.
    g->rotateTranslate(Vector(), Vector(1, 2, 3));
    EXPECT_EQ(g->getGroupCategory(), GcCOLLECTION);
    Vector c;
    g->getCentre(c, nullptr);
    EXPECT_NEAR(c.x, 1, 1e-12);
    EXPECT_NEAR(c.z, 3, 1e-12);
    Vector mx, mn;
    // The return value 0 reports that there is no box. The limits are left inverted, minimum at
    // 1e10 and maximum at -1e10, so any real extent merged into them would replace both.
    EXPECT_EQ(g->getBoundingBox(mx, mn, 0), 0);
    EXPECT_EQ(mn.x, 1e10);
    EXPECT_EQ(mx.y, -1e10);
    EXPECT_EQ(g->getKeyword(), "GROUP");
}

// Attributes decide the category first: PipeD beats Equipment, and Equipment beats Structure.
// Without them, an empty group or one holding a subgroup is a collection, and one holding a plain
// object is GcOTHER.
TEST_F(Groups, CategoriesFromAttributesAndMembers)
{
    GenericGroupObjectL* g = addGroup("Line1");
    addMember(g);
    EXPECT_EQ(g->getGroupCategory(), GcOTHER);
    g->setAttributeMap({{"Structure", "S"}});
    EXPECT_EQ(g->getGroupCategory(), GcSTRUCTURE);
    g->setAttributeMap({{"Structure", "S"}, {"Equipment", "E"}});
    EXPECT_EQ(g->getGroupCategory(), GcEQUIPMENT);
    g->setAttributeMap({{"PipeD", "100"}, {"Equipment", "E"}});
    EXPECT_EQ(g->getGroupCategory(), GcPIPEWORK);
    // "Name" is always there; commas in values come back whole.
    g->setAttributeMap({{"Serv", "Steam, low pressure"}});
    const AttributeMap map = g->getAttributeMap();
    EXPECT_EQ(map.at("Name"), "Line1");
    EXPECT_EQ(map.at("Serv"), "Steam, low pressure");
    GenericGroupObjectL* collection = addGroup("Site");
    GenericGroupObjectL* sub = new GenericGroupObjectL(node, collection, 0, ArCOMPOSITE_GROUP, "Zone", GbGROUP);
    collection->getChildren().addTail(sub);
    EXPECT_EQ(collection->getGroupCategory(), GcCOLLECTION);
}

TEST_F(Groups, MalformedGroupDataGivesNoEntries)
{
    GenericGroupObjectL* g = addGroup("G");
    // The fixed seed makes every run feed the same 200 texts, so a failure can be repeated.
    std::mt19937 random(7);
    // Rich in commas, backslashes and an equals sign, the characters that matter to splitting and
    // escaping, with the letters of a real key mixed in.
    const std::string alphabet = "ab,\\,PipeD=1 ";
    for (int round = 0; round < 200; ++round) {
        std::string text;
        // Lengths run from 0 to 519, so empty and very long texts both occur.
        const int n = static_cast<int>(random() % 520);
        for (int i = 0; i < n; ++i)
            text += alphabet[random() % alphabet.size()];
        // An existing attribute is rewritten and a missing one created, so the group carries a
        // single key string through all rounds.
        ATTRIB_KEY_STRING* ks = findKeyStringAttrib(g->getGroupEntity());
        if (ks)
            api_key_string_set_text(text.c_str(), ks);
        else
            inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(g->getGroupEntity(), text.c_str(), nullptr); });
        const AttributeMap map = g->getAttributeMap();
        EXPECT_EQ(map.count("Name"), 1u);
        // The category may be anything for such text. The call is here to show that it returns.
        g->getGroupCategory();
    }
    // A map too long to store is refused whole rather than cut mid-entry.
    g->setAttributeMap({{"Name", "G"}, {"PipeD", "80"}});
    // The keys take 10 x 4 + 50 x 5 = 290 characters and the values 60 x 5 = 300, so the text
    // exceeds 590 once separators are added. The earlier map must survive, with PipeD still "80".
    AttributeMap big;
    for (int i = 0; i < 60; ++i)
        big["key" + std::to_string(i)] = "value";
    g->setAttributeMap(big);
    EXPECT_EQ(g->getAttribute("PipeD"), "80");
}

TEST_F(Groups, MenuCodesAndActiveGroupEntries)
{
    GenericGroupObjectL* composite = addGroup("C");
    GenericGroupObjectL* flow = addGroup("F", ArPIPE_FLOW);
    EXPECT_EQ(composite->getPopUpMenuCode(), MtCOMPOSITE_GROUP);
    EXPECT_EQ(flow->getPopUpMenuCode(), MtPIPE_FLOW);
    // A reference group has no menu of its own: the code is -1 and a notice goes to standard
    // output, which is why the output is captured around the call.
    GenericGroupObjectL reference(node, nullptr, 0, ArREFERENCE_GROUP, "Reference", GbCOLLECTION);
    testing::internal::CaptureStdout();
    EXPECT_EQ(reference.getPopUpMenuCode(), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("GenericGroupObjectL::getPopUpMenuCode ==> !!!!UNEXPECTED"),
              std::string::npos);
    // Enabling does not bring back a selection that deselect removed. In ParametersAndColour,
    // enable after disable does.
    reference.deselect();
    reference.enable();
    EXPECT_FALSE(reference.isSelected());

    window->setActiveGroup(composite->getGroupCategory(), composite);
    // Both arrays start zeroed, so a 1 found later was written by the call.
    unsigned char flags[menuEntryCount] = {};
    composite->adjustMenuPopulationFlags(flags);
    // A 1 falls on the entry that has nothing to do: activating for the group already active,
    // deactivating for the one that is not.
    EXPECT_EQ(flags[MeACTIVATE_GROUP], 1);
    EXPECT_EQ(flags[MeDEACTIVATE_GROUP], 0);
    EXPECT_EQ(flags[MeCLONE_PLANE], 1);
    unsigned char other[menuEntryCount] = {};
    flow->adjustMenuPopulationFlags(other);
    EXPECT_EQ(other[MeACTIVATE_GROUP], 0);
    EXPECT_EQ(other[MeDEACTIVATE_GROUP], 1);
    // Activating another group empties the first one's slot, whatever the categories.
    flow->setAttributeMap({{"PipeD", "50"}});
    window->setActiveGroup(flow->getGroupCategory(), flow);
    EXPECT_FALSE(window->isActiveGroup(composite));
    EXPECT_EQ(entityIsActiveGroup(node, flow), 1);
    delete flow;  // leaves the window's slots with it
    EXPECT_FALSE(window->isActiveGroup(flow));
}

TEST_F(Groups, ParametersAndColour)
{
    GenericGroupObjectL* g = addGroup("G");
    // Parameter slots run from 0 to 9. Both 10 and -1 are ignored, and so is a vector at 8, which
    // would need slots 8, 9 and 10. None of these calls may even create the features attribute.
    g->setParameter(10, 1.0);
    g->setParameter(-1, 1.0);
    g->setVectorParameter(8, Vector(1, 2, 3));
    EXPECT_EQ(findFeaturesAttrib(g->getGroupEntity()), nullptr);
    // The last position where a vector fits: x, y and z go to 7, 8 and 9, so slot 9 reads 3.
    g->setVectorParameter(7, Vector(1, 2, 3));
    EXPECT_EQ(g->getParameter(9), 3.0);
    EXPECT_TRUE(g->hasParameter(8));
    g->setDisplayColour(0.1f, 0.2f, 0.3f, 0.25f);
    // Clearing returns the drawn colour to grey 0.5 but keeps the transparency value 0.25. Setting
    // a colour, by contrast, puts that fourth value back to 1.
    g->clearColour();
    EXPECT_FLOAT_EQ(g->getDisplayColour()[0], 0.5f);
    EXPECT_FLOAT_EQ(g->getDisplayColour()[3], 0.25f);
    g->setColour({1, 0, 0});
    EXPECT_FLOAT_EQ(g->getDisplayColour()[3], 1.0f);
    EXPECT_TRUE(g->hasColour());
    PlainObject* member = addMember(g);
    g->setColourRecursive({0, 1, 0});
    RGBColour c;
    EXPECT_TRUE(member->getColour(c));
    EXPECT_EQ(c.green, 1.0);
    // Disabling also drops the selection, and enabling restores both.
    g->disable();
    EXPECT_FALSE(g->isEnabled());
    EXPECT_FALSE(g->isSelected());
    g->enable();
    EXPECT_TRUE(g->isSelected());
}

// The third argument is the group to continue after, so repeated calls step through groups of
// equal name. Starting after c finds nothing because c is last in the list, and "Deep" is missed
// because it sits inside another group.
TEST_F(Groups, FindGroupByNameAtTopLevelOnly)
{
    GenericGroupObjectL* a = addGroup("Lost Objects");
    GenericGroupObjectL* b = addGroup("Lost Objects");
    GenericGroupObjectL* c = addGroup("Other");
    auto* inner = new GenericGroupObjectL(node, c, 0, ArCOMPOSITE_GROUP, "Deep", GbGROUP);
    c->getChildren().addTail(inner);
    EXPECT_EQ(findGroupByName(node, "Lost Objects", nullptr), a);
    EXPECT_EQ(findGroupByName(node, "Lost Objects", a), b);
    EXPECT_EQ(findGroupByName(node, "Lost Objects", b), nullptr);
    EXPECT_EQ(findGroupByName(node, "Lost Objects", c), nullptr);
    EXPECT_EQ(findGroupByName(node, "Deep", nullptr), nullptr);
}

TEST_F(Groups, MembersAreFoundByTheirBodiesOnViewpointsAndTheWorldView)
{
    // The same tree is built on both kinds of node, since a search that works on a viewpoint need
    // not descend into groups on the world view.
    for (RotVkNode* on : {node, world}) {
        // A member two groups deep, beside a top-level object.
        auto* outer = new GenericGroupObjectL(on, nullptr, 0, ArCOMPOSITE_GROUP, "Outer", GbGROUP);
        on->getObjectList().addTail(outer);
        auto* inner = new GenericGroupObjectL(on, outer, 0, ArCOMPOSITE_GROUP, "Inner", GbGROUP);
        outer->getChildren().addTail(inner);
        auto* member = new PlainObject(makeCube(), on);
        member->setParentEntity(inner);
        inner->getChildren().addTail(member);
        auto* top = new PlainObject(makeCube(), on);
        on->getObjectList().addTail(top);
        const char* where = on == world ? "world view" : "viewpoint";
        EXPECT_EQ(on->findObjectByBody(member->getBody()), member) << where;
        EXPECT_EQ(on->findObjectByBody(inner->getAcisEntity()), inner) << where;
        EXPECT_EQ(on->findObjectByBody(top->getBody()), top) << where;
        // Through the body's node pointer and the window, as connections find their partners.
        EXPECT_EQ(top->findObjectOfBody(member->getBody()), member) << where;
        EXPECT_EQ(member->findObjectOfBody(top->getBody()), top) << where;
    }
}

TEST_F(Groups, DropCompatibility)
{
    GenericGroupObjectL* pipework = addGroup("P");
    pipework->setAttributeMap({{"PipeD", "100"}});
    // The member matters: without it "Q" would count as a collection and accept the pipework
    // group.
    GenericGroupObjectL* plain = addGroup("Q");
    addMember(plain);
    GenericGroupObjectL* other = addGroup("R");
    other->setAttributeMap({{"PipeD", "150"}});
    addMember(other);
    GenericGroupObjectL* collection = addGroup("Site");
    // The checks come in order: a collection takes anything, then pipework must meet pipework, and
    // then the diameters must agree, here 100 against 150.
    EXPECT_EQ(pipework->checkDropCompatibility(plain),
              "cannot drop a pipework group onto a non-pipework group (or vice versa)");
    EXPECT_EQ(pipework->checkDropCompatibility(other), "different pipework diameters");
    EXPECT_EQ(pipework->checkDropCompatibility(collection), "");
    pipework->reparent(node, plain, nullptr);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().first, "Cannot reparent this group onto that one: cannot drop a pipework group onto a "
                                       "non-pipework group (or vice versa)");
    EXPECT_EQ(pipework->getParentEntity(), nullptr);
    // A collection takes it without a question.
    pipework->reparent(node, collection, nullptr);
    EXPECT_TRUE(questions().empty());
    EXPECT_EQ(pipework->getParentEntity(), collection);
    EXPECT_EQ(pipework->getGroupEntity()->getParentEntity(), collection->getGroupEntity());
}

TEST_F(Groups, ReparentRefusesItselfAndItsMembers)
{
    GenericGroupObjectL* outer = addGroup("Outer");
    auto* middle = new GenericGroupObjectL(node, outer, 0, ArCOMPOSITE_GROUP, "Middle", GbGROUP);
    outer->getChildren().addTail(middle);
    auto* inner = new GenericGroupObjectL(node, middle, 0, ArCOMPOSITE_GROUP, "Inner", GbGROUP);
    middle->getChildren().addTail(inner);
    // Dropping a group on itself, its child or its grandchild would close a loop in the tree. Both
    // entry points must refuse, reparent with a message and reparentGroupInto by returning false.
    for (ThreeDEntity* target : std::initializer_list<ThreeDEntity*>{outer, middle, inner}) {
        // Cleared each round so that the message checked below belongs to this target.
        messages().clear();
        outer->reparent(node, target, nullptr);
        EXPECT_EQ(outer->getParentEntity(), nullptr);
        ASSERT_FALSE(messages().empty());
        EXPECT_NE(messages().back().first.find("Cannot reparent this group onto that one"), std::string::npos);
        EXPECT_FALSE(outer->reparentGroupInto(node, target));
    }
    EXPECT_EQ(outer->getGroupEntity()->getParentEntity(), nullptr);
    EXPECT_EQ(node->getObjectList().count, 1);
}

TEST_F(Groups, TransferObjectsMovesMembersThenTheGroup)
{
    GenericGroupObjectL* source = addGroup("S");
    PlainObject* a = addMember(source);
    PlainObject* b = addMember(source);
    GenericGroupObjectL* target = addGroup("T");
    addMember(target);
    // The answer is a button index: 0 moves the whole group, 1 transfers the objects, 2 cancels.
    buttonAnswers() = {1};  // "Transfer Objects"
    source->reparent(node, target, nullptr);
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(questions()[0], "Reparenting a group: transfer component objects or whole group");
    EXPECT_EQ(a->getParentEntity(), target);
    EXPECT_EQ(b->getParentEntity(), target);
    EXPECT_EQ(source->getChildren().count, 0);
    EXPECT_EQ(source->getParentEntity(), target);
    // One member of its own, the two transferred, and the emptied source group itself make 4.
    EXPECT_EQ(target->getChildren().count, 4);
    // "Cancel" leaves everything.
    GenericGroupObjectL* third = addGroup("U");
    addMember(third);
    buttonAnswers() = {2};
    third->reparent(node, target, nullptr);
    EXPECT_EQ(third->getParentEntity(), nullptr);
}

TEST_F(Groups, ReparentCarriesThePlacementIntoTheNewFrame)
{
    GenericGroupObjectL* mover = addGroup("M");
    mover->rotateTranslate(Vector(), Vector(1, 0, 0));
    GenericGroupObjectL* holder = addGroup("H");
    addMember(holder);
    // A quarter turn about z plus a shift. The mover sits at (1, 0, 0) in the node's frame, so its
    // new placement must undo the shift, giving (1, -5, 0), and then the turn.
    holder->rotateTranslate(Vector(0, 0, pi / 2), Vector(0, 5, 0));
    buttonAnswers() = {0};  // "Reparent Group"
    ASSERT_TRUE(mover->reparentGroupInto(node, holder));
    // The group stays where it was in the node's frame: (1, 0, 0).
    double G[16];
    ASSERT_TRUE(mover->getGroupMatrix(G, false));
    EXPECT_NEAR(G[12], 1.0, 1e-9);
    EXPECT_NEAR(G[13], 0.0, 1e-9);
    // Its own placement holds the turn that the holder's undoes.
    double own[16];
    ASSERT_EQ(mover->getMatrix(own), 1);
    // Element 1 of a quarter turn is 1 or -1. The absolute value leaves the sign open.
    EXPECT_NEAR(std::fabs(own[1]), 1.0, 1e-9);
    double R[16];
    // With true the matrix carries rotation only: the shift in element 12 is zero, and element 0
    // is 1 because the holder's turn and the mover's own cancel out.
    mover->getGroupMatrix(R, true);
    EXPECT_NEAR(R[12], 0.0, 1e-12);
    EXPECT_NEAR(R[0], 1.0, 1e-9);
}

TEST_F(Groups, CopyAsksForAFreeName)
{
    auto* g = new GenericGroupObjectL(world, nullptr, 0, ArCOMPOSITE_GROUP, "Line1", GbGROUP);
    world->getObjectList().addTail(g);
    g->setAttributeMap({{"PipeD", "100"}});
    addMember(g);
    // No rename answer is queued, so the prompt counts as refused: the copy gives null and the
    // world keeps its single group.
    EXPECT_EQ(g->copy(world, nullptr, 1), nullptr);
    EXPECT_EQ(renamePrompts, 1);
    EXPECT_EQ(world->getObjectList().count, 1);
    // "Line1" is still taken, so the prompt comes a second time and "Line2" is accepted. The
    // chosen name also replaces the copied "Name" attribute, while PipeD carries over.
    renameAnswers() = {"Line1", "Line2"};
    renamePrompts = 0;
    ThreeDEntity* c = g->copy(world, nullptr, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(renamePrompts, 2);
    EXPECT_STREQ(c->getName(), "Line2");
    EXPECT_EQ(c->getAttribute("Name"), "Line2");
    EXPECT_EQ(c->getAttribute("PipeD"), "100");
    EXPECT_EQ(c->getChildren().count, 1);
    // The copy belongs to the caller here, so the test deletes it.
    delete c;
}

// One connection joins two members and another leads from a member to an object outside. The copy
// must rebuild the first between the two copies, never back to the originals, and leave the second
// connector present but open.
TEST_F(Groups, CopyKeepsConnectionsInsideTheGroupOnly)
{
    GenericGroupObjectL* g = addGroup("G");
    PlainObject* a = addMember(g);
    PlainObject* b = addMember(g);
    ATTRIB_CONNECT* a1 = addConnector(a->getBody(), SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 1);
    ATTRIB_CONNECT* b0 = addConnector(b->getBody(), SPAposition(1, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    ATTRIB_CONNECT* a0 = addConnector(a->getBody(), SPAposition(0, 0, 0), SPAvector(-1, 0, 0), 0, 0);
    PlainObject outside(makeCube(), node);
    ATTRIB_CONNECT* o0 = addConnector(outside.getBody(), SPAposition(0, 0, 0), SPAvector(1, 0, 0), 0, 0);
    api_connect_attribs(a1, b0);
    api_connect_attribs(a0, o0);
    renameAnswers() = {"G copy"};
    auto* c = static_cast<GenericGroupObjectL*>(g->copy(node, nullptr, 1));
    ASSERT_NE(c, nullptr);
    const std::vector<ThreeDEntity*> copies = listElements(c->getChildren());
    ASSERT_EQ(copies.size(), 2u);
    auto* ca = static_cast<Global3DEntity*>(copies[0]);
    auto* cb = static_cast<Global3DEntity*>(copies[1]);
    // The two numbers are the ones given to addConnector, so (0, 1) picks the copy of a1.
    ATTRIB_CONNECT* ca1 = ca->getConnector(0, 1);
    ATTRIB_CONNECT* cb0 = cb->getConnector(0, 0);
    ASSERT_TRUE(ca1 && cb0);
    EXPECT_EQ(ca1->getConnectedPartner(), cb0);
    ASSERT_NE(ca->getConnector(0, 0), nullptr);
    EXPECT_FALSE(ca->getConnector(0, 0)->isConnected());
    delete c;
}

TEST_F(Groups, StoredGroupNodeRebuildsTheGroup)
{
    GroupNode* gn = nullptr;
    // The group node is made in the kernel alone, with no parents, as the starting point for
    // rebuilding an object from stored data.
    ASSERT_TRUE(api_make_group_node(nullptr, nullptr, "Stored", 1, ArCOMPOSITE_GROUP, GbGROUP, gn).ok());
    inBracket([&] {
        gn->setTransform(translate_transf(SPAvector(0, 0, 7)));
        ATTRIB_FT* ft = ACIS_NEW ATTRIB_FT(gn, 0, nullptr);
        ft->setDisabled();
    });
    // The constructor reads name, position, transform and the disabled state from the node, and
    // also hangs the node under the viewpoint's kernel node, as the last check shows.
    GenericGroupObjectL rebuilt(gn, node);
    EXPECT_STREQ(rebuilt.getName(), "Stored");
    EXPECT_FALSE(rebuilt.isSelected());
    EXPECT_FALSE(rebuilt.isEnabled());
    EXPECT_EQ(rebuilt.getListPosition(), 1);
    EXPECT_TRUE(rebuilt.getHasTransform());
    // Elements 12 to 14 hold the shift, so z = 7 lands in 14.
    EXPECT_EQ(rebuilt.matrixData()[14], 7.0);
    EXPECT_EQ(gn->getParent(), reinterpret_cast<ENTITY*>(node->getAcisNode()));
}

// ---- unfitted groups --------------------------------------------------------------

class UnFits : public Groups {};

TEST_F(UnFits, MenuTableByFitType)
{
    // Pairs of object type and expected menu code. Several types share a code, for example 10 and
    // 33 both give 27.
    const std::pair<int, int> table[] = {{2, 23}, {3, 19}, {4, 20}, {5, 21}, {6, 22}, {7, 18}, {9, 17}, {10, 27}, {33, 27}, {11, 26}, {31, 26}, {32, 26}, {12, 28}, {34, 28}, {13, 29}, {14, 30}, {15, 31}, {24, 32}, {25, 32}, {35, 33}};
    for (auto [type, code] : table) {
        UnFit u(node, nullptr, 0, type, "u");
        EXPECT_EQ(u.getPopUpMenuCode(), code) << type;
    }
    // A composite group is not a fit type, so it falls through to -1 and the notice on standard
    // output.
    UnFit group(node, nullptr, 0, ArCOMPOSITE_GROUP, "u");
    testing::internal::CaptureStdout();
    EXPECT_EQ(group.getPopUpMenuCode(), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  " UnFit::getPopUpMenuCode ==> !!!!UNEXPECTED ENTRY INTO THIS FUNCTION!!!!!!!"),
              std::string::npos);
}

TEST_F(UnFits, FeaturesColourAndEnabling)
{
    UnFit u(node, nullptr, 0, ArPIPE, "pipe0");
    EXPECT_EQ(u.getEntityKind(), EkUNFIT);
    EXPECT_EQ(u.getBody(), nullptr);
    // The slot limits match those of groups: 10 is out of range and a vector at 8 would run past
    // 9, so no attribute appears.
    u.setParameter(10, 1);
    u.setVectorParameter(8, Vector(1, 1, 1));
    EXPECT_EQ(findFeaturesAttrib(u.getGroupEntity()), nullptr);
    u.disable();
    ATTRIB_FT* ft = findFeaturesAttrib(u.getGroupEntity());
    ASSERT_NE(ft, nullptr);
    // Disabling creates the attribute on demand and sets just the top bit. The cast avoids
    // comparing a negative signed value.
    EXPECT_EQ(static_cast<unsigned>(ft->getFlags()), 0x80000000u);
    EXPECT_FALSE(u.isSelected());
    // Starts at 5 so that the 0.0 seen below must have been written by getColour, which reports
    // success even though no colour was set.
    RGBColour c{5, 5, 5};
    EXPECT_TRUE(u.getColour(c));
    EXPECT_EQ(c.red, 0.0);
    u.enable();
    EXPECT_TRUE(u.isSelected());
    u.setVectorParameter(7, Vector(1, 2, 3));
    EXPECT_EQ(u.getParameter(9), 3.0);
    u.setColour({1, 0, 0});
    EXPECT_TRUE(u.hasColour());
    EXPECT_FLOAT_EQ(u.getDisplayColour()[0], 0.5f);  // the drawn colour stays
    u.setDisplayColour(0.9f, 0.9f, 0.9f, 0.3f);
    u.clearColour();
    // Only the first three values go back to 0.5. The fourth keeps the 0.3 just set.
    EXPECT_FLOAT_EQ(u.getDisplayColour()[0], 0.5f);
    EXPECT_FLOAT_EQ(u.getDisplayColour()[3], 0.3f);
    EXPECT_FALSE(u.hasColour());
}

// The last argument of copy decides whether members come along. Unlike a group, an unfitted one
// keeps its name, and type and list position 4 carry over as well.
TEST_F(UnFits, CopyWithAndWithoutMembers)
{
    UnFit u(node, nullptr, 4, ArCONE, "cone3");
    for (const char* n : {"c1", "c2"}) {
        auto* cloud = new Cloud(node, &u, n);
        u.getChildren().addTail(cloud);
    }
    ThreeDEntity* with = u.copy(nullptr, nullptr, 1);
    ASSERT_NE(with, nullptr);
    EXPECT_STREQ(with->getName(), "cone3");
    EXPECT_EQ(with->getType(), ArCONE);
    EXPECT_EQ(static_cast<UnFit*>(with)->getListPosition(), 4);
    EXPECT_EQ(with->getChildren().count, 2);
    ThreeDEntity* without = u.copy(nullptr, nullptr, 0);
    EXPECT_EQ(without->getChildren().count, 0);
    delete with;
    delete without;
}

TEST_F(UnFits, ReparentToTheSameNodeWithoutParentChangesNothing)
{
    auto* u = new UnFit(node, nullptr, 0, ArPIPE, "pipe0");
    node->getObjectList().addTail(u);
    kernel_fail_next("api_group_node_set_parent_entity", 1000);  // would fail any kernel call
    u->reparent(node, nullptr, nullptr);
    // The fault was never reached, so it has to be withdrawn by hand or it would strike a later
    // kernel call.
    kernel_fail_next(nullptr, 0);
    EXPECT_EQ(node->getObjectList().count, 1);
    EXPECT_TRUE(runLogText().find("API Error") == std::string::npos);
}

TEST_F(UnFits, FailedGroupNodeChangeKeepsTheOldFields)
{
    GenericGroupObjectL* g = addGroup("G");
    auto* u = new UnFit(node, nullptr, 0, ArPIPE, "pipe0");
    node->getObjectList().addTail(u);
    // The kernel change is tried before the object's own fields are touched, so when it fails the
    // parent, the child list and the node's list all stay as they were.
    kernel_fail_next("api_group_node_set_parent_entity", 1000);
    u->reparent(node, g, nullptr);
    EXPECT_EQ(u->getParentEntity(), nullptr);
    EXPECT_EQ(u->getGroupEntity()->getParentEntity(), nullptr);
    EXPECT_EQ(g->getChildren().count, 0);
    EXPECT_EQ(node->getObjectList().findNode(u) != nullptr, true);
    EXPECT_NE(runLogText().find("src\\Objects\\unFit"), std::string::npos);
    // Without the fault the move goes through on both sides.
    u->reparent(node, g, nullptr);
    EXPECT_EQ(u->getParentEntity(), g);
    EXPECT_EQ(u->getGroupEntity()->getParentEntity(), g->getGroupEntity());

    RotVkNode other(window, world, "ViewNode");
    other.setName("Other");
    // Moving to another node goes through a different kernel call. When that fails, the host node
    // and the parent group g must both stay. The fault strikes once, so the repeated call below
    // succeeds.
    kernel_fail_next("api_group_node_set_parents", 1000);
    u->reparent(&other, nullptr, nullptr);
    EXPECT_EQ(u->getHostNode(), node);
    EXPECT_EQ(u->getParentEntity(), g);
    u->reparent(&other, nullptr, nullptr);
    EXPECT_EQ(u->getHostNode(), &other);
    EXPECT_EQ(u->getGroupEntity()->getParent(), reinterpret_cast<ENTITY*>(other.getAcisNode()));
    // By now it is hosted by the local node, so it is deleted before that node goes out of scope.
    delete u;
}

TEST_F(UnFits, CheckBodyReportsAWrongHostNode)
{
    UnFit u(node, nullptr, 0, ArPIPE, "pipe0");
    // The right host gives 0 and writes nothing to the log, so the text checked later comes from
    // the second call alone.
    EXPECT_EQ(u.checkBody(node), 0);
    EXPECT_EQ(runLogText(), "");
    RotVkNode other(window, world, "ViewNode");
    // A host mismatch returns 1, marks the object as having a problem and logs a block naming the
    // type by word and number.
    EXPECT_EQ(u.checkBody(&other), 1);
    EXPECT_TRUE(u.hasProblem());
    const std::string log = runLogText();
    EXPECT_NE(log.find("Warning:  UnFit does not have correct RotVkNode parent"), std::string::npos);
    EXPECT_NE(log.find("type : ArPIPE (7)"), std::string::npos);
    EXPECT_NE(log.find("####################################################"), std::string::npos);
}

TEST_F(UnFits, StoredGroupNodeBringsItBackHidden)
{
    GroupNode* gn = nullptr;
    ASSERT_TRUE(api_make_group_node(nullptr, nullptr, "bend1", 2, ArBEND, GbUNFIT, gn).ok());
    inBracket([&] {
        ATTRIB_FT* ft = ACIS_NEW ATTRIB_FT(gn, 0, nullptr);
        // The disabled state is stored on the kernel node, so the rebuilt object must come back
        // unselected.
        ft->setDisabled();
    });
    UnFit back(gn, node);
    EXPECT_STREQ(back.getName(), "bend1");
    EXPECT_EQ(back.getType(), ArBEND);
    EXPECT_EQ(back.getListPosition(), 2);
    EXPECT_FALSE(back.isSelected());
    EXPECT_EQ(back.getEntityKind(), EkUNFIT);
    EXPECT_EQ(gn->getParent(), reinterpret_cast<ENTITY*>(node->getAcisNode()));
}

}  // namespace
