#pragma once
// Bodies built the way the program's builders build them, and measures of
// their faceted form, for the construction, faceting and query tests.

#include "Construction.h"
#include "Faceter.h"
#include "Queries.h"
#include "Sweep.h"
#include "TestEntities.h"

#include <vector>

// Planar sheet of a polygon (lines from point i to i + 1, closed).
BODY* make_polygon_sheet(const std::vector<SPAposition>& pts);
// Slab: the polygon covered and swept behind its face by t.
BODY* make_slab(const std::vector<SPAposition>& pts, double t);
// Closed cylinder from S to E of radius r built face by face: [side, start, far].
BODY* make_pipe(const SPAposition& S, const SPAposition& E, double r);
// Bend: circle of radius r at S, normal V, swept about C through angle.
BODY* make_bend(const SPAposition& C, const SPAposition& S, const SPAvector& V, double r, double angle);
// Cone of revolution from S (radius r1) to E (radius r2).
BODY* make_cone(const SPAposition& S, const SPAposition& E, double r1, double r2);

// Triangles of an entity as a mesh manager receives them.
struct Mesh {
    std::vector<SPAposition> pos;
    std::vector<SPAunit_vector> normal;
    std::vector<int> tri;     // 3 per triangle
    std::vector<FACE*> face;  // per triangle
    double area() const;
    double volume() const;  // signed, by the divergence theorem
};

class RecordingManager : public MESH_MANAGER {
public:
    std::vector<std::string> calls;
    Mesh mesh;
    FACE* current = nullptr;
    int counts[3] = {0, 0, 0};
    void begin_global_mesh_output(ENTITY*) override { calls.push_back("begin"); }
    void announce_counts(int p, int n, int r) override
    {
        calls.push_back("counts");
        counts[0] = p;
        counts[1] = n;
        counts[2] = r;
    }
    void announce_indexed_node(int id, const SPApar_pos&, const SPAposition& p, const SPAunit_vector& n) override
    {
        if (calls.back() != "node")
            calls.push_back("node");
        EXPECT_EQ(id, static_cast<int>(mesh.pos.size()));
        mesh.pos.push_back(p);
        mesh.normal.push_back(n);
    }
    void announce_polygon_model_face(FACE* f) override
    {
        calls.push_back("face");
        current = f;
    }
    void start_indexed_polygon(int p, int n, int share) override
    {
        EXPECT_EQ(p, static_cast<int>(mesh.face.size()));
        EXPECT_EQ(n, 3);
        EXPECT_EQ(share, 0);
        index = 0;
    }
    void announce_indexed_polynode(int, int i, int node) override
    {
        EXPECT_EQ(i, index++);
        mesh.tri.push_back(node);
    }
    void end_indexed_polygon(int) override
    {
        EXPECT_EQ(index, 3);
        mesh.face.push_back(current);
    }
    void end_global_mesh_output(ENTITY*) override { calls.push_back("end"); }

private:
    int index = 0;
};

// Facets e with the given tolerances through a recording manager.
Mesh facet(ENTITY* e, double normal_tol = 45, double dev = 0.02);

// Square slab [-2, 2]^2 x [-t, 0] with a round hole of radius rh at the origin.
BODY* make_holed_slab(double t, double rh);
// A whole sphere face in a body.
BODY* make_sphere_body(const SPAposition& c, double r);
// Distance from p to the (untrimmed) surface.
double distance_to_surface(const SURFACE* s, const SPAposition& p);
