// Fits by kind over small synthetic clouds: point grids whose points lie on
// a cylinder, a sphere, a cone or a plane, picked as clouds of a model
// window, fitted through the fitting front-end with the window's own fits.
#include "modeller/entities/tests/window/CloudFixture.h"

#include "modeller/entities/FittingFrontEnd.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/UnFit.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/primitives/DishedEndObject.h"
#include "modeller/primitives/MeshObject.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/primitives/SphereObject.h"
#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/view3d/FitOperations.h"

#include "core/fit/RobustFitter.h"

#include "scan/regions/BoundaryPoint.h"

#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <utility>

namespace MCF = ModellingControlFunctions;

namespace {

using Surface = std::function<Vector(double u, double v)>;

// Most tests here run the same path: surfaceCloud() samples a surface into a fully picked cloud,
// the cloud goes under an UnFit of the wanted type, and the entity the fit makes is compared with
// the numbers the surface was built from. Two process-wide hooks, the pick function and the
// fitter, are swapped in SetUp and put back in TearDown, so later tests see the hooks they had
// before.
class FitOperations : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        status = std::make_unique<QTextEdit>();
        // The registered field is where the fits write their messages, which lastStatus() reads
        // back.
        registerMainWindow(nullptr, nullptr, nullptr, status.get());
        previousPick = pickObjectFunction();
        // The lambda captures nothing, so its answer has to come from the static behind
        // pickAnswer(). That is read at each pick, so a test can set it at any time before the
        // call that asks.
        pickObjectFunction() = [](threeDrawClass_c*, int) { return pickAnswer(); };
        // The static outlives a single test; without this reset a pick could return an entity of
        // the test before.
        pickAnswer() = nullptr;
        // The front-end fits with the window's own fits, as in the program.
        previousFitter = std::exchange(MCF::fitter(), &MCF::fitByKind);
        window->setHistoryLevel(20);
    }
    void TearDown() override
    {
        MCF::fitter() = previousFitter;
        pickObjectFunction() = previousPick;
        CloudTest::TearDown();
        // The field is unregistered before it is destroyed, so the registration is not left
        // pointing at a dead widget.
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        status.reset();
    }
    // The reference to the pointer lets tests assign the answer as well as read it.
    static ThreeDEntity*& pickAnswer()
    {
        static ThreeDEntity* answer = nullptr;
        return answer;
    }
    std::string lastStatus() const
    {
        // Empty parts are skipped so that a trailing newline doesn't make the last line empty. An
        // empty field gives an empty string.
        const QStringList lines = status->toPlainText().split('\n', Qt::SkipEmptyParts);
        return lines.isEmpty() ? std::string() : lines.last().toStdString();
    }

    // A cloud over a width x height grid whose pixel (row, column) holds
    // the surface point at u = column / (width - 1), v = row / (height - 1);
    // every pixel is picked.
    Cloud* surfaceCloud(const Surface& surface, int width = 24, int height = 12, RotVkNode* host = nullptr)
    {
        XYZImage* grid = addGrid(nextName(), host ? host : view, nullptr, width, height);
        float* p = grid->getPointArray();
        auto* m = new SubMask(0, 0, width, height, width, height);
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                // The max() guards a grid of one column or row, where the divisor would be zero:
                // with height 1 the row is 0 and v is 0. With width 24, column 23 gives u = 1, so
                // on a closed surface the last column repeats the points of the first.
                const Vector q = surface(double(c) / std::max(1, width - 1), double(r) / std::max(1, height - 1));
                // Points lie row by row, three floats each. With width 24, pixel (2, 5) starts at
                // 3 * (2 * 24 + 5) = 159.
                float* out = p + 3 * (r * width + c);
                out[0] = float(q.x);
                out[1] = float(q.y);
                out[2] = float(q.z);
                m->setPixel(r, c);
            }
        m->attachToGrid(grid);
        Cloud* cloud = pick(host ? host : view, {m}, nextName());
        // An EXPECT and not an ASSERT, because an ASSERT returns without a value and can't be used
        // in a function that returns one.
        EXPECT_EQ(cloud->getPointCount(), width * height);
        return cloud;
    }
    // Gives g0, g1 and so on; one surfaceCloud() call takes two, for the grid and then the cloud.
    // Use the pointer before the next call, since push_back may move the strings.
    const char* nextName()
    {
        names.push_back("g" + std::to_string(names.size()));
        return names.back().c_str();
    }

    // The cloud placed under an unfitted group of the type and fitted.
    ThreeDEntity* fit(Cloud* cloud, int type)
    {
        UnFit* unfit = MCF::placeUnFit({cloud}, type);
        if (unfit == nullptr)
            return nullptr;
        // Zero means that the fit failed; the callers then print lastStatus() to show why.
        if (MCF::confirmRefit(unfit) == 0)
            return nullptr;
        // The fitted entity is reached through the cloud, whose parent it has become. Callers
        // dynamic_cast the result, and as a cast of null is null, one ASSERT_NE catches both a
        // failed fit and an entity of the wrong kind.
        return cloud->getParentEntity();
    }

    std::unique_ptr<QTextEdit> status;
    PickObjectFunction previousPick = nullptr;
    MCF::Fitter previousFitter = nullptr;
    std::vector<std::string> names = std::vector<std::string>(0);
};

constexpr double pi = std::numbers::pi;

// Radius 0.2 about an axis parallel to z through (1, 2), with z from 0.5 to 2.0. For example, u =
// 0, v = 0 gives (1.2, 2.0, 0.5).
Vector onCylinder(double u, double v)
{
    const double a = 2 * pi * u;
    return {1.0 + 0.2 * std::cos(a), 2.0 + 0.2 * std::sin(a), 0.5 + 1.5 * v};
}

double distance(const Vector& a, const Vector& b)
{
    const Vector d = a - b;
    // The product of two Vectors is their dot product, so this is the length of the difference.
    return std::sqrt(d * d);
}

TEST_F(FitOperations, APipeSpansItsInliersAlongTheFittedAxis)
{
    Cloud* cloud = surfaceCloud(onCylinder);
    auto* pipe = dynamic_cast<PipeObject*>(fit(cloud, ArPIPE));
    ASSERT_NE(pipe, nullptr) << lastStatus();
    EXPECT_NEAR(pipe->getRadius(), 0.2, 1e-3);
    Vector start, end;
    pipe->getStartPoint(start, nullptr);
    pipe->getEndPoint(end, nullptr);
    // The ends are the lowest and highest inliers projected on the axis.
    const double low = std::min(start.z, end.z), high = std::max(start.z, end.z);
    // Which end is the start is left open, so the ends are compared by height: v = 0 gives z = 0.5
    // and v = 1 gives 0.5 + 1.5 = 2.0.
    EXPECT_NEAR(low, 0.5, 1e-3);
    EXPECT_NEAR(high, 2.0, 1e-3);
    // The axis is parallel to z, so x and y are the same at either end and checking the start is
    // enough.
    EXPECT_NEAR(start.x, 1.0, 1e-3);
    EXPECT_NEAR(start.y, 2.0, 1e-3);
    EXPECT_EQ(pipe->getHostNode(), view);
    EXPECT_EQ(cloud->getParentEntity(), pipe);
}

TEST_F(FitOperations, ASphereAndAConeFromTheirSurfaces)
{
    Cloud* ball = surfaceCloud([](double u, double v) {
        // The polar angle b runs from 0.1 pi to 0.9 pi, 18 to 162 degrees. This keeps clear of the
        // poles, where all the points of a row would fall together.
        const double a = 2 * pi * u, b = pi * (0.1 + 0.8 * v);
        return Vector(-1.0 + 0.5 * std::sin(b) * std::cos(a), 0.5 * std::sin(b) * std::sin(a), 3.0 + 0.5 * std::cos(b));
    });
    auto* sphere = dynamic_cast<SphereObject*>(fit(ball, ArSPHERE));
    ASSERT_NE(sphere, nullptr) << lastStatus();
    EXPECT_NEAR(sphere->getRadius(), 0.5, 1e-3);
    Vector centre;
    sphere->getCentre(centre, nullptr);
    EXPECT_LT(distance(centre, Vector(-1.0, 0.0, 3.0)), 1e-3);

    // A cone with its apex at the origin, the radius growing by 0.25 a metre
    // along y from 1 to 2 metres.
    Cloud* funnel = surfaceCloud([](double u, double v) {
        // t runs from 1 to 2, so the radius 0.25 * t runs from 0.25 to 0.5, the two radii expected
        // below.
        const double a = 2 * pi * u, t = 1.0 + v;
        return Vector(0.25 * t * std::cos(a), t, 0.25 * t * std::sin(a));
    });
    auto* cone = dynamic_cast<ConeObject*>(fit(funnel, ArCONE));
    ASSERT_NE(cone, nullptr) << lastStatus();
    // The fit may take either end as the start, so the radii are sorted before they are compared.
    const double small = std::min(cone->getStartRadius(), cone->getEndRadius());
    const double large = std::max(cone->getStartRadius(), cone->getEndRadius());
    EXPECT_NEAR(small, 0.25, 5e-3);
    EXPECT_NEAR(large, 0.5, 5e-3);
}

TEST_F(FitOperations, APlaneIsASlabOverTheInliersRectangle)
{
    // The plane z = 1 over x in 0..2, y in 0..1.
    Cloud* cloud = surfaceCloud([](double u, double v) { return Vector(2.0 * u, v, 1.0); });
    auto* plane = dynamic_cast<PlaneObject*>(fit(cloud, ArPLANE));
    ASSERT_NE(plane, nullptr) << lastStatus();
    Vector n;
    plane->getNormal(n, nullptr);
    // The fitted normal may point either way along z, so only its size is checked.
    EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-6);
    Vector centre;
    plane->getCentre(centre, nullptr);
    EXPECT_NEAR(centre.x, 1.0, 1e-3);
    EXPECT_NEAR(centre.y, 0.5, 1e-3);
}

TEST_F(FitOperations, ABoundaryWindingCounterClockwiseAboutTheNormalTurnedToTheViewer)
{
    // The corners run counter-clockwise when seen from positive z.
    const BoundaryPoint square[4] = {{Vector(0, 0, 0), 0}, {Vector(1, 0, 0), 0}, {Vector(1, 1, 0), 0}, {Vector(0, 1, 0), 0}};
    struct Case {
        Vector normal, viewer;
        bool counterClockwise;
        double turnedZ;
    };
    // In the second case the normal points away from the viewer and is turned to +z, about which
    // the corners run counter-clockwise. In the third the viewer is below, so +z is turned to -z
    // and the same corners run clockwise about it.
    const Case cases[] = {
        {Vector(0, 0, 1), Vector(0, 0, 5), true, 1.0},
        {Vector(0, 0, -1), Vector(0, 0, 5), true, 1.0},
        {Vector(0, 0, 1), Vector(0, 0, -5), false, -1.0},
    };
    for (const Case& c : cases) {
        // The call turns the normal in place, so it is given a copy and the table stays const. The
        // exact comparison of n.z works because turning only changes the sign.
        Vector n = c.normal;
        EXPECT_EQ(MCF::isBoundaryCounterClockwise(n, c.viewer, square, 4), c.counterClockwise);
        EXPECT_EQ(n.z, c.turnedZ);
    }
}

TEST_F(FitOperations, WithoutAnEquipmentGroupTheObjectIsColouredAsStructureAndJoinsTheStructureGroup)
{
    auto* structure = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "Steel", GbGROUP);
    window->getRootNode()->getObjectList().addTail(structure);
    // Only the structure slot is filled, so the fit has no equipment group to use.
    window->setActiveGroup(GcSTRUCTURE, structure);
    Cloud* cloud = surfaceCloud(onCylinder);
    ThreeDEntity* pipe = fit(cloud, ArPIPE);
    ASSERT_NE(pipe, nullptr) << lastStatus();
    EXPECT_EQ(pipe->getParentEntity(), structure);
    RGBColour c{};
    ASSERT_TRUE(pipe->getColour(c));
    EXPECT_DOUBLE_EQ(c.red, 1.0);
    EXPECT_DOUBLE_EQ(c.green, 0.5);
    EXPECT_DOUBLE_EQ(c.blue, 0.0);

    // With an equipment group active the next one joins it, uncoloured.
    auto* equipment = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "Tank", GbGROUP);
    window->getRootNode()->getObjectList().addTail(equipment);
    // The structure group stays active too, so the second pipe's parent shows that the equipment
    // group takes precedence when both are set.
    window->setActiveGroup(GcEQUIPMENT, equipment);
    ThreeDEntity* second = fit(surfaceCloud(onCylinder), ArPIPE);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getParentEntity(), equipment);
}

TEST_F(FitOperations, TheFitterTakesTheWindowsFittingValuesAndTheEntitysFixedParameters)
{
    // The five values all differ, so a value that reached the wrong field of the fitter would show
    // up below.
    window->inlierThreshold = 0.02;
    window->minimumInlierFraction = 0.4;
    window->trialFraction = 0.6;
    window->iterations = 7;
    window->convergenceRatio = 0.9;
    Cloud* cloud = surfaceCloud(onCylinder, 6, 4);
    // The UnFit is placed but not fitted, because setUpFitter() and retrieveCloudPoints() work on
    // the unfitted entity.
    UnFit* unfit = MCF::placeUnFit({cloud}, ArPIPE);
    ASSERT_NE(unfit, nullptr);
    std::unique_ptr<RobustFitter> f;
    ASSERT_EQ(MCF::setUpFitter(*unfit, f), 1);
    EXPECT_EQ(f->pointCount, 24);
    // These are compared exactly: the values are handed on without arithmetic. The window's
    // trialFraction arrives as maxOutlierFraction.
    EXPECT_EQ(f->inlierThreshold, 0.02);
    EXPECT_EQ(f->minInlierFraction, 0.4);
    EXPECT_EQ(f->maxOutlierFraction, 0.6);
    EXPECT_EQ(f->maxIterations, 7);
    EXPECT_EQ(f->convergenceRatio, 0.9);
    // A newly placed UnFit has no fixed parameters.
    EXPECT_EQ(f->fixedCount, 0);
    std::vector<Vector> points;
    ASSERT_EQ(MCF::retrieveCloudPoints(*unfit, points), 24);
    // The points come out in grid order, so the first is pixel (0, 0), or (1.2, 2.0, 0.5). The
    // tolerance covers their storage as floats.
    EXPECT_LT(distance(points[0], onCylinder(0, 0)), 1e-6);
}

TEST_F(FitOperations, AnEmptyCloudGivesNoFitAndTheActiveCloudGoesBack)
{
    auto* equipment = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "Tank", GbGROUP);
    window->getRootNode()->getObjectList().addTail(equipment);
    window->setActiveGroup(GcEQUIPMENT, equipment);
    // Built directly and not through surfaceCloud(), so it has no picked points.
    auto* empty = new Cloud(view, nullptr, "empty");
    view->getObjectList().addTail(empty);
    // fitActiveCloud() is given only the window and the type; the selection tells it which cloud
    // to fit.
    empty->setSelected(true);
    MCF::fitActiveCloud(window, ArPIPE);
    EXPECT_EQ(messages().back(), (std::pair<std::string, int>{"Fitting was unsuccessful.", 0}));
    EXPECT_NE(status->toPlainText().toStdString().find("No clouds or clouds are empty"), std::string::npos);
    // The failed fit leaves the cloud as it was: no parent, the same node, still selected. The
    // equipment group's zero count shows that no unfitted entity is left there either.
    EXPECT_EQ(empty->getParentEntity(), nullptr);
    EXPECT_EQ(empty->getHostNode(), view);
    EXPECT_TRUE(empty->isSelected());
    EXPECT_EQ(equipment->getChildren().count, 0);
}

TEST_F(FitOperations, AFittedActiveCloudIsOneUndoStep)
{
    auto* equipment = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "Tank", GbGROUP);
    window->getRootNode()->getObjectList().addTail(equipment);
    window->setActiveGroup(GcEQUIPMENT, equipment);
    Cloud* cloud = surfaceCloud(onCylinder);
    // Notes a state that already holds the cloud. Without it, the undo below would not have the
    // unfitted cloud as a state of its own to return to.
    window->noteHistoryState(1);
    cloud->setSelected(true);
    MCF::fitActiveCloud(window, ArPIPE);
    ASSERT_EQ(equipment->getChildren().count, 1) << lastStatus();
    EXPECT_NE(dynamic_cast<PipeObject*>(equipment->getChildren().head->element), nullptr);
    // A single undo must empty the group and a single redo must fill it again, so placing the
    // cloud and fitting it count as one step.
    ASSERT_LT(window->undo(), 0);
    EXPECT_EQ(equipment->getChildren().count, 0);
    window->redo();
    EXPECT_EQ(equipment->getChildren().count, 1);
}

TEST_F(FitOperations, AFlangeOrDishedEndNeedsItsParentPipe)
{
    Cloud* cloud = surfaceCloud(onCylinder, 6, 4);
    // The UnFit is placed as a pipe, so it doesn't hang under a parent pipe. Both fits then refuse
    // with null and write their own message as the last status line.
    UnFit* unfit = MCF::placeUnFit({cloud}, ArPIPE);
    ASSERT_NE(unfit, nullptr);
    EXPECT_EQ(MCF::fitFlangeObject(*unfit, 10), nullptr);
    EXPECT_EQ(lastStatus(), "The flange can't be implicitly linked to parent pipe");
    EXPECT_EQ(MCF::fitDishedEndObject(*unfit), nullptr);
    EXPECT_EQ(lastStatus(), "The dished-end can't be implicitly linked to parent pipe");
}

TEST_F(FitOperations, ADishedEndClosesTheNearerEndOfItsPipeWithTheFittedCrown)
{
    // A pipe of radius 0.3 along z from 0 to 2, and a cap of a sphere of
    // radius 0.6 beyond its upper end, centred on the axis.
    auto* pipe = new PipeObject(Vector(0, 0, 0), Vector(0, 0, 2), 0.3, view);
    view->getObjectList().addTail(pipe);
    // The depth of the cap whose rim has the pipe's radius: 0.6 - sqrt(0.36 - 0.09) = 0.0804.
    const double crown = 0.6, depth = crown - std::sqrt(crown * crown - 0.3 * 0.3);
    Cloud* cloud = surfaceCloud([&](double u, double v) {
        // At v = 0, b is 0, the top of the cap at z = 2.0804. At v = 1, cos(b) = 1 - 0.0804 / 0.6
        // = 0.866, so b is 30 degrees, the rim radius is 0.6 * 0.5 = 0.3 and z is 2.0, just where
        // the pipe ends.
        const double a = 2 * pi * u, b = std::acos(1.0 - v * depth / crown);
        return Vector(crown * std::sin(b) * std::cos(a), crown * std::sin(b) * std::sin(a),
                      2.0 - (crown - depth) + crown * std::cos(b));
    });
    // Must be set before placeUnFit(), which takes the picked pipe as the parent of the dished
    // end.
    pickAnswer() = pipe;
    UnFit* unfit = MCF::placeUnFit({cloud}, ArDISHED_END);
    ASSERT_NE(unfit, nullptr);
    EXPECT_EQ(unfit->getParentEntity(), pipe);
    // The steps of fit() are done by hand here, so that the parent can be checked between placing
    // and fitting.
    ASSERT_NE(MCF::confirmRefit(unfit), 0) << lastStatus();
    auto* head = dynamic_cast<DishedEndObject*>(cloud->getParentEntity());
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->getParentEntity(), pipe);
    EXPECT_NEAR(head->getCrownRadius(), crown, 1e-3);
}

}  // namespace

namespace {

TEST_F(FitOperations, AMeshIsReconstructedFromTheGatheredPointsAndNeedsTwentyOfThem)
{
    // The point count goes to standard output and not to the status field. Only one capture can be
    // open at a time, so each is read back before the next begins.
    testing::internal::CaptureStdout();
    // 19 x 1 points, one short of the twenty that a mesh needs.
    Cloud* few = surfaceCloud(onCylinder, 19, 1);
    UnFit* unfit = MCF::placeUnFit({few}, ArMESH);
    ASSERT_NE(unfit, nullptr);
    EXPECT_EQ(MCF::fitMeshObject(*unfit), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("\nNumber of points picked: 19\n"), std::string::npos);

    // A wall of 40 x 20 points, 2 cm apart, seen from in front.
    testing::internal::CaptureStdout();
    window->meshingFlag0 = false;
    window->meshingReal0 = 0.05;
    window->meshingFlag1 = false;
    // 40 columns have 39 gaps and 20 rows have 19, so the spacing is 0.78 / 39 = 0.38 / 19 = 0.02.
    Cloud* wall = surfaceCloud([](double u, double v) { return Vector(0.78 * u, 0.38 * v, 5.0); }, 40, 20);
    UnFit* wallFit = MCF::placeUnFit({wall}, ArMESH);
    ASSERT_NE(wallFit, nullptr);
    // The mesh is returned to the caller and the test owns it, so it is freed at the end of the
    // test.
    std::unique_ptr<Global3DEntity> mesh(MCF::fitMeshObject(*wallFit));
    // Read before the mesh is checked, so the capture is closed even when the fit fails and the
    // text can go into the failure message.
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(mesh, nullptr) << printed;
    EXPECT_NE(dynamic_cast<MeshObject*>(mesh.get()), nullptr);
    EXPECT_NE(printed.find("Number of points picked: 800"), std::string::npos);
    EXPECT_NE(printed.find("Number Of Triangles = "), std::string::npos);
}

}  // namespace

namespace {

TEST_F(FitOperations, AFlangeFitTellsEachOfItsTrialsAndStopsAfterTheLast)
{
    auto* pipe = new PipeObject(Vector(0, 0, 0), Vector(0, 0, 1), 0.1, view);
    view->getObjectList().addTail(pipe);
    // Points along a line off the pipe: no flange band fits them.
    Cloud* cloud = surfaceCloud([](double u, double v) { return Vector(2.0 + u, 0.01 * v, 3.0); }, 12, 2);
    pickAnswer() = pipe;
    UnFit* unfit = MCF::placeUnFit({cloud}, ArFLANGE);
    ASSERT_NE(unfit, nullptr);
    // Makes sure that the null results below come from the points and not from a missing parent
    // pipe.
    ASSERT_EQ(unfit->getParentEntity(), pipe);
    // Every line the status field is given, once each.
    std::vector<std::string> told;
    // Keeps the last line after each change of the text. A line equal to the one before is
    // dropped, as the signal may fire more than once for one line.
    QObject::connect(status.get(), &QTextEdit::textChanged, [&] {
        const std::string line = lastStatus();
        if (!line.empty() && (told.empty() || told.back() != line))
            told.push_back(line);
    });
    status->clear();
    // Emptied after the field, because clearing the field fires the signal too.
    told.clear();
    EXPECT_EQ(MCF::fitFlangeObject(*unfit, 10), nullptr);
    std::vector<std::string> expected;
    for (int i = 1; i <= 10; ++i)
        expected.push_back("Trial number " + std::to_string(i) + "...");
    // The whole lists are compared, so a missing trial, an eleventh one or any other message fails
    // the test.
    EXPECT_EQ(told, expected);
    // Below two trials a single attempt says nothing.
    status->clear();
    told.clear();
    EXPECT_EQ(MCF::fitFlangeObject(*unfit, 1), nullptr);
    EXPECT_TRUE(told.empty());
}

TEST_F(FitOperations, UnderTheStructureTaskAPlaneNeedsOnlyAStructureGroup)
{
    // Keeps the former entry, which is put back straight after the first fit: the second half
    // needs another task, and a failing ASSERT would skip a later restore.
    const CurrentTaskEntry previous = setCurrentTaskEntry([] { return std::string("Structure"); });
    auto* structure = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "Steel", GbGROUP);
    window->getRootNode()->getObjectList().addTail(structure);
    window->setActiveGroup(GcSTRUCTURE, structure);
    Cloud* cloud = surfaceCloud([](double u, double v) { return Vector(2.0 * u, v, 1.0); });
    cloud->setSelected(true);
    // An answer is ready in case a question comes up; the empty questions() below shows that none
    // did.
    buttonAnswers() = {2};
    MCF::fitActiveCloud(window, ArPLANE);
    setCurrentTaskEntry(previous);
    EXPECT_TRUE(questions().empty());
    ASSERT_EQ(structure->getChildren().count, 1) << lastStatus();
    EXPECT_NE(dynamic_cast<PlaneObject*>(structure->getChildren().head->element), nullptr);

    // Under another task the equipment group is asked for; "Activate" ends
    // the fit with no step noted.
    Cloud* next = surfaceCloud([](double u, double v) { return Vector(2.0 * u, v, 4.0); });
    next->setSelected(true);
    // Counted after the cloud is made, so that only the fit could change the number.
    const int states = window->getNamedStateCount();
    buttonAnswers() = {2};
    MCF::fitActiveCloud(window, ArPLANE);
    // Just one question is expected, even though the structure group is still active.
    EXPECT_EQ(questions(), std::vector<std::string>{"First create a new equipment group, or activate an existing one"});
    EXPECT_EQ(window->getNamedStateCount(), states);
    EXPECT_EQ(next->getParentEntity(), nullptr);
}

}  // namespace

namespace {

TEST_F(FitOperations, ABendBetweenItsNeighbourPipesIsFittedWithoutPicks)
{
    // Two pipes of radius 0.1 meeting at a right angle, and the points of a
    // quarter torus of bend radius 0.5 joining them.
    auto* run = new GenericGroupObjectL(view, nullptr, 0, ArCOMPOSITE_GROUP, "Run", GbGROUP);
    view->getObjectList().addTail(run);
    auto* first = new PipeObject(Vector(-2, 0, 0), Vector(0, 0, 0), 0.1, view);
    view->getObjectList().addTail(first);
    first->reparent(view, run, nullptr);
    const double bendRadius = 0.5, tube = 0.1;
    Cloud* cloud = surfaceCloud([&](double u, double v) {
        // phi runs from 4.5 to 85.5 degrees, so the points stop a little short of both pipes.
        const double phi = 0.5 * pi * (0.05 + 0.9 * v), theta = 2 * pi * u;
        // At phi = 0 this is (0, -1, 0) and the spine is at (0, 0, 0), where the first pipe ends.
        // At 90 degrees it is (1, 0, 0) and the spine is at (0.5, 0.5, 0), where the second pipe
        // starts.
        const Vector radial(std::sin(phi), -std::cos(phi), 0.0);
        const Vector spine = Vector(0, bendRadius, 0) + bendRadius * radial;
        return spine + tube * (std::cos(theta) * radial + std::sin(theta) * Vector(0, 0, 1));
    },
                                24, 16);
    UnFit* unfit = MCF::placeUnFit({cloud}, ArBEND);
    ASSERT_NE(unfit, nullptr);
    // The order of the moves matters: the UnFit joins the run after the first pipe and before the
    // second, so its neighbours in the group are the two pipes it has to join.
    unfit->reparent(view, run, nullptr);
    auto* second = new PipeObject(Vector(0.5, 0.5, 0), Vector(0.5, 2.5, 0), 0.1, view);
    view->getObjectList().addTail(second);
    second->reparent(view, run, nullptr);
    ASSERT_EQ(run->getChildren().count, 3);
    // A pick would give nothing, so the pipes can only come from the group.
    pickAnswer() = nullptr;
    std::unique_ptr<Global3DEntity> bend(MCF::fitBendObject(*unfit, 10));
    ASSERT_NE(bend, nullptr) << lastStatus();
    EXPECT_NE(bend->getAcisEntity(), nullptr);
    // The pipes now end where the bend begins and ends, each keeping its
    // direction: the first pipe's end and the second's start meet the bend.
    Vector start1, end1, start2, end2;
    first->getStartPoint(start1, nullptr);
    first->getEndPoint(end1, nullptr);
    second->getStartPoint(start2, nullptr);
    second->getEndPoint(end2, nullptr);
    // The far ends must stay put, hence the tight tolerance; the ends at the bend follow the
    // fitted bend and are given 0.02.
    EXPECT_LT(distance(start1, Vector(-2, 0, 0)), 1e-6);
    EXPECT_LT(distance(end1, Vector(0, 0, 0)), 0.02);
    EXPECT_LT(distance(start2, Vector(0.5, 0.5, 0)), 0.02);
    EXPECT_LT(distance(end2, Vector(0.5, 2.5, 0)), 1e-6);
}

}  // namespace

namespace {

// The outline of a cloud drawn at z = 3 and seen from (1, 0.5, 5): its rays
// meet the plane z = 1 in the square x, y in 0 .. 1.
std::unique_ptr<SelectionOutline> outlineOverTheLeftHalf()
{
    auto outline = std::make_unique<SelectionOutline>();
    // The corners lie halfway between the viewer at z = 5 and the plane z = 1, so their offsets
    // from the viewer double: (0.5, 0.25) lands at x = 1 + 2 * (0.5 - 1) = 0 and y = 0.5 + 2 *
    // (0.25 - 0.5) = 0.
    outline->points = {Vector(0.5, 0.25, 3), Vector(1, 0.25, 3), Vector(1, 0.75, 3), Vector(0.5, 0.75, 3)};
    outline->viewerPosition = Vector(1, 0.5, 5);
    return outline;
}

TEST_F(FitOperations, APlaneOfOneCloudIsBoundedByItsOutlineSeenFromItsViewer)
{
    const Surface flat = [](double u, double v) { return Vector(2.0 * u, v, 1.0); };
    Cloud* cloud = surfaceCloud(flat);
    // The cloud takes over the outline, which must be set before the fit that reads it.
    cloud->setPickPolygon(outlineOverTheLeftHalf().release());
    auto* plane = dynamic_cast<PlaneObject*>(fit(cloud, ArPLANE));
    ASSERT_NE(plane, nullptr) << lastStatus();
    Vector centre;
    plane->getCentre(centre, nullptr);
    // The inliers' rectangle would give x = 1.0, and the outline taken without the viewer's
    // perspective 0.75. Only the projected outline gives 0.5.
    EXPECT_NEAR(centre.x, 0.5, 1e-3);
    EXPECT_NEAR(centre.y, 0.5, 1e-3);
    EXPECT_NEAR(centre.z, 1.0, 2e-3);

    // Two clouds take the inliers' rectangle, outlines or not.
    Cloud* a = surfaceCloud(flat);
    Cloud* b = surfaceCloud(flat);
    // Each cloud gets an outline of its own, since each takes over the one it is given.
    a->setPickPolygon(outlineOverTheLeftHalf().release());
    b->setPickPolygon(outlineOverTheLeftHalf().release());
    UnFit* unfit = MCF::placeUnFit({a, b}, ArPLANE);
    ASSERT_NE(unfit, nullptr);
    // (Their fitted normal is -z but for rounding noise.)
    ASSERT_NE(MCF::confirmRefit(unfit), 0);
    auto* both = dynamic_cast<PlaneObject*>(a->getParentEntity());
    ASSERT_NE(both, nullptr);
    both->getCentre(centre, nullptr);
    // Back at 1.0, the middle of the full 0..2 range, so neither outline was used.
    EXPECT_NEAR(centre.x, 1.0, 1e-3);
    EXPECT_NEAR(centre.y, 0.5, 1e-3);
}

}  // namespace

namespace {

TEST_F(FitOperations, CloudsOfTwoNodesAreGatheredInTheFrameOfTheNodeTheyShare)
{
    auto* shifted = new RotVkNode(window, window->getRootNode(), "ViewNode");
    shifted->setName("Shifted");
    // Moves the node by 10 along x, which tells its points from those of the plain node in the
    // shared frame.
    shifted->setFullTransform(Vector(0, 0, 0), Vector(10, 0, 0));
    auto* plain = new RotVkNode(window, window->getRootNode(), "ViewNode");
    plain->setName("Plain");
    const Surface flat = [](double u, double v) { return Vector(u, v, 0.0); };
    Cloud* a = surfaceCloud(flat, 3, 2, shifted);
    Cloud* b = surfaceCloud(flat, 3, 2, plain);
    UnFit* unfit = MCF::placeUnFit({a, b}, ArPLANE);
    ASSERT_NE(unfit, nullptr);
    // The two nodes have only the root in common, so the UnFit is hosted there.
    EXPECT_EQ(unfit->getHostNode(), window->getRootNode());
    std::vector<Vector> points;
    ASSERT_EQ(MCF::retrieveCloudPoints(*unfit, points), 12);
    EXPECT_LT(distance(points[0], Vector(10, 0, 0)), 1e-5);
    // Index 5 is row 1, column 2 of the first 3 x 2 grid: (1, 1, 0) in its own node and (11, 1, 0)
    // in the root's. The second cloud follows from index 6, unshifted.
    EXPECT_LT(distance(points[5], Vector(11, 1, 0)), 1e-5);
    EXPECT_LT(distance(points[6], Vector(0, 0, 0)), 1e-5);
    EXPECT_LT(distance(points[11], Vector(1, 1, 0)), 1e-5);
}

}  // namespace
