/*
 * Edits the placement of one modelled object through a 4 x 4 matrix cached on the target. Getters
 * split the matrix into a rotation vector and a translation; setters change one part of that
 * split, rebuild the matrix, store it flagged as transformed and redraw. step changes the matrix
 * through kernel transforms instead. recordApply has the object take the result over, and
 * resetMembers loads the matrix from the object afresh. Without an object target the methods do
 * nothing or answer zeros.
 */
#include "ObjectPlacementPopUp.h"

#include "PlacementMath.h"
#include "PlacementTarget.h"

#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/RunLog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

using namespace placementmath;

namespace {

void trace(const char* name)
{
    if (placementDebug)
        runLog << "ObjectPlacementPopUp::" << name << std::endl;
}

// Every axis other than 0 and 1 lands on z, so callers test validAxis first.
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

ObjectPlacementPopUp::ObjectPlacementPopUp(QWidget* frameParent)
    : PlacementPopUp(frameParent, "ObjectPlacementPopUp")
{
    GroupBox40->setToolTip(tr("The name of the object being repositioned."));
    firstRadioButton->setText(tr("Connector"));
    autoCheckBox->setEnabled(false);
    buttonApply->setToolTip(tr("Reposition the object."));
}

ObjectPlacementTarget* ObjectPlacementPopUp::object() const
{
    // The cast gives null for an empty target as well as for a target of another kind, so one test
    // covers both.
    return dynamic_cast<ObjectPlacementTarget*>(target);
}

bool ObjectPlacementPopUp::split(Vector& r, Vector& t) const
{
    ObjectPlacementTarget* entity = object();
    if (!entity)
        return false;
    double matrix[16];
    entity->getCachedMatrix(matrix);
    matrixToRotationTranslation(matrix, r, t);
    return true;
}

void ObjectPlacementPopUp::redraw()
{
    if (PlacementWindow* window = getThreeDrawWindow())
        window->redrawAndRefreshTree();
}

void ObjectPlacementPopUp::rebuild(const Vector& r, const Vector& t)
{
    double matrix[16];
    placementMatrix(r, t, matrix);
    // object() is used unchecked: the callers come here after split has succeeded, which proves
    // there is one.
    object()->setCachedMatrix(matrix, true);
    redraw();
}

void ObjectPlacementPopUp::setTranslation(Vector translation)
{
    trace("setTranslation");
    Vector r, t;
    if (split(r, t))
        rebuild(r, translation);
}

void ObjectPlacementPopUp::setTranslation(double value, int axis)
{
    trace("setTranslation");
    Vector r, t;
    if (!split(r, t))
        return;
    if (validAxis(axis))
        component(t, axis) = value;
    rebuild(r, t);
}

void ObjectPlacementPopUp::getTranslationVector(Vector& out)
{
    trace("getTranslation");
    Vector r, t;
    out = split(r, t) ? t : Vector();
}

double ObjectPlacementPopUp::getTranslation(int axis)
{
    trace("getTranslation");
    Vector r, t;
    if (!split(r, t) || !validAxis(axis))
        return 0.0;
    return component(t, axis);
}

PlacementWindow* ObjectPlacementPopUp::getThreeDrawWindow()
{
    ObjectPlacementTarget* entity = object();
    return entity ? entity->getWindow() : nullptr;
}

void ObjectPlacementPopUp::setRotationDegs(double degrees, int axis)
{
    trace("setRotationDegs");
    Vector r, t;
    if (!split(r, t))
        return;
    // The angle is one component of a rotation vector, not a separate turn: x and y both at 90
    // degrees mean a single turn of about 127 degrees about the diagonal between them.
    if (validAxis(axis))
        component(r, axis) = degrees * radiansPerDegree;
    rebuild(r, t);
}

double ObjectPlacementPopUp::getRotationDegs(int axis)
{
    trace("getRotationDegs");
    Vector r, t;
    if (!split(r, t) || !validAxis(axis))
        return 0.0;
    return component(r, axis) * degreesPerRadian;
}

void ObjectPlacementPopUp::step(bool translation, int axis, int direction)
{
    trace("step");
    ObjectPlacementTarget* entity = object();
    if (!entity)
        return;
    double matrix[16];
    entity->getCachedMatrix(matrix);
    const int chosen = chosenReferenceFrame();
    if (chosen >= 0) {
        Vector axes[3] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
        // Index 1 keeps the unit axes; 0, 2 and 3 take the parent's directions.
        if (chosen != 1)
            frameAxes(entity->getParentTransfToWorld(), axes);
        if (translation) {
            if (validAxis(axis))
                translatePlacement(matrix, axes[axis], direction * stepTranslation);
        } else {
            // Taken before the turn, because the centre for index 2 is worked out from this same
            // transform.
            const SPAtransf working = workingTransform(matrix);
            const double angle = direction * stepRotation * radiansPerDegree;
            Vector centre;
            if (chosen == 2)
                centre = entity->getCentre(working);
            else if (chosen == 3)
                centre = entity->getRotationPoint();
            if (validAxis(axis))
                rotatePlacement(matrix, working, axes[axis], angle, centre);
        }
    }
    // Runs whichever branch was taken, so rounding from repeated steps cannot build up into scale
    // or shear.
    normalisePlacement(matrix);
    entity->setCachedMatrix(matrix, true);
    redraw();
}

void ObjectPlacementPopUp::recordApply()
{
    trace("recordApply");
    ObjectPlacementTarget* entity = object();
    if (!entity)
        return;
    entity->reapplyTransform();
    if (PlacementWindow* window = entity->getWindow())
        window->noteHistoryState(1);
}

void ObjectPlacementPopUp::resetMembers()
{
    trace("resetMembers");
    ObjectPlacementTarget* entity = object();
    if (!entity)
        return;
    double matrix[16];
    const bool transformed = entity->getMatrix(matrix);
    // The answer of getMatrix becomes the cached flag, where the editing methods pass true.
    entity->setCachedMatrix(matrix, transformed);
    redraw();
}
