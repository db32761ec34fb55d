/*
 * Checks the states a VxLine goes through, the record it writes and the calls that rework its
 * samples. compress turns samples into a zlib block, decompress brings them back beside the block,
 * makeRaw returns the line to plain samples, and release empties it but keeps the sample count. A
 * record starts with statistics only while the global lineStatisticsPresent is set, so writer and
 * reader must agree on it.
 */
#include "scan/formats/VxLine.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>
#include <zlib.h>

namespace {

// Callers pass temporary vectors, so the line has to hold its own copy. setSamples gets only a
// pointer and relies on the count given to the constructor.
VxLine rawLine(const std::vector<uint16_t>& values)
{
    VxLine line(uint32_t(values.size()), VxLine::LineRaw);
    line.setSamples(values.data());
    return line;
}

// Restores the former setting on scope exit; otherwise the record layout in later tests would
// depend on the order they run in.
struct StatisticsFlag {
    explicit StatisticsFlag(bool on) : saved(lineStatisticsPresent) { lineStatisticsPresent = on; }
    ~StatisticsFlag() { lineStatisticsPresent = saved; }
    bool saved;
};

}  // namespace

TEST(VxLine, WriteReadRoundTripKeepsBlockAndStatistics)
{
    StatisticsFlag flag(true);
    std::vector<uint16_t> values(500);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = uint16_t(i * 37 % 4000);
    VxLine line = rawLine(values);
    line.computeStatistics();
    const double mean = line.getMean();
    const double variance = line.getVariance();

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_3_3);
        line.write(out);
    }
    EXPECT_EQ(line.getStatus(), VxLine::LineCompressed);

    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_3_3);
    // The record holds statistics, length and block but no sample count, so the reading line must
    // be created with the same 500 samples.
    VxLine back(uint32_t(values.size()), 0);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.getStatus(), VxLine::LineCompressed);
    EXPECT_EQ(back.getMean(), mean);
    EXPECT_EQ(back.getVariance(), variance);
    ASSERT_EQ(back.getCompressedLength(), line.getCompressedLength());
    EXPECT_EQ(0, memcmp(back.getCompressedData(), line.getCompressedData(), line.getCompressedLength()));
    ASSERT_TRUE(back.decompress(nullptr));
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(back.getSample(uint32_t(i)), values[i]);
}

TEST(VxLine, EmptyLineRecordIsStatisticsLengthOneAndCharacterZero)
{
    StatisticsFlag flag(true);
    VxLine line(10, 0);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_3_3);
        line.write(out);
    }
    ASSERT_EQ(bytes.size(), 16 + 4 + 1);
    // Behind the 16 bytes of statistics come a big-endian length of 1 and the character '0'
    // (0x30), which marks a line without samples.
    EXPECT_EQ(bytes.mid(16), QByteArray::fromHex("0000000130"));
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_3_3);
    VxLine back(10, VxLine::LineRaw);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.getStatus(), VxLine::LineEmpty);
    EXPECT_EQ(back.getMean(), 0.0);
    EXPECT_EQ(back.getVariance(), 0.0);
}

TEST(VxLine, BlockIsZlibHeaderDeflateAndFullFlushWithoutTrailer)
{
    VxLine line = rawLine({1, 2, 3, 4, 5, 6, 7, 8});
    line.compress();
    ASSERT_EQ(line.getStatus(), VxLine::LineCompressed);
    const uint8_t* b = line.getCompressedData();
    const uint32_t n = line.getCompressedLength();
    ASSERT_GE(n, 6u);
    EXPECT_EQ(b[0], 0x78);  // zlib header
    // The full flush ends with an empty stored block: 00 00 FF FF.
    EXPECT_EQ(b[n - 4], 0x00);
    // A finished zlib stream would close with a four-byte checksum instead. Inflating such a block
    // doesn't reach the end of a stream, so code that waits for Z_STREAM_END would wait in vain.
    EXPECT_EQ(b[n - 3], 0x00);
    EXPECT_EQ(b[n - 2], 0xFF);
    EXPECT_EQ(b[n - 1], 0xFF);
}

TEST(VxLine, IncompressibleLineIsNeverCutShort)
{
    std::mt19937 random(7);
    std::vector<uint16_t> values(4400);
    for (uint16_t& v : values)
        v = uint16_t(random());
    VxLine line = rawLine(values);
    line.compress();
    ASSERT_EQ(line.getStatus(), VxLine::LineCompressed);
    // 4400 samples are 8800 bytes, and the block of random data comes out larger than that. An
    // output buffer of the raw size would cut it off.
    EXPECT_GT(line.getCompressedLength(), 2u * values.size());
    ASSERT_TRUE(line.makeRaw());
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(line.getSample(uint32_t(i)), values[i]);
}

TEST(VxLine, ShortOrCorruptBlockIsReportedNotDecoded)
{
    StatisticsFlag flag(false);
    std::vector<uint16_t> values(300);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = uint16_t(i * 7919);
    VxLine good = rawLine(values);
    good.compress();
    const QByteArray block(reinterpret_cast<const char*>(good.getCompressedData()), int(good.getCompressedLength()));

    // The first half alone runs out of input. The four 0xFF bytes come straight after the two-byte
    // zlib header and begin with a block type that deflate doesn't define, so inflating fails at
    // once.
    for (const QByteArray& damaged : {block.left(block.size() / 2), QByteArray(block).replace(2, 4, "\xff\xff\xff\xff")}) {
        QByteArray record;
        {
            QDataStream out(&record, QIODevice::WriteOnly);
            out << quint32(damaged.size());
            out.writeRawData(damaged.constData(), int(damaged.size()));
        }
        QDataStream in(record);
        VxLine line(uint32_t(values.size()), 0);
        // read takes the bytes over without inflating them. The damage shows in decompress, which
        // reports it on stderr, marks the line broken and empties it.
        ASSERT_TRUE(line.read(in));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(line.decompress(nullptr));
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find("corrupt"), std::string::npos);
        EXPECT_TRUE(line.isBroken());
        EXPECT_EQ(line.getStatus(), VxLine::LineEmpty);
    }
}

TEST(VxLine, RecordLongerThanTheStreamFailsWithoutAllocating)
{
    StatisticsFlag flag(false);
    QByteArray record;
    {
        QDataStream out(&record, QIODevice::WriteOnly);
        // Announces 2147483647 bytes but supplies four. read returns false and the line stays
        // empty.
        out << quint32(0x7FFFFFFF) << quint32(0x01020304);
    }
    QBuffer buffer(&record);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    VxLine line(100, 0);
    EXPECT_FALSE(line.read(in));
    EXPECT_EQ(line.getStatus(), VxLine::LineEmpty);
}

TEST(VxLine, WritingARawLineLeavesItCompressedWithoutSamples)
{
    VxLine line = rawLine({5, 6, 7});
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    line.write(out);
    EXPECT_EQ(line.getStatus(), VxLine::LineCompressed);
    EXPECT_EQ(line.sampleData(), nullptr);
}

TEST(VxLine, GetSampleBeyondTheEndIsZero)
{
    VxLine line = rawLine({9, 8, 7});
    EXPECT_EQ(line.getSample(2), 7);
    EXPECT_EQ(line.getSample(3), 0);
}

TEST(VxLine, DecimateKeepsEveryStepthSample)
{
    struct Case {
        bool atEnd;
        std::vector<uint16_t> kept;
    };
    // Steps of 2 over five samples: with atEnd the last of each full pair stays, 11 and 13, and
    // the lone 14 is dropped. Without it the first of each stays, and 14 counts too.
    for (const Case& c : {Case{true, {11, 13}}, Case{false, {10, 12, 14}}}) {
        VxLine line = rawLine({10, 11, 12, 13, 14});
        line.decimate(2, c.atEnd);
        EXPECT_EQ(line.getStatus(), VxLine::LineCompressed);
        ASSERT_EQ(line.getSampleCount(), c.kept.size());
        ASSERT_TRUE(line.makeRaw());
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(line.getSample(uint32_t(i)), c.kept[i]);
    }
}

TEST(VxLine, SumHighBytesAddsHighBytesAndKeepsLastLowByte)
{
    VxLine line = rawLine({0x0105, 0x0207});
    // The high bytes 0x01 + 0x02 = 0x03 form the new high byte, and the last sample's low byte
    // 0x07 is kept.
    line.sumHighBytes(2, true);
    ASSERT_EQ(line.getSampleCount(), 1u);
    ASSERT_TRUE(line.makeRaw());
    EXPECT_EQ(line.getSample(0), 0x0307);
}

TEST(VxLine, StatisticsOfNonZeroSamples)
{
    VxLine line = rawLine({0, 2, 4});
    line.computeStatistics();
    // The zero is left out: (2 + 4) / 2 = 3. The variance divides by one less than the count: (1 +
    // 1) / (2 - 1) = 2.
    EXPECT_DOUBLE_EQ(line.getMean(), 3.0);
    EXPECT_DOUBLE_EQ(line.getVariance(), 2.0);
    VxLine zeros = rawLine({0, 0, 0});
    zeros.computeStatistics();
    EXPECT_EQ(zeros.getMean(), 0.0);
    EXPECT_EQ(zeros.getVariance(), 0.0);
}

TEST(VxLine, DecompressOfDecompressedLineFreesTheGivenBuffer)
{
    VxLine line = rawLine({1, 2, 3});
    line.compress();
    ASSERT_TRUE(line.decompress(nullptr));
    // Must come from malloc, because decompress takes ownership and frees it. The line already has
    // samples, so the buffer isn't used and its 99 must not show up.
    uint16_t* spare = static_cast<uint16_t*>(malloc(3 * sizeof(uint16_t)));
    spare[0] = 99;
    EXPECT_TRUE(line.decompress(spare));  // frees spare; asan would catch a leak
    EXPECT_EQ(line.getSample(0), 1);
}

TEST(VxLine, StateChanges)
{
    VxLine line = rawLine({1, 2, 3});
    EXPECT_TRUE(line.checkConsistency(3, false));
    line.compress();
    EXPECT_EQ(line.getStatus(), VxLine::LineCompressed);
    EXPECT_TRUE(line.checkConsistency(3, false));
    EXPECT_FALSE(line.checkConsistency(4, false));
    EXPECT_EQ(line.takeSamples(), nullptr);
    ASSERT_TRUE(line.decompress(nullptr));
    EXPECT_EQ(line.getStatus(), VxLine::LineDecompressed);
    // Ownership passes to the caller, who must call free. The line keeps its block and falls back
    // to LineCompressed, so it can be inflated again.
    uint16_t* taken = line.takeSamples();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken[2], 3);
    free(taken);
    EXPECT_EQ(line.getStatus(), VxLine::LineCompressed);
    ASSERT_TRUE(line.makeRaw());
    EXPECT_EQ(line.getStatus(), VxLine::LineRaw);
    EXPECT_TRUE(line.checkConsistency(3, false));
    line.release();
    EXPECT_EQ(line.getStatus(), VxLine::LineEmpty);
    EXPECT_EQ(line.getSampleCount(), 3u);
    EXPECT_FALSE(line.decompress(nullptr));
}

TEST(VxLine, StatusReportTexts)
{
    VxLine line = rawLine({1, 2});
    testing::internal::CaptureStdout();
    // A raw line prints status 4 and has no block. The decompressed length counts samples, 2 here,
    // not bytes.
    line.printStatus();
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "Line Status: 4\n   CompressedLineLength 0\n   DecompressedLineLength 2\n"
                    "   DecompressedLinePtr s non zero\n\n");
}

// A line keeps only the run from its first to its last non-zero sample;
// every sample reads as before, and the block it writes is that of all its
// samples.
TEST(VxLine, KeepsTheSpanOfItsNonZeroSamples)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> samples;
        uint32_t first;
        uint32_t length;
    };
    // Zeros inside the run stay: in 0 0 5 0 6 0 the first non-zero sample is at 2 and the last at
    // 4, giving a span of 4 - 2 + 1 = 3. Without a non-zero sample the span is empty and starts at
    // 0.
    const Case cases[] = {
        {"zeros both sides", {0, 0, 5, 0, 6, 0}, 2, 3},
        {"no zeros", {1, 2, 3}, 0, 3},
        {"zeros before", {0, 0, 7}, 2, 1},
        {"zeros after", {8, 0, 0}, 0, 1},
        {"all zero", {0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t n = uint32_t(c.samples.size());
        // The second pass goes through a block, so inflating has to find the same span as
        // setSamples.
        for (const bool inflated : {false, true}) {
            VxLine line = rawLine(c.samples);
            if (inflated) {
                line.compress();
                ASSERT_TRUE(line.makeRaw());
            }
            EXPECT_EQ(line.spanStart(), c.first);
            EXPECT_EQ(line.spanLength(), c.length);
            for (uint32_t i = 0; i <= n; ++i)
                EXPECT_EQ(line.getSample(i), i < n ? c.samples[i] : 0) << i;
            std::vector<uint16_t> all(n, 0xFFFF);
            ASSERT_TRUE(line.readSamples(all.data()));
            EXPECT_EQ(all, c.samples);
            // A copy reads the same; the block is that of every sample.
            VxLine copy = line;
            EXPECT_EQ(copy.getSample(n - 1), c.samples.back());
            copy.compress();
            VxLine full(n, VxLine::LineRaw);
            // sampleData gives room for all n samples, zeros at the ends included. Equal blocks
            // show that the bytes written don't depend on how much of the line is kept in memory.
            ASSERT_NE(full.sampleData(), nullptr);
            std::copy(c.samples.begin(), c.samples.end(), full.sampleData());
            full.compress();
            ASSERT_EQ(copy.getCompressedLength(), full.getCompressedLength());
            EXPECT_EQ(std::memcmp(copy.getCompressedData(), full.getCompressedData(), copy.getCompressedLength()), 0);
        }
    }
}

TEST(VxLine, SettingASampleOutsideTheSpanWidensTheLine)
{
    VxLine line = rawLine({0, 0, 4, 0, 0});
    line.setSample(0, 0);
    EXPECT_EQ(line.spanLength(), 1u);  // a zero needs no room
    // Setting sample 4 stretches the span from 2..2 to 2..4, and sample 0 stretches it to 0..4.
    // Samples 1 and 3, taken in on the way, must read as zero.
    line.setSample(4, 9);
    line.setSample(0, 3);
    line.setSample(7, 5);  // past the end: ignored
    const std::vector<uint16_t> expected{3, 0, 4, 0, 9};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(line.getSample(i), expected[i]) << i;
    EXPECT_EQ(line.getSample(7), 0);
    // The whole array of an emptied line holds zeros.
    VxLine empty(4, VxLine::LineRaw);
    const uint16_t* all = empty.sampleData();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(std::count(all, all + 4, uint16_t(0)), 4);
    // The line already has its samples, so decompress just succeeds, and takeSamples hands out the
    // array of five.
    ASSERT_TRUE(line.decompress(nullptr));
    uint16_t* taken = line.takeSamples();
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), taken));
    std::free(taken);
}
