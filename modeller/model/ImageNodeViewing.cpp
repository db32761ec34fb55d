// The scan node's side of its views of its scan: when the 2D window and the
// two bubble viewers (bubble mode and scan mode) open, what they are handed
// (the node's transform, targets and points to turn to), the node's cursor
// stack and its mask display. The views themselves are reached through
// scanNodeViewHooks().

#include "ImageNode.h"

#include "ModelServices.h"
#include "ModelTrace.h"
#include "ScanNodeViewHooks.h"
#include "modeller/annotations/AnnotationStore.h"

#include "core/MatrixStack.h"
#include "core/SeamStatus.h"
#include "modeller/model/support/VxCursor.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/ProcessFlags.h"
#include "scan/images/ImageInterface.h"
#include "scan/masks/ImageMask.h"
#include "scan/targets/TargetPos.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {
// displayImage shows this only when loadImage left a scan path but no image; a node whose path is
// still empty returns without a message.
constexpr const char* noScanMessage = "No Scan has been loaded for this node.\nPlease select \"Load Scan\" first.";

// The part of [start, start + length) inside [visible, visible + shown) and
// inside [0, contents).
int sharedExtent(int start, int length, int visible, int shown, int contents)
{
    // For start 90, length 40, visible 100, shown 200 and contents 120, low is 100 and high is
    // min(130, 300, 120) = 120, so 20 is shared. Spans that don't meet give a negative difference,
    // which becomes 0.
    const int low = std::max({start, visible, 0});
    const int high = std::min({start + length, visible + shown, contents});
    return std::max(0, high - low);
}
}  // namespace

// True means x and y were changed. False covers both a window that is visible enough and one with
// no size, which has to be turned away before the divisions.
bool placeInWorkspace(int& x, int& y, int width, int height, const WorkspaceArea& area)
{
    if (width <= 0 || height <= 0) return false;
    const int ox = sharedExtent(x, width, area.x, area.visibleWidth, area.contentsWidth);
    const int oy = sharedExtent(y, height, area.y, area.visibleHeight, area.contentsHeight);
    // The visible share of the window's area, in percent: a 400 by 400 window with 200 columns and
    // 200 rows in sight gives 0.5 * 0.5 * 100 = 25 and is moved, while 200 columns and 300 rows
    // give 37.5 and it stays.
    const double shown = double(ox) / width * (double(oy) / height) * 100.0;
    if (shown >= 30.0) return false;
    // Measured from the corner of the visible part, so the window lands in sight even when the
    // workspace is scrolled.
    x = area.x + 20;
    y = area.y + 20;
    return true;
}

// ---------------------------------------------------------------- the icon

void ImageNode::setBitMap()
{
    rvkTrace("ImageNode::setBitMap: ", getNameString(), " ; theTreeObject = ", static_cast<const void*>(browserItem));
    if (browserItem != nullptr) setVisibility(isVisible());
}

// ---------------------------------------------------------------- the 2D window

void ImageNode::displayImage()
{
    if (image == nullptr) {
        loadImage(false, nullptr);
        // The outcome of the load is read from scanPath and image, not from a return value; an
        // empty path ends the request quietly.
        if (scanPath.empty()) return;
    }
    rvkTrace("ImageNode::displayImageX");
    if (image == nullptr) {
        modelMessage(noScanMessage, 1);
        return;
    }
    // With this option a scan image goes to the scan mode viewer, and the 2D window is neither
    // opened nor raised.
    if (useBubbleViewForScans && image->isScanImage()) {
        displayBubble(1);
        return;
    }
    rvkTrace("ImageNode::displayImageY");
    const ScanNodeViewHooks& views = scanNodeViewHooks();
    if (twoDWindow != nullptr) {
        // Asked for again: the window comes to the front as the active one.
        views.raiseTwoDWindow(twoDWindow);
        return;
    }
    if (!seamOrReport(views.openTwoDWindow, "scanNodeViewHooks.openTwoDWindow", true)) return;
    views.openTwoDWindow(this, twoDWindow);
    // Tie-ins waiting for this scan's view are verified now.
    if (AnnotationStore* store = annotationStoreOfNode(this))
        store->verifyAllTieIns();
}

void ImageNode::deleteTwoDWindow()
{
    if (twoDWindow == nullptr) return;
    twoDrawClass_c* closing = twoDWindow;
    // The member is emptied before the hook runs, so a call back into this method during the
    // closing finds null and returns.
    twoDWindow = nullptr;
    scanNodeViewHooks().deleteTwoDWindow(closing, true);
    freeRetiredImages();
}

void ImageNode::refreshTwoDImage()
{
    if (twoDWindow != nullptr) scanNodeViewHooks().refreshTwoDWindow(twoDWindow);
}

// ---------------------------------------------------------------- the bubble viewers

void ImageNode::displayBubble(int scanModeFlag)
{
    bool scanMode = scanModeFlag != 0;
    if (image == nullptr) {
        loadImage(false, nullptr);
        if (scanPath.empty() || image == nullptr) return;
    }
    // A bubble request can still turn into scan mode here. This must come before the size, zoom
    // and slot are chosen, since all three depend on scanMode.
    if (!scanMode) {
        double start = 0, end = 0;
        int startLine = 0, stopLine = 0, endLine = 0;
        image->getAzimuthRange(false, start, end, startLine, stopLine, endLine);
        if (startLine == -999999 || (image->getScannerType() == 2 && image->checkAngularRange())) scanMode = true;
    }
    int width = 400, height = 400, zoom = 1;
    if (GlobalVariables* options = currentOptions()) {
        width = scanMode ? options->Default2DWindowSizeX : options->DefaultBubbleSizeX;
        height = scanMode ? options->Default2DWindowSizeY : options->DefaultBubbleSizeY;
        zoom = options->DefaultBubbleZoom;
    } else if (scanMode) {
        width = 630;
        height = 270;
    }
    // Scan mode replaces the default zoom with whole image widths per window width: 2000 columns
    // in 630 give 3, the remainder dropped. A width of 0 from the options would divide by zero,
    // hence the fallback to 1.
    if (scanMode) zoom = width > 0 ? image->getSizeX() / width : 1;
    rvkTrace("ImageNode::displayImageX");
    rvkTrace("ImageNode::displayImageY");
    const ScanNodeViewHooks& views = scanNodeViewHooks();
    // A reference to the member itself, so what openViewer stores in it stays with the node. Each
    // mode has its own slot, and both viewers can be open together.
    BubbleViewer*& slot = scanMode ? panoramaViewer : bubbleViewer;
    if (slot != nullptr) {
        // Asked for again: the viewer comes to the front as the active one.
        moveToTarget();
        views.raiseViewer(slot);
        return;
    }
    if (!seamOrReport(views.openViewer, "scanNodeViewHooks.openViewer", true)) return;
    views.openViewer(this, scanMode, slot, scanMode ? bubbleViewer : panoramaViewer, width, height, zoom);
    // The slot is still null when the hook made no viewer.
    if (slot == nullptr) return;
    moveToTarget();
}

// Only a viewer held in one of this node's two slots is closed; another pointer is ignored. The
// slot is emptied before the hook runs, and retired images are freed after it.
void ImageNode::deleteViewer(BubbleViewer* viewer)
{
    if (viewer == nullptr) return;
    if (viewer == panoramaViewer) {
        panoramaViewer = nullptr;
    } else if (viewer == bubbleViewer) {
        bubbleViewer = nullptr;
    } else {
        return;
    }
    scanNodeViewHooks().deleteViewer(viewer);
    freeRetiredImages();
}

// Null can mean that the viewer isn't this node's or that the other one isn't open.
BubbleViewer* ImageNode::otherViewer(const BubbleViewer* viewer) const
{
    if (viewer == nullptr) return nullptr;
    if (viewer == bubbleViewer) return panoramaViewer;
    if (viewer == panoramaViewer) return bubbleViewer;
    return nullptr;
}

// Closes the views directly rather than through deleteTwoDWindow and deleteViewer, so the retired
// images are freed once, after the last view has gone.
void ImageNode::deleteViewers()
{
    const ScanNodeViewHooks& views = scanNodeViewHooks();
    if (twoDWindow != nullptr) {
        twoDrawClass_c* closing = twoDWindow;
        twoDWindow = nullptr;
        views.deleteTwoDWindow(closing, false);
    }
    if (BubbleViewer* viewer = std::exchange(panoramaViewer, nullptr)) views.deleteViewer(viewer);
    if (BubbleViewer* viewer = std::exchange(bubbleViewer, nullptr)) views.deleteViewer(viewer);
    freeRetiredImages();
}

// Viewers take the combined matrix after mtranssq has worked on it in place. Code that sends them
// a transform should get it here, not from getCombinedTransform alone.
void ImageNode::getViewerTransform(double out[16]) const
{
    getCombinedTransform(out, 0);
    mtranssq(4, out);
}

void ImageNode::transformChanged()
{
    // Without a bubble viewer the traffic lights aren't refreshed either; an open 2D window
    // doesn't count.
    if (bubbleViewer == nullptr && panoramaViewer == nullptr) return;
    double transform[16];
    getViewerTransform(transform);
    refreshNodeTrafficLights(this);
    const ScanNodeViewHooks& views = scanNodeViewHooks();
    if (panoramaViewer != nullptr) views.setViewerTransform(panoramaViewer, transform);
    if (bubbleViewer != nullptr) views.setViewerTransform(bubbleViewer, transform);
}

int ImageNode::updateTargets(TargetMap& first, TargetMap& second)
{
    if (bubbleViewer == nullptr && panoramaViewer == nullptr) return 0;
    double transform[16];
    getViewerTransform(transform);
    // An installed updater takes the place of updateTargetStatus. Its result is overwritten with 1
    // below if a viewer is still open afterwards.
    int result = targetStatusUpdater() != nullptr ? targetStatusUpdater()(this, first, second)
                                                  : (updateTargetStatus(first, second, nullptr) ? 1 : 0);
    const ScanNodeViewHooks& views = scanNodeViewHooks();
    if (panoramaViewer != nullptr) {
        views.setViewerTransform(panoramaViewer, transform);
        result = 1;
    }
    if (bubbleViewer != nullptr) {
        views.setViewerTransform(bubbleViewer, transform);
        result = 1;
    }
    return result;
}

ImageNode::TargetStatusUpdater& ImageNode::targetStatusUpdater()
{
    // One updater serves all scan nodes; callers install it through the returned reference, and
    // null selects the built-in update.
    static TargetStatusUpdater updater = nullptr;
    return updater;
}

// ---------------------------------------------------------------- turning the views

void ImageNode::moveToTarget(const TargetPos* target)
{
    if (window == nullptr || target == nullptr) return;
    rvkTrace("ImageNode::moveToTarget ==> this = ", static_cast<const void*>(this));
    viewFromNode();
    RotVkNode::moveToTarget(target);
    const Vector position(target->position.x, target->position.y, target->position.z);
    const ScanNodeViewHooks& views = scanNodeViewHooks();
    for (BubbleViewer* viewer : {panoramaViewer, bubbleViewer}) {
        if (viewer == nullptr) continue;
        // Only the bubble mode viewer is given the target's name; the scan mode viewer gets null.
        const std::string* name = viewer == bubbleViewer ? &target->name : nullptr;
        if (views.turnViewerTo(viewer, position, int(target->x), int(target->y), name))
            views.keepViewerVisible(viewer);
    }
}

// Turns nothing: it only asks each open viewer to stay visible, which is why displayBubble can
// call it without a target.
void ImageNode::moveToTarget()
{
    if (window == nullptr) return;
    rvkTrace("ImageNode::moveToTarget ==> this = ", static_cast<const void*>(this));
    const ScanNodeViewHooks& views = scanNodeViewHooks();
    for (BubbleViewer* viewer : {panoramaViewer, bubbleViewer})
        if (viewer != nullptr) views.keepViewerVisible(viewer);
}

void ImageNode::moveToPoint(const Vector& point)
{
    // A point within 0.001 of the origin gives no usable direction to turn to.
    if (std::sqrt(point.x * point.x + point.y * point.y + point.z * point.z) <= 0.001 || bubbleViewer == nullptr)
        return;
    const ScanNodeViewHooks& views = scanNodeViewHooks();
    // No pixel or name belongs to a bare point, so -1, -1 and null stand in for them. Only the
    // bubble mode viewer turns.
    views.turnViewerTo(bubbleViewer, point, -1, -1, nullptr);
    views.keepViewerVisible(bubbleViewer);
}

// ---------------------------------------------------------------- cursors

void ImageNode::attachCursorTo(VxCursor* stack)
{
    if (cursor == nullptr || stack == nullptr) return;
    stack->registeredCursors().push_back(cursor);
    cursorOwner = stack;
}

void ImageNode::resetCursor()
{
    // Needs a cursor and at least one open view, the 2D window included.
    if ((bubbleViewer == nullptr && panoramaViewer == nullptr && twoDWindow == nullptr) || cursor == nullptr) return;
    cursorOwner = cursor;
    // The node's own list is emptied before applyTop, so cursors registered on it earlier no
    // longer take part.
    cursor->registeredCursors().clear();
    cursor->applyTop();
}

// ---------------------------------------------------------------- the mask

void ImageNode::showMask(int on)
{
    if (image == nullptr) return;
    ImageMask* mask = image->findImageMask(5);
    if (mask == nullptr) return;
    if (on) {
        maskShown = 1;
        // With registration data the mask is emptied before it is shown, and the flag keeps later
        // calls from wiping it again while it stays set.
        if (registrationData != nullptr && !scanLoading::registeredMaskCleared) {
            scanLoading::registeredMaskCleared = 1;
            mask->setAll(0);
        }
    } else {
        maskShown = 0;
    }
    // toggleVisible only flips the state, so it is called just when the state differs; on = 2 with
    // a visible mask changes nothing.
    if (mask->isVisible() != (on != 0)) mask->toggleVisible();
    repaintWindow();
}
