/*
 * Paints the 12-pixel pictures of the list rows, holds them in one table and picks the pixmap for
 * a row's kind and state. setupListViewPixmaps fills the table in two passes, first the base
 * pictures and then ten state variants of each, because the variants draw some of the bases as
 * marks. For a row, chooseListIcon joins the picture from listIconBase with the state from
 * listIconVariant and looks the pair up without painting. The table owns its pixmaps, so pointers
 * handed out die with freeListViewPixmaps or a second setup. Traffic-light lamps and check boxes
 * live outside the table, with lifetimes of their own.
 */
#include "ListViewIcons.h"

#include "RunLog.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>

#include <array>
#include <memory>

// Stays 0 until setupListViewPixmaps sets it; createModifiedPixmap then falls back to side, so it
// does not make a zero-sized pixmap.
int listIconSize = 0;

namespace {

// The drawing code below uses literal coordinates from 0 to 11 on this grid, so changing the value
// alone does not rescale the shapes.
constexpr int side = 12;

// drawShape uses main for the pen and second for the fill.
struct Colours {
    QColor main, second;
};
const Colours objectSet{QColor(34, 139, 34), QColor(60, 179, 113)};  // forest and medium sea green
const Colours groupSet{QColor(0, 0, 255), QColor(100, 149, 237)};    // blue and cornflower blue

// Shapes that exist in both colour sets, in table order: set g of shape s is
// picture 2 * s + g.
enum Shape {
    shQuestion,
    shDishedEnd,
    shCone,
    shSphere,
    shFlange,
    shBend,
    shPipe,
    shPlane,
    shPlanePlan,
    shCSection,
    shISection,
    shLSection,
    shTSection,
    shHollowSquare,
    shStar,
    shMesh,
    shArrowHead,
    // Counts the shapes above, 17 of them, and so fixes where the unpaired pictures begin. A new
    // shape has to go before it and moves all later picture numbers up by two.
    shapeCount
};
// Pictures after the paired shapes (34 of them).
enum Single {
    // The first number after the pairs, 2 * 17 = 34. The entries below are numbered by position
    // alone, so their order is part of the table layout.
    picGroupQuestion = 2 * shapeCount,
    picPipework,
    picVessel,
    picStructure,
    picCollection,
    picPipeFlow,
    picDefaultSquare,
    picBluePointRays,
    picCloudSingle,
    picGlobe,
    picCamera,
    picBlankWhite,
    picScanner,
    picLandscape,
    picPlanDrawing,
    picLineCrosses,
    picBlueCross,
    picRingPair,
    picChequerBW,
    picChequerWB,
    picRoundTarget,
    picBowTie,
    // The five split discs must stay together and in this order, because listIconBase reaches them
    // by adding kind - 121 to the first one.
    picSplitRed,
    picSplitBlue,
    picSplitOlive,
    picSplitGreen,
    picSplitBlack,
    picGreyCrossHair,
    picGreenChequer,
    picEmpty,
    picBlueDiscFrame,
    picRedPointRays,
    picOffMarkSingle,
    picTickSingle,
    picCrossSingle,
    picExclamationSingle
};
// Ties the positions counted here to the fixed numbers in the header. One more shape would move
// picDefaultSquare from 40 to 42 and stop the build. Tick and cross need no check of their own:
// they are the two entries between the off mark at 66 and the exclamation mark at 69.
static_assert(int(picDefaultSquare) == int(picDefault) && int(picCloudSingle) == int(picCloud) &&
              int(picOffMarkSingle) == int(picOffMark) && int(picExclamationSingle) == int(picExclamation) &&
              int(picExclamationSingle) + 1 == int(picSurveyRed));

// Paints on a 12 by 12 surface that the caller has already filled. The painter's pen, brush and
// perhaps font are left changed, so a caller that draws on top has to set its own. With a 1-pixel
// pen drawRect covers one pixel more than its width and height: (0, 3, 11, 5) reaches columns 0 to
// 11 and rows 3 to 8.
void drawShape(QPainter& p, Shape shape, const Colours& c)
{
    p.setPen(QPen(c.main, 1));
    p.setBrush(c.second);
    switch (shape) {
    case shQuestion: {
        QFont f = p.font();
        // The size is given in pixels rather than points, so the glyph fits the 12-pixel cell
        // whatever the screen resolution.
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, side, side), Qt::AlignCenter, "?");
        break;
    }
    // Qt counts arc angles in sixteenths of a degree. The ellipse is 16 high from y = 2, so its
    // upper half ends at y = 10 and the dome fits, although the full rectangle would run off the
    // picture.
    case shDishedEnd: p.drawChord(QRect(1, 2, 10, 16), 0, 180 * 16); break;
    case shCone: p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(8, 1), QPoint(11, 10), QPoint(0, 10)})); break;
    case shSphere: p.drawEllipse(QRect(1, 1, 9, 9)); break;
    case shFlange:
        p.drawRect(1, 0, 3, 11);
        p.drawRect(4, 3, 7, 5);
        break;
    // Runs along the inner edge of the elbow to its lower end, then back along the outer edge. The
    // two curves have different control points, (7, 4) and (11, 0), which keeps the pipe about 4
    // pixels wide round the corner.
    case shBend: {
        QPainterPath path;
        path.moveTo(0, 4);
        path.lineTo(4, 4);
        path.quadTo(7, 4, 7, 11);
        path.lineTo(11, 11);
        path.quadTo(11, 0, 4, 0);
        path.lineTo(0, 0);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case shPipe: p.drawRect(0, 3, 11, 5); break;
    case shPlane: p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(11, 1), QPoint(8, 10), QPoint(0, 10)})); break;
    case shPlanePlan:
        p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(11, 1), QPoint(8, 10), QPoint(0, 10)}));
        // The outline and fill are finished with the set's colours before the pen turns black for
        // the two inner lines.
        p.setPen(Qt::black);
        p.drawLine(3, 4, 8, 4);
        p.drawLine(2, 7, 7, 7);
        break;
    case shCSection:
        p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(10, 1), QPoint(10, 3), QPoint(4, 3),
                                QPoint(4, 8), QPoint(10, 8), QPoint(10, 10), QPoint(1, 10)}));
        break;
    case shISection:
        p.drawRect(1, 0, 9, 2);
        p.drawRect(4, 2, 3, 7);
        p.drawRect(1, 9, 9, 2);
        break;
    case shLSection:
        p.drawPolygon(QPolygon({QPoint(1, 0), QPoint(4, 0), QPoint(4, 8), QPoint(11, 8),
                                QPoint(11, 11), QPoint(1, 11)}));
        break;
    case shTSection:
        p.drawRect(0, 0, 11, 3);
        p.drawRect(4, 3, 3, 8);
        break;
    case shHollowSquare:
        // Drops the fill and thickens the pen, so the second colour of the set plays no part here.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c.main, 2));
        p.drawRect(2, 2, 8, 8);
        break;
    case shStar: {
        QPolygon star;
        // Ten corners, 36 degrees apart, alternate between the outer radius 5.5 and the inner
        // radius 2.5. The start at -90 degrees is the top, because y grows downwards. The cast
        // cuts towards zero: k = 0 gives (6, 6 - 5) = (6, 1) and k = 1 gives (6 + 1, 6 - 2) = (7,
        // 4).
        for (int k = 0; k < 10; ++k) {
            const double r = (k % 2) ? 2.5 : 5.5;
            const double a = -3.14159265 / 2 + k * 3.14159265 / 5;
            star << QPoint(6 + int(r * std::cos(a)), 6 + int(r * std::sin(a)));
        }
        p.drawPolygon(star);
        break;
    }
    case shMesh:
        p.setBrush(Qt::NoBrush);
        // k takes the values 0, 4 and 8, which gives three lines in both directions; the single
        // diagonal follows after the loop.
        for (int k = 0; k <= 11; k += 4) {
            p.drawLine(k, 0, k, 11);
            p.drawLine(0, k, 11, k);
        }
        p.drawLine(0, 11, 11, 0);
        break;
    case shArrowHead:
        // Replaces both colours of the set, so pictures 32 and 33 look the same.
        p.setPen(Qt::darkGray);
        p.setBrush(Qt::gray);
        p.drawPolygon(QPolygon({QPoint(0, 0), QPoint(11, 6), QPoint(0, 11), QPoint(4, 6)}));
        break;
    // Not a picture; drawn passes numbers below 34 here, so the shape is at most 16. The case
    // keeps the switch complete over the enumeration.
    case shapeCount: break;
    }
}

void chequer(QPainter& p, const QColor& a, const QColor& b)
{
    // The pies are filled without a pen, otherwise their straight sides would show as lines inside
    // the disc. Their start angle and span are in sixteenths of a degree.
    p.setPen(Qt::NoPen);
    for (int q = 0; q < 4; ++q) {
        p.setBrush((q == 0 || q == 3) ? a : b);
        p.drawPie(QRect(0, 0, 11, 11), q * 90 * 16, 90 * 16);
    }
    // The rim is stroked last, and without a brush, so that it lies over the pies and does not
    // cover them.
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(0, 0, 11, 11));
}

void rays(QPainter& p, const QColor& colour)
{
    p.setPen(colour);
    p.drawLine(6, 0, 6, 11);
    p.drawLine(0, 6, 11, 6);
    p.drawLine(1, 1, 10, 10);
    p.drawLine(1, 10, 10, 1);
    // The centre disc comes after the lines and hides the point where they cross.
    p.setBrush(colour);
    p.drawEllipse(QRect(4, 4, 4, 4));
}

void splitDisc(QPainter& p, const QColor& colour)
{
    p.setPen(Qt::black);
    p.setBrush(colour);
    // Angles run anticlockwise from three o'clock, so 90 degrees plus a span of 180 is the left
    // half. The white half starts at 270 and passes through 0 to 90, the right half. The black pen
    // also draws the dividing line.
    p.drawPie(QRect(0, 0, 11, 11), 90 * 16, 180 * 16);
    p.setBrush(Qt::white);
    p.drawPie(QRect(0, 0, 11, 11), 270 * 16, 180 * 16);
}

// Handles picture numbers from 34 up. A number without a case draws nothing and leaves the image
// transparent.
void drawSingle(QPainter& p, int picture)
{
    const QColor slate(112, 128, 144);
    switch (picture) {
    case picGroupQuestion:
    // Both pictures share the tree with two boxes; the question mark is added afterwards so that
    // it lies on top of them.
    case picCollection:
        p.setPen(QColor(0, 0, 255));
        p.drawLine(2, 1, 2, 10);
        p.drawLine(2, 4, 6, 4);
        p.drawLine(2, 9, 6, 9);
        p.fillRect(6, 2, 4, 4, QColor(100, 149, 237));
        p.fillRect(6, 7, 4, 4, QColor(100, 149, 237));
        if (picture == picGroupQuestion) {
            p.setPen(Qt::red);
            p.drawText(QRect(5, 0, 7, 12), Qt::AlignCenter, "?");
        }
        break;
    case picPipework:
        // Reuses the paired pipe in the group colours and lays a band across it. fillRect takes no
        // pen and covers exactly the given size, here columns 5 and 6.
        drawShape(p, shPipe, groupSet);
        p.fillRect(5, 1, 2, 10, QColor(0, 0, 255));
        break;
    case picVessel:
        p.setPen(QColor(0, 0, 255));
        p.setBrush(QColor(100, 149, 237));
        p.drawRoundedRect(2, 0, 7, 11, 3, 3);
        break;
    case picStructure: drawShape(p, shISection, groupSet); break;
    case picPipeFlow:
        drawShape(p, shPipe, groupSet);
        // drawShape leaves its own pen behind, so the white one for the flow arrow has to be set
        // after that call.
        p.setPen(Qt::white);
        p.drawLine(2, 5, 9, 5);
        p.drawLine(7, 3, 9, 5);
        p.drawLine(7, 7, 9, 5);
        break;
    case picDefaultSquare:
        p.setPen(Qt::darkGray);
        p.setBrush(Qt::lightGray);
        p.drawRect(1, 1, 9, 9);
        break;
    case picBluePointRays: rays(p, QColor(0, 0, 255)); break;
    case picRedPointRays: rays(p, QColor(255, 0, 0)); break;
    case picCloudSingle:
        p.setPen(Qt::gray);
        p.setBrush(Qt::white);
        // The three discs overlap, and the later ones cover part of the outlines of the earlier
        // ones.
        p.drawEllipse(QRect(0, 4, 6, 6));
        p.drawEllipse(QRect(3, 1, 6, 7));
        p.drawEllipse(QRect(6, 4, 5, 6));
        break;
    case picGlobe:
        p.setPen(QColor(0, 0, 128));
        p.setBrush(QColor(100, 149, 237));
        p.drawEllipse(QRect(0, 0, 11, 11));
        p.drawEllipse(QRect(3, 0, 5, 11));
        p.drawLine(0, 5, 11, 5);
        break;
    case picCamera:
        p.setPen(Qt::black);
        p.setBrush(Qt::darkGray);
        p.drawRect(0, 3, 11, 7);
        p.drawRect(3, 1, 4, 2);
        p.setBrush(Qt::white);
        p.drawEllipse(QRect(3, 4, 5, 5));
        break;
    case picBlankWhite:
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(0, 0, 11, 11);
        break;
    case picScanner:
        p.setPen(Qt::black);
        p.setBrush(Qt::darkGray);
        p.drawRect(3, 0, 5, 7);
        p.drawLine(5, 7, 1, 11);
        p.drawLine(6, 7, 10, 11);
        p.fillRect(4, 2, 3, 2, Qt::red);
        break;
    case picLandscape:
        // Painted from back to front: the sky fills the whole cell, then come the hills and last
        // the sun.
        p.fillRect(0, 0, 12, 12, QColor(135, 206, 235));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(34, 139, 34));
        p.drawPolygon(QPolygon({QPoint(0, 11), QPoint(4, 4), QPoint(7, 8), QPoint(9, 6), QPoint(11, 11)}));
        p.setBrush(Qt::yellow);
        p.drawEllipse(QRect(8, 1, 3, 3));
        break;
    case picPlanDrawing:
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(0, 0, 11, 11);
        p.setPen(QColor(0, 0, 255));
        p.drawLine(2, 3, 9, 3);
        p.drawLine(2, 3, 2, 9);
        p.drawLine(2, 9, 9, 9);
        p.drawLine(6, 3, 6, 9);
        break;
    case picLineCrosses:
    case picBlueCross: {
        p.setPen(QColor(0, 0, 255));
        // Draws a small cross reaching two pixels from its centre. The centres (2, 9) and (9, 2)
        // therefore stay within 0 to 11 on both axes.
        auto cross = [&](int x, int y) {
            p.drawLine(x - 2, y - 2, x + 2, y + 2);
            p.drawLine(x - 2, y + 2, x + 2, y - 2);
        };
        if (picture == picBlueCross) {
            // This variant uses neither the 1-pixel pen set above nor the cross helper, but one
            // large cross with a thicker pen.
            p.setPen(QPen(QColor(0, 0, 255), 2));
            p.drawLine(1, 1, 10, 10);
            p.drawLine(1, 10, 10, 1);
        } else {
            cross(2, 9);
            cross(9, 2);
            p.drawLine(2, 9, 9, 2);
        }
        break;
    }
    case picRingPair:
        p.setPen(QPen(QColor(0, 0, 255), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRect(0, 3, 6, 6));
        p.drawEllipse(QRect(5, 3, 6, 6));
        break;
    case picChequerBW: chequer(p, Qt::black, Qt::white); break;
    case picChequerWB: chequer(p, Qt::white, Qt::black); break;
    case picGreenChequer: chequer(p, QColor(0, 160, 0), Qt::white); break;
    case picRoundTarget:
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawEllipse(QRect(0, 0, 11, 11));
        p.setBrush(Qt::black);
        p.drawEllipse(QRect(3, 3, 5, 5));
        break;
    case picBowTie:
        p.setPen(Qt::black);
        p.setBrush(Qt::black);
        // The corner order makes the outline cross itself in the middle, which gives a left and a
        // right triangle. Listing the corners round the edge would give a full square.
        p.drawPolygon(QPolygon({QPoint(0, 0), QPoint(11, 11), QPoint(11, 0), QPoint(0, 11)}));
        break;
    case picSplitRed: splitDisc(p, Qt::red); break;
    case picSplitBlue: splitDisc(p, Qt::blue); break;
    case picSplitOlive: splitDisc(p, QColor(0x80, 0x80, 0x00)); break;
    case picSplitGreen: splitDisc(p, Qt::green); break;
    case picSplitBlack: splitDisc(p, Qt::black); break;
    case picGreyCrossHair:
        p.setPen(Qt::gray);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRect(1, 1, 9, 9));
        p.drawLine(6, 0, 6, 11);
        p.drawLine(0, 6, 11, 6);
        break;
    // Nothing is painted, so after composed the icon is a plain square of the list background.
    case picEmpty: break;
    case picBlueDiscFrame:
        p.setPen(Qt::black);
        p.setBrush(Qt::blue);
        p.drawEllipse(QRect(0, 0, 11, 11));
        break;
    case picOffMarkSingle:
        p.setPen(Qt::black);
        p.drawPolyline(QPolygon({QPoint(1, 3), QPoint(5, 3), QPoint(2, 8), QPoint(7, 8)}));
        p.setPen(slate);
        p.drawPolyline(QPolygon({QPoint(2, 4), QPoint(6, 4), QPoint(3, 9), QPoint(8, 9)}));
        break;
    case picTickSingle:
        p.setPen(QPen(Qt::red, 2));
        p.drawPolyline(QPolygon({QPoint(1, 6), QPoint(4, 9), QPoint(10, 2)}));
        break;
    case picCrossSingle:
        // The slate strokes lie one pixel right and down and come first, so the black cross covers
        // them and they show as a shadow.
        p.setPen(QPen(slate, 2));
        p.drawLine(3, 3, 10, 10);
        p.drawLine(3, 10, 10, 3);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(2, 2, 9, 9);
        p.drawLine(2, 9, 9, 2);
        break;
    case picExclamationSingle:
        p.fillRect(5, 0, 2, 8, Qt::red);
        p.fillRect(5, 9, 2, 2, Qt::red);
        break;
    default: break;
    }
}

// Both arrays are indexed by picture number; the second index of variants is the value from
// listIconVariant, 0 to 9. An entry of variants stays null if it could not be built.
struct IconTable {
    std::array<std::unique_ptr<QPixmap>, listPictureCount> bases;
    std::array<std::array<std::unique_ptr<QPixmap>, 10>, listPictureCount> variants;
};
// A null table means that setup has not run or that the icons were freed; the lookup functions
// then return null.
std::unique_ptr<IconTable> table;

// Slot (which - 1) * 3 + status, so the first three lamps belong to which = 1 and the last three
// to which = 2.
std::array<std::unique_ptr<QPixmap>, 6> lamps;

// Lays a picture with transparent parts over a solid background. The fill has to come first, since
// a new pixmap has undefined contents.
QPixmap composed(const QImage& picture, const QColor& background)
{
    QPixmap out(side, side);
    out.fill(background);
    QPainter p(&out);
    p.drawImage(0, 0, picture);
    return out;
}

QImage drawn(int picture)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so without this fill the untouched pixels would be
    // random.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Below 34 the half of the number is the shape and the remainder the colour set: picture 13 is
    // shape 6, the pipe, in the group colours, and picture 12 the same pipe in the object colours.
    if (picture < 2 * shapeCount)
        drawShape(p, static_cast<Shape>(picture / 2), (picture % 2) ? groupSet : objectSet);
    else
        drawSingle(p, picture);
    return image;
}

// Loads an embedded picture and stretches it to the icon size without keeping its proportions. If
// loading fails, the result is a null image, from which composed makes a plain background square;
// setup goes on.
QImage surveyMarker(const char* name)
{
    QImage image(QString(":/pictures/") + name);
    if (image.isNull())
        runLog << "GenericListView::setupPixmaps ==> missing embedded picture " << name << std::endl;
    return image.isNull() ? QImage() : image.scaled(side, side);
}

// Tells whether a row that is not on keeps its plain picture instead of getting the off mark. The
// kinds are 22 and those from 100 up that have a case in listIconBase, where the picture does not
// depend on the icon set. A new kind of that sort needs an entry in both places.
bool overridesIcon(int kind)
{
    switch (kind) {
    case 22:
    case 100:
    case 102:
    case 103:
    case 104:
    case 106:
    case 107:
    case 108:
    case 110:
    case 111:
    case 112:
    case 113:
    case 114:
    case 115:
    case 116:
    case 120:
    case 121:
    case 122:
    case 123:
    case 124:
    case 125:
    case 126:
    case 128:
    case 130:
    case 131:
    case 132:
    case 133:
    case 134:
    case 136:
    case 140:
    case 141:
    case 142:
    case 150:
    case 151:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Index 0 is the plain picture, 1 to 4 add off mark, tick, cross or exclamation mark to its right,
// and 5 to 9 repeat this with a red frame and stroke. On failure out is left as it was.
bool createModifiedPixmap(QPixmap& out, const QPixmap* base, int index)
{
    if (!base) {
        runLog << "EntityListViewItem::createModifiedPixmap ==> basePixmap is NULL ptr !!" << std::endl;
        return false;
    }
    if (base->isNull()) {
        runLog << "EntityListViewItem::createModifiedPixmap 1 ==> modifiedPixmap is NULL !!" << std::endl;
        return false;
    }
    const int size = listIconSize > 0 ? listIconSize : side;
    // Variants with a mark are twice as wide, 24 by 12, while 0 and 5 remain single. Code that
    // lays out rows has to take the width from the pixmap.
    const bool wide = index != 0 && index != 5;
    out = QPixmap(wide ? 2 * size : size, size);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, *base);
    // Frame and stroke are sized by the picture and not by the whole pixmap, so they cross out the
    // picture and not the mark beside it.
    if (index >= 5) {
        p.setPen(QPen(Qt::red, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(0, 0), QPoint(size - 1, size - 2)));
        p.drawLine(0, size - 1, size - 1, 0);
    }
    // The remainder drops the red-frame part: index 7 gives 2, the tick. Without a table the mark
    // is left out, but the pixmap keeps its double width.
    const int mark = index % 5;
    if (mark >= 1 && mark <= 4 && table) {
        // Slot 0 is a filler that lets mark serve directly as the index; the condition above keeps
        // it from being read.
        static const int marks[] = {0, picOffMark, picTick, picCross, picExclamation};
        const QPixmap* overlay = table->bases[static_cast<std::size_t>(marks[mark])].get();
        if (overlay)
            p.drawPixmap(size, 0, *overlay);
    }
    return true;
}

// Can be called again, for instance with another background. That replaces the whole table, so
// pointers obtained earlier must be dropped first.
bool setupListViewPixmaps(const QColor& background)
{
    // Size and table have to be in place before the variants are made, because
    // createModifiedPixmap reads both.
    listIconSize = side;
    table = std::make_unique<IconTable>();
    for (int k = 0; k < listPictureCount; ++k) {
        QImage picture;
        if (k == picSurveyRed)
            picture = surveyMarker("Survey Red 12 n p.png");
        else if (k == picSurveyBlue)
            picture = surveyMarker("Survey Blue 12 n p.png");
        else
            picture = drawn(k);
        // The marks keep their transparency: they are drawn over other pictures.
        const bool mark = k >= picOffMark && k <= picExclamation;
        table->bases[static_cast<std::size_t>(k)] =
            std::make_unique<QPixmap>(mark ? QPixmap::fromImage(picture) : composed(picture, background));
    }
    bool ok = true;
    // A separate pass, since variants of picture 0 already need the marks stored at 66 to 69.
    for (int k = 0; k < listPictureCount; ++k) {
        auto& set = table->variants[static_cast<std::size_t>(k)];
        for (int v = 0; v < 10; ++v) {
            auto variant = std::make_unique<QPixmap>();
            if (!createModifiedPixmap(*variant, table->bases[static_cast<std::size_t>(k)].get(), v)) {
                // Leaves the remaining variants of this picture null but carries on with the other
                // pictures.
                ok = false;
                break;
            }
            set[static_cast<std::size_t>(v)] = std::move(variant);
        }
    }
    if (!ok)
        runLog << "GenericListView::setupPixmaps ==> problems setting up pixmaps !!" << std::endl;
    return ok;
}

bool listViewPixmapsReady() { return table != nullptr; }

void freeListViewPixmaps() { table.reset(); }

// The pixmap still belongs to the table. An out-of-range number gives null rather than an invalid
// access.
const QPixmap* listBasePixmap(int picture)
{
    if (!table || picture < 0 || picture >= listPictureCount)
        return nullptr;
    return table->bases[static_cast<std::size_t>(picture)].get();
}

// Icon set 1 selects the object colours and any other value the group colours. Kind 7 therefore
// gives 12 for set 1 and 13 otherwise. alternateIcon matters for kind 9 alone, and groupCategory
// for kind 20 outside set 1.
int listIconBase(int kind, int iconSet, bool alternateIcon, int groupCategory)
{
    const int g = iconSet == 1 ? 0 : 1;
    auto pair = [g](Shape s) { return 2 * s + g; };
    switch (kind) {
    case 1: return pair(shQuestion);
    case 2: return pair(shDishedEnd);
    case 3: return pair(shCone);
    case 4: return pair(shSphere);
    case 5: return pair(shFlange);
    case 6: return pair(shBend);
    case 7:
    case 35: return pair(shPipe);
    case 8: return g == 0 ? int(picBluePointRays) : int(picDefault);
    case 9: return pair(alternateIcon ? shPlanePlan : shPlane);
    case 10:
    case 33: return pair(shCSection);
    case 11:
    case 31:
    case 32: return pair(shISection);
    case 12:
    case 34: return pair(shLSection);
    case 13: return pair(shTSection);
    case 14: return pair(shHollowSquare);
    case 15: return pair(shStar);
    case 20:
        if (g == 0)
            return picDefault;
        switch (groupCategory) {
        case 0: return picGroupQuestion;
        case 1: return picPipework;
        case 2: return picVessel;
        case 3: return picStructure;
        case 4: return picCollection;
        default: return picDefault;
        }
    case 21: return g == 0 ? int(picDefault) : int(picPipeFlow);
    case 22: return picCloud;
    case 24:
    case 25: return pair(shMesh);
    case 27: return pair(shArrowHead);
    case 100: return picGlobe;
    case 102:
    case 113: return picCamera;
    case 103: return picBlankWhite;
    case 104: return picDefault;
    case 106: return picScanner;
    case 107: return picLandscape;
    case 108: return picPlanDrawing;
    case 110: return picLineCrosses;
    case 111: return picBlueCross;
    case 112: return picRingPair;
    case 114: return picChequerBW;
    case 115: return picChequerWB;
    case 116: return picRoundTarget;
    case 120: return picBowTie;
    case 121:
    case 122:
    case 123:
    case 124:
    // Maps 121 to 125 onto the five split discs by offset; kind 123 gives picSplitRed + 2, the
    // olive one.
    case 125: return picSplitRed + (kind - 121);
    case 126: return picGreyCrossHair;
    case 128: return picGreenChequer;
    case 130:
    case 131:
    case 132:
    case 133:
    case 134:
    case 136: return picEmpty;
    case 140: return picSurveyRed;
    case 141: return picSurveyBlue;
    case 142: return picBlueDiscFrame;
    case 150: return picRedPointRays;
    case 151: return picBluePointRays;
    default: return (kind >= 1 && kind <= 35) ? picDefault : picDefault;
    }
}

// The tests run in order of priority, so a row with both a warning and an acceptance shows the
// warning. A disabled row with a warning gives 4 + 5 = 9; a row of kind 2 that is enabled and live
// but not on gives 1.
int listIconVariant(int kind, bool enabled, bool on, bool warning, bool accepted, bool rejected, bool live)
{
    int index;
    if (warning)
        index = 4;
    else if (accepted)
        index = 2;
    else if (rejected)
        index = 3;
    else if (enabled && on)
        index = 0;
    else
        index = overridesIcon(kind) ? 0 : 1;
    // Independent of the mark chosen above, so a fixed-icon kind that is disabled gets 5, the red
    // frame without a mark.
    if (!(enabled && live))
        index += 5;
    return index;
}

const QPixmap* chooseListIcon(int kind, int iconSet, bool enabled, bool on, bool warning, bool accepted,
                              bool rejected, bool alternateIcon, bool live, int groupCategory)
{
    if (!table)
        return nullptr;
    const int base = listIconBase(kind, iconSet, alternateIcon, groupCategory);
    const int variant = listIconVariant(kind, enabled, on, warning, accepted, rejected, live);
    // Neither index is checked here, so listIconBase has to return a number below 72 and
    // listIconVariant one from 0 to 9. The result can still be null if that variant could not be
    // built.
    return table->variants[static_cast<std::size_t>(base)][static_cast<std::size_t>(variant)].get();
}

// Does not use the table, so it also works before setup. The first call makes the pixmap and
// therefore needs a running GUI application.
const QPixmap& fallbackListIcon()
{
    // Kept for the life of the process (never destroyed after the application).
    static const QPixmap* square = [] {
        auto* p = new QPixmap(side, side);
        p->fill(Qt::blue);
        return p;
    }();
    return *square;
}

void createTrafficLightPixmaps()
{
    static const QColor colours[3] = {QColor(0x00, 0xc0, 0x00), QColor(0xc0, 0xc0, 0x00), QColor(0xff, 0x00, 0x00)};
    for (int k = 0; k < 6; ++k) {
        // Lamps that exist are kept, so a repeated call leaves pointers from trafficLightPixmap
        // valid.
        if (lamps[static_cast<std::size_t>(k)])
            continue;
        auto lamp = std::make_unique<QPixmap>(16, 16);
        lamp->fill(Qt::transparent);
        QPainter p(lamp.get());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(colours[k % 3].darker(150));
        // k % 3 picks the colour, in the order of the status values; the rim is a darker and the
        // highlight below a lighter shade of it.
        p.setBrush(colours[k % 3]);
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(colours[k % 3].lighter(170));
        p.drawEllipse(QRectF(5.5, 5.5, 3, 3));
        // Painting is finished before the lamp passes into the array.
        p.end();
        lamps[static_cast<std::size_t>(k)] = std::move(lamp);
    }
}

void freeTrafficLightPixmaps()
{
    for (auto& lamp : lamps)
        lamp.reset();
}

// For example which = 2 and status = 1 reads slot 4, the second amber lamp. The result is also
// null before the lamps are created or after they are freed.
const QPixmap* trafficLightPixmap(int which, int status)
{
    if ((which != 1 && which != 2) || status < 0 || status > 2)
        return nullptr;
    return lamps[static_cast<std::size_t>((which - 1) * 3 + status)].get();
}

const QPixmap& rowCheckBoxPixmap(bool loaded, bool on)
{
    // Kept for the life of the process (never destroyed after the application).
    static QPixmap* boxes[4] = {};
    // A reference to the slot, so the pixmap made below is stored for later calls. Slot 3 is
    // loaded and on, slot 0 neither.
    QPixmap*& box = boxes[(loaded ? 2 : 0) + (on ? 1 : 0)];
    if (!box) {
        box = new QPixmap(11, 11);
        box->fill(loaded ? QColor(0x00, 0xff, 0x00) : QColor(Qt::white));
        QPainter p(box);
        p.setPen(Qt::black);
        // With the 1-pixel pen this outline covers 0 to 10, exactly the edge of the 11-pixel box.
        p.drawRect(0, 0, 10, 10);
        if (on)
            p.drawPolyline(QPolygon({QPoint(2, 5), QPoint(4, 8), QPoint(8, 2)}));
    }
    return *box;
}
