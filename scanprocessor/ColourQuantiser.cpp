/*
 * Reduces a picture to an indexed one of at most 256 colours, chosen in Lab space. quantiseImage
 * turns each pixel into a cell of a 256 x 64 x 64 histogram, selectColours cuts the filled part of
 * it into boxes and averages each into a palette colour, and mapCells replaces the cells by the
 * index of the nearest colour. compactPalette then drops unused and doubled entries. The counts
 * array is first the histogram and, once prepareInverseMap has cleared it, the table of nearest
 * colours, so the steps must run in that order.
 */
#include "ColourQuantiser.h"

#include "ProcessorLog.h"

#include "core/fit/ParallelBlocks.h"

#include <QImage>

#include <algorithm>
#include <atomic>
#include <memory>
#include <cmath>
#include <iostream>
#include <mutex>

namespace {

constexpr double whiteX = 0.9504492096654467, whiteY = 1.0, whiteZ = 1.0889166567405906;

// M takes linear RGB to XYZ and Minv takes it back; gamma holds the linear value of each 8-bit
// channel. Filled once under conversionOnce and only read afterwards, so threads share it without
// a lock.
struct Conversion {
    double M[3][3] = {};
    double Minv[3][3] = {};
    float gamma[256] = {};
};

Conversion conversion;
std::once_flag conversionOnce;

// Divides the cofactors by the determinant. A determinant that is zero, negative or not a number
// returns false and leaves out untouched.
bool invert3(const double m[3][3], double out[3][3])
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (!(det > 0))
        return false;
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return true;
}

void buildConversion()
{
    // Columns: the red, green and blue primaries.
    const double P[3][3] = {{0.64, 0.30, 0.15}, {0.33, 0.60, 0.06}, {0.03, 0.10, 0.79}};
    double Pinv[3][3];
    invert3(P, Pinv);
    const double white[3] = {whiteX, whiteY, whiteZ};
    // S is how much of each primary is needed to add up to white. Scaling the columns of P by it
    // makes RGB (1, 1, 1) land exactly on the white point.
    double S[3];
    for (int i = 0; i < 3; ++i)
        S[i] = Pinv[i][0] * white[0] + Pinv[i][1] * white[1] + Pinv[i][2] * white[2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            conversion.M[i][j] = P[i][j] * S[j];
    invert3(conversion.M, conversion.Minv);
    for (int c = 0; c < 256; ++c)
        conversion.gamma[c] = std::pow(float(c) / 255.0f, 2.2f);
}

// The cube root is replaced by a straight line near zero, where it is too steep. The two pieces
// meet at 0.008856, where both give about 0.206893.
double labF(double t)
{
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 0.137931;
}

// The inverse of labF; its threshold is labF's value at the point where the pieces meet.
double labG(double t)
{
    return t > 0.206893 ? t * t * t : (t - 0.137931) / 7.787;
}

// Clamps while still a double, since converting an out-of-range double to int is undefined.
int clampCell(double v)
{
    return int(std::clamp(std::floor(v), 0.0, 255.0));
}

// A progress step every `every` units, so long loops update a few hundred times.
struct Throttle {
    // A total of 1000 reports every 5th step; below 400 every step is reported. The minimum of 1
    // keeps the modulo in step from dividing by zero.
    int every;
    explicit Throttle(int total) : every(std::max(1, total / 200)) {}
    void step(int done, int total) const
    {
        if (done % every == 0 || done == total)
            processorlog::setProcessingProgressValue(done);
    }
};

}  // namespace

void initColourConversion()
{
    std::call_once(conversionOnce, buildConversion);
}

// Channels are masked to their low byte so that they stay inside the gamma table. White gives L =
// 100 with a and b about 0.
void rgbToLab(int red, int green, int blue, double& L, double& a, double& b)
{
    initColourConversion();
    const double rgb[3] = {conversion.gamma[red & 0xFF], conversion.gamma[green & 0xFF], conversion.gamma[blue & 0xFF]};
    const auto& M = conversion.M;
    const double X = M[0][0] * rgb[0] + M[0][1] * rgb[1] + M[0][2] * rgb[2];
    const double Y = M[1][0] * rgb[0] + M[1][1] * rgb[1] + M[1][2] * rgb[2];
    const double Z = M[2][0] * rgb[0] + M[2][1] * rgb[1] + M[2][2] * rgb[2];
    // The straight piece for dark colours reaches about 7.9996 at this threshold, which is why
    // labToRgb switches at an L of 7.999592.
    if (Y > 0.008856)
        L = 116 * std::cbrt(Y) - 16;
    else if (Y > 0)
        L = 903.3 * Y;
    else
        L = 0;
    a = 500 * (labF(X / whiteX) - labF(Y));
    b = 200 * (labF(Y) - labF(Z / whiteZ));
}

// The inverse of rgbToLab, with channels from 0 to 255 left unrounded for the caller to round.
void labToRgb(double L, double a, double b, double& red, double& green, double& blue)
{
    initColourConversion();
    const double fy = L > 7.999592 ? (L + 16) / 116 : L / 903.3 * 7.787 + 0.137931;
    const double X = whiteX * labG(fy + a / 500);
    const double Y = L > 7.999592 ? fy * fy * fy : L / 903.3;
    const double Z = whiteZ * labG(fy - b / 200);
    const auto& N = conversion.Minv;
    double out[3];
    for (int i = 0; i < 3; ++i) {
        // Lab can describe colours that RGB cannot. Clamping comes before the power because a
        // negative base with a fractional exponent gives NaN.
        const double c = std::clamp(N[i][0] * X + N[i][1] * Y + N[i][2] * Z, 0.0, 1.0);
        out[i] = std::pow(c, 0.45454544) * 255;
    }
    red = out[0];
    green = out[1];
    blue = out[2];
}

// Shifts and scales each axis to 0..255, rounding to nearest. White, L = 100 and a = b = 0,
// becomes 255, 119 and 136.
void labCellOf(double L, double a, double b, int& Lq, int& Aq, int& Bq)
{
    Lq = clampCell(L * 2.55 + 0.5);
    Aq = clampCell((a + 86.181) * 1.3827283 + 0.5);
    Bq = clampCell((b + 107.858) * 1.2602674 + 0.5);
}

// Packs 8 bits of L and the upper 6 bits of A and B into 20 bits. White's 255, 119 and 136 become
// 255, 29 and 34, which is cell 1046370.
uint32_t histogramCellOf(int red, int green, int blue)
{
    double L, a, b;
    rgbToLab(red, green, blue, L, a, b);
    int Lq, Aq, Bq;
    labCellOf(L, a, b, Lq, Aq, Bq);
    return (uint32_t(Lq) << 12) | (uint32_t(Aq >> 2) << 6) | uint32_t(Bq >> 2);
}

// The histogram has 2^20 counters, one for every value histogramCellOf can return. Limiting wanted
// to 256 lets a palette index fit in a byte.
ColourQuantiser::ColourQuantiser(int wantedColours)
    : wanted(std::clamp(wantedColours, 1, 256)), counts(256u * 64u * 64u, 0)
{
}

// The cells are not range-checked; they must come from histogramCellOf or be below 2^20.
void ColourQuantiser::addCells(const uint32_t* cells, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        ++counts[cells[i]];
}

// Trims the box to its occupied cells, then works out its spread, population, errors and cut
// positions. It must run again whenever the bounds change, because findBoxToSplit and
// selectColours rely on those values. c limits how far from the middle the cut of a long box may
// move.
void ColourQuantiser::shrinkBox(Box& box, int c) const
{
    auto anyL = [&](int L) {
        for (int A = box.Amin; A <= box.Amax; ++A)
            for (int B = box.Bmin; B <= box.Bmax; ++B)
                if (at(L, A, B))
                    return true;
        return false;
    };
    auto anyA = [&](int A) {
        for (int L = box.Lmin; L <= box.Lmax; ++L)
            for (int B = box.Bmin; B <= box.Bmax; ++B)
                if (at(L, A, B))
                    return true;
        return false;
    };
    auto anyB = [&](int B) {
        for (int L = box.Lmin; L <= box.Lmax; ++L)
            for (int A = box.Amin; A <= box.Amax; ++A)
                if (at(L, A, B))
                    return true;
        return false;
    };
    // Each side moves in until its outermost plane holds a count. The lambdas see the bounds by
    // reference, so every trim shortens the scans that follow. Stopping where the sides meet
    // leaves an empty box one cell wide instead of inside out.
    if (box.Lmin < box.Lmax) {
        while (box.Lmin < box.Lmax && !anyL(box.Lmin))
            ++box.Lmin;
        while (box.Lmax > box.Lmin && !anyL(box.Lmax))
            --box.Lmax;
    }
    if (box.Amin < box.Amax) {
        while (box.Amin < box.Amax && !anyA(box.Amin))
            ++box.Amin;
        while (box.Amax > box.Amin && !anyA(box.Amax))
            --box.Amax;
    }
    if (box.Bmin < box.Bmax) {
        while (box.Bmin < box.Bmax && !anyB(box.Bmin))
            ++box.Bmin;
        while (box.Bmax > box.Bmin && !anyB(box.Bmax))
            --box.Bmax;
    }
    // The axis weights are 13, 24 and 26, as in fillInverseCell; a step of A or B spans four units
    // of the 0..255 scale, hence 96 and 104. Every side counts at least one cell, so none of the
    // lengths is zero.
    const int64_t eL = 13 * int64_t(box.Lmax - box.Lmin + 1);
    const int64_t eA = 96 * int64_t(box.Amax - box.Amin + 1);
    const int64_t eB = 104 * int64_t(box.Bmax - box.Bmin + 1);
    box.spread = eL * eL + eA * eA + eB * eB;

    // Mean and errors, in 64 bits, from one pass: the sums of the counts
    // and of their coordinates and squares give each error as its direct
    // sum, sum v (m - x)^2 = m^2 sum v - 2 m sum v x + sum v x^2, exactly
    // in the 64-bit ring.
    uint64_t sum = 0, sumL = 0, sumA = 0, sumB = 0, squaresL = 0, squaresA = 0, squaresB = 0;
    for (int L = box.Lmin; L <= box.Lmax; ++L)
        for (int A = box.Amin; A <= box.Amax; ++A)
            for (int B = box.Bmin; B <= box.Bmax; ++B) {
                const uint64_t v = at(L, A, B);
                if (!v)
                    continue;
                sum += v;
                sumL += uint64_t(L) * v;
                sumA += uint64_t(A) * v;
                sumB += uint64_t(B) * v;
                squaresL += uint64_t(L * L) * v;
                squaresA += uint64_t(A * A) * v;
                squaresB += uint64_t(B * B) * v;
            }
    // An empty box keeps these means, but with all sums zero its errors are zero too, so it is
    // never chosen for a cut.
    int64_t meanL = 0, meanA = 128, meanB = 128;
    if (sum == 0) {
        std::cout << "eep." << std::endl;
    } else {
        // Half the sum is added to round to nearest. A and B are multiplied by 4 first, which
        // keeps the fraction of a cell that the mean would otherwise lose.
        meanL = int64_t((sumL + sum / 2) / sum);
        meanA = int64_t((4 * sumA + sum / 2) / sum);
        meanB = int64_t((4 * sumB + sum / 2) / sum);
    }
    // The coordinate of A and B is 4 x.
    auto error = [sum](uint64_t m, uint64_t scale, uint64_t sumOf, uint64_t squaresOf) {
        // With 3 pixels at A = 10 and 1 at A = 11 the mean is 41, and 6724 - 13448 + 6736 = 12,
        // the same as 3 * 1 + 1 * 9. The difference may pass below zero on the way; unsigned
        // wrap-around brings it back.
        return m * m * sum - 2 * m * scale * sumOf + scale * scale * squaresOf;
    };
    box.errorL = error(uint64_t(meanL), 1, sumL, squaresL);
    box.errorA = error(uint64_t(meanA), 4, sumA, squaresA);
    box.errorB = error(uint64_t(meanB), 4, sumB, squaresB);
    box.population = sum;

    // A split is the last plane that stays in the lower part. By default it lies in the middle:
    // 10..20 splits at 15.
    box.Lsplit = box.Lmin + (box.Lmax - box.Lmin + 1) / 2;
    box.Asplit = box.Amin + (box.Amax - box.Amin + 1) / 2;
    box.Bsplit = box.Bmin + (box.Bmax - box.Bmin + 1) / 2;

    const int64_t longest = std::max({eL, eA, eB});
    int64_t second;
    if (longest == eL)
        second = std::max(eA, eB);
    else if (longest == eA)
        second = std::max(eL, eB);
    else
        second = std::max(eL, eA);
    // How many times longer the longest side is than the next, rounded. Above 2 the box is cut
    // nearer its low end, taking off about one part in q rather than half.
    const int64_t ratio = (longest + second / 2) / second;
    const int64_t q = std::min<int64_t>(c + 1, ratio);
    if (q > 2) {
        int *lo, *hi, *split;
        // Picks the longest side again; on a tie B goes before the others and A before L.
        if (eB >= eL && eB >= eA) {
            lo = &box.Bmin, hi = &box.Bmax, split = &box.Bsplit;
        } else if (eA < eL) {
            lo = &box.Lmin, hi = &box.Lmax, split = &box.Lsplit;
        } else {
            lo = &box.Amin, hi = &box.Amax, split = &box.Asplit;
        }
        // With q = 4, a side of 10..50 is cut at 10 + 42 / 4 = 20 instead of the middle, 30.
        const int64_t moved = *lo + (q / 2 + *hi - *lo) / q;
        if (moved < *hi)
            *split = int(moved);
    }
    // The upper part starts one plane after the split, so a split on the last plane would leave it
    // empty. A side of 5..6 first gets 6 and is put back to 5.
    if (box.Lsplit == box.Lmax)
        box.Lsplit = box.Lmin;
    if (box.Asplit == box.Amax)
        box.Asplit = box.Amin;
    if (box.Bsplit == box.Bmax)
        box.Bsplit = box.Bmin;
}

// Finds the box and axis with the largest error, weighted by the squares of 13, 24 and 26. The
// strict comparison gives ties to the earlier box, and within a box to L, then A. Sides one cell
// long cannot be cut; if nothing can, the result is -1 and axis is left unset.
int ColourQuantiser::findBoxToSplit(int k, char& axis) const
{
    // With 16 colours or fewer, lightness counts extra in the first two cuts, by about 2.66 and
    // then 1.33, so that a small palette separates light from dark early.
    const double w = (wanted > 16 || k > 2) ? 1.0 : (3 - k) / 0.7518796749870864;
    double best = 0;
    int chosen = -1;
    for (int i = 0; i < k; ++i) {
        const Box& b = boxList[std::size_t(i)];
        if (b.spread == 0)
            continue;
        if (b.Lmin<b.Lmax&& double(b.errorL) * 169 * w> best) {
            best = double(b.errorL) * 169 * w;
            chosen = i;
            axis = 'L';
        }
        if (b.Amin<b.Amax&& double(b.errorA) * 576> best) {
            best = double(b.errorA) * 576;
            chosen = i;
            axis = 'A';
        }
        if (b.Bmin<b.Bmax&& double(b.errorB) * 676> best) {
            best = double(b.errorB) * 676;
            chosen = i;
            axis = 'B';
        }
    }
    return chosen;
}

// Averages the cells weighted by their counts and converts the mean back to RGB. An empty box
// gives a default colour.
QuantiserColour ColourQuantiser::boxColour(const Box& box) const
{
    double sum = 0, sumL = 0, sumA = 0, sumB = 0;
    for (int L = box.Lmin; L <= box.Lmax; ++L)
        for (int A = box.Amin; A <= box.Amax; ++A)
            for (int B = box.Bmin; B <= box.Bmax; ++B) {
                const double v = at(L, A, B);
                sum += v;
                sumL += L * v;
                sumA += A * v;
                sumB += B * v;
            }
    if (sum == 0)
        return {};
    const double L = (sumL / sum) / 2.55;
    // The 6-bit coordinate is stretched from 0..63 to 0..255 before the scaling of labCellOf is
    // undone.
    const double a = (sumA / sum) * 255 / 63 / 1.3827283 - 86.181;
    const double b = (sumB / sum) * 255 / 63 / 1.2602674 - 107.858;
    double r, g, bl;
    labToRgb(L, a, b, r, g, bl);
    auto channel = [](double v) { return int(std::floor(std::clamp(v, 0.0, 255.0) + 0.5)); };
    return {channel(r), channel(g), channel(bl)};
}

void ColourQuantiser::selectColours()
{
    // Sized for all boxes in advance, so the references old and created in the loop are never
    // invalidated by growth.
    boxList.assign(std::size_t(wanted), Box{});
    shrinkBox(boxList[0], 256);
    int k = 1;
    int splits = 0;
    while (k < wanted) {
        processorlog::setProcessingProgressValue(k);
        char axis = 0;
        const int i = findBoxToSplit(k, axis);
        // No box can be cut any further, so the palette ends up smaller than wanted, as for a
        // picture that fills only a few cells.
        if (i < 0)
            break;
        Box& old = boxList[std::size_t(i)];
        Box& created = boxList[std::size_t(k)];
        // The copy must be taken before either half is trimmed. A box with L 0..100 and a split at
        // 40 becomes 0..40 in its old place and 41..100 in the new one.
        created = old;
        if (axis == 'L') {
            created.Lmin = old.Lsplit + 1;
            old.Lmax = old.Lsplit;
        } else if (axis == 'A') {
            created.Amin = old.Asplit + 1;
            old.Amax = old.Asplit;
        } else {
            created.Bmin = old.Bsplit + 1;
            old.Bmax = old.Bsplit;
        }
        ++splits;
        // The limit falls with each cut, so late cuts are forced towards the middle while early
        // ones may slice a thin end off a long box.
        shrinkBox(old, 255 - splits);
        shrinkBox(created, 255 - splits);
        ++k;
    }
    boxList.resize(std::size_t(k));
    colours.clear();
    for (const Box& box : boxList)
        colours.push_back(boxColour(box));
    // Orders the palette from bright to dark by weighted luminance; colours of equal brightness
    // keep the order of their boxes.
    std::stable_sort(colours.begin(), colours.end(), [](const QuantiserColour& x, const QuantiserColour& y) {
        return 0.2126 * x.red + 0.7152 * x.green + 0.0722 * x.blue > 0.2126 * y.red + 0.7152 * y.green + 0.0722 * y.blue;
    });
}

// Clears the histogram, so it must follow selectColours. From here on a count of 0 means the cell
// has not been looked up, and any other value is a palette index plus 1. The palette's own Lab
// positions are worked out once for the searches.
void ColourQuantiser::prepareInverseMap()
{
    std::fill(counts.begin(), counts.end(), 0u);
    uses.assign(colours.size(), 0);
    cellL.resize(colours.size());
    cellA.resize(colours.size());
    cellB.resize(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        double L, a, b;
        rgbToLab(colours[i].red, colours[i].green, colours[i].blue, L, a, b);
        labCellOf(L, a, b, cellL[i], cellA[i], cellB[i]);
    }
}

// Searches the whole palette for the smallest weighted squared distance, the lower index winning a
// tie. It writes nothing but the cell's own entry, which lets mapCells run it for different cells
// in parallel.
void ColourQuantiser::fillInverseCell(uint32_t cell)
{
    // A and B are compared on the 0..255 scale at the middle of their four-unit step: 29 stands
    // for 118.
    const int64_t Lq = cell >> 12, Ar = 4 * ((cell >> 6) & 63) + 2, Br = 4 * (cell & 63) + 2;
    int64_t best = -1;
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const int64_t dL = 13 * (Lq - cellL[i]), dA = 24 * (Ar - cellA[i]), dB = 26 * (Br - cellB[i]);
        const int64_t d = dL * dL + dA * dA + dB * dB;
        if (best < 0 || d < best) {
            best = d;
            chosen = i;
        }
    }
    counts[cell] = uint32_t(chosen + 1);
}

// Looks up a single cell, searching on first use and counting the use. It changes shared entries
// without a lock, so calls on one object must not overlap.
int ColourQuantiser::mapCell(uint32_t cell)
{
    if (colours.empty())
        return 0;
    if (counts[cell] == 0)
        fillInverseCell(cell);
    const int index = int(counts[cell]) - 1;
    ++uses[std::size_t(index)];
    return index;
}

// Overwrites each cell in place with its palette index, so the caller's cells are gone afterwards.
// An empty palette turns them all into 0 and counts no uses.
void ColourQuantiser::mapCells(uint32_t* cells, std::size_t count, int threads)
{
    if (colours.empty()) {
        std::fill(cells, cells + count, 0u);
        return;
    }
    // The cells met, marked from the pixels' blocks, then their entries
    // (each a search of the palette that depends on its cell alone) in
    // parts of the list, then every pixel's index, each block counting its
    // own uses. Cells already filled keep their entries.
    constexpr std::size_t pixelsPerBlock = std::size_t(1) << 16;
    // Rounds up so that a partly filled last block is included: 70000 pixels make 2 blocks.
    const int pixelBlocks = int((count + pixelsPerBlock - 1) / pixelsPerBlock);
    std::unique_ptr<std::atomic<uint8_t>[]> met(new std::atomic<uint8_t>[counts.size()]());
    struct Context {
        ColourQuantiser* quantiser;
        uint32_t* cells;
        std::size_t count;
        std::atomic<uint8_t>* met;
        std::vector<uint32_t> list;
        std::vector<std::vector<uint64_t>> blockUses;
    } context{this, cells, count, met.get(), {}, {}};
    parallelblocks::runBlocksOnAnyThreads(
        pixelBlocks, threads,
        [](void* c, int block) {
            Context& x = *static_cast<Context*>(c);
            const std::size_t first = std::size_t(block) * pixelsPerBlock,
                              end = std::min(x.count, first + pixelsPerBlock);
            for (std::size_t i = first; i < end; ++i) {
                // Blocks may meet the same cell, hence the atomic. Relaxed order is enough because
                // a flag only goes from 0 to 1, and testing first avoids needless writes to memory
                // the threads share.
                std::atomic<uint8_t>& flag = x.met[x.cells[i]];
                if (flag.load(std::memory_order_relaxed) == 0)
                    flag.store(1, std::memory_order_relaxed);
            }
        },
        &context);
    // Lists each cell once, so no two blocks of the next pass write the same entry.
    for (std::size_t cell = 0; cell < counts.size(); ++cell)
        if (met[cell].load(std::memory_order_relaxed) != 0 && counts[cell] == 0)
            context.list.push_back(uint32_t(cell));
    constexpr std::size_t cellsPerBlock = 1024;
    parallelblocks::runBlocksOnAnyThreads(
        int((context.list.size() + cellsPerBlock - 1) / cellsPerBlock), threads,
        [](void* c, int block) {
            Context& x = *static_cast<Context*>(c);
            const std::size_t first = std::size_t(block) * cellsPerBlock,
                              end = std::min(x.list.size(), first + cellsPerBlock);
            for (std::size_t i = first; i < end; ++i)
                x.quantiser->fillInverseCell(x.list[i]);
        },
        &context);
    context.blockUses.assign(std::size_t(pixelBlocks), std::vector<uint64_t>(colours.size(), 0));
    parallelblocks::runBlocksOnAnyThreads(
        pixelBlocks, threads,
        [](void* c, int block) {
            Context& x = *static_cast<Context*>(c);
            const std::vector<uint32_t>& entries = x.quantiser->counts;
            std::vector<uint64_t>& used = x.blockUses[std::size_t(block)];
            const std::size_t first = std::size_t(block) * pixelsPerBlock,
                              end = std::min(x.count, first + pixelsPerBlock);
            for (std::size_t i = first; i < end; ++i) {
                // The pass before has filled every cell that occurs, so the entry is at least 1
                // and the subtraction cannot wrap.
                const uint32_t index = entries[x.cells[i]] - 1;
                ++used[index];
                x.cells[i] = index;
            }
        },
        &context);
    for (const std::vector<uint64_t>& used : context.blockUses)
        for (std::size_t i = 0; i < used.size(); ++i)
            uses[i] += used[i];
}

// Removes unused colours, merges equal ones and puts the most used first; table gives the new
// index for each old one. Colours R, G, R with counts 5, 3, 4 become R, G with counts 9, 3 and the
// table 0, 1, 0. Returns the number of colours left.
int compactPalette(std::vector<QuantiserColour>& colours, std::vector<uint64_t>& counts, std::vector<int>& table)
{
    const std::size_t n = colours.size();
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < n; ++i)
        if (counts[i] > 0)
            kept.push_back(i);
    // Where each old entry goes: itself, or the entry its colour merged into.
    std::vector<std::size_t> target(n);
    for (std::size_t i = 0; i < n; ++i)
        target[i] = i;
    for (std::size_t ki = 0; ki < kept.size(); ++ki)
        for (std::size_t kj = 0; kj < ki; ++kj) {
            const std::size_t i = kept[ki], j = kept[kj];
            const QuantiserColour &a = colours[i], &b = colours[j];
            // Entries already merged away have a count of 0 and are skipped, so no count is added
            // twice.
            if (a.red == b.red && a.green == b.green && a.blue == b.blue && counts[i] > 0 && counts[j] > 0) {
                counts[i] += counts[j];
                counts[j] = 0;
                // Entries that merged into j earlier must follow it to i, or they would point to a
                // colour about to be dropped.
                for (std::size_t e = 0; e < n; ++e)
                    if (target[e] == j)
                        target[e] = i;
            }
        }
    std::vector<std::size_t> order = kept;
    // Merged entries have a count of 0 and sink to the end, where the resize to used cuts them
    // off.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return counts[x] > counts[y]; });
    std::vector<int> position(n, -1);
    for (std::size_t p = 0; p < order.size(); ++p)
        position[order[p]] = int(p);
    table.assign(n, 0);
    // An entry no pixel uses has no position and gets 0, which keeps the table valid as an index.
    for (std::size_t e = 0; e < n; ++e)
        table[e] = position[target[e]] >= 0 ? position[target[e]] : 0;
    std::vector<QuantiserColour> newColours;
    std::vector<uint64_t> newCounts;
    int used = 0;
    for (std::size_t idx : order) {
        newColours.push_back(colours[idx]);
        newCounts.push_back(counts[idx]);
        if (counts[idx] > 0)
            ++used;
    }
    colours = std::move(newColours);
    counts = std::move(newCounts);
    colours.resize(std::size_t(used));
    counts.resize(std::size_t(used));
    return used;
}

// Any method but 2, or an empty picture, returns false and leaves the image alone. On success the
// image is replaced by an 8-bit indexed one, and its transparency is lost in the conversion to
// RGB32.
bool quantiseImage(QImage& image, int method, int colourCount)
{
    if (method != 2 || image.isNull())
        return false;
    initColourConversion();
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    const int width = source.width(), height = source.height();
    ColourQuantiser quantiser(colourCount);

    // Stage 1: the cell of every pixel, column bands in parallel; the
    // cells serve the mapping of stage 3 as well.
    processorlog::setProcessingStatus("Processing colour information, stage 1");
    processorlog::resetProcessingProgress(width);
    std::vector<uint32_t> cells(std::size_t(width) * std::size_t(height));
    {
        // A picture has far fewer distinct colours than pixels, and the cell
        // of a colour (three cube roots) costs more than looking it up, so
        // each block remembers the cells of the colours it met in a small
        // direct-mapped table: the colour (24 bits) above its cell; an empty
        // slot's all-ones key matches no colour.
        struct Stage1 {
            const QImage* source;
            uint32_t* cells;
            int width, height, rowsPerBlock;
        } stage1{&source, cells.data(), width, height, 1};
        // Blocks of about 256K pixels, and two dozen at least, so that a
        // small picture still spreads over the threads.
        stage1.rowsPerBlock = std::max(1, std::min((1 << 18) / std::max(1, width), (height + 23) / 24));
        const int blocks = (height + stage1.rowsPerBlock - 1) / stage1.rowsPerBlock;
        auto body = [](void* context, int block) {
            const Stage1& s = *static_cast<const Stage1*>(context);
            constexpr int memoBits = 16;
            constexpr uint64_t empty = ~uint64_t(0);
            // Each block owns its table, so lookups need no locking.
            std::vector<uint64_t> memo(std::size_t(1) << memoBits, empty);
            const int first = block * s.rowsPerBlock, end = std::min(s.height, first + s.rowsPerBlock);
            for (int y = first; y < end; ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(s.source->constScanLine(y));
                uint32_t* out = s.cells + std::size_t(y) * std::size_t(s.width);
                for (int x = 0; x < s.width; ++x) {
                    const uint32_t key = line[x] & 0xFFFFFFu;
                    // The top 16 bits of the product choose the slot. Two colours sharing one
                    // merely evict each other, which costs a new conversion but never gives a
                    // wrong cell.
                    uint64_t& slot = memo[(key * 0x9E3779B1u) >> (32 - memoBits)];
                    if (uint32_t(slot >> 32) != key)
                        slot = (uint64_t(key) << 32) | histogramCellOf(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
                    out[x] = uint32_t(slot);
                }
            }
        };
        // At most six threads, as the picture's other jobs run beside it:
        // the process's workers when free, threads of its own otherwise.
        parallelblocks::runBlocksOnAnyThreads(blocks, 6, body, &stage1);
    }
    // Runs on this thread after the cells are computed, because the histogram counters are not
    // atomic.
    quantiser.addCells(cells.data(), cells.size());
    processorlog::setProcessingProgressValue(width);

    processorlog::setProcessingStatus("Pocessing colour information, stage 2");
    processorlog::resetProcessingProgress(256);
    quantiser.selectColours();

    processorlog::setProcessingStatus("Processing colour information, stage 3");
    processorlog::resetProcessingProgress(width);
    quantiser.prepareInverseMap();
    quantiser.mapCells(cells.data(), cells.size(), 6);
    if (!cells.empty())
        processorlog::setProcessingProgressValue(height);

    std::vector<QuantiserColour> colours = quantiser.palette();
    std::vector<uint64_t> uses = quantiser.useCounts();
    std::vector<int> table;
    const int n = compactPalette(colours, uses, table);

    QImage indexed(width, height, QImage::Format_Indexed8);
    // All 256 entries are present, with black behind the colours in use, so every byte value has a
    // colour.
    QList<QRgb> colourTable(256, qRgb(0, 0, 0));
    for (int i = 0; i < n; ++i)
        colourTable[i] = qRgba(colours[std::size_t(i)].red, colours[std::size_t(i)].green, colours[std::size_t(i)].blue, 255);
    indexed.setColorTable(colourTable);
    indexed.fill(0);
    const Throttle columnsThrottle(height);
    for (int y = 0; y < height; ++y) {
        uchar* line = indexed.scanLine(y);
        // cells now holds indices into the palette before compaction, and table turns them into
        // the final ones.
        for (int x = 0; x < width; ++x)
            line[x] = uchar(table.empty() ? 0 : table[cells[std::size_t(y) * std::size_t(width) + std::size_t(x)]]);
        columnsThrottle.step(y + 1, height);
    }
    image = indexed;
    return true;
}
