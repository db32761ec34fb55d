// A counter that two threads bump with no lock: a data race on purpose. The
// thread-sanitizer build runs it and expects the sanitizer to report the
// race with this file's function on both stacks, which shows that the
// sanitizer's suppressions hide no race in the project's own code - also
// when one side runs under Qt's frames, as a slot called by the event loop
// (argument "event-loop"), and when the racing thread has first started
// programs through QProcess (argument "after-children": one that runs to its
// end and one that cannot be started), whose children the clone interposer
// beside this file hands to the C library.
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <cstdio>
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

// Starts a shell that prints a line and ends with its own code, then a
// program that is not there; false, with the reason printed, when either
// comes back otherwise.
bool childrenComeBack()
{
    QProcess shell;
    shell.start("/bin/sh", {"-c", "echo ran to the end; exit 3"});
    const bool shellEnded = shell.waitForFinished(120000);
    const QByteArray output = shell.readAllStandardOutput();
    if (!shellEnded || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 3 || output != "ran to the end\n") {
        std::fprintf(stderr, "child check failed: the shell gave code %d, status %d, output \"%s\"\n",
                     shell.exitCode(), int(shell.exitStatus()), output.constData());
        return false;
    }
    QProcess missing;
    missing.start("/nonexistent/program", {});
    if (missing.waitForStarted(120000) || missing.error() != QProcess::FailedToStart) {
        std::fprintf(stderr, "child check failed: a missing program gave error %d\n", int(missing.error()));
        return false;
    }
    return true;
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
    } else if (argc > 1 && std::strcmp(argv[1], "after-children") == 0) {
        QCoreApplication app(argc, argv);
        if (!childrenComeBack()) {
            first.join();
            return 2;
        }
        bumpUnguarded(counter, 100000);
    } else {
        std::thread second([&counter] { bumpUnguarded(counter, 100000); });
        second.join();
    }
    first.join();
    // The sum depends on the interleaving; using it keeps the loops.
    return counter > 0 ? 0 : 1;
}
