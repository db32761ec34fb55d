/*
 * Checks where an annotation's label may be placed and that drawing it can be undone. saveUnder
 * maps the text position through a callback, keeps the pixels of the label's rectangle and reports
 * the place; restoreUnder paints them back. Both must get the same mapping and the same flag for
 * leaving out the point's lines.
 */
#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationWindow.h"

#include "modeller/model/tests/DocumentFixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// In a 100 by 80 image, negative positions become 0 and inside ones stay, up to 99 and 79. At or
// past the size the label goes 5 pixels inside: column 100 becomes 95.
TEST(AnnotationLabels, DraggedLabelsStayInsideTheImage)
{
    struct Case {
        int column, row, x, y;
    };
    const Case cases[] = {
        {-3, -1, 0, 0},
        {50, 40, 50, 40},
        {99, 79, 99, 79},
        {100, 80, 95, 75},
        {500, 10, 95, 10},
        {96, 76, 96, 76},
    };
    for (const Case& c : cases) {
        const QPoint placed = clampLabelPosition(c.column, c.row, 100, 80);
        EXPECT_EQ(placed, QPoint(c.x, c.y)) << c.column << "," << c.row;
    }
}

QPoint shifted(void*, int column, int row)
{
    return {column + 2, row + 1};
}

TEST(AnnotationLabels, BackgroundUnderTheLabelIsKeptAndPutBack)
{
    ASSERT_NE(documentTestApplication(), nullptr);
    QImage area(200, 200, QImage::Format_RGB32);
    area.fill(Qt::white);
    // A diagonal of changing colours, so a background put back in the wrong place shows up.
    for (int y = 0; y < 200; ++y)
        area.setPixel(y % 200, y, qRgb(y, 0, 0));
    const QImage original = area.copy();

    Annotation annotation;
    AnnotationEnd& end = annotation.end1;
    end.fontName = "Sans";
    end.fontSize = 10;
    end.fontWeight = 50;
    QPainter painter(&area);
    QPoint at(-1, -1);
    // Unset text position: nothing kept.
    end.saveUnder(painter, area, &shifted, nullptr, "valve", true, at);
    EXPECT_TRUE(end.background.isNull());
    EXPECT_EQ(at, QPoint(-1, -1));

    end.setTextPosition(20, 30);
    end.saveUnder(painter, area, &shifted, nullptr, "valve", true, at);
    EXPECT_EQ(at, QPoint(22, 31));
    const QRect plain = end.labelRect(painter, "valve", true);
    EXPECT_EQ(end.background.size(), plain.size());
    // With the point's lines the label is taller, and so is what it keeps.
    const QRect withPoint = end.labelRect(painter, "valve", false);
    EXPECT_GT(withPoint.height(), plain.height());
    end.saveUnder(painter, area, &shifted, nullptr, "valve", false, at);
    EXPECT_EQ(end.background.size(), withPoint.size());

    painter.setPen(Qt::black);
    painter.drawText(QRect(at, withPoint.size()), Qt::AlignLeft | Qt::AlignTop, "valve");
    painter.fillRect(QRect(at, withPoint.size()), Qt::blue);
    end.restoreUnder(painter, &shifted, nullptr, "valve", false);
    // Painting has to be finished before the image is compared.
    painter.end();
    EXPECT_EQ(area, original);
}

}
