// The model report fuzz target's kept inputs, read back through its case.

#include "fuzz/model_report_case.h"

#include "modeller/model/tests/window/ModelTreeFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Passes the raw bytes of each entry in the corpus directory to readModelReport and requires a
// result that is not negative. For the three seeds known by file name the exact result is required
// too, so other inputs can be added to the directory without touching the table.
TEST(ModelReportCorpus, KeptReportsParseAlikeInImportAndViewer)
{
    ASSERT_NE(testApplication(), nullptr);
    const fs::path dir = fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "model_report";
    ASSERT_TRUE(fs::is_directory(dir)) << "no corpus at " << dir;
    const std::map<std::string, int> seeds = {
        {"station_report", 1}, {"unclosed_viewpoint", 0}, {"crlf_short_matrix", 2}};
    size_t named = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const int kept = model_report_case::readModelReport(bytes.data(), bytes.size());
        EXPECT_GE(kept, 0) << entry.path();
        const auto seed = seeds.find(entry.path().filename().string());
        if (seed != seeds.end()) {
            EXPECT_EQ(kept, seed->second) << seed->first;
            ++named;
        }
    }
    // Counts the seeds that were met, so a seed deleted or renamed in the directory fails the test
    // instead of being passed over.
    EXPECT_EQ(named, seeds.size());
}

}  // namespace
