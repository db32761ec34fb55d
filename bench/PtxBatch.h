#pragma once
// What the benchmarks of the scan processor's batch share: a plain read of
// PTX files from the disk (the floor the batch is held to), dropping files
// from the page cache, the process's processor time and peak memory, and
// the batch itself through the processor's window: its analysis of the
// scans and "Process".

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace ptxbatch {

// Every file read whole with read() into one buffer; the bytes read.
inline long long plainRead(const std::vector<std::string>& files)
{
    std::vector<char> buffer(std::size_t(1) << 20);
    long long total = 0;
    for (const std::string& path : files) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
            total += n;
        ::close(fd);
    }
    return total;
}

// Drops the files from the page cache (written back first), so that what
// reads them next reads them from the disk.
inline void evict(const std::vector<std::string>& files)
{
    for (const std::string& path : files) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// User and system time of the process so far, in seconds.
inline double processorSeconds()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline long peakKilobytes()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Answers the box the window shows, if any: Yes, else OK, else its first button.
inline void answerBoxes()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return;
    QAbstractButton* button = box->button(QMessageBox::Yes);
    if (!button)
        button = box->button(QMessageBox::Ok);
    if (!button && !box->buttons().isEmpty())
        button = box->buttons().front();
    if (button)
        button->click();
}

// The processor's window with the PTX files analysed, their destination
// set to `out`; `process()` runs the batch ("Process") with every box it
// shows answered. `workers` caps the scans converted at once (0: as many
// as the cores and the memory allow). Made in PtxBatch.cpp: the
// processor's start-up declares names that the modelling program's
// headers declare otherwise, and a benchmark of both includes this only.
class Batch {
public:
    Batch(const std::vector<std::string>& files, const std::string& out, int workers);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    void process();

private:
    struct Window;
    std::unique_ptr<Window> window;
};

}  // namespace ptxbatch
