/*
 * Fills the model's function slots with functions that work over the component catalogue engine.
 * The installed functions look up the program's engine when they are called, not when they are
 * installed, while ScopedRepairEngine points the repair at another engine for its own lifetime. A
 * repair reads the name and standard from the object, has the engine build a temporary body from
 * them, and takes the connectors from that body. The scoped engine is one shared pointer, so
 * nested scopes must end in reverse order of their creation.
 */
#include "CatalogueModelHooks.h"

#include "ForgeModelBuild.h"
#include "StandardComponent.h"

#include "core/Seam.h"
#include "modeller/components/Forge.h"

#include "kernel/ENTITY_LIST.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/model/ModelReference.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include <iostream>

namespace {

constexpr int customBendCode = 101;

bool remakeWithProgramEngine(ThreeDEntity* object)
{
    return remakeCatalogueConnectors(object);
}

// The engine a scoped repair runs over; null outside one.
Forge* scopedRepairEngine = nullptr;

// Outside a scope the pointer is null and the call falls back to the program's engine, so the
// function works even if it is called after the scope has ended.
bool remakeWithScopedEngine(ThreeDEntity* object)
{
    return scopedRepairEngine != nullptr ? remakeCatalogueConnectors(*scopedRepairEngine, object)
                                         : remakeCatalogueConnectors(object);
}

// The pipework details dialog's lists: pipes are category 107, gaskets 113
// with their thickness as dimension "bk".
std::vector<std::string> catalogueListedPipeSizes(const std::string& standard)
{
    return getForge()->getSizes(standard, 107);
}

std::vector<std::string> catalogueListedPipeRatings(const std::string& standard)
{
    return getForge()->getPipeRatings(standard);
}

std::set<std::string> catalogueListedGasketThicknesses(const std::string& standard)
{
    return getForge()->getDimensionValues(113, "bk", standard);
}

}  // namespace

CustomBendRebuild& customBendRebuildHook()
{
    static CustomBendRebuild hook = nullptr;
    return hook;
}

// The initialisers save all three values before the body overwrites them, which lets one scope
// nest inside another.
ScopedRepairEngine::ScopedRepairEngine(Forge& engine)
    : previousEngine(scopedRepairEngine),
      previousRepair(catalogueRepairHook()),
      previousBendRebuild(customBendRebuildHook())
{
    scopedRepairEngine = &engine;
    catalogueRepairHook() = &remakeWithScopedEngine;
    customBendRebuildHook() = &remakeCustomBend;
}

ScopedRepairEngine::~ScopedRepairEngine()
{
    scopedRepairEngine = previousEngine;
    catalogueRepairHook() = previousRepair;
    customBendRebuildHook() = previousBendRebuild;
}

void installCatalogueModelHooks()
{
    catalogueDimensionValues() = &catalogueDistinctDimensionValues;
    catalogueRepairHook() = &remakeWithProgramEngine;
    customBendRebuildHook() = &remakeCustomBend;
    PipeworkCatalogueLists& lists = pipeworkCatalogueLists();
    lists.pipeSizes = &catalogueListedPipeSizes;
    lists.pipeRatings = &catalogueListedPipeRatings;
    lists.gasketThicknesses = &catalogueListedGasketThicknesses;
}

std::vector<std::string> catalogueDistinctDimensionValues(const std::string& standard, int objectCode,
                                                          const std::string& dimension, const std::string& sizeText)
{
    Forge* engine = getForge();
    if (engine == nullptr)
        return {};
    // The set has already sorted the values and removed duplicates, so copying it in order gives a
    // sorted list.
    const std::set<std::string> values = engine->getDistinctDimensionValues(standard, objectCode, dimension, sizeText);
    return {values.begin(), values.end()};
}

bool remakeCatalogueConnectors(ThreeDEntity* object)
{
    Forge* engine = getForge();
    return engine != nullptr && remakeCatalogueConnectors(*engine, object);
}

bool remakeCatalogueConnectors(Forge& engine, ThreeDEntity* object)
{
    auto* component = dynamic_cast<StandardComponent*>(object);
    if (component == nullptr)
        return false;
    const std::string name = component->getKeyStringCn();
    const std::string standard = component->getKeyStringSt();
    // Both tests are needed: code 101 in another standard still takes the catalogue path below.
    // With no rebuild function in the slot the bend counts as not remade, and no message is
    // printed.
    if (component->getObjectCode() == customBendCode && standard == "Bend") {
        const CustomBendRebuild rebuild = customBendRebuildHook();
        return rebuild != nullptr && rebuild(component);
    }
    BODY* body = nullptr;
    // The engine keeps its variables between calls, so they are cleared before the build to drop
    // an earlier component's values and again afterwards, on failure too, to leave none of this
    // one's.
    engine.clearVariables();
    engine.setVariablesFromEntity(name, standard, component);
    const bool made = !name.empty() && engine.buildComponentBody(name, standard, body);
    engine.clearVariables();
    if (!made) {
        std::cout << "Failed to remake body for " << standard << "/" << name << std::endl;
        return false;
    }
    // The connections are listed from the temporary body, so it can be deleted only after the
    // component has been updated from them.
    component->updateConnectors(listConnections(body));
    api_del_entity(body);
    return true;
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda defers the test until the check runs; at static initialisation the slot would still
// be null.
const SeamListing listedSeam("customBendRebuildHook", [] { return static_cast<bool>(customBendRebuildHook()); });
}  // namespace
