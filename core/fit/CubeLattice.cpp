/*
 * Builds a lattice of boxes ring by ring and owns them. growLevel puts a seed cell at the origin
 * on its first call and afterwards widens the extents one side at a time; addCell turns grid
 * indices into a centre at z = 0, and addCube derives the eight corners from it. Each box reports
 * its centre and two corners as stored or carried through its own 4 x 4 transform.
 */
#include "CubeLattice.h"

#include "core/MatrixStack.h"

Cube::Cube(std::int32_t cellCode) : code(cellCode) { mident(4, 4, transform); }

Cube::~Cube() { clear(); }

void Cube::setCorner(int k, const FloatVector& p)
{
    // k counts from 1, as addCube passes it; a k outside 1 to 8 changes nothing.
    if (k >= 1 && k <= 8)
        corners[k - 1] = p;
}

FloatVector Cube::mapped(const FloatVector& p, bool transformed) const
{
    if (!transformed)
        return p;
    FloatVector out;
    mxformPointF(transform, p, out);
    return out;
}

FloatVector Cube::getCentre(bool transformed) const { return mapped(centre, transformed); }
FloatVector Cube::getCorner1(bool transformed) const { return mapped(corners[0], transformed); }
// Index 4 is corner 5, which addCube puts at centre minus half size, diagonally opposite corner 1,
// so the two span the box.
FloatVector Cube::getCorner2(bool transformed) const { return mapped(corners[4], transformed); }

void Cube::clear()
{
    // Swapping with an empty temporary also gives up the capacity, which a vector's own clear()
    // would keep.
    std::vector<FloatVector>().swap(spareArrayA);
    std::vector<FloatVector>().swap(spareArrayB);
    mident(4, 4, transform);
}

CubeLattice::CubeLattice(float sizeX, float sizeY, float sizeZ)
    : cellSize{sizeX, sizeY, sizeZ}, halfSize{sizeX / 2, sizeY / 2, sizeZ / 2}
{
}

CubeLattice::~CubeLattice() { clear(); }

void CubeLattice::addCube(const FloatVector& c, std::int32_t code)
{
    Cube* cube = new Cube(code);
    const float hx = halfSize[0], hy = halfSize[1], hz = halfSize[2];
    cube->setCentre(c);
    cube->setCorner(1, FloatVector(c.x + hx, c.y + hy, c.z + hz));
    cube->setCorner(2, FloatVector(c.x + hx, c.y - hy, c.z + hz));
    cube->setCorner(3, FloatVector(c.x - hx, c.y - hy, c.z + hz));
    cube->setCorner(4, FloatVector(c.x - hx, c.y + hy, c.z + hz));
    cube->setCorner(5, FloatVector(c.x - hx, c.y - hy, c.z - hz));
    cube->setCorner(6, FloatVector(c.x - hx, c.y + hy, c.z - hz));
    cube->setCorner(7, FloatVector(c.x + hx, c.y + hy, c.z - hz));
    cube->setCorner(8, FloatVector(c.x + hx, c.y - hy, c.z - hz));
    cubes.push_back(cube);
}

void CubeLattice::addCell(int i, int j, std::int32_t code)
{
    addCube(FloatVector(i * cellSize[0], j * cellSize[1], 0.0f), code);
}

bool CubeLattice::growLevel()
{
    if (level == 0) {
        addCube(FloatVector(0, 0, 0), 0);
        level = 1;
        return true;
    }
    ++level;
    // The order matters: each side runs over extents the earlier sides have widened, so no corner
    // is added twice. With nothing locked, the first ring adds 1 + 2 + 2 + 3 = 8 cells.
    if (!rightLocked) {
        ++right;
        for (int j = top; j >= bottom; --j)
            addCell(right, j, 5);
    }
    if (!bottomLocked) {
        --bottom;
        for (int i = right; i >= left; --i)
            addCell(i, bottom, i == right ? 1 : 3);
    }
    if (!leftLocked) {
        --left;
        for (int j = bottom; j <= top; ++j)
            addCell(left, j, 4);
    }
    if (!topLocked) {
        ++top;
        for (int i = left; i <= right; ++i)
            addCell(i, top, (i == left || i == right) ? 1 : 2);
    }
    return true;
}

void CubeLattice::clear()
{
    for (Cube* c : cubes)
        delete c;
    cubes.clear();
}
