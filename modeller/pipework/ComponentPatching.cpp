// Choosing and building the catalogue component of a patch: the
// constraints handed to the standards tables prompt, the user's pick, the
// build on the object's node and its move into the active pipework group,
// and the clean-up of a failed patch.
#include "ComponentPatching.h"

#include "PipeObject.h"
#include "StandardComponent.h"

#include "core/Seam.h"

#include "modeller/pipework/ForgeModelBuild.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/KernelCalls.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>

namespace {

// An unset create slot counts like a failed creation: both show the message and give false, so the
// callers return before they reach the prompt's other slots.
bool promptMade()
{
    const auto create = standardsPatchPrompt().create;
    if (create == nullptr || create() != 0) {
        showStatusMessage("Unable to Create Standard Table: Operation Cancelled.");
        return false;
    }
    return true;
}

// Returns the empty name in three cases: the prompt cannot be made, the user does not accept, or
// no component was chosen. The first two leave a message in the status bar, the third is silent.
// The standard is emptied before anything else, so a cancelled call never hands back the caller's
// old value.
std::string promptChoose(int category, const PatchSizes& sizes, std::string& standard)
{
    standard.clear();
    showStatusMessage("Double-Click the desired Component from the list");
    if (!promptMade())
        return {};
    if (standardsPatchPrompt().show({category}, -1, -1, std::string(), sizes) != 0) {
        showStatusMessage("No Object Selected: Operation Cancelled.");
        return {};
    }
    std::string name;
    // The failed call had the standard by reference and may have written to it, so it is emptied
    // once more to match the empty name.
    if (standardsPatchPrompt().chosenComponent(name, standard) != 0) {
        standard.clear();
        return {};
    }
    return name;
}

std::vector<std::string> promptList(int category, const PatchSizes& sizes, std::string& standard)
{
    standard.clear();
    if (!promptMade())
        return {};
    return standardsPatchPrompt().list({category}, sizes, standard);
}

// Fits makeStandardComponent to the build slot, whose parameter order differs: there the result
// pointer comes before the name and the standard.
bool engineBuild(RotVkNode* node, const std::string& name, const std::string& standard, StandardComponent*& out)
{
    return makeStandardComponent(node, nullptr, out, name, standard);
}

std::vector<std::string> noDimensionValues(const std::string&, int, const std::string&) { return {}; }

}  // namespace

// The first request for an operation creates an empty choice, so an empty name means nothing was
// chosen yet. References into a std::map survive later insertions, so a caller may keep the one it
// got while other operations add theirs.
PatchChoice& rememberedPatchChoice(const std::string& operation)
{
    static std::map<std::string, PatchChoice> choices;
    return choices[operation];
}

PatchCatalogue programPatchCatalogue()
{
    PatchCatalogue c;
    // The prompt's slot is looked up on each call and not copied here, so a dialog that installs
    // itself after the catalogue was set up is still reached. Without one the constraints are
    // dropped.
    c.setConstraints = [](const KeyConstraints& k, const ConnectionTypeSet& t, const std::string& n,
                          const std::string& l) {
        if (auto set = standardsPatchPrompt().setConstraints)
            set(k, t, n, l);
    };
    c.choose = &promptChoose;
    c.list = &promptList;
    c.build = &engineBuild;
    c.dimensionValues = [](const std::string& standard, int type, const std::string& dimension) {
        if (CatalogueDimensionValues values = catalogueDimensionValues())
            return values(standard, type, dimension, std::string());
        return noDimensionValues(standard, type, dimension);
    };
    return c;
}

StandardsPatchPrompt& standardsPatchPrompt()
{
    static StandardsPatchPrompt prompt;
    return prompt;
}

namespace {
const SeamListing listedSeam("standardsPatchPrompt", [] { return standardsPatchPrompt().members(); });
}  // namespace

// Returned by reference, so a slot assigned through it stays in force for later calls. A slot may
// be null; the methods below test it before the call.
PatchCatalogue& patchCatalogue()
{
    static PatchCatalogue inUse = programPatchCatalogue();
    return inUse;
}

ConnectionTypeSet connectionTypesOf(const std::map<std::pair<int, int>, int>& table)
{
    // Flattens key and value into one element: the entry (2, 0) with end type 1 becomes {2, 0, 1}.
    ConnectionTypeSet out;
    for (const auto& [id, endType] : table)
        out.insert({id.first, id.second, endType});
    return out;
}

std::string patchAngleFilter(double angle)
{
    // Both limits are excluded. 0.75 radians is about 42.97 degrees and gives the 45 text; 0.5
    // radians is about 28.6 degrees and gives the 90 text, as does everything outside the band.
    const double degrees = angle * 180.0 / std::numbers::pi;
    return degrees > 40.0 && degrees < 50.0 ? "45.000000" : "90.000000";
}

void closeHistoryStep(ModelDocument* document, int dropStates)
{
    if (document != nullptr)
        document->rollBackHistoryState(dropStates);
}

void noteHistoryStep(ModelDocument* document)
{
    if (document != nullptr)
        document->noteHistoryState(0);
}

void deletePatchedObject(Global3DEntity* object)
{
    if (object == nullptr)
        return;
    // The list entry goes before the object does, or the list would keep a dangling pointer. The
    // node's list is used only when there is no parent.
    if (ThreeDEntity* parent = object->getParentEntity())
        parent->getChildren().removeElement(object);
    else if (RotVkNode* node = object->getHostNode())
        node->getObjectList().removeElement(object);
    runSolidApi([&](outcome&) { delete object; }, ApiLocation{"src\\Objects\\global3DEntity", __LINE__});
}

bool isOletAngleOffered(double degrees, const std::vector<std::string>& offered)
{
    // The limit itself is excluded: with "45" on offer, 41.5 is 3.5 away and accepted, 49 is 4
    // away and refused. An empty list offers nothing.
    for (const std::string& value : offered)
        if (std::fabs(degrees - std::atof(value.c_str())) < 4.0)
            return true;
    return false;
}

bool joinPatchedObjects(Global3DEntity* mover, ATTRIB_CONNECT* moverConnector, Global3DEntity* fixed,
                        ATTRIB_CONNECT* fixedConnector)
{
    if (mover == nullptr || fixed == nullptr || moverConnector == nullptr || fixedConnector == nullptr)
        return false;
    // The call is made on the fixed object, so its connector comes before the mover's in both
    // branches.
    if (mover->getType() == ArPIPE)
        return fixed->mateAndConnect(mover, 0, fixedConnector, moverConnector);
    return fixed->linkConnectors(mover, fixedConnector, moverConnector);
}

// ---------------------------------------------------------------- the choice

void Global3DEntity::setPatchConstraints(const ATTRIB_CONNECT* connector,
                                         const std::map<std::string, std::string>& extra)
{
    // Without a usable connector the table is emptied, so the types of an earlier connector cannot
    // restrict this choice.
    if (connector == nullptr || !buildConnectorTypeEntry(connectorTypeTable, connector))
        connectorTypeTable.clear();
    AttributeMap constraints;
    std::string name, description;
    getProperties(constraints, name, description);
    // emplace keeps an existing key, so the object's own property wins over an extra one of the
    // same name.
    for (const auto& [key, value] : extra)
        constraints.emplace(key, value);
    if (auto set = patchCatalogue().setConstraints)
        set(constraints, connectionTypesOf(connectorTypeTable), name, description);
}

std::string Global3DEntity::choosePatchComponent(int category, const std::pair<double, double>& sizes,
                                                 std::string& standard, const std::string& operation)
{
    std::cout << "Selecting component from " << (getName() ? getName() : "") << std::endl;
    standard.clear();
    auto choose = patchCatalogue().choose;
    const std::string name = choose ? choose(category, sizes, standard) : std::string();
    // A cancelled choice leaves the operation's remembered one as it was.
    if (!name.empty()) {
        PatchChoice& remembered = rememberedPatchChoice(operation);
        remembered.name = name;
        remembered.standard = standard;
    }
    return name;
}

StandardComponent* Global3DEntity::buildPatchComponent(const std::string& name, const std::string& standard,
                                                       bool inActiveGroup)
{
    StandardComponent* made = nullptr;
    auto build = patchCatalogue().build;
    // The tests run in this order so that the slot is called only with a name and when it is set;
    // a build that reports success without a component still counts as failed.
    if (name.empty() || build == nullptr || !build(hostNode, name, standard, made) || made == nullptr)
        return nullptr;
    // The component is built in the node's objects and stays there when the active group is not
    // wanted, or when there is no document or no active group.
    ModelDocument* document = inActiveGroup ? hostDocument(hostNode) : nullptr;
    if (ThreeDEntity* group = document ? document->getActiveGroup(1) : nullptr)
        made->reparent(hostNode, group, nullptr);
    return made;
}

double Global3DEntity::angleBetweenConnectors(const ATTRIB_CONNECT* own, const Global3DEntity* other,
                                              const ATTRIB_CONNECT* theirs) const
{
    if (other == nullptr)
        return 0.0;
    Vector a, b;
    getConnectorDirectionWorld(a, own);
    other->getConnectorDirectionWorld(b, theirs);
    // A direction of zero length has no angle. The 0 returned here is the same as for equal
    // directions, so callers cannot tell the two apart.
    if (vectorLength(a) <= 0.0 || vectorLength(b) <= 0.0)
        return 0.0;
    return angleBetween(a, b);
}
