// Writing the model's registrations into the headers of all its scans, and
// putting the targets of a model report into scans found anew.

#include "ImageNode.h"
#include "ModelServices.h"
#include "ModelTrace.h"

#include "modeller/model/support/SearchPath.h"
#include "scan/support/ScanStatusCode.h"

namespace {

const char* const relocateQuestion =
    "This will clear the existing file search path, then ask you to locate a new set of wzcs.\n"
    "These wzcs will be populated with the target information contained in the currently open Model Report "
    "File.\nProceed?";

}  // namespace

bool RotVkNode::updateScanHeaders(bool firstOnly)
{
    rvkTrace("RotVkNode::updateScanHeaders");
    RotVkNode* world = getWorldView();
    if (world == nullptr) return true;
    if (!firstOnly) world->startProgress(world->getChildCount(), "Updating Scan Headers", false);
    for (int i = 3; i < world->getChildCount(); ++i) {
        if (!firstOnly) world->stepProgress();
        RotVkNode* viewpoint = world->getChildNode(i);
        for (int j = 0; j < viewpoint->getChildCount(); ++j) {
            auto* scan = dynamic_cast<ImageNode*>(viewpoint->getChildNode(j));
            if (scan == nullptr) continue;
            // Each scan's file is overwritten without its question.
            ImageNode::QuietScanWrites quiet(scan);
            const int status = scan->writeScanHeader(false);
            // The first scan tells whether the model's scans can be written.
            if (firstOnly) return status == ScanWritten;
        }
    }
    if (!firstOnly) world->endProgress();
    return true;
}

void RotVkNode::relocateScansFromReport()
{
    rvkTrace("RotVkNode::relocateScansFromReport");
    RotVkNode* world = getWorldView();
    if (world == nullptr) return;
    if (modelMessage(relocateQuestion, 3) != 1) return;
    // The search path is read from the options at each search; emptying the
    // caches makes every scan be looked for anew (and asked for when missing).
    clearSearchPathCache();
    for (int i = 2; i < world->getChildCount(); ++i) {
        RotVkNode* viewpoint = world->getChildNode(i);
        for (int j = 0; j < viewpoint->getChildCount(); ++j)
            if (auto* scan = dynamic_cast<ImageNode*>(viewpoint->getChildNode(j))) scan->writeScanHeader(true);
    }
}
