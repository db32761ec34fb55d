#include "ResidualKernels.h"

#include "LevenbergMarquardt.h"
#include "PlaneFits.h"
#include "ResidualModels.h"
#include "ShapeFits.h"
#include "core/Matrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace {

constexpr int M = levenbergMaxParameters;

// Any other residual function, called per point with the parameter row.
struct Called {
    ResidualFunction f;
    Matrix row;
    int n;

    Called(const double* p, int count, ResidualFunction function)
        : f(function), row(1, count > 0 ? count : 1, 0.0), n(count)
    {
        for (int i = 0; i < count; ++i)
            row[i] = p[i];
    }
    double residual(double x, double y, double z) const
    {
        double r = 1e10;
        try {
            f(Vector(x, y, z), row, &r, nullptr);
        } catch (...) {
            r = 1e10;
        }
        return r;
    }
    double residual(double x, double y, double z, double* g) const
    {
        double r = 0.0;
        for (int j = 0; j < n; ++j)
            g[j] = 0.0;
        f(Vector(x, y, z), row, &r, g);
        return r;
    }
};

// Models that evaluate two points at once (the same values as one by one).
template <class Model>
constexpr bool hasPairs = requires { requires Model::pairs; };

template <class Model> Model make(const double* p, int n, ResidualFunction f)
{
    if constexpr (std::is_same_v<Model, Called>)
        return Called(p, n, f);
    else
        return Model(p);
}

template <class Model>
void labelBlock(ResidualFunction f, const double* p, int n, const FloatVector* points, int begin, int end,
                double threshold, std::uint8_t* flags, LabelTotals& totals)
{
    const Model model = make<Model>(p, n, f);
    int inliers = 0;
    double sum = 0.0;
    unsigned changed = 0;
    // Without branches on the flag: inliers and outliers come in no order
    // a branch predictor could learn. An outlier adds exactly nothing: its
    // square is masked to +0 bit for bit (a compiler turns the plain
    // "flag ? r * r : 0.0" into a branch).
    auto take = [&](int i, double r) {
        const std::uint8_t flag = std::fabs(r) < threshold ? 1 : 0;
        changed |= static_cast<unsigned>(flag ^ flags[i]);
        flags[i] = flag;
        inliers += flag;
        const std::uint64_t keep = std::uint64_t{0} - flag;
        sum += std::bit_cast<double>(std::bit_cast<std::uint64_t>(r * r) & keep);
    };
    int i = begin;
    if constexpr (hasPairs<Model>) {
        for (; i + 1 < end; i += 2) {
            double r[2];
            model.residuals(points[i], points[i + 1], r);
            take(i, r[0]);
            take(i + 1, r[1]);
        }
    }
    for (; i < end; ++i) {
        const FloatVector& q = points[i];
        take(i, model.residual(q.x, q.y, q.z));
    }
    totals.inliers += inliers;
    totals.sumSquares += sum;
    totals.changed = totals.changed || changed != 0;
}

template <class Model>
int countBlock(ResidualFunction f, const double* p, int n, const FloatVector* points, int count, double threshold)
{
    const Model model = make<Model>(p, n, f);
    int inliers = 0;
    for (int i = 0; i < count; ++i) {
        const FloatVector& q = points[i];
        inliers += std::fabs(model.residual(q.x, q.y, q.z)) < threshold ? 1 : 0;
    }
    return inliers;
}

#if defined(__SSE2__)
// The curvature and gradient sums of a four-parameter model, two sums to
// an instruction: lane for lane the products and additions of the plain
// loop (lower[j (j + 1) / 2 + k] += (d[j] w) d[k], b[j] += dy (d[j] w)),
// point after point, so the same totals bit for bit.
struct PairedSums4 {
    __m128d l01 = _mm_setzero_pd(), l23 = _mm_setzero_pd(), l45 = _mm_setzero_pd(), l67 = _mm_setzero_pd(),
            l89 = _mm_setzero_pd(), b01 = _mm_setzero_pd(), b23 = _mm_setzero_pd();

    // The sums of a run of points (d: four derivatives a point), in point
    // order. The curvature sums and the gradient sums go in two loops over
    // the run, each with its sums in locals: in one loop they outnumbered
    // the registers, and the sums kept in memory made every point wait on
    // the stores of the one before. Every sum still takes the points in
    // their order, so the totals are the same.
    void addRun(const double* d, const double* dy, int count, double w, double& chi)
    {
        const __m128d wv = _mm_set1_pd(w);
        __m128d s01 = l01, s23 = l23, s45 = l45, s67 = l67, s89 = l89;
        for (int k = 0; k < count; ++k) {
            const __m128d d01 = _mm_loadu_pd(d + 4 * k), d23 = _mm_loadu_pd(d + 4 * k + 2);
            const __m128d w01 = _mm_mul_pd(d01, wv), w23 = _mm_mul_pd(d23, wv);
            const __m128d w22 = _mm_unpacklo_pd(w23, w23), w33 = _mm_unpackhi_pd(w23, w23);
            s01 = _mm_add_pd(s01, _mm_mul_pd(w01, _mm_unpacklo_pd(d01, d01)));                            // (0,0) (1,0)
            s23 = _mm_add_pd(s23, _mm_mul_pd(_mm_shuffle_pd(w01, w23, 1), _mm_shuffle_pd(d01, d01, 1)));  // (1,1) (2,0)
            s45 = _mm_add_pd(s45, _mm_mul_pd(w22, _mm_shuffle_pd(d01, d23, 1)));                          // (2,1) (2,2)
            s67 = _mm_add_pd(s67, _mm_mul_pd(w33, d01));                                                  // (3,0) (3,1)
            s89 = _mm_add_pd(s89, _mm_mul_pd(w33, d23));                                                  // (3,2) (3,3)
        }
        l01 = s01;
        l23 = s23;
        l45 = s45;
        l67 = s67;
        l89 = s89;
        __m128d g01 = b01, g23 = b23;
        double c = chi;
        for (int k = 0; k < count; ++k) {
            const __m128d d01 = _mm_loadu_pd(d + 4 * k), d23 = _mm_loadu_pd(d + 4 * k + 2);
            const __m128d dyv = _mm_set1_pd(dy[k]);
            g01 = _mm_add_pd(g01, _mm_mul_pd(dyv, _mm_mul_pd(d01, wv)));
            g23 = _mm_add_pd(g23, _mm_mul_pd(dyv, _mm_mul_pd(d23, wv)));
            c += dy[k] * dy[k] * w;
        }
        b01 = g01;
        b23 = g23;
        chi = c;
    }
    void store(double* lower, double* b) const
    {
        _mm_storeu_pd(lower, l01);
        _mm_storeu_pd(lower + 2, l23);
        _mm_storeu_pd(lower + 4, l45);
        _mm_storeu_pd(lower + 6, l67);
        _mm_storeu_pd(lower + 8, l89);
        _mm_storeu_pd(b, b01);
        _mm_storeu_pd(b + 2, b23);
    }
};
#endif

template <class Model>
void curvatureBlock(ResidualFunction f, const double* p, int n, const FloatVector* points, int begin, int end,
                    const int* fitted, int mfit, double w, double* alpha, double* beta, double& chiSquare)
{
    const Model model = make<Model>(p, n, f);
    double a[M * M] = {}, bt[M] = {}, chi = 0.0;
    double d[M] = {};
    if constexpr (!std::is_same_v<Model, Called>) {
        // Every parameter free, the usual case: loops of a known length,
        // unrolled so that the sums stay in registers instead of going
        // through memory at every point. Each sum still takes the points in
        // their order, so the totals are those of the general loop.
        //
        // The residuals and derivatives of a run of points come first, then
        // their sums: a point's square root and division take longer than
        // its sums, and with both in one loop too few points are in flight
        // to cover them.
        constexpr int N = Model::parameterCount;
        if (mfit == N && n == N) {
            constexpr int T = N * (N + 1) / 2;
            constexpr int run = 64;
            double lower[T] = {};
            double dys[run], ds[run][N];
#if defined(__SSE2__)
            PairedSums4 paired;
#endif
            for (int first = begin; first < end; first += run) {
                const int count = std::min(run, end - first);
                int evaluated = 0;
                if constexpr (hasPairs<Model>) {
                    for (; evaluated + 1 < count; evaluated += 2) {
                        const int k = evaluated;
                        double r[2];
                        model.residuals(points[first + k], points[first + k + 1], r, ds[k], ds[k + 1]);
                        dys[k] = -r[0];
                        dys[k + 1] = -r[1];
                    }
                }
                for (; evaluated < count; ++evaluated) {
                    const FloatVector& q = points[first + evaluated];
                    dys[evaluated] = -model.residual(q.x, q.y, q.z, ds[evaluated]);
                }
#if defined(__SSE2__)
                if constexpr (N == 4) {
                    paired.addRun(ds[0], dys, count, w, chi);
                    continue;
                }
#endif
                for (int k = 0; k < count; ++k) {
                    const double dy = dys[k];
                    const double* dk = ds[k];
#pragma GCC unroll 16
                    for (int jj = 0; jj < N; ++jj) {
                        const double wt = dk[jj] * w;
#pragma GCC unroll 16
                        for (int kk = 0; kk <= jj; ++kk)
                            lower[jj * (jj + 1) / 2 + kk] += wt * dk[kk];
                        bt[jj] += dy * wt;
                    }
                    chi += dy * dy * w;
                }
            }
#if defined(__SSE2__)
            if constexpr (N == 4)
                paired.store(lower, bt);
#endif
            for (int jj = 0; jj < N; ++jj) {
                for (int kk = 0; kk <= jj; ++kk)
                    alpha[jj * M + kk] += lower[jj * (jj + 1) / 2 + kk];
                beta[jj] += bt[jj];
            }
            chiSquare += chi;
            return;
        }
    }
    for (int i = begin; i < end; ++i) {
        const FloatVector& q = points[i];
        const double dy = -model.residual(q.x, q.y, q.z, d);
        for (int jj = 0; jj < mfit; ++jj) {
            const double wt = d[fitted[jj]] * w;
            for (int kk = 0; kk <= jj; ++kk)
                a[jj * M + kk] += wt * d[fitted[kk]];
            bt[jj] += dy * wt;
        }
        chi += dy * dy * w;
    }
    for (int jj = 0; jj < mfit; ++jj) {
        for (int kk = 0; kk <= jj; ++kk)
            alpha[jj * M + kk] += a[jj * M + kk];
        beta[jj] += bt[jj];
    }
    chiSquare += chi;
}

template <class Model> constexpr ResidualKernel kernelOf()
{
    return ResidualKernel{&labelBlock<Model>, &countBlock<Model>, &curvatureBlock<Model>};
}

constexpr ResidualKernel planeKernel = kernelOf<residualmodels::Plane>();
constexpr ResidualKernel sphereKernel = kernelOf<residualmodels::Sphere>();
constexpr ResidualKernel cylinderKernel = kernelOf<residualmodels::Cylinder>();
constexpr ResidualKernel coneKernel = kernelOf<residualmodels::Cone>();
constexpr ResidualKernel calledKernel = kernelOf<Called>();

}  // namespace

const ResidualKernel& residualKernel(ResidualFunction f)
{
    if (f == &planeResidual)
        return planeKernel;
    if (f == &sphereResidual)
        return sphereKernel;
    if (f == &cylinderResidual)
        return cylinderKernel;
    if (f == &coneResidual)
        return coneKernel;
    return calledKernel;
}
