// What the benchmarks of the model window share: the application, a model
// window with a 1000 x 1000 view looking down onto a point grid, the grid
// itself, and the renderer's floor, the same points drawn from one vertex
// buffer as GL points in a context and frame buffer of their own. Run under
// Xvfb (Mesa) for the GL contexts.
#pragma once

#include "PointGrid.h"

#include "modeller/model/ImageNode.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "modeller/view3d/drawing/ObjectDrawersInstall.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZImage.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <GL/gl.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

namespace modelwindowbench {

// The one application of the benchmark program, made on first use with the
// program's name.
inline QApplication& app(const char* programName)
{
    static int argc = 1;
    static char name[64] = {};
    static char* argv[] = {name, nullptr};
    static QApplication* instance = nullptr;
    if (!instance) {
        std::snprintf(name, sizeof name, "%s", programName);
        instance = new QApplication(argc, argv);
    }
    return *instance;
}

// Answers every message box at once, so that nothing waits for a user.
inline int quietMessage(const char*, int) { return 1; }

// A point grid of width x height points placed by gridPoint; null when
// memory is short.
inline std::unique_ptr<XYZImage> makeGrid(int width, int height)
{
    auto grid = std::make_unique<XYZImage>();
    if (!grid->allocateGrid(width, height, false, false, true))
        return nullptr;
    grid->setName("bench.XYZim");
    float* p = grid->getPointArray();
    for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i)
        gridPoint(i, width, height, p + 3 * i);
    return grid;
}

// A model window with a 1000 x 1000 view, in perspective, looking down the
// z axis onto the square of gridPoint from 13.8 above it, with one viewpoint
// for the scans.
struct Scene {
    threeDrawMulti_c window{true};
    std::unique_ptr<OglClass> view;
    RotVkNode* viewpoint = nullptr;
    ImageNode* node = nullptr;
    Scene()
    {
        // The nodes and objects draw through the view library's drawers.
        installObjectDrawers();
        view = std::make_unique<OglClass>(&window);
        view->resize(viewSize, viewSize);
        window.setOglClass(view.get());
        window.setPerspective(true);
        window.setEyePosition(0, 0, 13.8);
        window.setViewpoint(Vector(0, 0, -1), Vector(0, 1, 0));
        window.setHistoryLevel(1);
        viewpoint = new RotVkNode(&window, window.getRootNode(), "V");
    }
    ~Scene() { window.setOglClass(nullptr); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // The image under the viewpoint, owned by the window from then on.
    void adopt(ImageInterface* image)
    {
        node = new ImageNode(&window, viewpoint, "ImageNode");
        node->adoptImage(image);
    }
};

// A scan of width x height pixels, every pixel valid, its display grid made
// of every pixel; null when memory is short.
inline std::unique_ptr<WZCImage> makeDisplayedScan(int width, int height)
{
    auto scan = std::make_unique<WZCImage>();
    makeScan(*scan, width, height);
    if (!scan->overviewGrid.allocate(width, height, 0, 0, width, height, 1, 1, scan.get()))
        return nullptr;
    scan->overviewGrid.fill(nullptr, false);
    return scan;
}

// The scene's view shown with its GL context made; false when there is no
// GL (not run under Xvfb).
inline bool showView(Scene& scene)
{
    scene.view->show();
    if (!scene.view->isValid())
        scene.view->grabFramebuffer();
    return scene.view->isValid();
}

// The floor: points in a vertex buffer of a context of its own, drawn into
// a 1000 x 1000 frame buffer with a depth buffer. The caller sets the
// projection and model view once the floor is open.
class VertexBufferFloor {
public:
    // False when there is no GL context (not run under Xvfb). The points
    // (x, y, z each) are copied into the buffer.
    bool open(const std::vector<float>& points) { return open(points.data(), points.size() / 3); }
    bool open(const float* points, std::size_t pointCount)
    {
        surface.create();
        if (!context.create() || !context.makeCurrent(&surface))
            return false;
        opened = true;
        target = std::make_unique<QOpenGLFramebufferObject>(viewSize, viewSize, QOpenGLFramebufferObject::Depth);
        target->bind();
        count = pointCount;
        buffer.create();
        buffer.bind();
        buffer.allocate(points, int(count * 3 * sizeof(float)));
        glViewport(0, 0, viewSize, viewSize);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        return true;
    }
    ~VertexBufferFloor()
    {
        if (!opened)
            return;
        context.makeCurrent(&surface);
        glDisableClientState(GL_VERTEX_ARRAY);
        buffer.release();
        buffer.destroy();
        target->release();
        target.reset();
        context.doneCurrent();
    }
    // The floor's context current and its frame buffer bound again, after
    // another context drew.
    void use()
    {
        context.makeCurrent(&surface);
        target->bind();
    }
    // The frame cleared and every point drawn.
    void draw() const
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_POINTS, 0, GLsizei(count));
    }
    std::size_t points() const { return count; }

private:
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> target;
    QOpenGLBuffer buffer{QOpenGLBuffer::VertexBuffer};
    std::size_t count = 0;
    bool opened = false;
};

}  // namespace modelwindowbench
