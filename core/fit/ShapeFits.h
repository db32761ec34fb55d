#pragma once

#include "ConeCore.h"
#include "CylinderCore.h"
#include "RobustFitter.h"
#include "SphereCore.h"

// Shape fits through the model fit driver. Each takes a loaded and
// configured engine and returns a new core (the caller deletes it) or null;
// the reason of a failure stays in the engine's status.
SphereCore* fitSphere(RobustFitter& engine);
CylinderCore* fitCylinder(RobustFitter& engine);
ConeCore* fitCone(RobustFitter& engine);

// Fits a cylinder to points and answers the axis segment that spans the inliers.
bool fitCylinderSpan(const Vector* points, std::uint8_t* flags, int count, const RobustFitter* settings,
                     Vector& start, Vector& end, double& radius, double& inlierFraction, double& rmsResidual);

// Residuals over the layouts: sphere (radius, centre), cylinder (theta, phi,
// radius, axis point), cone (theta, phi, half-angle, apex).
void sphereResidual(const Vector& point, const Matrix& parameters, double* residual, double* derivatives);
void cylinderResidual(const Vector& point, const Matrix& parameters, double* residual, double* derivatives);
void coneResidual(const Vector& point, const Matrix& parameters, double* residual, double* derivatives);
