// Masks of the point grids, the visitors over selected pixels, pixel bit
// sets and mixed-pixel masking.

#include "scan/images/XYZim.h"

#include "scan/support/ScanHooks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Rounds up to whole 32-bit words: 32 pixels take 1 word, 33 take 2.
int64_t wordsForPixels(int64_t n)
{
    return n <= 0 ? 0 : int64_t(std::ceil(double(n) / 32.0));
}

}  // namespace

// Types 0 to 2 share the combined drawMask. Types 3 to 6 have one mask each, created on first
// request and kept in the grid's list. Other types are reported through the hook and answered with
// null.
ImageMask* XYZim::getImageMask(int type)
{
    if (type >= 0 && type <= 2)
        return &drawMask;
    if (type < 3 || type > 6) {
        char text[200];
        std::snprintf(text, sizeof text, "XYZim::getImageMask() ==> type %i = %s unknown!!", type, maskTypeName(type));
        if (PointGridMessageHook hook = pointGridMessageHook())
            hook(text, 0);
        return nullptr;
    }
    Node<ImageMask>* node = masks.head;
    for (int i = 0; i < masks.count && node; ++i, node = node->nextNode())
        if (node->element->getType() == type)
            return node->element;
    ImageMask* mask = new ImageMask(gridName, type, width(), height(), true, true);
    masks.addTail(mask);
    return mask;
}

// Rebuilds drawMask from the active masks alone, so bits changed directly in drawMask do not last.
// Run it after changing a mask, or drawMask keeps the old state.
int XYZim::syncMaskList()
{
    drawMask.setAll(1);
    Node<ImageMask>* node = masks.head;
    for (int i = 0; i < masks.count && node; ++i, node = node->nextNode())
        if (node->element->isActive())
            drawMask |= *node->element;
    return masks.count;
}

// Calls call(pixel, position in the list) for each listed pixel, or
// call(pixel, -1) for each pixel not listed.
template <class Call>
int XYZim::visitListed(bool invert, Call call)
{
    if (!points)
        return 0;
    if (invert) {
        const int64_t n = pixelCount();
        // A single cursor follows the pixels, so the indices must ascend without duplicates: with
        // {3, 3, 7} it would stay on the second 3 and pixel 7 would be visited as unlisted.
        int cursor = 0;
        for (int64_t i = 0; i < n; ++i) {
            if (cursor < indexList.count && indexList.indices[cursor] == i) {
                ++cursor;
                continue;
            }
            call(int(i), -1);
        }
        // This is the pixel count, not the number of calls: 100 pixels with 2 of them listed make
        // 98 calls and answer 100.
        return int(n);
    }
    // Follows list order without a range check. A duplicate index is visited twice, which moves
    // its point twice under the range-shifting operations.
    for (int i = 0; i < indexList.count; ++i)
        call(indexList.indices[i], i);
    return indexList.count;
}

int XYZim::visitIndices(bool invert, ListedPixelOperation operation)
{
    return visitListed(invert, [this, operation](int index, int position) { (this->*operation)(index, position); });
}

int XYZim::visitIndices(bool invert, PixelOperation operation)
{
    return visitListed(invert, [this, operation](int index, int) { (this->*operation)(index); });
}

int XYZim::applyToSelectedPixels(PixelOperation operation)
{
    if (!points)
        return 0;
    // clearDeletionBit and setDeletionBit reach the mask only through this member and do nothing
    // while it is null, so it is set before any operation runs.
    selectionDeletionMask = getImageMask(DeletionMask);
    forEachActiveCloud([&](SubMask& cloud) {
        const int cloudWidth = cloud.imageWidth;
        // The deletion operations split the index again by the grid's width(), so the cloud's
        // imageWidth must equal it: at width 100, row 3 and column 7 become 307 and split back
        // into 3 and 7.
        forEachCloudPixel(cloud, 1, [&](int r, int c) { (this->*operation)(c + r * cloudWidth); });
    });
    return syncMaskList();
}

void XYZim::clearDeletionBit(int index)
{
    if (selectionDeletionMask && width() > 0)
        selectionDeletionMask->clearPixel(index / width(), index % width());
}

void XYZim::setDeletionBit(int index)
{
    if (selectionDeletionMask && width() > 0)
        selectionDeletionMask->setPixel(index / width(), index % width());
}

namespace {

// Moves a point by delta along its ray from the origin: (3, 4, 0) has length 5, so a delta of 5
// gives the factor 2 and the point (6, 8, 0). A point at the origin has no ray and stays.
void scaleToLength(float* p, float delta)
{
    const double len = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
    if (len == 0.0)
        return;
    const double f = (len + delta) / len;
    for (int i = 0; i < 3; ++i)
        p[i] = float(p[i] * f);
}

}  // namespace

void XYZim::pushPointOut(int index)
{
    if (points)
        scaleToLength(points + 3 * int64_t(index), float(header.ambiguityInterval));
}

void XYZim::pullPointIn(int index)
{
    if (points)
        scaleToLength(points + 3 * int64_t(index), -12.48f);
}

// Moves point and range image together; the latter holds thousandths of the point unit, hence the
// 1000. The sum is cut to 16 bits: 60000 plus an interval of 12.0 makes 72000, stored as 6464.
void XYZim::addAmbiguityInterval(int index)
{
    pushPointOut(index);
    if (rangeImage)
        rangeImage[index] = uint16_t(rangeImage[index] + int(header.ambiguityInterval * 1000.0));
}

// The step is fixed, so this reverses addAmbiguityInterval only if the header's interval is 12.48.
// Ranges below 12480 wrap round: 5000 is stored as 58056.
void XYZim::removeAmbiguityStep(int index)
{
    pullPointIn(index);
    if (rangeImage)
        rangeImage[index] = uint16_t(rangeImage[index] - 12480);
}

// The array is sized by setCount, which setBit and clearBit do not maintain, so run countSetBits
// first; too low a count cuts the copy short. The caller must delete[] the array, even when 0
// points were copied.
int XYZim::pointsOfBitSet(Vector*& array, const PixelBitSet& bitSet)
{
    array = nullptr;
    const int n = std::max(0, bitSet.setCount);
    array = new (std::nothrow) Vector[size_t(n) + 1];
    if (!array) {
        fail(19);
        return 0;
    }
    int copied = 0;
    if (points) {
        const int w = width(), h = height();
        for (int r = 0; r < h && copied < n; ++r)
            for (int c = 0; c < w && copied < n; ++c)
                if (bitSet.testBit(r, c))
                    array[copied++] = getPointVector(c, r);
    }
    return copied;
}

int XYZim::pointsOfCloud(Vector*& array, const SubMask& cloud)
{
    array = nullptr;
    // An inverted cloud stands for its clear cells, so the set count alone would be too small a
    // limit; the pixel count is added as a generous bound.
    const int n = std::max(0, cloud.setCellCount) + (cloud.isInverted() ? int(pixelCount()) : 0);
    array = new (std::nothrow) Vector[size_t(n) + 1];
    if (!array) {
        fail(19);
        return 0;
    }
    int copied = 0;
    if (points) {
        // The region is clipped to the grid, with the sums in 64 bits so that a large row0 plus
        // regionHeight cannot overflow.
        const int r1 = std::min<int64_t>(int64_t(cloud.row0) + cloud.regionHeight, height());
        const int c1 = std::min<int64_t>(int64_t(cloud.column0) + cloud.regionWidth, width());
        for (int r = std::max(0, cloud.row0); r < r1 && copied < n; ++r)
            for (int c = std::max(0, cloud.column0); c < c1 && copied < n; ++c)
                if (cloud.testPixel(r, c))
                    array[copied++] = getPointVector(c, r);
    }
    return copied;
}

// ---- mixed pixels ------------------------------------------------------------

bool PointGridMixedPixelTest::rangeStepExceeds(int direction)
{
    // A zero range would end up as a divisor, so it never exceeds; result then keeps its earlier
    // value.
    if (range1 == 0.0f || range2 == 0.0f)
        return false;
    result = 0.0f;
    float c = 0, s = 0;
    // direction must be 0, 1 or 2; otherwise s stays 0 and becomes a zero divisor.
    if (direction == 0) {
        c = cos0;
        s = sin0;
    } else if (direction == 1) {
        c = cos1;
        s = sin1;
    } else if (direction == 2) {
        c = cos2;
        s = sin2;
    }
    // The nearer range always goes into the divisor, so swapping the two gives the same result.
    // Ranges 10 and 11 with cosine 0.99995 and sine 0.01 give (11 - 9.9995) / 0.1, about 10; equal
    // ranges leave 0.
    if (range1 < range2)
        result = (range2 - range1 * c) / (range1 * s);
    else if (range1 > range2)
        result = (range1 - range2 * c) / (range2 * s);
    return std::fabs(result) > threshold;
}

// Here threshold is a cosine, while rangeStepExceeds compares it with a ratio of lengths, so set
// it for the test in use. A centre at the origin gives the product 0; a neighbour at the origin
// lies straight back along the ray and gives 1.
bool PointGridMixedPixelTest::directionExceeds(const float* point, const float* neighbour) const
{
    double d[3] = {double(neighbour[0]) - point[0], double(neighbour[1]) - point[1], double(neighbour[2]) - point[2]};
    double p[3] = {point[0], point[1], point[2]};
    const double dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double pl = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (int i = 0; i < 3; ++i) {
        if (dl > 0)
            d[i] /= dl;
        if (pl > 0)
            p[i] /= pl;
    }
    return std::fabs(d[0] * p[0] + d[1] * p[1] + d[2] * p[2]) > threshold;
}

void XYZim::maskMixedPixels(float angle, int maxCount, int visible)
{
    const int w = width(), h = height();
    ImageMask* m = getImageMask(MixedPixelMask);
    if (!m || !points)
        return;
    // Pixels outside the boxes and on the image border are not tested below, so this reset leaves
    // them unmasked whatever an earlier run found.
    m->setAll(1);
    if (m->isVisible() != (visible != 0))
        m->toggleVisible();
    PointGridMixedPixelTest test;
    test.init();
    test.threshold = float(std::fabs(std::cos(angle * M_PI / 180.0)));
    const bool added = partialBoxes.count == 0;
    if (added)
        addPartialBox(0, 0, w, h);
    List<PartialInfo_c> boxes;
    appendPartialBoxes(boxes);
    auto step = [] {
        if (scanHooks.progressStep)
            scanHooks.progressStep((scanHooks.progressCurrent ? scanHooks.progressCurrent() : 0) + 1, 20, 0);
    };
    const float* p = points;
    Node<PartialInfo_c>* node = boxes.head;
    for (int b = 0; b < boxes.count && node; ++b, node = node->nextNode()) {
        step();
        PartialInfo_c box = *node->element;
        // The eight neighbours are addressed by plain index arithmetic without a check, so the
        // loops must stay one pixel inside the image on every side.
        const int c0 = std::max(1, box.column0), r0 = std::max(1, box.row0);
        const int c1 = std::min(box.column1, w - 1), r1 = std::min(box.row1, h - 1);
        const int stride = std::max(1, (c1 - c0) / 20);
        for (int c = c0; c < c1; ++c) {
            if (c % stride == 0)
                step();
            for (int r = r0; r < r1; ++r) {
                const int64_t i = int64_t(r) * w + c;
                auto t = [&](int64_t j) { return test.directionExceeds(p + 3 * i, p + 3 * j) ? 1 : 0; };
                int n = t(i + 1) + t(i - 1);
                if (n <= maxCount)
                    n += t(i - w) + t(i + w);
                if (n <= maxCount)
                    n += t(i - w + 1) + t(i + w - 1);
                if (n <= maxCount)
                    n += t(i - w - 1) + t(i + w + 1);
                if (n > maxCount)
                    m->clearPixel(r, c);
                else
                    m->setPixel(r, c);
            }
        }
        if (scanHooks.progressEnd)
            scanHooks.progressEnd();
    }
    if (added)
        clearPartialBoxes();
    syncMaskList();
    boxes.freeNodes(1);
}

// ---- pixel bit sets -----------------------------------------------------------

PixelBitSet::PixelBitSet(XYZim* owner) : grid(owner)
{
    const int64_t n = wordsForPixels(pixels());
    wordCount = int32_t(n);
    if (n > 0) {
        words = new (std::nothrow) uint32_t[size_t(n)];
        if (!words) {
            // With wordCount 0 the bit accesses and loops find nothing to touch, so the object
            // stays usable without its array.
            wordCount = 0;
            return;
        }
        // Starts as a copy of drawMask if the sizes agree, otherwise with every bit set, including
        // the spare ones after the last pixel. setCount is not worked out here.
        const ImageMask& m = grid->drawMask;
        if (m.getWords() && m.getWordCount() == wordCount)
            std::memcpy(words, m.getWords(), size_t(n) * 4);
        else
            std::memset(words, 0xFF, size_t(n) * 4);
    }
}

PixelBitSet::~PixelBitSet()
{
    delete[] words;
    delete[] name;
}

int64_t PixelBitSet::pixels() const
{
    return grid ? int64_t(grid->getSizeX()) * grid->getSizeY() : 0;
}

int PixelBitSet::gridWidth() const
{
    return grid ? grid->getSizeX() : 0;
}

// Pixel 33 is bit 0x40000000 of word 1. Only the combined index is checked, so at width 100 row 2,
// column 100 means row 3, column 0. setCount is left as it was.
void PixelBitSet::setBit(int row, int column)
{
    const int64_t i = column + int64_t(row) * gridWidth();
    if (i >= 0 && i < int64_t(wordCount) * 32)
        words[i >> 5] |= 0x80000000u >> (i & 31);
}

bool PixelBitSet::testBit(int row, int column) const
{
    const int64_t i = column + int64_t(row) * gridWidth();
    return i >= 0 && i < int64_t(wordCount) * 32 && (words[i >> 5] & (0x80000000u >> (i & 31)));
}

void PixelBitSet::clearBit(int row, int column)
{
    const int64_t i = column + int64_t(row) * gridWidth();
    if (i >= 0 && i < int64_t(wordCount) * 32)
        words[i >> 5] &= ~(0x80000000u >> (i & 31));
}

void PixelBitSet::clearAll()
{
    if (words)
        std::memset(words, 0, size_t(wordCount) * 4);
    setCount = 0;
}

int PixelBitSet::countSetBits()
{
    const int64_t n = std::min(pixels(), int64_t(wordCount) * 32);
    int64_t count = 0;
    for (int64_t i = 0; i < (n >> 5); ++i)
        count += std::popcount(words[i]);
    // The spare bits of the last word may be set and must not count: with 100 pixels, 4 remain
    // after three full words and the mask is 0xF0000000.
    if (n & 31)
        count += std::popcount(words[n >> 5] & ~(0xFFFFFFFFu >> (n & 31)));
    setCount = int32_t(count);
    return setCount;
}

// values holds one entry per set bit, in pixel order, not one per pixel: with bits 5, 9 and 12
// set, {1, 0, 1} clears bit 9. It needs at least as many entries as there are set bits, and
// setCount is not updated.
void PixelBitSet::keepFlagged(const int* values)
{
    const int64_t n = std::min(pixels(), int64_t(wordCount) * 32);
    int64_t k = 0;
    for (int64_t i = 0; i < n; ++i) {
        const uint32_t b = 0x80000000u >> (i & 31);
        if (words[i >> 5] & b) {
            if (values[k] == 0)
                words[i >> 5] &= ~b;
            ++k;
        }
    }
}

// Clears the listed pixels, or with invert the unlisted ones, and never sets a bit. The inverted
// walk needs ascending indices without duplicates; the direct one takes them in any order and
// skips those out of range. Run countSetBits afterwards.
void PixelBitSet::applyIndexList(bool invert, const XYZim& owner)
{
    const IndexList& list = owner.indexList;
    const int64_t n = std::min(pixels(), int64_t(wordCount) * 32);
    if (invert) {
        int cursor = 0;
        for (int64_t i = 0; i < n; ++i) {
            if (cursor < list.count && list.indices[cursor] == i) {
                ++cursor;
                continue;
            }
            words[i >> 5] &= ~(0x80000000u >> (i & 31));
        }
        return;
    }
    for (int k = 0; k < list.count; ++k) {
        const int64_t i = list.indices[k];
        if (i >= 0 && i < n)
            words[i >> 5] &= ~(0x80000000u >> (i & 31));
    }
}

// The spans are last minus first, one less than the number of columns or rows: columns 3 to 7 give
// 4. An empty set shows as negative spans: at width 100, column0 is 100 and columnSpan is -100.
void PixelBitSet::boundingBox(int& column0, int& row0, int& columnSpan, int& rowSpan) const
{
    const int w = gridWidth(), h = grid ? grid->getSizeY() : 0;
    int minC = w, minR = h, maxC = 0, maxR = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (testBit(r, c)) {
                minC = std::min(minC, c);
                maxC = std::max(maxC, c);
                minR = std::min(minR, r);
                maxR = std::max(maxR, r);
            }
    column0 = minC;
    row0 = minR;
    columnSpan = maxC - minC;
    rowSpan = maxR - minR;
}

// Keeps its own copy, and null removes the name. The old name is freed before text is read, so
// text must not point into it.
void PixelBitSet::setName(const char* text)
{
    delete[] name;
    name = nullptr;
    if (!text)
        return;
    const size_t n = std::strlen(text);
    name = new char[n + 1];
    std::memcpy(name, text, n + 1);
}
