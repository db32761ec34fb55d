#include "LineInflater.h"

#include <cstring>

LineInflater::LineInflater() {
    std::memset(&stream, 0, sizeof stream);
    ready = inflateInit(&stream) == Z_OK;
}

LineInflater::~LineInflater() {
    if (ready) inflateEnd(&stream);
}

LineInflater& LineInflater::forThisThread() {
    thread_local LineInflater inflater;
    return inflater;
}

bool LineInflater::inflate(const uint8_t* block, size_t length, void* out, size_t expectedBytes) {
    if (!ready || inflateReset(&stream) != Z_OK) return false;
    // Flushed blocks end before any Adler-32 trailer, so the running
    // checksum would never be compared: do not compute it. A block that
    // does carry a trailer is checked below instead.
    inflateValidate(&stream, 0);
    stream.next_in = const_cast<Bytef*>(block);
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = static_cast<Bytef*>(out);
    stream.avail_out = static_cast<uInt>(expectedBytes);
    const int rc = ::inflate(&stream, Z_NO_FLUSH);
    if (!(rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR) ||
        stream.total_out != uLong(expectedBytes))
        return false;
    if (rc == Z_STREAM_END) {
        // The stream ended with its trailer, the four bytes just consumed.
        const uint8_t* t = stream.next_in - 4;
        const uLong stored =
            (uLong(t[0]) << 24) | (uLong(t[1]) << 16) | (uLong(t[2]) << 8) | uLong(t[3]);
        if (adler32(1, static_cast<const Bytef*>(out), static_cast<uInt>(expectedBytes)) != stored)
            return false;
    }
    return true;
}
