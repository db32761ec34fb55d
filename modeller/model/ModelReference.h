#pragma once
// The world view's Reference group: its objects share one faceted display
// list per reference key; the ways out to the window's faceter and to the
// component engine.

#include <string>

class BODY;
class ThreeDEntity;
class threeDrawClass_c;

// Facets the body into the display list id (0: a new list) in the window's
// GL context; the list's number, 0 when it failed. Set by the 3D window.
using ReferenceFacetFunction = int (*)(threeDrawClass_c* window, BODY* body, int id);
ReferenceFacetFunction& referenceFacetHook();

// Updates a catalogue component's connectors from a fresh catalogue body
// (custom bends are rebuilt); true when it was remade. Set by the component
// engine.
using CatalogueRepairFunction = bool (*)(ThreeDEntity* component);
CatalogueRepairFunction& catalogueRepairHook();
