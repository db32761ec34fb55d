/*
 * Checks how a steel section's face, depth, placement and cursor handling come out of a laser
 * scan, using synthetic scans with the scanner at the origin. The first tests feed hand-made point
 * lists to the histogram and peak helpers; later ones follow the whole path: cast a scan, pick two
 * pixels, trace the spine, measure the face, then its depth, then place the section. Each step
 * reads what the previous one left in the Delta object or the SectionFace, so the order of calls
 * is fixed. The message box entry and the section catalogue are process-wide hooks, which tests
 * replace with recorders and put back afterwards.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Matrix.h"
#include "modeller/bubble/BubblePipeTracing.h"
#include "modeller/bubble/BubbleSections.h"
#include "modeller/bubble/tests/BubbleTraceFixture.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/bubble/BubblePipeFit.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/entities/tests/window/CloudFixture.h"
#include "modeller/view3d/MeasuringRecords.h"

TEST(BubbleSections, TheTraceBoundFollowsTheCatalogueSizeKindAndOrientation)
{
    struct Case {
        int kind;
        double size;
        int orientation;
        double bound;
    } cases[] = {
        {SectionIBeam, 0.3, 2, 0.315},
        {SectionIBeam, 0.3, 1, 0.165},
        {SectionIBeam, 0.3, 0, 0.315},
        {SectionChannel, 0.2, 1, 0.11},
        {SectionAngle, 0.1, 2, 0.105},
        {SectionBox, 0.2, 1, 0.21},
        {SectionRound, 0.3, 1, 0.6},
        {SectionRound, 0.0, 2, 0.6},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(sectionRadiusBound(c.kind, c.size, c.orientation), c.bound, 1e-12) << c.kind << " " << c.orientation;
}

TEST(BubbleSections, ABoxSeenAtFifteenDegreesFitsNoSecondFaceAtFifteenPointOneItDoes)
{
    // The limit is exclusive: exactly 15.0 degrees still counts as face on, and the same holds for
    // the 14 degrees of an angle below.
    EXPECT_FALSE(sectionWantsSecondFace(SectionBox, 15.0, 0.2, 0.1, 5));
    EXPECT_TRUE(sectionWantsSecondFace(SectionBox, 15.1, 0.2, 0.1, 5));
    // Angles need a depth and more than 14 degrees.
    EXPECT_FALSE(sectionWantsSecondFace(SectionAngle, 14.0, 0.1, 0.05, 5));
    EXPECT_TRUE(sectionWantsSecondFace(SectionAngle, 14.1, 0.1, 0.05, 5));
    // A depth of -1 is what the depth histograms return when they find none, so an angle without a
    // measured depth gets no second face however far it is turned.
    EXPECT_FALSE(sectionWantsSecondFace(SectionAngle, 30, -1, 0.05, 5));
    // An I section seen face on shows no web; seen well from the side it does.
    EXPECT_FALSE(sectionWantsSecondFace(SectionIBeam, 0.5, 0.3, 0.075, 5));
    EXPECT_TRUE(sectionWantsSecondFace(SectionIBeam, 45, 0.3, 0.075, 5));
    EXPECT_FALSE(sectionWantsSecondFace(SectionRound, 45, 0.3, 0.075, 5));
}

TEST(BubbleSections, FaceEdgesAreWhereTheFaceThinsOut)
{
    // A face from -0.1 to 0.15 about the spine, ten points a centimetre.
    std::vector<double> ys;
    // The extra half millimetre keeps every point off the borders of the centimetre bins, so
    // rounding can't move a point into the neighbouring bin and change the counts.
    for (int i = 0; i < 250; ++i) ys.push_back(-0.1 + i * 0.001 + 0.0005);
    double lower = 0, upper = 0;
    ASSERT_TRUE(sectionFaceEdges(ys.data(), int(ys.size()), lower, upper));
    // The edges are bin borders, hence a tolerance of one 1 cm bin plus a little. The lower edge
    // is expected one bin outside the real face, at -0.11 rather than -0.10.
    EXPECT_NEAR(upper, 0.15, 0.0101);
    EXPECT_NEAR(lower, -0.11, 0.0101);
    // No points at all is the failing case. The sparse face below still returns true, so a caller
    // can get success together with a face of zero width.
    EXPECT_FALSE(sectionFaceEdges(nullptr, 0, lower, upper));

    // A sparse face (at most six points a bin): 15 % of the peak is no
    // point, no bin is below it, and both edges stay at the centre (0).
    std::vector<double> sparse;
    for (int i = 0; i < 50; ++i) sparse.push_back(-0.05 + i * 0.002 + 0.0005);
    ASSERT_TRUE(sectionFaceEdges(sparse.data(), int(sparse.size()), lower, upper));
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 0);
}

TEST(BubbleSections, DepthAndEdgeHistograms)
{
    // These histogram methods need no scan: a default-made Delta is enough, because the points are
    // passed in. Points are in the face's frame, where negative z is behind the face.
    Delta<int> d;
    std::vector<Vector> points;
    // A flange 0.2 m behind the face, a few points nearer.
    for (int i = 0; i < 50; ++i) points.emplace_back(0, 0.01, -0.2005);
    // Ten nearer points must not win over the fifty at 0.2005. The answer is the near border of
    // the winning bin, exactly 0.2, not the depth of the points in it.
    for (int i = 0; i < 10; ++i) points.emplace_back(0, 0.01, -0.0505);
    for (int i = 0; i < 30; ++i) points.emplace_back(0, 0.01, 0.3);  // in front: not counted
    EXPECT_NEAR(d.depthFromHistogram(points.data(), int(points.size())), 0.2, 1e-12);
    // Nothing behind the face beyond 0.1 m: no depth.
    std::vector<Vector> shallow(10, Vector(0, 0, -0.05));
    EXPECT_EQ(d.depthFromHistogram(shallow.data(), int(shallow.size())), -1);

    // The edge: a wall of points from 2.5 cm to 10 cm behind the face ends
    // at the first bin below 5 % of its peak.
    std::vector<Vector> box;
    // Bins are 2.5 mm deep, and the added 1 mm puts each point well inside its bin. Bins 10 to 39
    // hold 20 points each, so 5 % of the peak is one point and bin 40, being empty, is the end: 40
    // * 0.0025 = 0.1. The empty bins 1 to 9 in front of the wall must not be taken for it.
    for (int b = 10; b < 40; ++b)
        for (int k = 0; k < 20; ++k) box.emplace_back(0, 0, -(b * 0.0025 + 0.001));
    for (int k = 0; k < 5; ++k) box.emplace_back(0, 0, -0.0005);  // near the face
    EXPECT_NEAR(d.edgeFromHistogram(box.data(), int(box.size()), SectionBox), 40 * 0.0025, 1e-12);
    // An angle whose near points are fewer than half the peak: no depth.
    EXPECT_EQ(d.edgeFromHistogram(box.data(), int(box.size()), SectionAngle), -1);
    // Bin 0 now holds 25 points and passes the half-peak test, where 5 against a peak of 20
    // failed. It is also the fullest bin now, yet the end must still be found at bin 40 and not in
    // the gap right behind bin 0.
    for (int k = 0; k < 20; ++k) box.emplace_back(0, 0, -0.0005);
    EXPECT_NEAR(d.edgeFromHistogram(box.data(), int(box.size()), SectionAngle), 40 * 0.0025, 1e-12);
    // Both histogram methods have run on this Delta by now, and its buffer must still have room
    // for exactly 2048 entries.
    EXPECT_EQ(d.histogram.capacity(), 2048u);
}

TEST(BubbleSections, RiseHistogramsAcrossTheFace)
{
    Delta<int> d;
    std::vector<Vector> points;
    // Three points are too few to count as a rise, while the twenty at 0.0805 are enough although
    // the peak of forty comes later. The result is the first rise, not the maximum.
    for (int k = 0; k < 3; ++k) points.emplace_back(0, 0.0605, 0);     // a few stray
    for (int k = 0; k < 20; ++k) points.emplace_back(0, 0.0805, 0);    // the rise
    for (int k = 0; k < 40; ++k) points.emplace_back(0, 0.1005, 0);    // the peak
    for (int k = 0; k < 99; ++k) points.emplace_back(0, 0.0305, 0);    // below 5 cm: not looked at
    // These share the 0.08 bin with the real rise but lie 0.2 m off the face. The second method
    // below looks for the fullest bin, and 0.08 can be that one only if they count there: 20 + 99
    // = 119 against 40 at 0.10.
    for (int k = 0; k < 99; ++k) points.emplace_back(0, 0.0805, 0.2);  // too far out of the face
    EXPECT_NEAR(d.firstRiseInHistogram(points.data(), int(points.size())), 0.08, 1e-12);
    // The fullest bin: from 5 cm for other kinds, from 0 for angles over |y|.
    EXPECT_NEAR(d.firstRiseInHistogramAbs(points.data(), int(points.size()), SectionChannel), 0.08, 1e-12);
    std::vector<Vector> angle(points);
    // At y = -0.0205 these reach the 0.02 bin only through the absolute value, and being nearer
    // than 5 cm they count only because the kind is an angle. Their 300 outnumber every other bin.
    for (int k = 0; k < 300; ++k) angle.emplace_back(0, -0.0205, 0);
    EXPECT_NEAR(d.firstRiseInHistogramAbs(angle.data(), int(angle.size()), SectionAngle), 0.02, 1e-12);
    // With every point on the negative side, neither method finds anything for a channel, and both
    // say so with -1 rather than 0, which could be a real position.
    std::vector<Vector> none(5, Vector(0, -0.1, 0));
    EXPECT_EQ(d.firstRiseInHistogramAbs(none.data(), int(none.size()), SectionChannel), -1);
    EXPECT_EQ(d.firstRiseInHistogram(none.data(), int(none.size())), -1);
}

TEST(BubbleSections, TheUpperMiddleOfTheDistinctSliceValues)
{
    Delta<int> d;
    // The room has to be reserved before the indexed writes below.
    ASSERT_TRUE(d.values.reserve(8));
    const double v[8] = {0.3, 0.1, 0.2, 0.2, 0.00005, 0.4, 0.5, 0.1};
    // The list holds 0.1 and 0.2 twice, and 0.00005 lies under the 0.0001 limit, so eight entries
    // leave five distinct values.
    for (int i = 0; i < 8; ++i) d.values[std::size_t(i)] = v[i];
    // Distinct above 0.0001: 0.1 0.2 0.3 0.4 0.5; index 5/2 + 1 = 3.
    EXPECT_DOUBLE_EQ(d.upperMiddleValue(8), 0.4);
    // The first three: 0.1 0.2 0.3, index 2.
    EXPECT_DOUBLE_EQ(d.upperMiddleValue(3), 0.3);
    // One value: index 1 is past the end.
    EXPECT_EQ(d.upperMiddleValue(1), 0);
    // No values and too few values both give 0, so 0 means that no thickness of slice could be
    // chosen.
    EXPECT_EQ(d.upperMiddleValue(0), 0);
}

namespace {

// Filled by the recorder below, in order of arrival. Tests that count messages clear it first,
// because it outlives each test.
std::vector<std::pair<std::string, int>> sectionMessages;
int recordSectionMessage(const char* text, int kind)
{
    // A null text is stored as an empty string, since building a std::string from a null pointer
    // is undefined. The fixed return value answers the box, so no test waits for a user.
    sectionMessages.emplace_back(text ? text : "", kind);
    return 1;
}

}  // namespace

TEST(BubbleSections, TheFaceOfABeamGivesItsFrameAndWidth)
{
    // A horizontal beam's face 3 m ahead, 0.2 m high, before a wall at 3.6 m.
    SyntheticTraceScan scan(-20, 20, -20, 20, 0.05);
    // The limits after the distance run in x, then z, then y: this face is unlimited along x and
    // reaches from -0.1 to 0.1 in z.
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), 3.0, -1e9, 1e9, -0.1, 0.1});
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), 3.6});
    scan.cast();
    // The picks lie 1 cm above the face's middle, so the origin expected at z = 0 below shows that
    // the face is centred on its own edges and not on the picked line.
    Delta<int> d(scan.pixelOf(Vector(-0.5, 3, 0.01)), scan.pixelOf(Vector(0.5, 3, 0.01)), &scan);
    // The bound is 1.05 * 0.2 = 0.21, more than the 0.1 from the middle to either edge, so the
    // trace can reach past both edges and find where the face ends.
    d.traceSpine(3, sectionRadiusBound(SectionIBeam, 0.2, 2));
    ASSERT_GT(d.spine.size(), 40u);
    SectionFace face;
    ASSERT_TRUE(measureSectionFace(d, face));
    EXPECT_NEAR(face.refitNormal.y, 1.0, 1e-3);
    EXPECT_NEAR(face.refitDistance, 3.0, 0.003);
    EXPECT_NEAR(face.width, 0.2, 0.02);
    EXPECT_NEAR(face.origin.y, 3.0, 0.003);
    EXPECT_NEAR(face.origin.z, 0.0, 0.01);
    EXPECT_NEAR(face.length, 1.0, 0.02);
    // Behind the face is below z = 0 in the member frame; along is x.
    EXPECT_LT(toSectionFrame(face, Vector(0, 3.3, 0)).z, -0.29);
    // Absolute values are compared because the frame may run either way along and across the
    // member; what is fixed is which axis the offset lands on.
    EXPECT_NEAR(std::fabs(toSectionFrame(face, face.origin + Vector(0.4, 0, 0)).x), 0.4, 1e-3);
    EXPECT_NEAR(std::fabs(toSectionFrame(face, face.origin + Vector(0, 0, 0.05)).y), 0.05, 1e-3);
}

TEST(BubbleSections, EqualPicksMeasureNoFace)
{
    sectionMessages.clear();
    const MessageBoxEntry previous = setMessageBoxEntry(recordSectionMessage);
    SyntheticTraceScan scan(-20, 20, -20, 20, 0.1);
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), 3.0});
    scan.cast();
    const TracePixel s = scan.pixelOf(Vector(0, 3, 0));
    // Both ends are the same pixel, so the spine has no direction and no frame can be built from
    // it.
    Delta<int> d(s, s, &scan);
    d.traceSpine(3, 0.315);
    SectionFace face;
    EXPECT_FALSE(measureSectionFace(d, face));
    // Restored before the ASSERT below: a failing ASSERT leaves the test at once, and the recorder
    // would stay installed for later tests.
    setMessageBoxEntry(previous);
    ASSERT_EQ(sectionMessages.size(), 1u);
    EXPECT_EQ(sectionMessages[0].first, "Insufficient data. Fitting aborted!");
    EXPECT_EQ(sectionMessages[0].second, 7);
}

TEST(BubbleSections, ABoxWalkKeepsTheMemberAndFindsItsTopFace)
{
    // A 0.2 m box section along x below the scanner: its front face at
    // y = 2 and its top face at z = -1.1 are seen, a wall 1.5 m behind
    // (beyond the walk's depth).
    SyntheticTraceScan scan(-15, 15, -35, -20, 0.02);
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), 2.0, -1e9, 1e9, -1.3, -1.1});
    // Seen from the origin, the box fits the scan's range of -35 to -20 degrees: the front face's
    // lower edge (y 2, z -1.3) is at about -33 degrees and the top's far edge (y 2.2, z -1.1) at
    // about -27.
    scan.walls.push_back(TraceWall{Vector(0, 0, 1), -1.1, -1e9, 1e9, -1e9, 1e9, 2.0, 2.2});
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), 3.5});
    scan.cast();
    Delta<int> d(scan.pixelOf(Vector(-0.4, 2, -1.2)), scan.pixelOf(Vector(0.4, 2, -1.2)), &scan);
    d.traceSpine(3, sectionRadiusBound(SectionBox, 0.2, 2));
    SectionFace face;
    ASSERT_TRUE(measureSectionFace(d, face));
    EXPECT_NEAR(face.width, 0.2, 0.025);
    // The walk is limited to the face's length, 1.15 times its width and 1 m of depth. It starts
    // from the measured face, so traceSpine and measureSectionFace have to succeed first.
    walkSectionBox(d, face, face.length, 1.15 * face.width, 1.0);
    Matrix identity(4, 4, 0.0);
    // The matrix starts as all zeros, so the diagonal is set by hand. An identity leaves the
    // gathered points in the member frame, which the limits checked below rely on.
    for (int i = 0; i < 4; ++i) identity(i, i) = 1;
    int count = 0;
    // Fills bufferC and sets the count; the histogram and the plane fit further down read the same
    // buffer with that count.
    ASSERT_TRUE(d.gatherPoints(identity, count));
    ASSERT_GT(count, 100);
    int top = 0;
    for (int i = 0; i < count; ++i) {
        const Vector& p = d.bufferC[std::size_t(i)];
        EXPECT_LE(p.z, 0.04);
        EXPECT_LE(std::fabs(p.y), 1.15 * face.width / 2 + 1e-9);
        EXPECT_LE(std::fabs(p.x), face.length / 2 + 0.01);
        // Counts points more than 3 cm behind the front face and no deeper than the box's 0.2 m
        // plus 1 cm. The front face itself lies near z = 0 and is left out, so these can only come
        // from the top face.
        top += p.z < -0.03 && p.z > -0.21;
    }
    EXPECT_GT(top, 50);
    const double depth = d.edgeFromHistogram(d.bufferC.get(), count, SectionBox);
    EXPECT_GT(depth, 0.1);
    EXPECT_LT(depth, 0.25);
    Vector normal;
    double distance = 0;
    ASSERT_TRUE(fitFlangePlane(d, face, count, 0.21, normal, distance, SectionBox));
    // The normal may point up or down, but the distance must come out positive: the plane z = -1.1
    // is 1.1 m from the scanner.
    EXPECT_NEAR(std::fabs(normal.z), 1.0, 0.01);
    EXPECT_NEAR(distance, 1.1, 0.01);
}

TEST(BubbleSections, ABoxSeenFromAboveGetsItsTopFaceAndSitsOnTheEdge)
{
    SyntheticTraceScan scan(-15, 15, -35, -20, 0.02);
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), 2.0, -1e9, 1e9, -1.3, -1.1});
    scan.walls.push_back(TraceWall{Vector(0, 0, 1), -1.1, -1e9, 1e9, -1e9, 1e9, 2.0, 2.2});
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), 3.5});
    scan.cast();
    Delta<int> d(scan.pixelOf(Vector(-0.4, 2, -1.2)), scan.pixelOf(Vector(0.4, 2, -1.2)), &scan);
    d.traceSpine(3, sectionRadiusBound(SectionBox, 0.2, 2));
    SectionFace face;
    ASSERT_TRUE(measureSectionFace(d, face));
    SectionDepth depth;
    // Runs the depth measurement in one call on the scene of the walk test above, without the test
    // calling the walk, histogram and plane fit itself.
    ASSERT_TRUE(measureSectionDepth(d, face, SectionBox, depth));
    // The box's middle is 1.2 m below and 2 m ahead of the scanner, which gives about 31 degrees,
    // well over the 15 that a box needs for a second face.
    EXPECT_NEAR(depth.viewAngle, std::atan(1.2 / 2.0) * 180 / M_PI, 1.0);
    EXPECT_GT(depth.depth, 0.1);
    EXPECT_TRUE(depth.secondFace);
    EXPECT_NEAR(std::fabs(depth.secondNormal.z), 1.0, 0.01);
    // With two faces known, the placement moves to the edge they share: y = 2 from the front face
    // and z = -1.1 from the top.
    EXPECT_NEAR(depth.placement.y, 2.0, 0.01);
    EXPECT_NEAR(depth.placement.z, -1.1, 0.01);
}

TEST(BubbleSections, ABoxSeenFaceOnFitsNoSecondFace)
{
    SyntheticTraceScan scan(-20, 20, -10, 10, 0.05);
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), 2.0, -1e9, 1e9, -0.1, 0.1});
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), 3.5});
    scan.cast();
    Delta<int> d(scan.pixelOf(Vector(-0.4, 2, 0.005)), scan.pixelOf(Vector(0.4, 2, 0.005)), &scan);
    d.traceSpine(3, sectionRadiusBound(SectionBox, 0.2, 2));
    SectionFace face;
    ASSERT_TRUE(measureSectionFace(d, face));
    SectionDepth depth;
    // Finding no second face isn't a failure: the call still returns true, and the placement stays
    // on the front face.
    ASSERT_TRUE(measureSectionDepth(d, face, SectionBox, depth));
    EXPECT_LT(depth.viewAngle, 2.0);
    EXPECT_FALSE(depth.secondFace);
    EXPECT_NEAR(depth.placement.y, 2.0, 0.005);
}

TEST(BubbleSections, ConstrainedFramesSnapToTheAxesWithinTwentyDegrees)
{
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (const auto& [tilt, snapped] : {std::pair{10.0, true}, std::pair{19.0, true}, std::pair{25.0, false}}) {
        const double a = tilt * M_PI / 180;
        // Normal tilted from y towards x, width along z.
        const Vector n(std::sin(a), std::cos(a), 0), w(0, 0, 1);
        const Vector x = crossProduct(w, n);
        // The rows are the along, across and normal axes, and x = w x n keeps them right-handed.
        // So r[5] is the across axis's z, and r[6] and r[7] are the normal's x and y.
        double r[9] = {x.x, x.y, x.z, w.x, w.y, w.z, n.x, n.y, n.z};
        snapSectionFrame(r, identity);
        if (snapped) {
            EXPECT_NEAR(r[7], 1.0, 1e-12) << tilt;
            EXPECT_NEAR(r[6], 0.0, 1e-12) << tilt;
        } else {
            // At 25 degrees the normal keeps its x of sin 25, about 0.42; the across axis is
            // already on z and stays there in every case.
            EXPECT_NEAR(r[6], n.x, 1e-12) << tilt;
        }
        EXPECT_NEAR(r[5], 1.0, 1e-12) << tilt;
    }
    // Through a node turned a quarter about z the world axes are snapped.
    const double quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    // The node turns the local normal (cos 8, sin 8, 0) into (-sin 8, cos 8, 0) in the world, 8
    // degrees off the y axis. It snaps to (0, 1, 0), which is (1, 0, 0) back in the node's frame,
    // so r[6] becomes 1.
    const double a = 8 * M_PI / 180;
    const Vector n(std::cos(a), std::sin(a), 0), w(0, 0, 1);  // local: world normal near (0, 1, 0)
    const Vector x = crossProduct(w, n);
    double r[9] = {x.x, x.y, x.z, w.x, w.y, w.z, n.x, n.y, n.z};
    snapSectionFrame(r, quarter);
    EXPECT_NEAR(r[6], 1.0, 1e-12);
    EXPECT_NEAR(r[7], 0.0, 1e-12);
}

namespace {

// Written by the choose hooks, whose lambdas capture nothing and therefore need variables outside
// the test. SetUp resets the count and the categories; the depth and width hold whatever the last
// choice was given.
int chosenCount = 0;
double chosenDepth = 0, chosenWidth = 0;
std::vector<int> chosenCategories;

// Stands in for the catalogue's builder: whatever the kind, it makes a pipe of the asked length,
// centred on the given point along the rotation's first row, and adds it to the node. That is
// enough to check where a section ends up.
ThreeDEntity* buildTestSection(threeDrawClass_c* window, RotVkNode* node, int, double length, const Vector& at,
                               const double rotation[9], const std::string& name)
{
    const Vector along(rotation[0], rotation[1], rotation[2]);
    auto* section = new PipeObject(at - (length / 2) * along, at + (length / 2) * along, 0.05, node, name.c_str(),
                                   nullptr);
    window->addObjectToNode(section, node, nullptr);
    return section;
}

// Gives each test a scanned box, two picks on it and a catalogue that always answers "SQ200".
// Saving the real hooks before replacing them is what lets TearDown put them back.
class BubbleStructuralRun : public CloudTest {
protected:
    void SetUp() override
    {
        // The base class comes first because the window and view used for the place at the end are
        // its members.
        CloudTest::SetUp();
        chosenCount = 0;
        chosenCategories.clear();
        sectionMessages.clear();
        previous = setMessageBoxEntry(recordSectionMessage);
        saved = sectionCatalogue();
        // The expected size is the real height of the synthetic box's front face, so the trace
        // bound derived from it is wide enough to reach the edges.
        sectionCatalogue().expectedSize = [](const std::string&, int) { return 0.2; };
        sectionCatalogue().choose = [](const std::vector<int>& categories, double depth, double width) {
            ++chosenCount;
            chosenCategories = categories;
            chosenDepth = depth;
            chosenWidth = width;
            return std::string("SQ200");
        };
        sectionCatalogue().isKnown = [](const std::string& name, const std::string&) { return name == "SQ200"; };
        sectionCatalogue().build = buildTestSection;
        // The box seen from above, as in the walk tests.
        scan = std::make_unique<SyntheticTraceScan>(-15, 15, -35, -20, 0.02);
        scan->walls.push_back(TraceWall{Vector(0, 1, 0), 2.0, -1e9, 1e9, -1.3, -1.1});
        scan->walls.push_back(TraceWall{Vector(0, 0, 1), -1.1, -1e9, 1e9, -1e9, 1e9, 2.0, 2.2});
        scan->walls.push_back(TraceWall{Vector(0, 1, 0), 3.5});
        scan->cast();
        auto* object = new Object(SectionBox);
        for (const Vector& p : {Vector(-0.4, 2, -1.2), Vector(0.4, 2, -1.2)}) {
            auto* w = new WayPoint(true);
            const TracePixel px = scan->pixelOf(p);
            // A way point holds a scan pixel, column in x and row in y, not a position in metres.
            w->x = px.column;
            w->y = px.row;
            object->addWayPoint(w);
        }
        line.objects.addTail(object);
        place.window = window;
        place.node = view;
    }
    void TearDown() override
    {
        sectionCatalogue() = saved;
        setMessageBoxEntry(previous);
        // Clears the group that a test may have made active, while the window is still there; the
        // base TearDown comes last.
        window->setActiveGroup(GcSTRUCTURE, nullptr);
        CloudTest::TearDown();
    }
    MessageBoxEntry previous = nullptr;
    SectionCatalogue saved;
    std::unique_ptr<SyntheticTraceScan> scan;
    MeasuringLineDataT line;
    PipeFitPlace place;
};

}  // namespace

TEST_F(BubbleStructuralRun, WithoutAStructureGroupTheSectionStaysInTheScanNodeUncoloured)
{
    const std::vector<ThreeDEntity*> made = buildStructuralElementsOver(scan.get(), place, line);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_NE(made[0], nullptr);
    EXPECT_EQ(chosenCount, 1);
    EXPECT_EQ(chosenCategories, std::vector<int>{14});
    EXPECT_GT(chosenDepth, 0.1);
    EXPECT_NEAR(chosenWidth, 0.2, 0.025);
    // With no active structure group, the section is hosted by the node given in the place.
    EXPECT_EQ(made[0]->getHostNode(), view);
    const float* colour = made[0]->getDisplayColour();
    EXPECT_FALSE(colour[0] == 1.0f && colour[1] == 0.5f && colour[2] == 0.0f);
}

TEST_F(BubbleStructuralRun, AStructureGroupTakesTheSectionColouredAsStructure)
{
    auto* steel = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "Steel", GbGROUP);
    window->getRootNode()->getObjectList().addTail(steel);
    // The group is added to the root's list first and then made active; the run finds it through
    // the window, not through an argument.
    window->setActiveGroup(GcSTRUCTURE, steel);
    const std::vector<ThreeDEntity*> made = buildStructuralElementsOver(scan.get(), place, line);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_NE(made[0], nullptr);
    EXPECT_EQ(made[0]->getParentEntity(), steel);
    const float* colour = made[0]->getDisplayColour();
    EXPECT_EQ(colour[0], 1.0f);
    EXPECT_EQ(colour[1], 0.5f);
    EXPECT_EQ(colour[2], 0.0f);
}

TEST_F(BubbleStructuralRun, AModelStandardSetToNoneEndsTheRunBeforeAnyChoice)
{
    // 14 is the number the box run passes to the chooser as its category, so this setting applies
    // to it. The run still returns one entry for the picked member, a null one, and never asks the
    // user.
    window->setModelStandard(14, "No standard set");
    const std::vector<ThreeDEntity*> made = buildStructuralElementsOver(scan.get(), place, line);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], nullptr);
    EXPECT_EQ(chosenCount, 0);
}

TEST_F(BubbleStructuralRun, ACancelledOrUnknownSectionMakesNothing)
{
    sectionCatalogue().choose = [](const std::vector<int>&, double, double) {
        ++chosenCount;
        return std::string("NOT-IN-CATALOGUE");
    };
    // The entry can be read without a size check because a run that makes nothing still returns a
    // null entry for its member. The same picks serve both runs.
    EXPECT_EQ(buildStructuralElementsOver(scan.get(), place, line)[0], nullptr);
    sectionCatalogue().choose = [](const std::vector<int>&, double, double) {
        ++chosenCount;
        return std::string();
    };
    EXPECT_EQ(buildStructuralElementsOver(scan.get(), place, line)[0], nullptr);
    // One question for each run: an unknown name isn't followed by a second one.
    EXPECT_EQ(chosenCount, 2);
}

TEST(BubbleSections, TheFirstRisingPeakHoldingAFifthGivesTheFlangeOffset)
{
    // The offset is the peak bin's index times 2 cm, and -1 when no bin qualifies.
    struct Case {
        std::vector<int> bins;
        double offset;
    };
    const Case cases[] = {
        {{0, 2, 9, 3, 0, 1, 0}, 0.04},         // 15 points, the peak at bin 2 holds 9
        {{0, 3, 1, 0, 4, 8, 2}, 0.10},         // bin 1 holds 3 of 18: too few; bin 5 holds 8
        {{5, 1, 0, 0}, 0.0},                   // falling from the first bin
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, -1},  // no fall after a rise
        {{0, 0, 0}, -1},
    };
    for (const Case& k : cases) {
        // The fifth is taken of all points in the bins. In the second case 3 of 18 is about 17 %
        // and is passed over, while 8 of 18 is enough, giving 5 * 0.02 = 0.10.
        int total = 0;
        for (int b : k.bins) total += b;
        EXPECT_NEAR(firstHeldPeak(k.bins.data(), int(k.bins.size()), total), k.offset, 1e-12) << k.offset;
    }
}

namespace {

// A frame along x, across y, out of the face along z; placed at the origin.
SectionDepth plainDepth(double depth, double width, bool secondFace, const Vector& second = Vector(0, 1, 0))
{
    // Placement and rotation keep their defaults, which are the frame described above, so any
    // later change in them comes from the refinement.
    SectionDepth d;
    d.depth = depth;
    d.width = width;
    d.secondFace = secondFace;
    d.secondNormal = second;
    return d;
}

}  // namespace

TEST(BubbleSections, TheChosenSizesPlaceTheSectionOnTheMeasuredMember)
{
    const SectionFace face;
    struct Case {
        const char* what;
        int kind;
        SectionDepth depth;
        bool farSide, alongFlange;
        const char* name;
        Vector placement;
        double acrossZ;  // the frame's across row's z after the refinement
    };
    const Case cases[] = {
        {"I onto the web's middle", SectionIBeam, plainDepth(0.3, 0.15, true), false, false, "h+0.3-w+0.15-wb+0.01",
         Vector(0, 0.005, 0), 0},
        {"I along its flange: along the face normal", SectionIBeam, plainDepth(0.3, 0.15, true, Vector(0, 0, 1)),
         false, true,
         "h+0.3-w+0.15-wb+0.01", Vector(0, 0.005, 0), 0},
        {"I without a second face stays", SectionIBeam, plainDepth(0.3, 0.15, false), false, false,
         "h+0.3-w+0.15-wb+0.01", Vector(), 0},
        {"channel onto its web", SectionChannel, plainDepth(0.2, 0.08, true), false, false, "h+0.2-w+0.08-wb+0.006",
         Vector(0, 0.006, 0), 0},
        {"channel from the far side stays", SectionChannel, plainDepth(0.2, 0.08, true), true, false,
         "h+0.2-w+0.08-wb+0.006", Vector(), 0},
        {"box face on: centred across", SectionBox, plainDepth(0.2, 0.1, false), false, false, "h+0.2-w+0.1-wb+0.005",
         Vector(0, -0.05, 0), 0},
        {"box the other way round: turned", SectionBox, plainDepth(0.1, 0.2, false), false, false,
         "h+0.2-w+0.1-wb+0.005", Vector(0, -0.1, 0), 1},
        {"box on its edge stays", SectionBox, plainDepth(0.2, 0.1, true), false, false, "h+0.2-w+0.1-wb+0.005",
         Vector(), 0},
        {"angle from inside onto its outer corner", SectionAngle, plainDepth(0.1, 0.1, true), true, false,
         "h+0.1-w+0.1-fg+0.008", Vector(0, 0.092, 0.008), 0},
        {"angle from outside stays", SectionAngle, plainDepth(0.1, 0.1, true), false, false, "h+0.1-w+0.1-fg+0.008",
         Vector(), 0},
    };
    for (const Case& k : cases) {
        // The refinement changes the depth record in place, so it works on a copy and the table
        // stays const.
        SectionDepth d = k.depth;
        d.farSide = k.farSide;
        d.alongFlange = k.alongFlange;
        refineSectionPlacement(k.kind, k.name, face, d);
        EXPECT_NEAR(vectorLength(d.placement - k.placement), 0, 1e-12) << k.what;
        EXPECT_NEAR(d.rotation[5], k.acrossZ, 1e-12) << k.what;
    }
}

TEST(BubbleSections, ABeamMeasuredAlongItsFlangeWithoutItsFlangesInTheTraceIsRefused)
{
    // An I section seen on its web from above: only the lower flange joins
    // the web's face in the trace (the upper one lies across a jump).
    SyntheticTraceScan scan(-15, 15, -40, -20, 0.02);
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), 2.0, -1e9, 1e9, -1.35, -1.05});
    // The upper flange stands 7.5 cm out towards the scanner and hides the top of the web: the
    // line of sight past its front edge (y 1.925, z -1.05) meets the web at z = -1.05 * 2 / 1.925,
    // about -1.09. That leaves the jump between web and flange.
    scan.walls.push_back(TraceWall{Vector(0, 0, 1), -1.05, -1e9, 1e9, -1e9, 1e9, 1.925, 2.075});
    scan.walls.push_back(TraceWall{Vector(0, 0, 1), -1.35, -1e9, 1e9, -1e9, 1e9, 1.925, 2.075});
    scan.cast();
    Delta<int> d(scan.pixelOf(Vector(-0.4, 2, -1.2)), scan.pixelOf(Vector(0.4, 2, -1.2)), &scan);
    // The bound is 0.55 * 0.3 = 0.165, just 1.5 cm more than the 0.15 from the web's middle to
    // either flange.
    d.traceSpine(3, sectionRadiusBound(SectionIBeam, 0.3, 1));
    const SectionCatalogue saved = sectionCatalogue();
    static int chosen = 0;
    // A static keeps its value when the test is repeated in one process, so it is set back to 0
    // here.
    chosen = 0;
    sectionCatalogue().choose = [](const std::vector<int>&, double, double) {
        ++chosen;
        return std::string("I300");
    };
    // This builder returns null as well, so the null result alone doesn't prove a refusal; the
    // count of 0 and the single message do.
    sectionCatalogue().build = [](threeDrawClass_c*, RotVkNode*, int, double, const Vector&, const double*,
                                  const std::string&) -> ThreeDEntity* { return nullptr; };
    sectionMessages.clear();
    const MessageBoxEntry previous = setMessageBoxEntry(recordSectionMessage);
    EXPECT_EQ(fitSectionFromTrace(d, PipeFitPlace(), SectionIBeam, 1), nullptr);
    setMessageBoxEntry(previous);
    sectionCatalogue() = saved;
    EXPECT_EQ(chosen, 0);
    ASSERT_EQ(sectionMessages.size(), 1u);
    EXPECT_EQ(sectionMessages[0].first, "Insufficient data. Fitting aborted!");
    EXPECT_EQ(sectionMessages[0].second, 7);
}

TEST(BubbleSections, ABeamSeenOnItsWebFindsItsFlangesAndSitsOnTheNearFlange)
{
    // The same I section traced wide enough to hold both flanges' parts
    // that stand out of the web towards the scanner.
    SyntheticTraceScan scan(-15, 15, -40, -20, 0.02);
    scan.walls.push_back(TraceWall{Vector(0, 1, 0), 2.0, -1e9, 1e9, -1.35, -1.05});
    scan.walls.push_back(TraceWall{Vector(0, 0, 1), -1.05, -1e9, 1e9, -1e9, 1e9, 1.925, 2.075});
    scan.walls.push_back(TraceWall{Vector(0, 0, 1), -1.35, -1e9, 1e9, -1e9, 1e9, 1.925, 2.075});
    scan.cast();
    Delta<int> d(scan.pixelOf(Vector(-0.4, 2, -1.2)), scan.pixelOf(Vector(0.4, 2, -1.2)), &scan);
    // A size of 0.32 widens the bound to 0.176, or 2.6 cm past the flanges instead of 1.5, and
    // that is enough to hold points of both.
    d.traceSpine(3, sectionRadiusBound(SectionIBeam, 0.32, 1));
    SectionFace face;
    ASSERT_TRUE(measureSectionFace(d, face));
    EXPECT_NEAR(face.refitNormal.y, 1.0, 0.01);
    SectionDepth depth;
    ASSERT_TRUE(measureSectionAlongFlange(d, face, SectionIBeam, depth));
    EXPECT_TRUE(depth.alongFlange);
    EXPECT_NEAR(depth.depth, 0.3, 0.02);
    EXPECT_NEAR(depth.width, 0.075, 0.01) << "the half flange standing out of the web";
    EXPECT_NEAR(depth.placement.y, 2.0, 0.01);
    // Either flange will do, as the web's middle is at z = -1.2 and the flanges at -1.05 and
    // -1.35.
    EXPECT_NEAR(std::fabs(depth.placement.z + 1.2), 0.15, 0.01) << "on one flange's plane";
    // The depth runs across the face towards the member, the width along the
    // face's normal away from the scanner, the frame along the member.
    const Vector into(depth.rotation[6], depth.rotation[7], depth.rotation[8]);
    EXPECT_NEAR(std::fabs(into.z), 1.0, 0.01);
    // The product is positive when the depth axis points from the flange it sits on back to the
    // web's middle; pointing the other way, the section would be built outside the member.
    EXPECT_GT(into * (face.origin - depth.placement), 0);
    EXPECT_NEAR(depth.rotation[4], 1.0, 0.01);
    EXPECT_NEAR(std::fabs(depth.rotation[0]), 1.0, 0.01);
}

namespace {

// The cursor shown while the catalogue is asked and while the known-name
// check runs after it.
Qt::CursorShape cursorWhile(bool& overridden)
{
    // Qt returns null when no override cursor is set, which is reported as an arrow with the flag
    // off.
    const QCursor* c = QGuiApplication::overrideCursor();
    overridden = c != nullptr;
    return c ? c->shape() : Qt::ArrowCursor;
}
// Each flag starts at the opposite of what is expected, so a hook that is never called fails the
// check instead of passing by default.
bool overriddenWhileChoosing = true, overriddenWhileChecking = false;
Qt::CursorShape shapeWhileChecking = Qt::ArrowCursor;

// Fits the run's member three times, the user choosing the catalogue's
// known section, nothing, and a name the catalogue lacks: the wait cursor
// shows while the fit works but not while the user chooses, and is gone
// after every run.
void expectWaitCursorOnlyWhileFitting(TraceScan* image, const PipeFitPlace& place, MeasuringLineDataT& run,
                                      const char* known)
{
    struct Case {
        const char* chosen;
        bool made;
    };
    // Static because the hooks below capture nothing and still have to see the current answer.
    static std::string answer, knownName;
    knownName = known;
    for (const Case& c : {Case{known, true}, Case{"", false}, Case{"NOT-IN-CATALOGUE", false}}) {
        answer = c.chosen;
        overriddenWhileChoosing = true;
        overriddenWhileChecking = false;
        // The hooks are left in place at the end, so this helper belongs in tests of the fixture
        // above, whose TearDown restores the catalogue.
        sectionCatalogue().choose = [](const std::vector<int>&, double, double) {
            cursorWhile(overriddenWhileChoosing);
            return answer;
        };
        sectionCatalogue().isKnown = [](const std::string& name, const std::string&) {
            shapeWhileChecking = cursorWhile(overriddenWhileChecking);
            return name == knownName;
        };
        const std::vector<ThreeDEntity*> made = buildStructuralElementsOver(image, place, run);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0] != nullptr, c.made) << c.chosen;
        EXPECT_FALSE(overriddenWhileChoosing) << "the user chooses with the ordinary cursor";
        // For an empty answer nothing is said about the known-name check, so the cursor during it
        // is looked at only when a name was chosen.
        if (*c.chosen) {
            EXPECT_TRUE(overriddenWhileChecking) << "the wait cursor comes back after the choice";
            EXPECT_EQ(shapeWhileChecking, Qt::WaitCursor);
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "restored on every path: " << c.chosen;
    }
}

}  // namespace

TEST_F(BubbleStructuralRun, TheWaitCursorIsShownDuringTheFitButNotWhileTheUserChooses)
{
    // The helper ends each run by expecting no override cursor, so one left over from elsewhere
    // has to be ruled out first.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    expectWaitCursorOnlyWhileFitting(scan.get(), place, line, "SQ200");
}

TEST_F(BubbleStructuralRun, ARoundSectionShowsTheWaitCursorDuringTheFitButNotWhileTheUserChooses)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A round member of 0.1 m before a wall, picked on its front.
    SyntheticTraceScan pipes(-20, 20, -25, 25, 0.05);
    pipes.walls.push_back(TraceWall{Vector(0, 1, 0), 4.0});
    // The axis is 3 m ahead with a radius of 0.05, so the front of the member is at y = 2.95,
    // where the picks are taken. The wall lies 1 m behind the axis, beyond the 0.6 bound of a
    // round section.
    pipes.cylinders.push_back(TraceCylinder{Vector(0, 3, 0), Vector(1, 0, 0), 0.05});
    pipes.cast();
    MeasuringLineDataT rounds;
    auto* object = new Object(SectionRound);
    for (double x : {0.4, -0.4}) {
        auto* w = new WayPoint(true);
        const TracePixel px = pipes.pixelOf(Vector(x, 2.95, 0));
        w->x = px.column;
        w->y = px.row;
        object->addWayPoint(w);
    }
    rounds.objects.addTail(object);
    // The scan and picks are this test's own, while the place and the remaining catalogue hooks
    // come from the fixture.
    expectWaitCursorOnlyWhileFitting(&pipes, place, rounds, "d+0.1-cn+CHS100");
}
