/*
 * Exercises a mask that keeps one bit per pixel in 32-bit words: single pixels, combining,
 * cropping, the row search and three record formats. Records are written to memory, sometimes
 * damaged or byte-swapped there, and read into a second mask for comparison. Two things are shared
 * by the whole process: the message hook, which a helper installs and removes, and the running id,
 * which tests therefore compare with the value read just before. The last test makes and drops
 * masks on four threads to check that living masks never share an id.
 */
#include "scan/masks/ImageMask.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <sstream>

namespace {

// Catches the text of mask messages while an instance is alive. The hook is a plain function
// pointer and can't carry an object, so the text is static and instances must not overlap.
struct MaskMessages {
    static inline std::string last;
    static int hook(const char* text, int)
    {
        last = text;
        return 1;
    }
    MaskMessages()
    {
        ImageMask::setMessageHook(hook);
        last.clear();
    }
    // Taking the hook out keeps messages from later tests from landing here.
    ~MaskMessages() { ImageMask::setMessageHook(nullptr); }
};

QByteArray compressedRecord(const ImageMask& mask)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // A fixed version keeps the record layout independent of the Qt release in use; the tests that
    // read an undamaged record back set the same one.
    out.setVersion(QDataStream::Qt_3_3);
    mask.writeCompressedToStream(out);
    return bytes;
}

}  // namespace

TEST(ImageMask, BitsAreMostSignificantFirst)
{
    ImageMask mask("m", DeletionMask, 33, 1, true, true);
    // 33 pixels need 33 bits, one more than a word holds. Pixel 32 is therefore the first of the
    // second word and sits in its top bit, 0x80000000.
    EXPECT_EQ(mask.getWordCount(), 2);
    mask.setAll(0);
    mask.setPixel(0, 32);
    EXPECT_EQ(mask.getWords()[1], 0x80000000u);
    EXPECT_EQ(mask.testPixel(0, 32), 1);
    mask.clearBit(32);
    EXPECT_EQ(mask.getWords()[1], 0u);
    // Outside the mask nothing is read or written.
    mask.setPixel(5, 5);
    EXPECT_EQ(mask.testPixel(5, 5), 0);
}

TEST(ImageMask, Combinations)
{
    MaskMessages messages;
    ImageMask a("a", DeletionMask, 4, 2, true, true), b("b", ClipMask, 4, 2, true, true);
    a.clearPixel(0, 1);
    b.clearPixel(1, 3);
    ImageMask both = a;
    // Despite its sign, this operator joins the cleared pixels: one that is clear in either mask
    // ends up clear, which on the bits is an AND.
    both |= b;
    EXPECT_EQ(both.testPixel(0, 1), 0);
    EXPECT_EQ(both.testPixel(1, 3), 0);
    ImageMask either = a;
    // The true OR of the bits: each mask has the other's cleared pixel set, so both pixels come
    // back set.
    either.realBitwiseOr(b);
    EXPECT_EQ(either.testPixel(0, 1), 1);
    EXPECT_EQ(either.testPixel(1, 3), 1);
    // The operator returns a mask on the heap that the caller has to delete, including the empty
    // NullMask it gives for different sizes.
    ImageMask* made = a | b;
    EXPECT_STREQ(made->getImageName(), "(Created with bitwise-or |.)");
    EXPECT_EQ(made->getType(), CombinedOredMask);
    EXPECT_EQ(made->testPixel(1, 3), 0);
    delete made;

    ImageMask small("s", DeletionMask, 2, 2, true, true);
    a |= small;
    EXPECT_EQ(messages.last, "ImageMask::operator|=() ==> Attempting to bitwise-or two masks with different sizes!!");
    ImageMask* none = a | small;
    EXPECT_EQ(none->getType(), NullMask);
    EXPECT_STREQ(none->getTypeName(), "NullMask");
    EXPECT_EQ(none->getWidth(), 0);
    delete none;
    // The refused combination left the pixel cleared at the start as it was.
    EXPECT_EQ(a.testPixel(0, 1), 0);
}

TEST(ImageMask, PartialAndSubsample)
{
    MaskMessages messages;
    ImageMask source("src", DeletionMask, 8, 4, true, true);
    source.clearPixel(1, 2);
    ImageMask part;
    // The box is left, top, right, bottom with the far ends excluded, so columns 1 to 5 and rows 0
    // to 1 give 5 by 2.
    part.getPartial(source, 1, 0, 6, 2, true);
    EXPECT_EQ(part.getWidth(), 5);
    EXPECT_EQ(part.getHeight(), 2);
    // Ten box bits then 22 padding ones; box pixel (1, 1) is the cleared one.
    EXPECT_EQ(part.getWords()[0], 0xFFFFFFFFu & ~(0x80000000u >> 6));
    ImageMask bad;
    // The right end 10 lies beyond the source's 8 columns.
    bad.getPartial(source, 5, 0, 10, 2, false);
    EXPECT_EQ(messages.last, "ImageMask::getPartial() ==> Attempting to extract partial mask with invalid dimensions!!");
    ImageMask big("b", DeletionMask, 10, 7, true, true);
    big.subsample(3);
    EXPECT_EQ(big.getWidth(), 2);
    EXPECT_EQ(big.getHeight(), 2);
}

TEST(ImageMask, CompressedRecordRoundTrip)
{
    ImageMask mask("scan", DeletionMask, 640, 480, true, false);
    mask.clearPixel(100, 200);
    const QByteArray bytes = compressedRecord(mask);
    // 640 x 480 bits are 38400 bytes; a nearly uniform mask has to shrink to less than a quarter
    // of that.
    EXPECT_LT(bytes.size(), 38400 / 4);
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_3_3);
    ImageMask back;
    ASSERT_EQ(back.readCompressedFromStream(in), 0);
    EXPECT_EQ(back.getWidth(), 640);
    EXPECT_EQ(back.getType(), DeletionMask);
    EXPECT_FALSE(back.isVisible());
    // The row and column differ so that mixing them up would show, and the neighbour checked next
    // shows that only the one pixel is clear.
    EXPECT_EQ(back.testPixel(100, 200), 0);
    EXPECT_EQ(back.testPixel(100, 201), 1);
    EXPECT_STREQ(back.getImageName(), "scan");
}

TEST(ImageMask, CompressedRecordForcesVisibility)
{
    struct Case {
        int type;
        bool visibleOnFile;
        bool visible;
    };
    // For the first two types the type overrides the stored flag, in opposite directions; ClipMask
    // keeps what was stored.
    for (const Case& c : {Case{TooFarMask, true, false}, Case{PartialMask, false, true}, Case{ClipMask, false, false}}) {
        ImageMask mask("m", c.type, 4, 4, true, c.visibleOnFile);
        const QByteArray bytes = compressedRecord(mask);
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_3_3);
        ImageMask back;
        ASSERT_EQ(back.readCompressedFromStream(in), 0);
        EXPECT_EQ(back.isVisible(), c.visible) << c.type;
    }
}

TEST(ImageMask, DamagedCompressedRecordsAnswer29)
{
    ImageMask mask("m", DeletionMask, 64, 64, true, true);
    QByteArray bytes = compressedRecord(mask);
    const int words = 4 + 256 + 16;       // the word count
    const int zlibHeader = 4 + 256 + 24;  // first byte of the block
    // Numbers are stored high byte first, so 0x7F in the first byte of the count claims over two
    // billion words where 64 x 64 pixels need 128. A zero first byte is no valid zlib header, so
    // the block can't be unpacked.
    for (const auto& damage : {std::pair{words, char(0x7F)}, std::pair{zlibHeader, char(0x00)}}) {
        // Each round damages its own copy, so the two faults are tested apart.
        QByteArray broken = bytes;
        broken[damage.first] = damage.second;
        QDataStream in(broken);
        in.setVersion(QDataStream::Qt_3_3);
        ImageMask back;
        EXPECT_EQ(back.readCompressedFromStream(in), 29);
    }
    // Cutting off the last five bytes leaves the compressed block incomplete.
    QDataStream in(bytes.left(bytes.size() - 5));
    ImageMask back;
    EXPECT_EQ(back.readCompressedFromStream(in), 29);
}

TEST(ImageMask, PlainRecordKeepsOnlyTheFillFlag)
{
    ImageMask mask("plain", ClipMask, 3, 3, false, true);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        mask.writeToStream(out);
    }
    // Nine pixels fit in one 32-bit word, so the record has 288 bytes.
    EXPECT_EQ(bytes.size(), 4 + 256 + 20 + 4 + 4);
    QDataStream in(bytes);
    ImageMask back;
    ASSERT_TRUE(back.readFromStream(in));
    EXPECT_TRUE(back.isActive());  // flags 2: any set bit makes it active
    EXPECT_EQ(back.getType(), ClipMask);
}

TEST(ImageMask, BinaryRecordWithSwappedBytes)
{
    ImageMask mask("grid", ThinPointsMask, 5, 3, true, true);
    mask.clearPixel(2, 4);
    std::stringstream stream;
    mask.writeRecord(stream);
    // 15 pixels take one word after 273 bytes of head.
    EXPECT_EQ(stream.str().size(), 273u + 4 * 1);
    ImageMask back;
    ASSERT_TRUE(back.readRecord(stream, false));
    EXPECT_EQ(back.getType(), ThinPointsMask);
    EXPECT_EQ(back.testPixel(2, 4), 0);
    // The same record from a machine of the other order.
    std::stringstream out;
    mask.writeRecord(out);
    std::string bytes = out.str();
    // Reverses the four bytes of each 32-bit number: three after the 256-byte name, one at 269 and
    // the pixel word at 273. The byte at 268 stands alone and has no order to swap.
    for (size_t at : {256u, 260u, 264u, 269u, 273u})
        std::swap(bytes[at], bytes[at + 3]), std::swap(bytes[at + 1], bytes[at + 2]);
    std::stringstream in(bytes);
    ImageMask other;
    ASSERT_TRUE(other.readRecord(in, true));
    EXPECT_EQ(other.getWidth(), 5);
    EXPECT_EQ(other.testPixel(2, 4), 0);
    EXPECT_EQ(other.testPixel(2, 3), 1);
}

TEST(ImageMask, RunningIdsAndDescription)
{
    const int before = ImageMask::getLastId();
    {
        ImageMask a("dir\\scan.wzc", DeletionMask, 1, 1, true, true);
        EXPECT_EQ(a.getId(), before + 1);
        // Only the part of the name after the last backslash goes into the description.
        EXPECT_EQ(std::string(a.getDescription()), "DeletionMask ; " + std::to_string(before + 1) + " ; scan.wzc");
        ImageMask unknown(nullptr, DeletionMask, 1, 1, true, true);
        EXPECT_NE(std::string(unknown.getDescription()).find("(XYZim unknown.)"), std::string::npos);
    }
    // The two masks go in reverse order of creation, before + 2 and then before + 1, so each is
    // the newest when it goes and both ids are given back.
    EXPECT_EQ(ImageMask::getLastId(), before);
}

// The first set or clear pixel of a row found a word at a time is the one
// testPixel finds a pixel at a time: rows crossing word boundaries, masks
// whose rows do not start on a word, starts before the row and ends past
// it, where pixels read as clear.
TEST(ImageMask, FindInRowAgreesWithTestPixel)
{
    struct Case {
        int width, height;
        unsigned seed;
        int fill;  // 0 clear, 1 set, 2 random, 3 runs of random lengths
    };
    const Case cases[] = {{1, 3, 1, 2}, {31, 4, 2, 2}, {32, 3, 3, 3}, {33, 5, 4, 2}, {70, 4, 5, 3}, {100, 3, 6, 1}, {100, 3, 7, 0}, {65, 6, 8, 3}};
    for (const Case& c : cases) {
        ImageMask mask("m", DeletionMask, c.width, c.height, true, true);
        mask.setAll(0);
        // A small fixed generator makes the pixels depend on the seed alone, so a failing case can
        // be repeated.
        unsigned state = c.seed;
        auto next = [&state] {
            state = state * 1103515245u + 12345u;
            return (state >> 16) & 0x7fffu;
        };
        // Run state lives outside the row loop, so runs continue from one row into the next;
        // lengths of 1 to 40 include some that cover whole words.
        bool on = false;
        int left = 0;
        for (int r = 0; r < c.height; ++r)
            for (int col = 0; col < c.width; ++col) {
                bool set = c.fill == 1;
                if (c.fill == 2)
                    set = next() % 2 != 0;
                if (c.fill == 3) {
                    if (left == 0) {
                        on = !on;
                        left = 1 + int(next() % 40);
                    }
                    --left;
                    set = on;
                }
                if (set)
                    mask.setPixel(r, col);
            }
        // One row above and one below the mask are searched too; all their pixels read as clear.
        for (int r = -1; r <= c.height; ++r)
            for (int from = -2; from <= c.width + 2; ++from)
                for (const int end : {0, from + 1, c.width / 2, c.width, c.width + 3})
                    for (const bool set : {true, false}) {
                        // The slow reference: when nothing matches the answer is end itself, even
                        // if end lies before from. In the 100-wide mask with all pixels set, a
                        // search for a clear pixel up to 103 stops at 100, the first column past
                        // the row.
                        int expected = end;
                        for (int col = std::max(from, 0); col < end; ++col)
                            if ((mask.testPixel(r, col) != 0) == set) {
                                expected = col;
                                break;
                            }
                        EXPECT_EQ(mask.findInRow(r, from, end, set), expected)
                            << c.width << "x" << c.height << " row " << r << " from " << from << " end " << end
                            << (set ? " set" : " clear");
                    }
    }
}

// Scans on several threads make and let go masks at once: no two masks
// alive at the same time share an id, and each one's description names its
// own. The newest mask still gives its id back when it goes.
TEST(ImageMask, MasksMadeOnSeveralThreadsAtOnceHaveIdsOfTheirOwn)
{
    std::mutex liveLock;
    // The ids of masks now alive; liveLock guards it across the threads, while the two counters
    // are atomic and need no lock.
    std::set<int> live;
    std::atomic<int> shared = 0, wrongDescriptions = 0;
    auto work = [&](int seed) {
        std::vector<std::unique_ptr<ImageMask>> held;
        for (int k = 0; k < 4000; ++k) {
            // Two steps of three make a mask and the third drops one, so the number held keeps
            // growing; the seed shifts this rhythm from thread to thread.
            if ((k + seed) % 3 != 2 || held.empty()) {
                auto mask = std::make_unique<ImageMask>("scan.wzc", DeletionMask, 8, 4, true, true);
                const std::string own = " ; " + std::to_string(mask->getId()) + " ; ";
                wrongDescriptions += std::string(mask->getDescription()).find(own) == std::string::npos;
                {
                    const std::lock_guard<std::mutex> hold(liveLock);
                    // An insert that finds the id already present means two living masks share it.
                    shared += !live.insert(mask->getId()).second;
                }
                held.push_back(std::move(mask));
            } else {
                // The newest one or an older one goes.
                const size_t at = (k / 3) % 2 ? held.size() - 1 : 0;
                {
                    const std::lock_guard<std::mutex> hold(liveLock);
                    // The id leaves the set before the mask is destroyed. The other way round,
                    // another thread could be given the freed id and find it still listed, which
                    // would count as a false clash.
                    live.erase(held[at]->getId());
                }
                held.erase(held.begin() + std::ptrdiff_t(at));
            }
        }
        // Declared after held, the lock is released before the remaining masks are destroyed, and
        // by then their ids are already off the list.
        const std::lock_guard<std::mutex> hold(liveLock);
        for (const auto& mask : held)
            live.erase(mask->getId());
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(work, i);
    // Joining comes first so that the counters are final and no thread moves the last id while the
    // checks below read it.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared, 0);
    EXPECT_EQ(wrongDescriptions, 0);

    const int before = ImageMask::getLastId();
    {
        ImageMask newest("scan.wzc", DeletionMask, 8, 4, true, true);
        EXPECT_EQ(newest.getId(), before + 1);
    }
    EXPECT_EQ(ImageMask::getLastId(), before);
    auto older = std::make_unique<ImageMask>("scan.wzc", DeletionMask, 8, 4, true, true);
    ImageMask newer("scan.wzc", DeletionMask, 8, 4, true, true);
    // The older mask has before + 1 and the newer before + 2. Dropping the older one must not
    // lower the last id, or the next mask would get the id of one still alive.
    older.reset();
    EXPECT_EQ(ImageMask::getLastId(), newer.getId());
}
