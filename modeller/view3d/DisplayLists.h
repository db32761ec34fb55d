#pragma once
// The thin wrappers around GL display lists that all drawing code uses, and
// circles and discs drawn in the plane of a normal.

#include "core/Vector.h"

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
