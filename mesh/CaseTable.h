#pragma once
// The marching-cubes case table shared by the voxel classification and the
// triangulation.
//
// Cube corners (offsets from a voxel's lowest grid point, in cells):
//   0 (1,0,0)  1 (0,0,0)  2 (0,0,1)  3 (1,0,1)
//   4 (1,1,0)  5 (0,1,0)  6 (0,1,1)  7 (1,1,1)
// Cube edges: 0 (0,1) 1 (1,2) 2 (2,3) 3 (3,0) 4 (4,5) 5 (5,6) 6 (6,7)
//   7 (7,4) 8 (4,0) 9 (1,5) 10 (2,6) 11 (3,7)
// Cube faces: 0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z.
//
// Row layout (69 values, empty slots -1):
//   [0] inside corner count, [1..8] the inside corners;
//   [9] cut edge count, [10..21] the cut edges, in the order in which a
//       voxel stores its crossing parameters;
//   [22] triangle count, [23..52] the triangles, three cut edges each, wound
//       so that the normal points from the inside corners to the outside;
//   [53] count of cube faces the surface crosses, [54..59] those faces;
//   [60..68] 0.
// A face with two diagonal inside corners keeps the corners apart, so the
// two voxels that share the face cut it alike.

#include <array>
#include <cstdint>

using CaseRow = std::array<std::int32_t, 69>;

namespace caserow {
constexpr int insideCount = 0, insideCorners = 1;
constexpr int edgeCount = 9, edges = 10;
constexpr int triangleCount = 22, triangles = 23;
constexpr int faceCount = 53, faces = 54;
}  // namespace caserow

// Corner offsets, edge corners and the corners of each face.
extern const int cubeCornerOffset[8][3];
extern const int cubeEdgeCorners[12][2];

// The row of a case 0..255 (bit n set when corner n is inside).
const CaseRow& caseRow(int caseIndex);
