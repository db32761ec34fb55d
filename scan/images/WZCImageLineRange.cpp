// The turn of a scan as the bubble writers and the overlap mask see it.
#include "WZCImage.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180.0;

}  // namespace

void WZCImage::getAzimuthRange(bool ownTurnRule, double& start, double& end, int& startLine, int& stopLine,
                               int& endLine)
{
    const int w = getSizeX();
    // A two-sided scan's turn is its front half; a one-sided scan turns once
    // over all its columns.
    const bool oneSided = oneSidedScan > 0;
    endLine = oneSided ? w : w / 2;
    startLine = 0;
    stopLine = endLine;
    start = end = 0.0;
    if (endLine <= 0)
        return;

    // Column azimuths in degrees, unwrapped so that they grow through the
    // turn (a one-sided scan's encoder counts may pass through 360).
    const double first = getColumnAzimuth(0);
    double previous = first, wrap = 0.0;
    auto unwrapped = [&](int column) {
        const double a = getColumnAzimuth(column) + wrap;
        if (a < previous - 180.0) {
            wrap += 360.0;
            previous = a + 360.0;
        } else {
            previous = a;
        }
        return previous;
    };
    double last = first;
    for (int c = 1; c < endLine; ++c)
        last = unwrapped(c);

    start = first * radiansPerDegree;
    end = last * radiansPerDegree;
    if (end < start + 0.001)
        end = start + getHeaderDouble(40, azimuthDegreesPerCount) * endLine * radiansPerDegree;
    const double sweep = (end - start) / radiansPerDegree;

    if (w > 10001 && sweep < 45.0) {
        startLine = -999999;
        return;
    }

    // The second half of a two-sided scan starts 180 degrees on, a one-sided
    // turn repeats itself after 360: the first column at or past that point
    // is where the covered directions begin again.
    double repeat = oneSided ? 360.0 : 180.0;
    if (ownTurnRule && sweep > 270.0)
        repeat = 360.0;
    previous = first;
    wrap = 0.0;
    for (int c = 1; c < endLine; ++c)
        if (unwrapped(c) - first >= repeat) {
            stopLine = c;
            break;
        }
}

int WZCImage::getRowOffset() const
{
    const double step = rowAngleStep();
    if (oneSidedScan > 0 || !(step > 0.0))
        return 0;
    return int(std::trunc(double(elevationOffset) / step));
}
