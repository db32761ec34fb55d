#include "ProcessorLog.h"

#include "GuiThreadCall.h"

#include "core/KdTree.h"
#include "core/NativePath.h"
#include "scan/images/CartImage.h"
#include "scan/support/ScanHooks.h"
#include "scanexchange/ProcessingHooks.h"
#include "scan/support/ScanLibraryVersion.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace processorlog {

std::ofstream runLog;
thread_local int progressStepCount = 0;

const char* const runLogNames[5] = {
    "ferrowinRunA.log",
    "ferrowinRunB.log",
    "ferrowinRunC.log",
    "ferrowinRunD.log",
    "ferrowinRunE.log",
};

namespace {

// Guarded pointers: a window that goes away without handing its widgets back
// leaves no dangling address behind.
QPointer<QLabel> progressLabel;
QPointer<QProgressBar> progressBar;

// Set on a thread whose reports must leave the window alone.
thread_local bool offWindow = false;
// Of a thread beside the GUI thread that reports through a relay.
thread_local const ReportRelay* relay = nullptr;
thread_local LogCapture* capture = nullptr;
// The last progress value this thread reported.
thread_local int progressValueNow = 0;
// Threads beside the GUI thread may write the log too.
std::mutex logLock;

// Whether this thread's reports may reach the window's widgets: only the
// GUI thread's may.
bool reachesWindow() { return !offWindow && !relay && onTheGuiThread(); }

void processPendingEvents()
{
    if (reachesWindow() && QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void writeLogLine(const char* text)
{
    if (capture) {
        capture->append(text);
        return;
    }
    const std::lock_guard<std::mutex> hold(logLock);
    if (!runLog.is_open())
        return;
    runLog << (text ? text : "") << '\n';
    runLog.flush();
}

// Whether a file is one the log may empty and write: a plain file of this
// user with no other name (a second name, which a shared temporary folder
// lets anybody make, would have the log empty the file of the first).
bool isOwnLog(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

// Modification time in nanoseconds, none for a missing file; the latest
// time there is for a link, anything but a plain file, a file with a second
// name, or another user's log in a shared temporary folder: none of them is
// ever written.
std::optional<long long> modificationTime(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    if (!isOwnLog(st))
        return std::numeric_limits<long long>::max();
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

void LogCapture::append(const char* text)
{
    const std::lock_guard<std::mutex> hold(lock);
    lines += text ? text : "";
    lines += '\n';
}

std::string LogCapture::take()
{
    const std::lock_guard<std::mutex> hold(lock);
    std::string taken;
    taken.swap(lines);
    return taken;
}

CaptureLogLines::CaptureLogLines(LogCapture* to) : before(capture)
{
    capture = to;
}

CaptureLogLines::~CaptureLogLines()
{
    capture = before;
}

LogCapture* currentLogCapture() { return capture; }

void writeLogBlock(const std::string& lines)
{
    if (lines.empty())
        return;
    const std::lock_guard<std::mutex> hold(logLock);
    if (!runLog.is_open())
        return;
    runLog << lines;
    runLog.flush();
}

RelayReports::RelayReports(const ReportRelay* to) : before(relay)
{
    relay = to;
}

RelayReports::~RelayReports()
{
    relay = before;
}

std::string runLogFolder()
{
    const char* temp = std::getenv("TEMP");
    if (!temp || !*temp)
        temp = std::getenv("TMPDIR");
    std::string folder = temp && *temp ? temp : "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string chooseRunLogName()
{
    struct Entry {
        std::string path;
        std::optional<long long> time;
    };
    const std::string folder = runLogFolder();
    std::array<Entry, 5> entries;
    for (int i = 0; i < 5; ++i) {
        const std::string path = folder + runLogNames[i];
        entries[std::size_t(i)] = {path, modificationTime(path)};
    }
    // Stable exchange sort: an entry moves ahead only when strictly earlier,
    // no time being earlier than any time.
    auto earlier = [](const Entry& a, const Entry& b) {
        if (!a.time)
            return bool(b.time);
        return b.time && *a.time < *b.time;
    };
    for (std::size_t pass = 0; pass < entries.size(); ++pass)
        for (std::size_t i = 0; i + 1 < entries.size(); ++i)
            if (earlier(entries[i + 1], entries[i]))
                std::swap(entries[i], entries[i + 1]);
    return entries[0].path;
}

bool openRunLog(const std::string& name)
{
    // The images thread may be writing a line while the log changes files.
    const std::lock_guard<std::mutex> hold(logLock);
    if (runLog.is_open())
        runLog.close();
    runLog.clear();
    const std::string path = nativePath(name);
    // Not blocking: a pipe planted under the name must not hold the start.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        std::cerr << "Cannot write the run log " << path << ": " << std::strerror(errno) << std::endl;
        runLog.setstate(std::ios::failbit);
        return false;
    }
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && isOwnLog(st);
    const bool emptied = ours && ::ftruncate(fd, 0) == 0;
    const int error = errno;
    ::close(fd);
    if (!emptied) {
        std::cerr << "Cannot write the run log " << path << ": "
                  << (ours ? std::strerror(error) : "not a plain file of this user's own") << std::endl;
        runLog.setstate(std::ios::failbit);
        return false;
    }
    // In a sticky temporary folder nobody else can swap our own file for a
    // link before the stream opens it.
    runLog.open(path, std::ios::out | std::ios::app);
    return runLog.is_open();
}

void closeRunLog()
{
    const std::lock_guard<std::mutex> hold(logLock);
    if (runLog.is_open())
        runLog.close();
}

void setProgressWidgets(QLabel* label, QProgressBar* bar)
{
    progressLabel = label;
    progressBar = bar;
}

void logCoreVersion()
{
    const std::string line = std::string("WZCImageCore ") + scanLibraryVersionText();
    writeLogLine(line.c_str());
}

int logLine(const char* text, int)
{
    writeLogLine(text);
    return 1;
}

void logText(const char* text)
{
    // The stream itself is not handed out: a write to it would bypass the
    // lock the images thread's lines take.
    writeLogLine(text);
}

void consoleLine(const char* text)
{
    std::cout << (text ? text : "") << std::endl;
}

int logAndInform(const char* text, int)
{
    writeLogLine(text);
    const QString shown = QString::fromLatin1(text ? text : "");
    runOnGuiThread([&shown] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Pyx Ferrowin"), shown, QMessageBox::Ok);
        box.exec();
    });
    return 0;
}

void setProcessingStatus(std::string text)
{
    showStatusText(text);
}

void showStatusText(const std::string& text)
{
    if (!reachesWindow()) {
        if (relay && !offWindow && relay->status)
            relay->status(text);
        writeLogLine(text.c_str());
        return;
    }
    if (progressLabel)
        progressLabel->setText(QString::fromLatin1(text.c_str()));
    if (progressBar)
        progressBar->reset();
    processPendingEvents();
    writeLogLine(text.c_str());
}

void showStatusTextHook(const char* text)
{
    showStatusText(text ? std::string(text) : std::string());
}

void resetProcessingProgress(int maximum)
{
    if (!reachesWindow()) {
        if (relay && !offWindow) {
            progressStepCount = 0;
            progressValueNow = 0;
            if (relay->progressMaximum)
                relay->progressMaximum(maximum);
        }
        return;
    }
    progressStepCount = 0;
    if (progressBar) {
        progressBar->reset();
        progressBar->setMaximum(maximum);
    }
    processPendingEvents();
}

int startProcessingProgress(const char*, int maximum)
{
    resetProcessingProgress(maximum);
    return 1;
}

void setProcessingProgressValue(int value)
{
    if (!reachesWindow()) {
        if (relay && !offWindow) {
            progressValueNow = value;
            if (relay->progressValue)
                relay->progressValue(value);
        }
        return;
    }
    if (progressBar)
        progressBar->setValue(value);
    processPendingEvents();
}

void setReaderProgress(int value)
{
    setProcessingProgressValue(value);
}

void stepProcessingProgress()
{
    if (!reachesWindow() && !(relay && !offWindow))
        return;
    ++progressStepCount;
    setProcessingProgressValue(progressStepCount);
}

int progressBarValue()
{
    if (!reachesWindow())
        return relay && !offWindow ? progressValueNow : 0;
    return progressBar ? progressBar->value() : 0;
}

OffWindowReports::OffWindowReports() : before(offWindow)
{
    offWindow = true;
}

OffWindowReports::~OffWindowReports()
{
    offWindow = before;
}

namespace {

int scanProgressBegin(const char* text, int total, int)
{
    return startProcessingProgress(text, total);
}

void scanProgressStep(int step, int, int)
{
    setProcessingProgressValue(step);
}

void exchangeLogLine(const std::string& text)
{
    logLine(text.c_str(), 0);
}

}  // namespace

void installProcessorHooks()
{
    setScanProgressBegin(scanProgressBegin);
    setScanProgressStep(scanProgressStep);
    setScanProgressText(showStatusTextHook);
    setScanProgressCurrent(progressBarValue);
    // The Cartesian images and the point trees report into the same bar.
    CartImage::setProgressStart(scanProgressBegin);
    CartImage::setProgressStep(scanProgressStep);
    CartImage::setProgressCurrent(progressBarValue);
    setKdProgressBegin([](const char* text, int total, bool) { startProcessingProgress(text, total); });
    setKdProgressStep([](int step, int, bool) { setProcessingProgressValue(step); });
    setKdProgressText(showStatusTextHook);
    scanHooks.note = [](const char* text) { logLine(text, 0); };

    processing::Hooks hooks = processing::hooks();
    hooks.status = showStatusText;
    hooks.resetProgress = resetProcessingProgress;
    hooks.progressValue = setProcessingProgressValue;
    hooks.readerProgress = setReaderProgress;
    hooks.stepProgress = stepProcessingProgress;
    hooks.logLine = exchangeLogLine;
    processing::installHooks(hooks);
}

}  // namespace processorlog
