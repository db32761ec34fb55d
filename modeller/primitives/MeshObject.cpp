/*
 * Keeps a triangle mesh in one of two states told apart by the fit type: ArDMESH while a mesh
 * model carries the triangles, ArMESH once a kernel body does. Loading and converting make the new
 * model or body first and swap it in only when that worked, so a failed attempt leaves the mesh as
 * it was. Drawing is handed to the functions in objectDrawers(); an entry that is empty makes its
 * step do nothing.
 */
#include "MeshObject.h"
#include "BodyGeometry.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/entities/ObjectDrawers.h"
#include "modeller/entities/ObjectDrawing.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/CylinderBuilders.h"
#include "modeller/solids/KernelCalls.h"

namespace {
constexpr const char* sourcePath = "src\\Objects\\meshObject";
}

MeshObject::MeshObject(std::shared_ptr<MeshModel> mesh, RotVkNode* host) : Global3DEntity(host)
{
    BODY* made = nullptr;
    const outcome built = runSolidApi(
        [&](outcome& result) { result = api_make_cyl_pos(0, 0, 0, 0, 0, 0.1, 0.1, made); },
        ApiLocation{sourcePath, __LINE__});
    // If the kernel call fails, body keeps what the base constructor gave it and the mesh is still
    // set up.
    if (built.ok() && made)
        body = made;
    writeNodePointer();
    meshModel = std::move(mesh);
    setType(ArDMESH);
}

MeshObject::MeshObject(BODY* b, RotVkNode* host) : Global3DEntity(b, host)
{
    // A type below zero means that none came with the body, which is then taken for a converted
    // mesh.
    if (getType() < 0)
        fitType = ArMESH;
}

MeshObject::MeshObject(RotVkNode* node, ThreeDEntity* parent) : Global3DEntity(node, parent) { fitType = ArMESH; }

MeshObject::~MeshObject() = default;

bool MeshObject::loadMesh(const std::string& path)
{
    auto model = std::make_shared<MeshModel>(path);
    if (!model->ok())
        return false;
    meshModel = std::move(model);
    setType(ArDMESH);
    return true;
}

bool MeshObject::saveMesh(const std::string& path)
{
    if (!meshModel)
        return false;
    // Row-major for row vectors: the transpose of the combined node matrix.
    double transform[16];
    hostCombinedTransform(getHostNode(), transform, 0);
    return meshModel->save(path, transform);
}

void MeshObject::decimate(int percent)
{
    if (meshModel)
        meshModel->decimate(percent);
}

bool MeshObject::convertToBody()
{
    if (!meshModel || meshModel->triangles().empty())
        return false;
    BODY* made = meshModel->makeBody();
    if (made == nullptr)
        return false;
    // From here the body carries the triangles, so the model is released and the type changed
    // together with it.
    replaceBody(made, true);
    meshModel.reset();
    setType(ArMESH);
    return true;
}

std::string MeshObject::informationText(bool show)
{
    const std::string text = "Type of fit: MESH\n\nThis is a mesh.\n";
    if (show)
        showMessage(text.c_str(), 1);
    return text;
}

int MeshObject::getInformation(int show)
{
    informationText(show != 0);
    return 1;
}

ThreeDEntity* MeshObject::copy(RotVkNode* node, ThreeDEntity* parent, int deep)
{
    return bodygeometry::copyEntity(
        *this, node, parent, deep, [&](RotVkNode* target) { return new MeshObject(target, parent); },
        [](MeshObject*) {});
}

bool MeshObject::shownInOverlay() const
{
    // One shared bit is enough: mask 6 with marks 2 gives 2 and shows the mesh, marks 1 gives 0
    // and hides it.
    const unsigned mask = bubbleOverlayMask();
    return mask == 0 || (getDrawMarks() & mask) != 0;
}

int MeshObject::drawSelf() { return objectDrawers().meshSelf ? objectDrawers().meshSelf(*this) : 0; }

void MeshObject::drawGeometry(int mode)
{
    if (objectDrawers().meshGeometry)
        objectDrawers().meshGeometry(*this, mode);
}

void MeshObject::draw()
{
    drawSelf();
    ThreeDEntity::draw();
}

bool MeshObject::setResolution(int value)
{
    if (objectDrawers().meshResolution)
        objectDrawers().meshResolution(*this, value);
    return true;
}
