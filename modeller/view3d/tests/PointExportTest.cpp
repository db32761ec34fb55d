// The point exports of the model window and the single-scan window: the
// questions asked, the scans written in their viewpoints' frames, one PTX
// section per scan with its progress, and that a refused or failed export
// keeps the old file and leaves nothing behind.
#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "modeller/model/ImageNode.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/SingleScanWindow.h"
#include "modeller/view3d/WindowPointExport.h"
#include "modeller/shell/ProgressBox.h"
#include "modeller/shell/ProgressMeter.h"
#include "scan/masks/SubMask.h"
#include "scan/images/XYZImage.h"
#include "scan/tests/PointGridFixtures.h"
#include "scan/tests/ScanImageFixtures.h"

#include "tests/support/FileContents.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The text and kind of each question in the order asked. It sits outside the fixture because the
// message callback receives nothing but those two values, and SetUp empties it for each test.
std::vector<std::pair<std::string, int>>& asked()
{
    static std::vector<std::pair<std::string, int>> m;
    return m;
}
// The answer to every question (1 Yes, 0 No), or to the n-th only.
int answer = 1;
// Counts from zero, and -1 declines nothing.
int declineAt = -1;
int record(const char* text, int kind)
{
    asked().emplace_back(text, kind);
    // The question has already been added, so the size is one more than its index: with declineAt
    // at 1, the second question finds a size of 2 and gets No. Tests that set declineAt must clear
    // asked() first, or the count runs on from earlier questions.
    if (declineAt >= 0 && static_cast<int>(asked().size()) == declineAt + 1) return 0;
    return answer;
}

// Filled by a lambda without captures, which can reach only static or global state; eventPasses
// below is shared for the same reason.
std::vector<std::string>& progressTexts()
{
    static std::vector<std::string> texts;
    return texts;
}
int eventPasses = 0;

// A newline at the end gives no extra empty line: "a\nb\n" becomes two entries. The size of the
// result can therefore be compared directly with the number of points and header lines expected.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Compared in full with what the export asks, so a change of wording or line break there has to be
// made here too.
constexpr const char* overwriteQuestion = "A file with this name already exists.\nDo you wish to overwrite it?";
constexpr const char* noCloudsQuestion =
    "There are no active clouds present.\nThe whole Scan or selected Partial will be exported as ASCII points.";
constexpr const char* cloudsQuestion = "There are active clouds present.\nThese will be exported as ASCII points.";

class PointExportTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        testApplication();
        asked().clear();
        answer = 1;
        declineAt = -1;
        progressTexts().clear();
        eventPasses = 0;
        // Set after the base SetUp, so that a callback installed there cannot replace record.
        setMessageCallback(record);
        // When this fails, GoogleTest skips the test body but still runs TearDown, where resetting
        // a window that was never made does nothing.
        ASSERT_TRUE(folder.isValid());
        window = std::make_unique<threeDrawMulti_c>(false);
    }
    void TearDown() override
    {
        // The callbacks are global and would otherwise stay installed for the next test; one of
        // the tests expects to find none.
        setPointExportProgress(PointExportProgress());
        // Cleared before the window is destroyed, so the active window pointer never refers to a
        // deleted one.
        setActiveThreeDrawWindow(nullptr);
        window.reset();
        ModelTreeTest::TearDown();
    }
    // Only builds the path and creates nothing, so a name such as "none/points.asc" can point into
    // a folder that does not exist.
    std::string file(const char* name) const { return QDir(folder.path()).filePath(name).toStdString(); }
    // A scan node placed at offset in its viewpoint, holding image (or none).
    ImageNode* addScan(RotVkNode* viewpoint, const char* name, ImageInterface* image, const Vector& offset)
    {
        auto* node = new ImageNode(window.get(), viewpoint, "ImageNode");
        node->setName(name);
        node->setTransform(Vector(), offset);
        // Follows setTransform, since the matrices are to reflect the new placement; the tests
        // that move a node again repeat the pair.
        node->refreshMatrices();
        // A null image leaves the node without one, which is how the tests stand for a scan that
        // is not loaded.
        if (image != nullptr) node->adoptImage(image);
        return node;
    }
    // The grid is returned as a bare pointer, and the caller must pass it on to an owner, here
    // through addScan to adoptImage.
    static XYZImage* makeGrid(int w, int h)
    {
        auto* grid = new XYZImage;
        fillGrid(*grid, w, h);
        return grid;
    }
    static WZCImage* makeWzc(int w, int h)
    {
        auto* scan = new WZCImage;
        makeScan(*scan, w, h);
        return scan;
    }
    bool leftoverTemporaries() const
    {
        // Hidden files are listed as well, so a temporary whose name starts with a dot is also
        // found. Subfolders are not searched.
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden))
            if (name.contains(".saving")) return true;
        return false;
    }
    // QTemporaryDir removes the folder and its files when the fixture is destroyed, which is after
    // TearDown has let the window go.
    QTemporaryDir folder;
    std::unique_ptr<threeDrawMulti_c> window;
};

TEST_F(PointExportTest, WithoutActiveCloudsEveryLoadedScanIsWrittenInItsViewpointsFrame)
{
    RotVkNode* a = addViewpoint(*window, "A");
    addScan(a, "a1", makeGrid(3, 2), Vector(10, 0, 0));
    addScan(a, "a2", nullptr, Vector());  // not loaded: nothing
    RotVkNode* b = addViewpoint(*window, "B");
    // The viewpoint's own placement is part of the scan's frame.
    b->setTransform(Vector(), Vector(0, 100, 0));
    b->refreshMatrices();
    addScan(b, "b1", makeGrid(2, 2), Vector(0, 0, 5));

    const std::string path = file("points.asc");
    ASSERT_EQ(window->exportActiveClouds(path.c_str()), 1);
    // The target does not exist yet, so the overwrite question is not asked and the one about
    // scope is the only one.
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0].first, noCloudsQuestion);
    EXPECT_EQ(asked()[0].second, 3);

    const std::vector<std::string> written = lines(fileContents(path));
    // Six points from the 3 by 2 grid and four from the 2 by 2 one, with viewpoint A's scan first;
    // b1 therefore starts at index 6.
    ASSERT_EQ(written.size(), 6u + 4u);
    // The grid's first point is (0, 0, 10), intensity 1.
    EXPECT_EQ(written[0], "10.0000 0.0000 10.0000 1");
    // The grid point (0, 0, 10) is moved by the scan's (0, 0, 5) and then by the viewpoint's (0,
    // 100, 0), giving (0, 100, 15).
    EXPECT_EQ(written[6], "0.0000 100.0000 15.0000 1");
    EXPECT_FALSE(leftoverTemporaries());
}

TEST_F(PointExportTest, AnActiveCloudLimitsEveryScanToItsActiveClouds)
{
    RotVkNode* a = addViewpoint(*window, "A");
    XYZImage* withCloud = makeGrid(4, 4);
    addScan(a, "a1", withCloud, Vector());
    addScan(a, "a2", makeGrid(2, 2), Vector());
    // Covers two pixels of the 4 by 4 grid, the first at (1, 1). As a local it is destroyed at the
    // end of the test body, before TearDown destroys the window and its nodes.
    SubMask cloud(1, 1, 2, 1, 4, 4);
    cloud.setAll();
    cloud.setActive(true);
    cloud.attachToGrid(withCloud);

    const std::string path = file("clouds.asc");
    ASSERT_EQ(window->exportActiveClouds(path.c_str()), 1);
    ASSERT_EQ(asked().size(), 1u);
    // One active cloud in one scan is enough to change the question for the whole export, although
    // a2 has none.
    EXPECT_EQ(asked()[0].first, cloudsQuestion);
    // The cloud's two pixels; the scan without a cloud writes none.
    const std::vector<std::string> written = lines(fileContents(path));
    // Without the limit there would be 16 points from a1 and 4 from a2.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], "1.0000 1.0000 12.0000 51");
}

TEST_F(PointExportTest, ARefusedQuestionOrAnUnwritableTargetKeepsWhatWasThere)
{
    RotVkNode* a = addViewpoint(*window, "A");
    addScan(a, "a1", makeGrid(2, 2), Vector());
    // The PTX case needs this scan, because the point grid above has no PTX form.
    addScan(a, "s1", makeWzc(10, 4), Vector());
    const std::string path = file("old.asc");
    {
        // The inner block closes the stream, so the old contents are on disk before the first
        // export looks at the file.
        std::ofstream old(path);
        old << "old contents\n";
    }
    struct Case {
        const char* name;
        int declined;  // which question is answered No
        bool ptx;
        std::vector<std::string> questions;
    };
    // The questions listed also fix their order: overwriting comes first, and a No there ends the
    // export before the scope is asked about.
    const std::vector<Case> cases = {
        {"overwrite declined", 0, false, {overwriteQuestion}},
        {"scope declined", 1, false, {overwriteQuestion, noCloudsQuestion}},
        {"PTX overwrite declined", 0, true, {overwriteQuestion}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked().clear();
        declineAt = c.declined;
        EXPECT_EQ(c.ptx ? window->writePointsFile(path.c_str(), 1) : window->exportActiveClouds(path.c_str()), 0);
        std::vector<std::string> texts;
        for (const auto& [text, kind] : asked()) texts.push_back(text);
        EXPECT_EQ(texts, c.questions);
        EXPECT_EQ(fileContents(path), "old contents\n");
    }
    // From here every question is answered Yes, so a return of 0 can only come from the target
    // that cannot be written.
    declineAt = -1;

    // A folder that does not exist: told, nothing made.
    const std::string missing = file("none/points.asc");
    for (bool ptx : {false, true}) {
        asked().clear();
        EXPECT_EQ(ptx ? window->writePointsFile(missing.c_str(), 1) : window->exportActiveClouds(missing.c_str()), 0);
        // Calling back() on an empty vector is undefined, so the test stops here if nothing was
        // said. Only the last message is checked, as the point export may ask about its scope
        // before it.
        ASSERT_FALSE(asked().empty());
        EXPECT_EQ(asked().back().first, "This file is protected");
        EXPECT_EQ(asked().back().second, 0);
    }
    EXPECT_FALSE(QDir(folder.path()).exists("none"));
    EXPECT_FALSE(leftoverTemporaries());
}

TEST_F(PointExportTest, EachLoadedScanBecomesOnePtxSectionWithItsTransform)
{
    // The step callback is null and the one for the end is left out, so the export also has to run
    // with only some callbacks set.
    setPointExportProgress({[](const char* text, int) { progressTexts().emplace_back(text); }, nullptr,
                            [] { ++eventPasses; }});
    RotVkNode* a = addViewpoint(*window, "A");
    addScan(a, "s1", makeWzc(10, 4), Vector());
    addScan(a, "grid", makeGrid(2, 2), Vector());  // a point grid has no PTX form
    addScan(a, "s2", makeWzc(6, 2), Vector(5, 6, 7));
    addScan(a, "unloaded", nullptr, Vector());

    const std::string path = file("scans.ptx");
    ASSERT_EQ(window->writePointsFile(path.c_str(), 2), 1);
    EXPECT_TRUE(asked().empty());
    // Four nodes, but the total is 2: the point grid and the unloaded scan are left out of the
    // count as well as the file.
    EXPECT_EQ(progressTexts(), (std::vector<std::string>{"Writing file 1 of 2", "Writing file 2 of 2"}));
    EXPECT_EQ(eventPasses, 2);

    // Every second point: 5 x 2, then 3 x 1.
    const std::vector<std::string> written = lines(fileContents(path));
    // Each section has ten header lines before its points. The first takes 10 + 10 lines, so the
    // second starts at index 20 and adds 10 + 3.
    ASSERT_EQ(written.size(), 10u + 10u + 10u + 3u);
    EXPECT_EQ(written[0], "5");
    EXPECT_EQ(written[1], "2");
    EXPECT_EQ(written[2], "0.000000 0.000000 0.000000");
    EXPECT_EQ(written[20], "3");
    EXPECT_EQ(written[21], "1");
    EXPECT_EQ(written[22], "5.000000 6.000000 7.000000");
    // The last of the ten header lines is the bottom row of the matrix, which carries the same
    // translation as the position line at index 22.
    EXPECT_EQ(written[29], "5.000000 6.000000 7.000000 1.000000");
}

TEST_F(PointExportTest, ASingleScanWindowWritesItsScanUntransformed)
{
    // Declared before the window that shows it, so it is destroyed after that window.
    WZCImage scan;
    makeScan(scan, 4, 2);
    threeDrawSingle_c single;
    const std::string path = file("single.ptx");

    // Without a scan no file is made.
    EXPECT_EQ(single.writePointsFile(path.c_str(), 1), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));

    showScanInSingleWindow(&single, 0, &scan);
    // The scan node's placement does not reach the file.
    single.getScanNode()->setTransform(Vector(), Vector(1, 2, 3));
    single.getScanNode()->refreshMatrices();
    ASSERT_EQ(single.writePointsFile(path.c_str(), 1), 1);
    const std::vector<std::string> written = lines(fileContents(path));
    // Ten header lines and, with a step of 1, all 4 x 2 points.
    ASSERT_EQ(written.size(), 10u + 8u);
    EXPECT_EQ(written[0], "4");
    EXPECT_EQ(written[1], "2");
    EXPECT_EQ(written[2], "0.000000 0.000000 0.000000");
    // Zero although the node was moved to (1, 2, 3); the model window would write that offset
    // here.
    EXPECT_EQ(written[9], "0.000000 0.000000 0.000000 1.000000");
}

TEST_F(PointExportTest, TheInstalledProgressOpensAdvancesAndClosesOnlyItsOwnBox)
{
    // Returns the callbacks that were set before, which are empty because TearDown clears them
    // after each test.
    const PointExportProgress before = installPointExportProgress();
    EXPECT_EQ(before.text, nullptr);
    const PointExportProgress& progress = pointExportProgress();
    ASSERT_NE(progress.text, nullptr);
    ASSERT_NE(progress.step, nullptr);
    ASSERT_NE(progress.processEvents, nullptr);
    ASSERT_NE(progress.end, nullptr);

    // Called by hand: the first text opens a box of that many steps.
    ASSERT_EQ(progressMeter, nullptr);
    progress.text("Writing file 1 of 3", 3);
    ASSERT_NE(progressMeter, nullptr);
    EXPECT_EQ(currentProgressSteps(), 3u);
    ProgressMeter* box = progressMeter;
    progress.step();
    progress.processEvents();
    progress.text("Writing file 2 of 3", 3);
    EXPECT_EQ(progressMeter, box) << "later texts go into the same box";
    // Closes the box because the first text opened it; a box opened by the caller is left alone,
    // as shown further down.
    progress.end();
    EXPECT_EQ(progressMeter, nullptr);

    // Through the export: a box is open while it runs, and closed after.
    RotVkNode* a = addViewpoint(*window, "A");
    addScan(a, "s1", makeWzc(4, 2), Vector());
    addScan(a, "s2", makeWzc(4, 2), Vector());
    const std::string path = file("scans.ptx");
    ASSERT_EQ(window->writePointsFile(path.c_str(), 1), 1);
    EXPECT_EQ(progressMeter, nullptr);

    // A box the caller opened is given the texts and stays open.
    ASSERT_EQ(startProgressPromptBox("Exporting", 10, false), 0);
    box = progressMeter;
    // The file exists from the export above, so this one asks about overwriting, and record
    // answers Yes.
    ASSERT_EQ(window->writePointsFile(path.c_str(), 1), 1);
    EXPECT_EQ(progressMeter, box);
    EXPECT_EQ(currentProgressStep(), 2u) << "one step per scan";
    // The export left the caller's box open, so the test closes it; progressMeter is global and
    // would carry it into later tests.
    EXPECT_TRUE(killProgressMeter());
}

}  // namespace
