#pragma once
// The triangle mesh a mesh object holds until it is accepted as a body: built
// from the reconstruction's vertex map and triangle list or read from a
// ".wrl" (VRML 2.0) or ".smf" file, coloured, drawn through display lists
// (drawing/), decimated by quadric-error pair contraction, saved, and turned
// into a kernel body. All geometry is single precision.
//
// Records are numbered from 1 (entry 0 of each array is never used); removed
// vertices and triangles stay in their arrays with the in-use flag cleared.

#include "SurfaceVoxel.h"

#include "core/Vector.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class BODY;
class VERTEX;

enum MeshColourMode : std::int32_t {
    MeshShadedGrey = 0,
    MeshIntensity = 1,
    MeshRgb15 = 2
};

// The intensities that count when a vertex takes its triangles' grey (colour
// mode 1); the default holds none.
struct MeshIntensityRange {
    std::uint16_t minimum = 65535;
    std::uint16_t maximum = 0;
};

// The plane quadric a^2, ab, ac, ad, b^2, bc, bd, c^2, cd, d^2 and a weight.
struct Quadric {
    float q[10] = {};
    float weight = 0.0f;

    static Quadric ofPlane(float a, float b, float c, float d, float weight);
    void scale(float s);
    Quadric& operator+=(const Quadric& o);
    // v^T Q v with v = (x, y, z, 1).
    float error(const FloatVector& p) const;
};

struct DeciVertex {
    VERTEX* kernelVertex = nullptr;  // while the mesh becomes a body
    std::int32_t index = 0;
    std::int32_t exportNumber = 0;  // assigned while saving
    FloatVector position;
    Quadric quadric;
    std::vector<std::int32_t> pairs;      // pair indices
    std::vector<std::int32_t> triangles;  // triangle indices
    std::int32_t inUse = 0;
    std::uint16_t colour = 0;
    std::uint8_t colourComputed = 0;
    float s = 0.0f, t = 0.0f;  // texture coordinates
};

struct MeshTriangle {
    std::int32_t index = 0;
    FloatVector normal;
    std::int32_t corners[3] = {0, 0, 0};  // vertex indices
    std::int32_t inUse = 0;
    std::int32_t collapseMark = 0;
    std::uint16_t colour = 0;
    std::uint16_t label = 0;
    float shade = 0.0f;  // a random grey drawn when the record is made
};

struct DeciPair {
    std::int32_t index = 0;
    bool valid = false;
    std::int32_t a = 0, b = 0;  // a < b
    std::int32_t faceCount = 0;
    bool contracted = false;
    float cost = 0.0f;     // the error at the position; infinite when that overflows
    FloatVector position;  // the midpoint of a and b
    bool queued = false;
    std::multimap<float, std::int32_t>::iterator entry;
};

class MeshModel {
public:
    MeshModel() = default;
    // From the reconstruction: vertices 1..n in ID order, triangles 1..m in
    // list order (colour the low 16 bits of the label word, label the high
    // 16); both inputs are emptied.
    MeshModel(TriangleList& triangles, VertexMap& vertices, int colourMode, MeshIntensityRange range = {});
    // Reads the file the path names: VRML for a ".wrl" extension in any case,
    // SMF otherwise. ok() says whether a mesh was read.
    explicit MeshModel(const std::string& path, bool multiPart = false);
    ~MeshModel();
    MeshModel(const MeshModel&) = delete;
    MeshModel& operator=(const MeshModel&) = delete;

    // Read base + ".smf" / base + ".wrl" into the model (emptied first).
    // False, and no mesh, when the file cannot be opened, gives no triangle
    // or holds a line that cannot be read (a face corner that names no
    // vertex, a vertex without three numbers, a face of fewer than three
    // corners); lines of other kinds are ignored.
    bool loadSmf(const std::string& base);
    bool loadVrml(const std::string& base);
    // The same from the text of a file.
    bool readText(const std::string& text, bool vrml);

    // Writes the in-use vertices and triangles carried by the transform
    // (row-major 4 x 4 for row vectors; null: none). The format follows the
    // extension, compared case-sensitively: ".wrl" VRML, ".smf" SMF; a name
    // without extension gets ".smf", any other extension is replaced by it.
    // The file takes the place of an older one only once complete. The path
    // written goes to `written`.
    bool save(const std::string& path, const double transform[16] = nullptr, std::string* written = nullptr);

    bool ok() const { return loaded_; }
    int colourMode() const { return colourMode_; }
    void setOffset(const FloatVector& offset) { offset_ = offset; }
    const FloatVector& offset() const { return offset_; }

    // Mode 0 only: the textured list (outlines in white, filled triangles).
    void drawTextured(int mode);
    // Mode 0: the flat list in the current colour; mode 1: the pick list
    // (edges and triangles in counter colours).
    void drawList(int mode);

    // Contracts trunc(percent x queue size / 100) pairs, cheapest first.
    void decimate(int percent);
    // Frees the arrays and the display lists; the loaded flag is cleared.
    void clear();

    // Turns the in-use triangles into the planar faces of one kernel body,
    // sharing the edges of neighbouring triangles, translated by the offset.
    BODY* makeBody();

    const std::vector<DeciVertex>& vertexRecords() const { return vertices_; }
    const std::vector<MeshTriangle>& triangleRecords() const { return triangles_; }
    const std::vector<DeciPair>& pairRecords() const { return pairs_; }
    std::size_t queueSize() const { return queue_.size(); }
    const FloatVector& boundsMinimum() const { return min_; }
    const FloatVector& boundsMaximum() const { return max_; }
    const FloatVector& centre() const { return centre_; }

    // The in-use vertices in order, and the in-use triangles by their
    // 0-based positions in that list (the numbering a save writes).
    std::vector<Vector> vertices() const;
    std::vector<std::array<int, 3>> triangles() const;
    // The distinct edges of the in-use triangles.
    int edgeCount() const;

private:
    bool parseSmf(const std::string& text);
    bool parseVrml(const std::string& text);
    bool loadFile(const std::string& path, bool vrml);
    void finishLoad();
    void emptyArrays();
    std::int32_t addVertex(const FloatVector& p);
    void addTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2);
    void setCorners(MeshTriangle& t, std::int32_t i0, std::int32_t i1, std::int32_t i2);
    void computeBounds();
    void computeTextureCoordinates();
    void computeQuadrics();
    void buildPairs();
    void shade();
    void computeVertexColours();
    void contract(DeciPair& p);
    void requeue(DeciPair& p);
    void unqueue(DeciPair& p);
    void triangleColour(const MeshTriangle& t, float out[3]) const;
    void vertexColour(const DeciVertex& v, float out[3]) const;

    bool loaded_ = false;
    std::int32_t colourMode_ = MeshShadedGrey;
    MeshIntensityRange range_;
    int texturedList_ = -1, flatList_ = -1, pickList_ = -1;
    // Set by the drawing that compiled the lists: how clear() frees them.
    void (*releaseList_)(int list) = nullptr;
    std::multimap<float, std::int32_t> queue_;
    FloatVector offset_;
    std::vector<DeciVertex> vertices_;
    std::vector<DeciPair> pairs_;
    std::vector<MeshTriangle> triangles_;
    FloatVector min_, max_, centre_;
};

// The path with its extension replaced by (or, without one, extended with)
// extension (".smf"); a dot in a folder name is no extension.
std::string replaceFileExtension(const std::string& path, const std::string& extension);
