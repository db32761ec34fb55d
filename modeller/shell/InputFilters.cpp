/*
 * Holds input back from the rest of the program while a tool waits in a nested event loop for a
 * pick. A filter installs itself on a watched object when constructed and takes itself off when
 * destroyed. In between, its eventFilter lets housekeeping events through, judges the rest by type
 * and target, and returns true to swallow an event. The line, box and measuring filters end the
 * innermost loop through exitPickLoop, after which the caller of runPickLoop can read the result.
 * Two global flags and the muncher's own pass count lift the blocking for a while.
 */
#include "InputFilters.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <iostream>
#include <vector>

// Plain flags, not counters: one resume undoes any number of suspends. ModalEventMuncher reads
// neither of them.
bool modalFilterPass = false;
bool measuringFilterPass = false;
ModalEventMuncher* activeModalEventMuncher = nullptr;

void suspendModalInputFilters()
{
    modalFilterPass = true;
    measuringFilterPass = true;
}

void resumeModalInputFilters()
{
    modalFilterPass = false;
    measuringFilterPass = false;
}

// This has no resume of its own: resumeModalInputFilters or the construction of the next
// ModalEventObject clears the flag.
void suspendModalEventObject() { modalFilterPass = true; }
void suspendMeasuringLineFilter() { measuringFilterPass = true; }
void resumeMeasuringLineFilter() { measuringFilterPass = false; }

namespace {

// The running loops, innermost last. The pointers refer to locals of runPickLoop, so an entry must
// be gone before that call returns.
std::vector<QEventLoop*>& pickLoops()
{
    static std::vector<QEventLoop*> loops;
    return loops;
}

// Events that are no user input but keep the toolkit running: timers,
// queued calls, deferred deletes and the repaint machinery. The filters hold
// back input only; swallowing these would stop every window from painting.
bool isHousekeeping(QEvent::Type t)
{
    switch (t) {
    case QEvent::Timer:
    case QEvent::MetaCall:
    case QEvent::DeferredDelete:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::Expose:
    case QEvent::PlatformSurface:
    case QEvent::WinIdChange:
    case QEvent::ChildPolished:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ApplicationFontChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::ThreadChange:
    case QEvent::SockAct:
    case QEvent::Quit:
    case QEvent::ZeroTimerEvent:
        return true;
    default:
        return false;
    }
}

// An event to one of the program's windows (not widgets): the way the
// window system's input comes in. The window hands it on to the widget
// under the pointer or with the focus, where the filters see it again and
// decide; held back here, no real input would reach any widget.
bool reachesWidgetsLater(const QObject* watched) { return watched != nullptr && watched->isWindowType(); }

// Qt reports the second press of a quick pair as MouseButtonDblClick, so both types count as a
// press.
bool isPress(QEvent::Type t) { return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick; }

// The GL widget of a 3D window.
bool isThreeDGlWidget(const QObject* object)
{
    // The object name is tried as well because a class without Q_OBJECT reports the class name of
    // its nearest base that has it.
    const QByteArray className = object->metaObject()->className();
    return className == "OglClassP" || className == "OglClass" || object->objectName() == "OglClass" ||
           object->objectName() == "OglClassP";
}

// The cast is unchecked, so pass mouse events only. The position is local to the widget that got
// the event, rounded to whole pixels.
QPoint mousePosition(const QEvent* event) { return static_cast<const QMouseEvent*>(event)->position().toPoint(); }

// A press on the command's own button: cancel the pick through its receiver.
bool commandButtonPressedAgain(ModalPickCancel& button, QObject* watched, QEvent* event, QObject* receiver)
{
    if (!button.lastPressed || watched != button.lastPressed || !isPress(event->type()))
        return false;
    button.cancelledByButton = true;
    // Cleared before the Escape goes out: the receiver's handlers run inside sendEscapeTo, and
    // another press on the button during them no longer cancels a second time.
    button.lastPressed = nullptr;
    if (receiver)
        sendEscapeTo(receiver);
    // The press is swallowed even without a receiver, so the button does not see it as a new
    // click.
    return true;
}

}  // namespace

int runPickLoop()
{
    QEventLoop loop;
    pickLoops().push_back(&loop);
    const int result = loop.exec();
    // Removed by address once exec has returned. Until then the loop stays listed, and
    // exitPickLoop still finds it.
    std::erase(pickLoops(), &loop);
    return result;
}

namespace {
int exits = 0;
}

void exitPickLoop()
{
    if (pickLoops().empty())
        return;
    ++exits;
    // exit only tells the loop to stop; exec returns when control is back in it, so the code after
    // this call still runs. With loop B nested in loop A, this ends B, and A goes on until a call
    // made after B has left the list.
    pickLoops().back()->exit(0);
}

int pickLoopExits() { return exits; }

int pickLoopDepth() { return static_cast<int>(pickLoops().size()); }

void sendEscapeTo(QObject* receiver)
{
    // sendEvent delivers before it returns, so the event can live on the stack. The event meets
    // the application's filters again, now with the receiver as its target, and the modal filter
    // that sent it lets it pass. 27 is the character code of Escape.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)), false, 1);
    QCoreApplication::sendEvent(receiver, &escape);
}

// ---- ModalEventObject --------------------------------------------------------

ModalEventObject::ModalEventObject(QObject* watched, QObject* receiver, const char* name)
    : QObject(watched), receiver_(receiver)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // A new modal filter starts out blocking. As the flag is shared, this also ends a suspension
    // still in force for other ModalEventObjects.
    modalFilterPass = false;
    if (watched)
        watched->installEventFilter(this);
}

ModalEventObject::~ModalEventObject()
{
    if (parent())
        parent()->removeEventFilter(this);
}

bool ModalEventObject::eventFilter(QObject* watched, QEvent* event)
{
    if (isHousekeeping(event->type()) || reachesWidgetsLater(watched))
        return false;
    if (modalFilterPass)
        return false;
    // Tested before the receiver check, so the button cancels even when it is the receiver itself.
    // While modalFilterPass is set this is not reached, and the button works as usual.
    if (commandButtonPressedAgain(modalCommandButton(), watched, event, receiver_))
        return true;
    // Needed for the forwarding below: the key press sent on comes back through this filter with
    // the receiver as its target, and without this test it would be forwarded again without end.
    if (watched == receiver_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (receiver_)
            QCoreApplication::sendEvent(receiver_, event);
        // The key press is used up even when the receiver has been destroyed and the QPointer is
        // null.
        return true;
    case QEvent::MouseButtonPress:
        // Only the press gets through to a 3D window's GL widget; its moves, releases and double
        // clicks fall to the default and are held back.
        return !isThreeDGlWidget(watched);
    case QEvent::FocusIn:
    case QEvent::Paint:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::LayoutRequest:
    case QEvent::ShowWindowRequest:
        return false;
    default:
        return true;
    }
}

// ---- ModalEventMuncher --------------------------------------------------------

ModalEventMuncher::ModalEventMuncher(QObject* application) : QObject(application), watched_(application)
{
    activeModalEventMuncher = this;
    if (watched_)
        watched_->installEventFilter(this);
}

ModalEventMuncher::~ModalEventMuncher()
{
    // A muncher constructed later may have taken the pointer over, and its entry must survive the
    // end of this one.
    if (activeModalEventMuncher == this)
        activeModalEventMuncher = nullptr;
    if (watched_)
        watched_->removeEventFilter(this);
    receivers_.clear();
}

void ModalEventMuncher::addReceiver(QObject* object)
{
    if (!object)
        return;
    // Order matters: the first receiver added gets the Escape of a cancelled pick, so it must
    // still exist then. An object added twice is listed twice.
    receivers_.append(object);
    // Installing again moves the muncher to the front of the filters.
    if (watched_)
        watched_->installEventFilter(this);
}

int ModalEventMuncher::allowEvents(bool on)
{
    // Calls must pair up. Two dialogs raise the count to 1 and 2; closing one gives 1 and input
    // still passes, closing the other gives 0 and blocking resumes. A lowering too many gives -1,
    // and the next raise then only reaches 0, which still blocks.
    passCount_ += on ? 1 : -1;
    return passCount_;
}

bool ModalEventMuncher::eventFilter(QObject* watched, QEvent* event)
{
    if (isHousekeeping(event->type()) || reachesWidgetsLater(watched))
        return false;
    if (passCount_ >= 1)
        return false;
    if (commandButtonPressedAgain(muncherCommandButton(), watched, event,
                                  receivers_.isEmpty() ? nullptr : receivers_.first()))
        return true;
    if (receivers_.contains(watched))
        return false;
    // Unlike ModalEventObject, this forwards nothing: a key press goes on to the widget it was
    // sent to, while mouse, wheel and key release events for widgets that are not receivers are
    // swallowed.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::FocusIn:
    case QEvent::Paint:
    case QEvent::Show:
    case QEvent::ShowWindowRequest:
        return false;
    default:
        return true;
    }
}

// ---- the overlay ----------------------------------------------------------------

XorOverlay::XorOverlay(QWidget* parent) : QWidget(parent)
{
    // Mouse events must fall through to the widget below; otherwise the overlay would take the
    // presses and moves that the filters wait for there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    fitParent();
    // A child made after its parent is on screen stays hidden until it is shown.
    show();
    raise();
}

// Runs at construction and before each stroke. No resize handler follows the parent, so after a
// resize the overlay catches up at the next stroke.
void XorOverlay::fitParent()
{
    const QSize size = parentWidget() ? parentWidget()->size() : QSize(1, 1);
    if (geometry() != QRect(QPoint(0, 0), size))
        setGeometry(0, 0, size.width(), size.height());
    if (image_.size() != size) {
        // At least one pixel each way, since a 0 by 0 image would be null and QPainter cannot draw
        // into it.
        QImage grown(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        grown.fill(Qt::transparent);
        // Earlier strokes are carried over, so that drawing one of them again still removes it. If
        // the parent shrank, what lies outside is cut off.
        if (!image_.isNull()) {
            QPainter p(&grown);
            p.drawImage(0, 0, image_);
        }
        image_ = grown;
    }
}

void XorOverlay::drawLine(const QPoint& a, const QPoint& b)
{
    fitParent();
    QPainter p(&image_);
    // White flips all colour bits: a black pixel turns white, and the same stroke again turns it
    // black. To erase a line, pass the same two points. A pen of width 0 is one pixel wide.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 0));
    p.drawLine(a, b);
    p.end();
    update();
}

void XorOverlay::drawRect(const QRect& rect)
{
    fitParent();
    QPainter p(&image_);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect);
    p.end();
    update();
}

void XorOverlay::clear()
{
    // Only the strokes go; a backdrop that was set stays.
    image_.fill(Qt::transparent);
    update();
}

void XorOverlay::setBackdrop(const QImage& picture)
{
    // The picture is later drawn unscaled from the top left corner. A null picture removes the
    // backdrop and brings back painting straight over the widget.
    backdrop_ = picture.convertToFormat(QImage::Format_RGB32);
    update();
}

void XorOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!backdrop_.isNull()) {
        // The band is drawn into a copy, so backdrop_ stays as it was set for the next paint. The
        // inner scope ends the second painter before the copy is drawn.
        QImage shown = backdrop_;
        {
            QPainter band(&shown);
            band.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            band.drawImage(0, 0, image_);
        }
        p.drawImage(0, 0, shown);
        return;
    }
    // White in the overlay inverts the widget's own picture below it.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.drawImage(0, 0, image_);
}

// ---- LineEventWidget -------------------------------------------------------------

LineEventWidget::LineEventWidget(QWidget* parent, const char* name) : QWidget(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // This widget is never seen; it only carries the filter and the result.
    hide();
    overlay_ = new XorOverlay(parent);
    if (parent)
        parent->installEventFilter(this);
}

LineEventWidget::~LineEventWidget()
{
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    // The overlay is a child of the watched widget, not of this one, so it has to be deleted here.
    // The QPointer is null if the parent has already deleted it.
    delete overlay_.data();
}

bool LineEventWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (isHousekeeping(event->type()))
        return false;
    if (watched != parentWidget())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        start_ = mousePosition(event);
        return true;
    case QEvent::MouseMove:
        // An x of -1 stands for "no point yet" in start_ and rubberEnd_; y is not looked at.
        if (start_.x() != -1 && overlay_) {
            // Drawing the old band again erases it. After a press at (10,10), a move to (20,15)
            // draws one line; a move to (30,20) redraws that line to remove it, then draws the one
            // to (30,20).
            if (rubberEnd_.x() != -1)
                overlay_->drawLine(start_, rubberEnd_);
            rubberEnd_ = mousePosition(event);
            overlay_->drawLine(start_, rubberEnd_);
        }
        return true;
    case QEvent::MouseButtonRelease:
        // Stored before the loop is told to stop, as endPoint is the pick's result. A release
        // without an earlier press ends the loop too; hasStart is then false.
        end_ = mousePosition(event);
        exitPickLoop();
        return true;
    case QEvent::FocusIn:
    case QEvent::Paint:
    case QEvent::Show:
        return false;
    default:
        return true;
    }
}

// ---- BoxEventWidget --------------------------------------------------------------

BoxEventWidget::BoxEventWidget(QObject* watched, QWidget* drawingWidget, const char* name)
    : QWidget(drawingWidget), drawingWidget_(drawingWidget), watched_(watched)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    hide();
    overlay_ = new XorOverlay(drawingWidget);
    if (watched_)
        watched_->installEventFilter(this);
}

BoxEventWidget::~BoxEventWidget()
{
    if (watched_)
        watched_->removeEventFilter(this);
    // As a child of the drawing widget, the overlay would outlive this filter and leave its lines
    // on screen.
    delete overlay_.data();
}

bool BoxEventWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (isHousekeeping(event->type()) || reachesWidgetsLater(watched))
        return false;
    // With finished set the filter holds nothing back, though it stays installed until it is
    // destroyed.
    if (finished)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Escape and the right button both end the loop; this flag tells the caller which of
            // them it was. The vertices collected so far are kept either way.
            escaped = true;
            exitPickLoop();
        }
        // Other keys are dropped too, whichever widget they were meant for.
        return true;
    }
    // The rest of the program may repaint, appear and take focus, but gets no input.
    if (watched != drawingWidget_)
        return !(type == QEvent::Paint || type == QEvent::Show || type == QEvent::FocusIn);
    if (type == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            lastVertex_ = mouse->position().toPoint();
            // The band on screen stays as a fixed edge; a new one starts here.
            rubberEnd_ = QPoint(-1, 0);
            // Left presses at (0,0), (50,0) and (50,50) and then a right press leave three
            // vertices; the right press adds none, and the first is not repeated to close the
            // polygon. The second press of a double click has another event type and adds no
            // vertex.
            vertices_.append(lastVertex_);
        } else if (mouse->button() == Qt::RightButton) {
            exitPickLoop();
        }
        return true;
    }
    // Between clicks no button is held, and Qt then sends moves only to a widget with mouse
    // tracking switched on.
    if (type == QEvent::MouseMove) {
        if (lastVertex_.x() != -1 && overlay_) {
            if (rubberEnd_.x() != -1)
                overlay_->drawLine(lastVertex_, rubberEnd_);
            rubberEnd_ = mousePosition(event);
            overlay_->drawLine(lastVertex_, rubberEnd_);
        }
        return true;
    }
    // The widget paints only when asked to: its paints must go through, or
    // the band in the overlay would be drawn over a stale picture.
    return type != QEvent::Paint;
}

// ---- MeasuringLineEventWidget ------------------------------------------------------

MeasuringLineEventWidget::MeasuringLineEventWidget(QObject* watched, QWidget* parent, const char* name,
                                                   MeasuringEventCallback callback, void* userData)
    : QWidget(parent), watched_(watched), callback_(callback), userData_(userData)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    hide();
    // The parent counts as listed from the start; addWidget adds further widgets.
    listed_.append(parent);
    if (watched_)
        watched_->installEventFilter(this);
}

MeasuringLineEventWidget::~MeasuringLineEventWidget()
{
    if (watched_)
        watched_->removeEventFilter(this);
}

void MeasuringLineEventWidget::removeWidget(QObject* widget)
{
    // Takes out the first match only, so a widget added twice needs two removals. An unknown
    // widget is ignored.
    const qsizetype index = listed_.indexOf(widget);
    if (index >= 0)
        listed_.remove(index);
}

// Tells whether the callback ended the loop. eventFilter does not use the answer: whether it holds
// an event back depends on the event and the list, not on the callback.
bool MeasuringLineEventWidget::call(QObject* watched, int type, int detail, int x, int y)
{
    if (!callback_)
        return false;
    if (callback_(userData_, watched, type, detail, x, y)) {
        exitPickLoop();
        return true;
    }
    return false;
}

bool MeasuringLineEventWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (isHousekeeping(event->type()) || reachesWidgetsLater(watched))
        return false;
    const QEvent::Type type = event->type();
    // Only presses and releases pass during a suspension; moves, keys and the wheel still go to
    // the callback.
    if (measuringFilterPass && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease))
        return false;
    if (type == QEvent::Timer)
        return false;
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int code = key->key();
        // A held key reports its first press alone, except Escape, whose repeats are reported too.
        if (key->isAutoRepeat() && code != Qt::Key_Escape)
            return true;
        // Key presses are reported from any widget, listed or not, but only for these five keys.
        // Releases below are reported for every key.
        if (code == Qt::Key_Space || code == Qt::Key_Escape || code == Qt::Key_Shift || code == Qt::Key_Control ||
            code == Qt::Key_Alt) {
            std::cout << "    Processing" << code << std::endl;
            call(watched, int(QEvent::KeyPress), code, -1, -1);
        }
        return true;
    }
    if (type == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            call(watched, int(QEvent::KeyRelease), key->key(), -1, -1);
        return true;
    }
    if (listed_.contains(watched)) {
        switch (type) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint p = mouse->position().toPoint();
            // While a button is held, the widget also gets moves from outside its area, with
            // negative coordinates to the left or above. Dropping those means that a mouse event
            // never carries the -1, -1 of the key events.
            if (p.x() >= 0 && p.y() >= 0)
                call(watched, int(type), type == QEvent::MouseMove ? 0 : int(mouse->button()), p.x(), p.y());
            return true;
        }
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint p = wheel->position().toPoint();
            // One notch of a common wheel gives 120 or -120; a purely sideways turn gives 0.
            call(watched, int(type), wheel->angleDelta().y(), p.x(), p.y());
            return true;
        }
        case QEvent::Enter:
        case QEvent::Leave:
            // These carry no button or place: the callbacks need neither.
            call(watched, int(type), 0, -1, -1);
            // Passed on as well as reported, so the widget can still follow the pointer itself.
            return false;
        case QEvent::FocusIn:
        case QEvent::Paint:
        case QEvent::Show:
            return false;
        default:
            return true;
        }
    }
    // Widgets that are not listed never reach the callback with mouse or wheel events. They may be
    // laid out and painted, but input stops here.
    switch (type) {
    case QEvent::FocusIn:
    case QEvent::Paint:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::ShowWindowRequest:
        return false;
    default:
        return true;
    }
}
