#include "scan/formats/LineInflater.h"
#include "scan/formats/ZlibBlock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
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

// Hand-made deflate data, for shapes zlib's deflate never writes.
struct BitWriter {
    std::vector<uint8_t> bytes{0x78, 0x9C};
    int used = 8;
    void bits(unsigned value, int count) {  // least significant bit first
        for (int i = 0; i < count; ++i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            bytes.back() |= uint8_t(((value >> i) & 1) << used++);
        }
    }
    void code(unsigned value, int count) {  // Huffman codes: most significant bit first
        for (int i = count - 1; i >= 0; --i) bits((value >> i) & 1, 1);
    }
    void fixedSymbol(unsigned s) {
        if (s < 144) code(0x30 + s, 8);
        else if (s < 256) code(0x190 + s - 144, 9);
        else if (s < 280) code(s - 256, 7);
        else code(0xC0 + s - 280, 8);
    }
    void alignedBytes(std::initializer_list<uint8_t> b) {
        used = 8;
        for (uint8_t v : b) bytes.push_back(v);
    }
    void flush() {
        bits(0, 3);
        alignedBytes({0x00, 0x00, 0xFF, 0xFF});
    }
};

// Fixed codes: one 'a' and a 258-byte copy of it, coded as `lengthSymbol`
// with distance 1. 286 and 287 are not valid symbols; 285 is length 258.
std::vector<uint8_t> fixedCopyBlock(unsigned lengthSymbol) {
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
std::vector<uint8_t> cutStoredBlock(const std::vector<uint8_t>& data, size_t missing) {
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

Outcome freshZlib(const std::vector<uint8_t>& block, size_t expected) {
    Outcome o{false, std::vector<uint8_t>(expected, 0)};
    o.good = inflateFlushedBlock(block.data(), block.size(), o.bytes.data(), expected);
    return o;
}

Outcome reused(LineInflater& inflater, const std::vector<uint8_t>& block, size_t expected) {
    Outcome o{false, std::vector<uint8_t>(expected, 0)};
    o.good = inflater.inflate(block.data(), block.size(), o.bytes.data(), expected);
    return o;
}

std::vector<uint16_t> noisySamples(unsigned seed, size_t count) {
    std::mt19937 random(seed);
    std::vector<uint16_t> samples(count);
    for (uint16_t& s : samples) s = uint16_t(random() % 4000);
    return samples;
}

}  // namespace

// One inflater serves every block in turn: a bad block must not spoil the
// verdict on the next, and every verdict (and the bytes of a good block) is
// the one a fresh zlib stream gives, whichever decoder handled the block.
TEST(LineInflater, VerdictsMatchAFreshStreamAcrossResets) {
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
TEST(LineInflater, LaterBlocksGetZlibsVerdict) {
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
TEST(LineInflater, DamagedBlocksGetZlibsVerdict) {
    std::mt19937 random(11);
    LineInflater inflater;
    int good = 0, broken = 0;
    for (unsigned line = 0; line < 8; ++line) {
        std::vector<uint16_t> samples = noisySamples(line, 700 + 97 * line);
        // Some lines with long runs, so matches and short codes are exercised.
        if (line % 2) for (size_t i = 0; i < samples.size(); i += 3) samples[i] = 0;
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
TEST(LineInflater, LinesOfSeveralBlocksGetZlibsVerdict) {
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
                                  int endFlush) {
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

std::vector<uint16_t> lineSamples(unsigned seed, size_t count) {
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
TEST(LineInflater, LinesFromEveryDeflateSettingGetZlibsVerdict) {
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
TEST(LineInflater, WritersLinesAreNotLeftToZlib) {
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
TEST(LineInflater, BitsAfterTheLastBlocksEndGetZlibsVerdict) {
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
