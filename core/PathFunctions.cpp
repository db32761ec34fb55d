/*
 * Cuts path strings at their last backslash, dot or colon and returns the pieces as new strings. A
 * search that finds nothing is answered in place, mostly with the whole text or an empty string,
 * and raises no error. Some functions first turn forward slashes into backslashes; the others see
 * a name with forward slashes as one component. The relative-path code uses the same kind of cut
 * and finishes through pathDirectory.
 */
#include "PathFunctions.h"

#include "TextFunctions.h"

#include <algorithm>
#include <iostream>
#include <vector>

const std::string pathSeparator = "\\";
const std::string forwardSlash = "/";

std::string pathDirectory(const std::string& path)
{
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string pathFileName(const std::string& path)
{
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string pathBaseName(const std::string& path)
{
    const std::string name = pathFileName(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string pathExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string replaceExtension(const std::string& path, const std::string& extension)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return path + extension;
    const std::size_t slash = path.rfind('\\');
    // A dot counts only behind the last backslash. The old dot goes with the old extension, so the
    // new one must bring its own: a.txt with .bin becomes a.bin.
    if (slash == std::string::npos || dot > slash) return path.substr(0, dot) + extension;
    return path + extension;  // the dot belongs to a directory name
}

std::string toBackslashes(const std::string& path)
{
    std::string result = path;
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}

std::string backslashPath(const char* path)
{
    if (path == nullptr) return std::string();
    return toBackslashes(path);
}

std::string lastPathComponent(const std::string& path)
{
    std::string text = path;
    if (!text.empty() && text.back() == '\\') text.pop_back();
    const std::size_t slash = text.rfind('\\');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::string lastTwoPathComponents(const std::string& path)
{
    const std::string text = toBackslashes(path);
    const std::size_t last = text.rfind('\\');
    if (last == std::string::npos) return std::string();
    std::string result = text;
    // A backslash at index 0 has nothing before it, and last - 1 would wrap round to a search of
    // the whole text.
    if (last > 0) {
        const std::size_t before = text.rfind('\\', last - 1);
        if (before != std::string::npos) result = text.substr(before + 1);
    }
    const std::size_t colon = result.find(':');
    // A dot replaces the drive: C:\f has one backslash, stays whole above and becomes .\f here.
    if (colon != std::string::npos) result = "." + result.substr(colon + 1);
    return result;
}

std::string parentDirectory(const std::string& path)
{
    const std::string text = toBackslashes(path);
    const std::size_t last = text.rfind('\\');
    if (last == std::string::npos || last == 0) return std::string();
    const std::size_t before = text.rfind('\\', last - 1);
    return before == std::string::npos ? std::string() : text.substr(0, before + 1);
}

std::string relativeDirectory(const std::string& from, const std::string& to)
{
    const bool fromHasDrive = from.find(':') != std::string::npos;
    const bool toHasDrive = to.find(':') != std::string::npos;
    if (!fromHasDrive) {
        if (toHasDrive) return std::string();
        if (from.compare(0, 2, "\\\\") == 0 && to.compare(0, 2, "\\\\") == 0) {
            std::cout << "UNC" << std::endl;
            const std::vector<std::string> a = splitString(from.substr(1), "\\");
            const std::vector<std::string> b = splitString(to.substr(1), "\\");
            // Both network paths must agree in their first two pieces; a missing piece counts as
            // empty.
            for (std::size_t i = 0; i < 2; ++i) {
                const std::string fa = i < a.size() ? a[i] : std::string();
                const std::string fb = i < b.size() ? b[i] : std::string();
                if (fa != fb) return std::string();
            }
        }
    } else if (!toHasDrive || from[0] != to[0]) {
        return std::string();
    }

    std::size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
    const std::size_t slash = from.rfind('\\', common == 0 ? 0 : common - 1);
    const std::size_t prefix =
        (common == 0 || slash == std::string::npos || slash >= common) ? 0 : slash + 1;

    std::string result;
    // One step up for each directory of from below the shared part; its file name holds no
    // backslash and adds none.
    const std::size_t ups = std::count(from.begin() + prefix, from.end(), '\\');
    for (std::size_t i = 0; i < ups; ++i) result += "..\\";
    result += to.substr(prefix);
    return pathDirectory(result);
}

std::string fileNameOfPath(const std::string& path) { return pathFileName(path); }

std::string toBackslashPath(const std::string& path) { return toBackslashes(path); }

std::string folderAndFileName(const std::string& path) { return lastTwoPathComponents(path); }
