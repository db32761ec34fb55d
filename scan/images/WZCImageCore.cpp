/*
 * Loads a scan from a .wzs or .wzc file and holds its header, images, masks, targets and scanner
 * pose, with the lookups derived from them. loadScanFile picks the reader by extension; for a full
 * .wzc load it then finds the contrast limits and rebuilds the draw mask. The header is held
 * twice, as raw 16-byte units in headerBlock and as parsed records in parameters, and
 * storeHeaderParameter writes to both. The draw mask is derived from the active masks, so it goes
 * stale when a mask changes until a rebuild runs. Points and corrected greys come through
 * member-function hooks, messages and progress through scanHooks.
 */
#include "WZCImageCore.h"

#include "core/HistogramWindow.h"

#include "core/HistogramWindow.h"
#include "core/MatrixStack.h"
#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/TextFunctions.h"
#include "core/fit/ParallelBlocks.h"
#include "scan/formats/StreamLimits.h"
#include "scan/scanner/ScannerSettings.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/support/ScanUtilities.h"

#include <QDataStream>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <type_traits>
#include <vector>

namespace {

// Set by a program at its start-up, before any scan is made; atomic because
// a host may still turn the switches while another thread reads a scan.
std::atomic<uint32_t> processConverterVersion = 0;
std::atomic<bool> loadProgressOn = true;
std::atomic<bool> questionsOn = true;
// One name per thread: a load on one worker does not disturb the name another thread reads, and a
// thread that has loaded nothing sees an empty string.
thread_local std::string processCurrentFileName;

// Stores the value lowest byte first whatever the host's byte order. Going through uint32_t keeps
// negative values plain bit patterns, so -1 becomes FF FF FF FF.
void writeLE32(uint8_t* p, int32_t v)
{
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

}  // namespace

// ---- process-wide settings ----------------------------------------------------

void WZCImageCore::setConverterVersion(uint32_t value)
{
    // The constructor copies this value into ConvertedWith, so a change reaches scans made
    // afterwards and leaves existing ones as they are.
    processConverterVersion = value;
}

uint32_t WZCImageCore::converterVersion()
{
    return processConverterVersion;
}

void WZCImageCore::setLoadProgress(bool on)
{
    loadProgressOn = on;
}

bool WZCImageCore::loadProgress()
{
    return loadProgressOn;
}

void WZCImageCore::setQuestionsEnabled(bool on)
{
    questionsOn = on;
}

bool WZCImageCore::questionsEnabled()
{
    return questionsOn;
}

// Answers for the calling thread alone. The reference is to a thread-local string: the next load
// on this thread changes it, and it must not be kept beyond the thread's life.
const std::string& WZCImageCore::currentFileName()
{
    return processCurrentFileName;
}

// ---- construction -----------------------------------------------------------------

// A scan is made on any thread (the batch's workers, the report's readers):
// it leaves the process's hooks alone; an unset message hook already falls
// back to standard output.
WZCImageCore::WZCImageCore(bool) : ConvertedWith(processConverterVersion), correctionTable(800, 1.0f)
{
    resetHeaderBlock();
}

// The base classes are copied twice: copyFrom starts with freeImageData, which resets ImageCore
// and SensorModel, and then assigns them again. The settings after it must follow copyFrom,
// because it overwrites auxFlagD with the other scan's value.
WZCImageCore::WZCImageCore(const WZCImageCore& other, bool)
    : ImageCore(other), SensorModel(other), ClipOptions(other), correctionTable(800, 1.0f)
{
    resetHeaderBlock();
    copyFrom(other, false);
    auxFlagD = 0;
    auxFlagG = 0;
    // copyFrom leaves these factors and steps alone when it is not an assignment, so a copied scan
    // starts with fixed values here, while operator= takes them from the other scan.
    edgeFactor = 1.0f;
    azimuthAngularStep = elevationAngularStep = 0.005f;
}

WZCImageCore& WZCImageCore::operator=(const WZCImageCore& other)
{
    // copyFrom begins by deleting this scan's masks and images, so assigning a scan to itself
    // would destroy the data before it could be copied.
    if (this == &other)
        return *this;
    ImageCore::operator=(other);
    SensorModel::operator=(other);
    copyFrom(other, true);
    return *this;
}

WZCImageCore::~WZCImageCore()
{
    freeImageData(false);
    if (savedStdout >= 0)
        closeConsoleLog();
}

// Builds an empty header: the mark, the block's length and an empty parameter table. The table
// starts at offset 8, and its first unit is already the end marker, so parseHeaderBlock finds no
// entries and the first stored parameter goes to unit 0.
void WZCImageCore::resetHeaderBlock()
{
    headerBlockLength = 8192;
    headerBlock.assign(size_t(headerBlockLength), 0);
    headerBlock[0] = 'W';
    headerBlock[1] = 'Z';
    headerBlock[2] = 'S';
    headerBlock[3] = 0;
    // The length is stored little-endian: 8192 is 0x2000, so bytes 4 to 7 become 00 20 00 00.
    writeLE32(&headerBlock[4], headerBlockLength);
    // Two 0xFF bytes read back as the 16-bit key -1, which ends the table in parseHeaderBlock.
    headerBlock[8] = 0xFF;
    headerBlock[9] = 0xFF;
    headerBlock[10] = 4;
    headerBlock[11] = 0;
    headerTableEnd = 0;
    parameters.clear();
}

// Replaces this scan's content with a deep copy of the other's. The other scan must be a different
// object, since everything here is freed first. With assignment false, edgeFactor, the two angular
// steps and auxFlagG are left for the constructor to settle.
void WZCImageCore::copyFrom(const WZCImageCore& other, bool assignment)
{
    freeImageData(false);
    // freeImageData resets both bases, so they are copied after it.
    ImageCore::operator=(other);
    SensorModel::operator=(other);
    titleString = other.titleString;
    scannerID = other.scannerID;
    ConvertedWith = other.ConvertedWith;
    scannerModelCode = other.scannerModelCode;
    statusCode = other.statusCode;
    readFailure = other.readFailure;
    fileEndian = other.fileEndian;
    wzcVersionNumber = other.wzcVersionNumber;
    versionRead = other.versionRead;
    wholeScanLoaded = other.wholeScanLoaded;
    headerOnly = other.headerOnly;
    verbose = other.verbose;
    headerChanged = other.headerChanged;
    poseSet = other.poseSet;
    scannerPosition = other.scannerPosition;
    scannerOrientation = other.scannerOrientation;
    elevationOffset = other.elevationOffset;
    remainderElevationOffset = other.remainderElevationOffset;
    elevationVelocity = other.elevationVelocity;
    startAngle = other.startAngle;
    rangeCorrected = other.rangeCorrected;
    rangeOffsetDelta = other.rangeOffsetDelta;
    headerValue425 = other.headerValue425;
    headerValue410 = other.headerValue410;
    headerValue428 = other.headerValue428;
    headerValue427 = other.headerValue427;
    std::copy(std::begin(other.sensorCorrection), std::end(other.sensorCorrection), sensorCorrection);
    sizeX = other.sizeX;
    sizeY = other.sizeY;
    rowsPerRevolution = other.rowsPerRevolution;
    headerKey3Value = other.headerKey3Value;
    headerKey20Value = other.headerKey20Value;
    headerKey22Value = other.headerKey22Value;
    azimuthDegreesPerCount = other.azimuthDegreesPerCount;
    elevationDegreesPerCount = other.elevationDegreesPerCount;
    headerKey45Angle = other.headerKey45Angle;
    lineStep = other.lineStep;
    rowStepValue = other.rowStepValue;
    filterBankValue = other.filterBankValue;
    azimuthCountsPerRevolution = other.azimuthCountsPerRevolution;
    elevationCountsPerRevolution = other.elevationCountsPerRevolution;
    azimuthCountsPerLine = other.azimuthCountsPerLine;
    columnDecimation = other.columnDecimation;
    oneSidedScan = other.oneSidedScan;
    if (assignment) {
        edgeFactor = other.edgeFactor;
        azimuthAngularStep = other.azimuthAngularStep;
        elevationAngularStep = other.elevationAngularStep;
    }
    useCalibrationFile = other.useCalibrationFile;
    std::copy(std::begin(other.rowLimits), std::end(other.rowLimits), rowLimits);
    hasIntensityFlag = other.hasIntensityFlag;
    hasRangeFlag = other.hasRangeFlag;
    hasEncoderImageFlag = other.hasEncoderImageFlag;
    hasFineRangeFlag = other.hasFineRangeFlag;
    extraImages = other.extraImages;
    lineStatsPresent = other.lineStatsPresent;
    lineStatisticsByte = other.lineStatisticsByte;
    offsetCorrection = other.offsetCorrection;
    auxIntA = other.auxIntA;
    auxIntB = other.auxIntB;
    rangeScale = other.rangeScale;
    auxFloatB = other.auxFloatB;
    auxFloatH = other.auxFloatH;
    auxFloatI = other.auxFloatI;
    auxFlagD = other.auxFlagD;
    auxFlagE = other.auxFlagE;
    auxFlagF = other.auxFlagF;
    if (assignment)
        auxFlagG = other.auxFlagG;
    std::copy(std::begin(other.modelTable), std::end(other.modelTable), modelTable);
    modelTableValid = other.modelTableValid;
    limitMasksCreated = other.limitMasksCreated;
    legacyGeometry = other.legacyGeometry;
    scannerType = other.scannerType;
    bubbleParams = other.bubbleParams;
    // Pointers to member functions carry no object, so the copied hooks run on this scan when they
    // are called through this.
    projectionHook = other.projectionHook;
    valueHook = other.valueHook;
    rangeHook = other.rangeHook;

    // The raw block, its end position and the parsed records are copied together, because
    // entryOffset in each record refers to a byte position in headerBlock.
    headerBlock = other.headerBlock;
    headerBlockLength = other.headerBlockLength;
    headerTableEnd = other.headerTableEnd;
    parameters = other.parameters;

    // An image is copied when its flag says the other scan has one; otherwise it stays empty, as
    // freeImageData left it.
    if (other.hasIntensityFlag)
        intensityImage = other.intensityImage;
    if (other.hasRangeFlag)
        rangeImage = other.rangeImage;
    if (other.hasEncoderImageFlag)
        encoderImage = other.encoderImage;
    if (other.hasFineRangeFlag) {
        fineRangeImage = other.fineRangeImage;
        // Uses sizeX and sizeY, so it must come after both sizes have been copied above.
        fineRangeImage.setPackingFromSize(sizeX, sizeY);
    }
    encoders = other.encoders;
    // Each mask is cloned, because both scans delete their own masks. longRangeMasks holds further
    // pointers to some of the same objects, so the clone is entered there too when its original
    // was; pointing at the original would leave a dangling pointer once the other scan is freed.
    for (const ImageMask* mask : other.masks) {
        ImageMask* copy = new ImageMask(*mask);
        masks.push_back(copy);
        if (std::find(other.longRangeMasks.begin(), other.longRangeMasks.end(), mask) != other.longRangeMasks.end())
            longRangeMasks.push_back(copy);
    }
    drawMask = other.drawMask;
    loadedBoxes = other.loadedBoxes;
    targets = other.targets;
    // ownerList has to name the table that holds the entry. After the copy it is set to this
    // scan's table, so that no entry refers to a table that may be destroyed with the other scan.
    for (auto& [key, target] : targets)
        target.ownerList = &targets;
    referenceTargets = other.referenceTargets;
    for (auto& [key, target] : referenceTargets)
        target.ownerList = &referenceTargets;
    calibrationTargets = other.calibrationTargets;
    automaticTargetsFoundFlag = other.automaticTargetsFoundFlag;
    std::memcpy(lookupTable, other.lookupTable, sizeof lookupTable);
    correctionTable = other.correctionTable;
}

// Releases the scan's data and returns the bases to their reset state. headerBlock ends up empty
// while headerBlockLength and headerTableEnd keep their values, so code that touches the block
// must check its real size. With keepFlags true, auxFlagF and the intensity and range flags
// survive.
void WZCImageCore::freeImageData(bool keepFlags)
{
    headerBlock.clear();
    parameters.clear();
    intensityImage.reset();
    rangeImage.reset();
    encoderImage.reset();
    fineRangeImage.reset();
    // The masks are owned here and deleted once through this list; longRangeMasks points to the
    // same objects and is merely cleared.
    for (ImageMask* mask : masks)
        delete mask;
    masks.clear();
    longRangeMasks.clear();
    drawMask.release();
    encoders.clear();
    targets.clear();
    referenceTargets.clear();
    extraTargets.clear();
    calibrationTargets.clear();
    automaticTargetsFoundFlag = false;
    correctionTable.assign(800, 1.0f);
    calibrationSpline.reset();
    elevationCacheStamp = freshElevationCacheStamp();
    resetImage();
    SensorModel::reset();
    if (!keepFlags) {
        auxFlagF = 1;
        hasIntensityFlag = 0;
        hasRangeFlag = 0;
    }
}

// ---- sensor model slotCount -----------------------------------------------------------

void WZCImageCore::setAxis(const Vector& v)
{
    beamAxis = unitVector(v);
}

// The angle is in radians: M_PI / 4 is 45 degrees, so an angle of 45 degrees gives a mirrorAngle
// of 0.
void WZCImageCore::setStartAngle(double angle)
{
    mirrorAngle = angle - M_PI / 4;
}

void WZCImageCore::setGeometryValue(double value)
{
    cotanCorrection = value;
}

// ---- loading ------------------------------------------------------------------------

int WZCImageCore::loadFile(const std::string& path, bool headerOnlyLoad, int value)
{
    LoadBoxList none;
    const int result = loadScanFile(path, none, headerOnlyLoad, value);
    wholeScanLoaded = 1;
    return result;
}

// Chooses the reader by the file's extension, in either letter case, and answers a status that is
// also kept in statusCode on the failure paths here. A raw file is finished inside readWzsFile;
// the contrast limits and draw mask below are worked out for converted files.
int WZCImageCore::loadScanFile(const std::string& path, LoadBoxList& boxes, bool headerOnlyLoad, int)
{
    // Elevation counts cached from an earlier file would be stale.
    elevationCacheStamp = freshElevationCacheStamp();
    if (verbose && logStream.is_open())
        logStream << "File name: " << path << "\n";
    const bool raw = endsWithIgnoreCase(path, ".wzs");
    const bool converted = endsWithIgnoreCase(path, ".wzc");
    if (verbose && logStream.is_open())
        logStream << "Reading WZS: " << (raw ? 1 : 0) << "\n"
                  << "Reading WZC: " << (converted ? 1 : 0) << "\n";
    const std::string namePart = baseName(path.c_str());
    if (!raw && !converted) {
        statusCode = ScanUnrecognisedFormat;
        return statusCode;
    }
    if (raw) {
        headerOnly = headerOnlyLoad ? 1 : 0;
        processCurrentFileName = namePart;
        // Reading may throw part way through. The half-filled scan is then emptied, so no image or
        // mask of a damaged file remains, and the caller gets ScanCannotOpen instead of an
        // exception.
        try {
            return readWzsFile(path, deadRegionDegrees);
        } catch (const std::exception&) {
            freeImageData(false);
            statusCode = ScanCannotOpen;
            char text[512];
            std::snprintf(text, sizeof text, "corrupt file found. %s", namePart.c_str());
            tell(text, ScanMessageInformation);
            return statusCode;
        }
    }

    ReaderFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly)) {
        statusCode = ScanCannotOpen;
        tell(formatScanStatus(ScanCannotOpen, namePart), ScanMessageInformation);
        return statusCode;
    }
    headerOnly = headerOnlyLoad ? 1 : 0;
    QDataStream stream(&file);
    // The version fixes how Qt decodes the stream. With a current default, for example, a float
    // would be read as eight bytes instead of four, and everything after it would be out of step.
    stream.setVersion(QDataStream::Qt_3_3);
    processCurrentFileName = namePart;
    readWzcFile(stream, boxes);

    // Two statuses count as success, ScanRead and ScanOperationSuccessful. For any other, the
    // progress display is closed before the message is shown.
    if (statusCode != ScanRead && statusCode != ScanOperationSuccessful) {
        progressEnd();
        // A block that could not be read: the file as the system writes it,
        // and what the block claims, beside the words.
        const std::string text = statusCode == ScanReadError
                                     ? fileProblemMessage(scanStatusText(ScanReadError), path, readFailure)
                                     : formatScanStatus(statusCode, namePart);
        tell(text, ScanMessageInformation);
        return statusCode;
    }
    // The four corrections read from the file are handed to the sensor model in a fixed order:
    // azimuth gain and phase, then elevation gain and phase.
    azimuthEncoderGain = sensorCorrection[0];
    azimuthEncoderPhase = sensorCorrection[1];
    elevationEncoderGain = sensorCorrection[2];
    elevationEncoderPhase = sensorCorrection[3];
    lineStatisticsByte = lineStatsPresent > 0 ? 1 : 0;
    lineStatisticsPresent = lineStatsPresent > 0;
    if (!headerOnly)
        progressStep();
    setNameAndPath(path);
    file.close();
    // A header-only load stops here: the contrast search and the draw mask are left out, and the
    // answer is ScanRead whichever of the two success statuses was set.
    if (headerOnly)
        return ScanRead;
    if (hasIntensity()) {
        intensityImage.setLineCacheLimit(50);
        uint32_t lo = 0, hi = 0;
        // The range goes into locals first because computeContrastRange fills unsigned values,
        // while the display limits in ImageCore are signed.
        intensityImage.computeContrastRange(lo, hi, 32);
        ImageCore::intensityMin = int32_t(lo);
        ImageCore::intensityMax = int32_t(hi);
    }
    if (hasRange()) {
        rangeImage.setLineCacheLimit(50);
        uint32_t lo = 0, hi = 0;
        rangeImage.computeContrastRange(lo, hi, 32);
        ImageCore::rangeMin = int32_t(lo);
        ImageCore::rangeMax = int32_t(hi);
    }
    progressEnd();
    // Comes last because it combines the masks that readWzcFile has brought in.
    rebuildDrawMask();
    return statusCode;
}

void WZCImageCore::updatePartials(LoadBoxList&) {}

// With quietMessages set, nothing is shown and the answer is 1. insertTarget takes 1 as yes, so a
// quiet scan replaces a target of the same name without asking.
int WZCImageCore::tell(const std::string& text, int kind) const
{
    return quietMessages ? 1 : scanMessage(text, kind);
}

// Starts a progress display and tells whether one is showing. The hook answers 0 when it has
// opened the display; with no hook, or with quietProgress set, the answer is false and just the
// counter is reset.
bool WZCImageCore::progressBegin(const std::string& text, int total)
{
    progressCounter = 0;
    if (quietProgress || !scanHooks.progressBegin)
        return false;
    if (scanHooks.progressBegin(text.c_str(), total, 0) == 0)
        progressShown = 1;
    return progressShown != 0;
}

// The counter advances even when nothing is displayed. The hook is given the process's current
// position plus one, not this scan's counter.
void WZCImageCore::progressStep()
{
    ++progressCounter;
    if (!quietProgress && scanHooks.progressStep)
        scanHooks.progressStep(scanProgressCurrent() + 1, 0, 0);
}

// May be called again without harm: progressShown is cleared, so a second call does not reach the
// hook. This matters because a load can end the display on its failure path as well as at its end.
void WZCImageCore::progressEnd()
{
    if (progressShown && scanHooks.progressEnd)
        scanHooks.progressEnd();
    progressShown = 0;
}

// ---- header parameters ---------------------------------------------------------

void WZCImageCore::parseHeaderBlock()
{
    parameters.clear();
    // The smaller of the claimed and the real length, so a block shorter than it claims is not
    // read past its end.
    const int length = std::min<int>(headerBlockLength, int(headerBlock.size()));
    const int units = length / 16;
    int u = 0;
    bool ended = false;
    while (u < units) {
        const int offset = 8 + 16 * u;
        if (offset + 4 > length)
            break;
        const uint8_t* entry = &headerBlock[size_t(offset)];
        // The key is assembled from two bytes, low byte first, and is signed, so FF FF gives -1,
        // the end marker.
        const int16_t key = int16_t(entry[0] | (entry[1] << 8));
        if (key == -1) {
            headerTableEnd = u;
            ended = true;
            break;
        }
        // A type byte of 0 marks an unused unit, which is stepped over without ending the table.
        if (entry[2] == 0) {
            ++u;
            continue;
        }
        ParameterRecord record;
        const int used = record.parse(entry, size_t(length - offset), offset);
        if (used <= 0)
            break;
        parameters[key] = record;
        u += used;
    }
    // A table without its end marker still must not be written over.
    if (!ended)
        headerTableEnd = std::min(u, units);
}

// Gives the entry's bytes only when its whole 16-byte unit lies inside the block; otherwise null,
// as for a record whose block has been emptied.
uint8_t* WZCImageCore::entryBytes(int offset)
{
    return (offset >= 0 && size_t(offset) + 16 <= headerBlock.size()) ? &headerBlock[size_t(offset)] : nullptr;
}

// Answers the default when the key is missing or its entry is not an integer (type 4); a stored
// double is not converted. getHeaderDouble is wider and accepts both kinds.
int32_t WZCImageCore::getHeaderInt(int key, int32_t defaultValue) const
{
    auto it = parameters.find(int16_t(key));
    return (it != parameters.end() && it->second.type == 4) ? it->second.intValue : defaultValue;
}

double WZCImageCore::getHeaderDouble(int key, double defaultValue) const
{
    auto it = parameters.find(int16_t(key));
    if (it == parameters.end())
        return defaultValue;
    if (it->second.type == 8)
        return it->second.doubleValue;
    if (it->second.type == 4)
        return it->second.intValue;
    return defaultValue;
}

std::string WZCImageCore::getHeaderString(int key, const std::string& defaultValue) const
{
    auto it = parameters.find(int16_t(key));
    return (it != parameters.end() && it->second.type == 1 && it->second.stringValue) ? it->second.stringValue
                                                                                      : defaultValue;
}

// Leaves both outputs untouched when the key is missing or is not a pair (type 9), so the caller
// sets its defaults in them beforehand.
void WZCImageCore::getHeaderIntPair(int key, int32_t& first, int32_t& second) const
{
    auto it = parameters.find(int16_t(key));
    if (it != parameters.end() && it->second.type == 9) {
        first = it->second.pairFirst;
        second = it->second.pairSecond;
    }
}

// 0 means the key is absent; the types handled in this code are 1 string, 4 integer, 8 double and
// 9 integer pair.
int WZCImageCore::getHeaderType(int key) const
{
    auto it = parameters.find(int16_t(key));
    return it == parameters.end() ? 0 : it->second.type;
}

const uint8_t* WZCImageCore::findParameter(int key) const
{
    auto it = parameters.find(int16_t(key));
    if (it == parameters.end() || it->second.entryOffset < 0 || size_t(it->second.entryOffset) >= headerBlock.size())
        return nullptr;
    return &headerBlock[size_t(it->second.entryOffset)];
}

// Tells whether the given units and a following end marker still fit. For the 8192-byte block
// there are 512 units, so one more fits up to headerTableEnd 510: the entry starts at byte 8168
// and its marker at 8184, ending at 8188. The second test covers a block that is shorter than
// headerBlockLength, such as one emptied by freeImageData.
bool WZCImageCore::headerHasRoom(int units) const
{
    return headerTableEnd <= headerBlockLength / 16 - 1 - units && size_t(8 + 16 * (headerTableEnd + units) + 4) <= headerBlock.size();
}

namespace {

void writeIntEntry(uint8_t* entry, int key, int32_t value)
{
    entry[0] = uint8_t(key);
    entry[1] = uint8_t(key >> 8);
    entry[2] = 4;
    entry[3] = 0;
    writeLE32(entry + 4, value);
}

// Copies the double's bits into an integer and writes them low byte first, so the file's layout
// does not depend on the host. With the 4-byte head the entry takes 12 of its 16 bytes.
void writeDoubleEntry(uint8_t* entry, int key, double value)
{
    entry[0] = uint8_t(key);
    entry[1] = uint8_t(key >> 8);
    entry[2] = 8;
    entry[3] = 0;
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
        entry[4 + i] = uint8_t(bits >> (8 * i));
}

}  // namespace

// Both value kinds share one header slot layout; only the entry type and the
// record field differ. An entry of type 1 keeps its stored bytes.
template <typename T>
bool WZCImageCore::storeHeaderParameter(int key, T value)
{
    constexpr bool isInt = std::is_same_v<T, int32_t>;
    constexpr uint8_t type = isInt ? 4 : 8;
    auto writeEntry = [&](uint8_t* entry) {
        if constexpr (isInt)
            writeIntEntry(entry, key, value);
        else
            writeDoubleEntry(entry, key, value);
    };
    auto storeValue = [&](ParameterRecord& record) {
        if constexpr (isInt)
            record.intValue = value;
        else
            record.doubleValue = value;
    };
    auto it = parameters.find(int16_t(key));
    // The record is found by the 16-bit key, the same width the block stores. Its place does not
    // move, so the entries after it and the end marker stay valid.
    if (it != parameters.end()) {
        storeValue(it->second);
        if (uint8_t* entry = entryBytes(it->second.entryOffset)) {
            if (it->second.type != 1) {
                it->second.type = type;
                writeEntry(entry);
            }
        }
        headerChanged = 1;
        return true;
    }
    if (!headerHasRoom(1))
        return false;
    // Unit n starts at byte 8 + 16 * n: with three units in use the new entry starts at byte 56
    // and the end marker moves to byte 72.
    const int offset = 8 + 16 * headerTableEnd;
    uint8_t* entry = &headerBlock[size_t(offset)];
    std::memset(entry, 0, 16);
    writeEntry(entry);
    ++headerTableEnd;
    // The new entry has overwritten the old end marker, so a fresh one goes directly behind it.
    // Without it, parseHeaderBlock would read on into whatever bytes follow.
    uint8_t* marker = &headerBlock[size_t(offset + 16)];
    marker[0] = 0xFF;
    marker[1] = 0xFF;
    marker[2] = 4;
    marker[3] = 0;
    ParameterRecord record;
    record.key = int16_t(key);
    record.type = type;
    storeValue(record);
    // The offset links the record to its bytes, so that a later change of the same key rewrites
    // this unit instead of appending another.
    record.entryOffset = offset;
    parameters[int16_t(key)] = record;
    headerChanged = 1;
    return true;
}

bool WZCImageCore::setHeaderParameter(int key, int32_t value)
{
    return storeHeaderParameter(key, value);
}

bool WZCImageCore::setHeaderParameter(int key, double value)
{
    return storeHeaderParameter(key, value);
}

void WZCImageCore::printHeaderParameters()
{
    std::ostream& out = logStream.is_open() ? static_cast<std::ostream&>(logStream) : std::cout;
    out << "\nHeader Parameters \n";
    for (const auto& [key, p] : parameters) {
        out << "      " << key << "   ";
        if (p.type == 4)
            out << p.intValue;
        else if (p.type == 8)
            out << p.doubleValue;
        else if (p.type == 1 && p.stringValue)
            out << p.stringValue;
        out << "\n";
    }
    out << std::endl;
}

// Fills the names, units and descriptions from the settings file into the records and lays them
// out as rows of key, name, unit, value and description, the order printParameterRow reads.
// Without the settings file it answers false and leaves the table alone.
bool WZCImageCore::formatHeaderParameters(std::vector<std::vector<std::string>>& table)
{
    if (!readWzsIni(true))
        return false;
    const std::map<int32_t, ParameterDescription>& descriptions = parameterDescriptions;
    for (auto& [key, p] : parameters) {
        // A key the settings file does not describe still gets a row, with its value and the texts
        // its record already has.
        auto it = descriptions.find(key);
        if (it != descriptions.end()) {
            p.name = it->second.name;
            p.unit = it->second.unit;
            p.description = it->second.description;
        }
        std::ostringstream value;
        if (p.type == 4)
            value << p.intValue;
        else if (p.type == 8)
            value << p.doubleValue;
        else if (p.type == 1 && p.stringValue)
            value << p.stringValue;
        else if (p.type == 9)
            value << p.pairFirst << "\t" << p.pairSecond;
        p.valueText = value.str();
    }
    table.clear();
    for (const auto& [key, p] : parameters)
        table.push_back({std::to_string(key), p.name, p.unit, p.valueText, p.description});
    return true;
}

void WZCImageCore::printParameterRow(const std::vector<std::string>& row)
{
    // A short row is accepted: a missing column prints as an empty text instead of reading past
    // the end.
    auto text = [&](size_t i) { return i < row.size() ? row[i] : std::string(); };
    std::cout << "Index " + text(1) + " Unit: " + text(2) + " Value " + text(3) + "Description:" + text(4) << std::endl;
}

void WZCImageCore::listHeaderKeys() const
{
    for (const auto& [key, p] : parameters) {
        const char c = p.type == 4 ? 'i' : p.type == 8 ? 'd'
                                       : p.type == 9   ? 'p'
                                       : p.type == 1   ? 's'
                                                       : '?';
        std::cout << key << " " << c << "\n";
    }
    std::cout << std::endl;
}

// A key that is missing, or not stored as an integer, counts as 0, so a header without any of them
// gives 00-00-00 00:00:00.
std::string WZCImageCore::scanDateText() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", getHeaderInt(11304, 0), getHeaderInt(11305, 0),
                  getHeaderInt(11306, 0), getHeaderInt(11300, 0), getHeaderInt(11301, 0), getHeaderInt(11302, 0));
    return text;
}

// ---- targets -----------------------------------------------------------------------

TargetPos* WZCImageCore::insertTarget(const TargetPos& target, bool reference)
{
    TargetTable& table = reference ? referenceTargets : targets;
    if (table.size() >= 512)
        return nullptr;
    const std::string key = target.name;
    auto it = table.find(key);
    if (it == table.end()) {
        TargetPos& stored = table.emplace(key, target).first->second;
        stored.ownerList = &table;
        headerChanged = 1;
        return &stored;
    }
    const std::string question = "A Target of name \"" + key + "\" already exists\n" + "      Do you want to replace it?";
    if (tell(question, ScanMessageQuestionYesNo) != 1)
        return nullptr;
    // The old entry must go first, since emplace does not overwrite an existing key.
    table.erase(it);
    TargetPos& stored = table.emplace(key, target).first->second;
    // The stored copy may carry the list of wherever it came from, so it is tied to the table that
    // now holds it.
    stored.ownerList = &table;
    headerChanged = 1;
    return &stored;
}

TargetPos* WZCImageCore::findTarget(const std::string& targetName)
{
    auto it = targets.find(targetName);
    return it == targets.end() ? nullptr : &it->second;
}

TargetPos* WZCImageCore::findReferenceTarget(const std::string& targetName)
{
    auto it = referenceTargets.find(targetName);
    return it == referenceTargets.end() ? nullptr : &it->second;
}

void WZCImageCore::collectTargets(std::vector<TargetPos*>& list)
{
    for (auto& [key, target] : targets)
        list.push_back(&target);
}

void WZCImageCore::collectExtraTargets(std::vector<TargetPos*>& list)
{
    for (auto& [key, target] : extraTargets)
        list.push_back(&target);
}

// Compares names up to their first dot, so T1.a and T1.b clash as T1; a name without a dot counts
// whole. Reports the first clash in table order, and leaves out empty when there is none.
bool WZCImageCore::findDuplicateBaseName(std::string& out) const
{
    auto base = [](const std::string& n) { return n.substr(0, n.find('.')); };
    for (auto a = targets.begin(); a != targets.end(); ++a)
        for (auto b = std::next(a); b != targets.end(); ++b)
            if (base(a->second.name) == base(b->second.name)) {
                out = base(a->second.name);
                return true;
            }
    out.clear();
    return false;
}

bool WZCImageCore::resetTargetMarks()
{
    // begin() of an empty table must not be dereferenced, so a scan without targets returns here.
    if (targets.empty())
        return true;
    targets.begin()->second.resetEntryMarks();
    return true;
}

void WZCImageCore::clearScannerPose()
{
    scannerPosition = Vector();
    scannerOrientation = Vector();
    poseSet = 0;
    headerChanged = 1;
}

// Marks the pose as set and the header as changed. storeScannerPose runs only when recompute is
// true; otherwise the new pose is kept in the members alone.
void WZCImageCore::setScannerPose(const Vector& position, const Vector& orientation, bool recompute)
{
    scannerPosition = position;
    scannerOrientation = orientation;
    poseSet = 1;
    headerChanged = 1;
    if (recompute)
        storeScannerPose();
}

// ---- masks -------------------------------------------------------------------------

void WZCImageCore::addMask(ImageMask* mask)
{
    if (mask)
        masks.push_back(mask);
}

ImageMask* WZCImageCore::newScanMask(const char* name, int type, int width, int height)
{
    const bool visible = type < TooFarMask || type > LongRangeMask;
    return new ImageMask(name, type, width, height, true, visible);
}

// Types 0 to 2 all give the draw mask; types 3 to 15 give the first mask of that type, made on
// demand at the scan's size. With forceNew a further mask of the type is added, though findMask
// goes on returning the first. The scan keeps ownership of the result; an unknown type is reported
// and gives null.
ImageMask* WZCImageCore::getImageMask(int type, bool forceNew)
{
    if (type >= 0 && type <= 2)
        return &drawMask;
    if (type >= 3 && type <= 15) {
        if (!forceNew)
            if (ImageMask* mask = findMask(type))
                return mask;
        ImageMask* mask = newScanMask(titleString.c_str(), type, sizeX, sizeY);
        masks.push_back(mask);
        return mask;
    }
    char text[128];
    std::snprintf(text, sizeof text, "getImageMask() ==> type %i = %s unknown!!", type, maskTypeName(type));
    tell(text, ScanMessageInformation);
    return nullptr;
}

ImageMask* WZCImageCore::findMask(int type)
{
    for (ImageMask* mask : masks)
        if (mask->getType() == type)
            return mask;
    return nullptr;
}

bool WZCImageCore::hasMask(int type)
{
    return findMask(type) != nullptr;
}

std::vector<ImageMask*> WZCImageCore::masksOfType(int type)
{
    std::vector<ImageMask*> found;
    for (ImageMask* mask : masks)
        if (mask->getType() == type)
            found.push_back(mask);
    return found;
}

// Moves the masks and their ownership over without copying. The source must be another scan, as
// this one's masks are deleted first. Its lists are cleared so that the moved masks are not
// deleted twice, and longRangeMasks is rebuilt here in the order of the list.
void WZCImageCore::takeMasksFrom(WZCImageCore& source)
{
    for (ImageMask* mask : masks)
        delete mask;
    masks = std::move(source.masks);
    source.masks.clear();
    source.longRangeMasks.clear();
    longRangeMasks.clear();
    for (ImageMask* mask : masks)
        if (mask->getType() == LongRangeMask)
            longRangeMasks.push_back(mask);
    rebuildDrawMask();
}

void WZCImageCore::rebuildDrawMask()
{
    // The draw mask is the AND of every active mask of its size. The masks
    // of a large scan run to megabytes each: they are combined in one pass,
    // a block of words at a time on several threads, rather than one pass
    // over the draw mask for each of them. A mask of another size is left
    // to operator|=, which reports it.
    std::vector<const uint32_t*> sources;
    for (ImageMask* mask : masks) {
        if (!mask->isActive())
            continue;
        if (mask->getWidth() == drawMask.getWidth() && mask->getHeight() == drawMask.getHeight() && mask->getWordCount() == drawMask.getWordCount()) {
            if (mask->getWords())
                sources.push_back(mask->getWords());
        } else {
            drawMask |= *mask;
        }
    }
    uint32_t* words = drawMask.getWords();
    const int count = drawMask.getWordCount();
    // A draw mask that has been released has no words to fill, so there is nothing to do.
    if (!words || count <= 0)
        return;
    // Each result word depends on the same word of the sources and on no other, so the blocks can
    // be worked in any order without a lock.
    parallelblocks::run(count, 0, [&](int, int begin, int end) {
        for (int i = begin; i < end; ++i) {
            // Starts with every pixel visible, so a scan without active masks is drawn whole, and
            // a pixel stays visible while each source has its bit set. Sources FFFFFFF0 and
            // FFFF00FF, for example, give FFFF00F0.
            uint32_t w = 0xFFFFFFFFu;
            for (const uint32_t* source : sources)
                w &= source[i];
            words[i] = w;
        }
    });
}

// The same AND for a single scan line, for use after a change limited to it. The search stops at
// the first active mask that hides the pixel. Masks are addressed by row and then column, whereas
// the images take the line first.
void WZCImageCore::rebuildDrawMaskColumn(int column)
{
    for (int row = 0; row < drawMask.getHeight(); ++row) {
        drawMask.setPixel(row, column);
        for (ImageMask* mask : masks)
            if (mask->isActive() && mask->getWidth() == drawMask.getWidth() && mask->getHeight() == drawMask.getHeight() && !mask->testPixel(row, column)) {
                drawMask.clearPixel(row, column);
                break;
            }
    }
}

void WZCImageCore::openAllMasks()
{
    // Types 9 to 15 are left as they are. The draw mask is not rebuilt here, so a caller that
    // wants the change drawn calls rebuildDrawMask afterwards.
    for (ImageMask* mask : masks)
        if (mask->getType() < 9 || mask->getType() > 15)
            mask->setAll(1);
}

// Changes one bit without rebuilding the draw mask, which would cost a pass over the whole scan
// for each pixel; rebuildDrawMaskColumn is enough for the line concerned.
void WZCImageCore::clearDeletionBit(int row, int line)
{
    if (ImageMask* mask = getImageMask(DeletionMask, false))
        mask->clearPixel(row, line);
}

void WZCImageCore::clearVolumeClipBit(int row, int line)
{
    if (ImageMask* mask = getImageMask(VolumeClipMask, false))
        mask->clearPixel(row, line);
}

void WZCImageCore::resetVolumeClip()
{
    resetMask(VolumeClipMask);
}

void WZCImageCore::resetMask(int type)
{
    if (ImageMask* mask = getImageMask(type, false))
        mask->setAll(1);
    rebuildDrawMask();
}

// Counts how many long-range masks in a row, from the first, have the pixel's bit set, so their
// order in the list matters. Bits 1, 1, 0, 1 give 2: the last one is not reached.
int WZCImageCore::longRangeCount(int row, int line) const
{
    int k = 0;
    for (const ImageMask* mask : longRangeMasks) {
        if (!mask->testPixel(row, line))
            break;
        ++k;
    }
    return k;
}

// ---- samples and lines ------------------------------------------------------------

uint32_t WZCImageCore::rangeAt(int line, int row)
{
    const int mode = intensityImage.getCompensationMode();
    const uint32_t sample = rangeImage.getPixel(line, row);
    if (mode == 0)
        return sample;
    if (scannerModelCode != 1005)
        return 0;
    if (mode == 2)
        return sample;
    if (mode == 1) {
        // With a fine range image the sample is scaled by 8/5 in whole numbers, multiplying first:
        // 1000 gives 1600, and 3 gives 4 because the fraction is dropped.
        if (hasFineRange())
            return sample * 8 / 5;
        // A set bit in the long-range mask gives the largest 16-bit value in place of the sample.
        if (ImageMask* mask = findMask(LongRangeMask); mask && mask->testPixel(row, line))
            return 0xFFFF;
        return sample;
    }
    return 0;
}

uint32_t WZCImageCore::correctedRangeAt(int line, int row)
{
    const uint32_t sample = rangeImage.getPixel(line, row);
    if (rangeCorrected)
        return sample;
    // The sample is in thousandths of the unit the line correction uses, and 0.5 is added for
    // rounding: 12345 with a correction of 0.002 gives 12347.5, cut to 12347. A correction can
    // push a small sample below zero; that becomes 0, because converting a negative double to an
    // unsigned integer is undefined.
    const double value = ((sample / 1000.0) + lineRangeCorrection(line)) * 1000.0 + 0.5;
    return value <= 0 ? 0 : uint32_t(value);
}

void WZCImageCore::compressLine(int line)
{
    if (VxLine* l = rangeImage.getLine(line))
        l->compress();
    if (VxLine* l = intensityImage.getLine(line))
        l->compress();
}

void WZCImageCore::decompressLine(int line)
{
    for (VxImage* image : {&rangeImage, &intensityImage})
        if (VxLine* l = image->getLine(line))
            l->decompress(nullptr);
    // The fine range and encoder lines are asked for only when the scan has those images; the
    // range and intensity lines are tried in any case.
    if (hasFineRange())
        if (VxLine* l = fineRangeImage.getLine(line))
            l->decompress(nullptr);
    if (hasEncoderImage())
        if (VxLine* l = encoderImage.getLine(line))
            l->decompress(nullptr);
}

// ---- image-core operations ---------------------------------------------------------

bool WZCImageCore::getPoint(int line, int row, float* point)
{
    return projectionHook ? (this->*projectionHook)(float(line), float(row), point) : false;
}

bool WZCImageCore::getPointAt(float line, float row, float* point)
{
    return projectionHook ? (this->*projectionHook)(line, row, point) : false;
}

// The hook works in single precision, so the doubles carry no more digits than a float. point is
// overwritten even when the answer is false.
bool WZCImageCore::getPointDouble(int line, int row, Vector& point)
{
    float p[3] = {0, 0, 0};
    const bool ok = getPoint(line, row, p);
    point = Vector(p[0], p[1], p[2]);
    return ok;
}

bool WZCImageCore::getPointByIndex(int64_t index, FloatVector& point)
{
    const int lines = rangeImage.getSizeX();
    if (lines <= 0 || index < 0)
        return false;
    float p[3] = {0, 0, 0};
    const bool ok = getPoint(int(index % lines), int(index / lines), p);
    point = FloatVector(p[0], p[1], p[2]);
    return ok;
}

// Unlike getPointDouble, this goes through pixelPoint and not through the projection hook, so it
// does not depend on a hook being set.
bool WZCImageCore::getPointD(int line, int row, Vector& point)
{
    float p[3] = {0, 0, 0};
    const bool ok = pixelPoint(line, row, p);
    point = Vector(p[0], p[1], p[2]);
    return ok;
}

uint16_t WZCImageCore::getCorrectedIntensity(int line, int row)
{
    return valueHook ? (this->*valueHook)(line, row) : 0;
}

uint16_t WZCImageCore::getCorrectedIntensityAt(int64_t index)
{
    return intensityImage.rangeCompensatedIntensityByIndex(index, rangeImage);
}

float WZCImageCore::rangeThroughHook(int column, int row)
{
    return rangeHook ? (this->*rangeHook)(column, row) : 0.0f;
}

// ---- status and dumps --------------------------------------------------------------

void WZCImageCore::printStatus()
{
    std::string typeName;
    getScannerTypeName(typeName);
    std::cout << "\n";
    std::cout << "   Scanner Type:      " << typeName << "\n";
    std::cout << "   Scanner Serial No: " << scannerID << "\n";
    std::cout << "   WZC Version No.    " << wzcVersionNumber << "\n";
    if (!targets.empty())
        std::cout << "   Target List:       Contains " << targets.size() << " targets "
                  << "\n";
    else
        std::cout << "   Target List:       Empty"
                  << "\n";
    for (const auto& [key, target] : targets)
        target.print(std::cout);
    std::cout.flush();
}

std::string WZCImageCore::dumpHeader()
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(16);
    auto line = [&](const char* label, const std::string& value) { out << label << "\"" << value << "\"\n"; };
    auto str = [](auto v) {
        std::ostringstream s;
        s << std::fixed << std::setprecision(16) << v;
        return s.str();
    };
    line("         scannerID = ", str(scannerID));
    line("         wzcVersionNumber = ", str(wzcVersionNumber));
    line("         ConvertedWith   = ", str(ConvertedWith));
    line("         titleString = ", titleString);
    line("         SizeXY = ", str(sizeX) + "," + str(sizeY));
    line("         filterBank = ", str(filterBankValue));
    line("         elevationVelocity = ", str(elevationVelocity));
    line("         scannerPosition = ",
         str(scannerPosition.x) + " ," + str(scannerPosition.y) + " ," + str(scannerPosition.z));
    line("         scannerOrientation = ",
         str(scannerOrientation.x) + " ," + str(scannerOrientation.y) + " ," + str(scannerOrientation.z));
    // The orientation is a rotation vector. It is turned into a 3 x 3 matrix and set into a
    // row-major 4 x 4 matrix with the position in the last column, the form printed below.
    const double r[3] = {scannerOrientation.x, scannerOrientation.y, scannerOrientation.z};
    double rotation[9];
    rotvec2mat(r, rotation);
    const double m[16] = {rotation[0], rotation[1], rotation[2], scannerPosition.x,
                          rotation[3], rotation[4], rotation[5], scannerPosition.y,
                          rotation[6], rotation[7], rotation[8], scannerPosition.z,
                          0, 0, 0, 1};
    out << "         scannerMatrix = \"";
    for (int i = 0; i < 4; ++i) {
        out << "\n";
        for (int j = 0; j < 4; ++j)
            out << (j ? "\t" : "") << m[4 * i + j];
    }
    out << "\">";
    return out.str();
}

// ---- display lookup table -----------------------------------------------------------

bool WZCImageCore::stretchDisplayLookupTable(double lowFraction, double highFraction)
{
    if (sizeX <= 0 || sizeY <= 0)
        return false;
    // A grid of at most 512 x 512 samples; 0 is no return.
    const int stepX = std::max(1, sizeX / 512), stepY = std::max(1, sizeY / 512);
    // One counter for each possible 16-bit value, so any sample can be used as an index without a
    // check.
    std::vector<uint64_t> counts(65536, 0);
    for (int c = 0; c < sizeX; c += stepX)
        for (int r = 0; r < sizeY; r += stepY)
            if (drawMask.testPixel(r, c))
                if (const uint16_t v = getCorrectedIntensity(c, r); v != 0)
                    ++counts[v];
    const auto [low, high] = histogramWindow(counts, lowFraction, highFraction);
    // A window without width would divide by zero below; this happens, for instance, when both
    // ends fall on the same value.
    if (high <= low)
        return false;
    // Each entry covers 64 values: its middle one decides its grey, from 1
    // (0 is kept for no return) to the top grey level 239.
    for (int i = 0; i < 1024; ++i) {
        const double v = i * 64.0 + 32.0;
        // A straight line from low to grey 1 and from high to grey 239. With low 1000 and high
        // 5000, entry 46 stands for 2976 and gives 118.6, stored as 119; values outside the window
        // are held at the ends by the clamp.
        const double g = 1.0 + (v - double(low)) * 238.0 / double(high - low);
        lookupTable[i] = uint8_t(std::clamp(std::lround(g), 1L, 239L));
    }
    return true;
}

// Fills the lookup table by equalising the histogram of a sample of the visible pixels. It aims at
// 16384 values or more, and tries other grid steps when masks hide too many of them. A scan with
// no size leaves the table unchanged.
void WZCImageCore::buildDisplayLookupTable()
{
    const int64_t w = sizeX, h = sizeY;
    if (w <= 0 || h <= 0)
        return;
    std::vector<uint16_t> values;
    for (int j = 1;; ++j) {
        int s = 32;
        auto step = [&] { return std::max(1, s / j); };
        // Halves s until the grid has at least 16384 places or s is 1. For 1000 x 1000 pixels and
        // j = 1, steps 32, 16 and 8 give 1024, 3969 and 15876 places, so step 4 with 63001 is
        // taken.
        while ((w / step() + 1) * (h / step() + 1) < 16384 && s > 1)
            s /= 2;
        const int64_t slotCount = (w / step() + 1) * (h / step() + 1);
        values.clear();
        values.reserve(size_t(slotCount));
        for (int64_t c = 0; c < w && int64_t(values.size()) < slotCount; c += step())
            for (int64_t r = 0; r < h && int64_t(values.size()) < slotCount; r += step())
                if (drawMask.testPixel(int(r), int(c)))
                    values.push_back(getCorrectedIntensity(int(c), int(r)));
        // Ends with enough values, or once j reaches s, where the step is already a single pixel.
        // As s is at most 32, the loop ends by j = 32 even when every pixel is masked.
        if (values.size() >= 16384 || j >= s)
            break;
    }
    equaliseHistogram(values.data(), uint32_t(values.size()), lookupTable, 1024);
}
