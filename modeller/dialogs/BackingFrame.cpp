/*
 * Builds a framed window from plain widgets and forwards its events to the contents attached
 * through setParent. setBorder does the layout for the constructor and for later resizes, and
 * tells the contents their new size. Until contents are attached the frame still works as an empty
 * window, because the calls to them are guarded by a null check.
 */
#include "BackingFrame.h"

#include <QLabel>

#include <algorithm>
#include <QPushButton>

namespace dialogsupport {

namespace {

QColor frameColour(int type)
{
    switch (type) {
    case 1: return QColor(255, 255, 0);
    case 2: return QColor(255, 0, 0);
    case 3: return QColor(0, 255, 0);
    case 4: return QColor(255, 0, 255);
    default: return QColor(128, 128, 128);
    }
}

}  // namespace

BackingFrame::BackingFrame(QWidget* parent, int borderColour, int width, int height)
    : QFrame(parent), borderColour_(borderColour)
{
    setObjectName("BackingFrame");
    setFrameStyle(QFrame::Box | QFrame::Raised);
    setLineWidth(2);
    setMidLineWidth(0);
    titleFrame_ = new QWidget(this);
    titleFrame_->setObjectName("titleFrame");
    titleLabel_ = new QLabel(titleFrame_);
    titleLabel_->setAutoFillBackground(true);
    dismissButton_ = new QPushButton(titleFrame_);
    dismissButton_->setText("x");
    centre_ = new QWidget(this);
    centre_->setObjectName("centreFrame");
    connect(dismissButton_, &QPushButton::clicked, this, &BackingFrame::dismiss);
    // One zero replaces both sizes: 0 x 500 becomes 400 x 300, not 400 x 500.
    if (width == 0 || height == 0) {
        width = 400;
        height = 300;
    }
    // The child widgets must exist by now, since setBorder places them. A 400 x 300 contents area
    // gives a full size of 408 x 328; the two -1 values leave the position alone.
    setBorder(width + 2 * borderThickness, height + 2 * borderThickness + titleHeight, false, -1, -1);
}

BackingFrame::~BackingFrame()
{
    // Contents that are destroyed before the frame must call nullParent first, or this would use a
    // dangling pointer.
    if (contents_)
        contents_->baseDestroyed();
}

void BackingFrame::setParent(ParentFunctions* contents)
{
    if (contents_ || !contents)
        return;
    // Stored before setUpMenus runs, so a call back into the frame from there already reaches the
    // contents.
    contents_ = contents;
    contents_->setUpMenus();
}

void BackingFrame::setTitle(const QString& title)
{
    titleLabel_->setText(" " + title);
}

QString BackingFrame::title() const
{
    // Takes off the one space that setTitle puts in front as a left margin, so callers get back
    // the text they set.
    const QString text = titleLabel_->text();
    return text.startsWith(' ') ? text.mid(1) : text;
}

void BackingFrame::setBorder(int fullWidth, int fullHeight, bool repaintBorder, int x, int y)
{
    // The limits apply to the contents and the frame is sized from the result: a full width of 100
    // gives contents of 160 and a frame of 168.
    const int contentsWidth = std::max(160, fullWidth - 2 * borderThickness);
    const int contentsHeight = std::max(0, fullHeight - 2 * borderThickness - titleHeight);
    resize(contentsWidth + 2 * borderThickness, contentsHeight + 2 * borderThickness + titleHeight);
    titleFrame_->setGeometry(borderThickness, borderThickness, contentsWidth, titleHeight);
    titleLabel_->setGeometry(0, 0, contentsWidth - titleHeight, titleHeight);
    dismissButton_->setGeometry(contentsWidth - titleHeight, 0, titleHeight, titleHeight);
    centre_->setGeometry(borderThickness, borderThickness + titleHeight, contentsWidth, contentsHeight);
    if (x >= 0 && y >= 0)
        move(x, y);
    if (repaintBorder)
        update();
    if (contents_)
        contents_->resizeContents(contentsWidth, contentsHeight);
}

void BackingFrame::activateButton()
{
    raise();
    if (!contents_)
        return;
    QPalette palette = titleLabel_->palette();
    palette.setColor(QPalette::Window, frameColour(contents_->frameColourType()));
    titleLabel_->setPalette(palette);
}

void BackingFrame::restoreAndShow()
{
    minimised_ = false;
    centre_->show();
    show();
}

void BackingFrame::resetHotSpotCursors()
{
    setCursor(Qt::ArrowCursor);
}

void BackingFrame::dismiss()
{
    if (contents_)
        contents_->dismiss();
}

void BackingFrame::activate()
{
    if (contents_)
        contents_->activate();
}

void moveIntoWorkspaceView(QWidget* frame)
{
    if (!frame)
        return;
    QWidget* area = frame->parentWidget();
    if (!area)
        return;
    const QRect visible = area->rect();
    if (visible.contains(frame->geometry()))
        return;
    // Clamping at 0 keeps the title bar and left edge reachable when the frame is larger than the
    // area. In an 800 x 600 area a 408 x 328 frame goes to 195, 135.
    const int x = std::max(0, visible.center().x() - frame->width() / 2);
    const int y = std::max(0, visible.center().y() - frame->height() / 2);
    frame->move(x, y);
}

}  // namespace dialogsupport
