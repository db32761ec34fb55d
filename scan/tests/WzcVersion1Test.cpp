/*
 * Builds first-version converted scan files in memory, field by field, and checks how WZCImageCore
 * reads them, updates their targets in place and upgrades them on a full save. handBuiltVersion1
 * lays out the whole file and rowBlock supplies its compressed sample rows. The tests write those
 * bytes into a temporary directory, load them and compare pixels, targets or saved bytes with the
 * numbers used in the builder, so a change to the layout has to be carried into the expectations
 * too.
 */
#include "ScanFixtures.h"
#include "scan/support/ScanStatusCode.h"

#include <QBuffer>
#include <QDataStream>
#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Deflates one image row. The samples go in as they lie in memory, low byte first on a
// little-endian host; bigEndianWriter swaps them beforehand, so 10 is stored as 00 0A. The vector
// is passed by value, so the caller's samples keep their order.
QByteArray rowBlock(std::vector<uint16_t> samples, bool bigEndianWriter)
{
    if (bigEndianWriter)
        for (uint16_t& v : samples)
            v = uint16_t((v >> 8) | (v << 8));
    z_stream zs{};
    deflateInit(&zs, 5);
    std::vector<uint8_t> out(1024);
    zs.next_in = reinterpret_cast<Bytef*>(samples.data());
    zs.avail_in = uInt(samples.size() * 2);
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    // A full flush puts out everything given so far on a byte boundary but writes no final block
    // or checksum, so the reader must accept a row whose zlib stream has no end.
    deflate(&zs, Z_FULL_FLUSH);
    const QByteArray block(reinterpret_cast<const char*>(out.data()), int(zs.total_out));
    deflateEnd(&zs);
    return block;
}

// A first-version scan of 3 lines x 2 rows, with one target in 512 slots,
// transposed image blocks and one plain mask record.
QByteArray handBuiltVersion1(int fileEndian)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream s(&buffer);
    // Stream versions before Qt 4.6 write a float in 4 bytes; the later default precision would
    // write 8 and shift the fields that follow.
    s.setVersion(QDataStream::Qt_3_3);
    s << qint32(1) << qint32(fileEndian) << qint32(1);
    s << 1.0 << 2.0 << 3.0 << 0.0 << 0.0 << 0.25;
    s << qint32(1) << -1.0 << 0.0 << 0.0;
    s << 0.0f << 25.0f << 0.5f << 0.0;
    s << qint32(1) << 0.0f << qint32(1) << qint32(1) << qint32(66) << 0.0f << 0.0f;
    s << qint32(3) << qint32(2) << qint32(5) << qint32(0) << qint32(0) << qint32(0);
    s << 0.01f << 0.018f << 0.0f << qint32(1) << qint32(1) << qint32(10000);
    s << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f;  // corrections, line statistics
    s << 7.0f << 0.0f << 0.0f << 9.0f;          // aux H, extra images, one-sided, aux I
    s << qint32(1) << qint32(1) << qint32(0) << qint32(1) << qint32(1) << qint32(0);
    // The embedded raw header follows the raw scan layout: 8 start bytes, one 16-byte entry with
    // key 1 and value 14, then the FF FF end marker at offset 24.
    QByteArray header(8192, '\0');
    header[0] = 'W';
    header[1] = 'Z';
    header[2] = 'S';
    header[5] = 0x20;
    const char entry[8] = {1, 0, 4, 0, 14, 0, 0, 0};
    header.replace(8, 8, QByteArray(entry, 8));
    header[24] = char(0xFF);
    header[25] = char(0xFF);
    header[26] = 4;
    s.writeBytes(header.constData(), uint(header.size()));
    s << qint32(1) << qint32(512);
    for (int i = 0; i < 512; ++i) {
        char name[128] = {};
        snprintf(name, sizeof name, i == 0 ? "V1" : "unnamed_%d", i);
        // writeBytes puts a 4-byte length before the name, so a record takes 4 + 128 + 4 + 7 * 4 =
        // 164 bytes, the size the targets-only test counts with.
        s.writeBytes(name, 128);
        s << qint32(0) << float(i == 0 ? 4 : 0) << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f;
    }
    for (int base : {10, 500}) {
        s << qint32(3) << qint32(2) << qint32(0);
        for (int row = 0; row < 2; ++row) {
            // A block runs across the lines at one row, which is the transposed order: sample x
            // holds base + 10 * x + row, as the pixel checks expect.
            const QByteArray block = rowBlock({uint16_t(base + row), uint16_t(base + 10 + row), uint16_t(base + 20 + row)},
                                              fileEndian == 0);
            s << quint32(block.size());
            s.writeRawData(block.constData(), int(block.size()));
        }
    }
    s << qint32(3);
    for (int x = 0; x < 3; ++x)
        s << qint32(2) << qint32(0) << qint32(0) << qint32(35000 + 600 * x);
    s << quint32(1);
    char maskName[256] = "v1 mask";
    s.writeBytes(maskName, 256);
    s << qint32(3) << qint32(2) << qint32(1) << qint32(3) << qint32(1);
    const uint32_t word = 0xFFFFFFFFu;
    s.writeBytes(reinterpret_cast<const char*>(&word), 4);
    return bytes;
}

}  // namespace

TEST(WzcVersion1, ReadsTransposedBlocks)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    // Both byte orders carry the same sample values, so one set of expectations serves the two
    // passes.
    for (int endian : {1, 0}) {
        const QString path = QDir(dir.path()).filePath("old.wzc");
        ASSERT_TRUE(writeBytes(path, handBuiltVersion1(endian)));
        WZCImageCore scan;
        ASSERT_EQ(scan.loadFile(path.toStdString(), false, 0), ScanRead) << endian;
        EXPECT_EQ(scan.versionRead, 1);
        EXPECT_EQ(scan.scannerID, 66);
        EXPECT_DOUBLE_EQ(scan.getScannerOrientation().z, 0.25);
        EXPECT_FLOAT_EQ(scan.auxFloatH, 7.0f);
        EXPECT_FLOAT_EQ(scan.auxFloatI, 9.0f);
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 2; ++y) {
                EXPECT_EQ(scan.intensityAt(x, y), 10 + 10 * x + y) << endian;
                EXPECT_EQ(scan.rangeImageRef().getPixel(x, y), 500 + 10 * x + y);
            }
        // Counts that wrap past a turn still give a forward step per line.
        EXPECT_EQ(scan.encoderList().size(), 3u);
        EXPECT_EQ(scan.getTargets().size(), 1u);
        EXPECT_EQ(scan.getTargets().at("V1").x, 4.0f);
        EXPECT_TRUE(scan.wholeScanLoaded);
        EXPECT_NE(scan.findMask(DeletionMask), nullptr);
    }
}

TEST(WzcVersion1, TargetsOnlyUpdateKeepsTheFirstVersionLayout)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("old.wzc");
    const QByteArray original = handBuiltVersion1(1);
    ASSERT_TRUE(writeBytes(path, original));
    WZCImageCore scan;
    ASSERT_EQ(scan.loadFile(path.toStdString(), false, 0), ScanRead);
    TargetPos added;
    added.name = "W2";
    // The new target takes over a filler slot, so the file keeps its size; y = 8 is what the
    // reload looks for.
    added.y = 8;
    scan.insertTarget(added, false);
    ASSERT_EQ(scan.saveWzcFile(path.toStdString(), true, false), ScanWritten);
    const QByteArray after = fileBytes(path);
    ASSERT_EQ(after.size(), original.size());
    EXPECT_EQ(after.left(4), original.left(4));
    // Comes to 92416. From there on the images, line records and mask must be byte for byte as
    // before.
    const int targetsEnd = 244 + 4 + 8192 + 8 + 512 * 164;  // header, block, count, records
    EXPECT_EQ(after.mid(targetsEnd), original.mid(targetsEnd));
    WZCImageCore back;
    ASSERT_EQ(back.loadFile(path.toStdString(), false, 0), ScanRead);
    EXPECT_EQ(back.versionRead, 1);
    EXPECT_EQ(back.getTargets().size(), 2u);
    EXPECT_EQ(back.getTargets().at("W2").y, 8.0f);
}

TEST(WzcVersion1, FullSaveAsksToUpgrade)
{
    MessageRecorder messages;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("old.wzc");
    ASSERT_TRUE(writeBytes(path, handBuiltVersion1(1)));
    WZCImageCore scan;
    ASSERT_EQ(scan.loadFile(path.toStdString(), false, 0), ScanRead);
    // Answering 0 to the upgrade question makes the save fail with its own status; answering 1
    // lets it write the second version.
    messages.answer = 0;
    EXPECT_EQ(scan.saveWzcFile(path.toStdString(), false, false), ScanCannotWriteVersion1);
    EXPECT_EQ(messages.last, "OK to upgrade WZC1 to WZC2?\n" + path.toStdString());
    messages.answer = 1;
    const QString upgraded = QDir(dir.path()).filePath("new.wzc");
    ASSERT_EQ(scan.saveWzcFile(upgraded.toStdString(), false, true), ScanWritten);
    WZCImageCore back;
    ASSERT_EQ(back.loadFile(upgraded.toStdString(), false, 0), ScanRead);
    EXPECT_EQ(back.versionRead, 2);
    EXPECT_EQ(back.intensityAt(2, 1), 31);
}
