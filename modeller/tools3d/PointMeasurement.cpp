// Point measurement (positions listed with the distance from the one before,
// the per-axis differences and the running total) and point creation.
#include "PlaneToolSupport.h"

#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/dialogs/PointEntryPopUps.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MeasurementLogText.h"
#include "modeller/view3d/ToolFramework.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "modeller/view3d/ViewInteraction.h"

#include <QString>

#include <cmath>
#include <memory>
#include <string>

namespace {

std::string positionText(const threeDrawClass_c* window, const Vector& p)
{
    return window->formatPosition(p, nullptr, 0, 9);
}

Vector absoluteDeltas(const Vector& a, const Vector& b)
{
    return Vector(std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z));
}

}  // namespace

int threeDrawClass_c::measurePoints()
{
    makeCurrent();
    // Control held when the tool starts resumes a paused measurement.
    if (oglClass != nullptr && oglClass->getLastKey() == Qt::Key_Control) {
        showStatusMessage("Resume points measurement. Hit 'Esc' key when finished.");
        setMouseMode(2);
        setToolAction(1, true);
        setToolAction(2, false);
    } else {
        resetPickedPoints();
        repaint();
        showStatusMessage("Select any number of points to measure. Hit 'Esc' key when finished.");
    }
    measuredTotal = 0.0;
    planetools::ModalScope modal(this);
    const std::string units = printUnits();
    if (oglClass != nullptr && oglClass->getPointsShown() != 0) {
        // Scan points or objects under the clicks, in world coordinates.
        for (;;) {
            ThreeDEntity* object = nullptr;
            std::unique_ptr<Vector> at(pickPointOrObject(getRootNode(), object));
            if (!at) {
                // A click on nothing was told and the user picks again; Esc,
                // the right button or a window that went ends the measurement.
                if (lastPickMissed && activeThreeDrawWindow() == this)
                    continue;
                break;
            }
            const Vector point = *at;
            const bool first = pickedPoints.empty();
            const Vector previous = first ? Vector() : pickedPoints.back();
            addPickedPoint(point);
            const std::string name = "P" + std::to_string(pickedPoints.size());
            // A point picked through a display grid also names its scan
            // column and row; only the cell of this pick is shown, never one
            // left from an earlier pick.
            const std::string cell = lastPickWasGridCell() ? " [X,Y] " + std::to_string(getLastPickColumn()) + ", " +
                                                                 std::to_string(getLastPickRow())
                                                           : std::string();
            std::string text;
            if (first) {
                text = "<b><u>Measure Points in 3D</u></b>\n<b><i>" + name + "</i></b> [" + positionText(this, point) +
                       "]" + units + "." + (cell.empty() ? " " : cell);
            } else {
                const double d = vectorLength(point - previous);
                measuredTotal += d;
                text = "   <b><i>" + name + (cell.empty() ? ":" : "") + "</i></b> [" + positionText(this, point) + "]" +
                       units + "." + cell + "\n   <b><i>Distance from P" + std::to_string(pickedPoints.size() - 1) + "</i></b> = " +
                       filterUnitsString(d, true) + ".\n      Deltas [" +
                       positionText(this, absoluteDeltas(point, previous)) + "]" + units +
                       ".\n      Summed distance = " + filterUnitsString(measuredTotal, true) + ".";
            }
            appendMeasurementLog(text.c_str());
            repaint();
        }
        return 1;
    }
    // Each picked position is marked with the view's cross until the repaint
    // after it; the cross is then forgotten, so that the next one does not
    // draw the old one again onto the new picture.
    if (oglClass != nullptr)
        oglClass->setPickMarkerOn(true);
    for (;;) {
        Vector point;
        int kind = 0;
        std::unique_ptr<Vector> at(pickPointInView(point, kind));
        if (!at)
            break;
        if (oglClass != nullptr && oglClass->isPickMarkerOn())
            oglClass->showPickMarker(point, true);
        const Vector previous = pickedPoints.empty() ? Vector() : pickedPoints.back();
        const bool first = pickedPoints.empty();
        addPickedPoint(point);
        const std::string position = positionText(this, point);
        std::string text;
        if (first) {
            text = "Selected position: [" + position + "]" + units;
        } else {
            const double d = vectorLength(point - previous);
            measuredTotal += d;
            text = "Previous position: [" + positionText(this, previous) + "]" + units + ". Selected position: [" +
                   position + "]" + units + ".\nSeparation = " + filterUnitsString(d, true) + ". (Deltas [" +
                   positionText(this, absoluteDeltas(point, previous)) + "]" + units +
                   ".) Summed distance = " + filterUnitsString(measuredTotal, true) + ".";
        }
        appendMeasurementLog(text.c_str());
        showStatusMessage(text.c_str());
        if (oglClass != nullptr)
            oglClass->forgetPickMarker();
        repaint();
    }
    // The window may have gone with the wait that ended the loop.
    if (activeThreeDrawWindow() == this && oglClass != nullptr) {
        oglClass->setPickMarkerOn(false);
        oglClass->forgetPickMarker();
    }
    return 1;
}

int threeDrawClass_c::createPoint(bool typed)
{
    if (typed) {
        double x = 0.0, y = 0.0, z = 0.0;
        if (pointPlacementPromptBox(x, y, z) != 0) {
            showStatusMessage("Point creation cancelled.");
            return 0;
        }
        RotVkNode* node = getModelNode() != nullptr ? getModelNode() : getRootNode();
        if (node == nullptr)
            return 0;
        addObjectToNode(new PointObject(Vector(x, y, z), node), node, nullptr);
    } else {
        showStatusMessage("Click the required position in the 3D Modelling Window.");
        planetools::ModalScope modal(this);
        ThreeDEntity* object = nullptr;
        std::unique_ptr<Vector> at(pickPointOrObject(getRootNode(), object));
        if (!at) {
            showStatusMessage("No position selected! Point creation cancelled.");
            return 0;
        }
        // The point goes to the node of the object picked (the model's node
        // for a scan point), in that node's frame.
        RotVkNode* node = object != nullptr && object->getHostNode() != nullptr ? object->getHostNode()
                          : getModelNode() != nullptr                           ? getModelNode()
                                                                                : getRootNode();
        if (node == nullptr)
            return 0;
        Vector local = *at;
        node->worldToLocal(local, at->x, at->y, at->z, 0, 0);
        addObjectToNode(new PointObject(local, node), node, nullptr);
    }
    showStatusMessage("Point creation: done.");
    planetools::repaintTwice(this);
    return 1;
}
