#include "ProcessorTempFolder.h"

#include "core/NativePath.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex guard;
std::string nativeFolder;
std::string suiteFolder;
bool removalRegistered = false;

const char* const kPrefix = "ferrowin-";
// Inside each folder: the owning process, "<pid> <start time>".
const char* const kOwnerFile = ".owner";

std::string tempBase()
{
    const char* base = std::getenv("TEMP");
    if (!base || !*base)
        base = std::getenv("TMPDIR");
    if (!base || !*base)
        base = "/tmp";
    std::string folder = base;
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

void removeFolder()
{
    if (nativeFolder.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(nativeFolder, ignored);
}

void makeFolder()
{
    const ProcessIdentity self = processIdentity(::getpid());
    std::string pattern = tempBase() + kPrefix + std::to_string(self.pid) + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        return;
    nativeFolder = buffer.data();
    if (!removalRegistered) {
        std::atexit(removeFolder);
        removalRegistered = true;
    }
    {
        std::ofstream owner(nativeFolder + "/" + kOwnerFile, std::ios::trunc);
        owner << self.pid << " " << self.startTime << "\n";
    }
    suiteFolder = suitePath(nativeFolder);
    if (suiteFolder.empty() || suiteFolder.back() != '\\')
        suiteFolder += '\\';
}

// The pid that a folder's name gives ("ferrowin-<pid>-XXXXXX"), else 0.
long pidOfFolderName(const std::string& name)
{
    if (name.rfind(kPrefix, 0) != 0)
        return 0;
    const std::size_t begin = std::char_traits<char>::length(kPrefix);
    const std::size_t dash = name.find('-', begin);
    if (dash == std::string::npos || dash == begin || dash + 7 != name.size())
        return 0;
    long pid = 0;
    for (std::size_t i = begin; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 100000000)
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// Whether the folder's owner has ended: its process is gone, or its pid now
// belongs to a process started at another time. Unknown answers false.
bool ownerHasEnded(const std::string& folder, long pidInName)
{
    ProcessIdentity recorded;
    std::ifstream owner(folder + "/" + kOwnerFile);
    if (owner >> recorded.pid >> recorded.startTime) {
        if (recorded.pid != pidInName)
            return false;  // not written by us as we write it
    } else {
        // Made, but killed before its owner was written: the pid alone.
        recorded = {pidInName, 0};
    }
    const ProcessIdentity now = processIdentity(recorded.pid);
    if (now.pid == 0)
        return true;
    return recorded.startTime != 0 && now.startTime != 0 && now.startTime != recorded.startTime;
}

}  // namespace

ProcessIdentity processIdentity(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return {};
    // "pid (name) state ppid ...": the name may hold blanks and brackets;
    // the start time is the 20th field after it (the 22nd of the line).
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int i = 0; i < 19; ++i)
        fields >> field;
    unsigned long long start = 0;
    if (!(fields >> start))
        return {pid, 0};
    return {pid, start};
}

std::vector<std::string> sweepAbandonedProcessorTempFolders()
{
    std::vector<std::string> removed;
    const std::string base = tempBase();
    std::error_code error;
    std::filesystem::directory_iterator it(base, error);
    if (error)
        return removed;
    const uid_t self = ::getuid();
    for (const std::filesystem::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        const long pid = pidOfFolderName(name);
        if (pid <= 0 || pid == ::getpid())
            continue;
        const std::string folder = entry.path().string();
        // Only a real folder of this user's: never a link, nor another's.
        struct stat st;
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != self)
            continue;
        if (!ownerHasEnded(folder, pid))
            continue;
        std::filesystem::remove_all(folder, error);
        if (!error)
            removed.push_back(folder);
    }
    return removed;
}

std::string processorTempFolder()
{
    const std::lock_guard<std::mutex> lock(guard);
    std::error_code error;
    if (nativeFolder.empty() || !std::filesystem::is_directory(nativeFolder, error)) {
        nativeFolder.clear();
        suiteFolder.clear();
        makeFolder();
    }
    return suiteFolder;
}

void releaseProcessorTempFolder()
{
    const std::lock_guard<std::mutex> lock(guard);
    if (nativeFolder.empty())
        return;
    // Empty but for its owner note.
    std::error_code error;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(nativeFolder, error))
        if (entry.path().filename() != kOwnerFile)
            return;
    if (error)
        return;
    ::unlink((nativeFolder + "/" + kOwnerFile).c_str());
    if (::rmdir(nativeFolder.c_str()) == 0) {
        nativeFolder.clear();
        suiteFolder.clear();
    }
}

std::string processorTempPath(const std::string& name)
{
    return processorTempFolder() + name;
}
