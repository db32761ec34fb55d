/*
 * Runs PlanViewGenerator on a one metre wall, from the plane frame through painting and hole
 * filling to the saved png and z-buffer. The picture and the depths live in the globals
 * orthophotoImage and orthophotoZBuffer, which the fixture empties before each test along with the
 * recorded messages. Tests that only paint prepare these with makeBlank; tests of whole runs call
 * prepareOutput, which sets up blank or existing data, and then generate, which saves and shows
 * the result. Window services and the message callback are replaced, so no scan list or dialog is
 * needed.
 */
#include "FakeScan.h"
#include "PlanViewGenerator.h"

#include "core/NativePath.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// Used both ways in the windows below, so scanner coordinates are world coordinates.
const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::vector<std::string>& messages()
{
    static std::vector<std::string> list;
    return list;
}
int answer = 1;
// Stands in for the user: keeps the text and replies with answer, where 0 declines a question and
// 1 accepts it.
int recordMessage(const char* text, int) { return messages().push_back(text), answer; }

// The plane x = 0 seen from +x, its outline the square (y, z) in [0, 1].
PlanViewParameters wallParameters(double pixelSize)
{
    // At a pixel size of 0.1 this wall gives a 10 by 10 image, the size most tests count on.
    PlanViewParameters p;
    p.pixelSize = pixelSize;
    p.planeNormal = FloatVector(1, 0, 0);
    p.planeDistance = 0.0;
    for (const Vector& v : {Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 1, 1), Vector(0, 0, 1)})
        p.planeOutline.emplace_back(v, 0);
    return p;
}

// A generator with a blank image and z-buffer of its plane frame.
void makeBlank(PlanViewGenerator& g)
{
    // Must come first, as it sets the width and height used for the image and the buffer.
    g.computePlaneFrame();
    g.createBlankImage(g.width, g.height);
    orthophotoZBuffer.assign(std::size_t(g.width * g.height), orthophotoNoDepth);
    // Grey runs from 0 as black to 1000 as white: 500 gives 127.5, cut to 127 or 0x7F.
    g.intensityMin = 0;
    g.intensityMax = 1000;
}

// k counts rows upwards from the bottom of the wall, and the z-buffer is stored in that order.
float zAt(const PlanViewGenerator& g, int column, int k) { return orthophotoZBuffer[std::size_t(column + k * g.width)]; }
QRgb pixelAt(const PlanViewGenerator& g, int column, int k)
{
    // QImage counts rows from the top, so k = 3 in an image 10 high is row 6. The mask drops the
    // alpha byte.
    return orthophotoImage.pixel(column, g.height - 1 - k) & 0xFFFFFFu;
}

// Gives each test a folder of its own, empty globals and recording services.
class Orthophoto : public ::testing::Test {
protected:
    void SetUp() override
    {
        orthophotoImage = QImage();
        orthophotoZBuffer.clear();
        messages().clear();
        answer = 1;
        setPlanViewMessageCallback(recordMessage);
        // Taken before the services are replaced. TearDown must put them back, because the
        // showResult lambda holds this fixture's address and would outlive it.
        saved = planViewWindowServices();
        planViewWindowServices().hasActiveWindow = [] { return true; };
        // No scans are listed, so a full run holds just what a test painted itself or loaded from
        // existing files.
        planViewWindowServices().listScanImages = [](auto&, auto&, auto&) { return 0; };
        planViewWindowServices().showResult = [this](const std::string& name) { return shown.push_back(name), true; };
    }
    void TearDown() override { planViewWindowServices() = saved; }

    std::string path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }

    QTemporaryDir dir;
    PlanViewWindowServices saved;
    std::vector<std::string> shown;
};

}  // namespace

TEST_F(Orthophoto, PixelsPerMetreAreWholeAndTheImageFollowsTheOutline)
{
    // 1 / 0.03 is 33.3 pixels per metre, cut to 33, and the one metre sides then give 33 pixels
    // each, not 34.
    PlanViewGenerator g(wallParameters(0.03));
    g.computePlaneFrame();
    EXPECT_EQ(g.pixelsPerMetre, 33);
    EXPECT_EQ(g.width, 33);
    EXPECT_EQ(g.height, 33);
}

TEST_F(Orthophoto, PlaneFramesOfVerticalAndHorizontalPlanes)
{
    struct Case {
        Vector normal;
        Vector right, up;  // world directions of image +Y and +Z
    };
    const Case cases[] = {{Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)},
                          {Vector(0, 0, 1), Vector(1, 0, 0), Vector(0, 1, 0)}};
    for (const Case& c : cases) {
        double m[16];
        PlanViewGenerator::planeFrameRotation(c.normal, m);
        // Rows 1 and 2 of the rotation are the world directions of +Y and +Z.
        EXPECT_NEAR(m[4] * c.right.x + m[5] * c.right.y + m[6] * c.right.z, 1.0, 1e-9);
        // Both are unit vectors, so a dot product of 1 means the same direction. Row 0, checked
        // next, has to be the normal itself.
        EXPECT_NEAR(m[8] * c.up.x + m[9] * c.up.y + m[10] * c.up.z, 1.0, 1e-9);
        EXPECT_NEAR(m[0] * c.normal.x + m[1] * c.normal.y + m[2] * c.normal.z, 1.0, 1e-9);
    }
}

TEST_F(Orthophoto, SamplesArePaintedGreyWithinTheSlabAndInsideTheEdges)
{
    struct Case {
        Vector point;
        uint16_t value;
        bool painted;
        QRgb grey;
    };
    // Intensity 1200 lies above the maximum and is held at white. Samples falling in column or row
    // 0 or 9, the outermost pixels, are dropped. The slab reaches one metre to either side of the
    // plane with its limits excluded: x = -1.0 is dropped and x = -0.99 is painted.
    const Case cases[] = {
        {Vector(0, 0.55, 0.35), 500, true, 0x7F7F7F},
        {Vector(0, 0.55, 0.35), 1200, true, 0xFFFFFF},
        {Vector(0.2, 0.55, 0.35), 0, true, 0x000000},
        {Vector(0, 0.0, 0.35), 500, false, 0},
        {Vector(0, 0.55, 0.0), 500, false, 0},
        {Vector(0, 0.95, 0.35), 500, false, 0},
        {Vector(0, 0.55, 0.95), 500, false, 0},
        {Vector(-1.0, 0.55, 0.35), 500, false, 0},
        {Vector(1.0, 0.55, 0.35), 500, false, 0},
        {Vector(-0.99, 0.55, 0.35), 500, true, 0x7F7F7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z << " " << c.value);
        PlanViewGenerator g(wallParameters(0.1));
        makeBlank(g);
        FakeScan scan(1, 1);
        scan.set(0, 0, c.point, c.value);
        ImagePartialInfo w(nullptr, identity, identity, 0, 0, 1, 1);
        g.paintWindowFrom(scan, w);
        // The middle of a pixel is used, so rounding cannot move the sample: 0.55 * 10 = 5.5 gives
        // column 5 and 0.35 * 10 = 3.5 gives k = 3.
        const int column = int(c.point.y * 10), k = int(c.point.z * 10);
        if (c.painted) {
            EXPECT_EQ(pixelAt(g, column, k), c.grey);
            // Depth grows against the normal: a point at x = 0.2, in front of the plane, is stored
            // as -0.2.
            EXPECT_FLOAT_EQ(zAt(g, column, k), float(-c.point.x));
        } else {
            // The whole buffer and image are searched, so a sample painted at a wrong pixel fails
            // too. Blue is the colour of a pixel without data.
            for (float z : orthophotoZBuffer)
                EXPECT_EQ(z, orthophotoNoDepth);
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x)
                    EXPECT_EQ(orthophotoImage.pixel(x, y) & 0xFFFFFFu, 0x0000FFu);
        }
    }
}

TEST_F(Orthophoto, TheSampleFurtherAlongTheNormalWinsWhateverTheOrder)
{
    // Both orders are run, so the result must come from comparing depths and not from which scan
    // was painted last.
    for (bool nearFirst : {true, false}) {
        PlanViewGenerator g(wallParameters(0.1));
        makeBlank(g);
        FakeScan nearScan(1, 1), farScan(1, 1);
        nearScan.set(0, 0, Vector(0.2, 0.55, 0.35), 100);
        farScan.set(0, 0, Vector(-0.3, 0.55, 0.35), 900);
        ImagePartialInfo w(nullptr, identity, identity, 0, 0, 1, 1);
        g.paintWindowFrom(nearFirst ? nearScan : farScan, w);
        g.paintWindowFrom(nearFirst ? farScan : nearScan, w);
        // The depths are -0.2 and 0.3, and the smaller one stays, along with its grey.
        EXPECT_FLOAT_EQ(zAt(g, 5, 3), -0.2f);
        EXPECT_EQ(pixelAt(g, 5, 3), 0x191919u);  // 100 of 0..1000
    }
}

TEST_F(Orthophoto, AWindowToColumn9999ReachesTheScansLastColumn)
{
    PlanViewGenerator g(wallParameters(0.1));
    makeBlank(g);
    FakeScan scan(5, 1);
    for (int c = 0; c < 5; ++c)
        scan.set(c, 0, Vector(0, 0.15 + 0.1 * c, 0.35), 500);
    // The window ends at column 9999 and row 50 while the scan is 5 by 1, so painting has to stop
    // at the scan's own size. The points sit at y = 0.15 to 0.55, in the middle of pixel columns 1
    // to 5.
    ImagePartialInfo w(nullptr, identity, identity, 0, 0, 9999, 50);
    g.paintWindowFrom(scan, w);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(pixelAt(g, 1 + c, 3), 0x7F7F7Fu) << c;
}

TEST_F(Orthophoto, PreviewPaintsEightByEightBlocksOnTheFirstPixelsDepth)
{
    PlanViewParameters p = wallParameters(0.01);
    p.previewOnly = true;
    PlanViewGenerator g(p);
    makeBlank(g);
    // The sample at (0.205, 0.305) lands on column 20, k = 30, and its block covers 20 to 27 by 30
    // to 37. This cell lies inside it with a smaller depth, yet is expected to be overwritten,
    // since only the depth at the block's first pixel decides.
    orthophotoZBuffer[std::size_t(21 + 31 * g.width)] = -0.5f;  // nearer, inside the block
    FakeScan scan(1, 1);
    scan.set(0, 0, Vector(0, 0.205, 0.305), 500);
    ImagePartialInfo w(nullptr, identity, identity, 0, 0, 1, 1);
    g.paintWindowFrom(scan, w);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            EXPECT_FLOAT_EQ(zAt(g, 20 + i, 30 + j), 0.0f);
}

TEST_F(Orthophoto, FillingFollowsItsLimit)
{
    struct Case {
        int limit;
        std::vector<std::pair<int, int>> missing;
        std::vector<std::pair<int, int>> filled, kept;
    };
    // A hole is filled when fewer of its neighbours are missing than the limit. Two adjoining
    // holes have one missing neighbour each, so they stay at limit 1 and go at limit 2. Holes on
    // the image border, as in the last case, are kept although limit 3 would allow them.
    const Case cases[] = {
        {1, {{2, 2}}, {{2, 2}}, {}},
        {1, {{2, 2}, {2, 1}}, {}, {{2, 2}, {2, 1}}},
        {2, {{2, 2}, {2, 1}}, {{2, 2}, {2, 1}}, {}},
        {3, {{0, 0}, {4, 2}}, {}, {{0, 0}, {4, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        PlanViewGenerator g(wallParameters(0.1));
        g.createBlankImage(5, 5);
        // One flat grey, so a fill made from any number of present neighbours gives the same
        // colour.
        orthophotoImage.fill(0xFF646464u);
        for (auto [x, y] : c.missing)
            orthophotoImage.setPixel(x, y, orthophotoMissingPixel);
        g.fillMissingPixels(c.limit);
        for (auto [x, y] : c.filled)
            EXPECT_EQ(orthophotoImage.pixel(x, y) & 0xFFFFFFu, 0x646464u);
        for (auto [x, y] : c.kept)
            EXPECT_EQ(orthophotoImage.pixel(x, y) & 0xFFFFFFu, 0x0000FFu);
    }
    // With limit 9 a hole with no present neighbour stays.
    PlanViewGenerator g(wallParameters(0.1));
    g.createBlankImage(5, 5);
    // The new image is missing everywhere. The eight missing neighbours of the middle pixel are
    // below limit 9, but there is no colour to take over.
    g.fillMissingPixels(9);
    EXPECT_EQ(orthophotoImage.pixel(2, 2) & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(Orthophoto, APixelDimensionOfZeroOrBelowMakesNoImage)
{
    for (double size : {0.0, -0.5}) {
        PlanViewGenerator g(wallParameters(size));
        g.parameters.imageFileName = path("wall.png");
        g.logFileName = path("orthophotoData.log");
        // Refused before any output exists: no png may be left behind for a size of zero or below.
        EXPECT_EQ(g.prepareOutput(), 0);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path("wall.png"))));
    }
}

TEST_F(Orthophoto, ARunWritesPngAndLittleEndianZBufferAndNothingElse)
{
    PlanViewParameters p = wallParameters(0.1);
    p.imageFileName = path("wall.png");
    PlanViewGenerator g(p);
    g.logFileName = path("orthophotoData.log");
    ASSERT_EQ(g.prepareOutput(), 1);
    // Set by hand because no scan is there to supply intensities.
    g.intensityMin = 0;
    g.intensityMax = 1000;
    // One pixel at column 2, k = 3. It has to follow prepareOutput, which lays out the blank image
    // and buffer.
    g.paintBlock(2, 3, 1, 1, 0.25, 500);
    ASSERT_EQ(g.generate(), 1);
    EXPECT_EQ(shown, std::vector<std::string>{path("wall.png")});

    QFile z(QString::fromStdString(path("wall.zBuffer")));
    ASSERT_TRUE(z.open(QIODevice::ReadOnly));
    const QByteArray bytes = z.readAll();
    ASSERT_EQ(bytes.size(), 4 * 10 * 10);
    // Puts each value together from its bytes, lowest first, so the check of the file's byte order
    // holds on any machine.
    const auto value = [&](int i) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData()) + 4 * i;
        const uint32_t u = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    };
    // The painted cell is 2 + 3 * 10 = 32, in rows counted from the bottom. Cells without a sample
    // are written as 1000.
    for (int i = 0; i < 100; ++i)
        EXPECT_FLOAT_EQ(value(i), i == 2 + 3 * 10 ? 0.25f : 1000.0f) << i;

    const QImage png(QString::fromStdString(path("wall.png")));
    ASSERT_EQ(png.size(), QSize(10, 10));
    // The same pixel in the png, where k = 3 is row 10 - 1 - 3 = 6 from the top.
    EXPECT_EQ(png.pixel(2, 6) & 0xFFFFFFu, 0x7F7F7Fu);
    EXPECT_EQ(png.pixel(0, 0) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_FALSE(png.hasAlphaChannel());

    QStringList names = QDir(dir.path()).entryList(QDir::Files);
    names.sort();
    // The full list of names, so a temporary file left by saving would fail here.
    EXPECT_EQ(names, (QStringList{"orthophotoData.log", "wall.png", "wall.zBuffer"}));

    std::ifstream log(path("orthophotoData.log"));
    std::string first, origin;
    std::getline(log, first);
    std::getline(log, origin);
    EXPECT_NE(first.find("wall.png"), std::string::npos);
    EXPECT_EQ(origin, "0,0,0");

    const QString pngcheck = QStandardPaths::findExecutable("pngcheck");
    // Stays last, as skipping leaves the test: the checks above have run by then whether or not
    // the tool is installed.
    if (pngcheck.isEmpty())
        GTEST_SKIP() << "pngcheck is not installed";
    QProcess check;
    check.start(pngcheck, {QString::fromStdString(path("wall.png"))});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

TEST_F(Orthophoto, AnsweringNoToOverwritingLeavesBothFiles)
{
    for (const char* name : {"wall.png", "wall.zBuffer"}) {
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before prepareOutput looks.
        std::ofstream(path(name)) << "old";
    }
    PlanViewParameters p = wallParameters(0.1);
    p.imageFileName = path("wall.png");
    PlanViewGenerator g(p);
    g.logFileName = path("orthophotoData.log");
    answer = 0;
    EXPECT_EQ(g.prepareOutput(), 0);
    // Two files exist, but the user is asked once for both.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "A file with this name already exists.\nDo you wish to overwrite it?");
    for (const char* name : {"wall.png", "wall.zBuffer"}) {
        std::string text;
        std::getline(std::ifstream(path(name)), text);
        EXPECT_EQ(text, "old") << name;
    }
}

TEST_F(Orthophoto, AnOutputThatCannotBeOpenedIsReported)
{
    PlanViewParameters p = wallParameters(0.1);
    // Named in the suite's form, told as this system writes paths.
    p.imageFileName = suitePath(path("missing/wall.png"));
    PlanViewGenerator g(p);
    g.logFileName = path("orthophotoData.log");
    // The folder is never made, so opening the output fails.
    EXPECT_EQ(g.prepareOutput(), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Couldn't open " + path("missing/wall.png")});
}

TEST_F(Orthophoto, AddingToExistingFilesChecksThemFirst)
{
    struct Case {
        const char* name;
        bool png;
        int zBytes;  // -1 no z-buffer
        int result;
        const char* message;
    };
    // A 10 by 10 image needs 400 bytes of depths. One byte less is corrupt, while four more are
    // accepted and ignored.
    const Case cases[] = {
        {"no png", false, 400, 0, "Existing png and zBuffer files must exist for 'Add to existing' option to work"},
        {"no z-buffer", true, -1, 0, "Existing png and zBuffer files must exist for 'Add to existing' option to work"},
        {"short z-buffer", true, 399, 0, "Existing zBuffer file corrupt."},
        {"long z-buffer", true, 404, 1, nullptr},
        {"exact z-buffer", true, 400, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so files of one case cannot satisfy the next.
        QTemporaryDir here;
        const std::string png = QDir(here.path()).filePath("old.png").toStdString();
        const std::string zb = QDir(here.path()).filePath("old.zBuffer").toStdString();
        if (c.png) {
            QImage image(10, 10, QImage::Format_RGB32);
            image.fill(0xFF101010u);
            image.save(QString::fromStdString(png));
        }
        if (c.zBytes >= 0) {
            // One float more than zBytes / 4, so that the write never reads past the vector: 399 /
            // 4 is 99, and 100 floats hold 400 bytes.
            std::vector<float> values(std::size_t(c.zBytes / 4 + 1), 0.5f);
            std::ofstream(zb, std::ios::binary).write(reinterpret_cast<const char*>(values.data()), c.zBytes);
        }
        // Emptied so that what is found after prepareOutput can have come only from the files.
        orthophotoImage = QImage();
        orthophotoZBuffer.clear();
        messages().clear();
        PlanViewParameters p = wallParameters(0.1);
        p.imageFileName = QDir(here.path()).filePath("new.png").toStdString();
        p.addToExisting = true;
        // Only the png is named. The z-buffer is looked for beside it under the same base name.
        p.existingFileName = png;
        PlanViewGenerator g(p);
        g.logFileName = QDir(here.path()).filePath("log").toStdString();
        EXPECT_EQ(g.prepareOutput(), c.result);
        if (c.message != nullptr)
            EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        else {
            EXPECT_TRUE(messages().empty());
            ASSERT_EQ(orthophotoZBuffer.size(), 100u);
            EXPECT_EQ(orthophotoZBuffer[99], 0.5f);
            EXPECT_EQ(orthophotoImage.pixel(3, 3) & 0xFFFFFFu, 0x101010u);
        }
    }
}

TEST_F(Orthophoto, AddingToTheSameFileKeepsItsOldDepthsAndAnotherSizeStartsBlank)
{
    PlanViewParameters p = wallParameters(0.1);
    p.imageFileName = path("wall.png");
    {
        PlanViewGenerator first(p);
        first.logFileName = path("log");
        ASSERT_EQ(first.prepareOutput(), 1);
        first.intensityMin = 0;
        first.intensityMax = 1000;
        // Cell 4 + 4 * 10 = 44, in front of the plane.
        first.paintBlock(4, 4, 1, 1, -0.5, 500);
        ASSERT_EQ(first.generate(), 1);
    }
    // Forgets the first run in memory, so the old depth has to come back from disk.
    orthophotoImage = QImage();
    orthophotoZBuffer.clear();
    p.addToExisting = true;
    p.existingFileName = path("wall.png");
    PlanViewGenerator again(p);
    again.logFileName = path("log");
    ASSERT_EQ(again.prepareOutput(), 1);
    EXPECT_FLOAT_EQ(orthophotoZBuffer[4 + 4 * 10], -0.5f);
    // Input and output are the same files here, so saving must write back the depths that were
    // read.
    ASSERT_EQ(again.generate(), 1);
    std::vector<float> reread;
    ASSERT_TRUE(readOrthophotoZBuffer(path("wall.zBuffer"), 100, reread));
    EXPECT_FLOAT_EQ(reread[44], -0.5f);

    // Another pixel size: another image size, so a blank start.
    p.pixelSize = 0.05;
    // 0.05 gives 20 by 20 pixels, 400 cells, which the existing 10 by 10 image does not fit. That
    // is no error: the run starts without the old depth.
    again.parameters = p;
    ASSERT_EQ(again.prepareOutput(), 1);
    ASSERT_EQ(orthophotoZBuffer.size(), 400u);
    for (float z : orthophotoZBuffer)
        EXPECT_EQ(z, orthophotoNoDepth);
}

TEST_F(Orthophoto, AFailedSaveIsReportedAndShowsNoPicture)
{
    // The folder goes away between preparing and saving: neither file can
    // take its name.
    const QString folder = QDir(dir.path()).filePath("gone");
    ASSERT_TRUE(QDir().mkpath(folder));
    PlanViewParameters p = wallParameters(0.1);
    p.imageFileName = QDir(folder).filePath("wall.png").toStdString();
    PlanViewGenerator g(p);
    g.logFileName = path("orthophotoData.log");
    ASSERT_EQ(g.prepareOutput(), 1);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(g.generate(), 0);
    // Both files fail to save, but one message is enough.
    ASSERT_EQ(messages().size(), 1u);
    // rfind from position 0 can match only at the start, so this tests the beginning of the text.
    EXPECT_EQ(messages()[0].rfind("Couldn't open ", 0), 0u) << messages()[0];
    EXPECT_TRUE(shown.empty());
    // A failed save must not bring the folder back.
    EXPECT_FALSE(QDir(folder).exists());
}

namespace {

// A folder whose name is not UTF-8, made and removed by its bytes (Qt's
// temporary folder cannot list it).
struct Latin1Folder {
    // The byte E9 on its own is not valid UTF-8. The name keeps the suite's backslashes, and
    // nativePath turns it into a system path at each use.
    explicit Latin1Folder(const QString& parent)
        : name(suitePath(QFile::encodeName(parent).toStdString()) + "\\caf\xE9")
    {
        made = makeFolders(name);
    }
    // Runs before the fixture's temporary folder is removed, as the object is local to the test.
    // The files go first because rmdir takes only an empty folder.
    ~Latin1Folder()
    {
        for (const std::string& entry : folderEntries(name))
            std::remove(nativePath(name + "\\" + entry).c_str());
        ::rmdir(nativePath(name).c_str());
    }
    void write(const std::string& file, const QByteArray& bytes) const
    {
        std::ofstream(nativePath(name + "\\" + file), std::ios::binary).write(bytes.constData(), bytes.size());
    }
    std::string read(const std::string& file) const
    {
        std::ifstream in(nativePath(name + "\\" + file), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string name;
    // Result of makeFolders, to be checked before the folder is used.
    bool made = false;
};

// Encoded in memory, so the bytes can be written through Latin1Folder without a QString path.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// The output, the existing image and z-buffer and the log are named in the
// suite's form, in a folder whose name is not UTF-8: each is looked at and
// opened as the user named it.
TEST_F(Orthophoto, FilesAreFoundAndOpenedByTheBytesOfTheirSuiteNames)
{
    const Latin1Folder folder(dir.path());
    ASSERT_TRUE(folder.made);
    {
        SCOPED_TRACE("an existing output is not written over unasked");
        folder.write("wall.png", "old");
        folder.write("wall.zBuffer", "old");
        PlanViewParameters p = wallParameters(0.1);
        p.imageFileName = folder.name + "\\wall.png";
        PlanViewGenerator g(p);
        g.logFileName = folder.name + "\\orthophotoData.log";
        answer = 0;
        EXPECT_EQ(g.prepareOutput(), 0);
        EXPECT_EQ(messages(),
                  std::vector<std::string>{"A file with this name already exists.\nDo you wish to overwrite it?"});
        EXPECT_EQ(folder.read("wall.png"), "old");
        // The log is written even when the user declines to overwrite.
        EXPECT_NE(folder.read("orthophotoData.log").find("wall.png\n"), std::string::npos) << "the log is there";
    }
    {
        SCOPED_TRACE("adding to an existing image and z-buffer");
        // Drops the question recorded in the first part, as this part expects no message at all.
        messages().clear();
        answer = 1;
        orthophotoImage = QImage();
        orthophotoZBuffer.clear();
        QImage old(10, 10, QImage::Format_RGB32);
        old.fill(0xFF202020u);
        folder.write("old.png", pngOf(old));
        const std::vector<float> depths(100, 0.25f);
        // 100 floats of four bytes each, the exact size for 10 by 10 pixels.
        folder.write("old.zBuffer", QByteArray(reinterpret_cast<const char*>(depths.data()), 400));
        PlanViewParameters p = wallParameters(0.1);
        p.imageFileName = folder.name + "\\new.png";
        p.addToExisting = true;
        p.existingFileName = folder.name + "\\old.png";
        PlanViewGenerator g(p);
        g.logFileName = folder.name + "\\orthophotoData.log";
        EXPECT_EQ(g.prepareOutput(), 1);
        // The streamed text is evaluated only on failure, when the list has a first entry.
        EXPECT_TRUE(messages().empty()) << messages().front();
        ASSERT_EQ(orthophotoZBuffer.size(), 100u);
        EXPECT_EQ(orthophotoZBuffer[57], 0.25f);
        ASSERT_FALSE(orthophotoImage.isNull());
        EXPECT_EQ(orthophotoImage.pixel(3, 3) & 0xFFFFFFu, 0x202020u);
        ASSERT_EQ(g.generate(), 1);
        // Bytes 1 to 3 of the PNG signature are these letters, so a real image was written under
        // that name.
        EXPECT_EQ(folder.read("new.png").substr(1, 3), "PNG");
    }
}
