#pragma once
// The 2D window of one scan: a scroll view of its intensity or range values
// (a point grid's planes, or a scan's values through two callbacks) in its
// own yellow frame, with the 2D option record and its pop-up, the zoom
// choice in the title bar and the clipping kept in step with the scan. It
// is tied to the 3D window that owns the scan; when it is dismissed it tells
// its owner, which deletes it.

#include "core/SeamStatus.h"
#include "Options2D.h"
#include "core/Vector.h"
#include "Scroll.h"

#include "modeller/shell/BackingFrame.h"

#include <QColor>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ImageInterface;
class ImageMask;
class WZCImage;
class XYZim;

class MeasuringLineDataT;
class ImageCore;
class Segmentation2D;
class twoDrawClass_c : public scroll_c, public ParentFunctions, public Options2D {
public:
    // A scan's pixel value at (column, row).
    using PixelFunction = std::function<uint16_t(int column, int row)>;
    // A picked point: column and row in the image.
    using PointPickedFunction = std::function<void(int column, int row)>;

    explicit twoDrawClass_c(QWidget* parent, const char* name = nullptr, twoDrawClass_c* scrollParent = nullptr);
    ~twoDrawClass_c() override;

    using scroll_c::attachImage;
    // The picture of a point grid: its 16-bit display plane and its mask.
    void attachImage(const void* planes, const void* mask, int width, int height);
    // The picture of a scan: its intensity and range values.
    void attachImage(PixelFunction intensity, PixelFunction range, int width, int height);
    // Rebuilds the displayed picture from what is attached, at the current zoom.
    void refreshImage();
    int getImageWidth() const { return srcWidth; }
    int getImageHeight() const { return srcHeight; }
    bool hasPixelFunctions() const { return bool(intensity); }
    int getRefreshCount() const { return refreshes; }

    void setScanImage(WZCImage* image);
    void setPointGridImage(XYZim* image);
    void attachImageInterface(ImageInterface* image);
    WZCImage* getScanImage() const { return scanImage; }
    XYZim* getPointGridImage() const { return pointGridImage; }
    ImageInterface* getImageInterface() const { return imageInterface; }

    void setImageKind(int kind) { imageKind = kind; }
    int getImageKind() const { return imageKind; }
    void setThreeDrawWindow(void* window) { threeDWindow = window; }
    void* getThreeDrawWindow() const { return threeDWindow; }
    void setPointPickedCallback(PointPickedFunction f) { pointPicked = std::move(f); }
    void pickPoint(int column, int row) const;
    // The frame moves, never the view inside it.
    void moveWrapperTo(int x, int y);
    void getFrameLocation(int& x, int& y) const;
    void getFrameDimensions(int& width, int& height) const;
    void setBorderColor(int colourNumber);
    void setBorderColor(const QColor& colour) { borderColour = colour; }
    const QColor& getBorderColor() const { return borderColour; }
    void setOwnerNode(void* node) { ownerNode = node; }
    void* getOwnerNode() const { return ownerNode; }
    void setInformationText(const std::string& text) { information = text; }
    const std::string& getInformationText() const { return information; }
    // Turns the view to an image position (a target's column and row).
    void showImagePosition(int column, int row);
    int getShownColumn() const { return shownColumn; }
    int getShownRow() const { return shownRow; }
    BackingFrame* getFrame() const { return frame; }
    const char* getTitle() const { return title; }

    // The window and its frame shown, then raised.
    void showWindow();
    void raiseWindow();
    // Called when the user dismisses the window; the owner deletes it there.
    void setCloseHandler(std::function<void()> f) { closeHandler = std::move(f); }
    // True while the dismiss runs (it must then not be deleted at once).
    bool isClosing() const { return closing; }

    // ---- activation
    virtual void setTargetType(int type);
    virtual void activateWindow();
    virtual void activateButton();
    virtual void deActivateButton();

    // ---- ParentFunctions
    void dismiss() override;
    void baseDestroyed() override { frame = nullptr; }
    void activate() override { activateWindow(); }
    void setUpMenus() override;
    void resizeContents(int width, int height) override { resize(width, height); }
    void f1() override;
    int frameColourType() override { return 1; }

    // ---- Options2D
    void applyOptions(bool force) override;
    // The record's clipping into the scan image; true when anything changed.
    bool synchroniseClipping();

    // ---- scroll_c
    void toggleImageKind() override;
    void showZoomLevel() override;
    void setUpZoomControl() override;
    void activateView() override;
    bool isScanImage() const override { return scanImage != nullptr || bool(intensity); }
    bool isPointGridImage() const override { return pointGridImage != nullptr || pointGridValues != nullptr; }
    void setOverlayPixel(int index, int bit) override;
    void resizeWindow(int width, int height) override;
    void hideFrame() override;
    int getTargetType() override;
    void cycleTargetType() override;
    void setTitle(const QString& text) override;
    QRgb pixelColour(int index, int overlayByte, unsigned value) override;
    bool hasOwnPixelColour() const override { return pointGridImage != nullptr; }
    bool overlayColoursFixed() const override { return true; }
    double getIntensity(int index) override;
    // The scan's point at a source index, in the scan's frame or the world's
    // (through the scan node); ok false where the scan has none.
    Vector getLocalPoint(int index, bool& ok) override;
    Vector getWorldPoint(int index, bool& ok) override;
    bool hasWorldCoordinates() const override { return scanImage != nullptr && ownerNode != nullptr; }
    // The scanner's position, in the world's frame when world is set.
    Vector getScannerPosition(bool world) const;
    // The 3D window looks at the scan's point at a source pixel from just
    // behind the scanner.
    void pointDoubleClicked(const QPoint& sourcePixel) override;
    // The 3D window marks the scan's point under display point (x, y) and
    // the line to it from the scanner.
    void hoverAt(int x, int y) override;
    // The stored boxes become the image's partial boxes (source pixels); the
    // 3D window repaints.
    void refreshAfterEdit() override;
    // The grey range stretched over the values this window shows.
    void optimiseContrast() override;
    // The scan's targets (colour kind 0) and reference targets (kind 1).
    void drawCrosses() override;
    // The model window's annotations seen in this scan, as diamonds and
    // lines with their labels spread apart.
    void drawDiamonds() override;
    // The annotations changed: the window shows them again.
    void refreshAnnotations() { repaintArea(); }

    // The zoom texts the title bar offers.
    virtual QStringList zoomItems() const;
    // A zoom text picked in the title bar: the new scale is 1 / value.
    virtual void zoomPicked(const QString& text);

    // ---- a scan opened on its own (not from a model): its holder and file
    void setScanHolder(void* holder, const std::string& fileName)
    {
        scanHolder = holder;
        scanHolderFileName = fileName;
    }
    void* getScanHolder() const { return scanHolder; }
    const std::string& getScanHolderFileName() const { return scanHolderFileName; }

    // A console check of the scan's points round pixel (x, y): each of the
    // 5 x 5 pixels with its point and its angle to the centre pixel's point,
    // then " Pass " when no angle exceeds 0.6 radians, else " Fail ".
    using scroll_c::checkCentre;
    bool checkCentre(int x, int y);

    // The measuring line drawn over this image (owned by the 3D window that
    // shares it among its views); null when none.
    MeasuringLineDataT* measuringLine = nullptr;

    bool predictionPending = false;
    bool predictionDone = false;
    int inModelWindow = 0;
    int targetTypeOfWindow = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void* scanHolder = nullptr;
    std::string scanHolderFileName;
    static uint16_t shownPixel(void* window, void*, int x, int y);
    static uint16_t shownLevel(void* window, int which);
    void findFunctionLevels();
    twoDrawClass_c* parentWindow() const { return static_cast<twoDrawClass_c*>(getScrollParent()); }

    BackingFrame* frame = nullptr;
    WZCImage* scanImage = nullptr;
    XYZim* pointGridImage = nullptr;
    ImageInterface* imageInterface = nullptr;
    const uint16_t* pointGridValues = nullptr;
    std::vector<uint32_t> pointGridMask;
    PixelFunction intensity;
    PixelFunction range;
    uint16_t functionLevels[2][2] = {{0, 1}, {0, 1}};  // by kind: low, high
    int refreshes = 0;
    void* threeDWindow = nullptr;
    void* ownerNode = nullptr;
    PointPickedFunction pointPicked;
    QColor borderColour;
    std::string information;
    int shownColumn = -1;
    int shownRow = -1;
    char title[256] = {};
    std::function<void()> closeHandler;
    bool closing = false;

public:
    // 2D segmentation of the window's image and its targets
    ImageCore* segmentationImage() const;
    Segmentation2D& segmentationState();
    // Refused ("Segmentation is already active. ...") while a region is
    // chosen and no new partial box was drawn; else boundaries and a run.
    bool startSegmentation();
    bool findBoundaries(int n);
    // A line dragged across the image picks the region to fit (1 plane, 2
    // cylinder); only while segmentation is active.
    void selectRegion(int surfaceType);
    void overlayChanged(const uint8_t* overlay) override;
    // The line of selectRegion in source pixels; the default runs a nested
    // loop with a line widget on the drawing area. False: no line.
    using RegionLinePicker = std::function<bool(twoDrawClass_c& window, int& x1, int& y1, int& x2, int& y2)>;
    static void setRegionLinePicker(RegionLinePicker picker);
    bool segmentationActive = false;
    bool segmentationRegionChosen = false;
    // Locates the target at the record's image position by the window's
    // target code (0, 1 checkerboards, 2 in a fixed box, 3 flat, 4 sphere);
    // a named target joins the scan's list. A default record when nothing
    // was located.
    TargetPos findTargetNear(const TargetPos& record, int keepType, double size) override;
    TargetPos locateTargetInBox(const TargetPos& record, const PartialBox_c& box) override;
    // Fits a sphere of the sphere-target diameter to the surface under the
    // pixel and adds it to the model; false (nothing added) when no sphere
    // fits, so that no target is placed at the scanner.
    bool fitSphereAtPixel(int column, int row, Vector& centre);
    // Every calibration target located from two identified fixes; 0, or -1
    // to -6 for a refusal (no scan, already run, a fix not identified or
    // without a calibration datum).
    int automaticTargetFinder(const std::string& lhsName, const std::string& rhsName) override;
    // The shown scan's calibration targets (name -> datum image position and
    // elevation value) and whether automatic finding ran on it; both belong
    // to the scan, so every window on it sees them. Null / false without a
    // scan.
    TargetTable* calibrationTargets();
    bool automaticTargetsFound() const;
    // Reads a target calibration file into the shown scan's calibration;
    // then its identified targets are matched against the datums: none
    // matching is told ("No targets in the image matching the imported
    // targets"). The read's status (30 when read), 2 without a scan.
    int importTargetCalibration(const std::string& path);

private:
    std::unique_ptr<Segmentation2D> segmentation;
    // Measuring runs in the 2D windows
public:
    // The routine of a run: a pick's world point at display pixel (x, y).
    using MeasuringRoutine = Vector (*)(Vector& out, twoDrawClass_c* window, int x, int y);
    // One run over this window and the model's other 2D windows until
    // Escape (or an event of a window without a scan); 0 without a routine.
    int startLineMeasuring(MeasuringRoutine routine, int count);
    static bool measuringEvent(void* window, QObject* watched, int type, int detail, int x, int y);
    std::string pickMeasuringPoint(int x, int y, bool hover);
    std::string measuringKey(int key);
    std::string closeMagnifier();
    // The mean world point of the 5 x 5 source pixels round (sx, sy) that
    // lie in the image; the pixel's own point when none does.
    Vector averagedWorldPoint(int sx, int sy);
    // The source pixel under display point (x, y).
    void sourcePixelAt(int x, int y, int& sx, int& sy) const
    {
        bool clamped = false;
        get3Dpixel(x, y, sx, sy, clamped);
    }
    // The 3D window's measuring record (the windows' own without one).
    MeasuringLineDataT* measuringRecord();
    // The other 2D windows of the running measurement.
    static std::vector<twoDrawClass_c*>& measuringChildWindows();

private:
    twoDrawClass_c* measuringWindowOf(QObject* widget, bool& endRun);

    // Target identification with prediction, the context menu's target
    // finding and the crosses at located results
public:
    // A click in target mode: the target is named (the rename prompt) and
    // located, then the model's other targets are predicted into the scan.
    void idTarget(const TargetPos& record, int kind) override;
    // The same, answering whether a target was located and the model's
    // targets were at hand.
    bool identifyTarget(const TargetPos& record);
    // "&Find Target" on the one selected box: a plane in the model over the
    // box and a point at the checkerboard centre on it. Always 0.
    bool findTarget() override;
    bool hasTargetCalibration() const override;
    bool getTargetPairName(std::string& name) override;
    // The targets of the model (name -> target in model coordinates); false
    // when there is no single model to take them from. The default takes
    // the point targets of the window's own 3D window.
    using ModelTargetsSource = std::function<bool(twoDrawClass_c& window, TargetTable& targets)>;
    static void setModelTargetsSource(ModelTargetsSource source);
    // Source pixels of the latest location's results, marked with a red
    // cross when the view paints.
    std::vector<QPoint> resultCrosses;
    void markResult(const QPoint& source);
    void drawResultCrosses();
};

// The "Save Scan" command: the active 2D window's scan opened on its own is
// saved under its file name, else the active bubble viewer's; 1 when saved,
// 0 after a message ("This Function is only valid from a Single Image",
// "Please select a Scan to update" or the save's failure).
int fileSaveScan();

class AnnotationStore;
// A mark of an annotation in one scan: a diamond at a source pixel, or (line
// set) a line to a second one, with its label.
struct ScanAnnotationMark {
    QPoint at;
    QPoint to;
    bool line = false;
    bool selected = false;
    int kind = 0;
    std::string label;
};
// The marks of the store's shown annotations in the scan of that name:
// measurements (an end in the scan: a diamond labelled " start" or " end";
// both: also the line with its length), labelled annotations (category ": "
// label); an active one selected, with its point under its label.
// A tie-in is seen in every scan it keeps a placement for, at the pixel its
// point projects to (project: a world point to a source pixel, false when
// it falls outside); colour kind 0 once verified in that scan, else 1.
using ScanPointProjection = std::function<bool(const Vector& world, QPoint& pixel)>;
std::vector<ScanAnnotationMark> annotationMarksForScan(AnnotationStore& store, const std::string& scanName,
                                                       const ScanPointProjection& project = {});
// The marks of a measuring line in the window whose way points carry it as
// their frame: its first way point as " start", its last as " end", each
// with its point, and the line with its length when both lie in it; all
// unselected, colour kind 1.
std::vector<ScanAnnotationMark> measuringLineMarks(const MeasuringLineDataT& line, const void* window);

// A label's rectangle in source pixels; x or y -1 when not placed yet.
struct LabelRect {
    int x = -1, y = -1, w = 0, h = 0;
};
// Moves overlapping placed labels apart, a pass along x then one along y
// and so on (at most 100), each keeping inside the image; answers the
// passes run.
int spreadLabels(std::vector<LabelRect>& labels, int imageWidth, int imageHeight);

// The 2D window the main window's commands act on, or null.
extern twoDrawClass_c* activeTwoDrawWindow;
void deactivateActiveTwoDrawWindow();

// The main window's side of a 2D window shown active (activated) or
// inactive (another window activated, or this one closed): its 2D-window,
// scan-window and "Save Scan" actions follow. Installed by the program.
struct TwoDrawWindowHooks {
    void (*shownActive)(twoDrawClass_c* window, bool active) = nullptr;
    // A 2D window becoming active shows the active bubble viewer inactive
    // (the viewers sit above the 2D windows).
    void (*deactivateBubbleViewer)() = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const { return {SEAM_MEMBER(shownActive), SEAM_MEMBER(deactivateBubbleViewer)}; }
};
static_assert(sizeof(TwoDrawWindowHooks) == 2 * sizeof(void (*)()), "a new slot is listed in members()");
TwoDrawWindowHooks& twoDrawWindowHooks();
// The messages of the window ("Shouldn't be called on a child", ...).
using TwoDrawMessageFunction = int (*)(const char* text, int kind);
void setTwoDrawMessageFunction(TwoDrawMessageFunction f);
// A message of the window's commands, through that function.
void tellTwoDrawMessage(const char* text, int kind);
