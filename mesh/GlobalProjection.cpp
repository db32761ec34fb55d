// Projection of the data points onto the optimiser's mesh, and the fit of
// every vertex position to the projected points by sparse least squares.

#include "mesh/FaceGrid.h"
#include "mesh/NormalisingBox.h"
#include "mesh/OptiMesh.h"
#include "mesh/SparseSolver.h"
#include "mesh/WZThread.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <new>

// ---- data points -----------------------------------------------------------------

namespace {

double squared(const Vector& v) { return v * v; }

Vector weighted(const double w[3], const Vector& p0, const Vector& p1, const Vector& p2)
{
    return w[0] * p0 + w[1] * p1 + w[2] * p2;
}

// Solves the 2 x 2 normal equations for the foot of the perpendicular on the triangle's plane.
// With p0 = (0,0,0), a = (2,0,0), b = (1,1,0) the frame is aa 4, ab 2, den 1; the point (1,0.5,0)
// gives s 2, t 1.5, hence gamma 0.5, beta 0.25 and weights (0.25, 0.25, 0.5). A zero den, as for
// collinear corners, has no unique solution, so the centroid stands in. Weights may be negative
// when the foot lies outside.
void fromFrame(const Vector& point, const Vector& p0, const Vector& a, const Vector& b, double aa, double ab,
               double den, double out[3])
{
    if (den == 0.0) {
        out[0] = out[1] = out[2] = 1.0 / 3.0;
        return;
    }
    const Vector w = point - p0;
    const double s = a * w;
    const double t = b * w;
    const double gamma = (t - (ab / aa) * s) / den;
    const double beta = (s - gamma * ab) / aa;
    out[0] = 1.0 - beta - gamma;
    out[1] = beta;
    out[2] = gamma;
}

}  // namespace

// A zero-length edge gets squared length 1, which avoids dividing by zero and leaves its weight at
// 0, because its dot products vanish as well. The frame goes stale as soon as a corner moves;
// GlobalProject therefore renews it for each face before any point is tested.
void OptiFace::computeFrame()
{
    const Vector p0 = firstCorner()->position;
    frame.a = secondCorner()->position - p0;
    frame.b = thirdCorner()->position - p0;
    frame.aa = frame.a * frame.a;
    frame.bb = frame.b * frame.b;
    if (frame.aa == 0.0)
        frame.aa = 1.0;
    if (frame.bb == 0.0)
        frame.bb = 1.0;
    frame.ab = frame.a * frame.b;
    frame.denominator = frame.bb - frame.ab * frame.ab / frame.aa;
}

void DataPoint::barycentricOnFace(const OptiFace* face, double out[3]) const
{
    const OptiProjectionFrame& f = face->frame;
    fromFrame(position, face->firstCorner()->position, f.a, f.b, f.aa, f.ab, f.denominator, out);
}

// Same weights for loose corner positions without a stored frame; the frame is built in the
// point's own fields and overwrites what they held.
void DataPoint::barycentricOnTriangle(const Vector& p0, const Vector& p1, const Vector& p2, double out[3])
{
    edgeA = p1 - p0;
    edgeB = p2 - p0;
    aa = edgeA * edgeA;
    bb = edgeB * edgeB;
    if (aa == 0.0)
        aa = 1.0;
    if (bb == 0.0)
        bb = 1.0;
    ab = edgeA * edgeB;
    denominator = bb - ab * ab / aa;
    fromFrame(position, p0, edgeA, edgeB, aa, ab, denominator, out);
}

void DataPoint::clampToTriangle(double w[3], const Vector& p0, const Vector& p1, const Vector& p2)
{
    // The tests read the weights as they came in; the corners found on the
    // way compete by distance, an inner edge point ends the clamp.
    const double alpha = w[0], beta = w[1], gamma = w[2];
    double best = 1e30;
    auto edge = [&](const Vector& from, const Vector& to, int i, int j) {
        const Vector s = to - from;
        const double u = s * (position - from);
        const double ss = s * s;
        auto corner = [&](const Vector& c, int k) {
            const double d = squared(position - c);
            if (d < best) {
                best = d;
                w[0] = w[1] = w[2] = 0.0;
                w[k] = 1.0;
            }
        };
        if (u <= 0.0) {
            corner(from, i);
            return false;
        }
        if (u >= ss) {
            corner(to, j);
            return false;
        }
        const double f = u / ss;
        w[0] = w[1] = w[2] = 0.0;
        w[i] = 1.0 - f;
        w[j] = f;
        edgeFraction = f;
        return true;
    };
    // A negative weight means the foot lies beyond the edge opposite that corner, so only those
    // edges are tried. For corners (0,0), (1,0), (0,1) and the point (0.25,-1) the weights are
    // (1.75, 0.25, -1): gamma selects edge p0-p1, u / ss is 0.25 and the result is (0.75, 0.25,
    // 0). Weights without a negative entry stay as they are.
    if (gamma < 0.0 && edge(p0, p1, 0, 1))
        return;
    if (alpha < 0.0 && edge(p1, p2, 1, 2))
        return;
    if (beta < 0.0)
        edge(p2, p0, 2, 0);
}

// The squared distance to the triangle's bounding box never exceeds that to the triangle, so
// reaching current rules the triangle out cheaply. For a box 0..1 on each axis, the point (3, 0.5,
// 2) has 4 + 0 + 1 = 5; with current 4 the loop already ends on the first axis.
bool DataPoint::boxMayBeCloser(double current, const Vector& p0, const Vector& p1, const Vector& p2) const
{
    const double p[3] = {position.x, position.y, position.z};
    const double c[3][3] = {{p0.x, p0.y, p0.z}, {p1.x, p1.y, p1.z}, {p2.x, p2.y, p2.z}};
    double h = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double lo = std::min({c[0][a], c[1][a], c[2][a]});
        const double hi = std::max({c[0][a], c[1][a], c[2][a]});
        const double d = p[a] < lo ? lo - p[a] : p[a] > hi ? p[a] - hi
                                                           : 0.0;
        h += d * d;
        if (h >= current)
            return false;
    }
    return true;
}

// Keeps both directions of the link in step: the point names its face and the face lists the
// point's index, so a point sits in one face's list at a time. Staying on the same face leaves the
// list alone, and a null face just detaches the point. The weights are left for the caller to set.
void DataPoint::setClosest(OptiFace* face, double d2)
{
    closestSquaredDistance = d2;
    if (closestFace) {
        if (face && closestFace->id == face->id) {
            closestFace = face;
            return;
        }
        closestFace->removePoint(index);
    }
    if (face)
        face->addPoint(index);
    closestFace = face;
}

void DataPoint::testFace(OptiFace* face)
{
    const Vector& p0 = face->firstCorner()->position;
    const Vector& p1 = face->secondCorner()->position;
    const Vector& p2 = face->thirdCorner()->position;
    const double current = closestSquaredDistance;
    if (!boxMayBeCloser(current, p0, p1, p2))
        return;
    double w[3];
    barycentricOnFace(face, w);
    double d2 = squared(position - weighted(w, p0, p1, p2));
    // The unclamped foot is the nearest point of the whole plane, so clamping could only increase
    // d2 and is skipped when this is not nearer already. The negated test also drops a NaN
    // distance, and on a tie the earlier face stays.
    if (!(d2 < current))
        return;
    if (!(w[0] >= 0.0 && w[1] >= 0.0 && w[2] >= 0.0)) {
        clampToTriangle(w, p0, p1, p2);
        d2 = squared(position - weighted(w, p0, p1, p2));
        if (!(d2 < current))
            return;
    }
    setClosest(face, d2);
    std::copy(w, w + 3, barycentric);
}

// ---- the mesh ----------------------------------------------------------------------

NormalisingBox OptiMesh::boundingBox() const
{
    // Starts inverted so that the first vertex sets both corners.
    Vector lo(1e30, 1e30, 1e30), hi(-1e30, -1e30, -1e30);
    for (const auto& [id, v] : vertices_) {
        lo = Vector(std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z));
        hi = Vector(std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z));
    }
    return NormalisingBox(lo, hi);
}

void OptiMesh::normalise(const NormalisingBox& box)
{
    for (auto& [id, v] : vertices_)
        v.position = box.normalise(v.position);
}

void OptiMesh::restore(const NormalisingBox& box)
{
    for (auto& [id, v] : vertices_)
        v.position = box.restore(v.position);
}

void OptiMesh::GlobalProject(std::vector<DataPoint>& data, const NormalisingBox& box)
{
    if (faces_.empty())
        return;
    // Cells shrink with the face count: 10000 faces give a cell size of 0.01.
    FaceGrid grid(box.minimum, box.maximum, 1.0 / std::sqrt(static_cast<double>(faces_.size())));
    for (auto& [id, f] : faces_) {
        f.computeFrame();
        grid.insert(&f);
    }
    for (DataPoint& p : data) {
        // The vertices may have moved since the point found its face: its
        // distance to that face is measured again, so a stale, too small
        // distance cannot hide a face that is now nearer.
        if (p.closestFace) {
            OptiFace* own = p.closestFace;
            p.closestSquaredDistance = 1e30;
            p.testFace(own);
        }
        grid.findClosest(p);
    }
}

// Builds the least-squares system that improveVertexPositions solves, with one column per vertex.
// Row i says that the weighted corners of point i's face meet the point; each edge adds a row
// pulling its two ends together. 1000 points and 300 edges make 1300 rows and at most 3600
// entries. The solution vectors start at the present positions, which gives the solver a starting
// guess.
void OptiMesh::vertexFitProblem(const std::vector<DataPoint>& data, double kappa, VertexFitProblem& out) const
{
    const std::size_t n = data.size();
    const std::size_t vCount = vertices_.size();
    const std::size_t eCount = edges_.size();
    std::vector<std::int32_t> columnOf;
    try {
        out.entries.clear();
        out.entries.reserve(3 * n + 2 * eCount);
        for (int a = 0; a < 3; ++a) {
            out.solution[a].assign(vCount, 0.0);
            out.rhs[a].assign(n + eCount, 0.0);
        }
        // Vertex ids may have gaps, so the table spans up to the largest id, which an ordered map
        // holds last: ids 0, 2, 5 need 6 slots and get columns 0, 1, 2.
        columnOf.assign(vertices_.empty() ? 1 : static_cast<std::size_t>(vertices_.rbegin()->first) + 1, -1);
    } catch (const std::bad_alloc&) {
        std::cerr << "void OptiMesh::improveVertexPositions() : Failed to allocate the memory required for CG "
                     "minimisation"
                  << std::endl;
        throw;
    }

    std::int32_t column = 0;
    for (const auto& [id, v] : vertices_) {
        const std::size_t c = static_cast<std::size_t>(column);
        columnOf[static_cast<std::size_t>(id)] = column++;
        out.solution[0][c] = v.position.x;
        out.solution[1][c] = v.position.y;
        out.solution[2][c] = v.position.z;
    }
    auto columnFor = [&](const OptiVertex* v) -> std::int32_t {
        const std::int32_t c = v && v->id >= 0 && static_cast<std::size_t>(v->id) < columnOf.size()
                                   ? columnOf[static_cast<std::size_t>(v->id)]
                                   : -1;
        if (c < 0)
            std::cerr << "Error: Failed to find vertex " << (v ? v->id : -1) << " in the vertex/ID map" << std::endl;
        return c;
    };

    std::int32_t row = 0;
    for (const DataPoint& p : data) {
        // A point without a face (the projection found none) gets an empty
        // row: it neither pulls a vertex nor disturbs the others.
        if (p.closestFace) {
            const std::size_t r = static_cast<std::size_t>(row);
            out.rhs[0][r] = p.position.x;
            out.rhs[1][r] = p.position.y;
            out.rhs[2][r] = p.position.z;
            const OptiVertex* corners[3] = {p.closestFace->firstCorner(), p.closestFace->secondCorner(),
                                            p.closestFace->thirdCorner()};
            for (int k = 0; k < 3; ++k) {
                const std::int32_t c = columnFor(corners[k]);
                if (c >= 0)
                    out.entries.push_back({row, c, p.barycentric[k]});
            }
        }
        // Advances for a point without a face too, so that point i stays at row i and the edge
        // rows start at data.size().
        ++row;
    }
    // Least squares squares each row, so a factor of sqrt(kappa) weights the squared edge length
    // by kappa: 0.04 gives entries of 0.2 and -0.2. The right-hand side of these rows keeps the 0
    // it was assigned above.
    const double root = std::sqrt(std::max(0.0, kappa));
    for (const auto& [id, e] : edges_) {
        const std::int32_t c1 = columnFor(e.firstVertex);
        const std::int32_t c2 = columnFor(e.secondVertex);
        if (c1 >= 0)
            out.entries.push_back({row, c1, root});
        if (c2 >= 0)
            out.entries.push_back({row, c2, -root});
        ++row;
    }
    out.rows = row;
    out.columns = static_cast<std::int32_t>(vCount);
}

// The weights in data must come from a projection onto the present faces, as localFit arranges.
// Each thread reads the shared entries and writes its own solution vector. An axis whose thread
// does not start keeps its initial solution, so that coordinate stays unchanged.
void OptiMesh::improveVertexPositions(std::vector<DataPoint>& data, double kappa)
{
    VertexFitProblem problem;
    vertexFitProblem(data, kappa, problem);

    // The three axes share the entries and are solved side by side.
    CGNEProblem axes[3];
    WZThread threads[3];
    bool started[3] = {false, false, false};
    for (int a = 0; a < 3; ++a) {
        CGNEProblem& pr = axes[a];
        pr.matrix = problem.entries.data();
        pr.rhs = problem.rhs[a].data();
        pr.solution = problem.solution[a].data();
        pr.entryCount = static_cast<std::int32_t>(problem.entries.size());
        pr.rowCount = problem.rows;
        pr.columnCount = problem.columns;
        pr.tolerance = 1e-5;
        pr.iterationLimit = 200;
        threads[a].setFunctor(new CGNESolverSparse);
    }
    for (int a = 0; a < 3; ++a) {
        started[a] = threads[a].start(&axes[a]) == 0;
        if (!started[a])
            std::cout << "Error starting thread " << a << std::endl;
    }
    // The threads work on arrays owned by problem and axes, so they must end before the results
    // are read and before these locals go out of scope.
    for (int a = 0; a < 3; ++a)
        if (started[a])
            threads[a].wait(-1);

    // Walks the vertices in the same order in which vertexFitProblem numbered the columns; no
    // vertex may be added or removed in between.
    std::size_t c = 0;
    for (auto& [id, v] : vertices_) {
        v.position = Vector(problem.solution[0][c], problem.solution[1][c], problem.solution[2][c]);
        ++c;
    }
    changed = 1;
}

// Alternates the two halves of the fit: project with the vertices fixed, then move the vertices
// with the projections fixed. The last step is a move, so the distances and weights left in data
// describe the positions before it.
void OptiMesh::localFit(std::vector<DataPoint>& data, double kappa, int rounds)
{
    for (int r = 0; r < rounds; ++r) {
        GlobalProject(data, boundingBox());
        improveVertexPositions(data, kappa);
    }
    changed = 1;
}
