#include "NativePath.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string nativePath(const std::string& path) {
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::string suitePath(const std::string& nativeForm) {
    std::string result = nativeForm;
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}

QString nativeQPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(nativePath(path)));
}

std::string pathFromQString(const QString& nativeForm) {
    return suitePath(QFile::encodeName(nativeForm).toStdString());
}

bool fileExists(const std::string& path) {
    const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool pathExists(const std::string& path) {
    struct stat st;
    return ::stat(nativePath(path).c_str(), &st) == 0;
}
