// The node-pointer attribute and the node entity: their record forms, old
// forms, name limits, API failures and what undo brings back.

#include "SolidsFixture.h"

namespace {

// Checks what the node-pointer attribute and the node entity write to a file, read back, cut and
// refuse, and what a rollback returns. Most tests build a small model, save it as text, look at
// single tokens of the record and then send it through the file forms. The undo tests depend on
// the order of calls: note closes a step, and undo takes back the step closed last. Token
// positions and list positions are fixed, so a change in either the record layout or the model's
// order shows up here.
class NodePointer : public SolidsTest {};
class Node : public SolidsTest {};

// Rolls the default stream back one state.
void undo()
{
    int n = 0;
    ASSERT_TRUE(api_roll_n_states(get_default_stream(), -1, n).ok());
    // n receives the number of states really rolled, so anything but -1 means that there was no
    // step to take back. The ASSERT ends this helper, not the test that called it.
    ASSERT_EQ(n, -1);
}
void note()
{
    // Changes made since the previous note become one state, so the number of notes decides how
    // much a single undo takes back.
    DELTA_STATE* ds = nullptr;
    ASSERT_TRUE(api_note_state(ds).ok());
}

struct NodePtrModel {
    AcisNode* node = nullptr;
    BODY* body = nullptr;
    ATTRIB_NODE_PTR* attrib = nullptr;
    ENTITY_LIST list;
};
// Makes a node and a cuboid whose attribute points to that node. The checks are EXPECTs because
// the function returns a value, which an ASSERT does not allow.
NodePtrModel nodePtrModel(int type, ENTITY* parent)
{
    NodePtrModel m;
    EXPECT_TRUE(api_node_create(0, 0, 0, 0, 0, 0, 1, nullptr, "vp", m.node).ok());
    EXPECT_TRUE(api_make_cuboid(1, 1, 1, m.body).ok());
    EXPECT_TRUE(
        inBracket([&] { m.attrib = ACIS_NEW ATTRIB_NODE_PTR(m.body, m.node, type, "Pipe_1", parent ? parent : nullptr); })
            .ok());
    // The node goes in first, which makes it record 0 in a text save and entity 0 after a restore,
    // with the body as entity 1. The tests count on this order.
    m.list.add(m.node);
    m.list.add(m.body);
    return m;
}

TEST_F(NodePointer, SavesTheFitTypeWithTheParentMarker)
{
    for (int type : {7, 0}) {
        NodePtrModel m = nodePtrModel(type, nullptr);
        const std::string text = saveList(m.list, FileForm::Text);
        const std::vector<std::string> t = recordTokens(text, "nodePtr-trv-attrib");
        ASSERT_EQ(t.size(), 9u);
        EXPECT_EQ(t[4], "$0");  // the node is record 0
        // The type is saved with 5000 added, which marks a record that ends with a parent link.
        // Type 7 is written as 5007 and read back as 7, and type 0 shows that the bare marker
        // works too.
        EXPECT_EQ(t[5], std::to_string(5000 + type));
        EXPECT_EQ(t[7], "Pipe_1");
        // A null pointer is written as $-1.
        EXPECT_EQ(t[8], "$-1");
        for (FileForm form : allForms) {
            ENTITY_LIST back = roundTrip(m.list, form);
            ATTRIB_NODE_PTR* a = findNodePtrAttrib(back[1]);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->objectType, type);
            EXPECT_STREQ(a->getName(), "Pipe_1");
            EXPECT_EQ(a->node, back[0]);
            EXPECT_EQ(a->getParentEntity(), nullptr);
        }
    }
}

TEST_F(NodePointer, TheOlderRecordHasNoParentLink)
{
    NodePtrModel m = nodePtrModel(7, nullptr);
    GroupNode* group = nullptr;
    ASSERT_TRUE(api_make_group_node(m.node, nullptr, "g", 0, 20, 1, group).ok());
    // A real parent is set so that the null parent after the restore can come from nothing but the
    // shorter record.
    ASSERT_TRUE(inBracket([&] { m.attrib->setParentEntity(group); }).ok());
    m.list.add(group);
    const std::string text = saveList(m.list, FileForm::Text);
    std::vector<std::string> t = recordTokens(text, "nodePtr-trv-attrib");
    ASSERT_EQ(t.size(), 9u);
    // The group was added third, so the link names record 2.
    EXPECT_EQ(t[8], "$2");
    // Turns the record into the older form: the type without the 5000 and no ninth token. The
    // reader must not look for a parent link then.
    t[5] = "7";
    t.pop_back();
    ENTITY_LIST back;
    ASSERT_TRUE(restoreList(replaceRecord(text, "nodePtr-trv-attrib", t), FileForm::Text, back).ok());
    ATTRIB_NODE_PTR* a = findNodePtrAttrib(back[1]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->objectType, 7);
    EXPECT_STREQ(a->getName(), "Pipe_1");
    EXPECT_EQ(a->node, back[0]);
    EXPECT_EQ(a->getParentEntity(), nullptr);
}

TEST_F(NodePointer, SplitPiecesGetNoNodePointerAndCopiesLoseTheirLinks)
{
    NodePtrModel m = nodePtrModel(7, nullptr);
    EXPECT_EQ(findNodePtrAttrib(nullptr), nullptr);
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(m.body, copy).ok());
    ASSERT_NE(findNodePtrAttrib(copy), nullptr);
    // The copied attribute keeps its type but does not point to the node of the original.
    EXPECT_EQ(findNodePtrAttrib(copy)->node, nullptr);
    EXPECT_EQ(findNodePtrAttrib(copy)->objectType, 7);
    ASSERT_TRUE(inBracket([&] { m.attrib->split_owner(copy); }).ok());
    // split_owner must not give the copy a second attribute, so nothing follows the one it already
    // has.
    EXPECT_EQ(find_next_leaf_attrib(findNodePtrAttrib(copy)), nullptr);
}

TEST_F(NodePointer, ApiSettersChangeOnlyAnAttributeAndUndoTheirChange)
{
    NodePtrModel m = nodePtrModel(7, nullptr);
    // Separates the making of the model from the setter calls, so that the undo below takes back
    // the setters alone.
    note();
    const int failure = spaacis_api_errmod.message_code(0);
    EXPECT_EQ(api_node_ptr_set_type(3, nullptr).error_number(), failure);
    EXPECT_EQ(api_node_ptr_set_node(nullptr, nullptr).error_number(), failure);
    EXPECT_EQ(api_node_ptr_set_name("x", nullptr).error_number(), failure);
    EXPECT_EQ(api_node_ptr_set_parent(nullptr, nullptr).error_number(), failure);
    const std::string log = runLogText();
    // The text stops before the line number, so the check holds when lines move in the source.
    EXPECT_NE(log.find("API Error:1000 in file: src\\ApiTRV\\attNodePtr at line: "), std::string::npos) << log;
    EXPECT_NE(log.find("     ===> API function failed\n"), std::string::npos);

    ASSERT_TRUE(api_node_ptr_set_type(12, m.attrib).ok());
    ASSERT_TRUE(api_node_ptr_set_name(std::string(300, 'q').c_str(), m.attrib).ok());
    ASSERT_TRUE(api_node_ptr_set_node(nullptr, m.attrib).ok());
    ASSERT_TRUE(api_node_ptr_set_parent(m.node, m.attrib).ok());
    EXPECT_EQ(m.attrib->objectType, 12);
    // The name field of the attribute takes 128 characters; the rest of the 300 is dropped.
    EXPECT_EQ(std::strlen(m.attrib->getName()), 128u);
    ASSERT_TRUE(api_node_ptr_set_name(nullptr, m.attrib).ok());
    EXPECT_STREQ(m.attrib->getName(), "");
    // The successful setter calls share this one step, so a single undo restores type, name, node
    // and parent together.
    note();
    undo();
    EXPECT_EQ(m.attrib->objectType, 7);
    EXPECT_STREQ(m.attrib->getName(), "Pipe_1");
    EXPECT_EQ(m.attrib->node, m.node);
    EXPECT_EQ(m.attrib->getParentEntity(), nullptr);
}

TEST_F(NodePointer, DebugPrintNamesTheNode)
{
    NodePtrModel m = nodePtrModel(7, nullptr);
    char buffer[512] = {};
    // One byte less than the buffer is offered, so the last zero stays and the text is terminated.
    FILE* f = fmemopen(buffer, sizeof buffer - 1, "w");
    ASSERT_NE(f, nullptr);
    m.attrib->debug_ent(f);
    // Closing flushes the stream; before that the buffer may still lack the text.
    std::fclose(f);
    const std::string printed = buffer;
    EXPECT_NE(printed.find("\tReference is a node $"), std::string::npos) << printed;
}

// (level, registration state, window set, view set, extra value, pre-beta) and the level word saved.
TEST_F(Node, LevelWordsOfEachForm)
{
    struct Case {
        int level;
        int state;
        bool window, view;
        int extra;
        bool preBeta;
        // The saved word is the level plus 500 for a window, 100 for a view and 700 for an extra
        // value, with bit 0x800 set unless the save is pre-beta. Level 2 with window and view
        // gives 602, which is 0x25A, and with the bit 0xA5A.
        int word;
        // A window adds 4 tokens, a view 5 and an extra value 1, so all three together give 10.
        std::size_t tokensAfterName;
    };
    const Case cases[] = {
        {1, 3, false, false, -1, false, 0x801, 0},
        {1, 3, false, false, -1, true, 1, 0},
        {2, 201, true, true, -1, false, 0xA5A, 9},
        {2, -1, false, false, -1, false, 0x802, 0},
        {2, 5, true, true, 42, false, (2 + 700 + 500 + 100) | 0x800, 10},
        {2, 5, false, true, -1, true, 102, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        AcisNode* parent = nullptr;
        AcisNode* node = nullptr;
        ASSERT_TRUE(api_node_create(0, 0, 0, 0, 0, 0, 1, nullptr, "vp", parent).ok());
        ASSERT_TRUE(api_node_create(0.5, 0.25, 0.125, 7, 8, 9, c.level, parent, "n", node).ok());
        node->registrationState = c.state;
        node->extraValue = c.extra;
        if (c.window)
            node->setImageWindow(1, 2, 300, 400);
        if (c.view)
            node->setImageView(-45.5, 90.25, 0.1, 3.0, 1);
        ENTITY_LIST list;
        list.add(node);
        // A global switch for the save. It has to stay set through the round trips below, which
        // save again, and is cleared at the end of the case.
        preBetaSave = c.preBeta;
        const std::string text = saveList(list, FileForm::Text);
        const std::vector<std::string> t = recordTokens(text, "node-trv");
        ASSERT_GE(t.size(), 8u);
        EXPECT_EQ(t[7], std::to_string(c.word));
        // With bit 0x800 the record has one more token in front of the name.
        const std::size_t nameAt = (c.word & 0x800) ? 11 : 10;
        // Also keeps the unsigned subtraction below from wrapping around on a short record.
        ASSERT_GE(t.size(), nameAt + 1);
        EXPECT_EQ(t[nameAt], "n");
        EXPECT_EQ(t.size() - nameAt - 1, c.tokensAfterName);
        for (FileForm form : allForms) {
            ENTITY_LIST back = roundTrip(list, form);
            ASSERT_TRUE(isAcisNode(back[0]));
            auto* b = static_cast<AcisNode*>(back[0]);
            EXPECT_EQ(b->level, c.level);
            // The pre-beta form does not carry the registration state, so it comes back as -1.
            EXPECT_EQ(b->getRegistrationState(), c.preBeta ? -1 : c.state);
            EXPECT_EQ(b->extraValue, c.extra);
            EXPECT_EQ(b->rotation[0], 0.5);
            EXPECT_EQ(b->translation[2], 9);
            // The parent was not put into the list; it gets into the file because the node points
            // to it.
            EXPECT_TRUE(isAcisNode(b->parent));
            int w[4];
            EXPECT_EQ(b->getImageWindow(w[0], w[1], w[2], w[3]), c.window);
            double v[4];
            EXPECT_EQ(b->getImageView(v[0], v[1], v[2], v[3]), c.view);
            if (c.view) {
                // The view values pass through float, so 0.1 comes back as the double nearest to
                // 0.1f and not as 0.1.
                EXPECT_EQ(v[2], static_cast<double>(0.1f));
            }
            if (c.window) {
                EXPECT_EQ(w[3], 400);
            }
        }
        preBetaSave = false;
    }
}

TEST_F(Node, NamesAreCutAndFailuresReported)
{
    AcisNode* node = nullptr;
    ASSERT_TRUE(api_node_create(0, 0, 0, 0, 0, 0, 1, nullptr, std::string(300, 'a').c_str(), node).ok());
    // A node name may have 256 characters, twice the limit of the attribute's name, and the setter
    // below cuts at the same length.
    EXPECT_EQ(std::strlen(node->getName()), 256u);
    ASSERT_TRUE(api_node_set_name(std::string(300, 'b').c_str(), node).ok());
    EXPECT_EQ(std::string(node->getName()), std::string(256, 'b'));
    AcisNode* none = nullptr;
    EXPECT_EQ(api_node_set_rotation(1, 2, 3, none).error_number(), 1000);
    EXPECT_EQ(api_node_set_level(2, none).error_number(), 1000);
    EXPECT_NE(runLogText().find("API Error:1000 in file: src\\ApiTRV\\node at line: "), std::string::npos);
}

TEST_F(Node, UndoBringsBackEveryApiChange)
{
    AcisNode* parent = nullptr;
    AcisNode* node = nullptr;
    ASSERT_TRUE(api_node_create(0, 0, 0, 0, 0, 0, 1, nullptr, "vp", parent).ok());
    // The first three numbers are the rotation and the next three the translation, which is why
    // the undo checks below expect 1 and 4.
    ASSERT_TRUE(api_node_create(1, 2, 3, 4, 5, 6, 1, nullptr, "before", node).ok());
    note();
    // Each setter alone in its step, the way a single change of the tree runs.
    ASSERT_TRUE(api_node_set_translation(40, 50, 60, node).ok());
    note();
    ASSERT_TRUE(api_node_set_level(2, node).ok());
    note();
    ASSERT_TRUE(api_node_set_parent(parent, node).ok());
    note();
    ASSERT_TRUE(api_node_set_name("after", node).ok());
    note();
    ASSERT_TRUE(api_node_set_rotation(7, 8, 9, node).ok());
    note();
    // Steps come back in reverse order: this undo reaches the rotation, set last, and the fifth
    // one the translation, set first.
    undo();
    EXPECT_EQ(node->rotation[0], 1);
    undo();
    EXPECT_STREQ(node->getName(), "before");
    undo();
    EXPECT_EQ(node->parent, nullptr);
    undo();
    EXPECT_EQ(node->level, 1);
    undo();
    EXPECT_EQ(node->translation[0], 4);
    // The image values follow the loaded image and stay as they are.
    node->setImageWindow(1, 2, 3, 4);
    note();
    int w[4];
    EXPECT_TRUE(node->getImageWindow(w[0], w[1], w[2], w[3]));
}

}  // namespace
