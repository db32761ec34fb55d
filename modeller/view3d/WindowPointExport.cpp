// The point exports of the model window and the single-scan window: each
// loaded scan placed by its node's transform within its viewpoint, as ASCII
// points (the whole scan, its partial areas or only its active clouds) or as
// one PTX section per scan.

#include "WindowPointExport.h"

#include "ThreeDrawClass.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"

#include "modeller/shell/ProgressBox.h"
#include "modeller/shell/ProgressMeter.h"

#include "core/NativePath.h"
#include "core/ReplaceFile.h"
#include "scan/images/ImageInterface.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZim.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

PointExportProgress& progressSlots()
{
    static PointExportProgress stored;
    return stored;
}

// The common start of a point export: an existing file is replaced only on
// the user's word; false when the export is not to go on (told).
bool mayReplace(const char* path)
{
    if (path == nullptr || path[0] == '\0') return false;
    if (fileExists(path) && modelMessage("A file with this name already exists.\nDo you wish to overwrite it?", 3) != 1)
        return false;
    return true;
}

void tellProtected() { modelMessage("This file is protected", 0); }

// Puts the finished file in place; false (told, the old file kept) when the
// written data did not reach the disk.
bool finish(ReplaceFile& file)
{
    if (file.out().flush() && file.commit()) return true;
    file.discard();
    tellProtected();
    return false;
}

// The scan's points in its viewpoint's frame: its node's transforms down to
// the viewpoint, as rows (p' = M p, translation in the last column).
void scanToViewpoint(const RotVkNode* node, double m[16])
{
    double rowVector[16];
    node->getCombinedTransform(rowVector, 1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r * 4 + c] = rowVector[c * 4 + r];
}

int activeCloudCount(ImageInterface* image)
{
    if (auto* scan = dynamic_cast<WZCImage*>(image)) return scan->countActiveClouds();
    if (auto* grid = dynamic_cast<XYZim*>(image)) return grid->countActiveClouds();
    return 0;
}

void writeAscii(ImageInterface* image, std::ostream& out, const double m[16], bool activeClouds)
{
    if (auto* scan = dynamic_cast<WZCImage*>(image))
        scan->writeAsciiPoints(out, m, activeClouds ? 1 : 0, 1);
    else if (auto* grid = dynamic_cast<XYZim*>(image))
        grid->writeAsciiPoints(out, m, activeClouds, true, 1);
}

// A loaded scan whose points can go into a PTX section.
WZCImage* ptxScan(ImageInterface* image)
{
    auto* scan = dynamic_cast<WZCImage*>(image);
    return scan != nullptr && scan->hasPointData() ? scan : nullptr;
}

}  // namespace

PointExportProgress setPointExportProgress(const PointExportProgress& progress)
{
    const PointExportProgress before = progressSlots();
    progressSlots() = progress;
    return before;
}

const PointExportProgress& pointExportProgress() { return progressSlots(); }

namespace {

// Whether the box showing the export is the export's own.
bool& exportOpenedBox()
{
    static bool opened = false;
    return opened;
}

void progressText(const char* text, int count)
{
    const std::string shown = text != nullptr ? text : "";
    if (progressMeter == nullptr && batchProgressMeter == nullptr)
        exportOpenedBox() = startProgressPromptBox(shown, count > 0 ? count : 1, false) == 0;
    setProgressText(shown);
}

void progressStep() { updateProgressMeter(currentProgressStep() + 1, 0, false); }

void progressEvents() { QCoreApplication::processEvents(); }

void progressEnd()
{
    if (!exportOpenedBox()) return;
    exportOpenedBox() = false;
    killProgressMeter();
}

}  // namespace

PointExportProgress installPointExportProgress()
{
    PointExportProgress progress;
    progress.text = progressText;
    progress.step = progressStep;
    progress.processEvents = progressEvents;
    progress.end = progressEnd;
    return setPointExportProgress(progress);
}

int threeDrawMulti_c::exportActiveClouds(const char* path)
{
    if (!mayReplace(path)) return 0;
    LoadedScanLists lists;
    listLoadedScans(lists);
    int active = 0;
    for (std::size_t i = 1; i < lists.scanImages.size(); ++i) active += activeCloudCount(lists.scanImages[i]);
    const char* question = active != 0 ? "There are active clouds present.\nThese will be exported as ASCII points."
                                       : "There are no active clouds present.\nThe whole Scan or selected Partial "
                                         "will be exported as ASCII points.";
    if (modelMessage(question, 3) != 1) return 0;
    ReplaceFile file(path, true);
    if (!file.isOpen()) {
        tellProtected();
        return 0;
    }
    for (std::size_t i = 1; i < lists.scanImages.size(); ++i) {
        ImageInterface* image = lists.scanImages[i];
        RotVkNode* node = lists.nodes[i];
        if (image == nullptr || node == nullptr) continue;
        double m[16];
        scanToViewpoint(node, m);
        std::cout << node->getNameString() << std::endl;
        for (int r = 0; r < 4; ++r)
            std::cout << m[r * 4] << " " << m[r * 4 + 1] << " " << m[r * 4 + 2] << " " << m[r * 4 + 3] << std::endl;
        writeAscii(image, file.out(), m, active != 0);
    }
    return finish(file) ? 1 : 0;
}

int threeDrawMulti_c::writePointsFile(const char* path, int subSample)
{
    if (!mayReplace(path)) return 0;
    LoadedScanLists lists;
    listLoadedScans(lists);
    int total = 0;
    for (std::size_t i = 1; i < lists.scanImages.size(); ++i)
        if (lists.nodes[i] != nullptr && ptxScan(lists.scanImages[i]) != nullptr) ++total;
    ReplaceFile file(path, true);
    if (!file.isOpen()) {
        tellProtected();
        return 0;
    }
    const PointExportProgress& progress = pointExportProgress();
    int written = 0;
    for (std::size_t i = 1; i < lists.scanImages.size(); ++i) {
        WZCImage* scan = ptxScan(lists.scanImages[i]);
        if (scan == nullptr || lists.nodes[i] == nullptr) continue;
        ++written;
        if (progress.text != nullptr) {
            const std::string text = "Writing file " + std::to_string(written) + " of " + std::to_string(total);
            progress.text(text.c_str(), total);
        }
        double m[16];
        scanToViewpoint(lists.nodes[i], m);
        scan->writePtxFile(file.out(), m, subSample);
        if (progress.step != nullptr) progress.step();
        if (progress.processEvents != nullptr) progress.processEvents();
    }
    if (progress.end != nullptr) progress.end();
    return finish(file) ? 1 : 0;
}

int threeDrawSingle_c::writePointsFile(const char* path, int subSample)
{
    auto* node = dynamic_cast<ImageNode*>(getScanNode());
    WZCImage* scan = node != nullptr ? ptxScan(node->getImage()) : nullptr;
    if (scan == nullptr) scan = ptxScan(getScanImage());
    // Without a scan to write no file is made.
    if (scan == nullptr) return 0;
    if (!mayReplace(path)) return 0;
    ReplaceFile file(path, true);
    if (!file.isOpen()) {
        tellProtected();
        return 0;
    }
    static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    scan->writePtxFile(file.out(), identity, subSample);
    return finish(file) ? 1 : 0;
}
