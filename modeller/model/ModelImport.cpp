// Importing another model file or a foreign kernel file into an open model.

#include "ImageNode.h"
#include "core/SeamStatus.h"
#include "core/Seam.h"
#include "ModelDocument.h"
#include "ModelRebuild.h"
#include "ModelServices.h"
#include "ModelTrace.h"
#include "RotVkNode.h"
#include "SatFileReader.h"

#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/KernelCalls.h"

#include "core/NativePath.h"
#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/Topology.h"

#include <QString>

#include <iostream>

LengthUnitsQuestion& lengthUnitsQuestionHook()
{
    // Being local, the slot is set up at the first call, so initialisers in other files can reach
    // it in any order.
    static LengthUnitsQuestion hook = nullptr;
    return hook;
}

void RotVkNode::importSatFile()
{
    std::cout << "importSatFile" << std::endl;
    if (level != 0) return;
    std::string directory;
    std::vector<std::string> extensions;
    GlobalVariables* options = currentOptions();
    // Missing settings or an empty extension list are replaced by the options directory and "pxr",
    // and written back. Without options the directory stays empty and the extension falls back to
    // "pxr" below.
    if (options != nullptr && (!options->getFileTypeSettings("Model", directory, extensions) || extensions.empty())) {
        std::string home;
        getOptionsDirectory(home);
        directory = home;
        extensions = {"pxr"};
        options->setFileTypeSettings("Model", directory, extensions);
        options->writeOptionsFile();
    }
    const std::string extension = extensions.empty() ? "pxr" : extensions.front();
    std::string chosen;
    if (!popupFileDialog(chosen, nativeQPath(directory), QString::fromStdString("*." + extension), nullptr,
                         "Import Model", true))
        return;
    importSatFilePath(chosen);
}

int RotVkNode::importSatFilePath(const std::string& path)
{
    SatFileReader reader;
    const int status = reader.read(path.c_str(), true);
    // A failed read returns here, before the tree or the document has been changed.
    if (!reader.succeeded()) {
        modelMessage(reader.statusMessage().c_str(), 0);
        return status;
    }
    // Accepts either separator: "jobs/a\b.pxr" gives "b.pxr", and a path without one is used
    // whole. The rebuild shows this label in its progress text when the node is the document's
    // root.
    const std::size_t slash = path.find_last_of("/\\");
    modelTree::loadLabel = slash == std::string::npos ? path : path.substr(slash + 1);
    // Set only around the build and cleared straight after, as the flag is shared by the whole
    // program.
    modelTree::importNaming = 1;
    buildFromAcisList(reader.getEntities(), nullptr);
    modelTree::importNaming = 0;
    modelTree::loadLabel.clear();
    // This and the next call come before the rows are made, because removing duplicates can delete
    // child nodes.
    mergeSameNamedGroups();
    removeDuplicateChildren();
    displayLists.clear();
    // The outer walk hands over each top object and the inner one descends through its tree. The
    // lambdas capture nothing, so the node travels through the untyped pointer.
    sumOverNodeObjects(
        [](ThreeDEntity* top, void* node) {
            return sumOverObjectTree(
                top, [](ThreeDEntity* x, void* n) { return x->createTreeItem(static_cast<RotVkNode*>(n)); }, node);
        },
        this, 1);
    if (ModelDocument* document = getDocument()) {
        document->rollBackHistoryState(1);
        document->setModified(true);
        document->updateTitle();
    }
    return status;
}

RotVkNode* RotVkNode::importModelEntities(ENTITY_LIST& list, const char* groupName)
{
    if (level != 0) return nullptr;
    auto* viewpoint = new RotVkNode(window, this, "ViewNode");
    viewpoint->setName("Viewpoint");
    viewpoint->idItem();
    auto* scan = new ImageNode(window, viewpoint, "ImageNode");
    scan->setName("Imported_Model");
    scan->idItem();
    double scale = 1.0;
    if (lengthUnitsQuestionHook() != nullptr) scale = lengthUnitsQuestionHook()(1.0);
    // Written as a negated test so that a NaN answer, like zero or a negative one, falls back to
    // 1.
    if (!(scale > 0.0)) scale = 1.0;
    ThreeDEntity* group = nullptr;
    // A null or empty name becomes "imported". Without a factory the group stays null, and the
    // bodies are added with no group.
    if (newGroupFactory() != nullptr)
        group = newGroupFactory()(scan, ArCOMPOSITE_GROUP,
                                  groupName != nullptr && groupName[0] != '\0' ? groupName : "imported");
    if (group != nullptr) {
        scan->getObjectList().addTail(group);
        group->createTreeItem(scan);
    }
    for (int i = 0; i < list.count(); ++i) {
        ENTITY* e = list[i];
        if (e == nullptr || !is_BODY(e)) continue;
        auto* body = static_cast<BODY*>(e);
        // Scaling comes before the object is made, so the factory receives the body at its new
        // size: with a scale of 25.4, a length of 2 becomes 50.8. A failure is reported and the
        // loop carries on with that body.
        if (scale != 1.0) {
            outcome result = api_transform_entity(body, scale_transf(scale));
            if (!result.ok()) reportApiError(result.error_number(), satIOSource, __LINE__);
        }
        const ATTRIB_NODE_PTR* attrib = findNodePtrAttrib(body);
        // Without a node pointer the shape is not known here: an unknown object.
        const int fitType = attrib != nullptr ? attrib->objectType : ArUNKNOWN;
        if (!seamOrReport(bodyObjectFactory(), "setDefaultObjectFactories")) continue;
        ThreeDEntity* object = bodyObjectFactory()(body, scan, fitType);
        if (object != nullptr) scan->addObject(object, group, 1);
    }
    // The viewpoint is returned even when the list held no bodies; null means only that this node
    // is not at level 0.
    return viewpoint;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam("lengthUnitsQuestionHook", [] { return static_cast<bool>(lengthUnitsQuestionHook()); });
}  // namespace
