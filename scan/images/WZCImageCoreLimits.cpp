// Range and intensity limiting, header values, the scanner pose in the header
// and the angle geometry of raw samples and pixels.
#include "WZCImageCore.h"

#include "NumericLimits.h"

#include "scan/formats/LargeBuffer.h"
#include "scan/support/ScanStatusCode.h"
#include "core/BuildFlavour.h"
#include "core/fit/ParallelBlocks.h"
#include "core/MatrixStack.h"
#include "core/NativePath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <span>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

void prepareLimitMask(ImageMask* mask)
{
    if (!mask)
        return;
    mask->setAll(1);
    if (mask->isVisible())
        mask->toggleVisible();
}

// The lines go to threads in blocks of 32. A block's verdicts are gathered
// line by line (each line's samples read in order) into one 32-bit word a
// row, bit k for the block's k-th line; a row's word then covers at most two
// words of a mask, which neighbouring blocks share, so it is applied with an
// atomic AND per mask word.
constexpr int linesPerBlock = 32;

// The verdicts of a band: a sample at or above highFrom goes to mask `one`,
// else one below lowBelow to mask `two` (65536 for either: never).
struct Band {
    uint32_t highFrom = 65536;
    uint32_t lowBelow = 0;
};

// The band of samples u whose value u * scale / divisor (integer division)
// lies above `most` or below `least`.
Band bandOf(uint64_t most, uint64_t least, uint64_t scale, uint64_t divisor)
{
    constexpr uint64_t never = 65536;
    Band band;
    // v > most, that is u * scale >= (most + 1) * divisor.
    if (most < never * scale)
        band.highFrom = uint32_t(std::min(never, ((most + 1) * divisor + scale - 1) / scale));
    // v < least, that is u * scale < least * divisor.
    band.lowBelow = uint32_t(least >= never * scale ? never : std::min(never, (least * divisor + scale - 1) / scale));
    return band;
}

// The band of a range image whose samples scale to millimetres by one
// ratio for every pixel.
Band rangeBandOf(uint64_t farthest, uint64_t nearest, int modelCode, int type, bool fine, bool modelling)
{
    uint64_t scale = 1, divisor = 1;
    if (modelCode == 1005 && fine && (type == 1 || type == 2)) {
        scale = type == 1 ? 8 : 16;
        divisor = 5;
    } else if (modelCode != 1005 && type == -1 && !modelling) {
        scale = 16;
        divisor = 5;
    }
    return bandOf(farthest, nearest, scale, divisor);
}

Band intensityBandOf(int most, int least)
{
    return {uint32_t(std::clamp<int64_t>(int64_t(most) + 1, 0, 65536)), uint32_t(std::clamp<int64_t>(least, 0, 65536))};
}

void bandVerdicts(const uint16_t* samples, int count, int rows, uint32_t bit, Band band, uint32_t* one, uint32_t* two)
{
    const uint32_t high = band.highFrom, low = band.lowBelow;
    auto mark = [&](int j, uint32_t u) {
        const uint32_t above = u >= high;
        const uint32_t below = (u < low) & (above ^ 1u);
        one[j] |= bit & (0u - above);
        two[j] |= bit & (0u - below);
    };
    int j = 0;
#ifdef __SSE2__
    // Eight rows at a time: the samples and limits are compared as signed
    // words with their top bits flipped; a limit of 65536 is never reached.
    if (count >= 8) {
        const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
        const __m128i highAt = _mm_set1_epi16(int16_t(uint16_t(std::min<uint32_t>(high, 65535)) ^ 0x8000));
        const __m128i lowAt = _mm_set1_epi16(int16_t(uint16_t(std::min<uint32_t>(low, 65535)) ^ 0x8000));
        const __m128i highNever = _mm_set1_epi16(high >= 65536 ? -1 : 0);
        const __m128i lowAlways = _mm_set1_epi16(low >= 65536 ? -1 : 0);
        const __m128i bits = _mm_set1_epi32(int32_t(bit));
        auto orInto = [&](uint32_t* words, __m128i mask16) {
            const __m128i first = _mm_and_si128(_mm_unpacklo_epi16(mask16, mask16), bits);
            const __m128i second = _mm_and_si128(_mm_unpackhi_epi16(mask16, mask16), bits);
            __m128i* at = reinterpret_cast<__m128i*>(words);
            _mm_storeu_si128(at, _mm_or_si128(_mm_loadu_si128(at), first));
            _mm_storeu_si128(at + 1, _mm_or_si128(_mm_loadu_si128(at + 1), second));
        };
        for (; j + 8 <= count; j += 8) {
            const __m128i u = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + j)), flip);
            const __m128i belowHigh = _mm_or_si128(_mm_cmplt_epi16(u, highAt), highNever);
            const __m128i belowLow = _mm_or_si128(_mm_cmplt_epi16(u, lowAt), lowAlways);
            orInto(one + j, _mm_andnot_si128(belowHigh, _mm_set1_epi16(-1)));
            orInto(two + j, _mm_and_si128(belowLow, belowHigh));
        }
    }
#endif
    for (; j < count; ++j)
        mark(j, samples[j]);
    // Rows past the line's own samples read as 0.
    for (; j < rows; ++j)
        mark(j, 0);
}

// Clears in `mask`, whose words the calling thread took before the workers
// began (taking them marks the mask changed, a write of the mask's own), the
// bits a block gathered: row j's word covers the columns [from, from + 32).
void applyVerdicts(const ImageMask* mask, uint32_t* words, const uint32_t* verdicts, int rows, int from)
{
    if (!mask || !words || from >= mask->getWidth())
        return;
    const uint64_t width = uint64_t(mask->getWidth()), wordCount = uint64_t(mask->getWordCount());
    const int inside = std::min(linesPerBlock, mask->getWidth() - from);
    const uint32_t columns = inside >= 32 ? ~0u : ~(~0u >> inside);
    auto clear = [&](uint64_t k, uint32_t bits) {
        if (bits && k < wordCount) {
            std::atomic_ref<uint32_t> word(words[k]);
            word.fetch_and(~bits, std::memory_order_relaxed);
        }
    };
    const int height = std::min(rows, mask->getHeight());
    for (int j = 0; j < height; ++j) {
        const uint32_t bits = verdicts[j] & columns;
        if (!bits)
            continue;
        const uint64_t first = uint64_t(j) * width + uint64_t(from);
        const uint32_t shift = uint32_t(first & 31);
        clear(first >> 5, bits >> shift);
        if (shift)
            clear((first >> 5) + 1, bits << (32 - shift));
    }
}

// The verdict every row of a compressed line gets when the least and the
// greatest sample it inflates to (rows past its samples read as 0) fall in
// one part of the band: 0 none, 1 to mask `one`, 2 to mask `two`; -1 when
// that is not known or the line crosses a limit, so its samples are read.
int wholeLineVerdict(const VxLine& line, int rows, Band band)
{
    uint16_t lowest = 0, highest = 0;
    if (!line.blockExtremes(lowest, highest))
        return -1;
    if (line.getSampleCount() < uint32_t(rows))
        lowest = 0;
    if (lowest >= band.highFrom)
        return 1;
    if (highest < band.highFrom && highest < band.lowBelow)
        return 2;
    if (highest < band.highFrom && lowest >= band.lowBelow)
        return 0;
    return -1;
}

// The verdicts over every pixel of the lines [first, last) that hold data,
// clearing a pixel in mask `one` or `two`. lineVerdicts(i, samples, count,
// bit, one, two) sets `bit` in one[j] or two[j] for each row j of line i.
// An unpacked image is read straight from its lines' samples, in blocks of
// lines on the fitting workers; the pixels of a packed image share lines,
// which the pixel reader inflates on first use, so those are read on the
// calling thread through judge(i, j, sample), which answers 1 or 2 to clear
// the pixel in `one` or `two`. With a band (the verdicts depend on the
// sample alone), a compressed line whose extremes are known from an earlier
// inflate and lie on one side of each limit is judged whole, not inflated.
template <class Judge, class LineVerdicts>
struct LinePass {
    VxImage& image;
    int rows, first, last;
    ImageMask* one;
    ImageMask* two;
    const Band* band;
    Judge judge;
    LineVerdicts lineVerdicts;
    // Where set, each block's two arrays of row words (one's, then two's)
    // are kept here at 2 * rows * block words instead of being applied...
    uint32_t* keep = nullptr;
    // ... or applied from here, as gathered earlier, without reading a line.
    const uint32_t* kept = nullptr;
    // Where set, every such line from the first that the pass inflates
    // keeps its samples (beside its block) for the readers that come next.
    int keepInflatedEvery = 0;
    // The masks' words, taken on the calling thread by takeWords.
    uint32_t* oneWords = nullptr;
    uint32_t* twoWords = nullptr;

    void takeWords()
    {
        oneWords = one ? one->getWords() : nullptr;
        twoWords = two ? two->getWords() : nullptr;
    }

    bool packed() const { return image.getPackX() != 1 || image.getPackY() != 1; }
    int blocks() const
    {
        return rows <= 0 || last <= first || packed() ? 0 : (last - first + linesPerBlock - 1) / linesPerBlock;
    }

    void judgePacked()
    {
        if (rows <= 0 || !packed())
            return;
        for (int i = first; i < last; ++i) {
            const VxLine* line = image.getLine(i);
            if (!line || line->getStatus() == VxLine::LineEmpty)
                continue;
            for (int j = 0; j < rows; ++j) {
                const int verdict = judge(i, j, image.getPixel(i, j));
                if (verdict)
                    (verdict == 1 ? one : two)->clearPixel(j, i);
            }
        }
    }

    void judgeBlock(int b)
    {
        const int from = first + b * linesPerBlock, to = std::min(last, from + linesPerBlock);
        if (kept) {
            const uint32_t* words = kept + 2 * size_t(rows) * size_t(b);
            applyVerdicts(one, oneWords, words, rows, from);
            applyVerdicts(two, twoWords, words + rows, rows, from);
            return;
        }
        // One pair of rows' words per thread, kept between blocks.
        thread_local std::vector<uint32_t> verdicts;
        uint32_t* toOne = nullptr;
        if (keep) {
            toOne = keep + 2 * size_t(rows) * size_t(b);
            std::fill(toOne, toOne + 2 * size_t(rows), 0u);
        } else {
            verdicts.assign(2 * size_t(rows), 0u);
            toOne = verdicts.data();
        }
        uint32_t* toTwo = toOne + rows;
        // A line's samples are read into the thread's scratch: a compressed
        // line stays compressed, so the pass keeps nothing of the grid.
        thread_local std::vector<uint16_t> samples;
        for (int i = from; i < to; ++i) {
            VxLine* line = image.getLine(i);
            if (!line || line->getStatus() == VxLine::LineEmpty)
                continue;  // no data: the line is left alone
            const uint32_t bit = 0x80000000u >> (i - from);
            if (const int whole = band ? wholeLineVerdict(*line, rows, *band) : -1; whole >= 0) {
                if (whole)
                    for (uint32_t& word : std::span(whole == 1 ? toOne : toTwo, size_t(rows)))
                        word |= bit;
                continue;
            }
            if (keepInflatedEvery > 0 && i % keepInflatedEvery == 0 && line->getStatus() == VxLine::LineCompressed)
                line->decompress(nullptr);
            if (samples.size() < line->getSampleCount())
                samples.resize(line->getSampleCount());
            if (!line->readSamples(samples.data()))
                continue;
            const int count = int(std::min<uint32_t>(line->getSampleCount(), uint32_t(rows)));
            lineVerdicts(i, samples.data(), count, bit, toOne, toTwo);
        }
        if (keep)
            return;
        applyVerdicts(one, oneWords, toOne, rows, from);
        applyVerdicts(two, twoWords, toTwo, rows, from);
    }
};

template <class Judge, class LineVerdicts>
LinePass<Judge, LineVerdicts> linePass(VxImage& image, int rows, int first, int last, ImageMask* one,
                                       ImageMask* two, const Band* band, Judge judge, LineVerdicts lineVerdicts)
{
    return {image, rows, first, last, one, two, band, judge, lineVerdicts, nullptr, nullptr, 0, nullptr, nullptr};
}

// Runs the passes, the blocks of all of them in one call to the workers:
// the threads meet once, however many images are limited. `spareThreads`
// of the usual count are left to other work of the caller's.
template <class... Passes>
void runPasses(int spareThreads, Passes&... passes)
{
    (passes.judgePacked(), ...);
    (passes.takeWords(), ...);
    const int counts[] = {passes.blocks()...};
    int total = 0;
    for (const int n : counts)
        total += n;
    auto block = [&](int b) {
        int k = 0;
        // The pass that holds block b, and b within it.
        auto tryPass = [&](auto& pass) {
            if (k < 0)
                return;
            if (b < counts[k]) {
                pass.judgeBlock(b);
                k = -1;
                return;
            }
            b -= counts[k++];
        };
        (tryPass(passes), ...);
    };
    if (total <= 1) {
        for (int b = 0; b < total; ++b)
            block(b);
        return;
    }
    // As many threads as the loader inflates with: this pass inflates
    // every line the load left compressed.
    const int threads = std::max(1, int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u)) - spareThreads);
    using Block = decltype(block);
    parallelblocks::runBlocks(
        total, threads, [](void* context, int b) { (*static_cast<Block*>(context))(b); }, &block);
}

}  // namespace

// One image's verdicts gathered ahead: the band and the grid they were
// judged for, and each block's two arrays of row words.
struct WZCImageCore::GatheredLimits {
    struct FreeWords {
        void operator()(uint32_t* words) const { largeFree(words); }
    };
    struct Image {
        bool wanted = false;
        Band band;
        int rows = 0, lines = 0;
        // Eleven megabytes an image for a scan of 10000 lines of 4400 rows,
        // filled by the workers: a large buffer (often the last load's),
        // cleared in bands on the workers rather than faulted in and zeroed
        // by the loading thread while the load waits.
        std::unique_ptr<uint32_t[], FreeWords> words;
    };
    Image intensity, range;
    std::thread worker;
};

void WZCImageCore::GatheredLimitsDeleter::operator()(GatheredLimits* gathered) const
{
    if (gathered && gathered->worker.joinable())
        gathered->worker.join();
    delete gathered;
}

void WZCImageCore::dropLimitsAhead()
{
    limitsRequestedSet = false;
    gatheredLimits.reset();
}

void WZCImageCore::finishLimitsAhead()
{
    if (gatheredLimits && gatheredLimits->worker.joinable())
        gatheredLimits->worker.join();
}

void WZCImageCore::startLimitsAhead(bool wholeLoad)
{
    gatheredLimits.reset();
    if (!limitsRequestedSet || !wholeLoad || sizeY <= 0)
        return;
    // The limits as setLimits will take them.
    const LimitsAhead& asked = limitsRequested;
    int nearest = asked.rangeNear, farthest = asked.rangeFar;
    int least = asked.intensityLow, most = asked.intensityHigh;
    if (findParameter(15050)) {
        nearest = getHeaderInt(15050, asked.rangeNear);
        farthest = getHeaderInt(15051, asked.rangeFar);
    }
    if (findParameter(15052)) {
        most = getHeaderInt(15052, asked.intensityHigh);
        least = getHeaderInt(15053, asked.intensityLow);
    }
    std::unique_ptr<GatheredLimits, GatheredLimitsDeleter> gathered;
    try {
        gathered.reset(new GatheredLimits);
        auto prepare = [&](GatheredLimits::Image& image, VxImage& lines, bool wanted, Band band) {
            if (!wanted || lines.getSizeX() <= 0 || lines.getPackX() != 1 || lines.getPackY() != 1)
                return;
            image.band = band;
            image.rows = sizeY;
            image.lines = lines.getSizeX();
            const size_t blocks = size_t((image.lines + linesPerBlock - 1) / linesPerBlock);
            image.words.reset(static_cast<uint32_t*>(largeAllocateZeroed(blocks * 2 * size_t(image.rows) * 4)));
            if (!image.words)
                throw std::bad_alloc();
            image.wanted = true;
        };
        prepare(gathered->intensity, intensityImage, ClipOptions::intensityLimitOn != 0, intensityBandOf(most, least));
        // Where long-range masks may add to the samples pixel by pixel, the
        // range waits for the masks.
        const bool fine = hasFineRange();
        if (!(scannerModelCode == 1005 && !fine))
            prepare(gathered->range, rangeImage, ClipOptions::rangeLimitOn != 0,
                    rangeBandOf(uint64_t(farthest), uint64_t(std::max(0, nearest)), scannerModelCode, scannerType,
                                fine, buildFlavour() == BuildFlavour::ModellingProgram));
        if (!gathered->intensity.wanted && !gathered->range.wanted)
            return;
        GatheredLimits* into = gathered.get();
        VxImage* intensityLines = &intensityImage;
        VxImage* rangeLines = &rangeImage;
        const int keepEvery = asked.keepInflatedEvery;
        gathered->worker = std::thread([into, intensityLines, rangeLines, keepEvery] {
            auto passOf = [keepEvery](GatheredLimits::Image& image, VxImage& lines) {
                const Band* band = &image.band;
                const int rows = image.rows;
                auto pass = linePass(
                    lines, rows, 0, image.wanted ? image.lines : 0, nullptr, nullptr, band,
                    [](int, int, uint16_t) { return 0; },
                    [band, rows](int, const uint16_t* samples, int count, uint32_t bit, uint32_t* one, uint32_t* two) {
                        bandVerdicts(samples, count, rows, bit, *band, one, two);
                    });
                pass.keep = image.words.get();
                pass.keepInflatedEvery = keepEvery;
                return pass;
            };
            auto intensityPass = passOf(into->intensity, *intensityLines);
            auto rangePass = passOf(into->range, *rangeLines);
            // One thread is left to the load, which reads on meanwhile.
            runPasses(1, intensityPass, rangePass);
        });
    } catch (const std::exception&) {
        // No memory or no thread: the limiting reads the lines itself.
        return;
    }
    gatheredLimits = std::move(gathered);
}

void WZCImageCore::limitRangeIntensity(uint8_t limitRange, int limitIntensity, uint8_t showProgress)
{
    int steps = 25;
    int columnsPerStep = sizeX / 25;
    if (columnsPerStep == 0) {
        steps = sizeX;
        columnsPerStep = 1;
    }
    auto begin = [&](const char* text) {
        bool shown = false;
        if (showProgress && scanHooks.progressBegin)
            shown = scanHooks.progressBegin(text, steps, 0) == 0;
        return shown;
    };
    // The lines go in the progress steps' blocks, each block split across
    // threads, so the progress hooks run on the calling thread only.
    auto inSteps = [&](int lineCount, auto&& judgeSpan) {
        if (!scanHooks.progressStep) {
            judgeSpan(0, lineCount);
            return;
        }
        for (int first = 0; first < lineCount; first += columnsPerStep) {
            if (scanHooks.progressStep)
                scanHooks.progressStep(first / columnsPerStep, steps, 0);
            judgeSpan(first, std::min(lineCount, first + columnsPerStep));
        }
    };
    auto end = [&](bool shown) {
        if (shown && scanHooks.progressEnd)
            scanHooks.progressEnd();
    };
    const bool intensity = (limitIntensity & 0xFF) != 0, range = limitRange != 0;
    if (!intensity && !range)
        return;

    // Intensity: m > most goes high, else m < least low.
    ImageMask* low = intensity ? getImageMask(TooLowMask, false) : nullptr;
    ImageMask* high = intensity ? getImageMask(TooHighMask, false) : nullptr;
    const int most = ClipOptions::intensityMax, least = ClipOptions::intensityMin;
    const Band intensityBand = intensityBandOf(most, least);
    auto intensityPass = [&](int first, int last) {
        return linePass(
            intensityImage, sizeY, first, last, high, low, &intensityBand,
            [&](int, int, uint16_t m) { return int(m) > most ? 1 : int(m) < least ? 2
                                                                                  : 0; },
            [&](int, const uint16_t* samples, int count, uint32_t bit, uint32_t* one, uint32_t* two) {
                bandVerdicts(samples, count, sizeY, bit, intensityBand, one, two);
            });
    };

    // Range. The modelling program's build reads Alder ranges as stored.
    ImageMask* nearMask = range ? getImageMask(TooNearMask, false) : nullptr;
    ImageMask* farMask = range ? getImageMask(TooFarMask, false) : nullptr;
    const bool modelling = buildFlavour() == BuildFlavour::ModellingProgram;
    const bool fine = hasFineRange();
    const uint64_t farthest = uint64_t(ClipOptions::rangeMax);
    const uint64_t nearest = uint64_t(std::max(0, ClipOptions::rangeMin));
    auto judgeRange = [&](int i, int j, uint16_t u) {
        uint64_t v = u;
        if (scannerModelCode == 1005) {
            if (fine)
                v = scannerType == 1 ? v * 8 / 5 : scannerType == 2 ? v * 16 / 5
                                                                    : v;
            else
                v = v + 65536ull * uint64_t(longRangeCount(j, i));
        } else if (scannerType == -1 && !modelling) {
            v = v * 16 / 5;
        }
        return v > farthest ? 1 : v < nearest ? 2
                                              : 0;
    };
    // The stored sample scales to millimetres by a fixed ratio, except
    // where long-range masks add whole counts of 65536 pixel by pixel.
    const bool perPixel = scannerModelCode == 1005 && !fine && !longRangeMasks.empty();
    const Band rangeBand = rangeBandOf(farthest, nearest, scannerModelCode, scannerType, fine, modelling);
    auto rangePass = [&](int first, int last) {
        return linePass(rangeImage, sizeY, first, last, farMask, nearMask, perPixel ? nullptr : &rangeBand,
                        judgeRange,
                        [&](int i, const uint16_t* samples, int count, uint32_t bit, uint32_t* one, uint32_t* two) {
                            if (!perPixel) {
                                bandVerdicts(samples, count, sizeY, bit, rangeBand, one, two);
                                return;
                            }
                            for (int j = 0; j < sizeY; ++j) {
                                const int verdict = judgeRange(i, j, j < count ? samples[j] : uint16_t(0));
                                one[j] |= verdict == 1 ? bit : 0u;
                                two[j] |= verdict == 2 ? bit : 0u;
                            }
                        });
    };
    auto storeIntensityLimits = [&] {
        setHeaderParameter(15052, int32_t(ClipOptions::intensityMax));
        setHeaderParameter(15053, int32_t(ClipOptions::intensityMin));
    };
    auto storeRangeLimits = [&] {
        setHeaderParameter(15050, int32_t(ClipOptions::rangeMin));
        setHeaderParameter(15051, int32_t(ClipOptions::rangeMax));
    };

    if (!(showProgress && (scanHooks.progressBegin || scanHooks.progressStep))) {
        // Nothing to show: both images' lines go to the threads in one
        // call, which balances them better than one call per image or per
        // step. The display table reads neither image's limit masks, so it
        // is built once after both.
        prepareLimitMask(low);
        prepareLimitMask(high);
        prepareLimitMask(nearMask);
        prepareLimitMask(farMask);
        auto intensityLines = intensityPass(0, intensity ? intensityImage.getSizeX() : 0);
        auto rangeLines = rangePass(0, range ? rangeImage.getSizeX() : 0);
        // Verdicts the load gathered by these very limits on these lines
        // are applied as they are.
        finishLimitsAhead();
        auto gatheredFor = [&](GatheredLimits::Image& image, VxImage& lines, const Band& band) -> const uint32_t* {
            const bool same = image.wanted && image.rows == sizeY && image.lines == lines.getSizeX() &&
                              lines.getPackX() == 1 && lines.getPackY() == 1 &&
                              image.band.highFrom == band.highFrom && image.band.lowBelow == band.lowBelow;
            return same ? image.words.get() : nullptr;
        };
        if (gatheredLimits) {
            if (intensity)
                intensityLines.kept = gatheredFor(gatheredLimits->intensity, intensityImage, intensityBand);
            if (range && !perPixel)
                rangeLines.kept = gatheredFor(gatheredLimits->range, rangeImage, rangeBand);
        }
        runPasses(0, intensityLines, rangeLines);
        gatheredLimits.reset();
        if (intensity)
            storeIntensityLimits();
        if (range)
            storeRangeLimits();
        buildDisplayLookupTable();
        return;
    }
    if (intensity) {
        const bool shown = begin("Limiting Intensity ...");
        prepareLimitMask(low);
        prepareLimitMask(high);
        inSteps(intensityImage.getSizeX(), [&](int first, int last) {
            auto lines = intensityPass(first, last);
            runPasses(0, lines);
        });
        storeIntensityLimits();
        buildDisplayLookupTable();
        end(shown);
    }
    if (range) {
        const bool shown = begin("Limiting Range ...");
        prepareLimitMask(nearMask);
        prepareLimitMask(farMask);
        inSteps(rangeImage.getSizeX(), [&](int first, int last) {
            auto lines = rangePass(first, last);
            runPasses(0, lines);
        });
        storeRangeLimits();
        buildDisplayLookupTable();
        end(shown);
    }
}

void WZCImageCore::applyScannerPose(bool recompute)
{
    if (getHeaderType(320) == 0)
        return;
    double m[12];
    for (int k = 0; k < 12; ++k) {
        const int key = 320 + k;
        const double fallback = (key == 320 || key == 325 || key == 330) ? 1.0 : 0.0;
        m[k] = getHeaderDouble(key, fallback);
    }
    const double rotation[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    double r[3];
    mat2rotvec(rotation, r);
    const Vector position(m[3], m[7], m[11]);
    const Vector rotationVector(r[0], r[1], r[2]);
    const Vector orientation = -rotationVector;
    if (vectorLength(position) > 0.001 || vectorLength(orientation) > 0.0001)
        setScannerPose(position, orientation, recompute);
}

bool WZCImageCore::storeScannerPose()
{
    const double r[3] = {scannerOrientation.x, scannerOrientation.y, scannerOrientation.z};
    double rotation[9];
    rotvec2mat(r, rotation);
    const double m[12] = {rotation[0], rotation[1], rotation[2], scannerPosition.x,
                          rotation[3], rotation[4], rotation[5], scannerPosition.y,
                          rotation[6], rotation[7], rotation[8], scannerPosition.z};
    bool ok = true;
    for (int k = 0; k < 12; ++k)
        ok = setHeaderParameter(320 + k, m[k]) && ok;
    for (int k = 332; k <= 334; ++k)
        ok = setHeaderParameter(k, 0.0) && ok;
    ok = setHeaderParameter(335, 1.0) && ok;
    return ok;
}

double WZCImageCore::elevationOffsetFromTable() const
{
    const int entries = getHeaderInt(15100, 0) / 3;
    for (int i = 0; i < entries; ++i) {
        const double speed = getHeaderDouble(15101 + 3 * i, -1e9);
        const int key = 15102 + 3 * i;
        const int bank = getHeaderType(key) == 8 ? toInt32(getHeaderDouble(key, 0.0)) : getHeaderInt(key, 0);
        if (std::fabs(speed - elevationVelocity) <= 0.001 && bank == filterBankValue)
            return getHeaderDouble(15103 + 3 * i, 0.0) * 180.0 / M_PI;
    }
    return 0.0;
}

double WZCImageCore::lineRangeCorrection(int line) const
{
    if (headerValue428 == 0.0)
        return (double(headerValue425) - double(headerValue410)) / 1000.0;
    const int half = sizeX / 2;
    const int i = line < half ? line : line - half;
    return (double(headerValue425) - (headerValue428 + headerValue427 * i)) / 1000.0;
}

uint64_t WZCImageCore::freshElevationCacheStamp()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

namespace {
// The elevation counts of one column summed row by row so far, for the scan
// whose stamp it holds.
struct ElevationColumnCache {
    uint64_t stamp = 0;
    int32_t column = -1;
    int32_t rows = 0;
    std::vector<int32_t> counts;
};
}  // namespace

bool WZCImageCore::elevationCountAt(int column, int row, int32_t& count)
{
    if (column < 0 || size_t(column) >= encoders.size() || row < 0 || row > sizeY)
        return false;
    // A scan's points are read on several threads at once: each thread
    // sums the column it reads in a cache of its own.
    thread_local ElevationColumnCache cache;
    if (cache.stamp != elevationCacheStamp || column != cache.column || cache.counts.size() != size_t(sizeY) + 1) {
        cache.stamp = elevationCacheStamp;
        cache.column = column;
        cache.rows = 0;
        cache.counts.assign(size_t(sizeY) + 1, 0);
        cache.counts[0] = encoders[size_t(column)].w1;
    }
    const bool backHalfOnly = sizeX < rowsPerRevolution / 2 && elevationCountsPerRevolution / 2 < getHeaderInt(61, 0);
    const bool subtract = (column < sizeX / 2 || oneSidedScan > 0) && !backHalfOnly;
    while (cache.rows < row) {
        const int i = cache.rows;
        const int64_t delta = encoderImage.getPixel(column, i) / 256;
        cache.counts[size_t(i) + 1] = toInt32(double(int64_t(cache.counts[size_t(i)]) + (subtract ? -delta : delta)));
        ++cache.rows;
    }
    count = cache.counts[size_t(row)];
    return true;
}

bool WZCImageCore::interpolatePoint(float a, float r, double& elevation, double& azimuth)
{
    const double c = elevationCountsPerRevolution, s = rowStepValue, full = azimuthCountsPerRevolution;
    if (c == 0 || s == 0 || full == 0)
        return false;
    const bool twoSided = oneSidedScan <= 0;
    const int column = int(a);
    if (column < 0 || size_t(column) >= encoders.size())
        return false;
    if (hasEncoderImage()) {
        int32_t e = 0;
        elevationCountAt(column, toInt32(r), e);
        elevation = e / c * 2 * M_PI;
        const double fraction = (r - std::trunc(r)) / (c / s) * 2 * M_PI;
        elevation += (a < sizeX / 2 || !twoSided) ? -fraction : fraction;
        const int low = encoderImage.getPixel(column, toInt32(r)) & 0xFF;
        azimuth = ((low + encoders[size_t(column)].w2) + (a - column) * std::fabs(azimuthCountsPerLine)) / full * 2 * M_PI;
    } else {
        const bool front = a < sizeX / 2;
        double rr = r;
        if (front || !twoSided) {
            rr += 1;
            elevation = M_PI - rr / (c / s) * 2 * M_PI;
        } else {
            elevation = M_PI + rr / (c / s) * 2 * M_PI;
        }
        double p;
        if (a < intensityImage.getSizeX() / 2)
            p = c / 2 - 1 - s * rr;
        else
            p = twoSided ? c / 2 + s * rr : c / 2 - 1 - s * rr;
        double d = std::fabs(azimuthCountsPerLine);
        if (columnDecimation > 1)
            d /= columnDecimation;
        azimuth = (encoders[size_t(column)].w2 + p / c * d + (a - column) * d) / full * 2 * M_PI;
    }
    azimuth = std::fmod(azimuth, 2 * M_PI);
    if (azimuth < 0)
        azimuth += 2 * M_PI;
    return true;
}

double WZCImageCore::beamHeight(int sample)
{
    const double c = elevationCountsPerRevolution, s = rowStepValue;
    if (scannerModelCode == 1005) {
        if (c == 0 || s == 0)
            return 0.0;
        const double x = M_PI - sample / (c / s) * 2 * M_PI;
        double az = 0, el = 0;
        correctModelAngles(0, x, 1, az, el);
        float point[3];
        anglesToPoint(az, el, 1, point);
        return point[2];
    }
    if (scannerModelCode == 0 || scannerModelCode == 1) {
        const double q = double(elevationDegreesPerCount) * s;
        const double rho = q != 0 ? (elevationOffset / q - std::floor(elevationOffset / q)) * q : 0.0;
        ensurePrepared(rho);
        return beamPoint(0, c / 2 - sample * s - 1, rho, 1.0).z;
    }
    return 0.0;
}

int WZCImageCore::correctModelAngles(double alpha, double epsilon, double b, double& alphaOut, double& epsilonOut) const
{
    const double* e = modelTable;
    const double rem = remainderElevationOffset;
    auto T1 = [&](double x) { return e[4] + 2 * rem + e[5] * std::cos(x) + e[6] * std::sin(3 * x + e[7]); };
    auto T2 = [&](double x) {
        for (int guard = 0; guard < 240 && (std::fabs(std::sin(x)) < 0.001 || std::fabs(std::tan(x)) < 0.001); ++guard)
            x += 1.5 * M_PI / 180;
        return e[0] / std::sin(x) + e[1] / std::tan(x) + e[2] * std::sin(4 * x + e[3]);
    };
    auto T3 = [&](double x) { return e[13] * std::sin(2 * x + e[14]) + e[15]; };
    auto T4 = [&](double x) {
        return e[8] * std::sin(2 * M_PI * e[9] + x) + e[11] * std::sin(2 * M_PI * e[12] + 3 * x) + e[10];
    };
    auto T5base = [&](double x) { return e[18] * std::sin(x + e[19]) + e[20]; };
    auto T5 = [&](double x) {
        if (x <= M_PI)
            return T5base(x);
        if (x < 2 * M_PI)
            return -T5base(2 * M_PI - x);
        return 0.0;
    };
    auto P = [&](double v) { return e[21] * std::pow(std::max(v, 0.25), e[22]) + e[23]; };
    auto Q = [&](double v) { return e[24] * std::pow(std::max(v, 0.75), e[25]) + e[26]; };
    double a2, e2;
    if (epsilon < M_PI) {
        const double c = std::fabs(std::sin(epsilon));
        const double d = P(b * c), ee = Q(b * c);
        e2 = epsilon + ee / 2 + T1(epsilon + ee / 2) / 2;
        a2 = alpha - d / 2 + T2(e2) / 2;
        e2 += T3(a2) / 2;
        a2 += T4(a2) / 2;
    } else {
        const double c = std::fabs(std::cos(M_PI / 2 - (2 * M_PI - epsilon)));
        const double d = P(b * c), ee = Q(b * c);
        e2 = epsilon + ee / 2 + T1(2 * M_PI - (epsilon + ee / 2)) / 2;
        a2 = alpha + d / 2 - T2(2 * M_PI - e2) / 2;
        if (a2 < M_PI) {
            e2 += T3(a2 + M_PI) / 2;
            a2 -= T4(a2 + M_PI) / 2;
        } else {
            e2 += T3(a2 - M_PI) / 2;
            a2 -= T4(a2 - M_PI) / 2;
        }
    }
    e2 += T5(e2);
    alphaOut = a2;
    epsilonOut = e2;
    return 1;
}

int WZCImageCore::anglesToPoint(double alpha, double epsilon, double r, float* point) const
{
    if (alpha > M_PI) {
        alpha = 2 * M_PI - alpha;
        epsilon = epsilon > M_PI ? epsilon - M_PI : epsilon + M_PI;
    }
    double x, y, z;
    sphericalToPoint(r, scannerModelCode == 1005 ? alpha - M_PI / 2 : alpha + M_PI / 2, epsilon, x, y, z);
    point[0] = float(x);
    point[1] = float(y);
    point[2] = float(z);
    return 1;
}

bool WZCImageCore::sphericalToPoint(double r, double theta, double phi, double& x, double& y, double& z)
{
    x = r * std::cos(theta) * std::sin(phi);
    y = r * std::cos(theta) * std::cos(phi);
    z = r * std::sin(theta);
    return true;
}

WZSpline* WZCImageCore::buildIntensitySpline()
{
    if (calibrationSpline)
        return calibrationSpline.get();
    const int knots = std::max(15, getHeaderInt(50, 0) / 1000 + 1);
    // 2000 knots cover 2 km of range; a header asking for more is not a
    // scanner's, and its table would not be worth the memory.
    if (knots > 2000)
        return nullptr;
    auto spline = std::make_unique<WZSpline>();
    spline->splineKey = getHeaderInt(429, 0);
    spline->splineScale = getHeaderDouble(701, 0.0);
    if (spline->splineScale == 0.0)
        return nullptr;
    spline->splineScale = 1.0 / spline->splineScale;
    const int n = std::min(32, getHeaderInt(702, 0));
    if (n <= 0)
        return nullptr;
    std::vector<Vector> points;
    for (int i = 0; i < n; ++i) {
        if (getHeaderType(710 + i) == 0)
            return nullptr;
        int32_t a = 0, b = 0;
        getHeaderIntPair(710 + i, a, b);
        points.emplace_back(a, b, 0.0);
    }
    if (!spline->build(points.data(), n, knots * 100))
        return nullptr;
    calibrationSpline = std::move(spline);
    return calibrationSpline.get();
}

uint16_t WZCImageCore::calibrateIntensity(uint16_t value, const WZSpline& spline, double range)
{
    const double f = spline.lookup(int(range / 10));
    double x = value;
    if (f > 0)
        x /= f;
    x *= spline.splineScale;
    if (x < 0)
        x = 0;
    x *= 10000000.0;
    if (std::isnan(x))
        return 0;
    return x > 65535.0 ? 65535 : uint16_t(x);
}

bool WZCImageCore::pixelToRawSample(int a, int b, int& line, int& sample) const
{
    const int l4 = (getHeaderInt(4, 0) / 4) * 4;
    const double q = double(elevationDegreesPerCount) * rowStepValue;
    const int s = toInt32(double(getHeaderInt(2, 0) / 2) - (q != 0 ? std::trunc(elevationOffset / q) : 0.0));
    line = l4 != 0 ? a % l4 : a;
    sample = a < l4 ? s - b - 1 : s + b;
    return true;
}

bool WZCImageCore::openConsoleLog(const std::string& fileName)
{
    const std::string full = nativePath(getPath().substr(0, getPath().find_last_of("\\/") + 1) + fileName);
    std::fflush(stdout);
    FILE* file = std::fopen(full.c_str(), "w");
    if (!file) {
        statusCode = ScanCannotWrite;
        tell(scanStatusText(ScanCannotWrite), ScanMessageInformation);
        return false;
    }
    if (savedStdout < 0)
        savedStdout = dup(fileno(stdout));
    dup2(fileno(file), fileno(stdout));
    std::fclose(file);
    return true;
}

bool WZCImageCore::closeConsoleLog()
{
    if (savedStdout < 0)
        return false;
    std::fflush(stdout);
    dup2(savedStdout, fileno(stdout));
    close(savedStdout);
    savedStdout = -1;
    return true;
}

bool WZCImageCore::isWindowed() const
{
    return getHeaderInt(61, 0) != 0 && getHeaderInt(62, 0) != 19999;
}

int WZCImageCore::firstMeasuredRow(int backHalf)
{
    ImageMask* mask = findMask(PartialMask);
    if (!isWindowed() || !mask)
        return -1;
    const int column = backHalf == 1 ? sizeX / 2 : 0;
    for (int row = 0; row < sizeY; ++row)
        if (mask->testPixel(row, column))
            return row;
    return 0;
}

int WZCImageCore::lastMeasuredRow(int backHalf)
{
    ImageMask* mask = findMask(PartialMask);
    if (!isWindowed() || !mask)
        return -1;
    const int column = backHalf == 1 ? sizeX / 2 : 0;
    for (int row = sizeY - 1; row >= 0; --row)
        if (mask->testPixel(row, column))
            return row;
    return 0;
}
