/*
 * Implements the parts a user grabs in the 3D view and the geometry that turns mouse positions
 * into distances in the model. A shape holds vertices that its edges and faces point to, so moving
 * a vertex changes the faces over it at once, while centroids, midpoints, bounds and display lists
 * are stored values that need refreshing afterwards; recentre does this for all but the lists. The
 * projection helpers work from a ManipulatorView, a snapshot of the GL matrices, which has to be
 * taken while the wanted matrices are current.
 */
#include "Manipulator.h"

#include "ShapeChain.h"
#include "core/MatrixStack.h"
#include "core/PlaneLineGeometry.h"
#include "modeller/entities/Global3DEntity.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void identity16(double m[16])
{
    std::fill(m, m + 16, 0.0);
    m[0] = m[5] = m[10] = m[15] = 1.0;
}

// out = a * b for column-major 4x4 matrices.
void multiply16(const double a[16], const double b[16], double out[16])
{
    // The product is built in a local array, so out may be the same array as a or b.
    double r[16];
    // Element (row, c) sits at c * 4 + row, so row 1 of column 3 is index 13.
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    std::memcpy(out, r, sizeof r);
}

// 3x3 (row-major) times a column vector.
Vector times33(const double m[9], const Vector& v)
{
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

// Inverse by cofactors over the determinant. Just an exact zero determinant is refused, and out is
// then left untouched. The entries of m are still read while out is being written, so the two must
// be different arrays.
bool invert33(const double m[9], double out[9])
{
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (det == 0.0)
        return false;
    const double r = 1.0 / det;
    out[0] = (m[4] * m[8] - m[5] * m[7]) * r;
    out[1] = (m[2] * m[7] - m[1] * m[8]) * r;
    out[2] = (m[1] * m[5] - m[2] * m[4]) * r;
    out[3] = (m[5] * m[6] - m[3] * m[8]) * r;
    out[4] = (m[0] * m[8] - m[2] * m[6]) * r;
    out[5] = (m[2] * m[3] - m[0] * m[5]) * r;
    out[6] = (m[3] * m[7] - m[4] * m[6]) * r;
    out[7] = (m[1] * m[6] - m[0] * m[7]) * r;
    out[8] = (m[0] * m[4] - m[1] * m[3]) * r;
    return true;
}

void vertex(const Vector& p)
{
    glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

// Pushes an orthographic pixel projection with identity model-view.
void beginPixelProjection(const ManipulatorView& view)
{
    // Callers take their view before this, since both matrices are replaced here. With an 800 by
    // 600 viewport the visible range becomes 0 to 800 and 0 to 600 with y pointing up, so one unit
    // is one pixel.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, view.viewport[2], 0.0, view.viewport[3], -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

// Must be paired with beginPixelProjection, as it pops one matrix from both stacks. Model-view is
// left as the current matrix mode, whatever it was before.
void endPixelProjection()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

}  // namespace

// Since m is stored by columns, the rows read here are the matrix's columns: out is the usual 3x3
// block transposed. For a pure rotation that is also its inverse, which toLocal and toParent build
// on.
void matrixBlockByRows(const double m[16], double out[9])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r * 3 + c] = m[r * 4 + c];
}

// ---- view ------------------------------------------------------------------

ManipulatorView ManipulatorView::current()
{
    ManipulatorView v;
    glGetDoublev(GL_MODELVIEW_MATRIX, v.modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, v.projection);
    glGetIntegerv(GL_VIEWPORT, v.viewport);
    return v;
}

// The effect matches glMultMatrixd(m) on a copy of the view: points go through m first, then
// through the old model-view. The view itself is not changed.
ManipulatorView ManipulatorView::times(const double m[16]) const
{
    ManipulatorView v = *this;
    multiply16(modelView, m, v.modelView);
    return v;
}

// The output is written only on success. Its z is the window depth, 0 at the near plane and 1 at
// the far plane.
bool ManipulatorView::project(const Vector& p, Vector& window) const
{
    double x = 0, y = 0, z = 0;
    if (gluProject(p.x, p.y, p.z, modelView, projection, viewport, &x, &y, &z) != GL_TRUE)
        return false;
    window = {x, y, z};
    return true;
}

bool ManipulatorView::unproject(const Vector& window, Vector& model) const
{
    double x = 0, y = 0, z = 0;
    // The viewport size is a divisor in the unprojection, so an empty window has to be turned away
    // first.
    if (viewport[2] == 0 || viewport[3] == 0 ||
        gluUnProject(window.x, window.y, window.z, modelView, projection, viewport, &x, &y, &z) != GL_TRUE)
        return false;
    model = {x, y, z};
    return true;
}

// ---- parts -----------------------------------------------------------------

ManipulationObject::ManipulationObject()
{
    // With both matrices at identity a new object sits unrotated at the origin until it is placed.
    identity16(placement);
    identity16(orientation);
}

void ManipulationObject::applyToTarget(const Vector&, double, int) {}

void VrtxObject::drawPart()
{
    // Inside the owner's matrices the zero vector is the shape's own origin, so the marker and the
    // line start there and run to the vertex.
    glPushMatrix();
    applyShapeMatrices(owner);
    const float yellow[3] = {1.0f, 1.0f, 0.0f};
    drawScreenSquare(Vector(), yellow, 3);
    glColor3f(1.0f, 1.0f, 0.0f);
    drawLine3(Vector(), position);
    glPopMatrix();
}

// The copy records the position at the time of the call and does not follow later moves of the
// original. The caller owns it.
PickObject* VrtxObject::clonePart() { return new VrtxObject(-1, nullptr, position); }

// The direction runs from the second vertex to the first and is taken once, here;
// orientEdgeDirections may reverse it later.
EdgeObject::EdgeObject(int id, Shape* owner, VrtxObject* first, VrtxObject* second)
    : PickObject(id, edgeKind, owner), first(first), second(second),
      direction(unitVector(first->position - second->position)),
      midpoint((first->position + second->position) / 2.0)
{
}

// Needed after either end vertex has moved. The stored direction is left as it is.
void EdgeObject::updateMidpoint() { midpoint = (first->position + second->position) / 2.0; }

FaceObject::FaceObject(int id, int index, Shape* owner, VrtxObject* const* loop, int count, bool side)
    : PickObject(id, faceKind, owner), vertices(loop, loop + count), count(count), index(index), side(side)
{
    // A vertex shared by several faces ends up pointing to the one built last.
    for (VrtxObject* v : vertices)
        v->face = this;
    // The normal below is measured from the centroid, so this has to come first.
    updateCentroid();
    // The sign of this normal follows the order of the loop. Shape::orientFaceNormals settles it
    // later for faces that belong to a shape.
    if (count >= 2)
        normal = unitVector(crossProduct(vertices[0]->position - centroid, vertices[1]->position - centroid));
}

// Frees the display list, so the GL context that made it should be current. Vertices are deleted
// just for detached copies; otherwise they belong to the shape.
FaceObject::~FaceObject()
{
    if (listId > 0)
        glDeleteLists(static_cast<GLuint>(listId), 1);
    if (ownsVertices)
        for (VrtxObject* v : vertices)
            delete v;
}

// Sets no colour: the polygon takes whatever colour the caller made current.
void FaceObject::drawPolygon() const
{
    glBegin(GL_POLYGON);
    for (const VrtxObject* v : vertices)
        vertex(v->position);
    glEnd();
}

void FaceObject::drawOutline() const
{
    // With the depth test always passing, the outline also shows through faces in front of it.
    // Afterwards the test is set to GL_LEQUAL rather than to its earlier value, so callers should
    // expect that state.
    glDepthFunc(GL_ALWAYS);
    glColor3f(1.0f, 1.0f, 0.0f);
    glBegin(GL_LINE_LOOP);
    for (const VrtxObject* v : vertices)
        vertex(v->position);
    glEnd();
    glDepthFunc(GL_LEQUAL);
}

// The polygon goes first because it uses the caller's colour, and the outline then leaves yellow
// current. Whoever draws several faces must therefore set the fill colour again before each one.
void FaceObject::compile() const
{
    drawPolygon();
    glColor3f(1.0f, 1.0f, 0.0f);
    drawOutline();
}

void FaceObject::drawCached()
{
    if (listId < 0) {
        const GLuint list = glGenLists(1);
        if (list == 0) {  // no list to be had: draw directly
            compile();
            return;
        }
        listId = static_cast<int>(list);
        // Compiling and executing together makes the face appear on the first call too, instead of
        // one frame late.
        glNewList(list, GL_COMPILE_AND_EXECUTE);
        compile();
        glEndList();
    } else {
        glCallList(static_cast<GLuint>(listId));
    }
}

// The list holds copies of the vertex positions, so it must be rebuilt after they move. A face
// that has not been drawn yet has no list and needs nothing: drawCached will compile the current
// positions.
void FaceObject::rebuildList()
{
    if (listId < 0)
        return;
    const GLuint list = static_cast<GLuint>(listId);
    // The old contents are dropped and the same list number is filled again, so listId stays
    // valid.
    glDeleteLists(list, 1);
    glNewList(list, GL_COMPILE);
    compile();
    glEndList();
}

void FaceObject::updateCentroid()
{
    centroid = centroidOf(vertices.data(), count);
}

// Neighbouring faces share these vertices and stretch along with them. The centroid is not
// refreshed here; updateCentroid has to follow.
void FaceObject::moveVertices(const Vector& direction, double distance)
{
    for (VrtxObject* v : vertices)
        v->position += direction * distance;
}

// The loop must hold exactly as many non-null vertices as the face already has, because count is
// fixed at construction. The normal and the display list keep their old values.
void FaceObject::setVertices(VrtxObject* const* loop)
{
    vertices.assign(loop, loop + count);
    for (VrtxObject* v : vertices)
        v->face = this;
    updateCentroid();
}

// The caller's array needs room for count pointers. The return value is that count, unlike the
// Shape getters, which return 1 for success.
int FaceObject::getVertices(VrtxObject** out) const
{
    if (!out)
        return 0;
    std::copy(vertices.begin(), vertices.end(), out);
    return count;
}

void FaceObject::drawPart()
{
    glPushMatrix();
    applyShapeMatrices(owner);
    drawPolygon();
    const float yellow[3] = {1.0f, 1.0f, 0.0f};
    drawScreenSquare(Vector(), yellow, 2);
    drawScreenSquare(centroid, yellow, 2);
    glColor3f(1.0f, 1.0f, 0.0f);
    drawLine3(Vector(), centroid);
    glPopMatrix();
}

// Copies the vertices as well, so the result stays put while the original is dragged and can serve
// as the fixed starting point.
PickObject* FaceObject::clonePart()
{
    std::vector<VrtxObject*> copies;
    copies.reserve(vertices.size());
    for (const VrtxObject* v : vertices)
        copies.push_back(new VrtxObject(-1, nullptr, v->position));
    auto* copy = new FaceObject(-1, -1, nullptr, copies.data(), count, side);
    // Nothing else refers to the copied vertices, so the copy's destructor has to free them.
    copy->ownsVertices = true;
    // The constructor worked out a normal from the loop order alone; this restores the original's,
    // including any flip made by orientFaceNormals.
    copy->setNormal(normal);
    return copy;
}

// ---- shape -----------------------------------------------------------------

Shape::Shape(ShapeChain* chain, int id, int kind, int vertexCount, int edgeCount, int faceCount)
    : PickObject(id, kind, nullptr), vertexCount(vertexCount), edgeCount(edgeCount), faceCount(faceCount),
      faces(faceCount, nullptr), vertices(vertexCount, nullptr), edges(edgeCount, nullptr), chain(chain)
{
    // A shape is its own owner, which the base constructor was not told.
    owner = this;
}

// The parts set through setVertices, setEdges and setFaces are deleted here, null slots included
// without harm. Faces of a shape must keep ownsVertices false, or their vertices would be deleted
// twice.
Shape::~Shape()
{
    for (FaceObject* f : faces)
        delete f;
    for (VrtxObject* v : vertices)
        delete v;
    for (EdgeObject* e : edges)
        delete e;
}

// Turns the axis by the chain's frame matrix before passing it on, in the same way as toParent
// does with the orientation. Without a chain nothing happens; a singular matrix passes the axis on
// unturned.
void Shape::applyToTarget(const Vector& axis, double amount, int kind)
{
    if (!chain)
        return;
    double block[9], inverse[9];
    matrixBlockByRows(chain->frameMatrix, block);
    const Vector converted = invert33(block, inverse) ? times33(inverse, axis) : axis;
    chain->sendToTarget(converted, amount, kind);
}

// Modes 1, 2 and 5 add markers on top of the faces; other modes draw the faces alone.
void Shape::draw(int mode)
{
    glPushMatrix();
    applyShapeMatrices(this);
    drawFaces();
    if (mode == 1)
        drawEditMarkers();
    else if (mode == 2)
        drawSpawnMarkers();
    else if (mode == 5)
        drawSelectMarkers();
    glPopMatrix();
}

// Uses the same matrices as draw, so handles are hit where they are seen. A mode without a case
// here draws nothing.
void Shape::drawPickPass(int mode)
{
    glPushMatrix();
    applyShapeMatrices(this);
    switch (mode) {
    case 1: pickEditHandles(); break;
    case 2: pickSpawnHandles(); break;
    case 4: pickForChange(); break;
    case 5: pickForSelect(); break;
    case 6: pickForDelete(); break;
    default: break;
    }
    glPopMatrix();
}

void Shape::drawPart()
{
    if (kind == shapeKind)
        return;
    glPushMatrix();
    applyShapeMatrices(this);
    for (FaceObject* f : faces)
        if (f)
            f->drawPolygon();
    glPopMatrix();
}

// Elements 12 to 14 are the translation column of a column-major matrix.
Vector Shape::getPosition() { return {placement[12], placement[13], placement[14]}; }

void Shape::getPlacementMatrix(double out[16]) const { std::memcpy(out, placement, sizeof placement); }
void Shape::setPlacementMatrix(const double m[16]) { std::memcpy(placement, m, sizeof placement); }
void Shape::getOrientationMatrix(double out[16]) const { std::memcpy(out, orientation, sizeof orientation); }
void Shape::setOrientationMatrix(const double m[16]) { std::memcpy(orientation, m, sizeof orientation); }

void Shape::setPosition(const Vector& p)
{
    placement[12] = p.x;
    placement[13] = p.y;
    placement[14] = p.z;
}

// The block is the transposed orientation, so inverting it gives the rotation itself. With a
// quarter turn about z, local (1, 0, 0) becomes (0, 1, 0). This is for directions: a point needs
// getPosition added to the result.
Vector Shape::toParent(const Vector& v) const
{
    double block[9], inverse[9];
    matrixBlockByRows(orientation, block);
    return invert33(block, inverse) ? times33(inverse, v) : v;
}

// The transposed block undoes the rotation directly: with the same quarter turn, (0, 1, 0) comes
// back as (1, 0, 0). This holds while the orientation is a pure rotation.
Vector Shape::toLocal(const Vector& v) const
{
    double block[9];
    matrixBlockByRows(orientation, block);
    return times33(block, v);
}

// The array needs room for vertexCount pointers, and some may be null if the parts have not been
// set.
int Shape::getVertices(VrtxObject** out) const
{
    if (!out)
        return 0;
    std::copy(vertices.begin(), vertices.end(), out);
    return 1;
}

int Shape::getEdges(EdgeObject** out) const
{
    if (!out)
        return 0;
    std::copy(edges.begin(), edges.end(), out);
    return 1;
}

int Shape::getFaces(FaceObject** out) const
{
    if (!out)
        return 0;
    std::copy(faces.begin(), faces.end(), out);
    return 1;
}

// Reads vertexCount pointers, so the array must be at least that long.
void Shape::setVertices(VrtxObject* const* array) { vertices.assign(array, array + vertexCount); }
void Shape::setEdges(EdgeObject* const* array) { edges.assign(array, array + edgeCount); }

// Call this after setEdges, since the edges are oriented here as well.
void Shape::setFaces(FaceObject* const* array)
{
    faces.assign(array, array + faceCount);
    orientFaceNormals();
    orientEdgeDirections();
}

FaceObject* Shape::getFace(int index) const
{
    return index >= 0 && index < faceCount ? faces[index] : nullptr;
}

void Shape::rebuildFaceLists()
{
    for (FaceObject* f : faces)
        if (f)
            f->rebuildList();
}

void Shape::drawFacesHighlighted()
{
    for (FaceObject* f : faces) {
        if (!f)
            continue;
        // Set for each face anew, because drawOutline leaves yellow as the current colour.
        glColor4f(0.0f, 0.0f, 1.0f, 0.4f);
        f->drawPolygon();
        f->drawOutline();
    }
}

// The corner order has to match the one the box was built with, as edges and faces refer to
// corners by position in the array. Just the vertices and the major axis change; centroids,
// midpoints, bounds and lists wait for recentre and rebuildFaceLists.
void Shape::setHalfAxes(const Vector& a, const Vector& b, const Vector& c)
{
    const Vector corners[8] = {b - a + c, b + a + c, b + a - c, b - a - c, -a - b - c, a - b - c, a - b + c, -a - b + c};
    for (int i = 0; i < vertexCount && i < 8; ++i)
        if (vertices[i])
            vertices[i]->position = corners[i];
    updateMajorAxis();
}

// Shifts the vertices one way and the position the other, so the shape stays where it is on
// screen. After a drag that leaves x running from -1 to 3, the centroid is 1: the vertices become
// -2 to 2 and the position moves by 1 along the local x axis.
void Shape::recentre()
{
    const Vector c = centroidOf(vertices.data(), vertexCount);
    // The centroid is a local offset, so it is turned into the parent frame before being added to
    // the position.
    setPosition(getPosition() + toParent(c));
    for (VrtxObject* v : vertices)
        if (v)
            v->position -= c;
    for (FaceObject* f : faces)
        if (f)
            f->updateCentroid();
    for (EdgeObject* e : edges)
        if (e)
            e->updateMidpoint();
    updateBounds();
    // Comes after the centroids are refreshed, because the test compares each normal with its
    // face's centroid.
    orientFaceNormals();
    orientEdgeDirections();
}

void Shape::updateBounds()
{
    // The old limits start out swapped so that they cannot keep the box too large. With old limits
    // -2 and 2 and vertices now at -1 and 1, lo is the smaller of 2 and -1, and hi the larger of
    // -2 and 1. This relies on the vertices surrounding the origin.
    Vector lo = boundsMax, hi = boundsMin;
    for (const VrtxObject* v : vertices) {
        if (!v)
            continue;
        const Vector& p = v->position;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    boundsMin = lo;
    boundsMax = hi;
}

// A normal points outwards when it has a positive dot product with the vector from the origin to
// the face, provided the origin lies inside the shape. Returns how many were flipped.
int Shape::orientFaceNormals()
{
    int flipped = 0;
    for (FaceObject* f : faces)
        if (f && f->centroid * f->normal < 0.0) {
            f->normal = -f->normal;
            ++flipped;
        }
    return flipped;
}

// Gives edges parallel to a coordinate axis a direction along the positive axis.
int Shape::orientEdgeDirections()
{
    int flipped = 0;
    for (EdgeObject* e : edges)
        if (e && (e->direction.x < 0.0 || e->direction.y < 0.0 || e->direction.z < 0.0)) {
            e->direction = -e->direction;
            ++flipped;
        }
    return flipped;
}

// ---- free operations ---------------------------------------------------------

void drawScreenSquare(const Vector& point, const float colour[3], int halfSize)
{
    const ManipulatorView view = ManipulatorView::current();
    Vector w;
    // A depth above 1 means beyond the far plane or, in a perspective view, behind the eye, where
    // a marker would show up at a false place.
    if (!view.project(point, w) || w.z > 1.0)
        return;
    beginPixelProjection(view);
    glColor4f(colour[0], colour[1], colour[2], 1.0f);
    glRectd(w.x - halfSize, w.y - halfSize, w.x + halfSize, w.y + halfSize);
    endPixelProjection();
}

void drawScreenDisk(const Vector& point, const float colour[3], double radius)
{
    const ManipulatorView view = ManipulatorView::current();
    Vector w;
    if (!view.project(point, w) || w.z > 1.0)
        return;
    // Larger disks get more corners to stay round: a radius of 5 gives 100, and anything up to 1
    // gives 20.
    const int n = std::max(20, static_cast<int>(std::floor(20.0 * radius)));
    beginPixelProjection(view);
    glColor3f(colour[0], colour[1], colour[2]);
    glBegin(GL_POLYGON);
    for (int k = 0; k < n; ++k) {
        const double theta = k * 2.0 * M_PI / n;
        glVertex2d(w.x + radius * std::sin(theta), w.y + radius * std::cos(theta));
    }
    glEnd();
    endPixelProjection();
}

// Radius 1 or less gives 120 segments and radius 2.5 gives 300.
int manipulator::circleSegments(double radius)
{
    return std::max(120, static_cast<int>(std::floor(120.0 * radius)));
}

void manipulator::drawCircle(const Vector& centre, const Vector& axis, double radius)
{
    const int n = circleSegments(radius);
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < n; ++k) {
        const double theta = k * 2.0 * M_PI / n;
        const double s = radius * std::sin(theta), c = radius * std::cos(theta);
        // The axis is taken to be a coordinate axis, so one component above 0.5 identifies it.
        // Anything not along x or y is drawn in the xy plane.
        if (std::fabs(axis.x) > 0.5)
            vertex(centre + Vector(0.0, s, c));
        else if (std::fabs(axis.y) > 0.5)
            vertex(centre + Vector(s, 0.0, c));
        else
            vertex(centre + Vector(s, c, 0.0));
    }
    glEnd();
}

void drawLine3(const Vector& a, const Vector& b)
{
    glBegin(GL_LINES);
    vertex(a);
    vertex(b);
    glEnd();
}

void drawInfiniteLine(const Vector& point, const Vector& direction)
{
    drawLine3(point + direction * 10000.0, point - direction * 10000.0);
}

Vector pointAlong(const Vector& p, const Vector& direction, double distance) { return p + direction * distance; }

// Null entries are skipped and do not count in the average. With no vertex at all the division is
// avoided and the default vector comes back.
Vector centroidOf(VrtxObject* const* vertices, int n)
{
    Vector sum;
    int used = 0;
    for (int i = 0; i < n; ++i)
        if (vertices[i]) {
            sum += vertices[i]->position;
            ++used;
        }
    return used ? sum / used : sum;
}

bool mouseDistanceAlongAxis(const ManipulatorView& view, const Vector& point, const Vector& direction, int mouseX,
                            int mouseY, double& distance)
{
    // The axis is followed on screen through two projected points, one unit of direction apart.
    Vector p, q;
    if (!view.project(point, p) || !view.project(point + direction, q))
        return false;
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double screenLength = std::sqrt(dx * dx + dy * dy);
    // Seen end-on the axis is a single screen point: no point along it lies
    // under the mouse, so there is no distance to move.
    if (!(screenLength > 1e-9))
        return false;
    const double ux = dx / screenLength, uy = dy / screenLength;
    // Mouse y counts from the top and window y from the bottom. In a viewport 400 high, a mouse y
    // of 290 becomes 110.
    const double mx = mouseX, my = view.viewport[3] - mouseY;
    // The mouse is dropped at a right angle onto the screen axis. With p at (100, 100), q at (110,
    // 100) and the mouse at (130, 110), along is 30 and the foot is (130, 100).
    const double along = (mx - p.x) * ux + (my - p.y) * uy;
    const double fx = p.x + ux * along, fy = p.y + uy * along;
    double z;
    // Window depth changes linearly along a projected line, so the foot's depth follows from the
    // ratio in x or y. A coordinate that does not change cannot be divided by; when both change,
    // the two results are averaged.
    const double zy = dy != 0.0 ? p.z + (q.z - p.z) * (fy - p.y) / dy : p.z;
    if (dx != 0.0) {
        const double zx = p.z + (q.z - p.z) * (fx - p.x) / dx;
        z = dy != 0.0 ? (zy + zx) / 2.0 : zx;
    } else {
        z = zy;
    }
    Vector w;
    if (!view.unproject(Vector(fx, fy, z), w))
        return false;
    // The dot product is a length in model units only if direction is a unit vector. The clamp
    // keeps nearly end-on axes from sending a part out of reach.
    distance = std::clamp((w - point) * direction, -10000.0, 10000.0);
    return true;
}

bool mouseDistanceAlongAxis(const Vector& point, const Vector& direction, int mouseX, int mouseY, double& distance)
{
    return mouseDistanceAlongAxis(ManipulatorView::current(), point, direction, mouseX, mouseY, distance);
}

// Compares the line of sight through the centre with its projection onto the ring's plane. The
// ratio of their lengths is the cosine of the angle between them: a ratio of 0.5 means 60 degrees.
bool isEdgeOn(const ManipulatorView& view, const Vector& axis, const Vector& centre, double thresholdDegrees)
{
    Vector w, e;
    if (!view.project(centre, w) || !view.unproject(Vector(w.x, w.y, 0.0), e))
        return false;
    const Vector ePlane = projectOntoPlane(e, axis, 0.0);
    const Vector u = ePlane - centre, v = e - centre;
    double angle = std::acos(vectorLength(u) / vectorLength(v)) * 180.0 / M_PI;
    // Rounding can push the ratio just above 1, where acos gives NaN. That is the exactly edge-on
    // case, so the angle counts as 0.
    if (std::isnan(angle))
        angle = 0.0;
    return angle < thresholdDegrees;
}

bool isEdgeOn(const Vector& axis, const Vector& centre, double thresholdDegrees)
{
    return isEdgeOn(ManipulatorView::current(), axis, centre, thresholdDegrees);
}

// Both points are meaningful only when the result is true; the near one may already be written
// when the far one fails.
bool mouseRay(const ManipulatorView& view, int mouseX, int mouseY, Vector& nearPoint, Vector& farPoint)
{
    const double y = view.viewport[3] - mouseY;
    return view.unproject(Vector(mouseX, y, 0.0), nearPoint) && view.unproject(Vector(mouseX, y, 1.0), farPoint);
}

void drawDrawCursor(int x, int mouseY)
{
    const ManipulatorView view = ManipulatorView::current();
    const double y = view.viewport[3] - mouseY;
    beginPixelProjection(view);
    glColor3f(1.0f, 1.0f, 0.0f);
    glBegin(GL_LINES);
    // A pencil with its tip at the mouse: two strokes from the tip, a line across, two sides
    // running 15 pixels left and up, and the end cap.
    const double segments[6][4] = {{x + 0.0, y, x - 10.0, y + 3}, {x + 0.0, y, x - 3.0, y + 10}, {x - 10.0, y + 3, x - 3.0, y + 10}, {x - 10.0, y + 3, x - 25.0, y + 18}, {x - 3.0, y + 10, x - 18.0, y + 25}, {x - 25.0, y + 18, x - 18.0, y + 25}};
    for (const auto& s : segments) {
        glVertex2d(s[0], s[1]);
        glVertex2d(s[2], s[3]);
    }
    glEnd();
    endPixelProjection();
}

// Multiplies onto the current matrix, so callers push before and pop after. Detached copies have
// no owner and are drawn in the frame that is already current.
void applyShapeMatrices(const Shape* shape)
{
    if (!shape)
        return;
    glMultMatrixd(shape->placement);
    glMultMatrixd(shape->orientation);
}
