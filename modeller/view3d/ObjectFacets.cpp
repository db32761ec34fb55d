// The window's side of drawing objects: their material, their display-list
// ids and the faceting of a body into a list.
#include "ThreeDrawClass.h"

#include "modeller/solids/KernelCalls.h"

#include "kernel/Faceter.h"
#include "kernel/MESH_MANAGER.h"
#include "kernel/Topology.h"

#include <GL/gl.h>

#include <vector>

namespace {

constexpr const char* facetSourcePath = "src\\3DView\\threeDrawClass";

// Receives the facets of one body and emits them as GL triangles into the
// list being compiled.
class ListMeshManager : public MESH_MANAGER {
public:
    void announce_indexed_node(int id, const SPApar_pos&, const SPAposition& pos) override
    {
        store(id, pos, SPAunit_vector(0, 0, 1));
    }
    void announce_indexed_node(int id, const SPApar_pos&, const SPAposition& pos, const SPAunit_vector& n) override
    {
        store(id, pos, n);
    }
    void begin_global_mesh_output(ENTITY*) override
    {
        positions.clear();
        normals.clear();
        glBegin(GL_TRIANGLES);
        open = true;
    }
    void announce_indexed_polynode(int, int, int node) override
    {
        if (node < 0 || static_cast<std::size_t>(node) >= positions.size())
            return;
        const SPAunit_vector& n = normals[static_cast<std::size_t>(node)];
        const SPAposition& p = positions[static_cast<std::size_t>(node)];
        glNormal3d(n.x(), n.y(), n.z());
        glVertex3d(p.x(), p.y(), p.z());
    }
    void end_global_mesh_output(ENTITY*) override { finish(); }
    // Closes the triangles (also after a faceting that stopped halfway).
    void finish()
    {
        if (open)
            glEnd();
        open = false;
    }

private:
    void store(int id, const SPAposition& pos, const SPAunit_vector& n)
    {
        if (id < 0)
            return;
        const auto i = static_cast<std::size_t>(id);
        if (positions.size() <= i) {
            positions.resize(i + 1);
            normals.resize(i + 1, SPAunit_vector(0, 0, 1));
        }
        positions[i] = pos;
        normals[i] = n;
    }
    std::vector<SPAposition> positions;
    std::vector<SPAunit_vector> normals;
    bool open = false;
};

}  // namespace

void threeDrawClass_c::setObjectMaterial(bool highlighted, const float colour[4], bool, bool)
{
    static const float highlight[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    const float* c = highlighted ? highlight : colour;
    glColor4fv(c);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
}

int threeDrawClass_c::newFacetListId() { return static_cast<int>(glGenLists(1)); }

int threeDrawClass_c::facetBody(BODY* body, int listId)
{
    if (listId <= 0)
        return 2;
    MESH_MANAGER* previous = nullptr;
    api_get_mesh_manager(previous);
    ListMeshManager manager;
    api_set_mesh_manager(&manager);
    glNewList(static_cast<GLuint>(listId), GL_COMPILE);
    const outcome r = api_facet_entity(body);
    manager.finish();
    glEndList();
    api_set_mesh_manager(previous);
    if (!r.ok()) {
        reportApiError(r.error_number(), facetSourcePath, __LINE__);
        return 2;
    }
    return 0;
}

void threeDrawClass_c::selectRefinement(bool) {}
