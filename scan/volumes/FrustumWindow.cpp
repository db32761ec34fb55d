/*
 * Works out which columns and rows of a scan image, and which distances, a six-faced volume can
 * take up as seen from the scanner. frustumFromBox fills the corners and derives faces, edges and
 * planes from them. frustumScanWindow takes the whole image when the scanner sits inside the
 * volume or its z axis pierces it; otherwise the corners and sampled edges become azimuth and
 * elevation indices that bound the window. Faces and edges point into the Frustum's own corner
 * array, so moved corners show through at once, but the planes must be computed again before a
 * containment or range test.
 */
#include "FrustumWindow.h"

#include "scan/images/WZCImage.h"
#include "scan/regions/PointInPolygon.h"

#include "core/PlaneLineGeometry.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// Face order shared by the tables indexed by face: x maximum, x minimum, y minimum, y maximum, z
// maximum, z minimum. The corners go round the outline of the face, as the polygon test in
// frustumZPierces needs.
const int faceCorners[6][4] = {{1, 3, 7, 5}, {0, 2, 6, 4}, {1, 0, 4, 5}, {3, 2, 6, 7}, {5, 4, 6, 7}, {1, 0, 2, 3}};
// Corners a, b, c of each face, ordered so that (b - c) x (a - c) points into the volume. For face
// 0 of a unit cube, corners 7, 1, 3 give (0, -1, 0) x (0, 0, 1) = (-1, 0, 0), away from x maximum.
// Swapping two entries would turn the normal outwards and make frustumContains reject the inside.
const int facePlane[6][3] = {{7, 1, 3}, {6, 0, 4}, {1, 4, 0}, {3, 6, 7}, {7, 4, 5}, {3, 0, 2}};
const double spikeLength[6] = {0.2, 0.6, 0.5, 0.3, 0.1, 0.4};
// The two corners of an edge differ in exactly one index bit.
const int edgeTable[12][2] = {{4, 0}, {5, 1}, {6, 2}, {7, 3}, {0, 1}, {0, 2}, {1, 3}, {2, 3}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};

int rowOf(const Vector& P, double rowScale)
{
    const double e = std::atan2(P.z, std::sqrt(P.x * P.x + P.y * P.y));
    // Row 0 looks straight up and rows grow downwards: at one row per degree, a point 30.5 degrees
    // above the horizon gives 59.5 and so row 59.
    if (e > -M_PI / 2 && e < M_PI / 2)
        return int(std::trunc((M_PI / 2 - e) * rowScale));
    return int(std::trunc((e - M_PI / 2) * rowScale));
}

}  // namespace

Frustum::Frustum()
{
    // The pointers refer to this object's own array, which is why a Frustum cannot be copied: the
    // copy would point at the corners of its source.
    for (int i = 0; i < 8; ++i)
        corners[i] = &cornerPoints[i];
    // Null ends mark edges that are not built yet; the loops over edges skip them.
    for (auto& edge : edges)
        edge[0] = edge[1] = nullptr;
}

Vector frustumApply(const double* m, const Vector& p)
{
    // The matrix is row-major and its last row is not read, so the transform must be affine.
    return Vector(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

// Finds the model point that the transform carries to the origin. Inverting the whole 3 x 3 part
// lets scaled matrices work as well as pure rotations. Without rotation, a translation of (5, 0,
// 0) gives (-5, 0, 0).
Vector frustumScannerPosition(const double* m)
{
    // Solve R p = -t with the cofactors of R.
    const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (det == 0.0)
        return Vector();
    const Vector t(-m[3], -m[7], -m[11]);
    const double inv[9] = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
                           (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
                           (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
    return Vector(inv[0] * t.x + inv[1] * t.y + inv[2] * t.z, inv[3] * t.x + inv[4] * t.y + inv[5] * t.z,
                  inv[6] * t.x + inv[7] * t.y + inv[8] * t.z);
}

void frustumFromBox(Frustum& f, const FrustumBox& box)
{
    // The bits of k pick the corner: k = 5 is binary 101, so x maximum, y minimum, z maximum. The
    // face and edge tables rest on this numbering.
    for (int k = 0; k < 8; ++k)
        f.cornerPoints[k] = Vector((k & 1) ? box.maximum.x : box.minimum.x, (k & 2) ? box.maximum.y : box.minimum.y,
                                   (k & 4) ? box.maximum.z : box.minimum.z);
    for (unsigned char& flag : f.edgeFlags)
        flag = 0;
    frustumBuildFaces(f);
}

void frustumBuildFaces(Frustum& f)
{
    for (int face = 0; face < 6; ++face) {
        // Emptied first, so building the same volume again does not leave eight corners in a face.
        f.faces[face].corners.clear();
        for (int k : faceCorners[face])
            f.faces[face].corners.push_back(f.corners[k]);
    }
    for (int e = 0; e < 12; ++e) {
        f.edges[e][0] = f.corners[edgeTable[e][0]];
        f.edges[e][1] = f.corners[edgeTable[e][1]];
    }
    frustumComputePlanes(f);
}

// Takes each plane from three of the face's four corners, so once corners have been moved the
// fourth need not lie on it.
void frustumComputePlanes(Frustum& f)
{
    for (int face = 0; face < 6; ++face) {
        const Vector& a = *f.corners[facePlane[face][0]];
        const Vector& b = *f.corners[facePlane[face][1]];
        const Vector& c = *f.corners[facePlane[face][2]];
        Vector n = crossProduct(b - c, a - c);
        normaliseInPlace(n);
        f.faces[face].normal = n;
        // A face squeezed to a line has no direction. With a zero normal and d = 0,
        // frustumContains finds 0 <= 0 and calls every point outside.
        f.faces[face].d = vectorLengthSquared(n) == 0.0 ? 0.0 : n * c;
    }
}

bool frustumContains(const Frustum& f, const Vector& p)
{
    // With inward normals, a positive distance to each plane means inside; a point exactly on a
    // face counts as outside.
    for (const FrustumFace& face : f.faces)
        if (face.normal * p - face.d <= 0)
            return false;
    return true;
}

// Drops z from each face in the scanner frame and asks whether the origin falls inside the
// flattened outline. A hit means the scanner's vertical axis, up or down, meets the volume, so the
// corners' azimuths can no longer bound it.
bool frustumZPierces(const Frustum& f, const double* m)
{
    for (const FrustumFace& face : f.faces) {
        List<BoundaryPoint> polygon;
        for (const Vector* corner : face.corners) {
            Vector p = frustumApply(m, *corner);
            p.z = 0.0;
            polygon.addTail(new BoundaryPoint(p, 0));
        }
        Point origin(0.0, 0.0);
        const int inside = isPointInPolygon(polygon, origin);
        // Done before the result is acted on, so that the early return does not skip it.
        polygon.freeNodes(1);
        if (inside)
            return true;
    }
    return false;
}

bool frustumCrossesStartLine(const Frustum& f, const double* m, const Vector& t)
{
    for (const auto& edge : f.edges) {
        if (!edge[0] || !edge[1])
            continue;
        Vector A = frustumApply(m, *edge[0]), B = frustumApply(m, *edge[1]);
        A.z = 0.0;
        B.z = 0.0;
        const Vector D = A - B;
        const double angle = angleBetween(D, t);
        // An edge parallel to the start direction has no single crossing point with it.
        if (angle == 0.0 || angle == M_PI)
            continue;
        const Vector X = intersectLinesXY(A, B, t, Vector());
        // X lies on the edge when its distances to both ends add up to the edge's length, within
        // 0.01; X * t > 0 leaves out the opposite half of the line. With A = (-1, 2), B = (1, 2)
        // and t = (0, 1), X is (0, 2): 1 + 1 equals 2 and the product is 2, so the edge crosses.
        if (std::fabs(vectorLength(D) - (vectorLength(A - X) + vectorLength(B - X))) <= 0.01 && X * t > 0)
            return true;
    }
    return false;
}

// Only lowers minRange and raises maxRange, so the values passed in count: a minRange of 0 stays
// 0.
void frustumRangeLimits(const Frustum& f, const double* m, double& minRange, double& maxRange)
{
    for (const Vector& corner : f.cornerPoints) {
        const double r = vectorLength(frustumApply(m, corner));
        if (r < minRange)
            minRange = r;
        if (r > maxRange)
            maxRange = r;
    }
    // The nearest point can lie within a face rather than at a corner, so plane distances lower
    // minRange too. They are measured in model coordinates and the corner distances in the scanner
    // frame, so the two agree only if the transform keeps lengths.
    const Vector s = frustumScannerPosition(m);
    for (const FrustumFace& face : f.faces) {
        double offset = 0.0;
        projectOntoPlaneWithOffset(s, face.normal, face.d, offset);
        const double e = std::fabs(offset);
        if (e < minRange)
            minRange = e;
    }
}

void frustumWindowFromCorners(const Frustum& f, const double* m, const FrustumScanGeometry& scan, bool crosses,
                              int& minX, int& maxX, int& minY, int& maxY, double& minRange, double& maxRange)
{
    // Columns come in two halves: 0 to h - 1 for azimuths counted from the start line, h to 2h - 1
    // for those from 180 degrees on.
    const int h = scan.lineRecords / 2;
    const double a0 = scan.startAzimuth * M_PI / 180.0;
    const Vector t = unitVector(Vector(std::sin(a0), std::cos(a0), 0.0));
    // With 360 line records h is 180: a sweep of 180 gives 360 / 360 = 1 degree per column, a
    // sweep of 179 gives 179 / 179 = 1. Below 180 degrees h must exceed 1, which frustumScanWindow
    // checks before calling.
    const double sigmaDegrees =
        scan.sweep >= 180.0 ? (scan.sweep + 180.0) / (2.0 * h) : scan.sweep / double(h - 1);
    const double sigma = sigmaDegrees * M_PI / 180.0;
    const double rhoR = scan.rowAngle * M_PI / 180.0;
    const Vector n = unitVector(crossProduct(t, Vector(0, 0, 1)));
    const double rowScale = 1.0 / rhoR, colScale = 1.0 / sigma;

    std::vector<int> after, before;
    int cornerIndex[8];
    for (int k = 0; k < 8; ++k) {
        const Vector P = frustumApply(m, f.cornerPoints[k]);
        const double r = vectorLength(P);
        if (r < minRange)
            minRange = r;
        if (r > maxRange)
            maxRange = r;
        const int row = rowOf(P, rowScale);
        maxY = std::max(maxY, row);
        minY = std::min(minY, row);
        const Vector Q(P.x, P.y, 0.0);
        const bool ahead = n * Q > 0;
        // angleBetween cannot tell the two sides of the start line apart, so n decides. For t =
        // (0, 1, 0), n is (1, 0, 0): a corner towards +x gets 90 degrees, one towards -x gets 360
        // - 90 = 270.
        const double alpha = ahead ? angleBetween(t, Q) : 2 * M_PI - angleBetween(t, Q);
        const int index = int(std::trunc(alpha * colScale));
        cornerIndex[k] = index;
        (ahead ? after : before).push_back(index);
    }
    for (const auto& edge : f.edges) {
        if (!edge[0] || !edge[1])
            continue;
        // An edge can rise higher between its ends than at them, so 20 points including both ends
        // are sampled. From (-10, 1, 5) to (10, 1, 5) the ends stand about 26 degrees up, the
        // middle about 79.
        const Vector step = (*edge[1] - *edge[0]) / 19.0;
        for (int i = 0; i < 20; ++i) {
            const int row = rowOf(frustumApply(m, *edge[0] + double(i) * step), rowScale);
            maxY = std::max(maxY, row);
            minY = std::min(minY, row);
        }
    }
    const double sweepR = scan.sweep * M_PI / 180.0;
    const int cSweep = int(std::trunc(sweepR * colScale));
    const int cHalf = int(std::trunc(M_PI * colScale));
    const int cEnd = int(std::trunc((sweepR + M_PI) * colScale));
    if (crosses) {
        std::sort(after.begin(), after.end());
        std::sort(before.begin(), before.end());
        if (after.empty() || before.empty()) {
            // Every corner on one side of the start line (a crossing within
            // the tolerance): the window spans that side's indices.
            const std::vector<int>& all = after.empty() ? before : after;
            minX = all.front();
            maxX = all.back();
        } else if (before.front() > after.back()) {
            // The window wraps past the start line, so minX exceeds maxX and it runs from minX to
            // the last column and on from column 0 to maxX.
            minX = before.front();
            maxX = after.back();
        } else {
            minX = after.front();
            maxX = before.back();
        }
        if (cSweep < maxX && maxX < cHalf)
            maxX = h - 1;
        if (minX < cHalf || minX >= cEnd)
            minX = 2 * h - 1;
        else
            minX = minX - cHalf + h;
        return;
    }
    minX = 2 * h - 1;
    maxX = 0;
    // Raw indices count angular steps and still have to become columns. With h = 180 and a sweep
    // of 100 degrees, cHalf is 322 and cEnd 501: index 400 becomes 400 - 322 + 180 = 258, index
    // 200 falls in the gap after the sweep and becomes 179, and index 600 becomes 359.
    for (int k : cornerIndex) {
        int c;
        if (k < cSweep)
            c = k;
        else if (k < cHalf)
            c = h - 1;
        else if (k < cEnd)
            c = k - cHalf + h;
        else
            c = 2 * h - 1;
        minX = std::min(minX, c);
        maxX = std::max(maxX, c);
    }
    if (maxX == 2 * h && minX == 0)
        maxX = 0;
}

void frustumScanWindow(const Frustum& f, const double* m, ImageInterface* image, int& minX, int& maxX, int& minY,
                       int& maxY, bool& originWithin, bool& crosses, bool& zPierces, double& minRange,
                       double& maxRange)
{
    WZCImage* scan = dynamic_cast<WZCImage*>(image);
    if (!scan)
        return;
    FrustumScanGeometry g;
    g.width = scan->getSizeX();
    g.height = scan->getSizeY();
    g.lineRecords = int(scan->encoderList().size());
    g.startAzimuth = scan->lineAzimuth(0);
    g.sweep = scan->azimuthSweep();
    g.rowAngle = scan->rowAngleStep();

    originWithin = frustumContains(f, frustumScannerPosition(m));
    zPierces = frustumZPierces(f, m);
    const int W = g.width, H = g.height;
    if (originWithin || zPierces) {
        minX = 0;
        maxX = W - 1;
        minY = 0;
        maxY = H - 1;
        crosses = false;
        frustumRangeLimits(f, m, minRange, maxRange);
    } else {
        const double a0 = g.startAzimuth * M_PI / 180.0;
        crosses = frustumCrossesStartLine(f, m, unitVector(Vector(std::sin(a0), std::cos(a0), 0.0)));
        // Set in reverse order because frustumWindowFromCorners only widens the rows it is given,
        // while it overwrites the columns.
        minY = H - 1;
        maxY = 0;
        // Too few line records give no column step: the whole width then.
        if (g.lineRecords / 2 - 1 <= 0 && g.sweep < 180.0) {
            minX = 0;
            maxX = W - 1;
            crosses = false;
            minY = 0;
            maxY = H - 1;
        } else {
            frustumWindowFromCorners(f, m, g, crosses, minX, maxX, minY, maxY, minRange, maxRange);
        }
    }
    if (minY < 0)
        minY = 0;
    if (maxY > H)
        maxY = H - 1;
    if (!crosses) {
        if (minX < 0)
            minX = 0;
        if (minX > W)
            minX = W - 1;
        if (maxX > W)
            maxX = W - 1;
    } else {
        if (maxX < 0)
            maxX = 0;
        if (maxX > W)
            maxX = W - 1;
        if (minX > W)
            minX = W - 1;
    }
}

void frustumPrint(const Frustum& f, bool withoutNormals)
{
    auto put = [](const Vector& v) { std::cout << v << "\n"; };
    // Two opposite corners of each face, whose midpoint is the face's centre.
    static const int centrePair[6][2] = {{1, 7}, {0, 6}, {1, 4}, {3, 6}, {4, 7}, {0, 3}};
    int last = 0;
    auto corner = [&](int k) {
        put(f.cornerPoints[k]);
        last = k;
    };
    // Runs from the current corner to the face's centre, along the inward normal and back again,
    // so the printed points remain one unbroken line. It depends on corner() having set last.
    auto spike = [&](int face) {
        if (withoutNormals)
            return;
        const Vector c = (f.cornerPoints[centrePair[face][0]] + f.cornerPoints[centrePair[face][1]]) / 2.0;
        put(c);
        put(c + spikeLength[face] * f.faces[face].normal);
        put(c);
        put(f.cornerPoints[last]);
    };
    // Each move between corners follows an edge, and the walk covers all twelve, some of them
    // twice. Each spike is drawn from a corner of its own face.
    corner(0);
    corner(4);
    corner(0);
    corner(1);
    corner(5);
    spike(4);
    corner(1);
    corner(3);
    spike(0);
    corner(7);
    spike(3);
    corner(3);
    corner(2);
    spike(5);
    corner(6);
    corner(2);
    corner(0);
    spike(2);
    corner(4);
    spike(1);
    corner(5);
    corner(7);
    corner(6);
    corner(4);
}
