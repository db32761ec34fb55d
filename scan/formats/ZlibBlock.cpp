#include "ZlibBlock.h"

#include <cstdlib>
#include <cstring>
#include <zlib.h>

uint8_t* deflateFlushedBlock(const void* plain, size_t plainBytes, size_t& produced)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (deflateInit(&zs, 5) != Z_OK)
        return nullptr;
    // Room for the worst case: input that does not compress must not be cut
    // short. The full flush adds an empty stored block beyond the bound.
    const uLong room = deflateBound(&zs, uLong(plainBytes)) + 16;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(room));
    if (!out) {
        deflateEnd(&zs);
        return nullptr;
    }
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(plain));
    zs.avail_in = static_cast<uInt>(plainBytes);
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = deflate(&zs, Z_FULL_FLUSH);
    const bool complete = (rc == Z_OK || rc == Z_BUF_ERROR) && zs.avail_in == 0 && zs.avail_out > 0;
    const uLong total = zs.total_out;
    deflateEnd(&zs);
    if (!complete) {
        std::free(out);
        return nullptr;
    }
    produced = size_t(total);
    return out;
}

bool inflateFlushedBlock(const uint8_t* block, size_t length, void* out, size_t expectedBytes)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK)
        return false;
    zs.next_in = const_cast<Bytef*>(block);
    zs.avail_in = static_cast<uInt>(length);
    zs.next_out = static_cast<Bytef*>(out);
    zs.avail_out = static_cast<uInt>(expectedBytes);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    // No final block: complete means every expected byte came out without a
    // data error.
    const bool ok = (rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR) && zs.total_out == uLong(expectedBytes);
    inflateEnd(&zs);
    return ok;
}
