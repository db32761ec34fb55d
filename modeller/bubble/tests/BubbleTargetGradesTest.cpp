// After a target is identified in a scan of a viewpoint: the viewpoint's
// registration against the one open model, the model's other targets
// predicted into every scan of the viewpoint, and the identified targets
// graded by their residuals.

#include "modeller/bubble/BubbleTargetGrades.h"
#include "modeller/bubble/BubbleViewer.h"

#include "modeller/model/ImageNodeAutoTargets.h"
#include "modeller/model/tests/window/RegistrationTestModel.h"

#include "scan/bubbles/BubbleStore.h"
#include "scan/images/WZCImage.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

QApplication& gradesApplication()
{
    static int argc = 1;
    static char name[] = "bubble_target_grades_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

TargetPos at(const std::string& name, const Vector& p)
{
    TargetPos t(name, FloatVector(p), FloatVector(0, 0, 0), 0);
    t.hasOrientation = 0;
    return t;
}

// The viewpoint is carried into the model by a turn about z and a shift.
constexpr double turn = 0.3;
const Vector shift(5, -2, 1);
Vector intoModel(const Vector& p)
{
    const double c = std::cos(turn), s = std::sin(turn);
    return Vector(c * p.x - s * p.y, s * p.x + c * p.y, p.z) + shift;
}

class BubbleViewpointPrediction : public RegistrationModelTest {
protected:
    void SetUp() override
    {
        gradesApplication();
        RegistrationModelTest::SetUp();
        viewpoint = addViewpointAt("V1", Vector(), Vector());
        first = sphereScan("Scans\\a.wzc");
        second = sphereScan("Scans\\b.wzc");
        // The second scan is turned by 0.1 about z within the viewpoint.
        second->setFullTransform(Vector(0, 0, secondTurn), Vector());
        for (const auto& [name, c, r] : std::vector<std::tuple<std::string, int, int>>{
                 {"A", 10, 20}, {"B", 50, 20}, {"C", 10, 60}, {"D", 50, 60}, {"E", 30, 40}}) {
            pixels[name] = {c, r};
            addTargetPoint(world(), name.c_str(), intoModel(pixelPoint(c, r)), Vector(0, 0, 1));
        }
    }

    // A full turn of 120 columns, 3 degrees apart, rows half a degree apart:
    // a sphere of 3 m round the scanner.
    ImageNode* sphereScan(const char* text)
    {
        auto* node = new ImageNode(window.get(), viewpoint, "ImageNode");
        node->setName(text);
        auto* scan = new WZCImage;
        makeScan(*scan, 120, 80);
        scan->rowStepValue = 28;
        for (size_t x = 0; x < scan->encoderList().size(); ++x) scan->encoderList()[x].w2 = int32_t(300 * x);
        for (int x = 0; x < 120; ++x)
            for (int y = 0; y < 80; ++y) {
                scan->rangeImageRef().setPixel(x, y, 3000);
                scan->fineRangeImageRef().setPixel(x, y, 0);
            }
        scan->clearTargets();
        scan->setImageType(1);
        node->adoptImage(scan);
        return node;
    }
    static WZCImage& imageOf(ImageNode* node) { return *dynamic_cast<WZCImage*>(node->getImage()); }
    Vector pixelPoint(int c, int r)
    {
        float p[3] = {0, 0, 0};
        EXPECT_TRUE(imageOf(first).computePoint(c, r, p));
        return Vector(p[0], p[1], p[2]);
    }
    // A target identified in the first scan at its pixel (moved along its
    // line of sight by the factor).
    void identify(const std::string& name, double factor = 1.0)
    {
        const auto [c, r] = pixels.at(name);
        TargetPos t = at(name, pixelPoint(c, r) * factor);
        t.x = float(c);
        t.y = float(r);
        ASSERT_NE(imageOf(first).insertTarget(t, false), nullptr);
        first->refreshTargets();
    }
    static std::vector<std::string> references(ImageNode* node)
    {
        std::vector<std::string> names;
        for (const auto& entry : imageOf(node).getReferenceTargets()) names.push_back(entry.first);
        return names;
    }

    static constexpr double secondTurn = 0.1;
    RotVkNode* viewpoint = nullptr;
    ImageNode* first = nullptr;
    ImageNode* second = nullptr;
    std::map<std::string, std::pair<int, int>> pixels;
};

}  // namespace

TEST(BubbleTargetGradeTable, ResidualsAgainstTheThresholdGiveTheGrades)
{
    // Two targets 1 apart in the scan: each one's residual is the change of
    // their distance in the model.
    struct Case {
        double modelDistance;
        int grade;
    };
    const double threshold = 0.25;
    for (const Case c : {Case{1.125, 0}, Case{1.375, 1}, Case{1.5, 2}, Case{0.5, 2}, Case{1.0, 0}}) {
        TargetTable scan{{"A", at("A", Vector(0, 0, 0))}, {"B", at("B", Vector(1, 0, 0))}, {"lone", at("lone", Vector(0, 4, 0))}};
        const TargetTable model{{"A", at("A", Vector(2, 2, 2))}, {"B", at("B", Vector(2, 2, 2 + c.modelDistance))}};
        EXPECT_EQ(gradeScanTargets(scan, model, threshold), 2) << c.modelDistance;
        EXPECT_EQ(scan.at("A").residualGrade, c.grade) << c.modelDistance;
        EXPECT_EQ(scan.at("B").residualGrade, c.grade) << c.modelDistance;
        EXPECT_EQ(scan.at("lone").residualGrade, -1) << "not in the model: not graded";
    }
    // One target in common has no residual: its grade stays.
    TargetTable one{{"A", at("A", Vector(0, 0, 0))}};
    one.at("A").residualGrade = 1;
    EXPECT_EQ(gradeScanTargets(one, {{"A", at("A", Vector(9, 9, 9))}}, threshold), 0);
    EXPECT_EQ(one.at("A").residualGrade, 1);
}

TEST(BubbleTargetGradeTable, GradesAndSurveyFlagSurviveACopy)
{
    TargetPos t;
    EXPECT_EQ(t.residualGrade, -1);
    EXPECT_EQ(t.inSurvey, 1);
    t.residualGrade = 2;
    t.inSurvey = 0;
    const TargetPos copy(t);
    EXPECT_EQ(copy.residualGrade, 2);
    EXPECT_EQ(copy.inSurvey, 0);
    TargetPos assigned;
    assigned = t;
    EXPECT_EQ(assigned.residualGrade, 2);
    EXPECT_EQ(assigned.inSurvey, 0);
}

TEST_F(BubbleViewpointPrediction, IdentifiedTargetsPredictTheOthersIntoEveryScanOfTheViewpoint)
{
    identify("A");
    identify("B");
    identify("C");
    imageOf(first).getReferenceTargets()["C"] = at("C", Vector(1, 1, 1));
    imageOf(second).getReferenceTargets()["old"] = at("old", Vector(1, 1, 1));
    const std::vector<ImageNode*> scans = first->collectViewpointScans();
    ASSERT_EQ(scans, (std::vector<ImageNode*>{first, second}));
    EXPECT_TRUE(predictViewpointReferenceTargets(scans, "C"));
    EXPECT_EQ(references(first), (std::vector<std::string>{"D", "E"})) << "identified targets are not predicted";
    EXPECT_EQ(references(second), (std::vector<std::string>{"A", "B", "C", "D", "E"}))
        << "older predictions go; the second scan has identified none";
    EXPECT_EQ(imageOf(first).getReferenceTargets().at("D").getSymbol(), 128);

    // Each scan sees the prediction in its own frame: the second scan's is
    // turned back by its turn in the viewpoint.
    const Vector d = pixelPoint(50, 60);
    const TargetPos& inFirst = imageOf(first).getReferenceTargets().at("D");
    EXPECT_NEAR(inFirst.position.x, d.x, 1e-4);
    EXPECT_NEAR(inFirst.position.y, d.y, 1e-4);
    EXPECT_NEAR(inFirst.x, 50.0, 0.01);
    EXPECT_NEAR(inFirst.y, 60.0, 0.01);
    const double c = std::cos(secondTurn), s = std::sin(secondTurn);
    const TargetPos& inSecond = imageOf(second).getReferenceTargets().at("D");
    EXPECT_NEAR(inSecond.position.x, c * d.x + s * d.y, 1e-4);
    EXPECT_NEAR(inSecond.position.y, -s * d.x + c * d.y, 1e-4);
    EXPECT_NEAR(inSecond.position.z, d.z, 1e-4);
}

TEST_F(BubbleViewpointPrediction, TheAutomaticFinderPredictsFromTheTargetsFoundInItsRun)
{
    // The node's target map was fetched before the search (empty); the
    // search then adds its targets to the scan only.
    first->refreshTargets();
    for (const std::string name : {"A", "B", "C"}) {
        const auto [c, r] = pixels.at(name);
        TargetPos t = at(name, pixelPoint(c, r));
        t.x = float(c);
        t.y = float(r);
        ASSERT_NE(imageOf(first).insertTarget(t, false), nullptr);
    }
    imageOf(second).getReferenceTargets()["old"] = at("old", Vector(1, 1, 1));
    EXPECT_TRUE(predictFoundReferenceTargets(first));
    EXPECT_EQ(references(first), (std::vector<std::string>{"D", "E"})) << "found targets are not predicted";
    EXPECT_EQ(imageOf(first).getReferenceTargets().at("D").getSymbol(), 128);
    EXPECT_NEAR(imageOf(first).getReferenceTargets().at("D").x, 50.0, 0.01);
    EXPECT_EQ(references(second), std::vector<std::string>{"old"}) << "only the searched scan is predicted into";

    // One target found is no registration: no prediction, so the search goes
    // on strip by strip.
    imageOf(first).clearTargets();
    imageOf(first).getReferenceTargets().clear();
    const auto [c, r] = pixels.at("A");
    TargetPos t = at("A", pixelPoint(c, r));
    ASSERT_NE(imageOf(first).insertTarget(t, false), nullptr);
    EXPECT_FALSE(predictFoundReferenceTargets(first));
    EXPECT_TRUE(references(first).empty());
    EXPECT_FALSE(predictFoundReferenceTargets(nullptr));
}

TEST_F(BubbleViewpointPrediction, WithoutOneModelOrTwoMatchesNothingIsPredicted)
{
    identify("A");
    imageOf(second).getReferenceTargets()["A"] = at("A", Vector(1, 1, 1));
    imageOf(second).getReferenceTargets()["X"] = at("X", Vector(1, 1, 1));
    {
        // Two open models: the identified name leaves the predictions, no more.
        threeDrawMulti_c other(true);
        EXPECT_TRUE(predictViewpointReferenceTargets({first, second}, "A"));
        EXPECT_EQ(references(second), std::vector<std::string>{"X"});
        EXPECT_FALSE(predictViewpointReferenceTargets({first, second}, "A"));
        EXPECT_EQ(references(second), std::vector<std::string>{"X"});
    }
    // One target matched is no registration: the old predictions are gone
    // and none are made.
    EXPECT_TRUE(predictViewpointReferenceTargets({first, second}, "A"));
    EXPECT_TRUE(references(first).empty());
    EXPECT_TRUE(references(second).empty());
    EXPECT_FALSE(predictViewpointReferenceTargets({}, "A"));
}

TEST_F(BubbleViewpointPrediction, TheViewGradesItsScansTargetsAgainstTheOpenModel)
{
    window->setRegistrationThreshold(0.01, false);
    identify("A");
    identify("B");
    identify("C", 1.2);  // 0.6 off along its line of sight
    TargetPos lone = at("lone", Vector(0, 3, 0));
    imageOf(first).insertTarget(lone, false);
    BubbleViewer viewer(nullptr, first, first->getImage(), "", false, nullptr, window.get());
    auto* view = qobject_cast<PlastorBubbleView*>(viewer.getView());
    ASSERT_NE(view, nullptr);
    view->refreshTargetGrades();
    const TargetTable& targets = imageOf(first).getTargets();
    EXPECT_EQ(targets.at("C").residualGrade, 2);
    EXPECT_EQ(targets.at("lone").residualGrade, -1);
    for (const char* name : {"A", "B"}) EXPECT_GE(targets.at(name).residualGrade, 0) << name;

    // Two models open: the grades stay as they are.
    imageOf(first).findTarget("C")->residualGrade = -1;
    {
        threeDrawMulti_c other(true);
        view->refreshTargetGrades();
        EXPECT_EQ(targets.at("C").residualGrade, -1);
    }
    // The view's own grading takes any model's targets given to it.
    TargetTable model;
    for (const char* name : {"A", "B", "C"}) model[name] = at(name, Vector(imageOf(first).findTarget(name)->position));
    view->gradeTargetResiduals(model);
    EXPECT_EQ(targets.at("C").residualGrade, 0);
}
