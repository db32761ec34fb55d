// Pipes made between two points and pipes stretched to a point: the ends
// (0,0) and (0,1) of a pipe are the run ends that the other objects of a run
// connect to, and the body is a cylinder between them.
#include "PipeObject.h"

#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/CylinderBuilders.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Construction.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

namespace {

constexpr const char* sourcePath = "src\\Objects\\pipeObject";

template <class F>
void bracket(F f, int line)
{
    runSolidApi([&](outcome&) { f(); }, ApiLocation{sourcePath, line});
}

SPAposition asPosition(const Vector& v) { return SPAposition(v.x, v.y, v.z); }
SPAvector asVector(const Vector& v) { return SPAvector(v.x, v.y, v.z); }
Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }

// Key-string values keep their separators behind a backslash.
std::string escapedKeyValue(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '-' || c == '+' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The roll of a pipe from a to b: the part of reference - a across the axis.
Vector rollDirection(const Vector& a, const Vector& b, const Vector& reference)
{
    const Vector axis = unitVector(b - a);
    const Vector r = reference - a;
    const Vector across = r - axis * (r * axis);
    return vectorLength(across) < 1e-12 ? perpendicularVector(axis) : unitVector(across);
}

}  // namespace

PipeObject::PipeObject(const Vector& a, const Vector& b, const Vector& reference, double radius, RotVkNode* node,
                       const char* text, ThreeDEntity* parent, const std::string& sizeText)
    : Global3DEntity(node, parent)
{
    fitType = ArPIPE;
    storeName(text);
    if (!(radius > 0.0) || vectorLength(b - a) < 1e-9)
        return;
    BODY* made = makeCylinder(asPosition(a), asPosition(b), radius);
    if (made == nullptr)
        return;
    body = made;
    const Vector axis = unitVector(b - a);
    const Vector up = rollDirection(a, b, reference);
    bracket(
        [&] {
            auto* start = ACIS_NEW ATTRIB_CONNECT(body, asPosition(a), asVector(-axis), asVector(up), 0, 0);
            auto* end = ACIS_NEW ATTRIB_CONNECT(body, asPosition(b), asVector(axis), asVector(up), 0, 1);
            start->setRadius(radius);
            end->setRadius(radius);
            if (!sizeText.empty())
                ACIS_NEW ATTRIB_KEY_STRING(body, ("de-" + escapedKeyValue(sizeText)).c_str(), nullptr);
        },
        __LINE__);
    attachNodePointer();
    if (parent)
        if (ATTRIB_NODE_PTR* attribute = findNodePtrAttrib(body))
            api_node_ptr_set_parent(parent->getAcisEntity(), attribute);
}

void PipeObject::extendToPoint(const Vector& point, const Vector& near)
{
    ATTRIB_CONNECT* a = getConnector(0, 0);
    ATTRIB_CONNECT* b = getConnector(0, 1);
    double radius = getRadius();
    if (!(radius > 0.0) && a)
        radius = a->getRadius();
    if (getBody() == nullptr || a == nullptr || b == nullptr) {
        if (!(radius > 0.0) || vectorLength(point - near) < 1e-9)
            return;
        BODY* made = makeCylinder(asPosition(near), asPosition(point), radius);
        if (made == nullptr)
            return;
        replaceBody(made, false);
        const Vector axis = unitVector(point - near);
        const Vector up = perpendicularVector(axis);
        bracket(
            [&] {
                ACIS_NEW ATTRIB_CONNECT(body, asPosition(near), asVector(-axis), asVector(up), 0, 0);
                ACIS_NEW ATTRIB_CONNECT(body, asPosition(point), asVector(axis), asVector(up), 0, 1);
            },
            __LINE__);
        refreshTransformCache();
        deleteDisplayLists();
        return;
    }
    Vector pa, pb;
    getConnectorPosition(pa, a);
    getConnectorPosition(pb, b);
    const bool movesStart = vectorLength(pa - near) <= vectorLength(pb - near);
    const SPAtransf toOwn = getTransform().inverse();
    const Vector ownA = toVector(asPosition(movesStart ? point : pa) * toOwn);
    const Vector ownB = toVector(asPosition(movesStart ? pb : point) * toOwn);
    if (vectorLength(ownB - ownA) < 1e-9)
        return;
    if (radius > 0.0)
        if (BODY* rebuilt = makeCylinder(asPosition(ownA), asPosition(ownB), radius))
            replaceBody(rebuilt, true);
    const Vector axis = unitVector(ownB - ownA);
    bracket(
        [&] {
            api_connection_set_position(movesStart ? a : b, asPosition(movesStart ? ownA : ownB));
            api_connection_set_direction(a, asVector(-axis));
            api_connection_set_direction(b, asVector(axis));
        },
        __LINE__);
    refreshTransformCache();
    deleteDisplayLists();
}

Vector PipeObject::getStartPoint(Vector& out, const SPAtransf* transform)
{
    ATTRIB_CONNECT* a = getConnector(0, 0);
    out = a ? toVector(transform ? a->getPosition() * *transform : a->getPosition()) : Vector();
    return out;
}

Vector PipeObject::getEndPoint(Vector& out, const SPAtransf* transform)
{
    ATTRIB_CONNECT* b = getConnector(0, 1);
    out = b ? toVector(transform ? b->getPosition() * *transform : b->getPosition()) : Vector();
    return out;
}
