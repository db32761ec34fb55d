/*
 * Draws the 3D model over a bubble view's panorama in one OpenGL frame. Each frame takes colours
 * and ranges from the view, turns the ranges into window depths, puts both into the frame and then
 * draws the model through the same camera with the depth test on, so that scanned surfaces hide
 * what lies behind them. Which objects belong to an overlay is kept as a draw mark, one bit per
 * overlay, set by a selection pass around the scanner or when an object is offered later. The live
 * overlays stand in one shared list, through which the static functions find them.
 */
#include "modeller/bubble/BubbleThreeD.h"

#include "core/LUDecomposition.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/entities/ObjectDrawing.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/bubbles/BubbleStore.h"

#include <QDir>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QStandardPaths>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <new>
#include <unistd.h>

namespace {

constexpr double degreesPerRadian = 57.29577951308232;
// From this distance on the scanned surface counts as far away (no return
// or a range the scanner does not measure).
constexpr double farRange = 65.0;
// What the view stores for a pixel without a return: 0 m pushed back 3 cm.
constexpr float noReturn = 0.0301f;

// Local to the function, so the list exists as soon as the first overlay needs it, whatever the
// order in which static objects are built.
std::vector<BubbleThreeD*>& liveOverlays()
{
    static std::vector<BubbleThreeD*> overlays;
    return overlays;
}

// The one-pixel checkerboard that makes the model's fill half transparent.
const GLubyte* checkerStipple()
{
    static GLubyte pattern[128];
    static const bool made = [] {
        // Neighbouring rows use bytes whose set bits are one pixel apart, which makes the
        // checkerboard; 32 rows of 4 bytes fill the 128.
        for (int row = 0; row < 32; ++row)
            for (int b = 0; b < 4; ++b) pattern[row * 4 + b] = (row % 2 == 0) ? 0xAA : 0x55;
        return true;
    }();
    (void)made;
    return pattern;
}

// Every object under a node and its child nodes, with their children.
template <typename Visit> void visitObjects(RotVkNode* node, Visit&& visit)
{
    if (!node) return;
    // Objects are walked with a stack of their own and nodes by recursion. A parent is visited
    // before its children are listed, and the visitor is handed on by reference, so one visitor
    // gathers over the whole tree.
    std::vector<ThreeDEntity*> pending = listElements(node->getObjectList());
    while (!pending.empty()) {
        ThreeDEntity* entity = pending.back();
        pending.pop_back();
        if (!entity) continue;
        visit(entity);
        for (ThreeDEntity* child : listElements(entity->getChildren())) pending.push_back(child);
    }
    for (int i = 0; i < node->getChildCount(); ++i) visitObjects(node->getChildNode(i), visit);
}

RotVkNode* worldViewOf(TvBubbleView* view)
{
    // The views' nodes are scan nodes.
    auto* node = view ? static_cast<ImageNode*>(view->getScanNode()) : nullptr;
    return node ? node->getWorldView() : nullptr;
}

// Writes a new file of its own (mkstemps) in the folder; its name, empty
// when none could be made.
FILE* newDumpFile(const std::string& folder, std::string& path)
{
    std::string pattern = folder + "/bubble-points-XXXXXX.asc";
    // mkstemps writes the chosen name over the X's, so it needs a writable, zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The 4 is the length of the suffix ".asc", which has to stay behind the X's.
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "w");
    if (!file) {
        // Without a stream the descriptor is still ours: it is closed here and the empty file
        // removed. With one, fclose closes both.
        close(fd);
        unlink(name.data());
        return nullptr;
    }
    path = name.data();
    return file;
}

// A window depth as the 24-bit depth a fragment of that depth leaves in the
// buffer (clamped to 0 .. 1, rounded to the nearest step), stencil 0 below it.
uint32_t packedWindowDepth(float depth)
{
    // The comparison also sends a depth that is not a number to 0. A depth of 1 becomes 16777215,
    // which shifted by 8 bits is 0xFFFFFF00: depth in the upper 24 bits, stencil in the lower 8.
    const float clamped = depth > 0.0f ? std::min(depth, 1.0f) : 0.0f;
    return uint32_t(std::lrint(clamped * 16777215.0f)) << 8;
}

// The panorama's colours (and, with depths, its depths) put into the bound
// frame's bottom-left w x h pixels by one framebuffer blit from textures of
// the frame's own formats. The software renderer copies such a blit as
// memory, where glDrawPixels has it compile fragment programs afresh in
// every new context. False, with nothing drawn, when the context or the
// frame cannot take it: no current Qt context, no framebuffer object, a
// multisampled frame, or depths without a 24-bit depth and 8-bit stencil.
// The stencil of those pixels is left 0; nothing here draws with it.
bool blitPanorama(int w, int h, const uint32_t* colours, const uint32_t* packedDepths)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // Some platforms report the version asked for, not the one made: the
    // extension tells.
    if (!context || context->isOpenGLES() ||
        (context->format().version() < qMakePair(3, 0) && !context->hasExtension("GL_ARB_framebuffer_object")))
        return false;
    GLint drawFrame = 0, readFrame = 0, sampleBuffers = 0, depthBits = 0, stencilBits = 0, boundTexture = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFrame);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // Depth and stencil can be blitted only between equal formats, and the texture made below is
    // always 24 + 8 bits.
    if (drawFrame == 0 || sampleBuffers != 0 || (packedDepths && (depthBits != 24 || stencilBits != 8))) return false;
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    // The read frame and the texture binding are remembered, because both are changed below and
    // the caller has to find them as they were.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFrame);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    GLuint textures[2] = {0, 0};
    glGenTextures(packedDepths ? 2 : 1, textures);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, colours);
    if (packedDepths) {
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, w, h, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
                     packedDepths);
    }
    // The attachment further down goes by the texture's name, so the binding can be given back
    // right after the upload.
    glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
    GLuint source = 0;
    gl->glGenFramebuffers(1, &source);
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[0], 0);
    if (packedDepths)
        gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, textures[1], 0);
    // An incomplete frame only skips the blit; the binding is still restored and the temporary
    // objects are still deleted.
    const bool complete = gl->glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete)
        gl->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h,
                              GL_COLOR_BUFFER_BIT | (packedDepths ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0),
                              GL_NEAREST);
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFrame));
    gl->glDeleteFramebuffers(1, &source);
    glDeleteTextures(packedDepths ? 2 : 1, textures);
    // A GL error on record at this point counts as a failure, and drawScene then draws the same
    // pixels with glDrawPixels.
    return complete && glGetError() == GL_NO_ERROR;
}

}  // namespace

// One mode for all overlays: 0 leaves the points pass out, 1 runs it for its depths beneath the
// panorama, 2 draws the points in place of the panorama.
int& bubbleGlPointsMode()
{
    static int mode = 0;
    return mode;
}

// A request for one dump: pointsPass clears it when it ends, even if no file could be made. While
// the points mode is 0 the request waits.
bool& bubbleGlFileWriting()
{
    static bool writing = false;
    return writing;
}

BubbleThreeD::BubbleThreeD(QWidget* parent, TvBubbleView* v, threeDrawClass_c* w) : BubbleGl(parent), view(v), window(w)
{
    if (window) overlayBit = window->getBubbleOverlayRegistry().registerView(this);
    liveOverlays().push_back(this);
    // The hook is filled only while it is empty, so one set earlier stays. One hook is enough,
    // since the function goes through all live overlays.
    if (!bubbleOverlayOffer()) bubbleOverlayOffer() = &BubbleThreeD::addEntityToBubbleOverlays;
    if (view) {
        // At least one pixel each way, because both sizes are divisors when the depth table is
        // computed.
        width = std::max(1, view->getViewWidth());
        height = std::max(1, view->getViewHeight());
    }
    // A failure here is not final: drawScene asks again when it finds the arrays too short.
    allocatePixelArrays(std::size_t(width) * std::size_t(height));
}

// Leaves the live list first, so that no object can be offered to an overlay that is going away,
// and then takes its bit off the objects. They are reached through the view's scan node, so a view
// that was given must still exist here.
BubbleThreeD::~BubbleThreeD()
{
    auto& overlays = liveOverlays();
    overlays.erase(std::remove(overlays.begin(), overlays.end(), this), overlays.end());
    if (window) window->getBubbleOverlayRegistry().removeView(this);
    if (overlayBit != 0)
        visitObjects(worldViewOf(view), [this](ThreeDEntity* e) { e->clearDrawMarksRecursive(overlayBit); });
}

BubbleThreeD* BubbleThreeD::overlayOf(const TvBubbleView* v)
{
    for (BubbleThreeD* overlay : liveOverlays())
        if (overlay->view == v) return overlay;
    return nullptr;
}

// An object without a graph parent is marked for every overlay that has a bit, one with a parent
// only for the overlays of that window.
void BubbleThreeD::addEntityToBubbleOverlays(Global3DEntity* object)
{
    if (!object) return;
    threeDrawClass_c* host = object->getGraphParent();
    for (BubbleThreeD* overlay : liveOverlays())
        if (overlay->overlayBit != 0 && (host == nullptr || overlay->window == host))
            object->addDrawMarks(overlay->overlayBit);
}

bool BubbleThreeD::allocatePixelArrays(std::size_t n)
{
    try {
        colours.assign(n, 0);
        ranges.assign(n, 0.0f);
        depths.assign(n, 0.0f);
        return true;
    } catch (const std::bad_alloc&) {
        // All three arrays are emptied together, so their sizes stay equal and drawScene can judge
        // them by the colours alone.
        colours = {};
        ranges = {};
        depths = {};
        return false;
    }
}

void BubbleThreeD::setViewDirectionZUp(const Vector& d)
{
    // The double product is the part of +z at right angles to d: for d = (1, 0, 0) it goes over
    // (0, -1, 0) to (0, 0, 1). A direction along z would leave a zero vector, so d must not be
    // vertical.
    setViewDirection(d, unitVector(crossProduct(crossProduct(d, Vector(0, 0, 1)), d)));
}

// Fills the table with the cosine between each pixel's ray and the view axis. Range times cosine
// is the distance along the axis, which the depth needs: 10 m seen 45 degrees off the axis lie
// 7.07 m deep. Row 0 is the bottom row, as in the pixel arrays. The table depends on the
// projection as well as the size, so a camera change has to mark it stale.
void BubbleThreeD::refreshDepthTable()
{
    double p[16];
    projectionMatrix(p);
    const std::size_t n = std::size_t(width) * std::size_t(height);
    if (depthTable.size() != n || tableWidth != width || tableHeight != height) depthTable.assign(n, 0.0f);
    tableWidth = width;
    tableHeight = height;
    // The eye-space ray of window pixel (i, j) is (x / p0, y / p5, -1) with
    // (x, y) its normalised device position.
    for (int j = 0; j < height; ++j) {
        const double y = (2.0 * j / height - 1.0) / p[5];
        for (int i = 0; i < width; ++i) {
            const double x = (2.0 * i / width - 1.0) / p[0];
            depthTable[std::size_t(j) * std::size_t(width) + std::size_t(i)] =
                float(1.0 / std::sqrt(1.0 + x * x + y * y));
        }
    }
    depthTableStale = false;
}

bool BubbleThreeD::windowDepthOf(double x, const double p[16], double nearDistance, float& depth)
{
    if (x >= farRange) {
        depth = 1.0f;
        return true;
    }
    // The point at distance x along the axis has the eye coordinate -x. With near 1 and far 3 the
    // usual perspective has p[10] = -2 and p[14] = -3, so x = 1.5 gives z = 0 and a depth of 0.5.
    const double z = p[10] * -x + p[14], w = p[11] * -x + p[15];
    if (w == 0) {
        depth = float(nearDistance);
        return false;
    }
    depth = float((z / w + 1.0) / 2.0);
    return true;
}

void BubbleThreeD::cameraFromView()
{
    if (!view) return;
    width = std::max(1, view->getViewWidth());
    height = std::max(1, view->getViewHeight());
    Vector centre, p0, p1, p2, p3;
    // Without a store or corners the former direction and field of view stay in force; only the
    // size has been taken over.
    if (!view->getStore() || !view->getCurrentCorners(centre, p0, p1, p2, p3, width, height)) return;
    // The view's top row looks along p0 .. p2, its left column along p0 .. p1:
    // the camera takes the same frame, so the model lands on the panorama.
    const Vector d = unitVector(centre);
    const Vector side = unitVector(Vector(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z));
    const Vector up = unitVector(Vector(p0.x - p1.x, p0.y - p1.y, p0.z - p1.z));
    // Written column by column, as GL reads it: side, up and -d are the rows of the rotation, so
    // the view direction ends on the camera's -z axis.
    const double m[16] = {side.x, up.x, -d.x, 0, side.y, up.y, -d.y, 0, side.z, up.z, -d.z, 0, 0, 0, 0, 1};
    std::copy(m, m + 16, rotation);
    eye = Vector();
    const double halfHeight = vectorLength(Vector(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z)) / 2.0;
    const double along = vectorLength(centre) > 0 ? 1.0 : 0.0;
    // The half height is used as a tangent, so the corners have to lie on a plane at distance 1: a
    // left edge of length 2 gives atan(1) and a field of 90 degrees.
    if (along > 0 && halfHeight > 0) setFieldOfView(2.0 * std::atan(halfHeight) * degreesPerRadian);
}

void BubbleThreeD::paint()
{
    BubbleGl::paint();
    // The view's marks go over the frame, drawn with GL (no painter).
    if (auto marks = bubbleViewHooks().drawMarks; marks && view)
        marks(view, nullptr);
    else if (view)
        reportUnsetSeam("bubbleViewHooks.drawMarks");
}

void BubbleThreeD::drawScene()
{
    // The marking waits for a frame because it needs the GL context. It comes first because it
    // clears the buffers, which would wipe anything already drawn.
    if (marksPending) {
        marksPending = false;
        markVisibleObjects(true);
    }
    // The camera goes before the depth table, which is worked out from its projection.
    if (needsCameraUpdate) {
        cameraFromView();
        needsCameraUpdate = false;
        depthTableStale = true;
        applyCamera();
    }
    const int w = width, h = height;
    const std::size_t n = std::size_t(w) * std::size_t(h);
    if (depthTableStale || tableWidth != w || tableHeight != h) refreshDepthTable();
    glDisable(GL_LIGHTING);
    double modelView[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    projectionMatrix(projection);

    // renderToArrays is told no size, so the pixels are used only while the view's size is the one
    // the arrays were made for.
    const bool drawable = view && view->getStore() && view->getViewWidth() == w && view->getViewHeight() == h;
    if (drawable && colours.size() < n) allocatePixelArrays(n);
    const bool pixels = drawable && colours.size() >= n;
    if (pixels) {
        view->renderToArrays(colours.data(), depthPass ? ranges.data() : nullptr);
        if (depthPass) {
            const float* ratio = depthTable.data();
            for (std::size_t k = 0; k < n; ++k) {
                const float range = ranges[k];
                // Pixels without a return go to the far end, so that they do not hide the model.
                if (range <= noReturn)
                    depths[k] = 1.0f;
                else
                    windowDepthOf(double(ratio[k]) * double(range), projection, nearDistance, depths[k]);
            }
        }
        // Runs before the panorama is put into the frame, because it replaces entries in the
        // depths that are about to be copied.
        if (bubbleGlPointsMode() > 0) pointsPass(modelView, projection);
    }

    // The panorama in window pixels from the bottom-left corner.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Clip space is 2 wide over w pixels, so 0.2 / w is a tenth of a pixel inside the corner. A
    // raster position that rounding put outside would be invalid, and glDrawPixels would then draw
    // nothing.
    glRasterPos3d(-1.0 + 0.2 / w, -1.0 + 0.2 / h, 0.0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    lastBlitted = pixels && bubbleGlPointsMode() < 2 && blitPanoramaPixels(w, h);
    if (pixels && bubbleGlPointsMode() < 2 && !lastBlitted) {
        if (depthPass) {
            // Depth is written only while the depth test is enabled, so the test is on and set to
            // pass always. The colour mask is closed because depth pixels would otherwise paint
            // the current raster colour.
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_ALWAYS);
            glDepthMask(GL_TRUE);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            glDrawPixels(w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        // The colours must leave the depths just written alone, as the model is tested against
        // them.
        glDepthMask(GL_FALSE);
        glDisable(GL_DEPTH_TEST);
        glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, colours.data());
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);

    // The model a little further out than the panorama's depths were taken.
    const double savedNear = nearDistance, savedFar = farDistance;
    // Moving both planes out lowers the depth of a given distance, so a model surface lying on the
    // scanned one wins the test. With near 1 and far 3 a distance of 1.5 has depth 0.5; with 1.05
    // and 3.05 it has about 0.46.
    setFar(farDistance + 0.05);
    setNear(nearDistance + 0.05);
    applyProjection();
    glColor3d(0, 0, 1);
    glPushMatrix();
    if (view && view->getWorldMatrix().size() == 16) {
        // The camera stands in the scan's own frame, so the model is brought there by the inverse
        // of the world matrix. If minv finds none, the model is drawn without it.
        double inverse[16];
        if (minv(4, view->getWorldMatrix().data(), inverse)) {
            // The inverse is row by row; GL reads columns.
            double columns[16];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) columns[c * 4 + r] = inverse[r * 4 + c];
            glMultMatrixd(columns);
        }
    }
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(checkerStipple());
    // The mask is shared by all drawing, so it holds this overlay's bit only around drawModel and
    // goes back to 0 straight after.
    bubbleOverlayMask() = overlayBit;
    drawModel();
    bubbleOverlayMask() = 0;
    glDisable(GL_POLYGON_STIPPLE);
    glPopMatrix();
    // Without putting the planes back, each frame would push them out by another 0.05.
    nearDistance = savedNear;
    farDistance = savedFar;
    applyProjection();
    glEnable(GL_LIGHTING);
}

bool BubbleThreeD::blitPanoramaPixels(int w, int h)
{
    const std::size_t n = std::size_t(w) * std::size_t(h);
    if (depthPass) {
        try {
            packedDepths.resize(n);
        } catch (const std::bad_alloc&) {
            packedDepths = {};
            return false;
        }
        // Only the first n depths belong to this frame; after the view has become smaller the
        // array may be longer.
        std::transform(depths.begin(), depths.begin() + std::ptrdiff_t(n), packedDepths.begin(), packedWindowDepth);
    }
    return blitPanorama(w, h, colours.data(), depthPass ? packedDepths.data() : nullptr);
}

void BubbleThreeD::drawModel()
{
    // The model over the scan's own picture: the scan nodes leave their
    // points out (drawn through this camera they land off the scan's own
    // pixels in the flat view, over them in the bubble).
    struct Drawing {
        // Tied to the scope, so the flag also falls on the early return below and when the drawing
        // throws.
        Drawing() { bubbleOverlayDrawing() = true; }
        ~Drawing() { bubbleOverlayDrawing() = false; }
    } drawing;
    if (modelDrawer) {
        modelDrawer();
        return;
    }
    if (RotVkNode* worldView = worldViewOf(view)) worldView->draw3D(0);
}

std::string BubbleThreeD::pointDumpFolder()
{
    // A folder only this user can write to, never a fixed name in a shared
    // temporary folder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        const QFileInfo info(QString::fromLocal8Bit(runtime));
        // The folder has to belong to this user as well as be writable; otherwise the
        // application's data folder is tried, and an empty result means no file.
        if (info.isDir() && info.isWritable() && info.ownerId() == ::getuid()) return runtime;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!data.isEmpty() && QDir().mkpath(data)) return data.toStdString();
    return std::string();
}

// Goes over the window pixels, turns each measured one into a point in the scan's frame and
// replaces its depth by the one projected from its own direction. Depending on the mode and the
// file request the point is also drawn or written out. The view and its store must exist, which
// drawScene has checked before the call.
void BubbleThreeD::pointsPass(const double modelView[16], const double projection[16])
{
    BubbleStore* store = view->getStore();
    const int w = width, h = height;
    FILE* dump = nullptr;
    if (bubbleGlFileWriting()) {
        const std::string folder = pointDumpFolder();
        std::string path;
        if (!folder.empty()) dump = newDumpFile(folder, path);
        if (dump) {
            lastPointDump = path;
            std::cout << "Points written to " << path << std::endl;
        } else {
            std::cout << "Cannot create a points file in " << (folder.empty() ? "the user's folders" : folder)
                      << std::endl;
        }
    }
    const bool drawPoints = bubbleGlPointsMode() == 2;
    if (drawPoints) glBegin(GL_POINTS);
    const uint8_t* intensity = store->pixels();
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            int c = 0, r = 0;
            // A window pixel without a bubble pixel or a usable range is left out and keeps the
            // depth it had.
            if (!view->windowToBubblePixel(i, j, c, r)) continue;
            const double range = store->rangeInMetres(c, r);
            if (range <= 0 || range >= 65.535) continue;
            Vector d;
            if (!store->pixelToDirection(c, r, d)) continue;
            const Vector u = unitVector(d);
            const double p[3] = {u.x * range, u.y * range, u.z * range};
            double e[4];
            // Both matrices are stored by columns, so element k of each column makes up row k.
            for (int k = 0; k < 4; ++k)
                e[k] = modelView[k] * p[0] + modelView[4 + k] * p[1] + modelView[8 + k] * p[2] + modelView[12 + k];
            const double cz = projection[10] * e[2] + projection[14] * e[3];
            const double cw = projection[11] * e[2] + projection[15] * e[3];
            // Window rows count from the top, the arrays from the bottom: with h = 100, row 0 goes
            // to array row 99.
            const std::size_t k = std::size_t(h - 1 - j) * std::size_t(w) + std::size_t(i);
            if (cw != 0) depths[k] = float((cz / cw + 1.0) / 2.0);
            const int grey = intensity ? intensity[std::size_t(r) * std::size_t(store->getWidth()) + std::size_t(c)] : 0;
            if (drawPoints) {
                glColor3d(grey / 255.0, grey / 255.0, grey / 255.0);
                glVertex3dv(p);
            }
            if (dump) std::fprintf(dump, "%f,%f,%f,%d\n", p[0], p[1], p[2], grey);
        }
    if (drawPoints) glEnd();
    // Buffered output may reach the disk only on closing, so a failed write can show up here.
    if (dump && std::fclose(dump) != 0) std::cout << "Writing the points file " << lastPointDump << " failed" << std::endl;
    bubbleGlFileWriting() = false;
}

// Looks around from the scanner's place in GL selection mode and sets or clears this overlay's bit
// on the objects that are hit. Hits tell only what falls inside the view volume; an object hidden
// behind another counts too.
void BubbleThreeD::markVisibleObjects(bool add)
{
    RotVkNode* worldView = worldViewOf(view);
    if (overlayBit == 0 || (!worldView && !modelDrawer)) return;
    std::map<unsigned, ThreeDEntity*> byName;
    // The hits bring back bare numbers, so the objects are first listed by their pick names.
    visitObjects(worldView, [&](ThreeDEntity* e) { byName[objectPickName(e)] = e; });

    static const std::vector<Vector> directions = [] {
        std::vector<Vector> list;
        const double c60 = 0.5, s60 = 0.8660254037844386;
        // Three rings of six directions, level and 60 degrees up and down. On the tilted rings 0.5
        // across and 0.866 in height again make length 1.
        for (double z : {0.0, s60, -s60}) {
            const double ring = z == 0.0 ? 1.0 : 0.5;
            for (int k = 0; k < 6; ++k) {
                const double a = k * 60.0 / degreesPerRadian;
                list.emplace_back(ring * std::cos(a), ring * std::sin(a), z);
            }
        }
        (void)c60;
        return list;
    }();
    static std::vector<GLuint> selection(1 << 16);

    // setViewDirectionZUp turns the overlay's own camera, which the frame being drawn still needs
    // afterwards.
    const Vector savedEye = eye;
    double savedRotation[16];
    std::copy(rotation, rotation + 16, savedRotation);
    Vector scanner;
    if (view && view->getWorldMatrix().size() == 16) {
        const double* m = view->getWorldMatrix().data();
        // The world matrix is stored row by row, so its translation is at 3, 7 and 11.
        scanner = Vector(m[3], m[7], m[11]);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, width, height);
    double pick[16];
    // A square field of 60 degrees matches the 60-degree steps; objects further than 30 units from
    // the scanner are not reached.
    perspectiveMatrix(60, 1, 0.01, 30, pick);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixd(pick);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    for (const Vector& d : directions) {
        setViewDirectionZUp(d);
        glLoadMatrixd(rotation);
        glTranslated(-scanner.x, -scanner.y, -scanner.z);
        // GL wants the buffer before selection mode is entered.
        glSelectBuffer(GLsizei(selection.size()), selection.data());
        glRenderMode(GL_SELECT);
        glInitNames();
        // A name can be loaded only onto a stack that is not empty; this filler is skipped later
        // if no object goes by it.
        glPushName(~0u);
        bubblePickingFlag() = true;
        // All bits, because objects without this overlay's bit have to be found as well.
        bubbleOverlayMask() = ~0u;
        drawModel();
        bubbleOverlayMask() = 0;
        bubblePickingFlag() = false;
        // Leaving selection mode returns the number of hit records, or -1 when the buffer
        // overflowed; the loop then does not run and this direction marks nothing.
        const GLint hits = glRenderMode(GL_RENDER);
        std::size_t at = 0;
        for (GLint hit = 0; hit < hits && at < selection.size(); ++hit) {
            // A record holds the number of names, two depths and then the names: with two names
            // they stand at at + 3 and at + 4, and the next record begins at at + 5.
            const GLuint names = selection[at];
            for (GLuint k = 0; k < names && at + 3 + k < selection.size(); ++k) {
                auto found = byName.find(selection[at + 3 + k]);
                if (found == byName.end()) continue;
                if (add)
                    found->second->addDrawMarks(overlayBit);
                else
                    found->second->clearDrawMarksRecursive(overlayBit);
            }
            at += 3 + names;
        }
    }
    eye = savedEye;
    std::copy(savedRotation, savedRotation + 16, rotation);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Reading the error also clears it; left standing, it would make blitPanorama report failure
    // later in the same frame.
    std::cout << "Gl error after glPopMatrix " << glGetError() << std::endl;
}
