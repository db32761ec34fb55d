// The mesh object's triangle mesh: reading, writing, decimating and turning
// it into a kernel body.
#include "PrimitiveObjects.h"

#include "modeller/entities/EntityHost.h"

void MeshObject::decimate(int percent)
{
    if (mesh)
        mesh->decimate(percent);
}

bool MeshObject::readMeshFile(const std::string& path)
{
    auto model = std::make_shared<MeshModel>(path);
    // The file is read into a separate model, so a failed read leaves the mesh held and the fit
    // type unchanged.
    if (!model->ok())
        return false;
    mesh = std::move(model);
    setType(ArDMESH);
    return true;
}

bool MeshObject::saveMeshFile(const std::string& path)
{
    if (!mesh)
        return false;
    double transform[16];
    hostCombinedTransform(getHostNode(), transform, 0);
    return mesh->save(path, transform);
}

bool MeshObject::acceptMesh()
{
    // A model without triangles is refused before a body is made; a null body from makeBody also
    // ends the call with mesh and type untouched.
    if (!mesh || mesh->triangles().empty())
        return false;
    BODY* made = mesh->makeBody();
    if (made == nullptr)
        return false;
    replaceBody(made, false);
    mesh.reset();
    setType(ArMESH);
    return true;
}
