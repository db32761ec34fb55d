#pragma once
// What a 3D window keeps while one manipulation runs: the gizmo's controller,
// the bend solver of a bend edit and the event filter that keeps the rest of
// the program from taking input meanwhile. Shared by the object and the bend
// manipulation tools.

#include "modeller/entities/BendSolver.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/view3d/ShapeChain.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <memory>

struct threeDrawClass_c::ManipulationRun {
    std::unique_ptr<ShapeChain> chain;
    // A chain that ended from inside one of its own event functions: it is
    // deleted once the next manipulation starts or ends, or with the window.
    std::unique_ptr<ShapeChain> retired;
    std::unique_ptr<BendSolver> solver;
    std::unique_ptr<ModalEventMuncher> muncher;
    // The last amount the chain sent in the current drag, to accumulate steps.
    double lastAmount = 0.0;
};

namespace manipulation {
// Keys as the chain knows them (the old key numbering).
int chainKey(int qtKey);
// The gizmo's cube side for a standard component, pipe or other object of
// the given bounding-box extents.
double gizmoSide(Global3DEntity* object, const Vector& extents);
}  // namespace manipulation
