#pragma once
// Checks shared by the builder tests: the body is sound by the kernel's
// check, its faceted volume, and its faces and edges in order.

#include "kernel/Topology.h"

#include <string>
#include <vector>

// The kernel's findings on e, except the information on surface poles.
std::string checkFindings(const ENTITY* e);
// As checkFindings, without the single coedges every sheet edge has.
std::string checkSheetFindings(const ENTITY* e);
// Volume enclosed by the body's facets (fine refinement), in its own coordinates.
double facetedVolume(BODY* body);
// The body's faces in list order (first lump, first shell).
std::vector<FACE*> bodyFaces(BODY* body);
// The coedges of the loop, from its start.
std::vector<COEDGE*> loopCoedges(LOOP* loop);
// Vertex positions of the body in api_get_vertices order.
std::vector<SPAposition> vertexPositions(BODY* body);
int countEdges(BODY* body);
// Transforms p by the body's transform (identity when it has none).
SPAposition placed(BODY* body, const SPAposition& p);
