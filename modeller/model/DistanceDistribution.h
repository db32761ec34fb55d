#pragma once
// How closely the scans under one node lie on the scans under another: for
// every point of the first node's loaded scans (in world coordinates) the
// distance to the nearest point of the second node's loaded scans, counted
// when it is within the threshold. The registration dialog draws the counts
// as its error graph.

#include <cstdint>
#include <vector>

class RotVkNode;

struct DistanceDistribution {
    double threshold = 0.0;
    std::int64_t compared = 0;  // points of the first node's scans looked up
    std::int64_t matched = 0;   // of them, those with a neighbour within the threshold
    double mean = 0.0;          // over the matched points
    double rms = 0.0;
    double maximum = 0.0;
    // Matched points by distance, bins of equal width from 0 to the threshold.
    std::vector<std::int64_t> bins;
};

// The scans of a node are its own loaded scan (a scan node) or those of its
// loaded scan-node children (a viewpoint). A null node, a threshold that is
// not a positive number or a node without loaded points gives an empty
// distribution (nothing compared).
DistanceDistribution computeDistanceDistribution(RotVkNode* a, RotVkNode* b, double threshold, int binCount = 20);

// The distribution computed last (shown by the registration dialog).
const DistanceDistribution& lastDistanceDistribution();
