/*
 * Builds an indexed triangle mesh and thins it by collapsing edges, cheapest geometric error
 * first. Loading fills the vertex and triangle arrays, then derives bounds, texture coordinates,
 * quadrics, edge pairs and colours in that order, since later steps read what earlier ones stored.
 * Records refer to each other by array index, and removal clears a flag or drops an index from a
 * list, so indices stay stable while the mesh shrinks. decimate() takes pairs from a queue ordered
 * by cost; contract() merges the two ends, repairs the lists around them and puts the changed
 * pairs back with new costs. The view methods skip dead records and renumber the rest.
 */
#include "MeshModel.h"

#include "MeshColour.h"

#include "scan/support/RandomUnit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <utility>

// ---- quadrics ---------------------------------------------------------------------

Quadric Quadric::ofPlane(float a, float b, float c, float d, float w)
{
    Quadric q;
    // The upper triangle of the symmetric 4 x 4 matrix, row by row; error() relies on this order.
    // For the plane z = 0, (0, 0, 1, 0), just q[7] is 1, so a point at z = 2 has error 4, its
    // squared distance.
    const float v[10] = {a * a, a * b, a * c, a * d, b * b, b * c, b * d, c * c, c * d, d * d};
    std::copy(std::begin(v), std::end(v), q.q);
    q.weight = w;
    return q;
}

// Scales the ten coefficients and leaves the weight alone, so computeQuadrics() can pass the area
// as weight and then scale by it without squaring the weight.
void Quadric::scale(float s)
{
    for (float& v : q)
        v *= s;
}

// Adding coefficients adds errors: the sum evaluated at a point gives the total of both quadrics'
// errors there. Costing a pair and merging two vertices both depend on this.
Quadric& Quadric::operator+=(const Quadric& o)
{
    for (int k = 0; k < 10; ++k)
        q[k] += o.q[k];
    weight += o.weight;
    return *this;
}

float Quadric::error(const FloatVector& p) const
{
    const float x = p.x, y = p.y, z = p.z;
    // Off-diagonal terms occur twice in the symmetric matrix but are stored once, hence the
    // factors of 2.
    return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y + 2 * q[5] * y * z +
           2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
}

namespace {

// The contraction queue's key for an error. Coordinates near the top of the
// single-precision range overflow the quadric's products, and the error of
// such a pair comes out infinite or not a number. A key that is not a number
// compares neither below nor above any other, which breaks the ordering the
// queue relies on (it misplaces entries, cheapest no longer first); such
// pairs are costed as infinitely expensive instead and contracted last.
float queueCost(float error)
{
    return std::isfinite(error) ? error : std::numeric_limits<float>::infinity();
}

}  // namespace

// ---- building ---------------------------------------------------------------------

MeshModel::MeshModel(TriangleList& triangles, VertexMap& vertices, int colourMode, MeshIntensityRange range)
    : colourMode_(colourMode), range_(range)
{
    vertices_.reserve(vertices.size() + 1);
    triangles_.reserve(triangles.size() + 1);
    // Entry 0 is a placeholder with its in-use flag clear. addVertex() and addTriangle() number a
    // record by the current array size, so these must go in before the first real record for
    // numbering to start at 1.
    vertices_.emplace_back();
    triangles_.emplace_back();
    // Maps the caller's vertex IDs, which may have gaps, to consecutive array indices.
    std::map<std::int32_t, std::int32_t> indexOfId;
    for (const auto& [id, v] : vertices)
        indexOfId.emplace(id, addVertex(v.position));
    vertices.clear();
    for (const SurfaceTriangle& t : triangles) {
        std::int32_t c[3];
        bool known = true;
        for (int k = 0; k < 3; ++k) {
            const auto found = indexOfId.find(t.corners[k]);
            known = known && found != indexOfId.end();
            // Once one corner is unknown the flag stays false, so a later lookup is not
            // dereferenced even if it succeeds; the 0 is a filler that the test below discards.
            c[k] = known ? found->second : 0;
        }
        if (!known || c[0] == c[1] || c[1] == c[2] || c[0] == c[2])
            continue;  // names no vertex of the map, or a corner twice
        addTriangle(c[0], c[1], c[2]);
        MeshTriangle& made = triangles_.back();
        // The input's label field supplies the colour and its spare field the label.
        made.colour = t.label;
        made.label = t.spare;
    }
    triangles.clear();
    // Three edges per triangle is the upper limit, reached when no edge is shared.
    pairs_.reserve(3 * triangles_.size() + 3);
    loaded_ = true;
    // The order matters: texture coordinates divide by the bounds, pair costs add up vertex
    // quadrics, and vertex colours average the triangle colours that shade() may have just
    // replaced.
    computeBounds();
    computeTextureCoordinates();
    computeQuadrics();
    buildPairs();
    if (colourMode_ == MeshShadedGrey)
        shade();
    computeVertexColours();
}

MeshModel::MeshModel(const std::string& path, bool /*multiPart*/)
{
    std::string lower = path;
    // The character goes through unsigned char because tolower is undefined for negative values
    // other than EOF, which plain char can produce for non-ASCII path bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The length test comes first because size() - 4 would wrap round for a shorter path.
    const bool vrml = lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".wrl") == 0;
    loadFile(path, vrml);
}

MeshModel::~MeshModel()
{
    clear();
    queue_.clear();
}

// Empties the queue together with the pairs, as each queued pair holds an iterator into it. The
// placeholder entries go too, so they have to be put back before records are added again, or
// numbering would start at 0.
void MeshModel::emptyArrays()
{
    vertices_.clear();
    triangles_.clear();
    pairs_.clear();
    queue_.clear();
    // clear() keeps the capacity; this asks for the memory itself to be given back.
    vertices_.shrink_to_fit();
    triangles_.shrink_to_fit();
    pairs_.shrink_to_fit();
}

// Each list number is reset to -1 after its release, so a second call, such as the destructor's
// after an explicit clear(), does not free a list twice.
void MeshModel::clear()
{
    for (int* list : {&texturedList_, &flatList_, &pickList_}) {
        if (*list >= 0 && releaseList_)
            releaseList_(*list);
        *list = -1;
    }
    emptyArrays();
    loaded_ = false;
}

std::int32_t MeshModel::addVertex(const FloatVector& p)
{
    DeciVertex v;
    v.index = static_cast<std::int32_t>(vertices_.size());
    v.position = p;
    v.inUse = 1;
    vertices_.push_back(std::move(v));
    return vertices_.back().index;
}

// Needs t.index to be set already, because that number is entered in the corner vertices' lists.
// It appends without removing earlier entries, so it suits a triangle that is not yet listed
// anywhere. The corner order decides which way the normal points.
void MeshModel::setCorners(MeshTriangle& t, std::int32_t i0, std::int32_t i1, std::int32_t i2)
{
    t.corners[0] = i0;
    t.corners[1] = i1;
    t.corners[2] = i2;
    const FloatVector& c0 = vertices_[static_cast<std::size_t>(i0)].position;
    const FloatVector& c1 = vertices_[static_cast<std::size_t>(i1)].position;
    const FloatVector& c2 = vertices_[static_cast<std::size_t>(i2)].position;
    t.normal = unitVector(crossProduct(c1 - c0, c2 - c0));
    for (std::int32_t c : t.corners)
        vertices_[static_cast<std::size_t>(c)].triangles.push_back(t.index);
    t.inUse = 1;
}

void MeshModel::addTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2)
{
    MeshTriangle t;
    t.index = static_cast<std::int32_t>(triangles_.size());
    t.shade = static_cast<float>(randomUnit());
    triangles_.push_back(t);
    setCorners(triangles_.back(), i0, i1, i2);
}

// The first in-use vertex seeds both limits, so the origin does not creep into the box of a mesh
// lying away from it. With no vertex in use, the limits keep their previous values.
void MeshModel::computeBounds()
{
    bool first = true;
    for (const DeciVertex& v : vertices_) {
        if (!v.inUse)
            continue;
        if (first) {
            min_ = max_ = v.position;
            first = false;
            continue;
        }
        min_ = FloatVector(std::min(min_.x, v.position.x), std::min(min_.y, v.position.y), std::min(min_.z, v.position.z));
        max_ = FloatVector(std::max(max_.x, v.position.x), std::max(max_.y, v.position.y), std::max(max_.z, v.position.z));
    }
    centre_ = min_ + (max_ - min_) / 2.0f;
}

void MeshModel::computeTextureCoordinates()
{
    const float dx = max_.x - min_.x, dz = max_.z - min_.z;
    for (DeciVertex& v : vertices_) {
        if (!v.inUse)
            continue;
        // Maps x to s and z to t, each over 0 to 1: with x running from 10 to 30, a vertex at 15
        // gets s = 0.25. A mesh with no extent along an axis gets 0 instead of a division by zero.
        v.s = dx != 0.0f ? (v.position.x - min_.x) / dx : 0.0f;
        v.t = dz != 0.0f ? (v.position.z - min_.z) / dz : 0.0f;
    }
}

// Adds to the quadrics already in the vertices, so it must run once per load; a second run would
// count each triangle twice.
void MeshModel::computeQuadrics()
{
    for (std::size_t i = 1; i < triangles_.size(); ++i) {
        const MeshTriangle& t = triangles_[i];
        const FloatVector& a = vertices_[static_cast<std::size_t>(t.corners[0])].position;
        const FloatVector& b = vertices_[static_cast<std::size_t>(t.corners[1])].position;
        const FloatVector& c = vertices_[static_cast<std::size_t>(t.corners[2])].position;
        const FloatVector across = crossProduct(b - a, c - a);
        const float area = vectorLength(across) / 2.0f;
        const FloatVector n = unitVector(across);
        // The last coefficient puts the plane through corner a. Scaling by the area makes large
        // faces resist movement more than slivers: moving 2 units off the plane of a triangle of
        // area 0.5 costs 4 x 0.5 = 2.
        Quadric q = Quadric::ofPlane(n.x, n.y, n.z, -(n * a), area);
        q.scale(area);
        for (std::int32_t k : t.corners)
            vertices_[static_cast<std::size_t>(k)].quadric += q;
    }
}

// Makes one pair per distinct edge and counts the faces on it. It clears pairs_ itself but appends
// to the queue and to the vertices' pair lists, so both must be empty beforehand.
void MeshModel::buildPairs()
{
    pairs_.clear();
    pairs_.emplace_back();  // entry 0 is never used
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> byEdge;
    for (std::size_t i = 1; i < triangles_.size(); ++i) {
        MeshTriangle& t = triangles_[i];
        if (!t.inUse)
            continue;
        for (int k = 0; k < 3 && t.inUse; ++k) {
            const std::int32_t u = t.corners[k], w = t.corners[(k + 1) % 3];
            // Neighbouring triangles may run along a shared edge in opposite directions; putting
            // the smaller index first gives both the same key and establishes a < b.
            const std::pair<std::int32_t, std::int32_t> key(std::min(u, w), std::max(u, w));
            const auto found = byEdge.find(key);
            if (found != byEdge.end()) {
                DeciPair& known = pairs_[static_cast<std::size_t>(found->second)];
                // The rejected triangle stays in its corners' lists with the flag cleared, which
                // is why code walking those lists tests inUse. Clearing the flag also ends the
                // loop over its edges.
                if (known.faceCount == 2)
                    t.inUse = 0;  // a third face on an edge
                else
                    ++known.faceCount;
                continue;
            }
            DeciPair p;
            p.index = static_cast<std::int32_t>(pairs_.size());
            p.a = key.first;
            p.b = key.second;
            Quadric q = vertices_[static_cast<std::size_t>(p.a)].quadric;
            q += vertices_[static_cast<std::size_t>(p.b)].quadric;
            p.position = (vertices_[static_cast<std::size_t>(p.a)].position + vertices_[static_cast<std::size_t>(p.b)].position) / 2.0f;
            p.cost = queueCost(q.error(p.position));
            p.faceCount = 1;
            pairs_.push_back(p);
            byEdge.emplace(key, p.index);
        }
    }
    // Queueing happens after all faces are counted, since an edge's final count is unknown until
    // then. The walk is in key order and a multimap keeps equal keys in insertion order, so ties
    // in cost start out ordered by vertex index.
    for (const auto& [key, index] : byEdge) {
        DeciPair& p = pairs_[static_cast<std::size_t>(index)];
        // A border edge, with one face, is left out of the queue here but is still valid and
        // listed at both ends, so contract() can rename it, and queues it when a neighbouring edge
        // collapses.
        if (p.faceCount == 2) {
            // Multimap iterators survive other insertions and erasures, so the stored entry lets
            // unqueue() remove exactly this pair without searching among equal costs.
            p.entry = queue_.emplace(p.cost, p.index);
            p.queued = true;
        }
        p.valid = true;
        vertices_[static_cast<std::size_t>(p.a)].pairs.push_back(p.index);
        vertices_[static_cast<std::size_t>(p.b)].pairs.push_back(p.index);
    }
}

void MeshModel::shade()
{
    // About 1 / sqrt(3), which makes (light, light, light) nearly a unit vector, so the dot
    // product with a unit normal stays within -1 to 1.
    const float light = 0.577f;
    for (std::size_t i = 1; i < triangles_.size(); ++i) {
        MeshTriangle& t = triangles_[i];
        if (!t.inUse)
            continue;
        float lit = t.normal * FloatVector(light, light, light);
        // A triangle too large for its cross product in single precision
        // has no finite normal: it is shaded as one that faces no way, as a
        // degenerate triangle (zero normal) is, not from a NaN.
        if (!std::isfinite(lit))
            lit = 0.0f;
        // Maps -1..1 to 0.4..1.0 of full scale, so faces turned away remain visible. A lit value
        // of 0 gives 0.7 x 65535, about 45874; the largest possible value stays below 65535 and
        // fits the 16 bits.
        t.colour = static_cast<std::uint16_t>(((lit + 1.0f) * 0.3f + 0.4f) * 65535.0f);
    }
}

void MeshModel::computeVertexColours()
{
    // Vertices already marked as computed are skipped, so a repeated call does not refresh them
    // after triangle colours change.
    for (DeciVertex& v : vertices_) {
        if (!v.inUse || v.colourComputed)
            continue;
        std::uint32_t sum = 0, count = 0;
        bool any = false;
        std::uint16_t last = 0;
        for (std::int32_t ti : v.triangles) {
            const MeshTriangle& t = triangles_[static_cast<std::size_t>(ti)];
            if (!t.inUse)
                continue;
            any = true;
            last = t.colour;
            // With the default range of minimum 65535 and maximum 0, each colour fails one of the
            // two tests, so nothing is counted and the vertex keeps its colour.
            if (colourMode_ == MeshIntensity && (t.colour < range_.minimum || t.colour > range_.maximum))
                continue;
            sum += t.colour;
            ++count;
        }
        // Packed colours cannot be averaged as plain numbers because carries would cross between
        // components, so the last in-use triangle's colour is taken whole. Greys are averaged with
        // truncation: 100, 200 and 201 give 167.
        if (colourMode_ == MeshRgb15) {
            if (any)
                v.colour = last;
        } else if (count > 0) {
            v.colour = static_cast<std::uint16_t>(sum / count);
        }
        v.colourComputed = 1;
    }
}

void MeshModel::finishLoad()
{
    computeBounds();
    computeTextureCoordinates();
    computeQuadrics();
    buildPairs();
    if (colourMode_ == MeshShadedGrey) {
        shade();
        computeVertexColours();
    }
}

// ---- views ------------------------------------------------------------------------

std::vector<Vector> MeshModel::vertices() const
{
    std::vector<Vector> out;
    for (const DeciVertex& v : vertices_)
        if (v.inUse)
            out.emplace_back(v.position);
    return out;
}

std::vector<std::array<int, 3>> MeshModel::triangles() const
{
    // Dead vertices leave gaps that the output must not have: if records 1, 2 and 4 are in use,
    // they become 0, 1 and 2. The numbering matches the order in which vertices() lists them.
    std::vector<int> number(vertices_.size(), -1);
    int next = 0;
    for (std::size_t i = 0; i < vertices_.size(); ++i)
        if (vertices_[i].inUse)
            number[i] = next++;
    std::vector<std::array<int, 3>> out;
    for (std::size_t i = 1; i < triangles_.size(); ++i) {
        const MeshTriangle& t = triangles_[i];
        if (t.inUse)
            out.push_back({number[static_cast<std::size_t>(t.corners[0])], number[static_cast<std::size_t>(t.corners[1])],
                           number[static_cast<std::size_t>(t.corners[2])]});
    }
    return out;
}

int MeshModel::edgeCount() const
{
    std::vector<std::pair<int, int>> edges;
    for (std::size_t i = 1; i < triangles_.size(); ++i) {
        const MeshTriangle& t = triangles_[i];
        if (!t.inUse)
            continue;
        for (int k = 0; k < 3; ++k)
            edges.emplace_back(std::min(t.corners[k], t.corners[(k + 1) % 3]), std::max(t.corners[k], t.corners[(k + 1) % 3]));
    }
    // Sorting brings the two copies of a shared edge together, which unique() needs in order to
    // drop one. Two triangles sharing an edge give 6 entries and 5 distinct edges.
    std::sort(edges.begin(), edges.end());
    return static_cast<int>(std::unique(edges.begin(), edges.end()) - edges.begin());
}

// ---- decimation -------------------------------------------------------------------

void MeshModel::unqueue(DeciPair& p)
{
    if (p.queued) {
        queue_.erase(p.entry);
        p.queued = false;
    }
}

// The cost is the queue's key and cannot be changed in place, so the old entry is erased and a new
// one inserted. Both ends must already have their final position and quadric, as the cost is
// computed from them here.
void MeshModel::requeue(DeciPair& p)
{
    unqueue(p);
    if (p.a > p.b)
        std::swap(p.a, p.b);
    const DeciVertex& a = vertices_[static_cast<std::size_t>(p.a)];
    const DeciVertex& b = vertices_[static_cast<std::size_t>(p.b)];
    Quadric q = a.quadric;
    q += b.quadric;
    p.position = (a.position + b.position) / 2.0f;
    p.cost = queueCost(q.error(p.position));
    p.entry = queue_.emplace(p.cost, p.index);
    p.queued = true;
}

void MeshModel::decimate(int percent)
{
    // The percentage is the share of the mesh's triangles that goes. A
    // contraction of an inner edge takes two triangles; counting contractions
    // as a share of the edges instead (about three per vertex) would collapse
    // every vertex of a closed mesh at about a third.
    long live = 0;
    for (std::size_t i = 1; i < triangles_.size(); ++i)
        live += triangles_[i].inUse != 0;
    // With 100 live triangles and 50 percent, n is 25 contractions, which take about 50 triangles.
    // Fractions are cut off, and a percentage outside 0 to 100 is clamped.
    const long n = static_cast<long>(static_cast<double>(std::clamp(percent, 0, 100)) * static_cast<double>(live) *
                                     0.01 / 2.0);
    for (long k = 0; k < n; ++k) {
        // contract() marks duplicate pairs invalid but leaves their queue entries behind; they are
        // dropped here when they reach the front. The queued flag is cleared first, so the dead
        // iterator is not used again.
        while (!queue_.empty() && !pairs_[static_cast<std::size_t>(queue_.begin()->second)].valid) {
            pairs_[static_cast<std::size_t>(queue_.begin()->second)].queued = false;
            queue_.erase(queue_.begin());
        }
        if (queue_.empty())
            break;
        DeciPair& p = pairs_[static_cast<std::size_t>(queue_.begin()->second)];
        // The pair has to leave the queue before it is contracted: it stays valid and contract()
        // does not touch its entry, so it would otherwise come up again at the front.
        unqueue(p);
        p.contracted = true;
        contract(p);
    }
    for (std::size_t i = 1; i < triangles_.size(); ++i) {
        if (!triangles_[i].inUse)
            continue;
        for (std::int32_t c : triangles_[i].corners)
            for (std::int32_t ti : vertices_[static_cast<std::size_t>(c)].triangles)
                if (!triangles_[static_cast<std::size_t>(ti)].inUse)
                    std::printf("DeciVertex::check Warning Triangle !inUse %d\n", ti);
    }
    // An edge keeps at most two faces.
    std::map<std::pair<std::int32_t, std::int32_t>, int> uses;
    // Merging vertices can bring further faces onto an edge. Triangles are taken in record order,
    // so of three on one edge the first two stay and the third goes.
    for (std::size_t i = 1; i < triangles_.size(); ++i) {
        MeshTriangle& t = triangles_[i];
        if (!t.inUse)
            continue;
        for (int e = 0; e < 3; ++e) {
            const std::int32_t u = t.corners[e], w = t.corners[(e + 1) % 3];
            int& count = uses[{std::min(u, w), std::max(u, w)}];
            if (count >= 2)
                t.inUse = 0;
            ++count;
        }
    }
    std::printf(" Removed %ld\n", n);
    std::fflush(stdout);
}

namespace {

void sortUnique(std::vector<std::int32_t>& list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

bool holds(const std::vector<std::int32_t>& list, std::int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Merges vertex a (s) into vertex b (d). No step adds vertices, triangles or pairs, so references
// into those arrays stay good throughout.
void MeshModel::contract(DeciPair& p)
{
    if (!p.valid || p.a == p.b)
        return;
    DeciVertex& s = vertices_[static_cast<std::size_t>(p.a)];
    DeciVertex& d = vertices_[static_cast<std::size_t>(p.b)];
    // 1. The kept vertex moves to the middle.
    d.position = (s.position + d.position) / 2.0f;
    // 2. Triangles on the edge go; the rest of both fans join.
    std::vector<std::int32_t> kept;
    for (std::int32_t ti : d.triangles) {
        // A triangle in both vertices' lists has both as corners, so it contains the edge and
        // would collapse to a line.
        if (holds(s.triangles, ti))
            triangles_[static_cast<std::size_t>(ti)].inUse = 0;
        else
            kept.push_back(ti);
    }
    // The edge's own triangles come back in through s's list on purpose: step 4 reaches their
    // third corners through this list and then removes the dead entries from those corners too.
    kept.insert(kept.end(), s.triangles.begin(), s.triangles.end());
    sortUnique(kept);
    d.triangles = std::move(kept);
    s.inUse = 0;
    // 3. Pairs: s's become D's; duplicates made by the renaming go.
    std::vector<std::int32_t> pairs = d.pairs;
    pairs.insert(pairs.end(), s.pairs.begin(), s.pairs.end());
    sortUnique(pairs);
    // After renaming, the contracted pair would join d to itself.
    pairs.erase(std::remove(pairs.begin(), pairs.end(), p.index), pairs.end());
    std::set<std::pair<std::int32_t, std::int32_t>> seen;
    std::vector<std::int32_t> remaining;
    for (std::int32_t pi : pairs) {
        DeciPair& q = pairs_[static_cast<std::size_t>(pi)];
        if (q.a == s.index)
            q.a = d.index;
        if (q.b == s.index)
            q.b = d.index;
        if (q.a > q.b)
            std::swap(q.a, q.b);
        // If s = 3 and d = 5 both had an edge to 7, the pairs (3, 7) and (5, 7) are now both (5,
        // 7). The one with the lower index survives; the other becomes invalid, and decimate()
        // later discards any queue entry it has.
        if (!seen.insert({q.a, q.b}).second) {
            q.valid = false;
            continue;
        }
        remaining.push_back(pi);
    }
    // Runs after all renaming and duplicate checks are done. A dropped duplicate has the same far
    // end as the pair that survived it, so visiting the survivors reaches each list that still
    // names an invalid pair.
    for (std::int32_t pi : remaining) {
        const DeciPair& q = pairs_[static_cast<std::size_t>(pi)];
        DeciVertex& other = vertices_[static_cast<std::size_t>(q.a == d.index ? q.b : q.a)];
        std::vector<std::int32_t> own;
        for (std::int32_t oi : other.pairs) {
            DeciPair& o = pairs_[static_cast<std::size_t>(oi)];
            if (o.valid && (o.a == s.index || o.b == s.index))
                o.valid = false;
            if (o.valid)
                own.push_back(oi);
        }
        other.pairs = std::move(own);
    }
    d.pairs = std::move(remaining);
    s.pairs.clear();
    // 4. s's triangles name D; the fan's vertices tidy their lists.
    std::vector<std::int32_t> neighbours;
    // s's own list is still intact here and must be, since it tells which triangles to rename; it
    // is cleared further down.
    for (std::int32_t ti : s.triangles) {
        MeshTriangle& t = triangles_[static_cast<std::size_t>(ti)];
        for (std::int32_t& c : t.corners)
            if (c == s.index)
                c = d.index;
    }
    for (std::int32_t ti : d.triangles)
        for (std::int32_t c : triangles_[static_cast<std::size_t>(ti)].corners)
            neighbours.push_back(c);
    sortUnique(neighbours);
    // The corners were gathered beforehand because d is one of them: its own triangle list is
    // shortened in this loop and could not be walked at the same time.
    for (std::int32_t vi : neighbours) {
        std::vector<std::int32_t>& list = vertices_[static_cast<std::size_t>(vi)].triangles;
        sortUnique(list);
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](std::int32_t ti) { return !triangles_[static_cast<std::size_t>(ti)].inUse; }),
                   list.end());
    }
    s.triangles.clear();
    // 5. and 6. D carries both quadrics; its pairs are costed again.
    d.quadric += s.quadric;
    // Follows both the move and the quadric sum, as each new cost reads them. Border pairs around
    // d enter the queue here as well.
    for (std::int32_t pi : d.pairs)
        requeue(pairs_[static_cast<std::size_t>(pi)]);
    // 7. Two triangles over the same corners face each other: both go.
    std::map<std::array<std::int32_t, 3>, std::int32_t> byCorners;
    // A copy, because d is a corner of both mirrored triangles and the erasing below shortens
    // d.triangles during the walk.
    std::vector<std::int32_t> list = d.triangles;
    for (std::int32_t ti : list) {
        MeshTriangle& t = triangles_[static_cast<std::size_t>(ti)];
        if (!t.inUse)
            continue;
        if (t.corners[0] == t.corners[1])
            std::printf("Error\n");
        std::array<std::int32_t, 3> key{t.corners[0], t.corners[1], t.corners[2]};
        // Sorting makes the key independent of winding and starting corner: (2, 5, 9) and (9, 5,
        // 2) count as the same triangle.
        std::sort(key.begin(), key.end());
        const auto [at, fresh] = byCorners.emplace(key, ti);
        if (fresh)
            continue;
        std::printf("Found Mirrored Triangles\n");
        for (std::int32_t gone : {at->second, ti}) {
            MeshTriangle& g = triangles_[static_cast<std::size_t>(gone)];
            g.inUse = 0;
            for (std::int32_t c : g.corners) {
                std::vector<std::int32_t>& cl = vertices_[static_cast<std::size_t>(c)].triangles;
                cl.erase(std::remove(cl.begin(), cl.end(), gone), cl.end());
            }
        }
        // Forgetting the key lets a further triangle over the same corners start afresh: of three
        // such triangles, the first two cancel and the third stays.
        byCorners.erase(at);
    }
    std::vector<std::int32_t> live;
    for (std::int32_t ti : d.triangles) {
        if (triangles_[static_cast<std::size_t>(ti)].inUse)
            live.push_back(ti);
        else
            std::printf("removing triangle that is not in use \n");
    }
    d.triangles = std::move(live);
}

// ---- colours of the drawing ------------------------------------------------------

void MeshModel::triangleColour(const MeshTriangle& t, float out[3]) const
{
    if (colourMode_ == MeshRgb15) {
        rgb15Components(t.colour, out);
        return;
    }
    // Grey is stored over the full 16 bits, so 65535 becomes 1.0 in all three components.
    out[0] = out[1] = out[2] = static_cast<float>(t.colour) / 65535.0f;
}
