/*
 * Draws a plot and its two axes into pixmaps shown by three labels, which are siblings of the
 * Graph widget and not its children. Each drawing call stores its input for the accessors, paints
 * a new picture from scratch and replaces the label's old one, so the calls can come in any order
 * and be repeated.
 */
#include "Graph.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

// The label is owned by the given parent. Its pixmap has the size of its geometry, and the drawing
// methods take their picture size from the label.
QLabel* pictureLabel(QWidget* parent, const char* name, const QRect& geometry, const QColor& fill)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    QPixmap picture(geometry.size());
    picture.fill(fill);
    label->setPixmap(picture);
    return label;
}

}  // namespace

Graph::Graph(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(name ? name : "Graph");
    const QColor background = palette().color(QPalette::Window);
    // The three rectangles are in the parent's coordinates and fit together by fixed offsets: the
    // horizontal axis starts at x = 20 in a picture placed at 25, which is 45, the left edge of
    // the plot.
    pixmapLabel3 = pictureLabel(parent, "pixmapLabel3", QRect(45, 10, plotSize, plotSize), Qt::black);
    pixmapLabel4 = pictureLabel(parent, "pixmapLabel4", QRect(0, 0, 40, 150), background);
    pixmapLabel5 = pictureLabel(parent, "pixmapLabel5", QRect(25, 140, 160, 35), background);
}

bool Graph::plot(const QPolygon& points)
{
    segments_ = points;
    QPixmap picture(pixmapLabel3->size());
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        painter.setPen(Qt::red);
        // Points are taken in pairs, and an odd one at the end is ignored: five points give two
        // segments.
        for (int i = 0; i + 1 < points.size(); i += 2)
            painter.drawLine(points[i], points[i + 1]);
    }
    pixmapLabel3->setPixmap(picture);
    return true;
}

bool Graph::drawXAxis(const GraphAxis& axis)
{
    horizontal_ = axis;
    QPixmap picture(pixmapLabel5->size());
    picture.fill(palette().color(QPalette::Window));
    {
        // The inner block ends the painter before the picture is handed to the label.
        QPainter painter(&picture);
        painter.setFont(font());
        painter.setPen(Qt::black);
        painter.drawLine(20, 4, 20 + axis.length, 4);
        // An axis without a whole interval, or with more intervals than
        // pixels, has no place for ticks: only its line and title.
        const int spacing = axis.tickSpacing();
        const QStringList texts = axis.labels();
        for (int k = 0; spacing > 0 && k < texts.size(); ++k) {
            const int x = 20 + k * spacing;
            painter.drawLine(x, 0, x, 8);
            // Each decimal moves the text 5 pixels left to allow for its greater width: it starts
            // at x - 3 with no decimals and at x - 13 with two.
            painter.drawText(x + (4 - axis.decimals) * 5 - 23, 20, texts[k]);
        }
        painter.drawText(90, 35, QString::fromStdString(axis.title));
    }
    pixmapLabel5->setPixmap(picture);
    return true;
}

bool Graph::drawYAxis(const GraphAxis& axis)
{
    vertical_ = axis;
    QPixmap picture(pixmapLabel4->size());
    picture.fill(palette().color(QPalette::Window));
    {
        QPainter painter(&picture);
        painter.setFont(font());
        painter.setPen(Qt::black);
        painter.drawLine(35, 20, 35, 20 + axis.length);
        const int spacing = axis.tickSpacing();
        const QStringList texts = axis.labels();
        for (int k = 0; spacing > 0 && k < texts.size(); ++k) {
            // Pixel rows count downwards, so later ticks get smaller y values: with a spacing of
            // 26, tick 2 is at 98.
            const int y = 150 - k * spacing;
            painter.drawLine(31, y, 39, y);
            painter.drawText(10 - 5 * axis.decimals, y - 9, texts[k]);
        }
    }
    pixmapLabel4->setPixmap(picture);
    return true;
}
