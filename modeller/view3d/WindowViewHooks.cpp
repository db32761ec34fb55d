// How the GL view reaches its window: the view's slots filled with the
// window's operations, and the hover highlight over the armed pick store.
#include "OglClass.h"
#include "PickingStore.h"
#include "ThreeDrawClass.h"

#include "modeller/entities/ThreeDEntity.h"

void threeDrawClass_c::connectViewSlots(OglClass* view)
{
    if (view == nullptr)
        return;
    ViewSlots& calls = view->getViewSlots();
    calls.resetPickedPoints = [this] { resetPickedPoints(); };
    calls.redrawHookedPlan = [this] { redrawHookedPlan(); };
    calls.activateOnClick = [this] { activateOnClick(); };
    calls.highlightUnderMouse = [this](int x, int y, int) {
        highlightUnderMouse(x, y);
        return 0;
    };
    calls.createCloudFromSelection = [this](int) { createCloudFromSelection(); };
    calls.highlightScansNearPoint = [this](const Vector& point, double r, double g, double b, double range) {
        highlightScansNearPoint(point, r, g, b, range);
    };
}

void threeDrawClass_c::highlightUnderMouse(int x, int y)
{
    OglClass* view = oglClass;
    if (view == nullptr)
        return;
    PickingStore& store = view->getPickStore();
    int part = 0;
    ThreeDEntity* object = store.getMode() == 1 ? store.objectAt(x, y, part) : nullptr;
    // The same object still highlighted: nothing to do (a cancelled pick
    // mode clears the flags, and the object is highlighted again).
    if (object == hoverObject && (object == nullptr || object->isHighlighted()))
        return;
    // The one highlighted before is drawn plain again (the clearing redraw
    // clears every highlighted object's flag), then the new one highlighted.
    if (hoverObject != nullptr)
        view->clearHighlights();
    hoverObject = object;
    if (object != nullptr) {
        showHoverInformation(object);
        object->setHighlighted(1);
        view->redrawHighlighted();
    }
}
