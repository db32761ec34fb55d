#include "GuiThreadCall.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

bool onTheGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void runOnGuiThread(const std::function<void()>& work)
{
    if (onTheGuiThread()) {
        work();
        return;
    }
    static std::mutex turn;
    const std::lock_guard<std::mutex> hold(turn);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&work] { work(); }, Qt::BlockingQueuedConnection);
}
