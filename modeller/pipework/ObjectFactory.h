#pragma once
// Turns a stored body back into an object of the class its fit type names,
// and a stored group node into a group of the class its behaviour names.

class BODY;
class GroupNode;
class RotVkNode;
class ThreeDEntity;

// A new, unattached object of the body's class; every code without a class
// gives an UnknownObject (fit type 1). Null only when it cannot be made.
ThreeDEntity* createObjectForBody(BODY* body, RotVkNode* node, int fitType);

// A new group (behaviour 1, 4), cloud (2) or unfitted object (3) of a stored
// group node; null for any other behaviour.
ThreeDEntity* createObjectForGroup(GroupNode* groupNode, RotVkNode* node);
