#include "BubbleFromScan.h"

#include "scan/formats/VxImage.h"
#include "scan/formats/VxLine.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/ImageMask.h"

#include "core/PathFunctions.h"
#include "core/fit/ParallelBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degreesPerRadian = 180.0 / pi;

// The samples of one scan column, read from its line once rather than
// looked up pixel by pixel; an image of packed samples is read through
// getPixel as before.
class ColumnSamples {
public:
    explicit ColumnSamples(VxImage& image) : image(image), direct(image.getPackX() == 1 && image.getPackY() == 1) {}
    void load(int column)
    {
        this->column = column;
        data = nullptr;
        count = 0;
        if (!direct)
            return;
        VxLine* line = image.getLine(column);
        if (!line || line->getStatus() == VxLine::LineEmpty)
            return;
        if (line->getStatus() == VxLine::LineCompressed && !line->makeRaw())
            return;
        data = line->spanData();
        first = line->spanStart();
        count = std::min(line->spanLength(), line->getSampleCount() - std::min(first, line->getSampleCount()));
    }
    uint16_t at(int row) const
    {
        if (!direct)
            return image.getPixel(column, row);
        // Rows outside the line's span are empty.
        const uint32_t k = uint32_t(row) - first;
        return data && row >= 0 && k < count ? data[k] : 0;
    }

private:
    VxImage& image;
    bool direct;
    int column = 0;
    const uint16_t* data = nullptr;
    uint32_t first = 0;
    uint32_t count = 0;
};

// The mask codes the walk shows for a pixel the draw mask leaves out, as
// WZCImage::pixelMaskCode, mixedPixelCode (visible masks), kind7MaskCode and
// maskCodeAt give them, from the scan's masks sorted once per walk rather
// than the whole list searched for each pixel.
class LeftOutCodes {
public:
    explicit LeftOutCodes(const WZCImage& scan)
    {
        for (const ImageMask* mask : scan.getMasks()) {
            if (mask->getType() == PartialMask)
                partial.push_back(mask);
            if (mask->getType() == MixedPixelMask && mask->isVisible())
                mixed.push_back(mask);
            if (mask->getType() == ClipMask)
                clip.push_back(mask);
            if (mask->isVisible())
                visible.push_back(mask);
        }
    }
    bool partialPixel(int c, int r) const { return anyClears(partial, c, r); }
    bool mixedPixel(int c, int r) const { return anyClears(mixed, c, r); }
    bool clippedPixel(int c, int r) const { return anyClears(clip, c, r); }
    // The first visible mask that leaves the pixel out names it: 'E' too
    // near or too low, 'D' too far or too high, 0 for any other.
    int limitCode(int c, int r) const
    {
        for (const ImageMask* mask : visible)
            if (!mask->testPixel(r, c))
                return limitCodeOfMaskType(mask->getType());
        return 0;
    }

private:
    static bool anyClears(const std::vector<const ImageMask*>& masks, int c, int r)
    {
        for (const ImageMask* mask : masks)
            if (!mask->testPixel(r, c))
                return true;
        return false;
    }
    std::vector<const ImageMask*> partial, mixed, clip, visible;
};

}  // namespace

void walkBubbleColumns(BubbleStore& store, WZCImage& scan, const BubbleColumnWalk& walk)
{
    uint8_t* picture = store.writablePixels();
    if (!picture)
        return;
    const int s = store.getRangeSubsample();
    uint8_t* ranges = store.writableRangeData();
    if (s > 0 && !ranges)
        return;
    const int64_t w = store.getWidth(), h = store.getHeight();
    const int64_t gridWidth = s > 0 ? (w + s - 1) / s : 0;
    const int64_t gridHeight = s > 0 ? (h + s - 1) / s : 0;
    uint8_t* filled = store.filledColumns();

    // A picture nothing has been filled into starts with every cell empty;
    // later walks keep the cells of the columns filled before.
    const bool first = !filled || std::all_of(filled, filled + w, [](uint8_t f) { return f == 0; });
    if (ranges && first)
        std::memset(ranges, 0xFF, std::size_t(gridWidth * gridHeight * 2));

    const int columns = scan.getSizeX(), rows = scan.getSizeY();
    const uint8_t* grey = scan.displayLookupTable();
    const int step = std::max(1, walk.columnStep);
    const int start = std::max(0, walk.firstColumn) / step * step;
    const int end = std::min(columns, walk.endColumn);
    const int lastRow = std::min<int64_t>(rows - 2, h);

    // Ranges straight from the samples unless the scan corrects them.
    const bool plainRanges = scan.intensityImageRef().getCompensationMode() == 0;
    constexpr int blockColumns = 32;

    // The scan's validity is its draw mask (read directly: one bit test).
    const ImageMask& drawMask = scan.getDrawMask();
    const LeftOutCodes leftOut(scan);
    auto pixel = [&](const ColumnSamples& intensity, const ColumnSamples& rangeSample, int c, int r) {
        uint8_t value;
        bool hasRange = false;
        const bool valid = drawMask.testPixel(r, c) != 0;
        if (walk.colourAt) {
            value = walk.colourAt(c, r);
            hasRange = true;
        } else if (valid) {
            // A pixel the scan keeps carries no mask code.
            value = grey[intensity.at(r) >> 6];
            hasRange = true;
        } else if (leftOut.partialPixel(c, r)) {
            value = 252;
        } else if (walk.kind4Masks && leftOut.mixedPixel(c, r)) {
            value = 245;
        } else if (!walk.kind4Masks && !walk.kinds11To14 && leftOut.clippedPixel(c, r)) {
            value = 0;
        } else {
            const int code = walk.kinds11To14 ? leftOut.limitCode(c, r) : 0;
            if (code == 'D') {
                value = 254;
            } else if (code == 'E') {
                value = 242;
            } else {
                value = grey[intensity.at(r) >> 6];
                hasRange = true;
            }
        }
        picture[r * w + c] = value;
        if (!ranges || !hasRange || !valid)
            return;
        const uint32_t raw = plainRanges ? rangeSample.at(r) : scan.rangeAt(c, r);
        const uint16_t range = raw >= 65535 ? uint16_t(65535) : uint16_t(raw);
        uint8_t* cell = ranges + ((r / s) * gridWidth + c / s) * 2;
        uint16_t held;
        std::memcpy(&held, cell, 2);
        if (range < held)
            std::memcpy(cell, &range, 2);
    };

    // Neighbouring columns are filled together, row by row, so that each
    // row of the picture is written in one piece rather than a byte per
    // column at the picture's stride.
    auto fillColumns = [&](const int* block, int count) {
        std::vector<ColumnSamples> intensities(std::size_t(count), ColumnSamples(scan.intensityImageRef()));
        std::vector<ColumnSamples> rangeSamples(std::size_t(count), ColumnSamples(scan.rangeImageRef()));
        for (int k = 0; k < count; ++k) {
            intensities[std::size_t(k)].load(block[k]);
            rangeSamples[std::size_t(k)].load(block[k]);
        }
        for (int r = 0; r < lastRow; ++r)
            for (int k = 0; k < count; ++k)
                pixel(intensities[std::size_t(k)], rangeSamples[std::size_t(k)], block[k], r);
    };

    // The columns to fill, in order.
    std::vector<int> todo;
    for (int c = start; c < end; c += step)
        if (c < w && !(filled && filled[c]))
            todo.push_back(c);

    // Blocks of columns go to threads when nothing but the scan's own
    // lines and masks is read: no progress or colour callbacks, no packed
    // images (whose pixel reader inflates shared lines) and no range
    // correction. A block ends only between columns of different range
    // cells, so no two threads write one cell; each picture byte has one
    // column.
    const bool threaded = !walk.progress && !walk.colourAt && plainRanges && todo.size() > 2 * blockColumns && scan.intensityImageRef().getPackX() == 1 && scan.intensityImageRef().getPackY() == 1 && scan.rangeImageRef().getPackX() == 1 && scan.rangeImageRef().getPackY() == 1;
    if (threaded) {
        std::vector<std::size_t> starts;
        for (std::size_t b = 0; b < todo.size();) {
            starts.push_back(b);
            std::size_t e = std::min(todo.size(), b + blockColumns);
            while (s > 0 && e < todo.size() && todo[e] / s == todo[e - 1] / s)
                ++e;
            b = e;
        }
        starts.push_back(todo.size());
        auto one = [&](int b) {
            const std::size_t from = starts[std::size_t(b)], to = starts[std::size_t(b) + 1];
            fillColumns(todo.data() + from, int(to - from));
        };
        using One = decltype(one);
        const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
        parallelblocks::runBlocks(
            int(starts.size()) - 1, threads,
            [](void* context, int b) { (*static_cast<One*>(context))(b); }, &one);
        if (filled)
            for (const int c : todo)
                filled[c] = 1;
        return;
    }

    int block[blockColumns];
    for (int c = start; c < end;) {
        int count = 0;
        for (; c < end && count < blockColumns; c += step) {
            if (walk.progress)
                walk.progress();
            if (c < w && !(filled && filled[c]))
                block[count++] = c;
        }
        fillColumns(block, count);
        if (filled)
            for (int k = 0; k < count; ++k)
                filled[block[k]] = 1;
    }
}

void fillBubbleFromScan(BubbleStore* store, WZCImage* scan, const BubbleColumnProgress& progress, int columnStep,
                        int firstColumn, int endColumn, bool kind4Masks, bool kinds11To14)
{
    if (!store || !scan)
        return;
    switch (scan->getScannerType()) {
    case 0:
    case 1:
        store->setFileVersion(3);
        store->setRangeUnit(1.0f);
        break;
    case 2:
    // An encoder scan counts its ranges in 3.2 mm as an extended-range one does.
    case -1:
        store->setFileVersion(4);
        store->setRangeUnit(3.2f);
        break;
    default:
        break;
    }
    if (!store->intensityArray() || !store->filledColumns())
        return;
    BubbleColumnWalk walk;
    walk.progress = progress;
    walk.columnStep = columnStep;
    walk.firstColumn = firstColumn;
    walk.endColumn = endColumn;
    walk.kind4Masks = kind4Masks;
    walk.kinds11To14 = kinds11To14;
    walkBubbleColumns(*store, *scan, walk);
}

bool fillBubbleColumns(BubbleStore* store, WZCImage* scan, const BubbleColumnProgress& progress, int columnStep,
                       int firstColumn, int endColumn, bool kind4Masks, bool kinds11To14)
{
    if (!store || !scan)
        return false;
    if (endColumn > store->getWidth() / 2)
        endColumn += store->getCentreOffset();
    fillBubbleFromScan(store, scan, progress, columnStep, firstColumn, endColumn, kind4Masks, kinds11To14);
    return true;
}

std::unique_ptr<BubbleStore> createBubbleFromScan(WZCImage* scan, const std::string& name,
                                                  const BubbleColumnProgress& progress, int columnStep,
                                                  bool kind4Masks, bool kinds11To14)
{
    if (!scan)
        return nullptr;
    auto store = std::make_unique<BubbleStore>();
    double start = 0, end = 0;
    int startLine = 0, stopLine = 0, endLine = 0;
    scan->getAzimuthRange(true, start, end, startLine, stopLine, endLine);
    const double overlap = scan->getOverlap();
    if (end > start + 2 * pi) {
        end = start + 2 * pi;
        store->setFullTurn(true);
    } else {
        store->setFullTurn(end - start >= 1.5 * pi);
    }
    store->setCentreOffset(overlap >= 0 ? int32_t(std::trunc(overlap)) : endLine - stopLine);
    store->setRangeSubsample(4);
    const std::string file = name.empty() ? std::string() : replaceExtension(name, ".int");
    if (!store->open(file, 2 * endLine, scan->getSizeY())) {
        store->release();
        return nullptr;
    }
    if (store->getVersionRead() > 0)
        return store;
    store->setAngles(float(start * degreesPerRadian), float(end * degreesPerRadian), 0.0f,
                     float(scan->rowElevationStepDegrees() * scan->getSizeY()));
    fillBubbleFromScan(store.get(), scan, progress, columnStep, 0, 2 * endLine, kind4Masks, kinds11To14);
    store->writeHeader();
    return store;
}
