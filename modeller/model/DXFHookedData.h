#pragma once
// The placement record of one plan hooked under a model: its file, where and
// how it lies on the model, the scan-site height band, the eye height of a
// double click and the pictures placed on it (owned).

#include "DXFPictureData.h"

#include "core/List.h"
#include "core/Vector.h"

#include <string>

class ATTRIB_GIFIMAGE;
class ENTITY_FLOORPLAN;

class DXFHookedData {
public:
    static constexpr int fileNameCapacity = 256;

    DXFHookedData() = default;
    ~DXFHookedData();
    DXFHookedData(const DXFHookedData&) = delete;
    DXFHookedData& operator=(const DXFHookedData&) = delete;

    // Copies the name, cut to 255 characters with a run-log line.
    void setFilename(const char* name);
    void setFilename(const std::string& name) { setFilename(name.c_str()); }
    void setOrigin(const FloatVector& o) { origin = o; }
    void setOrigin(float x, float y, float z) { origin = FloatVector(x, y, z); }
    void setDirection(float d) { direction = d; }
    void setModelRefPoint(float x, float y)
    {
        modelRefPntX = x;
        modelRefPntY = y;
    }
    void setPlanRefPoint(float x, float y)
    {
        planRefPntX = x;
        planRefPntY = y;
    }
    void setScanSitesLimits(float lower, float upper)
    {
        scanSitesLowerLimit = lower;
        scanSitesUpperLimit = upper;
    }
    void setEyeHeightDbleClick(float h) { eyeHeightDbleClick = h; }

    const char* getFileName() const { return fileName; }
    std::string getFilename() const { return fileName; }
    // The file name after its last slash or backslash.
    std::string getFileBaseName() const;
    FloatVector getOrigin() const { return origin; }
    float getDirection() const { return direction; }
    void getModelRefPoint(float& x, float& y) const
    {
        x = modelRefPntX;
        y = modelRefPntY;
    }
    void getPlanRefPoint(float& x, float& y) const
    {
        x = planRefPntX;
        y = planRefPntY;
    }
    void getScanSitesLimits(float& lower, float& upper) const
    {
        lower = scanSitesLowerLimit;
        upper = scanSitesUpperLimit;
    }
    float getScanSitesLowerLimit() const { return scanSitesLowerLimit; }
    float getScanSitesUpperLimit() const { return scanSitesUpperLimit; }
    float getEyeHeightDbleClick() const { return eyeHeightDbleClick; }

    // Takes the picture: it gets this record and the attribute passed in,
    // writes itself into its attribute on the plan's entity (the attribute
    // comes back through `attrib`) and joins the list. Answers 0; 1 when
    // there is no picture.
    int addPictureData(DXFPictureData* picture, ENTITY_FLOORPLAN* planEntity, ATTRIB_GIFIMAGE*& attrib);
    // Takes the picture out of the record's list without deleting it.
    static void removePictureData(DXFHookedData* record, DXFPictureData* picture);
    // The first picture whose file name without directory is name's (exact).
    DXFPictureData* findPictureByName(const char* name) const;
    const List<DXFPictureData>& getPictures() const { return pictures; }
    int pictureCount() const { return pictures.count; }
    DXFPictureData* pictureAt(int index) const;

private:
    char fileName[fileNameCapacity] = {0};
    FloatVector origin;
    float direction = 0.0f;
    float modelRefPntX = 0.0f, modelRefPntY = 0.0f;
    float planRefPntX = 0.0f, planRefPntY = 0.0f;
    float scanSitesLowerLimit = -10000000.0f;
    float scanSitesUpperLimit = 10000000.0f;
    float eyeHeightDbleClick = 1.5f;
    List<DXFPictureData> pictures;
};

// The model database's plan and picture rows, written through the database
// layer the application registers: each answers 0 or the layer's status.
struct DXFPlanDatabaseHooks {
    int (*writePlan)(void* connection, int modelKey, const DXFHookedData& plan, float scale, const char* name,
                     int& planKey) = nullptr;
    int (*writePicture)(void* connection, int modelKey, int planKey, const DXFPictureData& picture,
                        const char* name) = nullptr;
    const char* (*statusText)(int status) = nullptr;
};
DXFPlanDatabaseHooks setDXFPlanDatabaseHooks(const DXFPlanDatabaseHooks& hooks);
const DXFPlanDatabaseHooks& dxfPlanDatabaseHooks();
