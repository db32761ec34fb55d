// The kept inputs of the catalogue file and rule formula fuzz targets read
// back as the targets read them: every one ends, and the seeds named here
// give the counts they must.

#include "fuzz/catalogue_file_case.h"
#include "fuzz/rule_formula_case.h"

#include "modeller/components/tests/CatalogueFixture.h"

#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "core/NativePath.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

fs::path corpusDirectory(const char* name)
{
    return fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / name;
}

std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CatalogueFileCorpus : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testApplication(); }
    void SetUp() override
    {
        previous = setCatalogueWarningEntry(nullptr);
        // The case installs its own key-string lookup; the program's comes back after.
        previousLookup = setComponentKeyStringLookup(nullptr);
        setComponentKeyStringLookup(previousLookup);
        catalogue_file_case::setUp();
    }
    void TearDown() override
    {
        setProgramDirectory("");
        setCatalogueWarningEntry(previous);
        setComponentKeyStringLookup(previousLookup);
        clearCipherKeys();
    }
    CatalogueWarningEntry previous = nullptr;
    ComponentKeyStringLookup previousLookup = nullptr;
};

TEST_F(CatalogueFileCorpus, KeptInputsEndInACount)
{
    // A flange catalogue: three names, four dimensions, two of five rules
    // evaluate, one standards table; files without a first component are not kept; undecipherable
    // values are read as errors.
    const std::map<std::string, int> seeds = {
        {"206a1092bc9a8ba3036d7c766848459986366fd3", 11},
        {"fbebc01f5d884af03a155cc1d9b02db371467380", 0},
        {"b14651f87291cafc6347d4dfda802a95cb5b0eb7", 0},
        {"88a8f8fb5dbc6fd1d3eb0a27d615cd89f2c4def8", 7},
    };
    const fs::path dir = corpusDirectory("catalogue_file");
    ASSERT_TRUE(fs::is_directory(dir)) << "no corpus at " << dir;
    std::size_t named = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::vector<std::uint8_t> bytes = readBytes(entry.path());
        const int count = catalogue_file_case::readCatalogue(bytes.data(), bytes.size());
        EXPECT_GE(count, 0);
        const auto seed = seeds.find(entry.path().filename().string());
        if (seed != seeds.end()) {
            EXPECT_EQ(count, seed->second) << seed->first;
            ++named;
        }
    }
    EXPECT_EQ(named, seeds.size());
}

// The test catalogue, written by the fixture builder, reads the same way.
TEST_F(CatalogueFileCorpus, FixtureCatalogueReadsThroughTheCase)
{
    QTemporaryDir folder;
    const std::string path = fixturePath(folder.path().toStdString(), "component.sq");
    ASSERT_TRUE(CatalogueFixture::componentCatalogue().write(path));
    const std::vector<std::uint8_t> bytes = readBytes(nativePath(path));
    EXPECT_EQ(catalogue_file_case::readCatalogue(bytes.data(), bytes.size()), 85);
    // Cut short, the same file is never kept whole and never crashes.
    for (std::size_t cut : {std::size_t{0}, std::size_t{100}, bytes.size() / 3, bytes.size() - 1})
        EXPECT_GE(catalogue_file_case::readCatalogue(bytes.data(), cut), 0) << cut;
}

TEST(RuleFormulaCorpus, KeptFormulasAgreeWithTheirTexts)
{
    const fs::path dir = corpusDirectory("rule_formula");
    ASSERT_TRUE(fs::is_directory(dir)) << "no corpus at " << dir;
    std::size_t seen = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::vector<std::uint8_t> bytes = readBytes(entry.path());
        const rule_formula_case::Outcome outcome = rule_formula_case::evaluate(bytes.data(), bytes.size());
        EXPECT_TRUE(outcome.consistent) << entry.path().filename();
        ++seen;
    }
    EXPECT_GT(seen, 0u);
}

}  // namespace
