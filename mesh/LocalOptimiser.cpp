/*
 * Improves a mesh by local edge operations, weighing the points' squared distances and the edge
 * springs against a charge for mesh size. LocalOptimiser::run draws edges at random from a
 * candidate set and tries to collapse, swap or split each. Every attempt builds a star, the ring
 * of vertices around one movable centre plus the points of the faces it covers, and asks it for
 * the best centre and the resulting energy before the mesh is touched. An accepted change edits
 * the mesh, moves the centre, hands the points to the new faces and puts the surrounding edges
 * back among the candidates.
 */
#include "mesh/LocalOptimiser.h"

#include "scan/support/RandomUnit.h"

#include <algorithm>
#include <cmath>

namespace {

// Used by folds: -0.5 is refused after 0.2 but accepted after -0.6, because it improves a bad
// spot, and -0.2 passes whatever came before.
constexpr double kFoldBound = -1.0 / 3.0;

bool same(const OptiVertex* a, const OptiVertex* b) { return a && b && a->id == b->id; }

double squared(const Vector& v) { return v * v; }

// Refused: the new worst dihedral cosine folds past the bound and is worse
// than it was.
bool folds(double quality, double before) { return quality < kFoldBound && quality < before; }

// Concatenates without looking for repeats, so callers must pass each face once; a point counted
// twice would weigh double in the energy.
void appendUnique(std::vector<std::int32_t>& points, const OptiFace* f)
{
    if (!f)
        return;
    points.insert(points.end(), f->points.begin(), f->points.end());
}

}  // namespace

// ---- stars -----------------------------------------------------------------------

VertexStar::VertexStar(std::vector<DataPoint>& data, OptiVertex* v) : centre(v), data_(&data)
{
    v->neighbours(ring);
    // A full ring repeats its first vertex at the end, so n + 1 entries always describe n
    // triangles, whether the ring is closed or open.
    closed = ring.size() >= 2 && same(ring.front(), ring.back());
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        appendPoints(v->faceWith(ring[i], ring[i + 1]));
}

void VertexStar::appendRing(OptiVertex* v)
{
    ring.push_back(v);
    prepared_ = false;
    closed = ring.size() >= 2 && same(ring.front(), ring.back());
}

// Looks for a and b as neighbours in either order, as the ring's direction is not known to the
// caller. The new vertex goes between them, so the ends of the ring and closed stay valid; without
// such a pair nothing changes.
void VertexStar::insertBetween(const OptiVertex* a, const OptiVertex* b, OptiVertex* v)
{
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        if ((same(ring[i], a) && same(ring[i + 1], b)) || (same(ring[i], b) && same(ring[i + 1], a))) {
            ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(i) + 1, v);
            prepared_ = false;
            return;
        }
}

void VertexStar::appendPoints(const OptiFace* f)
{
    appendUnique(points, f);
}

double VertexStar::minDihedral(const Vector& c) const
{
    // Starts above any cosine: a ring with no inner vertex returns 3, which folds never refuses.
    double worst = 3.0;
    for (std::size_t i = 1; i + 1 < ring.size(); ++i)
        worst = std::min(worst, dihedralCosine(c, ring[i]->position, ring[i - 1]->position, ring[i + 1]->position));
    return worst;
}

// Sums the distances stored in the points, without projecting anew, so it describes the mesh as it
// was at the last assignment.
double VertexStar::distanceEnergy() const
{
    double sum = 0.0;
    for (std::int32_t p : points)
        sum += (*data_)[static_cast<std::size_t>(p)].squaredDistance();
    return sum;
}

double VertexStar::energy(double kappa) const
{
    const double spring = edge ? edge->springEnergy() : centre ? centre->springSum()
                                                               : 0.0;
    return distanceEnergy() + kappa * spring;
}

// Caches one frame per ring triangle, so that testing many points against the same centre costs
// the setup once. The cache is keyed by the centre and the ring size only: ring vertices must not
// move while the star is in use, and a change to the ring has to clear prepared_.
void VertexStar::prepareTriangles(const Vector& c) const
{
    if (prepared_ && preparedFor_.x == c.x && preparedFor_.y == c.y && preparedFor_.z == c.z && triangles_.size() + 1 == ring.size())
        return;
    triangles_.resize(ring.size() > 0 ? ring.size() - 1 : 0);
    for (std::size_t i = 0; i < triangles_.size(); ++i) {
        const Vector& p1 = ring[i]->position;
        const Vector& p2 = ring[i + 1]->position;
        RingTriangle& t = triangles_[i];
        t.a = p1 - c;
        t.b = p2 - c;
        t.aa = t.a * t.a;
        double bb = t.b * t.b;
        if (t.aa == 0.0)
            t.aa = 1.0;
        if (bb == 0.0)
            bb = 1.0;
        t.ab = t.a * t.b;
        t.den = bb - t.ab * t.ab / t.aa;
        t.lo = Vector(std::min({c.x, p1.x, p2.x}), std::min({c.y, p1.y, p2.y}), std::min({c.z, p1.z, p2.z}));
        t.hi = Vector(std::max({c.x, p1.x, p2.x}), std::max({c.y, p1.y, p2.y}), std::max({c.z, p1.z, p2.z}));
    }
    preparedFor_ = c;
    prepared_ = true;
}

// Returns the triangle index i, meaning centre, ring[i], ring[i + 1], with weights in that order,
// or -1 for a ring without triangles. Callers pass the previous point's triangle as start: if it
// is near this point too, the distance is small from the outset and the box test skips most
// others.
int VertexStar::closestRingTriangle(DataPoint& point, const Vector& c, int start, double weights[3],
                                    double& distance) const
{
    const int triangles = static_cast<int>(ring.size()) - 1;
    if (triangles < 1)
        return -1;
    if (start < 0 || start >= triangles)
        start = 0;
    prepareTriangles(c);
    const Vector& x = point.position;
    // The same weights DataPoint::barycentricOnTriangle gives, from the
    // triangle's prepared frame.
    auto project = [&](int i, double w[3], bool& inside) {
        const RingTriangle& t = triangles_[static_cast<std::size_t>(i)];
        if (t.den == 0.0) {
            w[0] = w[1] = w[2] = 1.0 / 3.0;
        } else {
            const Vector d = x - c;
            const double s = t.a * d;
            const double u = t.b * d;
            const double gamma = (u - (t.ab / t.aa) * s) / t.den;
            const double beta = (s - gamma * t.ab) / t.aa;
            w[0] = 1.0 - beta - gamma;
            w[1] = beta;
            w[2] = gamma;
        }
        inside = w[0] >= 0.0 && w[1] >= 0.0 && w[2] >= 0.0;
        const Vector q = c + w[1] * t.a + w[2] * t.b;
        return squared(x - q);
    };
    auto clamped = [&](int i, double w[3]) {
        const Vector& p1 = ring[static_cast<std::size_t>(i)]->position;
        const Vector& p2 = ring[static_cast<std::size_t>(i) + 1]->position;
        point.clampToTriangle(w, c, p1, p2);
        return squared(x - (w[0] * c + w[1] * p1 + w[2] * p2));
    };
    auto boxMayBeCloser = [&](int i, double current) {
        const RingTriangle& t = triangles_[static_cast<std::size_t>(i)];
        double h = 0.0;
        const double px[3] = {x.x, x.y, x.z}, lo[3] = {t.lo.x, t.lo.y, t.lo.z}, hi[3] = {t.hi.x, t.hi.y, t.hi.z};
        for (int k = 0; k < 3; ++k) {
            const double d = px[k] < lo[k] ? lo[k] - px[k] : px[k] > hi[k] ? px[k] - hi[k]
                                                                           : 0.0;
            h += d * d;
            if (h >= current)
                return false;
        }
        return true;
    };

    int best = start;
    bool inside;
    distance = project(start, weights, inside);
    if (!inside)
        distance = clamped(start, weights);
    for (int k = 1; k < triangles; ++k) {
        const int i = (start + k) % triangles;
        if (!boxMayBeCloser(i, distance))
            continue;
        double w[3];
        const double d = project(i, w, inside);
        if (inside) {
            if (d < distance) {
                distance = d;
                best = i;
                std::copy(w, w + 3, weights);
            }
            continue;
        }
        const double dc = clamped(i, w);
        if (dc < distance) {
            distance = dc;
            best = i;
            std::copy(w, w + 3, weights);
        }
    }
    return best;
}

// Alternates between projecting the points onto the star and solving for the centre with the
// weights held fixed. Each axis of the energy is then the quadratic W c^2 - 2 q c + R, smallest at
// c = q / W with value R - W c^2. Two neighbours at x = 0 and 2, kappa 1 and no points give W 2, q
// 2, R 4: the centre goes to 1 and the energy is 2. position is both the starting guess and the
// result.
double VertexStar::optimalPosition(Vector& position, double kappa, int iterations) const
{
    if (ring.empty())
        return 1e30;
    if (iterations < 1)
        return 0.0;
    // Skips the repeated vertex of a closed ring, which would otherwise pull with two springs.
    const std::size_t first = closed ? 1 : 0;
    const double m = static_cast<double>(ring.size() - first);
    Vector S, Q;
    for (std::size_t j = first; j < ring.size(); ++j) {
        const Vector& r = ring[j]->position;
        S = S + kappa * r;
        Q = Q + kappa * Vector(r.x * r.x, r.y * r.y, r.z * r.z);
    }
    double W = 0.0;
    Vector R;
    for (int it = 0; it < iterations; ++it) {
        W = m * kappa;
        Vector q = S;
        R = Q;
        int triangle = 0;
        for (std::int32_t index : points) {
            DataPoint& point = (*data_)[static_cast<std::size_t>(index)];
            double w[3];
            double d;
            triangle = closestRingTriangle(point, position, triangle, w, d);
            if (triangle < 0)
                break;
            // What remains of the point once the two ring corners have taken their share; the
            // centre, scaled by w[0], should match it.
            const Vector p = point.position - w[1] * ring[static_cast<std::size_t>(triangle)]->position - w[2] * ring[static_cast<std::size_t>(triangle) + 1]->position;
            W += w[0] * w[0];
            q = q + w[0] * p;
            R = R + Vector(p.x * p.x, p.y * p.y, p.z * p.z);
        }
        // Nothing pulls on the centre (no spring and no point): it stays.
        if (W > 0.0)
            position = q / W;
    }
    // The maximum with 0 absorbs rounding, which can push the difference of two nearly equal
    // numbers below zero.
    return std::max(0.0, R.x - position.x * position.x * W) + std::max(0.0, R.y - position.y * position.y * W) + std::max(0.0, R.z - position.z * position.z * W);
}

// Run this after the mesh edit and after the centre has its new position: faceWith looks up the
// faces that now exist, and the distances are measured from the moved centre. setClosest also
// takes each point off its former face's list.
void VertexStar::reassignPoints()
{
    if (!centre)
        return;
    int triangle = 0;
    for (std::int32_t index : points) {
        DataPoint& point = (*data_)[static_cast<std::size_t>(index)];
        double w[3];
        double d;
        triangle = closestRingTriangle(point, centre->position, triangle, w, d);
        if (triangle < 0)
            return;
        const OptiVertex* r1 = ring[static_cast<std::size_t>(triangle)];
        const OptiVertex* r2 = ring[static_cast<std::size_t>(triangle) + 1];
        OptiFace* f = centre->faceWith(r1, r2);
        if (!f)
            continue;
        point.setClosest(f, d);
        // The weights follow the face's own corner order.
        const OptiVertex* corners[3] = {f->firstCorner(), f->secondCorner(), f->thirdCorner()};
        for (int k = 0; k < 3; ++k)
            point.barycentric[k] = same(corners[k], centre) ? w[0] : same(corners[k], r1) ? w[1]
                                                                                          : w[2];
    }
}

EdgeStar::EdgeStar(std::vector<DataPoint>& data, OptiEdge* e) : VertexStar(data)
{
    edge = e;
    OptiFan fan;
    e->collapsedFan(fan);
    // The merged fan mixes edges of both ends; the far vertex of each is a neighbour of the vertex
    // the collapse would leave.
    for (const OptiEdge* f : fan) {
        OptiVertex* end = f->hasVertex(e->firstVertex) ? f->otherVertex(e->firstVertex) : f->otherVertex(e->secondVertex);
        appendRing(end);
    }
    // Each face touching either end once: the ends' faces, the edge's own
    // two seen from both sides.
    std::vector<std::int32_t> seen;
    for (const OptiVertex* v : {e->firstVertex, e->secondVertex})
        for (const OptiEdge* f : v->fan)
            for (const OptiFace* face : {f->firstFace, f->secondFace})
                if (face && std::find(seen.begin(), seen.end(), face->id) == seen.end()) {
                    seen.push_back(face->id);
                    appendPoints(face);
                }
}

double EdgeStar::minDihedralOfEnds() const
{
    VertexStar a(*data_, edge->firstVertex);
    VertexStar b(*data_, edge->secondVertex);
    return std::min(a.minDihedralAtCentre(), b.minDihedralAtCentre());
}

// ---- the driver --------------------------------------------------------------------

LocalOptimiser::LocalOptimiser(OptiMesh& mesh, std::vector<DataPoint>& data, double representation, double kappa)
    : mesh_(mesh), data_(data), representation_(representation), kappa_(kappa)
{
    candidates_.reserve(mesh.edgeCount());
    for (const auto& [id, e] : mesh.edges())
        addCandidate(id);
}

bool LocalOptimiser::isCandidate(std::int32_t id) const
{
    return id >= 0 && static_cast<std::size_t>(id) < positionOf_.size() && positionOf_[static_cast<std::size_t>(id)] >= 0;
}

void LocalOptimiser::addCandidate(std::int32_t id)
{
    if (id < 0 || isCandidate(id))
        return;
    // Grows by half as well, so that rising ids do not force a resize each time: 100 slots and id
    // 100 give 151.
    if (static_cast<std::size_t>(id) >= positionOf_.size())
        positionOf_.resize(static_cast<std::size_t>(id) + 1 + positionOf_.size() / 2, -1);
    positionOf_[static_cast<std::size_t>(id)] = static_cast<std::int32_t>(candidates_.size());
    candidates_.push_back(id);
}

void LocalOptimiser::removeCandidate(std::int32_t id)
{
    if (!isCandidate(id))
        return;
    const std::int32_t at = positionOf_[static_cast<std::size_t>(id)];
    const std::int32_t last = candidates_.back();
    // Fills the gap with the last entry to remove in constant time: taking 7 out of {7, 3, 9}
    // leaves {9, 3} with 9 at position 0. The id's own slot is cleared last, which also covers the
    // case where it was the last entry itself.
    candidates_[static_cast<std::size_t>(at)] = last;
    positionOf_[static_cast<std::size_t>(last)] = at;
    candidates_.pop_back();
    positionOf_[static_cast<std::size_t>(id)] = -1;
}

// Queues the edges that meet in v and those opposite it in its faces, since the move of v changed
// the terms on which they were judged.
void LocalOptimiser::addCandidatesAround(OptiVertex* v)
{
    for (const OptiEdge* e : v->fan) {
        addCandidate(e->id);
        for (const OptiFace* f : {e->firstFace, e->secondFace})
            if (f)
                if (const OptiEdge* opposite = f->edgeOpposite(v))
                    addCandidate(opposite->id);
    }
}

// The three attempts share their result codes: 0 done, 1 no gain in energy, 2 the surface would
// fold, 3 the mesh does not allow it.
int LocalOptimiser::tryCollapse(OptiEdge* e, int iterations)
{
    if (!e->canCollapse())
        return 3;
    // An edge whose fans do not merge cannot be collapsed: found out before
    // anything (candidates, points) is changed.
    {
        OptiFan merged;
        if (!e->collapsedFan(merged).first || merged.empty())
            return 3;
    }
    const int boundary = int(e->firstVertex->isBoundary()) + int(e->secondVertex->isBoundary());
    EdgeStar star(data_, e);
    const double beforeQuality = star.minDihedralOfEnds();
    const double before = star.energy(kappa_);

    const Vector p = e->firstVertex->position;
    const Vector q = e->secondVertex->position;
    bool found = false;
    Vector best;
    double bestEnergy = 0.0;
    // Starts from the first end, the middle and the second end, with one round each, because the
    // result depends on where the points first project. Only the best start that does not fold
    // gets the full number of rounds.
    for (int s = 0; s < 3; ++s) {
        Vector x = p + (s / 2.0) * (q - p);
        const double E = star.optimalPosition(x, kappa_, 1);
        const double quality = star.minDihedral(x);
        if (folds(quality, beforeQuality))
            continue;
        if (!found || E < bestEnergy) {
            found = true;
            best = x;
            bestEnergy = E;
        }
    }
    if (!found)
        return 2;
    const double after = star.optimalPosition(best, kappa_, iterations);
    if (folds(star.minDihedral(best), beforeQuality))
        return 2;
    // A collapse earns the representation charge, threefold when both ends are on the boundary.
    // With a charge of 0.03, an energy rising from 0.50 to 0.52 gives delta -0.01 and is accepted;
    // with 0.01 it is refused.
    const double delta = after - before - (boundary == 2 ? 3.0 : 1.0) * representation_;
    // The difference is 0 for a positive delta and twice its size for a negative one, so only a
    // delta below about -2.2e-16 goes on.
    if (std::fabs(std::fabs(delta) - delta) < 4.44e-16)
        return 1;

    // The sides of both faces, e among them, leave the candidates while their ids can still be
    // read from the faces.
    for (const OptiFace* f : {e->firstFace, e->secondFace})
        if (f)
            for (const OptiEdge* side : {f->firstEdge, f->secondEdge, f->thirdEdge})
                removeCandidate(side->id);
    // Frees the points before their faces vanish. The star holds its own copy of the indices, so
    // reassignPoints can still place them.
    for (const OptiFace* f : {e->firstFace, e->secondFace})
        if (f)
            f->releasePoints(data_);
    OptiVertex* v = mesh_.collapseEdge(e);
    if (!v)
        return 3;
    v->position = best;
    // The merged vertex's ring is the star's ring.
    star.setCentre(v);
    star.reassignPoints();
    addCandidatesAround(v);
    mesh_.changed = 1;
    return 0;
}

int LocalOptimiser::trySwap(OptiEdge* e, int iterations)
{
    if (!e->canSwap())
        return 3;
    OptiVertex* p = e->firstVertex;
    OptiVertex* q = e->secondVertex;
    OptiVertex* o1 = e->firstFace->oppositeVertex(e);
    OptiVertex* o2 = e->secondFace->oppositeVertex(e);
    const double before = e->dihedralCosine();
    // Judges the edge o1-o2 that the swap would create, with p and q as the outer corners.
    const double newQuality = dihedralCosine(o1, o2, p, q);
    if (folds(newQuality, before))
        return 2;

    // After the swap o1 and o2 are neighbours, so each one's ring gains the other between p and q,
    // along with the points of the face across the edge. Either may be the vertex that moves.
    VertexStar candidates[2] = {VertexStar(data_, o1), VertexStar(data_, o2)};
    candidates[0].insertBetween(p, q, o2);
    candidates[0].appendPoints(e->secondFace);
    candidates[1].insertBetween(p, q, o1);
    candidates[1].appendPoints(e->firstFace);

    auto evaluate = [&](VertexStar& star, int rounds, Vector& x, double& score, double& qualityBefore) {
        // The edge e lies opposite the centre and is not among its springs, so its own is added:
        // the swap removes it, while E already contains the spring to the new neighbour.
        const double energyBefore = star.energy(kappa_) + kappa_ * e->squaredLength();
        qualityBefore = std::min(star.minDihedralAtCentre(), before);
        x = star.centre->position;
        const double E = star.optimalPosition(x, kappa_, rounds);
        // A swap keeps the mesh size, so it need only beat a hundredth of the charge: with 0.02
        // the energy must fall by more than 0.0002.
        score = 0.01 * representation_ + (E - energyBefore);
        return star.minDihedral(x);
    };
    int kept = -1;
    double bestScore = 0.0;
    for (int c = 0; c < 2; ++c) {
        Vector x;
        double score, qualityBefore;
        const double quality = evaluate(candidates[c], 1, x, score, qualityBefore);
        if (folds(quality, qualityBefore))
            continue;
        if (kept < 0 || score < bestScore) {
            kept = c;
            bestScore = score;
        }
    }
    if (kept < 0)
        return 2;
    VertexStar& star = candidates[kept];
    Vector x;
    // The first pass only ranked the two stars; the winner is evaluated again from its present
    // position with more rounds, and must pass the fold test again.
    double score, qualityBefore;
    const double quality = evaluate(star, iterations, x, score, qualityBefore);
    if (folds(quality, qualityBefore))
        return 2;
    if (score >= 0.0)
        return 1;

    // The swap comes first, because reassignPoints looks up the new faces around the centre.
    mesh_.swapEdge(e);
    star.centre->position = x;
    star.reassignPoints();
    addCandidatesAround(star.centre);
    mesh_.changed = 1;
    return 0;
}

int LocalOptimiser::trySplit(OptiEdge* e, int iterations, int extra)
{
    OptiVertex* p = e->firstVertex;
    OptiVertex* q = e->secondVertex;
    OptiVertex* o1 = e->firstFace->oppositeVertex(e);
    OptiVertex* o2 = e->secondFace ? e->secondFace->oppositeVertex(e) : nullptr;
    if (!o1)
        return 3;
    VertexStar star(data_);
    star.edge = e;
    // The ring around the vertex to be inserted: q, o1, p and back over o2 to q, or the open run
    // q, o1, p on a boundary edge. The star has no centre until the split has created one.
    star.appendRing(q);
    star.appendRing(o1);
    star.appendRing(p);
    if (o2) {
        star.appendRing(o2);
        star.appendRing(q);
        star.appendPoints(e->secondFace);
    }
    star.appendPoints(e->firstFace);

    const double before = e->dihedralCosine();
    // Only e's own spring is counted, as the outer edges stay. For length 2 it is 4 times kappa,
    // while two halves cost 1 + 1; the springs to o1 and o2 come on top in E.
    const double energyBefore = star.distanceEnergy() + kappa_ * e->squaredLength();
    Vector x = (p->position + q->position) * 0.5;
    const double E = star.optimalPosition(x, kappa_, iterations + extra);
    if (folds(star.minDihedral(x), before))
        return 2;
    // The reverse of a collapse: the charge is paid, threefold on a boundary edge, and the energy
    // must fall by more than that.
    if ((o2 ? 1.0 : 3.0) * representation_ + (E - energyBefore) >= 0.0)
        return 1;

    OptiVertex* v = mesh_.splitEdge(e);
    if (!v)
        return 3;
    v->position = x;
    star.setCentre(v);
    star.reassignPoints();
    addCandidatesAround(v);
    mesh_.changed = 1;
    return 0;
}

// The edge leaves the set before it is tried, so a refused one returns only when a change nearby
// queues it again; the loop ends once no edge is left to try. The first operation that succeeds
// ends the turn, as e may no longer exist after it.
void LocalOptimiser::run()
{
    while (!candidates_.empty()) {
        // Two draws of the seeded 15-bit source cover candidate sets far
        // beyond 32768 edges, and the runs repeat.
        const auto high = static_cast<std::uint32_t>(randomUnit() * 32767.0);
        const auto low = static_cast<std::uint32_t>(randomUnit() * 32767.0);
        // high 1 and low 2 combine to 32770, which picks entry 770 of 1000 candidates.
        const std::size_t pick = ((high << 15) | low) % candidates_.size();
        const std::int32_t id = candidates_[pick];
        removeCandidate(id);
        OptiEdge* e = mesh_.edgeById(id);
        if (!e)
            continue;
        if (tryCollapse(e, 4) == 0)
            continue;
        if (trySwap(e, 3) == 0)
            continue;
        trySplit(e, 3, 4);
    }
}
