#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ReplaceFile;

// Writes the stand-in scan containers that the stand-in maker libraries
// read (StandInScans.md). The file appears only when finish() succeeds; a
// writer destroyed before that leaves no file behind.
class StandInScanWriter {
public:
    ~StandInScanWriter();
    StandInScanWriter(const StandInScanWriter&) = delete;
    StandInScanWriter& operator=(const StandInScanWriter&) = delete;

    // False when any write failed, the point count does not match the
    // header or the file could not be put in place.
    bool finish();
    const std::string& errorText() const { return error_; }

protected:
    StandInScanWriter(const std::string& path, const char* magic, uint64_t expectedPoints);
    void append(const void* bytes, size_t size);
    void countPoint() { ++points_; }
    void flushBuffer();

    std::unique_ptr<ReplaceFile> file_;
    std::vector<unsigned char> buffer_;
    uint64_t expectedPoints_;
    uint64_t points_ = 0;
    bool checkCount_ = true;
    std::string error_;
};

struct FaroStandInHeader {
    uint32_t columns = 0;
    uint32_t rows = 0;
    bool colour = false;  // values are colours, else intensities
    double position[3] = {0, 0, 0};
    double axis[3] = {0, 0, 1};
    double angle = 0;  // radians about the axis
};

class FaroStandInWriter : public StandInScanWriter {
public:
    FaroStandInWriter(const std::string& path, const FaroStandInHeader& header);
    // Column after column, each column's rows in order.
    void addPoint(float x, float y, float z, uint32_t value);
};

struct Riegl3ddStandInHeader {
    uint32_t lines = 0;
    uint32_t pointsPerLine = 0;
    bool ready = true;
    // As the library hands it over: the scan's transform, columns first.
    double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class Riegl3ddStandInWriter : public StandInScanWriter {
public:
    Riegl3ddStandInWriter(const std::string& path, const Riegl3ddStandInHeader& header);
    // By point number: line after line.
    void addPoint(float x, float y, float z, float amplitude);
};

struct PtzStandInHeader {
    uint32_t columns = 0;
    uint32_t rows = 0;
    double transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // rows first
};

class PtzStandInWriter : public StandInScanWriter {
public:
    PtzStandInWriter(const std::string& path, const PtzStandInHeader& header);
    // Column after column, each column's rows in order.
    void addPoint(bool valid, float x, float y, float z, float intensity);
};

struct RxpEcho {
    float x = 0, y = 0, z = 0;
    float reflectance = 0;  // NaN for an echo that carries none
};

class RxpStandInWriter : public StandInScanWriter {
public:
    explicit RxpStandInWriter(const std::string& path);
    void lineStartUp();
    void lineStartDown();
    // A laser shot of 0 to 3 echoes (more are dropped).
    void shot(const RxpEcho* echoes, unsigned count);
    void shot(std::initializer_list<RxpEcho> echoes) { shot(echoes.begin(), unsigned(echoes.size())); }
    // The text, at most 65535 bytes, as given (no terminator is added).
    void unsolicitedMessage(const std::string& text);
    // Any packet, for streams the decoder must refuse or pass over.
    void rawPacket(uint8_t kind, const std::string& payload);
};
