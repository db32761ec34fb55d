#include "LineInflater.h"

#include <cstring>
#include <libdeflate.h>

namespace {

// A final, empty stored block: it closes a stream that a full flush left
// open, so a whole-stream decoder can take it.
constexpr uint8_t closingBlock[5] = {0x01, 0x00, 0x00, 0xFF, 0xFF};
// The empty stored block a full flush ends with.
constexpr uint8_t flushMarker[4] = {0x00, 0x00, 0xFF, 0xFF};

// The zlib header as zlib's own inflate would accept it: deflate with a
// window of at most 32K, a valid check value, no preset dictionary.
bool acceptableHeader(const uint8_t* block) {
    const unsigned cmf = block[0], flg = block[1];
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0 && !(flg & 0x20);
}

// The first deflate block as our writer makes it: not final, dynamic
// codes, no more literal/length or distance codes than zlib allows. Other
// shapes (stored, fixed codes, odd counts) are where libdeflate's leniency
// could differ from zlib, so they are left to zlib.
bool usualFirstBlock(const uint8_t* deflate, size_t length) {
    if (length < 2) return false;
    const unsigned bits = unsigned(deflate[0]) | (unsigned(deflate[1]) << 8);
    const bool final = bits & 1;
    const unsigned type = (bits >> 1) & 3;
    const unsigned hlit = (bits >> 3) & 31;   // 257 + hlit literal/length codes
    const unsigned hdist = (bits >> 8) & 31;  // 1 + hdist distance codes
    return !final && type == 2 && hlit <= 29 && hdist <= 29;
}

}  // namespace

LineInflater::LineInflater() {
    std::memset(&stream, 0, sizeof stream);
    ready = inflateInit(&stream) == Z_OK;
    fast = libdeflate_alloc_decompressor();
}

LineInflater::~LineInflater() {
    if (ready) inflateEnd(&stream);
    if (fast) libdeflate_free_decompressor(fast);
}

LineInflater& LineInflater::forThisThread() {
    thread_local LineInflater inflater;
    return inflater;
}

bool LineInflater::inflate(const uint8_t* block, size_t length, void* out, size_t expectedBytes) {
    if (inflateFast(block, length, out, expectedBytes)) return true;
    return inflateWithZlib(block, length, out, expectedBytes);
}

bool LineInflater::inflateFast(const uint8_t* block, size_t length, void* out, size_t expectedBytes) {
    // Header, one dynamic block's header and the flush marker at least.
    if (!fast || length < 2 + 2 + sizeof flushMarker || expectedBytes == 0) return false;
    if (!acceptableHeader(block)) return false;
    const uint8_t* deflate = block + 2;
    const size_t deflateLength = length - 2;
    if (!usualFirstBlock(deflate, deflateLength)) return false;
    if (std::memcmp(deflate + deflateLength - sizeof flushMarker, flushMarker, sizeof flushMarker) != 0)
        return false;

    const size_t total = deflateLength + sizeof closingBlock;
    if (scratch.size() < total) {
        try {
            scratch.resize(total);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    std::memcpy(scratch.data(), deflate, deflateLength);
    std::memcpy(scratch.data() + deflateLength, closingBlock, sizeof closingBlock);

    size_t used = 0, produced = 0;
    const libdeflate_result rc = libdeflate_deflate_decompress_ex(
        fast, scratch.data(), total, out, expectedBytes, &used, &produced);
    if (rc != LIBDEFLATE_SUCCESS || produced != expectedBytes || used != total) return false;
    // A final stored block of the block's own that is cut short by exactly
    // the closing block's length would take the closing block as its data;
    // zlib would call that block short.
    const uint8_t* tail = static_cast<const uint8_t*>(out) + expectedBytes - sizeof closingBlock;
    if (expectedBytes >= sizeof closingBlock && std::memcmp(tail, closingBlock, sizeof closingBlock) == 0)
        return false;
    return true;
}

bool LineInflater::inflateWithZlib(const uint8_t* block, size_t length, void* out, size_t expectedBytes) {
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
