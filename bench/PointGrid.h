// The point grid the model window benchmarks draw, without Qt or GL, so that
// a plain GL program of its own can draw the very same points.
#pragma once

#include <cstddef>

namespace modelwindowbench {

// The 3D window's side in pixels in every model window benchmark.
constexpr int viewSize = 1000;

// Point i of a width x height grid on the plane z = 0 over a square of side 10.
inline void gridPoint(std::size_t i, int width, int height, float* q)
{
    const std::size_t c = i % std::size_t(width), r = i / std::size_t(width);
    q[0] = 10.0f * float(c) / float(width) - 5.0f;
    q[1] = 10.0f * float(r) / float(height) - 5.0f;
    q[2] = 0.0f;
}

}  // namespace modelwindowbench
