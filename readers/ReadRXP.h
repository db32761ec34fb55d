#pragma once

#include "ReaderFrame.h"

#include "platform/RxpScanLib.h"

#include <string>

class SimpleScanXLCore;

// Collects the first target of every laser shot of an RXP stream into grid
// lines. Pass 0 sizes the grid (lines, longest line, largest reflectance),
// pass 1 writes it. Every `line_start_up` packet opens a grid line; targets
// before the first one form a line of their own only when there are any.
class ReadRXP : public scanlib::pointcloud {
public:
    ReadRXP();
    ~ReadRXP() override;

    void setWriter(SimpleScanXLCore* writer) { writer_ = writer; }
    int lineCount() const { return lines_; }
    int pointsPerLine() const { return pointsPerLine_; }
    // True when the writer refused a point in pass 1; later targets are
    // then not offered.
    bool pointRefused() const { return refused_; }

    // One pass over the stream; raises std::runtime_error for an unreadable
    // stream.
    void readPass(const std::string& path, int pass);

protected:
    void onTarget(int kind) override;
    void onLineStartUp(const scanlib::line_start_up& packet) override;
    void onLineStartDown(const scanlib::line_start_dn& packet) override;
    void onUnsolicitedMessage(const scanlib::unsolicited_message& packet) override;

private:
    void openLine();
    void fillLine();
    void reportProgress();

    ReaderProgress progress_{-1};
    float largestMagnitude_ = 0.0f;
    int lines_ = 0;
    int pointsPerLine_ = 0;
    int pointsInLine_ = 0;
    int currentLine_ = -1;  // no line open
    int pass_ = 0;
    bool refused_ = false;
    SimpleScanXLCore* writer_ = nullptr;
};
