/*
 * Builds small models in a window, saves them as kernel entity lists, reads them back and checks
 * the tree, the settings and the status that come out. Saving goes through collectSaveEntities and
 * then either the fixture's own writer or the window's saveModelFile. Loading goes the other way:
 * SatFileReader yields an entity list, buildFromAcisList makes nodes and objects from it, and
 * collectLostObjects then gathers the bodies that found no node, so it has to run last. The naming
 * switches, the cipher keys, the type name hooks and the message list live outside the windows, so
 * tests set them just around the step that needs them. Damaged files, locked files, single
 * settings entries and imports are checked as well.
 */
#include "ModelTreeFixture.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelRebuild.h"
#include "modeller/model/SatFileReader.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/ATTRIB_LABEL.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Construction.h"
#include "kernel/Topology.h"

#include "core/NativePath.h"
#include "core/StringCipher.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/KernelFile.h"

#include <QString>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {
// Gives each test a scratch folder, a cipher key and test factories on top of the model tree
// fixture. The base is set up first and torn down last, so the folder and the key come and go
// while the base is in place.
class ProjectFileTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        installTestFactories();
        // The key is the same in each run, and writing and reading within a test share it. Its
        // bytes go up in steps of five (1, 6, 11, ...), and the cast keeps the low eight bits.
        CipherKey key{};
        for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(5 * i + 1);
        selectCipherKeyTable(0);
        setCipherKey(key, 0);
        // Stands in for the program's table of component types: "Dished End" is type 2 and any
        // other name is 99. The entry key is spelled "Standard_Dished_End", so its underscore must
        // have become a space before the name gets here.
        componentTypeFromNameHook() = [](const char* name) { return std::string(name) == "Dished End" ? 2 : 99; };
        // The process id and the test name in the folder name keep tests that run at the same time
        // from overwriting each other's files.
        dir = std::filesystem::path(::testing::TempDir()) /
              ("projectfile_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        // Readers and windows are locals of the test body, so they have been destroyed by the time
        // their folder is removed.
        std::filesystem::remove_all(dir);
        clearCipherKeys();
        ModelTreeTest::TearDown();
    }

    // Gives the path only. A name with a folder in it needs that folder to be created before
    // anything is written there.
    std::string file(const std::string& name) const { return (dir / name).string(); }

    // Makes a label that belongs to no entity, which is how a settings entry such as "schema x"
    // travels in the saved list. It is created inside runSolidApi so that a kernel failure arrives
    // as an outcome the test can report.
    static ATTRIB_LABEL* label(const char* text)
    {
        ATTRIB_LABEL* made = nullptr;
        EXPECT_TRUE(runSolidApi([&](outcome&) { made = new ATTRIB_LABEL(nullptr, text, nullptr); }).ok());
        return made;
    }

    // Writes the list with the string cipher open just for the save. The save is checked with
    // EXPECT and not ASSERT, because an early return there would leave the cipher open and the
    // file unclosed. The file is opened in binary mode for the text form too, so nothing
    // translates its line ends.
    static void write(const std::string& path, const ENTITY_LIST& list, bool text = true)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        openStringCipher();
        EXPECT_TRUE(api_save_entity_list(f, text ? TRUE : FALSE, list).ok());
        closeStringCipher();
        std::fclose(f);
    }

    // Reads the file unchanged, as the comparisons are byte for byte. A file that can't be opened
    // gives an empty string.
    static std::string bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A model: viewpoint "Station 1" placed at (1, 2, 3) with a pipe, a scan
    // node "dir\scan1.wzc" with a group holding a bend, and a point on the
    // world view; the cloud basket holds an object that is never saved.
    void buildModel(threeDrawMulti_c& window)
    {
        RotVkNode* world = window.getRootNode();
        RotVkNode* viewpoint = addViewpoint(window, "Station 1");
        // Rotation comes first and translation second: the tests read back a rotation z of 0.25
        // and a translation of (1, 2, 3).
        viewpoint->setTransform(Vector(0, 0, 0.25), Vector(1, 2, 3));
        viewpoint->refreshMatrices();
        viewpoint->setRegistrationState(2);
        auto* scan = new ImageNode(&window, viewpoint, "ImageNode");
        scan->setName("dir\\scan1.wzc");
        viewpoint->addObject(new TestObject("pipeA", 7, makeTaggedBody(7, "pipeA")), nullptr, 1);
        GroupNode* groupNode = nullptr;
        // The kernel group is made under the scan's kernel node, and the tree object is then tied
        // to it by hand through its entity pointer. A failed ASSERT leaves only this function, so
        // the calling test would go on with half a model.
        ASSERT_TRUE(api_make_group_node(scan->getAcisNode(), nullptr, "Group 1", 0, 20, 1, groupNode).ok());
        auto* group = new TestObject("Group 1", 20, nullptr, EkGROUP);
        group->entity = groupNode;
        scan->getObjectList().addTail(group);
        // The group has to be in the scan's list by now, since the bend is added with it as
        // parent.
        scan->addObject(new TestObject("bendB", 6, makeTaggedBody(6, "bendB")), group, 1);
        world->addObject(new TestObject("pointC", 8, makeTaggedBody(8, "pointC")), nullptr, 1);
        window.getCloudBasket()->addObject(new TestObject("cloud", 1, makeTaggedBody(1, "cloud")), nullptr, 1);
        // The save leaves out an object with this name, though it has a body like the others.
        world->addObject(new TestObject("Measured Pipes", 20, makeTaggedBody(20, "Measured Pipes")), nullptr, 1);
        auto* broken = new TestObject("broken", 7, makeTaggedBody(7, "broken"));
        viewpoint->addObject(broken, nullptr, 1);
        // The problem mark alone keeps this pipe out of the save; pipeA on the same viewpoint, of
        // the same type, is written.
        broken->setProblem(true);
    }

    // Puts the settings labels ahead of the tree's entities in one list. With no labels the file
    // holds the tree alone.
    void saveModel(threeDrawMulti_c& window, const std::string& path, const std::vector<const char*>& labels)
    {
        ENTITY_LIST list;
        for (const char* text : labels) list.add(label(text));
        window.getRootNode()->collectSaveEntities(list, 0);
        write(path, list);
    }

    std::filesystem::path dir;
};

// Lists only the objects that hang directly on the node. Members of a group are not included: the
// scan of buildModel gives just "Group 1", not "bendB".
std::vector<std::string> objectNames(RotVkNode* node)
{
    std::vector<std::string> names;
    for (ThreeDEntity* o : listElements(node->getObjectList())) names.push_back(o->getName());
    return names;
}

// Follows the order of a real open. The load switch is on only while the tree is built, and lost
// bodies are looked for afterwards, because a body counts as lost only once every node has had its
// chance to take it.
void load(threeDrawMulti_c& window, SatFileReader& reader)
{
    modelTree::loadNaming = 1;
    window.getRootNode()->buildFromAcisList(reader.getEntities(), nullptr);
    modelTree::loadNaming = 0;
    window.getRootNode()->collectLostObjects();
}
}  // namespace

// The full round trip. The source window is destroyed before the file is read, so nothing in the
// rebuilt tree can come from the objects that were saved.
TEST_F(ProjectFileTest, SavedModelIsRebuiltWithItsTreeObjectsAndSettings)
{
    const std::string path = file("model.sat");
    {
        threeDrawMulti_c window;
        buildModel(window);
        // These labels cover the settings whose values need care: a threshold with a flag behind
        // an underscore, a path with backslashes, and a path with a blank and a comma.
        saveModel(window, path,
                  {"schema survey_db", "RegistrationThreshold 0.025_1", "systemTranslation 0.00000000,0.00000000,0.00000000",
                   "Standard_Dished_End C:\\std\\dished\\ends.txt", "relativePathToScans ..\\my scans, part 2"});
    }
    SatFileReader reader;
    // The second argument is false, so the file stays open and locked after the read, which is why
    // getFile gives a handle below.
    ASSERT_EQ(reader.read(path.c_str(), false), SatRead);
    EXPECT_TRUE(reader.getHasViewpoints());
    EXPECT_FALSE(reader.isSingleScan());
    EXPECT_EQ(reader.getScanName(), "scan1.wzc");
    ASSERT_NE(reader.getFile(), nullptr);

    // A window made with false starts with two child nodes and no Survey. Survey at index 2 and
    // Station 1 at index 3 therefore both come from the file.
    threeDrawMulti_c window(false);
    load(window, reader);
    RotVkNode* world = window.getRootNode();
    ASSERT_EQ(world->getChildCount(), 4);
    EXPECT_STREQ(world->getChildNode(2)->getName(), "Survey");
    RotVkNode* viewpoint = world->getChildNode(3);
    EXPECT_STREQ(viewpoint->getName(), "Station 1");
    EXPECT_EQ(viewpoint->getRegistrationState(), 2);
    EXPECT_DOUBLE_EQ(viewpoint->getTranslation().y, 2.0);
    EXPECT_DOUBLE_EQ(viewpoint->getRotation().z, 0.25);
    // Only pipeA is back; the pipe marked as a problem was never written.
    EXPECT_EQ(objectNames(viewpoint), (std::vector<std::string>{"pipeA"}));
    ASSERT_EQ(viewpoint->getChildCount(), 1);
    RotVkNode* scan = viewpoint->getChildNode(0);
    EXPECT_EQ(scan->getNodeKind(), 8);
    // Scan nodes are saved without their folders.
    EXPECT_STREQ(scan->getName(), "scan1.wzc");
    ASSERT_EQ(objectNames(scan), (std::vector<std::string>{"Group 1"}));
    ThreeDEntity* group = scan->getObjectList().head->element;
    ASSERT_EQ(group->getChildren().count, 1);
    ThreeDEntity* bend = group->getChildren().head->element;
    EXPECT_STREQ(bend->getName(), "bendB");
    EXPECT_EQ(bend->getParentEntity(), group);
    EXPECT_EQ(bend->getHostNode(), scan);
    EXPECT_EQ(objectNames(world), (std::vector<std::string>{"pointC"}));
    EXPECT_EQ(window.getSchemaName(), "survey_db");
    bool angular = false;
    // "0.025_1" is split at the underscore: 0.025 is the threshold and the 1 makes it angular.
    EXPECT_DOUBLE_EQ(window.getRegistrationThreshold(angular), 0.025);
    EXPECT_TRUE(angular);
    std::string standard;
    EXPECT_EQ(window.getModelStandard(2, standard), 1);
    // The backslashes of a standard's path come back as blanks, while relativePathToScans below
    // keeps its backslashes, blank and comma unchanged.
    EXPECT_EQ(standard, "C: std dished ends.txt");
    EXPECT_EQ(window.getRelativePathToScans(), "..\\my scans, part 2");
    // A message would mean that some body found no node and went to the lost objects.
    EXPECT_TRUE(messages().empty());
}

// The mark need not end the name: "backup.sat.1" is read as text. It is matched by case, so
// "MODEL.SAT" is refused even though its content is the same good text file.
TEST_F(ProjectFileTest, ExtensionDecidesTextOrBinary)
{
    threeDrawMulti_c source;
    buildModel(source);
    ENTITY_LIST list;
    source.getRootNode()->collectSaveEntities(list, 0);
    write(file("backup.sat.1"), list, true);
    write(file("model.sab"), list, false);
    write(file("MODEL.SAT"), list, true);
    SatFileReader reader;
    EXPECT_EQ(reader.read(file("backup.sat.1").c_str(), true), SatRead);
    EXPECT_EQ(reader.getFile(), nullptr);  // read-only: closed after reading
    EXPECT_EQ(reader.read(file("model.sab").c_str(), true), SatRead);
    EXPECT_TRUE(reader.getHasViewpoints());
    EXPECT_EQ(reader.read(file("MODEL.SAT").c_str(), true), SatWrongExtension);
    EXPECT_STREQ(satReadStatusText(SatWrongExtension), "File does not have default extension (.sat)!");
    // The name passes the extension check here, so the status comes from the failed open.
    EXPECT_EQ(reader.read(file("missing.sat").c_str(), true), SatCannotOpen);
    EXPECT_STREQ(satReadStatusText(SatCannotOpen), "Cannot open file!");
}

// Each folder name carries a mark that could mislead the choice: "site.saturn" contains ".sat" and
// "site.sabre" contains ".sab". Only the last part of the path may count, both when the window
// saves and when the reader reads.
TEST_F(ProjectFileTest, TheFilesOwnNameNotItsFolderDecidesTextOrBinary)
{
    struct Case {
        const char* path;
        bool text;
    };
    const Case cases[] = {
        {"site.saturn/model.sab", false},
        {"old.sat.d/plant.sab", false},
        {"site.sabre/plant.sat", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = file(c.path);
        // The save does not create folders; a save into a missing one fails.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        threeDrawMulti_c window;
        buildModel(window);
        ASSERT_TRUE(window.saveModelFile(path));
        // A binary file starts with this mark. Calling rfind with position 0 compares only the
        // start of the content, so the same text further in would not count.
        EXPECT_EQ(bytes(path).rfind("KSAB0001", 0) == 0, !c.text);
        SatFileReader reader;
        // The window still holds the file it has just saved under lock, so it can only be read
        // here with the read-only argument.
        EXPECT_EQ(reader.read(path.c_str(), true), SatRead);
        EXPECT_TRUE(reader.getHasViewpoints());
    }

    // A name with neither mark is refused, whatever its folder is called.
    threeDrawMulti_c source;
    buildModel(source);
    ENTITY_LIST list;
    source.getRootNode()->collectSaveEntities(list, 0);
    write(file("site.saturn/model"), list, true);
    SatFileReader reader;
    EXPECT_EQ(reader.read(file("site.saturn/model").c_str(), true), SatWrongExtension);
}

// The lock belongs to the open file, not to the reader's status: it lasts as long as the first
// handle is open, and a second read that asks for a lock ends in SatLocked with no handle.
TEST_F(ProjectFileTest, OpenModelFileIsLockedAgainstASecondOpen)
{
    threeDrawMulti_c source;
    buildModel(source);
    saveModel(source, file("model.sat"), {});
    SatFileReader first;
    ASSERT_EQ(first.read(file("model.sat").c_str(), false), SatRead);
    SatFileReader second;
    EXPECT_EQ(second.read(file("model.sat").c_str(), false), SatLocked);
    EXPECT_STREQ(satReadStatusText(SatLocked), "File is locked by another user!");
    EXPECT_EQ(second.getFile(), nullptr);
    // Read-only opens take no lock.
    EXPECT_EQ(second.read(file("model.sat").c_str(), true), SatRead);
    // takeFile hands the handle over to the caller, who must close it. Closing it ends the lock,
    // and the second reader can then take one.
    FILE* kept = first.takeFile();
    std::fclose(kept);
    EXPECT_EQ(second.read(file("model.sat").c_str(), false), SatRead);
}

// Whatever is wrong with the content, the result is the same: SatRestoreFailed, an empty entity
// list, no handle and an untouched file on disk.
TEST_F(ProjectFileTest, CorruptTruncatedOrForeignFilesFailAndChangeNothing)
{
    threeDrawMulti_c source;
    buildModel(source);
    saveModel(source, file("good.sat"), {"schema x"});
    const std::string good = bytes(file("good.sat"));
    // The garbage case replaces 200 bytes, from 40 up to 239, and keeps the length, so it fails on
    // its content and not because the file is short.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"truncated.sat", good.substr(0, good.size() / 2)},
        {"empty.sat", ""},
        {"foreign.sat", "This is not a kernel file at all.\n"},
        {"garbage.sat", good.substr(0, 40) + std::string(200, '\xff') + good.substr(240)},
    };
    for (const auto& [name, content] : cases) {
        {
            // The inner block closes the stream, so the content is on disk before the reader opens
            // the file.
            std::ofstream out(file(name), std::ios::binary);
            out << content;
        }
        threeDrawMulti_c window(false);
        const int childrenBefore = window.getRootNode()->getChildCount();
        SatFileReader reader;
        EXPECT_EQ(reader.read(file(name).c_str(), false), SatRestoreFailed) << name;
        EXPECT_EQ(reader.getEntities().count(), 0) << name;
        EXPECT_EQ(reader.getFile(), nullptr) << name;
        EXPECT_EQ(window.getRootNode()->getChildCount(), childrenBefore) << name;
        EXPECT_EQ(bytes(file(name)), content) << name;
        // The failed read let go of the file: it can be opened and locked again.
        SatFileReader again;
        EXPECT_EQ(again.read(file(name).c_str(), false), SatRestoreFailed) << name;
    }
    // The cipher was closed on the failed paths: a good file still reads.
    SatFileReader reader;
    EXPECT_EQ(reader.read(file("good.sat").c_str(), true), SatRead);
    EXPECT_STREQ(satReadStatusText(SatRestoreFailed), "Error reading from SAT file!");
}

// A file counts as a single scan only with exactly one viewpoint and a scan that has a name. The
// three cases are the one that qualifies, one that fails on the empty name and one that fails on a
// second viewpoint.
TEST_F(ProjectFileTest, SingleScanNeedsOneNamedScanInOneViewpoint)
{
    struct Case {
        int viewpoints;
        const char* scanName;
        bool single;
    };
    for (const Case& c : {Case{1, "s.wzc", true}, Case{1, "", false}, Case{2, "s.wzc", false}}) {
        // Made with false to keep the Survey node out. The model of buildModel, which has Survey
        // besides its one station and one named scan, is not a single scan.
        threeDrawMulti_c source(false);
        RotVkNode* first = nullptr;
        for (int i = 0; i < c.viewpoints; ++i) {
            RotVkNode* v = addViewpoint(source, ("V" + std::to_string(i)).c_str());
            if (first == nullptr) first = v;
        }
        // The scan goes under the first viewpoint only, so in the two-viewpoint case the second
        // one is empty and still counts.
        auto* scan = new ImageNode(&source, first, "ImageNode");
        scan->setName(c.scanName);
        saveModel(source, file("single.sat"), {});
        SatFileReader reader;
        ASSERT_EQ(reader.read(file("single.sat").c_str(), true), SatRead);
        EXPECT_EQ(reader.isSingleScan(), c.single) << c.viewpoints << " " << c.scanName;
        EXPECT_TRUE(reader.getHasViewpoints());
    }
}

// Feeds entries one at a time to the parser. Malformed ones must leave the window as it was, so
// many checks look at the value kept from the entry before.
TEST_F(ProjectFileTest, NamedEntries)
{
    threeDrawMulti_c window(false);
    // Starts at 9 so that an entry which wrongly writes the offset shows; it is still 9 after all
    // the entries that are not translations.
    Vector offset(9, 9, 9);
    EXPECT_FALSE(readNamedEntry("schema ", &window, offset));
    EXPECT_EQ(window.getSchemaName(), "");
    readNamedEntry("schema a b", &window, offset);  // three fields: ignored
    EXPECT_EQ(window.getSchemaName(), "");
    // Set to the opposite of what is expected, so the check fails if the call does not write it.
    bool angular = true;
    readNamedEntry("RegistrationThreshold 0.05", &window, offset);
    EXPECT_DOUBLE_EQ(window.getRegistrationThreshold(angular), 0.05);
    EXPECT_FALSE(angular);
    readNamedEntry("RegistrationThreshold 0.1_0", &window, offset);
    window.getRegistrationThreshold(angular);
    EXPECT_FALSE(angular);
    readNamedEntry("RegistrationThreshold 2_1", &window, offset);
    EXPECT_DOUBLE_EQ(window.getRegistrationThreshold(angular), 2.0);
    EXPECT_TRUE(angular);
    // The number can't be read, so the whole entry is dropped and 2.0 from the entry before stays.
    readNamedEntry("RegistrationThreshold junk_1", &window, offset);
    EXPECT_DOUBLE_EQ(window.getRegistrationThreshold(angular), 2.0);
    readNamedEntry("relativePathToScans ..\\scans", &window, offset);
    EXPECT_EQ(window.getRelativePathToScans(), "..\\scans");
    readNamedEntry("relativePathToScans ..\\a b,c", &window, offset);
    EXPECT_EQ(window.getRelativePathToScans(), "..\\a b,c");
    readNamedEntry("Standard_Dished_End D:\\x\\y.std", &window, offset);
    std::string path;
    EXPECT_EQ(window.getModelStandard(2, path), 1);
    EXPECT_EQ(path, "D: x y.std");
    // The key is one letter off from "Standard_". Nothing is kept under 99, the code the hook
    // gives for names it does not know, and -1 says so.
    readNamedEntry("Standards_Pipe p", &window, offset);
    EXPECT_EQ(window.getModelStandard(99, path), -1);
    readNamedEntry("unknownKey value", &window, offset);
    EXPECT_DOUBLE_EQ(offset.x, 9.0);

    // The first translation is adopted: no offset; a later different one gives one.
    EXPECT_FALSE(window.hasSystemTranslation());
    // The offset is written even when it is zero: it goes from 9 to 0 as the window takes over
    // this translation.
    EXPECT_TRUE(readNamedEntry("systemTranslation 100.00000000,200.00000000,0.00000000", &window, offset));
    EXPECT_DOUBLE_EQ(offset.x, 0.0);
    EXPECT_TRUE(window.hasSystemTranslation());
    // The offset is the file's translation less the window's: 101.5 - 100 = 1.5 in x and -1 - 0 =
    // -1 in z.
    EXPECT_TRUE(readNamedEntry("systemTranslation 101.50000000,200.00000000,-1.00000000", &window, offset));
    EXPECT_DOUBLE_EQ(offset.x, 1.5);
    EXPECT_DOUBLE_EQ(offset.z, -1.0);
    // Two numbers instead of three, or one that is not finite, are refused with false.
    EXPECT_FALSE(readNamedEntry("systemTranslation 1,2", &window, offset));
    EXPECT_FALSE(readNamedEntry("systemTranslation 1,2,nan", &window, offset));
}

// A file saved at x = 10 is loaded into a window that already stands at x = 4, so its contents
// have to move by 10 - 4 = 6.
TEST_F(ProjectFileTest, SystemTranslationOffsetMovesViewpointsAndWorldObjects)
{
    const std::string path = file("shifted.sat");
    {
        threeDrawMulti_c source;
        buildModel(source);
        saveModel(source, path, {"systemTranslation 10.00000000,0.00000000,0.00000000"});
    }
    SatFileReader reader;
    ASSERT_EQ(reader.read(path.c_str(), true), SatRead);
    threeDrawMulti_c window(false);
    Vector ignored;
    // A window without a translation takes over the second argument. This must come before the
    // load, or the window would adopt the file's 10 and nothing would move.
    window.getSystemTranslation(ignored, Vector(4, 0, 0));
    load(window, reader);
    RotVkNode* viewpoint = window.getRootNode()->getChildNode(3);
    // The viewpoint was saved at x = 1 and moves by 6 to 7; its rotation stays. The kernel node
    // below must show the same place, as it is the part that is saved.
    EXPECT_NEAR(viewpoint->getTranslation().x, 7.0, 1e-12);
    EXPECT_NEAR(viewpoint->getTranslation().y, 2.0, 1e-12);
    EXPECT_NEAR(viewpoint->getRotation().z, 0.25, 1e-12);
    EXPECT_NEAR(viewpoint->getAcisNode()->translation[0], 7.0, 1e-12);
    auto* point = static_cast<TestObject*>(window.getRootNode()->getObjectList().head->element);
    EXPECT_DOUBLE_EQ(point->movedBy.x, 6.0);
    // Objects on the viewpoint move with it, not once more.
    auto* pipe = static_cast<TestObject*>(viewpoint->getObjectList().head->element);
    EXPECT_DOUBLE_EQ(pipe->movedBy.x, 0.0);
}

TEST_F(ProjectFileTest, SaveLeavesOutLockedNodesMeasuredPipesAndBrokenObjects)
{
    threeDrawMulti_c window;
    buildModel(window);
    ENTITY_LIST list;
    window.getRootNode()->collectSaveEntities(list, 0);
    std::vector<std::string> saved;
    // Names each entity by its kind. Nodes and groups get a prefix, tagged bodies go by the name
    // in their node pointer, and anything else is passed over.
    for (int i = 0; i < list.count(); ++i) {
        if (isAcisNode(list[i]))
            saved.push_back(std::string("node:") + static_cast<AcisNode*>(list[i])->getName());
        else if (const ATTRIB_NODE_PTR* a = findNodePtrAttrib(list[i]))
            saved.push_back(a->getName());
        else if (isGroupNode(list[i]))
            saved.push_back(std::string("group:") + static_cast<GroupNode*>(list[i])->getGroupName());
    }
    // The order is fixed too: the world's own objects, then each child node followed by its
    // objects and its own children. A group comes before its members.
    EXPECT_EQ(saved, (std::vector<std::string>{"pointC", "node:Survey", "node:Station 1", "pipeA", "node:scan1.wzc",
                                               "group:Group 1", "bendB"}));
}

// The viewpoint's node is taken out of the list while a body tagged with it stays, so the file
// holds a body whose node does not exist.
TEST_F(ProjectFileTest, BodiesOfMissingNodesGoToLostObjects)
{
    const std::string path = file("lost.sat");
    {
        threeDrawMulti_c source;
        RotVkNode* gone = addViewpoint(source, "Gone");
        BODY* orphan = makeTaggedBody(7, "orphan", gone->getAcisNode());
        ENTITY_LIST list;
        source.getRootNode()->collectSaveEntities(list, 0);
        list.remove(gone->getAcisNode());
        list.add(orphan);
        write(path, list);
    }
    SatFileReader reader;
    ASSERT_EQ(reader.read(path.c_str(), true), SatRead);
    threeDrawMulti_c window(false);
    load(window, reader);
    RotVkNode* world = window.getRootNode();
    ThreeDEntity* lost = world->findObjectByName("Lost Objects");
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->getType(), 20);
    ASSERT_EQ(lost->getChildren().count, 1);
    EXPECT_STREQ(lost->getChildren().head->element->getName(), "orphan");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].first,
              "Extra objects were found in the sat file.  These have been put in a group called \"Lost Objects\".");
    EXPECT_EQ(messages()[0].second, 7);
    // The adopted body now hangs on the world view and is saved again.
    ENTITY_LIST again;
    // Finding the body in a new save shows that it was really adopted by the world view, and not
    // only shown in the group.
    world->collectSaveEntities(again, 0);
    bool found = false;
    for (int i = 0; i < again.count(); ++i)
        if (const ATTRIB_NODE_PTR* a = findNodePtrAttrib(again[i])) found = found || std::string(a->getName()) == "orphan";
    EXPECT_TRUE(found);
}

namespace {
// The child node of the given name; null when there is none.
RotVkNode* childNamed(RotVkNode* node, const char* name)
{
    // Looks at direct children only and gives the first match, so it can't tell two nodes of the
    // same name apart.
    for (int i = 0; i < node->getChildCount(); ++i)
        if (std::strcmp(node->getChildNode(i)->getName(), name) == 0) return node->getChildNode(i);
    return nullptr;
}

// A null group gives an empty list, so a missing "Lost Objects" group shows as a failed comparison
// and not as a crash.
std::vector<std::string> memberNames(ThreeDEntity* group)
{
    std::vector<std::string> names;
    if (group != nullptr)
        for (ThreeDEntity* o : listElements(group->getChildren())) names.push_back(o->getName());
    return names;
}
}  // namespace

// Each node takes its bodies in the order of the list, wherever they lie in
// memory and however the nodes' bodies are mixed; a body is built once,
// and the lost ones come in the order the search takes them.
TEST_F(ProjectFileTest, RebuiltObjectsFollowTheListOrder)
{
    // One file serves all the cases: three bodies on A, two on B, two on the scan under A and two
    // on a node that is left out of the file.
    const std::string path = file("order.sat");
    {
        threeDrawMulti_c source;
        RotVkNode* a = addViewpoint(source, "A");
        RotVkNode* b = addViewpoint(source, "B");
        RotVkNode* gone = addViewpoint(source, "Gone");
        auto* scan = new ImageNode(&source, a, "ImageNode");
        scan->setName("s.wzc");
        ENTITY_LIST list;
        source.getRootNode()->collectSaveEntities(list, 0);
        list.remove(gone->getAcisNode());
        for (const char* name : {"a1", "a2", "a3"}) list.add(makeTaggedBody(7, name, a->getAcisNode()));
        for (const char* name : {"b1", "b2"}) list.add(makeTaggedBody(7, name, b->getAcisNode()));
        for (const char* name : {"s1", "s2"}) list.add(makeTaggedBody(7, name, scan->getAcisNode()));
        for (const char* name : {"o1", "o2"}) list.add(makeTaggedBody(7, name, gone->getAcisNode()));
        write(path, list);
    }
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        Names bodies;     // the bodies' order in the list, after every other entity
        Names connected;  // bodies some object's connectors point at
        Names a, s, b, lost;
    };
    // In "mixed" the list runs b2, s2, a1, o2, b1, a3, s1, o1, a2. Picking out the a's in that
    // order gives a1, a3, a2, and the other nodes work the same way.
    const Case cases[] = {
        {"as saved", {"a1", "a2", "a3", "b1", "b2", "s1", "s2", "o1", "o2"}, {}, {"a1", "a2", "a3"}, {"s1", "s2"}, {"b1", "b2"}, {"o1", "o2"}},
        {"reversed", {"o2", "o1", "s2", "s1", "b2", "b1", "a3", "a2", "a1"}, {}, {"a3", "a2", "a1"}, {"s2", "s1"}, {"b2", "b1"}, {"o2", "o1"}},
        {"mixed", {"b2", "s2", "a1", "o2", "b1", "a3", "s1", "o1", "a2"}, {}, {"a1", "a3", "a2"}, {"s2", "s1"}, {"b2", "b1"}, {"o2", "o1"}},
        // A connector's body is built by its node alone; a lost one is
        // taken before the other lost bodies, once.
        {"connected", {"a1", "a2", "a3", "b1", "b2", "s1", "s2", "o1", "o2"}, {"a2", "o2", "s1"}, {"a1", "a2", "a3"}, {"s1", "s2"}, {"b1", "b2"}, {"o2", "o1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SatFileReader reader;
        ASSERT_EQ(reader.read(path.c_str(), true), SatRead);
        ENTITY_LIST& read = reader.getEntities();
        // Takes the tagged bodies out by name and keeps the other entities in their order, so the
        // bodies can be put back behind them in the order the case asks for.
        std::map<std::string, ENTITY*> bodyNamed;
        ENTITY_LIST list;
        for (int i = 0; i < read.count(); ++i) {
            const ATTRIB_NODE_PTR* attrib = is_BODY(read[i]) ? findNodePtrAttrib(read[i]) : nullptr;
            if (attrib != nullptr)
                bodyNamed[attrib->getName()] = read[i];
            else
                list.add(read[i]);
        }
        // Checked before the names are looked up, since at() throws for a body that was not read
        // back.
        ASSERT_EQ(bodyNamed.size(), c.bodies.size());
        for (const std::string& name : c.bodies) list.add(bodyNamed.at(name));
        threeDrawMulti_c window(false);
        modelTree::loadNaming = 1;
        window.getRootNode()->buildFromAcisList(list, nullptr);
        modelTree::loadNaming = 0;
        // The connectors are added between the build and the search for lost bodies, which is why
        // load() can't be used here. a2 and s1 already have their nodes and must not be built
        // again; o2 is lost and moves ahead of o1.
        for (const std::string& name : c.connected) connectedBodies().insert(bodyNamed.at(name));
        window.getRootNode()->collectLostObjects();

        RotVkNode* world = window.getRootNode();
        RotVkNode* a = childNamed(world, "A");
        RotVkNode* b = childNamed(world, "B");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(childNamed(world, "Gone"), nullptr);
        ASSERT_EQ(a->getChildCount(), 1);
        RotVkNode* scan = a->getChildNode(0);
        EXPECT_STREQ(scan->getName(), "s.wzc");
        EXPECT_EQ(objectNames(a), c.a);
        EXPECT_EQ(objectNames(scan), c.s);
        EXPECT_EQ(objectNames(b), c.b);
        EXPECT_EQ(objectNames(world), Names{"Lost Objects"});
        EXPECT_EQ(memberNames(world->findObjectByName("Lost Objects")), c.lost);
        // Each object holds the body of its name.
        for (RotVkNode* node : {a, scan, b})
            for (ThreeDEntity* o : listElements(node->getObjectList()))
                EXPECT_EQ(o->getBody(), bodyNamed.at(o->getName())) << o->getName();
        // These outlive the windows, and the set holds pointers to bodies of this round's reader.
        // Left as they are, they would carry over into the next case.
        connectedBodies().clear();
        clearEntityObjectCache();
        messages().clear();
    }
}

// An import builds its file's bodies and looks for no lost ones. What it
// built must not count as built for the next open: a body of that file
// read again at the same address, its node now missing, is still lost.
TEST_F(ProjectFileTest, BodiesBuiltByAnImportAreLostInTheNextOpen)
{
    // The file holds one station with one pipe on it. The import builds both, and the second
    // window then gets the same list without the station.
    const std::string path = file("import.sat");
    {
        threeDrawMulti_c source;
        RotVkNode* station = addViewpoint(source, "Station");
        ENTITY_LIST list;
        source.getRootNode()->collectSaveEntities(list, 0);
        list.add(makeTaggedBody(7, "pipe", station->getAcisNode()));
        write(path, list);
    }
    SatFileReader reader;
    ASSERT_EQ(reader.read(path.c_str(), true), SatRead);
    ENTITY_LIST& read = reader.getEntities();
    threeDrawMulti_c imported(false);
    // The import switch is used here, and no search for lost bodies follows the build.
    modelTree::importNaming = 1;
    imported.getRootNode()->buildFromAcisList(read, nullptr);
    modelTree::importNaming = 0;
    ASSERT_NE(childNamed(imported.getRootNode(), "Station"), nullptr);

    // Uses the very same entities again, so the pipe has the same address in both builds. That is
    // the case where a mark left by the import would hide it from the search.
    ENTITY_LIST withoutNode;
    for (int i = 0; i < read.count(); ++i)
        if (!isAcisNode(read[i])) withoutNode.add(read[i]);
    clearEntityObjectCache();
    threeDrawMulti_c opened(false);
    modelTree::loadNaming = 1;
    opened.getRootNode()->buildFromAcisList(withoutNode, nullptr);
    modelTree::loadNaming = 0;
    opened.getRootNode()->collectLostObjects();
    EXPECT_EQ(memberNames(opened.getRootNode()->findObjectByName("Lost Objects")), std::vector<std::string>{"pipe"});
}

// Both viewpoints are called "V", and the second is added with the import switch on. Only the
// first gets a child, so that is the one that must stay.
TEST_F(ProjectFileTest, DuplicateImportedViewpointsKeepTheOneWithChildren)
{
    threeDrawMulti_c window(false);
    RotVkNode* a = addViewpoint(window, "V");
    modelTree::importNaming = 1;
    RotVkNode* b = addViewpoint(window, "V");
    modelTree::importNaming = 0;
    new ImageNode(&window, a, "ImageNode");
    // The twin without children is gone after this call, so b must not be used any more. The
    // window's own two nodes and a make up the three children.
    window.getRootNode()->removeDuplicateChildren();
    ASSERT_EQ(window.getRootNode()->getChildCount(), 3);
    EXPECT_EQ(window.getRootNode()->getChildNode(2), a);
    (void)b;
}

TEST_F(ProjectFileTest, CombineBodiesAndReplaceKeyString)
{
    ENTITY_LIST empty;
    EXPECT_EQ(combineBodies(empty), nullptr);
    BODY* a = makeTaggedBody(7, "a");
    BODY* b = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 2, 2, b).ok());
    ENTITY_LIST list;
    list.add(label("not a body"));
    list.add(a);
    list.add(b);
    // The result is the first body of the list; the label ahead of it is skipped.
    EXPECT_EQ(combineBodies(list), a);

    // Gives the body two key strings and a label, so the replacement has more than one old
    // attribute to clear.
    runSolidApi([&](outcome&) {
        new ATTRIB_KEY_STRING(a, "old", nullptr);
        new ATTRIB_KEY_STRING(a, "older", nullptr);
        new ATTRIB_LABEL(a, "label", nullptr);
    });
    const std::string longText(600, 'k');
    replaceKeyString(a, longText.c_str());
    EXPECT_EQ(findLabelAttrib(a), nullptr);
    ATTRIB_KEY_STRING* key = findKeyStringAttrib(a);
    ASSERT_NE(key, nullptr);
    // Text is cut at 511 characters: of the 600 given, the first 511 are kept.
    EXPECT_EQ(key->getText(), longText.substr(0, 511));
    EXPECT_FALSE(key->isEncrypted());
    // No second key string follows, so both old ones were removed and not just the first.
    EXPECT_EQ(find_next_leaf_attrib(key), nullptr);
    // The node pointer stays.
    EXPECT_NE(findNodePtrAttrib(a), nullptr);
}

TEST_F(ProjectFileTest, WindowSavesReplacesAndRelocksItsFile)
{
    // The reverse of the fixture's hook: it turns type 2 back into the name that namedEntries
    // writes with an underscore as "Standard_Dished_End".
    componentTypeNameHook() = [](int code) -> const char* { return code == 2 ? "Dished End" : nullptr; };
    const std::string path = file("saved.sat");
    {
        // The path already holds a file that is not a model, so the save has to replace it.
        std::ofstream old(path);
        old << "old contents";
    }
    threeDrawMulti_c window;
    buildModel(window);
    window.setSchemaName("db1");
    window.setRegistrationThreshold(0.0125, true);
    // A blank in a standard's path is written as a backslash, and on reading each backslash
    // becomes a blank. "C:\standard files\ends.txt" is stored as "C:\standard\files\ends.txt" and
    // comes back as "C: standard files ends.txt".
    window.setModelStandard(2, "C:\\standard files\\ends.txt");
    window.setRelativePathToScans("..\\scan folder, 2");
    Vector adopted;
    window.getSystemTranslation(adopted, Vector(100.5, -2, 3));
    EXPECT_EQ(window.namedEntries(),
              (std::vector<std::string>{"schema db1", "RegistrationThreshold 0.0125_1",
                                        "systemTranslation 100.50000000,-2.00000000,3.00000000",
                                        "Standard_Dished_End C:\\standard\\files\\ends.txt",
                                        "relativePathToScans ..\\scan folder, 2"}));
    ASSERT_TRUE(window.saveModelFile(path));
    // After a save the window keeps the new file open and locked, so a second open that asks for a
    // lock is turned away.
    ASSERT_NE(window.getModelFile(), nullptr);
    SatFileReader second;
    EXPECT_EQ(second.read(path.c_str(), false), SatLocked);
    SatFileReader reader;
    ASSERT_EQ(reader.read(path.c_str(), true), SatRead);
    threeDrawMulti_c copy(false);
    copy.loadModel(reader);
    EXPECT_EQ(copy.getSchemaName(), "db1");
    bool angular = false;
    EXPECT_DOUBLE_EQ(copy.getRegistrationThreshold(angular), 0.0125);
    EXPECT_TRUE(angular);
    std::string standard;
    ASSERT_EQ(copy.getModelStandard(2, standard), 1);
    EXPECT_EQ(standard, "C: standard files ends.txt");
    EXPECT_EQ(copy.getRelativePathToScans(), "..\\scan folder, 2");
    Vector translation;
    // The zero vector is only a proposal; the copy already has the translation from the file and
    // keeps it.
    copy.getSystemTranslation(translation, Vector());
    EXPECT_DOUBLE_EQ(translation.x, 100.5);
    EXPECT_EQ(copy.getRootNode()->getChildCount(), 4);
    EXPECT_EQ(copy.getNamedStateCount(), 1);

    // A save that cannot be written keeps the old file and its lock.
    EXPECT_FALSE(window.saveModelFile(file("no such folder/x.sat")));
    SatFileReader third;
    EXPECT_EQ(third.read(path.c_str(), false), SatLocked);
}

// The window has its own Survey and an empty Station 1 before the import, so both names clash with
// nodes of the file.
TEST_F(ProjectFileTest, ImportAddsTheFilesTreeWithItsStoredNames)
{
    const std::string path = file("other.sat");
    {
        threeDrawMulti_c source;
        buildModel(source);
        saveModel(source, path, {});
    }
    threeDrawMulti_c window;
    addViewpoint(window, "Station 1");
    RotVkNode* world = window.getRootNode();
    EXPECT_EQ(world->importSatFilePath(path), SatRead);
    // Survey and Station 1 came twice: the copies without children are deleted.
    std::vector<std::string> names;
    for (int i = 0; i < world->getChildCount(); ++i) names.push_back(world->getChildNode(i)->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"CloudBasket", "Clipboard", "Survey", "Station 1"}));
    // The scan below it shows that the Station 1 from the file was kept, not the empty one made
    // above.
    EXPECT_EQ(world->getChildNode(3)->getChildCount(), 1);
    EXPECT_TRUE(window.isModified());
    EXPECT_EQ(world->importSatFilePath(file("missing.sat")), SatCannotOpen);
    ASSERT_FALSE(messages().empty());
    // The message is made of three lines: the status text, the path in its native form and the
    // system's reason. The tree keeps its four children.
    EXPECT_EQ(messages().back(), std::make_pair("Cannot open file!\n" + nativeQPath(file("missing.sat")).toStdString() +
                                                    "\nNo such file or directory",
                                                0));
    EXPECT_EQ(world->getChildCount(), 4);
}

// The list holds no nodes, only bodies, so the import makes a viewpoint, a scan node and a group
// to hold them.
TEST_F(ProjectFileTest, ForeignBodiesGoIntoAnImportedGroup)
{
    // Answers the question about length units with a factor of 1000. The hook outlives the test,
    // so it is cleared right after the import.
    lengthUnitsQuestionHook() = [](double) { return 1000.0; };
    threeDrawMulti_c window;
    BODY* tagged = makeTaggedBody(7, "p");
    BODY* plain = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, plain).ok());
    ENTITY_LIST list;
    list.add(tagged);
    list.add(plain);
    RotVkNode* viewpoint = window.getRootNode()->importModelEntities(list, nullptr);
    lengthUnitsQuestionHook() = nullptr;
    ASSERT_NE(viewpoint, nullptr);
    EXPECT_STREQ(viewpoint->getName(), "Viewpoint");
    ASSERT_EQ(viewpoint->getChildCount(), 1);
    RotVkNode* scan = viewpoint->getChildNode(0);
    EXPECT_STREQ(scan->getName(), "Imported_Model");
    ASSERT_EQ(scan->getObjectList().count, 1);
    ThreeDEntity* group = scan->getObjectList().head->element;
    EXPECT_STREQ(group->getName(), "imported");
    ASSERT_EQ(group->getChildren().count, 2);
    // The group keeps the order of the list: the tagged body first with its own type 7, then the
    // plain cuboid, which is given type 1.
    EXPECT_EQ(group->getChildren().head->element->getType(), 7);
    EXPECT_EQ(group->getChildren().tail->element->getType(), 1);
    ASSERT_NE(plain->transform(), nullptr);
    // The units answer ends up as the scale of the plain body's transform; the body had no tag to
    // say where it came from.
    EXPECT_DOUBLE_EQ(plain->transform()->transform().scaling(), 1000.0);
}
