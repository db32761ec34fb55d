/*
 * Inverts through a fully pivoted LU decomposition after rejecting NaN and infinity.
 */
#include "Matrix4.h"

#include <Eigen/LU>

#include <cmath>

bool invertMatrix4(const double m[16], double out[16])
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    const Eigen::FullPivLU<Eigen::Matrix4d> lu(Eigen::Map<const Eigen::Matrix4d>{m});
    if (!lu.isInvertible())
        return false;
    // Computed apart from out, which may share m's storage.
    const Eigen::Matrix4d inverse = lu.inverse();
    Eigen::Map<Eigen::Matrix4d> result{out};
    result = inverse;
    return true;
}
