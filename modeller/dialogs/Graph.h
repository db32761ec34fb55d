#pragma once
// A small plot with a vertical and a horizontal axis, each drawn with tick
// marks and labels from a start, a step and a range, and a set of line
// segments drawn onto the plot. The registration dialog shows its error
// histogram in one.

#include <QPolygon>
#include <QString>
#include <QWidget>

struct GraphAxis {
    double start = 0.0;
    double step = 1.0;
    double range = 1.0;  // the value at the far end of the axis
    QString title;
    int length = 100;  // pixels
    int decimals = 0;

    GraphAxis() = default;
    GraphAxis(double start_, double step_, double range_, const QString& title_, int length_, int decimals_)
        : start(start_), step(step_), range(range_), title(title_), length(length_), decimals(decimals_)
    {
    }

    // The tick labels from start to range in steps (none when the step does
    // not move towards the range, at most 100).
    QStringList labels() const;
};

class Graph : public QWidget {
public:
    explicit Graph(QWidget* parent = nullptr);

    void setVerticalAxis(const GraphAxis& axis);
    void setHorizontalAxis(const GraphAxis& axis);
    const GraphAxis& verticalAxis() const { return vertical_; }
    const GraphAxis& horizontalAxis() const { return horizontal_; }

    // Pairs of points, each pair one segment, in plot pixels: x to the right
    // of the vertical axis, y counted down from plotBaseline, which lies on
    // the horizontal axis.
    static constexpr int plotBaseline = 199;
    void drawSegments(const QPolygon& points);
    const QPolygon& segments() const { return segments_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GraphAxis vertical_;
    GraphAxis horizontal_;
    QPolygon segments_;
};
