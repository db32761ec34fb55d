/*
 * Implements a framed sub-window for a workspace: a coloured title bar with buttons, a centre area
 * and eight border strips that resize it with the mouse. Dragging the title label or a strip only
 * sends an outline to workspaceOutlineHook; the frame takes its new geometry on release, through
 * setBorder. setBorder lays out the full-size frame, and resizeEvent leads back to it. While
 * minimised_ is set that layout is skipped, so the remembered contents size survives until the
 * frame is restored. The window's contents are a ParentFunctions object, which the frame tells
 * about activation, resizing, hiding and dismissal.
 */
#include "BackingFrame.h"

#include "MainWindowWidgets.h"
#include "ProgramConstants.h"

#include <QComboBox>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int thickness = BackingFrame::borderThickness;
constexpr int titleH = BackingFrame::titleHeight;
const QColor inactiveGrey(128, 128, 128);
const QColor frameBackground(200, 200, 200);

// A 16 x 16 raised button face, the picture on it drawn by the caller.
QImage buttonFace()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(0xD4, 0xD0, 0xC8));
    QPainter p(&image);
    // The three pens touch separate pixels: white on row and column 0, mid grey on 14, dark grey
    // on 15. Light above and dark below make the face look raised.
    p.setPen(Qt::white);
    p.drawLine(0, 0, 14, 0);
    p.drawLine(0, 0, 0, 14);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(1, 14, 14, 14);
    p.drawLine(14, 1, 14, 14);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawLine(0, 15, 15, 15);
    p.drawLine(15, 0, 15, 15);
    return image;
}

// Pictures are drawn afresh at each call and matched by exact name; an unknown name gives a null
// QPixmap.
QPixmap makePicture(const QString& name)
{
    if (name == "minimise") {
        QImage image = buttonFace();
        QPainter p(&image);
        p.fillRect(4, 10, 6, 2, Qt::black);
        return QPixmap::fromImage(image);
    }
    if (name == "restore") {
        QImage image = buttonFace();
        QPainter p(&image);
        p.setPen(Qt::black);
        p.drawRect(3, 3, 8, 8);
        p.drawLine(3, 4, 11, 4);
        return QPixmap::fromImage(image);
    }
    if (name == "dismiss") {
        QImage image = buttonFace();
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 1));
        // Each row gets two neighbouring pixels per stroke, so the strokes are two pixels thick.
        // Row 4 has columns 4, 5, 10 and 11; at i = 3 both strokes meet in columns 7 and 8 of row
        // 7.
        for (int i = 0; i < 7; ++i) {
            p.drawPoint(4 + i, 4 + i);
            p.drawPoint(5 + i, 4 + i);
            p.drawPoint(10 - i, 4 + i);
            p.drawPoint(11 - i, 4 + i);
        }
        return QPixmap::fromImage(image);
    }
    if (name == "cross") {
        // Only the cross shows: the white around it is transparent.
        QImage image(17, 13, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // The strokes run over columns 3 to 13 and rows 1 to 11 and cross at i = 5, pixel (8, 6),
        // the centre of the 17 x 13 image.
        for (int i = 0; i < 11; ++i) {
            const int x = 3 + i;
            image.setPixelColor(x, 1 + i, Qt::black);
            image.setPixelColor(x, 11 - i, Qt::black);
        }
        return QPixmap::fromImage(image);
    }
    if (name == "logoSmall.png") {
        // A resource that cannot be loaded gives a null pixmap, and the disc drawn below takes its
        // place.
        QPixmap embedded(":/pictures/logoSmall.png");
        if (!embedded.isNull())
            return embedded;
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(QColor(0xD4, 0xD0, 0xC8));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0, 0, 160));
        p.setPen(Qt::NoPen);
        p.drawEllipse(2, 2, 12, 12);
        p.setBrush(Qt::yellow);
        p.drawEllipse(6, 6, 4, 4);
        return QPixmap::fromImage(image);
    }
    return {};
}

void setWidgetBackground(QWidget* widget, const QColor& colour, bool foregroundToo)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
        palette.setColor(role, colour);
    // Text in the background's own colour cannot be seen; colourTitle asks for this on the icon
    // button.
    if (foregroundToo) {
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::ButtonText, colour);
    }
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QFont smallerFont(const QWidget* widget)
{
    QFont font = widget->font();
    // pointSizeF is -1 for a font sized in pixels, so the pixel size is reduced instead. The
    // checks against 1 keep the result above zero, which Qt requires.
    if (font.pointSizeF() > 1)
        font.setPointSizeF(font.pointSizeF() - 1);
    else if (font.pixelSize() > 1)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

}  // namespace

// Types outside 1 to 4 get the same grey as an inactive title, so the colour alone does not show
// that such a frame is active.
QColor frameTypeColour(int type)
{
    switch (type) {
    case 1: return QColor(255, 255, 0);
    case 2: return QColor(255, 0, 0);
    case 3: return QColor(0, 255, 0);
    case 4: return QColor(255, 0, 255);
    default: return inactiveGrey;
    }
}

QPixmap framePicture(const char* name) { return makePicture(QString::fromLatin1(name)); }

// ---- title-bar buttons ------------------------------------------------------

PopupButton::PopupButton(QWidget* parent) : QPushButton(parent) {}

void PopupButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        emit rightButtonPressed(mapToGlobal(event->position().toPoint()));
    // The base class reacts to the left button only, so a right press opens the menu without also
    // causing a click.
    QPushButton::mousePressEvent(event);
}

void PopupButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QPushButton::mouseDoubleClickEvent(event);
}

MoveButton::MoveButton(QWidget* parent, BackingFrame* frame) : QLabel(parent), frame_(frame) {}

void MoveButton::mousePressEvent(QMouseEvent* event)
{
    // Kept in global coordinates, so later positions can be subtracted directly. A press at (500,
    // 300) followed by a move to (520, 290) gives the frame (20, -10): the whole distance since
    // the press, not the step since the last event.
    pressPosition_ = event->globalPosition().toPoint();
    if (frame_)
        frame_->setFocus();
    if (event->button() == Qt::LeftButton)
        emit pressed();
    QLabel::mousePressEvent(event);
}

void MoveButton::mouseMoveEvent(QMouseEvent* event)
{
    // Index -1 makes getNewFrameSize shift all four edges, which moves the frame without resizing
    // it.
    if (frame_ && event->buttons() != Qt::NoButton)
        frame_->dragTo(-1, event->globalPosition().toPoint() - pressPosition_);
    QLabel::mouseMoveEvent(event);
}

void MoveButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A plain click ends here too, with a delta of (0, 0), and still finishes the outline.
    if (frame_)
        frame_->dragFinished(-1, event->globalPosition().toPoint() - pressPosition_);
    QLabel::mouseReleaseEvent(event);
}

// ---- hot spots --------------------------------------------------------------

BackingFrameHotSpot::BackingFrameHotSpot(QWidget* parent, BackingFrame* frame, int index, int t)
    : QFrame(parent), frame_(frame), index_(index)
{
    setContentsMargins(0, 0, 0, 0);
    setLineWidth(0);
    setMidLineWidth(0);
    setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    // The strips are numbered row by row: 0 to 2 are top left, top and top right, 3 and 4 the left
    // and right sides, 5 to 7 bottom left, bottom and bottom right. The cursor table, paintEvent,
    // setBorder and getNewFrameSize all rely on this order. Corners are fixed squares, while edges
    // can stretch in one direction.
    switch (index) {
    case 0:
    case 2:
    case 5:
    case 7:
        setFixedSize(t, t);
        break;
    case 1:
    case 6:
        setFixedHeight(t);
        setMinimumWidth(0);
        setMaximumWidth(32767);
        break;
    default:
        setFixedWidth(t);
        setMinimumHeight(0);
        setMaximumHeight(32767);
        break;
    }
    static constexpr Qt::CursorShape cursors[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                   Qt::SizeHorCursor, Qt::SizeHorCursor, Qt::SizeBDiagCursor,
                                                   Qt::SizeVerCursor, Qt::SizeFDiagCursor};
    setCursor(cursors[index]);
}

void BackingFrameHotSpot::mousePressEvent(QMouseEvent* event)
{
    // A press raises and activates the frame even when resizing is off; only the drag depends on
    // resizeEnabled.
    frame_->raise();
    frame_->activate();
    if (frame_->resizeEnabled)
        pressPosition_ = event->globalPosition().toPoint();
}

void BackingFrameHotSpot::mouseMoveEvent(QMouseEvent* event)
{
    if (frame_->resizeEnabled && event->buttons() != Qt::NoButton)
        frame_->dragTo(index_, event->globalPosition().toPoint() - pressPosition_);
}

void BackingFrameHotSpot::mouseReleaseEvent(QMouseEvent* event)
{
    if (frame_->resizeEnabled)
        frame_->dragFinished(index_, event->globalPosition().toPoint() - pressPosition_);
}

void BackingFrameHotSpot::enterEvent(QEnterEvent* event)
{
    frame_->setFocus();
    QFrame::enterEvent(event);
}

void BackingFrameHotSpot::paintEvent(QPaintEvent*)
{
    // A one-pixel line two pixels in from the outer edge; corners join the
    // neighbouring edges through (2, 2).
    QPainter p(this);
    // The colour is asked of the frame at every paint, so repaintBorderLines only has to schedule
    // updates.
    p.setPen(frame_->borderLineColour());
    const int w = width(), h = height();
    // The coordinates are written out, not derived from the strip size, so a change of border
    // thickness has to be carried over here by hand.
    switch (index_) {
    case 1:
    case 6: p.drawLine(0, 2, w, 2); break;
    case 3:
    case 4: p.drawLine(2, 0, 2, h); break;
    case 0:
        p.drawLine(2, 4, 2, 2);
        p.drawLine(2, 2, 4, 2);
        break;
    case 2:
        p.drawLine(0, 2, 2, 2);
        p.drawLine(2, 2, 2, 4);
        break;
    case 5:
        p.drawLine(4, 2, 2, 2);
        p.drawLine(2, 2, 2, 0);
        break;
    case 7:
        p.drawLine(2, 0, 2, 2);
        p.drawLine(2, 2, 0, 2);
        break;
    default: break;
    }
}

// ---- the frame --------------------------------------------------------------

BackingFrame::BackingFrame(QWidget* parent, int borderColour, int width, int height)
    : QFrame(parent), borderColour_(borderColour)
{
    setObjectName("BackingFrame");
    fillFrameColours();
    // Both sizes must be non-zero to count; if either is zero, both members keep their initial
    // values.
    if (width != 0 && height != 0) {
        contentsWidth_ = width;
        contentsHeight_ = height;
    }
    setFrameStyle(QFrame::Box | QFrame::Raised);
    setLineWidth(2);
    setMidLineWidth(0);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);

    for (int i = 0; i < 8; ++i)
        hotSpots_[i] = new BackingFrameHotSpot(this, this, i, thickness);

    titleFrame_ = new QFrame(this);
    titleFrame_->setObjectName("titleFrame");
    titleFrame_->setFrameStyle(QFrame::Box | QFrame::Plain);
    titleFrame_->setMinimumSize(60, titleH);
    titleFrame_->setMaximumSize(32767, titleH);
    centreFrame_ = new QFrame(this);
    centreFrame_->setObjectName("centreFrame");
    centreFrame_->setFrameStyle(QFrame::Box | QFrame::Raised);

    popupButton_ = new PopupButton(titleFrame_);
    popupButton_->setIcon(makePicture("logoSmall.png"));
    popupButton_->setGeometry(0, 0, titleH, titleH);
    popupMenu_ = new QMenu(popupButton_);
    // The combo box and the icon button share one place in the title bar; setTopIcon decides which
    // of them shows.
    comboBox_ = new QComboBox(titleFrame_);
    comboBox_->setFont(smallerFont(comboBox_));
    comboBox_->setEditable(false);
    comboBox_->addItem("1");
    comboBox_->setGeometry(titleH, 0, 40, titleH);
    comboBox_->hide();
    iconButton_ = new PopupButton(titleFrame_);
    iconButton_->setFlat(true);
    iconButton_->setGeometry(titleH, 0, 60, titleH);
    // Made after the icon button, so the label lies above it where they overlap.
    titleLabel_ = new MoveButton(titleFrame_, this);
    titleLabel_->setFont(smallerFont(titleLabel_));
    titleLabel_->setAutoFillBackground(true);
    minimiseButton_ = new QPushButton(titleFrame_);
    minimiseButton_->setIcon(makePicture("minimise"));
    dismissButton_ = new QPushButton(titleFrame_);
    dismissButton_->setIcon(makePicture("dismiss"));

    connect(popupButton_, &PopupButton::rightButtonPressed, this, &BackingFrame::showMenu);
    // activated is emitted only for a choice made by the user, so refilling the box in
    // setComboItems or selecting an entry in setTopIcon does not reach comboPicked.
    connect(comboBox_, &QComboBox::activated, this, &BackingFrame::comboPicked);
    connect(titleLabel_, &MoveButton::pressed, this, &BackingFrame::activate);
    connect(minimiseButton_, &QPushButton::clicked, this, &BackingFrame::minimiseToggle);
    connect(dismissButton_, &QPushButton::clicked, this, &BackingFrame::dismiss);
    colourTitle(inactiveGrey);

    // The layout touches the child widgets, so it has to follow their creation. The -1 values
    // leave the position alone; the move below then puts the frame at the corner of the visible
    // workspace, or at (0, 0) without a parent.
    setBorder(contentsWidth_ + 2 * thickness, contentsHeight_ + 2 * thickness + titleH, false, -1, -1);
    const QRect visible = workspaceVisibleArea(parent);
    move(visible.x(), visible.y());
}

BackingFrame::~BackingFrame()
{
    // The contents are dismissed while the title widgets still exist, and baseDestroyed follows
    // only if they are still attached afterwards. Children deleted by hand here leave Qt's child
    // list, so the base destructor does not delete them again.
    ParentFunctions* contents = contents_;
    if (contents)
        contents->dismiss();
    delete dismissButton_;
    delete titleLabel_;
    delete minimiseButton_;
    dismissButton_ = nullptr;
    titleLabel_ = nullptr;
    minimiseButton_ = nullptr;
    // dismiss may have detached the contents.
    if (contents_)
        contents_->baseDestroyed();
    contents_ = nullptr;
}

// Attaches the contents object, not a Qt parent widget. Null is ignored, and so is any further
// object while one is attached. contents_ is set before setUpMenus runs, so calls coming back to
// the frame from there find it attached.
void BackingFrame::setParent(ParentFunctions* contents)
{
    if (contents_ || !contents)
        return;
    contents_ = contents;
    contents_->setUpMenus();
}

void BackingFrame::setTitle(const QString& title)
{
    // title() removes exactly one leading space, so a title of "A" is shown as " A" and read back
    // as "A".
    titleLabel_->setText(" " + title);
}

QString BackingFrame::title() const
{
    const QString text = titleLabel_->text();
    return text.startsWith(' ') ? text.mid(1) : text;
}

// Takes the outer size, subtracts border and title to get the contents size, limits that, and
// builds the outer size up again from the result. The frame can therefore end up larger or smaller
// than asked. A minimised frame keeps its remembered contents size and can only be moved.
void BackingFrame::setBorder(int fullWidth, int fullHeight, bool repaintBorder, int x, int y)
{
    if (!minimised_) {
        int w = fullWidth - 2 * thickness;
        int h = fullHeight - 2 * thickness - titleH;
        if (maxFullWidth_ != 0 && fullWidth > maxFullWidth_)
            w = maxFullWidth_ - 2 * thickness;
        if (maxFullHeight_ != 0 && fullHeight > maxFullHeight_)
            h = maxFullHeight_ - 2 * thickness - titleH;
        // The minimum is applied after the maximum, so it wins if the two conflict. An outer
        // height smaller than border and title together gives a contents height of 0, not a
        // negative one.
        contentsWidth_ = std::max(minimumContentsWidth, w);
        contentsHeight_ = std::max(0, h);
        const int fw = contentsWidth_ + 2 * thickness, fh = contentsHeight_ + 2 * thickness + titleH;
        // On a visible frame this sends a resize event at once, and resizeEvent calls setBorder
        // again. The inner call arrives at the same size, its resize changes nothing, and the
        // recursion ends. Limits that gave a different result on a second pass would break this.
        resize(fw, fh);
        // The grid: hot spots round the title and centre frames.
        hotSpots_[0]->setGeometry(0, 0, thickness, thickness);
        hotSpots_[1]->setGeometry(thickness, 0, contentsWidth_, thickness);
        hotSpots_[2]->setGeometry(fw - thickness, 0, thickness, thickness);
        hotSpots_[3]->setGeometry(0, thickness, thickness, fh - 2 * thickness);
        hotSpots_[4]->setGeometry(fw - thickness, thickness, thickness, fh - 2 * thickness);
        hotSpots_[5]->setGeometry(0, fh - thickness, thickness, thickness);
        hotSpots_[6]->setGeometry(thickness, fh - thickness, contentsWidth_, thickness);
        hotSpots_[7]->setGeometry(fw - thickness, fh - thickness, thickness, thickness);
        titleFrame_->setGeometry(thickness, thickness, contentsWidth_, titleH);
        centreFrame_->setMaximumSize(contentsWidth_, contentsHeight_);
        centreFrame_->setGeometry(thickness, thickness + titleH, contentsWidth_, contentsHeight_);
        minimiseButton_->setGeometry(contentsWidth_ - 40, 0, titleH, titleH);
        dismissButton_->setGeometry(contentsWidth_ - titleH, 0, titleH, titleH);
        // The label runs on beneath the two buttons, which were created later and so lie above it.
        // With contentsWidth_ at 300 the label covers 60 to 300 and the minimise button starts at
        // 260.
        titleLabel_->setGeometry(60, 0, contentsWidth_ - 60, titleH);
    }
    // A negative x or y means that the frame stays where it is.
    if (x >= 0 && y >= 0)
        move(x, y);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, frameBackground);
    setPalette(palette);
    if (repaintBorder)
        repaintBorderLines();
    if (contents_)
        contents_->resizeContents(contentsWidth_, contentsHeight_);
}

// Takes limits for the contents and stores them as outer sizes, the form setBorder compares with.
// Nothing is resized until setBorder next runs.
void BackingFrame::setMaximumSize(int width, int height)
{
    maxFullWidth_ = width + 2 * thickness;
    maxFullHeight_ = height + 2 * thickness + titleH;
}

// A null callback is allowed: comboPicked then activates the contents instead. The list is also
// kept in comboItems_, because setTopIcon uses it to tell combo entries from other names.
void BackingFrame::setComboItems(const QStringList& items, ComboCallback callback, void* userData,
                                 const QString& toolTip)
{
    comboItems_ = items;
    comboCallback_ = callback;
    comboUserData_ = userData;
    toolTip_ = toolTip;
    comboBox_->setToolTip(toolTip);
    iconButton_->setToolTip(toolTip);
    comboBox_->clear();
    comboBox_->addItems(items);
}

// A name among the combo items selects that entry; any other name shows the cross.
// iconShownWhenRestored_ records the choice for minimiseToggle, which hides both widgets. On a
// minimised frame the call does nothing, and the name is not kept for later.
void BackingFrame::setTopIcon(const QString& name)
{
    if (minimised_)
        return;
    const int index = comboItems_.indexOf(name);
    if (index >= 0) {
        comboBox_->show();
        iconButton_->hide();
        comboBox_->setCurrentIndex(comboBox_->findText(name));
        iconShownWhenRestored_ = false;
    } else {
        iconButton_->setIcon(makePicture("cross"));
        iconButton_->setIconSize(QSize(17, 13));
        iconButton_->show();
        comboBox_->hide();
        iconShownWhenRestored_ = true;
    }
}

void BackingFrame::setGeometryCallback(void* userData, GeometryCallback callback)
{
    geometryUserData_ = userData;
    geometryCallback_ = callback;
}

void BackingFrame::colourTitle(const QColor& colour)
{
    setWidgetBackground(titleLabel_, colour, false);
    setWidgetBackground(comboBox_, colour, false);
    setWidgetBackground(iconButton_, colour, true);
}

void BackingFrame::activateButton()
{
    // Changes only stacking and colour; unlike activate(), it does not ask the contents to
    // activate.
    raise();
    if (contents_)
        colourTitle(frameTypeColour(contents_->frameColourType()));
}

void BackingFrame::deActivateButton() { colourTitle(inactiveGrey); }

void BackingFrame::restoreAndShow()
{
    // Restoring comes first, so a hidden frame already has its full layout when it appears.
    if (minimised_)
        minimiseToggle();
    show();
}

void BackingFrame::resetHotSpotCursors()
{
    // Changes the pointer only; whether a drag resizes the frame is still decided by
    // resizeEnabled.
    for (BackingFrameHotSpot* spot : hotSpots_)
        spot->setCursor(Qt::ArrowCursor);
}

void BackingFrame::getWidgetPosition(const QWidget* widget, int& x, int& y)
{
    x = widget->x();
    y = widget->y();
}

void BackingFrame::getWidgetSize(const QWidget* widget, int& width, int& height)
{
    width = widget->width();
    height = widget->height();
}

QColor BackingFrame::borderLineColour() const
{
    // The number wraps at 35, so 37 picks the same entry as 2. An invalid colour falls back to
    // black.
    const QColor& colour = frameColour(borderColour_ % 35);
    return colour.isValid() ? colour : QColor(Qt::black);
}

void BackingFrame::repaintBorderLines()
{
    for (BackingFrameHotSpot* spot : hotSpots_)
        spot->update();
}

void BackingFrame::dragTo(int index, const QPoint& delta)
{
    // The frame itself stays put during the drag. That is why a delta measured from the press can
    // be applied to its current geometry; moving the frame here would add the distance again with
    // every event.
    int x, y, w, h;
    getNewFrameSize(this, x, y, w, h, delta.x(), delta.y(), index);
    drawWorkspaceOutline(x, y, w, h, false);
}

void BackingFrame::dragFinished(int index, const QPoint& delta)
{
    int x, y, w, h;
    getNewFrameSize(this, x, y, w, h, delta.x(), delta.y(), index);
    drawWorkspaceOutline(x, y, w, h, true);
    // setBorder ignores negative coordinates, so without the clamp a frame dragged to x = -20
    // would stay at its old place instead of going to 0. The size limits also apply only now; the
    // outline was given the unlimited size.
    setBorder(w, h, false, std::max(x, 0), std::max(y, 0));
}

void BackingFrame::minimiseToggle()
{
    if (!minimised_) {
        minimiseButton_->setIcon(makePicture("restore"));
        // The small title row has fixed places: the label takes 20 to 120, and the buttons start
        // at 120 and 140.
        titleFrame_->resize(160, titleH);
        minimiseButton_->move(120, 0);
        dismissButton_->move(140, 0);
        titleLabel_->setGeometry(20, 0, 100, titleH);
        comboBox_->hide();
        iconButton_->hide();
        // Must be set before the resize. The resize event calls setBorder, which would otherwise
        // overwrite the remembered contents size with the small one, and resizeEvent would report
        // the small size to the geometry callback.
        minimised_ = true;
        resize(minimisedWidth, minimisedHeight);
        // The hot spots stay on the small frame's edges.
        hotSpots_[1]->setGeometry(thickness, 0, minimisedWidth - 2 * thickness, thickness);
        hotSpots_[2]->move(minimisedWidth - thickness, 0);
        hotSpots_[3]->setGeometry(0, thickness, thickness, minimisedHeight - 2 * thickness);
        hotSpots_[4]->setGeometry(minimisedWidth - thickness, thickness, thickness, minimisedHeight - 2 * thickness);
        hotSpots_[5]->move(0, minimisedHeight - thickness);
        hotSpots_[6]->setGeometry(thickness, minimisedHeight - thickness, minimisedWidth - 2 * thickness, thickness);
        hotSpots_[7]->move(minimisedWidth - thickness, minimisedHeight - thickness);
        centreFrame_->hide();
        placeMinimised();
        if (contents_)
            contents_->hideContents();
        return;
    }
    // Cleared before the resize, so that setBorder does the full layout again from the remembered
    // contents size.
    minimised_ = false;
    resize(contentsWidth_ + 2 * thickness, contentsHeight_ + 2 * thickness + titleH);
    // A hidden frame hears of its resize only when shown: lay out now.
    setBorder(width(), height(), false, -1, -1);
    // Back where it stood, unless the user moved the small frame himself.
    if (parkedAway_ && pos() == parkedAt_)
        move(restoredAt_);
    // Cleared even if the user moved the small frame; the next minimising decides anew whether to
    // park it.
    parkedAway_ = false;
    minimiseButton_->setIcon(makePicture("minimise"));
    titleLabel_->move(60, 0);
    if (iconShownWhenRestored_)
        iconButton_->show();
    else
        comboBox_->show();
    centreFrame_->setMaximumSize(contentsWidth_, contentsHeight_);
    centreFrame_->resize(contentsWidth_, contentsHeight_);
    centreFrame_->show();
    if (contents_)
        contents_->showContents();
}

void BackingFrame::placeMinimised()
{
    QWidget* area = parentWidget();
    if (area == nullptr)
        return;
    // Each minimised frame keeps its own place: one exactly over another
    // hides it, and the user cannot tell two windows are there.
    std::vector<QRect> taken;
    // Only minimised siblings that are not hidden count as obstacles; full-size frames may be
    // covered.
    for (auto* other : area->findChildren<BackingFrame*>(Qt::FindDirectChildrenOnly))
        if (other != this && other->isMinimised() && !other->isHidden())
            taken.push_back(other->geometry());
    const QSize size(minimisedWidth, minimisedHeight);
    // intersects is true for a partial overlap as well, so a small frame dragged off the grid
    // blocks every spot it touches.
    auto isFree = [&](const QPoint& at) {
        const QRect spot(at, size);
        return std::none_of(taken.begin(), taken.end(), [&](const QRect& r) { return r.intersects(spot); });
    };
    if (isFree(pos()))
        return;
    // Rightwards from the frame's own place, then row after row below it
    // from the left of the visible workspace. The spots do not overlap one
    // another and a frame covers at most four of them, so a free one comes.
    const QRect visible = workspaceVisibleArea(area);
    // The row is widened to include the frame's own place, which may lie outside the view.
    // QRect::right() is left + width - 1, hence the + 1: a view 800 wide starting at 0 ends at
    // 800, not 799.
    const int left = std::min(visible.left(), x());
    const int right = std::max(visible.right() + 1, x() + minimisedWidth);
    QPoint at = pos();
    // The count bounds the search: three obstacles cover at most 12 spots, so 13 steps are
    // allowed.
    for (std::size_t tried = 0; tried <= 4 * taken.size() && !isFree(at); ++tried) {
        at.rx() += minimisedWidth;
        if (at.x() + minimisedWidth > right)
            at = QPoint(left, at.y() + minimisedHeight);
    }
    restoredAt_ = pos();
    parkedAt_ = at;
    parkedAway_ = true;
    // The place is the frame's minimised one, not where its window stands.
    quietMove_ = true;
    move(at);
    quietMove_ = false;
}

void BackingFrame::showMenu(const QPoint& globalPosition)
{
    // exec returns only when the menu has closed; a menu without actions is not opened.
    if (!popupMenu_->actions().isEmpty())
        popupMenu_->exec(globalPosition);
}

void BackingFrame::dismiss()
{
    if (contents_)
        contents_->dismiss();
}

void BackingFrame::maximise() {}

void BackingFrame::comboPicked(int)
{
    // With a callback set, a choice goes to it alone and the contents are not activated.
    if (comboCallback_) {
        const QString text = comboBox_->currentText();
        if (!text.isNull())
            comboCallback_(comboUserData_, text);
        return;
    }
    if (contents_)
        contents_->activate();
}

void BackingFrame::activate()
{
    if (contents_)
        contents_->activate();
}

// f1 to f6 pass the call straight on to the contents and do nothing on a frame without any.
void BackingFrame::f1()
{
    if (contents_) contents_->f1();
}
void BackingFrame::f2()
{
    if (contents_) contents_->f2();
}
void BackingFrame::f3()
{
    if (contents_) contents_->f3();
}
void BackingFrame::f4()
{
    if (contents_) contents_->f4();
}
void BackingFrame::f5()
{
    if (contents_) contents_->f5();
}
void BackingFrame::f6()
{
    if (contents_) contents_->f6();
}

void BackingFrame::baseDestroyed()
{
    if (contents_)
        contents_->baseDestroyed();
}

void BackingFrame::enterEvent(QEnterEvent* event)
{
    // Focus follows the mouse, so keys reach the frame under the pointer without a click.
    setFocus();
    QFrame::enterEvent(event);
}

void BackingFrame::moveEvent(QMoveEvent* event)
{
    QFrame::moveEvent(event);
    if (geometryCallback_ && !quietMove_)
        geometryCallback_(geometryUserData_, x(), y(), width(), height());
}

void BackingFrame::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    setBorder(width(), height(), false, x(), y());
    // Runs after setBorder, so the callback gets the limited size, not the one first asked for.
    // The size of a minimised frame is not reported.
    if (!minimised_ && geometryCallback_)
        geometryCallback_(geometryUserData_, x(), y(), width(), height());
}

void BackingFrame::closeEvent(QCloseEvent* event)
{
    event->accept();
    dismiss();
}

// ---- free functions ---------------------------------------------------------

void getNewFrameSize(const QWidget* widget, int& x, int& y, int& width, int& height, int dx, int dy, int index)
{
    // Works on the four edges and moves only those that belong to the index. A frame at (100, 50)
    // of 300 x 200 has its right edge at 400 and its bottom at 250; index 0 with a delta of (10,
    // -5) gives (110, 45) and 290 x 205. Nothing is limited here, so a long drag can even give a
    // negative size.
    int left = widget->x(), top = widget->y();
    int right = left + widget->width(), bottom = top + widget->height();
    switch (index) {
    case -1:
        left += dx;
        top += dy;
        right += dx;
        bottom += dy;
        break;
    case 0:
        left += dx;
        top += dy;
        break;
    case 1: top += dy; break;
    case 2:
        top += dy;
        right += dx;
        break;
    case 3: left += dx; break;
    case 4: right += dx; break;
    case 5:
        left += dx;
        bottom += dy;
        break;
    case 6: bottom += dy; break;
    case 7:
        right += dx;
        bottom += dy;
        break;
    default: break;
    }
    x = left;
    y = top;
    width = right - left;
    height = bottom - top;
}

// The result is in the content widget's coordinates, where the scroll bar values are the offset of
// the view: scrolled 200 to the right with an 800 x 600 viewport gives (200, 0, 800, 600). A
// widget that is not the workspace content counts as wholly visible, and null gives an empty
// rectangle.
QRect workspaceVisibleArea(const QWidget* contentWidget)
{
    if (!contentWidget)
        return {};
    if (auto* area = qobject_cast<QScrollArea*>(getWorkspace())) {
        if (area->widget() == contentWidget || getWorkspaceBackground() == contentWidget) {
            const int x = area->horizontalScrollBar() ? area->horizontalScrollBar()->value() : 0;
            const int y = area->verticalScrollBar() ? area->verticalScrollBar()->value() : 0;
            return QRect(x, y, area->viewport()->width(), area->viewport()->height());
        }
    }
    return contentWidget->rect();
}

void moveIntoWorkspaceView(QWidget* widget)
{
    if (!widget || !widget->parentWidget())
        return;
    const QRect visible = workspaceVisibleArea(widget->parentWidget());
    const QRect g = widget->geometry();
    if (g.left() >= visible.left() && g.top() >= visible.top() && g.left() + g.width() <= visible.left() + visible.width() &&
        g.top() + g.height() <= visible.top() + visible.height())
        return;
    // A widget that is not wholly inside the view is centred in it. With a view from 200, 800
    // wide, and a widget 300 wide, x is 200 + 400 - 150 = 450.
    const int x = static_cast<int>(visible.x() + visible.width() * 0.5 - widget->width() * 0.5);
    const int y = static_cast<int>(visible.y() + visible.height() * 0.5 - widget->height() * 0.5);
    // A window larger than the view keeps its title bar reachable.
    widget->move(std::max(0, x), std::max(0, y));
}

// While this is null, dragging shows no outline, but the frame still takes its new geometry on
// release. The hook gets finish as true once the drag ends, its cue to remove the outline.
WorkspaceOutlineHook workspaceOutlineHook = nullptr;

void drawWorkspaceOutline(int x, int y, int width, int height, bool finish)
{
    if (workspaceOutlineHook)
        workspaceOutlineHook(x, y, width, height, finish);
}
