#pragma once
// How the tree rebuild turns kernel entities into entities: the object
// factory by fit type for bodies and the group builder by behaviour for
// group nodes. The entity side installs them; without them bodies and group
// nodes are skipped.

class BODY;
class GroupNode;
class RotVkNode;
class ThreeDEntity;

// The object of a stored body of the fit type, hosted by node; null on failure.
using BodyObjectFactory = ThreeDEntity* (*)(BODY* body, RotVkNode* node, int fitType);
// The group (behaviour 1, 4), cloud (2) or unfitted object (3) of a stored
// group node on node; null for a behaviour it does not build.
using GroupObjectFactory = ThreeDEntity* (*)(GroupNode* groupNode, RotVkNode* node);
// A new group of the fit type and name on node (menu code 123), in no list yet.
using NewGroupFactory = ThreeDEntity* (*)(RotVkNode* node, int fitType, const char* name);

BodyObjectFactory& bodyObjectFactory();
GroupObjectFactory& groupObjectFactory();
NewGroupFactory& newGroupFactory();
