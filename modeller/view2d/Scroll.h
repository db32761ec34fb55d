#pragma once
// The scrolling image view every 2D picture of a scan is shown on: the
// intensity or range grid of a scan, a point-grid image or a picture file.
// It reads its source from a 16-bit array or through a pixel accessor over
// two opaque source objects, composes a display image through its contrast
// window, mask overlay, quarter-turn rotation and zoom, and paints it with
// the marks over it. It knows no scans: everything that needs them is a
// virtual operation its subclasses fill.
//
// Coordinates: a source pixel (x, y) of the whole source; the region this
// view shows (a child view shows part of its parent's source); the
// unrotated display, (x - offset) * scale; the display, the unrotated
// display turned by rotation quarter turns clockwise about its centre.

#include "core/List.h"
#include "core/Vector.h"
#include "scan/targets/TargetPos.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class GenericContextMenu;
class QPainter;
class XorOverlay;
class scroll_c;

// A rectangle of a view: its corners in display coordinates (ordered, at
// least one pixel wide and high) and in unrotated display coordinates.
class PartialBox_c : public MyNode<PartialBox_c> {
public:
    ~PartialBox_c() override = default;
    void assign(const PartialBox_c& other);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t ix1 = 0, iy1 = 0, ix2 = 0, iy2 = 0;
};

// The paint surface of a view: paints the composed picture and the marks.
class QDrawingArea : public QWidget {
public:
    explicit QDrawingArea(scroll_c* view);
    const QPixmap* pixmap = nullptr;
    scroll_c* parentScroll = nullptr;
    int lastX = 0, lastY = 0;
    QColor background;  // behind a picture smaller than the view

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// A source pixel through the accessor path, and the display window's levels
// (which 0: lower, 1: upper).
using PixelAccessor = uint16_t (*)(void* source, void* source2, int x, int y);
using LevelAccessor = uint16_t (*)(void* source, int which);
// Shows the zoom refusals (second argument 1).
using ScrollMessageFunction = int (*)(const char* text, int kind);
void setScrollMessageCallback(ScrollMessageFunction f);

class scroll_c : public QScrollArea {
public:
    scroll_c(QWidget* parent, scroll_c* scrollParent);
    ~scroll_c() override;
    scroll_c(const scroll_c&) = delete;
    scroll_c& operator=(const scroll_c&) = delete;

    // ---- attaching a source
    virtual int attachImage(const uint16_t* values, const uint32_t* maskBits, int width, int height);
    int attachImage(PixelAccessor pixel, LevelAccessor level, void* source, void* source2, int width, int height,
                    int regionWidth, int regionHeight, int regionX, int regionY, bool fullScale);
    int setSourceValues(const uint16_t* values, const uint32_t* maskBits);
    int setAccessors(PixelAccessor pixel, LevelAccessor level, void* source, void* source2);
    int loadImageFile(const std::string& fileName);
    int attachPicture();
    void detachImage();

    // ---- display
    void refreshImage();
    void refreshImage2();
    void setImageSlideLevels();
    void compileImage();
    void compileImage2();
    void setMaskToOverlay(const uint32_t* maskBits);
    void resizeImage(double factor);
    void resizeImage2(double factor);
    void rotateImage(int direction);
    void rotateImage2(int direction);
    void repaintArea();
    void updateImageSize();

    // ---- coordinates (clamped tells whether the input had to be moved)
    void unrotatePoint(int x, int y, int& u, int& v) const;
    void unrotatePoint(double x, double y, double& u, double& v) const;
    void rotatePoint(int u, int v, int& x, int& y) const;
    void rotatePoint(double u, double v, double& x, double& y) const;
    void get3Dpixel(int x, int y, int& sx, int& sy, bool& clamped) const;
    void get3DpixelDble(double x, double y, int& sx, int& sy, bool& clamped) const;
    void get3DpixelFromViewport(int x, int y, int& sx, int& sy, bool& clamped) const;
    void get2Dpixel(int sx, int sy, int& x, int& y, bool& clamped) const;
    void get2DpixelDble(double sx, double sy, double& x, double& y, bool& clamped) const;
    QPoint getPosInParent(const QPoint& viewportPoint) const;
    void getPosInParent(const QPoint& viewportPoint, double& x, double& y) const;
    void boxToImage(PartialBox_c& box) const;
    void boxToImageDble(PartialBox_c& box) const;

    // ---- marks (only while painting)
    void drawBoxDble();
    void drawLineMark(const QPoint& a, const QPoint& b, bool selected, int kind, bool showLabel, const QString& label);
    void drawCrossMark(const QPoint& p, bool selected, int kind, const QString& label);
    void drawDiamondMark(const QPoint& p, bool selected, int kind, const QString& label);
    void drawResult(const QPoint& p);
    // The image the rubber bands are drawn into between paints.
    XorOverlay* overlay();

    // ---- the subclass's part
    virtual void toggleImageKind() {}
    virtual void showZoomLevel() {}
    virtual void setUpZoomControl() {}
    virtual void activateView() {}
    virtual void hoverAt(int, int) {}
    // A child view on the current box's part of the source (root views
    // only; it replaces the previous one).
    virtual void createChildFromBox();
    // A full-scale child on the 200 x 200 source pixels round display point
    // (x, y) (none from a full-scale child; it replaces the previous one).
    virtual void createChildForTargetID(int x, int y);
    virtual void hideFrame() {}
    virtual bool isPicture() const { return false; }
    virtual bool isScanImage() const { return false; }
    virtual bool isPointGridImage() const { return false; }
    virtual bool isPlainImageFile() const { return false; }
    virtual bool checkCentre() { return false; }
    virtual bool hasWorldCoordinates() const { return false; }
    virtual bool getTargetPairName(std::string& name)
    {
        name.clear();
        return false;
    }
    virtual int automaticTargetFinder(const std::string&, const std::string&) { return -1; }
    virtual bool hasTargetCalibration() const { return false; }
    // A mask overlay of the display for the accessor path (step: source
    // pixels per display pixel); null: none. Not owned by the view.
    virtual uint8_t* buildMaskOverlay(int) { return nullptr; }
    virtual void prepareRefresh() {}
    virtual void setOverlayPixel(int index, int bit);
    virtual void storeTargetList(const std::string&) {}
    virtual void resizeWindow(int, int) {}
    virtual void optimiseContrast() {}
    virtual void drawCrosses() {}
    virtual void drawDiamonds() {}
    virtual void overlayChanged(const uint8_t*) {}
    virtual void segmentationChanged() {}
    virtual void pointDoubleClicked(const QPoint&) {}
    virtual void refreshAfterEdit() {}
    virtual double getRange(int) { return 0; }
    virtual double getIntensity(int index) { return srcImageUShort ? srcImageUShort[index] : 0; }
    virtual Vector getLocalPoint(int, bool& ok)
    {
        ok = false;
        return {};
    }
    virtual Vector getWorldPoint(int, bool& ok)
    {
        ok = false;
        return {};
    }
    virtual TargetPos findTargetNear(const TargetPos&, int, double) { return TargetPos(); }
    virtual bool findTarget() { return true; }
    virtual TargetPos locateTargetInBox(const TargetPos&, const PartialBox_c&) { return TargetPos(); }
    virtual void idTarget(const TargetPos&, int) {}
    virtual int intensityLevel(int index, unsigned low, unsigned high);
    // True in a subclass whose intensityLevel is its own (the base rule
    // depends on the value alone and is filled in through a table).
    virtual bool hasOwnIntensityLevel() const { return false; }
    virtual void startMeasuring() {}
    virtual int getTargetType() { return -1; }
    virtual void cycleTargetType() {}
    virtual void setTitle(const QString& text) { setWindowTitle(text); }
    // The display colour of a source value (overlay byte 64: masked).
    virtual QRgb pixelColour(int index, int overlayByte, unsigned value);
    // True in a subclass whose pixelColour is its own; the base rule is
    // composed through a table instead of a call per pixel.
    virtual bool hasOwnPixelColour() const { return false; }
    // True when every non-zero overlay byte has a colour of its own whatever
    // the value (else only 64, the mask, does).
    virtual bool overlayColoursFixed() const { return false; }
    virtual void trackPointer(int, int) {}

    // ---- the user's work on the view: rubber band, partial boxes, modes
    // Moves the rubber band's free corner to display point p (the band
    // drawn when draw; the view scrolls with a pointer beyond its edge).
    void drawBoundingBox(QPoint p, bool draw);
    void drawBoundingBoxDble(double x, double y, bool draw);
    // Ends the band (root views): stored as a new partial box when storeNew.
    void setPartialBoxDble(bool storeNew);
    // The root's boxes into every child, in the child's display coordinates.
    void updateChildrenPartials();
    int getPartialCount() const { return partials.count; }
    // The modes of this view cleared (not the previous point or the
    // automatic targets).
    void clearModes();
    // Every view of the family leaves its modes and repaints.
    void endModesOfFamily();
    bool isChild() const { return scrollParent != nullptr; }
    bool isFullScaleChild() const { return scrollParent && scrollParent->fullScaleChild == this; }
    // The status text of the source pixel under display point (x, y).
    void printOut(int x, int y);
    void printOutWorldCoords(int x, int y);
    // Control held: a full-scale child under the pointer, inside the view.
    void openMagnifier();
    void closeMagnifier();
    // Mouse events of the drawing area, in display coordinates.
    void areaMousePress(QMouseEvent* event);
    void areaMouseMove(QMouseEvent* event);
    void areaMouseRelease(QMouseEvent* event);
    void areaMouseDoubleClick(QMouseEvent* event);
    void areaWheel(QWheelEvent* event);
    // Control and Shift, shared by every view.
    static inline bool controlHeld = false;
    static inline bool shiftHeld = false;
    int boxStartX = 0, boxStartY = 0, scrollAccX = 0, scrollAccY = 0;
    double boxStartXD = 0, boxStartYD = 0, scrollAccXD = 0, scrollAccYD = 0;

    // The shared context menu with this view's entries left out.
    void showContextMenu(const QPoint& globalPosition);
    std::vector<GenericContextMenu*> contextMenus;

    // ---- the family
    scroll_c* getScrollParent() const { return scrollParent; }
    const std::vector<scroll_c*>& getChildren() const { return children; }
    static int liveViews();

    // ---- state, read by the subclasses and the interaction
    QDrawingArea* drawingArea = nullptr;
    QPixmap displayPixmap;
    // The pixmap of the composed picture, brought up to date.
    const QPixmap& currentPixmap();
    QPainter* painter = nullptr;
    int mouseButton = 0;
    int pressX = 0, pressY = 0;
    int pointerX = 0, pointerY = 0;
    const uint16_t* srcImageUShort = nullptr;
    std::vector<uint8_t> srcImageUChar;
    void* source = nullptr;
    void* source2 = nullptr;
    PixelAccessor pixelAccessor = nullptr;
    LevelAccessor levelAccessor = nullptr;
    const uint32_t* maskBits = nullptr;
    QImage* sourceImage = nullptr;
    QImage* sourceMaskImage = nullptr;
    int srcWidth = 0, srcHeight = 0;
    float minZoomDivisor = 128.0f;
    float maxZoomDivisor = 1.0f;
    int regionWidth = 0, regionHeight = 0;
    int childImageOffsetX = 0, childImageOffsetY = 0;
    QImage displayImage;
    double scale = 1.0;
    int imageWidth = 0, imageHeight = 0;
    std::vector<uint8_t> overlayData;         // one per source pixel, or empty
    const uint8_t* displayOverlay = nullptr;  // one per display pixel, or null
    bool selectingPartial = false, createChildOnRelease = false, targetMode = false, partialChanged = false;
    bool printCoordsMode = false, printWorldCoords = false, havePreviousPoint = false, partialIsDrawn = false;
    bool temporaryChildOpen = false, autoTargetsEnabled = false;
    // The 2D window's second selection mode: a box drawn in it is stored
    // and restricts the scan without putting the restriction in force.
    bool secondSelection = false;
    // A highlight request carried through the Alt key: the point it is for
    // and, once a left release has answered it, the result code (5), the
    // point with the view's rotation undone and an orientation code (5 for
    // an upright or upside-down view, 4 for one turned a quarter).
    struct HighlightRequest {
        bool requested = false;
        int x = 0, y = 0;
        int resultCode = 0, resultX = 0, resultY = 0, orientation = 0;
    };
    HighlightRequest highlight;
    List<PartialBox_c> partials;
    PartialBox_c* current = nullptr;
    PartialBox_c* spare = nullptr;
    int rotation = 0;
    unsigned levelLow = 65535, levelHigh = 0;
    unsigned autoHigh = 65535, autoLow = 0;
    int imageKind = 0;
    scroll_c* fullScaleChild = nullptr;
    scroll_c* boxChild = nullptr;
    QColor aboveColour{"orange"};
    QColor belowColour{39, 64, 139};
    QColor maskColour{"green"};
    QColor markColour{"red"};
    QColor selectColour{"yellow"};
    QColor purpleColour{"purple"};
    QColor steelBlueColour{"steelblue"};

protected:
    int contentsX() const;
    int contentsY() const;
    int visibleWidth() const;
    int visibleHeight() const;
    void setContentsPos(int x, int y);
    void centreContents(int x, int y);
    void paintEvent(QPaintEvent*) override {}
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // The display overlay a child owns.
    std::vector<uint8_t> ownDisplayOverlay;

private:
    void zoom(double factor, bool accessorPath);
    void rotate(int direction, bool accessorPath);
    void compose(bool accessorPath);
    void finishCompose();
    bool markPosition(const QPoint& source, QPoint& display) const;

    scroll_c* scrollParent = nullptr;
    std::vector<scroll_c*> children;
    bool pixmapStale = false;
    std::vector<QRgb> colourTable;
    std::array<QRgb, 9> colourTableKey{};
    XorOverlay* overlay_ = nullptr;
};
