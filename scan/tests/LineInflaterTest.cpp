#include "LineInflater.h"
#include "ZlibBlock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>
#include <zlib.h>

namespace {

std::vector<uint8_t> flushedBlock(const std::vector<uint16_t>& samples) {
    size_t produced = 0;
    uint8_t* out = deflateFlushedBlock(samples.data(), samples.size() * 2, produced);
    std::vector<uint8_t> block(out, out + produced);
    std::free(out);
    return block;
}

std::vector<uint8_t> finishedStream(const std::vector<uint16_t>& samples) {
    uLongf length = compressBound(uLong(samples.size() * 2));
    std::vector<uint8_t> block(length);
    compress2(block.data(), &length, reinterpret_cast<const Bytef*>(samples.data()),
              uLong(samples.size() * 2), 5);
    block.resize(length);
    return block;
}

}  // namespace

// One stream serves every block in turn: a bad block must not spoil the
// verdict on the next, and every verdict is the one a fresh stream gives.
TEST(LineInflater, VerdictsMatchAFreshStreamAcrossResets) {
    std::mt19937 random(3);
    std::vector<uint16_t> samples(900);
    for (uint16_t& s : samples) s = uint16_t(random() % 4000);
    const std::vector<uint8_t> flushed = flushedBlock(samples);
    const std::vector<uint8_t> finished = finishedStream(samples);
    std::vector<uint8_t> badTrailer = finished;
    badTrailer.back() ^= 0x40;
    std::vector<uint8_t> corrupt = flushed;
    for (size_t i = 10; i < 20; ++i) corrupt[i] = 0xFF;
    const std::vector<uint8_t> cut(flushed.begin(), flushed.begin() + long(flushed.size() / 2));
    std::vector<uint8_t> badHeader = flushed;
    badHeader[1] ^= 0x01;

    struct Case {
        const char* name;
        const std::vector<uint8_t>* block;
        bool good;
    };
    const Case cases[] = {
        {"flushed block", &flushed, true},
        {"finished stream with its checksum", &finished, true},
        {"finished stream with a wrong checksum", &badTrailer, false},
        {"corrupt deflate data", &corrupt, false},
        {"block cut short", &cut, false},
        {"bad zlib header", &badHeader, false},
    };
    LineInflater inflater;
    std::vector<uint16_t> out(samples.size());
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            std::fill(out.begin(), out.end(), 0);
            const bool fresh =
                inflateFlushedBlock(c.block->data(), c.block->size(), out.data(), out.size() * 2);
            std::fill(out.begin(), out.end(), 0);
            const bool reused =
                inflater.inflate(c.block->data(), c.block->size(), out.data(), out.size() * 2);
            EXPECT_EQ(reused, c.good) << c.name;
            EXPECT_EQ(reused, fresh) << c.name;
            if (c.good) {
                EXPECT_EQ(out, samples) << c.name;
            }
        }
    }
}
