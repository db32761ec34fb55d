/*
 * Builds the box, the cylinder and the transform frame out of vertices, edges and faces, and lets
 * the user resize them or grow new shapes from their faces. The builders create the shape, then
 * its parts with ids from the chain, then place it. During a drag the grabbed part is rewritten
 * from an unchanged copy plus the mouse distance along a normal or a diagonal, so repeated calls
 * do not add up. Local axes are passed in the order x, z, y throughout, and vertices are expected
 * to surround the local origin.
 */
#include "ManipulatorShapes.h"

#include "OglClass.h"
#include "ShapeChain.h"
#include "TransformFrame.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// Both tables index the corners in the order set up by buildBoxParts. The faces lie, in order, at
// +b, -b, -c, +c, -a and +a; face 5, for example, uses corners 1, 6, 5 and 2, which all have +a.
const int boxEdges[12][2] = {{0, 1}, {2, 3}, {1, 2}, {0, 3}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 7}, {3, 4}, {6, 1}, {5, 2}};
const int boxFaces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {3, 2, 5, 4}, {0, 7, 6, 1}, {0, 3, 4, 7}, {1, 6, 5, 2}};

int nextId(ShapeChain* chain) { return chain->takeId(); }

// Vertices, edges and faces of a box shape, with consecutive ids after the shape's.
void buildBoxParts(BboxObject* box, const Vector& a, const Vector& b, const Vector& c, ShapeChain* chain)
{
    // Shape::setHalfAxes and padCrossSection use this same corner order, and the three have to
    // stay in step.
    const Vector corners[8] = {-a + b + c, a + b + c, a + b - c, -a + b - c, -a - b - c, a - b - c, a - b + c, -a - b + c};
    VrtxObject* v[8];
    // Vertices come first because the edge and face constructors read their positions.
    for (int i = 0; i < 8; ++i)
        v[i] = new VrtxObject(nextId(chain), box, corners[i]);
    EdgeObject* e[12];
    for (int i = 0; i < 12; ++i)
        e[i] = new EdgeObject(nextId(chain), box, v[boxEdges[i][0]], v[boxEdges[i][1]]);
    FaceObject* f[6];
    for (int i = 0; i < 6; ++i) {
        VrtxObject* loop[4] = {v[boxFaces[i][0]], v[boxFaces[i][1]], v[boxFaces[i][2]], v[boxFaces[i][3]]};
        f[i] = new FaceObject(nextId(chain), i, box, loop, 4, false);
    }
    box->setVertices(v);
    // Edges are handed over before faces, since setFaces also orients the edge directions.
    box->setEdges(e);
    box->setFaces(f);
}

// The vertices must already be set, because updateBounds reads them.
void placeAt(Shape* shape, const Vector& centre)
{
    shape->setPosition(centre);
    shape->updateBounds();
}

void pickSquare(const PickObject* part, const Vector& at, const float colour[3])
{
    // The id goes out as the drawing colour, so the pixel found under the mouse tells which part
    // was hit.
    OglClass::setPickColour(0, part->id);
    (void)colour;
    // A large square so that the handle is easy to hit; the pick colour is
    // the id, so no colour of its own.
    const ManipulatorView view = ManipulatorView::current();
    Vector w;
    // The point is projected while the shape's matrices are still current; they are replaced just
    // below.
    if (!view.project(at, w) || w.z > 1.0)
        return;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, view.viewport[2], 0.0, view.viewport[3], -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRectd(w.x - 600, w.y - 600, w.x + 600, w.y + 600);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Draws the faces under the shape's own id, so a hit on any face selects the shape and not the
// face.
void pickWholeShape(Shape* shape)
{
    OglClass::setPickColour(0, shape->id);
    // getFaces copies all faces without knowing the size of this array, so a shape drawn here may
    // have at most 16. A box has 6 and a cylinder of 12 segments has 14.
    FaceObject* faces[16] = {};
    shape->getFaces(faces);
    for (int i = 0; i < shape->getFaceCount() && i < 16; ++i)
        if (faces[i])
            faces[i]->drawPolygon();
}

}  // namespace

Vector crossSectionMask(double x, double z, double y)
{
    // Largest size wins; among equal sizes the one that comes last.
    Vector mask(0.0, 1.0, 1.0);
    // The mask holds 0 for the longest axis and 1 for the two across it. Sizes x = 1, z = 3, y = 2
    // give (1, 1, 0), so x and y form the cross section; three equal sizes give (1, 0, 1).
    double best = x;
    if (z >= best) {
        best = z;
        mask = Vector(1.0, 1.0, 0.0);
    }
    if (y >= best)
        mask = Vector(1.0, 0.0, 1.0);
    return mask;
}

// ---- box -------------------------------------------------------------------

BboxObject::BboxObject(ShapeChain* chain, int id, double halfX, double halfZ, double halfY)
    : Shape(chain, id, boxKind, 8, 12, 6), halfX(halfX), halfZ(halfZ), halfY(halfY)
{
    // The constructor sets sizes alone. The slots for the 8 vertices, 12 edges and 6 faces stay
    // null until buildBoxParts fills them.
    updateMajorAxis();
}

void BboxObject::updateMajorAxis()
{
    // On equal sizes x is preferred to z, and z to y.
    if (halfX >= halfZ && halfX >= halfY)
        majorAxis = Vector(halfX, 0.0, 0.0);
    else if (halfZ >= halfY)
        majorAxis = Vector(0.0, 0.0, halfZ);
    else
        majorAxis = Vector(0.0, halfY, 0.0);
}

void BboxObject::getLocalAxes(Vector& a, Vector& b, Vector& c)
{
    a = Vector(halfX, 0.0, 0.0);
    b = Vector(0.0, 0.0, halfZ);
    c = Vector(0.0, halfY, 0.0);
}

// The half-axes are directions, so they are turned but not shifted; the position is returned
// separately as the centre.
void BboxObject::getWorldAxes(Vector& centre, Vector& a, Vector& b, Vector& c)
{
    centre = getPosition();
    getLocalAxes(a, b, c);
    a = toParent(a);
    b = toParent(b);
    c = toParent(c);
}

// Reads the half sizes back from the vertices after they were moved. It takes the largest
// coordinate on each axis, so the vertices have to be centred first: x from -1 to 3 would give 3,
// while after recentre it gives the true 2.
void BboxObject::updateSizes()
{
    double mx = 0.0, my = 0.0, mz = 0.0;
    for (const VrtxObject* v : vertices)
        if (v) {
            mx = std::max(mx, v->position.x);
            my = std::max(my, v->position.y);
            mz = std::max(mz, v->position.z);
        }
    halfX = mx;
    halfY = my;
    halfZ = mz;
    updateMajorAxis();
}

void BboxObject::drawFaces()
{
    for (FaceObject* f : faces)
        if (f) {
            // The cached list has no fill colour of its own and ends with yellow set by the
            // outline, so the colour is needed before every face.
            glColor4f(0.0f, 0.0f, 1.0f, 0.4f);
            f->drawCached();
        }
}

void BboxObject::drawEditMarkers()
{
    for (FaceObject* f : faces)
        if (f)
            drawScreenSquare(f->centroid, markerColour, markerSize);
    // Corner handles appear only when the chain's settings allow editing. pickEditHandles makes
    // the same test, and the two must agree so that visible handles can be hit.
    if (chain && chain->settings().editingAllowed)
        for (VrtxObject* v : vertices)
            if (v)
                drawScreenSquare(v->position, markerColour, markerSize);
}

void BboxObject::drawSpawnMarkers()
{
    for (FaceObject* f : faces)
        if (f)
            drawScreenSquare(f->centroid, markerColour, markerSize);
}

void BboxObject::pickEditHandles()
{
    for (FaceObject* f : faces)
        if (f)
            pickSquare(f, f->centroid, markerColour);
    if (chain && chain->settings().editingAllowed)
        for (VrtxObject* v : vertices)
            if (v)
                pickSquare(v, v->position, markerColour);
}

void BboxObject::pickSpawnHandles()
{
    for (FaceObject* f : faces)
        if (f)
            pickSquare(f, f->centroid, markerColour);
}

void BboxObject::pickForChange() { pickWholeShape(this); }
void BboxObject::pickForDelete() { pickWholeShape(this); }
void BboxObject::pickForSelect() { pickWholeShape(this); }

// Moves a face along its normal, or widens the cross section when a corner was grabbed. The copy
// gives the geometry at the start of the drag, and nothing changes if the mouse distance cannot be
// found.
void BboxObject::dragPart(PickObject* part, PickObject* copy)
{
    if (!part || !copy || !chain)
        return;
    if (copy->kind == faceKind && part->kind == faceKind) {
        auto* face = static_cast<FaceObject*>(part);
        auto* faceCopy = static_cast<FaceObject*>(copy);
        double d = 0.0;
        // Measured from the copy, not from the face being moved. With the copy at x = 1, a
        // distance of 0.5 gives 1.5 and a later one of 0.7 gives 1.7, not 2.2.
        if (!chain->mouseDistance(getPosition() + toParent(faceCopy->centroid), toParent(faceCopy->normal), d))
            return;
        chain->spawnDistance = d;
        for (int i = 0; i < face->count && i < faceCopy->count; ++i)
            face->vertices[i]->position = faceCopy->vertices[i]->position + faceCopy->normal * d;
        // Just the dragged face's centroid is refreshed. The side faces' centroids, the half sizes
        // and the position still describe the old box until recentre and updateSizes are called.
        face->updateCentroid();
    } else if (copy->kind == vertexKind) {
        // For a corner, part has to be a box: the starting sizes are read from it, while the
        // corners that move belong to this object.
        auto* boxCopy = dynamic_cast<BboxObject*>(part);
        if (!boxCopy)
            return;
        const Vector p = static_cast<VrtxObject*>(copy)->position;
        const Vector mask = crossSectionMask(boxCopy->halfX, boxCopy->halfZ, boxCopy->halfY);
        // Leaving out the longest axis makes the corner move straight across it. For the corner
        // (3, 4, 10) with z longest, the direction is (0.6, 0.8, 0).
        const Vector d = unitVector(Vector(mask.x * p.x, mask.y * p.y, mask.z * p.z));
        double pad = 0.0;
        if (chain->mouseDistance(getPosition() + toParent(p), toParent(d), pad))
            padCrossSection(pad, boxCopy->halfX, boxCopy->halfZ, boxCopy->halfY);
    }
}

// Creates a box with the same cross section as the face and no thickness along its normal, centred
// on the face, so that a later drag can pull it out.
Shape* BboxObject::spawnFromFace(FaceObject* face)
{
    if (!face || !chain)
        return nullptr;
    const Vector n = face->normal;
    double x = halfX, z = halfZ, y = halfY;
    if (std::fabs(n.x) > 0.5)
        x = 0.0;
    else if (std::fabs(n.y) > 0.5)
        y = 0.0;
    else if (std::fabs(n.z) > 0.5)
        z = 0.0;
    BboxObject* box = buildBox(getPosition() + toParent(face->centroid), Vector(x, 0, 0), Vector(0, 0, z),
                               Vector(0, y, 0), chain);
    box->orientFaceNormals();
    // The parts are built along the local axes, so the new box needs this box's orientation to lie
    // flat on the face.
    box->setOrientationMatrix(orientation);
    return box;
}

PickObject* BboxObject::clonePart()
{
    if (!chain)
        return nullptr;
    // Built from the half sizes and not from the vertices, so the copy matches the box only once
    // updateSizes has run after a change. It is a complete box with ids of its own from the chain.
    BboxObject* box = buildBox(getPosition(), Vector(halfX, 0, 0), Vector(0, 0, halfZ), Vector(0, halfY, 0), chain);
    box->orientFaceNormals();
    box->setOrientationMatrix(orientation);
    return box;
}

void BboxObject::setHalfAxes(const Vector& a, const Vector& b, const Vector& c)
{
    // The sizes are stored before the base call, which ends in updateMajorAxis and reads them
    // there. The axes are expected along x, z and y, in that order.
    halfX = vectorLength(a);
    halfZ = vectorLength(b);
    halfY = vectorLength(c);
    Shape::setHalfAxes(a, b, c);
}

// Starts from the sizes passed in, so calling it again with another pad replaces the earlier
// result as long as the sizes stay the same.
void BboxObject::padCrossSection(double pad, double x, double z, double y)
{
    const Vector mask = crossSectionMask(x, z, y);
    const Vector a(x, 0, 0), b(0, 0, z), c(0, y, 0);
    const Vector corners[8] = {-a + b + c, a + b + c, a + b - c, -a + b - c, -a - b - c, a - b - c, a - b + c, -a - b + c};
    for (int i = 0; i < 8; ++i) {
        const Vector& w = corners[i];
        // Corners move out along the diagonal of the cross section. With x = 3, y = 4, z = 10 and
        // a pad of 5, the corner (3, 4, 10) goes to (6, 8, 10).
        const Vector d = unitVector(Vector(mask.x * w.x, mask.y * w.y, mask.z * w.z));
        if (vertices[i])
            vertices[i]->position = w + d * pad;
    }
    halfX = mask.x * pad + x;
    halfZ = mask.z * pad + z;
    halfY = mask.y * pad + y;
    updateMajorAxis();
}

// ---- cylinder --------------------------------------------------------------

namespace {

// The two coordinates across the axis at angle theta.
Vector ringPoint(const Vector& axis, double r, double theta)
{
    // Angle 0 lies on z for an axis along x or y, and on y for an axis along z. setRadius and
    // buildCylinder both rely on this, so that vertex k keeps its angle.
    const double s = r * std::sin(theta), c = r * std::cos(theta);
    if (std::fabs(axis.x) > 0.5)
        return {0.0, s, c};
    if (std::fabs(axis.y) > 0.5)
        return {s, 0.0, c};
    return {s, c, 0.0};
}

}  // namespace

// Two rings of vertices need three edges per segment, one on either ring and one lengthwise, and a
// side face per segment plus two caps. Twelve segments make 24 vertices, 36 edges and 14 faces.
CylinderObject::CylinderObject(ShapeChain* chain, int id, double radius, double halfLength, const Vector& axis,
                               int segments)
    : Shape(chain, id, cylinderKind, 2 * segments, 3 * segments, segments + 2), radius(radius),
      halfLength(halfLength), axis(axis), segments(segments)
{
    updateMajorAxis();
}

void CylinderObject::updateMajorAxis() { majorAxis = axis * halfLength; }

void CylinderObject::getLocalAxes(Vector& a, Vector& b, Vector& c)
{
    const double R = radius, L = halfLength;
    // The half length goes to whichever of the three outputs lies along the axis, the radius to
    // the others. An axis with no component above 0.5 leaves the outputs unchanged.
    if (std::fabs(axis.x) > 0.5) {
        a = {L, 0, 0};
        b = {0, 0, R};
        c = {0, R, 0};
    } else if (std::fabs(axis.y) > 0.5) {
        a = {R, 0, 0};
        b = {0, 0, R};
        c = {0, L, 0};
    } else if (std::fabs(axis.z) > 0.5) {
        a = {R, 0, 0};
        b = {0, 0, L};
        c = {0, R, 0};
    }
}

void CylinderObject::getWorldAxes(Vector& centre, Vector& a, Vector& b, Vector& c)
{
    centre = getPosition();
    getLocalAxes(a, b, c);
    a = toParent(a);
    b = toParent(b);
    c = toParent(c);
}

void CylinderObject::updateSizes()
{
    // The largest coordinate across the axis equals the radius only if a vertex lies exactly on
    // that coordinate axis. With 12 segments vertex 3 is at 90 degrees, so it does; with 10 the
    // largest sine would be about 0.95.
    double mx = 0.0, my = 0.0, mz = 0.0;
    for (const VrtxObject* v : vertices)
        if (v) {
            mx = std::max(mx, v->position.x);
            my = std::max(my, v->position.y);
            mz = std::max(mz, v->position.z);
        }
    if (std::fabs(axis.x) > 0.5) {
        radius = my;
        halfLength = mx;
    } else if (std::fabs(axis.y) > 0.5) {
        radius = mz;
        halfLength = my;
    } else {
        radius = mx;
        halfLength = mz;
    }
    // The display lists still hold the old positions, so they are renewed along with the sizes.
    rebuildFaceLists();
    updateMajorAxis();
}

void CylinderObject::drawFaces()
{
    for (FaceObject* f : faces)
        if (f) {
            glColor4f(0.0f, 0.0f, 1.0f, 0.4f);
            f->drawCached();
        }
}

void CylinderObject::drawEditMarkers()
{
    for (FaceObject* f : faces)
        if (f)
            drawScreenSquare(f->centroid, markerColour, markerSize);
}

void CylinderObject::drawSpawnMarkers()
{
    // The two caps come after the side faces in the array, at segments and segments + 1. They are
    // the only faces offered for growing a new cylinder.
    for (int i = segments; i < segments + 2; ++i)
        if (faces[i])
            drawScreenSquare(faces[i]->centroid, markerColour, markerSize);
}

void CylinderObject::pickEditHandles()
{
    for (FaceObject* f : faces)
        if (f)
            pickSquare(f, f->centroid, markerColour);
}

void CylinderObject::pickSpawnHandles()
{
    // Must cover the same faces as drawSpawnMarkers.
    for (int i = segments; i < segments + 2; ++i)
        if (faces[i])
            pickSquare(faces[i], faces[i]->centroid, markerColour);
}

void CylinderObject::pickForChange() { pickWholeShape(this); }
void CylinderObject::pickForDelete() { pickWholeShape(this); }
void CylinderObject::pickForSelect() { pickWholeShape(this); }

// A side face changes the radius and a cap changes the length. Both distances are measured from
// the copy taken at the start.
void CylinderObject::dragPart(PickObject* part, PickObject* copy)
{
    if (!part || !copy || !chain || part->kind != faceKind || copy->kind != faceKind)
        return;
    auto* face = static_cast<FaceObject*>(part);
    auto* faceCopy = static_cast<FaceObject*>(copy);
    double d = 0.0;
    if (!chain->mouseDistance(getPosition() + toParent(faceCopy->centroid), toParent(faceCopy->normal), d))
        return;
    if (face->isSide()) {
        // The distance is relative to the radius held in pressRadius: 2 with a mouse distance of
        // 0.5 gives 2.5.
        setRadius(d + chain->pressRadius);
        return;
    }
    chain->spawnDistance = d;
    // The opposite cap stays where it is, so the vertices are no longer centred on the origin
    // until recentre is called.
    for (int i = 0; i < face->count && i < faceCopy->count; ++i)
        face->vertices[i]->position = faceCopy->vertices[i]->position + faceCopy->normal * d;
    face->updateCentroid();
}

Shape* CylinderObject::spawnFromFace(FaceObject* face)
{
    if (!face || !chain)
        return nullptr;
    // Starts with no length at the centre of the face, keeping this cylinder's radius and axis,
    // ready to be pulled out.
    CylinderObject* c = buildCylinder(getPosition() + toParent(face->centroid), radius, 0.0, axis, chain);
    c->setOrientationMatrix(orientation);
    return c;
}

PickObject* CylinderObject::clonePart()
{
    if (!chain)
        return nullptr;
    // Uses the stored radius and half length, so these must be up to date for the copy to match
    // what is seen.
    CylinderObject* c = buildCylinder(getPosition(), radius, halfLength, axis, chain);
    c->orientFaceNormals();
    c->setOrientationMatrix(orientation);
    return c;
}

// Replaces the part of each vertex across the axis and keeps the part along it. With the axis
// along z and a new radius of 3, vertex 0 at (0, 2, 5) moves to (0, 3, 5).
void CylinderObject::setRadius(double r)
{
    radius = r;
    for (int ring = 0; ring < 2; ++ring)
        for (int k = 0; k < segments; ++k) {
            VrtxObject* v = vertices[ring * segments + k];
            if (!v)
                continue;
            const Vector across = ringPoint(axis, r, k * 2.0 * M_PI / segments);
            const double along = v->position * axis;
            v->position = across + axis * along;
        }
    // Refreshes centroids, midpoints and bounds. It may shift the vertices, so the lists are
    // rebuilt after it.
    recentre();
    rebuildFaceLists();
}

// ---- builders ----------------------------------------------------------------

BboxObject* buildBox(const Vector& centre, const Vector& a, const Vector& b, const Vector& c, ShapeChain* chain)
{
    if (!chain)
        return nullptr;
    // The shape takes its id before any of its parts. A box uses 27 ids in all: itself, 8
    // vertices, 12 edges and 6 faces.
    auto* box = new BboxObject(chain, nextId(chain), vectorLength(a), vectorLength(b), vectorLength(c));
    buildBoxParts(box, a, b, c, chain);
    placeAt(box, centre);
    return box;
}

TransformFrame* buildTransformFrame(const Vector& centre, const Vector& a, const Vector& b, const Vector& c,
                                    ShapeChain* chain)
{
    if (!chain)
        return nullptr;
    auto* frame = new TransformFrame(chain, nextId(chain), vectorLength(a), vectorLength(b), vectorLength(c));
    // The frame is built as a box and shares its corner, edge and face numbering.
    buildBoxParts(frame, a, b, c, chain);
    placeAt(frame, centre);
    // Runs last, once the corners and the position are in place.
    frame->updateRadius();
    return frame;
}

CylinderObject* buildCylinder(const Vector& centre, double radius, double halfLength, const Vector& axis,
                              ShapeChain* chain)
{
    if (!chain)
        return nullptr;
    constexpr int n = 12;
    auto* cyl = new CylinderObject(chain, nextId(chain), radius, halfLength, axis, n);
    // The first n vertices form the ring at minus half length and the next n the ring at plus half
    // length, so v[k] and v[k + n] face each other along the axis.
    std::vector<VrtxObject*> v(2 * n);
    for (int ring = 0; ring < 2; ++ring)
        for (int k = 0; k < n; ++k) {
            const Vector p = ringPoint(axis, radius, k * 2.0 * M_PI / n) + axis * (ring ? halfLength : -halfLength);
            v[ring * n + k] = new VrtxObject(nextId(chain), cyl, p);
        }
    std::vector<EdgeObject*> e(3 * n);
    // Edges 0 to 11 run round the first ring, 12 to 23 round the second, and 24 to 35 join the
    // two. The remainder makes the last edge close the ring from vertex 11 to 0.
    for (int k = 0; k < n; ++k)
        e[k] = new EdgeObject(nextId(chain), cyl, v[k], v[(k + 1) % n]);
    for (int k = 0; k < n; ++k)
        e[n + k] = new EdgeObject(nextId(chain), cyl, v[n + k], v[n + (k + 1) % n]);
    for (int k = 0; k < n; ++k)
        e[2 * n + k] = new EdgeObject(nextId(chain), cyl, v[k], v[k + n]);
    std::vector<FaceObject*> f(n + 2);
    for (int k = 0; k < n - 1; ++k) {
        VrtxObject* loop[4] = {v[k + 1], v[k], v[k + n], v[k + n + 1]};
        f[k] = new FaceObject(nextId(chain), k, cyl, loop, 4, true);
    }
    {
        // The last side closes the tube. It is written out because k + 1 would be 12 here, which
        // is the first vertex of the other ring.
        VrtxObject* loop[4] = {v[0], v[n - 1], v[2 * n - 1], v[n]};
        f[n - 1] = new FaceObject(nextId(chain), n - 1, cyl, loop, 4, true);
    }
    // The caps use a whole ring as their loop and are marked as not being sides, which is what
    // dragPart tests. Being built last, they are also the faces their vertices point back to.
    f[n] = new FaceObject(nextId(chain), n, cyl, v.data(), n, false);
    f[n + 1] = new FaceObject(nextId(chain), n + 1, cyl, v.data() + n, n, false);
    cyl->setVertices(v.data());
    cyl->setEdges(e.data());
    cyl->setFaces(f.data());
    placeAt(cyl, centre);
    return cyl;
}
