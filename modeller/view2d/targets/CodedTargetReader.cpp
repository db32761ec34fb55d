/*
 * Turns the scan pixels around a target centre into a checked code number. readCode drives the
 * work: buildPointGrid rotates the centre and nearby scan points into a frame facing the target,
 * the dot triangle gives the target's turn, splitPoints takes the white and black levels from the
 * checkerboard, and the ring or strip reader sorts code points into six cells. levelsFromCells
 * then writes the grey levels that code2number2 decodes. The steps share members such as rotation,
 * centre, points and levels, so they depend on this order. centre and window are overwritten, so
 * both must be set again before another read.
 */
#include "CodedTargetReader.h"

#include <algorithm>
#include <cmath>

namespace targets {

namespace {

constexpr double kPi = 3.14159265358979323846;

double normaliseAngle(double a)
{
    a = std::fmod(a, 2 * kPi);
    if (a < 0)
        a += 2 * kPi;
    return a;
}

// Element n/2 of the sorted values (the values are reordered).
double median(std::vector<double>& v)
{
    // The vector must not be empty, as mid is dereferenced. Four values give index 2, the upper of
    // the middle pair.
    const auto mid = v.begin() + static_cast<long>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// The remainder of a negative int can be negative, so 4 is added: -5 gives -1, then 3.
int mod4(int v)
{
    return ((v % 4) + 4) % 4;
}

}  // namespace

int codeLevelOfValue(double value)
{
    if (value <= 0.14)
        return 0;
    if (value <= 0.4)
        return 1;
    if (value <= 0.75)
        return 2;
    return 3;
}

// The intervals are open, so a y exactly on a border such as 0.05 belongs to no cell.
int stripCellOf(double y)
{
    if (y > -0.125 && y < -0.0875) return 1;
    if (y > -0.0875 && y < -0.05) return 2;
    if (y > -0.05 && y < -0.0125) return 3;
    if (y > 0.0125 && y < 0.05) return 4;
    if (y > 0.05 && y < 0.0875) return 5;
    if (y > 0.0875 && y < 0.125) return 6;
    return 0;
}

// Builds a right-handed frame whose axes are the rows of rotation. For a target at (5, 0, 0), z is
// (1, 0, 0), x is (0, 0, 1) and y is (0, -1, 0).
void CodedTargetReader::makeRotation(const double t[3])
{
    // z along the line of sight, x the scan's vertical made perpendicular to it.
    double n = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
    double z[3] = {0, 0, 1};
    if (n > 0)
        for (int i = 0; i < 3; ++i)
            z[i] = t[i] / n;
    double up[3] = {0, 0, 1};
    // With a vertical line of sight x would have zero length and could not be normalised, so the
    // scan's x axis is used. A zero t also ends up here.
    if (std::fabs(z[2]) > 1 - 1e-12) {
        up[0] = 1;
        up[2] = 0;
    }
    const double dot = up[0] * z[0] + up[1] * z[1] + up[2] * z[2];
    double x[3] = {up[0] - dot * z[0], up[1] - dot * z[1], up[2] - dot * z[2]};
    n = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    for (double& v : x)
        v /= n;
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2],
                         z[0] * x[1] - z[1] * x[0]};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            rotation[i][j] = (i == j) ? 1 : 0;
    for (int j = 0; j < 3; ++j) {
        rotation[0][j] = x[j];
        rotation[1][j] = y[j];
        rotation[2][j] = z[j];
    }
}

void CodedTargetReader::rotate(const double in[3], double out[3]) const
{
    // The temporary lets in and out be the same array, as they are when centre is rotated.
    double r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = rotation[i][0] * in[0] + rotation[i][1] * in[1] + rotation[i][2] * in[2] +
               rotation[i][3];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

// Fills grid with rotated pixels and shrinks window to the box around those within rho of the
// centre. A call that gets past the image check rotates centre again, so centre must hold scan
// coordinates on entry.
bool CodedTargetReader::buildPointGrid(double r, bool rebuild, const double targetPosition[3])
{
    if (!image || !image->points || image->width <= 0 || image->height <= 0)
        return false;
    if (r == 0)
        r = 4.0;
    // The centre moves into the target frame even when the grid fails, so
    // the dot triangle is always judged in one frame.
    makeRotation(targetPosition);
    rotate(centre, centre);
    const double rho = r * (stripLayout ? 0.1125 : 0.0625);
    const double second = r * 0.0825;
    const int w = image->width, h = image->height;
    if (!(pixelRow >= 0 && pixelRow < h && pixelColumn >= 0 && pixelColumn < w))
        return false;
    const long at = static_cast<long>(pixelRow) * w + static_cast<long>(pixelColumn);
    const double rangeHere = image->range ? image->range[at] : 0.0;
    // A near target covers many pixels, so the given window is replaced by 300 pixels either way:
    // column 1000 gives 700 to 1300. Without a range array rangeHere is 0, which also counts as
    // near.
    if (rangeHere < 1.0 && rebuild && rho >= 0.1 && second >= 0.1) {
        window[0] = static_cast<int>(std::floor(pixelColumn + 0.5 - 300));
        window[1] = static_cast<int>(std::floor(pixelColumn + 0.5 + 300));
        window[2] = static_cast<int>(std::floor(pixelRow + 0.5 - 300));
        window[3] = static_cast<int>(std::floor(pixelRow + 0.5 + 300));
    }
    window[0] = std::clamp(window[0], 0, w - 1);
    window[1] = std::clamp(window[1], 0, w - 1);
    window[2] = std::clamp(window[2], 0, h - 1);
    window[3] = std::clamp(window[3], 0, h - 1);
    if (window[1] < window[0] || window[3] < window[2])
        return false;

    // A reused grid keeps its own origin, size and rotated coordinates, so calling without rebuild
    // presumes the same target position. The clamped window then does not limit which pixels are
    // searched.
    if (rebuild || grid.empty()) {
        gridOrigin[0] = window[0];
        gridOrigin[1] = window[2];
        gridColumns = window[1] - window[0] + 1;
        gridRows = window[3] - window[2] + 1;
        grid.assign(static_cast<size_t>(gridColumns) * gridRows, GridRecord{});
        for (int gy = 0; gy < gridRows; ++gy)
            for (int gx = 0; gx < gridColumns; ++gx) {
                const long p = static_cast<long>(gy + gridOrigin[1]) * w + gx + gridOrigin[0];
                GridRecord& g = grid[static_cast<size_t>(gy) * gridColumns + gx];
                // rotate writes three doubles from g.x onwards, which relies on x, y and z staying
                // adjacent in GridRecord.
                rotate(image->points + 3 * p, &g.x);
                g.range = image->range ? image->range[p] : 0.0;
                g.intensity = image->intensity ? image->intensity[p] * (1.0 / 16384.0) : 0.0;
                g.usable = image->usable ? (image->usable[p] != 0) : 1;
            }
    }

    int minX = gridColumns, maxX = -1, minY = gridRows, maxY = -1;
    const double rho2 = rho * rho;
    for (int gy = 0; gy < gridRows; ++gy)
        for (int gx = 0; gx < gridColumns; ++gx) {
            const GridRecord& g = grid[static_cast<size_t>(gy) * gridColumns + gx];
            if (!g.usable)
                continue;  // an unusable pixel has no trustworthy point
            const double dx = g.x - centre[0], dy = g.y - centre[1], dz = g.z - centre[2];
            if (dx * dx + dy * dy + dz * dz < rho2) {
                minX = std::min(minX, gx);
                maxX = std::max(maxX, gx);
                minY = std::min(minY, gy);
                maxY = std::max(maxY, gy);
            }
        }
    if (maxX - minX < 4 || maxY - minY < 4) {
        gridWindow[0] = gridWindow[1] = gridWindow[2] = gridWindow[3] = 0;
        return false;
    }
    // window is inclusive and in image pixels, gridWindow is relative to the grid: with origin
    // 700, columns 10 to 20 become 710 to 720 and 10 to 21.
    window[0] = minX + gridOrigin[0];
    window[1] = maxX + gridOrigin[0];
    window[2] = minY + gridOrigin[1];
    window[3] = maxY + gridOrigin[1];
    gridWindow[0] = minX;
    gridWindow[1] = maxX + 1;
    gridWindow[2] = minY;
    gridWindow[3] = maxY + 1;
    return true;
}

int CodedTargetReader::readCode(const double dot1[3], const double dot2[3], const double dot3[3],
                                double h, double a, double b, double c, int codeOffset,
                                int checkOffset, bool& valid, std::string& error,
                                const double targetPosition[3])
{
    valid = false;
    error.clear();
    points.clear();
    if (buildPointGrid(2.0, true, targetPosition)) {
        for (int gy = gridWindow[2]; gy < gridWindow[3]; ++gy)
            for (int gx = gridWindow[0]; gx < gridWindow[1]; ++gx) {
                GridRecord g = grid[static_cast<size_t>(gy) * gridColumns + gx];
                if (!g.usable)
                    continue;
                if (g.x - centre[0] < h && g.y - centre[1] < h && g.z - centre[2] < h) {
                    g.x -= centre[0];
                    g.y -= centre[1];
                    g.z -= centre[2];
                    points.push_back(g);
                }
            }
    } else {
        // buildPointGrid can return before it sets the rotation, and the dots need one. points
        // stays empty, which splitPoints reports if the triangle passes.
        makeRotation(targetPosition);
    }

    double d[3][3];
    const double* dots[3] = {dot1, dot2, dot3};
    for (int i = 0; i < 3; ++i) {
        rotate(dots[i], d[i]);
        for (int k = 0; k < 3; ++k)
            d[i][k] -= centre[k];
    }
    auto len = [](const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    const double l1 = len(d[0]), l2 = len(d[1]), l3 = len(d[2]);
    const double* apex = nullptr;
    double base[3] = {0, 0, 0};
    auto diff = [&](const double* p, const double* q) {
        for (int k = 0; k < 3; ++k)
            base[k] = p[k] - q[k];
    };
    // The dot farthest from the centre is the apex. The comparisons are strict, so a tie for the
    // longest leaves apex null and ends in "angle wrong".
    if (l1 > l2 && l1 > l3) {
        apex = d[0];
        diff(d[2], d[1]);
    } else if (l2 > l1 && l2 > l3) {
        apex = d[1];
        diff(d[2], d[0]);
    } else if (l3 > l1 && l3 > l2) {
        apex = d[2];
        diff(d[0], d[1]);
    }
    bool upright = false;
    double angle = 0;
    if (apex) {
        angle = std::atan2(apex[1], apex[0]);
        const double lb = len(base), la = len(apex);
        if (lb > 0 && la > 0) {
            const double cosine = std::clamp(
                (apex[0] * base[0] + apex[1] * base[1] + apex[2] * base[2]) / (la * lb), -1.0, 1.0);
            const double degrees = std::acos(cosine) * 180.0 / kPi;
            // The apex direction must be roughly perpendicular to the line through the other two
            // dots. The limits are not symmetric about 90, so the sign of base matters: 110
            // degrees passes, but a reversed base would give 70 and fail.
            upright = degrees > 75 && degrees < 115;
        }
    }
    if (!upright) {
        error = "angle wrong";
        return 0;
    }
    const bool read = stripLayout ? readStripCells(angle, a, c, error)
                                  : readRingSectors(angle, a, b, c, error);
    if (!read)
        return 0;
    valid = false;
    const int number = code2number2(codeOffset, checkOffset, valid);
    if (!valid) {
        error = "code2number2 returned false";
        return 0;
    }
    return number;
}

bool CodedTargetReader::splitPoints(bool ring, double angle, double a, double b, double c,
                                    double& white, double& black, std::string& error)
{
    innerPoints.clear();
    codePoints.clear();
    int bright = 0;
    // c is a margin kept from the circles of radius a and b: a = 0.05 and c = 0.005 take inner
    // points up to 0.045 and ring points from 0.055.
    const double inner2 = (a - c) * (a - c);
    const double ringLow = (a + c) * (a + c), ringHigh = (b - c) * (b - c);
    for (const GridRecord& p : points) {
        if (!(std::fabs(p.z) < 0.03))
            continue;
        const double r2 = p.x * p.x + p.y * p.y;
        if (r2 < inner2 && r2 > 0.000025) {
            innerPoints.push_back(p);
            if (p.intensity > 1.9)
                ++bright;
        }
        if (ring) {
            if (r2 > ringLow && r2 < ringHigh) {
                codePoints.push_back(p);
                if (p.intensity > 1.9)
                    ++bright;
            }
        } else if (p.x > -0.23 && p.x < -0.135 && std::fabs(p.y) < 0.125) {
            // x points up in this frame, so the strip lies below the centre. Its limits are fixed
            // and do not turn with angle.
            codePoints.push_back(p);
        }
    }
    if (points.empty()) {
        error = "No points found";
        return false;
    }
    if (bright > 100) {
        error = "refMax overload";
        return false;
    }
    std::vector<double> whites, blacks;
    for (const GridRecord& p : innerPoints) {
        // phi is in units of pi and shifted by 45 degrees, so the apex direction falls at 0.25, in
        // the middle of a black quadrant, and 90 degrees further on at 0.75, in a white one. The
        // 0.02 margins drop points within 3.6 degrees of an edge.
        const double phi = normaliseAngle(std::atan2(p.y, p.x) - angle + kPi / 4) / kPi;
        if ((phi > 0.02 && phi < 0.48) || (phi > 1.02 && phi < 1.48))
            blacks.push_back(p.intensity);
        else if ((phi > 0.52 && phi < 0.98) || (phi > 1.52 && phi < 1.98))
            whites.push_back(p.intensity);
    }
    if (whites.empty()) {
        error = "no white points found";
        return false;
    }
    if (blacks.empty()) {
        error = "no black points found";
        return false;
    }
    white = median(whites);
    black = median(blacks);
    return true;
}

bool CodedTargetReader::levelsFromCells(std::vector<double> cells[6], double white, double black,
                                        std::string& error)
{
    // All six cells are checked before the first level is written, so a failure leaves levels as
    // they were.
    for (int n = 0; n < 6; ++n)
        if (cells[n].empty()) {
            error = "no points in sector " + std::to_string(n + 1);
            return false;
        }
    if (black == white) {
        // Without contrast every cell would divide by zero.
        error = "black and white levels equal";
        return false;
    }
    for (int n = 0; n < 6; ++n) {
        // White becomes 0 and black 1: with white 1.2, black 0.2 and a median of 0.7 the value is
        // 0.5, so level 2. Cell 1 goes to levels[5], the order code2number2 expects.
        const double value = (median(cells[n]) - white) / (black - white);
        levels[5 - n] = codeLevelOfValue(value);
    }
    return true;
}

bool CodedTargetReader::readRingSectors(double angle, double a, double b, double c,
                                        std::string& error)
{
    double white = 0, black = 0;
    if (!splitPoints(true, angle, a, b, c, white, black, error))
        return false;
    std::vector<double> cells[6];
    for (const GridRecord& p : codePoints) {
        // Sectors of about 60 degrees are counted from 135 degrees past the apex, so a point at
        // 235 degrees has psi = 100 and lands in cells[1]. The first sector accepts about 1.2 to
        // 56.4 degrees, which keeps points off the borders.
        const double psi = normaliseAngle(std::atan2(p.y, p.x) - angle - 3 * kPi / 4);
        for (int k = 0; k < 6; ++k)
            if ((k + 0.02) * 0.3333 * kPi < psi && psi < ((k + 1) * 0.3333 - 0.02) * kPi) {
                cells[k].push_back(p.intensity);
                break;
            }
    }
    return levelsFromCells(cells, white, black, error);
}

bool CodedTargetReader::readStripCells(double angle, double a, double c, std::string& error)
{
    double white = 0, black = 0;
    if (!splitPoints(false, angle, a, 0.0, c, white, black, error))
        return false;
    std::vector<double> cells[6];
    for (const GridRecord& p : codePoints) {
        const int cell = stripCellOf(p.y);
        if (cell > 0)
            cells[cell - 1].push_back(p.intensity);
    }
    return levelsFromCells(cells, white, black, error);
}

// Cell 6 is the base digit; each further digit is its cell less cell 6 and a fixed step, modulo 4,
// and cell 1 holds the check digit. Cells 1 to 6 of 1, 1, 3, 0, 2, 1 give d1 to d5 as 1, 3, 0, 2,
// 3. Their sum 9 leaves 1, which matches cell 1 when checkOffset is 0, and the number is
// codeOffset + 909.
int CodedTargetReader::code2number2(int codeOffset, int checkOffset, bool& valid) const
{
    const int s1 = levels[5], s2 = levels[4], s3 = levels[3], s4 = levels[2], s5 = levels[1],
              s6 = levels[0];
    const int d1 = mod4(s6);
    const int d2 = mod4(s5 - (s6 + 2));
    const int d3 = mod4(s4 - (s6 + 3));
    const int d4 = mod4(s3 - (s6 + 4));
    const int d5 = mod4(s2 - (s6 + 5));
    valid = mod4(checkOffset + d1 + d2 + d3 + d4 + d5) == s1;
    return codeOffset + d1 + 4 * d2 + 16 * d3 + 64 * d4 + 256 * d5;
}

}  // namespace targets
