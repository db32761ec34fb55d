#pragma once
// The GL widget of a 3D window: it draws the window's model tree (world
// view, viewpoints, scan nodes and the objects hanging on them, through
// their display lists) as seen from the window's eye. The eye sits at the
// eye position and looks along the viewpoint direction with the up vector;
// the window's two view matrices are applied on top, as the nodes apply
// their own. Orthographic unless the window is in perspective; the view
// distance sets how much of the model the height of the widget shows.

#include "core/Vector.h"

#include <QOpenGLWidget>

class threeDrawClass_c;

class OglClass : public QOpenGLWidget {
public:
    // The vertical field of view in perspective, degrees; the orthographic
    // view shows the same height at the view distance.
    static constexpr double fieldOfView = 45.0;

    explicit OglClass(threeDrawClass_c* window, QWidget* parent = nullptr);
    ~OglClass() override;

    threeDrawClass_c* getWindow() const { return window; }

    // ---- the view --------------------------------------------------------------
    // The point the view turns about and looks at (placement dialog's
    // "Rotation Point", centreInView).
    void setViewCentre(const Vector& centre);
    void setEyePosition(double x, double y, double z);
    void setEyePosition(const Vector& eye) { setEyePosition(eye.x, eye.y, eye.z); }
    // Looking along direction with up as the screen's up (neither may be
    // null nor the two parallel; such a call is ignored).
    void setViewpoint(const Vector& direction, const Vector& up);
    // The distance from the eye at which the widget's height shows
    // 2 * distance * tan(fieldOfView / 2) of the model (positive).
    void setViewDistance(double distance);
    double getViewDistance() const { return viewDistance; }
    // Puts the eye distance units back from the centre along (1, 1, 1)
    // and looks at the centre, z up.
    void viewCentreFrom(const Vector& centre, double distance);
    bool isPerspective() const;
    bool isGroundPlaneShown() const;
    int getViewMode() const;

    // ---- redraws -----------------------------------------------------------------
    // The window's repaint: a full redraw at the next paint.
    void redraw();
    int getRedrawRequests() const { return redrawRequests; }
    // Draws only the highlighted objects over the current picture, now.
    void redrawHighlighted();
    // Draws the highlighted objects again unhighlighted, now; the objects
    // clear their highlight flags as they draw (isClearHighlights).
    void clearHighlights();
    // True while a paint draws only the highlighted objects.
    bool isHighlightOnlyRedraw() const { return highlightOnly; }
    // True while a paint clears the highlights as it draws.
    bool isClearHighlights() const { return clearing; }
    int getPaintCount() const { return paints; }

    // The projection and model-view matrices of a paint into a viewport of
    // that size (column-major, as GL loads them).
    void viewMatrices(int width, int height, double projection[16], double modelView[16]) const;

    // The drawing itself, into the current context and viewport: what a
    // paint runs, for pictures of the model outside the widget too.
    void drawScene(int width, int height, bool clear);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    // Draws at once into the widget's framebuffer.
    void drawNow();

    threeDrawClass_c* window;
    double viewDistance = 10.0;
    bool skipNextPaint = false;
    int redrawRequests = 0;
    bool highlightOnly = false;
    bool clearing = false;
    int paints = 0;
};
