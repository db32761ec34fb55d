#include "CloudIcp.h"

#include "core/Matrix.h"

#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <limits>
#include <thread>

namespace {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 carry(const double T[16], double x, double y, double z)
{
    return {T[0] * x + T[1] * y + T[2] * z + T[3], T[4] * x + T[5] * y + T[6] * z + T[7],
            T[8] * x + T[9] * y + T[10] * z + T[11]};
}

void appendCarried(const KdNode& node, const double T[16], std::vector<double>& samples)
{
    const Vec3 p = carry(T, node.point.x, node.point.y, node.point.z);
    samples.push_back(p.x);
    samples.push_back(p.y);
    samples.push_back(p.z);
}

bool usableTree(const KdTree& tree)
{
    return tree.nodes != nullptr && tree.nodeCount > 0 && tree.nodes->lower <= 1 && tree.nodes->upper >= tree.nodeCount;
}

// The node that holds each point index (a read tree numbers its points in
// its own way), 0 for none.
std::vector<std::int32_t> nodesByPoint(const KdTree& tree)
{
    std::vector<std::int32_t> byPoint(std::size_t(tree.nodeCount) + 1, 0);
    for (std::int32_t i = 1; i <= tree.nodeCount; ++i) {
        const std::int32_t p = tree.nodes->at(i).pointIndex;
        if (p >= 1 && p <= tree.nodeCount) byPoint[std::size_t(p)] = i;
    }
    return byPoint;
}

// The plane of a reference node: unit normal n and distance d (n.x = d);
// false when the node has no plane or its vector is not a number.
bool planeOf(const KdNode& node, Vec3& n, double& d)
{
    if (!node.hasNormal) return false;
    const Vec3 v{node.normal.x, node.normal.y, node.normal.z};
    d = std::sqrt(dot(v, v));
    if (d == 0.0 || !std::isfinite(d)) return false;
    n = {v.x / d, v.y / d, v.z / d};
    return true;
}

// Upper triangle (diagonal included) of the quadratic and the linear
// coefficients of the six step parameters, summed over the pairs.
struct NormalEquations {
    double quadratic[36] = {};
    double linear[6] = {};

    // One squared linear error (row . u + residual)^2.
    void add(const double row[6], double residual)
    {
        for (int i = 0; i < 6; ++i) {
            quadratic[i * 6 + i] += row[i] * row[i];
            for (int j = i + 1; j < 6; ++j) quadratic[i * 6 + j] += 2.0 * row[i] * row[j];
            linear[i] += 2.0 * row[i] * residual;
        }
    }

    void hessian(double H[36]) const
    {
        for (int i = 0; i < 6; ++i) {
            H[i * 6 + i] = 2.0 * quadratic[i * 6 + i];
            for (int j = i + 1; j < 6; ++j) H[i * 6 + j] = H[j * 6 + i] = quadratic[i * 6 + j];
        }
    }
};

// The motion of the query q under the step u: u0 (-Y, X, 0) + u1 (Z, 0, -X)
// + u2 (0, -Z, Y) + (u3, u4, u5); rows are the x, y and z components.
void motionRows(const Vec3& q, double rx[6], double ry[6], double rz[6])
{
    const double a[6] = {-q.y, q.z, 0.0, 1.0, 0.0, 0.0};
    const double b[6] = {q.x, 0.0, -q.z, 0.0, 1.0, 0.0};
    const double c[6] = {0.0, -q.x, q.y, 0.0, 0.0, 1.0};
    std::copy(a, a + 6, rx);
    std::copy(b, b + 6, ry);
    std::copy(c, c + 6, rz);
}

void multiply3(const double a[9], const double b[9], double out[9])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
}

void normaliseRow(double* row)
{
    const double length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
    if (length == 0.0 || !std::isfinite(length)) return;
    for (int k = 0; k < 3; ++k) row[k] /= length;
}

// The rotation of a solved step: the small turns (about z, y and x, the
// sign of the step's) as one exact rotation, row-major. Its first-order form
// [[1, w0, -w1], [-w0, 1, w2], [w1, -w2, 1]] is no rotation: its rows are
// skewed by products of the turns, and the skew piles up in the result.
void stepRotation(const double w[6], double Q[9])
{
    const Eigen::Vector3d turn(-w[2], -w[1], -w[0]);
    const double angle = turn.norm();
    Eigen::Matrix3d q = Eigen::Matrix3d::Identity();
    if (angle > 0.0 && std::isfinite(angle)) q = Eigen::AngleAxisd(angle, turn / angle).toRotationMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) Q[r * 3 + c] = q(r, c);
}

// Rows made orthonormal by Gram-Schmidt, row 2 from the first two: the
// product of rotations drifts from one only by rounding, which this removes.
void makeRotation(double m[9])
{
    normaliseRow(m);
    const double along = m[0] * m[3] + m[1] * m[4] + m[2] * m[5];
    for (int k = 0; k < 3; ++k) m[3 + k] -= along * m[k];
    normaliseRow(m + 3);
    m[6] = m[1] * m[5] - m[2] * m[4];
    m[7] = m[2] * m[3] - m[0] * m[5];
    m[8] = m[0] * m[4] - m[1] * m[3];
}

}  // namespace

// ---------------------------------------------------------------- parameters

void Icp::setThreshold(double value)
{
    threshold = value;
    if (verbose) std::cout << "Icp::setThreshold()  " << value << std::endl;
}

void Icp::setMaxIterations(int value)
{
    maxIterations = value;
    if (verbose) std::cout << "Icp::setMaxIterations()  " << value << std::endl;
}

void Icp::setConvergence(double value)
{
    convergence = value;
    if (verbose) std::cout << "Icp::setConvergence()  " << value << std::endl;
}

void Icp::setMethod(int value)
{
    method = value;
    if (verbose) std::cout << "Icp::setMethod()  " << methodName(value) << std::endl;
}

const char* Icp::methodName(int value)
{
    switch (value) {
    case pointToPoint: return "PointToPoint";
    case pointToPlane: return "PointToPlane";
    case pointToSurface: return "PointToSurface";
    default: return "";
    }
}

// ---------------------------------------------------------------- numerics

int icpHistogramBin(double error, double threshold)
{
    const double scaled = error / threshold * icpHistogramThresholdBins;
    if (!(scaled >= 0.0) || scaled >= icpHistogramThresholdBins) return -1;
    return int(scaled);
}

void scaleIcpHistogram(IcpHistogram& bins)
{
    const int largest = *std::max_element(bins.begin(), bins.end());
    if (largest <= 0) return;
    for (int& b : bins) b = int(double(b) / largest * icpHistogramHeight);
}

void solveIcpStep(const double H[36], const double g[6], double w[6])
{
    std::fill(w, w + 6, 0.0);
    Eigen::Matrix<double, 6, 6> h;
    Eigen::Matrix<double, 6, 1> v;
    for (int i = 0; i < 6; ++i) {
        v(i) = g[i];
        for (int j = 0; j < 6; ++j) h(i, j) = H[i * 6 + j];
    }
    if (!h.allFinite() || !v.allFinite()) return;
    // H is symmetric, so its singular values are the sizes of its
    // eigenvalues and its singular vectors its eigenvectors.
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix<double, 6, 6>> solver(h);
    if (solver.info() != Eigen::Success) return;
    const Eigen::Matrix<double, 6, 1> s = solver.eigenvalues().cwiseAbs();
    // An absolute limit alone would let rounding noise of a large cloud's
    // sums pass as a direction the pairs fix.
    const double limit = std::max(1e-7, s.maxCoeff() * 1e-12);
    Eigen::Matrix<double, 6, 1> inverse = Eigen::Matrix<double, 6, 1>::Zero();
    for (int i = 0; i < 6; ++i)
        if (s(i) >= limit) inverse(i) = 1.0 / solver.eigenvalues()(i);
    const auto& V = solver.eigenvectors();
    const Eigen::Matrix<double, 6, 1> x = V * inverse.asDiagonal() * V.transpose() * v;
    if (!x.allFinite()) return;
    for (int i = 0; i < 6; ++i) w[i] = x(i);
}

void orthonormaliseRows(double m[9])
{
    normaliseRow(m);
    normaliseRow(m + 3);
    m[6] = m[1] * m[5] - m[2] * m[4];
    m[7] = m[2] * m[3] - m[0] * m[5];
    m[8] = m[0] * m[4] - m[1] * m[3];
}

void appendTreeSamples(const KdTree& tree, const double T[16], const std::vector<IcpBox>& boxes,
                       std::vector<double>& samples)
{
    if (!usableTree(tree)) return;
    if (boxes.empty()) {
        samples.reserve(samples.size() + 3 * std::size_t(tree.nodeCount / 2 + 1));
        for (std::int32_t i = 1; i < tree.nodeCount; i += 2) appendCarried(tree.nodes->at(i), T, samples);
        return;
    }
    std::vector<unsigned char> taken(std::size_t(tree.nodeCount) + 1, 0);
    for (const IcpBox& box : boxes)
        for (std::int32_t i = 1; i < tree.nodeCount; ++i) {
            const KdNode& node = tree.nodes->at(i);
            const int column = node.point.imageX, row = node.point.imageY;
            if (taken[std::size_t(i)] || column <= box.left || column >= box.right || row <= box.top ||
                row >= box.bottom)
                continue;
            taken[std::size_t(i)] = 1;
            appendCarried(node, T, samples);
        }
}

void appendAllTreeSamples(const KdTree& tree, const double T[16], std::vector<double>& samples)
{
    if (!usableTree(tree)) return;
    samples.reserve(samples.size() + 3 * std::size_t(tree.nodeCount));
    for (std::int32_t i = 1; i < tree.nodeCount; ++i) appendCarried(tree.nodes->at(i), T, samples);
}

IcpHistogram initialSpreadHistogram(const KdTree& reference, const std::vector<double>& samples, double threshold,
                                    IcpObserver* observer)
{
    IcpHistogram bins{};
    const std::size_t count = samples.size() / 3;
    const std::size_t step = std::max<std::size_t>(count / 100 * 5, 1);
    if (!usableTree(reference) || !(threshold > 0.0)) return bins;
    const std::vector<std::int32_t> byPoint = nodesByPoint(reference);
    for (std::size_t k = 0; k < count; ++k) {
        if (observer != nullptr && k % step == 0) observer->progress(int(k / step));
        if ((k + 1) % 5 != 0) continue;
        const Vec3 p{samples[3 * k], samples[3 * k + 1], samples[3 * k + 2]};
        std::int32_t index = -1;
        double radius = threshold;
        if (!reference.findNearest(KdPoint(float(p.x), float(p.y), float(p.z)), index, radius) || index < 1 ||
            byPoint[std::size_t(index)] == 0)
            continue;
        const KdNode& node = reference.nodes->at(byPoint[std::size_t(index)]);
        Vec3 n;
        double d = 0;
        if (!planeOf(node, n, d)) continue;
        const Vec3 c{node.point.x, node.point.y, node.point.z};
        const double shift = d - dot(n, c);
        const Vec3 g{c.x + shift * n.x, c.y + shift * n.y, c.z + shift * n.z};
        const Vec3 diff{p.x - g.x, p.y - g.y, p.z - g.z};
        if (std::sqrt(dot(diff, diff)) > threshold) continue;
        const int bin = icpHistogramBin(std::fabs(dot(n, p) - d), threshold);
        if (bin >= 0) ++bins[std::size_t(bin)];
    }
    return bins;
}

// ---------------------------------------------------------------- the run

IcpResult Icp::run(const KdTree& reference, const std::vector<double>& samples, IcpObserver* observer) const
{
    IcpResult result;
    const std::size_t count = samples.size() / 3;
    const bool haveTree = usableTree(reference);
    const std::vector<std::int32_t> byPoint = haveTree ? nodesByPoint(reference) : std::vector<std::int32_t>();
    std::vector<unsigned char> keep(count, 1);
    const bool toPlane = method != pointToPoint;
    const std::size_t progressStep = std::max<std::size_t>(count / icpProgressSteps, 1);

    IcpIteration it;
    IcpHistogram bins{};
    it.bins = &bins;
    double previousSum = 0.0;
    double previousError = 0.0;
    // The pairs are found and summed in fixed chunks of samples, chunk sums
    // added in chunk order: the result is the same whatever the number of
    // threads that share the chunks.
    const std::size_t chunkSize = 4096;
    const std::size_t chunks = (count + chunkSize - 1) / chunkSize;
    struct ChunkSums {
        NormalEquations equations;
        IcpHistogram bins{};
        double sum = 0.0;
        double errorSum = 0.0;
        double squaredReach = 0.0;
        int pairs = 0;
    };
    std::vector<ChunkSums> partial(chunks);
    const unsigned threadCount =
        std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), unsigned(std::min<std::size_t>(chunks, 64))));
    for (int i = 0; i < maxIterations; ++i) {
        if (observer != nullptr) observer->progressTotal(icpProgressSteps);
        const double* M = it.rotation;
        const double* T = it.translation;
        auto pass = [&](std::size_t chunk) {
            ChunkSums& out = partial[chunk];
            out = ChunkSums();
            const std::size_t end = std::min(count, (chunk + 1) * chunkSize);
            for (std::size_t k = chunk * chunkSize; k < end && haveTree; ++k) {
                if (i > 0 && !keep[k]) continue;
                const double* s = &samples[3 * k];
                Vec3 p{s[0], s[1], s[2]};
                if (i > 0) {
                    p = {M[0] * s[0] + M[1] * s[1] + M[2] * s[2] + T[0], M[3] * s[0] + M[4] * s[1] + M[5] * s[2] + T[1],
                         M[6] * s[0] + M[7] * s[1] + M[8] * s[2] + T[2]};
                }
                const KdPoint query(float(p.x), float(p.y), float(p.z));
                const Vec3 q{query.x, query.y, query.z};
                std::int32_t index = -1;
                double radius = threshold;
                if (!reference.findNearest(query, index, radius) || index < 1 || byPoint[std::size_t(index)] == 0) {
                    if (i == 0) keep[k] = 0;
                    continue;
                }
                if (radius > threshold) continue;
                const KdNode& node = reference.nodes->at(byPoint[std::size_t(index)]);
                const Vec3 c{node.point.x, node.point.y, node.point.z};
                double rx[6], ry[6], rz[6];
                motionRows(q, rx, ry, rz);
                double error = 0.0;
                if (toPlane) {
                    Vec3 n;
                    double d = 0;
                    if (!planeOf(node, n, d)) continue;
                    const double shift = d - dot(n, c);
                    const Vec3 g{c.x + shift * n.x, c.y + shift * n.y, c.z + shift * n.z};
                    error = std::fabs(dot(n, q) - d);
                    double row[6];
                    for (int j = 0; j < 6; ++j) row[j] = n.x * rx[j] + n.y * ry[j] + n.z * rz[j];
                    const int bin = icpHistogramBin(error, threshold);
                    if (bin >= 0) ++out.bins[std::size_t(bin)];
                    out.equations.add(row, dot(n, q) - dot(n, g));
                } else {
                    const Vec3 diff{q.x - c.x, q.y - c.y, q.z - c.z};
                    error = std::sqrt(dot(diff, diff));
                    const int bin = icpHistogramBin(error, threshold);
                    if (bin >= 0) ++out.bins[std::size_t(bin)];
                    out.equations.add(rx, diff.x);
                    out.equations.add(ry, diff.y);
                    out.equations.add(rz, diff.z);
                }
                out.sum += radius;
                out.errorSum += error;
                out.squaredReach += dot(q, q);
                ++out.pairs;
            }
        };
        std::atomic<std::size_t> next{0};
        auto worker = [&] {
            for (std::size_t chunk = next++; chunk < chunks; chunk = next++) pass(chunk);
        };
        std::vector<std::thread> helpers;
        for (unsigned t = 1; t < threadCount; ++t) helpers.emplace_back(worker);
        worker();
        for (std::thread& helper : helpers) helper.join();

        NormalEquations equations;
        bins.fill(0);
        double sum = 0.0, errorSum = 0.0, squaredReach = 0.0;
        int pairs = 0;
        for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
            const ChunkSums& c = partial[chunk];
            for (int j = 0; j < 36; ++j) equations.quadratic[j] += c.equations.quadratic[j];
            for (int j = 0; j < 6; ++j) equations.linear[j] += c.equations.linear[j];
            for (std::size_t b = 0; b < bins.size(); ++b) bins[b] += c.bins[b];
            sum += c.sum;
            errorSum += c.errorSum;
            squaredReach += c.squaredReach;
            pairs += c.pairs;
        }
        if (observer != nullptr)
            for (std::size_t k = 0; k < count; k += progressStep) observer->progress(int(k / progressStep));

        double w[6] = {0, 0, 0, 0, 0, 0};
        if (pairs > 0) {
            double H[36];
            equations.hessian(H);
            solveIcpStep(H, equations.linear, w);
        }
        // The step was solved for the points already moved by the current
        // correction, in the reference frame: it acts after that correction,
        // p -> Q (R p + t) + s, so it multiplies on the left and turns the
        // accumulated translation too. Composed on the right, the applied
        // motion would differ from the solved one by their commutator and
        // the run would creep towards the answer instead of reaching it.
        double Q[9];
        stepRotation(w, Q);
        double R[9];
        multiply3(Q, it.rotation, R);
        makeRotation(R);
        std::copy(R, R + 9, it.rotation);
        const double* t0 = it.translation;
        const double moved[3] = {Q[0] * t0[0] + Q[1] * t0[1] + Q[2] * t0[2] - w[3],
                                 Q[3] * t0[0] + Q[4] * t0[1] + Q[5] * t0[2] - w[4],
                                 Q[6] * t0[0] + Q[7] * t0[1] + Q[8] * t0[2] - w[5]};
        std::copy(moved, moved + 3, it.translation);
        std::copy(w, w + 6, it.step);
        it.iteration = i;
        it.distanceSum = sum;
        it.pairs = pairs;

        Matrix printed(3, 4, 0.0);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) printed.data[r * 4 + c] = it.rotation[r * 3 + c];
            printed.data[r * 4 + 3] = it.translation[r];
        }
        printed.display(0);

        if (observer != nullptr) observer->iterationDone(it);
        result.iterations = i + 1;
        // The stop test is relative, so that one limit suits clouds of any
        // size and spacing: the run has settled when the mean pair error
        // changed by no more than the limit's share of it, or when the step
        // moved the paired points by no more than the limit's share of their
        // mean pair distance (the first fires on noisy data, whose error
        // levels off; the second on clean data, whose error keeps halving
        // down to rounding).
        const double meanError = pairs > 0 ? errorSum / pairs : 0.0;
        const double meanDistance = pairs > 0 ? sum / pairs : 0.0;
        const double reach = pairs > 0 ? std::sqrt(squaredReach / pairs) : 0.0;
        const double turn = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        const double shift = std::sqrt(w[3] * w[3] + w[4] * w[4] + w[5] * w[5]);
        const bool errorSettled = std::fabs(meanError - previousError) <= convergence * previousError;
        const bool stepSettled = shift + turn * reach <= convergence * meanDistance;
        previousError = meanError;
        if (i > 0 && (errorSettled || stepSettled)) {
            result.converged = true;
            previousSum = sum;
            break;
        }
        previousSum = sum;
    }
    std::copy(it.rotation, it.rotation + 9, result.rotation);
    std::copy(it.translation, it.translation + 3, result.translation);
    result.distanceSum = previousSum;
    result.pairs = it.pairs;
    return result;
}
