#pragma once

#include "core/Vector.h"

// Vertex record of mesh reconstruction, as far as the fitting engine reads
// it: the position it refers to.
struct MeshVertex {
    FloatVector* position = nullptr;
};
