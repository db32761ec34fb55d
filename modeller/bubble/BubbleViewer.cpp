#include "BubbleViewer.h"

#include "scan/ImageInterface.h"

#include <QCloseEvent>

#include <algorithm>

void TvBubbleView::turnTo(const Vector& position, int c, int r)
{
    lookAt = position;
    column = c;
    row = r;
}

BubbleViewer::BubbleViewer(QWidget* parent, void* n, ImageInterface* scan, const std::string& scanPath, bool mode,
                           std::shared_ptr<BubbleData> otherData, void* w)
    : frame(new BackingFrame(parent, 0, 0, 0)), bubbleMode(mode), node(n), window(w)
{
    if (otherData) {
        data = std::move(otherData);
    } else if (scan != nullptr && scan->getSizeX() > 0 && scan->getSizeY() > 0) {
        data = std::make_shared<BubbleData>();
        data->width = scan->getSizeX();
        data->height = scan->getSizeY();
        data->sourcePath = scanPath;
    }
    frame->setParent(&frameContents);
    // Without a picture there is nothing to view.
    if (data) view = std::make_unique<TvBubbleView>();
}

BubbleViewer::~BubbleViewer()
{
    if (frame != nullptr) {
        frameContents.setCloseHandler(nullptr);
        frame->nullParent();
        if (frameContents.isClosing()) {
            frame->hide();
            frame->deleteLater();
        } else {
            delete frame;
        }
    }
}

void BubbleViewer::setWorldTransform(const double matrix[16])
{
    std::copy(matrix, matrix + 16, worldTransform);
    ++transformUpdates;
}

void BubbleViewer::placeWindow(int x, int y, int width, int height, int z)
{
    frame->setGeometry(x, y, width, height);
    zoom = z;
}

void BubbleViewer::showImage() { imageShown = true; }

void BubbleViewer::showViewer() { frame->show(); }

void BubbleViewer::redrawAll()
{
    ++redraws;
    frame->update();
}

void BubbleViewer::setCloseHandler(std::function<void()> f) { frameContents.setCloseHandler(std::move(f)); }
