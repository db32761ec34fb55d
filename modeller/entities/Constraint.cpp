/*
 * Stores limit pairs per axis beside a separate mark, so getLimits can tell a stored (0, 0) from
 * no limits, which hasLimit cannot.
 */
#include "Constraint.h"

namespace {
bool validAxis(int axis) { return axis >= 0 && axis <= 2; }
}  // namespace

void Constraint::setLimits(int axis, double upper, double lower)
{
    if (!validAxis(axis))
        return;
    sets[axis][0] = Pair{upper, lower};
    limited[axis] = true;
}

bool Constraint::getLimits(int axis, double& upper, double& lower) const
{
    if (!validAxis(axis) || !limited[axis]) {
        upper = lower = 0.0;
        return false;
    }
    upper = sets[axis][0].upper;
    lower = sets[axis][0].lower;
    return true;
}

bool Constraint::hasLimit(int set, int axis) const
{
    if (set < 0 || set > 1 || !validAxis(axis))
        return false;
    // The caller names the set first, but the array is indexed by axis first.
    const Pair& p = sets[axis][set];
    return p.upper != 0.0 || p.lower != 0.0;
}

bool Constraint::getAxisFlag(int axis) const { return validAxis(axis) && axisFlags[axis]; }
