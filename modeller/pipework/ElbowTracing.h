#pragma once
// The traced-elbow patch's placing and scoring of catalogue elbows.

#include "core/Vector.h"

#include <string>
#include <vector>

class ATTRIB_CONNECT;
class Global3DEntity;
class StandardComponent;

// Fits an elbow between the first pipe (at own) and the second pipe; with
// placeOnly the pipes are left as they are. Empty, or the reason it cannot.
using TracedElbowFit = std::string (*)(Global3DEntity* first, Global3DEntity* second, ATTRIB_CONNECT* own,
                                       StandardComponent* elbow, bool placeOnly);
// The fit in use; until the bend fit between pipes is installed, the
// elbow is only mated at the first pipe's connector.
TracedElbowFit& tracedElbowFit();

// How well a placed elbow fits the two traced points (their distances from
// its end planes, summed); lower is better, 100001 for no elbow.
float tracedElbowScore(Global3DEntity* candidate, const Vector& firstPoint, const Vector& lastPoint);

// The index of the lowest score below 100000 among the candidates that
// reached trial placement (the first of equal scores); -1 when none did.
int bestTracedElbow(const std::vector<float>& scores, const std::vector<bool>& reached);
