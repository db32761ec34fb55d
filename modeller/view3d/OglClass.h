#pragma once
// The GL widget of a 3D window and the view it shows. The camera is two
// matrices kept by the window (a rotation and a translation, the model-view
// being rotation x translation; the translation holds minus the eye), so a
// window without a widget still has its view. The widget adds the
// projection (perspective, or an orthographic box), the read-back GL state,
// the point strides, the mouse and key bindings and the pick store.
//
// Pictures go into the widget's framebuffer; between two renders that
// framebuffer is the "front buffer" over which highlight redraws and XOR
// rubber bands draw. Pick passes draw into a framebuffer object of their
// own that is never shown.

#include "PickingStore.h"
#include "ViewInteraction.h"

#include "core/Vector.h"

#include <QOpenGLWidget>

#include <functional>
#include <memory>
#include <vector>

class QOpenGLFramebufferObject;
class threeDrawClass_c;

// The window's slots the bindings call whose bodies live with other parts
// of the window (picked points, hooked plans, activation, hover highlight,
// cloud capture, scans near a point). Unset ones do nothing.
struct ViewSlots {
    std::function<void()> resetPickedPoints;
    std::function<void()> redrawHookedPlan;
    std::function<void()> activateOnClick;
    std::function<int(int x, int y, int button)> highlightUnderMouse;
    std::function<void(int flag)> createCloudFromSelection;
    std::function<void(const Vector& point, double r, double g, double b, double range)> highlightScansNearPoint;
};

// What a view knows beyond its GL context: camera extras, projection,
// strides, pointer and key state, lasso and marker feedback. A view handed
// to a new window starts from these defaults again.
struct OglViewState {
    bool waitingForPick = false;
    double azimuth = 0.0;
    double elevation = 90.0;
    double backgroundColour[3] = {0.0, 0.4, 0.6};
    int lastMouseX = 0, lastMouseY = 0;
    int lastButton = 0;
    double modelviewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double projectionMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int viewport[4] = {0, 0, 100, 100};
    double fieldOfView = 40.0;
    int storedSubDraw = 4;
    int scanStep = 16;
    double linkRotation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double linkTranslation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double nearPlane = 0.1;
    double farPlane = 100.0;
    double orthoNear = -0.05, orthoFar = 0.05;
    double deltaIncrement = 0.02;
    double orthoTop = 1.7, orthoBottom = -1.7, orthoLeft = -1.7, orthoRight = 1.7;
    int viewChanged = 1;
    bool pickPassActive = false;
    int pointsShown = 1;
    bool demoMode = false;
    int highlightOnly = 0;
    int clearingHighlights = 0;
    std::vector<Vector> lassoPoints;
    // The widget's side.
    int prevX = 0, prevY = 0, curX = 0, curY = 0;
    int lastKey = 0;
    int specialKey = 0;
    int centrePickPending = 0;
    int buttonHeld = 0;
    int flightMode = 0;

    bool skipNextPaint = false;
    int redrawRequests = 0;
    int paints = 0;
    class QEventLoop* pickLoop = nullptr;
    int lastPickWindow = 0;
    Vector markerPoint;
    bool markerDrawn = false;

    bool segmentDrawn = false;
    bool pickMarkerOn = false;
};

class OglClass : public QOpenGLWidget, private OglViewState {
public:
    explicit OglClass(threeDrawClass_c* window, QWidget* parent = nullptr);
    ~OglClass() override;

    threeDrawClass_c* getWindow() const { return window; }

    // A 3D window's view: the one a closed window left on that workspace
    // when there is one, so that its GL context, whose first draws compile
    // the software renderer's shaders, is not made again; a new one
    // otherwise. The view handed on starts as a new one would.
    static OglClass* makeFor(threeDrawClass_c* window, QWidget* workspace, QWidget* parent);
    // The window's view goes with its window: kept hidden on the workspace
    // for the next window, its GL state and objects of this window released,
    // or deleted when one is kept already or it has no context.
    static void release(OglClass* view, QWidget* workspace);
    // Makes the view the first 3D window on the workspace takes, ahead of
    // it: hidden, its context made and one picture drawn with what a
    // window's frames draw (lines, points of one colour and of a colour
    // each, from memory and from buffers), so that the software renderer's
    // shaders are compiled before the user opens anything. Nothing when a
    // view waits there already or the view could not be kept as a closed
    // window's is.
    static void prepareFor(QWidget* workspace);
    // Whether a view waits on the workspace for the next 3D window.
    static bool isViewWaitingOn(const QWidget* workspace);

    // ---- camera ------------------------------------------------------------------
    // Minus the third row of the rotation: where the eye looks, in world terms.
    Vector getViewDirection() const;
    const Vector& getViewCentre() const;
    // Ends a hover or pending pick mode of the pick store, then places the eye.
    void setEyePosition(double x, double y, double z);
    void setEyePosition(const Vector& eye) { setEyePosition(eye.x, eye.y, eye.z); }
    Vector getEyePosition() const;
    // The point the view turns about; also ends a pending centre pick.
    void setViewCentre(const Vector& centre);
    // Examine mode: rotation rows (0) direction x up normalised, (1) up,
    // (2) minus direction; flight mode: azimuth and elevation from the
    // direction. A zero direction, a zero up or the two parallel change
    // nothing: there is no orientation to take from them.
    void setViewpoint(const Vector& direction, const Vector& up);
    // Turns the camera by angle (radians) about its own axis 0, 1 or 2
    // through the point; the eye turns about the point with it.
    void rotateAboutPoint(const Vector& point, int axis, double angle);
    // Moves the eye along a camera axis (perspective) or the box (orthographic).
    void translateView(int axis, double amount);
    // The flight camera: an orbit of angle degrees about the centre (unless
    // keepEye), then the rotation rebuilt from azimuth and elevation.
    void updateFlightView(bool keepEye, double angle, const Vector& centre, bool aboutZ);
    // Adds delta to the elevation within 5 to 175; the change applied.
    double clampElevation(double delta);
    double getAzimuth() const { return azimuth; }
    double getElevation() const { return elevation; }
    void setAzimuth(double a) { azimuth = a; }
    void setViewMatrices(const double rotation[16], const double translation[16]);
    void getViewRotation(double out[16]) const;
    void getViewTranslation(double out[16]) const;
    void setViewRotation(const double in[16]);
    void setViewTranslation(const double in[16]);
    void setLinkRotation(const double in[16]);
    void setLinkTranslation(const double in[16]);

    // ---- projection --------------------------------------------------------------
    bool isPerspective() const;
    double getFieldOfView() const { return fieldOfView; }
    double getNear() const { return nearPlane; }
    double getFar() const { return farPlane; }
    // At least 0.001 and kept 0.002 before the far plane (after the near one).
    void setNear(double distance, bool redraw);
    void setFar(double distance, bool redraw);
    // Onto the current GL projection: perspective (kind not 0, -1 the view's
    // own) or the orthographic box, orientation -1 mirrored vertically.
    void setProjection(int orientation, int kind);
    void reloadProjection(int orientation, int kind);
    void setOrthographicBox(double top, double bottom, double left, double right, double near, double far);
    void storeOrthographicBox(double top, double bottom, double left, double right, double near, double far);
    void getOrthographicBox(double& top, double& bottom, double& left, double& right) const;
    void setPerspectiveProjection();
    // The orthographic box sized to show 2 distance tan(fieldOfView / 2)
    // of the model in the widget's height, and the widget's aspect across.
    void setViewDistance(double distance);
    double getViewDistance() const;
    // Puts the eye distance units back from the centre along (1, 1, 1),
    // looking at the centre with z up, and sizes the box to match.
    void viewCentreFrom(const Vector& centre, double distance);
    double getDeltaIncrement() const { return deltaIncrement; }
    void setDeltaIncrement(double d) { deltaIncrement = d; }
    void getBackgroundColour(double out[3]) const;
    void setBackgroundColour(const double in[3]);

    // ---- points and flags --------------------------------------------------------
    int getSubDraw() const;
    void setSubDraw(int n);
    int getStoredSubDraw() const { return storedSubDraw; }
    void setStoredSubDraw(int n) { storedSubDraw = n; }
    // Between every point and the stored stride; true when points are now skipped.
    bool toggleSubDraw();
    int getScanStep() const { return scanStep; }
    void setScanStep(int step) { scanStep = step; }
    int getPointsShown() const { return pointsShown; }
    void setPointsShown(int on) { pointsShown = on; }
    bool isCloudsOnly() const;
    // The window's flag: the model's ground plane is drawn.
    void setGroundPlaneShown(int on);
    bool isGroundPlaneShown() const;
    int getViewChanged() const { return viewChanged; }
    void setViewChanged(int on) { viewChanged = on; }
    bool isPickPassActive() const { return pickPassActive; }
    int getFlightMode() const { return flightMode; }
    void setFlightMode(int mode) { flightMode = mode; }
    int getViewMode() const;

    // ---- rendering ---------------------------------------------------------------
    // A full redraw at the next paint.
    void redraw();
    int getRedrawRequests() const { return redrawRequests; }
    // Now: the picture rendered into the widget's framebuffer and shown.
    void paint();
    // The model-view from the camera, the lights, the GL state read back,
    // then the scene (only the highlighted objects over the picture when a
    // highlight-only redraw runs).
    void render();
    // Draws only the highlighted objects over the current picture, now.
    void redrawHighlighted();
    // Draws the highlighted objects again, the objects clearing their flags.
    void clearHighlights();
    void repaintClearingHighlights();
    // What was drawn straight into the widget's framebuffer is shown as it
    // is at the next paint (no render over it).
    void showDrawnOverlay();
    bool isHighlightOnlyRedraw() const { return highlightOnly != 0; }
    bool isClearHighlights() const { return clearingHighlights != 0; }
    int getPaintCount() const { return paints; }
    // The view's scene: the window's drawScene when there is a window.
    void drawScene(int mode);
    virtual void setUpLights();
    // Rubber bands of the lasso (drawn by the lasso code through these hooks).
    void drawLassoOutline(int x, int y);
    void eraseLassoSegment(int x, int y);
    void drawRubberBand(int x, int y);
    // Overlays over the shown picture in window pixels: XOR (0.9, 0.7, 0.3)
    // or plain (0.9, 0, 0); endXorOverlay ends both.
    void beginXorOverlay2D();
    void beginFrontOverlay2D();
    static void drawAxisCross(const Vector& point);
    static void drawLine(const Vector& a, const Vector& b);

    // The matrices and viewport of the last render (or projection set-up).
    const double* getModelviewMatrix() const { return modelviewMatrix; }
    const double* getProjectionMatrix() const { return projectionMatrix; }
    const int* getViewport() const { return viewport; }
    // Projection and model-view of the current camera for a viewport of
    // that size, computed without GL (column-major).
    void viewMatrices(int width, int height, double projection[16], double modelView[16]) const;
    int pixelWidth() const;
    int pixelHeight() const;

    // ---- picking -----------------------------------------------------------------
    PickingStore& getPickStore() { return *pickStore; }
    // The 3D point under the window position (y from the top): by GL
    // selection in perspective, on the near face of the box in an
    // orthographic view. With flag, a miss answers the near-plane point
    // under the pointer, otherwise the origin.
    Vector screenPick(int x, int y, int flag);
    // The pick window (1, 5 or 9 pixels) of the last perspective screenPick's last try.
    int getLastPickWindow() const { return lastPickWindow; }
    // The nearest of the selection hits, unprojected at (x, y); a miss as screenPick.
    Vector nearestSelectionHit(int hits, const unsigned int* buffer, int x, int y, int flag) const;
    // Binds the pick pass's own framebuffer (the widget's size, colour and
    // depth), never shown; false when it cannot be had. endPickPass binds
    // the widget's framebuffer again.
    bool beginPickPass();
    void endPickPass();
    // The object pass of the colour-ID protocol: each candidate drawn in its
    // index colour with its node's and group's frames, then captured with
    // depth in mode 1. The candidate table passes to the pick store.
    // False when no pass could be drawn (no context or no buffers).
    bool runObjectPass(std::vector<class ThreeDEntity*> candidates, bool perPart);
    // Writes index and part into the GL colour of a pick pass.
    static void setPickColour(int part, int index);
    // The XOR cyan cross marking a picked point: drawn again where it was
    // (erasing it), then, when visible, at the point.
    void showPickMarker(const Vector& point, bool visible);

    // ---- interaction -------------------------------------------------------------
    ViewEventHook& getEventHook() { return eventHook; }
    ViewSlots& getViewSlots() { return viewSlots; }
    bool hasNoEventHook() const;
    bool isWaitingForPick() const { return waitingForPick; }
    void setWaitingForPick(bool on) { waitingForPick = on; }
    int getLastMouseX() const { return lastMouseX; }
    int getLastMouseY() const { return lastMouseY; }
    int getLastButton() const { return lastButton; }
    int getSpecialKey() const { return specialKey; }
    int getLastKey() const { return lastKey; }
    int isCentrePickPending() const { return centrePickPending; }
    void setCentrePickPending(int on) { centrePickPending = on; }
    int getButtonHeld() const { return buttonHeld; }
    // The button let go where the view did not see the release.
    void forgetHeldButton() { buttonHeld = 0; }
    bool isDemoMode() const { return demoMode; }
    void setDemoMode(bool on) { demoMode = on; }
    bool isGLInitialised() const { return glInitialised != 0; }
    std::vector<Vector>& getLassoPoints() { return lassoPoints; }
    // The pick store's hover (1) or handle (4) mode ended.
    void cancelPickMode();
    // Runs the turntable demonstration until demoMode is cleared.
    void runDemonstration();
    // The nested event loop a pick wait runs; a release or Escape leaves it.
    void setPickLoop(class QEventLoop* loop) { pickLoop = loop; }

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    double* rotation() const;
    double* translation() const;
    // Draws at once into the widget's framebuffer, shown at the next paint.
    void drawNow();
    void leavePickLoop();
    // The GL state every view starts from (after the state of a fresh
    // context was saved for the next window).
    void setUpContext();
    // The fresh context's state back, this window's buffers gone; false
    // (nothing given back) when the context's stacks are not as its start
    // left them.
    bool releaseContext();
    // The picture of a view prepared ahead of its window.
    void drawFirstPicture();

    threeDrawClass_c* window;

    std::unique_ptr<PickingStore> pickStore;
    ViewEventHook eventHook;
    ViewSlots viewSlots;
    // The context's start has run (it stays so for a view handed on).
    int glInitialised = 0;

    std::unique_ptr<QOpenGLFramebufferObject> pickBuffer;

public:
    // ---- lasso feedback ----------------------------------------------------------
    // A rubber segment or "V" is on the shown picture (XOR: drawing it again
    // erases it); a new picture has none.
    bool isLassoSegmentDrawn() const { return segmentDrawn; }
    // The pointer position the rubber feedback was last drawn to.
    void setPreviousPointer(int x, int y)
    {
        prevX = x;
        prevY = y;
    }
    void setCurrentPointer(int x, int y)
    {
        curX = x;
        curY = y;
    }

    // ---- the CAD link's picture ---------------------------------------------------
    // The scene for the CAD link into the framebuffer bound now, the
    // context current: through the link's rotation and translation unless
    // fixedView keeps the view's own camera; black background; a highlight
    // redraw draws mode 1 over the picture, otherwise it is cleared and
    // mode 2 drawn. The matrices are read back (and logged).
    void renderForLink(bool fixedView);

private:
    // One XOR line between two window positions (y from the top).
    void xorWindowLine(int x0, int y0, int x1, int y1);

public:
    // The pick marker of the point tools
    // On while a tool marks each picked point with the XOR cross.
    bool isPickMarkerOn() const { return pickMarkerOn; }
    void setPickMarkerOn(bool on) { pickMarkerOn = on; }
    // Whether a cross is on the shown picture as far as the view knows.
    bool isPickMarkerDrawn() const { return markerDrawn; }
    // Forgets the drawn cross without drawing it again: a repaint has wiped
    // it, and drawing it again would put it back on the new picture.
    void forgetPickMarker() { markerDrawn = false; }
};
