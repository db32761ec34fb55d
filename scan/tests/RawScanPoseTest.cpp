// The pose of a converted scan written back into the header of its raw scan.
#include "WzsFixtures.h"
#include "scan/images/WZCImage.h"
#include "scan/support/ScanStatusCode.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Every write(2) of the test process passes through here. Armed, the first
// write of more than one byte to a regular file writes half its bytes and
// kills the process: a save cut off at a known point, without timing.
namespace {
std::atomic<bool> killInWrite{false};
}

extern "C" ssize_t write(int fd, const void* data, size_t count)
{
    static const auto real = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(::dlsym(RTLD_NEXT, "write"));
    struct stat st;
    if (killInWrite && count > 1 && fd > 2 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        real(fd, data, count / 2);
        ::raise(SIGKILL);
    }
    return real(fd, data, count);
}

namespace {

std::vector<uint8_t> contents(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A raw scan of 42 samples a line whose header has the sixteen pose keys,
// and enough lines to take more than a megabyte.
std::string writeRawScan(const std::string& folder)
{
    WzsBuilder b;
    b.addInt(1, 14);
    b.addInt(2, 42);
    b.addInt(3, 5);
    b.addInt(4, 6000);
    b.addInt(7, 12);
    b.addInt(8, 0);
    b.addInt(21, 42);
    b.addInt(65, 1);
    b.addInt(73, 42);
    b.addDouble(44, 360.0 / 42);
    for (int k = 0; k < 16; ++k)
        b.addDouble(int16_t(320 + k), k == 15 ? 1.0 : 0.0);
    for (int n = 0; n < 6000; ++n) {
        std::vector<uint8_t> records(42 * 5);
        for (std::size_t i = 0; i < records.size(); ++i)
            records[i] = uint8_t(n * 7 + int(i));
        b.addDirectLine(n, 0, 100 * n, records);
    }
    const std::string raw = folder + "/scan.wzs";
    EXPECT_TRUE(b.write(raw));
    return raw;
}

}  // namespace

TEST(RawScanPose, PoseReachesTheRawHeaderAndTheRestStaysAsItWas)
{
    QTemporaryDir dir;
    const std::string raw = writeRawScan(dir.path().toStdString());
    ASSERT_EQ(0, ::chmod(raw.c_str(), 0640));
    const std::vector<uint8_t> before = contents(raw);
    ASSERT_GT(before.size(), std::size_t(1) << 20);

    WZCImage scan;
    ASSERT_EQ(scan.loadFile(raw, true, 24), ScanRead);
    const std::size_t headerLength = std::size_t(scan.getHeaderBlockLength());
    scan.setScannerPose(Vector(1, 2, 3), Vector(0, 0, 0.5), true);
    ASSERT_EQ(1, scan.writePoseToRawScan());

    const std::vector<uint8_t> after = contents(raw);
    ASSERT_EQ(before.size(), after.size());
    EXPECT_TRUE(std::equal(before.begin() + long(headerLength), before.end(), after.begin() + long(headerLength)));
    WZCImage back;
    ASSERT_EQ(back.loadFile(raw, true, 24), ScanRead);
    EXPECT_DOUBLE_EQ(1.0, back.getHeaderDouble(323, 0));
    EXPECT_DOUBLE_EQ(2.0, back.getHeaderDouble(327, 0));
    EXPECT_DOUBLE_EQ(3.0, back.getHeaderDouble(331, 0));
    EXPECT_DOUBLE_EQ(1.0, back.getHeaderDouble(335, 0));
    struct stat st;
    ASSERT_EQ(0, ::stat(raw.c_str(), &st));
    EXPECT_EQ(mode_t(0640), st.st_mode & 07777);
    EXPECT_EQ(1u, std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                                std::filesystem::directory_iterator()));
}

TEST(RawScanPose, WriteKilledMidwayLeavesTheRawScanWhole)
{
    QTemporaryDir dir;
    const std::string raw = writeRawScan(dir.path().toStdString());
    const std::vector<uint8_t> before = contents(raw);
    const pid_t pid = ::fork();
    if (pid == 0) {
        WZCImage scan;
        if (scan.loadFile(raw, true, 24) != ScanRead)
            ::_exit(3);
        scan.setScannerPose(Vector(1, 2, 3), Vector(0, 0, 0.5), true);
        killInWrite = true;
        scan.writePoseToRawScan();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write was not reached";
    EXPECT_TRUE(contents(raw) == before) << "the raw scan was changed";
    EXPECT_EQ(1u, std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                                std::filesystem::directory_iterator()));
}
