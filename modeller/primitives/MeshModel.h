#pragma once
// The triangle mesh of a reconstructed mesh object: read from and written to
// Simple Model Format (".smf": "v x y z" and "f a b c" lines, 1-based) and
// VRML (".wrl": an indexed face set), and decimated by collapsing edges.

#include "core/Vector.h"

#include <array>
#include <string>
#include <vector>

class MeshModel {
public:
    MeshModel() = default;
    // Reads the file by its extension (".wrl" VRML, anything else SMF); ok()
    // says whether it gave a mesh of at least one triangle.
    explicit MeshModel(const std::string& path);

    // Reads the text of a file (VRML when vrml is set, else SMF) into an empty
    // mesh; false, and no mesh, when it gives no triangle or is malformed.
    bool readText(const std::string& text, bool vrml);

    bool ok() const { return ok_; }
    const std::vector<Vector>& vertices() const { return vertices_; }
    const std::vector<std::array<int, 3>>& triangles() const { return triangles_; }
    void addVertex(const Vector& v) { vertices_.push_back(v); }
    // False for an index outside the vertices or a repeated corner.
    bool addTriangle(int a, int b, int c);
    // The number of distinct edges.
    int edgeCount() const;

    // Collapses percent x edge count / 100 edges (truncated), shortest first;
    // nothing when that is below 1.
    void decimate(int percent);

    // Writes the mesh carried by the transform (row-major 4 x 4 for row
    // vectors): ".wrl" VRML, ".smf" SMF; a name without extension gets
    // ".smf", any other extension is replaced by ".smf". The file takes the
    // place of an older one only when complete. The written path in written.
    bool saveToFile(const std::string& path, const double transform[16], std::string* written = nullptr) const;

private:
    bool readSmf(const std::string& text);
    bool readVrml(const std::string& text);

    std::vector<Vector> vertices_;
    std::vector<std::array<int, 3>> triangles_;
    bool ok_ = false;
};

// The path with its extension replaced by (or, without one, extended with)
// extension (".smf"); a dot in a folder name is no extension. Native paths.
std::string replaceFileExtension(const std::string& path, const std::string& extension);
