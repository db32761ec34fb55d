/*
 * Slides a picked flange along its connector's direction until its back face meets a point
 * measured in a bubble view. The command takes a click in the 3D view, checks that the flange has
 * a usable thickness, finds its connector, centres a bubble view there and asks for the point
 * through a replaceable measurement function. The point is brought into the flange's own frame
 * before flangeBackFaceSlide turns it into a signed distance. Cancelled steps return 0 and a
 * completed snap returns 1.
 */
#include "FlangeSnap.h"

#include "BubbleMeasuring.h"
#include "BubbleViewer.h"

#include "core/Matrix4.h"
#include "core/PlaneLineGeometry.h"
#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/BackingFrame.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QApplication>

#include <cmath>
#include <memory>

namespace {

constexpr int standardComponentFitType = 27;
constexpr int flangeObjectCode = 100;

// One point picked in the active bubble viewer as the tools take it: the
// annotation being made in the model's store holds it afterwards.
bool measureInActiveBubbleViewer(threeDrawClass_c* window, Vector& measured)
{
    BubbleViewer* viewer = BubbleViewer::getActiveViewer();
    AnnotationStore* store = window ? window->getAnnotationStore() : nullptr;
    if (!viewer || !store) return false;
    bool refreshed = false;
    // Only a result of 7 counts as holding the lock. With another result the pick still goes
    // ahead, and nothing is unlocked at the end.
    const bool locked = store->lockAndRefresh(refreshed) == 7;
    setBubbleMeasureKind(3);
    // The pick-only flag is global state, so it is raised just for the startMeasuring call and
    // lowered straight after.
    setBubblePickOnly(true);
    viewer->startMeasuring(bubblePointCallback, 1);
    setBubblePickOnly(false);
    Annotation* active = store->getActiveAnnotation();
    // The point is copied out before the annotation is discarded. Without an active annotation,
    // measured stays untouched and the function returns false.
    if (active) measured = active->end1.point;
    store->discardActiveAnnotation();
    // Nothing of the pick is kept: the lock goes on every path.
    if (locked && store->holdsLock()) store->saveAndUnlock();
    return active != nullptr;
}

FlangeBackFaceMeasurement& measurementSlot()
{
    // Created on first use and returned by reference, so the setter and the snap command share one
    // value.
    static FlangeBackFaceMeasurement slot = measureInActiveBubbleViewer;
    return slot;
}

// The connector of group 2, index 0; else the last one listed.
ATTRIB_CONNECT* flangeConnector(ENTITY_LIST& connectors)
{
    ATTRIB_CONNECT* last = nullptr;
    for (int i = 0; i < connectors.count(); ++i) {
        auto* c = dynamic_cast<ATTRIB_CONNECT*>(connectors[i]);
        if (!c) continue;
        last = c;
        // Starting at -1 keeps a connector whose type and index are not filled in from matching 2
        // and 0.
        int type = -1, index = -1;
        c->getTypeAndId(type, index);
        if (type == 2 && index == 0) return c;
    }
    return last;
}

// A world point in the node's own frame (row-vector transforms).
Vector intoNodeFrame(const RotVkNode* node, const Vector& world)
{
    double m[16], inverse[16];
    node->getCombinedTransform(m, 0, false, false);
    // A transform that cannot be inverted leaves the point in world coordinates. Otherwise the
    // translation comes from elements 12 to 14: for a node moved by 5 along x, world (7, 1, 0)
    // becomes (2, 1, 0).
    if (!invertMatrix4(m, inverse)) return world;
    return Vector(world.x * inverse[0] + world.y * inverse[4] + world.z * inverse[8] + inverse[12],
                  world.x * inverse[1] + world.y * inverse[5] + world.z * inverse[9] + inverse[13],
                  world.x * inverse[2] + world.y * inverse[6] + world.z * inverse[10] + inverse[14]);
}

}  // namespace

// Passing null brings back the default bubble pick. The returned previous function lets a caller
// restore it later.
FlangeBackFaceMeasurement setFlangeBackFaceMeasurement(FlangeBackFaceMeasurement measurement)
{
    FlangeBackFaceMeasurement previous = measurementSlot();
    measurementSlot() = measurement ? measurement : measureInActiveBubbleViewer;
    return previous;
}

double flangeBackFaceSlide(const Vector& measured, const Vector& position, const Vector& direction, double thickness,
                           bool awayFromConnector)
{
    // The plane passes through the connector position with direction as its normal, so the foot is
    // the measured point projected onto it. The distance has no sign; the flag supplies the side.
    // With thickness 0.02 and a point 0.05 from the plane, the slide is -0.03 when the point is
    // away from the connector and 0.07 otherwise. A point away by exactly the thickness gives 0.
    const double d = dotProduct(direction, position, false);
    const Vector foot = intersectSegmentWithPlane(measured, measured + direction, direction, d);
    const double distance = vectorLength(measured - foot);
    return awayFromConnector ? thickness - distance : distance + thickness;
}

int threeDrawClass_c::snapFlangeToBackFace()
{
    // Looks up the parent chain for the nearest frame and leaves before the mouse mode is changed
    // if it is minimised.
    for (QWidget* w = getOglClass(); w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<BackingFrame*>(w)) {
            if (frame->isMinimised()) return 0;
            break;
        }
    // Owned here so that the filter is removed on every return. The 3D view is registered now, and
    // the bubble view only when its point is due.
    auto muncher = std::make_unique<ModalEventMuncher>(QApplication::instance());
    if (getOglClass()) muncher->addReceiver(getOglClass());
    setMouseMode(2048);
    activateOnClick();

    auto cancel = [&](const char* text, bool restoreMode) {
        showStatusMessage(text);
        if (restoreMode) setMouseMode(512);
        return 0;
    };
    showStatusMessage("Select flange to slide.");
    int kind = 0;
    std::unique_ptr<Vector> click(waitForClick(kind));
    if (!click) return cancel("Nothing selected. Operation cancelled.", true);
    ThreeDEntity* picked = pickAtPixel(int(click->x), int(click->y), 0, nullptr);
    if (!picked) return cancel("Nothing selected. Operation cancelled.", true);
    auto* flange = dynamic_cast<Global3DEntity*>(picked);
    if (!flange || flange->getType() != standardComponentFitType)
        return cancel("Not a standard component. Operation cancelled.", false);
    if (flange->getObjectCode() != flangeObjectCode) return cancel("Not a flange. Operation cancelled.", true);
    double thickness = 0;
    bool prefixed = false;
    // Written as a negated comparison so that a NaN thickness is rejected too, along with values
    // below 0.001.
    if (!flange->getKeyReal("rf", thickness, prefixed) || !(thickness >= 0.001))
        return cancel("Flange thickness not found", true);

    ENTITY_LIST connectors = listConnections(flange->getBody());
    ATTRIB_CONNECT* connector = flangeConnector(connectors);
    if (!connector) return cancel("Nothing selected. Operation cancelled.", false);
    Vector b, c;
    flange->getConnectorPosition(b, connector);
    flange->getConnectorDirection(c, connector);
    // Unit length makes the slide a true distance along c.
    c = unitVector(c);

    RotVkNode* host = flange->getHostNode();
    // Without a host, or with the model node as host, the connector position is taken as a world
    // point and converted for the view. Otherwise it is passed on as it stands, in the host's
    // frame.
    const bool atModelLevel = host == nullptr || host == getModelNode();
    BubbleViewer* viewer = nullptr;
    if (!atModelLevel)
        if (auto* scanNode = dynamic_cast<ImageNode*>(host))
            viewer = scanNode->getPanoramaViewer() ? scanNode->getPanoramaViewer() : scanNode->getBubbleViewer();
    if (!viewer) viewer = BubbleViewer::getActiveViewer();
    if (!viewer || !viewer->getView()) return cancel("No current bubble window. Operation cancelled.", false);
    TvBubbleView* view = viewer->getView();
    view->centreOnScanPoint(atModelLevel ? view->worldToScanPoint(b) : b);

    flange->setHighlightedRecursive(1);
    redrawAndRefreshViews();
    if (!atModelLevel && dynamic_cast<ImageNode*>(host)) host->moveToTarget();

    // Checked separately because the viewer centred above may have come from the scan node, while
    // the receiver below is taken from the active viewer.
    if (!BubbleViewer::getActiveViewer()) return cancel("No current bubble window. Operation cancelled.", false);
    setBubbleMeasureKind(3);
    if (!isMulti()) return cancel("No active 3D window. Operation cancelled.", false);
    showStatusMessage("Pick point on back face in bubble view (CTRL for ZOOM).");
    muncher->addReceiver(BubbleViewer::getActiveViewer()->getView());
    Vector measured;
    if (!measurementSlot()(this, measured)) {
        flange->setHighlightedRecursive(0);
        return cancel("Measurement failed. Operation cancelled.", false);
    }
    // The measured point must share the frame of b and c before the side test and the slide use
    // it.
    if (!atModelLevel) measured = intoNodeFrame(host, measured);

    const double slide =
        flangeBackFaceSlide(measured, b, c, thickness, flange->isPointAwayFromConnector(measured, connector));
    flange->slideConnectedObjects(slide, false, &c);

    flange->setHighlightedRecursive(0);
    showStatusMessage("Snapped flange to back face.");
    activateOnClick();
    redrawAndRefreshViews();
    return 1;
}
