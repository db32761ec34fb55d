#include "ScannerAlder.h"

#include "core/NativePath.h"
#include "core/PlaneLineGeometry.h"
#include "scanexchange/SimpleScanXLCore.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

int roundHalfUp(double v)
{
    return int(std::floor(v + 0.5));
}

// The memory the four images of one conversion may take: at most half of all
// the machine has (the processor's own buffers and the rest of the machine
// need the other half), and within the process's limits. The images' pages
// are only taken as they are first written, so a larger picture would not
// fail to allocate: the kernel would end the process part way through. What
// happens to be free at the moment is not asked, so whether a scan converts
// does not depend on what else the machine is doing.
uint64_t imageMemoryBudget()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    uint64_t budget = pages > 0 && pageBytes > 0 ? uint64_t(pages) * uint64_t(pageBytes) / 2 : UINT64_MAX;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit limit {};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            budget = std::min(budget, uint64_t(limit.rlim_cur));
    }
    return budget;
}

std::string gigabytes(uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / 1e9);
    return text;
}

}  // namespace

ScannerAlder::ScannerAlder(bool constructVirtualBase) : WZCImageCore(constructVirtualBase) {}

ScannerAlder::~ScannerAlder()
{
    closeLog();
}

bool ScannerAlder::openLog(const std::string& path)
{
    closeLog();
    logPath = path;
    logFile.open(nativePath(path), std::ios::out | std::ios::trunc);
    return logFile.is_open();
}

void ScannerAlder::closeLog()
{
    if (logFile.is_open())
        logFile.close();
    logFile.clear();
}

ScannerAlder::Placement ScannerAlder::place(const float* p) const
{
    const double x = p[0], y = p[1], z = p[2];
    return place(p, std::sqrt(x * x + y * y + z * z));
}

ScannerAlder::Placement ScannerAlder::place(const float* p, double d) const
{
    Placement out;
    if (width <= 0 || angularStep <= 0)
        return out;
    const double x = p[0], y = p[1], z = p[2];
    if (!(d >= 0.1 && d <= 209.7))
        return out;
    double a = std::atan2(x, y);
    if (a < 0)
        a += 2 * M_PI;
    double A = a / angularStep;
    if (A >= width)
        A = width - 0.001;
    out.column = int(std::floor(A));
    out.fx = A - out.column;
    const double zenith = std::acos(std::clamp(z / d, -1.0, 1.0));
    const double B = zenith / angularStep;
    out.row = int(std::floor(B));
    out.fy = B - out.row;
    const int n = roundHalfUp(5e3 * d);
    out.range = uint16_t(n >> 4);
    out.fine = uint16_t(n & 0xF);
    const double f = edgeFactor;
    out.cx = std::clamp(roundHalfUp(((out.fx - 0.5) / f + 0.5) * 255), 0, 255);
    out.cy = std::clamp(roundHalfUp(((out.fy - 0.5) / f + 0.5) * 255), 0, 255);
    const double e = 0.5 - 0.5 / f;
    out.sx = out.fx < e ? -1 : out.fx > 1 - e ? 1
                                              : 0;
    out.sy = out.fy < e ? -1 : out.fy > 1 - e ? 1
                                              : 0;
    out.placeable = out.column >= 0 && out.column < width && out.row >= 0 && out.row < height;
    return out;
}

bool ScannerAlder::setUpAlder(const double* transform, int w, int h, bool allFour)
{
    hasIntensityFlag = 1;
    hasRangeFlag = 1;
    hasEncoderImageFlag = 1;
    hasFineRangeFlag = 1;
    setScannerType(-1);
    Vector rotvec, translation;
    rotvecFromTransform(transform, rotvec, translation);
    setScannerPose(translation, -rotvec, true);

    width = w;
    height = h;
    angularStep = 2 * M_PI / width;
    sizeX = width;
    sizeY = height;
    (void)allFour;
    if (!rangeImage.createRaw(width, height, 16) || !intensityImage.createRaw(width, height, 16) ||
        !encoderImage.createRaw(width, height, 16) || !fineRangeImage.createRaw(width, height, 16))
        return false;
    // The masks made from here on (deletion, mixed pixels, limits) are of
    // the images' size; the shown mask they are combined into is too.
    drawMask.init("", DrawMask, width, height, true, true);

    setHeaderParameter(1, int32_t(alderDataTypeCode));
    setHeaderParameter(73, int32_t(200000));
    setHeaderParameter(74, int32_t(1800000));
    edgeFactor = 1.1f;
    setHeaderParameter(15910, double(edgeFactor));
    azimuthAngularStep = float(angularStep);
    elevationAngularStep = float(angularStep);
    setHeaderParameter(15911, angularStep);
    setHeaderParameter(15912, angularStep);
    setHeaderParameter(15001, int32_t(1000));
    encoders.clear();
    const int half = width / 2;
    encoders.reserve(size_t(2 * half));
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < half; ++i)
            encoders.push_back(EncoderRecord{10000, -1, 0, int32_t(double(i) / width * 1800000.0), 0, 0});
    return true;
}

void ScannerAlder::prepareDeletionMask()
{
    deletionMask = getImageMask(DeletionMask, false);
    if (!deletionMask)
        return;
    deletionMask->setFlag(false);
    deletionMask->toggleInvert();
    deletionMask->setAll(0);
    // Raw lines start undefined; every pixel the passes do not write is empty.
    const std::vector<uint16_t> zeros(size_t(std::max(0, height)), 0);
    for (int column = 0; column < width; ++column)
        for (VxImage* image : {&rangeImage, &fineRangeImage, &intensityImage, &encoderImage})
            image->setLine(column, zeros.data());
}

bool ScannerAlder::takePlainColumns()
{
    dropPlainColumns();
    if (width <= 0 || height <= 0)
        return false;
    PlainColumns taken;
    VxImage* const images[4] = {&rangeImage, &fineRangeImage, &intensityImage, &encoderImage};
    std::vector<uint16_t*>* const columns[4] = {&taken.range, &taken.fine, &taken.intensity, &taken.encoder};
    for (int k = 0; k < 4; ++k) {
        VxImage& image = *images[k];
        if (image.getPackX() != 1 || image.getPackY() != 1 || image.getSizeX() != width ||
            image.getSizeY() != height)
            return false;
        try {
            columns[k]->assign(size_t(width), nullptr);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int c = 0; c < width; ++c) {
            VxLine* line = image.getLine(c);
            if (!line || line->getStatus() != VxLine::LineRaw || line->getSampleCount() != uint32_t(height))
                return false;
            // A line without a non-zero sample stays as small as it is until
            // it is first written; its samples all read as zero meanwhile.
            if (line->spanLength() == 0)
                continue;
            uint16_t* samples = line->sampleData();
            if (!samples)
                return false;
            (*columns[k])[size_t(c)] = samples;
        }
    }
    plain = std::move(taken);
    return true;
}

void ScannerAlder::dropPlainColumns()
{
    plain = PlainColumns{};
}

namespace {

uint16_t plainSample(const std::vector<uint16_t*>& columns, int column, int row)
{
    const uint16_t* samples = columns[size_t(column)];
    return samples ? samples[row] : 0;
}

// Writes one sample of a plain column, giving a line still without samples
// all of them first.
void putPlainSample(std::vector<uint16_t*>& columns, VxImage& image, int column, int row, uint16_t value)
{
    uint16_t*& samples = columns[size_t(column)];
    if (!samples) {
        if (value == 0)
            return;
        VxLine* line = image.getLine(column);
        samples = line ? line->sampleData() : nullptr;
        if (!samples) {
            image.setPixel(column, row, value);
            return;
        }
    }
    samples[row] = value;
}

}  // namespace

void ScannerAlder::writePixel(int column, int row, uint16_t range, uint16_t fine, uint16_t encoder,
                              uint16_t intensity)
{
    if (!plain.empty() && unsigned(column) < unsigned(width) && unsigned(row) < unsigned(height)) {
        putPlainSample(plain.encoder, encoderImage, column, row, encoder);
        putPlainSample(plain.range, rangeImage, column, row, range);
        putPlainSample(plain.fine, fineRangeImage, column, row, fine);
        putPlainSample(plain.intensity, intensityImage, column, row, intensity);
    } else {
        encoderImage.setPixel(column, row, encoder);
        rangeImage.setPixel(column, row, range);
        fineRangeImage.setPixel(column, row, fine);
        intensityImage.setPixel(column, row, intensity);
    }
    if (deletionMask)
        deletionMask->setPixel(row, column);
}

bool ScannerAlder::placeInSparePixel(const Placement& p, uint16_t intensity)
{
    if (p.sx != 0 && p.sy != 0)
        return false;
    const int c = p.column + p.sx, r = p.row + p.sy;
    if (c < 0 || c >= width || r < 0 || r >= height)
        return false;
    // Read field by field, not copied: the deferred points that come here
    // are many, and a copy of a placement just built reads back in one
    // piece what was written in several.
    int cx = p.cx, cy = p.cy;
    if (p.sx != 0 || p.sy != 0) {
        if (occupied(c, r))
            return false;
        auto reflect = [&](int code) {
            return int((1.0 - (0.5 + double(edgeFactor) * (code / 255.0 - 0.5))) * 255.0);
        };
        if (p.sx != 0)
            cx = reflect(cx);
        if (p.sy != 0)
            cy = reflect(cy);
    }
    writePixel(c, r, p.range, p.fine, uint16_t((cx + 256 * cy) & 0xFFFF), intensity);
    return true;
}

bool ScannerAlder::buildFromPointGrid(const PointGrid& grid)
{
    const int begun = scanHooks.progressBegin ? scanHooks.progressBegin("Creating WZC", 100, 0) : 1;
    if (begun != 0) {
        if (scanHooks.progressText)
            scanHooks.progressText("Creating WZC");
        if (scanHooks.progressStep)
            scanHooks.progressStep(scanProgressCurrent(), 100, 1);
    }
    rowStepValue = 2;
    int w = grid.imageWidth, h = grid.imageHeight;
    if (w == 0 && h == 0) {
        w = 10000;
        h = 4400;
    }
    std::ostream& out = report();
    if (w <= 0 || h <= 0 || !setUpAlder(grid.transform, w, h, true)) {
        if (begun == 0 && scanHooks.progressEnd)
            scanHooks.progressEnd();
        return true;
    }
    prepareDeletionMask();
    const PlainColumnsHeld held{*this};
    takePlainColumns();

    const bool complete = grid.columns > 0 && grid.rows > 0 && grid.points.size() >= 3 * grid.cellCount() &&
                          grid.intensities.size() >= grid.cellCount();
    out << "\n\nStarting Pass 1: Placing pixels ";
    std::vector<Xpoint> lost;
    for (int k = 0; complete && k < grid.columns; ++k)
        for (int l = 0; l < grid.rows; ++l) {
            const Placement p = place(grid.point(k, l));
            if (!p.placeable)
                continue;
            if (occupied(p.column, p.row)) {
                lost.emplace_back(k, l);
                continue;
            }
            writePixel(p.column, p.row, p.range, p.fine, uint16_t(p.cx + 256 * p.cy), uint16_t(grid.intensity(k, l)));
        }
    out << "    Lost: " << lost.size() << " pixels ";
    out << "\nStarting Pass 2: Finding spare pixels ... ";
    std::ofstream lostFile;
    if (!lostPointsPath.empty())
        lostFile.open(nativePath(lostPointsPath));
    size_t placed = 0;
    for (const Xpoint& q : lost) {
        const float* xyz = grid.point(q.column, q.row);
        if (placeInSparePixel(place(xyz), uint16_t(grid.intensity(q.column, q.row))))
            ++placed;
        else if (lostFile.is_open())
            lostFile << xyz[0] << " " << xyz[1] << " " << xyz[2] << "\n";
    }
    dropPlainColumns();
    fineRangeImage.pack(2, 2);
    if (begun == 0 && scanHooks.progressEnd)
        scanHooks.progressEnd();
    out << "Lost: " << (lost.size() - placed) << " of " << int64_t(w) * h << " pixels " << std::endl;
    return true;
}

// ---- simple-scan grid files ----------------------------------------------------------

ScannerAlderXL::ScannerAlderXL(bool constructVirtualBase) : ScannerAlder(constructVirtualBase) {}

ScannerAlderXL::~ScannerAlderXL() = default;

bool ScannerAlderXL::convertSimpleScan(const std::string& path)
{
    failure.clear();
    SimpleScanXLCore grid;
    if (!grid.openXyzFile(path, true, false))
        return false;
    const int n = grid.lineCount();
    const int pointsPerLine = grid.pointsPerLine();
    int w = grid.imageColumns(), h = grid.imageRows();
    if (w == 0 && h == 0) {
        w = 10000;
        h = 4400;
    }
    if (w <= 0 || h <= 0 || n < 0 || pointsPerLine <= 0)
        return false;
    // The line buffers and the work are sized from the header's counts: the
    // file must hold the intensity and point planes of every line before
    // anything is allocated, so that a damaged or hostile header can neither
    // ask for gigabytes nor send the conversion through billions of lines
    // that are not there.
    std::error_code sizeError;
    const std::uintmax_t fileBytes = std::filesystem::file_size(nativePath(path), sizeError);
    if (sizeError || grid.elementCount() == 0 || grid.header().dataOffset < 0 ||
        fileBytes < grid.header().colourMapOffset())
        return false;
    // Nothing in the file bounds the picture size its header asks for.
    const uint64_t imageBytes = 4 * uint64_t(w) * uint64_t(h) * sizeof(uint16_t);
    if (const uint64_t budget = imageMemoryBudget(); imageBytes > budget) {
        failure = "the picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels that " + path +
                  " asks for needs " + gigabytes(imageBytes) + " for its four images, more than the " +
                  gigabytes(budget) + " this machine can give them";
        report() << failure << std::endl;
        return false;
    }

    const int begun = scanHooks.progressBegin ? scanHooks.progressBegin("Populating WZC", n / 128 + 1, 0) : 1;
    if (begun != 0 && scanHooks.progressText)
        scanHooks.progressText("Populating WZC");
    auto endProgress = [&]() {
        if (begun == 0) {
            if (scanHooks.progressEnd)
                scanHooks.progressEnd();
        } else if (scanHooks.progressStep) {
            scanHooks.progressStep(0, 100, 1);
        }
    };

    if (!setUpAlder(grid.transformMatrix(), w, h, true)) {
        freeImageData(false);
        endProgress();
        return false;
    }
    rowStepValue = 1;
    azimuthCountsPerRevolution = 1800000;
    elevationCountsPerRevolution = 200000;
    azimuthDegreesPerCount = float(360.0 / w);
    elevationDegreesPerCount = float(360.0 / w);
    {
        const size_t count = encoders.size();
        const size_t i1 = size_t(0.05 * double(count)), i2 = size_t(0.45 * double(count));
        azimuthCountsPerLine = 0.0f;
        if (i2 > i1 && i2 < count) {
            int64_t e1 = encoders[i1].w2, e2 = encoders[i2].w2;
            if (e2 < e1)
                e2 += azimuthCountsPerRevolution;
            azimuthCountsPerLine = float(double(e2 - e1) / double(i2 - i1));
        }
    }
    prepareDeletionMask();

    // What the writing of a placed point reads of its placement, packed:
    // the batch's placements are written by one thread and read by
    // another, so their bytes, not their working, set the pace.
    struct Placed {
        int32_t column = 0;
        int32_t row = 0;
        uint16_t range = 0;
        uint16_t fine = 0;
        uint8_t cx = 0;
        uint8_t cy = 0;
        int8_t sx = 0;
        int8_t sy = 0;
        bool placeable = false;
    };
    auto packed = [](const Placement& p) {
        return Placed{p.column, p.row, p.range, p.fine, uint8_t(p.cx),
                      uint8_t(p.cy), int8_t(p.sx), int8_t(p.sy), p.placeable};
    };
    auto unpacked = [](const Placed& p) {
        Placement out;
        out.placeable = p.placeable;
        out.column = p.column;
        out.row = p.row;
        out.cx = p.cx;
        out.cy = p.cy;
        out.sx = p.sx;
        out.sy = p.sy;
        out.range = p.range;
        out.fine = p.fine;
        return out;
    };
    struct Deferred {
        Placed placement;  // of its point, as place gives it again
        int16_t intensity;
        int column;
        int row;
    };
    std::vector<Deferred> deferred;
    lost.clear();
    // The source points offered to the image: the share lost is of these,
    // not of the image's cells (many points may compete for few cells).
    int64_t offered = 0;
    auto half = [](int16_t v) { return uint16_t(int(v * 0.5)); };
    // A batch's points are placed on several threads (a placement depends
    // on its point alone), then written in scan order, which decides who
    // takes a pixel first: the images are those one pass makes.
    constexpr int kBatchLines = 128;
    constexpr int kPlacingThreads = 4;
    const size_t P = size_t(pointsPerLine);
    // The points placed at once: a whole batch of lines, or fewer lines
    // when they are long, so that the buffers stay a few megabytes.
    const int stepLines = int(std::clamp<size_t>((size_t(1) << 18) / P, 1, kBatchLines));
    struct Step {
        int first, end;            // its lines
        int batchFirst, batchEnd;  // of the batch it ends, or -1
    };
    std::vector<Step> steps;
    for (int s = 0; s < n; s += kBatchLines) {
        const int e = std::min(n, s + kBatchLines);
        for (int step = s; step < e; step += stepLines) {
            const int stepEnd = std::min(e, step + stepLines);
            steps.push_back(Step{step, stepEnd, stepEnd == e ? s : -1, e});
        }
    }
    // Two sets of buffers: the next step's lines are read and placed on a
    // thread of their own while this one writes the step before.
    struct Slot {
        std::vector<float> points;
        std::vector<int16_t> intensities;
        std::vector<Placed> placements;
        std::vector<uint8_t> lineRead;
    };
    Slot slots[2];
    try {
        for (Slot& slot : slots) {
            slot.points.resize(size_t(stepLines) * P * 3);
            slot.intensities.resize(size_t(stepLines) * P);
            slot.placements.resize(size_t(stepLines) * P);
            slot.lineRead.resize(size_t(stepLines));
        }
    } catch (const std::bad_alloc&) {
        freeImageData(false);
        endProgress();
        return false;
    }
    // The plain columns are given up before the lines are packed, and on
    // every way out.
    const PlainColumnsHeld held{*this};
    takePlainColumns();
    auto prepare = [&](size_t k) {
        Slot& slot = slots[k % 2];
        const Step& step = steps[k];
        for (int line = step.first; line < step.end; ++line) {
            const size_t b = size_t(line - step.first);
            slot.lineRead[b] =
                grid.readScanLine(uint32_t(line), &slot.points[b * P * 3], &slot.intensities[b * P], nullptr);
        }
        const size_t count = size_t(step.end - step.first) * P;
        auto placeRange = [&](size_t from, size_t to) {
            for (size_t q = from; q < to; ++q) {
                if (!slot.lineRead[q / P])
                    continue;
                const float* xyz = &slot.points[q * 3];
                const double d =
                    std::sqrt(double(xyz[0]) * xyz[0] + double(xyz[1]) * xyz[1] + double(xyz[2]) * xyz[2]);
                if (!(d > 0.3)) {
                    slot.placements[q].placeable = false;
                    continue;
                }
                slot.placements[q] = packed(place(xyz, d));
            }
        };
        const int parts = int(std::clamp<size_t>(count / 4096, 1, 64));
        auto placePart = [&](int part) {
            placeRange(count * size_t(part) / size_t(parts), count * size_t(part + 1) / size_t(parts));
        };
        if (parts == 1) {
            placePart(0);
            return;
        }
        // On threads of the step's own, not the shared workers: a caller
        // may be using those beside the conversion (the processor's picture
        // is accumulated so), and a call that finds them taken runs alone.
        std::atomic<int> next{0};
        auto work = [&] {
            for (int part; (part = next.fetch_add(1)) < parts;)
                placePart(part);
        };
        // Room for every helper first: a thread left unjoined would end
        // the process.
        std::vector<std::thread> helpers;
        int wanted = std::min(parts, kPlacingThreads) - 1;
        try {
            helpers.reserve(size_t(wanted));
        } catch (const std::bad_alloc&) {
            wanted = 0;
        }
        for (int h = 0; h < wanted; ++h) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break;
            }
        }
        work();
        for (std::thread& helper : helpers)
            helper.join();
    };
    auto write = [&](size_t k) {
        const Slot& slot = slots[k % 2];
        const Step& step = steps[k];
        for (int line = step.first; line < step.end; ++line) {
            const size_t b = size_t(line - step.first);
            if (!slot.lineRead[b])
                continue;
            for (int i = 0; i < pointsPerLine; ++i) {
                const size_t q = b * P + size_t(i);
                const Placed& p = slot.placements[q];
                if (!p.placeable)
                    continue;
                ++offered;
                const int16_t intensity = slot.intensities[q];
                if (p.sx != 0 || p.sy != 0 || occupied(p.column, p.row)) {
                    deferred.push_back(Deferred{p, intensity, line, i});
                    continue;
                }
                writePixel(p.column, p.row, p.range, p.fine, uint16_t(p.cx + 256 * p.cy), half(intensity));
            }
        }
    };
    // The thread that reads ahead, stopped and joined however this scope
    // is left.
    struct Ahead {
        std::mutex lock;
        std::condition_variable changed;
        size_t prepared = 0, written = 0;
        bool stop = false;
        std::exception_ptr error;
        std::thread thread;
        ~Ahead()
        {
            {
                const std::lock_guard<std::mutex> hold(lock);
                stop = true;
            }
            changed.notify_all();
            if (thread.joinable())
                thread.join();
        }
    } ahead;
    try {
        ahead.thread = std::thread([&] {
            try {
                for (size_t k = 0; k < steps.size(); ++k) {
                    {
                        std::unique_lock<std::mutex> hold(ahead.lock);
                        ahead.changed.wait(hold, [&] { return ahead.stop || k < ahead.written + 2; });
                        if (ahead.stop)
                            return;
                    }
                    prepare(k);
                    {
                        const std::lock_guard<std::mutex> hold(ahead.lock);
                        ahead.prepared = k + 1;
                    }
                    ahead.changed.notify_all();
                }
            } catch (...) {
                const std::lock_guard<std::mutex> hold(ahead.lock);
                ahead.error = std::current_exception();
                ahead.prepared = steps.size();
                ahead.changed.notify_all();
            }
        });
    } catch (const std::system_error&) {
    }
    for (size_t k = 0; k < steps.size(); ++k) {
        if (ahead.thread.joinable()) {
            std::unique_lock<std::mutex> hold(ahead.lock);
            ahead.changed.wait(hold, [&] { return ahead.prepared > k; });
            if (ahead.error)
                break;
        } else {
            prepare(k);
        }
        write(k);
        if (ahead.thread.joinable()) {
            {
                const std::lock_guard<std::mutex> hold(ahead.lock);
                ahead.written = k + 1;
            }
            ahead.changed.notify_all();
        }
        const Step& step = steps[k];
        if (step.batchFirst < 0)
            continue;
        for (const Deferred& q : deferred) {
            Placement p = unpacked(q.placement);
            if (!occupied(p.column, p.row))
                p.sx = p.sy = 0;
            if (!placeInSparePixel(p, half(q.intensity)))
                lost.emplace_back(q.column, q.row);
        }
        fillHoles(step.batchFirst + 1, step.batchEnd - 3);
        deferred.clear();
        if (begun != 0 && scanHooks.progressStep)
            scanHooks.progressStep(scanProgressCurrent() + 1, 0, 0);
    }
    if (ahead.thread.joinable())
        ahead.thread.join();
    dropPlainColumns();
    if (ahead.error)
        std::rethrow_exception(ahead.error);
    fineRangeImage.pack(2, 2);
    endProgress();
    report() << "Percentage Of Pixels Lost = " << (offered > 0 ? 100.0 * double(lost.size()) / double(offered) : 0.0)
             << std::endl;
    return true;
}

void ScannerAlderXL::fillHoles(int firstColumn, int lastColumn)
{
    firstColumn = std::max(firstColumn, 1);
    lastColumn = std::min(lastColumn, width - 2);
    // Outside a build the columns are made plain for the call, when they
    // can be and the call reads them.
    struct PlainForTheCall {
        ScannerAlderXL& scan;
        bool taken = false;
        ~PlainForTheCall()
        {
            if (taken)
                scan.dropPlainColumns();
        }
    } forTheCall{*this};
    if (plain.empty() && firstColumn <= lastColumn && rangeHook == &WZCImageCore::encoderRange)
        forTheCall.taken = takePlainColumns();
    // With the columns plain, samples are read from their arrays; a cell
    // whose range and fine range are both zero has no point under the
    // converted scan's range, so only the others ask the range and the
    // point the way every reader does.
    const bool direct = !plain.empty() && rangeHook == &WZCImageCore::encoderRange;
    auto empty = [&](int c, int r) {
        return direct ? plainSample(plain.range, c, r) == 0 : rangeImage.getPixel(c, r) == 0;
    };
    auto put = [&](std::vector<uint16_t*>& columns, VxImage& image, int c, int r, uint16_t v) {
        if (direct)
            putPlainSample(columns, image, c, r, v);
        else
            image.setPixel(c, r, v);
    };
    for (int column = firstColumn; column <= lastColumn; ++column)
        for (int row = 1; row <= height - 2; ++row) {
            if (!empty(column, row))
                continue;
            int count = 0, missing = 0;
            int64_t intensitySum = 0;
            double sum[3] = {0, 0, 0};
            // A hole is filled from 8 of its 9 cells: once two are empty it
            // stays a hole, and most holes (beyond the scan's last row) are
            // among empty cells only.
            for (int dc = -1; dc <= 1 && missing < 2; ++dc)
                for (int dr = -1; dr <= 1 && missing < 2; ++dr) {
                    const int c = column + dc, r = row + dr;
                    float point[3];
                    if ((direct && plainSample(plain.range, c, r) == 0 && plainSample(plain.fine, c, r) == 0) ||
                        rangeThroughHook(c, r) <= 0.1f || !getPoint(c, r, point)) {
                        ++missing;
                        continue;
                    }
                    intensitySum += direct ? plainSample(plain.intensity, c, r) : intensityImage.getPixel(c, r);
                    for (int i = 0; i < 3; ++i)
                        sum[i] += point[i];
                    ++count;
                }
            if (count < 8)
                continue;
            put(plain.intensity, intensityImage, column, row, uint16_t(int(double(intensitySum / count) * 0.5)));
            const float mean[3] = {float(sum[0] / count), float(sum[1] / count), float(sum[2] / count)};
            const Placement p = place(mean);
            if (p.placeable && p.column == column && p.row == row) {
                put(plain.encoder, encoderImage, column, row, uint16_t(p.cx + 256 * p.cy));
                put(plain.range, rangeImage, column, row, p.range);
                put(plain.fine, fineRangeImage, column, row, p.fine);
                if (deletionMask)
                    deletionMask->setPixel(row, column);
            }
        }
}
