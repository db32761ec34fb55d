/*
 * Holds the state that scan images and point grids share, and keeps account of scan lines that
 * live in mapped windows of a file. Each image has two tables from line to window: the find
 * methods reuse a window that already covers the wanted bytes, the record methods enter a new one,
 * and the release methods hand back a base once no other line of that table uses it. Two
 * process-wide lists order the lines by last use, so that the oldest can be evicted. Nothing is
 * mapped or unmapped here; that is left to the caller.
 */
#include "ImageCore.h"

#include "core/NativePath.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <list>
#include <mutex>

namespace {

// The mapped-line settings and the process's lists of mapped lines, oldest
// first. Scans are read and written on several threads at once: the lists
// and the directory are only touched under the lock.
std::mutex mappedLinesLock;
std::string swapDirectory;
std::atomic<bool> swapEnabled = false;
std::list<const VxLine*> fileLines;
std::list<const VxLine*> tempLines;
const VxLine* lastFileLine = nullptr;
const VxLine* lastTempLine = nullptr;

void touch(std::list<const VxLine*>& lines, const VxLine*& last, const VxLine* line)
{
    // Repeated use of the newest line is the cheap case; any other line costs a walk through the
    // whole list in remove.
    if (line == last)
        return;
    lines.remove(line);
    lines.push_back(line);
    last = line;
}

const VxLine* evict(std::list<const VxLine*>& lines, const VxLine*& last)
{
    if (lines.empty())
        return nullptr;
    const VxLine* line = lines.front();
    lines.pop_front();
    // Without this, a later touch of the same line would take the shortcut and never put it back
    // in the list.
    if (line == last)
        last = nullptr;
    return line;
}

}  // namespace

ImageCore::ImageCore() = default;

ImageCore::ImageCore(const ImageCore& other)
{
    *this = other;
}

// The window tables stay behind: with them copied, both images would hand out the same base for
// release.
ImageCore& ImageCore::operator=(const ImageCore& other)
{
    if (this == &other)
        return *this;
    intensityMax = other.intensityMax;
    intensityMin = other.intensityMin;
    rangeMax = other.rangeMax;
    rangeMin = other.rangeMin;
    imageType = other.imageType;
    name = other.name;
    path = other.path;
    return *this;
}

ImageCore::~ImageCore() = default;

bool ImageCore::getPointD(int column, int row, Vector& point)
{
    float p[3] = {0, 0, 0};
    const bool ok = getPoint(column, row, p);
    point = Vector(p[0], p[1], p[2]);
    return ok;
}

int ImageCore::getFirstPartialBox(int& column0, int& row0, int& column1, int& row1)
{
    column0 = row0 = column1 = row1 = 0;
    return 0;
}

bool ImageCore::setImageType(int type)
{
    if (type != 1 && type != 2)
        return false;
    imageType = type;
    return true;
}

void ImageCore::setNameAndPath(const std::string& fullPath)
{
    path = fullPath;
    std::string text = fullPath;
    std::replace(text.begin(), text.end(), '/', '\\');
    const size_t last = text.rfind('\\');
    // A bare file name has no folder to show, so the name stays empty although the path is kept.
    if (last == std::string::npos) {
        name.clear();
        return;
    }
    // The name keeps the last folder and the file: "C:\scans\a\b.wzc" gives "a\b.wzc". A separator
    // at index 0 has nothing before it, and last - 1 would wrap round.
    const size_t before = last == 0 ? std::string::npos : text.rfind('\\', last - 1);
    name = before == std::string::npos ? text : text.substr(before + 1);
    // A drive letter survives only when there is no folder between: "C:\b.wzc" becomes ".\b.wzc".
    const size_t colon = name.find(':');
    if (colon != std::string::npos)
        name = "." + name.substr(colon + 1);
}

void ImageCore::resetImage()
{
    imageType = 0;
    intensityMax = 65535;
    intensityMin = 0;
    rangeMax = 64535;
    rangeMin = 800;
    name.clear();
}

void ImageCore::setSwapDirectory(bool enable, const std::string& directory)
{
    const std::lock_guard<std::mutex> lock(mappedLinesLock);
    swapDirectory = directory;
    swapEnabled = enable && !directory.empty();
}

bool ImageCore::isMappedMode()
{
    return swapEnabled;
}

std::string ImageCore::getTempFileName() const
{
    const size_t slash = path.rfind('\\');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = last.rfind('.');
    if (dot == std::string::npos)
        last += ".tmp";
    else
        last = last.substr(0, dot) + ".tmp";
    // The lock is not recursive, so this must not be called with it held. The directory is joined
    // as it stands and has to bring its own trailing separator.
    const std::lock_guard<std::mutex> lock(mappedLinesLock);
    return swapDirectory + last;
}

void ImageCore::removeTempFile() const
{
    if (isMappedMode())
        std::remove(nativePath(getTempFileName()).c_str());
}

void* ImageCore::findWindow(WindowTable& table, const VxLine* line, uint64_t offset, uint64_t length)
{
    for (auto& [owner, window] : table) {
        // Every window is taken to be windowSize bytes long. With a base offset of 65536, offset
        // 70000 and length 100, the end 70100 lies inside, and the data starts 4464 bytes after
        // the base.
        if (window.baseOffset <= offset && offset + length < window.baseOffset + windowSize) {
            Window entry = window;
            entry.offset = offset;
            entry.length = length;
            entry.data = static_cast<char*>(window.base) + (offset - window.baseOffset);
            table[line] = entry;
            return entry.data;
        }
    }
    return nullptr;
}

void* ImageCore::releaseWindow(WindowTable& table, const VxLine* line)
{
    auto it = table.find(line);
    if (it == table.end())
        return nullptr;
    void* base = it->second.base;
    table.erase(it);
    // Lines found through findWindow share one base, so it may be given up only with its last
    // user; null tells the caller to unmap nothing.
    for (const auto& [owner, window] : table)
        if (window.base == base)
            return nullptr;
    return base;
}

void* ImageCore::findFileWindow(const VxLine* line, uint64_t offset, uint64_t length)
{
    return findWindow(fileWindows, line, offset, length);
}

void ImageCore::recordFileWindow(const VxLine* line, void* data, void* base, uint64_t offset, uint64_t length)
{
    // The file offset of the base is worked back from the data pointer: offset 70000 with data
    // 4464 bytes past the base gives 65536.
    fileWindows[line] = Window{data, base, offset - (uint64_t(static_cast<char*>(data) - static_cast<char*>(base))),
                               offset, length};
}

void* ImageCore::releaseFileWindow(const VxLine* line)
{
    return releaseWindow(fileWindows, line);
}

void* ImageCore::findTempWindow(const VxLine* line, uint64_t offset, uint64_t length)
{
    return findWindow(tempWindows, line, offset, length);
}

void ImageCore::recordTempWindow(const VxLine* line, void* data, void* base, uint64_t offset, uint64_t length)
{
    tempWindows[line] = Window{data, base, offset - (uint64_t(static_cast<char*>(data) - static_cast<char*>(base))),
                               offset, length};
}

void* ImageCore::releaseTempWindow(const VxLine* line)
{
    return releaseWindow(tempWindows, line);
}

void ImageCore::touchFileLine(const VxLine* line)
{
    const std::lock_guard<std::mutex> lock(mappedLinesLock);
    touch(fileLines, lastFileLine, line);
}

const VxLine* ImageCore::evictOldestFileLine()
{
    const std::lock_guard<std::mutex> lock(mappedLinesLock);
    return evict(fileLines, lastFileLine);
}

void ImageCore::touchTempLine(const VxLine* line)
{
    const std::lock_guard<std::mutex> lock(mappedLinesLock);
    touch(tempLines, lastTempLine, line);
}

const VxLine* ImageCore::evictOldestTempLine()
{
    const std::lock_guard<std::mutex> lock(mappedLinesLock);
    return evict(tempLines, lastTempLine);
}
