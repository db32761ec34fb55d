#pragma once
// The DXF floor plans hooked onto a model: the data of each hooked plan and
// its pictures, the plans hooked onto each model (a model is its 3D window)
// and the active stand-alone plan. A plan file name is the model's
// backslash path; it is opened only through the search path.

#include <memory>
#include <string>
#include <vector>

class ATTRIB_GIFIMAGE;
class ENTITY_FLOORPLAN;
class threeDrawClass_c;

class DXFPictureData {
public:
    void setFilename(const std::string& name) { fileName = name; }
    void setPosition(float x, float y, float z)
    {
        position[0] = x;
        position[1] = y;
        position[2] = z;
    }
    void setDirection(float d) { direction = d; }
    void setStandalone(bool on) { standalone = on; }
    const std::string& getFilename() const { return fileName; }
    const float* getPosition() const { return position; }
    float getDirection() const { return direction; }
    bool isStandalone() const { return standalone; }

private:
    std::string fileName;
    float position[3] = {0, 0, 0};
    float direction = 0;
    bool standalone = false;
};

class DXFHookedData {
public:
    static constexpr size_t maxFileName = 255;
    // Longer names are cut to the record's 255 characters.
    void setFilename(const std::string& name) { fileName = name.substr(0, maxFileName); }
    void setOrigin(float x, float y, float z)
    {
        origin[0] = x;
        origin[1] = y;
        origin[2] = z;
    }
    void setDirection(float d) { direction = d; }
    void setModelRefPoint(float x, float y)
    {
        modelRef[0] = x;
        modelRef[1] = y;
    }
    void setPlanRefPoint(float x, float y)
    {
        planRef[0] = x;
        planRef[1] = y;
    }
    void setScanSitesLimits(float lower, float upper)
    {
        scanSitesLower = lower;
        scanSitesUpper = upper;
    }
    void setEyeHeightDbleClick(float h) { eyeHeight = h; }

    const std::string& getFilename() const { return fileName; }
    const float* getOrigin() const { return origin; }
    float getDirection() const { return direction; }
    const float* getModelRefPoint() const { return modelRef; }
    const float* getPlanRefPoint() const { return planRef; }
    float getScanSitesLowerLimit() const { return scanSitesLower; }
    float getScanSitesUpperLimit() const { return scanSitesUpper; }
    float getEyeHeightDbleClick() const { return eyeHeight; }

    // Takes the picture; non-zero when it cannot be attached (no plan entity).
    int addPictureData(std::unique_ptr<DXFPictureData> picture, ENTITY_FLOORPLAN* planEntity);
    const std::vector<std::unique_ptr<DXFPictureData>>& pictures() const { return pictureList; }

private:
    std::string fileName;
    float origin[3] = {0, 0, 0};
    float direction = 0;
    float modelRef[2] = {0, 0};
    float planRef[2] = {0, 0};
    float scanSitesLower = -10000000.0f;
    float scanSitesUpper = 10000000.0f;
    float eyeHeight = 1.5f;
    std::vector<std::unique_ptr<DXFPictureData>> pictureList;
};

// A plan hooked onto a model.
struct DXFHooked {
    std::unique_ptr<DXFHookedData> data;
    ENTITY_FLOORPLAN* entity = nullptr;
    threeDrawClass_c* model = nullptr;
    float elevation = 0;
    float scaling = 1;
    bool extentsKnown = false;
    float lower[3] = {0, 0, 0};
    float upper[3] = {0, 0, 0};

    // The placement anew: the entity's scale, elevation and origin follow.
    void relocate(const DXFHookedData& placement, float newElevation, float newScaling, const float translation[3]);
};

// Hooks a plan onto the model: 0 hooked (data taken; an empty entity slot
// receives a new plan entity made from the data), 1 refused (the data stay
// the caller's), 2 a plan of that file is hooked already.
int addHookedPlan(threeDrawClass_c* model, std::unique_ptr<DXFHookedData>& data, ENTITY_FLOORPLAN*& entity,
                  float elevation, float scaling, bool extentsKnown, const float lower[3], const float upper[3]);
DXFHooked* retrieveDxfHooked(const threeDrawClass_c* model, const ENTITY_FLOORPLAN* entity);
// The hooked plan whose file name (without directories) is name.
DXFHooked* findHookedPlanByName(const threeDrawClass_c* model, const std::string& name);
void removeHookedPlan(DXFHooked* plan);
int countHookedPlans(const threeDrawClass_c* model);
// The plans hooked onto the model, in the order hooked.
std::vector<DXFHooked*> hookedPlansOf(const threeDrawClass_c* model);

// The file name without its directories (either separator).
std::string planBaseName(const std::string& path);

// The stand-alone plan window's plan.
struct DXFSingle {
    std::string fileName;
    bool extentsKnown = false;
    float lower[3] = {0, 0, 0};
    float upper[3] = {0, 0, 0};
    std::string getPlanName() const { return planBaseName(fileName); }
};
DXFSingle* activeDxfSingle();
void setActiveDxfSingle(DXFSingle* plan);
