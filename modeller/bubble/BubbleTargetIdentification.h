#pragma once
// Target identification in the bubble view: the target type the picks take
// (cycled by the zoom window's wheel), the zoom a target's size asks for,
// the grading of identified targets by their residuals and the choice of
// the next reference target to fly to.

#include "core/Vector.h"
#include "scan/targets/TargetPos.h"

#include <set>
#include <string>

// The target type of the next pick, shared by every bubble view (codes 0-5
// of the target location); every new modelling bubble view resets it to 1.
int& currentBubbleTargetType();
// The wheel's next type: forwards 2, 1, 4, 5, 2 ...; backwards 2, 5, 4, 1,
// 2 ...; types 0 and 3 go to 2 forwards and 5 backwards.
int nextBubbleTargetType(int type, bool forward);
// The pick cursor of a target type (index into the view's pick cursors).
int targetTypeCursorIndex(int type);
// The zoom for a target covering w x h bubble pixels: 1, 0.5, 0.25, 0.125
// or 0.0625 as trunc(max(w, h) x 10 / 6) / 100 exceeds 0.5, 0.25, 0.125,
// 0.0625.
double zoomForTargetPixels(double width, double height);
// 0 below the threshold, 1 below twice the threshold, else 2.
int gradeForResidual(double residual, double threshold);
// The distance bound (m) of the reference targets flown to: the header's
// real parameter, or its integer one when that is below 0.0001, in mm.
double referenceTargetDistanceBound(double realParameter, int integerParameter);
// The reference target nearest the scanner within the bound whose name was
// not visited and whose column and row both differ from the centre's; null
// when there is none.
const TargetPos* chooseNextReferenceTarget(const TargetTable& references, const std::set<std::string>& visited,
                                           double bound, int centreColumn, int centreRow);
// Whether a predicted target at p with the normal n (turned into the scan's
// frame) faces the scanner well enough to be seen: |n . unit(p)| >= 0.5.
bool targetFacesScanner(const Vector& normal, const Vector& position);
// Whether a predicted target lies close enough to be looked for (53 units).
bool isWithinPredictionRange(const Vector& position);
