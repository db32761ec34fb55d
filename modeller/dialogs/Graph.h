#pragma once
// A small plot with a vertical and a horizontal axis, each drawn with tick
// marks and labels from a start, a step and a range, and a set of line
// segments drawn in red onto a black plot. The registration dialog shows its
// error histogram in one. The graph draws into three picture labels that it
// makes as children of its own parent: the plot, the vertical axis and the
// horizontal axis.

#include <QPolygon>
#include <QStringList>
#include <QWidget>

#include <string>

class QLabel;

struct GraphAxis {
    double start = 0.0;  // the value at the first tick
    double step = 0.0;   // the value between two ticks
    double range = 0.0;  // the value span; its whole number of steps are the intervals
    std::string title;
    int length = 0;  // pixels
    int decimals = 0;

    GraphAxis() = default;
    GraphAxis(double start_, double step_, double range_, const std::string& title_, int length_, int decimals_)
        : start(start_), step(step_), range(range_), title(title_), length(length_), decimals(decimals_)
    {
    }
    GraphAxis(const GraphAxis&) = default;
    GraphAxis& operator=(const GraphAxis&) = default;

    // The whole number of steps in the range; 0 when there is no whole step
    // (or the step is not a positive number).
    int intervals() const;
    // Pixels between two ticks; 0 when no tick can be placed (no interval,
    // or more intervals than pixels).
    int tickSpacing() const;
    // The tick labels, one per tick; none when the axis has no ticks.
    QStringList labels() const;
};

class Graph : public QWidget {
public:
    explicit Graph(QWidget* parent = nullptr, const char* name = nullptr);

    // Each pair of points one red segment, in plot pixels (130 x 130, y down).
    bool plot(const QPolygon& points);
    bool drawXAxis(const GraphAxis& axis);
    bool drawYAxis(const GraphAxis& axis);

    // The names the registration dialog uses.
    void setVerticalAxis(const GraphAxis& axis) { drawYAxis(axis); }
    void setHorizontalAxis(const GraphAxis& axis) { drawXAxis(axis); }
    void drawSegments(const QPolygon& points) { plot(points); }

    const GraphAxis& verticalAxis() const { return vertical_; }
    const GraphAxis& horizontalAxis() const { return horizontal_; }
    const QPolygon& segments() const { return segments_; }

    // The plot picture is plotSize pixels square.
    static constexpr int plotSize = 130;

    // The area its pictures cover in the parent.
    QSize sizeHint() const override { return QSize(185, 175); }

    QLabel* plotLabel() const { return pixmapLabel3; }
    QLabel* verticalAxisLabel() const { return pixmapLabel4; }
    QLabel* horizontalAxisLabel() const { return pixmapLabel5; }

private:
    QLabel* pixmapLabel3 = nullptr;  // plot
    QLabel* pixmapLabel4 = nullptr;  // vertical axis
    QLabel* pixmapLabel5 = nullptr;  // horizontal axis
    GraphAxis vertical_;
    GraphAxis horizontal_;
    QPolygon segments_;
};
