// Reads back every input kept from fuzzing the PTX conversion, the PTX list
// reading, the check of an added PTX file and the grid listing reader: each
// gives its recorded outcome, never a crash. A file added to a corpus needs
// its line here.

#include "PtxList.h"
#include "PyxPtxRead.h"
#include "SimpleScan.h"

#include "GridFileFixtures.h"
#include "fuzz/ptx_header_check_case.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using gridfixture::TempDir;

namespace {

// The corpora lie under fuzz/corpus, two levels above TEST_DATA_DIR. parent_path() works on the
// text of the path alone, so a slash at the end of the macro would use up one of the two steps.
std::filesystem::path corpus(const char* name)
{
    const std::filesystem::path root = std::filesystem::path(TEST_DATA_DIR).parent_path().parent_path();
    return root / "fuzz" / "corpus" / name;
}

// A file that cannot be opened gives an empty vector, not an error. Callers therefore check the
// size before they index or offset into the bytes.
std::vector<unsigned char> bytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // An iterator does not convert to unsigned char, so these braces pick the vector's range
    // constructor and not its initializer list.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Exactly size bytes are written, with no line end translation, so carriage returns and zero bytes
// of an input arrive unchanged. A size of 0 leaves an empty file.
void write(const std::string& path, const unsigned char* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// Only the last extension counts, so scan.001.xyz is a grid, while the .ptx inputs written into
// the same directory are not.
int gridFiles(const TempDir& dir)
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        n += entry.path().extension() == ".xyz" ? 1 : 0;
    return n;
}

// Every file of the corpus is listed, and every listed file exists.
template <typename Outcome>
void expectListed(const char* name, const std::map<std::string, Outcome>& expected)
{
    const auto dir = corpus(name);
    // ASSERT leaves only this helper, not the test that called it; a missing corpus is reported
    // and the caller still runs its own loop.
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    std::size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        EXPECT_TRUE(expected.count(entry.path().filename().string())) << "no outcome for " << entry.path();
        ++seen;
    }
    // File names in a directory are distinct, so once each name seen is in the map, equal counts
    // mean that no listed file is absent. With three entries and two files, 2 against 3 reports
    // the gap.
    EXPECT_EQ(seen, expected.size());
}

}  // namespace

TEST(ExchangeCorpus, PtxConversionInputsGiveTheirResults)
{
    struct Outcome {
        int result;
        int grids;
    };
    // A negative result does not imply that nothing was written: one-by-n.ptx answers -3 and still
    // leaves one grid. Both numbers are therefore recorded for each input.
    const std::map<std::string, Outcome> expected = {
        {"one-part-colour.ptx", {1, 1}},
        {"two-parts.ptx", {2, 2}},
        {"one-by-n.ptx", {-3, 1}},
        {"bottom-row-translation.ptx", {1, 1}},
        {"size-beyond-text.ptx", {-1, 0}},
        {"crlf-tabs.ptx", {1, 1}},
    };
    expectListed("ptx_convert", expected);
    for (const auto& [file, outcome] : expected) {
        const std::vector<unsigned char> data = bytesOf(corpus("ptx_convert") / file);
        TempDir dir;
        write(dir.file("scan.ptx"), data.data(), data.size());
        // The last argument follows the low bit of the first byte: a text starting with '1' (0x31)
        // passes true, one starting with '2' (0x32) false. The emptiness test comes first because
        // data[0] must not be read from an empty vector.
        PyxPtxRead reader(dir.file("scan.ptx"), dir.file("out.xyz"), !data.empty() && (data[0] & 1));
        // Between the two capture calls stand EXPECTs, not ASSERTs: an early return would leave
        // the capture running, and GoogleTest allows only one stdout capture at a time.
        testing::internal::CaptureStdout();
        EXPECT_EQ(reader.convert(), outcome.result) << file;
        // describe() is asked after convert() and must answer 1 whatever the conversion gave, the
        // negative results included.
        EXPECT_EQ(reader.describe(), 1) << file;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(gridFiles(dir), outcome.grids) << file;
    }
}

TEST(ExchangeCorpus, PtxListInputsGiveTheirGrids)
{
    struct Outcome {
        int result;
        int grids;
    };
    const std::map<std::string, Outcome> expected = {
        {"spanning-scan.bin", {0, 2}},
        {"points-before-sizes.bin", {7, 0}},
        {"three-scans.bin", {0, 3}},
    };
    expectListed("ptx_list", expected);
    for (const auto& [file, outcome] : expected) {
        const std::vector<unsigned char> data = bytesOf(corpus("ptx_list") / file);
        ASSERT_FALSE(data.empty());
        TempDir dir;
        // Split as the fuzz target does: the first byte chooses where.
        const std::size_t size = data.size();
        // The multiplication comes before the division to keep the fraction. For 11 bytes and a
        // first byte of 128, split is 1 + 10 * 128 / 255 = 6: a.ptx gets bytes 1 to 5, b.ptx bytes
        // 6 to 10. A first byte of 0 leaves a.ptx empty, 255 leaves b.ptx empty, and an input of
        // one byte leaves both empty.
        const std::size_t split = size > 1 ? 1 + (size - 1) * data[0] / 255 : 1;
        write(dir.file("a.ptx"), data.data() + 1, split - 1);
        write(dir.file("b.ptx"), data.data() + split, size - split);
        // The order of the two paths matters: b.ptx carries on exactly where a.ptx was cut,
        // possibly in the middle of a line.
        const std::string list = dir.file("a.ptx") + "\n" + dir.file("b.ptx") + "\n";
        write(dir.file("files.ptx"), reinterpret_cast<const unsigned char*>(list.data()), list.size());
        testing::internal::CaptureStdout();
        EXPECT_EQ(convertPtxList(dir.file("files.ptx"), dir.file("grid.xyz")), outcome.result) << file;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(gridFiles(dir), outcome.grids) << file;
    }
}

TEST(ExchangeCorpus, GridListingInputsReadOrAreRefused)
{
    const std::map<std::string, bool> expected = {
        {"three-points.bin", true}, {"too-few-lines.bin", false}, {"negative-size.bin", false}};
    expectListed("simplescan_ascii", expected);
    for (const auto& [file, valid] : expected) {
        const std::vector<unsigned char> data = bytesOf(corpus("simplescan_ascii") / file);
        // Two bytes are needed for the sizes below; without them data.size() - 2 would wrap to a
        // huge count.
        ASSERT_GE(data.size(), 2u);
        TempDir dir;
        write(dir.file("grid.txt"), data.data() + 2, data.size() - 2);
        // Subtracting 8 lets an unsigned byte express negative sizes too: 10 gives 2 and 5 gives
        // -3, within a range of -8 to 247.
        SimpleScan grid(dir.file("grid.txt"), int32_t(data[0]) - 8, int32_t(data[1]) - 8);
        EXPECT_EQ(grid.planesValid(), valid) << file;
    }
}

// The check an added PTX file gets refuses each damaged header with the
// conversion's own reason for refusing the same bytes, and lets the sound
// files in.
TEST(ExchangeCorpus, PtxHeaderCheckInputsAreJudgedAsTheConversionJudgesThem)
{
    // The expected texts name the file without its directory, so they do not depend on the random
    // name of the temporary directory.
    const std::string corrupted = "PTX file corrupted: scan.ptx ";
    const std::string noSizes = " does not begin with its sizes (two whole numbers above 0)";
    // huge_sizes.ptx declares the largest int32_t on both axes. The product, about 4.6e18, still
    // fits 64 bits but not 32.
    const std::map<std::string, std::string> expected = {
        {"seed_2x3.ptx", ""},
        {"seed_two_parts.ptx", ""},
        {"seed_crlf.ptx", ""},
        {"empty.ptx", "PTX file scan.ptx is empty"},
        {"no_sizes.ptx", corrupted + "part 1" + noSizes},
        {"zero_rows.ptx", corrupted + "part 1" + noSizes},
        {"beyond_int32.ptx", corrupted + "part 1" + noSizes},
        {"one_of_size_beyond_int32.ptx", corrupted + "part 1" + noSizes},
        {"one_column_beyond_the_file.ptx", corrupted + "part 2 declares 1 x 502 points, which the file cannot hold"},
        {"ends_in_header.ptx", corrupted + "ends in its header (5 of its 10 lines)"},
        {"header_only.ptx", corrupted + "holds a header but no points"},
        {"truncated.ptx", corrupted + "is truncated (part 1 holds 6 of the 9 points its header declares)"},
        {"huge_sizes.ptx", corrupted + "part 1 declares 2147483647 x 2147483647 points, which the file cannot hold"},
        {"part2_no_sizes.ptx", corrupted + "part 2" + noSizes},
        {"part2_truncated.ptx", corrupted + "is truncated (part 2 holds 3 of the 4 points its header declares)"},
    };
    expectListed("ptx_header_check", expected);
    TempDir dir;
    for (const auto& [name, problem] : expected) {
        const std::vector<unsigned char> bytes = bytesOf(corpus("ptx_header_check") / name);
        testing::internal::CaptureStdout();
        const ptx_header_check_case::Verdict v = ptx_header_check_case::judge(dir.path(), bytes.data(), bytes.size());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(v.problem, problem) << name;
        // The text was compared with the table above; this compares the check's judgement with
        // what the conversion did to the same bytes, both held in the one verdict.
        EXPECT_EQ(ptx_header_check_case::compare(v), ptx_header_check_case::Difference::none)
            << name << ": converted " << v.converted << ", \"" << v.reason << '"';
        // Where no problem is expected, agreement alone is not enough: the conversion must also
        // have given a positive result.
        if (problem.empty()) {
            EXPECT_GT(v.converted, 0) << name;
        }
    }
}
