#include "OglClass.h"

#include "ThreeDrawClass.h"

#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/RotVkNode.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

Vector unit(const Vector& v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0 ? Vector(v.x / length, v.y / length, v.z / length) : Vector();
}

Vector cross(const Vector& a, const Vector& b)
{
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool isNull(const Vector& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

}  // namespace

OglClass::OglClass(threeDrawClass_c* w, QWidget* parent) : QOpenGLWidget(parent), window(w)
{
    setObjectName("OglClass");
    // A highlight redraw paints over the last picture instead of a cleared one.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setFocusPolicy(Qt::StrongFocus);
}

OglClass::~OglClass() = default;

void OglClass::setViewCentre(const Vector& centre)
{
    window->setViewCentre(centre);
    update();
}

void OglClass::setEyePosition(double x, double y, double z)
{
    window->setEyePosition(x, y, z);
    update();
}

void OglClass::setViewpoint(const Vector& direction, const Vector& up)
{
    if (isNull(direction) || isNull(up) || isNull(cross(direction, up)))
        return;
    window->setViewpoint(direction, up);
    update();
}

void OglClass::setViewDistance(double distance)
{
    if (!(distance > 0.0) || !std::isfinite(distance))
        return;
    viewDistance = distance;
    update();
}

void OglClass::viewCentreFrom(const Vector& centre, double distance)
{
    if (!(distance > 0.0) || !std::isfinite(distance))
        return;
    const double offset = distance / std::sqrt(3.0);
    window->setViewCentre(centre);
    window->setEyePosition(centre.x + offset, centre.y + offset, centre.z + offset);
    window->setViewpoint(Vector(-1, -1, -1), Vector(0, 0, 1));
    viewDistance = distance;
    update();
}

bool OglClass::isPerspective() const { return window->isPerspective(); }

bool OglClass::isGroundPlaneShown() const { return window->isGroundPlaneShown(); }

int OglClass::getViewMode() const { return window->getViewMode(); }

void OglClass::drawNow()
{
    // Into the widget's own framebuffer, then shown at the next paint, which
    // keeps the picture (partial updates).
    if (!isValid())
        return;
    makeCurrent();
    ++paints;
    const qreal ratio = devicePixelRatioF();
    drawScene(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio), !highlightOnly);
    doneCurrent();
    skipNextPaint = true;
    QWidget::update();
}

void OglClass::redraw()
{
    skipNextPaint = false;
    ++redrawRequests;
    update();
}

void OglClass::redrawHighlighted()
{
    highlightOnly = true;
    drawNow();
    highlightOnly = false;
}

void OglClass::clearHighlights()
{
    highlightOnly = true;
    clearing = true;
    drawNow();
    highlightOnly = false;
    clearing = false;
}

void OglClass::viewMatrices(int width, int height, double projection[16], double modelView[16]) const
{
    const double aspect = height > 0 ? static_cast<double>(width) / height : 1.0;
    const double halfAngle = fieldOfView * std::numbers::pi / 360.0;
    const double far = std::max(1000.0, 1000.0 * viewDistance);
    std::fill(projection, projection + 16, 0.0);
    if (window->isPerspective()) {
        const double f = 1.0 / std::tan(halfAngle);
        const double near = std::max(1e-3, viewDistance / 1000.0);
        projection[0] = f / aspect;
        projection[5] = f;
        projection[10] = (far + near) / (near - far);
        projection[11] = -1.0;
        projection[14] = 2.0 * far * near / (near - far);
    } else {
        // The picture is the same height as in perspective at the view
        // distance; depth reaches both ways so that nothing behind the eye
        // is cut away.
        const double h = viewDistance * std::tan(halfAngle);
        const double w = h * aspect;
        projection[0] = 1.0 / w;
        projection[5] = 1.0 / h;
        projection[10] = -1.0 / far;
        projection[15] = 1.0;
    }

    const Vector eye = window->getEyePosition();
    const Vector f = unit(window->getViewDirection());
    const Vector s = unit(cross(f, window->getViewUp()));
    const Vector u = cross(s, f);
    const double m[16] = {s.x, u.x, -f.x, 0.0, s.y, u.y, -f.y, 0.0, s.z, u.z, -f.z, 0.0,
                          -dot(s, eye), -dot(u, eye), dot(f, eye), 1.0};
    std::copy(m, m + 16, modelView);
}

void OglClass::drawScene(int width, int height, bool clear)
{
    glViewport(0, 0, width, height);
    if (clear) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    double projection[16], modelView[16];
    viewMatrices(width, height, projection, modelView);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(modelView);
    // A head light: placed before the view, it moves with the eye.
    glPushMatrix();
    glLoadIdentity();
    const GLfloat lightPosition[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glPopMatrix();
    glMultMatrixd(window->getViewRotation());
    glMultMatrixd(window->getViewTranslation());
    // The objects read the redraw's kind from their window as they draw.
    window->setHighlightOnlyRedraw(highlightOnly);
    window->setClearHighlights(clearing);
    if (RotVkNode* root = window->getRootNode())
        root->draw3D(0);
    window->setHighlightOnlyRedraw(false);
    window->setClearHighlights(false);
    glFlush();
}

void OglClass::initializeGL()
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    // Objects set their colour; lighting shades it.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glDisable(GL_LIGHTING);
}

void OglClass::resizeGL(int, int) { update(); }

void OglClass::paintGL()
{
    // The picture was drawn already by a highlight redraw: only show it.
    if (skipNextPaint) {
        skipNextPaint = false;
        return;
    }
    ++paints;
    const qreal ratio = devicePixelRatioF();
    drawScene(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio), !highlightOnly);
}
