#pragma once

#include "ImageCore.h"
#include "PartialBox.h"
#include "scan/formats/XYZimHeader.h"
#include "scan/masks/ImageMask.h"
#include "scan/masks/SubMask.h"

#include "core/List.h"
#include "core/Vector.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

class PixelBitSet;

// A sorted list of pixel indices that the grid's visitors walk.
struct IndexList {
    int32_t count = 0;
    int32_t* indices = nullptr;

    void clear()
    {
        count = 0;
        indices = nullptr;
    }
    void release()
    {
        delete[] indices;
        indices = nullptr;
    }
    bool resize(int n);
    void boundingBox(int width, int& column0, int& row0, int& columns, int& rows) const;
};

// The message hook of the point grids: kind 0 notice or error, 1
// information, 3 yes/no question (non-zero answer = yes).
using PointGridMessageHook = int (*)(const char* text, int kind);
void setPointGridMessageHook(PointGridMessageHook hook);
PointGridMessageHook pointGridMessageHook();
int pointGridDefaultMessageHook(const char* text, int kind);
// Its progress goes through the scan library's hooks (setScanProgressBegin ...).
// The word that point grid file names carry.
const char* pointGridFileWord();

// A regular grid of rows x columns whose every pixel holds one Cartesian
// point, with optional 16-bit intensity and range images of the same size,
// typed masks, clouds and partial boxes. Pixel (column, row) is at index
// column + row * width in every array.
class XYZim : public MyNode<XYZim>, public virtual ImageCore {
public:
    using PixelOperation = void (XYZim::*)(int index);
    using ListedPixelOperation = void (XYZim::*)(int index, int position);

    explicit XYZim(bool constructVirtualBase = true);
    XYZim(const XYZim& other);
    XYZim& operator=(const XYZim&) = delete;
    ~XYZim() override;

    void copyWindowOf(XYZim& source);
    // Empties the grid and gives it zeroed images of width x height, the
    // present flags set as asked, a full combined mask and status 0 (for
    // readers of other formats); false (status 16) when memory is short.
    bool allocateGrid(int width, int height, bool intensity, bool range, bool pointArray);
    void releaseData();

    // State and names.
    bool isLoaded() const { return status == 0; }
    int getStatus() const { return status; }
    bool setName(const std::string& path);
    const char* getName() const { return gridName; }
    int getSpare() const { return spare; }
    int getFileByteOrder() const { return fileByteOrder; }
    static std::string fileNamePart(const std::string& path);
    static int returnCount(int count, int) { return count; }

    // Windows and boxes.
    void getWindow(int& c0, int& r0, int& c1, int& r1) const;
    void setWindow(int c0, int r0, int c1, int r1);
    void addPartialBox(int c0, int r0, int c1, int r1);
    void appendPartialBoxes(List<PartialInfo_c>& list) const;
    int countActiveClouds() const;

    // Points and samples.
    Vector getPointVector(int column, int row) const;
    Vector getPointVectorAt(int64_t index) const;
    float* getPointArray() { return points; }
    uint16_t getRangeSample(int column, int row) const { return rangeImage[column + int64_t(row) * width()]; }
    uint16_t getRangeSampleAt(int64_t index) const { return rangeImage[index]; }
    uint16_t* getLineIntensityArray() { return lineIntensityImage; }
    Vector lowestPointOfFirstColumn() const;
    Vector lowestPointOfLastColumn() const;
    void getAngularExtent(double& start, double& span, double& standOff, double& ambiguity) const;
    Vector* getPointWindow(int column, int row, int k, int m);
    Vector* getPointWindowStepped(int step, int column, int row, int k, int m);
    int16_t* getRangeWindow(int column, int row, int k, int m);
    void* getSelectionBuffer(int, int, int) { return selectionBuffer; }
    double* intensityToDouble(const uint16_t* values);
    int16_t* doubleToShort(const double* values);
    double* zValues(const Vector* values);
    double* pointRanges(const float* xyz);
    bool convertPointsToFloat();
    int width() const { return header.SizeXY[0]; }
    int height() const { return header.SizeXY[1]; }
    int64_t pixelCount() const { return int64_t(width()) * int64_t(height()); }

    // ImageCore operations.
    std::string getHeaderText() override { return getHeaderText(false); }
    std::string getHeaderText(bool indent);
    int getImageFormat() const override { return 2; }
    int getSizeX() const override { return header.SizeXY[0]; }
    int getSizeY() const override { return header.SizeXY[1]; }
    uint16_t* getIntensityArray() override { return intensityImage; }
    uint16_t* getRangeArray() override { return rangeImage; }
    int isValid(int row, int column) override { return drawMask.testPixel(row, column); }
    uint64_t validityStamp() override { return drawMask.changeStamp(); }
    bool getPointDouble(int column, int row, Vector& v) override;
    bool getPointByIndex(int64_t index, FloatVector& point) override;
    bool getPoint(int column, int row, float* point) override;
    bool hasRangeData() const override { return header.RangeImagePresent != 0; }
    bool hasIntensityData() const override { return header.IntensityImagePresent != 0; }
    bool hasPointData() const override { return header.XYZImagePresent != 0; }
    uint16_t getIntensity(int column, int row) override { return intensityImage[column + int64_t(row) * width()]; }
    uint16_t getIntensityAt(int64_t index) override { return intensityImage[index]; }
    uint16_t getCorrectedIntensity(int column, int row) override { return getIntensity(column, row); }
    uint16_t getCorrectedIntensityAt(int64_t index) override { return intensityImage[index]; }
    void autoContrast(int ignored) override;
    float getColumnAzimuth(int) override { return 0.0f; }
    double getRowAngleStep() const override { return 0.0; }
    bool hasScannerPose() const override { return header.positionValid != 0; }
    Vector getScannerPosition() const override;
    Vector getScannerOrientation() const override;
    float getAzimuthSpan() override { return 0.0f; }
    void clearPartialBoxes() override { partialBoxes.freeNodes(1); }
    int getPartialBoxCount() const override { return partialBoxes.count; }
    void resetMasks() override;
    ImageMask* maskMixedPixelsInBox(float, int, int, int, int, int, int, int) override { return nullptr; }
    void keepPixel(int row, int column) override { drawMask.setPixel(row, column); }
    void deletePixel(int row, int column) override;
    void syncMasks() override { syncMaskList(); }
    ImageMask* getImageMask(int type, bool) override { return getImageMask(type); }
    int getFirstPartialBox(int& c0, int& r0, int& c1, int& r1) override;

    // Masks and pixel selections.
    ImageMask* getImageMask(int type);
    int syncMaskList();
    void appendMask(ImageMask* mask) { masks.addTail(mask); }
    void setDrawMaskBit(int64_t index) { drawMask.setBit(uint64_t(index)); }
    int visitIndices(bool invert, ListedPixelOperation operation);
    int visitIndices(bool invert, PixelOperation operation);
    int applyToSelectedPixels(PixelOperation operation);
    void clearDeletionBit(int index);
    void setDeletionBit(int index);
    void addAmbiguityInterval(int index);
    void removeAmbiguityStep(int index);
    void pushPointOut(int index);
    void pullPointIn(int index);
    int pointsOfBitSet(Vector*& array, const PixelBitSet& bitSet);
    int pointsOfCloud(Vector*& array, const SubMask& cloud);
    void maskMixedPixels(float angle, int maxCount, int visible) override;

    // Files of the point grid's own format.
    int readXYZimFile(const std::string& name);
    int readXYZimWindow(const std::string& name, int c0, int r0, int c1, int r1);
    int readXYZimImages(const std::string& name);
    int writeXYZimFile(const std::string& name);
    int writeXYZimWindow(const std::string& name, int c0, int r0, int c1, int r1);
    int writeCurrentWindow(const std::string& name);
    int checkFileLength(int version, int64_t length, int64_t& expected, int& statusOut);
    int readMask(const std::string& name);
    int writeMask(const std::string& name);
    int rewriteMask(const std::string& name);
    int readCloudFile(const std::string& name);
    int writeCloudFile(const std::string& name);

    // Exchange with simple-scan grids and ASCII.
    int readSimpleScanFile(const std::string& name, bool poseOnly);
    int writeSimpleScanFile(const std::string& name, int a, int b);
    int writeSimpleScanPoints(const std::string& name, const double* matrix, int a, int b,
                              const double* headerTransform);
    int exportAscii(const std::string& name, bool withIntensity, int step);
    int writeAsciiPoints(std::ostream& stream, const double* matrix, bool useClouds, bool withIntensity, int step);
    // Grids with more pixels than this are read from simple-scan files line by
    // line. Fixed for the process (a test lowers it while no grid is read).
    static int64_t simpleScanPointReadLimit;

    // Foreign point files read into a one-row grid (points records, ASCII
    // scans, PTX scans): 15 read, 14 cannot open, 29 no memory (the grid
    // then stays as it was), 4 for a PTX header that cannot be true.
    int readPointRecords(const std::string& path);
    int readAsciiPoints(const std::string& path, double scale);
    int readPtxFile(const std::string& path);
    void initTextGrid(int n, int rows, int precision);
    Vector getCentroid() const;

    // Display.
    void showIntensity();
    void showRange();
    void showLineIntensity();
    int drawPoints(const int* colour, bool lineStrips, int step, int skipImage, bool highlight);
    int drawForPicking(int skipImage, int step);
    static double meanAndDeviation(const uint16_t* values, int64_t count, double& mean);
    const uint16_t* getDisplayImage() const { return displayImage; }
    int displayUpper() const { return displayMax ? *displayMax : 0; }
    int displayLower() const { return displayMin ? *displayMin : 0; }
    int32_t lineImageMax = 0;
    int32_t lineImageMin = 0;

    // Range smoothing.
    bool smoothRanges(double sigma1, double sigma2, double percent, int radius, double scale, int mode);

    ImageHeaderFour header;
    List<ImageMask> masks;
    ImageMask drawMask;
    IndexList indexList;
    List<SubMask> clouds;
    List<PartialInfo_c> partialBoxes;
    // Clouds the grid read from a cloud list file itself; deleted with the grid.
    List<SubMask> ownClouds;
    // The deletion mask the selected pixels' operation works on: the grid's
    // own, so grids worked on by other threads keep theirs.
    ImageMask* selectionDeletionMask = nullptr;

    // Visits the pixels (row, column) of a cloud: over its boxes, kept pixels
    // only, or, when it has no boxes, over its rectangle without the mask test.
    template <class F> void forEachCloudPixel(const SubMask& cloud, int step, F&& visit)
    {
        const int w = width(), h = height();
        step = step < 1 ? 1 : step;
        const List<PartialInfo_c>& boxes = cloud.getPartials();
        if (boxes.count > 0) {
            Node<PartialInfo_c>* b = boxes.head;
            for (int j = 0; j < boxes.count && b; ++j, b = b->nextNode()) {
                const PartialInfo_c& box = *b->element;
                for (int r = box.row0 < 0 ? 0 : box.row0; r < box.row1 && r < h; r += step)
                    for (int c = box.column0 < 0 ? 0 : box.column0; c < box.column1 && c < w; c += step)
                        if (cloud.testPixel(r, c) && isValid(r, c))
                            visit(r, c);
            }
            return;
        }
        const int64_t r1 = int64_t(cloud.row0) + cloud.regionHeight, c1 = int64_t(cloud.column0) + cloud.regionWidth;
        for (int r = cloud.row0 < 0 ? 0 : cloud.row0; r < r1 && r < h; r += step)
            for (int c = cloud.column0 < 0 ? 0 : cloud.column0; c < c1 && c < w; c += step)
                if (cloud.testPixel(r, c))
                    visit(r, c);
    }
    template <class F> void forEachActiveCloud(F&& visit)
    {
        Node<SubMask>* node = clouds.head;
        for (int k = 0; k < clouds.count && node; ++k, node = node->nextNode())
            if (node->element->isActive())
                visit(*node->element);
    }

protected:
    int fail(int code, const std::string& fileName = std::string());
    int ask(int code, const std::string& text);
    bool allocateArrays(bool intensity, bool range, bool pointArray, int64_t n);
    void freeArrays();
    void progressBegin(const std::string& title, int steps);
    void progressStep();
    void progressEnd(bool onlyWhenOwned = false);
    void setDisplayLimitsAfterRead() { autoContrast(1); }
    void adoptTextPoints(float* xyz, uint16_t* intensities);

    int32_t spare = 0;
    int32_t fileByteOrder = 0;
    char* gridName = nullptr;
    int32_t status = 1;
    uint16_t* rangeImage = nullptr;
    uint16_t* intensityImage = nullptr;
    double* pointsDouble = nullptr;
    float* points = nullptr;
    void* selectionBuffer = nullptr;
    int32_t selectionCount = 0;
    Vector* pointWindow = nullptr;
    int64_t pointWindowCapacity = 0;
    int16_t* rangeWindow = nullptr;
    int64_t rangeWindowCapacity = 0;
    int32_t* displayMax = nullptr;
    int32_t* displayMin = nullptr;
    int32_t currentWindow[4] = {0, 0, 0, 0};
    int32_t spare2[2] = {0, 0};
    uint16_t* lineIntensityImage = nullptr;
    uint16_t* displayImage = nullptr;
    int32_t progressValue = 0;
    uint8_t progressOwned = 0;

private:
    // The points as last drawn, held in vertex buffers of the GL contexts
    // that drew them (scan/drawing/XYZimDraw.cpp); never copied with the grid.
    struct PointUploads;
    // The drawing leaves its own free function with the buffers it keeps.
    struct PointUploadsDeleter {
        void (*free)(PointUploads*);  // null until the drawing keeps something
        void operator()(PointUploads* uploads) const { free(uploads); }
    };
    static void freePointUploads(PointUploads* uploads);
    std::unique_ptr<PointUploads, PointUploadsDeleter> pointUploads;

    int readHeader(std::istream& in, bool& swap, int& version);
    int readBlocks(std::istream& in, bool swap, int version, int c0, int r0, int c1, int r1, bool imagesOnly);
    int writeGrid(const std::string& name, int c0, int r0, int c1, int r1, bool whole);
    template <class Out, class Value> Out* perPixel(Value value);
    template <class Call> int visitListed(bool invert, Call call);
};

// A plain bit set of a grid's pixels taken as a snapshot of its combined mask.
class PixelBitSet : public MyNode<PixelBitSet> {
public:
    explicit PixelBitSet(XYZim* grid);
    PixelBitSet(const PixelBitSet&) = delete;
    PixelBitSet& operator=(const PixelBitSet&) = delete;
    ~PixelBitSet() override;

    void setBit(int row, int column);
    bool testBit(int row, int column) const;
    void clearBit(int row, int column);
    void clearAll();
    int countSetBits();
    void keepFlagged(const int* values);
    void applyIndexList(bool invert, const XYZim& grid);
    void boundingBox(int& column0, int& row0, int& columnSpan, int& rowSpan) const;
    void setName(const char* text);
    void clearFlag() { flag = 0; }

    int32_t flag = 1;
    int32_t setCount = 0;
    int32_t wordCount = 0;
    uint32_t* words = nullptr;
    char* name = nullptr;
    XYZim* grid = nullptr;

private:
    int64_t pixels() const;
    int gridWidth() const;
};

// The neighbour tests of the point grids' mixed-pixel masking.
struct PointGridMixedPixelTest {
    int32_t mode = 2;
    float result = 5.0f;
    float cos0 = 0, sin0 = 0, cos1 = 0, sin1 = 0, cos2 = 0, sin2 = 0;
    float range1 = 0, range2 = 0;
    float threshold = 0;

    void init() { *this = PointGridMixedPixelTest(); }
    void release() {}
    bool rangeStepExceeds(int direction);
    bool directionExceeds(const float* point, const float* neighbour) const;
};
