#pragma once
// The choice among the selection hits of a scan-point pick.

#include <cstdint>
#include <vector>

struct ScanHitCandidate {
    double pixelDistance;  // from the pointer to the point's projection
    std::uint32_t depth;   // the hit record's minimum depth
};

// Taken in record order: a hit replaces the best only when it is nearer to
// the pointer; within 1.5 pixels it must also be nearer to the eye. The
// index of the winner, -1 when none is nearer than 1000 pixels.
int chooseNearestScanHit(const std::vector<ScanHitCandidate>& hits);
