#pragma once
// Clouds from an outline drawn on a scan's image: the scan pixels inside the
// outline become a new cloud under the scan's node.

#include "core/Vector.h"

#include <string>
#include <vector>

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
