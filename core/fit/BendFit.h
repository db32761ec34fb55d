#pragma once

#include "CylinderCore.h"
#include "RobustFitter.h"

// A fitted pipe bend (a torus segment) between two pipes.
class BendFit {
public:
    Vector startPoint;      // where the bend meets the first pipe
    Vector centre;          // centre of the bend's arc
    Vector startDirection;  // from the first pipe into the bend
    double pipeRadius = 0.0;
    double bendAngle = 0.0;  // radians

    BendFit(const Vector& start, const Vector& arcCentre, const Vector& direction, double radius, double angle);

    Vector getFirstPoint() const { return startPoint; }
    Vector getCentre() const { return centre; }
    double getPipeRadius() const { return pipeRadius; }
    double getBendAngle() const { return bendAngle; }
};

// Fits a bend tangent to both pipes (each pipe's start faces the bend) to
// the engine's cloud and trims the pipes to the tangent points. The engine's
// points are left in the bend frame. The principal axes and the polynomial
// patch fit it uses share the matrix routines' scratch stack, so bend fits
// run on one thread at a time.
BendFit* fitBend(CylinderCore& pipe1, CylinderCore& pipe2, RobustFitter& engine);

int bendRefine(RobustFitter* engine);
int bendEstimate(RobustFitter* engine);
double bendResidual(RobustFitter* engine, int pointIndex);
void bendResidualFunction(const Vector& point, const Matrix& parameters, double* residual, double* derivatives);
