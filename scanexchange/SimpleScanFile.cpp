/*
 * Moves data with pread and pwrite at a position the object keeps itself, so the descriptor's own
 * offset plays no part. Opening, directly or as a replacement, first closes what was open and then
 * resets position and state. A failed transfer or seek stays recorded until clear() or the next
 * successful open, and commit() refuses to replace the target while it is set.
 */
#include "SimpleScanFile.h"

#include "core/NativePath.h"
#include "core/ReplaceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SimpleScanFile::SimpleScanFile() = default;

SimpleScanFile::~SimpleScanFile() { close(); }

bool SimpleScanFile::open(const std::string& name, unsigned mode, bool createMissing)
{
    close();
    int flags = 0;
    const bool in = (mode & In) != 0;
    const bool out = (mode & (Out | Append)) != 0;
    if (in && out) {
        flags = O_RDWR;
        if (createMissing)
            flags |= O_CREAT;
    } else if (out) {
        // A plain Out empties an existing file at once; openReplacement is the way to keep it
        // until the new one is complete.
        flags = O_WRONLY | O_CREAT | ((mode & Append) ? O_APPEND : O_TRUNC);
    } else if (in) {
        flags = O_RDONLY;
    } else {
        return false;
    }
    fd_ = ::open(nativePath(name).c_str(), flags | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return false;
    pos_ = 0;
    base_ = 0;
    failed_ = false;
    atEnd_ = false;
    // A descriptor that writes nothing has nothing of its own to wait for:
    // a sync through it would wait for whatever another writer left
    // unsynced, such as a working file a reader opens after it is made.
    synced_ = out;
    return true;
}

bool SimpleScanFile::openReplacement(const std::string& name)
{
    close();
    auto file = std::make_unique<ReplaceFile>(name);
    // A descriptor of our own, so that the file stays open after the commit.
    const int fd = file->isOpen() ? ::fcntl(file->descriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    if (fd < 0)
        return false;
    replacement_ = std::move(file);
    fd_ = fd;
    pos_ = 0;
    base_ = 0;
    failed_ = false;
    atEnd_ = false;
    return true;
}

bool SimpleScanFile::commit()
{
    if (!replacement_)
        return false;
    // After a failed write good() is false, so the replacement is not even tried; close() then
    // discards it.
    const bool committed = good() && replacement_->commit();
    if (!committed)
        close();
    // Only the replacement object goes; fd_ is a duplicate and remains usable for reads and
    // writes.
    replacement_.reset();
    return committed;
}

void SimpleScanFile::discard()
{
    if (replacement_)
        close();
}

void SimpleScanFile::close()
{
    // An uncommitted replacement is dropped here, so closing without commit() loses what was
    // written.
    if (replacement_) {
        replacement_->discard();
        replacement_.reset();
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    pos_ = 0;
    base_ = 0;
    atEnd_ = false;
    synced_ = true;
}

void SimpleScanFile::flush()
{
    if (fd_ >= 0 && synced_)
        ::fdatasync(fd_);
}

void SimpleScanFile::skipDiskSync()
{
    synced_ = false;
    if (replacement_)
        replacement_->skipDiskSync();
}

int64_t SimpleScanFile::size() const
{
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

bool SimpleScanFile::atEnd() const
{
    // A closed file counts as ended, as does one whose size cannot be read: size() is then -1,
    // below any position.
    return fd_ < 0 || atEnd_ || pos_ >= size();
}

void SimpleScanFile::seek(int64_t offset, int origin)
{
    if (fd_ < 0)
        return;
    // From position 10, seek(-4, 1) goes to 6, while seek(-11, 1) marks a failure and leaves the
    // position at 10.
    const int64_t target = origin == 1 ? pos_ + offset : base_ + offset;
    if (target < 0) {
        failed_ = true;
        return;
    }
    pos_ = target;
    atEnd_ = false;
}

int64_t SimpleScanFile::read(void* buffer, int64_t count)
{
    if (!buffer || fd_ < 0 || count <= 0)
        return 0;
    auto* p = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t r = ::pread(fd_, p + done, size_t(count - done), off_t(pos_));
        if (r < 0) {
            // A signal interrupted the call before any data moved, so the same piece is tried
            // again.
            if (errno == EINTR)
                continue;
            failed_ = true;
            break;
        }
        // End of file is not a failure: good() stays true, and the caller sees it from the short
        // count.
        if (r == 0) {
            atEnd_ = true;
            break;
        }
        done += r;
        pos_ += r;
    }
    return done;
}

int64_t SimpleScanFile::write(const void* buffer, int64_t count)
{
    if (!buffer || fd_ < 0 || count <= 0)
        return 0;
    const auto* p = static_cast<const char*>(buffer);
    int64_t done = 0;
    // pwrite may take only part of the data, so the loop goes on from there; after 300 of 1000
    // bytes it asks for the other 700.
    while (done < count) {
        const ssize_t w = ::pwrite(fd_, p + done, size_t(count - done), off_t(pos_));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            failed_ = true;
            break;
        }
        done += w;
        pos_ += w;
    }
    return done;
}
