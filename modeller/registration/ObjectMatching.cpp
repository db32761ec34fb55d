/*
 * Finds the rigid placement that carries the points, spheres, pipes and planes of an unregistered
 * side onto their partners in a reference. solveObjectRegistration turns each side into point and
 * direction rows with buildMatchingRows, then tries the signs of the unregistered directions one
 * pairing at a time. fitPairing solves a pairing by singular value decomposition,
 * registrationResidual bounds its error, and objectsCoincide checks the original objects under the
 * result. Partners are matched by their position in the lists, so both sides must hold their
 * objects in the same order.
 */
#include "ObjectMatching.h"

#include <Eigen/Geometry>
#include <Eigen/SVD>

#include <cmath>
#include <cstddef>
#include <iostream>

namespace {

// A unit vector, or zero for a vector too short to have a direction (two
// coincident points): a zero row adds nothing to a fit and so shows up as a
// missing singular value instead of a direction that is not a number.
Eigen::Vector3d unitOrZero(const Eigen::Vector3d& v)
{
    const double n = v.norm();
    return n > 1e-12 && std::isfinite(n) ? Eigen::Vector3d(v / n) : Eigen::Vector3d::Zero();
}

// Where the line through the axis meets the plane; false when parallel.
bool axisMeetsPlane(const MatchedAxis& axis, const MatchedPlane& plane, Eigen::Vector3d& out)
{
    const Eigen::Vector3d u = axis.end - axis.start;
    const double denominator = plane.normal.dot(u);
    if (std::abs(denominator) < 1e-12)
        return false;
    // s counts in axis lengths and may lie outside 0 to 1, so the crossing may be beyond either
    // end: an axis from z = 0 to z = 2 meets the plane z = 5 at s = 2.5.
    const double s = plane.normal.dot(plane.point - axis.start) / denominator;
    out = axis.start + s * u;
    return out.allFinite();
}

// The point common to three planes; false when two of them are parallel or
// the third holds the line of the first two.
bool threePlanesMeet(const MatchedPlane& a, const MatchedPlane& b, const MatchedPlane& c, Eigen::Vector3d& out)
{
    Eigen::Matrix3d n;
    n.row(0) = a.normal.transpose();
    n.row(1) = b.normal.transpose();
    n.row(2) = c.normal.transpose();
    if (std::abs(n.determinant()) < 1e-6)
        return false;
    const Eigen::Vector3d d(a.normal.dot(a.point), b.normal.dot(b.point), c.normal.dot(c.point));
    out = n.partialPivLu().solve(d);
    return out.allFinite();
}

Eigen::Vector3d axisDirection(const MatchedAxis& axis) { return unitOrZero(axis.end - axis.start); }

struct Fit {
    Eigen::Matrix3d R;
    Eigen::Vector3d t;
    double residual = -1.0;
};

// The fit of one pairing: point pairs centred on their means, direction
// pairs as they are. Sets degenerate when the pairs leave the rotation open.
bool fitPairing(const std::vector<Eigen::Vector3d>& refPoints, const std::vector<Eigen::Vector3d>& unregPoints,
                const std::vector<Eigen::Vector3d>& refDirections, const std::vector<Eigen::Vector3d>& unregDirections,
                bool& degenerate, Fit& fit)
{
    // Needs at least one point pair, since the means divide by n; solveObjectRegistration turns
    // empty point rows away first. Both direction lists must have the same length.
    const std::size_t n = refPoints.size();
    Eigen::Vector3d cA = Eigen::Vector3d::Zero(), cB = Eigen::Vector3d::Zero();
    for (std::size_t i = 0; i < n; ++i) {
        cA += refPoints[i];
        cB += unregPoints[i];
    }
    cA /= static_cast<double>(n);
    cB /= static_cast<double>(n);

    std::vector<Eigen::Vector3d> a, b;
    a.reserve(n + refDirections.size());
    b.reserve(n + refDirections.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Centring removes the translation, so only a rotation is left to solve. A single point
        // pair becomes a zero row and fixes nothing but t.
        a.push_back(refPoints[i] - cA);
        b.push_back(unregPoints[i] - cB);
    }
    for (std::size_t i = 0; i < refDirections.size(); ++i) {
        a.push_back(unitOrZero(refDirections[i]));
        b.push_back(unitOrZero(unregDirections[i]));
    }

    // M sums b times a transposed, so from M = U S V^T the best rotation taking b to a is V U^T.
    // Swapping the factors would give the inverse rotation.
    Eigen::Matrix3d M = Eigen::Matrix3d::Zero();
    for (std::size_t i = 0; i < a.size(); ++i)
        M += b[i] * a[i].transpose();
    if (!M.allFinite())
        return false;
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(M, Eigen::ComputeFullU | Eigen::ComputeFullV);
    if (svd.info() != Eigen::Success)
        return false;
    const Eigen::Vector3d singular = svd.singularValues();
    // The smallest singular value tells whether the rows span three dimensions; rows that all lie
    // in one plane bring it to about 0. degenerate is set here and not cleared, so it lasts over
    // all pairings of a run.
    if (singular.minCoeff() < objectSingularValueLimit) {
        degenerate = true;
        return false;
    }
    const Eigen::Matrix3d R = svd.matrixV() * svd.matrixU().transpose();
    // A mirror image is no placement of a viewpoint.
    if (R.determinant() < 0.0)
        return false;
    const double residual = registrationResidual(R, a, b);
    if (residual < 0.0)
        return false;
    fit.R = R;
    fit.t = cA - R * cB;
    fit.residual = residual;
    return fit.t.allFinite();
}

}  // namespace

// Rows are paired by index later, so their order matters: points, spheres, then crossings plane by
// plane. unregisteredSide changes nothing but the direction rows, which it doubles.
MatchingRows buildMatchingRows(const MatchedObjects& side, bool unregisteredSide)
{
    MatchingRows rows;
    rows.points = side.points;
    rows.points.insert(rows.points.end(), side.spheres.begin(), side.spheres.end());

    if (!side.pipes.empty() && !side.planes.empty()) {
        for (const MatchedPlane& plane : side.planes)
            for (const MatchedAxis& pipe : side.pipes) {
                Eigen::Vector3d crossing;
                // Above 0.8 the axis lies within about 37 degrees of a unit normal. Flatter
                // crossings are left out, since a small tilt would move them far.
                if (std::abs(axisDirection(pipe).dot(plane.normal)) > 0.8 && axisMeetsPlane(pipe, plane, crossing))
                    rows.points.push_back(crossing);
            }
    } else if (side.pipes.empty() && side.planes.size() >= 3 && side.points.empty() && side.spheres.empty()) {
        // Planes alone bring no point of their own, so the corner of the first three supplies the
        // one the fit needs; further planes add directions only.
        Eigen::Vector3d corner;
        if (threePlanesMeet(side.planes[0], side.planes[1], side.planes[2], corner))
            rows.points.push_back(corner);
    }

    auto addDirection = [&](const Eigen::Vector3d& d) {
        rows.directions.push_back(d);
        // The sign of a direction is arbitrary. Direction k lands at 2k and its negation at 2k +
        // 1, the layout that the search in solveObjectRegistration indexes.
        if (unregisteredSide)
            rows.directions.push_back(-d);
    };
    for (const MatchedAxis& pipe : side.pipes)
        addDirection(axisDirection(pipe));
    for (const MatchedPlane& plane : side.planes)
        addDirection(unitOrZero(plane.normal));

    // Crossings do not count towards the three, so the first three rows are points or spheres.
    // Three centred points span only a plane, and the cross product supplies the missing
    // dimension: ab = (2, 0, 0) and ac = (0, 3, 0) give unit rows along x, y and z.
    if (side.points.size() + side.spheres.size() >= 3) {
        const Eigen::Vector3d& a = rows.points[0];
        const Eigen::Vector3d ab = rows.points[1] - a, ac = rows.points[2] - a;
        rows.constellation.push_back(unitOrZero(ab));
        rows.constellation.push_back(unitOrZero(ac));
        rows.constellation.push_back(unitOrZero(ab.cross(ac)));
        for (std::size_t i = 3; i < rows.points.size(); ++i)
            rows.constellation.push_back(unitOrZero(rows.points[i] - a));
    }
    for (std::size_t i = 0; i < side.points.size() + side.spheres.size(); ++i)
        std::cout << "MasterCount " << i << " " << rows.points[i].transpose() << std::endl;
    return rows;
}

// Returns the mean distance, or -1, which no mean can equal. One pair over its limit rejects the
// fit even if the mean would pass, and the negated comparison also rejects a distance that is not
// a number.
double registrationResidual(const Eigen::Matrix3d& R, const std::vector<Eigen::Vector3d>& reference,
                            const std::vector<Eigen::Vector3d>& unregistered)
{
    if (reference.empty() || reference.size() != unregistered.size())
        return -1.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const double d = (reference[i] - R * unregistered[i]).norm();
        if (!(d <= objectPairResidualLimit))
            return -1.0;
        sum += d;
    }
    const double mean = sum / static_cast<double>(reference.size());
    return mean <= objectMeanResidualLimit ? mean : -1.0;
}

// Tests the objects themselves, because the fit does not see everything: a plane beside three
// spheres enters it as a direction only, without its distance.
bool objectsCoincide(const MatchedObjects& reference, const MatchedObjects& unregistered, const Eigen::Matrix3d& R,
                     const Eigen::Vector3d& t)
{
    if (reference.points.size() != unregistered.points.size() ||
        reference.spheres.size() != unregistered.spheres.size() ||
        reference.pipes.size() != unregistered.pipes.size() || reference.planes.size() != unregistered.planes.size())
        return false;
    auto samePoint = [&](const Eigen::Vector3d& a, const Eigen::Vector3d& b) {
        return (a - (R * b + t)).norm() <= objectCoincidenceDistance;
    };
    // The cross product of two unit vectors is as long as the sine of their angle, so opposite
    // directions count as parallel. A zero direction is parallel to nothing.
    auto parallel = [&](const Eigen::Vector3d& a, const Eigen::Vector3d& b) {
        const Eigen::Vector3d ua = unitOrZero(a), ub = unitOrZero(R * b);
        return !ua.isZero() && !ub.isZero() && ua.cross(ub).norm() <= objectCoincidenceSine;
    };
    for (std::size_t i = 0; i < reference.points.size(); ++i)
        if (!samePoint(reference.points[i], unregistered.points[i]))
            return false;
    for (std::size_t i = 0; i < reference.spheres.size(); ++i)
        if (!samePoint(reference.spheres[i], unregistered.spheres[i]))
            return false;
    for (std::size_t i = 0; i < reference.pipes.size(); ++i) {
        const MatchedAxis& a = reference.pipes[i];
        const MatchedAxis& b = unregistered.pipes[i];
        if (!parallel(a.end - a.start, b.end - b.start))
            return false;
        // The partner's middle lies on the reference axis line.
        const Eigen::Vector3d middle = R * (0.5 * (b.start + b.end)) + t;
        const Eigen::Vector3d u = unitOrZero(a.end - a.start);
        // Only the part across the axis counts: with the axis along x, a middle offset by (5, 0,
        // 0.01) leaves 0.01. Partners may therefore be shifted along their common line.
        const Eigen::Vector3d off = (middle - a.start) - u * u.dot(middle - a.start);
        if (!(off.norm() <= objectCoincidenceDistance))
            return false;
    }
    for (std::size_t i = 0; i < reference.planes.size(); ++i) {
        const MatchedPlane& a = reference.planes[i];
        const MatchedPlane& b = unregistered.planes[i];
        if (!parallel(a.normal, b.normal))
            return false;
        // The distance is taken along the normal, so the two points may lie anywhere on the plane.
        const Eigen::Vector3d p = R * b.point + t;
        if (!(std::abs(unitOrZero(a.normal).dot(p - a.point)) <= objectCoincidenceDistance))
            return false;
    }
    return true;
}

// Both sides are taken by value because helper points are appended to them below. Every return
// before the search reports a mismatch, except the one for too few objects.
ObjectRegistrationResult solveObjectRegistration(MatchedObjects reference, MatchedObjects unregistered)
{
    ObjectRegistrationResult result;
    result.status = objectRegistrationMismatch;
    if (reference.objectCount() != unregistered.objectCount() ||
        reference.points.size() != unregistered.points.size() ||
        reference.spheres.size() != unregistered.spheres.size() ||
        reference.pipes.size() != unregistered.pipes.size() || reference.planes.size() != unregistered.planes.size())
        return result;

    if (!reference.pipes.empty() || !reference.planes.empty() || !reference.spheres.empty()) {
        if (reference.objectCount() < 2) {
            result.status = objectRegistrationTooFew;
            return result;
        }
    } else {
        // Points only: complete one or two points to a constellation of three.
        // Both sides take the same offsets, chosen by the reference point:
        // offsets chosen by each side's own point could differ and turn a
        // shift into a quarter turn.
        const bool besideInY = !reference.points.empty() &&
                               std::abs(reference.points[0].x()) > std::abs(reference.points[0].y());
        // One point fixes only a shift: reference (5, 1, 0) and partner (2, 1, 0) both gain points
        // offset along z and y, so the fit finds no turn and t = (3, 0, 0). With two points, the
        // added one takes z to point the same way on both sides.
        for (MatchedObjects* side : {&reference, &unregistered}) {
            std::vector<Eigen::Vector3d>& p = side->points;
            if (p.size() == 2) {
                p.push_back(p[0] + Eigen::Vector3d(0, 0, 1));
            } else if (p.size() == 1) {
                const Eigen::Vector3d c = p[0];
                p.push_back(c + Eigen::Vector3d(0, 0, 1));
                p.push_back(c + (besideInY ? Eigen::Vector3d(0, 1, 0) : Eigen::Vector3d(1, 0, 0)));
            }
        }
    }

    const MatchingRows refRows = buildMatchingRows(reference, false);
    const MatchingRows unregRows = buildMatchingRows(unregistered, true);
    // The crossings of pipes with planes are found per side: a pipe that
    // crosses a plane steeply on one side only leaves nothing to pair.
    if (refRows.points.empty() || refRows.points.size() != unregRows.points.size() ||
        refRows.constellation.size() != unregRows.constellation.size() ||
        2 * refRows.directions.size() != unregRows.directions.size())
        return result;
    const std::size_t m = refRows.directions.size();
    // Points without directions or a constellation, such as two spheres alone, end here as a
    // mismatch.
    if (m + refRows.constellation.size() == 0)
        return result;

    // The reference's direction rows then its constellation rows; the
    // partners of the directions vary (a direction before its negation).
    std::vector<Eigen::Vector3d> refOthers = refRows.directions;
    refOthers.insert(refOthers.end(), refRows.constellation.begin(), refRows.constellation.end());
    std::vector<Eigen::Vector3d> partners(refOthers.size());
    for (std::size_t j = 0; j < refRows.constellation.size(); ++j)
        partners[m + j] = unregRows.constellation[j];

    bool degenerate = false;
    // Depth first over the direction rows: the first accepted pairing wins.
    auto search = [&](auto&& self, std::size_t k) -> bool {
        // Every direction has its sign by now. At most 2 to the power m fits are tried, so 3
        // directions give up to 8, and m = 0 gives just one.
        if (k == m) {
            Fit fit;
            if (!fitPairing(refRows.points, unregRows.points, refOthers, partners, degenerate, fit) ||
                !objectsCoincide(reference, unregistered, fit.R, fit.t))
                return false;
            const Eigen::AngleAxisd turn(fit.R);
            result.status = objectRegistrationSuccess;
            result.rotation = fit.R;
            // Axis times angle in radians: a quarter turn about z gives (0, 0, 1.571).
            result.rotationVector = turn.angle() * turn.axis();
            if (!result.rotationVector.allFinite())
                result.rotationVector = Eigen::Vector3d::Zero();
            result.translation = fit.t;
            result.residual = fit.residual;
            return true;
        }
        for (int negated = 0; negated < 2; ++negated) {
            partners[k] = unregRows.directions[2 * k + static_cast<std::size_t>(negated)];
            if (self(self, k + 1))
                return true;
        }
        return false;
    };
    if (search(search, 0))
        return result;
    // Underfixed is reported only when no pairing was accepted and at least one left the rotation
    // open.
    result.status = degenerate ? objectRegistrationUnderfixed : objectRegistrationMismatch;
    return result;
}
