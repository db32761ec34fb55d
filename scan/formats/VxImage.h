#pragma once

#include "LoadBox.h"
#include "VxLine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ImageMask;
class QDataStream;

// A rectangle of lines and samples to keep when writing: first line, first
// sample, end line, end sample (ends exclusive).
using LineRectangle = std::array<int32_t, 4>;
using LineRectangleList = std::vector<LineRectangle>;

// A scan image: sizeX compressed lines (one per scanner line) of sizeY
// 16-bit samples each. Pixels are (x, y) = (line, sample).
class VxImage {
public:
    using LineCallback = void (*)(void* owner, int line);

    VxImage();
    VxImage(const VxImage& other) : VxImage() { *this = other; }
    VxImage& operator=(const VxImage& other);
    ~VxImage();

    void create(int sizex, int sizey, int dep);
    bool createRaw(int sizex, int sizey, int dep);
    int reset();

    int getStatus() const { return status; }
    int getSizeX() const { return sizeX; }
    int getSizeY() const { return sizeY; }
    int getPackX() const { return packX; }
    int getPackY() const { return packY; }
    VxLine* getLine(int index);
    const VxLine* getLine(int index) const;
    const std::vector<uint32_t>& getLineOffsets() const { return lineOffsets; }

    uint16_t getPixel(int x, int y);
    void setPixel(int x, int y, uint32_t value);
    uint16_t getPixelByIndex(int64_t i);
    // The samples getPixel gives for x0 <= x < x1, y0 <= y < y1, line by
    // line: out[(x - x0) * (y1 - y0) + (y - y0)]. Like getPixel, reads a
    // compressed line through the calling thread's few inflated lines and
    // leaves it compressed, unless it is read a sample or two at a time
    // across many lines, when it is made raw; calls from several threads
    // are safe once the lines are raw (decompressAll).
    void readBlock(int x0, int x1, int y0, int y1, uint16_t* out);
    // The same samples as readBlock, leaving every line as it is: a
    // compressed line stays compressed however it is read, and a block that
    // cannot be inflated reads as zeros. Several threads may read at once
    // while none changes the image.
    void readBlockConcurrently(int x0, int x1, int y0, int y1, uint16_t* out) const;
    void setPixelByIndex(int64_t i, uint32_t value);
    void setLine(int index, const uint16_t* samples);
    void computeLineStatistics(int index);

    void computeContrastRange(uint32_t& minOut, uint32_t& maxOut, int lineStep);
    void setCompensationMode(int mode) { compensationMode = mode; }
    int getCompensationMode() const { return compensationMode; }
    uint16_t rangeCompensatedIntensity(int x, int y, VxImage& rangeImage, bool addWrap);
    uint16_t rangeCompensatedIntensityByIndex(int64_t i, VxImage& rangeImage);
    void pack(int px, int py);
    void unpack();
    void setPackingFromSize(int fullX, int fullY);
    void decimateLines(int step);
    void sumLinesHighBytes(int step);

    bool readTransposed(QDataStream& stream, int fileEndian);
    int read(QDataStream& stream, int fileEndian);
    // Why the last read of an image block failed, for the user: what the
    // block claims and what the file holds. Empty after a read that worked.
    const std::string& getReadProblem() const { return readProblem; }
    int readBoxes(QDataStream& stream, LoadBoxList& boxes, int fileEndian);
    int write(QDataStream& stream, const LineRectangleList* rectangles, ImageMask* mask, bool maskIsFinal);
    int writeFirstVersion(QDataStream& stream, const LineRectangleList* rectangles, ImageMask* mask);
    void clampBoxes(LoadBoxList& boxes) const;

    void printStatus() const;
    void setOwner(void* owner, LineCallback callback);
    void setLineCacheLimit(int n) { lineCacheLimit = n; }
    uint16_t getContrastLimit(bool which);
    int getDep() const { return dep; }

    // Compresses every raw line, several lines at a time; the blocks are
    // the same as line by line.
    void compressAll(unsigned threads = 0);
    // Inflates every compressed line into plain samples, in parallel.
    void decompressAll(unsigned threads = 0);
    // Inflates every step-th compressed line, side by side, for a pass
    // that is about to sample those lines; they keep their blocks. Answers
    // the lines it inflated.
    std::vector<int> prefetchLines(int step);
    // Lets the lines a prefetch inflated drop their plain samples again,
    // once the pass is done; lines inflated before it keep theirs.
    void dropPrefetched(const std::vector<int>& prefetched);
    // Lines whose block could not be inflated (corrupt or short).
    int brokenLineCount() const;
    // Threads that compress lines before a write; 0 lets the machine decide.
    static void setCompressionThreads(unsigned threads);
    static unsigned compressionThreads();
    // Threads that read and inflate lines in bulk (whole-image reads from a
    // file, decompressAll without a count, the sampling after a load); 0
    // lets the machine decide.
    static void setInflateThreads(unsigned threads);
    static unsigned inflateThreads();

private:
    bool allocateLines(int count, uint32_t samplesPerLine, bool raw);
    void releaseLines();
    bool readPositions(QDataStream& stream, uint32_t n);
    // Reads the two sizes and checks them; false with the problem noted.
    bool readSizes(QDataStream& stream, int32_t& sx, int32_t& sy);
    // Empties the image after a failed read, keeping the problem noted.
    int failRead(const std::string& problem);
    // Reads the n line offsets and sets up sx empty lines of sy samples that
    // keep them; false leaves the image to be reset.
    bool readLineTable(QDataStream& stream, uint32_t n, int sx, int sy);
    void takeDecimated(int step, bool sumHigh);
    // Reads the sx line records that follow in the stream with a few large
    // reads instead of one small read per record.
    bool readRecordsInBulk(QDataStream& stream, int sx);
    // Inflates every step-th line that is compressed, side by side: made
    // raw, or keeping its block too.
    std::vector<int> inflateEvery(int step, unsigned threads, bool keepBlocks);

    int32_t status = 1;
    int32_t sizeX = 0;
    int32_t sizeY = 0;
    int32_t packX = 1;
    int32_t packY = 1;
    int32_t bitsPerField = 16;
    uint8_t contrastValid = 0;
    uint32_t contrastMax = 0;
    uint32_t contrastMin = 0;
    std::unique_ptr<VxLine[]> lines;
    int32_t lineArrayLength = 0;
    std::vector<uint32_t> lineOffsets;
    uint32_t offsetTablePosition = 0;
    std::string readProblem;
    int32_t dep = 0;
    void* owner = nullptr;
    LineCallback lineCallback = nullptr;
    int32_t compensationMode = 0;
    int32_t lineCacheLimit = 50;
};
