#include "platform/CPtzReader.h"
#include "platform/Com.h"
#include "platform/FaroScanLibrary.h"
#include "platform/Riegl3ddLibrary.h"
#include "platform/RxpScanLib.h"
#include "platform/StandInFormat.h"
#include "platform/StandInScanWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// A folder of the test's own, made unique by process id and a counter, and removed with its
// contents at the end. Declare it before readers and writers, so that they are destroyed before
// their files are deleted.
class TempDir {
public:
    TempDir()
    {
        path_ = std::filesystem::temp_directory_path() /
                ("platform_test_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // Only builds the path; nothing is created, which is how the tests name missing files.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

void writeBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the function returns. Binary mode keeps the bytes unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pairs CoInitialize with CoUninitialize over a scope. It has to be declared before any ComPtr, so
// that the pointers release their objects while COM is still initialised.
struct Com {
    Com() { CoInitialize(nullptr); }
    ~Com() { CoUninitialize(); }
};

}  // namespace

TEST(ComLayer, IdentifiersRoundTripAndRefuseMalformedText)
{
    const GUID id = GUID::fromString("{EAC3C8B5-1D3F-48FB-A96F-97D90B726C53}");
    EXPECT_EQ(id.data1, 0xEAC3C8B5u);
    // data4 holds the last eight bytes in text order, so its final element is the closing 53 of
    // the text.
    EXPECT_EQ(id.data4[7], 0x53);
    EXPECT_EQ(id.toString(), "{EAC3C8B5-1D3F-48FB-A96F-97D90B726C53}");
    EXPECT_EQ(GUID::fromString("{eac3c8b5-1d3f-48fb-a96f-97d90b726c53}"), id);
    // The cases are no text, missing braces, a digit that is not hexadecimal, and a hyphen moved
    // to the end. The last two keep the correct length of 38 characters, so checking the length
    // alone would not catch them.
    for (const char* bad : {"", "EAC3C8B5-1D3F-48FB-A96F-97D90B726C53",
                            "{EAC3C8B5-1D3F-48FB-A96F-97D90B726C5G}",
                            "{EAC3C8B51D3F-48FB-A96F-97D90B726C53-}"})
        EXPECT_THROW(GUID::fromString(bad), std::invalid_argument) << bad;
}

TEST(ComLayer, CreationNeedsInitialisationAndARegisteredClass)
{
    // Starts as a non-null value, so the null check below proves that the failing call cleared it.
    void* object = reinterpret_cast<void*>(1);
    registerFaroScanLibrary();
    // Must run before the Com object below exists. Registering the class already worked without
    // initialisation; creating an object does not.
    EXPECT_EQ(CoCreateInstance(CLSID_FaroScanLibrary, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
    Com com;
    const CLSID unknown = GUID::fromString("{00000000-1111-2222-3333-444444444444}");
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    // A library object answers its two interfaces and no other.
    ComPtr<IUnknown> unknownPtr;
    ASSERT_EQ(CoCreateInstance(CLSID_FaroScanLibrary, nullptr, CLSCTX_ALL, IID_IUnknown,
                               unknownPtr.out()),
              S_OK);
    EXPECT_EQ(OleRun(unknownPtr.get()), S_OK);
    ComPtr<IFaroScanLibrary> library;
    ComPtr<IFaroScan> scan;
    ComPtr<I3ddScan> other;
    EXPECT_EQ(unknownPtr->QueryInterface(IID_IFaroScanLibrary, library.out()), S_OK);
    EXPECT_EQ(library->QueryInterface(IID_IFaroScan, scan.out()), S_OK);
    EXPECT_EQ(unknownPtr->QueryInterface(IID_I3ddScan, other.out()), E_NOINTERFACE);
    EXPECT_FALSE(other);
    // Using an empty ComPtr raises ComError instead of dereferencing null.
    EXPECT_THROW(other->close(), ComError);
    try {
        comCheck(E_NOINTERFACE);
        FAIL();
    } catch (const ComError& e) {
        EXPECT_EQ(e.Error(), E_NOINTERFACE);
    }
    // S_FALSE is a success code, so comCheck hands it back rather than throwing; callers that care
    // must compare it themselves.
    EXPECT_EQ(comCheck(S_FALSE), S_FALSE);
}

TEST(FaroStandIn, HandsOverIntensityOrColourPerColumn)
{
    TempDir dir;
    const std::string path = dir.file("scan.fls");
    FaroStandInHeader h;
    h.columns = 2;
    h.rows = 3;
    h.colour = true;
    h.position[0] = 4.5;
    h.angle = 0.5;
    {
        // Points are written column after column: with 3 rows, n = 0 to 2 fill column 0 and n = 3
        // to 5 fill column 1.
        FaroStandInWriter w(path, h);
        for (uint32_t n = 0; n < 6; ++n)
            w.addPoint(float(n), float(n) + 0.5f, -1.0f, 0x102030u + n);
        ASSERT_TRUE(w.finish()) << w.errorText();
    }
    Com com;
    registerFaroScanLibrary();
    ComPtr<IFaroScan> scan;
    ASSERT_EQ(CoCreateInstance(CLSID_FaroScanLibrary, nullptr, CLSCTX_ALL, IID_IFaroScan, scan.out()), S_OK);
    int status = 0, rows = 0, columns = 0;
    // Nothing is there before a load.
    EXPECT_LT(scan->getNumRows(0, &rows), 0);
    ASSERT_EQ(scan->setAttribute(ComString("#app/ScanLoadColor"), ComString("1"), &status), S_OK);
    ASSERT_EQ(scan->setColourMode(2), S_OK);
    ASSERT_EQ(scan->load(ComString(path), &status), S_OK);
    ASSERT_EQ(scan->getNumRows(0, &rows), S_OK);
    ASSERT_EQ(scan->getNumCols(0, &columns), S_OK);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 2);
    double x, y, z, angle;
    ASSERT_EQ(scan->getScanPosition(0, &x, &y, &z, &status), S_OK);
    EXPECT_EQ(x, 4.5);
    ASSERT_EQ(scan->getScanOrientation(0, &x, &y, &z, &angle, &status), S_OK);
    // The header was given only the angle; the z component of the rotation axis comes back as 1.
    EXPECT_EQ(z, 1.0);
    EXPECT_EQ(angle, 0.5);
    std::vector<double> xyz(9);
    std::vector<uint32_t> values(3);
    // Asks for column 1 from row 0, three points, which are n = 3, 4 and 5. Coordinates are packed
    // in threes, so xyz[7] is y of the third point, 5 + 0.5, and values[2] is its colour, 0x102030
    // + 5.
    ASSERT_EQ(scan->getXYZScanPoints(0, 0, 1, 3, xyz.data(), values.data(), &status), S_OK);
    EXPECT_EQ(xyz[0], 3.0);
    EXPECT_EQ(xyz[7], 5.5);
    EXPECT_EQ(values[2], 0x102035u);
    // Reading without colour gives an intensity made from the colour.
    ASSERT_EQ(scan->setColourMode(1), S_OK);
    ASSERT_EQ(scan->getXYZScanPoints(0, 0, 0, 3, xyz.data(), values.data(), &status), S_OK);
    // Point 0 has the channels 16, 32 and 48: their sum 96 times 8, divided by 3, gives 256.
    EXPECT_EQ(values[0], (0x10u + 0x20u + 0x30u) * 8 / 3);
    // Out of the grid or the wrong length is refused, not read.
    EXPECT_EQ(scan->getXYZScanPoints(0, 0, 2, 3, xyz.data(), values.data(), &status), E_INVALIDARG);
    EXPECT_EQ(scan->getXYZScanPoints(0, 0, 0, 4, xyz.data(), values.data(), &status), E_INVALIDARG);
    EXPECT_EQ(scan->getNumRows(1, &rows), E_INVALIDARG);
}

TEST(FaroStandIn, RefusesFilesThatAreNoStandInScanOrDisagreeWithTheirSizes)
{
    TempDir dir;
    const std::string good = dir.file("good.fls");
    FaroStandInHeader h;
    h.columns = 2;
    h.rows = 2;
    {
        FaroStandInWriter w(good, h);
        for (int n = 0; n < 4; ++n)
            w.addPoint(1, 1, 1, 7);
        ASSERT_TRUE(w.finish());
    }
    const std::string bytes = readBytes(good);
    std::string huge = bytes;
    // The field at byte 12 is one of the two grid sizes. It now claims 2147483647 while the data
    // of only four points follows.
    standin::put<uint32_t>(reinterpret_cast<unsigned char*>(huge.data()) + 12, 0x7fffffffu);
    // 2^30 x 2^30 records of 16 bytes are 2^64 bytes: a header alone must
    // not pass for them.
    std::string wrapping = bytes.substr(0, standin::kFaroHeaderSize);
    standin::put<uint32_t>(reinterpret_cast<unsigned char*>(wrapping.data()) + 12, 1u << 30);
    standin::put<uint32_t>(reinterpret_cast<unsigned char*>(wrapping.data()) + 16, 1u << 30);
    // The explicit length of 30 keeps the zero bytes in the first text, which would otherwise end
    // at the first of them. "truncated" and "longer" are one byte off in each direction, so the
    // file length must match exactly.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"maker", std::string("LSV2\0\0\0\0 real maker file bytes", 30)},
        {"short", bytes.substr(0, 40)},
        {"truncated", bytes.substr(0, bytes.size() - 1)},
        {"longer", bytes + "x"},
        {"huge", huge},
        {"wrapping", wrapping},
        {"empty", ""},
    };
    Com com;
    registerFaroScanLibrary();
    ComPtr<IFaroScan> scan;
    ASSERT_EQ(CoCreateInstance(CLSID_FaroScanLibrary, nullptr, CLSCTX_ALL, IID_IFaroScan, scan.out()), S_OK);
    int status = 0;
    // One scan object takes all the bad files in turn. Bad content throws, whereas a missing file
    // comes back as a result code, and the good file still loads afterwards.
    for (const auto& [name, content] : cases) {
        const std::string path = dir.file(name);
        writeBytes(path, content);
        EXPECT_THROW(scan->load(ComString(path), &status), std::runtime_error) << name;
    }
    EXPECT_EQ(scan->load(ComString(dir.file("missing")), &status), STG_E_FILENOTFOUND);
    EXPECT_EQ(scan->load(ComString(good), &status), S_OK);
}

TEST(StandInWriter, LeavesNoFileWhenThePointCountDisagrees)
{
    TempDir dir;
    const std::string path = dir.file("short.ptz");
    PtzStandInHeader h;
    h.columns = 2;
    h.rows = 2;
    {
        PtzStandInWriter w(path, h);
        w.addPoint(true, 1, 2, 3, 0.5f);
        // The header promises 2 x 2 = 4 points and only one was added, so finish fails and the
        // file is removed.
        EXPECT_FALSE(w.finish());
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        PtzStandInWriter w(path, h);
        w.addPoint(true, 1, 2, 3, 0.5f);
    }  // dropped unfinished
    EXPECT_FALSE(std::filesystem::exists(path));
    // The constructor does not throw for a path it cannot open; the failure shows only in finish.
    FaroStandInWriter bad(dir.file("no/such/folder/x.fls"), FaroStandInHeader{});
    EXPECT_FALSE(bad.finish());
}

TEST(Riegl3ddStandIn, OpensReadsByPointNumberAndReportsReadiness)
{
    TempDir dir;
    Riegl3ddStandInHeader h;
    h.lines = 2;
    h.pointsPerLine = 3;
    h.matrix[3] = 7.0;
    const std::string path = dir.file("scan.3dd");
    {
        Riegl3ddStandInWriter w(path, h);
        for (int n = 0; n < 6; ++n)
            w.addPoint(float(n), 0, 0, 0.1f * float(n));
        ASSERT_TRUE(w.finish());
    }
    // The same header is used again with only the ready flag changed, so the second file is well
    // formed but not ready.
    h.ready = false;
    const std::string waiting = dir.file("waiting.3dd");
    {
        Riegl3ddStandInWriter w(waiting, h);
        for (int n = 0; n < 6; ++n)
            w.addPoint(1, 1, 1, 0);
        ASSERT_TRUE(w.finish());
    }
    writeBytes(dir.file("maker.3dd"), "3DD maker data");
    std::string cut = readBytes(path);
    writeBytes(dir.file("cut.3dd"), cut.substr(0, cut.size() - 4));

    Com com;
    registerRiegl3ddLibrary();
    ComPtr<I3ddScan> scan;
    ASSERT_EQ(CoCreateInstance(CLSID_Riegl3ddLibrary, nullptr, CLSCTX_ALL, IID_I3ddScan, scan.out()), S_OK);
    ComString none("");
    // A foreign or cut file gives S_FALSE, which counts as success in a plain sign test. Callers
    // must compare with S_OK.
    EXPECT_EQ(scan->open(ComString(dir.file("maker.3dd")), none, 0, 0, 0), S_FALSE);
    EXPECT_EQ(scan->open(ComString(dir.file("cut.3dd")), none, 0, 0, 0), S_FALSE);
    EXPECT_EQ(scan->open(ComString(dir.file("missing.3dd")), none, 0, 0, 0), STG_E_FILENOTFOUND);
    ASSERT_EQ(scan->open(ComString(path), none, 0, 0, 0), S_OK);
    int lines = 0, points = 0, status = 0;
    ASSERT_EQ(scan->size(&lines, &points), S_OK);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(points, 3);
    EXPECT_EQ(scan->ready(), S_OK);
    float xyz[3], amplitude;
    // Reads one point from number 5, the last of 2 x 3 = 6. Its x equals its number, hence 5.0.
    ASSERT_EQ(scan->readPoints(&status, xyz, 4, 3, 5, 1), S_OK);
    EXPECT_EQ(xyz[0], 5.0f);
    ASSERT_EQ(scan->readAmplitudes(&status, &amplitude, 4, 1), S_OK);
    EXPECT_FLOAT_EQ(amplitude, 0.4f);
    // Valid numbers run from 0 to 5, so 6 and -1 are the nearest values outside on either side.
    EXPECT_EQ(scan->readPoints(&status, xyz, 4, 3, 6, 1), E_INVALIDARG);
    EXPECT_EQ(scan->readPoints(&status, xyz, 4, 3, -1, 1), E_INVALIDARG);
    double m[16];
    ASSERT_EQ(scan->transform(m), S_OK);
    EXPECT_EQ(m[3], 7.0);
    ASSERT_EQ(scan->close(), S_OK);
    ASSERT_EQ(scan->open(ComString(waiting), none, 0, 0, 0), S_OK);
    EXPECT_EQ(scan->size(&lines, &points), S_OK);
    // A scan that is not ready still opens and reports its size; only reading points fails, so
    // ready() has to be asked first.
    EXPECT_EQ(scan->ready(), S_FALSE);
    EXPECT_LT(scan->readPoints(&status, xyz, 4, 3, 0, 1), 0);
}

TEST(PtzStandIn, ReadsPointsAndRaisesOnEveryFailure)
{
    TempDir dir;
    PtzStandInHeader h;
    h.columns = 2;
    h.rows = 3;
    h.transform[3] = 2.5;
    const std::string path = dir.file("scan.ptz");
    {
        PtzStandInWriter w(path, h);
        for (int n = 0; n < 6; ++n)
            w.addPoint(n != 4, float(n), 1, 2, 0.25f * float(n));
        ASSERT_TRUE(w.finish());
    }
    CPtzReader reader;
    // The reader has an order of calls: Open, ReadHeader, then ReadPoint before the point's
    // values. A call made too early raises PtzError.
    EXPECT_THROW(reader.GetCols(), PtzError);
    EXPECT_THROW(reader.Open(dir.file("missing.ptz").c_str(), PtzReadDefault), PtzError);
    writeBytes(dir.file("maker.ptz"), "PTZ maker data of some length");
    EXPECT_THROW(reader.Open(dir.file("maker.ptz").c_str(), PtzReadDefault), PtzError);
    std::string cut = readBytes(path);
    writeBytes(dir.file("cut.ptz"), cut.substr(0, cut.size() - 1));
    // Open refuses a foreign file but accepts this one; the missing byte is noticed only when
    // ReadHeader compares the sizes.
    reader.Open(dir.file("cut.ptz").c_str(), PtzReadDefault);
    EXPECT_THROW(reader.ReadHeader(), PtzError);
    // 429509837 x 2147418113 records of 20 bytes are 2^64 + 4 bytes: four
    // bytes after the header must not pass for them.
    std::string wrapping = cut.substr(0, standin::kPtzHeaderSize) + std::string(4, '\0');
    standin::put<uint32_t>(reinterpret_cast<unsigned char*>(wrapping.data()) + 12, 429509837u);
    standin::put<uint32_t>(reinterpret_cast<unsigned char*>(wrapping.data()) + 16, 2147418113u);
    writeBytes(dir.file("wrapping.ptz"), wrapping);
    reader.Open(dir.file("wrapping.ptz").c_str(), PtzReadDefault);
    EXPECT_THROW(reader.ReadHeader(), PtzError);

    reader.Open(path.c_str(), PtzReadDefault);
    reader.ReadHeader();
    EXPECT_EQ(reader.GetCols(), 2);
    EXPECT_EQ(reader.GetRows(), 3);
    double m[4][4];
    reader.GetTransformation(m);
    // Element 3 of the flat transform becomes row 0, column 3, so the matrix is stored row by row.
    EXPECT_EQ(m[0][3], 2.5);
    EXPECT_THROW(reader.IsValid(), PtzError);
    reader.ReadPoint(1, 1);
    EXPECT_FALSE(reader.IsValid());
    // Column 1, row 2 is point 1 x 3 + 2 = 5, with x 5 and intensity 0.25 x 5 = 1.25.
    reader.ReadPoint(1, 2);
    ASSERT_TRUE(reader.IsValid());
    double p[3];
    float intensity;
    reader.GetPoint(p);
    reader.GetIntensity(intensity);
    EXPECT_EQ(p[0], 5.0);
    EXPECT_EQ(intensity, 1.25f);
    EXPECT_THROW(reader.ReadPoint(2, 0), PtzError);
    EXPECT_THROW(reader.ReadPoint(0, -1), PtzError);
}

namespace {

// Records the notifications the point cloud gives.
class RecordingCloud : public scanlib::pointcloud {
public:
    RecordingCloud() : scanlib::pointcloud(false) {}
    std::vector<std::pair<int, float>> events;  // kind, x of the target concerned
    int ups = 0, downs = 0;
    std::vector<std::string> messages;

    void read(const std::string& path)
    {
        auto connection = scanlib::basic_rconnection::create(path, "");
        scanlib::decoder_rxpmarker decoder(connection, 2, 340, true);
        scanlib::buffer buffer;
        // Fetches before testing for the end, so the buffer from the call that met the end is not
        // dispatched.
        for (decoder.get(buffer); !decoder.eoi(); decoder.get(buffer))
            dispatch(buffer.begin(), buffer.end());
    }

protected:
    void onTarget(int kind) override
    {
        // At each call the target concerned is the last in the list. A shot without echoes leaves
        // the list empty and is noted as -1.
        events.emplace_back(kind, targets.empty() ? -1.0f : targets.back().vertex[0]);
    }
    void onLineStartUp(const scanlib::line_start_up&) override { events.emplace_back(10, 0.0f); }
    void onLineStartDown(const scanlib::line_start_dn&) override { events.emplace_back(11, 0.0f); }
    void onUnsolicitedMessage(const scanlib::unsolicited_message& m) override
    {
        messages.emplace_back(m.message);
    }
};

}  // namespace

TEST(RxpStandIn, PointCloudNotifiesEveryTargetByKindInStreamOrder)
{
    TempDir dir;
    const std::string path = dir.file("scan.rxp");
    {
        RxpStandInWriter w(path);
        w.lineStartUp();
        w.shot({{1, 0, 0, 0.5f}});
        w.shot({});
        w.shot({{2, 0, 0, 1}, {3, 0, 0, 1}});
        w.rawPacket(99, "ignored");
        w.lineStartDown();
        w.shot({{4, 0, 0, std::numeric_limits<float>::quiet_NaN()}, {5, 0, 0, 1}, {6, 0, 0, 1}});
        // The length 16 counts the zero byte inside the text, which shows that messages are not
        // cut at it.
        w.unsolicitedMessage(std::string("low battery\0tail", 16));
        ASSERT_TRUE(w.finish());
    }
    RecordingCloud cloud;
    cloud.read(path);
    // A single echo is kind 0 and an empty shot kind 4; with several echoes the first is 1, the
    // last 3 and those between 2. So the shot 4, 5, 6 gives 1, 2, 3. Packet 99 adds nothing, and
    // the not-a-number amplitude does not suppress its target.
    const std::vector<std::pair<int, float>> expected = {
        {10, 0}, {0, 1}, {4, -1}, {1, 2}, {3, 3}, {11, 0}, {1, 4}, {2, 5}, {3, 6}};
    EXPECT_EQ(cloud.events, expected);
    ASSERT_EQ(cloud.messages.size(), 1u);
    EXPECT_EQ(cloud.messages[0], std::string("low battery\0tail", 16));
}

TEST(RxpStandIn, CorruptStreamsRaiseInsteadOfBeingRead)
{
    TempDir dir;
    const std::string good = dir.file("good.rxp");
    {
        RxpStandInWriter w(good);
        w.lineStartUp();
        w.shot({{1, 2, 3, 4}});
        ASSERT_TRUE(w.finish());
    }
    const std::string bytes = readBytes(good);
    // Builds a packet by hand: the kind in byte 0 and the payload length in bytes 2 and 3, low
    // byte first. A payload of 400 is written as 0x90, 0x01.
    auto packet = [](uint8_t kind, const std::string& payload) {
        std::string p(4, '\0');
        p[0] = char(kind);
        p[2] = char(payload.size() & 0xff);
        p[3] = char(payload.size() >> 8);
        return p + payload;
    };
    // The last three keep the first 12 bytes of the good stream and append one bad packet.
    // "echoes" states four echoes with 4 x 16 = 64 bytes behind the count; "length" states one
    // echo but has 15 bytes, one short of 16.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"maker", "RIEGL maker stream bytes"},
        {"cut", bytes.substr(0, bytes.size() - 3)},
        {"long", bytes.substr(0, 12) + packet(4, std::string(400, 'a'))},
        {"echoes", bytes.substr(0, 12) + packet(3, std::string(1, char(4)) + std::string(64, '\0'))},
        {"length", bytes.substr(0, 12) + packet(3, std::string(1, char(1)) + std::string(15, '\0'))},
    };
    for (const auto& [name, content] : cases) {
        const std::string path = dir.file(name);
        writeBytes(path, content);
        RecordingCloud cloud;
        EXPECT_THROW(cloud.read(path), std::runtime_error) << name;
    }
    RecordingCloud cloud;
    EXPECT_THROW(cloud.read(dir.file("missing.rxp")), std::runtime_error);
}
