#pragma once

#include "RawLineBuffer.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class ImageMask;

// Sample fields of the raw line formats as the decoding places them.
namespace rawfield {
// 24-bit value of bytes 0-2 (records 6 to 8).
int64_t value24(const uint8_t* p);
// Range pixel: round10(u) with its low 16 bits kept; `longRange` gets the
// bits above them (records 6, 7) or the 2/1/0 code (record 8).
uint16_t range(const uint8_t* p, int recordSize, double offsetMetres, int& longRange);
uint16_t intensity(const uint8_t* p, int recordSize);
// Elevation step in counts: record 7 the high byte of the step word, record
// 8 byte 5; 0 otherwise.
int elevationStep(const uint8_t* p, int recordSize);
// Record 7: the big-endian step word.
int stepWord(const uint8_t* p);
}  // namespace rawfield

// Bytes of the header words that open every stored line: header keys 7 and 8
// added in 64 bits. A sum outside int32 (keys near the limits, as a damaged
// header holds) answers -1, which every line-size check refuses, instead of
// wrapping round to a size that looks valid.
int rawLineHeaderBytes(int32_t key7, int32_t key8);

// The state of one raw scan read: the file, the line storage, the geometry
// derived from the header and the column buffers.
struct RawReadContext {
    std::istream* in = nullptr;
    std::string path;
    std::string namePart;
    uint64_t fileSize = 0;
    double deadRegion = 24.0;

    // line storage
    int code = 0;
    bool blocks = false;
    int key12 = 0;
    int key13 = 0;
    int storedSamples = 0;  // key 2, before any window adjustment
    int storedBytes = 0;    // key 3
    int headerBytes = 0;    // key 7 + key 8
    int lines = 0;          // L
    int recordSize = 5;
    size_t bufferSize = 600000;
    std::vector<uint8_t> input;
    std::vector<uint8_t> output;
    std::vector<uint8_t> records;
    RawLineBuffer line;
    int32_t w5 = 0;
    std::streamoff firstLinePosition = 0;
    int64_t rangeOffsetSum = 0;
    bool offsetFound = false;
    int azimuthFactor = 1;

    // geometry
    int s = 0;
    int C = 20000;
    int r = 1;
    int R = 0;
    bool windowed = false;
    bool secondWindow = false;
    bool oneSided = false;
    bool backHalf = false;
    bool split = false;
    int a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    int deadRows = 0;
    int k = 0;
    int S = 0;
    int H = 0;
    int W = 0;
    int Hm = 0;
    int secondCount = 0;

    // column buffers: range, fine range, intensity, encoder
    std::vector<uint16_t> front[4];
    std::vector<uint16_t> back[4];
    std::vector<int32_t> frontAzimuth;
    std::vector<int32_t> backAzimuth;
    std::vector<uint8_t> measured;  // one byte per revolution position
    RawLineBuffer revolution;
    ImageMask* scratch = nullptr;
    ImageMask* longRange = nullptr;
    std::vector<EncoderRecord> frontList;
    std::vector<EncoderRecord> backList;
};
