/*
 * Takes a pick through to a located patch target, with the small rules on type codes and sizes
 * that this needs. In locatePatch the repeat limit caps the half-size, the box is clamped to the
 * image, its pixels are gathered and TargetFinder returns a centre relative to the box. The state
 * that lasts between picks is the PatchPickState passed in, so the outcome of a pick depends on
 * those before it.
 */
#include "TargetLocation.h"

#include "TargetFinder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace targets {

bool isTargetTypeCode(int code)
{
    return code >= CheckerboardWhiteTopLeft && code <= AutomaticTarget;
}

int targetTypeSymbol(int code)
{
    // Indexed by type code, so the order must follow the enum. Codes 3 and 5 share 120, so a
    // symbol does not identify its type.
    static const int symbols[] = {115, 114, 116, 120, 126, 120};
    return isTargetTypeCode(code) ? symbols[code] : -1;
}

bool isPatchTargetType(int code)
{
    return code == CheckerboardWhiteTopLeft || code == CheckerboardBlackTopLeft || code == BowTieTarget ||
           code == AutomaticTarget;
}

double targetSearchSize(int code, double sphereTargetSize, double flatTargetSize)
{
    switch (code) {
    case SphereTarget:
        return sphereTargetSize;
    case FlatTarget:
        return flatTargetSize;
    case AutomaticTarget:
        return 0.2;
    // Codes 0, 1 and 3 land here, and so does a code outside the enum.
    default:
        return 0.45;
    }
}

PatchPickState& patchPickState()
{
    static PatchPickState state;
    return state;
}

int patchWidthLimit(PatchPickState& state, int x, int y)
{
    int limit = 40;
    if (state.hasLast) {
        const long dx = static_cast<long>(x) - state.lastX, dy = static_cast<long>(y) - state.lastY;
        // Closer than 10 pixels counts as a repeat: from (100, 100) to (106, 107) is 36 + 49 = 85.
        // The first three repeats get 20, later ones 10. The distance is from the previous pick,
        // so a slow drift goes on counting.
        if (dx * dx + dy * dy < 100) {
            limit = state.repeats < 3 ? 20 : 10;
            ++state.repeats;
        } else {
            state.repeats = 0;
        }
    } else {
        state.repeats = 0;
    }
    state.hasLast = true;
    state.lastX = x;
    state.lastY = y;
    return limit;
}

void limitPatchHalfSize(int& halfWidth, int& halfHeight, int limit)
{
    if (halfWidth > limit) {
        // The height is scaled before the width is overwritten, since the ratio needs the old
        // width: 80 x 30 at limit 40 becomes 40 x 15.
        halfHeight = static_cast<int>(std::floor(static_cast<double>(limit) / halfWidth * halfHeight));
        halfWidth = limit;
    }
}

int flatTargetBoxSpan(int pixels)
{
    int n = std::min(pixels, 80);
    if (n % 2 != 0)
        ++n;
    return n;
}

int flatTargetHalfSize(int pixels)
{
    // 25 pixels become 26 and give 20; 100 are capped at 80 and give 64.
    return static_cast<int>(std::floor(0.8 * flatTargetBoxSpan(pixels)));
}

PatchBox patchTargetBox(int x, int y, int halfWidth, int halfHeight, int columns, int rows)
{
    // In 100 columns, a pick at 95 with half-width 20 gives x0 = 75 and x1 = 99. A box wholly
    // outside the image has both bounds clamped to the same value, hence width 0.
    const auto clampTo = [](int v, int n) { return v < 0 ? 0 : std::min(v, n - 1); };
    PatchBox box;
    box.x0 = clampTo(x - halfWidth, columns);
    box.x1 = clampTo(x + halfWidth, columns);
    box.y0 = clampTo(y - halfHeight, rows);
    box.y1 = clampTo(y + halfHeight, rows);
    return box;
}

PatchLocation locatePatch(const PatchPixelSource& scan, float pickX, float pickY, int columnsCovered,
                          int rowsCovered, bool resample, PatchPickState& state)
{
    PatchLocation out;
    const int x = static_cast<int>(pickX), y = static_cast<int>(pickY);
    int hw = columnsCovered / 2, hh = rowsCovered / 2;
    limitPatchHalfSize(hw, hh, patchWidthLimit(state, x, y));
    out.box = patchTargetBox(x, y, hw, hh, scan.columns(), scan.rows());
    const int w = out.box.width(), h = out.box.height();
    // The repeat state has already been updated when an empty box returns here unlocated.
    if (w <= 0 || h <= 0)
        return out;

    std::vector<FloatVector> points(static_cast<size_t>(w) * h);
    std::vector<double> values(points.size());
    // k runs down each column in turn: pixel (c, r) is at (c - x0) * h + (r - y0), for points and
    // values alike.
    size_t k = 0;
    for (int c = out.box.x0; c < out.box.x1; ++c)
        for (int r = out.box.y0; r < out.box.y1; ++r, ++k) {
            points[k] = scan.point(c, r);
            values[k] = scan.intensity(c, r);
        }

    TargetFinder finder;
    finder.setData(points.data(), values.data(), w, h, resample ? 1 : 0);
    double dx = 0.0, dy = 0.0;
    out.located = finder.getResult(dx, dy, out.position, out.normal);
    // Filled in even when the finder fails, so located has to be tested first.
    out.imageX = static_cast<float>(out.box.x0 + dx);
    out.imageY = static_cast<float>(out.box.y0 + dy);
    return out;
}

}  // namespace targets
