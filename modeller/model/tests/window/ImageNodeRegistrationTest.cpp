// A scan node with a real scan file: its registration into a viewpoint by
// its targets, its pose written into the scan header, the angle to a survey
// twin, and the automatic target run over all scans.

#include "RegistrationTestModel.h"

#include "modeller/model/support/SearchPath.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/shell/ProgressBoxWidget.h"
#include "modeller/shell/ProgressMeter.h"

#include "core/NativePath.h"
#include "scan/images/WZCImage.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/tests/ScanFixtures.h"

#include <QDir>
#include <QWidget>
#include <QTemporaryDir>

#include <cmath>

namespace {

// The names and positions serve twice: as survey nodes and, after seenFrom, as targets in the scan
// file. Matching by name therefore gives four pairs, and the message text the first test looks for
// counts exactly these four, so adding a point here changes that text too.
const std::vector<std::pair<std::string, Vector>> surveyed = {
    {"S1", Vector(0, 0, 0)}, {"S2", Vector(10, 0, 0)}, {"S3", Vector(0, 10, 0)}, {"S4", Vector(10, 10, 2)}};

// Survey positions as a scanner at (0, 0, 0.5 turn about z) and t sees them.
Vector seenFrom(const Vector& p, double angle, const Vector& t)
{
    // This undoes the pose: shift by t first, then turn by -angle. With angle 0.5 and t (3, -2,
    // 1), S1 at the origin gives d = (-3, 2, -1) and is seen at about (-1.674, 3.193, -1).
    // Registration has to find angle and t again from such points.
    const Vector d = p - t;
    const double c = std::cos(-angle), s = std::sin(-angle);
    return Vector(c * d.x - s * d.y, s * d.x + c * d.y, d.z);
}

class ImageNodeRegistration : public RegistrationModelTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the search hooks exist only
        // within its lifetime.
        RegistrationModelTest::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath("Scans"));
        SearchPathHooks hooks;
        const std::string folder = suitePath(dir.path().toStdString());
        // Both vectors are replaced, not extended, so a scan name such as "Scans\s1.wzc" is looked
        // up in the temporary folder alone. The two lists stay equally long, one flag to a path.
        hooks.searchPaths = [folder](std::vector<std::string>& paths, std::vector<bool>& flags) {
            paths = {folder};
            flags = {true};
        };
        // The hooks that were in place come back as the return value and are kept for TearDown.
        // The cache is cleared after the change so that paths found under the old hooks are not
        // reused.
        savedSearch = setSearchPathHooks(hooks);
        clearSearchPathCache();
        installScanNodeRegistrationCalls();
    }
    void TearDown() override
    {
        // The folder is a member and is removed after TearDown, so neither the hooks nor a cached
        // path may still point to it when the next test starts.
        setSearchPathHooks(savedSearch);
        clearSearchPathCache();
        RegistrationModelTest::TearDown();
    }

    std::string filePath(const std::string& file) const { return dir.path().toStdString() + "/Scans/" + file; }

    // A small scan file whose targets are the survey seen from (angle, t).
    void writeScan(const std::string& file, double angle, const Vector& t, bool processed = false)
    {
        WZCImage scan;
        fillSyntheticScan(scan, 8, 4);
        // The synthetic scan may bring targets of its own; clearing them leaves exactly the
        // surveyed names in the file.
        scan.clearTargets();
        for (const auto& [name, p] : surveyed) {
            TargetPos target(name, FloatVector(seenFrom(p, angle, t)), FloatVector(0, 0, 0), 0);
            target.hasOrientation = 0;
            scan.insertTarget(target, false);
        }
        if (processed) {
            // With this parameter set, the run in AllScansProcessedAsksToClearAndRunAgain takes
            // the scan as already searched.
            scan.setHeaderParameter(15901, int32_t(1));
            scan.parseHeaderBlock();
        }
        MessageRecorder quiet;
        // A failing ASSERT returns from this helper alone; the calling test records the failure
        // and runs on.
        ASSERT_EQ(scan.saveScanFile(filePath(file), 0, 0), ScanWritten);
    }

    ImageNode* addScanNode(RotVkNode* viewpoint, const std::string& file)
    {
        auto* node = new ImageNode(window.get(), viewpoint, "ImageNode");
        // The name is relative and uses a backslash, while filePath writes with a slash. The
        // registration message quotes the name in this form, so the expected text depends on it.
        node->setName(("Scans\\" + file).c_str());
        return node;
    }

    QTemporaryDir dir;
    SearchPathHooks savedSearch;
};

void expectNear(const Vector& a, const Vector& b, double tolerance = 1e-3)
{
    // The targets pass through FloatVector on their way into the file, so poses are compared
    // within a tolerance instead of exactly.
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST_F(ImageNodeRegistration, AScanRegistersItsViewpointAndWritesItsPose)
{
    RotVkNode* surveyNode = addSurveyNode("control.crd");
    for (const auto& [name, p] : surveyed) addTargetPoint(surveyNode, name.c_str(), p, Vector(0, 0, 1));
    const double angle = 0.5;
    const Vector t(3, -2, 1);
    writeScan("s1.wzc", angle, t);
    // The viewpoint starts with a zero pose, so the angle and translation checked below can only
    // come from the registration.
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    ImageNode* scan = addScanNode(viewpoint, "s1.wzc");
    scan->loadScan(scan->getNameString(), false, nullptr, true);
    ASSERT_TRUE(scan->isImageLoaded());

    Vector r, tr;
    // The pose found goes to the viewpoint, and tr returns the same translation. The scan node
    // below it keeps a zero translation, otherwise the pose would count twice.
    EXPECT_TRUE(scan->registration(r, tr, viewpoint));
    expectNear(viewpoint->getRotation(), Vector(0, 0, angle));
    expectNear(viewpoint->getTranslation(), t);
    expectNear(scan->getTranslation(), Vector());
    expectNear(tr, t);
    EXPECT_EQ(scan->getRegistrationState(), 2);
    bool said = false;
    // The loop keeps a hit once found, so other messages may come before or after the expected
    // one.
    for (const auto& [text, kind] : messages())
        said = said || (text == "4 image targets match against survey.\nThese correspondences will be used to "
                                "register Scans\\s1.wzc ." &&
                        kind == 1);
    EXPECT_TRUE(said);

    // The survey twin of S2 lies where the registered scan sees it: no turn.
    bool found = false, mismatch = true;
    const TargetPos& s2 = scan->getTargets().at("S2");
    const double turn = scan->getRegistrationDeltaAngle(s2, found, 0.01, mismatch);
    // A tiny negative turn may be reported as almost a full circle: 6.2830 gives min(6.2830,
    // 0.0002), which still counts as no turn.
    EXPECT_LT(std::min(turn, 2 * M_PI - turn), 1e-3);
    EXPECT_TRUE(found);
    EXPECT_FALSE(mismatch);
    TargetPos stranger("Nowhere", FloatVector(1, 1, 1), FloatVector(), 0);
    // A name missing from the survey also gives 0.0, the value of a perfect fit, so callers must
    // look at found. It is still true from the call before, which shows that the call itself
    // resets it.
    EXPECT_EQ(scan->getRegistrationDeltaAngle(stranger, found, 0.01, mismatch), 0.0);
    EXPECT_FALSE(found);

    // The viewpoint's pose goes into the scan header.
    scan->unloadImage();
    EXPECT_NE(scan->writeScanHeader(false), 0);
    WZCImage back;
    MessageRecorder quiet;
    // A fresh image reads the file, so the pose checked comes from disk and not from the node's
    // memory.
    back.loadScanFile(filePath("s1.wzc"), 0, 1, 0);
    ASSERT_TRUE(back.hasScannerPose());
    expectNear(back.getScannerPosition(), t);
    expectNear(back.getScannerOrientation(), Vector(0, 0, angle));
}

TEST_F(ImageNodeRegistration, ScanHeadersAreWrittenOnlyForConvertedScans)
{
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    ImageNode* other = addScanNode(viewpoint, "s01.wzs");
    // Zero means nothing was written: here because of the ".wzs" name, below because no file
    // "absent.wzc" exists.
    EXPECT_EQ(other->writeScanHeader(false), 0);
    ImageNode* missing = addScanNode(viewpoint, "absent.wzc");
    EXPECT_EQ(missing->writeScanHeader(false), 0);
    EXPECT_EQ(missing->registration(), 0);
}

TEST_F(ImageNodeRegistration, DuplicateSurveyNamesQuestion)
{
    EXPECT_EQ(duplicateSurveyNamesQuestion({"T7"}),
              "Target T7 appears multiple times in the survey.\nOnly the first instance will be used for "
              "registration.\nDo you wish to proceed?");
    EXPECT_EQ(duplicateSurveyNamesQuestion({"T7", "T9"}),
              "Targets T7 T9 appear multiple times in the survey.\nOnly the first instance of each will be used for "
              "registration.\nDo you wish to proceed?");
}

TEST_F(ImageNodeRegistration, AllScansProcessedAsksToClearAndRunAgain)
{
    const std::string question =
        "All scans in the model have been processed for autotargets already.\nDo you wish to delete existing "
        "targets and run the process again?";
    // The count runs over all messages of the test, so it staying at 1 after the second run proves
    // that no second question came.
    auto asked = [&] {
        int n = 0;
        for (const auto& [text, kind] : messages())
            if (text == question && kind == 2) ++n;
        return n;
    };
    writeScan("a.wzc", 0.0, Vector(), true);
    RotVkNode* v1 = addViewpointAt("V1", Vector(), Vector());
    ImageNode* a = addScanNode(v1, "a.wzc");
    a->loadScan(a->getNameString(), false, nullptr, true);  // loaded before the run
    ASSERT_TRUE(a->isImageLoaded());
    EXPECT_EQ(world()->findAutoTargets(), 1);  // after Yes: cleared and processed again
    EXPECT_EQ(asked(), 1);
    // The run leaves the scan unloaded even though it was loaded beforehand.
    EXPECT_FALSE(a->isImageLoaded());
    {
        WZCImage back;
        MessageRecorder quiet;
        back.loadScanFile(filePath("a.wzc"), 0, 1, 0);
        // Cleared, then searched again: the written targets are gone (the
        // small scan has none to find) and the file is marked as searched.
        EXPECT_TRUE(back.getTargets().empty());
        EXPECT_TRUE(back.hasTargets());
    }

    // A name without ".wzc" (capitals do not count) carries no mark that is
    // read: it is processed on every run, so nothing is asked; "a.wzc" is
    // skipped by the mark its search left in its file.
    writeScan("b.WZC", 0.0, Vector(), true);
    addScanNode(v1, "b.WZC");
    // Two scans are in the model now, but the result counts just "b.WZC", the one that was
    // processed.
    EXPECT_EQ(world()->findAutoTargets(), 1);
    EXPECT_EQ(asked(), 1);
    WZCImage upper;
    MessageRecorder quiet;
    upper.loadScanFile(filePath("b.WZC"), 0, 1, 0);
    EXPECT_TRUE(upper.hasTargets());
}

TEST_F(ImageNodeRegistration, RegisteringTheModelWritesTheScanHeaders)
{
    RotVkNode* surveyNode = addSurveyNode("control.crd");
    for (const auto& [name, p] : surveyed) addTargetPoint(surveyNode, name.c_str(), p, Vector(0, 0, 1));
    const double angle = -0.7;
    const Vector t(1, 4, 0);
    // The angle is negative on purpose of the check: it must come back as -0.7, since expectNear
    // would reject the equal turn 5.583.
    writeScan("s1.wzc", angle, t);
    RotVkNode* viewpoint = addViewpointAt("V1", Vector(), Vector());
    ImageNode* scan = addScanNode(viewpoint, "s1.wzc");
    // The scan was never loaded here; the model's registration loads it, writes its header and has
    // unloaded it again by the time it returns.
    EXPECT_TRUE(world()->registerModel(0));
    EXPECT_EQ(viewpoint->getRegistrationState(), 2);
    expectNear(viewpoint->getTranslation(), t);
    EXPECT_FALSE(scan->isImageLoaded());
    WZCImage back;
    MessageRecorder quiet;
    back.loadScanFile(filePath("s1.wzc"), 0, 1, 0);
    ASSERT_TRUE(back.hasScannerPose());
    expectNear(back.getScannerPosition(), t);
    expectNear(back.getScannerOrientation(), Vector(0, 0, angle));
}

namespace {
// A scan node whose target finding presses the run's Cancel button.
class CancellingScanNode : public ImageNode {
public:
    using ImageNode::ImageNode;
    int findAutoTargets() override
    {
        ++runs;
        // The qualified call runs QProgressDialog's own cancel, whatever ProgressBox declares
        // under that name. Without a progress box the cast gives null and nothing is cancelled.
        if (auto* box = dynamic_cast<ProgressBox*>(batchProgressMeter)) box->QProgressDialog::cancel();
        return 1;
    }
    // The counter is shared by both nodes of the test and outlives it, so the test sets it to 0
    // first.
    static inline int runs = 0;
};
}  // namespace

TEST_F(ImageNodeRegistration, CancelEndsTheAutomaticRunBetweenScans)
{
    // Qt needs the application object before the first QWidget is constructed.
    testApplication();
    QWidget mainWindow;
    registerMainWindow(&mainWindow, nullptr, nullptr, nullptr);
    CancellingScanNode::runs = 0;
    for (const char* text : {"V1", "V2"}) {
        RotVkNode* viewpoint = addViewpointAt(text, Vector(), Vector());
        auto* node = new CancellingScanNode(window.get(), viewpoint, "ImageNode");
        node->setName((std::string("Scans\\") + text + ".xyz").c_str());
    }
    // The node under V1 cancels during its own search, which still counts as 1; the node under V2
    // is never reached.
    EXPECT_EQ(world()->findAutoTargets(), 1);
    EXPECT_EQ(CancellingScanNode::runs, 1);
    EXPECT_EQ(batchProgressMeter, nullptr);
    // The main window is a local widget, so it must be unregistered before it is destroyed at the
    // end of the test.
    registerMainWindow(nullptr, nullptr, nullptr, nullptr);
}
