#pragma once
// What connecting components needs from the catalogue and from the user:
// the nominal size of a component at one of its connectors, the user's pick
// of a standard pipe and the catalogue's distinct values of a dimension.
// The two choices are installed by the program (and by tests); without them
// a pick is cancelled and the catalogue knows no values.

#include <string>
#include <vector>

class Global3DEntity;
class threeDrawClass_c;

// The nominal size of a catalogue component at the connector subtype (-1:
// one of its own connectors): reducers "d1" at 0 and "d2" otherwise, tees
// "d1", "d2", "d3" at 0, 1, 2, any other "sz"; 0 when the key is missing.
double getComponentSizeAt(Global3DEntity& component, int subtype);

// The user picks a standard pipe for the diameter: true with the size text
// filled, false (size text left empty) when cancelled.
using StandardPipeChooser = bool (*)(threeDrawClass_c* window, std::string& sizeText, double& diameter);
StandardPipeChooser& standardPipeChooser();
bool chooseStandardPipe(threeDrawClass_c* window, std::string& sizeText, double& diameter);

// The distinct values of a dimension over the catalogue components of the
// standard, object code and size text; null when no catalogue is available.
using CatalogueDimensionValues = std::vector<std::string> (*)(const std::string& standard, int objectCode,
                                                              const std::string& dimension,
                                                              const std::string& sizeText);
CatalogueDimensionValues& catalogueDimensionValues();

// A new object made on a node, offered to the open bubble views so that they draw it.
using BubbleOverlayOffer = void (*)(Global3DEntity* object);
BubbleOverlayOffer& bubbleOverlayOffer();
