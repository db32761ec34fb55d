#include "ZlibBlock.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#include <zlib.h>

namespace {

// A level 5 stream kept per thread and reset for each block: a reset one
// gives exactly the bytes a new one would, without taking and clearing a
// few hundred kilobytes of state for every scan line.
constexpr size_t kKeptRoom = size_t(1) << 20;

struct ThreadDeflater {
    z_stream zs;
    bool ready = false;
    std::vector<uint8_t> room;
    ThreadDeflater()
    {
        std::memset(&zs, 0, sizeof zs);
        ready = deflateInit(&zs, 5) == Z_OK;
    }
    ~ThreadDeflater()
    {
        if (ready)
            deflateEnd(&zs);
    }
    ThreadDeflater(const ThreadDeflater&) = delete;
    ThreadDeflater& operator=(const ThreadDeflater&) = delete;
};

}  // namespace

uint8_t* deflateFlushedBlock(const void* plain, size_t plainBytes, size_t& produced)
{
    thread_local ThreadDeflater deflater;
    if (!deflater.ready || plainBytes > size_t(UINT32_MAX) || deflateReset(&deflater.zs) != Z_OK)
        return nullptr;
    z_stream& zs = deflater.zs;
    // Room for the worst case: input that does not compress must not be cut
    // short. The full flush adds an empty stored block beyond the bound.
    const size_t room = size_t(deflateBound(&zs, uLong(plainBytes))) + 16;
    try {
        if (deflater.room.size() < room)
            deflater.room.resize(room);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    zs.next_in = static_cast<Bytef*>(const_cast<void*>(plain));
    zs.avail_in = static_cast<uInt>(plainBytes);
    zs.next_out = deflater.room.data();
    zs.avail_out = static_cast<uInt>(room);
    const int rc = deflate(&zs, Z_FULL_FLUSH);
    const bool complete = (rc == Z_OK || rc == Z_BUF_ERROR) && zs.avail_in == 0 && zs.avail_out > 0;
    if (!complete)
        return nullptr;
    const size_t total = size_t(zs.total_out);
    uint8_t* out = static_cast<uint8_t*>(std::malloc(total ? total : 1));
    if (!out)
        return nullptr;
    std::memcpy(out, deflater.room.data(), total);
    produced = total;
    // A thread keeps room for scan lines; a rare large block (a whole
    // mask) gives its room back.
    if (deflater.room.size() > kKeptRoom)
        std::vector<uint8_t>().swap(deflater.room);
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
