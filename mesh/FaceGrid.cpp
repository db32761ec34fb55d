/*
 * Sorts faces into uniform cells and finds the face nearest to a point by searching outward from
 * the point's own cell. insert queues (cell, face) pairs, finish turns them into a sorted array
 * with an index of the occupied cells, and findClosest calls finish itself when pairs were added
 * since the last search. The result is kept in the point: DataPoint::testFace records the closest
 * face and its distance there, and findClosest reads that distance back to decide whether to
 * search further.
 */
#include "mesh/FaceGrid.h"

#include "mesh/OptiRecords.h"

#include <algorithm>
#include <cmath>

FaceGrid::FaceGrid(const Vector& minimum, const Vector& maximum, double cellSize)
    : minimum_(minimum), maximum_(maximum), cellSize_(cellSize > 0.0 && std::isfinite(cellSize) ? cellSize : 1.0)
{
    const Vector extent = maximum - minimum;
    auto cellsAlong = [&](double e) {
        // Rounds down and adds one, so the upper wall has a cell of its own: extent 1 with cell
        // size 0.25 gives 5 cells, and the coordinate 1.0 falls in index 4.
        const double n = std::trunc(std::max(0.0, e) / cellSize_) + 1.0;
        // A degenerate box or a cell size far below its extent must not
        // overflow the index: such a grid is merely slower.
        return static_cast<int>(std::clamp(n, 1.0, 1048576.0));
    };
    nx_ = cellsAlong(extent.x);
    ny_ = cellsAlong(extent.y);
    nz_ = cellsAlong(extent.z);
}

int FaceGrid::cellOf(double value, int axis) const
{
    const double origin = axis == 0 ? minimum_.x : axis == 1 ? minimum_.y
                                                             : minimum_.z;
    const double c = std::trunc((value - origin) / cellSize_);
    const int n = count(axis);
    // Negated so that NaN ends in cell 0 together with values below the box. Both bounds are
    // tested in double, so the cast sees only values within the index range.
    if (!(c >= 0.0))
        return 0;
    return c >= n - 1 ? n - 1 : static_cast<int>(c);
}

void FaceGrid::insert(OptiFace* face)
{
    const Vector lo = face->minCorner();
    const Vector hi = face->maxCorner();
    const int i0 = cellOf(lo.x, 0), i1 = cellOf(hi.x, 0);
    const int j0 = cellOf(lo.y, 1), j1 = cellOf(hi.y, 1);
    const int k0 = cellOf(lo.z, 2), k1 = cellOf(hi.z, 2);
    // A face is entered once per cell its box overlaps: a box spanning 2 x 3 x 1 cells adds six
    // entries.
    for (int k = k0; k <= k1; ++k)
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                entries_.push_back({cellIndex(i, j, k), face});
    finished_ = false;
}

void FaceGrid::finish()
{
    // Stable: a cell lists its faces in the order they were entered.
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.cell < b.cell; });
    cells_.clear();
    offsets_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i == 0 || entries_[i].cell != entries_[i - 1].cell) {
            cells_.push_back(entries_[i].cell);
            offsets_.push_back(static_cast<std::uint32_t>(i));
        }
    }
    // The closing offset lets the last cell end like the others: entries in cells 3, 3, 8 give
    // cells_ {3, 8} and offsets_ {0, 2, 3}.
    offsets_.push_back(static_cast<std::uint32_t>(entries_.size()));
    finished_ = true;
}

// hi is exclusive. A face lying in several cells may be offered repeatedly, which changes nothing
// because testFace accepts strictly smaller distances only.
void FaceGrid::scan(DataPoint& point, const int lo[3], const int hi[3])
{
    for (int k = lo[2]; k < hi[2]; ++k)
        for (int j = lo[1]; j < hi[1]; ++j) {
            // A row of cells is one ascending run of indices.
            const std::int64_t first = cellIndex(lo[0], j, k);
            const std::int64_t last = cellIndex(hi[0] - 1, j, k);
            auto it = std::lower_bound(cells_.begin(), cells_.end(), first);
            for (; it != cells_.end() && *it <= last; ++it) {
                const std::size_t c = static_cast<std::size_t>(it - cells_.begin());
                for (std::uint32_t e = offsets_[c]; e < offsets_[c + 1]; ++e)
                    point.testFace(entries_[e].face);
            }
        }
}

void FaceGrid::findClosest(DataPoint& point)
{
    if (!finished_)
        finish();
    const double p[3] = {point.position.x, point.position.y, point.position.z};
    const double origin[3] = {minimum_.x, minimum_.y, minimum_.z};
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = cellOf(p[a], a);
        hi[a] = lo[a] + 1;
    }
    int regionLo[3] = {lo[0], lo[1], lo[2]};
    int regionHi[3] = {hi[0], hi[1], hi[2]};
    for (;;) {
        scan(point, regionLo, regionHi);

        // The nearest wall that can still move: -x, -y, -z, +x, +y, +z, a
        // later one only when strictly nearer.
        double wall = 1e30;
        int side = -1;
        for (int s = 0; s < 6; ++s) {
            const int a = s % 3;
            double d;
            if (s < 3) {
                if (lo[a] <= 0)
                    continue;
                d = std::fabs(p[a] - (origin[a] + lo[a] * cellSize_));
            } else {
                if (hi[a] >= count(a))
                    continue;
                d = std::fabs(origin[a] + hi[a] * cellSize_ - p[a]);
            }
            if (d < wall) {
                wall = d;
                side = s;
            }
        }
        // A squared distance of 0.04 with the nearest wall 0.25 away stops here, since 0.0625 is
        // larger; a wall 0.1 away (0.01) makes the block grow.
        if (side < 0 || !(point.squaredDistance() > wall * wall))
            return;

        const int a = side % 3;
        // The next scan covers just the added layer: the block's full extent on two axes, one cell
        // thick on the third.
        for (int b = 0; b < 3; ++b) {
            regionLo[b] = lo[b];
            regionHi[b] = hi[b];
        }
        if (side < 3) {
            --lo[a];
            regionLo[a] = lo[a];
            regionHi[a] = lo[a] + 1;
        } else {
            regionLo[a] = hi[a];
            ++hi[a];
            regionHi[a] = hi[a];
        }
    }
}
