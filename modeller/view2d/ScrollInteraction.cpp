/*
 * Turns mouse, key and context menu input on a view into work on its whole family, meaning the
 * root view and its children. Menu choices and most Control shortcuts meet in
 * linkCallScrollWindow, which mainly sets mode flags; the mouse handlers read those flags to
 * decide whether a drag pans or draws a rubber band and what a click does. A finished band is
 * stored in the root's partials and copied from there into the children. A menu choice carries no
 * index of its own, so the highlight hook has to run before the choice hook. The highlighted
 * entry, the Control and Shift states and the positions printed last are shared by all views.
 */
#include "ScrollInteraction.h"

#include "Scroll.h"

#include "modeller/shell/GenericContextMenu.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// Full index of the menu entry highlighted last. It stays -1 until the first highlight, and a
// choice made with -1 only reaches the error message in linkCallScrollWindow.
int highlighted = -1;
// The highlight request held while Alt is down.
bool heldHighlightRequest = false;

// The cursor of target identification for a target kind 0-4: a ring with
// the kind's mark, hot spot (6, 5); any other kind the plain cross.
QCursor targetCursor(int kind)
{
    if (kind < 0 || kind > 4)
        return QCursor(Qt::CrossCursor);
    QPixmap picture(13, 11);
    picture.fill(Qt::transparent);
    QPainter paint(&picture);
    paint.setPen(Qt::black);
    paint.drawEllipse(1, 0, 10, 10);
    // The arms grow with the kind: kind 0 leaves just the centre point, while kind 3 draws from
    // (6, 2) to (6, 8) and from (3, 5) to (9, 5). Kind 4 still fits inside the ring.
    paint.drawLine(6, 5 - kind, 6, 5 + kind);
    paint.drawLine(6 - kind, 5, 6 + kind, 5);
    paint.drawPoint(6, 5);
    paint.end();
    return QCursor(picture, 6, 5);
}

scroll_c* rootOf(scroll_c* view)
{
    while (view && view->getScrollParent())
        view = view->getScrollParent();
    return view;
}

// Every view of the family, the root first.
std::vector<scroll_c*> familyOf(scroll_c* view)
{
    // Goes one level deep, which suffices because the child views created below are attached to
    // the root even when a child asks for them. A null view gives an empty list. The list is a
    // copy of the pointers, so it must not be kept across the deletion of a view.
    std::vector<scroll_c*> family;
    scroll_c* root = rootOf(view);
    if (!root)
        return family;
    family.push_back(root);
    for (scroll_c* child : root->getChildren())
        family.push_back(child);
    return family;
}

void rotateFamily(scroll_c* view, int direction)
{
    for (scroll_c* v : familyOf(view)) {
        // A view with a source object is composed through the accessor path and needs the matching
        // rotation; the others read the 16-bit array. Turning the whole family keeps its views in
        // the same orientation.
        if (v->source)
            v->rotateImage2(direction);
        else
            v->rotateImage(direction);
    }
}

}  // namespace

PopFunctionList& scrollMenuEntries()
{
    // Built once, on the first call. The position in this list is the menu index that
    // scrollMenuFilter and linkCallScrollWindow use, and the empty separator texts count too (3,
    // 5, 8, 11 and 15), so inserting an entry shifts every number after it in both functions.
    static PopFunctionList entries = [] {
        PopFunctionList list;
        for (const char* text : {"Select &Partial\t\t\tCtrl P", "Create &Child Window\t\t\tCtrl C",
                                 "&Reset Partials\t\t\tCtrl R", "", "Optimise Contrast \t\t\tCtrl X", "",
                                 "Rotate Clockwise\t\t\tCtrl ->", "Rotate Anticlockwise\t\t\tCtrl <-", "",
                                 "Print &Local Coordinates\t\t\tCtrl L", "Print &World Coordinates\t\t\tCtrl W", "",
                                 "&Find Target\t\t\tCtrl F", "Identify &Targets (Man.)\t\t\tCtrl T",
                                 "Identify Tar&gets (Auto)\t\t\tCtrl R", "", "Show Intensity &Image\t\t\tCtrl I",
                                 "Show Range &Image\t\t\tCtrl I"})
            list.emplace_back(text);
        return list;
    }();
    return entries;
}

std::vector<int> scrollMenuFilter(const scroll_c& view)
{
    // Collects the indices to leave out, not those to show. A root scan view with no boxes, with
    // world coordinates, without automatic targets and with imageKind 0 gives {2, 14, 16}.
    std::vector<int> filtered;
    if (!view.isScanImage() && !view.isPointGridImage())
        return filtered;
    const scroll_c* parent = view.getScrollParent();
    const bool fullScaleChild = parent && parent->fullScaleChild == &view;
    if (fullScaleChild || view.isPlainImageFile()) {
        // Leaves out all 18 entries; the bound must follow the length of scrollMenuEntries.
        for (int i = 0; i < 18; ++i)
            filtered.push_back(i);
        return filtered;
    }
    const bool grid = view.isPointGridImage(), child = parent != nullptr;
    const auto add = [&](bool when, std::initializer_list<int> entries) {
        if (when)
            filtered.insert(filtered.end(), entries);
    };
    add(grid || child, {1});
    add(view.partials.count == 0, {2});
    // A separator goes with its group: 5 leaves with 4, and 8 with 6 and 7, so that no two
    // separators end up side by side.
    add(grid || child, {4, 5});
    add(child, {6, 7, 8});
    add(!view.hasWorldCoordinates(), {10});
    add(grid, {13, 14});
    add(!view.autoTargetsEnabled && !grid, {14});
    add(view.imageKind == 0, {16});
    add(view.imageKind == 1, {17});
    return filtered;
}

int linkCallScrollWindow(scroll_c* view, int menuIndex, int)
{
    if (!view) {
        std::cout << "linkCallScrollWindow ==> imge is NULL !!" << std::endl;
        return 1;
    }
    switch (menuIndex) {
    case 0:
    case 1:
        for (scroll_c* v : familyOf(view)) {
            // clearModes also resets selectingPartial, so the flag can only be set after it.
            v->clearModes();
            v->selectingPartial = true;
            v->drawingArea->setCursor(Qt::ArrowCursor);
            // Shift keeps the boxes already drawn.
            if (!scroll_c::shiftHeld) {
                v->partials.freeNodes(1);
                v->repaintArea();
            }
        }
        // Set after the loop because clearModes would reset it there. Only the view the entry was
        // chosen on gets the flag, and it is read there when the button is released.
        view->createChildOnRelease = menuIndex == 1;
        break;
    case 2:
        for (scroll_c* v : familyOf(view)) {
            v->clearModes();
            v->drawingArea->setCursor(Qt::OpenHandCursor);
            v->partials.freeNodes(1);
            // Has to follow clearModes, which resets this flag as well.
            v->partialChanged = true;
            v->repaintArea();
            v->refreshAfterEdit();
        }
        break;
    case 4: view->optimiseContrast(); break;
    case 6: rotateFamily(view, 0); break;
    case 7: rotateFamily(view, 1); break;
    case 9:
    case 10:
        for (scroll_c* v : familyOf(view)) {
            v->printCoordsMode = true;
            v->printWorldCoords = menuIndex == 10;
            // The first position printed after this choice therefore shows no distance.
            v->havePreviousPoint = false;
            v->drawingArea->setCursor(Qt::CrossCursor);
        }
        break;
    case 12:
        if (scroll_c* root = rootOf(view))
            root->findTarget();
        break;
    case 13:
        // Targets are picked at full scale.
        if (view->scale != 1.0)
            view->createChildForTargetID(0, 0);
        // The family is listed only now, after the full-scale child may have been made, so that
        // the new view can be put into target mode too.
        for (scroll_c* v : familyOf(view)) {
            v->clearModes();
            v->targetMode = true;
        }
        // The cursor tells the kind of target the next click identifies.
        if (scroll_c* root = rootOf(view)) {
            // The root's kind is used for every view so that the cursors agree. The base class
            // returns -1, which gives the plain cross.
            const QCursor cursor = targetCursor(root->getTargetType());
            for (scroll_c* v : familyOf(view))
                v->drawingArea->setCursor(cursor);
        }
        break;
    case 14: {
        std::string name;
        // The pair's two fixes are its ".1" and ".2" targets.
        if (view->getTargetPairName(name))
            view->automaticTargetFinder(name + ".1", name + ".2");
        break;
    }
    case 16:
    // One toggle serves both entries, because the filter hides 16 for imageKind 0 and 17 for
    // imageKind 1.
    case 17: view->toggleImageKind(); break;
    case 3:
    case 5:
    case 8:
    case 11:
    case 15: break;
    default:
        std::cout << "scroll_c::linkCallScrollWindow ==> ERROR! menuIndex = " << menuIndex << std::endl;
        break;
    }
    return 1;
}

void protFuncHiLite(scroll_c* view, int, int index)
{
    highlighted = index;
    // Both copies of the request have to go. If only the view's flag were cleared, releasing Alt
    // would bring the request back from the held copy.
    heldHighlightRequest = false;
    if (view)
        view->highlight.requested = false;
}

void protFunc(scroll_c* view)
{
    if (!view) {
        std::cout << "linkCallScrollWindow ==> imge is NULL !!" << std::endl;
        return;
    }
    linkCallScrollWindow(view, highlighted, -1);
}

void protFuncSubmenu(scroll_c* view, int subIndex)
{
    if (!view) {
        std::cout << "linkCallScrollWindow ==> imge is NULL !!" << std::endl;
        return;
    }
    linkCallScrollWindow(view, highlighted, subIndex);
}

int highlightedScrollMenuEntry() { return highlighted; }

void installScrollMenuHooks()
{
    // A set highlight hook marks the hooks as installed, so repeated calls change nothing. An
    // owner that is not a scroll_c becomes null in the casts below, and the functions called
    // accept null.
    ContextMenuOwnerHooks& hooks = scanWindowMenuHooks();
    if (hooks.highlight)
        return;
    hooks.highlight = [](QWidget* owner, QAction*, int fullIndex) {
        protFuncHiLite(dynamic_cast<scroll_c*>(owner), 0, fullIndex);
    };
    hooks.choice = [](QWidget* owner) { protFunc(dynamic_cast<scroll_c*>(owner)); };
    hooks.subChoice = [](QWidget* owner, int fullIndex) { protFuncSubmenu(dynamic_cast<scroll_c*>(owner), fullIndex); };
}

// ---- rubber band and partial boxes -----------------------------------------------------------

namespace {

void xorBox(scroll_c& view, const PartialBox_c& box)
{
    // Position and size are floored separately: x1 = 10.6 and x2 = 14.2 give left 10 and width 3.
    // The same box always gives the same rectangle, which matters because the band is removed by
    // drawing it a second time.
    view.overlay()->drawRect(QRect(int(std::floor(box.x1)), int(std::floor(box.y1)), int(std::floor(box.x2 - box.x1)),
                                   int(std::floor(box.y2 - box.y1))));
}

void repaintFamily(scroll_c* view)
{
    for (scroll_c* v : familyOf(view))
        v->repaintArea();
}

// The positions printed last (local and world), shared by every view.
Vector previousLocal, previousWorld;

}  // namespace

void scroll_c::drawBoundingBox(QPoint p, bool draw)
{
    // Takes the old band away while current still holds its corners; after current has changed, it
    // could no longer be found.
    if (draw && partialIsDrawn)
        xorBox(*this, *current);
    // The first call of a band fixes the corner that stays put. clearModes resets partialIsDrawn
    // and so lets the next call start a new band.
    if (!partialIsDrawn) {
        scrollAccX = scrollAccY = 0;
        boxStartX = p.x();
        boxStartY = p.y();
    }
    if (draw) {
        // The view follows a pointer beyond its edges.
        const int cx = contentsX(), cy = contentsY();
        // Scrolls only by the overshoot added since the last move. With cx = 0, a visible width of
        // 300 and p.x = 310, c is -10 and the view scrolls by 10. If the pointer then rests, p.x
        // is 320 with cx = 10, c is -10 again and nothing scrolls.
        if (p.x() - cx > visibleWidth()) {
            const int c = cx + visibleWidth() - p.x();
            setContentsPos(cx + (scrollAccX - c), contentsY());
            scrollAccX = c;
            p.setX(cx + visibleWidth());
        } else if (p.x() - cx < 0) {
            setContentsPos(cx + ((p.x() - cx) - scrollAccX), contentsY());
            scrollAccX = p.x() - cx;
            p.setX(cx);
        }
        if (p.y() - cy > visibleHeight()) {
            const int c = cy + visibleHeight() - p.y();
            // Reads contentsX() again instead of using cx, which dates from before the horizontal
            // scroll and would undo it.
            setContentsPos(contentsX(), cy + (scrollAccY - c));
            scrollAccY = c;
            p.setY(cy + visibleHeight());
        } else if (p.y() - cy < 0) {
            setContentsPos(contentsX(), cy + ((p.y() - cy) - scrollAccY));
            scrollAccY = p.y() - cy;
            p.setY(cy);
        }
    }
    // With draw false nothing above has limited the point, so this is the only lower bound a
    // parent's band gets.
    p.setX(std::max(p.x(), 0));
    p.setY(std::max(p.y(), 0));
    // A band without movement is one pixel wide and high.
    current->x1 = std::min(boxStartX, p.x());
    current->x2 = std::max(boxStartX, p.x());
    if (current->x1 == current->x2)
        current->x2 = boxStartX + 1;
    current->y1 = std::min(boxStartY, p.y());
    current->y2 = std::max(boxStartY, p.y());
    if (current->y1 == current->y2)
        current->y2 = boxStartY + 1;
    if (draw)
        xorBox(*this, *current);
    partialIsDrawn = true;
}

// The same band in fractional coordinates, used for the parent of a child in which the user drags
// with the left button. It shares current and partialIsDrawn with drawBoundingBox but keeps its
// own scroll remainders.
void scroll_c::drawBoundingBoxDble(double x, double y, bool draw)
{
    if (draw && partialIsDrawn)
        xorBox(*this, *current);
    if (!partialIsDrawn) {
        scrollAccXD = scrollAccYD = 0;
        boxStartXD = x;
        boxStartYD = y;
        // The integer corner is set as well: partialIsDrawn is shared, so drawBoundingBox could
        // continue this band and would otherwise measure from the start of an older one.
        boxStartX = int(x);
        boxStartY = int(y);
    }
    if (draw) {
        const double cx = contentsX(), cy = contentsY();
        // The band is held 2 pixels inside the edges. With a visible width of 300 and cx = 0, x =
        // 299 gives c = -1, scrolls by 1 and is moved back to 298.
        if (x - cx > visibleWidth() - 2) {
            const double c = cx + visibleWidth() - 2 - x;
            setContentsPos(int(cx + (scrollAccXD - c)), contentsY());
            scrollAccXD = c;
            x = cx + visibleWidth() - 2;
        } else if (x - cx < 2) {
            setContentsPos(int(cx + ((x - cx) - scrollAccXD)), contentsY());
            scrollAccXD = x - cx;
            x = cx + 2;
        }
        if (y - cy > visibleHeight() - 2) {
            const double c = cy + visibleHeight() - 2 - y;
            setContentsPos(contentsX(), int(cy + (scrollAccYD - c)));
            scrollAccYD = c;
            y = cy + visibleHeight() - 2;
        } else if (y - cy < 2) {
            setContentsPos(contentsX(), int(cy + ((y - cy) - scrollAccYD)));
            scrollAccYD = y - cy;
            y = cy + 2;
        }
    }
    x = std::max(x, 0.0);
    y = std::max(y, 0.0);
    current->x1 = std::min(boxStartXD, x);
    current->x2 = std::max(boxStartXD, x);
    if (current->x1 == current->x2)
        current->x2 = boxStartXD + 1;
    current->y1 = std::min(boxStartYD, y);
    current->y2 = std::max(boxStartYD, y);
    if (current->y1 == current->y2)
        current->y2 = boxStartYD + 1;
    if (draw)
        xorBox(*this, *current);
    partialIsDrawn = true;
}

void scroll_c::setPartialBoxDble(bool storeNew)
{
    // Only the root keeps the master list, so a child has to call this on its parent.
    if (scrollParent)
        return;
    if (partialIsDrawn)
        boxToImageDble(*current);
    if (storeNew) {
        // The list gets a box of its own because current is written again by the next band.
        auto* box = new PartialBox_c;
        box->assign(*current);
        partials.addTail(box);
        // Must come after addTail, since the children are filled from partials.
        updateChildrenPartials();
        refreshAfterEdit();
    }
    partialChanged = true;
}

void scroll_c::updateChildrenPartials()
{
    if (scrollParent)
        return;
    for (scroll_c* child : children) {
        // Each child's list is rebuilt from scratch, so calling this again does not double the
        // boxes.
        child->partials.freeNodes(1);
        for (Node<PartialBox_c>* node = partials.head; node; node = node->next) {
            const PartialBox_c* b = node->element;
            int sx1, sy1, sx2, sy2;
            bool clamped;
            // The corners go through source pixels because root and child can differ in scale and
            // offset. Unrotated, a corner at x = 50 in a root at scale 0.25 is source pixel 200,
            // which a full-scale child whose region starts at 100 shows at x = 100.
            get3DpixelDble(b->x1, b->y1, sx1, sy1, clamped);
            get3DpixelDble(b->x2, b->y2, sx2, sy2, clamped);
            auto* copy = new PartialBox_c;
            child->get2DpixelDble(sx1, sy1, copy->x1, copy->y1, clamped);
            child->get2DpixelDble(sx2, sy2, copy->x2, copy->y2, clamped);
            child->partials.addTail(copy);
        }
    }
}

void scroll_c::clearModes()
{
    // Flags that are still needed afterwards have to be read before this call, as the Escape key
    // does with temporaryChildOpen.
    selectingPartial = createChildOnRelease = targetMode = partialChanged = secondSelection = false;
    printCoordsMode = printWorldCoords = temporaryChildOpen = partialIsDrawn = false;
    if (overlay_)
        overlay_->clear();
}

void scroll_c::endModesOfFamily()
{
    // A band has to be stored before this runs, because setPartialBoxDble converts current only
    // while partialIsDrawn is set.
    for (scroll_c* v : familyOf(this)) {
        v->clearModes();
        v->drawingArea->setCursor(Qt::OpenHandCursor);
        v->repaintArea();
    }
}

// ---- child views -----------------------------------------------------------------------------

void scroll_c::createChildFromBox()
{
    if (scrollParent || !pixelAccessor)
        return;
    auto* child = new (std::nothrow) scroll_c(this, this);
    if (!child) {
        std::cout << "scroll_c::createChildFromBox ==> out of memory!" << std::endl;
        return;
    }
    child->imageKind = imageKind;
    // The region comes from the box's unrotated corners divided by the scale: ix1 = 50 and ix2 =
    // 150 at scale 0.5 give a region 200 wide starting at source pixel 100. This relies on
    // setPartialBoxDble having converted current first.
    child->attachImage(pixelAccessor, levelAccessor, source, source2, srcWidth, srcHeight,
                       int((current->ix2 - current->ix1) / scale), int((current->iy2 - current->iy1) / scale),
                       int(current->ix1 / scale), int(current->iy1 / scale), false);
    delete boxChild;
    boxChild = child;
    child->show();
}

void scroll_c::createChildForTargetID(int x, int y)
{
    if (isFullScaleChild() || !pixelAccessor)
        return;
    // A child hands the new view to its parent, which keeps the family one level deep.
    scroll_c* owner = scrollParent ? scrollParent : this;
    int sx, sy;
    bool clamped;
    // The region starts 100 pixels before this source pixel, but not below 0: pixel (250, 40)
    // gives a start of (150, 0). Near the top or left edge the pixel is therefore not in the
    // middle of the child.
    get3Dpixel(x, y, sx, sy, clamped);
    auto* child = new (std::nothrow) scroll_c(owner, owner);
    if (!child) {
        std::cout << "scroll_c::createChildForTargetID ==> out of memory!" << std::endl;
        return;
    }
    child->imageKind = imageKind;
    // The region may reach past the source's right or bottom edge.
    child->attachImage(pixelAccessor, levelAccessor, source, source2, srcWidth, srcHeight, 200, 200,
                       std::max(0, sx - 100), std::max(0, sy - 100), true);
    // The test at the top matters here: a full-scale child running this would delete itself.
    delete owner->fullScaleChild;
    owner->fullScaleChild = child;
}

void scroll_c::openMagnifier()
{
    if (isFullScaleChild() || imageKind == 2 || isPlainImageFile())
        return;
    controlHeld = true;
    // Marks the full-scale child as temporary, so that closeMagnifier knows it may delete it.
    temporaryChildOpen = true;
    const int px = drawingArea->lastX, py = drawingArea->lastY;
    createChildForTargetID(px, py);
    scroll_c* owner = scrollParent ? scrollParent : this;
    scroll_c* child = owner->fullScaleChild;
    if (!child)
        return;
    // The child shows 200 x 200 source pixels at full scale, so a larger window would gain
    // nothing.
    const int w = std::min(visibleWidth(), 200), h = std::min(visibleHeight(), 200);
    child->resizeWindow(w, h);
    child->resize(w, h);
    // Inside the visible part of the drawing area.
    int x = std::clamp(px - 100, contentsX(), std::max(contentsX(), contentsX() + visibleWidth() - w));
    // Centres the child on the pointer, then keeps it in view: with contentsY 0, a visible height
    // of 500 and h = 200, py = 450 asks for 350 and gets 300. The inner maximum keeps the upper
    // limit from falling below the lower one, which std::clamp requires.
    int y = std::clamp(py - 100, contentsY(), std::max(contentsY(), contentsY() + visibleHeight() - h));
    // move() takes coordinates of the child's parent widget, which need not be this view.
    const QPoint at = drawingArea->mapTo(child->parentWidget(), QPoint(x, y));
    child->move(at);
    child->show();
    child->raise();
    child->hideFrame();
    // A click in the child then prints its position, and the second flag lets Escape recognise it
    // as a magnifier.
    child->printCoordsMode = true;
    child->temporaryChildOpen = true;
}

void scroll_c::closeMagnifier()
{
    controlHeld = false;
    // Without a magnifier of this view nothing is deleted, so a full-scale child kept for target
    // identification survives the release of Control: entering target mode cleared this flag.
    if (!temporaryChildOpen)
        return;
    temporaryChildOpen = false;
    scroll_c* owner = scrollParent ? scrollParent : this;
    delete owner->fullScaleChild;
    owner->fullScaleChild = nullptr;
}

// ---- printing a position ---------------------------------------------------------------------

namespace {

void printPosition(scroll_c& view, int x, int y, bool world)
{
    int sx, sy;
    bool clamped;
    view.get3Dpixel(x, y, sx, sy, clamped);
    // Row by row over the whole source: pixel (30, 2) of a source 1000 wide has index 2030.
    const int index = sy * view.srcWidth + sx;
    bool ok = false;
    const Vector point = world ? view.getWorldPoint(index, ok) : view.getLocalPoint(index, ok);
    const int range = int(view.getRange(index));
    const int intensity = int(view.getIntensity(index));
    // Local and world positions are remembered separately. They are shared by all views while
    // havePreviousPoint belongs to one view, so a distance can start from a point printed in
    // another view.
    Vector& previous = world ? previousWorld : previousLocal;
    QString text;
    if (!ok) {
        text = QString::asprintf("Range: %d. Intensity: %d. Image Coords: [%d, %d]", range, intensity, sx, sy);
    } else if (view.havePreviousPoint) {
        const double dx = point.x - previous.x, dy = point.y - previous.y, dz = point.z - previous.z;
        const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        text = world ? QString::asprintf("World Pos'n: [%f, %f, %f]. Range: %d. Intensity: %d. Image Coords: [%d, "
                                         "%d]\nDist. from previous pos'n: %f.",
                                         point.x, point.y, point.z, range, intensity, sx, sy, distance)
                     : QString::asprintf("Local Pos'n: [%f, %f, %f]. Range: %d. Intensity: %d. Image Coords: [%d, "
                                         "%d]\nDist. from prev. pos'n: %f",
                                         point.x, point.y, point.z, range, intensity, sx, sy, distance);
    } else {
        text = QString::asprintf(world ? "World Position: [%f, %f, %f]. Range: %d. Intensity: %d. Image Coords: [%d, %d]"
                                       : "Local Pos'n: [%f, %f, %f]. Range: %d. Intensity: %d. Image Coords: [%d, %d]",
                                 point.x, point.y, point.z, range, intensity, sx, sy);
    }
    showStatusMessage(text.toUtf8().constData());
    // A pixel without a valid point leaves the previous one in place, so the next distance is
    // measured from the last valid point.
    if (ok) {
        previous = point;
        view.havePreviousPoint = true;
    }
}

}  // namespace

void scroll_c::printOut(int x, int y) { printPosition(*this, x, y, false); }

void scroll_c::printOutWorldCoords(int x, int y)
{
    // Other kinds of view print nothing here.
    if (isScanImage())
        printPosition(*this, x, y, true);
}

// ---- mouse -----------------------------------------------------------------------------------

namespace {

bool anySelectionMode(const scroll_c& view) { return view.selectingPartial || view.secondSelection; }
bool anyMode(const scroll_c& view)
{
    // Decides whether the hand cursors apply. Whether a drag pans or draws depends on the
    // selection modes alone.
    return anySelectionMode(view) || view.printCoordsMode || view.targetMode;
}

}  // namespace

void scroll_c::areaMousePress(QMouseEvent* event)
{
    setMouseTracking(true);
    const QPoint at = event->position().toPoint();
    // The press is kept in viewport coordinates: display coordinates shift as the view scrolls and
    // would falsify the drag distance.
    const QPoint inViewport = drawingArea->mapTo(viewport(), at);
    pressX = inViewport.x();
    pressY = inViewport.y();
    if (event->button() == Qt::RightButton) {
        mouseButton = 0;
        if (isScanImage() || isPointGridImage()) {
            showContextMenu(event->globalPosition().toPoint());
            setFocus();
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        // The codes are 1 for the left button, 4 for the middle one and 0 for everything else.
        mouseButton = event->button() == Qt::MiddleButton ? 4 : 0;
        return;
    }
    mouseButton = 1;
    if (isPicture()) {
        drawingArea->setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (!anyMode(*this))
        drawingArea->setCursor(Qt::ClosedHandCursor);
    if (printCoordsMode) {
        if (printWorldCoords)
            printOutWorldCoords(at.x(), at.y());
        else
            printOut(at.x(), at.y());
    }
    if (targetMode && isScanImage()) {
        TargetPos target;
        // Adds the start of the region: a click at x = 20 in a child starting at 150 gives 170.
        // The scale is not applied, so the target is used only by the full-scale child and by a
        // root at scale 1.
        target.x = float(childImageOffsetX + at.x());
        target.y = float(childImageOffsetY + at.y());
        // A full-scale child passes the target to its parent, and a root at scale 1 identifies it
        // directly. In any other view the click only opens a full-scale child, in which the target
        // is then picked.
        if (isFullScaleChild()) {
            scrollParent->idTarget(target, 0);
        } else if (scrollParent || scale != 1.0) {
            createChildForTargetID(at.x(), at.y());
            for (scroll_c* v : familyOf(this)) {
                v->clearModes();
                v->targetMode = true;
            }
        } else {
            idTarget(target, 0);
        }
    }
    setFocus();
}

void scroll_c::areaMouseMove(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QPoint inViewport = drawingArea->mapTo(viewport(), at);
    if (event->buttons() == Qt::NoButton) {
        if (isScanImage() || isPointGridImage())
            hoverAt(at.x(), at.y());
        return;
    }
    if (event->buttons() & Qt::LeftButton) {
        if (!anySelectionMode(*this)) {
            // The contents move against the pointer: with contentsX 50, a drag from 100 to 110
            // gives 40, so the picture follows the hand.
            setContentsPos(contentsX() + (pressX - inViewport.x()), contentsY() + (pressY - inViewport.y()));
            repaintArea();
        } else if (!isPicture()) {
            drawBoundingBox(at, true);
            if (scrollParent) {
                double px, py;
                getPosInParent(inViewport, px, py);
                // The parent follows the band without drawing it, because it is the parent that
                // stores the box on release. The fractional position loses less when the child is
                // zoomed in further than the parent.
                scrollParent->drawBoundingBoxDble(px, py, false);
            }
        }
    } else if (event->buttons() & Qt::MiddleButton) {
        setMouseTracking(true);
        if (isScanImage() && anySelectionMode(*this)) {
            drawBoundingBox(at, true);
            if (scrollParent)
                scrollParent->drawBoundingBox(getPosInParent(inViewport), false);
        }
    }
    // Each move is measured from the last one, so the next pan adds only the new movement.
    pressX = inViewport.x();
    pressY = inViewport.y();
}

void scroll_c::areaMouseRelease(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (isPicture()) {
            drawingArea->setCursor(Qt::OpenHandCursor);
        } else {
            if (targetMode)
                setFocus();
            if (!anyMode(*this))
                drawingArea->setCursor(Qt::OpenHandCursor);
            if (selectingPartial) {
                if (scrollParent) {
                    if (isScanImage())
                        scrollParent->setPartialBoxDble(true);
                } else {
                    // With the left button the band becomes either a stored box or a child view.
                    // The call is needed in both cases, because it also converts current for
                    // createChildFromBox.
                    setPartialBoxDble(!createChildOnRelease);
                    if (createChildOnRelease) {
                        createChildFromBox();
                        createChildOnRelease = false;
                    }
                }
                endModesOfFamily();
            } else if (secondSelection) {
                setPartialBoxDble(true);
                secondSelection = false;
            }
            if (highlight.requested) {
                highlight.resultCode = 5;
                unrotatePoint(highlight.x, highlight.y, highlight.resultX, highlight.resultY);
                // Rotations 0 and 2 give 5, rotations 1 and 3 give 4.
                highlight.orientation = rotation % 2 == 0 ? 5 : 4;
                refreshAfterEdit();
            }
        }
    } else if (event->button() == Qt::MiddleButton && isScanImage() && selectingPartial) {
        if (scrollParent) {
            scrollParent->setPartialBoxDble(true);
        } else {
            // The middle button does both in a root view: the box is stored and a child is opened
            // on it.
            setPartialBoxDble(true);
            createChildFromBox();
        }
        endModesOfFamily();
    }
    repaintFamily(this);
    mouseButton = 0;
}

void scroll_c::areaMouseDoubleClick(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint inViewport = drawingArea->mapTo(viewport(), event->position().toPoint());
    int sx, sy;
    bool clamped;
    get3DpixelFromViewport(inViewport.x(), inViewport.y(), sx, sy, clamped);
    bool ok = false;
    // Only ok matters here: a pixel without a world position is not reported. The base class
    // always answers false, so there a double click just takes the focus.
    getWorldPoint(sy * srcWidth + sx, ok);
    if (ok)
        pointDoubleClicked(QPoint(sx, sy));
    setFocus();
}

void scroll_c::areaWheel(QWheelEvent* event)
{
    if (targetMode) {
        cycleTargetType();
        event->accept();
        return;
    }
    // An ignored event goes on to the parent widget.
    event->ignore();
}

// ---- keys ------------------------------------------------------------------------------------

void scroll_c::keyPressEvent(QKeyEvent* event)
{
    const bool accessorPath = pixelAccessor != nullptr;
    const bool ctrl = controlHeld && imageKind != 2 && !isPlainImageFile();
    const int key = event->key();
    // Shortcuts bypass scrollMenuFilter, so an entry that must not run in some view needs its own
    // test below, as G and T have.
    auto run = [this](int entry) { linkCallScrollWindow(this, entry, -1); };
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: accessorPath ? resizeImage2(2.0) : resizeImage(2.0); break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: accessorPath ? resizeImage2(0.5) : resizeImage(0.5); break;
    case Qt::Key_Control:
        // Set here as well, because openMagnifier returns early for some views before setting it.
        controlHeld = true;
        openMagnifier();
        break;
    case Qt::Key_Shift: shiftHeld = true; break;
    case Qt::Key_Alt:
        // Alt suspends a highlight request; keyReleaseEvent puts it back.
        heldHighlightRequest = highlight.requested;
        highlight.requested = false;
        break;
    case Qt::Key_Up:
        if (targetMode)
            cycleTargetType();
        break;
    case Qt::Key_F12: startMeasuring(); break;
    case Qt::Key_Escape: {
        // endModesOfFamily clears all three modes tested here, so only the first matching branch
        // runs.
        if (selectingPartial) {
            endModesOfFamily();
            refreshAfterEdit();
        }
        if (printCoordsMode) {
            // Saved first, because endModesOfFamily clears it.
            const bool magnifier = temporaryChildOpen;
            endModesOfFamily();
            refreshAfterEdit();
            if (magnifier) {
                scroll_c* owner = scrollParent ? scrollParent : this;
                // Another view can delete the magnifier at once. The magnifier cannot delete
                // itself while it is still handling the key.
                if (owner->fullScaleChild && owner->fullScaleChild != this) {
                    delete owner->fullScaleChild;
                    owner->fullScaleChild = nullptr;
                } else if (scrollParent) {
                    // The magnifier itself: it goes once the event is handled.
                    deleteLater();
                    return;
                }
            }
        }
        if (targetMode) {
            endModesOfFamily();
            refreshAfterEdit();
            // Runs only when target mode is left with Escape.
            storeTargetList("target.tgt");
            if (scrollParent)
                deleteLater();
        }
        break;
    }
    default:
        if (!ctrl)
            break;
        switch (key) {
        case Qt::Key_C: run(1); break;
        case Qt::Key_F: run(12); break;
        case Qt::Key_G:
            if (!isPointGridImage())
                run(14);
            break;
        case Qt::Key_I: run(16); break;
        case Qt::Key_L: run(9); break;
        case Qt::Key_P: run(0); break;
        case Qt::Key_R: run(2); break;
        case Qt::Key_T:
            if (!isPointGridImage())
                run(13);
            break;
        case Qt::Key_W: run(10); break;
        case Qt::Key_X: run(4); break;
        case Qt::Key_Left: run(7); break;
        case Qt::Key_Right: run(6); break;
        default: break;
        }
        break;
    }
    event->accept();
}

void scroll_c::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control) {
        // The full-scale child got the key release itself, so it is deleted later; closeMagnifier
        // would delete it in the middle of its own event.
        if (isFullScaleChild()) {
            controlHeld = false;
            deleteLater();
        } else {
            closeMagnifier();
        }
    } else if (event->key() == Qt::Key_Shift) {
        shiftHeld = false;
    } else if (event->key() == Qt::Key_Alt) {
        highlight.requested = heldHighlightRequest;
    }
    event->accept();
}
