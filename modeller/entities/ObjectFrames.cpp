// Objects' body transforms and their cached copy, frames, export copies and
// display lists.
#include "DisplayLists.h"
#include "EntityHost.h"
#include "EntityTransforms.h"
#include "Global3DEntity.h"
#include "ManipulationState.h"
#include "ObjectDrawers.h"

#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/KernelCalls.h"

#include "core/Matrix.h"
#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include <iostream>

namespace {

constexpr const char* sourcePath = "src\\Objects\\global3DEntity";

// Puts f through runSolidApi with a source location. Callers pass their own __LINE__, because one
// written here would give the same line for all of them.
template <class F>
outcome bracket(F f, int line)
{
    return runSolidApi([&](outcome&) { f(); }, ApiLocation{sourcePath, line});
}

// Climbs from the parent of e past EkOBJECT entities and looks at the first one of another kind: a
// group is returned, anything else or the end of the chain gives null. The step limit ends the
// climb if the parents form a ring.
ThreeDEntity* enclosingGroup(const ThreeDEntity* e)
{
    const ThreeDEntity* p = e ? e->getParentEntity() : nullptr;
    int steps = 0;
    while (p != nullptr && p->getEntityKind() == EkOBJECT && steps++ < 100000)
        p = p->getParentEntity();
    return (p != nullptr && p->getEntityKind() == EkGROUP) ? const_cast<ThreeDEntity*>(p) : nullptr;
}

// out starts as the identity, with ones at 0, 5, 10 and 15, so an entity outside a group still
// leaves a usable matrix. The result is true only when a group was found and its getGroupMatrix
// succeeded.
bool groupMatrixOf(const ThreeDEntity* e, double out[16], bool rotationOnly)
{
    for (int i = 0; i < 16; ++i)
        out[i] = (i % 5 == 0) ? 1.0 : 0.0;
    ThreeDEntity* g = enclosingGroup(e);
    return g != nullptr && g->getGroupMatrix(out, rotationOnly);
}

// (p, 1) x M, divided by the fourth component.
Vector rowTimes(const Vector& p, const double M[16])
{
    double r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = p.x * M[j] + p.y * M[4 + j] + p.z * M[8 + j] + M[12 + j];
    // A fourth component of 1 needs no division and 0 allows none. With an identity matrix whose
    // M[12] is 5, the point (1, 2, 3) gives (6, 2, 3) and r[3] = 1.
    if (r[3] != 0.0 && r[3] != 1.0)
        return Vector(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
    return Vector(r[0], r[1], r[2]);
}

}  // namespace

// Returns a reference, so assigning to the result registers the deleter; until then it is null.
DisplayListDeleter& displayListDeleter()
{
    static DisplayListDeleter deleter = nullptr;
    return deleter;
}

// Does nothing for ids of 0 or below, or while no deleter is registered, so callers need to test
// neither.
void deleteDisplayList(int listId)
{
    if (listId > 0 && displayListDeleter())
        displayListDeleter()(listId);
}

// out becomes the identity when there is no body or no transform on it, so it can be used without
// looking at the result.
bool Global3DEntity::bodyTransform(SPAtransf& out) const
{
    if (body && body->transform()) {
        out = body->transform()->transform();
        return true;
    }
    out = SPAtransf();
    return false;
}

SPAtransf Global3DEntity::placementToWorld() const
{
    return ThreeDEntity::getTransfToWorld(this, hostNode, false).inverse();
}

int Global3DEntity::getMatrix(double out[16]) { return getBodyTransformMatrix(body, out); }

// Fills matrix only; hasTransform keeps its value, unlike in refreshTransformCache.
int Global3DEntity::updateMatrixCache() { return getBodyTransformMatrix(body, matrix); }

int Global3DEntity::refreshTransformCache()
{
    hasTransform = getBodyTransformMatrix(body, matrix);
    return hasTransform;
}

SPAtransf Global3DEntity::getTransform()
{
    SPAtransf t;
    bodyTransform(t);
    return t;
}

void Global3DEntity::applyTransform(const SPAtransf& T)
{
    if (body) {
        bracket(
            [&] {
                api_transform_entity(body, T);
                // The composed transform is copied out before api_remove_transf drops it, then set
                // again in one call, so the placement stays the same.
                SPAtransf composed;
                if (bodyTransform(composed)) {
                    api_remove_transf(body);
                    api_transform_entity(body, composed);
                }
            },
            __LINE__);
    }
    refreshTransformCache();
}

// The kernel multiplies row vectors, so the left factor acts first: the body is turned by r and
// then moved by t. Swapping the factors would turn the offset as well.
void Global3DEntity::rotateTranslate(const Vector& r, const Vector& t)
{
    applyTransform(rotationTransf(r) * translate_transf(SPAvector(t.x, t.y, t.z)));
}

int Global3DEntity::transformGeometry(const Vector& r, const Vector& t)
{
    rotateTranslateBody(r, t);
    return 0;
}

// Turns first and moves second, as rotateTranslate does. The flag set at the start describes the
// body before the change; deleteDisplayLists ends by reading flag and matrix afresh from the
// changed body.
void Global3DEntity::rotateTranslateBody(const Vector& r, const Vector& t)
{
    hasTransform = (body && body->transform()) ? 1 : 0;
    if (body)
        bracket(
            [&] {
                api_transform_entity(body, rotationTransf(r));
                api_transform_entity(body, translate_transf(SPAvector(t.x, t.y, t.z)));
            },
            __LINE__);
    deleteDisplayLists();
}

// Goes from the cached matrix back to the body, so the cache must be valid beforehand. The old
// transform is removed first because api_transform_entity adds to the one in place. Only rotation
// and translation are carried over.
void Global3DEntity::reapplyTransform()
{
    Vector r, t;
    matrixToRotationTranslation(matrix, r, t);
    const SPAtransf built = rotationTransf(r) * translate_transf(SPAvector(t.x, t.y, t.z));
    if (body)
        bracket(
            [&] {
                api_remove_transf(body);
                api_transform_entity(body, built);
            },
            __LINE__);
}

// Changes the body alone: matrix, hasTransform and the display lists stay as they were, so a
// caller that goes on to use them has to refresh them.
void Global3DEntity::transformBody(const SPAtransf& T, bool inverse)
{
    if (body == nullptr)
        return;
    const outcome r = api_transform_entity(body, inverse ? T.inverse() : T);
    if (!r.ok())
        reportApiError(r.error_number(), sourcePath, __LINE__);
}

bool Global3DEntity::getGroupMatrix(double out[16], bool rotationOnly) { return groupMatrixOf(this, out, rotationOnly); }

Matrix Global3DEntity::getGroupMatrixObject(bool rotationOnly)
{
    double m[16];
    getGroupMatrix(m, rotationOnly);
    return Matrix(4, 4, m);
}

// The frame is that of the group round entity, not round this object. The group matrix leads from
// group to world, hence the inverse; without a group the point is copied.
void Global3DEntity::worldToGroupFrame(ThreeDEntity* entity, Vector& out, const Vector& point, bool rotationOnly)
{
    double M[16];
    if (!groupMatrixOf(entity, M, rotationOnly)) {
        out = point;
        return;
    }
    const Matrix inv = Matrix::inverse(Matrix(4, 4, M));
    double Mi[16];
    for (int i = 0; i < 16; ++i)
        Mi[i] = inv[i];
    out = rowTimes(point, Mi);
}

void Global3DEntity::groupToWorldFrame(Vector& out, const Vector& point, bool rotationOnly)
{
    double M[16];
    if (!groupMatrixOf(this, M, rotationOnly)) {
        out = point;
        return;
    }
    out = rowTimes(point, M);
}

// hasTransform is the cached flag and bodyTransform the present state of the body; unless both
// report a transform, the point is copied unchanged.
void Global3DEntity::worldToBodyFrame(Vector& out, const Vector& point)
{
    SPAtransf t;
    if (hasTransform && bodyTransform(t)) {
        const SPAposition p = SPAposition(point.x, point.y, point.z) * t.inverse();
        out = Vector(p.x(), p.y(), p.z());
    } else {
        out = point;
    }
}

void Global3DEntity::bodyToWorldFrame(Vector& out, const Vector& point)
{
    SPAtransf t;
    if (hasTransform && bodyTransform(t)) {
        const SPAposition p = SPAposition(point.x, point.y, point.z) * t;
        out = Vector(p.x(), p.y(), p.z());
    } else {
        out = point;
    }
}

// The caller receives a new body or null, and this object's own body stays as it is. The group's
// placement is applied on top of what was copied.
BODY* Global3DEntity::getExportBody()
{
    BODY* copy = nullptr;
    if (body == nullptr)
        return nullptr;
    const outcome r = api_copy_body(body, copy);
    if (!r.ok()) {
        reportApiError(r.error_number(), sourcePath, __LINE__);
        return nullptr;
    }
    double G[16];
    if (groupMatrixOf(this, G, false)) {
        Vector rv, tv;
        matrixToRotationTranslation(G, rv, tv);
        api_transform_entity(copy, applyRotationTranslation(SPAvector(rv.x, rv.y, rv.z), SPAvector(tv.x, tv.y, tv.z)));
    }
    // Cuts the link to node and parent, so that the exported copy does not point back into the
    // model tree.
    if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(copy))
        a->setNodeAndParent(nullptr, nullptr);
    return copy;
}

// Returns 1 for an object left out: one marked as a problem, a pipe shorter than 0.00001, or a
// disabled one. With 0, the list has gained a body only if getExportBody could make one.
int Global3DEntity::collectExportBody(ENTITY_LIST& list)
{
    if (problem)
        return 1;
    if (getType() == ArPIPE && updateLength() < 0.00001f) {
        std::cout << "Not exporting " << (getName() ? getName() : "") << std::endl;
        return 1;
    }
    if (!isEnabled())
        return 1;
    bracket(
        [&] {
            if (BODY* b = getExportBody())
                list.add(b);
        },
        __LINE__);
    return 0;
}

// The centre is taken under an identity transform and then placed twice: through the inverse of
// getTransfToWorld for the window, and through the body's own transform for the host.
void Global3DEntity::centreInView()
{
    Vector c;
    const SPAtransf identity;
    getCentre(c, &identity);
    const SPAposition w = SPAposition(c.x, c.y, c.z) * ThreeDEntity::getTransfToWorld(this, hostNode, true).inverse();
    windowLookAt(getGraphParent(), Vector(w.x(), w.y(), w.z()));
    const SPAtransf own = getTransform();
    const SPAposition placed = SPAposition(c.x, c.y, c.z) * own;
    hostMoveToPoint(hostNode, Vector(placed.x(), placed.y(), placed.z()));
}

// Sorts each axis by itself, the larger value going to a: (1, 5, 2) and (4, 3, 2) become (4, 5, 2)
// and (1, 3, 2).
void sortBoxCorners(FloatVector& a, FloatVector& b)
{
    auto order = [](float& hi, float& lo) {
        const float big = hi > lo ? hi : lo;
        const float small = hi > lo ? lo : hi;
        hi = big;
        lo = small;
    };
    order(a.x, b.x);
    order(a.y, b.y);
    order(a.z, b.z);
}

// A registered bend adjustment is tried first; when it returns true, applyManipulation is skipped
// so the amount is not applied twice. The result is true in every case, a null object included.
bool applyManipulationToObject(Global3DEntity* object, const Vector& axis, double amount, int mode,
                               unsigned char reset)
{
    if (object == nullptr)
        return true;
    if (BendAdjustment adjust = bendAdjustment(); adjust && adjust(object, amount))
        return true;
    object->applyManipulation(axis, amount, mode, reset);
    return true;
}

BendAdjustment& bendAdjustment()
{
    static BendAdjustment slot = nullptr;
    return slot;
}

void Global3DEntity::drawGeometry(int mode)
{
    if (objectDrawers().objectGeometry)
        objectDrawers().objectGeometry(*this, mode);
}

// Only a body with a solid loses its lists. The ids go to 0 so that a later call cannot delete the
// same lists again. The transform cache is refreshed in either case, and its flag is the result.
int Global3DEntity::deleteDisplayLists()
{
    if (bodyHasSolid(body)) {
        deleteDisplayList(facetListId);
        deleteDisplayList(connectorListId);
        facetListId = 0;
        connectorListId = 0;
    }
    return refreshTransformCache();
}

int Global3DEntity::deleteConnectorDisplayList()
{
    deleteDisplayList(connectorListId);
    connectorListId = 0;
    return 0;
}

void Global3DEntity::compileWireList()
{
    if (objectDrawers().objectWireList)
        objectDrawers().objectWireList(*this);
}
