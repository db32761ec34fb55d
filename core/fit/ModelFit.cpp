#include "AlgebraicModel.h"
#include "RobustFitter.h"
#include "core/Matrix.h"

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
    double bestRandomFraction = -1.0;

    AlgebraicModel model;
    model.setKind(kind);
    std::vector<double> backup;
    VectorArray collected;
    try {
        backup.assign(parameters, parameters + parameterCount);
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        return false;
    }
    for (int pass = 0; pass < 2; ++pass) {
        const int limit = pass == 0 ? maxIterations : trialCount(0.5);
        passCounter = 0;
        bool refineNow = false;
        double previousRms = rmsResidual;
        for (int iteration = 0; limit > 0; ++iteration) {
            if (pass == 1) {
                sampleMinimalSet(minimalSetSize);
                if (status != FitOk)
                    return false;
            } else {
                previousRms = rmsResidual;
                std::memcpy(backup.data(), parameters, sizeof(double) * static_cast<size_t>(parameterCount));
            }
            const int n = collectInliers(collected);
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
            const int r = estimateModel(model, collected.data, n, parameters);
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
            if (pass == 1) {
                if (inlierFraction > bestRandomFraction) {
                    bestRandomFraction = inlierFraction;
                    std::memcpy(backup.data(), parameters, sizeof(double) * static_cast<size_t>(parameterCount));
                }
            } else if (passCounter > 0) {
                if (inlierFraction < minInlierFraction || previousRms <= rmsResidual) {
                    std::memcpy(parameters, backup.data(), sizeof(double) * static_cast<size_t>(parameterCount));
                    classifyWithFunction(f);
                    if (status != FitOk)
                        return false;
                    refineNow = true;
                    break;
                }
            } else if (inlierFraction < minInlierFraction) {
                setAllFlags();
                refineNow = true;
                break;
            }
            ++passCounter;
            if (passCounter >= limit)
                break;
        }
        if (!refineNow && pass == 1) {
            std::memcpy(parameters, backup.data(), sizeof(double) * static_cast<size_t>(parameterCount));
            classifyWithFunction(f);
            if (status != FitOk)
                return false;
            if (inlierFraction < minInlierFraction)
                setAllFlags();
        }
        if (!refineWithFunction(f))
            return false;
        if (inlierFraction >= minInlierFraction)
            return true;
    }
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
    constexpr int scoredPoints = 4000;
    if (pointCount < sampleSize || parameterCount <= 0)
        return false;
    const int stride = pointCount > scoredPoints ? pointCount / scoredPoints : 1;
    std::vector<Vector> scored;
    std::vector<double> best;
    VectorArray collected;
    try {
        for (int i = 0; i < pointCount; i += stride)
            scored.emplace_back(points[i]);
        best.assign(static_cast<size_t>(parameterCount), 0.0);
    } catch (const std::bad_alloc&) {
        reportOutOfMemory();
        return false;
    }
    AlgebraicModel model;
    model.setKind(kind);
    Matrix row(1, parameterCount, 0.0);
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
        for (int i = 0; i < parameterCount; ++i)
            row[i] = parameters[i];
        int inliers = 0;
        for (const Vector& q : scored) {
            double residual = 1e10;
            f(q, row, &residual, nullptr);
            if (std::fabs(residual) < inlierThreshold)
                ++inliers;
        }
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
    for (int it = 0; it < maxIterations; ++it) {
        if (inlierCount < minimalSetSize) {
            status = FitTooFewInliers;
            return false;
        }
        bool improved = false;
        if (!refineModel(f, improved))
            return false;
        if (!improved)
            break;
        if (pointCount > 0)
            std::memcpy(savedFlags.data(), inlierFlags, static_cast<size_t>(pointCount));
        const int savedCount = inlierCount;
        classifyWithFunction(f);
        if (status != FitOk)
            return false;
        if (inlierFraction < minInlierFraction) {
            if (pointCount > 0)
                std::memcpy(inlierFlags, savedFlags.data(), static_cast<size_t>(pointCount));
            inlierCount = savedCount;
        }
    }
    classifyWithFunction(f);
    if (status != FitOk)
        return false;
    return true;
}
