#include "PanoramaAccumulator.h"

#include "ProcessorLog.h"

#include "core/fit/ParallelBlocks.h"
#include "scan/support/ScanUtilities.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <new>
#include <numbers>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr double dreznerX[4] = {0.2675528, 1.2486494, 2.6850756, 4.525329};
constexpr double dreznerA[4] = {0.3253030, 0.4211071, 0.1334425, 0.006374323};
constexpr double inversePi = 1.0 / std::numbers::pi;
constexpr double twoPi = 2.0 * std::numbers::pi;

// The four exponentials of Drezner's method for one argument (<= 0).
void quadrantExponentials(double a, double* e)
{
    const double ap = a / std::sqrt(2.0);
    for (int i = 0; i < 4; ++i)
        e[i] = std::exp(ap * (dreznerX[i] - ap));
}

// The quadrant from the exponentials, in the order of the direct sum.
double quadrantFrom(const double* ea, const double* eb)
{
    double sum = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            sum += dreznerA[i] * dreznerA[j] * ea[i] * eb[j];
    return inversePi * sum;
}

// G from N parts of both arguments and the quadrant q: na = N(-|a|), and
// likewise for b.
double cdfFromQuadrant(double a, double na, double b, double nb, double q)
{
    if (a <= 0 && b <= 0)
        return q;
    if (a <= 0)
        return na - q;
    if (b <= 0)
        return nb - q;
    return q + 1 - na - nb;
}

// G from N and Q parts of both arguments: ea the exponentials of -|a|, and
// likewise for b.
double cdfFrom(double a, double na, const double* ea, double b, double nb, const double* eb)
{
    return cdfFromQuadrant(a, na, b, nb, quadrantFrom(ea, eb));
}

}  // namespace

double normalLowerTail(double x)
{
    if (x <= -6)
        return 0;
    const double t = 1 / (1 - 0.2316419 * x);
    return 0.3989423 * std::exp(-x * x / 2) * t *
           (0.31938153 + t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
}

double bivariateNormalLowerQuadrant(double a, double b)
{
    double ea[4], eb[4];
    quadrantExponentials(a, ea);
    quadrantExponentials(b, eb);
    return quadrantFrom(ea, eb);
}

double bivariateNormalCdf(double a, double b)
{
    const double na = normalLowerTail(-std::abs(a)), nb = normalLowerTail(-std::abs(b));
    double ea[4], eb[4];
    quadrantExponentials(-std::abs(a), ea);
    quadrantExponentials(-std::abs(b), eb);
    return cdfFrom(a, na, ea, b, nb, eb);
}

namespace {

// v % n, without the division when v already lies in [0, n).
int64_t wrapped(int64_t v, int64_t n)
{
    return v >= 0 && v < n ? v : v % n;
}

// Runs part(k) for k in [0, parts) on the process's persistent workers, or,
// while another call holds them (the converted scan beside the picture), on
// threads of this call's own rather than one after the other here.
template <class Part>
void runParts(int parts, Part&& part)
{
    using P = std::remove_reference_t<Part>;
    if (parts <= 1) {
        for (int k = 0; k < parts; ++k)
            part(k);
        return;
    }
    parallelblocks::runBlocksOnAnyThreads(
        parts, 0, [](void* c, int k) { (*static_cast<P*>(c))(k); }, &part);
}

}  // namespace

PanoramaAccumulator::PanoramaAccumulator(uint32_t rangeSubsample, float unit)
    : s(std::max<uint32_t>(1, rangeSubsample)), rangeUnit(unit)
{
    rangeRows = (H + s - 1) / s;
    rangeColumns = (W + s - 1) / s;
}

PanoramaAccumulator::~PanoramaAccumulator()
{
    release();
}

void PanoramaAccumulator::setImageSize(uint32_t rows, uint32_t columns)
{
    if (built)
        return;
    H = rows;
    W = columns;
    rowsUsed = H;
    rangeRows = (H + s - 1) / s;
    rangeColumns = (W + s - 1) / s;
}

void PanoramaAccumulator::setMaxBrushSizes(int first, int second)
{
    if (built) {
        std::cout << "You may not change the maximum brush sizes after structures have been built" << std::endl;
        return;
    }
    maxBrushFirst = std::max(1, first);
    maxBrushSecond = std::max(1, second);
    brushColumnCount = maxBrushFirst;
    brushRowCount = maxBrushSecond;
    halfBrushColumns = uint32_t((brushColumnCount - 1) / 2);
    halfBrushRows = uint32_t((brushRowCount - 1) / 2);
    inverseBrushColumns = 1.0 / brushColumnCount;
    inverseBrushRows = 1.0 / brushRowCount;
}

void PanoramaAccumulator::setPointArrays(const float* p, const uint16_t* i, const uint8_t* c)
{
    points = p;
    intensities = i;
    colours = c;
    if (i)
        intensityOnly = true;
    if (c)
        intensityOnly = false;
}

bool PanoramaAccumulator::buildStructures()
{
    // The planes always live in memory: the tile store's files would be
    // made and dropped again before the first point.
    if (W == 0 || H == 0)
        return false;
    // Each plane is zeroed on a thread of its own: at large sizes they
    // come to hundreds of megabytes, first touched as they are zeroed.
    const std::size_t cells = std::size_t(W) * H;
    std::vector<float>* const planes[] = {&weight, &intensity, &red, &green, &blue};
    const int planeCount = intensityOnly ? 2 : 5;
    std::atomic<bool> failed{false};
    runParts(planeCount + 1, [&](int k) {
        try {
            if (k < planeCount) {
                planes[k]->assign(cells, 0.0f);
                return;
            }
            kernelWeights.assign(std::size_t(maxBrushFirst) * std::size_t(maxBrushSecond), 0.0f);
            rangeGrid.assign(std::size_t(rangeRows) * rangeColumns, 65535);
            histogram.assign(65536, 0);
            table.assign(65536, 0);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    });
    if (failed) {
        // The planes alone: a block placed ahead keeps its places.
        dropPlanes();
        return false;
    }
    built = true;
    return true;
}

bool PanoramaAccumulator::preparePlanes(bool colour)
{
    if (built)
        return true;
    intensityOnly = !colour;
    return buildStructures();
}

bool PanoramaAccumulator::prepareFor(uint32_t blockPoints, bool colour)
{
    if (built)
        return true;
    if (!preparePlanes(colour))
        return false;
    const std::size_t stride = brushStride();
    const uint32_t chunk = chunkFor(blockPoints, stride);
    try {
        rowSpans.resize(chunk);
        rowBand.resize(H);
        for (ChunkWork& work : chunkWork) {
            work.placements.resize(chunk);
            work.kernels.resize(std::size_t(chunk) * stride);
        }
    } catch (const std::bad_alloc&) {
        // Left for the blocks to ask again.
    }
    return true;
}

void PanoramaAccumulator::dropColourPlanes()
{
    // Swapped out, not assigned an empty list, which would keep the planes'
    // memory (tens of megabytes each) through a grey scan's accumulation.
    for (std::vector<float>* plane : {&red, &green, &blue})
        std::vector<float>().swap(*plane);
}

std::size_t PanoramaAccumulator::brushStride() const
{
    return std::size_t(maxBrushFirst) * std::size_t(maxBrushSecond);
}

uint32_t PanoramaAccumulator::chunkFor(uint32_t count, std::size_t stride)
{
    // The points go in chunks whose brushes take several megabytes at most,
    // and a block of many points in two chunks at least: each chunk's sums
    // run beside the placing of the next, the block's last beside the next
    // block's first, so fewer chunks cost no sums run alone and save each
    // chunk's hand-over between the threads.
    const uint32_t most = uint32_t(std::clamp<std::size_t>((std::size_t(1) << 23) / stride, 2048, 1u << 19));
    return std::min(most, std::max<uint32_t>(16384, count / 2 + 1));
}

double PanoramaAccumulator::azimuthOf(double x, double y) const
{
    const double rho = std::sqrt(x * x + y * y);
    // acos(v) < pi / 2 just when v > 0, but for v so small that acos(v)
    // rounds to pi / 2: only those few ask acos.
    const double v = x / rho;
    if (v > 0 && (v >= 1e-6 || std::acos(v) < std::numbers::pi / 2))
        return std::acos(y / rho);
    return twoPi - std::acos(y / rho);
}

void PanoramaAccumulator::adaptBrush(double polar)
{
    if (maxBrushFirst <= 2 && maxBrushSecond <= 2)
        return;
    const double c = std::cos(polar);
    const double l = std::cos(c * c * c * c);
    const double k = 2 * l - 1;
    if (maxBrushFirst > 2) {
        brushColumnCount = int(maxBrushFirst - (maxBrushFirst - 2) * k);
        inverseBrushColumns = 1.0 / brushColumnCount;
        halfBrushColumns = uint32_t((brushColumnCount - 1) * 0.5);
    }
    if (maxBrushSecond > 2) {
        brushRowCount = int(maxBrushSecond - (maxBrushSecond - 2) * k);
        inverseBrushRows = 1.0 / brushRowCount;
        halfBrushRows = uint32_t((brushRowCount - 1) * 0.5);
    }
}

namespace {

// The per-corner values of one brush, sized for the largest brush.
struct BrushScratch {
    std::vector<double> cornerG, rowX, columnY, rowTail, columnTail, rowTerms, columnExp;
    // The exponentials of columns 2p and 2p + 1 (the last column twice for
    // an odd count) side by side: pair p's j-th at columnPairs[8 p + 2 j].
    std::vector<double> columnPairs;
    // The brush the column values are of: the points of a scan line often
    // share their column and its fraction.
    int columnsOf = 0;
    double columnFractionOf = 0;
    void fit(std::size_t side)
    {
        if (cornerG.size() >= side * side && rowX.size() >= side)
            return;
        columnsOf = 0;
        cornerG.assign(side * side, 0.0);
        rowX.assign(side, 0.0);
        columnY.assign(side, 0.0);
        rowTail.assign(side, 0.0);
        columnTail.assign(side, 0.0);
        rowTerms.assign(side * 16, 0.0);
        columnExp.assign(side * 4, 0.0);
        columnPairs.assign((side + 1) / 2 * 8, 0.0);
    }
};

// The R x C kernel (row n, column m at n * C + m) of a point at the given
// fractions of its cell.
void fillBrush(int R, int C, double rowFraction, double columnFraction, BrushScratch& b, float* kernel)
{
    b.fit(std::size_t(std::max(R, C)));
    // Each corner coordinate enters G through N(-|x|) and four exponentials
    // of -|x|: computed once per kernel row and column, the same values the
    // direct evaluation of every corner would compute. A row's part of each
    // of the quadrant's 16 terms (the factors multiplied first) is kept too.
    for (int n = 0; n < R; ++n) {
        const double x = (10.0 / R) * (rowFraction + n) - 5;
        b.rowX[std::size_t(n)] = x;
        b.rowTail[std::size_t(n)] = normalLowerTail(-std::abs(x));
        double e[4];
        quadrantExponentials(-std::abs(x), e);
        double* terms = &b.rowTerms[std::size_t(n) * 16];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                terms[4 * i + j] = dreznerA[i] * dreznerA[j] * e[i];
    }
    if (C != b.columnsOf || !(columnFraction == b.columnFractionOf)) {
        for (int m = 0; m < C; ++m) {
            const double y = (10.0 / C) * (columnFraction + m) - 5;
            b.columnY[std::size_t(m)] = y;
            b.columnTail[std::size_t(m)] = normalLowerTail(-std::abs(y));
            quadrantExponentials(-std::abs(y), &b.columnExp[std::size_t(m) * 4]);
        }
        for (int m0 = 0; m0 < C; m0 += 2) {
            const int m1 = std::min(m0 + 1, C - 1);
            double* pair = &b.columnPairs[std::size_t(m0) * 4];
            for (int j = 0; j < 4; ++j) {
                pair[2 * j] = b.columnExp[std::size_t(m0) * 4 + std::size_t(j)];
                pair[2 * j + 1] = b.columnExp[std::size_t(m1) * 4 + std::size_t(j)];
            }
        }
        b.columnsOf = C;
        b.columnFractionOf = columnFraction;
    }
    // The corners of a row go two columns at a time, their two sums side by
    // side (each in the order of the direct sum, a product rounded and then
    // added, as one corner alone is summed).
    const std::size_t c = std::size_t(C);
    for (int n = 0; n < R; ++n) {
        const double* t = &b.rowTerms[std::size_t(n) * 16];
        for (int m0 = 0; m0 < C; m0 += 2) {
            const int m1 = std::min(m0 + 1, C - 1);
            const double* e = &b.columnPairs[std::size_t(m0) * 4];
            double sums[2];
#ifdef __SSE2__
            __m128d sum = _mm_setzero_pd();
            for (int k = 0; k < 16; ++k)
                sum = _mm_add_pd(sum, _mm_mul_pd(_mm_set1_pd(t[k]), _mm_loadu_pd(e + 2 * (k & 3))));
            _mm_storeu_pd(sums, sum);
#else
            sums[0] = 0;
            sums[1] = 0;
            for (int k = 0; k < 16; ++k) {
                sums[0] += t[k] * e[2 * (k & 3)];
                sums[1] += t[k] * e[2 * (k & 3) + 1];
            }
#endif
            auto corner = [&](int m, double sum) {
                b.cornerG[std::size_t(n) * c + std::size_t(m)] =
                    cdfFromQuadrant(b.rowX[std::size_t(n)], b.rowTail[std::size_t(n)], b.columnY[std::size_t(m)],
                                    b.columnTail[std::size_t(m)], inversePi * sum);
            };
            corner(m0, sums[0]);
            if (m1 != m0)
                corner(m1, sums[1]);
        }
    }
    auto G = [&](int n, int m) { return b.cornerG[std::size_t(n) * std::size_t(C) + std::size_t(m)]; };
    for (int n = 0; n < R; ++n)
        for (int m = 0; m < C; ++m) {
            double w;
            if (n > 0 && m > 0)
                w = G(n, m) - G(n - 1, m) - G(n, m - 1) + G(n - 1, m - 1);
            else if (n > 0)
                w = G(n, 0) - G(n - 1, 0);
            else if (m > 0)
                w = G(0, m) - G(0, m - 1);
            else
                w = G(0, 0);
            kernel[std::size_t(n) * std::size_t(C) + std::size_t(m)] = float(w);
        }
}

}  // namespace

void PanoramaAccumulator::buildBrush(double rowFraction, double columnFraction)
{
    const int R = brushRowCount, C = brushColumnCount;
    if (kernelWeights.size() < std::size_t(R) * std::size_t(C))
        kernelWeights.assign(std::size_t(R) * std::size_t(C), 0.0f);
    BrushScratch scratch;
    fillBrush(R, C, rowFraction, columnFraction, scratch, kernelWeights.data());
}

void PanoramaAccumulator::placePoints(uint32_t first, uint32_t from, uint32_t to, Placement* placed, float* kernels,
                                      std::size_t stride)
{
    BrushScratch scratch;
    for (uint32_t i = from; i < to; ++i) {
        Placement& p = placed[i];
        p.valid = false;
        rowSpans[i] = RowSpan{};
        p.polar = -1;
        const std::size_t q = std::size_t(first) + i;
        const double x = points[3 * q];
        const double y = points[3 * q + 1];
        const double z = points[3 * q + 2];
        const double d = x * x + y * y + z * z;
        if (!(d > 0.001))
            continue;
        const double polar = std::acos(z / std::sqrt(d));
        if (!(polar >= 0 && polar <= twoPi))
            continue;
        p.polar = polar;
        if (!(x * x + y * y > 0.001))
            continue;
        const double azimuth = azimuthOf(x, y);
        if (!(azimuth >= 0 && azimuth <= twoPi))
            continue;

        // The brush shrinks towards the poles (as adaptBrush sets it).
        int C = maxBrushFirst, R = maxBrushSecond;
        uint32_t hc = halfBrushColumnsAtMost, hr = halfBrushRowsAtMost;
        if (maxBrushFirst > 2 || maxBrushSecond > 2) {
            const double c = std::cos(polar);
            const double l = std::cos(c * c * c * c);
            const double k = 2 * l - 1;
            if (maxBrushFirst > 2) {
                C = int(maxBrushFirst - (maxBrushFirst - 2) * k);
                hc = uint32_t((C - 1) * 0.5);
            }
            if (maxBrushSecond > 2) {
                R = int(maxBrushSecond - (maxBrushSecond - 2) * k);
                hr = uint32_t((R - 1) * 0.5);
            }
        }

        const double t = azimuth * 0.5 * inversePi * W;
        const double o = inversePi * polar * H;
        const double tt = std::trunc(t), ot = std::trunc(o);
        const int64_t u = wrapped(int64_t(tt), int64_t(W));
        const int64_t w = wrapped(int64_t(ot), int64_t(H));
        const double columnFraction = t - tt;
        const double rowFraction = o - ot;
        if (C % 2 == 1)
            p.firstColumn = u - int64_t(hc);
        else
            p.firstColumn = columnFraction < 0.5 ? u - int64_t(hc) - 1 : u - int64_t(hc);
        if (R % 2 == 1)
            p.firstRow = w - int64_t(hr);
        else
            p.firstRow = rowFraction < 0.5 ? w - int64_t(hr) - 1 : w - int64_t(hr);
        p.rows = R;
        p.columns = C;
        p.rangeCell = s == 1 ? std::size_t(u) * rangeRows + std::size_t(w)
                             : std::size_t(u / s) * rangeRows + std::size_t(w / s);
        p.range = std::trunc(std::sqrt(d) * 1000.0 / rangeUnit);
        fillBrush(R, C, rowFraction, columnFraction, scratch, kernels + std::size_t(i) * stride);
        p.valid = true;
        rowSpans[i] = RowSpan{int32_t(p.firstRow), int32_t(p.firstRow + R)};
    }
}

bool PanoramaAccumulator::addPoints(uint32_t count, bool moreFollow)
{
    if (!built && !buildStructures())
        return false;
    if (flattened || !points || (!intensityOnly && !colours) || (intensityOnly && !intensities))
        return false;
    if (intensityOnly != red.empty())
        return false;  // the block's kind differs from the planes built
    if (count == 0) {
        if (!moreFollow)
            settle();
        return true;
    }

    halfBrushColumnsAtMost = uint32_t((maxBrushFirst - 1) / 2);
    halfBrushRowsAtMost = uint32_t((maxBrushSecond - 1) / 2);
    const std::size_t stride = brushStride();
    const uint32_t chunk = chunkFor(count, stride);
    // The chunks placeAhead placed, for this block's count only.
    const uint32_t placed = aheadCount == count && nextWork == 0 && !pending ? aheadPlaced : 0;
    aheadCount = 0;
    aheadPlaced = 0;
    // The chunk the block before left goes first, beside this block's
    // first placing.
    const ChunkWork* before = pending;
    pending = nullptr;
    for (uint32_t first = 0; first < count; first += chunk) {
        ChunkWork& work = chunkWork[nextWork];
        if (first < placed) {
            // Placed already: its values are the block's now, and the sums
            // of the chunk before run alone.
            setChunkValues(work);
            if (before)
                sumChunk(*before, stride);
        } else if (!placeChunk(first, std::min(chunk, count - first), stride, work, before)) {
            return false;
        }
        before = &work;
        nextWork = 1 - nextWork;
    }
    if (before) {
        if (moreFollow && keepValues(chunkWork[1 - nextWork]))
            pending = before;
        else
            sumChunk(*before, stride);
    }
    return true;
}

bool PanoramaAccumulator::placeAhead(const float* blockPoints, uint32_t count)
{
    aheadCount = 0;
    aheadPlaced = 0;
    // The first block only: the chunks go into both of the works, which
    // later blocks take in turn.
    if (flattened || pending || nextWork != 0 || !blockPoints || count == 0)
        return false;
    points = blockPoints;
    halfBrushColumnsAtMost = uint32_t((maxBrushFirst - 1) / 2);
    halfBrushRowsAtMost = uint32_t((maxBrushSecond - 1) / 2);
    const std::size_t stride = brushStride();
    const uint32_t chunk = chunkFor(count, stride);
    uint32_t first = 0;
    for (int k = 0; k < 2 && first < count; ++k, first += chunk)
        if (!placeChunk(first, std::min(chunk, count - first), stride, chunkWork[k], nullptr, false))
            return false;
    aheadCount = count;
    aheadPlaced = std::min(first, count);
    return true;
}

void PanoramaAccumulator::setChunkValues(ChunkWork& work) const
{
    work.intensities = intensities ? intensities + work.first : nullptr;
    work.colours = intensityOnly || !colours ? nullptr : colours + 4 * std::size_t(work.first);
}

void PanoramaAccumulator::settle()
{
    if (!pending)
        return;
    const ChunkWork& work = *pending;
    pending = nullptr;
    sumChunk(work, brushStride());
}

void PanoramaAccumulator::sumChunk(const ChunkWork& work, std::size_t stride)
{
    runParts(work.bands + 1, [&](int k) {
        if (k == 0)
            finishChunk(work, stride);
        else
            sumBand(work, k - 1, stride);
    });
}

bool PanoramaAccumulator::keepValues(ChunkWork& work)
{
    try {
        if (work.intensities) {
            work.keptIntensities.assign(work.intensities, work.intensities + work.count);
            work.intensities = work.keptIntensities.data();
        }
        if (work.colours) {
            work.keptColours.assign(work.colours, work.colours + 4 * std::size_t(work.count));
            work.colours = work.keptColours.data();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void PanoramaAccumulator::sumBand(const ChunkWork& work, int band, std::size_t stride)
{
    const int64_t firstBand = int64_t(uint64_t(H) * uint64_t(band) / uint64_t(work.bands)),
                  endBand = int64_t(uint64_t(H) * uint64_t(band + 1) / uint64_t(work.bands));
    // The parts' lists of the band, one after the other: point order.
    for (int part = 0; part < work.parts; ++part) {
        const std::size_t list = (std::size_t(part) * std::size_t(work.bands) + std::size_t(band));
        const uint32_t* const listed = work.bandPoints.data() + list * work.partStride;
        for (uint32_t at = 0, end = work.bandCounts[list]; at < end; ++at) {
            const uint32_t i = listed[at];
            const Placement& p = work.placements[i];
            const int C = p.columns, R = p.rows;
            const float* kernel = work.kernels.data() + std::size_t(i) * stride;
            float r = 0, g = 0, b = 0;
            if (!intensityOnly) {
                r = work.colours[4 * std::size_t(i)];
                g = work.colours[4 * std::size_t(i) + 1];
                b = work.colours[4 * std::size_t(i) + 2];
            }
            const float pointIntensity = work.intensities ? float(work.intensities[i]) : 0.0f;
            // A brush clear of the edge rows reaches each of its rows once: the
            // rows of this band are a run of each column.
            if (p.firstRow >= 0 && p.firstRow + R <= int64_t(H)) {
                const int from = int(std::max<int64_t>(0, firstBand - p.firstRow)),
                          to = int(std::min<int64_t>(R, endBand - p.firstRow));
                for (int m = 0; m < C; ++m) {
                    int64_t column = wrapped(p.firstColumn + m, int64_t(W));
                    if (column < 0)
                        column += W;
                    const std::size_t base = std::size_t(column) * H + std::size_t(p.firstRow);
                    float* const cellsIntensity = intensity.data() + base;
                    float* const cellsWeight = weight.data() + base;
                    const float* const columnKernel = kernel + m;
                    if (intensityOnly) {
                        for (int n = from; n < to; ++n) {
                            const float k = columnKernel[std::size_t(n) * std::size_t(C)];
                            cellsIntensity[n] += pointIntensity * k;
                            cellsWeight[n] += k;
                        }
                    } else {
                        float* const cellsRed = red.data() + base;
                        float* const cellsGreen = green.data() + base;
                        float* const cellsBlue = blue.data() + base;
                        for (int n = from; n < to; ++n) {
                            const float k = columnKernel[std::size_t(n) * std::size_t(C)];
                            cellsIntensity[n] += pointIntensity * k;
                            cellsRed[n] += r * k;
                            cellsGreen[n] += g * k;
                            cellsBlue[n] += b * k;
                            cellsWeight[n] += k;
                        }
                    }
                }
                continue;
            }
            for (int m = 0; m < C; ++m) {
                int64_t column = wrapped(p.firstColumn + m, int64_t(W));
                if (column < 0)
                    column += W;
                const std::size_t base = std::size_t(column) * H;
                for (int n = 0; n < R; ++n) {
                    const int64_t row = std::clamp<int64_t>(p.firstRow + n, 0, int64_t(H) - 1);
                    if (row < firstBand || row >= endBand)
                        continue;
                    const std::size_t cell = base + std::size_t(row);
                    const float k = kernel[std::size_t(n) * std::size_t(C) + std::size_t(m)];
                    intensity[cell] += pointIntensity * k;
                    if (!intensityOnly) {
                        red[cell] += r * k;
                        green[cell] += g * k;
                        blue[cell] += b * k;
                    }
                    weight[cell] += k;
                }
            }
        }
    }
}

bool PanoramaAccumulator::placeChunk(uint32_t first, uint32_t count, std::size_t stride, ChunkWork& work,
                                     const ChunkWork* before, bool values)
{
    // Each point's place and brush depend on that point alone: worked out
    // on several threads. The sums into the planes then run in point order,
    // chunk after chunk, so the planes come out exactly as one pass makes
    // them.
    try {
        if (work.placements.size() < count)
            work.placements.resize(count);
        if (rowSpans.size() < count)
            rowSpans.resize(count);
        if (work.kernels.size() < std::size_t(count) * stride)
            work.kernels.resize(std::size_t(count) * stride);
    } catch (const std::bad_alloc&) {
        return false;
    }
    work.first = first;
    work.count = count;
    if (values)
        setChunkValues(work);
    // A few thousand points a part, a few parts a thread, so that a thread
    // the system holds back delays the block little.
    const int parts = int(std::clamp<uint32_t>(count / 2048, 1, 64));
    // The sums run on several threads too, each over the rows of its own
    // band: a cell still gets its terms in point order, from one thread.
    const int bands =
        count < 2048 ? 1
                     : int(std::min<uint32_t>(uint32_t(parallelblocks::threadsFor(0)), std::max<uint32_t>(1, H / 64)));
    work.bands = bands;
    // Each part lists the points it placed that each band takes, in a list
    // of its own per band, so that a band's thread is handed its own
    // points, in point order (the parts' lists one after the other),
    // rather than looking at all.
    const uint32_t partStride = (count + uint32_t(parts) - 1) / uint32_t(parts);
    work.parts = parts;
    work.partStride = partStride;
    try {
        rowBand.resize(H);
        work.bandCounts.assign(std::size_t(parts) * std::size_t(bands), 0);
        if (work.bandPoints.size() < std::size_t(parts) * std::size_t(bands) * partStride)
            work.bandPoints.resize(std::size_t(parts) * std::size_t(bands) * partStride);
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto bandStart = [&](int band) { return std::size_t(uint64_t(H) * uint64_t(band) / uint64_t(bands)); };
    for (int band = 0; band < bands; ++band)
        std::fill(rowBand.begin() + std::ptrdiff_t(bandStart(band)), rowBand.begin() + std::ptrdiff_t(bandStart(band + 1)),
                  uint16_t(band));
    // The bands a brush's rows reach, clamped onto the edge rows as its
    // sums are; none for a point not placed.
    auto bandsOf = [&](uint32_t i, int& low, int& high) {
        const RowSpan span = rowSpans[i];
        if (span.end <= span.first || span.end <= 0 || span.first >= int64_t(H))
            return false;
        low = rowBand[std::size_t(std::max<int32_t>(span.first, 0))];
        high = rowBand[std::size_t(std::min<int64_t>(span.end, int64_t(H)) - 1)];
        return true;
    };
    auto partStart = [&](int k) { return uint32_t(uint64_t(count) * uint64_t(k) / uint64_t(parts)); };
    // The chunk before's bands go first, beside the parts.
    Placement* placed = work.placements.data();
    float* kernels = work.kernels.data();
    // The chunk before's range cells and brush are finished beside them
    // too, first: the points of its placing stay until the chunk after
    // this one.
    const int sums = before ? before->bands + 1 : 0;
    runParts(sums + parts, [&](int k) {
        if (k == 0 && before) {
            finishChunk(*before, stride);
            return;
        }
        if (k < sums) {
            sumBand(*before, k - 1, stride);
            return;
        }
        k -= sums;
        const uint32_t from = partStart(k), to = partStart(k + 1);
        placePoints(first, from, to, placed, kernels, stride);
        uint32_t* const counts = &work.bandCounts[std::size_t(k) * std::size_t(bands)];
        uint32_t* const lists = work.bandPoints.data() + std::size_t(k) * std::size_t(bands) * partStride;
        int low = 0, high = -1;
        for (uint32_t i = from; i < to; ++i)
            if (bandsOf(i, low, high))
                for (int band = low; band <= high; ++band)
                    lists[std::size_t(band) * partStride + counts[band]++] = i;
    });

    return true;
}

void PanoramaAccumulator::finishChunk(const ChunkWork& work, std::size_t stride)
{
    const Placement* const placed = work.placements.data();
    const float* const kernels = work.kernels.data();
    const Placement* last = nullptr;
    for (uint32_t i = 0; i < work.count; ++i) {
        const Placement& p = placed[i];
        if (p.polar > largestPolar)
            largestPolar = p.polar;
        if (!p.valid)
            continue;
        last = &p;
        uint16_t& range = rangeGrid[p.rangeCell];
        // A range past 16 bits leaves the cell empty rather than storing a
        // wrong distance.
        if (range == 65535 && p.range >= 0 && p.range < 65535)
            range = uint16_t(p.range);
    }
    // The brush of the last point placed stays the current one, as when
    // the points are placed one by one: each weight is the one the last
    // point whose brush reached that far wrote (this chunk's points first,
    // the weights none of them reached as the chunks before left them).
    if (last) {
        adaptBrush(last->polar);
        if (kernelWeights.size() < stride)
            kernelWeights.resize(stride, 0.0f);
        std::size_t filled = 0;
        for (std::size_t i = std::size_t(last - placed) + 1; i-- > 0 && filled < stride;) {
            const Placement& p = placed[i];
            if (!p.valid)
                continue;
            const std::size_t size = std::size_t(p.rows) * std::size_t(p.columns);
            if (size <= filled)
                continue;
            const float* kernel = kernels + i * stride;
            std::copy(kernel + filled, kernel + size, kernelWeights.begin() + std::ptrdiff_t(filled));
            filled = size;
        }
    }
}

int PanoramaAccumulator::lastBrushRows(double polar) const
{
    if (maxBrushSecond <= 2)
        return brushRowCount;
    const double c = std::cos(polar);
    return int(maxBrushSecond - c * c * c * c * (maxBrushSecond - 2));
}

uint32_t PanoramaAccumulator::rowsUsedFor(double polar) const
{
    return uint32_t(std::min<double>(std::trunc(inversePi * polar * H + lastBrushRows(polar) + 1), H));
}

uint32_t PanoramaAccumulator::flatten(double& largest)
{
    settle();
    largest = largestPolar;
    if (flattened || !built)
        return 0;
    std::fill(histogram.begin(), histogram.end(), 0u);
    if (maxBrushSecond > 2)
        brushRowCount = lastBrushRows(largestPolar);
    rowsUsed = rowsUsedFor(largestPolar);

    // The cells are divided column by column, each on its own: the planes
    // come out as one pass makes them, and the parts' counts of each bin
    // add up to the one count. The progress goes from this thread, once a
    // plane is done.
    const int parts = int(std::clamp<uint32_t>(W / 64, 1, 16));
    auto partStart = [&](int k) { return uint32_t(uint64_t(W) * uint64_t(k) / uint64_t(parts)); };
    std::vector<std::vector<uint32_t>> partHistograms(std::size_t(parts > 1 ? parts : 0));
    processorlog::setProcessingStatus("Flattening Intensity Image...");
    processorlog::resetProcessingProgress(int(W));
    runParts(parts, [&](int k) {
        std::vector<uint32_t>* own = parts > 1 ? &partHistograms[std::size_t(k)] : nullptr;
        if (own)
            own->assign(histogram.size(), 0u);
        uint32_t* bins = own ? own->data() : histogram.data();
        for (uint32_t c = partStart(k), end = partStart(k + 1); c < end; ++c) {
            const std::size_t base = std::size_t(c) * H;
            for (uint32_t r = 0; r < rowsUsed; ++r) {
                const float wgt = weight[base + r];
                if (wgt > 0) {
                    float& v = intensity[base + r];
                    v /= wgt;
                    const uint16_t bin = uint16_t(std::clamp(v, 0.0f, 65535.0f));
                    if (bin != 0)
                        ++bins[bin];
                }
            }
        }
    });
    for (const std::vector<uint32_t>& part : partHistograms)
        std::transform(histogram.begin(), histogram.end(), part.begin(), histogram.begin(), std::plus<>());
    processorlog::setProcessingProgressValue(int(W));
    if (!intensityOnly) {
        processorlog::setProcessingStatus("Flattening Colour Image...");
        processorlog::resetProcessingProgress(int(W));
        runParts(parts, [&](int k) {
            for (uint32_t c = partStart(k), end = partStart(k + 1); c < end; ++c) {
                const std::size_t base = std::size_t(c) * H;
                for (uint32_t r = 0; r < rowsUsed; ++r) {
                    const float wgt = weight[base + r];
                    if (wgt > 0) {
                        red[base + r] /= wgt;
                        green[base + r] /= wgt;
                        blue[base + r] /= wgt;
                    }
                }
            }
        });
        processorlog::setProcessingProgressValue(int(W));
    }
    equaliseHistogram(histogram.data(), table.data(), 65536, 239);
    flattened = true;
    largest = largestPolar;
    return rowsUsed;
}

int PanoramaAccumulator::greyAt(uint32_t column, uint32_t row, uint8_t& grey) const
{
    if (!flattened)
        return -1;
    if (column >= W || row >= H)
        return -3;
    const float v = intensity[std::size_t(column) * H + row];
    grey = uint8_t(table[uint16_t(std::clamp(v, 0.0f, 65535.0f))] & 0xFF);
    return 2;
}

int PanoramaAccumulator::colourAt(uint32_t column, uint32_t row, uint32_t& colour) const
{
    if (!flattened)
        return -1;
    if (intensityOnly || red.empty())
        return -2;
    if (column >= W || row >= H)
        return -3;
    const std::size_t cell = std::size_t(column) * H + row;
    auto byte = [](float v) { return uint32_t(int64_t(std::clamp(v, -1.0e9f, 1.0e9f)) & 0xFF); };
    colour = 0xFF000000u + (byte(red[cell]) << 16) + (byte(green[cell]) << 8) + byte(blue[cell]);
    return 2;
}

int PanoramaAccumulator::rangeAt(uint32_t column, uint32_t row, uint16_t& range) const
{
    if (column >= W || row >= H || rangeGrid.empty()) {
        range = 65535;
        return -3;
    }
    range = rangeGrid[std::size_t(column / s) * rangeRows + row / s];
    return 1;
}

namespace {

// The array handed back to the system: assigning an empty list would keep
// its memory (tens of megabytes for a plane) until the accumulator goes.
template <class Array>
void giveBack(Array& array)
{
    Array().swap(array);
}

}  // namespace

void PanoramaAccumulator::dropPlanes()
{
    for (std::vector<float>* plane : {&intensity, &red, &green, &blue, &weight, &kernelWeights})
        giveBack(*plane);
    giveBack(rangeGrid);
    giveBack(histogram);
    giveBack(table);
    built = false;
}

void PanoramaAccumulator::release()
{
    pending = nullptr;
    aheadCount = 0;
    aheadPlaced = 0;
    dropPlanes();
    flattened = false;
    // The chunks' places and brushes go with the planes.
    for (ChunkWork& work : chunkWork)
        work = ChunkWork{};
    giveBack(rowSpans);
    giveBack(rowBand);
}
