#pragma once

#include <cstdint>

class QDataStream;
class SharedLineBuffer;

// Line records carry their mean and variance only in files whose header says
// so; the converted-scan reader sets this before it reads the images. Each
// thread has its own, as scans load side by side.
extern thread_local bool lineStatisticsPresent;

// One scan line of 16-bit samples, held as plain samples, as a zlib block
// (the form stored in the converted scan file), or both.
class VxLine
{
public:
    enum Status : int32_t {
        LineEmpty = 0,
        LineCompressed = 2,
        LineDecompressed = 3,
        LineRaw = 4,
    };

    VxLine();
    VxLine(uint32_t sampleCount, int mode);
    VxLine(const VxLine& other);
    VxLine& operator=(const VxLine& other);
    virtual ~VxLine();

    int getStatus() const { return status; }
    uint32_t getSampleCount() const { return sampleCount; }
    uint32_t getCompressedLength() const { return compressedLength; }
    const uint8_t* getCompressedData() const { return compressedData; }
    double getMean() const { return mean; }
    double getVariance() const { return variance; }
    // Set when the last inflate of this line's block failed: the block was
    // short or corrupt and the line now reads as empty.
    bool isBroken() const { return broken; }

    uint16_t getSample(uint32_t index) const
    {
        return (index < sampleCount && samples) ? samples[index] : 0;
    }
    bool setSample(uint32_t index, uint32_t value)
    {
        if (index < sampleCount && samples)
            samples[index] = static_cast<uint16_t>(value);
        return true;
    }
    bool setSamples(const uint16_t* source);
    const uint16_t* sampleData() const { return samples; }
    uint16_t* sampleData() { return samples; }

    VxLine* compress();
    bool decompress(uint16_t* buffer);
    bool makeRaw();
    uint16_t* takeSamples();
    void dropSamples();
    void release();

    void decimate(int step, bool startAtStepEnd);
    void sumHighBytes(int step, bool startAtStepEnd);

    void computeStatistics();
    bool checkConsistency(uint32_t expectedCount, bool verbose) const;
    void printStatus() const;

    bool read(QDataStream& stream);
    void write(QDataStream& stream);

    // Used by the owning image when it resizes its lines.
    void setSampleCount(uint32_t count) { sampleCount = count; }

    // The owning image's bulk read: the line's block lies inside `store`,
    // records read with many others in one piece, and the line holds a
    // reference to it instead of a copy of its own. Makes the line
    // LineCompressed with the `length` bytes at `data`, or LineEmpty when
    // length is 1 (the empty record); mean and variance as read.
    void borrowBlock(SharedLineBuffer* store, const uint8_t* data, uint32_t length, double m, double v);
    // The same with a copy of the block that the line owns; false (and the
    // line released) when the memory cannot be had.
    bool copyBlock(const uint8_t* data, uint32_t length, double m, double v);
    // The owning image's bulk inflate: as makeRaw, but a compressed line's
    // samples go to `slot` (room for its samples inside `store`, one slot
    // per line), and the line keeps a reference to the store instead of
    // memory of its own. Lines in any other state are left to makeRaw.
    bool makeRawInto(SharedLineBuffer* store, uint16_t* slot);

private:
    void freeBlock();
    void freeSamples();
    bool inflateBlock(uint16_t* target);

    int32_t status = LineEmpty;
    uint8_t* compressedData = nullptr;
    uint32_t compressedLength = 0;
    uint16_t* samples = nullptr;
    uint32_t sampleCount = 0;
    double mean = 0.0;
    double variance = 0.0;
    bool broken = false;
    // Set when compressedData lies inside a shared store rather than in
    // memory of the line's own.
    SharedLineBuffer* blockStore = nullptr;
    // The same for the samples.
    SharedLineBuffer* sampleStore = nullptr;
};
