#include "Graph.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {
constexpr int leftMargin = 48;
constexpr int bottomMargin = 36;
constexpr int topMargin = 16;
constexpr int rightMargin = 16;
constexpr int tickLength = 4;
constexpr int maximumTicks = 100;

int tickCount(const GraphAxis& axis)
{
    const double span = axis.range - axis.start;
    if (!(axis.step > 0.0) || !std::isfinite(span) || span < 0.0) return 0;
    return std::min(maximumTicks, int(std::floor(span / axis.step + 1e-9)) + 1);
}
}  // namespace

QStringList GraphAxis::labels() const
{
    QStringList out;
    const int n = tickCount(*this);
    for (int i = 0; i < n; ++i) out << QString::number(start + i * step, 'f', decimals);
    return out;
}

Graph::Graph(QWidget* parent) : QWidget(parent) { setObjectName("graph"); }

void Graph::setVerticalAxis(const GraphAxis& axis)
{
    vertical_ = axis;
    update();
}

void Graph::setHorizontalAxis(const GraphAxis& axis)
{
    horizontal_ = axis;
    update();
}

void Graph::drawSegments(const QPolygon& points)
{
    segments_ = points;
    update();
}

QSize Graph::sizeHint() const
{
    return QSize(leftMargin + std::max(horizontal_.length, 200) + rightMargin,
                 topMargin + std::max(vertical_.length, 200) + bottomMargin);
}

void Graph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const QFontMetrics metrics(font());
    const QPoint origin(leftMargin, height() - bottomMargin);

    painter.setPen(palette().color(QPalette::Text));
    // Horizontal axis.
    painter.drawLine(origin, origin + QPoint(horizontal_.length, 0));
    const QStringList across = horizontal_.labels();
    for (int i = 0; i < across.size(); ++i) {
        const double span = horizontal_.range - horizontal_.start;
        const int x = origin.x() + (span > 0 ? int(std::lround(i * horizontal_.step / span * horizontal_.length)) : 0);
        painter.drawLine(x, origin.y(), x, origin.y() + tickLength);
        painter.drawText(x - metrics.horizontalAdvance(across[i]) / 2, origin.y() + tickLength + metrics.ascent(),
                         across[i]);
    }
    painter.drawText(origin.x() + horizontal_.length / 2 - metrics.horizontalAdvance(horizontal_.title) / 2,
                     origin.y() + tickLength + 2 * metrics.height(), horizontal_.title);
    // Vertical axis.
    painter.drawLine(origin, origin - QPoint(0, vertical_.length));
    const QStringList up = vertical_.labels();
    for (int i = 0; i < up.size(); ++i) {
        const double span = vertical_.range - vertical_.start;
        const int y = origin.y() - (span > 0 ? int(std::lround(i * vertical_.step / span * vertical_.length)) : 0);
        painter.drawLine(origin.x() - tickLength, y, origin.x(), y);
        painter.drawText(origin.x() - tickLength - 2 - metrics.horizontalAdvance(up[i]), y + metrics.ascent() / 2, up[i]);
    }
    painter.drawText(2, std::max(metrics.ascent(), origin.y() - vertical_.length - 4), vertical_.title);

    // The segments, the plot's baseline on the horizontal axis.
    painter.setPen(palette().color(QPalette::Highlight));
    for (int i = 0; i + 1 < segments_.size(); i += 2) {
        const QPoint a = segments_[i], b = segments_[i + 1];
        painter.drawLine(origin.x() + a.x(), origin.y() - (plotBaseline - a.y()), origin.x() + b.x(),
                         origin.y() - (plotBaseline - b.y()));
    }
}
