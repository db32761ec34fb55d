#pragma once
// Pieces of the scan node's automatic target search that stand on their own:
// the spread check that lets the finder predict the other targets, and the
// code-ring reading over the scan's pixels round a target.

#include "modeller/view2d/targets/AutoTargetFinder.h"

#include "core/Vector.h"

#include <vector>

class ImageNode;
class WZCImage;

// Whether the registration targets of a scan spread enough to predict the
// others from: fewer than three always do; otherwise the second principal
// value (variance, m^2) of their positions must be at least 0.5.
bool registrationTargetsSpreadEnough(const std::vector<Vector>& positions);

// The code read from the ring of the target the request describes, over the
// scan's pixels in its box (clamped into the image); 0 when none was read or
// its check digit fails. stripLayout: the targets carry their code in a strip.
int readCodeRing(WZCImage& scan, const targets::AutoTargetScan::CodeRingRead& read, bool stripLayout);

// The finder's prediction of the model's other targets into the scan of the
// node from the targets found so far (predictFoundReferenceTargets, beside
// the bubble views' identification). Filled by the program; unset, the
// finder predicts nothing.
using FoundTargetPrediction = bool (*)(ImageNode* node);
FoundTargetPrediction& foundTargetPredictionHook();
