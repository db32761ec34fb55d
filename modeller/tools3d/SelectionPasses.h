#pragma once
// The scan-point selection passes of the 3D window (declared with
// threeDrawClass_c) and what they share with the cloud capture: the
// process-wide selection buffer, the projection of points to the window and
// the pick rectangle. The passes select on the CPU what a GL selection
// render selects: every drawn point whose window position lies inside the
// pick rectangle (and within the depth range) is a hit, written to the
// selection buffer as a GL hit record; a buffer too small for the hits is an
// overflow (hit count -1).

#include <cstddef>
#include <cstdint>

// ---- the selection buffer ------------------------------------------------------------
// The default buffer (10,485,760 entries unless set otherwise, made on first
// use) and the enlarged one a capture allocates when the default overflows.
struct SelectionBuffer {
    std::uint32_t* data = nullptr;
    std::size_t size = 0;
};
inline constexpr std::size_t defaultSelectionEntries = 10485760;
// The default buffer's size from now on (its memory is made again on next use).
void setDefaultSelectionBufferSize(std::size_t entries);
std::size_t getDefaultSelectionBufferSize();
// The enlarged buffer when hitCount is -1 and one is allocated, else the default.
SelectionBuffer chooseSelectionBuffer(int hitCount);
// False (nothing allocated) when the size is above the limit or the memory
// cannot be had.
bool allocateEnlargedSelectionBuffer(std::uint64_t entries);
void freeEnlargedSelectionBuffer();
bool hasEnlargedSelectionBuffer();
// The most entries an enlarged buffer may have (a hit record's indices are
// 32-bit words, so a buffer past 2^32 entries could never be filled).
void setEnlargedSelectionLimit(std::uint64_t entries);
std::uint64_t getEnlargedSelectionLimit();

// ---- projection ----------------------------------------------------------------------------
// out = a b, column-major 4 x 4 matrices (GL order).
void multiplyMatrices(const double a[16], const double b[16], double out[16]);
// The window position (y from the top) of a point through clip = projection
// x modelview and the viewport; false behind the eye or outside the depth range.
inline bool projectToWindow(const double clip[16], const int viewport[4], const float* p, double& x, double& y,
                            double& depth)
{
    const double cx = clip[0] * p[0] + clip[4] * p[1] + clip[8] * p[2] + clip[12];
    const double cy = clip[1] * p[0] + clip[5] * p[1] + clip[9] * p[2] + clip[13];
    const double cz = clip[2] * p[0] + clip[6] * p[1] + clip[10] * p[2] + clip[14];
    const double cw = clip[3] * p[0] + clip[7] * p[1] + clip[11] * p[2] + clip[15];
    if (!(cw > 0.0)) return false;
    const double nz = cz / cw;
    if (nz < -1.0 || nz > 1.0) return false;
    x = viewport[0] + (cx / cw + 1.0) * 0.5 * viewport[2];
    y = viewport[3] - (viewport[1] + (cy / cw + 1.0) * 0.5 * viewport[3]);
    depth = (nz + 1.0) * 0.5;
    return true;
}

// The pick rectangle around a window position (y from the top), as
// gluPickMatrix makes it; everything() selects the whole view.
struct PickRectangle {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool all = false;
    static PickRectangle around(double centreX, double centreY, double width, double height)
    {
        return PickRectangle{centreX - width / 2, centreY - height / 2, centreX + width / 2, centreY + height / 2, false};
    }
    static PickRectangle everything() { return PickRectangle{0, 0, 0, 0, true}; }
    bool contains(double x, double y) const { return all || (x >= x0 && x <= x1 && y >= y0 && y <= y1); }
};

// Hit records written into a selection buffer: each record is the name
// count, the minimum and maximum depth and the names.
class SelectionHits {
public:
    explicit SelectionHits(SelectionBuffer buffer) : data(buffer.data), size(buffer.size) {}
    void add(const std::uint32_t* names, int count, double depth)
    {
        if (overflowed) return;
        const std::size_t need = 3 + static_cast<std::size_t>(count);
        if (data == nullptr || used + need > size) {
            overflowed = true;
            return;
        }
        const auto z = static_cast<std::uint32_t>(depth * 4294967295.0);
        data[used] = static_cast<std::uint32_t>(count);
        data[used + 1] = z;
        data[used + 2] = z;
        for (int i = 0; i < count; ++i) data[used + 3 + static_cast<std::size_t>(i)] = names[i];
        used += need;
        ++hits;
    }
    // What glRenderMode(GL_RENDER) answers: the hit count, -1 after an overflow.
    int result() const { return overflowed ? -1 : hits; }
    std::size_t entriesUsed() const { return used; }

private:
    std::uint32_t* data;
    std::size_t size;
    std::size_t used = 0;
    int hits = 0;
    bool overflowed = false;
};

class threeDrawClass_c;
// The window's projection matrix and viewport as its GL view paints them;
// false without a view of some size.
bool windowProjection(const threeDrawClass_c& window, double projection[16], int viewport[4]);

// Set outside the passes: the nearest-point pass selects over the whole
// view (no pick rectangle).
extern bool selectionWithoutPickRectangle;
