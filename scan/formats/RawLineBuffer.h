#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

// One sample record of a raw scan line: 5 to 8 bytes, little-endian fields.
struct RawSample {
    int size = 0;
    const uint8_t* bytes = nullptr;
};

// The per-line record the scan keeps: the line's sample count and its
// header integers w0 to w4; w2 is the line's azimuth encoder count.
struct EncoderRecord {
    int32_t sampleCount = 0;
    int32_t w0 = 0;
    int32_t w1 = 0;
    int32_t w2 = 0;
    int32_t w3 = 0;
    int32_t w4 = 0;
};

// One raw scan line: a short header and count records of one size.
class RawLineBuffer {
public:
    RawLineBuffer() = default;
    RawLineBuffer(int count, int size);
    RawLineBuffer(const RawLineBuffer& other) { *this = other; }
    RawLineBuffer& operator=(const RawLineBuffer& other);
    ~RawLineBuffer() = default;

    void clearSamples();
    void reset();
    bool readLine(std::istream& stream);
    int firstPositiveSample() const;
    EncoderRecord makeEncoderRecord() const;
    static void copyEncoderRecord(EncoderRecord& destination, const EncoderRecord& source) { destination = source; }

    int getCount() const { return count; }
    int getSize() const { return size; }
    RawSample sample(int i) const { return RawSample{size, block.data() + size_t(i) * size_t(size)}; }
    uint8_t* sampleBytes(int i) { return block.data() + size_t(i) * size_t(size); }

    int32_t w0 = 0, w1 = 0, w2 = 0, w3 = 0, w4 = 0;

private:
    int count = 0;
    int size = 0;
    std::vector<uint8_t> block;
};

uint16_t sampleIntensity(const RawSample& s);
uint16_t sampleRange(const RawSample& s);
uint16_t sampleRangeWithOffset(const RawSample& s, double offset);
uint16_t sampleCoarseRange(const RawSample& s);
uint16_t sampleCoarseRangeWithOffset(const RawSample& s, double offset);
uint16_t sampleFineRange(const RawSample& s);
uint16_t sampleFineRangeWithOffset(const RawSample& s, double offset);
int32_t sampleRangeInterval(const RawSample& s);
int32_t sampleElevationStep(const RawSample& s);
int32_t sampleElevationValue(const RawSample& s);
int32_t sampleStepValue(const RawSample& s);
// Integer tenths rounded half up: 15 gives 2, 14 gives 1.
int64_t round10(int64_t x);
