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
class VxLine {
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
    ~VxLine();

    int getStatus() const { return status; }
    uint32_t getSampleCount() const { return sampleCount; }
    uint32_t getCompressedLength() const { return compressedLength; }
    const uint8_t* getCompressedData() const { return compressedData; }
    double getMean() const { return mean; }
    double getVariance() const { return variance; }
    // Set when the last inflate of this line's block failed: the block was
    // short or corrupt and the line now reads as empty.
    bool isBroken() const { return broken; }

    // Samples outside the line's span are zero and take no memory: a raw
    // line keeps only the run from its first to its last non-zero sample.
    uint16_t getSample(uint32_t index) const
    {
        const uint32_t k = index - spanFirst;
        return (k < spanCount && index < sampleCount) ? samples[k] : 0;
    }
    // Setting a non-zero sample outside the span widens the line to all its
    // samples; false when the memory for that cannot be had.
    bool setSample(uint32_t index, uint32_t value)
    {
        if (!samples || index >= sampleCount)
            return true;
        const uint32_t k = index - spanFirst;
        if (k < spanCount) {
            samples[k] = static_cast<uint16_t>(value);
            return true;
        }
        if (static_cast<uint16_t>(value) == 0)
            return true;
        if (!widen())
            return false;
        samples[index] = static_cast<uint16_t>(value);
        return true;
    }
    // Copies all sampleCount samples in and keeps their span.
    bool setSamples(const uint16_t* source);
    // The kept samples: spanLength() of them from sample spanStart() on;
    // nullptr when the line holds no plain samples.
    const uint16_t* spanData() const { return samples; }
    uint32_t spanStart() const { return spanFirst; }
    uint32_t spanLength() const { return spanCount; }
    // All sampleCount samples in one array (the line is widened to them
    // first); nullptr when the line holds no plain samples or the memory
    // cannot be had.
    uint16_t* sampleData() { return samples && widen() ? samples : nullptr; }
    // Writes all sampleCount samples to `out`: inflated from the block of a
    // compressed line, which stays as it is, or from the kept span. False
    // for an empty line and for a block that cannot be inflated (the line
    // is then released and marked broken, as decompress does).
    bool readSamples(uint16_t* out);
    // Inflates a compressed line's block into all sampleCount samples at
    // `out` and leaves the line as it is; false for any other state and for
    // a block that cannot be inflated.
    bool inflateCopy(uint16_t* out) const;
    // Names the block the line holds now: no other block, of this line or
    // another, is ever given the same number (0 for no block).
    uint64_t blockIdentity() const { return blockId; }
    // The least and greatest of all sampleCount samples a compressed line's
    // block inflates to, known once the block has been inflated (they are
    // not in the file); false otherwise and for a line in any other state.
    bool blockExtremes(uint16_t& lowest, uint16_t& highest) const
    {
        if (status != LineCompressed || !extremesKnown)
            return false;
        lowest = blockLowest;
        highest = blockHighest;
        return true;
    }

    VxLine* compress();
    bool decompress(uint16_t* buffer);
    bool makeRaw();
    // The samples of a decompressed line, all sampleCount of them, in an
    // array the caller frees; the line is left compressed.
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
    void setSampleCount(uint32_t count)
    {
        sampleCount = count;
        extremesKnown = false;
    }

    // The owning image's bulk read: the line's block lies inside `store`,
    // records read with many others in one piece, and the line holds a
    // reference to it instead of a copy of its own. Makes the line
    // LineCompressed with the `length` bytes at `data`, or LineEmpty when
    // length is 1 (the empty record); mean and variance as read.
    void borrowBlock(SharedLineBuffer* store, const uint8_t* data, uint32_t length, double m, double v);
    // The same with a copy of the block that the line owns; false (and the
    // line released) when the memory cannot be had.
    bool copyBlock(const uint8_t* data, uint32_t length, double m, double v);

private:
    void freeBlock();
    void freeSamples();
    bool inflateBlock(uint16_t* target);
    // Keeps of the sampleCount samples at `full` only their span, in memory
    // of the line's own; false when that memory cannot be had.
    bool keepSpanOf(const uint16_t* full);
    bool widen();

    // Ordered to keep the record small: a scan holds a record for every
    // line of its grid in each image, scanned or not, so the record is
    // without a virtual table and its state takes one byte.
    uint32_t compressedLength = 0;
    uint32_t sampleCount = 0;
    uint8_t* compressedData = nullptr;
    uint16_t* samples = nullptr;
    // The plain samples held: samples[k] is sample spanFirst + k.
    uint32_t spanFirst = 0;
    uint32_t spanCount = 0;
    // Of the block at compressedData, set by its inflate.
    uint16_t blockLowest = 0;
    uint16_t blockHighest = 0;
    int8_t status = LineEmpty;
    bool extremesKnown = false;
    bool broken = false;
    double mean = 0.0;
    double variance = 0.0;
    // Set when compressedData lies inside a shared store rather than in
    // memory of the line's own.
    SharedLineBuffer* blockStore = nullptr;
    uint64_t blockId = 0;
};

static_assert(sizeof(void*) != 8 || sizeof(VxLine) <= 72, "a line's record is kept for every line of a grid");
