#pragma once

#include "SimpleScan.h"
#include "SimpleScanFile.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads and writes simple-scan grid files through a file device. Writing is
// block-wise: only `blockLines` scan lines are held at a time, so grids of
// any size are written with bounded memory, and the header goes down last.
//
// Writing order: setSize, setTransform, beginBlocks, putPoint for every
// point scan line after scan line, closeXyzFile. The grid takes its file
// name only when closeXyzFile succeeds; until then an older file of that name
// stays as it was, and a write that is dropped (the object destroyed or
// another file opened first), fails or is killed leaves nothing behind.
class SimpleScanXLCore : public SimpleScan {
public:
    SimpleScanXLCore();
    ~SimpleScanXLCore() override;

    // False, changing nothing, unless both are greater than 0.
    bool setImageSize(int32_t columns, int32_t rows);
    // As SimpleScan::freeArrays, and 0x20 zeroes the transform, 0x40 closes
    // the open file.
    int freeArrays(int flags);

    // Whole-file reading. With `headerOnly` the planes are not read and the
    // file stays open for readScanLine and writeXyzBlock (the header
    // rewrite, which needs `readWrite`).
    bool openXyzFile(const std::string& fileName, bool headerOnly, bool readWrite);
    // Reads one scan line of pointsPerLine points into the caller's buffers
    // (null buffers are skipped) and turns each point by the rotation part of
    // the header transform. False when the device is not good, the line is
    // outside the grid or the file ends before the line does.
    virtual bool readScanLine(uint32_t line, SimpleScanFile& file, float* cartesian,
                              int16_t* intensity, float* range);
    bool readScanLine(uint32_t line, float* cartesian, int16_t* intensity, float* range)
    {
        return readScanLine(line, file_, cartesian, intensity, range);
    }
    uint32_t findReferenceRow(uint32_t lineStep, double minimumDistance);
    double lineStepRatio(const std::string& fileName);

    // The full version-2 header at offset 0 of the open file.
    bool writeXyzBlock() override;
    int allocateArrays(int32_t lines, int32_t points, bool lineMajor);
    // Starts block writing into a new file for `fileName`; called again while
    // block writing it ends block mode instead.
    void beginBlocks(uint32_t blockLines, const std::string& fileName);
    bool putPoint(int32_t line, int32_t point, double x, double y, double z,
                  int16_t intensity, float rangeValue = 0.0f);
    bool selectBlock(uint32_t line, uint32_t point);
    bool writeXyzBlockAt();
    bool closeXyzFile();

    bool inBlockMode() const { return blockMode_; }
    uint32_t blockIndex() const { return blockIndex_; }
    uint32_t writtenPoints() const { return writtenPoints_; }
    SimpleScanFile& file() { return file_; }

    // Where the "Trying to allocate ..." lines of a whole-file read go; none
    // by default.
    static void setLogLineHook(LogLineHook hook);
    static bool logLineHookSet();

private:
    SimpleScanFile file_;
    bool blockMode_ = false;
    uint32_t blockLines_ = 0;
    uint32_t blockPoints_ = 0;
    uint32_t firstLine_ = 0;
    uint32_t firstPoint_ = 0;
    uint32_t blockIndex_ = 0;
    uint32_t writtenPoints_ = 0;
    int64_t intensityPlaneOffset_ = 0;
    int64_t cartesianPlaneOffset_ = 0;
    std::vector<unsigned char> scratch_;  // strided and range reads
};
