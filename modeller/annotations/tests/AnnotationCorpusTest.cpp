// The fuzz targets' kept inputs, read back through the same cases.

#include "fuzz/annotation_database_case.h"
#include "fuzz/annotations_file_case.h"

#include "modeller/model/tests/DocumentFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Climbs two levels from the test data folder: /r/tests/data leads to /r/fuzz/corpus and the name
// below it.
fs::path corpusDirectory(const char* name)
{
    return fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / name;
}

std::vector<uint8_t> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs each kept input through the fuzz target's own case function, whose result is a count,
// negative for failure. Inputs listed in seeds must give exactly the count listed; the others just
// must not fail.
template <typename Read>
void readCorpus(const char* name, Read read, const std::map<std::string, int>& seeds)
{
    const fs::path dir = corpusDirectory(name);
    // In a void helper this ends readCorpus alone, before the directory iterator could throw on a
    // missing folder.
    ASSERT_TRUE(fs::is_directory(dir)) << "no corpus at " << dir;
    size_t named = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::vector<uint8_t> bytes = readBytes(entry.path());
        const int kept = read(bytes.data(), bytes.size());
        EXPECT_GE(kept, 0) << entry.path();
        const auto seed = seeds.find(entry.path().filename().string());
        if (seed != seeds.end()) {
            EXPECT_EQ(kept, seed->second) << seed->first;
            ++named;
        }
    }
    // Notices a listed seed that was deleted or renamed, which the loop would pass over silently.
    EXPECT_EQ(named, seeds.size());
}

TEST(AnnotationCorpus, KeptAnnotationsFilesReadAndRewriteAlike)
{
    // Keys are file names in the corpus folder, so renaming an input means changing them here.
    readCorpus("annotations_file", &annotations_file_case::readAnnotationsFile,
               {{"6f77a7464430b99dab168e215a31f7bc1befd26f", 2}, {"e706b08c252106dadb1048945fc11c4192a99168", 1}});
}

TEST(AnnotationCorpus, KeptDatabasesLoadWhatTheyCan)
{
    // The widget application of the other tests, not the case's plain one.
    ASSERT_NE(documentTestApplication(), nullptr);
    readCorpus("annotation_database", &annotation_database_case::readDatabase,
               {{"f33f7db067ed96a76f8b79588faaa441f2582a40", 1}});
}

}
