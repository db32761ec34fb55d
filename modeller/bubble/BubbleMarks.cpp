// Marks of the modelling bubble view that follow a measurement or go over
// the model overlay: the polyline of a measuring run's clicked way points,
// drawn by exclusive-or so that drawing it again takes it away, and the
// targets drawn with GL while the overlay paints the picture.

#include "modeller/bubble/BubbleViewer.h"

#include "modeller/view3d/MeasuringRecords.h"
#include "scan/bubbles/BubbleStore.h"
#include "scan/images/WZCImage.h"
#include "scan/targets/TargetPos.h"

#include <QFont>
#include <QOpenGLContext>
#include <QPainter>
#include <QStringList>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// A way point's viewer when its frame is one of the open bubble viewers
// (the record is shared with the other windows of the model, whose way
// points carry frames of their own).
BubbleViewer* bubbleViewerOf(const WayPoint* w)
{
    if (!w || !w->frame) return nullptr;
    for (bool mode : {false, true})
        for (BubbleViewer* v : BubbleViewer::viewersOfMode(mode))
            if (v == w->frame) return v;
    return nullptr;
}

}  // namespace

bool PlastorBubbleView::drawMeasuringPolyline(QPainter* painter, MeasuringLineDataT* record, const QString& name,
                                              bool selected, int kind, bool erase, bool stop)
{
    if (!record) return false;
    const bool gl = isModelOverlayPainting();
    // GL lines need the overlay's context; the painter form needs a painter.
    if (gl ? QOpenGLContext::currentContext() == nullptr : painter == nullptr) return false;
    if (erase) {
        if (painter) {
            painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter->setPen(QColor(255, 255, 255));
        }
        if (!record->selectWayPoint(2)) return false;
        if (record->getViewFlag() && !record->erasePass) {
            // Drawing the polyline shown again takes it away.
            record->erasePass = true;
            drawMeasuringPolyline(painter, record, name, selected, kind, true, false);
            record->erasePass = false;
            record->setViewFlag(false);
        }
        if (stop) return true;
    } else if (painter) {
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (selected)
            painter->setPen(QColor(255, 255, 0));
        else if (kind == 0)
            painter->setPen(QColor(255, 0, 0));
        else if (kind == 1)
            painter->setPen(QColor(0, 255, 0));
    }

    BubbleViewer* here = owningViewer();
    BubbleStore* bubble = getStore();
    // A way point picked in another viewer is first carried into this
    // viewer's bubble.
    auto place = [&](const WayPoint* w, int& x, int& y) {
        int column = w->x, row = w->y;
        BubbleViewer* from = bubbleViewerOf(w);
        if (from && here && from != here) from->mapPixelFrom(here, column, row);
        if (isFlatView()) return bubblePixelToWindow(column, row, x, y);
        Vector direction;
        if (!bubble || !bubble->pixelToDirection(column, row, direction)) return false;
        x = y = -1;
        get3DLocationInBubble(direction, x, y);
        return !(x == -1 && y == -1);
    };

    Node<WayPoint>* node = record->wayPoints.head;
    if (!node) return false;
    int x0 = -1, y0 = -1;
    bool placed = place(node->element, x0, y0);
    // The erase pass goes over the line where it was drawn: its start is the
    // one kept from that drawing.
    if (record->getViewFlag() && record->polylineStartX >= 0) {
        x0 = record->polylineStartX;
        y0 = record->polylineStartY;
        placed = true;
    }
    record->polylineStartX = placed ? x0 : -1;
    record->polylineStartY = placed ? y0 : -1;

    bool drew = false;
    int i = 2;
    for (node = node->next; node && node->element->isClicked(); node = node->next, ++i) {
        int x1 = -1, y1 = -1;
        const bool next = place(node->element, x1, y1);
        if (placed && next) {
            if (gl)
                glDrawLine(x0, y0, x1, y1);
            else
                painter->drawLine(x0, y0, x1, y1);
            drew = true;
        }
        x0 = x1;
        y0 = y1;
        placed = next;
    }
    record->selectWayPoint(i - 1);
    if (!record->erasePass) record->setViewFlag(true);
    return drew;
}

void PlastorBubbleView::glDrawTargets()
{
    if (!QOpenGLContext::currentContext()) return;
    BubbleViewer* viewer = owningViewer();
    WZCImage* scan = viewer ? viewer->getScanImage() : nullptr;
    BubbleStore* bubble = getStore();
    if (!scan) return;
    const QFont font;
    auto drawList = [&](const TargetTable& table, int kind) {
        for (const auto& [name, target] : table) {
            const QString label = QString::fromStdString(target.name);
            const bool selected = target.activeMark != 0;
            if (isFlatView()) {
                glDrawLabelledCross(float(int(target.x)), float(int(target.y)), label, selected, kind, font);
                continue;
            }
            const int column = int(std::floor(target.x + 0.5)), row = int(std::floor(target.y + 0.5));
            Vector direction;
            if (bubble && bubble->pixelToDirection(column, row, direction))
                glDrawLabelledCrossAtPoint(column, row, direction, label, selected, kind, font);
        }
    };
    drawList(scan->getTargets(), 0);
    drawList(scan->getReferenceTargets(), 1);
}

bool PlastorBubbleView::windowPositionOfPoint(const Vector& world, int& x, int& y)
{
    const Vector point = worldToScanPoint(world);
    x = y = -1;
    if (isFlatView()) {
        BubbleStore* bubble = getStore();
        int column = -1, row = -1;
        if (!bubble || !bubble->directionToPixel(point, column, row, true)) return false;
        return bubblePixelToWindow(column, row, x, y);
    }
    get3DLocationInBubble(point, x, y);
    return !(x == -1 && y == -1);
}

bool PlastorBubbleView::drawDiamondMarkAtPoint(QPainter* painter, const Vector& world, int& cornerX, int& cornerY,
                                               const QString& text, bool selected, int kind, uint32_t colour,
                                               int* textWidth, int* textHeight)
{
    int x = 0, y = 0;
    if (!painter || !windowPositionOfPoint(world, x, y)) return false;
    if (cornerX == 0 && cornerY == 0) {
        cornerX = x;
        cornerY = y;
    }
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    setMarkPen(painter, selected, kind, colour);
    return drawDiamondLabel(painter, x, y, cornerX, cornerY, text, textWidth, textHeight);
}

bool PlastorBubbleView::glDrawDiamondLabelAtPoint(const Vector& world, int& cornerX, int& cornerY,
                                                  const QString& text, bool selected, int kind, uint32_t colour,
                                                  const QFont& font)
{
    if (!QOpenGLContext::currentContext()) return false;
    int x = 0, y = 0;
    if (!windowPositionOfPoint(world, x, y)) return false;
    if (cornerX == 0 && cornerY == 0) {
        cornerX = x;
        cornerY = y;
    }
    if (!isInsideWindow(x, y)) return false;
    glDiamondAtWindowPixel(x, y, cornerX, cornerY, text, selected, kind, colour, font);
    glFlush();
    return true;
}

void PlastorBubbleView::glDrawMeasuringBand()
{
    if (!isModelOverlayPainting() || !QOpenGLContext::currentContext()) return;
    BubbleViewer* viewer = owningViewer();
    if (!viewer || viewer->getActiveView() != this) return;
    const BubbleMeasuringServices& services = bubbleMeasuringServices();
    MeasuringLineDataT* record = services.record ? services.record(viewer) : nullptr;
    if (!record || !record->getViewFlag()) return;
    // Each frame is drawn afresh: there is no polyline of an earlier frame
    // to take away first.
    WayPoint* current = record->currentWayPoint;
    record->setViewFlag(false);
    drawMeasuringPolyline(nullptr, record, QString(), false, 0, false, false);
    record->currentWayPoint = current;
    record->setViewFlag(true);
    if (!viewer->isRubberBandShown()) return;
    const WayPoint* from = record->lastClicked();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (from && bubblePixelToWindow(from->x, from->y, x0, y0) &&
        bubblePixelToWindow(record->markX, record->markY, x1, y1))
        glDrawLine(x0, y0, x1, y1);
}
