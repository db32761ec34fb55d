#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include <zlib.h>

struct libdeflate_decompressor;

// Inflates scan-line blocks (zlib header, deflate data ended by a full
// flush, usually no trailer). A block is good when it yields exactly the
// expected number of bytes without a data error, the verdict a fresh zlib
// stream gives; that verdict is the contract, whatever decoder runs.
//
// Most blocks go through libdeflate, which is markedly faster than zlib but
// wants a whole stream and forgives some invalid data that zlib rejects
// (length symbols 286/287, oversized code counts, some incomplete codes,
// over-long code length repeats). So it is only trusted on lines made of
// dynamic deflate blocks of our writer's shape, given to it one at a time,
// each header parsed and checked, the last ended by the writer's flush;
// anything else goes to one reused zlib stream, which then decides.
class LineInflater {
public:
    LineInflater();
    ~LineInflater();
    LineInflater(const LineInflater&) = delete;
    LineInflater& operator=(const LineInflater&) = delete;

    bool inflate(const uint8_t* block, size_t length, void* out, size_t expectedBytes);

    // Only the zlib path, for comparison and for blocks of unusual shape.
    bool inflateWithZlib(const uint8_t* block, size_t length, void* out, size_t expectedBytes);

    // Where the first deflate block of `deflate` ends, to the bit (the bit
    // after its end-of-block code), given the byte its end falls in; zero
    // when the block is not of the writer's shape or the end cannot be
    // placed. The fast path places every block's end so.
    size_t firstBlockEnd(const uint8_t* deflate, size_t length, size_t endByte);

    // The calling thread's inflater, made on first use.
    static LineInflater& forThisThread();

    // How many lines inflate() has left to zlib so far (the slow path).
    size_t linesLeftToZlib() const { return zlibLines; }

private:
    bool inflateFast(const uint8_t* block, size_t length, void* out, size_t expectedBytes);

    z_stream stream;
    bool ready = false;
    libdeflate_decompressor* fast = nullptr;
    // A copy of the deflate data from the block being decoded on, marked
    // final, behind the line's last 32K for a later block; grows to the
    // longest line seen, so lines are not allocated one by one.
    std::vector<uint8_t> scratch;
    // The outcome of parsing a block's tail from each bit, and one parse's
    // way, for placing a block's end from its codes.
    std::vector<int32_t> outcomes;
    std::vector<size_t> path;
    size_t zlibLines = 0;
};
