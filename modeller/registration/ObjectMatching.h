#pragma once
// The rigid transform between two sets of matched modelled objects, on
// their plain geometry: points (and sphere centres), pipe axes and planes.
// One side holds the reference objects in the world frame, the other the
// matching objects in the frame of the viewpoint being registered, pair by
// pair in the same order within each kind. The solver turns both sides into
// rows (positions and unit directions), tries both orientations of every
// direction of the unregistered side, fits rotation and translation by
// singular value decomposition and accepts the first pairing whose
// residuals are small and under which every object lies on its partner.

#include <Eigen/Core>

#include <vector>

// The result codes of object registration (and of the list drop check,
// codes 4 to 6); the messages belong to the caller.
enum ObjectRegistrationStatus {
    objectRegistrationTooFew = 0,      // not enough objects
    objectRegistrationMismatch = 1,    // the objects do not match or are too noisy
    objectRegistrationUnderfixed = 2,  // the pairs do not fix the transform
    objectRegistrationSuccess = 3,
};

struct MatchedAxis {
    Eigen::Vector3d start;
    Eigen::Vector3d end;
};

struct MatchedPlane {
    Eigen::Vector3d normal;  // unit
    Eigen::Vector3d point;   // any point of the plane
};

// One side's objects in the side's frame, each kind in list order.
struct MatchedObjects {
    std::vector<Eigen::Vector3d> points;
    std::vector<Eigen::Vector3d> spheres;  // centres
    std::vector<MatchedAxis> pipes;
    std::vector<MatchedPlane> planes;

    int objectCount() const
    {
        return static_cast<int>(points.size() + spheres.size() + pipes.size() + planes.size());
    }
};

// The rows of one side: the point rows, then the direction rows (on the
// unregistered side each direction is followed by its negation), then the
// constellation rows.
struct MatchingRows {
    std::vector<Eigen::Vector3d> points;
    std::vector<Eigen::Vector3d> directions;
    std::vector<Eigen::Vector3d> constellation;
};

// The largest distance of any single pair, and the largest mean distance,
// that a fit may have (metres, or unit-vector lengths for directions).
inline constexpr double objectPairResidualLimit = 0.1;
inline constexpr double objectMeanResidualLimit = 0.04;
// Below this third singular value the pairs do not fix a rotation.
inline constexpr double objectSingularValueLimit = 0.0001;
// How far a transformed object may lie from its partner and still count as
// the same object: distance (metres) and the sine of the angle between
// directions.
inline constexpr double objectCoincidenceDistance = 0.1;
inline constexpr double objectCoincidenceSine = 0.1;

// The rows of a side, in the order the solver pairs them.
MatchingRows buildMatchingRows(const MatchedObjects& side, bool unregisteredSide);

// Mean of |a - R b| over the pairs (reference row first); -1 when any single
// distance exceeds objectPairResidualLimit, the mean exceeds
// objectMeanResidualLimit or is not a number, or there are no pairs.
double registrationResidual(const Eigen::Matrix3d& R, const std::vector<Eigen::Vector3d>& reference,
                            const std::vector<Eigen::Vector3d>& unregistered);

// Whether every unregistered object, carried by R and t, lies on its
// reference partner (same centre; same axis line; same plane).
bool objectsCoincide(const MatchedObjects& reference, const MatchedObjects& unregistered, const Eigen::Matrix3d& R,
                     const Eigen::Vector3d& t);

struct ObjectRegistrationResult {
    int status = objectRegistrationMismatch;
    // On success reference = R unregistered + t; rotationVector is R as axis
    // times angle (radians).
    Eigen::Matrix3d rotation = Eigen::Matrix3d::Identity();
    Eigen::Vector3d rotationVector = Eigen::Vector3d::Zero();
    Eigen::Vector3d translation = Eigen::Vector3d::Zero();
    double residual = -1.0;
};

// The whole solve. With points only, one or two points per side are
// completed to three by auxiliary points one unit above the first point (and,
// for a single point, one unit beside it), each side in its own frame.
ObjectRegistrationResult solveObjectRegistration(MatchedObjects reference, MatchedObjects unregistered);
