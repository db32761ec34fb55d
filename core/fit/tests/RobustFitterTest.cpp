/*
 * Exercises the robust search and the state around it: settings, point loading, random sampling,
 * labelling of inliers, result access and failure messages. A one-parameter height model stands
 * behind many of the tests, so expected values can be worked out by hand. Callbacks supply the fit
 * and the residual; the search draws a minimal set, fits it, labels the cloud with classify and
 * keeps the best model. Message hook, trial counters and scripted models are shared between tests,
 * so the tests that read them set them up first.
 */
#include "fit/MeshVertex.h"
#include "fit/RobustFitter.h"
#include "SyntheticClouds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

using synthetic::MessageRecorder;

namespace {

// A one-parameter model: the height z0 of a horizontal plane.
int heightFit(RobustFitter* e)
{
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < e->pointCount; ++i)
        if (e->inlierFlags[i]) {
            sum += e->points[i].z;
            ++n;
        }
    // Without a flagged point the mean would be 0 / 0. Returning 0 reports a failed fit and leaves
    // the parameter as it was.
    if (n == 0)
        return 0;
    e->parameters[0] = sum / n;
    return 1;
}

// The sign is kept, so points below the plane give negative values. Labelling has to go by the
// magnitude, or a point far below would pass as an inlier.
double heightResidual(RobustFitter* e, int i) { return e->points[i].z - e->parameters[0]; }

int trialsSeen = 0;
// Counts its calls and always fails, so a search using it can never obtain a model from a trial.
int countingFailingFit(RobustFitter*)
{
    ++trialsSeen;
    return 0;
}

// Routes fitter messages to the recorder for the life of a scope. The recorder's list is shared,
// so it is emptied first; the destructor also runs when an ASSERT leaves the test early, so the
// hook does not stay installed.
struct HookGuard {
    HookGuard()
    {
        MessageRecorder::messages().clear();
        setFitterMessageHook(&MessageRecorder::hook);
    }
    ~HookGuard() { setFitterMessageHook(nullptr); }
};

std::vector<Vector> heights(const std::vector<double>& z)
{
    std::vector<Vector> out;
    // Using the index as x keeps the points distinct even where their heights are equal.
    for (size_t i = 0; i < z.size(); ++i)
        out.emplace_back(static_cast<double>(i), 0.0, z[i]);
    return out;
}

}  // namespace

TEST(RobustFitter, TrialBoundsFollowTheConfidenceFormula)
{
    struct Case {
        int s;
        double w;
        int expected;
    };
    // s is the minimal set size and w the inlier fraction. For s = 3 and w = 0.5 a draw is all
    // inliers with probability 0.125, and 22 draws all miss with probability 0.875^22, about 0.05.
    // With w = 0 no number of draws is enough, so the count is held at 10000.
    const Case cases[] = {
        {3, 0.3, 109},
        {3, 0.5, 22},
        {3, 0.8, 4},
        {3, 0.9, 2},
        {3, 1.0, 1},
        {6, 0.3, 4107},
        {6, 0.5, 190},
        {6, 0.8, 9},
        {6, 0.9, 4},
        {6, 1.0, 1},
        {2, 0.3, 31},
        {2, 0.5, 10},
        {2, 0.8, 3},
        {2, 0.9, 1},
        {2, 1.0, 1},
        {3, 0.0, 10000},
    };
    RobustFitter e;
    for (const Case& c : cases) {
        e.setMinimalSetSize(c.s);
        EXPECT_EQ(e.trialCount(c.w), c.expected) << "s=" << c.s << " w=" << c.w;
    }
}

TEST(RobustFitter, ResetRestoresDefaults)
{
    RobustFitter e;
    // Each value differs from its default, so a setting that reset forgets shows up below.
    e.setSettings(0.1, 0.2, 3, 0.5, 0.01);
    e.fixParameter(2, 4.0);
    e.clearFlag();
    e.reset();
    EXPECT_DOUBLE_EQ(e.minInlierFraction, 0.3);
    EXPECT_DOUBLE_EQ(e.maxOutlierFraction, 0.5);
    EXPECT_EQ(e.maxIterations, 10);
    EXPECT_DOUBLE_EQ(e.convergenceRatio, 0.99);
    EXPECT_DOUBLE_EQ(e.inlierThreshold, 0.005);
    EXPECT_EQ(e.freeFlags[2], 1);
    EXPECT_EQ(e.fixedValues[2], 0.0);
    EXPECT_EQ(e.spareFlag, 1);
    EXPECT_DOUBLE_EQ(e.rmsResidual, 1e10);
    EXPECT_EQ(e.fixedCount, 0);
}

TEST(RobustFitter, FixingOutsideTheTenParametersChangesNothing)
{
    RobustFitter e;
    // Index 10 is the first past the end and -1 the last before the start. Both must be refused
    // before any write, and neither may raise fixedCount; index 9 below is the last valid one.
    e.fixParameter(10, 1.0);
    e.fixParameter(-1, 1.0);
    EXPECT_EQ(e.fixedCount, 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(e.freeFlags[i], 1);
    e.fixParameter(9, 2.5);
    EXPECT_EQ(e.freeFlags[9], 0);
    EXPECT_EQ(e.fixedValues[9], 2.5);
    EXPECT_EQ(e.fixedCount, 1);
}

TEST(RobustFitter, PointConstructorTakesEveryStepthPointAndTheTemplateSettings)
{
    RobustFitter settings;
    settings.setSettings(0.4, 0.25, 7, 0.9, 0.02);
    const std::vector<Vector> pts = heights({0, 1, 2, 3, 4, 5, 6});
    // A step of 2 over 7 points keeps 7 / 2 = 3 of them, at indices 0, 2 and 4. Index 6 is dropped
    // by the integer division.
    RobustFitter e(pts.data(), 7, &settings, 2);
    ASSERT_EQ(e.pointCount, 3);
    EXPECT_FLOAT_EQ(e.points[1].z, 2.0f);
    EXPECT_FLOAT_EQ(e.points[2].z, 4.0f);
    EXPECT_DOUBLE_EQ(e.minInlierFraction, 0.4);
    EXPECT_DOUBLE_EQ(e.maxOutlierFraction, 0.25);
    EXPECT_EQ(e.maxIterations, 7);
    EXPECT_DOUBLE_EQ(e.inlierThreshold, 0.02);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(e.inlierFlags[i], 0);
    // A step below one means every point instead of a division by zero.
    RobustFitter all(pts.data(), 7, nullptr, 0);
    EXPECT_EQ(all.pointCount, 7);
}

TEST(RobustFitter, LoadPointsHonoursTheCapacity)
{
    std::vector<FloatVector> positions = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    std::vector<MeshVertex> vertices(3);
    std::vector<const MeshVertex*> records;
    for (int i = 0; i < 3; ++i) {
        // A vertex only points at its position, and a record only points at its vertex. Both
        // vectors have their full size before the loop, so no reallocation can leave these
        // pointers dangling.
        vertices[i].position = &positions[i];
        records.push_back(&vertices[i]);
    }
    const int capacity = 3;
    RobustFitter e(capacity, nullptr);
    EXPECT_EQ(e.pointCount, 0);
    int count = 4;
    // The records array holds three entries, so a count of 4 has to be refused before anything is
    // read. The refusal also leaves pointCount at 0 rather than loading a part.
    EXPECT_EQ(e.loadPoints(records.data(), &count), -1);
    EXPECT_EQ(e.pointCount, 0);
    count = 3;
    EXPECT_EQ(e.loadPoints(records.data(), &count), 3);
    EXPECT_EQ(e.pointCount, 3);
    EXPECT_FLOAT_EQ(e.points[2].y, 8.0f);
    // Points set directly replace the reserved arrays and their capacity.
    const std::vector<Vector> one = {{1, 1, 1}};
    EXPECT_TRUE(e.setPoints(one.data(), 1, nullptr, 1));
    EXPECT_EQ(e.pointCapacity, 0);
    EXPECT_EQ(e.loadPoints(records.data(), &count), -1);
}

TEST(RobustFitter, LabellingEdgeCases)
{
    // Values exact in float, so the threshold comparison is exact.
    const std::vector<Vector> pts = heights({0.0, 0.25, -0.125, 1.0});
    RobustFitter e(pts.data(), 4, nullptr, 1);
    e.setInlierThreshold(0.25);
    e.setParameterCount(1);
    e.parameters[0] = 0.0;
    e.setCallbacks(heightFit, heightResidual);
    e.classify();
    // Exactly the threshold is an outlier.
    EXPECT_EQ(e.inlierFlags[0], 1);
    EXPECT_EQ(e.inlierFlags[1], 0);
    EXPECT_EQ(e.inlierFlags[2], 1);
    EXPECT_EQ(e.inlierFlags[3], 0);
    EXPECT_EQ(e.inlierCount, 2);
    EXPECT_DOUBLE_EQ(e.inlierFraction, 0.5);
    // The inliers have residuals 0 and -0.125, so the mean square is (0 + 0.015625) / 2. The two
    // outliers do not enter it.
    EXPECT_DOUBLE_EQ(e.rmsResidual, std::sqrt(0.015625 / 2));

    // A perfect fit is floored at 1e-8; no inlier leaves 0.
    e.parameters[0] = 1.0;
    e.classify();
    EXPECT_EQ(e.inlierCount, 1);
    EXPECT_DOUBLE_EQ(e.rmsResidual, 1e-8);
    e.parameters[0] = 50.0;
    e.classify();
    EXPECT_EQ(e.inlierCount, 0);
    EXPECT_DOUBLE_EQ(e.rmsResidual, 0.0);
}

TEST(RobustFitter, ThrowingOrNanResidualsMakeOutliers)
{
    const std::vector<Vector> pts = heights({0, 0, 0});
    RobustFitter e(pts.data(), 3, nullptr, 1);
    e.setParameterCount(1);
    // An exception must be caught per point, or the points after it would stay unlabelled. NaN
    // makes each ordered comparison false, so a point may count as an inlier only when its
    // residual is found to be below the threshold.
    e.setCallbacks(heightFit, [](RobustFitter*, int i) -> double {
        if (i == 0)
            throw std::runtime_error("bad point");
        if (i == 1)
            return std::numeric_limits<double>::quiet_NaN();
        return 0.0;
    });
    e.classify();
    EXPECT_EQ(e.inlierFlags[0], 0);
    EXPECT_EQ(e.inlierFlags[1], 0);
    EXPECT_EQ(e.inlierFlags[2], 1);
}

TEST(RobustFitter, ReportCallbackNeedsUserData)
{
    // Static because a lambda used as a plain function pointer cannot capture local variables.
    static int calls = 0;
    static double percent = 0.0;
    const std::vector<Vector> pts = heights({0, 0, 1, 1});
    RobustFitter e(pts.data(), 4, nullptr, 1);
    e.setParameterCount(1);
    e.parameters[0] = 0.0;
    e.setCallbacks(heightFit, heightResidual);
    e.reportCallback = [](void*, int, int, double p, double) { ++calls; percent = p; };
    e.classify();
    EXPECT_EQ(calls, 0);
    int token = 0;
    // The pointer's value is not used by the callback; being non-null is what switches reporting
    // on. Two of the four points are inliers, hence 50 percent.
    e.reportUserData = &token;
    e.classify();
    EXPECT_EQ(calls, 1);
    EXPECT_DOUBLE_EQ(percent, 50.0);
}

TEST(RobustFitter, EmptyCloudLabelsWithoutDividingByZero)
{
    RobustFitter e(nullptr, 0, nullptr, 1);
    e.setParameterCount(1);
    e.setCallbacks(heightFit, heightResidual);
    EXPECT_DOUBLE_EQ(e.classify(), 0.0);
    EXPECT_DOUBLE_EQ(e.inlierFraction, 0.0);
    // Must be installed before the search, which reports its failure through the hook while it
    // runs.
    HookGuard guard;
    e.setMinimalSetSize(1);
    EXPECT_FALSE(e.robustSearch());
    EXPECT_EQ(e.status, FitCloudTooSmall);
    ASSERT_EQ(MessageRecorder::messages().size(), 1u);
    EXPECT_EQ(MessageRecorder::messages()[0], "Insufficient cloud size.");
}

TEST(RobustFitter, SamplerDrawsDistinctPointsInsideLargeClouds)
{
    std::vector<Vector> pts(200000);
    RobustFitter e(pts.data(), static_cast<int>(pts.size()), nullptr, 1);
    for (int trial = 0; trial < 200; ++trial) {
        e.sampleMinimalSet(6);
        EXPECT_EQ(e.inlierCount, 6);
        int flagged = 0;
        for (int i = 0; i < e.pointCount; ++i)
            flagged += e.inlierFlags[i];
        // Fewer than 6 flags would mean a point was drawn twice and counted twice; more would mean
        // flags from the previous trial were not cleared.
        ASSERT_EQ(flagged, 6);
    }
    for (int i = 0; i < 10000; ++i) {
        const int k = e.drawIndex();
        ASSERT_GE(k, 0);
        ASSERT_LT(k, e.pointCount);
    }
}

TEST(RobustFitter, SamplingIsRepeatableFromASeed)
{
    std::vector<Vector> pts(1000);
    RobustFitter a(pts.data(), 1000, nullptr, 1), b(pts.data(), 1000, nullptr, 1);
    // The two fitters draw in turn from the same seed. They can only agree trial after trial if
    // each keeps its own generator state.
    a.setRandomSeed(77);
    b.setRandomSeed(77);
    for (int trial = 0; trial < 20; ++trial) {
        a.sampleMinimalSet(3);
        b.sampleMinimalSet(3);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(a.inlierFlags[i], b.inlierFlags[i]);
    }
    // More points than the cloud holds cannot be drawn.
    RobustFitter small(pts.data(), 2, nullptr, 1);
    small.sampleMinimalSet(3);
    EXPECT_EQ(small.status, FitCloudTooSmall);
}

TEST(RobustFitter, SearchRunsAtMostTheInitialBoundPlusOne)
{
    std::vector<Vector> pts = heights(std::vector<double>(50, 0.0));
    RobustFitter e(pts.data(), 50, nullptr, 1);
    e.setParameterCount(1);
    e.setMinimalSetSize(3);
    // The third callback fits the minimal set and the first refits to the inliers. Both fail here,
    // and the parameter 10.0 lies far from the heights of 0, so nothing can gain support by
    // accident.
    e.setCallbacks(countingFailingFit, heightResidual, countingFailingFit);
    e.parameters[0] = 10.0;
    trialsSeen = 0;
    HookGuard guard;
    EXPECT_FALSE(e.robustSearch());
    // For a minimal set of 3 and a fraction of 0.5 the bound is 22, and the search makes one trial
    // more.
    EXPECT_EQ(trialsSeen, 23);
    EXPECT_EQ(e.status, FitNoSupport);
    ASSERT_EQ(MessageRecorder::messages().size(), 1u);
    EXPECT_EQ(MessageRecorder::messages()[0],
              "The data does not provide enough\n support for the desired model.");
}

TEST(RobustFitter, SearchFindsTheModelAmongOutliers)
{
    synthetic::Generator gen(5);
    std::vector<double> z;
    // Four points in ten are noise over [-1, 1]; the rest scatter by 0.001 about 0.25. The default
    // threshold of 0.005 is five times that scatter, so close to 60 percent should be labelled
    // inliers.
    for (int i = 0; i < 1000; ++i)
        z.push_back(i % 10 < 4 ? gen.uniform(-1.0, 1.0) : 0.25 + gen.gauss(0.001));
    const std::vector<Vector> pts = heights(z);
    RobustFitter e(pts.data(), 1000, nullptr, 1);
    e.setParameterCount(1);
    e.setMinimalSetSize(1);
    e.setCallbacks(heightFit, heightResidual);
    ASSERT_TRUE(e.robustSearch());
    EXPECT_EQ(e.status, FitOk);
    EXPECT_NEAR(e.parameters[0], 0.25, 0.0005);
    EXPECT_GT(e.inlierFraction, 0.58);
}

TEST(RobustFitter, CloudOfMinimalSizeOnlyRefinesFromTheFlags)
{
    static int fits = 0;
    std::vector<Vector> pts = heights({1, 2, 3});
    RobustFitter e(pts.data(), 3, nullptr, 1);
    e.setParameterCount(1);
    e.setMinimalSetSize(3);
    // Three points and a minimal set of three leave nothing to sample, so the fit runs on the
    // flags as they stand. It finds none set and returns 0, which makes the search fail.
    e.setCallbacks([](RobustFitter* f) { ++fits; return heightFit(f); }, heightResidual);
    EXPECT_FALSE(e.robustSearch());
    // The fit callback saw no flagged point (all clear after construction).
    EXPECT_EQ(fits, 1);
}

TEST(RobustFitter, ResultsAndTransforms)
{
    std::vector<Vector> pts = {{1, 0, 0}, {0, 2, 0}, {-1, 0, 3}, {3, 3, 3}};
    RobustFitter e(pts.data(), 4, nullptr, 1);
    e.inlierFlags[0] = e.inlierFlags[2] = 1;
    e.inlierCount = 2;
    // The argument chooses between the whole cloud and the flagged points: x over all is (1 + 0 -
    // 1 + 3) / 4 = 0.75, z over the inliers is (0 + 3) / 2 = 1.5.
    const Vector all = e.centroid(true), in = e.centroid(false);
    EXPECT_DOUBLE_EQ(all.x, 0.75);
    EXPECT_DOUBLE_EQ(in.z, 1.5);
    Vector* out = nullptr;
    // The array is allocated for the caller, who must release it with delete[]. Inliers keep their
    // cloud order, so point 2 arrives at index 1.
    ASSERT_EQ(e.extractInliers(&out), 2);
    EXPECT_DOUBLE_EQ(out[1].x, -1.0);
    delete[] out;
    VectorArray arr;
    EXPECT_EQ(e.collectInliers(arr), 2);
    ASSERT_EQ(arr.size, 2u);
    EXPECT_DOUBLE_EQ(arr[1].z, 3.0);
    e.setParameterCount(3);
    double dst[3];
    e.parameters[1] = 4.0;
    // The return value is a size in bytes, not a count: three doubles of 8 bytes give 24.
    EXPECT_EQ(e.copyParameters(dst), 24);
    EXPECT_EQ(dst[1], 4.0);

    // A positive angle turns x towards y, so (1, 0) goes to (0, 1). The stored points are floats,
    // which is why the checks on x and y need a tolerance.
    e.rotatePointsAboutZ(M_PI / 2);
    EXPECT_NEAR(e.points[0].x, 0.0, 1e-6);
    EXPECT_NEAR(e.points[0].y, 1.0, 1e-6);
    e.rotatePointsAboutZ(-M_PI / 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(e.points[i].x, pts[i].x, 1e-5);
        EXPECT_NEAR(e.points[i].y, pts[i].y, 1e-5);
        EXPECT_FLOAT_EQ(e.points[i].z, static_cast<float>(pts[i].z));
    }
    e.translatePoints(FloatVector(1, 1, 1));
    EXPECT_FLOAT_EQ(e.points[3].x, 4.0f);
}

TEST(RobustFitter, MessageHookCanBeSwappedAndRestored)
{
    // The hook is global, so the one found here is put back at the end for the tests that follow.
    FitterMessageHook before = getFitterMessageHook();
    setFitterMessageHook(&MessageRecorder::hook);
    MessageRecorder::messages().clear();
    reportFitterMessage("hello");
    EXPECT_EQ(MessageRecorder::messages().size(), 1u);
    resetFitterMessageHook();
    EXPECT_EQ(getFitterMessageHook(), &printFitterMessage);
    testing::internal::CaptureStdout();
    EXPECT_EQ(reportFitterMessage("line"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "line\n");
    setFitterMessageHook(before);
}

TEST(FitStatus, MessagesAreTheSystemsOwn)
{
    // The codes are written as plain numbers, so renumbering the status values would show up here.
    EXPECT_STREQ(fitStatusMessage(0), "The model status is ok.");
    EXPECT_STREQ(fitStatusMessage(3), "Failure during refinement of model fit.\n Press Ok to accept initial model fit.\n Press Cancel to discard model fit");
    EXPECT_STREQ(fitStatusMessage(4), "Fitting aborted by user.\n");
    EXPECT_STREQ(fitStatusMessage(6), "ModelFit::function encountered incoherent data.");
    EXPECT_STREQ(fitStatusMessage(7), "Insufficient cloud size.");
    EXPECT_STREQ(fitStatusMessage(8), "");
}

namespace {
// Minimal-set models given by a script, one per trial; refinement keeps them.
std::vector<double> scriptedModels;
size_t scriptedTrial = 0;
int scriptedMinimalFit(RobustFitter* e)
{
    // The counter picks the model and also records how many trials ran. The modulo repeats the
    // script if the search runs longer, and needs a list that is not empty.
    e->parameters[0] = scriptedModels[scriptedTrial++ % scriptedModels.size()];
    return 1;
}
// Reports success without touching the parameters, so the refit cannot move a scripted model.
int keepModel(RobustFitter*) { return 1; }
}  // namespace

TEST(RobustFitter, SearchPrefersSmallerResidualAmongEqualFractionsAndKeepsTheEarlierOnFullTies)
{
    // Four points a step u apart (exact in float), four far away: every model
    // below labels exactly half the cloud, the least fraction accepted.
    const double u = 1.0 / 512;
    // 1.5u is about 0.0029, below the default threshold of 0.005, so each scripted model labels
    // the four near points. The squared residuals sum to 3.5u² for the models 0 and 1.5u, and to
    // 1.25u² for 0.75u.
    const std::vector<Vector> pts = heights({0, 0.5 * u, 1.0 * u, 1.5 * u, 10, 20, 30, 40});
    struct Case {
        const char* name;
        std::vector<double> models;
        double expected;
    };
    // Models 0 and 1.5u have the same residuals (mirrored); 0.75u has smaller ones.
    const Case cases[] = {
        {"smaller residual wins", {0.0, 0.75 * u, 0.0, 1.5 * u, 0.0}, 0.75 * u},
        {"full tie keeps the first", {0.0, 1.5 * u, 1.5 * u, 1.5 * u, 1.5 * u}, 0.0},
        {"full tie keeps the first, other order", {1.5 * u, 0.0, 0.0, 0.0, 0.0}, 1.5 * u},
    };
    for (const Case& c : cases) {
        RobustFitter e(pts.data(), static_cast<int>(pts.size()), nullptr, 1);
        e.setParameterCount(1);
        e.setMinimalSetSize(1);
        e.setCallbacks(keepModel, heightResidual, scriptedMinimalFit);
        scriptedModels = c.models;
        // The counter outlives a case, so without this reset the next one would start in the
        // middle of its script and the trial count would be wrong.
        scriptedTrial = 0;
        ASSERT_TRUE(e.robustSearch()) << c.name;
        EXPECT_EQ(scriptedTrial, 5u) << c.name;  // N0 = 4 for s = 1, w = 0.5
        EXPECT_EQ(e.parameters[0], c.expected) << c.name;
        EXPECT_EQ(e.inlierCount, 4) << c.name;
        EXPECT_EQ(e.inlierFraction, 0.5) << c.name;
    }
}

TEST(RobustFitter, SearchThatKeptNoModelFailsEvenWhenEveryPointMayBeAnOutlier)
{
    std::vector<Vector> pts = heights(std::vector<double>(50, 0.0));
    RobustFitter e(pts.data(), 50, nullptr, 1);
    e.setParameterCount(1);
    e.setMinimalSetSize(3);
    e.setCallbacks(countingFailingFit, heightResidual, countingFailingFit);
    // Allowing every point to be an outlier lowers the required inlier fraction to 0, which an
    // empty result also meets. The search therefore has to fail because no model was kept, not
    // because the fraction is too small.
    e.maxOutlierFraction = 1.0;
    e.parameters[0] = 7.0;
    HookGuard guard;
    EXPECT_FALSE(e.robustSearch());
    EXPECT_EQ(e.status, FitNoSupport);
}
