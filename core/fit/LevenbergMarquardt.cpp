#include "LevenbergMarquardt.h"

#include "ParallelBlocks.h"
#include "ResidualKernels.h"
#include "core/Matrix.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {
constexpr int M = levenbergMaxParameters;

struct CurvatureBlock
{
    double alpha[M * M];
    double beta[M];
    double chiSquare;
};
} // namespace

bool gaussJordan(double* a, int n, int lda, double* b, int m, int ldb)
{
    if (n <= 0 || n > M)
        return n == 0;
    int indxc[M], indxr[M], ipiv[M] = {};
    int irow = 0, icol = 0;
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) {
            if (ipiv[j] == 1)
                continue;
            for (int k = 0; k < n; ++k) {
                if (ipiv[k] == 0) {
                    if (std::fabs(a[j * lda + k]) >= big) {
                        big = std::fabs(a[j * lda + k]);
                        irow = j;
                        icol = k;
                    }
                } else if (ipiv[k] > 1) {
                    return false;
                }
            }
        }
        ++ipiv[icol];
        if (ipiv[icol] > 1)
            return false;
        if (irow != icol) {
            for (int l = 0; l < n; ++l)
                std::swap(a[irow * lda + l], a[icol * lda + l]);
            for (int l = 0; l < m; ++l)
                std::swap(b[irow * ldb + l], b[icol * ldb + l]);
        }
        indxr[i] = irow;
        indxc[i] = icol;
        if (a[icol * lda + icol] == 0.0)
            return false;
        const double pivinv = 1.0 / a[icol * lda + icol];
        a[icol * lda + icol] = 1.0;
        for (int l = 0; l < n; ++l)
            a[icol * lda + l] *= pivinv;
        for (int l = 0; l < m; ++l)
            b[icol * ldb + l] *= pivinv;
        for (int ll = 0; ll < n; ++ll) {
            if (ll == icol)
                continue;
            const double dum = a[ll * lda + icol];
            a[ll * lda + icol] = 0.0;
            for (int l = 0; l < n; ++l)
                a[ll * lda + l] -= a[icol * lda + l] * dum;
            for (int l = 0; l < m; ++l)
                b[ll * ldb + l] -= b[icol * ldb + l] * dum;
        }
    }
    for (int l = n - 1; l >= 0; --l) {
        if (indxr[l] != indxc[l])
            for (int k = 0; k < n; ++k)
                std::swap(a[k * lda + indxr[l]], a[k * lda + indxc[l]]);
    }
    return true;
}

void levenbergCurvature(const Vector* points, int count, double sigma, const double* parameters, int n,
                        const std::uint8_t* fitFlags, double* curvature, double* beta, double& chiSquare,
                        ResidualFunction f, int threads)
{
    int fitted[M];
    int mfit = 0;
    for (int j = 0; j < n && j < M; ++j)
        if (fitFlags[j])
            fitted[mfit++] = j;
    for (int j = 0; j < mfit; ++j) {
        for (int k = 0; k <= j; ++k)
            curvature[j * M + k] = 0.0;
        beta[j] = 0.0;
    }
    chiSquare = 0.0;
    const double w = 1.0 / (sigma * sigma);
    Matrix row(1, n > 0 ? n : 1, 0.0);
    for (int i = 0; i < n; ++i)
        row[i] = parameters[i];
    const Matrix& p = row;

    const int blocks = parallelblocks::blockCount(count);
    std::vector<CurvatureBlock> partial(static_cast<size_t>(blocks));
    parallelblocks::run(count, threads, [&](int b, int begin, int end) {
        CurvatureBlock& out = partial[static_cast<size_t>(b)];
        for (int j = 0; j < mfit; ++j) {
            for (int k = 0; k <= j; ++k)
                out.alpha[j * M + k] = 0.0;
            out.beta[j] = 0.0;
        }
        out.chiSquare = 0.0;
        double d[M];
        for (int i = begin; i < end; ++i) {
            double r = 0.0;
            for (int j = 0; j < n; ++j)
                d[j] = 0.0;
            f(points[i], p, &r, d);
            const double dy = -r;
            for (int jj = 0; jj < mfit; ++jj) {
                const double wt = d[fitted[jj]] * w;
                for (int kk = 0; kk <= jj; ++kk)
                    out.alpha[jj * M + kk] += wt * d[fitted[kk]];
                out.beta[jj] += dy * wt;
            }
            out.chiSquare += dy * dy * w;
        }
    });
    for (const CurvatureBlock& blk : partial) {
        for (int j = 0; j < mfit; ++j) {
            for (int k = 0; k <= j; ++k)
                curvature[j * M + k] += blk.alpha[j * M + k];
            beta[j] += blk.beta[j];
        }
        chiSquare += blk.chiSquare;
    }
    for (int j = 1; j < mfit; ++j)
        for (int k = 0; k < j; ++k)
            curvature[k * M + j] = curvature[j * M + k];
}

void expandCovariance(double* covariance, int n, const std::uint8_t* fitFlags, int mfit)
{
    for (int i = mfit; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            covariance[i * M + j] = covariance[j * M + i] = 0.0;
    int k = mfit - 1;
    for (int j = n - 1; j >= 0; --j) {
        if (!fitFlags[j])
            continue;
        for (int i = 0; i < n; ++i)
            std::swap(covariance[i * M + k], covariance[i * M + j]);
        for (int i = 0; i < n; ++i)
            std::swap(covariance[k * M + i], covariance[j * M + i]);
        --k;
    }
}

namespace {

// One step of the scheme, with the curvature, gradient and chi-square at a
// parameter set taken from `evaluate`.
template <typename Evaluate>
bool stepWith(Evaluate&& evaluate, double* parameters, const std::uint8_t* fitFlags, int n, double* covariance,
              double* curvature, double& chiSquare, double& lambda, LevenbergWorkspace& ws)
{
    if (lambda < 0.0) {
        ws.fittedCount = 0;
        for (int j = 0; j < n; ++j)
            if (fitFlags[j])
                ++ws.fittedCount;
        lambda = 0.001;
        evaluate(parameters, curvature, ws.beta, chiSquare);
        ws.previousChiSquare = chiSquare;
        ws.initialChiSquare = chiSquare;
        for (int j = 0; j < n; ++j)
            ws.trialParameters[j] = parameters[j];
    }
    const int mfit = ws.fittedCount;
    for (int j = 0; j < mfit; ++j) {
        for (int k = 0; k < mfit; ++k)
            covariance[j * M + k] = curvature[j * M + k];
        covariance[j * M + j] = curvature[j * M + j] * (1.0 + lambda);
        ws.rightHandSide[j] = ws.beta[j];
    }
    if (!gaussJordan(covariance, mfit, M, ws.rightHandSide, 1, 1))
        return false;
    for (int j = 0; j < mfit; ++j)
        ws.step[j] = ws.rightHandSide[j];
    if (lambda == 0.0) {
        expandCovariance(covariance, n, fitFlags, mfit);
        return true;
    }
    for (int j = 0, l = 0; j < n; ++j)
        if (fitFlags[j])
            ws.trialParameters[j] = parameters[j] + ws.step[l++];
    evaluate(ws.trialParameters, covariance, ws.step, chiSquare);
    if (chiSquare < ws.previousChiSquare) {
        lambda *= 0.1;
        ws.previousChiSquare = chiSquare;
        for (int j = 0; j < mfit; ++j) {
            for (int k = 0; k < mfit; ++k)
                curvature[j * M + k] = covariance[j * M + k];
            ws.beta[j] = ws.step[j];
        }
        for (int j = 0; j < n; ++j)
            parameters[j] = ws.trialParameters[j];
    } else {
        lambda *= 10.0;
        chiSquare = ws.previousChiSquare;
    }
    return true;
}

// The curvature of the engine's float points through the function's block
// form, block sums added in block order.
void floatCurvature(const FloatVector* points, int count, double sigma, const double* parameters, int n,
                    const std::uint8_t* fitFlags, double* curvature, double* beta, double& chiSquare,
                    ResidualFunction f, int threads)
{
    int fitted[M];
    int mfit = 0;
    for (int j = 0; j < n && j < M; ++j)
        if (fitFlags[j])
            fitted[mfit++] = j;
    for (int j = 0; j < mfit; ++j) {
        for (int k = 0; k <= j; ++k)
            curvature[j * M + k] = 0.0;
        beta[j] = 0.0;
    }
    chiSquare = 0.0;
    const double w = 1.0 / (sigma * sigma);
    const ResidualKernel& kernel = residualKernel(f);
    const int blocks = parallelblocks::blockCount(count);
    std::vector<CurvatureBlock> partial(static_cast<size_t>(blocks));
    parallelblocks::run(count, threads, [&](int b, int begin, int end) {
        CurvatureBlock& out = partial[static_cast<size_t>(b)];
        for (int j = 0; j < mfit; ++j) {
            for (int k = 0; k <= j; ++k)
                out.alpha[j * M + k] = 0.0;
            out.beta[j] = 0.0;
        }
        out.chiSquare = 0.0;
        kernel.curvature(f, parameters, n, points, begin, end, fitted, mfit, w, out.alpha, out.beta, out.chiSquare);
    });
    for (const CurvatureBlock& blk : partial) {
        for (int j = 0; j < mfit; ++j) {
            for (int k = 0; k <= j; ++k)
                curvature[j * M + k] += blk.alpha[j * M + k];
            beta[j] += blk.beta[j];
        }
        chiSquare += blk.chiSquare;
    }
    for (int j = 1; j < mfit; ++j)
        for (int k = 0; k < j; ++k)
            curvature[k * M + j] = curvature[j * M + k];
}

bool floatStep(const std::vector<FloatVector>& points, double sigma, double* parameters,
               const std::uint8_t* fitFlags, int n, double* covariance, double* curvature, double& chiSquare,
               ResidualFunction f, double& lambda, LevenbergWorkspace& ws)
{
    auto evaluate = [&](const double* p, double* alpha, double* beta, double& chi) {
        floatCurvature(points.data(), static_cast<int>(points.size()), sigma, p, n, fitFlags, alpha, beta, chi, f,
                       ws.threads);
    };
    return stepWith(evaluate, parameters, fitFlags, n, covariance, curvature, chiSquare, lambda, ws);
}

} // namespace

bool levenbergStep(const Vector* points, int count, double sigma, double* parameters,
                   const std::uint8_t* fitFlags, int n, double* covariance, double* curvature,
                   double& chiSquare, ResidualFunction f, double& lambda, LevenbergWorkspace& ws)
{
    auto evaluate = [&](const double* p, double* alpha, double* beta, double& chi) {
        levenbergCurvature(points, count, sigma, p, n, fitFlags, alpha, beta, chi, f, ws.threads);
    };
    return stepWith(evaluate, parameters, fitFlags, n, covariance, curvature, chiSquare, lambda, ws);
}

// ---- the engine's drivers -----------------------------------------------------

namespace {

// Free flags for the first n parameters (those beyond the fixable ten are free).
void fitFlagsOf(const RobustFitter& e, std::uint8_t* flags)
{
    for (int i = 0; i < e.parameterCount && i < M; ++i)
        flags[i] = i < RobustFitter::maxFixedParameters ? e.freeFlags[i] : 1;
}

bool gatherInliers(RobustFitter& e, std::vector<FloatVector>& out)
{
    try {
        out.clear();
        out.reserve(static_cast<size_t>(e.inlierCount > 0 ? e.inlierCount : 0));
        for (int i = 0; i < e.pointCount; ++i)
            if (e.inlierFlags[i])
                out.push_back(e.points[i]);
    } catch (const std::bad_alloc&) {
        e.reportOutOfMemory();
        return false;
    }
    return true;
}

} // namespace

bool RobustFitter::refineModel(ResidualFunction f, bool& improved)
{
    improved = false;
    const int n = parameterCount;
    if (n <= 0 || n > M || !parameters)
        return true;
    std::vector<FloatVector> inliers;
    if (!gatherInliers(*this, inliers))
        return false;
    std::uint8_t flags[M];
    fitFlagsOf(*this, flags);
    double params[M], saved[M];
    std::memcpy(params, parameters, sizeof(double) * static_cast<size_t>(n));
    double covariance[M * M] = {}, curvature[M * M] = {};
    LevenbergWorkspace ws;
    ws.threads = labellingThreads;
    double lambda = -1.0, limit = 0.001, chiSquare = 0.0;
    bool singular = false;
    for (int pass = 0; pass < 20 && lambda < limit; ++pass) {
        if (pass > 0)
            limit = lambda;
        std::memcpy(saved, params, sizeof(saved));
        const double before = pass > 0 ? ws.previousChiSquare : 0.0;
        if (!floatStep(inliers, 0.005, params, flags, n, covariance, curvature, chiSquare, f, lambda, ws)) {
            std::memcpy(params, saved, sizeof(saved));
            singular = true;
            break;
        }
        // An accepted step that lowered chi-square by less than a billionth
        // of it has reached the minimum: the steps after it would only be
        // accepted or refused on rounding.
        if (pass > 0 && lambda < limit && before - chiSquare < 1e-9 * before)
            break;
    }
    improved = !singular && lambda != 0.001 * 10.0;
    lastRunGain = improved && ws.initialChiSquare > 0.0 ? (ws.initialChiSquare - chiSquare) / ws.initialChiSquare : 0.0;
    std::memcpy(parameters, params, sizeof(double) * static_cast<size_t>(n));
    return true;
}

int RobustFitter::refineToConvergence(ResidualFunction f)
{
    const int n = parameterCount;
    if (n <= 0 || n > M || !parameters)
        return 0;
    if (inlierCount < minimalSetSize)
        return 0;
    std::vector<FloatVector> inliers;
    if (!gatherInliers(*this, inliers))
        return 0;
    std::uint8_t flags[M];
    fitFlagsOf(*this, flags);
    double params[M];
    std::memcpy(params, parameters, sizeof(double) * static_cast<size_t>(n));
    double covariance[M * M] = {}, curvature[M * M] = {};
    LevenbergWorkspace ws;
    ws.threads = labellingThreads;
    double chiSquare = 1e10, previous = 1e10, beforePrevious = 1e10, lambda = -1.0;
    const bool trace = getFitterTrace();
    auto printState = [&] {
        for (int i = 0; i < n; ++i)
            std::printf("%g ", params[i]);
        std::printf("\n%g\n", chiSquare);
    };
    if (trace)
        printState();
    for (int it = 0; it < 20; ++it) {
        beforePrevious = previous;
        previous = chiSquare;
        if (!floatStep(inliers, 0.005, params, flags, n, covariance, curvature, chiSquare, f, lambda, ws))
            return 0;
        if (trace)
            printState();
        if (previous - chiSquare < 0.001 && beforePrevious - previous < 0.001)
            break;
    }
    lambda = 0.0;
    if (!floatStep(inliers, 0.005, params, flags, n, covariance, curvature, chiSquare, f, lambda, ws))
        return 0;
    std::memcpy(parameters, params, sizeof(double) * static_cast<size_t>(n));
    return 1;
}
