// Scan nodes: finding and loading their scans, the moved-file questions,
// targets, column ranges, unloading, and their views.

#include "ModelTreeFixture.h"

#include "core/NativePath.h"
#include "core/PrincipalAxes.h"
#include "core/fit/LevelCompensator.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ScanFiles.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GenericListView.h"
#include "modeller/shell/ProcessFlags.h"
#include "modeller/view2d/TwoDrawClass.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "scan/images/XYZImage.h"
#include "scan/tests/ScanImageFixtures.h"
#include "tests/support/ScanQuestionsOnAnotherThread.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Fixture that stands in for the user and the search path. SetUp puts recorders behind the search
// path hooks and the message callback; a test fills `answers` before a call and afterwards reads
// `questions`, `edited` and `added` to see what the node asked for. Scan files go into a temporary
// folder that is also the first search path entry. Globals the nodes depend on, such as `loadFree`
// and `useBubbleViewForScans`, get their starting values in SetUp, so a test that changes them or
// stops early does not affect the next one.
class ScanNodeTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        testApplication();
        root = suitePath(temp.path().toStdString());
        SearchPathHooks h;
        // The comma operator counts the call and then returns 0; the edit hook below records its
        // key the same way before it returns -1.
        h.promptOptionsDialog = [this] { return ++prompts, 0; };
        h.addSearchPathForFile = [this](const std::string& key, const std::string&) { added.push_back(key); };
        h.editSearchPath = [this](const std::string& key) { return edited.push_back(key), -1; };
        h.warnMultipleFiles = [](const std::string&) { return 1; };
        h.modelDirectory = [] { return std::string(); };
        // The lambda reads `root` and `extraDirectory` when it is called, not when it is
        // installed, so a test can still set `extraDirectory` after SetUp. Entries and flags are
        // parallel lists and have to grow together.
        h.searchPaths = [this](std::vector<std::string>& entries, std::vector<bool>& flags) {
            entries = {root};
            flags = {true};
            if (!extraDirectory.empty()) {
                entries.push_back(extraDirectory);
                flags.push_back(true);
            }
        };
        setSearchPathHooks(h);
        clearSearchPathCache();
        // Both lists are static and outlive the fixture object, so whatever an earlier test left
        // unread has to be dropped here.
        answers.clear();
        questions.clear();
        setMessageCallback(answerFromList);
        resetIgnoreAllMissingFiles();
        // 1 means no load is running. With 0 left over from another test, every load would return
        // 0 without reading.
        scanLoading::loadFree = 1;
        useBubbleViewForScans = 1;
    }
    void TearDown() override
    {
        // The hooks capture `this`, so they must be gone before the fixture object is destroyed.
        setSearchPathHooks({});
        clearSearchPathCache();
        resetIgnoreAllMissingFiles();
        useBubbleViewForScans = 1;
        ModelTreeTest::TearDown();
    }

    // Records the question, then hands out the prepared answers in order. Once they run out the
    // reply is 1, which the yes/no questions take as Yes; a test that wants No must put a 0 in
    // `answers`.
    static int answerFromList(const char* text, int kind)
    {
        questions.emplace_back(text != nullptr ? text : "", kind);
        if (answers.empty()) return 1;
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }

    // A 12 x 6 scan with the targets T1.1 and T2 under the root.
    std::string writeScan(const std::string& reference, int width = 12, int height = 6)
    {
        // References are written with backslashes, while the disk path is built with slashes:
        // `Scans\s01.wzc` becomes `Scans/s01.wzc` below the temporary folder. The path returned
        // goes through `suitePath`, so it can be compared directly with what `getScanPath` gives.
        std::string relative = reference;
        for (char& c : relative)
            if (c == '\\') c = '/';
        const std::string path = temp.path().toStdString() + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        WZCImage scan;
        makeScan(scan, width, height);
        MessageRecorder quiet;
        EXPECT_EQ(scan.saveScanFile(path, 0, 0), ScanWritten);
        // The file is new, so a lookup remembered from before it existed must not answer for it.
        clearSearchPathCache();
        return suitePath(path);
    }

    // The name doubles as the reference by which the node looks for its file. No file needs to
    // exist at this point, and nothing is loaded until a test asks. The node is created under the
    // viewpoint, and tests that want it gone early use `rvkDelete`.
    ImageNode* addScan(threeDrawClass_c& window, RotVkNode* viewpoint, const char* reference)
    {
        auto* scan = new ImageNode(&window, viewpoint, "ImageNode");
        scan->setName(reference);
        return scan;
    }

    // googletest builds a new fixture object for each test, so each one gets its own folder, and
    // QTemporaryDir removes it with the object.
    QTemporaryDir temp;
    std::string root;
    std::string extraDirectory;
    int prompts = 0;
    std::vector<std::string> added, edited;
    // Static because the message callback is a plain function without access to the fixture
    // object.
    static inline std::vector<int> answers;
    static inline std::vector<std::pair<std::string, int>> questions;
};

// A missing node yields a text no test expects, so the comparison fails with a readable message
// instead of following a null pointer.
std::string nameOf(const RotVkNode* node) { return node != nullptr ? node->getName() : "<none>"; }

}  // namespace

// The extension is compared with its case and taken from the end of the whole name: `.XYZim` does
// not count as `.xyz`, and neither does a folder called `a.xyz` in front of a `.wzc` file.
TEST_F(ScanNodeTest, NodeKindAndXyzFilesByTheNamesExtension)
{
    threeDrawMulti_c window;
    RotVkNode* v = addViewpoint(window, "V");
    struct Case {
        const char* name;
        bool xyz;
    };
    for (const Case c : {Case{"Scans\\s01.xyz", true}, Case{"Scans\\s01.XYZim", false}, Case{"Scans\\s01", false},
                         Case{"a.xyz\\s01.wzc", false}}) {
        ImageNode* scan = addScan(window, v, c.name);
        EXPECT_EQ(scan->isXyzFile(), c.xyz) << c.name;
        EXPECT_EQ(scan->getNodeKind(), 8);
        EXPECT_FALSE(scan->isImageLoaded());
        EXPECT_FALSE(scanNodeHasImage(scan));
    }
    // The free function accepts null, so callers need no check of their own before asking.
    EXPECT_FALSE(scanNodeHasImage(nullptr));
}

// Shows how one request turns into stored ranges. The end column is exclusive, so a whole scan of
// width 2000 is 0 to 2000.
TEST_F(ScanNodeTest, PendingColumnRangesOfWholeWrappedAndPlainRanges)
{
    threeDrawMulti_c window;
    ImageNode* scan = addScan(window, addViewpoint(window, "V"), "Scans\\s01.wzc");
    // The fourth argument marks a range running over the last column. 1900 to 100 of 2000 is
    // stored as two pieces, 0 to 100 first and then 1900 to 2000, which is why three requests give
    // four entries.
    scan->addPendingColumnRange(1900, 100, false, true, 2000);
    // With the third argument set the whole width is taken: 5 and 9 are ignored, and so is the
    // wrap flag that is also set here.
    scan->addPendingColumnRange(5, 9, true, true, 2000);
    scan->addPendingColumnRange(10, 20, false, false, 2000);
    const ColumnRanges& r = scan->getPendingColumnRanges();
    ASSERT_EQ(r.size(), 4u);
    const int expected[4][2] = {{0, 100}, {1900, 2000}, {0, 2000}, {10, 20}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].firstColumn, expected[i][0]) << i;
        EXPECT_EQ(r[i].endColumn, expected[i][1]) << i;
        EXPECT_EQ(r[i].processed, 0);
    }
}

// The expected strides follow the square root of the point count over a million, rounded up:
// 9,000,000 points give 3, and 2,000,000 give 1.41 and so 2. An empty grid still gets 1, which
// keeps the value usable as a loop step.
TEST_F(ScanNodeTest, DrawingStrideOfPointGridsKeepsAMillionPoints)
{
    struct Case {
        long long w, h;
        int n;
    };
    for (const Case c : {Case{1000, 1000, 1}, Case{2000, 1000, 2}, Case{3000, 3000, 3}, Case{0, 0, 1}})
        EXPECT_EQ(xyzDrawStride(c.w, c.h), c.n) << c.w << " x " << c.h;
}

// Follows one node through load, repeated load and unload, checking at each stage what belongs to
// the image and what stays with the node.
TEST_F(ScanNodeTest, LoadingFillsTargetsAndCountsAndUnloadingGivesThemBack)
{
    const std::string path = writeScan("Scans\\s01.wzc");
    threeDrawMulti_c window;
    RotVkNode* v = addViewpoint(window, "V");
    ImageNode* scan = addScan(window, v, "Scans\\s01.wzc");
    EXPECT_TRUE(scan->scanFileExists());
    EXPECT_EQ(scan->loadImage(false, nullptr), 1);
    ASSERT_TRUE(scan->isImageLoaded());
    EXPECT_TRUE(scan->getImage()->isScanImage());
    EXPECT_EQ(scan->getScanPath(), path);
    EXPECT_EQ(scan->getLastReadStatus(), 27);
    EXPECT_TRUE(scan->getTargetsFetched());
    ASSERT_EQ(scan->getTargets().size(), 2u);
    // The map is ordered by name, so `T1.1` comes before `T2`.
    EXPECT_EQ(scan->getTargets().begin()->first, "T1.1");
    // Each target points back to its node and to the map that holds it. Loading has to set both,
    // since a target on its own does not otherwise tell where it belongs.
    EXPECT_EQ(scan->getTargets().at("T2").getParentNode(), scan);
    EXPECT_EQ(scan->getTargets().at("T2").ownerList, &scan->getTargets());
    // Targets that come from the file do not count as a change; otherwise every unload would lead
    // to a question about saving.
    EXPECT_FALSE(scan->targetsHaveChanged());
    EXPECT_TRUE(questions.empty());
    int w = 0, h = 0;
    scan->getScanSize(w, h);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 6);

    // Asked again with a scan loaded and no ranges: nothing is read again.
    ImageInterface* first = scan->getImage();
    EXPECT_EQ(scan->loadImage(false, nullptr), 1);
    // The same pointer shows that the image was kept. A second read would have put a new object in
    // its place.
    EXPECT_EQ(scan->getImage(), first);

    // Unloading without changed targets asks nothing; the path found stays.
    scan->unloadImage();
    EXPECT_FALSE(scan->isImageLoaded());
    EXPECT_EQ(scan->getScanPath(), path);
    EXPECT_TRUE(questions.empty());

    // The size without a loaded scan comes from the file's header.
    scan->getScanSize(w, h);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 6);
}

// `w` and `h` start at 0, so -1 shows that the call itself writes the unknown size. Callers have
// to test for -1, not for 0.
TEST_F(ScanNodeTest, ScanSizeOfFilesWithoutAHeaderIsUnknown)
{
    threeDrawMulti_c window;
    RotVkNode* v = addViewpoint(window, "V");
    for (const char* name : {"Scans\\s01.asc", "Scans\\s01.XYZim", "Scans\\s01", "Scans\\missing.wzc"}) {
        int w = 0, h = 0;
        addScan(window, v, name)->getScanSize(w, h);
        EXPECT_EQ(w, -1) << name;
        EXPECT_EQ(h, -1) << name;
    }
}

// A name without an extension stands for no file at all. It therefore must not be reported as
// missing, and a load must end before the search begins, or the user would be asked to find
// something that was never a file.
TEST_F(ScanNodeTest, ANameWithoutExtensionIsNeitherLoadedNorMissing)
{
    threeDrawMulti_c window;
    ImageNode* scan = addScan(window, addViewpoint(window, "V"), "Scans\\s01");
    // True here means "not missing", not "present on disk": the test writes no such file, and even
    // the empty name gets this answer.
    EXPECT_TRUE(scan->fileExistsInPath("Scans\\s01"));
    EXPECT_TRUE(scan->fileExistsInPath(""));
    EXPECT_EQ(scan->loadImage(false, nullptr), 0);
    EXPECT_FALSE(scan->isImageLoaded());
    EXPECT_TRUE(scan->getScanPath().empty());
    EXPECT_TRUE(edited.empty()) << "nothing is searched for";
}

// Separates two ways of looking for a file: `scanFileExists` answers without involving the user,
// while `loadImage` may open the search path editor.
TEST_F(ScanNodeTest, AMissingScanIsReportedByTheCheckAndLoadsNothing)
{
    threeDrawMulti_c window;
    RotVkNode* v = addViewpoint(window, "V");
    ImageNode* scan = addScan(window, v, "Scans\\gone.wzc");
    EXPECT_FALSE(scan->scanFileExists());
    EXPECT_TRUE(edited.empty()) << "the check never asks";
    EXPECT_EQ(scan->loadImage(false, nullptr), 0);
    // The load calls the edit hook once, with the node's name as the key. The fixture's hook
    // returns -1, and the load then gives up with 0.
    EXPECT_EQ(edited, std::vector<std::string>{"Scans\\gone.wzc"}) << "the load offers to edit the search path";
    EXPECT_FALSE(scan->isImageLoaded());
    EXPECT_TRUE(scan->getScanPath().empty());
    // A display request then ends silently.
    scan->displayImage();
    EXPECT_TRUE(questions.empty());
    // Neither kind of view may be created for a scan that could not be loaded.
    EXPECT_EQ(scan->getTwoDWindow(), nullptr);
    EXPECT_EQ(scan->getPanoramaViewer(), nullptr);
}

// The constructor that takes the name does the lookup itself, so `scanExists` already has its
// answer without a load or a separate check.
TEST_F(ScanNodeTest, TheNameConstructorChecksSilently)
{
    writeScan("Scans\\s01.wzc");
    threeDrawMulti_c window;
    RotVkNode* v = addViewpoint(window, "V");
    auto* found = new ImageNode(&window, v, std::string("Scans\\s01.wzc"));
    auto* missing = new ImageNode(&window, v, std::string("Scans\\s02.wzc"));
    EXPECT_EQ(nameOf(found), "Scans\\s01.wzc");
    EXPECT_TRUE(found->scanExists());
    EXPECT_FALSE(missing->scanExists());
    EXPECT_FALSE(found->isImageLoaded());
    EXPECT_TRUE(edited.empty());
    // The flag still reads 0 after a node was built for a missing file, so the silent check leaves
    // nothing behind that would change how later loads treat missing files.
    EXPECT_EQ(ignoreAllMissingFiles, 0);
}

// A node can be built on an entity that already exists. Whether the constructor also loads the
// scan depends on the window's reading mode: with 2 it just looks for the file, with 1 it loads at
// once.
TEST_F(ScanNodeTest, RebuiltNodesLoadTheirScanUnlessAModelIsRead)
{
    writeScan("Scans\\s01.wzc");
    threeDrawMulti_c window;
    RotVkNode* v = addViewpoint(window, "V");
    ImageNode* stored = addScan(window, v, "Scans\\s01.wzc");
    AcisNode* entity = stored->getAcisNode();
    ASSERT_NE(entity, nullptr);
    // The node lets go of its entity so that the next node can be built on the same one. The same
    // step follows before the third node, which keeps a single node attached at a time.
    stored->forgetAcisNode();

    window.setScanReadingMode(2);
    auto* reading = new ImageNode(&window, v, entity);
    EXPECT_FALSE(reading->isImageLoaded());
    EXPECT_TRUE(reading->scanExists());
    reading->forgetAcisNode();

    window.setScanReadingMode(1);
    auto* restored = new ImageNode(&window, v, entity);
    EXPECT_TRUE(restored->isImageLoaded());
    // Targets arrive with a load started by the constructor just as they do with `loadImage`.
    EXPECT_EQ(restored->getTargets().size(), 2u);
    EXPECT_EQ(ignoreAllMissingFiles, 0);
}

TEST_F(ScanNodeTest, AScanFoundInAnotherCaseIsFollowedWithoutAQuestion)
{
    writeScan("scans\\S01.wzc");
    threeDrawMulti_c window;
    ImageNode* scan = addScan(window, addViewpoint(window, "V"), "Scans\\s01.wzc");
    EXPECT_EQ(scan->loadImage(false, nullptr), 1);
    // The node takes over the spelling found on disk. A difference in case alone is settled
    // without asking, unlike the change of folder in the next test.
    EXPECT_EQ(nameOf(scan), "scans\\S01.wzc");
    EXPECT_TRUE(questions.empty());
}

// The file lies in `Old` while the node names `New`. The same load is tried twice, with No and
// then with Yes, to show that a refusal leaves the node ready for another attempt.
TEST_F(ScanNodeTest, AScanFoundInAnotherFolderIsUsedOnlyOnTheUsersWord)
{
    const std::string path = writeScan("Old\\s01.wzc");
    // With `Old` itself on the search path, the file can be found by `s01.wzc` alone although the
    // folder in the node's name does not exist.
    extraDirectory = root + "\\Old";
    threeDrawMulti_c window;
    RotVkNode* world = window.getRootNode();
    RotVkNode* v = addViewpoint(window, "V");
    ImageNode* scan = addScan(window, v, "New\\s01.wzc");
    // No `s02.wzc` is ever written. The sibling is there to show that similar changes work on
    // names and do not need the sibling's file.
    ImageNode* sibling = addScan(window, v, "New\\s02.wzc");

    answers = {0};
    EXPECT_EQ(scan->loadImage(false, nullptr), 0);
    EXPECT_FALSE(scan->isImageLoaded());
    EXPECT_EQ(nameOf(scan), "New\\s01.wzc");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].first,
              "New\\s01.wzc was not found.  Found " + path + " instead.\nDo you wish to use this and update the model file?");
    EXPECT_EQ(questions[0].second, 2);
    // A refused load has to release the flag as well, or the second attempt below would return 0
    // without asking anything.
    EXPECT_EQ(scanLoading::loadFree, 1);

    // Yes, and yes to the other similar changes: the sibling follows.
    questions.clear();
    // Used up in order: the first 1 accepts the file found, the second accepts the change for the
    // other nodes.
    answers = {1, 1};
    testing::internal::CaptureStdout();
    EXPECT_EQ(scan->loadImage(false, nullptr), 1);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nameOf(scan), "Old\\s01.wzc");
    EXPECT_EQ(nameOf(sibling), "Old\\s02.wzc");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].first, "Do you wish to update the model for other similar changes?");
    EXPECT_EQ(added, std::vector<std::string>{"Old\\s01.wzc"});
    // The change is reduced to the part that differs. `New\s01.wzc` and `Old\s01.wzc` share the
    // tail `\s01.wzc`, which leaves `New` to be replaced by `Old`; applied to `New\s02.wzc` this
    // gives `Old\s02.wzc`.
    EXPECT_NE(console.find("oldStubPart: New\nnewStubPart: Old\n"), std::string::npos);
    EXPECT_TRUE(scan->isImageLoaded());
    (void)world;
}

// Setting `loadFree` to 0 by hand imitates a load in progress. Both loaders must then return 0 at
// once instead of waiting or starting a second read.
TEST_F(ScanNodeTest, ALoadAskedForDuringALoadReadsNothing)
{
    writeScan("Scans\\s01.wzc");
    threeDrawMulti_c window;
    ImageNode* scan = addScan(window, addViewpoint(window, "V"), "Scans\\s01.wzc");
    scanLoading::loadFree = 0;
    EXPECT_EQ(scan->loadImage(false, nullptr), 0);
    EXPECT_FALSE(scan->isImageLoaded());
    // A range has to be pending here. With none, `loadImage2` returns 0 anyway and the result
    // would say nothing about the flag.
    scan->addPendingColumnRange(0, 4, false, false, 12);
    EXPECT_EQ(scan->loadImage2(), 0);
    EXPECT_FALSE(scan->isImageLoaded());
    scanLoading::loadFree = 1;
}

// `loadImage2` works through the pending ranges and does nothing without them. The range 2 to 6
// covers columns 2, 3, 4 and 5 of the 12.
TEST_F(ScanNodeTest, ColumnRangesAreReadByThePlainLoaderAndThenForgotten)
{
    writeScan("Scans\\s01.wzc");
    threeDrawMulti_c window;
    ImageNode* scan = addScan(window, addViewpoint(window, "V"), "Scans\\s01.wzc");
    EXPECT_EQ(scan->loadImage2(), 0) << "nothing pending: nothing at all";
    EXPECT_FALSE(scan->isImageLoaded());
    scan->addPendingColumnRange(2, 6, false, false, 12);
    EXPECT_EQ(scan->loadImage2(), 1);
    EXPECT_TRUE(scan->isImageLoaded());
    // The list is emptied by the load, so another call without new ranges would not read the same
    // columns again.
    EXPECT_TRUE(scan->getPendingColumnRanges().empty());
    EXPECT_TRUE(scan->getTargetsFetched());
}

// Loading new ranges replaces the node's image while a view may still be drawing the old one. The
// old image is therefore set aside and counted as retired until the view is gone.
TEST_F(ScanNodeTest, AReplacedImageIsFreedOnceItsViewsLetGo)
{
    writeScan("Scans\\s01.wzc");
    threeDrawMulti_c window;
    ImageNode* scan = addScan(window, addViewpoint(window, "V"), "Scans\\s01.wzc");
    useBubbleViewForScans = 0;
    scan->displayImage();
    ASSERT_NE(scan->getTwoDWindow(), nullptr);
    ImageInterface* shown = scan->getImage();
    scan->addPendingColumnRange(0, 6, false, false, 12);
    ASSERT_EQ(scan->loadImage2(), 1);
    // The old image is still alive at this point, so the new one cannot have been given the same
    // address and comparing the pointers is meaningful.
    EXPECT_NE(scan->getImage(), shown);
    EXPECT_EQ(scan->getRetiredImageCount(), 1u) << "the 2D window still shows the old image";
    scan->deleteTwoDWindow();
    // Deleting the window is what releases the retired image; the node needs no further call.
    EXPECT_EQ(scan->getRetiredImageCount(), 0u);
    // Without a view the old image goes at once.
    scan->addPendingColumnRange(0, 6, false, false, 12);
    ASSERT_EQ(scan->loadImage2(), 1);
    EXPECT_EQ(scan->getRetiredImageCount(), 0u);
}

// Covers three ways for changed targets to end: destroying a node without a scan, destroying one
// with a loaded scan, and unloading. The header writer is replaced by a counter, so no file is
// rewritten here.
TEST_F(ScanNodeTest, ChangedTargetsAreAskedAboutOnlyWithALoadedScan)
{
    writeScan("Scans\\s01.wzc");
    threeDrawMulti_c window;
    RotVkNode* v = addViewpoint(window, "V");
    ImageNode* scan = addScan(window, v, "Scans\\s01.wzc");
    int writes = 0;
    // The writer is a lambda without captures, and a static pointer is how it can still reach the
    // local counter.
    static int* counter = nullptr;
    counter = &writes;
    // Adds 1 for a plain write and 100 for one with `replace`, then returns 1 through the comma
    // operator. A total of 1 thus proves a single call with `replace` false, which a simple call
    // count could not show.
    ImageNode::scanHeaderWriter() = [](ImageNode*, bool replace) { return *counter += replace ? 100 : 1, 1; };

    // No scan: destroying asks nothing.
    scan->setTargetsChanged(true);
    rvkDelete(scan);
    EXPECT_TRUE(questions.empty());

    // A loaded scan with changed targets: the question, Yes writes the file.
    scan = addScan(window, v, "Scans\\s01.wzc");
    ASSERT_EQ(scan->loadImage(false, nullptr), 1);
    scan->removeTarget("T2");
    EXPECT_TRUE(scan->targetsHaveChanged());
    answers = {1};
    rvkDelete(scan);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].first,
              "Targets in this scan have changed. Do you want to save the changes before closing?");
    EXPECT_EQ(questions[0].second, 2);
    EXPECT_EQ(writes, 1);

    // Unloading a node without a loaded browser row asks nothing and forgets the change.
    questions.clear();
    scan = addScan(window, v, "Scans\\s01.wzc");
    ASSERT_EQ(scan->loadImage(false, nullptr), 1);
    scan->setTargetsChanged(true);
    // `idItem` was not called for this node, so it has no browser row. The test of the browser row
    // below has one, and there the same step does ask.
    scan->unloadImage();
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(scan->targetsHaveChanged());
    // The writer is shared by all nodes and would otherwise stay replaced for later tests, with
    // its pointer aimed at a local variable that no longer exists.
    ImageNode::scanHeaderWriter() = nullptr;
}

// Works on the node's own map with no scan loaded, so each effect seen here comes from the map
// operations alone and not from an image behind them.
TEST_F(ScanNodeTest, TargetsOfTheNodesMap)
{
    threeDrawMulti_c window;
    ImageNode* scan = addScan(window, addViewpoint(window, "V"), "Scans\\s01.wzc");
    TargetPos t("A", FloatVector(1, 2, 3), FloatVector(0, 0, 1), 0);
    scan->addTarget(t);
    EXPECT_TRUE(scan->targetsHaveChanged());
    scan->setTargetsChanged(false);
    t.position = FloatVector(9, 9, 9);
    // The name decides. Adding a second `A` at (9, 9, 9) keeps the first position, so `x` stays 1,
    // and the changed flag stays off as well.
    scan->addTarget(t);
    EXPECT_FALSE(scan->targetsHaveChanged()) << "a name present already: nothing";
    EXPECT_FLOAT_EQ(scan->getTargets().at("A").position.x, 1.0f);

    scan->renameTarget("A", "B");
    ASSERT_EQ(scan->getTargets().count("B"), 1u);
    // The name is held twice, as the map's key and inside the target, and a rename has to change
    // both.
    EXPECT_EQ(scan->getTargets().at("B").name, "B");
    EXPECT_TRUE(scan->targetsHaveChanged());

    // Without a scan the map's target takes the flag; clearing resets its statuses.
    scan->getTargets().at("B").registrationStatus1 = 0;
    scan->setTargetEnabled("B", false);
    EXPECT_FALSE(scan->getTargets().at("B").isUsedForRegistration());
    EXPECT_EQ(scan->getTargets().at("B").registrationStatus1, -1);

    // Without a browser row the flag operation changes nothing.
    EXPECT_TRUE(scan->setTargetFlag("B", 1));
    EXPECT_FALSE(scan->getTargets().at("B").isUsedForRegistration());

    scan->removeTarget("B");
    EXPECT_TRUE(scan->getTargets().empty());
    // Removing an unknown name is allowed and has no effect.
    scan->removeTarget("nothing");
}

// Reading the targets needs the scan, but a node that was not loaded must look the same
// afterwards: no image is kept and the viewpoint's load count stays at 0.
TEST_F(ScanNodeTest, CollectingTargetsLoadsTheScanQuietlyOnce)
{
    writeScan("Scans\\s01.wzc");
    threeDrawMulti_c window;
    RotVkNode* v = addViewpoint(window, "V");
    ImageNode* scan = addScan(window, v, "Scans\\s01.wzc");
    TargetMap out;
    scan->collectTargets(out);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_FALSE(scan->isImageLoaded());
    EXPECT_EQ(v->getImageLoadCount(), 0);
    // The flag outlives the image, so the node still knows it has its targets after the scan has
    // been let go.
    EXPECT_TRUE(scan->getTargetsFetched());
}

// What a copy carries depends on the image. A converted scan can be read again from the file its
// name refers to, so the copy gets the name alone, while a point grid is copied together with its
// data.
TEST_F(ScanNodeTest, CopiesOfScanNodesKeepTheirNameAndTakeOnlyPointGrids)
{
    writeScan("Scans\\s01.wzc");
    threeDrawMulti_c window;
    RotVkNode* a = addViewpoint(window, "A");
    RotVkNode* b = addViewpoint(window, "B");
    ImageNode* scan = addScan(window, a, "Scans\\s01.wzc");
    ASSERT_EQ(scan->loadImage(false, nullptr), 1);
    ImageNode* copy = scan->copyNode(b);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(nameOf(copy), "Scans\\s01.wzc");
    EXPECT_FALSE(copy->isImageLoaded()) << "a converted scan is loaded again on demand";
    // The root is refused as a parent: the result is null, and callers have to expect that.
    EXPECT_EQ(scan->copyNode(window.getRootNode()), nullptr);

    ImageNode* grid = addScan(window, a, "Scans\\g.XYZim");
    auto* image = new XYZImage;
    ASSERT_TRUE(image->allocateGrid(4, 3, true, true, true));
    // The grid made with `new` is handed to the node here, and the test does not delete it
    // afterwards.
    grid->adoptImage(image);
    ImageNode* gridCopy = grid->copyNode(b);
    ASSERT_NE(gridCopy, nullptr);
    ASSERT_TRUE(gridCopy->isImageLoaded());
    // A separate object of the same size, so unloading one node cannot take the grid away from the
    // other.
    EXPECT_NE(gridCopy->getImage(), grid->getImage());
    EXPECT_EQ(gridCopy->getImage()->getSizeX(), 4);
}

// A frame is moved when too small a share of its width or height can be seen. The visible part
// here runs from 100 to 900 across and from 50 to 650 down. A frame 400 wide at x = 800 shows 100
// columns, 25 %, and is moved; at x = 780 it shows 120, 30 %, and stays. At y = 600 it shows 50 of
// 400 rows, which is too little although its full width is visible.
TEST_F(ScanNodeTest, ViewerFramesShownTooLittleMoveIntoTheWorkspace)
{
    WorkspaceArea area{100, 50, 800, 600, 2000, 1500};
    struct Case {
        int x, y, w, h;
        bool moves;
    };
    for (const Case c : {Case{100, 50, 400, 400, false},     // wholly inside
                         Case{-300, 50, 400, 400, true},     // left of the contents
                         Case{800, 50, 400, 400, true},      // 100 of 400 columns: 25 %
                         Case{100, 600, 400, 400, true},     // 50 of 400 rows
                         Case{780, 50, 400, 400, false}}) {  // 120 columns: 30 % stays
        // `placeInWorkspace` changes the position through its arguments, so it gets copies and the
        // case keeps its own values.
        int x = c.x, y = c.y;
        EXPECT_EQ(placeInWorkspace(x, y, c.w, c.h, area), c.moves) << c.x;
        if (c.moves) {
            // Wherever it was before, a moved frame lands 20 to the right of and 20 below the
            // visible corner: 100 + 20 and 50 + 20.
            EXPECT_EQ(x, 120);
            EXPECT_EQ(y, 70);
        }
    }
}

// A node can have two viewers at a time, one in scan mode (1) and one in bubble mode (0). The test
// opens both, checks what they share and how they follow the node, then removes one by closing its
// frame and the other by unloading.
TEST_F(ScanNodeTest, BubbleViewersOfBothModesShareTheirBubbleData)
{
    writeScan("Scans\\s01.wzc");
    threeDrawMulti_c window;
    ImageNode* scan = addScan(window, addViewpoint(window, "V"), "Scans\\s01.wzc");
    scan->displayImage();  // scans open in the scan-mode viewer
    BubbleViewer* panorama = scan->getPanoramaViewer();
    ASSERT_NE(panorama, nullptr);
    EXPECT_EQ(scan->getTwoDWindow(), nullptr);
    EXPECT_FALSE(panorama->isBubbleMode());
    EXPECT_TRUE(panorama->getView()->isModelOverlayOn());
    // Opening already counts as one transform update, so the change made further down is expected
    // to bring the count to 2.
    EXPECT_EQ(panorama->getTransformUpdates(), 1);
    scan->displayBubble(1);
    EXPECT_EQ(scan->getPanoramaViewer(), panorama) << "the same mode only brings it into view";
    scan->displayBubble(0);
    BubbleViewer* bubble = scan->getBubbleViewer();
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->isImageShown());
    // The same pointer in both: the second viewer reuses the data instead of building its own.
    EXPECT_EQ(bubble->getBubbleData(), panorama->getBubbleData());
    EXPECT_EQ(scan->otherViewer(bubble), panorama);
    EXPECT_EQ(scan->otherViewer(panorama), bubble);
    EXPECT_EQ(scan->otherViewer(nullptr), nullptr);

    // The node's new transform reaches both viewers.
    scan->transformChanged();
    EXPECT_EQ(panorama->getTransformUpdates(), 2);
    EXPECT_EQ(bubble->getTransformUpdates(), 2);

    // Points within 0.001 of the origin do not turn the view.
    scan->moveToPoint(Vector(0, 0, 0.0005));
    EXPECT_EQ(bubble->getView()->getColumn(), -1);
    EXPECT_DOUBLE_EQ(bubble->getView()->getLookAt().z, 0.0);
    scan->moveToPoint(Vector(1, 2, 3));
    EXPECT_DOUBLE_EQ(bubble->getView()->getLookAt().z, 3.0);

    // A viewer that is closed is deleted by its node; other pointers change nothing.
    scan->deleteViewer(reinterpret_cast<BubbleViewer*>(scan));
    EXPECT_EQ(scan->getBubbleViewer(), bubble);
    // The node forgets the viewer as soon as the frame closes, while Qt carries out a deferred
    // deletion later. No event loop runs in the test, so the pending deletions are triggered by
    // hand.
    bubble->getFrame()->close();
    EXPECT_EQ(scan->getBubbleViewer(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(scan->getPanoramaViewer(), panorama);
    scan->unloadImage();
    EXPECT_EQ(scan->getPanoramaViewer(), nullptr);
}

// With `useBubbleViewForScans` at 0 the same `displayImage` call creates a 2D window instead of a
// bubble viewer. The window gets the node's name as its title and keeps links to both the node and
// the 3D window.
TEST_F(ScanNodeTest, WithoutBubbleViewsAScanOpensInTheTwoDWindow)
{
    writeScan("Scans\\s01.wzc");
    threeDrawMulti_c window;
    ImageNode* scan = addScan(window, addViewpoint(window, "V"), "Scans\\s01.wzc");
    useBubbleViewForScans = 0;
    scan->displayImage();
    twoDrawClass_c* view = scan->getTwoDWindow();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle().toStdString(), "Scans\\s01.wzc");
    EXPECT_EQ(view->getImageWidth(), 12);
    EXPECT_EQ(view->getImageKind(), 0);
    EXPECT_EQ(view->getThreeDrawWindow(), &window);
    EXPECT_EQ(view->getOwnerNode(), scan);
    EXPECT_TRUE(view->hasPixelFunctions());
    scan->displayImage();
    EXPECT_EQ(scan->getTwoDWindow(), view) << "shown again, not made again";
    view->close();
    // Closing clears the node's pointer at once, so a later display request would not reach for a
    // window that is about to be deleted.
    EXPECT_EQ(scan->getTwoDWindow(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Nodes get browser rows here, so the signs of a load can be followed: the row's kind changes
// between 103 (not loaded) and 102 (loaded), and the viewpoint counts its loaded scans.
TEST_F(ScanNodeTest, TheBrowserRowAndTheViewpointFollowLoadingAndUnloading)
{
    writeScan("Scans\\s01.wzc");
    // Declared before the window on purpose of lifetime: locals are destroyed in reverse order, so
    // the list is still there while the window and its nodes go.
    GenericListView list(nullptr, nullptr, 0, nullptr, "model page");
    threeDrawMulti_c window(false);
    window.setBrowserList(&list);
    // Rows are made from the root downwards, the parent's before the child's.
    window.getRootNode()->idItem();
    RotVkNode* v = addViewpoint(window, "V");
    v->idItem();
    ImageNode* scan = addScan(window, v, "Scans\\s01.wzc");
    scan->idItem();
    ASSERT_NE(scan->getBrowserItem(), nullptr);
    EXPECT_EQ(scan->getBrowserItem()->kind, 103);
    ASSERT_EQ(scan->loadImage(false, nullptr), 1);
    EXPECT_EQ(scan->getBrowserItem()->kind, 102);
    EXPECT_EQ(v->getImageLoadCount(), 1);
    EXPECT_EQ(window.getRepaintCount() > 0, true);

    // Changed targets of a loaded row: the question; No keeps the file as it is.
    scan->removeTarget("T1.1");
    answers = {0};
    scan->unloadImage();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].first,
              "Targets in this scan have changed. Do you want to save the changes before unloading?");
    // The changed mark is dropped after a No as well, so the change is not asked about a second
    // time.
    EXPECT_FALSE(scan->targetsHaveChanged());
    EXPECT_EQ(scan->getBrowserItem()->kind, 103);
    EXPECT_EQ(v->getImageLoadCount(), 0);
    scan->unloadImage();
    EXPECT_EQ(v->getImageLoadCount(), 0) << "never below 0";
    // A quiet load leaves the row as it was.
    ASSERT_EQ(scan->loadImage(true, nullptr), 1);
    // The first argument `true` makes the load quiet: it succeeds, but the row's kind and the
    // viewpoint's count stay as they were.
    EXPECT_EQ(scan->getBrowserItem()->kind, 103);
    EXPECT_EQ(v->getImageLoadCount(), 0);
    rvkDelete(scan);
}

// Sorting goes by value and not by text, so 2 comes before 10, and a name without a number goes
// first. The numbers have to be unique: `s02` and `t2` both give 2, which leaves no clear order,
// and the list is then not touched at all.
TEST_F(ScanNodeTest, ScanFilesAreSortedByTheirTrailingNumbersWhenAllDiffer)
{
    QStringList paths{"d/scan10.wzc", "d/scan2.wzc", "e\\plain.wzc", "d/scan1.wzc"};
    sortByTrailingNumber(paths);
    EXPECT_EQ(paths, (QStringList{"e\\plain.wzc", "d/scan1.wzc", "d/scan2.wzc", "d/scan10.wzc"}));
    QStringList shared{"a/s02.wzc", "b/t2.wzc", "c/s1.wzc"};
    const QStringList before = shared;
    sortByTrailingNumber(shared);
    EXPECT_EQ(shared, before) << "two names end in 2: left as it was";
}

// Each file becomes a viewpoint of its own with one scan node below it. The first file has no pose
// and the second has one, so both placements appear in a single call.
TEST_F(ScanNodeTest, ScanFilesBecomeViewpointsPlacedFromTheirOwnPose)
{
    const std::string first = writeScan("Scans\\s01.wzc");
    std::string posed;
    {
        const std::string path = temp.path().toStdString() + "/Scans/s02.wzc";
        WZCImage scan;
        makeScan(scan, 12, 6);
        // The position comes first and the orientation second; `setTransform` on a node takes them
        // the other way round.
        scan.setScannerPose(Vector(10, 20, 3), Vector(0, 0, 0.25), true);
        MessageRecorder quiet;
        ASSERT_EQ(scan.saveScanFile(path, 0, 0), ScanWritten);
        posed = suitePath(path);
    }
    clearSearchPathCache();
    threeDrawMulti_c window;
    RotVkNode* world = window.getRootNode();
    // Takes the name `s01` beforehand, so the viewpoint made from the first file has to find
    // another one.
    addViewpoint(window, "s01");
    world->addScanFiles({first, posed}, nullptr);
    // The root starts with three children. The viewpoint added above is the fourth, at index 3,
    // and the two new ones follow at 4 and 5.
    ASSERT_EQ(world->getChildCount(), 6);
    RotVkNode* a = world->getChildNode(4);
    RotVkNode* b = world->getChildNode(5);
    EXPECT_EQ(nameOf(a), "s01-1") << "the taken name gets a number";
    EXPECT_EQ(nameOf(b), "s02");
    ASSERT_EQ(a->getChildCount(), 1);
    EXPECT_EQ(nameOf(a->getChildNode(0)), "Scans\\s01.wzc");
    EXPECT_FALSE(a->getChildNode(0)->hasLoadedScan()) << "unloaded again";
    // The state tells the two apart: 3 for the viewpoint without a pose in its file, 5 for the one
    // placed from its pose.
    EXPECT_EQ(a->getRegistrationState(), 3);
    EXPECT_EQ(b->getRegistrationState(), 5);
    EXPECT_NEAR(b->getRotation().z, 0.25, 1e-6);
    // The first posed scan sets the model's system translation.
    EXPECT_NEAR(b->getTranslation().x, 0.0, 1e-9);
    EXPECT_TRUE(window.hasSystemTranslation());
    EXPECT_EQ(world->countScanNodes(), 2);

    // Into an existing viewpoint: scan nodes only.
    world->addScanFiles({posed}, a);
    EXPECT_EQ(world->getChildCount(), 6);
    EXPECT_EQ(a->getChildCount(), 2);
    EXPECT_EQ(world->countScanNodes(), 3);
}

// Checks the levelling by its effect rather than by fixed angles: the measured up direction is
// worked out separately and then turned by the viewpoint's rotation, which must bring it upright.
TEST_F(ScanNodeTest, ScansWithLevellingReadingsStandUpright)
{
    // Readings of a scanner standing a few degrees off the vertical.
    auto tilted = [](WZCImage& scan) {
        const std::pair<int, double> readings[] = {{22020, 1.5}, {22021, -2.0}, {22022, 30.0}, {22120, 1.1}, {22121, -1.7}, {22122, 210.0}};
        for (const auto& [code, value] : readings) scan.setHeaderDouble(code, value);
    };
    threeDrawMulti_c window;
    RotVkNode* viewpoint = addViewpoint(window, "t01");
    // The viewpoint starts with a transform of its own, so a translation of 0 afterwards shows
    // that levelling replaces the old values instead of adding to them.
    viewpoint->setTransform(Vector(0.1, 0.2, 0.3), Vector(4, 5, 6));
    WZCImage scan;
    makeScan(scan, 12, 6);
    scan.setScannerType(2);
    tilted(scan);
    ASSERT_TRUE(levelViewpointFromTilt(viewpoint, &scan));
    EXPECT_NEAR(vectorLength(viewpoint->getTranslation()), 0.0, 1e-12);
    // Guards the check further down: with next to no rotation, an upright result would not show
    // that levelling did anything.
    ASSERT_GT(vectorLength(viewpoint->getRotation()), 1e-4);

    // The rotation takes the measured up direction onto +z.
    class Readings : public LevelReadingSource {
    public:
        explicit Readings(const WZCImage& s) : s(s) {}
        double getHeaderDouble(int code, double d) const override { return s.getHeaderDouble(code, d); }
        bool findParameter(int code) const override { return s.findParameter(code) != nullptr; }
        const WZCImage& s;
    } readings(scan);
    LevelCompensator compensator;
    ASSERT_TRUE(compensator.compute(&readings, -0.3373, 2));
    Vector up(compensator.levelVector[0], compensator.levelVector[1], compensator.levelVector[2]);
    // Brought to length 1, so that a z of 1 after turning also means that x and y are practically
    // 0.
    up = up / vectorLength(up);
    double R[9];
    rotationFromVector(viewpoint->getRotation(), R);
    // `R` is stored row by row: each component is one row of three multiplied by `up`.
    const Vector turned(R[0] * up.x + R[1] * up.y + R[2] * up.z, R[3] * up.x + R[4] * up.y + R[5] * up.z,
                        R[6] * up.x + R[7] * up.y + R[8] * up.z);
    EXPECT_NEAR(turned.z, 1.0, 1e-9);

    // Another scanner's scan, and one without readings, leave the viewpoint.
    RotVkNode* other = addViewpoint(window, "other");
    WZCImage plain;
    makeScan(plain, 12, 6);
    // The two refused scans each lack one condition: this one has the readings but no scanner type
    // set, the next one has the type but no readings. A null scan is refused as well.
    tilted(plain);
    EXPECT_FALSE(levelViewpointFromTilt(other, &plain));
    WZCImage unread;
    makeScan(unread, 12, 6);
    unread.setScannerType(2);
    EXPECT_FALSE(levelViewpointFromTilt(other, &unread));
    EXPECT_FALSE(levelViewpointFromTilt(other, nullptr));
    EXPECT_NEAR(vectorLength(other->getRotation()), 0.0, 1e-12);
}

// The root asks once for the whole model and then writes the pose of each scan's viewpoint into
// its file. Results are read back from disk and not from the nodes.
TEST_F(ScanNodeTest, PosesAreWrittenIntoEveryWzcScanOnTheUsersWord)
{
    const std::string upperPath = writeScan("Scans\\S01.WZC");
    const std::string rawPath = writeScan("Scans\\s02.wzs");
    // Reads the file into a fresh scan and returns false if it cannot be read or holds no pose. In
    // that case the two output vectors keep their old values.
    auto poseOf = [](const std::string& path, Vector& position, Vector& orientation) {
        WZCImage scan;
        MessageRecorder quiet;
        if (scan.loadFile(nativePath(path), true, 24) != ScanRead || !scan.hasScannerPose()) return false;
        position = scan.getScannerPosition();
        orientation = scan.getScannerOrientation();
        return true;
    };
    threeDrawMulti_c window;
    RotVkNode* world = window.getRootNode();
    RotVkNode* v = addViewpoint(window, "V");
    // The rotation is the first argument and the translation the second, so the file should hold
    // position (1, 2, 3) and an orientation of 0.5 about z.
    v->setTransform(Vector(0, 0, 0.5), Vector(1, 2, 3));
    v->refreshMatrices();
    addScan(window, v, "Scans\\S01.WZC");
    addScan(window, v, "Scans\\s02.wzs");

    // No: nothing written. On a viewpoint: nothing at all.
    answers = {0};
    world->writeTransformsToScans();
    v->writeTransformsToScans();
    // One question after two calls: the root asked and got No, while the viewpoint returned
    // without asking.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].first, "All viewpoint transforms will be written to the scans.\nDo you wish to continue?");
    EXPECT_EQ(questions[0].second, 3);
    Vector position, orientation;
    EXPECT_FALSE(poseOf(upperPath, position, orientation));

    answers = {1};
    world->writeTransformsToScans();
    ASSERT_TRUE(poseOf(upperPath, position, orientation)) << "the suffix test ignores case";
    EXPECT_NEAR(position.x, 1.0, 1e-6);
    EXPECT_NEAR(position.y, 2.0, 1e-6);
    EXPECT_NEAR(position.z, 3.0, 1e-6);
    EXPECT_NEAR(orientation.z, 0.5, 1e-6);
    EXPECT_FALSE(poseOf(rawPath, position, orientation)) << "not a .wzc scan: left alone";
}

// The poses go into the files without a question for each (the user agreed
// once); meanwhile another scan on another thread asks the user, and its
// every question reaches the program's hook, which stays the program's.
TEST_F(ScanNodeTest, WritingPosesLeavesAnotherThreadsScanQuestionsToTheProgram)
{
    threeDrawMulti_c window;
    RotVkNode* world = window.getRootNode();
    RotVkNode* v = addViewpoint(window, "V");
    v->setTransform(Vector(0, 0, 0.5), Vector(1, 2, 3));
    v->refreshMatrices();
    // Writing thirty files one after another gives the other thread time to ask while poses are
    // being written.
    constexpr int scans = 30;
    std::vector<std::string> names;
    for (int i = 0; i < scans; ++i) {
        names.push_back("Scans\\p" + std::to_string(i) + ".wzc");
        writeScan(names.back());
        addScan(window, v, names.back().c_str());
    }
    const ScanMessageHook installed = scanHooks.message;
    // Put in place before the other thread starts, and restored after it has been stopped, so the
    // hook is not exchanged by the test while questions are on their way.
    scanHooks.message = ScanQuestionCounter::hook;
    ScanQuestionCounter::reset();
    ScanQuestionsOnAnotherThread asker(50);
    answers = {1};
    world->writeTransformsToScans();
    const int asked = asker.stop();
    // Read before the old hook is put back, because the check is whether the writing left this one
    // installed.
    const ScanMessageHook after = scanHooks.message;
    scanHooks.message = installed;

    EXPECT_EQ(after, &ScanQuestionCounter::hook);
    // A question asked while the hook was missing or replaced would not be counted, and the two
    // numbers would differ.
    EXPECT_EQ(ScanQuestionCounter::replaces, asked);
    EXPECT_EQ(ScanQuestionCounter::updates, 0) << "the user agreed to every write at once";
    for (const std::string& name : names) {
        WZCImage scan;
        MessageRecorder quiet;
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        ASSERT_EQ(scan.loadFile(temp.path().toStdString() + "/" + relative, true, 24), ScanRead);
        ASSERT_TRUE(scan.hasScannerPose()) << name;
        EXPECT_NEAR(scan.getScannerPosition().y, 2.0, 1e-6) << name;
    }
}

// A negative value stands for a cancelled dialog and must end before anything is redrawn. The same
// call with 0.5 then shows that the scan could have been thinned.
TEST_F(ScanNodeTest, ThinningCancelledChangesNothing)
{
    writeScan("Scans\\s01.wzc");
    threeDrawMulti_c window;
    ImageNode* scan = addScan(window, addViewpoint(window, "V"), "Scans\\s01.wzc");
    ASSERT_EQ(scan->loadImage(false, nullptr), 1);
    // Loading may already have caused repaints, so the checks compare with this count and not with
    // 0.
    const int repaints = window.getRepaintCount();
    window.getRootNode()->thinPoints(-1);
    EXPECT_EQ(window.getRepaintCount(), repaints);
    window.getRootNode()->thinPoints(0.5);
    EXPECT_GT(window.getRepaintCount(), repaints);
    ASSERT_NE(scan->getImage()->findImageMask(5), nullptr) << "the thinned points' mask";
}

// The node holds columns 2, 3 and 4 of 12. Saving that image over the file would leave just those
// three, so the pose has to be written to the complete scan on disk, and the image in memory gets
// it in addition.
TEST_F(ScanNodeTest, APoseIsWrittenIntoTheWholeFileOfAScanLoadedInPart)
{
    const std::string path = writeScan("Scans\\s01.wzc", 12, 6);
    threeDrawMulti_c window;
    RotVkNode* v = addViewpoint(window, "V");
    v->setTransform(Vector(), Vector(4, 5, 6));
    v->refreshMatrices();
    ImageNode* scan = addScan(window, v, "Scans\\s01.wzc");
    scan->addPendingColumnRange(2, 5, false, false, 12);
    ASSERT_EQ(scan->loadImage2(), 1);
    answers = {1};
    window.getRootNode()->writeTransformsToScans();
    WZCImage reread;
    MessageRecorder quiet;
    ASSERT_EQ(reread.loadFile(nativePath(path), true, 24), ScanRead);
    EXPECT_EQ(reread.getSizeX(), 12) << "every column is still in the file";
    EXPECT_EQ(reread.getSizeY(), 6);
    ASSERT_TRUE(reread.hasScannerPose());
    EXPECT_NEAR(reread.getScannerPosition().y, 5.0, 1e-6);
    EXPECT_TRUE(scan->getImage()->hasScannerPose()) << "the loaded part carries the pose too";
}

// The counterpart to the node without a row above: here the row exists, so `setTargetFlag` does
// switch the target off with 0 and on with 1.
TEST_F(ScanNodeTest, TheSurveyNodesTargetFlagRefreshesItsRegistrationUse)
{
    GenericListView list(nullptr, nullptr, 0, nullptr, "model page");
    threeDrawMulti_c window(false);
    window.setBrowserList(&list);
    window.getRootNode()->idItem();
    RotVkNode* v = addViewpoint(window, "V");
    v->idItem();
    ImageNode* survey = addScan(window, v, "Survey");
    // Set before the row is made, so that `idItem` creates the row with the kind checked below.
    // `Survey` has no extension, so no scan file is involved.
    survey->setRegistrationState(200);
    survey->idItem();
    ASSERT_NE(survey->getBrowserItem(), nullptr);
    ASSERT_EQ(survey->getBrowserItem()->kind, 140);
    survey->addTarget(TargetPos("S1", FloatVector(1, 0, 0), FloatVector(0, 0, 1), 0));
    survey->getTargets().at("S1").registrationStatus1 = 0;
    EXPECT_TRUE(survey->setTargetFlag("S1", 0));
    EXPECT_FALSE(survey->getTargets().at("S1").isUsedForRegistration());
    // This differs from `setTargetEnabled` without a scan, which resets the status to -1.
    EXPECT_EQ(survey->getTargets().at("S1").registrationStatus1, 0) << "the match numbers stay";
    EXPECT_TRUE(survey->setTargetFlag("S1", 1));
    EXPECT_TRUE(survey->getTargets().at("S1").isUsedForRegistration());
}

// Goes through the refusal without an active window, the copy of a grid, and the refusal on a node
// that already holds a converted scan.
TEST_F(ScanNodeTest, TheActiveWindowsPointGridIsTakenAsTheNodesScan)
{
    threeDrawMulti_c window;
    ImageNode* scan = addScan(window, addViewpoint(window, "V"), "ImageNode 1");
    setActiveThreeDrawWindow(nullptr);
    EXPECT_EQ(scan->takeActiveImage(), 0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].first, "No active image. Please select an active 3D image.");
    EXPECT_EQ(questions[0].second, 0);

    threeDrawSingle_c single;
    single.setFileName("C:\\data\\Grids\\g1.XYZim");
    XYZImage grid;
    ASSERT_TRUE(grid.allocateGrid(5, 4, true, true, true));
    single.setScanImage(&grid);
    setActiveThreeDrawWindow(&single);
    EXPECT_EQ(scan->takeActiveImage(), 1);
    ASSERT_TRUE(scan->isImageLoaded());
    EXPECT_NE(scan->getImage(), &grid) << "a copy";
    EXPECT_EQ(scan->getImage()->getSizeX(), 5);
    // The new name keeps the last folder and the file name of the window's path, the same form in
    // which the other scans are referenced.
    EXPECT_EQ(nameOf(scan), "Grids\\g1.XYZim");
    ASSERT_EQ(window.getPointGrids().size(), 1u);
    // The window's list points to the node's own image and not to another copy, so the entry has
    // to disappear before that image does.
    EXPECT_EQ(window.getPointGrids()[0], scan->getImage());
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    scan->getAcisNode()->getImageWindow(c0, c1, r0, r1);
    // `c0` starts at 0, so the -1 was set by the call: no section of the grid is marked on the
    // entity.
    EXPECT_EQ(c0, -1);

    // A node holding a converted scan refuses.
    writeScan("Scans\\s01.wzc");
    ImageNode* converted = addScan(window, scan->getParentNode(), "Scans\\s01.wzc");
    ASSERT_EQ(converted->loadImage(false, nullptr), 1);
    questions.clear();
    EXPECT_EQ(converted->takeActiveImage(), 0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].first, "Not a Valid Operation for WZC");
    EXPECT_EQ(questions[0].second, 1);
    // `single` is a local variable, and the global pointer to it must not remain after the test
    // ends.
    setActiveThreeDrawWindow(nullptr);
    rvkDelete(scan);
    EXPECT_TRUE(window.getPointGrids().empty()) << "the grid leaves the window's list with its node";
}

namespace {

// The program's progress hook, counting the loads that begin a progress.
struct LoadProgressCounter {
    static inline std::atomic<int> begun = 0;
    static int begin(const char*, int, int) { return ++begun, 0; }
};

}  // namespace

// A scan's size is read from its header with no progress, for that read
// alone: a scan loading meanwhile on another thread (the scan open's, the
// report's readers) shows the progress of every one of its loads.
TEST_F(ScanNodeTest, AScansSizeReadLeavesAnotherThreadsLoadProgressOn)
{
    writeScan("Scans\\s01.wzc");
    writeScan("Scans\\s02.wzc", 40, 30);
    const std::string loadedPath = temp.path().toStdString() + "/Scans/s02.wzc";
    threeDrawMulti_c window;
    ImageNode* node = addScan(window, addViewpoint(window, "V"), "Scans\\s01.wzc");
    const ScanHooks installed = scanHooks;
    // All hooks are emptied and just the counting one is set, so nothing installed by the program
    // takes part in these loads. The copy taken above brings them back.
    scanHooks = ScanHooks();
    scanHooks.progressBegin = LoadProgressCounter::begin;
    LoadProgressCounter::begun = 0;
    std::atomic<int> read = 0;
    // The outer lambda builds the function that the thread repeats. Both capture by reference, so
    // `loadedPath` and `read` have to outlive the loader; they are declared before it and are
    // therefore destroyed after it.
    RepeatedOnAnotherThread loader(150, [&] {
        return [&] {
            WZCImage scan;
            read += scan.loadFile(loadedPath, false, 24) == ScanRead;
        };
    });
    int sizes = 0, width = -1, height = -1;
    // Runs until the other thread has done its 150 loads and at least one size has been read, so
    // the two overlap even when one side is much faster.
    while (!loader.doneAtLeast() || sizes == 0) {
        node->getScanSize(width, height);
        ++sizes;
    }
    // The counters are read and the hooks put back after the loader has been stopped, when no load
    // can change or use them any more.
    const int loads = loader.stop();
    const int begun = LoadProgressCounter::begun;
    scanHooks = installed;

    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 6);
    EXPECT_EQ(read, loads);
    // Equality works in both directions: fewer means a load lost its progress, more means that a
    // size read showed one.
    EXPECT_EQ(begun, loads) << "every load on the other thread shows its progress";
}
