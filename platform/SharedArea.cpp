#include "SharedArea.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

SharedArea::~SharedArea() { close(); }

std::string SharedArea::objectName(const std::string& areaName)
{
    std::string safe;
    for (char c : areaName)
        safe += (c == '/' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    return "/vandrel." + std::to_string(static_cast<unsigned long>(getuid())) + "." + safe;
}

void SharedArea::unlink(const std::string& areaName) { shm_unlink(objectName(areaName).c_str()); }

void SharedArea::close()
{
    if (data_)
        munmap(data_, size_);
    if (remove_) {
        // Only the object made here: once the name was taken away and made
        // again by another program, that one is its maker's to remove.
        const int fd = shm_open(objectName(name_).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd >= 0) {
            struct stat info;
            const bool same = fstat(fd, &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
            ::close(fd);
            if (same)
                unlink(name_);
        }
    }
    remove_ = false;
    data_ = nullptr;
    size_ = 0;
}

bool SharedArea::create(const std::string& areaName, std::size_t size) { return open(areaName, size, true); }
bool SharedArea::attach(const std::string& areaName, std::size_t size) { return open(areaName, size, false); }

bool SharedArea::open(const std::string& areaName, std::size_t size, bool creating)
{
    close();
    error_.clear();
    const std::string name = objectName(areaName);
    if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<off_t>::max())) {
        error_ = "shared memory " + name + ": no usable size";
        return false;
    }
    // O_NOFOLLOW: a symbolic link planted under our name is not followed.
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (creating ? O_CREAT : 0);
    const int fd = shm_open(name.c_str(), flags, 0600);
    if (fd < 0) {
        error_ = std::string("cannot open shared memory ") + name + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    bool usable = fstat(fd, &info) == 0;
    if (!usable)
        error_ = std::string("cannot examine shared memory ") + name + ": " + std::strerror(errno);
    else if (!S_ISREG(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
        // Somebody else's object under our name, or one others may read:
        // what the area carries must not leak, nor be planted.
        error_ = "shared memory " + name + " is not this user's own";
        usable = false;
    }
    if (usable && creating) {
        // Cleared, then sized exactly.
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
            error_ = std::string("cannot size shared memory ") + name + ": " + std::strerror(errno);
            usable = false;
        }
    } else if (usable && info.st_size != static_cast<off_t>(size)) {
        // Mapping past a shorter object's end would fault on first touch.
        error_ = "shared memory " + name + " has the wrong size";
        usable = false;
    }
    void* view = MAP_FAILED;
    if (usable) {
        view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view == MAP_FAILED)
            error_ = std::string("cannot map shared memory ") + name + ": " + std::strerror(errno);
    }
    ::close(fd);
    if (view == MAP_FAILED)
        return false;
    data_ = static_cast<unsigned char*>(view);
    size_ = size;
    name_ = areaName;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    return true;
}
