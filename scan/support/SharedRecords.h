#pragma once

#include "core/Vector.h"

#include <string>

class QFont;

// Small records and functions of the modelling program that several of its
// parts share.

// "Family,size,Weight,Italic" as the options dialog shows a font, the
// weight word read on the older 0-99 scale (25 Light, 63 DemiBold, 75 Bold,
// 87 Black, anything else Normal).
std::string describeFont(const QFont& font);
// The weight of a font on the older 0-99 scale.
int legacyFontWeight(const QFont& font);

// The console fallback of the message hooks: the text and a line end on
// standard output; answers 1 (OK).
int consoleMessage(const char* text);

// printf-style formatting into a buffer owned by the module, valid until the
// next call of the same formatter; output that does not fit is cut.
const char* formatFittingText(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* formatMatrixText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// makeRowPointers and numericError live with the numeric routines
// (core/NumericServices.h).

// Corner of the mesh reconstruction's voxel grid.
struct MeshCorner {
    float value = 0.0f;
    FloatVector position;
    int computed = 0;
    int tag = 0;

    void clear()
    {
        value = 0.0f;
        position = FloatVector();
        computed = 0;
        tag = 0;
    }
    float getValue() const { return value; }
    void setValueAndTag(float v, int t)
    {
        value = v;
        tag = t;
    }
    void markComputed() { computed = 1; }
};

// The mesh record that starts with two ints and holds a vector after a third word.
struct MeshCellRecord {
    int first = 0;
    int second = 0;
    int third = 0;
    FloatVector vector;

    void clear()
    {
        first = second = 0;
        vector = FloatVector();
    }
};

// The mesh record whose second word is its set flag.
struct MeshFlagRecord {
    int first = 0;
    int flag = 0;

    void set() { flag = 1; }
};
