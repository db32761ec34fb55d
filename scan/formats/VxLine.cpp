/*
 * Moves one scan line between its block form and its plain samples; the status tells which is
 * held: neither (empty), block (compressed), both (decompressed) or samples (raw). decompress
 * inflates into a per-thread scratch array and keeps only the non-zero span, while compress drops
 * the samples of a decompressed line or deflates a raw one. Edits to samples last only on a raw
 * line, so makeRaw comes first. Many steps that cannot get memory or inflate a block leave the
 * line in another valid state, so callers look at the status or the returned bool.
 */
#include "VxLine.h"

#include "LineInflater.h"
#include "SharedLineBuffer.h"
#include "StreamLimits.h"
#include "ZlibBlock.h"

#include <QDataStream>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Of the file being read on this thread: scans load side by side.
thread_local bool lineStatisticsPresent = false;

namespace {

// Blocks hold the samples little-endian whatever the host.
void toFileOrder(uint16_t* values, uint32_t count)
{
    // Swapping bytes is its own inverse, so the same function serves before deflating and after
    // inflating: 0x1234 becomes 0x3412 and back.
    if constexpr (std::endian::native == std::endian::big) {
        for (uint32_t i = 0; i < count; ++i)
            values[i] = static_cast<uint16_t>((values[i] >> 8) | (values[i] << 8));
    } else {
        (void)values;
        (void)count;
    }
}

// Asks for at least one byte, so a line with an empty span still gets a non-null pointer;
// elsewhere a null samples means that no plain samples are held.
uint16_t* allocSamples(uint32_t count)
{
    return static_cast<uint16_t*>(std::malloc(count ? size_t(count) * 2 : 1));
}

// All the samples of one line, for inflating a block and deflating a span:
// kept per thread and grown to the longest line seen.
uint16_t* lineScratch(uint32_t count)
{
    // The array is shared by every line handled on the thread, so its content lasts only until the
    // next use, and a call for a longer line may move it.
    thread_local std::vector<uint16_t> scratch;
    if (scratch.size() < size_t(count))
        scratch.resize(size_t(count));
    return scratch.data();
}

// The least and greatest of count samples: eight at a time where SSE2 is
// there (its minimum and maximum are of signed words, so the samples are
// compared with their top bit flipped).
void extremesOf(const uint16_t* values, uint32_t count, uint16_t& lowest, uint16_t& highest)
{
    // With a count of zero these starting values come back unchanged, so lowest (0xFFFF) is then
    // greater than highest (0).
    uint16_t least = 0xFFFF, most = 0;
    uint32_t k = 0;
#ifdef __SSE2__
    if (count >= 8) {
        const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
        // These are 0xFFFF and 0 with the top bit flipped, the same starting values as above in
        // signed form. Flipping keeps the order: 1 becomes -32767 and 65535 becomes 32767.
        __m128i low = _mm_set1_epi16(0x7FFF), high = _mm_set1_epi16(int16_t(0x8000));
        for (; k + 8 <= count; k += 8) {
            const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k)), flip);
            low = _mm_min_epi16(low, v);
            high = _mm_max_epi16(high, v);
        }
        alignas(16) uint16_t lows[8], highs[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lows), _mm_xor_si128(low, flip));
        _mm_store_si128(reinterpret_cast<__m128i*>(highs), _mm_xor_si128(high, flip));
        least = *std::min_element(lows, lows + 8);
        most = *std::max_element(highs, highs + 8);
    }
#endif
    // Takes the samples left over from the groups of eight, such as the last 3 of 19, or all of
    // them without SSE2.
    for (; k < count; ++k) {
        least = std::min(least, values[k]);
        most = std::max(most, values[k]);
    }
    lowest = least;
    highest = most;
}

std::atomic<uint64_t> lastBlockId{0};

uint64_t freshBlockId()
{
    // fetch_add gives the value before the addition, so the first number is 1 and 0 stays free to
    // mean no block. Relaxed order is enough, as only uniqueness matters and no other data is
    // passed on through the counter.
    return lastBlockId.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

VxLine::VxLine() = default;

VxLine::VxLine(uint32_t count, int mode) : sampleCount(count)
{
    // A raw line starts with an empty span, so it reads as zeros without storing them. Any other
    // mode, or a failed allocation, leaves the line empty.
    if (mode == LineRaw) {
        samples = allocSamples(0);
        if (samples)
            status = LineRaw;
    }
}

VxLine::VxLine(const VxLine& other)
{
    *this = other;
}

VxLine& VxLine::operator=(const VxLine& other)
{
    // Without this test the release below would free the very data about to be copied.
    if (this == &other)
        return *this;
    release();
    sampleCount = other.sampleCount;
    if (other.compressedData) {
        // The copy gets memory of its own even when the other line borrows from a shared store;
        // blockStore is null after release, so freeBlock will later free this one.
        compressedData = static_cast<uint8_t*>(std::malloc(other.compressedLength ? other.compressedLength : 1));
        if (!compressedData) {
            release();
            return *this;
        }
        std::memcpy(compressedData, other.compressedData, other.compressedLength);
        compressedLength = other.compressedLength;
        // The bytes are equal but the number is new, as an identity belongs to one held block; the
        // known extremes stay true for the copy.
        blockId = freshBlockId();
        extremesKnown = other.extremesKnown;
        blockLowest = other.blockLowest;
        blockHighest = other.blockHighest;
    }
    if (other.samples) {
        samples = allocSamples(other.spanCount);
        if (!samples) {
            release();
            return *this;
        }
        if (other.spanCount)
            std::memcpy(samples, other.samples, size_t(other.spanCount) * 2);
        spanFirst = other.spanFirst;
        spanCount = other.spanCount;
    }
    // Set only once both copies are made: a failure above returns with the line empty, keeping
    // just the sample count.
    status = other.status;
    mean = other.mean;
    variance = other.variance;
    broken = other.broken;
    return *this;
}

VxLine::~VxLine()
{
    freeBlock();
    freeSamples();
}

void VxLine::freeBlock()
{
    // A borrowed block lies inside the store and was not allocated by itself, so the line gives
    // back its reference instead of freeing the pointer.
    if (blockStore) {
        blockStore->release();
        blockStore = nullptr;
    } else {
        std::free(compressedData);
    }
    compressedData = nullptr;
    compressedLength = 0;
    blockId = 0;
    extremesKnown = false;
}

void VxLine::freeSamples()
{
    std::free(samples);
    samples = nullptr;
    spanFirst = 0;
    spanCount = 0;
}

// Trims zeros from both ends but keeps those between: 0 0 5 0 7 0 gives spanFirst 2 and spanCount
// 3. A line of zeros keeps an empty span at 0.
bool VxLine::keepSpanOf(const uint16_t* full)
{
    uint32_t first = 0, end = sampleCount;
    while (first < end && full[first] == 0)
        ++first;
    while (end > first && full[end - 1] == 0)
        --end;
    uint16_t* kept = allocSamples(end - first);
    if (!kept)
        return false;
    if (end > first)
        std::memcpy(kept, full + first, size_t(end - first) * 2);
    // The old samples go only after the new ones are allocated and copied, so a failure leaves the
    // line unchanged, and `full` may even point into the old array.
    std::free(samples);
    samples = kept;
    spanFirst = end > first ? first : 0;
    spanCount = end - first;
    return true;
}

// Replaces the span by an array of all sampleCount samples, so pointers from an earlier spanData
// no longer hold when it had to grow.
bool VxLine::widen()
{
    if (!samples)
        return false;
    if (spanFirst == 0 && spanCount == sampleCount)
        return true;
    uint16_t* full = allocSamples(sampleCount);
    if (!full)
        return false;
    std::memset(full, 0, size_t(sampleCount) * 2);
    // The sample count can be changed apart from the span, so the copy is cut to fit: a span of 20
    // from sample 10 in a line of 15 copies 5.
    const uint32_t kept = spanFirst < sampleCount ? std::min(spanCount, sampleCount - spanFirst) : 0;
    if (kept)
        std::memcpy(full + spanFirst, samples, size_t(kept) * 2);
    std::free(samples);
    samples = full;
    spanFirst = 0;
    spanCount = sampleCount;
    return true;
}

// Does nothing, yet answers true, when the line holds no plain samples or source is null; a
// compressed or empty line must be made raw first.
bool VxLine::setSamples(const uint16_t* source)
{
    if (samples && source)
        return keepSpanOf(source);
    return true;
}

// Not const because a block that fails to inflate empties the line; `out` must have room for
// sampleCount samples.
bool VxLine::readSamples(uint16_t* out)
{
    if (status == LineCompressed)
        return inflateBlock(out);
    if (!samples)
        return false;
    std::memset(out, 0, size_t(sampleCount) * 2);
    const uint32_t kept = spanFirst < sampleCount ? std::min(spanCount, sampleCount - spanFirst) : 0;
    if (kept)
        std::memcpy(out + spanFirst, samples, size_t(kept) * 2);
    return true;
}

// Writes no member: a failure neither releases the line nor marks it broken, and the extremes are
// not noted. That is what lets it run on a const line.
bool VxLine::inflateCopy(uint16_t* out) const
{
    if (status != LineCompressed)
        return false;
    if (!LineInflater::forThisThread().inflate(compressedData, compressedLength, out, size_t(sampleCount) * 2))
        return false;
    toFileOrder(out, sampleCount);
    return true;
}

VxLine* VxLine::compress()
{
    // The block is still there, so only the samples go. Changes made to them in this state are
    // lost here.
    if (status == LineDecompressed) {
        freeSamples();
        status = LineCompressed;
        return this;
    }
    if (status != LineRaw)
        return this;

    // The block holds every sample, the zeros outside the span too.
    const size_t plainBytes = size_t(sampleCount) * 2;
    const uint16_t* input = samples;
    // A little-endian host with a full span deflates straight from samples. Otherwise a full copy
    // is built in scratch, so the line's own samples are never byte-swapped; readSamples takes its
    // plain branch here, as the status is raw.
    if (std::endian::native == std::endian::big || spanFirst != 0 || spanCount != sampleCount) {
        uint16_t* full = lineScratch(sampleCount);
        readSamples(full);
        toFileOrder(full, sampleCount);
        input = full;
    }
    size_t produced = 0;
    uint8_t* out = deflateFlushedBlock(input, plainBytes, produced);
    // On failure the line stays raw with its samples intact; decompress and write test the status
    // afterwards to notice this.
    if (!out)
        return this;
    // Cuts the output down to the bytes produced. When realloc fails the old memory is still ours,
    // hence the free below.
    uint8_t* block = static_cast<uint8_t*>(std::realloc(out, produced ? produced : 1));
    if (!block) {
        std::free(out);
        return this;
    }
    freeBlock();
    compressedData = block;
    compressedLength = static_cast<uint32_t>(produced);
    blockId = freshBlockId();
    // Only now, since the deflate input may have been this very array.
    freeSamples();
    status = LineCompressed;
    return this;
}

// Takes over `buffer` and frees it on every path; the samples never go into it, so null will do.
bool VxLine::decompress(uint16_t* buffer)
{
    if (status == LineEmpty) {
        std::free(buffer);
        return false;
    }
    if (status == LineDecompressed) {
        std::free(buffer);
        return true;
    }
    // A raw line has no block, so one is made first and then inflated again, leaving the line with
    // both forms.
    if (status == LineRaw) {
        compress();
        if (status != LineCompressed) {
            std::free(buffer);
            return false;
        }
    }
    // LineCompressed: the block is inflated whole, and its span kept.
    std::free(buffer);
    uint16_t* full = lineScratch(sampleCount);
    // A bad block leaves the line empty and broken, whereas a failure to get memory for the span
    // below leaves it compressed and usable.
    if (!inflateBlock(full))
        return false;
    if (!keepSpanOf(full))
        return false;
    status = LineDecompressed;
    return true;
}

bool VxLine::inflateBlock(uint16_t* target)
{
    if (!LineInflater::forThisThread().inflate(compressedData, compressedLength, target, size_t(sampleCount) * 2)) {
        std::cerr << "VxLine::decompress ==> corrupt or short compressed line ("
                  << compressedLength << " bytes for " << sampleCount << " samples)" << std::endl;
        // Must come before broken is set, because release clears that flag.
        release();
        broken = true;
        return false;
    }
    toFileOrder(target, sampleCount);
    // Taken after the byte order is put right, as the extremes are of host values.
    extremesOf(target, sampleCount, blockLowest, blockHighest);
    extremesKnown = true;
    return true;
}

// The old block is freed before the copy, so `data` must not point into this line's own block. The
// bytes are not checked here; a bad block shows at its first inflate.
bool VxLine::copyBlock(const uint8_t* data, uint32_t length, double m, double v)
{
    release();
    if (length == 1)
        return true;
    uint8_t* block = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    if (!block)
        return false;
    std::memcpy(block, data, length);
    compressedData = block;
    compressedLength = length;
    blockId = freshBlockId();
    mean = m;
    variance = v;
    status = LineCompressed;
    return true;
}

void VxLine::borrowBlock(SharedLineBuffer* store, const uint8_t* data, uint32_t length, double m, double v)
{
    release();
    if (length == 1)
        return;
    store->retain();
    blockStore = store;
    // Borrowed blocks are only ever read.
    compressedData = const_cast<uint8_t*>(data);
    compressedLength = length;
    blockId = freshBlockId();
    mean = m;
    variance = v;
    status = LineCompressed;
}

bool VxLine::makeRaw()
{
    switch (status) {
    case LineEmpty:
        // No samples held: every one reads as zero.
        samples = allocSamples(0);
        if (!samples)
            return false;
        status = LineRaw;
        return true;
    case LineCompressed:
        // The fall through then drops the block, leaving the samples as the only form.
        if (!decompress(nullptr))
            return false;
        [[fallthrough]];
    case LineDecompressed:
        freeBlock();
        status = LineRaw;
        return true;
    default:
        return true;
    }
}

// Widens first, so the caller gets every sample and not just the span. The array comes from malloc
// and is to be freed with std::free.
uint16_t* VxLine::takeSamples()
{
    if (status != LineDecompressed)
        return nullptr;
    if (!widen())
        return nullptr;
    uint16_t* out = samples;
    samples = nullptr;
    spanFirst = 0;
    spanCount = 0;
    status = LineCompressed;
    return out;
}

void VxLine::dropSamples()
{
    // A raw line is left alone, as its samples are its only copy.
    if (status != LineDecompressed)
        return;
    freeSamples();
    status = LineCompressed;
}

// sampleCount is kept, so an emptied line still has its length and reads as that many zeros.
void VxLine::release()
{
    freeBlock();
    freeSamples();
    status = LineEmpty;
    mean = 0.0;
    variance = 0.0;
    broken = false;
}

// Keeps every step-th sample: with step 3, a line of 8 keeps samples 0, 3 and 6, or 2 and 5 with
// startAtStepEnd.
void VxLine::decimate(int step, bool startAtStepEnd)
{
    if (step < 1)
        return;
    decompress(nullptr);
    // The result of decompress is judged here: a bad block leaves the line empty, and missing
    // memory leaves no samples to widen.
    if (status == LineEmpty || !widen())
        return;
    uint32_t p = startAtStepEnd ? uint32_t(step - 1) : 0;
    uint32_t i = 0;
    while (p < sampleCount) {
        // Working in place is sound because i never passes p.
        samples[i++] = samples[p];
        p += uint32_t(step);
    }
    for (uint32_t k = i; k < sampleCount; ++k)
        samples[k] = 0;
    sampleCount = i;
    spanCount = i;
    freeBlock();
    // Raw must be set before compress; as a decompressed line it would just drop the new samples
    // instead of deflating them.
    status = LineRaw;
    compress();
}

void VxLine::sumHighBytes(int step, bool startAtStepEnd)
{
    if (step < 1)
        return;
    decompress(nullptr);
    if (status == LineEmpty || !widen())
        return;
    // Signed and 64 bits wide, as the window of step samples ending at p reaches below 0 when p
    // starts at 0; those places are skipped.
    int64_t p = startAtStepEnd ? step - 1 : 0;
    uint32_t i = 0;
    while (p < int64_t(sampleCount)) {
        unsigned high = 0;
        for (int k = 0; k < step; ++k) {
            const int64_t q = p - k;
            if (q >= 0)
                high += samples[q] >> 8;
        }
        // The high byte is the sum of the window's high bytes modulo 256, the low byte that of the
        // sample at p. With step 2 and startAtStepEnd, 0x0102 and 0x0304 give 0x0404; high bytes
        // 200 and 100 would give 44.
        samples[i++] = static_cast<uint16_t>(((high & 0xFF) << 8) | (samples[p] & 0xFF));
        p += step;
    }
    for (uint32_t k = i; k < sampleCount; ++k)
        samples[k] = 0;
    sampleCount = i;
    spanCount = i;
    freeBlock();
    status = LineRaw;
    compress();
}

void VxLine::computeStatistics()
{
    if (status != LineRaw)
        return;
    // Samples outside the span are zero, which the statistics leave out.
    const uint32_t kept = spanFirst < sampleCount ? std::min(spanCount, sampleCount - spanFirst) : 0;
    double sum = 0.0;
    uint32_t n = 0;
    for (uint32_t k = 0; k < kept; ++k) {
        // Zeros count neither in the sum nor in n: 2, 0, 4 gives mean 3 and variance 2, dividing
        // by n - 1.
        if (samples[k]) {
            sum += samples[k];
            ++n;
        }
    }
    mean = n ? sum / n : 0.0;
    double squares = 0.0;
    for (uint32_t k = 0; k < kept; ++k) {
        if (samples[k]) {
            const float d = static_cast<float>(samples[k] - mean);
            squares += static_cast<double>(d * d);
        }
    }
    variance = n > 1 ? squares / (n - 1) : squares;
}

// Checks that the block and samples held are exactly those the status calls for, and that a held
// block is not of length zero.
bool VxLine::checkConsistency(uint32_t expectedCount, bool verbose) const
{
    bool ok = true;
    switch (status) {
    case LineEmpty:
        ok = sampleCount == expectedCount && !compressedData && compressedLength == 0 && !samples;
        break;
    case LineCompressed:
        ok = sampleCount == expectedCount && compressedData && compressedLength != 0 && !samples;
        break;
    case LineDecompressed:
        ok = sampleCount == expectedCount && compressedData && compressedLength != 0 && samples;
        break;
    case LineRaw:
        ok = sampleCount == expectedCount && samples && !compressedData && compressedLength == 0;
        break;
    default:
        break;
    }
    if (!ok && verbose)
        printStatus();
    return ok;
}

void VxLine::printStatus() const
{
    std::cout << "Line Status: " << int(status) << "\n";
    std::cout << "   CompressedLineLength " << compressedLength << "\n";
    if (compressedData)
        std::cout << "   CompressedLinePtr is non zero\n";
    std::cout << "   DecompressedLineLength " << sampleCount << "\n";
    if (samples)
        std::cout << "   DecompressedLinePtr s non zero\n";
    std::cout << std::endl;
}

// The sample count must be set beforehand, as the block's length is judged against it.
// lineStatisticsPresent must match the file, or the mean's bytes would be taken for the length.
bool VxLine::read(QDataStream& stream)
{
    double m = 0.0, v = 0.0;
    if (lineStatisticsPresent)
        stream >> m >> v;
    quint32 length = 0;
    stream >> length;
    if (stream.status() != QDataStream::Ok) {
        release();
        return false;
    }
    if (length == 1) {
        release();
        char discard = 0;
        // The empty record still carries one byte, which has to be consumed for the next record to
        // start in the right place.
        if (stream.readRawData(&discard, 1) != 1) {
            stream.setStatus(QDataStream::ReadPastEnd);
            return false;
        }
        return true;
    }
    // A length the file cannot hold, or a block too small ever to inflate to
    // the line's samples, is corrupt: refuse it before allocating.
    if (!streamCanHold(stream, length) || !inflatedSizePlausible(length, uint64_t(sampleCount) * 2)) {
        release();
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    uint8_t* block = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    if (!block) {
        release();
        return false;
    }
    release();
    if (length && stream.readRawData(reinterpret_cast<char*>(block), static_cast<int>(length)) != static_cast<int>(length)) {
        std::free(block);
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    compressedData = block;
    compressedLength = length;
    blockId = freshBlockId();
    mean = m;
    variance = v;
    status = LineCompressed;
    return true;
}

void VxLine::write(QDataStream& stream)
{
    // Written whatever lineStatisticsPresent says, so reading these records back needs that flag
    // set.
    stream << mean << variance;
    if (status == LineEmpty) {
        stream << quint32(1);
        stream.writeRawData("0", 1);
        return;
    }
    // Writing a raw line therefore leaves it compressed, without its plain samples; a decompressed
    // line keeps both and its existing block is written.
    if (status == LineRaw)
        compress();
    if (status == LineRaw || !compressedData) {
        // The block could not be made: never write a record that reads back
        // as something else.
        stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    stream << quint32(compressedLength);
    stream.writeRawData(reinterpret_cast<const char*>(compressedData), static_cast<int>(compressedLength));
}
