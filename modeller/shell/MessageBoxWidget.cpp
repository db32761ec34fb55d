/*
 * Answers messages with Qt boxes whose buttons carry the program's answer codes. A call opens the
 * input filters, builds the box for its kind and hands it to runBox, which shows it, reads the
 * answer, deletes it and puts the filters back. A box shown without waiting takes a shorter way:
 * the call answers 1 at once and the box deletes itself when closed. Both ways in share one set of
 * filter hooks, which modalFilterHooks() lets others replace. Without a QApplication the toolkit
 * entries print the text and answer 1.
 */
#include "MessageBoxWidget.h"

#include "core/Seam.h"
#include "InputFilters.h"
#include "MainWindowServices.h"
#include "ShellToolkit.h"

#include "ProgressBox.h"

#include <Version.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// The version follows the caption directly, so a caption passed here must end in its own space.
QString versioned(const char* caption) { return QString::fromLatin1(caption) + QString::fromLatin1(version::string); }

// False without an application object and also for a bare QCoreApplication, under which Qt cannot
// create widgets.
bool haveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Our own 24 x 24 pictures: a blue question mark and a yellow warning triangle.
QPixmap questionPicture()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 90, 200));
    p.setPen(QColor(20, 40, 120));
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    p.setPen(Qt::white);
    QFont font("Helvetica");
    font.setPixelSize(16);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, "?");
    return pixmap;
}

QPixmap warningPicture()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 210, 20));
    p.setPen(QColor(120, 80, 0));
    const QPointF triangle[3] = {{12, 1.5}, {22.5, 22}, {1.5, 22}};
    p.drawPolygon(triangle, 3);
    p.setPen(Qt::black);
    QFont font("Helvetica");
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 4, 24, 20), Qt::AlignCenter, "!");
    return pixmap;
}

// The program's input filters: a box lets input through while it is up and
// registers its widgets with the muncher of a running pick.
ModalFilterHooks filterHooks{
    &suspendModalInputFilters,
    &resumeModalInputFilters,
    [](bool on) {
        // The pointer is looked up at each call, so a muncher set after start-up is found, and
        // with none the hook does nothing.
        if (activeModalEventMuncher)
            activeModalEventMuncher->allowEvents(on);
    },
    [](QObject* object) {
        if (activeModalEventMuncher)
            activeModalEventMuncher->addReceiver(object);
    },
};

// Only a modal box suspends the filters, and runBox resumes them only for a modal box: both must
// be given the same flag, or suspend and resume no longer pair up.
void openFilters(bool modal)
{
    if (modal && filterHooks.suspend)
        filterHooks.suspend();
    if (filterHooks.allowEvents)
        filterHooks.allowEvents(true);
}

void addReceivers(MessageBox* box)
{
    if (!filterHooks.addReceiver)
        return;
    filterHooks.addReceiver(box);
    // The search goes through all levels of children, so the box must already have its buttons
    // when this runs; a button added later would not be registered.
    for (QObject* child : box->findChildren<QObject*>())
        filterHooks.addReceiver(child);
}

// A box has no parent window: left to itself it stands in the middle of the
// screen, beside a main window that does not fill it. It stands in the
// middle of the main window instead, kept inside it where it fits.
void placeOverMainWindow(QWidget* box)
{
    const QWidget* main = getMainWindow();
    if (main == nullptr || !main->isVisible())
        return;
    const QRect within = main->frameGeometry();
    const QSize size = box->frameGeometry().size();
    auto fit = [](int centre, int extent, int low, int high) {
        // Example: a main window from 100 to 900 has its centre at 499, so a box 300 wide starts
        // at 349. A box 1000 wide would start at -100 after the inner limit; the outer one brings
        // it back to 100, so a box too large keeps its left or top edge inside.
        return std::max(low, std::min(centre - extent / 2, high - extent));
    };
    // QRect's right() and bottom() name the last pixel inside, hence the 1 added to get the edge
    // behind it.
    box->move(fit(within.center().x(), size.width(), within.left(), within.right() + 1),
              fit(within.center().y(), size.height(), within.top(), within.bottom() + 1));
}

// Takes the box over: it must come from new and must not be touched by the caller afterwards.
unsigned runBox(MessageBox* box, bool modal, bool processFirst)
{
    box->adjustSize();
    if (!modal) {
        if (filterHooks.allowEvents)
            filterHooks.allowEvents(false);
        // Nobody waits for this box, so it has to delete itself; its answer is lost, and the 1
        // returned below says nothing about the user's choice.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
        return 1;
    }
    // Events already queued are handled before the box appears, so other handlers of the program
    // may run inside this call.
    if (processFirst)
        QCoreApplication::processEvents();
    box->exec();
    if (filterHooks.allowEvents)
        filterHooks.allowEvents(false);
    // The answer is read from the clicked button, which the box owns, so this must come before the
    // delete. The delete in turn brings back a progress box before the filters resume.
    const unsigned answer = static_cast<unsigned>(box->answer());
    delete box;
    if (filterHooks.resume)
        filterHooks.resume();
    return answer;
}

int toolkitMessage(const char* text, int kind)
{
    if (!haveWidgets()) {
        std::printf("%s\n", text);
        return 1;
    }
    return static_cast<int>(showMessageBox(text, kind, true));
}

int toolkitMessageWithButtons(const char* text, const char* l1, const char* l2, const char* l3, int kind)
{
    if (!haveWidgets()) {
        std::printf("%s\n", text);
        return 1;
    }
    // The labels become std::string, which cannot be made from a null pointer; an empty label
    // keeps the standard button's own text in most kinds.
    return static_cast<int>(showMessageBoxWithButtons(text, l1 ? l1 : "", l2 ? l2 : "", l3 ? l3 : "", kind, true));
}

}  // namespace

// Starts without buttons: each one is to come through addAnswer, which gives it its code.
MessageBox::MessageBox(const QString& caption, const QString& text, Icon icon, QWidget* parent)
    : QMessageBox(icon, caption, text, NoButton, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
}

MessageBox::~MessageBox()
{
    // A progress display interrupted by a question comes back once it is answered.
    showCurrentProgressBox();
}

QAbstractButton* MessageBox::addAnswer(StandardButton button, int answerCode, const QString& label)
{
    QAbstractButton* b = addButton(button);
    if (!label.isEmpty())
        b->setText(label);
    // The code travels with the button, so answer() needs no table of kinds. For example, Abort in
    // kind 8 reads "&Ignore all" and still yields 2.
    b->setProperty("answer", answerCode);
    return b;
}

int MessageBox::answer() const
{
    // Set by the window frame and also by Escape in a box without an escape button. It goes before
    // the clicked button; a box that ended without any click answers 0 as well.
    if (closedFromFrame_)
        return 0;
    QAbstractButton* b = clickedButton();
    return b ? b->property("answer").toInt() : 0;
}

void MessageBox::closeEvent(QCloseEvent* event)
{
    // Closing from the frame always answers 0, whatever the escape button.
    closedFromFrame_ = true;
    // QMessageBox's own handler is passed over, since it ignores the close when it finds no escape
    // button and otherwise counts that button as clicked. In kind 10 that would answer 1 instead
    // of 0.
    event->accept();
    reject();
}

void MessageBox::showEvent(QShowEvent* event)
{
    // The box takes its final size as it is shown.
    QMessageBox::showEvent(event);
    // Placed only after the base class has handled the event, because the centring needs the final
    // frame size.
    placeOverMainWindow(this);
}

void MessageBox::setEscape(QAbstractButton* button)
{
    // Escape buttons must be set through this method: with setEscapeButton alone the flag stays
    // false and keyPressEvent would answer 0 in place of the button's code.
    hasEscape_ = true;
    setEscapeButton(button);
}

void MessageBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !hasEscape_) {
        // The toolkit would make a lone button the escape button; ours have none.
        closedFromFrame_ = true;
        reject();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void setMessageBoxPicture(QMessageBox* box, const QPixmap& picture)
{
    // The icon always measures 24 x 24: a smaller picture sits at the top left on a transparent
    // ground, a larger one is cropped.
    QPixmap sized(24, 24);
    sized.fill(Qt::transparent);
    QPainter painter(&sized);
    painter.drawPixmap(0, 0, picture);
    // Painting has to end before the pixmap is handed on, as a pixmap should not be copied while a
    // painter is active on it.
    painter.end();
    box->setIconPixmap(sized);
}

// Each case calls make once, the default included, so the result is never null. The box has no
// parent and belongs to the caller.
MessageBox* buildMessageBox(const std::string& text, int kind)
{
    using B = QMessageBox;
    const QString message = QString::fromLatin1(text.c_str());
    MessageBox* box = nullptr;
    auto make = [&](const QString& caption, QMessageBox::Icon icon) {
        box = new MessageBox(caption, message, icon);
    };
    switch (kind) {
    case 0:
        make(versioned("Error "), B::Critical);
        box->setDefaultButton(static_cast<QPushButton*>(box->addAnswer(B::Ok, 1)));
        break;
    case 1:
    case 4:
        make(versioned("Message "), B::Information);
        box->setDefaultButton(static_cast<QPushButton*>(box->addAnswer(B::Ok, 1)));
        break;
    case 2:
    case 5:
    case 3: {
        make(kind == 3 ? "Warning" : "Question", B::NoIcon);
        setMessageBoxPicture(box, kind == 3 ? warningPicture() : questionPicture());
        box->setDefaultButton(static_cast<QPushButton*>(box->addAnswer(B::Yes, 1)));
        box->setEscape(box->addAnswer(B::No, 0));
        break;
    }
    case 6:
        make("Message", B::Information);
        box->addAnswer(B::Ok, 1)->setProperty("noDefault", true);
        // Without this the dialog could make the lone button its default when shown, and Enter
        // would dismiss the message.
        static_cast<QPushButton*>(box->button(B::Ok))->setAutoDefault(false);
        break;
    case 7:
        make("Warning", B::NoIcon);
        setMessageBoxPicture(box, warningPicture());
        box->setDefaultButton(static_cast<QPushButton*>(box->addAnswer(B::Ok, 1)));
        break;
    case 8:
        make("Warning", B::NoIcon);
        setMessageBoxPicture(box, warningPicture());
        box->setDefaultButton(static_cast<QPushButton*>(box->addAnswer(B::Retry, 1)));
        box->setEscape(box->addAnswer(B::Ignore, 0));
        box->addAnswer(B::Abort, 2, "&Ignore all");
        break;
    // No escape button is named here, so the Escape key ends in keyPressEvent's own branch and
    // answers 0, the code of "Save &As".
    case 9:
        make("Question", B::NoIcon);
        setMessageBoxPicture(box, questionPicture());
        box->setDefaultButton(static_cast<QPushButton*>(box->addAnswer(B::Yes, 1, "&Update")));
        box->addAnswer(B::No, 0, "Save &As");
        box->addAnswer(B::Abort, 2, "&Ignore");
        break;
    case 10:
        make("Warning", B::Warning);
        box->setEscape(box->addAnswer(B::Ok, 1));
        box->setDefaultButton(static_cast<QPushButton*>(box->addAnswer(B::Abort, 2)));
        break;
    default:
        make(versioned("Error "), B::Information);
        box->setDefaultButton(static_cast<QPushButton*>(box->addAnswer(B::Ok, 1)));
        break;
    }
    box->setObjectName("MessageBox");
    return box;
}

// Follows the kinds of buildMessageBox with the caller's labels; kinds 2 and 5 differ most, having
// an optional third button and no default. The caller owns the box here too.
MessageBox* buildMessageBoxWithButtons(const std::string& text, const std::string& label1, const std::string& label2,
                                       const std::string& label3, int kind)
{
    using B = QMessageBox;
    const QString message = QString::fromLatin1(text.c_str());
    const QString l1 = QString::fromLatin1(label1.c_str());
    const QString l2 = QString::fromLatin1(label2.c_str());
    const QString l3 = QString::fromLatin1(label3.c_str());
    MessageBox* box = nullptr;
    auto make = [&](const QString& caption, QMessageBox::Icon icon) {
        box = new MessageBox(caption, message, icon);
    };
    auto asDefault = [&](QAbstractButton* b) { box->setDefaultButton(static_cast<QPushButton*>(b)); };
    switch (kind) {
    case 0:
        make(versioned("Error "), B::Critical);
        asDefault(box->addAnswer(B::Ok, 1, l1));
        break;
    case 1:
    case 4:
        make(versioned("Message "), B::Information);
        asDefault(box->addAnswer(B::Ok, 1, l1));
        break;
    case 2:
    case 5:
        make("Question", B::NoIcon);
        setMessageBoxPicture(box, questionPicture());
        box->addAnswer(B::Yes, 1, l1);
        box->addAnswer(B::No, 0, l2);
        // The third label decides the number of buttons: "Keep", "Drop" and "" give two, answering
        // 1 and 0; with "Stop" as the third there is one more, answering 2.
        if (!l3.isEmpty())
            box->addAnswer(B::Abort, 2, l3);
        // Runs after the last button is added, so that it reaches all of them and Enter chooses
        // none by itself.
        for (QAbstractButton* b : box->buttons())
            static_cast<QPushButton*>(b)->setAutoDefault(false);
        break;
    case 3:
        make(versioned("Warning "), B::NoIcon);
        setMessageBoxPicture(box, warningPicture());
        asDefault(box->addAnswer(B::Yes, 1, l1));
        box->setEscape(box->addAnswer(B::No, 0, l2));
        break;
    case 6:
        make("Message", B::Information);
        static_cast<QPushButton*>(box->addAnswer(B::Ok, 1))->setAutoDefault(false);
        break;
    case 7:
        make("Warning", B::NoIcon);
        setMessageBoxPicture(box, warningPicture());
        asDefault(box->addAnswer(B::Ok, 1, l1));
        break;
    case 8:
        make("Warning", B::NoIcon);
        setMessageBoxPicture(box, warningPicture());
        asDefault(box->addAnswer(B::Retry, 1, l1));
        box->setEscape(box->addAnswer(B::Ignore, 0, l2));
        // The fallback is needed because addAnswer leaves the toolkit's standard Abort text on a
        // button whose label is empty.
        box->addAnswer(B::Abort, 2, l3.isEmpty() ? QString("&Ignore all") : l3);
        break;
    case 9:
        make("Question", B::NoIcon);
        setMessageBoxPicture(box, questionPicture());
        asDefault(box->addAnswer(B::Yes, 1, "&Update"));
        box->addAnswer(B::No, 0, "Save &As");
        box->addAnswer(B::Abort, 2, "&Ignore");
        break;
    case 10:
        make("Warning", B::Warning);
        box->setEscape(box->addAnswer(B::Ok, 1, l1));
        // The second label belongs to answer 2 here, whereas in kinds 2, 3, 5 and 8 it belongs to
        // answer 0.
        asDefault(box->addAnswer(B::Abort, 2, l2));
        break;
    default:
        make(versioned("Message "), B::Information);
        asDefault(box->addAnswer(B::Ok, 1, l1));
        break;
    }
    box->setObjectName("MessageBox");
    box->hidesProgress = true;
    return box;
}

// Hands out the hooks themselves, not a copy: a change applies to every later call of a hook, even
// for a box already up. Each is tested before use, so an empty one is simply skipped.
ModalFilterHooks& modalFilterHooks() { return filterHooks; }

unsigned showMessageBox(const std::string& text, int kind, bool modal)
{
    openFilters(modal);
    MessageBox* box = buildMessageBox(text, kind);
    // The receivers are registered between building and running, as the box must be complete by
    // then and a modal one is deleted when runBox returns.
    addReceivers(box);
    return runBox(box, modal, true);
}

unsigned showMessageBoxWithButtons(const std::string& text, const std::string& label1, const std::string& label2,
                                   const std::string& label3, int kind, bool modal)
{
    openFilters(modal);
    // A progress box never covers a question.
    hideCurrentProgressBox();
    return runBox(buildMessageBoxWithButtons(text, label1, label2, label3, kind), modal, false);
}

void installMessageBoxWidgets(ShellToolkit& toolkit)
{
    // From here on a toolkit lookup finds these functions instead of null, and messages stop
    // falling back to the plain print.
    toolkit.messageBox = toolkitMessage;
    toolkit.messageWithButtons = toolkitMessageWithButtons;
}

// The seams declared here, in the list the start-up checks.
namespace {
// Stands below filterHooks in the same file, so the hooks are initialised before this object and
// the lambda can read them at any time.
const SeamListing listedSeam("modalFilterHooks", [] { return modalFilterHooks().members(); });
}  // namespace
