/*
 * Builds and edits a triangle mesh whose vertices, edges and faces sit in three maps by ID and
 * point at one another directly. The constructor adds the vertices, joins the triangles through
 * addTriangle, which shares edges between neighbours, and orders the edge fans around the vertices
 * last. splitEdge refines the finished mesh and keeps those fans in order itself. validate changes
 * the mesh, while isValid and integrityCheck just read it. exportMesh turns the records back into
 * a numbered vertex map and a triangle list.
 */
#include "mesh/OptiMesh.h"

#include <iostream>
#include <stdexcept>
#include <string>

namespace {

// One past the largest key, so gaps stay unfilled: keys 1, 2, 5 give 6. Once 5 is erased the next
// ID is 3, so an ID can come back into use.
template <typename Map>
std::int32_t nextId(const Map& map)
{
    return map.empty() ? 1 : map.rbegin()->first + 1;
}

}  // namespace

OptiMesh::OptiMesh(const VertexMap& vertices, const TriangleList& triangles)
{
    // The triangles name the map's IDs; the mesh numbers its own vertices
    // 1, 2, 3 ... in map order, so a map with gaps is translated rather than
    // silently wired to the wrong vertices.
    std::map<std::int32_t, std::int32_t> idOf;
    for (const auto& [mapId, entry] : vertices) {
        OptiVertex* v = addVertex();
        v->position = Vector(entry.position);
        // Map IDs 3, 7, 9 become 1, 2, 3, and a triangle (7, 9, 3) is then added as (2, 3, 1).
        idOf.emplace(mapId, v->id);
    }
    for (const SurfaceTriangle& t : triangles) {
        std::int32_t c[3];
        for (int k = 0; k < 3; ++k) {
            auto it = idOf.find(t.corners[k]);
            if (it == idOf.end())
                throw std::runtime_error("Triangle names vertex " + std::to_string(t.corners[k]) + ", which the vertex map does not hold");
            c[k] = it->second;
        }
        addTriangle(c[0], c[1], c[2]);
    }
    // addTriangle appends edges in the order the triangles arrive, so the fans can be put in order
    // once the last triangle is in.
    for (auto& [id, v] : vertices_)
        v.orderFan();
}

OptiVertex* OptiMesh::addVertex()
{
    const std::int32_t id = nextId(vertices_);
    return &vertices_.try_emplace(id, id).first->second;
}

OptiEdge* OptiMesh::addEdge()
{
    const std::int32_t id = nextId(edges_);
    return &edges_.try_emplace(id, id).first->second;
}

OptiFace* OptiMesh::addFace()
{
    const std::int32_t id = nextId(faces_);
    return &faces_.try_emplace(id, id).first->second;
}

OptiFace* OptiMesh::addTriangle(std::int32_t a, std::int32_t b, std::int32_t c)
{
    // The corners are looked up before anything is added, so an unknown ID throws with the mesh
    // unchanged.
    OptiVertex* v[3] = {vertexById(a), vertexById(b), vertexById(c)};
    for (int k = 0; k < 3; ++k)
        if (!v[k])
            throw std::runtime_error("Triangle names vertex " + std::to_string(k == 0 ? a : k == 1 ? b
                                                                                                   : c) +
                                     ", which the mesh does not hold");
    OptiFace* f = addFace();
    OptiEdge* e[3];
    for (int k = 0; k < 3; ++k) {
        OptiVertex* from = v[k];
        OptiVertex* to = v[(k + 1) % 3];
        e[k] = from->edgeTo(to);
        if (!e[k]) {
            e[k] = addEdge();
            e[k]->firstVertex = from;
            e[k]->secondVertex = to;
            // The edge is listed at both ends, so a neighbouring triangle that runs it the other
            // way can find it from its own corner.
            from->appendEdge(e[k]);
            to->appendEdge(e[k]);
        }
        e[k]->addFace(f);
    }
    f->firstEdge = e[0];
    f->secondEdge = e[1];
    f->thirdEdge = e[2];
    return f;
}

bool OptiMesh::isValid() const
{
    if (vertices_.empty() || edges_.empty() || faces_.empty())
        return false;
    for (const auto& [id, e] : edges_)
        if (!e.isValid())
            return false;
    for (const auto& [id, f] : faces_)
        if (!f.isValid(false))
            return false;
    for (const auto& [id, v] : vertices_)
        if (!v.checkFan())
            return false;
    return true;
}

void OptiMesh::validate()
{
    // IDs are gathered first because erasing and splitting both change the map this loop walks.
    std::vector<std::int32_t> empty;
    std::vector<std::int32_t> bowTies;
    for (const auto& [id, v] : vertices_) {
        if (v.fan.empty())
            empty.push_back(id);
        else if (v.boundaryEdgeCount() == 4)
            bowTies.push_back(id);
    }
    for (auto it = empty.rbegin(); it != empty.rend(); ++it)
        vertices_.erase(*it);
    // Each repair adds records but never moves the existing ones.
    for (auto it = bowTies.rbegin(); it != bowTies.rend(); ++it)
        vertices_.at(*it).splitBowTie(*this);
}

bool OptiMesh::integrityCheck() const
{
    std::cout << "OptiMesh::integrityCheck() \n";
    std::cout << ".. has " << faces_.size() << " faces\n";
    std::size_t passed = 0;
    for (const auto& [id, f] : faces_) {
        if (!f.isValid(true)) {
            // The number printed counts the faces that passed before this one, in ID order; it is
            // not the face's ID.
            std::cout << ".... failed on Face " << passed << '\n';
            return false;
        }
        ++passed;
    }
    std::cout << "Test Passed " << faces_.size() << '\n';
    return true;
}

// Splits edge u-v at a new vertex w, whose position is not set here. An inner edge gains one
// vertex, three edges and two faces; a boundary edge gains one vertex, two edges and one face.
// Returns null, with nothing added, when the edge lacks a first face, an end or a side edge it
// needs.
OptiVertex* OptiMesh::splitEdge(OptiEdge* e)
{
    OptiFace* f1 = e->firstFace;
    OptiFace* f2 = e->secondFace;
    OptiVertex* u = e->firstVertex;
    OptiVertex* v = e->secondVertex;
    if (!f1 || !u || !v)
        return nullptr;
    OptiVertex* s = f1->oppositeVertex(e);
    OptiVertex* t = f2 ? f2->oppositeVertex(e) : nullptr;
    OptiEdge* sideS = s ? f1->edgeJoining(v, s) : nullptr;
    OptiEdge* sideT = t ? f2->edgeJoining(v, t) : nullptr;
    if (!sideS || (f2 && !sideT))
        return nullptr;

    OptiEdge* e1 = addEdge();
    OptiEdge* e2 = f2 ? addEdge() : nullptr;
    OptiEdge* d = addEdge();
    OptiVertex* w = addVertex();
    OptiFace* n1 = addFace();
    OptiFace* n2 = f2 ? addFace() : nullptr;

    // The old edge shrinks to u-w and stays in f1 and f2, so u's fan needs no change; d takes over
    // w-v.
    e->secondVertex = w;
    d->firstVertex = w;
    d->secondVertex = v;
    d->firstFace = n1;
    d->secondFace = n2;

    e1->firstVertex = s;
    e1->secondVertex = w;
    e1->firstFace = f1;
    e1->secondFace = n1;
    // f1 keeps the u half and trades its side at v for e1; the side passes to n1, which must
    // replace f1 in it too.
    f1->replaceEdge(sideS, e1);
    sideS->replaceFace(f1, n1);
    n1->firstEdge = sideS;
    n1->secondEdge = e1;
    n1->thirdEdge = d;
    if (f2) {
        e2->firstVertex = t;
        e2->secondVertex = w;
        e2->firstFace = f2;
        e2->secondFace = n2;
        f2->replaceEdge(sideT, e2);
        sideT->replaceFace(f2, n2);
        n2->firstEdge = sideT;
        n2->secondEdge = e2;
        n2->thirdEdge = d;
    }

    // The side of the first face runs before the edge at v or after it; the
    // new fans follow the same turn.
    const bool sideFirst = v->isFollowedBy(sideS, e);
    v->replaceEdge(e, d);
    if (sideFirst) {
        s->insertEdgeBefore(sideS, e1);
        // Around w the turn is v, s, u, t. A closed fan repeats its first edge at the end, here d;
        // on a boundary it stops after e.
        w->fan = {d, e1, e};
        if (f2) {
            t->insertEdgeAfter(sideT, e2);
            w->fan.push_back(e2);
            w->fan.push_back(d);
        }
    } else {
        s->insertEdgeAfter(sideS, e1);
        w->fan = {e, e1, d};
        if (f2) {
            t->insertEdgeBefore(sideT, e2);
            w->fan.push_back(e2);
            w->fan.push_back(e);
        }
    }
    return w;
}

OptiVertex* OptiMesh::vertexById(std::int32_t id)
{
    auto it = vertices_.find(id);
    return it == vertices_.end() ? nullptr : &it->second;
}

OptiEdge* OptiMesh::edgeById(std::int32_t id)
{
    auto it = edges_.find(id);
    return it == edges_.end() ? nullptr : &it->second;
}

OptiFace* OptiMesh::faceById(std::int32_t id)
{
    auto it = faces_.find(id);
    return it == faces_.end() ? nullptr : &it->second;
}

void OptiMesh::exportMesh(const std::vector<DataPoint>& data, TriangleList& triangles, VertexMap& vertices)
{
    std::int32_t number = 0;
    for (auto& [id, v] : vertices_) {
        // Numbers run from 1 without gaps, whatever IDs were erased, and are set on the vertices
        // before the faces are converted.
        v.exportIndex = ++number;
        SurfaceVertex out;
        out.position = FloatVector(v.position);
        out.id = number;
        vertices[number] = out;
    }
    triangles.reserve(triangles.size() + faces_.size());
    for (auto& [id, f] : faces_) {
        const std::array<std::uint32_t, 4> t = f.toIndexedTriangle(data);
        SurfaceTriangle out{};
        for (int k = 0; k < 3; ++k)
            out.corners[k] = static_cast<std::int32_t>(t[static_cast<std::size_t>(k)]);
        // The label is the upper half of the fourth word: 0x00050000 gives 5.
        out.label = static_cast<std::uint16_t>(t[3] >> 16);
        out.spare = 0;
        triangles.push_back(out);
    }
}
