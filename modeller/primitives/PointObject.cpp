/*
 * Builds, names, compares, copies and exports single points, each standing on a small sphere body.
 * The sphere is made at the origin and the body's transform carries the position; construction,
 * rebuilding and the centre calculation all depend on that split. Under a survey or bundle node
 * the point is also an entry in the node's target table, which renaming and destruction keep in
 * step. At program start the model tree's slots are filled with functions that make and recognise
 * points. A process-wide counter gives each point its marker step.
 */
#include "PointObject.h"

#include "BodyGeometry.h"
#include "QuorbelMacroWriters.h"
#include "SphereObject.h"

#include "modeller/entities/PlantDesignExport.h"
#include "modeller/export/PrimitiveWriters.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/model/TreePrimitives.h"
#include "modeller/solids/SphereBuilder.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/model/ModelDocument.h"

#include "kernel/Construction.h"
#include "kernel/Queries.h"
#include "kernel/SPAbox.h"
#include "kernel/Topology.h"

#include <string>

using namespace bodygeometry;

namespace {
constexpr const char* sourcePath = "src\\Objects\\pointObject";

// The model tree makes and finds its target points through these; set
// before any point can be made.
[[maybe_unused]] const bool treeSlotsSet = [] {
    TreePrimitiveSlots& tree = treePrimitiveSlots();
    tree.newPoint = [](const Vector& position, RotVkNode* host, const char* name) -> Global3DEntity* {
        // The caller receives a raw pointer, even when the sphere could not be built, and has to
        // check the body.
        return new PointObject(position, host, name);
    };
    tree.isPoint = [](const ThreeDEntity* object) { return dynamic_cast<const PointObject*>(object) != nullptr; };
    tree.hasTargetConnector = [](const ThreeDEntity* object) {
        // A dynamic_cast of a null pointer gives null, so both a null object and an entity of
        // another kind answer false.
        const auto* point = dynamic_cast<const PointObject*>(object);
        return point != nullptr && point->hasTargetConnector();
    };
    tree.addTargetConnector = [](ThreeDEntity& point, const Vector& position, const Vector& direction,
                                 const Vector& up, bool hasId, bool targetType) {
        // Casting a reference throws std::bad_cast for an entity that is no point; callers test
        // with isPoint first if they are unsure.
        dynamic_cast<PointObject&>(point).addTargetConnector(position, direction, up, hasId, targetType);
    };
    return true;
}();
}  // namespace

std::int16_t& PointObject::markerRotationCounter()
{
    // Created at first use and handed out by reference, so a caller can also set the step the next
    // point will get.
    static std::int16_t counter = 0;
    return counter;
}

void PointObject::takeMarkerStep()
{
    std::int16_t& counter = markerRotationCounter();
    markerRotationStep = counter;
    // Runs 0 to 17 and starts again: after 17, (17 + 1) % 18 gives 0.
    counter = static_cast<std::int16_t>((counter + 1) % markerSteps);
}

PointObject::PointObject(const Vector& position, RotVkNode* host, const char* text) : Global3DEntity(host)
{
    takeMarkerStep();
    // Stored directly, not through setName, which would ask the node to rename a target.
    if (text != nullptr)
        storeName(text);
    bracket(sourcePath, __LINE__, [&](outcome&) {
        setType(ArPOINT);
        BODY* made = nullptr;
        // Each step goes on after a logged failure; creators check the body.
        const outcome built = api_make_sphere(SPAposition(0, 0, 0), bodyRadius, made);
        if (!built.ok())
            reportApiError(built.error_number(), sourcePath, __LINE__);
        if (made) {
            body = made;
            const outcome moved = api_transform_entity(made, translate_transf(SPAvector(position.x, position.y, position.z)));
            if (!moved.ok())
                reportApiError(moved.error_number(), sourcePath, __LINE__);
            // Needs the body just assigned, so it is skipped when no sphere was made.
            writeNodePointer();
        }
    });
    // Runs after the bracket, when the body already has its transform.
    refreshTransformCache();
}

PointObject::PointObject(BODY* b, RotVkNode* host, int type) : Global3DEntity(b, host)
{
    takeMarkerStep();
    fitType = type;
    writeNodePointer();
}

PointObject::PointObject(BODY* b, RotVkNode* host) : Global3DEntity(b, host)
{
    takeMarkerStep();
    // A negative type means that none was stored; only then is the plain point type filled in.
    if (getType() < 0)
        fitType = ArPOINT;
}

PointObject::~PointObject()
{
    // Runs before the base class is destroyed, while name and host node can still be read. An
    // unnamed point is skipped, as the table is keyed by name.
    if (isTargetPoint() && getName())
        hostNode->removeTarget(getName());
}

double PointObject::getBodyRadius() const
{
    SPAposition c;
    double r = 0.0;
    return sphereBodyGeometry(body, c, r) ? r : 0.0;
}

Vector PointObject::getCentre(Vector& out, const SPAtransf* transform)
{
    // Cleared first, so a missing body or a failed box query leaves the zero vector and no stale
    // value.
    out = Vector();
    if (body == nullptr)
        return out;
    SPAposition c;
    double r = 0.0;
    if (!sphereBodyGeometry(body, c, r)) {
        // Another body stands for its point by the middle of its box.
        SPAbox box;
        if (!api_get_entity_box(body, box).ok())
            return out;
        c = box.mid();
        out = toVector(transform ? c * *transform : c);
        return out;
    }
    out = placedPosition(body, c, transform);
    return out;
}

Vector PointObject::getSnapPoint(const Vector&, bool& found)
{
    Vector c;
    getCentre(c, nullptr);
    found = true;
    return c;
}

void PointObject::rebuildBody()
{
    SPAposition c;
    double r = 0.0;
    // The radius is read from the old sphere, so a size other than bodyRadius survives. A body
    // that is no sphere is left as it is.
    if (!sphereBodyGeometry(body, c, r))
        return;
    // At the body origin: the old body's transform, carried over by
    // replaceBody, keeps the point where it was.
    BODY* made = nullptr;
    const outcome built = bracket(sourcePath, __LINE__, [&](outcome& result) {
        result = api_make_sphere(SPAposition(0, 0, 0), r, made);
    });
    if (built.ok() && made) {
        replaceBody(made, true);
        return;
    }
    // A body left behind by a failed call is deleted here, since nothing else would own it.
    if (made)
        bracket(sourcePath, __LINE__, [&](outcome& result) { result = api_del_entity(made); });
}

void PointObject::setName(const char* text)
{
    // Copied before the base class replaces the name; the old pointer could be invalid afterwards.
    // The node needs the old name to find the entry.
    const std::string old = getName() ? getName() : "";
    Global3DEntity::setName(text);
    if (isTargetPoint())
        hostNode->renameTarget(old.c_str(), text ? text : "");
}

std::string PointObject::getLabel() const
{
    if (isTargetPoint() && getName())
        return getName();
    return Global3DEntity::getLabel();
}

bool PointObject::isDuplicateOf(Global3DEntity* other) { return isDuplicateOf(other, nullptr, nullptr); }

bool PointObject::isDuplicateOf(Global3DEntity* other, const SPAtransf* mine, const SPAtransf* theirs)
{
    auto* point = dynamic_cast<PointObject*>(other);
    if (other == nullptr || point == nullptr || other->getType() != getType())
        return false;
    Vector a, b;
    getCentre(a, mine);
    point->getCentre(b, theirs);
    // Centres (1, 0, 0) and (1.03, 0.03, 0) lie about 0.042 apart and count as one point; (1, 0,
    // 0) and (1.04, 0.04, 0), about 0.057 apart, do not.
    return vectorLength(a - b) <= 0.05;
}

ThreeDEntity* PointObject::copy(RotVkNode* node, ThreeDEntity* parent, int deep)
{
    return bodygeometry::copyWithChildren(*this, node, parent, deep, ArPOINT);
}

// Writes the point in every format switched on in the export state. Answers 0 when the point is
// not selected or a standard component takes it over, otherwise 1.
int PointObject::exportMacro()
{
    if (!isSelected())
        return 0;
    MacroExportState& s = macroExportState();
    const ModelDocument* document = hostDocument(getHostNode());
    // Leads from the point to the root node, so all formats get the centre in the same frame.
    const SPAtransf T = getTransfFromToNode(this, document ? document->getRootNode() : nullptr, true);
    if (leftToStandardComponent(*this))
        return 0;  // the component writes its group
    Vector c;
    getCentre(c, &T);
    const double r = getBodyRadius();
    const std::string name = getName() ? getName() : "";
    if (s.ddp)
        if (std::ostream* out = s.ddpFile ? s.ddpFile : s.exportTextStream)
            writeDdpSphere(*out, name, c, r);
    if (s.macro) {
        // The level is checked before the dish is written; the name is passed along so that the
        // message can tell which point is meant.
        if (s.depth < 3)
            throwWrongQuorbelLevel(name.c_str());
        writeQuorbelPointDish(c, r);
    }
    if (s.ascii && s.exportTextStream)
        writeAsciiSphere(*s.exportTextStream, nextExportElementName(), c, r);
    // The MicroStation export has no record for a point.
    return 1;
}
