#include "ThreeDrawFrame.h"

#include "ActiveThreeDrawWindow.h"
#include "OglClass.h"
#include "ThreeDrawClass.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QSplitter>
#include <QString>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

std::vector<ThreeDrawFrame*>& frames()
{
    static std::vector<ThreeDrawFrame*> all;
    return all;
}

}  // namespace

ThreeDrawFrame::ThreeDrawFrame(QWidget* workspace, std::unique_ptr<threeDrawClass_c> w, const std::string& title,
                               int width, int height)
    : QWidget(nullptr), window(std::move(w))
{
    setObjectName("threeDrawMulti_c");
    frame = new BackingFrame(workspace, 0, width, height);
    frame->setTitle(QString::fromUtf8(title.c_str()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The 3D view over the plan frame of a model window.
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName("WzSplitter");
    splitter->setOpaqueResize(false);
    layout->addWidget(splitter);
    gl = OglClass::makeFor(window.get(), workspace, splitter);
    gl->setMinimumSize(100, 100);
    splitter->addWidget(gl);
    splitter->setFocusProxy(gl);
    window->setOglClass(gl);
    if (auto* multi = dynamic_cast<threeDrawMulti_c*>(window.get()))
        multi->placePlanPane(splitter);
    QWidget* area = frame->contentsArea();
    if (area->layout() == nullptr) {
        auto* holder = new QVBoxLayout(area);
        holder->setContentsMargins(0, 0, 0, 0);
    }
    area->layout()->addWidget(this);
    frame->setFocusProxy(gl);
    frame->setParent(static_cast<ParentFunctions*>(this));
    gl->installEventFilter(this);
    frames().push_back(this);
    frame->show();
    setActiveThreeDrawWindow(window.get());
}

ThreeDrawFrame::~ThreeDrawFrame()
{
    frames().erase(std::remove(frames().begin(), frames().end(), this), frames().end());
    // The frame's later moves no longer reach the window that goes now.
    if (frame)
        frame->setGeometryCallback(nullptr, nullptr);
    if (window)
        window->setOglClass(nullptr);
    // The GL widget goes before the window it draws.
    if (gl != nullptr)
        gl->removeEventFilter(this);
    OglClass::release(gl, frame ? frame->parentWidget() : nullptr);
    gl = nullptr;
    window.reset();
    if (frame) {
        // The frame holds this widget: take it out first, so that deleting
        // the frame does not delete it a second time.
        BackingFrame* holder = frame;
        frame = nullptr;
        holder->nullParent();
        holder->hide();
        QWidget::setParent(nullptr);
        delete holder;
    }
}

void ThreeDrawFrame::dismiss()
{
    // A tool waiting for a pick in the model window ends first, as cancelled
    // by the user; the frame and its model go once that wait has returned.
    auto* model = dynamic_cast<threeDrawMulti_c*>(window.get());
    if (gl != nullptr && model != nullptr) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        QCoreApplication::sendEvent(gl, &press);
    }
    // A modified model is offered its save (update, save as or ignore)
    // before it goes.
    if (model != nullptr)
        model->askSaveModifiedModel();
    deleteLater();
}

void ThreeDrawFrame::setUpMenus()
{
    if (window && frame)
        window->setUpMenus(frame->getPopupMenu());
}

void ThreeDrawFrame::activate()
{
    setActiveThreeDrawWindow(window.get());
    if (frame)
        frame->activateButton();
}

bool ThreeDrawFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gl && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress))
        activate();
    return QWidget::eventFilter(watched, event);
}

ThreeDrawFrame* frameOfWindow(const threeDrawClass_c* window)
{
    for (ThreeDrawFrame* f : frames())
        if (f->getWindow() == window)
            return f;
    return nullptr;
}
