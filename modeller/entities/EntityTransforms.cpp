/*
 * Turns placements between kernel transforms, 4x4 matrices and a rotation vector with a
 * translation, and builds from them the transforms between the frames of nodes, groups and bodies.
 * Products read from left to right: in A * B a point meets A first, which fits matrices with the
 * translation in row 3. The frame functions chain the inverted matrices of host node, nearest
 * group and body. The placement operations share one static transform, which resetWorkingTransform
 * must load from an entity's matrix before rotateWorkingTransform adds turns to it.
 */
#include "EntityTransforms.h"

#include "EntityHost.h"
#include "ThreeDEntity.h"

#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/GroupNode.h"

#include "core/MatrixStack.h"
#include "kernel/ApiBracket.h"
#include "kernel/Topology.h"

#include <algorithm>
#include <cmath>

namespace {

void identity16(double out[16])
{
    for (int i = 0; i < 16; ++i)
        out[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// The pointer leads into the entity's own TRANSFORM, so it is good only while that lives. Null
// covers a null entity, another kind of entity, and one with no TRANSFORM set.
const SPAtransf* carriedTransform(const ENTITY* entity)
{
    if (entity == nullptr)
        return nullptr;
    if (is_BODY(entity)) {
        const TRANSFORM* t = static_cast<const BODY*>(entity)->transform();
        return t ? &t->transform() : nullptr;
    }
    if (isGroupNode(entity)) {
        const TRANSFORM* t = static_cast<const GroupNode*>(entity)->getTransform();
        return t ? &t->transform() : nullptr;
    }
    return nullptr;
}

// Climbs from e over objects to the first group; applies its matrix, then
// the entity's own body transform when asked. Shared by both transforms.
void applyGroupAndOwn(SPAtransf& T, const ThreeDEntity* entity, bool withOwn, const char* heading)
{
    const ThreeDEntity* e = withOwn ? entity : entity->getParentEntity();
    if (e == nullptr)
        return;
    if (modelEntityDebug) {
        runLog << heading << std::endl;
        runLog << "object->getName() " << (e->getName() ? e->getName() : "") << std::endl;
    }
    // The limit ends the walk if the parent links form a loop; e is then still an object, so no
    // group matrix is applied.
    int steps = 0;
    while (e != nullptr && e->getEntityKind() == EkOBJECT && steps++ < 100000)
        e = e->getParentEntity();
    if (e != nullptr && e->getEntityKind() == EkGROUP) {
        double G[16];
        if (const_cast<ThreeDEntity*>(e)->getGroupMatrix(G, false)) {
            Vector r2, t2;
            matrixToRotationTranslation(G, r2, t2);
            T = T * makeTransfFromRotation(-r2, -t2);
            if (modelEntityDebug)
                runLog << "ggo->getName() " << (e->getName() ? e->getName() : "") << std::endl;
        }
    }
    if (withOwn && entity->getEntityKind() == EkOBJECT && entity->getHasTransform()) {
        auto* self = const_cast<ThreeDEntity*>(entity);
        if (const SPAtransf* B = carriedTransform(self->getAcisEntity()))
            T = T * B->inverse();
    }
}

// M leads outwards as a turn r and then a shift t, so undoing it shifts by -t first and turns by
// -r after. With no turn and t = (5, 0, 0), the outer point (7, 0, 0) becomes (2, 0, 0).
SPAtransf fromNodeMatrix(const RotVkNode* node, int level)
{
    double M[16];
    hostCombinedTransform(node, M, level);
    Vector r, t;
    matrixToRotationTranslation(M, r, t);
    return makeTransfFromRotation(-r, -t);
}

}  // namespace

int getBodyTransformMatrix(const ENTITY* entity, double out[16])
{
    const SPAtransf* t = carriedTransform(entity);
    if (t == nullptr) {
        identity16(out);
        return 0;
    }
    transfToMatrix(*t, out);
    return 1;
}

bool transfToMatrix(const SPAtransf& transform, double out[16])
{
    identity16(out);
    const SPAmatrix& a = transform.affine();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i * 4 + j] = a.element(i, j);
    const SPAvector& t = transform.translation();
    out[12] = t.x();
    out[13] = t.y();
    out[14] = t.z();
    return true;
}

// Rounding can push a cosine just past 1, and 1.0000000002 is stored as 1.0. The return value is 1
// in every case; rotateWorkingTransform stores it as hasTransform.
int transfToMatrixClamped(const SPAtransf& transform, double out[16])
{
    transfToMatrix(transform, out);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out[i * 4 + j] = std::clamp(out[i * 4 + j], -1.0, 1.0);
        out[i * 4 + 3] = 0.0;
    }
    out[15] = 1.0;
    return 1;
}

void matrixToRotationTranslation(const double matrix[16], Vector& r, Vector& t)
{
    double R[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R[i * 3 + j] = matrix[i * 4 + j];
    double v[3];
    mat2rotvec(R, v);
    // The minus sign answers the row-vector layout: transposing a rotation reverses its angle.
    // transfRotationVector transposes the matrix instead and needs no sign.
    r = Vector(-v[0], -v[1], -v[2]);
    t = Vector(matrix[12], matrix[13], matrix[14]);
}

SPAtransf rotationTransf(const Vector& r)
{
    const double angle = vectorLength(r);
    // A zero vector has no axis to turn about; the negated test sends a NaN length the same way.
    if (!(angle > 0.0))
        return SPAtransf();
    return rotate_transf(angle, SPAvector(r.x, r.y, r.z));
}

SPAtransf makeTransfFromRotation(const Vector& r, const Vector& t)
{
    return translate_transf(SPAvector(t.x, t.y, t.z)) * rotationTransf(r);
}

// Here the turn comes before the shift, the reverse of makeTransfFromRotation. For a quarter turn
// about z and t = (1, 0, 0), the origin goes to (1, 0, 0) when g is the identity, but to (0, 1, 0)
// there.
SPAtransf composeTransfFromRotation(const SPAtransf& g, const Vector& r, const Vector& t)
{
    return g * rotationTransf(r) * translate_transf(SPAvector(t.x, t.y, t.z));
}

void placementMatrix(const Vector& r, const Vector& t, double out[16])
{
    double R4[16];
    identity16(R4);
    const double minusR[3] = {-r.x, -r.y, -r.z};
    double R3[9];
    rotvec2mat(minusR, R3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R4[i * 4 + j] = R3[i * 3 + j];
    // v is R4 times t because the last product multiplies row 3 by R4 again, and a rotation times
    // its transpose cancels. Row 3 of out is therefore t itself.
    const double t4[4] = {t.x, t.y, t.z, 1.0};
    double v[4];
    mmul(4, 4, 1, R4, t4, v);
    double T4[16];
    identity16(T4);
    T4[12] = v[0];
    T4[13] = v[1];
    T4[14] = v[2];
    mmul(4, 4, 4, T4, R4, out);
}

Vector transfRotationVector(const SPAtransf& transform)
{
    const SPAmatrix a = transform.affine().transpose();
    double R[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R[i * 3 + j] = a.element(i, j);
    double v[3];
    mat2rotvec(R, v);
    return Vector(v[0], v[1], v[2]);
}

SPAtransf& workingTransform()
{
    static SPAtransf working;
    return working;
}

// The result carries world coordinates into the entity's frame; getRelativeTransform inverts it to
// go outwards. The entity's own host wins over the node passed in.
SPAtransf ThreeDEntity::getTransfToWorld(const ThreeDEntity* entity, const RotVkNode* node, bool withOwn)
{
    if (modelEntityDebug)
        runLog << "ThreeDEntity::getTransfToWorld" << std::endl;
    if (entity == nullptr)
        return node ? fromNodeMatrix(node, 0) : SPAtransf();
    const RotVkNode* host = entity->getHostNode() ? entity->getHostNode() : node;
    SPAtransf T = host ? fromNodeMatrix(host, 0) : SPAtransf();
    applyGroupAndOwn(T, entity, withOwn, "ThreeDEntity::getTransfToWorld");
    return T;
}

SPAtransf ThreeDEntity::getTransfFromToNode(const ThreeDEntity* entity, const RotVkNode* node, bool withOwn)
{
    SPAtransf T;
    if (entity == nullptr)
        return T;
    if (node != nullptr && entity->getHostNode() != nullptr)
        T = fromNodeMatrix(entity->getHostNode(), hostLevel(node) + 1);
    applyGroupAndOwn(T, entity, withOwn, "ThreeDEntity::getTransfFromToNode");
    return T.inverse();
}

void ThreeDEntity::resetWorkingTransform()
{
    Vector r, t;
    matrixToRotationTranslation(matrix, r, t);
    workingTransform() = rotationTransf(r) * translate_transf(SPAvector(t.x, t.y, t.z));
}

int ThreeDEntity::rotateWorkingTransform(const Vector& axis, double angle, const Vector& point)
{
    SPAtransf& w = workingTransform();
    SPAtransf turn;
    if (vectorLength(axis) > 0.0)
        turn = rotate_transf(angle, SPAvector(axis.x, axis.y, axis.z));
    // Shifting the point to the origin and back keeps it fixed: a quarter turn about z through (1,
    // 0, 0) takes the origin to (1, -1, 0). With a zero axis the two shifts cancel. w keeps its
    // unclamped values for the next turn.
    w = w * translate_transf(SPAvector(-point.x, -point.y, -point.z)) * turn *
        translate_transf(SPAvector(point.x, point.y, point.z));
    hasTransform = transfToMatrixClamped(w, matrix);
    return hasTransform;
}

int ThreeDEntity::translatePlacement(const Vector& axis, double distance)
{
    Vector r, t;
    matrixToRotationTranslation(matrix, r, t);
    // The axis is not normalised: (0, 0, 2) with distance 3 moves by 6. The shift follows the
    // rotation, so it runs along the outer frame's axes, not the entity's turned ones.
    const Vector d = axis * distance;
    SPAtransf& w = workingTransform();
    w = rotationTransf(r) * translate_transf(SPAvector(t.x, t.y, t.z)) * translate_transf(SPAvector(d.x, d.y, d.z));
    transfToMatrixClamped(w, matrix);
    hasTransform = 1;
    return 1;
}

SPAtransf getRelativeTransform(const RotVkNode* nodeA, const RotVkNode* nodeB, const ThreeDEntity* entityA,
                               const ThreeDEntity* entityB)
{
    SPAtransf relative;
    API_BEGIN
    const SPAtransf a = ThreeDEntity::getTransfToWorld(entityA, nodeA, true);
    const SPAtransf b = ThreeDEntity::getTransfToWorld(entityB, nodeB, true);
    // The world frame drops out: from A's frame to world, then into B's.
    relative = a.inverse() * b;
    API_END
    if (!result.ok())
        return SPAtransf();
    return relative;
}
