// Iterative closest points on synthetic clouds: a box corner of three
// planes seen by a reference scan and, moved by a known small motion, by a
// moving scan. The run must bring the moving samples back onto the planes.

#include "modeller/registration/CloudIcp.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Cloud {
    std::vector<KdPoint> points;
    std::vector<KdPoint> planes;  // unit normal times the plane's distance from the origin
};

// Points on the planes x = 1, y = 1 and z = 1 over [1.3, 3.3] x [1.3, 3.3]
// at the spacing, shifted by offset along the plane, with their plane
// vectors. The planes stop short of each other, so that a point near one
// plane has its nearest neighbours on that plane only.
Cloud boxCorner(double spacing, double offset = 0.0, int planes = 3)
{
    Cloud cloud;
    const int n = int(std::lround(2.0 / spacing));
    for (int axis = 0; axis < planes; ++axis)
        for (int a = 0; a <= n; ++a)
            for (int b = 0; b <= n; ++b) {
                const double u = 1.3 + a * spacing + offset, v = 1.3 + b * spacing + offset;
                double xyz[3];
                xyz[axis] = 1.0;
                xyz[(axis + 1) % 3] = u;
                xyz[(axis + 2) % 3] = v;
                KdPoint point{float(xyz[0]), float(xyz[1]), float(xyz[2])};
                point.imageX = std::uint16_t(a);
                point.imageY = std::uint16_t(b);
                cloud.points.push_back(point);
                KdPoint plane;
                plane[axis] = 1.0f;
                cloud.planes.push_back(plane);
            }
    return cloud;
}

KdTree treeOf(const Cloud& cloud)
{
    KdTree tree;
    EXPECT_TRUE(tree.buildFromPoints(cloud.points.data(), std::int32_t(cloud.points.size()), 3, cloud.planes.data(), 1));
    return tree;
}

// The motion the run should find: reference = R sample + t.
struct Motion {
    Eigen::Matrix3d R = Eigen::Matrix3d::Identity();
    Eigen::Vector3d t = Eigen::Vector3d::Zero();
};

Motion smallMotion(double degrees, const Eigen::Vector3d& axis, const Eigen::Vector3d& t)
{
    Motion m;
    m.R = Eigen::AngleAxisd(degrees * std::numbers::pi / 180.0, axis.normalized()).toRotationMatrix();
    m.t = t;
    return m;
}

// The cloud's points seen from the moving scan: inverse(motion) applied.
std::vector<double> movedSamples(const Cloud& cloud, const Motion& motion)
{
    std::vector<double> samples;
    for (const KdPoint& p : cloud.points) {
        const Eigen::Vector3d s = motion.R.transpose() * (Eigen::Vector3d(p.x, p.y, p.z) - motion.t);
        samples.insert(samples.end(), {s.x(), s.y(), s.z()});
    }
    return samples;
}

Eigen::Matrix3d rotationOf(const IcpResult& r)
{
    Eigen::Matrix3d R;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) R(i, j) = r.rotation[i * 3 + j];
    return R;
}

double angleBetween(const Eigen::Matrix3d& a, const Eigen::Matrix3d& b)
{
    return Eigen::AngleAxisd(a.transpose() * b).angle() * 180.0 / std::numbers::pi;
}

bool finite(const IcpResult& r)
{
    for (double v : r.rotation)
        if (!std::isfinite(v)) return false;
    for (double v : r.translation)
        if (!std::isfinite(v)) return false;
    return true;
}

// Records what a run reports.
struct Recorder : IcpObserver {
    std::vector<int> totals, steps;
    std::vector<IcpIteration> iterations;
    std::vector<IcpHistogram> histograms;
    void progressTotal(int n) override { totals.push_back(n); }
    void progress(int step) override { steps.push_back(step); }
    void iterationDone(const IcpIteration& it) override
    {
        iterations.push_back(it);
        histograms.push_back(*it.bins);
    }
};

Icp icpWith(double threshold, int iterations, double convergence, int method = Icp::pointToPlane)
{
    Icp icp;
    icp.setThreshold(threshold);
    icp.setMaxIterations(iterations);
    icp.setConvergence(convergence);
    icp.setMethod(method);
    return icp;
}

}  // namespace

TEST(CloudIcp, DefaultsAndTheSettersTraceLines)
{
    Icp icp;
    EXPECT_EQ(icp.threshold, 0.02);
    EXPECT_EQ(icp.maxIterations, 20);
    EXPECT_EQ(icp.convergence, 0.001);
    EXPECT_EQ(icp.method, Icp::pointToPlane);
    EXPECT_FALSE(icp.pending);
    EXPECT_FALSE(icp.verbose);

    testing::internal::CaptureStdout();
    icp.setMethod(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    icp.verbose = true;
    testing::internal::CaptureStdout();
    icp.setThreshold(0.5);
    icp.setMaxIterations(7);
    icp.setConvergence(0.25);
    icp.setMethod(2);
    icp.setMethod(5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Icp::setThreshold()  0.5\nIcp::setMaxIterations()  7\nIcp::setConvergence()  0.25\n"
              "Icp::setMethod()  PointToSurface\nIcp::setMethod()  \n");
    EXPECT_EQ(icp.method, 5);
    EXPECT_STREQ(Icp::methodName(0), "PointToPoint");
    EXPECT_STREQ(Icp::methodName(1), "PointToPlane");
    EXPECT_STREQ(Icp::methodName(-1), "");
}

TEST(CloudIcp, HistogramBinsAndScaling)
{
    EXPECT_EQ(icpHistogramBin(0.0, 0.1), 0);
    EXPECT_EQ(icpHistogramBin(0.05, 0.1), 65);
    EXPECT_EQ(icpHistogramBin(0.0999, 0.1), 129);
    // An error equal to the threshold falls in bin 130, which is not counted.
    EXPECT_EQ(icpHistogramBin(0.1, 0.1), -1);
    EXPECT_EQ(icpHistogramBin(std::numeric_limits<double>::quiet_NaN(), 0.1), -1);

    IcpHistogram bins{};
    scaleIcpHistogram(bins);
    EXPECT_EQ(bins, IcpHistogram{});
    bins[0] = 10;
    bins[3] = 5;
    bins[7] = 3;
    scaleIcpHistogram(bins);
    EXPECT_EQ(bins[0], 140);
    EXPECT_EQ(bins[3], 70);
    EXPECT_EQ(bins[7], 42);
}

TEST(CloudIcp, AKnownSmallMotionIsRecovered)
{
    const Cloud reference = boxCorner(0.05);
    const KdTree tree = treeOf(reference);
    struct Case {
        const char* name;
        int method;
        Motion motion;
        // Point to point needs samples at the reference points themselves.
        bool referencePoints;
    };
    const Case cases[] = {
        {"plane, turn about a slanted axis", Icp::pointToPlane, smallMotion(1.0, {1, 2, 3}, {0.01, -0.02, 0.015}), false},
        {"plane, turn about z", Icp::pointToPlane, smallMotion(-0.8, {0, 0, 1}, {-0.02, 0.0, 0.01}), false},
        {"point, turn and shift", Icp::pointToPoint, smallMotion(0.3, {1, 0, 1}, {0.012, 0.008, -0.01}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The moving scan samples the corner at other places than the reference.
        const std::vector<double> samples =
            movedSamples(c.referencePoints ? reference : boxCorner(0.1, 0.025), c.motion);
        const Icp icp = icpWith(0.1, 40, 1e-9, c.method);
        Recorder recorder;
        const IcpResult result = icp.run(tree, samples, &recorder);
        ASSERT_TRUE(finite(result));
        EXPECT_LT(angleBetween(rotationOf(result), c.motion.R), 0.02);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(result.translation[j], c.motion.t(j), 1e-3);
        // In the end every pair's error is below 1.5 mm (bins 0 and 1 of 130
        // over 0.1 m), where the first iteration had errors of centimetres.
        ASSERT_GE(recorder.iterations.size(), 2u);
        const IcpHistogram& first = recorder.histograms.front();
        const IcpHistogram& last = recorder.histograms.back();
        EXPECT_EQ(last[0] + last[1], recorder.iterations.back().pairs);
        EXPECT_LT(first[0] + first[1], recorder.iterations.front().pairs / 2);
    }
}

TEST(CloudIcp, ALargerMotionIsRecoveredToRoundingBeforeTheLimitStopsTheRun)
{
    // The corner's far points lie over 4 m from the origin, so a turn of a
    // few degrees moves them by centimetres and the accumulated translation
    // is large: a step composed on the wrong side, a step rotation that is
    // only a rotation to first order, or a stop test that never fires,
    // shows here as a run that uses its whole iteration limit or ends off
    // the motion.
    const Cloud reference = boxCorner(0.04);
    const KdTree tree = treeOf(reference);
    struct Case {
        const char* name;
        Motion motion;
    };
    const Case cases[] = {
        {"three degrees about a slanted axis", smallMotion(3.0, {1, 2, 3}, {0.04, -0.03, 0.02})},
        {"two degrees about y, a long shift", smallMotion(-2.0, {0, 1, 0}, {0.06, 0.05, -0.04})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> samples = movedSamples(boxCorner(0.08, 0.02), c.motion);
        const IcpResult result = icpWith(0.2, 30, 1e-4).run(tree, samples);
        ASSERT_TRUE(finite(result));
        EXPECT_TRUE(result.converged);
        EXPECT_LT(result.iterations, 15);
        // A rotation, not a skewed matrix that only looks like one.
        const Eigen::Matrix3d R = rotationOf(result);
        EXPECT_LT((R.transpose() * R - Eigen::Matrix3d::Identity()).norm(), 1e-9);
        EXPECT_LT(angleBetween(R, c.motion.R), 1e-5);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(result.translation[j], c.motion.t(j), 1e-6);
    }
}

TEST(CloudIcp, IdenticalCloudsStopAfterTwoIterationsWithTheIdentity)
{
    const Cloud reference = boxCorner(0.1);
    const KdTree tree = treeOf(reference);
    const std::vector<double> samples = movedSamples(reference, Motion());
    Recorder recorder;
    const IcpResult result = icpWith(0.1, 20, 0.001).run(tree, samples, &recorder);
    EXPECT_EQ(result.iterations, 2);
    EXPECT_TRUE(result.converged);
    EXPECT_EQ(recorder.iterations[0].distanceSum, 0.0);
    EXPECT_EQ(recorder.iterations[0].pairs, int(reference.points.size()));
    for (double w : recorder.iterations[0].step) EXPECT_EQ(w, 0.0);
    EXPECT_LT(angleBetween(rotationOf(result), Eigen::Matrix3d::Identity()), 1e-9);
    for (double t : result.translation) EXPECT_EQ(t, 0.0);
    // Every pair has error 0: all of them in the first bin.
    EXPECT_EQ(recorder.histograms[0][0], int(reference.points.size()));
}

TEST(CloudIcp, AThresholdBelowEveryDistanceFindsNoPairsAndDropsEveryPoint)
{
    const KdTree tree = treeOf(boxCorner(0.1));
    // Everything 0.05 off the corner's planes and points.
    std::vector<double> samples = movedSamples(boxCorner(0.1), smallMotion(0, {0, 0, 1}, {0.05, 0.05, 0.05}));
    Recorder recorder;
    const IcpResult result = icpWith(0.01, 20, 0.001).run(tree, samples, &recorder);
    EXPECT_EQ(result.iterations, 2);
    EXPECT_EQ(result.pairs, 0);
    for (const IcpHistogram& h : recorder.histograms) EXPECT_EQ(h, IcpHistogram{});
    EXPECT_LT(angleBetween(rotationOf(result), Eigen::Matrix3d::Identity()), 1e-12);
    for (double t : result.translation) EXPECT_EQ(t, 0.0);
}

TEST(CloudIcp, FarPointsBeyondTheThresholdDoNotPullTheResult)
{
    const KdTree tree = treeOf(boxCorner(0.05));
    const Motion motion = smallMotion(0.5, {0, 1, 1}, {0.01, 0.0, -0.01});
    std::vector<double> samples = movedSamples(boxCorner(0.1, 0.025), motion);
    const std::size_t kept = samples.size() / 3;
    // Clutter inside the corner, over half a metre from every plane.
    for (int k = 0; k < 200; ++k) samples.insert(samples.end(), {2.3, 2.3, 1.6 + 0.001 * k});
    Recorder recorder;
    const IcpResult result = icpWith(0.1, 40, 1e-9).run(tree, samples, &recorder);
    EXPECT_LT(angleBetween(rotationOf(result), motion.R), 0.02);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(result.translation[j], motion.t(j), 1e-3);
    for (const IcpIteration& it : recorder.iterations) EXPECT_LE(std::size_t(it.pairs), kept);
}

TEST(CloudIcp, TheIterationLimitAndTheConvergenceLimitStopTheRun)
{
    const KdTree tree = treeOf(boxCorner(0.05));
    const std::vector<double> samples =
        movedSamples(boxCorner(0.1, 0.025), smallMotion(1.0, {1, 0, 1}, {0.02, 0.01, 0.0}));
    struct Case {
        int limit;
        double convergence;
        int expectedAtMost;
        int expectedAtLeast;
    };
    const Case cases[] = {{1, 1e-12, 1, 1}, {3, 0.0, 3, 3}, {40, 1e3, 2, 2}, {40, 1e-4, 39, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        Recorder recorder;
        const IcpResult result = icpWith(0.1, c.limit, c.convergence).run(tree, samples, &recorder);
        EXPECT_LE(result.iterations, c.expectedAtMost);
        EXPECT_GE(result.iterations, c.expectedAtLeast);
        EXPECT_EQ(int(recorder.iterations.size()), result.iterations);
        EXPECT_EQ(recorder.totals, std::vector<int>(std::size_t(result.iterations), 15));
    }
    // An iteration limit below 1 runs nothing.
    EXPECT_EQ(icpWith(0.1, 0, 0.001).run(tree, samples).iterations, 0);
}

TEST(CloudIcp, DegenerateInputGivesNoWildMove)
{
    // A single plane fixes only the shift along its normal and two tilts.
    const Cloud plane = boxCorner(0.05, 0.0, 1);
    const KdTree planeTree = treeOf(plane);
    const Motion motion = smallMotion(0.0, {0, 0, 1}, {0.02, 0.03, 0.04});
    const IcpResult flat = icpWith(0.1, 20, 1e-9).run(planeTree, movedSamples(boxCorner(0.1, 0.025, 1), motion));
    ASSERT_TRUE(finite(flat));
    EXPECT_NEAR(flat.translation[0], 0.02, 1e-3);
    EXPECT_LT(std::hypot(flat.translation[1], flat.translation[2]), 0.05);
    EXPECT_LT(angleBetween(rotationOf(flat), Eigen::Matrix3d::Identity()), 0.1);

    // One sample: a single equation.
    const KdTree corner = treeOf(boxCorner(0.1));
    const IcpResult one = icpWith(0.1, 20, 1e-9).run(corner, {1.02, 2.3, 2.3});
    ASSERT_TRUE(finite(one));
    EXPECT_LT(std::hypot(one.translation[0], one.translation[1], one.translation[2]), 0.05);

    // No samples, and an empty tree.
    EXPECT_TRUE(finite(icpWith(0.1, 5, 0.001).run(corner, {})));
    EXPECT_EQ(icpWith(0.1, 5, 0.001).run(KdTree(), {1.0, 1.0, 1.0}).pairs, 0);

    // A plane vector that is not a number is no plane.
    Cloud broken = boxCorner(0.1);
    for (KdPoint& v : broken.planes) v = KdPoint(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
    const IcpResult nan = icpWith(0.1, 5, 0.001).run(treeOf(broken), movedSamples(broken, motion));
    ASSERT_TRUE(finite(nan));
    EXPECT_EQ(nan.pairs, 0);
}

TEST(CloudIcp, TheStepSolverRefusesSingularAndNotANumberSystems)
{
    double H[36] = {}, g[6] = {1, 2, 3, 4, 5, 6}, w[6];
    solveIcpStep(H, g, w);
    for (double v : w) EXPECT_EQ(v, 0.0);
    for (int i = 0; i < 6; ++i) H[i * 6 + i] = 2.0;
    H[0] = std::numeric_limits<double>::quiet_NaN();
    solveIcpStep(H, g, w);
    for (double v : w) EXPECT_EQ(v, 0.0);
    H[0] = 2.0;
    solveIcpStep(H, g, w);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(w[i], g[i] / 2.0, 1e-12);
    // Only the first direction fixed: the others stay zero.
    double single[36] = {};
    single[0] = 4.0;
    solveIcpStep(single, g, w);
    EXPECT_NEAR(w[0], 0.25, 1e-12);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(w[i], 0.0);
}

TEST(CloudIcp, OrthonormalisingRows)
{
    double m[9] = {2, 0, 0, 0, 3, 0, 5, 5, 5};
    orthonormaliseRows(m);
    const double expected[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(m[i], expected[i]);
}

TEST(CloudIcp, SamplingATreeEveryOtherNodeOrInsideBoxes)
{
    // Six points in a row, columns 0 ... 5, row 2.
    std::vector<KdPoint> points;
    for (int i = 0; i < 6; ++i) {
        KdPoint p(float(i), 0.0f, 0.0f);
        p.imageX = std::uint16_t(i);
        p.imageY = 2;
        points.push_back(p);
    }
    KdTree tree;
    ASSERT_TRUE(tree.buildFromPoints(points.data(), 6, 3, nullptr, 1));
    const double shift[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto xs = [](const std::vector<double>& s) {
        std::vector<double> x;
        for (std::size_t i = 0; i < s.size(); i += 3) x.push_back(s[i]);
        return x;
    };
    std::vector<double> samples;
    appendTreeSamples(tree, shift, {}, samples);
    // Nodes 1, 3, 5 (below the count of 6).
    EXPECT_EQ(xs(samples), (std::vector<double>{10, 12, 14}));
    samples.clear();
    // Strictly inside: columns 1 ... 3 of the first box, 3 and 4 of the
    // second (3 only once); rows 1 to 3 hold row 2, a box of rows 2 to 3 none.
    appendTreeSamples(tree, shift, {{0, 1, 4, 3}, {2, 1, 5, 3}, {0, 2, 5, 3}}, samples);
    EXPECT_EQ(xs(samples), (std::vector<double>{11, 12, 13, 14}));
    samples.clear();
    appendAllTreeSamples(tree, shift, samples);
    EXPECT_EQ(xs(samples), (std::vector<double>{10, 11, 12, 13, 14}));
    samples.clear();
    appendAllTreeSamples(KdTree(), shift, samples);
    EXPECT_TRUE(samples.empty());
}

TEST(CloudIcp, TheInitialSpreadLooksAtEveryFifthSample)
{
    const KdTree tree = treeOf(boxCorner(0.1));
    // Ten samples 0.01 and 0.02 in front of the x = 1 plane alternately.
    std::vector<double> samples;
    for (int k = 0; k < 10; ++k) samples.insert(samples.end(), {1.0 + (k % 2 == 0 ? 0.01 : 0.02), 2.3, 2.3});
    Recorder recorder;
    const IcpHistogram bins = initialSpreadHistogram(tree, samples, 0.1, &recorder);
    // The 5th (index 4, 0.01 off) and the 10th (index 9, 0.02 off).
    IcpHistogram expected{};
    expected[13] = 1;
    expected[26] = 1;
    EXPECT_EQ(bins, expected);
    // Fewer than 100 samples: a progress step every sample.
    EXPECT_EQ(recorder.steps.size(), 10u);
    EXPECT_EQ(initialSpreadHistogram(tree, samples, 0.0), IcpHistogram{});
}

TEST(CloudIcp, FewerSamplesThanProgressStepsReportEverySample)
{
    const KdTree tree = treeOf(boxCorner(0.1));
    const std::vector<double> samples = {1.01, 2.3, 2.3, 2.3, 1.01, 2.3, 2.3, 2.3, 1.01};
    Recorder recorder;
    icpWith(0.1, 1, 0.001).run(tree, samples, &recorder);
    EXPECT_EQ(recorder.steps, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(recorder.iterations.size(), 1u);
    EXPECT_EQ(recorder.iterations[0].pairs, 3);
}
