// Target identification in the modelling bubble view: the mode, the picks
// of the main view and its zoom window, naming and locating a picked
// target, flying to the next reference target, and the target marks.

#include "modeller/bubble/BubbleViewer.h"

#include "modeller/bubble/BubbleMeasuring.h"
#include "modeller/bubble/BubbleViewSupport.h"
#include "modeller/bubble/BubbleTargetIdentification.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/support/VxCursor.h"
#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/view2d/targets/TargetLocate.h"
#include "modeller/view3d/SingleModelTargets.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/images/WZCImage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The known target nearest a bubble pixel within the radius (pixels); null
// when none is that close.
const TargetPos* nearbyTarget(const TargetTable& table, double column, double row, double radius)
{
    // A target exactly at the radius still counts, because the comparison is <=. For the same
    // reason, of two targets equally far away the one later in the table wins. The returned
    // pointer refers into the table, so it must not be kept across a change to that table.
    const TargetPos* best = nullptr;
    double bestDistance = radius;
    for (const auto& [name, target] : table) {
        const double d = std::hypot(double(target.x) - column, double(target.y) - row);
        if (d <= bestDistance) {
            bestDistance = d;
            best = &target;
        }
    }
    return best;
}

}  // namespace

// Entering the mode twice does nothing the second time, so one entry pushes one cursor on the
// stack. The plain cross goes on first, and it is then replaced by the cursor of the current
// target type if that type has one. The zoom window is asked for before zoomView is tested, and
// the list of visited targets starts empty, so every reference target is on offer again.
void PlastorBubbleView::startTargetIdentification()
{
    if (targetMode) return;
    targetMode = true;
    VxCursor* stack = cursorStackOfViewer(owningViewer());
    if (stack) stack->pushCrossCursor();
    showZoomWindow();
    const int index = targetTypeCursorIndex(currentBubbleTargetType());
    useCursor(index);
    if (stack && index >= 0 && index < int(pickCursors.size())) stack->replaceTop(&pickCursors[std::size_t(index)]);
    if (zoomView) {
        zoomView->targetMode = true;
        zoomView->useCursor(index);
    }
    visitedTargets.clear();
}

// The name is settled in steps, each overriding the one before: the default name, which is cleared
// when unnamed targets are not to be named, then the main view's pending name, then the name of a
// known target within 20 pixels.
TargetPos PlastorBubbleView::makePickAt(int x, int y)
{
    TargetPos pick;
    const GlobalVariables* options = currentOptions();
    if (!options || options->NameUnnamedTargets == 0) pick.name.clear();
    int column = 0, row = 0;
    windowToBubblePixel(x, y, column, row);
    pick.x = float(column);
    pick.y = float(row);
    if (isChildView()) {
        // A child or zoom window names the pick after the target the main
        // view was moved to (through the components browser).
        PlastorBubbleView* main = getZoomOwner() ? getZoomOwner() : this;
        // The view of the scan node's own viewer takes precedence over the zoom window's owner.
        // The pending name is cleared once it is read, so it names one pick and not the next.
        if (auto* node = static_cast<ImageNode*>(getScanNode()); node && node->getBubbleViewer())
            if (auto* first = qobject_cast<PlastorBubbleView*>(node->getBubbleViewer()->getView())) main = first;
        pick.name = main->pendingTargetName;
        main->pendingTargetName.clear();
    }
    BubbleViewer* viewer = owningViewer();
    if (WZCImage* scan = viewer ? viewer->getScanImage() : nullptr)
        if (const TargetPos* known = nearbyTarget(scan->getTargets(), column, row, 20.0)) {
            // Copying the known target brings over its name and its other data, but the pick must
            // stay where the user clicked, so the pixel is written back. The copy belongs to no
            // list, hence the null ownerList.
            pick = *known;
            pick.ownerList = nullptr;
            pick.x = float(column);
            pick.y = float(row);
        }
    return pick;
}

// The result is false when the user cancels the name prompt or when the model's targets cannot be
// collected. A target that could not be located still returns true, after its reference entry has
// been erased. With keepName set and a name present, no prompt appears.
bool PlastorBubbleView::identifyTarget(TargetPos& pick, bool keepName)
{
    if (!keepName || pick.name.empty()) {
        std::string name;
        const bool accepted = renameObjectPromptBox(pick.name, "Identify Target", "Name Target", name);
        setFocus();
        if (!accepted) return false;
        pick.name = name;
    }
    TargetPos located = locateTargetAt(pick);
    BubbleViewer* viewer = owningViewer();
    WZCImage* scan = viewer ? viewer->getScanImage() : nullptr;
    if (located.name.empty()) {
        // Not located: the prediction of this name is dropped.
        if (scan) scan->getReferenceTargets().erase(pick.name);
        return true;
    }
    update();
    // The viewpoint's scans are registered against the open model and its
    // other targets predicted into them; then the grades follow.
    auto* node = static_cast<ImageNode*>(getScanNode());
    const bool predicted = node && predictReferenceTargets(node->collectViewpointScans(), located, nullptr, node);
    TargetMap modelTargets;
    if (!collectSingleModelTargets(modelTargets)) return false;
    gradeTargetResiduals(modelTargets);
    if (predicted) {
        if (PlastorBubbleView* owner = getZoomOwner()) owner->update();
        else update();
    }
    if (node) node->refreshTargets();
    return true;
}

// Failure is told by an empty name in the returned target, which identifyTarget tests. On success
// the caller gets a copy detached from the list the target was found in, and the scan node has
// been handed that copy too.
TargetPos PlastorBubbleView::locateTargetAt(TargetPos& pick)
{
    BubbleViewer* viewer = owningViewer();
    WZCImage* scan = viewer ? viewer->getScanImage() : nullptr;
    TargetPos none;
    none.name.clear();
    if (!scan) return none;
    TargetPos* found = targets::locateTarget(pick, false, *scan, currentBubbleTargetType(), nullptr);
    if (!found) return none;
    TargetPos copy(*found);
    copy.ownerList = nullptr;
    if (auto* node = static_cast<ImageNode*>(getScanNode())) node->addTarget(copy);
    update();
    return copy;
}

// The reference target already in front of the user, if one lies within 141 pixels of the centre,
// is struck off and remembered as visited before the next one is chosen. A name is remembered only
// if erase really removed it from the references.
void PlastorBubbleView::flyToNextTarget()
{
    BubbleViewer* viewer = owningViewer();
    WZCImage* scan = viewer ? viewer->getScanImage() : nullptr;
    if (!scan) return;
    int centreColumn = getCentreColumn(), centreRow = getCentreRow();
    if (!isFlatView()) windowToBubblePixel(100, 100, centreColumn, centreRow);
    TargetTable& references = scan->getReferenceTargets();
    if (const TargetPos* here = nearbyTarget(scan->getTargets(), centreColumn, centreRow, 141.0)) {
        const std::string name = here->name;
        if (references.erase(name) > 0) visitedTargets.push_back(name);
    }
    const std::set<std::string> visited(visitedTargets.begin(), visitedTargets.end());
    const double bound = referenceTargetDistanceBound(50000.0, 50000);
    const TargetPos* next = chooseNextReferenceTarget(references, visited, bound, centreColumn, centreRow);
    if (!next) return;
    int column = int(next->x), row = int(next->y);
    BubbleStore* bubble = getStore();
    // Stored columns in the right half of the bubble are shifted to the columns centreOn counts
    // in. With a width of 4000 and an offset of 100, stored column 2600 becomes 2500.
    if (!isFlatView() && bubble && column >= bubble->getWidth() / 2) column -= bubble->getCentreOffset();
    PlastorBubbleView* owner = getZoomOwner();
    if (!owner) {
        centreOn(column, row);
        return;
    }
    // The owner must turn first, because bubblePixelToWindow works from its present centre. The
    // window position found becomes its last mouse position, and then the zoom window is shown
    // again.
    owner->centreOn(column, row);
    int x = 0, y = 0;
    if (owner->bubblePixelToWindow(column, row, x, y) && x > 0 && y > 0) {
        owner->setLastMousePosition(x, y);
        owner->showZoomWindow();
    }
}

// Strikes off a reference target within 20 pixels of the centre, then hands over to
// flyToNextTarget, which makes its own pass with the wider radius before it chooses.
void PlastorBubbleView::skipTarget()
{
    BubbleViewer* viewer = owningViewer();
    WZCImage* scan = viewer ? viewer->getScanImage() : nullptr;
    if (scan) {
        int centreColumn = getCentreColumn(), centreRow = getCentreRow();
        if (!isFlatView()) windowToBubblePixel(100, 100, centreColumn, centreRow);
        if (const TargetPos* here = nearbyTarget(scan->getTargets(), centreColumn, centreRow, 20.0)) {
            const std::string name = here->name;
            if (scan->getReferenceTargets().erase(name) > 0) visitedTargets.push_back(name);
        }
    }
    flyToNextTarget();
}

// The scan's own targets are drawn as kind 0 (red) and the reference targets as kind 1 (green),
// with a marked one in yellow. In a bubble view the position is rounded to the nearest pixel, and
// a target whose pixel has no direction is left out.
void PlastorBubbleView::drawTargets(QPainter* painter)
{
    BubbleViewer* viewer = owningViewer();
    WZCImage* scan = viewer ? viewer->getScanImage() : nullptr;
    BubbleStore* bubble = getStore();
    if (!scan || !painter) return;
    auto drawList = [&](const TargetTable& table, int kind) {
        for (const auto& [name, target] : table) {
            const QString label = QString::fromStdString(target.name);
            const bool selected = target.activeMark != 0;
            if (isFlatView()) {
                drawLabelledCross(painter, float(int(target.x)), float(int(target.y)), label, selected, kind);
                continue;
            }
            const int column = int(std::floor(target.x + 0.5)), row = int(std::floor(target.y + 0.5));
            Vector direction;
            if (bubble && bubble->pixelToDirection(column, row, direction))
                drawLabelledCrossAtPoint(painter, column, row, direction, label, selected, kind);
        }
    };
    drawList(scan->getTargets(), 0);
    drawList(scan->getReferenceTargets(), 1);
}

void PlastorBubbleView::centreOnPoint(const Vector& point, int column, int row)
{
    BubbleViewer* viewer = owningViewer();
    WZCImage* scan = viewer ? viewer->getScanImage() : nullptr;
    int c = 0, r = 0;
    if (!scan || !scan->pointToPixel(point, c, r)) return;
    BubbleStore* bubble = getStore();
    if (!isFlatView() && bubble && c >= bubble->getWidth() / 2) c -= bubble->getCentreOffset();
    centreOn(c, r);
    if (!targetMode || !zoomView) return;
    if (zoomView->isFlatView()) {
        // The zoom is capped at 1, so the zoom window shows at least one window pixel per bubble
        // pixel. The columns around the target are asked for before centring: column 60 asks for 0
        // to 160, since the lower end stops at 0.
        zoomView->setZoom(std::min(1.0, zoomForTargetSize(column, row)));
        viewer->initialiseColumns(1, std::max(column - 100, 0), column + 100, false);
    }
    zoomView->centreOnPoint(point, 0, 0);
}
