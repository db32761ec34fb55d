// The modelling bubble view's zoom window: a 200 x 200 magnifier placed in
// the view under the pointer (Control held, target identification, the
// measuring), with its pan, zoom and "Next" target buttons.

#include "modeller/bubble/BubbleViewer.h"

#include "modeller/bubble/BubbleTargetIdentification.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "scan/bubbles/BubbleStore.h"

#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Side of the magnifier in screen pixels. The literals 100 and 300 in the placement and centring
// code, and the button coordinates, assume 200, so they must change together with it.
constexpr int zoomSide = 200;

// A button picture of the program's own drawing: an arrow, a plus or minus
// sign, or a target with a forward arrow.
QIcon buttonPicture(const QString& kind, int side)
{
    QPixmap picture(side, side);
    picture.fill(Qt::lightGray);
    QPainter p(&picture);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    const int m = side / 2;
    auto triangle = [&](QPoint a, QPoint b, QPoint c) {
        const QPoint points[3] = {a, b, c};
        p.drawPolygon(points, 3);
    };
    // Corners sit two pixels inside the picture: side 13 gives m = 6 and an up arrow through (6,
    // 2), (2, 10) and (10, 10). A kind not named in this chain, such as "Next", falls through to
    // the target picture.
    if (kind == "Up") triangle({m, 2}, {2, side - 3}, {side - 3, side - 3});
    else if (kind == "Down") triangle({m, side - 3}, {2, 2}, {side - 3, 2});
    else if (kind == "Left") triangle({2, m}, {side - 3, 2}, {side - 3, side - 3});
    else if (kind == "Right") triangle({side - 3, m}, {2, 2}, {2, side - 3});
    else if (kind == "In") {
        p.drawLine(2, m, side - 3, m);
        p.drawLine(m, 2, m, side - 3);
    } else if (kind == "Out") {
        p.drawLine(2, m, side - 3, m);
    } else {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(1, 1, side - 3, side - 3);
        triangle({m - 2, 3}, {m - 2, side - 4}, {side - 3, m});
    }
    return QIcon(picture);
}

}  // namespace

// Gives null for an ordinary view. For a zoom window it relies on the parent widget being the view
// that created it, so putting the window under another kind of widget would make the cast fail.
PlastorBubbleView* PlastorBubbleView::getZoomOwner() const
{
    return isZoomWindow() ? qobject_cast<PlastorBubbleView*>(parentWidget()) : nullptr;
}

// Centres the window on the pointer, or in target mode sets it 100 pixels to the side with more
// room, so the target stays visible. The result is then pushed back inside the view. In a 1000 x
// 800 view with the pointer at (950, 50), the normal place is left 850 cut to 800 and top -50
// raised to 0; in target mode left is 650, so the window ends 100 pixels before the pointer.
QRect PlastorBubbleView::zoomWindowPlace(int x, int y, int w, int h, bool inTargetMode)
{
    const int zw = std::min(zoomSide, w), zh = std::min(zoomSide, h);
    int left = x - 100;
    if (inTargetMode) left = x < w / 2 ? x + 100 : x - 300;
    int top = y - 100;
    left = std::max(left, 0);
    top = std::max(top, 0);
    left = std::min(left, w - zw);
    top = std::min(top, h - zh);
    return QRect(std::max(left, 0), std::max(top, 0), zw, zh);
}

double PlastorBubbleView::zoomForTargetSize(int column, int row)
{
    BubbleStore* bubble = getStore();
    const GlobalVariables* options = currentOptions();
    const double size = options ? options->FlatTargetSize : 0.17;
    if (!bubble) return zoomForTargetPixels(0, 0);
    // The angle between neighbouring pixels in each direction and the range
    // at the pixel give the pixels the target covers.
    Vector d0, dc, dr;
    const double range = bubble->rangeInMetres(column, row);
    double w = 0, h = 0;
    // Angle times range is the width of one pixel at the target in metres. At 10 m with 0.001
    // radians between pixels that is 0.01 m, so a 0.17 m target covers 17 pixels. A missing range,
    // a failed direction or a zero angle leaves that extent at 0, which also avoids dividing by
    // zero.
    if (range > 0 && bubble->pixelToDirection(column, row, d0)) {
        if (bubble->pixelToDirection(column + 1, row, dc)) {
            const double a = angleBetween(d0, dc);
            if (a > 0) w = size / (range * a);
        }
        if (bubble->pixelToDirection(column, row + 1, dr)) {
            const double a = angleBetween(d0, dr);
            if (a > 0) h = size / (range * a);
        }
    }
    return zoomForTargetPixels(w, h);
}

void PlastorBubbleView::showZoomWindow()
{
    if (isZoomWindow()) {
        show();
        return;
    }
    zoomWindowOpen = true;
    const QPoint mouse = getLastMousePosition();
    // This call creates zoomView on first use, so it has to come before the pointer is touched
    // below.
    centreZoomWindowAt(mouse.x(), mouse.y());
    if (!zoomView) return;
    const QRect place = zoomWindowPlace(mouse.x(), mouse.y(), width(), height(), targetMode);
    zoomView->setGeometry(place);
    zoomView->setViewSize(place.width(), place.height());
    zoomView->toggleModelOverlay(true);
    zoomView->show();
    zoomView->setPickEnabled(true);
    // The open flag is kept on both the main view and its zoom window; closeZoomWindow clears the
    // pair from whichever side it is called.
    zoomView->zoomWindowOpen = true;
    zoomView->setFocus();
    zoomView->setMouseTracking(true);
    zoomView->raise();
}

void PlastorBubbleView::centreZoomWindowAt(int x, int y)
{
    if (isZoomWindow()) return;
    // The window and its buttons are built once and reused; later calls go straight to updating
    // visibility, zoom and centre.
    if (!zoomView) {
        zoomView = new PlastorBubbleView(this, getScanNode(), getStore(), true);
        zoomView->setMaskSource(maskSource);
        // A world matrix is passed on only when it holds all 16 values, since setWorldTransform
        // gets a bare pointer without a length.
        if (getWorldMatrix().size() == 16) zoomView->setWorldTransform(getWorldMatrix().data());
        zoomView->setViewSize(std::min(zoomSide, std::max(width(), 1)), std::min(zoomSide, std::max(height(), 1)));
        struct ButtonSpec {
            const char* text;
            int side, x, y;
            void (PlastorBubbleView::*slot)();
            const char* picture;
        };
        // The order matters, because the loops below pick behaviour by index: the first four
        // repeat, the first six set an arrow cursor, and the first seven can be shown in target
        // mode.
        const ButtonSpec specs[8] = {
            {"Up", 13, 20, 136, &PlastorBubbleView::upClick, "Up"},
            {"Left", 13, 4, 151, &PlastorBubbleView::leftClick, "Left"},
            {"Down", 13, 20, 166, &PlastorBubbleView::downClick, "Down"},
            {"Right", 13, 36, 151, &PlastorBubbleView::rightClick, "Right"},
            {"In", 13, 20, 151, &PlastorBubbleView::zoomInClick, "In"},
            {"Out", 13, 20, 181, &PlastorBubbleView::zoomOutClick, "Out"},
            {"Next", 20, 165, 165, &PlastorBubbleView::flyToNextTarget, "Next"},
            {"Next", 13, 182, 181, &PlastorBubbleView::skipTarget, "Next"},
        };
        for (int i = 0; i < 8; ++i) {
            auto* button = new QToolButton(zoomView);
            button->setText(specs[i].text);
            button->setIcon(buttonPicture(specs[i].picture, specs[i].side));
            button->setIconSize(QSize(specs[i].side, specs[i].side));
            button->setGeometry(specs[i].x, specs[i].y, specs[i].side, specs[i].side);
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            if (i < 6) button->setCursor(Qt::ArrowCursor);
            // The arrows repeat while held; the others act once a click.
            button->setAutoRepeat(i < 4);
            // The slots are connected to zoomView, not to this view, so panning and zooming from
            // the buttons act on the magnifier.
            connect(button, &QToolButton::clicked, zoomView, specs[i].slot);
            zoomView->zoomButtons.push_back(button);
        }
    }
    for (std::size_t i = 0; i < zoomView->zoomButtons.size(); ++i)
        zoomView->zoomButtons[i]->setVisible(targetMode && i < 7);

    int column = 0, row = 0;
    windowToBubblePixel(x, y, column, row);
    zoomView->setViewMode(targetMode ? 1 : getViewMode());
    BubbleStore* bubble = getStore();
    const int bw = bubble ? bubble->getWidth() : 0, bh = bubble ? bubble->getHeight() : 0;
    if (zoomView->isFlatView()) {
        double z = 0;
        if (targetMode)
            z = zoomForTargetSize(column, row);
        else
            z = getZoom() > 1 ? 1.0 : 0.125;
        zoomView->setZoom(z);
        auto limit = [](int value, int low, int high) { return value >= high ? high : std::max(value, low); };
        // Keeps the centre far enough from the bubble's edges for the window's half side of 100
        // screen pixels, scaled by z. With z = 0.5 and a 4000 pixel wide bubble, column 20 becomes
        // 50 and column 3990 becomes 3950.
        if (targetMode && z != 1) {
            column = limit(column, int(z * 100), int(bw - z * 100));
            row = limit(row, int(z * 100), int(bh - z * 100));
        } else {
            column = limit(column, 100, bw - 100);
            row = limit(row, 100, bh - 100);
        }
    } else {
        zoomView->setZoom(32);
        // Outside the flat view, a column right of the middle is shifted by the store's centre
        // offset before it becomes the centre. In a bubble 4000 wide, column 2001 is shifted and
        // column 2000 is not.
        if (bubble && column > bw / 2) column -= bubble->getCentreOffset();
    }
    zoomView->setCentre(column, row);
    setWaitCursor();
    // Requests the columns around the new centre before the render below; column 500 asks for 400
    // to 600. The wait cursor covers just this step.
    if (BubbleViewer* viewer = owningViewer())
        viewer->initialiseColumns(1, column - 100 < 0 ? 0 : column - 100, column - 100 < 0 ? 100 : column + 100,
                                  false);
    restoreCursor();
    // The new zoom and centre are already set here, and both marks are made before renderImage so
    // that this render takes account of them.
    zoomView->markSampleMapStale();
    zoomView->setFullResolutionPending();
    zoomView->renderImage();
    zoomView->update();
}

// Works from either side: the zoom window hides itself and hands focus back to its owner, while
// the main view hides its zoom window and takes focus. The window is hidden, not deleted, so the
// next opening reuses it. A second call returns at once and does not take focus again.
void PlastorBubbleView::closeZoomWindow()
{
    if (!zoomWindowOpen) return;
    if (isZoomWindow()) {
        hide();
        if (PlastorBubbleView* owner = getZoomOwner()) {
            owner->setFocus();
            owner->zoomWindowOpen = false;
        }
    } else {
        if (zoomView) {
            zoomView->hide();
            zoomView->zoomWindowOpen = false;
        }
        setFocus();
    }
    zoomWindowOpen = false;
}

// ---- the zoom window's buttons

void PlastorBubbleView::upClick() { panVertical(-1); }
// In the pan slots -1 means up or left and 1 means down or right.
void PlastorBubbleView::leftClick() { panHorizontal(-1); }
void PlastorBubbleView::downClick() { panVertical(1); }
void PlastorBubbleView::rightClick() { panHorizontal(1); }

void PlastorBubbleView::zoomInClick()
{
    // Moves the remembered mouse position to the middle of a full 200 pixel window first, so that
    // zoomIn does not work from the place of the button just clicked.
    setLastMousePosition(100, 100);
    zoomIn();
}

void PlastorBubbleView::zoomOutClick()
{
    // As in zoomInClick, the position must be set before the zoom call.
    setLastMousePosition(100, 100);
    zoomOut();
}
