#pragma once
// How the modelled objects are drawn: the objects know nothing of GL; each
// draw member forwards to the view library's drawer for its kind, which the
// program (and a test that draws) installs at start-up. A drawer that is not
// installed draws nothing and answers the neutral value given beside it.

#include "core/SeamStatus.h"

class BendSolver;
class GenericGroupObjectL;
class Global3DEntity;
class MeshObject;
class PipeObject;
class PointObject;
class StandardComponent;

struct ObjectDrawers {
    // Meshes: the whole object (0 when left out of the overlay drawn) and its
    // geometry alone.
    int (*meshSelf)(MeshObject& mesh) = nullptr;  // 0
    void (*meshGeometry)(MeshObject& mesh, int mode) = nullptr;
    // The mesh model's textured list at a resolution (0 compiles and draws it).
    void (*meshResolution)(MeshObject& mesh, int value) = nullptr;
    // Points: the marker's two display lists compiled, the object, its
    // geometry alone and its connectors.
    void (*pointMarkerLists)(int listA, int listB) = nullptr;
    int (*pointSelf)(PointObject& point) = nullptr;  // 0
    void (*pointGeometry)(PointObject& point, int flag) = nullptr;
    bool (*pointConnectors)(PointObject& point) = nullptr;  // true
    // Pipework: the connectors of pipes and catalogue components, a pipe's
    // preview tube at a resolution, and the bend solver's tubes and torus.
    bool (*pipeConnectors)(PipeObject& pipe) = nullptr;                   // true
    bool (*pipePreview)(PipeObject& pipe, int resolution) = nullptr;      // true
    bool (*componentConnectors)(StandardComponent& component) = nullptr;  // true
    bool (*bendSolver)(const BendSolver& solver) = nullptr;               // true
    // Solid objects: the whole object (0 when left out of the overlay drawn
    // or hidden), its facet list alone, and the wire list of a body without
    // faces compiled into its list number. A group draws its members in its
    // own frame.
    int (*objectSelf)(Global3DEntity& object) = nullptr;  // 0
    void (*objectGeometry)(Global3DEntity& object, int mode) = nullptr;
    void (*objectWireList)(Global3DEntity& object) = nullptr;
    void (*groupMembers)(GenericGroupObjectL& group) = nullptr;

    SeamMembers members() const
    {
        return {SEAM_MEMBER(meshSelf), SEAM_MEMBER(meshGeometry), SEAM_MEMBER(meshResolution),
                SEAM_MEMBER(pointMarkerLists),
                SEAM_MEMBER(pointSelf), SEAM_MEMBER(pointGeometry), SEAM_MEMBER(pointConnectors),
                SEAM_MEMBER(pipeConnectors), SEAM_MEMBER(pipePreview), SEAM_MEMBER(componentConnectors),
                SEAM_MEMBER(bendSolver), SEAM_MEMBER(objectSelf), SEAM_MEMBER(objectGeometry),
                SEAM_MEMBER(objectWireList), SEAM_MEMBER(groupMembers)};
    }
};
static_assert(sizeof(ObjectDrawers) == 15 * sizeof(void (*)()), "a new slot is listed in members()");

ObjectDrawers& objectDrawers();
