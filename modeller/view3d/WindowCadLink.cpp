// What the CAD link's commands do to the active 3D window.

#include "WindowCadLink.h"

#include "ActiveThreeDrawWindow.h"
#include "OglClass.h"
#include "ThreeDrawClass.h"

#include "modeller/model/RotVkNode.h"

#include <QOpenGLContext>

#include <GL/gl.h>

#include <cmath>

namespace {

std::vector<std::vector<LinkTriangle>>& triangleSets()
{
    static std::vector<std::vector<LinkTriangle>> sets;
    return sets;
}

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

// The scan point under the pixel, in world coordinates; it becomes the
// window's view centre.
bool windowMeasurePoint(int x, int y, double point[3])
{
    threeDrawClass_c* window = activeThreeDrawWindow();
    if (window == nullptr) return false;
    Vector local;
    RotVkNode* node = nullptr;
    if (!window->pickScanPoint(x, y, local, node) || node == nullptr) return false;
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
    workers.measurePoint = windowMeasurePoint;
    workers.renderLinkTriangles = keepLinkTriangles;
}
