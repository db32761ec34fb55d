#pragma once
// The catalogue side of patching components into pipework: the component
// the user chooses for a patch (through the standards tables prompt), the
// component built from the catalogue, the choice each patch operation
// remembers, and the small steps every patch shares (closing a failed step,
// deleting what a failed patch made). The patch operations themselves are
// methods of Global3DEntity in OletPatching.cpp, FlangePatching.cpp and
// ElbowTracing.cpp.

#include "core/SeamStatus.h"
#include "ConnectionTypes.h"
#include "core/Vector.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class ATTRIB_CONNECT;
class Global3DEntity;
class ModelDocument;
class RotVkNode;
class StandardComponent;

// (size of the patched object, size of the other object) as the prompt filters by them.
using PatchSizes = std::pair<double, double>;

// The last component name and standard one patch operation chose; kept for
// the life of the program, overwritten by the next choice.
struct PatchChoice {
    std::string name;
    std::string standard;
};
// The remembered choice of the operation of that name ("olet", "flange",
// "valve", "mating", "actuator", "tracedElbow").
PatchChoice& rememberedPatchChoice(const std::string& operation);

// The catalogue and the user as the patch operations reach them. The
// program's are installed on first use (the standards tables prompt and the
// program's engine); tests put their own in.
struct PatchCatalogue {
    // Hands the constraints, the connection types and the two texts to the prompt.
    void (*setConstraints)(const KeyConstraints& constraints, const ConnectionTypeSet& types,
                           const std::string& name, const std::string& label) = nullptr;
    // The user's pick of one component of the category for the sizes: its
    // name, with its standard filled; empty when cancelled.
    std::string (*choose)(int category, const PatchSizes& sizes, std::string& standard) = nullptr;
    // The names the tables offer for the category and sizes, without asking.
    std::vector<std::string> (*list)(int category, const PatchSizes& sizes, std::string& standard) = nullptr;
    // Builds the named component under the node (in the node's objects);
    // false, out null, when the catalogue gives no body.
    bool (*build)(RotVkNode* node, const std::string& name, const std::string& standard,
                  StandardComponent*& out) = nullptr;
    // The distinct values of a dimension over the catalogue components of
    // the standard and catalogue type (any size).
    std::vector<std::string> (*dimensionValues)(const std::string& standard, int componentType,
                                                const std::string& dimension) = nullptr;
};
// The standards tables prompt as the patching asks the user through it;
// the views install the dialog's side. Unset, the prompt cannot be made.
struct StandardsPatchPrompt {
    // 0 when made now or already there.
    int (*create)() = nullptr;
    // 0 when the user accepted.
    int (*show)(const std::vector<int>& categories, double height, double width, const std::string& filterText,
                const PatchSizes& sizes) = nullptr;
    // The chosen component: 0 when there is one.
    int (*chosenComponent)(std::string& name, std::string& standard) = nullptr;
    // The names the tables offer for the categories and sizes, without asking.
    std::vector<std::string> (*list)(const std::vector<int>& categories, const PatchSizes& sizes,
                                     std::string& standard) = nullptr;
    void (*setConstraints)(const KeyConstraints& constraints, const ConnectionTypeSet& types,
                           const std::string& name, const std::string& label) = nullptr;
    SeamMembers members() const
    {
        return {SEAM_MEMBER(create), SEAM_MEMBER(show), SEAM_MEMBER(chosenComponent), SEAM_MEMBER(list),
                SEAM_MEMBER(setConstraints)};
    }
};
StandardsPatchPrompt& standardsPatchPrompt();

// The slots in use; the program's own when none were installed.
PatchCatalogue& patchCatalogue();
// The program's slots: the standards tables prompt and the program's engine.
PatchCatalogue programPatchCatalogue();

// The connection types a connector-type table offers, as the prompt takes them.
ConnectionTypeSet connectionTypesOf(const std::map<std::pair<int, int>, int>& table);

// "m_an" of an elbow or olet filter: "45.000000" for an angle (radians)
// strictly between 40 and 50 degrees, else "90.000000".
std::string patchAngleFilter(double angle);

// The pending history step of the model closed after a failure (with
// dropStates the states beyond the current one go too); nothing without a model.
void closeHistoryStep(ModelDocument* document, int dropStates);
// The pending history step of the model noted; nothing without a model.
void noteHistoryStep(ModelDocument* document);
// Takes the object out of its parent's members (or its node's objects) and
// deletes it with its body; null is ignored.
void deletePatchedObject(Global3DEntity* object);

// Whether an angle (degrees) is on offer among the catalogue's olet angles
// (each read as a number): within 4 degrees of one of them.
bool isOletAngleOffered(double degrees, const std::vector<std::string>& offered);

// A valve or spacer (category ArVALVE or ArSPACER) on the pipe at connector
// own (its end nearest the pick), alone or as flange, valve, flange when the
// valve has flanged ends; on the end within one pipe diameter of the point,
// else set into the pipe. first: the first new object along the pipe.
// Empty on success or when a choice was cancelled (nothing changed), else the message.
std::string patchValveSequence(Global3DEntity* object, ATTRIB_CONNECT* own, const Vector& point,
                               Global3DEntity*& first, int category);

// The connector menu of the components browser: "&Break Connection" (entry
// 0) and "&Add Actuator" (entry 1) of menu table 1. 0 without an object.
int connectorMenuEntry(Global3DEntity* object, int table, int entry);
// The entries' texts, in entry order.
const std::vector<std::string>& connectorMenuEntries();

// Joins two objects already brought together at two connectors: a pipe
// follows (its end moves onto the other connector), anything else is linked
// where it stands. True when linked.
bool joinPatchedObjects(Global3DEntity* mover, ATTRIB_CONNECT* moverConnector, Global3DEntity* fixed,
                        ATTRIB_CONNECT* fixedConnector);
