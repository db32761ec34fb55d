/*
 * Reads a line of packed samples and takes their fields apart. readLine reads three header words,
 * then count samples of size bytes into block; the free functions choose a field's place by the
 * sample's size, 5 to 8, and answer 0 when that size has no such field. A range that needs more
 * than 16 bits is split: sampleRange gives the low part and sampleRangeInterval tells of the rest.
 */
#include "RawLineBuffer.h"

#include <algorithm>
#include <istream>

namespace {

int32_t readInt32(std::istream& in)
{
    uint8_t b[4] = {0, 0, 0, 0};
    in.read(reinterpret_cast<char*>(b), 4);
    return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

// 128 itself stays positive: 128 gives 128, 129 gives -127. signed16 does the same at 32768.
int32_t signed8(uint8_t b)
{
    return b <= 128 ? b : int32_t(b) - 256;
}

int32_t signed16(uint32_t w)
{
    return w <= 32768 ? int32_t(w) : int32_t(w) - 65536;
}

uint32_t word(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

int64_t range24(const RawSample& s)
{
    return int64_t(word(s.bytes)) + 65536 * int64_t(s.bytes[2]);
}

}  // namespace

// 1234 gives 123 and 1235 gives 124; a negative value is cut toward zero, so -17 gives -1.
int64_t round10(int64_t x)
{
    return (x % 10) >= 5 ? (x + 10) / 10 : x / 10;
}

RawLineBuffer::RawLineBuffer(int c, int s) : count(std::max(0, c)), size(std::max(0, s))
{
    block.assign(size_t(count) * size_t(size), 0);
}

RawLineBuffer& RawLineBuffer::operator=(const RawLineBuffer& other)
{
    if (this == &other)
        return *this;
    reset();
    w0 = other.w0;
    w1 = other.w1;
    w2 = other.w2;
    count = other.count;
    size = other.size;
    block = other.block;
    return *this;
}

void RawLineBuffer::clearSamples()
{
    std::fill(block.begin(), block.end(), 0);
}

void RawLineBuffer::reset()
{
    w0 = w1 = w2 = w3 = w4 = 0;
    count = 0;
    block.clear();
    block.shrink_to_fit();
}

bool RawLineBuffer::readLine(std::istream& stream)
{
    if (size < 5 || size > 8)
        return false;
    w0 = readInt32(stream);
    w1 = readInt32(stream);
    w2 = readInt32(stream);
    // Lines with samples of 6 to 8 bytes have 12 more header bytes before the samples.
    if (size >= 6)
        stream.ignore(12);
    block.resize(size_t(count) * size_t(size));
    stream.read(reinterpret_cast<char*>(block.data()), std::streamsize(block.size()));
    if (!stream)
        return false;
    // Replaces the word read from the stream; -1 when no step is positive, as with 8-byte samples,
    // whose step value is 0.
    w1 = firstPositiveSample();
    return true;
}

int RawLineBuffer::firstPositiveSample() const
{
    for (int i = 0; i < count; ++i)
        if (sampleStepValue(sample(i)) > 0)
            return i;
    return -1;
}

EncoderRecord RawLineBuffer::makeEncoderRecord() const
{
    return EncoderRecord{count, w0, w1, w2, w3, w4};
}

uint16_t sampleIntensity(const RawSample& s)
{
    const uint32_t w = s.size >= 5 ? word(s.bytes + 3) : 0;
    switch (s.size) {
    case 5: return uint16_t(w);
    case 6:
    // An odd word is kept whole, an even one gives its high byte: 4609 stays 4609, 4608 becomes
    // 18.
    case 7: return uint16_t((w & 1) ? w : w / 256);
    case 8: return uint16_t((w & 1) ? (w & ~1u) : w / 256);
    default: return 0;
    }
}

uint16_t sampleRange(const RawSample& s)
{
    switch (s.size) {
    case 5: return uint16_t(word(s.bytes + 1));
    case 6:
    case 7:
    // The cast drops the upper bits: raw 700000 rounds to 70000 and gives 4464.
    case 8: return uint16_t(round10(range24(s)));
    default: return 0;
    }
}

uint16_t sampleRangeWithOffset(const RawSample& s, double offset)
{
    return s.size == 8 ? uint16_t(round10(range24(s) + int64_t(offset * 10000))) : 0;
}

uint16_t sampleCoarseRange(const RawSample& s)
{
    switch (s.size) {
    case 5: return uint16_t(word(s.bytes + 1));
    case 6:
    // Raw 1000 splits into 62 here and 8 in sampleFineRange, as 62 * 16 + 8.
    case 7: return uint16_t(range24(s) / 16);
    default: return 0;
    }
}

uint16_t sampleCoarseRangeWithOffset(const RawSample& s, double offset)
{
    // Raw is in effect halved before the split: 1000 with no offset gives 31 here and 4 as the
    // fine part.
    return s.size == 8 ? uint16_t((range24(s) + int64_t(offset * 10000)) / 32) : 0;
}

uint16_t sampleFineRange(const RawSample& s)
{
    switch (s.size) {
    case 5: return uint16_t(word(s.bytes + 1));
    case 6:
    case 7: return uint16_t(range24(s) % 16);
    default: return 0;
    }
}

uint16_t sampleFineRangeWithOffset(const RawSample& s, double offset)
{
    return s.size == 8 ? uint16_t(((range24(s) + int64_t(offset * 10000)) / 2) % 16) : 0;
}

int32_t sampleRangeInterval(const RawSample& s)
{
    const int64_t r = s.size >= 6 ? round10(range24(s)) : 0;
    switch (s.size) {
    // The form differs by size: for a rounded 70000, size 6 gives 65536, to be added to
    // sampleRange, while 7 and 8 give 1.
    case 6: return int32_t(r & ~int64_t(0xFFFF));
    case 7: return r >= 65536 ? 1 : 0;
    // Bit 17 wins over bit 16, so 196608 gives 2.
    case 8: return (r & (1 << 17)) ? 2 : (r & (1 << 16)) ? 1
                                                         : 0;
    default: return 0;
    }
}

int32_t sampleElevationStep(const RawSample& s)
{
    switch (s.size) {
    case 7: return int32_t(s.bytes[5]) * 256 + s.bytes[6];
    case 8: return s.bytes[5];
    default: return 0;
    }
}

int32_t sampleElevationValue(const RawSample& s)
{
    return s.size == 8 ? signed16(word(s.bytes + 6)) : 0;
}

int32_t sampleStepValue(const RawSample& s)
{
    switch (s.size) {
    case 5: return signed8(s.bytes[0]);
    case 6: return signed8(s.bytes[5]);
    case 7: return signed16(word(s.bytes + 5));
    default: return 0;
    }
}
