#include "ObjectDrawersInstall.h"

#include "modeller/entities/DisplayLists.h"
#include "modeller/entities/ObjectDrawers.h"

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
    displayListDeleter() = deleteGlDisplayList;
}
