#include "ProcessorTempFolder.h"

#include "core/NativePath.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

std::string nativeFolder;

void removeFolder()
{
    if (nativeFolder.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(nativeFolder, ignored);
}

std::string makeFolder()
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
        return {};
    nativeFolder = buffer.data();
    std::atexit(removeFolder);
    std::string folder = suitePath(nativeFolder);
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder;
}

} // namespace

const std::string& processorTempFolder()
{
    static std::once_flag once;
    static std::string folder;
    std::call_once(once, [] { folder = makeFolder(); });
    return folder;
}

std::string processorTempPath(const std::string& name)
{
    return processorTempFolder() + name;
}
