#pragma once
// Catalogue components made into objects of the model: custom pipe bends
// (a torus between two connectors, not from a catalogue) and the rebuild of
// a stored custom bend's torus.

#include <string>

class Forge;
class Global3DEntity;
class RotVkNode;
class StandardComponent;
class ThreeDEntity;

// Builds the catalogue component of that name in that standard into the
// model under the host node. The first placement of a component (by its
// cell library and name) in a model makes its catalogue body the reference
// object in the model's "Reference" group, faceted once; every placement
// is an instance whose own body is empty but for the component's
// connectors and key string. False with "err: " and the engine's message
// on standard output when the component gives no body. The parent entity
// is not read (the host node gives the place). The program's engine when
// none is given.
bool makeStandardComponent(RotVkNode* node, ThreeDEntity* parent, StandardComponent*& out, const std::string& name,
                           const std::string& standard, Forge* engine = nullptr);

// The key string an instance takes from its catalogue body: the first
// "m_an" (the catalogue's name of the angle) becomes "an".
std::string instanceKeyString(const std::string& catalogueText);

// Rebuilds every member of the model's "Reference" group from the
// catalogue (by its "st" and "cn"), after the model's components are
// aligned to their references; a member that cannot be rebuilt keeps its
// body and "Failed to remake body for " standard "/" name goes to standard
// output. The model's repair pass runs in every case (it remakes stored
// custom bends). Always true. The program's engine when none is given.
bool remakeReferences(RotVkNode* node, Forge* engine = nullptr);

// The name of a custom bend of category 111 (catalogue bend): the
// catalogue name, "/", the bend radius "%.4f", "/" and the whole part of
// the angle in hundredths of a degree.
std::string customBendName(const std::string& name, double bendRadius, double angleRadians);

// A custom bend of sweep `angle` (radians), pipe radius `pipeRadius` and
// bend (centreline) radius `bendRadius` on the host node: its torus, the
// two run-end connectors and its key string ("cn", "sz", "oc", "st", "cl"
// Bend, "dp" Piping, "ds", "an", "ri", "ro", "ct"). The object is not yet
// attached to the node; null when the torus cannot be made.
StandardComponent* makeCustomBend(RotVkNode* node, double angle, double pipeRadius, double bendRadius,
                                  const std::string& size, const std::string& name, const std::string& standard,
                                  int category);

// Rebuilds a stored custom bend's torus from its "m_an" (or "an"), "ri"
// and "ro" keys in place of its body, keeping its placement. False when the
// keys are missing or no torus results.
bool remakeCustomBend(Global3DEntity* object);
