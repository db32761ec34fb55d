/*
 * Checks contour tracing on small byte images and the choice of spots built on it. The low bit of
 * a byte marks foreground and the upper seven hold a value; Strip writes such images.
 * BoundaryFollow takes the image in its constructor, and contours() is read after findContours()
 * has run. findSpotCentres goes from bytes to centres in one call and keeps contours by value and
 * area.
 */
#include "BoundaryFollow.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace targets;

namespace {

struct Strip {
    int width, height;
    std::vector<unsigned char> bytes;
    Strip(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h, 0) {}
    // Value 50 is stored as 101. Seven bits are left for the value, so 127 is the largest that
    // fits.
    void set(int x, int y, int value = 50) { bytes[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(value << 1 | 1); }
    void block(int x0, int y0, int w, int h, int value = 50)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                set(x, y, value);
    }
    // Row-major index, the form in which contours list their pixels.
    int at(int x, int y) const { return x + y * width; }
};

}  // namespace

TEST(BoundaryFollow, NullImageThrowsTheFixedText)
{
    try {
        BoundaryFollow follow(nullptr, 10, 10);
        FAIL() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Fatal Error : BoundaryFollow::BoundaryFollow(unsigned char*,int,int) has been fed "
                  "a null pointer. No graceful way to die :(");
    }
    Strip s(4, 4);
    BoundaryFollow follow(s.bytes.data(), 4, 4);
    // The refill method has a null check of its own, apart from the constructor's.
    EXPECT_THROW(follow.fillImageArrayFromChars(nullptr, 4, 4), std::runtime_error);
}

TEST(BoundaryFollow, SplitsFlagAndValue)
{
    const std::vector<unsigned char> bytes{0, 1, 2, 3, 255, 254};
    BoundaryFollow follow(bytes.data(), 3, 2);
    // 1, 3 and 255 are odd and count; 2 and 254 carry a value but no flag.
    EXPECT_EQ(follow.foregroundCount(), 3);
}

TEST(BoundaryFollow, TracesSmallShapes)
{
    // A trace ends on its starting pixel again, except for a lone pixel, which is listed once. The
    // area is not the pixel count: the 2 x 2 square has area 1.
    struct Case {
        const char* name;
        int w, h;
        std::vector<std::pair<int, int>> pixels;
        std::vector<std::pair<int, int>> trace;
        long area;
    };
    const Case cases[] = {
        {"single", 20, 20, {{7, 3}}, {{7, 3}}, 0},
        {"diagonal", 20, 20, {{5, 5}, {6, 6}}, {{5, 5}, {6, 6}, {5, 5}}, 1},
        {"pair", 20, 20, {{5, 5}, {6, 5}}, {{5, 5}, {6, 5}, {5, 5}}, 0},
        {"square", 20, 20, {{2, 2}, {3, 2}, {2, 3}, {3, 3}}, {{2, 2}, {3, 2}, {3, 3}, {2, 3}, {2, 2}}, 1},
        {"top-left corner", 6, 6, {{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}, {0, 0}}, 1},
        {"bottom-right corner", 6, 6, {{5, 5}, {4, 5}}, {{4, 5}, {5, 5}, {4, 5}}, 0},
    };
    for (const Case& k : cases) {
        Strip s(k.w, k.h);
        for (auto [x, y] : k.pixels)
            s.set(x, y);
        BoundaryFollow follow(s.bytes.data(), k.w, k.h);
        follow.findContours();
        ASSERT_EQ(follow.contours().size(), 1u) << k.name;
        const Contour& c = follow.contours()[0];
        std::vector<int> want;
        for (auto [x, y] : k.trace)
            want.push_back(s.at(x, y));
        EXPECT_EQ(c.pixels, want) << k.name;
        EXPECT_EQ(c.area, k.area) << k.name;
    }
}

TEST(BoundaryFollow, SpotOnTheFirstRowStaysInside)
{
    Strip s(30, 10);
    s.block(10, 0, 4, 3);
    s.block(0, 5, 3, 5);  // touches the left side and the last row
    BoundaryFollow follow(s.bytes.data(), 30, 10);
    follow.findContours();
    ASSERT_EQ(follow.contours().size(), 2u);
    for (const Contour& c : follow.contours()) {
        for (int i : c.pixels) {
            // Following the edge along the first row looks at neighbours above it, which would
            // have negative indices if they were taken.
            ASSERT_GE(i, 0);
            ASSERT_LT(i, 300);
            EXPECT_EQ(s.bytes[static_cast<size_t>(i)] & 1, 1);
        }
        EXPECT_EQ(c.pixels.front(), c.pixels.back());
    }
    // Columns 10 to 13 average 11.5, cut to 11. The area of the 4 x 3 block is 3 x 2 = 6.
    EXPECT_EQ(follow.contours()[0].centreX, 11);
    EXPECT_EQ(follow.contours()[0].centreY, 1);
    EXPECT_EQ(follow.contours()[0].area, 6);
}

TEST(BoundaryFollow, RingGetsOuterAndHoleContours)
{
    Strip s(20, 20);
    s.block(4, 4, 7, 7);
    for (int y = 6; y < 9; ++y)
        for (int x = 6; x < 9; ++x)
            s.bytes[static_cast<size_t>(y) * 20 + x] = 0;
    BoundaryFollow follow(s.bytes.data(), 20, 20);
    follow.findContours();
    ASSERT_EQ(follow.contours().size(), 2u);
    // The outer contour comes first: 7 x 7 pixels give 6 x 6 = 36, with the hole not subtracted.
    EXPECT_EQ(follow.contours()[0].area, 36);
}

TEST(BoundaryFollow, SizeWindowDependsOnImageSize)
{
    // A 3 x 3 block with value 50: A = 4, d = 2, kept only in a 200 x 200 image.
    struct Case {
        int w, h;
        size_t kept;
    };
    // 50 * 4 / 96 is cut to 2, below the usual lower limit of 4. The smaller image drops the block
    // too, so the exception is not for small images in general.
    for (const Case& k : {Case{200, 200, 1}, Case{201, 200, 0}, Case{60, 40, 0}}) {
        Strip s(k.w, k.h);
        s.block(10, 10, 3, 3);
        const auto centres = findSpotCentres(s.bytes.data(), k.w, k.h);
        ASSERT_EQ(centres.size(), k.kept) << k.w << "x" << k.h;
        if (k.kept) {
            EXPECT_EQ(centres[0].x, 11);
            EXPECT_EQ(centres[0].y, 11);
            EXPECT_EQ(centres[0].z, 0);
        }
    }
}

TEST(BoundaryFollow, KeepsMidSizedSpotsInTracingOrder)
{
    // value * area / 96 must lie strictly between 4 and 100.
    Strip s(300, 60);
    s.set(2, 2);                  // single pixel: area 0
    s.block(40, 30, 5, 5, 40);    // A 16: d 6, kept
    s.block(20, 10, 6, 4, 60);    // A 15: d 9, kept
    s.block(100, 5, 30, 30, 60);  // A 841: d 525, too big
    // 100 * 4 / 96 = 4.17 is cut to 4 before the comparison, and 4 is not above 4.
    s.block(200, 40, 3, 3, 100);  // A 4: d 4, too small
    s.block(250, 20, 9, 7, 127);  // A 48: d 63, kept
    const auto centres = findSpotCentres(s.bytes.data(), 300, 60);
    ASSERT_EQ(centres.size(), 3u);
    // Tracing order follows the top row of each spot, 10, 20, then 30, and not the order in which
    // they were drawn.
    EXPECT_EQ(centres[0].x, 22);
    EXPECT_EQ(centres[0].y, 11);
    EXPECT_EQ(centres[1].x, 254);
    EXPECT_EQ(centres[1].y, 23);
    EXPECT_EQ(centres[2].x, 42);
    EXPECT_EQ(centres[2].y, 32);
}

TEST(BoundaryFollow, EmptyAndDegenerateImages)
{
    Strip s(50, 30);
    EXPECT_TRUE(findSpotCentres(s.bytes.data(), 50, 30).empty());
    // A width of zero gives an empty result although the pointer is valid.
    EXPECT_TRUE(findSpotCentres(s.bytes.data(), 0, 30).empty());
    // Only the last pixel set: never examined as a start.
    s.set(49, 29);
    BoundaryFollow follow(s.bytes.data(), 50, 30);
    follow.findContours();
    EXPECT_TRUE(follow.contours().empty());
    // A one-row strip.
    Strip row(10, 1);
    // A single row has no neighbours above or below. Columns 2 to 5 average 3.5, cut to 3.
    row.block(2, 0, 4, 1);
    BoundaryFollow line(row.bytes.data(), 10, 1);
    line.findContours();
    ASSERT_EQ(line.contours().size(), 1u);
    EXPECT_EQ(line.contours()[0].centreX, 3);
}
