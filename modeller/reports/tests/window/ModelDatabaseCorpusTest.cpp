// The model database fuzz target's kept inputs, read back through its case.

#include "fuzz/model_database_case.h"

#include "modeller/model/tests/window/ModelTreeFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(ModelDatabaseCorpus, KeptDatabasesRebuildWhatTheyHold)
{
    ASSERT_NE(testApplication(), nullptr);
    const fs::path dir = fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "model_database";
    ASSERT_TRUE(fs::is_directory(dir)) << "no corpus at " << dir;
    // The viewpoints each seed's two readings add: an exported model's two,
    // the viewpoints read before a key that points nowhere, none from
    // bytes that are no database.
    const std::map<std::string, int> seeds = {
        {"exported_model", 2}, {"tangled_keys", 1}, {"nan_matrices", 2}, {"empty", 0}};
    size_t named = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const int added = model_database_case::readModelDatabase(bytes.data(), bytes.size());
        EXPECT_GE(added, 0) << entry.path();
        const auto seed = seeds.find(entry.path().filename().string());
        if (seed != seeds.end()) {
            EXPECT_EQ(added, seed->second) << seed->first;
            ++named;
        }
    }
    EXPECT_EQ(named, seeds.size());
}

}  // namespace
