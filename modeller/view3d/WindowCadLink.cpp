// What the CAD link's commands do to the active 3D window.

#include "WindowCadLink.h"

#include "ActiveThreeDrawWindow.h"
#include "OglClass.h"
#include "ThreeDrawClass.h"

#include "modeller/model/RotVkNode.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZim.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

std::vector<std::vector<LinkTriangle>>& triangleSets()
{
    static std::vector<std::vector<LinkTriangle>> sets;
    return sets;
}

constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Half the depth of the box link views are looked at through.
constexpr double kLinkDepthHalfRange = 100.0;

// The picture size goes to the window only while pictures are grabbed from it.
void giveWindowLinkSize(int width, int height)
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr || linkState().offscreenUsable) return;
    if (width > 0 && height > 0) window->setViewportSize(width, height);
}

bool windowSceneExtents(double box[6])
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    Vector minimum, maximum;
    if (window == nullptr || !window->getSceneExtents(minimum, maximum)) return false;
    box[0] = minimum.x;
    box[1] = minimum.y;
    box[2] = minimum.z;
    box[3] = maximum.x;
    box[4] = maximum.y;
    box[5] = maximum.z;
    return true;
}

// The window's camera matrices, put back when a link picture or pick ends.
class SavedWindowView {
public:
    explicit SavedWindowView(threeDrawClass_c& window) : window_(window)
    {
        std::memcpy(rotation_, window.getViewRotation(), sizeof rotation_);
        std::memcpy(translation_, window.getViewTranslation(), sizeof translation_);
    }
    ~SavedWindowView()
    {
        std::memcpy(window_.getViewRotation(), rotation_, sizeof rotation_);
        std::memcpy(window_.getViewTranslation(), translation_, sizeof translation_);
    }
    SavedWindowView(const SavedWindowView&) = delete;
    SavedWindowView& operator=(const SavedWindowView&) = delete;

private:
    threeDrawClass_c& window_;
    double rotation_[16];
    double translation_[16];
};

// The link camera as the window's camera (rotation and identity view
// transform), so that whatever reads the window's view sees the link's.
void putCameraOnWindow(threeDrawClass_c& window, const LinkCamera& camera)
{
    std::memcpy(window.getViewRotation(), camera.modelView, sizeof camera.modelView);
    std::memcpy(window.getViewTranslation(), kIdentity, sizeof kIdentity);
}

// glOrtho's matrix of the box (left, right, bottom, top, near, far); the
// identity for a box without extent.
void orthographicMatrix(const double box[6], double out[16])
{
    std::memcpy(out, kIdentity, sizeof kIdentity);
    const double w = box[1] - box[0], h = box[3] - box[2], d = box[5] - box[4];
    if (!(w > 0.0) || !(h > 0.0) || !(d > 0.0)) return;
    out[0] = 2.0 / w;
    out[5] = 2.0 / h;
    out[10] = -2.0 / d;
    out[12] = -(box[1] + box[0]) / w;
    out[13] = -(box[3] + box[2]) / h;
    out[14] = -(box[5] + box[4]) / d;
}

bool isUsableCamera(const LinkCamera& camera)
{
    if (camera.width <= 0 || camera.height <= 0) return false;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(camera.modelView[i]) || !std::isfinite(camera.projection[i])) return false;
    return true;
}

// The window's scene at the camera into the drawing buffer now current:
// black background, the scene's link drawing, then the peer's triangles.
void drawLinkScene(threeDrawClass_c& window, const LinkCamera& camera)
{
    glViewport(0, 0, camera.width, camera.height);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(camera.projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(camera.modelView);
    if (OglClass* view = window.getOglClass()) view->setUpLights();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window.drawScene(2);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(camera.modelView);
    drawLinkTriangles();
    glFinish();
}

// The context the window's display lists were compiled in, for the render
// target to share: the GL view's once it has one, else the program's
// shared context when it makes one; null while neither exists.
QOpenGLContext* windowShareContext(threeDrawClass_c& window)
{
    if (OglClass* view = window.getOglClass())
        if (QOpenGLContext* context = view->context()) return context;
    return QOpenGLContext::globalShareContext();
}

std::uint64_t pictureBytes(int width, int height, int bytesPerPixel)
{
    if (width <= 0 || height <= 0) return UINT64_MAX;
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
           static_cast<std::uint64_t>(bytesPerPixel);
}

// Off-screen: the link's render target, read straight into the area.
bool renderOffscreenPicture(threeDrawClass_c& window, const LinkCamera& camera, unsigned char* area,
                            std::size_t capacity, LinkPicture& written)
{
    if (pictureBytes(camera.width, camera.height, 4) > capacity) return false;
    LinkRenderTarget* target = linkRenderTarget(camera.width, camera.height, windowShareContext(window));
    if (target == nullptr || !target->activate()) return false;
    drawLinkScene(window, camera);
    target->readPixels(area);
    target->deactivate();
    written = LinkPicture{camera.width, camera.height, 4};
    return true;
}

// In the window's own GL context: a buffer of the link size, read back and
// turned top row first, red, green and blue, with column 0 painted white.
bool renderWindowPicture(threeDrawClass_c& window, const LinkCamera& camera, unsigned char* area,
                         std::size_t capacity, LinkPicture& written)
{
    OglClass* view = window.getOglClass();
    if (view == nullptr || !view->isValid() || view->context() == nullptr) return false;
    if (pictureBytes(camera.width, camera.height, 3) > capacity) return false;
    const int width = camera.width, height = camera.height;
    view->makeCurrent();
    std::vector<unsigned char> rgba;
    bool drawn = false;
    {
        QOpenGLFramebufferObject buffer(QSize(width, height), QOpenGLFramebufferObject::Depth);
        if (buffer.isValid() && buffer.bind()) {
            drawLinkScene(window, camera);
            rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            buffer.release();
            drawn = true;
        }
    }
    view->doneCurrent();
    if (!drawn) return false;
    const std::size_t rowIn = static_cast<std::size_t>(width) * 4, rowOut = static_cast<std::size_t>(width) * 3;
    for (int row = 0; row < height; ++row) {
        const unsigned char* in = rgba.data() + static_cast<std::size_t>(height - 1 - row) * rowIn;
        unsigned char* out = area + static_cast<std::size_t>(row) * rowOut;
        for (int column = 0; column < width; ++column, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        std::memset(area + static_cast<std::size_t>(row) * rowOut, 255, 3);
    }
    written = LinkPicture{width, height, 3};
    return true;
}

// The scan point under the pixel of the link view, in world coordinates;
// it becomes the window's view centre.
bool linkMeasurePoint(int x, int y, double point[3])
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr) return false;
    LinkState& state = linkState();
    // A pick before any picture makes the off-screen buffer, as the first
    // picture would.
    if (state.offscreenUsable && !state.renderTarget && state.currentLinkView.width > 0 &&
        state.currentLinkView.height > 0)
        linkRenderTarget(state.currentLinkView.width, state.currentLinkView.height, windowShareContext(*window));
    Vector local;
    RotVkNode* node = nullptr;
    bool hit = false;
    {
        SavedWindowView saved(*window);
        const LinkCamera camera = applyLinkViewpoint(state.currentLinkView);
        putCameraOnWindow(*window, camera);
        hit = window->pickPointOffscreen(x, y, local, node) && node != nullptr;
    }
    if (!hit) return false;
    Vector world;
    node->localToWorld(world, local.x, local.y, local.z, 0, 0);
    if (!std::isfinite(world.x) || !std::isfinite(world.y) || !std::isfinite(world.z)) return false;
    window->setViewCentre(world);
    if (OglClass* view = window->getOglClass()) view->setViewCentre(world);
    point[0] = world.x;
    point[1] = world.y;
    point[2] = world.z;
    return true;
}

// Every loaded scan limited to what sees the box, with a partial box and a
// cloud of the points inside it.
void pickWindowLinkVolume(const float centre[3], double xSize, double ySize, double zSize)
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr) return;
    window->captureVolume(Vector(centre[0], centre[1], centre[2]), xSize, ySize, zSize, 1, 1);
}

void resetWindowLinkVolume()
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr) return;
    if (window->removeVolumeBoxes() > 0) window->repaint();
}

void keepLinkTriangles(const std::vector<LinkTriangle>& triangles)
{
    if (triangles.empty()) {
        triangleSets().clear();
        return;
    }
    triangleSets().push_back(triangles);
    if (threeDrawClass_c* window = activeThreeDrawWindow()) window->repaint();
}

}  // namespace

const std::vector<std::vector<LinkTriangle>>& linkTriangleSets() { return triangleSets(); }

LinkCamera linkCameraFor(const threeDrawClass_c& window, const LinkViewpoint& view)
{
    const LinkState& state = linkState();
    LinkCamera camera;
    camera.width = view.width;
    camera.height = view.height;
    if (state.matricesInForce) {
        std::memcpy(camera.modelView, state.modelViewMatrix, sizeof camera.modelView);
        std::memcpy(camera.projection, state.projectionMatrix, sizeof camera.projection);
        return camera;
    }
    // The k-th rotation triple is the k-th column of the model-view.
    double* m = camera.modelView;
    std::memcpy(m, kIdentity, sizeof kIdentity);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) m[column * 4 + row] = view.rotation[column * 3 + row];
    auto eyeSpace = [m](double x, double y, double z, int i) { return m[i] * x + m[4 + i] * y + m[8 + i] * z; };
    const double cx = eyeSpace(view.centre[0], view.centre[1], view.centre[2], 0);
    const double cy = eyeSpace(view.centre[0], view.centre[1], view.centre[2], 1);
    const Vector reference = state.extentsKnown
                                 ? Vector(state.extentsCentre[0], state.extentsCentre[1], state.extentsCentre[2])
                                 : window.getViewCentre();
    const double ez = eyeSpace(reference.x, reference.y, reference.z, 2);
    const double box[6] = {cx - view.delta[0], cx + view.delta[0], cy - view.delta[1], cy + view.delta[1],
                           -ez - kLinkDepthHalfRange, -ez + kLinkDepthHalfRange};
    std::memcpy(camera.box, box, sizeof box);
    orthographicMatrix(box, camera.projection);
    return camera;
}

LinkCamera applyLinkViewpoint(const LinkViewpoint& view)
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr) return LinkCamera{};
    const LinkCamera camera = linkCameraFor(*window, view);
    if (linkState().offscreenUsable) {
        putCameraOnWindow(*window, camera);
    } else if (OglClass* gl = window->getOglClass()) {
        gl->setLinkRotation(camera.modelView);
        gl->setLinkTranslation(kIdentity);
    }
    return camera;
}

bool renderWindowLinkPicture(const LinkPicture& size, unsigned char* area, std::size_t capacity,
                             LinkPicture& written)
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr || area == nullptr) return false;
    LinkViewpoint view = linkState().currentLinkView;
    view.width = size.width;
    view.height = size.height;
    SavedWindowView saved(*window);
    const LinkCamera camera = applyLinkViewpoint(view);
    if (!isUsableCamera(camera)) return false;
    putCameraOnWindow(*window, camera);
    if (linkState().offscreenUsable && renderOffscreenPicture(*window, camera, area, capacity, written))
        return true;
    return renderWindowPicture(*window, camera, area, capacity, written);
}

bool threeDrawClass_c::pickPointOffscreen(int x, int y, Vector& point, RotVkNode*& scanNode)
{
    scanNode = nullptr;
    const LinkCamera camera = linkCameraFor(*this, linkState().currentLinkView);
    if (!isUsableCamera(camera)) return false;
    LoadedScanLists lists;
    listLoadedScans(lists);
    // The per-node model-views follow the window's camera, which the caller
    // made the link's.
    const std::vector<std::array<double, 16>> matrices = collectNodeViewMatrices();
    const double* p = camera.projection;
    double bestDistance = 0.0, bestDepth = 0.0;
    bool found = false;
    for (std::size_t i = 0; i < lists.pointImages.size() && i < matrices.size() && i < lists.nodes.size(); ++i) {
        XYZim* grid = lists.pointImages[i];
        if (grid == nullptr || lists.nodes[i] == nullptr) continue;
        const float* points = grid->getPointArray();
        if (points == nullptr) continue;
        const double* mv = matrices[i].data();
        double clip[16];
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k) sum += p[k * 4 + r] * mv[c * 4 + k];
                clip[c * 4 + r] = sum;
            }
        const int width = grid->width(), height = grid->height();
        // Only what the scan shows: the points of its boxes.
        List<PartialInfo_c> boxes;
        grid->appendPartialBoxes(boxes);
        Node<PartialInfo_c>* box = boxes.head;
        for (int b = 0; b < boxes.count && box != nullptr; ++b, box = box->next) {
            const PartialInfo_c& shown = *box->element;
            const int lastRow = std::min(shown.row1, height), lastColumn = std::min(shown.column1, width);
            for (int row = std::max(0, shown.row0); row < lastRow; ++row)
                for (int column = std::max(0, shown.column0); column < lastColumn; ++column) {
                    if (!grid->isValid(row, column)) continue;
                    const float* q = points + 3 * (static_cast<std::int64_t>(row) * width + column);
                    const double w = clip[3] * q[0] + clip[7] * q[1] + clip[11] * q[2] + clip[15];
                    if (!(w > 0.0)) continue;
                    const double nx = (clip[0] * q[0] + clip[4] * q[1] + clip[8] * q[2] + clip[12]) / w;
                    const double ny = (clip[1] * q[0] + clip[5] * q[1] + clip[9] * q[2] + clip[13]) / w;
                    const double nz = (clip[2] * q[0] + clip[6] * q[1] + clip[10] * q[2] + clip[14]) / w;
                    if (!(nz >= -1.0 && nz <= 1.0)) continue;
                    const double dx = (nx + 1.0) * 0.5 * camera.width - x;
                    const double dy = (1.0 - ny) * 0.5 * camera.height - y;
                    // The 6 x 6 pick window around the pixel.
                    if (!(std::fabs(dx) <= 3.0 && std::fabs(dy) <= 3.0)) continue;
                    const double distance = dx * dx + dy * dy;
                    if (!found || distance < bestDistance || (distance == bestDistance && nz < bestDepth)) {
                        bestDistance = distance;
                        bestDepth = nz;
                        point = Vector(q[0], q[1], q[2]);
                        scanNode = lists.nodes[i];
                        found = true;
                    }
                }
        }
        boxes.freeNodes(1);
    }
    return found;
}

int threeDrawClass_c::removeVolumeBoxes()
{
    std::vector<ImageInterface*> images;
    std::vector<twoDrawClass_c*> windows;
    std::vector<RotVkNode*> nodes;
    listScanImages(images, windows, nodes);
    int removed = 0;
    for (ImageInterface* image : images)
        if (auto* scan = dynamic_cast<WZCImage*>(image)) removed += scan->removeVolumeBoxes();
    return removed;
}

void drawLinkTriangles()
{
    if (QOpenGLContext::currentContext() == nullptr) return;
    glEnable(GL_LIGHTING);
    glBegin(GL_TRIANGLES);
    for (const auto& set : triangleSets())
        for (const LinkTriangle& t : set) {
            glNormal3dv(t.normal);
            glVertex3dv(t.a);
            glVertex3dv(t.b);
            glVertex3dv(t.c);
        }
    glEnd();
    glDisable(GL_LIGHTING);
}

void installWindowLinkWorkers()
{
    LinkWorkers& workers = linkWorkers();
    workers.setLinkViewpoint = [](const LinkViewpoint& view) { giveWindowLinkSize(view.width, view.height); };
    workers.setViewFromAcadMatrices = [](const double*, const double*, int width, int height) {
        giveWindowLinkSize(width, height);
    };
    workers.sceneExtents = windowSceneExtents;
    workers.measurePoint = linkMeasurePoint;
    workers.renderLinkPicture = renderWindowLinkPicture;
    workers.pickLinkVolume = pickWindowLinkVolume;
    workers.resetLinkVolume = resetWindowLinkVolume;
    workers.renderLinkTriangles = keepLinkTriangles;
}
