#pragma once
// Pipework healing (the window's healPipeworkRun: two picked components of
// a run joined across their gap) and clouds from an outline drawn on a
// scan's image: the scan pixels inside the outline become a new cloud under
// the scan's node.

#include "core/Vector.h"

#include <string>
#include <vector>

class ATTRIB_CONNECT;
class Global3DEntity;
class ImageInterface;
class threeDrawClass_c;

// The process-wide number the next outline cloud is named with (0 at start).
int& outlineCloudCounter();

// The outline's points are pixel column (x) and row (y) of the image. The
// cloud ("Cloud" and the counter) is made under the node holding the image,
// selected and shown with its outline as picking polygon; an outline that
// selects no pixel makes no cloud (the counter has moved on all the same).
// Answers 1.
int cloudFromImageOutline(threeDrawClass_c* window, const std::vector<Vector>& outline, ImageInterface* image);

// Whether two components may be healed at the connectors: when both carry a
// single length in their "sz" key strings those agree within 1e-7, and the
// connectors' radii do too (a size of several values, "6x4", is left to
// the radii alone).
bool pipeworkSizesAgree(Global3DEntity& first, Global3DEntity& second, const ATTRIB_CONNECT& c1,
                        const ATTRIB_CONNECT& c2);
