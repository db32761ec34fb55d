#include "SyntheticImages.h"

#include "BrandingInfo.h"
#include "ColourQuantiser.h"
#include "LimitReport.h"
#include "ProcessorLog.h"

#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/ReplaceFile.h"
#include "core/fit/ParallelBlocks.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/scanner/ScannerAlder.h"
#include "scanexchange/SimpleScanXLCore.h"

#include <QColor>
#include <QFile>
#include <QImageWriter>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>
namespace {

bool loadPicture(QImage& image, const std::string& path)
{
    QFile file;
    if (!openNativeFile(file, path, QIODevice::ReadOnly))
        return false;
    return image.load(&file, nullptr) && !image.isNull();
}

// The first of the names (".jpg" in either case) that holds a picture.
bool loadFirstPicture(QImage& image, const std::string& path, const char* lower, const char* upper)
{
    return loadPicture(image, replaceExtension(path, lower)) || loadPicture(image, replaceExtension(path, upper));
}

int progressValue(uint64_t v)
{
    return v > uint64_t(INT_MAX) ? INT_MAX : int(v);
}

std::string lowerCopy(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

uint32_t hsvWithValue(uint32_t colour, int value)
{
    const QColor c = QColor::fromRgb(QRgb(colour));
    return QColor::fromHsv(c.hsvHue(), c.hsvSaturation(), value, 255).rgb();
}

// Jobs on threads of their own, each reporting off the window with its log
// lines in the capture given; what a job throws is thrown again by join. A
// job whose thread cannot be had runs at once.
class SideJobs {
public:
    explicit SideJobs(processorlog::LogCapture* capture) : capture(capture) {}
    ~SideJobs() { wait(); }
    SideJobs(const SideJobs&) = delete;
    SideJobs& operator=(const SideJobs&) = delete;

    void start(std::function<void()> job)
    {
        auto slot = std::make_unique<Slot>();
        Slot* const s = slot.get();
        held.push_back(std::move(slot));
        try {
            s->thread = std::thread([s, job, lines = capture] {
                const processorlog::OffWindowReports quiet;
                const processorlog::CaptureLogLines captured(lines);
                try {
                    job();
                } catch (...) {
                    s->error = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            job();
        }
    }
    void join()
    {
        wait();
        for (const auto& slot : held)
            if (slot->error)
                std::rethrow_exception(slot->error);
    }

private:
    struct Slot {
        std::thread thread;
        std::exception_ptr error;
    };
    void wait()
    {
        for (const auto& slot : held)
            if (slot->thread.joinable())
                slot->thread.join();
    }
    processorlog::LogCapture* capture;
    std::vector<std::unique_ptr<Slot>> held;
};

}  // namespace

// ---- ToSynthetic -------------------------------------------------------------

ToSynthetic::ToSynthetic(std::string input, std::string output)
    : inputPath(toBackslashes(input)), outputBase(toBackslashes(output))
{
}

ToSynthetic::~ToSynthetic()
{
    ToSynthetic::freeBuffers();
}

void ToSynthetic::freeBuffers()
{
    if (planesMaker.joinable())
        planesMaker.join();
    // Swapped out: assigning an empty list would keep their memory, also
    // after an allocation failed, which is when it is wanted most.
    std::vector<float>().swap(pointBuffer);
    std::vector<uint16_t>().swap(intensityBuffer);
    std::vector<uint8_t>().swap(colourBuffer);
    aheadCount = -1;
    accumulator.reset();
}

bool ToSynthetic::allocateBuffers()
{
    if (blockCapacity <= 0)
        return false;
    try {
        pointBuffer.assign(std::size_t(blockCapacity) * 3, 0.0f);
        intensityBuffer.assign(std::size_t(blockCapacity), 0);
        if (colourFlag)
            colourBuffer.assign(std::size_t(blockCapacity) * 4, 0);
        else
            std::vector<uint8_t>().swap(colourBuffer);
    } catch (const std::bad_alloc&) {
        freeBuffers();
        return false;
    }
    return true;
}

void ToSynthetic::preparePass()
{
    prepareSizes();
    loadColourPhoto();
}

void ToSynthetic::prepareSizes()
{
    freeBuffers();
    readGridSize();
    if (readResolutionFactor()) {
        width = unsigned(float(width) * resolutionFactor);
        height = unsigned(float(height) * resolutionFactor);
    }
}

bool ToSynthetic::generate(int subsample, float rejectionAngle, int maxNeighbours, int minRange, int maxRange,
                           int minIntensity, int maxIntensity)
{
    if (!accumulate(subsample))
        return false;
    writeConvertedScan(rejectionAngle, maxNeighbours, minRange, maxRange, minIntensity, maxIntensity);
    return true;
}

bool ToSynthetic::accumulate(int subsample)
{
    return startAccumulation(subsample) && accumulatePoints();
}

bool ToSynthetic::startAccumulation(int subsample)
{
    return beginAccumulation(subsample) && awaitPhotograph();
}

bool ToSynthetic::beginAccumulation(int subsample)
{
    rangeSubsample = subsample;
    // One pass over the grid's announced lines: the picture is made once,
    // at the grid's own resolution, and the grid ends with those lines.
    prepareSizes();
    setBlockSize();
    try {
        accumulator = std::make_unique<PanoramaAccumulator>(uint32_t(std::max(1, rangeSubsample)), rangeUnit);
    } catch (const std::bad_alloc&) {
        freeBuffers();
        return false;
    }
    accumulator->setRangeScale(rangeUnit);
    accumulator->setImageSize(height, width);
    accumulator->setMaxBrushSizes(brushSizes[0], brushSizes[1]);
    // The accumulator's planes (hundreds of megabytes at large sizes, first
    // touched as they are zeroed) are made while the photograph is awaited,
    // with the colour planes in case it comes; they are dropped when it does
    // not. The block buffers are made by the first block's placing, beside.
    if (blockCapacity > 0) {
        PanoramaAccumulator* const made = accumulator.get();
        try {
            planesMaker = std::thread([made] { made->preparePlanes(true); });
        } catch (const std::system_error&) {
            // Left to the first block.
        }
    }
    return true;
}

bool ToSynthetic::awaitPhotograph()
{
    // The first block's points are read, and placed (placing needs no
    // colours), while the photograph is decoded.
    const uint64_t total = uint64_t(std::max(0, lineCount)) * uint64_t(std::max(0, pointsPerLine));
    const int ahead = accumulator && blockCapacity > 0 && total > 0 && moreData ? readBlockAhead() : -1;
    if (ahead > 0)
        accumulator->placeAhead(pointBuffer.data(), uint32_t(ahead));
    loadColourPhoto();
    if (planesMaker.joinable())
        planesMaker.join();
    if (!accumulator) {
        freeBuffers();
        return false;
    }
    if (!colourFlag)
        accumulator->dropColourPlanes();
    if (ahead < 0) {
        if (!allocateBuffers())
            return false;
    } else {
        try {
            colourBuffer.assign(colourFlag ? std::size_t(blockCapacity) * 4 : 0, 0);
        } catch (const std::bad_alloc&) {
            freeBuffers();
            return false;
        }
        colourBlockAhead(ahead);
    }
    aheadCount = ahead;
    accumulator->setPointArrays(pointBuffer.data(), intensityBuffer.data(),
                                colourFlag ? colourBuffer.data() : nullptr);
    return true;
}

bool ToSynthetic::accumulatePoints()
{
    if (!accumulator)
        return false;
    processorlog::setProcessingStatus("Generating Images");
    const uint64_t total = uint64_t(std::max(0, lineCount)) * uint64_t(std::max(0, pointsPerLine));
    processorlog::resetProcessingProgress(progressValue(total));
    // The next block is read, into the buffers the source fills, on a
    // thread of its own while the accumulator takes the block before from
    // a second set of buffers.
    std::vector<float> points;
    std::vector<uint16_t> pointIntensities;
    std::vector<uint8_t> pointColours;
    try {
        points.assign(pointBuffer.size(), 0.0f);
        pointIntensities.assign(intensityBuffer.size(), 0);
        pointColours.assign(colourBuffer.size(), 0);
    } catch (const std::bad_alloc&) {
        freeBuffers();
        return false;
    }
    uint64_t handled = 0;
    int count = aheadCount >= 0 ? aheadCount : handled < total && moreData ? readNextBlock()
                                                                           : 0;
    aheadCount = -1;
    while (count > 0) {
        points.swap(pointBuffer);
        pointIntensities.swap(intensityBuffer);
        pointColours.swap(colourBuffer);
        accumulator->setPointArrays(points.data(), pointIntensities.data(),
                                    colourFlag ? pointColours.data() : nullptr);
        const bool more = handled + uint64_t(count) < total && moreData;
        int next = 0;
        struct Reader {
            std::thread thread;
            ~Reader()
            {
                if (thread.joinable())
                    thread.join();
            }
        } reader;
        if (more) {
            try {
                reader.thread = std::thread([this, &next] { next = readNextBlock(); });
            } catch (const std::system_error&) {
            }
        }
        // The block's last sums run beside the next block's first placing.
        const bool added = accumulator->addPoints(uint32_t(count), more);
        if (reader.thread.joinable())
            reader.thread.join();
        else if (more && added)
            next = readNextBlock();
        if (!added) {
            freeBuffers();
            return false;
        }
        handled += uint64_t(count);
        processorlog::setProcessingProgressValue(progressValue(handled));
        count = more ? next : 0;
    }
    accumulator->setPointArrays(pointBuffer.data(), intensityBuffer.data(), colourFlag ? colourBuffer.data() : nullptr);
    moreData = false;
    double polar = 0;
    rowsUsed = accumulator->flatten(polar);
    largestPolarAngle = float(polar);
    return true;
}

void ToSynthetic::limitIntensity(WZCImageCore& scan, int minIntensity, int maxIntensity) const
{
    processorlog::setProcessingStatus("Limiting Intensity ... ");
    scan.ClipOptions::intensityMin = minIntensity;
    scan.ClipOptions::intensityMax = maxIntensity;
    scan.limitRangeIntensity(0, 1, 1);
    reportLimit(sourceScan.empty() ? replaceExtension(outputBase, ".wzc") : sourceScan, "Intensity", minIntensity, maxIntensity,
                countLimitedPoints(scan, TooLowMask, TooHighMask));
    processorlog::setProcessingStatus("");
}

void ToSynthetic::limitRange(WZCImageCore& scan, int minRange, int maxRange) const
{
    processorlog::setProcessingStatus("Limiting Range ... ");
    scan.ClipOptions::rangeMin = minRange;
    scan.ClipOptions::rangeMax = maxRange;
    scan.limitRangeIntensity(1, 0, 1);
    reportLimit(sourceScan.empty() ? replaceExtension(outputBase, ".wzc") : sourceScan, "Range", minRange, maxRange,
                countLimitedPoints(scan, TooNearMask, TooFarMask));
    processorlog::setProcessingStatus("");
}

QImage ToSynthetic::makeFlatImage(int s)
{
    if (s < 1 || !accumulator || !accumulator->isFlattened() || width == 0 || rowsUsed == 0)
        return QImage();
    const unsigned us = unsigned(s);
    const int w = int((width + us - 1) / us), h = int((rowsUsed + us - 1) / us);
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    processorlog::resetProcessingProgress(int(std::min<unsigned>(width, INT_MAX)));
    // Each pixel is its cell's alone: the picture's columns go in bands on
    // several threads, writing straight into the pixels (taken here once,
    // since each access of a scan line would detach the image again).
    constexpr int kBandColumns = 64;
    struct Context {
        const ToSynthetic* synthetic;
        uchar* pixels;
        qsizetype bytesPerLine;
        unsigned step;
        int columns;
    } context{this, image.bits(), image.bytesPerLine(), us, w};
    parallelblocks::runBlocksOnAnyThreads(
        (w + kBandColumns - 1) / kBandColumns, 0,
        [](void* c, int band) {
            const Context& x = *static_cast<const Context*>(c);
            const PanoramaAccumulator& planes = *x.synthetic->accumulator;
            const int end = std::min(x.columns, (band + 1) * kBandColumns);
            for (int column = band * kBandColumns; column < end; ++column) {
                const unsigned c = unsigned(column) * x.step;
                for (unsigned r = 0; r < x.synthetic->rowsUsed; r += x.step) {
                    QRgb value;
                    if (x.synthetic->colourFlag) {
                        uint32_t colour = 0xFF000000u;
                        planes.colourAt(c, r, colour);
                        value = colour;
                    } else {
                        uint8_t grey = 0;
                        planes.greyAt(c, r, grey);
                        value = 0xFF000000u + uint32_t(grey) * 0x010101u;
                    }
                    reinterpret_cast<QRgb*>(x.pixels + qsizetype(r / x.step) * x.bytesPerLine)[column] = value;
                }
            }
        },
        &context);
    processorlog::setProcessingProgressValue(int(std::min<unsigned>(width, INT_MAX)));
    return image;
}

QImage ToSynthetic::SharedFlatImage::get()
{
    std::call_once(made, [this] { image = synthetic.makeFlatImage(1); });
    return image;
}

ToSynthetic::FlatImage ToSynthetic::prepareImage(const std::string& format, int s, bool stamp,
                                                 const std::string& path, SharedFlatImage* full)
{
    processorlog::setProcessingStatus("Saving Flat Image");
    FlatImage flat;
    flat.image = full && s == 1 ? full->get() : makeFlatImage(s);
    if (flat.image.isNull())
        return flat;
    flat.name = replaceExtension(path.empty() ? outputBase : toBackslashes(path), "." + lowerCopy(format));
    flat.format = format;
    flat.quality = 100;
    if (stamp) {
        drawBrandingStamp(flat.image, replaceExtension(pathFileName(outputBase), ".wzc"), 25, 10);
        flat.quality = 0;
    }
    return flat;
}

int ToSynthetic::saveImage(const FlatImage& flat)
{
    if (flat.image.isNull())
        return -1;
    ReplaceFile file(flat.name);
    if (!file.isOpen())
        return -1;
    if (!flat.image.save(&file.device(), flat.format.c_str(), flat.quality)) {
        file.discard();
        return -1;
    }
    return file.commit() ? 1 : -1;
}

int ToSynthetic::writeImage(const std::string& format, int s, bool stamp, const std::string& path)
{
    return saveImage(prepareImage(format, s, stamp, path));
}

int ToSynthetic::writeBubble(int kind, const std::string& path, SharedFlatImage* full)
{
    if (!accumulator || !accumulator->isFlattened())
        return -1;
    processorlog::setProcessingStatus("Saving Bubble Image");
    BubbleStore store;
    store.setRangeSubsample(rangeSubsample);
    store.setCreateInFile(true);
    store.setWidth(int32_t(width));
    store.setHeight(int32_t(rowsUsed));
    store.setCentreOffset(0);
    store.setElevation(0.0f, float(double(largestPolarAngle) * 180.0 / std::numbers::pi));
    store.setAzimuth(0.0f, 180.0f);
    store.setRangeUnit(rangeUnit);
    store.setFileVersion(4);
    const double H = height, W = width;
    store.setRowsPerDegree(float(H / 180.0));
    store.setRowsPerRadian(float(H / std::numbers::pi));
    store.setRowsPerTurn(int32_t(2 * height));
    store.setColumnsPerDegree(float(std::trunc(W / 360.0)));
    store.setColumnsPerTurn(int32_t(width));

    // The colour of a cell for each kind; without a photograph every kind
    // is the grey bubble.
    int mode = 0;
    QImage reduced;
    std::vector<int32_t> palette;
    if (colourFlag) {
        switch (kind) {
        case 1:
            reduced = full ? full->get() : makeFlatImage(1);
            if (!reduced.isNull())
                quantiseImage(reduced, 2, 256);
            if (!reduced.isNull() && reduced.format() == QImage::Format_Indexed8) {
                mode = 2;
                palette.assign(256, 0);
                const QList<QRgb> table = reduced.colorTable();
                for (int i = 0; i < 256 && i < table.size(); ++i)
                    palette[std::size_t(i)] = int32_t(table[i]);
            }
            break;
        case 2:
        case 4:
            mode = 3;
            break;
        case 3:
        case 5:
            mode = 4;
            break;
        default:
            break;
        }
    }
    store.setColourMode(mode);

    processorlog::setProcessingStatus("Saving Bubble Image");
    processorlog::resetProcessingProgress(int(std::min<unsigned>(width, INT_MAX)));
    const std::string name = replaceExtension(path.empty() ? outputBase : toBackslashes(path), ".int");
    BubbleStore::keepOldCopy(name);
    if (store.create(name, int32_t(width), int32_t(rowsUsed), palette.empty() ? nullptr : palette.data()) != 1)
        return -1;
    uint8_t* indexes = mode == 2 ? store.writablePixels() : nullptr;
    if (indexes) {
        // The reduced picture's own index is the palette entry of its
        // colour; its rows are the bubble's rows.
        for (unsigned j = 0; j < rowsUsed; ++j)
            std::copy_n(reduced.constScanLine(int(j)), width, indexes + std::size_t(j) * width);
    }
    const unsigned s = unsigned(std::max(1, rangeSubsample));
    for (unsigned i = 0; i < width; ++i) {
        if (i % 50 == 0)
            processorlog::setProcessingProgressValue(int(i));
        for (unsigned j = 0; j < rowsUsed; ++j) {
            if (!indexes) {
                uint8_t grey = 0;
                accumulator->greyAt(i, j, grey);
                uint32_t value = grey;
                if (mode == 3 || mode == 4) {
                    uint32_t colour = 0xFF000000u;
                    accumulator->colourAt(i, j, colour);
                    value = (kind == 4 || kind == 5) ? hsvWithValue(colour, grey) : colour;
                }
                store.setPixel(int32_t(i), int32_t(j), value);
            }
            if (i % s == 0 && j % s == 0) {
                uint16_t range = 65535;
                accumulator->rangeAt(i, j, range);
                store.setRange(int32_t(i), int32_t(j), range);
            }
        }
    }
    const bool written = store.release();
    processorlog::setProcessingProgressValue(int(std::min<unsigned>(width, INT_MAX)));
    return written ? 1 : -1;
}

// ---- XyzToSynthetic --------------------------------------------------------------

XyzToSynthetic::XyzToSynthetic(const std::string& gridPath, const std::string& output)
    : ToSynthetic(gridPath, output), grid(std::make_unique<SimpleScanXLCore>())
{
    // The grid is the conversion's working file, deleted with this object:
    // rewriting its head need not wait for its gigabytes to reach the disk.
    if (!grid->openXyzFile(gridPath, true, true))
        grid.reset();
    else
        grid->file().skipDiskSync();
}

XyzToSynthetic::~XyzToSynthetic()
{
    deleteGrid();
}

void XyzToSynthetic::deleteGrid()
{
    if (grid)
        grid->freeArrays(255);
    std::remove(nativePath(inputPath).c_str());
}

int XyzToSynthetic::readGridSize()
{
    if (!grid)
        return 0;
    lineCount = grid->lineCount();
    pointsPerLine = grid->pointsPerLine();
    return 1;
}

XyzToSynthetic::LoadedPhoto XyzToSynthetic::loadPhoto(const std::string& inputPath)
{
    QImage picture;
    LoadedPhoto loaded;
    if (loadFirstPicture(picture, inputPath, ".jpg", ".JPG"))
        loaded.result = 1;
    else if (loadFirstPicture(picture, inputPath, "_color.jpg", "_color.JPG"))
        loaded.result = 2;
    // One format for the per-point reads of every block.
    if (loaded.result > 0)
        loaded.picture = picture.convertToFormat(QImage::Format_RGB32);
    return loaded;
}

void XyzToSynthetic::preloadColourPhoto()
{
    if (preloaded.valid())
        return;
    try {
        preloaded = std::async(std::launch::async, &XyzToSynthetic::loadPhoto, inputPath);
    } catch (const std::system_error&) {
        // Left to loadColourPhoto.
    }
}

int XyzToSynthetic::loadColourPhoto()
{
    LoadedPhoto loaded = preloaded.valid() ? preloaded.get() : loadPhoto(inputPath);
    colourFlag = loaded.result > 0;
    photograph = std::move(loaded.picture);
    return loaded.result;
}

int XyzToSynthetic::setBlockSize()
{
    blockCapacity = linesPerBlock * pointsPerLine;
    return 1;
}

bool XyzToSynthetic::readResolutionFactor()
{
    if (!grid)
        return false;
    const double factor = grid->lineStepRatio(inputPath);
    if (!(factor > 0))
        return false;
    resolutionFactor = float(factor);
    return true;
}

int XyzToSynthetic::colourOfLine(uint8_t* colours, int line) const
{
    if (!colours)
        return -1;
    if (photograph.isNull())
        return 1;
    const bool inside = line >= 0 && line < photograph.width();
    for (int i = 0; i < pointsPerLine; ++i) {
        // A photograph smaller than the grid gives black beyond its edge.
        const QRgb p = inside && i < photograph.height()
                           ? reinterpret_cast<const QRgb*>(photograph.constScanLine(i))[line]
                           : 0xFF000000u;
        uint8_t* c = colours + 4 * std::size_t(i);
        c[0] = uint8_t(qRed(p));
        c[1] = uint8_t(qGreen(p));
        c[2] = uint8_t(qBlue(p));
        c[3] = 255;
    }
    return 2;
}

int XyzToSynthetic::readNextBlock()
{
    if (!grid || pointsPerLine <= 0)
        return 0;
    std::fill(pointBuffer.begin(), pointBuffer.end(), 0.0f);
    std::fill(intensityBuffer.begin(), intensityBuffer.end(), 0);
    std::fill(colourBuffer.begin(), colourBuffer.end(), 0);
    SimpleScanFile stream;
    if (!stream.open(inputPath, SimpleScanFile::In)) {
        moreData = false;
        return 0;
    }
    const std::size_t p = std::size_t(pointsPerLine);
    std::size_t count = 0;
    while (moreData && count + p <= std::size_t(blockCapacity)) {
        if (lineIndex >= lineCount) {
            moreData = false;
            break;
        }
        const bool read = grid->readScanLine(uint32_t(lineIndex), stream, pointBuffer.data() + 3 * count,
                                             reinterpret_cast<int16_t*>(intensityBuffer.data() + count), nullptr);
        if (!colourBuffer.empty())
            colourOfLine(colourBuffer.data() + 4 * count, lineIndex);
        if (read && stream.good()) {
            count += p;
            if (stream.atEnd())
                moreData = false;
        } else {
            moreData = false;
        }
        ++lineIndex;
    }
    // The last lines' colours are read: the photograph (tens of megabytes)
    // goes here, beside the accumulation of the block before, rather than
    // with the generator.
    if (!moreData || lineIndex >= lineCount)
        photograph = QImage();
    return int(count);
}

int XyzToSynthetic::readBlockAhead()
{
    try {
        pointBuffer.assign(std::size_t(blockCapacity) * 3, 0.0f);
        intensityBuffer.assign(std::size_t(blockCapacity), 0);
    } catch (const std::bad_alloc&) {
        pointBuffer = {};
        intensityBuffer = {};
        return -1;
    }
    colourBuffer = {};
    aheadLine = lineIndex;
    return readNextBlock();
}

void XyzToSynthetic::colourBlockAhead(int count)
{
    if (colourBuffer.empty() || pointsPerLine <= 0)
        return;
    const int lines = count / pointsPerLine;
    for (int k = 0; k < lines; ++k)
        colourOfLine(colourBuffer.data() + 4 * std::size_t(k) * std::size_t(pointsPerLine), aheadLine + k);
    // A grid of one block has had all its colours.
    if (!moreData || lineIndex >= lineCount)
        photograph = QImage();
}

uint32_t XyzToSynthetic::predictRowsUsed() const
{
    return rowsUsedForCosine(lowestPolarCosine());
}

double XyzToSynthetic::lowestPolarCosine() const
{
    if (!grid)
        return 2;
    const int lines = grid->lineCount(), perLine = grid->pointsPerLine();
    if (perLine <= 0 || lines <= 0)
        return 2;
    // The lines readNextBlock takes, and of their points those the
    // accumulator gives a polar angle: the largest angle is the arc cosine
    // of the smallest cosine, one arc cosine in all. The lines go in
    // stretches, each read through a stream of its own: the reads stop at
    // the first line that cannot be read, or after the file's last, as one
    // pass over all the lines would, so a stretch after one that stopped
    // counts for nothing.
    struct Stretch {
        double lowest = 2;
        bool stopped = false;
    };
    const int parts = std::clamp(lines / 64, 1, 8);
    std::vector<Stretch> stretches(static_cast<std::size_t>(parts));
    struct Context {
        const XyzToSynthetic* synthetic;
        std::vector<Stretch>* stretches;
        int lines, perLine, parts;
    } context{this, &stretches, lines, perLine, parts};
    parallelblocks::runBlocksOnAnyThreads(
        parts, parts,
        [](void* c, int k) {
            const Context& x = *static_cast<const Context*>(c);
            Stretch& stretch = (*x.stretches)[std::size_t(k)];
            SimpleScanFile stream;
            if (!stream.open(x.synthetic->inputPath, SimpleScanFile::In)) {
                stretch.stopped = true;
                return;
            }
            const std::size_t p = std::size_t(x.perLine);
            std::vector<float> line(3 * p);
            std::vector<int16_t> lineIntensities(p);
            const int first = int(int64_t(x.lines) * k / x.parts), end = int(int64_t(x.lines) * (k + 1) / x.parts);
            for (int l = first; l < end; ++l) {
                const bool read =
                    x.synthetic->grid->readScanLine(uint32_t(l), stream, line.data(), lineIntensities.data(), nullptr);
                if (!read || !stream.good()) {
                    stretch.stopped = true;
                    return;
                }
                for (std::size_t i = 0; i < p; ++i) {
                    const double px = line[3 * i], py = line[3 * i + 1], pz = line[3 * i + 2];
                    const double d = px * px + py * py + pz * pz;
                    if (!(d > 0.001))
                        continue;
                    const double v = pz / std::sqrt(d);
                    if (v >= -1 && v < stretch.lowest)
                        stretch.lowest = v;
                }
                if (stream.atEnd()) {
                    stretch.stopped = true;
                    return;
                }
            }
        },
        &context);
    double lowest = 2;
    for (const Stretch& stretch : stretches) {
        lowest = std::min(lowest, stretch.lowest);
        if (stretch.stopped)
            break;
    }
    return lowest;
}

uint32_t XyzToSynthetic::rowsUsedForCosine(double lowest) const
{
    if (!grid || !accumulator || pointsPerLine <= 0 || lineCount <= 0)
        return 0;
    SimpleScanFile stream;
    if (!stream.open(inputPath, SimpleScanFile::In))
        return 0;
    return accumulator->rowsUsedFor(lowest <= 1 ? std::acos(lowest) : 0.0);
}

bool XyzToSynthetic::writeGridRows(uint32_t rows)
{
    if (!grid)
        return false;
    // The grid is opened again since it was made (the resolution factor's
    // pass reopens it), and a reopened file syncs to the disk once more:
    // the head's rewrite would wait for the whole grid to reach the disk,
    // tens of milliseconds and more before the picture can start.
    grid->file().skipDiskSync();
    grid->setImageSize(int32_t(width), int32_t(rows));
    const bool written = grid->writeXyzBlock();
    grid->file().flush();
    return written;
}

int XyzToSynthetic::convertGrid(float rejectionAngle, int maxNeighbours, int minRange, int maxRange,
                                int minIntensity, int maxIntensity, const std::function<bool()>& stillWanted) const
{
    const std::string wzcPath = replaceExtension(outputBase, ".wzc");
    int result = 0;
    try {
        ScannerAlderXL scan(true);
        if (!scan.convertSimpleScan(inputPath)) {
            if (!scan.conversionFailure().empty())
                processorlog::logLine(scan.conversionFailure().c_str());
            throw std::runtime_error("grid not converted");
        }
        // Asked before the mask and the limits: their threads would take the
        // shared workers from the picture's accumulation beside this, whose
        // compressed pictures end the task.
        if (stillWanted && !stillWanted())
            return -1;
        processorlog::setProcessingStatus("Mask Mixed Pixel ... ");
        scan.mixedPixelMask(rejectionAngle, maxNeighbours, false, 0, 0, 0, 0, true);
        processorlog::setProcessingStatus("");
        scan.getDrawMask().init("", DrawMask, scan.getSizeX(), scan.getSizeY(), true, true);
        limitIntensity(scan, minIntensity, maxIntensity);
        limitRange(scan, minRange, maxRange);
        processorlog::setProcessingStatus("Saving WZC ... ");
        // A save that fails is a failed conversion, reported as one.
        if (scan.saveWzcFile(wzcPath, false, false) != 28)
            throw std::runtime_error("converted scan not saved");
        result = 1;
    } catch (const std::exception&) {
        result = 0;
    }
    if (result == 0) {
        char text[4096];
        std::snprintf(text, sizeof text, "There was a problem converting scan '%s'. Continuing...", wzcPath.c_str());
        processorlog::logLine(text);
    }
    return result;
}

void ToSynthetic::releasePlanes()
{
    if (accumulator)
        accumulator->release();
}

void XyzToSynthetic::dropGrid()
{
    deleteGrid();
    grid.reset();
}

int XyzToSynthetic::writeConvertedScan(float rejectionAngle, int maxNeighbours, int minRange, int maxRange,
                                       int minIntensity, int maxIntensity)
{
    if (!grid) {
        deleteGrid();
        return 0;
    }
    writeGridRows(rowsUsed);
    const int result = convertGrid(rejectionAngle, maxNeighbours, minRange, maxRange, minIntensity, maxIntensity, {});
    deleteGrid();
    grid.reset();
    return result;
}

// ---- the task --------------------------------------------------------------------

bool generateSyntheticImages(const std::string& gridPath, const std::string& outputPath, unsigned bubbleKinds,
                             bool createPictures, float rejectionAngle, int maxNeighbours, int minRange,
                             int maxRange, int minIntensity, int maxIntensity, bool deleteGridPhotograph,
                             const std::string& sourceScan)
{
    const std::string output = toBackslashes(outputPath);
    XyzToSynthetic synthetic(gridPath, output);
    synthetic.setSourceScan(sourceScan);
    // The first stamp of a process loads the system's fonts and the stamp's
    // own, tens of milliseconds and more on a busy machine: a stamp drawn on
    // a small scratch picture, beside the accumulation, loads them before
    // the stamped picture waits for them (what it draws is not kept).
    struct StampWarmUp {
        std::thread thread;
        ~StampWarmUp()
        {
            if (thread.joinable())
                thread.join();
        }
    } stampWarmUp;
    if (createPictures) {
        try {
            stampWarmUp.thread = std::thread([name = replaceExtension(pathFileName(output), ".wzc")] {
                QImage scratch(1000, 400, QImage::Format_RGB32);
                if (!scratch.isNull()) {
                    scratch.fill(Qt::black);
                    drawBrandingStamp(scratch, name, 25, 10);
                }
            });
        } catch (const std::system_error&) {
            // The stamp loads them itself.
        }
    }
    // The photograph is decoded while the grid is read for its polar angles.
    synthetic.preloadColourPhoto();
    const double lowestCosine = synthetic.lowestPolarCosine();
    // The rows and the conversion need the picture's size alone: the
    // photograph is awaited on the picture's thread.
    if (!synthetic.beginAccumulation(4))
        return false;
    // The converted scan needs the grid and the picture's rows alone, and
    // the rows follow from the points' largest polar angle, which one quick
    // pass over the grid finds: the scan is converted on this (the window's)
    // thread, which reports to the window as it goes, while a thread of its
    // own accumulates the picture and then makes the flat pictures and the
    // bubbles. The converted scan waits for the picture before it is saved,
    // so that a picture that cannot be made leaves nothing written.
    const uint32_t predictedRows = synthetic.rowsUsedForCosine(lowestCosine);
    // Its log lines are the scan's, kept with the rest of them.
    processorlog::LogCapture* const scanLines = processorlog::currentLogCapture();
    auto picturesAndBubbles = [&synthetic, &output, bubbleKinds, createPictures, scanLines] {
        // Each flat picture (made and compressed) and each bubble goes on a
        // thread of its own as soon as the picture is flattened, the longest
        // first: the bubble whose colours are quantised, then the stamped
        // picture's compression.
        // The quantised bubble and the JPG share their full-size picture.
        ToSynthetic::SharedFlatImage full(synthetic);
        // The planes go as soon as the last job has read them, beside the
        // compression still running rather than after it.
        const bool colour = synthetic.hasColour();
        std::atomic<int> readers{int((bubbleKinds & 3u) != 0) + int(createPictures) +
                                 int(colour && (bubbleKinds & 4u)) + int(createPictures && colour)};
        struct Read {
            ToSynthetic& synthetic;
            std::atomic<int>& readers;
            ~Read()
            {
                if (readers.fetch_sub(1) == 1)
                    synthetic.releasePlanes();
            }
        };
        SideJobs jobs(scanLines);
        if (bubbleKinds & 3u)
            jobs.start([&synthetic, &output, bubbleKinds, &full, &readers] {
                const Read read{synthetic, readers};
                synthetic.writeBubble((bubbleKinds & 1u) ? 0 : 1, replaceExtension(output, ".xyz"), &full);
            });
        if (createPictures)
            jobs.start([&synthetic, &readers] {
                ToSynthetic::FlatImage flat;
                {
                    const Read read{synthetic, readers};
                    flat = synthetic.prepareImage("PNG", 3, true);
                }
                ToSynthetic::saveImage(flat);
            });
        if (colour && (bubbleKinds & 4u)) {
            jobs.start([&synthetic, &output, &readers] {
                const Read read{synthetic, readers};
                const std::string folder = pathDirectory(output) + "Enhanced_Bubbles\\";
                if (!pathExists(folder)) {
                    std::error_code error;
                    std::filesystem::create_directories(nativePath(folder), error);
                }
                synthetic.writeBubble(2, folder + replaceExtension(pathFileName(output), ".int"));
            });
        }
        if (createPictures && colour)
            jobs.start([&synthetic, &full, &readers] {
                ToSynthetic::FlatImage flat;
                {
                    const Read read{synthetic, readers};
                    flat = synthetic.prepareImage("JPG", 1, false, {}, &full);
                }
                ToSynthetic::saveImage(flat);
            });
        jobs.join();
    };
    // Whether the picture was made, once it is known; the beside thread
    // tells it however it ends.
    struct PictureOutcome {
        std::mutex lock;
        std::condition_variable told;
        int made = -1;
        void tell(bool m)
        {
            {
                const std::lock_guard<std::mutex> hold(lock);
                if (made < 0)
                    made = m ? 1 : 0;
            }
            told.notify_all();
        }
        bool wait()
        {
            std::unique_lock<std::mutex> hold(lock);
            told.wait(hold, [this] { return made >= 0; });
            return made == 1;
        }
    } outcome;
    // What the thread throws reaches the caller as if thrown here. Declared
    // before the thread's holder, so that it outlives the thread however
    // this scope is left.
    std::exception_ptr besideError;
    struct Beside {
        std::thread thread;
        ~Beside()
        {
            if (thread.joinable())
                thread.join();
        }
    } beside;
    if (predictedRows > 0 && synthetic.writeGridRows(predictedRows)) {
        try {
            beside.thread = std::thread([&synthetic, &picturesAndBubbles, &besideError, &outcome, scanLines] {
                const processorlog::OffWindowReports quiet;
                const processorlog::CaptureLogLines lines(scanLines);
                try {
                    const bool made = synthetic.awaitPhotograph() && synthetic.accumulatePoints();
                    outcome.tell(made);
                    if (made)
                        picturesAndBubbles();
                } catch (...) {
                    besideError = std::current_exception();
                }
                outcome.tell(false);
            });
        } catch (const std::system_error&) {
        }
    }
    if (!beside.thread.joinable()) {
        // One step after the other.
        if (!synthetic.awaitPhotograph() || !synthetic.accumulatePoints())
            return false;
        synthetic.writeConvertedScan(rejectionAngle, maxNeighbours, minRange, maxRange, minIntensity, maxIntensity);
        picturesAndBubbles();
    } else {
        bool made = false;
        // Once the picture is made and the conversion has read its points,
        // nothing reads the grid again: its arrays and working file (freeing
        // the file's pages takes tens of milliseconds) go on a thread of
        // their own, beside the conversion's masks and limits, rather than
        // after its save.
        struct GridDrop {
            std::thread thread;
            ~GridDrop()
            {
                if (thread.joinable())
                    thread.join();
            }
        } gridDrop;
        const int converted =
            synthetic.convertGrid(rejectionAngle, maxNeighbours, minRange, maxRange, minIntensity, maxIntensity, [&] {
                made = outcome.wait();
                // Rows other than the picture's would give another scan.
                const bool wanted = made && synthetic.getRowsUsed() == predictedRows;
                if (wanted) {
                    try {
                        gridDrop.thread = std::thread([&synthetic] { synthetic.dropGrid(); });
                    } catch (const std::system_error&) {
                        // Dropped once the conversion is done.
                    }
                }
                return wanted;
            });
        made = outcome.wait();
        if (!gridDrop.thread.joinable() && made && converted >= 0)
            synthetic.dropGrid();
        processorlog::setProcessingStatus("Saving Bubble Image");
        beside.thread.join();
        if (besideError)
            std::rethrow_exception(besideError);
        if (!made)
            return false;
        if (converted < 0)
            synthetic.writeConvertedScan(rejectionAngle, maxNeighbours, minRange, maxRange, minIntensity,
                                         maxIntensity);
    }
    // The grid's photograph may carry the flat JPG's name: it goes only
    // once that is saved.
    if (synthetic.hasColour() && deleteGridPhotograph)
        std::remove(nativePath(replaceExtension(toBackslashes(gridPath), ".jpg")).c_str());
    return true;
}
