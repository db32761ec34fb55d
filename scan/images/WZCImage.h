#pragma once

#include "scan/images/CartImage.h"
#include "ImageInterface.h"
#include "scan/support/ScanStatusCode.h"
#include "PartialBox.h"
#include "scan/masks/SubMask.h"
#include "WZCImageCore.h"

#include "core/List.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QByteArray;
class QDataStream;

// One loaded scan: the scan file object joined with the image interface,
// with its overview grid, partial boxes, clouds and the image-level
// operations (exports, masking, display, geometry, targets, drawing).
class WZCImage : public WZCImageCore, public ImageInterface {
public:
    WZCImage();
    // Takes over the other image's display set-up and masks, not its scan data.
    explicit WZCImage(const WZCImage& other);
    WZCImage& operator=(const WZCImage&) = delete;
    ~WZCImage() override;

    // ---- hooks ---------------------------------------------------------------
    static void setProgressBeginHook(ScanProgressBeginHook hook) { WZCImageCore::setProgressBeginHook(hook); }
    static void setProgressStepHook(ScanProgressStepHook hook) { WZCImageCore::setProgressStepHook(hook); }
    static void setProgressTextHook(ScanProgressTextHook hook) { WZCImageCore::setProgressTextHook(hook); }
    static void setProgressEndHook(ScanProgressEndHook hook) { WZCImageCore::setProgressEndHook(hook); }
    static void setProgressPositionHook(ScanProgressCurrentHook hook) { WZCImageCore::setProgressPositionHook(hook); }
    static void setMessageHook(ScanMessageHook hook) { scanHooks.message = hook; }
    // The modelling program labels its grey pictures with their file name.
    static void setLabelPictures(bool on) { labelPictures = on; }
    // Atomic: pictures are made on the batch's workers.
    static inline std::atomic<bool> labelPictures = false;
    // Writes the text, a blank and the kind on standard output; answers 1.
    static int defaultMessageHook(const char* text, int kind);

    // ---- scan slots ------------------------------------------------------------
    int loadScanFile(const std::string& path, LoadBoxList& boxes, bool noDisplay, int rawParameter) override;
    int loadFile(const std::string& path, bool noDisplay, int rawParameter) override;
    void updatePartials(LoadBoxList& boxes) override;
    void printStatus() override;
    int getScannerType() const override { return WZCImageCore::getScannerType(); }
    bool checkAngularRange() override;
    virtual int appendPartialBoxes(List<PartialBox>& list);

    // ---- image interface -------------------------------------------------------
    int loadScanFile(const std::string& path, int, int noDisplay, int rawParameter) override;
    int loadFile(const std::string& path, int noDisplay, float rawParameter) override;
    bool isOperationSuccessful() const override { return lastStatus == ScanOperationSuccessful; }
    void setScannerPose(const Vector& position, const Vector& orientation, bool recompute) override
    {
        WZCImageCore::setScannerPose(position, orientation, recompute);
    }
    void getSelectionBox(int& x0, int& y0, int& x1, int& y1) override;
    void getPanoramaExtent() override;
    int saveScanFile(const std::string& path, int a, int b) override;
    void getValidPoint(int column, int row, float* out) override;
    void getPointInRange(int column, int row, double nearLimit, double farLimit, float* out) override;
    int setLimits(int intensityLow, int intensityHigh, int rangeNear, int rangeFar) override;
    // loadFile, then, when the scan was read, setLimits with these limits:
    // the same scan as the two calls give, its images judged by the limits
    // beside the rest of the load. With keepInflatedEvery, every such line
    // from the first keeps the samples that judging inflated, for a caller
    // that reads those lines next (a bubble's first walk).
    int loadFileAndLimit(const std::string& path, bool noDisplay, int rawParameter, int intensityLow,
                         int intensityHigh, int rangeNear, int rangeFar, int keepInflatedEvery = 0);
    void setNote(const std::string& text) override { noteText = text; }
    const std::string& getNote() const { return noteText; }
    int getOverviewCellSize() const override { return overviewCellSize; }
    void removeTarget(const std::string& name) override;
    bool addTarget(const TargetPos& target) override;
    void relabelTarget(const std::string& name, const std::string& label) override { relabelTargetChecked(name, label); }
    bool relabelTargetChecked(const std::string& name, const std::string& label);
    void clearTargets() override;
    void clearReferenceTargets() override;
    bool hasTargets() const override;
    bool collectTransformedTargets(const TargetTable& a, TargetTable& b, const double* m) override;
    void flagTarget(const std::string& name) override { flagTargetEntry(name); }
    TargetPos* flagTargetEntry(const std::string& name);
    void setTargetUsed(const std::string& name, bool flag) override { setTargetUsedChecked(name, flag); }
    bool setTargetUsedChecked(const std::string& name, bool flag);
    void copyTargetsTo(TargetTable& table) override;
    int countUsedTargets() const override;
    TargetTable* getTargetTable() override { return &getTargets(); }
    int setPoseAndSave(const std::string& path, const Vector& position, const Vector& orientation) override;
    void reservedSlot30() override {}
    bool getPixelRay(int column, int row, Vector& nearPoint, Vector& farPoint) override;
    std::vector<std::string> listLinkedScans() const override;

    // ---- image core --------------------------------------------------------------
    void autoContrast(int flag) override;
    bool hasScannerPose() const override { return WZCImageCore::hasScannerPose(); }
    Vector getScannerPosition() const override { return WZCImageCore::getScannerPosition(); }
    Vector getScannerOrientation() const override { return WZCImageCore::getScannerOrientation(); }
    void clearPartialBoxes() override;
    int getPartialBoxCount() const override { return partialBoxes.length(); }
    int saveIntensityPng(const std::string& path) override;
    bool getPointD(int column, int row, Vector& point) override;
    bool computePoint(int column, int row, float* point) override;
    bool findNearestTarget(float radius, TargetPos& target) override;
    int getFirstPartialBox(int& x0, int& y0, int& x1, int& y1) override;
    void maskMixedPixels(float angle, int maxNeighbours, int visible) override;

    // ---- scan image (Part of the class itself) -----------------------------------
    PartialBox* addPartialBox(int x0, int y0, int x1, int y1);
    // A new box whose display grid is set up at once over the same columns
    // and rows, a cell a pixel, from the scan's points: masks made over the
    // box read their points through that grid.
    PartialBox* addPartialBoxWithGrid(int x0, int y0, int x1, int y1);
    // The box's display grid over its columns and rows in cells of step x
    // step pixels, filled from the scan's points and the display's greys.
    CartImage& setUpBoxGrid(const PartialBox* box, int step);
    // Removes the boxes carrying the volume mark, with their grids; how many went.
    int removeVolumeBoxes();
    int appendUnprocessedBoxes(List<PartialBox>& list);
    int countActiveClouds() const;
    const CartImage* findPartialInfo(const SubMask& cloud) const;
    int isInside(int row, int column) const;
    Vector printPoint(int column, int row);
    // The scan's header information: every header line in full, else the
    // scan's identity up to its size (scanner, versions, title, size).
    std::string scanInformation(bool full);
    // The masks of the converted scan file in place of this scan's own, when
    // it holds a scan of this size: ScanRead; otherwise the load's status, or
    // ScanLengthMismatch for a scan of another size, and the masks unchanged.
    int readMaskSet(const std::string& path);
    // Encoder count of scan line i / 100 (degrees); -1 outside the records.
    float recordAzimuth(int i) const;
    float firstLineAzimuth() const { return recordAzimuth(0); }
    float middleLineAzimuth() const { return recordAzimuth(int(encoders.size() / 2) - 2); }
    int isValidAt(int row, int column) { return isValid(row, column); }
    uint16_t intensityAt(int column, int row) { return getIntensity(column, row); }
    uint16_t correctedIntensityAt(int column, int row) { return getCorrectedIntensity(column, row); }
    bool writeScanStream(QDataStream& stream, LoadBoxList& options);
    int writePoseToRawScan();
    void copyScanState(const WZCImage& other);
    void resetImageState();
    static Node<PartialBox>* listNext(Node<PartialBox>* node);
    // The grid drawn for a partial box (created on first use).
    CartImage& gridOfBox(const PartialBox* box);
    const CartImage* findGridOfBox(const PartialBox* box) const;

    // ---- point exports ---------------------------------------------------------------
    int exportAscii(const std::string& path, int writerOption);
    int writeAsciiPoints(std::ostream& out, const double* matrix, int activeClouds, int writerOption);
    int exportSimpleScan(const std::string& path);
    int writeSimpleScanPoints(const std::string& path, const double* matrix);
    int writePtxFile(std::ostream& out, const double* matrix, int step);
    void writePtxColumns(std::ostream& out, int firstColumn, int columns, int firstRow, int rows, int step,
                         const char* invalidLine, int progressBase, int progressTotal, int progressEvery);
    // Writes a PTX file through a temporary beside it; 1 written, 6 not.
    int exportPtx(const std::string& path, const double* matrix, int step);

    // ---- mask operations ---------------------------------------------------------------
    int thinForRegistration(const FloatVector& lower, const FloatVector& upper, float cellSize);
    void countUnmaskedPixels();

    // ---- intensity display ---------------------------------------------------------------
    int writeHistogram();
    int writeHistogram(const std::string& path);
    uint8_t* subsampleImage(int factor);
    bool markMaskKind(int type, int columns, int rows, uint8_t code);
    uint8_t mixedPixelCode(int column, int row, bool anyVisibility);
    uint8_t pixelMaskCode(int column, int row);
    const uint8_t* getMaskCodeImage() const { return maskCodeImage.get(); }
    int getMaskCodeFactor() const { return maskCodeFactor; }

    // ---- scan geometry ---------------------------------------------------------------------
    bool pointFromRange(int column, int row, float* out, double rawRange);
    bool pointFromRangeD(int column, int row, Vector& out, double rawRange);
    bool pointFromModel(int column, int row, Vector& out);
    bool getTransform(double* m) const;
    bool projectToAngles(const Vector& p, int& column, int& row);
    TargetPos* projectToPixel(TargetPos* target);
    // The pixel a point of the scan's own frame projects to; false, leaving
    // column and row alone, for the scanner's own position and for a point
    // whose pixel lies outside the image.
    bool pointToPixel(const Vector& p, int& column, int& row);
    bool projectToPixelRounded(const Vector& d, int& column, int& row, double a0, double a1);
    bool isPointVisible(const TargetPos& target, double tolerance);
    bool windowLeavesImage(int x, int y, int c) const;
    double getOverlap();
    void getAzimuthRange(bool ownTurnRule, double& start, double& end, int& startLine, int& stopLine,
                         int& endLine) override;
    // Rows by which the back half of a two-sided scan lies off its front
    // half: the elevation offset in whole rows; 0 for a one-sided scan.
    int getRowOffset() const;
    void getPanoramaExtent(bool wide, double& start, double& end, int& columns, int& rows, int& halfWidth);
    bool getPixelRay(int column, int row, Vector& nearPoint, Vector& farPoint, double& azimuth,
                     double& elevation, double& range, int& line);
    void interpolatePixel(double x, double y, const int cell[4], Vector& out, double& intensity);
    double elevationOfRow(int column, int row) const;
    double azimuthOfColumn(int column) const;

    // ---- targets ------------------------------------------------------------------------------
    int loadTargetFile(const std::string& path, bool stored);
    // Reads a target file held in memory: a big-endian count and that many
    // 164-byte records. False when the count does not match the bytes or a
    // record is damaged; the records read before stay in `out`.
    static bool readTargetFileBytes(const QByteArray& bytes, std::vector<TargetPos>& out);
    // Reads the target file at `path` into `out`: ScanOperationSuccessful,
    // or ScanCannotOpen / ScanLengthMismatch (too large, miscounted or
    // damaged), each told through the scan message hook.
    static int readTargetFileRecords(const std::string& path, std::vector<TargetPos>& out);
    static QByteArray targetFileBytes(const TargetTable& table);
    int loadTargets(const std::string& path) { return loadTargetFile(path, true); }
    // The plain target file: count and records of the target table, no
    // listing (the modelling program's saveTargetFile writes both).
    int writeTargetFile(const std::string& path);
    int saveTargetsIfWritten(const std::string& path);
    bool addShiftedTargets(Vector v);
    bool getUsedTargetPositions(int& count, Vector*& positions);
    bool fitTargetPlane(const int pixel[2], Vector& normal, double& offset, double radius);
    bool growRegion(const int pixel[2], std::vector<Vector>& points, double distance);
    static std::vector<std::pair<int, int>> ringOffsets(int r);
    TargetTable& getStoredTargets() { return getExtraTargets(); }

    // ---- drawing ----------------------------------------------------------------------------
    void drawInView(int step, int mode, bool withOverview, int style);
    // The marks of the scan's targets alone, none of its points.
    void drawTargetCrosses();
    static void drawTargetCross(const FloatVector& p, bool marked);

    // ---- fields ------------------------------------------------------------------------------
    int32_t lastStatus = 0;
    CartImage overviewGrid;
    intptr_t overviewSource = 0;
    int32_t overviewCellSize = 32;
    List<PartialBox> partialBoxes;
    List<SubMask> clouds;
    std::unique_ptr<uint8_t[]> maskCodeImage;
    int32_t maskCodeFactor = 0;
    int32_t selectionBox[4] = {0, 0, 0, 0};
    uint8_t progressOwned = 0;

    // Scan-file state this class keeps until the core carries it.
    std::string noteText;
    uint8_t cartesianPoints = 0;
    uint8_t noOverlap = 0;
    double panoramaParameter = 0.0;
    uint8_t modelFlag = 0;
    uint8_t rowShift = 1;
    int32_t panoramaColumns = 0;
    int32_t panoramaRows = 0;
    // The display limits drawing uses: the intensity pair, or the range pair
    // for a scan without intensity.
    int32_t* limitLow = nullptr;
    int32_t* limitHigh = nullptr;

private:
    void chooseOverviewSource();
    void setupOverviewGrid();
    std::map<const PartialBox*, std::unique_ptr<CartImage>> boxGrids;
};
