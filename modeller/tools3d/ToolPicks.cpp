// Picks and selections shared by the modelling tools.
#include "ToolPicks.h"

#include "RefitAndDeletion.h"

#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/entities/Cloud.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/Lasso.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/PickingStore.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "modeller/view3d/ToolFramework.h"

#include <QCoreApplication>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr const char* nothingPickedText =
    "Nothing selected!\nPick a point or object to continue, or hit 'Esc' key to cancel.";

void recordButton(int kind)
{
    // All three flags are written on every call, so none stays set from an earlier click.
    leftClick = kind == clickKind::left;
    middleClick = kind == clickKind::middle;
    rightClick = kind == clickKind::right;
}

}  // namespace

// The pointer is borrowed from the active window's OGL object. Callers must not delete it and must
// expect null when there is no active window or it has no OGL object.
PickingStore* getActivePickStore()
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr || window->getOglClass() == nullptr) return nullptr;
    return &window->getOglClass()->getPickStore();
}

void clearPickStoreMode(threeDrawClass_c* window)
{
    if (window != nullptr && window->getOglClass() != nullptr) window->getOglClass()->getPickStore().setMode(0);
}

ThreeDEntity* pickObjectOfFitType(threeDrawClass_c* window, int fitType)
{
    if (window == nullptr) return nullptr;
    Vector point;
    // Negative fit types are passed on as 0. The picked point is dropped, since only the object is
    // wanted here.
    return window->pickObject(fitType < 0 ? 0 : fitType, &point);
}

// Handles a single click and returns a new Vector that the caller must delete. Null has two
// meanings, told apart by lastPickMissed: false when the wait ended without a click, true when the
// click hit nothing. For a version that keeps asking, see pickPointOrObjectRetry.
Vector* threeDrawClass_c::pickPointOrObject(RotVkNode* frameNode, ThreeDEntity*& object)
{
    object = nullptr;
    lastPickMissed = false;
    setMouseMode(2048);
    int kind = 0;
    std::unique_ptr<Vector> at(waitForClick(kind));
    middleClick = kind == clickKind::middle;
    // The mode goes back to 512 before the result is looked at, so both the cancelled and the
    // missed pick leave the window in it.
    setMouseMode(512);
    if (!at) return nullptr;
    // The pick takes the frame as a variable it may change. A local copy is handed over, and
    // whatever it then holds is not reported to the caller.
    RotVkNode* frame = frameNode;
    Vector point;
    if (!pickPointOnObjectOrScan(static_cast<int>(at->x), static_cast<int>(at->y), frame, object, false, point)) {
        showStatusMessage(nothingPickedText);
        ringToolBell();
        lastPickMissed = true;
        return nullptr;
    }
    return new Vector(point);
}

// Keeps asking until a click hits an object or the wait ends without a click, which returns null.
// The point is written only together with a returned object, so after null it still has its old
// value. Unlike the other click picks here, this one does not set the mouse mode.
ThreeDEntity* threeDrawClass_c::pickObjectWithPoint(Vector& point)
{
    for (;;) {
        int kind = 0;
        std::unique_ptr<Vector> at(waitForClick(kind));
        recordButton(kind);
        if (!at) return nullptr;
        RotVkNode* frame = getRootNode();
        ThreeDEntity* object = nullptr;
        Vector picked;
        // A pick can succeed without giving an object, so the object is tested separately. Without
        // a root node every click counts as a miss and the loop goes on.
        if (frame != nullptr &&
            pickPointOnObjectOrScan(static_cast<int>(at->x), static_cast<int>(at->y), frame, object, true, picked) &&
            object != nullptr) {
            point = picked;
            return object;
        }
        showStatusMessage(noObjectOfTypeText);
        ringToolBell();
    }
}

Vector* threeDrawClass_c::pickPointOrObjectRetry(RotVkNode* frameNode, PickRetryRecord& record, int wantedType)
{
    record = PickRetryRecord();
    for (;;) {
        // Set again on each round, because the mode is put back to 512 after every click.
        setMouseMode(2048);
        int kind = 0;
        std::unique_ptr<Vector> at(waitForClick(kind));
        middleClick = kind == clickKind::middle;
        setMouseMode(512);
        if (!at) return nullptr;
        const int x = static_cast<int>(at->x);
        const int y = static_cast<int>(at->y);
        // This pass runs before the point pick and its result stays in the record either way. When
        // a click misses and the next wait is cancelled, the record still holds the colour object
        // of the missed click, so callers should go by the returned pointer.
        record.colourObject = pickAtPixel(x, y, wantedType, nullptr);
        // Starts from the caller's frame on every round, so a change made during a failed attempt
        // does not carry over.
        RotVkNode* frame = frameNode;
        ThreeDEntity* object = nullptr;
        Vector point;
        if (pickPointOnObjectOrScan(x, y, frame, object, false, point)) {
            record.object = object;
            record.frameNode = frame;
            return new Vector(point);
        }
        if (record.colourObject != nullptr) {
            // The colour-id pass saw an object the point pick missed: its own point.
            Vector own;
            // The first pass asked for no point, so the pixel is picked a second time to get one.
            // If that fails, the click is treated as a miss.
            if (pickAtPixel(x, y, wantedType, &own) != nullptr) {
                record.object = record.colourObject;
                record.frameNode = record.colourObject->getHostNode();
                return new Vector(own);
            }
        }
        showStatusMessage(nothingPickedText);
        ringToolBell();
    }
}

ThreeDEntity* threeDrawClass_c::pickAmongObjects(int x, int y, ThreeDEntity* const* objects, int count, Vector* point)
{
    std::vector<ThreeDEntity*> candidates;
    // Null entries are left out, so the index from the picker refers to candidates and not to
    // objects. For {A, null, B} the index 1 means B.
    if (objects != nullptr)
        for (int i = 0; i < count; ++i)
            if (objects[i] != nullptr) candidates.push_back(objects[i]);
    ThreeDEntity* found = nullptr;
    CandidatePixelPicker picker = candidatePixelPicker();
    if (!candidates.empty() && picker != nullptr) {
        makeCurrent();
        Vector world;
        // The picker gets a null point when the caller wants none. The caller's point is written
        // only on a hit.
        const int index = picker(this, x, y, candidates.data(), static_cast<int>(candidates.size()),
                                 point != nullptr ? &world : nullptr);
        if (index >= 0 && index < static_cast<int>(candidates.size())) {
            found = candidates[static_cast<std::size_t>(index)];
            if (point != nullptr) *point = world;
        }
    }
    // Reached on every path, including an empty list or no picker installed, so mouse tracking
    // returns and pick mode ends whatever the outcome.
    if (oglClass != nullptr) oglClass->setMouseTracking(true);
    cancelPickMode();
    return found;
}

ThreeDEntity* threeDrawClass_c::pickOneObject(int x, int y, ThreeDEntity* object, Vector* point)
{
    if (object == nullptr) return nullptr;
    ThreeDEntity* single[1] = {object};
    CandidatePixelPicker picker = candidatePixelPicker();
    ThreeDEntity* found = nullptr;
    if (picker != nullptr) {
        makeCurrent();
        Vector world;
        // The list has one entry, so 0 is the only index that means a hit. Pick mode is not
        // cancelled here, in contrast to pickAmongObjects.
        if (picker(this, x, y, single, 1, point != nullptr ? &world : nullptr) == 0) {
            found = object;
            if (point != nullptr) *point = world;
        }
    }
    if (oglClass != nullptr) oglClass->setMouseTracking(true);
    return found;
}

int threeDrawClass_c::collectPickableObjects(std::vector<ThreeDEntity*>& out, int flag) const
{
    out = collectPickableObjects(flag);
    return static_cast<int>(out.size());
}

// cornerPoint comes in as a world position and goes out as the answer in whole screen pixels, so
// it must not be used as a world point afterwards. An answer of (-1, -1, 0) means that nothing was
// chosen.
Vector threeDrawClass_c::pickRubberBandPosition(Vector& cornerPoint, const std::vector<Vector>& anchors)
{
    const Vector none(-1, -1, 0);
    if (oglClass == nullptr || anchors.empty()) {
        cornerPoint = none;
        return none;
    }
    // Anchors and clicks are both rounded to whole pixels, because they are compared for exact
    // equality below. An anchor projected to (100.4, 50.6) becomes (100, 51) and matches a click
    // on that pixel.
    auto whole = [this](const Vector& world) {
        const Vector at = projectToScreen(world);
        return Vector(std::round(at.x), std::round(at.y), 0);
    };
    setMouseMode(8192);
    std::vector<Vector>& lasso = oglClass->getLassoPoints();
    lasso.clear();
    rubberBandAnchors.clear();
    const Vector cornerOnScreen = whole(cornerPoint);
    for (const Vector& anchor : anchors) {
        lasso.push_back(whole(anchor));
        rubberBandAnchors.push_back(anchor);
    }
    // Copies, so they stay valid whatever happens to the lasso list while the band is up. With a
    // single anchor the two are equal.
    const Vector first = lasso.front();
    const Vector last = lasso.back();
    Vector answer = none;
    {
        // The inner block ends the band's life before the lasso points are cleared and the window
        // is repainted.
        Modal3DRubberBandObject band(this, QCoreApplication::instance(), oglClass, first, last,
                                     "Modal3DRubberBandObject");
        band.setCorner(cornerOnScreen);
        for (;;) {
            int kind = 0;
            std::unique_ptr<Vector> at(waitForClick(kind));
            if (!at) break;  // the right button or Esc
            if (kind != clickKind::left) continue;
            const Vector clicked(std::round(at->x), std::round(at->y), 0);
            // A click on the first or last anchor ends the pick with no position, just as a cancel
            // does.
            if ((clicked.x == first.x && clicked.y == first.y) || (clicked.x == last.x && clicked.y == last.y))
                break;
            // A rounded corner answers its centre, told apart by z = 1.
            if (band.isRoundedCornerChosen() && band.isArcValid())
                answer = Vector(std::round(band.getArcPoint().x), std::round(band.getArcPoint().y), 1);
            else
                answer = clicked;
            break;
        }
    }
    // The window may have gone during the wait only when it stopped being active.
    if (activeThreeDrawWindow() == this) {
        setMouseMode(512);
        if (oglClass != nullptr) oglClass->getLassoPoints().clear();
        rubberBandAnchors.clear();
        repaint();
    }
    // Only the caller's reference and a local are touched from here on, so this also holds when
    // the window is no longer the active one.
    cornerPoint = answer;
    return answer;
}

bool threeDrawClass_c::isSelfIntersecting(const std::vector<Vector>& points, bool closed) const
{
    // Two points make one segment, which cannot cross itself, so the outline test is asked only
    // from three points up.
    if (points.size() < 3) return false;
    return isOutlineSelfIntersecting(points, closed);
}

void threeDrawClass_c::deselectAllClouds()
{
    // Each deselection takes the cloud out of the list; a cloud that stays
    // listed is taken out here so that the loop ends.
    while (Cloud* cloud = getSelectedObject()) {
        cloud->setSelected(false);
        if (getSelectedObject() == cloud) setActiveCloud(cloud, false);
    }
}

void threeDrawClass_c::showHoverInformation(ThreeDEntity* object)
{
    if (object == nullptr) return;
    const std::string text = objectPrintoutText(object);
    // An object without printout text leaves the information shown so far unchanged.
    if (!text.empty()) showInformation(text);
}
