#pragma once

#include "core/Vector.h"

#include <cstdint>
#include <map>
#include <string>

class ImageMask;
class TargetPos;
class VxLine;

// The one virtual base of every image of the scan library: what scan
// images and point grids have in common, and the bookkeeping of scan lines
// kept in mapped windows of a file.
class ImageCore {
public:
    ImageCore();
    ImageCore(const ImageCore& other);
    ImageCore& operator=(const ImageCore& other);
    virtual ~ImageCore();

    virtual bool isScanImage() const { return imageType == 1; }
    virtual bool isPointGrid() const { return imageType == 2; }
    virtual std::string getHeaderText() = 0;
    virtual int getImageFormat() const { return 0; }
    virtual int getSizeX() const = 0;
    virtual int getSizeY() const = 0;
    virtual uint16_t* getIntensityArray() = 0;
    virtual uint16_t* getRangeArray() = 0;
    virtual int isValid(int row, int column) = 0;
    // Changes whenever isValid may answer differently; 0 when the image
    // cannot tell, so that what was drawn from isValid is never kept.
    virtual uint64_t validityStamp() { return 0; }
    virtual bool getPointDouble(int, int, Vector&) { return false; }
    virtual bool getPointByIndex(int64_t index, FloatVector& point) = 0;
    virtual bool getPoint(int, int, float*) { return false; }
    virtual bool getPointAt(float, float, float*) { return false; }
    virtual bool hasRangeData() const = 0;
    virtual bool hasIntensityData() const = 0;
    virtual bool hasPointData() const = 0;
    virtual uint16_t getIntensity(int column, int row) = 0;
    virtual uint16_t getIntensityAt(int64_t index) = 0;
    virtual uint16_t getCorrectedIntensity(int column, int row) = 0;
    virtual uint16_t getCorrectedIntensityAt(int64_t index) = 0;
    virtual double getRange(int, int) { return 0.0; }
    virtual void autoContrast(int value) = 0;
    virtual float getColumnAzimuth(int column) = 0;
    virtual double getRowAngleStep() const = 0;
    virtual bool hasScannerPose() const = 0;
    virtual Vector getScannerPosition() const = 0;
    virtual Vector getScannerOrientation() const = 0;
    virtual float getAzimuthSpan() = 0;
    virtual void clearPartialBoxes() = 0;
    virtual int getPartialBoxCount() const = 0;
    virtual void resetMasks() = 0;
    virtual ImageMask* maskMixedPixelsInBox(float angle, int votes, int visible, int x0, int y0, int x1, int y1,
                                            int progress) = 0;
    // Mixed-pixel masking over the whole image; the modelling program's
    // images fill it, the scan processor's leave it doing nothing.
    virtual void maskMixedPixels(float, int, int) {}
    virtual int saveIntensityPng(const std::string&) { return -1; }
    virtual bool getPointD(int column, int row, Vector& point);
    virtual bool computePoint(int column, int row, float* point) { return getPoint(column, row, point); }
    // The point a pixel holds, placed as the image itself places its pixels:
    // what clipping, thinning, the grids of a 3D view and the target listing
    // take. An image whose pixels follow its line encoders answers
    // `computePoint`; a scan converted from a point grid keeps each point's
    // angles in its own pixel and answers those.
    virtual bool pixelPoint(int column, int row, float* point) { return computePoint(column, row, point); }
    virtual double getNominalColumnAzimuth(int) { return 0.0; }
    virtual void keepPixel(int, int) {}
    virtual void deletePixel(int, int) {}
    virtual void clipPixel(int row, int column) { deletePixel(row, column); }
    virtual void clearVolumeClip() {}
    virtual void resetMask(int) {}
    virtual void syncMaskColumn(int) {}
    virtual void syncMasks() {}
    virtual ImageMask* getImageMask(int, bool) { return nullptr; }
    virtual ImageMask* findImageMask(int) { return nullptr; }
    virtual bool findNearestTarget(float, TargetPos&) { return false; }
    virtual bool hasImageMask(int) { return false; }
    virtual int getFirstPartialBox(int& column0, int& row0, int& column1, int& row1);

    bool setImageType(int type);
    int getImageType() const { return imageType; }
    void setNameAndPath(const std::string& fullPath);
    std::string getName() const { return name; }
    std::string getPath() const { return path; }
    static std::string getName(const ImageCore* image) { return image ? image->name : std::string(); }
    static std::string getPath(const ImageCore* image) { return image ? image->path : std::string(); }
    void resetImage();

    // Mapped scan lines. Off unless a swap directory is given.
    static void setSwapDirectory(bool enable, const std::string& directory);
    static bool isMappedMode();
    static bool isMappedMode(const ImageCore* image) { return image && isMappedMode(); }
    std::string getTempFileName() const;
    void removeTempFile() const;
    void* findFileWindow(const VxLine* line, uint64_t offset, uint64_t length);
    void recordFileWindow(const VxLine* line, void* data, void* windowBase, uint64_t offset, uint64_t length);
    void* releaseFileWindow(const VxLine* line);
    void* findTempWindow(const VxLine* line, uint64_t offset, uint64_t length);
    void recordTempWindow(const VxLine* line, void* data, void* windowBase, uint64_t offset, uint64_t length);
    void* releaseTempWindow(const VxLine* line);
    static void touchFileLine(const VxLine* line);
    static const VxLine* evictOldestFileLine();
    static void touchTempLine(const VxLine* line);
    static const VxLine* evictOldestTempLine();
    static constexpr uint64_t windowSize = 0x100000;

    int32_t intensityMax = 65535;
    int32_t intensityMin = 0;
    int32_t rangeMax = 64535;
    int32_t rangeMin = 800;

protected:
    struct Window {
        void* data = nullptr;
        void* base = nullptr;
        uint64_t baseOffset = 0;
        uint64_t offset = 0;
        uint64_t length = 0;
    };
    using WindowTable = std::map<const VxLine*, Window>;

    int32_t imageType = 0;
    std::string name;
    std::string path;
    WindowTable fileWindows;
    WindowTable tempWindows;

private:
    static void* findWindow(WindowTable& table, const VxLine* line, uint64_t offset, uint64_t length);
    static void* releaseWindow(WindowTable& table, const VxLine* line);
};
