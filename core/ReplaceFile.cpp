#include "ReplaceFile.h"

#include "NativePath.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <streambuf>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::atomic<bool> unnamedAllowed{true};

// Distinct from the ".part" of browsers and download tools, whose files in
// the same folder must never be taken for ours.
constexpr const char* temporarySuffix = ".saving";

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t w = ::write(fd, data, size);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        data += w;
        size -= std::size_t(w);
    }
    return true;
}

// Buffered writes straight to the descriptor: large blocks (a grid plane)
// go through without a copy.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd), buffer_(new char[kSize])
    {
        setp(buffer_.get(), buffer_.get() + kSize);
    }
    bool failed() const { return failed_; }
    int savedErrno() const { return errno_; }
    bool drain()
    {
        const std::size_t n = std::size_t(pptr() - pbase());
        setp(buffer_.get(), buffer_.get() + kSize);
        if (n > 0 && !failed_ && !writeAll(fd_, buffer_.get(), n))
            fail();
        return !failed_;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (n < std::streamsize(epptr() - pptr())) {
            std::memcpy(pptr(), s, std::size_t(n));
            pbump(int(n));
            return n;
        }
        if (!drain())
            return 0;
        if (n < std::streamsize(kSize)) {
            std::memcpy(pptr(), s, std::size_t(n));
            pbump(int(n));
            return n;
        }
        if (!writeAll(fd_, s, std::size_t(n))) {
            fail();
            return 0;
        }
        return n;
    }
    int sync() override { return drain() ? 0 : -1; }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (!(which & std::ios_base::out) || !drain())
            return pos_type(off_type(-1));
        const int whence = dir == std::ios_base::beg ? SEEK_SET : dir == std::ios_base::cur ? SEEK_CUR
                                                                                            : SEEK_END;
        const off_t at = ::lseek(fd_, off_t(off), whence);
        return at < 0 ? pos_type(off_type(-1)) : pos_type(off_type(at));
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    static constexpr std::size_t kSize = 1 << 18;
    void fail()
    {
        failed_ = true;
        errno_ = errno;
    }
    int fd_;
    std::unique_ptr<char[]> buffer_;
    bool failed_ = false;
    int errno_ = 0;
};

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name of a file of ours beside `name`: the name with `suffix` where the
// folder takes a name that long; else the name cut short, a hash of the
// whole name and the suffix, so that every target still has a name of its
// own that a later save finds again.
std::string siblingName(int dirFd, const std::string& name, const char* suffix)
{
    const long limit = ::fpathconf(dirFd, _PC_NAME_MAX);
    const std::size_t longest = limit > 0 ? std::size_t(limit) : std::size_t(NAME_MAX);
    const std::string plain = name + suffix;
    if (plain.size() <= longest)
        return plain;
    std::uint64_t hash = 1469598103934665603ull;  // 64-bit FNV-1a
    for (const unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char tag[20];
    std::snprintf(tag, sizeof tag, "~%016llx", static_cast<unsigned long long>(hash));
    const std::size_t tail = std::strlen(tag) + std::strlen(suffix);
    std::size_t keep = longest > tail ? std::min(name.size(), longest - tail) : 0;
    // Not inside a UTF-8 sequence, so that a UTF-8 name keeps a UTF-8 temporary.
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.substr(0, keep) + tag + suffix;
}

void splitPath(const std::string& path, std::string& directory, std::string& name)
{
    const std::size_t slash = path.find_last_of('/');
    directory = slash == std::string::npos ? "." : slash == 0 ? "/"
                                                              : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t processUmask()
{
    // umask() can only be read by setting it, which races other threads;
    // the kernel reports it here since Linux 4.7.
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &value) == 1;
        std::fclose(f);
        if (found)
            return mode_t(value);
    }
    return 022;
}

}  // namespace

struct ReplaceFile::State {
    std::string directory;  // native form
    std::string name;       // the target's last component
    std::string temporary;  // name + ".saving" (or its short form), used for the named form and at commit
    int dirFd = -1;
    int fd = -1;
    bool unnamed = false;
    bool targetExisted = false;
    bool synced = true;
    mode_t mode = 0666;
    std::unique_ptr<DescriptorBuffer> buffer;
    std::unique_ptr<std::ostream> stream;
    std::unique_ptr<QFile> qfile;
    std::string error;

    void failWith(const char* step, int code)
    {
        error = std::string(step) + " " + directory + "/" + name + ": " + std::strerror(code);
    }
    bool temporaryIsOurs() const
    {
        struct stat mine, named;
        return ::fstat(fd, &mine) == 0 && ::fstatat(dirFd, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(mine, named);
    }
    void closeAll()
    {
        stream.reset();
        buffer.reset();
        if (qfile)
            qfile->close();
        qfile.reset();
        if (fd >= 0)
            ::close(fd);
        if (dirFd >= 0)
            ::close(dirFd);
        fd = dirFd = -1;
    }
    bool openUnnamed();
    bool claimNamed();
    bool linkUnnamed();
    bool removeStaleTemporary(bool& busy);
};

bool ReplaceFile::State::openUnnamed()
{
    const int created = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, targetExisted ? 0600 : 0666);
    if (created < 0)
        return false;
    fd = created;
    unnamed = true;
    // Locked like a named temporary, so that another save meeting it under
    // the temporary name during commit leaves it alone.
    ::flock(fd, LOCK_EX);
    return true;
}

// Takes "<name>.saving" for this save. A save that is still running holds its
// lock; one that was killed holds none, and its file is taken over.
bool ReplaceFile::State::claimNamed()
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int opened = ::openat(dirFd, temporary.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                                    targetExisted ? 0600 : 0666);
        if (opened < 0) {
            failWith("cannot create a temporary file for", errno);
            return false;
        }
        fd = opened;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            ::close(fd);
            fd = -1;
            if (code == EWOULDBLOCK)
                error = "another save of " + directory + "/" + name + " is in progress";
            else
                failWith("cannot lock the temporary file of", code);
            return false;
        }
        // The file may have been renamed into place or removed by its owner
        // between our open and our lock: then it is not the temporary any more.
        if (!temporaryIsOurs()) {
            ::close(fd);
            fd = -1;
            continue;
        }
        if (::ftruncate(fd, 0) != 0) {
            failWith("cannot clear the temporary file of", errno);
            ::unlinkat(dirFd, temporary.c_str(), 0);
            ::close(fd);
            fd = -1;
            return false;
        }
        if (targetExisted)
            ::fchmod(fd, 0600);
        unnamed = false;
        return true;
    }
    error = "the temporary file of " + directory + "/" + name + " keeps changing";
    return false;
}

// Removes a temporary that no running save holds; `busy` when one does.
bool ReplaceFile::State::removeStaleTemporary(bool& busy)
{
    busy = false;
    const int other = ::openat(dirFd, temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (other < 0)
        return errno == ENOENT;
    bool removed = false;
    if (::flock(other, LOCK_EX | LOCK_NB) == 0) {
        struct stat a, b;
        removed = ::fstat(other, &a) == 0 && (::fstatat(dirFd, temporary.c_str(), &b, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(a, b) || ::unlinkat(dirFd, temporary.c_str(), 0) == 0);
    } else {
        busy = errno == EWOULDBLOCK;
    }
    ::close(other);
    return removed;
}

// Gives the unnamed file its name. A new target is linked in directly (the
// link fails rather than replace a file that appeared meanwhile); an existing
// one is replaced through the temporary name, as rename cannot take an
// unnamed file.
bool ReplaceFile::State::linkUnnamed()
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (!targetExisted) {
        if (::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST) {
            failWith("cannot write", errno);
            return false;
        }
    }
    // A running save keeps the temporary name for a moment only; wait a
    // little for it, then give up rather than touch its file.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::linkat(AT_FDCWD, self.c_str(), dirFd, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            if (::renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) == 0)
                return true;
            failWith("cannot replace", errno);
            if (temporaryIsOurs())
                ::unlinkat(dirFd, temporary.c_str(), 0);
            return false;
        }
        if (errno != EEXIST) {
            failWith("cannot write", errno);
            return false;
        }
        bool busy = false;
        if (!removeStaleTemporary(busy) && busy)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error = "another save of " + directory + "/" + name + " is in progress";
    return false;
}

void ReplaceFile::setUnnamedTemporariesAllowed(bool allowed)
{
    unnamedAllowed = allowed;
}

ReplaceFile::ReplaceFile(const std::string& target, bool, LinkHandling links) : d(new State)
{
    std::string path = nativePath(target);
    struct stat st;
    const bool isLink = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    // Saving through a link replaces the file it points to and keeps the link.
    if (isLink && links == FollowLinks) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            path = resolved;
            std::free(resolved);
        }
    }
    splitPath(path, d->directory, d->name);
    if (d->name.empty() || d->name == "." || d->name == "..") {
        d->failWith("cannot write", EISDIR);
        return;
    }
    if (isLink && links == RefuseLinks) {
        d->error = "will not write through the link " + d->directory + "/" + d->name;
        return;
    }
    d->dirFd = ::open(d->directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d->dirFd < 0) {
        d->failWith("cannot write", errno);
        return;
    }
    d->temporary = siblingName(d->dirFd, d->name, temporarySuffix);
    // Refusing: only a plain file is replaced. A link planted after this
    // look is replaced itself at commit (rename does not follow it), never
    // written through.
    if (links == RefuseLinks && ::fstatat(d->dirFd, d->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        d->error = "will not replace " + d->directory + "/" + d->name + ": not a plain file";
        d->closeAll();
        return;
    }
    if (::fstatat(d->dirFd, d->name.c_str(), &st, 0) == 0) {
        if (S_ISDIR(st.st_mode)) {
            d->failWith("cannot write", EISDIR);
            d->closeAll();
            return;
        }
        d->targetExisted = true;
        d->mode = st.st_mode & 07777;
    } else {
        d->mode = 0666 & ~processUmask();
    }

    // The unnamed form needs /proc to give the file its name at commit.
    bool opened = false;
    if (unnamedAllowed && ::access("/proc/self/fd", X_OK) == 0) {
        opened = d->openUnnamed();
        if (!opened && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            d->failWith("cannot write", errno);
            d->closeAll();
            return;
        }
    }
    if (!opened && !d->claimNamed()) {
        d->closeAll();
        return;
    }
    d->buffer = std::make_unique<DescriptorBuffer>(d->fd);
    d->stream = std::make_unique<std::ostream>(d->buffer.get());
}

ReplaceFile::~ReplaceFile()
{
    discard();
}

bool ReplaceFile::isOpen() const
{
    return d->fd >= 0;
}

std::ostream& ReplaceFile::out()
{
    if (!d->stream) {
        // A save that could not open writes into a stream that is already bad.
        d->stream = std::make_unique<std::ostream>(nullptr);
        d->stream->setstate(std::ios::badbit);
    }
    return *d->stream;
}

int ReplaceFile::descriptor() const
{
    return d->fd;
}

QIODevice& ReplaceFile::device()
{
    if (!d->qfile) {
        d->qfile = std::make_unique<QFile>();
        if (d->fd >= 0)
            d->qfile->open(d->fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    }
    return *d->qfile;
}

const std::string& ReplaceFile::errorText() const
{
    return d->error;
}

bool ReplaceFile::commit()
{
    if (d->fd < 0)
        return false;
    bool good = true;
    if (d->stream) {
        d->stream->flush();
        if (d->buffer->failed()) {
            d->failWith("cannot write", d->buffer->savedErrno());
            good = false;
        } else if (!d->stream->good()) {
            d->error = "cannot write " + d->directory + "/" + d->name;
            good = false;
        }
    }
    if (good && d->qfile && (!d->qfile->isOpen() || !d->qfile->flush() || d->qfile->error() != QFileDevice::NoError)) {
        d->error = "cannot write " + d->directory + "/" + d->name + ": " + d->qfile->errorString().toStdString();
        good = false;
    }
    if (!good) {
        discard();
        return false;
    }
    // File systems without permission bits refuse this; there is nothing to keep then.
    ::fchmod(d->fd, d->mode);
    // The data must be on disk before the name points at it, or a power cut
    // after the rename can leave an empty file where the old one was.
    if (d->synced && ::fsync(d->fd) != 0 && errno != EINVAL) {
        d->failWith("cannot sync", errno);
        discard();
        return false;
    }
    if (d->unnamed) {
        if (!d->linkUnnamed()) {
            discard();
            return false;
        }
    } else if (::renameat(d->dirFd, d->temporary.c_str(), d->dirFd, d->name.c_str()) != 0) {
        d->failWith("cannot replace", errno);
        discard();
        return false;
    }
    // The rename itself is durable once the directory is synced.
    if (d->synced)
        ::fsync(d->dirFd);
    // A temporary left by a killed save on the named path goes now.
    bool busy = false;
    if (d->unnamed)
        d->removeStaleTemporary(busy);
    d->error.clear();
    d->closeAll();
    return true;
}

void ReplaceFile::skipDiskSync()
{
    d->synced = false;
}

void ReplaceFile::discard()
{
    if (d->fd >= 0 && !d->unnamed && d->temporaryIsOurs())
        ::unlinkat(d->dirFd, d->temporary.c_str(), 0);
    d->closeAll();
}

bool ReplaceFile::keepCopy(const std::string& source, const std::string& copy)
{
    const std::string from = nativePath(source);
    struct stat sourceInfo, copyInfo;
    if (::stat(from.c_str(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode))
        return false;
    std::string directory, name;
    splitPath(nativePath(copy), directory, name);
    if (name.empty() || name == "." || name == "..")
        return false;
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    bool kept = ::fstatat(dirFd, name.c_str(), &copyInfo, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(sourceInfo, copyInfo);
    if (!kept && ::linkat(AT_FDCWD, from.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        kept = true;
    } else if (!kept && errno == EEXIST) {
        // The older copy goes only when the new name is ready to take its
        // place; a name left by a killed run is only a second name, and goes.
        const std::string linking = siblingName(dirFd, name, ".linking");
        ::unlinkat(dirFd, linking.c_str(), 0);
        if (::linkat(AT_FDCWD, from.c_str(), dirFd, linking.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            kept = ::renameat(dirFd, linking.c_str(), dirFd, name.c_str()) == 0;
            if (!kept)
                ::unlinkat(dirFd, linking.c_str(), 0);
        }
    }
    if (kept)
        ::fsync(dirFd);
    ::close(dirFd);
    if (kept)
        return true;

    // No second name here (another file system, or one without them): copy.
    // As above, a link under the copy's name is never written through.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    ReplaceFile out(copy, false, RefuseLinks);
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    ssize_t got = 0;
    while (out.isOpen() && (got = ::read(in, buffer.get(), 1 << 20)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || !out.out().write(buffer.get(), got))
            break;
    }
    ::close(in);
    if (got != 0) {
        out.discard();
        return false;
    }
    return out.commit();
}
