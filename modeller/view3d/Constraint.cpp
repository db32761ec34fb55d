/*
 * Stores each axis's limits as given and orders them only on reading: limits 5 and -2 come back
 * from getLimits as minimum -2 and maximum 5.
 */
#include "Constraint.h"

#include <algorithm>

void Constraint::setAxisLimits(int axis, double first, double second)
{
    if (axis < 0 || axis > 2)
        return;
    axes_[axis] = Axis{true, first, second};
}

bool Constraint::isAxisLimited(int set, int axis) const
{
    if (set != 0 || axis < 0 || axis > 2)
        return false;
    // An axis set to 0 and 0 is not limited here, though getLimits still reports it as
    // constrained.
    return !(axes_[axis].first == 0.0 && axes_[axis].second == 0.0);
}

void Constraint::getLimits(int axis, double& minimum, double& maximum, bool& constrained) const
{
    if (axis < 0 || axis > 2) {
        minimum = maximum = 0.0;
        constrained = false;
        return;
    }
    const Axis& a = axes_[axis];
    minimum = std::min(a.first, a.second);
    maximum = std::max(a.first, a.second);
    constrained = a.constrained;
}
