/*
 * Opens, checks, sizes and maps one POSIX shared memory object, for the side that makes an area
 * and for a peer that joins it. create() and attach() both run through open(), which drops the old
 * mapping first and sets data_ and size_ only once a new one stands, so a failure leaves no area
 * and a reason in error_.
 */
#include "LinkSharedArea.h"

#include "LinkProtocol.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

LinkSharedArea::~LinkSharedArea() { close(); }

// The name may hold only its leading slash, so slashes and control characters in the area name
// become underscores: "a/b" for user 1000 gives "/vandrel.1000.a_b", the same object as for "a_b".
std::string LinkSharedArea::objectName(const std::string& areaName)
{
    std::string safe;
    for (char c : areaName)
        safe += (c == '/' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    return "/vandrel." + std::to_string(static_cast<unsigned long>(getuid())) + "." + safe;
}

void LinkSharedArea::unlink(const std::string& areaName) { shm_unlink(objectName(areaName).c_str()); }

void LinkSharedArea::close()
{
    if (data_)
        munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

bool LinkSharedArea::create(const std::string& areaName) { return open(areaName, true); }
bool LinkSharedArea::attach(const std::string& areaName) { return open(areaName, false); }

bool LinkSharedArea::open(const std::string& areaName, bool creating)
{
    close();
    error_.clear();
    const std::string name = objectName(areaName);
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (creating ? O_CREAT : 0);
    const int fd = shm_open(name.c_str(), flags, 0600);
    if (fd < 0) {
        error_ = std::string("cannot open shared memory ") + name + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    // The mode test lets no group or other bit through: 0640 leaves 040 and is refused, 0600
    // leaves 0.
    bool usable = fstat(fd, &info) == 0;
    if (!usable)
        error_ = std::string("cannot examine shared memory ") + name + ": " + std::strerror(errno);
    else if (!S_ISREG(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
        // Somebody else's object under our name, or one others may read:
        // pictures of the model must not leak, nor triangles be planted.
        error_ = "shared memory " + name + " is not this user's own";
        usable = false;
    }
    // Cutting to zero first makes the regrown bytes read as zeros. An attaching peer never
    // resizes; it only checks the length.
    if (usable && creating) {
        // Cleared, then sized exactly.
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(kLinkAreaSize)) != 0) {
            error_ = std::string("cannot size shared memory ") + name + ": " + std::strerror(errno);
            usable = false;
        }
    } else if (usable && info.st_size != static_cast<off_t>(kLinkAreaSize)) {
        error_ = "shared memory " + name + " has the wrong size";
        usable = false;
    }
    void* view = MAP_FAILED;
    if (usable) {
        view = mmap(nullptr, kLinkAreaSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view == MAP_FAILED)
            error_ = std::string("cannot map shared memory ") + name + ": " + std::strerror(errno);
    }
    ::close(fd);
    // The mapping outlives its descriptor, so the one close above serves success and failure
    // alike.
    if (view == MAP_FAILED)
        return false;
    data_ = static_cast<unsigned char*>(view);
    size_ = kLinkAreaSize;
    // Only the creator writes the marker; a peer finds it there.
    if (creating) {
        const std::int32_t marker = kLinkAreaMarker;
        std::memcpy(data_, &marker, 4);
    }
    return true;
}

LinkSharedArea* createNamedSharedMemory(const std::string& /*fileName*/, const std::string& mappingName)
{
    // The backing file of the host's mappings has no part here: the shared
    // memory object itself holds the bytes.
    auto* area = new LinkSharedArea;
    // The caller owns the area it gets and must delete it; failure gives null.
    if (!area->create(mappingName)) {
        delete area;
        return nullptr;
    }
    return area;
}

LinkSharedArea* createPictureSharedMemory() { return createNamedSharedMemory("mapfile.001", "mapfile"); }
