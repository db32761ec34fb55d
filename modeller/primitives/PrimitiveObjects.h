#pragma once
// The primitive and section objects rebuilt from stored bodies: unknown
// objects, dished ends, cones, bends, points, planes, extruded
// sections and meshes.

#include "BendObject.h"
#include "ConeObject.h"
#include "DishedEndObject.h"
#include "PointObject.h"
#include "SphereObject.h"
#include "UnknownObject.h"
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

class PlaneObject : public PrimitiveObject<ArPLANE> {
public:
    using PrimitiveObject::PrimitiveObject;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int value) override;
    std::string getKeyword() const override { return "PLANE"; }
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
