#pragma once
// The two concrete manipulator shapes: a box given by its centre and three
// half-axes, and a 12-sided prism. The controller keeps its enclosing,
// member and reference boxes as boxes, and the transform gizmo is one too.

#include "Manipulator.h"

class BboxObject : public Shape {
public:
    // halfX, halfZ, halfY: the half-sizes along local x, z and y (z before y).
    BboxObject(ShapeChain* chain, int id, double halfX, double halfZ, double halfY);

    void updateMajorAxis() override;
    void getWorldAxes(Vector& centre, Vector& a, Vector& b, Vector& c) override;
    void getLocalAxes(Vector& a, Vector& b, Vector& c) override;
    void updateSizes() override;
    void drawFaces() override;
    void drawEditMarkers() override;
    void drawSpawnMarkers() override;
    void pickEditHandles() override;
    void pickSpawnHandles() override;
    void pickForChange() override;
    void pickForDelete() override;
    void pickForSelect() override;
    void dragPart(PickObject* part, PickObject* copy) override;
    Shape* spawnFromFace(FaceObject* face) override;
    PickObject* clonePart() override;
    void setHalfAxes(const Vector& a, const Vector& b, const Vector& c) override;

    // Widens the box by pad across its largest size; sizes x, z, y.
    void padCrossSection(double pad, double x, double z, double y);

    double getSize1() const { return halfX; }
    double getSize2() const { return halfZ; }
    double getSize3() const { return halfY; }

    double halfX, halfZ, halfY;
};

class CylinderObject : public Shape {
public:
    CylinderObject(ShapeChain* chain, int id, double radius, double halfLength, const Vector& axis, int segments = 12);

    void updateMajorAxis() override;
    void getWorldAxes(Vector& centre, Vector& a, Vector& b, Vector& c) override;
    void getLocalAxes(Vector& a, Vector& b, Vector& c) override;
    void updateSizes() override;
    void drawFaces() override;
    void drawEditMarkers() override;
    void drawSpawnMarkers() override;
    void pickEditHandles() override;
    void pickSpawnHandles() override;
    void pickForChange() override;
    void pickForDelete() override;
    void pickForSelect() override;
    void dragPart(PickObject* part, PickObject* copy) override;
    Shape* spawnFromFace(FaceObject* face) override;
    PickObject* clonePart() override;

    void setRadius(double r);

    double getSize1() const { return radius; }
    double getSize2() const { return halfLength; }

    double radius, halfLength;
    Vector axis;
    int segments;
};

// The mask (1 or 0 per local x, y, z) of the two axes across the largest of
// the sizes x, z, y; on ties the size that comes last in the order x, z, y.
Vector crossSectionMask(double x, double z, double y);

class TransformFrame;
BboxObject* buildBox(const Vector& centre, const Vector& a, const Vector& b, const Vector& c, ShapeChain* chain);
CylinderObject* buildCylinder(const Vector& centre, double radius, double halfLength, const Vector& axis,
                              ShapeChain* chain);
TransformFrame* buildTransformFrame(const Vector& centre, const Vector& a, const Vector& b, const Vector& c,
                                    ShapeChain* chain);
