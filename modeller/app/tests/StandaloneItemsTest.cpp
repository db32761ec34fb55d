// The File menu's two steps on the command object: the pending operation of
// each file kind, and the stand-alone items that the chosen files open.

#include "MainWindowFixture.h"
#include "PyxCommandObject.h"
#include "VxWorkSpace.h"

#include <BrowserEntries.h>
#include <modeller/bubble/BubbleViewer.h>
#include <modeller/model/ImageNode.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/view2d/Picture.h>
#include <modeller/view2d/TwoDrawClass.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ThreeDrawFrame.h>
#include <modeller/view3d/SingleScanWindow.h>

#include "core/NativePath.h"
#include "scan/tests/PointGridFixtures.h"
#include "scan/tests/ScanImageFixtures.h"
#include "scan/tests/WzsFixtures.h"

#include <modeller/model/RotVkNode.h>
#include <modeller/shell/EntityListViewItem.h>
#include <modeller/options/LengthUnitsPopUp.h>

#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <modeller/solids/AcisNode.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The items' 3D windows need GL, which Qt's offscreen platform has not: on
// the run's X display these tests use the display's own platform.
bool haveDisplay() { return QGuiApplication::platformName() == "xcb"; }

// Runs the real command object on the real main window. A test opens files through choose() and
// then looks at the items in the standalone list, in the order in which they were opened.
class StandaloneItemsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // Qt reads the platform when the application is created, which the base SetUp may do, so
        // the variable must be set before that call. Once an application exists it would come too
        // late and is left alone.
        if (std::getenv("DISPLAY") && !QCoreApplication::instance())
            qputenv("QT_QPA_PLATFORM", "xcb");
        MainWindowTest::SetUp();
        // The real command object on the real main window.
        pyxFnc = real.get();
        real->mainWindow = window.get();
        real->messageCallback = answerMessage;
    }
    void TearDown() override
    {
        // The items and their windows sit in the main window, so both lists are emptied while that
        // window still exists.
        real->standalone.freeNodes(1);
        real->models.freeNodes(1);
        MainWindowTest::TearDown();
    }
    std::string folder() const { return home_.path().toStdString(); }
    // A synthetic converted scan (range and intensity) written under name.
    std::string writeScan(const std::string& name, int width = 12, int height = 6)
    {
        const std::string path = folder() + "/" + name;
        // The scan is gone when the function returns, so what a test opens later comes from the
        // file alone.
        WZCImage scan;
        makeScan(scan, width, height);
        EXPECT_EQ(scan.saveScanFile(path, 0, 0), ScanWritten);
        return path;
    }
    // Takes the File menu's two steps: command 1 with sub-command 1 sets the pending operation for
    // the kind, then command 2 passes the name to that operation. The name is taken by value
    // because its address goes to the command. The result is that of the second step.
    int choose(int fileKind, std::string name)
    {
        EXPECT_EQ(setPyxFnc(0.0, 1, 1, fileKind, 0), 0);
        return setPyxFnc(unionType(&name), 2, 0, 0, 0);
    }
    // Walks the list from its head and answers null when index lies past the end, so holder(0) on
    // an empty list is null.
    ContainerS* holder(int index) const
    {
        Node<ContainerS>* node = real->standalone.head;
        for (int i = 0; i < index && node; ++i)
            node = node->nextNode();
        return node ? node->element : nullptr;
    }
    // Null when the item has no 3D window or when that window is not a ThreeDrawFrame, so callers
    // assert on it before using it.
    static threeDrawClass_c* windowOf(ContainerS* item)
    {
        auto* frame = dynamic_cast<ThreeDrawFrame*>(item->threeDWindow.data());
        return frame ? frame->getWindow() : nullptr;
    }
};

TEST_F(StandaloneItemsTest, EveryFileKindSelectsItsPendingOperation)
{
    // Each pair is the file kind that the menu sends and the operation it must leave pending. The
    // two numberings differ: kind 2 sets 1 while kind 1 sets 2.
    const std::pair<int, int> kinds[] = {
        {2, 1},
        {1, 2},
        {3, 3},
        {4, 4},
        {103, 10},
        {102, 11},
        {104, 12},
        {101, 13},
        {105, 14},
        {106, 21},
        {107, 22},
        {6, 25},
        {109, 26},
        {110, 27},
        {5, 30},
        {111, 31},
        {112, 34},
        {113, 35},
        {114, 36},
        {16, 37},
        {115, 38},
        {116, 39},
        {117, 40},
        {7, 41},
        {118, 42},
        {14, 32},
        {15, 33},
    };
    for (auto [kind, value] : kinds) {
        EXPECT_EQ(setPyxFnc(0.0, 1, 1, kind, 0), 0) << kind;
        EXPECT_EQ(real->options()->currentFileReadType, value) << kind;
    }
    // An unknown kind and an unknown sub-command change nothing.
    EXPECT_EQ(setPyxFnc(0.0, 1, 1, 8, 0), 1);
    // 33 is left from the last pair of the table, {15, 33}; a rejected call must not touch it.
    EXPECT_EQ(real->options()->currentFileReadType, 33);
    EXPECT_EQ(setPyxFnc(0.0, 1, 3, 1, 0), 1);
    EXPECT_EQ(real->options()->currentFileReadType, 33);
    // The export version: "Version 1.7" is (1, 7).
    EXPECT_EQ(setPyxFnc(0.0, 1, 2, 1, 7), 0);
    EXPECT_EQ(real->exportVersionMajor, 1);
    EXPECT_EQ(real->exportVersionMinor, 7);
}

TEST_F(StandaloneItemsTest, UnknownOperationIsLoggedAndAnswersOne)
{
    real->options()->currentFileReadType = 1;
    EXPECT_EQ(setPyxFnc(0.0, 1, 1, 1, 0), 0);
    // Kind 1 has just set a valid operation. Overwriting it with a value that no kind selects
    // makes the second step meet an operation it does not know.
    real->options()->currentFileReadType = 99;
    std::string name = "/scans/a.wzc";
    EXPECT_EQ(setPyxFnc(unionType(&name), 2, 0, 0, 0), 1);
    EXPECT_NE(log().find("fileSelect() ==> UNKNOWN gv->currentFileReadType !!"), std::string::npos);
    EXPECT_EQ(real->standalone.count, 0);
}

TEST_F(StandaloneItemsTest, NamesOfOtherKindsOpenNothing)
{
    // A model name holding ".smf", and a scan name without a scan extension.
    EXPECT_EQ(choose(3, folder() + "/plant.smf.sat"), 0);
    // The answer 0 says that the command was handled, not that something was opened, so the counts
    // have to be checked as well.
    EXPECT_EQ(real->models.count, 0);
    EXPECT_EQ(choose(1, folder() + "/notes.txt"), 0);
    EXPECT_EQ(real->standalone.count, 0);
    EXPECT_TRUE(messages.empty());
    // The directory of a name with forward slashes is kept with backslashes.
    EXPECT_EQ(real->options()->fileKind("Scan")->currentDirectory, suitePath(folder()) + "\\");
}

TEST_F(StandaloneItemsTest, TheThreeDWindowGoesBelowTheScansView)
{
    struct Case {
        int contentsY;
        bool hasView;
        int viewHeight, visibleHeight, y;
    };
    // Worked through, the rows give 50, then 50 + 300 + 30 = 380, then 0 + (800 - 400) + 30 = 430.
    // In the last row 300 - 400 is below zero and counts as 0, so 10 + 0 + 30 = 40.
    for (const Case c : {Case{50, false, 300, 800, 50},    // no view: at the scroll position
                         Case{50, true, 300, 800, 380},    // 30 below the view
                         Case{0, true, 1200, 800, 430},    // a tall view counts as visible less 400
                         Case{10, true, 500, 300, 40}}) {  // never less than nothing
        EXPECT_EQ(standaloneWindowY(c.contentsY, c.hasView, c.viewHeight, c.visibleHeight), c.y)
            << c.viewHeight << " in " << c.visibleHeight;
    }
}

TEST_F(StandaloneItemsTest, PointGridsAreDrawnWithAtMostAMillionPoints)
{
    // 2000 x 1000 is two million points, so every second one is drawn. Exactly a million still
    // gives 1, and 1001 x 1000 is just over, so the stride is rounded up to 2.
    EXPECT_EQ(xyzDrawStride(2000, 1000), 2);
    EXPECT_EQ(xyzDrawStride(1000, 1000), 1);
    EXPECT_EQ(xyzDrawStride(1001, 1000), 2);
}

TEST_F(StandaloneItemsTest, AScanOpensInABubbleViewWithASingleScanWindowBelowIt)
{
    if (!haveDisplay())
        GTEST_SKIP() << "the 3D window needs GL: no X display";
    const std::string path = writeScan("s1.wzc");
    EXPECT_EQ(choose(1, path), 0);
    ASSERT_EQ(real->standalone.count, 1) << (messages.empty() ? std::string() : messages.back());
    ContainerS* item = holder(0);
    EXPECT_EQ(item->entryKind, 106);
    EXPECT_STREQ(item->getName(), "s1.wzc");
    EXPECT_EQ(item->getFileName(), suitePath(path));
    // Asserted before use, since the next lines go through the viewer and its frame and a null
    // would end the whole run.
    ASSERT_NE(item->scanViewer, nullptr);
    ASSERT_NE(item->scanViewer->getFrame(), nullptr);
    EXPECT_EQ(item->scanViewer->getFrame()->title().toStdString(), suitePath(path) + " [intensity]");
    threeDrawClass_c* scanWindow = windowOf(item);
    ASSERT_NE(scanWindow, nullptr);
    EXPECT_TRUE(scanWindow->isSingleScan());
    // The window shows the item's own image, not a copy, so both refer to one object.
    EXPECT_EQ(scanWindow->getScanImage(), item->image.get());
    EXPECT_FALSE(scanWindow->isModified());
    // The 3D window lies below the view.
    auto* frame = dynamic_cast<ThreeDrawFrame*>(item->threeDWindow.data());
    // The 30 is the gap that standaloneWindowY leaves below a view.
    EXPECT_GE(frame->getFrame()->y(), item->scanViewer->getFrame()->height() + 30);
    EXPECT_NE(log().find("WZC converted version: "), std::string::npos);
    // Listed on the "Scans" page, the scan's targets as its children (their
    // rows show in the Registration task).
    ASSERT_NE(item->getTreeItem(), nullptr);
    // Without this the loop below would pass on an empty list without checking a single target.
    ASSERT_FALSE(item->image->getTargets().empty());
    for (auto& [name, target] : item->image->getTargets())
        EXPECT_EQ(target.getParentEntry(), item) << name;
    EXPECT_EQ(real->options()->fileKind("Scan")->currentDirectory, suitePath(folder()) + "\\");

    // Closing the 3D window closes the item.
    delete frame;
    // The item went with its window, so item, frame and scanWindow are not to be used after this
    // point.
    EXPECT_EQ(real->standalone.count, 0);
}

TEST_F(StandaloneItemsTest, ARawScanIsKeptUnderItsConvertedName)
{
    if (!haveDisplay())
        GTEST_SKIP() << "the 3D window needs GL: no X display";
    constexpr int samples = 42, lines = 4;
    WzsBuilder raw;
    raw.addInt(1, 14);
    raw.addInt(2, samples);
    raw.addInt(3, 5);
    raw.addInt(4, lines);
    raw.addInt(7, 12);
    raw.addInt(8, 0);
    raw.addInt(21, samples);
    raw.addInt(65, 1);
    raw.addInt(73, samples);
    // Spreads 360 evenly over the 42 samples, about 8.57 for each.
    raw.addDouble(44, 360.0 / samples);
    for (int n = 0; n < lines; ++n) {
        std::vector<uint8_t> records;
        for (int j = 0; j < samples; ++j) {
            // A record is five bytes: a flag, then range and intensity with the low byte first.
            // For n = 3 and j = 5 the range is 3005, or 0x0BBD, stored as BD 0B, and the intensity
            // 11 is stored as 0B 00. Sample 5 is the one whose flag is 1 in each line. The largest
            // range, 3041, fits in the two bytes.
            const int range = 1000 * n + j, intensity = 2 * j + 1;
            records.insert(records.end(), {uint8_t(j == 5), uint8_t(range & 0xFF), uint8_t(range >> 8),
                                           uint8_t(intensity & 0xFF), uint8_t(intensity >> 8)});
        }
        raw.addDirectLine(n, 0, 100 * n, records);
    }
    const std::string path = folder() + "/site.wzs";
    ASSERT_TRUE(raw.write(path));
    EXPECT_EQ(choose(1, path), 0);
    ASSERT_EQ(real->standalone.count, 1) << (messages.empty() ? std::string() : messages.back());
    ContainerS* item = holder(0);
    // The item takes the name with ".wzc" although ".wzs" was chosen, so the window and the list
    // show the converted file.
    EXPECT_EQ(item->getFileName(), suitePath(folder()) + "\\site.wzc");
    ASSERT_NE(item->scanViewer, nullptr);
    const std::string caption = item->scanViewer->getFrame()->title().toStdString();
    // Compares the title up to its first space, which leaves out whatever follows the file name.
    // This relies on a temporary folder without spaces in its path.
    EXPECT_EQ(caption.substr(0, caption.find(' ')), suitePath(folder()) + "\\site.wzc");
}

TEST_F(StandaloneItemsTest, ThreeChosenScansOpenThreeItemsInOrder)
{
    if (!haveDisplay())
        GTEST_SKIP() << "the 3D window needs GL: no X display";
    const std::string names[] = {"a.wzc", "b.wzc", "c.wzc"};
    for (const std::string& name : names)
        writeScan(name);
    dialogAnswer = {QString::fromStdString(folder() + "/a.wzc"), QString::fromStdString(folder() + "/b.wzc"),
                    QString::fromStdString(folder() + "/c.wzc")};
    // Goes through the main window's own menu function, unlike choose(), so the file dialog's
    // answer with several names is covered too.
    window->fileOpenScan();
    ASSERT_EQ(real->standalone.count, 3);
    for (int i = 0; i < 3; ++i) {
        ContainerS* item = holder(i);
        // names[i] is a std::string, so this compares the text and not two pointers.
        EXPECT_EQ(item->getName(), names[i]);
        EXPECT_NE(item->scanViewer, nullptr) << names[i];
        EXPECT_NE(windowOf(item), nullptr) << names[i];
    }
}

TEST_F(StandaloneItemsTest, APointGridOpensInATwoDWindowAndASingleScanWindow)
{
    if (!haveDisplay())
        GTEST_SKIP() << "the 3D window needs GL: no X display";
    XYZim grid;
    fillGrid(grid, 8, 5);
    const std::string path = folder() + "/g1.XYZim";
    ASSERT_EQ(grid.writeXYZimFile(path), ScanWriteOk);
    // Uses the same file kind as a scan; the name's extension decides that the file is read as a
    // point grid.
    EXPECT_EQ(choose(1, path), 0);
    ASSERT_EQ(real->standalone.count, 1) << (messages.empty() ? std::string() : messages.back());
    ContainerS* item = holder(0);
    EXPECT_EQ(item->entryKind, 106);
    EXPECT_EQ(item->scanViewer, nullptr) << "a point grid gets no bubble view";
    ASSERT_NE(item->imageWindow, nullptr);
    EXPECT_EQ(item->imageWindow->objectName().toStdString(), "twoDImage");
    threeDrawClass_c* scanWindow = windowOf(item);
    ASSERT_NE(scanWindow, nullptr);
    // The window points at the grid held inside the item, where an ordinary scan would use
    // item->image.
    EXPECT_EQ(scanWindow->getScanImage(), &item->grid);
    EXPECT_EQ(scanWindow->getOglClassSubDraw(), 1);
}

TEST_F(StandaloneItemsTest, SurveysAndPipeListsAreReadIntoANodeOfASingleScanWindow)
{
    if (!haveDisplay())
        GTEST_SKIP() << "the 3D window needs GL: no X display";
    const std::string survey = folder() + "/site.crd";
    // The stream is a temporary, so the file is closed before the next statement opens it.
    std::ofstream(survey) << "T1,1,2,3\nT2,4,5,6\n";
    EXPECT_EQ(choose(6, survey), 0);
    ASSERT_EQ(real->standalone.count, 1) << (messages.empty() ? std::string() : messages.back());
    ContainerS* item = holder(0);
    EXPECT_EQ(item->getTreeItem(), nullptr) << "not listed in the components browser";
    threeDrawClass_c* scanWindow = windowOf(item);
    ASSERT_NE(scanWindow, nullptr);
    RotVkNode* node = nullptr;
    // The loop ends when getChildNode answers null past the last child, so no count is needed.
    for (int i = 0; RotVkNode* child = scanWindow->getRootNode()->getChildNode(i); ++i)
        if (std::string(child->getName()) == "site.crd")
            node = child;
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->getAcisNode(), nullptr);
    EXPECT_EQ(node->getAcisNode()->registrationState, 200) << "the model reader looks for no scan";
    // Each file kind keeps its own directory; this is the one for "Survey", not the one for
    // "Scan".
    EXPECT_EQ(real->options()->fileKind("Survey")->currentDirectory, suitePath(folder()) + "\\");

    const std::string pipes = folder() + "/pipes.txt";
    std::ofstream(pipes) << "pipe 1 2 3 4 5 6 7\n";
    EXPECT_EQ(choose(117, pipes), 0);
    // The pipe list got an item of its own beside the survey's, which stays open.
    EXPECT_EQ(real->standalone.count, 2);

    // A file that cannot be read opens nothing.
    EXPECT_EQ(choose(6, folder() + "/missing.crd"), 0);
    EXPECT_EQ(real->standalone.count, 2);
}

TEST_F(StandaloneItemsTest, AnAsciiPointFileAsksForItsUnitsAndLooksAtItsPoints)
{
    if (!haveDisplay())
        GTEST_SKIP() << "the 3D window needs GL: no X display";
    const std::string points = folder() + "/cloud.asc";
    std::ofstream(points) << "1 2 3\n3 4 5\n5 6 7\n";
    // The units dialog is answered with its OK.
    QTimer::singleShot(200, [] {
        // Runs inside the units dialog's event loop while choose() is still waiting. If no dialog
        // is up after 200 ms, nothing is clicked.
        if (LengthUnitsPopUp* units = lengthUnitsPopUp())
            units->buttonOk->click();
    });
    EXPECT_EQ(choose(2, points), 0);
    ASSERT_EQ(real->standalone.count, 1) << (messages.empty() ? std::string() : messages.back());
    ContainerS* item = holder(0);
    EXPECT_EQ(item->entryKind, 106);
    threeDrawClass_c* scanWindow = windowOf(item);
    ASSERT_NE(scanWindow, nullptr);
    // The points go into the item's grid, as with a point grid file, but there is neither a bubble
    // view nor a 2D window.
    EXPECT_EQ(scanWindow->getScanImage(), &item->grid);
    EXPECT_EQ(item->scanViewer, nullptr);
    EXPECT_EQ(item->imageWindow, nullptr);
    // The view centre is the mean of the points (the units are millimetres unless chosen).
    const Vector centre = scanWindow->getViewCentre();
    // The mean of the three points is (3, 4, 5). Only the ratio y / x is compared, because a
    // change of units scales both and cancels out.
    EXPECT_NEAR(centre.y / centre.x, 4.0 / 3.0, 1e-6);

    // A file that holds no points opens nothing.
    std::ofstream(folder() + "/empty.asc") << "";
    // A single-shot timer fires once, so opening the second file needs a new one.
    QTimer::singleShot(200, [] {
        if (LengthUnitsPopUp* units = lengthUnitsPopUp())
            units->buttonOk->click();
    });
    EXPECT_EQ(choose(2, folder() + "/empty.asc"), 0);
    EXPECT_EQ(real->standalone.count, 1);
}

// Does without the display check of its neighbours, as a picture opens in a picture window and not
// in a 3D one.
TEST_F(StandaloneItemsTest, APictureOpensInAPictureWindowOfItsOwn)
{
    const std::string path = folder() + "/site.png";
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    EXPECT_EQ(choose(4, path), 0);
    ASSERT_EQ(real->standalone.count, 1) << (messages.empty() ? std::string() : messages.back());
    ContainerS* item = holder(0);
    EXPECT_EQ(item->entryKind, 107);
    EXPECT_STREQ(item->getName(), "site.png");
    EXPECT_NE(item->pictureWindow, nullptr);
    EXPECT_EQ(real->options()->fileKind("Picture")->currentDirectory, suitePath(folder()) + "\\");
    // Its frame's close button closes the item.
    auto* window = dynamic_cast<Picture*>(item->pictureWindow.data());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->getFrame(), nullptr);
    window->getFrame()->close();
    // Closing only posts the deletion. No event loop runs here to carry it out, so the deferred
    // deletes are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(real->standalone.count, 0);
}

TEST_F(StandaloneItemsTest, AScansSingleScanWindowIsThreeQuartersTallAndAsksItsHolder)
{
    if (!haveDisplay())
        GTEST_SKIP() << "the 3D window needs GL: no X display";
    real->options()->DefaultWindowSizeX = 500;
    // Set before opening, since the window takes its size when it is made. 402 x 3 / 4 is 301.5,
    // which is cut to 301; a multiple of four would not show the truncation.
    real->options()->DefaultWindowSizeY = 402;
    const std::string path = writeScan("s1.wzc");
    EXPECT_EQ(choose(1, path), 0);
    ASSERT_EQ(real->standalone.count, 1) << (messages.empty() ? std::string() : messages.back());
    ContainerS* item = holder(0);
    auto* window = dynamic_cast<threeDrawSingle_c*>(windowOf(item));
    ASSERT_NE(window, nullptr);
    auto* frame = dynamic_cast<ThreeDrawFrame*>(item->threeDWindow.data());
    ASSERT_NE(frame->getFrame(), nullptr);
    EXPECT_EQ(frame->getFrame()->contentsWidth(), 500);
    EXPECT_EQ(frame->getFrame()->contentsHeight(), 301) << "three quarters, truncated";

    // The window's holder is the item: its name and its views.
    EXPECT_EQ(window->getHolder(), static_cast<SingleScanHolder*>(item));
    EXPECT_EQ(window->getHolderName(), item->getFileName());
    EXPECT_EQ(window->getScanViewer(), item->scanViewer);
    // A scan has a bubble view and no 2D window, so there is nothing to answer here.
    EXPECT_EQ(window->getScanWindow(), nullptr);

    // Once shown in the tree, the scan can be handed over: the item keeps
    // an empty one, the window's tree frees the loaded one.
    showScanInSingleWindow(window, 0, item->image.get());
    // Remembers the loaded scan by address. The pointer stays good after the release, because the
    // scan passes to the window's tree and is not freed.
    WZCImage* loaded = item->image.get();
    releaseHolderScan(window);
    // The item must still have an image, a new empty one, so code that goes through item->image
    // does not meet a null.
    ASSERT_NE(item->image, nullptr);
    EXPECT_NE(item->image.get(), loaded);
    EXPECT_EQ(static_cast<ImageNode*>(window->getScanNode())->getImage(), loaded);
    EXPECT_FALSE(item->releaseScan(loaded)) << "no longer the item's";

    // Quitting the window closes the item (after the window's own events).
    window->quit();
    // quit() only asks for the closing: the item is still listed until the deferred deletes are
    // sent below.
    EXPECT_EQ(real->standalone.count, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(real->standalone.count, 0);
}

// A stand-alone scan's node stands where its scanner stood (less the
// window's system translation), as the scan stands in a model.
TEST_F(StandaloneItemsTest, AStandAloneScansNodeStandsAtItsScannersPose)
{
    if (!haveDisplay())
        GTEST_SKIP() << "the 3D window needs GL: no X display";
    const std::string path = folder() + "/posed.wzc";
    {
        // The scan lives in a block of its own, so the pose checked later can only have come
        // through the file.
        WZCImage scan;
        makeScan(scan, 12, 6);
        // Here the position comes first and the orientation second, the other way round from
        // getTransform below, which gives rotation and then translation.
        scan.setScannerPose(Vector(100, 200, 3), Vector(0.25, -0.125, 0.5), false);
        ASSERT_EQ(scan.saveScanFile(path, 0, 0), ScanWritten);
    }
    EXPECT_EQ(choose(1, path), 0);
    ASSERT_EQ(real->standalone.count, 1) << (messages.empty() ? std::string() : messages.back());
    ContainerS* item = holder(0);
    auto* window = dynamic_cast<threeDrawSingle_c*>(windowOf(item));
    ASSERT_NE(window, nullptr);
    const Vector position = item->image->getScannerPosition();
    const Vector orientation = item->image->getScannerOrientation();
    // Makes sure that the stored pose is not zero; otherwise the comparisons below would also hold
    // for a pose that was lost.
    ASSERT_NEAR(orientation.z, 0.5, 1e-6) << "the pose is kept with the scan";
    // The window shifts its contents by this translation, so the node stands at the scanner's
    // position less the shift, while the rotation is taken over as it is.
    const Vector system = window->getSystemTranslationCopy();
    Vector r, t;
    ASSERT_NE(window->getScanNode(), nullptr);
    window->getScanNode()->getTransform(r, t);
    EXPECT_NEAR(r.x, orientation.x, 1e-9);
    EXPECT_NEAR(r.y, orientation.y, 1e-9);
    EXPECT_NEAR(r.z, orientation.z, 1e-9);
    EXPECT_NEAR(t.x, position.x - system.x, 1e-9);
    EXPECT_NEAR(t.y, position.y - system.y, 1e-9);
    EXPECT_NEAR(t.z, position.z - system.z, 1e-9);
    EXPECT_EQ(window->getScanImage(), item->image.get());
    const auto& grids = window->getPointGrids();
    // The scan belongs to the window's own node, and adding it to the list of grids a second time
    // must not happen.
    EXPECT_EQ(std::count(grids.begin(), grids.end(), item->image.get()), 1) << "listed once";
}

}  // namespace

#include <kernel/Startup.h>
#include <modeller/solids/SolidRegistry.h>

TEST_F(StandaloneItemsTest, AScanModelAnsweredYesOpensInItsScansWindow)
{
    if (!haveDisplay())
        GTEST_SKIP() << "the 3D window needs GL: no X display";
    registerSolidClasses();
    api_stop_modeller();
    ASSERT_TRUE(api_start_modeller(0).ok());
    // The destructor also runs when a failed ASSERT leaves the test early. It empties both lists
    // before stopping the modeller, so that no model outlives the kernel that its bodies belong
    // to, and TearDown later finds the lists empty.
    struct StopKernel {
        PyxCommandObject* commands;
        ~StopKernel()
        {
            commands->standalone.freeNodes(1);
            commands->models.freeNodes(1);
            api_stop_modeller();
        }
    } stop{real.get()};
    writeScan("s1.wzc");
    // A model of one viewpoint holding the one scan s1.wzc, which lies in
    // the models' folder.
    const std::string model = folder() + "/site.sat";
    {
        // The source window is destroyed at the end of this block, so the model is later read from
        // the file alone.
        threeDrawMulti_c source(false);
        auto* viewpoint = new RotVkNode(&source, source.getRootNode(), "ViewNode");
        viewpoint->setName("Station 1");
        auto* scan = new ImageNode(&source, viewpoint, "ImageNode");
        // The node gets a name but no image; opening the model has to find the scan by that name.
        scan->setName("s1.wzc");
        ASSERT_TRUE(source.saveModelFile(model));
    }
    // This is the folder in which the scan named by the model is found, and writeScan has put
    // s1.wzc there.
    real->options()->fileKind("Model")->currentDirectory = suitePath(folder()) + "\\";
    // 1 answers Yes to the question about loading the scan, and 0 further down answers No.
    messageAnswer = 1;
    EXPECT_EQ(real->openModel(model), 1) << (messages.empty() ? std::string() : messages.back());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "Load the Scan?");
    // No model window: the scan's own window holds the model.
    EXPECT_EQ(real->models.count, 0);
    ASSERT_EQ(real->standalone.count, 1);
    ContainerS* item = holder(0);
    EXPECT_EQ(item->getFileName(), suitePath(folder()) + "\\s1.wzc");
    threeDrawClass_c* scanWindow = windowOf(item);
    ASSERT_NE(scanWindow, nullptr);
    EXPECT_TRUE(scanWindow->isSingleScan());
    // The window is named after the model, whereas the item that holds it is named after the scan.
    EXPECT_EQ(scanWindow->getFileName(), suitePath(model));
    EXPECT_FALSE(scanWindow->isModified());
    // The scan's window keeps its fixed tree: the model's nodes fill its
    // viewpoint and scan node rather than adding nodes of their own.
    RotVkNode* root = scanWindow->getRootNode();
    ASSERT_NE(root, nullptr);
    // The tree has two children; the second is the viewpoint, and the scan node is its only child.
    ASSERT_EQ(root->getChildCount(), 2);
    EXPECT_EQ(root->getChildNode(1)->getChildCount(), 1);
    for (int i = 0; i < root->getChildCount(); ++i)
        EXPECT_NE(root->getChildNode(i)->getNameString(), "Station 1") << "no viewpoint of the model's own";

    // Answered No, the model opens in a model window of its own.
    real->standalone.freeNodes(1);
    // Cleared so that a failure below reports a message from the second opening.
    messages.clear();
    messageAnswer = 0;
    EXPECT_EQ(real->openModel(model), 1) << (messages.empty() ? std::string() : messages.back());
    // The same file now adds to the models list and leaves the stand-alone list empty, the reverse
    // of the first answer.
    EXPECT_EQ(real->models.count, 1);
    EXPECT_EQ(real->standalone.count, 0);
}

namespace {

// The node of a stand-alone point grid, as its single-scan window holds it.
struct GridNodePose {
    Vector rotation, translation, system;
    ImageInterface* shown = nullptr;
};

// Without a window or a scan node the pose comes back with shown still null, so the comparison of
// the image fails in the test and nothing is dereferenced.
GridNodePose gridNodePose(threeDrawClass_c* window)
{
    GridNodePose pose;
    if (!window || !window->getScanNode())
        return pose;
    // getTransform fills the rotation first and the translation second.
    window->getScanNode()->getTransform(pose.rotation, pose.translation);
    pose.system = window->getSystemTranslationCopy();
    pose.shown = static_cast<ImageNode*>(window->getScanNode())->getImage();
    return pose;
}

}  // namespace

// A point grid that knows where its scanner stood stands there, as a scan
// does; a point file (which knows no scanner) stays at the origin.
TEST_F(StandaloneItemsTest, AStandAlonePointGridStandsAtItsScannersPoseAndAPointFileAtTheOrigin)
{
    if (!haveDisplay())
        GTEST_SKIP() << "the 3D window needs GL: no X display";
    const std::string gridPath = folder() + "/posed.XYZim";
    {
        XYZim grid;
        fillGrid(grid, 8, 5);
        // Marks the pose in the header as present; after reading the file back, hasScannerPose()
        // must answer true.
        grid.header.positionValid = 1;
        const double position[3] = {100, 200, 3}, orientation[3] = {0.25, -0.125, 0.5};
        std::copy(position, position + 3, grid.header.ScannerPosition);
        std::copy(orientation, orientation + 3, grid.header.ScannerOrientation);
        ASSERT_EQ(grid.writeXYZimFile(gridPath), ScanWriteOk);
    }
    EXPECT_EQ(choose(1, gridPath), 0);
    ASSERT_EQ(real->standalone.count, 1) << (messages.empty() ? std::string() : messages.back());
    ContainerS* gridItem = holder(0);
    ASSERT_TRUE(gridItem->grid.hasScannerPose()) << "the pose is kept with the grid";
    const Vector position = gridItem->grid.getScannerPosition();
    GridNodePose pose = gridNodePose(windowOf(gridItem));
    EXPECT_EQ(pose.shown, &gridItem->grid);
    // The rotation is compared with the numbers written above and gets a wider tolerance, as it
    // has been through the file. The translation is compared with what the grid itself reports, so
    // 1e-9 is enough there.
    EXPECT_NEAR(pose.rotation.x, 0.25, 1e-6);
    EXPECT_NEAR(pose.rotation.y, -0.125, 1e-6);
    EXPECT_NEAR(pose.rotation.z, 0.5, 1e-6);
    EXPECT_NEAR(pose.translation.x, position.x - pose.system.x, 1e-9);
    EXPECT_NEAR(pose.translation.y, position.y - pose.system.y, 1e-9);
    EXPECT_NEAR(pose.translation.z, position.z - pose.system.z, 1e-9);
    const auto& grids = windowOf(gridItem)->getPointGrids();
    EXPECT_EQ(std::count(grids.begin(), grids.end(), &gridItem->grid), 1) << "listed once";

    // K-points: records of three little-endian floats and an intensity.
    const std::string pointsPath = folder() + "/cloud.points";
    {
        // Binary mode keeps the bytes as they are; text mode could change some of them on
        // platforms that translate line ends.
        std::ofstream out(pointsPath, std::ios::binary);
        for (const Vector& p : {Vector(1, 2, 3), Vector(3, 4, 5)}) {
            // Twenty bytes, all zero at first: three floats fill bytes 0 to 11, bytes 12 to 15
            // stay zero, and the intensity goes into 16 and 17.
            unsigned char record[20] = {};
            const float xyz[3] = {float(p.x), float(p.y), float(p.z)};
            for (int k = 0; k < 3; ++k) {
                std::uint32_t bits = 0;
                // Copies the float's bit pattern into an integer, which can then be shifted out
                // low byte first whatever the host's byte order. The value 1.0 is 0x3F800000 and
                // is written as 00 00 80 3F.
                std::memcpy(&bits, &xyz[k], 4);
                for (int b = 0; b < 4; ++b)
                    record[4 * k + b] = static_cast<unsigned char>(bits >> (8 * b));
            }
            record[16] = 0x10;
            record[17] = 0x20;
            out.write(reinterpret_cast<const char*>(record), sizeof record);
        }
    }
    EXPECT_EQ(choose(7, pointsPath), 0);
    ASSERT_EQ(real->standalone.count, 2) << (messages.empty() ? std::string() : messages.back());
    // The grid's item is still open at index 0, so the point file's item is the second one.
    ContainerS* pointsItem = holder(1);
    // The two records become a grid of two columns.
    ASSERT_EQ(pointsItem->grid.getSizeX(), 2);
    pose = gridNodePose(windowOf(pointsItem));
    EXPECT_EQ(pose.shown, &pointsItem->grid);
    // Exact zeros are expected: with no scanner pose, the window's system translation is not taken
    // off either.
    for (const double v : {pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.translation.x,
                           pose.translation.y, pose.translation.z})
        EXPECT_EQ(v, 0.0);
}
