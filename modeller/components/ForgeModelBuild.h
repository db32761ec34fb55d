#pragma once
// Catalogue components made into objects of the model: custom pipe bends
// (a torus between two connectors, not from a catalogue) and the rebuild of
// a stored custom bend's torus.

#include <string>

class Global3DEntity;
class RotVkNode;
class StandardComponent;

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
