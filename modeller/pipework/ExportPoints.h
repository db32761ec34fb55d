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

// The object's placement in the branch being exported (its branch
// record's); identity when it has no record.
SPAtransf branchPlacementOf(Global3DEntity* object);
// The length the branch being exported gives the object (its record's
// measure); 1 when it has no record.
double getDesignedLength(Global3DEntity* object);

// The objects of the branch being exported, in the order of its records
// (empty outside a branch export).
std::vector<Global3DEntity*> exportBranchOrder();

// "ExportAsDesigned" of the options (false without options).
bool exportsAsDesigned();
// The transform every point of an exported record goes through: the branch
// placement when exporting as designed, else the object's frame in its
// window's model node.
SPAtransf exportTransformOf(Global3DEntity* object);
