#pragma once
// The working record of the bend manipulator: the two pipes a bend joins
// (each by its end at the bend and its other end), the bend radius, the pipe
// radius and the bend angle (radians). Dragging the handle slides the two
// tangent points along the pipe axes, the bend radius following so that the
// bend stays tangent to both; moves that make the bend too tight or push a
// tangent point past its pipe's far end are refused. Owns no kernel data.

#include "core/Vector.h"

class BendSolver {
public:
    // The view library draws it.
    friend bool drawBendSolver(const BendSolver&);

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

    // Slides the tangent points to the requested total distance x (positive
    // towards the corner, tightening the bend): true when applied, false when
    // refused (nothing changes). A bend that does not turn has no radius to
    // follow the slide and refuses every move.
    bool slide(double x);
    double getSlide() const { return slide_; }
    double getPipeRadius() const { return pipeRadius_; }
    double getBendRadius() const { return bendRadius_; }
    double getAngle() const { return angle_; }
    // Draws the two pipe tubes and the bend torus into the current GL
    // model-view. True.
    bool draw() const;

    static constexpr int segmentCount = 10;

private:
    Vector pipe1BendEnd_, pipe1OtherEnd_, pipe2BendEnd_, pipe2OtherEnd_;
    double bendRadius_, pipeRadius_, angle_;
    double slide_ = 0.0;
};
