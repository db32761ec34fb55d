/*
 * Keeps two-dimensional planes of floats, 16-bit and 8-bit values in temporary files, with one
 * window of each in memory. The image size is set first, then the window size, then the planes are
 * added, because each step computes from the one before. To reach a cell, ensureInWindow moves the
 * window if needed and windowIndex then gives the cell's place in the buffer. All planes share one
 * window position, so a move swaps every plane. Rows and columns count as rings: a window may run
 * past the last row and go on at row 0.
 */
#include "TempTileStore.h"

#include "ProcessorTempFolder.h"

#include "core/NativePath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <unistd.h>

namespace {

// Ids in use by the stores of this process: two stores made within the same
// second draw from the same seed and would otherwise share their files.
std::mutex idLock;
std::set<uint32_t> idsInUse;

uint32_t drawFileId()
{
    std::lock_guard<std::mutex> guard(idLock);
    // The C library's generator, seeded with the time, kept to 15 bits.
    uint32_t state = uint32_t(std::time(nullptr));
    for (int attempt = 0; attempt < 65536; ++attempt) {
        state = state * 1103515245u + 12345u;
        // Bits 16 to 30 give ids from 0 to 32767; an id already in the set is not inserted, and
        // the generator steps on to the next.
        const uint32_t id = (state >> 16) & 0x7FFF;
        if (idsInUse.insert(id).second)
            return id;
    }
    return 0;
}

void releaseFileId(uint32_t id)
{
    std::lock_guard<std::mutex> guard(idLock);
    idsInUse.erase(id);
}

// A short read is continued from where it stopped. On failure status becomes -11 at the end of the
// file or -12 on an error; on success it is left as it was.
bool readAll(int fd, uint8_t* data, std::size_t size, off_t at, int& status)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            status = n == 0 ? -11 : -12;
            return false;
        }
        data += n;
        size -= std::size_t(n);
        at += n;
    }
    return true;
}

bool writeAll(int fd, const uint8_t* data, std::size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, otherwise the loop could spin without progress.
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
        at += n;
    }
    return true;
}

}  // namespace

TempTileStore::TempTileStore() : fileId(drawFileId()), folder(processorTempFolder()) {}

// The files go before the id is released, so no other store of the process can draw the id while
// files still carry it.
TempTileStore::~TempTileStore()
{
    deleteFiles();
    releaseFileId(fileId);
}

void TempTileStore::setImageSize(int32_t columns, int32_t rows)
{
    fullColumns = columns;
    fullRows = rows;
}

void TempTileStore::setWindowSize(int32_t columns, int32_t rows)
{
    windowColumns = columns;
    windowRows = rows;
    startRow = 0;
    startColumn = 0;
    // The end is exclusive and taken modulo the full size: 20 of 100 rows end at 20, while 100 of
    // 100 end at 0. Start equal to end therefore means the whole ring.
    endRow = fullRows > 0 ? rows % fullRows : 0;
    endColumn = fullColumns > 0 ? columns % fullColumns : 0;
}

// Each kind of plane counts its indices from 0, so the tag keeps their names apart: id 123 with
// tag "-F" and index 0 gives "123-F0.tmp".
std::string TempTileStore::planeFileName(const char* tag, int index) const
{
    return folder + std::to_string(fileId) + tag + std::to_string(index) + ".tmp";
}

// The buffer has no file and is not listed, so window moves leave it alone and the caller must
// free it. The pointer passed in must be null or come from malloc, since it is freed first.
int TempTileStore::allocateWindow(float** buffer)
{
    if (!buffer)
        return -1;
    std::free(*buffer);
    *buffer = nullptr;
    if (fullColumns <= 0 || fullRows <= 0 || windowColumns <= 0 || windowRows <= 0)
        return -1;
    *buffer = static_cast<float*>(std::calloc(std::size_t(windowColumns) * std::size_t(windowRows), sizeof(float)));
    return *buffer ? 1 : -5;
}

// Returns the plane's index within its kind, or -1 for a null pointer or unset sizes, -5 without
// memory, -7 when the file could not be made at full size.
template <typename T>
int TempTileStore::addPlane(T** buffer, std::vector<Plane>& list, const char* tag)
{
    if (!buffer)
        return -1;
    std::free(*buffer);
    *buffer = nullptr;
    if (fullColumns <= 0 || fullRows <= 0 || windowColumns <= 0 || windowRows <= 0)
        return -1;
    *buffer = static_cast<T*>(std::calloc(std::size_t(windowColumns) * std::size_t(windowRows), sizeof(T)));
    if (!*buffer)
        return -5;
    const int index = int(list.size());
    // The whole plane, zeroed, so that every window read finds its rows.
    const std::string name = nativePath(planeFileName(tag, index));
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const off_t bytes = off_t(fullColumns) * off_t(fullRows) * off_t(sizeof(T));
    if (fd < 0 || ::ftruncate(fd, bytes) != 0) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.c_str());
        }
        std::free(*buffer);
        *buffer = nullptr;
        return -7;
    }
    ::close(fd);
    // The address of the caller's pointer is kept, not the block, so that variable must stay in
    // place until deleteFiles, which frees through it.
    list.push_back(Plane{reinterpret_cast<void**>(buffer), int(sizeof(T)), tag, index});
    return index;
}

int TempTileStore::addFloatPlane(float** buffer)
{
    return addPlane(buffer, floatPlanes, "-F");
}

int TempTileStore::addShortPlane(uint16_t** buffer)
{
    return addPlane(buffer, shortPlanes, "-S");
}

int TempTileStore::addBytePlane(uint8_t** buffer)
{
    return addPlane(buffer, bytePlanes, "-C");
}

// Does no bounds check; the cell must already be inside the window. With 100 rows and a start at
// 90, row 5 gives -85, plus 100 is window row 15.
int64_t TempTileStore::windowIndex(int32_t row, int32_t column) const
{
    int64_t r = int64_t(row) - startRow;
    if (r < 0)
        r += fullRows;
    int64_t c = int64_t(column) - startColumn;
    if (c < 0)
        c += fullColumns;
    if (windowColumns == fullColumns)
        return r * fullColumns + column;
    if (windowRows == fullRows)
        return int64_t(row) * windowColumns + c;
    return r * windowColumns + c;
}

// With start 90 and end 10 of 100, rows 90 to 99 and 0 to 9 are inside.
bool TempTileStore::rowInside(int32_t row) const
{
    if (startRow < endRow)
        return startRow <= row && row < endRow;
    return row >= startRow ? row < fullRows : row < endRow;
}

bool TempTileStore::columnInside(int32_t column) const
{
    if (startColumn < endColumn)
        return startColumn <= column && column < endColumn;
    return column >= startColumn ? column < fullColumns : column < endColumn;
}

bool TempTileStore::ensureInWindow(int32_t row, int32_t column)
{
    if (rowInside(row) && columnInside(column))
        return true;
    if (row < 0 || column < 0 || row >= fullRows || column >= fullColumns)
        return false;
    const bool allRows = windowRows == fullRows;
    const bool allColumns = windowColumns == fullColumns;
    // Puts the wanted row in the middle: a window of 20 rows at 0 to 20, asked for row 50, shifts
    // by 10 + 50 - 20 = 40 and covers 40 to 60.
    if (!allRows)
        rowShift = windowRows / 2 + row - endRow;
    if (!allColumns)
        columnShift = windowColumns / 2 + column - endColumn;
    bool ok = true;
    // The swap needs the old bounds together with the shifts, so the bounds are moved only
    // afterwards.
    if (swapWindows() < 1) {
        std::printf("..occurred at x:%d y:%d\n", row, column);
        std::fflush(stdout);
        ok = false;
    }
    if (!allRows) {
        // Adding the full size first keeps the dividend from going negative when the window moves
        // back past row 0.
        endRow = int32_t((int64_t(fullRows) + rowShift + endRow) % fullRows);
        startRow = int32_t((int64_t(fullRows) + rowShift + startRow) % fullRows);
    }
    if (!allColumns) {
        endColumn = int32_t((int64_t(fullColumns) + columnShift + endColumn) % fullColumns);
        startColumn = int32_t((int64_t(fullColumns) + columnShift + startColumn) % fullColumns);
    }
    rowShift = 0;
    columnShift = 0;
    return ok;
}

int TempTileStore::swapWindows()
{
    int result = 0;
    for (auto* list : {&floatPlanes, &shortPlanes, &bytePlanes})
        for (const Plane& plane : *list) {
            // Written out first, because readWindow overwrites the rows that leave the window.
            writeWindow(plane);
            result = readWindow(plane);
        }
    return result;
}

int TempTileStore::writeWindow(const Plane& plane)
{
    // With disk mode off nothing is written back, and changes to rows leaving the window are
    // dropped.
    if (!diskMode)
        return 0;
    const int fd = ::open(nativePath(planeFileName(plane.tag, plane.index)).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (windowColumns != fullColumns) {
        ::close(fd);
        return windowRows != fullRows ? -2 : -3;
    }
    const std::size_t rowBytes = std::size_t(fullColumns) * std::size_t(plane.width);
    const uint8_t* data = static_cast<const uint8_t*>(*plane.buffer);
    bool ok;
    if (startRow < endRow) {
        ok = writeAll(fd, data, rowBytes * std::size_t(windowRows), off_t(startRow) * off_t(rowBytes));
    } else {
        // A window of 20 rows starting at 90 of 100 puts 10 rows at file row 90 and the other 10
        // at row 0. If it ends exactly at the last row, the second write has size zero and
        // succeeds.
        const std::size_t first = std::size_t(fullRows - startRow);
        ok = writeAll(fd, data, rowBytes * first, off_t(startRow) * off_t(rowBytes)) &&
             writeAll(fd, data + rowBytes * first, rowBytes * (std::size_t(windowRows) - first), 0);
    }
    ::close(fd);
    return ok ? 0 : -12;
}

int TempTileStore::readWindow(const Plane& plane)
{
    const int fd = ::open(nativePath(planeFileName(plane.tag, plane.index)).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (rowShift == 0 && columnShift == 0) {
        ::close(fd);
        return -1;
    }
    if (windowColumns != fullColumns) {
        ::close(fd);
        return windowRows != fullRows ? -2 : -3;
    }
    const int64_t R = fullRows, H = windowRows, a = rowShift;
    const int64_t s = startRow, e = endRow;
    // The window's start and end after the move, by the same formula ensureInWindow applies later.
    const int64_t h = (R + s + a) % R, f = (R + e + a) % R;
    const std::size_t rowBytes = std::size_t(fullColumns) * std::size_t(plane.width);
    uint8_t* buffer = static_cast<uint8_t*>(*plane.buffer);
    int status = 0;
    // Reads `count` plane rows from plane row `from` (wrapping past the last
    // row) into buffer rows from `to`.
    auto readRows = [&](int64_t from, int64_t count, int64_t to) {
        while (count > 0 && status == 0) {
            const int64_t run = std::min(count, R - from);
            if (!readAll(fd, buffer + std::size_t(to) * rowBytes, std::size_t(run) * rowBytes,
                         off_t(from) * off_t(rowBytes), status))
                return;
            count -= run;
            to += run;
            from = (from + run) % R;
        }
    };
    int result;
    // Only selects the result code, 1 to 3 or 4 to 6; the reading itself wraps in readRows.
    const bool wraps = s < e && h > f;
    // A shift of at least the window's height reuses no row, so the whole window is read.
    if (a >= H || a <= -H) {
        readRows(h, H, 0);
        result = wraps ? 1 : 4;
    } else if (a > 0) {
        // Moving 20 rows from 0 on by 15 slides the last 5 to the top, then reads rows 20 to 34
        // below them. The ranges can overlap, hence memmove.
        std::memmove(buffer, buffer + std::size_t(a) * rowBytes, std::size_t(H - a) * rowBytes);
        readRows((s + H) % R, a, H - a);
        result = wraps ? 2 : 5;
    } else {
        // Moving back by 15 from row 40 slides the first 5 rows down to buffer row 15 and reads
        // rows 25 to 39 above them.
        std::memmove(buffer + std::size_t(-a) * rowBytes, buffer, std::size_t(H + a) * rowBytes);
        readRows(h, -a, 0);
        result = wraps ? 3 : 6;
    }
    ::close(fd);
    if (status == -11) {
        std::printf("end of file\n");
        return -11;
    }
    if (status == -12) {
        std::printf("bad bit\n");
        return -12;
    }
    return result;
}

bool TempTileStore::setDiskMode(bool on)
{
    if (diskMode == on)
        return false;
    // The windows are saved while the mode is still on, since writeWindow does nothing once it is
    // off.
    if (diskMode)
        for (auto* list : {&floatPlanes, &shortPlanes, &bytePlanes})
            for (const Plane& plane : *list)
                writeWindow(plane);
    diskMode = on;
    return true;
}

void TempTileStore::removePlane(Plane& plane)
{
    ::unlink(nativePath(planeFileName(plane.tag, plane.index)).c_str());
    std::free(*plane.buffer);
    *plane.buffer = nullptr;
}

// Leaves the lists empty, so a second call, such as the destructor's, does nothing, and planes
// added later count from index 0 again.
void TempTileStore::deleteFiles()
{
    while (!floatPlanes.empty()) {
        removePlane(floatPlanes.back());
        floatPlanes.pop_back();
    }
    while (!bytePlanes.empty()) {
        removePlane(bytePlanes.back());
        bytePlanes.pop_back();
    }
    while (!shortPlanes.empty()) {
        removePlane(shortPlanes.back());
        shortPlanes.pop_back();
    }
}
