#pragma once
// The view library's drawers of the modelled objects (GL into the current
// context), and the one call that installs them and the nodes' drawers in
// objectDrawers() and nodeDrawers().

class BendSolver;
class GenericGroupObjectL;
class Global3DEntity;
class MeshObject;
class PipeObject;
class PointObject;
class StandardComponent;

void installObjectDrawers();

int drawMeshObject(MeshObject& mesh);
void drawMeshGeometry(MeshObject& mesh, int mode);
void drawMeshResolution(MeshObject& mesh, int value);
void compilePointMarkerLists(int listA, int listB);
int drawPointObject(PointObject& point);
void drawPointGeometry(PointObject& point, int flag);
bool drawPointConnectors(PointObject& point);
bool drawPipeConnectors(PipeObject& pipe);
bool drawPipePreview(PipeObject& pipe, int resolution);
bool drawComponentConnectors(StandardComponent& component);
bool drawBendSolver(const BendSolver& solver);
int drawSolidObject(Global3DEntity& object);
void drawSolidObjectGeometry(Global3DEntity& object, int mode);
void compileSolidObjectWires(Global3DEntity& object);
void drawGroupMembers(GenericGroupObjectL& group);
void deleteGlDisplayList(int listId);

// Whether the options ask for the objects' connectors to be drawn.
bool drawConnectorsOption();
