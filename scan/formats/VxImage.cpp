#include "VxImage.h"

#include "ByteOrder.h"
#include "SharedLineBuffer.h"
#include "StreamLimits.h"
#include "scan/masks/ImageMask.h"
#include "scan/support/ParallelLines.h"
#include "scan/support/ScanHooks.h"

#include <QDataStream>
#include <QFileDevice>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <atomic>
#include <thread>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The smallest line record: length and one byte, plus the statistics when
// the file carries them.
// Set by a host or a test while scans may be read on other threads.
std::atomic<unsigned> writeThreads = 0;
std::atomic<unsigned> bulkInflateThreads = 0;

uint64_t minimumRecordBytes()
{
    return lineStatisticsPresent ? 21 : 5;
}

uint32_t bigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

double bigEndianDouble(const uint8_t* p)
{
    const uint64_t bits = (uint64_t(bigEndian32(p)) << 32) | bigEndian32(p + 4);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Records are read in pieces of at most this size: large enough that a
// read costs little beside the copying, and small enough for the allocator
// to recycle the memory of one load for the next instead of mapping fresh
// pages each time, which costs more than the copy.
constexpr uint64_t largestPiece = 16u << 20;

struct Piece {
    uint64_t start;
    SharedLineBuffer* buffer;
};

// The plain samples of the compressed lines this thread read last, so that
// reading a compressed line leaves it compressed: a read line keeps only its
// block, and what a read of the whole scan leaves behind follows the
// compressed lines, not the plain ones. A line that is read a sample or two
// at a time across many lines (a row at a time) would be inflated again for
// every sample; such a line, once dropped from here having given few
// samples, is made raw in place on its next read instead.
class InflatedLines {
public:
    static InflatedLines& forThisThread()
    {
        thread_local InflatedLines lines;
        return lines;
    }

    // The line's samples, all sampleCount of them, for a read of `wanted`
    // of them; nullptr when the line should be made raw instead (never
    // when `rawAllowed` is false) or its block cannot be inflated.
    const uint16_t* samplesOf(const VxLine& line, uint64_t wanted, bool rawAllowed = true)
    {
        const uint64_t id = line.blockIdentity();
        const size_t count = line.getSampleCount();
        Entry& recent = entries[last];
        if (recent.id == id && recent.samples.size() == count) {
            recent.reads += wanted;
            return recent.samples.data();
        }
        for (size_t k = 0; k < entries.size(); ++k)
            if (entries[k].id == id && entries[k].samples.size() == count) {
                last = k;
                entries[k].reads += wanted;
                return entries[k].samples.data();
            }
        if (rawAllowed && !fewReads.empty() && fewReads[id % fewReads.size()] == uint32_t(id))
            return nullptr;
        Entry& fresh = entries[next];
        if (fresh.id != 0 && fresh.reads < fewReadLimit) {
            if (fewReads.empty())
                fewReads.assign(fewReadSlots, 0);
            fewReads[fresh.id % fewReads.size()] = uint32_t(fresh.id);
        }
        fresh.id = 0;
        try {
            fresh.samples.resize(count);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        if (!line.inflateCopy(fresh.samples.data()))
            return nullptr;
        fresh.id = id;
        fresh.reads = wanted;
        last = next;
        next = (next + 1) % entries.size();
        return fresh.samples.data();
    }

private:
    struct Entry {
        uint64_t id = 0;
        uint64_t reads = 0;
        std::vector<uint16_t> samples;
    };
    static constexpr uint64_t fewReadLimit = 4;
    static constexpr size_t fewReadSlots = size_t(1) << 15;
    std::array<Entry, 32> entries;
    size_t last = 0;
    size_t next = 0;
    // Blocks dropped having given fewer than fewReadLimit samples, by the
    // low bits of their number (a block mistaken for one of them is only
    // made raw sooner).
    std::vector<uint32_t> fewReads;
};

// The samples of a compressed line for reading; nullptr when the line has
// been made raw in place (or is now empty) and is to be read as it is.
const uint16_t* compressedLineSamples(VxLine& line, uint64_t wanted)
{
    if (const uint16_t* samples = InflatedLines::forThisThread().samplesOf(line, wanted))
        return samples;
    line.makeRaw();
    return nullptr;
}

unsigned threadsFor(unsigned setting)
{
    return std::clamp(setting ? setting : std::thread::hardware_concurrency(), 1u, 16u);
}

// Reading a large image is mostly the kernel copying pages, which splits
// across threads: when the position table is in order, the records from
// `from` to the head of the last one are read as a few pieces that start
// at records, one thread each (in turn when there is one), into large
// buffers that later loads reuse; the lines keep their blocks there rather
// than a copy each. Anything the pieces miss (the last block, or all of it
// when the table is wrong) the caller reads itself, so a bad table costs
// time and never a record.
std::vector<Piece> readPiecesInParallel(QIODevice* device, const std::vector<uint32_t>& offsets, uint64_t from,
                                        uint64_t to, uint64_t fileSize)
{
    std::vector<Piece> pieces;
#ifdef Q_OS_UNIX
    auto* file = qobject_cast<QFileDevice*>(device);
    const int handle = file ? file->handle() : -1;
    constexpr uint64_t smallestPiece = 256 * 1024;
    const unsigned threads = threadsFor(bulkInflateThreads);
    if (handle < 0 || offsets.empty() || offsets.front() != from || to > fileSize || to <= from || to - from < 2 * smallestPiece)
        return pieces;
    for (size_t k = 1; k < offsets.size(); ++k)
        if (offsets[k] <= offsets[k - 1])
            return pieces;
    // Pieces of about the same size whatever the number of threads, so that
    // loads with other settings reuse each other's buffers.
    constexpr uint64_t pieceSize = 8u << 20;
    const uint64_t count = std::min<uint64_t>(std::max<uint64_t>(threads, (to - from + pieceSize - 1) / pieceSize),
                                              (to - from) / smallestPiece);
    std::vector<uint64_t> starts;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t aim = from + (to - from) * i / count;
        const uint64_t at = *std::lower_bound(offsets.begin(), offsets.end(), uint32_t(aim));
        if (starts.empty() || at > starts.back())
            starts.push_back(at);
    }
    for (size_t i = 0; i < starts.size(); ++i) {
        const uint64_t end = i + 1 < starts.size() ? starts[i + 1] : to;
        SharedLineBuffer* buffer = SharedLineBuffer::createLarge(size_t(end - starts[i]));
        if (!buffer)
            break;
        pieces.push_back(Piece{starts[i], buffer});
    }
    std::vector<uint8_t> good(pieces.size(), 0);
    auto readPiece = [&](size_t i) {
        uint8_t* at = pieces[i].buffer->data();
        uint64_t left = pieces[i].buffer->size();
        uint64_t offset = pieces[i].start;
        while (left > 0) {
            const ssize_t got = ::pread(handle, at, size_t(std::min<uint64_t>(left, 1u << 30)), off_t(offset));
            if (got <= 0)
                return;
            at += got;
            offset += uint64_t(got);
            left -= uint64_t(got);
        }
        good[i] = 1;
    };
    // On the process's persistent workers, the ones that inflate the lines
    // next: a read starts no thread of its own. When they are busy the
    // pieces are read in turn on this thread.
    using ReadPiece = decltype(readPiece);
    parallelblocks::runBlocks(
        int(pieces.size()), int(threads),
        [](void* context, int i) { (*static_cast<ReadPiece*>(context))(size_t(i)); }, &readPiece);
    // A piece that could not be read is left to the caller's own reads.
    size_t kept = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (good[i])
            pieces[kept++] = pieces[i];
        else
            pieces[i].buffer->release();
    }
    pieces.resize(kept);
#else
    (void)device;
    (void)offsets;
    (void)from;
    (void)to;
    (void)fileSize;
#endif
    return pieces;
}

// Fills buffer[0..bytes) from the device; false on a short read.
bool readFully(QIODevice* device, uint8_t* buffer, uint64_t bytes)
{
    while (bytes > 0) {
        const qint64 got = device->read(reinterpret_cast<char*>(buffer), qint64(std::min<uint64_t>(bytes, 1u << 30)));
        if (got <= 0)
            return false;
        buffer += got;
        bytes -= uint64_t(got);
    }
    return true;
}

}  // namespace

VxImage::VxImage() = default;

VxImage::~VxImage()
{
    reset();
}

VxImage& VxImage::operator=(const VxImage& other)
{
    if (this == &other)
        return *this;
    reset();
    sizeX = other.sizeX;
    sizeY = other.sizeY;
    if (other.lines && other.lineArrayLength > 0) {
        lines.reset(new (std::nothrow) VxLine[size_t(other.lineArrayLength)]);
        if (!lines) {
            reset();
            status = 0;
            return *this;
        }
        lineArrayLength = other.lineArrayLength;
        for (int i = 0; i < lineArrayLength; ++i)
            lines[i] = other.lines[i];
    }
    status = 1;
    return *this;
}

void VxImage::releaseLines()
{
    lines.reset();
    lineArrayLength = 0;
}

int VxImage::reset()
{
    sizeX = 0;
    sizeY = 0;
    releaseLines();
    lineOffsets.clear();
    return 0;
}

bool VxImage::allocateLines(int count, uint32_t samplesPerLine, bool raw)
{
    releaseLines();
    if (count <= 0)
        return true;
    lines.reset(new (std::nothrow) VxLine[size_t(count)]);
    if (!lines)
        return false;
    lineArrayLength = count;
    for (int i = 0; i < count; ++i) {
        lines[i].setSampleCount(samplesPerLine);
        if (raw && !lines[i].makeRaw())
            return false;
    }
    try {
        lineOffsets.assign(size_t(count), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void VxImage::create(int sizex, int sizey, int d)
{
    compensationMode = 0;
    dep = d;
    status = 1;
    packX = packY = 1;
    releaseLines();
    sizeX = std::max(0, sizex);
    sizeY = std::max(0, sizey);
    if (sizeX == 0)
        return;
    if (!allocateLines(sizeX, uint32_t(sizeY), false)) {
        reset();
        status = 0;
        return;
    }
    contrastValid = 0;
    offsetTablePosition = 0;
    lineCacheLimit = 50;
}

bool VxImage::createRaw(int sizex, int sizey, int d)
{
    dep = d;
    status = 1;
    sizeX = std::max(0, sizex);
    sizeY = std::max(0, sizey);
    if (!allocateLines(sizeX, uint32_t(sizeY), true)) {
        reset();
        status = 0;
        return false;
    }
    contrastValid = 0;
    offsetTablePosition = 0;
    return true;
}

VxLine* VxImage::getLine(int index)
{
    return (lines && index >= 0 && index < sizeX && index < lineArrayLength) ? &lines[index] : nullptr;
}

const VxLine* VxImage::getLine(int index) const
{
    return (lines && index >= 0 && index < sizeX && index < lineArrayLength) ? &lines[index] : nullptr;
}

uint16_t VxImage::getPixel(int x, int y)
{
    if (!lines || x < 0 || y < 0 || int64_t(x) >= int64_t(sizeX) * packX)
        return 0;
    VxLine* line = getLine(x / packX);
    if (!line)
        return 0;
    const uint32_t s = uint32_t(y / packY);
    uint16_t v = 0;
    switch (line->getStatus()) {
    case VxLine::LineEmpty:
        return 0;
    case VxLine::LineCompressed:
        if (const uint16_t* samples = compressedLineSamples(*line, 1)) {
            v = s < line->getSampleCount() ? samples[s] : 0;
            break;
        }
        if (line->getStatus() == VxLine::LineEmpty)
            return 0;
        [[fallthrough]];
    default:
        v = line->getSample(s);
        break;
    }
    if (packX == 1 && packY == 1)
        return v;
    const int64_t bits = 16 / (int64_t(packX) * packY);
    const int64_t shift = bits * ((y % packY) + int64_t(x % packX) * packY);
    return shift < 16 ? uint16_t((v >> shift) & 0xF) : 0;
}

void VxImage::readBlock(int x0, int x1, int y0, int y1, uint16_t* out)
{
    if (x1 <= x0 || y1 <= y0)
        return;
    const size_t h = size_t(y1 - y0);
    for (int x = x0; x < x1; ++x, out += h) {
        VxLine* line = (packX == 1 && packY == 1 && lines && x >= 0 && y0 >= 0) ? getLine(x) : nullptr;
        if (!line) {
            // Packed or outside: sample by sample, as getPixel reads them.
            for (size_t k = 0; k < h; ++k)
                out[k] = getPixel(x, y0 + int(k));
            continue;
        }
        std::fill(out, out + h, uint16_t(0));
        if (line->getStatus() == VxLine::LineCompressed) {
            if (const uint16_t* samples = compressedLineSamples(*line, h)) {
                const uint32_t end = std::min(uint32_t(y1), line->getSampleCount());
                if (uint32_t(y0) < end)
                    std::copy(samples + y0, samples + end, out);
                continue;
            }
        }
        const int status = line->getStatus();
        // Only the line's kept run of non-zero samples is read: asking for
        // all its samples would widen the line to the whole grid's height.
        const uint16_t* span = line->spanData();
        if (status == VxLine::LineEmpty || status == VxLine::LineCompressed || !span)
            continue;
        const uint32_t start = line->spanStart(), stop = start + line->spanLength();
        const uint32_t first = std::max(uint32_t(y0), start), end = std::min(uint32_t(y1), stop);
        if (first < end)
            std::copy(span + (first - start), span + (end - start), out + (first - uint32_t(y0)));
    }
}

void VxImage::readBlockConcurrently(int x0, int x1, int y0, int y1, uint16_t* out) const
{
    if (x1 <= x0 || y1 <= y0)
        return;
    const size_t h = size_t(y1 - y0);
    const bool packed = packX != 1 || packY != 1;
    const int64_t bits = 16 / (int64_t(packX) * packY);
    for (int x = x0; x < x1; ++x, out += h) {
        std::fill(out, out + h, uint16_t(0));
        const VxLine* line = (lines && x >= 0 && int64_t(x) < int64_t(sizeX) * packX) ? getLine(x / packX) : nullptr;
        if (!line || line->getStatus() == VxLine::LineEmpty)
            continue;
        // The line's samples from `start` on, `count` of them.
        const uint16_t* samples = nullptr;
        uint32_t start = 0, count = 0;
        if (line->getStatus() == VxLine::LineCompressed) {
            samples = InflatedLines::forThisThread().samplesOf(*line, h, false);
            count = line->getSampleCount();
        } else {
            samples = line->spanData();
            start = line->spanStart();
            count = line->spanLength();
        }
        if (!samples)
            continue;
        if (!packed) {
            const int64_t first = std::max<int64_t>({y0, 0, start}), end = std::min<int64_t>(y1, int64_t(start) + count);
            if (first < end)
                std::copy(samples + (first - start), samples + (end - start), out + (first - y0));
            continue;
        }
        const int64_t shiftOfColumn = bits * int64_t(x % packX) * packY;
        for (int y = std::max(y0, 0); y < y1; ++y) {
            const uint32_t k = uint32_t(y / packY) - start;
            const uint16_t v = k < count ? samples[k] : 0;
            const int64_t shift = bits * (y % packY) + shiftOfColumn;
            out[y - y0] = shift < 16 ? uint16_t((v >> shift) & 0xF) : 0;
        }
    }
}

void VxImage::setPixel(int x, int y, uint32_t value)
{
    VxLine* line = getLine(x);
    if (!line || y < 0)
        return;
    if (line->getStatus() == VxLine::LineEmpty)
        return;
    // A decompressed line still keeps its compressed block, which is what a
    // save would store: an edited line must become raw.
    if ((line->getStatus() == VxLine::LineCompressed || line->getStatus() == VxLine::LineDecompressed) && !line->makeRaw())
        return;
    line->setSample(uint32_t(y), value);
}

uint16_t VxImage::getPixelByIndex(int64_t i)
{
    if (sizeX <= 0 || i < 0)
        return 0;
    return getPixel(int(i % sizeX), int(i / sizeX));
}

void VxImage::setPixelByIndex(int64_t i, uint32_t value)
{
    if (sizeX <= 0 || i < 0)
        return;
    setPixel(int(i % sizeX), int(i / sizeX), value);
}

void VxImage::setLine(int index, const uint16_t* samples)
{
    VxLine* line = getLine(index);
    if (!line)
        return;
    if (line->getStatus() == VxLine::LineDecompressed && !line->makeRaw())
        return;
    if (line->getStatus() == VxLine::LineRaw)
        line->setSamples(samples);
}

void VxImage::computeLineStatistics(int index)
{
    if (VxLine* line = getLine(index))
        line->computeStatistics();
}

void VxImage::computeContrastRange(uint32_t& minOut, uint32_t& maxOut, int lineStep)
{
    if (lineStep < 1)
        lineStep = 1;
    const std::vector<int> prefetched = packX == 1 ? prefetchLines(lineStep) : std::vector<int>();
    int64_t maxV = -1;
    int64_t minV = 1000000;
    int64_t n = 0;
    double sum = 0.0;
    int64_t sumSq = 0;
    for (int x = 0; x < sizeX; x += lineStep) {
        for (int y = 0; y < sizeY; y += 4) {
            const int v = getPixel(x, y);
            if (v == 0 || (v % 2) == 0)
                continue;
            ++n;
            sum += v / 2.0;
            sumSq += int64_t(v / 2) * int64_t(v / 2);
            if (v > maxV)
                maxV = v;
            else if (v < minV)
                minV = v;
        }
    }
    dropPrefetched(prefetched);
    double mean = 0.0, sd = 0.0;
    if (n > 2) {
        mean = sum / double(n);
        const double var = (double(sumSq) - sum * sum / double(n)) / double(n - 1);
        sd = var > 0 ? std::sqrt(var) : 5000.0;
    }
    if (mean - 2 * sd > double(minV))
        minV = int64_t(mean - 2 * sd);
    const double factor = compensationMode == 0 ? 3.0 : 1.5;
    if (double(maxV) > mean + factor * sd)
        maxV = int64_t(mean + factor * sd);
    if (maxV <= minV) {
        maxV = 1;
        minV = 0;
    }
    maxV *= 2;
    minV *= 2;
    contrastMax = uint32_t(maxV);
    contrastMin = uint32_t(minV);
    contrastValid = 1;
    minOut = contrastMin;
    maxOut = contrastMax;
}

uint16_t VxImage::rangeCompensatedIntensity(int x, int y, VxImage& rangeImage, bool addWrap)
{
    double d = rangeImage.getPixel(x, y) / 1000.0;
    if (addWrap)
        d += 65.536;
    double g = getPixel(x, y);
    if (compensationMode == 1 && d < 3.0) {
        d = std::max(d, 0.0001);
        g = std::min(65535.0, std::trunc(g * (3.0 / d)));
    }
    if (d > 5.0) {
        double r = g;
        if (compensationMode != 1)
            r *= std::exp(0.1082215 * (d - 5.0));
        return r > 65535.0 ? 65535 : uint16_t(r);
    }
    return uint16_t(g);
}

uint16_t VxImage::rangeCompensatedIntensityByIndex(int64_t i, VxImage& rangeImage)
{
    if (sizeX <= 0 || i < 0)
        return 0;
    return rangeCompensatedIntensity(int(i % sizeX), int(i / sizeX), rangeImage, false);
}

void VxImage::pack(int px, int py)
{
    if (px == 3)
        px = 4;
    if (py == 3)
        py = 4;
    if (px < 1 || py < 1 || px * py > 16)
        return;
    bitsPerField = 16 / (px * py);
    status = 1;
    if (!lines)
        return;
    const int newX = sizeX / px;
    const int newY = sizeY / py;
    std::unique_ptr<VxLine[]> fresh(new (std::nothrow) VxLine[size_t(std::max(newX, 1))]);
    if (!fresh) {
        reset();
        status = 0;
        return;
    }
    for (int i = 0; i < newX; ++i) {
        fresh[i].setSampleCount(uint32_t(newY));
        if (!fresh[i].makeRaw()) {
            reset();
            status = 0;
            return;
        }
        for (int j = 0; j < newY; ++j) {
            uint32_t value = 0;
            for (int a = 0; a < px; ++a)
                for (int b = 0; b < py; ++b)
                    value += uint32_t(getPixel(px * i + a, py * j + b)) << ((a * py + b) * bitsPerField);
            fresh[i].setSample(uint32_t(j), value);
        }
    }
    lines = std::move(fresh);
    lineArrayLength = std::max(newX, 1);
    sizeX = newX;
    sizeY = newY;
    packX = px;
    packY = py;
    try {
        lineOffsets.assign(size_t(sizeX), 0);
    } catch (const std::bad_alloc&) {
        reset();
        status = 0;
    }
}

void VxImage::unpack()
{
    bitsPerField = 16 / (packX * packY);
    status = 1;
    if (!lines)
        return;
    const int newX = packX * sizeX;
    const int newY = packY * sizeY;
    std::unique_ptr<VxLine[]> fresh(new (std::nothrow) VxLine[size_t(std::max(newX, 1))]);
    if (!fresh) {
        reset();
        status = 0;
        return;
    }
    for (int k = 0; k < newX; ++k) {
        fresh[k].setSampleCount(uint32_t(newY));
        if (!fresh[k].makeRaw()) {
            reset();
            status = 0;
            return;
        }
        for (int l = 0; l < newY; ++l)
            fresh[k].setSample(uint32_t(l), getPixel(k, l));
    }
    lines = std::move(fresh);
    lineArrayLength = std::max(newX, 1);
    sizeX = newX;
    sizeY = newY;
    packX = packY = 1;
    try {
        lineOffsets.assign(size_t(sizeX), 0);
    } catch (const std::bad_alloc&) {
        reset();
        status = 0;
    }
}

void VxImage::setPackingFromSize(int fullX, int fullY)
{
    if (status == 1 && fullX > 0 && fullY > 0 && sizeX > 0 && sizeY > 0) {
        packX = fullX / sizeX;
        packY = fullY / sizeY;
        if (packX < 1)
            packX = 1;
        if (packY < 1)
            packY = 1;
    }
}

void VxImage::takeDecimated(int step, bool sumHigh)
{
    if (step < 1 || !lines)
        return;
    std::vector<int> taken;
    for (int i = 0; i < sizeX / step - 1; i += step)
        taken.push_back(i);
    for (int i = sizeX / step; i < sizeX - 1; i += step)
        taken.push_back(i);
    const int n = int(taken.size());
    std::unique_ptr<VxLine[]> fresh(new (std::nothrow) VxLine[size_t(std::max(n, 1))]);
    if (!fresh) {
        reset();
        status = 0;
        return;
    }
    for (int j = 0; j < n; ++j) {
        // Move the line's buffers across; the copy is a deep one, so take
        // it from the old line and release that one.
        fresh[j] = lines[taken[j]];
        lines[taken[j]].release();
    }
    lines = std::move(fresh);
    lineArrayLength = std::max(n, 1);
    sizeX = n;
    for (int j = 0; j < n; ++j) {
        if (sumHigh)
            lines[j].sumHighBytes(step, j < n / 2);
        else
            lines[j].decimate(step, j < n / 2);
    }
    sizeY = sizeY / step;
    status = 1;
    lineOffsets.clear();
    try {
        lineOffsets.assign(size_t(n), 0);
    } catch (const std::bad_alloc&) {
        reset();
        status = 0;
    }
}

void VxImage::decimateLines(int step)
{
    takeDecimated(step, false);
}

void VxImage::sumLinesHighBytes(int step)
{
    takeDecimated(step, true);
}

bool VxImage::readTransposed(QDataStream& stream, int fileEndian)
{
    readProblem.clear();
    qint32 sx = 0, sy = 0, d = 0;
    if (!readSizes(stream, sx, sy))
        return false;
    stream >> d;
    if (stream.status() != QDataStream::Ok) {
        readProblem = "the image block ends in its sizes";
        return false;
    }
    // Every row record inflates to sx samples: the file must be able to hold
    // sy of them before anything is allocated. The image in memory, a line
    // object per line besides the samples, must be one that the bytes left
    // could describe too: sizes with no rows or one row would otherwise make
    // a few kilobytes allocate millions of lines.
    const uint64_t perRecord = std::max<uint64_t>(5, uint64_t(sx) * 2 / 1040);
    const uint64_t imageBytes = uint64_t(sx) * (sizeof(VxLine) + 2 * uint64_t(sy));
    if (!streamCanHold(stream, uint64_t(sy) * perRecord) || !inflatedSizePlausible(streamBytesLeft(stream), imageBytes)) {
        readProblem = "the image block claims " + std::to_string(sx) + " columns of " + std::to_string(sy) +
                      " rows, more than the " + std::to_string(streamBytesLeft(stream)) +
                      " bytes left in the file hold";
        return false;
    }
    if (!createRaw(sx, sy, d)) {
        readProblem = "no memory for an image of " + std::to_string(sx) + " x " + std::to_string(sy) + " samples";
        return false;
    }
    // Rows of a foreign-order file hold byte-swapped samples; they are read
    // and turned round rather than skipped, so the rest of the file stays
    // in step.
    const bool swap = fileEndian != hostByteOrder() && (fileEndian == 0 || fileEndian == 1);
    VxLine scratch(uint32_t(sx), 0);
    for (int j = 0; j < sy; ++j) {
        if (!scratch.read(stream)) {
            readProblem = "row " + std::to_string(j) + "'s record cannot be read";
            return false;
        }
        if (!scratch.decompress(nullptr)) {
            readProblem = "row " + std::to_string(j) + "'s record does not inflate to its " + std::to_string(sx) +
                          " samples";
            return false;
        }
        for (int i = 0; i < sx; ++i) {
            uint16_t v = scratch.getSample(uint32_t(i));
            if (swap)
                v = uint16_t((v >> 8) | (v << 8));
            lines[i].setSample(uint32_t(j), v);
        }
        scratch.release();
    }
    return true;
}

bool VxImage::readPositions(QDataStream& stream, uint32_t n)
{
    // One position per line, and room in the file for that many records.
    if (n != uint32_t(sizeX)) {
        readProblem = "the image block claims " + std::to_string(sizeX) + " columns, but its line table lists " +
                      std::to_string(n);
        return false;
    }
    if (!streamCanHold(stream, uint64_t(n) * 4 + uint64_t(n) * minimumRecordBytes())) {
        readProblem = "the image block claims " + std::to_string(sizeX) + " columns, more than the " +
                      std::to_string(streamBytesLeft(stream)) + " bytes left in the file hold";
        return false;
    }
    try {
        lineOffsets.assign(n, 0);
    } catch (const std::bad_alloc&) {
        readProblem = "no memory for the line table of " + std::to_string(n) + " columns";
        return false;
    }
    for (uint32_t k = 0; k < n; ++k)
        stream >> lineOffsets[k];
    if (stream.status() != QDataStream::Ok) {
        readProblem = "the image block ends in its line table";
        return false;
    }
    return true;
}

bool VxImage::readLineTable(QDataStream& stream, uint32_t n, int sx, int sy)
{
    if (!readPositions(stream, n))
        return false;
    // Setting up the lines clears the offsets just read: keep them aside.
    std::vector<uint32_t> positions;
    positions.swap(lineOffsets);
    if (!allocateLines(sx, uint32_t(sy), false)) {
        readProblem = "no memory for an image of " + std::to_string(sx) + " x " + std::to_string(sy) + " samples";
        return false;
    }
    lineOffsets.swap(positions);
    return true;
}

bool VxImage::readSizes(QDataStream& stream, int32_t& sx, int32_t& sy)
{
    stream >> sx >> sy;
    if (stream.status() != QDataStream::Ok) {
        readProblem = "the image block ends before its sizes";
        return false;
    }
    if (sx < 0 || sy < 0) {
        readProblem = "the image block claims a size of " + std::to_string(sx) + " x " + std::to_string(sy);
        return false;
    }
    return true;
}

int VxImage::failRead(const std::string& problem)
{
    reset();
    status = 0;
    readProblem = problem;
    return 0;
}

int VxImage::read(QDataStream& stream, int)
{
    readProblem.clear();
    qint32 sx = 0, sy = 0;
    quint32 n = 0;
    if (!readSizes(stream, sx, sy))
        return failRead(readProblem);
    stream >> n;
    if (stream.status() != QDataStream::Ok)
        return failRead("the image block ends before its line table");
    sizeX = sx;
    sizeY = sy;
    offsetTablePosition = uint32_t(streamPos(stream) - 4);
    if (!readLineTable(stream, n, sx, sy))
        return failRead(readProblem);
    if (!readRecordsInBulk(stream, sx))
        return failRead(readProblem);
    // A read that failed before left the status at 0: this one worked.
    status = 1;
    return 1;
}

bool VxImage::readRecordsInBulk(QDataStream& stream, int sx)
{
    QIODevice* device = stream.device();
    if (!device || device->isSequential() || stream.status() != QDataStream::Ok) {
        for (int k = 0; k < sx; ++k)
            if (!lines[k].read(stream)) {
                readProblem = "line " + std::to_string(k) + "'s record cannot be read";
                return false;
            }
        return true;
    }
    const uint64_t fileSize = uint64_t(std::max<qint64>(0, device->size()));
    const uint64_t head = lineStatisticsPresent ? 20 : 4;
    // No record is longer than its samples deflated at worst, so a read
    // never runs far past the records; the position table, when it is
    // right, ends the first read just after the head of the last record.
    const uint64_t sampleBytes = uint64_t(sizeY) * 2;
    const uint64_t longestRecord = head + sampleBytes + sampleBytes / 1000 + 64;
    const uint64_t lastHeadEnd = lineOffsets.empty() ? 0 : uint64_t(lineOffsets.back()) + head;

    uint64_t pos = uint64_t(device->pos());
    // Pieces read ahead side by side, in file order; the records are then
    // taken from them in turn.
    std::vector<Piece> pieces = readPiecesInParallel(device, lineOffsets, pos, lastHeadEnd, fileSize);
    size_t nextPiece = 0;
    SharedLineBuffer* chunk = nullptr;
    uint64_t chunkStart = 0;
    uint64_t chunkLength = 0;
    auto dropPieces = [&] {
        for (size_t i = nextPiece; i < pieces.size(); ++i)
            pieces[i].buffer->release();
        nextPiece = pieces.size();
    };
    auto fail = [&](QDataStream::Status why) {
        if (chunk)
            chunk->release();
        dropPieces();
        stream.setStatus(why);
        return false;
    };
    // Makes [pos, pos + need) readable in the chunk: from the chunk already
    // held, the next piece read ahead, or a new read from pos on.
    auto have = [&](uint64_t need, int linesLeft) {
        if (chunk && pos >= chunkStart && pos + need <= chunkStart + chunkLength)
            return true;
        while (nextPiece < pieces.size() && pieces[nextPiece].start + pieces[nextPiece].buffer->size() <= pos)
            pieces[nextPiece++].buffer->release();
        if (nextPiece < pieces.size() && pos >= pieces[nextPiece].start && pos + need <= pieces[nextPiece].start + pieces[nextPiece].buffer->size()) {
            if (chunk)
                chunk->release();
            chunk = pieces[nextPiece].buffer;
            chunkStart = pieces[nextPiece].start;
            chunkLength = chunk->size();
            ++nextPiece;
            return true;
        }
        if (need > fileSize || pos > fileSize - need)
            return false;
        uint64_t want = std::max(need, std::min(largestPiece, uint64_t(linesLeft) * longestRecord));
        if (lastHeadEnd > pos + need)
            want = std::min(want, lastHeadEnd - pos);
        if (nextPiece < pieces.size() && pieces[nextPiece].start > pos + need)
            want = std::min(want, pieces[nextPiece].start - pos);
        want = std::max(need, std::min(want, fileSize - pos));
        // Without pieces the blocks are copied out, so one buffer serves
        // every read.
        if (chunk && !(pieces.empty() && chunk->size() >= want)) {
            chunk->release();
            chunk = nullptr;
        }
        if (!chunk)
            chunk = SharedLineBuffer::create(size_t(want));
        chunkStart = pos;
        // A reused buffer may be longer than this read: only what was read
        // counts.
        chunkLength = 0;
        if (!chunk || !device->seek(qint64(pos)) || !readFully(device, chunk->data(), want))
            return false;
        chunkLength = want;
        return true;
    };
    auto left = [&] { return std::to_string(pos < fileSize ? fileSize - pos : 0); };
    for (int k = 0; k < sx; ++k) {
        if (!have(head, sx - k)) {
            readProblem = "the file ends before line " + std::to_string(k) + "'s record (" + left() +
                          " bytes left)";
            return fail(QDataStream::ReadPastEnd);
        }
        const uint8_t* record = chunk->data() + (pos - chunkStart);
        const double m = head == 20 ? bigEndianDouble(record) : 0.0;
        const double v = head == 20 ? bigEndianDouble(record + 8) : 0.0;
        const uint32_t length = bigEndian32(record + head - 4);
        // A block too small ever to inflate to the line's samples is
        // corrupt: refuse it as the record-by-record read does.
        auto claims = [&] { return "line " + std::to_string(k) + "'s record claims " + std::to_string(length) + " bytes"; };
        if (length != 1 && !inflatedSizePlausible(length, sampleBytes)) {
            readProblem = claims() + ", which cannot hold its " + std::to_string(sizeY) + " samples";
            return fail(QDataStream::ReadCorruptData);
        }
        if (!have(head + length, sx - k)) {
            // The record's whole length, head included, is what must fit.
            const uint64_t whole = head + length;
            if (pos < fileSize && whole <= fileSize - pos) {
                readProblem = "line " + std::to_string(k) + "'s record of " + std::to_string(whole) +
                              " bytes cannot be read";
                return fail(QDataStream::ReadPastEnd);
            }
            readProblem = "line " + std::to_string(k) + "'s record claims " + std::to_string(whole) + " bytes (its " +
                          std::to_string(head) + "-byte head and a block of " + std::to_string(length) +
                          "), more than the " + left() + " bytes left in the file";
            return fail(QDataStream::ReadPastEnd);
        }
        record = chunk->data() + (pos - chunkStart);
        // Lines keep their blocks in the pieces; without pieces (a stream
        // that is no file, a table out of order) the blocks are copied into
        // memory of their own and one buffer serves every read.
        if (!pieces.empty())
            lines[k].borrowBlock(chunk, record + head, length, m, v);
        else if (!lines[k].copyBlock(record + head, length, m, v)) {
            readProblem = "no memory for line " + std::to_string(k) + "'s record of " + std::to_string(length) + " bytes";
            return fail(QDataStream::ReadCorruptData);
        }
        pos += head + length;
    }
    if (chunk)
        chunk->release();
    dropPieces();
    // Leave the stream just after the last record, where the block ends.
    if (!device->seek(qint64(pos))) {
        readProblem = "the file ends inside the image block";
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    return true;
}

void VxImage::clampBoxes(LoadBoxList& boxes) const
{
    for (LoadBox& box : boxes) {
        if (uint32_t(box.firstColumn) > uint32_t(sizeX))
            box.firstColumn = 0;
        if (uint32_t(box.endColumn) > uint32_t(sizeX))
            box.endColumn = sizeX;
        if (uint32_t(box.endColumn) < uint32_t(box.firstColumn))
            box.endColumn = box.firstColumn;
    }
}

int VxImage::readBoxes(QDataStream& stream, LoadBoxList& boxes, int)
{
    readProblem.clear();
    if (!lines) {
        reset();
        qint32 sx = 0, sy = 0;
        if (!readSizes(stream, sx, sy)) {
            status = 0;
            return 0;
        }
        sizeX = sx;
        sizeY = sy;
        clampBoxes(boxes);
        offsetTablePosition = uint32_t(streamPos(stream));
        quint32 n = 0;
        stream >> n;
        if (!readLineTable(stream, n, sx, sy))
            return failRead(readProblem);
    }
    auto readLineAt = [&](int k) {
        if (k < 0 || k >= sizeX || size_t(k) >= lineOffsets.size())
            return false;
        return streamSeek(stream, lineOffsets[k]) && lines[k].read(stream);
    };
    auto lineFailed = [&](int k) { return failRead("line " + std::to_string(k) + "'s record cannot be read"); };
    for (const LoadBox& box : boxes) {
        const int first = std::max(0, box.firstColumn);
        const int end = std::min(sizeX, box.endColumn);
        for (int k = first; k < end; ++k) {
            if (lines[k].getStatus() != VxLine::LineEmpty)
                continue;
            if (!readLineAt(k))
                return lineFailed(k);
        }
    }
    if (sizeX > 0 && !readLineAt(sizeX - 1))
        return lineFailed(sizeX - 1);
    status = 1;
    return 1;
}

int VxImage::write(QDataStream& stream, const LineRectangleList* rectangles, ImageMask* mask, bool maskIsFinal)
{
    const bool maskMatches = mask && mask->getWidth() == sizeX && mask->getHeight() == sizeY;
    const int base = scanProgressCurrent();
    const int period = std::max(1, sizeX / 50);
    // One position per line, whatever an assignment left behind.
    lineOffsets.resize(size_t(std::max(0, sizeX)), 0);

    stream << qint32(sizeX) << qint32(sizeY);
    const uint64_t tablePos = streamPos(stream);
    offsetTablePosition = uint32_t(tablePos);
    auto writeTable = [&] {
        stream << quint32(lineOffsets.size());
        for (uint32_t offset : lineOffsets)
            stream << offset;
    };
    writeTable();

    auto storePosition = [&](int k) {
        const uint64_t pos = streamPos(stream);
        if (pos > UINT32_MAX) {
            // Positions are 32-bit in the file: refuse to write one that
            // would not read back.
            stream.setStatus(QDataStream::WriteFailed);
            return false;
        }
        lineOffsets[size_t(k)] = uint32_t(pos);
        return true;
    };

    if (!rectangles || rectangles->empty()) {
        compressAll(writeThreads);
        for (int k = 0; k < sizeX; ++k) {
            if (scanHooks.progressStep && (k / 2) % period == 0)
                scanHooks.progressStep(base + k / 2, 0, 0);
            if (!storePosition(k))
                return 0;
            lines[k].write(stream);
        }
    } else {
        std::vector<uint8_t> inside(size_t(std::max(0, sizeX)), 0);
        for (const LineRectangle& r : *rectangles) {
            const int l0 = std::max(0, r[0]);
            const int l1 = std::min(sizeX, r[2]);
            for (int k = l0; k < l1; ++k) {
                inside[size_t(k)] = 1;
                if (!maskIsFinal && mask)
                    for (int s = std::max(0, r[1]); s < r[3]; ++s)
                        mask->setPixel(s, k);
            }
        }
        for (int k = 0; k < sizeX; ++k) {
            if (scanHooks.progressStep && k % period == 0)
                scanHooks.progressStep(base + k / 2, 0, 0);
            if (!storePosition(k))
                return 0;
            if (!inside[size_t(k)]) {
                VxLine empty(uint32_t(sizeY), 0);
                empty.write(stream);
                continue;
            }
            VxLine copy = lines[k];
            copy.makeRaw();
            if (lineCallback)
                lineCallback(owner, k);
            for (int y = 0; y < sizeY; ++y)
                if (!(maskMatches && mask->testPixel(y, k)))
                    copy.setSample(uint32_t(y), 0);
            copy.write(stream);
        }
    }
    const uint64_t end = streamPos(stream);
    if (!streamSeek(stream, tablePos)) {
        stream.setStatus(QDataStream::WriteFailed);
        return 0;
    }
    writeTable();
    if (!streamSeek(stream, end))
        stream.setStatus(QDataStream::WriteFailed);
    return 1;
}

int VxImage::writeFirstVersion(QDataStream&, const LineRectangleList*, ImageMask*)
{
    return 0;
}

void VxImage::printStatus() const
{
    std::cout << "Image Size [X,Y]: " << sizeX << " " << sizeY << "\n";
    int compressed = 0, decompressed = 0, empty = 0, raw = 0;
    uint64_t memory = 0;
    bool pass = true;
    for (int i = 0; i < lineArrayLength; ++i) {
        const VxLine& line = lines[i];
        switch (line.getStatus()) {
        case VxLine::LineCompressed:
            ++compressed;
            memory += line.getCompressedLength();
            break;
        case VxLine::LineDecompressed:
            ++decompressed;
            memory += line.getCompressedLength() + 2ull * line.spanLength();
            break;
        case VxLine::LineEmpty:
            ++empty;
            break;
        case VxLine::LineRaw:
            ++raw;
            memory += 2ull * line.spanLength();
            break;
        default:
            break;
        }
        if (!line.checkConsistency(uint32_t(sizeY), false)) {
            std::cout << "Error on Line: " << i << "\n";
            line.printStatus();
            pass = false;
        }
    }
    std::cout << (pass ? "ImageStatus: Pass " : "ImageStatus: Fail ") << "\n";
    std::cout << "   Compressed Lines: " << compressed << "\n";
    std::cout << "   Decompressed Lines: " << decompressed << "\n";
    std::cout << "   Empty Lines: " << empty << "\n";
    std::cout << "   Raw Lines: " << raw << "\n";
    std::cout << "   Memory usage: " << memory << " bytes\n"
              << std::endl;
}

void VxImage::setOwner(void* o, LineCallback callback)
{
    owner = o;
    lineCallback = callback;
}

uint16_t VxImage::getContrastLimit(bool which)
{
    if (!contrastValid) {
        uint32_t lo = 0, hi = 0;
        computeContrastRange(lo, hi, 4);
    }
    return uint16_t((which ? contrastMax : contrastMin) & 0xFFFF);
}

void VxImage::compressAll(unsigned threads)
{
    if (!lines)
        return;
    parallelForLines(
        sizeX, [this](int k) {
            if (lines[k].getStatus() == VxLine::LineRaw)
                lines[k].compress();
        },
        threads);
}

void VxImage::decompressAll(unsigned threads)
{
    if (!lines)
        return;
    inflateEvery(1, threads ? threads : bulkInflateThreads.load(), false);
}

std::vector<int> VxImage::prefetchLines(int step)
{
    if (!lines || step < 1)
        return {};
    return inflateEvery(step, threadsFor(bulkInflateThreads), true);
}

void VxImage::dropPrefetched(const std::vector<int>& prefetched)
{
    for (const int k : prefetched)
        if (lines && k >= 0 && k < sizeX && k < lineArrayLength)
            lines[k].dropSamples();
}

std::vector<int> VxImage::inflateEvery(int step, unsigned threads, bool keepBlocks)
{
    // Each line inflates into its thread's scratch and keeps only its span
    // of non-zero samples, so what stays follows the points, not the grid.
    std::vector<int> compressed;
    try {
        for (int k = 0; k < sizeX && k < lineArrayLength; k += step)
            if (lines[k].getStatus() == VxLine::LineCompressed ||
                (!keepBlocks && lines[k].getStatus() == VxLine::LineDecompressed))
                compressed.push_back(k);
    } catch (const std::bad_alloc&) {
        compressed.clear();
    }
    parallelForLines(
        int(compressed.size()),
        [&](int i) {
            VxLine& line = lines[compressed[size_t(i)]];
            if (keepBlocks)
                line.decompress(nullptr);
            else
                line.makeRaw();
        },
        threads);
    return compressed;
}

int VxImage::brokenLineCount() const
{
    int n = 0;
    for (int i = 0; i < lineArrayLength; ++i)
        if (lines[i].isBroken())
            ++n;
    return n;
}

void VxImage::setCompressionThreads(unsigned threads)
{
    writeThreads = threads;
}

unsigned VxImage::compressionThreads()
{
    return writeThreads;
}

void VxImage::setInflateThreads(unsigned threads)
{
    bulkInflateThreads = threads;
}

unsigned VxImage::inflateThreads()
{
    return bulkInflateThreads;
}
