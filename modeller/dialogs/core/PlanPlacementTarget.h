#pragma once
// What the plan and picture placement dialogs edit. The dialogs never see a
// plan: the plans side hands them an adapter over its own record that reads
// the values out and takes the edited ones back.

#include <string>

// The values of "Attaching a Plan to a Model". The file name and the
// dimensions are shown only; lengths are metres.
struct PlanPlacementValues {
    std::string filename;
    int width = 100000;
    int height = 100000;
    float scale = 1000.0f;
    float direction = 0.0f;
    float modelRefPntX = 0.0f, modelRefPntY = 0.0f;
    float planRefPntX = 0.0f, planRefPntY = 0.0f;
    float scanSitesLowerLimit = -10000000.0f;
    float scanSitesUpperLimit = 10000000.0f;
    float eyeHeightDbleClick = 1.5f;
};

class PlanPlacementTarget {
public:
    virtual ~PlanPlacementTarget() = default;
    virtual PlanPlacementValues placementValues() const = 0;
    // The edited values after OK (the file name and dimensions as read).
    virtual void takePlacementValues(const PlanPlacementValues& values) = 0;
};

// The values of "Attaching a Picture to a Plan": the picture file (shown
// only), its direction in degrees and its position in metres.
struct PicturePlacementValues {
    std::string name;
    float direction = 0.0f;
    float posX = 0.0f, posY = 0.0f;
};

class PicturePlacementTarget {
public:
    virtual ~PicturePlacementTarget() = default;
    virtual PicturePlacementValues placementValues() const = 0;
    virtual void takePlacementValues(const PicturePlacementValues& values) = 0;
};
