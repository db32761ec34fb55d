#pragma once

// A uniform grid of cubic cells over a box, each cell listing the faces
// whose bounding box touches it, for the nearest-face search of the mesh
// optimiser. The cells are kept as one sorted array of (cell, face) pairs
// with an index of the occupied cells, so a grid over a fine cell size
// costs memory only for the cells that hold faces.

#include "core/Vector.h"

#include <cstdint>
#include <vector>

class OptiFace;
struct DataPoint;

class FaceGrid {
public:
    FaceGrid(const Vector& minimum, const Vector& maximum, double cellSize);

    // Queued until the first search.
    void insert(OptiFace* face);
    // Offers the point every face of its cell and grows the searched block
    // of cells, one layer on the nearest wall, while a face beyond that wall
    // could still be nearer than the point's closest face.
    void findClosest(DataPoint& point);

    std::int64_t cellIndex(int i, int j, int k) const
    {
        return i + (j + static_cast<std::int64_t>(k) * ny_) * static_cast<std::int64_t>(nx_);
    }
    int count(int axis) const { return axis == 0 ? nx_ : axis == 1 ? ny_
                                                                   : nz_; }

private:
    struct Entry {
        std::int64_t cell;
        OptiFace* face;
    };

    void finish();
    int cellOf(double value, int axis) const;
    void scan(DataPoint& point, const int lo[3], const int hi[3]);

    Vector minimum_;
    Vector maximum_;
    double cellSize_;
    int nx_ = 1, ny_ = 1, nz_ = 1;
    std::vector<Entry> entries_;
    std::vector<std::int64_t> cells_;     // occupied cells, ascending
    std::vector<std::uint32_t> offsets_;  // cells_[i]'s faces: entries_[offsets_[i] .. offsets_[i+1])
    bool finished_ = false;
};
