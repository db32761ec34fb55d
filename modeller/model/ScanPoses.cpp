// Work on all scans of a model: thinning the points of the loaded scans to a
// spacing, and writing every scan node's registered pose into its scan file.

// First: its members are named like a keyword that Qt's headers define.
#include "scan/volumes/PointThinning.h"

#include "ImageNode.h"
#include "ModelServices.h"
#include "ModelTrace.h"

#include "core/PathFunctions.h"
#include "core/TextFunctions.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/model/ModelDocument.h"
#include "scan/images/WZCImage.h"

#include <memory>
#include <vector>

namespace {
// The loaded scan's save without its questions (the user agreed to every
// write), its own voice given back after.
void saveQuietly(WZCImage& scan, const std::string& path)
{
    const bool wasQuiet = scan.messagesQuiet();
    scan.setQuietMessages(true);
    scan.saveScanFile(path, 1, 0);
    scan.setQuietMessages(wasQuiet);
}

void collectLoadedScanNodes(RotVkNode* node, int level, std::vector<ImageNode*>& nodes, std::vector<double>& matrices,
                            std::vector<ImageCore*>& images)
{
    if (node == nullptr || !node->isVisible()) return;
    if (auto* scan = dynamic_cast<ImageNode*>(node); scan != nullptr && scan->getImage() != nullptr) {
        double m[16];
        scan->getCombinedTransform(m, level);
        nodes.push_back(scan);
        images.push_back(scan->getImage());
        matrices.insert(matrices.end(), m, m + 16);
    }
    for (int i = 0; i < node->getChildCount(); ++i) collectLoadedScanNodes(node->getChildNode(i), level, nodes, matrices, images);
}
}  // namespace

void RotVkNode::thinPoints(double spacing)
{
    if (spacing == -1) {
        showStatusMessage("Points thinning cancelled.");
        return;
    }
    GlobalVariables* options = currentOptions();
    const int maskFlag = options != nullptr && options->isMaskOnViewWhenCreated(5) ? 1 : 0;
    modelProgressStart("Thin points", 100, false);
    std::vector<ImageNode*> nodes;
    std::vector<double> matrices;
    std::vector<ImageCore*> images;
    collectLoadedScanNodes(this, level, nodes, matrices, images);
    if (!images.empty()) {
        thinScans(images.data(), matrices.data(), int(images.size()), float(spacing), maskFlag);
        for (ImageNode* scan : nodes) scan->refreshTwoDImage();
    }
    repaintWindow();
    modelProgressEnd();
}

void RotVkNode::writeTransformsToScans()
{
    if (level != 0) return;
    if (modelMessage("All viewpoint transforms will be written to the scans.\nDo you wish to continue?", 3) != 1)
        return;
    const bool begun = !isProgressRunning();
    if (begun) startProgress(getChildCount() - 3, "Write Transforms", false);
    stepProgress();
    Vector system;
    if (ModelDocument* document = getDocument(); document != nullptr && document->hasSystemTranslation())
        document->getSystemTranslation(system, Vector());
    for (int i = 3; i < getChildCount(); ++i) {
        stepProgress();
        RotVkNode* viewpoint = getChildNode(i);
        for (int j = 0; j < viewpoint->getChildCount(); ++j) {
            auto* scan = dynamic_cast<ImageNode*>(viewpoint->getChildNode(j));
            if (scan == nullptr) continue;
            const std::string key = backslashPath(scan->getName());
            if (!endsWithIgnoreCase(key, "wzc")) continue;
            const std::string found =
                findFileInSearchPath(enabledSearchDirectories(), key, ignoreAllMissingFiles == 0);
            if (found.empty()) continue;
            double m[16];
            scan->getCombinedTransform(m, 0);
            Vector r, t;
            matrixToRotationTranslation(m, r, t);
            const Vector position = t + system;
            auto* loaded = dynamic_cast<WZCImage*>(scan->getImage());
            if (loaded != nullptr) loaded->setScannerPose(position, r, true);
            // Only a wholly loaded scan may be saved from memory: one loaded
            // by column ranges holds part of the file, which the save would cut.
            if (loaded != nullptr && loaded->wholeScanLoaded) {
                saveQuietly(*loaded, found);
                continue;
            }
            // The user agreed to every write above: each scan's own questions
            // count as answered yes, on this scan alone.
            auto scratch = std::make_unique<WZCImage>();
            scratch->setQuietMessages(true);
            if (scratch->loadFile(found, 1, 24.0f) != ScanRead) {
                rvkTrace("RotVkNode::writeTransformsToScans ==> could not read ", found);
                continue;
            }
            scratch->setScannerPose(position, r, true);
            scratch->saveScanFile(found, 1, 0);
        }
    }
    if (begun) endProgress();
}
