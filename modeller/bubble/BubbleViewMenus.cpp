// The modelling bubble view's pop-up menus, its Control shortcuts, the
// coordinate print-out and the view-wide actions the menus start.

#include "modeller/bubble/BubbleViewer.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/bubble/BubbleMeasuring.h"
#include "modeller/bubble/BubbleViewSupport.h"
#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/support/VxCursor.h"
#include "modeller/shell/BrowserEntries.h"
#include "modeller/shell/GenericContextMenu.h"
#include "modeller/shell/MeasurementLogText.h"
#include "modeller/shell/PopFunction.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/images/WZCImage.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <iostream>

namespace {

// The view menu's full list (24 entries; an empty text is a separator) and
// the label menu's (5), built once and shared by every view.
PopFunctionList& viewMenuList()
{
    // The order of these texts is a contract: viewMenuFilter, viewMenuDisabled and
    // linkCallBubbleWindow refer to entries by their position, separators included. "Optimise
    // Contrast" is 4 and "Hide Targets" is 23. An entry inserted in the middle shifts the later
    // numbers in all three.
    static PopFunctionList list = [] {
        PopFunctionList l;
        for (const char* text :
             {"Select &Partial", "Create &Child Window", "&Reset Partials", "", "Optimise Contrast", "",
              "Print &Local Coordinates", "Print &World Coordinates", "", "Identify &Targets", "&Find Targets",
              "Save Current View as PNG", "", "Rotate", "Switch to Flat View", "Switch to Bubble View",
              "Show Modelled Objects", "Hide Modelled Objects", "", "Clear Active Measurement",
              "Show All Annotations", "Hide All Annotations", "Show Targets", "Hide Targets"})
            l.emplace_back(text);
        return l;
    }();
    return list;
}

PopFunctionList& labelMenuList()
{
    // The positions are the case numbers in the label branch of linkCallBubbleWindow, from 0 for
    // "Move Label" to 4 for "Text Colour".
    static PopFunctionList list = [] {
        PopFunctionList l;
        for (const char* text : {"Move Label", "Larger Text", "Smaller Text", "Format Font", "Text Colour"})
            l.emplace_back(text);
        return l;
    }();
    return list;
}

// The highlighted entry of the last menu, shared by every bubble view.
int highlightedEntry = -1;

bool isRegistrationTask() { return browserCurrentTask() == "Registration"; }

// The previous printed point, one for every bubble view.
Vector previousPrintedPoint;

}  // namespace

// Connects the shared hooks to this class. A menu reports in two steps: the highlight hook stores
// the entry's full index, and the choice hook then hands that index to the view owning the menu.
// Hooks already set are kept, so a second call changes nothing.
bool PlastorBubbleView::installMenuHooks()
{
    BubbleViewHooks& hooks = bubbleViewHooks();
    if (!hooks.menuHighlight)
        hooks.menuHighlight = [](QWidget*, int fullIndex) { highlightedEntry = fullIndex; };
    if (!hooks.menuChoice)
        hooks.menuChoice = [](QWidget* owner) {
            auto* view = qobject_cast<PlastorBubbleView*>(owner);
            if (!view) {
                std::cout << "linkCallBubbleWindow ==> imge is NULL !!" << std::endl;
                return;
            }
            view->linkCallBubbleWindow(highlightedEntry, -1);
        };
    if (!hooks.drawMarks) hooks.drawMarks = &PlastorBubbleView::drawViewMarks;
    return true;
}

// A zoom window has no viewer of its own, so the question is passed to the view it was opened from
// until one with its own mask source is reached. The result can be null, and callers check for
// that.
BubbleViewer* PlastorBubbleView::owningViewer() const
{
    if (const PlastorBubbleView* owner = getZoomOwner()) return owner->owningViewer();
    // The viewer made this view and handed itself over as the mask source.
    return const_cast<BubbleViewer*>(maskSource);
}

bool PlastorBubbleView::isChildView()
{
    if (isZoomWindow()) return true;
    const BubbleViewer* viewer = owningViewer();
    return viewer && viewer->isChild();
}

// Menus are built on first use and only once. A zoom window gets none, so its menu pointers stay
// null. The lists are handed over by address, which works because they are static and outlive the
// views.
void PlastorBubbleView::setUpMenus()
{
    if (isZoomWindow() || menus[0]) return;
    menus[0] = new GenericContextMenu(this, &viewMenuList(), nullptr);
    menus[1] = new GenericContextMenu(this, &labelMenuList(), nullptr);
    menus[1]->regenerate(true);
}

// Returns the view menu for 0 and the label menu for 1, building them if needed. Other numbers,
// and any number in a zoom window, give null.
GenericContextMenu* PlastorBubbleView::getMenu(int which) const
{
    if (which < 0 || which > 1) return nullptr;
    const_cast<PlastorBubbleView*>(this)->setUpMenus();
    return menus[which];
}

// Returns the full-list positions to leave out of the view menu, worked out afresh at each pop-up
// from the projection, the task and what is shown. Paired entries such as 20 and 21 depend on the
// same flag with opposite sense, so just one of the two is offered.
std::vector<int> PlastorBubbleView::viewMenuFilter()
{
    std::vector<int> hidden;
    const bool flat = isFlatView();
    const bool child = isChildView();
    const bool registration = isRegistrationTask();
    BubbleViewer* viewer = owningViewer();
    auto hide = [&](int index, bool when) {
        if (when) hidden.push_back(index);
    };
    // A child window can be started only from the flat picture of a top-level viewer.
    hide(1, !flat || child);
    hide(2, !viewer || viewer->getBoxes().empty());
    hide(4, child);
    // The separator after the contrast entry goes with it, otherwise two separators would stand
    // together in a child view.
    hide(5, child);
    // World coordinates mean nothing for a single scan shown in its own
    // frame.
    bool noWorld = false;
    // Only a registered window that is not a model window reaches this test. There the world entry
    // stays if the scan has a transform; the matrix itself is not used, just whether getTransform
    // succeeded.
    if (auto isModel = bubbleMeasuringServices().isModelWindow;
        registeredWindowOf(viewer) && isModel && !isModel(viewer)) {
        double m[16];
        WZCImage* scan = viewer->getScanImage();
        noWorld = !(scan && scan->getTransform(m));
    }
    hide(7, noWorld);
    hide(9, !registration);
    hide(10, true);
    hide(13, !flat);
    hide(14, flat);
    WZCImage* scan = viewer ? viewer->getScanImage() : nullptr;
    // The way back to the bubble projection is offered only in the flat view, and not when the
    // scan's checkAngularRange returns true.
    hide(15, !flat || (scan && scan->checkAngularRange()));
    const bool overlay = isModelOverlayOn();
    // Neither overlay entry is offered in the flat view; otherwise the one that would change the
    // present state is.
    hide(16, flat || overlay);
    hide(17, flat || !overlay);
    hide(20, annotationsShown);
    hide(21, !annotationsShown);
    hide(22, !registration || targetsShown);
    hide(23, !registration || !targetsShown);
    return hidden;
}

// Returns the entries that stay visible but cannot be chosen. Clearing needs an active measurement
// in either the viewer or the store, and the two annotation entries need a store with at least one
// annotation.
std::vector<int> PlastorBubbleView::viewMenuDisabled()
{
    BubbleViewer* viewer = owningViewer();
    AnnotationStore* store = nullptr;
    if (auto f = bubbleMeasuringServices().annotationStore; f && registeredWindowOf(viewer)) store = f(viewer);
    std::vector<int> disabled;
    const bool measuring = (viewer && viewer->getActiveAnnotation()) || (store && store->getActiveAnnotation());
    if (!measuring) disabled.push_back(19);
    if (!store || store->count() == 0) {
        disabled.push_back(20);
        disabled.push_back(21);
    }
    return disabled;
}

// Opens the label menu over a label, if annotations are shown, and the view menu elsewhere.
// Returns 1 or 0 accordingly, or -1 where the view has no menus. activeMenu must be set before the
// menu opens, as linkCallBubbleWindow reads it to know which list the index belongs to.
int PlastorBubbleView::popUpMenuAt(const QPoint& position)
{
    setUpMenus();
    if (!menus[0]) return -1;
    if (BubbleThreeD* overlay = getModelOverlay()) overlay->requestVisibleMarks();
    activeMenu = annotationsShown && labelAt(position.x(), position.y()) ? 1 : 0;
    GenericContextMenu* menu = menus[activeMenu];
    if (activeMenu == 0) {
        // The view menu's entries depend on the present state, so they are set again at each
        // pop-up. The label menu is the same each time and was generated once in setUpMenus.
        menu->setDisabledEntries(viewMenuDisabled());
        const std::vector<int> hidden = viewMenuFilter();
        menu->setFilter(int(hidden.size()), hidden.data());
    }
    menu->popUpMenu(mapToGlobal(position));
    setFocus();
    return activeMenu;
}

// Carries out the chosen entry. The index counts in the full list, hidden entries and separators
// included, so the filter does not shift the cases. An index of -1 means nothing was highlighted.
void PlastorBubbleView::linkCallBubbleWindow(int index, int)
{
    // Reset before the early return, so a menu closed without a choice does not leave the view
    // believing a button is still held.
    mouseDown = false;
    if (index == -1) return;
    // The modes an entry starts show their cursors on this view: it joins
    // its scan's cursor stack when the user first chooses from its menus.
    registerViewWithCursorStack();
    BubbleViewer* viewer = owningViewer();
    if (activeMenu == 1) {
        switch (index) {
        case 0: moveLabel(); break;
        case 1:
        case 2: {
            std::string error;
            AnnotationStore* store = nullptr;
            if (auto f = bubbleMeasuringServices().annotationStore; f && registeredWindowOf(viewer)) store = f(viewer);
            // Entry 1 enlarges the text by 2 and entry 2 reduces it by 2. The store is null
            // outside a registered window.
            resizeLabelTextAt(pressPosition.x(), pressPosition.y(), index == 1 ? 2 : -2, store, error);
            break;
        }
        case 3: chooseLabelFont(); break;
        case 4: chooseLabelColour(); break;
        default: break;
        }
        return;
    }
    switch (index) {
    case 0: startBoxSelection(0); break;
    case 1: startBoxSelection(1); break;
    case 2:
        if (viewer) viewer->clearBoxesAll();
        break;
    case 3:
    case 5:
    case 8:
    case 12:
    case 18: break;
    case 4: optimiseContrast(); break;
    case 6: startPrintingCoordinates(false); break;
    case 7: startPrintingCoordinates(true); break;
    case 9: startTargetIdentification(); break;
    case 10:
        if (viewer) viewer->fitTargetPlatesAll();
        break;
    case 11: saveViewAsPngChosen(); break;
    case 13: rotateFlatView(); break;
    case 14: switchProjection(false); break;
    case 15: switchProjection(true); break;
    // The argument means hide, not show: entry 16 passes false to bring the modelled objects up,
    // and entry 17 passes true to take them away.
    case 16: toggleModelOverlay(false); break;
    case 17: toggleModelOverlay(true); break;
    case 19:
        if (viewer) viewer->discardActiveAnnotations();
        update();
        break;
    case 20:
    case 21:
        // The recorded label boxes are dropped with the switch, so none is left over from the
        // previous state.
        annotationsShown = index == 20;
        clearLabels();
        update();
        break;
    case 22:
    case 23:
        targetsShown = index == 22;
        update();
        break;
    default:
        std::cout << "PlastorBubbleView::linkCallBubbleWindow ==> ERROR! menuIndex = " << index << std::endl;
        break;
    }
}

// Returns true when the key was used, so the caller can pass other keys on. The shortcuts run the
// same actions as the view menu, but without its filter: Control+C starts a child box even where
// the menu hides that entry.
bool PlastorBubbleView::handleShortcut(int key)
{
    if (!isControlHeld()) return false;
    registerViewWithCursorStack();
    BubbleViewer* viewer = owningViewer();
    switch (key) {
    case Qt::Key_C: startBoxSelection(1); return true;
    case Qt::Key_P: startBoxSelection(0); return true;
    case Qt::Key_R:
        if (viewer) viewer->clearBoxesAll();
        return true;
    case Qt::Key_L: startPrintingCoordinates(false); return true;
    case Qt::Key_W: startPrintingCoordinates(true); return true;
    case Qt::Key_X: optimiseContrast(); return true;
    default: return false;
    }
}

// ---- view-wide actions

void PlastorBubbleView::rotateFlatView()
{
    // Moves two steps on in a cycle of four: 0 becomes 2 and 2 becomes 0, while 1 and 3 change
    // places. Choosing it twice gives the first rotation again.
    setRotation((getRotation() + 2) & 3);
    markSampleMapStale();
    renderImage();
    update();
}

// Switches to the bubble projection for true and to the flat picture for false. The model overlay
// is hidden before going flat, and a rotation made in the flat view is reset on the way back. The
// sample map is marked stale before renderImage, which must not draw with the map of the old
// projection.
void PlastorBubbleView::switchProjection(bool perspective)
{
    if (!perspective) toggleModelOverlay(true);
    setViewMode(perspective ? 0 : 1);
    if (perspective) setRotation(0);
    visibleColumnsChanged(1, 0, getStore() ? getStore()->getWidth() : 0);
    markSampleMapStale();
    setFullResolutionPending();
    renderImage();
    update();
}

void PlastorBubbleView::optimiseContrast()
{
    // A bubble file steps through its contrast presets; a picture built
    // from the scan is filled again through the scan's grey table stretched
    // over its intensities, and its greys then over what is in view.
    const BubbleStore* store = getStore();
    // A store counts as built from the scan unless it is mapped and has a version above 0. Without
    // a store this is false, and both stretching steps are skipped.
    const bool fromScan = store && !(store->isMapped() && store->getVersionRead() > 0);
    if (!isZoomWindow())
        if (BubbleViewer* viewer = owningViewer()) {
            // The table must be stretched before refreshPicture, which fills the picture through
            // it. The limits 0.01 and 0.99 are the ends of the stretch.
            if (WZCImage* scan = viewer->getScanImage(); scan && fromScan) scan->stretchDisplayLookupTable(0.01, 0.99);
            viewer->refreshPicture();
        }
    if (fromScan) stretchPaletteToView();
    renderImage();
    update();
    if (threeDrawClass_c* window = registeredWindowOf(owningViewer())) window->repaint();
}

// Turns printing on in the top viewer's view and in those of its children together, so the next
// click may fall in any of them. A child first goes up to its parent to find the others. A zoom
// window changes just itself.
void PlastorBubbleView::startPrintingCoordinates(bool world)
{
    std::vector<PlastorBubbleView*> views{this};
    if (BubbleViewer* viewer = owningViewer(); viewer && !isZoomWindow()) {
        BubbleViewer* top = viewer->isChild() ? viewer->getParentViewer() : viewer;
        views.clear();
        if (auto* v = qobject_cast<PlastorBubbleView*>(top->getView())) views.push_back(v);
        for (BubbleViewer* child : top->getChildViewers())
            if (auto* v = qobject_cast<PlastorBubbleView*>(child->getView())) views.push_back(v);
    }
    // The cross shows that the next click prints; a mode already on keeps
    // the cross it pushed.
    const bool wasPrinting = isPickEnabled();
    for (PlastorBubbleView* v : views) {
        v->setPickEnabled(true);
        v->printWorld = world;
    }
    if (!wasPrinting)
        if (VxCursor* stack = cursorStackOfViewer(owningViewer())) stack->pushCrossCursor();
}

void PlastorBubbleView::printCoordinates(int column, int row, bool)
{
    BubbleViewer* viewer = owningViewer();
    WZCImage* scan = viewer ? viewer->getScanImage() : nullptr;
    Vector point;
    bool valid = false;
    int raw = 0, adjusted = 0;
    double range = 0;
    // The scan is asked first, for its measured point and intensity. A position outside it, or a
    // viewer without a scan, falls back to the bubble store.
    if (scan && column >= 0 && row >= 0 && column < scan->getSizeX() && row < scan->getSizeY()) {
        valid = scan->getPointD(column, row, point) && vectorLength(point) > 0;
        range = vectorLength(point);
        raw = adjusted = scan->getIntensity(column, row);
    } else if (BubbleStore* bubble = getStore()) {
        range = bubble->rangeInMetres(column, row);
        float d[3] = {0, 0, 0};
        if (range > 0 && bubble->pixelToDirection(column, row, d)) {
            // The direction is scaled to unit length before it is multiplied, so the point lies
            // exactly range away: range 5 along 0,0,2 gives 0,0,5. Intensities stay 0 on this
            // path.
            point = range * unitVector(Vector(d[0], d[1], d[2]));
            valid = true;
        }
    }
    // The range was taken before this step, so it remains the distance from the scanner even when
    // the printed position is in world coordinates.
    if (printWorld) point = scanToWorld(point);
    const std::string rangeText = filterUnitsString(range, true);
    std::string text;
    char buffer[1024];
    if (valid) {
        const char* label = printWorld ? "World" : "Local";
        std::string position;
        if (auto f = bubbleMeasuringServices().formatPosition; f && registeredWindowOf(viewer))
            position = f(viewer, point, 9);
        else
            position = QString::asprintf("%.3f, %.3f, %.3f", point.x, point.y, point.z).toStdString();
        if (hasPreviousPoint)
            std::snprintf(buffer, sizeof buffer,
                          "%s Pos'n: [%s]. Range: %s. Raw Intensity: %d, Range-adjusted Intensity: %d. Image Coords: "
                          "[%d, %d]\nDist. from previous pos'n: %f.",
                          label, position.c_str(), rangeText.c_str(), raw, adjusted, column, row,
                          vectorLength(point - previousPrintedPoint));
        else
            std::snprintf(buffer, sizeof buffer,
                          "%s Position: [%s]. Range: %s. Raw Intensity: %d, Range-adjusted Intensity: %d. Image "
                          "Coords: [%d, %d]",
                          label, position.c_str(), rangeText.c_str(), raw, adjusted, column, row);
    } else {
        std::snprintf(buffer, sizeof buffer, "Range: %s. Intensity: %d. Image Coords: [%d, %d]", rangeText.c_str(),
                      adjusted, column, row);
    }
    // The message is copied out here because the buffer is used again below for the callback's
    // text.
    text = buffer;
    appendMeasurementLog(text.c_str());
    if (pointCallback) {
        std::snprintf(buffer, sizeof buffer, "%f %f %f %d", point.x, point.y, point.z, adjusted);
        pointCallback(pointCallbackData, buffer);
    }
    previousPrintedPoint = point;
    hasPreviousPoint = true;
}

// Points the model window at a point as seen from the scanner. The eye stands 4 units behind the
// scanner on the same line. With the scanner at 0,0,2 and the point at 10,0,2 the direction is
// 1,0,0, the side 0,-1,0, the up vector 0,0,1 and the eye -4,0,2.
void PlastorBubbleView::lookAtFromScanner(const Vector& point)
{
    if (isZoomWindow()) return;
    threeDrawClass_c* window = registeredWindowOf(owningViewer());
    if (!window) return;
    const Vector eye = scannerPositionInWorld(true);
    const Vector direction = unitVector(point - eye);
    const Vector side = unitVector(crossProduct(direction, Vector(0, 0, 1)));
    const Vector up = unitVector(crossProduct(side, direction));
    const Vector from = eye - 4.0 * direction;
    window->setEyePosition(from.x, from.y, from.z);
    window->setViewpoint(direction, up);
    window->setViewCentre(point);
    window->repaint();
}

// ---- the zoom combo

std::vector<std::string> PlastorBubbleView::zoomComboItems(bool child, int cropWidth, int cropHeight)
{
    std::vector<std::string> items;
    auto text = [](double z) {
        std::ostringstream out;
        out << z;
        return out.str();
    };
    if (child && cropWidth > 0 && cropHeight > 0) {
        // Doubles m until the enlarged crop passes 4,000,000 pixels, then lists the fractions
        // below it. A 500 by 400 crop still fits at m = 4 with 3,200,000 pixels and stops at 8, so
        // 0.25 and 0.5 come before 1. A crop that is too large at m = 1 gets no fractions, and the
        // bound on m ends the loop for tiny ones.
        long long m = 1;
        while (m < (1LL << 20) && (long long)(cropWidth * m) * (long long)(cropHeight * m) <= 4000000LL) m *= 2;
        for (long long d = m / 2; d >= 2; d /= 2) items.push_back(text(1.0 / double(d)));
    }
    for (const char* z : {"1", "2", "4", "8", "16", "32"}) items.emplace_back(z);
    return items;
}

double PlastorBubbleView::initialZoomFor(int width)
{
    // Widths above 600 start zoomed so that about 600 columns fit: 1200 gives s = 0.5 and a zoom
    // of 2. Widths up to 600, of 0 or less, or of 10000 and more give 1.
    const double s = width > 0 && width < 10000 ? std::min(1.0, 600.0 / width) : 1.0;
    return 1.0 / s;
}

void PlastorBubbleView::fillZoomCombo()
{
    if (isZoomWindow()) return;
    BubbleViewer* viewer = owningViewer();
    BackingFrame* frame = viewer ? viewer->getFrame() : nullptr;
    if (!frame) return;
    // If getCropBox leaves these at -1 the differences are 0, and zoomComboItems adds no
    // fractions.
    int c0 = -1, c1 = -1, r0 = -1, r1 = -1;
    viewer->getCropBox(c0, c1, r0, r1);
    QStringList texts;
    for (const std::string& item : zoomComboItems(viewer->isChild(), std::abs(c1 - c0), std::abs(r1 - r0)))
        texts << QString::fromStdString(item);
    frame->setComboItems(
        texts,
        [](void* data, const QString& chosen) {
            // The view is handed over as a plain pointer, so the cast must name the same type as
            // the this passed below, and the view must exist as long as the combo can call back.
            static_cast<PlastorBubbleView*>(data)->zoomComboChosen(chosen.toStdString());
        },
        this, "Zoom image");
}

void PlastorBubbleView::zoomComboChosen(const std::string& text)
{
    std::istringstream in(text);
    double z = 0;
    if (!(in >> z) || z == 0) return;
    const QPoint press = pressPosition;
    int column = 0, row = 0;
    // The pixel under the last press is worked out before setZoom, as the conversion depends on
    // the zoom in force. That pixel is then centred at the new zoom.
    const bool onImage = press.x() > 0 && press.y() > 0 && windowToBubblePixel(press.x(), press.y(), column, row);
    setZoom(z);
    if (onImage) {
        centreOn(column, row);
        return;
    }
    markSampleMapStale();
    renderImage();
    update();
}

// ---- the scanner and the cursor stack

Vector PlastorBubbleView::scannerPositionInWorld(bool useImagePlacement)
{
    BubbleViewer* viewer = owningViewer();
    threeDrawClass_c* window = registeredWindowOf(viewer);
    WZCImage* scan = viewer ? viewer->getScanImage() : nullptr;
    if (!window || !scan || scan->getSizeX() <= 0) return Vector(0, 0, 0);
    if (!window->isSingleScan()) {
        // The model window's placement of the scan: the view's world matrix.
        return scanToWorld(Vector(0, 0, 0));
    }
    double m[16];
    // The image's placement carries the origin to the scanner's position.
    if (useImagePlacement && scan->getTransform(m)) return scan->getScannerPosition();
    return Vector(0, 0, 0);
}

void PlastorBubbleView::registerViewWithCursorStack()
{
    // The view joins once, however many menu choices or shortcuts follow. If the viewer has no
    // stack yet nothing is recorded, and the next call tries again.
    if (joinedCursorStack) return;
    if (VxCursor* stack = cursorStackOfViewer(owningViewer())) {
        stack->addWidget(this);
        // Applied right after joining, so this view shows the cursor already on top of the stack
        // instead of waiting for the next change.
        stack->applyTop();
        joinedCursorStack = stack;
    }
}
