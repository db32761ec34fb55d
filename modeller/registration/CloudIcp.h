#pragma once
// Cloud-to-cloud registration by iterative closest points: the sample points
// of a moving scan, already carried into the reference scan's frame, are
// paired with their nearest points in the reference scan's registration tree
// and a rigid correction is found by a linearised least-squares step, over
// and over until the correction settles or the iteration limit is reached. The tree's plane vectors (unit normal times the plane's distance
// from the scan origin) give the point-to-plane error.
//
// Nothing here knows the model tree: the caller hands over the reference
// tree and the sample array, and an observer moves the scan and shows the
// progress after every iteration.

#include "core/KdTree.h"

#include <array>
#include <cstdint>
#include <vector>

// Histogram of pair errors: 200 bins, the threshold spanning 130 of them;
// drawn bars are scaled to at most 140 pixels on a 200-pixel baseline.
inline constexpr int icpHistogramBins = 200;
inline constexpr int icpHistogramThresholdBins = 130;
inline constexpr int icpHistogramHeight = 140;
inline constexpr int icpProgressSteps = 15;
using IcpHistogram = std::array<int, icpHistogramBins>;

// The bin of an error: error / threshold x 130, truncated; -1 when it is not
// counted (130 and above, or not a number).
int icpHistogramBin(double error, double threshold);
// Scales the bins so that the largest becomes 140 (truncating); all zero bins
// stay zero.
void scaleIcpHistogram(IcpHistogram& bins);

// What one iteration found and the correction accumulated so far, in the
// reference scan's frame (reference = R sample + t).
struct IcpIteration {
    int iteration = 0;  // 0-based
    const IcpHistogram* bins = nullptr;
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major
    double translation[3] = {0, 0, 0};
    // The solved step: rotations about z, y and x, then the translation
    // (its negation is applied).
    double step[6] = {0, 0, 0, 0, 0, 0};
    double distanceSum = 0.0;  // nearest-neighbour distances of the pairs
    int pairs = 0;
};

// Receives a run's progress. progress() is called 15 times an iteration and
// is where the caller lets pending events run; iterationDone() after every
// solve, where the caller moves the scan and reports.
class IcpObserver {
public:
    virtual ~IcpObserver() = default;
    virtual void progressTotal(int /*steps*/) {}
    virtual void progress(int /*step*/) {}
    virtual void iterationDone(const IcpIteration& /*iteration*/) {}
};

struct IcpResult {
    int iterations = 0;
    bool converged = false;  // stopped by the convergence limit
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double translation[3] = {0, 0, 0};
    double distanceSum = 0.0;  // of the last iteration
    int pairs = 0;
};

class Icp {
public:
    static constexpr int pointToPoint = 0;
    static constexpr int pointToPlane = 1;
    static constexpr int pointToSurface = 2;

    Icp() = default;

    void setThreshold(double value);
    void setMaxIterations(int value);
    void setConvergence(double value);
    void setMethod(int value);
    double getThreshold() const { return threshold; }
    int getMaxIterations() const { return maxIterations; }
    double getConvergence() const { return convergence; }
    int getMethod() const { return method; }
    // "PointToPoint", "PointToPlane", "PointToSurface"; empty for other values.
    static const char* methodName(int value);

    // The run over samples (x, y, z triples in the reference scan's frame)
    // against the reference tree. Point-to-surface has no error of its own
    // here and is run as point-to-plane. A tree without nodes or an empty
    // sample array gives pairs of none: the identity.
    IcpResult run(const KdTree& reference, const std::vector<double>& samples, IcpObserver* observer = nullptr) const;

    double threshold = 0.02;
    int maxIterations = 20;
    // Relative stop limit: a run ends once an iteration changed the mean
    // pair error by at most this share of it, or moved the paired points by
    // at most this share of their mean pair distance.
    double convergence = 0.001;
    int method = pointToPlane;
    // A run moved a viewpoint and the move is neither committed nor undone.
    bool pending = false;
    // The setters write a trace line to standard output while set.
    bool verbose = false;
};

// w = pseudo-inverse(H) g for the 6 x 6 Hessian H (row-major), singular
// values below 1e-7 (or below 1e-12 of the largest) taken as zero. A system
// that is not a number gives the zero step.
void solveIcpStep(const double H[36], const double g[6], double w[6]);
// Normalises rows 0 and 1 of the 3 x 3 matrix and replaces row 2 by
// row 0 x row 1.
void orthonormaliseRows(double m[9]);

// The sampled points of a registration tree carried by T (4 x 4 row-major,
// p' = T p) and appended as x, y, z triples. boxes empty: every other node
// (1, 3, 5 ... below the node count); otherwise, box by box in order, every
// node from 1 to count - 1 not yet taken whose column and row lie strictly
// inside the box.
struct IcpBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};
void appendTreeSamples(const KdTree& tree, const double T[16], const std::vector<IcpBox>& boxes,
                       std::vector<double>& samples);
// Every node from 1 to count - 1 carried by T (the run's own sampling).
void appendAllTreeSamples(const KdTree& tree, const double T[16], std::vector<double>& samples);

// The initial spread: for every fifth sample (the 5th, 10th ...) the nearest
// reference point within the threshold with a plane; its point-to-plane
// error binned when the point lies within the threshold of its foot on the
// plane. progress(step) is called before the samples 0, s, 2s ... with
// s = (count / 100) x 5, at least 1.
IcpHistogram initialSpreadHistogram(const KdTree& reference, const std::vector<double>& samples, double threshold,
                                    IcpObserver* observer = nullptr);
