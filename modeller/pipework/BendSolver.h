#pragma once
// The input of the bend manipulator: the two pipes a bend joins (each by its
// end at the bend and its other end), the bend radius, the pipe radius and
// the bend angle (radians). The manipulator solves the bend from it.

#include "core/Vector.h"

class BendSolver {
public:
    BendSolver(const Vector& pipe1BendEnd, const Vector& pipe1OtherEnd, const Vector& pipe2BendEnd,
               const Vector& pipe2OtherEnd, double bendRadius, double pipeRadius, double angle)
        : pipe1BendEnd_(pipe1BendEnd), pipe1OtherEnd_(pipe1OtherEnd), pipe2BendEnd_(pipe2BendEnd),
          pipe2OtherEnd_(pipe2OtherEnd), bendRadius_(bendRadius), pipeRadius_(pipeRadius), angle_(angle)
    {
    }

    const Vector& pipe1BendEnd() const { return pipe1BendEnd_; }
    const Vector& pipe1OtherEnd() const { return pipe1OtherEnd_; }
    const Vector& pipe2BendEnd() const { return pipe2BendEnd_; }
    const Vector& pipe2OtherEnd() const { return pipe2OtherEnd_; }
    double bendRadius() const { return bendRadius_; }
    double pipeRadius() const { return pipeRadius_; }
    double angle() const { return angle_; }

private:
    Vector pipe1BendEnd_, pipe1OtherEnd_, pipe2BendEnd_, pipe2OtherEnd_;
    double bendRadius_, pipeRadius_, angle_;
};
