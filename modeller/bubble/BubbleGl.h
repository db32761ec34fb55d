#pragma once
// The GL machinery of a bubble window's overlay: BubbleGl owns the camera (a
// look-at rotation and an eye translation, a perspective of near and far
// planes) and renders frames whose content a subclass draws; BubbleGlP is
// the GL widget that hosts it over the window and hands its GL callbacks on.

#include "core/Vector.h"

#include <QOpenGLWidget>
#include <QPointer>

class BubbleGlP;

// The perspective of gluPerspective (vertical angle in degrees), column-major.
void perspectiveMatrix(double fovy, double aspect, double zNear, double zFar, double out[16]);

class BubbleGl {
public:
    // With a parent the hosting widget is made as its child (hidden until
    // the parent shows it); without one the caller renders in a GL context
    // of its own.
    explicit BubbleGl(QWidget* parent = nullptr);
    virtual ~BubbleGl();
    BubbleGl(const BubbleGl&) = delete;
    BubbleGl& operator=(const BubbleGl&) = delete;

    // The content of a frame, after the camera and the clear.
    virtual void drawScene() = 0;
    // One frame in the current GL context; the widget's paintGL calls it.
    virtual void paint();

    // Null without a parent.
    BubbleGlP* getGlWidget() const { return glWidget; }

    void setFieldOfView(double degrees);
    double getFieldOfView() const { return fieldOfView; }
    void setEyePosition(double x, double y, double z);
    // Forward d and up v: the look-at rotation with rows unit(d x v), v, -d
    // (v is not made perpendicular to d).
    void setViewDirection(const Vector& d, const Vector& up);
    // Each at least 0.001 and kept 0.002 apart from the other.
    void setNear(double distance);
    void setFar(double distance);
    double getNear() const { return nearDistance; }
    double getFar() const { return farDistance; }
    // The window size in pixels; the camera follows the view again and the
    // depth table is remade at the next frame.
    void resizeTo(int width, int height);
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    void setNeedsCameraUpdate() { needsCameraUpdate = true; }
    // The perspective projection of the camera (column-major, as GL reads it).
    void projectionMatrix(double out[16]) const;

    // Viewport, projection and model-view of the camera, then the clear
    // and the frame's content.
    void render();

protected:
    // The camera's perspective as GL's projection matrix (the matrix mode
    // is left at MODELVIEW).
    void applyProjection() const;
    // Viewport, projection and the model-view of rotation and eye.
    void applyCamera() const;

    int width = 100, height = 100;
    double fieldOfView = 40.0;
    Vector eye;
    // Look-at rotation, row by row in memory (column-major for GL).
    double rotation[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    double nearDistance = 0.3, farDistance = 100.0;
    // Read by the subclass's draw: the camera to be taken from the window
    // again, the depth table to be remade.
    bool needsCameraUpdate = true;
    bool depthTableStale = true;

private:
    QPointer<BubbleGlP> glWidget;
};

// The overlay's widget: it takes every key, none reaches the window below.
class BubbleGlP : public QOpenGLWidget {
public:
    BubbleGlP(QWidget* parent, BubbleGl* renderer);
    // The renderer is going: the callbacks do nothing from now on.
    void forgetRenderer() { renderer = nullptr; }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    // A resize paints the widget at once, and paints it again at the
    // repaint it asks for, before anything shows it: the renderer draws at
    // that repaint only.
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    BubbleGl* renderer;
    bool resizing = false;
};
