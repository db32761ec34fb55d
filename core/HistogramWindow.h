#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// The values at two fractions (e.g. 0.01 and 0.99) of a histogram's count:
// the window a contrast stretch maps onto the full grey range. Empty
// histogram: {0, 0}.
inline std::pair<std::size_t, std::size_t> histogramWindow(const std::vector<uint64_t>& counts, double lowFraction,
                                                           double highFraction)
{
    uint64_t total = 0;
    for (const uint64_t c : counts)
        total += c;
    if (total == 0)
        return {0, 0};
    const auto valueAt = [&](double fraction) {
        const auto wanted = static_cast<uint64_t>(fraction * static_cast<double>(total));
        uint64_t seen = 0;
        for (std::size_t v = 0; v < counts.size(); ++v) {
            seen += counts[v];
            if (seen > wanted)
                return v;
        }
        return counts.size() - 1;
    };
    return {valueAt(lowFraction), valueAt(highFraction)};
}
