#pragma once
// The model's catalogue slots, filled by the engine when it comes up: the
// distinct dimension values the connection gaps ask for, the remake of a
// catalogue component's connectors that the model repair runs, and the
// pipework details dialog's lists.

#include <string>
#include <vector>

class Forge;
class Global3DEntity;
class ThreeDEntity;

// Installs the slots over the program's engine, and the custom bend rebuild.
void installCatalogueModelHooks();

// The distinct values of a dimension over the components of a standard,
// object code and size text, in value order; empty without an engine.
std::vector<std::string> catalogueDistinctDimensionValues(const std::string& standard, int objectCode,
                                                          const std::string& dimension, const std::string& sizeText);

// Remakes a catalogue component's body from the catalogue by its component
// name ("cn") and standard ("st"), its variables taken from the object,
// and moves the object's connectors to the fresh body's. A custom bend
// (object code 101 in the standard "Bend") is rebuilt through the custom
// bend slot instead. False, with "Failed to remake body for " and the
// standard and name on standard output, when nothing was remade.
bool remakeCatalogueConnectors(ThreeDEntity* object);
// The same over the given engine.
bool remakeCatalogueConnectors(Forge& engine, ThreeDEntity* object);

// Rebuilds a custom bend from its own parameters; installed with the other
// slots (null until then).
using CustomBendRebuild = bool (*)(Global3DEntity* bend);
CustomBendRebuild& customBendRebuildHook();

// While alive, the model repair remakes catalogue components over the
// given engine instead of the program's (and rebuilds custom bends), so a
// pass asked for with an engine of its own never brings up the program's
// engine. The slots in place before are put back on destruction.
class ScopedRepairEngine {
public:
    explicit ScopedRepairEngine(Forge& engine);
    ~ScopedRepairEngine();
    ScopedRepairEngine(const ScopedRepairEngine&) = delete;
    ScopedRepairEngine& operator=(const ScopedRepairEngine&) = delete;

private:
    Forge* previousEngine;
    bool (*previousRepair)(ThreeDEntity*);
    CustomBendRebuild previousBendRebuild;
};
