#pragma once

#include "scan/images/WZCImageCore.h"
#include "scan/targets/TargetPos.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

// Work done over and over on a thread of its own while the test's thread
// does what it tests: whatever process-wide state that work reads (the scan
// library's hooks and switches) is read on another thread all the while.
// The repeats begin before the constructor returns, and go on until stop()
// and at least the given number of times.
class RepeatedOnAnotherThread {
public:
    // `makeWork` runs on the new thread and gives the work to repeat, so
    // that what the work keeps belongs to that thread from the start.
    template <class MakeWork>
    RepeatedOnAnotherThread(int atLeast, MakeWork makeWork)
        : atLeast_(atLeast), thread_([this, makeWork] {
              auto work = makeWork();
              while (working_ || times_ < atLeast_) {
                  work();
                  ++times_;
              }
          })
    {
        while (times_ == 0)
            std::this_thread::yield();
    }
    ~RepeatedOnAnotherThread() { stop(); }
    RepeatedOnAnotherThread(const RepeatedOnAnotherThread&) = delete;
    RepeatedOnAnotherThread& operator=(const RepeatedOnAnotherThread&) = delete;

    // Whether the work has been done its least number of times yet.
    bool doneAtLeast() const { return times_ >= atLeast_; }

    // Lets the last repeat finish; how many times the work was done.
    int stop()
    {
        working_ = false;
        if (thread_.joinable())
            thread_.join();
        return times_;
    }

private:
    const int atLeast_;
    std::atomic<bool> working_ = true;
    std::atomic<int> times_ = 0;
    std::thread thread_;  // last: it starts once the counts above are set
};

// Another scan asks the user, over and over, whether to replace one of its
// targets ("A Target of name ... already exists").
class ScanQuestionsOnAnotherThread {
public:
    explicit ScanQuestionsOnAnotherThread(int atLeast, std::string targetName = "Q1")
        : asking_(atLeast, [name = std::move(targetName)] {
              auto other = std::make_shared<WZCImageCore>();
              TargetPos target;
              target.name = name;
              other->insertTarget(target, false);  // the first is no question
              return [other, target] { other->insertTarget(target, false); };
          })
    {
    }

    // Lets the last question finish; how many were asked.
    int stop() { return asking_.stop(); }

private:
    RepeatedOnAnotherThread asking_;
};

// The program's scan-library message hook: answers 1 and counts what reaches
// it from any thread.
struct ScanQuestionCounter {
    static inline std::atomic<int> replaces = 0;  // "A Target of name ... already exists"
    static inline std::atomic<int> updates = 0;   // "OK to update Targets in WZC file?"
    static inline std::atomic<int> others = 0;

    static void reset()
    {
        replaces = 0;
        updates = 0;
        others = 0;
    }
    static int hook(const char* text, int)
    {
        const std::string t = text ? text : "";
        if (t.rfind("A Target of name", 0) == 0)
            ++replaces;
        else if (t.rfind("OK to update Targets", 0) == 0)
            ++updates;
        else
            ++others;
        return 1;
    }
};
