#pragma once
// A point-in-solid classifier made once for a body and asked for many points:
// the body is faceted when the classifier is made (api_make_solid_classifier)
// and its facets are sorted into grids, so that each question looks at the
// few facets near the point and along its ray only. The answers are those of
// api_point_in_body for the same body, as long as the body is not changed.

#include "ACIS_OBJECT.h"
#include "Logical.h"
#include "Queries.h"
#include "SPAbox.h"
#include "outcome.h"

#include <memory>
#include <vector>

class BODY;
class EDGE;
class FACE;

class solid_classifier : public ACIS_OBJECT {
public:
    solid_classifier();
    ~solid_classifier();
    solid_classifier(const solid_classifier&) = delete;
    solid_classifier& operator=(const solid_classifier&) = delete;

    // Body coordinates (the body's transform is not applied), as api_point_in_body.
    point_containment classify(const SPAposition& p, logical use_boxes = TRUE) const;
    // The body's box in its own coordinates (empty before a successful make).
    const SPAbox& box() const { return box_; }
    int facet_count() const { return static_cast<int>(tri_face_.size()); }
    // The facets classified against: nodes, and three node indexes per facet.
    const std::vector<SPAposition>& facet_nodes() const { return nodes_; }
    const std::vector<int>& facet_triangles() const { return tris_; }
    bool is_ready() const { return ready_; }

    // The facet grids (internal).
    struct grid;

private:
    friend outcome api_make_solid_classifier(BODY* body, solid_classifier& out);
    void build(BODY* body);
    const grid& ray_grid(int ray) const;
    bool on_facet(const SPAposition& p) const;
    bool on_edges(const SPAposition& p) const;

    bool ready_ = false;
    bool sheet_ = false;
    SPAbox box_;
    double facet_tolerance_ = 0;
    std::vector<SPAposition> nodes_;
    std::vector<int> tris_;
    std::vector<FACE*> tri_face_;
    std::vector<EDGE*> edges_;
    // Each edge's box, widened by the edge tolerance: most points skip the edge test.
    std::vector<SPAbox> edge_boxes_;
    std::unique_ptr<grid> boundary_grid_;
    // One grid per parity ray, made when that ray is first needed.
    mutable std::vector<std::unique_ptr<grid>> ray_grids_;
};

// Facets the body and prepares out for it (out is emptied first). Null gives 1001.
outcome api_make_solid_classifier(BODY* body, solid_classifier& out);
