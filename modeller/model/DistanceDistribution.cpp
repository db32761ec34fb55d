/*
 * Measures how far the points of one node's scans lie from those of another. Both point sets are
 * first brought into world coordinates; the second is built into a search tree and each point of
 * the first is looked up in it. Sums for mean and rms and the bin counts grow in the same pass.
 * The finished result is also kept in one shared place, which the next computation overwrites.
 */
#include "DistanceDistribution.h"

#include "ImageNode.h"
#include "RotVkNode.h"

#include <core/KdTree.h>
#include <scan/images/ImageInterface.h>

#include <cmath>
#include <limits>

namespace {

DistanceDistribution& lastResult()
{
    // Before the first computation this is a default result without bins.
    static DistanceDistribution result;
    return result;
}

void appendScanPoints(ImageNode* scan, std::vector<KdPoint>& out)
{
    ImageInterface* image = scan->getImage();
    // A scan whose points are not loaded adds nothing and is no error.
    if (image == nullptr || !image->hasPointData()) return;
    double m[16];
    scan->getCombinedTransform(m, 0);
    const int width = image->getSizeX();
    const int height = image->getSizeY();
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            if (!image->isValid(row, column)) continue;
            float p[3];
            if (!image->getPoint(column, row, p)) continue;
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
            // A grid keeps the origin for pixels without a measurement.
            if (p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f) continue;
            // Row-vector transform (p' = p M).
            out.emplace_back(float(p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12]),
                             float(p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13]),
                             float(p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]));
        }
    }
}

// Looks one level down only: a scan node gives its own points, another node those of its direct
// scan children, and other children are skipped.
std::vector<KdPoint> worldPointsOf(RotVkNode* node)
{
    std::vector<KdPoint> points;
    if (node == nullptr) return points;
    if (auto* scan = dynamic_cast<ImageNode*>(node)) {
        appendScanPoints(scan, points);
        return points;
    }
    for (int i = 0; i < node->getChildCount(); ++i)
        if (auto* scan = dynamic_cast<ImageNode*>(node->getChildNode(i))) appendScanPoints(scan, points);
    return points;
}

}  // namespace

DistanceDistribution computeDistanceDistribution(RotVkNode* a, RotVkNode* b, double threshold, int binCount)
{
    DistanceDistribution result;
    result.threshold = threshold;
    // Zero or a negative count gives one bin, so the bin width below never divides by zero.
    result.bins.assign(std::size_t(binCount > 0 ? binCount : 1), 0);
    if (a != nullptr && b != nullptr && std::isfinite(threshold) && threshold > 0.0) {
        const std::vector<KdPoint> scene = worldPointsOf(a);
        const std::vector<KdPoint> reference = worldPointsOf(b);
        KdTree tree;
        // The tree indexes its points with 32-bit numbers.
        const bool fits = reference.size() < std::size_t(std::numeric_limits<std::int32_t>::max());
        if (!scene.empty() && !reference.empty() && fits &&
            tree.buildFromPoints(reference.data(), std::int32_t(reference.size()), 3)) {
            double sum = 0.0, squares = 0.0;
            const double binWidth = threshold / double(result.bins.size());
            for (const KdPoint& p : scene) {
                ++result.compared;
                std::int32_t index = -1;
                // Goes into the search as the threshold and is read back as the distance of the
                // neighbour found.
                double distance = threshold;
                if (!tree.findNearest(p, index, distance) || index < 0) continue;
                ++result.matched;
                sum += distance;
                squares += distance * distance;
                if (distance > result.maximum) result.maximum = distance;
                // With threshold 10 and 20 bins the width is 0.5: distance 3.2 falls in bin 6,
                // while exactly 10 gives 20 and is moved to the last bin, 19.
                std::size_t bin = std::size_t(distance / binWidth);
                if (bin >= result.bins.size()) bin = result.bins.size() - 1;
                ++result.bins[bin];
            }
            // Without a match mean, rms and maximum stay 0, though compared still counts the
            // points looked up.
            if (result.matched > 0) {
                result.mean = sum / double(result.matched);
                // Distances 3 and 4 give a mean of 3.5 and an rms of about 3.54, since larger
                // distances weigh more.
                result.rms = std::sqrt(squares / double(result.matched));
            }
        }
    }
    // Stored for rejected input as well, so the last result can be an empty one.
    lastResult() = result;
    return result;
}

const DistanceDistribution& lastDistanceDistribution() { return lastResult(); }
