#pragma once
// The colour-ID pick buffer of a 3D view: the candidates of a pass are drawn
// with their table index in the pixel colour (red the low byte, then green,
// then blue) and their part number in alpha; one read-back answers any number
// of look-ups until the next pass. Index 0xFFFFFF is nothing.

#include "core/Vector.h"

#include <cstdint>
#include <memory>
#include <vector>

class OglClass;
class ThreeDEntity;

class PickingStore {
public:
    static constexpr std::uint32_t nothing = 0xFFFFFF;

    explicit PickingStore(OglClass* owner) : owner(owner) {}
    virtual ~PickingStore() = default;

    // Frees the buffers, then makes room for that many pixels; false (and
    // no buffers) when they cannot be had.
    bool allocate(long long pixelCount);
    void freeBuffers();
    bool hasBuffers() const { return pixels != nullptr; }
    // Reads the bound framebuffer's GL matrices, viewport and pixels (and,
    // with depth, depths) into the store; sets the mode. Without buffers,
    // or with buffers smaller than the viewport, nothing is captured and
    // the mode stays 0, so every look-up answers nothing.
    bool capture(bool withDepth, int mode);
    // The candidate at a window position (y from the top) in mode 1; null
    // outside the image, for an empty pixel or an index past the table.
    ThreeDEntity* objectAt(int x, int y, int& part) const;
    // The world point at the position; false outside the image or on background.
    bool pointAt(int x, int y, Vector& out) const;
    // The 24-bit index (mode not 0), -1 for an empty pixel or mode 0, 0 outside.
    int indexAt(int x, int y, int& part) const;

    int getMode() const { return mode; }
    void setMode(int m) { mode = m; }
    void setObjects(std::vector<ThreeDEntity*> table) { objects = std::move(table); }
    int getObjectCount() const { return static_cast<int>(objects.size()); }
    long long getCapacity() const { return capacity; }
    int width() const { return viewport[2]; }
    int height() const { return viewport[3]; }
    // The raw word at a window position (tests and the manipulators).
    bool wordAt(int x, int y, std::uint32_t& word) const;

private:
    bool inside(int x, int y) const;

    OglClass* owner;
    int mode = 0;
    double modelview[16] = {};
    double projection[16] = {};
    int viewport[4] = {};
    std::unique_ptr<std::uint32_t[]> pixels;
    std::unique_ptr<float[]> depths;
    long long capacity = 0;
    std::vector<ThreeDEntity*> objects;
};
