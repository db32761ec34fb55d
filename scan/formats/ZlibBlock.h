#pragma once

#include <cstddef>
#include <cstdint>

// Compressed blocks of scan lines and masks: zlib level 5, ended by a full
// flush rather than a final block.

// Deflates plain[0..plainBytes) into a block from malloc (free it with
// std::free) and sets produced to its length; nullptr when zlib or memory fails.
// The block may be larger than produced.
uint8_t* deflateFlushedBlock(const void* plain, size_t plainBytes, size_t& produced);

// Inflates block[0..length) into out, which holds expectedBytes; true when
// exactly that many bytes came out without a data error.
bool inflateFlushedBlock(const uint8_t* block, size_t length, void* out, size_t expectedBytes);
