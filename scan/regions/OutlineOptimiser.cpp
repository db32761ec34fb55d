/*
 * Fits a polygon to 2D outline points, weighing closeness to the points against edge length and
 * the number of edges. OutlinePolygon starts as a closed loop through the midpoints of consecutive
 * points; OutlineOptimiser then draws its edges in random order and tries to collapse each one, or
 * else to split it. Both trials use an OutlineStar, which gathers the points and neighbours around
 * one vertex and solves for its best position. Points and edges refer to each other, by
 * closestEdge and by index lists, so an edge's points have to be released before the edge is
 * erased.
 */
#include "OutlineOptimiser.h"

#include "scan/support/RandomUnit.h"

#include <algorithm>
#include <cmath>

namespace {

// Cosine of a change of direction of about 109.5 degrees. A lower value is a sharper corner, which
// the moves below refuse to create, or to sharpen further, at the vertex they place.
constexpr double kTurnBound = -1.0 / 3.0;

// Ids 1, 2 and 5 give 6, and an empty map gives 1. When the highest entry is removed its id is
// handed out again, so a stored id must be dropped along with its element.
template <typename Map>
std::int32_t nextId(const Map& map)
{
    return map.empty() ? 1 : map.rbegin()->first + 1;
}

// Null matches nothing, not even another null, so a missing neighbour edge can be passed
// unchecked.
bool sameEdge(const OutlineEdge* a, const OutlineEdge* b) { return a && b && a->id == b->id; }

}  // namespace

// ---- geometry ---------------------------------------------------------------------

double segmentParameter(double px, double py, double sx, double sy, double ex, double ey)
{
    const double dx = ex - sx, dy = ey - sy;
    double l2 = dx * dx + dy * dy;
    // A zero-length segment would divide by zero. With 1 as divisor the quotient is 0 and the
    // answer 0.5, halfway between the two coincident ends.
    if (l2 == 0.0)
        l2 = 1.0;
    const double t = ((px - sx) * dx + (py - sy) * dy) / l2;
    if (t == 0.0)
        return 0.5;
    return std::clamp(t, 0.0, 1.0);
}

// Hands back t as well, since the solver needs the place on the segment and not just the distance.
// Point (1, 2) against (0, 0)-(4, 0) gives t = 0.25, the foot (1, 0) and the result 4.
double segmentDistance2(double px, double py, double sx, double sy, double ex, double ey, double& t)
{
    t = segmentParameter(px, py, sx, sy, ex, ey);
    const double qx = (1.0 - t) * sx + t * ex - px;
    const double qy = (1.0 - t) * sy + t * ey - py;
    return qx * qx + qy * qy;
}

// Compares the directions of a-b and b-c: 1 is straight on, 0 a right-angle turn, -1 a reversal.
double turningCosine(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double ux = bx - ax, uy = by - ay, wx = cx - bx, wy = cy - by;
    const double lu = std::hypot(ux, uy), lw = std::hypot(wx, wy);
    // Below any real cosine, so a corner with a zero-length side ranks as sharper than every other
    // and falls under kTurnBound.
    if (lu == 0.0 || lw == 0.0)
        return -2.0;
    return std::clamp((ux * wx + uy * wy) / (lu * lw), -1.0, 1.0);
}

// ---- records ------------------------------------------------------------------------

void OutlinePoint::assign(OutlineEdge* edge, double d2)
{
    // Stored even when the owner stays the same, because the edge may have moved under the point.
    squaredDistance = d2;
    if (sameEdge(closestEdge, edge)) {
        closestEdge = edge;
        return;
    }
    // The old edge is called here, so closestEdge must be null or point to a live edge. Leaving
    // one list before joining the next keeps the index out of two lists at once; a null edge
    // merely detaches the point.
    if (closestEdge)
        closestEdge->removePoint(index);
    if (edge)
        edge->addPoint(index);
    closestEdge = edge;
}

OutlineEdge* OutlineVertex::edgeTo(const OutlineVertex* neighbour) const
{
    if (incoming && incoming->start == neighbour)
        return incoming;
    if (outgoing && outgoing->end == neighbour)
        return outgoing;
    return nullptr;
}

double OutlineVertex::springSum() const
{
    return (incoming ? incoming->squaredLength() : 0.0) + (outgoing ? outgoing->squaredLength() : 0.0);
}

bool OutlineVertex::isValid() const
{
    if ((!incoming && !outgoing) || id < 0)
        return false;
    if (incoming && incoming->end != this)
        return false;
    if (outgoing && outgoing->start != this)
        return false;
    // One edge serving as both incoming and outgoing would be a loop on a single vertex.
    return !sameEdge(incoming, outgoing);
}

double OutlineEdge::squaredLength() const
{
    const double dx = end->x - start->x, dy = end->y - start->y;
    return dx * dx + dy * dy;
}

// Both sums contain this edge, so it is taken off once. With squared lengths 4, 9 and 1 for the
// edge before, this edge and the one after, (4 + 9) + (9 + 1) - 9 = 14.
double OutlineEdge::springEnergy() const
{
    return start->springSum() + end->springSum() - squaredLength();
}

bool OutlineEdge::canCollapse() const
{
    if (start->isEnd() && end->isEnd())
        return false;
    // In a loop of two edges the other edge would be left joining a vertex to itself. A loop of
    // three may still shrink to two.
    return !(start->incoming && sameEdge(start->incoming, end->outgoing));
}

bool OutlineEdge::isValid() const
{
    return start && end && id >= 0 && start != end && sameEdge(start->outgoing, this) && sameEdge(end->incoming, this);
}

// The list stays sorted and free of duplicates, which the binary searches here and in removePoint
// rely on.
void OutlineEdge::addPoint(std::int32_t index)
{
    auto it = std::lower_bound(points.begin(), points.end(), index);
    if (it == points.end() || *it != index)
        points.insert(it, index);
}

void OutlineEdge::removePoint(std::int32_t index)
{
    auto it = std::lower_bound(points.begin(), points.end(), index);
    if (it != points.end() && *it == index)
        points.erase(it);
}

void OutlineEdge::appendPoints(std::vector<std::int32_t>& out) const
{
    out.insert(out.end(), points.begin(), points.end());
}

// Cuts the points' links to this edge but leaves its own list as it is, so it suits an edge about
// to be erased. The distance 1e30 marks the points as far from everything until they are assigned
// again.
void OutlineEdge::releasePoints(std::vector<OutlinePoint>& data) const
{
    for (std::int32_t p : points)
        if (p >= 0 && static_cast<std::size_t>(p) < data.size()) {
            data[static_cast<std::size_t>(p)].closestEdge = nullptr;
            data[static_cast<std::size_t>(p)].squaredDistance = 1e30;
        }
}

// ---- box ----------------------------------------------------------------------------------

NormalisingBox2D::NormalisingBox2D(double x0, double y0, double x1, double y1)
    : minX(x0), minY(y0), maxX(x1), maxY(y1), centreX((x0 + x1) / 2), centreY((y0 + y1) / 2),
      scale(std::max(x1 - x0, y1 - y0))
{
}

NormalisingBox2D NormalisingBox2D::unite(const NormalisingBox2D& o) const
{
    return NormalisingBox2D(std::min(minX, o.minX), std::min(minY, o.minY), std::max(maxX, o.maxX),
                            std::max(maxY, o.maxY));
}

// Both axes are divided by the same scale, so the outline keeps its proportions. denormalise
// reverses this only with the same box.
void NormalisingBox2D::normalise(double& x, double& y) const
{
    x = (x - centreX) / usableScale();
    y = (y - centreY) / usableScale();
}

void NormalisingBox2D::denormalise(double& x, double& y) const
{
    x = usableScale() * x + centreX;
    y = usableScale() * y + centreY;
}

NormalisingBox2D pointsBox(const std::vector<OutlinePoint>& points)
{
    // With no points these inverted limits remain; uniting such a box with an ordinary one leaves
    // the ordinary one's corners unchanged.
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (const OutlinePoint& p : points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return NormalisingBox2D(x0, y0, x1, y1);
}

void normalisePoints(std::vector<OutlinePoint>& points, const NormalisingBox2D& box)
{
    for (OutlinePoint& p : points)
        box.normalise(p.x, p.y);
}

void denormalisePoints(std::vector<OutlinePoint>& points, const NormalisingBox2D& box)
{
    for (OutlinePoint& p : points)
        box.denormalise(p.x, p.y);
}

// ---- polygon ------------------------------------------------------------------------------

OutlinePolygon::OutlinePolygon(std::vector<OutlinePoint>& points)
{
    const std::size_t n = points.size();
    if (n == 0)
        return;
    std::vector<OutlineVertex*> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const OutlinePoint& a = points[i];
        const OutlinePoint& b = points[(i + 1) % n];
        v[i] = addVertex();
        v[i]->x = (a.x + b.x) / 2;
        v[i]->y = (a.y + b.y) / 2;
    }
    // Edge i runs from midpoint i-1 to midpoint i and so passes by point i. The modulo closes the
    // loop: edge 0 starts at the last midpoint.
    for (std::size_t i = 0; i < n; ++i) {
        OutlineEdge* e = addEdge();
        e->start = v[(i + n - 1) % n];
        e->end = v[i];
        e->start->outgoing = e;
        e->end->incoming = e;
    }
    std::size_t i = 0;
    // Edges were numbered in creation order and the map is walked by id, so the i-th edge belongs
    // to the i-th point.
    for (auto& [id, e] : edges_) {
        OutlinePoint& p = points[i];
        // Must be set before assign, which enters this index in the edge's list.
        p.index = static_cast<std::int32_t>(i);
        double t;
        // Cleared so that assign does not call into an edge left over from earlier use of the
        // points.
        p.closestEdge = nullptr;
        p.assign(&e, segmentDistance2(p.x, p.y, e.start->x, e.start->y, e.end->x, e.end->y, t));
        ++i;
    }
}

OutlineVertex* OutlinePolygon::addVertex()
{
    const std::int32_t id = nextId(vertices_);
    return &vertices_.try_emplace(id, id).first->second;
}

OutlineEdge* OutlinePolygon::addEdge()
{
    const std::int32_t id = nextId(edges_);
    return &edges_.try_emplace(id, id).first->second;
}

// The edge keeps its id and its start, and a new edge takes over the stretch to the old end. The
// new vertex has no useful position yet and all points still belong to the first edge, so the
// caller must place the vertex and share out the points.
OutlineVertex* OutlinePolygon::splitEdge(OutlineEdge* e)
{
    OutlineVertex* v = addVertex();
    OutlineEdge* f = addEdge();
    OutlineVertex* oldEnd = e->end;
    f->start = v;
    f->end = oldEnd;
    e->end = v;
    v->incoming = e;
    v->outgoing = f;
    oldEnd->incoming = f;
    return v;
}

// The start vertex survives and takes over the end vertex's outgoing edge; the edge and its end
// are erased, so pointers to them are dead afterwards. Callers first check canCollapse and release
// the edge's points.
OutlineVertex* OutlinePolygon::removeEdge(OutlineEdge* e)
{
    OutlineVertex* s = e->start;
    OutlineVertex* gone = e->end;
    s->outgoing = gone->outgoing;
    if (s->outgoing)
        s->outgoing->start = s;
    const std::int32_t goneId = gone->id;
    edges_.erase(e->id);
    vertices_.erase(goneId);
    return s;
}

OutlineEdge* OutlinePolygon::edgeById(std::int32_t id)
{
    auto it = edges_.find(id);
    return it == edges_.end() ? nullptr : &it->second;
}

bool OutlinePolygon::isValid() const
{
    if (vertices_.empty() || edges_.empty())
        return false;
    for (const auto& [id, e] : edges_)
        if (!e.isValid())
            return false;
    for (const auto& [id, v] : vertices_)
        if (!v.isValid())
            return false;
    return true;
}

NormalisingBox2D OutlinePolygon::boundingBox() const
{
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    for (const auto& [id, v] : vertices_) {
        x0 = std::min(x0, v.x);
        y0 = std::min(y0, v.y);
        x1 = std::max(x1, v.x);
        y1 = std::max(y1, v.y);
    }
    return NormalisingBox2D(x0, y0, x1, y1);
}

void OutlinePolygon::normalise(const NormalisingBox2D& box)
{
    for (auto& [id, v] : vertices_)
        box.normalise(v.x, v.y);
}

void OutlinePolygon::denormalise(const NormalisingBox2D& box)
{
    for (auto& [id, v] : vertices_)
        box.denormalise(v.x, v.y);
}

std::vector<const OutlineVertex*> OutlinePolygon::ordered() const
{
    std::vector<const OutlineVertex*> out;
    if (vertices_.empty())
        return out;
    const OutlineVertex* first = &vertices_.begin()->second;
    // An open polyline is walked from its start.
    for (std::size_t guard = 0; first->incoming && guard < vertices_.size(); ++guard) {
        first = first->incoming->start;
        if (first == &vertices_.begin()->second)
            break;
    }
    // Still having an incoming edge means the walk back met no open start, so a closed loop is
    // listed from its lowest id.
    if (first->incoming)
        first = &vertices_.begin()->second;
    const OutlineVertex* v = first;
    do {
        out.push_back(v);
        // The walk ends at an open end or on returning to the first vertex; the size limit stops
        // it if the links never lead back.
        v = v->outgoing ? v->outgoing->end : nullptr;
    } while (v && v != first && out.size() <= vertices_.size());
    return out;
}

void OutlinePolygon::relaxVertices(std::vector<OutlinePoint>& points, double kappa, int rounds, int iterations)
{
    for (int r = 0; r < rounds; ++r)
        for (auto& [id, v] : vertices_) {
            // Vertices move one after another in place, so later ones already see the new
            // positions of earlier ones.
            OutlineStar star = OutlineStar::aroundVertex(&v, points);
            const double before = star.turningAt(v.x, v.y);
            double x = v.x, y = v.y;
            star.optimalPosition(x, y, kappa, iterations);
            // The solver worked on copies, so skipping leaves vertex and points unchanged. A sharp
            // corner may still move if it gets no sharper.
            if (star.previous && star.next && star.turningAt(x, y) < kTurnBound && star.turningAt(x, y) < before)
                continue;
            v.x = x;
            v.y = y;
            star.reassign();
        }
}

// ---- stars ----------------------------------------------------------------------------------

OutlineStar OutlineStar::aroundVertex(OutlineVertex* v, std::vector<OutlinePoint>& data)
{
    OutlineStar s;
    s.data = &data;
    s.centre = v;
    s.previous = v->incoming ? v->incoming->start : nullptr;
    s.next = v->outgoing ? v->outgoing->end : nullptr;
    // Indexes are copied, so reassign can alter the edges' lists while it goes through the star's
    // own.
    if (v->incoming)
        v->incoming->appendPoints(s.points);
    if (v->outgoing)
        v->outgoing->appendPoints(s.points);
    return s;
}

// Models the edge shrunk to one vertex: the neighbours are those beyond its two ends, and the
// points come from the edge and the edges on either side, as all of them may change owner.
OutlineStar OutlineStar::forCollapse(OutlineEdge* e, std::vector<OutlinePoint>& data)
{
    OutlineStar s;
    s.data = &data;
    s.edge = e;
    OutlineEdge* in = e->start->incoming;
    OutlineEdge* out = e->end->outgoing;
    s.previous = in ? in->start : nullptr;
    s.next = out ? out->end : nullptr;
    e->appendPoints(s.points);
    if (in)
        in->appendPoints(s.points);
    if (out && !sameEdge(out, in))
        out->appendPoints(s.points);
    return s;
}

// The neighbours are the edge's own ends, as a new vertex would stand between them.
OutlineStar OutlineStar::forSplit(OutlineEdge* e, std::vector<OutlinePoint>& data)
{
    OutlineStar s;
    s.data = &data;
    s.edge = e;
    s.previous = e->start;
    s.next = e->end;
    e->appendPoints(s.points);
    return s;
}

// Answers 0 for the side towards previous, 1 for the side towards next and -1 without neighbours;
// a tie goes to previous. t runs from 0 at (x, y) to 1 at the neighbour.
int OutlineStar::closestSegment(const OutlinePoint& p, double x, double y, double& t, double& d2) const
{
    int best = -1;
    d2 = 1e30;
    t = 0.0;
    if (previous) {
        d2 = segmentDistance2(p.x, p.y, x, y, previous->x, previous->y, t);
        best = 0;
    }
    if (next) {
        double tn;
        const double dn = segmentDistance2(p.x, p.y, x, y, next->x, next->y, tn);
        if (best < 0 || dn < d2) {
            d2 = dn;
            t = tn;
            best = 1;
        }
    }
    return best;
}

// Alternates two steps: tie each point to its nearest place on the two sides, then solve the
// least-squares position for those fixed places. x and y serve as the starting guess and receive
// the result. A point at parameter t pulls the vertex with weight 1 - t, and each neighbour pulls
// with kappa.
double OutlineStar::optimalPosition(double& x, double& y, double kappa, int rounds) const
{
    if (!previous && !next)
        return 1e30;
    double W = 0.0, Rx = 0.0, Ry = 0.0;
    for (int round = 0; round < rounds; ++round) {
        W = 0.0;
        double qx = 0.0, qy = 0.0;
        Rx = Ry = 0.0;
        for (const OutlineVertex* n : {previous, next})
            if (n) {
                W += kappa;
                qx += kappa * n->x;
                qy += kappa * n->y;
                Rx += kappa * n->x * n->x;
                Ry += kappa * n->y * n->y;
            }
        for (std::int32_t index : points) {
            const OutlinePoint& p = (*data)[static_cast<std::size_t>(index)];
            double t, d2;
            const int s = closestSegment(p, x, y, t, d2);
            const OutlineVertex* n = s == 0 ? previous : next;
            const double w = 1.0 - t;
            const double px = p.x - t * n->x, py = p.y - t * n->y;
            W += w * w;
            qx += w * px;
            qy += w * py;
            Rx += px * px;
            Ry += py * py;
        }
        if (W > 0.0) {
            x = qx / W;
            y = qy / W;
        }
    }
    // The remaining cost in closed form, clamped as rounding may push it just below zero. With
    // kappa 1, neighbours (0, 0) and (2, 0) and no points, W = 2, x = 1 and Rx = 4, which leaves 4
    // - 2 = 2, the sum of both squared lengths.
    return std::max(0.0, Rx - W * x * x) + std::max(0.0, Ry - W * y * y);
}

double OutlineStar::turningAt(double x, double y) const
{
    if (!previous || !next)
        return 1.0;
    return turningCosine(previous->x, previous->y, x, y, next->x, next->y);
}

// Adds up the distances stored in the points without measuring again, so they have to be current.
double OutlineStar::energy(double kappa) const
{
    double sum = 0.0;
    for (std::int32_t index : points)
        sum += (*data)[static_cast<std::size_t>(index)].squaredDistance;
    const double spring = edge ? edge->springEnergy() : centre ? centre->springSum()
                                                               : 0.0;
    return sum + kappa * spring;
}

// Needs a centre already linked and placed. Side 0 goes to the incoming edge and side 1 to the
// outgoing one, matching previous and next.
void OutlineStar::reassign()
{
    if (!centre)
        return;
    for (std::int32_t index : points) {
        OutlinePoint& p = (*data)[static_cast<std::size_t>(index)];
        double t, d2;
        const int s = closestSegment(p, centre->x, centre->y, t, d2);
        if (s < 0)
            return;
        p.assign(s == 0 ? centre->incoming : centre->outgoing, d2);
    }
}

// ---- optimiser -------------------------------------------------------------------------------

OutlineOptimiser::OutlineOptimiser(OutlinePolygon& polygon, std::vector<OutlinePoint>& points, double representation,
                                   double kappa)
    : polygon_(polygon), points_(points), representation_(representation), kappa_(kappa)
{
    for (const auto& [id, e] : polygon.edges())
        addCandidate(id);
}

void OutlineOptimiser::addCandidate(std::int32_t id)
{
    if (id < 0)
        return;
    // -1 means not queued. The extra half of the old size spares a resize for each new id: size 4
    // and id 4 give 7.
    if (static_cast<std::size_t>(id) >= positionOf_.size())
        positionOf_.resize(static_cast<std::size_t>(id) + 1 + positionOf_.size() / 2, -1);
    if (positionOf_[static_cast<std::size_t>(id)] >= 0)
        return;
    positionOf_[static_cast<std::size_t>(id)] = static_cast<std::int32_t>(candidates_.size());
    candidates_.push_back(id);
}

void OutlineOptimiser::removeCandidate(std::int32_t id)
{
    if (id < 0 || static_cast<std::size_t>(id) >= positionOf_.size() || positionOf_[static_cast<std::size_t>(id)] < 0)
        return;
    const std::int32_t at = positionOf_[static_cast<std::size_t>(id)];
    const std::int32_t last = candidates_.back();
    // The last id fills the gap, so removal needs no shifting: taking 7 from 7, 3, 9 leaves 9, 3.
    candidates_[static_cast<std::size_t>(at)] = last;
    positionOf_[static_cast<std::size_t>(last)] = at;
    candidates_.pop_back();
    // Has to come last: if the removed id is itself the last, the line that stores at has just
    // marked it as queued.
    positionOf_[static_cast<std::size_t>(id)] = -1;
}

// Answers 0 when the edge was collapsed, 1 when that costs too much, 2 when the corner would be
// too sharp and 3 when the edge may not be collapsed.
int OutlineOptimiser::tryCollapse(OutlineEdge* e, int rounds)
{
    if (!e->canCollapse())
        return 3;
    const int ends = int(e->start->isEnd()) + int(e->end->isEnd());
    OutlineStar star = OutlineStar::forCollapse(e, points_);
    const OutlineVertex* s = e->start;
    const OutlineVertex* t = e->end;
    const double atStart = s->incoming ? turningCosine(s->incoming->start->x, s->incoming->start->y, s->x, s->y, t->x, t->y) : 1.0;
    const double atEnd = t->outgoing ? turningCosine(s->x, s->y, t->x, t->y, t->outgoing->end->x, t->outgoing->end->y) : 1.0;
    // The sharper of the two present corners is the measure for the merged one; an open end counts
    // as straight.
    const double before = std::min(atStart, atEnd);
    const double energyBefore = star.energy(kappa_);

    int kept = -1;
    double bestEnergy = 0.0;
    // One cheap round each from the start, the middle and the end of the edge: for (0, 0)-(4, 2)
    // these are (0, 0), (2, 1) and (4, 2). The best start is then solved again with the full
    // number of rounds.
    for (int k = 0; k < 3; ++k) {
        double x = s->x + (k / 2.0) * (t->x - s->x);
        double y = s->y + (k / 2.0) * (t->y - s->y);
        const double E = star.optimalPosition(x, y, kappa_, 1);
        const double quality = star.turningAt(x, y);
        if (quality < kTurnBound && quality < before)
            continue;
        if (kept < 0 || E < bestEnergy) {
            kept = k;
            bestEnergy = E;
        }
    }
    if (kept < 0)
        return 2;
    double x = s->x + (kept / 2.0) * (t->x - s->x);
    double y = s->y + (kept / 2.0) * (t->y - s->y);
    const double E = star.optimalPosition(x, y, kappa_, rounds);
    const double quality = star.turningAt(x, y);
    if (quality < kTurnBound && quality < before)
        return 2;
    // Losing an edge may raise the energy by less than representation_. With one such credit of
    // 0.005 and 0.010 before, 0.014 is accepted and 0.016 refused.
    if (E - energyBefore - (ends == 2 ? 3.0 : 1.0) * representation_ >= 0.0)
        return 1;

    // Without this, reassign would reach the erased edge through closestEdge. The star holds its
    // own copy of the indexes, so the points are not lost.
    e->releasePoints(points_);
    removeCandidate(e->id);
    OutlineVertex* v = polygon_.removeEdge(e);
    v->x = x;
    v->y = y;
    // The edge no longer exists; from here on the star describes the surviving vertex.
    star.edge = nullptr;
    star.centre = v;
    star.reassign();
    return 0;
}

// Places a new vertex starting from the middle of the edge; the rounds used are a + b.
int OutlineOptimiser::trySplit(OutlineEdge* e, int a, int b)
{
    OutlineStar star = OutlineStar::forSplit(e, points_);
    double sum = 0.0;
    for (std::int32_t index : star.points)
        sum += points_[static_cast<std::size_t>(index)].squaredDistance;
    const double energyBefore = sum + kappa_ * e->squaredLength();
    double x = (e->start->x + e->end->x) / 2, y = (e->start->y + e->end->y) / 2;
    const double E = star.optimalPosition(x, y, kappa_, a + b);
    // There was no corner here before, so a sharp one is refused outright.
    if (star.turningAt(x, y) < kTurnBound)
        return 2;
    // The reverse of the collapse test: an extra edge must lower the energy by more than
    // representation_.
    if (E - energyBefore + representation_ >= 0.0)
        return 1;
    OutlineVertex* v = polygon_.splitEdge(e);
    v->x = x;
    v->y = y;
    star.edge = nullptr;
    star.centre = v;
    star.reassign();
    // Both halves are queued, as either may now be worth another collapse or split.
    addCandidate(v->incoming->id);
    addCandidate(v->outgoing->id);
    return 0;
}

// Takes one edge off the queue per pass. Only a successful split adds edges, so the loop ends once
// the queued ones bring no further split.
void OutlineOptimiser::run()
{
    while (!candidates_.empty()) {
        // The seeded 15-bit source, twice, so long outlines are covered and
        // runs repeat.
        const auto high = static_cast<std::uint32_t>(randomUnit() * 32767.0);
        const auto low = static_cast<std::uint32_t>(randomUnit() * 32767.0);
        // The modulo maps the draw onto the queue: high 1 and low 5 make 32773, which picks place
        // 3 among 10 edges.
        const std::int32_t id = candidates_[((high << 15) | low) % candidates_.size()];
        removeCandidate(id);
        OutlineEdge* e = polygon_.edgeById(id);
        if (!e)
            continue;
        // A split is tried only after a refused collapse, because a successful one has erased e.
        if (tryCollapse(e, 4) != 0)
            trySplit(e, 3, 4);
    }
}
