/*
 * Appends each traced statement as one line to a log in the temporary folder, opening and closing
 * the file on every call.
 */
#include "SqlTrace.h"

#include "modeller/shell/RunLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string sqlTraceFilePath()
{
    if (tempDirectory.empty())
        return {};
    std::string folder = tempDirectory;
    if (folder.back() != '/')
        folder += '/';
    return folder + "sqlPyx.log";
}

void sqlTrace(const std::string& text)
{
    const std::string path = sqlTraceFilePath();
    if (path.empty())
        return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat info {};
    // The checks read the opened descriptor, not the path, so the file tested is the one written.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
        if ((info.st_mode & 077) != 0)
            ::fchmod(fd, info.st_mode & 0700);
        const std::string line = text + "\n";
        size_t written = 0;
        // write may take only part of the line; the loop resumes after the bytes already written.
        while (written < line.size()) {
            const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
    }
    ::close(fd);
}
