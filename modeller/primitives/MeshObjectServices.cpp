// The mesh object's triangle mesh: reading, writing, decimating and turning
// it into a kernel body.
#include "PrimitiveObjects.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/ApiBracket.h"
#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/Topology.h"

void MeshObject::decimate(int percent)
{
    if (mesh)
        mesh->decimate(percent);
}

bool MeshObject::readMeshFile(const std::string& path)
{
    auto model = std::make_shared<MeshModel>(path);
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
    if (!mesh || mesh->triangles().empty())
        return false;
    BODY* made = nullptr;
    const outcome result = runSolidApi([&](outcome& step) {
        const auto& v = mesh->vertices();
        for (const auto& t : mesh->triangles()) {
            ENTITY_LIST edges;
            for (int k = 0; k < 3; ++k) {
                const Vector& a = v[static_cast<std::size_t>(t[k])];
                const Vector& b = v[static_cast<std::size_t>(t[(k + 1) % 3])];
                EDGE* e = nullptr;
                step = api_curve_line(SPAposition(a.x, a.y, a.z), SPAposition(b.x, b.y, b.z), e);
                if (!step.ok())
                    return;
                edges.add(e);
            }
            BODY* sheet = nullptr;
            step = create_wire_from_edge_list(edges, sheet);
            if (!step.ok())
                return;
            FACE* face = nullptr;
            step = api_cover_wire(sheet->wire(), nullptr, face);
            if (!step.ok())
                return;
            if (made == nullptr) {
                made = sheet;
            } else {
                step = api_combine_body(sheet, made);
                if (!step.ok())
                    return;
            }
        }
    });
    if (!result.ok() || made == nullptr)
        return false;
    replaceBody(made, false);
    mesh.reset();
    setType(ArMESH);
    return true;
}
