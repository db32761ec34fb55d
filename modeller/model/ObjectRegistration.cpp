/*
 * Turns two lists of modelled objects into plain points, axes, planes and sphere centres, and has
 * the solver find the motion that carries one set onto the other. classifyRegistrationObjects
 * splits a list by type, matchedGeometry reads each object in the frame of a given node, and solve
 * does this for both sides. Order matters throughout, because objects are paired by their position
 * in the lists.
 */
#include "ObjectRegistration.h"

#include "RotVkNode.h"

#include "modeller/entities/Global3DEntity.h"
#include "modeller/solids/PlaneBuilders.h"

#include "kernel/Geometry.h"
#include "kernel/Queries.h"
#include "kernel/SPAbox.h"
#include "kernel/Topology.h"

#include <limits>

namespace {

Eigen::Vector3d toEigen(const Vector& v) { return {v.x, v.y, v.z}; }
Eigen::Vector3d toEigen(const SPAposition& p) { return {p.x(), p.y(), p.z()}; }

// The first face of the body whose surface passes the test.
template <class Test>
FACE* firstFace(BODY* body, Test test)
{
    // No body, a failed query and no matching face all answer null, so callers need a single test.
    if (body == nullptr)
        return nullptr;
    ENTITY_LIST faces;
    if (!api_get_faces(body, faces).ok())
        return nullptr;
    for (int i = 0; i < faces.count(); ++i) {
        auto* face = static_cast<FACE*>(faces[i]);
        if (face != nullptr && face->geometry() != nullptr && test(face->geometry()))
            return face;
    }
    return nullptr;
}

bool sphereCentre(ThreeDEntity* object, const SPAtransf& toFrame, Eigen::Vector3d& out)
{
    BODY* body = object->getBody();
    // A spherical face gives the exact centre. Otherwise the middle of the body's box stands in
    // for it.
    if (FACE* face = firstFace(body, [](const SURFACE* s) { return is_SPHERE(s) != 0; })) {
        out = toEigen(static_cast<const SPHERE*>(face->geometry())->centre() * toFrame);
        return true;
    }
    SPAbox box;
    // On failure out is untouched, and the caller's not-a-number preset remains.
    if (body == nullptr || !api_get_entity_box(body, box).ok())
        return false;
    // The middle is taken in the body's own coordinates and then moved, so a turned frame does not
    // change the box.
    out = toEigen(box.mid() * toFrame);
    return true;
}

bool planeOf(ThreeDEntity* object, const SPAtransf& toFrame, MatchedPlane& out)
{
    BODY* body = object->getBody();
    FACE* face = findPlaneFace(body);
    // The face picked by findPlaneFace is preferred; the first planar face is used only when that
    // one is absent or not planar.
    if (face == nullptr || !is_PLANE(face->geometry()))
        face = firstFace(body, [](const SURFACE* s) { return is_PLANE(s) != 0; });
    if (face == nullptr)
        return false;
    const auto* plane = static_cast<const PLANE*>(face->geometry());
    // A unit vector is only turned by the transform, while the root point below is also moved.
    const SPAunit_vector n = planeFaceNormal(face) * toFrame;
    out.normal = Eigen::Vector3d(n.x(), n.y(), n.z());
    out.point = toEigen(plane->root_point() * toFrame);
    return out.normal.allFinite() && out.point.allFinite();
}

}  // namespace

void classifyRegistrationObjects(const std::vector<ThreeDEntity*>& list, std::vector<ThreeDEntity*>& points,
                                 std::vector<ThreeDEntity*>& pipes, std::vector<ThreeDEntity*>& planes,
                                 std::vector<ThreeDEntity*>& spheres)
{
    // The order within each type is kept, since pairing relies on it. Null entries are skipped and
    // so take no place.
    for (ThreeDEntity* object : list) {
        if (object == nullptr)
            continue;
        switch (object->getType()) {
        case ArPOINT: points.push_back(object); break;
        case ArPIPE: pipes.push_back(object); break;
        case ArPLANE: planes.push_back(object); break;
        case ArSPHERE: spheres.push_back(object); break;
        default: break;
        }
    }
}

MatchedObjects matchedGeometry(const std::vector<ThreeDEntity*>& list, const RotVkNode* node)
{
    std::vector<ThreeDEntity*> points, pipes, planes, spheres;
    classifyRegistrationObjects(list, points, pipes, planes, spheres);
    MatchedObjects side;
    // An object whose geometry cannot be read still takes its place, with a
    // position that is not a number: it then matches nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Eigen::Vector3d unknown(nan, nan, nan);
    for (ThreeDEntity* p : points) {
        const SPAtransf toFrame = ThreeDEntity::getTransfFromToNode(p, node, true);
        Vector c;
        p->getCentre(c, &toFrame);
        // Without a body the centre just read is not used.
        side.points.push_back(p->getBody() != nullptr ? toEigen(c) : unknown);
    }
    for (ThreeDEntity* s : spheres) {
        Eigen::Vector3d c = unknown;
        sphereCentre(s, ThreeDEntity::getTransfFromToNode(s, node, true), c);
        side.spheres.push_back(c);
    }
    for (ThreeDEntity* p : pipes) {
        MatchedAxis axis{unknown, unknown};
        // A pipe that is not a Global3DEntity has no end points to ask for and keeps the unknown
        // axis.
        if (auto* object = dynamic_cast<Global3DEntity*>(p)) {
            const SPAtransf toFrame = ThreeDEntity::getTransfFromToNode(p, node, true);
            Vector a, b;
            object->getStartPoint(a, &toFrame);
            object->getEndPoint(b, &toFrame);
            axis = {toEigen(a), toEigen(b)};
        }
        side.pipes.push_back(axis);
    }
    for (ThreeDEntity* p : planes) {
        MatchedPlane plane{unknown, unknown};
        // planeOf may have written part of the plane, or values that are not finite, before it
        // fails, so both members are set back to unknown.
        if (!planeOf(p, ThreeDEntity::getTransfFromToNode(p, node, true), plane))
            plane = {unknown, unknown};
        side.planes.push_back(plane);
    }
    return side;
}

int ObjectRegistration::solve(const std::vector<ThreeDEntity*>& reference,
                              const std::vector<ThreeDEntity*>& unregistered, double rotation[3],
                              double translation[3])
{
    // Only the total lengths are compared. Two points and a pipe against one point and two pipes
    // pass here as 3 and 3, and the difference in types is left to the solver.
    if (reference.size() != unregistered.size())
        return objectRegistrationMismatch;
    // Each side is read in its own node's frame, which makes the result a motion from the
    // viewpoint to the world view. Both nodes start as null, so they are to be set before this
    // call.
    const ObjectRegistrationResult result =
        solveObjectRegistration(matchedGeometry(reference, worldNode), matchedGeometry(unregistered, viewpointNode));
    if (result.status == objectRegistrationSuccess)
        for (int i = 0; i < 3; ++i) {
            rotation[i] = result.rotationVector[i];
            translation[i] = result.translation[i];
        }
    return result.status;
}
