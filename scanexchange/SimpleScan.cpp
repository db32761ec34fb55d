/*
 * Fills, saves and loads a scan grid held as separate planes, or reads a single line of one
 * straight from a stream. The header fields fix the element count, the storage order and the place
 * of each plane in the file, so they are set before anything is allocated, indexed or written.
 * Point access and whole-file writing first check planesValid_ and then the number of elements
 * really allocated, because header and arrays can change separately. Whole-file writing and
 * reading keep the same plane order: intensity, Cartesian, colour map, range.
 */
#include "SimpleScan.h"

#include "LittleEndian.h"
#include "SimpleScanFile.h"

#include "core/ReplaceFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <vector>

namespace {

// Range bytes are taken from 4-byte elements; read them through a bounded
// scratch buffer rather than a second full-size plane.
constexpr uint64_t kRangeChunk = 65536;

template <typename T>
std::unique_ptr<T[]> allocateZeroed(uint64_t count)
{
    // Dividing SIZE_MAX avoids a product that could wrap: with a 64-bit size_t and 4-byte
    // elements, counts above 2^62 - 1 are refused.
    if (count == 0 || count > SIZE_MAX / sizeof(T))
        return nullptr;
    // The trailing () zeroes the array, so points never put read back as (0, 0, 0) with intensity
    // 0. A failed allocation gives null instead of an exception, and callers test for that.
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

}  // namespace

SimpleScan::SimpleScan() = default;

SimpleScan::SimpleScan(int32_t lines, int32_t points, bool lineMajor)
{
    // The element count passed to allocatePlanes comes from the header, so size must be stored
    // first.
    header_.lineCount = lines;
    header_.pointsPerLine = points;
    header_.storageOrder = lineMajor ? 1 : 0;
    header_.version = 2;
    planesValid_ = allocatePlanes(header_.elementCount());
}

SimpleScan::~SimpleScan() = default;

// Leaves both planes or neither. The old arrays go before the new ones are requested, so the two
// sets never need memory together, but a failure also loses the old contents. planeElements_ stays
// 0 until both arrays exist.
bool SimpleScan::allocatePlanes(uint64_t elements)
{
    intensity_.reset();
    cartesian_.reset();
    planeElements_ = 0;
    // Keeps 3 * elements below from wrapping to a small Cartesian array.
    if (elements == 0 || elements > SIZE_MAX / 3)
        return false;
    intensity_ = allocateZeroed<int16_t>(elements);
    cartesian_ = allocateZeroed<float>(3 * elements);
    if (!intensity_ || !cartesian_) {
        intensity_.reset();
        cartesian_.reset();
        return false;
    }
    planeElements_ = elements;
    return true;
}

// Changes the header only; the arrays keep their size. After a 10 x 10 grid is set to 20 x 10,
// planeElements_ is still 100, so putPoint ignores element 150 and writeFile refuses the grid.
bool SimpleScan::setSize(int32_t lines, int32_t points)
{
    if (lines < 1 || points < 1)
        return false;
    header_.lineCount = lines;
    header_.pointsPerLine = points;
    return true;
}

void SimpleScan::setTransform(const double* matrix16)
{
    if (matrix16)
        std::copy(matrix16, matrix16 + 16, header_.transform);
}

// A result of 0 can also be a stored entry, so it does not prove that the index is missing.
uint32_t SimpleScan::colourMapEntry(uint16_t index) const
{
    if (!planesValid_ || !colourMap_ || index >= header_.colourMapEntries)
        return 0;
    return colourMap_[index];
}

int SimpleScan::freeArrays(int flags)
{
    if (flags & 1) {
        intensity_.reset();
    }
    if (flags & 2) {
        cartesian_.reset();
    }
    // planesValid_ is left alone here. With flag 1 only the intensities go, and this count of 0 is
    // what keeps putPoint and readPoint from using the null array.
    if (!intensity_ || !cartesian_)
        planeElements_ = 0;
    if (flags & 4)
        colourMap_.reset();
    if (flags & 8) {
        range_.reset();
        rangeElements_ = 0;
    }
    return flags & 0x10;
}

// The range plane is sized from the header, so the grid size must be set before this call. Each
// non-zero step replaces the plane with zeros, so range bytes put earlier are lost.
void SimpleScan::setByteScale(float scale)
{
    planesValid_ = true;
    header_.byteScale = scale;
    if (scale != 0.0f) {
        range_ = allocateZeroed<uint8_t>(header_.elementCount());
        rangeElements_ = range_ ? header_.elementCount() : 0;
        if (!range_)
            planesValid_ = false;
    }
}

uint64_t SimpleScan::elementIndex(int32_t line, int32_t point) const
{
    if (header_.isLineMajor())
        return uint64_t(line) * uint64_t(header_.pointsPerLine) + uint64_t(point);
    return uint64_t(point) * uint64_t(header_.lineCount) + uint64_t(line);
}

void SimpleScan::putPoint(int32_t line, int32_t point, double x, double y, double z,
                          int16_t intensity, float rangeValue)
{
    if (!planesValid_ || line < 0 || point < 0 || line >= header_.lineCount ||
        point >= header_.pointsPerLine)
        return;
    const uint64_t e = elementIndex(line, point);
    // The header check above does not cover arrays that are smaller than the header says, as after
    // setSize or freeArrays.
    if (e >= planeElements_)
        return;
    cartesian_[3 * e] = float(x);
    cartesian_[3 * e + 1] = float(y);
    cartesian_[3 * e + 2] = float(z);
    intensity_[e] = intensity;
    // setByteScale allocates a plane for any non-zero step, but only a positive one is used to
    // quantise; with a negative step the range bytes stay zero.
    if (range_ && e < rangeElements_ && header_.byteScale > 0.0f)
        range_[e] = quantiseRangeValue(rangeValue, header_.byteScale);
}

void SimpleScan::putPoint(int32_t line, int32_t point, const float* xyz,
                          int16_t intensity, float rangeValue)
{
    // With a null xyz the whole point is skipped, its intensity included.
    if (xyz)
        putPoint(line, point, double(xyz[0]), double(xyz[1]), double(xyz[2]),
                 intensity, rangeValue);
}

// Each output pointer may be null. True does not mean that rangeValue was set, so a caller who
// needs to tell presets it.
bool SimpleScan::readPoint(int32_t line, int32_t point, float* xyz, int16_t* intensity,
                           float* rangeValue) const
{
    if (!planesValid_ || line < 0 || point < 0 || line >= header_.lineCount ||
        point >= header_.pointsPerLine)
        return false;
    const uint64_t e = elementIndex(line, point);
    if (e >= planeElements_)
        return false;
    if (xyz)
        std::memcpy(xyz, &cartesian_[3 * e], 3 * sizeof(float));
    if (intensity)
        *intensity = intensity_[e];
    if (rangeValue && range_ && e < rangeElements_ && header_.byteScale > 0.0f)
        *rangeValue = rangeValueFromByte(range_[e], header_.byteScale);
    return true;
}

// Not const: the header in memory becomes version 2 with the standard data offset, whatever was
// loaded before.
bool SimpleScan::writeFile(const std::string& fileName)
{
    const uint64_t n = header_.elementCount();
    if (!planesValid_ || n == 0 || planeElements_ < n)
        return false;

    ReplaceFile replacement(fileName);
    if (!replacement.isOpen())
        return false;
    std::ostream& out = replacement.out();
    auto write = [&out](const void* data, int64_t bytes) {
        out.write(static_cast<const char*>(data), std::streamsize(bytes));
    };

    header_.version = 2;
    header_.dataOffset = SimpleScanHeader::kDataOffset;
    unsigned char head[SimpleScanHeader::kDataOffset];
    // Header bytes that encode does not set go out as zero, not as stack contents.
    std::memset(head, 0, sizeof head);
    header_.encode(head, SimpleScanHeader::kWholeFileBytes);
    write(head, sizeof head);

    // For 100 x 200 points n is 20000: 40000 bytes of intensities, then 240000 of Cartesian
    // floats.
    write(intensity_.get(), int64_t(2 * n));
    write(cartesian_.get(), int64_t(12 * n));
    // Entries announced by the header are written even without a map in memory, as zeros; leaving
    // them out would shift the range plane that follows.
    if (header_.colourMapEntries > 0) {
        std::vector<uint32_t> entries(header_.colourMapEntries, 0);
        if (colourMap_)
            std::copy(colourMap_.get(), colourMap_.get() + header_.colourMapEntries,
                      entries.begin());
        write(entries.data(), int64_t(4 * entries.size()));
    }
    if (header_.hasRangePlane()) {
        // Value byte first; the other three bytes of each element stay zero.
        std::vector<uint8_t> chunk(4 * kRangeChunk, 0);
        // 100000 elements go out as 65536 and then 34464. The buffer is reused, so the value byte
        // is set for each element, to 0 where no range byte exists.
        for (uint64_t first = 0; first < n; first += kRangeChunk) {
            const uint64_t count = std::min(kRangeChunk, n - first);
            for (uint64_t i = 0; i < count; ++i)
                chunk[4 * i] = (range_ && first + i < rangeElements_) ? range_[first + i] : 0;
            write(chunk.data(), int64_t(4 * count));
        }
    }
    return replacement.commit();
}

bool SimpleScan::readFile(const std::string& fileName, bool headerOnly)
{
    SimpleScanFile file;
    if (!file.open(fileName, SimpleScanFile::In))
        return false;
    // A header-only read leaves planesValid_ false, so point access is refused afterwards even if
    // arrays from an earlier read remain.
    const bool ok = readGrid(file, headerOnly, nullptr);
    if (ok && !headerOnly)
        planesValid_ = true;
    return ok;
}

bool SimpleScan::readGrid(SimpleScanFile& file, bool headerOnly, LogLineHook log)
{
    // One byte beyond the longest header shows whether the file goes on.
    unsigned char head[SimpleScanHeader::kFullBytes + 1];
    // Cleared first, so that every failure below leaves a grid whose points cannot be accessed.
    planesValid_ = false;
    file.seek(0);
    // A short count is no error by itself, as headers differ in length; decode is told how many
    // bytes arrived and decides.
    const int64_t got = file.read(head, sizeof head);
    SimpleScanHeader h;
    if (got <= 0 || !h.decode(head, std::size_t(got)))
        return false;
    // The header is kept even when the planes fail to load later.
    header_ = h;
    if (headerOnly)
        return true;

    const uint64_t n = h.elementCount();
    if (n == 0 || h.dataOffset < 0)
        return false;

    // These are sizes in memory: a range element takes one byte here but four in the file.
    if (log) {
        log("Trying to allocate Intensity Array " + std::to_string(2 * n));
        log("Trying to allocate Cartesian Array " + std::to_string(12 * n));
        if (h.hasRangePlane())
            log("Trying to allocate Range Array " + std::to_string(n));
        if (h.colourMapEntries != 0)
            log("Trying to allocate Colour Map Array " +
                std::to_string(4 * uint64_t(h.colourMapEntries)));
    }
    if (h.colourMapEntries > SimpleScanHeader::kMaxColourMapEntries)
        return false;
    // Check the announced size before allocating, so that a corrupt header
    // cannot ask for more memory than the file could ever fill.
    const int64_t fileSize = file.size();
    if (fileSize < 0 || uint64_t(fileSize) < h.completeFileSize())
        return false;

    // The old planes, colour map included, are released before the new ones are allocated. A file
    // without a map or range plane thus leaves none from the previous grid.
    freeArrays(1 | 2 | 4 | 8);
    if (!allocatePlanes(n))
        return false;
    if (h.hasRangePlane()) {
        range_ = allocateZeroed<uint8_t>(n);
        if (!range_)
            return false;
        rangeElements_ = n;
    }
    if (h.colourMapEntries != 0) {
        colourMap_ = allocateZeroed<uint32_t>(h.colourMapEntries);
        if (!colourMap_)
            return false;
    }

    file.seek(h.dataOffset);
    if (file.read(intensity_.get(), int64_t(2 * n)) != int64_t(2 * n))
        return false;
    if (file.read(cartesian_.get(), int64_t(12 * n)) != int64_t(12 * n))
        return false;
    if (h.colourMapEntries != 0) {
        const int64_t bytes = 4 * int64_t(h.colourMapEntries);
        if (file.read(colourMap_.get(), bytes) != bytes)
            return false;
    }
    // Reverses the packing in writeFile: of each four bytes only the first is kept.
    if (h.hasRangePlane()) {
        std::vector<uint8_t> chunk(4 * kRangeChunk);
        for (uint64_t first = 0; first < n; first += kRangeChunk) {
            const uint64_t count = std::min(kRangeChunk, n - first);
            if (file.read(chunk.data(), int64_t(4 * count)) != int64_t(4 * count))
                return false;
            for (uint64_t i = 0; i < count; ++i)
                range_[first + i] = chunk[4 * i];
        }
    }
    return true;
}

// Rewrites the header in place, so blocks already in the stream stay. The write position ends just
// behind the header, and the header in memory is now version 0.
bool SimpleScan::writeXyzBlock()
{
    if (!stream_.good()) {
        std::cout << "SimpleScan::writeXyzBlock Ostream error\n";
        return false;
    }
    header_.version = 0;
    unsigned char head[SimpleScanHeader::kVersion0Bytes];
    header_.encode(head, sizeof head);
    stream_.seekp(0);
    stream_.write(reinterpret_cast<const char*>(head), sizeof head);
    return stream_.good();
}

// Uses only the header, never the planes in memory, so a header-only read is enough preparation.
// Buffers need pointsPerLine elements, three floats each for cartesian. If a later plane fails,
// buffers filled before it keep their new data.
bool SimpleScan::readXyzBlock(int32_t line, std::istream& in, float* cartesian,
                              int16_t* intensity, float* range)
{
    const uint64_t n = header_.elementCount();
    if (!in.good() || n == 0 || line < 0 || line >= header_.lineCount ||
        header_.dataOffset < 0)
        return false;
    const uint64_t p = uint64_t(header_.pointsPerLine);
    const bool lineMajor = header_.isLineMajor();
    const uint64_t s = lineMajor ? p : 1;
    const uint64_t stride = lineMajor ? 1 : uint64_t(header_.lineCount);
    const uint64_t first = uint64_t(line) * s;

    // Refuse a line that would end beyond the stream before reading or
    // allocating anything for it.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (!in || size < 0)
        return false;
    const uint64_t last = first + (p - 1) * stride;
    auto fits = [&](uint64_t planeOffset, std::size_t width) {
        return planeOffset + width * (last + 1) <= uint64_t(size);
    };
    auto readPlane = [&](uint64_t planeOffset, std::size_t width, char* out) {
        if (!fits(planeOffset, width))
            return false;
        // A line-major line is contiguous and takes one read; in the other order its points lie
        // lineCount elements apart, and each needs its own seek.
        if (lineMajor) {
            in.seekg(std::streamoff(planeOffset + width * first));
            in.read(out, std::streamsize(width * p));
            return bool(in);
        }
        for (uint64_t k = 0; k < p; ++k) {
            in.seekg(std::streamoff(planeOffset + width * (first + k * stride)));
            in.read(out + width * k, std::streamsize(width));
            if (!in)
                return false;
        }
        return true;
    };

    if (intensity && !readPlane(header_.intensityPlaneOffset(), 2,
                                reinterpret_cast<char*>(intensity)))
        return false;
    if (cartesian && !readPlane(header_.cartesianPlaneOffset(), 12,
                                reinterpret_cast<char*>(cartesian)))
        return false;
    if (range && header_.hasRangePlane()) {
        // Checked here as well as in readPlane, so that the scratch buffer is not allocated for a
        // line the stream cannot hold.
        if (!fits(header_.rangePlaneOffset(), 4))
            return false;
        std::vector<char> elements(4 * p);
        if (!readPlane(header_.rangePlaneOffset(), 4, elements.data()))
            return false;
        for (uint64_t k = 0; k < p; ++k)
            range[k] = rangeValueFromByte(uint8_t(elements[4 * k]), header_.byteScale);
    }
    return true;
}
