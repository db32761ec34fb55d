#pragma once
// Writing a branch of the model tree (an entity and everything below it) as
// kernel files in text form: placed, scaled copies of the bodies, one file
// per level that the mode bits choose, optionally listed in "layers.txt".

#include <string>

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
