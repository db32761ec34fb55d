// "Find AutoTargets in all Scans": every scan of the model has its targets
// found and is registered into its viewpoint from them, one scan at a time;
// the model file is saved after each, so an interrupted run keeps what it
// did. Scans already processed (header parameter 15901) are skipped; when
// all were, the user may clear their targets and run again. The model window
// is drawn once, at the end.

#include "TreeRegistration.h"
#include "ModelDocument.h"

#include "ImageNode.h"
#include "ModelServices.h"

#include "modeller/model/support/SearchPath.h"
#include "modeller/shell/EntityListRows.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/ProgressBox.h"
#include "modeller/shell/ProgressMeter.h"

#include "core/PathFunctions.h"

#include "scan/images/ImageInterface.h"
#include "scan/images/WZCImageCore.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int autoTargetsMark = 15901;

bool autoTargetsDone(ImageInterface* image)
{
    auto* core = dynamic_cast<WZCImageCore*>(image);
    if (core == nullptr) return false;
    auto it = core->headerParameters().find(static_cast<int16_t>(autoTargetsMark));
    return it != core->headerParameters().end() && it->second.intValue == 1;
}

// Runs f with the scan's writes asking none of the scan writer's questions.
template <class F>
void withoutScanQuestions(ImageNode* scan, F&& f)
{
    ImageNode::QuietScanWrites quiet(scan);
    f();
}

void outliersOut(ImageNode* scan, double threshold)
{
    ResidualMap residuals;
    scan->refreshTargetStatus(&residuals);
    if (residuals.empty()) return;
    ResidualMap outliers;
    for (const auto& [e, name] : residuals)
        if (e > 2 * threshold) outliers.emplace(e, name);
    if (!outliers.empty()) scan->dropOutlierTargets(outliers);
}

}  // namespace

int RotVkNode::findAutoTargets()
{
    if (level != 0) return 0;
    // Every scan is loaded, searched, registered and unloaded in turn: the
    // model is drawn once, when the run is done, not at each of those steps.
    ModelDocument::RedrawHold batch(getDocument());
    TargetMap survey;
    gatherSurveyTargets(this, survey);
    bool angular = false;
    ModelDocument* document = getDocument();
    const double threshold = document != nullptr ? document->getRegistrationThreshold(angular) : 0.01;

    ProgressMeter* meter = nullptr;
    if (QCoreApplication::instance() != nullptr && hasMainWindow())
        meter = makeProgressBox("Automatic Target Finding", true, getChildCount() - 2, false);
    if (meter == nullptr)
        meter = new ProgressMeter("Automatic Target Finding", static_cast<unsigned>(std::max(getChildCount() - 2, 0)),
                                  false);
    batchProgressMeter = meter;

    bool stopped = false;
    auto mainPass = [&]() {
        int processed = 0;
        unsigned counter = 0;
        for (int i = 3; i < getChildCount() && !stopped; ++i) {
            updateProgressMeter(meter, counter, 0, true);
            ++counter;
            RotVkNode* viewpoint = getChildNode(i);
            for (int j = 0; j < viewpoint->getChildCount(); ++j) {
                // The Cancel button ends the run between two scans.
                if (progressBoxCancelled(meter)) {
                    stopped = true;
                    break;
                }
                auto* scan = dynamic_cast<ImageNode*>(viewpoint->getChildNode(j));
                if (scan == nullptr) continue;
                const bool wasLoaded = scan->isImageLoaded();
                const std::string name = scan->getNameString();
                if (wasLoaded || name.find(".wzc") != std::string::npos) {
                    if (!wasLoaded) scan->loadScan(name, false, nullptr, true);
                    const bool done = autoTargetsDone(scan->getImage());
                    scan->unloadImage();
                    if (done) continue;
                }
                ++processed;
                makeItemCurrent(scan->getBrowserItem());
                scrollListToItem(scan->getBrowserItem());
                scan->findAutoTargets();
                TargetMap bundle;
                bool locked = false;
                RotVkNode* bundleNode = findBundleNode(this, &locked);
                if (bundleNode != nullptr)
                    gatherPointTargets(bundleNode, bundle);
                else
                    bundleNode = createBundleNode(this);
                scan->loadScan(name, false, nullptr, true);
                outliersOut(scan, threshold);
                if (wasLoaded || scan->isImageLoaded()) {
                    withoutScanQuestions(scan, [&] {
                        Vector r, t;
                        scan->reRegistration(survey, bundle, r, t, viewpoint, true);
                        if (bundleNode != nullptr && !locked) bundleNode->updateBundle(bundle);
                        outliersOut(scan, threshold);
                    });
                }
                withoutScanQuestions(scan, [&] {
                    scan->registration();
                    if (document != nullptr && !document->getFileName().empty())
                        document->saveModelFile(document->getFileName());
                    scan->unloadImage();
                });
            }
        }
        return processed;
    };

    int processed = mainPass();
    if (processed == 0 && !stopped &&
        modelMessage("All scans in the model have been processed for autotargets already.\nDo you wish to delete "
                     "existing targets and run the process again?",
                     2) == 1) {
        for (int i = 2; i < getChildCount(); ++i) {
            RotVkNode* viewpoint = getChildNode(i);
            for (int j = 0; j < viewpoint->getChildCount(); ++j) {
                auto* scan = dynamic_cast<ImageNode*>(viewpoint->getChildNode(j));
                if (scan == nullptr || scan->isImageLoaded()) continue;
                const std::string name = scan->getNameString();
                if (name.find(".wzc") == std::string::npos) continue;
                scan->loadScan(name, false, nullptr, true);
                ImageInterface* image = scan->getImage();
                if (image == nullptr) continue;
                image->clearTargets();
                auto* core = dynamic_cast<WZCImageCore*>(image);
                if (core != nullptr) {
                    core->setHeaderParameter(autoTargetsMark, int32_t(0));
                    core->setQuietQuestions(true);
                }
                const std::string path =
                    findFileInSearchPath(enabledSearchDirectories(), toBackslashes(image->getName()), true);
                if (!path.empty()) image->saveScanFile(path, 1, 0);
                scan->unloadImage();
            }
        }
        processed = mainPass();
    }
    batchProgressMeter = nullptr;
    killProgressMeter(meter);
    return processed;
}
