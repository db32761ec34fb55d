#pragma once
// A DXF plan hooked under a model: shown in the plan frame of the model's 3D
// window, with the placement that takes model coordinates to plan (file)
// coordinates, saved with the model through its floor-plan entity and
// written into the model report.
//
// The plan frame is reached only through DXFHookedFrame, which the model
// window's plan frame implements.

#include "modeller/model/DXFHookedData.h"
#include "DXFViewer.h"

#include "core/List.h"
#include "core/Vector.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class ENTITY_FLOORPLAN;
class Picture;
class QWidget;

class DXFHookedFrame {
public:
    virtual ~DXFHookedFrame() = default;
    // The widget the plan's GL widget sits in.
    virtual QWidget* planWidgetParent() = 0;
    // The model window's eye position (model coordinates).
    virtual Vector modelEyePosition() = 0;
    // Makes the model window's GL context current again.
    virtual void makeModelContextCurrent() {}
    // The model window's view direction (model coordinates).
    virtual Vector modelViewDirection() { return Vector(1.0, 0.0, 0.0); }
    // The scan sites of the model: converted scans whose scanner height lies
    // strictly between the limits. getScanSites fills count entries of the
    // five arrays (name, scanner position, loaded, current, shown).
    virtual int countScanSites(float, float) { return 0; }
    virtual void getScanSites(float, float, int, const char**, Vector*, unsigned char*, unsigned char*,
                              unsigned char*)
    {
    }

    // ---- what a plan steers in its model window ----------------------------------------
    virtual void setEyePosition(const Vector&) {}
    // Turns the window's view along v (up the z axis).
    virtual void lookTowards(const Vector&) {}
    virtual void redrawModelWindow() {}
    virtual void activateModelWindow() {}
    // The window's workspace entry receives the plan view (eye and zoom) and
    // is written; false when the workspace has no entry for the window or
    // the write failed.
    virtual bool storeFloorSettings(float, float, float, float) { return false; }
    // The model's name (the file name without its directory).
    virtual std::string modelName() { return std::string(); }
    virtual int getBorderColour() { return 0; }
    // Switches the frame's photos toggle on (every plan shows its pictures).
    virtual void checkPhotosToggle() {}
    // The scans of the node named name: loaded, unloaded, or shown in their
    // 2D view (view 0) or bubble view (view 1), loaded first when needed.
    virtual void loadScansOfNode(const char*) {}
    virtual void unloadScansOfNode(const char*) {}
    virtual void showScansOfNode(const char*, int) {}
};

// The stand-alone picture windows, which live above the plans: the active
// one, whether it already shows a plan's picture, its file name, and
// linking it to the picture that now stands for it on a plan.
struct DXFStandalonePictureHooks {
    Picture* (*activePicture)() = nullptr;
    bool (*showsPlanPicture)(Picture* window) = nullptr;
    std::string (*fileName)(Picture* window) = nullptr;
    void (*link)(Picture* window, DXFPictureData* picture) = nullptr;
};
DXFStandalonePictureHooks setDXFStandalonePictureHooks(const DXFStandalonePictureHooks& hooks);

class DXFHooked : public DXFViewer, public MyNode<DXFHooked> {
public:
    // Reads the plan (test isLoaded afterwards); on success entity receives
    // the plan's floor-plan entity, made or updated. Takes the record.
    DXFHooked(DXFHookedFrame* parentFrame, DXFHookedData* data, ENTITY_FLOORPLAN*& entity, float planHeight,
              float scale, bool extentsKnown, const FloatVector& minCorner, const FloatVector& maxCorner,
              const Vector& systemTranslation);
    ~DXFHooked() override;

    // Puts another plan into this one (the model's placeholder plan).
    void setPlan(DXFHookedFrame* parentFrame, DXFHookedData* data, ENTITY_FLOORPLAN*& entity, float planHeight,
                 float scale, bool extentsKnown, const FloatVector& minCorner, const FloatVector& maxCorner);
    ENTITY_FLOORPLAN* relocate(DXFHookedData* data, float planHeight, float scale, const Vector& systemTranslation);
    ENTITY_FLOORPLAN* updateAcisEntity();
    ENTITY_FLOORPLAN* getPlanEntity() const { return planEntity; }
    DXFHookedData* getHookedData() const { return hookedData; }
    DXFHookedFrame* getParentFrame() const { return parentFrame; }

    // ---- the placement ---------------------------------------------------------------
    FloatVector modelToPlan(float x, float y, float z) const;
    // The model point under pixel (px, py) (py upwards) of a view width x
    // height; eye.z is kept.
    void planToModel(int px, int py, int width, int height, Vector& eye);
    void getPlanParameters(FloatVector& planCentre, FloatVector& windowCentre, Vector& eye, FloatVector& origin,
                           float& direction);
    void getViewpointCentre(FloatVector& centre) override;
    Vector getEyePosition() override;

    // The plan's block of the model report (xml) or its database rows.
    void writePlanBlock(std::ostream& out, bool xml, void* connection, int modelKey);

    // ---- drawing on the plan ---------------------------------------------------------------
    void drawExtraBits(int printing) override;
    // Refreshes the scan sites when they are marked dirty and draws them;
    // answers the number of sites handled.
    int plotScanSites(int printing);
    void drawScanSite(int index, int printing);
    // The spheroid of a site in the isometric view, its name beside it in
    // screen pixels.
    void drawScanSiteIsometric(int index, int printing);
    // The site's name under its symbol (s the symbol radius in plan units);
    // overlay: drawn in window pixels left of the site's image instead.
    void drawSiteLabel(int index, int printing, double s, bool overlay = false);
    void plotPictureSites();
    void drawViewMarker();
    void resetMeasureLine() override;
    int getScanSiteCount() const { return scanSiteCount; }

    // ---- owner interface kept here -----------------------------------------------------
    bool usesPlanCoordinates() override { return false; }
    void makeCurrentContext() override;

    // ---- steering the model window from the plan ---------------------------------------
    // The menu of the pictures and scan sites under pixel (x, y) (y upwards).
    bool populateMenu(int x, int y, int width, int height) override;
    void populateMenuPictures(const Vector& at, int& counter);
    void populateMenuScans(const Vector& at, int& counter);
    bool populateMenuScansIsometric(int x, int y);
    void menuSelect(int index) override;
    // The texts of the menu last populated, in order (separators empty).
    const std::vector<std::string>& getMenuTexts() const { return menuTexts; }
    int getMenuMap(int index) const { return index >= 0 && index < menuMapSize ? menuMap[index] : -1; }
    int getLastPictureEntry() const { return lastPictureEntry; }
    static constexpr int menuMapSize = 100;
    void redirectView(float dx, float dy) override;
    void repositionView(int x, int y, int width, int height) override;
    void activateOwner() override;
    void storeViewSettings() override;
    // False when the workspace keeps no entry for the window or writing failed.
    bool storeViewSettingsResult();
    void setViewExtents(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    void restoreView(const FloatVector& eye, float zoom);
    // Attaches the active stand-alone picture window's picture at the model
    // window's eye: 0 attached, 1 no active picture, 2 the window shows a
    // plan's picture already, 3 not stored, 4 out of memory, 5 cancelled, 6
    // a picture of that name is on the plan.
    int attachStandalonePicture();
    // The heading (degrees) of the last turn of a model view made from a plan.
    static float getLastHeading();
    static void setLastHeading(float degrees);
    // The model window's measuring line, drawn on the plan with XOR: the
    // previous line is erased first.
    void drawLine(const Vector& a, const Vector& b);
    const Vector& getLineStart() const { return lineStart; }
    const Vector& getLineEnd() const { return lineEnd; }

    bool getShowScanSites() const { return showScanSites; }
    bool getShowNames() const { return showNames; }
    bool getShowPictures() const { return showPictures; }
    void setShowScanSites(bool on) { showScanSites = on; }
    void setShowNames(bool on) { showNames = on; }
    void setShowPictures(bool on) { showPictures = on; }
    void invalidateScanSites() { scanSitesDirty = true; }
    bool areScanSitesDirty() const { return scanSitesDirty; }

private:
    void freeScanSites();
    // Adds the block of six entries of site index of the lists given.
    void addScanBlock(int index, const char* name, bool loaded, int& counter);
    std::vector<std::string> menuTexts;
    std::vector<std::string> scanSiteNameStore;
    void buildFlatSiteLists(double s);
    bool readPlan(bool extentsKnown, const FloatVector& minCorner, const FloatVector& maxCorner);
    void placeWidget();

    DXFHookedFrame* parentFrame = nullptr;
    bool showScanSites = true, showNames = false, showPictures = false;
    DXFHookedData* hookedData = nullptr;
    std::uint16_t menuMap[100] = {0};
    int lastPictureEntry = 0;
    ENTITY_FLOORPLAN* planEntity = nullptr;
    Vector lineStart, lineEnd;
    unsigned flatSiteLists[3] = {0, 0, 0};
    unsigned isoSiteLists[3] = {0, 0, 0};
    bool scanSitesDirty = true;
    float cachedLowerLimit = 0.0f, cachedUpperLimit = 0.0f;
    int scanSiteCount = 0;
    const char** scanSiteNames = nullptr;
    Vector* scanSitePositions = nullptr;
    unsigned char* scanSiteLoaded = nullptr;
    unsigned char* scanSiteCurrent = nullptr;
    unsigned char* scanSiteShown = nullptr;
};

// The picture window's attach command: onto the active model window's plan
// on view (modelName: the model's holder name); 1 with no such plan, else
// what the plan's attachStandalonePicture answers.
int attachPictureToActivePlan(std::string& modelName);

// Fills planWindowHooks() with the plan windows: the program's start-up and
// the tests that use real plan windows.
void installPlanWindowHooks();
