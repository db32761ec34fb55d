#include "GuiThreadCall.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define GUI_CALLS_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GUI_CALLS_UNDER_TSAN 1
#endif
#endif

#ifdef GUI_CALLS_UNDER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// Qt hands a queued call from one thread to another under its own locks,
// inside the Qt libraries, where the thread sanitizer does not see them: to
// it, what the caller wrote before the call and what the call reads would
// race. These tell it of the hand-over, so the sanitizer still judges every
// access of ours before and after it. `token` is one object per call.
void handOver([[maybe_unused]] const void* token)
{
#ifdef GUI_CALLS_UNDER_TSAN
    __tsan_release(const_cast<void*>(token));
#endif
}

void takeOver([[maybe_unused]] const void* token)
{
#ifdef GUI_CALLS_UNDER_TSAN
    __tsan_acquire(const_cast<void*>(token));
#endif
}

// A call that Qt's event queue carries to another thread. Qt moves it into
// its own queued object on the calling thread (its last write there is this
// move) and calls and destroys it on the receiving thread, so the object's
// own address marks the hand-over: no read of what it holds comes before.
class HandedOverCall {
public:
    explicit HandedOverCall(std::function<void()> work) : work_(std::move(work)) {}
    HandedOverCall(HandedOverCall&& other) noexcept : work_(std::move(other.work_)) { handOver(this); }
    HandedOverCall(const HandedOverCall& other) : work_(other.work_) { handOver(this); }
    HandedOverCall& operator=(const HandedOverCall&) = delete;
    ~HandedOverCall() { takeOver(this); }
    void operator()()
    {
        takeOver(this);
        work_();
        // Qt may destroy the call on the thread that made it.
        handOver(this);
    }

private:
    std::function<void()> work_;
};

}  // namespace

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
    // What the work wrote comes before this thread goes on.
    const void* done = &work;
    QMetaObject::invokeMethod(QCoreApplication::instance(), HandedOverCall([&work, done] {
                                  work();
                                  handOver(done);
                              }),
                              Qt::BlockingQueuedConnection);
    takeOver(done);
}

void postToObjectThread(QObject* receiver, std::function<void()> work)
{
    QMetaObject::invokeMethod(receiver, HandedOverCall(std::move(work)), Qt::QueuedConnection);
}
