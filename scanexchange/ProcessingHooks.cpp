#include "ProcessingHooks.h"

#include "core/Seam.h"
#include <climits>
#include <mutex>

#include <unistd.h>

namespace {

// Installed by the scan processor's log and window on the GUI thread, at
// start-up and when the window is made or closed, while no batch runs; the
// workers only read them.
processing::Hooks installed;
// Found on first use, which may be on any of the batch's workers (a reader
// launched for a scan): under the lock.
std::mutex directoryLock;
std::string directory;
bool directorySet = false;

std::string executableDirectory()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return "/";
    std::string path(buffer, std::size_t(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("/") : path.substr(0, slash + 1);
}

}  // namespace

namespace processing {

Hooks installHooks(const Hooks& hooks)
{
    const Hooks previous = installed;
    installed = hooks;
    return previous;
}

const Hooks& hooks() { return installed; }

std::vector<std::pair<std::string, bool>> hookStates()
{
    return {{"status", installed.status != nullptr},
            {"resetProgress", installed.resetProgress != nullptr},
            {"progressValue", installed.progressValue != nullptr},
            {"readerProgress", installed.readerProgress != nullptr},
            {"stepProgress", installed.stepProgress != nullptr},
            {"logLine", installed.logLine != nullptr},
            {"stopRequested", installed.stopRequested != nullptr}};
}

}  // namespace processing

void setProcessingStatus(const std::string& text)
{
    if (installed.status)
        installed.status(text);
}

void resetProcessingProgress(int maximum)
{
    if (installed.resetProgress)
        installed.resetProgress(maximum);
}

void setProcessingProgressValue(int value)
{
    if (installed.progressValue)
        installed.progressValue(value);
}

void setReaderProgress(int value)
{
    if (installed.readerProgress)
        installed.readerProgress(value);
}

void stepProcessingProgress()
{
    if (installed.stepProgress)
        installed.stepProgress();
}

int logLine(const std::string& text)
{
    if (installed.logLine)
        installed.logLine(text);
    return 1;
}

bool readerStopRequested() { return installed.stopRequested && installed.stopRequested(); }

std::string programDirectory()
{
    const std::lock_guard<std::mutex> lock(directoryLock);
    if (!directorySet) {
        directory = executableDirectory();
        directorySet = true;
    }
    return directory;
}

void setProgramDirectory(const std::string& folder)
{
    const std::lock_guard<std::mutex> lock(directoryLock);
    if (folder.empty()) {
        directorySet = false;
        return;
    }
    directory = folder;
    if (!directory.empty() && directory.back() != '/')
        directory += '/';
    directorySet = true;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam("processing", [] { return seamMembersOf(processing::hookStates()); });
}  // namespace
