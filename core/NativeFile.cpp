/*
 * Maps Qt open modes to POSIX flags, opens the descriptor by the path's own bytes and passes it to
 * a QFile that will close it.
 */
#include "NativeFile.h"

#include "NativePath.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool openNativeFile(QFile& file, const std::string& path, QIODevice::OpenMode mode)
{
    const bool reads = mode & QIODevice::ReadOnly;
    const bool writes = mode & (QIODevice::WriteOnly | QIODevice::Append);
    if (!reads && !writes) {
        errno = EINVAL;
        return false;
    }
    int flags = reads && writes ? O_RDWR : writes ? O_WRONLY
                                                  : O_RDONLY;
    if (writes && !(mode & QIODevice::ExistingOnly))
        flags |= O_CREAT;
    if (mode & QIODevice::NewOnly)
        flags |= O_CREAT | O_EXCL;
    // Append rules out truncation. WriteOnly alone empties the file; ReadWrite keeps its contents
    // unless Truncate is given.
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    else if ((mode & QIODevice::Truncate) || (writes && !reads))
        flags |= O_TRUNC;

    const int fd = ::open(nativePath(path).c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // A folder can be opened read-only, so ::open alone does not refuse it.
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        // Set after ::close, which may change errno itself.
        errno = EIO;
        return false;
    }
    return true;
}
