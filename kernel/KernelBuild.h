#pragma once
// Kernel-private helpers shared by the construction, sweep, Boolean, faceting
// and query code. Not for use outside kernel/.

#include "Topology.h"
#include "ErrorTables.h"
#include "outcome.h"

#include <vector>

namespace kernel_build {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 6.28318530717958647692;

// Coedges of a ring from start along next, each once.
std::vector<COEDGE*> ring_of(COEDGE* start);
std::vector<LOOP*> loops_of(FACE* f);
std::vector<FACE*> faces_of(SHELL* s);
// Every face of a body, lumps -> shells -> faces.
std::vector<FACE*> faces_of(BODY* b);

// A new curve or surface equal to c (s), optionally transformed.
CURVE* clone_curve(const CURVE* c, const SPAtransf* t = nullptr);
SURFACE* clone_surface(const SURFACE* s, const SPAtransf* t = nullptr);

// Position at fraction f (0 = start, 1 = end) of the coedge, in its direction.
SPAposition coedge_point(const COEDGE* c, double f);
// Parameter on the edge's curve of fraction f along the coedge.
double coedge_param(const COEDGE* c, double f);
// Unit tangent of the coedge at fraction f, in the coedge's direction.
SPAunit_vector coedge_tangent(const COEDGE* c, double f);
// Curve parameter interval of the edge as walked from start vertex to end vertex.
void edge_walk(const EDGE* e, double& t_start, double& t_end);

// Outward normal of the face at pos (the surface normal, negated for a reversed face).
SPAunit_vector face_normal(const FACE* f, const SPAposition& pos);
// Area vector of a closed loop (sum of p_i x p_i+1 / 2 over a fine polyline).
SPAvector loop_area_vector(LOOP* l);
SPAvector wire_area_vector(COEDGE* first);

// Detaches coedge c from the partner ring of its edge (with backups); the edge
// keeps the other coedges.
void leave_partner_ring(COEDGE* c);

// Throws err when cond is false.
inline void require(bool cond, int err)
{
    if (!cond)
        sys_error(err);
}

}  // namespace kernel_build

class REFINEMENT;
namespace kernel_build {
// Triangles of the entity's faces in body coordinates, face by face.
struct facet_buffers {
    std::vector<SPAposition> nodes;
    std::vector<int> tris;
    std::vector<FACE*> tri_face;
};
void facet_to_buffers(ENTITY* e, const REFINEMENT& ref, facet_buffers& out);
}

namespace kernel_build {
// What sweeping loops of a planar face along -n makes: a lateral face per
// coedge and a far copy of each loop (ring reversed), with the pairs of
// originals and copies for copy_owner.
struct swept_loops {
    std::vector<FACE*> lateral;
    std::vector<std::pair<LOOP*, LOOP*>> loops;
    std::vector<std::pair<COEDGE*, COEDGE*>> coedges;
    std::vector<std::pair<EDGE*, EDGE*>> edges;
    std::vector<std::pair<VERTEX*, VERTEX*>> vertices;
};
// n is the outward normal of the face the loops belong to.
void sweep_loops(const std::vector<LOOP*>& loops, const SPAunit_vector& n, double dist, swept_loops& out);
void notify_copies(const swept_loops& s);
}
