/*
 * Places, measures, extends, splits and joins a profile extruded along the y axis of its body's
 * frame. The queries look for a face and two coedges that carry identifier tags and read the ends
 * from the topology; without the tags they fall back on the body-frame box. The start and end
 * points feed the editing methods, which turn a target point into a plane for extendToPlane, or
 * build a fresh body and swap it in. The body and its attributes are the shared state, so a join
 * reads its points before it replaces the body.
 */
#include "ExtrudedSection.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_IDD.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/SteelSections.h"

#include "core/MatrixStack.h"
#include "core/PlaneLineGeometry.h"
#include "kernel/Construction.h"
#include "kernel/Geometry.h"
#include "kernel/Queries.h"
#include "kernel/Topology.h"

#include <cmath>
#include <iostream>

namespace {

constexpr const char* sourcePath = "src\\Objects\\extrudedSection";

Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }
Vector toVector(const SPAvector& v) { return Vector(v.x(), v.y(), v.z()); }
SPAposition toPosition(const Vector& v) { return SPAposition(v.x, v.y, v.z); }
SPAvector toSpaVector(const Vector& v) { return SPAvector(v.x, v.y, v.z); }

const SPAtransf* bodyTransformOf(const BODY* b) { return b && b->transform() ? &b->transform()->transform() : nullptr; }

bool hasIdentifier(const ENTITY* e, int value)
{
    const ATTRIB_IDD* a = findIdentifyAttrib(e);
    return a != nullptr && a->reference == value;
}

// The first coedge of the face's first loop that carries the identifier.
COEDGE* taggedCoedge(FACE* face, int value)
{
    if (face == nullptr || face->loop() == nullptr || face->loop()->start() == nullptr)
        return nullptr;
    COEDGE* first = face->loop()->start();
    COEDGE* c = first;
    // A closed loop's coedges form a ring, so the walk stops when it is back at the first; a null
    // next ends an open chain.
    do {
        if (hasIdentifier(c, value))
            return c;
        c = c->next();
    } while (c != nullptr && c != first);
    return nullptr;
}

Vector vertexPoint(const VERTEX* v)
{
    return v && v->geometry() ? toVector(v->geometry()->coords()) : Vector();
}

// The mean of the face's vertex positions; the zero vector without a face.
Vector faceVertexMean(FACE* face)
{
    if (face == nullptr)
        return Vector();
    ENTITY_LIST vertices;
    if (!api_get_vertices(face, vertices).ok() || vertices.count() == 0)
        return Vector();
    Vector sum;
    for (int i = 0; i < vertices.count(); ++i)
        sum += vertexPoint(static_cast<VERTEX*>(vertices[i]));
    // This is the mean of the corners, not the centroid of the area. An L with legs of 100 and
    // thickness 10 has corner x values 0, 100, 100, 10, 10, 0, so the mean is 36.7 while the
    // centroid lies at 28.7. Two ends with the same profile get the same offset, so the line
    // between their means still runs parallel to the extrusion.
    return sum / vertices.count();
}

}  // namespace

// ---- construction -------------------------------------------------------------------

ExtrudedSection::ExtrudedSection(BODY* b, RotVkNode* node) : Global3DEntity(b, node) {}

ExtrudedSection::ExtrudedSection(BODY* b, RotVkNode* node, int sectionKind) : Global3DEntity(b, node)
{
    if (getType() != sectionKind)
        setType(sectionKind);
    if (b == nullptr)
        return;
    if (sectionKind == ArUSER_DEFINED_PROFILE) {
        const ATTRIB_KEY_STRING* ks = findKeyStringAttrib(b);
        if (ks == nullptr || ks->getLinkedEntity() == nullptr)
            return;
    }
    // Called from a constructor, this runs the version defined in this class, even while an object
    // of a derived class is being built.
    addDefaultConnectors();
}

ExtrudedSection::ExtrudedSection(RotVkNode* node, ThreeDEntity* parent, int sectionKind) : Global3DEntity(node, parent)
{
    // No body exists yet, so the kind is stored directly and no connectors are made.
    fitType = sectionKind;
}

ExtrudedSection::~ExtrudedSection() = default;

void ExtrudedSection::setParameterText(const char* text)
{
    if (text == nullptr)
        return;
    parameterText = text;
    // The flag tells an empty text that was set from one that was never set; copy passes the text
    // on only when it is true.
    hasParameter = true;
}

void ExtrudedSection::setKeyString(const char* text, ENTITY* link)
{
    if (body == nullptr)
        return;
    runSolidApi(
        [&](outcome&) {
            ATTRIB_KEY_STRING* ks = findKeyStringAttrib(body);
            // With an unchanged link the attribute stays and takes the new text. A null link also
            // matches an attribute that has no linked entity.
            if (ks && ks->getLinkedEntity() == link) {
                ks->setText(text ? text : "");
                return;
            }
            // The link is fixed at construction: a new link takes a new attribute.
            if (ks)
                ks->lose();
            ACIS_NEW ATTRIB_KEY_STRING(body, text ? text : "", link);
        },
        ApiLocation{sourcePath, __LINE__});
}

double ExtrudedSection::keyOrZero(const char* key)
{
    double value = 0.0;
    bool prefixed = false;
    // The prefix flag is dropped. A missing key counts as 0, which puts the default connectors on
    // the frame's y axis in that direction.
    return getKeyReal(key, value, prefixed) ? value : 0.0;
}

// ---- placement ---------------------------------------------------------------------------

Vector ExtrudedSection::placePoint(const Vector& p, const SPAtransf* transform) const
{
    // A given transform replaces the body's own and is not combined with it. To get coordinates in
    // the body's frame pass an identity, as relinkConnectors does; null means the body's
    // placement.
    const SPAtransf* t = transform ? transform : bodyTransformOf(body);
    return t ? toVector(toPosition(p) * *t) : p;
}

Vector ExtrudedSection::placeDirection(const Vector& d, const SPAtransf* transform) const
{
    const SPAtransf* t = transform ? transform : bodyTransformOf(body);
    // A vector times a transform ignores the translation but takes the scaling, hence the new unit
    // length. Without a transform d comes back at the length it had.
    return t ? unitVector(toVector(toSpaVector(d) * *t)) : d;
}

// ---- topology -------------------------------------------------------------------------------

FACE* ExtrudedSection::getReferenceFace(FACE*& second)
{
    // The search covers the first shell of the first lump. On this return, and when a face tagged
    // 900 is found, second is not written, so callers set it to null beforehand.
    if (body == nullptr || body->lump() == nullptr || body->lump()->shell() == nullptr)
        return nullptr;
    FACE* first = body->lump()->shell()->face();
    for (FACE* f = first; f != nullptr; f = f->next())
        if (hasIdentifier(f, 900))
            return f;
    second = nullptr;
    FACE* found = nullptr;
    for (FACE* f = first; f != nullptr; f = f->next()) {
        const SURFACE* s = f->geometry();
        // The plane's own normal is tested, without the face's sense. Side walls along y have a
        // normal y of 0 and fail, and an end whose plane is stored as (0, -1, 0) fails too. Both
        // ends pass when both planes are stored with +y, and then the later one in the list
        // becomes second.
        if (s == nullptr || !is_PLANE(s) || static_cast<const PLANE*>(s)->normal().y() <= 0.1)
            continue;
        if (found == nullptr) {
            found = f;
        } else {
            second = f;
            break;
        }
    }
    return found;
}

COEDGE* ExtrudedSection::findReferenceCoedge(FACE* face)
{
    FACE* unused = nullptr;
    return taggedCoedge(face ? face : getReferenceFace(unused), 901);
}

COEDGE* ExtrudedSection::findSideCoedge(FACE* face)
{
    FACE* unused = nullptr;
    return taggedCoedge(face ? face : getReferenceFace(unused), 902);
}

bool ExtrudedSection::hasTaggedProfile()
{
    FACE* unused = nullptr;
    FACE* f = getReferenceFace(unused);
    // The face may be the untagged fallback from getReferenceFace; what decides is that its first
    // loop has both a 901 and a 902 coedge.
    return f != nullptr && findReferenceCoedge(f) != nullptr && findSideCoedge(f) != nullptr;
}

double ExtrudedSection::getBoxLength()
{
    Vector max, min;
    getBodyFrameBox(max, min);
    // A box whose maximum lies below its minimum has no extent and counts as length 0. The length
    // is measured in the body's frame, before any placement.
    if (max.y < min.y)
        return 0.0;
    return std::fabs(max.y - min.y);
}

// ---- geometric queries --------------------------------------------------------------------------

Vector ExtrudedSection::getStartPoint(Vector& out, const SPAtransf* transform)
{
    if (hasTaggedProfile()) {
        const COEDGE* c = findReferenceCoedge();
        // The start is the vertex where the reference coedge ends. getEndPoint starts from the
        // same vertex, so the two must keep using the same end of this coedge.
        out = c && c->end() ? placePoint(vertexPoint(c->end()), nullptr) : Vector();
        return out;
    }
    Vector max, min;
    getBodyFrameBox(max, min);
    if (max.x < min.x)
        return out = Vector();
    // The extrusion leaves y = 0, so the box face nearer to 0 is the start: for y from -3000 to 0
    // this picks 0, and getEndPoint picks -3000. On a tie the start takes min.y and the end max.y,
    // so the two stay apart.
    const double y = std::fabs(max.y) < std::fabs(min.y) ? max.y : min.y;
    out = placePoint(Vector(min.x, y, min.z), transform);
    return out;
}

Vector ExtrudedSection::getEndPoint(Vector& out, const SPAtransf* transform)
{
    if (hasTaggedProfile()) {
        const COEDGE* c = findReferenceCoedge();
        const COEDGE* partner = c ? c->partner() : nullptr;
        // The partner runs the same edge backwards on the adjoining wall, so it begins at the
        // start vertex. The coedge before it on that wall arrives at this vertex, and its own
        // start is the far end of the lengthwise edge.
        const COEDGE* before = partner ? partner->previous() : nullptr;
        out = before && before->start() ? placePoint(vertexPoint(before->start()), nullptr) : Vector();
        return out;
    }
    Vector max, min;
    getBodyFrameBox(max, min);
    if (max.x < min.x)
        return out = Vector();
    const double y = std::fabs(max.y) < std::fabs(min.y) ? min.y : max.y;
    out = placePoint(Vector(min.x, y, min.z), transform);
    return out;
}

Vector ExtrudedSection::getCentrelineDirection(Global3DEntity& object, Vector& out, const SPAtransf* transform)
{
    Vector s, e;
    object.getStartPoint(s, transform);
    object.getEndPoint(e, transform);
    out = e - s;
    normalise(out);
    return out;
}

Vector ExtrudedSection::getSideNormal(Vector& out, const SPAtransf* transform)
{
    if (hasTaggedProfile()) {
        const COEDGE* side = findSideCoedge();
        // The 902 coedge lies on the end face; its partner lies on the wall beside it, and that
        // wall's plane gives the normal.
        const COEDGE* partner = side ? side->partner() : nullptr;
        const LOOP* loop = partner ? partner->loop() : nullptr;
        const FACE* face = loop ? loop->face() : nullptr;
        const SURFACE* s = face ? face->geometry() : nullptr;
        if (s != nullptr && is_PLANE(s)) {
            Vector n = toVector(static_cast<const PLANE*>(s)->normal());
            n = placeDirection(n, nullptr);
            // A reversed face points against its surface, so the normal is flipped to point out of
            // the material. A wall that is not a plane gives the zero vector below.
            if (face->sense() == REVERSED)
                n = -n;
            return out = n;
        }
        return out = Vector();
    }
    // Without tags the side is taken to face -x in the body's frame, the same direction blendWith
    // assumes for a freshly built body.
    out = placeDirection(Vector(-1, 0, 0), transform);
    return out;
}

double ExtrudedSection::getProfileAxis(Vector& start, Vector& end, const SPAtransf* transform)
{
    // A body without a transform is placed by the identity.
    const SPAtransf* B = bodyTransformOf(body);
    FACE* second = nullptr;
    FACE* first = getReferenceFace(second);
    const Vector c1 = faceVertexMean(first);
    double r = getBoxLength();
    // The sign says on which side of the reference face the body lies. With the first face at y =
    // 0 and the second at y = -3000, r is -3000 and the end is c1 + (0, -3000, 0). Without a
    // second face r stays positive.
    if (second != nullptr && faceVertexMean(second).y - c1.y < 0)
        r = -r;
    const SPAtransf* t = transform ? transform : B;
    start = t ? toVector(toPosition(c1) * *t) : c1;
    const Vector e = c1 + Vector(0, r, 0);
    end = t ? toVector(toPosition(e) * *t) : e;
    return r;
}

Vector ExtrudedSection::getCentre(Vector& out, const SPAtransf* transform)
{
    ATTRIB_CONNECT* c0 = getConnector(kEndGroup, 0);
    ATTRIB_CONNECT* c1 = getConnector(kEndGroup, 1);
    if (c0 == nullptr) {
        // Without end connectors the centre is the middle of the reference line.
        Vector s, e;
        getStartPoint(s, transform);
        getEndPoint(e, transform);
        return out = (s + e) / 2.0;
    }
    Vector p0, p1;
    getStoredConnectorPosition(p0, c0);
    if (c1)
        getStoredConnectorPosition(p1, c1);
    // The stored positions are in the body's frame, so the midpoint is placed once, here. Default
    // connectors with w = 200, h = 300 and a length of 3000 give (100, -1500, 150) before
    // placement.
    out = placePoint((p0 + p1) / 2.0, transform);
    return out;
}

int ExtrudedSection::getBoundingBox(Vector& max, Vector& min, int place)
{
    getBodyFrameBox(max, min);
    // (x, y, z) -> (-y, z, -x)
    auto turn = [](const Vector& v) { return Vector(-v.y, v.z, -v.x); };
    max = turn(max);
    min = turn(min);
    if (place)
        if (const SPAtransf* t = bodyTransformOf(body)) {
            max = toVector(toPosition(max) * *t);
            min = toVector(toPosition(min) * *t);
        }
    return 0;
}

Vector ExtrudedSection::getOrientation(Vector& out, const SPAtransf& transform)
{
    const SPAmatrix& a = transform.affine();
    double At[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            At[r * 3 + c] = a.element(c, r);
    const double Rz[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    double product[9], rv[3];
    // The quarter turn about z acts first and the transform after it, so an identity transform
    // gives the rotation vector (0, 0, pi/2) and not zero.
    mmul(3, 3, 3, At, Rz, product);
    mat2rotvec(product, rv);
    return out = Vector(rv[0], rv[1], rv[2]);
}

Vector ExtrudedSection::getSnapPoint(const Vector& point, bool&)
{
    Vector a, b;
    getStartPoint(a, nullptr);
    getEndPoint(b, nullptr);
    const Vector d = unitVector(b - a);
    // The plane passes through point at right angles to the axis, so its offset is d * point;
    // where it meets the reference line is the foot.
    return intersectSegmentWithPlane(a, b, d, d * point);
}

Vector ExtrudedSection::project2DPtOnAxis(const Vector& windowPoint)
{
    RotVkNode* host = getHostNode();
    const ModelDocument* document = host ? host->getDocument() : nullptr;
    const ModelDocument::Notifications* window = document ? &document->notifications() : nullptr;
    if (window == nullptr || !window->projectToScreen || !window->unprojectFromScreen || !window->viewerPosition) {
        std::cout << "Error in IBeamObject::project2DPtOnAxis" << std::endl;
        return Vector();
    }
    Vector P, Q;
    getStartPoint(P, nullptr);
    getEndPoint(Q, nullptr);
    // The end points go through the group's frame and then the host's to world coordinates,
    // because the window callbacks work there. The last steps undo this in the opposite order.
    groupToWorldFrame(P, P, false);
    groupToWorldFrame(Q, Q, false);
    host->localToWorld(P, P.x, P.y, P.z, 0, 0);
    host->localToWorld(Q, Q.x, Q.y, Q.z, 0, 0);
    Vector Ps = window->projectToScreen(P), Qs = window->projectToScreen(Q);
    Ps.z = 0.0;
    Qs.z = 0.0;
    // The foot on the axis image along the image's own direction, so that
    // an image parallel to a window axis needs no slope; an axis seen end on
    // images to one point, which is then the foot.
    const Vector image = Qs - Ps;
    const double length2 = image * image;
    Vector R = Ps;
    if (length2 > 0.0) {
        const Vector offset(windowPoint.x - Ps.x, windowPoint.y - Ps.y, 0.0);
        // For an axis imaged from (100, 100) to (300, 100) and a window point (150, 180), the
        // factor is 10000 / 40000 = 0.25 and the foot is (150, 100). The factor is not limited to
        // 0..1, so the foot may lie beyond the ends.
        R = Ps + image * ((offset * image) / length2);
    }
    const Vector S = window->unprojectFromScreen(R.x, R.y, 0.0);
    const Vector E = window->viewerPosition();
    // The unprojected foot gives just a point on the line of sight. The ray from the viewer
    // through it is met with the axis to recover the depth.
    const Vector X = intersectLinesXY(P, Q, E, E + unitVector(S - E));
    Vector local;
    host->worldToLocal(local, X.x, X.y, X.z, 0, 0);
    worldToGroupFrame(this, local, local, false);
    bool found = false;
    return getSnapPoint(local, found);
}

// ---- connectors and copies ------------------------------------------------------------------------

int ExtrudedSection::addDefaultConnectors()
{
    // A body that has any connector is left alone, so repeated calls do not add duplicates.
    if (body == nullptr || listConnections(body).count() > 0)
        return 0;
    double h = 0.0, w = 0.0;
    // A round section keeps h and w at 0, so its connectors sit at x = z = 0. With w = 200 and h =
    // 300 they sit at (100, 0, 150) and (100, -L, 150), each pointing away from the body.
    if (getType() != ArROUND_SECTION) {
        h = keyOrZero("h");
        w = keyOrZero("w");
    }
    const double L = getBoxLength();
    const outcome o = runSolidApi(
        [&](outcome&) {
            ACIS_NEW ATTRIB_CONNECT(body, SPAposition(w / 2, 0, h / 2), SPAvector(0, 1, 0), SPAvector(0, 0, 1),
                                    kEndGroup, 0);
            ACIS_NEW ATTRIB_CONNECT(body, SPAposition(w / 2, -L, h / 2), SPAvector(0, -1, 0), SPAvector(0, 0, 1),
                                    kEndGroup, 1);
        },
        ApiLocation{sourcePath, __LINE__});
    return o.ok() ? 1 : 0;
}

int ExtrudedSection::relinkConnectors(BODY* formerBody)
{
    // Connectors a new body needs are moved onto it (or made afresh) by the
    // operation that built it; the former body's are only brought to the
    // ends of the reference line.
    if (formerBody == nullptr)
        return 0;
    ENTITY_LIST list = listConnections(formerBody);
    if (list.count() < 2)
        return 0;
    // Connector positions are stored in the body's frame, so the ends are asked for with an
    // identity in place of the body's transform.
    const SPAtransf identity;
    Vector s, e;
    getStartPoint(s, &identity);
    getEndPoint(e, &identity);
    for (int i = 0; i < list.count(); ++i) {
        auto* c = static_cast<ATTRIB_CONNECT*>(list[i]);
        // The index alone selects the end; connectors with an index other than 0 or 1 keep their
        // position.
        const int index = connectorSubtypeOf(c);
        if (index == 0)
            api_connection_set_position(c, toPosition(s));
        else if (index == 1)
            api_connection_set_position(c, toPosition(e));
    }
    return 1;
}

ThreeDEntity* ExtrudedSection::copy(RotVkNode* node, ThreeDEntity* parent, int withChildren)
{
    RotVkNode* n = node ? node : getHostNode();
    // The null body stops the constructor before it adds connectors; copyInto fills the section
    // afterwards. The key string must come after that, as setKeyString does nothing without a
    // body. The copy links the same entity as this section.
    auto* s = new ExtrudedSection(static_cast<BODY*>(nullptr), n, getType());
    s->setParentEntity(parent);
    copyInto(s);
    if (hasParameter)
        s->setParameterText(parameterText.c_str());
    if (const ATTRIB_KEY_STRING* ks = findKeyStringAttrib(body); ks && ks->getLinkedEntity())
        s->setKeyString(ks->getText().c_str(), ks->getLinkedEntity());
    if (withChildren)
        for (ThreeDEntity* child : listElements(children))
            if (ThreeDEntity* c = child->copy(n, s, withChildren))
                s->getChildren().addTail(c);
    return s;
}

// ---- editing --------------------------------------------------------------------------------------

int ExtrudedSection::extendStartTo(const Vector& point)
{
    extendEnd = 0;
    Vector s, e;
    getStartPoint(s, nullptr);
    getEndPoint(e, nullptr);
    // The normal points out of the section at the moved end. For an axis from x = 0 to 3000, a
    // start target at x = -200 gives the normal (-1, 0, 0) and the offset 200; an end target at
    // 3500 gives (1, 0, 0) and 3500. extendEnd keeps its value after the call.
    const Vector c = -unitVector(e - s);
    return extendToPlane(c, point * c, nullptr);
}

int ExtrudedSection::extendEndTo(const Vector& point)
{
    extendEnd = 1;
    Vector s, e;
    getStartPoint(s, nullptr);
    getEndPoint(e, nullptr);
    const Vector d = unitVector(e - s);
    return extendToPlane(d, point * d, nullptr);
}

int ExtrudedSection::extendNearerEndTo(const Vector& point, const Vector& pick)
{
    Vector s, e;
    getStartPoint(s, nullptr);
    getEndPoint(e, nullptr);
    const double ds = vectorLength(s - pick), de = vectorLength(e - pick);
    return de > ds ? extendStartTo(point) : extendEndTo(point);
}

ExtrudedSection* ExtrudedSection::splitAt(const Vector& point, double gap)
{
    Vector a, b;
    getStartPoint(a, nullptr);
    getEndPoint(b, nullptr);
    const Vector d = unitVector(b - a);
    const double g = gap / 2;
    auto* s = static_cast<ExtrudedSection*>(copy(getHostNode(), getParentEntity(), 1));
    // The copy is cut first: while it is in no list a failure only drops it,
    // and this section is changed only when both pieces can be made.
    s->quietExtension = quietExtension = true;
    // The pick chooses the end: a moves the copy's start, b moves this section's end. Splitting
    // 0..6000 at 2000 with a gap of 10 leaves 0..1995 here and 2005..6000 in the copy. The &&
    // keeps this section untouched when the copy fails.
    const bool made = s->extendNearerEndTo(point + g * d, a) != 0 && extendNearerEndTo(point - g * d, b) != 0;
    s->quietExtension = quietExtension = false;
    if (!made) {
        delete s;
        return nullptr;
    }
    ModelDocument* document = hostDocument(getHostNode());
    ThreeDEntity* group = document ? document->getActiveGroup(3) : nullptr;
    if (group == nullptr)
        group = getParentEntity();
    s->reparent(getHostNode(), group, this);
    return s;
}

int ExtrudedSection::blendWith(ExtrudedSection& other)
{
    ATTRIB_KEY_STRING* ks = findKeyStringAttrib(body);
    if (body == nullptr || ks == nullptr)
        return 0;
    Vector P1, Q1, P2, Q2, k1, k2, S1, E1, S2;
    getProfileAxis(P1, Q1, nullptr);
    other.getProfileAxis(P2, Q2, nullptr);
    getSideNormal(k1, nullptr);
    other.getSideNormal(k2, nullptr);
    getStartPoint(S1, nullptr);
    getEndPoint(E1, nullptr);
    other.getStartPoint(S2, nullptr);
    // The two starts the join runs from, shown in white while markers are on.
    if (RotVkNode* host = getHostNode()) {
        host->addMarkerLine(S1, Vector(1, 1, 1));
        host->addMarkerLine(S2, Vector(1, 1, 1));
    }
    const Vector u = unitVector(E1 - S1);

    Vector A, B;
    double D = 0.0;
    const std::pair<Vector, Vector> pairs[4] = {{P1, P2}, {P1, Q2}, {Q1, P2}, {Q1, Q2}};
    // The two ends farthest apart span both sections: 0..3000 and 3500..6000 give the pair 0 and
    // 6000, so D is 6000. A comes from this section and B from the other until the swap below,
    // which makes the join run the same way as this section.
    for (const auto& [p, q] : pairs) {
        const double distance = vectorLength(q - p);
        if (distance > D) {
            A = p;
            B = q;
            D = distance;
        }
    }
    Vector dir = unitVector(B - A);
    if (dir * u < 0) {
        std::swap(A, B);
        dir = unitVector(B - A);
    }
    // P1 may lie at either end. If S1 is more than 0.01 from it along the axis, E1 is the
    // reference point at P1's end. The shift then runs across the axis, from the profile's centre
    // to the reference line, and moves A and B alike, so length and direction are kept.
    const Vector R = std::fabs(S1 * dir - P1 * dir) > 0.01 ? E1 : S1;
    A = A + (R - P1);
    B = B + (R - P1);
    // Side normals within about 8 degrees are averaged; otherwise this section's own is kept. The
    // two cross products below then remove any part along dir, as r3solve is given two
    // perpendicular pairs.
    if (k1 * k2 > 0.99)
        k1 = (k1 + k2) / 2.0;
    const Vector c = unitVector(crossProduct(dir, k1));
    k1 = unitVector(crossProduct(c, dir));
    const double p[3] = {dir.x, dir.y, dir.z}, q[3] = {0, -1, 0}, r[3] = {k1.x, k1.y, k1.z}, s[3] = {-1, 0, 0};
    double rv[3] = {0, 0, 0};
    r3solve(p, q, r, s, rv);
    const Vector rotation(rv[0], rv[1], rv[2]);
    const double angle = vectorLength(rotation);
    // The solved rotation takes dir to -y and k1 to -x; the minus sign inverts it, so the built
    // body turns from its own frame onto the join. A zero rotation has no axis and becomes the
    // identity.
    const SPAtransf Q = angle > 0 ? rotate_transf(-angle, toSpaVector(rotation)) : SPAtransf();

    const std::string text = ks->getText();
    ENTITY* link = ks->getLinkedEntity();
    BODY* made = link && is_BODY(link) ? static_cast<BODY*>(link) : nullptr;
    BODY* const profile = made;
    // One bracket: a step that fails undoes the others, so the section keeps
    // its body and its placement.
    const outcome o = runSolidApi(
        [&](outcome& result) {
            result = makeSectionBody(getType(), text, D, made);
            if (!result.ok())
                return;
            // The builder receives the linked profile through made and must hand back a different
            // body. Going on with the profile itself would move and use up the drawing that the
            // key string links.
            if (made == nullptr || made == profile) {
                result = outcome(solidApiFailure);
                return;
            }
            result = api_transform_entity(made, Q);
            // The order matters: turned about the origin first, the body's start stays at y = 0
            // and then lands on A. Translating first would swing it away.
            if (result.ok())
                result = api_transform_entity(made, translate_transf(toSpaVector(A)));
            // The points behind Q and A already went through the body's transform, so that
            // transform is removed before the new body takes over.
            if (result.ok() && body->transform())
                result = api_remove_transf(body);
            if (!result.ok())
                return;
            replaceBody(made, true);
        },
        ApiLocation{sourcePath, __LINE__});
    if (!o.ok())
        return 0;
    addDefaultConnectors();
    return 1;
}
