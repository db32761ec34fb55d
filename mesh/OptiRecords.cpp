/*
 * Keeps the connectivity of a triangle mesh and answers questions about it. Each vertex lists its
 * edges in a fan, ordered face by face; an edge names its two ends and up to two faces; a face
 * names three edges, whose cyclic order carries its orientation. The fan of an interior vertex
 * repeats its first edge at the end, so neighbouring pairs can be read without wrapping. Most
 * edits change one side of a link only, so the caller must bring the other records into agreement
 * before checkFan and the isValid tests can hold.
 */
#include "mesh/OptiRecords.h"

#include "mesh/OptiMesh.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

// Unit directions or normals this close to parallel count as parallel.
constexpr double kNearlyParallel = 0.996;
// A triangle normal shorter than this marks a degenerate triangle.
constexpr double kDegenerateNormal = 0.001;

// Records compare by ID, and null equals nothing, not even another null: a lookup that failed and
// is passed on as null makes the test fail instead of matching.
bool same(const OptiVertex* a, const OptiVertex* b) { return a && b && a->id == b->id; }
bool same(const OptiEdge* a, const OptiEdge* b) { return a && b && a->id == b->id; }
bool same(const OptiFace* a, const OptiFace* b) { return a && b && a->id == b->id; }

}  // namespace

// The false for an ID already present is how collectNeighbourIds and checkFan notice a repeated
// neighbour or face.
bool insertId(OptiIdSet& set, std::int32_t id)
{
    if (containsId(set, id))
        return false;
    set.push_back(id);
    return true;
}

void eraseId(OptiIdSet& set, std::int32_t id)
{
    auto it = std::find(set.begin(), set.end(), id);
    if (it != set.end())
        set.erase(it);
}

bool containsId(const OptiIdSet& set, std::int32_t id)
{
    return std::find(set.begin(), set.end(), id) != set.end();
}

// ---- dihedral cosine ---------------------------------------------------------

double dihedralCosine(const OptiVertex* p, const OptiVertex* q, const OptiVertex* a, const OptiVertex* b)
{
    return dihedralCosine(p->position, q->position, a->position, b->position);
}

// The factors are swapped for b, so a flat pair gives 1 and a pair folded onto itself gives -1.
// With p (0,0,0), q (1,0,0), a (0,1,0) and b (0,-1,0) both normals are (0,0,1) and the result is
// 1. The -2 for a degenerate triangle lies outside the range of a cosine.
double dihedralCosine(const Vector& p, const Vector& q, const Vector& a, const Vector& b)
{
    const Vector pq = q - p;
    Vector na = crossProduct(pq, a - p);
    // This length is twice the triangle's area, so what counts as degenerate depends on the scale
    // of the positions.
    if (vectorLength(na) < kDegenerateNormal)
        return -2.0;
    Vector nb = crossProduct(b - p, pq);
    if (vectorLength(nb) < kDegenerateNormal)
        return -2.0;
    normaliseInPlace(na);
    normaliseInPlace(nb);
    return dotProduct(na, nb, true);
}

// Turns the -2 marker into 2, which ranks a degenerate pair above a flat one; real cosines pass
// unchanged.
double dihedralQuality(const OptiVertex* p, const OptiVertex* q, const OptiVertex* a, const OptiVertex* b)
{
    const double c = dihedralCosine(p, q, a, b);
    return c < -1.5 ? std::fabs(c) : c;
}

// ---- OptiVertex --------------------------------------------------------------

int OptiVertex::indexOf(const OptiEdge* e) const
{
    // The first match wins, so the repeated edge of a closed fan is reported at index 0 and not at
    // its closing entry.
    for (std::size_t i = 0; i < fan.size(); ++i)
        if (same(fan[i], e))
            return static_cast<int>(i);
    return -1;
}

bool OptiVertex::isClosed() const
{
    return fan.size() >= 2 && same(fan.front(), fan.back());
}

// Reads the first entry only, so the fan must be non-empty and ordered, with a boundary edge in
// front if there is one.
bool OptiVertex::isBoundary() const
{
    return fan.front()->isBoundary();
}

int OptiVertex::boundaryEdgeCount() const
{
    int n = 0;
    for (const OptiEdge* e : fan)
        n += e->isBoundary() ? 1 : 0;
    return n;
}

OptiVertex* OptiVertex::firstNeighbour() const
{
    return fan.empty() ? nullptr : fan.front()->otherVertex(this);
}

// In a closed fan this is the same vertex as firstNeighbour, because both ends hold the same edge.
OptiVertex* OptiVertex::lastNeighbour() const
{
    return fan.empty() ? nullptr : fan.back()->otherVertex(this);
}

bool OptiVertex::hasEdge(const OptiEdge* e) const
{
    return indexOf(e) >= 0;
}

// The closing entry makes the wrap-around an ordinary pair: in [a, b, c, a], c is followed by a.
// Nothing follows the last entry of an open fan.
bool OptiVertex::isFollowedBy(const OptiEdge* a, const OptiEdge* b) const
{
    const int i = indexOf(a);
    if (i < 0 || i + 1 >= static_cast<int>(fan.size()))
        return false;
    return same(fan[static_cast<std::size_t>(i) + 1], b);
}

OptiEdge* OptiVertex::edgeTo(const OptiVertex* v) const
{
    for (OptiEdge* e : fan)
        if (same(e->otherVertex(this), v))
            return e;
    return nullptr;
}

// Compares corners in any order, so the face is found whatever its orientation.
OptiFace* OptiVertex::faceWith(const OptiVertex* a, const OptiVertex* b) const
{
    for (const OptiEdge* e : fan) {
        for (OptiFace* f : {e->firstFace, e->secondFace}) {
            if (!f)
                continue;
            const OptiVertex* c[3] = {f->firstCorner(), f->secondCorner(), f->thirdCorner()};
            auto has = [&](const OptiVertex* v) { return same(c[0], v) || same(c[1], v) || same(c[2], v); };
            if (has(this) && has(a) && has(b))
                return f;
        }
    }
    return nullptr;
}

// Appends without clearing, and a closed fan delivers its first neighbour twice.
void OptiVertex::neighbours(std::vector<OptiVertex*>& out) const
{
    for (const OptiEdge* e : fan)
        out.push_back(e->otherVertex(this));
}

// Stops at the first ID already in the set, including those the caller put there, and leaves the
// ones added so far. canCollapse relies on this to find neighbours shared by two vertices.
bool OptiVertex::collectNeighbourIds(OptiIdSet& ids) const
{
    const std::size_t distinct = isClosed() ? fan.size() - 1 : fan.size();
    for (std::size_t i = 0; i < distinct; ++i) {
        const OptiVertex* m = fan[i]->otherVertex(this);
        if (!m || !insertId(ids, m->id))
            return false;
    }
    return true;
}

// Rewrites the ends of the edges only; both fans stay as they are and are left to the caller. A
// closed fan reaches its first edge twice, the second time without effect.
void OptiVertex::moveEdgesTo(OptiVertex* v)
{
    for (OptiEdge* e : fan)
        e->replaceVertex(this, v);
}

void OptiVertex::insertEdgeBefore(const OptiEdge* existing, OptiEdge* e)
{
    const int i = indexOf(existing);
    if (i < 0)
        return;
    // For example, e inserted before a turns [a, b, c, a] into [e, a, b, c, e].
    if (i == 0 && isClosed()) {
        // Before the closing entry means between the last two entries and
        // the first: the fan must stay closed on the new edge.
        fan.back() = e;
        fan.insert(fan.begin(), e);
        return;
    }
    fan.insert(fan.begin() + i, e);
}

void OptiVertex::insertEdgeAfter(const OptiEdge* existing, OptiEdge* e)
{
    const int i = indexOf(existing);
    if (i >= 0)
        fan.insert(fan.begin() + i + 1, e);
}

// Expects an ordered fan that is not closed yet; on a closed one it would add another copy of the
// first edge.
void OptiVertex::closeFan()
{
    if (!fan.empty() && !fan.front()->isBoundary())
        fan.push_back(fan.front());
}

void OptiVertex::replaceEdge(const OptiEdge* oldEdge, OptiEdge* newEdge)
{
    // Both copies have to change together, or the fan would no longer read as closed.
    if (isClosed() && same(fan.front(), oldEdge)) {
        fan.front() = newEdge;
        fan.back() = newEdge;
        return;
    }
    const int i = indexOf(oldEdge);
    if (i >= 0)
        fan[static_cast<std::size_t>(i)] = newEdge;
}

void OptiVertex::removeEdge(const OptiEdge* e)
{
    // [a, b, c, a] without a becomes [b, c, b]: the front copy is erased and the closing copy is
    // overwritten with the new first edge.
    if (isClosed() && same(fan.front(), e)) {
        fan.erase(fan.begin());
        fan.back() = fan.front();
        return;
    }
    const int i = indexOf(e);
    if (i >= 0)
        fan.erase(fan.begin() + i);
}

double OptiVertex::springSum() const
{
    // The closing entry is left out so that the first edge is not counted twice.
    const std::size_t distinct = isClosed() ? fan.size() - 1 : fan.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < distinct; ++i)
        sum += fan[i]->squaredLength();
    return sum;
}

// Sorts the fan in place by walking from edge to face to edge. The direction is fixed by the
// faces: from each placed edge, the face entered next has the edge opposite this vertex as its
// following edge.
void OptiVertex::orderFan()
{
    if (fan.empty())
        return;
    // A fan that is already closed carries its first edge twice; order the
    // distinct edges and close again at the end.
    if (isClosed())
        fan.pop_back();

    bool anyBoundary = false;
    int start = -1;
    for (std::size_t i = 0; i < fan.size(); ++i) {
        const OptiEdge* s = fan[i];
        if (!s->isBoundary())
            continue;
        anyBoundary = true;
        // Of a sector's two boundary edges, only the starting one has a face whose next edge
        // leaves this vertex. Beginning at the other one would walk the fan backwards.
        if (s->firstFace && !hasEdge(s->firstFace->nextEdge(s))) {
            start = static_cast<int>(i);
            break;
        }
    }
    // Without a usable start the entries keep their order, and a closing entry removed above is
    // not put back.
    if (anyBoundary && start < 0)
        return;
    if (start < 0)
        start = 0;
    // Brings one entry to the front and keeps the relative order of those it passes; the walk
    // below uses the same rotation.
    std::rotate(fan.begin(), fan.begin() + start, fan.begin() + start + 1);

    OptiEdge* s = fan.front();
    if (!s->firstFace)
        return;
    const OptiFace* face = s->firstFace;
    // An interior edge has a face on either side. Taking the one whose next edge leaves this
    // vertex gives closed fans the same direction as open ones.
    if (!anyBoundary && hasEdge(face->nextEdge(s)))
        face = s->secondFace;

    // Walk face by face; the entries already placed stay at the front.
    std::size_t placed = 1;
    while (placed < fan.size()) {
        std::size_t found = fan.size();
        for (std::size_t i = placed; i < fan.size(); ++i) {
            const OptiEdge* e = fan[i];
            // While there is a face, the next entry is an unplaced edge of it. A null face means
            // the last placed edge ended a sector, so a remaining boundary edge has to open the
            // next one.
            const bool bounds = face ? (same(e->firstFace, face) || same(e->secondFace, face)) : e->isBoundary();
            if (bounds) {
                found = i;
                break;
            }
        }
        if (found == fan.size())
            break;
        std::rotate(fan.begin() + static_cast<std::ptrdiff_t>(placed), fan.begin() + static_cast<std::ptrdiff_t>(found),
                    fan.begin() + static_cast<std::ptrdiff_t>(found) + 1);
        OptiEdge* e = fan[placed];
        face = face ? e->otherFace(face) : e->firstFace;
        ++placed;
    }
    // If the walk came back to its start before using every edge, the fan stays open, and checkFan
    // then rejects it.
    if (!anyBoundary && placed == fan.size())
        fan.push_back(fan.front());
}

// Accepts a single sector only, either open between two boundary edges or closed. It also looks
// into the neighbours' fans, so it can fail because of a neighbour that has not been ordered yet.
bool OptiVertex::checkFan() const
{
    if (fan.empty() || id < 0)
        return false;
    const bool closed = !fan.front()->isBoundary();
    const std::size_t n = fan.size();
    // A closed fan needs three different edges and the repeated one, an open fan the two edges of
    // one face.
    if (n < (closed ? 4u : 2u))
        return false;
    if (closed) {
        if (!same(fan.front(), fan.back()) || fan.back()->isBoundary())
            return false;
    } else if (!fan.back()->isBoundary()) {
        return false;
    }
    for (std::size_t i = 1; i + 1 < n; ++i)
        if (fan[i]->isBoundary())
            return false;

    // Two edges leading to the same neighbour would be a doubled edge.
    OptiIdSet ends;
    const std::size_t distinct = closed ? n - 1 : n;
    for (std::size_t i = 0; i < distinct; ++i) {
        const OptiVertex* m = fan[i]->otherVertex(this);
        if (!m || !insertId(ends, m->id))
            return false;
    }
    if (closed && fan[n - 1]->otherVertex(this) == nullptr)
        return false;

    const OptiFace* current = nullptr;
    std::size_t i = 0;
    if (closed) {
        // The closed walk starts in the face between the first two entries, so it continues at
        // entry 1 and has to end in that same face.
        current = fan[0]->commonFace(fan[1]);
        if (!current)
            return false;
        i = 1;
    }
    const OptiFace* startFace = current;
    OptiIdSet visitedFaces;
    for (; i < n; ++i) {
        const OptiEdge* e = fan[i];
        const OptiVertex* m = e->otherVertex(this);
        // Nothing lies beyond the last edge of an open fan. Its only face must be the one just
        // walked through, and at the far end the order is reversed: this edge comes before the
        // opposite one.
        if (!closed && i == n - 1) {
            const OptiFace* f = e->firstFace;
            if (!f || !same(f, current))
                return false;
            return m->isFollowedBy(e, f->edgeOpposite(this));
        }
        const OptiFace* f = e->otherFace(current);
        // A face entered twice fails. The start face of a closed fan is recorded only on return,
        // so [a, b, c, a] visits three faces, the start face last.
        if (!f || !insertId(visitedFaces, f->id))
            return false;
        // Seen from the neighbour, the same face must lie the matching way round; this is what
        // ties the orientation of adjacent fans together.
        if (!m->isFollowedBy(f->edgeOpposite(this), e))
            return false;
        current = f;
    }
    return same(current, startFace);
}

// Handles a vertex where two open sectors meet. It orders the fan sector by sector, then fills the
// gap between them with two faces that share an edge to a new vertex, which leaves one open
// sector. On false no record has been added, but the fan may have been reordered.
bool OptiVertex::splitBowTie(OptiMesh& mesh)
{
    const std::size_t n = fan.size();
    // A boundary entry where a sector starts: its face's next edge leaves
    // this vertex.
    auto startsSector = [this](const OptiEdge* e) {
        return e->isBoundary() && e->firstFace && !hasEdge(e->firstFace->nextEdge(e));
    };
    auto placeStart = [&](std::size_t at) {
        for (std::size_t i = at; i < n; ++i)
            if (startsSector(fan[i])) {
                std::rotate(fan.begin() + static_cast<std::ptrdiff_t>(at), fan.begin() + static_cast<std::ptrdiff_t>(i),
                            fan.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                return true;
            }
        return false;
    };
    // Places, from position at on, the entries face by face starting from
    // face; stops after a boundary edge when endAtBoundary is set.
    auto walk = [&](std::size_t& at, const OptiFace* face, bool endAtBoundary) {
        while (at < n) {
            std::size_t found = n;
            for (std::size_t i = at; i < n; ++i)
                if (same(fan[i]->firstFace, face) || same(fan[i]->secondFace, face)) {
                    found = i;
                    break;
                }
            if (found == n)
                return false;
            std::rotate(fan.begin() + static_cast<std::ptrdiff_t>(at), fan.begin() + static_cast<std::ptrdiff_t>(found),
                        fan.begin() + static_cast<std::ptrdiff_t>(found) + 1);
            OptiEdge* e = fan[at++];
            if (endAtBoundary && e->isBoundary())
                return true;
            face = e->otherFace(face);
        }
        return !endAtBoundary;
    };

    // Two open sectors have two boundary edges each, hence exactly four.
    if (n < 4 || boundaryEdgeCount() != 4 || !placeStart(0))
        return false;
    std::size_t at = 1;
    if (!walk(at, fan[0]->firstFace, true))
        return false;
    OptiEdge* f = fan[at - 1];
    if (at >= n || !placeStart(at))
        return false;
    OptiEdge* m = fan[at];
    ++at;
    // The second sector must use up the rest of the fan; an entry its faces do not reach makes the
    // split fail.
    if (!walk(at, m->firstFace, false))
        return false;

    OptiVertex* v = f->otherVertex(this);
    OptiVertex* w = m->otherVertex(this);
    OptiVertex* d = mesh.addVertex();
    // The new vertex lies on this one, so both new faces have no area until one of the two is
    // moved.
    d->position = position;
    OptiEdge* edgeE = mesh.addEdge();
    OptiEdge* edgeF = mesh.addEdge();
    OptiEdge* edgeG = mesh.addEdge();
    OptiFace* x = mesh.addFace();
    OptiFace* y = mesh.addFace();

    edgeE->firstVertex = this;
    edgeE->secondVertex = d;
    edgeE->firstFace = x;
    edgeE->secondFace = y;
    edgeF->firstVertex = v;
    edgeF->secondVertex = d;
    edgeF->firstFace = x;
    edgeG->firstVertex = w;
    edgeG->secondVertex = d;
    edgeG->firstFace = y;
    // This order follows from the edge orders given to y and x below, as checkFan expects it.
    d->fan = {edgeG, edgeE, edgeF};
    x->firstEdge = f;
    x->secondEdge = edgeF;
    x->thirdEdge = edgeE;
    y->firstEdge = m;
    y->secondEdge = edgeE;
    y->thirdEdge = edgeG;
    f->secondFace = x;
    m->secondFace = y;

    // f and m have just gained their second faces and are interior now; the new edge belongs
    // between the end of the first sector and the start of the second.
    insertEdgeAfter(f, edgeE);
    // f opens the fan of v and m ends the fan of w, so the new boundary edges go outside them.
    v->prependEdge(edgeF);
    w->appendEdge(edgeG);
    return true;
}

// ---- OptiEdge ----------------------------------------------------------------

OptiVertex* OptiEdge::otherVertex(const OptiVertex* v) const
{
    if (same(firstVertex, v))
        return secondVertex;
    if (same(secondVertex, v))
        return firstVertex;
    return nullptr;
}

// Null stands for the outside of the surface: from there a boundary edge leads to its only face,
// and from that face back to null. The fan walks depend on this to enter and leave a sector.
OptiFace* OptiEdge::otherFace(const OptiFace* f) const
{
    if (!f)
        return isBoundary() ? firstFace : nullptr;
    if (same(firstFace, f))
        return secondFace;
    if (same(secondFace, f))
        return firstFace;
    return nullptr;
}

bool OptiEdge::hasVertex(const OptiVertex* v) const
{
    return same(firstVertex, v) || same(secondVertex, v);
}

bool OptiEdge::joins(const OptiVertex* a, const OptiVertex* b) const
{
    return (same(firstVertex, a) && same(secondVertex, b)) || (same(firstVertex, b) && same(secondVertex, a));
}

OptiFace* OptiEdge::commonFace(const OptiEdge* e) const
{
    for (OptiFace* f : {firstFace, secondFace})
        if (f && (same(e->firstFace, f) || same(e->secondFace, f)))
            return f;
    return nullptr;
}

// The absolute value lets opposite directions count too; the limit corresponds to an angle of
// about 5 degrees.
bool OptiEdge::isNearlyParallelTo(const OptiEdge* e) const
{
    const Vector a = unitVector(secondVertex->position - firstVertex->position);
    const Vector b = unitVector(e->secondVertex->position - e->firstVertex->position);
    return std::fabs(a * b) >= kNearlyParallel;
}

// With both places taken the call changes nothing.
void OptiEdge::addFace(OptiFace* f)
{
    if (!firstFace)
        firstFace = f;
    else if (!secondFace)
        secondFace = f;
}

void OptiEdge::replaceVertex(const OptiVertex* oldVertex, OptiVertex* newVertex)
{
    if (same(firstVertex, oldVertex))
        firstVertex = newVertex;
    else if (same(secondVertex, oldVertex))
        secondVertex = newVertex;
}

// A null oldFace fills a free second place, a null newFace removes the old one. An edge keeps its
// only face even when asked to remove it, so the caller has to deal with that edge itself.
void OptiEdge::replaceFace(const OptiFace* oldFace, OptiFace* newFace)
{
    if (!oldFace) {
        if (!secondFace)
            secondFace = newFace;
    } else if (same(firstFace, oldFace)) {
        if (newFace) {
            firstFace = newFace;
        } else if (secondFace) {
            // An edge always keeps a first face: the second one moves up.
            firstFace = secondFace;
            secondFace = nullptr;
        }
    } else if (same(secondFace, oldFace)) {
        secondFace = newFace;
    }
}

double OptiEdge::squaredLength() const
{
    return vectorLengthSquared(secondVertex->position - firstVertex->position);
}

// Because of the absolute value, faces folded onto each other count as coplanar as well as flat
// ones.
bool OptiEdge::facesNearlyCoplanar() const
{
    if (isBoundary())
        return false;
    const Vector& p = firstVertex->position;
    const Vector& q = secondVertex->position;
    const Vector o1 = firstFace->oppositeVertex(this)->position;
    const Vector o2 = secondFace->oppositeVertex(this)->position;
    const Vector n1 = unitVector(crossProduct(q - p, o1 - p));
    const Vector n2 = unitVector(crossProduct(o2 - p, q - p));
    return std::fabs(n1 * n2) >= kNearlyParallel;
}

// The 2 for a boundary edge and the -2 for a degenerate face both lie outside the cosine range, so
// callers can tell them apart.
double OptiEdge::dihedralCosine() const
{
    if (isBoundary())
        return 2.0;
    return ::dihedralCosine(firstVertex, secondVertex, firstFace->oppositeVertex(this),
                            secondFace->oppositeVertex(this));
}

bool OptiEdge::isValid() const
{
    if (!firstVertex || !secondVertex || !firstFace || id < 0 || same(firstVertex, secondVertex))
        return false;
    if (!firstFace->hasEdge(this) || !firstVertex->hasEdge(this))
        return false;
    if (secondFace)
        return !same(firstFace, secondFace) && secondFace->hasEdge(this) && secondVertex->hasEdge(this);
    return true;
}

bool OptiEdge::canSwap() const
{
    if (isBoundary())
        return false;
    const OptiVertex* o1 = firstFace->oppositeVertex(this);
    const OptiVertex* o2 = secondFace->oppositeVertex(this);
    if (!o1 || !o2)
        return false;
    // If the opposite vertices are joined already, the swapped edge would be a second one between
    // them.
    return o1->edgeTo(o2) == nullptr;
}

bool OptiEdge::canCollapse() const
{
    const bool pBoundary = firstVertex->isBoundary();
    const bool qBoundary = secondVertex->isBoundary();
    // Collapsing would pinch two boundary stretches together.
    if (!isBoundary() && pBoundary && qBoundary)
        return false;

    const OptiVertex* o1 = firstFace->oppositeVertex(this);
    const OptiVertex* o2 = secondFace ? secondFace->oppositeVertex(this) : nullptr;
    OptiIdSet ids;
    firstVertex->collectNeighbourIds(ids);
    // The opposite vertices are neighbours of both ends by nature, so they are taken out before
    // the second end's neighbours are added.
    if (o1)
        eraseId(ids, o1->id);
    if (o2)
        eraseId(ids, o2->id);
    // A neighbour shared beyond the opposite vertices would give the merged
    // vertex a doubled edge.
    if (!secondVertex->collectNeighbourIds(ids))
        return false;

    // The set now holds the neighbours of both ends, the ends themselves included. A lone triangle
    // gives 3 and a tetrahedron 4; collapsing them would leave no face, or two faces on the same
    // three corners.
    const std::size_t n = ids.size();
    if (isBoundary() && n <= 3)
        return false;
    if (!pBoundary && !qBoundary && n <= 4)
        return false;
    return true;
}

// Works out the fan of the merged vertex without changing the mesh. One end's fan is cut open at
// this edge and put in its place in the other's. Returned are the edges of the cut fan that would
// double edges of the kept one; the second is null when that fan is open. Two nulls and an empty
// fan mean failure.
std::pair<OptiEdge*, OptiEdge*> OptiEdge::collapsedFan(OptiFan& out) const
{
    out.clear();
    OptiVertex* p = firstVertex;
    OptiVertex* q = secondVertex;
    // An interior edge needs a closed fan to cut, so the end on the boundary is kept whole. For a
    // boundary edge the cut end is the one whose fan starts with it, so that its remaining edges
    // continue the other fan.
    bool rotateP;
    if (!isBoundary())
        rotateP = q->isBoundary();
    else
        rotateP = same(p->firstEdge(), this);
    const OptiVertex* r = rotateP ? p : q;
    const OptiVertex* k = rotateP ? q : p;

    // The rotated end's fan, turned to start just after this edge.
    OptiFan part;
    OptiEdge* a = nullptr;
    OptiEdge* b = nullptr;
    const OptiFan& rf = r->fan;
    const bool rClosed = rf.size() >= 2 && same(rf.front(), rf.back());
    int ei = -1;
    for (std::size_t i = 0; i < rf.size(); ++i)
        if (same(rf[i], this)) {
            ei = static_cast<int>(i);
            break;
        }
    if (ei < 0)
        return {nullptr, nullptr};
    if (rClosed) {
        const std::size_t e = static_cast<std::size_t>(ei);
        if (e == 0) {
            part.assign(rf.begin() + 1, rf.end() - 1);
        } else {
            // The closing entry already stands for the first one, so the second piece starts at
            // index 1: with this edge s, [b, s, a, c, b] gives [a, c, b], and dropping a and b
            // leaves [c].
            part.assign(rf.begin() + static_cast<std::ptrdiff_t>(e) + 1, rf.end());
            part.insert(part.end(), rf.begin() + 1, rf.begin() + static_cast<std::ptrdiff_t>(e));
        }
        if (part.size() < 2)
            return {nullptr, nullptr};
        a = part.front();
        b = part.back();
        part.erase(part.begin());
        part.pop_back();
    } else {
        if (rf.size() < 2)
            return {nullptr, nullptr};
        // This edge is entry 0 here, entry 1 leads to the opposite vertex and is dropped, and the
        // rest is kept.
        a = rf[1];
        part.assign(rf.begin() + 2, rf.end());
    }

    const OptiFan& kf = k->fan;
    int kj = -1;
    for (std::size_t i = 0; i < kf.size(); ++i)
        if (same(kf[i], this)) {
            kj = static_cast<int>(i);
            break;
        }
    if (kj < 0)
        return {nullptr, nullptr};
    out.reserve(kf.size() + part.size());
    out.assign(kf.begin(), kf.begin() + kj);
    out.insert(out.end(), part.begin(), part.end());
    out.insert(out.end(), kf.begin() + kj + 1, kf.end());
    // If this edge was the kept fan's repeated one, its closing copy is still there and has to
    // become the new first edge: [s, x, y, s] with [c] gives [c, x, y, s], then [c, x, y, c].
    if (!out.empty() && same(out.back(), this))
        out.back() = out.front();
    return {a, b};
}

// This edge is in both fans, so its length is taken off once.
double OptiEdge::springEnergy() const
{
    return firstVertex->springSum() + secondVertex->springSum() - squaredLength();
}

// ---- OptiFace ----------------------------------------------------------------

OptiVertex* OptiFace::firstCorner() const
{
    // The corners follow the direction in which the first edge stores its ends, so their order
    // says nothing about the face's orientation.
    return firstEdge ? firstEdge->firstVertex : nullptr;
}

OptiVertex* OptiFace::secondCorner() const
{
    return firstEdge ? firstEdge->secondVertex : nullptr;
}

OptiVertex* OptiFace::thirdCorner() const
{
    if (!firstEdge || !secondEdge)
        return nullptr;
    if (!firstEdge->hasVertex(secondEdge->firstVertex))
        return secondEdge->firstVertex;
    if (!firstEdge->hasVertex(secondEdge->secondVertex))
        return secondEdge->secondVertex;
    return nullptr;
}

OptiVertex* OptiFace::oppositeVertex(const OptiEdge* e) const
{
    if (!hasEdge(e))
        return nullptr;
    for (OptiVertex* c : {firstCorner(), secondCorner(), thirdCorner()})
        if (c && !e->hasVertex(c))
            return c;
    return nullptr;
}

OptiEdge* OptiFace::edgeOpposite(const OptiVertex* v) const
{
    for (OptiEdge* e : {firstEdge, secondEdge, thirdEdge})
        if (e && !e->hasVertex(v))
            return e;
    return nullptr;
}

// The cyclic order of the three edges is the orientation that orderFan and splitBowTie read.
OptiEdge* OptiFace::nextEdge(const OptiEdge* e) const
{
    if (same(firstEdge, e))
        return secondEdge;
    if (same(secondEdge, e))
        return thirdEdge;
    if (same(thirdEdge, e))
        return firstEdge;
    return nullptr;
}

bool OptiFace::hasEdge(const OptiEdge* e) const
{
    return same(firstEdge, e) || same(secondEdge, e) || same(thirdEdge, e);
}

OptiEdge* OptiFace::edgeJoining(const OptiVertex* a, const OptiVertex* b) const
{
    for (OptiEdge* e : {firstEdge, secondEdge, thirdEdge})
        if (e && e->joins(a, b))
            return e;
    return nullptr;
}

// The new edge takes the old one's place, which preserves the orientation.
void OptiFace::replaceEdge(const OptiEdge* oldEdge, OptiEdge* newEdge)
{
    if (same(firstEdge, oldEdge))
        firstEdge = newEdge;
    else if (same(secondEdge, oldEdge))
        secondEdge = newEdge;
    else if (same(thirdEdge, oldEdge))
        thirdEdge = newEdge;
}

bool OptiFace::hasNearlyParallelEdges() const
{
    return firstEdge->isNearlyParallelTo(secondEdge) || secondEdge->isNearlyParallelTo(thirdEdge) || thirdEdge->isNearlyParallelTo(firstEdge);
}

bool OptiFace::isValid(bool verbose) const
{
    if (!firstEdge || !secondEdge || !thirdEdge || id < 0)
        return false;
    if (same(firstEdge, secondEdge) || same(secondEdge, thirdEdge) || same(thirdEdge, firstEdge))
        return false;
    if (verbose) {
        for (std::int32_t p : points) {
            if (p >= 0)
                continue;
            std::cout << " .. Face has " << points.size() << " point neighbours\n";
            std::cout << " .. failed on point: " << 0 << " with " << p << '\n';
        }
    }
    // Tries both ends of the first edge as the corner shared with the second; the third edge must
    // then join the two far ends to close the triangle.
    for (const OptiVertex* x : {firstEdge->firstVertex, firstEdge->secondVertex}) {
        if (!secondEdge->hasVertex(x))
            continue;
        const OptiVertex* a = firstEdge->otherVertex(x);
        const OptiVertex* b = secondEdge->otherVertex(x);
        if (thirdEdge->joins(a, b))
            return true;
    }
    return false;
}

// Keeps the list ascending and free of duplicates, which the binary search here and in removePoint
// needs.
void OptiFace::addPoint(std::int32_t index)
{
    auto it = std::lower_bound(points.begin(), points.end(), index);
    if (it == points.end() || *it != index)
        points.insert(it, index);
}

int OptiFace::removePoint(std::int32_t index)
{
    auto it = std::lower_bound(points.begin(), points.end(), index);
    if (it == points.end() || *it != index)
        return 0;
    points.erase(it);
    return 1;
}

void OptiFace::appendPoints(std::vector<std::int32_t>& out) const
{
    out.insert(out.end(), points.begin(), points.end());
}

// Taken axis by axis, so the result is a corner of the bounding box and need not be a corner of
// the face.
Vector OptiFace::minCorner() const
{
    const Vector a = firstCorner()->position, b = secondCorner()->position, c = thirdCorner()->position;
    return {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})};
}

Vector OptiFace::maxCorner() const
{
    const Vector a = firstCorner()->position, b = secondCorner()->position, c = thirdCorner()->position;
    return {std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})};
}

// Resets the data points only; the face's own list stays as it is. Indices outside the data are
// skipped.
void OptiFace::releasePoints(std::vector<DataPoint>& data) const
{
    for (std::int32_t p : points)
        if (p >= 0 && static_cast<std::size_t>(p) < data.size())
            data[static_cast<std::size_t>(p)].reset();
}

// Sorting turns equal labels into runs. Labels 5, 2, 2, 5 become 2, 2, 5, 5 and the result is 2,
// so a tie goes to the smallest label. Without usable points the stored label is left alone.
bool OptiFace::dominantRegion(const std::vector<DataPoint>& data)
{
    std::vector<std::int32_t> regions;
    regions.reserve(points.size());
    for (std::int32_t p : points)
        if (p >= 0 && static_cast<std::size_t>(p) < data.size())
            regions.push_back(data[static_cast<std::size_t>(p)].region);
    if (regions.empty())
        return false;
    std::sort(regions.begin(), regions.end());
    std::int32_t best = regions.front();
    std::size_t bestCount = 0;
    for (std::size_t i = 0; i < regions.size();) {
        std::size_t j = i;
        while (j < regions.size() && regions[j] == regions[i])
            ++j;
        // Ascending runs: a later run must be strictly more frequent to win.
        if (j - i > bestCount) {
            best = regions[i];
            bestCount = j - i;
        }
        i = j;
    }
    regionLabel = best;
    return true;
}

// Needs the export indices of the corners to be set beforehand. Missing edges or corners give four
// zeros, and finding the region also updates the face's stored label.
std::array<std::uint32_t, 4> OptiFace::toIndexedTriangle(const std::vector<DataPoint>& data)
{
    std::array<std::uint32_t, 4> out = {0, 0, 0, 0};
    if (!firstEdge || !secondEdge)
        return out;
    // The corner shared by the first two edges goes in the middle of the triangle, with their far
    // ends on either side.
    OptiVertex* s = secondEdge->hasVertex(firstEdge->firstVertex) ? firstEdge->firstVertex : firstEdge->secondVertex;
    const OptiVertex* a = firstEdge->otherVertex(s);
    const OptiVertex* b = secondEdge->otherVertex(s);
    if (!a || !b)
        return out;
    // The fan order at the shared corner tells the face's orientation.
    if (!s->isFollowedBy(secondEdge, firstEdge))
        std::swap(a, b);
    out[0] = static_cast<std::uint32_t>(a->exportIndex);
    out[1] = static_cast<std::uint32_t>(s->exportIndex);
    out[2] = static_cast<std::uint32_t>(b->exportIndex);
    // The low 16 bits of the label go into the upper half of the fourth value: label 3 gives
    // 0x00030000. Without data points the value stays 0.
    if (dominantRegion(data))
        out[3] = (static_cast<std::uint32_t>(regionLabel) & 0xFFFFu) << 16;
    return out;
}
