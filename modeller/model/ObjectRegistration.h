#pragma once
// The registration of a viewpoint by matched modelled objects: reads the
// geometry of the listed points, pipes, planes and spheres (the reference
// objects in the frame of the world view, the viewpoint's objects in the
// viewpoint's own frame) and hands it to the solver of matched objects. The
// listed objects are only read.

#include "modeller/registration/ObjectMatching.h"

#include <vector>

class RotVkNode;
class ThreeDEntity;

// Appends each object to the list of its fit type (points 8, pipes 7,
// planes 9, spheres 4); objects of any other type take no part.
void classifyRegistrationObjects(const std::vector<ThreeDEntity*>& list, std::vector<ThreeDEntity*>& points,
                                 std::vector<ThreeDEntity*>& pipes, std::vector<ThreeDEntity*>& planes,
                                 std::vector<ThreeDEntity*>& spheres);

// The geometry of the objects of the list in the frame of node.
MatchedObjects matchedGeometry(const std::vector<ThreeDEntity*>& list, const RotVkNode* node);

class ObjectRegistration {
public:
    // The frame of the reference objects: the world view of the viewpoint.
    void setWorldNode(RotVkNode* node) { worldNode = node; }
    // The frame of the objects being registered: the viewpoint.
    void setViewpointNode(RotVkNode* node) { viewpointNode = node; }

    // The lists pair by index. On objectRegistrationSuccess rotation (axis
    // times angle) and translation carry a point p of the viewpoint's frame
    // to R p + t in the world node's frame; otherwise they are left as they
    // were. Answers the status.
    int solve(const std::vector<ThreeDEntity*>& reference, const std::vector<ThreeDEntity*>& unregistered,
              double rotation[3], double translation[3]);

private:
    RotVkNode* worldNode = nullptr;
    RotVkNode* viewpointNode = nullptr;
};
