#include "scan/formats/LineInflater.h"
#include "scan/formats/ZlibBlock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

std::vector<uint8_t> flushedBlock(const std::vector<uint16_t>& samples)
{
    size_t produced = 0;
    uint8_t* out = deflateFlushedBlock(samples.data(), samples.size() * 2, produced);
    std::vector<uint8_t> block(out, out + produced);
    std::free(out);
    return block;
}

std::vector<uint8_t> finishedStream(const std::vector<uint16_t>& samples)
{
    uLongf length = compressBound(uLong(samples.size() * 2));
    std::vector<uint8_t> block(length);
    compress2(block.data(), &length, reinterpret_cast<const Bytef*>(samples.data()),
              uLong(samples.size() * 2), 5);
    block.resize(length);
    return block;
}

// Hand-made deflate data, for shapes zlib's deflate never writes.
struct BitWriter {
    std::vector<uint8_t> bytes{0x78, 0x9C};
    int used = 8;
    void bits(unsigned value, int count)
    {  // least significant bit first
        for (int i = 0; i < count; ++i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            bytes.back() |= uint8_t(((value >> i) & 1) << used++);
        }
    }
    void code(unsigned value, int count)
    {  // Huffman codes: most significant bit first
        for (int i = count - 1; i >= 0; --i) bits((value >> i) & 1, 1);
    }
    void fixedSymbol(unsigned s)
    {
        if (s < 144) code(0x30 + s, 8);
        else if (s < 256) code(0x190 + s - 144, 9);
        else if (s < 280) code(s - 256, 7);
        else code(0xC0 + s - 280, 8);
    }
    void alignedBytes(std::initializer_list<uint8_t> b)
    {
        used = 8;
        for (uint8_t v : b) bytes.push_back(v);
    }
    void flush()
    {
        bits(0, 3);
        alignedBytes({0x00, 0x00, 0xFF, 0xFF});
    }
};

// Fixed codes: one 'a' and a 258-byte copy of it, coded as `lengthSymbol`
// with distance 1. 286 and 287 are not valid symbols; 285 is length 258.
std::vector<uint8_t> fixedCopyBlock(unsigned lengthSymbol)
{
    BitWriter w;
    w.bits(0, 1);
    w.bits(1, 2);
    w.fixedSymbol('a');
    w.fixedSymbol(lengthSymbol);
    w.code(0, 5);
    w.fixedSymbol(256);
    w.flush();
    return w.bytes;
}

// A final stored block of `size` bytes whose last `missing` bytes are gone.
std::vector<uint8_t> cutStoredBlock(const std::vector<uint8_t>& data, size_t missing)
{
    BitWriter w;
    w.bits(1, 1);
    w.bits(0, 2);
    const unsigned n = unsigned(data.size());
    w.alignedBytes({uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
    w.bytes.insert(w.bytes.end(), data.begin(), data.end() - long(missing));
    return w.bytes;
}

struct Outcome {
    bool good;
    std::vector<uint8_t> bytes;
};

Outcome freshZlib(const std::vector<uint8_t>& block, size_t expected)
{
    Outcome o{false, std::vector<uint8_t>(expected, 0)};
    o.good = inflateFlushedBlock(block.data(), block.size(), o.bytes.data(), expected);
    return o;
}

Outcome reused(LineInflater& inflater, const std::vector<uint8_t>& block, size_t expected)
{
    Outcome o{false, std::vector<uint8_t>(expected, 0)};
    o.good = inflater.inflate(block.data(), block.size(), o.bytes.data(), expected);
    return o;
}

std::vector<uint16_t> noisySamples(unsigned seed, size_t count)
{
    std::mt19937 random(seed);
    std::vector<uint16_t> samples(count);
    for (uint16_t& s : samples) s = uint16_t(random() % 4000);
    return samples;
}

}  // namespace

// One inflater serves every block in turn: a bad block must not spoil the
// verdict on the next, and every verdict (and the bytes of a good block) is
// the one a fresh zlib stream gives, whichever decoder handled the block.
namespace {

// What a new level 5 stream ended by a full flush makes of the bytes.
std::vector<uint8_t> freshStreamBlock(const std::vector<uint16_t>& samples)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    EXPECT_EQ(deflateInit(&zs, 5), Z_OK);
    std::vector<uint8_t> block(deflateBound(&zs, uLong(samples.size() * 2)) + 16);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<uint16_t*>(samples.data()));
    zs.avail_in = uInt(samples.size() * 2);
    zs.next_out = block.data();
    zs.avail_out = uInt(block.size());
    deflate(&zs, Z_FULL_FLUSH);
    block.resize(zs.total_out);
    deflateEnd(&zs);
    return block;
}

}  // namespace

// Blocks made one after another on one thread, of lengths and contents
// that differ (the last far larger than a scan line, the next small again),
// each hold the bytes a new stream gives them, on this thread and others.
TEST(FlushedBlock, EachBlockIsThatOfANewStream)
{
    std::mt19937 random(7);
    std::vector<std::vector<uint16_t>> inputs;
    for (const size_t length : {size_t(2500), size_t(0), size_t(1), size_t(838), size_t(700000), size_t(3000)}) {
        std::vector<uint16_t> samples(length);
        uint16_t value = 20000;
        for (uint16_t& s : samples) {
            value = uint16_t(value + int(random() % 61) - 30);
            s = random() % 9 == 0 ? 0 : value;
        }
        inputs.push_back(samples);
    }
    inputs.push_back(inputs[0]);
    auto check = [&] {
        for (const std::vector<uint16_t>& samples : inputs)
            EXPECT_EQ(flushedBlock(samples), freshStreamBlock(samples)) << samples.size();
    };
    check();
    std::thread other(check);
    other.join();
    check();
}

TEST(LineInflater, VerdictsMatchAFreshStreamAcrossResets)
{
    const std::vector<uint16_t> samples = noisySamples(3, 900);
    const size_t lineBytes = samples.size() * 2;
    const std::vector<uint8_t> flushed = flushedBlock(samples);
    const std::vector<uint8_t> finished = finishedStream(samples);
    std::vector<uint8_t> badTrailer = finished;
    badTrailer.back() ^= 0x40;
    std::vector<uint8_t> corrupt = flushed;
    for (size_t i = 10; i < 20; ++i) corrupt[i] = 0xFF;
    const std::vector<uint8_t> cut(flushed.begin(), flushed.begin() + long(flushed.size() / 2));
    std::vector<uint8_t> badHeader = flushed;
    badHeader[1] ^= 0x01;
    std::vector<uint8_t> dictionaryHeader = flushed;
    dictionaryHeader[1] = 0xBB;  // 0x78BB: check value right, preset dictionary asked for
    std::vector<uint8_t> tooManyCodes = flushed;
    tooManyCodes[2] |= 0xF0;  // 287 or 288 literal/length codes: zlib refuses them

    std::vector<uint8_t> plain(259, 'a');
    std::vector<uint8_t> stored(300);
    for (size_t i = 0; i < stored.size(); ++i) stored[i] = uint8_t(i * 7);

    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        size_t expected;
        bool good;
    };
    const Case cases[] = {
        {"flushed block", flushed, lineBytes, true},
        {"finished stream with its checksum", finished, lineBytes, true},
        {"finished stream with a wrong checksum", badTrailer, lineBytes, false},
        {"corrupt deflate data", corrupt, lineBytes, false},
        {"block cut short", cut, lineBytes, false},
        {"bad zlib header", badHeader, lineBytes, false},
        {"header asking for a dictionary", dictionaryHeader, lineBytes, false},
        {"too many literal/length codes", tooManyCodes, lineBytes, false},
        {"block longer than the line", flushed, lineBytes - 6, true},
        {"block shorter than the line", flushed, lineBytes + 2, false},
        {"fixed codes", fixedCopyBlock(285), plain.size(), true},
        {"fixed codes with length symbol 286", fixedCopyBlock(286), plain.size(), false},
        {"fixed codes with length symbol 287", fixedCopyBlock(287), plain.size(), false},
        {"final stored block missing five bytes", cutStoredBlock(stored, 5), stored.size(), false},
        {"final stored block missing one byte", cutStoredBlock(stored, 1), stored.size(), false},
        {"whole final stored block", cutStoredBlock(stored, 0), stored.size(), true},
        {"empty block", {}, lineBytes, false},
    };
    LineInflater inflater;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            const Outcome fresh = freshZlib(c.block, c.expected);
            const Outcome ours = reused(inflater, c.block, c.expected);
            EXPECT_EQ(ours.good, c.good) << c.name;
            EXPECT_EQ(ours.good, fresh.good) << c.name;
            if (fresh.good && ours.good) {
                EXPECT_EQ(ours.bytes, fresh.bytes) << c.name;
            }
        }
    }
    const Outcome line = reused(inflater, flushed, lineBytes);
    EXPECT_EQ(0, std::memcmp(line.bytes.data(), samples.data(), lineBytes));
}

// A line block may hold several deflate blocks, each ended by a flush.
// Where only a later block is invalid (fixed codes with symbols zlib
// refuses, too many codes), the verdict is still zlib's.
TEST(LineInflater, LaterBlocksGetZlibsVerdict)
{
    const std::vector<uint16_t> samples = noisySamples(5, 800);
    const std::vector<uint8_t> first = flushedBlock(samples);
    const std::vector<uint8_t> second = flushedBlock(noisySamples(6, 700));
    const std::vector<uint8_t> plain(259, 'a');
    auto joined = [&](const std::vector<uint8_t>& later) {
        std::vector<uint8_t> block = first;
        block.insert(block.end(), later.begin() + 2, later.end());  // without its zlib header
        return block;
    };
    std::vector<uint8_t> tooManyCodes = second;
    tooManyCodes[2] |= 0xF0;
    std::vector<uint8_t> tooManyDistances = second;
    tooManyDistances[3] |= 0x1F;
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        size_t expected;
        bool good;
    };
    const size_t both = samples.size() * 2 + 1400;
    const Case cases[] = {
        {"then fixed codes", joined(fixedCopyBlock(285)), samples.size() * 2 + plain.size(), true},
        {"then fixed codes with symbol 286", joined(fixedCopyBlock(286)), samples.size() * 2 + plain.size(), false},
        {"then fixed codes with symbol 287", joined(fixedCopyBlock(287)), samples.size() * 2 + plain.size(), false},
        {"then a dynamic block", joined(second), both, true},
        {"then too many literal/length codes", joined(tooManyCodes), both, false},
        {"then too many distance codes", joined(tooManyDistances), both, false},
    };
    LineInflater inflater;
    for (const Case& c : cases) {
        const Outcome fresh = freshZlib(c.block, c.expected);
        const Outcome ours = reused(inflater, c.block, c.expected);
        EXPECT_EQ(fresh.good, c.good) << c.name;
        EXPECT_EQ(ours.good, fresh.good) << c.name;
        if (fresh.good && ours.good) {
            EXPECT_EQ(ours.bytes, fresh.bytes) << c.name;
        }
    }
}

// Damaged copies of real line blocks (flipped bits, overwritten or lost
// bytes, cuts, bytes added): the verdict and the bytes are zlib's.
TEST(LineInflater, DamagedBlocksGetZlibsVerdict)
{
    std::mt19937 random(11);
    LineInflater inflater;
    int good = 0, broken = 0;
    for (unsigned line = 0; line < 8; ++line) {
        std::vector<uint16_t> samples = noisySamples(line, 700 + 97 * line);
        // Some lines with long runs, so matches and short codes are exercised.
        if (line % 2)
            for (size_t i = 0; i < samples.size(); i += 3) samples[i] = 0;
        const std::vector<uint8_t> block = flushedBlock(samples);
        const size_t lineBytes = samples.size() * 2;
        for (int trial = 0; trial < 400; ++trial) {
            std::vector<uint8_t> damaged = block;
            const size_t at = random() % damaged.size();
            switch (trial % 5) {
            case 0: damaged[at] ^= uint8_t(1u << (random() % 8)); break;
            case 1: damaged[at] = uint8_t(random()); break;
            case 2: damaged.resize(at); break;
            case 3: damaged.erase(damaged.begin() + long(at)); break;
            case 4: damaged.insert(damaged.begin() + long(at), uint8_t(random())); break;
            }
            const size_t expected = trial % 7 == 0 ? lineBytes - 2 : lineBytes;
            const Outcome fresh = freshZlib(damaged, expected);
            const Outcome ours = reused(inflater, damaged, expected);
            ASSERT_EQ(ours.good, fresh.good) << "line " << line << " trial " << trial;
            if (fresh.good) {
                ASSERT_EQ(ours.bytes, fresh.bytes) << "line " << line << " trial " << trial;
                ++good;
            } else {
                ++broken;
            }
        }
    }
    // Both kinds of verdict were really compared.
    EXPECT_GT(good, 100);
    EXPECT_GT(broken, 100);
}

// Lines longer than the writer's block come out of one deflate call as
// several dynamic blocks, later ones copying from earlier ones. Whole, they
// inflate to their samples; damaged anywhere, mostly in the later blocks,
// and with the expected size moved, the verdict and the bytes are zlib's.
TEST(LineInflater, LinesOfSeveralBlocksGetZlibsVerdict)
{
    std::mt19937 random(23);
    LineInflater inflater;
    int good = 0, broken = 0;
    for (unsigned line = 0; line < 6; ++line) {
        const size_t count = 12000 + 9000 * line;
        std::vector<uint16_t> samples = noisySamples(40 + line, count);
        // Runs and repeats, so that copies reach back across block ends.
        for (size_t i = 0; i < samples.size(); ++i) {
            if (line % 3 == 1 && i % 5 < 2) samples[i] = 0;
            if (line % 3 == 2 && i >= 600) samples[i] = (i / 700) % 2 ? samples[i - 600] : samples[i];
        }
        const std::vector<uint8_t> block = flushedBlock(samples);
        const size_t lineBytes = count * 2;
        const Outcome whole = reused(inflater, block, lineBytes);
        ASSERT_TRUE(whole.good) << "line " << line;
        ASSERT_EQ(0, std::memcmp(whole.bytes.data(), samples.data(), lineBytes)) << "line " << line;
        for (int trial = 0; trial < 150; ++trial) {
            std::vector<uint8_t> damaged = block;
            // Three in four damages fall in the second half of the line.
            const size_t half = damaged.size() / 2;
            const size_t at = trial % 4 ? half + random() % (damaged.size() - half) : random() % damaged.size();
            switch (trial % 6) {
            case 0: damaged[at] ^= uint8_t(1u << (random() % 8)); break;
            case 1: damaged[at] = uint8_t(random()); break;
            case 2: damaged.resize(at); break;
            case 3: damaged.erase(damaged.begin() + long(at)); break;
            case 4: damaged.insert(damaged.begin() + long(at), uint8_t(random())); break;
            case 5: break;  // undamaged, with the expected size moved below
            }
            size_t expected = lineBytes;
            if (trial % 6 == 5) expected = trial % 12 == 5 ? lineBytes - 1 - random() % (lineBytes / 2) : lineBytes + 2;
            const Outcome fresh = freshZlib(damaged, expected);
            const Outcome ours = reused(inflater, damaged, expected);
            ASSERT_EQ(ours.good, fresh.good) << "line " << line << " trial " << trial;
            if (fresh.good) {
                ASSERT_EQ(ours.bytes, fresh.bytes) << "line " << line << " trial " << trial;
                ++good;
            } else {
                ++broken;
            }
        }
    }
    EXPECT_GT(good, 50);
    EXPECT_GT(broken, 200);
}

namespace {

// A line as zlib's deflate writes it with the given settings: optionally
// flushed halfway with `middleFlush`, ended by `endFlush`, no trailer.
std::vector<uint8_t> deflatedLine(const std::vector<uint16_t>& samples, int level, int strategy, int middleFlush,
                                  int endFlush)
{
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    std::vector<uint8_t> out(deflateBound(&zs, uLong(samples.size() * 2)) + 64);
    auto* in = reinterpret_cast<const Bytef*>(samples.data());
    const uInt half = uInt(samples.size());  // bytes: half the line
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    zs.next_in = const_cast<Bytef*>(in);
    if (middleFlush != Z_NO_FLUSH) {
        zs.avail_in = half;
        EXPECT_NE(deflate(&zs, middleFlush), Z_STREAM_ERROR);
    }
    zs.avail_in = uInt(samples.size() * 2) - uInt(zs.next_in - in);
    EXPECT_NE(deflate(&zs, endFlush), Z_STREAM_ERROR);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

std::vector<uint16_t> lineSamples(unsigned seed, size_t count)
{
    std::vector<uint16_t> samples = noisySamples(seed, count);
    // Smooth stretches and runs, as ranges along a scan line have.
    for (size_t i = 1; i < samples.size(); ++i) {
        if (seed % 3 == 1 && i % 7 < 4) samples[i] = uint16_t(samples[i - 1] + 1);
        if (seed % 3 == 2 && (i / 50) % 2) samples[i] = 0;
    }
    return samples;
}

}  // namespace

// Real line streams from zlib at several levels and strategies, flushed as
// the writer flushes or otherwise, whole and with their last bytes before
// the flush damaged (where a block's end is placed): every verdict, and
// the bytes of every good line, are those of a fresh zlib stream.
TEST(LineInflater, LinesFromEveryDeflateSettingGetZlibsVerdict)
{
    const int levels[] = {1, 5, 9};
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    const int middleFlushes[] = {Z_NO_FLUSH, Z_SYNC_FLUSH, Z_FULL_FLUSH};
    const int endFlushes[] = {Z_FULL_FLUSH, Z_SYNC_FLUSH};
    std::mt19937 random(31);
    LineInflater inflater;
    int good = 0, broken = 0;
    unsigned seed = 100;
    for (int level : levels)
        for (int strategy : strategies)
            for (int middle : middleFlushes)
                for (int endFlush : endFlushes) {
                    ++seed;
                    const std::vector<uint16_t> samples = lineSamples(seed, 500 + 37 * (seed % 40));
                    const std::vector<uint8_t> line = deflatedLine(samples, level, strategy, middle, endFlush);
                    const size_t lineBytes = samples.size() * 2;
                    for (int trial = 0; trial < 40; ++trial) {
                        std::vector<uint8_t> block = line;
                        if (trial > 0) {
                            // The byte at the end of the last block, or one or two before it.
                            const size_t at = block.size() - 5 - random() % 3;
                            if (trial % 2) block[at] ^= uint8_t(1u << (random() % 8));
                            else block[at] = uint8_t(random());
                        }
                        const Outcome fresh = freshZlib(block, lineBytes);
                        const Outcome ours = reused(inflater, block, lineBytes);
                        const std::string name = "level " + std::to_string(level) + " strategy " +
                                                 std::to_string(strategy) + " flushes " + std::to_string(middle) +
                                                 "/" + std::to_string(endFlush) + " trial " + std::to_string(trial);
                        ASSERT_EQ(ours.good, fresh.good) << name;
                        if (trial == 0) {
                            ASSERT_TRUE(ours.good) << name;
                        }
                        if (fresh.good) {
                            ASSERT_EQ(ours.bytes, fresh.bytes) << name;
                            ++good;
                        } else {
                            ++broken;
                        }
                    }
                }
    EXPECT_GT(good, 200);
    EXPECT_GT(broken, 200);
}

// The writer's own lines, short and of several blocks, all end in a flush
// libdeflate's result can be placed against, so none is inflated twice.
TEST(LineInflater, WritersLinesAreNotLeftToZlib)
{
    LineInflater inflater;
    for (unsigned seed = 0; seed < 60; ++seed) {
        const std::vector<uint16_t> samples = lineSamples(seed, seed % 10 == 9 ? 30000 : 400 + 53 * seed);
        const std::vector<uint8_t> block = flushedBlock(samples);
        std::vector<uint16_t> back(samples.size());
        ASSERT_TRUE(inflater.inflate(block.data(), block.size(), back.data(), samples.size() * 2)) << seed;
        ASSERT_EQ(back, samples) << seed;
    }
    EXPECT_EQ(inflater.linesLeftToZlib(), 0u);
}

// Bits set just after the last block's end-of-block code, ahead of the
// flush, where the code (all ones) could as well have ended a bit or three
// later. Zlib reads them as the next block's header: one or two make an
// empty final block, which zlib takes; three make a block type that zlib
// refuses. The verdict must follow the block's true end, not the latest
// place its code fits.
TEST(LineInflater, BitsAfterTheLastBlocksEndGetZlibsVerdict)
{
    LineInflater inflater;
    int lines = 0, refused = 0;
    for (unsigned seed = 0; seed < 200 && lines < 12; ++seed) {
        const std::vector<uint16_t> samples = lineSamples(seed, 300 + 41 * seed);
        const std::vector<uint8_t> block = flushedBlock(samples);
        const size_t markerBit = (block.size() - 4) * 8;
        auto bit = [&](size_t at) { return (block[at >> 3] >> (at & 7)) & 1; };
        size_t end = markerBit;
        while (end > 16 && !bit(end - 1)) --end;  // the writer pads the code's end with zeros
        if (end + 6 > markerBit) continue;        // no room for three bits and a stored header
        ++lines;
        for (unsigned ones = 1; ones <= 3; ++ones) {
            std::vector<uint8_t> changed = block;
            for (size_t at = end; at < end + ones; ++at) changed[at >> 3] |= uint8_t(1u << (at & 7));
            const Outcome fresh = freshZlib(changed, samples.size() * 2);
            const Outcome ours = reused(inflater, changed, samples.size() * 2);
            ASSERT_EQ(ours.good, fresh.good) << "seed " << seed << " ones " << ones;
            if (fresh.good) {
                ASSERT_EQ(ours.bytes, fresh.bytes) << "seed " << seed << " ones " << ones;
            } else {
                ++refused;
            }
        }
    }
    EXPECT_GE(lines, 5);
    EXPECT_GT(refused, 0);
}

namespace {

// A small dynamic code for hand-made blocks: literals 'a' and 'b', the end
// of block and a copy of three (symbol 257), with distances 1, 2 and 5-6
// (one extra bit), and
// unused literals from 'c' on with the lengths in `others`, so that every
// code is complete, as the writer's are.
struct TinyCode {
    const char* name;
    uint8_t a, b, end, copy;
    std::vector<uint8_t> others;
};

// Codes whose end of block is short or long, all ones or not.
const TinyCode tinyCodes[] = {
    {"end of block 110", 1, 2, 3, 3, {}},
    {"end of block 111", 1, 3, 3, 2, {}},
    {"end of block 10", 2, 2, 2, 2, {}},
    {"end of block of 11 ones", 1, 11, 11, 2, {3, 4, 5, 6, 7, 8, 9, 10}},
    {"end of block 11111111110", 1, 2, 11, 11, {3, 4, 5, 6, 7, 8, 9, 10}},
};

// Items: 'a', 'b', or 1, 2, 5 or 6 for a copy of three from that far back
// (from one back while the line is shorter).
struct HandBlock {
    std::vector<uint8_t> block;
    std::vector<uint8_t> bytes;
};

HandBlock handBlock(const TinyCode& c, const std::vector<uint8_t>& items, unsigned onesAfterEnd)
{
    BitWriter w;
    w.bits(0, 1);   // not final
    w.bits(2, 2);   // dynamic codes
    w.bits(1, 5);   // 258 literal/length codes
    w.bits(4, 5);   // 5 distance codes
    w.bits(15, 4);  // 19 code length codes
    // Code length symbols 0-15 get four bits each, the repeats none.
    static constexpr uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (uint8_t s : order) w.bits(s < 16 ? 4 : 0, 3);
    std::vector<uint8_t> lengths(258 + 5, 0);
    lengths['a'] = c.a;
    lengths['b'] = c.b;
    lengths[256] = c.end;
    lengths[257] = c.copy;
    for (size_t i = 0; i < c.others.size(); ++i) lengths['c' + i] = c.others[i];
    lengths[258] = 1;
    lengths[259] = lengths[262] = 2;
    for (uint8_t l : lengths) w.code(l, 4);
    // Canonical codes, symbols in order within each length.
    unsigned codes[258] = {};
    unsigned next = 0;
    for (unsigned l = 1; l <= 15; ++l) {
        for (unsigned s = 0; s < 258; ++s)
            if (lengths[s] == l) codes[s] = next++;
        next <<= 1;
    }
    auto symbol = [&](unsigned s) { w.code(codes[s], lengths[s]); };
    HandBlock h;
    for (uint8_t item : items) {
        if (item == 'a' || item == 'b') {
            symbol(item);
            h.bytes.push_back(item);
        } else {
            const size_t distance = item <= h.bytes.size() ? item : 1;
            symbol(257);
            if (distance == 1) w.code(0, 1);
            else if (distance == 2) w.code(2, 2);
            else {
                w.code(3, 2);
                w.bits(unsigned(distance - 5), 1);
            }
            for (int i = 0; i < 3; ++i) h.bytes.push_back(h.bytes[h.bytes.size() - distance]);
        }
    }
    symbol(256);
    w.bits((1u << onesAfterEnd) - 1, int(onesAfterEnd));
    w.flush();
    h.block = w.bytes;
    return h;
}

// Random items behind "ab": `count` of them, then optionally one item over
// and over (`repeats` times) and a copy just before the end.
std::vector<uint8_t> randomItems(std::mt19937& random, size_t count, size_t repeats, bool copyLast)
{
    static constexpr char any[] = "ab\1\2\5\6", copies[] = "\1\2\5\6";
    std::vector<uint8_t> items{'a', 'b'};
    for (size_t i = 0; i < count; ++i) items.push_back(uint8_t(any[random() % 6]));
    items.insert(items.end(), repeats, uint8_t(any[random() % 6]));
    if (copyLast) items.push_back(uint8_t(copies[random() % 4]));
    return items;
}

}  // namespace

// Blocks whose end-of-block code also fits a few bits before or after the
// true end, within the last byte read: when the item before it ends like
// it, when the code is not all ones, when the tail is one item over and
// over (so a parse started out of step never falls in step), and with set
// bits after the end that zlib reads as another block. Each verdict and
// the bytes are zlib's, and the well-formed ones are not left to zlib.
TEST(LineInflater, EndsThatFitSeveralBitsGetZlibsVerdict)
{
    std::mt19937 random(47);
    LineInflater inflater;
    size_t wellFormed = 0, refused = 0;
    for (const TinyCode& code : tinyCodes) {
        for (int trial = 0; trial < 600; ++trial) {
            const size_t count = trial % 3 == 0 ? random() % 8 : random() % 400;
            const std::vector<uint8_t> items = randomItems(random, count, trial % 5 == 1 ? 150 : 0, trial % 2);
            const unsigned onesAfterEnd = trial % 4 == 3 ? 1 + unsigned(random() % 3) : 0;
            const HandBlock h = handBlock(code, items, onesAfterEnd);
            const Outcome fresh = freshZlib(h.block, h.bytes.size());
            const size_t leftBefore = inflater.linesLeftToZlib();
            const Outcome ours = reused(inflater, h.block, h.bytes.size());
            const std::string name = std::string(code.name) + " trial " + std::to_string(trial);
            ASSERT_EQ(ours.good, fresh.good) << name;
            if (fresh.good) {
                ASSERT_EQ(ours.bytes, fresh.bytes) << name;
            } else {
                ++refused;
            }
            if (onesAfterEnd == 0) {
                ASSERT_TRUE(fresh.good) << name;
                ASSERT_EQ(ours.bytes, h.bytes) << name;
                ASSERT_EQ(inflater.linesLeftToZlib(), leftBefore) << name;
                ++wellFormed;
            }
        }
    }
    EXPECT_GT(wellFormed, 1000u);
    EXPECT_GT(refused, 50u);
}

namespace {

// Where zlib finds the first deflate block's end, in bits from the first
// deflate bit; zero if it finds none.
size_t zlibFirstBlockEnd(const std::vector<uint8_t>& block, size_t lineBytes)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return 0;
    std::vector<uint8_t> out(lineBytes + 1);
    zs.next_in = const_cast<Bytef*>(block.data());
    zs.avail_in = uInt(block.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    size_t end = 0;
    // The first stop is after the zlib header, the next after a block.
    for (int stop = 0; stop < 2 && end == 0; ++stop) {
        const int rc = inflate(&zs, Z_BLOCK);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        if (stop == 1 && (zs.data_type & 128)) end = size_t(zs.total_in) * 8 - size_t(zs.data_type & 7) - 16;
    }
    inflateEnd(&zs);
    return end;
}

}  // namespace

// The fast path places a block's end to the bit from its codes, given the
// byte libdeflate says it ends in. Over blocks from zlib's deflate (many
// alphabets, sizes and settings) and hand-made ones whose end-of-block
// code fits at several bits of that byte, the place is zlib's.
TEST(LineInflater, BlockEndsArePlacedWhereZlibFindsThem)
{
    std::mt19937 random(53);
    LineInflater inflater;
    size_t placed = 0;
    auto check = [&](const std::vector<uint8_t>& block, size_t lineBytes, const std::string& name) {
        const size_t end = zlibFirstBlockEnd(block, lineBytes);
        ASSERT_GT(end, 0u) << name;
        const size_t got = inflater.firstBlockEnd(block.data() + 2, block.size() - 2, (end - 1) / 8);
        if (got == 0) return;
        ASSERT_EQ(got, end) << name;
        ++placed;
    };
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE};
    for (int trial = 0; trial < 1500; ++trial) {
        const unsigned alphabet = 2 + unsigned(random() % 40) * (trial % 3 ? 1 : 6);
        const size_t count = 1 + random() % (trial % 10 ? 3000 : 40000);
        std::vector<uint16_t> samples(count);
        const unsigned run = 1 + unsigned(random() % 9);
        for (size_t i = 0; i < count; ++i) samples[i] = i % run ? samples[i - 1] : uint16_t(random() % alphabet);
        const std::vector<uint8_t> line =
            deflatedLine(samples, 1 + trial % 9, strategies[trial % 3], Z_NO_FLUSH, Z_FULL_FLUSH);
        check(line, count * 2, "deflated trial " + std::to_string(trial));
    }
    const size_t deflatedPlaced = placed;
    for (const TinyCode& code : tinyCodes)
        for (int trial = 0; trial < 400; ++trial) {
            const size_t count = random() % (trial % 2 ? 10 : 400);
            const size_t repeats = trial % 3 == 1 ? 100 + random() % 100 : 0;
            const std::vector<uint8_t> items = randomItems(random, count, repeats, trial % 4 < 2);
            const HandBlock h = handBlock(code, items, unsigned(trial % 3));
            const size_t before = placed;
            check(h.block, h.bytes.size(), std::string(code.name) + " trial " + std::to_string(trial));
            ASSERT_EQ(placed, before + 1) << code.name << " trial " << trial;
        }
    // Nearly all of zlib's first blocks are dynamic with complete codes.
    EXPECT_GT(deflatedPlaced, 1400u);
}
