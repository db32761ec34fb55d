/*
 * Checks the accumulator that spreads scan points over panorama planes with a bell-shaped brush.
 * The first cases compare its distribution functions, kernel, azimuth and pictures with reference
 * formulas and worked values. The later ones feed the same points along two paths, such as one
 * large block against many small ones or planes made ahead against planes made on demand, and ask
 * for identical results. The sizes are set first, then each block is given by setPointArrays and
 * summed by addPoints, and flatten turns the sums into the averages that colourAt, greyAt and
 * rangeAt read. Sums may be left pending between blocks, and settle or flatten brings them in.
 */
#include "scanprocessor/PanoramaAccumulator.h"

#include "scan/support/ScanUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace {

// Drezner's four-point sum written out as the method states it.
double referenceQuadrant(double a, double b)
{
    // X holds the nodes and A the weights of the rule, used along both axes, which makes 16 terms.
    // The grouping of the factors matters, because the results are compared bit for bit and
    // another order of multiplication could round differently.
    const double X[4] = {0.2675528, 1.2486494, 2.6850756, 4.525329};
    const double A[4] = {0.3253030, 0.4211071, 0.1334425, 0.006374323};
    const double ap = a / std::sqrt(2.0), bp = b / std::sqrt(2.0);
    double sum = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            sum += A[i] * A[j] * std::exp(ap * (X[i] - ap)) * std::exp(bp * (X[j] - bp));
    return (1.0 / std::numbers::pi) * sum;
}

double referenceCdf(double a, double b)
{
    // The four-point sum is used for arguments up to 0 only; the other quadrants are mirrored into
    // that one. For a = -0.3 and b = 1.5 the mass below both is the whole tail below a less the
    // part above b, which by symmetry is the quadrant at (-0.3, -1.5). With both positive, the two
    // upper tails are taken from 1 and their overlap, subtracted twice, is added back.
    if (a <= 0 && b <= 0)
        return referenceQuadrant(a, b);
    if (a <= 0)
        return normalLowerTail(a) - referenceQuadrant(a, -b);
    if (b <= 0)
        return normalLowerTail(b) - referenceQuadrant(-a, b);
    return referenceQuadrant(-a, -b) + 1 - normalLowerTail(-a) - normalLowerTail(-b);
}

// Holds points in the layout setPointArrays reads: three floats, one intensity and four colour
// bytes a point, the fourth byte 0. Point i therefore starts at 3 * i, i and 4 * i, the offsets
// the cases use to begin a block in the middle. Adding a point may move the vectors, so their
// pointers are taken after the last add.
struct Block {
    std::vector<float> points;
    std::vector<uint16_t> intensities;
    std::vector<uint8_t> colours;
    void add(float x, float y, float z, uint16_t i, uint8_t r = 0, uint8_t g = 0, uint8_t b = 0)
    {
        points.insert(points.end(), {x, y, z});
        intensities.push_back(i);
        colours.insert(colours.end(), {r, g, b, 0});
    }
    // A point at `range` in the direction of the polar and azimuth angles.
    void addToward(double range, double polar, double azimuth, uint16_t i, uint8_t r, uint8_t g, uint8_t b)
    {
        // The polar angle runs from +z. The azimuth here runs from +x, while azimuthOf counts from
        // +y towards +x, so an azimuth of 0 given here falls a quarter turn into the panorama.
        add(float(range * std::sin(polar) * std::cos(azimuth)), float(range * std::sin(polar) * std::sin(azimuth)),
            float(range * std::cos(polar)), i, r, g, b);
    }
};

TEST(PanoramaAccumulator, DistributionFunctionsFollowTheirApproximations)
{
    EXPECT_EQ(normalLowerTail(-6.5), 0.0);
    EXPECT_NEAR(normalLowerTail(-1.0), 0.158655, 1e-6);
    EXPECT_NEAR(normalLowerTail(0.0), 0.5, 1e-6);
    for (double a : {-3.0, -1.0, -0.2})
        for (double b : {-2.0, -0.5}) {
            // The two variables are uncorrelated, so the quadrant is the product of the tails. The
            // four-point sum only comes near it: half a percent is allowed, plus a small absolute
            // margin for the tiniest products.
            const double product = normalLowerTail(a) * normalLowerTail(b);
            EXPECT_NEAR(bivariateNormalLowerQuadrant(a, b), product, 5e-3 * product + 1e-7);
        }
    // The shared exponentials give exactly the direct sum.
    for (double a : {-4.0, -0.3, 0.0, 0.7, 3.0})
        for (double b : {-2.5, 0.0, 1.5})
            EXPECT_EQ(bivariateNormalCdf(a, b), referenceCdf(a, b)) << a << " " << b;
}

// Each weight is the mass of one cell of the grid laid over the bell, taken as a difference of the
// distribution at the cell's corners. The fractions shift the grid against the bell, and the cases
// include uneven brushes, fractions close to 0 and 1, and a single cell.
TEST(PanoramaAccumulator, KernelIsTheCellMassOfTheCornerValues)
{
    struct Case {
        int columns, rows;
        double rowFraction, columnFraction;
    };
    for (const Case& c : {Case{3, 4, 0.3, 0.8}, Case{5, 5, 0.0, 0.5}, Case{2, 7, 0.999, 0.001}, Case{9, 6, 0.61, 0.27},
                          Case{1, 1, 0.4, 0.4}}) {
        PanoramaAccumulator acc(1, 1.0f);
        acc.setMaxBrushSizes(c.columns, c.rows);
        ASSERT_EQ(acc.brushColumns(), c.columns);
        ASSERT_EQ(acc.brushRows(), c.rows);
        acc.buildBrush(c.rowFraction, c.columnFraction);
        // The brush spans ten units, from -5 to 5, whatever its number of cells. With 5 rows and a
        // fraction of 0.5 the corners n = 0 to 4 lie at -4, -2, 0, 2 and 4.
        auto G = [&](int n, int m) {
            return referenceCdf((10.0 / c.rows) * (c.rowFraction + n) - 5,
                                (10.0 / c.columns) * (c.columnFraction + m) - 5);
        };
        for (int n = 0; n < c.rows; ++n)
            for (int m = 0; m < c.columns; ++m) {
                // The first cell keeps its corner value whole, and the rest of the first row and
                // column is differenced along one axis only, as if the distribution were 0 before
                // the grid. The sum of the weights thus telescopes to the value at the last
                // corner.
                double w = G(n, m);
                if (n > 0 && m > 0)
                    w = G(n, m) - G(n - 1, m) - G(n, m - 1) + G(n - 1, m - 1);
                else if (n > 0)
                    w = G(n, 0) - G(n - 1, 0);
                else if (m > 0)
                    w = G(0, m) - G(0, m - 1);
                // The kernel is stored row by row. The differences are taken in double and rounded
                // to float once, at the end; rounding the corners earlier would break the exact
                // match.
                EXPECT_EQ(acc.kernel()[std::size_t(n * c.columns + m)], float(w))
                    << c.columns << "x" << c.rows << " " << n << " " << m;
            }
    }

    // Five rows at a row fraction of one half share a column's weight as
    // 0.000, 0.023, 0.477, 0.477, 0.023.
    PanoramaAccumulator five(1, 1.0f);
    five.setMaxBrushSizes(1, 5);
    // With one column and a fraction of 1 the column corner lies at 10 * 1 - 5 = 5, where nearly
    // all the mass is below, so the rows show their own shares. Their corners at -4, -2, 0, 2 and
    // 4 give 0.477 for the step from -2 to 0.
    five.buildBrush(0.5, 1.0);
    const double expected[5] = {0.000, 0.023, 0.477, 0.477, 0.023};
    for (int n = 0; n < 5; ++n)
        EXPECT_NEAR(five.kernel()[std::size_t(n)], expected[n], 0.0005) << n;
}

TEST(PanoramaAccumulator, AzimuthIsTheArcCosineOfItsHalfPlane)
{
    // The half plane is the one acos(x / rho) gives, also for x so small
    // beside y that the angle rounds onto the boundary.
    const PanoramaAccumulator acc(1, 1.0f);
    for (const double y : {1.0, -3.0, 1e12})
        for (const double x : {2.0, 1e-3, 1e-7, 1e-12, 1e-17, 1e-300, 0.0, -0.0, -1e-17, -1e-7, -2.0}) {
            const double rho = std::sqrt(x * x + y * y);
            // For y = 1 and x = 1e-17, acos(x / rho) rounds to exactly half of pi, which is not
            // below it, so the result is a full turn and not 0 although x is positive. Choosing
            // the half plane by the sign of x would differ here.
            const double direct = std::acos(x / rho) < std::numbers::pi / 2 ? std::acos(y / rho)
                                                                            : 2 * std::numbers::pi - std::acos(y / rho);
            EXPECT_EQ(acc.azimuthOf(x, y), direct) << x << " " << y;
        }
}

TEST(PanoramaAccumulator, PointsLandByAzimuthAndPolarAngle)
{
    PanoramaAccumulator acc(1, 1.0f);
    // The height comes first: 200 rows and 400 columns. The planes are stored column after column,
    // so a cell's index is column * 200 + row.
    acc.setImageSize(200, 400);
    // A brush of one cell makes each point touch exactly one cell, so the touched cells name the
    // points' places.
    acc.setMaxBrushSizes(1, 1);
    Block block;
    block.add(0, 1, 0, 1000);        // along +y at the horizon: column 0, row H / 2
    block.add(1, 0, 0, 2000);        // along +x: column W / 4
    block.add(0, 0, 5, 3000);        // on the axis: skipped
    block.add(0.0001f, 0, 0, 4000);  // at the scanner: skipped
    acc.setPointArrays(block.points.data(), block.intensities.data(), nullptr);
    // Points that are skipped do not make the call fail; it still returns true for the block.
    ASSERT_TRUE(acc.addPoints(4));
    const auto& weight = acc.weightPlane();
    std::vector<std::size_t> touched;
    for (std::size_t i = 0; i < weight.size(); ++i)
        if (weight[i] > 0)
            touched.push_back(i);
    // The horizon is row 100 of 200 in both cells, and a quarter turn is column 100 of 400. The
    // points on the axis and at the scanner left no weight anywhere.
    EXPECT_EQ(touched, (std::vector<std::size_t>{0 * 200 + 100, 100 * 200 + 100}));
    double largest = 0;
    acc.flatten(largest);
    // After flatten the plane holds averages, so a cell reached by a single point shows that
    // point's own intensity.
    EXPECT_FLOAT_EQ(acc.intensityPlane()[100], 1000.0f);
    EXPECT_FLOAT_EQ(acc.intensityPlane()[100 * 200 + 100], 2000.0f);
}

TEST(PanoramaAccumulator, BrushShrinksTowardsTheHorizon)
{
    struct Case {
        float x, y, z;
        int size;
    };
    // The second and third directions lie about 4 degrees from the upper and the lower pole, and
    // must get the same brush. No brush limit is set here, so the accumulator's own applies.
    for (const Case& c : {Case{0, 1, 0, 2}, Case{0.05f, 0.05f, 1, 4}, Case{0.05f, 0.05f, -1, 4}}) {
        PanoramaAccumulator acc(1, 1.0f);
        acc.setImageSize(100, 200);
        Block block;
        block.add(c.x, c.y, c.z, 100);
        acc.setPointArrays(block.points.data(), block.intensities.data(), nullptr);
        ASSERT_TRUE(acc.addPoints(1));
        EXPECT_EQ(acc.brushRows(), c.size) << c.z;
        EXPECT_EQ(acc.brushColumns(), c.size) << c.z;
        std::size_t cells = 0;
        for (float w : acc.weightPlane())
            cells += w > 0;
        // The whole brush lands: each of its cells falls on a different cell of the image and
        // carries some weight, 4 for the horizon and 16 near a pole.
        EXPECT_EQ(cells, std::size_t(c.size * c.size));
    }
}

TEST(PanoramaAccumulator, FlatteningKeepsTheRowsReachedAndEqualises)
{
    PanoramaAccumulator acc(4, 3.2f);
    // With 5000 rows over 180 degrees, the point at 150 degrees falls at 150 / 180 * 5000 =
    // 4166.7, thus row 4166, and the one on the horizon in row 2500. Both have x = 0 and so share
    // column 0.
    acc.setImageSize(5000, 100);
    const double polar = 150.0 * std::numbers::pi / 180.0;
    Block block;
    block.add(0, float(10 * std::sin(polar)), float(10 * std::cos(polar)), 3000);
    block.add(0, 250, 0, 3000);  // 250 m: 78125 counts, past 16 bits
    acc.setPointArrays(block.points.data(), block.intensities.data(), nullptr);
    ASSERT_TRUE(acc.addPoints(2));
    uint8_t grey = 0;
    // Nothing can be read before flatten has run; -1 says so.
    EXPECT_EQ(acc.greyAt(0, 0, grey), -1);
    double largest = 0;
    // Returns the number of rows kept, which ends just past row 4166 where the lower point fell,
    // instead of all 5000. The output is the largest polar angle met, in radians.
    EXPECT_EQ(acc.flatten(largest), 4170u);
    EXPECT_EQ(acc.brushRows(), 3);
    EXPECT_NEAR(largest, polar, 1e-6);
    EXPECT_EQ(acc.flatten(largest), 0u) << "once only";

    uint16_t range = 0;
    EXPECT_EQ(acc.rangeAt(0, 4166, range), 1);
    EXPECT_EQ(range, 3125) << "10 m in units of 3.2 mm";
    EXPECT_EQ(acc.rangeAt(0, 2500, range), 1);
    EXPECT_EQ(range, 65535) << "a range past 16 bits leaves the cell empty";
    // The intensity of this cell is still there although its range is too large: each picture
    // judges the cell by its own value.
    EXPECT_EQ(acc.greyAt(0, 2500, grey), 2);
    uint32_t colour = 0;
    EXPECT_EQ(acc.colourAt(0, 2500, colour), -2) << "intensity only";
}

TEST(PanoramaAccumulator, ColoursAreWeightedAverages)
{
    PanoramaAccumulator acc(1, 1.0f);
    acc.setImageSize(100, 200);
    // One cell for each brush gives both points the same weight in the same cell, so the averages
    // are plain means.
    acc.setMaxBrushSizes(1, 1);
    Block block;
    block.add(0, 1, 0, 100, 200, 10, 0);
    block.add(0, 1, 0, 300, 100, 30, 255);
    acc.setPointArrays(block.points.data(), block.intensities.data(), block.colours.data());
    ASSERT_TRUE(acc.addPoints(2));
    double largest = 0;
    acc.flatten(largest);
    uint32_t colour = 0;
    ASSERT_EQ(acc.colourAt(0, 50, colour), 2);
    // Red is (200 + 100) / 2 = 150 = 0x96, green (10 + 30) / 2 = 20 = 0x14, and blue 255 / 2 =
    // 127.5, cut to 127 = 0x7F. The top byte is full opacity.
    EXPECT_EQ(colour, 0xFF96147Fu);
    EXPECT_FLOAT_EQ(acc.intensityPlane()[50], 200.0f);
}

// The planes are let go beside the pictures' compression, and must then
// give their memory back, not only be emptied.
TEST(PanoramaAccumulator, ReleaseGivesThePlanesMemoryBack)
{
    PanoramaAccumulator acc(1, 1.0f);
    acc.setImageSize(100, 200);
    Block block;
    for (int i = 0; i < 50; ++i)
        block.add(float(i - 25), 1, float(i % 7 - 3), uint16_t(100 + i), 200, 10, 0);
    acc.setPointArrays(block.points.data(), block.intensities.data(), block.colours.data());
    ASSERT_TRUE(acc.addPoints(uint32_t(block.intensities.size())));
    double largest = 0;
    acc.flatten(largest);
    // Shows that there was memory to give back; without it the checks below would also pass on
    // planes that were never made.
    ASSERT_GT(acc.intensityPlane().capacity(), 0u);
    acc.release();
    EXPECT_EQ(acc.intensityPlane().capacity(), 0u);
    EXPECT_EQ(acc.weightPlane().capacity(), 0u);
    EXPECT_EQ(acc.kernel().capacity(), 0u);
    EXPECT_EQ(acc.equalisationTable().capacity(), 0u);
    EXPECT_FALSE(acc.isFlattened());
}

// A block kind without colours drops the colour planes made in case it had
// them, and their memory with them.
TEST(PanoramaAccumulator, DroppedColourPlanesGiveTheirMemoryBack)
{
    PanoramaAccumulator acc(1, 1.0f);
    acc.setImageSize(100, 200);
    // Asks for the colour planes before it is known whether the points have colours. Dropping them
    // must leave the intensity plane in place.
    ASSERT_TRUE(acc.prepareFor(64, true));
    ASSERT_GT(acc.redPlane().capacity(), 0u);
    acc.dropColourPlanes();
    EXPECT_EQ(acc.redPlane().capacity(), 0u);
    EXPECT_GT(acc.intensityPlane().capacity(), 0u);
}

// Large blocks are worked on by several threads; what they make must be
// what small blocks, placed and summed one point after another, make.
TEST(PanoramaAccumulator, ALargeBlockGivesThePlanesOfSmallOnes)
{
    Block block;
    // Points all round and near both poles, many overlapping cells; a few
    // without a direction.
    const int count = 60000;
    for (int i = 0; i < count; ++i) {
        // Puts 120 points at the origin among the others, so skipped points occur inside the
        // chunks the threads work on and must not shift the values of their neighbours.
        if (i % 501 == 0)
            block.add(0, 0, 0, 50);
        else
            block.addToward(2 + i % 13, std::fmod(0.011 * i, std::numbers::pi), 0.37 * i, uint16_t(100 + i % 3000), uint8_t(i), uint8_t(i / 7), uint8_t(i / 3));
    }
    // A large brush makes the block go in several chunks.
    for (int brush : {5, 9}) {
        // Feeds the same points in blocks of the given size; the last block may be shorter. The
        // sizes are set before the first block.
        auto run = [&](int blockPoints) {
            auto acc = std::make_unique<PanoramaAccumulator>(4, 3.2f);
            acc->setImageSize(300, 600);
            acc->setMaxBrushSizes(brush, brush);
            for (int first = 0; first < count; first += blockPoints) {
                const int n = std::min(blockPoints, count - first);
                acc->setPointArrays(block.points.data() + 3 * first, block.intensities.data() + first,
                                    block.colours.data() + 4 * first);
                EXPECT_TRUE(acc->addPoints(uint32_t(n)));
            }
            return acc;
        };
        const auto small = run(500), large = run(count);
        // The planes are compared without a tolerance. Float sums depend on the order of their
        // terms, so equal planes mean that the threads' work adds up in each cell just as it does
        // when the points go one after another.
        EXPECT_TRUE(small->weightPlane() == large->weightPlane());
        EXPECT_TRUE(small->intensityPlane() == large->intensityPlane());
        // The brush left behind after the last point must agree too, in size and in weights.
        EXPECT_EQ(small->brushRows(), large->brushRows());
        EXPECT_EQ(small->brushColumns(), large->brushColumns());
        EXPECT_TRUE(small->kernel() == large->kernel());
        double smallPolar = 0, largePolar = 0;
        EXPECT_EQ(small->flatten(smallPolar), large->flatten(largePolar));
        EXPECT_EQ(smallPolar, largePolar);
        for (uint32_t c = 0; c < 600; c += 7)
            for (uint32_t r = 0; r < 300; r += 3) {
                uint32_t a = 0, b = 0;
                uint16_t ra = 0, rb = 0;
                small->colourAt(c, r, a);
                large->colourAt(c, r, b);
                small->rangeAt(c, r, ra);
                large->rangeAt(c, r, rb);
                ASSERT_EQ(a, b) << brush << ": " << c << " " << r;
                ASSERT_EQ(ra, rb) << c << " " << r;
            }
    }
}

// The planes and block buffers made ahead of the first block, with or
// without the colour planes (dropped again for an intensity block), for
// blocks as large as those added or smaller, give the planes of an
// accumulator that made them on its first block.
TEST(PanoramaAccumulator, PlanesMadeAheadGiveThePlanesMadeByTheFirstBlock)
{
    Block block;
    const int count = 40000;
    for (int i = 0; i < count; ++i) {
        block.addToward(3 + i % 7, std::fmod(0.017 * i, std::numbers::pi), 0.53 * i, uint16_t(200 + i % 2000), uint8_t(i), uint8_t(i / 5), uint8_t(i / 11));
    }
    struct Case {
        const char* name;
        uint32_t preparedPoints;
        bool preparedColour, colourPoints;
    };
    // Blocks of 20000 points follow each preparation, so the buffers made ahead fit exactly, are
    // too small at 3000, or were made for no points at all.
    for (const Case& c : {Case{"colour", 20000, true, true}, Case{"dropped", 20000, true, false},
                          Case{"grey", 20000, false, false}, Case{"smaller", 3000, true, true},
                          Case{"no points", 0, true, true}}) {
        SCOPED_TRACE(c.name);
        auto run = [&](bool prepare) {
            auto acc = std::make_unique<PanoramaAccumulator>(4, 3.2f);
            acc->setImageSize(200, 400);
            acc->setMaxBrushSizes(5, 5);
            if (prepare) {
                EXPECT_TRUE(acc->prepareFor(c.preparedPoints, c.preparedColour));
                // In the grey case no colour planes were asked for, so the call finds nothing to
                // drop and must do no harm.
                if (!c.colourPoints)
                    acc->dropColourPlanes();
            }
            for (int first = 0; first < count; first += 20000) {
                // A null colour pointer marks a block of intensities only.
                acc->setPointArrays(block.points.data() + 3 * first, block.intensities.data() + first,
                                    c.colourPoints ? block.colours.data() + 4 * first : nullptr);
                EXPECT_TRUE(acc->addPoints(20000));
            }
            return acc;
        };
        const auto ahead = run(true), first = run(false);
        EXPECT_TRUE(ahead->weightPlane() == first->weightPlane());
        EXPECT_TRUE(ahead->intensityPlane() == first->intensityPlane());
        double aheadPolar = 0, firstPolar = 0;
        EXPECT_EQ(ahead->flatten(aheadPolar), first->flatten(firstPolar));
        for (uint32_t column = 0; column < 400; column += 3)
            for (uint32_t row = 0; row < 200; row += 2) {
                uint32_t a = 0, b = 0;
                uint16_t ra = 0, rb = 0;
                // The return codes are compared as well as the colours, so a run without colours
                // must report that in the same way on both sides.
                ASSERT_EQ(ahead->colourAt(column, row, a), first->colourAt(column, row, b));
                ahead->rangeAt(column, row, ra);
                first->rangeAt(column, row, rb);
                ASSERT_EQ(a, b) << column << " " << row;
                ASSERT_EQ(ra, rb) << column << " " << row;
            }
    }
}

// The first block placed before its values are there, while the planes
// are made on another thread, then summed by its addPoints (the next block
// following on), gives the planes of blocks added plainly: for blocks of
// one chunk, of two, and of more than placeAhead places; with and without
// colours; and when the block added is not the one placed.
TEST(PanoramaAccumulator, AFirstBlockPlacedAheadGivesThePlanesOfOnePlacedWithItsValues)
{
    Block block;
    const int count = 80000;
    for (int i = 0; i < count; ++i) {
        block.addToward(2 + i % 11, std::fmod(0.013 * i, std::numbers::pi), 0.41 * i, uint16_t(150 + i % 2500), uint8_t(i), uint8_t(i / 3), uint8_t(i / 13));
    }
    struct Case {
        const char* name;
        int brush;
        uint32_t blockPoints, placedPoints;
        bool colour;
    };
    // In the last case 30000 points are placed but the first block brings 40000. The work done
    // ahead does not fit that block, and the planes must come out right all the same.
    for (const Case& c : {Case{"one chunk", 5, 10000, 10000, true}, Case{"two chunks", 5, 40000, 40000, true},
                          Case{"grey", 5, 40000, 40000, false}, Case{"more chunks", 25, 40000, 40000, true},
                          Case{"another count", 5, 40000, 30000, true}}) {
        SCOPED_TRACE(c.name);
        auto run = [&](bool ahead) {
            auto acc = std::make_unique<PanoramaAccumulator>(4, 3.2f);
            acc->setImageSize(300, 500);
            acc->setMaxBrushSizes(c.brush, c.brush);
            if (ahead) {
                // The thread works on the accumulator through a plain pointer; acc keeps the
                // object alive, and the join below ends the thread before acc is handed on.
                PanoramaAccumulator* const made = acc.get();
                std::thread planes([made] { EXPECT_TRUE(made->preparePlanes(true)); });
                // Placing needs the coordinates alone: no intensities or colours have been given
                // yet. It runs while the other thread makes the planes of the same accumulator.
                EXPECT_TRUE(acc->placeAhead(block.points.data(), c.placedPoints));
                // The planes must be complete before the colour planes are dropped or a block is
                // added, since both touch what the thread is making.
                planes.join();
                if (!c.colour)
                    acc->dropColourPlanes();
            }
            for (uint32_t first = 0; first < uint32_t(count); first += c.blockPoints) {
                const uint32_t n = std::min(c.blockPoints, uint32_t(count) - first);
                acc->setPointArrays(block.points.data() + 3 * std::size_t(first), block.intensities.data() + first,
                                    c.colour ? block.colours.data() + 4 * std::size_t(first) : nullptr);
                // The second argument says that another block follows, so the last sums of this
                // one may wait for it; for the last block it is false. Both runs do this, so they
                // differ only in what was prepared ahead.
                EXPECT_TRUE(acc->addPoints(n, first + n < uint32_t(count)));
            }
            acc->settle();
            return acc;
        };
        const auto ahead = run(true), plain = run(false);
        EXPECT_TRUE(ahead->weightPlane() == plain->weightPlane());
        EXPECT_TRUE(ahead->intensityPlane() == plain->intensityPlane());
        EXPECT_TRUE(ahead->kernel() == plain->kernel());
        double aheadPolar = 0, plainPolar = 0;
        EXPECT_EQ(ahead->flatten(aheadPolar), plain->flatten(plainPolar));
        EXPECT_EQ(aheadPolar, plainPolar);
        // The differing cells are counted over the whole image of 150000 cells and checked once,
        // so a fault gives one message with its extent.
        int differing = 0;
        for (uint32_t column = 0; column < 500; ++column)
            for (uint32_t row = 0; row < 300; ++row) {
                uint32_t a = 0, b = 0;
                uint16_t ra = 0, rb = 0;
                ahead->colourAt(column, row, a);
                plain->colourAt(column, row, b);
                ahead->rangeAt(column, row, ra);
                plain->rangeAt(column, row, rb);
                differing += a != b || ra != rb ? 1 : 0;
            }
        EXPECT_EQ(differing, 0);
    }
    // Only the first block is placed ahead.
    PanoramaAccumulator late(4, 3.2f);
    late.setImageSize(300, 500);
    late.setPointArrays(block.points.data(), block.intensities.data(), block.colours.data());
    ASSERT_TRUE(late.addPoints(40000, true));
    // Refused once a block has been added, even though that block's last sums may still be
    // waiting.
    EXPECT_FALSE(late.placeAhead(block.points.data() + 3 * 40000, 40000));
}

// A block's last sums left for the next block read the values they were
// placed with, though the block's arrays are refilled straight after (as
// the reader does), and land before flatten reads the planes: the planes
// and pictures are those of blocks summed in full, one after another.
TEST(PanoramaAccumulator, SumsLeftForTheNextBlockGiveThePlanesOfBlocksSummedInFull)
{
    Block block;
    const int count = 70000;
    for (int i = 0; i < count; ++i) {
        if (i % 777 == 0)
            block.add(0, 0, 0, 9);
        else
            block.addToward(2 + i % 11, std::fmod(0.013 * i, std::numbers::pi), 0.29 * i, uint16_t(150 + i % 2500), uint8_t(i), uint8_t(i / 9), uint8_t(i / 4));
    }
    struct Case {
        const char* name;
        int blockPoints;
        bool colour, settleBeforeFlatten;
    };
    // One band, several bands, several chunks a block; the last block's
    // sums settled by hand or by flatten.
    for (const Case& c : {Case{"one band", 1500, true, true}, Case{"bands", 20000, true, false},
                          Case{"chunks", 60000, true, true}, Case{"grey chunks", 60000, false, false},
                          Case{"grey bands", 7000, false, true}}) {
        SCOPED_TRACE(c.name);
        auto run = [&](bool deferred) {
            auto acc = std::make_unique<PanoramaAccumulator>(3, 2.5f);
            acc->setImageSize(250, 500);
            acc->setMaxBrushSizes(7, 7);
            // A separate buffer of full size is refilled for each block, so the accumulator sees
            // the same addresses with new contents each time.
            Block buffer = block;
            for (int first = 0; first < count; first += c.blockPoints) {
                const int n = std::min(c.blockPoints, count - first);
                std::copy_n(block.points.begin() + 3 * first, 3 * n, buffer.points.begin());
                std::copy_n(block.intensities.begin() + first, n, buffer.intensities.begin());
                std::copy_n(block.colours.begin() + 4 * first, 4 * n, buffer.colours.begin());
                acc->setPointArrays(buffer.points.data(), buffer.intensities.data(),
                                    c.colour ? buffer.colours.data() : nullptr);
                EXPECT_TRUE(acc->addPoints(uint32_t(n), deferred));
                // Overwrites the arrays as soon as addPoints returns. The intensities of the
                // points stay below 2650, so a sum that read 40000 by mistake would show clearly
                // in the averages.
                std::fill(buffer.points.begin(), buffer.points.end(), 1.0f);
                std::fill(buffer.intensities.begin(), buffer.intensities.end(), uint16_t(40000));
                std::fill(buffer.colours.begin(), buffer.colours.end(), uint8_t(201));
            }
            if (deferred && c.settleBeforeFlatten) {
                // The second call finds nothing pending and must change nothing.
                acc->settle();
                acc->settle();
            }
            return acc;
        };
        const auto full = run(false), deferred = run(true);
        // The raw planes can be compared only once the waiting sums are in. The other cases leave
        // that to flatten and are judged by the pictures below.
        if (c.settleBeforeFlatten) {
            EXPECT_TRUE(deferred->weightPlane() == full->weightPlane());
            EXPECT_TRUE(deferred->intensityPlane() == full->intensityPlane());
            EXPECT_TRUE(deferred->kernel() == full->kernel());
        }
        double fullPolar = 0, deferredPolar = 0;
        EXPECT_EQ(deferred->flatten(deferredPolar), full->flatten(fullPolar));
        EXPECT_EQ(deferredPolar, fullPolar);
        EXPECT_EQ(deferred->brushRows(), full->brushRows());
        EXPECT_EQ(deferred->brushColumns(), full->brushColumns());
        // The table is derived from the whole intensity picture, so it would also betray a
        // difference in cells that the loops below step over.
        EXPECT_TRUE(deferred->equalisationTable() == full->equalisationTable());
        for (uint32_t column = 0; column < 500; column += 3)
            for (uint32_t row = 0; row < 250; row += 2) {
                uint32_t a = 0, b = 0;
                uint8_t ga = 0, gb = 0;
                uint16_t ra = 0, rb = 0;
                ASSERT_EQ(deferred->colourAt(column, row, a), full->colourAt(column, row, b));
                deferred->greyAt(column, row, ga);
                full->greyAt(column, row, gb);
                deferred->rangeAt(column, row, ra);
                full->rangeAt(column, row, rb);
                ASSERT_EQ(a, b) << column << " " << row;
                ASSERT_EQ(ga, gb) << column << " " << row;
                ASSERT_EQ(ra, rb) << column << " " << row;
            }
    }
}

// Points of one scan line share their azimuth exactly, so a point's brush
// reuses the column values of the one before: the planes must be those of
// the points added one at a time, each brush worked out afresh.
TEST(PanoramaAccumulator, PointsSharingAColumnGiveThePlanesOfPointsAddedAlone)
{
    Block block;
    const int lines = 40, perLine = 150;
    for (int l = 0; l < lines; ++l) {
        const double azimuth = 0.157 * l + 0.01;
        // Computed once for each line and rounded to float once, so all 150 points of a line have
        // bit-identical x and y and thus the same azimuth. The 40 lines together go nearly once
        // round, 40 * 0.157 = 6.28.
        const float x = float(3 * std::cos(azimuth)), y = float(3 * std::sin(azimuth));
        for (int i = 0; i < perLine; ++i)
            block.add(x, y, float(4.0 - 8.0 * i / perLine), uint16_t(200 + 37 * i + l), uint8_t(i), uint8_t(l),
                      uint8_t(i + l));
    }
    const int count = lines * perLine;
    // Odd and even brushes, square and not, so that a last column pairs with
    // itself or with its neighbour.
    for (const auto& brush : {std::pair{5, 5}, std::pair{4, 7}, std::pair{7, 4}, std::pair{9, 9}}) {
        const int columns = brush.first, rows = brush.second;
        auto run = [&](int blockPoints) {
            auto acc = std::make_unique<PanoramaAccumulator>(1, 1.0f);
            acc->setImageSize(200, 400);
            acc->setMaxBrushSizes(columns, rows);
            for (int first = 0; first < count; first += blockPoints) {
                acc->setPointArrays(block.points.data() + 3 * first, block.intensities.data() + first,
                                    block.colours.data() + 4 * first);
                EXPECT_TRUE(acc->addPoints(uint32_t(std::min(blockPoints, count - first))));
            }
            return acc;
        };
        // The first run makes 6000 calls of one point each, the second a single call with all of
        // them.
        const auto alone = run(1), together = run(count);
        EXPECT_TRUE(alone->weightPlane() == together->weightPlane()) << columns << "x" << rows;
        EXPECT_TRUE(alone->intensityPlane() == together->intensityPlane()) << columns << "x" << rows;
        EXPECT_TRUE(alone->kernel() == together->kernel()) << columns << "x" << rows;
        const auto& weights = together->weightPlane();
        // Two empty planes would be equal as well, so more than 3000 cells must have received
        // weight.
        EXPECT_GT(std::count_if(weights.begin(), weights.end(), [](float w) { return w > 0; }), lines * perLine / 2);
    }
}

// With all counts in one value, every entry below it maps to 0 and every entry from it on to the
// top level, 239, which is passed as the last argument.
TEST(EqualiseHistogramTable, OneFilledValueSplitsTheTableAtIt)
{
    std::vector<uint32_t> histogram(65536, 0);
    histogram[3000] = 1000;
    std::vector<int16_t> table(65536, -1);
    ASSERT_TRUE(equaliseHistogram(histogram.data(), table.data(), 65536, 239));
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[2999], 0);
    EXPECT_EQ(table[3000], 239);
    EXPECT_EQ(table[65535], 239);
    // A shorter table covers the same 65536 values in wider steps, here 65536 / 256 = 256 values
    // an entry. The filled value 3000 lies between entries 11 and 12, so the jump comes at 12.
    std::vector<int16_t> shortTable(256, -1);
    ASSERT_TRUE(equaliseHistogram(histogram.data(), shortTable.data(), 256, 239));
    EXPECT_EQ(shortTable[11], 0) << "entry 11 is value 2816";
    EXPECT_EQ(shortTable[12], 239) << "entry 12 is value 3072";
    // A table without entries is refused with false.
    EXPECT_FALSE(equaliseHistogram(histogram.data(), shortTable.data(), 0, 239));
}

}  // namespace
