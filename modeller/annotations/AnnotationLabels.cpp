/*
 * Formats the position shown in a label, measures the label, and keeps the pixels beneath it so
 * that it can be taken off the image again. saveUnder has to run before the label is drawn, and
 * restoreUnder needs the same text, flag and font, since both work out the rectangle afresh.
 */
#include "Annotation.h"
#include "AnnotationWindow.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdio>

std::string AnnotationWindow::formatPosition(const Vector& position)
{
    char text[160];
    std::snprintf(text, sizeof text, "X: %.3f<br>Y: %.3f<br>Z: %.3f", position.x, position.y, position.z);
    return text;
}

std::string AnnotationEnd::pointText() const
{
    // Stands in when the end has no owner or the owner has no window, so the text can be made
    // either way.
    AnnotationWindow plain;
    AnnotationWindow* window = owner ? owner->window : nullptr;
    return window ? window->formatPosition(point) : plain.formatPosition(point);
}

namespace {
QString labelText(const AnnotationEnd& end, const std::string& text, bool withoutPoint)
{
    QString label = QString::fromStdString(text);
    if (!withoutPoint) {
        // The read-out's line breaks become the label's lines.
        QString point = QString::fromStdString(end.pointText());
        point.replace("<br>", "\n");
        label += "\n" + point;
    }
    return label;
}
}

QRect AnnotationEnd::labelRect(QPainter& painter, const std::string& text, bool withoutPoint) const
{
    QFont font(QString::fromStdString(fontName));
    // Qt takes only point sizes above zero, so a size of 0 leaves the font's default; likewise a
    // weight of 0 is raised to 1 below.
    if (fontSize > 0)
        font.setPointSize(fontSize);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(fontWeight, 1, 1000)));
    font.setItalic(fontItalic);
    // The metrics are those of the painter's current font, so it is set first, and the painter
    // keeps it afterwards.
    painter.setFont(font);
    return painter.fontMetrics().boundingRect(QRect(textColumn, textRow, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                                              labelText(*this, text, withoutPoint));
}

void AnnotationEnd::saveUnder(QPainter& painter, const QImage& drawingArea, ImageToView imageToView, void* view,
                              const std::string& text, bool withoutPoint, QPoint& viewPosition)
{
    // A position of 0, 0 means the label is not placed; viewPosition and the earlier background
    // stay untouched.
    if (textColumn == 0 && textRow == 0)
        return;
    viewPosition = imageToView ? imageToView(view, textColumn, textRow) : QPoint(textColumn, textRow);
    const QRect rect = labelRect(painter, text, withoutPoint);
    background = drawingArea.copy(QRect(viewPosition, QSize(rect.width(), rect.height())));
}

void AnnotationEnd::restoreUnder(QPainter& painter, ImageToView imageToView, void* view, const std::string& text,
                                 bool withoutPoint)
{
    if (background.isNull())
        return;
    const QPoint viewPosition = imageToView ? imageToView(view, textColumn, textRow) : QPoint(textColumn, textRow);
    const QRect rect = labelRect(painter, text, withoutPoint);
    painter.drawImage(viewPosition, background, QRect(0, 0, rect.width(), rect.height()));
}

QPoint clampLabelPosition(int column, int row, int imageWidth, int imageHeight)
{
    // With a width of 100, -3 becomes 0, 99 stays, and 120 becomes 95, a little inside the edge.
    auto clamp = [](int value, int size) {
        if (value < 0)
            return 0;
        if (value > size - 1)
            return size - 5;
        return value;
    };
    return {clamp(column, imageWidth), clamp(row, imageHeight)};
}
