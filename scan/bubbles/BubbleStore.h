#pragma once

#include "scan/formats/LargeBuffer.h"
#include "scan/formats/TaggedHeader.h"

#include "core/Vector.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class ReplaceFile;

// Header keys of a bubble file.
enum BubbleHeaderKey : int16_t {
    BubbleWidth = 20000,
    BubbleHeight = 20001,
    BubbleStartAzimuth = 20002,
    BubbleEndAzimuth = 20003,
    BubbleStartElevation = 20004,
    BubbleEndElevation = 20005,
    BubbleCentreOffset = 20006,
    BubbleRangeSubsample = 20007,
    BubbleReserved8 = 20008,
    BubbleRangeScale = 20010,
    ScanPositionKeys = 15002,  // 15002 to 15011
    ColourMode = 15012,
    PaletteEntry = 30000,  // 30000 to 30255
};

// The 16 marker colours of the fixed palette, indexes 240 to 255 (0xRRGGBB).
extern const uint32_t BubbleMarkerColour[16];

// The panoramic picture of one scan position (".int"): tagged header, 8-,
// 16- or 32-bit picture and a coarse grid of ranges. Writers create the file
// at its full size and store pixels straight into the mapped file; readers
// map it read-only. A new file is written as a replacement of its target
// (core/ReplaceFile) and takes the target's name only when release()
// completes it, so a failed, dropped or killed write leaves the old file as
// it was and no partial bubble behind.
class BubbleStore : public TaggedHeader {
public:
    BubbleStore();
    ~BubbleStore() override;
    BubbleStore(const BubbleStore&) = delete;
    BubbleStore& operator=(const BubbleStore&) = delete;

    // ---- configuration (the file gets them through writeHeader) ----
    void setFileVersion(int32_t v) { fileVersion = v; }
    void setCentreOffset(int32_t v) { centreOffset = v; }
    void setRangeSubsample(int32_t v) { rangeSubsample = v; }
    void setWidth(int32_t v) { width = v; }
    void setHeight(int32_t v) { height = v; }
    void setAzimuth(float start, float end)
    {
        startAzimuth = start;
        endAzimuth = end;
    }
    void setElevation(float start, float end)
    {
        startElevation = start;
        endElevation = end;
    }
    void setColourMode(int32_t v) { colourMode = v; }
    void setRangeUnit(float v) { rangeUnit = v; }
    void setCreateInFile(bool v) { createInFile = v; }
    void setRowsPerDegree(float v) { rowsPerDegree = v; }
    void setRowsPerRadian(float v) { rowsPerRadian = v; }
    void setRowsPerTurn(int32_t v) { rowsPerTurn = v; }
    void setColumnsPerDegree(float v) { columnsPerDegree = v; }
    void setColumnsPerTurn(int32_t v) { columnsPerTurn = v; }
    void setCentreColumn(int32_t v) { centreColumn = v; }
    void setRangeGridWidth(int32_t v) { rangeGridWidth = v; }
    void setScanPosition(int i, double v)
    {
        if (i >= 0 && i < 10) scanPosition[i] = v;
    }
    // The palette of colour mode 2 (256 entries; missing ones are 0).
    void setPalette(const std::vector<int32_t>& entries)
    {
        palette = entries;
        palette.resize(256, 0);
    }

    // Releases any held picture, takes the palette (256 entries, mode 2),
    // name and size and opens (creates) the file.
    int create(const std::string& fileName, int32_t width, int32_t height, const int32_t* palette);
    // 1 success; -1 no file name; -6 empty picture (or one beyond the
    // 4 GB a mapping can hold); -3, -4 an existing file too small or
    // damaged; -5 no memory for an in-memory picture; -2 the file could not
    // be created or mapped.
    int open();
    int open(const std::string& fileName);
    void writeHeader();
    bool readHeader();

    void setPixel(int32_t x, int32_t y, uint32_t colour);
    void setRange(int32_t x, int32_t y, uint16_t range);
    // Unmaps (flushing; a new file takes its name now) or frees everything.
    // False when a new file could not be put in place.
    bool release();
    // Drops a new file being written (nothing takes the target's name) and
    // frees everything; so does the destructor of a store not released.
    void discard();
    // Keeps a copy of an existing file of that name under the name with
    // ".old" appended (replacing an older copy; a copy that cannot be made is
    // passed over); writers call it before they create the new file. The
    // file itself stays where it is until its replacement is complete.
    static void keepOldCopy(const std::string& fileName);

    // ---- reading ----
    const std::string& getFileName() const { return fileName; }
    int32_t getFileVersion() const { return fileVersion; }
    int32_t getVersionRead() const { return versionRead; }
    int32_t getWidth() const { return width; }
    int32_t getHeight() const { return height; }
    int32_t getCentreOffset() const { return centreOffset; }
    int32_t getCentreColumn() const { return centreColumn; }
    int32_t getRangeSubsample() const { return rangeSubsample; }
    int32_t getRangeGridWidth() const { return rangeGridWidth; }
    float getStartAzimuth() const { return startAzimuth; }
    float getEndAzimuth() const { return endAzimuth; }
    float getStartElevation() const { return startElevation; }
    float getEndElevation() const { return endElevation; }
    float getColumnsPerDegree() const { return columnsPerDegree; }
    float getRowsPerDegree() const { return rowsPerDegree; }
    float getRowsPerRadian() const { return rowsPerRadian; }
    int32_t getColumnsPerTurn() const { return columnsPerTurn; }
    int32_t getRowsPerTurn() const { return rowsPerTurn; }
    int32_t getColourMode() const { return colourMode; }
    float getRangeUnit() const { return rangeUnit; }
    int32_t getWriterVersion() const { return writerVersion; }
    uint32_t getHeaderLength() const { return headerLength; }
    uint32_t getFileSize() const { return fileSize; }
    double getScanPosition(int i) const { return i >= 0 && i < 10 ? scanPosition[i] : 0; }
    const std::vector<int32_t>& getPalette() const { return palette; }
    const uint8_t* pixels() const { return pixelArray; }
    // The picture of a store being written, for writers that fill it
    // directly; null for a store opened for reading.
    uint8_t* writablePixels() { return mappedBase && !mappedWritable ? nullptr : pixelArray; }
    // Whether the picture lives in a file (else in memory only).
    bool isFileBacked() const { return mappedBase != nullptr; }
    // The range grid: little-endian uint16 cells, row by row (not aligned).
    const uint8_t* rangeData() const { return rangeArray; }
    uint64_t pictureByteCount() const { return pictureBytes; }
    int pixelWidth() const;
    // Stored pixel value (index, 16-bit or 32-bit), 0 outside the picture.
    uint32_t pixelAt(int32_t x, int32_t y) const;
    // Range cell of pixel (x, y); 65535 without a range grid.
    uint16_t rangeAt(int32_t x, int32_t y) const;

    static std::vector<int32_t> greyPalette();

    // ---- the modelling program's bubble of a scan ----
    // Opens the bubble file, or builds the picture under
    // "<name>.create.int" (created exclusively and locked while it fills;
    // it takes the bubble's name when release() finds every column filled)
    // or in memory. An existing file whose picture is not the expected size
    // is left alone and the picture is built in memory (version read 0).
    // Answers the picture (width x height bytes); null when unusable. A store
    // that already has a picture answers it unchanged.
    uint8_t* open(const std::string& fileName, int32_t expectedWidth, int32_t expectedHeight);
    // Degrees; keeps the derived geometry consistent.
    void setAngles(float startAzimuth, float endAzimuth, float startElevation, float endElevation);
    // The pixel showing a viewing direction; false only for a direction
    // shorter than 0.0001. A direction the picture does not cover gives (0, 0).
    bool directionToPixel(const Vector& direction, int& column, int& row, bool addOffset);
    // The same, reading only, once directionToPixel has been called on the
    // store (several threads may then call it at once).
    bool settledDirectionToPixel(const Vector& direction, int& column, int& row, bool addOffset) const;
    // Unit direction of a pixel; false outside the picture.
    bool pixelToDirection(int column, int row, Vector& direction) const;
    bool pixelToDirection(int column, int row, float direction[3]) const;
    // The direction of a pixel and of the pixel a quarter of the vertical
    // turn above (upper) or below it.
    bool pixelToDirectionPair(int column, int row, Vector& direction, float second[3], bool upper) const;
    // Metres of the range cell holding the pixel: 0 for an empty cell or
    // without a range grid.
    double rangeInMetres(int32_t column, int32_t row) const;
    // A store on the same picture. The picture lives while any store of the
    // group does; releasing the owner hands it to its first share.
    std::unique_ptr<BubbleStore> share();
    bool isOwnedBy(const BubbleStore* store) const { return owner != nullptr && owner == store; }
    const BubbleStore* getOwner() const { return owner; }
    // Zeroes the filled-column flags (made for a store opened on an existing
    // file; nothing for other stores without them).
    void clearFilled();
    // One byte per column, non-zero once it is filled; null when the store
    // does not fill its picture.
    uint8_t* filledColumns()
    {
        BubbleStore* root = owner ? owner : this;
        return root->filled.empty() ? nullptr : root->filled.data();
    }
    uint8_t* intensityArray() { return pixelArray; }
    uint8_t* writableRangeData() { return rangeArray; }
    bool isMapped() const { return mappedBase != nullptr; }
    bool isMemoryOnly() const { return memoryOnly; }
    bool wasOpenedExisting() const { return openedExisting; }
    void setFullTurn(bool v) { fullTurn = v; }
    bool isFullTurn() const { return fullTurn; }
    // Pixels per turn, doubled for a full-turn picture.
    int32_t displayWidth() const { return fullTurn ? 2 * columnsPerTurn : columnsPerTurn; }
    bool isPartialTurn() const { return endAzimuth - startAzimuth < 179.999f; }
    // The scan the bubble belongs to: the name with the extension ".wzc".
    std::string scanFileName() const;
    // The file's converted-version value (the program version that wrote it).
    int32_t getConvertedVersion() const { return writerVersion; }
    // Palette colour of a byte (0xRRGGBB; 0 outside the palette).
    int32_t paletteEntry(int i) const
    {
        return i >= 0 && std::size_t(i) < palette.size() ? palette[std::size_t(i)] : 0;
    }

private:
    void openOrCreate(int32_t expectedWidth, int32_t expectedHeight);
    bool createUnderCreationName();
    void buildInMemory();
    void giveUpPicture();
    void handOverTo(BubbleStore& heir);
    bool finishCreation();

    int openExisting();
    int allocateInMemory(uint64_t pictureBytes, uint64_t rangeBytes);
    void deriveAngles();
    void buildPalette();
    uint64_t rangeGridBytes() const;

    std::string fileName;
    int32_t fileVersion = 4;
    int32_t centreOffset = 0;
    int32_t rangeSubsample = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rangeGridWidth = 0;
    int32_t centreColumn = 0;
    float startAzimuth = 0, endAzimuth = 0, startElevation = 0, endElevation = 0;
    float columnsPerDegree = 0, rowsPerDegree = 0, rowsPerRadian = 0;
    int32_t columnsPerTurn = 0, rowsPerTurn = 0;
    double scanPosition[10] = {};
    std::vector<int32_t> palette;
    int32_t writerVersion = 0;
    uint8_t* pixelArray = nullptr;
    int32_t versionRead = 0;
    uint32_t fileSize = 0;
    uint32_t headerLength = 0;
    uint8_t* mappedBase = nullptr;
    uint8_t* rangeArray = nullptr;  // after an odd-sized picture: unaligned
    int32_t colourMode = 0;
    bool createInFile = false;
    float rangeUnit = 1.0f;

    // A picture made in memory runs to tens of megabytes: it is a large
    // buffer, often the memory of the picture viewed before, readied in
    // bands on several threads before the walk fills it.
    struct FreeBytes {
        void operator()(uint8_t* p) const { largeFree(p); }
    };
    std::unique_ptr<uint8_t[], FreeBytes> ownedPixels;
    std::unique_ptr<uint8_t[], FreeBytes> ownedRanges;
    std::string mappedName;  // the name a read mapping was made under
    bool mappedWritable = false;
    uint64_t rangeCells = 0;
    uint64_t pictureBytes = 0;
    std::unique_ptr<ReplaceFile> replacement;  // a new file being written, mapped at mappedBase
    bool headerDamaged = false;

    // The modelling program's picture.
    std::vector<uint8_t> filled;
    bool memoryOnly = false;
    bool openedExisting = false;
    bool fullTurn = false;
    int createDescriptor = -1;  // the locked ".create.int" file while it fills
    std::string creationName;
    BubbleStore* owner = nullptr;
    std::vector<BubbleStore*> shares;
};
