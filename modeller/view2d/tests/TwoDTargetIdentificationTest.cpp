// Identifying a target in the 2D window: the name asked for, the target
// located, then the model's other targets predicted into the scan's
// reference targets from the registration of those identified; and the
// context menu's target finding refusing what it cannot search.

#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/view2d/TwoDTargets.h"
#include "modeller/view2d/TwoDrawClass.h"

#include "scan/tests/ScanImageFixtures.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

QApplication& identificationApp()
{
    static int argc = 1;
    static char name[] = "identification_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

// The names the rename prompt hands out, in turn; none left: cancelled.
std::vector<std::string> namesToGive;
bool giveName(const std::string&, const char*, const char*, std::string& result)
{
    if (namesToGive.empty())
        return false;
    result = namesToGive.front();
    namesToGive.erase(namesToGive.begin());
    return true;
}

std::vector<std::string> told;
int record(const char* text, int kind)
{
    told.push_back(std::string(text) + "/" + std::to_string(kind));
    return 0;
}

// The scan is carried into the model by a turn about z and a shift.
constexpr double turn = 0.3;
const Vector shift(5, -2, 1);
Vector intoModel(const Vector& p)
{
    const double c = std::cos(turn), s = std::sin(turn);
    return Vector(c * p.x - s * p.y, s * p.x + c * p.y, p.z) + shift;
}

class TwoDTargetIdentification : public ::testing::Test {
protected:
    void SetUp() override
    {
        identificationApp();
        previousPrompt = setRenamePromptEntry(&giveName);
        previousMessages = setMessageBoxEntry(&record);
        namesToGive.clear();
        told.clear();
        // A full turn of 120 columns, 3 degrees apart (the second half looks
        // on over the zenith), rows half a degree apart: a sphere of 3 m
        // round the scanner.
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
        window.setScanImage(&scan);
        window.setImageKind(0);
        window.setTargetType(TwoDFlatTarget);
        // Model targets where the scan sees its pixels, carried into the model.
        for (const auto& [name, c, r] : std::vector<std::tuple<std::string, int, int>>{
                 {"A", 10, 20}, {"B", 50, 20}, {"C", 10, 60}, {"D", 50, 60}, {"E", 30, 40}})
            place(name, c, r, 1.0);
        twoDrawClass_c::setModelTargetsSource([this](twoDrawClass_c&, TargetTable& out) {
            if (!modelOpen)
                return false;
            out = model;
            return true;
        });
    }
    void TearDown() override
    {
        twoDrawClass_c::setModelTargetsSource(nullptr);
        window.setScanImage(nullptr);
        window.partials.freeNodes(1);
        setRenamePromptEntry(previousPrompt);
        setMessageBoxEntry(previousMessages);
    }

    Vector pixelPoint(int c, int r)
    {
        float p[3] = {0, 0, 0};
        EXPECT_TRUE(scan.computePoint(c, r, p));
        return Vector(p[0], p[1], p[2]);
    }
    // A model target on the line of sight of pixel (c, r), at the factor of
    // the pixel's range.
    void place(const std::string& name, int c, int r, double factor)
    {
        pixels[name] = {c, r};
        model[name] = TargetPos(name, FloatVector(intoModel(pixelPoint(c, r) * factor)), FloatVector(0, 0, 0), 0);
    }
    // A target identified exactly at its pixel.
    void identified(const std::string& name)
    {
        const auto [c, r] = pixels.at(name);
        TargetPos t(name, FloatVector(pixelPoint(c, r)), FloatVector(0, 0, 0), 0);
        t.hasOrientation = 0;
        t.x = float(c);
        t.y = float(r);
        ASSERT_NE(scan.insertTarget(t, false), nullptr);
    }
    // A click in target mode at a flat target's pick mark (two pixels off).
    bool click(const std::string& name)
    {
        const auto [c, r] = pixels.at(name);
        namesToGive.push_back(name);
        TargetPos pick;
        pick.x = float(c + 2);
        pick.y = float(r + 2);
        return window.identifyTarget(pick);
    }
    std::vector<std::string> references()
    {
        std::vector<std::string> names;
        for (const auto& entry : scan.getReferenceTargets())
            names.push_back(entry.first);
        return names;
    }

    // The application comes before the window.
    struct ApplicationFirst {
        ApplicationFirst() { identificationApp(); }
    } applicationFirst;
    WZCImage scan;
    twoDrawClass_c window{nullptr};
    TargetTable model;
    std::map<std::string, std::pair<int, int>> pixels;
    bool modelOpen = true;
    RenamePromptEntry previousPrompt = nullptr;
    MessageBoxEntry previousMessages = nullptr;
};

}  // namespace

TEST_F(TwoDTargetIdentification, ThreeMatchesPredictTheOtherTargetsAtTheirPixels)
{
    // Beyond the reach of prediction, hidden behind the surface, identified.
    place("Far", 20, 30, 60.0 / vectorLength(pixelPoint(20, 30)));
    place("Hidden", 40, 50, 0.5);
    identified("A");
    identified("B");
    ASSERT_TRUE(click("C"));
    const TargetPos* c = scan.findTarget("C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->x, 10.0f) << "a flat target is located at its centre, not at the pick mark";
    EXPECT_EQ(c->y, 60.0f);

    EXPECT_TRUE(window.predictionDone);
    EXPECT_FALSE(window.predictionPending);
    EXPECT_EQ(references(), (std::vector<std::string>{"D", "E"}));
    for (const char* name : {"D", "E"}) {
        const TargetPos& predicted = scan.getReferenceTargets().at(name);
        EXPECT_NEAR(predicted.x, pixels.at(name).first, 1.0) << name;
        EXPECT_NEAR(predicted.y, pixels.at(name).second, 1.0) << name;
    }
}

TEST_F(TwoDTargetIdentification, TwoMatchesKeepPredictionArmedUntilAFullMatchRebuildsIt)
{
    identified("A");
    ASSERT_TRUE(click("B"));
    EXPECT_TRUE(window.predictionDone);
    EXPECT_TRUE(window.predictionPending) << "two matches do not fix the scan";
    ASSERT_FALSE(references().empty());

    // A stale prediction of a name not in the model goes with the rebuild.
    TargetPos stale("Stale", FloatVector(0, 0, 1), FloatVector(0, 0, 0), 0);
    scan.insertTarget(stale, true);
    ASSERT_TRUE(click("C"));
    EXPECT_FALSE(window.predictionPending);
    EXPECT_EQ(references(), (std::vector<std::string>{"D", "E"}));

    // Prediction is over: identifying D takes it out of the references and
    // predicts nothing more.
    scan.insertTarget(stale, true);
    ASSERT_TRUE(click("D"));
    EXPECT_EQ(references(), (std::vector<std::string>{"E", "Stale"}));
}

TEST_F(TwoDTargetIdentification, ACancelledNameOrNoModelAnswersFalse)
{
    TargetPos pick;
    pick.x = 12;
    pick.y = 22;
    EXPECT_FALSE(window.identifyTarget(pick)) << "the name prompt was cancelled";
    EXPECT_TRUE(scan.getTargets().empty());

    modelOpen = false;
    EXPECT_FALSE(click("A"));
    EXPECT_NE(scan.findTarget("A"), nullptr) << "the target is located and kept all the same";
    EXPECT_FALSE(window.predictionDone);
    EXPECT_TRUE(references().empty());
}

TEST_F(TwoDTargetIdentification, LocatedResultsAreMarkedWithACross)
{
    identified("A");
    ASSERT_TRUE(click("B"));
    ASSERT_EQ(window.resultCrosses.size(), 1u);
    EXPECT_EQ(window.resultCrosses[0], QPoint(50, 20)) << "a flat target's cross is at its centre";
}

TEST(TwoDFindTarget, TheWindowHalfSizeFitsTheBox)
{
    struct Case {
        int width, height, half;
    } cases[] = {{18, 18, 12}, {40, 17, 10}, {16, 30, 10}, {14, 14, 8}, {12, 20, 6}, {10, 10, 4}, {9, 40, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(chooseTargetWindowHalfSize(c.width, c.height), c.half) << c.width << " x " << c.height;
}

TEST_F(TwoDTargetIdentification, FindTargetNeedsOneBoxLargeEnough)
{
    auto box = [](int x0, int y0, int x1, int y1) {
        auto* b = new PartialBox_c;
        b->ix1 = x0;
        b->iy1 = y0;
        b->ix2 = x1;
        b->iy2 = y1;
        b->x1 = x0;
        b->y1 = y0;
        b->x2 = x1;
        b->y2 = y1;
        return b;
    };
    EXPECT_FALSE(window.findTarget());
    window.partials.addTail(box(10, 10, 50, 50));
    window.partials.addTail(box(60, 10, 100, 50));
    EXPECT_FALSE(window.findTarget());
    window.partials.freeNodes(1);
    window.partials.addTail(box(10, 10, 19, 50));
    EXPECT_FALSE(window.findTarget());
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Find Target must operate on a single partial!\nOperation aborted./0",
                        "Find Target cannot operate on multiple partials!\nOperation aborted./0",
                        "The area selected is too small.../0",
                    }));
    // A box that fits is searched: its centre is marked, and without a model
    // window nothing is made. The scan sees a ceiling 2.5 m up there.
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 80; ++y) {
            const Vector p = pixelPoint(x, y);
            scan.rangeImageRef().setPixel(x, y, uint32_t(std::lround(2500.0 * vectorLength(p) / p.z)));
        }
    told.clear();
    window.partials.freeNodes(1);
    window.partials.addTail(box(10, 25, 50, 55));
    EXPECT_FALSE(window.findTarget());
    EXPECT_TRUE(told.empty());
    ASSERT_EQ(window.resultCrosses.size(), 1u);
    EXPECT_GE(window.resultCrosses[0].x(), 10);
    EXPECT_LT(window.resultCrosses[0].x(), 50);
}

TEST_F(TwoDTargetIdentification, PredictionForTheFinderMarksItsEntriesAndSkipsTargetsFacingAway)
{
    identified("A");
    identified("B");
    identified("C");
    const ScanPlacement placement = placeScanByTargets(scan.getTargets(), model);
    ASSERT_TRUE(placement.registered);
    EXPECT_EQ(placement.pairs, 3);
    // D's plate faces across the line of sight, E's towards the scanner.
    const Vector d = pixelPoint(50, 60), e = pixelPoint(30, 40);
    const Vector across = unitVector(crossProduct(d, Vector(0, 0, 1)));
    auto turned = [](const Vector& v) {
        const double c = std::cos(turn), s = std::sin(turn);
        return Vector(c * v.x - s * v.y, s * v.x + c * v.y, v.z);
    };
    model["D"].orientation = FloatVector(turned(across));
    model["D"].hasOrientation = 1;
    model["E"].orientation = FloatVector(turned(unitVector(e) * -1.0));
    model["E"].hasOrientation = 1;
    EXPECT_TRUE(predictReferenceTargets(scan, model, placement, 128, true));
    EXPECT_EQ(references(), std::vector<std::string>{"E"});
    EXPECT_EQ(scan.getReferenceTargets().at("E").getSymbol(), 128);
    // Without the facing test D is predicted too.
    EXPECT_TRUE(predictReferenceTargets(scan, model, placement, -1, false));
    EXPECT_EQ(references(), (std::vector<std::string>{"D", "E"}));
}
