/*
 * Builds, measures, compares and exports spheres by way of their kernel bodies. sphereBodyGeometry
 * is the single reader of the surface, and the radius, the centre, the duplicate test and the
 * rebuild all rest on it. A body without a sphere as its first face therefore reads as radius 0
 * and a zero centre. Kernel calls that make or delete a body run through bracket. exportMacro
 * works out one centre and radius and hands them to whichever writers the shared MacroExportState
 * switches on.
 */
#include "SphereObject.h"
#include "BodyGeometry.h"

#include "modeller/entities/PlantDesignExport.h"
#include "modeller/export/PrimitiveWriters.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/SphereBuilder.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/entities/EntityHost.h"

#include "QuorbelMacroWriters.h"

#include "kernel/Geometry.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include <cmath>

namespace {

constexpr const char* sourcePath = "src\\Objects\\sphereObject";

// The line comes in as an argument because __LINE__ taken here would give the same place for every
// caller.
template <class F>
outcome bracket(F f, int line)
{
    return runSolidApi([&](outcome& result) { f(result); }, ApiLocation{sourcePath, line});
}

Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }

}  // namespace

bool sphereBodyGeometry(const BODY* body, SPAposition& centre, double& radius)
{
    // Only the first face of the first shell of the first lump is examined. On false, centre and
    // radius keep the caller's values.
    if (body == nullptr || body->lump() == nullptr || body->lump()->shell() == nullptr)
        return false;
    const FACE* face = body->lump()->shell()->face();
    const SURFACE* surface = face ? face->geometry() : nullptr;
    if (surface == nullptr || !is_SPHERE(surface))
        return false;
    const auto* sphere = static_cast<const SPHERE*>(surface);
    centre = sphere->centre();
    radius = sphere->radius();
    return true;
}

SphereObject::SphereObject(const Vector& centre, double radius, RotVkNode* host) : Global3DEntity(host)
{
    bracket(
        [&](outcome& result) {
            setType(ArSPHERE);
            BODY* made = nullptr;
            result = api_make_sphere(SPAposition(centre.x, centre.y, centre.z), radius, made);
            // body is assigned only after a good outcome, so a failed build also skips
            // writeNodePointer.
            if (!result.ok())
                return;
            body = made;
            writeNodePointer();
        },
        __LINE__);
}

SphereObject::SphereObject(BODY* b, RotVkNode* host, int type) : Global3DEntity(b, host)
{
    // Set before writeNodePointer, which passes the fit type on to the body's node attribute.
    fitType = type;
    writeNodePointer();
}

SphereObject::SphereObject(BODY* b, RotVkNode* host) : Global3DEntity(b, host)
{
    // Only a negative type falls back to ArSPHERE; a type of 0 or more is kept.
    if (getType() < 0)
        fitType = ArSPHERE;
}

SphereObject::~SphereObject() = default;

double SphereObject::getRadius() const
{
    SPAposition c;
    double r = 0.0;
    return sphereBodyGeometry(body, c, r) ? r : 0.0;
}

Vector sphereBodyCentre(const BODY* body, Vector& out, const SPAtransf* transform)
{
    SPAposition c;
    double r = 0.0;
    // Cleared first, so an unreadable body gives the zero vector and not the caller's old value.
    out = Vector();
    if (!sphereBodyGeometry(body, c, r))
        return out;
    // A given transform replaces the body's own and is not combined with it, so callers must pass
    // the complete one.
    if (transform)
        c = c * *transform;
    else if (body->transform())
        c = c * body->transform()->transform();
    out = toVector(c);
    return out;
}

Vector SphereObject::getCentre(Vector& out, const SPAtransf* transform)
{
    return sphereBodyCentre(body, out, transform);
}

Vector SphereObject::getSnapPoint(const Vector&, bool& found)
{
    Vector c;
    getCentre(c, nullptr);
    found = true;
    return c;
}

void SphereObject::rebuildBody()
{
    SPAposition c;
    double r = 0.0;
    if (!sphereBodyGeometry(body, c, r))
        return;
    // Built in body coordinates: the old body's transform, carried over by
    // replaceBody, then puts the sphere back where it was.
    BODY* made = nullptr;
    const outcome built = bracket([&](outcome& result) { result = api_make_sphere(c, r, made); }, __LINE__);
    if (built.ok() && made) {
        replaceBody(made, true);
        return;
    }
    // A body made by a call that still reported failure has no owner, so it is deleted here and
    // the old body stays in place.
    if (made)
        bracket([&](outcome& result) { result = api_del_entity(made); }, __LINE__);
}

bool SphereObject::isDuplicateOf(Global3DEntity* other) { return isDuplicateOf(other, nullptr, nullptr); }

bool SphereObject::isDuplicateOf(Global3DEntity* other, const SPAtransf* mine, const SPAtransf* theirs)
{
    auto* sphere = dynamic_cast<SphereObject*>(other);
    if (other == nullptr || other->getType() != getType() || sphere == nullptr)
        return false;
    const double r1 = getRadius(), r2 = sphere->getRadius();
    // The negated comparisons also turn away NaN, and zero radii before they are divided by. Both
    // ratios are tested because either sphere may be the smaller: radii 1.0 and 1.2 pass (0.83),
    // 1.0 and 1.3 do not (0.77).
    if (!(r1 > 0.0) || !(r2 > 0.0) || r1 / r2 < 0.8 || r2 / r1 < 0.8)
        return false;
    Vector a, b;
    getCentre(a, mine);
    sphere->getCentre(b, theirs);
    // The limit is absolute and does not shrink with the radius.
    return vectorLength(a - b) <= 0.05;
}

ThreeDEntity* SphereObject::copy(RotVkNode* node, ThreeDEntity* parent, int deep)
{
    return bodygeometry::copyWithChildren(*this, node, parent, deep, ArSPHERE);
}

int SphereObject::exportMacro()
{
    if (!isSelected())
        return 0;
    MacroExportState& s = macroExportState();
    const ModelDocument* document = hostDocument(getHostNode());
    const SPAtransf T = getTransfFromToNode(this, document ? document->getRootNode() : nullptr, true);
    if (bodygeometry::leftToStandardComponent(*this))
        return 0;  // the component writes its group
    Vector c;
    // T takes the place of the body's own transform here, while the radius below is written as the
    // body holds it.
    getCentre(c, &T);
    const double r = getRadius();
    const std::string name = getName() ? getName() : "";
    if (s.microStation) {
        if (s.exportTextStream)
            writeBasicSphere(*s.exportTextStream, c, r);
        sendSphereToCad(c, r);
    }
    // The DDP records go beside the hierarchy lines of the DDP file.
    if (s.ddp)
        if (std::ostream* out = s.ddpFile ? s.ddpFile : s.exportTextStream)
            writeDdpSphere(*out, name, c, r);
    if (s.macro) {
        // The level is checked before any dish is written, but after the MicroStation and DDP
        // output above.
        if (s.depth < 3)
            throwWrongQuorbelLevel(name.c_str());
        writeQuorbelSphereDishes(c, r);
    }
    if (s.ascii && s.exportTextStream)
        writeAsciiSphere(*s.exportTextStream, nextExportElementName(), c, r);
    return 1;
}
