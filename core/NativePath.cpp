/*
 * Converts between backslash paths and the system's slash form, and queries or creates files and
 * folders by the converted bytes. The functions that reach the file system call nativePath
 * themselves, so callers hand them the backslash form. Only the display and dialog helpers go
 * through QString.
 */
#include "NativePath.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string nativePath(const std::string& path)
{
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::string suitePath(const std::string& nativeForm)
{
    std::string result = nativeForm;
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}

QString nativeQPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(nativePath(path)));
}

std::string pathFromQString(const QString& nativeForm)
{
    return suitePath(QFile::encodeName(nativeForm).toStdString());
}

std::string fileProblemMessage(const std::string& words, const std::string& path, const std::string& reason)
{
    std::string text = words + "\n" + nativeQPath(path).toStdString();
    if (!reason.empty())
        text += "\n" + reason;
    return text;
}

bool fileExists(const std::string& path)
{
    const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool pathExists(const std::string& path)
{
    struct stat st;
    // stat needs no read permission on the file itself, unlike the open in fileExists.
    return ::stat(nativePath(path).c_str(), &st) == 0;
}

bool makeFolders(const std::string& path)
{
    const std::string native = nativePath(path);
    // Searching from index 1 passes over a leading slash. For a\b\c the prefixes are a, a/b and
    // a/b/c, the last one when find returns npos and substr takes the whole path.
    for (size_t end = native.find('/', 1);; end = native.find('/', end + 1)) {
        const std::string prefix = native.substr(0, end);
        // EEXIST is also what a plain file in the way gives, so the closing isFolder call decides
        // the answer.
        if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos)
            break;
    }
    return isFolder(path);
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return ::stat(nativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    const std::string native = nativePath(folder);
    // opendir fails on an empty name, so an empty path is listed as the current folder.
    DIR* dir = ::opendir(native.empty() ? "." : native.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}
