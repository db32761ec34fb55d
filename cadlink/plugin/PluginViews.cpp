/*
 * Reports the host's view cameras over the link and hands out the point buffers filled for each
 * view. Both ways of sending end in sendViewpointLine: syncViewpoint makes the connection itself
 * and sends the padded width, while sendPictureViewpoint needs an open socket and sends the plain
 * width. Coordinates leave with the global origin taken off and divided by uorsPerMetre;
 * linkPointToDesign goes the other way. The kept window and offset are shared by all views and
 * describe the last one sent.
 */
#include "Plugin.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// While this is set neither viewpoint path sends a line, though syncViewpoint still makes the
// connection first.
bool pointsHidden = false;

namespace {

int viewOffsetX = 0, viewOffsetY = 0;
HostWindow* keptWindow = nullptr;
double lastMasterUnitsPerMetre = 1;

// The sizes are those the records were allocated for, which can exceed the view's present size.
struct ContextBuffer {
    std::vector<LinkScanPoint> records;
    int paddedWidth = 0, height = 0;
};
ContextBuffer contextBuffers[kLinkViewCount];
std::vector<LinkScanPoint> tentativeBuffers[kLinkViewCount];

bool validView(int view) { return view >= 0 && view < kLinkViewCount; }

// Formats and sends the "viewpoint" line; a reply of -1 closes the link.
void sendViewpointLine(int view, bool padded)
{
    DPoint3d origin, centre, delta;
    RotMatrix rotation;
    double activeZ = 0;
    getLinkViewParameters(&origin, &centre, &delta, &rotation, &activeZ, view);
    HostWindow* window = mdlWindow_viewWindowGet(view);
    HostRect viewRect, content;
    mdlView_getViewRectangle(&viewRect, window, 1);
    mdlWindow_contentRectGetGlobal(&content, window);
    // Replaced on each send, so keptViewOffset answers for the last view sent, whichever it was.
    viewOffsetX = viewRect.left - content.left;
    viewOffsetY = viewRect.top - content.top;
    // The zeros matter: getViewPictureSize leaves its outputs untouched when the view has no
    // window.
    int width = 0, height = 0, paddedWidth = 0;
    getViewPictureSize(view, &width, &height, &paddedWidth, nullptr);
    const double scale = uorsPerMetre(nullptr);
    double dx = delta.x / scale;
    // The padded picture covers more ground sideways, so the extent grows in proportion: 100
    // pixels padded to 128 multiply dx by 1.28. A zero width would divide by zero.
    if (padded && width > 0)
        dx *= static_cast<float>(paddedWidth) / static_cast<float>(width);
    // Read as nine consecutive doubles, row after row.
    const double* r = &rotation.form3d[0][0];
    char line[1024];
    std::snprintf(line, sizeof line,
                  "viewpoint %f %f %f\t%f %f %f %f %f %f\t%f %f %f\t%f %f %f\t%f %f %f %d %d \n", r[0], r[1], r[2],
                  r[3], r[4], r[5], r[6], r[7], r[8], origin.x / scale, origin.y / scale, origin.z / scale,
                  centre.x / scale, centre.y / scale, centre.z / scale, dx, delta.y / scale, delta.z / scale,
                  padded ? paddedWidth : width, height);
    int reply = 0;
    if (sendParametres(line, &reply) == -1)
        closeConnection();
}

}  // namespace

double masterUnitsPerMetre()
{
    HostUnitInfo unit;
    mdlModelRef_getMasterUnit(nullptr, &unit);
    // A zero denominator counts as one unit per metre instead of dividing by zero.
    lastMasterUnitsPerMetre = unit.denominator != 0 ? unit.numerator / unit.denominator : 1;
    return lastMasterUnitsPerMetre;
}

double uorsPerMetre(void* modelRef) { return mdlModelRef_getUorPerMaster(modelRef) * masterUnitsPerMetre(); }

DPoint3d linkGlobalOrigin()
{
    DPoint3d origin;
    mdlParams_getActive(&origin, 54);
    return origin;
}

// Scales first and adds the origin afterwards, so the origin must already be in design units. The
// source is copied before the first write, which lets src and dst be the same point.
void linkPointToDesign(const DPoint3d* src, DPoint3d* dst, double scale)
{
    const DPoint3d o = linkGlobalOrigin();
    const DPoint3d s = *src;
    dst->x = scale * s.x + o.x;
    dst->y = scale * s.y + o.y;
    dst->z = scale * s.z + o.z;
}

int getLinkViewParameters(DPoint3d* origin, DPoint3d* centre, DPoint3d* delta, RotMatrix* rotation, double* activeZ,
                          int view)
{
    const int status = mdlView_getParameters(origin, centre, delta, rotation, activeZ, view);
    const DPoint3d o = linkGlobalOrigin();
    // Origin and centre are positions and lose the global origin; delta is an extent and stays as
    // it is. Either position may be null.
    for (DPoint3d* p : {origin, centre})
        if (p) {
            p->x -= o.x;
            p->y -= o.y;
            p->z -= o.z;
        }
    return status;
}

int paddedPictureSize(int size)
{
    // Sizes under 64, zero and negatives included, become 64; others round up to a multiple of 64,
    // so 65 gives 128 and 128 stays 128.
    if (size < 64)
        return 64;
    return (size + 63) / 64 * 64;
}

void getViewPictureSize(int view, int* width, int* height, int* paddedWidth, int* paddedHeight)
{
    HostWindow* window = mdlWindow_viewWindowGet(view);
    if (!window || !width || !height)
        return;
    HostRect rect;
    mdlView_getViewRectangle(&rect, window, 1);
    *width = rect.right - rect.left + 1;
    *height = rect.bottom - rect.top + 1;
    // The rectangle's edges are inclusive: left 0 and right 99 make a width of 100, padded to 128.
    if (paddedWidth)
        *paddedWidth = paddedPictureSize(*width);
    if (paddedHeight)
        *paddedHeight = paddedPictureSize(*height);
}

int viewPickOffset(int width, int paddedWidth)
{
    // Half the padding lies on each side: 100 in 128 gives 14, and 101 gives 13.5, cut to 13. A
    // picture wider than its padded width gives 0.
    const int offset = static_cast<int>((paddedWidth - width) / 2.0);
    return offset > 0 ? offset : 0;
}

void keptViewOffset(int* x, int* y)
{
    if (x)
        *x = viewOffsetX;
    if (y)
        *y = viewOffsetY;
}

HostWindow* keptLinkWindow() { return keptWindow; }

void forgetLinkWindow() { keptWindow = nullptr; }

bool syncViewpoint(int view)
{
    uorsPerMetre(nullptr);
    HostWindow* window = mdlWindow_viewWindowGet(view);
    if (!makeConnection()) {
        mdlOutput_error("Not Connected To Pyx");
        return false;
    }
    if (pointsHidden || !window)
        return false;
    keptWindow = window;
    sendViewpointLine(view, true);
    return false;
}

namespace {
void sendPictureViewpoint(int view)
{
    // Unlike syncViewpoint, this never opens a connection; without a socket it returns quietly.
    if (pointsHidden || !linkCommandSocket() || !mdlWindow_viewWindowGet(view))
        return;
    keptWindow = mdlWindow_viewWindowGet(view);
    sendViewpointLine(view, false);
}
}  // namespace

int syncViewAndPicture(int view)
{
    sendPictureViewpoint(view);
    mdlView_updateSingle(view);
    return 0;
}

int syncCursorViewAndPicture()
{
    std::int32_t view = 0;
    std::memcpy(&view, statedataP + kHostStateView, 4);
    sendPictureViewpoint(view);
    return 0;
}

int syncUserViewAndPicture(void*, void*, void*, void*, const std::int32_t* record)
{
    // A missing record becomes view -1, which validView turns away below.
    const int view = record ? record[1] : -1;
    unsigned flags = 0;
    if (validView(view) && mdlView_createViewInfoFromView(&flags, view) == 0) {
        // Clears this one bit and writes the view's other flags back unchanged.
        flags &= ~0x200u;
        mdlView_updateViewInfo(flags, view);
    }
    if (validView(view))
        sendPictureViewpoint(view);
    mdlOutput_error("userView Update");
    return 0;
}

void updateActiveViews()
{
    for (int v = 0; v < kLinkViewCount; ++v)
        if (mdlView_isActive(v))
            mdlView_updateSingle(v);
}

bool getContext(LinkScanPoint** points, int* count, int view)
{
    if (!validView(view))
        return false;
    int width = 0, height = 0, paddedWidth = 0;
    getViewPictureSize(view, &width, &height, &paddedWidth, nullptr);
    ContextBuffer& buffer = contextBuffers[view];
    // Growth in either direction drops the old records, and pointers handed out earlier for this
    // view go with them. A smaller view keeps the larger buffer.
    if (buffer.paddedWidth < paddedWidth || buffer.height < height) {
        // Only grows: made anew for the larger size.
        buffer.records.clear();
        buffer.records.shrink_to_fit();
    }
    if (buffer.records.empty() && paddedWidth > 0 && height > 0) {
        // Widened before multiplying so that the product is not formed in int; a view of 100 by 50
        // takes 128 * 50 = 6400 records.
        buffer.records.resize(static_cast<std::size_t>(paddedWidth) * static_cast<std::size_t>(height));
        buffer.paddedWidth = paddedWidth;
        buffer.height = height;
    }
    // Must come before the test of linkConnected, since this call may be what makes the
    // connection.
    const bool result = syncViewpoint(view);
    if (linkConnected && points && count) {
        *count = 0;
        if (!buffer.records.empty())
            getViewPoints(buffer.records.data(), count, getSharedMem(view), getDepthImage(view), 0, view,
                          buffer.records.size());
        *points = buffer.records.empty() ? nullptr : buffer.records.data();
    } else if (points && count) {
        *points = nullptr;
        *count = 0;
    }
    return result;
}

void getTentative(LinkScanPoint** points, int* count, int view)
{
    if (!validView(view))
        return;
    // Sized once and then left alone, so the pointer given out stays good for later calls. The
    // buffer remains owned here.
    std::vector<LinkScanPoint>& buffer = tentativeBuffers[view];
    if (buffer.empty())
        buffer.resize(kLinkMarkerCount);
    if (!points || !count)
        return;
    if (linkConnected) {
        *points = buffer.data();
        *count = 0;
        getTentativeMarker(buffer.data(), count, 0, view);
    } else {
        *points = nullptr;
        *count = 0;
    }
}

int* getDrawTentPoint(int* flag, int view) { return getDrawTentativePoint(flag, view); }

int getScreenSizeC(int* width, int* height) { return getScreenSize(width, height); }

DPoint3d* dpFromDoubleC(const DPoint3d* src, DPoint3d* dst, double scale)
{
    linkPointToDesign(src, dst, scale);
    return dst;
}

double mdlModelRef_getUorPerMasterScaleC(void* modelRef) { return uorsPerMetre(modelRef); }
