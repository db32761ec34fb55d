#pragma once
// Locating a picked target in a scan and adding it to the scan's target
// list (the bubble views' picks and automatic finding go through here).

#include "core/Vector.h"

class TargetPos;
class WZCImage;

namespace targets {

// Where location reports its failures (kind 1: a warning the user reads);
// the program installs its message box, the default prints the text.
using TargetMessageHook = int (*)(const char* text, int kind);
void setTargetMessageHook(TargetMessageHook hook);
TargetMessageHook targetMessageHook();

// Locates the target picked at the record's image position by the method
// of its type code (0-5) and adds a named, located target to the scan's
// list with its type's symbol. With keepType false the caller's record
// takes the type code first. Null when the scan is not ready, the code is
// outside 0..5, the target was not located or not named, or the list
// refused it. The progress context goes to the fitter of the fitted types.
TargetPos* locateTarget(TargetPos& record, bool keepType, WZCImage& image, int type, void* progress);

// The point of a pixel in the scan's own frame, as the scan's own scanner
// model places it (false where the pixel holds none). Not the line-encoder
// placement (`computePoint`): a scan converted from a point grid keeps the
// angles of its points per pixel, not in its line encoders, and that
// placement puts its pixels far from where they were measured.
bool scanPixelPoint(WZCImage& image, int column, int row, float* point);

// Types 0, 1, 3 and 5.
TargetPos* locatePatchTarget(TargetPos& record, WZCImage& image, int type);
// Type 4: a plane fitted under the pick, met by the ray through it.
TargetPos* locatePlaneTarget(WZCImage& image, TargetPos& record, void* progress);
// Type 2: a sphere of the options' diameter fitted around the pick.
TargetPos* locateSphereTarget(WZCImage& image, TargetPos& record, void* progress);

// The sizes of the fitted target types, set from the options.
struct TargetSizes {
    double sphereTargetSize = 0.15;  // diameter, metres
    double flatTargetSize = 0.17;
};
TargetSizes& targetSizes();

// The centre of a sphere of the given radius grown from the picked pixel
// (a, b); false when no sphere could be fitted.
bool fitSphereTarget(WZCImage& image, int a, int b, double radius, void* progress, Vector& centre);

}  // namespace targets
