// Pipe measurement in the bubble view: pipes fitted in windows of 0.5, 1 and
// 2 m by their size, the picks that cannot be measured, and the reports of one
// pipe and of two pipes apart or clashing.

#include "modeller/bubble/BubblePipeMeasurement.h"

#include "modeller/dialogs/core/NumberInputRules.h"
#include "scan/masks/ImageMask.h"
#include "scan/tests/ScanImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A scan of 600 x 600 pixels a tenth of a degree apart, looking along +x,
// that sees a vertical pipe of the radius with its axis at (3, y); rays that
// miss it have no data.
class PipeScan : public WZCImage {
public:
    explicit PipeScan(double r, double y = 0) : radius(r), axisY(y)
    {
        makeScan(*this, 600, 600);
        getImageMask(4, true)->setAll(1);
    }
    bool getPointD(int column, int row, Vector& point) override
    {
        const double step = 0.1 * M_PI / 180;
        const double azimuth = (column - 300) * step, elevation = (300 - row) * step;
        const Vector d(std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
                       std::sin(elevation));
        // |(t d - a) in the xy plane| = radius, a = (3, y).
        const double dx = d.x, dy = d.y;
        const double qa = dx * dx + dy * dy, qb = -2 * (3 * dx + axisY * dy),
                     qc = 9 + axisY * axisY - radius * radius;
        const double disc = qb * qb - 4 * qa * qc;
        if (disc < 0 || qa <= 0) {
            point = d * 10.0;  // far behind: a wall no pick reaches
            return true;
        }
        const double t = (-qb - std::sqrt(disc)) / (2 * qa);
        point = d * t;
        return true;
    }
    int isValid(int row, int column) override
    {
        Vector p;
        getPointD(column, row, p);
        return row >= 0 && row < 600 && column >= 0 && column < 600 && vectorLength(p) < 9;
    }
    double radius;
    double axisY;
};

TEST(BubblePipeMeasurement, WindowGrowsWithThePipe)
{
    struct Case {
        double radius;
        double window;
        int fits;
    };
    for (const Case& k : {Case{0.1, 0.5, 1}, Case{0.4, 1.0, 2}, Case{0.6, 2.0, 3}}) {
        PipeScan scan(k.radius);
        MeasuredPipe pipe;
        ASSERT_TRUE(measurePipeAtPixel(&scan, 300, 300, pipe)) << k.radius;
        EXPECT_NEAR(pipe.radius, k.radius, 0.01) << k.radius;
        EXPECT_DOUBLE_EQ(pipe.window, k.window) << k.radius;
        EXPECT_EQ(pipe.fits, k.fits) << k.radius;
        EXPECT_NEAR(vectorLength(pipe.end - pipe.start), k.window, 1e-6) << "as long as the last window";
        // Centred on the pick, on the pipe's axis.
        const Vector middle = (pipe.start + pipe.end) * 0.5;
        EXPECT_NEAR(middle.x, 3.0, 0.02) << k.radius;
        EXPECT_NEAR(middle.y, 0.0, 0.02) << k.radius;
        EXPECT_NEAR(middle.z, 0.0, 0.02) << k.radius;
    }
}

TEST(BubblePipeMeasurement, PicksThatCannotBeMeasured)
{
    PipeScan scan(0.1);
    MeasuredPipe pipe;
    for (int row : {0, 3, 5}) EXPECT_FALSE(measurePipeAtPixel(&scan, 300, row, pipe)) << "row " << row;
    EXPECT_FALSE(measurePipeAtPixel(&scan, 300, 599, pipe)) << "the region reaches past the last row";
    EXPECT_FALSE(measurePipeAtPixel(&scan, -1, 300, pipe));
    EXPECT_FALSE(measurePipeAtPixel(nullptr, 300, 300, pipe));
    // A pipe at the grid's first columns: the window and its rings reach past
    // the grid, whose missing pixels count as unusable; the pipe is measured
    // from the pixels there are.
    const double y = 3 * std::tan(-290 * 0.1 * M_PI / 180);
    PipeScan edge(0.1, y);
    ASSERT_TRUE(measurePipeAtPixel(&edge, 10, 300, pipe));
    EXPECT_NEAR(pipe.radius, 0.1, 0.01);
    const Vector middle = (pipe.start + pipe.end) * 0.5;
    EXPECT_NEAR(middle.x, 3.0, 0.03);
    EXPECT_NEAR(middle.y, y, 0.03);
}

std::string plain(const Vector& v, bool)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", v.x, v.y, v.z);
    return text;
}

TEST(BubblePipeMeasurement, ReportsOfOnePipeAndOfTwoPipes)
{
    Vector answer;
    auto first = reportMeasuredPipe(Vector(0, 0, 1), Vector(0, 0, -1), 0.1, true, true, plain, answer);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], "<qt>      <i>Centre Point Start: = </i> [0.00, 0.00, 1.00]</qt>");
    EXPECT_EQ(first[1], "<qt>      <i>Centre Point End: = </i> [0.00, 0.00, -1.00]</qt>");
    EXPECT_EQ(first[2], "<qt><b><i>Pipe Diameter: = </i></b>" + filterUnitsString(0.2, false) + "  m</qt>");
    EXPECT_DOUBLE_EQ(answer.z, 1.0);
    EXPECT_DOUBLE_EQ(referencePipe().radius, 0.1);

    struct Case {
        double x, radius;
        std::string gapLine;
    };
    for (const Case& k :
         {Case{0.5, 0.1, "<qt><blockquote><b><i>Gap between pipes</i></b>: = " + filterUnitsString(0.3, false) + " m [-0.30, 0.00, 0.00]</blockquote></qt>"},
          Case{0.15, 0.1,
               "<qt><blockquote><b><i>Gap between pipes</i></b>: = <b><font color =\"red\">CLASHING</font> "
               "</b></qt></blockquote>"}}) {
        reportMeasuredPipe(Vector(0, 0, 1), Vector(0, 0, -1), 0.1, true, false, plain, answer);
        auto second = reportMeasuredPipe(Vector(k.x, 0, 0.5), Vector(k.x, 0, -1.5), k.radius, false, false, plain,
                                         answer);
        ASSERT_EQ(second.size(), 5u);
        EXPECT_EQ(second[0], "<qt><i>      Centre Point Start: = </i> [" + plain(Vector(k.x, 0, 0.5), true) + "]</qt>");
        EXPECT_EQ(second[2], "<qt><b><i>Second Pipe Diameter: = </i></b>" + filterUnitsString(0.2, false) + "  m</qt>");
        char deltas[64];
        std::snprintf(deltas, sizeof deltas, "[%.2f, 0.00, 0.00]", -k.x);
        EXPECT_EQ(second[3], "<qt><b><i>Distance between Centres</i></b>: = " + filterUnitsString(k.x, false) + " m " +
                                 deltas + "</qt>");
        EXPECT_EQ(second[4], k.gapLine);
        // The point answered: the second axis at the reference start's height.
        EXPECT_NEAR(answer.x, k.x, 1e-12);
        EXPECT_NEAR(answer.z, 1.0, 1e-12);
    }
}

}  // namespace
