#pragma once

#include "core/List.h"

#include <cstdint>

// One box of an image: column1 and row1 lie one past the box, so the whole
// image is (0, 0, width, height).
class PartialInfo_c : public MyNode<PartialInfo_c> {
public:
    PartialInfo_c() = default;
    PartialInfo_c(int32_t c0, int32_t r0, int32_t c1, int32_t r1) : column0(c0), row0(r0), column1(c1), row1(r1) {}
    PartialInfo_c(const PartialInfo_c& other) = default;
    PartialInfo_c& operator=(const PartialInfo_c& other) = default;
    ~PartialInfo_c() override = default;

    int32_t width() const { return column1 - column0; }
    int32_t height() const { return row1 - row0; }

    int32_t column0 = 0;
    int32_t row0 = 0;
    int32_t column1 = 0;
    int32_t row1 = 0;
};

// Appends a copy of every box of `source` to `target`; answers the number copied.
int copyPartialInfoList(const List<PartialInfo_c>& source, List<PartialInfo_c>& target);

// A rectangular window of a scan image that display statistics, masking and
// exports work on instead of the whole scan.
class PartialBox : public MyNode<PartialBox> {
public:
    PartialBox() = default;
    // A copy takes the box and its grid step; processing starts over.
    PartialBox(const PartialBox& other)
        : MyNode<PartialBox>(other), column0(other.column0), row0(other.row0), column1(other.column1),
          row1(other.row1), gridStep(other.gridStep), volumeMark(other.volumeMark)
    {
    }
    PartialBox& operator=(const PartialBox&) = delete;
    ~PartialBox() override = default;

    int32_t width() const { return column1 - column0; }
    int32_t height() const { return row1 - row0; }

    int32_t column0 = 0;
    int32_t row0 = 0;
    int32_t column1 = 0;
    int32_t row1 = 0;
    int32_t gridStep = 1;
    uint8_t processed = 0;
    // Set on the boxes a CAD-link volume made, so that they can go again
    // when the link resets the volume.
    uint8_t volumeMark = 0;
};
