#pragma once

#include <functional>

class QObject;

// Runs `work` on the GUI thread and waits until it has run: at once when
// called there (or without an application object), else queued to the GUI
// thread's event loop. The threads beside the GUI thread take turns, so the
// boxes their work shows come one after another, each waiting for its
// answer. The GUI thread must never wait on such a thread meanwhile.
void runOnGuiThread(const std::function<void()>& work);

// Queues `work` to run on the thread of `receiver` (the GUI thread's
// objects) and returns at once; `work` is dropped if `receiver` is
// destroyed first.
void postToObjectThread(QObject* receiver, std::function<void()> work);

// Whether this is the GUI thread (true without an application object).
bool onTheGuiThread();
