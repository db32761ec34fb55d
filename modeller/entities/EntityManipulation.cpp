// Interactive moving and turning of entities with angle snapping: the window
// calls this again and again during one drag, each time with the total
// amount since the drag began.
#include "EntityHost.h"
#include "EntityTransforms.h"
#include "ManipulationState.h"
#include "ThreeDEntity.h"

#include "core/MatrixStack.h"
#include "core/PlaneLineGeometry.h"
#include "core/RelativeTransform.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
constexpr double degToRad = 0.017453292519943295;
constexpr double radToDeg = 57.29577951308232;

struct Candidate {
    double delta;
    int kind;
};

Vector mat3TimesVector(const double R[9], const Vector& v)
{
    return Vector(R[0] * v.x + R[1] * v.y + R[2] * v.z, R[3] * v.x + R[4] * v.y + R[5] * v.z,
                  R[6] * v.x + R[7] * v.y + R[8] * v.z);
}

void rotationMatrixOf(const Vector& r, double out[9])
{
    const double v[3] = {r.x, r.y, r.z};
    rotvec2mat(v, out);
}

// Angle of v about principal axis k, from -pi to pi; the component along that axis is ignored. All
// three cases run against the right-hand sense, so their differences are comparable. For k = 2,
// (0,1,0) gives 0 and (1,0,0) gives 90 degrees.
double angleOf(int k, const Vector& v)
{
    switch (k) {
    case 0:
        return std::atan2(v.y, v.z);
    case 1:
        return std::atan2(v.z, v.x);
    default:
        return std::atan2(v.x, v.y);
    }
}

// Brings a difference of two angles back to -pi..pi, with both ends left as they are: 270 degrees
// becomes -90.
double wrap(double d)
{
    while (d > pi)
        d -= twoPi;
    while (d < -pi)
        d += twoPi;
    return d;
}

// Picks the index into snap's highlight colours: the row is the principal axis, the column
// straight or right angle. With k = 0 in the first set, theta 0 gives 2 (blue) and 90 gives 1
// (green); angles other than 0, 180 and +-90 give 3.
int candidateKind(int k, int theta, bool second)
{
    const bool straight = theta == 0 || theta == 180;
    const bool right = theta == 90 || theta == -90;
    if (!straight && !right)
        return 3;
    static const int first[3][2] = {{2, 1}, {0, 2}, {1, 0}};
    static const int swapped[3][2] = {{0, 2}, {1, 0}, {2, 1}};
    return (second ? swapped : first)[k][straight ? 0 : 1];
}

const Vector principal[3] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};

// The snapping of a rotation amount; answers the effective amount.
double snap(ThreeDEntity& entity, ManipulationState& state, const Vector& axis, double amount, const double F[16])
{
    // k becomes the principal axis nearest to the turning axis, whatever its sign; on a tie the
    // lower index stays.
    const Vector u = unitVector(axis);
    int k = 0;
    double largest = std::fabs(u.x);
    if (std::fabs(u.y) > largest) {
        k = 1;
        largest = std::fabs(u.y);
    }
    if (std::fabs(u.z) > largest)
        k = 2;
    const Vector a = principal[k];
    const Vector b = principal[(k + 1) % 3];
    const Vector c0(F[0], F[4], F[8]), c1(F[1], F[5], F[9]), c2(F[2], F[6], F[10]);
    // Takes a column of F that is not the one along the turning axis, since a vector parallel to
    // the axis has no usable angle about it.
    const Vector m = std::fabs(u * c1) > std::fabs(u * c0) ? c2 : c1;

    // Folds the angle to the acute one between the two lines, in degrees: 170 becomes -10, then
    // 10.
    double phi = std::acos(dotProduct(u, a, true));
    if (std::fabs(phi) > pi / 2)
        phi -= pi;
    phi = std::fabs(phi) * radToDeg;

    // w2 is the part of b perpendicular to u, so (u, w2) can be matched with the perpendicular
    // pair (a, b). With R, angles about u are then read as angles about principal axis k.
    const Vector w = crossProduct(u, b);
    const Vector w2 = crossProduct(w, u);
    Vector triad;
    triadRotationVector(u, a, w2, b, triad);
    double R[9];
    rotationMatrixOf(triad, R);
    const double alpha = angleOf(k, mat3TimesVector(R, m));

    std::vector<Candidate> candidates;
    // Each candidate's delta is the turn that brings m from its present angle alpha to the
    // direction snapped to.
    auto addSet = [&](const Vector& turnAxis, const Vector& turned, bool second) {
        for (int theta : state.snapAngles) {
            double T[9];
            rotationMatrixOf(turnAxis * (theta * degToRad), T);
            const Vector q = mat3TimesVector(R, mat3TimesVector(T, turned));
            candidates.push_back({wrap(angleOf(k, q) - alpha), candidateKind(k, theta, second)});
        }
    };
    addSet(a, b, false);
    // Close to a principal axis the second set is left out: a then lies almost along the turning
    // axis, and its angle about it would be ill-defined.
    if (phi > 15.0)
        addSet(b, a, true);

    const double tol = 5.0 * degToRad;
    // Highlights are cleared on every call and set again below while a snap holds, so none remains
    // after the amount leaves the zone.
    for (ThreeDEntity* e : state.entities)
        if (e)
            e->setHighlightedRecursive(0);
    state.inZone = 0;
    // The first candidate within 5 degrees decides and the loop ends, so the order of snapAngles
    // matters and the first set goes before the second.
    for (const Candidate& cand : candidates) {
        if (!(cand.delta - tol < amount && amount < cand.delta + tol))
            continue;
        state.inZone = 1;
        double aPrime = amount;
        // A sign change beyond 90 degrees is a jump across +-180, not a pass through 0. With
        // previous -179 and amount 179, previous becomes 181, so a candidate at 180 is seen to be
        // crossed.
        const bool opposite = (state.previousRotation > 0 && amount < 0) || (state.previousRotation < 0 && amount > 0);
        if (std::fabs(amount) > pi / 2 && opposite) {
            if (state.previousRotation < 0)
                state.previousRotation += twoPi;
            else
                aPrime = amount + twoPi;
        }
        const double prev = state.previousRotation;
        // Entering the zone is not enough; the amount must cross the candidate between two calls.
        // Going from 88 to 91 degrees snaps to 90, and the snap then holds while the amount stays
        // within the zone.
        if ((prev < cand.delta && aPrime > cand.delta) || (prev > cand.delta && aPrime < cand.delta)) {
            state.snapped = 1;
            state.snappedAmount = cand.delta;
        }
        if (state.snapped) {
            static const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.7f, 0.7f, 0}};
            for (int i = 0; i < 3; ++i)
                state.highlightColour[i] = colours[cand.kind][i];
            for (ThreeDEntity* e : state.entities)
                if (e)
                    e->setHighlightedRecursive(1);
        }
        break;
    }
    if (!state.inZone && state.snapped)
        state.snapped = 0;
    double eff = amount;
    if (state.inZone && state.snapped)
        eff = state.snappedAmount;
    else
        state.snappedAmount = amount;
    // Remembers the raw amount, not the snapped one; otherwise the next crossing test would start
    // from the candidate itself.
    state.previousRotation = amount;
    (void)entity;
    return eff;
}

}  // namespace

// Computes every matrix afresh from the start matrices, so repeated calls with a growing total do
// not accumulate error. The axis should be a unit vector: snap normalises it, but the rotation and
// the translation below scale with its length. Answers false, changing nothing, without a
// manipulation state or start matrices.
bool ThreeDEntity::applyManipulation(const Vector& axis, double amount, int mode, unsigned char reset)
{
    ManipulationState* state = windowManipulation(getGraphParent());
    if (state == nullptr || state->startMatrices.empty())
        return false;
    // Makes the present placement the new start; later amounts count from here.
    if (reset)
        for (std::size_t i = 0; i < state->startMatrices.size() && i < state->currentMatrices.size(); ++i)
            state->startMatrices[i] = state->currentMatrices[i];
    lastManipulationAxis = axis;
    Vector c;
    const SPAtransf identity;
    getCentre(c, &identity);
    double F[16];
    transfToMatrix(getTransfToWorld(this, hostNode, true), F);
    Vector r0, t0;
    matrixToRotationTranslation(state->startMatrices.front().data(), r0, t0);
    const SPAtransf T0 = rotationTransf(r0) * translate_transf(SPAvector(t0.x, t0.y, t0.z));

    double eff = amount;
    if (mode == 1)
        eff = snap(*this, *state, axis, amount, F);

    state->currentMatrices.resize(state->startMatrices.size());
    if (mode == 1) {
        double R4[16];
        for (int i = 0; i < 16; ++i)
            R4[i] = (i % 5 == 0) ? 1.0 : 0.0;
        double R3[9];
        rotationMatrixOf(axis * eff, R3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                R4[i * 4 + j] = R3[i * 3 + j];
        // The pivot is the centre carried by the first start matrix, unless getPlacement supplies
        // one. All entities share it, so they turn together as one rigid set.
        Vector p = transformPosition(SPAposition(c.x, c.y, c.z), T0);
        Vector placedCentre, orientation;
        if (getPlacement(placedCentre, orientation, 1))
            p = placedCentre;
        for (std::size_t i = 0; i < state->startMatrices.size(); ++i) {
            double M[16];
            for (int j = 0; j < 16; ++j)
                M[j] = state->startMatrices[i][static_cast<std::size_t>(j)];
            // Shifting the translation row by the pivot before the product and back afterwards
            // keeps the pivot fixed: a matrix whose translation equals p comes out with the same
            // translation.
            M[12] -= p.x;
            M[13] -= p.y;
            M[14] -= p.z;
            double out[16];
            mmul(4, 4, 4, M, R4, out);
            out[12] += p.x;
            out[13] += p.y;
            out[14] += p.z;
            for (int j = 0; j < 16; ++j)
                state->currentMatrices[i][static_cast<std::size_t>(j)] = out[j];
        }
    } else {
        state->lastTranslation = eff;
        for (std::size_t i = 0; i < state->startMatrices.size(); ++i) {
            state->currentMatrices[i] = state->startMatrices[i];
            state->currentMatrices[i][12] += eff * axis.x;
            state->currentMatrices[i][13] += eff * axis.y;
            state->currentMatrices[i][14] += eff * axis.z;
        }
    }
    // Entities and matrices are paired by index; null entities keep their slot and are skipped.
    for (std::size_t i = 0; i < state->entities.size() && i < state->currentMatrices.size(); ++i)
        if (ThreeDEntity* e = state->entities[i])
            for (int j = 0; j < 16; ++j)
                e->matrixData()[j] = state->currentMatrices[i][static_cast<std::size_t>(j)];
    return true;
}
