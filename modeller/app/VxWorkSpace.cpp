/*
 * Builds the scrolling area on which the view windows float: one large tiled widget is scrolled,
 * and the rubber rectangle is an outline widget laid over it that is moved, raised and hidden.
 * Selecting a model's layout first gathers the current scroll position, the visible size and the
 * user's default sizes, and hands them to the settings as starting values. Dropped text goes to a
 * handler installed from outside. The free function at the end lets callers draw the rectangle
 * without holding the workspace.
 */
#include "VxWorkSpace.h"

#include <GlobalVariables.h>
#include <MainWindowWidgets.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

void (*VxWorkSpace::dropHandler)(const std::string&) = nullptr;

namespace {

// The background's tile: our own drawing, a light grid on grey.
QPixmap backgroundTile()
{
    QPixmap tile(64, 64);
    tile.fill(colourByName("grey75"));
    QPainter painter(&tile);
    painter.setPen(colourByName("grey70"));
    painter.drawLine(0, 63, 63, 63);
    painter.drawLine(63, 0, 63, 63);
    return tile;
}

// Draws the rubber rectangle over the background, above its windows.
class RubberOverlay : public QWidget {
public:
    explicit RubberOverlay(QWidget* parent) : QWidget(parent)
    {
        // Mouse events go to the windows below, so the overlay never interrupts a drag.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without a background of its own the overlay shows just its outline.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(Qt::red));
        // A one-pixel outline reaches one pixel past its width and height, so it is shrunk to stay
        // inside: a 100 x 50 overlay draws to 99, 49.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

}  // namespace

VxWorkSpace::VxWorkSpace(QWidget* parent) : QScrollArea(parent)
{
    setObjectName("workspace");
    background_ = new QWidget;
    background_->setObjectName("background");
    background_->setFixedSize(40000, 20000);
    // Without this the palette's tile brush would not be painted.
    background_->setAutoFillBackground(true);
    QPalette palette = background_->palette();
    palette.setBrush(QPalette::Window, QBrush(backgroundTile()));
    background_->setPalette(palette);
    setWidget(background_);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAcceptDrops(true);
    // As a child of the background the overlay uses contents coordinates and scrolls with the
    // windows.
    rubberOverlay_ = new RubberOverlay(background_);
    rubberOverlay_->hide();
}

void VxWorkSpace::drawRubberRect(int x, int y, int width, int height, bool eraseOnly)
{
    // Kept as passed, even when erasing; a negative width or height is normalized for the overlay
    // alone.
    rubber_ = QRect(x, y, width, height);
    rubberShown_ = !eraseOnly;
    if (eraseOnly) {
        rubberOverlay_->hide();
        return;
    }
    // The overlay covers just the rectangle, so the windows under it stay live.
    rubberOverlay_->setGeometry(rubber_.normalized());
    // Windows created or raised since the last call would otherwise cover the outline.
    rubberOverlay_->raise();
    rubberOverlay_->show();
    rubberOverlay_->update();
}

void VxWorkSpace::getViewGeometry(int& x, int& y, int& visibleWidth, int& visibleHeight, int& contentsWidth,
                                  int& contentsHeight) const
{
    x = horizontalScrollBar()->value();
    y = verticalScrollBar()->value();
    visibleWidth = viewport()->width();
    visibleHeight = viewport()->height();
    contentsWidth = background_->width();
    contentsHeight = background_->height();
}

WorkspaceSettings& VxWorkSpace::selectSettings(const std::string& modelFile)
{
    LayoutDefaults defaults;
    int cw = 0, ch = 0;
    getViewGeometry(defaults.scrollX, defaults.scrollY, defaults.visibleWidth, defaults.visibleHeight, cw, ch);
    // Without options these fields keep the initial values of LayoutDefaults.
    if (GlobalVariables* options = currentOptions()) {
        defaults.sizeX3D = options->DefaultWindowSizeX;
        defaults.sizeY3D = options->DefaultWindowSizeY;
        defaults.size2DX = options->Default2DWindowSizeX;
        defaults.size2DY = options->Default2DWindowSizeY;
        defaults.zoom2D = options->Default2DWindowZoom;
        defaults.bubbleX = options->DefaultBubbleSizeX;
        defaults.bubbleY = options->DefaultBubbleSizeY;
        defaults.bubbleZoom = options->DefaultBubbleZoom;
    }
    return settings_.select(modelFile, defaults);
}

void VxWorkSpace::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers no drop unless the entering drag was accepted.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void VxWorkSpace::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasText())
        return;
    event->acceptProposedAction();
    if (dropHandler)
        dropHandler(event->mimeData()->text().toStdString());
}

void drawRubberRect(int x, int y, int width, int height, bool eraseOnly)
{
    // Does nothing when the main window has no workspace of this type.
    if (auto* workspace = dynamic_cast<VxWorkSpace*>(getWorkspace()))
        workspace->drawRubberRect(x, y, width, height, eraseOnly);
}
