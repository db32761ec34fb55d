// The node export: a .pxo list of what a plant-design tool needs to place a
// scanned model (an offset, the tie-ins, the surveyed targets and the scan
// sites), written as one piece so that a failed write keeps the old file.

#include "ModelReport.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/NodeMenuHooks.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"

#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/ReplaceFile.h"
#include "core/Seam.h"

#include <QFile>
#include "core/TextFunctions.h"

#include <cstdio>
#include <sstream>

namespace {

// Coordinates go out with eight decimals, matching the zeros of the Offset line.
std::string fixed8(double v) { return doubleToString(v, 8); }

bool itemSelected(const RotVkNode* node)
{
    // A node without a browser row counts as not selected, so it is exported in a selected-only
    // run only if its viewpoint is selected.
    const EntityListViewItem* item = node->getBrowserItem();
    return item != nullptr && isItemSelected(item);
}

}  // namespace

NodeExportFileChooser& nodeExportFileChooser()
{
    // The reference lets a caller install a chooser. Until one is set, exportNodesAndTargets gets
    // an empty name and ends without writing.
    static NodeExportFileChooser chooser = nullptr;
    return chooser;
}

namespace {
const SeamListing listedSeam("nodeExportFileChooser", [] { return nodeExportFileChooser() != nullptr; });
}  // namespace

// Turns the chosen name into the .pxo name that is both tested for existence and written.
std::string nodeExportFileName(const std::string& chosen)
{
    // The extension is found as in a backslashed name; the folders keep
    // their own separators.
    std::string name = replaceExtension(toBackslashes(chosen), ".pxo");
    // Puts back the forward slashes by position, which works because only the tail of the name has
    // changed. The second bound matters when the new extension is shorter: "a.jpeg" has six
    // characters, "a.pxo" five.
    for (std::size_t i = 0; i < chosen.size() && i < name.size(); ++i)
        if (chosen[i] == '/') name[i] = '/';
    return name;
}

// Builds the whole text in memory and opens the output only at the end. Records come in a fixed
// order: Offset, annotations, Target lines, ScanSite lines. Returns false without a message if the
// window has no document, and with one if the file can't be opened or committed.
bool writeNodesAndTargetsFile(threeDrawClass_c* window, const std::string& fileName, bool selectedOnly,
                              bool withTargets)
{
    ModelDocument* document = ModelDocument::ofOwner(window);
    if (document == nullptr) return false;
    RotVkNode* world = document->getRootNode();
    std::ostringstream out;
    out << "Offset,0.00000000,0.00000000,0.00000000\n";
    const auto& annotations = document->notifications().annotationStore;
    // Both the callback and the store it returns may be missing; the file then simply has no
    // annotation lines.
    if (AnnotationStore* store = annotations ? annotations() : nullptr) store->exportToPxo(out, selectedOnly);
    // Without a root node the count is 0, so both loops are skipped and world is never
    // dereferenced.
    const int children = world ? world->getChildCount() : 0;
    if (withTargets)
        for (int i = 2; i < children; ++i) {
            RotVkNode* viewpoint = world->getChildNode(i);
            if (viewpoint == nullptr) continue;
            // Points may hang on the viewpoint itself or on its children, so both are searched,
            // the viewpoint first.
            std::vector<RotVkNode*> nodes{viewpoint};
            for (int k = 0; k < viewpoint->getChildCount(); ++k) nodes.push_back(viewpoint->getChildNode(k));
            for (RotVkNode* node : nodes) {
                if (node == nullptr) continue;
                // selectedOnly plays no part here: the points written are those selectedPoints
                // returns, in either mode.
                for (ThreeDEntity* object : selectedPoints(node)) {
                    auto* point = dynamic_cast<PointObject*>(object);
                    if (point == nullptr) continue;
                    Vector c;
                    point->getCentre(c, nullptr);
                    out << "Target," << fixed8(c.x) << "," << fixed8(c.y) << "," << fixed8(c.z) << ","
                        << (object->getName() ? object->getName() : "") << "\n";
                }
            }
        }
    // A second pass over the same viewpoints keeps every ScanSite line after the last Target line.
    for (int i = 2; i < children; ++i) {
        RotVkNode* viewpoint = world->getChildNode(i);
        if (viewpoint == nullptr) continue;
        const bool viewpointChosen = itemSelected(viewpoint);
        for (int k = 0; k < viewpoint->getChildCount(); ++k) {
            RotVkNode* scan = viewpoint->getChildNode(k);
            if (scan == nullptr) continue;
            // Only the file name is kept, so a node called "scans/hall.wzc" is listed as
            // "hall.wzc". Children without ".wzc" in their name are passed over.
            const std::string name = pathFileName(toBackslashes(scan->getNameString()));
            if (name.find(".wzc") == std::string::npos) continue;
            // Selecting a viewpoint brings in all its scans; otherwise each scan needs its own
            // selection.
            if (selectedOnly && !viewpointChosen && !itemSelected(scan)) continue;
            Vector p;
            scan->getWorldPosition(p);
            out << "ScanSite," << fixed8(p.x) << "," << fixed8(p.y) << "," << fixed8(p.z) << "," << name << "\n";
        }
    }
    ReplaceFile file(fileName, true);
    if (!file.isOpen()) {
        modelMessage("This file is protected", 0);
        return false;
    }
    file.out() << out.str();
    // The new content takes the file's place only here, so a failure must be reported even though
    // the writing itself went through.
    if (!file.commit()) {
        modelMessage("This file is protected", 0);
        return false;
    }
    return true;
}

void RotVkNode::exportNodesAndTargets()
{
    threeDrawClass_c* window = getWindow();
    if (window == nullptr) return;
    // The number returned, not the button order, decides below: 1 writes everything with targets,
    // 2 the selection with targets, any other value the selection alone.
    const int answer = showMessageWithButtons("Export all nodes and the surveyed targets,\nor just the selected nodes?",
                                              "All", "Selected", "Selected plus Targets", 2);
    const std::string chosen = nodeExportFileChooser() ? nodeExportFileChooser()() : std::string();
    if (chosen.empty()) return;
    const std::string fileName = nodeExportFileName(chosen);
    {
        // Opening for reading serves as the existence test. The handle is closed before the write,
        // since Windows may refuse to replace a file that is still open.
        QFile existing;
        if (openNativeFile(existing, fileName, QIODevice::ReadOnly)) {
            existing.close();
            if (modelMessage("A file with this name already exists.\nDo you wish to overwrite it?", 3) != 1) return;
        }
    }
    writeNodesAndTargetsFile(window, fileName, answer != 1, answer == 1 || answer == 2);
}
