#pragma once
// A triangle mesh: either held as a mesh model (fit type ArDMESH, a small
// placeholder body, drawn from the model's display lists) or turned into a
// kernel body of one face per triangle (ArMESH, drawn as any body). The
// model is not stored with the model file: a mesh rebuilt from a stored
// model, and a copy, have none until one is loaded.

#include "mesh/MeshModel.h"

#include "modeller/entities/Global3DEntity.h"

#include <memory>
#include <string>

class MeshObject : public Global3DEntity {
public:
    // The view library draws it.
    friend int drawMeshObject(MeshObject&);
    friend void drawMeshGeometry(MeshObject&, int);
    friend void drawMeshResolution(MeshObject&, int);

    // A mesh of the model (may be null: an empty mesh) on a placeholder
    // cylinder; fit type ArDMESH.
    MeshObject(std::shared_ptr<MeshModel> mesh, RotVkNode* host);
    // Rebuilt from a stored body: fit type and name from its node attribute
    // (ArMESH when it has none); no mesh model.
    MeshObject(BODY* body, RotVkNode* host);
    // An empty mesh without body under node and parent (copies).
    MeshObject(RotVkNode* node, ThreeDEntity* parent);
    ~MeshObject() override;

    std::string getKeyword() const override { return "MESH"; }
    // 0 draws the model's textured list into the current GL context.
    bool setResolution(int value) override;
    int drawSelf() override;
    void drawGeometry(int mode) override;
    void draw() override;
    int getInformation(int show) override;
    ThreeDEntity* copy(RotVkNode* node, ThreeDEntity* parent, int deep) override;
    bool isDuplicateOf(Global3DEntity*) override { return false; }
    // No part of the system asks for it.
    virtual Vector getMeshReference() const { return Vector(); }

    // The text of getInformation, whatever the mesh's name.
    std::string informationText(bool show);

    // The mesh model (null when none).
    const MeshModel* getMesh() const { return meshModel.get(); }
    void setMesh(std::shared_ptr<MeshModel> model) { meshModel = std::move(model); }
    // Reads the model from a ".smf" or ".wrl" file; on success it replaces
    // the model held and the type becomes ArDMESH. A file that cannot be
    // read leaves the model held as it was.
    bool loadMesh(const std::string& path);
    // Writes the model carried by the host node's transform; false without
    // a model or when it could not be written (no file is then left).
    bool saveMesh(const std::string& path);
    // Decimates the model by percent of its pairs; nothing without one.
    void decimate(int percent);
    // Turns the model into a body of one planar face per triangle, which
    // takes the placeholder's place; the model is released and the type
    // becomes ArMESH. False (nothing changed) without a model or when no
    // body could be made.
    bool convertToBody();

private:
    // Whether the bubble overlay being drawn (if any) shows this mesh.
    bool shownInOverlay() const;

    std::shared_ptr<MeshModel> meshModel;
};
