#pragma once
// The program's three receivers of the kernel's facets: the display one
// (vertex and normal arrays from which a body's display list is compiled,
// or IGRIP polygon records while that export runs), ASCII STL and the
// coordinates of a VRML 2.0 IndexedFaceSet. The arrays grow with the body:
// a body of any size is drawn whole.

#include <MESH_MANAGER.h>
#include <SPAtransf.h>
#include <SPAvector.h>

#include <cstdio>
#include <functional>
#include <vector>

class REFINEMENT;
class SURFACE;

// What the three have in common: the nodes of the entity being faceted, the
// polygon being announced, the output file and the refinement handed out.
class ProgramMeshManager : public MESH_MANAGER {
public:
    static constexpr int maxPolygonNodes = 1024;

    // A copy of the refinement is owned (null: none).
    explicit ProgramMeshManager(const REFINEMENT* refinement, const char* name);
    ~ProgramMeshManager() override;
    ProgramMeshManager(const ProgramMeshManager&) = delete;
    ProgramMeshManager& operator=(const ProgramMeshManager&) = delete;
    using MESH_MANAGER::announce_indexed_node;
    using MESH_MANAGER::announce_indexed_polynode;

    void announce_counts(int polygons, int nodes, int nodeRefs) override;
    void start_indexed_polygon(int polygon, int nodes, int share) override;
    void announce_indexed_polynode(int polygon, int index, int node) override;
    void announce_indexed_node(int id, const SPApar_pos& uv, const SPAposition& pos) override;
    void announce_indexed_node(int id, const SPApar_pos& uv, const SPAposition& pos,
                               const SPAunit_vector& normal) override;
    int null_node_id() override { return -1; }
    void end_global_mesh_output(ENTITY* entity) override;
    void check_applicable_refinement(FACE* face, logical& use, REFINEMENT*& out) override;

    // The refinement the manager hands out from now on (shared, not owned;
    // null gives back the manager's own copy).
    void useRefinement(REFINEMENT* shared) { sharedRefinement = shared; }
    REFINEMENT* currentRefinement() const;
    void setOutputFile(FILE* file) { output = file != nullptr ? file : stdout; }
    FILE* outputFile() const { return output; }
    double getScale() const { return scale; }
    void setScale(double s) { scale = s; }
    int polygonNodeCount() const { return static_cast<int>(polygonNodes.size()); }

protected:
    // Stores the node's position; false (reported) for an id outside the entity's nodes.
    bool storeNode(int id, const SPAposition& pos, const SPAunit_vector* normal, const char* kind);

    const char* managerName;
    double scale = 1.0;
    std::vector<SPAposition> positions;
    std::vector<SPAunit_vector> nodeNormals;
    std::vector<int> polygonNodes;
    FILE* output = stdout;
    REFINEMENT* ownRefinement = nullptr;
    REFINEMENT* sharedRefinement = nullptr;
};

class TRV_MESH_MANAGER : public ProgramMeshManager {
public:
    explicit TRV_MESH_MANAGER(const REFINEMENT* refinement);

    void begin_global_mesh_output(ENTITY* entity) override;
    void announce_polygon_model_face(FACE* face) override;
    void end_indexed_polygon(int polygon) override;

    // Empties the arrays for the next body (their room is kept).
    void clearArrays();
    const std::vector<float>& vertexArray() const { return vertices; }
    const std::vector<float>& normalArray() const { return normals; }
    int floatCount() const { return static_cast<int>(vertices.size()); }
    void setArrayOutput(bool on) { arrayOutput = on; }
    // The IGRIP part export: records go to the file while the mode is on.
    void setIgripMode(bool on, FILE* file);
    int igripRecordCount() const { return igripRecords; }
    void resetIgripRecordCount() { igripRecords = 0; }

private:
    std::vector<float> vertices;
    std::vector<float> normals;
    bool arrayOutput = true;
    bool igripMode = false;
    FILE* igripFile = nullptr;
    int igripRecords = 0;
    const SURFACE* surface = nullptr;
    double faceSign = 1.0;
    int facePolygons = 0;
};

class STL_SCALE_MESH_MANAGER : public ProgramMeshManager {
public:
    explicit STL_SCALE_MESH_MANAGER(const REFINEMENT* refinement);

    void announce_counts(int polygons, int nodes, int nodeRefs) override;
    void end_indexed_polygon(int polygon) override;
    void end_global_mesh_output(ENTITY* entity) override;
};

class VRML_MESH_MANAGER : public ProgramMeshManager {
public:
    explicit VRML_MESH_MANAGER(const REFINEMENT* refinement);
    ~VRML_MESH_MANAGER() override;
    using ProgramMeshManager::announce_indexed_node;
    using ProgramMeshManager::announce_indexed_polynode;

    void announce_counts(int polygons, int nodes, int nodeRefs) override;
    void start_indexed_polygon(int polygon, int nodes, int share) override;
    void end_indexed_polygon(int polygon) override;
    void announce_indexed_node(int id, const SPApar_pos& uv, const SPAposition& pos) override;
    void announce_indexed_node(int id, const SPApar_pos& uv, const SPAposition& pos,
                               const SPAunit_vector& normal) override;
    void announce_indexed_polynode(ENTITY* face, int polygon, int index, void* data) override;
    void announce_indexed_polynode(ENTITY* face, int polygon, int index, void* data, const double& u,
                                   const double& v, const SPAposition& pos, const SPAunit_vector& normal) override;
    int null_node_id() override;
    void end_global_mesh_output(ENTITY* entity) override;
    void check_applicable_refinement(FACE* face, logical& use, REFINEMENT*& out) override;

    void set_output_file(FILE* file);
    // The export's placement of the points (none: as they are) and its local
    // origin: at the first node of the export the translation line and the
    // export's header lines are written, later points relative to it.
    void setExportTransform(const SPAtransf* transform) { exportTransform = transform; }
    void setLocalOrigin(bool on, std::function<void(FILE*)> headerLines);
    // Writes the point (x s, z s, -y s): the model's z becomes VRML's y.
    void addnode(int id, const SPAposition& pos);

private:
    const SPAtransf* exportTransform = nullptr;
    bool localOrigin = false;
    bool originWritten = false;
    SPAposition origin;
    std::function<void(FILE*)> headerLines;
};
