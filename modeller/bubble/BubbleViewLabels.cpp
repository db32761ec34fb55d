// Annotation marks and labels in the modelling bubble view: their drawing,
// the drag of a label and the label menu's font and colour dialogs; and the
// view's marks drawn over the picture (targets, annotations, partial boxes,
// the zoom window's frame).

#include "modeller/bubble/BubbleViewer.h"

#include "modeller/bubble/BubbleAnnotationLabels.h"
#include "modeller/bubble/BubbleMeasuring.h"
#include "modeller/bubble/BubbleViewSupport.h"
#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/dialogs/core/NumberInputRules.h"
#include "core/PathFunctions.h"
#include "scan/bubbles/BubbleStore.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QOpenGLContext>
#include <QPainter>

#include <GL/gl.h>

#include <iostream>

namespace {

// The font passed in is both the dialog's starting choice and the result. It is overwritten only
// when the user accepts, so a cancelled dialog leaves the caller's font as it was and returns
// false.
bool standardFontDialog(QWidget* parent, QFont& font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok) font = chosen;
    return ok;
}

// Colours travel as 0xRRGGBB without an alpha byte. QColor::rgb() puts 0xFF in the top byte, so
// pure red comes back as 0xFFFF0000 and the mask stores 0xFF0000. A cancelled dialog yields an
// invalid QColor, and colour keeps its value.
bool standardColourDialog(QWidget* parent, uint32_t& colour)
{
    const QColor chosen = QColorDialog::getColor(QColor(QRgb(colour)), parent, QString());
    if (!chosen.isValid()) return false;
    colour = chosen.rgb() & 0xFFFFFFu;
    return true;
}

// The two choosers are shared by every bubble view. They start at the standard dialogs and
// setLabelDialogs puts those back for a null argument, so the label menu's handlers can call them
// without a null check.
PlastorBubbleView::FontChooser fontChooser = &standardFontDialog;
PlastorBubbleView::ColourChooser colourChooser = &standardColourDialog;

// Builds the Qt font from the fields stored with an annotation end. Unset fields fall back: no
// name gives Helvetica, a size of 0 or less gives 10 points, and a weight of 0 or less leaves
// QFont's own weight. Larger weights are clamped to 1..1000, so 1500 becomes 1000.
QFont fontOfEnd(const AnnotationEnd& end)
{
    QFont font(end.fontName.empty() ? QString("Helvetica") : QString::fromStdString(end.fontName));
    font.setPointSize(end.fontSize > 0 ? end.fontSize : 10);
    if (end.fontWeight > 0) font.setWeight(QFont::Weight(std::clamp(end.fontWeight, 1, 1000)));
    font.setItalic(end.fontItalic);
    return font;
}

// The stored placement of a tie-in's label in a scan (null when none).
AnnotationScan* placementFor(Annotation* annotation, const std::string& scanName)
{
    // The pointer returned still belongs to the annotation's parent entry, so callers must neither
    // delete it nor keep it beyond that entry. Parents without an entry are passed over.
    if (!annotation) return nullptr;
    for (AnnotationParent& parent : annotation->parents())
        if (parent.entry && parent.scanName == scanName) return parent.entry.get();
    return nullptr;
}

// Keeps the picture's pixels under a label's text box (window pixels) with
// the end, so that the label can be taken away again without redrawing.
// The copy remembers the box's corner.
void saveLabelBackground(AnnotationEnd& end, const QImage& picture, int x, int y, int w, int h)
{
    // QImage::copy makes a deep copy, so the kept pixels survive a later redraw of the picture. An
    // empty box stores a null image, which restoreLabelBackground takes as nothing kept.
    end.background = w > 0 && h > 0 ? picture.copy(QRect(x, y, w, h)) : QImage();
    end.background.setOffset(QPoint(x, y));
}

// Puts the pixels kept under a label's text box back where they were taken,
// which takes the label drawn there away; the box put back (empty when
// nothing was kept).
QRect restoreLabelBackground(const AnnotationEnd& end, QPainter* painter)
{
    if (!painter) {
        std::cout << "Paint is null" << std::endl;
        return QRect();
    }
    if (end.background.isNull()) return QRect();
    const QRect box(end.background.offset(), end.background.size());
    painter->save();
    // Source mode replaces the overlay's pixels outright, alpha included. With the default
    // blending, the old label would show through wherever the kept pixels are not opaque.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(box.topLeft(), end.background);
    painter->restore();
    return box;
}

// The view's overlay outlives a drag and is painted over later pictures of
// the view: a box of the picture's pixels put there is cleared again once
// the label has left it, so it cannot show an old picture after the view
// moves.
void clearLabelPatch(QPainter* painter, QRect& patch)
{
    // Clear mode makes the box fully transparent, so the picture below the overlay shows again.
    // The patch is forgotten even without a painter, and calling this with an empty patch does no
    // harm.
    if (painter && !patch.isEmpty()) {
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Clear);
        painter->fillRect(patch, Qt::transparent);
        painter->restore();
    }
    patch = QRect();
}

// Copies the text position and the whole font from the end into one scan's placement. A null
// placement is ignored, so the result of placementFor can be passed straight in. drawAnnotations
// loads a tie-in's position and size from the placement before drawing, so a change made only on
// the end would be lost at the next repaint.
void writePlacement(AnnotationScan* placement, const AnnotationEnd& end)
{
    if (!placement) return;
    placement->textColumn = end.textColumn;
    placement->textRow = end.textRow;
    placement->fontSize = end.fontSize;
    placement->fontName = end.fontName;
    placement->fontColour = end.fontColour;
    placement->fontWeight = end.fontWeight;
    placement->fontItalic = end.fontItalic;
}

}  // namespace

void PlastorBubbleView::setLabelDialogs(FontChooser font, ColourChooser colour)
{
    fontChooser = font ? font : &standardFontDialog;
    colourChooser = colour ? colour : &standardColourDialog;
}

// Draws the marks over a finished picture, in one of two ways. With a painter they go onto the
// picture; with a null painter they go through GL, and only while the model overlay paints with a
// context current. Views that are not PlastorBubbleView are left alone. Later marks cover earlier
// ones, so the zoom frame comes last.
void PlastorBubbleView::drawViewMarks(TvBubbleView* view, QPainter* painter)
{
    auto* plastor = qobject_cast<PlastorBubbleView*>(view);
    if (!plastor) return;
    if (!painter) {
        // Without a painter the marks go over the model overlay, drawn with
        // GL into its widget after each frame.
        if (plastor->isModelOverlayPainting() && QOpenGLContext::currentContext()) plastor->drawGlViewMarks();
        return;
    }
    if (plastor->targetsShown) plastor->drawTargets(painter);
    if (plastor->annotationsShown) plastor->drawAnnotations(painter);
    // Boxes and segments go to GL while the model overlay paints: only
    // with its context current.
    const bool segmentsDrawable = !plastor->isModelOverlayPainting() || QOpenGLContext::currentContext() != nullptr;
    // The boxes belong to the viewer, not to the view. The viewer is left null for a zoom window,
    // and also when segments cannot be drawn now, which skips the loop in both cases.
    if (BubbleViewer* viewer = plastor->isZoomWindow() || !segmentsDrawable ? nullptr : plastor->owningViewer()) {
        painter->setPen(QPen(Qt::white, 1));
        for (const PartialBox_c& box : viewer->getBoxes())
            plastor->drawBubbleBox(painter, box.ix1, box.iy1, box.ix2, box.iy2);
    }
    if (segmentsDrawable && !plastor->isFlatView() && plastor->tracedLinesShown) {
        painter->setPen(QPen(Qt::cyan, 1));
        plastor->drawTracedSegments(painter);
    }
    if (plastor->isZoomWindow()) {
        const int w = plastor->getViewWidth(), h = plastor->getViewHeight();
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->setBrush(Qt::NoBrush);
        // Two frames of 2 pixels each lie side by side, white outside and black inside, so the
        // border shows on bright and dark pictures alike. In a 400 by 300 view the white rectangle
        // starts at 1,1 and measures 398 by 298; the black one starts at 3,3 and measures 394 by
        // 294.
        painter->setPen(QPen(Qt::white, 2));
        painter->drawRect(1, 1, w - 2, h - 2);
        painter->setPen(QPen(Qt::black, 2));
        painter->drawRect(3, 3, w - 6, h - 6);
    }
}

// Takes the traced points two at a time as the ends of separate segments, not as one polyline:
// five points give the segments 0-1 and 2-3, and the fifth is ignored. A segment is skipped when
// either end has no pixel in the store. A null painter is passed on and selects GL drawing.
void PlastorBubbleView::drawTracedSegments(QPainter* painter)
{
    BubbleStore* bubble = getStore();
    if (!bubble) return;
    const std::vector<Vector>& points = tracedSegments;
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
        int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
        if (bubble->directionToPixel(points[i], c0, r0, true) && bubble->directionToPixel(points[i + 1], c1, r1, true))
            drawBubbleSegment(painter, c0, r0, c1, r1);
    }
}

// The GL counterpart of the painter path in drawViewMarks, called with the overlay's context
// current. The null painter handed to the helpers is what makes them draw with GL. The measuring
// band is drawn here as well.
void PlastorBubbleView::drawGlViewMarks()
{
    if (targetsShown) glDrawTargets();
    if (annotationsShown) drawAnnotations(nullptr);
    glDrawMeasuringBand();
    // The segments' GL lines keep the colour set here.
    if (BubbleViewer* viewer = isZoomWindow() ? nullptr : owningViewer()) {
        // glColor3f sets GL state that lasts until it is changed, so the colour has to be set
        // before the boxes and again before the traced segments.
        glColor3f(1, 1, 1);
        for (const PartialBox_c& box : viewer->getBoxes()) drawBubbleBox(nullptr, box.ix1, box.iy1, box.ix2, box.iy2);
    }
    if (!isFlatView() && tracedLinesShown) {
        glColor3f(0, 1, 1);
        drawTracedSegments(nullptr);
    }
}

// Walks the model window's annotations and draws those with an end in this view's scan, then the
// viewer's active measurement on top. While drawing it records where the labels ended up, which
// dragging relies on, and carries tie-in label places between the shared end and the placement of
// this scan. It draws nothing for a viewer outside a registered model window or without a store.
void PlastorBubbleView::drawAnnotations(QPainter* painter)
{
    BubbleViewer* viewer = owningViewer();
    const BubbleMeasuringServices& services = bubbleMeasuringServices();
    // Without a painter the marks are drawn with GL over the model overlay.
    const bool gl = painter == nullptr;
    if (gl && (!isModelOverlayPainting() || !QOpenGLContext::currentContext())) return;
    if (!registeredWindowOf(viewer) || !services.isModelWindow || !services.isModelWindow(viewer)) return;
    AnnotationStore* store = services.annotationStore ? services.annotationStore(viewer) : nullptr;
    if (!store) return;
    // Ends are matched to this view by comparing their scanName with this shortened path, so both
    // must be formed in the same way.
    const std::string scanName = viewer->getBubbleData() ? lastTwoPathComponents(viewer->getBubbleData()->sourcePath)
                                                         : std::string();
    // Draws the mark and label of one end and returns false if the mark could not be drawn, which
    // also suppresses the measuring line. A text position of 0,0 means not placed yet: a mark at
    // window pixel 100,80 then gets its label corner at 103,83. Stored positions are bubble
    // pixels, so they are converted again on each draw and follow the view when it moves or zooms.
    auto drawEnd = [&](AnnotationEnd& end, const std::string& text, int kind, bool selected) {
        int x = 0, y = 0;
        if (!bubblePixelToWindow(end.scanColumn, end.scanRow, x, y)) return false;
        int cornerX = x + 3, cornerY = y + 3;
        const bool placed = end.textColumn != 0 || end.textRow != 0;
        if (placed) bubblePixelToWindow(end.textColumn, end.textRow, cornerX, cornerY);
        const QFont font = fontOfEnd(end);
        const QString label = QString::fromStdString(text);
        int w = 0, h = 0;
        if (gl) {
            if (!glDrawDiamondLabel(end.scanColumn, end.scanRow, cornerX, cornerY, label, selected, kind,
                                    end.fontColour, font))
                return false;
            // The GL call hands back no text size, so the label is measured here with the same
            // font, word-wrapped within 500 by 500 pixels.
            const QRect box = QFontMetrics(font).boundingRect(QRect(cornerX, cornerY, 500, 500),
                                                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label);
            w = box.width();
            h = box.height();
        } else if (end.getMarkStyle() == 1) {
            // The ellipse's text stands at 10 points beside the mark unless
            // the label was placed.
            painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter->setFont(font);
            // A column of -1 tells drawEllipseMark that the label has no place of its own. If it
            // is still -1 afterwards, the corner falls back to 3 pixels right of and below the
            // mark.
            int cx = placed ? cornerX : -1, cy = cornerY;
            if (!drawEllipseMark(painter, end.scanColumn, end.scanRow, cx, cy, w, h, label, selected, kind,
                                 end.fontColour))
                return false;
            if (cx == -1) {
                cx = x + 3;
                cy = y + 3;
            }
            if (placed) {
                QFont ten = font;
                ten.setPointSize(10);
                const QRect box =
                    QFontMetrics(ten).boundingRect(QRect(cx, cy, 500, 500), Qt::AlignLeft | Qt::AlignTop, label);
                w = box.width();
                h = box.height();
            }
            cornerX = cx;
            cornerY = cy;
        } else {
            painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter->setFont(font);
            setMarkPen(painter, selected, kind, end.fontColour);
            if (!drawDiamondLabel(painter, x, y, cornerX, cornerY, label, &w, &h)) return false;
        }
        // Kept for dragLabelTo, which puts these pixels back over the old label. The GL path draws
        // over the model overlay and keeps no copy.
        if (!gl) saveLabelBackground(end, getImage(), cornerX, cornerY, w, h);
        // Label boxes are keyed by the address of the end and rewritten only while labelsDirty is
        // set. Code that changes a label's text size must set the flag, or the recorded box stays
        // at the old size.
        if (labelsDirty) labels[&end] = LabelPlace{cornerX, cornerY, w, h};
        return true;
    };
    // A tie-in's mark stands at its world point carried into this view; its
    // label at its stored place, else at the mark.
    auto drawEndAtPoint = [&](AnnotationEnd& end, const std::string& text, int kind, bool selected) {
        int cornerX = 0, cornerY = 0;
        if (end.textColumn != 0 || end.textRow != 0) bubblePixelToWindow(end.textColumn, end.textRow, cornerX, cornerY);
        const QFont font = fontOfEnd(end);
        const QString label = QString::fromStdString(text);
        int w = 0, h = 0;
        if (gl) {
            if (!glDrawDiamondLabelAtPoint(end.point, cornerX, cornerY, label, selected, kind, end.fontColour, font))
                return false;
            const QRect box = QFontMetrics(font).boundingRect(QRect(cornerX, cornerY, 500, 500),
                                                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label);
            w = box.width();
            h = box.height();
        } else {
            painter->setFont(font);
            if (!drawDiamondMarkAtPoint(painter, end.point, cornerX, cornerY, label, selected, kind, end.fontColour,
                                        &w, &h))
                return false;
            saveLabelBackground(end, getImage(), cornerX, cornerY, w, h);
        }
        if (labelsDirty) labels[&end] = LabelPlace{cornerX, cornerY, w, h};
        return true;
    };
    auto drawLine = [&](const AnnotationEnd& a, const AnnotationEnd& b, bool selected, int kind) {
        // The length comes from the two points in space, not from the pixels between the marks:
        // points at 0,0,0 and 3,4,0 give 5, however the line looks on screen.
        const double length = vectorLength(a.point - b.point);
        const QString label = QString::fromStdString(filterUnitsString(length, true));
        if (gl)
            glDrawMeasureLine(a.scanColumn, a.scanRow, b.scanColumn, b.scanRow, label, true, selected, kind, QFont());
        else
            drawMeasureLine(painter, a.scanColumn, a.scanRow, b.scanColumn, b.scanRow, label, true, selected, kind,
                            false);
    };
    // The store itself keeps the position of this walk, so nothing called inside the loop may
    // start another walk over the same store.
    for (Annotation* a = store->firstAnnotation(); a; a = store->nextAnnotation()) {
        if (!a->shown) continue;
        const bool valueShown = a->active;
        switch (a->type) {
        case AnnotationMeasurement: {
            // The two ends of a measurement can lie in different scans. Only ends of this scan are
            // marked, and the line needs both of them drawn.
            bool drawn[2] = {false, false};
            AnnotationEnd* ends[2] = {&a->end1, &a->end2};
            for (int k = 0; k < 2; ++k) {
                if (ends[k]->scanName != scanName) continue;
                std::string text = a->label + (k == 0 ? " start" : " end");
                if (valueShown) text += "\n" + ends[k]->pointText();
                drawn[k] = drawEnd(*ends[k], text, 0, valueShown);
            }
            if (drawn[0] && drawn[1]) drawLine(a->end1, a->end2, valueShown, 0);
            break;
        }
        case AnnotationTieIn: {
            AnnotationScan* placement = placementFor(a, scanName);
            if (!placement) break;
            const bool placed = placement->textColumn != 0 || placement->textRow != 0;
            // end1 is shared by all scans of the tie-in, while each scan has its own placement.
            // The position for this scan is therefore loaded first, and the size too when one is
            // stored.
            a->end1.setTextPosition(placement->textColumn, placement->textRow);
            if (placement->fontSize > 0) a->end1.fontSize = placement->fontSize;
            std::string text = a->label;
            if (valueShown) text += " \n" + a->end1.pointText();
            // The placement is written back on the first drawing, or after a drag has ended. The
            // recorded window corner is turned into bubble pixels, so the label keeps its spot on
            // the picture when the view is panned.
            if (drawEndAtPoint(a->end1, text, 1, valueShown) && (!placed || labelPlacementChanged)) {
                // A label placed for the first time keeps that place.
                const auto found = labels.find(&a->end1);
                if (found != labels.end()) {
                    int column = 0, row = 0;
                    windowToBubblePixel(found->second.x, found->second.y, column, row);
                    a->end1.setTextPosition(column, row);
                }
                writePlacement(placement, a->end1);
            }
            break;
        }
        case AnnotationLabelled: {
            if (a->end1.scanName != scanName) break;
            std::string text = a->category + ": " + a->label;
            if (valueShown) text += " \n" + a->end1.pointText();
            drawEnd(a->end1, text, 0, valueShown);
            break;
        }
        default: break;
        }
    }
    // Cleared only after the whole walk, because one finished drag makes all tie-ins drawn in this
    // pass write their placements.
    labelPlacementChanged = false;
    // The viewer's active measurement is drawn after the stored annotations, always as selected
    // and with its point values, and it is left out of zoom windows.
    if (!isZoomWindow())
        if (Annotation* active = viewer->getActiveAnnotation(); active && active != nullptr) {
            active->active = true;
            bool drawn[2] = {false, false};
            AnnotationEnd* ends[2] = {&active->end1, &active->end2};
            for (int k = 0; k < 2; ++k) {
                if (ends[k]->scanName != scanName) continue;
                const std::string text = active->label + (k == 0 ? " start\n" : " end\n") + ends[k]->pointText();
                drawn[k] = drawEnd(*ends[k], text, 1, true);
            }
            if (drawn[0] && drawn[1]) drawLine(active->end1, active->end2, true, 1);
        }
    // The early returns above leave the flag set, so the boxes are still recorded by the next call
    // that gets this far.
    labelsDirty = false;
}

// Picks up the label under the last press. With no label there, movingLabel is left as it is and
// dragLabelTo has nothing new to move.
void PlastorBubbleView::moveLabel()
{
    if (AnnotationEnd* end = labelAt(pressPosition.x(), pressPosition.y())) movingLabel = end;
}

void PlastorBubbleView::dragLabelTo(const QPoint& at)
{
    AnnotationEnd* end = movingLabel;
    if (!end) return;
    // The label leaves its old place: the picture under its text box is put
    // back there (the repaint draws the label at its new place).
    QPainter* painter = overlayPainter();
    // The patch of the previous step must go before the new one replaces labelPatch, since its box
    // would otherwise be forgotten and stay on the overlay.
    clearLabelPatch(painter, labelPatch);
    labelPatch = restoreLabelBackground(*end, painter);
    int column = 0, row = 0;
    windowToBubblePixel(at.x(), at.y(), column, row);
    BubbleStore* bubble = getStore();
    const int bw = bubble ? bubble->getWidth() : 0, bh = bubble ? bubble->getHeight() : 0;
    if (column < 0) column = 0;
    if (row < 0) row = 0;
    // A position past the last column or row is set to 5 less than the size: in a bubble 2000
    // columns wide, 2003 becomes 1995, while 1997 stays.
    if (column > bw - 1) column = bw - 5;
    if (row > bh - 1) row = bh - 5;
    end->setTextPosition(column, row);
    if (end->owner && end->owner->type == AnnotationTieIn) writePlacement(placementFor(end->owner, end->scanName), *end);
    // The recorded box is moved by hand, because the repaint does not rewrite it unless
    // labelsDirty is set.
    auto found = labels.find(end);
    if (found != labels.end()) {
        found->second.x = at.x();
        found->second.y = at.y();
    }
    update();
}

// Ends the drag in memory first and then tries to save. The end is taken before movingLabel is
// cleared, as the saving still needs it. Outside a registered model window the label keeps its new
// place but is not stored, and a failed save is only reported on the console.
void PlastorBubbleView::endLabelDrag()
{
    AnnotationEnd* end = movingLabel;
    movingLabel = nullptr;
    labelPlacementChanged = true;
    clearLabelPatch(overlayPainter(), labelPatch);
    update();
    BubbleViewer* viewer = owningViewer();
    const BubbleMeasuringServices& services = bubbleMeasuringServices();
    if (!end || !end->owner || !registeredWindowOf(viewer) || !services.isModelWindow || !services.isModelWindow(viewer))
        return;
    AnnotationStore* store = services.annotationStore ? services.annotationStore(viewer) : nullptr;
    std::string error;
    if (store && !saveLabelChange(store, end->owner, error))
        std::cout << "The label's place was not saved: " << error << std::endl;
}

// A label given another font or colour is written back through the store of
// the model window that shows the viewer.
static void storeRestyledLabel(BubbleViewer* viewer, AnnotationEnd* end)
{
    const BubbleMeasuringServices& services = bubbleMeasuringServices();
    AnnotationStore* store =
        registeredWindowOf(viewer) && services.annotationStore ? services.annotationStore(viewer) : nullptr;
    std::string error;
    if (store && end->owner) saveLabelChange(store, end->owner, error);
}

// Opens the font dialog on the label under the last press, starting from its present font.
// Cancelling changes nothing; otherwise the fields go to the end, for a tie-in also to its
// placement, and then to the store.
void PlastorBubbleView::chooseLabelFont()
{
    AnnotationEnd* end = labelAt(pressPosition.x(), pressPosition.y());
    if (!end) {
        std::cout << "Nothing under " << labels.size() << std::endl;
        return;
    }
    QFont font = fontOfEnd(*end);
    if (!fontChooser(this, font)) return;
    // QFont::pointSize() is -1 for a font sized in pixels; fontOfEnd then draws that label at 10
    // points.
    end->fontSize = font.pointSize();
    end->fontName = font.family().toStdString();
    end->fontWeight = int(font.weight());
    end->fontItalic = font.italic();
    if (end->owner && end->owner->type == AnnotationTieIn) writePlacement(placementFor(end->owner, end->scanName), *end);
    // A new font changes the size of the text box, so the recorded boxes have to be taken again at
    // the next drawing.
    labelsDirty = true;
    update();
    storeRestyledLabel(owningViewer(), end);
}

void PlastorBubbleView::chooseLabelColour()
{
    AnnotationEnd* end = labelAt(pressPosition.x(), pressPosition.y());
    if (!end) {
        std::cout << "Nothing under " << labels.size() << std::endl;
        return;
    }
    // The dialog works on a copy, so the end's colour changes only after the user has accepted.
    uint32_t colour = end->fontColour;
    if (!colourChooser(this, colour)) return;
    end->fontColour = colour;
    if (end->owner && end->owner->type == AnnotationTieIn) writePlacement(placementFor(end->owner, end->scanName), *end);
    labelsDirty = true;
    update();
    storeRestyledLabel(owningViewer(), end);
}
