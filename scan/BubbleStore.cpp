#include "BubbleStore.h"

#include "ScanHooks.h"
#include "ScanLibraryVersion.h"
#include "WZCImageCore.h"

#include "core/BuildFlavour.h"
#include "core/NativePath.h"
#include "core/ReplaceFile.h"

#include <Version.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

const uint32_t BubbleMarkerColour[16] = {
    0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x7F0000, 0x007F00,
    0x00007F, 0x007F7F, 0x7F00FF, 0x7F7F00, 0x66CDAA, 0x8B4513, 0xFF8C00, 0xFF1493,
};

namespace {

constexpr uint32_t writtenHeaderLength = 8192;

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

bool modellingReader()
{
    return buildFlavour() == BuildFlavour::ModellingProgram;
}

// The modelling program shows its bubble messages with its own kind.
int messageKind()
{
    return modellingReader() ? 7 : 0;
}

std::string withNumber(const char* text, int32_t n)
{
    std::string s = text;
    const std::size_t at = s.find("%1");
    if (at != std::string::npos)
        s.replace(at, 2, std::to_string(n));
    return s;
}

uint64_t ceilDiv(uint64_t a, uint64_t b)
{
    return (a + b - 1) / b;
}

} // namespace

BubbleStore::BubbleStore() : writerVersion(programVersionNumber()) {}

BubbleStore::~BubbleStore()
{
    // A new file not completed by release() is dropped, never put in place half written.
    discard();
}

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

uint64_t BubbleStore::rangeGridBytes() const
{
    if (rangeSubsample <= 0 || width <= 0 || height <= 0)
        return 0;
    return 2 * ceilDiv(uint64_t(width), uint64_t(rangeSubsample)) * ceilDiv(uint64_t(height), uint64_t(rangeSubsample));
}

std::vector<int32_t> BubbleStore::greyPalette()
{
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
        grey[std::size_t(i)] = g * 0x010101;
    }
    for (int i = 0; i < 16; ++i)
        grey[std::size_t(240 + i)] = int32_t(BubbleMarkerColour[i]);
    return grey;
}

int BubbleStore::create(const std::string& name, int32_t w, int32_t h, const int32_t* newPalette)
{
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

int BubbleStore::open(const std::string& name)
{
    release();
    fileName = name;
    return open();
}

int BubbleStore::allocateInMemory(uint64_t picture, uint64_t rangeBytes)
{
    try {
        ownedPixels.assign(std::size_t(picture), 0);
        ownedRanges.assign(std::size_t(rangeBytes), 0);
    } catch (const std::bad_alloc&) {
        ownedPixels = {};
        ownedRanges = {};
        return -5;
    } catch (const std::length_error&) {
        ownedPixels = {};
        ownedRanges = {};
        return -5;
    }
    pixelArray = ownedPixels.data();
    pictureBytes = picture;
    rangeArray = rangeBytes ? ownedRanges.data() : nullptr;
    rangeCells = rangeBytes / 2;
    return 1;
}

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
    if (total > std::numeric_limits<uint32_t>::max())
        return -6;
    headerLength = writtenHeaderLength;
    fileSize = uint32_t(total);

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
    if (reserved != 0 && (errno != EOPNOTSUPP || ::ftruncate(fd, off_t(fileSize)) != 0))
        return -2;
    void* base = ::mmap(nullptr, fileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED)
        return -2;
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
        detachHeaderArea();
        mappedBase = nullptr;
        mappedName.clear();
        if (damaged)
            return -3;
        const uint64_t rest = headerLength <= fileSize ? fileSize - headerLength : 0;
        if (rest == 0)
            return -6;
        return allocateInMemory(rest, 0);
    }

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

void BubbleStore::writeHeader()
{
    if (!mappedBase || !mappedWritable)
        return;
    std::memcpy(mappedBase, &fileVersion, 4);
    std::memcpy(mappedBase + 4, &headerLength, 4);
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
        palette.resize(256, 0);
        for (int i = 0; i < 256; ++i)
            setInt(int16_t(PaletteEntry + i), palette[std::size_t(i)]);
    }
}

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
            const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            palette[std::size_t(v)] = ((r * 8) << 16) | ((g * 8) << 8) | (b * 8);
        }
    } else {
        palette.clear();
    }
}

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
    if (length < 8 || uint32_t(length) > fileSize) {
        headerDamaged = true;
        return false;
    }
    headerLength = uint32_t(length);
    attachHeaderArea(mappedBase + 8, headerLength - 8, false);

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
    rangeUnit = versionRead == 4 ? float(getDouble(BubbleRangeScale, 1.0)) : 1.0f;
    if (width < 0 || height < 0 || rangeSubsample < 0 || colourMode < 0 || colourMode > 4 || colourMode == 1) {
        headerDamaged = true;
        return false;
    }
    centreColumn = int32_t(int64_t(width / 2) - centreOffset);
    rangeGridWidth = rangeSubsample > 0 ? int32_t(ceilDiv(uint64_t(width), uint64_t(rangeSubsample))) : 0;
    deriveAngles();
    if (startAzimuth > 180) {
        startAzimuth -= 360;
        endAzimuth -= 360;
    }
    buildPalette();
    return true;
}

void BubbleStore::setPixel(int32_t x, int32_t y, uint32_t c)
{
    if (!pixelArray || (mappedBase && !mappedWritable) || x < 0 || y < 0 || x >= width || y >= height)
        return;
    const uint64_t index = uint64_t(y) * uint64_t(width) + uint64_t(x);
    const int pw = pixelWidth();
    if ((index + 1) * uint64_t(pw) > pictureBytes)
        return;
    uint8_t* at = pixelArray + index * uint64_t(pw);
    switch (colourMode) {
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
    case 2:
        for (std::size_t i = 0; i < palette.size() && i < 256; ++i)
            if (uint32_t(palette[i]) == c) {
                *at = uint8_t(i);
                return;
            }
        return;
    case 3: {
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

uint16_t BubbleStore::rangeAt(int32_t x, int32_t y) const
{
    if (!rangeArray || rangeSubsample <= 0 || x < 0 || y < 0 || x >= width || y >= height)
        return 65535;
    const uint64_t cell = uint64_t(y / rangeSubsample) * uint64_t(rangeGridWidth) + uint64_t(x / rangeSubsample);
    if (cell >= rangeCells)
        return 65535;
    return load<uint16_t>(rangeArray + cell * 2);
}

bool BubbleStore::release()
{
    bool ok = true;
    if (replacement) {
        ::munmap(mappedBase, fileSize);
        ok = replacement->commit();
        replacement.reset();
    } else if (mappedBase) {
        WZCImageCore::unmapScanFile(mappedName, mappedBase, mappedWritable ? fileSize : 0);
    }
    mappedBase = nullptr;
    mappedName.clear();
    mappedWritable = false;
    detachHeaderArea();
    ownedPixels = {};
    ownedRanges = {};
    pixelArray = nullptr;
    rangeArray = nullptr;
    rangeCells = 0;
    pictureBytes = 0;
    palette = {};
    return ok;
}

void BubbleStore::discard()
{
    if (replacement) {
        ::munmap(mappedBase, fileSize);
        replacement->discard();
        replacement.reset();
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
