#include "CaseTable.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

const int cubeCornerOffset[8][3] = {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}};
const int cubeEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {4, 0}, {1, 5}, {2, 6}, {3, 7}};

namespace {

struct Row {
    std::vector<int> inside, edges, triangles, faces;
};

int edgeBetween(int a, int b)
{
    for (int e = 0; e < 12; ++e)
        if ((cubeEdgeCorners[e][0] == a && cubeEdgeCorners[e][1] == b) ||
            (cubeEdgeCorners[e][0] == b && cubeEdgeCorners[e][1] == a))
            return e;
    return -1;
}

// The four corners of each face in a cycle that turns counter-clockwise seen
// from outside the cube.
std::array<std::array<int, 4>, 6> faceCycles()
{
    std::array<std::array<int, 4>, 6> cycles{};
    for (int f = 0; f < 6; ++f) {
        const int axis = f / 2, value = f % 2;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        // (u, v) = (0,0), (1,0), (1,1), (0,1) is counter-clockwise about +axis.
        const int square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 8; ++c)
                if (cubeCornerOffset[c][axis] == value && cubeCornerOffset[c][u] == square[k][0] &&
                    cubeCornerOffset[c][v] == square[k][1])
                    cycles[static_cast<std::size_t>(f)][static_cast<std::size_t>(k)] = c;
        if (value == 0)  // the outward normal is -axis: turn the other way
            std::swap(cycles[static_cast<std::size_t>(f)][1], cycles[static_cast<std::size_t>(f)][3]);
    }
    return cycles;
}

// The cube faces an edge lies on, as bits.
int edgeFaces(int e)
{
    const int* p = cubeCornerOffset[cubeEdgeCorners[e][0]];
    const int* q = cubeCornerOffset[cubeEdgeCorners[e][1]];
    int faces = 0;
    for (int axis = 0; axis < 3; ++axis)
        if (p[axis] == q[axis])
            faces |= 1 << (2 * axis + p[axis]);
    return faces;
}

// Cuts a polygon of crossings into triangles (wound like the polygon),
// taking ears whose new side does not run along a cube face: a side there
// would meet the neighbouring voxel's surface edge to edge.
void earClip(std::vector<int> polygon, std::vector<int>& triangles)
{
    while (polygon.size() > 3) {
        const std::size_t n = polygon.size();
        std::size_t ear = 0;
        for (std::size_t i = 0; i < n; ++i)
            if ((edgeFaces(polygon[(i + n - 1) % n]) & edgeFaces(polygon[(i + 1) % n])) == 0) {
                ear = i;
                break;
            }
        triangles.insert(triangles.end(), {polygon[(ear + n - 1) % n], polygon[(ear + 1) % n], polygon[ear]});
        polygon.erase(polygon.begin() + static_cast<std::ptrdiff_t>(ear));
    }
    triangles.insert(triangles.end(), {polygon[0], polygon[2], polygon[1]});
}

// The surface of a case: on every face, each run of inside corners along the
// face's cycle is cut off by a segment from the edge where the run ends to the
// edge where it starts; the segments of all faces close into polygons, which
// become fans of triangles.
Row generatedRow(int cs, const std::array<std::array<int, 4>, 6>& cycles)
{
    Row row;
    auto inside = [cs](int c) { return (cs >> c) & 1; };
    for (int c = 0; c < 8; ++c)
        if (inside(c))
            row.inside.push_back(c);
    for (int e = 0; e < 12; ++e)
        if (inside(cubeEdgeCorners[e][0]) != inside(cubeEdgeCorners[e][1]))
            row.edges.push_back(e);
    int next[12];
    std::fill(std::begin(next), std::end(next), -1);
    for (int f = 0; f < 6; ++f) {
        const auto& cyc = cycles[static_cast<std::size_t>(f)];
        bool crossed = false;
        for (int k = 0; k < 4; ++k) {
            const int a = cyc[static_cast<std::size_t>(k)], b = cyc[static_cast<std::size_t>((k + 1) % 4)];
            if (inside(a) == inside(b))
                continue;
            crossed = true;
            if (!inside(a))
                continue;
            // The run of inside corners ending at a: walk back to its start.
            int start = k;
            while (inside(cyc[static_cast<std::size_t>((start + 3) % 4)]))
                start = (start + 3) % 4;
            const int before = cyc[static_cast<std::size_t>((start + 3) % 4)];
            next[edgeBetween(a, b)] = edgeBetween(before, cyc[static_cast<std::size_t>(start)]);
        }
        if (crossed)
            row.faces.push_back(f);
    }
    bool used[12] = {};
    for (int e : row.edges) {
        if (used[e])
            continue;
        std::vector<int> polygon;
        for (int at = e; !used[at]; at = next[at]) {
            used[at] = true;
            polygon.push_back(at);
        }
        earClip(polygon, row.triangles);
    }
    return row;
}

CaseRow packed(const Row& row)
{
    CaseRow out;
    out.fill(-1);
    auto put = [&out](int countAt, int firstAt, const std::vector<int>& values, int divisor) {
        out[static_cast<std::size_t>(countAt)] = static_cast<int>(values.size()) / divisor;
        for (std::size_t k = 0; k < values.size(); ++k)
            out[static_cast<std::size_t>(firstAt) + k] = values[k];
    };
    put(caserow::insideCount, caserow::insideCorners, row.inside, 1);
    put(caserow::edgeCount, caserow::edges, row.edges, 1);
    put(caserow::triangleCount, caserow::triangles, row.triangles, 3);
    put(caserow::faceCount, caserow::faces, row.faces, 1);
    for (std::size_t k = 60; k < 69; ++k)
        out[k] = 0;
    return out;
}

// Rows whose corner, edge and triangle order other parts of the program rely
// on, kept exactly as they are.
void fixedRows(std::array<CaseRow, 256>& table)
{
    table[1] = packed({{0}, {0, 3, 8}, {0, 3, 8}, {1, 2, 4}});
    table[3] = packed({{0, 1}, {1, 3, 8, 9}, {1, 8, 9, 1, 3, 8}, {0, 1, 2, 4}});
    table[6] = packed({{2, 1}, {9, 10, 2, 0}, {9, 2, 0, 9, 10, 2}, {0, 2, 4, 5}});
    table[15] = packed({{3, 2, 0, 1}, {10, 11, 9, 8}, {11, 8, 9, 11, 9, 10}, {0, 1, 4, 5}});
    table[60] = packed({{2, 3, 5, 4},
                        {10, 11, 9, 8, 1, 5, 3, 7},
                        {10, 11, 1, 11, 3, 1, 9, 7, 5, 9, 8, 7},
                        {0, 1, 2, 3, 4, 5}});
    table[254] = packed({{1, 2, 3, 4, 5, 6, 7}, {0, 3, 8}, {3, 0, 8}, {1, 2, 4}});
}

std::array<CaseRow, 256> buildTable()
{
    const auto cycles = faceCycles();
    std::array<CaseRow, 256> table;
    for (int cs = 0; cs < 256; ++cs)
        table[static_cast<std::size_t>(cs)] = packed(generatedRow(cs, cycles));
    fixedRows(table);
    return table;
}

}  // namespace

const CaseRow& caseRow(int caseIndex)
{
    static const std::array<CaseRow, 256> table = buildTable();
    return table[static_cast<std::size_t>(caseIndex & 255)];
}
