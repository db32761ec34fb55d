/*
 * Reads faces, circles and placed coordinates out of kernel bodies, and decides whether an
 * object's export is left to a standard component beside it. Points and directions go through
 * queryTransform first, so both follow the same choice of transform. The functions keep no state;
 * the export check reads the shared macro export state.
 */
#include "BodyGeometry.h"

#include "modeller/entities/CatalogueComponentCheck.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/entities/PlantDesignExport.h"

#include "kernel/Geometry.h"
#include "kernel/Topology.h"

#include <cmath>
#include <cstdio>

namespace bodygeometry {

FACE* firstFace(const BODY* body)
{
    if (body == nullptr || body->lump() == nullptr || body->lump()->shell() == nullptr)
        return nullptr;
    return body->lump()->shell()->face();
}

// On false the three outputs are left unwritten, so callers must test the result before using
// them.
bool loopCircle(const LOOP* loop, SPAposition& centre, SPAunit_vector& normal, SPAvector& major)
{
    const COEDGE* start = loop ? loop->start() : nullptr;
    const EDGE* edge = start ? start->edge() : nullptr;
    const CURVE* curve = edge ? edge->geometry() : nullptr;
    if (curve == nullptr || !is_ELLIPSE(curve))
        return false;
    const auto* circle = static_cast<const ELLIPSE*>(curve);
    centre = circle->centre();
    normal = circle->normal();
    major = circle->major_axis();
    return true;
}

// A given transform replaces the body's own and is not combined with it. The pointer refers to the
// caller's or the body's transform and must not outlive it.
const SPAtransf* queryTransform(const BODY* body, const SPAtransf* given)
{
    if (given)
        return given;
    if (body && body->transform())
        return &body->transform()->transform();
    return nullptr;
}

Vector placedPosition(const BODY* body, const SPAposition& p, const SPAtransf* given)
{
    const SPAtransf* t = queryTransform(body, given);
    return toVector(t ? p * *t : p);
}

Vector placedDirection(const BODY* body, const SPAunit_vector& d, const SPAtransf* given)
{
    const SPAtransf* t = queryTransform(body, given);
    // A direction is turned by the transform but not shifted by its translation, unlike the
    // position above.
    const SPAunit_vector u = t ? d * *t : d;
    return Vector(u.x(), u.y(), u.z());
}

// Rounding can push the dot product of two unit vectors to 1.0000000000000002, for which acos
// gives NaN; clamped, it gives 0.
double clampedAcos(double d) { return std::acos(d > 1.0 ? 1.0 : (d < -1.0 ? -1.0 : d)); }

bool leftToStandardComponent(Global3DEntity& object)
{
    const MacroExportState& s = macroExportState();
    if (s.componentExportActive || s.depth != 5)
        return false;
    ThreeDEntity* parent = object.getParentEntity();
    if (parent == nullptr)
        return false;
    for (ThreeDEntity* sibling : listElements(parent->getChildren()))
        if (isCatalogueComponent(sibling))
            return true;
    return false;
}

}  // namespace bodygeometry
