/*
 * Checks the fitting of pipes to traces over synthetic scans, where the radius and position of
 * each cylinder are known beforehand. Two picked pixels become a trace, traceSpine fills its
 * spine, and the fit reads that spine, so tracing has to come first. The early cases call the
 * geometric steps directly; the fixture's cases run the whole fit in a model window and look at
 * the pipes made, the log and the messages. Message boxes and the size chooser are replaced by
 * functions that record their calls in variables shared by the cases, which are reset before use.
 */
#include <gtest/gtest.h>

#include <QTextEdit>

#include <cmath>
#include <string>
#include <vector>

#include "modeller/bubble/BubblePipeFit.h"
#include "modeller/bubble/BubblePipeTracing.h"
#include "modeller/bubble/tests/BubbleTraceFixture.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/entities/tests/window/CloudFixture.h"
#include "modeller/shell/MeasurementLogText.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/ProcessFlags.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/view3d/MeasuringRecords.h"

namespace {

constexpr double degree = 3.14159265358979323846 / 180;

// A pipe of the radius along the direction through centre, before a wall
// 1 m behind it, in 0.05 degree pixels.
SyntheticTraceScan pipeScan(double radius, const Vector& centre = Vector(0, 3, 0), const Vector& axis = Vector(1, 0, 0))
{
    // With the default centre the axis is at y = 3 and the wall at y = 4. Both shapes are added
    // before cast() runs, since the cast works on what the scan then holds.
    SyntheticTraceScan scan(-20, 20, -25, 25, 0.05);
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), centre.y + 1});
    scan.cylinders.push_back(TraceCylinder{centre, unitVector(axis), radius});
    scan.cast();
    return scan;
}

// The trace of a pipe between the front points at +-half along it.
struct TracedPipe {
    // The trace keeps the address of this scan, so the scan is declared first: it is built before
    // the trace and destroyed after it. For the same reason a TracedPipe has to stay where it was
    // constructed.
    SyntheticTraceScan scan;
    std::unique_ptr<Delta<int>> delta;
    TracedPipe(double radius, double half) : scan(pipeScan(radius))
    {
        // The picks lie on the side facing the scanner, one radius before the axis: radius 0.05
        // puts them at y = 2.95, and half = 0.5 at x = -0.5 and 0.5.
        delta = std::make_unique<Delta<int>>(scan.pixelOf(Vector(-half, 3 - radius, 0)),
                                             scan.pixelOf(Vector(half, 3 - radius, 0)), &scan);
        delta->traceSpine(3, 0.25);
    }
};

// Each message is stored with its kind instead of opening a box that would wait for a click. A
// null text is stored as empty, because a std::string can't be built from null.
std::vector<std::pair<std::string, int>> shownMessages;
int recordMessage(const char* text, int kind)
{
    shownMessages.emplace_back(text ? text : "", kind);
    return 1;
}

}  // namespace

TEST(BubblePipeFit, DirectionsNearAnAxisSnapToItOthersKeepTheirs)
{
    // The limit is the caller's: with 15 degrees a tilt of 10 snaps and 20 does not, with 20
    // degrees 19 snaps and 21 does not. The sign is kept, so a direction near -y becomes -y and
    // not +y.
    struct Case {
        Vector direction;
        double angle;
        Vector expected;
    } cases[] = {
        {Vector(std::sin(10 * degree), 0, std::cos(10 * degree)), 15, Vector(0, 0, 1)},
        {Vector(std::sin(20 * degree), 0, std::cos(20 * degree)), 15, Vector(std::sin(20 * degree), 0, std::cos(20 * degree))},
        {Vector(0, -std::cos(5 * degree), std::sin(5 * degree)), 15, Vector(0, -1, 0)},
        {Vector(-std::cos(19 * degree), std::sin(19 * degree), 0), 20, Vector(-1, 0, 0)},
        {Vector(-std::cos(21 * degree), std::sin(21 * degree), 0), 20, Vector(-std::cos(21 * degree), std::sin(21 * degree), 0)},
    };
    for (const Case& c : cases) {
        const Vector got = snapDirectionToAxis(c.direction, c.angle);
        EXPECT_NEAR(got.x, c.expected.x, 1e-12);
        EXPECT_NEAR(got.y, c.expected.y, 1e-12);
        EXPECT_NEAR(got.z, c.expected.z, 1e-12);
    }
}

TEST(BubblePipeFit, AStandardSizeWithinAFifthOfTheFittedOneIsAccepted)
{
    // The accepted values fit a difference of under a fifth of the larger size. 0.1249 passes
    // although it is 24.9% above 0.100, since 0.0249 / 0.1249 is 19.9%; 0.0801 passes with 0.0199
    // / 0.100; 0.079 fails with 21%.
    EXPECT_TRUE(standardDiameterAgrees(0.100, 0.1143));
    EXPECT_FALSE(standardDiameterAgrees(0.100, 0.1413));
    EXPECT_TRUE(standardDiameterAgrees(0.100, 0.1249));
    EXPECT_TRUE(standardDiameterAgrees(0.100, 0.0801));
    EXPECT_FALSE(standardDiameterAgrees(0.100, 0.079));
    // A fitted size of zero agrees with no standard size.
    EXPECT_FALSE(standardDiameterAgrees(0.0, 0.1));
}

TEST(BubblePipeFit, TheCorridorWidensByFifteenPercentUntilItHoldsThePipe)
{
    TracedPipe pipe(0.05, 0.5);
    Delta<int>& d = *pipe.delta;
    // Enough spine points for a fit, and it also makes front() and back() valid below.
    ASSERT_GT(d.spine.size(), 40u);
    const Vector p = d.spine.front().position, q = d.spine.back().position;
    PipeCorridorFit fit;
    ASSERT_TRUE(fitPipeCorridor(d, p, unitVector(p - q), vectorLength(Vector(0, 3, 0)), fit));
    EXPECT_NEAR(fit.radius, 0.05, 0.003);
    // Each width is the one before times 1.15, from 0.03 on. The next would be 0.0525, but the fit
    // has already settled at 0.0456.
    const std::vector<double> expected = {0.03, 0.0345, 0.039675, 0.04562625};
    ASSERT_EQ(fit.corridors.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(fit.corridors[i], expected[i], 1e-12);
    // The axis lies along the pipe, through its centre line.
    const Vector u = unitVector(fit.end - fit.start);
    // The absolute value is taken because the axis may run either way along the pipe.
    EXPECT_GT(std::fabs(u.x), 0.999);
    EXPECT_NEAR(distanceFromLine(Vector(0, 3, 0), fit.start, u), 0, 0.003);

    // Held to a standard diameter the radius is that size.
    PipeCorridorFit held;
    // The tight tolerance shows that the radius is set to 0.05715 and not fitted again: the free
    // fit above lies within 3 mm of 0.05.
    ASSERT_TRUE(refitPipeToDiameter(d, fit, 3.0, 0.1143, held));
    EXPECT_NEAR(held.radius, 0.1143 / 2, 1e-9);
}

TEST(BubblePipeFit, AWidePipeStopsTheCorridorAtAQuarterMetre)
{
    TracedPipe pipe(0.3, 0.8);
    Delta<int>& d = *pipe.delta;
    ASSERT_FALSE(d.spine.empty());
    const Vector p = d.spine.front().position, q = d.spine.back().position;
    PipeCorridorFit fit;
    // The fit still succeeds although the corridor stays narrower than the pipe's radius of 0.3.
    ASSERT_TRUE(fitPipeCorridor(d, p, unitVector(p - q), 3.0, fit));
    ASSERT_FALSE(fit.corridors.empty());
    // The last width tried is the greatest step below 0.25. Starting from 0.03, that is 0.2441
    // after fifteen widenings; a sixteenth would give 0.2807.
    EXPECT_LT(fit.corridors.back(), 0.25);
    EXPECT_GE(fit.corridors.back() * 1.15, 0.25);
}

TEST(BubblePipeFit, AConstrainedPipeTenDegreesOffTheVerticalBecomesVertical)
{
    PipeCorridorFit fit;
    // The two tilts lie on either side of 15 degrees: the first is turned upright, the second
    // keeps its direction.
    for (double tilt : {10.0, 20.0}) {
        const Vector u(std::sin(tilt * degree), 0, std::cos(tilt * degree));
        fit.start = Vector(1, 2, 0);
        fit.end = fit.start + u;
        // The ends are 2 m apart, and their middle is not the start of the fitted axis. So the
        // checks can tell that the pipe turns about its own middle and keeps its length.
        const Vector s = fit.start - 0.5 * u, e = fit.start + 1.5 * u;
        Vector a, b;
        pipeEndsOnAxis(s, e, fit, true, nullptr, a, b);
        const Vector mid = 0.5 * (s + e);
        EXPECT_NEAR(vectorLength(0.5 * (a + b) - mid), 0, 1e-12) << tilt;
        EXPECT_NEAR(vectorLength(b - a), 2.0, 1e-12) << tilt;
        const Vector dir = unitVector(b - a);
        if (tilt < 15)
            EXPECT_NEAR(dir.z, 1.0, 1e-12);
        else
            EXPECT_NEAR(dir.x, u.x, 1e-12);
    }
    // Without constraints the ends are only taken onto the axis.
    fit.start = Vector(0, 0, 0);
    // The fitted axis is 1 m long but counts as an endless line: (2, -0.1, 0) goes to (2, 0, 0),
    // beyond the fit's end, and is not held back to it.
    fit.end = Vector(1, 0, 0);
    Vector a, b;
    pipeEndsOnAxis(Vector(0.2, 0.1, 0.3), Vector(2, -0.1, 0), fit, false, nullptr, a, b);
    EXPECT_NEAR(vectorLength(a - Vector(0.2, 0, 0)), 0, 1e-12);
    EXPECT_NEAR(vectorLength(b - Vector(2, 0, 0)), 0, 1e-12);
}

TEST(BubblePipeFit, TheOutlineLiesBesideThePipeAsSeenFromTheScanner)
{
    Vector c[4];
    pipeOutlineCorners(Vector(-1, 5, 0), Vector(1, 5, 0), 0.1, c);
    // Looking along y at a pipe along x, the sides are above and below.
    EXPECT_NEAR(std::fabs(c[0].z), 0.1, 1e-12);
    EXPECT_NEAR(c[0].z, c[1].z, 1e-12);
    EXPECT_NEAR(c[2].z, -c[0].z, 1e-12);
    EXPECT_NEAR(c[0].x, -1, 1e-12);
    // The last corner is at the pipe's far end, not back beside the first. The corners thus go
    // start and end on one side, then start and end on the other, and do not run round the
    // rectangle.
    EXPECT_NEAR(c[3].x, 1, 1e-12);
}

TEST(BubblePipeFit, TheReportGivesBothCentrePointsAndTheDiameterWhenAsked)
{
    // The coordinates, size and unit arrive as finished text and are put into the lines unchanged.
    const auto lines = pipeReportLines("1, 2, 3", "4, 5, 6", true, "0.1000", "m");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "<qt><b><u>Measure pipe</u></b></qt>");
    EXPECT_EQ(lines[1], "<qt>      <i>Centre Point Start: = </i> [1, 2, 3]</qt>");
    EXPECT_EQ(lines[2], "<qt>      <i>Centre Point End: = </i> [4, 5, 6]</qt>");
    EXPECT_EQ(lines[3], "<qt><b><i>Pipe Diameter: = </i></b>0.1000 m</qt>");
    // Without the flag the diameter line is left out altogether, leaving the title and the two
    // centre points.
    EXPECT_EQ(pipeReportLines("a", "b", false, "", "").size(), 3u);
}

class BubblePipeFitModel : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        shownMessages.clear();
        // The former message function is kept so that TearDown can put it back for other tests in
        // the process.
        previous = setMessageBoxEntry(recordMessage);
        log = new MeasurementLogText;
        registerMeasurementLog(log, nullptr);
        // This flag is global and would turn pipes near an axis onto it, so it is cleared before
        // and after each case.
        pipeworkFitConstraints = false;
    }
    void TearDown() override
    {
        // The log is unregistered before it is deleted, so that no report can reach a dead widget.
        registerMeasurementLog(nullptr, nullptr);
        delete log;
        setMessageBoxEntry(previous);
        pipeworkFitConstraints = false;
        CloudTest::TearDown();
    }
    // Counts the pipes directly in the node's own list; it does not go down into groups.
    int pipesOf(RotVkNode* node)
    {
        int n = 0;
        for (Node<ThreeDEntity>* at = node->getObjectList().head; at; at = at->next)
            n += dynamic_cast<PipeObject*>(at->element) != nullptr;
        return n;
    }
    MessageBoxEntry previous = nullptr;
    MeasurementLogText* log = nullptr;
};

TEST_F(BubblePipeFitModel, AFittedPipeIsMadeInTheScanNodeAndReported)
{
    TracedPipe pipe(0.05, 0.5);
    PipeFitPlace place;
    place.window = window;
    place.node = view;
    // Asks for the diameter line, which the log is checked for below.
    place.withDiameter = true;
    double standard = 0, nominal = 0;
    std::string name;
    ThreeDEntity* made = fitPipeFromTrace(*pipe.delta, place, standard, nominal, 1, name);
    ASSERT_NE(made, nullptr);
    auto* p = dynamic_cast<PipeObject*>(made);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pipesOf(view), 1);
    Vector s, e;
    p->getStartPoint(s, nullptr);
    p->getEndPoint(e, nullptr);
    // The pipe's length follows the traced spine to within 2 cm, whichever end is the start.
    EXPECT_NEAR(std::fabs(s.x - e.x), vectorLength(pipe.delta->spine.front().position - pipe.delta->spine.back().position), 0.02);
    // The ends lie on the centre line at y = 3, not on the traced surface at y = 2.95.
    EXPECT_NEAR(s.y, 3, 0.005);
    EXPECT_NEAR(s.z, 0, 0.005);
    const QString text = log->toPlainText();
    EXPECT_TRUE(text.contains("Measure pipe"));
    EXPECT_TRUE(text.contains("Centre Point Start: ="));
    EXPECT_TRUE(text.contains("Pipe Diameter: ="));
    EXPECT_TRUE(shownMessages.empty());
}

TEST_F(BubblePipeFitModel, EqualPicksOrAShortPipeMakeNothing)
{
    SyntheticTraceScan scan = pipeScan(0.05);
    const TracePixel s = scan.pixelOf(Vector(0, 2.95, 0));
    // Both picks are the same pixel, so there is no stretch of pipe to trace and the fit gives up
    // with a message.
    Delta<int> same(s, s, &scan);
    same.traceSpine(3, 0.25);
    PipeFitPlace place;
    place.window = window;
    place.node = view;
    double standard = 0, nominal = 0;
    std::string name;
    EXPECT_EQ(fitPipeFromTrace(same, place, standard, nominal, 1, name), nullptr);
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0].first, "Insufficient data. Fitting aborted!");
    EXPECT_EQ(shownMessages[0].second, 7);

    // Ends 15 mm apart: traced and fitted, but too short for a pipe.
    Delta<int> shortPipe(scan.pixelOf(Vector(-0.0075, 2.95, 0)), scan.pixelOf(Vector(0.0075, 2.95, 0)), &scan);
    shortPipe.traceSpine(3, 0.25);
    // With a spine present, the refusal that follows can't be put down to a lack of traced points.
    ASSERT_FALSE(shortPipe.spine.empty());
    EXPECT_EQ(fitPipeFromTrace(shortPipe, place, standard, nominal, 1, name), nullptr);
    EXPECT_EQ(pipesOf(view), 0);
}

TEST_F(BubblePipeFitModel, AKnownStandardDiameterIsTakenByTheNextPipe)
{
    TracedPipe pipe(0.05, 0.5);
    PipeFitPlace place;
    place.window = window;
    place.node = view;
    // A diameter that is not zero on entry is one already chosen. It is passed by reference and
    // has to come back unchanged for the next pipe of the run.
    double standard = 0.1143, nominal = 0;
    std::string name;
    ThreeDEntity* made = fitPipeFromTrace(*pipe.delta, place, standard, nominal, 1, name);
    ASSERT_NE(made, nullptr);
    // No run group with a size: the fitted size is not checked against it.
    EXPECT_TRUE(shownMessages.empty());
    EXPECT_EQ(standard, 0.1143);
}

namespace {

int chooserCalls = 0;
// Takes the place of the size dialog and answers at once. It leaves the double alone, so the
// diameter of 0.1143 that the insulated case expects can only come from the "da+" part of the
// text.
bool chooseTestPipe(threeDrawClass_c*, std::string& sizeText, double&)
{
    ++chooserCalls;
    sizeText = "da+0.1143-s+0.006";
    return true;
}

// Two pipes along x, 3 m ahead, at heights 0 and 0.4, of radius 0.05.
SyntheticTraceScan twoPipeScan()
{
    // The two pipes leave a gap of 0.3 m between their surfaces, far more than the corridor widths
    // that a pipe of this radius needs.
    SyntheticTraceScan scan(-20, 20, -25, 25, 0.05);
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), 4});
    scan.cylinders.push_back(TraceCylinder{Vector(0, 3, 0), Vector(1, 0, 0), 0.05});
    scan.cylinders.push_back(TraceCylinder{Vector(0, 3, 0.4), Vector(1, 0, 0), 0.05});
    scan.cast();
    return scan;
}

// The way points get a column and row but no frame, so the cases hand buildPipeRunOver their own
// functions for finding a pick's scan and for telling whether two picks belong together.
Object* addObject(MeasuringLineDataT& line, int kind, std::initializer_list<TracePixel> picks)
{
    auto* object = new Object(kind);
    for (const TracePixel& p : picks) {
        auto* w = new WayPoint(true);
        w->x = p.column;
        w->y = p.row;
        object->addWayPoint(w);
    }
    line.objects.addTail(object);
    return object;
}

}  // namespace

TEST_F(BubblePipeFitModel, APipeRunAsksForASizeOnceUntilABreak)
{
    SyntheticTraceScan scan = twoPipeScan();
    chooserCalls = 0;
    // The chooser is a shared variable. It is put back right after the run and before the
    // assertions, as a failed ASSERT leaves the test at once.
    StandardPipeChooser saved = standardPipeChooser();
    standardPipeChooser() = chooseTestPipe;
    MeasuringLineDataT line;
    const auto lower = [&](double x) { return scan.pixelOf(Vector(x, 2.95, 0)); };
    const auto upper = [&](double x) { return scan.pixelOf(Vector(x, 2.95, 0.4)); };
    addObject(line, 1, {lower(-0.6), lower(-0.1)});
    addObject(line, 1, {upper(0.1), upper(0.6)});
    // An object of kind 0 without picks is the break: the size chosen before it no longer holds
    // for the pipes after it.
    addObject(line, 0, {});
    addObject(line, 1, {lower(0.2), lower(0.7)});
    addObject(line, 3, {lower(0.75), lower(0.8)});  // an elbow between a pipe and a flange
    // A flange outline on the wall; one pick lies off the scan.
    addObject(line, 4, {scan.pixelOf(Vector(0.6, 4, -0.3)), scan.pixelOf(Vector(1.0, 4, -0.3)), scan.pixelOf(Vector(1.0, 4, 0.1)), TracePixel{5000, 10}, scan.pixelOf(Vector(0.6, 4, 0.1))});
    PipeFitPlace place;
    place.window = window;
    place.node = view;
    place.measureKind = 5;
    // The first function gives the scan of a way point, the second says whether two way points are
    // in the same bubble; here both accept everything.
    const PipeRunResult run = buildPipeRunOver([&](const WayPoint*) -> TraceScan* { return &scan; },
                                               [](const WayPoint*, const WayPoint*) { return true; }, place, line);
    standardPipeChooser() = saved;
    // The first pipe asks, the second takes over its size, and the pipe after the break asks
    // again.
    EXPECT_EQ(chooserCalls, 2);
    // There is one entry per object, in order, so entries stay aligned with the line; the break
    // and the elbow leave null ones.
    ASSERT_EQ(run.perObject.size(), 6u);
    EXPECT_NE(run.perObject[0], nullptr);
    EXPECT_NE(run.perObject[1], nullptr);
    EXPECT_EQ(run.perObject[2], nullptr);
    EXPECT_NE(run.perObject[3], nullptr);
    EXPECT_EQ(run.perObject[4], nullptr);
    EXPECT_EQ(run.created.size(), 3u);
    // The outline still gives its plane although the pick at column 5000 is off the scan: the
    // other four mark a 0.4 m square on the wall at y = 4.
    EXPECT_EQ(run.planes, 1);
    EXPECT_EQ(pipesOf(view), 3);
}

TEST_F(BubblePipeFitModel, PicksInDifferentBubblesAreNotTraced)
{
    SyntheticTraceScan scan = twoPipeScan();
    MeasuringLineDataT line;
    addObject(line, 1, {scan.pixelOf(Vector(-0.6, 2.95, 0)), scan.pixelOf(Vector(-0.1, 2.95, 0))});
    PipeFitPlace place;
    place.window = window;
    place.node = view;
    // The same two picks give a pipe in the run above; here the second function alone keeps them
    // from being traced.
    const PipeRunResult run = buildPipeRunOver([&](const WayPoint*) -> TraceScan* { return &scan; },
                                               [](const WayPoint*, const WayPoint*) { return false; }, place, line);
    EXPECT_TRUE(run.created.empty());
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0].first, "Insufficient data. Fitting aborted!");
}

TEST_F(BubblePipeFitModel, AStandardSizeMoreThanAFifthOffTheFittedSizeCancelsThePipe)
{
    auto* run = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "Run", GbGROUP);
    window->getRootNode()->getObjectList().addTail(run);
    // The size on the active run group is what brings in the check against the fitted size;
    // without such a group the same diameter is taken unchecked.
    run->setAttributeMap({{"PipeD", "4"}});
    ASSERT_EQ(run->getAttribute("PipeD"), "4");
    window->setActiveGroup(GcPIPEWORK, run);
    PipeFitPlace place;
    place.window = window;
    place.node = view;
    // Against a fitted size of about 0.1, 0.1143 differs by 12.5% of the larger size and is kept,
    // while 0.1413 differs by 29% and is refused.
    for (const auto& [standard, kept] : {std::pair{0.1143, true}, std::pair{0.1413, false}}) {
        shownMessages.clear();
        TracedPipe pipe(0.05, 0.5);
        double diameter = standard, nominal = 0;
        std::string name;
        ThreeDEntity* made = fitPipeFromTrace(*pipe.delta, place, diameter, nominal, 1, name);
        EXPECT_EQ(made != nullptr, kept) << standard;
        if (kept) {
            EXPECT_TRUE(shownMessages.empty());
        } else {
            ASSERT_EQ(shownMessages.size(), 1u);
            EXPECT_NE(shownMessages[0].first.find("more than 20% difference. Pipe fitting cancelled"), std::string::npos);
            // A find result of 0 means that the message begins with the fitted size.
            EXPECT_EQ(shownMessages[0].first.rfind("Fitted size: ", 0), 0u);
            EXPECT_EQ(shownMessages[0].second, 0);
        }
    }
    // The one pipe is from the first pass; the cancelled fit left none behind in the node.
    EXPECT_EQ(pipesOf(view), 1);
    window->setActiveGroup(GcPIPEWORK, nullptr);
}

TEST_F(BubblePipeFitModel, AnInsulatedRunNamesTheFittedRadiusAndDoesNotRefit)
{
    auto* run = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "Run", GbGROUP);
    window->getRootNode()->getObjectList().addTail(run);
    run->setAttributeMap({{"InsThick", "Yes"}});
    // Makes sure that the attribute really gives the run a thickness, as the naming checked below
    // depends on it.
    ASSERT_GT(run->getInsulationThickness(), 0);
    window->setActiveGroup(GcPIPEWORK, run);
    StandardPipeChooser saved = standardPipeChooser();
    standardPipeChooser() = chooseTestPipe;
    chooserCalls = 0;
    PipeFitPlace place;
    place.window = window;
    place.node = view;
    place.measureKind = 5;
    TracedPipe pipe(0.05, 0.5);
    double diameter = 0, nominal = 0;
    std::string name;
    ThreeDEntity* made = fitPipeFromTrace(*pipe.delta, place, diameter, nominal, 1, name);
    standardPipeChooser() = saved;
    window->setActiveGroup(GcPIPEWORK, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(chooserCalls, 1);
    // The chosen size comes back to the caller even though the pipe is not fitted again to it.
    EXPECT_DOUBLE_EQ(diameter, 0.1143);
    const std::string prefix = "da+0.1143-s+0.006-fr+";
    ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
    const std::string radius = name.substr(prefix.size());
    // Two characters for "0." and eight decimals.
    ASSERT_EQ(radius.size(), 10u) << radius;  // 0.xxxxxxxx
    // The fitted radius, not the standard one.
    EXPECT_NEAR(std::atof(radius.c_str()), 0.05, 0.003);
}

TEST_F(BubblePipeFitModel, AStandardPipeInAModelWithoutAPipeStandardIsRefused)
{
    window->setModelStandard(7, "No standard set");
    TracedPipe pipe(0.05, 0.5);
    PipeFitPlace place;
    place.window = window;
    place.node = view;
    double diameter = 0, nominal = 0;
    std::string name;
    // The 2 asks for a standard pipe, unlike the 1 in the other cases, and the model has no
    // standard to take a size from.
    EXPECT_EQ(fitPipeFromTrace(*pipe.delta, place, diameter, nominal, 2, name), nullptr);
    EXPECT_EQ(pipesOf(view), 0);
    // A plain pipe in the same model is made.
    EXPECT_NE(fitPipeFromTrace(*pipe.delta, place, diameter, nominal, 1, name), nullptr);
}
