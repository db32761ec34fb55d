// Exporting a model window's visible objects as plain kernel bodies in world
// coordinates, without the tree or any of the model's own attributes.

#include "ThreeDrawClass.h"

#include "modeller/model/ModelRebuild.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/KernelCalls.h"

#include "core/StringCipher.h"
#include "kernel/ATTRIB.h"
#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/KernelFile.h"
#include "kernel/SPAtransf.h"
#include "kernel/Topology.h"

namespace {
constexpr const char* exportSource = "src\\ThreeDraw\\3DrawSat";
}  // namespace

bool threeDrawClass_c::exportModelFile(const std::string& path, int majorVersion)
{
    const bool asked = askUser();
    askUser() = false;
    int major = 6, minor = 0;
    api_get_save_version(major, minor);
    const int status = saveModelFile(path, majorVersion, majorVersion == major ? minor : 0, true, false);
    askUser() = asked;
    if (status == 9) doc.setLastSaveStatus(8);
    return status == 8 || status == 9;
}

bool threeDrawClass_c::collectExportBodies(std::string& bytes, bool text, int majorVersion)
{
    ENTITY_LIST copies;
    int hidden = 0;
    runSolidApi([&](outcome&) { hidden = getRootNode()->collectWorldBodies(copies); });
    if (hidden != 0)
        modelMessage(printfToBuffer("The file you are saving has %d hidden objects\n which will **NOT** be saved into "
                                    "the exported file",
                                    hidden),
                     1);
    double scale = 1.0;
    if (majorVersion < 2) {
        modelMessage("For SAT files prior to version 2.0,\nunits scaling must be specified.", 1);
        const double factor = lengthUnitsQuestionHook() != nullptr ? lengthUnitsQuestionHook()(1.0) : 1.0;
        if (factor > 0) scale = 1.0 / factor;
    }
    runSolidApi([&](outcome&) {
        for (int i = 0; i < copies.count(); ++i) {
            ENTITY* copy = copies[i];
            if (scale != 1.0) {
                const outcome scaled = api_transform_entity(copy, scale_transf(scale));
                if (!scaled.ok()) reportApiError(scaled.error_number(), exportSource, __LINE__);
            }
            // The file holds plain bodies: no links into a model tree.
            while (ATTRIB_NODE_PTR* link = findNodePtrAttrib(copy)) {
                link->unhook();
                api_del_entity(link);
            }
        }
    });
    outcome saved(0);
    openStringCipher();
    saved = save_entity_list_to_string(bytes, text ? TRUE : FALSE, copies);
    closeStringCipher();
    // The copies were made for the file only.
    runSolidApi([&](outcome&) {
        for (int i = 0; i < copies.count(); ++i) api_del_entity(copies[i]);
    });
    if (!saved.ok()) reportApiError(saved.error_number(), exportSource, __LINE__);
    return saved.ok();
}
