#pragma once
// What the AutoPlant and ISOGEN records of pipes and catalogue components
// share: the export points of an object, and the look-ups into the branch
// that the running export lays out.

#include "core/Vector.h"
#include "kernel/SPAtransf.h"

#include <map>
#include <vector>

class Global3DEntity;

// One export point: a position in the object's body frame (or a direction,
// connection -1), and the number of the connection made there (0: none).
struct ExportPoint {
    Vector position;
    int connection = 0;
};
using ExportPointMap = std::map<int, ExportPoint>;

// The object's placement in the branch being exported (a rotation by minus
// its rotation vector, then its position); identity when it has no place there.
SPAtransf getBranchObjectTransform(Global3DEntity* object);
// The length the branch being exported gives the object; 1 when it has none.
double getDesignedLength(Global3DEntity* object);
// Whether the branch being exported holds the object.
bool isInExportBranch(Global3DEntity* object);

// The export driver's side of the branch: the designed length of an object
// (false when the branch does not hold it; null: no branch export running).
using BranchLengthFunction = bool (*)(Global3DEntity* object, double& length);
BranchLengthFunction& branchLengthFunction();

// The objects of the branch being exported, in export order (the export
// driver fills it; empty outside a branch export).
std::vector<Global3DEntity*>& exportBranchOrder();

// "ExportAsDesigned" of the options (false without options).
bool exportsAsDesigned();
// The transform every point of an exported record goes through: the branch
// placement when exporting as designed, else the object's frame in its
// window's model node.
SPAtransf exportTransformOf(Global3DEntity* object);
