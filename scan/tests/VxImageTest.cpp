/*
 * Drives VxImage and compares what comes back with pixel values that can be worked out from the
 * coordinates. numberedImage makes such an image, written turns it into bytes, and be32 picks
 * single words out of them before a second image reads them back. The record layout follows the
 * global lineStatisticsPresent, so a test that looks at records holds a StatisticsFlag across
 * writing and reading. The later tests compress 90 lines and check which ways of reading, from one
 * thread or several, may change a line's state.
 */
#include "scan/formats/VxImage.h"
#include "scan/masks/ImageMask.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Sets the global lineStatisticsPresent for one scope. The destructor also runs when a failed
// ASSERT returns early, so the setting can't leak into the next test.
struct StatisticsFlag {
    explicit StatisticsFlag(bool on) : saved(lineStatisticsPresent) { lineStatisticsPresent = on; }
    ~StatisticsFlag() { lineStatisticsPresent = saved; }
    bool saved;
};

// An image whose pixel (x, y) holds 100 x + y + 1.
VxImage numberedImage(int sx, int sy)
{
    VxImage image;
    EXPECT_TRUE(image.createRaw(sx, sy, 0));
    for (int x = 0; x < sx; ++x)
        for (int y = 0; y < sy; ++y)
            image.setPixel(x, y, uint32_t(100 * x + y + 1));
    return image;
}

// Writes the image to memory and checks that the call returned 1. The image isn't const because
// writing a raw VxLine leaves it compressed; with maskIsFinal false the rectangles are entered
// into the mask.
QByteArray written(VxImage& image, const LineRectangleList* rectangles = nullptr, ImageMask* mask = nullptr,
                   bool maskIsFinal = true)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_3_3);
    EXPECT_EQ(image.write(out, rectangles, mask, maskIsFinal), 1);
    EXPECT_EQ(out.status(), QDataStream::Ok);
    return bytes;
}

// Most significant byte first, so 00 00 01 02 gives 258. The cast through uint8_t is needed
// because char may be signed: 0xFF would widen to 0xFFFFFFFF and swamp the other bytes.
uint32_t be32(const QByteArray& b, int at)
{
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

}  // namespace

TEST(VxImage, WriteAndReadGiveTheSamePixelsAndTheTablePointsAtEachRecord)
{
    StatisticsFlag flag(true);
    VxImage image = numberedImage(3, 4);
    const QByteArray bytes = written(image);
    // The header holds both sizes and the number of positions, one for each line. Three positions
    // take 12 bytes, so the first record starts at 8 + 4 + 12 = 24.
    EXPECT_EQ(be32(bytes, 0), 3u);
    EXPECT_EQ(be32(bytes, 4), 4u);
    EXPECT_EQ(be32(bytes, 8), 3u);
    // Each position points at its record's mean; the record's length follows 16 bytes on.
    uint32_t expected = 8 + 4 + 12;
    for (int k = 0; k < 3; ++k) {
        const uint32_t pos = be32(bytes, 12 + 4 * k);
        EXPECT_EQ(pos, expected);
        // A record is 16 bytes of statistics, 4 of length and the block itself. With a block of 20
        // bytes at position 24, the next record would start at 64.
        expected = pos + 16 + 4 + be32(bytes, int(pos) + 16);
    }
    EXPECT_EQ(expected, uint32_t(bytes.size()));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_3_3);
    VxImage back;
    ASSERT_EQ(back.read(in, 1), 1);
    EXPECT_TRUE(in.atEnd());
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(back.getLine(x)->getStatus(), VxLine::LineCompressed);
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(back.getPixel(x, y), 100 * x + y + 1);
    }
}

TEST(VxImage, ReadBoxesLoadsTheBoxAndTheClosingLastLine)
{
    StatisticsFlag flag(true);
    VxImage image = numberedImage(3, 4);
    const QByteArray bytes = written(image) + QByteArray("tail");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_3_3);
    VxImage back;
    LoadBoxList boxes{{1, 2, 0}};
    ASSERT_EQ(back.readBoxes(in, boxes, 1), 1);
    EXPECT_EQ(back.getLine(0)->getStatus(), VxLine::LineEmpty);
    EXPECT_EQ(back.getLine(1)->getStatus(), VxLine::LineCompressed);
    EXPECT_EQ(back.getLine(2)->getStatus(), VxLine::LineCompressed);
    // The stream stops just behind the image with the four bytes of the tail unread, so a caller
    // can go on with what follows.
    EXPECT_EQ(buffer.pos(), bytes.size() - 4);
    EXPECT_EQ(back.getPixel(0, 2), 0);
    EXPECT_EQ(back.getPixel(1, 2), 103);
}

TEST(VxImage, ClampBoxes)
{
    VxImage image;
    image.create(10, 2, 0);
    // With a width of 10, the end of 40 comes down to 10, and the start of 11 lies outside and
    // goes to 0. The box from 6 to 3 ends before it starts, so its end is raised to 6.
    LoadBoxList boxes{{2, 40, 0}, {-5, 4, 0}, {11, 3, 0}, {6, 3, 0}};
    image.clampBoxes(boxes);
    EXPECT_EQ(boxes[0].firstColumn, 2);
    EXPECT_EQ(boxes[0].endColumn, 10);
    EXPECT_EQ(boxes[1].firstColumn, 0);  // negative reads as a huge unsigned
    EXPECT_EQ(boxes[2].firstColumn, 0);
    EXPECT_EQ(boxes[2].endColumn, 3);
    EXPECT_EQ(boxes[3].endColumn, 6);
}

TEST(VxImage, MaskedWriteKeepsOnlyTheRectangleAndEntersItIntoTheMask)
{
    StatisticsFlag flag(true);
    VxImage image = numberedImage(3, 4);
    ImageMask mask("scan", PartialMask, 3, 4, true, true);
    mask.setAll(0);
    const LineRectangleList rectangles{{1, 0, 2, 2}};
    const QByteArray bytes = written(image, &rectangles, &mask, false);
    EXPECT_EQ(mask.testPixel(0, 1), 1);
    EXPECT_EQ(mask.testPixel(1, 1), 1);
    EXPECT_EQ(mask.testPixel(2, 1), 0);
    EXPECT_EQ(mask.testPixel(0, 0), 0);

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    VxImage back;
    ASSERT_EQ(back.read(in, 1), 1);
    EXPECT_EQ(back.getLine(0)->getStatus(), VxLine::LineEmpty);
    EXPECT_EQ(back.getLine(2)->getStatus(), VxLine::LineEmpty);
    EXPECT_EQ(back.getPixel(1, 0), 101);
    EXPECT_EQ(back.getPixel(1, 1), 102);
    EXPECT_EQ(back.getPixel(1, 2), 0);
    EXPECT_EQ(back.getPixel(1, 3), 0);
    // The image itself is untouched.
    EXPECT_EQ(image.getPixel(1, 3), 104);
}

TEST(VxImage, CorruptPositionCountFails)
{
    StatisticsFlag flag(true);
    VxImage image = numberedImage(3, 4);
    QByteArray bytes = written(image);
    bytes[11] = 9;  // n = 9 lines for an image of 3
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    VxImage back;
    // Taken at its word, a count of 9 would turn the 24 bytes after the table into six more
    // positions. The read returns 0 instead, and so does the image's status.
    EXPECT_EQ(back.read(in, 1), 0);
    EXPECT_EQ(back.getStatus(), 0);
}

TEST(VxImage, PackAndUnpack)
{
    VxImage image;
    ASSERT_TRUE(image.createRaw(4, 4, 0));
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            image.setPixel(x, y, uint32_t(4 * x + y));
    // The reported sizes shrink to 2 by 2, yet getPixel still takes unpacked coordinates up to (3,
    // 3). A loop bounded by getSizeX and getSizeY would visit only a quarter of the pixels.
    image.pack(2, 2);
    EXPECT_EQ(image.getSizeX(), 2);
    EXPECT_EQ(image.getSizeY(), 2);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(image.getPixel(x, y), 4 * x + y);
    image.unpack();
    EXPECT_EQ(image.getSizeX(), 4);
    EXPECT_EQ(image.getSizeY(), 4);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(image.getPixel(x, y), 4 * x + y);
}

TEST(VxImage, RangeCompensatedIntensity)
{
    struct Case {
        int mode;
        int range;
        int expected;
    };
    // The intensity is 1000 in each case. Mode 1 doubles it at range 1500 and leaves it alone at
    // 6000; mode 0 leaves it alone at 4000 and raises it to 1114 at 6000.
    for (const Case& c : {Case{0, 6000, 1114}, Case{1, 1500, 2000}, Case{0, 4000, 1000}, Case{1, 6000, 1000}}) {
        VxImage intensity, range;
        intensity.createRaw(1, 1, 0);
        range.createRaw(1, 1, 0);
        intensity.setPixel(0, 0, 1000);
        range.setPixel(0, 0, uint32_t(c.range));
        intensity.setCompensationMode(c.mode);
        EXPECT_EQ(intensity.rangeCompensatedIntensity(0, 0, range, false), c.expected) << c.mode << " " << c.range;
    }
}

TEST(VxImage, DecimateLinesKeepsBothHalves)
{
    VxImage image = numberedImage(1000, 5);
    image.decimateLines(2);
    ASSERT_EQ(image.getSizeX(), 500);
    // The height follows the shorter lines: 5 / 2 = 2 samples in the first half, while the second
    // half keeps samples 0, 2 and 4.
    EXPECT_EQ(image.getSizeY(), 2);
    EXPECT_EQ(image.getPixel(0, 0), 2);                // line 0, sample 1
    EXPECT_EQ(image.getPixel(249, 0), 49802);          // line 498, sample 1
    EXPECT_EQ(image.getPixel(250, 0), 50001 % 65536);  // line 500, sample 0
    // Odd sample count: the second half keeps one sample more.
    EXPECT_EQ(image.getLine(0)->getSampleCount(), 2u);
    EXPECT_EQ(image.getLine(250)->getSampleCount(), 3u);
}

TEST(VxImage, ContrastRangeOfEqualValuesFallsBack)
{
    VxImage image;
    image.createRaw(4, 8, 0);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 8; ++y)
            image.setPixel(x, y, 501);
    uint32_t lo = 9, hi = 9;
    image.computeContrastRange(lo, hi, 1);
    // Equal values have no spread to measure, so the range becomes 0 to 2, far from the 501 in the
    // pixels. The image keeps the upper limit too.
    EXPECT_EQ(hi, 2u);
    EXPECT_EQ(lo, 0u);
    EXPECT_EQ(image.getContrastLimit(true), 2);
}

TEST(VxImage, StatusReport)
{
    VxImage image = numberedImage(2, 3);
    image.getLine(0)->compress();
    testing::internal::CaptureStdout();
    image.printStatus();
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("Image Size [X,Y]: 2 3\n"), std::string::npos);
    EXPECT_NE(text.find("ImageStatus: Pass \n"), std::string::npos);
    EXPECT_NE(text.find("   Compressed Lines: 1\n"), std::string::npos);
    EXPECT_NE(text.find("   Raw Lines: 1\n"), std::string::npos);
}

TEST(VxImage, TransposedSizesBeyondWhatTheBytesCouldHoldAreRefused)
{
    // 4 million lines of no rows or one row behind 8 KB of bytes.
    for (const qint32 rows : {0, 1}) {
        SCOPED_TRACE(rows);
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QDataStream out(&buffer);
            out.setVersion(QDataStream::Qt_3_3);
            // One row asks for 4194304 samples from 8192 bytes. With no rows the product of the
            // sizes is 0, so a check of the product alone would let the huge line count through.
            out << qint32(4194304) << rows << qint32(16);
            out.writeRawData(QByteArray(8192, '\0').constData(), 8192);
        }
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        in.setVersion(QDataStream::Qt_3_3);
        VxImage image;
        EXPECT_FALSE(image.readTransposed(in, 0));
        EXPECT_EQ(image.getSizeX(), 0);
    }
}

TEST(VxImage, ABlockReadGivesThePixelsOfSingleReads)
{
    // Raw, compressed and packed lines, and lines whose points lie in rows
    // 2 and 3 alone (compressed every other one); the block reaches past the
    // image.
    const auto make = [](int kind) {
        VxImage image;
        image.createRaw(6, 5, 0);
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 5; ++y)
                if (kind != 3 || y == 2 || y == 3)
                    image.setPixel(x, y, uint32_t(kind == 2 ? (x + 3 * y) % 16 : 1000 * x + y + 1));
        if (kind == 3)
            for (int x = 1; x < 6; x += 2)
                image.getLine(x)->compress();
        if (kind == 1)
            for (int x = 0; x < 6; x += 2)
                image.getLine(x)->compress();
        // Joins lines in pairs, six into three. The % 16 above keeps the values within four bits;
        // 5 + 3 * 4 = 17 would not fit.
        if (kind == 2)
            image.pack(2, 1);
        return image;
    };
    for (int kind = 0; kind < 4; ++kind) {
        // Three equal images, because reading can change the state of lines. With one shared
        // image, the first read could prepare the lines for the next.
        VxImage blockImage = make(kind), single = make(kind), concurrent = make(kind);
        const int x0 = 0, x1 = 8, y0 = 1, y1 = 7;
        std::vector<uint16_t> block(size_t(x1 - x0) * size_t(y1 - y0), 0xFFFF), shared(block);
        blockImage.readBlock(x0, x1, y0, y1, block.data());
        concurrent.readBlockConcurrently(x0, x1, y0, y1, shared.data());
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y) {
                // Columns lie one after another, each y1 - y0 cells long: pixel (2, 3) is at 2 * 6
                // + 2 = 14.
                const size_t at = size_t(x - x0) * size_t(y1 - y0) + size_t(y - y0);
                EXPECT_EQ(block[at], single.getPixel(x, y)) << "kind " << kind << " at " << x << ", " << y;
                EXPECT_EQ(shared[at], block[at]) << "kind " << kind << " at " << x << ", " << y;
            }
        // Before the image's first line too.
        std::vector<uint16_t> before(3 * 4, 0xFFFF);
        concurrent.readBlockConcurrently(-1, 2, -2, 2, before.data());
        for (int x = -1; x < 2; ++x)
            for (int y = -2; y < 2; ++y)
                EXPECT_EQ(before[size_t(x + 1) * 4 + size_t(y + 2)], single.getPixel(x, y))
                    << "kind " << kind << " at " << x << ", " << y;
        // Reading a block keeps each line it inflates to the run of its
        // points.
        if (kind == 3) {
            for (int x = 1; x < 6; x += 2)
                EXPECT_LE(blockImage.getLine(x)->spanLength(), 2u) << x;
        }
    }
}

namespace {

// More compressed lines than a thread keeps inflated at once, with pixel
// (x, y) holding 100 x + y + 1.
VxImage compressedNumberedImage()
{
    VxImage image = numberedImage(90, 40);
    image.compressAll(1);
    return image;
}

// Every pixel against its number: columns outer (a line at a time) or
// rows outer (a sample of every line in turn).
int wrongPixels(VxImage& image, bool linesOuter)
{
    int wrong = 0;
    const int sx = image.getSizeX(), sy = image.getSizeY();
    for (int a = 0; a < (linesOuter ? sx : sy); ++a)
        for (int b = 0; b < (linesOuter ? sy : sx); ++b) {
            const int x = linesOuter ? a : b, y = linesOuter ? b : a;
            if (image.getPixel(x, y) != uint16_t(100 * x + y + 1))
                ++wrong;
        }
    return wrong;
}

// Counts lines that hold a block and no samples. A line with both has the status LineDecompressed
// and isn't counted, so a read that leaves inflated samples in a line lowers the result.
int compressedLines(const VxImage& image)
{
    int n = 0;
    for (int x = 0; x < image.getSizeX(); ++x)
        if (image.getLine(x)->getStatus() == VxLine::LineCompressed)
            ++n;
    return n;
}

}  // namespace

TEST(VxImage, CompressedLinesReadTheSameWhenTheirInflatedSamplesHaveBeenDropped)
{
    // Read a line at a time, twice over: the second pass finds the first
    // lines' samples dropped. The lines stay compressed.
    VxImage image = compressedNumberedImage();
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(wrongPixels(image, true), 0) << "pass " << pass;
        EXPECT_EQ(compressedLines(image), 90) << "pass " << pass;
    }
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<uint16_t> block(90 * 30, 0xFFFF);
        image.readBlock(0, 90, 5, 35, block.data());
        int wrong = 0;
        for (int x = 0; x < 90; ++x)
            for (int y = 5; y < 35; ++y)
                wrong += block[size_t(x) * 30 + size_t(y - 5)] != uint16_t(100 * x + y + 1);
        EXPECT_EQ(wrong, 0) << "block pass " << pass;
    }
    EXPECT_EQ(compressedLines(image), 90);

    // A row at a time across all lines: the same answers, and most lines
    // read that way are made raw rather than inflated again for every
    // sample (those still inflated need not be).
    VxImage across = compressedNumberedImage();
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(wrongPixels(across, false), 0) << "pass " << pass;
    EXPECT_LT(compressedLines(across), 45);

    // A line changed after a read answers its new samples, not the ones
    // inflated before.
    VxImage changed = compressedNumberedImage();
    EXPECT_EQ(changed.getPixel(3, 7), 308);
    changed.setPixel(3, 7, 9999);
    // Compressed again so that the next read has to inflate the new block. Samples remembered from
    // the old one would answer 308.
    changed.getLine(3)->compress();
    EXPECT_EQ(changed.getLine(3)->getStatus(), VxLine::LineCompressed);
    EXPECT_EQ(changed.getPixel(3, 7), 9999);
    EXPECT_EQ(changed.getPixel(3, 8), 309);
    // And a copy reads as its original.
    VxImage copy = changed;
    EXPECT_EQ(copy.getPixel(3, 7), 9999);
    EXPECT_EQ(copy.getPixel(89, 39), 8940);
}

TEST(VxImage, CompressedLinesReadFromSeveralThreadsAtOnceAnswerTheirSamples)
{
    VxImage image = compressedNumberedImage();
    std::vector<int> wrong(4, -1);
    std::vector<std::thread> readers;
    // t is captured by value because the loop goes on changing it while the threads run. Each
    // thread writes its own element, so the counts need no lock; the image is shared on purpose.
    for (size_t t = 0; t < wrong.size(); ++t)
        readers.emplace_back([&, t] { wrong[t] = wrongPixels(image, true) + wrongPixels(image, true); });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    EXPECT_EQ(compressedLines(image), 90);
}

TEST(VxImage, ConcurrentBlockReadsLeaveEveryLineAsItWas)
{
    // Rows read one at a time across all lines, from several threads: the
    // pattern that makes lines raw under readBlock.
    VxImage image = compressedNumberedImage();
    std::vector<int> wrong(4, -1);
    std::vector<std::thread> readers;
    for (size_t t = 0; t < wrong.size(); ++t)
        readers.emplace_back([&, t] {
            int n = 0;
            std::vector<uint16_t> row(90);
            for (int pass = 0; pass < 2; ++pass)
                for (int y = 0; y < 40; ++y) {
                    image.readBlockConcurrently(0, 90, y, y + 1, row.data());
                    for (int x = 0; x < 90; ++x)
                        n += row[size_t(x)] != uint16_t(100 * x + y + 1);
                }
            wrong[t] = n;
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    EXPECT_EQ(compressedLines(image), 90);

    // A damaged block reads as zeros and stays as it was; its neighbours
    // read as ever.
    VxImage damaged = compressedNumberedImage();
    const VxLine* good = damaged.getLine(5);
    std::vector<uint8_t> block(good->getCompressedData(), good->getCompressedData() + good->getCompressedLength());
    block.resize(block.size() / 2);
    // The line accepts half a block like a whole one. That it is cut short only shows when it is
    // inflated.
    ASSERT_TRUE(damaged.getLine(5)->copyBlock(block.data(), uint32_t(block.size()), 0, 0));
    std::vector<uint16_t> lines(3 * 40, 0xFFFF);
    damaged.readBlockConcurrently(4, 7, 0, 40, lines.data());
    for (int y = 0; y < 40; ++y) {
        EXPECT_EQ(lines[size_t(y)], uint16_t(400 + y + 1)) << y;
        EXPECT_EQ(lines[size_t(40 + y)], 0) << y;
        EXPECT_EQ(lines[size_t(80 + y)], uint16_t(600 + y + 1)) << y;
    }
    EXPECT_EQ(damaged.getLine(5)->getStatus(), VxLine::LineCompressed);
    // VxLine::decompress would mark such a line broken and empty it. The concurrent read must not
    // touch the line, since other threads may be reading it at the same time.
    EXPECT_FALSE(damaged.getLine(5)->isBroken());
}
