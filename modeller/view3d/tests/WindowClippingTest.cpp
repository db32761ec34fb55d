// Slices through the loaded scans, tunnel profile lines, the survey point
// reader and its kept fuzz inputs.
#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "modeller/dialogs/ClashVolumePopUp.h"
#include "modeller/dialogs/CloudSlicerPopUp.h"
#include "modeller/model/ImageNode.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/view3d/DisplayLists.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/WindowClipping.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZImage.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks slicing from the parsers up to whole exports. Text lines become survey points or profile
// planes, a plane with sizes becomes a SliceSlab, collectSlabPoints keeps what lies inside it, and
// the window's export methods write text files that the tests read back. The later tests replace
// the clash-volume dialog through its entry function and count which scan points stay valid after
// Process. Dialog entries and the ClashAnswer record outlive a single test, so the earlier entry
// is put back and the answer is set anew.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A line end at the very end adds no empty entry, so "a\nb\n" and "a\nb" both give two lines. A
// carriage return would stay in the line and fail the comparison.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(SurveyPointReader, OnlyLinesOfFourFieldsWithAPositionGivePoints)
{
    // count is the number of accepted lines and not of different names, so a repeated name makes
    // it larger than the map.
    struct Case {
        const char* text;
        int count;
        std::map<std::string, Vector> points;
    };
    // Blanks around a field, CRLF and a missing last line end are accepted. The fifth case holds
    // six refused lines: a letter for a number, an empty last field, an empty name, nan, 1e999,
    // which is beyond the range of a double, and text behind a number.
    const Case cases[] = {
        {"A,1,2,3\n", 1, {{"A", Vector(1, 2, 3)}}},
        {"A,1,2\nB,1,2,3,4\nC,4,5,6\n", 1, {{"C", Vector(4, 5, 6)}}},  // 3 and 5 fields are skipped
        {"T1, 100.5 ,200.25,-10\r\n", 1, {{"T1", Vector(100.5, 200.25, -10)}}},
        {"A,1,2,3\nA,4,5,6", 2, {{"A", Vector(4, 5, 6)}}},  // the later position counts
        {"A,x,2,3\nB,1,2,\n,1,2,3\nC,nan,0,0\nD,1e999,0,0\nE,1,2,3abc\n", 0, {}},
        {"", 0, {}},
        {"\n\n", 0, {}},
    };
    for (const Case& c : cases) {
        std::map<std::string, Vector> points;
        EXPECT_EQ(readSurveyPointText(c.text, points), c.count) << c.text;
        // The loop below looks up the expected names and would not notice an extra one, so the
        // sizes are compared first.
        ASSERT_EQ(points.size(), c.points.size()) << c.text;
        for (const auto& [name, at] : c.points) {
            // operator[] would add a default Vector for a missing name, so the name has to be
            // there before its position is read.
            ASSERT_EQ(points.count(name), 1u) << c.text;
            EXPECT_EQ(points[name].x, at.x) << c.text;
            EXPECT_EQ(points[name].y, at.y) << c.text;
            EXPECT_EQ(points[name].z, at.z) << c.text;
        }
    }
}

TEST(SurveyPointReader, AFileIsReadWholeAndAMissingOneGivesNoPoints)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("points.csv").toStdString();
    writeText(path, "S1,1,2,3\nS2,4,5,6\n");
    std::map<std::string, Vector> points;
    EXPECT_EQ(readSurveyPointFile(path, points), 2);
    EXPECT_EQ(points.size(), 2u);
    // The map still holds the two points of the first read here; what is checked for the missing
    // file is the returned count.
    EXPECT_EQ(readSurveyPointFile(dir.filePath("none.csv").toStdString(), points), 0);
}

// The kept inputs of the survey point fuzz target read as the target reads
// them, the seed of mixed lines as written.
TEST(SurveyPointReader, FuzzCorpusReadsBack)
{
    namespace fs = std::filesystem;
    // parent_path takes off one path element at a time, so the corpus is looked for beside the
    // folder that holds the data folder's parent.
    const fs::path corpus = fs::path(TEST_DATA_DIR).parent_path().parent_path() / "fuzz" / "corpus" / "survey_points";
    ASSERT_TRUE(fs::is_directory(corpus));
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
        std::map<std::string, Vector> points;
        const int count = readSurveyPointFile(entry.path().string(), points);
        // Lines may repeat a name, so the count can exceed the number of points but must not fall
        // below it.
        EXPECT_GE(count, static_cast<int>(points.size())) << entry.path();
        for (const auto& [name, at] : points) {
            EXPECT_FALSE(name.empty()) << entry.path();
            EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << entry.path();
        }
        if (entry.path().filename() == "seed-mixed") {
            // Three accepted lines for two names: one name occurs twice in the seed.
            EXPECT_EQ(count, 3);
            ASSERT_EQ(points.size(), 2u);
            EXPECT_EQ(points["T1"].z, 3.0);
            EXPECT_EQ(points["T2"].x, 1000.0);
        }
        if (entry.path().filename() == "seed-refused") {
            EXPECT_EQ(count, 0);
        }
        ++files;
    }
    // An empty folder would run no check at all and still pass, so at least one input is required.
    EXPECT_GT(files, 0);
}

TEST(TunnelProfileLine, FieldsAreSplitAtQuotesTabsCommasSemicolonsAndParentheses)
{
    // Neighbouring separators count as one break: the quote, tab and parenthesis between P1 and 1
    // leave no empty fields, and the line gives seven fields.
    EXPECT_EQ(splitTunnelProfileLine("\"P1\"\t(1;2,3)\t4,5;6"),
              (std::vector<std::string>{"P1", "1", "2", "3", "4", "5", "6"}));
    struct Case {
        const char* line;
        bool read;
        Vector point, axis;
    };
    // A line is read as a position followed by an axis direction. When a name comes first, the six
    // numbers are taken from the fields behind it, and a bad number among them still refuses the
    // line. The carriage return of the second case does not spoil its last number.
    const Case cases[] = {
        {"1,2,3,0,1,0", true, Vector(1, 2, 3), Vector(0, 1, 0)},
        {"(10;20;30)\t(1;0;0)\r", true, Vector(10, 20, 30), Vector(1, 0, 0)},
        {"1,2,3,0,1", false, {}, {}},    // fewer than 6 fields
        {"1,2,3,0,0,0", false, {}, {}},  // no axis
        {"1,2,x,0,1,0", false, {}, {}},  // not a number
        {"\"name\",1,2,3,0,1,0", true, Vector(1, 2, 3), Vector(0, 1, 0)},
        {"\"name\",1,2,x,0,1,0", false, {}, {}},
    };
    for (const Case& c : cases) {
        Vector point, axis;
        EXPECT_EQ(parseTunnelProfileLine(c.line, point, axis), c.read) << c.line;
        if (!c.read) continue;
        EXPECT_EQ(point.x, c.point.x);
        EXPECT_EQ(point.y, c.point.y);
        EXPECT_EQ(point.z, c.point.z);
        EXPECT_EQ(axis.x, c.axis.x);
        EXPECT_EQ(axis.y, c.axis.y);
        EXPECT_EQ(axis.z, c.axis.z);
    }
}

TEST(SliceSlabFrame, NeedsTwoDirectionsAcrossItAndPositiveSizes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SliceSlab slab;
    // Refused in turn: a first direction of no length, a second direction parallel to the first, a
    // thickness of 0, a negative width, and a position that is not a number.
    EXPECT_FALSE(makeSliceSlab(Vector(), Vector(0, 0, 0), Vector(0, 1, 0), 1, 1, 1, slab));
    EXPECT_FALSE(makeSliceSlab(Vector(), Vector(1, 0, 0), Vector(2, 0, 0), 1, 1, 1, slab));
    EXPECT_FALSE(makeSliceSlab(Vector(), Vector(1, 0, 0), Vector(0, 1, 0), 0, 1, 1, slab));
    EXPECT_FALSE(makeSliceSlab(Vector(), Vector(1, 0, 0), Vector(0, 1, 0), 1, -1, 1, slab));
    EXPECT_FALSE(makeSliceSlab(Vector(nan, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), 1, 1, 1, slab));
    // (2, 0, 0) is brought to unit length for u. Taking the part along u out of (1, 1, 0) leaves
    // (0, 1, 0) for v, and the normal is square to both, (0, 0, 1). The sizes are stored halved:
    // 0.2, 4 and 6 become 0.1, 2 and 3.
    ASSERT_TRUE(makeSliceSlab(Vector(1, 2, 3), Vector(2, 0, 0), Vector(1, 1, 0), 0.2, 4, 6, slab));
    EXPECT_DOUBLE_EQ(slab.uAxis.x, 1.0);
    EXPECT_DOUBLE_EQ(slab.vAxis.y, 1.0);  // made square to the first
    EXPECT_DOUBLE_EQ(slab.normal.z, 1.0);
    EXPECT_DOUBLE_EQ(slab.halfThickness, 0.1);
    EXPECT_DOUBLE_EQ(slab.halfWidth, 2.0);
    EXPECT_DOUBLE_EQ(slab.halfHeight, 3.0);
}

namespace {
// Gives a test an empty temporary folder, deleted again with the fixture, and a model window
// without a GL view. It also remembers the slice dialog entry, so that a test may replace it
// freely.
class WindowSliceTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<threeDrawMulti_c>(false);
        previousDialog = sliceDialogEntry();
    }
    void TearDown() override
    {
        // sliceDialogEntry() refers to state shared by the whole program, so an entry set by one
        // test would otherwise be called in the next.
        sliceDialogEntry() = previousDialog;
        window.reset();
        ModelTreeTest::TearDown();
    }
    // A loaded point grid of one row (scan coordinates are the world's).
    XYZImage* addScan(const std::vector<Vector>& points, const char* name = "s.wzc")
    {
        RotVkNode* viewpoint = addViewpoint(*window, "Station");
        auto* scan = new ImageNode(window.get(), viewpoint, "ImageNode");
        scan->setName(name);
        auto* image = new XYZImage;
        // An ASSERT leaves the function with a plain return, which does not compile where a
        // pointer is returned, so EXPECT is used here.
        EXPECT_TRUE(image->allocateGrid(static_cast<int>(points.size()), 1, true, true, true));
        float* xyz = image->getPointArray();
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The grid holds x, y, z triples as float, so a value such as 0.04 is rounded.
            // Collected coordinates are therefore compared with a tolerance.
            xyz[3 * i] = static_cast<float>(points[i].x);
            xyz[3 * i + 1] = static_cast<float>(points[i].y);
            xyz[3 * i + 2] = static_cast<float>(points[i].z);
        }
        image->setNameAndPath(std::string("Scans\\") + name);
        scan->adoptImage(image);
        return image;
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    QTemporaryDir dir;
    std::unique_ptr<threeDrawMulti_c> window;
    SliceDialogEntry previousDialog = nullptr;
};

// The dialog function set by the CreateSlice test captures nothing, so what it was shown and what
// it answers pass through these variables. The test sets askCount and chosenFolder anew before the
// first call.
SliceParameters asked;
int askCount = 0;
std::string chosenFolder;
}  // namespace

TEST_F(WindowSliceTest, OnlyPointsInsideTheSlabAreCollectedUpToTheLimit)
{
    // The slab below reaches 0.05, 2 and 3 to either side. (0, 0, 0), (1, 1, 0.04) and (0, -2.9,
    // 0) lie inside; the others each miss in one direction, with 0.06 across it, 2.1 along u and
    // 3.1 along v.
    XYZImage* image = addScan({Vector(0, 0, 0), Vector(1, 1, 0.04), Vector(1, 1, 0.06), Vector(2.1, 0, 0),
                               Vector(0, -2.9, 0), Vector(0, 3.1, 0)});
    SliceSlab slab;
    ASSERT_TRUE(makeSliceSlab(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), 0.1, 4, 6, slab));
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<SlicePoint> points;
    EXPECT_EQ(collectSlabPoints(*image, identity, slab, points, kSlicePointLimit), 3);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[1].u, 1.0, 1e-6);
    EXPECT_NEAR(points[2].v, -2.9, 1e-6);
    // A moved scan: its points are carried into the world first.
    const double moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1};
    points.clear();
    EXPECT_EQ(collectSlabPoints(*image, moved, slab, points, kSlicePointLimit), 0);
    points.clear();
    // Three points would fit, but collecting ends at the limit of 2.
    EXPECT_EQ(collectSlabPoints(*image, identity, slab, points, 2), 2);
}

TEST_F(WindowSliceTest, ASliceIsWrittenInItsPlaneOrInTheWorld)
{
    addScan({Vector(1, 2, 0), Vector(1, 2, 5), Vector(-3, 0.5, 0.01)});
    SliceParameters unused;
    const std::string inPlane = path("plane.asc");
    // A thickness of 0.04 keeps 0.02 to either side of z = 0, so the points at z = 0 and 0.01 are
    // written and the one at z = 5 is not. In the plane a line holds just u and v, with six
    // decimals.
    EXPECT_EQ(window->exportSlice(unused, Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), inPlane, true, 10, 10,
                                  0.04),
              2);
    EXPECT_EQ(linesOf(readText(inPlane)), (std::vector<std::string>{"1.000000 2.000000", "-3.000000 0.500000"}));
    const std::string world = path("world.asc");
    // With the plane moved to z = 5 the second point alone is left, and a line in world form has
    // three coordinates.
    EXPECT_EQ(window->exportSlice(unused, Vector(0, 0, 5), Vector(1, 0, 0), Vector(0, 1, 0), world, false, 10, 10,
                                  0.04),
              1);
    EXPECT_EQ(linesOf(readText(world)), (std::vector<std::string>{"1.000000 2.000000 5.000000"}));
}

TEST_F(WindowSliceTest, AFailedSliceKeepsTheOldFileAndLeavesNothingBehind)
{
    addScan({Vector(0, 0, 0)});
    SliceParameters unused;
    const std::string target = path("kept.asc");
    writeText(target, "old\n");
    // No frame: nothing is written over the old file.
    EXPECT_EQ(window->exportSlice(unused, Vector(), Vector(1, 0, 0), Vector(1, 0, 0), target, true, 1, 1, 1), -1);
    EXPECT_EQ(readText(target), "old\n");
    // A folder that does not exist: refused, and nothing is made.
    EXPECT_EQ(window->exportSlice(unused, Vector(), Vector(1, 0, 0), Vector(0, 1, 0), path("no/such/s.asc"), true, 1,
                                  1, 1),
              -1);
    // Hidden files are listed as well, so a temporary file left over by the writer would show up
    // beside kept.asc.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.asc"});
    std::string error;
    EXPECT_FALSE(writeSlicePoints(path("no/such/s.asc"), {}, true, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(WindowSliceTest, TheStatusLineNamesSliceFilesAsThisSystemWritesPaths)
{
    // A QTextEdit is a widget and cannot be made before the application object exists.
    ASSERT_NE(testApplication(), nullptr);
    addScan({Vector(0, 0, 0)});
    QTextEdit status;
    registerMainWindow(nullptr, nullptr, nullptr, &status);
    // Folders come from the options in the suite's form.
    SliceParameters unused;
    // The folder is given in the suite's form with backslashes behind it, while the status line is
    // expected to show the whole path with forward slashes.
    EXPECT_EQ(window->exportSlice(unused, Vector(), Vector(1, 0, 0), Vector(0, 1, 0),
                                  suitePath(path("no")) + "\\such\\s.asc", true, 1, 1, 1),
              -1);
    const std::string base = pathBaseName(window->getModelName());
    EXPECT_EQ(window->exportTunnelProfiles(suitePath(path("missing"))), 0);
    const std::string shown = status.toPlainText().toStdString();
    // The registered pointer must not outlive the local status widget, so it is taken out as soon
    // as the text has been copied.
    registerMainWindow(nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(shown.find("The slice could not be written to " + path("no") + "/such/s.asc: "), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Cannot read the tunnel profile file " + path("missing") + "/" + base + "_profile.asc"),
              std::string::npos)
        << shown;
    // The text of both messages is searched, so a backslash left in either of them fails the test.
    EXPECT_EQ(shown.find('\\'), std::string::npos) << shown;
}

TEST_F(WindowSliceTest, CreateSliceAsksAndKeepsTheNameAndFolderForTheNextTime)
{
    addScan({Vector(0.5, 0.5, 0)});
    askCount = 0;
    chosenFolder = dir.path().toStdString();
    // The first call changes the name and folder and accepts with 0, the second accepts what it is
    // offered, and the third answers -1, which cancels.
    sliceDialogEntry() = [](SliceParameters& p) {
        // The record is copied before it is changed, so asked holds what createSlice offered and
        // not what the dialog answered.
        asked = p;
        if (++askCount == 1) {
            p.fileName = "mine.asc";
            p.directory = chosenFolder;
        }
        return askCount <= 2 ? 0 : -1;
    };
    EXPECT_EQ(window->createSlice(), 1);
    EXPECT_EQ(asked.fileName, "slice.asc");
    EXPECT_EQ(linesOf(readText(path("mine.asc"))), (std::vector<std::string>{"0.500000 0.500000 0.000000"}));
    EXPECT_EQ(window->createSlice(), 1);
    EXPECT_EQ(asked.fileName, "mine.asc");
    EXPECT_EQ(asked.directory, chosenFolder);
    // Cancelled: nothing written.
    QFile::remove(dir.filePath("mine.asc"));
    // The file of the earlier slices has just been removed, so finding it again would mean that
    // the cancelled call wrote it.
    EXPECT_EQ(window->createSlice(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("mine.asc")));
}

TEST_F(WindowSliceTest, TunnelProfilesAreReadAndWrittenInTheGivenFolder)
{
    // Profile 0 at y = 0 across the x axis; points 2.917 above and 2.5 to the side of it.
    addScan({Vector(0, 0, 2.917), Vector(-2.5, 0.004, 2.917 + 1), Vector(0, 3, 2.917)});
    const std::string base = pathBaseName(window->getModelName());
    const std::string folder = dir.path().toStdString();
    const std::string listName = base + "_profile.asc";
    // The middle line has three fields and is refused without using up a number. The third line
    // therefore becomes profile 1, and no file ending in _2.asc may appear.
    writeText(dir.filePath(QString::fromStdString(listName)).toStdString(),
              "\"P0\",0,0,0,0,1,0\nshort,1,2\n(0;3;0)\t(0;1;0)\n");
    EXPECT_EQ(window->exportTunnelProfiles(folder), 2);
    const std::vector<std::string> first = linesOf(readText(folder + "/" + base + "_0.asc"));
    // The points at y = 0 and y = 0.004 fall into the slice at y = 0; the one at y = 3 belongs to
    // profile 1 alone.
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(linesOf(readText(folder + "/" + base + "_1.asc")).size(), 1u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "/" + base + "_2.asc")));
    // No list: nothing written.
    EXPECT_EQ(window->exportTunnelProfiles(path("missing")), 0);
}

TEST_F(WindowSliceTest, ObjectsOfTheWholeModelAreCounted)
{
    RotVkNode* a = addViewpoint(*window, "A");
    a->getObjectList().addTail(new TestObject("one"));
    a->getObjectList().addTail(new TestObject("two"));
    // This object hangs on the root node itself, so the count has to take in the root's own list
    // as well as those of its child nodes.
    window->getRootNode()->getObjectList().addTail(new TestObject("three"));
    int visits = 0;
    // The callback's results are added up: three objects at 2 each give 6, while the counter
    // behind the data pointer shows three visits. Without a callback the answer is 0.
    EXPECT_EQ(window->countModelObjects(
                  [](ThreeDEntity*, void* data) {
                      ++*static_cast<int*>(data);
                      return 2;
                  },
                  &visits),
              6);
    EXPECT_EQ(visits, 3);
    EXPECT_EQ(window->countModelObjects(nullptr, nullptr), 0);
}

TEST(ProfileScanChoice, ScansNearThePlaneAreLoadedElseTheNearestWithinReach)
{
    // In choice, 1 marks a scan to use, 0 one to leave out, and -1 answers a negative distance.
    // Both limits exclude their own value: 4.9 is near and 5.0 is not, and a nearest scan at
    // exactly 10000 is out of reach. The nearest scan is chosen when none is near, as 6.0 is from
    // 7, 6 and 12000.
    struct Case {
        std::vector<double> distances;
        std::vector<int> choice;
    };
    const Case cases[] = {
        {{0.0, 4.9, 5.0, -1.0}, {1, 1, 0, -1}},  // the near ones; not a scan file left alone
        {{7.0, 6.0, 12000.0}, {0, 1, 0}},        // none near: the nearest
        {{10000.0, 20000.0}, {0, 0}},            // none within reach
        {{-1.0, -1.0}, {-1, -1}},                // no scan file at all
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseProfileScans(c.distances), c.choice);
}

TEST_F(WindowSliceTest, AProfileUnloadsTheScansWhoseScannerStandsFarFromItsPlane)
{
    addScan({Vector(0, 0, 2.917)}, "near.wzc");
    RotVkNode* station = addViewpoint(*window, "Far station");
    // The plane of P0 is y = 0 with its axis along y, so this station stands 50 away from it,
    // while the first scan's station has not been moved.
    station->setTransform(Vector(0, 0, 0), Vector(0, 50, 0));
    station->refreshMatrices();
    auto* far = new ImageNode(window.get(), station, "ImageNode");
    far->setName("far.wzc");
    auto* image = new XYZImage;
    ASSERT_TRUE(image->allocateGrid(1, 1, true, true, true));
    image->setNameAndPath("Scans\\far.wzc");
    far->adoptImage(image);
    // A scan that never loaded would pass the check after the export, so the loaded state is
    // confirmed first.
    ASSERT_TRUE(far->hasLoadedScan());

    const std::string base = pathBaseName(window->getModelName());
    const std::string folder = dir.path().toStdString();
    writeText(dir.filePath(QString::fromStdString(base + "_profile.asc")).toStdString(), "\"P0\",0,0,0,0,1,0\n");
    EXPECT_EQ(window->exportTunnelProfiles(folder), 1);
    EXPECT_FALSE(far->hasLoadedScan());
    EXPECT_EQ(linesOf(readText(folder + "/" + base + "_0.asc")).size(), 1u);
}

namespace {

// What the stand-in clash-volume dialog does: the corners it enters (in
// either order), its grain, the button it closes with; and what it saw.
struct ClashAnswer {
    float first[3] = {0, 0, 0};
    float second[3] = {0, 0, 0};
    float grain = 0.1f;
    int result = 1;
    float seenMax[3] = {0, 0, 0};
    float seenMin[3] = {0, 0, 0};
    bool applied = false;
    bool pickCancelled = false;
};
// The one record lives as long as the program and is shared by the tests, so they assign a fresh
// ClashAnswer before use.
ClashAnswer& clashAnswer()
{
    static ClashAnswer answer;
    return answer;
}
void answerClashDialog(ClashDetectionVolume& record)
{
    ClashAnswer& a = clashAnswer();
    // The corners handed in are saved before the next lines overwrite them. They show what the
    // previous opening of the dialog left behind.
    std::copy(record.maxCorner, record.maxCorner + 3, a.seenMax);
    std::copy(record.minCorner, record.minCorner + 3, a.seenMin);
    std::copy(a.first, a.first + 3, record.maxCorner);
    std::copy(a.second, a.second + 3, record.minCorner);
    record.grainSize = a.grain;
    // Either callback may be null. A missing updateDisplay leaves applied as it was, and a missing
    // pickPosition gives a pickCancelled of false.
    if (record.updateDisplay != nullptr) a.applied = record.updateDisplay(record.callbackData) == 1;
    // Without a GL view there is no click to wait for: the pick is cancelled.
    Vector corner;
    a.pickCancelled = record.pickPosition != nullptr && !record.pickPosition(record.callbackData, corner);
    record.result = a.result;
}

}  // namespace

TEST(ClashVolumeCorners, TheFirstCornerTakesTheMaximaOfEachAxis)
{
    // The axes are ordered one by one: x is in order already, -2 and 5 change places in y, and the
    // equal z values stay.
    float first[3] = {1, -2, 3}, second[3] = {0, 5, 3};
    orderBoxCorners(first, second);
    EXPECT_EQ(std::vector<float>(first, first + 3), (std::vector<float>{1, 5, 3}));
    EXPECT_EQ(std::vector<float>(second, second + 3), (std::vector<float>{0, -2, 3}));
}

TEST_F(WindowSliceTest, ProcessClipsTheLoadedScansToTheClashVolumeAndOtherButtonsChangeNothing)
{
    RotVkNode* station = addViewpoint(*window, "Station");
    auto* node = new ImageNode(window.get(), station, "ImageNode");
    node->setName("v.wzc");
    auto* scan = new WZCImage;
    makeScan(*scan, 16, 8);
    scan->setNameAndPath("Scans\\v.wzc");
    node->adoptImage(scan);
    // The points of the scan and a box around those of its first 8 columns.
    double combined[16];
    node->getCombinedTransform(combined, 0);
    // Counts the valid cells of the whole grid of 8 rows by 16 columns, so the effect of a clip
    // shows as a change of this number.
    auto kept = [&] {
        int n = 0;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 16; ++c) n += scan->isValid(r, c) ? 1 : 0;
        return n;
    };
    const int all = kept();
    ASSERT_GT(all, 0);
    // The bounds start the wrong way round and far out, so the first valid point sets all six of
    // them.
    float lower[3] = {1e30f, 1e30f, 1e30f}, upper[3] = {-1e30f, -1e30f, -1e30f};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            if (!scan->isValid(r, c)) continue;
            float p[3];
            // The argument order differs between the two calls: isValid takes row and column,
            // getValidPoint column and row.
            scan->getValidPoint(c, r, p);
            for (int k = 0; k < 3; ++k) {
                lower[k] = std::min(lower[k], p[k]);
                upper[k] = std::max(upper[k], p[k]);
            }
        }

    // The checks from here on are EXPECTs; a failing ASSERT would leave the test before its last
    // line puts this entry back.
    const ClashVolumeDialogEntry previous = clashVolumeDialogEntry();
    clashVolumeDialogEntry() = answerClashDialog;
    clashAnswer() = ClashAnswer{};
    // Corners entered the wrong way round; a small grain.
    std::copy(lower, lower + 3, clashAnswer().first);
    std::copy(upper, upper + 3, clashAnswer().second);
    clashAnswer().grain = 1e-4f;
    // 3 is a button other than Process: the values are taken over, but no scan point is removed.
    clashAnswer().result = 3;
    EXPECT_EQ(defineClippingVolume(*window), 3);
    EXPECT_EQ(kept(), all);
    EXPECT_TRUE(clashAnswer().applied);
    EXPECT_TRUE(clashAnswer().pickCancelled);

    // The values come back ordered at the next opening; Process clips.
    clashAnswer().result = 1;
    EXPECT_EQ(defineClippingVolume(*window), 1);
    // This second opening was shown the corners of the first, now in order, although the first was
    // closed without Process.
    EXPECT_EQ(clashAnswer().seenMax[0], upper[0]);
    EXPECT_EQ(clashAnswer().seenMin[0], lower[0]);
    EXPECT_EQ(clashClipBox().upper.x, upper[0]);
    const int inside = kept();
    EXPECT_GT(inside, 0);
    EXPECT_LT(inside, all);
    // The box was taken from these same points, so some of them lie exactly on its faces. They
    // must count as inside.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(scan->isValid(r, c) != 0, true) << r << "," << c;

    // A box too large for its grain has more cells than can be counted: it
    // is refused and the scan stays as it was.
    for (int k = 0; k < 3; ++k) {
        // The box is 2e6 long on each side. At the grain of 1e-4 that is 2e10 cells a side and
        // 8e30 in all, far beyond a 64-bit count.
        clashAnswer().first[k] = 1e6f;
        clashAnswer().second[k] = -1e6f;
    }
    // The answer is still 1, since it reports the button and not whether the clip was carried out.
    EXPECT_EQ(defineClippingVolume(*window), 1);
    EXPECT_EQ(kept(), inside);
    // With a coarser grain the larger box takes the points back in; the
    // reset keeps them all.
    clashAnswer().grain = 1.0f;
    // At a grain of 1 the same box has 2e6 cells a side, 8e18 in all, which a signed 64-bit count
    // can still hold. Points removed by the earlier clip return, so clipping starts from the
    // scan's full set of points and not from those left over.
    EXPECT_EQ(defineClippingVolume(*window), 1);
    EXPECT_EQ(kept(), all);
    window->resetVolumeClipping();
    EXPECT_EQ(kept(), all);
    clashVolumeDialogEntry() = previous;
}

namespace {

// A model window that counts how often its scans' views are refreshed.
class ScanViewCountingWindow : public threeDrawMulti_c {
public:
    using threeDrawMulti_c::threeDrawMulti_c;
    // The base method still does the work and gives the result, so counting does not change how
    // the window behaves.
    int refreshScanViews() override
    {
        ++scanViewRefreshes;
        return threeDrawMulti_c::refreshScanViews();
    }
    int scanViewRefreshes = 0;
};

// The dialog's answer without the corner pick (which waits for a click in a
// shown GL view).
void answerClashDialogWithoutPick(ClashDetectionVolume& record)
{
    const ClashAnswer& a = clashAnswer();
    std::copy(a.first, a.first + 3, record.maxCorner);
    std::copy(a.second, a.second + 3, record.minCorner);
    record.grainSize = a.grain;
    record.result = a.result;
}

// Prepares a window with one converted scan and an answer that clips to -100 to 100 at a grain of
// 1, which is 200 cells a side. A test then varies the button, the box or the grain.
class ClashVolumeProcess : public WindowSliceTest {
protected:
    void SetUp() override
    {
        WindowSliceTest::SetUp();
        // This replaces the plain window of the base fixture, so it has to come before any node is
        // added. window owns the new one; counting is the same object under its own type, for
        // reading the counter.
        window = std::make_unique<ScanViewCountingWindow>(false);
        counting = static_cast<ScanViewCountingWindow*>(window.get());
        RotVkNode* station = addViewpoint(*window, "Station");
        auto* node = new ImageNode(window.get(), station, "ImageNode");
        node->setName("v.wzc");
        auto* scan = new WZCImage;
        makeScan(*scan, 16, 8);
        scan->setNameAndPath("Scans\\v.wzc");
        node->adoptImage(scan);
        previous = clashVolumeDialogEntry();
        clashVolumeDialogEntry() = answerClashDialog;
        clashAnswer() = ClashAnswer{};
        for (int k = 0; k < 3; ++k) {
            clashAnswer().first[k] = 100.0f;
            clashAnswer().second[k] = -100.0f;
        }
        clashAnswer().grain = 1.0f;
    }
    void TearDown() override
    {
        clashVolumeDialogEntry() = previous;
        // The window lets go of the view before the view is destroyed, and the base fixture
        // destroys the window last. Tests without a GL view leave view empty.
        if (view) {
            window->setOglClass(nullptr);
            view.reset();
        }
        WindowSliceTest::TearDown();
    }

    ScanViewCountingWindow* counting = nullptr;
    std::unique_ptr<OglClass> view;
    ClashVolumeDialogEntry previous = nullptr;
};

}  // namespace

// Process ends with the scans' 2D windows and bubble viewers refreshed; the
// other buttons and a refused box leave them alone.
TEST_F(ClashVolumeProcess, ProcessRefreshesTheScanViewsOnce)
{
    struct Case {
        const char* what;
        int result;
        float corner;
        float grain;
        int refreshes;
    } cases[] = {
        {"another button", 3, 100.0f, 1.0f, 0},
        {"Process", 1, 100.0f, 1.0f, 1},
        {"a box too large for its grain", 1, 1e6f, 1e-4f, 0},
        {"no grain", 1, 100.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        counting->scanViewRefreshes = 0;
        clashAnswer().result = c.result;
        clashAnswer().grain = c.grain;
        for (int k = 0; k < 3; ++k) {
            clashAnswer().first[k] = c.corner;
            clashAnswer().second[k] = -c.corner;
        }
        // The button is returned in every case, even for a refused box, so a refusal shows here by
        // the missing refresh alone.
        EXPECT_EQ(defineClippingVolume(*window), c.result);
        EXPECT_EQ(counting->scanViewRefreshes, c.refreshes);
    }
}

// Each Process takes a list id in the GL view's context.
TEST_F(ClashVolumeProcess, ProcessTakesAListIdInTheViewsContext)
{
    ASSERT_NE(testApplication(), nullptr);
    if (std::getenv("DISPLAY") == nullptr || QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "a shown GL view needs a display platform";
    view = std::make_unique<OglClass>(window.get());
    window->setOglClass(view.get());
    view->resize(40, 40);
    view->show();
    // A widget that has not been painted yet may have no context; grabbing its framebuffer forces
    // one to be made.
    if (!view->isValid()) view->grabFramebuffer();
    if (!view->isValid()) GTEST_SKIP() << "no GL context";
    clashVolumeDialogEntry() = answerClashDialogWithoutPick;
    // List ids belong to a context, so the reference id is taken in the view's own. The context is
    // released again, so that defineClippingVolume has to make it current itself.
    view->makeCurrent();
    const int before = genGlLists(1);
    view->doneCurrent();
    clashAnswer().result = 3;
    defineClippingVolume(*window);
    // A button other than Process takes no list id, so the last one is still the test's own.
    EXPECT_EQ(lastGeneratedGlList(), before);
    clashAnswer().result = 1;
    EXPECT_EQ(defineClippingVolume(*window), 1);
    const int first = lastGeneratedGlList();
    EXPECT_NE(first, before);
    // The view's context is not left current.
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    EXPECT_EQ(defineClippingVolume(*window), 1);
    EXPECT_NE(lastGeneratedGlList(), first);
    // Two runs of Process refresh the views once each; the earlier call with button 3 adds
    // nothing.
    EXPECT_EQ(counting->scanViewRefreshes, 2);
}
