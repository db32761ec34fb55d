/*
 * Counts the non-zero intensities in a histogram, cuts the value range into bands of similar
 * population and turns the cuts into a staircase rising to 16384. The caller's curve is then
 * sampled from that full table.
 */
#include "EqualisationCurve.h"

#include <vector>

bool buildEqualisationCurve(const uint16_t* intensities, std::size_t count, uint16_t* curve,
                            int samples)
{
    constexpr int kValues = 65536;
    std::vector<uint32_t> histogram(kValues, 0);
    int minimum = -1;
    int maximum = -1;
    uint64_t nonZero = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const uint16_t v = intensities[k];
        if (v == 0)
            continue;
        ++histogram[v];
        ++nonZero;
        if (minimum < 0 || v < minimum)
            minimum = v;
        if (v > maximum)
            maximum = v;
    }

    // The range starts at the first value seen at least twice, so a lone outlier cannot stretch
    // it. If no value repeats, the plain minimum stays.
    int lower = minimum;
    for (int v = 1; v < kValues; ++v)
        if (histogram[v] > 1) {
            lower = v;
            break;
        }
    int upper = maximum;
    for (int v = kValues - 1; v > minimum && minimum >= 0; --v)
        if (histogram[v] > 1) {
            upper = v;
            break;
        }

    uint64_t distinct = 0;
    for (int v = 1; v < kValues; ++v)
        if (histogram[v] != 0)
            ++distinct;
    // 1000 points over 50 distinct values give 20 per band. With any points the quota is at least
    // 1, so a value that doesn't occur never closes a band.
    const uint64_t quota = distinct ? nonZero / distinct : 0;

    std::vector<int> cuts;
    if (minimum >= 0) {
        uint64_t sum = 0;
        for (int v = lower; v <= upper; ++v) {
            sum += histogram[v];
            if (sum >= quota) {
                cuts.push_back(v);
                sum = 0;
            }
        }
    }

    // Four cuts give steps of 4096; the level rises at the cut value itself, so entries below the
    // first cut stay 0.
    const double step = cuts.empty() ? 1.0 : 16384.0 / double(cuts.size());
    std::vector<uint16_t> full(kValues);
    double level = 0.0;
    std::size_t next = 0;
    for (int i = 0; i < kValues; ++i) {
        // Past the last cut every further value counts as beyond it.
        if (next >= cuts.size() || i >= cuts[next]) {
            level += step;
            if (next < cuts.size())
                ++next;
        }
        if (level < 0.0)
            level = 0.0;
        // Entries past the last cut keep adding steps, and this holds them at the top level.
        if (level > 16384.0)
            level = 16384.0;
        full[std::size_t(i)] = uint16_t(level);
    }

    if (samples > 0 && curve) {
        const int stride = kValues / samples;
        for (int m = 0; m < samples; ++m)
            curve[m] = full[std::size_t(m) * std::size_t(stride) % kValues];
    }
    return true;
}
