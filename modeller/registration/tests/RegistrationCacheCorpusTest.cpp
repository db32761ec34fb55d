// The kept inputs of the registration cache fuzz target read back as the
// target reads them, and a cache made by the writers reads back through it.

#include "fuzz/registration_cache_case.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path corpusDirectory()
{
    // Two steps up from TEST_DATA_DIR lead to the directory that holds fuzz. A trailing slash in
    // it would use up one step, since the parent_path of "a/b/" is "a/b".
    return fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "registration_cache";
}

std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    // Stream buffer iterators take the bytes as they are, whitespace included. A file that cannot
    // be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(RegistrationCacheCorpus, KeptInputsReadBack)
{
    const std::map<std::string, bool> expected = {
        {"lists_good", true}, {"lists_count_mismatch", false}, {"lists_empty", false}, {"lists_index_outside", false}, {"lists_no_survey", false}, {"tree_truncated", false}};
    const fs::path dir = corpusDirectory();
    ASSERT_TRUE(fs::is_directory(dir)) << "no corpus at " << dir;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::vector<std::uint8_t> bytes = readBytes(entry.path());
        const bool ok = registration_cache_case::read(bytes.data(), bytes.size());
        // Inputs without an entry in expected are still read, so a crash on one would show, but
        // their answer is not judged.
        if (auto known = expected.find(entry.path().filename().string()); known != expected.end()) {
            EXPECT_EQ(ok, known->second) << entry.path().filename();
        }
        ++files;
    }
    // An empty directory would pass the loop without a single check, so the number of files is
    // tested as well.
    EXPECT_GE(files, static_cast<int>(expected.size()));
}

TEST(RegistrationCacheCorpus, AWrittenCacheReadsBack)
{
    TargetTable survey;
    // A triangle inside, and far targets that hold the survey's extremes.
    const Vector points[] = {Vector(0, 0, 0), Vector(11, 0, 1), Vector(3, 13, -1), Vector(-90, 1, 2),
                             Vector(90, 2, 3), Vector(1, -90, 4), Vector(2, 90, 5), Vector(3, 1, -90),
                             Vector(4, 2, 90)};
    // S1, S2 and S3 have sides of about 11.05, 15.39 and 13.38, all between 10 and 18. The other
    // six stand about 90 out, one at each end of each axis.
    for (int i = 0; i < 9; ++i) {
        const std::string name = "S" + std::to_string(i + 1);
        survey.emplace(name, TargetPos(name, FloatVector(points[i]), FloatVector(), 0));
    }
    // The log is put back right after the search, before an ASSERT can leave the test.
    std::ostream* log = setConstellationLog(nullptr);
    TriangleNames names;
    int count = 0;
    std::unique_ptr<KdTree> tree = findRegistrationTriangles(survey, 10.0, 18.0, names, count);
    setConstellationLog(log);
    ASSERT_NE(tree, nullptr);
    std::ostringstream out(std::ios::binary);
    ASSERT_TRUE(writeKdTree(out, *tree, "Saving Registration Data Stage 1"));
    // The first byte tells the reader what follows: 1 goes before a tree, and 0 before the names
    // further down.
    const std::string bytes = std::string(1, '\x01') + out.str();
    EXPECT_TRUE(registration_cache_case::read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    // Every shorter piece of it is refused without harm.
    for (std::size_t cut = 1; cut < bytes.size(); cut += 7)
        EXPECT_FALSE(registration_cache_case::read(reinterpret_cast<const uint8_t*>(bytes.data()), cut)) << cut;

    // The names file likewise, whole and cut short anywhere but after its
    // last line.
    std::ostringstream text;
    ASSERT_TRUE(writeTriangleNames(text, names));
    // Made from a count and a character, because a literal "\x00" would be taken as an empty C
    // string and the zero byte lost.
    const std::string listBytes = std::string(1, '\x00') + text.str();
    EXPECT_TRUE(registration_cache_case::read(reinterpret_cast<const uint8_t*>(listBytes.data()), listBytes.size()));
    // Cuts fall just behind a newline, so each piece ends in a complete line and lacks at least
    // the last one.
    for (std::size_t cut = 1; cut + 1 < listBytes.size(); ++cut)
        if (listBytes[cut - 1] == '\n') {
            EXPECT_FALSE(registration_cache_case::read(reinterpret_cast<const uint8_t*>(listBytes.data()), cut))
                << cut;
        }
}
