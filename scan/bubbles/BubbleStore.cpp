/*
 * Holds a bubble picture as one layout of header, pixels and a coarse grid of 16-bit ranges, and
 * keeps it in a mapped file, in a file still being created or in plain memory. The opening calls
 * settle which of the three it is, readHeader() or the caller supplies size and angles, and
 * deriveAngles() turns those into the scales that the pixel and direction conversions use. Pixel
 * and range access goes through raw pointers into that storage, so these must be dropped whenever
 * the storage goes. Stores made by share() point at the same storage, and release() either leaves
 * the group, passes the storage on, or completes and frees it.
 */
#include "BubbleStore.h"

#include "scan/images/WZCImageCore.h"
#include "scan/support/ScanHooks.h"
#include "scan/support/ScanLibraryVersion.h"

#include "core/BuildFlavour.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/ReplaceFile.h"

#include <Version.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <iostream>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// The position in this table is what a picture stores: entry i is pixel value 240 + i, both in
// greyPalette() and in setPixel(). Reordering it would recolour saved pictures. The value 245 that
// the column walk writes, for example, is entry 5 and shows as 0xFFFF00.
const uint32_t BubbleMarkerColour[16] = {
    0xFF0000,
    0x00FF00,
    0x0000FF,
    0x00FFFF,
    0xFF00FF,
    0xFFFF00,
    0x7F0000,
    0x007F00,
    0x00007F,
    0x007F7F,
    0x7F00FF,
    0x7F7F00,
    0x66CDAA,
    0x8B4513,
    0xFF8C00,
    0xFF1493,
};

namespace {

// Header size of newly written files: 4 bytes of version, 4 bytes of length and 8184 bytes of
// keyed values. Files of versions 2 to 4 are read with the length they state themselves.
constexpr uint32_t writtenHeaderLength = 8192;

// Converting a double that does not fit is undefined in C++, so the limits are tested first: 3e9
// gives 2147483647, NaN gives 0, and -2.7 is cut towards zero to -2.
int32_t truncatedInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// Copies the bytes instead of casting the pointer, so p needs no alignment. The value is taken in
// the machine's own byte order, and the caller must have checked that enough bytes follow p.
template <typename T>
T load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

int32_t programVersionNumber()
{
    const int32_t set = scanLibraryProgramVersion();
    if (set != 0)
        return set;
    return version::major * 1000000 + version::minor * 10000 + version::patch * 100 + version::tweak;
}

// Decides two things when a header is read: whether messages are shown from there, and how long a
// version 1 header is taken to be.
bool modellingReader()
{
    return buildFlavour() == BuildFlavour::ModellingProgram;
}

// The modelling program shows its bubble messages with its own kind.
int messageKind()
{
    return modellingReader() ? 7 : 0;
}

// Replaces the first %1 only; a text without one comes back unchanged.
std::string withNumber(const char* text, int32_t n)
{
    std::string s = text;
    const std::size_t at = s.find("%1");
    if (at != std::string::npos)
        s.replace(at, 2, std::to_string(n));
    return s;
}

// Rounds up so that a partly covered cell at the right or bottom edge still exists: 10100 columns
// at 4 per cell give 2525 cells, 10101 give 2526. b must not be zero.
uint64_t ceilDiv(uint64_t a, uint64_t b)
{
    return (a + b - 1) / b;
}

}  // namespace

BubbleStore::BubbleStore() : writerVersion(programVersionNumber()) {}

// A picture built under a creation name is still saved here when all its columns are filled,
// because discard() ends in release(), which calls finishCreation().
BubbleStore::~BubbleStore()
{
    // A new file not completed by release() is dropped, never put in place
    // half written; a store of a group hands the picture on instead.
    if (owner || !shares.empty())
        release();
    else
        discard();
}

// Bytes per pixel. Modes 3 and 4 store the colour itself in 16 or 32 bits; the others store a
// one-byte palette index.
int BubbleStore::pixelWidth() const
{
    switch (colourMode) {
    case 3:
        return 2;
    case 4:
        return 4;
    default:
        return 1;
    }
}

// Two bytes per cell, with partial cells counted: 10100 by 4334 at a subsample of 4 is 2525 * 1084
// * 2 = 5474200 bytes. Zero means there is no range grid, and the callers then leave rangeArray
// null.
uint64_t BubbleStore::rangeGridBytes() const
{
    if (rangeSubsample <= 0 || width <= 0 || height <= 0)
        return 0;
    return 2 * ceilDiv(uint64_t(width), uint64_t(rangeSubsample)) * ceilDiv(uint64_t(height), uint64_t(rangeSubsample));
}

std::vector<int32_t> BubbleStore::greyPalette()
{
    // The three slopes add up to 3.1875, and 80 steps of that make 255, so the ramp over 240
    // entries stays below 255. Entry 80 is 85 and the last one, 239, is 253.
    const double a = 1.0625, b = 1.0625, c = 3.1875 - a - b;
    std::vector<int32_t> grey(256, 0);
    for (int i = 0; i < 240; ++i) {
        int g;
        if (i < 80)
            g = int(i * a);
        else if (i < 160)
            g = int((i - 80) * b + 80 * a);
        else
            g = int((i - 160) * c + 80 * a + 80 * b);
        // The factor copies the level into red, green and blue: 85, or 0x55, becomes 0x555555.
        grey[std::size_t(i)] = g * 0x010101;
    }
    for (int i = 0; i < 16; ++i)
        grey[std::size_t(240 + i)] = int32_t(BubbleMarkerColour[i]);
    return grey;
}

int BubbleStore::create(const std::string& name, int32_t w, int32_t h, const int32_t* newPalette)
{
    // release() empties the palette, so the caller's 256 entries may be copied only after it.
    release();
    if (newPalette)
        palette.assign(newPalette, newPalette + 256);
    fileName = name;
    width = w;
    height = h;
    centreColumn = w / 2 - centreOffset;
    const int result = open();
    rangeGridWidth = rangeSubsample > 0 && w > 0 ? int32_t(ceilDiv(uint64_t(w), uint64_t(rangeSubsample))) : 0;
    return result;
}

// Width and height are left as they are: an existing file replaces them from its header, while a
// new one is made with whatever size the store already has.
int BubbleStore::open(const std::string& name)
{
    release();
    fileName = name;
    return open();
}

// Returns 1, or -5 when the size does not fit or memory runs out, in which case neither buffer is
// kept. At least one byte is asked for, so an empty picture still has a non-null pointer.
int BubbleStore::allocateInMemory(uint64_t picture, uint64_t rangeBytes)
{
    ownedPixels.reset();
    ownedRanges.reset();
    if (picture > std::numeric_limits<std::size_t>::max() || rangeBytes > std::numeric_limits<std::size_t>::max())
        return -5;
    ownedPixels.reset(static_cast<uint8_t*>(largeAllocateZeroed(std::size_t(std::max<uint64_t>(picture, 1)))));
    if (rangeBytes)
        ownedRanges.reset(static_cast<uint8_t*>(largeAllocateZeroed(std::size_t(rangeBytes))));
    if (!ownedPixels || (rangeBytes && !ownedRanges)) {
        ownedPixels.reset();
        ownedRanges.reset();
        return -5;
    }
    pixelArray = ownedPixels.get();
    pictureBytes = picture;
    rangeArray = rangeBytes ? ownedRanges.get() : nullptr;
    rangeCells = rangeBytes / 2;
    return 1;
}

// Returns 1 on success, -1 without a name, -2 when the file cannot be made or mapped, and -6 for
// an empty or too large size; other codes come from openExisting() and allocateInMemory(). With
// createInFile set, an existing file is not read but replaced.
int BubbleStore::open()
{
    if (fileName.empty())
        return -1;
    if (pathExists(fileName) && !createInFile)
        return openExisting();

    if (width <= 0 || height <= 0)
        return -6;
    const uint64_t picture = uint64_t(width) * uint64_t(height) * uint64_t(pixelWidth());
    const uint64_t rangeBytes = rangeGridBytes();
    const uint64_t total = writtenHeaderLength + picture + rangeBytes;
    // fileSize is a 32-bit field, so header, pixels and ranges together must stay below 4 GiB.
    if (total > std::numeric_limits<uint32_t>::max())
        return -6;
    headerLength = writtenHeaderLength;
    fileSize = uint32_t(total);

    // A picture made on this path has no mapping and no replacement file, so writeHeader() does
    // nothing for it and release() saves nothing.
    if (!createInFile) {
        std::remove(nativePath(fileName).c_str());
        return allocateInMemory(picture, rangeBytes);
    }

    // The new file takes the target's name only when release() completes
    // it; until then a failed or killed write leaves the old file as it was.
    auto file = std::make_unique<ReplaceFile>(fileName);
    const int fd = file->descriptor();
    if (fd < 0)
        return -2;
    // The blocks are reserved now: a full disk is refused here, not met by a
    // fault at the first pixel stored into a page that has no room.
    const int reserved = ::fallocate(fd, 0, 0, off_t(fileSize));
    // Where the file system cannot reserve blocks the size alone is set, which the mapping needs.
    // Any other failure to reserve is final.
    if (reserved != 0 && (errno != EOPNOTSUPP || ::ftruncate(fd, off_t(fileSize)) != 0))
        return -2;
    void* base = ::mmap(nullptr, fileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED)
        return -2;
    // Ownership moves to the store only once the mapping stands, so the earlier returns leave
    // release() with nothing to unmap or commit.
    replacement = std::move(file);
    mappedBase = static_cast<uint8_t*>(base);
    mappedWritable = true;
    writeHeader();
    pixelArray = mappedBase + headerLength;
    pictureBytes = picture;
    rangeArray = rangeBytes ? mappedBase + headerLength + picture : nullptr;
    rangeCells = rangeBytes / 2;
    return 1;
}

// Returns 1 when a picture is available, -2 when the file cannot be mapped, -3 for a bad size or
// damaged header or too few bytes for pixels and ranges, -4 for too few bytes for pixels alone,
// and -6 for an unknown version with nothing after its header. When the final length check fails
// the file stays mapped, and openOrCreate() or the next release() unmaps it.
int BubbleStore::openExisting()
{
    struct stat st {};
    if (::stat(nativePath(fileName).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -3;
    if (st.st_size < 8 || uint64_t(st.st_size) > std::numeric_limits<uint32_t>::max())
        return -3;
    void* base = WZCImageCore::mapScanFile(fileName, 0, uint32_t(st.st_size), false, true);
    if (!base)
        return -2;
    mappedBase = static_cast<uint8_t*>(base);
    mappedName = fileName;
    mappedWritable = false;
    fileSize = uint32_t(st.st_size);

    if (!readHeader()) {
        const bool damaged = headerDamaged;
        if (!damaged && !modellingReader())
            scanMessage(withNumber("Unsupported bubble file version %1", versionRead), messageKind());
        WZCImageCore::unmapScanFile(mappedName, mappedBase, 0);
        // The header area may already point into the mapping that has just gone, so it must be
        // detached before anything asks for a keyed value.
        detachHeaderArea();
        mappedBase = nullptr;
        mappedName.clear();
        if (damaged)
            return -3;
        // An unknown version still yields a buffer as long as the bytes after the header, but
        // nothing is copied from the file. The result can therefore be 1 here, which is why
        // openOrCreate() also tests versionRead.
        const uint64_t rest = headerLength <= fileSize ? fileSize - headerLength : 0;
        if (rest == 0)
            return -6;
        return allocateInMemory(rest, 0);
    }

    // Cannot wrap: readHeader() succeeds only when headerLength is at most fileSize. Extra bytes
    // behind the picture are accepted.
    const uint64_t after = uint64_t(fileSize) - headerLength;
    const uint64_t picture = uint64_t(width) * uint64_t(height) * uint64_t(pixelWidth());
    const uint64_t rangeBytes = rangeGridBytes();
    if (rangeSubsample > 0) {
        if (after < picture + rangeBytes)
            return -3;
    } else if (after < picture) {
        return -4;
    }
    pixelArray = mappedBase + headerLength;
    pictureBytes = picture;
    rangeArray = rangeBytes ? mappedBase + headerLength + picture : nullptr;
    rangeCells = rangeBytes / 2;
    return 1;
}

// Stamps the current fields into the writable image and can be called repeatedly. It first runs
// when the image is created, before the angles are known, so createBubbleFromScan() calls it again
// after filling. It does nothing for a picture opened from an existing file or held in memory
// only.
void BubbleStore::writeHeader()
{
    if (!mappedBase || !mappedWritable)
        return;
    std::memcpy(mappedBase, &fileVersion, 4);
    std::memcpy(mappedBase + 4, &headerLength, 4);
    // The keyed area starts behind the two plain integers, and it has to be attached before the
    // first setInt() or setDouble().
    attachHeaderArea(mappedBase + 8, headerLength - 8, true);
    setInt(BubbleWidth, width);
    setInt(BubbleHeight, height);
    setDouble(BubbleStartAzimuth, startAzimuth);
    setDouble(BubbleEndAzimuth, endAzimuth);
    setDouble(BubbleStartElevation, startElevation);
    setDouble(BubbleEndElevation, endElevation);
    setInt(BubbleCentreOffset, centreOffset);
    setInt(BubbleRangeSubsample, rangeSubsample);
    setInt(BubbleReserved8, writerVersion);
    setDouble(BubbleRangeScale, rangeUnit);
    for (int i = 0; i < 10; ++i)
        setDouble(int16_t(ScanPositionKeys + i), scanPosition[i]);
    setInt(ColourMode, colourMode);
    if (colourMode == 2) {
        // Makes up missing entries with zero, so the loop below cannot read past a shorter
        // palette.
        palette.resize(256, 0);
        for (int i = 0; i < 256; ++i)
            setInt(int16_t(PaletteEntry + i), palette[std::size_t(i)]);
    }
}

// The picture holds two halves side by side, each spanning the whole azimuth range, hence width /
// 2. With 7200 columns over 180 degrees there are 20 columns per degree, 7200 per turn and a
// centre column of 3600. A span that is zero, negative or NaN leaves the earlier values standing.
void BubbleStore::deriveAngles()
{
    const float azimuthSpan = endAzimuth - startAzimuth;
    const float elevationSpan = endElevation - startElevation;
    if (!(azimuthSpan > 0 && elevationSpan > 0))
        return;
    columnsPerDegree = float(width / 2) / azimuthSpan;
    rowsPerDegree = float(height) / elevationSpan;
    rowsPerRadian = float(double(rowsPerDegree) * 57.29577951308232);
    columnsPerTurn = truncatedInt(double(columnsPerDegree) * 360.0);
    centreColumn = columnsPerTurn / 2;
    rowsPerTurn = truncatedInt(double(rowsPerDegree) * 360.0);
}

// Mode 2 reads its entries from the header, so the header area must be attached by then. Mode 4
// needs no palette, since its pixels are colours already.
void BubbleStore::buildPalette()
{
    if (colourMode == 0) {
        palette = greyPalette();
    } else if (colourMode == 2) {
        palette.assign(256, 0);
        for (int i = 0; i < 256; ++i)
            palette[std::size_t(i)] = getInt(int16_t(PaletteEntry + i), 0);
    } else if (colourMode == 3) {
        palette.assign(65536, 0);
        for (int v = 0; v < 65536; ++v) {
            // Five bits per channel, widened by 8, so the brightest value 0x7FFF becomes 0xF8F8F8.
            // The top bit has no effect.
            const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            palette[std::size_t(v)] = ((r * 8) << 16) | ((g * 8) << 8) | (b * 8);
        }
    } else {
        palette.clear();
    }
}

// A false result has two meanings that headerDamaged tells apart: set, the file is broken; clear,
// its version is not one of 1 to 4. Version 1 has fields at fixed offsets, while versions 2 to 4
// use keyed values with defaults for missing keys.
bool BubbleStore::readHeader()
{
    headerDamaged = false;
    if (!mappedBase || fileSize < 4) {
        headerDamaged = true;
        return false;
    }
    versionRead = load<int32_t>(mappedBase);
    if (versionRead == 1) {
        if (!modellingReader())
            scanMessage("This is a version 1 bubble file and may not display correctly.\nMeasurement and other "
                        "functions disabled.\nFor full functionality and correct display, convert and use new "
                        "bubble files.",
                        messageKind());
        headerLength = modellingReader() ? 8192 : 1024;
        if (fileSize < 28 || fileSize < headerLength) {
            headerDamaged = true;
            return false;
        }
        colourMode = 0;
        // Version 1 keeps seven 4-byte fields in bytes 0 to 27. It has no centre offset, range
        // grid or palette, so those are set to fixed values below.
        width = load<int32_t>(mappedBase + 4);
        height = load<int32_t>(mappedBase + 8);
        startAzimuth = load<float>(mappedBase + 12);
        endAzimuth = load<float>(mappedBase + 16);
        startElevation = load<float>(mappedBase + 20);
        endElevation = load<float>(mappedBase + 24);
        centreOffset = 0;
        centreColumn = width / 2;
        rangeSubsample = 0;
        rangeGridWidth = 0;
        rangeUnit = 1.0f;
        if (width < 0 || height < 0) {
            headerDamaged = true;
            return false;
        }
        deriveAngles();
        palette = greyPalette();
        return true;
    }
    if (versionRead < 2 || versionRead > 4) {
        if (!modellingReader())
            scanMessage(withNumber("Unsupported header version %1", versionRead), messageKind());
        // Kept within the file so that openExisting() can work out how many bytes follow the
        // header.
        headerLength = fileSize >= 8 ? load<uint32_t>(mappedBase + 4) : 0;
        if (headerLength > fileSize)
            headerLength = fileSize;
        return false;
    }
    if (fileSize < 8) {
        headerDamaged = true;
        return false;
    }
    const int32_t length = load<int32_t>(mappedBase + 4);
    // The length is read as signed, so a negative one is refused by the first test before it is
    // cast to unsigned.
    if (length < 8 || uint32_t(length) > fileSize) {
        headerDamaged = true;
        return false;
    }
    headerLength = uint32_t(length);
    attachHeaderArea(mappedBase + 8, headerLength - 8, false);

    // A missing size key counts as 10100 by 4334; openExisting() then still requires the file to
    // be long enough for it.
    width = getInt(BubbleWidth, 10100);
    height = getInt(BubbleHeight, 4334);
    startAzimuth = float(getDouble(BubbleStartAzimuth, 0));
    endAzimuth = float(getDouble(BubbleEndAzimuth, 180));
    startElevation = float(getDouble(BubbleStartElevation, 0));
    endElevation = float(getDouble(BubbleEndElevation, 156));
    centreOffset = getInt(BubbleCentreOffset, 25);
    rangeSubsample = getInt(BubbleRangeSubsample, 0);
    writerVersion = getInt(BubbleReserved8, 0);
    for (int i = 0; i < 10; ++i)
        scanPosition[i] = getDouble(int16_t(ScanPositionKeys + i), i == 0 ? -1.0 : 0.0);
    colourMode = getInt(ColourMode, 0);
    // Versions 2 and 3 count ranges in units of 1.0; only version 4 carries a scale, such as the
    // 3.2 that fillBubbleFromScan() sets.
    rangeUnit = versionRead == 4 ? float(getDouble(BubbleRangeScale, 1.0)) : 1.0f;
    // These values are later used as sizes, as a divisor and to choose the pixel width, so a
    // negative one or an unknown mode ends the reading here.
    if (width < 0 || height < 0 || rangeSubsample < 0 || colourMode < 0 || colourMode > 4 || colourMode == 1) {
        headerDamaged = true;
        return false;
    }
    // The subtraction is done in 64 bits because an extreme offset could overflow an int.
    // deriveAngles() replaces the result when both angle spans are positive.
    centreColumn = int32_t(int64_t(width / 2) - centreOffset);
    rangeGridWidth = rangeSubsample > 0 ? int32_t(ceilDiv(uint64_t(width), uint64_t(rangeSubsample))) : 0;
    deriveAngles();
    // Both ends move together, so the span and the scales just derived stay right: 350 to 530
    // becomes -10 to 170.
    if (startAzimuth > 180) {
        startAzimuth -= 360;
        endAzimuth -= 360;
    }
    buildPalette();
    return true;
}

// Stores c in the form the colour mode needs. Positions outside the picture are ignored, as are
// writes to a picture mapped from an existing file, whose pages are not writable.
void BubbleStore::setPixel(int32_t x, int32_t y, uint32_t c)
{
    if (!pixelArray || (mappedBase && !mappedWritable) || x < 0 || y < 0 || x >= width || y >= height)
        return;
    const uint64_t index = uint64_t(y) * uint64_t(width) + uint64_t(x);
    const int pw = pixelWidth();
    // Width and height alone do not prove that the pixel exists: the buffer made for an unknown
    // version is sized by the file's length, not by those fields.
    if ((index + 1) * uint64_t(pw) > pictureBytes)
        return;
    uint8_t* at = pixelArray + index * uint64_t(pw);
    switch (colourMode) {
    // A colour with 0xFF in its top byte is first looked up among the markers. Otherwise its low
    // byte is scaled to 0 to 238, so 128 is stored as 119 and 255 as 238, and a grey cannot land
    // on a marker index.
    case 0: {
        // No marker colour is a grey, so greys skip the search.
        const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        if ((c >> 24) == 0xFF && !(r == g && g == b)) {
            for (int i = 0; i < 16; ++i)
                if ((c & 0xFFFFFF) == BubbleMarkerColour[i]) {
                    *at = uint8_t(240 + i);
                    return;
                }
        }
        *at = uint8_t(double(c & 0xFF) / 256.0 * 239.0);
        return;
    }
    // All 32 bits must match a palette entry, the top byte included. The first match wins, and a
    // colour not in the palette leaves the pixel unchanged.
    case 2:
        for (std::size_t i = 0; i < palette.size() && i < 256; ++i)
            if (uint32_t(palette[i]) == c) {
                *at = uint8_t(i);
                return;
            }
        return;
    case 3: {
        // Drops the low three bits of each channel: 0xFF8040 gives 31, 16 and 8, stored as 0x7E08.
        // buildPalette() turns that back into 0xF88040.
        const uint16_t v = uint16_t((((c >> 16) & 0xFF) >> 3) << 10 | (((c >> 8) & 0xFF) >> 3) << 5 | ((c & 0xFF) >> 3));
        std::memcpy(at, &v, 2);
        return;
    }
    case 4:
        std::memcpy(at, &c, 4);
        return;
    default:
        return;
    }
}

// Overwrites the cell, unlike the column walk, which keeps the smallest range. Pixels of one
// square share a cell: at a subsample of 4 and 2525 cells per row, pixel (10, 9) goes to cell 2 *
// 2525 + 2 = 5052.
void BubbleStore::setRange(int32_t x, int32_t y, uint16_t r)
{
    if (!rangeArray || rangeSubsample <= 0 || (mappedBase && !mappedWritable) || x < 0 || y < 0 || x >= width ||
        y >= height)
        return;
    const uint64_t cell = uint64_t(y / rangeSubsample) * uint64_t(rangeGridWidth) + uint64_t(x / rangeSubsample);
    if (cell >= rangeCells)
        return;
    std::memcpy(rangeArray + cell * 2, &r, 2);
}

// Returns the stored value, which is a palette index for one-byte pixels and not a colour. A
// position outside gives 0, which can also be a real pixel value.
uint32_t BubbleStore::pixelAt(int32_t x, int32_t y) const
{
    if (!pixelArray || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const uint64_t index = uint64_t(y) * uint64_t(width) + uint64_t(x);
    const int pw = pixelWidth();
    if ((index + 1) * uint64_t(pw) > pictureBytes)
        return 0;
    const uint8_t* at = pixelArray + index * uint64_t(pw);
    if (pw == 1)
        return *at;
    if (pw == 2)
        return load<uint16_t>(at);
    return load<uint32_t>(at);
}

// 65535 stands for no range. It is returned outside the grid and is also what the column walk sets
// empty cells to before filling.
uint16_t BubbleStore::rangeAt(int32_t x, int32_t y) const
{
    if (!rangeArray || rangeSubsample <= 0 || x < 0 || y < 0 || x >= width || y >= height)
        return 65535;
    const uint64_t cell = uint64_t(y / rangeSubsample) * uint64_t(rangeGridWidth) + uint64_t(x / rangeSubsample);
    if (cell >= rangeCells)
        return 65535;
    return load<uint16_t>(rangeArray + cell * 2);
}

// False only when a new file could not be put in place. Size and angles survive, so a later open
// can start from them, but the palette and the access to the pixels are gone. A store without a
// picture can be released again without harm.
bool BubbleStore::release()
{
    if (owner) {
        // A share only leaves its group; the picture is its owner's.
        auto& list = owner->shares;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        owner = nullptr;
        mappedBase = nullptr;
        pixelArray = nullptr;
        rangeArray = nullptr;
        rangeCells = 0;
        pictureBytes = 0;
        palette = {};
        return true;
    }
    // The remaining stores still use the picture, so nothing is unmapped or saved here; the last
    // store of the group does that when it is released.
    if (!shares.empty()) {
        handOverTo(*shares.front());
        return true;
    }
    bool ok = true;
    // Tested before the mappings because mappedBase is then an allocated buffer, which
    // finishCreation() frees; it must not reach munmap.
    if (createDescriptor >= 0) {
        ok = finishCreation();
    } else if (replacement) {
        ::munmap(mappedBase, fileSize);
        ok = replacement->commit();
        replacement.reset();
    } else if (mappedBase) {
        WZCImageCore::unmapScanFile(mappedName, mappedBase, mappedWritable ? fileSize : 0);
    }
    giveUpPicture();
    palette = {};
    return ok;
}

// Drops the pointers and the buffers the store owns, but does not unmap. The caller must have
// unmapped or handed over mappedBase first.
void BubbleStore::giveUpPicture()
{
    mappedBase = nullptr;
    mappedName.clear();
    mappedWritable = false;
    detachHeaderArea();
    ownedPixels.reset();
    ownedRanges.reset();
    filled = {};
    pixelArray = nullptr;
    rangeArray = nullptr;
    rangeCells = 0;
    pictureBytes = 0;
}

// The first share becomes the owner: shares A, B and C leave A owning the picture, with B and C
// pointing to A. The unfinished file goes along, so A's release completes it.
void BubbleStore::handOverTo(BubbleStore& heir)
{
    heir.owner = nullptr;
    heir.shares.assign(shares.begin() + 1, shares.end());
    for (BubbleStore* s : heir.shares)
        s->owner = &heir;
    shares.clear();
    // Moving the buffers keeps their storage, which every store of the group points at.
    heir.ownedPixels = std::move(ownedPixels);
    heir.ownedRanges = std::move(ownedRanges);
    heir.filled = std::move(filled);
    heir.replacement = std::move(replacement);
    heir.mappedBase = mappedBase;
    heir.mappedName = mappedName;
    heir.mappedWritable = mappedWritable;
    heir.createDescriptor = createDescriptor;
    heir.creationName = creationName;
    heir.memoryOnly = memoryOnly;
    // Without this the old owner's next release() would finish the file that the heir now holds.
    createDescriptor = -1;
    creationName.clear();
    giveUpPicture();
    palette = {};
}

void BubbleStore::discard()
{
    if (replacement) {
        ::munmap(mappedBase, fileSize);
        replacement->discard();
        replacement.reset();
        // The mapping is already gone; a null base keeps release() from unmapping it a second
        // time.
        mappedBase = nullptr;
    }
    release();
}

void BubbleStore::keepOldCopy(const std::string& name)
{
    // A copy, never a move: the file keeps its name until a new one is
    // complete, so that a write that fails or is killed loses nothing.
    if (pathExists(name))
        ReplaceFile::keepCopy(name, name + ".old");
}

// ---------------------------------------------------------------- the modelling program's bubble

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degrees = 180.0 / pi;

const char* const versionOneText =
    "This is a version 1 bubble file and may not display correctly.\nMeasurement and other functions "
    "disabled.\nFor full functionality and correct display, convert and use new bubble files.";

// Differs from truncatedInt() below zero: -0.4 gives -1, not 0. The test for a row above the
// picture in settledDirectionToPixel() depends on this.
int32_t floorToInt(double v)
{
    return truncatedInt(std::floor(v));
}

// A new file created under `name` only if none is there, already locked when
// the name appears, so that no other instance can take it for a leftover.
int createLockedExclusively(const std::string& name)
{
#ifdef O_TMPFILE
    const std::size_t slash = name.rfind('/');
    // The unnamed file must be made in the target's own folder, because a link cannot cross file
    // systems. A bare name uses the current folder, and "/x" uses the root.
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/")
                                                                                          : name.substr(0, slash);
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        // The lock comes before the link, so the name never shows an unlocked file. linkat() fails
        // with EEXIST rather than replacing a file already there.
        if (::flock(unnamed, LOCK_EX | LOCK_NB) == 0) {
            const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return unnamed;
            if (errno == EEXIST) {
                ::close(unnamed);
                // close() may change errno, and createUnderCreationName() decides by EEXIST
                // whether to look at the file in its way.
                errno = EEXIST;
                return -1;
            }
        }
        ::close(unnamed);
    }
#endif
    // Where unnamed files cannot be linked in, the file is locked right
    // after it is made.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        // Another holder got the lock first. EACCES, unlike EEXIST, makes the caller give up
        // instead of examining the file as a possible leftover.
        errno = EACCES;
        return -1;
    }
    return fd;
}

// Writes the `bytes` at `data` to the file from its start; false when not
// all of them could be written.
bool writeWhole(int fd, const uint8_t* data, uint64_t bytes)
{
    // A write may take fewer bytes than asked, so the loop goes on from where it stopped, in
    // pieces of at most 1 GiB. Interrupted calls are repeated, and a write of zero bytes counts as
    // failure, since it could otherwise loop for ever.
    uint64_t done = 0;
    while (done < bytes) {
        const ssize_t wrote = ::pwrite(fd, data + done, std::size_t(std::min<uint64_t>(bytes - done, 1u << 30)), off_t(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += uint64_t(wrote);
    }
    return true;
}

}  // namespace

uint8_t* BubbleStore::open(const std::string& name, int32_t expectedWidth, int32_t expectedHeight)
{
    // A store that already has a picture returns it, whatever name and size are passed; release()
    // has to come first to open another.
    if (pixelArray)
        return pixelArray;
    fileName = name;
    width = expectedWidth;
    height = expectedHeight;
    centreColumn = expectedWidth / 2 - centreOffset;
    openOrCreate(expectedWidth, expectedHeight);
    if (rangeSubsample > 0 && width > 0)
        rangeGridWidth = int32_t(ceilDiv(uint64_t(width), uint64_t(rangeSubsample)));
    return pixelArray;
}

// Tries an existing file of exactly the expected size, then a new file under a creation name, then
// memory. The caller sees the outcome in pixelArray, which stays null when there is no room or no
// size.
void BubbleStore::openOrCreate(int32_t expectedWidth, int32_t expectedHeight)
{
    // openExisting() overwrites these two from the file's header. They are kept so that a picture
    // built after refusing the file uses the caller's settings.
    const int32_t offset = centreOffset, subsample = rangeSubsample;
    if (fileName.empty())
        memoryOnly = true;
    if (!memoryOnly && pathExists(fileName)) {
        const int result = openExisting();
        const bool usable = result == 1 && versionRead >= 1 && versionRead <= 4 && width == expectedWidth &&
                            height == expectedHeight && pixelWidth() == 1 && pixelArray != nullptr &&
                            (rangeSubsample <= 0 || rangeArray != nullptr);
        if (usable) {
            openedExisting = true;
            // In the modelling program readHeader() stays silent, so the message is shown here,
            // once the file is known to be used.
            if (versionRead == 1)
                scanMessage(versionOneText, 7);
            return;
        }
        // Not this scan's picture (or not readable): the file is left as it
        // is and the picture is built in memory.
        if (mappedBase)
            WZCImageCore::unmapScanFile(mappedName, mappedBase, 0);
        giveUpPicture();
        // createBubbleFromScan() takes a version above zero to mean that the picture was read from
        // a file, and then skips the filling. Zero makes it fill this one from the scan.
        versionRead = 0;
        memoryOnly = true;
        width = expectedWidth;
        height = expectedHeight;
        centreOffset = offset;
        rangeSubsample = subsample;
        startAzimuth = endAzimuth = startElevation = endElevation = 0;
        columnsPerDegree = rowsPerDegree = rowsPerRadian = 0;
        columnsPerTurn = rowsPerTurn = 0;
        centreColumn = width / 2 - centreOffset;
        colourMode = 0;
        rangeUnit = 1.0f;
        writerVersion = programVersionNumber();
        for (int i = 0; i < 10; ++i)
            scanPosition[i] = i == 0 ? -1.0 : 0.0;
        buildInMemory();
        return;
    }
    if (width <= 0 || height <= 0)
        return;
    headerLength = writtenHeaderLength;
    if (!memoryOnly && createUnderCreationName())
        return;
    buildInMemory();
}

// Gives the store zero-marked columns along with its buffers, or leaves it with no picture at all
// if either cannot be had.
void BubbleStore::buildInMemory()
{
    const uint64_t n = uint64_t(width) * uint64_t(height);
    if (n == 0 || allocateInMemory(n, rangeGridBytes()) != 1) {
        giveUpPicture();
        return;
    }
    try {
        filled.assign(std::size_t(width), 0);
    } catch (const std::bad_alloc&) {
        giveUpPicture();
        return;
    }
    // With no mapped base, setPixel() and setRange() may write, writeHeader() has no target, and
    // release() has no file to complete.
    mappedBase = nullptr;
    palette = greyPalette();
}

// False means no file could be started, and openOrCreate() falls back to memory. On success the
// store holds the locked descriptor and a buffer laid out as the file will be, which
// finishCreation() writes out.
bool BubbleStore::createUnderCreationName()
{
    const uint64_t n = uint64_t(width) * uint64_t(height);
    const uint64_t rangeBytes = rangeGridBytes();
    const uint64_t total = uint64_t(writtenHeaderLength) + n + rangeBytes;
    if (total > std::numeric_limits<uint32_t>::max())
        return false;
    const std::string name = replaceExtension(fileName, ".create.int");
    const std::string native = nativePath(name);
    int fd = -1;
    // The second attempt is for the case where the first one found an abandoned file and removed
    // it. Failures other than an existing name end the loop at once.
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = createLockedExclusively(native);
        if (fd >= 0 || errno != EEXIST)
            break;
        // A creation file is there. Locked: another instance is filling it,
        // and it is left alone. Unlocked: a creation that never finished,
        // removed before this one starts its own.
        const int other = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
        if (other < 0)
            return false;
        if (::flock(other, LOCK_EX | LOCK_NB) != 0) {
            ::close(other);
            return false;
        }
        struct stat held {
        }, named{};
        // Between opening and locking, the name may have passed to another file. Device and inode
        // are compared so that only the file actually locked here loses its name.
        const bool same = ::fstat(other, &held) == 0 && ::stat(native.c_str(), &named) == 0 &&
                          held.st_dev == named.st_dev && held.st_ino == named.st_ino;
        if (same)
            ::unlink(native.c_str());
        ::close(other);
    }
    if (fd < 0)
        return false;

    fileSize = uint32_t(total);
    // The blocks are reserved now: a full disk is refused here, not at the
    // end. The file's bytes are built in memory and written in one piece
    // when the picture is complete: storing into a shared mapping of the
    // file instead faults in a page of the file (and has the file system
    // map its block) at a time, which cost more than the walk that fills
    // the picture, and a picture left incomplete is never written at all.
    const int reserved = ::fallocate(fd, 0, 0, off_t(fileSize));
    const bool sized = reserved == 0 || (errno == EOPNOTSUPP && ::ftruncate(fd, off_t(fileSize)) == 0);
    void* base = sized ? largeAllocateZeroed(fileSize) : nullptr;
    if (base == nullptr) {
        scanMessage("Failed to create bubble file " + name + " !\nDisk Full?", 1);
        versionRead = 0;
        ::unlink(native.c_str());
        ::close(fd);
        return false;
    }
    // From here on release() finishes or removes the file through finishCreation(), so this
    // function no longer has to clean up.
    createDescriptor = fd;
    creationName = name;
    // Ordinary memory with the file's layout, so header, pixels and ranges sit at the same offsets
    // as in a mapped file.
    mappedBase = static_cast<uint8_t*>(base);
    mappedName = name;
    mappedWritable = true;
    headerLength = writtenHeaderLength;
    writeHeader();
    pixelArray = mappedBase + headerLength;
    pictureBytes = n;
    rangeArray = rangeBytes ? mappedBase + headerLength + n : nullptr;
    rangeCells = rangeBytes / 2;
    filled.assign(std::size_t(width), 0);
    palette = greyPalette();
    return true;
}

// Saves the picture only when every column is marked filled; otherwise the creation file is
// removed. Dropping an incomplete picture is not a failure and returns true.
bool BubbleStore::finishCreation()
{
    const std::string native = nativePath(creationName);
    const bool complete =
        !filled.empty() && std::find(filled.begin(), filled.end(), uint8_t(0)) == filled.end();
    const std::size_t at = creationName.find(".create");
    bool ok = true;
    if (complete && at != std::string::npos && !writeWhole(createDescriptor, mappedBase, fileSize)) {
        // Not all of it reached the file: no bubble is left by that name.
        ok = false;
        ::unlink(native.c_str());
    } else if (complete && at != std::string::npos) {
        ::fsync(createDescriptor);
        // Cuts the name at ".create", so room.create.int becomes room.int. The data was synced
        // just before, so that the final name is not given to contents still waiting to be
        // written.
        const std::string target = nativePath(creationName.substr(0, at) + ".int");
        // The bubble takes its name only when no file has appeared there meanwhile.
        if (::link(native.c_str(), target.c_str()) == 0 || (errno == EPERM && ::rename(native.c_str(), target.c_str()) == 0)) {
            ::unlink(native.c_str());
        } else {
            ok = false;
            ::unlink(native.c_str());
        }
    } else {
        const int result = ::unlink(native.c_str());
        if (result != 0)
            std::cout << "Failed to delete " << creationName << " code " << result << std::endl;
    }
    ::close(createDescriptor);
    createDescriptor = -1;
    creationName.clear();
    // The pixel and range pointers still point into this buffer; release() clears them through
    // giveUpPicture() right afterwards.
    largeFree(mappedBase);
    mappedBase = nullptr;
    return ok;
}

// Angles are in degrees. A start above 180 is kept here, and directionToPixel() shifts it on its
// first use.
void BubbleStore::setAngles(float sa, float ea, float se, float ee)
{
    startAzimuth = sa;
    endAzimuth = ea;
    startElevation = se;
    endElevation = ee;
    deriveAngles();
}

bool BubbleStore::directionToPixel(const Vector& direction, int& column, int& row, bool addOffset)
{
    // The geometry settles on the first call; later calls only read it.
    if (startAzimuth > 180) {
        startAzimuth -= 360;
        endAzimuth -= 360;
    }
    // A half wider than 180 degrees overlaps the other, and the surplus becomes the offset. With
    // 7400 columns over 185 degrees there are 20 per degree and 7200 per turn, so the offset is
    // 3700 - 3600 = 100 columns, or 5 degrees.
    if (centreOffset == 0 && double(endAzimuth) - double(startAzimuth) > 180)
        centreOffset = width / 2 - columnsPerTurn / 2;
    return settledDirectionToPixel(direction, column, row, addOffset);
}

// Azimuth is measured from the y axis towards x, and rows are counted from straight up. A
// direction that falls in neither half still returns true, with column and row 0, and the result
// is not limited to the picture, so callers must check it.
bool BubbleStore::settledDirectionToPixel(const Vector& direction, int& column, int& row, bool addOffset) const
{
    const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as a negated comparison so that NaN is refused along with vectors too short to have
    // a direction.
    if (!(length >= 0.0001))
        return false;
    const double dx = direction.x / length, dy = direction.y / length, dz = direction.z / length;
    // Rounding can push dz slightly past 1, for which acos would give NaN; hence the clamp.
    const double p = std::acos(std::clamp(dz, -1.0, 1.0)) * degrees * rowsPerDegree;
    double a = std::atan2(dx, dy) * degrees - startAzimuth;
    if (a < 0)
        a += 360;
    const double span = double(endAzimuth) - double(startAzimuth);
    const double half = double(width / 2 - centreOffset);
    const double front = std::min(span, 180.0);
    const bool halfTurn = span > 179.999 && span - startAzimuth < 180.001;
    // The front half holds the azimuths from its start up to (not including)
    // the start plus 180, the back half those from there on: a direction on
    // either seam belongs to exactly one half. Within half a row of a pole the
    // nearest pixel is the other half's pole row, whose pixels all look at
    // the pole, so such a direction goes there rather than off the picture.
    auto frontPixel = [&](double azimuth) {
        // With 3600 columns for 180 degrees and 20 rows per degree, a level direction 45 degrees
        // past the start has p = 1800 and lands in row 1799, column 901.
        row = floorToInt(p - 0.5);
        column = truncatedInt(std::ceil(azimuth * half / front + 0.5));
    };
    auto backPixel = [&](double azimuth) {
        // The same scale, one half further on: a level direction at 225 degrees arrives here as 45
        // and lands in row 1800, column 4499.
        row = floorToInt(p + 0.5);
        column = floorToInt((azimuth / front + 1) * half - 0.5);
    };
    column = row = 0;
    if (front > 0) {
        if (0 <= a && a < front) {
            frontPixel(a);
            if (row < 0)
                backPixel(a);
        } else if (halfTurn || (180 <= a && a < span + 180)) {
            const double back = a > 0 ? a - 180 : a + 180;
            backPixel(back);
            if (row >= height && floorToInt(p - 0.5) < height)
                frontPixel(std::fmod(back, front));
        }
    }
    // The back half of the picture begins after the overlap. With 7400 columns and an offset of
    // 100, column 4499 becomes 4599, which is the column pixelToDirection() expects.
    if (addOffset && column > width / 2)
        column += centreOffset;
    return true;
}

// Gives the unit vector through a pixel, taking the overlap into account. False outside the
// picture or when deriveAngles() has not set usable scales.
bool BubbleStore::pixelToDirection(int c, int r, Vector& out) const
{
    if (c < 0 || r < 0 || c >= width || r >= height)
        return false;
    const int32_t T = columnsPerTurn, V = rowsPerTurn;
    if (V / 2 == 0 || !(columnsPerDegree != 0))
        return false;
    const int32_t k = truncatedInt(-double(V) * 0.5);
    const bool front = int64_t(c) < int64_t(centreOffset) + T / 2;
    int64_t within;
    // With fewer columns per turn than the picture has, the back half starts at centreOffset + T /
    // 2; otherwise the picture is split in the middle.
    if (T < width)
        within = front ? c : int64_t(c) - centreOffset - T / 2;
    else
        within = c < width / 2 ? c : c - width / 2;
    const double azimuth = (double(within) / columnsPerDegree + startAzimuth) / degrees;
    // Elevation runs on over the zenith: with 7200 rows per turn, front row 1799 gives q = 1800
    // and an angle of 0, while back row 1800 gives q = 5400 and an angle of pi. The negative
    // cosine there turns the vector to the opposite side, so no 180 degrees are added to the
    // azimuth.
    const int64_t q = front ? -1 - int64_t(k) - r : int64_t(r) - k;
    const double e = double(q) / double(V / 2) * pi - pi / 2;
    out = Vector(std::cos(e) * std::sin(azimuth), std::cos(e) * std::cos(azimuth), std::sin(e));
    return true;
}

bool BubbleStore::pixelToDirection(int c, int r, float out[3]) const
{
    Vector d;
    if (!pixelToDirection(c, r, d))
        return false;
    out[0] = float(d.x);
    out[1] = float(d.y);
    out[2] = float(d.z);
    return true;
}

// Also gives a second direction a quarter turn away in the same vertical plane, upwards or
// downwards by `upper`. Columns are counted over one turn without the overlap, so the limit is
// columnsPerTurn and centreOffset plays no part.
bool BubbleStore::pixelToDirectionPair(int c, int r, Vector& out, float second[3], bool upper) const
{
    const int32_t T = columnsPerTurn, V = rowsPerTurn;
    if (c < 0 || r < 0 || c >= T || r >= height || V / 2 == 0 || !(columnsPerDegree != 0))
        return false;
    const bool front = c < T / 2;
    double m, n;
    if (front) {
        m = double(truncatedInt(V * 0.5 - 1 - r));
        // A quarter of the turn is added or taken away: with 7200 rows per turn and row 1799, m is
        // 1800, level, and the upper n is 3600, straight up.
        n = upper ? V * 0.75 - 1 - r : V * 0.25 - 1 - r;
    } else {
        m = double(truncatedInt(r + V * 0.5));
        n = upper ? r + V * 0.25 : r + V * 0.75;
    }
    const double azimuth = (startAzimuth + double(front ? c : c - T / 2) / columnsPerDegree) / degrees;
    const double half = double(V / 2);
    const double e1 = m / half * pi - pi / 2;
    const double e2 = double(truncatedInt(n)) / half * pi - pi / 2;
    out = Vector(std::cos(e1) * std::sin(azimuth), std::cos(e1) * std::cos(azimuth), std::sin(e1));
    second[0] = float(std::cos(e2) * std::sin(azimuth));
    second[1] = float(std::cos(e2) * std::cos(azimuth));
    second[2] = float(std::sin(e2));
    return true;
}

// Stored counts times the unit are millimetres: 1000 at 3.2 is 3.2 m. Zero is returned both for a
// stored zero and where there is no range grid.
double BubbleStore::rangeInMetres(int32_t c, int32_t r) const
{
    if (!rangeArray || rangeSubsample <= 0 || c < 0 || r < 0 || c >= width || r >= height)
        return 0.0;
    const uint16_t raw = rangeAt(c, r);
    if (raw == 0)
        return 0.0;
    return double(raw) * double(rangeUnit) * 0.001;
}

// A share of a share is taken from the owner, so a group has one owner and a flat list. The
// storage is shared by pointer while size, angles and palette are copied as they stand now; a new
// field that describes the picture has to be copied here too.
std::unique_ptr<BubbleStore> BubbleStore::share()
{
    if (owner)
        return owner->share();
    auto s = std::make_unique<BubbleStore>();
    s->owner = this;
    shares.push_back(s.get());
    s->mappedBase = mappedBase;
    s->mappedWritable = mappedWritable;
    s->pixelArray = pixelArray;
    s->rangeArray = rangeArray;
    s->rangeCells = rangeCells;
    s->pictureBytes = pictureBytes;
    s->fileSize = fileSize;
    s->headerLength = headerLength;
    s->openedExisting = openedExisting;
    s->memoryOnly = memoryOnly;
    s->fileName = fileName;
    s->versionRead = versionRead;
    s->fileVersion = fileVersion;
    s->width = width;
    s->height = height;
    s->rangeGridWidth = rangeGridWidth;
    s->centreColumn = centreColumn;
    s->startAzimuth = startAzimuth;
    s->endAzimuth = endAzimuth;
    s->startElevation = startElevation;
    s->endElevation = endElevation;
    s->columnsPerDegree = columnsPerDegree;
    s->rowsPerDegree = rowsPerDegree;
    s->rowsPerRadian = rowsPerRadian;
    s->columnsPerTurn = columnsPerTurn;
    s->rowsPerTurn = rowsPerTurn;
    s->fullTurn = fullTurn;
    s->centreOffset = centreOffset;
    s->rangeSubsample = rangeSubsample;
    s->writerVersion = writerVersion;
    std::copy(std::begin(scanPosition), std::end(scanPosition), std::begin(s->scanPosition));
    // A share reads ranges and colours as its owner does.
    s->rangeUnit = rangeUnit;
    s->colourMode = colourMode;
    s->palette = palette;
    return s;
}

// Works on the owner's marks, so it affects the whole group. With all marks at zero the next walk
// also empties the range grid, and a picture being created is not saved until its columns are
// filled again. A picture opened from a file gets its marks here for the first time.
void BubbleStore::clearFilled()
{
    BubbleStore* root = owner ? owner : this;
    if (root->filled.empty()) {
        if (!root->openedExisting || root->width <= 0)
            return;
        root->filled.assign(std::size_t(root->width), 0);
        return;
    }
    std::fill(root->filled.begin(), root->filled.end(), 0);
}

std::string BubbleStore::scanFileName() const
{
    return replaceExtension(fileName, ".wzc");
}
