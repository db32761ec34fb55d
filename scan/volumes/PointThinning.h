#pragma once

#include "VoxelGrid.h"

#include <cstdint>
#include <iosfwd>
#include <list>
#include <vector>

class CartImage;
class ImageCore;
class ImageMask;

// Thinning keeps at most one point per cube of a voxel grid over one or
// more scans, writing the result into each scan's thin-points mask (type 5):
// every point is masked except the first one found in each occupied cell.
// Points are taken into the common model frame by each scan's row-major
// 4 x 4 matrix first, so overlapping scans share one grid.

// images: n scans (null entries skipped); matrices: 16 doubles per scan, or
// null for the identity. Visits each scan's first partial box; the mask
// starts from the draw mask.
void thinScans(ImageCore* const* images, const double* matrices, int n, float cellSize, int displayFlag);
// The Cartesian grids a 3D window shows: each grid's window of its scan
// (CartImage::owner) and stored points, moved by the grid's matrix.
void thinGrids(const std::list<CartImage*>& grids, float cellSize, int displayFlag);
// The images a 3D window shows with their nodes' matrices (null: identity);
// only scan images take part, every pixel visited.
void thinWindowScans(const std::vector<ImageCore*>& images, const std::vector<const double*>& matrices,
                     float cellSize, int displayFlag);

// Thinning progress: begin (title, total, with-cancel) answers true when a
// display was already running; each hook may be left unset.
void setThinningProgressBegin(int (*hook)(const char* title, int total, int withCancel));
void setThinningProgressStep(void (*hook)(int step, int added, int absolute));
void setThinningProgressText(void (*hook)(const char* text));
void setThinningProgressEnd(void (*hook)());

// The cells of a voxel grid that points occupy, each with the first point
// that fell into it. Addresses are 64-bit, so grids of 2^31 cells or more
// keep their cells apart. No allocation per point beyond amortised growth.
class OccupiedCells {
public:
    explicit OccupiedCells(const VoxelGrid& grid);
    // The cell address of a point, or -1 outside the grid's index range.
    int64_t addressOf(double x, double y, double z) const;
    // Inserts the address with the given value unless present; answers true
    // when this call inserted it.
    bool insert(int64_t address, uint64_t value);
    size_t size() const { return used; }
    // Every (address, value) pair, in no particular order.
    template <class F> void forEach(F&& visit) const
    {
        for (const Slot& s : table)
            if (s.address >= 0)
                visit(s.address, s.value);
    }
    // The pairs sorted by address.
    std::vector<std::pair<int64_t, uint64_t>> sorted() const;

private:
    struct Slot {
        int64_t address = -1;
        uint64_t value = 0;
    };
    void grow();

    double lowX, lowY, lowZ, inverse;
    int64_t countX, countXY;
    std::vector<Slot> table;  // not "slots": Qt defines that word
    size_t used = 0;
};

// The first `count` points of a list (three floats each) thinned as above,
// one line "x y z" (four decimals) per kept point in cell-address order.
void thinPointList(const std::vector<float>& points, int64_t count, float cellSize, std::ostream& out);
