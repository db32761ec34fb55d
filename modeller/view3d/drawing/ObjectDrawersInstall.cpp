/*
 * Fills the tables returned by objectDrawers() and nodeDrawers(), through which objects and nodes
 * get drawn. Object slots take the free functions declared in the header, while node slots take
 * small lambdas that forward to the node's own window methods. The accessors give access to shared
 * state, so the assignments outlast the call, and running it again just writes the same values. It
 * has to run before anything draws through these slots.
 */
#include "ObjectDrawersInstall.h"

#include "modeller/entities/DisplayLists.h"
#include "modeller/entities/ObjectDrawers.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/NodeDrawers.h"
#include "modeller/model/RotVkNode.h"

void installObjectDrawers()
{
    ObjectDrawers& drawers = objectDrawers();
    drawers.meshSelf = drawMeshObject;
    drawers.meshGeometry = drawMeshGeometry;
    drawers.meshResolution = drawMeshResolution;
    drawers.pointMarkerLists = compilePointMarkerLists;
    drawers.pointSelf = drawPointObject;
    drawers.pointGeometry = drawPointGeometry;
    drawers.pointConnectors = drawPointConnectors;
    drawers.pipeConnectors = drawPipeConnectors;
    drawers.pipePreview = drawPipePreview;
    drawers.componentConnectors = drawComponentConnectors;
    drawers.bendSolver = drawBendSolver;
    drawers.objectSelf = drawSolidObject;
    drawers.objectGeometry = drawSolidObjectGeometry;
    drawers.objectWireList = compileSolidObjectWires;
    drawers.groupMembers = drawGroupMembers;
    // The deleter has a slot of its own outside the table; it frees one list id per call.
    displayListDeleter() = deleteGlDisplayList;

    NodeDrawers& nodes = nodeDrawers();
    // The lambdas capture nothing and take the node as their first argument.
    nodes.draw3D = [](RotVkNode& node, int flag) { node.draw3DInWindow(flag); };
    nodes.drawOnPlan = [](RotVkNode& node, int flag) { node.drawOnPlanInWindow(flag); };
    nodes.rotateAbout = [](RotVkNode& node, const Vector& angles, const Vector& point) {
        node.rotateAboutInWindow(angles, point);
    };
    nodes.moveToViewpoint = [](RotVkNode& node) { node.moveToViewpointInWindow(); };
    nodes.moveToTarget = [](RotVkNode& node, const TargetPos* target) { node.moveToTargetInWindow(target); };
    nodes.scanDraw3D = [](ImageNode& node, int highlight) { node.drawScan3DInWindow(highlight); };
    nodes.scanDrawOnPlan = [](ImageNode& node, int flag) { node.drawScanOnPlanInWindow(flag); };
    nodes.scanRotateAbout = [](ImageNode& node, const Vector& angles, const Vector& point) {
        node.rotateScanAboutInWindow(angles, point);
    };
}
