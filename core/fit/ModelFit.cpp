#include "AlgebraicModel.h"
#include "ResidualKernels.h"
#include "RobustFitter.h"
#include "PlaneFits.h"
#include "core/Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

bool RobustFitter::fitModel(int kind, ResidualFunction f)
{
    if (fitModelPasses(kind, f))
        return true;
    // Minimal sets of six leave a quadric undetermined; before giving up on
    // a cylinder or cone, search with sets that determine it.
    if (status == FitNoSupport && (kind == AlgebraicCylinder || kind == AlgebraicCone)) {
        status = FitOk;
        if (quadricSearch(kind, f))
            return true;
        if (status == FitOk)
            status = FitNoSupport;
    }
    return false;
}

namespace {

// Above this many points a pass never refines over every point of the
// cloud: with most of them outliers such a refinement costs dozens of
// Levenberg-Marquardt passes over the whole cloud and next to never ends
// with enough inliers, where a random minimal set finds the model.
constexpr int wholeCloudRefinementLimit = 8192;
// Random models are scored on an evenly spread subset of about this many
// points of a larger cloud; only the best one labels the whole cloud.
constexpr int scoredPoints = 4096;
// About this many inliers go into the first refinement of a large set.
constexpr int coarseRefinementPoints = 8192;

}  // namespace

bool RobustFitter::fitModelPasses(int kind, ResidualFunction f)
{
    if (kind == AlgebraicPlane && !freeFlags[0] && !freeFlags[1] && !freeFlags[2])
        kind = AlgebraicPlaneOffset;
    status = FitOk;
    // No estimate can come from fewer points than a minimal set.
    if (pointCount <= 0 || pointCount < minimalSetSize || !parameters) {
        status = FitCloudTooSmall;
        return false;
    }
    setAllFlags();
    rmsResidual = -1.0;

    AlgebraicModel model;
    model.setKind(kind);
    model.threads = labellingThreads;
    std::vector<double> backup;
    VectorArray collected;
    try {
        backup.assign(parameters, parameters + parameterCount);
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        return false;
    }
    // Pass 0: estimate from the inliers and relabel until the labelling settles.
    const int limit = maxIterations;
    passCounter = 0;
    bool sampleNow = false;
    double previousRms = rmsResidual;
    while (limit > 0) {
        previousRms = rmsResidual;
        std::memcpy(backup.data(), parameters, sizeof(double) * static_cast<size_t>(parameterCount));
        // Every point an inlier (the first pass over a cloud): the sphere's
        // sums read the engine's points in place instead of a copy of the
        // whole cloud as doubles, which costs more than the sums themselves.
        const bool inPlace = kind == AlgebraicSphere && inlierCount == pointCount;
        const int n = inPlace ? inlierCount : collectInliers(collected);
        if (status != FitOk)
            return false;
        if (n < minimalSetSize || n <= 0) {
            status = FitTooFewInliers;
            return false;
        }
        if (kind == AlgebraicPlaneOffset) {
            for (int i = 0; i < n; ++i) {
                Vector& p = collected.data[i];
                p = Vector(p.x * fixedValues[0], p.y * fixedValues[1], p.z * fixedValues[2]);
            }
        }
        const int r = inPlace ? model.estimateSphere(points, n, parameters)
                              : estimateModel(model, collected.data, n, parameters);
        if (r == 3) {
            reportOutOfMemory();
            return false;
        }
        if (r != 0) {
            status = FitNoSupport;
            return false;
        }
        applyFixedValues(kind, parameterCount > 2 ? parameters[2] : 0.0);
        const bool changed = classifyWithFunction(f);
        if (status != FitOk)
            return false;
        if (!changed)
            break;
        if (passCounter > 0) {
            if (inlierFraction < minInlierFraction || previousRms <= rmsResidual) {
                std::memcpy(parameters, backup.data(), sizeof(double) * static_cast<size_t>(parameterCount));
                classifyWithFunction(f);
                if (status != FitOk)
                    return false;
                break;
            }
        } else if (inlierFraction < minInlierFraction) {
            if (pointCount > wholeCloudRefinementLimit) {
                sampleNow = true;
            } else {
                setAllFlags();
            }
            break;
        }
        ++passCounter;
        if (passCounter >= limit)
            break;
    }
    if (!sampleNow) {
        if (!refineWithFunction(f))
            return false;
        if (inlierFraction >= minInlierFraction)
            return true;
    }
    return randomPass(kind, f);
}

// Pass 1: models from random minimal sets. Every model is scored by the
// points it labels (of the whole cloud, or of an evenly spread subset of a
// large one); the trials stop once the best score makes more of them
// unnecessary at 95 % confidence. A sample whose model labels no point
// beyond its own is passed over, and a pass that scored no model fails:
// there is then no model to refine.
bool RobustFitter::randomPass(int kind, ResidualFunction f)
{
    AlgebraicModel model;
    model.setKind(kind);
    model.threads = labellingThreads;
    const ResidualKernel& kernel = residualKernel(f);
    const bool whole = pointCount <= wholeCloudRefinementLimit;
    std::vector<FloatVector> subset;
    std::vector<double> best;
    std::vector<int> chosen;
    std::vector<Vector> sample;
    try {
        if (!whole) {
            const int stride = pointCount / scoredPoints;
            for (int i = 0; i < pointCount; i += stride)
                subset.push_back(points[i]);
        }
        best.assign(static_cast<size_t>(parameterCount), 0.0);
        chosen.reserve(static_cast<size_t>(minimalSetSize > 0 ? minimalSetSize : 0));
        sample.resize(static_cast<size_t>(minimalSetSize > 0 ? minimalSetSize : 0));
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        return false;
    }
    const FloatVector* scored = whole ? points : subset.data();
    const int scoredCount = whole ? pointCount : static_cast<int>(subset.size());
    // A model through its own sample labels at least those points when they
    // are among the scored ones.
    const int ownPoints = whole ? minimalSetSize : 0;
    if (minimalSetSize > pointCount) {
        status = FitCloudTooSmall;
        return false;
    }
    if (minimalSetSize <= 0) {
        status = FitTooFewInliers;
        return false;
    }
    int trials = trialCount(0.5);
    int bestScore = -1;
    passCounter = 0;
    for (int t = 0; t < trials; ++t) {
        // The sampler's draws, without marking a million flags per sample.
        chosen.clear();
        while (static_cast<int>(chosen.size()) < minimalSetSize) {
            const int k = drawIndex();
            bool fresh = true;
            for (int c : chosen)
                fresh = fresh && c != k;
            if (fresh)
                chosen.push_back(k);
        }
        std::sort(chosen.begin(), chosen.end());
        for (int i = 0; i < minimalSetSize; ++i) {
            const FloatVector& q = points[chosen[static_cast<size_t>(i)]];
            sample[static_cast<size_t>(i)] = kind == AlgebraicPlaneOffset
                                                 ? Vector(q.x * fixedValues[0], q.y * fixedValues[1], q.z * fixedValues[2])
                                                 : Vector(q);
        }
        ++passCounter;
        const int r = estimateModel(model, sample.data(), minimalSetSize, parameters);
        if (r == 3) {
            reportOutOfMemory();
            return false;
        }
        // A degenerate sample says nothing about the cloud.
        if (r != 0)
            continue;
        applyFixedValues(kind, parameterCount > 2 ? parameters[2] : 0.0);
        const int score = kernel.count(f, parameters, parameterCount, scored, scoredCount, inlierThreshold);
        if (score <= ownPoints || score <= bestScore)
            continue;
        bestScore = score;
        std::memcpy(best.data(), parameters, sizeof(double) * static_cast<size_t>(parameterCount));
        // One more trial than the bound, as the consensus search runs; a
        // bound at the integer limit leaves the trials as they are.
        const int needed = trialCount(static_cast<double>(score) / scoredCount);
        if (needed < trials - 1)
            trials = needed + 1;
    }
    if (bestScore < 0) {
        status = FitNoSupport;
        return false;
    }
    std::memcpy(parameters, best.data(), sizeof(double) * static_cast<size_t>(parameterCount));
    classifyWithFunction(f);
    if (status != FitOk)
        return false;
    if (inlierFraction < minInlierFraction) {
        if (!whole) {
            status = FitNoSupport;
            return false;
        }
        setAllFlags();
    }
    if (!refineWithFunction(f))
        return false;
    if (inlierFraction >= minInlierFraction)
        return true;
    status = FitNoSupport;
    return false;
}

// Writes the fixed parameters over an estimate, and the kind's own use of
// them (a plane through a given point, a cone's tangent, a cylinder radius).
void RobustFitter::applyFixedValues(int kind, double estimatedRadius)
{
    const int fixable = parameterCount < maxFixedParameters ? parameterCount : maxFixedParameters;
    for (int i = 0; i < fixable; ++i)
        if (!freeFlags[i])
            parameters[i] = fixedValues[i];
    if (kind == AlgebraicPlane && fixable > 3 && !freeFlags[3]) {
        parameters[3] = -(fixedValues[3] * parameters[0] + fixedValues[4] * parameters[1] +
                          fixedValues[5] * parameters[2]);
    } else if (kind == AlgebraicCone && fixable > 2 && !freeFlags[2]) {
        parameters[2] = std::atan(fixedValues[2]);
    } else if (kind == AlgebraicCylinder && fixable > 2 && !freeFlags[2]) {
        const Vector c = centroid(true);
        Vector p(parameters[3], parameters[4], parameters[5]);
        const Vector d = anglesToAxis(parameters[0], parameters[1]);
        const Vector foot = p + d * ((c - p) * d);
        const Vector u = unitVector(c - foot);
        p = p + u * (estimatedRadius - fixedValues[2]);
        parameters[3] = p.x;
        parameters[4] = p.y;
        parameters[5] = p.z;
    }
}

// A quadric needs nine points, so minimal sets of six cannot find a cylinder
// or a cone among many outliers. This last pass samples nine points, scores
// each estimate on a fixed subset of the cloud, then grows the best one by
// re-estimating from its inliers before the usual refinement.
bool RobustFitter::quadricSearch(int kind, ResidualFunction f)
{
    constexpr int sampleSize = 9;
    if (pointCount < sampleSize || parameterCount <= 0)
        return false;
    const int stride = pointCount > scoredPoints ? pointCount / scoredPoints : 1;
    const ResidualKernel& kernel = residualKernel(f);
    std::vector<FloatVector> scored;
    std::vector<double> best;
    VectorArray collected;
    try {
        for (int i = 0; i < pointCount; i += stride)
            scored.push_back(points[i]);
        best.assign(static_cast<size_t>(parameterCount), 0.0);
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        return false;
    }
    AlgebraicModel model;
    model.setKind(kind);
    model.threads = labellingThreads;
    const double wanted = 1.0 - maxOutlierFraction;
    auto bound = [&](double w) {
        const double a = 1.0 - std::pow(w, sampleSize);
        if (!(a > 0.0) || a >= 1.0)
            return 20000;
        const double n = std::log(0.05) / std::log(a) + 0.1;
        return n > 20000.0 ? 20000 : static_cast<int>(n);
    };
    int trials = bound(wanted > 0.05 ? wanted : 0.05);
    double bestScore = -1.0;
    Vector sample[sampleSize];
    int chosen[sampleSize];
    for (int t = 0; t <= trials; ++t) {
        for (int k = 0; k < sampleSize; ++k) {
            bool fresh;
            do {
                chosen[k] = drawIndex();
                fresh = true;
                for (int j = 0; j < k; ++j)
                    fresh = fresh && chosen[j] != chosen[k];
            } while (!fresh);
            sample[k] = Vector(points[chosen[k]]);
        }
        const int r = estimateModel(model, sample, sampleSize, parameters);
        if (r == 3) {
            reportOutOfMemory();
            return false;
        }
        if (r != 0)
            continue;
        applyFixedValues(kind, parameterCount > 2 ? parameters[2] : 0.0);
        const int inliers = kernel.count(f, parameters, parameterCount, scored.data(),
                                         static_cast<int>(scored.size()), inlierThreshold);
        const double score = static_cast<double>(inliers) / static_cast<double>(scored.size());
        if (score > bestScore) {
            bestScore = score;
            std::memcpy(best.data(), parameters, sizeof(double) * static_cast<size_t>(parameterCount));
            const int n = bound(score);
            if (n < trials)
                trials = n;
        }
    }
    if (bestScore <= 0.0)
        return false;
    std::memcpy(parameters, best.data(), sizeof(double) * static_cast<size_t>(parameterCount));
    classifyWithFunction(f);
    if (status != FitOk)
        return false;
    // Grow the consensus: re-estimate from the inliers while that gains points.
    for (int it = 0; it < maxIterations; ++it) {
        const int n = collectInliers(collected);
        if (status != FitOk)
            return false;
        if (n < sampleSize)
            break;
        const double previousFraction = inlierFraction;
        std::memcpy(best.data(), parameters, sizeof(double) * static_cast<size_t>(parameterCount));
        if (estimateModel(model, collected.data, n, parameters) != 0) {
            std::memcpy(parameters, best.data(), sizeof(double) * static_cast<size_t>(parameterCount));
            classifyWithFunction(f);
            if (status != FitOk)
                return false;
            break;
        }
        applyFixedValues(kind, parameterCount > 2 ? parameters[2] : 0.0);
        const bool changed = classifyWithFunction(f);
        if (status != FitOk)
            return false;
        if (inlierFraction < previousFraction) {
            std::memcpy(parameters, best.data(), sizeof(double) * static_cast<size_t>(parameterCount));
            classifyWithFunction(f);
            if (status != FitOk)
                return false;
            break;
        }
        if (!changed)
            break;
    }
    if (inlierCount < minimalSetSize)
        return false;
    if (!refineWithFunction(f))
        return false;
    return inlierFraction >= minInlierFraction;
}

// A report callback may stop the work (status 4, the user's abort); every
// labelling is followed by a look at the status.
bool RobustFitter::refineWithFunction(ResidualFunction f)
{
    std::vector<std::uint8_t> savedFlags;
    try {
        savedFlags.resize(static_cast<size_t>(pointCount));
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        return false;
    }
    // Many inliers and a model from a few points: the first run goes over an
    // evenly spread share of the inliers, where its steps from the rough
    // model cost a fraction of passes over all of them; the runs over every
    // inlier then start next to their minimum and take a step or two.
    if (inlierCount >= 2 * coarseRefinementPoints && f != &planeResidual && maxIterations > 0) {
        std::vector<double> start(parameters, parameters + parameterCount);
        if (pointCount > 0)
            std::memcpy(savedFlags.data(), inlierFlags, static_cast<size_t>(pointCount));
        const int savedCount = inlierCount;
        bool improved = false;
        if (!refineModelOn(f, improved, inlierCount / coarseRefinementPoints))
            return false;
        if (improved) {
            classifyWithFunction(f);
            if (status != FitOk)
                return false;
        }
        if (inlierCount < savedCount) {
            // Fewer inliers than the rough model had: keep that one.
            std::memcpy(parameters, start.data(), sizeof(double) * start.size());
            if (pointCount > 0)
                std::memcpy(inlierFlags, savedFlags.data(), static_cast<size_t>(pointCount));
            inlierCount = savedCount;
            inlierFraction = pointCount > 0 ? static_cast<double>(inlierCount) / pointCount : 0.0;
        }
    }
    for (int it = 0; it < maxIterations; ++it) {
        if (inlierCount < minimalSetSize) {
            status = FitTooFewInliers;
            return false;
        }
        bool improved = false;
        if (!refineModel(f, improved))
            return false;
        // A run that lowered chi-square by less than a billionth has
        // converged; more runs would move the parameters only by rounding.
        if (!improved || lastRunGain < 1e-9)
            break;
        if (pointCount > 0)
            std::memcpy(savedFlags.data(), inlierFlags, static_cast<size_t>(pointCount));
        const int savedCount = inlierCount;
        const bool changed = classifyWithFunction(f);
        if (status != FitOk)
            return false;
        if (inlierFraction < minInlierFraction) {
            if (pointCount > 0)
                std::memcpy(inlierFlags, savedFlags.data(), static_cast<size_t>(pointCount));
            inlierCount = savedCount;
        } else if (!changed) {
            // The next run would start from the inliers this one ended on,
            // where it has already converged: it could only move the
            // parameters by rounding, at the price of several passes.
            return true;
        }
    }
    classifyWithFunction(f);
    if (status != FitOk)
        return false;
    return true;
}
