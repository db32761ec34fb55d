#pragma once
// The structure check before saving, as groups, unfitted groups and clouds
// share it: what the kernel finds in their group node, and the block the run
// log gets about an entity that failed.

class GroupNode;
class ThreeDEntity;

// Lists the group node's edges, faces, vertices and coedges and runs the
// kernel's entity check; each finding goes to the run log ("This Entity
// contains a SPLINE.", "api_check_entity
// has found an error with this entity."), failed kernel calls to the kernel
// error report under sourcePath. True when something was found.
bool findGroupNodeProblems(GroupNode* groupNode, const char* sourcePath);

// An entity that failed: its problem mark set, its tree item showing it,
// and the block about it in the run log between two lines of 52 '#': its
// name; parentLabel and its parent's kernel entity (with a parent);
// nodeParentLabel and the group node's parent (with a group node); the
// entity; its host node and the host's kernel node; "type : ", typeName
// (none when null) and the type number in brackets.
void markFailedGroupNodeEntity(ThreeDEntity& entity, const GroupNode* groupNode, const char* parentLabel,
                               const char* nodeParentLabel, const char* typeName);
