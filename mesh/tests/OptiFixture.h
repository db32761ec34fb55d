#pragma once
// Small meshes for the optimiser tests, built through the same vertex map
// and triangle list the surface extraction hands over.

#include "mesh/OptiMesh.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

inline VertexMap vertexMap(const std::vector<std::pair<std::int32_t, FloatVector>>& entries)
{
    VertexMap map;
    for (const auto& [id, p] : entries) {
        SurfaceVertex v;
        v.position = p;
        v.id = id;
        map[id] = v;
    }
    return map;
}

inline SurfaceTriangle tri(std::int32_t a, std::int32_t b, std::int32_t c)
{
    SurfaceTriangle t{};
    t.corners[0] = a;
    t.corners[1] = b;
    t.corners[2] = c;
    return t;
}

// A grid of n x n unit-spaced squares in the x-y plane (heights from z),
// each square cut into two triangles wound counter-clockwise from +z;
// squares for which `skip` answers true are left out (holes).
struct GridMesh {
    VertexMap vertices;
    TriangleList triangles;
};

inline GridMesh gridMesh(int n, double spacing = 1.0,
                         const std::function<double(double, double)>& z = nullptr,
                         const std::function<bool(int, int)>& skip = nullptr)
{
    GridMesh g;
    auto id = [n](int i, int j) { return static_cast<std::int32_t>(j * (n + 1) + i + 1); };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            SurfaceVertex v;
            const double x = i * spacing, y = j * spacing;
            v.position = FloatVector(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z ? z(x, y) : 0.0));
            v.id = id(i, j);
            g.vertices[v.id] = v;
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            if (skip && skip(i, j))
                continue;
            g.triangles.push_back(tri(id(i, j), id(i + 1, j), id(i + 1, j + 1)));
            g.triangles.push_back(tri(id(i, j), id(i + 1, j + 1), id(i, j + 1)));
        }
    return g;
}

// Boundary loops of the mesh: each boundary vertex once.
inline int boundaryVertexCount(OptiMesh& m)
{
    int n = 0;
    for (auto& [id, v] : m.vertices())
        if (!v.fan.empty() && v.isBoundary())
            ++n;
    return n;
}
