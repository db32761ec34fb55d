#pragma once
// Turning a picked pixel into a located target: the target types, the
// search area that each sets, and the location of the patch types (the
// checkerboards and the bow-tie, located by the saddle at their centre).
// The scan is reached through PatchPixelSource, so the rules are kept free
// of any one image class.

#include "core/Vector.h"

namespace targets {

// Target type codes of location, identification and automatic finding.
enum TargetTypeCode {
    CheckerboardWhiteTopLeft = 0,
    CheckerboardBlackTopLeft = 1,
    SphereTarget = 2,
    BowTieTarget = 3,
    FlatTarget = 4,
    AutomaticTarget = 5,
};

bool isTargetTypeCode(int code);
// Display symbol of a located target of the type; -1 outside 0..5.
int targetTypeSymbol(int code);
// Located by the saddle of an intensity patch (0, 1, 3, 5).
bool isPatchTargetType(int code);
// Physical size (metres) that sets the search area; the sphere's diameter
// and the flat target's size come from the options.
double targetSearchSize(int code, double sphereTargetSize, double flatTargetSize);

// The repeat state of patch picks: picks close to the last one search a
// smaller area, so that a user who picks again near a failed target gets a
// tighter look. Held for the program, not for a scan.
struct PatchPickState {
    bool hasLast = false;
    int lastX = 0;
    int lastY = 0;
    int repeats = 0;
};
PatchPickState& patchPickState();

// Width limit in pixels for a pick at (x, y); updates the state.
int patchWidthLimit(PatchPickState& state, int x, int y);
// Caps the half-width at the limit; the half-height follows in proportion.
void limitPatchHalfSize(int& halfWidth, int& halfHeight, int limit);

// Flat targets: the pixel span n capped at 80 and made even, then the
// half-size of the fitting box, floor(0.8 n).
int flatTargetBoxSpan(int pixels);
int flatTargetHalfSize(int pixels);

struct PatchBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // columns x0..x1-1, rows y0..y1-1
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
};
// The patch around (x, y), each bound clamped to the image.
PatchBox patchTargetBox(int x, int y, int halfWidth, int halfHeight, int columns, int rows);

class PatchPixelSource {
public:
    virtual ~PatchPixelSource() = default;
    virtual int columns() const = 0;
    virtual int rows() const = 0;
    virtual FloatVector point(int column, int row) const = 0;
    virtual double intensity(int column, int row) const = 0;
};

struct PatchLocation {
    bool located = false;
    PatchBox box;
    float imageX = 0.0f, imageY = 0.0f;  // sub-pixel centre in the scan image
    FloatVector position;                // scan frame
    FloatVector normal;                  // of the patch plane
};

// Locates a patch target picked at (x, y) whose search size covers
// columnsCovered x rowsCovered pixels there: the repeat limit shrinks the
// area, the box is gathered column by column and handed to a TargetFinder
// (resampled for scans of scanner type 2).
PatchLocation locatePatch(const PatchPixelSource& scan, float pickX, float pickY, int columnsCovered,
                          int rowsCovered, bool resample, PatchPickState& state);

}  // namespace targets
