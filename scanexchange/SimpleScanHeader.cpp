/*
 * Translates between the little-endian bytes at the start of a grid file and the header fields,
 * and derives from those fields where the planes of the data area lie. decode takes the version
 * first, as it decides how many bytes are needed, and then normalises what it read; encode lays
 * the fields out at the same offsets. The plane offsets form a chain in which each builds on the
 * one before, so a change of grid size moves everything behind the intensities.
 */
#include "SimpleScanHeader.h"

#include "LittleEndian.h"

#include <cmath>
#include <cstring>

SimpleScanHeader::SimpleScanHeader() { setIdentityTransform(); }

void SimpleScanHeader::setIdentityTransform()
{
    for (int i = 0; i < 16; ++i)
        transform[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

uint64_t SimpleScanHeader::elementCount() const
{
    if (lineCount <= 0 || pointsPerLine <= 0)
        return 0;
    // Both factors are widened before the product, which then stays below 2^62 and cannot wrap.
    const uint64_t n = uint64_t(lineCount) * uint64_t(pointsPerLine);
    return n >= (uint64_t(1) << 32) ? 0 : n;
}

std::size_t SimpleScanHeader::bytesToRead(int32_t version)
{
    // Version 1 is read at the short length too, so it has no byteScale or image size.
    return version >= 2 ? kFullBytes : kVersion0Bytes;
}

bool SimpleScanHeader::decode(const unsigned char* bytes, std::size_t available)
{
    using namespace little_endian;
    if (available < 4)
        return false;
    // Stored before the length check: a file refused as too short still changes version, and no
    // other field.
    version = getI32(bytes + kOffVersion);
    const std::size_t needed = bytesToRead(version);
    // The reader checks for the end of the file after the last field, so a
    // file holding nothing but these fields is refused too.
    if (available <= needed)
        return false;

    lineCount = getI32(bytes + kOffLineCount);
    pointsPerLine = getI32(bytes + kOffPointsPerLine);
    for (int i = 0; i < 16; ++i)
        transform[i] = getF64(bytes + kOffTransform + 8 * i);
    colourMapEntries = getU32(bytes + kOffColourMapEntries);
    nonZeroPoints = getU32(bytes + kOffNonZeroPoints);
    dataOffset = getI32(bytes + kOffDataOffset);
    storageOrder = getI32(bytes + kOffStorageOrder);
    byteScale = 0.0f;
    imageColumns = 0;
    imageRows = 0;

    if (version <= 0) {
        // One bad value resets both fields. Version 1 enters neither branch and keeps its stored
        // data offset.
        if (dataOffset != kDataOffset || (storageOrder != 0 && storageOrder != 1)) {
            dataOffset = kDataOffset;
            storageOrder = 0;
        }
    } else if (version >= 2) {
        byteScale = getF32(bytes + kOffByteScale);
        imageColumns = getI32(bytes + kOffImageColumns);
        imageRows = getI32(bytes + kOffImageRows);
    }
    // Held as a flag: anything but 1 is point-major.
    storageOrder = storageOrder == 1 ? 1 : 0;

    return lineCount > 0 && pointsPerLine > 0;
}

void SimpleScanHeader::encode(unsigned char* out, std::size_t count) const
{
    using namespace little_endian;
    unsigned char full[kFullBytes];
    std::memset(full, 0, sizeof full);
    putI32(full + kOffVersion, version);
    putI32(full + kOffLineCount, lineCount);
    putI32(full + kOffPointsPerLine, pointsPerLine);
    for (int i = 0; i < 16; ++i)
        putF64(full + kOffTransform + 8 * i, transform[i]);
    putU32(full + kOffColourMapEntries, colourMapEntries);
    putU32(full + kOffNonZeroPoints, nonZeroPoints);
    putI32(full + kOffDataOffset, dataOffset);
    putI32(full + kOffStorageOrder, storageOrder);
    putF32(full + kOffByteScale, byteScale);
    putI32(full + kOffImageColumns, imageColumns);
    putI32(full + kOffImageRows, imageRows);
    std::memcpy(out, full, count < kFullBytes ? count : kFullBytes);
}

uint64_t SimpleScanHeader::intensityPlaneOffset() const
{
    return dataOffset < 0 ? 0 : uint64_t(dataOffset);
}

uint64_t SimpleScanHeader::cartesianPlaneOffset() const
{
    // With 100 points from byte 1024 and no colour map entries, the points start at 1024 + 200 =
    // 1224, the range plane at 1224 + 1200 = 2424, and the file ends at 2824.
    return intensityPlaneOffset() + 2 * elementCount();
}

uint64_t SimpleScanHeader::colourMapOffset() const
{
    return cartesianPlaneOffset() + 12 * elementCount();
}

uint64_t SimpleScanHeader::rangePlaneOffset() const
{
    return colourMapOffset() + 4 * uint64_t(colourMapEntries);
}

uint64_t SimpleScanHeader::completeFileSize() const
{
    return rangePlaneOffset() + (hasRangePlane() ? 4 * elementCount() : 0);
}

uint8_t quantiseRangeValue(float value, float byteScale)
{
    // 10 at scale 4 gives 2.5 and is stored as 3; a quotient of 300 wraps to 44, and -1 to 255.
    const double q = std::ceil(double(value / byteScale));
    if (!std::isfinite(q))
        return 0;
    // Exact integer modulo 256, as a two's-complement truncation would give.
    double m = std::fmod(std::trunc(q), 256.0);
    if (m < 0)
        m += 256.0;
    return uint8_t(m);
}

float rangeValueFromByte(uint8_t q, float byteScale)
{
    // The rounding up is not undone: 3 at scale 4 comes back as 12.
    const double v = std::trunc(double(float(q) * byteScale));
    if (!std::isfinite(v))
        return 0.0f;
    double m = std::fmod(v, 256.0);
    if (m < 0)
        m += 256.0;
    return float(m);
}
