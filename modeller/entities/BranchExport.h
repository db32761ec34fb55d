#pragma once
// Writing a branch of the model tree (an entity and everything below it) as
// kernel files in text form: placed, scaled copies of the bodies, one file
// per level that the mode bits choose, optionally listed in "layers.txt";
// and the records of a pipe branch exported as designed.

#include "core/Vector.h"

#include <string>
#include <vector>

class ENTITY_LIST;
class ThreeDEntity;

// Mode bits: the calling level writes the whole branch (members then get no
// mode bits); a group writes when an object member delivered bodies; an
// object writes its own body; a group without a body (or a disabled group)
// writes.
enum SaveBodiesMode : int {
    SbGROUP_OF_OBJECTS = 1,
    SbOBJECT = 2,
    SbGROUP_OF_OBJECTS_TOO = 4,
    SbGROUP_WITHOUT_BODY = 8,
    SbWHOLE_BRANCH = 16,
};
// Option bits: clear the node-pointer links of the saved copies; list the
// written file in the layers list.
enum SaveBodiesOption : int {
    SbCLEAR_NODE_LINKS = 1,
    SbLIST_IN_LAYERS = 2,
};

// Collects the placed copies of the branch's bodies in list and writes them
// where the mode bits say. directory null: ".\". Lengths are divided by
// scale. False for an empty branch at a writing top level and for a file that
// could not be written; the bodies written are deleted from the kernel.
bool saveBodiesSat(ThreeDEntity* entity, ENTITY_LIST& list, int mode, int options, const char* directory,
                   double scale);

// One file for the branch when the entity is an object or holds one,
// otherwise the same for each member in turn. Answers 1.
int exportBranchBodies(ThreeDEntity* entity, const char* directory, double scale);

// The part of a path after its last backslash; a single trailing backslash
// is kept with the last component; a text without a backslash is itself.
// Null stays null (the answer points into path).
const char* pathTail(const char* path);

// The file stem of an entity name: blanks made "_", made safe as a file
// name (separators, ":" and leading dots made "_"), cut at the first of
// " ,.*;!?", at most 256 characters. Empty when nothing is left.
std::string branchFileStem(const char* name);

// ---------------------------------------------------------------- branch records
//
// The Intelligent export can write a pipe branch as designed: each member is
// re-placed on an idealised centre line instead of its fitted position. A
// branch (one pipe-flow group) becomes an ordered list of records, one a
// member, with the member's run connectors, its place along the line and a
// placement that carries the object onto it.

class ATTRIB_CONNECT;
class Global3DEntity;
class SPAtransf;

enum BranchItemKind : int {
    BkNONE = 0,
    BkVALVE = 1,
    BkFLANGE = 2,
    BkREDUCER = 3,
    BkDISHED_END = 4,
    BkPIPE = 5,
    BkELBOW = 6,
    BkBEND = 7,
    BkTEE = 8,
    BkACTUATOR = 9,
    BkNOZZLE = 10,
};

// The member's kind, from its kind tests asked in a fixed order.
BranchItemKind branchItemKind(const Global3DEntity& object);

class FObject {
public:
    virtual ~FObject() = default;

    Global3DEntity* entity = nullptr;
    ATTRIB_CONNECT* arriveConnector = nullptr;
    ATTRIB_CONNECT* leaveConnector = nullptr;
    int runCode = 0;
    int kind = BkNONE;
    int isTurn = 0;
    // 0 first end of the branch, 1 a later end, 2 through member.
    int position = 2;
    Vector startPoint, inDirection, endPoint, outDirection, cornerPoint;
    double angleOrLength = 0.0;
    Vector origin;
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// The records of the branch prepared last.
std::vector<FObject>& exportBranchList();

// The connectors of object that face the member before it (arrive) and the
// one after it (leave); a first member arrives at its free end, a last one
// leaves at it, an object of one connector uses it for both. True when both
// run ends lead to objects of the object's own group.
bool findArriveAndLeaveConnectors(Global3DEntity& object, Global3DEntity* previous, ATTRIB_CONNECT*& arrive,
                                  ATTRIB_CONNECT*& leave);

// Exactly two members (actuators not counted) are branch ends.
bool isBranchConsistent(const std::vector<ThreeDEntity*>& members);
// Refills the list from the ordered members; true when a record turns.
bool buildBranchRecords(const std::vector<ThreeDEntity*>& members);
// Builds the records and the idealised centre line through corners whose
// turns take standard angles; answers its deviation score, the distance of
// the corners from the fitted ones (lower is better). A branch without
// turns is the line between its ends and scores 1.0.
double computeBranchCentreLine(const std::vector<ThreeDEntity*>& members, std::vector<Vector>& polyline);
// A turn's elevation (radians) snapped: a bend to the nearer whole degree,
// any other turn to the nearest of 0, 30, 45 and 60 degrees.
double snapTurnElevation(double elevation, bool bend);
// Fills every record's points, directions, measure and placement.
void layOutBranchRecords(ThreeDEntity& group, const std::vector<ThreeDEntity*>& members,
                         const std::vector<Vector>& polyline);
// Orders and collects the group's members, checks the branch, chooses the
// direction with the lower score and lays the records out. False, with the
// list emptied, for an inconsistent branch.
bool prepareExportBranch(ThreeDEntity& group);

bool isInExportBranch(const Global3DEntity* object);
// The placement of the object's record (false: it has none).
bool getBranchObjectTransform(Global3DEntity* object, SPAtransf& placement);
// A pipe's length or a bend's angle on the line; 1.0 without a record.
double getBranchObjectMeasure(const Global3DEntity* object);

// The meeting point of two 3D lines (the nearest approach along the second
// when they are skew; the zero vector for parallel lines).
Vector intersectAxes(const Vector& dirA, const Vector& pointA, const Vector& dirB, const Vector& pointB);
// The unit vector perpendicular to axis in the plane of axis and v, on v's side.
Vector perpendicularToward(const Vector& axis, const Vector& v);

// Makes the plant-design export's branch services and the macro placement
// hook use these records.
void installBranchRecordServices();
