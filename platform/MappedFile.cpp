/*
 * Maps a regular file read-only and owns the mapping until close, another open, an assignment or
 * destruction, after which pointers from data() are invalid. A move hands the mapping over at the
 * same address, so pointers into it stay good while the new owner keeps it.
 */
#include "MappedFile.h"

#include "core/NativePath.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile::~MappedFile()
{
    close();
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    // Closing first on self-assignment would unmap the very data being kept.
    if (this != &other) {
        close();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        open_ = std::exchange(other.open_, false);
    }
    return *this;
}

bool MappedFile::open(const std::string& path)
{
    close();
    const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        // Restored because closing the descriptor may change errno.
        errno = error;
        return false;
    }
    size_ = uint64_t(st.st_size);
    // mmap refuses a length of zero, so an empty file is open with null data.
    if (size_ > 0) {
        void* p = ::mmap(nullptr, size_t(size_), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            size_ = 0;
            errno = error;
            return false;
        }
        // The libraries read columns front to back.
        ::madvise(p, size_t(size_), MADV_SEQUENTIAL);
        data_ = static_cast<const unsigned char*>(p);
    }
    ::close(fd);
    // The mapping outlives its descriptor.
    open_ = true;
    return true;
}

void MappedFile::close()
{
    if (data_)
        ::munmap(const_cast<unsigned char*>(data_), size_t(size_));
    // Cleared so that a second close, as from the destructor, unmaps nothing.
    data_ = nullptr;
    size_ = 0;
    open_ = false;
}
