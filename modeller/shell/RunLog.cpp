#include "RunLog.h"

#include "DebugFlags.h"
#include "ProgramConstants.h"

#include <QDateTime>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

std::ofstream runLog;
std::string tempDirectory;

std::string chooseLogFile()
{
    const char* temp = std::getenv("TEMP");
    if (!temp || !*temp)
        temp = std::getenv("TMPDIR");
    std::string dir = (temp && *temp) ? temp : "/tmp";
    if (dir.back() != '/')
        dir += '/';
    tempDirectory = dir;

    static constexpr std::array<const char*, 5> names = {"RunA.log", "RunB.log", "RunC.log", "RunD.log",
                                                         "RunE.log"};
    // A missing file has no time and sorts before every real one.
    std::array<qint64, 5> times{};
    std::array<int, 5> order{};
    for (int i = 0; i < 5; ++i) {
        // By the name's bytes: TEMP need not be UTF-8.
        // A name that is a link or anything but a plain file is never written
        // through: it sorts after every real log.
        struct stat info;
        const std::string name = dir + "Pyx" + names[i];
        if (::lstat(name.c_str(), &info) != 0)
            times[i] = -1;
        else if (!S_ISREG(info.st_mode))
            times[i] = std::numeric_limits<qint64>::max();
        else
            times[i] = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
        order[i] = i;
    }
    // Stable: equal times keep the earlier letter first.
    for (int pass = 0; pass < 5; ++pass)
        for (int i = 0; i + 1 < 5; ++i)
            if (times[order[i + 1]] < times[order[i]])
                std::swap(order[i], order[i + 1]);
    return dir + "Pyx" + names[order[0]];
}

bool openRunLog(const std::string& path)
{
    if (runLog.is_open())
        runLog.close();
    runLog.clear();
    // Created or reused without following a link; a file someone else owns in
    // a shared temporary folder is not ours to write. In a sticky folder
    // nobody else can swap our own file for a link before the stream opens it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        runLog.setstate(std::ios::failbit);
        return false;
    }
    struct stat info;
    const bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    if (ours && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        runLog.setstate(std::ios::failbit);
        return false;
    }
    ::close(fd);
    if (!ours) {
        runLog.setstate(std::ios::failbit);
        return false;
    }
    runLog.open(path, std::ios::out | std::ios::app);
    return runLog.is_open();
}

void writeRunLogHeader(std::ostream& out, const std::string& programPath, const std::string& versionString)
{
    char first[128];
    std::snprintf(first, sizeof first, "Logfile for %s, version ", programDisplayName);
    out << first << versionLabel << "\n";
    out << programPath << "\n";
    out << versionString << "\n";
    const QDateTime now = QDateTime::currentDateTime();
    out << "System time of run: " << now.toString("hh:mm:ss").toStdString() << ", "
        << now.toString("ddd MMMM d yyyy").toStdString() << "\n\n";
    writeDebugFlags(out);
    out << "WZCImageCore "
        << "01.00.00.05"
        << "\n";
    out << "Forge: " << componentEngineVersion << "\n";
    out.flush();
}

int versionNumber(const std::string& text)
{
    int parts[4] = {0, 0, 0, 0};
    std::size_t pos = 0;
    for (int k = 0; k < 4 && pos < text.size(); ++k) {
        if (text[pos] < '0' || text[pos] > '9')
            break;
        int v = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            v = v * 10 + (text[pos++] - '0');
        parts[k] = v;
        ++pos;  // the separating dot
    }
    return parts[0] * 1000000 + parts[1] * 10000 + parts[2] * 100 + parts[3];
}
