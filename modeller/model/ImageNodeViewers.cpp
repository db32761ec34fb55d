// The scan node's views of its scan: the 2D window and the two bubble viewers
// (bubble mode and scan mode), keeping them in view in the workspace, turning
// them to targets and points, handing them the node's transform, the node's
// cursor stack and its mask display.

#include "ImageNode.h"

#include "ModelServices.h"
#include "ModelTrace.h"
#include "modeller/annotations/AnnotationStore.h"

#include "core/MatrixStack.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/model/support/VxCursor.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/ProcessFlags.h"
#include "modeller/view2d/TwoDrawClass.h"
#include "modeller/view3d/ThreeDrawFrame.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZImage.h"
#include "scan/masks/ImageMask.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {
constexpr const char* noScanMessage = "No Scan has been loaded for this node.\nPlease select \"Load Scan\" first.";

// Measures the workspace in contents coordinates. In a scroll area the contents size is the
// viewport plus the scroll bar's maximum: 800 pixels shown and a maximum of 200 give 1000. A plain
// widget counts as fully visible, and without a workspace the default area is returned.
WorkspaceArea currentWorkspaceArea()
{
    WorkspaceArea area;
    QWidget* workspace = getWorkspace();
    if (auto* scroll = qobject_cast<QAbstractScrollArea*>(workspace)) {
        area.x = scroll->horizontalScrollBar()->value();
        area.y = scroll->verticalScrollBar()->value();
        area.visibleWidth = scroll->viewport()->width();
        area.visibleHeight = scroll->viewport()->height();
        area.contentsWidth = area.visibleWidth + scroll->horizontalScrollBar()->maximum();
        area.contentsHeight = area.visibleHeight + scroll->verticalScrollBar()->maximum();
    } else if (workspace != nullptr) {
        area.visibleWidth = area.contentsWidth = workspace->width();
        area.visibleHeight = area.contentsHeight = workspace->height();
    }
    return area;
}

// The part of [start, start + length) inside [visible, visible + shown) and
// inside [0, contents).
int sharedExtent(int start, int length, int visible, int shown, int contents)
{
    // The latest start and the earliest end bound the shared part. A frame from 700 with length
    // 400, in a view of 0 to 800 and contents of 1000, gives 700 to 800, so 100.
    const int low = std::max({start, visible, 0});
    const int high = std::min({start + length, visible + shown, contents});
    // Ranges that do not meet give a negative difference, which counts as no overlap.
    return std::max(0, high - low);
}

// Accepts null, so callers can pass either viewer slot unchecked.
void keepViewerVisible(BubbleViewer* viewer)
{
    if (viewer == nullptr || viewer->getFrame() == nullptr) return;
    BackingFrame* frame = viewer->getFrame();
    // Restored first, because the position and size read next must be those of the shown frame and
    // not of a minimised one.
    frame->restoreAndShow();
    // Local copies, since placeInWorkspace changes its first two arguments in place; the frame
    // moves only when it returns true.
    int x = frame->x(), y = frame->y();
    if (placeInWorkspace(x, y, frame->width(), frame->height(), currentWorkspaceArea())) frame->move(x, y);
    frame->raise();
}

// The scan's header parameters, one "name description value" line each.
std::string headerParameterText(ImageInterface* image)
{
    // Images that are not a WZCImage have no such parameters and give an empty text.
    auto* scan = dynamic_cast<WZCImage*>(image);
    if (scan == nullptr) return {};
    std::vector<std::vector<std::string>> table;
    scan->formatHeaderParameters(table);
    std::ostringstream out;
    for (const auto& row : table) {
        for (std::size_t i = 0; i < row.size(); ++i) out << (i ? " " : "") << row[i];
        out << '\n';
    }
    return out.str();
}

void setProgramDirectory(ImageInterface*) {}
}  // namespace

// Changes x and y and returns true only when less than 30 percent of the frame's area is in view.
// A 400 x 400 frame at (700, 0) in an unscrolled 800 x 600 area shows 100 x 400, which is 25
// percent, so it goes to (20, 20).
bool placeInWorkspace(int& x, int& y, int width, int height, const WorkspaceArea& area)
{
    // Also keeps the divisions below from dividing by zero.
    if (width <= 0 || height <= 0) return false;
    const int ox = sharedExtent(x, width, area.x, area.visibleWidth, area.contentsWidth);
    const int oy = sharedExtent(y, height, area.y, area.visibleHeight, area.contentsHeight);
    const double shown = double(ox) / width * (double(oy) / height) * 100.0;
    if (shown >= 30.0) return false;
    // The scroll offset is included, so the new place lies near the corner of the part now shown,
    // not of the whole contents.
    x = area.x + 20;
    y = area.y + 20;
    return true;
}

// ---------------------------------------------------------------- the icon

void ImageNode::setBitMap()
{
    // Hands the current visibility back to setVisibility, so the browser item is brought up to
    // date while the node's state stays as it was.
    rvkTrace("ImageNode::setBitMap: ", getNameString(), " ; theTreeObject = ", static_cast<const void*>(browserItem));
    if (browserItem != nullptr) setVisibility(isVisible());
}

// ---------------------------------------------------------------- the 2D window

void ImageNode::displayImage()
{
    // Loads on demand. If no scan path is set afterwards, it returns without a message; a path
    // without an image leads to the message below.
    if (image == nullptr) {
        loadImage(false, nullptr);
        if (scanPath.empty()) return;
    }
    rvkTrace("ImageNode::displayImageX");
    if (image == nullptr) {
        modelMessage(noScanMessage, 1);
        return;
    }
    // With this option set, scan images open in the scan-mode viewer and the 2D window is not
    // created.
    if (useBubbleViewForScans && image->isScanImage()) {
        displayBubble(1);
        return;
    }
    rvkTrace("ImageNode::displayImageY");
    if (twoDWindow != nullptr) {
        // Asked for again: the window comes to the front as the active one.
        twoDWindow->showWindow();
        twoDWindow->raiseWindow();
        twoDWindow->activateWindow();
        return;
    }
    twoDWindow = new twoDrawClass_c(getWorkspaceBackground());
    twoDWindow->setImageKind(0);
    // A point grid supplies a ready display image and mask. Other images are read pixel by pixel
    // through the two callbacks, which hold the bare image pointer, so the image must outlive the
    // window's use of them.
    if (image->isPointGrid()) {
        auto* grid = dynamic_cast<XYZim*>(image);
        twoDWindow->attachImage(grid != nullptr ? static_cast<const void*>(grid->getDisplayImage()) : nullptr,
                                grid != nullptr ? static_cast<const void*>(grid->findImageMask(5)) : nullptr,
                                image->getSizeX(), image->getSizeY());
    } else {
        ImageInterface* shown = image;
        twoDWindow->attachImage([shown](int c, int r) { return shown->getIntensity(c, r); },
                                [shown](int c, int r) { return uint16_t(shown->getRange(c, r)); },
                                image->getSizeX(), image->getSizeY());
        setProgramDirectory(image);
        twoDWindow->setInformationText(headerParameterText(image));
    }
    twoDWindow->refreshImage();
    twoDWindow->attachImageInterface(image);
    twoDWindow->setTitle(QString::fromStdString(getNameString()));
    twoDWindow->setThreeDrawWindow(window);
    // The 2D window's border matches its 3D window's frame.
    if (const ThreeDrawFrame* frame3D = frameOfWindow(window); frame3D != nullptr && frame3D->getFrame() != nullptr)
        twoDWindow->setBorderColor(frame3D->getFrame()->getBorderColour());
    twoDWindow->setOwnerNode(this);
    const WorkspaceArea area = currentWorkspaceArea();
    twoDWindow->moveWrapperTo(area.x, area.y);
    // The handler captures this node, so it has to be removed before the window is destroyed by
    // other means; deleteTwoDWindow() and deleteViewers() both do so.
    twoDWindow->setCloseHandler([this] { deleteTwoDWindow(); });
    twoDWindow->showWindow();
    // Tie-ins waiting for this scan's view are verified now.
    if (AnnotationStore* store = annotationStoreOfNode(this))
        store->verifyAllTieIns();
}

// Clears the member and the close handler before the window goes, so that closing cannot come back
// here for the same window.
void ImageNode::deleteTwoDWindow()
{
    if (twoDWindow == nullptr) return;
    twoDrawClass_c* closing = twoDWindow;
    twoDWindow = nullptr;
    closing->setCloseHandler(nullptr);
    // Closing from its own event: Qt deletes it once that event is done.
    if (closing->isClosing()) {
        // The window lives on until Qt deletes it, so it is hidden at once.
        closing->hide();
        closing->deleteLater();
    } else {
        delete closing;
    }
    // Comes last, after the window has been deleted or handed to Qt for deletion.
    freeRetiredImages();
}

void ImageNode::refreshTwoDImage()
{
    if (twoDWindow != nullptr) twoDWindow->refreshImage();
}

// ---------------------------------------------------------------- the bubble viewers

void ImageNode::displayBubble(int scanModeFlag)
{
    // A non-zero flag asks for scan mode, zero for bubble mode, but the image can still turn a
    // bubble request into scan mode below. From there on scanMode decides, not the argument.
    bool scanMode = scanModeFlag != 0;
    if (image == nullptr) {
        loadImage(false, nullptr);
        if (scanPath.empty() || image == nullptr) return;
    }
    if (!scanMode) {
        double start = 0, end = 0;
        int startLine = 0, stopLine = 0, endLine = 0;
        image->getAzimuthRange(false, start, end, startLine, stopLine, endLine);
        // Either a startLine of -999999 or scanner type 2 with a positive checkAngularRange()
        // switches to scan mode. This must come before size, zoom and slot are chosen, as they all
        // depend on the mode.
        if (startLine == -999999 || (image->getScannerType() == 2 && image->checkAngularRange())) scanMode = true;
    }
    const WorkspaceArea area = currentWorkspaceArea();
    int width = 400, height = 400, zoom = 1;
    if (GlobalVariables* options = currentOptions()) {
        width = scanMode ? options->Default2DWindowSizeX : options->DefaultBubbleSizeX;
        height = scanMode ? options->Default2DWindowSizeY : options->DefaultBubbleSizeY;
        zoom = options->DefaultBubbleZoom;
    } else if (scanMode) {
        width = 630;
        height = 270;
    }
    // Scan mode replaces the configured zoom with the whole number of image columns per window
    // pixel: 5000 columns in a width of 630 give 7. A width of 0 falls back to 1.
    if (scanMode) zoom = width > 0 ? image->getSizeX() / width : 1;
    rvkTrace("ImageNode::displayImageX");
    rvkTrace("ImageNode::displayImageY");
    // A reference to the member pointer, so storing the new viewer through it fills the slot of
    // the chosen mode.
    BubbleViewer*& slot = scanMode ? panoramaViewer : bubbleViewer;
    if (slot != nullptr) {
        // Asked for again: the viewer comes to the front as the active one.
        moveToTarget();
        slot->showViewer();
        slot->activateFromFrame();
        return;
    }
    // If the node's other viewer is open, its bubble data is passed to the new one; otherwise null
    // is passed.
    BubbleViewer* other = scanMode ? bubbleViewer : panoramaViewer;
    auto* viewer = new BubbleViewer(getWorkspaceBackground(), this, image, scanPath, !scanMode,
                                    other != nullptr ? other->getBubbleData() : nullptr, window);
    // A viewer without a view is dropped before the slot or the close handler is set, so the node
    // stays as it was.
    if (viewer->getView() == nullptr) {
        delete viewer;
        return;
    }
    slot = viewer;
    // The handler captures the viewer as well, because deleteViewer() serves both slots and has to
    // know which one closed.
    viewer->setCloseHandler([this, viewer] { deleteViewer(viewer); });
    viewer->setOwnerWindow(nullptr);
    double transform[16];
    getViewerTransform(transform);
    viewer->setWorldTransform(transform);
    viewer->placeWindow(area.x, area.y, width, height, zoom);
    if (!scanMode) {
        viewer->showImage();
        viewer->getView()->setViewSize(width, height);
    }
    viewer->getView()->toggleModelOverlay();
    viewer->showViewer();
    if (image->isScanImage()) {
        setProgramDirectory(image);
        viewer->setInformationText(headerParameterText(image));
    }
    moveToTarget();
}

// Compares the pointer with the two slots before using it. One that is in neither, such as a
// viewer already removed, is ignored and never dereferenced.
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
    // The slot is empty and the handler gone before the delete, so destruction cannot lead back
    // here.
    viewer->setCloseHandler(nullptr);
    delete viewer;
    freeRetiredImages();
}

// Null means that the other viewer is not open or that the given one does not belong to this node.
BubbleViewer* ImageNode::otherViewer(const BubbleViewer* viewer) const
{
    if (viewer == nullptr) return nullptr;
    if (viewer == bubbleViewer) return panoramaViewer;
    if (viewer == panoramaViewer) return bubbleViewer;
    return nullptr;
}

// Closes all three views of the scan. The 2D window is deleted immediately, without the deferral
// of deleteTwoDWindow(), so this must not run inside that window's own close event.
void ImageNode::deleteViewers()
{
    if (twoDWindow != nullptr) {
        twoDrawClass_c* closing = twoDWindow;
        twoDWindow = nullptr;
        closing->setCloseHandler(nullptr);
        delete closing;
    }
    delete panoramaViewer;
    panoramaViewer = nullptr;
    delete bubbleViewer;
    bubbleViewer = nullptr;
    freeRetiredImages();
}

// The combined transform has its translation in elements 12 to 14; the transpose in place moves it
// to 3, 7 and 11, the form handed to setWorldTransform().
void ImageNode::getViewerTransform(double out[16]) const
{
    getCombinedTransform(out, 0);
    mtranssq(4, out);
}

// Pushes a changed node pose to the open viewers; with neither open, even the traffic lights are
// left alone.
void ImageNode::transformChanged()
{
    if (bubbleViewer == nullptr && panoramaViewer == nullptr) return;
    double transform[16];
    getViewerTransform(transform);
    refreshNodeTrafficLights(this);
    if (panoramaViewer != nullptr) panoramaViewer->setWorldTransform(transform);
    if (bubbleViewer != nullptr) bubbleViewer->setWorldTransform(transform);
}

int ImageNode::updateTargets(TargetMap& first, TargetMap& second)
{
    if (bubbleViewer == nullptr && panoramaViewer == nullptr) return 0;
    double transform[16];
    getViewerTransform(transform);
    // An installed updater takes the place of updateTargetStatus(). Its value is overwritten with
    // 1 below by whichever viewer is open, so the function returns 0 when there is no viewer to
    // update.
    int result = targetStatusUpdater() != nullptr ? targetStatusUpdater()(this, first, second)
                                                  : (updateTargetStatus(first, second, nullptr) ? 1 : 0);
    if (panoramaViewer != nullptr) {
        panoramaViewer->setWorldTransform(transform);
        result = 1;
    }
    if (bubbleViewer != nullptr) {
        bubbleViewer->setWorldTransform(transform);
        result = 1;
    }
    return result;
}

// Returns a reference, so assigning to the result installs an updater. The static is set up on
// first use and can therefore be assigned during static initialisation of other source files.
ImageNode::TargetStatusUpdater& ImageNode::targetStatusUpdater()
{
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
    // The bubble viewer comes second, so it is raised last and ends up in front when both are
    // open.
    for (BubbleViewer* viewer : {panoramaViewer, bubbleViewer}) {
        if (viewer == nullptr || viewer->getView() == nullptr) continue;
        if (viewer == bubbleViewer) viewer->getView()->setTargetName(target->name);
        // The target's image coordinates are cut to whole pixels, so 12.7 becomes 12.
        // moveToPoint() has no pixel to give and passes -1 for both.
        viewer->getView()->turnTo(position, int(target->x), int(target->y));
        keepViewerVisible(viewer);
    }
}

// Turns nothing: it restores both viewers, moves them into view if needed and raises them, the
// bubble viewer last.
void ImageNode::moveToTarget()
{
    if (window == nullptr) return;
    rvkTrace("ImageNode::moveToTarget ==> this = ", static_cast<const void*>(this));
    keepViewerVisible(panoramaViewer);
    keepViewerVisible(bubbleViewer);
}

void ImageNode::moveToPoint(const Vector& point)
{
    // A point within 0.001 of the origin gives no usable direction and is ignored. Only the bubble
    // viewer is turned; the scan-mode viewer stays as it is.
    if (std::sqrt(point.x * point.x + point.y * point.y + point.z * point.z) <= 0.001 || bubbleViewer == nullptr)
        return;
    if (bubbleViewer->getView() != nullptr) bubbleViewer->getView()->turnTo(point, -1, -1);
    keepViewerVisible(bubbleViewer);
}

// ---------------------------------------------------------------- cursors

void ImageNode::attachCursorTo(VxCursor* stack)
{
    // Appends without looking for an earlier entry, so a second call with the same stack lists the
    // cursor twice. The stack keeps a plain pointer to it.
    if (cursor == nullptr || stack == nullptr) return;
    stack->registeredCursors().push_back(cursor);
    cursorOwner = stack;
}

void ImageNode::resetCursor()
{
    // Needs a cursor and at least one open view. The cursor then becomes its own owner again,
    // drops those registered with it and applies its top entry.
    if ((bubbleViewer == nullptr && panoramaViewer == nullptr && twoDWindow == nullptr) || cursor == nullptr) return;
    cursorOwner = cursor;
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
        // The flag lives in scanLoading and not in the node, so once one registered scan's mask
        // has been cleared, no other is cleared here until the flag is reset.
        if (registrationData != nullptr && !scanLoading::registeredMaskCleared) {
            scanLoading::registeredMaskCleared = 1;
            mask->setAll(0);
        }
    } else {
        maskShown = 0;
    }
    // The mask offers a toggle, so it is used only when the state differs; calling showMask(1)
    // twice leaves the mask on.
    if (mask->isVisible() != (on != 0)) mask->toggleVisible();
    repaintWindow();
}
