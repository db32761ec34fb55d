#include "Graph.h"
#include "PlacementFixtures.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <vector>

namespace {

bool isBlack(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::black); }

// The columns of row y that are black.
std::vector<int> blackColumns(const QImage& image, int y)
{
    std::vector<int> xs;
    for (int x = 0; x < image.width(); ++x)
        if (isBlack(image, x, y))
            xs.push_back(x);
    return xs;
}

class GraphDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogsTestApplication();
        frame = std::make_unique<QWidget>();
        frame->resize(200, 180);
        graph = new Graph(frame.get());
    }
    QImage picture(QLabel* label) const { return label->pixmap().toImage(); }

    std::unique_ptr<QWidget> frame;
    Graph* graph = nullptr;
};

TEST_F(GraphDrawing, MakesItsPicturesBesideItself)
{
    EXPECT_EQ(graph->objectName(), "Graph");
    const std::vector<std::pair<const char*, QRect>> labels{{"pixmapLabel3", QRect(45, 10, 130, 130)},
                                                            {"pixmapLabel4", QRect(0, 0, 40, 150)},
                                                            {"pixmapLabel5", QRect(25, 140, 160, 35)}};
    for (const auto& [name, geometry] : labels) {
        auto* label = frame->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->parentWidget(), frame.get()) << name;
        EXPECT_EQ(label->geometry(), geometry) << name;
        EXPECT_EQ(label->pixmap().size(), geometry.size()) << name;
    }
    const QImage plot = picture(graph->plotLabel());
    EXPECT_TRUE(isBlack(plot, 0, 0));
    EXPECT_TRUE(isBlack(plot, 129, 129));
    EXPECT_EQ(Graph(nullptr, "histogram").objectName(), "histogram");
}

TEST_F(GraphDrawing, VerticalTicksAre21PixelsApart)
{
    graph->drawYAxis(GraphAxis(0, 150, 900, "Population", 130, 0));
    EXPECT_EQ(graph->verticalAxis().labels(), (QStringList{"0", "150", "300", "450", "600", "750", "900"}));
    const QImage axis = picture(graph->verticalAxisLabel());
    // Column 38 is touched only by the ticks: y = 150 - 21 k, the first
    // one just below the picture.
    std::vector<int> ticks;
    for (int y = 0; y < axis.height(); ++y)
        if (isBlack(axis, 38, y))
            ticks.push_back(y);
    EXPECT_EQ(ticks, (std::vector<int>{24, 45, 66, 87, 108, 129}));
    // The axis line itself.
    for (int y = 20; y < 150; ++y)
        EXPECT_TRUE(isBlack(axis, 35, y)) << y;
}

TEST_F(GraphDrawing, HorizontalTicksAndLabelOffsets)
{
    graph->drawXAxis(GraphAxis(0, 0.05, 0.15, "Dist (m)", 130, 2));
    const QImage axis = picture(graph->horizontalAxisLabel());
    // Row 7 carries only the ticks: 4 of them, 43 pixels apart.
    EXPECT_EQ(blackColumns(axis, 7), (std::vector<int>{20, 63, 106, 149}));
    // The base line.
    for (int x = 20; x <= 150; ++x)
        EXPECT_TRUE(isBlack(axis, x, 4)) << x;
    // With two decimals a label starts 13 pixels left of its tick: the first
    // one at x = 7, so nothing is written left of it below the ticks.
    int leftmost = axis.width();
    for (int y = 10; y < 21; ++y)
        for (int x = 0; x < axis.width(); ++x)
            if (isBlack(axis, x, y) && x < leftmost)
                leftmost = x;
    EXPECT_GE(leftmost, 7);
    EXPECT_LE(leftmost, 9);
    EXPECT_EQ(graph->horizontalAxis().title, "Dist (m)");
}

TEST_F(GraphDrawing, AnAxisShorterThanOneStepHasNoTicks)
{
    // Less than one whole step, a zero step, and more steps than pixels:
    // the line is drawn, no tick, no label, and nothing divides by zero.
    for (const GraphAxis& axis : {GraphAxis(0, 2, 1, "short", 130, 0), GraphAxis(0, 0, 10, "flat", 130, 0),
                                  GraphAxis(0, 1e-9, 1, "dense", 130, 0)}) {
        graph->drawXAxis(axis);
        graph->drawYAxis(axis);
        EXPECT_TRUE(axis.labels().isEmpty()) << axis.title;
        const QImage across = picture(graph->horizontalAxisLabel());
        EXPECT_TRUE(blackColumns(across, 7).empty()) << axis.title;
        EXPECT_TRUE(isBlack(across, 60, 4)) << axis.title;
        const QImage up = picture(graph->verticalAxisLabel());
        for (int y = 0; y < up.height(); ++y)
            EXPECT_FALSE(isBlack(up, 38, y)) << axis.title << " " << y;
    }
}

TEST_F(GraphDrawing, SegmentsAreRedOnBlackAndClipped)
{
    graph->plot(QPolygon{QPoint(10, 129), QPoint(10, 100), QPoint(20, 129), QPoint(20, 400)});
    const QImage plot = picture(graph->plotLabel());
    EXPECT_EQ(plot.pixelColor(10, 110), QColor(Qt::red));
    EXPECT_EQ(plot.pixelColor(10, 90), QColor(Qt::black));
    EXPECT_EQ(plot.pixelColor(20, 129), QColor(Qt::red));
    EXPECT_EQ(plot.pixelColor(11, 110), QColor(Qt::black));

    graph->plot(QPolygon());
    const QImage empty = picture(graph->plotLabel());
    for (int y = 0; y < 130; y += 7)
        for (int x = 0; x < 130; x += 7)
            EXPECT_TRUE(isBlack(empty, x, y));
}

}  // namespace
