// Closing the holes of the extracted surface and removing its degenerate
// geometry before the optimiser fits it, with the edge collapse and swap
// edits the optimisation moves use as well.
//
// A vertex's fan runs so that the face between consecutive entries to x and
// then to y is oriented (vertex, x, y); every new face and fan entry below
// keeps that turn.

#include "mesh/MeshTrace.h"
#include "mesh/OptiMesh.h"

#include <algorithm>
#include <cmath>

namespace {

// A new face may not fold back over its neighbour sharper than this.
constexpr double kFoldBound = -1.0 / 3.0;

// Compares by ID. Null equals nothing, not even another null, so callers test for null separately.
bool same(const OptiVertex* a, const OptiVertex* b) { return a && b && a->id == b->id; }

double squaredDistance(const OptiVertex* a, const OptiVertex* b)
{
    const Vector d = a->position - b->position;
    return d * d;
}

}  // namespace

// Walks the boundary from start by going to each vertex's last neighbour, so each entry's last
// neighbour is the next entry and its first neighbour the one before. Returns nothing if start
// isn't on a boundary or the walk doesn't close. The visited marks stay even then, which keeps
// FillInHoles from starting again on the same vertices.
std::vector<OptiVertex*> OptiMesh::holeLoop(OptiVertex* start)
{
    std::vector<OptiVertex*> loop;
    if (!start || start->fan.empty() || !start->isBoundary())
        return loop;
    OptiVertex* v = start;
    // A sound boundary closes within the vertex count; a damaged one must
    // not walk for ever.
    for (std::size_t steps = 0; steps <= vertices_.size(); ++steps) {
        loop.push_back(v);
        v->visited = 1;
        v = v->lastNeighbour();
        if (!v || v->fan.empty() || !v->isBoundary())
            return {};
        if (same(v, start))
            return loop;
    }
    return {};
}

// Cuts the boundary vertex v off its hole with one face over v and its two boundary neighbours r
// and s. A loop running r, v, s then runs r, s, and v becomes interior. Returns null, with the
// mesh unchanged, when the corner can't be closed.
OptiFace* OptiMesh::closeCorner(OptiVertex* v)
{
    if (!v || v->fan.empty() || !v->isBoundary())
        return nullptr;
    OptiEdge* p = v->firstEdge();
    OptiEdge* q = v->lastEdge();
    if (!p || !q || p == q || !p->firstFace || !q->firstFace)
        return nullptr;
    OptiVertex* r = p->otherVertex(v);
    OptiVertex* s = q->otherVertex(v);
    if (!r || !s || same(r, s))
        return nullptr;
    OptiEdge* e = r->edgeTo(s);
    // If either neighbouring face already has the third corner as its apex, the triangle exists
    // and a second copy would lie on top of it.
    if (same(p->firstFace->oppositeVertex(p), s) || same(q->firstFace->oppositeVertex(q), r))
        return nullptr;

    // The worst fold across the sides of the new face decides; an existing third side is counted
    // too.
    double c = std::min(dihedralQuality(v, r, p->firstFace->oppositeVertex(p), s),
                        dihedralQuality(v, s, q->firstFace->oppositeVertex(q), r));
    if (e) {
        // An edge carries at most two faces, so an existing third side must still have one free.
        if (!e->isBoundary() || same(e->firstFace->oppositeVertex(e), v))
            return nullptr;
        c = std::min(c, dihedralQuality(r, s, e->firstFace->oppositeVertex(e), v));
    }
    if (c < kFoldBound)
        return nullptr;

    OptiFace* f = addFace();
    const bool hadSide = e != nullptr;
    if (!e) {
        e = addEdge();
        e->firstVertex = r;
        e->secondVertex = s;
        // The new side goes last in r's fan and first in s's, so a later holeLoop steps from r
        // straight to s.
        r->appendEdge(e);
        s->prependEdge(e);
    }
    p->addFace(f);
    q->addFace(f);
    e->addFace(f);
    // The fans close once every edge knows its new face: v's always, r's
    // and s's when the third side was there already.
    v->closeFan();
    if (hadSide) {
        s->closeFan();
        r->closeFan();
    }
    f->firstEdge = p;
    f->secondEdge = q;
    f->thirdEdge = e;
    changed = 1;
    return f;
}

// Fills the quad v, a, b, w, where v-a and b-w are boundary edges and the loop runs from v to a
// and from b to w. Returns the number of faces added: 0, 1 or 2. With both v-w and a-b missing it
// adds them and splits the hole in two.
int OptiMesh::bridgeQuad(OptiVertex* v, OptiVertex* a, OptiVertex* b, OptiVertex* w)
{
    if (!v || !a || !b || !w)
        return 0;
    OptiEdge* va = v->edgeTo(a);
    OptiEdge* bw = b->edgeTo(w);
    if (!va || !bw || !va->isBoundary() || !bw->isBoundary())
        return 0;
    OptiEdge* vw = v->edgeTo(w);
    OptiEdge* ba = b->edgeTo(a);

    if (!vw && !ba) {
        // The diagonal must not duplicate an existing edge: a-w is preferred, v-b is the fallback,
        // and with both taken the quad is refused.
        const bool diagonalAW = a->edgeTo(w) == nullptr;
        if (!diagonalAW && v->edgeTo(b))
            return 0;
        OptiVertex* const oa = va->firstFace->oppositeVertex(va);
        OptiVertex* const ob = bw->firstFace->oppositeVertex(bw);
        double c;
        if (diagonalAW) {
            // Faces (v, a, w) and (a, b, w) across a-w.
            c = std::min({dihedralQuality(v, a, oa, w), dihedralQuality(b, w, ob, a), dihedralQuality(a, w, v, b)});
        } else {
            // Faces (v, a, b) and (v, b, w) across v-b.
            c = std::min({dihedralQuality(v, a, oa, b), dihedralQuality(b, w, ob, v), dihedralQuality(v, b, a, w)});
        }
        // Everything up to here only reads, so a refusal leaves no half-built faces or edges
        // behind.
        if (c < kFoldBound)
            return 0;

        OptiEdge* ab = addEdge();
        ab->firstVertex = a;
        ab->secondVertex = b;
        vw = addEdge();
        vw->firstVertex = v;
        vw->secondVertex = w;
        OptiEdge* diagonal = addEdge();
        OptiFace* f1 = addFace();
        OptiFace* f2 = addFace();
        if (diagonalAW) {
            diagonal->firstVertex = a;
            diagonal->secondVertex = w;
            // f1 = (v, a, w), f2 = (a, b, w).
            va->addFace(f1);
            diagonal->addFace(f1);
            vw->addFace(f1);
            ab->addFace(f2);
            bw->addFace(f2);
            diagonal->addFace(f2);
            f1->firstEdge = va;
            f1->secondEdge = diagonal;
            f1->thirdEdge = vw;
            f2->firstEdge = ab;
            f2->secondEdge = bw;
            f2->thirdEdge = diagonal;
            // The diagonal lies inside the quad, so v-w and a-b must end up outermost in the fans:
            // the last append or prepend at each vertex wins. Afterwards v's last neighbour is w
            // and b's is a, which gives the two remaining loops. The fans stay open, so none is
            // closed here.
            v->appendEdge(vw);
            b->appendEdge(ab);
            a->prependEdge(diagonal);
            a->prependEdge(ab);
            w->prependEdge(diagonal);
            w->prependEdge(vw);
        } else {
            diagonal->firstVertex = v;
            diagonal->secondVertex = b;
            // f1 = (v, a, b), f2 = (v, b, w).
            va->addFace(f1);
            ab->addFace(f1);
            diagonal->addFace(f1);
            diagonal->addFace(f2);
            bw->addFace(f2);
            vw->addFace(f2);
            f1->firstEdge = va;
            f1->secondEdge = ab;
            f1->thirdEdge = diagonal;
            f2->firstEdge = diagonal;
            f2->secondEdge = bw;
            f2->thirdEdge = vw;
            // The same rule with the diagonal v-b: v and b append it before their outer side,
            // while a and w gain only the outer side.
            v->appendEdge(diagonal);
            v->appendEdge(vw);
            b->appendEdge(diagonal);
            b->appendEdge(ab);
            a->prependEdge(ab);
            w->prependEdge(vw);
        }
        changed = 1;
        return 2;
    }

    // One side of the quad is there already: close the corners at its ends.
    OptiVertex* x = vw ? v : b;
    OptiVertex* y = vw ? w : a;
    OptiEdge* side = vw ? vw : ba;
    if (!side->isBoundary())
        return 0;
    // Closing one corner may be enough progress, as the caller walks what remains of the hole
    // again.
    if (closeCorner(x))
        return 1;
    if (!closeCorner(y))
        return 0;
    // Closing y changed the surroundings of x, so a corner refused a moment ago may now be
    // accepted.
    return closeCorner(x) ? 2 : 1;
}

// Fills a loop by closing corners and by splitting it across short diagonals, then recursing into
// the parts. m bounds the squared length of the spans tried, and a negative m means no bound.
// Returns the faces added; a hole may stay partly open. Loops under three vertices, including the
// empty one from a failed walk, add nothing.
int OptiMesh::fillHole(const std::vector<OptiVertex*>& loop, double m)
{
    const std::size_t n = loop.size();
    if (n < 3)
        return 0;
    if (n == 3)
        return closeCorner(loop.front()) ? 1 : 0;

    struct Diagonal {
        double d;
        OptiVertex* v;
        OptiVertex* w;
    };
    std::vector<Diagonal> candidates;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            // A loop of four keeps two candidates, 0-2 and 1-3, because 0-3 is already a side.
            if (i == 0 && j == n - 1)
                continue;  // adjacent across the loop's end
            const double d = squaredDistance(loop[i], loop[j]);
            if (m < 0.0 || d <= m)
                candidates.push_back({d, loop[i], loop[j]});
        }
    // The shortest spans go first. The stable sort keeps ties in loop order, so equal lengths
    // don't make the result vary.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Diagonal& a, const Diagonal& b) { return a.d < b.d; });

    int faces = 0;
    for (const Diagonal& c : candidates) {
        OptiVertex* v = c.v;
        OptiVertex* w = c.w;
        // Corners closed for earlier candidates may have made an end interior or joined the two
        // ends, so each pair is checked against the mesh as it is now.
        if (v->fan.empty() || w->fan.empty() || !v->isBoundary() || !w->isBoundary() || same(w, v->lastNeighbour()))
            continue;
        OptiVertex* A = v->lastNeighbour();
        OptiVertex* h = v->firstNeighbour();
        OptiVertex* B = w->firstNeighbour();
        OptiVertex* D = w->lastNeighbour();
        bool closedAtA = false;
        // A and B coincide when a single vertex lies between v and w, and closing it creates v-w.
        // In a loop of four, h and D coincide too, so the second closing finishes the hole with
        // two faces.
        if (same(A, B) && closeCorner(A)) {
            ++faces;
            closedAtA = true;
        }
        if (same(h, D)) {
            if (closeCorner(h))
                ++faces;
            continue;
        }
        if (closedAtA)
            continue;
        const double ab = squaredDistance(A, B);
        const double hd = squaredDistance(h, D);
        // Bridges on the side where the second new edge is shorter. In a loop 0 to 7 with v = 0
        // and w = 4, A is 1 and B is 3: the new edges 0-4 and 1-3 leave the loops 0, 4, 5, 6, 7
        // and 1, 2, 3.
        if (ab <= hd && (m < 0.0 || ab <= m)) {
            const int added = bridgeQuad(v, A, B, w);
            // The remaining candidates belong to a loop that no longer exists, so the function
            // recurses and returns instead of going on.
            if (added > 0)
                return added + fillHole(holeLoop(v), m) + fillHole(holeLoop(A), m) + faces;
        }
        // The other side of the diagonal is tried when it is shorter or when the first bridge was
        // refused.
        if (m < 0.0 || hd <= m) {
            const int added = bridgeQuad(h, v, w, D);
            if (added > 0)
                return added + fillHole(holeLoop(h), m) + fillHole(holeLoop(v), m) + faces;
        }
    }
    return faces;
}

// A negative limit bounds the spans, any other limit the loop's vertex count: 10 admits loops of
// up to ten vertices, with spans of any length. Every boundary loop is treated alike, so the outer
// rim of an open surface counts as a hole as well.
void OptiMesh::FillInHoles(int limit)
{
    double m = -1.0;
    if (limit < 0 && !edges_.empty()) {
        double sum = 0.0;
        for (const auto& [id, e] : edges_)
            sum += e.squaredLength();
        // Nine times the mean squared edge length allows spans of three times the root mean square
        // edge: a mean of 4 gives 36, a span of 6.
        m = 9.0 * sum / static_cast<double>(edges_.size());
    }
    for (auto& [id, v] : vertices_)
        v.visited = 0;

    int holes = 0;
    int added = 0;
    // The walk adds faces and edges but never vertices, so the vertex map's
    // order stays put while it runs.
    for (auto& [id, v] : vertices_) {
        if (v.visited || v.fan.empty() || !v.isBoundary())
            continue;
        const std::vector<OptiVertex*> loop = holeLoop(&v);
        if (loop.empty())
            continue;
        if (limit < 0 || static_cast<std::size_t>(limit) >= loop.size()) {
            const int faces = fillHole(loop, m);
            if (faces > 0) {
                ++holes;
                added += faces;
            }
        }
    }
    meshTrace("  FillInHoles: Partially filled holes: %d, added faces: %d\n", holes, added);
}

// Merges the two ends of e and returns the survivor, or null when collapsedFan refuses. An
// interior edge costs one vertex, three edges and two faces, a boundary edge one vertex, two edges
// and one face. No position is set here, so a caller that cares where the survivor lies must place
// it. Pointers to e and to the removed elements are dead afterwards.
OptiVertex* OptiMesh::collapseEdge(OptiEdge* e)
{
    OptiFan merged;
    const auto [a, b] = e->collapsedFan(merged);
    if (!a || merged.empty())
        return nullptr;
    OptiVertex* removed = a->hasVertex(e->firstVertex) ? e->firstVertex : e->secondVertex;
    OptiVertex* kept = e->otherVertex(removed);

    // Copied now because e is erased before its faces are.
    OptiFace* faces[2] = {e->firstFace, e->secondFace};
    for (OptiFace* f : faces) {
        if (!f)
            continue;
        OptiVertex* o = f->oppositeVertex(e);
        OptiEdge* vanish = f->edgeJoining(removed, o);
        OptiEdge* keep = f->edgeJoining(kept, o);
        if (!vanish || !keep)
            continue;
        // In each lost face the two sides other than e fall together. The side at the kept vertex
        // takes over the face beyond the vanishing side, so that face stays connected.
        OptiFace* beyond = vanish->otherFace(f);
        keep->replaceFace(f, beyond);
        if (beyond)
            beyond->replaceEdge(vanish, keep);
        o->removeEdge(vanish);
    }
    removed->moveEdgesTo(kept);
    kept->fan = std::move(merged);

    const std::int32_t removedId = removed->id;
    edges_.erase(e->id);
    edges_.erase(a->id);
    if (b)
        edges_.erase(b->id);
    for (OptiFace* f : faces)
        if (f)
            faces_.erase(f->id);
    vertices_.erase(removedId);
    changed = 1;
    return kept;
}

// Turns the edge p-q shared by faces (p, q, a) and (q, p, b) into a-b, leaving the faces (p, a, b)
// and (q, a, b). Only a missing or boundary edge and missing sides are refused here; Reduction
// asks canSwap first.
void OptiMesh::swapEdge(OptiEdge* e)
{
    if (!e || e->isBoundary())
        return;
    OptiVertex* p = e->firstVertex;
    OptiVertex* q = e->secondVertex;
    OptiFace* f1 = e->firstFace;
    OptiFace* f2 = e->secondFace;
    OptiVertex* a = f1->oppositeVertex(e);
    OptiVertex* b = f2->oppositeVertex(e);
    OptiEdge* qa = f1->edgeJoining(q, a);
    OptiEdge* pb = f2->edgeJoining(p, b);
    if (!a || !b || !qa || !pb)
        return;
    // Has to be read while e is still in q's fan; it tells on which side of qa and pb the turned
    // edge belongs.
    const bool before = q->isFollowedBy(qa, e);

    // The faces trade one side each: f1 gives up q-a for p-b, and f2 the reverse. Both edges must
    // then name their new face.
    f1->replaceEdge(qa, pb);
    f2->replaceEdge(pb, qa);
    qa->replaceFace(f1, f2);
    pb->replaceFace(f2, f1);
    p->removeEdge(e);
    q->removeEdge(e);
    e->firstVertex = a;
    e->secondVertex = b;
    if (before) {
        a->insertEdgeBefore(qa, e);
        b->insertEdgeBefore(pb, e);
    } else {
        a->insertEdgeAfter(qa, e);
        b->insertEdgeAfter(pb, e);
    }
    changed = 1;
}

// One parallel pair means a sliver with a short third side, which is collapsed. Three mean a
// flattened triangle, whose longest edge is swapped. Returns true only if the face is gone, so a
// swap returns false and leaves the iterators of Reduction valid.
bool OptiMesh::removeThinFace(OptiFace* f)
{
    OptiEdge* e[3] = {f->firstEdge, f->secondEdge, f->thirdEdge};
    const bool pair[3] = {e[0]->isNearlyParallelTo(e[1]), e[1]->isNearlyParallelTo(e[2]),
                          e[2]->isNearlyParallelTo(e[0])};
    const int pairs = int(pair[0]) + int(pair[1]) + int(pair[2]);
    if (pairs == 1) {
        // The edge outside the parallel pair.
        OptiEdge* lone = pair[0] ? e[2] : pair[1] ? e[0]
                                                  : e[1];
        if (!lone->canCollapse())
            return false;
        return collapseEdge(lone) != nullptr;
    }
    if (pairs == 3) {
        int longest = 0;
        for (int k = 1; k < 3; ++k)
            if (e[k]->squaredLength() >= e[longest]->squaredLength())
                longest = k;
        if (e[longest]->canSwap())
            swapEdge(e[longest]);
    }
    return false;
}

// Alternates a pass removing vertices that add no shape with a pass removing thin faces, until
// neither finds more.
void OptiMesh::Reduction()
{
    changed = 1;
    int removedVertices = 0;
    int thinFaces = 0;
    int passesWithoutThinFace = 0;
    bool vertexPassRemoved = true;
    // Every removal deletes a vertex or a face, so the passes end; the cap
    // only guards against a damaged mesh that keeps swapping.
    for (std::size_t pass = 0; pass < 4 * (faces_.size() + 16); ++pass) {
        // Swaps don't count as removals, so two passes in a row without a thin face removed are
        // needed before stopping. A mesh with nothing to remove still gets two full passes.
        if (pass > 0 && !vertexPassRemoved && passesWithoutThinFace >= 2)
            break;

        vertexPassRemoved = false;
        for (auto it = vertices_.begin(); it != vertices_.end();) {
            OptiVertex& v = it->second;
            OptiEdge* target = nullptr;
            if (!v.fan.empty()) {
                // A closed fan repeats its first edge at the end; the repeat is left out so that
                // an edge isn't compared with itself.
                const bool closed = v.fan.size() >= 2 && v.fan.front() == v.fan.back();
                const std::size_t distinct = closed ? v.fan.size() - 1 : v.fan.size();
                if (v.isInterior()) {
                    int pi = -1, pj = -1;
                    for (std::size_t i = 0; i < distinct && pi < 0; ++i)
                        for (std::size_t j = i + 1; j < distinct; ++j)
                            if (v.fan[i]->isNearlyParallelTo(v.fan[j])) {
                                pi = static_cast<int>(i);
                                pj = static_cast<int>(j);
                                break;
                            }
                    bool flat = true;
                    for (std::size_t i = 0; i < distinct && flat; ++i)
                        if (static_cast<int>(i) != pi && static_cast<int>(i) != pj && !v.fan[i]->facesNearlyCoplanar())
                            flat = false;
                    // With a parallel pair the vertex may sit on a straight crease: the pair's own
                    // faces may bend, all others must be flat, and the collapse runs along the
                    // pair to keep the crease. Without a pair all the faces are flat and the first
                    // collapsible edge will do.
                    if (flat) {
                        if (pi >= 0) {
                            target = v.fan[static_cast<std::size_t>(pi)];
                        } else {
                            for (std::size_t i = 0; i < distinct; ++i)
                                if (v.fan[i]->canCollapse()) {
                                    target = v.fan[i];
                                    break;
                                }
                        }
                    }
                } else if (v.fan.size() >= 2 && v.firstEdge()->isNearlyParallelTo(v.lastEdge())) {
                    // On a nearly straight rim, sliding the vertex along the rim leaves the
                    // outline almost as it was.
                    target = v.firstEdge();
                }
            }
            if (target && target->canCollapse()) {
                const OptiVertex* other = target->otherVertex(&v);
                // collapseEdge may keep either end and can delete both v's and other's data from
                // reach, so the position and IDs are saved first. The survivor is then put where
                // the neighbour was, whichever end it is.
                const Vector keepAt = other->position;
                const std::int32_t ownId = v.id;
                const std::int32_t otherId = other->id;
                OptiVertex* survivor = collapseEdge(target);
                if (survivor) {
                    // The iterator may point at the erased vertex, so the walk restarts by ID. If
                    // vertex 5 is merged with 9 and 9 goes, the walk skips 6 to 8; the removal
                    // forces another pass that reaches them.
                    const std::int32_t id = survivor->id == ownId ? otherId : ownId;
                    survivor->position = keepAt;
                    ++removedVertices;
                    vertexPassRemoved = true;
                    // Carry on from the first vertex not below the removed
                    // one's ID.
                    it = vertices_.lower_bound(id);
                    continue;
                }
            }
            ++it;
        }

        bool faceRemoved = false;
        for (auto it = faces_.begin(); it != faces_.end();) {
            OptiFace& f = it->second;
            if (f.hasNearlyParallelEdges()) {
                // A collapse can erase the following face as well as this one, so neither iterator
                // can be kept and the walk resumes from the saved ID.
                const std::int32_t id = f.id;
                if (removeThinFace(&f)) {
                    ++thinFaces;
                    faceRemoved = true;
                    it = faces_.lower_bound(id);
                    continue;
                }
            }
            ++it;
        }
        passesWithoutThinFace = faceRemoved ? 0 : passesWithoutThinFace + 1;
    }
    meshTrace("  Reduction: %d vertices and %d thin faces canceled\n", removedVertices, thinFaces);
}
