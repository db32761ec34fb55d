// The converted scan file (.wzc): reader, writer and in-place target update.
#include "scan/images/WZCImageCore.h"

#include "ByteOrder.h"
#include "StreamLimits.h"
#include "core/NativeFile.h"
#include "core/ReplaceFile.h"
#include "core/TextFunctions.h"
#include "scan/support/ScanStatusCode.h"
#include "scan/support/ScanUtilities.h"

#include <QDataStream>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Every target area written has this many record slots, however few are in use, so its byte length
// does not change with the number of targets. An in-place update depends on that.
constexpr int targetSlots = 512;
// A lower bound of 284 bytes per mask record, used to test a mask count before anything is
// allocated for it. A list claiming 1000 masks needs at least 284000 bytes left in the file.
constexpr uint64_t smallestMaskRecord = 4 + 256 + 5 * 4 + 4;

// Steps over one version-2 image block; false when the block does not lie
// whole inside the file.
bool skipImageBlock(QDataStream& in, bool lineStatistics)
{
    qint32 lines = 0, samples = 0;
    quint32 count = 0;
    in >> lines >> samples >> count;
    // The count is widened before multiplying. In 32 bits a count of 0x40000000 times 4 would wrap
    // to 0 and pass the test.
    if (!streamCanHold(in, uint64_t(count) * 4))
        return false;
    const uint64_t tableEnd = streamPos(in) + uint64_t(count) * 4;
    uint64_t last = 0;
    for (quint32 i = 0; i < count; ++i) {
        quint32 offset = 0;
        in >> offset;
        // Table entries are absolute stream positions. The largest is kept, because the end of
        // that line is the end of the block.
        last = std::max<uint64_t>(last, offset);
    }
    if (in.status() != QDataStream::Ok)
        return false;
    // A block without lines ends right after its empty table, where the stream already stands.
    if (count == 0)
        return true;
    // The lines follow their table in order: the furthest one is the last.
    if (last < tableEnd || !streamSeek(in, last))
        return false;
    // With line statistics, 16 bytes stand before the length word of a line. They must be skipped
    // or they would be taken for the length.
    if (lineStatistics && in.skipRawData(16) != 16)
        return false;
    quint32 length = 0;
    in >> length;
    return streamCanHold(in, length) && streamSeek(in, streamPos(in) + length);
}

// One mask record of a file: where it lies and its type.
struct MaskRecordSpan {
    // A half-open range of absolute file positions, so end minus begin is the number of bytes to
    // copy when the record is carried over unchanged.
    uint64_t begin = 0, end = 0;
    int type = 0;
};

// The mask list of a version-2 file, the stream standing after its targets:
// where it begins and its records. False when the blocks before it do not
// lie whole in the file or the list does not end the file.
bool readMaskList(QDataStream& in, const WZCImageCore& file, bool hasIntensity, bool hasRange, bool lineStatistics,
                  uint64_t& listBegin, std::vector<MaskRecordSpan>& records)
{
    // Blocks are stepped over in the order writeWzcStream puts them down: intensity, range with
    // its encoder list, fine range, encoder image. Another order would read one block's data as
    // the next one's table.
    if (hasIntensity && !skipImageBlock(in, lineStatistics))
        return false;
    if (hasRange) {
        if (!skipImageBlock(in, lineStatistics))
            return false;
        // The encoder list follows the range image directly: a count, then 16 bytes per record.
        quint32 entries = 0;
        in >> entries;
        if (!streamCanHold(in, uint64_t(entries) * 16) || !streamSeek(in, streamPos(in) + uint64_t(entries) * 16))
            return false;
    }
    for (const bool present : {file.hasFineRange(), file.hasEncoderImage()})
        if (present && !skipImageBlock(in, lineStatistics))
            return false;
    // This is the position of the count word itself, not of the first record. The caller copies
    // the file up to here and then writes a new count.
    listBegin = streamPos(in);
    quint32 count = 0;
    in >> count;
    if (!streamCanHold(in, uint64_t(count) * smallestMaskRecord))
        return false;
    records.clear();
    for (quint32 i = 0; i < count; ++i) {
        MaskRecordSpan span;
        span.begin = streamPos(in);
        // Reading the record through a temporary mask gives both its type and, from where the
        // stream then stands, its end. The mask is dropped after each turn.
        ImageMask record;
        if (record.readCompressedFromStream(in) != 0)
            return false;
        span.end = streamPos(in);
        span.type = record.getType();
        records.push_back(span);
    }
    // Bytes after the last record make the list unusable here, since the caller rebuilds the file
    // from the list onwards and would lose them.
    return in.status() == QDataStream::Ok && streamBytesLeft(in) == 0;
}

// Replaces the extension of the last path component, or appends one.
std::string withWzcExtension(const std::string& path)
{
    if (endsWithIgnoreCase(path, ".wzc"))
        return path;
    // A dot counts as the start of an extension only behind the last separator. "d/scan.raw"
    // becomes "d/scan.wzc", while "a.b/scan" keeps its folder name and becomes "a.b/scan.wzc".
    const size_t separator = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        return path.substr(0, dot) + ".wzc";
    return path + ".wzc";
}

void readVectorFloat(QDataStream& stream, Vector& v)
{
    // The values go through float temporaries because the stream operator picks the stored width
    // from the type of the variable. Version 2 keeps its two pose vectors this way, version 1 as
    // doubles.
    float x = 0, y = 0, z = 0;
    stream >> x >> y >> z;
    v = Vector(x, y, z);
}

void readVectorDouble(QDataStream& stream, Vector& v)
{
    stream >> v.x >> v.y >> v.z;
}

// The header block; false with the reason in `problem`.
bool readByteBlock(QDataStream& stream, std::vector<uint8_t>& bytes, std::string& problem)
{
    quint32 length = 0;
    stream >> length;
    if (stream.status() != QDataStream::Ok) {
        problem = "the file ends before its header block";
        return false;
    }
    // The length comes from the file, so it is compared with the bytes left before any memory is
    // taken for it.
    if (!streamCanHold(stream, length)) {
        problem = "the header block claims " + std::to_string(length) + " bytes, more than the " +
                  std::to_string(streamBytesLeft(stream)) + " bytes left in the file";
        return false;
    }
    try {
        bytes.assign(length, 0);
    } catch (const std::bad_alloc&) {
        problem = "no memory for the header block of " + std::to_string(length) + " bytes";
        return false;
    }
    // A length of zero is accepted and leaves the vector empty without a read. Any short read
    // fails the whole block.
    if (length != 0 && stream.readRawData(reinterpret_cast<char*>(bytes.data()), int(length)) != int(length)) {
        problem = "the header block cannot be read";
        return false;
    }
    return true;
}

}  // namespace

void WZCImageCore::failRead(int code)
{
    statusCode = code;
}

// Sets the status and the readable reason together and returns the status, so a reader can end
// with a single return statement. readWzcFile hands such a result on without finishing the read.
int WZCImageCore::refuseUnreadableBlock(const std::string& reason)
{
    statusCode = ScanReadError;
    readFailure = reason;
    return statusCode;
}

bool WZCImageCore::checkHeaderSizes(QDataStream& stream) const
{
    // A QDataStream keeps its error until resetStatus is called, so this test also catches a file
    // that ended among the fields read before the sizes.
    if (sizeX < 0 || sizeY < 0 || stream.status() != QDataStream::Ok)
        return false;
    // Masks and images of sizeX x sizeY pixels are made for every scan read;
    // a file too small to hold that many even at deflate's best ratio is
    // not a scan, and must not make us allocate for one.
    const uint64_t pixels = uint64_t(sizeX) * uint64_t(sizeY);
    // Both sizes are known to be non-negative here, and their product fits in 64 bits. A file of
    // 1000 bytes may claim up to 1040000 pixels, so 1000 x 1000 passes and 1020 x 1020, which is
    // 1040400, is refused.
    return pixels <= streamSize(stream) * 1040;
}

void WZCImageCore::computeAzimuthCountsPerLine(bool firstVersion)
{
    // The mean advance of w2 per line is taken between the records at 10% and 45% of the list.
    // With 1000 records these are 100 and 450; if w2 goes from 5000 to 8500 there, the result is
    // 3500 / 350 = 10.
    const size_t n = encoders.size();
    const size_t i1 = size_t(0.1 * double(n));
    const size_t i2 = size_t(0.45 * double(n));
    azimuthCountsPerLine = 0.0f;
    // With fewer than three records both indexes are 0, and the result stays 0 instead of being
    // divided by zero.
    if (i1 == i2 || i1 >= n || i2 >= n)
        return;
    const int64_t e1 = encoders[i1].w2;
    int64_t e2 = encoders[i2].w2;
    // In a version-1 list the count may pass zero between the two records. With 36000 counts per
    // revolution, 35000 followed by 500 is taken as 36500, an advance of 1500.
    if (firstVersion && e2 < e1)
        e2 += azimuthCountsPerRevolution;
    azimuthCountsPerLine = float(double(e2 - e1) / double(i2 - i1));
}

bool WZCImageCore::readEncoderList(QDataStream& stream, bool append)
{
    qint32 count = 0;
    stream >> count;
    // A record takes 16 bytes. Checking the claimed count against the bytes left also bounds the
    // reserve below.
    if (count < 0 || !streamCanHold(stream, uint64_t(count) * 16))
        return false;
    // The version-2 header read appends the list found through its stored offset. The read after
    // the range image replaces the list, so a full read does not end up holding the same records
    // twice.
    if (!append)
        encoders.clear();
    encoders.reserve(encoders.size() + size_t(count));
    for (qint32 i = 0; i < count; ++i) {
        EncoderRecord record;
        stream >> record.sampleCount >> record.w0 >> record.w1 >> record.w2;
        encoders.push_back(record);
    }
    return stream.status() == QDataStream::Ok;
}

namespace {

// The targets of an area whose records start at `start` of the stream, with
// the second records of oriented targets from `cursor` up to `end`; false
// when a record cannot be read.
bool readTargetRecords(QDataStream& stream, qint32 n, uint64_t start, uint64_t cursor, uint64_t end, int version,
                       std::vector<TargetPos>& out)
{
    // Positions are relative to whichever stream is passed in: 0 for the block in memory, the
    // absolute area start for the file.
    if (!streamSeek(stream, start))
        return false;
    for (qint32 i = 0; i < n; ++i) {
        TargetPos target;
        if (!target.readRecord(stream))
            return false;
        // Second records lie behind all first records and are used up in target order. With three
        // targets of which the first and third are oriented, the first records fill slots 0 to 2
        // and the second records slots 3 and 4.
        if (version == 2 && target.hasOrientation) {
            const uint64_t back = streamPos(stream);
            if (cursor < end) {
                TargetPos secondary;
                if (!streamSeek(stream, cursor) || !secondary.readRecord(stream))
                    return false;
                // A second record is an ordinary target record whose position field carries the
                // orientation; the rest of it is not used.
                target.orientation = secondary.position;
                cursor = streamPos(stream);
            } else {
                // The area is full and has no second record for this target, so it is kept as a
                // target without orientation.
                target.hasOrientation = 0;
            }
            // Back to the end of this target's first record, where the next first record begins.
            if (!streamSeek(stream, back))
                return false;
        }
        out.push_back(std::move(target));
    }
    return true;
}

}  // namespace

bool WZCImageCore::readTargetArea(QDataStream& stream, int version)
{
    qint32 n = 0;
    quint32 s = 0;
    stream >> n >> s;
    // n is the number of targets in use and s the number of slots. Requiring n <= s keeps the
    // start of the second records within the area.
    if (n < 0 || uint32_t(n) > s || !streamCanHold(stream, uint64_t(s) * TargetPos::recordSize))
        return false;
    const uint64_t p = streamPos(stream);
    const uint64_t end = p + uint64_t(s) * TargetPos::recordSize;
    const uint64_t cursor = p + uint64_t(n) * TargetPos::recordSize;
    // The records in use are read in one block and parsed from memory:
    // reading each oriented target's second record and going back costs the
    // file two seeks and a refill of its buffer. The block ends after the
    // last second record there can be (one per target), not at the area's
    // end: the unused slots after them are most of the area. Records that do
    // not fit the block (a name longer than its slot) are read from the file
    // as before.
    std::vector<TargetPos> read;
    read.reserve(std::size_t(n));
    // A limit of 64 MiB on the block read at once, which also keeps its size within the int that
    // readRawData takes. A larger area is read from the file record by record.
    constexpr uint64_t largestAreaInMemory = uint64_t(1) << 26;
    // Three targets in 512 slots need at most 6 records read. With 400 targets the sum would be
    // 800 records, so the area's end caps it at 512.
    const uint64_t used = std::min(end, cursor + uint64_t(n) * TargetPos::recordSize);
    QByteArray area;
    if (n > 0 && used - p <= largestAreaInMemory)
        area.resize(qsizetype(used - p));
    // After a short read the stream position no longer matters, because the file route begins by
    // seeking to the start of the area.
    if (!area.isEmpty() && stream.readRawData(area.data(), int(area.size())) == int(area.size())) {
        // The stream over the block must decode as the file's stream does. A different version,
        // byte order or precision would give other numbers from the same bytes.
        QDataStream memory(area);
        memory.setVersion(stream.version());
        memory.setByteOrder(stream.byteOrder());
        memory.setFloatingPointPrecision(stream.floatingPointPrecision());
        // Targets from a failed try are cleared before the file is read, otherwise those parsed
        // before the failure would be inserted twice.
        if (!readTargetRecords(memory, n, 0, cursor - p, end - p, version, read))
            read.clear();
        else
            n = 0;  // nothing left for the file
    }
    // When the file route fails too, the targets before the damaged record are still inserted, and
    // the caller learns of the failure from the return value.
    if (n > 0 && !readTargetRecords(stream, n, p, cursor, end, version, read)) {
        for (TargetPos& target : read)
            insertTarget(target, false);
        return false;
    }
    for (TargetPos& target : read)
        insertTarget(target, false);
    // The stream is put at the end of all slots whatever the records took, since the next block of
    // the file begins there.
    return streamSeek(stream, end);
}

bool WZCImageCore::writeTargetArea(QDataStream& stream, int)
{
    // The count is capped at the number of slots, so the first records cannot run past the area.
    const int n = int(std::min<size_t>(targets.size(), targetSlots));
    stream << qint32(n) << quint32(targetSlots);
    const uint64_t start = streamPos(stream);
    // The filler records are default targets named by their slot: a name
    // from the process-wide counter would make the file depend on how many
    // targets the process had made before (and on the order of scans
    // written side by side).
    TargetPos filler;
    // All slots are filled first and the real records then written over the front ones. Unused
    // slots therefore have fixed contents, and the area's end is known before any target is
    // written.
    for (int i = 0; i < targetSlots; ++i) {
        filler.name = "unnamed_" + std::to_string(i);
        filler.writeRecord(stream);
    }
    const uint64_t end = streamPos(stream);
    if (!streamSeek(stream, start))
        return false;
    // Second records start behind the n first ones, where readTargetArea looks for them.
    uint64_t cursor = start + uint64_t(n) * TargetPos::recordSize;
    int written = 0;
    for (const auto& [key, target] : targets) {
        if (written++ == n)
            break;
        target.writeRecord(stream);
        // Second records are written while slots remain. With 300 oriented targets the first
        // records leave 212 slots, so the last 88 get none, and reading clears their orientation
        // flag.
        if (target.hasOrientation && cursor < end) {
            const uint64_t back = streamPos(stream);
            // The second record is a copy of the target with its orientation in the position
            // field, the form readTargetRecords takes apart.
            TargetPos secondary = target;
            secondary.position = target.orientation;
            if (!streamSeek(stream, cursor))
                return false;
            secondary.writeRecord(stream);
            cursor = streamPos(stream);
            if (!streamSeek(stream, back))
                return false;
        }
    }
    // Leaves the stream behind the last slot, so that what follows does not overwrite the unused
    // slots.
    return streamSeek(stream, end) && stream.status() == QDataStream::Ok;
}

bool WZCImageCore::readMasks(QDataStream& stream, int version)
{
    quint32 k = 0;
    stream >> k;
    if (!streamCanHold(stream, uint64_t(k) * smallestMaskRecord)) {
        readFailure = "the mask list claims " + std::to_string(k) + " masks, more than the " +
                      std::to_string(streamBytesLeft(stream)) + " bytes left in the file hold";
        return false;
    }
    std::string lastNameText;
    // Becomes false when a record cannot be read. The failure is reported after the good records
    // before it have been inflated and stored.
    bool whole = true;
    if (version == 2) {
        // The records are read in order, then inflated side by side, each
        // straight into its mask. The masks before a damaged record are
        // kept, as a read one at a time leaves them.
        std::vector<ImageMask::CompressedRecord> records;
        for (quint32 i = 0; i < k && whole; ++i) {
            // The record is read directly into its place in the list and taken out again if the
            // read fails, so the list holds complete records only.
            records.emplace_back();
            if (ImageMask::readCompressedRecord(stream, records.back()) != 0) {
                records.pop_back();
                whole = false;
            }
        }
        std::vector<std::unique_ptr<ImageMask>> read(records.size());
        for (std::unique_ptr<ImageMask>& mask : read)
            mask = std::make_unique<ImageMask>();
        // One byte per record rather than vector<bool>: that type packs its flags into shared
        // words, and threads setting neighbouring flags would race.
        std::vector<uint8_t> inflated(records.size(), 0);
        // Each fetch_add hands out a different index, so no two threads work on the same record or
        // mask and no lock is needed.
        std::atomic<size_t> next{0};
        auto take = [&] {
            for (size_t i; (i = next.fetch_add(1)) < records.size();) {
                inflated[i] = read[i]->takeCompressedRecord(records[i]) == 0 ? 1 : 0;
                // Each block goes once inflated: a scan's masks and all their
                // compressed words are never held at once.
                records[i].block.reset();
            }
        };
        // Threads of their own: the shared workers judge the limits meanwhile.
        const size_t threads = std::min<size_t>(records.size(), std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        // The calling thread counts as one of the workers. Three records on a machine with 16
        // hardware threads give two helpers; an unknown hardware count of 0 is raised to one
        // thread and gives none.
        std::vector<std::thread> helpers;
        try {
            while (helpers.size() + 1 < threads)
                helpers.emplace_back(take);
        } catch (const std::system_error&) {
            // Fewer threads: this one inflates the rest.
        }
        // This thread works through the same queue, so all records are handled even when no helper
        // could be started.
        take();
        // The helpers use local variables of this method by reference, and the flags may be read
        // only once they have finished. The joins must therefore come before the loop below and
        // before any return.
        for (std::thread& helper : helpers)
            helper.join();
        // Masks are added in file order, whatever order the threads finished in. On a failure the
        // masks already added stay, and the remaining ones are freed by their unique_ptr.
        for (size_t i = 0; i < read.size(); ++i) {
            if (!inflated[i]) {
                readFailure = "mask record " + std::to_string(i + 1) + " of " + std::to_string(k) +
                              " does not inflate to its mask";
                return false;
            }
            lastNameText = read[i]->getImageName();
            // Ownership passes from the unique_ptr to the raw pointers in masks.
            masks.push_back(read[i].release());
        }
        if (!whole) {
            readFailure = "mask record " + std::to_string(read.size() + 1) + " of " + std::to_string(k) +
                          " cannot be read";
            return false;
        }
    } else {
        // Version-1 records are read one at a time into complete masks, and those before a damaged
        // record stay in the list.
        for (quint32 i = 0; i < k; ++i) {
            auto record = std::make_unique<ImageMask>();
            if (!record->readFromStream(stream)) {
                readFailure = "mask record " + std::to_string(i + 1) + " of " + std::to_string(k) +
                              " cannot be read";
                return false;
            }
            lastNameText = record->getImageName();
            masks.push_back(record.release());
        }
    }
    // A file with an empty mask list still yields a deletion mask of the scan's size.
    if (k == 0)
        masks.push_back(new ImageMask(titleString.c_str(), DeletionMask, sizeX, sizeY, true, true));
    // The draw mask takes the name of the last mask in the file, or the placeholder name when
    // there was none.
    initDrawMask(k == 0 ? nullptr : lastNameText.c_str());
    return true;
}

void WZCImageCore::appendMissingLimitMasks()
{
    // This list refers to the same mask objects as masks, not to copies. It is emptied first so
    // that a repeated read does not enter a mask twice.
    longRangeMasks.clear();
    for (ImageMask* mask : masks)
        if (mask->getType() == LongRangeMask)
            longRangeMasks.push_back(mask);
    // Ends as 1 if at least one of the four limit masks had to be made, and as 0 if the file
    // brought them all.
    limitMasksCreated = 0;
    for (int type : {TooNearMask, TooFarMask, TooLowMask, TooHighMask}) {
        if (!findMask(type)) {
            masks.push_back(newScanMask(titleString.c_str(), type, sizeX, sizeY));
            limitMasksCreated = 1;
        }
    }
}

void WZCImageCore::initDrawMask(const char* maskName)
{
    drawMask.init(maskName ? maskName : "(none)", DrawMask, sizeX, sizeY, true, true);
}

int WZCImageCore::readWzcFile(QDataStream& stream, LoadBoxList& boxes)
{
    statusCode = ScanRead;
    readFailure.clear();
    const uint64_t start = streamPos(stream);
    // The start of the file is looked at in two ways: as three letters followed by a 32-bit word,
    // and as one 32-bit word. Version 1 has no letters and begins with the number 1.
    char magic[3] = {0, 0, 0};
    qint32 afterMagic = 0;
    qint32 firstWord = 0;
    const bool longEnough = stream.readRawData(magic, 3) == 3;
    stream >> afterMagic;
    streamSeek(stream, start);
    // A very short file leaves the stream with a past-end error. Without the reset the second look
    // would read nothing.
    stream.resetStatus();
    stream >> firstWord;
    streamSeek(stream, start);
    // The stream is back at the start without an error, as both version readers read the opening
    // fields again themselves.
    stream.resetStatus();

    int result = 0;
    if (longEnough && firstWord == 1) {
        result = readWzcVersion1(stream);
    } else if (longEnough && magic[0] == 'W' && magic[1] == 'Z' && magic[2] == 'C' && afterMagic == 2) {
        result = readWzcVersion2(stream, boxes);
    } else if (longEnough && magic[0] == 'W' && magic[1] == 'Z' && magic[2] == 'S') {
        statusCode = ScanIsRawScan;
        return statusCode;
    } else {
        // Neither magic: this is not a scan, and must not pass for one.
        statusCode = ScanUnknownFormat;
        return statusCode;
    }
    // Results other than 1 go straight back to the caller, and the display preparation in
    // finishRead is skipped for them.
    if (result != 1)
        return result;
    return finishRead();
}

int WZCImageCore::finishRead()
{
    // Header keys 61 to 64 supply the four row limits; a missing key gives 0.
    for (int i = 0; i < 4; ++i)
        rowLimits[i] = getHeaderInt(61 + i, 0);
    rebuildDrawMask();
    setImageType(1);
    // The display table, and the contrast range after it, sample every
    // 32nd line of both images: inflate those side by side first rather
    // than one by one as the sampling meets them, and keep only their
    // blocks after it.
    const std::vector<int> intensityPrefetched = intensityImage.prefetchLines(32);
    const std::vector<int> rangePrefetched = rangeImage.prefetchLines(32);
    buildDisplayLookupTable();
    // The lists returned by prefetchLines are handed back, so this drops the lines fetched above.
    intensityImage.dropPrefetched(intensityPrefetched);
    rangeImage.dropPrefetched(rangePrefetched);
    if (verbose)
        printStatus();
    return 1;
}

// The beam, size and angle-step fields, laid out alike in every file version.
void WZCImageCore::readScanGeometry(QDataStream& stream)
{
    // The fields carry no tags or lengths. The order and types here must match what writeWzcStream
    // puts out, as one field added or swapped on one side would shift all that follow.
    stream >> offsetCorrection;
    readVectorDouble(stream, beamAxis);
    stream >> elevationOffset >> elevationVelocity >> startAngle >> cotanCorrection >> rangeCorrected >> rangeOffsetDelta >> auxIntA >> auxIntB >> scannerID >> rangeScale >> auxFloatB;
    stream >> sizeX >> sizeY >> headerKey3Value >> headerKey20Value >> rowsPerRevolution >> headerKey22Value;
    stream >> azimuthDegreesPerCount >> elevationDegreesPerCount >> headerKey45Angle;
    stream >> lineStep >> rowStepValue >> filterBankValue;
    stream >> sensorCorrection[0] >> sensorCorrection[1] >> sensorCorrection[2] >> sensorCorrection[3];
}

// The scanner-model correction table kept in header keys 15500-15519; a
// first entry beyond 1000 means the table is not usable and reads as zeros.
void WZCImageCore::loadModelTable()
{
    // Each pair gives a table entry and the header key that fills it. Entries 6, 7, 16 and 17 have
    // no key, so this loop leaves them alone.
    static const int keys[][2] = {{0, 15500}, {1, 15501}, {2, 15518}, {3, 15519}, {4, 15502}, {5, 15503}, {8, 15504}, {9, 15505}, {10, 15514}, {11, 15515}, {12, 15516}, {13, 15506}, {14, 15507}, {15, 15517}, {18, 15508}, {19, 15509}, {20, 15510}, {21, 15511}, {22, 15512}, {23, 15513}};
    for (const auto& [entry, key] : keys)
        modelTable[entry] = getHeaderDouble(key, 0.0);
    // One unusable first entry discards the whole table, including the entries that have no key.
    if (std::fabs(modelTable[0]) > 1000)
        std::fill(std::begin(modelTable), std::end(modelTable), 0.0);
    modelTableValid = 1;
}

int WZCImageCore::readWzcVersion2(QDataStream& stream, LoadBoxList& boxes)
{
    statusCode = ScanRead;
    versionRead = 2;
    // loadPartialBoxes sets both flags: whether to read whole images or boxes, and whether there
    // is anything new to read.
    bool loadAll = false, newColumns = false;
    loadPartialBoxes(boxes, loadAll, newColumns);
    // With no new columns the call succeeds without touching the stream, and the data already in
    // memory stays.
    if (!newColumns)
        return 1;

    char magic[3];
    stream.readRawData(magic, 3);
    quint32 version = 0;
    stream >> version;
    wzcVersionNumber = int32_t(version);
    stream >> fileEndian >> poseSet;
    readVectorFloat(stream, scannerPosition);
    readVectorFloat(stream, scannerOrientation);
    readScanGeometry(stream);
    stream >> lineStatsPresent;
    // The same field is read twice, first into auxFloatH and then, after going back, into
    // encoderListOffset. The writer stores the file position of the encoder list there in version
    // 2.
    const uint64_t item24 = streamPos(stream);
    stream >> auxFloatH;
    streamSeek(stream, item24);
    stream >> encoderListOffset;
    stream >> extraImages >> oneSidedScan >> ConvertedWith;
    stream >> hasIntensityFlag >> hasRangeFlag >> auxFlagD >> auxFlagE >> auxFlagF >> auxFlagG;
    // This test must come before anything of the scan's size is made, such as the masks and images
    // further down.
    if (!checkHeaderSizes(stream)) {
        statusCode = ScanLengthMismatch;
        return statusCode;
    }
    // An offset of 0 means that the file has no encoder list. Otherwise the list is read from its
    // place further on, and the stream returns to the header fields.
    if (encoderListOffset != 0) {
        const uint64_t back = streamPos(stream);
        if (!streamSeek(stream, uint32_t(encoderListOffset)) || !readEncoderList(stream, true) || !streamSeek(stream, back)) {
            statusCode = ScanLengthMismatch;
            return statusCode;
        }
    }
    lineStatisticsByte = lineStatsPresent > 0 ? 1 : 0;
    lineStatisticsPresent = lineStatsPresent > 0;
    // extraImages is a float carrying two flags: 1 for the encoder image and 2 for the fine range
    // image. So 3.0 means both, and 2.0 the fine range image alone. NaN and huge values become 0,
    // since converting them to int is undefined.
    const int o = std::isfinite(extraImages) && std::fabs(extraImages) < 1e9f ? int(extraImages) : 0;
    hasEncoderImageFlag = (o >= 0 && (o % 2) == 1) ? 1 : 0;
    hasFineRangeFlag = (o >= 0 && ((o / 2) % 2) == 1) ? 1 : 0;

    const std::string namePart = currentFileName();
    if (loadProgress() && !quietProgress) {
        int total = hasIntensityFlag == 1 ? 4 : 2;
        if (hasRangeFlag == 1)
            ++total;
        if (hasEncoderImageFlag)
            ++total;
        if (!headerOnly) {
            progressBegin("Loading " + namePart, total);
            if (scanHooks.progressStep)
                scanHooks.progressStep(scanProgressCurrent(), total, 0);
        }
    }
    setStartAngle(startAngle);

    if (std::string problem; !readByteBlock(stream, headerBlock, problem)) {
        freeImageData(false);
        return refuseUnreadableBlock(problem);
    }
    headerBlockLength = int32_t(headerBlock.size());
    if (verbose && logStream.is_open())
        logStream << "Header block read \n";
    // All getHeader calls below look up keys of this block, so it has to be parsed before them.
    parseHeaderBlock();
    if (verbose)
        printHeaderParameters();
    // An angle of exactly 0 in the fixed header is taken as not set, and header key 15005 is used,
    // itself 0 when missing.
    if (startAngle == 0.0f) {
        startAngle = float(getHeaderDouble(15005, 0.0));
        setStartAngle(startAngle);
    }

    // The mask drops the top bit, so a stored value of -2147483534 (0x80000072) still counts as
    // 114.
    const int dataType = getHeaderInt(1, 0) & 0x7FFFFFFF;
    int type = 0;
    if (dataType == 14) {
        type = 0;
    } else if (dataType == 114 || dataType == 115) {
        type = 1;
    } else if (dataType >= 214 && dataType <= 216) {
        type = 2;
        legacyGeometry = ConvertedWith < 3960006 ? 1 : 0;
    } else if (dataType == alderDataTypeCode) {
        type = -1;
    } else {
        // An unknown data type ends the read before any targets or images are taken from the
        // stream.
        statusCode = ScanUnrecognisedFormat;
        return statusCode;
    }
    setScannerType(type);
    const int32_t key4 = getHeaderInt(4, 0);
    // Twice header key 4 is compared with the stored width. With a key of 4000 and sizeX of 2000
    // the decimation is 8000 / 2000 = 4; when the two agree the field is left alone. The 64-bit
    // product cannot overflow.
    if (sizeX > 0 && int64_t(2) * key4 != sizeX)
        columnDecimation = int32_t((int64_t(2) * key4) / sizeX);
    setSensorValue(getHeaderDouble(15011, 0.0));
    azimuthCountsPerRevolution = getHeaderInt(74, 36000);
    elevationCountsPerRevolution = getHeaderInt(73, 20000);
    // The key may be stored as an integer (type 4) or as a double (type 8). The double is clamped
    // to the int range before the cast. With any other type the current model code stays.
    if (getHeaderType(15001) == 4)
        scannerModelCode = getHeaderInt(15001, scannerModelCode);
    else if (getHeaderType(15001) == 8)
        scannerModelCode = int32_t(std::clamp(getHeaderDouble(15001, 0.0), -2e9, 2e9));

    if (scannerModelCode == 1005) {
        // The offset as read is kept aside for this model, and writeWzcStream puts it back before
        // writing. A save thus stores the file's value even if elevationOffset has changed since.
        remainderElevationOffset = elevationOffset;
        loadModelTable();
    }
    headerValue428 = getHeaderDouble(428, 0.0);
    headerValue427 = getHeaderDouble(427, 0.0);
    headerValue425 = float(getHeaderDouble(425, 0.0));
    headerValue410 = float(getHeaderDouble(410, 0.0));

    // The target area is present only together with the intensity image, and the writer follows
    // the same condition.
    if (hasIntensityFlag == 1) {
        if (!readTargetArea(stream, 2)) {
            statusCode = ScanLengthMismatch;
            return statusCode;
        }
        progressStep();
        progressStep();
    }
    // A header-only read stops with the stream exactly behind the target area.
    // updateTargetsInPlace takes that position as the end of the region it may rewrite.
    if (headerOnly) {
        setImageType(1);
        return statusCode;
    }

    // The columns of the boxes, entered into the partial mask at the end;
    // a whole read has none and needs no mask for them.
    std::optional<ImageMask> scratch;
    if (!boxes.empty()) {
        scratch.emplace("ScratchPad", PartialMask, sizeX, sizeY, true, true);
        scratch->setAll(0);
        // Columns are clipped to the image: a box from -5 to 10 marks columns 0 to 9. endColumn
        // itself is not included.
        for (const LoadBox& box : boxes)
            for (int c = std::max(0, box.firstColumn); c < std::min(sizeX, box.endColumn); ++c)
                for (int r = 0; r < sizeY; ++r)
                    scratch->setPixel(r, c);
    }

    // The images lie one after the other in the stream, so the calls below must keep the file's
    // order. An image counts as read only if both the call and its own status say so.
    auto readImage = [&](VxImage& image, const char* startText, const char* doneText) {
        if (verbose && logStream.is_open())
            logStream << startText;
        const int ok = loadAll ? image.read(stream, fileEndian) : image.readBoxes(stream, boxes, fileEndian);
        if (verbose)
            image.printStatus();
        if (verbose && logStream.is_open())
            logStream << doneText;
        return ok == 1 && image.getStatus() == 1;
    };
    auto imageUnreadable = [&](const VxImage& image, const char* which) {
        const std::string& problem = image.getReadProblem();
        return refuseUnreadableBlock(std::string(which) + ": " + (problem.empty() ? "it cannot be read" : problem));
    };
    auto sizesMatch = [&](VxImage& image, int x, int y) { return image.getSizeX() == x && image.getSizeY() == y; };

    if (hasIntensityFlag == 1) {
        if (!readImage(intensityImage, "... Reading Intensity Data: Start", "... Reading Intensity Data: Done\n"))
            return imageUnreadable(intensityImage, "the intensity image");
        if (!sizesMatch(intensityImage, sizeX, sizeY)) {
            statusCode = ScanLengthMismatch;
            return statusCode;
        }
        progressStep();
        progressStep();
    }
    if (hasRangeFlag == 1) {
        if (!readImage(rangeImage, "... Reading Range Data: Start", "... Reading Range Data: Done\n"))
            return imageUnreadable(rangeImage, "the range image");
        // The encoder list starts where the range image ends, so it has to be read before the next
        // image.
        if (!sizesMatch(rangeImage, sizeX, sizeY) || !readEncoderList(stream, false)) {
            statusCode = ScanLengthMismatch;
            return statusCode;
        }
        computeAzimuthCountsPerLine(false);
        progressStep();
        progressStep();
    }
    if (hasFineRangeFlag) {
        if (!readImage(fineRangeImage, "... Reading Fine Range Data: Start", "... Reading encoderImage Data: Done\n"))
            return imageUnreadable(fineRangeImage, "the fine range image");
        // The fine range image may hold several values per scan pixel. Packing is worked out from
        // the two sizes and may reach 16 in all: 4 x 4 passes, while 5 x 4 gives 20 and is
        // refused.
        fineRangeImage.setPackingFromSize(sizeX, sizeY);
        if (int64_t(fineRangeImage.getPackX()) * fineRangeImage.getPackY() > 16) {
            statusCode = ScanLengthMismatch;
            return statusCode;
        }
    }
    if (hasEncoderImageFlag) {
        if (!readImage(encoderImage, "... Reading Encoder Data: Start", "... Reading encoderImage Data: Done\n"))
            return imageUnreadable(encoderImage, "the encoder image");
        if (!sizesMatch(encoderImage, sizeX, sizeY)) {
            statusCode = ScanLengthMismatch;
            return statusCode;
        }
    }
    // Limits asked for ahead are judged beside the read of the masks,
    // which is done on this thread alone; the verdicts are whole before
    // this read returns.
    startLimitsAhead(loadAll);
    // The destructor waits for the ahead work on every way out from here, including the return
    // after a failed mask read.
    struct FinishLimits {
        WZCImageCore& scan;
        ~FinishLimits() { scan.finishLimitsAhead(); }
    } finishLimits{*this};
    if (!readMasks(stream, 2)) {
        statusCode = ScanReadError;
        return statusCode;
    }
    appendMissingLimitMasks();
    progressStep();
    // In a partial read the new columns are added to those the file's own partial mask marks. If
    // the file has no such mask, a copy of the scratch mask takes that place.
    if (scratch) {
        if (ImageMask* partial = findMask(PartialMask))
            partial->realBitwiseOr(*scratch);
        else
            masks.push_back(new ImageMask(*scratch));
    }
    if (scanHooks.progressStep)
        progressStep();
    return 1;
}

int WZCImageCore::readWzcVersion1(QDataStream& stream)
{
    statusCode = ScanRead;
    versionRead = 1;
    qint32 version = 0;
    stream >> version >> fileEndian >> poseSet;
    wzcVersionNumber = 1;
    // Version 1 stores both pose vectors as doubles, 24 bytes each, where version 2 uses floats.
    readVectorDouble(stream, scannerPosition);
    readVectorDouble(stream, scannerOrientation);
    readScanGeometry(stream);
    stream >> lineStatsPresent >> auxFloatH >> extraImages >> oneSidedScan >> auxFloatI;
    stream >> hasIntensityFlag >> hasRangeFlag >> auxFlagD >> auxFlagE >> auxFlagF >> auxFlagG;
    if (!checkHeaderSizes(stream)) {
        statusCode = ScanLengthMismatch;
        return statusCode;
    }
    // Version 1 has neither of these images nor line statistics. The flags are cleared explicitly
    // because the object may hold them from an earlier read.
    hasEncoderImageFlag = 0;
    hasFineRangeFlag = 0;
    lineStatisticsByte = 0;
    lineStatisticsPresent = false;
    if (loadProgress() && !quietProgress && !headerOnly) {
        int total = 2;
        if (hasIntensityFlag == 1)
            total += 2;
        if (hasRangeFlag == 1)
            total += 1;
        progressBegin("Loading " + currentFileName(), total);
    }
    setStartAngle(startAngle);
    if (std::string problem; !readByteBlock(stream, headerBlock, problem)) {
        freeImageData(false);
        return refuseUnreadableBlock(problem);
    }
    headerBlockLength = int32_t(headerBlock.size());
    parseHeaderBlock();
    if (verbose)
        printHeaderParameters();
    if (startAngle == 0.0f) {
        startAngle = float(getHeaderDouble(15005, 0.0));
        setStartAngle(startAngle);
    }
    if (hasIntensityFlag == 1) {
        // Passing version 1 makes the target reader take first records only; no second records are
        // looked for.
        if (!readTargetArea(stream, 1)) {
            statusCode = ScanLengthMismatch;
            return statusCode;
        }
        progressStep();
    }
    if (headerOnly)
        return statusCode;
    if (hasIntensityFlag == 1) {
        if (!intensityImage.readTransposed(stream, fileEndian))
            return refuseUnreadableBlock("the intensity image: " + intensityImage.getReadProblem());
    }
    if (hasRangeFlag == 1) {
        if (!rangeImage.readTransposed(stream, fileEndian))
            return refuseUnreadableBlock("the range image: " + rangeImage.getReadProblem());
        if (!readEncoderList(stream, false)) {
            statusCode = ScanLengthMismatch;
            return statusCode;
        }
        computeAzimuthCountsPerLine(true);
    }
    // Sizes are compared after both images and the encoder list have been read, and only for the
    // images the file has.
    if ((hasIntensityFlag == 1 && (intensityImage.getSizeX() != sizeX || intensityImage.getSizeY() != sizeY)) || (hasRangeFlag == 1 && (rangeImage.getSizeX() != sizeX || rangeImage.getSizeY() != sizeY))) {
        statusCode = ScanLengthMismatch;
        return statusCode;
    }
    if (!readMasks(stream, 1)) {
        statusCode = ScanReadError;
        return statusCode;
    }
    // The remainder is the fraction of a row step left in the elevation offset. An offset of 1.0
    // with a step of 0.4 is 2.5 steps and leaves 0.5. Because floor rounds down, -1.0 also leaves
    // 0.5. A zero step gives 0.
    const double rowAngle = double(elevationDegreesPerCount) * rowStepValue;
    elevationRemainder = rowAngle != 0.0 ? elevationOffset / rowAngle - std::floor(elevationOffset / rowAngle) : 0.0;
    wholeScanLoaded = 1;
    progressStep();
    return 1;
}

// ---- writing --------------------------------------------------------------------

bool WZCImageCore::writeWzcStream(QDataStream& stream, LoadBoxList& boxes, int version)
{
    if (version != 1 && version != 2)
        return false;
    if (scannerModelCode == 1005)
        elevationOffset = remainderElevationOffset;
    if (lineStatisticsByte)
        lineStatsPresent = 1.0f;
    const int32_t endian = hostByteOrder() == 1 ? 1 : 0;
    uint64_t item24 = 0;
    if (version == 2) {
        stream.writeRawData("WZC", 3);
        stream << quint32(2) << qint32(endian) << qint32(poseSet);
        stream << float(scannerPosition.x) << float(scannerPosition.y) << float(scannerPosition.z);
        stream << float(scannerOrientation.x) << float(scannerOrientation.y) << float(scannerOrientation.z);
    } else {
        stream << qint32(1) << qint32(endian) << qint32(poseSet);
        stream << scannerPosition.x << scannerPosition.y << scannerPosition.z;
        stream << scannerOrientation.x << scannerOrientation.y << scannerOrientation.z;
    }
    stream << offsetCorrection << beamAxis.x << beamAxis.y << beamAxis.z;
    stream << elevationOffset << elevationVelocity << startAngle << cotanCorrection << rangeCorrected
           << rangeOffsetDelta << auxIntA << auxIntB << scannerID << rangeScale << auxFloatB;
    stream << sizeX << sizeY << headerKey3Value << headerKey20Value << rowsPerRevolution << headerKey22Value;
    stream << azimuthDegreesPerCount << elevationDegreesPerCount << headerKey45Angle;
    stream << lineStep << rowStepValue << filterBankValue;
    stream << sensorCorrection[0] << sensorCorrection[1] << sensorCorrection[2] << sensorCorrection[3];
    stream << lineStatsPresent;
    if (version == 2) {
        // The encoder list's position is not known yet. A zero holds the place, and its own
        // position is remembered so that it can be overwritten later.
        item24 = streamPos(stream);
        stream << qint32(0);
        // The float is built anew from the two flags, in the form readWzcVersion2 takes apart:
        // both images give 3.0.
        extraImages = (hasEncoderImageFlag ? 1.0f : 0.0f) + (hasFineRangeFlag ? 2.0f : 0.0f);
        stream << extraImages << oneSidedScan << ConvertedWith;
        stream << hasIntensityFlag << hasRangeFlag << qint32(0);
    } else {
        stream << auxFloatH << extraImages << oneSidedScan << auxFloatI;
        stream << hasIntensityFlag << hasRangeFlag << auxFlagD;
    }
    stream << auxFlagE << auxFlagF << auxFlagG;
    // writeBytes puts a 32-bit length before the data, the layout that readByteBlock expects.
    stream.writeBytes(reinterpret_cast<const char*>(headerBlock.data()), uint(headerBlock.size()));
    if (stream.status() != QDataStream::Ok)
        return false;

    ImageMask* scratch = nullptr;
    ImageMask savedScratch;
    if (hasIntensityFlag == 1) {
        if (version == 2 && !headerOnly && !boxes.empty()) {
            scratch = findMask(PartialMask);
            if (!scratch) {
                scratch = new ImageMask("ScratchPad", PartialMask, sizeX, sizeY, true, true);
                masks.push_back(scratch);
            }
            // The partial mask is saved and cleared, since it is lent to the image writers as a
            // scratch mask. Its former pixels are merged in again before the masks are written.
            savedScratch = *scratch;
            scratch->setAll(0);
        }
        if (!writeTargetArea(stream, version))
            return false;
    }
    // Header updates end here, and so does version 1, for which neither images nor masks are
    // written.
    if (headerOnly || version == 1) {
        if (version == 2 && encoderListOffset != 0 && item24) {
            // A header update keeps the file's own encoder list.
            const uint64_t end = streamPos(stream);
            if (!streamSeek(stream, item24))
                return false;
            // Without this the zero written above would replace the offset in the file, and the
            // encoder list would no longer be found through the header.
            stream << qint32(encoderListOffset);
            if (!streamSeek(stream, end))
                return false;
        }
        return stream.status() == QDataStream::Ok;
    }

    // Each box becomes a rectangle over the full height of the scan. With no boxes a null pointer
    // is passed instead of an empty list.
    LineRectangleList rectangles;
    for (const LoadBox& box : boxes)
        rectangles.push_back({box.firstColumn, 0, box.endColumn, sizeY});
    const LineRectangleList* rects = rectangles.empty() ? nullptr : &rectangles;
    bool first = true;
    auto writeImage = [&](VxImage& image) {
        image.write(stream, rects, scratch, !first);
        first = false;
    };
    if (hasIntensityFlag == 1)
        writeImage(intensityImage);
    if (stream.status() != QDataStream::Ok)
        return false;
    // Stays 0 when there is no range image, which a reader takes as no encoder list.
    uint64_t encoderPosition = 0;
    if (hasRangeFlag == 1) {
        writeImage(rangeImage);
        encoderPosition = streamPos(stream);
        stream << qint32(encoders.size());
        for (const EncoderRecord& record : encoders)
            stream << record.sampleCount << record.w0 << record.w1 << record.w2;
    }
    if (hasFineRangeFlag)
        writeImage(fineRangeImage);
    if (hasEncoderImageFlag)
        writeImage(encoderImage);
    // The header field for this position is a signed 32-bit number, so a list starting beyond 2
    // GiB cannot be recorded and the write fails.
    if (stream.status() != QDataStream::Ok || encoderPosition > INT32_MAX)
        return false;
    // The file receives the union of the columns marked during this write and those marked before
    // it.
    if (scratch)
        *scratch |= savedScratch;
    stream << quint32(masks.size());
    for (const ImageMask* mask : masks)
        mask->writeCompressedToStream(stream);
    // In memory the partial mask returns to what it was before the write; the merged version
    // exists in the file only.
    if (scratch)
        scratch->copyFrom(savedScratch);
    const uint64_t end = streamPos(stream);
    if (!streamSeek(stream, item24))
        return false;
    // Overwrites the zero placeholder in the header, after which the stream goes back to the end
    // of the file.
    stream << qint32(encoderPosition);
    if (!streamSeek(stream, end))
        return false;
    encoderListOffset = int32_t(encoderPosition);
    return stream.status() == QDataStream::Ok;
}

bool WZCImageCore::updateTargetsInPlace(const std::string& path, int version, bool withVolumeMasks)
{
    // The region that a header update rewrites must be exactly the one the
    // file holds: read the file's own header and targets to find its end.
    // With the volume masks, the file's volume masks (type 8) in its mask
    // list, the file's last item, are replaced by the scan's own; every
    // other byte of the file stays as it is.
    QFile original;
    if (!openNativeFile(original, path, QIODevice::ReadOnly))
        return false;
    uint64_t regionEnd = 0;
    // As long as this is the largest value, the copy below runs to the end of the file.
    // readMaskList lowers it to the start of the mask list when that list is to be rewritten.
    uint64_t copyEnd = UINT64_MAX;
    std::vector<MaskRecordSpan> fileMasks;
    int32_t fileEncoderOffset = 0;
    {
        QDataStream in(&original);
        // The stream version fixes the width of a float. From version 4.6 on QDataStream stores
        // floats in double precision by default, which would shift all fields behind the first
        // one.
        in.setVersion(QDataStream::Qt_3_3);
        // The probe reads quietly on its own: several scans save at once
        // in the batch, and the hooks stay the program's for all of them.
        WZCImageCore probe;
        probe.headerOnly = 1;
        probe.setQuietMessages(true);
        probe.setQuietProgress(true);
        LoadBoxList none;
        const int result = probe.readWzcFile(in, none);
        // Version, intensity flag and header block length decide how long the region is, and the
        // scan sizes tell whether this is the same scan. Any difference would put the new header
        // over other data, so the update is refused.
        if ((result != ScanRead && result != 1) || probe.versionRead != version || probe.sizeX != sizeX || probe.sizeY != sizeY || probe.hasIntensityFlag != hasIntensityFlag || probe.headerBlockLength != int32_t(headerBlock.size()))
            return false;
        regionEnd = streamPos(in);
        // The file's own list position is taken, since the one in memory may belong to a file
        // written elsewhere.
        fileEncoderOffset = probe.encoderListOffset;
        if (withVolumeMasks && !readMaskList(in, probe, probe.hasIntensityFlag == 1, probe.hasRangeFlag == 1,
                                             probe.lineStatsPresent > 0.0f, copyEnd, fileMasks))
            return false;
    }

    // All changes go to a separate file, and it takes the place of the original only in the commit
    // at the end. The early returns leave before that.
    ReplaceFile replacement(path);
    if (!replacement.isOpen())
        return false;
    QIODevice& out = replacement.device();
    original.seek(0);
    char buffer[1 << 16];
    for (uint64_t copied = 0; copied < copyEnd;) {
        const qint64 n = original.read(buffer, qint64(std::min<uint64_t>(sizeof buffer, copyEnd - copied)));
        if (n < 0)
            return false;
        // The end of the file is the normal way out when the whole file is copied.
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            return false;
        copied += uint64_t(n);
    }
    // The copied file is now overwritten from the start, header and targets only.
    out.seek(0);
    QDataStream stream(&out);
    stream.setVersion(QDataStream::Qt_3_3);
    const int32_t keptOffset = encoderListOffset;
    encoderListOffset = fileEncoderOffset;
    LoadBoxList none;
    // The caller must have set headerOnly, which makes a version-2 write stop after the targets.
    // Ending anywhere but at regionEnd, for instance because the file's area has other than 512
    // slots, means that following data was hit or a gap left, so nothing is committed.
    bool ok = writeWzcStream(stream, none, version) && streamPos(stream) == regionEnd;
    // Restored whether or not the write went well, because the offset was exchanged for this one
    // call.
    encoderListOffset = keptOffset;
    if (ok && withVolumeMasks) {
        // The scan's volume masks take the place of the file's first one,
        // or end the list when the file has none.
        const std::vector<ImageMask*> volumes = masksOfType(VolumeClipMask);
        // If the scan has no volume masks of its own, the file's are not replaced but carried
        // over.
        auto replaced = [&](const MaskRecordSpan& record) {
            return record.type == VolumeClipMask && !volumes.empty();
        };
        // The new count has to be known before the records are written. A file with 6 masks, 2 of
        // them volumes, and a scan with 1 volume give 4 + 1 = 5.
        const size_t kept = size_t(std::count_if(fileMasks.begin(), fileMasks.end(),
                                                 [&](const MaskRecordSpan& r) { return !replaced(r); }));
        ok = streamSeek(stream, copyEnd);
        stream << quint32(kept + volumes.size());
        bool volumesWritten = false;
        auto writeVolumes = [&] {
            for (const ImageMask* mask : volumes)
                mask->writeCompressedToStream(stream);
            volumesWritten = true;
        };
        for (const MaskRecordSpan& record : fileMasks) {
            if (!ok)
                break;
            // The first volume record of the file is where the scan's masks are written; further
            // ones are left out.
            if (replaced(record)) {
                if (!volumesWritten)
                    writeVolumes();
                continue;
            }
            const qint64 length = qint64(record.end - record.begin);
            // Records that stay are copied as raw bytes, without being inflated and compressed
            // again. A short read shows in the length test.
            const QByteArray bytes = original.seek(qint64(record.begin)) ? original.read(length) : QByteArray();
            ok = bytes.size() == length && out.write(bytes) == length;
        }
        if (ok && !volumesWritten)
            writeVolumes();
        ok = ok && stream.status() == QDataStream::Ok;
    }
    // The original is closed before the commit replaces it, since on Windows an open handle can
    // prevent that.
    original.close();
    return ok && replacement.commit();
}

int WZCImageCore::saveWzcFile(const std::string& requestedPath, bool targetsOnly, bool forceUpgrade)
{
    statusCode = ScanWritten;
    const std::string path = withWzcExtension(requestedPath);
    const std::string namePart = baseName(path.c_str());
    const bool exists = pathExists(path);
    // With no file to update, a request for targets only becomes a full save.
    if (!exists)
        targetsOnly = false;

    int version = 2;
    // A scan read from version 1 keeps that version when just its targets are updated. A full save
    // writes version 2, so it needs consent unless forceUpgrade is set.
    if (versionRead == 1) {
        if (targetsOnly) {
            version = 1;
        } else {
            if (!forceUpgrade && tell("OK to upgrade WZC1 to WZC2?\n" + path, ScanMessageQuestionYesNo) != 1)
                return ScanCannotWriteVersion1;
            wzcVersionNumber = 2;
        }
    }

    if (targetsOnly) {
        const bool asking = questionsEnabled() && !quietQuestions;
        QFile probe;
        // Opening for read and write tests for access before the user is asked anything.
        // ExistingOnly keeps the test from creating a file.
        if (!openNativeFile(probe, path, QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
            statusCode = ScanCannotWrite;
            if (asking)
                tell(formatScanStatus(ScanCannotWrite, namePart), ScanMessageInformation);
            return statusCode;
        }
        probe.close();
        // Returns -1 when nothing was written, either because nothing has changed or because the
        // user declined below.
        if (!headerChanged)
            return -1;
        if (asking && tell("OK to update Targets in WZC file?\n" + path, ScanMessageQuestionYesNo) != 1)
            return -1;
        const uint8_t wasHeaderOnly = headerOnly;
        // The volume mask of a scan that holds its images goes with the
        // header: the scan processor makes the overlap mask after its full
        // save and stores it by this update. A scan read header-only or in
        // part leaves the file's masks as they are.
        const bool withVolumeMasks = version == 2 && !wasHeaderOnly && loadedBoxes.empty();
        // Set for the update so that writeWzcStream stops after the targets, and put back right
        // after, also when the update failed.
        headerOnly = 1;
        const bool ok = updateTargetsInPlace(path, version, withVolumeMasks);
        headerOnly = wasHeaderOnly;
        if (!ok) {
            // The file on disk is left exactly as it was.
            statusCode = ScanWriteErrorRemoved;
            tell(scanStatusText(ScanWriteErrorRemoved), ScanMessageInformation);
            return statusCode;
        }
        // Marks the changes as stored, so another targets-only save returns without writing.
        headerChanged = 0;
        return statusCode;
    }

    if (headerOnly) {
        // Only the header and targets are in memory: a full write would
        // replace the file with one that has no images.
        statusCode = ScanCannotWrite;
        tell(formatScanStatus(ScanCannotWrite, namePart), ScanMessageInformation);
        return statusCode;
    }
    if (exists) {
        // The answer 0 leaves the existing file alone and returns this status; the other answers
        // go on to overwrite it.
        statusCode = ScanFileExists;
        if (tell(scanStatusText(ScanFileExists), ScanMessageQuestionThreeWay) == 0)
            return statusCode;
        statusCode = ScanWritten;
    }
    // Written beside the old file and renamed over it only once complete, so
    // a failed save never costs the user the scan they had.
    ReplaceFile file(path);
    if (!file.isOpen()) {
        statusCode = ScanCannotWrite;
        tell(formatScanStatus(ScanCannotWrite, namePart), ScanMessageInformation);
        return statusCode;
    }
    QDataStream stream(&file.device());
    stream.setVersion(QDataStream::Qt_3_3);
    LoadBoxList boxes;
    updatePartials(boxes);
    // A full save declares line statistics in the header, and both fields are set before the
    // header is written.
    lineStatsPresent = 1.0f;
    lineStatisticsByte = 1;
    bool shown = false;
    if (!quietProgress && scanHooks.progressBegin) {
        shown = scanHooks.progressBegin(("Saving " + namePart).c_str(), sizeX, 0) == 0;
        if (shown && scanHooks.progressStep)
            scanHooks.progressStep(0, sizeX, 0);
    }
    // The conditions run from left to right, so the commit is reached only after a complete write
    // without a stream error.
    const bool ok = writeWzcStream(stream, boxes, 2) && stream.status() == QDataStream::Ok && file.commit();
    if (!ok) {
        file.discard();
        statusCode = ScanWriteErrorRemoved;
        tell(scanStatusText(ScanWriteErrorRemoved), ScanMessageInformation);
    } else {
        headerChanged = 0;
        // The file at this path is now version 2, so the next save asks no upgrade question.
        versionRead = 2;
    }
    // Progress is ended only if progressBegin returned 0, keeping the two calls paired.
    if (shown && scanHooks.progressEnd)
        scanHooks.progressEnd();
    return statusCode;
}
