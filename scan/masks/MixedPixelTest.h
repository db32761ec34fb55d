#pragma once

#include <cmath>

// The neighbour test of mixed-pixel masking: a sample is steep against a
// neighbour when the slope between their ranges exceeds the threshold.
struct MixedPixelTest {
    int kind = 2;
    double slope = 5.0;
    double cosine[3] = {0, 0, 0};
    double sine[3] = {0, 0, 0};
    double centre = 0.0;
    double neighbour = 0.0;
    double threshold = 0.0;

    // Classes: 0 between lines, 1 between rows, 2 diagonal.
    int test(int angleClass)
    {
        const double a = centre, b = neighbour;
        if (a == 0.0 || b == 0.0)
            return 0;
        if (a < b)
            slope = (b - a * cosine[angleClass]) / (a * sine[angleClass]);
        else if (a > b)
            slope = (a - b * cosine[angleClass]) / (b * sine[angleClass]);
        else
            slope = 0.0;
        return std::fabs(slope) > threshold ? 1 : 0;
    }
};
