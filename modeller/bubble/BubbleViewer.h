#pragma once
// A viewer of one scan as a panorama: in bubble mode the picture of the
// scan's bubble, otherwise the scan image itself. It lives in a frame of the
// workspace, carries the world transform of its scan node, shows the model
// over its picture and turns its view to targets and points. When it is
// closed it tells its owner, which deletes it.

#include "core/SeamStatus.h"
#include <QImage>
#include <QWidget>

#include <array>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "core/Vector.h"
#include "modeller/bubble/BubbleMeasuring.h"
#include "modeller/bubble/BubbleThreeD.h"
#include "modeller/shell/BackingFrame.h"
#include "modeller/view2d/Options2D.h"
#include "modeller/view2d/Scroll.h"
#include "modeller/view3d/GlGlyphLists.h"

class ImageInterface;
class BubbleViewer;
struct AnnotationEnd;
class AnnotationStore;
class Annotation;
class QCursor;

// What the viewer's frame calls on it: dismissing the frame runs the close
// handler, which tells the owner (and usually deletes the viewer).
class BubbleFrameContents : public ParentFunctions {
public:
    ~BubbleFrameContents() override { *alive = false; }
    void dismiss() override
    {
        // The handler usually deletes the viewer and with it this object.
        const std::shared_ptr<bool> stillHere = alive;
        closing = true;
        if (auto handler = closeHandler) handler();
        if (*stillHere) closing = false;
    }
    int frameColourType() override { return 1; }
    // The frame's other calls go to the viewer once it is set.
    void setViewer(BubbleViewer* v) { viewer = v; }
    void activate() override;
    void hideContents() override;
    void showContents() override;
    // "&Options", bound to the frame's f1().
    void setUpMenus() override;
    void resizeContents(int width, int height) override;
    void f1() override;
    void setCloseHandler(std::function<void()> f) { closeHandler = std::move(f); }
    // True while the dismiss runs (the frame must then not be deleted at once).
    bool isClosing() const { return closing; }

private:
    BubbleViewer* viewer = nullptr;
    std::function<void()> closeHandler;
    bool closing = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

class BubbleStore;
class QPainter;
class QFont;
class BubbleViewer;
class WZCImage;

// The loaded picture of a scan's bubble, shared by the two viewers of a node.
struct BubbleData {
    int width = 0;
    int height = 0;
    std::string sourcePath;
    std::shared_ptr<BubbleStore> store;
};

// Calls into the model overlay, the target identification and the modelling
// tools of the bubble view, installed by those when they are there; an unset
// one is skipped.
struct BubbleViewHooks {
    // The model overlay was shown or hidden.
    void (*modelOverlayToggled)(class TvBubbleView* view, bool shown) = nullptr;
    // Whether the view has a model overlay to paint it (until there is one
    // the view paints its picture itself, overlay flag or not).
    bool (*hasModelOverlay)(class TvBubbleView* view) = nullptr;
    // The view's marks are drawn (targets, annotations) with the painter.
    void (*drawMarks)(class TvBubbleView* view, QPainter* painter) = nullptr;
    // A bubble pixel picked with the left button while picking.
    void (*pixelPicked)(class TvBubbleView* view, int column, int row) = nullptr;
    // The bubble view's pop-up menu: highlight, choice, sub-menu choice.
    void (*menuHighlight)(QWidget* view, int fullIndex) = nullptr;
    void (*menuChoice)(QWidget* view) = nullptr;
    void (*menuSubChoice)(QWidget* view, int fullIndex) = nullptr;
    // Text on the model overlay at overlay pixel (x, y) (y counted up from
    // the bottom); unset, the GL marks draw it with the glyph lists.
    void (*overlayText)(TvBubbleView* view, int x, int y, const QString& text, const QFont& font) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(modelOverlayToggled), SEAM_MEMBER(hasModelOverlay), SEAM_MEMBER(drawMarks),
                SEAM_MEMBER(pixelPicked), SEAM_MEMBER(menuHighlight), SEAM_MEMBER(menuChoice),
                SEAM_MEMBER(menuSubChoice), SEAM_MEMBER(overlayText)};
    }
};
static_assert(sizeof(BubbleViewHooks) == 8 * sizeof(void (*)()), "a new slot is listed in members()");
BubbleViewHooks& bubbleViewHooks();
// The modelling bubble view's own handlers: its model overlay, its marks and
// its pop-up menus (the views install them as the first is made; the program
// installs them at start-up).
void installBubbleViewHooks();

// Progress display of the bubble windows while a bubble fills, given by the
// application shell at start-up; an unset slot means no progress display.
struct BubbleProgressFunctions {
    // text, number of steps, a flag, out handle, a flag
    void (*start)(const char* text, int steps, bool flag, void** handle, bool flag2) = nullptr;
    // handle, step number, 0, 0
    void (*step)(void* handle, int stepNumber, int, int) = nullptr;
    void (*text)(void* handle, const char* text) = nullptr;
    void (*end)(void* handle) = nullptr;
};
const BubbleProgressFunctions& bubbleProgressFunctions();
void setBubbleProgressStart(void (*f)(const char*, int, bool, void**, bool));
void setBubbleProgressStep(void (*f)(void*, int, int, int));
void setBubbleProgressText(void (*f)(void*, const char*));
void setBubbleProgressEnd(void (*f)(void*));

// The panorama of one scan position: the bubble picture in a flat view
// (mode 1: zoomed and turned by half turns) or a perspective bubble view
// (mode 0) from the scanner. Redraws walk a sample map of bubble pixels per
// window pixel, built on view changes (coarse, every fourth pixel, while the
// user navigates; in full one second after the last movement). Marks drawn
// between paints go to an overlay image painted over the panorama.
class TvBubbleView : public QWidget {
    Q_OBJECT
public:
    explicit TvBubbleView(QWidget* parent = nullptr, void* node = nullptr, BubbleStore* store = nullptr,
                          bool zoomWindow = false);
    ~TvBubbleView() override;

    void toggleModelOverlay() { setModelOverlayShown(!modelOverlay); }
    void setModelOverlayShown(bool shown);
    bool isModelOverlayOn() const { return modelOverlay; }
    // The overlay is shown and there is one: it paints the view (with the
    // GL palette).
    bool isModelOverlayPainting() const;
    // Turns the view to a position of the scan's own frame; image
    // coordinates -1 when there are none.
    void turnTo(const Vector& position, int column, int row);
    void setTargetName(const std::string& text) { targetName = text; }
    const std::string& getTargetName() const { return targetName; }
    const Vector& getLookAt() const { return lookAt; }
    int getColumn() const { return column; }
    int getRow() const { return row; }
    void setViewSize(int w, int h);
    int getViewWidth() const { return windowWidth; }
    int getViewHeight() const { return windowHeight; }

    // ---- view state ----
    void setViewMode(int mode);
    int getViewMode() const { return viewMode; }
    bool isFlatView() const { return viewMode == 1; }
    void setZoom(double z) { zoom = z; }
    double getZoom() const { return zoom; }
    void setRotation(int quarterTurns) { rotation = quarterTurns & 3; }
    int getRotation() const { return rotation; }
    void setCentre(int column, int row);
    int getCentreColumn() const { return centreColumn; }
    int getCentreRow() const { return centreRow; }
    int centreOn(int column, int row);
    void setWorldTransform(const double m[16]);
    Vector scanToWorld(const Vector& p) const;
    // The same with the inverse of the world matrix (unchanged without one
    // or with a singular one).
    Vector worldToScanPoint(const Vector& p) const;
    // Centres the view on the pixel a scan-frame direction falls on.
    virtual void centreOnScanPoint(const Vector& direction);
    // Degrees between the top and the bottom of the bubble view: 2 atan(1 / zoom);
    // for a flat view those of the camera that draws the model over it.
    double getVerticalFieldOfView() const;
    // An optional mark per bubble pixel (width x height bytes, non-zero
    // marked); empty for none.
    void setPixelMask(std::vector<uint8_t> mask) { pixelMask = std::move(mask); }
    virtual bool isBubblePixelMarked(int x, int y) const;
    BubbleStore* getStore() const { return store; }
    // The scan's model-tree node (null without one).
    void* getScanNode() const { return node; }
    // A zoom window (the magnifier of another view).
    bool isZoomWindow() const { return zoomWindow; }
    // The scan-to-world matrix, 16 values row by row (empty without one).
    const std::vector<double>& getWorldMatrix() const { return worldMatrix; }

    // ---- palettes (0x00RRGGBB; the GL one red and blue exchanged) ----
    void buildPalettes(double slopeLow, double slopeMiddle);
    static bool getDefaultContrast(int& mode, double& slopeLow, double& slopeMiddle);
    // The grey palette stretched over the levels the view shows now (grey
    // pictures only); false when they leave nothing to stretch.
    bool stretchPaletteToView();
    uint32_t paletteColour(int i) const { return mainPalette[std::size_t(i & 255)]; }
    uint32_t glPaletteColour(int i) const { return glPalette[std::size_t(i & 255)]; }
    int contrastPreset = 0;
    double contrastSlopeLow = 1.0625, contrastSlopeMiddle = 1.0625;

    // ---- coordinates ----
    // (column, row) of a window pixel; false (0, 0) outside the sample map.
    bool windowToBubblePixel(int x, int y, int& column, int& row);
    // Window pixel showing a 3D scan-frame point in the bubble view; (-1, -1)
    // when it is not shown.
    void get3DLocationInBubble(const Vector& point, int& x, int& y);
    bool getCurrentCorners(Vector& centre, Vector& p0, Vector& p1, Vector& p2, Vector& p3, int w, int h);
    bool findWindowPixelShowing(int column, int row, int& x, int& y);
    bool isInsideWindow(int x, int y) const { return x >= 1 && x < windowWidth - 1 && y >= 1 && y <= windowHeight - 1; }
    // Window position of a bubble pixel (flat view placement); false when the
    // bubble view does not show it.
    bool bubblePixelToWindow(int column, int row, int& x, int& y);
    virtual Vector scanPointAt(int x, int y);
    virtual Vector worldPointAt(int x, int y);

    // ---- navigation ----
    void panHorizontal(int steps);
    void panVertical(int steps);
    void zoomBy(double delta);
    void zoomIn();
    void zoomOut();
    // A left drag of the flat view by (dx, dy) window pixels; below zoom 1
    // moves gather until they make a whole bubble pixel.
    void panFlat(int dx, int dy);
    // Centres the view between two scan-frame directions and zooms so that
    // the segment between them fills the view diagonal (at most zoom 4).
    void zoomToSegment(const Vector& a, const Vector& b);
    // Keeps the flat view's columns inside the picture and asks for the
    // visible ones to be filled.
    void clampFlatView();
    // Picking: a left press reports its bubble pixel (printCoordinates).
    void setPickEnabled(bool on) { pickEnabled = on; }
    bool isPickEnabled() const { return pickEnabled; }
    void setSecondPick(bool on) { secondPick = on; }
    bool isSecondPick() const { return secondPick; }
    void cancelPick();
    // Last mouse position seen by a press or a move.
    QPoint getLastMousePosition() const { return QPoint(lastX, lastY); }
    void setLastMousePosition(int x, int y)
    {
        lastX = x;
        lastY = y;
    }
    // A window resize waits this long for the next one before the view
    // remakes its image.
    static constexpr int resizeDelayMs = 250;
    bool isResizePending() const { return resizeTimer != 0; }
    // How many times the image was made (at a new size).
    int getImageBuilds() const { return imageBuilds; }
    // Control held, program-wide (every bubble window).
    static bool isControlHeld();
    static void setControlHeld(bool held);
    bool isShiftHeld() const { return shiftHeld; }

    // ---- rendering ----
    void renderImage();
    // The panorama as GL pixels (rows bottom-up) with depths (range + 3 cm).
    void renderToArrays(uint32_t* colours, float* depths);
    const QImage& getImage() const { return image; }
    bool isSampleMapStale() const { return mapStale; }
    // Pass the next map build in full (no interpolation).
    void setFullResolutionPending() { fullResolution = true; }
    // Whether the picture is still to be refined or resized: it changes again
    // without the user doing anything.
    bool isRefinePending() const { return refineTimer != 0 || resizeTimer != 0; }
    void markSampleMapStale() { mapStale = true; }
    // The sample map: bubble column and row per window pixel, row by row,
    // relative to the reference centre.
    const std::vector<int16_t>& sampleMapColumns() const { return columnMap; }
    const std::vector<int16_t>& sampleMapRows() const { return rowMap; }

    // ---- marks, drawn into the overlay image until the next paint ----
    QPainter* overlayPainter();
    void clearOverlay();
    const QImage& getOverlay() const { return overlay; }
    void drawLabelledCross(QPainter* p, float column, float row, const QString& label, bool selected, int kind);
    // The text's width and height go to textWidth and textHeight when given.
    bool drawDiamondLabel(QPainter* p, int x, int y, int cornerX, int cornerY, const QString& text,
                          int* textWidth = nullptr, int* textHeight = nullptr);
    bool drawMeasureLine(QPainter* p, int c0, int r0, int c1, int r1, bool rubberBand, bool selected, int kind);
    // The same with its label at the line's middle, one point smaller than
    // the painter's font.
    bool drawMeasureLine(QPainter* p, int c0, int r0, int c1, int r1, const QString& label, bool labelled,
                         bool selected, int kind, bool rubberBand);
    // A mark colour: explicit (0x00RRGGBB, 0 none) over yellow when selected
    // over red, green, blue for kinds 0, 1, 2; another kind keeps the pen.
    static void setMarkPen(QPainter* p, bool selected, int kind, uint32_t colour);
    // A cross at a bubble pixel given with its scan-frame direction (the
    // bubble view's targets).
    bool drawLabelledCrossAtPoint(QPainter* p, int column, int row, const Vector& direction, const QString& label,
                                  bool selected, int kind);
    bool drawDiamondMark(QPainter* p, int column, int row, int cornerX, int cornerY, const QString& text,
                         bool selected, int kind, uint32_t colour);
    // An ellipse 20 x 10 at a bubble pixel with its text (drawTextLabel).
    bool drawEllipseMark(QPainter* p, int column, int row, int& cornerX, int& cornerY, int& textWidth,
                         int& textHeight, const QString& text, bool selected, int kind, uint32_t colour);
    // Text at 10 points in a 500 x 500 box, unwrapped and clipped; a corner x
    // of -1 puts it 3 pixels right of and below (x, y) and answers that
    // corner with the text's size.
    bool drawTextLabel(QPainter* p, int x, int y, int& cornerX, int& cornerY, int& textWidth, int& textHeight,
                       const QString& text);

    // ---- the same marks with GL on the model overlay, in window pixels
    // (the overlay's context current) ----
    bool glDrawLabelledCross(float column, float row, const QString& label, bool selected, int kind, const QFont& font);
    bool glDrawLabelledCrossAtPoint(int column, int row, const Vector& direction, const QString& label, bool selected,
                                    int kind, const QFont& font);
    bool glDrawDiamondLabel(int column, int row, int cornerX, int cornerY, const QString& text, bool selected,
                            int kind, uint32_t colour, const QFont& font);
    bool glDrawMeasureLine(int c0, int r0, int c1, int r1, const QString& label, bool labelled, bool selected,
                           int kind, const QFont& font);
    // Exclusive-or into the front buffer (a rubber band).
    void glDrawLine(int x0, int y0, int x1, int y1);
    void drawBubbleSegment(QPainter* p, int c0, int r0, int c1, int r1);
    void drawBubbleBox(QPainter* p, int x1, int y1, int x2, int y2);

protected:
    virtual void drawOverlays(QPainter* painter);
    virtual void viewChanged() {}
    // The picture is about to be made again for the current view.
    virtual void imageRendering() {}
    virtual void visibleColumnsChanged(int, int, int) {}
    virtual int overlayColourIndexAt(int, int) { return 0; }
    // Whether overlayColourIndexAt can answer anything but 0 (the walk asks
    // it for every pixel only then).
    virtual bool hasOverlayColours() const { return false; }
    virtual bool isChildViewer() { return false; }
    // The largest contents the viewer's frame may take (nothing without a
    // viewer).
    virtual void setViewerMaximumSize(int, int) {}
    virtual void buildFlatSampleMap();
    // A zoom window wider or higher than its picture at the zoom takes the
    // picture's size (image and map made again).
    void fitZoomWindowToPicture();
    virtual void enforcePanLimits() {}
    // A picked pixel; the base shows "column row" in the status field.
    virtual void printCoordinates(int column, int row, bool valid);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyPendingResize();
    void updateSampleMap();
    // The view kept within its limits, its sample map made and the columns
    // it shows filled: what a walk of the picture needs first.
    void prepareWalk();
    void buildBubbleSampleMap();
    void interpolateSampleMap();
    void wrapCentre();
    void remakeImages(int w, int h);
    bool flatCrossPlace(float column, float row, int& x, int& y) const;
    // The flat view as a camera sees it: the pixel at the window's middle and
    // the tangent of the camera's half height, h / 2 rows at the zoom's
    // angle a row (source rows per window row) at the middle. False without
    // a store.
    bool flatViewCamera(int h, int& column, int& row, double& halfHeightTangent) const;
    bool crossPlaceAtPoint(int column, int row, const Vector& direction, int& x, int& y);
    void glText(int x, int y, const QString& text, const QFont& font);
    void startRefineTimer();
    template <typename Sink> void renderPixels(Sink&& sink);

    bool modelOverlay = false;
    std::string targetName;
    Vector lookAt;
    int column = -1;
    int row = -1;

    BubbleStore* store = nullptr;
    void* node = nullptr;
    bool zoomWindow = false;
    int viewMode = 1;
    bool mapStale = true;
    // Set while the view resizes itself: its resize event then does nothing.
    bool resizing = false;
    bool fullResolution = false;
    int refineTimer = 0;
    int resizeTimer = 0;
    int pendingWidth = -1, pendingHeight = -1;
    int imageBuilds = 0;
    bool pickEnabled = false, secondPick = false;
    bool shiftHeld = false, keyReleased = false;
    int centreColumn = 0, centreRow = 0;
    int windowWidth = 0, windowHeight = 0;
    int bubbleWidth = 0, bubbleHeight = 0;
    double zoom = 1.0;
    int rotation = 0;
    QImage image;
    QImage overlay;
    std::unique_ptr<QPainter> marks;
    std::vector<int16_t> columnMap, rowMap;
    int mapWidth = 0, mapHeight = 0;
    int referenceColumn = 0, referenceRow = 0;
    std::array<uint32_t, 256> mainPalette{};
    std::array<uint32_t, 256> glPalette{};
    std::vector<double> worldMatrix;
    std::vector<uint8_t> pixelMask;
    int lastX = 0, lastY = 0;
    bool leftDown = false, middleDown = false;
    bool horizontalLock = false, verticalLock = false;

    // Flat sampling tables built by a subclass of its own
protected:
    // The tables' entries, row by row (map width x map height each).
    int16_t* flatColumnTable() { return columnMap.data(); }
    int16_t* flatRowTable() { return rowMap.data(); }
    int getMapWidth() const { return mapWidth; }
    int getMapHeight() const { return mapHeight; }
    // The centre the tables are built for.
    void setReferenceCentre(int column, int row)
    {
        referenceColumn = column;
        referenceRow = row;
    }
    // The tables (zeroed), the image and the window made w x h while the
    // view resizes itself, its own resize events ignored meanwhile; first
    // runs before, within the same guard (the viewer's frame follows).
    void remakeFlatTables(int w, int h, const std::function<void()>& first);

public:
    int getReferenceColumn() const { return referenceColumn; }
    int getReferenceRow() const { return referenceRow; }
    bool isResizingItself() const { return resizing; }

    // The overlay's text renderer for the marks a subclass draws with GL
protected:
    void glOverlayText(int x, int y, const QString& text, const QFont& font) { glText(x, y, text, font); }
    // The diamond and its text lines at window pixel (x, y), text at the
    // corner, in the mark colour (the overlay's context current).
    void glDiamondAtWindowPixel(int x, int y, int cornerX, int cornerY, const QString& text, bool selected, int kind,
                                uint32_t colour, const QFont& font);
};

// The view every bubble viewer shows; its modelling tools come with the
// modelling bubble view and reach it through bubbleViewHooks().
class PlastorBubbleView : public TvBubbleView {
    Q_OBJECT
public:
    using TvBubbleView::TvBubbleView;
    ~PlastorBubbleView() override;
    // The viewer whose shown masks colour the picture.
    void setMaskSource(const BubbleViewer* viewer) { maskSource = viewer; }
    // The scan's own point under a window pixel (its scan image's point, else
    // the bubble's range along the pixel's ray), in the scan's frame and in
    // the world: measured distances are real lengths.
    Vector scanPointAt(int x, int y) override;
    Vector worldPointAt(int x, int y) override { return scanToWorld(scanPointAt(x, y)); }

    // ---- the model overlay ----
    using TvBubbleView::toggleModelOverlay;
    // Hides the overlay, or shows it (made over the scan node's model window
    // the first time).
    void toggleModelOverlay(bool hide) { setModelOverlayShown(!hide); }
    // Null until the overlay was first shown.
    BubbleThreeD* getModelOverlay() const { return modelOverlay3D.get(); }
    QWidget* getModelOverlayWidget() const { return overlayWidget; }

    // ---- recorded view positions (".ssq" files: "column,row,zoom" lines) ----
    struct RecordedView {
        int column = 0;
        int row = 0;
        double zoom = 1.0;
        bool operator==(const RecordedView& o) const
        {
            return column == o.column && row == o.row && zoom == o.zoom;
        }
    };
    const std::vector<RecordedView>& getRecordedViews() const { return recordedViews; }
    void setRecordedViews(std::vector<RecordedView> views) { recordedViews = std::move(views); }
    bool isRecording() const { return recording; }
    void startRecording();
    // The current view joins the records unless it equals the last one.
    void recordCurrentView();
    // The records of an ".ssq" text: lines of exactly three comma-separated
    // fields, each read by its leading number (0 without one); others skipped.
    static std::vector<RecordedView> parseRecordedViews(const std::string& text);
    static std::string formatRecordedViews(const std::vector<RecordedView>& views);
    // Writes the records to "storedSequence<n>.ssq" in the folder, n the
    // smallest free number (the name taken by exclusive create, never an
    // existing file overwritten); the file's path, or empty with the reason
    // in error.
    std::string saveRecordedViews(const std::string& folder, std::string& error) const;
    // Reads the records of a file; false (records unchanged) when it cannot
    // be read.
    bool loadRecordedViews(const std::string& path);
    // Ends recording and writes the records into the current folder; a
    // failed write is reported.
    void stopRecording();
    // Shows the records one after the other, round and round, until Escape
    // (or stopReplay); nothing while recording.
    void replayRecordedViews();
    void stopReplay() { playing = false; }
    bool isPlaying() const { return playing; }

    // The picture as shown (the overlay's frame when it shows) with the
    // marks drawn over it, written as PNG to the path with its extension
    // made ".png" through a replacement file; false with the reason when it
    // could not be written (the old file then stays as it was).
    bool saveViewAsPng(const std::string& path, std::string& error);
    // The same, a failed write told to the user as an error; false then.
    bool saveViewAsPngReported(const std::string& path);
    // "Save Current View as PNG": the file chosen in a dialog (a cancelled
    // dialog does nothing).
    void saveViewAsPngChosen();
    QImage currentPicture();

    // ---- target identification ----
    bool isTargetMode() const { return targetMode; }
    void setTargetMode(bool on) { targetMode = on; }
    // While it runs a left release is the end of a drag, not a pick.
    bool isDragGuardRunning() const { return dragGuardTimer != 0; }
    static constexpr int dragGuardMs = 500;

    // ---- annotation labels ----
    // Where a label was drawn last (window pixels) with its text box.
    struct LabelPlace {
        int x = 0, y = 0;
        int width = 0, height = 0;
    };
    void setLabelPlace(AnnotationEnd* end, const LabelPlace& place) { labels[end] = place; }
    void clearLabels()
    {
        labels.clear();
        labelsDirty = true;
    }
    bool areLabelsDirty() const { return labelsDirty; }
    // The first label of the set (in the set's order) whose text box holds
    // the window pixel; null when none does.
    AnnotationEnd* labelAt(int x, int y) const;
    // The label menu's text size steps (+2, -2) on the label under the
    // window pixel, written back through the store; false when no label is
    // there or the change could not be saved (error tells why).
    bool resizeLabelTextAt(int x, int y, int step, AnnotationStore* store, std::string& error);

protected:
    void drawOverlays(QPainter* painter) override;
    int overlayColourIndexAt(int column, int row) override;
    bool hasOverlayColours() const override;
    void viewChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void imageRendering() override;
    // A child viewer's view and a zoom window magnify below zoom 1.
    bool isChildViewer() override { return isChildView(); }
    void setViewerMaximumSize(int width, int height) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    friend void installBubbleViewHooks();
    static void overlayToggled(TvBubbleView* view, bool shown);
    static bool hasModelOverlayOf(TvBubbleView* view);
    static bool installOverlayHooks();
    void showOverlay(bool shown);

    const BubbleViewer* maskSource = nullptr;
    bool overlayHooks = installOverlayHooks();
    std::unique_ptr<BubbleThreeD> modelOverlay3D;
    QWidget* overlayWidget = nullptr;
    std::vector<RecordedView> recordedViews;
    bool recording = false;
    bool playing = false;
    std::size_t playIndex = 0;
    static bool resetTargetType();
    bool targetTypeReset = resetTargetType();
    bool targetMode = false;
    int dragGuardTimer = 0;
    std::map<AnnotationEnd*, LabelPlace> labels;
    bool labelsDirty = true;
    // The box of the picture put back into the overlay under a dragged
    // label's old place, cleared once the label has moved on.
    QRect labelPatch;

    // Pipes and sections fitted from the view: the last fitted outline
public:
    // The bubble pixels (column, row) of the last fitted pipe's outline.
    void setFittedOutline(std::vector<std::pair<int, int>> pixels) { fittedOutline = std::move(pixels); }
    const std::vector<std::pair<int, int>>& getFittedOutline() const { return fittedOutline; }

private:
    std::vector<std::pair<int, int>> fittedOutline;
    // Measuring picks: the pick cursor and whether the run takes one point
public:
    void setPickCursor(int number) { pickCursor = number; }
    int getPickCursor() const { return pickCursor; }
    void setOnePointRun(bool on) { onePointRun = on; }
    bool isOnePointRun() const { return onePointRun; }

private:
    int pickCursor = 0;
    bool onePointRun = false;

    // The view's menus, zoom window, pick cursors, box selection, target picks and label editing
public:
    // The two pop-up menus: 0 the view menu (24 entries), 1 the label menu (5).
    class GenericContextMenu* getMenu(int which) const;
    int getActiveMenu() const { return activeMenu; }
    // Full indexes of the view menu's entries hidden in the view's present state.
    std::vector<int> viewMenuFilter();
    // The shown entries with nothing to act on: the measurement to clear,
    // the annotations to show or hide.
    std::vector<int> viewMenuDisabled();
    // The right-button pop-up at a window position: the label menu over a
    // label while annotations are shown, else the view menu with its
    // filter; the menu used (0 or 1).
    int popUpMenuAt(const QPoint& position);
    // An entry of the active menu chosen by its full index (-1 nothing).
    void linkCallBubbleWindow(int index, int unused = 0);
    // Whether this view's viewer is a child of another (a zoom window is).
    bool isChildView();

    bool areAnnotationsShown() const { return annotationsShown; }
    void setAnnotationsShown(bool on) { annotationsShown = on; }
    bool areTargetsShown() const { return targetsShown; }
    void setTargetsShown(bool on) { targetsShown = on; }
    void rotateFlatView();
    void switchProjection(bool perspective);
    void optimiseContrast();
    // Clicked pixels print their positions, in the scan's frame or in world
    // coordinates, in this view and every view of its viewer family.
    void startPrintingCoordinates(bool world);
    bool isPrintingWorld() const { return printWorld; }
    // The text printed for a clicked pixel (also sent to the point callback).
    using PointCallback = void (*)(void* data, const char* text);
    void setPointCallback(PointCallback callback, void* data)
    {
        pointCallback = callback;
        pointCallbackData = data;
    }
    // Turns the scan's 3D window to look from the scanner at a world point.
    void lookAtFromScanner(const Vector& point);
    // The scanner in world coordinates: through the model window's placement
    // of the scan, or in a single-scan window the image's own placement when
    // asked for; the origin without a window or a loaded scan.
    Vector scannerPositionInWorld(bool useImagePlacement);
    // The view joins the cursor stack of its scan node and shows its top.
    void registerViewWithCursorStack();
    // A polygon clicked on the view (left clicks its corners, right click
    // ends, Escape cancels) handed to the 3D window as a cloud outline of
    // scan pixels; the outline in bubble columns and rows (empty when
    // cancelled; fewer than three corners make no cloud).
    std::vector<Vector> capturePolygon();

    // ---- the zoom combo of the viewer's frame ----
    // Its texts: for a child window the magnifications below 1 that keep
    // its crop within 4,000,000 window pixels, then "1" to "32".
    static std::vector<std::string> zoomComboItems(bool child, int cropWidth, int cropHeight);
    // The zoom a window of that width opens at (600 pixels at most shown).
    static double initialZoomFor(int width);
    void fillZoomCombo();
    // A combo text chosen: its leading number (0 ignored) becomes the zoom.
    void zoomComboChosen(const std::string& text);

    // ---- pipe-trace segments (pairs of scan-frame points) ----
    void setTracedLinesShown(bool on) { tracedLinesShown = on; }
    bool areTracedLinesShown() const { return tracedLinesShown; }
    void setTracedSegments(std::vector<Vector> points) { tracedSegments = std::move(points); }
    // Centres the view on a scan-frame point (the components browser's move
    // to a target); a zoom window in target identification follows.
    void centreOnPoint(const Vector& point, int column, int row);

    // ---- the zoom window (a 200 x 200 magnifier inside the view) ----
    void showZoomWindow();
    void centreZoomWindowAt(int x, int y);
    void closeZoomWindow();
    bool isZoomWindowOpen() const { return zoomWindowOpen; }
    PlastorBubbleView* getZoomWindow() const { return zoomView; }
    // The main view a zoom window magnifies (null for a main view).
    PlastorBubbleView* getZoomOwner() const;
    // Where the zoom window goes in a view of w x h for the mouse at (x, y).
    static QRect zoomWindowPlace(int x, int y, int w, int h, bool targetMode);
    // The zoom window's buttons by their texts, in creation order.
    const std::vector<class QAbstractButton*>& getZoomButtons() const { return zoomButtons; }
    // The zoom window's zoom for a target at a bubble pixel: from the pixels
    // a target of the options' flat target size covers there.
    double zoomForTargetSize(int column, int row);

    // ---- pick cursors (21, hot spot 6, 5) ----
    void setUpCursors();
    int getCursorIndex() const { return cursorIndex; }
    // The cursor of the index (a plain one outside 0-20) becomes the view's.
    void useCursor(int index);
    static int pickCursorCount() { return 21; }

    // ---- box selection: a rectangle made a partial box (0) or a child window (1) ----
    void startBoxSelection(int kind);
    bool isBoxSelecting() const { return boxSelecting; }
    int getBoxSelectionKind() const { return boxKind; }
    // The boxes (column, row, column, row) a finished rectangle between two
    // bubble pixels makes: one, or two across the seam (kind 1 then none).
    static std::vector<std::array<int, 4>> boxesForSelection(int c0, int r0, int c1, int r1, int rotation,
                                                             int bubbleWidth, int kind);

    // ---- target picks ----
    void startTargetIdentification();
    void setPendingTargetName(const std::string& name) { pendingTargetName = name; }
    const std::string& getPendingTargetName() const { return pendingTargetName; }
    // The pick at a window position: a new target, or a known one within
    // 20 pixels (keeping the clicked position).
    TargetPos makePickAt(int x, int y);
    bool identifyTarget(TargetPos& pick, bool keepName);
    TargetPos locateTargetAt(TargetPos& pick);
    const std::vector<std::string>& getVisitedTargetNames() const { return visitedTargets; }
    // The drawing of the scan's targets (list kind 0) and reference targets (1).
    void drawTargets(QPainter* painter);

    // ---- annotation labels ----
    void drawAnnotations(QPainter* painter);
    AnnotationEnd* getMovingLabel() const { return movingLabel; }
    void moveLabel();
    void chooseLabelFont();
    void chooseLabelColour();
    // The font and colour dialogs, replaceable by tests: false when cancelled.
    using FontChooser = bool (*)(QWidget* parent, QFont& font);
    using ColourChooser = bool (*)(QWidget* parent, uint32_t& colour);
    static void setLabelDialogs(FontChooser font, ColourChooser colour);

protected slots:
    void upClick();
    void leftClick();
    void downClick();
    void rightClick();
    void zoomInClick();
    void zoomOutClick();
    void flyToNextTarget();
    void skipTarget();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

public:
    // The clicked pixel's position, range and intensities to the log and
    // the point callback (print-on-click).
    void printCoordinates(int column, int row, bool valid) override;

private:
    static bool installMenuHooks();
    static void drawViewMarks(TvBubbleView* view, QPainter* painter);
    BubbleViewer* owningViewer() const;
    bool inZoomButtonArea(const QPoint& at) const;
    void finishBoxSelection(const QPoint& at);
    void drawSelectionBand(const QPoint& at);
    void dragLabelTo(const QPoint& at);
    void endLabelDrag();
    bool handleShortcut(int key);
    void escapeModes();
    void setUpMenus();

    bool menuHooks = installMenuHooks();
    // Children of the view: they go with it.
    class GenericContextMenu* menus[2] = {nullptr, nullptr};
    int activeMenu = 0;
    bool mouseDown = false;
    bool annotationsShown = true;
    bool targetsShown = false;
    bool printWorld = false;
    bool hasPreviousPoint = false;
    // The stack the view joined; it leaves it when it goes.
    class VxCursor* joinedCursorStack = nullptr;
    PointCallback pointCallback = nullptr;
    void* pointCallbackData = nullptr;
    PlastorBubbleView* zoomView = nullptr;
    bool zoomWindowOpen = false;
    std::vector<class QAbstractButton*> zoomButtons;
    std::vector<QCursor> pickCursors;
    int cursorIndex = 1;
    bool boxSelecting = false;
    int boxKind = 0;
    QPoint firstCorner{-1, -1}, secondCorner{-1, -1};
    QPoint pressPosition;
    std::string pendingTargetName;
    std::vector<std::string> visitedTargets;
    AnnotationEnd* movingLabel = nullptr;
    bool labelPlacementChanged = false;
    bool comboFilled = false;
    bool tracedLinesShown = false;
    std::vector<Vector> tracedSegments;
    // The view's own start: menus, cursors, the cursor stack (last member).
    bool setUpView();
    bool viewSetUp = setUpView();

    // Initial size and the flat view's limits within a crop (no data members
    // here: the one above must stay last)
public:
    // The zoom that shows the crop (or the window) at most 600 pixels wide,
    // with the viewer's frame sized to it within the default window sizes.
    void setInitialZoom();

protected:
    void enforcePanLimits() override;

    // The measuring polyline and the marks drawn over the model overlay (no
    // data members here either)
public:
    // The clicked way points of the record as a polyline. With erase, by
    // exclusive-or with a white pen, the polyline drawn before taken away
    // first (stop: only that); without, in the mark colour. False when
    // nothing was drawn.
    bool drawMeasuringPolyline(QPainter* painter, MeasuringLineDataT* record, const QString& name, bool selected,
                               int kind, bool erase, bool stop);
    // The scan's and the reference targets over the model overlay (its GL
    // context current).
    void glDrawTargets();
    // Every mark of the view over the model overlay: targets, annotations,
    // partial boxes and traced segments.
    void drawGlViewMarks();
    void drawTracedSegments(QPainter* painter);

    // Column fills for the columns shown, and the flat sampling tables (no
    // data members here either)
public:
    // The column ranges (first, end) a request for first to last asks the
    // viewer to fill in a picture of the width: a negative first and a last
    // beyond the width wrap round the seam, and a request across the seam
    // is split in two; a request a whole turn wide asks for every column.
    static std::vector<std::pair<int, int>> visibleColumnRanges(int first, int last, int width);
    // Asks the viewer to fill the columns shown, at the zoom's step; a zoom
    // window asks nothing (its owner's columns are filled round it), nor a
    // view not yet shown.
    void visibleColumnsChanged(int zoomLevel, int first, int last) override;
    // The zoom a flat view samples at: a power of two from 1 to 32, for a
    // zoom window or a child window's view also from 1/16 to 1/2.
    static double snappedFlatZoom(double zoom, bool magnifies);
    // One bubble column and row per window pixel of the flat view, for the
    // reference centre; a window larger than the picture at the zoom shrinks
    // to it first.
    void buildFlatSampleMap() override;

    // Reference-target prediction and residual grades (no data members)
public:
    // Registers the viewpoint of the listed scan nodes against the one open
    // model and predicts the model's other targets into every listed scan
    // (each of their views enters target identification); whether any
    // target list changed. The holder is the browser entry the predictions
    // would go under (none: the scan node).
    bool predictReferenceTargets(const std::vector<class ImageNode*>& scans, const TargetPos& identified,
                                 class CompBrowserEntry* holder, class ImageNode* node);
    // Grades the scan's identified targets by their residuals against the
    // model's targets (map from name to target).
    void gradeTargetResiduals(const std::map<std::string, TargetPos>& modelTargets);
    // The grades again, against the one open model's targets (nothing
    // without exactly one model window).
    void refreshTargetGrades();

    // Marks at a world point carried into the view (no data members)
public:
    // The window pixel showing a world point: through the store's pixel of
    // the point in the flat view, by the perspective projection otherwise;
    // false when the view does not show it.
    bool windowPositionOfPoint(const Vector& world, int& x, int& y);
    // A diamond at the world point with its text; a text corner of (0, 0)
    // becomes the point's window pixel and the corner used is answered (the
    // text's size in textWidth and textHeight when given). False when the
    // point is not shown.
    bool drawDiamondMarkAtPoint(QPainter* painter, const Vector& world, int& cornerX, int& cornerY,
                                const QString& text, bool selected, int kind, uint32_t colour,
                                int* textWidth = nullptr, int* textHeight = nullptr);
    // The same with GL over the model overlay (its context current), only
    // for a point inside the window.
    bool glDrawDiamondLabelAtPoint(const Vector& world, int& cornerX, int& cornerY, const QString& text,
                                   bool selected, int kind, uint32_t colour, const QFont& font);
    // The measuring run's polyline and rubber band over the model overlay,
    // drawn in the overlay's frame (its context current) while the run's
    // record says they show.
    void glDrawMeasuringBand();
};

class BubbleViewer;

// Calls from the viewers into the workspace settings, the 2D scan window and
// the shell's actions, installed by those when they are there; an unset one
// is skipped.
struct BubbleViewerHooks {
    // Stores a viewer's place under its index for the model window (bubble
    // mode or flat mode); false when it could not be stored.
    bool (*savePlace)(void* window, bool bubbleMode, int index, int x, int y, int width, int height,
                      double zoom) = nullptr;
    // The active 2D scan window is shown inactive.
    void (*deactivateTwoDrawWindow)() = nullptr;
    // A viewer is shown active or inactive (frame button, scan actions).
    void (*shownActive)(BubbleViewer* viewer, bool active) = nullptr;
    // The viewer's model window becomes the active window.
    void (*activateModelWindow)(void* window) = nullptr;
    // The model window of a viewer redraws (after new options or objects).
    void (*refreshModelWindow)(void* window) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(savePlace), SEAM_MEMBER(deactivateTwoDrawWindow), SEAM_MEMBER(shownActive),
                SEAM_MEMBER(activateModelWindow), SEAM_MEMBER(refreshModelWindow)};
    }
};
static_assert(sizeof(BubbleViewerHooks) == 5 * sizeof(void (*)()), "a new slot is listed in members()");
BubbleViewerHooks& bubbleViewerHooks();

// A target plate fitted in a viewer's box: the plane of its points (n . p +
// d = 0, scan frame), its four corners and the checkerboard's centre (world
// coordinates), and the centre's bubble position.
struct TargetPlateFit {
    Vector normal;
    double offset = 0;
    Vector corners[4];
    Vector centre;
    Vector centreInScan;  // the centre in the scan's own frame
    double centreColumn = 0, centreRow = 0;
    double rmsResidual = 0;
    int margin = 0;
};
// The model window's side of a fit: the plate and the point objects on the
// scan node; false when they could not be made (nothing is kept then).
// Unset, the centre alone becomes a point object of the scan node.
struct BubbleTargetPlateHooks {
    bool (*plateFitted)(BubbleViewer* viewer, const TargetPlateFit& fit) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(plateFitted)};
    }
};
static_assert(sizeof(BubbleTargetPlateHooks) == 1 * sizeof(void (*)()), "a new slot is listed in members()");
BubbleTargetPlateHooks& bubbleTargetPlateHooks();

// The active viewer is shown inactive; it stays the active one.
void deactivateActiveBubbleViewer();

class CompBrowserEntry;
class RotVkNode;
// The components browser's tie-in picked: with an active viewer of a model
// window the annotations go inactive, this one active, the viewer redraws,
// and a tie-in's "Tie-In: ..." position text is shown and answered (empty
// otherwise).
std::string showTieInPosition(CompBrowserEntry* entry);
// A scan target (a target under a scan node or a scan holder's entry)
// picked in the components browser: the node's bubble viewer redraws, its
// model window repaints, and "Target: ..." with the target's world position
// is shown (also in the information box of the active viewer's model
// window) and answered. A model target (of any other node) is told beside
// the survey and the bundle; empty for other entries.
std::string showBrowserEntryInformation(CompBrowserEntry* entry);
// The text of a model target (world position) beside the survey and the
// bundle, looked up by name in that order: its distance from the first
// corresponding point with the components of the difference, or that none
// corresponds. format writes a position or a difference.
std::string modelTargetInformation(const std::string& name, const Vector& world,
                                   const std::map<std::string, TargetPos>& survey,
                                   const std::map<std::string, TargetPos>& bundle,
                                   const std::function<std::string(const Vector&)>& format);
// The text of a survey control point (kind 150) beside its bundle point or
// of a bundle point (kind 151) beside its control point, found by name;
// empty for other kinds.
std::string surveyPointInformation(const std::string& name, int kind, const Vector& world,
                                   const std::map<std::string, TargetPos>& survey,
                                   const std::map<std::string, TargetPos>& bundle,
                                   const std::function<std::string(const Vector&)>& format);
// A scan target (under a scan node or a scan holder) whose scan node has a
// bubble viewer: the view turns to the target's position; the model window
// repaints. False for anything else.
bool centreViewOnTarget(CompBrowserEntry* entry);
// A target entry the components browser is removing: a scan target (under
// a scan node or a scan holder) leaves its node's browser link, the node
// notes changed targets and its bubble viewer and model window redraw; for
// a model target of another node with a model window the window redraws
// (the row's removal takes the target out of the node's table afterwards).
// False for anything else.
bool browserEntryRemoved(CompBrowserEntry* entry);
// The model-tree node to refresh after a browser entry under that parent
// was removed: a node (parent kind 0) itself; a scan holder's entry (kind 1)
// the scan node of its window through the hook; none otherwise.
RotVkNode* browserParentNode(void* parent, int parentKind);
using ScanHolderNodeFunction = RotVkNode* (*)(void* holderEntry);
void setScanHolderNodeFunction(ScanHolderNodeFunction f);

class BubbleViewer : public Options2D {
public:
    using PickFunction = std::function<void(const Vector& point)>;

    // A viewer of the scan for the node; with other's bubble data that data is
    // taken over instead of being loaded again.
    BubbleViewer(QWidget* parent, void* node, ImageInterface* scan, const std::string& scanPath, bool bubbleMode,
                 std::shared_ptr<BubbleData> otherData, void* window);
    ~BubbleViewer() override;
    BubbleViewer(const BubbleViewer&) = delete;
    BubbleViewer& operator=(const BubbleViewer&) = delete;

    // Null when the viewer could not build its view (its creator deletes it).
    TvBubbleView* getView() const { return view.get(); }
    BackingFrame* getFrame() const { return frame; }
    const std::shared_ptr<BubbleData>& getBubbleData() const { return data; }
    bool isBubbleMode() const { return bubbleMode; }
    void* getNode() const { return node; }
    void* getWindow() const { return window; }

    void setOwnerWindow(QWidget* owner) { ownerWindow = owner; }
    // Set for a scan opened on its own (its container owns the viewer).
    QWidget* getOwnerWindow() const { return ownerWindow; }
    WZCImage* getScanImage() const { return scanImage; }
    void setWorldTransform(const double matrix[16]);
    const double* getWorldTransform() const { return worldTransform; }
    int getTransformUpdates() const { return transformUpdates; }
    void setPickCallback(PickFunction f) { pick = std::move(f); }
    // The frame sized round contents of width x height at (x, y), its moves
    // and resizes kept through saveSize, the zoom given to the view.
    void placeWindow(int x, int y, int width, int height, int zoom);
    // The frame's border round contents of w x h, its position unchanged.
    virtual void resizeFrameToContents(int width, int height);
    int getZoom() const { return zoom; }
    void showImage();
    bool isImageShown() const { return imageShown; }
    void showViewer();
    void redrawAll();
    void setInformationText(const std::string& text) { information = text; }
    // The scan's information text; a viewer without a scan node has none.
    std::string getInformationText() const { return node ? information : std::string("Sorry No Info Available"); }
    void setCloseHandler(std::function<void()> f);

    // The bubble shown (null without one).
    BubbleStore* getStore() const { return data ? data->store.get() : nullptr; }
    // The title shown for a scan file: its name without folders, the last 50
    // characters ("..." first) of a longer one.
    void setTitle(const std::string& scanFileName);
    const std::string& getTitle() const { return title; }
    static std::string titleFor(const std::string& scanFileName);
    // Fills the columns of a bubble built from the scan that are not filled
    // yet, every step-th from first to end; nothing when the same columns
    // were asked for before, unless forced.
    void initialiseColumns(int step, int first, int end, bool force);
    int getColumnStep() const { return columnStep; }
    // Bubble of a file: steps the contrast preset. Bubble built in memory:
    // fills every column.
    void refreshPicture();

    // The line written when a bubble file and its scan were converted by
    // different versions; empty when they agree or neither says.
    static std::string convertedVersionMismatch(const std::string& bubbleName, int32_t fileVersion,
                                                uint32_t scanVersion);

    // ---- the open viewers of each mode and the active one ----
    static const std::vector<BubbleViewer*>& viewersOfMode(bool bubbleMode);
    // Position in its mode's list; keys its saved place.
    int getListIndex() const { return listIndex; }
    static BubbleViewer* getActiveViewer();
    // Becomes the active viewer (the viewer active before is shown
    // inactive) and activates its model window.
    void activate();
    // From the frame (a click on it): the 2D scan window is shown inactive
    // first, and the model window stays as it is.
    void activateFromFrame();
    bool isShownActive() const { return shownActive; }
    void showActive(bool active);
    // The frame's place changed: kept in the model window's settings.
    void saveSize(int x, int y, int width, int height);

    // ---- child viewers on a part of the picture ----
    bool isChild() const { return parentViewer != nullptr; }
    BubbleViewer* getParentViewer() const { return parentViewer; }
    const std::vector<BubbleViewer*>& getChildViewers() const { return children; }
    // A child viewer on columns x0..x1 and rows y0..y1 (either order) of
    // this main viewer's picture; null from a child viewer.
    BubbleViewer* openChildViewer(int x0, int x1, int y0, int y1);
    void getCropBox(int& firstColumn, int& lastColumn, int& firstRow, int& lastRow) const;

    // The margin a target plate's box keeps for the checkerboard search: 12,
    // less 2 while it does not fit the box's width and then its height;
    // a margin of 3 or less means the box is too small for a fit.
    static int targetPlateMargin(int boxWidth, int boxHeight);

    // ---- masks shown over the picture ----
    // Keeps the scan's mask of each kind listed (of kinds 6, 3, 4, 7, 9,
    // 11-14) to be shown, and redraws.
    void setShownMaskKinds(const std::vector<int>& kinds);
    int getShownMaskCount() const { return shownMaskCount; }
    // The overlay colour index of a scan pixel: the first shown mask that
    // excludes it decides; 0 when none does or no mask is shown.
    int maskOverlayCode(int row, int column) const;

    // ---- clipping of the scan's ranges (millimetres) and intensities ----
    // Puts the limits in effect on the scan (header keys 15050 near, 15051
    // far, 15052 high, 15053 low) and limits the changed parts again; false
    // when nothing changed.
    bool applyClipping(bool rangeOn, int near, int far, bool intensityOn, int high, int low);
    // The limits the scan was last clipped to (0 when it never was).
    void getImageLimits(double& intensityLow, double& intensityHigh, double& rangeNear, double& rangeFar) const;

    // ---- the option record ----
    // Forced: the masks ticked in the record's list are kept and shown (when
    // the list changed). Otherwise the record's clipping goes to the scan,
    // and nothing more happens when it changed nothing. A child viewer takes
    // its parent's options.
    void applyOptions(bool force) override;
    void getImageLimits(int& intensityLow, int& intensityHigh, int& rangeNear, int& rangeFar) override;
    // The record's mask list from the scan's masks of kinds 3, 4, 8, 9 and
    // 11-14, each with its shown flag.
    void refreshMaskList();
    // The options pop-up (raised when open), with the scan's information.
    void showOptions();

    // ---- partial boxes drawn on the picture ----
    // A box from the view (a child hands it to its parent); an accepted one
    // is kept, shared with the children and the node's other viewer, and
    // marked on the scan as a partial region.
    void addBoxFromView(bool accepted, const PartialBox_c& box);
    // Every box of the main viewer and its children goes.
    void clearBoxesAll();
    const std::vector<PartialBox_c>& getBoxes() const { return boxes; }
    void setBoxes(const std::vector<PartialBox_c>& list) { boxes = list; }
    // The box of a target plate fitted in every viewer with exactly one box
    // (the fit itself comes with the modelling tools; see fitTargetPlate).
    int fitTargetPlatesAll();
    // The fit of one viewer's single box: its intensities and 3D points
    // collected and handed to the plate fit; 0 when there was nothing to fit.
    int fitTargetPlateInBox();
    // The last fit made in this viewer.
    const TargetPlateFit& getLastPlateFit() const { return lastPlateFit; }

private:
    // A child viewer on a share of the parent's picture.
    BubbleViewer(BubbleViewer* parent, int firstColumn, int lastColumn, int firstRow, int lastRow);
    void makeView();
    // The scan's picture and its view; without a picture the user is told
    // and no view is made.
    void initialiseBubble(ImageInterface* scan, const std::string& scanPath);
    // The bubble file of the scan when it holds the scan's picture, else a
    // bubble built from the scan (kept as that file, or in memory for an
    // empty name); false when no picture can be had.
    bool openOrCreateBubble(const std::string& bubbleName);
    void joinModeList();
    void placeViewInFrame();
    void becomeActive();
    void shareBoxes();
    void markBoxes();
    static void frameMoved(void* viewer, int x, int y, int width, int height);
    std::vector<PartialBox_c> boxes;
    TargetPlateFit lastPlateFit;
    BackingFrame* frame = nullptr;
    BubbleFrameContents frameContents;
    std::unique_ptr<TvBubbleView> view;
    std::shared_ptr<BubbleData> data;
    bool bubbleMode = false;
    void* node = nullptr;
    void* window = nullptr;
    QWidget* ownerWindow = nullptr;
    double worldTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int transformUpdates = 0;
    PickFunction pick;
    int zoom = 1;
    bool imageShown = false;
    int redraws = 0;
    std::string information;
    std::string title;
    WZCImage* scanImage = nullptr;
    int columnStep = 1, firstColumn = 0, endColumn = 0;
    bool initialising = false;
    int listIndex = -1;
    bool shownActive = false;
    BubbleViewer* parentViewer = nullptr;
    std::vector<BubbleViewer*> children;
    bool tearingDownChildren = false;
    int cropFirstColumn = -1, cropLastColumn = -1, cropFirstRow = -1, cropLastRow = -1;
    // Kept masks by kind, in the order they decide a pixel's colour.
    std::array<const class ImageMask*, 9> shownMasks{};
    int shownMaskCount = 0;

    // Measuring runs: picks, read-outs, keys and the viewers a run joins
public:
    // One run with the callback and 1 or 2 points a measurement; 0 at once
    // without a callback, else 1 when the run has ended.
    int startMeasuring(BubbleResultCallback callback, int points);
    // The run's start and end around its nested loop.
    void beginMeasuringRun(BubbleResultCallback callback, int points);
    void finishMeasuringRun();
    static bool bubbleMeasuringCallback(void* userData, QObject* watched, int type, int detail, int x, int y);
    // The run's event (type a QEvent type, detail the button, key or wheel
    // delta); the record's exit flag.
    bool handleMeasuringEvent(QObject* watched, int type, int detail, int x, int y);
    std::string pickFirstPoint(int button, int x, int y);
    std::string pickPoint(int button, int x, int y);
    std::string trackPointer(int x, int y, bool passive);
    std::string trackLineEnd(int x, int y);
    std::string startStateHandleKeyPress(int key);
    std::string lineStateHandleKeyPress(int key);
    std::string measuringKeyReleased();
    std::string pointerLeftView();
    // The pointer read-out outside a run, shown in the status field.
    void showPointerInfo(int x, int y);
    void drawRubberBand(MeasuringLineDataT* record, bool erase);
    bool isRubberBandShown() const { return rubberBandShown; }
    void discardActiveAnnotations();
    void linkActiveAnnotation();
    // The bubble pixel of a scan-frame point; false (-1, -1) without one.
    bool pointToPixel(const Vector& point, int& column, int& row);
    // A bubble pixel of this viewer as the other viewer's pixel; -1 stays -1.
    void mapPixelFrom(BubbleViewer* other, int& column, int& row);
    int getPickMode() const { return pickMode; }
    TvBubbleView* getActiveView() const { return activeView ? activeView : view.get(); }
    bool isDragging() const { return dragging; }
    int getLastPickButton() const { return lastButton; }
    Annotation* getActiveAnnotation() const { return activeAnnotation; }
    void setActiveAnnotation(Annotation* annotation) { activeAnnotation = annotation; }
    void setLinkedViewer(BubbleViewer* viewer) { linkedViewer = viewer; }
    BubbleViewer* getLinkedViewer() const { return linkedViewer; }
    const std::vector<BubbleViewer*>& getJoinedViewers() const { return joinedViewers; }

private:
    bool ownsWidget(QObject* widget) const;
    bool navigate(int type, int detail, int x, int y);
    void applyPickMode(MeasuringLineDataT* record, int mode, bool raisePoints);
    void endRun(MeasuringLineDataT* record, bool resetRecord);
    int pickMode = 0;
    TvBubbleView* activeView = nullptr;
    bool dragging = false;
    int lastButton = 0;
    bool rubberBandShown = false;
    Annotation* activeAnnotation = nullptr;
    BubbleViewer* linkedViewer = nullptr;
    std::vector<BubbleViewer*> joinedViewers;
    std::deque<const QCursor*> navigationCursors;

    // The zoom child during a measuring run (Control held)
    PlastorBubbleView* zoomChild() const;
    void openMeasuringZoom();
    void closeMeasuringZoom();

    // Column fills asked for by the views: the repeat check's memory
public:
    // The range of the last fill asked for (end not included).
    int getFillFirstColumn() const { return firstColumn; }
    int getFillEndColumn() const { return endColumn; }
    // How many fills ran (requests skipped as repeats do not count).
    int getColumnFills() const { return columnFills; }

private:
    struct ColumnRequest {
        int step = 0, first = -1, end = -1;
        bool operator==(const ColumnRequest& o) const { return step == o.step && first == o.first && end == o.end; }
    };
    // Whether two requests are the halves of one split at the seam.
    bool isSeamSplit(const ColumnRequest& a, const ColumnRequest& b) const;
    // The request before the last one (the last is columnStep, firstColumn,
    // endColumn).
    ColumnRequest previousRequest;
    int columnFills = 0;
};
