#include "BatchWorkers.h"

#include "core/NativePath.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

// Measured on the PTX road: the grid, its pictures, bubbles and the
// converted scan take about 55 bytes a point at the peak.
constexpr int64_t bytesPerCell = 56;
constexpr int64_t fixedBytes = int64_t(64) << 20;
// A converted or raw scan loads to several times its (packed) file.
constexpr int64_t nativeFileFactor = 6;

int64_t fileSize(const std::string& native)
{
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

bool endsWithPtx(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".ptx";
}

}  // namespace

int64_t scanPeakBytes(const std::string& path)
{
    const std::string native = nativePath(path);
    const int64_t size = fileSize(native);
    if (endsWithPtx(path)) {
        std::ifstream in(native);
        long long columns = 0, rows = 0;
        if (in >> columns >> rows && columns > 0 && rows > 0)
            return fixedBytes + std::min<long long>(columns * rows, int64_t(1) << 40) * bytesPerCell;
        return fixedBytes + size;
    }
    return fixedBytes + size * nativeFileFactor;
}

int64_t availableMemoryBytes()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    long long value = 0;
    std::string unit;
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == "MemAvailable:")
            return int64_t(value) * 1024;
    }
    return 0;
}

int batchWorkerCount(int cores, int scans, int64_t largestPeak, int64_t available, int limit)
{
    int count = std::max(1, std::min(2 * std::max(1, cores), scans));
    if (limit > 0)
        count = std::min(count, limit);
    if (available > 0 && largestPeak > 0)
        count = int(std::min<int64_t>(count, std::max<int64_t>(1, available / 4 * 3 / largestPeak)));
    return std::max(1, count);
}

int batchReadingTurns(int cores)
{
    return std::clamp(std::max(1, cores) / 4, 2, 4);
}

void ReadingTurns::enter(int64_t size, std::size_t order)
{
    std::unique_lock<std::mutex> hold(lock);
    queue.push_back(Waiter{size, order});
    auto first = [this] {
        return std::min_element(queue.begin(), queue.end(), [](const Waiter& a, const Waiter& b) {
            return a.size != b.size ? a.size > b.size : a.order < b.order;
        });
    };
    changed.wait(hold, [&] { return free > 0 && first()->order == order; });
    queue.erase(first());
    --free;
    // Another turn may be free for the next in line.
    changed.notify_all();
}

void ReadingTurns::leave()
{
    {
        const std::lock_guard<std::mutex> hold(lock);
        ++free;
    }
    changed.notify_all();
}

std::size_t ReadingTurns::waiting() const
{
    const std::lock_guard<std::mutex> hold(lock);
    return queue.size();
}
