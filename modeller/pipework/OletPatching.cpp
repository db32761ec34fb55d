// The olet patch: a branch fitting set on the outside of a header pipe,
// joining a branch pipe whose axis crosses the header's centreline. The
// angle between the two axes must be one the catalogue's olets offer.
#include "ComponentPatching.h"

#include "PipeObject.h"
#include "StandardComponent.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/model/ModelDocument.h"

#include "core/PlaneLineGeometry.h"
#include "kernel/Topology.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int oletComponentType = 110;  // catalogue type of olets

SPAposition asPosition(const Vector& v) { return SPAposition(v.x, v.y, v.z); }
SPAvector asVector(const Vector& v) { return SPAvector(v.x, v.y, v.z); }
Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }

// A world point carried into the object's stored (body) frame.
Vector worldToStored(Global3DEntity& object, const Vector& world)
{
    const SPAtransf toPlaced = ThreeDEntity::getTransfToWorld(&object, object.getHostNode(), false);
    Vector stored;
    object.worldToBodyFrame(stored, toVector(asPosition(world) * toPlaced));
    return stored;
}

// The end points of a two-ended object in world coordinates.
bool worldEnds(const Global3DEntity& object, Vector& start, Vector& end)
{
    ATTRIB_CONNECT* a = object.getConnector(0, 0);
    ATTRIB_CONNECT* b = object.getConnector(0, 1);
    if (a == nullptr || b == nullptr)
        return false;
    object.getConnectorPositionWorld(start, a);
    object.getConnectorPositionWorld(end, b);
    return true;
}

// The point of the line through s and e nearest to the line through p and q;
// false for parallel lines.
bool nearestOnLine(const Vector& s, const Vector& e, const Vector& p, const Vector& q, Vector& out)
{
    const Vector d1 = e - s, d2 = q - p, w = s - p;
    const double a = d1 * d1, b = d1 * d2, c = d2 * d2, d = d1 * w, f = d2 * w;
    const double den = a * c - b * b;
    if (!(a > 0.0) || !(c > 0.0) || std::fabs(den) <= 1e-12 * a * c)
        return false;
    out = s + d1 * ((b * f - c * d) / den);
    return true;
}

}  // namespace

std::string Global3DEntity::patchOlet(Global3DEntity* header, ATTRIB_CONNECT* own, StandardComponent*& out)
{
    out = nullptr;
    if (header == nullptr || own == nullptr)
        return "No free connector on this object";
    if (getParentEntity() == header->getParentEntity())
        return "Pipes must be in different pipe runs";

    // The branch in world coordinates: its free end, the end behind it and the axis through both.
    Vector Pb, db, rb, Pf;
    getConnectorPositionWorld(Pb, own);
    getConnectorDirectionWorld(db, own);
    getConnectorReferenceWorld(rb, own);
    ATTRIB_CONNECT* far = getConnector(0, connectorSubtypeOf(own) == 0 ? 1 : 0);
    if (far == nullptr || connectorTypeOf(own) != 0)
        return "No free connector on this object";
    getConnectorPositionWorld(Pf, far);
    const Vector u = Pb - Pf;

    Vector S, E;
    if (!worldEnds(*header, S, E))
        return "The second pipe must cross the first pipe's centreline";
    const Vector h = S - E;
    const double alpha = angleBetween(h, u);

    // The branch axis must meet the header's centreline between its ends.
    Vector X;
    const double L = vectorLength(S - E);
    if (!nearestOnLine(S, E, Pf, Pb, X) || vectorLength(S - X) > L || vectorLength(E - X) > L)
        return "The second pipe must cross the first pipe's centreline";

    std::string modelStandard;
    if (const ModelDocument* document = hostDocument(hostNode))
        if (document->getModelStandard(ArOLET, modelStandard) != 1)
            modelStandard.clear();
    std::vector<std::string> angles;
    if (auto values = patchCatalogue().dimensionValues)
        angles = values(modelStandard, oletComponentType, "an");
    const double degrees = alpha * 180.0 / std::numbers::pi;
    if (!isOletAngleOffered(degrees, angles))
        return "Pipes intersect at an angle not available as an olet.";
    setPatchConstraints(own, {{"m_an", patchAngleFilter(alpha)}});

    std::string standard;
    const std::string name = choosePatchComponent(ArOLET, getMatingSizes(header, own), standard, "olet");
    if (name.empty())
        return {};
    ModelDocument* document = hostDocument(hostNode);
    StandardComponent* olet = buildPatchComponent(name, standard, true);
    if (olet == nullptr)
        return "Failed to build standard object " + name;
    noteHistoryStep(document);
    auto fail = [&](std::string message) {
        closeHistoryStep(document, 1);
        deletePatchedObject(olet);
        return message;
    };
    ATTRIB_CONNECT* oletEnd = olet->getConnector(4, 0);
    if (oletEnd == nullptr)
        return fail("No free connector on this object");

    // Where the olet meets the header: the branch axis through the plane of
    // the header's centreline square to the two axes' plane.
    const Vector m = crossProduct(u, h);
    const Vector n = crossProduct(m, h);
    const Vector Xp = intersectSegmentWithPlane(Pb, Pf, n, n * E);

    if (const char* refused = mateObject(olet, own, false, nullptr)) {
        const std::string message = refused;
        deletePatchedObject(olet);
        return message;
    }

    // The header's connection for the olet, in the header's own frame.
    const Vector storedAt = worldToStored(*header, Xp);
    const Vector storedDir = worldToStored(*header, Xp + db) - storedAt;
    const Vector storedRef = worldToStored(*header, Xp + rb) - storedAt;
    ATTRIB_CONNECT* seat = nullptr;
    const int subtype = header->nextConnectorSubtype(4);
    BODY* headerBody = header->getBody();
    runSolidApi(
        [&](outcome&) {
            if (headerBody == nullptr)
                return;
            seat = ACIS_NEW ATTRIB_CONNECT(headerBody, asPosition(storedAt), asVector(unitVector(storedDir)),
                                           asVector(unitVector(storedRef)), 4, subtype);
            seat->setRadius(oletEnd->getRadius());
        },
        ApiLocation{"src\\Objects\\global3DEntity", __LINE__});
    if (seat == nullptr)
        return fail("No free connector on this object");
    noteHistoryStep(document);

    // The olet slides onto the seat and is linked to it.
    header->mateAndConnect(olet, 0, seat, oletEnd);

    // Its reference turned into the plane of the two axes.
    Vector ro, dO;
    olet->getConnectorReferenceWorld(ro, oletEnd);
    olet->getConnectorDirectionWorld(dO, oletEnd);
    const double beta = angleBetween(m, ro);
    const double pi = std::numbers::pi;
    const double turn = vectorLength(unitVector(crossProduct(ro, m)) - unitVector(dO)) >= 1.0 ? -beta - pi / 2
                                                                                              : beta - pi / 2;
    olet->rotateAboutConnector(turn, oletEnd);
    noteHistoryStep(document);
    out = olet;
    return {};
}
