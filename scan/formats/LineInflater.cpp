#include "LineInflater.h"

#include <algorithm>
#include <cstring>
#include <libdeflate.h>

namespace {

// The empty stored block a full flush ends with.
constexpr uint8_t flushMarker[4] = {0x00, 0x00, 0xFF, 0xFF};

// The zlib header as zlib's own inflate would accept it: deflate with a
// window of at most 32K, a valid check value, no preset dictionary.
bool acceptableHeader(const uint8_t* block)
{
    const unsigned cmf = block[0], flg = block[1];
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0 && !(flg & 0x20);
}

// Reads deflate's bit stream, least significant bit first.
struct BitReader {
    const uint8_t* data;
    size_t bitLength;
    size_t at = 0;
    // Up to 16 bits; false when fewer are left.
    bool bits(unsigned count, unsigned& value)
    {
        if (bitLength - at < count) return false;
        const size_t byte = at >> 3;
        if (byte + 4 <= bitLength >> 3) {
            const uint32_t word = uint32_t(data[byte]) | uint32_t(data[byte + 1]) << 8 |
                                  uint32_t(data[byte + 2]) << 16 | uint32_t(data[byte + 3]) << 24;
            value = (word >> (at & 7)) & ((1u << count) - 1);
            at += count;
            return true;
        }
        value = 0;
        for (unsigned i = 0; i < count; ++i, ++at)
            value |= unsigned((data[at >> 3] >> (at & 7)) & 1) << i;
        return true;
    }
    // The next `count` bits without taking them, zero past the end.
    unsigned peek(unsigned count) const
    {
        const size_t byte = at >> 3;
        if (byte + 4 <= bitLength >> 3) {
            const uint32_t word = uint32_t(data[byte]) | uint32_t(data[byte + 1]) << 8 |
                                  uint32_t(data[byte + 2]) << 16 | uint32_t(data[byte + 3]) << 24;
            return (word >> (at & 7)) & ((1u << count) - 1);
        }
        unsigned value = 0;
        for (unsigned i = 0; i < count && at + i < bitLength; ++i)
            value |= unsigned((data[(at + i) >> 3] >> ((at + i) & 7)) & 1) << i;
        return value;
    }
};

// True when the code lengths make a complete prefix code (every bit pattern
// is some symbol's code), as our writer's codes always are. zlib refuses
// over-subscribed codes and most incomplete ones while libdeflate forgives
// some incomplete ones, so only complete codes are left to libdeflate.
bool completeCode(const uint8_t* lengths, unsigned count, unsigned maxLength)
{
    uint32_t space = 0;
    for (unsigned i = 0; i < count; ++i)
        if (lengths[i]) space += uint32_t(1) << (maxLength - lengths[i]);
    return space == uint32_t(1) << maxLength;
}

// The code length code, a complete prefix code of at most 7 bits, decoded
// through a table of every 7-bit pattern as the stream gives it (codes are
// read most significant bit first). Only the code length code is decoded
// so, about 300 symbols a line.
struct SmallCode {
    static constexpr unsigned maxLength = 7;
    struct Entry {
        uint8_t symbol = 0, length = 0;
    };
    Entry table[1u << maxLength];
    // The lengths must make a complete code: then every pattern has an entry.
    explicit SmallCode(const uint8_t (&lengths)[19])
    {
        unsigned counts[maxLength + 1] = {}, next[maxLength + 2] = {};
        for (uint8_t l : lengths) ++counts[l];
        counts[0] = 0;
        for (unsigned l = 1; l <= maxLength; ++l) next[l + 1] = (next[l] + counts[l]) << 1;
        for (unsigned s = 0; s < 19; ++s) {
            const unsigned l = lengths[s];
            if (!l) continue;
            const unsigned code = next[l]++;
            unsigned reversed = 0;
            for (unsigned i = 0; i < l; ++i) reversed |= ((code >> i) & 1) << (l - 1 - i);
            for (unsigned fill = 0; fill < (1u << (maxLength - l)); ++fill)
                table[reversed | (fill << l)] = Entry{uint8_t(s), uint8_t(l)};
        }
    }
    bool decode(BitReader& in, unsigned& symbol) const
    {
        const Entry& e = table[in.peek(maxLength)];
        unsigned ignored;
        if (e.length == 0 || !in.bits(e.length, ignored)) return false;
        symbol = e.symbol;
        return true;
    }
};

// The end-of-block symbol's code and its length, for finding where the
// block ends to the bit.
struct EndCode {
    unsigned code = 0, length = 0;
};

// What a dynamic block's header gives: its codes' lengths and where its
// data starts, in bits from the start of the block.
struct BlockHeader {
    EndCode end;
    unsigned litlenCount = 0, distanceCount = 0;
    uint8_t lengths[286 + 30] = {};
    size_t dataBit = 0;
};

// Parses the first deflate block's header and accepts it only in the shape
// our writer makes: not final, dynamic codes, no more literal/length or
// distance codes than zlib allows (so no symbol that libdeflate decodes
// where zlib refuses it can occur), code lengths that fill their tables
// exactly, and complete codes. Other shapes are where libdeflate's
// leniency could differ from zlib, so they are left to zlib.
bool usualFirstBlock(const uint8_t* deflate, size_t length, BlockHeader& header)
{
    BitReader in{deflate, length * 8};
    unsigned final, type, hlit, hdist, hclen;
    if (!in.bits(1, final) || !in.bits(2, type) || !in.bits(5, hlit) || !in.bits(5, hdist) || !in.bits(4, hclen))
        return false;
    if (final || type != 2 || hlit > 29 || hdist > 29) return false;
    static constexpr uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t precode[19] = {};
    for (unsigned i = 0; i < hclen + 4; ++i) {
        unsigned v;
        if (!in.bits(3, v)) return false;
        precode[order[i]] = uint8_t(v);
    }
    if (!completeCode(precode, 19, 7)) return false;
    const SmallCode codeLengthCode(precode);

    const unsigned litlenCount = 257 + hlit, total = litlenCount + 1 + hdist;
    uint8_t* const lengths = header.lengths;
    std::memset(lengths, 0, sizeof header.lengths);
    for (unsigned i = 0; i < total;) {
        unsigned symbol, extra, repeat;
        uint8_t value = 0;
        if (!codeLengthCode.decode(in, symbol)) return false;
        if (symbol < 16) {
            lengths[i++] = uint8_t(symbol);
            continue;
        }
        if (symbol == 16) {
            if (i == 0 || !in.bits(2, extra)) return false;
            value = lengths[i - 1];
            repeat = 3 + extra;
        } else if (symbol == 17) {
            if (!in.bits(3, extra)) return false;
            repeat = 3 + extra;
        } else {
            if (!in.bits(7, extra)) return false;
            repeat = 11 + extra;
        }
        if (repeat > total - i) return false;  // zlib: invalid bit length repeat
        for (unsigned r = 0; r < repeat; ++r) lengths[i++] = value;
    }
    if (lengths[256] == 0) return false;
    if (!completeCode(lengths, litlenCount, 15) || !completeCode(lengths + litlenCount, 1 + hdist, 15))
        return false;

    // Canonical code of symbol 256: the codes of its length come in symbol
    // order after all shorter codes.
    unsigned counts[16] = {};
    for (unsigned s = 0; s < litlenCount; ++s) ++counts[lengths[s]];
    counts[0] = 0;
    unsigned code = 0;
    for (unsigned l = 1; l < lengths[256]; ++l) code = (code + counts[l]) << 1;
    for (unsigned s = 0; s < 256; ++s)
        if (lengths[s] == lengths[256]) ++code;
    header.end.code = code;
    header.end.length = lengths[256];
    header.litlenCount = litlenCount;
    header.distanceCount = 1 + hdist;
    header.dataBit = in.at;
    return true;
}

// Up to 32 bits from bit `at` on, least significant first; zero past the
// end.
uint32_t bitsAt(const uint8_t* data, size_t bitLength, size_t at, unsigned count)
{
    const size_t byte = at >> 3;
    uint64_t word = 0;
    if (byte + 8 <= (bitLength + 7) >> 3) {
        std::memcpy(&word, data + byte, 8);
    } else {
        for (size_t i = 0; byte + i < (bitLength + 7) >> 3; ++i) word |= uint64_t(data[byte + i]) << (8 * i);
    }
    word >>= at & 7;
    if (at + count > bitLength) word &= (uint64_t(1) << (bitLength > at ? bitLength - at : 0)) - 1;
    return uint32_t(word & ((uint64_t(1) << count) - 1));
}

// A complete prefix code of up to 15 bits, decoded through a table for
// codes of up to `tableBits` and canonically, a bit at a time, beyond.
// Meant for the few hundred symbols looked at near a block's end, so its
// table is small to build.
class PrefixCode {
public:
    PrefixCode(const uint8_t* lengths, unsigned count)
    {
        for (unsigned s = 0; s < count; ++s) ++counts[lengths[s]];
        counts[0] = 0;
        unsigned offsets[16] = {}, next[17] = {};
        for (unsigned l = 1; l < 15; ++l) offsets[l + 1] = offsets[l] + counts[l];
        for (unsigned l = 1; l <= 15; ++l) next[l + 1] = (next[l] + counts[l]) << 1;
        for (unsigned s = 0; s < count; ++s) {
            const unsigned l = lengths[s];
            if (!l) continue;
            sorted[offsets[l]++] = uint16_t(s);
            const unsigned code = next[l]++;
            if (l > tableBits) continue;
            unsigned reversed = 0;
            for (unsigned i = 0; i < l; ++i) reversed |= ((code >> i) & 1) << (l - 1 - i);
            for (unsigned fill = 0; fill < (1u << (tableBits - l)); ++fill)
                table[reversed | (fill << l)] = uint16_t(s << 4 | l);
        }
    }
    // The symbol whose code starts at `bits` (the stream's next 15 bits)
    // and its code's length.
    void decode(uint32_t bits, unsigned& symbol, unsigned& length) const
    {
        const unsigned entry = table[bits & ((1u << tableBits) - 1)];
        if (entry) {
            symbol = entry >> 4;
            length = entry & 15;
            return;
        }
        int code = 0, first = 0, index = 0;
        for (unsigned l = 1; l <= 15; ++l) {
            code |= int(bits >> (l - 1)) & 1;
            const int count = counts[l];
            if (code - count < first) {
                symbol = sorted[index + (code - first)];
                length = l;
                return;
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        symbol = 0;  // not reached: the code is complete
        length = 16;
    }

private:
    static constexpr unsigned tableBits = 8;
    // Symbol and code length, zero where the code is longer.
    uint16_t table[1u << tableBits] = {};
    unsigned counts[16] = {};
    uint16_t sorted[286];
};

bool bitAt(const uint8_t* data, size_t bit)
{
    return (data[bit >> 3] >> (bit & 7)) & 1;
}

// Where a block can have ended: libdeflate reports the bytes it consumed,
// so its end-of-block code ends at one of the bit positions [first, last]
// (positions are bit counts from the start of the data).
struct EndRange {
    size_t first, last;
};

EndRange endRange(size_t startBit, size_t used)
{
    return {startBit + (used - 1) * 8 + 1, startBit + used * 8};
}

bool endCodeAt(const uint8_t* deflate, size_t p, const EndCode& end)
{
    if (p < end.length) return false;
    for (unsigned i = 0; i < end.length; ++i)
        if (bitAt(deflate, p - end.length + i) != bool((end.code >> (end.length - 1 - i)) & 1)) return false;
    return true;
}

// The positions in the range where the end-of-block code matches, in
// order; at most nine.
struct Ends {
    size_t at[9];
    unsigned count = 0;
};

Ends matchingEnds(const uint8_t* deflate, size_t bitLength, EndRange range, const EndCode& end)
{
    Ends ends;
    for (size_t p = range.first; p <= range.last && p <= bitLength; ++p)
        if (endCodeAt(deflate, p, end)) ends.at[ends.count++] = p;
    return ends;
}

// Parses a block's items (literals, copies with their distances, the end
// of block) without writing anything out: only where each one ends.
class ItemParser {
public:
    ItemParser(const uint8_t* deflate, size_t bits, const BlockHeader& header)
        : data(deflate), bitLength(bits), litlen(header.lengths, header.litlenCount),
          distance(header.lengths + header.litlenCount, header.distanceCount) {}
    // Where the item starting at bit `at` ends; `endOfBlock` tells whether
    // it was the end-of-block code.
    size_t next(size_t at, bool& endOfBlock) const
    {
        static constexpr uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        unsigned symbol, length;
        litlen.decode(bitsAt(data, bitLength, at, 15), symbol, length);
        at += length;
        endOfBlock = symbol == 256;
        if (symbol <= 256) return at;
        // Symbols 286 and 287 have no code: at most 286 are coded.
        at += lengthExtra[symbol - 257];
        distance.decode(bitsAt(data, bitLength, at, 15), symbol, length);
        return at + length + (symbol < 4 ? 0 : symbol / 2 - 1);
    }

private:
    const uint8_t* data;
    size_t bitLength;
    PrefixCode litlen, distance;
};

// The bit where the block's end-of-block code ends, told from its codes
// without decoding it again; zero if not inside `range`, where the decoder
// placed it. The block is parsed from every bit where an item can start
// shortly before the range: one of those parses is the true one, as an
// item takes at most 48 bits. Where all parses that end inside the range
// end at the same bit (they soon fall in step; each bit is parsed from
// once, its outcome kept in `outcomes`), that is the end. Where they do
// not (a tail of one repeated item can keep them apart), the whole block
// is parsed from its first item.
size_t endFromCodes(const uint8_t* deflate, size_t bitLength, size_t dataBit, EndRange range,
                    const BlockHeader& header, std::vector<int32_t>& outcomes, std::vector<size_t>& path)
{
    constexpr size_t longestItem = 48, longestCode = 15, lookBack = 320;
    static_assert(lookBack >= longestItem + longestCode + 8);
    const ItemParser parser(deflate, bitLength, header);
    bool endOfBlock = false;
    if (range.first > dataBit + lookBack) {
        const size_t from = range.first - lookBack, span = range.last - from + 1;
        if (outcomes.size() < span) outcomes.resize(span);
        // 0: not parsed yet; -1: no end in the range; else the end - from + 1.
        std::fill(outcomes.begin(), outcomes.begin() + long(span), 0);
        size_t found = 0;
        bool agreed = true;
        for (size_t start = from; start < from + longestItem && agreed; ++start) {
            path.clear();
            size_t at = start;
            int32_t outcome = -1;
            while (at <= range.last) {
                if (outcomes[at - from] != 0) {
                    outcome = outcomes[at - from];
                    break;
                }
                path.push_back(at);
                at = parser.next(at, endOfBlock);
                if (endOfBlock) {
                    if (at >= range.first && at <= range.last) outcome = int32_t(at - from + 1);
                    break;
                }
            }
            for (size_t p : path) outcomes[p - from] = outcome;
            if (outcome < 0) continue;
            const size_t end = from + size_t(outcome) - 1;
            agreed = !found || found == end;
            found = end;
        }
        if (agreed && found) return found;
    }
    size_t at = dataBit;
    while (at <= range.last) {
        at = parser.next(at, endOfBlock);
        if (endOfBlock) return at >= range.first && at <= range.last ? at : 0;
    }
    return 0;
}

// The last block ended at `p`. zlib goes on reading after its end-of-block
// code even when the line is full, so the block is only taken when exactly
// the writer's flush follows: an empty, non-final stored block (three zero
// bits, zero padding) whose lengths are the last four bytes.
bool flushFollows(const uint8_t* deflate, size_t length, size_t p)
{
    if (length < 4) return false;
    const size_t markerBit = (length - 4) * 8;
    // The stored block's header must end in the byte before its lengths.
    if (p + 3 > markerBit || p + 3 <= markerBit - 8) return false;
    for (size_t b = p; b < markerBit; ++b)
        if (bitAt(deflate, b)) return false;
    return true;
}

// Copies the bits of `from` starting at bit `startBit` to `to`, aligned to
// its first bit; the last byte is padded with zero bits.
void copyBits(uint8_t* to, const uint8_t* from, size_t length, size_t startBit)
{
    const size_t first = startBit >> 3;
    const unsigned shift = unsigned(startBit & 7);
    const size_t count = length - first;
    if (shift == 0) {
        std::memcpy(to, from + first, count);
        return;
    }
    for (size_t i = 0; i + 1 < count; ++i)
        to[i] = uint8_t((from[first + i] >> shift) | (from[first + i + 1] << (8 - shift)));
    to[count - 1] = uint8_t(from[first + count - 1] >> shift);
}

// libdeflate only says in which byte a block ended. Where the end-of-block
// code matches at several bits of it, the block's codes tell which.
size_t placeEnd(const uint8_t* deflate, size_t bitLength, size_t startBit, const BlockHeader& header, EndRange range,
                std::vector<int32_t>& outcomes, std::vector<size_t>& path)
{
    const Ends ends = matchingEnds(deflate, bitLength, range, header.end);
    if (ends.count == 1) return ends.at[0];
    if (ends.count == 0) return 0;
    const size_t told = endFromCodes(deflate, bitLength, startBit + header.dataBit, range, header, outcomes, path);
    return std::find(ends.at, ends.at + ends.count, told) != ends.at + ends.count ? told : 0;
}

}  // namespace

LineInflater::LineInflater()
{
    std::memset(&stream, 0, sizeof stream);
    ready = inflateInit(&stream) == Z_OK;
    fast = libdeflate_alloc_decompressor();
}

LineInflater::~LineInflater()
{
    if (ready) inflateEnd(&stream);
    if (fast) libdeflate_free_decompressor(fast);
}

LineInflater& LineInflater::forThisThread()
{
    thread_local LineInflater inflater;
    return inflater;
}

bool LineInflater::inflate(const uint8_t* block, size_t length, void* out, size_t expectedBytes)
{
    if (inflateFast(block, length, out, expectedBytes)) return true;
    ++zlibLines;
    return inflateWithZlib(block, length, out, expectedBytes);
}

size_t LineInflater::firstBlockEnd(const uint8_t* deflate, size_t length, size_t endByte)
{
    BlockHeader header;
    if (endByte >= length || !usualFirstBlock(deflate, length, header)) return 0;
    return placeEnd(deflate, length * 8, 0, header, endRange(0, endByte + 1), outcomes, path);
}

bool LineInflater::inflateFast(const uint8_t* block, size_t length, void* out, size_t expectedBytes)
{
    // Header, one dynamic block's header and the flush marker at least.
    if (!fast || length < 2 + 2 + sizeof flushMarker || expectedBytes == 0) return false;
    if (!acceptableHeader(block)) return false;
    const uint8_t* deflate = block + 2;
    const size_t deflateLength = length - 2;
    if (std::memcmp(deflate + deflateLength - sizeof flushMarker, flushMarker, sizeof flushMarker) != 0)
        return false;

    // libdeflate wants a whole stream and forgives, in blocks whose header
    // it has not been shown, what zlib refuses (symbols 286/287 and
    // distances 30/31 in fixed blocks, oversized code counts, incomplete
    // codes). So it is given one block at a time, each checked first and
    // marked final in a copy: libdeflate stops after it. A long line spans
    // several blocks; each later one starts where the previous one's
    // end-of-block code ends, and libdeflate sees it behind a stored block
    // holding the last 32K of the line so far, so that its copies reach
    // back exactly as far as they do in zlib's one pass. Any doubt (an
    // unusual block, an end that cannot be placed, too many blocks) leaves
    // the line to zlib.
    constexpr int maxBlocks = 16;
    constexpr size_t window = 32768;
    uint8_t* const line = static_cast<uint8_t*>(out);
    const size_t bitLength = deflateLength * 8;
    size_t produced = 0, startBit = 0;
    for (int blocks = 0; blocks < maxBlocks; ++blocks) {
        const size_t prefix = std::min(produced, window);
        const size_t stored = prefix ? 5 + prefix : 0;
        const size_t rest = deflateLength - (startBit >> 3);
        if (scratch.size() < stored + rest) {
            try {
                scratch.resize(stored + rest);
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        if (prefix) {
            scratch[0] = 0;  // not final, stored, padding
            scratch[1] = uint8_t(prefix & 0xFF);
            scratch[2] = uint8_t(prefix >> 8);
            scratch[3] = uint8_t(~prefix & 0xFF);
            scratch[4] = uint8_t((~prefix >> 8) & 0xFF);
            std::memcpy(scratch.data() + 5, line + produced - prefix, prefix);
        }
        uint8_t* const data = scratch.data() + stored;
        copyBits(data, deflate, deflateLength, startBit);
        BlockHeader header;
        if (!usualFirstBlock(data, rest, header)) return false;
        data[0] |= 1;

        size_t used = 0, got = 0;
        const libdeflate_result rc = libdeflate_deflate_decompress_ex(
            fast, scratch.data(), stored + rest, line + produced - prefix, expectedBytes - produced + prefix, &used,
            &got);
        if (rc != LIBDEFLATE_SUCCESS || got <= prefix || used <= stored) return false;
        const EndRange range = endRange(startBit, used - stored);
        const size_t endBit = placeEnd(deflate, bitLength, startBit, header, range, outcomes, path);
        if (endBit == 0) return false;
        produced += got - prefix;
        if (produced == expectedBytes) return flushFollows(deflate, deflateLength, endBit);
        // A later block must start inside the data.
        if (endBit >= bitLength) return false;
        startBit = endBit;
    }
    return false;
}

bool LineInflater::inflateWithZlib(const uint8_t* block, size_t length, void* out, size_t expectedBytes)
{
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
