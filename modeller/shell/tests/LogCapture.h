#pragma once
// Points the run log at a temporary file for one test and reads it back.

#include "RunLog.h"

#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <string>

class LogCapture {
public:
    LogCapture()
    {
        path_ = dir_.path().toStdString() + "/run.log";
        if (runLog.is_open())
            runLog.close();
        runLog.clear();
        runLog.open(path_, std::ios::out | std::ios::trunc);
    }
    ~LogCapture() { runLog.close(); }
    std::string text()
    {
        runLog.flush();
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    QTemporaryDir dir_;
    std::string path_;
};
