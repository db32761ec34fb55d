#pragma once

#include "ClipOptions.h"
#include "ImageCore.h"
#include "scan/formats/LoadBox.h"
#include "scan/formats/ParameterRecord.h"
#include "scan/formats/RawLineBuffer.h"
#include "scan/masks/ImageMask.h"
#include "scan/scanner/ScannerSettingsFiles.h"
#include "scan/scanner/SensorModel.h"
#include "scan/support/ScanHooks.h"
#include "scan/targets/TargetPos.h"

#include <list>
#include "scan/formats/VxImage.h"
#include "scan/scanner/WZSpline.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QDataStream;
struct RawReadContext;

// The raw partial-load request: while enabled, a raw read decodes only
// `lineCount` lines from `firstLine`.
struct RawPartialLoad {
    uint8_t enabled = 0;
    int32_t firstLine = 0;
    int32_t lineCount = 0;
};

// The scan: one set-up's range and intensity images with the scanner's
// identity, pose, geometry, raw header, masks and targets, and its readers
// and writers.
class WZCImageCore : public SensorModel, public ClipOptions, public virtual ImageCore {
public:
    using ProjectionHook = bool (WZCImageCore::*)(float line, float row, float* point);
    using RangeHook = float (WZCImageCore::*)(int line, int row);
    using ValueHook = uint16_t (WZCImageCore::*)(int line, int row);

    // The flag names who constructs the shared image base; C++ always lets
    // the most derived class do it, so it is kept for the callers' sake.
    explicit WZCImageCore(bool constructVirtualBase = true);
    WZCImageCore(const WZCImageCore& other, bool constructVirtualBase = true);
    WZCImageCore& operator=(const WZCImageCore& other);
    ~WZCImageCore() override;

    // Sensor model slots.
    void setAxis(const Vector& v) override;
    void setStartAngle(double angle) override;
    void setGeometryValue(double value) override;

    // Scan slots.
    virtual void reduceResolution(int factor);
    virtual int loadScanFile(const std::string& path, LoadBoxList& boxes, bool headerOnly, int value);
    virtual int loadFile(const std::string& path, bool headerOnly, int value);
    virtual void updatePartials(LoadBoxList& boxes);
    virtual void printStatus();
    virtual int getScannerTypeName(std::string& text) const;
    virtual int getScannerType() const { return scannerType; }
    virtual bool setScannerType(int type);
    virtual bool checkAngularRange();

    void freeImageData(bool keepFlags);

    // ---- process-wide hooks and switches --------------------------------
    static void setMessageHook(ScanMessageHook hook) { scanHooks.message = hook; }
    static void setProgressBeginHook(ScanProgressBeginHook hook) { setScanProgressBegin(hook); }
    static void setProgressStepHook(ScanProgressStepHook hook) { setScanProgressStep(hook); }
    static void setProgressEndHook(ScanProgressEndHook hook) { setScanProgressEnd(hook); }
    static void setProgressPositionHook(ScanProgressCurrentHook hook) { setScanProgressCurrent(hook); }
    static void setProgressTextHook(ScanProgressTextHook hook) { setScanProgressText(hook); }
    static void setConverterVersion(uint32_t value);
    static uint32_t converterVersion();
    static void setLoadProgress(bool on);
    static bool loadProgress();
    static void setQuestionsEnabled(bool on);
    static bool questionsEnabled();
    static const std::string& currentFileName();

    // ---- this scan's own voice ----------------------------------------------
    // A scan the program reads or saves for its own ends (a probe of a
    // file's layout, a header read on a worker, pose updates the user has
    // already agreed to) is quiet: its questions count as answered yes and
    // its messages reach nobody; with quiet progress its reads step no
    // progress either. The state is this object's alone, so every other
    // scan, on this thread or any other, still speaks through the hooks.
    void setQuietMessages(bool on) { quietMessages = on; }
    void setQuietProgress(bool on) { quietProgress = on; }
    // Without questions, the in-place save of this scan's targets neither
    // asks before it updates the file nor tells that it cannot write it,
    // as with the process's questions turned off, for this scan alone.
    void setQuietQuestions(bool on) { quietQuestions = on; }
    bool messagesQuiet() const { return quietMessages; }
    bool progressQuiet() const { return quietProgress; }
    bool questionsQuiet() const { return quietQuestions; }
    // The message through the installed hook, or 1 unshown while quiet.
    int tell(const std::string& text, int kind) const;

    // ---- header parameters ------------------------------------------------
    int32_t getHeaderInt(int key, int32_t defaultValue) const;
    double getHeaderDouble(int key, double defaultValue) const;
    std::string getHeaderString(int key, const std::string& defaultValue) const;
    void getHeaderIntPair(int key, int32_t& first, int32_t& second) const;
    int getHeaderType(int key) const;
    const uint8_t* findParameter(int key) const;
    bool setHeaderParameter(int key, int32_t value);
    bool setHeaderParameter(int key, double value);
    bool setHeaderDouble(int key, double value) { return setHeaderParameter(key, value); }
    void printHeaderParameters();
    // Fills every parameter's texts from wzs.ini and answers one row per
    // parameter: key, name, unit, value text, description.
    bool formatHeaderParameters(std::vector<std::vector<std::string>>& table);
    static void printParameterRow(const std::vector<std::string>& row);
    void listHeaderKeys() const;
    std::string scanDateText() const;
    void parseHeaderBlock();
    const std::vector<uint8_t>& headerBlockBytes() const { return headerBlock; }
    int32_t getHeaderBlockLength() const { return headerBlockLength; }
    int32_t getHeaderTableEnd() const { return headerTableEnd; }
    const std::map<int16_t, ParameterRecord>& headerParameters() const { return parameters; }

    // ---- targets ------------------------------------------------------------
    TargetPos* insertTarget(const TargetPos& target, bool reference);
    TargetPos* findTarget(const std::string& name);
    TargetPos* findReferenceTarget(const std::string& name);
    void collectTargets(std::vector<TargetPos*>& list);
    void collectExtraTargets(std::vector<TargetPos*>& list);
    bool findDuplicateBaseName(std::string& out) const;
    bool resetTargetMarks();
    void clearScannerPose();
    void setScannerPose(const Vector& position, const Vector& orientation, bool recompute);
    TargetTable& getTargets() { return targets; }
    TargetTable& getReferenceTargets() { return referenceTargets; }
    TargetTable& getExtraTargets() { return extraTargets; }
    // The target list file (.tgt, a big-endian count and 164-byte records)
    // and its text listing (.asc): 28 written, 6 not writable, 8 without an
    // intensity image (no file). Each file is written whole or not at all.
    int saveTargetFile(const std::string& path);
    // saveTargetFile; once written the reference list becomes the target list.
    int exportCalibrationTargets(const std::string& path);
    void attachTargetsToListView(GenericListView* view);
    void attachTargetsToNode(RotVkNode* node);
    void attachTargetsToEntry(CompBrowserEntry* entry);
    void copyTargetList(std::list<TargetPos*>& list);
    void copyDerivedTargetList(std::list<TargetPos*>& list);

    // ---- masks -------------------------------------------------------------
    void addMask(ImageMask* mask);
    // A new mask of the scan with every pixel kept and active, visible as the
    // converted-scan reader restores a mask of its type (never the limit and
    // long-range types 12-15), so that saving and reloading changes no flag.
    static ImageMask* newScanMask(const char* name, int type, int width, int height);
    ImageMask* getImageMask(int type, bool forceNew) override;
    ImageMask* findMask(int type);
    bool hasMask(int type);
    std::vector<ImageMask*> masksOfType(int type);
    void rebuildDrawMask();
    // The source's masks in place of this scan's own (the source keeps
    // none), the combined mask rebuilt from them.
    void takeMasksFrom(WZCImageCore& source);
    void rebuildDrawMaskColumn(int column);
    void openAllMasks();
    void clearDeletionBit(int row, int line);
    void clearVolumeClipBit(int row, int line);
    void resetVolumeClip();
    void resetMask(int type) override;
    const std::vector<ImageMask*>& getMasks() const { return masks; }
    ImageMask& getDrawMask() { return drawMask; }
    const std::vector<ImageMask*>& getLongRangeMasks() const { return longRangeMasks; }
    const LoadBoxList& getLoadedBoxes() const { return loadedBoxes; }
    // How many long-range masks, from the first, keep the pixel.
    int longRangeCount(int row, int line) const;

    // ---- samples and lines -------------------------------------------------
    // getRange and getIntensity of lines x0..x1-1, rows y0..y1-1, read a
    // line at a time: element (x - x0) * (y1 - y0) + (y - y0). The lines are
    // left as they are (compressed lines stay compressed), so calls from
    // several threads are safe while nothing changes the scan.
    void readRangeIntensityBlock(int x0, int x1, int y0, int y1, double* range, double* intensity);
    uint16_t intensityAt(int line, int row) { return intensityImage.getPixel(line, row); }
    void setIntensityAt(int line, int row, uint32_t value) { intensityImage.setPixel(line, row, value); }
    uint16_t intensityAtIndex(int64_t index) { return intensityImage.getPixelByIndex(index); }
    void setIntensityAtIndex(int64_t index, uint32_t value) { intensityImage.setPixelByIndex(index, value); }
    uint32_t rangeAt(int line, int row);
    uint32_t correctedRangeAt(int line, int row);
    void compressLine(int line);
    void decompressLine(int line);
    VxImage& intensityImageRef() { return intensityImage; }
    VxImage& rangeImageRef() { return rangeImage; }
    VxImage& fineRangeImageRef() { return fineRangeImage; }
    VxImage& encoderImageRef() { return encoderImage; }
    std::vector<EncoderRecord>& encoderList() { return encoders; }

    int getSizeX() const override { return sizeX; }
    int getSizeY() const override { return sizeY; }
    void setSize(int x, int y)
    {
        sizeX = x;
        sizeY = y;
    }
    bool hasIntensity() const { return hasIntensityFlag != 0; }
    bool hasRange() const { return hasRangeFlag != 0; }
    bool hasEncoderImage() const { return hasEncoderImageFlag != 0; }
    bool hasFineRange() const { return hasFineRangeFlag != 0; }
    void setHasIntensity(bool on) { hasIntensityFlag = on ? 1 : 0; }
    void setHasRange(bool on) { hasRangeFlag = on ? 1 : 0; }
    void setHasEncoderImage(bool on) { hasEncoderImageFlag = on ? 1 : 0; }
    void setHasFineRange(bool on) { hasFineRangeFlag = on ? 1 : 0; }
    void setAuxFlagF(int32_t value) { auxFlagF = value; }
    void setDecodingFlag(uint8_t value) { decodingFlag = value; }
    int32_t rowStep() const { return rowStepValue; }
    int32_t filterBank() const { return filterBankValue; }
    bool getHeaderChanged() const { return headerChanged != 0; }
    void setHeaderChanged(bool on) { headerChanged = on ? 1 : 0; }
    int32_t getStatusCode() const { return statusCode; }
    // Why the last read could not read a block of the file (status 29): the
    // block and what it claims. Empty after any other outcome.
    const std::string& getReadFailure() const { return readFailure; }
    const uint8_t* displayLookupTable() const { return lookupTable; }

    // ---- status and dumps ----------------------------------------------------
    std::string dumpHeader();

    // ---- converted scan file ---------------------------------------------
    int readWzcFile(QDataStream& stream, LoadBoxList& boxes);
    int saveWzcFile(const std::string& path, bool targetsOnly, bool forceUpgrade);
    bool writeWzcStream(QDataStream& stream, LoadBoxList& boxes, int version);

    // ---- raw scan file -----------------------------------------------------------
    int readWzsFile(const std::string& path, double deadRegion);
    int decodeRawLines(std::istream& stream, double deadRegion, const std::string& path);
    // Compress range and intensity lines as soon as a raw read commits them.
    static void setCompressOnLoad(bool on);
    static bool compressOnLoad();

    // ---- elevation calibration and scan checks ---------------------------------
    std::string elevationCalibrationReport(bool force);
    static std::string diffListReport(const std::vector<float>& values);

    // ---- settings files and mapped views -----------------------------------------
    static void* mapScanFile(const std::string& fileName, uint32_t offset, uint32_t size, bool create,
                             bool readOnly);
    static void unmapScanFile(const std::string& fileName, void* base, uint32_t bytesToFlush);
    bool readWzsIni(bool fromHome);
    bool readCalIni(bool fromHome);
    const std::map<int32_t, ParameterDescription>& getParameterDescriptions() const { return parameterDescriptions; }

    // ---- partial loading and mixed pixels ------------------------------------
    bool loadPartialBoxes(LoadBoxList& requested, bool& loadAll, bool& newColumns);
    ImageMask* mixedPixelMask(float incidenceAngle, int votes, bool inverted, int firstLine, int firstRow,
                              int lastLine, int lastRow, bool showProgress);

    // ---- scan geometry -------------------------------------------------------
    float lineAzimuth(int line) const;
    float lineAzimuthUnwrapped(int line) const;
    float azimuthSweep() const;
    double rowAngleStep() const { return double(elevationDegreesPerCount) * rowStepValue; }
    // Degrees of elevation from one row to the next: a scan converted from a
    // point grid keeps its own step (its encoders give none), any other scan
    // its scanner's row step.
    double rowElevationStepDegrees() const;
    void azimuthRangeToLines(float start, float end, int& first, int& last) const;
    void azimuthRangeToLinesRounded(float start, float end, int& first, int& last) const;
    void azimuthRangeToLineSpan(float start, float end, int& first, int& count) const;
    bool pointOfPixel(int line, int row, float* point);
    float rowElevationCount(int line, int row) const;
    float pixelAzimuthCount(float line, int row) const;
    int32_t usableRows() const;
    void windowForSize(int line, int row, double size, int& columns, int& rows);
    Vector targetDirection(const std::string& name);
    int maskCodeAt(int line, int row);
    // 246 for a pixel that the combined mask hides and a clip mask (kind 7)
    // clears; else 0. The bubble writers mark such pixels.
    uint8_t kind7MaskCode(int column, int row);
    int clipCodeAt(int line, int row);
    // The raw line a column was decoded from: a two-sided scan's front and
    // back column of one line answer the same index.
    bool lineIndexOf(int column, int row, int& line) const;
    // Scanner model 1005: a pixel's mirror angle and azimuth (as
    // interpolatePoint answers them) corrected for a distance, as the unit
    // direction of the beam and as its point at that distance.
    Vector anglesToDirection(double elevation, double azimuth, double distance) const;
    Vector directionToPoint(double elevation, double azimuth, double distance) const;
    // The sensor model's fractional elevation offset, in rows.
    void setModelOffset(double fraction) { elevationRemainder = fraction; }
    double modelOffset() const { return elevationRemainder; }
    // The sensor model's point for an azimuth count, an elevation index, an
    // elevation offset in degrees and a range in metres.
    Vector& modelPoint(Vector& out, double azimuthCount, double elevationIndex, double offsetDegrees, double range);

    // ---- limiting, header values and geometry -----------------------------
    void limitRangeIntensity(uint8_t limitRange, int limitIntensity, uint8_t showProgress);
    // Limits a scan is to be limited by once loaded, as setLimits takes
    // them (limits stored with the scan win). While set, a whole load of a
    // converted scan judges its range and intensity images by them beside
    // the read of its masks, and the next limitRangeIntensity by the same
    // limits, without progress, applies those verdicts instead of reading
    // every line again. Dropped by dropLimitsAhead. With keepInflatedEvery
    // set, every such line from the first keeps the samples the judging
    // inflated it to, for a caller that reads those lines next.
    struct LimitsAhead {
        int intensityLow = 0, intensityHigh = 0, rangeNear = 0, rangeFar = 0;
        int keepInflatedEvery = 0;
    };
    void limitWhileLoading(const LimitsAhead& limits)
    {
        limitsRequested = limits;
        limitsRequestedSet = true;
    }
    void dropLimitsAhead();
    void applyScannerPose(bool recompute);
    bool storeScannerPose();
    double elevationOffsetFromTable() const;
    double lineRangeCorrection(int line) const;
    bool elevationCountAt(int column, int row, int32_t& count);
    static uint64_t freshElevationCacheStamp();
    bool interpolatePoint(float column, float row, double& elevation, double& azimuth);
    double beamHeight(int sample);
    int correctModelAngles(double azimuth, double elevation, double range, double& azimuthOut, double& elevationOut) const;
    int anglesToPoint(double azimuth, double elevation, double range, float* point) const;
    static bool sphericalToPoint(double range, double elevation, double azimuth, double& x, double& y, double& z);
    WZSpline* buildIntensitySpline();
    static uint16_t calibrateIntensity(uint16_t value, const WZSpline& spline, double range);
    bool pixelToRawSample(int column, int row, int& line, int& sample) const;
    int clampColumn(int i) const { return i < 0 ? 0 : std::min(i, sizeX - 1); }
    int clampRow(int i) const { return i < 0 ? 0 : std::min(i, sizeY - 1); }
    bool openConsoleLog(const std::string& fileName);
    bool closeConsoleLog();
    int firstMeasuredRow(int backHalf);
    int lastMeasuredRow(int backHalf);
    bool isWindowed() const;
    void setUseCalibrationFile(bool flag) { useCalibrationFile = flag ? 1 : 0; }
    float rangeThroughHook(int column, int row);
    static int answersOne() { return 1; }
    float getBubbleRangeScale() const { return bubbleParams.getBubbleRangeScale(); }
    int getBubbleVersion() const { return bubbleParams.getBubbleVersion(); }
    void buildDisplayLookupTable();
    // The display table made a straight ramp from the low to the high
    // fraction of the drawn pixels' intensities; false when they span no
    // more than one value.
    bool stretchDisplayLookupTable(double lowFraction, double highFraction);

    // ---- scanner-type pixel hooks ----------------------------------------------
    bool standardProjection(float a, float b, float* point);
    bool fineProjection(float a, float b, float* point);
    bool coarseProjection(float a, float b, float* point);
    bool extendedProjection(float a, float b, float* point);
    bool legacyExtendedProjection(float a, float b, float* point);
    bool encoderProjection(float a, float b, float* point);
    float standardRange(int a, int b);
    float extendedCountRange(int a, int b);
    float fineRange(int a, int b);
    float extendedRange(int a, int b);
    float encoderRange(int a, int b);
    uint16_t standardValue(int a, int b);
    uint16_t correctedValue(int a, int b);
    uint16_t splineValue(int a, int b);
    uint16_t rawValue(int a, int b);
    static float defaultIntensityCorrection(double d);

    // ---- image-core operations -------------------------------------------------
    std::string getHeaderText() override { return dumpHeader(); }
    int getImageFormat() const override { return 1; }
    uint16_t* getIntensityArray() override { return nullptr; }
    uint16_t* getRangeArray() override { return nullptr; }
    int isValid(int row, int column) override { return drawMask.testPixel(row, column); }
    uint64_t validityStamp() override { return drawMask.changeStamp(); }
    bool getPointDouble(int line, int row, Vector& point) override;
    bool getPointByIndex(int64_t index, FloatVector& point) override;
    bool getPoint(int line, int row, float* point) override;
    bool getPointAt(float line, float row, float* point) override;
    bool hasRangeData() const override { return hasRange(); }
    bool hasIntensityData() const override { return hasIntensity(); }
    bool hasPointData() const override { return hasRange(); }
    uint16_t getIntensity(int line, int row) override { return intensityAt(line, row); }
    uint16_t getIntensityAt(int64_t index) override { return intensityAtIndex(index); }
    uint16_t getCorrectedIntensity(int line, int row) override;
    uint16_t getCorrectedIntensityAt(int64_t index) override;
    double getRange(int line, int row) override { return rangeThroughHook(line, row); }
    void autoContrast(int) override {}
    float getColumnAzimuth(int column) override { return lineAzimuth(column); }
    double getRowAngleStep() const override { return rowAngleStep(); }
    bool hasScannerPose() const override { return poseSet != 0; }
    Vector getScannerPosition() const override { return poseSet ? scannerPosition : Vector(); }
    Vector getScannerOrientation() const override { return poseSet ? scannerOrientation : Vector(); }
    float getAzimuthSpan() override { return azimuthSweep(); }
    void clearPartialBoxes() override {}
    int getPartialBoxCount() const override { return 1; }
    void resetMasks() override { openAllMasks(); }
    ImageMask* maskMixedPixelsInBox(float angle, int votes, int visible, int x0, int y0, int x1, int y1,
                                    int progress) override
    {
        return mixedPixelMask(angle, votes, visible != 0, x0, y0, x1, y1, progress != 0);
    }
    // Mixed pixels over the whole scan (the modelling program's image-core
    // slot), by range through maskMixedPixelsByRange.
    void maskMixedPixels(float angle, int votes, int visible) override;
    // Range-only mixed-pixel masking of the window c0..c1, r0..r1 into the
    // mixed-pixel mask (reset first), then the border rule and the combined
    // mask rebuilt.
    virtual void maskMixedPixelsByRange(int c0, int r0, int c1, int r1, float angle, int votes, int visible);
    bool getPointD(int line, int row, Vector& point) override;
    bool computePoint(int line, int row, float* point) override { return pointOfPixel(line, row, point); }
    bool pixelPoint(int line, int row, float* point) override;
    // A scan converted from a point grid (scanner type -1): its pixels hold
    // the angles of their own points, its line encoders only a nominal
    // azimuth and no elevation step.
    bool keepsPointAngles() const { return scannerType == -1; }
    double getNominalColumnAzimuth(int column) override { return lineAzimuthUnwrapped(column); }
    void deletePixel(int row, int column) override { clearDeletionBit(row, column); }
    void clipPixel(int row, int column) override { clearVolumeClipBit(row, column); }
    void clearVolumeClip() override { resetVolumeClip(); }
    void syncMaskColumn(int column) override { rebuildDrawMaskColumn(column); }
    void syncMasks() override { rebuildDrawMask(); }
    ImageMask* findImageMask(int type) override { return findMask(type); }
    bool hasImageMask(int type) override { return hasMask(type); }

    // ---- fields ------------------------------------------------------------------
    std::string titleString;
    int32_t scannerID = 0;
    uint32_t ConvertedWith = 0;
    int32_t scannerModelCode = 1;

    int32_t statusCode = 30;
    std::string readFailure;
    int32_t fileEndian = 999;
    int32_t wzcVersionNumber = 2;
    int32_t versionRead = 0;
    uint8_t wholeScanLoaded = 0;
    uint8_t headerOnly = 0;
    uint8_t verbose = 0;
    uint8_t headerChanged = 0;

    int32_t poseSet = 0;
    Vector scannerPosition;
    Vector scannerOrientation;

    float elevationOffset = 0.0f;
    float remainderElevationOffset = 0.0f;
    float elevationVelocity = 0.0f;
    float startAngle = 0.0f;
    int32_t rangeCorrected = 0;
    float rangeOffsetDelta = 0.0f;
    float headerValue425 = 0.0f;
    float headerValue410 = 0.0f;
    double headerValue428 = 0.0;
    double headerValue427 = 0.0;
    float sensorCorrection[4] = {0, 0, 0, 0};

    int32_t sizeX = 0;
    int32_t sizeY = 0;
    int32_t rowsPerRevolution = 0;
    int32_t headerKey3Value = 5;
    int32_t headerKey20Value = 0;
    int32_t headerKey22Value = 0;
    float azimuthDegreesPerCount = 0.01f;
    float elevationDegreesPerCount = 0.018f;
    float headerKey45Angle = 0.0f;
    int32_t lineStep = 1;
    int32_t rowStepValue = 1;
    int32_t filterBankValue = 0;
    int32_t azimuthCountsPerRevolution = 36000;
    int32_t elevationCountsPerRevolution = 20000;
    float azimuthCountsPerLine = 0.0f;
    int32_t columnDecimation = 1;
    float oneSidedScan = 0.0f;
    float edgeFactor = 1.0f;
    float azimuthAngularStep = 0.005f;
    float elevationAngularStep = 0.005f;
    uint8_t useCalibrationFile = 0;
    int32_t rowLimits[4] = {0, 0, 0, 0};

    int32_t hasIntensityFlag = 0;
    int32_t hasRangeFlag = 0;
    int32_t hasEncoderImageFlag = 0;
    int32_t hasFineRangeFlag = 0;
    float extraImages = 0.0f;
    float lineStatsPresent = 0.0f;
    uint8_t lineStatisticsByte = 0;

    int32_t offsetCorrection = 1;
    int32_t auxIntA = 1;
    int32_t auxIntB = 1;
    float rangeScale = 0.0f;
    float auxFloatB = 0.0f;
    float auxFloatH = 0.0f;
    float auxFloatI = 0.0f;
    int32_t auxFlagD = 0;
    int32_t auxFlagE = 1;
    int32_t auxFlagF = 1;
    int32_t auxFlagG = 0;

    double modelTable[27] = {};
    uint8_t modelTableValid = 0;
    uint8_t limitMasksCreated = 0;
    uint8_t legacyGeometry = 0;
    int32_t scannerType = 0;
    BubbleParams bubbleParams;
    // The fraction of a row by which the elevation offset exceeds whole rows.
    double elevationRemainder = 0.0;
    // Where the file that was read keeps its encoder list (0: none).
    int32_t encoderListOffset = 0;

    // Set by the scan processor before a raw load.
    RawPartialLoad rawPartialLoad;
    float deadRegionDegrees = 24.0f;
    // Texts of header keys 511 and on, and header keys 450-453.
    std::vector<std::string> parameterTexts;
    int32_t headerKeys450[4] = {0, 0, 0, 0};

    // Header key 1 of scans built from point grids.
    static constexpr int alderDataTypeCode = 900;

protected:
    void copyFrom(const WZCImageCore& other, bool assignment);
    void resetHeaderBlock();
    bool headerHasRoom(int units) const;
    uint8_t* entryBytes(int offset);
    template <typename T> bool storeHeaderParameter(int key, T value);
    void computeAzimuthCountsPerLine(bool firstVersion);
    void readScanGeometry(QDataStream& stream);
    void loadModelTable();
    int readWzcVersion1(QDataStream& stream);
    int readWzcVersion2(QDataStream& stream, LoadBoxList& boxes);
    int finishRead();
    bool writeTargetArea(QDataStream& stream, int version);
    bool readTargetArea(QDataStream& stream, int version);
    bool readEncoderList(QDataStream& stream, bool append);
    bool readMasks(QDataStream& stream, int version);
    bool checkHeaderSizes(QDataStream& stream) const;
    bool updateTargetsInPlace(const std::string& path, int version, bool withVolumeMasks);
    void failRead(int code);
    // Status 29 with the reason kept for the message.
    int refuseUnreadableBlock(const std::string& reason);
    void appendMissingLimitMasks();
    void initDrawMask(const char* name);
    void progressStep();
    bool progressBegin(const std::string& text, int total);
    void progressEnd();
    int readRawHeader(RawReadContext& c);
    int readRawGeometry(RawReadContext& c);
    int readRawLine(RawReadContext& c);
    int decodeClassicLines(RawReadContext& c);
    int finishRawRead(RawReadContext& c);
    void commitRawColumn(RawReadContext& c, int column, bool back, bool withEncoder);
    void setUpRawMasks(RawReadContext& c, bool longRange);

    std::vector<uint8_t> headerBlock;
    int32_t headerBlockLength = 8192;
    int32_t headerTableEnd = 0;
    std::map<int16_t, ParameterRecord> parameters;
    std::map<int32_t, ParameterDescription> parameterDescriptions;

    std::vector<EncoderRecord> encoders;
    std::vector<ImageMask*> masks;
    ImageMask drawMask;
    std::vector<ImageMask*> longRangeMasks;
    LoadBoxList loadedBoxes;

    TargetTable targets;
    TargetTable referenceTargets;
    TargetTable extraTargets;

    VxImage intensityImage;
    VxImage rangeImage;
    VxImage encoderImage;
    VxImage fineRangeImage;

    uint8_t lookupTable[1024] = {};
    std::vector<float> correctionTable;
    int32_t progressCounter = 0;
    uint8_t progressShown = 0;
    bool quietMessages = false;
    bool quietProgress = false;
    bool quietQuestions = false;
    std::ofstream logStream;
    std::unique_ptr<WZSpline> calibrationSpline;

    ProjectionHook projectionHook = nullptr;
    ValueHook valueHook = nullptr;
    RangeHook rangeHook = nullptr;

    // Which encoders a thread's summed elevation counts of a column came
    // from: a new value whenever this scan's encoders are loaded or freed.
    uint64_t elevationCacheStamp = freshElevationCacheStamp();
    uint8_t decodingFlag = 0;
    int savedStdout = -1;

    // ---- target calibration ---------------------------------------------------
public:
    // The scan's target calibration: where each target lay in the scan the
    // calibration was taken from (image position and elevation value), by
    // name, read from a target file (readTargetCalibration). Two identified
    // fixes of a pair locate all others from it.
    TargetTable& getCalibrationTargets() { return calibrationTargets; }
    const TargetTable& getCalibrationTargets() const { return calibrationTargets; }
    const TargetPos* findCalibrationTarget(const std::string& name) const;
    bool hasTargetCalibration() const { return !calibrationTargets.empty(); }
    // The pair of fixes the calibration is located from: the first name
    // (in name order) whose ".1" and ".2" both have datums. False without.
    bool getTargetPairName(std::string& name) const;
    // Replaces the calibration by the records of a target file (as the
    // calibration export writes it). 30 when read; 2 when it cannot be
    // opened, 4 when it is damaged (the calibration is then unchanged).
    int readTargetCalibration(const std::string& path);
    // Set once automatic identification from the calibration ran.
    bool automaticTargetsFound() const { return automaticTargetsFoundFlag; }
    void setAutomaticTargetsFound(bool found) { automaticTargetsFoundFlag = found; }

private:
    TargetTable calibrationTargets;
    bool automaticTargetsFoundFlag = false;

    // The verdicts a load gathers for limitWhileLoading, on a thread of
    // their own until finishLimitsAhead.
    struct GatheredLimits;
    struct GatheredLimitsDeleter {
        void operator()(GatheredLimits* gathered) const;
    };
    void startLimitsAhead(bool wholeLoad);
    void finishLimitsAhead();
    LimitsAhead limitsRequested;
    bool limitsRequestedSet = false;
    std::unique_ptr<GatheredLimits, GatheredLimitsDeleter> gatheredLimits;
};
