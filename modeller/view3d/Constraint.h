#pragma once
// The drag limits that a model-tree node may carry while objects on it are
// dragged: for each of the three axes a flag and two limits (the first the
// upper, the second the lower bound of the drag along that axis).

#include <array>

class Constraint {
public:
    // Sets the two limits of axis (0, 1 or 2) and marks it constrained.
    void setAxisLimits(int axis, double first, double second);
    // Whether the axis of the set (only set 0 exists) has a limit other than 0.
    bool isAxisLimited(int set, int axis) const;
    // The axis's lower and upper limit and whether it is constrained.
    void getLimits(int axis, double& minimum, double& maximum, bool& constrained) const;

private:
    struct Axis {
        bool constrained = false;
        double first = 0.0;
        double second = 0.0;
    };
    std::array<Axis, 3> axes_{};
};
