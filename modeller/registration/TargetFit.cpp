#include "TargetFit.h"

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <Eigen/SVD>

#include <cmath>
#include <numbers>
#include <vector>

double targetPairResidual(const Eigen::Matrix3d& R, std::span<const TargetPair> pairs)
{
    if (pairs.empty())
        return -1.0;
    double sum = 0.0;
    for (const TargetPair& p : pairs)
        sum += (p.reference - R * p.scan).norm();
    const double mean = sum / static_cast<double>(pairs.size());
    if (!std::isfinite(mean) || mean > targetFitResidualLimit)
        return -1.0;
    return mean;
}

double fitRigidTransformToTargets(std::span<const TargetPair> points, std::span<const TargetPair> directions,
                                  Eigen::Matrix3d& R, Eigen::Vector3d& t)
{
    if (points.empty())
        return -1.0;
    Eigen::Vector3d cA = Eigen::Vector3d::Zero();
    Eigen::Vector3d cB = Eigen::Vector3d::Zero();
    for (const TargetPair& p : points) {
        cA += p.reference;
        cB += p.scan;
    }
    cA /= static_cast<double>(points.size());
    cB /= static_cast<double>(points.size());

    std::vector<TargetPair> work;
    work.reserve(points.size() + directions.size());
    for (const TargetPair& p : points)
        work.push_back({p.reference - cA, p.scan - cB});
    // A zero direction stays zero and adds nothing.
    for (const TargetPair& d : directions)
        work.push_back({d.reference.normalized(), d.scan.normalized()});

    Eigen::Matrix3d M = Eigen::Matrix3d::Zero();
    for (const TargetPair& w : work)
        M += w.scan * w.reference.transpose();
    if (!M.allFinite())
        return -1.0;

    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(M, Eigen::ComputeFullU | Eigen::ComputeFullV);
    if (svd.info() != Eigen::Success)
        return -1.0;
    // Singular values come largest first. Centred targets on one plane (three
    // of them always are) leave the third one at zero and still fix the
    // rotation; only targets on one line leave the turn about it open.
    const Eigen::Vector3d singular = svd.singularValues();
    if (singular(1) < 0.0001)
        return -1.0;
    // V U^T is the best orthogonal fit; where that is a mirror image (always
    // a possibility for planar targets, whose third axis has no sign) the
    // axis of the smallest singular value is turned round, which gives the
    // best proper rotation.
    const Eigen::Matrix3d V = svd.matrixV();
    const Eigen::Matrix3d Ut = svd.matrixU().transpose();
    const Eigen::Vector3d handedness(1.0, 1.0, (V * Ut).determinant() < 0.0 ? -1.0 : 1.0);
    const Eigen::Matrix3d rotation = V * handedness.asDiagonal() * Ut;

    const double residual = targetPairResidual(rotation, work);
    if (residual < 0.0)
        return -1.0;
    R = rotation;
    t = cA - rotation * cB;
    return residual;
}

namespace {

Vector toVector(const FloatVector& v) { return {v.x, v.y, v.z}; }

}  // namespace

bool findSurveyTargetOffset(const TargetTable& survey, const std::string& name, const Vector& measured,
                            Vector& offset)
{
    for (const auto& [key, target] : survey) {
        if (target.name == name && target.isUsedForRegistration()) {
            offset = toVector(target.position) - measured;
            return true;
        }
    }
    return false;
}

bool findSurveyTargetBearing(const TargetTable& targets, const std::string& name, const Vector& scanPosition,
                             double& angle, const Vector& centre, double tolerance, bool& heightMismatch)
{
    const TargetPos* found = nullptr;
    for (const auto& [key, target] : targets) {
        if (target.name == name) {
            found = &target;
            break;
        }
    }
    if (!found)
        return false;
    const Vector survey = toVector(found->position);
    Vector a = scanPosition - centre;
    Vector b = survey - centre;
    a.z = 0.0;
    b.z = 0.0;
    normaliseInPlace(a);
    normaliseInPlace(b);
    double result = std::acos(dotProduct(a, b, true));
    Vector turn = crossProduct(a, b);
    normaliseInPlace(turn);
    if (turn.z < 0.0)
        result = 2.0 * std::numbers::pi - result;
    if (result >= 2.0 * std::numbers::pi)
        result = 0.0;
    angle = result;
    heightMismatch = std::fabs(survey.z - scanPosition.z) > tolerance;
    return true;
}
