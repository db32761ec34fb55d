// The scan node's views of its scan: the 2D window and the two bubble viewers
// (bubble mode and scan mode), made and kept in view in the workspace, turned
// to targets and points and handed the node's transform, as the node asks
// through scanNodeViewHooks(); and their repainting and the scanner's place
// for the 3D windows, with the modelling tools' redraw of a 3D window and the
// bubble viewers of its scans.

#include "ImageNodeViewers.h"

#include "BubbleViewer.h"

#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/model/ScanNodeViewHooks.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/view2d/TwoDrawClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "modeller/view3d/ThreeDrawFrame.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZImage.h"
#include "scan/masks/ImageMask.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <sstream>
#include <string>
#include <vector>

namespace {
// The scroll bars' values are the offset of the visible part within the contents, and a bar's
// maximum is what does not fit in the viewport: a viewport 800 wide with a maximum of 400 makes
// contents 1200 wide. A workspace that does not scroll counts as visible in full, and without a
// workspace the area keeps its default values.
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

// The frame is restored before its position and size are read, so the placing works with the
// geometry it has once shown. It moves only when placeInWorkspace, which adjusts x and y, answers
// true, and it is raised either way.
void keepViewerVisible(BubbleViewer* viewer)
{
    if (viewer == nullptr || viewer->getFrame() == nullptr) return;
    BackingFrame* frame = viewer->getFrame();
    frame->restoreAndShow();
    int x = frame->x(), y = frame->y();
    if (placeInWorkspace(x, y, frame->width(), frame->height(), currentWorkspaceArea())) frame->move(x, y);
    frame->raise();
}

// The scan's header parameters, one "name description value" line each.
std::string headerParameterText(ImageInterface* image)
{
    // Another kind of image, or null, fails the cast and gives an empty text, which the callers
    // set as the window's information all the same.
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

void openTwoDWindow(ImageNode* node, twoDrawClass_c*& slot)
{
    ImageInterface* image = node->getImage();
    // The node's slot is filled before the window is set up, so the node already knows its window
    // while the calls below run.
    twoDrawClass_c* twoDWindow = slot = new twoDrawClass_c(getWorkspaceBackground());
    twoDWindow->setImageKind(0);
    if (image->isPointGrid()) {
        // A point grid hands over its display image and mask, or nulls when the cast fails, while
        // other images are read through callbacks one pixel at a time.
        auto* grid = dynamic_cast<XYZim*>(image);
        twoDWindow->attachImage(grid != nullptr ? static_cast<const void*>(grid->getDisplayImage()) : nullptr,
                                grid != nullptr ? static_cast<const void*>(grid->findImageMask(5)) : nullptr,
                                image->getSizeX(), image->getSizeY());
    } else {
        ImageInterface* shown = image;
        // Both callbacks hold the image by plain pointer, so the image has to live as long as the
        // window may still read from it.
        twoDWindow->attachImage([shown](int c, int r) { return shown->getIntensity(c, r); },
                                [shown](int c, int r) { return uint16_t(shown->getRange(c, r)); },
                                image->getSizeX(), image->getSizeY());
        setProgramDirectory(image);
        twoDWindow->setInformationText(headerParameterText(image));
    }
    twoDWindow->refreshImage();
    twoDWindow->attachImageInterface(image);
    twoDWindow->setTitle(QString::fromStdString(node->getNameString()));
    twoDWindow->setThreeDrawWindow(node->getWindow());
    // The 2D window's border matches its 3D window's frame.
    if (const ThreeDrawFrame* frame3D = frameOfWindow(node->getWindow());
        frame3D != nullptr && frame3D->getFrame() != nullptr)
        twoDWindow->setBorderColor(frame3D->getFrame()->getBorderColour());
    twoDWindow->setOwnerNode(node);
    const WorkspaceArea area = currentWorkspaceArea();
    // The scroll offset is the top left corner of what is visible: in a workspace scrolled to 300,
    // 200 the window opens there and not at 0, 0, which would be out of sight.
    twoDWindow->moveWrapperTo(area.x, area.y);
    twoDWindow->setCloseHandler([node] { node->deleteTwoDWindow(); });
    twoDWindow->showWindow();
}

void raiseTwoDWindow(twoDrawClass_c* window)
{
    window->showWindow();
    window->raiseWindow();
    window->activateWindow();
}

// The close handler leads to the node's own deleteTwoDWindow, so it is removed first; otherwise
// taking the window down could call the node again for a window already going. The caller must not
// use the pointer afterwards on either path.
void deleteTwoDWindow(twoDrawClass_c* closing, bool deferWhileClosing)
{
    closing->setCloseHandler(nullptr);
    // Closing from its own event: Qt deletes it once that event is done.
    if (deferWhileClosing && closing->isClosing()) {
        // Hiding takes the window off the screen at once, while the object lives on until the
        // event loop deletes it.
        closing->hide();
        closing->deleteLater();
    } else {
        delete closing;
    }
}

// On success slot holds the new viewer. When the viewer comes up without a view it is deleted and
// slot keeps its former value, so the caller can tell from slot whether a viewer was opened.
void openViewer(ImageNode* node, bool scanMode, BubbleViewer*& slot, BubbleViewer* other, int width, int height,
                int zoom)
{
    const WorkspaceArea area = currentWorkspaceArea();
    ImageInterface* image = node->getImage();
    // The bubble data of the node's other viewer is passed on when that one is open, and null when
    // it is not.
    auto* viewer = new BubbleViewer(getWorkspaceBackground(), node, image, node->getScanPath(), !scanMode,
                                    other != nullptr ? other->getBubbleData() : nullptr, node->getWindow());
    if (viewer->getView() == nullptr) {
        delete viewer;
        return;
    }
    slot = viewer;
    // The handler is set only after the view is known to exist, so the deletion above cannot reach
    // the node. It holds node and viewer by plain pointer and is cleared in deleteViewer.
    viewer->setCloseHandler([node, viewer] { node->deleteViewer(viewer); });
    viewer->setOwnerWindow(nullptr);
    double transform[16];
    node->getViewerTransform(transform);
    // The transform goes in before the viewer is shown, so its first appearance already has the
    // scan at its place in the world.
    viewer->setWorldTransform(transform);
    viewer->placeWindow(area.x, area.y, width, height, zoom);
    if (!scanMode) {
        viewer->showImage();
        viewer->getView()->setViewSize(width, height);
    }
    // An overlay being shown takes its size and field of view from the view, so this follows the
    // placing and sizing.
    viewer->getView()->toggleModelOverlay();
    viewer->showViewer();
    if (image->isScanImage()) {
        setProgramDirectory(image);
        viewer->setInformationText(headerParameterText(image));
    }
}

void deleteViewer(BubbleViewer* viewer)
{
    // With the handler gone, nothing in the destructor can call the node back to delete the same
    // viewer twice.
    viewer->setCloseHandler(nullptr);
    delete viewer;
}

// Null is accepted, since the active 2D window may be missing. Only direct children are repainted,
// not their children.
void repaintTwoDWindow(scroll_c* view)
{
    if (view == nullptr) return;
    view->repaintArea();
    for (scroll_c* child : view->getChildren())
        if (child != nullptr) child->repaintArea();
}

// Full-scale children are brought to scale 1.0 themselves; the window's main picture is refreshed
// only when there is no such child.
void refreshTwoDWindowAtScale(twoDrawClass_c* window)
{
    bool zoomed = false;
    for (scroll_c* child : window->getChildren())
        if (child != nullptr && child->isFullScaleChild()) {
            child->resizeImage(1.0);
            zoomed = true;
        }
    if (!zoomed) window->refreshImage();
}

// A null viewer stands for the active one. When there is none, or its view is not a
// PlastorBubbleView, the answer is false and position is left as it was.
bool viewerPosition(BubbleViewer* viewer, Vector& position)
{
    if (viewer == nullptr) viewer = BubbleViewer::getActiveViewer();
    auto* view = viewer != nullptr ? dynamic_cast<PlastorBubbleView*>(viewer->getView()) : nullptr;
    if (view == nullptr) return false;
    position = view->scannerPositionInWorld(false);
    return true;
}

// A null targetName leaves the view's present name alone. The name is set before the turn, so it
// is in place when the view moves.
bool turnViewerTo(BubbleViewer* viewer, const Vector& point, int column, int row, const std::string* targetName)
{
    if (viewer->getView() == nullptr) return false;
    if (targetName != nullptr) viewer->getView()->setTargetName(*targetName);
    viewer->getView()->turnTo(point, column, row);
    return true;
}
}  // namespace

// The functions go into one shared table, so a second call just sets the same ones again. Those
// that raise, redraw, turn or delete need a real window or viewer, while keepViewerVisible,
// viewerPosition and repaintTwoDWindow take null.
void installScanNodeViewHooks()
{
    ScanNodeViewHooks& hooks = scanNodeViewHooks();
    hooks.openTwoDWindow = openTwoDWindow;
    hooks.raiseTwoDWindow = raiseTwoDWindow;
    hooks.refreshTwoDWindow = [](twoDrawClass_c* window) { window->refreshImage(); };
    hooks.deleteTwoDWindow = deleteTwoDWindow;
    hooks.openViewer = openViewer;
    hooks.raiseViewer = [](BubbleViewer* viewer) {
        viewer->showViewer();
        viewer->activateFromFrame();
    };
    hooks.deleteViewer = deleteViewer;
    hooks.setViewerTransform = [](BubbleViewer* viewer, const double transform[16]) {
        viewer->setWorldTransform(transform);
    };
    hooks.turnViewerTo = turnViewerTo;
    hooks.keepViewerVisible = keepViewerVisible;
    hooks.repaintTwoDWindow = [](twoDrawClass_c* window) { repaintTwoDWindow(window); };
    hooks.repaintActiveViews = [] {
        repaintTwoDWindow(activeTwoDrawWindow);
        if (BubbleViewer* viewer = BubbleViewer::getActiveViewer()) viewer->redrawAll();
    };
    hooks.refreshTwoDWindowAtScale = refreshTwoDWindowAtScale;
    hooks.redrawViewer = [](BubbleViewer* viewer) { viewer->redrawAll(); };
    hooks.viewerPosition = viewerPosition;
    hooks.showTwoDPosition = [](twoDrawClass_c* window, int column, int row) {
        window->showImagePosition(column, row);
    };
}

void threeDrawClass_c::redrawAndRefreshViews()
{
    paint();
    paint();
    if (getRootNode() == nullptr) return;
    // Scans are looked for exactly two levels down, as children of the root's viewpoints. Other
    // kinds of child fail the cast and are passed over, and a scan may have both viewers, one or
    // neither.
    for (int i = 0; i < getRootNode()->getChildCount(); ++i) {
        RotVkNode* viewpoint = getRootNode()->getChildNode(i);
        if (viewpoint == nullptr) continue;
        for (int j = 0; j < viewpoint->getChildCount(); ++j) {
            auto* scan = dynamic_cast<ImageNode*>(viewpoint->getChildNode(j));
            if (scan == nullptr) continue;
            if (BubbleViewer* v = scan->getBubbleViewer()) v->refreshPicture();
            if (BubbleViewer* v = scan->getPanoramaViewer()) v->refreshPicture();
        }
    }
}
