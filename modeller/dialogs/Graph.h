#pragma once
// A small plot with a vertical and a horizontal axis, each drawn with tick
// marks and labels from a start, a step and a range, and a set of line
// segments drawn in red onto a black plot. The registration dialog shows its
// error histogram in one. The graph draws into three picture labels that it
// makes as children of its own parent: the plot, the vertical axis and the
// horizontal axis.

#include "modeller/dialogs/core/GraphAxis.h"

#include <QPolygon>
#include <QStringList>
#include <QWidget>

#include <string>

class QLabel;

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
    static constexpr int plotSize = graphPlotSize;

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
