/*
 * Checks the reader and the writer of converted scans from two sides: against bytes laid out by
 * hand in handBuiltVersion2, and against synthetic scans that are saved, loaded and saved again. A
 * test builds its files in a temporary folder, drives saveWzcFile and loadFile, and compares
 * statuses, messages, fields or big-endian words at offsets counted from the layout constants.
 * Tests that change process-wide state, such as the file size limit, the message hook or the
 * number of compression threads, set it again before they end.
 */
#include "DamagedWzc.h"
#include "ScanFixtures.h"
#include "core/NativePath.h"
#include "scan/images/WZCImage.h"
#include "scan/support/ScanStatusCode.h"
#include "tests/support/ScanQuestionsOnAnotherThread.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <zlib.h>

namespace {

// Item 24 starts after 183 bytes; four values of 4 bytes from there and six more integers make 183
// + 16 + 24 = 223. A field that changes its size moves these constants and the offsets built on
// them.
constexpr int headerFixedBytes = 223;  // items 1-29 of a version-2 file
constexpr int item24Offset = 183;
// The header block is a 4-byte length and 8192 bytes, hence 223 + 4 + 8192 = 8419. The count and
// the number of records take 8 bytes, so the records start at 8427. Each has 164 bytes: 4 of
// length, 128 of name, 4 of flags and seven floats.
constexpr int targetAreaOffset = headerFixedBytes + 4 + 8192;  // the target count

std::string pathIn(const QTemporaryDir& dir, const char* name)
{
    return QDir(dir.path()).filePath(name).toStdString();
}

// Joins four bytes in big-endian order, the default of QDataStream: 00 00 20 00 gives 8192. The
// casts keep a char above 0x7F from spreading its sign over the higher bytes. Nothing checks the
// range, so at + 3 must lie inside the array.
uint32_t be32(const QByteArray& b, int at)
{
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

// The zlib block of a line as the format stores it: level 5, full flush.
QByteArray lineBlock(const std::vector<uint16_t>& samples)
{
    // The braces zero the allocator fields, which deflateInit reads and, when null, replaces with
    // zlib's own.
    z_stream zs{};
    deflateInit(&zs, 5);
    std::vector<uint8_t> out(4096);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<uint16_t*>(samples.data()));
    zs.avail_in = uInt(samples.size() * 2);
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    // A full flush ends the output on a byte boundary without finishing the stream, so the block
    // has no final checksum and total_out is the length to store. The 4096 bytes are ample for the
    // three samples of a line here.
    deflate(&zs, Z_FULL_FLUSH);
    const QByteArray block(reinterpret_cast<const char*>(out.data()), int(zs.total_out));
    deflateEnd(&zs);
    return block;
}

// A two-line, three-row version-2 scan written field by field from the
// layout, independently of the writer.
QByteArray handBuiltVersion2()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream s(&buffer);
    // With this version a float takes four bytes and a double eight. From Qt 4.6 on the default
    // precision would write floats as doubles too and move all that follows the first one.
    s.setVersion(QDataStream::Qt_3_3);
    s.writeRawData("WZC", 3);
    s << quint32(2) << qint32(1) << qint32(1);                       // version, endian, pose set
    s << 1.0f << 2.0f << 3.0f << 0.0f << 0.0f << 0.5f;               // position, orientation
    s << qint32(1) << -1.0 << 0.0 << 0.0;                            // offset correction, axis
    s << 0.0f << 25.0f << 0.5f << 0.0;                               // elevation offset, speed, start angle, cotan
    s << qint32(1) << 0.0f << qint32(1) << qint32(1) << qint32(77);  // range corrected, delta, aux, serial
    s << 0.0f << 0.0f;
    s << qint32(2) << qint32(3) << qint32(5) << qint32(0) << qint32(0) << qint32(0);
    s << 0.01f << 0.018f << 0.0f;
    s << qint32(1) << qint32(1) << qint32(50000);
    s << 0.0f << 0.0f << 0.0f << 0.0f << 1.0f;  // sensor corrections, line statistics
    // Where the encoder list lies is known only once both images are written, so the place is
    // remembered, a zero written, and the real position put over it at the end.
    const qint64 item24 = buffer.pos();
    s << qint32(0) << 0.0f << 0.0f << quint32(3960010);  // encoder list offset, extra, one-sided, converter
    s << qint32(1) << qint32(1) << qint32(0) << qint32(1) << qint32(1) << qint32(0);
    QByteArray header(8192, '\0');
    header[0] = 'W';
    header[1] = 'Z';
    header[2] = 'S';
    header[5] = 0x20;                                  // 8192 little-endian
    // Numbers inside the header block are little-endian, unlike the stream around it: 14 0 0 0 is
    // the value 14 that getHeaderInt(1, 0) must return. The replacement is as long as what it
    // replaces, so the block stays 8192 bytes.
    const char entry[16] = {1, 0, 4, 0, 14, 0, 0, 0};  // key 1 = 14
    header.replace(8, 16, QByteArray(entry, 16));
    header[24] = char(0xFF);
    header[25] = char(0xFF);
    header[26] = 4;
    s.writeBytes(header.constData(), uint(header.size()));
    s << qint32(1) << quint32(512);
    // All 512 records are written although the count before them says one target, because the
    // images begin behind the full area, 512 * 164 = 83968 bytes on.
    for (int i = 0; i < 512; ++i) {
        char name[128] = {};
        if (i == 0)
            strcpy(name, "A");
        else
            snprintf(name, sizeof name, "unnamed_%d", i);
        s.writeBytes(name, 128);
        s << qint32(i == 0 ? 0x0200 : 0);
        const float values[7] = {i == 0 ? 1.5f : 0, i == 0 ? 2.5f : 0, 0, 0, 0, 0, 0};
        for (float v : values)
            s << v;
    }
    auto image = [&](int base) {
        s << qint32(2) << qint32(3) << quint32(2);
        const qint64 table = buffer.pos();
        s << quint32(0) << quint32(0);
        quint32 positions[2];
        for (int x = 0; x < 2; ++x) {
            positions[x] = quint32(buffer.pos());
            const std::vector<uint16_t> samples{uint16_t(base + 3 * x), uint16_t(base + 3 * x + 1), uint16_t(base + 3 * x + 2)};
            const QByteArray block = lineBlock(samples);
            s << 0.0 << 0.0 << quint32(block.size());
            s.writeRawData(block.constData(), int(block.size()));
        }
        const qint64 end = buffer.pos();
        // The table was reserved with zeros and can be filled in now that the lines have their
        // places. Without the second seek the next block would be written over the first line.
        buffer.seek(table);
        s << positions[0] << positions[1];
        buffer.seek(end);
    };
    image(101);
    image(2001);
    const qint64 encoderList = buffer.pos();
    s << qint32(2);
    for (int x = 0; x < 2; ++x)
        s << qint32(3) << qint32(0) << qint32(0) << qint32(100 * x);
    s << quint32(1);
    char maskName[256] = {};
    strcpy(maskName, "fixture");
    s.writeBytes(maskName, 256);
    // Width, height, flags, type and the number of 32-bit words, the order maskFlags relies on;
    // flags and type both happen to be 3.
    s << qint32(2) << qint32(3) << qint32(3) << qint32(3) << qint32(1);
    z_stream zs{};
    deflateInit(&zs, 5);
    const uint32_t word = 0xFBFFFFFFu;  // pixel 5 = (row 2, line 1) hidden
    uint8_t out[64];
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<uint32_t*>(&word));
    zs.avail_in = 4;
    zs.next_out = out;
    zs.avail_out = sizeof out;
    deflate(&zs, Z_FULL_FLUSH);
    s.writeBytes(reinterpret_cast<const char*>(out), uint(zs.total_out));
    deflateEnd(&zs);
    buffer.seek(item24);
    s << qint32(encoderList);
    return bytes;
}

}  // namespace

// Ties the reader to the layout without help from the writer. The expected values are those put
// into handBuiltVersion2, so a mistake made alike in reader and writer still shows here.
TEST(WzcFile, HandBuiltVersion2FileReadsFieldByField)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    const std::string path = pathIn(dir, "fixture.wzc");
    ASSERT_TRUE(writeBytes(QString::fromStdString(path), handBuiltVersion2()));
    WZCImageCore scan;
    ASSERT_EQ(scan.loadFile(path, false, 0), ScanRead);
    EXPECT_EQ(scan.getSizeX(), 2);
    EXPECT_EQ(scan.getSizeY(), 3);
    EXPECT_EQ(scan.scannerID, 77);
    EXPECT_EQ(scan.filterBank(), 50000);
    EXPECT_EQ(scan.ConvertedWith, 3960010u);
    EXPECT_EQ(scan.getScannerType(), 0);
    EXPECT_EQ(scan.getHeaderInt(1, 0), 14);
    EXPECT_TRUE(scan.hasScannerPose());
    EXPECT_DOUBLE_EQ(scan.getScannerPosition().y, 2.0);
    EXPECT_FLOAT_EQ(scan.startAngle, 0.5f);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 3; ++y) {
            EXPECT_EQ(scan.intensityAt(x, y), 101 + 3 * x + y);
            EXPECT_EQ(scan.rangeImageRef().getPixel(x, y), 2001 + 3 * x + y);
        }
    ASSERT_EQ(scan.encoderList().size(), 2u);
    EXPECT_EQ(scan.encoderList()[1].w2, 100);
    ASSERT_EQ(scan.getTargets().size(), 1u);
    const TargetPos& a = scan.getTargets().at("A");
    EXPECT_FLOAT_EQ(a.x, 1.5f);
    EXPECT_EQ(a.kind, 2);
    EXPECT_EQ(a.symbol, 116);
    ImageMask* deletion = scan.findMask(DeletionMask);
    ASSERT_NE(deletion, nullptr);
    // Mask calls take the row first and the line second, the reverse of getPixel(x, y) and
    // intensityAt(x, y); isValid follows the mask order.
    EXPECT_EQ(deletion->testPixel(2, 1), 0);
    EXPECT_EQ(deletion->testPixel(2, 0), 1);
    EXPECT_EQ(scan.isValid(2, 1), 0);
    // The file holds a single mask, so these four can only have been added by the reader.
    for (int type : {TooNearMask, TooFarMask, TooLowMask, TooHighMask})
        EXPECT_TRUE(scan.hasMask(type)) << type;
}

TEST(WzcFile, WriterReproducesTheHandBuiltFileByteForByte)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    const std::string in = pathIn(dir, "fixture.wzc");
    const QByteArray fixture = handBuiltVersion2();
    ASSERT_TRUE(writeBytes(QString::fromStdString(in), fixture));
    WZCImageCore scan;
    ASSERT_EQ(scan.loadFile(in, false, 0), ScanRead);
    const std::string out = pathIn(dir, "again.wzc");
    ASSERT_EQ(scan.saveWzcFile(out, false, false), ScanWritten);
    QByteArray written = fileBytes(QString::fromStdString(out));
    // Everything before the mask list is identical; the mask list has the
    // four limit masks appended by the reader.
    ASSERT_GT(written.size(), fixture.size());
    // The mask's name follows its own 4-byte length, and before that stands the 4-byte mask count,
    // hence 8 bytes back. The offset serves for the written file too, since everything before it
    // keeps its length.
    const int fixtureMaskCount = fixture.lastIndexOf(QByteArray("fixture")) - 8;
    EXPECT_EQ(withoutFillerNames(written.left(fixtureMaskCount), 1), withoutFillerNames(fixture.left(fixtureMaskCount), 1));
    EXPECT_EQ(be32(written, fixtureMaskCount), 5u);  // the file's mask and the four limit masks
}

// Pins the writer's bytes at fixed offsets, so that a layout change made in reader and writer
// together, which a round trip would miss, fails here.
TEST(WzcFile, LayoutOfAWrittenScan)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    WZCImageCore scan;
    fillSyntheticScan(scan, 6, 4);
    const std::string path = pathIn(dir, "layout.wzc");
    ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
    const QByteArray b = fileBytes(QString::fromStdString(path));
    EXPECT_EQ(b.left(3), QByteArray("WZC"));
    EXPECT_EQ(be32(b, 3), 2u);
    EXPECT_EQ(be32(b, 7), 1u);  // little-endian writer
    EXPECT_EQ(be32(b, headerFixedBytes), 8192u);
    EXPECT_EQ(b.mid(headerFixedBytes + 4, 3), QByteArray("WZS"));
    EXPECT_EQ(be32(b, targetAreaOffset), 2u);
    EXPECT_EQ(be32(b, targetAreaOffset + 4), 512u);
    EXPECT_EQ(be32(b, targetAreaOffset + 8), 128u);
    EXPECT_EQ(b.mid(targetAreaOffset + 12, 5), QByteArray("T1.1\0", 5));
    // T2 is not used for registration and has an orientation: bits 1 and 16.
    EXPECT_EQ(be32(b, targetAreaOffset + 8 + 164 + 132), 0x10002u);
    // Its secondary record follows the two real ones and carries the orientation.
    const int secondary = targetAreaOffset + 8 + 2 * 164;
    EXPECT_EQ(b.mid(secondary + 4, 3), QByteArray("T2\0", 3));
    // The floats of a record start at 4 + 128 + 4 = 136; four of them further on, at 152, come the
    // last three, the orientation.
    QDataStream z(b.mid(secondary + 152, 12));
    z.setVersion(QDataStream::Qt_3_3);
    float ox, oy, oz;
    z >> ox >> oy >> oz;
    EXPECT_EQ(oz, 1.0f);
    // The intensity block follows the 512 records.
    const int intensity = targetAreaOffset + 8 + 512 * 164;
    EXPECT_EQ(be32(b, intensity), 6u);
    EXPECT_EQ(be32(b, intensity + 4), 4u);
    EXPECT_EQ(be32(b, intensity + 8), 6u);
    // The first line lies right behind the table: 12 bytes of sizes and 6 positions of 4 bytes
    // each.
    EXPECT_EQ(be32(b, intensity + 12), uint32_t(intensity + 12 + 24));
    // Item 24 points at the encoder count.
    const uint32_t encoders = be32(b, item24Offset);
    EXPECT_EQ(be32(b, int(encoders)), 6u);
    EXPECT_EQ(be32(b, int(encoders) + 4 + 12 + 16), 100u);  // w2 of line 1
    // Extra images: encoder (1.0) and fine range (2.0).
    QDataStream e(b.mid(item24Offset + 4, 4));
    e.setVersion(QDataStream::Qt_3_3);
    float extra;
    e >> extra;
    EXPECT_EQ(extra, 3.0f);
}

// Compares every sample of the four images after a save and a load. Each image is expected to
// follow a formula of its own, so swapped images, or lines taken for rows, show up.
TEST(WzcFile, RoundTripOfASyntheticScanWithEverything)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    WZCImageCore scan;
    fillSyntheticScan(scan, 40, 30);
    const std::string path = pathIn(dir, "scan");
    ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
    const std::string saved = path + ".wzc";
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(saved)));

    WZCImageCore back;
    ASSERT_EQ(back.loadFile(saved, false, 0), ScanRead);
    EXPECT_EQ(back.getSizeX(), 40);
    EXPECT_EQ(back.getSizeY(), 30);
    EXPECT_EQ(back.scannerID, 4711);
    EXPECT_EQ(back.titleString, "");
    EXPECT_TRUE(back.hasFineRange());
    EXPECT_TRUE(back.hasEncoderImage());
    EXPECT_EQ(back.scanDateText().substr(0, 4), "2009");
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y) {
            ASSERT_EQ(back.intensityAt(x, y), 2 * (x * 7 + y) + 1);
            ASSERT_EQ(back.rangeImageRef().getPixel(x, y), 1000 + 10 * x + y);
            ASSERT_EQ(back.encoderImageRef().getPixel(x, y), ((y << 8) | x));
            ASSERT_EQ(back.fineRangeImageRef().getPixel(x, y), (x + y) % 16);
        }
    ASSERT_EQ(back.getTargets().size(), 2u);
    const TargetPos& t2 = back.getTargets().at("T2");
    EXPECT_TRUE(t2.hasOrientation);
    EXPECT_FALSE(t2.isUsedForRegistration());
    EXPECT_EQ(t2.orientation.z, 1.0f);
    EXPECT_EQ(back.getTargets().at("T1.1").symbol, 116);
    ASSERT_NE(back.findMask(DeletionMask), nullptr);
    EXPECT_EQ(back.findMask(DeletionMask)->testPixel(1, 2), 0);
    EXPECT_EQ(back.findMask(ClipMask)->testPixel(0, 0), 0);
    EXPECT_EQ(back.isValid(1, 2), 0);
    EXPECT_EQ(back.isValid(1, 3), 1);
    ASSERT_EQ(back.encoderList().size(), 40u);
    EXPECT_FLOAT_EQ(back.azimuthCountsPerLine, 100.0f);

    // Written again, the file is the same apart from the filler names and
    // the four limit masks that every read adds; from then on it is stable.
    const std::string again = pathIn(dir, "again.wzc");
    ASSERT_EQ(back.saveWzcFile(again, false, false), ScanWritten);
    // The 3 covers the records that are not filler: T1.1, T2 and the secondary record with T2's
    // orientation.
    const QByteArray first = withoutFillerNames(fileBytes(QString::fromStdString(saved)), 3);
    const QByteArray second = withoutFillerNames(fileBytes(QString::fromStdString(again)), 3);
    // From the name of the first mask back over its length and the mask count, 4 + 4 bytes.
    const int maskList = first.indexOf(QByteArray("synthetic")) - 8;
    ASSERT_GT(maskList, 0);
    EXPECT_EQ(second.left(maskList), first.left(maskList));
    EXPECT_EQ(be32(first, maskList), 2u);
    EXPECT_EQ(be32(second, maskList), 6u);
    // The limit masks made by the first read are written with the flags the
    // reader gives them, so from the first re-save on nothing moves.
    QByteArray previous = second;
    for (int round = 0; round < 2; ++round) {
        WZCImageCore next;
        const std::string from = round == 0 ? again : pathIn(dir, "round0.wzc");
        ASSERT_EQ(next.loadFile(from, false, 0), ScanRead);
        const std::string to = pathIn(dir, round == 0 ? "round0.wzc" : "round1.wzc");
        ASSERT_EQ(next.saveWzcFile(to, false, false), ScanWritten);
        const QByteArray now = withoutFillerNames(fileBytes(QString::fromStdString(to)), 3);
        EXPECT_EQ(now, previous) << "round " << round;
        previous = now;
    }
}

namespace {

// The flags word of every mask record of a written version-2 file, by type.
std::vector<std::pair<int, int>> maskFlags(const QByteArray& file, int maskList)
{
    // Walks the records from the count at maskList. A record is a length and 256 bytes of name,
    // five integers, and a block with its length in front; flags are the third integer and the
    // type the fourth.
    std::vector<std::pair<int, int>> out;
    const uint32_t k = be32(file, maskList);
    int at = maskList + 4;
    // 284 = 4 + 256 + 20 + 4 is a record without its words, the least needed to read flags, type
    // and block length. A file that ends early gives a shorter list.
    for (uint32_t i = 0; i < k && at + 284 <= file.size(); ++i) {
        const int flags = int(be32(file, at + 4 + 256 + 8));
        const int type = int(be32(file, at + 4 + 256 + 12));
        out.emplace_back(type, flags);
        at += 4 + 256 + 20;
        at += 4 + int(be32(file, at));
    }
    return out;
}

}  // namespace

// The mask list is cut off and replaced by a count of zero, so the first load has to make up five
// masks. The first save stores them, and two more rounds, each loading what the last one saved,
// must neither add nor change any.
TEST(WzcFile, ScanSavedWithoutMasksIsStableAfterOneLoadAndSave)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    QByteArray fixture = handBuiltVersion2();
    const int maskList = fixture.lastIndexOf(QByteArray("fixture")) - 8;
    fixture.truncate(maskList);
    QDataStream(&fixture, QIODevice::Append) << quint32(0);
    std::string from = pathIn(dir, "nomask.wzc");
    ASSERT_TRUE(writeBytes(QString::fromStdString(from), fixture));
    std::vector<QByteArray> saved;
    for (int round = 0; round < 3; ++round) {
        WZCImageCore scan;
        ASSERT_EQ(scan.loadFile(from, false, 0), ScanRead) << round;
        const std::string to = pathIn(dir, ("round" + std::to_string(round) + ".wzc").c_str());
        ASSERT_EQ(scan.saveWzcFile(to, false, false), ScanWritten) << round;
        saved.push_back(withoutFillerNames(fileBytes(QString::fromStdString(to)), 1));
        from = to;
    }
    EXPECT_EQ(saved[1], saved[0]);
    EXPECT_EQ(saved[2], saved[0]);
    // The deletion mask the reader adds and the four limit masks: active, and
    // visible except for the types the reader always reads as hidden.
    const std::vector<std::pair<int, int>> expected = {
        {DeletionMask, 3}, {TooNearMask, 3}, {TooFarMask, 1}, {TooLowMask, 1}, {TooHighMask, 1}};
    // In the flags 1 stands for active and 2 for visible, so 3 is both and 1 is active but hidden.
    EXPECT_EQ(maskFlags(saved[0], maskList), expected);
}

// The flags getImageMask gives a new mask must be ones the reader leaves alone. The loop covers a
// numeric range of types that includes the four limit masks, so the load has none to add and both
// lists agree in length and order.
TEST(WzcFile, MasksMadeOnDemandKeepTheirFlagsThroughASave)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    WZCImageCore scan;
    fillSyntheticScan(scan, 6, 4);
    for (int type = DeletionMask; type <= LongRangeMask; ++type)
        scan.getImageMask(type, true);
    const std::string path = pathIn(dir, "made.wzc");
    ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
    WZCImageCore back;
    ASSERT_EQ(back.loadFile(path, false, 0), ScanRead);
    ASSERT_EQ(back.getMasks().size(), scan.getMasks().size());
    for (size_t i = 0; i < scan.getMasks().size(); ++i) {
        const ImageMask* made = scan.getMasks()[i];
        const ImageMask* read = back.getMasks()[i];
        EXPECT_EQ(read->getType(), made->getType()) << i;
        EXPECT_EQ(read->isActive(), made->isActive()) << "type " << made->getType();
        EXPECT_EQ(read->isVisible(), made->isVisible()) << "type " << made->getType();
    }
}

// The count is 0, yet the 512 records are there, so the images start at the same offset with or
// without targets; 83968 is 512 * 164.
TEST(WzcFile, ScanWithoutTargetsStillHasTheWholeTargetArea)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    WZCImageCore scan;
    scan.setSize(2, 2);
    scan.setHasIntensity(true);
    scan.setHeaderParameter(1, int32_t(14));
    scan.intensityImageRef().createRaw(2, 2, 0);
    const std::string path = pathIn(dir, "empty.wzc");
    ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
    const QByteArray b = fileBytes(QString::fromStdString(path));
    EXPECT_EQ(be32(b, targetAreaOffset), 0u);
    EXPECT_EQ(be32(b, targetAreaOffset + 8 + 83968), 2u);  // intensity block after 512 records
}

// The filler records of the target area used to take their names from the
// process-wide count of default targets, so that the same scan saved twice
// (or scans saved side by side, in another order) gave other bytes.
TEST(WzcFile, TheSameScanSavedTwiceGivesTheSameBytes)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    WZCImageCore scan;
    scan.setSize(2, 2);
    scan.setHasIntensity(true);
    scan.setHeaderParameter(1, int32_t(14));
    scan.intensityImageRef().createRaw(2, 2, 0);
    const std::string first = pathIn(dir, "first.wzc"), second = pathIn(dir, "second.wzc");
    ASSERT_EQ(scan.saveWzcFile(first, false, false), ScanWritten);
    const TargetPos between;  // a default target made meanwhile
    ASSERT_EQ(scan.saveWzcFile(second, false, false), ScanWritten);
    EXPECT_EQ(fileBytes(QString::fromStdString(first)), fileBytes(QString::fromStdString(second)));
}

// An orientation takes a second record behind the targets, and the area has 512 in all. With 300
// targets 212 are left, so T000 to T211 keep theirs and T212 is the first to lose it, though the
// target itself is kept.
TEST(WzcFile, OrientationsBeyondTheLastSlotAreLost)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    WZCImageCore scan;
    scan.setSize(2, 2);
    scan.setHasIntensity(true);
    scan.setHeaderParameter(1, int32_t(14));
    scan.intensityImageRef().createRaw(2, 2, 0);
    for (int i = 0; i < 300; ++i) {
        char name[16];
        // Zero padding makes the order by name equal the order of insertion, so the limit falls at
        // T212 whichever of the two hands out the slots.
        snprintf(name, sizeof name, "T%03d", i);
        scan.insertTarget(TargetPos(name, FloatVector(1, 1, 1), FloatVector(0, 1, 0), 0), false);
    }
    const std::string path = pathIn(dir, "many.wzc");
    ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
    WZCImageCore back;
    ASSERT_EQ(back.loadFile(path, false, 0), ScanRead);
    ASSERT_EQ(back.getTargets().size(), 300u);
    EXPECT_TRUE(back.getTargets().at("T211").hasOrientation);
    EXPECT_FALSE(back.getTargets().at("T212").hasOrientation);
}

// Once the extension is accepted, in upper case too, the first bytes of the file decide the
// status. The first QByteArray is given its length because it would otherwise end at the first
// NUL.
TEST(WzcFile, SignaturesAndUnknownFiles)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    struct Case {
        QByteArray bytes;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {QByteArray("WZS\0\0\0\0\0", 8) + QByteArray(100, 'x'), ScanIsRawScan, "Signature indicates the file is a WZS and not a WZC"},
        {QByteArray("hello, this is not a scan at all"), ScanUnknownFormat, "Unknown Scan file format!"},
        {QByteArray(), ScanUnknownFormat, "Unknown Scan file format!"},
    };
    for (const Case& c : cases) {
        const std::string path = pathIn(dir, "probe.WZC");
        ASSERT_TRUE(writeBytes(QString::fromStdString(path), c.bytes));
        WZCImageCore scan;
        EXPECT_EQ(scan.loadFile(path, false, 0), c.status);
        EXPECT_EQ(messages.last, c.text);
    }
    WZCImageCore scan;
    EXPECT_EQ(scan.loadFile(pathIn(dir, "missing.wzc"), false, 0), ScanCannotOpen);
    EXPECT_EQ(messages.last, "Could not open file 'missing.wzc' ");
    // Reset to show that a foreign extension is turned down without a message. The file scan.txt
    // does not exist, yet the status is not ScanCannotOpen, so the name is judged first.
    messages.count = 0;
    EXPECT_EQ(scan.loadFile(pathIn(dir, "scan.txt"), false, 0), ScanUnrecognisedFormat);
    EXPECT_EQ(messages.count, 0);
}

// The writer saves all three data types; it is the reader that judges them. It refuses 99, loads
// 215 as scanner type 2 with the legacy geometry, and loads alderDataTypeCode as type -1 without
// it.
TEST(WzcFile, UnknownScannerDataTypeIsUnrecognised)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    for (int type : {99, 215, WZCImageCore::alderDataTypeCode}) {
        WZCImageCore scan;
        fillSyntheticScan(scan, 4, 4, type);
        scan.ConvertedWith = 3960005;
        const std::string path = pathIn(dir, "type.wzc");
        // The passes share one file name; removing the file keeps the save from meeting the
        // overwrite question.
        QFile::remove(QString::fromStdString(path));
        ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
        WZCImageCore back;
        const int status = back.loadFile(path, false, 0);
        if (type == 99) {
            EXPECT_EQ(status, ScanUnrecognisedFormat);
        } else {
            EXPECT_EQ(status, ScanRead);
            EXPECT_EQ(back.getScannerType(), type == 215 ? 2 : -1);
            EXPECT_EQ(back.legacyGeometry, type == 215 ? 1 : 0);
        }
    }
}

TEST(WzcFile, SaveChangesTheExtension)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    struct Case {
        const char* given;
        const char* written;
    };
    for (const Case& c : {Case{"a.txt", "a.wzc"}, Case{"b", "b.wzc"}, Case{"C.WZC", "C.WZC"}, Case{"d.v1.dat", "d.v1.wzc"}}) {
        WZCImageCore scan;
        fillSyntheticScan(scan, 4, 4);
        ASSERT_EQ(scan.saveWzcFile(pathIn(dir, c.given), false, false), ScanWritten);
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(pathIn(dir, c.written)))) << c.written;
    }
}

// An answer of 0 declines. The file must still hold its old bytes afterwards, so nothing may touch
// it before the question has been answered.
TEST(WzcFile, OverwriteQuestionCanDecline)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    const std::string path = pathIn(dir, "keep.wzc");
    ASSERT_TRUE(writeBytes(QString::fromStdString(path), "old contents"));
    WZCImageCore scan;
    fillSyntheticScan(scan, 4, 4);
    messages.answer = 0;
    EXPECT_EQ(scan.saveWzcFile(path, false, false), ScanFileExists);
    EXPECT_EQ(messages.last, "A file with this name already exists\nDo you wish to overwrite existing file?");
    EXPECT_EQ(fileBytes(QString::fromStdString(path)), QByteArray("old contents"));
}

// A save that breaks off must not cost the user the file it was to replace: the old bytes stay,
// and no partial output is left beside them.
TEST(WzcFile, FailedSaveLeavesThePreviousFileAndNoTemporary)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    const std::string path = pathIn(dir, "precious.wzc");
    ASSERT_TRUE(writeBytes(QString::fromStdString(path), "the user's scan"));
    WZCImageCore scan;
    fillSyntheticScan(scan, 400, 300);
    // Make the file system refuse to let the file grow past 64 KiB.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. The target
    // area alone ends at byte 92395, past the 65536 allowed, so a full save cannot fit.
    small.rlim_cur = 64 * 1024;
    // Past the limit the system sends SIGXFSZ, which by default ends the process; with the signal
    // ignored, the write fails with an error the save can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int status = scan.saveWzcFile(path, false, false);
    // Limit and handler hold for the whole process, so they are put back before the checks.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(status, ScanWriteErrorRemoved);
    EXPECT_EQ(messages.last, "Write error. Output file removed. \n   File System may be full ");
    EXPECT_EQ(fileBytes(QString::fromStdString(path)), QByteArray("the user's scan"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"precious.wzc"});
}

// /proc takes no new folders or files, even from root, so the save fails whichever user runs the
// test.
TEST(WzcFile, UnwritableFolderGivesStatus6)
{
    MessageRecorder messages;
    WZCImageCore scan;
    fillSyntheticScan(scan, 4, 4);
    EXPECT_EQ(scan.saveWzcFile("/proc/no/such/folder/x.wzc", false, false), ScanCannotWrite);
    EXPECT_EQ(messages.last, "Do not have permission to write file 'x.wzc'");
}

// With its second argument true, saveWzcFile rewrites header and targets inside the existing file.
// The target area has a fixed size, so a third target moves nothing: the file keeps its length and
// the bytes from the images on stay the same.
TEST(WzcFile, TargetsOnlyUpdateRewritesHeaderAndTargetsInPlace)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    const std::string path = pathIn(dir, "targets.wzc");
    WZCImageCore scan;
    fillSyntheticScan(scan, 20, 10);
    ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
    const QByteArray before = fileBytes(QString::fromStdString(path));

    WZCImageCore loaded;
    ASSERT_EQ(loaded.loadFile(path, false, 0), ScanRead);
    // Reading inserts the targets and so marks the header changed.
    EXPECT_TRUE(loaded.getHeaderChanged());
    // Cleared by hand, because the load alone counts as a change and the next call would then
    // write instead of returning -1.
    loaded.setHeaderChanged(false);
    EXPECT_EQ(loaded.saveWzcFile(path, true, false), -1);  // nothing changed
    TargetPos extra;
    extra.name = "T3";
    extra.x = 9;
    loaded.insertTarget(extra, false);
    ASSERT_EQ(loaded.saveWzcFile(path, true, false), ScanWritten);
    const QByteArray after = fileBytes(QString::fromStdString(path));
    ASSERT_EQ(after.size(), before.size());
    const int imagesAt = targetAreaOffset + 8 + 512 * 164;
    EXPECT_EQ(after.mid(imagesAt), before.mid(imagesAt));
    EXPECT_EQ(be32(after, item24Offset), be32(before, item24Offset));  // the encoder list stays found

    WZCImageCore back;
    ASSERT_EQ(back.loadFile(path, false, 0), ScanRead);
    EXPECT_EQ(back.getTargets().size(), 3u);
    EXPECT_EQ(back.intensityAt(5, 5), 2 * (5 * 7 + 5) + 1);

    // A scan that does not match the file on disk is refused, and the file kept.
    WZCImageCore other;
    fillSyntheticScan(other, 8, 8);
    other.setHeaderChanged(true);
    EXPECT_EQ(other.saveWzcFile(path, true, false), ScanWriteErrorRemoved);
    EXPECT_EQ(fileBytes(QString::fromStdString(path)), after);
}

// Takes the same steps on a synthetic file and a hand-built one. An update in place stores the
// volume clip mask with the header and leaves the file's other masks as they are on disk, whatever
// the scan in memory holds.
TEST(WzcFile, TargetsOnlyUpdateStoresTheVolumeMaskAndKeepsTheFilesOtherMasks)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    // A file of this writer, and one built from the layout by hand.
    const std::string written = pathIn(dir, "written.wzc");
    {
        WZCImageCore scan;
        fillSyntheticScan(scan, 20, 10);
        ASSERT_EQ(scan.saveWzcFile(written, false, false), ScanWritten);
    }
    const std::string handBuilt = pathIn(dir, "hand.wzc");
    {
        QFile file(QString::fromStdString(handBuilt));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(handBuiltVersion2());
    }
    for (const std::string& path : {written, handBuilt}) {
        SCOPED_TRACE(path);
        WZCImageCore scan;
        ASSERT_EQ(scan.loadFile(path, false, 0), ScanRead);
        const int w = scan.getSizeX(), h = scan.getSizeY();
        WZCImageCore onFile;
        ASSERT_EQ(onFile.loadFile(path, false, 0), ScanRead);
        // The update adds a record only when the file has no volume mask yet, so the expected
        // count grows by one or not at all.
        const size_t masksAfter = onFile.getMasks().size() + (onFile.hasMask(VolumeClipMask) ? 0 : 1);
        // The last pixel in row and line, so that swapped arguments or a lost final word would
        // show.
        scan.getImageMask(VolumeClipMask, false)->clearPixel(h - 1, w - 1);
        // Not saved by an update: only the volume masks go with the header.
        scan.getImageMask(DeletionMask, false)->clearPixel(0, 0);
        scan.setHeaderParameter(15900, int32_t(4321));
        ASSERT_EQ(scan.saveWzcFile(path, true, false), ScanWritten);

        WZCImageCore back;
        ASSERT_EQ(back.loadFile(path, false, 0), ScanRead);
        EXPECT_EQ(back.getHeaderInt(15900, 0), 4321);
        const ImageMask* volume = back.findMask(VolumeClipMask);
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->testPixel(h - 1, w - 1), 0);
        EXPECT_EQ(volume->testPixel(0, 0), 1);
        EXPECT_EQ(back.findMask(DeletionMask)->testPixel(0, 0), 1);
        EXPECT_EQ(back.getMasks().size(), masksAfter);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(back.intensityAt(x, y), scan.intensityAt(x, y));

        // A scan read header-only holds no masks: the file keeps its own.
        WZCImageCore header;
        ASSERT_EQ(header.loadFile(path, true, 0), ScanRead);
        header.setHeaderParameter(15900, int32_t(99));
        ASSERT_EQ(header.saveWzcFile(path, true, false), ScanWritten);
        WZCImageCore again;
        ASSERT_EQ(again.loadFile(path, false, 0), ScanRead);
        EXPECT_EQ(again.getHeaderInt(15900, 0), 99);
        ASSERT_NE(again.findMask(VolumeClipMask), nullptr);
        EXPECT_EQ(again.findMask(VolumeClipMask)->testPixel(h - 1, w - 1), 0);

        // The file's volume mask is replaced where it stands.
        again.findMask(VolumeClipMask)->clearPixel(1, 1);
        again.setHeaderParameter(15900, int32_t(5));
        ASSERT_EQ(again.saveWzcFile(path, true, false), ScanWritten);
        WZCImageCore last;
        ASSERT_EQ(last.loadFile(path, false, 0), ScanRead);
        EXPECT_EQ(last.getMasks().size(), masksAfter);
        EXPECT_EQ(last.masksOfType(VolumeClipMask).size(), 1u);
        EXPECT_EQ(last.findMask(VolumeClipMask)->testPixel(1, 1), 0);
        EXPECT_EQ(last.findMask(VolumeClipMask)->testPixel(h - 1, w - 1), 0);
    }
}

// Tries two kinds of damage. A file cut short must never pass as a whole one, so each cut expects
// a failure; a file with changed bytes may still load, and then it has to be usable.
TEST(WzcFile, TruncatedAndDamagedFilesFailCleanly)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    WZCImageCore scan;
    fillSyntheticScan(scan, 30, 20);
    const std::string good = pathIn(dir, "good.wzc");
    ASSERT_EQ(scan.saveWzcFile(good, false, false), ScanWritten);
    const QByteArray bytes = fileBytes(QString::fromStdString(good));
    const std::string probe = pathIn(dir, "probe.wzc");
    int cuts = 0;
    // Some 300 cuts from the empty file on; the max keeps the step from being 0, which would never
    // end the loop.
    for (int cut = 0; cut < bytes.size(); cut += std::max(1, int(bytes.size()) / 300)) {
        // 8419 is targetAreaOffset and 8427 the start of the records. From there to 400 bytes
        // before the end of the area, only cuts at a multiple of 1000 are tried.
        if (cut >= 8419 && cut < 8427 + 512 * 164 - 400 && cut % 1000 != 0)
            continue;  // inside the filler records nothing new is learnt
        ASSERT_TRUE(writeBytes(QString::fromStdString(probe), bytes.left(cut)));
        WZCImageCore back;
        const int status = back.loadFile(probe, false, 0);
        EXPECT_NE(status, ScanRead) << "cut at " << cut;
        EXPECT_FALSE(messages.last.empty());
        ++cuts;
    }
    EXPECT_GT(cuts, 40);
    // The fixed seed gives the same 200 damaged files in each run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        QByteArray damaged = bytes;
        for (int k = 0; k < 4; ++k)
            damaged[int(random() % uint32_t(damaged.size()))] = char(random());
        ASSERT_TRUE(writeBytes(QString::fromStdString(probe), damaged));
        WZCImageCore back;
        const int status = back.loadFile(probe, false, 0);
        if (status == ScanRead) {
            // Whatever was read must be safe to use.
            back.intensityImageRef().decompressAll();
            back.rangeImageRef().decompressAll();
            for (int x = 0; x < back.getSizeX(); x += 7)
                for (int y = 0; y < back.getSizeY(); y += 5) {
                    float p[3];
                    back.getPoint(x, y, p);
                    back.getCorrectedIntensity(x, y);
                }
        }
    }
}

// With a mask count of 0 the reader makes a deletion mask of the scan's size, 2 lines by 3 rows,
// and puts it before the four limit masks, five in all.
TEST(WzcFile, MaskListOfNoneGivesADeletionMask)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    QByteArray fixture = handBuiltVersion2();
    const int maskCount = fixture.lastIndexOf(QByteArray("fixture")) - 8;
    fixture.truncate(maskCount);
    QDataStream s(&fixture, QIODevice::Append);
    s << quint32(0);
    const std::string path = pathIn(dir, "nomask.wzc");
    ASSERT_TRUE(writeBytes(QString::fromStdString(path), fixture));
    WZCImageCore scan;
    ASSERT_EQ(scan.loadFile(path, false, 0), ScanRead);
    ASSERT_EQ(scan.getMasks().size(), 5u);
    EXPECT_EQ(scan.getMasks()[0]->getType(), DeletionMask);
    EXPECT_EQ(scan.getMasks()[0]->getWidth(), 2);
    EXPECT_EQ(scan.getMasks()[0]->getHeight(), 3);
}

// The images are left out, so their size stays 0. The encoder list lies behind them and is still
// loaded, because the header holds its position and the image blocks need not be walked.
TEST(WzcFile, HeaderOnlyReadStopsAfterTheTargets)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    WZCImageCore scan;
    fillSyntheticScan(scan, 10, 10);
    const std::string path = pathIn(dir, "h.wzc");
    ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
    WZCImageCore back;
    ASSERT_EQ(back.loadFile(path, true, 0), ScanRead);
    EXPECT_EQ(back.getTargets().size(), 2u);
    EXPECT_EQ(back.intensityImageRef().getSizeX(), 0);
    EXPECT_EQ(back.encoderList().size(), 10u);  // found through item 24
}

TEST(WzcFile, PartialLoadReadsOnlyTheBoxesAndRecordsThem)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    WZCImageCore scan;
    fillSyntheticScan(scan, 20, 6);
    const std::string path = pathIn(dir, "p.wzc");
    ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
    WZCImageCore back;
    LoadBoxList boxes{{5, 8, 0}};
    testing::internal::CaptureStdout();
    const int status = back.loadScanFile(path, boxes, false, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, ScanRead);
    EXPECT_EQ(back.intensityAt(6, 2), 2 * (6 * 7 + 2) + 1);
    EXPECT_EQ(back.intensityAt(2, 2), 0);
    ImageMask* partial = back.findMask(PartialMask);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->testPixel(0, 6), 1);
    EXPECT_EQ(partial->testPixel(0, 2), 0);
}

// Lines compressed by eight threads must reach the file in the same order and with the same bytes
// as from one.
TEST(WzcFile, ThreadedWriteGivesTheSameFile)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    QByteArray files[2];
    for (int k = 0; k < 2; ++k) {
        VxImage::setCompressionThreads(k == 0 ? 1 : 8);
        WZCImageCore scan;
        fillSyntheticScan(scan, 300, 40);
        const std::string path = pathIn(dir, k == 0 ? "one.wzc" : "many.wzc");
        ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);
        files[k] = withoutFillerNames(fileBytes(QString::fromStdString(path)), 3);
    }
    // The setting is static and outlives this test, so the 8 is not left behind for those that
    // follow.
    VxImage::setCompressionThreads(0);
    EXPECT_EQ(files[0], files[1]);
}

// The cleared pixels tell the masks apart: mask k hides each pixel whose index divides by k + 2,
// so mask 0 has every second one cleared and mask 19 every 21st. Words put into the wrong mask
// would differ.
TEST(WzcFile, EachMaskOfAFileReadsBackIntoItsOwnPlace)
{
    // More masks than a reader has threads, of several kinds and flags, each
    // with pixels of its own cleared; the width is no multiple of 32.
    MessageRecorder messages;
    QTemporaryDir dir;
    constexpr int w = 61, h = 17, count = 20;
    const int types[] = {DeletionMask, MixedPixelMask, ClipMask, VolumeClipMask, PartialMask, LongRangeMask, ThinPointsMask};
    WZCImageCore scan;
    fillSyntheticScan(scan, w, h);
    for (int k = 0; k < count; ++k) {
        const std::string name = "mask-" + std::to_string(k);
        // Active for even k, visible unless k divides by 3: k from 0 to 3 already gives all four
        // combinations. The pointer goes to addMask, and nothing here deletes it.
        auto* mask = new ImageMask(name.c_str(), types[k % 7], w, h, k % 2 == 0, k % 3 != 0);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if ((r * w + c) % (k + 2) == 0)
                    mask->clearPixel(r, c);
        scan.addMask(mask);
    }
    const std::vector<ImageMask*> written = scan.getMasks();
    const std::string path = pathIn(dir, "masks.wzc");
    ASSERT_EQ(scan.saveWzcFile(path, false, false), ScanWritten);

    WZCImageCore back;
    ASSERT_EQ(back.loadFile(path, false, 0), ScanRead);
    // There may be more, since the reader appends limit masks. Those from the file come first and
    // in order, so index k means the same mask on both sides.
    ASSERT_GE(back.getMasks().size(), written.size());
    for (size_t k = 0; k < written.size(); ++k) {
        const ImageMask& read = *back.getMasks()[k];
        const ImageMask& saved = *written[k];
        EXPECT_STREQ(read.getImageName(), saved.getImageName()) << k;
        EXPECT_EQ(read.getType(), saved.getType()) << k;
        EXPECT_EQ(read.isActive(), saved.isActive()) << k;
        // The long-range kind is never shown; the partial kind always is.
        const bool shown = saved.getType() == PartialMask || (saved.getType() != LongRangeMask && saved.isVisible());
        EXPECT_EQ(read.isVisible(), shown) << k;
        ASSERT_EQ(read.getWordCount(), saved.getWordCount()) << k;
        EXPECT_TRUE(std::equal(read.getWords(), read.getWords() + read.getWordCount(), saved.getWords())) << k;
    }
    EXPECT_STREQ(back.getDrawMask().getImageName(), written.back()->getImageName());

    // A record whose words do not inflate fails the read, with the message
    // a damaged file gives, wherever the record lies among the others.
    const QByteArray bytes = fileBytes(QString::fromStdString(path));
    for (const int damaged : {0, 7, count - 1}) {
        const std::string name = "mask-" + std::to_string(damaged);
        // The terminating NUL is part of the search, so that a name which begins another, as
        // mask-1 begins mask-10, cannot match in the wrong place.
        const int at = bytes.indexOf(QByteArray(name.c_str(), int(name.size() + 1)));
        ASSERT_GT(at, 0) << damaged;
        QByteArray broken = bytes;
        // After the name's 256 bytes, five fields and the block's length.
        broken[at + 256 + 24] = char(0xFF);
        broken[at + 256 + 25] = char(0xFF);
        const std::string probe = pathIn(dir, "damaged.wzc");
        ASSERT_TRUE(writeBytes(QString::fromStdString(probe), broken));
        WZCImageCore scanOfProbe;
        messages.last.clear();
        EXPECT_EQ(scanOfProbe.loadFile(probe, false, 0), ScanReadError) << damaged;
        const std::string& reason = scanOfProbe.getReadFailure();
        EXPECT_EQ(reason.rfind("mask record ", 0), 0u) << reason;
        EXPECT_NE(reason.find(" does not inflate to its mask"), std::string::npos) << reason;
        EXPECT_EQ(messages.last, fileProblemMessage(scanStatusText(ScanReadError), probe, reason)) << damaged;
    }
}

// An image block that claims more than the file holds is refused before
// anything is allocated for it, with the words of an unreadable block, the
// file as the system writes it and what the block claims.
TEST(WzcFile, ADamagedImageBlockIsRefusedWithTheFileAndWhatItClaims)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    WZCImageCore sound;
    fillSyntheticScan(sound, 90, 40);
    const std::string soundPath = pathIn(dir, "sound.wzc");
    ASSERT_EQ(sound.saveWzcFile(soundPath, false, false), ScanWritten);
    const qint64 soundSize = QFileInfo(QString::fromStdString(soundPath)).size();
    struct Case {
        WzcDamage damage;
        const char* name;
        const char* claim;  // the reason, up to the bytes left in the file
    };
    // 2147483667 is 2147483647 + 20, more than a signed 32-bit integer holds, so the sum has to be
    // made in a wider type.
    const Case cases[] = {
        {WzcDamage::LineRecordLength, "line record 0x7FFFFFFF.wzc",
         "the intensity image: line 0's record claims 2147483667 bytes (its 20-byte head and a block of "
         "2147483647), more than the "},
        {WzcDamage::ColumnCount, "2^31-1 columns.wzc",
         "the intensity image: the image block claims 2147483647 columns, more than the "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = damagedWzcBytes(soundPath, c.damage);
        ASSERT_EQ(bytes.size(), soundSize);
        const std::string path = pathIn(dir, c.name);
        ASSERT_TRUE(writeBytes(QString::fromStdString(path), bytes));
        WZCImageCore scan;
        messages.last.clear();
        EXPECT_EQ(scan.loadFile(path, false, 0), ScanReadError);
        const std::string& reason = scan.getReadFailure();
        ASSERT_EQ(reason.rfind(c.claim, 0), 0u) << reason;
        // The bytes left depend on how well the lines compressed, so they are only required to be
        // a number below the file size; stoll stops at the blank behind the digits.
        const std::string left = reason.substr(std::strlen(c.claim));
        ASSERT_NE(left.find(" bytes left in the file"), std::string::npos) << reason;
        EXPECT_LT(std::stoll(left), soundSize) << reason;
        EXPECT_EQ(messages.last, std::string("Operation cancelled: Unable to allocate enough memory\n") +
                                     nativeQPath(path).toStdString() + "\n" + reason);
        // The same scan object reads a sound file afterwards, with no reason left over.
        EXPECT_EQ(scan.loadFile(soundPath, false, 0), ScanRead);
        EXPECT_TRUE(scan.getReadFailure().empty()) << scan.getReadFailure();
    }
}

// A line record that runs past the end of the file is told with the length
// the read needs, its head included, so that the number claimed is always
// more than the bytes left it is weighed against, also when the block alone
// would fit.
TEST(WzcFile, ALineRecordPastTheEndIsToldWithTheLengthThatWasWeighed)
{
    QTemporaryDir dir;
    WZCImageCore sound;
    fillSyntheticScan(sound, 90, 40);
    const std::string soundPath = pathIn(dir, "sound.wzc");
    ASSERT_EQ(sound.saveWzcFile(soundPath, false, false), ScanWritten);
    struct Case {
        WzcDamage damage;
        const char* name;
        long long overBy;  // claimed - left; 0: not fixed by the damage
    };
    // Here the claim is left + 1. With a head of 20 bytes the block alone is left - 19 and would
    // fit, so its length by itself would not explain the refusal.
    const Case cases[] = {
        {WzcDamage::LineRecordPastTheEndByItsHead, "one byte past the end.wzc", 1},
        {WzcDamage::LineRecordLength, "line record 0x7FFFFFFF.wzc", 0},
    };
    const std::string opening = "the intensity image: line 0's record claims ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = pathIn(dir, c.name);
        ASSERT_TRUE(writeBytes(QString::fromStdString(path), damagedWzcBytes(soundPath, c.damage)));
        WZCImageCore scan;
        EXPECT_EQ(scan.loadFile(path, false, 0), ScanReadError);
        const std::string& reason = scan.getReadFailure();
        ASSERT_EQ(reason.rfind(opening, 0), 0u) << reason;
        const long long claimed = std::stoll(reason.substr(opening.size()));
        const std::size_t than = reason.find(", more than the ");
        ASSERT_NE(than, std::string::npos) << reason;
        // 16 is the length of the phrase searched for, as 26 and 5 are for the two below; new
        // wording needs new numbers.
        const long long left = std::stoll(reason.substr(than + 16));
        EXPECT_GT(claimed, left) << reason;
        if (c.overBy != 0) {
            EXPECT_EQ(claimed - left, c.overBy) << reason;
        }
        // The block's own length is named beside the head.
        const std::size_t block = reason.find("-byte head and a block of ");
        ASSERT_NE(block, std::string::npos) << reason;
        const long long head = std::stoll(reason.substr(reason.rfind("(its ", block) + 5));
        EXPECT_EQ(std::stoll(reason.substr(block + 26)), claimed - head) << reason;
        EXPECT_TRUE(reason.ends_with(" bytes left in the file")) << reason;
    }
}

// The batch saves several converted scans' targets in place at once. Each
// save reads its file's layout first without a word to the user; that quiet
// belongs to the save, never to the process: afterwards the hook and the
// load-progress switch are the program's, and a question another scan asks
// on another thread meanwhile reaches the program's hook.
TEST(WzcFile, TargetsSavedInPlaceOnSeveralThreadsLeaveTheHooksToTheProgram)
{
    QTemporaryDir dir;
    constexpr int savers = 4, saves = 25, asks = 400;
    std::vector<std::string> paths;
    for (int i = 0; i < savers; ++i) {
        paths.push_back(pathIn(dir, ("scan" + std::to_string(i) + ".wzc").c_str()));
        WZCImageCore scan;
        fillSyntheticScan(scan, 20, 10);
        ASSERT_EQ(scan.saveWzcFile(paths.back(), false, false), ScanWritten);
    }
    // Both are kept to be put back at the end. The counting hook and a progress switch set to true
    // play the program's own settings, so a save that silenced them for the whole process would
    // show in the counts or in the checks.
    const ScanMessageHook installed = scanHooks.message;
    const bool progress = WZCImageCore::loadProgress();
    scanHooks.message = ScanQuestionCounter::hook;
    WZCImageCore::setLoadProgress(true);
    ScanQuestionCounter::reset();

    // Started once the counting hook is in place and stopped before it is replaced, so that its
    // questions all belong to the counter.
    ScanQuestionsOnAnotherThread asker(asks, "T9");
    std::vector<std::thread> threads;
    std::atomic<int> written = 0;
    for (int i = 0; i < savers; ++i)
        threads.emplace_back([&, i] {
            // A load that fails ends this thread without a report, but leaves written short of the
            // 4 * 25 = 100 expected.
            WZCImage scan;
            if (scan.loadFile(paths[size_t(i)], false, 0) != ScanRead)
                return;
            for (int k = 0; k < saves; ++k) {
                TargetPos extra;
                // A new name each time, so every save has one more target to store; with T1.1 and
                // T2 each file ends with 2 + 25 = 27.
                extra.name = "S" + std::to_string(k);
                extra.x = float(k);
                scan.insertTarget(extra, false);
                written += scan.saveScanFile(paths[size_t(i)], 1, 0) == ScanWritten;
            }
        });
    for (std::thread& t : threads)
        t.join();
    const int asked = asker.stop();

    const ScanMessageHook after = scanHooks.message;
    const bool progressAfter = WZCImageCore::loadProgress();
    // Put back before the checks, which use the copies taken just above of what the saves left.
    scanHooks.message = installed;
    WZCImageCore::setLoadProgress(progress);
    EXPECT_EQ(written, savers * saves);
    EXPECT_EQ(after, &ScanQuestionCounter::hook);
    EXPECT_TRUE(progressAfter);
    // Equal numbers mean that no question of the asker was swallowed by a save running beside it;
    // the updates count one question for each save in place.
    EXPECT_EQ(ScanQuestionCounter::replaces, asked);
    EXPECT_EQ(ScanQuestionCounter::updates, savers * saves);
    EXPECT_EQ(ScanQuestionCounter::others, 0) << "no other question, such as a file's replacing";
    for (const std::string& path : paths) {
        WZCImageCore back;
        ASSERT_EQ(back.loadFile(path, true, 0), ScanRead);
        EXPECT_EQ(back.getTargets().size(), size_t(2 + saves)) << path;
    }
}
