// Geometry the window works out for its tools: moving the whole model
// (keeping the picture), the next object along a run, and the extent of a
// plane's outline along an axis.
#include "ThreeDrawClass.h"

#include "core/MatrixStack.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/model/NodeTransforms.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/PlaneObject.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "scan/regions/BoundaryPoint.h"

#include "kernel/Topology.h"

#include <memory>

namespace {

// A node's own transform in column form: p_parent = R p + t.
void nodeRigid(const RotVkNode& node, double R[9], Vector& t)
{
    const Vector r = node.getRotation();
    const double v[3] = {r.x, r.y, r.z};
    rotvec2mat(v, R);
    t = node.getTranslation();
}

Vector rotate(const double R[9], const Vector& p)
{
    return Vector(R[0] * p.x + R[1] * p.y + R[2] * p.z, R[3] * p.x + R[4] * p.y + R[5] * p.z,
                  R[6] * p.x + R[7] * p.y + R[8] * p.z);
}

void multiply3(const double a[9], const double b[9], double out[9])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
}

}  // namespace

void threeDrawClass_c::shiftModel(const Vector& shift)
{
    RotVkNode* root = getRootNode();
    if (root == nullptr) return;
    root->setTransform(root->getRotation(), root->getTranslation() - shift);
    root->refreshMatrices();
    double R[9];
    Vector t;
    nodeRigid(*root, R, t);

    // Each child of the root takes the root's transform into its own.
    for (int i = 0; i < root->getChildCount(); ++i) {
        RotVkNode* child = root->getChildNode(i);
        if (child == nullptr) continue;
        double C[9], combined[9];
        Vector ct;
        nodeRigid(*child, C, ct);
        multiply3(R, C, combined);
        double r[3];
        mat2rotvec(combined, r);
        child->setTransform(Vector(r[0], r[1], r[2]), rotate(R, ct) + t);
        child->refreshMatrices();
    }

    // The view takes the root's inverse: with Q the view's rotation and e
    // the eye, Q [I | -e] [R^T | -R^T t] = Q R^T [I | -(R e + t)].
    double Q[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) Q[i * 3 + j] = viewRotation[j * 4 + i];
    double Rt[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) Rt[i * 3 + j] = R[j * 3 + i];
    double newQ[9];
    multiply3(Q, Rt, newQ);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) viewRotation[j * 4 + i] = newQ[i * 3 + j];
    const Vector eye = rotate(R, getEyePosition()) + t;
    setEyePosition(eye.x, eye.y, eye.z);

    root->setTransform(Vector(), Vector());
    root->refreshMatrices();
    paint();
}

void threeDrawClass_c::stepAlongRun(std::vector<Global3DEntity*>& list, const Global3DEntity* previous,
                                    const Global3DEntity* object, const ThreeDEntity* owner)
{
    if (object == nullptr || owner == nullptr) return;
    auto joinedAt = [owner](const ATTRIB_CONNECT* end) -> Global3DEntity* {
        const ATTRIB_CONNECT* partner = end != nullptr ? end->getConnectedPartner() : nullptr;
        BODY* body = Global3DEntity::getAttributeOwnerBody(partner);
        if (body == nullptr) return nullptr;
        ThreeDEntity* found = findObjectByBodyIn(const_cast<ThreeDEntity*>(owner), body);
        return found != nullptr && found->getEntityKind() == EkOBJECT ? dynamic_cast<Global3DEntity*>(found)
                                                                      : nullptr;
    };
    Global3DEntity* next = joinedAt(object->getConnector(0, 0));
    if (next == nullptr) return;
    // Going back the way the run came: the object's other end leads on.
    if (next == previous) next = joinedAt(object->getConnector(0, 1));
    if (next == nullptr || next == previous) return;
    list.push_back(next);
}

Vector threeDrawClass_c::planeVertexExtent(PlaneObject* plane, const Vector& origin, const Vector& axis,
                                           double& minimum, double& maximum, const SPAtransf* transform)
{
    if (plane == nullptr) return origin;
    int count = 0;
    float* radii = nullptr;
    std::unique_ptr<BoundaryPoint[]> vertices(plane->getVertices(count, radii, transform));
    std::unique_ptr<float[]> ownedRadii(radii);
    if (vertices == nullptr || count <= 0) return origin;
    Vector sum;
    for (int k = 0; k < count; ++k) {
        const Vector& v = vertices[k].position;
        sum += v;
        const double along = axis * (v - origin);
        if (k == 0 || along < minimum) minimum = along;
        if (k == 0 || along > maximum) maximum = along;
    }
    return sum / count;
}
