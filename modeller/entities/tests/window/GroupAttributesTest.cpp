/*
 * Exercises the text form of a group's attribute map, its storage on a group object and what is
 * derived from it: single readings, ratings, numbered record lines, info rows and piping class
 * size files. The plain cases work on strings and maps alone, while the fixture cases build groups
 * under a view node in a fresh window. Plant attributes, the record block and the size tables are
 * shared state that outlives a call, so the order of calls within a test matters. The size tests
 * add a temporary working folder, because the dump writes its files there.
 */
#include "EntityFixture.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/GroupAttributes.h"
#include "modeller/entities/SpecSizeTable.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class GroupAttributes : public EntityTest {
public:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the window and node live
        // entirely inside it.
        EntityTest::SetUp();
        window = new threeDrawMulti_c(true);
        node = new RotVkNode(window, window->getRootNode(), "ViewNode");
        // Plant attributes are static, and initialising a group that lacks a key leaves the old
        // value standing, so leftovers from another test could satisfy or break the checks.
        ThreeDEntity::clearPlantAttributes();
    }
    void TearDown() override
    {
        // The node hangs below the window's root node, so it goes before the window.
        delete node;
        delete window;
        EntityTest::TearDown();
    }
    // Enters the new group in just one list: the parent's children, or the node's object list when
    // there is no parent. Passing the parent to the constructor is not relied on for the child
    // link, which is added by hand.
    GenericGroupObjectL* addGroup(const char* name, ThreeDEntity* parent = nullptr)
    {
        auto* g = new GenericGroupObjectL(node, parent, 0, ArCOMPOSITE_GROUP, name, GbGROUP);
        if (parent)
            parent->getChildren().addTail(g);
        else
            node->getObjectList().addTail(g);
        return g;
    }
    // A catalogue object with the key string given, as a member of group.
    PlainObject* addComponent(ThreeDEntity* group, const char* keyString)
    {
        BODY* b = makeCube();
        inBracket([&] { ACIS_NEW ATTRIB_KEY_STRING(b, keyString, nullptr); });
        auto* o = new PlainObject(b, node);
        // The link is made in both directions, parent on the object and object in the group's
        // list; code that walks down and code that walks up must agree.
        o->setParentEntity(group);
        group->getChildren().addTail(o);
        return o;
    }
    threeDrawMulti_c* window = nullptr;
    RotVkNode* node = nullptr;
};

// A file that cannot be opened yields an empty string and no error, so comparing with "" does not
// prove that the file exists.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(GroupAttributeText, ComposedInKeyOrderWithACommaAfterEveryField)
{
    // "PipeD" is given first but "Name" comes out first, because the order is that of the map's
    // keys and not of insertion.
    EXPECT_EQ(composeGroupAttributeText({{"PipeD", "100"}, {"Name", "L1"}}), "Name,L1,PipeD,100,");
    EXPECT_EQ(composeGroupAttributeText({}), "");
}

TEST(GroupAttributeText, EveryTextComesBackWhole)
{
    // The cases put commas and backslashes where they could be confused with the separator: inside
    // a value, inside a key, or, as in C:\dir\, right before the comma that closes the field. The
    // empty value of "c" must survive as a value and not be dropped.
    const AttributeMap cases[] = {
        {{"Serv", "Steam, low pressure"}},
        {{"Path", "C:\\dir\\"}, {"Z", "last"}},
        {{"a,b", "\\,"}, {"b", "\\\\"}, {"c", ""}},
        {{"Doc", "x\\y"}, {"E", ",,,"}},
    };
    for (const AttributeMap& map : cases)
        EXPECT_EQ(parseGroupAttributeText(composeGroupAttributeText(map)), map) << composeGroupAttributeText(map);
    // Backslashes that stand before no comma are stored as they are.
    EXPECT_EQ(composeGroupAttributeText({{"Doc", "x\\y"}}), "Doc,x\\y,");
}

TEST(GroupAttributeText, OlderTextsReadAsBefore)
{
    struct Case {
        const char* text;
        AttributeMap expected;
    };
    // A closing comma is optional: in the second case "80" ends the text and still counts as the
    // value of "PipeD". In the "Dir" case the text really holds two backslashes before "server",
    // and both come back, since neither stands before a comma.
    const Case cases[] = {
        {"Name,L1,PipeD,100,", {{"Name", "L1"}, {"PipeD", "100"}}},
        {"Name,Other,PipeD,80", {{"Name", "Other"}, {"PipeD", "80"}}},
        {"Name,L1,PipeD", {{"Name", "L1"}}},     // unpaired last piece lost
        {"Spec,A1,Spec,B2,", {{"Spec", "A1"}}},  // the first occurrence wins
        {"Dir,\\\\server\\share,", {{"Dir", "\\\\server\\share"}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseGroupAttributeText(c.text), c.expected) << c.text;
}

// The kept inputs of the group attribute fuzz target read, compose and read
// back to the same map.
TEST(GroupAttributeText, FuzzCorpusReadsBack)
{
    namespace fs = std::filesystem;
    // Goes two steps up from TEST_DATA_DIR. parent_path works on the path's text, so a trailing
    // slash in the definition would use up one of the steps.
    const fs::path corpus = fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "group_attributes";
    // Fatal on purpose, since the directory iterator below throws when the folder is not there.
    ASSERT_TRUE(fs::is_directory(corpus));
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        // The comparison starts from the map and not from the file's text. Arbitrary input may
        // hold repeated keys or an unpaired piece, which reading drops, so the text need not be
        // reproduced but the map must be.
        const AttributeMap map = parseGroupAttributeText(readFile(entry.path().string()));
        EXPECT_EQ(parseGroupAttributeText(composeGroupAttributeText(map)), map) << entry.path();
        if (entry.path().filename() == "seed-escaped") {
            EXPECT_EQ(map, (AttributeMap{{"Serv", "Steam, low pressure"}, {"Doc", "C:\\dir\\"}, {"Z", "z"}}));
        }
        ++files;
    }
    // Without this an empty corpus folder would pass with nothing tested.
    EXPECT_GT(files, 0);
}

TEST_F(GroupAttributes, StoredAndReadBackWithTheNameSupplied)
{
    GenericGroupObjectL* g = addGroup("L1");
    // Nothing has been stored yet; "Name" is filled in from the group's own name.
    EXPECT_EQ(readGroupAttributes(*g), (AttributeMap{{"Name", "L1"}}));
    ASSERT_TRUE(storeGroupAttributes(*g, {{"Name", "Other"}, {"PipeD", "80"}}));
    EXPECT_EQ(readGroupAttributes(*g), (AttributeMap{{"Name", "Other"}, {"PipeD", "80"}}));
    // A store replaces the whole map and does not merge: "PipeD" disappears, and "Name" falls back
    // from "Other" to the group's "L1" because the new map has none.
    ASSERT_TRUE(storeGroupAttributes(*g, {{"Serv", "Steam, low pressure"}, {"Doc", "C:\\x\\"}}));
    EXPECT_EQ(readGroupAttributes(*g),
              (AttributeMap{{"Name", "L1"}, {"Serv", "Steam, low pressure"}, {"Doc", "C:\\x\\"}}));
}

TEST_F(GroupAttributes, AMapTooLongIsRefusedWithAMessageAndKeepsTheStoredText)
{
    GenericGroupObjectL* g = addGroup("L1");
    ASSERT_TRUE(storeGroupAttributes(*g, {{"PipeD", "100"}}));
    // Earlier messages are dropped so that the single message counted below belongs to the refused
    // store.
    messages().clear();
    // 511 characters fit: "K," + 508 characters + ",".
    EXPECT_TRUE(storeGroupAttributes(*g, {{"K", std::string(508, 'v')}}));
    EXPECT_TRUE(messages().empty());
    // One character more gives 2 + 509 + 1 = 512, which is refused.
    EXPECT_FALSE(storeGroupAttributes(*g, {{"K", std::string(509, 'v')}}));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].first, "The group's attributes are too long to be stored; they were not changed.");
    EXPECT_EQ(readGroupAttributes(*g).at("K"), std::string(508, 'v'));
}

TEST_F(GroupAttributes, SingleAttributeReadings)
{
    GenericGroupObjectL* g = addGroup("L1");
    EXPECT_FALSE(groupHasPipeDiameter(*g));
    EXPECT_EQ(groupGasketThickness(*g), 0.0);
    struct Case {
        AttributeMap map;
        bool pipework;
        double insulation;
        double gasket;
    };
    // "PipeD" only has to be present, so even an empty value makes the group pipework. Insulation
    // is 1.0 for "Yes" exactly; "yes" and "25" both give 0.0. A gasket of "3" comes back as 0.5,
    // "0.2" is kept, and text that is no number gives 0.0.
    const Case cases[] = {
        {{{"PipeD", "Unspecified"}, {"InsThick", "Yes"}, {"Gasket", "3"}}, true, 1.0, 0.5},
        {{{"PipeD", ""}, {"InsThick", "yes"}, {"Gasket", "0.2"}}, true, 0.0, 0.2},
        {{{"InsThick", "25"}, {"Gasket", "thick"}}, false, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(storeGroupAttributes(*g, c.map));
        EXPECT_EQ(groupHasPipeDiameter(*g), c.pipework);
        EXPECT_EQ(groupInsulationThickness(*g), c.insulation);
        EXPECT_DOUBLE_EQ(groupGasketThickness(*g), c.gasket);
    }
}

TEST_F(GroupAttributes, RatingJoinsAnObjectsPropertiesOnce)
{
    GenericGroupObjectL* g = addGroup("L1");
    AttributeMap props;
    ASSERT_TRUE(storeGroupAttributes(*g, {{"Rating", "Unspecified"}}));
    // The result is true although nothing was added, so it must not be read as "a rating was
    // joined".
    EXPECT_TRUE(addGroupRating(*g, props));
    EXPECT_TRUE(props.empty());
    ASSERT_TRUE(storeGroupAttributes(*g, {{"Rating", "150#"}}));
    // The second call finds "m_rt" already present and must leave the map at one entry.
    addGroupRating(*g, props);
    addGroupRating(*g, props);
    EXPECT_EQ(props, (AttributeMap{{"m_rt", "150#"}}));
    // One value per key: an object's own rating stays.
    AttributeMap own{{"m_rt", "300#"}};
    addGroupRating(*g, own);
    EXPECT_EQ(own.at("m_rt"), "300#");
}

TEST_F(GroupAttributes, PdsBlockInKeyOrderAndPlantAttributes)
{
    GenericGroupObjectL* g = addGroup("L1");
    ASSERT_TRUE(storeGroupAttributes(*g, {{"PipeD", "150"}, {"Spec", "A1"}, {"Serv", "Water"}, {"Other", "x"}}));
    initialiseGroupAttributes(*g);
    // Lines follow the order of the attribute keys (Name, PipeD, Serv, Spec), not of their
    // numbers. "Serv" gives two lines, a fixed 2170 SERVICE and 2171 with the value, while "Other"
    // gives none.
    EXPECT_EQ(pdsGroupAttributeBlock(), "2053 L1\n2040 150\n2170 SERVICE\n2171 Water\n2050 A1\n");
    EXPECT_EQ(ThreeDEntity::getPlantAttribute("LineNumber"), "L1");
    EXPECT_EQ(ThreeDEntity::getPlantAttribute("MainSize"), "150");
    EXPECT_EQ(ThreeDEntity::getPlantAttribute("Service"), "Water");
    EXPECT_EQ(ThreeDEntity::getPlantAttribute("Specification"), "A1");
    // Appending must keep what the record already holds.
    std::string record = "2100 PIPE\n";
    appendPdsGroupAttributes(record);
    EXPECT_EQ(record, "2100 PIPE\n" + pdsGroupAttributeBlock());

    // A second group without "Spec": the plant attribute keeps the first's
    // value, the block holds only the second group's lines.
    GenericGroupObjectL* h = addGroup("L2");
    ASSERT_TRUE(storeGroupAttributes(*h, {{"PipeD", "Unspecified"}, {"InsThick", "Yes"}, {"InsulationSpec", "I1"}}));
    // "PipeD" set to "Unspecified" produces no 2040 line, yet the plant attribute "MainSize" still
    // takes that word.
    initialiseGroupAttributes(*h);
    EXPECT_EQ(pdsGroupAttributeBlock(), "2023 Yes\n2058 I1\n2053 L2\n");
    EXPECT_EQ(ThreeDEntity::getPlantAttribute("MainSize"), "Unspecified");
    EXPECT_EQ(ThreeDEntity::getPlantAttribute("Specification"), "A1");
    EXPECT_EQ(ThreeDEntity::getPlantAttribute("InsulationThick"), "Yes");
}

TEST_F(GroupAttributes, ObjectInfoRows)
{
    GenericGroupObjectL* g = addGroup("L1");
    ASSERT_TRUE(storeGroupAttributes(*g, {{"PipeD", "100"}, {"Serv", "Water"}}));
    const std::string text = groupCsvPrintout(*g, false, ",Position,130,1 2 3");
    // The frame label depends on a global option, so the expected text follows the current
    // setting; with no options object it is "Local".
    const std::string frame = currentOptions() && currentOptions()->ObjectInfoInWorldCoords != 0 ? "World" : "Local";
    EXPECT_EQ(text, "Pipework,130, ,Name,130,L1,Position,130,1 2 3, ,130," + frame +
                        " Frame,Name,130,L1,PipeD,130,100,Serv,130,Water,");
    // The extra fields may carry their comma in front or behind; both forms must give the same
    // row, without a doubled or lost separator.
    EXPECT_EQ(groupCsvPrintout(*g, false, "Position,130,1 2 3,"), text);
    ASSERT_TRUE(storeGroupAttributes(*g, {}));
    // With "PipeD" gone the heading changes from "Pipework" to "Group". Searching backwards from
    // position 0 makes this a test of the beginning only.
    EXPECT_EQ(groupCsvPrintout(*g, false, "").rfind("Group,130, ,Name,130,L1, ,130,", 0), 0u);
}

// Makes a temporary folder the working folder for the length of a test. The size tables gather
// entries over calls, so they are emptied both before and after.
class SpecSizes : public GroupAttributes {
public:
    void SetUp() override
    {
        GroupAttributes::SetUp();
        ASSERT_TRUE(dir.isValid());
        oldDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        pipingClassSizeTables().clear();
    }
    void TearDown() override
    {
        // The old folder is restored before the temporary one is removed by its member's
        // destructor; some platforms refuse to delete a process's current folder.
        QDir::setCurrent(oldDir);
        pipingClassSizeTables().clear();
        GroupAttributes::TearDown();
    }
    std::string inDir(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    QTemporaryDir dir;
    QString oldDir;
};

TEST_F(SpecSizes, SizesByComponentKeyAndTheirMinimaAndMaxima)
{
    GenericGroupObjectL* g = addGroup("L1");
    ASSERT_TRUE(storeGroupAttributes(*g, {{"PipeD", "100"}, {"Spec", "A1"}}));
    // Key strings alternate names and values joined by "+". "ds" and "m_rt" make the table key,
    // here "Reducer_150", and the sizes make the pair, here 100 and 80. The tee's 100, 100, 50
    // becomes (100, 50), and a lone "sz" of "1 1/2" becomes (1.5, 0).
    addComponent(g, "ds+Reducer+m_rt+150+d1+100+d2+80+st+ANSI+cn+RED");
    addComponent(g, "ds+Reducer+m_rt+150+d1+150+d2+100");
    addComponent(g, "ds+Tee+m_rt+150+d1+100+d2+100+d3+50");
    addComponent(g, "ds+Pipe+m_rt+150+sz+1 1/2");
    addComponent(g, "st+X");  // no values: the key is a lone "_"
    GenericGroupObjectL* sub = addGroup("Sub", g);
    addComponent(sub, "ds+Flange+m_rt+300+d1+80");

    propagateGroupPipingClass(*g);
    const SpecSizeTables& tables = pipingClassSizeTables();
    ASSERT_EQ(tables.size(), 2u);  // the sub-group has no "Spec": "_AB"
    const SpecSizeTable& a1 = tables.at("A1_AB");
    // Both reducers share one key; the first entry of the range is the component added first.
    auto reducers = a1.equal_range("Reducer_150");
    ASSERT_EQ(std::distance(reducers.first, reducers.second), 2);
    EXPECT_EQ(reducers.first->second, std::make_pair(100.0, 80.0));
    EXPECT_EQ(a1.find("Tee_150")->second, std::make_pair(100.0, 50.0));
    EXPECT_EQ(a1.find("Pipe_150")->second, std::make_pair(1.5, 0.0));
    EXPECT_EQ(a1.count("_"), 1u);
    EXPECT_EQ(tables.at("_AB").find("Flange_300")->second, std::make_pair(80.0, 0.0));

    ASSERT_TRUE(dumpSpecificationSizes());
    // Each key gets two lines, its smallest and its largest entry, so a key with one entry shows
    // the same line twice. The reducers give 100,80 and then 150,100. The entry without sizes
    // prints a single 0.
    EXPECT_EQ(readFile(inDir("A1_AB.txt")), "Pipe_150,1.5,0,\nPipe_150,1.5,0,\n"
                                            "Reducer_150,100,80,\nReducer_150,150,100,\n"
                                            "Tee_150,100,50,\nTee_150,100,50,\n"
                                            "_,0,\n_,0,\n");
    EXPECT_EQ(readFile(inDir("_AB.txt")), "Flange_300,80,0,\nFlange_300,80,0,\n");

    // Collecting again doubles the entries and leaves the figures as they were.
    propagateGroupPipingClass(*g);
    EXPECT_EQ(pipingClassSizeTables().at("A1_AB").count("Reducer_150"), 4u);
    const std::string before = readFile(inDir("A1_AB.txt"));
    // The second dump must overwrite the file; appending would make it differ from the text read
    // before.
    ASSERT_TRUE(dumpSpecificationSizes());
    EXPECT_EQ(readFile(inDir("A1_AB.txt")), before);
}

TEST_F(SpecSizes, AGroupOfGroupsOnlyWritesAnEmptyFile)
{
    GenericGroupObjectL* g = addGroup("Outer");
    ASSERT_TRUE(storeGroupAttributes(*g, {{"Spec", "B"}}));
    GenericGroupObjectL* sub = addGroup("Inner", g);
    ASSERT_TRUE(storeGroupAttributes(*sub, {{"Spec", "C"}}));
    addComponent(sub, "ds+Valve+m_rt+600+d1+50");
    propagateGroupPipingClass(*g);
    ASSERT_TRUE(dumpSpecificationSizes());
    // Existence is checked separately because readFile returns "" for a missing file too. The
    // outer group has no components of its own but still gets a table, and so a file.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("B_AB.txt")));
    EXPECT_EQ(readFile(inDir("B_AB.txt")), "");
    EXPECT_EQ(readFile(inDir("C_AB.txt")), "Valve_600,50,0,\nValve_600,50,0,\n");
}

TEST_F(SpecSizes, APipingClassNameStaysInTheWorkingFolder)
{
    struct Case {
        const char* spec;
        const char* key;
    };
    // Slashes, backslashes and colons become "_", and so do dots at the very start. In
    // "../../etc/x" the two leading dots and the slash give "___", while the later ".." stays, as
    // it is harmless inside a name.
    const Case cases[] = {
        {"../../etc/x", "___.._etc_x_AB"},
        {"C:\\temp\\A", "C__temp_A_AB"},
        {".hidden", "_hidden_AB"},
    };
    for (const Case& c : cases) {
        GenericGroupObjectL* g = addGroup("G");
        ASSERT_TRUE(storeGroupAttributes(*g, {{"Spec", c.spec}}));
        EXPECT_EQ(pipingClassKey(*g), c.key);
        addComponent(g, "ds+Pipe+m_rt+1+d1+10");
        propagateGroupPipingClass(*g);
    }
    // The three groups' tables have gathered side by side, so one dump writes all three files.
    ASSERT_TRUE(dumpSpecificationSizes());
    // Hidden files are listed as well, so a name that kept its leading dot would show up in the
    // comparison.
    QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    EXPECT_EQ(files, (QStringList{"C__temp_A_AB.txt", "___.._etc_x_AB.txt", "_hidden_AB.txt"}));
}

}  // namespace
