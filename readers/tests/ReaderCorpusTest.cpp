// Every kept fuzz input of the four readers, read back: each conversion and
// description ends with one of its program's codes and never crashes; the
// seeds whose outcome is known are checked for it.

#include "ReaderTestSupport.h"

#include "platform/FaroScanLibrary.h"
#include "platform/Riegl3ddLibrary.h"
#include "readers/PyxCalder.h"
#include "readers/PyxDunmore3DD.h"
#include "readers/PyxDunmoreRXP.h"
#include "readers/PyxElvetta.h"

#include <map>
#include <set>
#include <sstream>

namespace {

// The codes expected of one seed. They differ where convert refuses an empty grid with 2 while
// describe can still print its sizes and gives 0.
struct Outcome {
    int convert;
    int describe;
};

template <class Reader>
void readCorpus(const std::string& name, const std::set<int>& codes,
                const std::map<std::string, Outcome>& known)
{
    const std::filesystem::path dir = std::filesystem::path(FUZZ_CORPUS_DIR) / name;
    // A failed ASSERT returns from this helper only, which is why it has to be void.
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    TempDir out;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string input = entry.path().string();
        const std::string file = entry.path().filename().string();
        std::ostringstream sink;
        std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
        int converted, described;
        {
            Reader reader(input, out.file("grid.xyz"), true);
            converted = reader.convert();
        }
        {
            // A new reader, so that nothing carries over from the conversion.
            Reader reader(input, std::string(), false);
            described = reader.describe();
        }
        // Put back before sink goes out of scope, or std::cout would be left with a dead buffer.
        std::cout.rdbuf(old);
        EXPECT_TRUE(codes.count(converted)) << file << " " << converted;
        EXPECT_TRUE(codes.count(described)) << file << " " << described;
        // Files outside the map only need an allowed code, so an input can be added without an
        // entry.
        if (const auto it = known.find(file); it != known.end()) {
            EXPECT_EQ(converted, it->second.convert) << file;
            EXPECT_EQ(described, it->second.describe) << file;
        }
        // Keeps one input's grid from being there for the next; remove accepts a missing file, as
        // after a refused conversion.
        std::filesystem::remove(out.file("grid.xyz"));
        ++files;
    }
    // Guards against a thinned folder, where the loop would check little: Calder's five seeds ask
    // for at least five files.
    EXPECT_GE(files, int(known.size()));
}

}  // namespace

TEST(ReaderCorpus, Calder)
{
    registerFaroScanLibrary();
    readCorpus<PyxCalder>("calder_reader", {0, 1, 2, 3, 5, 7},
                          {{"grey-3x4.fls", {0, 0}}, {"colour-2x3.fls", {0, 0}}, {"empty-0x2.fls", {2, 0}}, {"maker-header.fls", {3, 7}}, {"wrapping-size.fls", {3, 7}}});
}

TEST(ReaderCorpus, Brisant)
{
    // Targets without a line start open a line themselves, so no-line-start converts; magic-only
    // has none and is refused with 2.
    readCorpus<PyxDunmoreRXP>("brisant_reader", {0, 2, 5, 7},
                              {{"three-lines.rxp", {0, 0}}, {"no-line-start.rxp", {0, 0}}, {"magic-only.rxp", {2, 0}}, {"infinite-reflectance.rxp", {0, 0}}});
}

TEST(ReaderCorpus, Dunmore)
{
    registerRiegl3ddLibrary();
    // One side of zero is enough for a refusal, however large the other is.
    readCorpus<PyxDunmore3DD>("dunmore_reader", {0, 1, 2, 3, 5, 7},
                              {{"ready-2x3.3dd", {0, 0}}, {"waiting-1x2.3dd", {7, 7}}, {"empty-0x0.3dd", {2, 0}}, {"empty-0xmax.3dd", {2, 0}}, {"empty-maxx0.3dd", {2, 0}}});
}

TEST(ReaderCorpus, Elvetta)
{
    // These four are all the codes that this reader's convert and describe return.
    readCorpus<PyxElvetta>("elvetta_reader", {0, 2, 5, 7},
                           {{"scan-2x3.ptz", {0, 0}}, {"scan-1x1.ptz", {0, 0}}, {"empty-0x4.ptz", {2, 0}}, {"empty-0xmax.ptz", {2, 0}}, {"empty-maxx0.ptz", {2, 0}}, {"wrapping-size.ptz", {7, 7}}});
}
