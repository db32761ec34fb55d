#pragma once

#include <cstddef>
#include <cstdint>

// The fixed part of a simple-scan grid file (.xyz). All fields are
// little-endian in the file; the data area always starts at byte 1024.
struct SimpleScanHeader {
    static constexpr int32_t kDataOffset = 1024;
    // How many header bytes each writer puts down.
    static constexpr std::size_t kVersion0Bytes = 156;   // ends after storageOrder
    static constexpr std::size_t kWholeFileBytes = 160;  // ends after byteScale
    static constexpr std::size_t kFullBytes = 168;       // ends after imageRows
    static constexpr uint32_t kMaxColourMapEntries = 65536;

    // Byte offsets of the fields.
    static constexpr std::size_t kOffVersion = 0;
    static constexpr std::size_t kOffLineCount = 4;
    static constexpr std::size_t kOffPointsPerLine = 8;
    static constexpr std::size_t kOffTransform = 12;
    static constexpr std::size_t kOffColourMapEntries = 140;
    static constexpr std::size_t kOffNonZeroPoints = 144;
    static constexpr std::size_t kOffDataOffset = 148;
    static constexpr std::size_t kOffStorageOrder = 152;
    static constexpr std::size_t kOffByteScale = 156;
    static constexpr std::size_t kOffImageColumns = 160;
    static constexpr std::size_t kOffImageRows = 164;

    int32_t version = 2;
    int32_t lineCount = 0;      // scan lines (columns)
    int32_t pointsPerLine = 0;  // points in each line (rows)
    double transform[16];       // row-major, translation in column 3
    uint32_t colourMapEntries = 0;
    uint32_t nonZeroPoints = 0;
    int32_t dataOffset = kDataOffset;
    int32_t storageOrder = 0;  // 1 line-major, 0 point-major
    float byteScale = 0.0f;    // > 0: a range plane follows the colour map
    int32_t imageColumns = 0;
    int32_t imageRows = 0;

    SimpleScanHeader();

    void setIdentityTransform();
    bool isLineMajor() const { return storageOrder == 1; }
    bool hasRangePlane() const { return byteScale > 0.0f; }

    // Number of grid points; 0 for a size that is not a valid grid
    // (a size of 0 or below, or 2^32 points and more).
    uint64_t elementCount() const;

    // How many bytes a reader takes from the start of a file of this version.
    static std::size_t bytesToRead(int32_t version);

    // Fills the header from the first bytes of a file, following the
    // per-version rules. `available` is the number of bytes present; the read
    // fails when the file ends within (or exactly at the end of) the fields
    // that this version reads, and when either grid size is not positive.
    bool decode(const unsigned char* bytes, std::size_t available);

    // Writes the first `count` header bytes (at most kFullBytes) into `out`.
    void encode(unsigned char* out, std::size_t count) const;

    // File offsets of the planes and the size of a complete file;
    // only meaningful for a valid grid.
    uint64_t intensityPlaneOffset() const;
    uint64_t cartesianPlaneOffset() const;
    uint64_t colourMapOffset() const;
    uint64_t rangePlaneOffset() const;
    uint64_t completeFileSize() const;
};

// Quantised range-plane byte for a value (ceil(v / scale), truncated and
// reduced modulo 256) and the value a reader gives back for a stored byte.
uint8_t quantiseRangeValue(float value, float byteScale);
float rangeValueFromByte(uint8_t q, float byteScale);
