#pragma once
// Bright-spot finder for two-level strips: traces the outer boundary of every
// 8-connected foreground group (Moore-neighbour following) and keeps the
// spots whose box size, weighted by a per-pixel value, lies in a window.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace targets {

struct SpotCentre {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
};

struct Contour {
    int width = 0;
    int height = 0;
    std::vector<int> pixels;        // tracing order; ends with the start when closed
    int corners[4] = {0, 0, 0, 0};  // (minx,miny) (maxx,miny) (maxx,maxy) (minx,maxy)
    int centreX = 0;
    int centreY = 0;
    long area = 0;  // (maxx - minx) * (maxy - miny)
};

class BoundaryFollow {
public:
    // Bit 0 of each byte is the foreground flag, bits 1-7 the pixel's value.
    // A null image throws std::runtime_error.
    BoundaryFollow(const unsigned char* image, int width, int height);

    // Splits the bytes into the two planes; returns the foreground count.
    int fillImageArrayFromChars(const unsigned char* image, int width, int height);

    Contour traceContour(int start) const;
    void findContours();
    // Removes contours with value * area / divisor >= upper^2 or <= lower^2.
    void filterContours(int lower, int upper, int divisor);
    std::vector<SpotCentre> contourCentres() const;

    const std::vector<Contour>& contours() const { return contours_; }
    int foregroundCount() const { return foregroundCount_; }

private:
    // Bit 0 of a flag byte: foreground; bit 1: on a traced contour.
    bool foreground(int i) const { return flags_[static_cast<size_t>(i)] != 0; }
    bool onContour(int i) const { return (flags_[static_cast<size_t>(i)] & 2) != 0; }
    bool allowed(int i, int d) const;
    int skipRun(int p) const;
    int nextForeground(int from) const;

    int width_ = 0;
    int height_ = 0;
    int foregroundCount_ = 0;
    int offsets_[8] = {};
    // Both planes are written in full from the source before any read, so
    // they are not cleared first.
    std::unique_ptr<unsigned char[]> flags_;
    std::unique_ptr<unsigned char[]> value_;
    size_t size_ = 0;
    bool marked_ = false;  // contour bits set by an earlier findContours
    std::vector<Contour> contours_;
};

// The whole operation: centres (x, y, 0) of the kept spots in tracing order.
std::vector<SpotCentre> findSpotCentres(const unsigned char* image, int width, int height);

}  // namespace targets
