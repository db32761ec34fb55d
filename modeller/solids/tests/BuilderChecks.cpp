/*
 * Gives the builder tests their measurements: kernel findings as text, a volume summed from
 * facets, and flat vectors of topology. The volume comes from a mesh manager installed for one
 * faceting call, which collects nodes first and adds up triangles as the polygons arrive. The
 * topology helpers return empty results for a null loop or a body without a shell.
 */
#include "BuilderChecks.h"

#include "kernel/Faceter.h"
#include "kernel/Queries.h"

#include <sstream>

namespace {

class VolumeMesh : public MESH_MANAGER {
public:
    void announce_indexed_node(int id, const SPApar_pos&, const SPAposition& pos) override
    {
        // Nodes are stored by id, so the table grows to fit whichever id arrives.
        if (id >= static_cast<int>(nodes.size()))
            nodes.resize(id + 1);
        nodes[id] = pos;
    }
    void start_indexed_polygon(int, int, int) override { corner = 0; }
    void announce_indexed_polynode(int, int, int node) override
    {
        if (corner < 3)
            tri[corner++] = node;
    }
    void end_indexed_polygon(int) override
    {
        if (corner != 3)
            return;
        const SPAvector a = nodes[tri[0]] - SPAposition(0, 0, 0);
        const SPAvector b = nodes[tri[1]] - SPAposition(0, 0, 0);
        const SPAvector c = nodes[tri[2]] - SPAposition(0, 0, 0);
        // Signed volume of the tetrahedron from the origin to the triangle; over a closed surface
        // the parts outside cancel. Corners (1,0,0), (0,1,0), (0,0,1) give 1/6.
        volume += (a % (b * c)) / 6.0;
    }
    std::vector<SPAposition> nodes;
    int tri[3] = {0, 0, 0};
    int corner = 0;
    double volume = 0.0;
};

}  // namespace

namespace {
std::string findings(const ENTITY* e, bool sheet)
{
    insanity_list* list = nullptr;
    api_check_entity(e, &list);
    std::ostringstream out;
    // Finding 12 is dropped in both modes, 5 only for a sheet.
    for (insanity_list* l = list; l; l = l->next())
        if (l->data()->get_insane_id() != 12 && !(sheet && l->data()->get_insane_id() == 5))
            out << l->data()->get_insane_id() << " " << l->data()->get_message() << "\n";
    delete list;
    return out.str();
}

}  // namespace

std::string checkFindings(const ENTITY* e) { return findings(e, false); }
std::string checkSheetFindings(const ENTITY* e) { return findings(e, true); }

double facetedVolume(BODY* body)
{
    VolumeMesh mesh;
    MESH_MANAGER* before = nullptr;
    api_get_mesh_manager(before);
    REFINEMENT* beforeRef = nullptr;
    api_get_default_refinement(beforeRef);
    REFINEMENT fine;
    fine.set_normal_tol(3.0);
    // So large that the normal tolerance alone sets the fineness.
    fine.set_surface_deviation(1e9);
    api_set_mesh_manager(&mesh);
    api_set_default_refinement(&fine);
    api_facet_entity(body);
    // The kernel holds pointers to the local mesh and refinement, so the previous ones must be
    // back before this function returns.
    api_set_mesh_manager(before);
    api_set_default_refinement(beforeRef);
    return mesh.volume;
}

std::vector<FACE*> bodyFaces(BODY* body)
{
    std::vector<FACE*> out;
    if (body && body->lump() && body->lump()->shell())
        for (FACE* f = body->lump()->shell()->face(); f; f = f->next())
            out.push_back(f);
    return out;
}

std::vector<COEDGE*> loopCoedges(LOOP* loop)
{
    std::vector<COEDGE*> out;
    COEDGE* first = loop ? loop->start() : nullptr;
    for (COEDGE* c = first; c; c = c->next()) {
        out.push_back(c);
        // A closed loop ends on returning to its start, an open one on null; the count stops a
        // chain that never does either.
        if (c->next() == first || out.size() > 10000)
            break;
    }
    return out;
}

std::vector<SPAposition> vertexPositions(BODY* body)
{
    ENTITY_LIST list;
    api_get_vertices(body, list);
    std::vector<SPAposition> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(static_cast<VERTEX*>(list[i])->geometry()->coords());
    return out;
}

int countEdges(BODY* body)
{
    ENTITY_LIST list;
    api_get_edges(body, list);
    return list.count();
}

SPAposition placed(BODY* body, const SPAposition& p)
{
    return body && body->transform() ? p * body->transform()->transform() : p;
}
