#pragma once

// The plan viewer: one DXF drawing shown flat and orthographic in an OpenGL
// widget. DXFViewer is the plain owner object every plan window derives from;
// DXFViewerP is the widget, which calls its owner only through DXFViewer's
// virtual operations. The same widget class with its pixmap flag set is a
// hidden off-screen renderer (an off-screen surface with a framebuffer
// object, its context sharing display lists with the visible widgets): it
// loads a plan and finds its extents, and draws print pages.
//
// Pixel positions passed between the widget's operations are GL coordinates:
// x from the left, y from the bottom.

#include "DXFDrawing.h"

#include "core/Vector.h"

#include <QImage>
#include <QOpenGLWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DXFReader;
class DXFViewerP;
class ProgressMeter;
class QMenu;
class QAction;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

class DXFViewer {
public:
    DXFViewer();
    virtual ~DXFViewer();
    DXFViewer(const DXFViewer&) = delete;
    DXFViewer& operator=(const DXFViewer&) = delete;

    // ---- the owner interface: what the widget calls ---------------------------
    // Right press at (x, y) of a widget width x height; the menu was emptied
    // before. True shows the menu.
    virtual bool populateMenu(int x, int y, int width, int height);
    virtual void showCoordinates(const char* text);
    virtual void menuSelect(int index);
    virtual void redirectView(float x, float y);
    virtual void repositionView(int x, int y, int width, int height);
    virtual void makeCurrentContext();
    virtual void getViewpointCentre(FloatVector& centre);
    virtual void drawExtraBits(int printing);
    virtual bool usesPlanCoordinates();
    virtual void resetMeasureLine();
    virtual void activateOwner();
    virtual void storeViewSettings();
    // The model window's eye, for owners that do not use plan coordinates:
    // a click then gives a direction in the plane at the eye's height.
    virtual Vector getEyePosition() { return Vector(0.0, 0.0, 0.0); }

    // ---- operations --------------------------------------------------------------
    void createDXF(bool pixmap, QWidget* parent);
    int popUp(const char* fileName, const char* displayName, bool extentsKnown, FloatVector& minCorner,
              FloatVector& maxCorner);
    // Coalesced redraw: one redraw 250 ms after the first request, or at once
    // on the sixth pending one.
    void requestRedraw();
    void timerFired(int id);
    void resize(int width, int height);
    void show();
    void hide();

    DXFViewerP* getViewer() const { return viewer; }
    bool isLoaded() const;
    DXFDrawing* getDrawing() const;
    int nextListId() const;
    int allocateListId();
    const char* getPlanFileName() const;
    // The file name after its last "/" or "\"; null without a drawing.
    const char* getPlanFileBaseName() const;
    bool extentsKnown() const;
    float getExtentsWidth() const;
    float getExtentsHeight() const;
    FloatVector getMinEdgeCorner() const;
    FloatVector getMaxEdgeCorner() const;
    float getFloorPlanScale() const;
    float getPlanHeight() const;
    int getPendingRedraws() const { return pendingRedraws; }
    int getTimerId() const { return timerId; }

protected:
    int timerId = 0;
    int pendingRedraws = 0;
    DXFViewerP* viewer = nullptr;
};

// Loading progress, registered once by the application shell.
using DXFProgressStart = int (*)(const std::string& title, int steps, bool ownBox, ProgressMeter** handle, bool flag);
using DXFProgressStep = void (*)(ProgressMeter* handle, unsigned step, unsigned steps, bool absolute);
using DXFProgressEnd = bool (*)(ProgressMeter* handle);
DXFProgressStart setDxfProgressStart(DXFProgressStart function);
DXFProgressStep setDxfProgressStep(DXFProgressStep function);
DXFProgressEnd setDxfProgressEnd(DXFProgressEnd function);

class DXFViewerP : public QOpenGLWidget, public DXFPlanWidget {
public:
    DXFViewerP(bool pixmap, QWidget* parent);
    ~DXFViewerP() override;

    // ---- the plan classes' view of the widget --------------------------------
    int nextListId() const override { return listCounter + 1; }
    void bumpListCounter() override { ++listCounter; }
    bool isIsometric() const override { return isometric; }
    void drawExtraBits(int printing) override;

    DXFViewer* getOwner() const { return owner; }
    void setOwner(DXFViewer* o) { owner = o; }
    DXFDrawing* getDrawing() const { return drawing; }
    void setDrawing(DXFDrawing* d) { drawing = d; }
    int getListCounter() const { return listCounter; }
    void setListCounter(int c) { listCounter = c; }
    bool isLoaded() const { return loaded; }
    bool isPixmap() const { return pixmap; }
    bool isPrinting() const { return printing; }

    // The one reader of the program, made by the first widget.
    static DXFReader* sharedReader();

    // ---- the view -----------------------------------------------------------------
    virtual void dxfOGLDraw();
    // Draws now in pixmap mode; schedules a paint on screen.
    void redraw();
    // Makes the widget's GL context current (the off-screen one in pixmap
    // mode or while a print page renders); false when there is none yet.
    bool makeContextCurrent();
    void getCoordsFileUnits(int x, int y, float& fx, float& fy);
    void dxfOGLRepositionView(int x, int y);
    void dxfOGLRedirectView(int x, int y);
    void dxfOGLPopupMenu(int x, int y);
    void dxfOGLMenuSelect(QAction* action);
    QMenu* getPopupMenu() const { return popupMenu; }
    FloatVector getPanOffset() const { return panOffset; }

    // ---- print pages ---------------------------------------------------------------
    bool setPageSize(bool portrait);
    void fitToPages();
    void drawPageGrid(const FloatVector& windowMin, const FloatVector& windowMax);
    int printScreenDraw(const char* fileName, DXFViewerP* shareWidget, int& newListId, const FloatVector& windowMin,
                        const FloatVector& windowMax);
    // Renders every page and saves it as name with its extension replaced by
    // the page number and ".png". Answers the number of pages saved; a page
    // whose drawing or saving failed is reported and not kept.
    int printToFiles(const std::string& chosenName);
    // The name of page `page` for the chosen name.
    static std::string pageFileName(const std::string& chosenName, int page);
    int getPagesAcross() const { return pagesAcross; }
    int getPagesDown() const { return pagesDown; }
    double getPageWidth() const { return pageWidth; }
    double getPageHeight() const { return pageHeight; }
    double getPrintScale() const { return printScale; }
    bool getShowPages() const { return showPages; }
    bool getPortrait() const { return portrait; }

    // ---- loading (hidden renderer) --------------------------------------------
    int popUp(const char* fileName, const char* displayName, bool extentsKnown, FloatVector& minCorner,
              FloatVector& maxCorner);
    int createHiddenQGL(const char* fileName, const char* displayName, bool extentsKnown, FloatVector& minCorner,
                        FloatVector& maxCorner, DXFViewerP* shareWidget, int& newListId);
    bool GXLPixmapFindExtents(FloatVector& minCorner, FloatVector& maxCorner);
    void beginLoadingProgress(const char* name);
    void stepLoadingProgress();
    void endLoadingProgress();
    // Opens the off-screen target of a hidden widget: its own context sharing
    // lists with `share` (none when null), a framebuffer of width x height.
    bool openOffscreen(QOpenGLContext* share, int width, int height);
    // The picture last drawn off screen (top row first).
    QImage grabOffscreen();
    // Renders of the last extents search.
    int getSearchRenders() const { return searchRenders; }

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Offscreen;
    void initialiseMembers(bool pixmap);
    void setUpGL();
    int viewWidth() const;
    int viewHeight() const;
    FloatVector viewCentre();
    double pagesPrintScale() const;
    // Extents search helpers.
    void searchRender();
    bool ringHasDrawnPixel() const;
    bool drawnBox(int& minCol, int& maxCol, int& minRow, int& maxRow) const;
    void extentsFromBox(int minCol, int maxCol, int minRow, int maxRow, bool redrawAfter);
    bool searchCheck(float s0, const FloatVector& e0min, const FloatVector& e0max) const;
    void searchFit(int w, int h, float factor);

    bool printing = false;
    double printScale = 2.0;
    int pagesAcross = 1;
    int pagesDown = 1;
    int pageColumn = 0;
    int pageRow = 0;
    double pageWidth = 975.0;
    double pageHeight = 1280.0;
    bool showPages = false;
    bool portrait = false;
    bool pixmap = false;
    DXFDrawing* drawing = nullptr;
    FloatVector panOffset;
    int listCounter = 0;
    int lastMouseX = 0, lastMouseY = 0;
    int buttonDown = -1;
    bool clickPending = false;
    DXFViewer* owner = nullptr;
    bool progressActive = false;
    std::uint32_t progressLimit = 0, progressCount = 0;
    bool loaded = false;
    QMenu* popupMenu = nullptr;
    bool isometric = false;

    std::unique_ptr<Offscreen> offscreen;
    std::vector<unsigned char> pixels;
    int searchRenders = 0;
    int lastPageStatus = 0;
};
