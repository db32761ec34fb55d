#pragma once

#include "PlaneCore.h"
#include "RobustFitter.h"

// Plane residual over (a, b, c, d), the plane a x + b y + c z + d = 0: the
// signed distance of the point.
void planeResidual(const Vector& point, const Matrix& parameters, double* residual, double* derivatives);

// Fits a plane to points (every point; settings copied from settings when
// given). Answers the unit normal, the offset d of n . p + d = 0, the inlier
// fraction and RMS residual and one inlier flag per point.
bool fitPlaneToPoints(const Vector* points, int count, const RobustFitter* settings, Vector& normal,
                      double& offset, double& inlierFraction, double& rmsResidual, std::uint8_t* flags);
