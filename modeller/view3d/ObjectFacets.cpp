// The window's side of drawing objects: their material, their display-list
// ids and the faceting of a body into a list.
#include "DisplayLists.h"
#include "ThreeDrawClass.h"

#include "modeller/shell/KernelStartup.h"
#include "modeller/shell/MeshManagers.h"

#include "modeller/solids/KernelCalls.h"

#include "kernel/Faceter.h"
#include "kernel/MESH_MANAGER.h"
#include "kernel/Topology.h"

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {
constexpr const char* facetSourcePath = "src\\ThreeDraw\\acisFaceter";
}  // namespace

void threeDrawClass_c::setObjectMaterial(bool highlighted, const float colour[4], bool storedColour, bool)
{
    static const float highlight[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    float pulsed[4];
    const float* c = highlighted ? highlight : colour;
    if (!highlighted && !storedColour) {
        // An object without a colour of its own pulses while object shading
        // is on: the pulse steps once a frame (or for every object).
        if (!shadingOn) {
            resetSelectionPulse();
        } else {
            if (pulseEveryObject || !pulseAdvancedThisFrame) {
                advanceSelectionPulse();
                pulseAdvancedThisFrame = true;
            }
            for (int k = 0; k < 3; ++k) pulsed[k] = selectionPulse.colour[k];
            pulsed[3] = colour[3];
            c = pulsed;
        }
    }
    glColor4fv(c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
    if (!highlighted && shininessOn) glMaterialfv(GL_FRONT, GL_SPECULAR, c);
}

int DispList::newFacetListId() { return genGlLists(1); }

bool DispList::getPointListIds(int& first, int& second)
{
    bool created = false;
    for (std::int32_t* id : {&firstPointList, &secondPointList})
        if (*id == 0 || !glIsList(static_cast<GLuint>(*id))) {
            *id = genGlLists(1);
            created = true;
        }
    first = firstPointList;
    second = secondPointList;
    return created;
}

int threeDrawClass_c::facetBody(BODY* body, int listId)
{
    if (listId <= 0)
        return 2;
    // An empty body has nothing to facet: its list is compiled empty.
    if (body != nullptr && body->lump() == nullptr) {
        newGlList(listId, GL_COMPILE);
        glEndList();
        return 1;
    }
    TRV_MESH_MANAGER* display = programMeshManager();
    // Before the program's faceter is set up (a test, a failed start) a
    // display manager of this call's own.
    std::unique_ptr<TRV_MESH_MANAGER> local;
    if (display == nullptr) {
        local = std::make_unique<TRV_MESH_MANAGER>(nullptr);
        display = local.get();
    }
    MESH_MANAGER* previous = nullptr;
    api_get_mesh_manager(previous);
    api_set_mesh_manager(display);
    display->clearArrays();
    const outcome r = api_facet_entity(body);
    api_set_mesh_manager(previous);
    if (!r.ok()) {
        reportApiError(r.error_number(), facetSourcePath, 81);
        display->clearArrays();
        return 2;
    }
    // The arrays hold the whole body however large it is; GL reads them
    // once, while the list is compiled, so the next body can reuse them.
    const std::vector<float>& vertices = display->vertexArray();
    const std::vector<float>& normals = display->normalArray();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    newGlList(listId, GL_COMPILE);
    if (!vertices.empty())
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 3));
    glEndList();
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    return 1;
}

void threeDrawClass_c::selectRefinement(bool coarse) { ::selectRefinement(coarse); }

// ---------------------------------------------------------------- display lists

namespace {
int lastListId = 0;

// Points of a circle of the radius about the centre in the plane of the normal.
void circlePoints(const Vector& centre, double radius, const Vector& normal)
{
    const double ay = -std::atan2(normal.x, normal.z);
    const double ax = -std::atan2(normal.y, std::sqrt(normal.x * normal.x + normal.z * normal.z));
    // The point turned back from the z axis onto the normal: about x by
    // -ax, then about y by -ay.
    const double cx = std::cos(-ax), sx = std::sin(-ax), cy = std::cos(-ay), sy = std::sin(-ay);
    for (int i = 0; i < 36; ++i) {
        const double a = i * 10.0 * std::numbers::pi / 180.0;
        const double px = radius * std::cos(a), py = radius * std::sin(a), pz = 0.0;
        const double y1 = cx * py - sx * pz, z1 = sx * py + cx * pz;
        const double x2 = cy * px + sy * z1, z2 = -sy * px + cy * z1;
        glVertex3d(centre.x + x2, centre.y + y1, centre.z + z2);
    }
}
}  // namespace

void callGlList(int id) { glCallList(static_cast<GLuint>(id)); }

int genGlLists(int count)
{
    lastListId = static_cast<int>(glGenLists(count));
    return lastListId;
}

int lastGeneratedGlList() { return lastListId; }

void newGlList(int id, unsigned int mode) { glNewList(static_cast<GLuint>(id), mode); }

void deleteGlLists(int id, int count) { glDeleteLists(static_cast<GLuint>(id), count); }

void callFacetList(int id) { callGlList(id); }

void drawCircle(const Vector& centre, double radius, const Vector& normal)
{
    glBegin(GL_LINE_LOOP);
    circlePoints(centre, radius, normal);
    glEnd();
}

void drawDisc(const Vector& centre, double radius, const Vector& normal)
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBegin(GL_POLYGON);
    circlePoints(centre, radius, normal);
    glEnd();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
}
