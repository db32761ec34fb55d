#pragma once
// The slices a 3D window cuts through the points of its loaded scans, the
// profile export along a tunnel, and the reader of a survey point file.

#include "core/Vector.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ImageInterface;
class RotVkNode;
struct ClashDetectionVolume;
struct SliceParameters;
class threeDrawClass_c;

// A slab in its own frame: points count when they lie within half the
// thickness of the plane through origin spanned by the two axes, and
// within half the width along the first axis and half the height along the
// second.
struct SliceSlab {
    Vector origin;
    Vector uAxis;   // unit, in the plane
    Vector vAxis;   // unit, in the plane, square to uAxis
    Vector normal;  // unit
    double halfThickness = 0;
    double halfWidth = 0;
    double halfHeight = 0;
};

// The slab from a position, two directions across it (need not be unit or
// square: the second is made square to the first) and its sizes. False
// when the directions do not span a plane or a size is not a finite
// number above 0.
bool makeSliceSlab(const Vector& position, const Vector& first, const Vector& second, double thickness, double width,
                   double height, SliceSlab& slab);

// A point of a slice: its world position and its place in the slab's plane.
struct SlicePoint {
    double x, y, z;
    double u, v;
};

// Appends the points of one scan (its points in its node's frame, carried
// by the row-vector transform m into world coordinates) that lie in the
// slab, while out holds fewer than limit. The number appended.
std::int64_t collectSlabPoints(ImageInterface& image, const double m[16], const SliceSlab& slab,
                               std::vector<SlicePoint>& out, std::size_t limit);

// The most points one slice collects.
constexpr std::size_t kSlicePointLimit = 1000000;

// Writes the points through a checked replacement, one a line: "u v" in
// the slab's plane, or "x y z" in the world. False (any older file kept,
// reason in error) when the file cannot be written.
bool writeSlicePoints(const std::string& path, const std::vector<SlicePoint>& points, bool inPlane,
                      std::string& error);

// The fields of a line of a tunnel profile file: split at double quotes,
// tabs, commas, semicolons and parentheses; empty fields are dropped.
std::vector<std::string> splitTunnelProfileLine(const std::string& line);
// A profile line's point and tunnel axis: fields 1-3 and 4-6 after the
// profile's name in field 0, or, in a line of six fields only, fields 0-2
// and 3-5. False for fewer than 6 fields, a field that is not a number, or
// a zero axis.
bool parseTunnelProfileLine(const std::string& line, Vector& point, Vector& axis);

// Which scans a tunnel profile loads, from each scan node's distance of its
// scanner from the profile plane (negative: not a ".wzc" scan, left as it
// is): those within 5 of the plane, or, none being that near, the nearest
// one closer than 10000. 1 load, 0 unload, -1 leave.
std::vector<int> chooseProfileScans(const std::vector<double>& distances);

// The survey points of a text of "name,x,y,z" lines: a line of exactly
// four fields whose last three are numbers gives one point (blanks around
// fields and a carriage return are trimmed); other lines are skipped. A
// later line of a name replaces the earlier one's position. The number of
// points read.
int readSurveyPointText(const std::string& text, std::map<std::string, Vector>& target);
// The same over a file: 0 when it cannot be opened.
int readSurveyPointFile(const std::string& path, std::map<std::string, Vector>& target);

// The slicer dialog that fills a window's slice parameters: 0 accepted,
// anything else cancelled. Replaceable (tests answer it).
using SliceDialogEntry = int (*)(SliceParameters& parameters);
SliceDialogEntry& sliceDialogEntry();

// ---- the clash-detection volume ------------------------------------------------

// Puts the per-axis maxima of the two corners into first, the minima into
// second.
void orderBoxCorners(float first[3], float second[3]);

// The clash-volume dialog's values, kept from one opening to the next.
ClashDetectionVolume& clashVolumeValues();
// Shows the clash-volume dialog over the record and returns once it has
// closed (the record's result says how). Replaceable (tests answer it).
using ClashVolumeDialogEntry = void (*)(ClashDetectionVolume& record);
ClashVolumeDialogEntry& clashVolumeDialogEntry();

// The volume the loaded scans are clipped to: the dialog's corners grown by
// its grain size.
struct ClashClipBox {
    FloatVector lower;
    FloatVector upper;
    float grainSize = 0.0f;
};
// The box of the window the dialog last worked on.
const ClashClipBox& clashClipBox();

// The Tools menu's volume clipping on a window: the dialog over the kept
// values, which come back ordered; Process clips every loaded scan to the
// box (points outside are hidden until the clipping is reset); any other
// way of closing changes no scan. The dialog's result.
int defineClippingVolume(threeDrawClass_c& window);
