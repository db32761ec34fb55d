/*
 * Connects the general placement dialog to a viewpoint: its overrides read and write the
 * translation and rotation of the node behind the inherited target pointer. Each access goes
 * through node(), and the shown operations do nothing or return a default when there is no
 * viewpoint. Angles are degrees on the dialog's side and radians in the node. Setters change the
 * node first and then call nodeUpdate, while storing the placement is a separate step in
 * recordApply.
 */
#include "ViewpointPlacementPopUp.h"

#include "PlacementTarget.h"

#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/RunLog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <numbers>

namespace {

void trace(const char* name)
{
    if (placementDebug)
        runLog << "ViewpointPlacementPopUp::" << name << std::endl;
}

// Returns a reference so that callers can assign through it. An axis other than 0 or 1 selects z,
// so callers check validAxis first.
double& component(Vector& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y
                                       : v.z;
}

bool validAxis(int axis)
{
    return axis >= 0 && axis <= 2;
}

}  // namespace

ViewpointPlacementPopUp::ViewpointPlacementPopUp(QWidget* frameParent)
    : PlacementPopUp(frameParent, "ViewpointPlacementPopUp")
{
    GroupBox40->setToolTip(tr("The name of the viewpoint being repositioned."));
    firstRadioButton->setText(tr("Local"));
    autoCheckBox->setEnabled(true);
    buttonApply->setToolTip(tr("Reposition the viewpoint."));
}

// The cast gives null both for no target and for a target that is not a viewpoint. It is repeated
// on each call, so a changed target is picked up.
ViewpointPlacementTarget* ViewpointPlacementPopUp::node() const
{
    return dynamic_cast<ViewpointPlacementTarget*>(target);
}

bool ViewpointPlacementPopUp::translationWorldFlag()
{
    ViewpointPlacementTarget* n = node();
    return n && n->getLevel() == 1 && n->getTrafficLight() != surveyTrafficLight;
}

// Stores the vector as given; unlike the single-axis overload, it subtracts no reference point.
void ViewpointPlacementPopUp::setTranslation(Vector translation)
{
    trace("setTranslation");
    if (ViewpointPlacementTarget* n = node()) {
        n->setTranslation(translation);
        n->nodeUpdate();
    }
}

void ViewpointPlacementPopUp::setTranslation(double value, int axis)
{
    trace("setTranslation");
    ViewpointPlacementTarget* n = node();
    if (!n)
        return;
    if (validAxis(axis)) {
        Vector systemTranslation;
        if (PlacementWindow* active = activePlacementWindow())
            systemTranslation = active->getReferencePoint();
        Vector t = n->getTranslation();
        // The value is measured from the active window's reference point, and the node keeps the
        // remainder: 105 with a reference of 100 is stored as 5. The other two axes keep their
        // values.
        component(t, axis) = value - component(systemTranslation, axis);
        n->setTranslation(t);
    }
    n->nodeUpdate();
}

void ViewpointPlacementPopUp::getTranslationVector(Vector& out)
{
    trace("getTranslation");
    ViewpointPlacementTarget* n = node();
    out = n ? n->getTranslation() : Vector();
}

// Returns the stored component as it is, without adding the reference point.
double ViewpointPlacementPopUp::getTranslation(int axis)
{
    trace("getTranslation");
    ViewpointPlacementTarget* n = node();
    if (!n || !validAxis(axis))
        return 0.0;
    Vector t = n->getTranslation();
    return component(t, axis);
}

PlacementWindow* ViewpointPlacementPopUp::getThreeDrawWindow()
{
    ViewpointPlacementTarget* n = node();
    return n ? n->getWindow() : nullptr;
}

void ViewpointPlacementPopUp::setRotationDegs(double degrees, int axis)
{
    trace("setRotationDegs");
    ViewpointPlacementTarget* n = node();
    if (!n)
        return;
    if (validAxis(axis)) {
        Vector r = n->getRotation();
        // Converts to radians, so 90 degrees is stored as about 1.5708; getRotationDegs does the
        // reverse.
        component(r, axis) = degrees * std::numbers::pi / 180.0;
        n->setRotation(r);
    }
    n->nodeUpdate();
}

double ViewpointPlacementPopUp::getRotationDegs(int axis)
{
    trace("getRotationDegs");
    ViewpointPlacementTarget* n = node();
    if (!n || !validAxis(axis))
        return 0.0;
    Vector r = n->getRotation();
    return component(r, axis) * 180.0 / std::numbers::pi;
}

// Moves relative to the current placement, so no reference point is involved. The direction
// multiplies the step: a stepRotation of 5 with direction -1 lowers the angle by 5 degrees, about
// 0.0873 radians.
void ViewpointPlacementPopUp::step(bool translation, int axis, int direction)
{
    trace("step");
    ViewpointPlacementTarget* n = node();
    if (!n)
        return;
    if (validAxis(axis)) {
        if (translation) {
            Vector t = n->getTranslation();
            component(t, axis) += direction * stepTranslation;
            n->setTranslation(t);
        } else {
            Vector r = n->getRotation();
            component(r, axis) += direction * stepRotation * std::numbers::pi / 180.0;
            n->setRotation(r);
        }
        n->refreshTrafficLights();
    }
    n->nodeUpdate();
}

void ViewpointPlacementPopUp::recordApply()
{
    trace("recordApply");
    ViewpointPlacementTarget* n = node();
    // The world view's placement lives in memory only.
    if (!n || n->getLevel() == 0)
        return;
    // The transform is stored before the window is told of the new history state; a node without a
    // window is still stored.
    n->storeTransform();
    if (PlacementWindow* window = n->getWindow())
        window->noteHistoryState(1);
}

void ViewpointPlacementPopUp::resetMembers()
{
    trace("resetMembers");
    ViewpointPlacementTarget* n = node();
    if (!n)
        return;
    // A node with an ACIS node takes its placement back from there; otherwise both vectors return
    // to their default-constructed values.
    if (n->hasAcisNode()) {
        n->updateFromAcisNode();
    } else {
        n->setRotation(Vector());
        n->setTranslation(Vector());
    }
    n->nodeUpdate();
}

// The node's flag has the opposite sense: turning dynamic on makes the view not static.
void ViewpointPlacementPopUp::dynamic(bool on)
{
    trace("dynamic");
    if (ViewpointPlacementTarget* n = node())
        n->setViewStatic(!on);
}

void ViewpointPlacementPopUp::apply()
{
    trace("apply");
    applyFields();
}
