/*
 * Sets up a perspective camera in fixed-function GL and draws frames through it, hosted by a Qt GL
 * widget. The widget forwards its resize and paint callbacks to the renderer, where render loads
 * the camera, clears the buffers and calls the subclass's drawScene. Setters only store state,
 * which takes effect at the next frame.
 */
#include "modeller/bubble/BubbleGl.h"

#include <QKeyEvent>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr double degreesPerRadian = 57.29577951308232;
}  // namespace

void perspectiveMatrix(double fovy, double aspect, double zNear, double zFar, double out[16])
{
    std::fill(out, out + 16, 0.0);
    // Cotangent of half the vertical angle: 90 degrees gives 1, and an aspect of 2 then makes
    // out[0] 0.5.
    const double f = 1.0 / std::tan(fovy / degreesPerRadian / 2.0);
    out[0] = aspect > 0 ? f / aspect : f;
    out[5] = f;
    // With out[14] this maps depth -zNear to -1 and -zFar to 1 after the divide by w, so the two
    // planes must differ.
    out[10] = (zFar + zNear) / (zNear - zFar);
    out[11] = -1.0;
    out[14] = 2.0 * zFar * zNear / (zNear - zFar);
}

BubbleGl::BubbleGl(QWidget* parent)
{
    if (parent) glWidget = new BubbleGlP(parent, this);
}

BubbleGl::~BubbleGl()
{
    // The QPointer turns null if the Qt parent has already deleted the widget, which prevents a
    // second delete.
    if (glWidget) {
        glWidget->forgetRenderer();
        delete glWidget.data();
    }
}

void BubbleGl::paint() { render(); }

void BubbleGl::setFieldOfView(double degrees)
{
    fieldOfView = degrees;
    depthTableStale = true;
}

void BubbleGl::setEyePosition(double x, double y, double z) { eye = Vector(x, y, z); }

void BubbleGl::setViewDirection(const Vector& d, const Vector& v)
{
    // Only s is normalised; d and v go in as given, so they need unit length for a pure rotation.
    const Vector s = unitVector(crossProduct(d, v));
    const double m[16] = {s.x, v.x, -d.x, 0, s.y, v.y, -d.y, 0, s.z, v.z, -d.z, 0, 0, 0, 0, 1};
    std::copy(m, m + 16, rotation);
}

void BubbleGl::setNear(double d)
{
    nearDistance = std::max(d, 0.001);
    // The plane being set gives way to the other: with far at 100, a near of 200 becomes 99.998.
    if (nearDistance >= farDistance) nearDistance = farDistance - 0.002;
}

void BubbleGl::setFar(double d)
{
    farDistance = std::max(d, 0.001);
    if (farDistance <= nearDistance) farDistance = nearDistance + 0.002;
}

void BubbleGl::resizeTo(int w, int h)
{
    // A minimum of 1 keeps the aspect division in projectionMatrix away from zero.
    width = std::max(1, w);
    height = std::max(1, h);
    needsCameraUpdate = true;
    depthTableStale = true;
}

void BubbleGl::projectionMatrix(double out[16]) const
{
    perspectiveMatrix(fieldOfView, double(width) / double(height), nearDistance, farDistance, out);
}

void BubbleGl::applyProjection() const
{
    double p[16];
    projectionMatrix(p);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(p);
    glMatrixMode(GL_MODELVIEW);
}

void BubbleGl::applyCamera() const
{
    glViewport(0, 0, width, height);
    applyProjection();
    // Relies on applyProjection leaving MODELVIEW current; the translation, multiplied in after
    // the rotation, acts on vertices first.
    glLoadMatrixd(rotation);
    glTranslated(-eye.x, -eye.y, -eye.z);
}

void BubbleGl::render()
{
    applyCamera();
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawScene();
}

BubbleGlP::BubbleGlP(QWidget* parent, BubbleGl* r) : QOpenGLWidget(parent), renderer(r)
{
    setObjectName("Bub");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void BubbleGlP::initializeGL()
{
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_DITHER);
    glPointSize(1);
}

void BubbleGlP::resizeGL(int w, int h)
{
    if (renderer) renderer->resizeTo(w, h);
}

void BubbleGlP::paintGL()
{
    if (renderer && !resizing) renderer->paint();
}

void BubbleGlP::resizeEvent(QResizeEvent* event)
{
    // Raised only around the base call, so paintGL skips the paint made inside it and draws at the
    // update requested afterwards.
    resizing = true;
    QOpenGLWidget::resizeEvent(event);
    resizing = false;
    update();
}

void BubbleGlP::keyPressEvent(QKeyEvent* event) { event->accept(); }

void BubbleGlP::keyReleaseEvent(QKeyEvent* event) { event->accept(); }
