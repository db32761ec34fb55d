/*
 * Reads a raw scan file into an image object, running header, geometry, line decoding and
 * completion in that order. readWzsFile drives the stages and passes one RawReadContext through
 * them, which carries the stream, the sizes taken from the header and the work buffers. Stages
 * return a scan status code, and the first failure ends the read. Code 215 leaves this path after
 * the header and is handed to decodeRawLines; codes 14, 114 and 115 go through readRawGeometry,
 * decodeClassicLines and finishRawRead. readRawLine turns one stored line, direct, plain or
 * deflated, into header words and sample records.
 */
#include "MappedFileStore.h"
#include "RawLineDecoder.h"
#include "core/NativePath.h"
#include "scan/images/WZCImageCore.h"
#include "scan/scanner/ScannerSettings.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/support/ScanUtilities.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

// Read by every raw read, on the batch's workers too.
std::atomic<bool> compressOnLoadSwitch = false;

// Little-endian regardless of the host: bytes 01 02 00 00 give 513. The shifts are done unsigned,
// so a set top bit never shifts into a signed value.
int32_t le32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

// Header doubles narrowed to the scan's float fields without leaving their
// range (a corrupt header holds anything).
float asFloat(double v)
{
    // clamp passes a NaN through, because its comparisons are all false, so NaN has to be caught
    // first.
    if (std::isnan(v))
        return 0.0f;
    return float(std::clamp(v, -double(FLT_MAX), double(FLT_MAX)));
}

// The limit of 2e9 lies just inside int32 (2147483647), which keeps the cast defined for any
// double; NaN and an absent value both end up as 0.
int32_t asInt(double v)
{
    if (std::isnan(v))
        return 0;
    return int32_t(std::clamp(v, -2e9, 2e9));
}

// True only when all n bytes arrived. A short read leaves the stream in a failed state, so later
// reads fail too until clear() is called.
bool readBytes(std::istream& in, uint8_t* out, size_t n)
{
    in.read(reinterpret_cast<char*>(out), std::streamsize(n));
    return in && size_t(in.gcount()) == n;
}

}  // namespace

void WZCImageCore::setCompressOnLoad(bool on)
{
    compressOnLoadSwitch = on;
}

bool WZCImageCore::compressOnLoad()
{
    return compressOnLoadSwitch;
}

void* WZCImageCore::mapScanFile(const std::string& fileName, uint32_t offset, uint32_t size, bool create,
                                bool readOnly)
{
    return MappedFileStore::mapScanFile(fileName, offset, size, create, readOnly);
}

void WZCImageCore::unmapScanFile(const std::string& fileName, void* base, uint32_t bytesToFlush)
{
    MappedFileStore::unmapScanFile(fileName, base, bytesToFlush);
}

bool WZCImageCore::readWzsIni(bool fromHome)
{
    // The leading :: picks the free function. Without it the name would resolve to this member,
    // which takes different arguments.
    return ::readWzsIni(*this, fromHome, parameterDescriptions);
}

bool WZCImageCore::readCalIni(bool fromHome)
{
    return ::readCalIni(*this, fromHome);
}

// ---- the file ---------------------------------------------------------------------

int WZCImageCore::readWzsFile(const std::string& path, double deadRegion)
{
    // The context lives for this one read only. c.in points at the local stream below, so nothing
    // may keep the context after the return.
    RawReadContext c;
    c.path = path;
    c.namePart = baseName(path.c_str());
    c.deadRegion = deadRegion;
    // Common exit for failures after the file was opened: it drops whatever was loaded so far,
    // records the code and ends the progress display. It reads c.namePart by reference, so that
    // must be set before the first call.
    auto fail = [&](int code, bool report) {
        freeImageData(false);
        statusCode = code;
        if (report)
            tell(formatScanStatus(code, c.namePart), ScanMessageInformation);
        progressEnd();
        return code;
    };

    std::ifstream file(nativePath(path), std::ios::binary);
    // This exit does not go through fail: freeImageData has not run yet, so a path that cannot be
    // opened leaves the previously loaded image data in place.
    if (!file) {
        statusCode = ScanCannotOpen;
        tell(formatScanStatus(ScanCannotOpen, c.namePart), ScanMessageInformation);
        return statusCode;
    }
    file.seekg(0, std::ios::end);
    // tellg gives -1 on failure; the max turns that into a size of 0, which the header check then
    // refuses because no header fits in it.
    c.fileSize = uint64_t(std::max<std::streamoff>(0, std::streamoff(file.tellg())));
    file.seekg(0);
    c.in = &file;
    freeImageData(false);

    std::string converted = path;
    // Only the last ".wzs" is replaced, and only in lower case: "a.wzs" becomes "a.wzc", while a
    // path without it is kept as it is.
    const size_t dot = converted.rfind(".wzs");
    if (dot != std::string::npos)
        converted.replace(dot, 4, ".wzc");
    setNameAndPath(converted);

    const int header = readRawHeader(c);
    if (header != ScanOperationSuccessful)
        return fail(header, header == ScanNotRawScan || header == ScanRawCorrupt);
    if (verbose)
        printHeaderParameters();
    if (headerOnly)
        applyScannerPose(false);

    c.headerBytes = rawLineHeaderBytes(getHeaderInt(7, 0), getHeaderInt(8, 0));
    // Key 1 packs two things: the top bit says whether lines are stored in blocks, the other 31
    // bits are the format code. 0x8000000E means code 14 in blocks. The unsigned casts matter
    // because such a value is negative as an int32.
    const int32_t key1 = getHeaderInt(1, 0);
    c.blocks = (uint32_t(key1) & 0x80000000u) != 0;
    c.code = int(uint32_t(key1) & 0x7FFFFFFFu);
    c.key12 = getHeaderInt(12, 0);
    c.key13 = getHeaderInt(13, 0);
    (void)getHeaderInt(14, 0);

    // recordSize is the size of one sample in memory, not in the file. Only code 14 keeps the
    // block flag from key 1; the other codes are block formats whatever that bit says.
    switch (c.code) {
    case 14:
        c.recordSize = 5;
        setScannerType(0);
        hasFineRangeFlag = 0;
        break;
    case 114:
    case 115:
        c.recordSize = c.code == 114 ? 6 : 7;
        c.blocks = true;
        setScannerType(1);
        hasFineRangeFlag = 0;
        break;
    case 215:
        c.recordSize = 8;
        c.blocks = true;
        setScannerType(2);
        hasFineRangeFlag = 1;
        break;
    default:
        return fail(ScanNotRawScan, true);
    }
    // Placed after the switch so that a header-only read still rejects an unknown code. Its result
    // is ScanRead, not ScanOperationSuccessful, and callers must tell the two apart.
    if (headerOnly) {
        statusCode = ScanRead;
        return statusCode;
    }
    file.clear();
    file.seekg(c.firstLinePosition);
    // decodeRawLines takes the stream positioned at the first line. Its result is returned
    // directly, without fail, so only ScanNotRawScan is reported from here.
    if (c.code == 215) {
        const int result = decodeRawLines(file, deadRegion, path);
        if (result == ScanNotRawScan)
            tell(formatScanStatus(ScanNotRawScan, c.namePart), ScanMessageInformation);
        return result;
    }
    // Must come before decoding: this is where sizes from the header are checked against the
    // buffers and the file.
    const int geometry = readRawGeometry(c);
    if (geometry != ScanOperationSuccessful)
        return fail(geometry, true);
    const int decoded = decodeClassicLines(c);
    if (decoded != ScanOperationSuccessful)
        return fail(decoded, true);
    return finishRawRead(c);
}

// Loads the whole header block into headerBlock, parses it and leaves room for keys added later.
// Anything without the "WZS" mark is ScanNotRawScan; a marked file with an impossible header is
// ScanRawCorrupt.
int WZCImageCore::readRawHeader(RawReadContext& c)
{
    std::istream& in = *c.in;
    uint8_t first[128] = {};
    in.read(reinterpret_cast<char*>(first), sizeof first);
    // gcount is used rather than the stream state, since a file shorter than 128 bytes sets the
    // fail flags yet may hold a valid small header. The clear() further down removes those flags
    // before the second read.
    const size_t got = size_t(in.gcount());
    if (got < 3 || first[0] != 'W' || first[1] != 'Z' || first[2] != 'S')
        return ScanNotRawScan;
    // The header holds at least its 8 leading bytes and must lie in the file.
    if (got < 8)
        return ScanRawCorrupt;
    // The header length is a 16-bit little-endian number in bytes 5 and 6: 0x00 0x02 means 512
    // bytes.
    const int h = first[5] + 256 * first[6];
    if (h < 8 || uint64_t(h) > c.fileSize)
        return ScanRawCorrupt;
    headerBlock.assign(size_t(h), 0);
    headerBlockLength = h;
    in.clear();
    in.seekg(0);
    if (!readBytes(in, headerBlock.data(), size_t(h)))
        return ScanRawCorrupt;
    headerTableEnd = 0;
    parseHeaderBlock();
    // The reader writes up to six keys back into the header (15902, 15903,
    // 410, 74, 40 and a window key or two); a header cut to its table must
    // grow for them or the converted scan would lose them.
    const int needed = 8 + 16 * (headerTableEnd + 10);
    // Taken from the length in the file. The block in memory may grow below, but the first line
    // still starts at the old end.
    c.firstLinePosition = std::streamoff(h);
    if (headerBlockLength < needed && needed <= 0xFFF0) {
        // Rounded up to a multiple of 16. A headerTableEnd of 20 needs 8 + 16 * 30 = 488 bytes and
        // grows to 496. The length is written back into bytes 5 and 6, so the 0xFFF0 limit above
        // keeps it within 16 bits.
        const int grown = (needed + 15) / 16 * 16;
        headerBlock.resize(size_t(grown), 0);
        headerBlockLength = grown;
        headerBlock[5] = uint8_t(grown & 0xFF);
        headerBlock[6] = uint8_t((grown >> 8) & 0xFF);
    }
    return ScanOperationSuccessful;
}

// Copies header keys into the scan's fields, applies calibration and pose, then refuses values
// that later code could not use as sizes or divisors. Some keys are rewritten on the way, so the
// order of reads and writes matters.
int WZCImageCore::readRawGeometry(RawReadContext& c)
{
    elevationVelocity = asFloat(getHeaderDouble(70, 0.0));
    filterBankValue = asInt(getHeaderDouble(11015, 0.0));
    scannerID = getHeaderInt(11003, 0);
    // A nonzero key 11014 takes precedence over 11003.
    if (getHeaderInt(11014, 0) != 0)
        scannerID = getHeaderInt(11014, 0);
    // A key value of 2.0 gives 65.536, and 131.072 when key 11005 is 129.
    rangeScale = asFloat(getHeaderDouble(11001, 0.0) * 32768.0 / 1000.0);
    if (getHeaderInt(11005, 0) == 129)
        rangeScale = asFloat(2.0 * rangeScale);
    headerValue425 = asFloat(getHeaderDouble(425, 0.0));
    headerValue410 = asFloat(getHeaderDouble(410, 0.0));
    c.storedSamples = getHeaderInt(2, 0);
    c.storedBytes = getHeaderInt(3, 0);
    headerKey3Value = c.storedBytes;
    const int32_t key4 = getHeaderInt(4, 0);
    // The line count is cut to a multiple of four and the remainder kept in key 15903: 10 lines
    // become 8, with 2 noted. A negative count becomes 0 and is refused by the checks at the end.
    c.lines = key4 < 0 ? 0 : key4 - key4 % 4;
    setHeaderParameter(15903, int32_t(key4 < 0 ? 0 : key4 % 4));
    headerKey20Value = getHeaderInt(20, 0);
    rowsPerRevolution = getHeaderInt(21, 0);
    for (int i = 0; i < 4; ++i)
        rowLimits[i] = getHeaderInt(61 + i, 0);

    const int32_t key65 = getHeaderInt(65, 0);
    // The first window's end is recomputed from its sample count: 1000 samples at a step of 4
    // starting at 200 end at 999 * 4 + 200 = 4196. The second window is then cleared. Only code 14
    // can go on after this; the other codes end here.
    if (rowLimits[2] > 10 && rowLimits[2] < rowLimits[1]) {
        // A second window that starts inside the first.
        const int32_t end = int32_t(std::clamp((int64_t(c.storedSamples) - 1) * key65 + rowLimits[0],
                                               int64_t(INT32_MIN), int64_t(INT32_MAX)));
        setHeaderParameter(62, end);
        rowLimits[1] = end;
        const int32_t cleared = c.code == 14 ? -1 : 0;
        setHeaderParameter(63, cleared);
        setHeaderParameter(64, cleared);
        rowLimits[2] = rowLimits[3] = cleared;
        if (c.code != 14)
            return ScanNotRawScan;
    }
    headerKey22Value = getHeaderInt(22, 0);
    // The current member value is the fallback here, so a header without the key leaves the field
    // unchanged.
    azimuthDegreesPerCount = asFloat(getHeaderDouble(40, azimuthDegreesPerCount));
    elevationDegreesPerCount = asFloat(getHeaderDouble(44, elevationDegreesPerCount));
    headerKey45Angle = asFloat(getHeaderDouble(45, 0.0));
    rowStepValue = key65;
    lineStep = getHeaderInt(66, 0);
    azimuthCountsPerRevolution = getHeaderInt(74, 36000);
    // With the fallback of 20000 counts, a step of 4 gives 5000 rows. That quotient replaces key
    // 21 when the first window neither starts at 0 nor ends on the last row, 19996 in this case.
    elevationCountsPerRevolution = getHeaderInt(73, 20000);
    // In 64 bits: the smallest int32 count over a step of -1 has no int32
    // quotient; the size checks below refuse what lies outside int32.
    if (rowLimits[0] != 0 && rowLimits[1] != int64_t(elevationCountsPerRevolution) - key65 && key65 != 0)
        rowsPerRevolution = int32_t(std::clamp(int64_t(elevationCountsPerRevolution) / key65, int64_t(INT32_MIN),
                                               int64_t(INT32_MAX)));

    setAxis(Vector(getHeaderDouble(15002, -1.0), getHeaderDouble(15003, 0.0), getHeaderDouble(15004, 0.0)));
    startAngle = asFloat(getHeaderDouble(15005, 0.0));
    setStartAngle(startAngle);
    setGeometryValue(getHeaderDouble(15006, 0.0));
    for (int i = 0; i < 4; ++i)
        sensorCorrection[i] = asFloat(getHeaderDouble(15007 + i, 0.0));
    setSensorValue(getHeaderDouble(15011, 0.0));
    parameterTexts.clear();
    const std::string text500 = getHeaderString(500, "");
    // The clamp bounds the loop when a corrupt header claims a huge or negative number of texts.
    const int texts = std::clamp(getHeaderInt(510, 0), 0, 1000);
    for (int i = 0; i < texts; ++i)
        parameterTexts.push_back(getHeaderString(511 + i, ""));
    for (int i = 0; i < 4; ++i)
        headerKeys450[i] = asInt(getHeaderDouble(450 + i, 0.0));

    if (useCalibrationFile)
        readCalIni(true);

    // The key may be stored as an integer or as a double. With any other type, or without the key,
    // the model code stays as it was.
    if (getHeaderType(15001) == 4)
        scannerModelCode = getHeaderInt(15001, scannerModelCode);
    else if (getHeaderType(15001) == 8)
        scannerModelCode = asInt(getHeaderDouble(15001, 0.0));
    if (scannerModelCode == 1005) {
        loadModelTable();
    }

    c.offsetFound = false;
    // Key 15100 counts values, not entries; each entry is a triple of speed, bank and offset. A
    // value of 6 means two entries, at 15101 to 15103 and 15104 to 15106. The first entry matching
    // both speed and bank wins, and its offset is converted from radians to degrees, so 0.01
    // becomes about 0.573.
    const int entries = getHeaderInt(15100, 0) / 3;
    for (int i = 0; i < entries && i < 4000; ++i) {
        const double speed = getHeaderDouble(15101 + 3 * i, -1e9);
        const int key = 15102 + 3 * i;
        const int bank = getHeaderType(key) == 8 ? asInt(getHeaderDouble(key, 0.0))
                                                 : getHeaderInt(key, 0);
        if (std::fabs(speed - elevationVelocity) <= 0.001 && bank == filterBankValue) {
            elevationOffset = asFloat(getHeaderDouble(15103 + 3 * i, 0.0) * 180.0 / M_PI);
            c.offsetFound = true;
            break;
        }
    }
    // A missing offset is reported but does not stop the read.
    if (c.code == 14) {
        if (!c.offsetFound)
            tell(formatScanStatus(35, c.namePart), ScanMessageInformation);
        if (scannerModelCode < 1 || getHeaderInt(15100, 0) == 0)
            readCalIni(true);
    }
    // Runs after the calibration and offset steps, so that the pose is applied once those values
    // are settled.
    applyScannerPose(true);

    // What follows indexes buffers by these values: a header that does not
    // describe a readable scan ends the read here.
    c.C = elevationCountsPerRevolution;
    c.r = rowStepValue;
    c.R = rowsPerRevolution;
    // Direct lines are read by RawLineBuffer itself, so the record size check further down does
    // not apply to them.
    const bool direct = c.code == 14 && !c.blocks;
    // Samples stored in 4 bytes are unpacked into 5-byte records with a leading zero. Code 14 in
    // blocks therefore accepts 4 or 5 stored bytes, while 114 needs exactly 6 and 115 exactly 7.
    const int builtSize = c.storedBytes <= 5 ? 5 : c.storedBytes;
    if (c.storedSamples <= 0 || c.lines <= 0 || c.C <= 0 || c.C > (1 << 26) || c.r <= 0 || c.r > c.C || c.R <= 0 ||
        c.R > (1 << 20))
        return ScanRawCorrupt;
    if (c.headerBytes < (c.code == 14 ? 12 : 24) || c.headerBytes > 1024 || c.headerBytes % 4 != 0)
        return ScanRawCorrupt;
    if (!direct && (c.storedBytes < 4 || c.storedBytes > 8 || builtSize != c.recordSize))
        return ScanRawCorrupt;
    // Computed in 64 bits so that a huge sample count cannot wrap round and pass the buffer check.
    const uint64_t plain = direct ? uint64_t(c.storedSamples) * 5 + 12
                                  : uint64_t(c.storedSamples) * uint64_t(c.storedBytes) + uint64_t(c.headerBytes);
    if (plain >= c.bufferSize)
        return ScanRawCorrupt;
    // Each stored line takes at least 5 bytes of the file, and a two-sided
    // image has twice as many columns as lines.
    if (uint64_t(c.lines) * 5 > c.fileSize || c.lines > INT32_MAX / 2)
        return ScanRawCorrupt;
    return ScanOperationSuccessful;
}

// ---- line storage -------------------------------------------------------------------

namespace {

// Interleaves the sample planes of `count` samples at `planes` into records.
void unpackPlanes(const uint8_t* planes, int count, int storedBytes, int recordSize, int key12, bool secondLayout,
                  uint8_t* out)
{
    const size_t n = size_t(count);
    for (size_t i = 0; i < n; ++i) {
        uint8_t* rec = out + i * size_t(recordSize);
        // A plane holds one part of every sample, so offsets are multiples of n. For 100 samples
        // of 5 bytes, bytes 0 to 199 and 200 to 399 hold the two 16-bit parts, and 400 to 499 the
        // single byte that goes first in the record.
        switch (storedBytes) {
        case 4:
            rec[0] = 0;
            std::memcpy(rec + 1, planes + 2 * i, 2);
            std::memcpy(rec + 3, planes + 2 * n + 2 * i, 2);
            break;
        case 5:
            rec[0] = planes[4 * n + i];
            std::memcpy(rec + 1, planes + 2 * i, 2);
            std::memcpy(rec + 3, planes + 2 * n + 2 * i, 2);
            break;
        case 6:
            // With key12 below 1 the samples are already whole records and are only copied.
            if (key12 < 1) {
                std::memcpy(rec, planes + 6 * i, 6);
            } else {
                std::memcpy(rec, planes + 3 * i, 3);
                std::memcpy(rec + 3, planes + 3 * n + 2 * i, 2);
                rec[5] = planes[5 * n + i];
            }
            break;
        case 7:
            std::memcpy(rec, planes + 3 * i, 3);
            std::memcpy(rec + 3, planes + 3 * n + 2 * i, 2);
            std::memcpy(rec + 5, planes + 5 * n + 2 * i, 2);
            break;
        case 8:
            // Tested before key12, so this layout applies whatever that key says: two 16-bit
            // planes come first, and the 4-byte plane after them fills the front of the record.
            if (secondLayout) {
                std::memcpy(rec, planes + 4 * n + 4 * i, 4);
                std::memcpy(rec + 4, planes + 2 * i, 2);
                std::memcpy(rec + 6, planes + 2 * n + 2 * i, 2);
            } else if (key12 < 1) {
                std::memcpy(rec, planes + 8 * i, 8);
            } else {
                for (size_t b = 0; b < 8; ++b)
                    rec[b] = planes[b * n + i];
            }
            break;
        default:
            break;
        }
    }
}

}  // namespace

// Reads the next line from the current stream position into c.line, so calls must follow the
// file's line order. On failure the position is no longer meaningful and reading must stop.
int WZCImageCore::readRawLine(RawReadContext& c)
{
    std::istream& in = *c.in;
    RawLineBuffer& line = c.line;
    if (c.code == 14 && !c.blocks) {
        if (!line.readLine(in))
            return ScanRawCorrupt;
        // The direct form does not supply these words; they are zeroed so that values from an
        // earlier line do not linger.
        line.w3 = line.w4 = 0;
        c.w5 = 0;
        return ScanOperationSuccessful;
    }
    const int h = c.headerBytes;
    const size_t expected = size_t(c.storedSamples) * size_t(c.storedBytes) + size_t(h);
    size_t plain = 0;
    // A compressed line starts with its own 4-byte length; otherwise the size follows from the
    // header and is the same for each line.
    if (c.key13 == 1) {
        uint8_t word[4];
        if (!readBytes(in, word, 4))
            return ScanRawCorrupt;
        const int32_t n = le32(word);
        // A length out of range means the stream is out of step: decoding
        // on would place garbage in every following column.
        if (n <= 0 || size_t(n) >= c.bufferSize)
            return ScanRawCorrupt;
        if (!readBytes(in, c.input.data(), size_t(n)))
            return ScanRawCorrupt;
        size_t skip = 0;
        // Here the line header is stored uncompressed ahead of the deflated samples. It is copied
        // over first and the output starts behind it, so the code below sees the same layout in
        // both cases. A length that leaves nothing after the header is refused.
        if (c.code == 215 && c.key12 == 2) {
            if (n <= h)
                return ScanRawCorrupt;
            std::memcpy(c.output.data(), c.input.data(), size_t(h));
            skip = size_t(h);
        }
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            return ScanNoMemory;
        z.next_in = c.input.data() + skip;
        z.avail_in = uInt(size_t(n) - skip);
        z.next_out = c.output.data() + skip;
        z.avail_out = uInt(c.bufferSize - skip);
        // A single call with the rest of the output buffer as its limit. Z_OK and Z_BUF_ERROR are
        // accepted as well as a finished stream, so an incomplete line is kept with the bytes it
        // yielded; other results are corrupt. inflateEnd runs before that check so the error path
        // releases the zlib state too.
        const int rc = inflate(&z, Z_NO_FLUSH);
        plain = skip + size_t(z.total_out);
        inflateEnd(&z);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return ScanRawCorrupt;
    } else {
        if (!readBytes(in, c.output.data(), expected))
            return ScanRawCorrupt;
        plain = expected;
    }
    if (plain < size_t(h))
        return ScanRawCorrupt;
    const uint8_t* block = c.output.data();
    line.w0 = le32(block);
    line.w1 = le32(block + 4);
    line.w2 = le32(block + 8);
    // Shorter line headers lack the later words, which then read as 0.
    line.w3 = h >= 16 ? le32(block + 12) : 0;
    line.w4 = h >= 20 ? le32(block + 16) : 0;
    c.w5 = h >= 24 ? le32(block + 20) : 0;

    const size_t payload = plain - size_t(h);
    // The count comes from the bytes actually obtained, not from storedSamples. With 6024 bytes, a
    // 24-byte header and 6 bytes per sample there are 1000 samples; a secondCount of 200 splits
    // them 800 and 200. Each window has its own set of planes, so they must be unpacked
    // separately.
    const int total = int(payload / size_t(c.storedBytes));
    const int second = std::min(c.secondCount, total);
    const int first = total - second;
    const int size = c.recordSize;
    c.records.resize(size_t(total) * size_t(size));
    const bool secondLayout = c.code == 215 && c.secondWindow;
    unpackPlanes(block + h, first, c.storedBytes, size, c.key12, secondLayout, c.records.data());
    if (second > 0)
        unpackPlanes(block + h + size_t(first) * size_t(c.storedBytes), second, c.storedBytes, size, c.key12,
                     secondLayout, c.records.data() + size_t(first) * size_t(size));
    // The line buffer has a fixed number of samples; surplus records are dropped rather than
    // written past its end.
    const size_t capacity = size_t(line.getCount()) * size_t(size);
    size_t copy = c.records.size();
    if (copy > capacity) {
        if (c.key13 == 1 || c.code != 215)
            std::cout << "Warning: corrupt compression detected" << std::endl;
        copy = capacity;
    }
    // Needed because the copy may cover only part of the buffer when a line came out short.
    line.clearSamples();
    if (copy > 0)
        std::memcpy(line.sampleBytes(0), c.records.data(), copy);
    return ScanOperationSuccessful;
}

// ---- completion -----------------------------------------------------------------------

int WZCImageCore::finishRawRead(RawReadContext& c)
{
    const int L = std::max(1, c.lines);
    if (c.code != 14) {
        // A sum of 250000 over 1000 lines gives 2.5. This is written to key 410 before
        // headerValue410 is read again below, so the field takes the new mean. L is at least 1,
        // which avoids a division by zero.
        const double mean = double(c.rangeOffsetSum) / L / 100.0;
        setHeaderParameter(410, mean);
    }
    if (hasFineRange())
        fineRangeImage.pack(2, 2);
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    for (auto& v : c.front)
        std::vector<uint16_t>().swap(v);
    for (auto& v : c.back)
        std::vector<uint16_t>().swap(v);
    progressEnd();
    sizeX = c.W;
    sizeY = c.Hm;
    headerValue428 = getHeaderDouble(428, 0.0);
    headerValue427 = getHeaderDouble(427, 0.0);
    headerValue425 = asFloat(getHeaderDouble(425, 0.0));
    headerValue410 = asFloat(getHeaderDouble(410, 0.0));

    // The step per line is measured between two lines in the first half of the scan. For 1000
    // lines these are 50 and 450, or 100 and 450 for code 215. With too few lines the indexes
    // coincide and the result stays 0.
    const size_t n = encoders.size();
    const size_t i1 = size_t((c.code == 215 ? 0.1 : 0.05) * double(n));
    const size_t i2 = size_t(0.45 * double(n));
    azimuthCountsPerLine = 0.0f;
    if (i2 > i1 && i2 < n) {
        const int64_t e1 = encoders[i1].w2;
        int64_t e2 = encoders[i2].w2;
        // The encoder wraps once per revolution. With 36000 counts, going from 35000 to 3000
        // counts as 39000 - 35000 = 4000, or 10 counts per line over 400 lines.
        if (e2 < e1)
            e2 += azimuthCountsPerRevolution;
        azimuthCountsPerLine = float(double(e2 - e1) / double(i2 - i1));
    }

    const int width = intensityImage.getSizeX(), height = intensityImage.getSizeY();
    // The masks take their size from the intensity image, so it must have its final dimensions by
    // now.
    for (int type : {int(TooNearMask), int(TooFarMask), int(TooLowMask), int(TooHighMask)})
        addMask(newScanMask("", type, width, height));
    limitMasksCreated = 1;
    addMask(new ImageMask("", DeletionMask, width, height, true, true));
    drawMask.init("", DrawMask, width, height, true, true);

    uint32_t lo = 0, hi = 0;
    intensityImage.computeContrastRange(lo, hi, 32);
    ImageCore::intensityMin = int32_t(lo);
    ImageCore::intensityMax = int32_t(hi);
    rangeImage.computeContrastRange(lo, hi, 32);
    ImageCore::rangeMin = int32_t(lo);
    ImageCore::rangeMax = int32_t(hi);
    // Comes after all masks have been added and drawMask has been initialised.
    rebuildDrawMask();
    headerChanged = 1;
    wholeScanLoaded = 1;
    statusCode = ScanOperationSuccessful;
    return statusCode;
}
