/*
 * Turns a scan into a grid, with the built-in PTX reader or with an external program picked by the
 * scan's extension, and can ask such a program just for the scan's sizes and registration. For an
 * external run the table entry becomes a native path, ExeLauncher starts it and gathers its output
 * through Qt signals, and waitForReader runs the event loop until the end is seen; only then is
 * the exit code read. Failure text and warnings are kept per thread, so they must be fetched on
 * the thread that made the call.
 */
#include "ReaderLauncher.h"

#include "ProcessingHooks.h"
#include "PtxList.h"
#include "PyxPtxRead.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include <unistd.h>

// The two tables are matched by index. "Unknown" ends the walk in readerFileFilters, while
// readerProgramForFile stops at kRealReaders, so a new reader goes before "Unknown" in both tables
// and raises that count.
const char* const readerExtensions[] = {"fls", "ptz", "3dd", "rxp", "e57", "Unknown"};
const char* const readerPrograms[] = {"calder.exe", "..\\bin\\elvetta.exe",
                                      "..\\bin\\dunmore.exe", "brisant.exe",
                                      "..\\bin\\fenwick.exe", "Unknown.exe"};

namespace {

constexpr int kRealReaders = 5;

// Of the last reader call on this thread: scans convert side by side.
thread_local std::string failureText;
thread_local std::vector<std::string> warningTexts;

// The last non-empty line a reader wrote on standard error.
std::string lastErrorLine(const QString& errors)
{
    const QStringList lines = errors.split('\n');
    for (qsizetype k = lines.size() - 1; k >= 0; --k) {
        const QString line = lines[k].trimmed();
        if (!line.isEmpty())
            return line.toLocal8Bit().toStdString();
    }
    return std::string();
}
constexpr int kPollMilliseconds = 1000;

std::string lowerCopy(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The absolute path of a table entry on this system, as file-system bytes.
std::string readerProgramPath(const std::string& entry)
{
    return programDirectory() + nativeReaderProgram(entry);
}

// As atoi, but a number beyond int is clamped rather than undefined.
int leadingInteger(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    // Parsing stops at the first character that is no digit: "45%" gives 45, and text without a
    // leading number gives 0.
    const long long value = std::strtoll(bytes.constData(), nullptr, 10);
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Waits for the launcher to end, up to one poll interval at a time, running
// `poll` after each interval; a stop request kills the program.
template <typename Poll>
void waitForReader(ExeLauncher& launcher, Poll poll)
{
    while (!launcher.isFinished()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // The launcher's own slots were connected earlier, in its constructor, and Qt calls slots
        // in connection order, so its finished flag is set before the loop quits.
        QObject::connect(launcher.process(), &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(launcher.process(), &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        timer.start(kPollMilliseconds);
        if (!launcher.isFinished())
            loop.exec();
        poll();
        QCoreApplication::processEvents();
        // Tested again because processEvents may just have delivered the end; a run that ended by
        // itself keeps its exit code.
        if (!launcher.isFinished() && readerStopRequested())
            launcher.kill();
    }
}

}  // namespace

std::string nativeReaderProgram(const std::string& entry)
{
    std::string path = nativePath(entry);
    // The size test comes first, since size() - 4 would wrap around for a shorter path.
    // "brisant.exe" becomes "brisant".
    if (path.size() >= 4 && lowerCopy(path.substr(path.size() - 4)) == ".exe")
        path.resize(path.size() - 4);
    return path;
}

std::string readerProgramForFile(const std::string& scanPath)
{
    // Only the text after the last dot counts: "hall.E57" gives "e57" and so the fifth program. An
    // extension outside the table, ptx among them, gives an empty string, which the callers here
    // turn into code 7.
    const std::size_t dot = scanPath.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string()
                                                           : lowerCopy(scanPath.substr(dot + 1));
    std::string program;
    for (int k = 0; k < kRealReaders; ++k)
        if (extension == lowerCopy(readerExtensions[k]))
            program = readerPrograms[k];
    return program;
}

ExeLauncher::ExeLauncher(const QString& program, QObject* parent)
    : QObject(parent), program_(QFile::encodeName(program).toStdString()), process_(new QProcess)
{
    connect(process_, &QProcess::finished, this, &ExeLauncher::processComplete);
    connect(process_, &QProcess::errorOccurred, this, &ExeLauncher::processError);
    connect(process_, &QProcess::readyReadStandardOutput, this,
            &ExeLauncher::readFromStandardOutput);
    connect(process_, &QProcess::readyReadStandardError, this, &ExeLauncher::readFromStandardError);
}

ExeLauncher::~ExeLauncher()
{
    // Cut the signals first, or ending the process below would call slots of an object that is
    // being destroyed.
    disconnect(process_, nullptr, this, nullptr);
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    delete process_;
}

void ExeLauncher::setProgram(const QString& program)
{
    program_ = QFile::encodeName(program).toStdString();
}

void ExeLauncher::launch(const QStringList& arguments)
{
    std::vector<std::string> native;
    for (const QString& argument : arguments)
        native.push_back(QFile::encodeName(argument).toStdString());
    launchNative(native);
}

void ExeLauncher::launchNative(const std::vector<std::string>& arguments)
{
    if (program_.empty())
        return;
    // A thread that Qt did not start (the batch converts on std::threads)
    // has no event dispatcher until its first event loop is made, and the
    // process's notifiers of its output and its end need one as it starts:
    // without it the end is never seen.
    {
        const QEventLoop dispatcherFirst;
    }
    output_.clear();
    errorOutput_.clear();
    finished_ = false;
    killed_ = false;
    result_ = 0;
    nativeArguments_.assign(1, program_);
    nativeArguments_.insert(nativeArguments_.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of nativeArguments_, so they are collected after its
    // last insertion, and neither vector may change before the child has called execv.
    argumentVector_.clear();
    for (std::string& argument : nativeArguments_)
        argumentVector_.push_back(argument.data());
    argumentVector_.push_back(nullptr);
    QStringList shown;
    for (const std::string& argument : arguments)
        shown << QFile::decodeName(QByteArray::fromStdString(argument));
    // Qt has set up the child's channels and would now exec the program
    // with its re-encoded names; the child execs the exact bytes instead.
    // Should that fail, Qt's own exec fails the same way and reports it. A
    // bare program name is left to Qt, which looks it up on the path.
    if (program_.find('/') != std::string::npos)
        process_->setChildProcessModifier([this] { ::execv(argumentVector_[0], argumentVector_.data()); });
    else
        process_->setChildProcessModifier({});
    process_->start(QFile::decodeName(QByteArray::fromStdString(program_)), shown, QIODevice::ReadWrite);
}

void ExeLauncher::kill()
{
    if (process_->state() == QProcess::NotRunning)
        return;
    // Set before the kill, because processComplete can run inside waitForFinished and reads it to
    // give 7.
    killed_ = true;
    process_->kill();
    process_->waitForFinished(5000);
    // Set here as well, so that a process still not ended after five seconds cannot keep
    // waitForReader looping.
    result_ = 7;
    finished_ = true;
}

void ExeLauncher::processComplete(int exitCode, QProcess::ExitStatus status)
{
    // A crashed reader has no exit code of its own (Qt reports the signal).
    result_ = killed_ || status == QProcess::CrashExit ? 7 : exitCode;
    finished_ = true;
}

void ExeLauncher::processError(QProcess::ProcessError error)
{
    // A program that fails to start never emits finished, so in that case the wait can end only
    // through the flag set here.
    result_ = error == QProcess::FailedToStart ? 4 : 7;
    finished_ = true;
}

void ExeLauncher::readFromStandardOutput()
{
    QByteArray chunk = process_->readAllStandardOutput();
    // Only this chunk is cut at its zero byte; later chunks are still appended.
    const qsizetype zero = chunk.indexOf('\0');
    if (zero >= 0)
        chunk.truncate(zero);
    output_ += QString::fromLocal8Bit(chunk);
}

void ExeLauncher::readFromStandardError()
{
    errorOutput_ += QString::fromLocal8Bit(process_->readAllStandardError());
}

int lastProgressPercent(const QString& output)
{
    const QStringList parts = output.split('\n');
    for (qsizetype k = parts.size() - 1; k >= 0; --k)
        if (!parts[k].isEmpty())
            return leadingInteger(parts[k]);
    return 0;
}

int runReaderProgram(const std::string& scan, const std::string& grid, bool colour)
{
    std::vector<std::string> arguments{"-i", nativePath(scan), "-o", nativePath(grid)};
    if (colour)
        arguments.push_back("-c");
    const std::string entry = readerProgramForFile(scan);
    if (entry.empty())
        return 7;
    ExeLauncher launcher;
    launcher.setProgramPath(readerProgramPath(entry));
    resetProcessingProgress(100);
    setProcessingStatus("Interpreting 3rd Party Scan");
    launcher.launchNative(arguments);
    waitForReader(launcher, [&] { setReaderProgress(lastProgressPercent(launcher.output())); });
    // The last events may have added output after the final poll, so progress is read once more.
    setReaderProgress(lastProgressPercent(launcher.output()));
    launcher.readFromStandardError();
    if (launcher.exitCode() != 0)
        failureText = lastErrorLine(launcher.errorOutput());
    return launcher.exitCode();
}

int queryReaderScanInfo(const std::string& scan, int* sizeX, int* sizeY, bool* registered)
{
    if (!sizeX || !sizeY || !registered)
        return 7;
    const std::string entry = readerProgramForFile(scan);
    if (entry.empty())
        return 7;
    ExeLauncher launcher;
    launcher.setProgramPath(readerProgramPath(entry));
    failureText.clear();
    launcher.launchNative({"-i", nativePath(scan), "-d"});
    waitForReader(launcher, [] {});
    const int result = launcher.exitCode();
    launcher.readFromStandardError();
    if (result != 0)
        failureText = lastErrorLine(launcher.errorOutput());
    if (result == 0) {
        // Three lines are expected: 1200, 800 and 0 give those two sizes and registered, for here
        // 0 means yes and 1 means no. With fewer than three parts the caller's values stay
        // untouched although the result is 0, so they need starting values.
        const QStringList parts = launcher.output().split('\n');
        if (parts.size() > 2) {
            *sizeX = leadingInteger(parts[0]);
            *sizeY = leadingInteger(parts[1]);
            const int flag = leadingInteger(parts[2]);
            if (flag == 0)
                *registered = true;
            else if (flag == 1)
                *registered = false;
        }
    }
    return result;
}

int convertThirdPartyScan(const std::string& scan, const std::string& grid, bool colour)
{
    failureText.clear();
    warningTexts.clear();
    // The lowered copy serves only for comparisons; the reader gets the name as given, since file
    // systems may tell upper and lower case apart.
    const std::string lower = lowerCopy(scan);
    if (lowerCopy(pathExtension(lower)) == "ptx") {
        std::string name = lower;
        const std::size_t slash = name.find_last_of("\\/");
        if (slash != std::string::npos)
            name = name.substr(slash + 1);
        if (name == "files.ptx")
            return convertPtxList(scan, grid);
        PyxPtxRead reader(scan, grid, colour);
        const int result = reader.convert();
        failureText = reader.failureReason();
        warningTexts = reader.warnings();
        // A result of -3 still means converted and gets its own code 6. Of the rest, -1 and -2
        // become 7, and a count of parts becomes 0.
        if (result == -3)
            return 6;
        return result < 0 ? 7 : 0;
    }
    return runReaderProgram(scan, grid, colour);
}

std::string readerErrorMessage(int code)
{
    // The exit code of a reader program is handed on unchanged, so a value beyond 7 can arrive
    // here and takes the default text.
    switch (code) {
    case 0: return "No errors occurred";
    case 1: return "No third party library found to use for conversion";
    case 2: return "An image size error occurred";
    case 3: return "A data error occurred. The installed 3rd party support cannot read this scan format.";
    case 4: return "External exe failed to start. Its dependancy files may not be installed.";
    case 5:
        return "Unable to extract data to the %TEMP% directory.\nPlease ensure there is at least 3GB "
               "free space in %TEMP%.\n%TEMP% can point to a different drive by changing the system "
               "environment variable and restarting the program.";
    case 6: return "A One by N Scan has been detected";
    case 7: return "An unknown error occurred";
    default: return "An unspecified error occurred";
    }
}

// The reference leads to the calling thread's own string, which the next reader call on that
// thread overwrites; copy it to keep it or to pass it to another thread.
const std::string& lastReaderFailure() { return failureText; }
const std::vector<std::string>& lastReaderWarnings() { return warningTexts; }

std::vector<std::string> readerFileFilters()
{
    std::vector<std::string> filters{"WZS Images (*.wzs)", "WZC Images (*.wzc)",
                                     "PTX Images (*.ptx)"};
    std::string present;
    // Only readers whose program is found are offered. Each adds a leading space, so with fls and
    // e57 present the last filter reads "All Images (*.wzs *.wzc *.ptx *.fls *.e57)".
    for (int k = 0; std::string(readerExtensions[k]) != "Unknown"; ++k)
        if (pathExists(programDirectory() + nativeReaderProgram(readerPrograms[k])))
            present += std::string(" *.") + readerExtensions[k];
    if (!present.empty())
        filters.push_back("Third Party Images (" + present + ")");
    filters.push_back("All Images (*.wzs *.wzc *.ptx" + present + ")");
    return filters;
}
