#pragma once
// The interactive manipulator's common framework: pickable parts (vertices,
// edges, faces), the abstract shape that owns them and is placed by two 4x4
// matrices, and the screen-space drawing and mouse projection every shape
// uses. Matrices are 16 doubles in the element order OpenGL's matrix calls
// take (column-major); a local point p is drawn at placement * orientation * p.

#include "core/Vector.h"

#include <vector>

class ShapeChain;
class Shape;

// The GL matrices and viewport that projections read. `current` reads them
// from the GL context; the geometry itself works on any given view, so it can
// be checked without a context.
struct ManipulatorView {
    double modelView[16];
    double projection[16];
    int viewport[4];

    static ManipulatorView current();
    // The same view with the model-view multiplied on the right by m.
    ManipulatorView times(const double m[16]) const;
    // Window coordinates of p; false when the point is at infinity.
    bool project(const Vector& p, Vector& window) const;
    // Model coordinates of a window point; false when the view is singular.
    bool unproject(const Vector& window, Vector& model) const;
};

// Pick kinds, the codes the controller switches on.
enum PickKind {
    frameKind = 1,
    boxKind = 2,
    cylinderKind = 3,
    vertexKind = 4,
    edgeKind = 5,
    faceKind = 6,
    shapeKind = 7
};

class ManipulationObject {
public:
    ManipulationObject();
    virtual ~ManipulationObject() = default;
    // A rotation (kind 1, amount in radians) or translation (kind 0, amount in
    // model units) of the manipulated object; nothing here.
    virtual void applyToTarget(const Vector& axis, double amount, int kind);

    double placement[16];
    double orientation[16];
};

class PickObject {
public:
    PickObject(int id, int kind, Shape* owner) : id(id), kind(kind), owner(owner) {}
    virtual ~PickObject() = default;
    PickObject(const PickObject&) = delete;
    PickObject& operator=(const PickObject&) = delete;

    virtual void drawPart() = 0;
    // A detached copy (id -1, no owner), or null for parts that have none.
    virtual PickObject* clonePart() = 0;
    virtual Vector getPosition() = 0;

    int id;
    int kind;
    Shape* owner;
};

class FaceObject;

class VrtxObject : public PickObject {
public:
    VrtxObject(int id, Shape* owner, const Vector& position) : PickObject(id, vertexKind, owner), position(position) {}
    void drawPart() override;
    PickObject* clonePart() override;
    Vector getPosition() override { return position; }

    Vector position;
    FaceObject* face = nullptr;  // the last face built over this vertex; not owned
};

class EdgeObject : public PickObject {
public:
    EdgeObject(int id, Shape* owner, VrtxObject* first, VrtxObject* second);
    void drawPart() override {}
    PickObject* clonePart() override { return nullptr; }
    Vector getPosition() override { return midpoint; }
    void updateMidpoint();

    VrtxObject* first;
    VrtxObject* second;
    Vector direction;
    Vector midpoint;
};

class FaceObject : public PickObject {
public:
    FaceObject(int id, int index, Shape* owner, VrtxObject* const* loop, int count, bool side);
    ~FaceObject() override;

    void drawPart() override;
    PickObject* clonePart() override;
    Vector getPosition() override { return centroid; }

    void drawPolygon() const;
    void drawOutline() const;
    // Draws from the face's display list, compiling it on the first call.
    void drawCached();
    void rebuildList();
    void updateCentroid();
    void moveVertices(const Vector& direction, double distance);
    void setVertices(VrtxObject* const* loop);
    int getVertices(VrtxObject** out) const;
    void setNormal(const Vector& v) { normal = v; }
    bool isSide() const { return side; }
    int getIndex() const { return index; }

    std::vector<VrtxObject*> vertices;  // not owned
    int count;
    int index;
    Vector centroid;
    Vector normal;
    int listId = -1;
    bool side;
    // A detached copy owns the vertices it was built over.
    bool ownsVertices = false;

private:
    void compile() const;
};

class Shape : public ManipulationObject, public PickObject {
public:
    Shape(ShapeChain* chain, int id, int kind, int vertexCount, int edgeCount, int faceCount);
    ~Shape() override;

    void applyToTarget(const Vector& axis, double amount, int kind) override;

    virtual void updateMajorAxis() = 0;
    virtual void getWorldAxes(Vector& centre, Vector& a, Vector& b, Vector& c) = 0;
    virtual void getLocalAxes(Vector& a, Vector& b, Vector& c) = 0;
    virtual void updateSizes() = 0;
    virtual void drawFaces() = 0;
    virtual void drawEditMarkers() = 0;
    virtual void drawSpawnMarkers() = 0;
    virtual void reservedSlot8() {}
    virtual void reservedSlot9() {}
    virtual void drawSelectMarkers() {}
    virtual void pickEditHandles() = 0;
    virtual void pickSpawnHandles() = 0;
    virtual void pickForChange() = 0;
    virtual void pickForDelete() = 0;
    virtual void pickForSelect() = 0;
    virtual void draw(int mode);
    virtual void drawPickPass(int mode);
    virtual void dragPart(PickObject* part, PickObject* copy) = 0;
    virtual Shape* spawnFromFace(FaceObject* face) = 0;

    // The shape as a pickable part: its faces' polygons inside its matrices.
    void drawPart() override;
    PickObject* clonePart() override { return nullptr; }
    Vector getPosition() override;

    void getPlacementMatrix(double out[16]) const;
    void setPlacementMatrix(const double m[16]);
    void getOrientationMatrix(double out[16]) const;
    void setOrientationMatrix(const double m[16]);
    void setPosition(const Vector& p);
    // A local direction in the parent frame, and back.
    Vector toParent(const Vector& v) const;
    Vector toLocal(const Vector& v) const;

    int getVertices(VrtxObject** out) const;
    int getEdges(EdgeObject** out) const;
    int getFaces(FaceObject** out) const;
    // Take ownership of the parts; setFaces also orients normals and edges.
    void setVertices(VrtxObject* const* array);
    void setEdges(EdgeObject* const* array);
    void setFaces(FaceObject* const* array);
    int getVertexCount() const { return vertexCount; }
    int getEdgeCount() const { return edgeCount; }
    int getFaceCount() const { return faceCount; }
    FaceObject* getFace(int index) const;
    VrtxObject* getVertex(int index) const { return index >= 0 && index < vertexCount ? vertices[index] : nullptr; }
    EdgeObject* getEdge(int index) const { return index >= 0 && index < edgeCount ? edges[index] : nullptr; }

    void getBounds(Vector& min, Vector& max) const
    {
        min = boundsMin;
        max = boundsMax;
    }
    void setBounds(const Vector& min, const Vector& max)
    {
        boundsMin = min;
        boundsMax = max;
    }
    Vector getMajorAxis() const { return majorAxis; }
    Vector getAnchor() const { return anchor; }
    void setAnchor(const Vector& p) { anchor = p; }
    ShapeChain* getChain() const { return chain; }

    void rebuildFaceLists();
    void drawFacesHighlighted();
    // Box-shaped shapes: the corners from three half-axes (local x, z, y).
    virtual void setHalfAxes(const Vector& a, const Vector& b, const Vector& c);
    // Moves the position to the vertices' centroid so they surround the origin.
    void recentre();
    void updateBounds();
    int orientFaceNormals();
    int orientEdgeDirections();

protected:
    int vertexCount, edgeCount, faceCount;
    std::vector<FaceObject*> faces;
    std::vector<VrtxObject*> vertices;
    std::vector<EdgeObject*> edges;
    Vector majorAxis;
    Vector boundsMin, boundsMax;
    Vector anchor;
    ShapeChain* chain;

public:
    float markerColour[3] = {1.0f, 1.0f, 0.0f};
    int markerSize = 2;
};

// Free drawing operations; they read the current GL matrices and viewport.
void drawScreenSquare(const Vector& point, const float colour[3], int halfSize);
void drawScreenDisk(const Vector& point, const float colour[3], double radius);
namespace manipulator {
// A ring of at least 120 segments about the axis (x, y or z) at the centre.
void drawCircle(const Vector& centre, const Vector& axis, double radius);
// Segment count of drawCircle for a radius in model units.
int circleSegments(double radius);
}  // namespace manipulator
void drawLine3(const Vector& a, const Vector& b);
void drawInfiniteLine(const Vector& point, const Vector& direction);
Vector pointAlong(const Vector& p, const Vector& direction, double distance);
Vector centroidOf(VrtxObject* const* vertices, int n);
// Signed distance t along {point + t direction} of the point under the
// mouse (window x, y measured from the top), clamped to +-10000. False, with
// the output unchanged, when the point cannot be projected or the axis is
// seen end-on (it projects to a single screen point).
bool mouseDistanceAlongAxis(const ManipulatorView& view, const Vector& point, const Vector& direction, int mouseX,
                            int mouseY, double& distance);
bool mouseDistanceAlongAxis(const Vector& point, const Vector& direction, int mouseX, int mouseY, double& distance);
// Whether a ring about axis at centre is seen within threshold degrees of edge-on.
bool isEdgeOn(const ManipulatorView& view, const Vector& axis, const Vector& centre, double thresholdDegrees);
bool isEdgeOn(const Vector& axis, const Vector& centre, double thresholdDegrees);
// The mouse ray through window point (x, y from the top) at depths 0 and 1.
bool mouseRay(const ManipulatorView& view, int mouseX, int mouseY, Vector& nearPoint, Vector& farPoint);
void drawDrawCursor(int x, int y);
void applyShapeMatrices(const Shape* shape);
// The 3x3 block of a 16-element matrix read row by row.
void matrixBlockByRows(const double m[16], double out[9]);
