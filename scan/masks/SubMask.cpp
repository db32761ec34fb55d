/*
 * Keeps a selection of image pixels as a bitmap over a rectangular region, one bit per cell of
 * cellWidth by cellHeight pixels. Single-pixel access goes through cellBit, which turns an image
 * row and column into a word and a bit; whole-bitmap operations walk the first cellCount bits
 * instead. Code that changes bits directly has to bring setCellCount back in step, by counting or
 * through recount. The inverted flag changes how testPixel reads the bits, not the bits
 * themselves. A sub-mask is linked to one grid or one scan at a time, and the scan supplies the
 * points to export and the deletion mask to edit.
 */
#include "SubMask.h"

#include "ImageMask.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZim.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <cstring>
#include <new>

namespace {

// Rounds up to whole words: 100 by 50 pixels with 1 by 1 cells is 5000 / 32 = 156.25, so 157. A
// count too large for int32_t gives -1, which the constructors clamp to 0 and so end up without a
// bitmap.
int32_t wordsForRegion(int64_t w, int64_t h, int64_t cw, int64_t ch)
{
    if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0)
        return 0;
    const double n = std::ceil(double(w) * double(h) / (32.0 * double(cw) * double(ch)));
    return n > 0x7fffffff ? -1 : int32_t(n);
}

// Returns null both for an empty request and when memory runs out; the constructors then set
// wordCount to 0, which makes cellBit refuse every pixel.
uint32_t* newWords(int32_t n)
{
    if (n <= 0)
        return nullptr;
    uint32_t* w = new (std::nothrow) uint32_t[size_t(n)];
    if (w)
        std::memset(w, 0, size_t(n) * 4);
    return w;
}

}  // namespace

SubMask::SubMask(int c0, int r0, int rw, int rh, int iw, int ih) : SubMask(c0, r0, rw, rh, iw, ih, 1, 1) {}

SubMask::SubMask(int c0, int r0, int rw, int rh, int iw, int ih, int cw, int ch)
{
    imageWidth = iw;
    imageHeight = ih;
    column0 = c0;
    row0 = r0;
    regionWidth = rw;
    regionHeight = rh;
    // A cell size of zero or less becomes 1, since cellBit and cellCount divide by it.
    cellWidth = cw > 0 ? cw : 1;
    cellHeight = ch > 0 ? ch : 1;
    wordCount = std::max(0, wordsForRegion(rw, rh, cellWidth, cellHeight));
    words = newWords(wordCount);
    if (!words)
        wordCount = 0;
}

SubMask::SubMask(XYZim* grid)
{
    const int w = grid ? grid->getSizeX() : 0;
    const int h = grid ? grid->getSizeY() : 0;
    imageWidth = regionWidth = w;
    imageHeight = regionHeight = h;
    wordCount = std::max(0, wordsForRegion(w, h, 1, 1));
    words = newWords(wordCount);
    if (!words)
        wordCount = 0;
    // The draw mask can be copied word by word because it has the same bit order, row * width +
    // column with the most significant bit first. If its size differs, the bitmap stays clear.
    if (grid && words) {
        const ImageMask& m = grid->drawMask;
        if (m.getWords() && m.getWordCount() == wordCount)
            std::memcpy(words, m.getWords(), size_t(wordCount) * 4);
    }
    recount();
    // Sets the pointer alone; unlike attachToGrid, this does not enter the sub-mask in the grid's
    // clouds list.
    gridOwner = grid;
}

SubMask::SubMask(const char* text) : name(text ? text : "")
{
    modified = 0;
}

// Copies the bitmap, outline and boxes into storage of its own, and joins the copy to the same
// owner as the source.
SubMask::SubMask(const SubMask& other) : MyNode<SubMask>(other), SubMaskCore(other)
{
    reserved60 = 0;
    vectorA = vectorB = Vector();
    active = other.active;
    modified = other.modified;
    saved = other.saved;
    name = other.name;
    words = newWords(wordCount);
    if (words && other.words)
        std::memcpy(words, other.words, size_t(wordCount) * 4);
    if (!words)
        wordCount = 0;
    // The core copy brought the source's count, but no outline array exists here yet.
    outlineCount = 0;
    if (other.outline3D)
        setOutline(other.outline3D, other.outlineCount);
    else if (other.outline2D)
        setOutline(other.outline2D, other.outlineCount);
    copyPartialInfoList(other.partials, partials);
    if (other.gridOwner)
        attachToGrid(other.gridOwner);
    else if (other.scanOwner)
        attachToScan(other.scanOwner);
}

// Frees the bitmap, outline and boxes; the owner's clouds list is not touched here, which is what
// leaveOwner is for.
SubMask::~SubMask()
{
    freeOutline();
    delete[] words;
    partials.freeNodes(1);
}

void SubMask::freeOutline()
{
    delete[] outline2D;
    delete[] outline3D;
    outline2D = nullptr;
    outline3D = nullptr;
}

// The old outline goes first, so points must not lie inside it. No points means an empty outline
// and still true; false means memory ran out, and the outline is then empty too.
bool SubMask::setOutline(const OutlinePixel* points, int count)
{
    freeOutline();
    outlineIs3D = 0;
    outlineCount = 0;
    if (count <= 0 || !points)
        return true;
    outline2D = new (std::nothrow) OutlinePixel[size_t(count)];
    if (!outline2D)
        return false;
    std::memcpy(outline2D, points, size_t(count) * sizeof(OutlinePixel));
    outlineCount = count;
    return true;
}

// Works like the 2D overload, and since each frees both arrays, at most one of them exists at a
// time.
bool SubMask::setOutline(const Vector* points, int count)
{
    freeOutline();
    outlineIs3D = 1;
    outlineCount = 0;
    if (count <= 0 || !points)
        return true;
    outline3D = new (std::nothrow) Vector[size_t(count)];
    if (!outline3D)
        return false;
    std::memcpy(outline3D, points, size_t(count) * sizeof(Vector));
    outlineCount = count;
    return true;
}

// ---- ownership -------------------------------------------------------------

void SubMask::attachToGrid(XYZim* grid)
{
    if (!grid || grid == gridOwner)
        return;
    // The old owner's list is left before the new one is joined, so the sub-mask does not stay
    // listed under two owners.
    if (gridOwner)
        gridOwner->clouds.removeElement(this);
    else if (scanOwner)
        scanOwner->clouds.removeElement(this);
    scanOwner = nullptr;
    if (!grid->clouds.findNode(this))
        grid->clouds.addTail(this);
    gridOwner = grid;
}

void SubMask::attachToScan(WZCImage* scan)
{
    if (!scan || scan == scanOwner)
        return;
    if (gridOwner)
        gridOwner->clouds.removeElement(this);
    else if (scanOwner)
        scanOwner->clouds.removeElement(this);
    gridOwner = nullptr;
    if (!scan->clouds.findNode(this))
        scan->clouds.addTail(this);
    scanOwner = scan;
}

void SubMask::leaveOwner()
{
    if (gridOwner)
        gridOwner->clouds.removeElement(this);
    else if (scanOwner)
        scanOwner->clouds.removeElement(this);
    detachOwner();
}

// The format code picks the kind of owner and the cast confirms it; on false the present owner is
// kept.
bool SubMask::attachToImage(ImageCore* image)
{
    if (!image)
        return false;
    if (image->getImageFormat() == 2) {
        if (XYZim* grid = dynamic_cast<XYZim*>(image)) {
            attachToGrid(grid);
            return true;
        }
    } else if (image->getImageFormat() == 1) {
        if (WZCImage* scan = dynamic_cast<WZCImage*>(image)) {
            attachToScan(scan);
            return true;
        }
    }
    return false;
}

std::string SubMask::getOwnerName() const
{
    if (gridOwner)
        return gridOwner->getName() ? gridOwner->getName() : "";
    if (scanOwner)
        return ImageCore::getName(static_cast<const ImageCore*>(scanOwner));
    return std::string();
}

// The window stays all zero without a grid, also when a scan is the owner.
void SubMask::getOwnerWindow(int& c0, int& r0, int& c1, int& r1) const
{
    c0 = r0 = c1 = r1 = 0;
    if (gridOwner)
        gridOwner->getWindow(c0, r0, c1, r1);
}

// ---- bits --------------------------------------------------------------------

int64_t SubMask::cellCount() const
{
    if (regionWidth <= 0 || regionHeight <= 0 || cellWidth <= 0 || cellHeight <= 0)
        return 0;
    const int64_t across = regionWidth / cellWidth;
    const int64_t last = (regionWidth - 1) / cellWidth + ((regionHeight - 1) / cellHeight) * across;
    return std::min<int64_t>(last + 1, int64_t(wordCount) * 32);
}

// With column0 10, row0 20, an 8 by 4 region and 2 by 2 cells, pixel (row 23, column 15) is cell 2
// + 1 * 4 = 6: word 0, bit 0x02000000. The outputs are written only when the result is true.
bool SubMask::cellBit(int64_t& word, uint32_t& bit, int row, int column) const
{
    if (column < column0 || row < row0 || column >= int64_t(column0) + regionWidth || row >= int64_t(row0) + regionHeight)
        return false;
    const int64_t cell = (int64_t(column) - column0) / cellWidth + ((int64_t(row) - row0) / cellHeight) * (regionWidth / cellWidth);
    if (cell < 0 || cell >= int64_t(wordCount) * 32 || !words)
        return false;
    word = cell >> 5;
    bit = 0x80000000u >> (cell & 31);
    return true;
}

bool SubMask::testPixel(int row, int column) const
{
    int64_t w;
    uint32_t b;
    // Pixels outside the region belong to an inverted sub-mask and not to a plain one.
    if (!cellBit(w, b, row, column))
        return inverted != 0;
    const bool set = (words[w] & b) != 0;
    return inverted ? !set : set;
}

// Changes the stored bit without regard to inverted, so in an inverted sub-mask this takes the
// pixel out. Returns -1 outside the region.
int SubMask::setPixel(int row, int column)
{
    int64_t w;
    uint32_t b;
    if (!cellBit(w, b, row, column))
        return -1;
    // Counting only real changes keeps setCellCount right when the same pixel, or another pixel of
    // its cell, is set again.
    if (!(words[w] & b)) {
        words[w] |= b;
        ++setCellCount;
    }
    modified = 1;
    return 0;
}

int SubMask::clearPixel(int row, int column)
{
    int64_t w;
    uint32_t b;
    if (!cellBit(w, b, row, column))
        return -1;
    if (words[w] & b) {
        words[w] &= ~b;
        --setCellCount;
    }
    modified = 1;
    return 0;
}

void SubMask::clearAll()
{
    if (words)
        std::memset(words, 0, size_t(wordCount) * 4);
    setCellCount = 0;
}

// Sets just the bits that stand for cells; the unused tail of the last word stays clear.
void SubMask::setAll()
{
    clearAll();
    const int64_t n = cellCount();
    for (int64_t i = 0; i < n; ++i)
        words[i >> 5] |= 0x80000000u >> (i & 31);
    setCellCount = int32_t(n);
}

// Flips the bits and leaves the inverted flag alone. The new count comes from the old one, so
// setCellCount must be right beforehand: 10 cells with 3 set become 7.
void SubMask::invert()
{
    const int64_t n = cellCount();
    for (int64_t i = 0; i < n; ++i)
        words[i >> 5] ^= 0x80000000u >> (i & 31);
    setCellCount = int32_t(n - setCellCount);
}

// On a size mismatch nothing changes and the other's word count comes back, so the caller tells
// success by comparing the result with its own. Positions and inverted flags are not compared.
int SubMask::andWith(const SubMask& other)
{
    if (other.wordCount != wordCount)
        return other.wordCount;
    for (int i = 0; i < wordCount; ++i)
        words[i] &= other.words[i];
    recount();
    return wordCount;
}

// Returns the word count; the number of set cells goes into setCellCount.
int SubMask::recount()
{
    const int64_t n = cellCount();
    int64_t count = 0;
    const int64_t full = n >> 5;
    for (int64_t i = 0; i < full; ++i)
        count += std::popcount(words[i]);
    // Counts only the leading bits of a partly used word: for n = 40 one word is full and the mask
    // for the other is 0xFF000000. When n is a multiple of 32 there may be no further word to
    // read.
    if (n & 31)
        count += std::popcount(words[full] & ~(0xFFFFFFFFu >> (n & 31)));
    setCellCount = int32_t(count);
    return wordCount;
}

// The flags hold one entry per set cell, in bit order, so there must be at least as many as set
// cells. With cells 0, 5 and 9 set, flags {1, 0, 1} clear cell 5.
void SubMask::keepOnly(const int* flags)
{
    const int64_t n = cellCount();
    int64_t k = 0;
    for (int64_t i = 0; i < n; ++i) {
        const uint32_t b = 0x80000000u >> (i & 31);
        if (words[i >> 5] & b) {
            if (flags[k] == 0)
                words[i >> 5] &= ~b;
            ++k;
        }
    }
    recount();
    modified = 1;
}

// The given pixel is the top left corner and must lie in the region; the square is cut off at the
// region's right and bottom edges. The bit test counts a cell once although several of its pixels
// are visited.
int SubMask::fillSquare(int row, int column, int size)
{
    int64_t w;
    uint32_t b;
    if (!cellBit(w, b, row, column))
        return -1;
    const int rowEnd = int(std::min<int64_t>(int64_t(row) + size, int64_t(row0) + regionHeight));
    const int columnEnd = int(std::min<int64_t>(int64_t(column) + size, int64_t(column0) + regionWidth));
    for (int r = row; r < rowEnd; ++r)
        for (int c = column; c < columnEnd; ++c)
            if (cellBit(w, b, r, c) && !(words[w] & b)) {
                words[w] |= b;
                ++setCellCount;
            }
    modified = 1;
    return 0;
}

// ---- building from a grid ----------------------------------------------------

void SubMask::fillFromGrid(bool selectAll, XYZim* grid)
{
    inverted = selectAll ? 0 : 1;
    clearAll();
    if (!grid)
        return;
    if (inverted) {
        ImageMask box;
        const int64_t c1 = int64_t(column0) + regionWidth, r1 = int64_t(row0) + regionHeight;
        if (c1 <= INT32_MAX && r1 <= INT32_MAX)
            box.getPartial(grid->drawMask, column0, row0, int(c1), int(r1), true);
        if (box.getWords() && box.getWordCount() == wordCount)
            for (int i = 0; i < wordCount; ++i)
                words[i] = ~box.getWords()[i];
        // The words were written directly, so the count is renewed before setPixel adds to it.
        recount();
    }
    if (imageWidth > 0)
        for (int i = 0; i < grid->indexList.count; ++i) {
            const int32_t index = grid->indexList.indices[i];
            // An index is row * imageWidth + column: with a width of 100, 250 is row 2, column 50.
            // Pixels outside the region are skipped by setPixel.
            setPixel(index / imageWidth, index % imageWidth);
        }
    modified = 1;
}

void SubMask::fillFromIndexList(bool select, const int32_t* indices, int count)
{
    clearAll();
    if (!select || imageWidth <= 0)
        return;
    for (int i = 0; i < count; ++i)
        setPixel(indices[i] / imageWidth, indices[i] % imageWidth);
    modified = 1;
}

// The old boxes are freed first, so the list must not be this sub-mask's own. If nothing was
// copied, a grid owner gets one box over the whole grid, and the result is still 0.
int SubMask::copyPartialsFrom(const List<PartialInfo_c>& list)
{
    partials.freeNodes(1);
    const int copied = copyPartialInfoList(list, partials);
    if (copied == 0 && gridOwner)
        partials.addTail(new PartialInfo_c(0, 0, gridOwner->getSizeX(), gridOwner->getSizeY()));
    return copied;
}

void SubMask::setName(const char* text)
{
    name = text ? text : "";
    modified = 1;
}

// ---- points through the owning scan image ----------------------------------------

void SubMask::forEachScanPixel(const std::function<void(const CartImage&, int64_t)>& visit) const
{
    if (!scanOwner || !active)
        return;
    const CartImage* grid = scanOwner->findPartialInfo(*this);
    if (!grid)
        return;
    const int64_t r1 = int64_t(row0) + regionHeight, c1 = int64_t(column0) + regionWidth;
    for (int64_t r = row0; r < r1; r += cellHeight)
        for (int64_t c = column0; c < c1; c += cellWidth)
            if (testPixel(int(r), int(c)))
                visit(*grid, r * imageWidth + c);
}

int SubMask::writeAscii(std::ostream& out, const double* m, bool withIntensity) const
{
    if (!scanOwner || !active)
        return 0;
    forEachScanPixel([&](const CartImage& grid, int64_t index) {
        const FloatVector p = grid.getPointAt(index);
        double q[3] = {p.x, p.y, p.z};
        // m is three rows of four values, with the shift in the fourth: x becomes m[0]x + m[1]y +
        // m[2]z + m[3]. The sums read p, so overwriting q on the way does no harm.
        if (m)
            for (int k = 0; k < 3; ++k)
                q[k] = m[4 * k] * p.x + m[4 * k + 1] * p.y + m[4 * k + 2] * p.z + m[4 * k + 3];
        char line[128];
        int n = std::snprintf(line, sizeof line, "%.4f %.4f %.4f ", q[0], q[1], q[2]);
        if (withIntensity)
            n += std::snprintf(line + n, sizeof line - size_t(n), "%d", int(grid.cellAt(index)));
        out.write(line, n);
        out << std::endl;
    });
    return 1;
}

void SubMask::changeDeletionMask(bool keep, bool visible, bool setVisible)
{
    if (!scanOwner || !active || !scanOwner->findPartialInfo(*this))
        return;
    ImageMask* deletion = scanOwner->getImageMask(DeletionMask, false);
    if (!deletion)
        return;
    if (setVisible && deletion->isVisible() != visible)
        deletion->toggleVisible();
    // Every member pixel: inside the region, and for an inverted sub-mask
    // every pixel outside it as well.
    const int w = imageWidth, h = imageHeight;
    const int rFrom = inverted ? 0 : std::max(0, row0), cFrom = inverted ? 0 : std::max(0, column0);
    const int64_t rTo = inverted ? h : std::min<int64_t>(int64_t(row0) + regionHeight, h);
    const int64_t cTo = inverted ? w : std::min<int64_t>(int64_t(column0) + regionWidth, w);
    for (int r = rFrom; r < rTo; ++r)
        for (int c = cFrom; c < cTo; ++c)
            if (testPixel(r, c)) {
                // A set bit in the deletion mask keeps the pixel, so deleting means clearing.
                if (keep)
                    deletion->setPixel(r, c);
                else
                    deletion->clearPixel(r, c);
            }
    // Runs once after the whole loop, when the mask holds its final bits.
    scanOwner->syncMasks();
    scanOwner->subsampleImage(0);
}

void SubMask::deletePoints(bool visible)
{
    changeDeletionMask(false, visible, true);
}

// The visible argument has no effect here because setVisible is false.
void SubMask::restorePoints()
{
    changeDeletionMask(true, true, false);
}
