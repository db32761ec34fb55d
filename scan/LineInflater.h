#pragma once

#include <cstddef>
#include <cstdint>
#include <zlib.h>

// Inflates scan-line blocks (zlib header, deflate data ended by a full
// flush, usually no trailer) with one zlib stream that is reset between
// blocks instead of being set up and torn down for each line. A block is
// good when it yields exactly the expected number of bytes without a data
// error, the same verdict as a fresh stream gives.
class LineInflater {
public:
    LineInflater();
    ~LineInflater();
    LineInflater(const LineInflater&) = delete;
    LineInflater& operator=(const LineInflater&) = delete;

    bool inflate(const uint8_t* block, size_t length, void* out, size_t expectedBytes);

    // The calling thread's inflater, made on first use.
    static LineInflater& forThisThread();

private:
    z_stream stream;
    bool ready = false;
};
