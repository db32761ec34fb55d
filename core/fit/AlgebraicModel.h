#pragma once

#include "core/Vector.h"

// Gradient-weighted algebraic fits: the first estimates of the robust
// fitter's models. Each kind fits a linear combination of fixed terms of the
// coordinates by a generalized eigenproblem and turns the coefficients into
// the geometric parameters the fitter refines.
//
// kind  model          parameters written
//  0    circle (xy)    centre u, centre v, radius
//  1    plane          unit normal (0-2), offset d of n . p + d = 0 (3)
//  2    plane offset   offset (3) only
//  3    cylinder       theta, phi, radius, axis point (3-5)
//  4    sphere         radius, centre (1-3)
//  5    cone           theta, phi, half-angle (radians), apex (3-5)
// Axis angles: a = (sin theta cos phi, -sin phi, cos theta cos phi).
enum AlgebraicKind : int {
    AlgebraicCircle = 0,
    AlgebraicPlane = 1,
    AlgebraicPlaneOffset = 2,
    AlgebraicCylinder = 3,
    AlgebraicSphere = 4,
    AlgebraicCone = 5,
};

// Result codes: 0 success, 1 no usable solution, 2 unknown kind, 3 memory.
struct AlgebraicModel {
    static constexpr int maxTerms = 10;

    // Fills terms (termCount values) and gradient (termCount x dimension,
    // row-major, cleared first) at one point.
    using TermFunction = void (*)(const Vector& p, double* terms, double* gradient);

    int termCount = 0;
    int dimension = 0;
    TermFunction termFunction = nullptr;
    int kind = -1;
    // Threads for the sums over the points (0: from the hardware, 1: the
    // calling thread only); the coefficients do not depend on it.
    int threads = 0;

    AlgebraicModel& setKind(int newKind);

    int solveCoefficients(const Vector* points, int count, double* coefficients) const;
    // The same coefficients as from the points converted to doubles.
    int solveCoefficients(const FloatVector* points, int count, double* coefficients) const;

    int estimateCircle(const Vector* points, int count, double* parameters) const;
    int estimatePlane(const Vector* points, int count, double* parameters) const;
    int estimatePlaneOffset(const Vector* points, int count, double* parameters) const;
    int estimateCylinder(const Vector* points, int count, double* parameters) const;
    int estimateSphere(const Vector* points, int count, double* parameters) const;
    int estimateSphere(const FloatVector* points, int count, double* parameters) const;
    int estimateCone(const Vector* points, int count, double* parameters) const;

    // Unit axis (smallest |eigenvalue| of the quadric's second-order part)
    // and the two other eigenvectors.
    static int principalAxes(const double* coefficients, Vector& first, Vector& second, Vector& third);
    static int coneFromQuadric(const double* coefficients, Vector& axis, Vector& apex, double& halfAngle);

private:
    template <class Point> int solveCoefficientsOf(const Point* points, int count, double* coefficients) const;
    template <class Point> int estimateSphereOf(const Point* points, int count, double* parameters) const;
};

int estimateModel(AlgebraicModel& model, const Vector* points, int count, double* parameters);

// theta and phi of a unit axis, and back.
void axisToAngles(const Vector& axis, double& theta, double& phi);
Vector anglesToAxis(double theta, double phi);

void circleTerms(const Vector& p, double* terms, double* gradient);
void planeTerms(const Vector& p, double* terms, double* gradient);
void planeOffsetTerms(const Vector& p, double* terms, double* gradient);
void quadricTerms(const Vector& p, double* terms, double* gradient);
void sphereTerms(const Vector& p, double* terms, double* gradient);
