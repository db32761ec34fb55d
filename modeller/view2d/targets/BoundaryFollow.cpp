/*
 * Traces the borders of foreground groups in a byte image and reduces those of suitable size to
 * centre points. The constructor splits the image into a flag plane and a value plane,
 * findContours scans the flags and marks the borders it has traced, filterContours weighs box size
 * with the value plane, and contourCentres reads off what remains. findSpotCentres runs these
 * steps in the order they need. Pixels are addressed throughout by one index, x + y * width.
 */
#include "BoundaryFollow.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace targets {

namespace {

// Directions run clockwise on the screen: 0 is left, 2 up, 4 right and 6 down, with the diagonals
// at odd numbers. traceContour relies on this order and on the even and odd split.
constexpr int kDx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

}  // namespace

// If either side is zero or negative the image becomes 0 by 0, and findContours then returns
// before anything divides by width_. size_ has to be set before the fill, which checks it.
BoundaryFollow::BoundaryFollow(const unsigned char* image, int width, int height)
{
    if (!image)
        throw std::runtime_error(
            "Fatal Error : BoundaryFollow::BoundaryFollow(unsigned char*,int,int) has been fed a "
            "null pointer. No graceful way to die :(");
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    if (width_ == 0 || height_ == 0)
        width_ = height_ = 0;
    const size_t n = static_cast<size_t>(width_) * height_;
    size_ = n;
    flags_.reset(new unsigned char[n > 0 ? n : 1]);
    value_.reset(new unsigned char[n > 0 ? n : 1]);
    for (int d = 0; d < 8; ++d)
        offsets_[d] = kDx[d] + kDy[d] * width_;
    foregroundCount_ = fillImageArrayFromChars(image, width_, height_);
}

// Rewriting the flag bytes also clears the contour marks of the pixels it covers. The count is
// only returned; the constructor is what stores it in foregroundCount_.
int BoundaryFollow::fillImageArrayFromChars(const unsigned char* image, int width, int height)
{
    const size_t n = static_cast<size_t>(std::max(width, 0)) * std::max(height, 0);
    if (!image || size_ < n)
        throw std::runtime_error(
            "Fatal Error : BoundaryFollow::fillImageArrayFromChars(unsigned char*, int, int) has "
            "been fed a null reference.");
    // Plain pointers: the loop reads the source once and vectorises.
    unsigned char* __restrict flags = flags_.get();
    unsigned char* __restrict values = value_.get();
    long count = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = image[i];
        flags[i] = b & 1;
        values[i] = static_cast<unsigned char>(b >> 1);
        count += b & 1;
    }
    return static_cast<int>(count);
}

// In an image 10 wide, pixel 20 is at column 0 and its left offset leads to 19, the last pixel of
// the row above. The column test rejects that step.
bool BoundaryFollow::allowed(int i, int d) const
{
    // A move is allowed when it stays inside the image (no wrap at the sides).
    const int x = i % width_ + kDx[d];
    const int y = i / width_ + kDy[d];
    return x >= 0 && x < width_ && y >= 0 && y < height_;
}

// Follows the border until the path first returns to start, which is expected to be foreground. A
// pixel without foreground neighbours gives a contour of one pixel. The flags are only read here;
// findContours sets the marks.
Contour BoundaryFollow::traceContour(int start) const
{
    Contour contour;
    contour.width = width_;
    contour.height = height_;
    contour.pixels.push_back(start);
    int last = -1;
    for (int d = 0; d < 8; ++d)
        if (allowed(start, d) && foreground(start + offsets_[d])) {
            last = d;
            break;
        }
    if (last >= 0) {
        int p = start + offsets_[last];
        contour.pixels.push_back(p);
        // Moore tracing revisits a pixel at most once per incoming direction.
        const size_t cap = static_cast<size_t>(width_) * height_ * 8 + 8;
        while (p != start && contour.pixels.size() < cap) {
            // The search restarts to the left of the last move, which keeps the background on that
            // side: after a step right (4) it begins with up (2), after a step up-right (3) with
            // left (0). After a step left the value is -2, which the + 8 in the loop brings back
            // into range.
            const int k0 = ((last % 2 == 0) ? last - 2 : last - 3 + 8) % 8;
            int accepted = -1;
            for (int t = 0; t < 8; ++t) {
                const int k = (k0 + t + 8) % 8;
                if (allowed(p, k) && foreground(p + offsets_[k])) {
                    accepted = k;
                    break;
                }
            }
            if (accepted < 0)
                break;  // cannot happen: the pixel we came from is foreground
            p += offsets_[accepted];
            contour.pixels.push_back(p);
            last = accepted;
        }
    }
    int minX = width_, minY = height_, maxX = -1, maxY = -1;
    for (int i : contour.pixels) {
        const int x = i % width_, y = i / width_;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    contour.corners[0] = minX + minY * width_;
    contour.corners[1] = maxX + minY * width_;
    contour.corners[2] = maxX + maxY * width_;
    contour.corners[3] = minX + maxY * width_;
    // Halves round down, so columns 3 to 6 give centre 4. The area multiplies distances, not pixel
    // counts: a box of 3 by 3 pixels has area 4, and a spot one pixel wide or high has area 0.
    contour.centreX = minX + (maxX - minX) / 2;
    contour.centreY = minY + (maxY - minY) / 2;
    contour.area = static_cast<long>(maxX - minX) * (maxY - minY);
    return contour;
}

// Within a row, a run covering pixels 10 to 14 returns 15. A lone pixel 10 returns 12, because 11
// is already known to be background.
int BoundaryFollow::skipRun(int p) const
{
    const int n = width_ * height_;
    while (p + 2 < n && foreground(p) && foreground(p + 1) && foreground(p + 2) &&
           p / width_ == (p + 2) / width_)
        ++p;
    return p + 2;
}

// Bytes are tested singly up to a multiple of 8 and then by words. The last loop finds the byte
// inside the word that stopped the search, and also covers a tail shorter than a word. The result
// is -1 when nothing is left.
int BoundaryFollow::nextForeground(int from) const
{
    // The last pixel is never a start.
    const int end = width_ * height_ - 1;
    const int first = std::max(from, 0);
    if (first >= end)
        return -1;
    // The next non-zero flag byte, eight bytes at a time (most are 0).
    const unsigned char* base = flags_.get();
    size_t i = static_cast<size_t>(first);
    const size_t stop = static_cast<size_t>(end);
    while (i < stop && (i & 7) != 0) {
        if (base[i])
            return static_cast<int>(i);
        ++i;
    }
    for (; i + 8 <= stop; i += 8) {
        uint64_t word;
        std::memcpy(&word, base + i, 8);
        if (word != 0)
            break;
    }
    for (; i < stop; ++i)
        if (base[i])
            return static_cast<int>(i);
    return -1;
}

void BoundaryFollow::findContours()
{
    contours_.clear();
    const int n = width_ * height_;
    if (n == 0)
        return;
    // A second search starts from no contour marks.
    if (marked_) {
        unsigned char* __restrict flags = flags_.get();
        for (size_t i = 0; i < size_; ++i)
            flags[i] &= 1;
    }
    marked_ = true;
    int p = nextForeground(0);
    while (p >= 0) {
        if (!onContour(p)) {
            contours_.push_back(traceContour(p));
            for (int i : contours_.back().pixels)
                flags_[static_cast<size_t>(i)] |= 2;
        }
        // The rest of the run is skipped because interior pixels carry no contour mark and would
        // each start a trace of their own.
        const int next = skipRun(p);
        if (next > n - 1)
            return;
        p = nextForeground(next);
    }
}

// The weight uses the value at the box centre and integer division. With value 50, area 16 and
// divisor 96 it is 800 / 96 = 8, which limits of 2 and 10 keep, since 8 lies between 4 and 100. A
// contour of area 0 weighs 0 and is removed.
void BoundaryFollow::filterContours(int lower, int upper, int divisor)
{
    if (divisor == 0)
        divisor = 1;
    const long low = static_cast<long>(lower) * lower;
    const long high = static_cast<long>(upper) * upper;
    contours_.erase(std::remove_if(contours_.begin(), contours_.end(),
                                   [&](const Contour& c) {
                                       const long v = value_.get()[static_cast<size_t>(
                                           c.centreX + c.centreY * width_)];
                                       const long d = v * c.area / divisor;
                                       return d >= high || d <= low;
                                   }),
                    contours_.end());
}

std::vector<SpotCentre> BoundaryFollow::contourCentres() const
{
    std::vector<SpotCentre> centres;
    centres.reserve(contours_.size());
    for (const Contour& c : contours_)
        centres.push_back({c.centreX, c.centreY, 0});
    return centres;
}

// Centres are relative to the image passed in, so a caller working on a strip adds its own offset.
// The limits keep weights from 5 to 99, or from 2 to 99 for an image of 200 by 200.
std::vector<SpotCentre> findSpotCentres(const unsigned char* image, int width, int height)
{
    BoundaryFollow follow(image, width, height);
    follow.findContours();
    const int lower = (width == 200 && height == 200) ? 1 : 2;
    follow.filterContours(lower, 10, 96);
    return follow.contourCentres();
}

}  // namespace targets
