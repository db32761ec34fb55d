// The modelling bubble view's own start, its pick cursors, the rubber-band
// selection of partial boxes and child windows, and its mouse and key
// handling around the base's navigation.

#include "modeller/bubble/BubbleViewer.h"

#include "modeller/bubble/BubbleMeasuring.h"
#include "modeller/bubble/BubbleTargetIdentification.h"
#include "modeller/bubble/BubbleViewSupport.h"
#include "modeller/annotations/Annotation.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/support/VxCursor.h"
#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/tools3d/PipeHealing.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/images/WZCImage.h"

#include <QApplication>
#include <QBitmap>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QOpenGLWidget>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <iostream>

namespace {

// Null when the viewer has no registered model window or no cursor stack, so callers test the
// result before pushing or resetting.
VxCursor* stackOfViewer(BubbleViewer* viewer) { return cursorStackOfViewer(viewer); }

// One pick cursor: a cross-hair in the upper left corner (hot spot 6, 5)
// and the pictogram of its pick kind below it.
QCursor pickCursorPicture(int index)
{
    // The two black lines cross at (6, 5), the same pixel that becomes the hot spot at the end;
    // move one and the other has to move with it.
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(0, 5, 12, 5);
    p.drawLine(6, 0, 6, 11);
    p.setPen(QPen(Qt::white, 1));
    p.drawPoint(6, 5);
    const QRect box(14, 14, 14, 14);
    p.setPen(Qt::black);
    switch (index) {
    case 0:
    case 1: {
        // Cases 0 and 1 are the same checkerboard of four 7-pixel squares with the colours
        // swapped: 0 has black at the upper left and lower right, 1 has white there.
        const QColor first = index == 0 ? Qt::black : Qt::white;
        const QColor second = index == 0 ? Qt::white : Qt::black;
        p.fillRect(14, 14, 7, 7, first);
        p.fillRect(21, 21, 7, 7, first);
        p.fillRect(21, 14, 7, 7, second);
        p.fillRect(14, 21, 7, 7, second);
        p.drawRect(box);
        break;
    }
    case 2: {
        p.setBrush(Qt::black);
        // Two triangles that touch at (21, 21), giving a bow tie.
        const QPoint left[3] = {{14, 14}, {14, 28}, {21, 21}};
        const QPoint right[3] = {{28, 14}, {28, 28}, {21, 21}};
        p.drawPolygon(left, 3);
        p.drawPolygon(right, 3);
        break;
    }
    case 3:
        p.drawRect(box);
        p.drawLine(14, 21, 28, 21);
        p.drawLine(21, 14, 21, 28);
        break;
    case 4:
        p.setBrush(Qt::lightGray);
        p.drawEllipse(box);
        p.setBrush(Qt::black);
        p.drawEllipse(QRect(19, 19, 5, 5));
        break;
    case 20:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box);
        p.fillRect(14, 20, 15, 3, Qt::black);
        break;
    default: {
        // Bars and brackets of the measuring picks, told apart by their
        // count and colour (9 draws as 5).
        const int kind = index == 9 ? 5 : index;
        // Colour and bar count both repeat every four kinds, and the brackets tell the later ones
        // apart. Index 6 gives two blue bars at x = 14 and 18; index 10 gives the same two bars
        // plus lines at y = 14 and y = 28.
        static const Qt::GlobalColor colours[4] = {Qt::red, Qt::darkGreen, Qt::blue, Qt::darkMagenta};
        p.setPen(QPen(colours[kind % 4], 2));
        for (int k = 0; k <= (kind - 5) % 4; ++k) p.drawLine(14 + 4 * k, 14, 14 + 4 * k, 28);
        if (kind >= 9) {
            p.drawLine(14, 14, 28, 14);
            p.drawLine(14, 28, 28, 28);
        }
        break;
    }
    }
    // The painter has to let go of the pixmap before the cursor is made from it.
    p.end();
    return QCursor(picture, 6, 5);
}

}  // namespace

// The browser's task is read once, here; a later change of task does not reach targetsShown
// through this method.
bool PlastorBubbleView::setUpView()
{
    setUpCursors();
    targetsShown = browserCurrentTask() == "Registration";
    return true;
}

// The position in the list is the index that useCursor() takes. The list is cleared first, so a
// second call rebuilds it rather than doubling it.
void PlastorBubbleView::setUpCursors()
{
    pickCursors.clear();
    for (int i = 0; i < pickCursorCount(); ++i) pickCursors.push_back(pickCursorPicture(i));
    useCursor(1);
}

// The index is remembered even when it is out of range and the plain default cursor is shown,
// because the mouse release calls this again with cursorIndex to end the drag cursor.
void PlastorBubbleView::useCursor(int index)
{
    cursorIndex = index;
    if (index >= 0 && index < int(pickCursors.size()))
        setCursor(pickCursors[std::size_t(index)]);
    else
        setCursor(QCursor());
}

// ---- box selection

void PlastorBubbleView::startBoxSelection(int kind)
{
    // With Shift held the earlier boxes stay and the new one is added to them; a zoom window
    // leaves its viewer's boxes alone.
    if (!isShiftHeld() && !isZoomWindow())
        if (BubbleViewer* viewer = owningViewer()) viewer->clearBoxesAll();
    boxKind = kind;
    boxSelecting = true;
    // (-1, -1) means that no corner has been pressed yet. The band is neither drawn nor finished
    // until a left press sets firstCorner.
    firstCorner = secondCorner = QPoint(-1, -1);
    if (VxCursor* stack = stackOfViewer(owningViewer())) stack->pushCrossCursor();
}

// Turns the band's corner pixels into boxes of {column, row, column, row}. An empty band (equal
// columns or equal rows) gives none, a band within the panorama one, and a band across its seam
// two, or none for kind 1.
std::vector<std::array<int, 4>> PlastorBubbleView::boxesForSelection(int c0, int r0, int c1, int r1, int rotation,
                                                                     int bubbleWidth, int kind)
{
    std::vector<std::array<int, 4>> out;
    if (c0 == c1 || r0 == r1) return out;
    const int top = std::min(r0, r1), bottom = std::max(r0, r1);
    // The corners come sorted in window space, so the order of the columns says whether the seam
    // lies between them. Upright (rotation 0), columns grow to the right; at rotation 2 they grow
    // to the left, so there c1 < c0 is the ordinary case.
    const bool seamFree = (rotation == 0 && c0 < c1) || (rotation == 2 && c1 < c0);
    if (seamFree) {
        if (kind == 1) {
            out.push_back({std::min(c0, c1), top, std::max(c0, c1), bottom});
        } else if (rotation == 2) {
            // The corners are swapped to put the smaller column first: at rotation 2, (300, 80) to
            // (200, 50) becomes {200, 50, 300, 80}.
            out.push_back({c1, r1, c0, r0});
        } else {
            out.push_back({c0, r0, c1, r1});
        }
        return out;
    }
    // A child window takes one unbroken range of columns, so across the seam the list stays empty
    // and finishBoxSelection() opens nothing.
    if (kind == 1) return out;
    // Across the seam: from the starting column to the last one, and from
    // the first column to the ending one.
    const int start = rotation == 2 ? c1 : c0, end = rotation == 2 ? c0 : c1;
    // For example, with a width of 1000, rotation 0, columns 950 to 40 and rows 100 to 200, the
    // boxes are {950, 100, 999, 200} and {0, 100, 40, 200}.
    out.push_back({start, top, bubbleWidth - 1, bottom});
    out.push_back({0, top, end, bottom});
    return out;
}

namespace {

// The bubble pixels under the band's top-left and bottom-right corners; the
// second corner follows the pointer while it is inside the view.
struct BandPixels {
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
};

// Sorts the corners in window space before converting them, so the direction of the drag does not
// matter: (200, 50) to (80, 120) is taken as (80, 50) to (200, 120). boxesForSelection() relies on
// this to recognise the seam.
BandPixels bandPixels(PlastorBubbleView& view, const QPoint& first, QPoint& second, const QPoint& at)
{
    // The caller's corner is updated in place, so a release outside the view ends the band at the
    // last position inside it.
    if (at.x() >= 0 && at.y() >= 0 && at.x() < view.getViewWidth() && at.y() < view.getViewHeight()) second = at;
    const QPoint a(std::min(first.x(), second.x()), std::min(first.y(), second.y()));
    const QPoint b(std::max(first.x(), second.x()), std::max(first.y(), second.y()));
    BandPixels p;
    view.windowToBubblePixel(a.x(), a.y(), p.c0, p.r0);
    view.windowToBubblePixel(b.x(), b.y(), p.c1, p.r1);
    return p;
}

}  // namespace

// Turns the finished band into a child window (kind 1) or partial boxes (other kinds). A zoom
// window or a view without a viewer makes neither, but the selection state is still cleared.
void PlastorBubbleView::finishBoxSelection(const QPoint& at)
{
    const auto [c0, r0, c1, r1] = bandPixels(*this, firstCorner, secondCorner, at);
    BubbleViewer* viewer = isZoomWindow() ? nullptr : owningViewer();
    const int bw = getStore() ? getStore()->getWidth() : 0;
    const std::vector<std::array<int, 4>> made = boxesForSelection(c0, r0, c1, r1, getRotation(), bw, boxKind);
    if (viewer && !made.empty()) {
        if (boxKind == 1) {
            // Kind 1 yields one box at most. openChildViewer() is given both columns first and
            // then both rows, unlike the column, row order within the box.
            const auto& box = made.front();
            // The window the user asked for, shown at once.
            if (BubbleViewer* child = viewer->openChildViewer(box[0], box[2], box[1], box[3])) {
                child->showViewer();
                child->getFrame()->raise();
            }
        } else {
            // A band across the seam adds two partial boxes, one for each side.
            for (const auto& box : made) {
                PartialBox_c partial;
                partial.ix1 = box[0];
                partial.iy1 = box[1];
                partial.ix2 = box[2];
                partial.iy2 = box[3];
                partial.x1 = box[0];
                partial.y1 = box[1];
                partial.x2 = box[2];
                partial.y2 = box[3];
                viewer->addBoxFromView(true, partial);
            }
        }
    }
    // Cleared whether or not a box was made, so each band needs its own startBoxSelection().
    boxSelecting = false;
    boxKind = 0;
    firstCorner = secondCorner = QPoint(-1, -1);
    if (threeDrawClass_c* window = registeredWindowOf(owningViewer())) window->repaint();
    update();
}

void PlastorBubbleView::drawSelectionBand(const QPoint& at)
{
    // Nothing to draw until the press has set the first corner.
    if (firstCorner.x() < 0) return;
    const auto [c0, r0, c1, r1] = bandPixels(*this, firstCorner, secondCorner, at);
    const int bw = getStore() ? getStore()->getWidth() : 0;
    // The band is drawn afresh over a cleared overlay (no XOR drawing here).
    clearOverlay();
    QPainter* p = overlayPainter();
    if (!p) return;
    p->setPen(QPen(Qt::white, 1));
    // Kind 0 is asked for whatever boxKind is, so a band across the seam is still shown, in two
    // parts.
    for (const auto& box : boxesForSelection(c0, r0, c1, r1, getRotation(), bw, 0))
        drawBubbleBox(p, box[0], box[1], box[2], box[3]);
    update();
}

// ---- mouse and keys

bool PlastorBubbleView::inZoomButtonArea(const QPoint& at) const
{
    // The button areas count only in a zoom window that is in target mode; elsewhere the same
    // positions are ordinary picture. The bounds are inclusive, so (50, 198) is a hit and (51,
    // 198) is not.
    if (!isZoomWindow() || !targetMode) return false;
    const bool inArrows = at.x() >= 1 && at.x() <= 50 && at.y() >= 129 && at.y() <= 198;
    const bool inNext = at.x() >= 140 && at.x() <= 189 && at.y() >= 140 && at.y() <= 189;
    return inArrows || inNext;
}

void PlastorBubbleView::mousePressEvent(QMouseEvent* event)
{
    // Set before any early return, so the flag follows the button even while playing or over the
    // zoom buttons.
    mouseDown = true;
    if (playing) return;
    if (!isZoomWindow())
        if (BubbleViewer* viewer = owningViewer()) viewer->activate();
    const QPoint at = event->position().toPoint();
    if (inZoomButtonArea(at)) return;
    pressPosition = at;
    if (event->button() == Qt::LeftButton) {
        // The press closes the zoom window and the matching release opens it again at the new
        // position.
        if (targetMode && !isZoomWindow()) {
            closeZoomWindow();
        } else if (!isPickEnabled() && !boxSelecting && !targetMode) {
            // The drag cursor while the picture is dragged.
            if (joinedCursorStack)
                joinedCursorStack->pushClosedHandCursor();
            else
                setCursor(Qt::ClosedHandCursor);
        }
        // Returning here keeps the press from the base class, which would otherwise handle it as
        // well.
        if (boxSelecting) {
            firstCorner = at;
            // The rubber band takes the press, not the panning.
            setLastMousePosition(at.x(), at.y());
            return;
        }
        if (!targetMode) {
            // A label of the active measurement may be dragged from here.
            if (AnnotationEnd* end = labelAt(at.x(), at.y())) {
                // movingLabel is set only when the label belongs to the viewer's active
                // annotation; labels of other annotations are left to the base's handling. The
                // release ends the drag.
                BubbleViewer* viewer = owningViewer();
                Annotation* active = viewer ? viewer->getActiveAnnotation() : nullptr;
                if (active && end->owner == active) movingLabel = end;
            }
        }
        // While identifying, a left click only moves the zoom window.
        if (targetMode && !isZoomWindow()) {
            setLastMousePosition(at.x(), at.y());
            return;
        }
    } else if (event->button() == Qt::RightButton && !isZoomWindow()) {
        popUpMenuAt(at);
    }
    TvBubbleView::mousePressEvent(event);
}

void PlastorBubbleView::mouseReleaseEvent(QMouseEvent* event)
{
    mouseDown = false;
    if (playing) return;
    const QPoint at = event->position().toPoint();
    // What lands on the zoom window's buttons is theirs, the release too.
    if (inZoomButtonArea(at)) return;
    if (event->button() == Qt::LeftButton && !isPickEnabled() && !targetMode) {
        // Undoes the hand cursor of the press in the same way it was set: by a pop on a joined
        // stack, otherwise by going back to the remembered pick cursor.
        if (joinedCursorStack)
            joinedCursorStack->popCursor();
        else
            useCursor(cursorIndex);
    }
    if (event->button() == Qt::LeftButton) {
        // In target mode a left release in the zoom window identifies the target, while in the
        // main view it places the zoom window. The right button below passes true to
        // identifyTarget() instead of false.
        if (targetMode && !isDragGuardRunning()) {
            if (isZoomWindow()) {
                TargetPos pick = makePickAt(at.x(), at.y());
                identifyTarget(pick, false);
            } else {
                setLastMousePosition(at.x(), at.y());
                showZoomWindow();
            }
        } else if (boxSelecting && firstCorner.x() >= 0) {
            // The corner test ignores a release that had no press in the view since the selection
            // began.
            finishBoxSelection(at);
        }
    } else if (event->button() == Qt::RightButton && targetMode) {
        TargetPos pick = makePickAt(at.x(), at.y());
        identifyTarget(pick, true);
    }
    if (movingLabel) endLabelDrag();
    TvBubbleView::mouseReleaseEvent(event);
}

// Turns the camera towards the scanned point under the pointer. The view stays as it is when there
// is no scan, the pixel lies outside it, or the point has zero length and so gives no direction.
void PlastorBubbleView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    int column = 0, row = 0;
    if (!windowToBubblePixel(at.x(), at.y(), column, row)) return;
    BubbleViewer* viewer = owningViewer();
    WZCImage* scan = viewer ? viewer->getScanImage() : nullptr;
    Vector point;
    // The size checks come before getPointD(), so it is not called with a column or row past the
    // end of the scan.
    if (!scan || column >= scan->getSizeX() || row >= scan->getSizeY() || !scan->getPointD(column, row, point) ||
        vectorLength(point) <= 0)
        return;
    lookAtFromScanner(scanToWorld(point));
}

void PlastorBubbleView::keyReleaseEvent(QKeyEvent* event)
{
    if (playing) return;
    // Qt also sends release events while a held key repeats; without the auto-repeat test the zoom
    // window would close with Ctrl still down.
    if (event->key() == Qt::Key_Control && !event->isAutoRepeat()) {
        if (isZoomWindow()) {
            // Either window of the pair may receive the key, so the zoom window asks its owner to
            // close it. While the owner is in target mode it stays open.
            if (PlastorBubbleView* owner = getZoomOwner(); owner && !owner->targetMode) owner->closeZoomWindow();
        } else if (!targetMode) {
            closeZoomWindow();
        }
    }
    TvBubbleView::keyReleaseEvent(event);
}

// Ends picking, target mode and box selection in this view and in its partner, whichever of the
// two gets the call: a zoom window also ends its owner's modes, and an owner those of its zoom
// window.
void PlastorBubbleView::escapeModes()
{
    auto endTargetMode = [](PlastorBubbleView* view) {
        view->cancelPick();
        if (VxCursor* stack = stackOfViewer(view->owningViewer())) {
            stack->reset();
            stack->applyTop();
        }
        view->targetMode = false;
    };
    if (isZoomWindow()) {
        if (PlastorBubbleView* owner = getZoomOwner()) {
            endTargetMode(owner);
            owner->closeZoomWindow();
        }
    } else if (zoomView) {
        // The zoom view's modes are ended first, while zoomView still refers to it;
        // closeZoomWindow() comes after.
        endTargetMode(zoomView);
        closeZoomWindow();
    }
    cancelPick();
    if (VxCursor* stack = stackOfViewer(owningViewer())) {
        stack->reset();
        stack->applyTop();
    }
    boxKind = 0;
    targetMode = false;
    boxSelecting = false;
    firstCorner = secondCorner = QPoint(-1, -1);
    // A view on a stack shows the stack's default again.
    if (!joinedCursorStack) useCursor(1);
}

// The viewer's window is held as a bare address and only compared with the open windows, not used
// through the pointer. An address that is not in the list gives null, as do a missing viewer and a
// missing window.
threeDrawClass_c* registeredWindowOf(BubbleViewer* viewer)
{
    void* window = viewer ? viewer->getWindow() : nullptr;
    if (!window) return nullptr;
    for (threeDrawClass_c* known : allThreeDrawWindows())
        if (known == window) return known;
    return nullptr;
}

// The service may be unset, and it is asked only for a viewer whose window is registered. The
// shared cursors are built before a stack is handed out, so a caller can push one at once.
VxCursor* cursorStackOfViewer(BubbleViewer* viewer)
{
    auto f = bubbleMeasuringServices().cursorStack;
    VxCursor* stack = registeredWindowOf(viewer) && f ? f(viewer) : nullptr;
    if (stack) buildSharedCursors();
    return stack;
}

// Lets the user draw an outline in a nested event loop and returns its vertices as bubble pixels
// (column, row, 0). The result is empty after a cancel; with three vertices or more in a main
// view, the outline is also passed on to make a cloud in the model window.
std::vector<Vector> PlastorBubbleView::capturePolygon()
{
    // The pick has to watch the widget that is actually shown, which is the overlay's while the
    // model is painted over the panorama.
    QWidget* target = isModelOverlayPainting() && overlayWidget ? overlayWidget : static_cast<QWidget*>(this);
    BubbleViewer* viewer = owningViewer();
    VxCursor* stack = stackOfViewer(viewer);
    std::vector<Vector> outline;
    {
        // The model's GL frame as it is shown, taken before the band's
        // overlay covers it: the frame leaves its alpha clear, and the window
        // shows it opaque.
        QImage shown;
        if (auto* gl = qobject_cast<QOpenGLWidget*>(target)) {
            shown = gl->grabFramebuffer();
            // Only the format label changes, not the pixels: each pair has the same 32-bit layout,
            // with the alpha byte ignored afterwards.
            if (shown.format() == QImage::Format_ARGB32_Premultiplied || shown.format() == QImage::Format_ARGB32)
                shown.reinterpretAsFormat(QImage::Format_RGB32);
            else if (shown.format() == QImage::Format_RGBA8888_Premultiplied || shown.format() == QImage::Format_RGBA8888)
                shown.reinterpretAsFormat(QImage::Format_RGBX8888);
        }
        // The filter lives only in this inner block, so it is gone before the cloud is made and
        // the windows are repainted.
        BoxEventWidget filter(target, target, "lineEvent");
        if (!shown.isNull() && filter.overlay() != nullptr) filter.overlay()->setBackdrop(shown);
        target->setMouseTracking(true);
        if (stack) stack->pushCrossCursor();
        // The nested loop handles other events too, and one of them may delete this view. In that
        // case the method returns at once, without touching its members.
        const QPointer<PlastorBubbleView> alive(this);
        runPickLoop();
        if (!alive) return outline;
        // Once the loop is over every event passes again.
        filter.finished = true;
        if (filter.escaped) {
            showStatusMessage("2D Picking canceled");
        } else {
            for (const QPoint& vertex : filter.vertices()) {
                std::cout << vertex.x() << " " << vertex.y() << std::endl;
                int column = 0, row = 0;
                windowToBubblePixel(vertex.x(), vertex.y(), column, row);
                outline.push_back(Vector(column, row, 0));
            }
        }
    }
    // One or two vertices make no area, so only the message appears, but the caller still gets
    // them back. A zoom window's outline is returned without making a cloud.
    if (!outline.empty() && outline.size() < 3) {
        showStatusMessage("needs more than two vertices");
    } else if (!outline.empty() && !isZoomWindow()) {
        if (threeDrawClass_c* window = registeredWindowOf(viewer)) {
            cloudFromImageOutline(window, outline, viewer->getScanImage());
            window->repaint();
        }
        update();
    }
    // Reached after a cancel, a short outline and a finished one alike, so the cross cursor does
    // not outlast the pick.
    if (stack) {
        stack->reset();
        stack->applyTop();
    }
    return outline;
}
