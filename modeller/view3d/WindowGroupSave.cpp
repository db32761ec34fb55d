// Saving the groups picked in the Modelling Control, with the viewpoints,
// into a model file of their own.

#include "ThreeDrawClass.h"

#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include "core/NativePath.h"
#include "kernel/KernelFile.h"

#include <QString>

namespace {

void breakConnectionsBetweenGroups(ThreeDEntity* entity)
{
    entity->walkMemberConnections();
    for (ThreeDEntity* member : listElements(entity->getChildren())) breakConnectionsBetweenGroups(member);
}

// The name with its extension, when it has one, replaced by ".sat".
std::string withSatExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".sat";
    return path.substr(0, dot) + ".sat";
}

}  // namespace

void threeDrawClass_c::saveSelectedGroups()
{
    if (getRootNode() == nullptr) return;
    if (modelMessage("Connections between groups must be broken before this can be done.\nDo you wish to proceed?", 5) !=
        1)
        return;
    for (ThreeDEntity* object : listElements(getRootNode()->getObjectList())) breakConnectionsBetweenGroups(object);
    noteHistoryState(1);
    const GlobalVariables* options = currentOptions();
    std::string chosen;
    // The options keep the folder in the suite's form; the dialog needs the
    // file system's.
    if (!popupFileDialog(chosen, options != nullptr ? nativeQPath(options->getCurrentDirectory("Model")) : QString(),
                         "*.sat", nullptr, "Save selected groups", false))
        return;
    int major = 6, minor = 0;
    api_get_save_version(major, minor);
    // What the collection changes in the kernel goes with the next
    // operation, as after a back-up.
    saveModelFile(withSatExtension(chosen), major, minor, false, true);
}
