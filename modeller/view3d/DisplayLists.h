#pragma once
// The thin wrappers around GL display lists that all drawing code uses, and
// circles and discs drawn in the plane of a normal.

#include "core/Vector.h"

#include <cstdint>

void callGlList(int id);
// The first of count fresh ids, also kept as the last id generated.
int genGlLists(int count);
int lastGeneratedGlList();
void newGlList(int id, unsigned int mode);
void deleteGlLists(int id, int count);
void callFacetList(int id);
// 36 points, one every 10 degrees: a line loop, or a filled polygon (the
// polygon mode is left at lines afterwards).
void drawCircle(const Vector& centre, double radius, const Vector& normal);
void drawDisc(const Vector& centre, double radius, const Vector& normal);

// The display lists a 3D window owns besides its objects' lists: the facet
// lists it hands out and two point lists made the first time they are asked
// for. No virtual operations: windows share this layout.
class DispList {
public:
    // A fresh id from genGlLists (0 when none can be had).
    int newFacetListId();
    // The two lists every point marker of the window draws: creates
    // whichever is still missing in the current GL context; answers
    // both ids, and true when at least one was created (the caller then
    // compiles them).
    bool getPointListIds(int& first, int& second);
    std::int32_t getListBase() const { return listBase; }

private:
    std::int32_t listBase = 1000;
    std::int32_t firstPointList = 0;
    std::int32_t secondPointList = 0;
};
