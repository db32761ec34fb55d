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

// The calls the patching makes, through the installed entries or the defaults.
// The standards dialog also keeps to the end types of the connector the
// component goes on (none: any), and names the object and its description
// when nothing is compatible.
bool choosePipeworkComponent(const std::vector<int>& categories, const std::pair<double, double>& sizes,
                          const std::multimap<std::string, std::string>& constraints, std::string& name,
                          std::string& standard, const ConnectionTypeSet& endTypes = {},
                          const std::string& objectName = {}, const std::string& description = {});
int setPipeworkVariables(const std::string& name, const std::string& standard);
bool buildPipeworkComponent(RotVkNode* node, ThreeDEntity* parent, StandardComponent*& out, const std::string& name,
                         const std::string& standard);
// The distinct values of a catalogue dimension of the object code among the
// standard's components of that size (the catalogue hook, else the engine).
std::vector<std::string> patchDimensionValues(const std::string& standard, int objectCode,
                                              const std::string& dimension, const std::string& size);

class Global3DEntity;
// Notes the pending kernel changes of a patch step in the object's window.
void notePatchState(const Global3DEntity* object);

// The angle constraints of a tee for a branch at angle (radians) on the run
// pipe: "m_an" the catalogue's whole angle within 5 degrees, "VAR" where
// the catalogue's tees of the run's size have a variable angle near 45 to
// 90 degrees, else "not_m_an" "VAR".
std::multimap<std::string, std::string> teeAngleConstraints(Global3DEntity* run, double angle);
