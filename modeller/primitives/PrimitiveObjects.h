#pragma once
// The primitive and section objects rebuilt from stored bodies: unknown
// objects, dished ends, cones, bends, points, planes, extruded
// sections and meshes.

#include "PlaneObject.h"
#include "SphereObject.h"
#include "mesh/MeshModel.h"

#include "modeller/entities/Global3DEntity.h"

#include <memory>
#include <string>

// One class of fixed fit type and keyword.
template <int FitType>
class PrimitiveObject : public Global3DEntity {
public:
    PrimitiveObject(BODY* body, RotVkNode* node) : Global3DEntity(body, node)
    {
        if (getType() < 0)
            fitType = FitType;
    }
    PrimitiveObject(RotVkNode* node, ThreeDEntity* parent) : Global3DEntity(node, parent) { fitType = FitType; }
    bool isDuplicateOf(Global3DEntity*) override { return false; }
};

class UnknownObject : public PrimitiveObject<ArUNKNOWN> {
public:
    // Any stored code the factory does not know becomes fit type 1.
    UnknownObject(BODY* body, RotVkNode* node);
    UnknownObject(RotVkNode* node, ThreeDEntity* parent) : PrimitiveObject(node, parent) {}
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "UNKNOWN"; }
};

class DishedEndObject : public PrimitiveObject<ArDISHED_END> {
public:
    using PrimitiveObject::PrimitiveObject;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "DISHED_END"; }
    void getVariant(int& out) override { out = 0; }
};

class ConeObject : public PrimitiveObject<ArCONE> {
public:
    using PrimitiveObject::PrimitiveObject;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "CONE"; }
};

class BendObject : public PrimitiveObject<ArBEND> {
public:
    using PrimitiveObject::PrimitiveObject;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "BEND"; }
    int addDefaultConnectors() override { return 1; }
    bool drawConnectors() override { return true; }
    // A bend is shaped by its own arc: moving an end leaves it as it is.
    bool moveConnectorTo(const Vector&, const Vector&) override { return true; }
};

class PointObject : public PrimitiveObject<ArPOINT> {
public:
    using PrimitiveObject::PrimitiveObject;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "POINT"; }
    // The centre of the body's box (through transform when given).
    Vector getCentre(Vector& out, const SPAtransf* transform) override;

    // ---- target points ---------------------------------------------------------
    // A new point: a small sphere body at position (in the host node's frame)
    // with its node pointer; not yet in any object list.
    PointObject(const Vector& position, RotVkNode* host, const char* text);
    // Attaches the target connector: the position, the orientation, a unit
    // vector perpendicular to it and the type byte (kept as the connector's
    // id); its connector type is 10, or -1 when not enabled.
    void setTargetData(const Vector& position, const Vector& orientation, const Vector& perpendicular, bool enabled,
                       int typeByte);
    // Whether the body carries a connector of type 10.
    bool isTargetPoint() const;
    // The first connector of type 10, or null.
    ATTRIB_CONNECT* getTargetConnector() const;
    // first: the target map (name to TargetPos) that receives the point as
    // a target (position in the host node's frame, the connector's
    // orientation and type byte, the enabled state as use byte, a link to
    // the point); second, when given: the set of names met again (the first
    // entry stays).
    int getPoints(void* first, void* second) override;
};

// Sections of kinds 10 to 15 and 31 to 35.
class ExtrudedSection : public Global3DEntity {
public:
    ExtrudedSection(BODY* body, RotVkNode* node, int sectionKind);
    ExtrudedSection(RotVkNode* node, ThreeDEntity* parent, int sectionKind);
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    bool isDuplicateOf(Global3DEntity*) override { return false; }
    bool drawConnectors() override { return true; }
};

class MeshObject : public PrimitiveObject<ArMESH> {
public:
    using PrimitiveObject::PrimitiveObject;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "MESH"; }

    // The triangle mesh of a reconstruction not yet accepted (null when none).
    const MeshModel* getMesh() const { return mesh.get(); }
    void setMesh(std::shared_ptr<MeshModel> model) { mesh = std::move(model); }
    // Decimates the triangle mesh by percent of its edges; nothing without one.
    void decimate(int percent);
    // Turns the triangle mesh into a body of one planar face per triangle,
    // which becomes the object's body; the mesh is dropped and the type
    // becomes ArMESH. False without a mesh or when the kernel failed.
    bool acceptMesh();
    // Reads the mesh from the file; when it read, the type becomes ArDMESH.
    bool readMeshFile(const std::string& path);
    // Writes the mesh carried by the host node's transform; false without a mesh.
    bool saveMeshFile(const std::string& path);

private:
    std::shared_ptr<MeshModel> mesh;
};
