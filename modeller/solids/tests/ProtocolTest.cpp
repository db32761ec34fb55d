// The protocol every class of the family keeps with the kernel: registration,
// identity by declared depth, debug numbering, method calls, copies, and
// saving and restoring through every sink, damaged records included.

#include "SolidsFixture.h"

#include "kernel/DEBUG_LIST.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Tests that drive the solid classes through the kernel's virtual calls and file functions, on a
// modeller that the base fixture restarts before each case. The small cases build loose objects
// and query them. The larger ones start from buildEveryClass, turn its list into bytes with
// saveList, in places alter the text, and hand the result to restoreList. Intact data is then
// judged by expectSameModel, damaged data by a failed outcome and an empty list. Restored entities
// are picked by index, so these tests depend on the fixed order of the model's list.
class Protocol : public SolidsTest {};

TEST_F(Protocol, FourteenClassesRegisterBeforeMainWithDistinctCodes)
{
    const int codes[] = {ATTRIB_NODE_PTR_TYPE, ATTRIB_CONNECT_TYPE, ATTRIB_FLOORPLANPTR_TYPE, ATTRIB_FT_TYPE,
                         ATTRIB_GIFIMAGE_TYPE, ATTRIB_IDD_TYPE, ATTRIB_KEY_STRING_TYPE, ATTRIB_LABEL_TYPE,
                         ATTRIB_SUBMASK_TYPE, ATTRIB_TRV_TYPE, ENTITY_FLOORPLAN_TYPE, ENTITY_TRV_TYPE,
                         GroupNode_TYPE, AcisNode_TYPE};
    // A set drops duplicates, so two classes sharing a code would leave fewer than 14 entries.
    std::set<int> distinct(std::begin(codes), std::end(codes));
    EXPECT_EQ(distinct.size(), 14u);
    for (int c : codes)
        EXPECT_GE(c, 1000);
    EXPECT_EQ(debug_file_ptr, stdout);
}

// identity(level) of one object of each depth: (object, level, expected code).
TEST_F(Protocol, IdentityFollowsTheDeclaredDepths)
{
    ATTRIB_NODE_PTR* np = nullptr;
    ATTRIB_FT* ft = nullptr;
    ATTRIB_LABEL* label = nullptr;
    ATTRIB_GIFIMAGE* pic = nullptr;
    GroupNode* group = nullptr;
    AcisNode* node = nullptr;
    ENTITY_FLOORPLAN* plan = nullptr;
    // The objects are made with null owners, so identity is checked without any model around them.
    // The pointers are kept for use after the bracket has closed.
    ASSERT_TRUE(inBracket([&] {
                    np = ACIS_NEW ATTRIB_NODE_PTR(nullptr, nullptr, 1, "x", nullptr);
                    ft = ACIS_NEW ATTRIB_FT(nullptr, 0, nullptr);
                    label = ACIS_NEW ATTRIB_LABEL(nullptr, "l", nullptr);
                    pic = ACIS_NEW ATTRIB_GIFIMAGE;
                    group = ACIS_NEW GroupNode(nullptr, nullptr, 0, 123, 20, 1, "g");
                    node = ACIS_NEW AcisNode;
                    plan = ACIS_NEW ENTITY_FLOORPLAN;
                }).ok());
    struct Case {
        const ENTITY* e;
        int level;
        int expected;
    };
    // A positive level names an absolute depth, 0 the object's own class and -1 the class one step
    // above it. ATTRIB_FT and ATTRIB_LABEL answer at depth 4 and GroupNode at depth 3, although
    // the next class up that answers sits two levels higher. Levels 3 and 2 are therefore gaps
    // that must give -1, not the code of a neighbour.
    const Case cases[] = {
        {np, 0, ATTRIB_NODE_PTR_TYPE},
        {np, 3, ATTRIB_NODE_PTR_TYPE},
        {np, 4, -1},
        {np, 2, ATTRIB_TRV_TYPE},
        {np, -1, ATTRIB_TRV_TYPE},
        {np, 1, ATTRIB_TYPE},
        {ft, 3, -1},
        {ft, 4, ATTRIB_FT_TYPE},
        {ft, 0, ATTRIB_FT_TYPE},
        {ft, 2, ATTRIB_TRV_TYPE},
        {label, 3, -1},
        {label, 4, ATTRIB_LABEL_TYPE},
        {pic, 3, ATTRIB_GIFIMAGE_TYPE},
        {pic, 4, -1},
        {group, 2, -1},
        {group, 3, GroupNode_TYPE},
        {group, 1, ENTITY_TRV_TYPE},
        {group, 4, -1},
        {node, 2, AcisNode_TYPE},
        {node, 1, ENTITY_TRV_TYPE},
        {node, -1, ENTITY_TRV_TYPE},
        {plan, 2, ENTITY_FLOORPLAN_TYPE},
        {plan, 3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.e->identity(c.level), c.expected) << c.e->type_name() << " level " << c.level;
    EXPECT_EQ(is_ATTRIB_NODE_PTR(np), 1);
    // The test function has to accept null and answer 0, and a sibling that shares the ATTRIB_TRV
    // base must not pass for a node pointer either.
    EXPECT_EQ(is_ATTRIB_NODE_PTR(nullptr), 0);
    EXPECT_EQ(is_ATTRIB_NODE_PTR(ft), 0);
    EXPECT_EQ(is_ATTRIB_NODE_PTR(label), 0);
    for (const ENTITY* e : std::initializer_list<const ENTITY*>{np, ft, label, pic, group, node, plan})
        EXPECT_FALSE(e->is_deepcopyable()) << e->type_name();
    EXPECT_STREQ(np->type_name(), "nodePtr");
    EXPECT_STREQ(group->type_name(), "groupNode");
}

TEST_F(Protocol, NodesAreNumberedInTheirOwnDebugList)
{
    AcisNode* a = nullptr;
    AcisNode* b = nullptr;
    ASSERT_TRUE(api_node_create(0, 0, 0, 0, 0, 0, 1, nullptr, "a", a).ok());
    ASSERT_TRUE(api_node_create(0, 0, 0, 0, 0, 0, 1, nullptr, "b", b).ok());
    // Argument 0 only asks: a node without a number gives -1, and asking must not create the list,
    // which the next check confirms. Both checks have to come before the first lookup(1).
    EXPECT_EQ(a->lookup(0), -1);
    EXPECT_EQ(dmap.find(&AcisNode_TYPE), nullptr);
    // Argument 1 assigns a number when there is none. Numbers follow the order of asking, not of
    // creation: b is asked first and gets 0, then a gets 1 although it was made earlier.
    EXPECT_EQ(b->lookup(1), 0);
    ASSERT_NE(dmap.find(&AcisNode_TYPE), nullptr);
    EXPECT_STREQ(dmap.find(&AcisNode_TYPE)->name(), "node");
    EXPECT_EQ(a->lookup(1), 1);
    // Once a number is assigned, the plain query returns it.
    EXPECT_EQ(a->lookup(0), 1);
}

class TypedArgs : public METHOD_ARGS {
public:
    const char* id() const override { return "int"; }
};

TEST_F(Protocol, CallMethodComparesTheArgumentTypes)
{
    ATTRIB_KEY_STRING* ks = nullptr;
    ASSERT_TRUE(inBracket([&] { ks = ACIS_NEW ATTRIB_KEY_STRING(nullptr, "t", nullptr); }).ok());
    TypedArgs args;
    // The arguments call themselves "int" while the method asks for "double", so the call is
    // refused with 0 whatever the method name.
    EXPECT_EQ(ks->call_method(METHOD_ID("anything", "double"), args), 0);
    // With matching types the call must give what the base class gives. The qualified call
    // bypasses virtual dispatch, so the right side really is the answer of ATTRIB.
    EXPECT_EQ(ks->call_method(METHOD_ID("anything", "int"), args),
              ks->ATTRIB::call_method(METHOD_ID("anything", "int"), args));
}

TEST_F(Protocol, CopyDataOutsideTheCopyListLeavesPointersNull)
{
    EveryClassModel m = buildEveryClass();
    // Only the body is copied: its node, parent, plan and partner links stay behind.
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(m.body, copy).ok());
    ATTRIB_NODE_PTR* np = findNodePtrAttrib(copy);
    ASSERT_NE(np, nullptr);
    // The links must be null and not still point at the source model's entities, while plain data
    // such as objectType 7 is carried over.
    EXPECT_EQ(np->node, nullptr);
    EXPECT_EQ(np->parentEntity, nullptr);
    EXPECT_EQ(np->objectType, 7);
    const std::vector<FACE*> faces = facesOf(copy);
    ATTRIB_CONNECT* a = findConnectAttrib(faces[0]);
    ASSERT_NE(a, nullptr);
    // Both connectors of the source sit on faces of the copied body, yet the copy is expected to
    // come out unpaired.
    EXPECT_FALSE(a->isConnected());
    EXPECT_EQ(a->getPartner(), nullptr);
}

// Every class comes back with its fields from each sink, and a second save
// of the restored model writes the same bytes.
TEST_F(Protocol, EveryClassRoundTripsThroughEachSink)
{
    EveryClassModel m = buildEveryClass();
    for (FileForm form : allForms) {
        const std::string first = saveList(m.list, form);
        ENTITY_LIST back;
        ASSERT_TRUE(restoreList(first, form, back).ok()) << formName(form);
        expectSameModel(m, back, formName(form));
        if (form == FileForm::Text) {
            // The search for the second newline skips the first two lines of each save, and
            // everything after them must match byte for byte. Only the text form is saved again.
            const std::string again = saveList(back, form);
            // The date line differs between saves; compare the records.
            EXPECT_EQ(again.substr(again.find("\n", again.find("\n") + 1)),
                      first.substr(first.find("\n", first.find("\n") + 1)));
        }
    }
}

// Strings longer than their field are cut on restore, never written past it.
TEST_F(Protocol, LongerStoredStringsAreCutToTheirFields)
{
    EveryClassModel m = buildEveryClass();
    std::string text = saveList(m.list, FileForm::Text);
    const std::string longName(600, 'n');
    struct Case {
        const char* id;
        const char* stored;
    };
    // Each stored string is a character count followed by the characters, so "Viewpoint 1" appears
    // as 11 and its text. The connector's text is empty; its pattern includes the closing #
    // because a lone 0 could match an earlier field of the same record.
    const Case cases[] = {
        {"node-trv", " 11 Viewpoint 1"},
        {"nodePtr-trv-attrib", " 6 Pipe_1"},
        {"groupNode-trv", " 7 Group A"},
        {"floorPlan-trv", " 15 plans\\floor.dxf"},
        {"gifImage-trv-attrib", " 13 photos\\p1.jpg"},
        {"label-trv-attrib", " 9 free_text"},
        {"submasks-trv-attrib", " 16 masks\\cloud1.msk"},
        {"connection-trv-attrib", " 0  #"},
    };
    for (const Case& c : cases) {
        // The connector's pattern took the terminator with it, so its replacement has to put the #
        // back.
        const std::string replacement = std::string(c.id) == "connection-trv-attrib"
                                            ? " 600 " + longName + " #"
                                            : " 600 " + longName;
        // The edits accumulate in one text, so a single restore meets all eight long strings. The
        // reader must consume all 600 characters even where it keeps fewer, or the following
        // fields would be read out of step.
        text = editRecord(text, c.id, c.stored, replacement);
    }
    ENTITY_LIST back;
    ASSERT_TRUE(restoreList(text, FileForm::Text, back).ok());
    ASSERT_EQ(back.count(), 7);
    // The kept lengths differ by class: 256 or 128 characters in some fields, 255, 127 or 63 in
    // others. Changing the size of a name field shows up here.
    EXPECT_EQ(std::strlen(static_cast<AcisNode*>(back[0])->getName()), 256u);
    EXPECT_EQ(std::strlen(static_cast<GroupNode*>(back[3])->getGroupName()), 255u);
    EXPECT_EQ(std::strlen(static_cast<ENTITY_FLOORPLAN*>(back[2])->getPlanFileName()), 255u);
    auto* pic = static_cast<ATTRIB_GIFIMAGE*>(find_leaf_attrib(back[2], ATTRIB_GIFIMAGE_TYPE));
    EXPECT_EQ(std::strlen(pic->getFileName()), 255u);
    BODY* body = static_cast<BODY*>(back[4]);
    EXPECT_EQ(std::strlen(findNodePtrAttrib(body)->getName()), 128u);
    EXPECT_EQ(std::strlen(static_cast<ATTRIB_LABEL*>(back[5])->label), 127u);
    EXPECT_EQ(std::strlen(findSubMaskAttrib(back[3], nullptr)->getSubMaskName()), 128u);
    EXPECT_EQ(std::strlen(findConnectAttrib(facesOf(body)[0])->getText()), 63u);
}

// A damaged record fails the whole restore with an outcome and leaves nothing behind.
TEST_F(Protocol, DamagedRecordsFailTheRestore)
{
    EveryClassModel m = buildEveryClass();
    const std::string text = saveList(m.list, FileForm::Text);
    const std::vector<std::string> np = recordTokens(text, "nodePtr-trv-attrib");
    // Index 4 is overwritten below, so at least five tokens must follow the identifier.
    ASSERT_GE(np.size(), 5u);
    // The node link names the body itself (record 4), which is no node.
    std::vector<std::string> wrongKind = np;
    wrongKind[4] = "$4";
    // Three kinds of damage: a link to an entity of the wrong class, a file that stops halfway,
    // and a string count of 99 where only 11 characters belong to the name, which makes the reader
    // run on into the following fields.
    const std::string bad[] = {
        replaceRecord(text, "nodePtr-trv-attrib", wrongKind),
        text.substr(0, text.size() / 2),
        editRecord(text, "node-trv", " 11 Viewpoint 1", " 99 Viewpoint 1"),
    };
    for (const std::string& data : bad) {
        ENTITY_LIST back;
        EXPECT_FALSE(restoreList(data, FileForm::Text, back).ok());
        EXPECT_EQ(back.count(), 0);
    }
}

int annotationAnswer(const char*, int kind) { return 40 + kind; }

TEST_F(Protocol, AnnotationMessagesGoThroughTheRegisteredFunction)
{
    // The function pointer outlives a test and SetUp does not reset it, which is why the last line
    // puts null back.
    EXPECT_EQ(annotationMessageFunction(), nullptr);
    setAnnotationMessageFunction(annotationAnswer);
    ASSERT_EQ(annotationMessageFunction(), &annotationAnswer);
    EXPECT_EQ(annotationMessageFunction()("This annotation no longer exists.", 0), 40);
    setAnnotationMessageFunction(nullptr);
}

std::filesystem::path corpusDir()
{
    // Two steps up from the data directory, then down into the corpus: root/tests/data leads to
    // root/fuzz/corpus/kernel_restore. TEST_DATA_DIR must not end in a separator, because the
    // first parent_path would then remove only that.
    return std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "kernel_restore";
}

// The seed model of the restore fuzz target: every class, as text and binary.
// Its files are read back here, so a change of any record form shows.
TEST_F(Protocol, FuzzCorpusModelsReadBack)
{
    // Setting the variable to any value, even an empty one, rewrites both seed files before they
    // are read. This is the way to renew them after an intended change of a record form.
    const char* write = std::getenv("SOLIDS_WRITE_CORPUS");
    if (write) {
        EveryClassModel m = buildEveryClass();
        // Enciphered key strings need the key the corpus is read with; keep the
        // seed plain so the fuzz target reads every record.
        findKeyStringAttrib(m.body)->setEncrypted(false);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete when it is read below.
        std::ofstream(corpusDir() / "every_solid_class.sat", std::ios::binary) << saveList(m.list, FileForm::Text);
        std::ofstream(corpusDir() / "every_solid_class.sab", std::ios::binary) << saveList(m.list, FileForm::Binary);
    }
    EveryClassModel m = buildEveryClass();
    for (const char* name : {"every_solid_class.sat", "every_solid_class.sab"}) {
        std::ifstream in(corpusDir() / name, std::ios::binary);
        ASSERT_TRUE(in.good()) << name;
        // Stream buffer iterators deliver every byte, including the white space that formatted
        // reading would skip. The extra parentheses keep the line from being parsed as a function
        // declaration.
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ENTITY_LIST back;
        ASSERT_TRUE(restoreList(data, std::string(name).ends_with(".sat") ? FileForm::Text : FileForm::Binary, back)
                        .ok())
            << name;
        expectSameModel(m, back, name);
    }
    // Every other input of the corpus ends in an outcome.
    for (const auto& entry : std::filesystem::directory_iterator(corpusDir())) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Each input is tried in both forms, so a text file is also read as binary and the
        // reverse. The outcome is ignored: what counts is that the restore returns.
        for (FileForm form : {FileForm::Text, FileForm::Binary}) {
            ENTITY_LIST back;
            restoreList(data, form, back);
        }
    }
}

}  // namespace
