// Whole-image reads from files: the records are read in a few large pieces
// (side by side when threads are allowed) and inflated in bulk.
#include "scan/formats/VxImage.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct Settings {
    explicit Settings(bool statistics) : savedStatistics(lineStatisticsPresent)
    {
        lineStatisticsPresent = statistics;
    }
    ~Settings()
    {
        lineStatisticsPresent = savedStatistics;
        VxImage::setInflateThreads(0);
    }
    bool savedStatistics;
};

constexpr quint32 sentinel = 0x5EA15EA1;

// Noisy samples deflate poorly, so a modest image makes a file large
// enough to be read in several pieces.
std::vector<uint16_t> noisySamples(int sx, int sy, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint16_t> samples(size_t(sx) * size_t(sy));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (random() % 50 == 0) ? 0 : uint16_t(random());
    return samples;
}

VxImage imageOf(const std::vector<uint16_t>& samples, int sx, int sy)
{
    VxImage image;
    EXPECT_TRUE(image.createRaw(sx, sy, 0));
    for (int x = 0; x < sx; ++x) {
        image.setLine(x, &samples[size_t(x) * size_t(sy)]);
        image.computeLineStatistics(x);
    }
    return image;
}

QByteArray blockBytes(VxImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_3_3);
    EXPECT_EQ(image.write(out, nullptr, nullptr, true), 1);
    out << sentinel;
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Reads the image block at the start of `path` and checks that the stream
// is left just after it.
bool readFile(const QString& path, VxImage& image)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_3_3);
    if (image.read(in, 1) != 1) return false;
    quint32 after = 0;
    in >> after;
    EXPECT_EQ(after, sentinel);
    return true;
}

void expectPixels(VxImage& image, const std::vector<uint16_t>& samples, int sx, int sy,
                  const std::string& what)
{
    ASSERT_EQ(image.getSizeX(), sx) << what;
    ASSERT_EQ(image.getSizeY(), sy) << what;
    int wrong = 0;
    for (int x = 0; x < sx; ++x)
        for (int y = 0; y < sy; ++y)
            wrong += image.getPixel(x, y) != samples[size_t(x) * size_t(sy) + size_t(y)];
    EXPECT_EQ(wrong, 0) << what;
}

}  // namespace

TEST(VxImageBulkRead, ThreadedAndSingleThreadReadsGiveTheSameImage)
{
    constexpr int sx = 150, sy = 2500;
    const std::vector<uint16_t> samples = noisySamples(sx, sy, 11);
    QTemporaryDir dir;
    {
        // Blocks are written with their statistics.
        const bool statistics = true;
        Settings settings(statistics);
        VxImage source = imageOf(samples, sx, sy);
        const QByteArray bytes = blockBytes(source);
        ASSERT_GT(bytes.size(), 600 * 1024);
        const QString path = dir.filePath("image.blk");
        ASSERT_TRUE(writeFile(path, bytes));

        for (const unsigned threads : {1u, 2u, 5u, 16u}) {
            const std::string what = "threads " + std::to_string(threads);
            VxImage::setInflateThreads(threads);
            VxImage back;
            ASSERT_TRUE(readFile(path, back)) << what;
            // Reading leaves every line compressed, with the block, mean and
            // variance of the record.
            for (int x = 0; x < sx; ++x) {
                const VxLine* line = back.getLine(x);
                ASSERT_EQ(line->getStatus(), VxLine::LineCompressed) << what;
                ASSERT_EQ(line->getCompressedLength(), source.getLine(x)->getCompressedLength())
                    << what;
                ASSERT_EQ(0, std::memcmp(line->getCompressedData(),
                                         source.getLine(x)->getCompressedData(),
                                         line->getCompressedLength()))
                    << what;
                EXPECT_EQ(line->getMean(), source.getLine(x)->getMean()) << what;
                EXPECT_EQ(line->getVariance(), source.getLine(x)->getVariance()) << what;
            }
            back.decompressAll(threads);
            EXPECT_EQ(back.brokenLineCount(), 0) << what;
            for (int x = 0; x < sx; ++x)
                ASSERT_EQ(back.getLine(x)->getStatus(), VxLine::LineRaw) << what;
            expectPixels(back, samples, sx, sy, what);
        }
        // The same block from memory, where no file can be read in pieces.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        in.setVersion(QDataStream::Qt_3_3);
        VxImage fromMemory;
        ASSERT_EQ(fromMemory.read(in, 1), 1);
        quint32 after = 0;
        in >> after;
        EXPECT_EQ(after, sentinel);
        fromMemory.decompressAll(4);
        expectPixels(fromMemory, samples, sx, sy, "from memory");
    }
}

// The records are read in order whatever the position table says; a wrong
// table only costs the read its pieces.
TEST(VxImageBulkRead, AWrongPositionTableStillReadsEveryRecord)
{
    Settings settings(true);
    constexpr int sx = 120, sy = 2500;
    const std::vector<uint16_t> samples = noisySamples(sx, sy, 12);
    VxImage source = imageOf(samples, sx, sy);
    const QByteArray good = blockBytes(source);
    QTemporaryDir dir;
    const QString path = dir.filePath("table.blk");
    auto setPosition = [](QByteArray& b, int k, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[12 + 4 * k + i] = char(v >> (24 - 8 * i));
    };
    auto position = [&](int k) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | uint8_t(good[12 + 4 * k + i]);
        return v;
    };
    struct Damage {
        const char* name;
        uint32_t (*value)(uint32_t original, int k);
    };
    const Damage damages[] = {
        {"all zero", [](uint32_t, int) { return 0u; }},
        {"every position 3 bytes late", [](uint32_t p, int) { return p + 3; }},
        {"every position 7 bytes early", [](uint32_t p, int) { return p - 7; }},
        {"descending", [](uint32_t, int k) { return uint32_t(1000000 - k); }},
        {"past the end of the file", [](uint32_t p, int) { return p + 100000000u; }},
    };
    for (const Damage& d : damages) {
        QByteArray bytes = good;
        for (int k = 0; k < sx; ++k) setPosition(bytes, k, d.value(position(k), k));
        ASSERT_TRUE(writeFile(path, bytes));
        for (const unsigned threads : {1u, 6u}) {
            VxImage::setInflateThreads(threads);
            VxImage back;
            ASSERT_TRUE(readFile(path, back)) << d.name;
            back.decompressAll(threads);
            expectPixels(back, samples, sx, sy, d.name);
        }
    }
}

// Under the bulk paths a block that does not inflate to exactly its line
// is still reported and its line reads as empty; the other lines are
// untouched, and a record cut off by the end of the file fails the read.
TEST(VxImageBulkRead, BrokenBlocksAreStillFlagged)
{
    for (const bool statistics : {true, false}) {
        Settings settings(statistics);
        const uint32_t head = statistics ? 20 : 4;
        constexpr int sx = 100, sy = 3000;
        const std::vector<uint16_t> samples = noisySamples(sx, sy, 13);
        const std::vector<uint16_t> shortSamples(sy / 2, 77);

        // Assemble the block by hand: line 3 corrupt, line 7 the block of half
        // a line, line 9 an empty record.
        std::vector<QByteArray> blocks;
        for (int x = 0; x < sx; ++x) {
            VxLine line(x == 7 ? uint32_t(shortSamples.size()) : uint32_t(sy), VxLine::LineRaw);
            line.setSamples(x == 7 ? shortSamples.data() : &samples[size_t(x) * sy]);
            line.compress();
            QByteArray block(reinterpret_cast<const char*>(line.getCompressedData()),
                             int(line.getCompressedLength()));
            if (x == 3) block.replace(2, 4, "\xff\xff\xff\xff");
            blocks.push_back(x == 9 ? QByteArray("0") : block);
        }
        QByteArray bytes;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QDataStream out(&buffer);
            out << qint32(sx) << qint32(sy) << quint32(sx);
            uint32_t pos = 12 + 4 * sx;
            for (const QByteArray& b : blocks) {
                out << pos;
                pos += head + uint32_t(b.size());
            }
            for (const QByteArray& b : blocks) {
                if (statistics) out << 0.0 << 0.0;
                out << quint32(b.size());
                out.writeRawData(b.constData(), int(b.size()));
            }
            out << sentinel;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("broken.blk");
        ASSERT_TRUE(writeFile(path, bytes));
        for (const unsigned threads : {1u, 4u}) {
            VxImage::setInflateThreads(threads);
            VxImage back;
            ASSERT_TRUE(readFile(path, back));
            testing::internal::CaptureStderr();
            back.decompressAll(threads);
            const std::string report = testing::internal::GetCapturedStderr();
            EXPECT_NE(report.find("corrupt or short"), std::string::npos);
            EXPECT_EQ(back.brokenLineCount(), 2) << threads;
            for (int x = 0; x < sx; ++x) {
                const bool broken = x == 3 || x == 7;
                EXPECT_EQ(back.getLine(x)->isBroken(), broken) << x;
                if (broken || x == 9) {
                    EXPECT_EQ(back.getLine(x)->getStatus(), VxLine::LineEmpty) << x;
                    EXPECT_EQ(back.getPixel(x, 10), 0) << x;
                    continue;
                }
                for (int y = 0; y < sy; y += 37)
                    ASSERT_EQ(back.getPixel(x, y), samples[size_t(x) * sy + y]) << x;
            }
        }
        // Cut inside the last record: the read fails and leaves no lines.
        ASSERT_TRUE(writeFile(path, bytes.left(bytes.size() - 4 - blocks.back().size() / 2)));
        for (const unsigned threads : {1u, 4u}) {
            VxImage::setInflateThreads(threads);
            VxImage back;
            EXPECT_FALSE(readFile(path, back)) << threads;
            EXPECT_EQ(back.getStatus(), 0);
            EXPECT_EQ(back.getLine(0), nullptr);
        }
    }
}

// Lines read together share the pieces their blocks lie in; editing,
// recompressing, copying and dropping them in any order, on any thread,
// must leave every line sound and free each piece once.
TEST(VxImageBulkRead, LinesReadTogetherStayIndependent)
{
    Settings settings(true);
    constexpr int sx = 150, sy = 2500;
    const std::vector<uint16_t> samples = noisySamples(sx, sy, 14);
    VxImage source = imageOf(samples, sx, sy);
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.blk");
    ASSERT_TRUE(writeFile(path, blockBytes(source)));
    VxImage::setInflateThreads(4);
    VxImage read;
    ASSERT_TRUE(readFile(path, read));
    VxImage copy = read;
    read.decompressAll(4);
    read.setPixel(5, 7, 4242);
    read.getLine(6)->compress();
    VxImage second = read;
    read.reset();
    EXPECT_EQ(second.getPixel(5, 7), 4242);
    second.getLine(5)->compress();
    EXPECT_EQ(second.getPixel(5, 7), 4242);
    copy.decompressAll(3);
    for (int x = 0; x < sx; ++x) {
        ASSERT_EQ(copy.getPixel(x, 9), samples[size_t(x) * sy + 9]) << x;
        if (x != 5) {
            ASSERT_EQ(second.getPixel(x, 9), samples[size_t(x) * sy + 9]) << x;
        }
    }
}

// Lines inflated together keep their samples side by side in one buffer.
// Each line must still hold exactly its own samples (lines may hold more
// or fewer samples than the image's rows after a decimation), edits of
// one line must not reach its neighbours, and the buffer must outlive
// every line that uses it, whatever order they go in.
TEST(VxImageBulkRead, LinesInflatedTogetherKeepTheirOwnSamples)
{
    constexpr int sx = 200, sy = 9;
    const std::vector<uint16_t> samples = noisySamples(sx, sy, 15);
    VxImage image = imageOf(samples, sx, sy);
    // Every other sample: half the lines keep 4 of their 9, half 5, and the
    // image says 4 rows.
    image.decimateLines(2);
    const int lines = image.getSizeX();
    ASSERT_GT(lines, 64);
    // The reference lines are inflated one by one, each into memory of its own.
    VxImage reference = image;
    std::vector<std::vector<uint16_t>> expected(static_cast<size_t>(lines));
    bool countsDiffer = false;
    for (int x = 0; x < lines; ++x) {
        VxLine* line = reference.getLine(x);
        ASSERT_TRUE(line->makeRaw());
        for (uint32_t s = 0; s < line->getSampleCount(); ++s) expected[size_t(x)].push_back(line->getSample(s));
        countsDiffer |= int(line->getSampleCount()) != image.getSizeY();
    }
    ASSERT_TRUE(countsDiffer);

    for (const unsigned threads : {1u, 4u}) {
        VxImage together = image;
        // Every 5th line first, then the rest: two buffers.
        together.prefetchLines(5);
        together.decompressAll(threads);
        for (int x = 0; x < lines; ++x) {
            const VxLine* line = together.getLine(x);
            ASSERT_EQ(line->getStatus(), VxLine::LineRaw) << x;
            ASSERT_EQ(line->getSampleCount(), expected[size_t(x)].size()) << x;
            for (uint32_t s = 0; s < line->getSampleCount(); ++s)
                ASSERT_EQ(line->getSample(s), expected[size_t(x)][s]) << x << " " << s;
        }
        // Writing the last sample of a line leaves the next line alone.
        VxLine* edited = together.getLine(10);
        edited->setSample(edited->getSampleCount() - 1, 4242);
        EXPECT_EQ(together.getLine(11)->getSample(0), expected[11][0]);
        // Lines leave in any order: recompressed, released, copied out.
        together.getLine(3)->compress();
        together.getLine(4)->release();
        VxImage copy = together;
        together.getLine(12)->compress();
        ASSERT_TRUE(together.getLine(12)->decompress(nullptr));
        uint16_t* taken = together.getLine(12)->takeSamples();
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken[0], expected[12][0]);
        std::free(taken);
        together.reset();
        EXPECT_EQ(copy.getLine(10)->getSample(copy.getLine(10)->getSampleCount() - 1), 4242);
        EXPECT_EQ(copy.getLine(4)->getStatus(), VxLine::LineEmpty);
        for (int x : {0, 3, 11, lines - 1}) {
            ASSERT_TRUE(copy.getLine(x)->makeRaw());
            EXPECT_EQ(copy.getLine(x)->getSample(0), expected[size_t(x)][0]) << x;
        }
    }
}
