/*
 * Answers whether a point is inside, outside or on the boundary of a body by testing it against
 * the body's facets. api_make_solid_classifier empties the object and has build fill the facet
 * arrays, the edge boxes and the boundary grid; the grids across the parity rays are made later by
 * ray_grid, on first use. classify then runs from cheap to dear: the body's box, facets and edges
 * near the point, and at last the parity of facet crossings along a ray. Both kinds of grid go
 * through fill_grid and are read through at, so the two must number their cells alike.
 */
#include "SolidClassifier.h"

#include "ApiBracket.h"
#include "ContainmentInternal.h"
#include "ENTITY_LIST.h"
#include "ErrorTables.h"
#include "KernelBuild.h"

#include <algorithm>
#include <cmath>

using namespace kernel_containment;

// A uniform grid over two or three coordinates (the dot products of a point
// with the grid's axes); each cell lists the facets whose widened box meets it,
// in facet order, packed into one array.
struct solid_classifier::grid {
    int dims = 3;
    SPAvector axis[3];
    double lo[3] = {0, 0, 0};
    double hi[3] = {0, 0, 0};
    // Cells per unit of length along each axis: multiplied by a distance from lo, it gives a cell
    // number.
    double inv[3] = {1, 1, 1};
    int n[3] = {1, 1, 1};
    // Cell c owns items[start[c]] up to but not including items[start[c + 1]], so start holds one
    // entry more than there are cells.
    std::vector<int> start;
    std::vector<int> items;

    double coordinate(const SPAposition& p, int i) const
    {
        return p.x() * axis[i].x() + p.y() * axis[i].y() + p.z() * axis[i].z();
    }
    // Clamps to the first and last cell, because a coordinate equal to hi would otherwise fall one
    // past the end. With lo 0, hi 10 and 5 cells, inv is 0.5: c = 10 gives 5 and is brought back
    // to 4.
    int index(double c, int i) const
    {
        const double f = std::floor((c - lo[i]) * inv[i]);
        if (f < 0)
            return 0;
        if (f >= n[i])
            return n[i] - 1;
        return static_cast<int>(f);
    }
    // The facets listed for p's cell; an empty range outside the grid.
    std::pair<const int*, const int*> at(const SPAposition& p) const
    {
        // Works from the last axis down, so that axis 0 varies fastest, as in fill_grid's visit.
        // With n = {4, 3} and indexes 2 and 1, cell becomes 1 and then 1 * 4 + 2 = 6.
        int cell = 0;
        for (int i = dims - 1; i >= 0; --i) {
            const double c = coordinate(p, i);
            // Both ends count as inside. Written as a negation so that a NaN coordinate is turned
            // away too, before it could be cast to a cell number.
            if (!(c >= lo[i] && c <= hi[i]))
                return {nullptr, nullptr};
            cell = cell * n[i] + index(c, i);
        }
        return {items.data() + start[static_cast<std::size_t>(cell)],
                items.data() + start[static_cast<std::size_t>(cell) + 1]};
    }
};

namespace {

// Cells per facet aimed at, and a bound on the cells of one grid.
constexpr double cellsPerFacet = 2.0;
// These two limit the number of cells aimed at; the count made can be higher, since fill_grid
// rounds each axis up.
constexpr double minCells = 4096;
constexpr double maxCells = 1 << 21;

// A facet's extent in the grid's own coordinates, already widened. Only the first dims entries are
// read.
struct facet_span {
    double lo[3];
    double hi[3];
};

// Lays the grid over the spans (one per facet) and sorts the facets into its cells.
void fill_grid(solid_classifier::grid& g, const std::vector<facet_span>& spans);

}  // namespace

solid_classifier::solid_classifier() = default;
solid_classifier::~solid_classifier() = default;

namespace {

// Needs g.dims set beforehand. The axes are not used here, because the spans are already measured
// along them.
void fill_grid(solid_classifier::grid& g, const std::vector<facet_span>& spans)
{
    for (int i = 0; i < g.dims; ++i) {
        g.lo[i] = 1e300;
        g.hi[i] = -1e300;
    }
    for (const facet_span& s : spans)
        for (int i = 0; i < g.dims; ++i) {
            g.lo[i] = std::min(g.lo[i], s.lo[i]);
            g.hi[i] = std::max(g.hi[i], s.hi[i]);
        }
    // With lo above hi, at() rejects every point, so the cell arrays are not consulted for an
    // empty grid.
    if (spans.empty()) {
        for (int i = 0; i < g.dims; ++i)
            g.lo[i] = 1, g.hi[i] = 0;  // nothing is inside
        g.start.assign(2, 0);
        return;
    }
    double extent[3] = {0, 0, 0};
    double largest = 0;
    for (int i = 0; i < g.dims; ++i) {
        extent[i] = g.hi[i] - g.lo[i];
        largest = std::max(largest, extent[i]);
    }
    if (largest <= 0)
        largest = 1;
    double measure = 1;
    for (int i = 0; i < g.dims; ++i) {
        // A flat set of facets has no extent along one axis, which would make measure zero and inv
        // infinite. Each axis therefore gets at least a thousandth of the largest: 10 by 10 by 0
        // is treated as 10 by 10 by 0.01.
        extent[i] = std::max(extent[i], largest * 1e-3);
        measure *= extent[i];
    }
    const double wanted = std::min(maxCells, std::max(minCells, cellsPerFacet * static_cast<double>(spans.size())));
    // The edge of a cube (a square in two dimensions) that would split the measure into the wanted
    // number of cells. For 10 by 10 by 0.01 and 4096 cells it is 0.0625, which gives about 160 by
    // 160 by 1.
    const double cell = std::pow(measure / wanted, 1.0 / g.dims);
    std::size_t total = 1;
    for (int i = 0; i < g.dims; ++i) {
        g.n[i] = static_cast<int>(std::clamp(std::ceil(extent[i] / cell), 1.0, 4096.0));
        g.inv[i] = g.n[i] / extent[i];
        total *= static_cast<std::size_t>(g.n[i]);
    }
    // Two passes: count per cell, then place, so that the cells share one array.
    g.start.assign(total + 1, 0);
    // Calls f for each cell that the span overlaps. Counting and placing both go through it, so
    // they agree on the cells. An axis beyond dims keeps the range 0 to 0, and its loop runs once.
    auto visit = [&](const facet_span& s, auto&& f) {
        int a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        for (int i = 0; i < g.dims; ++i) {
            a[i] = g.index(s.lo[i], i);
            b[i] = g.index(s.hi[i], i);
        }
        for (int z = a[2]; z <= b[2]; ++z)
            for (int y = a[1]; y <= b[1]; ++y)
                for (int x = a[0]; x <= b[0]; ++x)
                    f(static_cast<std::size_t>((z * g.n[1] + y) * g.n[0] + x));
    };
    // Each count is stored one slot up, so the running sum below turns start[c] into the first
    // item of cell c. Counts of 2, 0 and 3 end as 0, 2, 2, 5.
    for (const facet_span& s : spans)
        visit(s, [&](std::size_t cell) { ++g.start[cell + 1]; });
    for (std::size_t c = 0; c < total; ++c)
        g.start[c + 1] += g.start[c];
    g.items.resize(static_cast<std::size_t>(g.start[total]));
    // A write position per cell, kept apart so that start survives the placing. Facets are placed
    // by rising number, which gives each cell its facet order.
    std::vector<int> fill(g.start.begin(), g.start.end() - 1);
    for (std::size_t t = 0; t < spans.size(); ++t)
        visit(spans[t], [&](std::size_t cell) { g.items[static_cast<std::size_t>(fill[cell]++)] = static_cast<int>(t); });
}

}  // namespace

void solid_classifier::build(BODY* body)
{
    // A body with an empty box counts as ready but gets no boundary grid; classify must therefore
    // test the box before it calls on_facet.
    box_ = get_body_box(body);
    ready_ = true;
    if (box_.empty())
        return;
    const REFINEMENT ref = containment_refinement(box_);
    kernel_build::facet_buffers fb;
    kernel_build::facet_to_buffers(body, ref, fb);
    nodes_ = std::move(fb.nodes);
    tris_ = std::move(fb.tris);
    tri_face_ = std::move(fb.tri_face);
    // A point on the true surface can lie off the flat facet by the faceting's deviation, so the
    // facet test allows for more than that. on_facet makes up for the slack by measuring to the
    // surface itself.
    facet_tolerance_ = 2 * ref.get_surface_deviation() + SPAresabs;
    ENTITY_LIST edges;
    check_outcome(api_get_edges(body, edges));
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        SPAbox b;
        check_outcome(api_get_entity_box(e, b));
        const SPAvector widen(4 * SPAresabs, 4 * SPAresabs, 4 * SPAresabs);
        edges_.push_back(e);
        // An empty box is kept empty, not widened: on_edges reads it as having no box to skip by
        // and tests that edge in full.
        edge_boxes_.push_back(b.empty() ? b : SPAbox(b.low() - widen, b.high() + widen));
    }
    sheet_ = is_sheet(body);

    // Facets near enough a point to hold it on the boundary lie in its cell:
    // each facet's box is widened by the boundary tolerance (and a hair for rounding).
    boundary_grid_ = std::make_unique<grid>();
    boundary_grid_->dims = 3;
    boundary_grid_->axis[0] = SPAvector(1, 0, 0);
    boundary_grid_->axis[1] = SPAvector(0, 1, 0);
    boundary_grid_->axis[2] = SPAvector(0, 0, 1);
    const double widen = facet_tolerance_ * (1 + 1e-6) + 1e-12;
    std::vector<facet_span> spans(tri_face_.size());
    for (std::size_t t = 0; t < spans.size(); ++t) {
        for (int i = 0; i < 3; ++i) {
            spans[t].lo[i] = 1e300;
            spans[t].hi[i] = -1e300;
        }
        for (int k = 0; k < 3; ++k) {
            const SPAposition& q = nodes_[static_cast<std::size_t>(tris_[3 * t + static_cast<std::size_t>(k)])];
            for (int i = 0; i < 3; ++i) {
                spans[t].lo[i] = std::min(spans[t].lo[i], q.coordinate(i) - widen);
                spans[t].hi[i] = std::max(spans[t].hi[i], q.coordinate(i) + widen);
            }
        }
    }
    fill_grid(*boundary_grid_, spans);
    // The slots start null, and ray_grid takes null to mean not made yet.
    ray_grids_.resize(containment_ray_count);
}

// Fills the slot from a const method through the mutable vector, so a call to classify can change
// the object. The reference stays good until the next make clears the grids.
const solid_classifier::grid& solid_classifier::ray_grid(int ray) const
{
    std::unique_ptr<grid>& slot = ray_grids_[static_cast<std::size_t>(ray)];
    if (slot)
        return *slot;
    // A ray from p along d meets a facet only where p's projection across d
    // falls in the facet's projection: a two-coordinate grid across the ray.
    slot = std::make_unique<grid>();
    grid& g = *slot;
    const SPAvector& d = containment_rays[ray];
    // Picks a coordinate axis well away from d, since the cross product of nearly parallel vectors
    // has no usable direction. For d along x it takes y.
    const SPAvector across = std::fabs(d.x()) < 0.9 ? SPAvector(1, 0, 0) : SPAvector(0, 1, 0);
    g.dims = 2;
    g.axis[0] = normalise(d * across);
    g.axis[1] = d * g.axis[0];
    g.axis[2] = d;
    std::vector<facet_span> spans(tri_face_.size());
    for (std::size_t t = 0; t < spans.size(); ++t) {
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (int k = 0; k < 3; ++k) {
            const SPAposition& q = nodes_[static_cast<std::size_t>(tris_[3 * t + static_cast<std::size_t>(k)])];
            for (int i = 0; i < 2; ++i) {
                const double c = g.coordinate(q, i);
                lo[i] = std::min(lo[i], c);
                hi[i] = std::max(hi[i], c);
            }
        }
        // The crossing test keeps hits a hair outside the facet; so does the grid.
        const double widen = 1e-6 * std::max(hi[0] - lo[0], hi[1] - lo[1]) + 1e-9;
        for (int i = 0; i < 2; ++i) {
            spans[t].lo[i] = lo[i] - widen;
            spans[t].hi[i] = hi[i] + widen;
        }
        // The grid has two dimensions, so this entry is not read.
        spans[t].lo[2] = spans[t].hi[2] = 0;
    }
    fill_grid(g, spans);
    return g;
}

// A facet must be near and its face's true surface must pass within SPAresabs of p. The facet
// alone is too coarse, and the surface alone may run on beyond the face.
bool solid_classifier::on_facet(const SPAposition& p) const
{
    const auto [first, last] = boundary_grid_->at(p);
    for (const int* it = first; it != last; ++it) {
        const std::size_t t = static_cast<std::size_t>(*it);
        const SPAposition& a = nodes_[static_cast<std::size_t>(tris_[3 * t])];
        const SPAposition& b = nodes_[static_cast<std::size_t>(tris_[3 * t + 1])];
        const SPAposition& c = nodes_[static_cast<std::size_t>(tris_[3 * t + 2])];
        if (point_triangle_distance(p, a, b, c) <= facet_tolerance_ &&
            surface_distance(tri_face_[t]->geometry(), p) <= SPAresabs)
            return true;
    }
    return false;
}

bool solid_classifier::on_edges(const SPAposition& p) const
{
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        const SPAbox& b = edge_boxes_[i];
        if (!b.empty() && !(b >> p))
            continue;
        if (on_edge(p, edges_[i]))
            return true;
    }
    return false;
}

// The boundary is settled before any ray is cast, because crossings counted from a point lying on
// a facet would not tell a side.
point_containment solid_classifier::classify(const SPAposition& p, logical use_boxes) const
{
    if (!ready_)
        return point_unknown;
    if (box_.empty())
        return point_outside;
    if (use_boxes && !(box_ >> p))
        return point_outside;
    if (on_facet(p) || on_edges(p))
        return point_boundary;
    // A sheet encloses nothing, so a point off its faces and edges is outside, and parity has no
    // meaning for it.
    if (sheet_)
        return point_outside;
    // One grazing facet makes the whole count doubtful, so the ray is given up and the next one
    // tried. Only when all of them graze is the answer unknown.
    for (int r = 0; r < containment_ray_count; ++r) {
        const grid& g = ray_grid(r);
        const SPAvector& d = containment_rays[r];
        int hits = 0;
        bool grazing = false;
        // The cell holds facets around the whole line through p, on both sides of it. A point
        // outside the grid gets an empty range, no hits, and so counts as outside.
        const auto [first, last] = g.at(p);
        for (const int* it = first; it != last && !grazing; ++it) {
            const std::size_t t = static_cast<std::size_t>(*it);
            const ray_crossing crossing =
                ray_triangle(p, d, nodes_[static_cast<std::size_t>(tris_[3 * t])],
                             nodes_[static_cast<std::size_t>(tris_[3 * t + 1])],
                             nodes_[static_cast<std::size_t>(tris_[3 * t + 2])]);
            if (crossing == ray_crossing::grazing)
                grazing = true;
            else if (crossing == ray_crossing::hit)
                ++hits;
        }
        // Each crossing changes sides: 3 hits mean that p is inside, 0 or 2 that it is outside.
        if (!grazing)
            return hits % 2 ? point_inside : point_outside;
    }
    return point_unknown;
}

outcome api_make_solid_classifier(BODY* body, solid_classifier& out)
{
    // Emptied ahead of the bracket, so that a refused argument also leaves no answers from an
    // earlier body behind.
    out.ready_ = false;
    out.sheet_ = false;
    out.box_ = SPAbox();
    out.nodes_.clear();
    out.tris_.clear();
    out.tri_face_.clear();
    out.edges_.clear();
    out.edge_boxes_.clear();
    out.boundary_grid_.reset();
    out.ray_grids_.clear();
    API_BEGIN
    kernel_check_fail("api_make_solid_classifier");
    if (!body)
        sys_error(kernel_errors::NULL_ENTITY);
    if (!is_BODY(body))
        sys_error(kernel_errors::WRONG_TYPE);
    out.build(body);
    API_END
    if (!result.ok()) {
        // build sets ready_ before its work is done, so an error part-way must take it back;
        // classify then answers point_unknown.
        out.ready_ = false;
        out.boundary_grid_.reset();
    }
    return result;
}
