#include "ProcessorTempFolder.h"

#include "core/NativePath.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

std::mutex guard;
std::string nativeFolder;
std::string suiteFolder;
bool removalRegistered = false;

void removeFolder()
{
    if (nativeFolder.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(nativeFolder, ignored);
}

void makeFolder()
{
    const char* base = std::getenv("TEMP");
    if (!base || !*base)
        base = std::getenv("TMPDIR");
    if (!base || !*base)
        base = "/tmp";
    std::string pattern = base;
    if (pattern.back() != '/')
        pattern += '/';
    pattern += "ferrowin-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        return;
    nativeFolder = buffer.data();
    if (!removalRegistered) {
        std::atexit(removeFolder);
        removalRegistered = true;
    }
    suiteFolder = suitePath(nativeFolder);
    if (suiteFolder.empty() || suiteFolder.back() != '\\')
        suiteFolder += '\\';
}

} // namespace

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
    if (!nativeFolder.empty() && ::rmdir(nativeFolder.c_str()) == 0) {
        nativeFolder.clear();
        suiteFolder.clear();
    }
}

std::string processorTempPath(const std::string& name)
{
    return processorTempFolder() + name;
}
