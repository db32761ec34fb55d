#pragma once

#include "SimpleScanHeader.h"

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class SimpleScanFile;

// A simple-scan grid held in memory: the header fields and the four planes
// (intensity, Cartesian, range bytes, colour map), each one contiguous array
// in the grid's storage order.
class SimpleScan {
public:
    // Receives the lines a reader writes to the scan processor's run log.
    using LogLineHook = void (*)(const std::string& line);

    SimpleScan();
    // Allocates an empty grid of lines x points (version 2); planes are not
    // valid when the arrays cannot be had.
    SimpleScan(int32_t lines, int32_t points, bool lineMajor);
    // Reads an "x y z intensity" listing of lines x points elements
    // (readAscii).
    SimpleScan(const std::string& textFile, int32_t lines, int32_t points);
    virtual ~SimpleScan();
    SimpleScan(const SimpleScan&) = delete;
    SimpleScan& operator=(const SimpleScan&) = delete;

    // Reads line `line` from a grid file open on `in` into the caller's
    // buffers (points as stored, without the transform); a null buffer is not
    // filled. False when the stream is not good, the line is outside the grid
    // or the file ends early.
    virtual bool readXyzBlock(int32_t line, std::istream& in, float* cartesian,
                              int16_t* intensity, float* range);
    // Writes the version-0 header at the start of the block stream.
    virtual bool writeXyzBlock();

    bool setSize(int32_t lines, int32_t points);
    int32_t lineCount() const { return header_.lineCount; }
    int32_t pointsPerLine() const { return header_.pointsPerLine; }
    uint64_t elementCount() const { return header_.elementCount(); }
    void setTransform(const double* matrix16);
    const double* transformMatrix() const { return header_.transform; }
    double* transformMatrix() { return header_.transform; }
    bool isLineMajor() const { return header_.isLineMajor(); }
    int32_t imageColumns() const { return header_.imageColumns; }
    int32_t imageRows() const { return header_.imageRows; }
    uint32_t nonZeroPoints() const { return header_.nonZeroPoints; }
    void setNonZeroPoints(uint32_t count) { header_.nonZeroPoints = count; }
    float byteScale() const { return header_.byteScale; }
    const SimpleScanHeader& header() const { return header_; }
    bool planesValid() const { return planesValid_; }

    // 0 when the planes are not valid or the entry does not exist.
    uint32_t colourMapEntry(uint16_t index) const;
    // Bit 1 intensity, 2 Cartesian, 4 colour map, 8 range plane; answers
    // flags & 0x10.
    int freeArrays(int flags);
    // Sets the range-plane step; a non-zero step allocates the range plane.
    void setByteScale(float scale);

    // Element index of grid point (line, point) in the storage order;
    // the caller keeps both inside the grid.
    uint64_t elementIndex(int32_t line, int32_t point) const;

    // A point outside the grid, or any point while the planes are not valid,
    // is ignored. Empty points are passed as (0, 0, 0) with intensity 0.
    void putPoint(int32_t line, int32_t point, double x, double y, double z,
                  int16_t intensity, float rangeValue = 0.0f);
    void putPoint(int32_t line, int32_t point, const float* xyz,
                  int16_t intensity, float rangeValue = 0.0f);
    // False (nothing written) when the planes are not valid or the point is
    // outside the grid. `rangeValue` is set only when a range plane exists.
    bool readPoint(int32_t line, int32_t point, float* xyz, int16_t* intensity,
                   float* rangeValue) const;

    // Whole-file forms. writeFile writes a version-2 file (through a
    // temporary beside it, renamed on success); readFile refuses any file
    // that is truncated or inconsistent with its header.
    bool writeFile(const std::string& fileName);
    bool readFile(const std::string& fileName, bool headerOnly);

    // Text forms. readAscii takes lines x points elements, one line each, in
    // element order; a line of other than four fields (split at ',' and ' ')
    // still uses up its element. Planes are valid when exactly that many
    // lines were read. writeAscii writes one "x y z intensity" line per
    // element (4 decimals) through a temporary renamed on success.
    bool readAscii(const std::string& fileName, int32_t lines, int32_t points);
    bool writeAscii(const std::string& fileName) const;
    // Replaces every intensity v by the equalisation curve's entry v / 64.
    bool equaliseIntensities();

    // Reads one PTX scan from `in`, which is open on list[position] (named
    // `currentFile`). A scan whose text runs on past the end of that file
    // continues in the next listed file: the stream is reopened there and
    // `position` and `currentFile` follow. Colours become intensities: with
    // `colourCodes` as 5-5-5 packed RGB, otherwise from the colour magnitude
    // scaled between `low` and `high`. The grid is line-major, point n of
    // the text at element n. Sizes are checked before anything is
    // allocated: positive, under 2^32 points and no more points than the
    // text left could hold. True (planes valid) when every point was read.
    bool readPtxList(std::ifstream& in, const std::vector<std::string>& list,
                     std::size_t& position, std::string& currentFile, uint16_t low,
                     uint16_t high, bool colourCodes);

    const int16_t* intensities() const { return intensity_.get(); }
    const float* cartesian() const { return cartesian_.get(); }
    const uint8_t* rangePlane() const { return range_.get(); }
    const uint32_t* colourMap() const { return colourMap_.get(); }
    int16_t* intensities() { return intensity_.get(); }
    float* cartesian() { return cartesian_.get(); }

protected:
    // The whole-file reading over an open file, shared with the block reader.
    bool readGrid(SimpleScanFile& file, bool headerOnly, LogLineHook log);
    bool allocatePlanes(uint64_t elements);

    SimpleScanHeader header_;
    bool planesValid_ = false;
    uint64_t planeElements_ = 0;  // elements in the intensity and Cartesian arrays
    uint64_t rangeElements_ = 0;  // bytes in the range array
    std::unique_ptr<int16_t[]> intensity_;
    std::unique_ptr<float[]> cartesian_;  // x, y, z per element
    std::unique_ptr<uint8_t[]> range_;
    std::unique_ptr<uint32_t[]> colourMap_;
    std::fstream stream_;  // the block-writing stream
};

// Appends to `fields` (cleared first) every maximal run of characters that
// are not in `delimiters`; no empty fields.
void splitStringSkipEmpty(const std::string& text, const std::string& delimiters,
                          std::vector<std::string>& fields);
