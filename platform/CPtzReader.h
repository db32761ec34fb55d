#pragma once

#include "MappedFile.h"

#include <functional>
#include <stdexcept>
#include <string>

// Leica's PTZ reader class as elvetta calls it. This stand-in reads the
// stand-in PTZ container (StandInScans.md); every failure raises PtzError.

enum PtzReadMode {
    PtzReadDefault = 0
};

class PtzError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CPtzReader {
public:
    CPtzReader();
    ~CPtzReader();
    CPtzReader(const CPtzReader&) = delete;
    CPtzReader& operator=(const CPtzReader&) = delete;

    // Opens the file; a file that cannot be opened or does not begin like a
    // stand-in PTZ scan raises.
    void Open(const char* path, PtzReadMode mode);
    // Reads the sizes and the transform; raises when they disagree with the
    // file's length.
    void ReadHeader();
    int GetCols() const;
    int GetRows() const;
    void GetTransformation(double (&matrix)[4][4]) const;
    // Makes point (column, row) current; raises outside the grid.
    void ReadPoint(int column, int row);
    bool IsValid() const;
    void GetPoint(double (&xyz)[3]) const;
    void GetIntensity(float& intensity) const;

    // Sees every ReadPoint call before it runs; for tests of the reading
    // order. An empty function removes it.
    static void setReadPointObserver(std::function<void(int column, int row)> observer);

private:
    const unsigned char* current() const;

    MappedFile file_;
    bool headerRead_ = false;
    int columns_ = 0;
    int rows_ = 0;
    double transform_[16] = {};
    const unsigned char* point_ = nullptr;
};
