// The kept inputs of the project file fuzz target read back as the target
// reads them: every one ends in a status, and the seeds named here in the
// one they must give.

#include "fuzz/project_file_case.h"

#include "modeller/model/ImageNode.h"
#include "modeller/solids/ATTRIB_LABEL.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/SolidRegistry.h"

#include "kernel/Construction.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {
namespace fs = std::filesystem;

// Climbs two levels from the test data folder, so x/tests/data leads to
// x/fuzz/corpus/project_file. A trailing slash in TEST_DATA_DIR would use up one of the two steps.
fs::path corpusDirectory()
{
    return fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "project_file";
}

// Stream buffer iterators take the bytes raw, without skipping white space. A file that cannot be
// opened gives an empty vector and no error, so a caller that needs content must check for it.
std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ProjectFileCorpus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, which could not restore solids without their
        // classes registered; TearDown still runs.
        ASSERT_EQ(registerSolidClasses(), 14);
        project_file_case::setUp();
    }
    void TearDown() override
    {
        // Factories, name hook, message callback and cipher keys outlive a test, so each is put
        // back to keep one test from steering the next.
        restoreDefaultFactories();
        componentTypeFromNameHook() = nullptr;
        setMessageCallback(nullptr);
        clearCipherKeys();
    }
};

// A small model in kernel text or binary: named entries, a viewpoint with a
// scan node, a group with a member and an object whose node is missing.
std::string seedModel(bool text)
{
    std::string out;
    // The modeller must run for as long as any entity lives. The inner block therefore destroys
    // the window and its nodes before api_stop_modeller is called.
    api_start_modeller(0);
    {
        threeDrawMulti_c window;
        auto* viewpoint = new RotVkNode(&window, window.getRootNode(), "ViewNode");
        viewpoint->setName("Station");
        viewpoint->setTransform(Vector(0, 0.5, 0), Vector(1, 2, 3));
        auto* scan = new ImageNode(&window, viewpoint, "ImageNode");
        scan->setName("folder\\scan.wzc");
        ENTITY_LIST list;
        runSolidApi([&](outcome&) {
            // With a null owner the label hangs on no body, so it is added to the list by hand and
            // saved as an entry of the model itself.
            list.add(new ATTRIB_LABEL(nullptr, "schema db", nullptr));
            list.add(new ATTRIB_LABEL(nullptr, "RegistrationThreshold 0.01_1", nullptr));
            list.add(new ATTRIB_LABEL(nullptr, "systemTranslation 1.00000000,2.00000000,3.00000000", nullptr));
            list.add(new ATTRIB_LABEL(nullptr, "Standard_Dished_End a\\b", nullptr));
            list.add(new ATTRIB_LABEL(nullptr, "relativePathToScans ..\\scans", nullptr));
        });
        // Adds the nodes of the tree below the root, so the viewpoint and the scan are saved
        // without being listed one by one.
        window.getRootNode()->collectSaveEntities(list, 0);
        GroupNode* group = nullptr;
        api_make_group_node(scan->getAcisNode(), nullptr, "G", 0, 20, 1, group);
        list.add(group);
        BODY* member = nullptr;
        api_make_cuboid(1, 1, 1, member);
        // The attribute attaches itself to the body given as its first argument, so the pointer is
        // not kept. It ties the cuboid to the scan's node and to the group.
        runSolidApi([&](outcome&) { new ATTRIB_NODE_PTR(member, scan->getAcisNode(), 7, "pipe", group); });
        list.add(member);
        // A node of a level the tree has not: its body is adopted as lost.
        AcisNode* odd = nullptr;
        api_node_create(0, 0, 0, 0, 0, 0, 5, nullptr, "odd", odd);
        list.add(odd);
        BODY* orphan = nullptr;
        api_make_cuboid(1, 2, 3, orphan);
        runSolidApi([&](outcome&) { new ATTRIB_NODE_PTR(orphan, odd, 6, "orphan", nullptr); });
        list.add(orphan);
        // Has to happen inside the block, while the nodes in the list still exist.
        save_entity_list_to_string(out, text ? TRUE : FALSE, list);
    }
    api_stop_modeller();
    return out;
}

// Puts the form byte in front that the target reads first, 0 for text and 1 for binary: text "ab"
// becomes the bytes 0, 'a', 'b'. The string is built from a count and a character because a
// literal would end at the zero.
std::vector<std::uint8_t> withForm(bool text, const std::string& bytes)
{
    std::string input(1, text ? '\0' : '\1');
    input += bytes;
    return std::vector<std::uint8_t>(input.begin(), input.end());
}
}  // namespace

TEST_F(ProjectFileCorpus, SeedsGiveTheirStatus)
{
    const std::string textModel = seedModel(true);
    const std::string binaryModel = seedModel(false);
    ASSERT_FALSE(textModel.empty());
    // Both forms are tried whole and cut short. The cut is made before the form byte is added, so
    // a shortened input is still read in its own form. The last case lacks even that byte.
    const std::vector<std::pair<std::vector<std::uint8_t>, int>> cases = {
        {withForm(true, textModel), SatRead},
        {withForm(false, binaryModel), SatRead},
        {withForm(true, textModel.substr(0, textModel.size() * 2 / 3)), SatRestoreFailed},
        {withForm(false, binaryModel.substr(0, 30)), SatRestoreFailed},
        {withForm(true, "not a model"), SatRestoreFailed},
        {{}, SatRestoreFailed},
    };
    // For the empty case data() may be null, with a size of 0.
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(project_file_case::readAndRebuild(cases[i].first.data(), cases[i].first.size()), cases[i].second)
            << i;
}

TEST_F(ProjectFileCorpus, KeptInputsReadBack)
{
    const std::map<std::string, int> expected = {
        {"model_text", SatRead}, {"model_binary", SatRead}, {"model_truncated", SatRestoreFailed},
        {"model_primitives", SatRead}};
    const fs::path dir = corpusDirectory();
    ASSERT_TRUE(fs::is_directory(dir)) << "no corpus at " << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::vector<std::uint8_t> bytes = readBytes(entry.path());
        const int status = project_file_case::readAndRebuild(bytes.data(), bytes.size());
        // Inputs not named above may give either status, but nothing else; the named ones are held
        // to theirs below.
        EXPECT_TRUE(status == SatRead || status == SatRestoreFailed) << entry.path().filename();
        const auto known = expected.find(entry.path().filename().string());
        if (known != expected.end()) {
            EXPECT_EQ(status, known->second) << entry.path().filename();
        }
        ++files;
    }
    // A lower bound, so new inputs can be added to the folder without changing the test.
    EXPECT_GE(files, static_cast<int>(expected.size()));
}

// The kept model of clouds, a sphere and a plane with its plan reaches the
// sphere and plane classes themselves, not only the generic rebuild.
TEST_F(ProjectFileCorpus, PrimitivesSeedRebuildsItsSphereAndPlane)
{
    const std::vector<std::uint8_t> bytes = readBytes(corpusDirectory() / "model_primitives");
    // Stops here if the seed is missing, since an unreadable file would otherwise go on as an
    // empty input.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(project_file_case::readAndRebuild(bytes.data(), bytes.size()), SatRead);
    EXPECT_EQ(project_file_case::rebuildCounts().spheres, 1);
    EXPECT_EQ(project_file_case::rebuildCounts().planes, 1);
}

// Writes the seeds when PROJECT_FILE_WRITE_CORPUS names a folder.
TEST_F(ProjectFileCorpus, WriteSeeds)
{
    const char* out = std::getenv("PROJECT_FILE_WRITE_CORPUS");
    // An ordinary run leaves the variable unset and so writes nothing.
    if (out == nullptr) GTEST_SKIP() << "PROJECT_FILE_WRITE_CORPUS not set";
    const fs::path dir(out);
    fs::create_directories(dir);
    const std::string textModel = seedModel(true);
    auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream file(dir / name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("model_text", withForm(true, textModel));
    write("model_binary", withForm(false, seedModel(false)));
    // Half of the text with its form byte still in front. The model_primitives seed is not among
    // those written here, so it has to be kept by other means.
    write("model_truncated", withForm(true, textModel.substr(0, textModel.size() / 2)));
}

