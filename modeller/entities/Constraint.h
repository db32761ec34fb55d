#pragma once
// The drag limits that a model-tree node may carry while objects on it are
// dragged: for each of the three axes of the object's frame a flag and a
// pair of limits (upper, lower) measured along that axis, plus a per-axis
// flag and a value the manipulators are handed.

#include "core/Vector.h"

class Constraint {
public:
    Constraint() = default;
    virtual ~Constraint() = default;

    // Stores the pair of axis 0, 1 or 2 and marks the axis limited; any
    // other axis is ignored.
    void setLimits(int axis, double upper, double lower);
    // For a limited axis the pair and true; otherwise (0, 0) and false.
    bool getLimits(int axis, double& upper, double& lower) const;
    // Whether either value of the axis's pair in set 0 or 1 is not 0.
    bool hasLimit(int set, int axis) const;
    bool getAxisFlag(int axis) const;
    double getValue() const { return value; }
    Vector getVector() const { return vector; }

private:
    struct Pair {
        double upper = 0.0;
        double lower = 0.0;
    };
    bool limited[3] = {false, false, false};
    Pair sets[3][2] = {};  // per axis: the first and the second pair
    bool axisFlags[3] = {false, false, false};
    double value = 0.0;
    Vector vector;
};
