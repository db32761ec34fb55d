/*
 * Checks the reduction of a picture to a palette of at most 256 colours, from the Lab cell of one
 * colour up to whole images. Colours are counted in a histogram of cells, selectColours() splits
 * the counted cells into boxes, prepareInverseMap() readies the lookup, and mapCell() or
 * mapCells() turns cells into palette indices. Some tests drive a ColourQuantiser through these
 * steps in that order, while others call quantiseImage(), which rewrites the image it is given.
 * The inputs are computed or drawn from fixed seeds.
 */
#include "scanprocessor/ColourQuantiser.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

TEST(ColourQuantiser, ColoursFallIntoTheirLabCells)
{
    struct Case {
        int r, g, b;
        uint32_t L, A, B;
    };
    // A cell packs eight bits of L above six of A and six of B, so white is (255 << 12) + (29 <<
    // 6) + 34 = 1046370. Black and white differ in L alone, as greys share the A and B cells 29
    // and 34.
    const Case cases[] = {{255, 255, 255, 255, 29, 34}, {0, 0, 0, 0, 29, 34}, {255, 0, 0, 136, 57, 55}};
    for (const Case& c : cases) {
        const uint32_t cell = histogramCellOf(c.r, c.g, c.b);
        EXPECT_EQ(cell >> 12, c.L) << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ((cell >> 6) & 63, c.A);
        EXPECT_EQ(cell & 63, c.B);
    }
    // There and back again.
    double L, a, b, r, g, bl;
    rgbToLab(200, 120, 40, L, a, b);
    labToRgb(L, a, b, r, g, bl);
    EXPECT_NEAR(r, 200, 0.5);
    EXPECT_NEAR(g, 120, 0.5);
    EXPECT_NEAR(bl, 40, 0.5);
}

TEST(ColourQuantiser, OneColourGivesOneEntryAndEveryPixelZero)
{
    // The odd width matters: QImage pads an 8-bit row of 37 pixels to 40 bytes, so code that takes
    // the width for the row length would go wrong from the second row on.
    QImage image(37, 11, QImage::Format_RGB32);
    image.fill(qRgb(90, 160, 30));
    ASSERT_TRUE(quantiseImage(image, 2, 256));
    ASSERT_EQ(image.format(), QImage::Format_Indexed8);
    ASSERT_EQ(image.colorCount(), 256);
    const QRgb entry = image.color(0);
    // The entry stands for a cell of the histogram and not for the exact input, hence the
    // tolerance of 10.
    EXPECT_NEAR(qRed(entry), 90, 10) << "within a cell";
    EXPECT_NEAR(qGreen(entry), 160, 10);
    EXPECT_NEAR(qBlue(entry), 30, 10);
    EXPECT_EQ(qAlpha(entry), 255);
    // The table keeps its 256 entries however few are used; the rest are opaque black.
    EXPECT_EQ(image.color(1), qRgb(0, 0, 0));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelIndex(x, y), 0);
}

TEST(ColourQuantiser, TwoColoursGiveTwoEntriesAndNoOther)
{
    QImage image(20, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, x < 10 ? qRgb(250, 20, 20) : qRgb(10, 10, 200));
    ASSERT_TRUE(quantiseImage(image, 2, 256));
    std::set<int> used;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            used.insert(image.pixelIndex(x, y));
    EXPECT_EQ(used, (std::set<int>{0, 1}));
    // Which of the two colours gets index 0 is left open, so the entry for red is looked up
    // through a pixel.
    EXPECT_NE(image.pixelIndex(0, 0), image.pixelIndex(19, 9));
    const QRgb red = image.color(image.pixelIndex(0, 0));
    EXPECT_GT(qRed(red), 200);
    EXPECT_LT(qBlue(red), 60);
    for (int i = 2; i < 256; ++i)
        ASSERT_EQ(image.color(i), qRgb(0, 0, 0));
}

TEST(ColourQuantiser, ManyColoursAreCutTo256WithNearbyEntries)
{
    QImage image(256, 128, QImage::Format_RGB32);
    // Red is x and green is 2 * y, at most 254, so no two of the 32768 pixels share a colour and
    // an entry stands for 128 of them on average.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixel(x, y, qRgb(x, (y * 2) & 0xFF, (x * y) & 0xFF));
    // quantiseImage() overwrites its argument, so the true colours are kept here for the
    // comparison.
    const QImage original = image.copy();
    ASSERT_TRUE(quantiseImage(image, 2, 256));
    long long error = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            const QRgb a = original.pixel(x, y), b = image.color(image.pixelIndex(x, y));
            error += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    EXPECT_LT(double(error) / (256 * 128 * 3), 16.0) << "mean channel error";
}

TEST(ColourQuantiser, AColoursIndexDependsOnItsColourAloneWhereverItLies)
{
    // Far more distinct colours than a block remembers, each four times in
    // rows far apart and in other blocks, and the same picture upside down:
    // every pixel of a colour must get the one entry of that colour.
    const int width = 1024, height = 256;
    auto colourAt = [](int x, int y) {
        const int i = (y % 64) * width + x;
        // All 65536 values of i give different colours: 37 is odd, so red fixes the low eight bits
        // of i, and with those known blue fixes the high eight.
        return qRgb((i * 37) & 0xFF, (i >> 3) & 0xFF, (i * 11 + (i >> 8)) & 0xFF);
    };
    QImage upright(width, height, QImage::Format_RGB32), flipped(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            upright.setPixel(x, y, colourAt(x, y));
            flipped.setPixel(width - 1 - x, height - 1 - y, colourAt(x, y));
        }
    ASSERT_TRUE(quantiseImage(upright, 2, 256));
    ASSERT_TRUE(quantiseImage(flipped, 2, 256));
    EXPECT_EQ(upright.colorTable(), flipped.colorTable()) << "the same colours, in any order";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows 64 apart hold the same colours, so each row is held against its first copy: row
            // 200 against row 8.
            ASSERT_EQ(upright.pixelIndex(x, y), upright.pixelIndex(x, y % 64)) << x << " " << y;
            ASSERT_EQ(upright.pixelIndex(x, y), flipped.pixelIndex(width - 1 - x, height - 1 - y)) << x << " " << y;
        }
}

// The cells mapped together, on threads, give the indices and use counts of
// the cells mapped one by one: for pictures of one block and of many, with
// entries filled before the mapping or none, and with few colours or many.
TEST(ColourQuantiser, CellsMappedTogetherAreTheCellsMappedOneByOne)
{
    struct Case {
        std::size_t pixels;
        int colours, filledFirst;
    };
    for (const Case& c : {Case{1000, 7, 0}, Case{300000, 256, 0}, Case{300000, 40, 500}, Case{70000, 256, 20000}}) {
        // A fixed start value gives the same cells on every run. The arithmetic wraps at 32 bits,
        // and the shift drops the low bits, which repeat soonest in such a generator, leaving 24
        // bits for three channels.
        uint32_t state = 7;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        std::vector<uint32_t> cells(c.pixels);
        for (uint32_t& cell : cells) {
            const uint32_t rgb = next();
            cell = histogramCellOf(int(rgb & 255), int((rgb >> 8) & 255), int((rgb >> 16) & 255));
        }
        // Mapping changes a quantiser, so each way of mapping gets its own, built by the same
        // steps to the same state. The cells mapped here fill part of the lookup beforehand; their
        // indices are dropped, but their uses count.
        auto quantiser = [&] {
            ColourQuantiser q(c.colours);
            q.addCells(cells.data(), cells.size());
            q.selectColours();
            q.prepareInverseMap();
            for (int i = 0; i < c.filledFirst; ++i)
                q.mapCell(cells[std::size_t(i)]);
            return q;
        };
        ColourQuantiser alone = quantiser(), together = quantiser();
        std::vector<uint32_t> one(cells), all(cells);
        for (std::size_t i = std::size_t(c.filledFirst); i < one.size(); ++i)
            one[i] = uint32_t(alone.mapCell(one[i]));
        // mapCells() replaces the cells by their indices in place. It starts after the cells
        // already mapped, as the loop above does, so that no pixel is counted twice.
        together.mapCells(all.data() + c.filledFirst, all.size() - std::size_t(c.filledFirst), 6);
        // The first filledFirst elements still hold cells rather than indices, so they are blanked
        // in both vectors.
        std::fill(one.begin(), one.begin() + c.filledFirst, 0u);
        std::fill(all.begin(), all.begin() + c.filledFirst, 0u);
        EXPECT_TRUE(one == all) << c.pixels << " pixels, " << c.colours << " colours";
        // The use counts are compared too, since the indices could agree even if a count had been
        // lost between threads.
        EXPECT_EQ(alone.useCounts(), together.useCounts()) << c.pixels << " pixels, " << c.colours << " colours";
    }
}

// Each box's errors are the sums of its counts' squared distances from its
// rounded mean, as the definition gives them, however the counts are spread
// and however large they are.
TEST(ColourQuantiser, BoxErrorsAreTheSquaredDistancesFromTheMean)
{
    struct Case {
        const char* name;
        int cells;
        uint32_t largest;
        int wanted;
    };
    for (const Case& c : {Case{"sparse", 40, 5, 16}, Case{"spread", 20000, 1000, 256},
                          Case{"heavy", 3000, 4000000000u, 64}, Case{"one box", 300, 7, 1}}) {
        SCOPED_TRACE(c.name);
        ColourQuantiser quantiser(c.wanted);
        std::srand(11);
        for (int i = 0; i < c.cells; ++i) {
            const uint32_t cell = (uint32_t(std::rand() % 256) << 12) | (uint32_t(std::rand() % 64) << 6) |
                                  uint32_t(std::rand() % 64);
            // The count is set and not added, so a cell drawn twice keeps its last count; the 1 +
            // rules out empty draws.
            quantiser.histogram()[cell] = 1 + uint32_t(std::rand()) % c.largest;
        }
        quantiser.selectColours();
        // The counts are read after selectColours(), so this check needs the histogram to hold
        // plain counts still.
        const std::vector<uint32_t>& counts = quantiser.histogram();
        ASSERT_FALSE(quantiser.boxes().empty());
        for (const ColourQuantiser::Box& box : quantiser.boxes()) {
            uint64_t sum = 0, sumL = 0, sumA = 0, sumB = 0;
            auto each = [&](auto visit) {
                for (int L = box.Lmin; L <= box.Lmax; ++L)
                    for (int A = box.Amin; A <= box.Amax; ++A)
                        for (int B = box.Bmin; B <= box.Bmax; ++B)
                            visit(L, A, B, uint64_t(counts[(uint32_t(L) << 12) | (uint32_t(A) << 6) | uint32_t(B)]));
            };
            each([&](int L, int A, int B, uint64_t v) {
                sum += v;
                sumL += uint64_t(L) * v;
                sumA += uint64_t(A) * v;
                sumB += uint64_t(B) * v;
            });
            ASSERT_GT(sum, 0u);
            EXPECT_EQ(box.population, sum);
            // Adding sum / 2 rounds to the nearest: counts 1 at L = 10 and 2 at L = 11 give (32 +
            // 1) / 3 = 11, where plain division gives 10. A and B are scaled by 4 to match the
            // finer steps of L, so a mean of 29.5 cells is kept as 118.
            const int64_t meanL = int64_t((sumL + sum / 2) / sum), meanA = int64_t((4 * sumA + sum / 2) / sum),
                          meanB = int64_t((4 * sumB + sum / 2) / sum);
            uint64_t errorL = 0, errorA = 0, errorB = 0;
            each([&](int L, int A, int B, uint64_t v) {
                // The difference may be negative, so it is squared as a signed number first. Even
                // 3000 cells of 4000000000 at distance 255 sum to about 7.8e17, which fits 64
                // bits.
                errorL += uint64_t((meanL - L) * (meanL - L)) * v;
                errorA += uint64_t((meanA - 4 * A) * (meanA - 4 * A)) * v;
                errorB += uint64_t((meanB - 4 * B) * (meanB - 4 * B)) * v;
            });
            EXPECT_EQ(box.errorL, errorL);
            EXPECT_EQ(box.errorA, errorA);
            EXPECT_EQ(box.errorB, errorB);
        }
    }
}

TEST(ColourQuantiser, CompactingMergesEqualColoursAndSortsByUse)
{
    std::vector<QuantiserColour> colours = {{1, 2, 3}, {9, 9, 9}, {1, 2, 3}, {7, 7, 7}};
    std::vector<uint64_t> counts = {5, 0, 3, 2};
    std::vector<int> table;
    // The unused {9, 9, 9} is dropped and the two {1, 2, 3} join with 5 + 3 = 8 uses, which leaves
    // two entries. The table leads from old indices to new ones; old index 1 had no uses and is
    // not checked.
    EXPECT_EQ(compactPalette(colours, counts, table), 2);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0].red, 1);
    EXPECT_EQ(counts[0], 8u);
    EXPECT_EQ(colours[1].red, 7);
    EXPECT_EQ(counts[1], 2u);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[2], 0);
    EXPECT_EQ(table[3], 1);
}

TEST(ColourQuantiser, EmptyPictureIsRefusedAndOnlyMedianCutIsKnown)
{
    QImage empty;
    EXPECT_FALSE(quantiseImage(empty, 2, 256));
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    EXPECT_FALSE(quantiseImage(image, 1, 256));
}

}  // namespace
