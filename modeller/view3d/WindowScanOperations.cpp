// Operations of a 3D window on every loaded scan: the mixed-pixel mask and
// the restore of deleted points. Each ends with the scans' views redrawn.

#include "ThreeDrawClass.h"

#include "modeller/dialogs/ScanProcessingPrompts.h"
#include "modeller/model/ModelServices.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "scan/images/ImageInterface.h"
#include "scan/masks/ImageMask.h"

#include <vector>

namespace {

// The values the mixed-pixel dialog shows next: the last ones accepted.
MixedPixelParameters& mixedPixelValues()
{
    static MixedPixelParameters values;
    return values;
}

std::vector<ImageInterface*> loadedScans(const threeDrawClass_c& window)
{
    std::vector<ImageInterface*> images;
    std::vector<twoDrawClass_c*> windows;
    std::vector<RotVkNode*> nodes;
    window.listScanImages(images, windows, nodes);
    std::erase(images, nullptr);
    return images;
}

void scansChanged(threeDrawClass_c& window)
{
    window.refreshScanViews();
    window.repaint();
    showStatusMessage("Done.");
}

}  // namespace

bool threeDrawClass_c::maskMixedPixels(bool skipDialog)
{
    MixedPixelParameters& values = mixedPixelValues();
    if (!skipDialog && mlPromptBox(values) != 0) {
        modelMessage("Mixed pixel mask cancelled.", 1);
        return false;
    }
    const GlobalVariables* options = currentOptions();
    const int shown = options != nullptr && options->isMaskOnViewWhenCreated(MixedPixelMask) ? 1 : 0;
    for (ImageInterface* scan : loadedScans(*this))
        // A scan without ranges has nothing to compare across its pixels.
        if (scan->hasRangeData()) scan->maskMixedPixels(values.rejectionAngle, values.maxNeighbours, shown);
    scansChanged(*this);
    return true;
}

void threeDrawClass_c::undeletePoints()
{
    for (ImageInterface* scan : loadedScans(*this)) {
        if (ImageMask* deleted = scan->getImageMask(DeletionMask, false)) deleted->setAll(1);
        scan->syncMasks();
    }
    scansChanged(*this);
}
