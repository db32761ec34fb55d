#pragma once
// What a 3D window keeps for one interactive drag of entities: the entities
// taking part, their placements when the drag began and now, the angles a
// rotation snaps to and the snapping state.

#include <array>
#include <vector>

class ThreeDEntity;

struct ManipulationState {
    std::vector<ThreeDEntity*> entities;
    std::vector<std::array<double, 16>> startMatrices;
    std::vector<std::array<double, 16>> currentMatrices;
    std::vector<int> snapAngles;  // degrees
    unsigned char inZone = 0;
    unsigned char snapped = 0;
    double snappedAmount = 0.0;
    double lastTranslation = 0.0;
    double previousRotation = 0.0;
    float highlightColour[3] = {1.0f, 1.0f, 0.0f};
    bool active = false;  // the window is in manipulation mode
    // Set: the drag moves the entities freely; clear: the end of a drag slides them along their run.
    int freeMove = 0;

    void clear()
    {
        entities.clear();
        startMatrices.clear();
        currentMatrices.clear();
        snapAngles.clear();
        inZone = snapped = 0;
        snappedAmount = lastTranslation = previousRotation = 0.0;
        active = false;
    }
};
