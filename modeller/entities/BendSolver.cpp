/*
 * Moves both tangent points of a bend by the same distance and changes the radius to match. The
 * new values are worked out in locals and stored only after the last test, so a refused slide
 * leaves the record as it was.
 */
#include "BendSolver.h"

#include "modeller/entities/ObjectDrawers.h"

#include <cmath>

namespace {

constexpr double kFarEndMargin = 0.01;
constexpr double kTightest = 1.1;

}  // namespace

bool BendSolver::slide(double x)
{
    const double t = std::tan(angle_ / 2.0);
    // No turn, no tangent: the radius update would divide by zero (and a
    // half turn by infinity); neither bend can be slid.
    if (!std::isfinite(t) || std::fabs(t) < 1e-12 || !std::isfinite(x))
        return false;
    // x is the total slide, so only its change since the last accepted one counts. At 90 degrees t
    // is 1, and 5 more takes a radius of 100 to 95.
    const double delta = x - slide_;
    const double radius = bendRadius_ - delta / t;
    if (!(kTightest * pipeRadius_ < radius))
        return false;
    const Vector d1 = unitVector(pipe1BendEnd_ - pipe1OtherEnd_);
    const Vector d2 = unitVector(pipe2BendEnd_ - pipe2OtherEnd_);
    const Vector b1 = pipe1BendEnd_ + d1 * delta;
    const Vector b2 = pipe2BendEnd_ + d2 * delta;
    if (dotProduct(unitVector(b1 - pipe1OtherEnd_), d1) < 0.0 || dotProduct(unitVector(b2 - pipe2OtherEnd_), d2) < 0.0)
        return false;
    if (vectorLength(pipe1OtherEnd_ - b1) < kFarEndMargin || vectorLength(pipe2OtherEnd_ - b2) < kFarEndMargin)
        return false;
    bendRadius_ = radius;
    pipe1BendEnd_ = b1;
    pipe2BendEnd_ = b2;
    slide_ = x;
    return true;
}

bool BendSolver::draw() const { return objectDrawers().bendSolver ? objectDrawers().bendSolver(*this) : true; }
