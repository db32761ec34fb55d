/*
 * Checks what model entities have in common, from construction values, tags and visibility to
 * connection status, plant attributes and the consistency dump, and then the popup menus built on
 * them. In the menu tests a menu code selects a table, population flags mark which entries it
 * holds, a clicked position is turned into an entry index through those flags, and the entry's
 * action runs on the entity. Table texts and flags therefore have to agree position by position.
 * Plant attributes, list hooks, menu actions and the body check switch are shared state, not part
 * of an entity.
 */
#include "EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/ObjectMenus.h"
#include "modeller/primitives/PrimitiveObjects.h"
#include "modeller/shell/CommandLineSwitches.h"
#include "modeller/shell/ListEntityHooks.h"

#include <cstring>

namespace {

using EntityBase = EntityTest;

TEST_F(EntityBase, FreshEntityHasTheConstructionValues)
{
    PlainObject o;
    // The base values, before any subclass sets its own.
    EXPECT_TRUE(o.isSelected());
    // An entity has no type until a subclass or setType gives it one, and -1 stands for that.
    EXPECT_EQ(o.getType(), -1);
    EXPECT_EQ(o.getName(), nullptr);
    EXPECT_EQ(o.getParentEntity(), nullptr);
    EXPECT_EQ(o.getTreeItem(), nullptr);
    EXPECT_FALSE(o.getHasTransform());
    // In a 4 by 4 matrix stored as 16 values the diagonal sits at 0, 5, 10 and 15, the multiples
    // of 5, so this expects the identity.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(o.matrixData()[i], i % 5 == 0 ? 1.0 : 0.0);
    const float* c = o.getDisplayColour();
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 0.5f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    EXPECT_EQ(o.getEntityKind(), EkOBJECT);
}

TEST_F(EntityBase, TagsAndLabels)
{
    BendObject bend(nullptr, nullptr, ArBEND);
    // A leading colon marks the name as a tag. getTag returns the part behind it, and the label
    // adds that part to the type word; a name without a colon adds nothing.
    bend.setName(":T-101");
    ASSERT_NE(bend.getTag(), nullptr);
    EXPECT_STREQ(bend.getTag(), "T-101");
    EXPECT_EQ(bend.getLabel(), "BEND T-101");
    bend.setName("bend3");
    EXPECT_EQ(bend.getTag(), nullptr);
    EXPECT_EQ(bend.getLabel(), "BEND");
    // Tag and name share one field, so setting the tag replaces "bend3" with ":V7".
    bend.setTag("V7");
    EXPECT_STREQ(bend.getName(), ":V7");
    EXPECT_EQ(bend.getLabel(), "BEND V7");
}

TEST_F(EntityBase, MatchAttributeNeedsKeyAndValue)
{
    GenericGroupObjectL group(nullptr, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    group.setAttributeMap({{"Name", "G"}, {"Spec", "A1"}});
    // A null key or value matches nothing, even where the other half is present in the map. A
    // match returns the entity itself.
    EXPECT_EQ(group.matchAttribute(nullptr, "A1"), nullptr);
    EXPECT_EQ(group.matchAttribute("Spec", nullptr), nullptr);
    EXPECT_EQ(group.matchAttribute("Spec", "A1"), &group);
    EXPECT_EQ(group.matchAttribute("Spec", "B2"), nullptr);
}

TEST_F(EntityBase, DisabledEntityCannotBeShown)
{
    PlainObject o(makeCube(), nullptr);
    o.disable();
    EXPECT_FALSE(o.isSelected());
    // While disabled, select refuses and reports false. Enabling then shows the entity again
    // without a further select.
    EXPECT_FALSE(o.select());
    EXPECT_FALSE(o.isSelected());
    o.enable();
    EXPECT_TRUE(o.isSelected());
}

TEST_F(EntityBase, ConnectionStatusBits)
{
    PointObject point(nullptr, nullptr, ArPOINT);
    // The bit is stored, but a point does not report an open connection; the same bit on an entity
    // of type ArPIPE does.
    point.setConnectionStatusBits(CsOPEN_END);
    EXPECT_FALSE(point.hasOpenConnection());
    PlainObject pipe;
    pipe.setType(ArPIPE);
    pipe.setConnectionStatusBits(CsOPEN_END | CsFOREIGN_LINK);
    EXPECT_TRUE(pipe.hasOpenConnection());
    EXPECT_TRUE(pipe.hasForeignConnection());
    EXPECT_FALSE(pipe.hasOpenBranchConnection());

    // A parent whose own status is 0 leaves its members alone.
    GenericGroupObjectL group(nullptr, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    auto* member = new PlainObject(nullptr, &group);
    group.getChildren().addTail(member);
    member->setConnectionStatusBits(CsOPEN_BRANCH);
    // The walk stops at a group whose own status is 0, so a bit set on a member alone survives.
    // Whoever marks a member must mark the group too if clearing from the group is to reach it.
    group.clearConnectionStatusRecursive();
    EXPECT_EQ(member->getConnectionStatus(), CsOPEN_BRANCH);
    group.setConnectionStatusBits(CsOPEN_END);
    group.clearConnectionStatusRecursive();
    EXPECT_EQ(member->getConnectionStatus(), 0);
}

TEST_F(EntityBase, PlantAttributeDefaultsKeepTheirBlanks)
{
    PlainObject o;
    o.initialiseAttributes();
    EXPECT_EQ(ThreeDEntity::plantAttributes().size(), 13u);
    EXPECT_EQ(ThreeDEntity::getPlantAttribute("Specification"), "SPEC NOT SET");
    // The blank in front, like the one at the end of "DES NOT SET ", is part of the value and must
    // not be trimmed.
    EXPECT_EQ(ThreeDEntity::getPlantAttribute("Area"), " AREA NOT SET");
    EXPECT_EQ(ThreeDEntity::getPlantAttribute("ShortDescription"), "DES NOT SET ");
    EXPECT_EQ(ThreeDEntity::getPlantAttribute("InsulationThick"), "No");
    EXPECT_EQ(ThreeDEntity::getPlantAttribute("Tag"), "");
    EXPECT_EQ(ThreeDEntity::getPlantAttribute("Colour"), "Unspecified");
    ThreeDEntity::setPlantAttribute("Colour", "red");
    // Setting an existing key replaces its value, so the count stays at 13.
    EXPECT_EQ(ThreeDEntity::plantAttributes().size(), 13u);
    ThreeDEntity::setPlantAttribute("Area", "A1");
    // A second initialisation keeps values already set, so "A1" is not reset to the default.
    o.initialiseAttributes();
    EXPECT_EQ(ThreeDEntity::getPlantAttribute("Area"), "A1");
}

TEST_F(EntityBase, FindConnectorNearTakesTheFirstOfEquals)
{
    BODY* body = makeCube();
    ATTRIB_CONNECT* a = addConnector(body, SPAposition(1, 0, 0), SPAvector(1, 0, 0), 0, 0);
    ATTRIB_CONNECT* b = addConnector(body, SPAposition(-1, 0, 0), SPAvector(-1, 0, 0), 0, 1);
    PlainObject o(body, nullptr);
    // Both connectors are 1 away from the origin, and the tie goes to a, which was added first.
    // From x = -0.9 the distances are 1.9 and 0.1, so b wins.
    EXPECT_EQ(o.findConnectorNear(Vector(0, 0, 0)), a);
    EXPECT_EQ(o.findConnectorNear(Vector(-0.9, 0, 0)), b);
    PlainObject bare(makeCube(), nullptr);
    EXPECT_EQ(bare.findConnectorNear(Vector(0, 0, 0)), nullptr);
}

TEST_F(EntityBase, CollectionHasNoItemAndKeepsItsNode)
{
    RotVkNode world(nullptr, nullptr, "baseNode");
    GenericGroupObjectL reference(nullptr, nullptr, 0, ArREFERENCE_GROUP, "Reference", GbCOLLECTION);
    EXPECT_EQ(reference.idItemCommon(&world), 0);
    // The call was given a node, yet the collection's host node stays null.
    EXPECT_EQ(reference.getHostNode(), nullptr);
}

TEST_F(EntityBase, DumpConsistencyNumbersMembersAndReportsFailures)
{
    RotVkNode world(nullptr, nullptr, "baseNode");
    RotVkNode viewpoint(nullptr, &world, "ViewNode");
    GenericGroupObjectL group(&viewpoint, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    auto* wrong = new PlainObject(makeCube(), nullptr);  // its node pointer names no node
    group.getChildren().addTail(wrong);
    for (int i = 0; i < 2; ++i) {
        auto* ok = new PlainObject(makeCube(), &viewpoint);
        group.getChildren().addTail(ok);
    }
    // The dump prints to standard output, so the capture has to start before the call and end
    // before the text is searched.
    testing::internal::CaptureStdout();
    // One failing member makes the whole result false, but the walk goes on and still numbers the
    // two members after it.
    const bool result = group.dumpConsistency(&viewpoint, nullptr, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(result);
    EXPECT_NE(out.find("GroupNode behaving as a GGO "), std::string::npos);
    const std::size_t one = out.find("Item Number 1\n");
    const std::size_t two = out.find("Item Number 2\n");
    const std::size_t three = out.find("Item Number 3\n");
    ASSERT_NE(one, std::string::npos);
    ASSERT_NE(two, std::string::npos);
    ASSERT_NE(three, std::string::npos);
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    // Searching from the first heading and requiring a hit before the second ties the error to
    // item 1, the member without a node.
    EXPECT_NE(out.find("\tError located ", one), std::string::npos);
    EXPECT_LT(out.find("\tError located ", one), two);
    EXPECT_NE(out.find("\tBODYNode ok ", two), std::string::npos);
}

TEST_F(EntityBase, NullSafeFormsAnswerTheirNeutralValues)
{
    EXPECT_EQ(entityGetPopUpMenuCode(nullptr), -1);
    EXPECT_EQ(entityCentreInView(nullptr), 0);
    EXPECT_EQ(entitySetCurrentEntity(nullptr, 1), 0);
    EXPECT_EQ(entityIsActiveGroup(nullptr, nullptr), 0);
    EXPECT_EQ(entityHasOpenConnection(nullptr), 0);
    EXPECT_EQ(entityHasForeignConnection(nullptr), 0);
    EXPECT_EQ(entityHasOpenBranchConnection(nullptr), 0);
    EXPECT_EQ(entityHasMisalignedConnection(nullptr), 0);
    // Returns nothing to compare; the check is that the call comes back when given null.
    entityHiLiteIn3Draw(nullptr, 1);
}

TEST_F(EntityBase, ListHooksReachTheEntity)
{
    // Fills the table of hooks, so it must run before any of them is called.
    installEntityListHooks();
    ListEntityHooks& hooks = listEntityHooks();
    GenericGroupObjectL group(nullptr, nullptr, 0, ArPIPE_FLOW, "Flow", GbGROUP);
    PlainObject pipe(nullptr, &group);
    pipe.setConnectionStatusBits(CsOPEN_END | CsOPEN_BRANCH);
    ASSERT_NE(hooks.getPopUpMenuCode, nullptr);
    EXPECT_EQ(hooks.getPopUpMenuCode(&group), MtPIPE_FLOW);
    EXPECT_EQ(hooks.getParentEntity(&pipe), &group);
    // The entity's status bits are translated into the list's own flags, and two bits set together
    // both come through.
    EXPECT_EQ(hooks.connectionState(&pipe), openConnection | openBranchConnection);
    ASSERT_NE(hooks.getObjectMenuTable(MtPIPE), nullptr);
    EXPECT_EQ(hooks.getObjectMenuTable(MtPIPE)->size(), 9u);
    std::vector<int> hide, hideSub;
    // Both lists receive positions to hide, one for the menu itself and one for its submenu.
    hooks.createObjectMenuFilters(&group, MtPIPE_FLOW, hide, hideSub);
    EXPECT_EQ(hide, (std::vector<int>{6}));  // "&Clone plane ..." at table position 6
    EXPECT_EQ(hideSub, (std::vector<int>{0, 3}));
}

// ---- menus -------------------------------------------------------------------

std::vector<std::string> textsOf(const PopFunctionList* list)
{
    std::vector<std::string> out;
    // The pointer is used unchecked, and getMenuTable returns null for a code without a table,
    // such as 34, so pass only codes that have one.
    for (const PopFunction& f : *list)
        out.push_back(f.text);
    return out;
}

TEST_F(EntityBase, BackgroundMenuAndTheBodyCheckSwitch)
{
    // Built once per program: the switch is read when the tables are built.
    EXPECT_EQ(textsOf(getMenuTable(MtNODE)), (std::vector<std::string>{"Create &New Group", "&Display Objects",
                                                                       "&Clouds", "Update connection status"}));
    unsigned char flags[menuEntryCount];
    const bool was = bodyCheckSwitch;
    // The flags follow the switch at the time of this call, although the texts are already built.
    // Position 4, one past the four texts above, then names the extra entry.
    bodyCheckSwitch = true;
    setMenuPopulationFlags(flags, MtNODE);
    // Put back at once, since the switch is shared with other code.
    bodyCheckSwitch = was;
    EXPECT_EQ(entryIndexFromPosition(flags, 4), MeUPDATE_REFERENCE_OBJECTS);
    EXPECT_EQ(menuEntryList().size(), 49u);
}

TEST_F(EntityBase, MenuTablesByCode)
{
    const std::vector<std::string> pipe = textsOf(getMenuTable(MtPIPE));
    // Stops the test before pipe[2] is read from a table that is too short.
    ASSERT_GT(pipe.size(), 2u);
    EXPECT_EQ(pipe[2], "Chan&ge Diameter ...");
    unsigned char flags[menuEntryCount];
    setMenuPopulationFlags(flags, MtPIPE);
    // The same position 2 must lead to the entry whose text was checked above, or a click would
    // run a different action.
    EXPECT_EQ(entryIndexFromPosition(flags, 2), MeCHANGE_DIAMETER);
    EXPECT_EQ(textsOf(getMenuTable(MtPOINT)), textsOf(getMenuTable(MtCONE)));
    const std::vector<std::string> other = textsOf(getMenuTable(MtOTHER));
    EXPECT_NE(std::find(other.begin(), other.end(), "Set Tag ..."), other.end());
    EXPECT_EQ(std::find(other.begin(), other.end(), "R&ename ..."), other.end());
    EXPECT_EQ(textsOf(getMenuTable(MtCLOUD)),
              (std::vector<std::string>{"&Activate", "&De-activate", "&Clip", "&Retrieve", "&Load ...", "&Thin"}));
    EXPECT_EQ(getMenuTable(34), nullptr);
    EXPECT_EQ(getMenuTable(-1), nullptr);
    EXPECT_EQ(getEntityTypeFromMenuIndex(3), ArCOMPOSITE_GROUP);
    EXPECT_EQ(getEntityTypeFromMenuIndex(4), 666);
}

TEST_F(EntityBase, UnknownTableAndEntryWriteTheirErrorLines)
{
    unsigned char flags[menuEntryCount];
    // The array starts uninitialised, so the zeros checked next have to come from the call, which
    // clears the flags even for an unknown table.
    setMenuPopulationFlags(flags, 40);
    for (unsigned char f : flags)
        EXPECT_EQ(f, 0);
    PlainObject o;
    int done = 0;
    // An entry that ends in an error line still returns 1 and sets done, so callers cannot tell
    // from these that nothing was run.
    EXPECT_EQ(linkCallModCtrl(&o, MePDS_EXPORT, &done, -1), 1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(linkCallModCtrl(&o, MeUPDATE_CONNECTION_STATUS, &done, -1), 1);
    // One entity pointer is enough, but with both null there is nothing to act on and the result
    // is -1.
    EXPECT_EQ(linkCallModCtrlByPosition(nullptr, nullptr, MtPIPE, 0, &done, -1), -1);
    const std::string log = runLogText();
    EXPECT_NE(log.find("ThreeDEntity::setMenuPopulationFlags ==> ERROR!! unknown table ID 40"), std::string::npos);
    EXPECT_NE(log.find("ThreeDEntity::linkCallModCtrl ==> ERROR! menuIndex = 45"), std::string::npos);
    EXPECT_NE(log.find("linkCallModCtrl ==> both threeD and rvk are NULL !!"), std::string::npos);
}

TEST_F(EntityBase, FilteredPositionsStillCountHiddenEntries)
{
    // A group's table with "&Clone plane ..." hidden: the entries after it keep their positions.
    static int lastEntry = -1;
    MenuAction& slot = menuActionSlot(MeMICROSTATION_EXPORT);
    // The slot is shared by all entities, so the saved action has to be put back at the end.
    const MenuAction saved = slot;
    slot = [](ThreeDEntity*, int entry, int) {
        lastEntry = entry;
        return 1;
    };
    GenericGroupObjectL group(nullptr, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    int done = 0;
    linkCallModCtrlByPosition(nullptr, &group, MtCOMPOSITE_GROUP, 6, &done, -1);
    EXPECT_EQ(lastEntry, MeMICROSTATION_EXPORT);
    slot = saved;
}

TEST_F(EntityBase, DisplaySubmenuRunsBranchOperations)
{
    GenericGroupObjectL group(nullptr, nullptr, 0, ArCOMPOSITE_GROUP, "G", GbGROUP);
    auto* member = new PlainObject(makeCube(), nullptr);
    // The member is linked both ways: the group's list lets an operation reach down to it, and
    // this parent link lets showing it reach up to the group.
    member->setParentEntity(&group);
    group.getChildren().addTail(member);
    int done = 0;
    // The last argument picks the submenu operation for the whole branch: 1 hides it, 0 shows it
    // and 4 disables it.
    linkCallModCtrl(&group, MeDISPLAY, &done, 1);
    EXPECT_FALSE(group.isSelected());
    EXPECT_FALSE(member->isSelected());
    linkCallModCtrl(member, MeDISPLAY, &done, 0);
    EXPECT_TRUE(member->isSelected());
    EXPECT_TRUE(group.isSelected());  // the ancestors are shown with the branch
    linkCallModCtrl(&group, MeDISPLAY, &done, 4);
    EXPECT_FALSE(member->isEnabled());
    EXPECT_FALSE(group.isEnabled());
}

}  // namespace
