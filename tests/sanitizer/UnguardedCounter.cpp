// A counter that two threads bump with no lock: a data race on purpose. The
// thread-sanitizer build runs it and expects the sanitizer to report the
// race with this file's function on both stacks, which shows that the
// sanitizer's suppressions hide no race in the project's own code - also
// when one side runs under Qt's frames, as a slot called by the event loop
// (argument "event-loop").
#include <QCoreApplication>
#include <QTimer>

#include <cstring>
#include <thread>

namespace {

// Not inlined into its callers, so that it is a frame of its own on both
// stacks of the report.
[[gnu::noinline]] void bumpUnguarded(int& counter, int times)
{
    for (int i = 0; i < times; ++i)
        counter = counter + 1;
}

}  // namespace

int main(int argc, char** argv)
{
    int counter = 0;
    std::thread first([&counter] { bumpUnguarded(counter, 100000); });
    if (argc > 1 && std::strcmp(argv[1], "event-loop") == 0) {
        QCoreApplication app(argc, argv);
        QTimer::singleShot(0, &app, [&counter, &app] {
            bumpUnguarded(counter, 100000);
            app.quit();
        });
        app.exec();
    } else {
        std::thread second([&counter] { bumpUnguarded(counter, 100000); });
        second.join();
    }
    first.join();
    // The sum depends on the interleaving; using it keeps the loops.
    return counter > 0 ? 0 : 1;
}
