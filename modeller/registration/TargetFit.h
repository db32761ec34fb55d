#pragma once
// The rigid fit of paired target positions and directions, its residual
// test, and two look-ups of a survey target by name.

#include "core/Vector.h"
#include "scan/targets/TargetPos.h"

#include <Eigen/Core>

#include <span>
#include <string>

// One pair: the reference side first, the scan side second.
struct TargetPair {
    Eigen::Vector3d reference;
    Eigen::Vector3d scan;
};

// The largest mean residual (metres) a target fit may have.
inline constexpr double targetFitResidualLimit = 0.04;

// Fits R and t with reference = R scan + t to the point pairs and the
// direction pairs (directions are normalised here). Answers the mean
// residual |a - R b| over the centred point pairs and the direction pairs,
// or -1 when there is no point pair, the pairs do not fix a rotation (they
// lie on one line: second singular value below 0.0001) or the mean exceeds
// targetFitResidualLimit. R is always a proper rotation: a mirror-image fit
// is turned into the nearest rotation. R and t are set only on success.
double fitRigidTransformToTargets(std::span<const TargetPair> points, std::span<const TargetPair> directions,
                                  Eigen::Matrix3d& R, Eigen::Vector3d& t);

// Mean of |reference - R scan| over the pairs; -1 for no pairs, a mean that
// is not a number, or one above targetFitResidualLimit.
double targetPairResidual(const Eigen::Matrix3d& R, std::span<const TargetPair> pairs);

// The first target in map order whose name field is the name and whose
// used-for-registration flag is set; offset = its position - measured.
bool findSurveyTargetOffset(const TargetTable& survey, const std::string& name, const Vector& measured,
                            Vector& offset);

// The target whose name field is the name. angle: the counter-clockwise
// angle in [0, 2 pi), seen from above, that turns the horizontal direction
// from centre to scanPosition onto the one from centre to the target;
// heightMismatch: the two heights differ by more than the tolerance.
bool findSurveyTargetBearing(const TargetTable& targets, const std::string& name, const Vector& scanPosition,
                             double& angle, const Vector& centre, double tolerance, bool& heightMismatch);
