/*
 * Maps the shared memory areas that carry pictures and depth values between the programs, and
 * converts between picture pixels and model points with the matrices that LinkClient keeps for a
 * view. Picking and point extraction go from a depth value back to a point through an inverted
 * matrix product; the tentative point goes the other way, to the pixels of its marker.
 * setLinkScreenSize must come before mapViewportImages, which sizes the view areas from it, and
 * until those are mapped a pick finds nothing. The state is process-wide and has no lock.
 */
#include "LinkSharedMemory.h"

#include "LinkClient.h"
#include "core/Matrix4.h"
#include "platform/SharedArea.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

SharedArea pictureArea;
SharedArea clashArea;
std::unique_ptr<SharedArea> viewPictures[kLinkViewCount];
std::unique_ptr<SharedArea> viewDepths[kLinkViewCount];
int screenWidth = 0;
int screenHeight = 0;
double tentativePoint[3] = {};
int tentativeDrawFlags[kLinkViewCount] = {};

bool validView(int view) { return view >= 0 && view < kLinkViewCount; }

// Opens the area of that name when one exists, else makes it; one made
// here goes when the program ends (or the area is mapped anew).
bool mapArea(SharedArea& area, const char* name, std::size_t size)
{
    if (area.attach(name, size))
        return true;
    if (!area.create(name, size))
        return false;
    area.removeWhenClosed();
    return true;
}

void clearFirstWord(SharedArea& area)
{
    if (area.data())
        std::memset(area.data(), 0, 4);
}

// In order of distance from the picked pixel, from the pixel itself out to the corners of a 5 x 5
// square. getPoint stops at the first hit, so this order makes the closest pixel win.
const int kPickOffsets[25][2] = {{0, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -2}, {2, 0}, {0, 2}, {-2, 0}, {-2, -1}, {-1, -2}, {1, -2}, {2, -1}, {2, 1}, {1, 2}, {-1, 2}, {-2, 1}, {-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
// A filled diamond, |dx| + |dy| <= 3. getTentativeMarker can write a record for each entry, so its
// callers' arrays depend on this count.
const int kMarkerOffsets[kLinkMarkerCount][2] = {
    {-3, 0}, {-2, 1}, {-2, 0}, {-2, -1}, {-1, 2}, {-1, 1}, {-1, 0}, {-1, -1}, {-1, -2}, {0, 3}, {0, 2}, {0, 1}, {0, 0}, {0, -1}, {0, -2}, {0, -3}, {1, 2}, {1, 1}, {1, 0}, {1, -1}, {1, -2}, {2, 1}, {2, 0}, {2, -1}, {3, 0}};

// GLU's product of two column-major matrices: r = b * a.
void multiply(const double a[16], const double b[16], double r[16])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] + a[i * 4 + 2] * b[2 * 4 + j] +
                           a[i * 4 + 3] * b[3 * 4 + j];
}

void transform(const double m[16], const double in[4], double out[4])
{
    // Column-major: row i, column j sits at m[j * 4 + i], so a translation is in m[12] to m[14].
    // in is read again for each output, so out must be another array.
    for (int i = 0; i < 4; ++i)
        out[i] = in[0] * m[0 * 4 + i] + in[1] * m[1 * 4 + i] + in[2] * m[2 * 4 + i] + in[3] * m[3 * 4 + i];
}

// The bytes from `p` to the end of the view area that holds it; 0 when it
// lies in none.
std::size_t bytesLeftInViewArea(const void* p)
{
    const auto* at = static_cast<const unsigned char*>(p);
    for (int v = 0; v < kLinkViewCount; ++v)
        for (const auto* area : {viewPictures[v].get(), viewDepths[v].get()})
            if (area && area->data() && at >= area->data() && at < area->data() + area->size())
                return static_cast<std::size_t>(area->data() + area->size() - at);
    return 0;
}

}  // namespace

bool linkUnProjectMatrix(const double modelView[16], const double projection[16], double inverse[16])
{
    // The product is projection * modelView, the path from object to clip space, so its inverse
    // leads from clip space straight back to the object.
    double product[16];
    multiply(modelView, projection, product);
    return invertMatrix4(product, inverse);
}

bool linkUnProject(double winX, double winY, double winZ, const double modelView[16], const double projection[16],
                   const int viewport[4], double* objX, double* objY, double* objZ)
{
    double inverse[16];
    if (!linkUnProjectMatrix(modelView, projection, inverse))
        return false;
    // Window to the range -1 to 1: in a viewport 800 wide starting at 0, winX 200 gives 200 / 800
    // * 2 - 1 = -0.5. Depth 0 becomes -1, the near plane.
    double in[4] = {(winX - viewport[0]) / viewport[2] * 2 - 1, (winY - viewport[1]) / viewport[3] * 2 - 1,
                    winZ * 2 - 1, 1.0};
    double out[4];
    transform(inverse, in, out);
    if (out[3] == 0.0)
        return false;
    *objX = out[0] / out[3];
    *objY = out[1] / out[3];
    *objZ = out[2] / out[3];
    return true;
}

bool linkProject(double objX, double objY, double objZ, const double modelView[16], const double projection[16],
                 const int viewport[4], double* winX, double* winY, double* winZ)
{
    const double in[4] = {objX, objY, objZ, 1.0};
    double eye[4], clip[4];
    transform(modelView, in, eye);
    transform(projection, eye, clip);
    if (clip[3] == 0.0)
        return false;
    for (int i = 0; i < 3; ++i)
        clip[i] = clip[i] / clip[3] * 0.5 + 0.5;
    *winX = clip[0] * viewport[2] + viewport[0];
    *winY = clip[1] * viewport[3] + viewport[1];
    *winZ = clip[2];
    return true;
}

// Does the work of linkUnProject with an inverse worked out beforehand, so that a loop over pixels
// inverts once. No viewport origin is subtracted: x and y count from the viewport's own corner.
bool unprojectWithInverse(double x, double y, double z, const double inverse[16], int width, int height,
                          double out3[3])
{
    if (width <= 0 || height <= 0)
        return false;
    const double in[4] = {x / width * 2 - 1, y / height * 2 - 1, z * 2 - 1, 1.0};
    double out[4];
    transform(inverse, in, out);
    if (out[3] == 0.0)
        return false;
    out3[0] = out[0] / out[3];
    out3[1] = out[1] / out[3];
    out3[2] = out[2] / out[3];
    return true;
}

void mapLinkAreas()
{
    // The modelling program normally made "mapfile" already, with its
    // marker; the client makes it only when it is missing.
    mapArea(pictureArea, "mapfile", kLinkPictureAreaSize);
    // The clash area starts with a zero first word even when it existed already; the first word of
    // the picture area is left as found, since it may hold the marker.
    if (mapArea(clashArea, "clashMap", kLinkClashAreaSize))
        clearFirstWord(clashArea);
}

// The hook runs after the first connection of the process, so this has to be called before that.
void useLinkSharedMemory() { linkMapAreasHook = &mapLinkAreas; }
unsigned char* getSharedMemPlastor() { return pictureArea.data(); }
unsigned char* getClashMapMemory() { return clashArea.data(); }

void setLinkScreenSize(int width, int height)
{
    screenWidth = width;
    screenHeight = height;
}

void mapViewportImages(unsigned char* pictures[], float* depths[], int count, int screen)
{
    // Widened before multiplying so that large sizes do not overflow int. A pixel takes 4 bytes in
    // both areas: 1920 x 1080 gives 8294400. Without a screen size nothing is mapped.
    const std::uint64_t size = screenWidth > 0 && screenHeight > 0
                                   ? static_cast<std::uint64_t>(screenWidth) * static_cast<std::uint64_t>(screenHeight) * 4
                                   : 0;
    for (int i = 0; i < count && i < kLinkViewCount; ++i) {
        char name[64];
        // Replaces the view's former areas, so pointers fetched from getSharedMem or getDepthImage
        // before this call must be fetched again.
        viewPictures[i] = std::make_unique<SharedArea>();
        viewDepths[i] = std::make_unique<SharedArea>();
        std::snprintf(name, sizeof name, "viewport%d_%d", screen, i);
        if (size && mapArea(*viewPictures[i], name, static_cast<std::size_t>(size)))
            clearFirstWord(*viewPictures[i]);
        std::snprintf(name, sizeof name, "viewportZ%d_%d", screen, i);
        if (size && mapArea(*viewDepths[i], name, static_cast<std::size_t>(size)))
            clearFirstWord(*viewDepths[i]);
        if (pictures)
            pictures[i] = viewPictures[i]->data();
        if (depths)
            depths[i] = reinterpret_cast<float*>(viewDepths[i]->data());
    }
}

unsigned char* getSharedMem(int view) { return validView(view) && viewPictures[view] ? viewPictures[view]->data() : nullptr; }

float* getDepthImage(int view)
{
    return validView(view) && viewDepths[view] ? reinterpret_cast<float*>(viewDepths[view]->data()) : nullptr;
}

// Answers for the picture as well: both areas of a view are mapped with one size.
std::size_t linkViewAreaSize(int view)
{
    return validView(view) && viewDepths[view] ? viewDepths[view]->size() : 0;
}

// Returns 1 once a pixel near x, y has a usable depth. X, Y and Z are written only if the view's
// matrices are known and the point can be worked out; otherwise they keep their values.
int getPoint(int x, int y, double* X, double* Y, double* Z, int width, int, int view)
{
    const float* depth = getDepthImage(view);
    if (!depth || width <= 0)
        return 0;
    // Rows as many as the area holds at this width: a caller's width
    // never takes a read past the area.
    const std::int64_t pixels = static_cast<std::int64_t>(linkViewAreaSize(view) / sizeof(float));
    const std::int64_t rows = pixels / width;
    const LinkViewMatrices& matrices = linkViewMatrices(view);
    for (const auto& offset : kPickOffsets) {
        const std::int64_t px = static_cast<std::int64_t>(x) + offset[0];
        const std::int64_t py = static_cast<std::int64_t>(y) + offset[1];
        if (px < 0 || px >= width || py < 0 || py >= rows)
            continue;
        const float d = depth[py * width + px];
        // Depths from 0.999 up count as background, a tighter limit than the 1.0 in getViewPoints.
        // The negated test also drops NaN, which a plain >= would let through.
        if (!(d < 0.999f))
            continue;
        if (matrices.known) {
            double point[3];
            if (linkUnProject(static_cast<double>(px), static_cast<double>(py), d, matrices.modelView,
                              matrices.projection, matrices.viewport, &point[0], &point[1], &point[2])) {
                *X = point[0];
                *Y = point[1];
                *Z = point[2];
            }
        }
        return 1;
    }
    return 0;
}

int getPointZBuffer(int x, int y, double* X, double* Y, double* Z, int width, int unused, int view)
{
    return getPoint(x, y, X, Y, Z, width, unused, view);
}

void setTentativePoint(const double point[3])
{
    if (point)
        std::memcpy(tentativePoint, point, sizeof tentativePoint);
}

void getTentativePoint(double point[3])
{
    if (point)
        std::memcpy(point, tentativePoint, sizeof tentativePoint);
}

void drawTentativePoint(int flag)
{
    for (int& f : tentativeDrawFlags)
        f = flag;
}

int* getDrawTentativePoint(int* flag, int view)
{
    if (flag && validView(view))
        *flag = tentativeDrawFlags[view];
    return flag;
}

void markTentativeInPicture(int view, int width, int height, int bytesPerPixel)
{
    if (!validView(view) || !tentativeDrawFlags[view] || width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return;
    unsigned char* picture = getSharedMem(view);
    const std::size_t area = linkViewAreaSize(view);
    const LinkViewMatrices& m = linkViewMatrices(view);
    if (!picture || !m.known)
        return;
    double wx = 0, wy = 0, wz = 0;
    if (!linkProject(tentativePoint[0], tentativePoint[1], tentativePoint[2], m.modelView, m.projection, m.viewport,
                     &wx, &wy, &wz))
        return;
    for (const auto& offset : kMarkerOffsets) {
        // Kept as double until the range test has passed, because converting a NaN or an
        // out-of-range double to an integer is undefined. wx 100.7 with offset -3 gives pixel 97.
        const double fx = std::trunc(offset[0] + wx), fy = std::trunc(offset[1] + wy);
        if (!(fx >= 0 && fx < m.viewport[2] && fy >= 0 && fy < m.viewport[3]))
            continue;
        const std::uint64_t at = (static_cast<std::uint64_t>(fy) * static_cast<std::uint64_t>(width) +
                                  static_cast<std::uint64_t>(fx)) *
                                 static_cast<std::uint64_t>(bytesPerPixel);
        // Two bytes are written from at on, so both must fit. Pixel (10, 2) at width 800 and 4
        // bytes a pixel has at = (2 * 800 + 10) * 4 = 6440.
        if (at + 2 > area)
            continue;
        picture[at] = 255;
        picture[at + 1] = 255;
    }
}

// 0 means null arguments or unknown matrices, with *count untouched; 1 with *count 0 means no
// marker pixel could be given. records must hold kLinkMarkerCount entries, as no capacity is
// passed.
int getTentativeMarker(LinkScanPoint* records, int* count, int, int view)
{
    if (!records || !count)
        return 0;
    const LinkViewMatrices& m = linkViewMatrices(view);
    if (!m.known)
        return 0;
    *count = 0;
    const int width = m.viewport[2], height = m.viewport[3];
    double wx = 0, wy = 0, wz = 0, inverse[16];
    if (!linkProject(tentativePoint[0], tentativePoint[1], tentativePoint[2], m.modelView, m.projection, m.viewport,
                     &wx, &wy, &wz) ||
        !linkUnProjectMatrix(m.modelView, m.projection, inverse))
        return 1;
    for (const auto& offset : kMarkerOffsets) {
        const double fx = std::trunc(offset[0] + wx), fy = std::trunc(offset[1] + wy);
        if (!(fx >= 0 && fx < width && fy >= 0 && fy < height))
            continue;
        // Depth 0.0 puts the marker on the near plane, in front of whatever the picture shows.
        double point[3];
        // A marker pixel with no point is left out.
        if (!unprojectWithInverse(fx, fy, 0.0, inverse, width, height, point))
            continue;
        records[(*count)++] = LinkScanPoint{point[0], point[1], point[2], 1.0f, 1.0f, 0.0f, 0.0f};
    }
    return 1;
}

// Makes a coloured point of each scanned pixel whose depth is below 1. Picture and depth are read
// as tightly packed rows of the viewport's width. A zero for room, pictureBytes or depthCount
// means unknown: a picture or depth buffer inside a view area then gets that area's bound, while
// any other, and records, must hold the whole viewport.
int getViewPoints(LinkScanPoint* records, int* count, const unsigned char* picture, const float* depth, int, int view,
                  std::size_t room, std::size_t pictureBytes, std::size_t depthCount)
{
    if (!records || !count || !picture || !depth)
        return 0;
    const LinkViewMatrices& m = linkViewMatrices(view);
    if (!m.known)
        return 0;
    *count = 0;
    const int width = m.viewport[2], height = m.viewport[3];
    double inverse[16];
    if (width <= 0 || height <= 0 || !linkUnProjectMatrix(m.modelView, m.projection, inverse))
        return 1;
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    // Pictures that lie in one of the view areas are bounded by that area,
    // whichever view's it is.
    if (!pictureBytes)
        pictureBytes = bytesLeftInViewArea(picture);
    if (!depthCount)
        depthCount = bytesLeftInViewArea(depth) / sizeof(float);
    std::uint64_t limit = pixels;
    // The limit counts pixels scanned, background included, so the points written cannot exceed
    // room.
    if (room)
        limit = std::min<std::uint64_t>(limit, room);
    if (pictureBytes)
        limit = std::min<std::uint64_t>(limit, pictureBytes / 4);
    if (depthCount)
        limit = std::min<std::uint64_t>(limit, depthCount);
    int written = 0;
    for (std::uint64_t c = 0; c < limit; ++c) {
        const float d = depth[c];
        if (!(d < 1.0f))
            continue;
        // c = 1605 at width 800 is column 5 of row 2.
        const int i = static_cast<int>(c % static_cast<std::uint64_t>(width));
        const int j = static_cast<int>(c / static_cast<std::uint64_t>(width));
        double point[3];
        if (!unprojectWithInverse(i, j, d, inverse, width, height, point))
            continue;
        const unsigned char* rgba = picture + 4 * c;
        records[written++] = LinkScanPoint{point[0], point[1], point[2], rgba[0] / 255.0f, rgba[1] / 255.0f,
                                           rgba[2] / 255.0f, rgba[3] / 255.0f};
    }
    *count = written;
    return 1;
}
