/*
 * Receives the faceter's callbacks and turns its polygons into display arrays, STL text or VRML
 * text. announce_counts sizes the node tables, nodes are then stored by id, and each polygon
 * gathers its node numbers between start_indexed_polygon and end_indexed_polygon, where the
 * derived class writes it out. end_global_mesh_output empties the tables again. ProgramMeshManager
 * holds this shared state and its checks, so nodes must be announced before the polygons that use
 * them.
 */
#include "MeshManagers.h"

#include "DebugFlags.h"
#include "RunLog.h"

#include <Geometry.h>
#include <REFINEMENT.h>
#include <Topology.h>

#include <cmath>
#include <cstdint>

namespace {

void trace(const char* text)
{
    if (meshingDebug)
        runLog << text << std::endl;
}

}  // namespace

// ---------------------------------------------------------------- common part

ProgramMeshManager::ProgramMeshManager(const REFINEMENT* refinement, const char* name) : managerName(name)
{
    // Works on a private copy; the caller keeps the object passed in.
    if (refinement != nullptr)
        ownRefinement = new REFINEMENT(*refinement);
}

ProgramMeshManager::~ProgramMeshManager()
{
    if (ownRefinement != nullptr)
        ownRefinement->lose();
}

REFINEMENT* ProgramMeshManager::currentRefinement() const
{
    // The shared refinement wins over the private copy; the answer is null when neither is set.
    return sharedRefinement != nullptr ? sharedRefinement : ownRefinement;
}

void ProgramMeshManager::announce_counts(int, int nodes, int)
{
    // A negative count is taken as 0; cast directly to size_t it would become a huge size. assign
    // also wipes the nodes of an earlier mesh.
    positions.assign(static_cast<std::size_t>(std::max(nodes, 0)), SPAposition());
    nodeNormals.assign(positions.size(), SPAunit_vector(0, 0, 0));
    polygonNodes.clear();
    polygonNodes.reserve(maxPolygonNodes);
}

void ProgramMeshManager::start_indexed_polygon(int, int, int) { polygonNodes.clear(); }

void ProgramMeshManager::announce_indexed_polynode(int polygon, int index, int node)
{
    // Nodes must come as index 0, 1, 2 and so on, matching the number gathered so far. One refused
    // node therefore blocks the rest of the polygon: if index 1 is refused, the size stays 1 and
    // index 2 no longer matches.
    if (index != static_cast<int>(polygonNodes.size())) {
        std::fprintf(stderr, "ERROR: Nodes appearing in %s in unexpected order\n", managerName);
        return;
    }
    // Guards the later lookups: whatever gets into polygonNodes is used as an index into positions
    // without another check.
    if (node < 0 || node >= static_cast<int>(positions.size())) {
        std::fprintf(stderr, "INVALID NODE NUMBER ON POLYGON %d\n", polygon);
        return;
    }
    if (polygonNodes.size() >= static_cast<std::size_t>(maxPolygonNodes)) {
        std::fprintf(stderr, "ERROR: Too many nodes on polygon %d\n", polygon);
        return;
    }
    polygonNodes.push_back(node);
}

// Ids are valid only after announce_counts has sized the tables. A false answer means nothing was
// stored, and addnode then writes nothing either. kind serves the error text only; a null normal
// leaves the stored one at zero.
bool ProgramMeshManager::storeNode(int id, const SPAposition& pos, const SPAunit_vector* normal, const char* kind)
{
    if (id < 0 || id >= static_cast<int>(positions.size())) {
        std::fprintf(stderr, " Unexpected node id %d in %s output", id, kind);
        return false;
    }
    positions[static_cast<std::size_t>(id)] = pos;
    if (normal != nullptr)
        nodeNormals[static_cast<std::size_t>(id)] = *normal;
    return true;
}

void ProgramMeshManager::announce_indexed_node(int id, const SPApar_pos&, const SPAposition& pos)
{
    // The first letter of the manager's name picks the label: "STL_SCALE_MESH_MANAGER" gives
    // "STL", "TRV_MESH_MANAGER" gives "TRV". The VRML manager overrides both node callbacks and
    // passes its own label.
    storeNode(id, pos, nullptr, managerName[0] == 'S' ? "STL" : "TRV");
}

void ProgramMeshManager::announce_indexed_node(int id, const SPApar_pos&, const SPAposition& pos,
                                               const SPAunit_vector& normal)
{
    storeNode(id, pos, &normal, managerName[0] == 'S' ? "STL" : "TRV");
}

void ProgramMeshManager::end_global_mesh_output(ENTITY*)
{
    positions.clear();
    // clear() alone would keep the memory; shrink_to_fit asks for its return. Until the next
    // announce_counts, every node id is refused.
    positions.shrink_to_fit();
    nodeNormals.clear();
    nodeNormals.shrink_to_fit();
    polygonNodes.clear();
}

void ProgramMeshManager::check_applicable_refinement(FACE*, logical&, REFINEMENT*& out)
{
    // The same refinement serves all faces; the face is not looked at and the flag is left as it
    // came.
    out = currentRefinement();
}

// ---------------------------------------------------------------- display arrays

TRV_MESH_MANAGER::TRV_MESH_MANAGER(const REFINEMENT* refinement) : ProgramMeshManager(refinement, "TRV_MESH_MANAGER")
{
}

void TRV_MESH_MANAGER::begin_global_mesh_output(ENTITY* entity)
{
    surface = nullptr;
    faceSign = 1.0;
    if (auto* body = dynamic_cast<BODY*>(entity)) {
        // For a body, the first face of the first shell stands in until
        // announce_polygon_model_face names the actual one. Each link may be null, in which case
        // surface stays null and the faceter's node normals are used.
        if (body->lump() != nullptr && body->lump()->shell() != nullptr && body->lump()->shell()->face() != nullptr)
            surface = body->lump()->shell()->face()->geometry();
    } else if (auto* face = dynamic_cast<FACE*>(entity)) {
        surface = face->geometry();
    }
}

void TRV_MESH_MANAGER::announce_polygon_model_face(FACE* face)
{
    surface = face != nullptr ? face->geometry() : nullptr;
    facePolygons = 0;
    // A reversed face points against its surface's normal, so normals taken from the surface must
    // be negated.
    faceSign = face != nullptr && face->sense() == REVERSED ? -1.0 : 1.0;
}

// Starting or ending a mesh does not empty these arrays, so several meshes add up until this is
// called.
void TRV_MESH_MANAGER::clearArrays()
{
    vertices.clear();
    normals.clear();
}

void TRV_MESH_MANAGER::setIgripMode(bool on, FILE* file)
{
    igripMode = on;
    // Switching the mode off forgets the file without closing it.
    igripFile = on ? file : nullptr;
}

void TRV_MESH_MANAGER::end_indexed_polygon(int)
{
    ++facePolygons;
    // In this mode the polygon goes to the file alone: the return below keeps it out of the arrays
    // even when arrayOutput is on.
    if (igripMode && igripFile != nullptr) {
        std::fprintf(igripFile, "-2\n*\n%d\n", polygonNodeCount());
        for (int node : polygonNodes) {
            const SPAposition& p = positions[static_cast<std::size_t>(node)];
            std::fprintf(igripFile, "%f %f %f\n", p.x(), p.y(), p.z());
        }
        std::fputs("0\n3\n0 1\n1 2\n2 0\n1\n3 1 2 3\n0\n0\n", igripFile);
        ++igripRecords;
        return;
    }
    if (!arrayOutput)
        return;
    if (polygonNodes.size() < 3) {
        std::fprintf(stderr, "ERROR: Polygon node count = %d\n", polygonNodeCount());
        return;
    }
    // Both arrays grow in step by three floats per node, so entry i of one belongs to entry i of
    // the other. A triangle adds 9 floats to each; nodes shared between polygons are repeated.
    for (int node : polygonNodes) {
        const SPAposition& p = positions[static_cast<std::size_t>(node)];
        vertices.push_back(static_cast<float>(p.x()));
        vertices.push_back(static_cast<float>(p.y()));
        vertices.push_back(static_cast<float>(p.z()));
        SPAunit_vector n(0, 0, 0);
        if (surface != nullptr) {
            // Evaluated on the surface itself rather than on the flat polygon, so neighbouring
            // polygons of a face agree at a shared node. With faceSign -1 a normal (0, 0, 1)
            // becomes (0, 0, -1).
            const SPAunit_vector s = surface->point_normal(p);
            n = SPAunit_vector(s.x() * faceSign, s.y() * faceSign, s.z() * faceSign);
        } else {
            // Without a surface the faceter's own normal at the node.
            n = nodeNormals[static_cast<std::size_t>(node)];
        }
        normals.push_back(static_cast<float>(n.x()));
        normals.push_back(static_cast<float>(n.y()));
        normals.push_back(static_cast<float>(n.z()));
    }
}

// ---------------------------------------------------------------- STL

STL_SCALE_MESH_MANAGER::STL_SCALE_MESH_MANAGER(const REFINEMENT* refinement)
    : ProgramMeshManager(refinement, "STL_SCALE_MESH_MANAGER")
{
    // Applied to each written coordinate: 0.025 in the model appears as 25.000000 in the file.
    scale = 1000.0;
}

// The output file must be set by now, since the opening line is written as soon as the counts
// arrive.
void STL_SCALE_MESH_MANAGER::announce_counts(int polygons, int nodes, int nodeRefs)
{
    ProgramMeshManager::announce_counts(polygons, nodes, nodeRefs);
    std::fputs("solid ascii\n", output);
}

void STL_SCALE_MESH_MANAGER::end_indexed_polygon(int)
{
    if (polygonNodes.size() < 3) {
        std::fprintf(stderr, "ERROR: Polygon node count = %d\n", polygonNodeCount());
        return;
    }
    const SPAposition& p0 = positions[static_cast<std::size_t>(polygonNodes[0])];
    const SPAposition& p1 = positions[static_cast<std::size_t>(polygonNodes[1])];
    const SPAposition& p2 = positions[static_cast<std::size_t>(polygonNodes[2])];
    const double ax = p1.x() - p0.x(), ay = p1.y() - p0.y(), az = p1.z() - p0.z();
    // The second edge starts at p1, not p0, and the cross product of both edges gives the normal.
    // For (0,0,0), (1,0,0), (0,1,0) the edges are (1,0,0) and (-1,1,0) and the normal is (0,0,1),
    // so counter-clockwise nodes face the viewer. Further nodes do not affect it.
    const double bx = p2.x() - p1.x(), by = p2.y() - p1.y(), bz = p2.z() - p1.z();
    double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Nodes on one line give length 0; the test avoids dividing by it, and the facet is written
    // with a zero normal.
    if (l > 0.0) {
        nx /= l;
        ny /= l;
        nz /= l;
    }
    // No "-0" in the file: an exact zero component is written as 0.
    nx += 0.0;
    // Looks idle but must stay: -0.0 + 0.0 is 0.0, and other values do not change. In the triangle
    // above ny comes out as -0.0, from 0 * -1.
    ny += 0.0;
    nz += 0.0;
    std::fprintf(output, "  facet normal %le %le %le\n", nx, ny, nz);
    std::fputs("    outer loop\n", output);
    for (int node : polygonNodes) {
        const SPAposition& p = positions[static_cast<std::size_t>(node)];
        // Scaling happens only on output. The normal needs none, because a uniform positive scale
        // does not turn it.
        std::fprintf(output, "      vertex   %lf %lf %lf\n", p.x() * scale, p.y() * scale, p.z() * scale);
    }
    std::fputs("    endloop\n", output);
    std::fputs("  endfacet\n", output);
}

void STL_SCALE_MESH_MANAGER::end_global_mesh_output(ENTITY* entity)
{
    std::fputs("end solid\n", output);
    ProgramMeshManager::end_global_mesh_output(entity);
}

// ---------------------------------------------------------------- VRML

VRML_MESH_MANAGER::VRML_MESH_MANAGER(const REFINEMENT* refinement)
    : ProgramMeshManager(refinement, "VRML_MESH_MANAGER")
{
    trace("VRML_MESH_MANAGER::VRML_MESH_MANAGER");
}

VRML_MESH_MANAGER::~VRML_MESH_MANAGER() { trace("VRML_MESH_MANAGER::~VRML_MESH_MANAGER"); }

void VRML_MESH_MANAGER::set_output_file(FILE* file)
{
    trace("VRML_MESH_MANAGER::set_output_file");
    setOutputFile(file);
}

// Forgets the earlier origin, so the next node announced becomes the new one. Call it before the
// nodes of a mesh arrive; lines, if given, is run once, right after the translation is written.
void VRML_MESH_MANAGER::setLocalOrigin(bool on, std::function<void(FILE*)> lines)
{
    localOrigin = on;
    originWritten = false;
    headerLines = std::move(lines);
}

void VRML_MESH_MANAGER::announce_counts(int polygons, int nodes, int nodeRefs)
{
    ProgramMeshManager::announce_counts(polygons, nodes, nodeRefs);
    if (meshingDebug)
        runLog << "VRML_MESH_MANAGER::announce_counts ==> numPolys = " << polygons << std::endl;
}

void VRML_MESH_MANAGER::start_indexed_polygon(int polygon, int nodes, int share)
{
    ProgramMeshManager::start_indexed_polygon(polygon, nodes, share);
    if (meshingDebug)
        runLog << "VRML_MESH_MANAGER::start_indexed_polygon ==> polygon " << polygon << "; num nodes=" << nodes
               << "; " << share << std::endl;
}

void VRML_MESH_MANAGER::end_indexed_polygon(int polygon)
{
    if (meshingDebug)
        runLog << "VRML_MESH_MANAGER::end_indexed_polygon ==> polygon " << polygon << std::endl;
    if (polygonNodes.size() < 3) {
        std::fprintf(stderr, "ERROR: Polygon node count = %d\n", polygonNodeCount());
        return;
    }
    // Polygon 0 marks the change from coordinates to indices: it closes the point list and opens
    // coordIndex. All nodes must have been written by then, or their coordinates would land among
    // the indices.
    if (polygon == 0)
        std::fputs("\t\t\t\t\t]\n\t\t\t\t}\n\t\t\t\tcoordIndex [\n", output);
    for (int node : polygonNodes)
        std::fprintf(output, "%d ", node);
    // In VRML -1 ends a face in coordIndex, so a triangle reads "0 1 2 -1".
    std::fprintf(output, "%d\n", -1);
}

void VRML_MESH_MANAGER::announce_indexed_node(int id, const SPApar_pos&, const SPAposition& pos) { addnode(id, pos); }

void VRML_MESH_MANAGER::announce_indexed_node(int id, const SPApar_pos&, const SPAposition& pos,
                                              const SPAunit_vector&)
{
    addnode(id, pos);
}

// Gathers nothing: polygons are built from the overload taking three ints. The message reaches
// runLog even with meshingDebug off, unlike that of the longer overload.
void VRML_MESH_MANAGER::announce_indexed_polynode(ENTITY*, int, int, void*)
{
    runLog << "***unexpected!!!!!!!!!!  VRML_MESH_MANAGER::announce_indexed_polynode(ENTITY *,int,int,void*)"
           << std::endl;
    trace("***unexpected!!!!!!!!!!  VRML_MESH_MANAGER::announce_indexed_polynode(ENTITY *,int,int,void*)");
}

void VRML_MESH_MANAGER::announce_indexed_polynode(ENTITY*, int, int, void*, const double&, const double&,
                                                  const SPAposition&, const SPAunit_vector&)
{
    trace("***unexpected!!!!!!!!!!  VRML_MESH_MANAGER::announce_indexed_polynode(8 params)");
}

int VRML_MESH_MANAGER::null_node_id()
{
    trace("VRML_MESH_MANAGER::null_node_id");
    // Cannot clash with a real node, as storeNode refuses negative ids.
    return -1;
}

void VRML_MESH_MANAGER::end_global_mesh_output(ENTITY* entity)
{
    trace("VRML_MESH_MANAGER::end_global_mesh_output");
    ProgramMeshManager::end_global_mesh_output(entity);
}

void VRML_MESH_MANAGER::check_applicable_refinement(FACE* face, logical& use, REFINEMENT*& out)
{
    trace("VRML_MESH_MANAGER::check_applicable_refinement");
    ProgramMeshManager::check_applicable_refinement(face, use, out);
}

void VRML_MESH_MANAGER::addnode(int id, const SPAposition& pos)
{
    trace("VRML_MESH_MANAGER::addnode");
    if (!storeNode(id, pos, nullptr, "VRML"))
        return;
    // storeNode has kept the untransformed position; transform, origin and scale affect only the
    // written text.
    SPAposition p = exportTransform != nullptr ? pos * *exportTransform : pos;
    const double s = scale;
    if (localOrigin) {
        if (!originWritten) {
            // Axes are turned on output from (x, y, z) to (x, z, -y), which puts the model's z
            // along VRML's upward y. The translation gets the same turn and scale as the points,
            // so that both add up to the true place.
            std::fprintf(output, "\ttranslation %f %f %f\n", p.x() * s, p.z() * s, -p.y() * s);
            if (headerLines)
                headerLines(output);
            // The origin is kept after the transform but before scaling, like p. With scale 1 and
            // nodes (1,2,3) and (2,4,5), the translation is 1 3 -2 and the second node is written
            // as 1 2 -2; together they give 2 5 -4, which is (2,4,5) with its axes turned.
            origin = p;
            originWritten = true;
        }
        p = SPAposition(p.x() - origin.x(), p.y() - origin.y(), p.z() - origin.z());
    }
    std::fprintf(output, "%f %f %f\n", p.x() * s, p.z() * s, -p.y() * s);
}
