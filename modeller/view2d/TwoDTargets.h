#pragma once
// Target location in the 2D window: the window and box sizes that a click
// searches, the normalisation of a box's intensities, and the saddle search
// of a checkerboard in a fixed box, all on plain arrays so that the window's
// overrides only gather pixels and store what was found.

#include "core/Vector.h"
#include "scan/targets/TargetPos.h"

#include <cstdint>
#include <vector>

// The 2D window's own target codes.
enum TwoDTargetCode {
    TwoDCheckerboard = 0,
    TwoDCheckerboardInverse = 1,
    TwoDCheckerboardInBox = 2,
    TwoDFlatTarget = 3,
    TwoDSphereTarget = 4,
};
// The browser symbol of a target located with the code; -1 for none.
int twoDTargetSymbol(int code);

// In place: v - mean clamped to +-2 sigma, then mapped to [0, 1]
// ((v + 2 sigma) / (4 sigma), clamped). A window of constant values (or of
// one value) becomes 0.5 everywhere instead of dividing by zero.
void normaliseWindowValues(double* values, int rows, int columns);

// The rotation vector's matrix (angle |r| about r) applied to v.
Vector rotateByVector(const Vector& rotation, const Vector& v);

// The checkerboard kernel size F of a click at range E for a target of the
// given size: the larger of the pixels the size covers across (column step
// dc) and down (row step dr), angles in radians; capped at 80, an odd F
// raised by one.
int targetKernelSize(double range, double columnStep, double rowStep, double size);

// Box side s and saddle search size q of the fixed-box checkerboard, from
// the scan header values of keys 70, 11015 and 65.
struct TargetBoxSize {
    int side = 20;
    int search = 9;
};
TargetBoxSize targetBoxSize(int key70, int key11015, int key65);

// The half size of the context menu's target search in a selected box of
// width x height pixels: the largest of 12, 10, 8, 6, 4 with half size + 6
// fitting both sides; -1 when even 4 does not.
int chooseTargetWindowHalfSize(int width, int height);

// A box of columns x0..x1-1 and rows y0..y1-1 round (x, y) with the given
// half side, each bound clamped into the image; empty when clamped flat.
struct TargetBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int columns() const { return x1 - x0; }
    int rows() const { return y1 - y0; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};
TargetBox clampedTargetBox(int x, int y, int half, int width, int height);

// The saddle search of a fixed box: the box's intensities (rows x columns,
// row by row, as gathered: a box clamped at the image edge is searched at
// its clamped size, never as the full square) normalised and searched; the
// candidate nearest the box centre wins. False when no candidate was found.
// x, y: the winner in box coordinates.
bool locateSaddleInBox(std::vector<double>& values, int rows, int columns, int search, double& x, double& y);

class WZCImage;

// A scan placed in the model by its identified targets (those used for
// registration, paired by name with the model's): model = R p + t, R the
// rotation vector's. registered with at least one pair.
struct ScanPlacement {
    bool registered = false;
    int pairs = 0;
    Vector rotation, translation;
    // A model point in the scan's frame: R^T (m - t).
    Vector toScan(const Vector& model) const;
};
ScanPlacement placeScanByTargets(const TargetTable& scanTargets, const TargetTable& model);

// The model's targets as the placed scan should see them go into its
// reference-target list: those within 53 of the scanner, projecting into the
// image where its range agrees (within 0.1) and not identified already; with
// facing, a target with a normal must also face the scanner (|n . u| of at
// least 0.5). A prediction replaces an older one of its name; symbol (when
// not negative) is the entry's display symbol. True when the list changed.
bool predictReferenceTargets(WZCImage& scan, const TargetTable& model, const ScanPlacement& placement, int symbol,
                             bool facing);
