// The kept inputs of the project file fuzz target read back as the target
// reads them: every one ends in a status, and the seeds named here in the
// one they must give.

#include "fuzz/project_file_case.h"
#include "fuzz/project_file_seeds.h"

#include "core/SeamStatus.h"
#include "modeller/model/ModelRebuild.h"
#include "modeller/solids/SolidRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {
namespace fs = std::filesystem;

fs::path corpusDirectory()
{
    return fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "project_file";
}

std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ProjectFileCorpus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(registerSolidClasses(), 14);
        project_file_case::setUp();
    }
    void TearDown() override
    {
        restoreDefaultFactories();
        componentTypeFromNameHook() = nullptr;
        setMessageCallback(nullptr);
        clearCipherKeys();
    }
};

}  // namespace

using project_file_seeds::seedModel;
using project_file_seeds::withForm;

TEST_F(ProjectFileCorpus, SeedsGiveTheirStatus)
{
    const std::string textModel = seedModel(true);
    const std::string binaryModel = seedModel(false);
    ASSERT_FALSE(textModel.empty());
    const std::vector<std::pair<std::vector<std::uint8_t>, int>> cases = {
        {withForm(true, textModel), SatRead},
        {withForm(false, binaryModel), SatRead},
        {withForm(true, textModel.substr(0, textModel.size() * 2 / 3)), SatRestoreFailed},
        {withForm(false, binaryModel.substr(0, 30)), SatRestoreFailed},
        {withForm(true, "not a model"), SatRestoreFailed},
        {{}, SatRestoreFailed},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(project_file_case::readAndRebuild(cases[i].first.data(), cases[i].first.size()), cases[i].second)
            << i;
}

TEST_F(ProjectFileCorpus, AModelRebuiltWithoutItsObjectFactoriesSaysSo)
{
    // A program that never gave the rebuild its factories would open every
    // model empty: the run log names the missing slot instead of nothing.
    std::ostringstream notes;
    startUnsetSeamNotes(&notes, nullptr);
    bodyObjectFactory() = nullptr;
    groupObjectFactory() = nullptr;
    const std::vector<std::uint8_t> bytes = withForm(true, seedModel(true));
    EXPECT_EQ(project_file_case::readAndRebuild(bytes.data(), bytes.size()), SatRead);
    startUnsetSeamNotes(nullptr, nullptr);
    EXPECT_NE(notes.str().find("setDefaultObjectFactories"), std::string::npos) << notes.str();
}

TEST_F(ProjectFileCorpus, KeptInputsReadBack)
{
    const std::map<std::string, int> expected = {
        {"model_text", SatRead}, {"model_binary", SatRead}, {"model_truncated", SatRestoreFailed}, {"model_primitives", SatRead}};
    const fs::path dir = corpusDirectory();
    ASSERT_TRUE(fs::is_directory(dir)) << "no corpus at " << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::vector<std::uint8_t> bytes = readBytes(entry.path());
        const int status = project_file_case::readAndRebuild(bytes.data(), bytes.size());
        EXPECT_TRUE(status == SatRead || status == SatRestoreFailed) << entry.path().filename();
        const auto known = expected.find(entry.path().filename().string());
        if (known != expected.end()) {
            EXPECT_EQ(status, known->second) << entry.path().filename();
        }
        ++files;
    }
    EXPECT_GE(files, static_cast<int>(expected.size()));
}

// The kept model of clouds, a sphere and a plane with its plan reaches the
// sphere and plane classes themselves, not only the generic rebuild.
TEST_F(ProjectFileCorpus, PrimitivesSeedRebuildsItsSphereAndPlane)
{
    const std::vector<std::uint8_t> bytes = readBytes(corpusDirectory() / "model_primitives");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(project_file_case::readAndRebuild(bytes.data(), bytes.size()), SatRead);
    EXPECT_EQ(project_file_case::rebuildCounts().spheres, 1);
    EXPECT_EQ(project_file_case::rebuildCounts().planes, 1);
}

// A damaged file whose pipe names itself as its group: the pipe is rebuilt
// at the top of its node, where the tree reaches (and later frees) it.
TEST_F(ProjectFileCorpus, ABodyNamedAsItsOwnGroupIsRebuiltWhereTheTreeReachesIt)
{
    const std::vector<std::uint8_t> bytes = readBytes(corpusDirectory() / "body_its_own_group");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(project_file_case::readAndRebuild(bytes.data(), bytes.size()), SatRead);
    EXPECT_EQ(project_file_case::rebuildCounts().reached, 4);
}
