#pragma once

#include "scanexchange/SimpleScan.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

class TempDir {
public:
    TempDir()
    {
        path_ = std::filesystem::temp_directory_path() /
                ("readers_test_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

struct ProgramRun {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs a built reader program as the scan processor does.
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args)
{
    QProcess process;
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    process.start(QString::fromStdString(std::string(READER_BIN_DIR) + "/" + program), list);
    ProgramRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

struct GridPoint {
    float x, y, z;
    int16_t intensity;
};

// The whole grid file, or none when it is no valid grid.
struct Grid {
    bool valid = false;
    int lines = 0, points = 0;
    uint32_t nonZero = 0;
    const double* transform = nullptr;
    SimpleScan scan;
    GridPoint at(int line, int point) const
    {
        float xyz[3] = {};
        int16_t intensity = 0;
        float range = 0;
        scan.readPoint(line, point, xyz, &intensity, &range);
        return {xyz[0], xyz[1], xyz[2], intensity};
    }
};

inline void readGrid(const std::string& path, Grid& grid)
{
    grid.valid = grid.scan.readFile(path, false);
    grid.lines = grid.scan.lineCount();
    grid.points = grid.scan.pointsPerLine();
    grid.nonZero = grid.scan.nonZeroPoints();
    grid.transform = grid.scan.transformMatrix();
}

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(text.substr(start, end - start));
    if (start < text.size())
        result.push_back(text.substr(start));
    return result;
}
