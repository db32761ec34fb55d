#pragma once
// What patching pipework between objects asks of the catalogue and of the
// user beyond the shared patch slots of ComponentPatching.h: the choice of a
// component among several categories under constraints that may name one
// key twice, and the engine's variables of the chosen component. A null
// entry uses the program's default: the standards dialog (its constraints
// through the shared slots), the component engine, and the shared build slot.

#include "ComponentPatching.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class RotVkNode;
class StandardComponent;
class ThreeDEntity;

struct PipeworkCatalogue {
    // The user's pick among the categories for the fitted sizes, the
    // constraints (key to value) narrowing the rows: false when cancelled.
    bool (*choose)(const std::vector<int>& categories, const std::pair<double, double>& sizes,
                   const std::multimap<std::string, std::string>& constraints, std::string& name,
                   std::string& standard) = nullptr;
    // Fills the engine's variable map with the component's variables (each
    // "0"); answers their number.
    int (*setVariables)(const std::string& name, const std::string& standard) = nullptr;
    // Builds the component into the model under node; false when it cannot be
    // built (null: the shared build slot).
    bool (*build)(RotVkNode* node, ThreeDEntity* parent, StandardComponent*& out, const std::string& name,
                  const std::string& standard) = nullptr;
};
// The installed entries; a null entry uses the program's default.
PipeworkCatalogue& pipeworkCatalogue();

class ATTRIB_CONNECT;
class Global3DEntity;

// What the standards dialog keeps to when a component goes on an object's
// connector: the constraints (key to value) narrowing the rows, the end
// types of that connector (none: any), and the object's name and
// description, named when no table is compatible.
struct PatchDialogContext {
    std::multimap<std::string, std::string> constraints;
    ConnectionTypeSet endTypes;
    std::string objectName, description;
};
// The object's side of the choice for a component on connector: its
// properties, and its connector-type table (the object's own, passed as
// table) refilled for connector, emptied when its "ct" names no end types.
PatchDialogContext patchDialogContext(Global3DEntity& object, std::map<std::pair<int, int>, int>& table,
                                      const ATTRIB_CONNECT* connector);

// The calls the patching makes, through the installed entries or the defaults.
bool choosePipeworkComponent(const std::vector<int>& categories, const std::pair<double, double>& sizes,
                             const PatchDialogContext& dialog, std::string& name, std::string& standard);
int setPipeworkVariables(const std::string& name, const std::string& standard);
// The component built on node ends up under parent when one is given.
bool buildPipeworkComponent(RotVkNode* node, ThreeDEntity* parent, StandardComponent*& out, const std::string& name,
                            const std::string& standard);
// The distinct values of a catalogue dimension of the object code among the
// standard's components of that size (the catalogue hook, else the engine).
std::vector<std::string> patchDimensionValues(const std::string& standard, int objectCode,
                                              const std::string& dimension, const std::string& size);

// Notes the pending kernel changes of a patch step in the object's window.
void notePatchState(const Global3DEntity* object);

// The angle constraints of a tee for a branch at angle (radians) on the run
// pipe: "m_an" the catalogue's whole angle within 5 degrees, "VAR" where
// the catalogue's tees of the run's size have a variable angle near 45 to
// 90 degrees, else "not_m_an" "VAR".
std::multimap<std::string, std::string> teeAngleConstraints(Global3DEntity* run, double angle);
