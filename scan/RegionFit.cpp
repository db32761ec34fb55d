#include "RegionFit.h"

#include "ImageCore.h"
#include "SubMask.h"

#include <cmath>
#include <limits>

RegionFit::RegionFit(const RegionFit& other)
    : firstRow(other.firstRow), firstColumn(other.firstColumn), lastRow(other.lastRow),
      lastColumn(other.lastColumn), pixels(other.pixels), kind(other.kind), boundary(other.boundary),
      plane(other.plane), tag(other.tag)
{
    cylinder.copy(other.cylinder);
}

RegionFit& RegionFit::operator=(const RegionFit& other)
{
    if (this == &other)
        return *this;
    firstRow = other.firstRow;
    firstColumn = other.firstColumn;
    lastRow = other.lastRow;
    lastColumn = other.lastColumn;
    pixels = other.pixels;
    kind = other.kind;
    boundary = other.boundary;
    plane = other.plane;
    cylinder.copy(other.cylinder);
    tag = other.tag;
    return *this;
}

void RegionFit::traceBoundary(const int32_t* labels, int id, ImageCore* image)
{
    if (kind != 1)
        return;
    boundary.trace(labels, *this, id, image, plane.normal, plane.distance);
}

void RegionFit::fitBoundaryRectangle(ImageCore* image)
{
    if (kind != 1)
        return;
    boundary.fitRectangle(image, plane.normal, plane.distance);
}

BoundaryPoint* RegionFit::boundaryPoints(int& count) const
{
    count = int(boundary.outline.size());
    if (count == 0)
        return nullptr;
    auto* points = new BoundaryPoint[size_t(count)];
    for (int i = 0; i < count; ++i) {
        const auto& [u, v] = boundary.outline[size_t(i)];
        points[i].copyTo(boundary.origin + u * boundary.axisU + v * boundary.axisV);
    }
    return points;
}

SubMask* RegionFit::toSubMask(ImageCore* image) const
{
    const int w = image ? image->getSizeX() : lastColumn + 1;
    const int h = image ? image->getSizeY() : lastRow + 1;
    auto* mask = new SubMask(firstColumn, firstRow, lastColumn - firstColumn + 1, lastRow - firstRow + 1, w, h);
    mask->clearAll();
    for (const auto& [row, column] : pixels)
        mask->setPixel(row, column);
    mask->recount();
    return mask;
}

// ---- outline -------------------------------------------------------------------------

void RegionBoundary::setFrame(const Vector& n, double d)
{
    const Vector normal = unitVector(n);
    origin = -d * normal;
    axisU = unitVector(perpendicularVector(normal));
    axisV = unitVector(crossProduct(normal, axisU));
}

void RegionBoundary::trace(const int32_t* labels, const RegionFit& region, int id, ImageCore* image,
                           const Vector& n, double d)
{
    clear();
    setFrame(n, d);
    if (!labels || !image)
        return;
    const int width = image->getSizeX(), height = image->getSizeY();
    auto inRegion = [&](int r, int c) {
        return r >= region.firstRow && r <= region.lastRow && c >= region.firstColumn && c <= region.lastColumn &&
               r >= 0 && c >= 0 && r < height && c < width && labels[size_t(r) * size_t(width) + size_t(c)] == id;
    };
    // Start at the first labelled pixel in row order.
    int startR = -1, startC = -1;
    for (int r = region.firstRow; r <= region.lastRow && startR < 0; ++r)
        for (int c = region.firstColumn; c <= region.lastColumn; ++c)
            if (inRegion(r, c)) {
                startR = r;
                startC = c;
                break;
            }
    if (startR < 0)
        return;
    // Moore neighbourhood, clockwise from west.
    static const int dr[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    static const int dc[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    std::vector<std::pair<int, int>> path;
    int r = startR, c = startC, from = 0;
    const size_t limit = 4 * (size_t(region.lastRow - region.firstRow + 1) + size_t(region.lastColumn - region.firstColumn + 1)) +
                         region.pixels.size() * 2 + 8;
    do {
        path.emplace_back(r, c);
        int k = 0;
        for (; k < 8; ++k) {
            const int dir = (from + k) % 8;
            if (inRegion(r + dr[dir], c + dc[dir])) {
                r += dr[dir];
                c += dc[dir];
                from = (dir + 6) % 8;
                break;
            }
        }
        if (k == 8)
            break;
    } while (!(r == startR && c == startC) && path.size() < limit);

    for (const auto& [pr, pc] : path) {
        Vector p;
        if (!image->getPointDouble(pc, pr, p)) {
            float f[3] = {0, 0, 0};
            image->getPoint(pc, pr, f);
            p = Vector(f[0], f[1], f[2]);
        }
        const Vector q = p - origin;
        const std::pair<double, double> uv(q * axisU, q * axisV);
        // Drop repeats and points on the line of their two neighbours.
        if (!outline.empty() && std::fabs(outline.back().first - uv.first) < 1e-12 &&
            std::fabs(outline.back().second - uv.second) < 1e-12)
            continue;
        if (outline.size() >= 2) {
            const auto& a = outline[outline.size() - 2];
            const auto& b = outline.back();
            const double cross = (b.first - a.first) * (uv.second - a.second) - (b.second - a.second) * (uv.first - a.first);
            if (std::fabs(cross) < 1e-12)
                outline.pop_back();
        }
        outline.push_back(uv);
    }
}

void RegionBoundary::fitRectangle(ImageCore*, const Vector& n, double d)
{
    if (outline.empty())
        return;
    setFrame(n, d);
    double bestArea = std::numeric_limits<double>::max();
    double bestAngle = 0, bu0 = 0, bu1 = 0, bv0 = 0, bv1 = 0;
    for (int k = 0; k < 72; ++k) {
        const double a = k * 5.0 * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
        double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
        for (const auto& [u, v] : outline) {
            const double ru = ca * u + sa * v, rv = -sa * u + ca * v;
            u0 = std::min(u0, ru);
            u1 = std::max(u1, ru);
            v0 = std::min(v0, rv);
            v1 = std::max(v1, rv);
        }
        const double area = (u1 - u0) * (v1 - v0);
        if (area < bestArea) {
            bestArea = area;
            bestAngle = a;
            bu0 = u0;
            bu1 = u1;
            bv0 = v0;
            bv1 = v1;
        }
    }
    const double ca = std::cos(bestAngle), sa = std::sin(bestAngle);
    auto back = [&](double ru, double rv) { return std::pair<double, double>(ca * ru - sa * rv, sa * ru + ca * rv); };
    outline = {back(bu0, bv0), back(bu1, bv0), back(bu1, bv1), back(bu0, bv1)};
}
