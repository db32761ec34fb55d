/*
 * Hands out shared mmap views of files and counts, for each open file, the views that still need
 * it. mapScanFile opens the file, joins or makes a mapping under the caller's file name, takes a
 * count on it and records the view by its address; unmapScanFile finds the view by that address,
 * flushes and unmaps it and returns the count through releaseCount, which closes the descriptor at
 * zero. Writable and read-only mappings have separate name and count tables. The public methods
 * lock the shared tables first; the helpers taking Tables expect that lock to be held.
 */
#include "MappedFileStore.h"

#include "core/NativePath.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A "mapping" is the open file with the size it was mapped at; views are
// mmap regions of it. Views may not reach past that size: touching pages
// beyond the end of a file faults.
struct Mapping {
    int fd = -1;
    uint64_t size = 0;
    bool writable = false;
};

// size counts from the address handed out, length from pageBase, so length is larger by the
// offset's distance from its page start.
struct View {
    int64_t mapping = 0;
    uint32_t size = 0;
    bool writable = false;
    void* pageBase = nullptr;  // what mmap returned (page aligned)
    std::size_t length = 0;    // what was mapped from pageBase
};

struct Tables {
    std::mutex lock;
    int64_t nextMapping = 1;
    std::map<int64_t, Mapping> mappings;
    // Names are kept as the caller spelt them, not as native paths, so two spellings of one file
    // get two mappings.
    std::map<std::string, int64_t> writableNames;
    std::map<std::string, int64_t> readOnlyNames;
    std::map<int64_t, int32_t> writableCounts;
    std::map<int64_t, int32_t> readOnlyCounts;
    std::map<const void*, View> views;
    int32_t viewCounter = 0;
};

Tables& tables()
{
    static Tables t;
    return t;
}

// Answers the new id, or 0 when the descriptor cannot be duplicated. The caller still owns fd and
// closes it; the count for the id is also the caller's to set.
int64_t newMapping(Tables& t, int fd, uint64_t size, bool writable)
{
    const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        return 0;
    const int64_t id = t.nextMapping++;
    t.mappings[id] = Mapping{duplicate, size, writable};
    return id;
}

void closeMapping(Tables& t, int64_t id)
{
    auto it = t.mappings.find(id);
    if (it == t.mappings.end())
        return;
    ::close(it->second.fd);
    t.mappings.erase(it);
}

// Gives back one count of a mapping; at zero the mapping is closed and its
// name entry (when it still names this mapping) removed.
void releaseCount(Tables& t, int64_t id, bool writable, const std::string& fileName)
{
    auto& counts = writable ? t.writableCounts : t.readOnlyCounts;
    auto& names = writable ? t.writableNames : t.readOnlyNames;
    auto c = counts.find(id);
    if (c == counts.end()) {
        std::printf("OOOOOOOOOOOOOOOOOOOOOOps\n");
        return;
    }
    if (--c->second > 0)
        return;
    counts.erase(c);
    closeMapping(t, id);
    // The caller's name is tried first, but it may name another mapping, or none; the search by id
    // then finds the entry this mapping was registered under, if it has one.
    auto n = names.find(fileName);
    if (n == names.end() || n->second != id)
        n = std::find_if(names.begin(), names.end(),
                         [id](const auto& entry) { return entry.second == id; });
    if (n != names.end())
        names.erase(n);
}

uint64_t fileSize(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}

}  // namespace

void* MappedFileStore::mapScanFile(const std::string& fileName, uint32_t offset, uint32_t size,
                                   bool create, bool readOnly)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> guard(t.lock);

    const bool writable = create || !readOnly;
    const std::string path = nativePath(fileName);
    const int fd = writable ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)
                            : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;

    auto& names = writable ? t.writableNames : t.readOnlyNames;
    auto& counts = writable ? t.writableCounts : t.readOnlyCounts;
    int64_t id = 0;
    bool counted = false;
    if (create) {
        const uint64_t wanted = uint64_t(offset) + size;
        // The file is grown, never cut: with 8192 bytes wanted, a file of 10000 keeps its 10000.
        if (fileSize(fd) < wanted && ::ftruncate(fd, off_t(wanted)) != 0) {
            ::close(fd);
            return nullptr;
        }
        // Each create gets a mapping of its own with a count of 1, because one registered earlier
        // keeps the size it was made with and may be too small for this range.
        id = newMapping(t, fd, std::max(wanted, fileSize(fd)), true);
        if (id) {
            names.emplace(fileName, id);  // an existing entry stays
            counts[id] = 1;
            counted = true;
        }
    } else {
        auto n = names.find(fileName);
        if (n != names.end()) {
            id = n->second;
            auto c = counts.find(id);
            if (c == counts.end()) {
                std::printf("OOOOOOOOOOOOOOOOOOOOOOps\n");
            } else {
                ++c->second;
                counted = true;
            }
        } else if (fileSize(fd) > 0) {
            id = newMapping(t, fd, fileSize(fd), writable);
            if (id) {
                names[fileName] = id;
                counts[id] = 1;
                counted = true;
            }
        }
    }
    ::close(fd);  // the mapping keeps its own descriptor

    void* address = nullptr;
    auto m = t.mappings.find(id);
    if (m != t.mappings.end() && uint64_t(offset) < m->second.size) {
        const uint64_t available = m->second.size - offset;
        const uint64_t length = size == 0 ? available : size;
        // A range reaching past the mapped size is refused, not shortened; the second test keeps
        // the length within View::size.
        if (length <= available && length <= UINT32_MAX) {
            const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
            // mmap takes page-aligned offsets. With 4096-byte pages, offset 5000 and length 100
            // give aligned 4096 and 1004 mapped bytes, and the caller gets base + 904.
            const uint64_t aligned = offset - offset % page;
            const std::size_t mapped = std::size_t(length + (offset - aligned));
            const int protection = writable ? (PROT_READ | PROT_WRITE) : PROT_READ;
            void* base = ::mmap(nullptr, mapped, protection, MAP_SHARED, m->second.fd,
                                off_t(aligned));
            if (base != MAP_FAILED) {
                address = static_cast<char*>(base) + (offset - aligned);
                t.views[address] = View{id, uint32_t(length), writable, base, mapped};
                ++t.viewCounter;
            }
        }
    }
    // A view that could not be made gives back the count taken for it, so
    // that its mapping does not stay open for ever.
    if (!address && counted)
        releaseCount(t, id, writable, fileName);
    return address;
}

void MappedFileStore::unmapScanFile(const std::string& fileName, void* base, uint32_t bytesToFlush)
{
    if (!base)
        return;
    Tables& t = tables();
    std::lock_guard<std::mutex> guard(t.lock);
    auto v = t.views.find(base);
    if (v == t.views.end()) {
        // Not one of ours: unmapping it could tear down memory in use.
        std::printf("oops\n");
        return;
    }
    // Copied, because the erase below destroys the table's entry while releaseCount still needs
    // its mapping and kind.
    const View view = v->second;
    if (view.writable && bytesToFlush > 0) {
        // msync wants a page-aligned start, so the bytes before the view in its first page are
        // flushed too: with a head of 904 and 100 bytes to flush, 1004 from pageBase.
        const std::size_t head = std::size_t(static_cast<char*>(base) -
                                             static_cast<char*>(view.pageBase));
        const std::size_t flush = std::min<std::size_t>(bytesToFlush, view.size);
        ::msync(view.pageBase, head + flush, MS_SYNC);
    }
    ::munmap(view.pageBase, view.length);
    t.views.erase(v);
    --t.viewCounter;
    releaseCount(t, view.mapping, view.writable, fileName);
}

int32_t MappedFileStore::viewCount()
{
    Tables& t = tables();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.viewCounter;
}

int32_t MappedFileStore::mappingViews(const std::string& fileName, bool readOnly)
{
    Tables& t = tables();
    std::lock_guard<std::mutex> guard(t.lock);
    const auto& names = readOnly ? t.readOnlyNames : t.writableNames;
    const auto& counts = readOnly ? t.readOnlyCounts : t.writableCounts;
    auto n = names.find(fileName);
    if (n == names.end())
        return -1;
    auto c = counts.find(n->second);
    return c == counts.end() ? 0 : c->second;
}
