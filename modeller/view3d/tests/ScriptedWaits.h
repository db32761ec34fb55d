#pragma once
// A tool's waits for a click answered from a script: a zero-delay timer runs
// the next step each time the window waits for a pick, one step a wait. A
// wait the script leaves unanswered would never end: it fails the test, the
// window stops being the active one and the wait ends as cancelled.

#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class ScriptedWaits {
public:
    using Step = std::function<void()>;
    ScriptedWaits() = default;
    ~ScriptedWaits() { stop(); }
    ScriptedWaits(const ScriptedWaits&) = delete;
    ScriptedWaits& operator=(const ScriptedWaits&) = delete;

    // window: the window whose waits are answered, read at each tick (it may
    // go before the script ends); view: the widget clicks and keys go to,
    // which also owns the timer.
    void start(std::function<threeDrawClass_c*()> window, QWidget* view, std::vector<Step> steps)
    {
        stop();
        pending = std::move(steps);
        next = 0;
        idleTicks = 0;
        windowOf = std::move(window);
        timer = new QTimer(view);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this, view] {
            threeDrawClass_c* w = windowOf ? windowOf() : nullptr;
            if (w == nullptr || !w->isWaitingForPick()) return;
            if (next >= pending.size()) {
                if (++idleTicks < 2000) return;
                timer->stop();
                ADD_FAILURE() << "a wait was left unanswered";
                setActiveThreeDrawWindow(nullptr);
                QTest::keyClick(view, Qt::Key_Escape);
                return;
            }
            idleTicks = 0;
            pending[next++]();
        });
        timer->start();
    }
    // Deletes the timer: before the view or the window goes.
    void stop()
    {
        delete timer.data();
        timer = nullptr;
    }
    bool allTaken() const { return next == pending.size(); }

private:
    QPointer<QTimer> timer;
    std::function<threeDrawClass_c*()> windowOf;
    std::vector<Step> pending;
    std::size_t next = 0;
    int idleTicks = 0;
};
