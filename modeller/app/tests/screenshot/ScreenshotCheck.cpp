// Starts vandrel on the X display of the test run, waits until its main
// window shows on the screen, keeps a screenshot and ends the program by its
// process id. Exit code 77 (skipped) without a display.

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>

namespace {

// Tells a painted screen from an empty one by counting the different colours on it; main takes the
// count before vandrel starts and again while it runs. Only every second pixel of every second row
// is read, a quarter of the picture, and a null image gives 0.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    // One 32-bit value per pixel, which the cast to QRgb below relies on whatever format the
    // screen grab came in.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); x += 2)
            colours.insert(line[x]);
    }
    return static_cast<int>(colours.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vandrel_screenshot <vandrel> <screenshot.png>\n");
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("DISPLAY is not set: this test needs an X display (run it under xvfb-run); skipped\n");
        return 77;
    }
    // Set before the application is built, since QApplication loads its platform plugin in its
    // constructor.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "no screen on display %s\n", display);
        return 1;
    }
    const int before = distinctColours(screen->grabWindow(0).toImage());

    // Declared before the process, so the folder is removed only after the QProcess has been
    // destroyed.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("HOME", home.path());
    environment.insert("TEMP", home.path());
    QProcess vandrel;
    vandrel.setProcessEnvironment(environment);
    vandrel.setProcessChannelMode(QProcess::ForwardedChannels);
    vandrel.start(QString::fromLocal8Bit(argv[1]), {});
    if (!vandrel.waitForStarted(10000)) {
        std::fprintf(stderr, "vandrel did not start: %s\n", qPrintable(vandrel.errorString()));
        return 1;
    }

    // The main window is up once the screen shows far more colours than the
    // empty display did: menus, toolbars, icons and text.
    const int wanted = std::max(before * 8, 40);
    QImage shot;
    int colours = 0;
    QDeadlineTimer deadline(90000);
    while (!deadline.hasExpired() && vandrel.state() == QProcess::Running) {
        QThread::msleep(500);
        shot = screen->grabWindow(0).toImage();
        colours = distinctColours(shot);
        // With 1 colour before the start 40 are wanted; with 10 before, 80.
        if (colours >= wanted)
            break;
    }
    const bool running = vandrel.state() == QProcess::Running;
    // The last grab is kept even when it has too few colours, so a failed run still leaves a
    // picture to look at.
    if (!shot.isNull())
        shot.save(QString::fromLocal8Bit(argv[2]));
    if (running) {
        ::kill(static_cast<pid_t>(vandrel.processId()), SIGTERM);
        // SIGTERM can be handled or ignored by the program, SIGKILL cannot; the second wait lets
        // QProcess collect the ended child.
        if (!vandrel.waitForFinished(10000)) {
            ::kill(static_cast<pid_t>(vandrel.processId()), SIGKILL);
            vandrel.waitForFinished(5000);
        }
    }
    std::printf("screen colours before start: %d, with vandrel: %d (wanted %d); screenshot %s\n", before, colours,
                wanted, argv[2]);
    if (!running) {
        std::fprintf(stderr, "vandrel ended before its main window showed (exit code %d)\n", vandrel.exitCode());
        return 1;
    }
    return colours >= wanted ? 0 : 1;
}
