#pragma once
// Turns a stored body back into an object of the class its fit type names.

class BODY;
class RotVkNode;
class ThreeDEntity;

// A new, unattached object of the body's class; every code without a class
// gives an UnknownObject (fit type 1). Null only when it cannot be made.
ThreeDEntity* createObjectForBody(BODY* body, RotVkNode* node, int fitType);
