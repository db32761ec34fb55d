#pragma once

#include "Cube.h"

#include <cstdint>
#include <vector>

// Square rings of cells around a seed cell in the x-y plane: each
// growLevel adds one more ring (right column, bottom row, left column, top
// row); a locked side stops growing.
class CubeLattice {
public:
    float cellSize[3];
    float halfSize[3];
    std::vector<Cube*> cubes;
    std::int32_t level = 0;
    std::uint8_t rightLocked = 0, bottomLocked = 0, leftLocked = 0, topLocked = 0;
    std::int32_t right = 0, left = 0, bottom = 0, top = 0;

    CubeLattice(float sizeX, float sizeY, float sizeZ);
    ~CubeLattice();
    CubeLattice(const CubeLattice&) = delete;
    CubeLattice& operator=(const CubeLattice&) = delete;

    void addCube(const FloatVector& centre, std::int32_t code);
    bool growLevel();
    void clear();

    void setRightLocked(bool value) { rightLocked = value; }
    void setLeftLocked(bool value) { leftLocked = value; }
    void setTopLocked(bool value) { topLocked = value; }
    void setBottomLocked(bool value) { bottomLocked = value; }
    bool isRightLocked() const { return rightLocked; }
    bool isLeftLocked() const { return leftLocked; }
    bool isTopLocked() const { return topLocked; }
    bool isBottomLocked() const { return bottomLocked; }

private:
    void addCell(int i, int j, std::int32_t code);
};
