/*
 * Represents a bent pipe in the model as a solid body whose measurements are read from its torus
 * face on demand instead of being kept in fields. The radius, centre and normal queries go
 * straight to that face, while the end queries first sort its two loops into start and end.
 * Changing the pipe radius measures the old body, builds a new one from the result and swaps it
 * in, and a refresh does the same with the present radius. Export measures the bend in the root
 * node's frame and passes the values to the writer of each format that is switched on.
 */
#include "BendObject.h"

#include "BodyGeometry.h"
#include "QuorbelMacroWriters.h"

#include "modeller/entities/PlantDesignExport.h"
#include "modeller/export/ExportNames.h"
#include "modeller/export/ShapeWriters.h"
#include "modeller/solids/BendBuilder.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/model/ModelDocument.h"

#include "core/MatrixStack.h"
#include "kernel/Geometry.h"
#include "kernel/Topology.h"

#include <cmath>
#include <ostream>

using namespace bodygeometry;

namespace {

constexpr const char* sourcePath = "src\\Objects\\bendObject";
constexpr double kDegrees = 57.29577951308232;

// Returns the first torus found, or null. The face is handed out only on success, so callers set
// their pointer to null beforehand.
const TORUS* torusFace(const BODY* body, const FACE** face = nullptr)
{
    for (const FACE* f = firstFace(body); f; f = f->next())
        if (f->geometry() && is_TORUS(f->geometry())) {
            if (face)
                *face = f;
            return static_cast<const TORUS*>(f->geometry());
        }
    return nullptr;
}

}  // namespace

BendObject::BendObject(const Vector& S, const Vector& C, const Vector& T, double r, double a, RotVkNode* host)
    : Global3DEntity(host)
{
    bracket(sourcePath, __LINE__, [&](outcome& result) {
        setType(ArBEND);
        BODY* made = nullptr;
        // The builder takes the centre first and the start second, the other way round from this
        // constructor. If it fails, body is not assigned and no node pointer is written.
        result = api_make_bend(C.x, C.y, C.z, S.x, S.y, S.z, T.x, T.y, T.z, r, a, made);
        if (!result.ok())
            return;
        body = made;
        writeNodePointer();
    });
    giveIdentityTransform();
}

BendObject::BendObject(BODY* b, RotVkNode* host, int type) : Global3DEntity(b, host)
{
    fitType = type;
    writeNodePointer();
    giveIdentityTransform();
}

BendObject::BendObject(BODY* b, RotVkNode* host) : Global3DEntity(b, host)
{
    // A type that is already set, zero or above, is kept; the default fills in just for a negative
    // one.
    if (getType() < 0)
        fitType = ArBEND;
    giveIdentityTransform();
}

BendObject::~BendObject() = default;

void BendObject::giveIdentityTransform()
{
    // A body that already has a transform keeps it, as an identity put over it would lose its
    // place.
    if (body && !getHasTransform())
        applyTransform(SPAtransf());
}

double BendObject::getPipeRadius() const
{
    const TORUS* t = torusFace(body);
    // The -1 marks a body without a torus; no real radius is negative.
    return t ? t->minor_radius() : -1.0;
}

double BendObject::getBendRadius() const
{
    const TORUS* t = torusFace(body);
    return t ? t->major_radius() : -1.0;
}

Vector BendObject::getBendCentre(const SPAtransf* transform) const
{
    const TORUS* t = torusFace(body);
    return t ? placedPosition(body, t->centre(), transform) : Vector();
}

Vector BendObject::getBendNormal(const SPAtransf* transform) const
{
    const TORUS* t = torusFace(body);
    return t ? placedDirection(body, t->normal(), transform) : Vector();
}

// Finds the centre and outward direction of one end. Both results are cleared first, so a failure
// leaves zero vectors.
bool BendObject::endCircle(bool start, Vector& point, Vector& direction, const SPAtransf* transform) const
{
    point = direction = Vector();
    const FACE* face = nullptr;
    const TORUS* torus = torusFace(body, &face);
    if (torus == nullptr || face->loop() == nullptr)
        return false;
    // The loops are told apart by the turn about the arc axis: at the start
    // the circle's normal runs with the turn, at the end against it.
    SPAposition K;
    SPAunit_vector M;
    SPAvector major;
    if (!loopCircle(face->loop(), K, M, major))
        return false;
    const SPAunit_vector g = normalise(K - torus->centre());
    // For these kernel vectors * is the cross product and % the dot product, while * between two
    // Vector values is the dot product. Take a bend about Z from +X to +Y: at the start g = X and
    // Z x X = Y, the loop normal is Y and the turn is 1. At the end g = Y, the normal is X and the
    // turn is -1.
    const double turn = (torus->normal() * g) % M;
    const bool useFirst = start ? turn >= 0.0 : turn <= 0.0;
    if (!useFirst && !loopCircle(face->loop()->next(), K, M, major))
        return false;
    point = placedPosition(body, K, transform);
    // The loop normals point into the pipe at both ends, so the sign is turned to make the
    // direction point out of it.
    direction = -placedDirection(body, M, transform);
    return true;
}

bool BendObject::getStartCircle(Vector& point, Vector& direction, const SPAtransf* transform) const
{
    return endCircle(true, point, direction, transform);
}

bool BendObject::getEndCircle(Vector& point, Vector& direction, const SPAtransf* transform) const
{
    return endCircle(false, point, direction, transform);
}

Vector BendObject::getStartPoint(Vector& out, const SPAtransf* transform)
{
    Vector direction;
    // The success flag is dropped here, so without a torus the caller gets the zero vector.
    getStartCircle(out, direction, transform);
    return out;
}

Vector BendObject::getEndPoint(Vector& out, const SPAtransf* transform)
{
    Vector direction;
    getEndCircle(out, direction, transform);
    return out;
}

Vector BendObject::getStartDirection(const SPAtransf* transform) const
{
    Vector point, direction;
    getStartCircle(point, direction, transform);
    return direction;
}

Vector BendObject::getCentre(Global3DEntity& object, Vector& out, const SPAtransf* transform)
{
    Vector start, end;
    object.getStartPoint(start, transform);
    object.getEndPoint(end, transform);
    // The middle of the chord between the ends, not the centre of the arc. A quarter bend of
    // radius 100 about the origin gives (50, 50, 0), where getBendCentre gives the origin.
    out = (start + end) / 2.0;
    return out;
}

Vector BendObject::getCentre(Vector& out, const SPAtransf* transform) { return getCentre(*this, out, transform); }

int BendObject::setPipeRadius(double radius)
{
    if (torusFace(body) == nullptr)
        return 0;
    // In body coordinates: the body's transform, carried over by
    // replaceBody, puts the new bend where the old one was.
    const SPAtransf identity;
    const Vector C = getBendCentre(&identity);
    const Vector N = getBendNormal(&identity);
    Vector S, E;
    getStartPoint(S, &identity);
    getEndPoint(E, &identity);
    const Vector u = unitVector(S - C), v = unitVector(E - C);
    // The normal crossed with the start radius is the tangent along which the bend leaves its
    // start.
    const Vector T = unitVector(crossProduct(N, u));
    // The arc cosine cannot exceed half a turn, so the cross product's side decides. For 270
    // degrees about Z, u = (1,0,0) and v = (0,-1,0) give 90, the cross product points along -Z,
    // and 360 - 90 = 270.
    double a = clampedAcos(u * v);
    if (N * crossProduct(u, v) < 0.0)
        a = 6.283185307179586 - a;
    BODY* made = nullptr;
    const outcome built = bracket(sourcePath, __LINE__, [&](outcome& result) {
        result = api_make_bend(C.x, C.y, C.z, S.x, S.y, S.z, T.x, T.y, T.z, radius, a, made);
    });
    if (!built.ok() || made == nullptr) {
        // A failed build may still have left a body, which is deleted here. The old body is
        // untouched, since it is replaced only after a successful build.
        if (made)
            bracket(sourcePath, __LINE__, [&](outcome& result) { result = api_del_entity(made); });
        return 0;
    }
    replaceBody(made, true);
    return 1;
}

void BendObject::refreshBody()
{
    // Without a torus the radius passed is -1, but setPipeRadius returns before using it.
    setPipeRadius(getPipeRadius());
    clearProblem();
    enable();
}

ThreeDEntity* BendObject::copy(RotVkNode* node, ThreeDEntity* parent, int deep)
{
    return bodygeometry::copyWithChildren(*this, node, parent, deep, ArBEND);
}

int BendObject::exportMacro()
{
    if (!isSelected())
        return 0;
    if (leftToStandardComponent(*this))
        return 0;  // the component writes its group
    MacroExportState& s = macroExportState();
    const ModelDocument* document = hostDocument(getHostNode());
    const SPAtransf T = getTransfFromToNode(this, document ? document->getRootNode() : nullptr, true);
    const double R = getBendRadius(), r = getPipeRadius();
    Vector S, E;
    getStartPoint(S, &T);
    getEndPoint(E, &T);
    const Vector N = getBendNormal(&T);
    const Vector C = getBendCentre(&T);
    const Vector u = unitVector(S - C), v = unitVector(E - C);
    const double angle = clampedAcos(u * v);
    // The writers turn from start to end about the normal: a bend that runs
    // the other way (beyond half a turn) is written from its end.
    if (vectorLength(unitVector(crossProduct(u, v)) - N) > 0.05)
        std::swap(S, E);
    const double degrees = angle * kDegrees;
    double orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    {
        // Pairing the normal with Z and the start radius with Y fixes the rotation. It is worked
        // out after the possible swap, so the radius belongs to the end that is written first.
        const Vector toZ(0, 0, 1), toY(0, 1, 0), radial = unitVector(S - C);
        const double p[3] = {N.x, N.y, N.z}, q[3] = {toZ.x, toZ.y, toZ.z};
        const double a[3] = {radial.x, radial.y, radial.z}, b[3] = {toY.x, toY.y, toY.z};
        double rotation[3];
        r3solve(p, q, a, b, rotation);
        rotvec2mat(rotation, orientation);
    }
    // The name may be null, and a std::string must not be built from a null pointer.
    const std::string name = getName() ? getName() : "";
    if (s.microStation) {
        if (s.exportTextStream)
            writeBasicTorus(*s.exportTextStream, S, E, C, R, r, degrees);
        // The angle goes to the CAD call in radians; the text writers take degrees.
        sendBendToCad(orientation, S, E, C, R, r, angle);
    }
    // A file of its own is preferred and the shared text stream is the fallback. With neither, no
    // element name is requested.
    if (s.ddp)
        if (std::ostream* out = s.ddpFile ? s.ddpFile : s.exportTextStream)
            writeDdpBend(*out, nextExportElementName(), S, E, C, R, r, degrees);
    if (s.macro) {
        if (s.depth < 3)
            throwWrongQuorbelLevel(name.c_str());
        const std::string element = nextExportElementName();
        // The start direction points out of the pipe, so it is reversed to run into the bend.
        writeQuorbelTorus(element.c_str(), unitVector(-getStartDirection(&T)), N, C, R, r, degrees);
    }
    // The SCAD records are in the bend's own frame.
    if (s.obj && s.exportTextStream) {
        Vector S0, E0;
        getStartPoint(S0, nullptr);
        getEndPoint(E0, nullptr);
        const Vector D0 = getStartDirection(nullptr);
        std::ostream& out = *s.exportTextStream;
        out << "Extruded Section " << '\n'
            << "Type "
            << "Bend" << '\n'
            << "Name " << recordSafeName(name, 0) << '\n'
            << "Start " << S0 << '\n'
            << "End " << E0 << '\n'
            << "PipeRadius " << r << '\n'
            << "BendRadius " << R << '\n'
            << "StartDirection " << D0 << '\n';
    }
    if (s.ascii && s.exportTextStream)
        writeAsciiBend(*s.exportTextStream, nextExportElementName(), S, E, C, R, r, degrees);
    return 1;
}
