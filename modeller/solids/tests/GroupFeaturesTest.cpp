// Group nodes and the features attribute: record forms, reparenting, the
// consistency print, copies, and colour, parameter and disabled bits.

#include "SolidsFixture.h"

#include <sstream>

namespace {

class Group : public SolidsTest {};
class Features : public SolidsTest {};

TEST_F(Group, RecordsCarryTheTransformMarker)
{
    GroupNode* g = nullptr;
    // The two leading pointers are the parent node and the parent entity. After the name, the last
    // two numbers are the type, 20, and the behaviour, 1.
    ASSERT_TRUE(api_make_group_node(nullptr, nullptr, "Pipes", 1, 20, 1, g).ok());
    EXPECT_EQ(g->getIdentifier(), 123);
    ASSERT_TRUE(inBracket([&] { g->setTransform(translate_transf(SPAvector(0, 0, 5))); }).ok());
    ENTITY_LIST list;
    list.add(g);
    const std::string text = saveList(list, FileForm::Text);
    std::vector<std::string> t = recordTokens(text, "groupNode-trv");
    ASSERT_EQ(t.size(), 10u);
    // 532 is the type 20 plus 512. The added bit tells a reader that a transform pointer ends the
    // record, here $1, the record with index 1.
    EXPECT_EQ(t[1], "532");
    EXPECT_EQ(t[9], "$1");
    for (FileForm form : allForms) {
        ENTITY_LIST back = roundTrip(list, form);
        auto* r = static_cast<GroupNode*>(back[0]);
        // The marker belongs to the record only, so restoring must take it off again and give 20,
        // not 532.
        EXPECT_EQ(r->getType(), 20);
        ASSERT_NE(r->getTransform(), nullptr);
        EXPECT_EQ(r->getTransform()->transform().translation().z(), 5);
        EXPECT_STREQ(r->getGroupName(), "Pipes");
    }
    // The older record: type 20 without the marker and no transform pointer;
    // a stored identifier is kept.
    t[1] = "20";
    t[7] = "77";
    // The pointer has to go together with the marker: a type without the bit means a record that
    // ends one field earlier.
    t.pop_back();
    ENTITY_LIST back;
    ASSERT_TRUE(restoreList(replaceRecord(text, "groupNode-trv", t), FileForm::Text, back).ok());
    ASSERT_TRUE(isGroupNode(back[0]));
    auto* r = static_cast<GroupNode*>(back[0]);
    EXPECT_EQ(r->getType(), 20);
    EXPECT_EQ(r->getTransform(), nullptr);
    EXPECT_EQ(r->getIdentifier(), 77);
    EXPECT_EQ(r->getBehaviour(), 1);
}

TEST_F(Group, ReparentComposesTheTransformInOneEntity)
{
    GroupNode* g = nullptr;
    ASSERT_TRUE(api_make_group_node(nullptr, nullptr, "g", 0, 20, 1, g).ok());
    const SPAtransf C = rotate_transf(M_PI / 2, SPAvector(0, 0, 1));
    const SPAtransf T = translate_transf(SPAvector(1, 0, 0));
    ASSERT_TRUE(api_group_node_reparent(nullptr, C, g).ok());
    // The group had no transform, so the first reparent creates the entity. It is kept here to see
    // whether the second one reuses it.
    TRANSFORM* first = g->getTransform();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->transform() == C);
    GroupNode* outer = nullptr;
    ASSERT_TRUE(api_make_group_node(nullptr, nullptr, "outer", 0, 20, 1, outer).ok());
    ASSERT_TRUE(api_group_node_reparent(outer, T, g).ok());
    // The same pointer means the transform was changed in place and not replaced by a new entity.
    EXPECT_EQ(g->getTransform(), first);
    EXPECT_EQ(g->getParentEntity(), outer);
    // C then T: (0, 1, 0) turns to (-1, 0, 0), then moves to (0, 0, 0).
    const SPAposition p = SPAposition(0, 1, 0) * g->getTransform()->transform();
    EXPECT_NEAR(p.x(), 0, 1e-12);
    EXPECT_NEAR(p.y(), 0, 1e-12);
    GroupNode* none = nullptr;
    // A null group is refused with 1000 itself, unlike the solid builders, which return their
    // general failure number.
    EXPECT_EQ(api_group_node_reparent(nullptr, T, none).error_number(), 1000);
    EXPECT_EQ(api_group_node_set_name("x", none).error_number(), 1000);
    EXPECT_NE(runLogText().find("API Error:1000 in file: src\\ApiTRV\\groupNode at line: "), std::string::npos);
    // Longer names are cut to 255 characters and the call still succeeds.
    ASSERT_TRUE(api_group_node_set_name(std::string(400, 'g').c_str(), g).ok());
    EXPECT_EQ(std::strlen(g->getGroupName()), 255u);
    // Sets both parents at once, so the null second argument clears the parent entity. The single
    // setters that follow must each leave the other parent alone.
    ASSERT_TRUE(api_group_node_set_parents(outer, nullptr, g).ok());
    EXPECT_EQ(g->getParent(), outer);
    EXPECT_EQ(g->getParentEntity(), nullptr);
    ASSERT_TRUE(api_group_node_set_parent_entity(outer, g).ok());
    ASSERT_TRUE(api_group_node_set_parent(nullptr, g).ok());
    EXPECT_EQ(g->getParentEntity(), outer);
    EXPECT_EQ(g->getParent(), nullptr);
}

// A final newline adds no empty line here; the line counts expected below depend on that.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Formats an address through a stream, as its text form differs between platforms and cannot be
// written as a constant.
std::string ptr(const void* p)
{
    std::ostringstream s;
    s << p;
    return s.str();
}

TEST_F(Group, CheckPrintsTheChainOfGroups)
{
    GroupNode* outer = nullptr;
    GroupNode* inner = nullptr;
    ASSERT_TRUE(api_make_group_node(nullptr, nullptr, "outer", 0, 20, 1, outer).ok());
    ASSERT_TRUE(api_make_group_node(nullptr, outer, "inner", 1, 21, 1, inner).ok());
    std::ostringstream out;
    inner->check(out, ">");
    const std::vector<std::string> l = lines(out.str());
    // The inner group prints ten lines and its parent entity line, the outer one its eleven, and
    // the closing line of the inner makes 23. The outer has no parent entity and prints no line
    // for it.
    ASSERT_EQ(l.size(), 23u) << out.str();
    EXPECT_EQ(l[0], ">*Checking GroupNode " + ptr(inner));
    ASSERT_EQ(l[1].rfind(">callCount ", 0), 0u);
    EXPECT_EQ(l[5], ">groupName inner");
    EXPECT_EQ(l[8], ">behaviour 1");
    EXPECT_EQ(l[10], ">parentEntity is another GroupNode");
    EXPECT_EQ(l[11], ">\t*Checking GroupNode " + ptr(outer));
    // Only the step between the two counts is fixed, not where the count begins, so the first is
    // read from the text. The prefix is 11 characters long, and 12 with the tab of the nested
    // group.
    const int first = std::stoi(l[1].substr(11));
    EXPECT_EQ(std::stoi(l[12].substr(12)), first + 1);
    EXPECT_EQ(l[16], ">\tgroupName outer");
    EXPECT_EQ(l[21], ">\t*Checked GroupNode " + ptr(outer));
    EXPECT_EQ(l[22], ">*Checked GroupNode " + ptr(inner));

    // A body parent names its node pointer.
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, body).ok());
    ATTRIB_NODE_PTR* np = nullptr;
    ASSERT_TRUE(inBracket([&] { np = ACIS_NEW ATTRIB_NODE_PTR(body, nullptr, 1, "b", nullptr); }).ok());
    ASSERT_TRUE(api_group_node_set_parent_entity(body, outer).ok());
    std::ostringstream withBody;
    outer->check(withBody, "");
    EXPECT_NE(withBody.str().find("parentEntity BODY ATTRIB_NODE_PTR " + ptr(np) + "\n"), std::string::npos);
}

// A crafted file can make the chain loop; check stops where it began.
TEST_F(Group, CheckStopsAtACycle)
{
    GroupNode* a = nullptr;
    GroupNode* b = nullptr;
    ASSERT_TRUE(api_make_group_node(nullptr, nullptr, "a", 0, 20, 1, a).ok());
    ASSERT_TRUE(api_make_group_node(nullptr, a, "b", 0, 20, 1, b).ok());
    // Closes the ring: b already has a as its parent entity, and now a gets b.
    ASSERT_TRUE(api_group_node_set_parent_entity(b, a).ok());
    std::ostringstream out;
    a->check(out, "");
    const std::vector<std::string> l = lines(out.str());
    ASSERT_EQ(l.size(), 25u) << out.str();
    EXPECT_EQ(l[22], "\t\tparentEntity loops back to GroupNode " + ptr(a));
    EXPECT_EQ(l.back(), "*Checked GroupNode " + ptr(a));
}

TEST_F(Group, KernelCopiesAreEmptyAndBackupCopiesFull)
{
    GroupNode* g = nullptr;
    AcisNode* node = nullptr;
    ASSERT_TRUE(api_node_create(0, 0, 0, 0, 0, 0, 1, nullptr, "vp", node).ok());
    ASSERT_TRUE(api_make_group_node(node, nullptr, "g", 1, 37, 4, g).ok());
    ENTITY_LIST list, copies;
    list.add(g);
    list.add(node);
    // The parent node is copied along with the group, and still the copy of the group has no
    // parent: a kernel copy carries over none of the fields.
    ASSERT_TRUE(api_copy_entity_list(list, copies).ok());
    auto* c = static_cast<GroupNode*>(copies[0]);
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_EQ(c->getType(), 0);
    EXPECT_STREQ(c->getGroupName(), "");
    GroupNode* backup = nullptr;
    ASSERT_TRUE(inBracket([&] { backup = static_cast<GroupNode*>(g->make_copy()); }).ok());
    // The backup copy keeps the very same parent pointer; the node itself is not duplicated.
    EXPECT_EQ(backup->getParent(), node);
    EXPECT_EQ(backup->getType(), 37);
    EXPECT_EQ(backup->getBehaviour(), 4);
    EXPECT_STREQ(backup->getGroupName(), "g");
}

TEST_F(Features, ColourParametersAndTheDisabledBit)
{
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, body).ok());
    ATTRIB_FT* ft = nullptr;
    ASSERT_TRUE(inBracket([&] {
                    ft = ACIS_NEW ATTRIB_FT(body, 0, nullptr);
                    ft->setColour(1.0, 0.5, 0.0);
                    ft->setParameter(4, 12.5);
                }).ok());
    // The colour takes the low three bits, 7, and parameter i takes bit 3 + i. Parameter 4 is
    // therefore bit 7, 0x80, which makes 0x87 or 135 in the record.
    EXPECT_EQ(ft->getFlags(), 0x87);
    ENTITY_LIST list;
    list.add(body);
    std::vector<std::string> t = recordTokens(saveList(list, FileForm::Text), "features-trv-attrib");
    // The first four tokens are compared with themselves, so only the flags, the reals and their
    // number count. Three colour values and one parameter are written, with nothing for the
    // parameters that are not set.
    EXPECT_EQ(t, (std::vector<std::string>{t[0], t[1], t[2], t[3], "135", "1", "0.5", "0", "12.5"}));
    ASSERT_TRUE(inBracket([&] { ft->setDisabled(); }).ok());
    t = recordTokens(saveList(list, FileForm::Text), "features-trv-attrib");
    ASSERT_EQ(t.size(), 9u);
    // The disabled state is bit 31, and the flags are written as a signed 32-bit number, so the
    // record shows -2147483513.
    EXPECT_EQ(std::stoll(t[4]), static_cast<long long>(static_cast<int32_t>(0x80000087u)));
    for (FileForm form : allForms) {
        ATTRIB_FT* r = findFeaturesAttrib(roundTrip(list, form)[0]);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->isEnabled());
        EXPECT_TRUE(r->hasColour());
        EXPECT_EQ(r->getParameter(4), 12.5);
        EXPECT_TRUE(r->hasParameter(4));
        EXPECT_FALSE(r->hasParameter(3));
    }
    ASSERT_TRUE(inBracket([&] {
                    ft->setEnabled();
                    ft->clearColour();
                    ft->clearParameter(4);
                    ft->setParameter(0, 0.1);
                    // Outside the 28 parameters nothing is held.
                    ft->setParameter(28, 5);
                    // By the bit rule 3 + i, index 28 would land on the disabled bit and -1 on a
                    // colour bit. The flags below show that neither was touched.
                    ft->setParameter(-1, 5);
                }).ok());
    EXPECT_FALSE(ft->hasColour());
    double r = 0, g = 0, b = 0;
    ft->getColour(r, g, b);
    // Clearing the colour drops only its flags and leaves the values in memory. They are not
    // written without the flags, so the restored attribute reads 0.
    EXPECT_EQ(g, 0.5);
    EXPECT_FALSE(ft->hasParameter(28));
    EXPECT_EQ(ft->getParameter(28), 0);
    EXPECT_EQ(ft->getFlags(), 1 << 3);
    ATTRIB_FT* back = findFeaturesAttrib(roundTrip(list, FileForm::Text)[0]);
    back->getColour(r, g, b);
    EXPECT_EQ(g, 0);
    // Reals come back in single precision, so 0.1 returns as 0.1f. The 0.5 and 12.5 used above are
    // exact in either precision.
    EXPECT_EQ(back->getParameter(0), static_cast<double>(0.1f));
    EXPECT_TRUE(back->isEnabled());
}

TEST_F(Features, OnlyTheDisabledFlagWritesNoReals)
{
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, body).ok());
    // The attribute attaches itself to the body when constructed, so the pointer is not kept; it
    // is looked up again from the body below.
    ASSERT_TRUE(inBracket([&] { ACIS_NEW ATTRIB_FT(body, 0, nullptr); }).ok());
    ENTITY_LIST list;
    list.add(body);
    // Five tokens end with the flags. Disabling changes their value but adds no real, so the
    // length stays the same.
    EXPECT_EQ(recordTokens(saveList(list, FileForm::Text), "features-trv-attrib").size(), 5u);
    ASSERT_TRUE(inBracket([&] { findFeaturesAttrib(body)->setDisabled(); }).ok());
    EXPECT_EQ(recordTokens(saveList(list, FileForm::Text), "features-trv-attrib").size(), 5u);
    EXPECT_EQ(findFeaturesAttrib(nullptr), nullptr);
}

}  // namespace
