/*
 * Finds up to four saddle points in an image, with sub-pixel positions. Both searches start from a
 * median-filtered or copied image, fit a quadratic surface around each pixel whose window fits,
 * and turn its curvature into a score, where lower means more saddle-like. compete keeps the best
 * pixels in a short sorted list that seedCandidates must fill first. A second quadratic, fitted to
 * the score image around each survivor, gives the offset from the pixel to the stationary point.
 */
#include "SaddlePoints.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace targets {

namespace {

// Sizes the stack window in fitQuadraticWindow. Raising it also needs further kWeights entries,
// since that table is indexed by size.
constexpr int kMaxFitSize = 11;

// Closed-form least-squares divisors of one odd window size.
struct FitWeights {
    double s1;    // size * sum t^2
    double sxy;   // (sum t^2)^2
    double s2;    // size * sum (t^2 - m)^2
    double mean;  // m, the mean of t^2
};

// For size 5, t runs from -2 to 2, the sum of squares is 10 and their mean 2, so s1 is 50, sxy 100
// and s2 70.
constexpr FitWeights weightsFor(int size)
{
    const int h = size / 2;
    double st2 = 0;
    for (int t = -h; t <= h; ++t)
        st2 += t * t;
    const double m = h * (h + 1) / 3.0;
    double sq = 0;
    for (int t = -h; t <= h; ++t)
        sq += (t * t - m) * (t * t - m);
    return FitWeights{size * st2, st2 * st2, size * sq, m};
}

constexpr FitWeights kWeights[] = {weightsFor(3), weightsFor(5), weightsFor(7), weightsFor(9),
                                   weightsFor(11)};

// Leaves the lowest score in c[0] and the highest in c[3], which compete relies on for its quick
// rejection.
void sortCandidates(SaddleCandidate c[4])
{
    // Stable insertion sort, ascending score.
    for (int i = 1; i < 4; ++i) {
        const SaddleCandidate v = c[i];
        int j = i - 1;
        while (j >= 0 && c[j].score > v.score) {
            c[j + 1] = c[j];
            --j;
        }
        c[j + 1] = v;
    }
}

// The seeds score 10000 and give way to lower scores. Three lie just outside the image, so one of
// these that survives fails the later window check and is not refined.
void seedCandidates(SaddleCandidate c[4], int columns, int rows)
{
    c[0] = {static_cast<double>(columns / 2), static_cast<double>(rows / 2), 10000.0};
    c[1] = {static_cast<double>(columns), 0.0, 10000.0};
    c[2] = {0.0, static_cast<double>(rows), 10000.0};
    c[3] = {static_cast<double>(columns), static_cast<double>(rows), 10000.0};
}

// One pixel competes for a place among the four candidates.
void compete(SaddleCandidate c[4], double column, double row, double value, double nearSquared)
{
    if (!(value < c[3].score))
        return;
    // A pixel near a candidate can replace the first such one it beats, but is not added as a
    // further entry. This keeps one broad saddle from filling several places with its neighbouring
    // pixels.
    bool near = false;
    bool replaced = false;
    for (int i = 0; i < 4; ++i) {
        const double ddx = column - c[i].x;
        const double ddy = row - c[i].y;
        if (ddx * ddx + ddy * ddy < nearSquared) {
            near = true;
            if (!replaced && value < c[i].score) {
                c[i] = {column, row, value};
                sortCandidates(c);
                replaced = true;
            }
        }
    }
    if (!near) {
        c[3] = {column, row, value};
        sortCandidates(c);
    }
}

void medianOrCopy(const double* image, int columns, int rows, int size, double* out)
{
    if (medianFilter(image, columns, rows, size, out) != 0)
        std::copy(image, image + static_cast<long>(columns) * rows, out);
}

}  // namespace

// Fits k0 + kx x + ky y + kxx x^2 + kxy x y + kyy y^2, with x and y counted from the window
// centre. Returns 1 if the size is unsuitable, the window leaves the image or the coefficients are
// all zero, otherwise 0.
int fitQuadraticWindow(int row, int column, const double* image, int columns, int rows, int size,
                       QuadraticFit& fit)
{
    if (size < 3 || size % 2 == 0 || !image)
        return 1;
    const int h = size / 2;
    if (row < h || row > rows - 1 - h || column < h || column > columns - 1 - h)
        return 1;
    double window[kMaxFitSize * kMaxFitSize];
    fit = QuadraticFit{};
    if (size > kMaxFitSize)
        return 1;
    for (int y = 0; y < size; ++y) {
        const double* src = image + static_cast<long>(row - h + y) * columns + (column - h);
        std::copy(src, src + size, window + y * size);
    }
    const FitWeights& w = kWeights[(size - 3) / 2];
    double sum = 0, sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
    for (int y = 0; y < size; ++y) {
        const double ty = y - h;
        // Taking the mean off t^2 makes the square terms orthogonal to the constant, so each sum
        // is divided by its own weight with no equations to solve.
        const double qy = ty * ty - w.mean;
        const double* line = window + y * size;
        double rowSum = 0, rowX = 0, rowXX = 0;
        for (int x = 0; x < size; ++x) {
            const double tx = x - h;
            const double z = line[x];
            rowSum += z;
            rowX += tx * z;
            rowXX += (tx * tx - w.mean) * z;
        }
        sum += rowSum;
        sx += rowX;
        sy += ty * rowSum;
        sxy += ty * rowX;
        sxx += rowXX;
        syy += qy * rowSum;
    }
    fit.kx = sx / w.s1;
    fit.ky = sy / w.s1;
    fit.kxy = sxy / w.sxy;
    fit.kxx = sxx / w.s2;
    fit.kyy = syy / w.s2;
    // The plain mean includes the average of the square terms, which is removed here to get the
    // fitted value at the centre.
    fit.k0 = sum / (size * size) - w.mean * (fit.kxx + fit.kyy);
    const bool any = fit.k0 != 0 || fit.kx != 0 || fit.ky != 0 || fit.kxx != 0 || fit.kyy != 0 ||
                     fit.kxy != 0;
    return any ? 0 : 1;
}

// Solves the symmetric matrix with 2 kxx and 2 kyy on the diagonal and kxy beside it. lambda1 has
// the larger magnitude; for 2 and -2 they tie and lambda1 is -2.
EigenDirections quadraticEigenDirections(const QuadraticFit& fit)
{
    const double a = 2.0 * fit.kxx;
    const double b = 2.0 * fit.kyy;
    const double c = fit.kxy;
    const double d = std::sqrt((a - b) * (a - b) + 4.0 * c * c);
    const double low = (a + b - d) / 2.0;
    const double high = (a + b + d) / 2.0;
    EigenDirections e;
    if (std::fabs(high) > std::fabs(low)) {
        e.lambda1 = high;
        e.lambda2 = low;
    } else {
        e.lambda1 = low;
        e.lambda2 = high;
    }
    auto vectorFor = [&](double lambda, double& ux, double& uy) {
        if (c == 0.0) {
            // Axes: (1, 0) belongs to a, (0, 1) to b.
            return;
        }
        // Two forms of the same eigenvector; the longer is the better conditioned.
        double vx = c, vy = lambda - a;
        const double wx = lambda - b, wy = c;
        if (wx * wx + wy * wy > vx * vx + vy * vy) {
            vx = wx;
            vy = wy;
        }
        const double n = std::hypot(vx, vy);
        ux = vx / n;
        uy = vy / n;
    };
    if (c == 0.0) {
        const bool firstIsA = (e.lambda1 == a);
        e.u1x = firstIsA ? 1 : 0;
        e.u1y = firstIsA ? 0 : 1;
        e.u2x = firstIsA ? 0 : 1;
        e.u2y = firstIsA ? 1 : 0;
    } else {
        vectorFor(e.lambda1, e.u1x, e.u1y);
        vectorFor(e.lambda2, e.u2x, e.u2y);
    }
    return e;
}

// Along an eigenvector the surface is a parabola l t + q t^2, which turns at -l / (2 q). The two
// directions have no cross term, so their steps simply add. With l = 1 and q = -2 the step is
// 0.25.
void quadraticStationaryOffset(const QuadraticFit& fit, CurvatureGuard guard, double& dx, double& dy)
{
    const EigenDirections e = quadraticEigenDirections(fit);
    auto step = [&](double ux, double uy) {
        const double l = fit.kx * ux + fit.ky * uy;
        const double q = fit.kxx * ux * ux + fit.kxy * ux * uy + fit.kyy * uy * uy;
        const bool flat = guard == CurvatureGuard::BelowTolerance ? std::fabs(q) < 1e-7 : q == 0.0;
        return flat ? 0.0 : -l / (2.0 * q);
    };
    const double t1 = step(e.u1x, e.u1y);
    const double t2 = step(e.u2x, e.u2y);
    dx = t1 * e.u1x + t2 * e.u2x;
    dy = t1 * e.u1y + t2 * e.u2y;
}

// Resets only when both offsets are beyond 3 pixels: (5, 4) becomes (0, 0), while (5, 1) is kept.
void limitRefinementOffset(double& dx, double& dy)
{
    if (std::fabs(dx) > 3 && std::fabs(dy) > 3)
        dx = dy = 0;
}

// Neighbours are read from image while out is written, so the two must be separate buffers. For
// size 3 the fifth of nine sorted values is taken. A nonzero return leaves out untouched.
int medianFilter(const double* image, int columns, int rows, int size, double* out)
{
    if (size < 1 || size > 3)
        return 1;
    const int r = size / 2;
    const int pick = size * size / 2;
    double values[9];
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const long at = static_cast<long>(y) * columns + x;
            if (y < r || x < r || y >= rows - r || x >= columns - r) {
                out[at] = image[at];
                continue;
            }
            int n = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    values[n++] = image[at + static_cast<long>(dy) * columns + dx];
            std::nth_element(values, values + pick, values + n);
            out[at] = values[pick];
        }
    return 0;
}

void findSaddlePoints(const double* image, int columns, int rows, int size, int exclusion,
                      SaddleResult results[4])
{
    for (int i = 0; i < 4; ++i)
        results[i] = {-1.0, -1.0, 0.0};
    if (!image || columns <= 0 || rows <= 0)
        return;
    const long n = static_cast<long>(columns) * rows;
    std::vector<double> work(n);
    std::vector<double> score(n, 0.0);
    medianFilter(image, columns, rows, 3, work.data());

    SaddleCandidate c[4];
    seedCandidates(c, columns, rows);
    // exclusion serves as neighbour distance, border width and size of the second fit, so unless
    // it is odd and from 3 to 11 the results stay at -1.
    const double e = exclusion;
    QuadraticFit fit;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            if (fitQuadraticWindow(row, column, work.data(), columns, rows, size, fit) != 0)
                continue;
            const double s = fit.kxx * fit.kyy - fit.kxy * fit.kxy;
            score[static_cast<long>(row) * columns + column] = s;
            const bool band = row < exclusion || column < exclusion ||
                              row > rows - 2 - exclusion || column > columns - 1 - exclusion;
            // Pixels in the border band compete with 0 and so lose to negative scores, while score
            // keeps their real value for the later fit.
            compete(c, column, row, band ? 0.0 : s, e * e);
        }

    for (int i = 0; i < 4; ++i) {
        const int px = static_cast<int>(c[i].x);
        const int py = static_cast<int>(c[i].y);
        if (fitQuadraticWindow(py, px, score.data(), columns, rows, exclusion, fit) != 0)
            continue;
        double dx = 0, dy = 0;
        quadraticStationaryOffset(fit, CurvatureGuard::BelowTolerance, dx, dy);
        limitRefinementOffset(dx, dy);
        if (!std::isnan(dx) && !std::isnan(dy))
            results[i] = {c[i].x + dx, c[i].y + dy, 0.0};
    }
}

int findSaddlePoints2D(const double* image, int columns, int rows, int medianSize, int size,
                       int refinementSize, SaddleResult results[4])
{
    for (int i = 0; i < 4; ++i)
        results[i] = {0.0, 0.0, 0.0};
    if (!image || columns <= 0 || rows <= 0)
        return 0;
    const long n = static_cast<long>(columns) * rows;
    std::vector<double> work(n);
    std::vector<double> score(n, 0.0);
    medianOrCopy(image, columns, rows, medianSize, work.data());

    SaddleCandidate c[4];
    seedCandidates(c, columns, rows);
    const double nearRadius = refinementSize + 1;
    QuadraticFit fit;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            if (fitQuadraticWindow(row, column, work.data(), columns, rows, size, fit) != 0)
                continue;
            // This is the determinant of the second derivatives: x^2 - y^2 gives 4 * 1 * -1 = -4
            // and a bowl x^2 + y^2 gives 4, so the lowest values mark the strongest saddles.
            const double s = 4.0 * fit.kxx * fit.kyy - fit.kxy * fit.kxy;
            score[static_cast<long>(row) * columns + column] = s;
            compete(c, column, row, s, nearRadius * nearRadius);
        }

    for (int i = 0; i < 4; ++i) {
        double dx = 0, dy = 0;
        // A failed fit leaves the offset at zero, so the whole-pixel position is still reported. A
        // score of 10000 in the result shows a seed that no pixel replaced.
        if (fitQuadraticWindow(static_cast<int>(c[i].y), static_cast<int>(c[i].x), score.data(),
                               columns, rows, refinementSize, fit) == 0)
            quadraticStationaryOffset(fit, CurvatureGuard::ExactlyZero, dx, dy);
        limitRefinementOffset(dx, dy);
        results[i] = {c[i].x + dx, c[i].y + dy, c[i].score};
    }
    return 0;
}

}  // namespace targets
