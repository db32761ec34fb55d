#pragma once
// The fits of the 3D window by kind of object: each builds a fitter over
// the points of the unfitted entity's clouds (an unfitted group, or an
// object being refitted), runs the fitting core of its kind and makes the
// object from the result on the entity's node. The object is not yet in the
// entity's place: the fitting front-end puts it there, notes the step and
// files it. Null when nothing was fitted (the reason in the status field or
// through the fitter's message hook).

#include "core/Vector.h"

class BoundaryPoint;
class Global3DEntity;
class ThreeDEntity;
class threeDrawClass_c;

namespace ModellingControlFunctions {

// The fewest points the mesh fit reconstructs a surface from.
constexpr int minimumMeshPoints = 20;
// The thickness of the slab made from a fitted plane's outline.
constexpr double planeSlabThickness = 0.001;

Global3DEntity* fitPipeObject(ThreeDEntity& unfitted);
Global3DEntity* fitSphereObject(ThreeDEntity& unfitted);
Global3DEntity* fitConeObject(ThreeDEntity& unfitted);
Global3DEntity* fitPlaneObject(ThreeDEntity& unfitted);
// On the parent pipe of the unfitted entity, up to trials attempts.
Global3DEntity* fitFlangeObject(ThreeDEntity& unfitted, int trials);
// Between the pipes before and after the unfitted entity in its parent's
// members, else two pipes the user picks; up to trials attempts. The pipes
// are trimmed to the bend's ends.
Global3DEntity* fitBendObject(ThreeDEntity& unfitted, int trials);
// A dished end closing the parent pipe's end nearer the points, its crown
// the fitted sphere.
Global3DEntity* fitDishedEndObject(ThreeDEntity& unfitted);
Global3DEntity* fitMeshObject(ThreeDEntity& unfitted);

// The fit of the entity's fit type (the fitting front-end's fitter, as the
// program installs it);
// null for a kind that is not fitted from clouds.
Global3DEntity* fitByKind(ThreeDEntity& unfitted);

// Turns normal to face the view point (from the first boundary point) and
// answers whether the boundary winds counter-clockwise about it.
bool isBoundaryCounterClockwise(Vector& normal, const Vector& viewPoint, const BoundaryPoint* boundary, int count);

}  // namespace ModellingControlFunctions
