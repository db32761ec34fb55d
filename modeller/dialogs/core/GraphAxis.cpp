#include "GraphAxis.h"

#include <cmath>

int GraphAxis::intervals() const
{
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(range) || range < step * (1.0 - 1e-9))
        return 0;
    // A range that is a whole number of steps up to rounding (a third of a
    // threshold, say) counts that whole number.
    const double n = std::floor(range / step * (1.0 + 1e-12) + 1e-9);
    return n > 1e6 ? 1000000 : int(n);
}

int GraphAxis::tickSpacing() const
{
    const int n = intervals();
    return n > 0 ? length / n : 0;
}

QStringList GraphAxis::labels() const
{
    QStringList out;
    if (tickSpacing() <= 0)
        return out;
    double value = start;
    for (int k = 0; k <= intervals(); ++k, value += step)
        out << QString::number(value, 'f', decimals);
    return out;
}
