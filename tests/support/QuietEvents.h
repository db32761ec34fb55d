#pragma once
// Serving a GUI program's events until it is idle, for tests that count what
// a step draws. What earlier steps left pending (posted updates, the exposes
// the X server sends for windows mapped or uncovered, the toolkit's short
// update timers) is drawn before the count is read, so that none of it is
// counted as the step's, and once a step is followed by a quiet stretch all
// of its own drawing has come. The stretch is counted in rounds of event
// serving, not in time: a busy machine makes each round slower, never fewer.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>

#include <functional>

// Serves events until `quietRounds` rounds in a row left the count as it
// was. Each round sends what is posted, makes a round trip to the window
// system (so that the events it sends for earlier requests have arrived and
// are served) and serves events for a few milliseconds more (the toolkit's
// timers fire). False when the count still moved after `milliseconds`, a
// time far beyond what a loaded machine takes.
inline bool waitUntilQuiet(const std::function<long long()>& count, int quietRounds = 25, int milliseconds = 60000)
{
    QElapsedTimer clock;
    clock.start();
    long long last = count();
    for (int quiet = 0; quiet < quietRounds;) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::sendPostedEvents();
        QGuiApplication::sync();
        QTest::qWait(4);
        const long long now = count();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
    return true;
}
