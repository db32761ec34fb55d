#include "LevenbergMarquardt.h"

#include "ParallelBlocks.h"
#include "PlaneFits.h"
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

struct CurvatureBlock {
    double alpha[M * M];
    double beta[M];
    double chiSquare;
};
}  // namespace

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

// The plane's residual is o u with o = n.p + d affine in the point and u =
// 1 / |n|, and its derivatives are u (p - o n / |n|^2, 1), affine in the
// point too: the curvature, gradient and chi-square over a point set are
// quadratic in the points, so they follow exactly from the set's count,
// sums and second moments for any parameters. A run over a fixed inlier
// set then reads the points once instead of at every step. The moments are
// taken about a point of the set, so that clouds far from the origin lose
// no precision to cancellation.
struct PlaneMoments {
    double count = 0.0;
    // The point the moments are taken about.
    double centre[3] = {};
    double s1[3] = {};
    double s2[3][3] = {};
};

struct MomentBlock {
    double count;
    double sum[3];
    double s2[6];
};

// Moments of the flagged points, read in place in one pass: selected without
// a branch, an unflagged point adds exactly nothing. They are taken about
// the first flagged point, which keeps the sums of the order of the set's
// extent wherever it lies.
PlaneMoments planeMoments(const FloatVector* points, const std::uint8_t* flags, int count, int threads)
{
    PlaneMoments m;
    int first = 0;
    while (first < count && !flags[first])
        ++first;
    if (first >= count)
        return m;
    m.centre[0] = points[first].x;
    m.centre[1] = points[first].y;
    m.centre[2] = points[first].z;
    const int blocks = parallelblocks::blockCount(count);
    std::vector<MomentBlock> partial;
    try {
        partial.resize(static_cast<size_t>(blocks));
    } catch (const std::bad_alloc&) {
        m.count = -1.0;
        return m;
    }
    const double cx = m.centre[0], cy = m.centre[1], cz = m.centre[2];
    parallelblocks::run(count, threads, [&](int b, int begin, int end) {
        double s[3] = {}, q[6] = {}, k = 0.0;
        for (int i = begin; i < end; ++i) {
            const bool in = flags[i] != 0;
            const double x = in ? points[i].x - cx : 0.0, y = in ? points[i].y - cy : 0.0,
                         z = in ? points[i].z - cz : 0.0;
            k += in ? 1.0 : 0.0;
            s[0] += x;
            s[1] += y;
            s[2] += z;
            q[0] += x * x;
            q[1] += x * y;
            q[2] += x * z;
            q[3] += y * y;
            q[4] += y * z;
            q[5] += z * z;
        }
        MomentBlock& out = partial[static_cast<size_t>(b)];
        out.count = k;
        for (int j = 0; j < 3; ++j)
            out.sum[j] = s[j];
        for (int j = 0; j < 6; ++j)
            out.s2[j] = q[j];
    });
    double q[6] = {};
    for (const MomentBlock& blk : partial) {
        m.count += blk.count;
        for (int k = 0; k < 3; ++k)
            m.s1[k] += blk.sum[k];
        for (int k = 0; k < 6; ++k)
            q[k] += blk.s2[k];
    }
    const int index[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.s2[i][j] = q[index[i][j]];
    return m;
}

// What curvatureBlock<residualmodels::Plane> adds up point by point, from
// the moments: alpha = w sum J J^T, beta = -w sum r J, chi-square = w sum r^2.
void planeCurvature(const PlaneMoments& m, double sigma, const double* parameters, const std::uint8_t* fitFlags,
                    double* curvature, double* beta, double& chiSquare)
{
    const double w = 1.0 / (sigma * sigma);
    const double nv[3] = {parameters[0], parameters[1], parameters[2]};
    const double f = nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2];
    const double u = f == 0.0 ? 0.0 : 1.0 / std::sqrt(f);
    const double t = f == 0.0 ? 0.0 : 1.0 / f;
    const double N = m.count;
    const double* c = m.centre;
    // o = n.p' + e over points p' about the centre.
    const double e = parameters[3] + nv[0] * c[0] + nv[1] * c[1] + nv[2] * c[2];
    double s2n[3], ns1 = 0.0, ns2n = 0.0;
    for (int i = 0; i < 3; ++i) {
        s2n[i] = m.s2[i][0] * nv[0] + m.s2[i][1] * nv[1] + m.s2[i][2] * nv[2];
        ns1 += nv[i] * m.s1[i];
    }
    for (int i = 0; i < 3; ++i)
        ns2n += nv[i] * s2n[i];
    const double o1 = ns1 + N * e;                       // sum o
    const double o2 = ns2n + 2.0 * e * ns1 + N * e * e;  // sum o^2
    double op[3], v1[3], sv[3], sov[3];
    for (int i = 0; i < 3; ++i) {
        op[i] = s2n[i] + e * m.s1[i];                 // sum o p'
        v1[i] = m.s1[i] - t * o1 * nv[i];             // sum (p' - t o n)
        sv[i] = v1[i] + N * c[i];                     // sum v, v = p - t o n
        sov[i] = op[i] + o1 * c[i] - t * o2 * nv[i];  // sum o v
    }
    // J = u (v, 1); full 4 x 4 sums before choosing the fitted parameters.
    double full[4][4];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j) {
            const double vv = m.s2[i][j] - t * (op[i] * nv[j] + nv[i] * op[j]) + t * t * o2 * nv[i] * nv[j] +
                              c[i] * v1[j] + v1[i] * c[j] + N * c[i] * c[j];
            full[i][j] = full[j][i] = w * u * u * vv;
        }
    for (int i = 0; i < 3; ++i)
        full[3][i] = full[i][3] = w * u * u * sv[i];
    full[3][3] = w * u * u * N;
    const double g[4] = {-w * u * u * sov[0], -w * u * u * sov[1], -w * u * u * sov[2], -w * u * u * o1};
    int fitted[4];
    int mfit = 0;
    for (int j = 0; j < 4; ++j)
        if (fitFlags[j])
            fitted[mfit++] = j;
    for (int j = 0; j < mfit; ++j) {
        for (int k = 0; k < mfit; ++k)
            curvature[j * M + k] = full[fitted[j]][fitted[k]];
        beta[j] = g[fitted[j]];
    }
    chiSquare = w * u * u * o2;
}

bool isPlane(ResidualFunction f, int n) { return f == &planeResidual && n == 4; }

// A run's point set: the inliers gathered, or for a plane their moments.
struct RunPoints {
    // The gathered inliers are storage[0, count); the storage is the
    // engine's, kept from run to run.
    std::vector<FloatVector>& storage;
    std::size_t count = 0;
    bool plane = false;
    PlaneMoments moments;

    explicit RunPoints(std::vector<FloatVector>& s) : storage(s) {}

    // False when memory ran out (reported through the engine).
    bool gather(RobustFitter& e, ResidualFunction f, int n, int threads, int stride = 1);
};

bool floatStep(const RunPoints& run, double sigma, double* parameters, const std::uint8_t* fitFlags, int n,
               double* covariance, double* curvature, double& chiSquare, ResidualFunction f, double& lambda,
               LevenbergWorkspace& ws)
{
    auto evaluate = [&](const double* p, double* alpha, double* beta, double& chi) {
        if (run.plane)
            planeCurvature(run.moments, sigma, p, fitFlags, alpha, beta, chi);
        else
            floatCurvature(run.storage.data(), static_cast<int>(run.count), sigma, p, n, fitFlags, alpha, beta, chi,
                           f, ws.threads);
    };
    return stepWith(evaluate, parameters, fitFlags, n, covariance, curvature, chiSquare, lambda, ws);
}

}  // namespace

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

// Every stride-th inlier, in cloud order, into out[0, count). Written
// without a branch on the flag (an outlier is written and then
// overwritten): inliers and outliers come in no order a predictor could
// learn. The storage only grows, so a run over no more inliers than an
// earlier one writes into pages already touched.
bool gatherInliers(RobustFitter& e, std::vector<FloatVector>& out, int stride, std::size_t& count)
{
    const std::size_t room =
        static_cast<size_t>(e.inlierCount > 0 ? e.inlierCount : 0) / static_cast<size_t>(stride) + 1;
    try {
        if (out.size() < room) {
            // A little more than this run needs: the next runs over the
            // same cloud gain a few inliers, and each doubling of the
            // storage would move it into fresh pages.
            if (out.capacity() < room)
                out.reserve(room + room / 8);
            out.resize(room);
        }
    } catch (const std::bad_alloc&) {
        e.reportOutOfMemory();
        return false;
    }
    FloatVector* to = out.data();
    std::size_t n = 0;
    int i = 0, seen = 0;
    if (stride == 1) {
        for (; i < e.pointCount && n < room; ++i) {
            to[n] = e.points[i];
            n += e.inlierFlags[i] ? 1 : 0;
        }
    } else {
        // seen % stride kept as a count instead of a division per inlier,
        // and the point taken without a branch as above.
        int phase = 0;
        for (; i < e.pointCount && n < room; ++i) {
            const int in = e.inlierFlags[i] ? 1 : 0;
            to[n] = e.points[i];
            n += in & (phase == 0 ? 1 : 0);
            phase += in;
            phase = phase == stride ? 0 : phase;
        }
        // The inliers passed: n taken, every stride-th from the first.
        seen = phase == 0 ? static_cast<int>(n) * stride : (static_cast<int>(n) - 1) * stride + phase;
    }
    // More inliers than the count said: the rest the plain way.
    try {
        for (; i < e.pointCount; ++i)
            if (e.inlierFlags[i] && seen++ % stride == 0) {
                if (n < out.size())
                    out[n] = e.points[i];
                else
                    out.push_back(e.points[i]);
                ++n;
            }
    } catch (const std::bad_alloc&) {
        e.reportOutOfMemory();
        return false;
    }
    count = n;
    return true;
}

bool RunPoints::gather(RobustFitter& e, ResidualFunction f, int n, int threads, int stride)
{
    plane = isPlane(f, n);
    if (!plane)
        return gatherInliers(e, storage, stride, count);
    moments = planeMoments(e.points, e.inlierFlags, e.pointCount, threads);
    if (moments.count < 0.0) {
        e.reportOutOfMemory();
        return false;
    }
    return true;
}

// The fall of chi-square that the quadratic model of the curvature and
// gradient predicts for the damped step: 2 beta.step - step.alpha.step.
double predictedFall(const double* curvature, const double* beta, int mfit, double lambda)
{
    double a[M * M], step[M];
    for (int j = 0; j < mfit; ++j) {
        for (int k = 0; k < mfit; ++k)
            a[j * M + k] = curvature[j * M + k];
        a[j * M + j] *= 1.0 + lambda;
        step[j] = beta[j];
    }
    if (!gaussJordan(a, mfit, M, step, 1, 1))
        return HUGE_VAL;
    double fall = 0.0;
    for (int j = 0; j < mfit; ++j) {
        double alphaStep = 0.0;
        for (int k = 0; k < mfit; ++k)
            alphaStep += curvature[j * M + k] * step[k];
        fall += step[j] * (2.0 * beta[j] - alphaStep);
    }
    return fall;
}

}  // namespace

bool RobustFitter::refineModel(ResidualFunction f, bool& improved) { return refineModelOn(f, improved, 1); }

bool RobustFitter::refineModelOn(ResidualFunction f, bool& improved, int stride)
{
    improved = false;
    const int n = parameterCount;
    if (n <= 0 || n > M || !parameters)
        return true;
    RunPoints run(runPoints);
    if (!run.gather(*this, f, n, labellingThreads, stride))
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
        // A step whose fall of chi-square, as the curvature predicts it, is
        // below the fall that ends the run is not worth a pass over the
        // points: the run has reached its minimum.
        if (pass > 0 && predictedFall(curvature, ws.beta, ws.fittedCount, lambda) < 0.5e-9 * before)
            break;
        if (!floatStep(run, 0.005, params, flags, n, covariance, curvature, chiSquare, f, lambda, ws)) {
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
    RunPoints run(runPoints);
    if (!run.gather(*this, f, n, labellingThreads))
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
        if (!floatStep(run, 0.005, params, flags, n, covariance, curvature, chiSquare, f, lambda, ws))
            return 0;
        if (trace)
            printState();
        if (previous - chiSquare < 0.001 && beforePrevious - previous < 0.001)
            break;
    }
    lambda = 0.0;
    if (!floatStep(run, 0.005, params, flags, n, covariance, curvature, chiSquare, f, lambda, ws))
        return 0;
    std::memcpy(parameters, params, sizeof(double) * static_cast<size_t>(n));
    return 1;
}
