// A scan's target calibration in the 2D window: the datums read from a
// target file, the pair of fixes they name, and the automatic
// identification that locates every other calibration target from the two
// fixes identified by hand.

#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/view2d/ScrollInteraction.h"
#include "modeller/view2d/TwoDTargets.h"
#include "modeller/view2d/TwoDrawClass.h"

#include "scan/support/ScanStatusCode.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QApplication& calibrationApp()
{
    static int argc = 1;
    static char name[] = "calibration_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

int answer = 1;
std::vector<std::string> told;
int record(const char* text, int kind)
{
    told.push_back(std::string(text) + "/" + std::to_string(kind));
    return answer;
}

TargetPos targetAt(const std::string& name, float x, float y, float elevation)
{
    TargetPos t(name, FloatVector(1, 2, 3), FloatVector(0, 0, 0), 0);
    t.hasOrientation = 0;
    t.x = x;
    t.y = y;
    t.elevation = elevation;
    return t;
}

// A full turn of 120 columns round a sphere of 3 m (as the target
// identification uses it); flat targets are located at the pixel picked.
void makeSphereScan(WZCImage& scan)
{
    makeScan(scan, 120, 80);
    scan.rowStepValue = 28;
    for (size_t x = 0; x < scan.encoderList().size(); ++x)
        scan.encoderList()[x].w2 = int32_t(300 * x);
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 80; ++y) {
            scan.rangeImageRef().setPixel(x, y, 3000);
            scan.fineRangeImageRef().setPixel(x, y, 0);
        }
    scan.clearTargets();
    scan.setImageType(1);
}

class TwoDTargetCalibration : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousMessages = setMessageBoxEntry(&record);
        told.clear();
        answer = 1;
        ASSERT_TRUE(dir.isValid());
        makeSphereScan(scan);
        window.setScanImage(&scan);
        window.setImageKind(0);
        window.setTargetType(TwoDFlatTarget);
    }
    void TearDown() override
    {
        window.setScanImage(nullptr);
        setMessageBoxEntry(previousMessages);
    }

    // The calibration scan's targets written as its target file: the pair
    // P.1 (left half, elevation below 10,000) and P.2 (right half), and Q
    // and R, one in each half.
    std::string writeCalibration()
    {
        WZCImage calibration;
        makeSphereScan(calibration);
        for (const TargetPos& t : {targetAt("P.1", 10, 20, 5000), targetAt("P.2", 60, 20, 15000),
                                   targetAt("Q", 20, 30, 6000), targetAt("R", 70, 30, 16000)})
            EXPECT_NE(calibration.insertTarget(t, false), nullptr);
        const std::string path = dir.path().toStdString() + "/rig.tgt";
        EXPECT_EQ(calibration.writeTargetFile(path), ScanWritten);
        return path;
    }

    struct ApplicationFirst {
        ApplicationFirst() { calibrationApp(); }
    } applicationFirst;
    QTemporaryDir dir;
    WZCImage scan;
    twoDrawClass_c window{nullptr};
    MessageBoxEntry previousMessages = nullptr;
};

}  // namespace

TEST_F(TwoDTargetCalibration, AnImportedCalibrationLocatesTheOtherTargetsFromTheFixes)
{
    // The fixes of this scan lie off their datums: the left one by (2, 3),
    // the right one by (1, 5).
    ASSERT_NE(scan.insertTarget(targetAt("P.1", 12, 23, 5000), false), nullptr);
    ASSERT_NE(scan.insertTarget(targetAt("P.2", 61, 25, 15000), false), nullptr);
    EXPECT_FALSE(window.hasTargetCalibration());
    std::string pair = "old";
    EXPECT_FALSE(window.getTargetPairName(pair));
    EXPECT_EQ(pair, "");

    EXPECT_EQ(window.importTargetCalibration(writeCalibration()), ScanOperationSuccessful);
    EXPECT_TRUE(told.empty()) << "both fixes have datums";
    EXPECT_TRUE(window.hasTargetCalibration());
    ASSERT_TRUE(window.getTargetPairName(pair));
    EXPECT_EQ(pair, "P");
    EXPECT_TRUE(window.autoTargetsEnabled) << "the automatic identification is offered";
    ASSERT_NE(window.calibrationTargets(), nullptr);
    EXPECT_EQ(window.calibrationTargets()->size(), 4u);
    EXPECT_TRUE(scan.getReferenceTargets().empty()) << "datums are no predictions";

    // The menu's automatic identification asks, then locates Q and R.
    linkCallScrollWindow(&window, 14, 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Auto target finding is about to begin,\nusing target fixes P.1 & P.2 .\n\nContinue with "
                       "target finding?/3");
    const TargetPos* q = scan.findTarget("Q");
    const TargetPos* r = scan.findTarget("R");
    ASSERT_NE(q, nullptr) << "the left datum moved by the left fix's offsets";
    ASSERT_NE(r, nullptr) << "the right datum moved by the right fix's offsets";
    EXPECT_EQ(q->x, 22.0f);
    EXPECT_EQ(q->y, 33.0f);
    EXPECT_EQ(r->x, 71.0f);
    EXPECT_EQ(r->y, 35.0f);
    EXPECT_TRUE(window.automaticTargetsFound());
    EXPECT_EQ(window.automaticTargetFinder("P.1", "P.2"), -2) << "once per scan";

    // The calibration goes with the scan's data into a copy of it.
    WZCImageCore copy(scan);
    EXPECT_TRUE(copy.hasTargetCalibration());
    EXPECT_TRUE(copy.automaticTargetsFound());
}

TEST_F(TwoDTargetCalibration, ACalibrationNoTargetMatchesIsToldAndABadFileChangesNothing)
{
    ASSERT_NE(scan.insertTarget(targetAt("Other", 12, 23, 5000), false), nullptr);
    const std::string path = writeCalibration();
    EXPECT_EQ(window.importTargetCalibration(path), ScanOperationSuccessful);
    EXPECT_EQ(told, std::vector<std::string>{"No targets in the image matching the imported targets/0"});
    EXPECT_FALSE(window.autoTargetsEnabled);
    EXPECT_TRUE(window.hasTargetCalibration()) << "the datums are kept for targets identified later";

    // A missing or damaged file leaves the calibration read before.
    told.clear();
    EXPECT_EQ(window.importTargetCalibration(dir.path().toStdString() + "/none.tgt"), ScanCannotOpen);
    QFile bad(dir.path() + "/bad.tgt");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\0\0\0\5short", 9);
    bad.close();
    EXPECT_EQ(window.importTargetCalibration((dir.path() + "/bad.tgt").toStdString()), ScanLengthMismatch);
    ASSERT_NE(window.calibrationTargets(), nullptr);
    EXPECT_EQ(window.calibrationTargets()->size(), 4u);

    // Without a scan there is nothing to calibrate.
    window.setScanImage(nullptr);
    EXPECT_FALSE(window.hasTargetCalibration());
    EXPECT_EQ(window.calibrationTargets(), nullptr);
    EXPECT_EQ(window.importTargetCalibration(path), ScanCannotOpen);
}

TEST(ScanTargetCalibration, ThePairIsTheFirstNameWithBothFixes)
{
    struct Case {
        std::vector<std::string> names;
        bool found;
        std::string pair;
    } cases[] = {
        {{}, false, ""},
        {{"A.1", "B.2"}, false, ""},
        {{"A.1", "A.2"}, true, "A"},
        {{"B.1", "B.2", "A.1", "C.2", "C.1"}, true, "B"},
        {{".1", ".2"}, false, ""},
        {{"site.1.1", "site.1.2", "x"}, true, "site.1"},
    };
    for (const Case& c : cases) {
        WZCImageCore core;
        for (const std::string& name : c.names)
            core.getCalibrationTargets()[name] = targetAt(name, 1, 2, 3);
        std::string pair = "left";
        EXPECT_EQ(core.getTargetPairName(pair), c.found) << c.names.size();
        EXPECT_EQ(pair, c.pair);
        EXPECT_EQ(core.hasTargetCalibration(), !c.names.empty());
    }
}
