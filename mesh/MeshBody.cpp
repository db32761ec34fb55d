// A decimated mesh becomes a boundary-representation body: one lump, one
// shell, one planar face per usable triangle, with the edges of neighbouring
// triangles shared.
#include "MeshModel.h"

#include "kernel/ApiBracket.h"
#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/ErrorTables.h"
#include "kernel/Geometry.h"
#include "kernel/Queries.h"
#include "kernel/SPAtransf.h"
#include "kernel/Topology.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace {

// Printed as the source name in API error messages. It and the line numbers passed by the callers
// are fixed values, not __FILE__ or __LINE__, so moving code does not change the messages.
const char* const bodySource = "libs\\Mesh\\decimationSat";

// The program's standard form of a failed kernel call, on standard output.
void reportApiError(const outcome& result, int line)
{
    if (result.ok())
        return;
    const char* message = find_err_mess(result.error_number());
    std::printf("API Error:%d in file: %s at line: %d\n\t  ===> %s\n\a\n", result.error_number(), bodySource, line,
                message ? message : "");
    std::fflush(stdout);
}

struct Direction {
    double x = 0, y = 0, z = 0;
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    // Unit length, or zero for a zero vector.
    Direction unit() const
    {
        // The test avoids a division by zero; the zero result also marks degenerate triangles,
        // whose normal then has length 0.
        const double l = length();
        return l > 0.0 ? Direction{x / l, y / l, z / l} : Direction{};
    }
};

Direction between(const SPAposition& from, const SPAposition& to)
{
    return {to.x() - from.x(), to.y() - from.y(), to.z() - from.z()};
}

Direction cross(const Direction& a, const Direction& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

// Builds the topology inside one API bracket and returns the finished body, or null when the
// bracket fails. Only vertices and triangles in use take part, and the mesh keeps no pointer into
// the body afterwards.
BODY* MeshModel::makeBody()
{
    BODY* body = nullptr;
    auto build = [&]() -> outcome {
        API_BEGIN
        SHELL* shell = ACIS_NEW SHELL();
        LUMP* lump = ACIS_NEW LUMP(shell);
        body = ACIS_NEW BODY(lump);
        for (DeciVertex& v : vertices_) {
            v.kernelVertex = nullptr;
            if (v.inUse)
                v.kernelVertex = ACIS_NEW VERTEX(ACIS_NEW APOINT(static_cast<double>(v.position.x),
                                                                 static_cast<double>(v.position.y),
                                                                 static_cast<double>(v.position.z)));
        }
        // Keyed by direction: triangle (A, B, C) stores A-B, B-C and C-A; a neighbour (B, A, D)
        // then looks up {A, B} for its first side and shares that edge as REVERSED.
        std::map<std::pair<VERTEX*, VERTEX*>, EDGE*> edges;
        FACE* last = nullptr;
        for (std::size_t i = 1; i < triangles_.size(); ++i) {
            const MeshTriangle& t = triangles_[i];
            if (!t.inUse)
                continue;
            VERTEX* corner[3];
            SPAposition at[3];
            for (int k = 0; k < 3; ++k) {
                // Relies on a triangle in use naming only vertices in use, as only those got a
                // kernel vertex above.
                corner[k] = vertices_[static_cast<std::size_t>(t.corners[k])].kernelVertex;
                at[k] = corner[k]->geometry()->coords();
            }
            const Direction d1 = between(at[1], at[0]).unit();
            const Direction d2 = between(at[1], at[2]).unit();
            // Right-hand normal of the corner order: corners (1,0,0), (0,0,0), (0,1,0) give d1 =
            // (1,0,0), d2 = (0,1,0) and n = (0,0,-1). Coming from unit(), n has length 1 or 0, and
            // 0.9 just tells the two apart. Skipping here, before edges are made, leaves no stray
            // edge behind.
            const Direction n = cross(d2, d1).unit();
            if (n.length() < 0.9 || between(at[0], at[1]).length() <= 0.0001 ||
                between(at[0], at[2]).length() <= 0.0001 || between(at[1], at[2]).length() <= 0.0001)
                continue;  // a sliver or collinear triangle
            EDGE* edge[3];
            REVBIT sense[3];
            for (int k = 0; k < 3; ++k) {
                VERTEX* from = corner[k];
                VERTEX* to = corner[(k + 1) % 3];
                const auto back = edges.find({to, from});
                if (back != edges.end()) {
                    edge[k] = back->second;
                    sense[k] = REVERSED;
                    continue;
                }
                const Direction d = between(at[k], at[(k + 1) % 3]).unit();
                edge[k] = ACIS_NEW EDGE(from, to, ACIS_NEW STRAIGHT(at[k], SPAunit_vector(d.x, d.y, d.z)), FORWARD);
                edges.insert_or_assign({from, to}, edge[k]);
                sense[k] = FORWARD;
            }
            // The three coedges form a closed ring, c0 to c1 to c2 and back; c0 is made first with
            // no neighbours, so its links are set once the others exist.
            COEDGE* c0 = ACIS_NEW COEDGE(edge[0], sense[0], nullptr, nullptr);
            COEDGE* c1 = ACIS_NEW COEDGE(edge[1], sense[1], c0, nullptr);
            COEDGE* c2 = ACIS_NEW COEDGE(edge[2], sense[2], c1, c0);
            c0->set_next(c1);
            c1->set_next(c2);
            c2->set_next(c0);
            c0->set_previous(c2);
            LOOP* loop = ACIS_NEW LOOP(c0);
            // Each new face links to the one made before it, so the shell needs only the last face
            // to reach them all.
            FACE* face = ACIS_NEW FACE(loop, last, ACIS_NEW PLANE(at[0], SPAunit_vector(n.x, n.y, n.z)), FORWARD);
            face->set_shell(shell);
            last = face;
        }
        shell->set_face(last);

        // Each vertex lists the edges that meet it.
        ENTITY_LIST listed;
        const outcome got = api_get_edges(body, listed);
        reportApiError(got, 163);
        for (int k = 0; k < listed.count(); ++k) {
            EDGE* e = static_cast<EDGE*>(listed[k]);
            for (VERTEX* end : {e->start(), e->end()}) {
                bool known = false;
                // An edge the vertex already lists is not added twice.
                for (int j = 0; end && j < end->count_edges(); ++j)
                    known = known || end->edge(j) == e;
                if (end && !known)
                    end->add_edge(e);
            }
        }
        const outcome moved = api_transform_entity(
            body, translate_transf(SPAvector(static_cast<double>(offset_.x), static_cast<double>(offset_.y),
                                             static_cast<double>(offset_.z))));
        reportApiError(moved, 171);
        const outcome checked = api_check_entity(body, nullptr, stdout);
        reportApiError(checked, 175);
        API_END
        return result;
    };
    // Zero means success, so an exception caught below leaves built ok and the body is still
    // returned.
    outcome built(0);
    try {
        built = build();
    } catch (const acis_exception& interrupted) {
        // The interrupt check after the bracket: the body stands.
        reportApiError(outcome(interrupted.error_number()), 194);
    }
    // Cleared on both paths: after a rollback the pointers would dangle, and after success the
    // vertices belong to the body.
    for (DeciVertex& v : vertices_)
        v.kernelVertex = nullptr;
    if (!built.ok()) {
        // The bracket rolled its entities back: there is no body to hand out.
        reportApiError(built, 194);
        return nullptr;
    }
    return body;
}
