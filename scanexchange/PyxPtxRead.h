#pragma once

#include "PyxRead.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PtxTextFile;

// The scan processor's own PTX reader. One PTX file may hold several scans
// one after another; each becomes a block-written simple-scan grid (and a
// JPEG picture of its colours when colour is wanted and present). A file of
// one scan gives exactly the requested output name; the parts of a longer
// file keep their numbered names (indexedFileName).
class PyxPtxRead : public PyxRead {
public:
    PyxPtxRead(const std::string& inputFileName, const std::string& outputFileName,
               bool colourWanted);
    ~PyxPtxRead();

    // The number of parts converted; -2 when the file cannot be opened, -3
    // when a part has only one line or one point per line (still converted),
    // -1 when the conversion failed (a part whose sizes the text cannot
    // hold, memory, an exception).
    int convert() override;
    // "IsRegistered::ISREGISTERED" or "IsRegistered::ISNOTREGISTERED"; 1.
    int printRegistered() override;
    // The first fields of the first two lines; 1 when both were read.
    int printSize() override;
    int describe() override;

    // The transform of the first part's header (rows of lines 7 to 10) is
    // not the identity.
    bool isRegistered();
    std::string partFileName() const;

    int32_t lineCount() const { return lineCount_; }
    int32_t pointsPerLine() const { return pointsPerLine_; }
    bool hasColour() const { return hasColour_; }
    bool rowsInFileOrder() const { return rowsInFileOrder_; }
    const double* transform() const { return transform_; }
    int partCount() const { return partCount_; }
    // Why the last conversion failed, naming the file; empty after success.
    const std::string& failureReason() const { return failureReason_; }
    // What the last conversion took as it could: point lines that are no
    // point, each with its line number.
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    int detectRowOrder(PtxTextFile& file);
    bool detectColour(PtxTextFile& file);
    int convertParts(PtxTextFile& file);

    int32_t lineCount_ = 0;
    int32_t pointsPerLine_ = 0;
    bool hasColour_ = false;
    bool rowsInFileOrder_ = false;
    bool registeredFlag_ = false;
    double transform_[16];
    int partCount_ = 0;
    std::string failureReason_;
    std::vector<std::string> warnings_;
};

// Why the PTX file cannot give a scan, judged from its first part's header
// (the file cannot be opened or is empty, ends in its header, does not begin
// with its sizes, declares more points than it can hold, or holds no
// points), naming the file; empty when the header is sound. A list of PTX
// files ("files.ptx") is not judged.
std::string ptxHeaderProblem(const std::string& path);
