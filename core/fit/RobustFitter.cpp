/*
 * Holds one point cloud with a flag per point and searches for model parameters that enough of the
 * points agree with. Points come in through setPoints or loadPoints, and robustSearch then repeats
 * sampling, minimal fit, classify and refine, keeping the best parameter row. The hinge is
 * classify: it turns the current parameters into flags, inlierCount, inlierFraction and
 * rmsResidual, which the other steps read to decide. Because reset frees the parameters and drops
 * the callbacks, it must come before those are set up. Failures stay in status, while the message
 * hook is shared by the whole process.
 */
#include "RobustFitter.h"

#include "core/Seam.h"
#include "MeshVertex.h"
#include "ParallelBlocks.h"
#include "ResidualKernels.h"
#include "core/Matrix.h"

#include <atomic>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Adds the kind to the text and answers 1, unlike printFitterMessage, which ignores the kind and
// answers 0.
int defaultFitterMessage(const char* text, int kind)
{
    std::printf("%s %d\n", text ? text : "", kind);
    std::fflush(stdout);
    return 1;
}

std::atomic<FitterMessageHook> messageHook{nullptr};
std::atomic<bool> traceOn{false};

// One block's share of a labelling run. Each block fills its own entry, so the totals need no
// lock.
struct BlockLabel {
    int inliers = 0;
    double sumSquares = 0.0;
    bool changed = false;
};

}  // namespace

void setFitterMessageHook(FitterMessageHook hook) { messageHook.store(hook); }
void setFitterTrace(bool on) { traceOn.store(on); }
bool getFitterTrace() { return traceOn.load(); }
FitterMessageHook getFitterMessageHook() { return messageHook.load(); }
void resetFitterMessageHook() { messageHook.store(&printFitterMessage); }

int printFitterMessage(const char* text, int)
{
    std::printf("%s\n", text ? text : "");
    std::fflush(stdout);
    return 0;
}

int reportFitterMessage(const char* text)
{
    // A single load serves both the test and the call, so a hook swapped to null in between is
    // never called through a null pointer.
    FitterMessageHook hook = messageHook.load();
    return hook ? hook(text, 0) : 0;
}

int RobustFitter::report(const char* text) const
{
    return quietMessages ? 0 : reportFitterMessage(text);
}

// ---- construction and loading ------------------------------------------------

RobustFitter::RobustFitter() { reset(); }

RobustFitter::RobustFitter(const Vector* source, int count, const RobustFitter* settings, int step)
{
    // Must run first: after setPoints it would empty the cloud, put the defaults back over the
    // copied settings and wipe an out-of-memory status.
    reset();
    setPoints(source, count, settings, step);
}

RobustFitter::RobustFitter(const int& capacity, const RobustFitter* settings)
{
    const int n = capacity > 0 ? capacity : 0;
    if (n > 0) {
        points = new (std::nothrow) FloatVector[static_cast<size_t>(n)];
        inlierFlags = new (std::nothrow) std::uint8_t[static_cast<size_t>(n)]();
        if (!points || !inlierFlags) {
            delete[] points;
            delete[] inlierFlags;
            points = nullptr;
            inlierFlags = nullptr;
        } else {
            pointCapacity = n;
        }
    }
    // Leaves the new arrays and pointCapacity alone but sets status to FitOk, so a failed
    // allocation can only be reported after it.
    reset();
    if (n > 0 && !points)
        reportOutOfMemory();
    if (settings) {
        maxIterations = settings->maxIterations;
        convergenceRatio = settings->convergenceRatio;
        minInlierFraction = settings->minInlierFraction;
        maxOutlierFraction = settings->maxOutlierFraction;
        inlierThreshold = settings->inlierThreshold;
        // A caller that silences its settings silences the engines made from them.
        quietMessages = quietMessages || settings->quietMessages;
    }
}

RobustFitter::~RobustFitter()
{
    delete[] parameters;
    delete[] points;
    delete[] inlierFlags;
    parameters = nullptr;
    points = nullptr;
    inlierFlags = nullptr;
    parameterCount = pointCount = pointCapacity = inlierCount = 0;
}

// Replaces the cloud with every step-th source point, converted to FloatVector. A null source or a
// count of zero or less gives an empty cloud and still answers true; false means that memory ran
// out. As pointCapacity ends at 0, loadPoints cannot refill an engine loaded this way.
bool RobustFitter::setPoints(const Vector* source, int count, const RobustFitter* settings, int step)
{
    if (settings) {
        maxIterations = settings->maxIterations;
        convergenceRatio = settings->convergenceRatio;
        minInlierFraction = settings->minInlierFraction;
        maxOutlierFraction = settings->maxOutlierFraction;
        inlierThreshold = settings->inlierThreshold;
        quietMessages = quietMessages || settings->quietMessages;
    }
    delete[] points;
    delete[] inlierFlags;
    points = nullptr;
    inlierFlags = nullptr;
    pointCount = 0;
    inlierCount = 0;
    // The reserved capacity went with the old arrays.
    pointCapacity = 0;
    // A step below one would divide by zero; it means every point.
    if (step < 1)
        step = 1;
    // Rounds down, which keeps the last index inside the source: count 10 with step 3 gives 3
    // points, taken from indexes 0, 3 and 6.
    const int n = (source && count > 0) ? count / step : 0;
    if (n > 0) {
        points = new (std::nothrow) FloatVector[static_cast<size_t>(n)];
        inlierFlags = new (std::nothrow) std::uint8_t[static_cast<size_t>(n)]();
        if (!points || !inlierFlags) {
            delete[] points;
            delete[] inlierFlags;
            points = nullptr;
            inlierFlags = nullptr;
            reportOutOfMemory();
            return false;
        }
        for (int k = 0; k < n; ++k)
            points[k] = FloatVector(source[static_cast<size_t>(k) * static_cast<size_t>(step)]);
    }
    pointCount = n;
    return true;
}

// Refills the arrays reserved by the capacity constructor without allocating. Answers the number
// loaded, or -1 with the old cloud untouched when count is null or exceeds the capacity; a
// negative count loads nothing. The first *count records and their positions must be valid
// pointers.
int RobustFitter::loadPoints(const MeshVertex* const* records, const int* count)
{
    if (!count || *count > pointCapacity)
        return -1;
    const int n = *count > 0 ? *count : 0;
    for (int i = 0; i < n; ++i)
        points[i] = *records[i]->position;
    pointCount = n;
    if (pointCapacity > 0)
        std::memset(inlierFlags, 0, static_cast<size_t>(pointCapacity));
    inlierCount = 0;
    return n;
}

// ---- settings -----------------------------------------------------------------

void RobustFitter::reset()
{
    // Returns the engine to its defaults between fits. The point arrays, pointCapacity,
    // reportCallback, shapeContext, the random source and the thread setting survive; pointCount
    // does not, so points must be loaded again.
    status = FitOk;
    for (int i = 0; i < maxFixedParameters; ++i) {
        freeFlags[i] = 1;
        fixedValues[i] = 0.0;
    }
    minInlierFraction = 0.3;
    maxOutlierFraction = 0.5;
    convergenceRatio = 0.99;
    inlierThreshold = 0.005;
    maxIterations = 10;
    pointCount = 0;
    minimalSetSize = 0;
    parameterCount = 0;
    fixedCount = 0;
    inlierCount = 0;
    passCounter = 0;
    fitCallback = nullptr;
    minimalFitCallback = nullptr;
    residualCallback = nullptr;
    reportUserData = nullptr;
    delete[] parameters;
    parameters = nullptr;
    rmsResidual = 1e10;
    inlierFraction = 0.0;
    spareFlag = 1;
    FitterMessageHook none = nullptr;
    // Installs the default only while the hook is null, in one atomic step, so a hook the program
    // has set is never overwritten by an engine being built.
    messageHook.compare_exchange_strong(none, &defaultFitterMessage);
}

void RobustFitter::setSettings(const double& minInliers, const double& maxOutliers, const int& iterations,
                               const double& convergence, const double& threshold)
{
    minInlierFraction = minInliers;
    maxOutlierFraction = maxOutliers;
    maxIterations = iterations;
    convergenceRatio = convergence;
    inlierThreshold = threshold;
}

void RobustFitter::setCallbacks(FitCallback fit, ResidualCallback residual, FitCallback minimalFit)
{
    fitCallback = fit;
    residualCallback = residual;
    // Without a separate minimal fit, the same callback serves both the random samples and the
    // refinement.
    minimalFitCallback = minimalFit ? minimalFit : fit;
}

void RobustFitter::setParameterCount(int n)
{
    delete[] parameters;
    parameters = nullptr;
    // Zeroed before the allocation, so a failure leaves a null array with a count of 0 and loops
    // over the parameters do nothing.
    parameterCount = 0;
    if (n <= 0)
        return;
    parameters = new (std::nothrow) double[static_cast<size_t>(n)]();
    if (!parameters) {
        reportOutOfMemory();
        return;
    }
    parameterCount = n;
}

void RobustFitter::fixParameter(int index, double value)
{
    if (index < 0 || index >= maxFixedParameters)
        return;
    freeFlags[index] = 0;
    fixedValues[index] = value;
    ++fixedCount;
}

void RobustFitter::reportOutOfMemory()
{
    // Set before the report, so a quiet engine still shows the failure to its caller.
    status = FitOutOfMemory;
    report(fitStatusMessage(FitOutOfMemory));
}

void RobustFitter::setAllFlags()
{
    if (pointCount > 0)
        std::memset(inlierFlags, 1, static_cast<size_t>(pointCount));
    inlierCount = pointCount;
}

void RobustFitter::writeFixedValues()
{
    // A model may have more parameters than can be fixed, or fewer; the smaller count keeps both
    // arrays in range.
    const int n = parameterCount < maxFixedParameters ? parameterCount : maxFixedParameters;
    for (int i = 0; i < n; ++i)
        if (!freeFlags[i])
            parameters[i] = fixedValues[i];
}

// ---- labelling ----------------------------------------------------------------

double RobustFitter::classify()
{
    // Labels each point against the current parameters and recomputes the totals. With no inliers
    // rmsResidual stays 0, which looks like a perfect fit, so callers must check inlierCount or
    // inlierFraction as well.
    rmsResidual = 0.0;
    inlierCount = 0;
    const int blocks = parallelblocks::blockCount(pointCount);
    std::vector<BlockLabel> results(static_cast<size_t>(blocks));
    ResidualCallback residual = residualCallback;
    const double threshold = inlierThreshold;
    parallelblocks::run(pointCount, labellingThreads, [&](int b, int begin, int end) {
        BlockLabel out;
        for (int i = begin; i < end; ++i) {
            double r;
            // A callback that throws makes its point a far outlier instead of ending the
            // labelling.
            try {
                r = residual ? residual(this, i) : 1e10;
            } catch (...) {
                r = 1e10;
            }
            inlierFlags[i] = 0;
            // The comparison is false for a NaN residual, so such a point stays an outlier and
            // cannot spoil the sum.
            if (std::fabs(r) < threshold) {
                inlierFlags[i] = 1;
                ++out.inliers;
                out.sumSquares += r * r;
            }
        }
        results[static_cast<size_t>(b)] = out;
    });
    // Adding up in block order, not in order of completion, keeps the floating-point sum the same
    // however the threads were scheduled.
    double sum = 0.0;
    for (const BlockLabel& r : results) {
        inlierCount += r.inliers;
        sum += r.sumSquares;
    }
    if (inlierCount > 0) {
        rmsResidual = std::sqrt(sum / inlierCount);
        // The floor equals the limit at which refine stops, so an exact fit counts as converged
        // and the next ratio never divides by zero.
        if (rmsResidual < 1e-8)
            rmsResidual = 1e-8;
    }
    // An empty cloud has no inliers and a fraction of 0.
    inlierFraction = pointCount > 0 ? static_cast<double>(inlierCount) / pointCount : 0.0;
    if (reportUserData && reportCallback)
        reportCallback(reportUserData, pointCount, inlierCount,
                       pointCount > 0 ? inlierCount * 100.0 / pointCount : 0.0, rmsResidual);
    return rmsResidual;
}

bool RobustFitter::classifyWithFunction(ResidualFunction f)
{
    // Does the work of classify with a kernel chosen for the residual function, reading parameters
    // directly instead of going through residualCallback. The answer is true if any block reported
    // a change; rmsResidual has no lower floor here.
    rmsResidual = 0.0;
    inlierCount = 0;
    const ResidualKernel& kernel = residualKernel(f);
    const int blocks = parallelblocks::blockCount(pointCount);
    std::vector<LabelTotals> results(static_cast<size_t>(blocks));
    const double threshold = inlierThreshold;
    const double* p = parameters;
    const int n = parameterCount;
    parallelblocks::run(pointCount, labellingThreads, [&](int b, int begin, int end) {
        kernel.label(f, p, n, points, begin, end, threshold, inlierFlags, results[static_cast<size_t>(b)]);
    });
    double sum = 0.0;
    bool changed = false;
    for (const LabelTotals& r : results) {
        inlierCount += r.inliers;
        sum += r.sumSquares;
        changed = changed || r.changed;
    }
    if (inlierCount > 0)
        rmsResidual = std::sqrt(sum / inlierCount);
    inlierFraction = pointCount > 0 ? static_cast<double>(inlierCount) / pointCount : 0.0;
    if (reportUserData && reportCallback)
        reportCallback(reportUserData, pointCount, inlierCount,
                       pointCount > 0 ? inlierCount * 100.0 / pointCount : 0.0, rmsResidual);
    return changed;
}

// ---- random search ------------------------------------------------------------

int RobustFitter::drawIndex()
{
    // Scaling by pointCount - 1 makes the last index the largest result, reached when the draw
    // equals maxValue. An empty cloud makes the factor -1, and the clamp below turns the result
    // into 0.
    const int k = static_cast<int>(random.next() * static_cast<double>(pointCount - 1) *
                                   (1.0 / FitRandom::maxValue));
    return k < 0 ? 0 : k;
}

void RobustFitter::sampleMinimalSet(int s)
{
    if (pointCount > 0)
        std::memset(inlierFlags, 0, static_cast<size_t>(pointCount));
    inlierCount = 0;
    // More points than the cloud holds could never be drawn.
    if (s > pointCount) {
        status = FitCloudTooSmall;
        return;
    }
    // An index that is already flagged is drawn again, so the sample holds s different points. The
    // size check above is what lets this loop end.
    while (inlierCount < s) {
        const int k = drawIndex();
        if (!inlierFlags[k]) {
            inlierFlags[k] = 1;
            ++inlierCount;
        }
    }
}

int RobustFitter::trialCount(double w) const
{
    // Number of draws needed for a 95% chance of at least one sample free of outliers, when a
    // fraction w of the points are inliers: log(0.05) / log(1 - w^s). With w = 0.5 and s = 4 that
    // is 46.4, and adding 0.1 and truncating gives 46. At w = 1 the logarithm of 0 is avoided by
    // using 0.05, which gives 1.
    const double a = (w == 1.0) ? 1.0 - 0.95 : 1.0 - std::pow(w, minimalSetSize);
    const double la = std::log(a);
    // For a tiny w^s the difference rounds to 1 and its logarithm to 0, which cannot be divided
    // by.
    if (la == 0.0)
        return 10000;
    const double bound = std::log(1.0 - 0.95) / la + 0.1;
    // Written as a negation so that NaN is caught too; converting NaN or an oversized value to int
    // would be undefined.
    if (!(bound < static_cast<double>(INT_MAX)))
        return INT_MAX;
    if (!(bound >= 0.0))
        return 0;
    return static_cast<int>(bound);
}

bool RobustFitter::refine()
{
    // Alternates fitting to the flagged points and labelling again until the residual settles.
    // Running out of iterations still counts as success; false leaves the parameters and flags of
    // the failed attempt in place.
    if (pointCount < minimalSetSize)
        return false;
    if (!fitCallback || !parameters)
        return false;
    writeFixedValues();
    bool converged = false;
    for (int it = 0; it < maxIterations && !converged; ++it) {
        const double previous = rmsResidual;
        if (!fitCallback(this))
            return false;
        classify();
        // Comes before the residual tests because a labelling without inliers has an rmsResidual
        // of 0 and would pass as converged.
        if (status != FitOk || inlierCount < minimalSetSize)
            return false;
        // Gives up when the residual grows by more than about 5%: from 0.0100 to 0.0106 fails, to
        // 0.0105 does not.
        if (0.95 * rmsResidual > previous)
            return false;
        // With a ratio of 0.99, going from 0.0100 to 0.00995 (0.995) stops the loop, while 0.0098
        // (0.98) earns another round.
        converged = rmsResidual <= 1e-8 || (previous > 0.0 && rmsResidual / previous > convergenceRatio);
    }
    return true;
}

bool RobustFitter::robustSearch()
{
    status = FitOk;
    if (pointCount < minimalSetSize || pointCount == 0) {
        // Nothing to sample from, and a refinement would see too few points.
        status = FitCloudTooSmall;
        report(fitStatusMessage(FitCloudTooSmall));
        return false;
    }
    // Here the cloud is exactly the minimal size, so there is nothing to choose between and the
    // flags are used as they stand.
    if (pointCount <= minimalSetSize)
        return refine();
    std::vector<double> best;
    try {
        best.assign(static_cast<size_t>(parameterCount), 0.0);
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        return false;
    }
    inlierFraction = 0.0;
    double bestFraction = 0.0;
    double bestRms = 1e10;
    // Whether any model was kept: with a maximum outlier fraction of 1 a
    // best fraction of 0 passes the final test, and an empty buffer is no model.
    bool haveBest = false;
    const int n0 = trialCount(1.0 - maxOutlierFraction);
    int n = n0;
    // Runs at most n0 + 1 passes. n may rise above n0 when the best fraction is low, so both
    // limits are tested.
    for (int i = 0; i <= n0 && i <= n; ++i) {
        sampleMinimalSet(minimalSetSize);
        if (status != FitOk)
            return false;
        if (minimalFitCallback)
            minimalFitCallback(this);
        // The minimal fit's answer is not looked at; this labelling decides whether its parameters
        // are worth refining.
        classify();
        // The labelling itself leaves status alone, but the callbacks receive the engine and may
        // set it.
        if (status != FitOk)
            return false;
        if (inlierFraction > minInlierFraction && refine()) {
            classify();
            if (status != FitOk)
                return false;
            if (inlierFraction > bestFraction || (inlierFraction == bestFraction && rmsResidual < bestRms)) {
                for (int k = 0; k < parameterCount; ++k)
                    best[static_cast<size_t>(k)] = parameters[k];
                bestFraction = inlierFraction;
                bestRms = rmsResidual;
                haveBest = true;
                // Better support needs fewer draws: with a minimal set of 4, a best fraction of
                // 0.8 lowers n to 5.
                n = trialCount(bestFraction);
            }
        }
    }
    // Stricter than the gate inside the loop: with the default settings a model holding 40% of the
    // points passes 0.3 and is kept, yet fails here because 50% is required.
    if (!haveBest || 1.0 - maxOutlierFraction > bestFraction) {
        status = FitNoSupport;
        report(fitStatusMessage(FitNoSupport));
        return false;
    }
    for (int k = 0; k < parameterCount; ++k)
        parameters[k] = best[static_cast<size_t>(k)];
    // Later passes have overwritten the flags and totals, so they are rebuilt to match the
    // restored parameters.
    classify();
    status = FitOk;
    return true;
}

// ---- results --------------------------------------------------------------------

int RobustFitter::extractInliers(Vector** out)
{
    *out = nullptr;
    // Sized for the whole cloud, and for at least one element, so success gives a non-null array
    // even without inliers. The caller owns it and releases it with delete[].
    Vector* array = new (std::nothrow) Vector[static_cast<size_t>(pointCount > 0 ? pointCount : 1)];
    if (!array) {
        reportOutOfMemory();
        return 0;
    }
    int n = 0;
    for (int i = 0; i < pointCount; ++i)
        if (inlierFlags[i])
            array[n++] = Vector(points[i]);
    *out = array;
    return n;
}

int RobustFitter::collectInliers(VectorArray& out)
{
    try {
        out.resize(static_cast<unsigned>(inlierCount > 0 ? inlierCount : 0));
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        return 0;
    }
    unsigned n = 0;
    // The bound on out.size stops the writing if more flags are set than inlierCount says.
    for (int i = 0; i < pointCount && n < out.size; ++i)
        if (inlierFlags[i])
            out.data[n++] = Vector(points[i]);
    return inlierCount;
}

Vector RobustFitter::centroid(bool all) const
{
    // The points chosen without a branch (an unchosen one adds exactly
    // nothing): inliers and outliers come in no order a predictor learns.
    double x = 0.0, y = 0.0, z = 0.0;
    int n = 0;
    for (int i = 0; i < pointCount; ++i) {
        const bool in = all || inlierFlags[i];
        x += in ? static_cast<double>(points[i].x) : 0.0;
        y += in ? static_cast<double>(points[i].y) : 0.0;
        z += in ? static_cast<double>(points[i].z) : 0.0;
        n += in ? 1 : 0;
    }
    return n > 0 ? Vector(x, y, z) / n : Vector();
}

// Answers the number of bytes, not of parameters; the destination must have room for
// parameterCount doubles.
int RobustFitter::copyParameters(double* destination) const
{
    if (parameterCount > 0)
        std::memcpy(destination, parameters, sizeof(double) * static_cast<size_t>(parameterCount));
    return static_cast<int>(sizeof(double)) * parameterCount;
}

// ---- point transforms -----------------------------------------------------------

void RobustFitter::translatePoints(const FloatVector& offset)
{
    // Moves only the points; parameters already fitted stay in the old frame and are the caller's
    // to shift.
    for (int i = 0; i < pointCount; ++i)
        points[i] += offset;
}

void RobustFitter::rotatePointsAboutZ(double angle)
{
    for (int i = 0; i < pointCount; ++i) {
        FloatVector& p = points[i];
        // Goes through polar form in double and rounds to float, so turning by an angle and back
        // restores the points only to within rounding. z is untouched.
        const double r = std::sqrt(static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y);
        const double a = angle + std::atan2(static_cast<double>(p.y), static_cast<double>(p.x));
        p.x = static_cast<float>(r * std::cos(a));
        p.y = static_cast<float>(r * std::sin(a));
    }
}

// The seams declared here, in the list the start-up checks.
namespace {
// True for any hook except null and printFitterMessage, which includes the default that reset
// installs.
const SeamListing listedSeam("setFitterMessageHook", [] { return static_cast<bool>(messageHook.load() != nullptr && messageHook.load() != &printFitterMessage); });
}  // namespace
