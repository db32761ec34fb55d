#pragma once
// How the tree rebuild turns kernel entities into entities: the object
// factory by fit type for bodies and the group builder by behaviour for
// group nodes (by default the entity classes', given once by the program's
// start-up; tests and tools put their own in). A null slot skips such entities.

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
// The classes' own factories: the slots take them now and on every restore.
void setDefaultObjectFactories(BodyObjectFactory body, GroupObjectFactory group);
void restoreDefaultFactories();

// The standards catalogue's component type code of a type name (the
// component side installs it); without it the model's standards are not read.
using ComponentTypeFromName = int (*)(const char* typeName);
ComponentTypeFromName& componentTypeFromNameHook();

class threeDrawClass_c;
struct Vector;

// One named entry of a project file (the text of a free-standing label) read
// into the window's settings. A "systemTranslation" entry sets offset to the
// file's translation minus the window's and answers true; others false.
bool readNamedEntry(const char* text, threeDrawClass_c* window, Vector& offset);

class ENTITY;
class ENTITY_LIST;
// The first body of the list with every later body of the list combined into
// it; null when the list holds no body.
BODY* combineBodies(ENTITY_LIST& list);
// Removes every key-string and label attribute of the entity and attaches one
// new key string with the text (at most 511 characters), not enciphered.
void replaceKeyString(ENTITY* entity, const char* text);

// The type name of a component type code, for the save's "Standard_" entries
// (the component side installs it); null for an unknown code.
using ComponentTypeName = const char* (*)(int typeCode);
ComponentTypeName& componentTypeNameHook();

// The length-units question of an import: the factor bodies are scaled by
// (1.0 when cancelled or when no dialog is installed).
using LengthUnitsQuestion = double (*)(double start);
LengthUnitsQuestion& lengthUnitsQuestionHook();
