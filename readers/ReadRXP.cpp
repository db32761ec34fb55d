/*
 * Turns the decoder's callbacks into grid lines. readPass feeds the packets to dispatch, which
 * leads to the line and target handlers; both passes count lines and points the same way, so a
 * target has the same place in each. Pass 0 must come first: its counts and largest reflectance
 * are what pass 1 pads and scales with.
 */
#include "ReadRXP.h"

#include "scanexchange/SimpleScanXLCore.h"

#include <cmath>
#include <iostream>

namespace {
constexpr size_t kPacketsPerBuffer = 1024;
constexpr size_t kLargestPacket = 340;
constexpr size_t kLongestWarning = 128;
constexpr double kFullIntensity = 16384.0;
}  // namespace

ReadRXP::ReadRXP() : scanlib::pointcloud(false) {}

ReadRXP::~ReadRXP() = default;

void ReadRXP::readPass(const std::string& path, int pass)
{
    pass_ = pass;
    currentLine_ = -1;
    pointsInLine_ = 0;
    // Starting from -1 lets the first report print 0.
    progress_.reset(-1);
    // Only pass 0 clears these, since pass 1 depends on what it found.
    if (pass == 0) {
        lines_ = 0;
        pointsPerLine_ = 0;
        largestMagnitude_ = 0.0f;
        refused_ = false;
    }
    {
        auto connection = scanlib::basic_rconnection::create(path, std::string());
        scanlib::decoder_rxpmarker decoder(connection, kPacketsPerBuffer, kLargestPacket, true);
        scanlib::buffer buffer;
        for (decoder.get(buffer); !decoder.eoi(); decoder.get(buffer))
            dispatch(buffer.begin(), buffer.end());
    }
    if (pass == 0 && writer_) {
        const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        writer_->setTransform(identity);
        writer_->setSize(lines_, pointsPerLine_);
    }
    // The last line is as long as every other.
    if (pass == 1 && currentLine_ >= 0)
        fillLine();
}

void ReadRXP::openLine()
{
    if (pass_ == 0)
        ++lines_;
    // From -1 the first line becomes 0.
    ++currentLine_;
    pointsInLine_ = 0;
}

void ReadRXP::fillLine()
{
    if (!writer_ || refused_)
        return;
    // Pads a short line with zero points: with 2 targets in a grid 4 wide, columns 2 and 3 are
    // filled.
    for (int j = pointsInLine_; j < pointsPerLine_; ++j)
        if (!writer_->putPoint(currentLine_, j, 0.0, 0.0, 0.0, 0, 0.0f)) {
            refused_ = true;
            return;
        }
}

void ReadRXP::onTarget(int kind)
{
    // Later targets of a shot are dropped, so a shot takes one grid point at most.
    if (kind != single && kind != first)
        return;
    if (targets.empty())
        return;
    if (currentLine_ < 0)
        openLine();  // targets before the first line start
    const scanlib::target& t = targets.back();
    // A reflectance that is no finite number counts as none: an infinite one
    // as the largest would make every intensity 0 x infinity.
    const float d = std::isfinite(t.reflectance) ? std::fabs(t.reflectance) : NAN;
    if (pass_ == 0) {
        // A NaN fails this comparison and leaves the largest as it was.
        if (d > largestMagnitude_)
            largestMagnitude_ = d;
        if (pointsInLine_ + 1 > pointsPerLine_)
            pointsPerLine_ = pointsInLine_ + 1;
    } else if (writer_ && !refused_) {
        int intensity = 0;
        // The scale is inverted: with 0.5 as the largest, 0.5 gives 0, 0.25 gives 8192 and 0 gives
        // 16384. Without a usable reflectance the intensity stays 0.
        if (!std::isnan(d) && largestMagnitude_ > 0.0f && d <= largestMagnitude_)
            intensity = int(kFullIntensity - (kFullIntensity / double(largestMagnitude_)) * double(d));
        if (writer_->putPoint(currentLine_, pointsInLine_, t.vertex[0], t.vertex[1], t.vertex[2],
                              int16_t(intensity), 0.0f))
            reportProgress();
        else
            refused_ = true;
    }
    ++pointsInLine_;
}

void ReadRXP::onLineStartUp(const scanlib::line_start_up& packet)
{
    // The line being left must be padded before openLine sets its point count back to 0.
    if (pass_ == 1 && currentLine_ >= 0)
        fillLine();
    openLine();
    scanlib::pointcloud::onLineStartUp(packet);
}

void ReadRXP::onLineStartDown(const scanlib::line_start_dn& packet)
{
    scanlib::pointcloud::onLineStartDown(packet);
}

void ReadRXP::onUnsolicitedMessage(const scanlib::unsolicited_message& packet)
{
    scanlib::pointcloud::onUnsolicitedMessage(packet);
    std::string_view text = packet.message;
    // Without a NUL, find gives npos and the whole text is kept.
    text = text.substr(0, text.find('\0'));
    text = text.substr(0, kLongestWarning);
    std::cerr << "WARNING: \"" << text << "\"" << std::endl;
}

void ReadRXP::reportProgress()
{
    progress_.report(currentLine_, pointsInLine_, lines_, pointsPerLine_);
}
