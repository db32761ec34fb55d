#include "VxImage.h"

#include "ByteOrder.h"
#include "ImageMask.h"
#include "ParallelLines.h"
#include "ScanHooks.h"
#include "StreamLimits.h"

#include <QDataStream>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <new>

namespace {

// The smallest line record: length and one byte, plus the statistics when
// the file carries them.
unsigned writeThreads = 0;

uint64_t minimumRecordBytes()
{
    return lineStatisticsPresent ? 21 : 5;
}

} // namespace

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
    switch (line->getStatus()) {
    case VxLine::LineEmpty:
        return 0;
    case VxLine::LineCompressed:
        if (!line->makeRaw())
            return 0;
        break;
    default:
        break;
    }
    const uint16_t v = line->getSample(s);
    if (packX == 1 && packY == 1)
        return v;
    const int64_t bits = 16 / (int64_t(packX) * packY);
    const int64_t shift = bits * ((y % packY) + int64_t(x % packX) * packY);
    return shift < 16 ? uint16_t((v >> shift) & 0xF) : 0;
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
    if ((line->getStatus() == VxLine::LineCompressed || line->getStatus() == VxLine::LineDecompressed)
        && !line->makeRaw())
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
    qint32 sx = 0, sy = 0, d = 0;
    stream >> sx >> sy >> d;
    if (stream.status() != QDataStream::Ok || sx < 0 || sy < 0)
        return false;
    // Every row record inflates to sx samples: the file must be able to hold
    // sy of them before anything is allocated.
    const uint64_t perRecord = std::max<uint64_t>(5, uint64_t(sx) * 2 / 1040);
    if (!streamCanHold(stream, uint64_t(sy) * perRecord) || !inflatedSizePlausible(streamBytesLeft(stream), uint64_t(sx)))
        return false;
    if (!createRaw(sx, sy, d))
        return false;
    // Rows of a foreign-order file hold byte-swapped samples; they are read
    // and turned round rather than skipped, so the rest of the file stays
    // in step.
    const bool swap = fileEndian != hostByteOrder() && (fileEndian == 0 || fileEndian == 1);
    VxLine scratch(uint32_t(sx), 0);
    for (int j = 0; j < sy; ++j) {
        if (!scratch.read(stream))
            return false;
        if (!scratch.decompress(nullptr))
            return false;
        const uint16_t* row = scratch.sampleData();
        for (int i = 0; i < sx; ++i) {
            uint16_t v = row[i];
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
    if (n != uint32_t(sizeX) || !streamCanHold(stream, uint64_t(n) * 4 + uint64_t(n) * minimumRecordBytes()))
        return false;
    try {
        lineOffsets.assign(n, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t k = 0; k < n; ++k)
        stream >> lineOffsets[k];
    return stream.status() == QDataStream::Ok;
}

bool VxImage::readLineTable(QDataStream& stream, uint32_t n, int sx, int sy)
{
    if (!readPositions(stream, n))
        return false;
    // Setting up the lines clears the offsets just read: keep them aside.
    std::vector<uint32_t> positions;
    positions.swap(lineOffsets);
    if (!allocateLines(sx, uint32_t(sy), false))
        return false;
    lineOffsets.swap(positions);
    return true;
}

int VxImage::read(QDataStream& stream, int)
{
    qint32 sx = 0, sy = 0;
    quint32 n = 0;
    stream >> sx >> sy >> n;
    if (stream.status() != QDataStream::Ok || sx < 0 || sy < 0) {
        reset();
        status = 0;
        return 0;
    }
    sizeX = sx;
    sizeY = sy;
    offsetTablePosition = uint32_t(streamPos(stream) - 4);
    if (!readLineTable(stream, n, sx, sy)) {
        reset();
        status = 0;
        return 0;
    }
    for (int k = 0; k < sx; ++k) {
        if (!lines[k].read(stream)) {
            reset();
            status = 0;
            return 0;
        }
    }
    return 1;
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
    if (!lines) {
        reset();
        qint32 sx = 0, sy = 0;
        stream >> sx >> sy;
        if (stream.status() != QDataStream::Ok || sx < 0 || sy < 0) {
            status = 0;
            return 0;
        }
        sizeX = sx;
        sizeY = sy;
        clampBoxes(boxes);
        offsetTablePosition = uint32_t(streamPos(stream));
        quint32 n = 0;
        stream >> n;
        if (!readLineTable(stream, n, sx, sy)) {
            reset();
            status = 0;
            return 0;
        }
    }
    auto readLineAt = [&](int k) {
        if (k < 0 || k >= sizeX || size_t(k) >= lineOffsets.size())
            return false;
        return streamSeek(stream, lineOffsets[k]) && lines[k].read(stream);
    };
    for (const LoadBox& box : boxes) {
        const int first = std::max(0, box.firstColumn);
        const int end = std::min(sizeX, box.endColumn);
        for (int k = first; k < end; ++k) {
            if (lines[k].getStatus() != VxLine::LineEmpty)
                continue;
            if (!readLineAt(k)) {
                reset();
                status = 0;
                return 0;
            }
        }
    }
    if (sizeX > 0 && !readLineAt(sizeX - 1)) {
        reset();
        status = 0;
        return 0;
    }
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
            memory += line.getCompressedLength() + 2ull * line.getSampleCount();
            break;
        case VxLine::LineEmpty:
            ++empty;
            break;
        case VxLine::LineRaw:
            ++raw;
            memory += 2ull * line.getSampleCount();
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
    std::cout << "   Memory usage: " << memory << " bytes\n" << std::endl;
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
    parallelForLines(sizeX, [this](int k) {
        if (lines[k].getStatus() == VxLine::LineRaw)
            lines[k].compress();
    }, threads);
}

void VxImage::decompressAll(unsigned threads)
{
    if (!lines)
        return;
    parallelForLines(sizeX, [this](int k) {
        if (lines[k].getStatus() == VxLine::LineCompressed)
            lines[k].makeRaw();
    }, threads);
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
