// Reads arbitrary bytes as a Simple Model Format and as a VRML mesh file,
// then decimates what was read: every triangle keeps three distinct corners
// that exist.

#include "mesh/MeshModel.h"

#include <string>

namespace {

void checkMesh(const MeshModel& mesh)
{
    const int n = static_cast<int>(mesh.vertices().size());
    for (const auto& t : mesh.triangles()) {
        for (int c : t)
            if (c < 0 || c >= n) __builtin_trap();
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool vrml : {false, true}) {
        MeshModel mesh;
        if (mesh.readText(text, vrml) != mesh.ok()) __builtin_trap();
        if (!mesh.ok()) {
            if (!mesh.vertices().empty() || !mesh.triangles().empty()) __builtin_trap();
            continue;
        }
        if (mesh.triangles().empty()) __builtin_trap();
        checkMesh(mesh);
        const std::size_t before = mesh.triangles().size();
        mesh.decimate(static_cast<int>(size % 101));
        checkMesh(mesh);
        if (mesh.triangles().size() > before) __builtin_trap();
    }
    return 0;
}
