#pragma once
// The plan frame of a model window: beside the 3D view, a tool row to choose
// the hooked plan on view, toggles for what the plans draw (photo positions,
// scan sites, scan names) and a button that shrinks or restores the frame,
// above the area in which the plans' viewer widgets live, one shown at a
// time. It is also the hooked plans' way to their model window.
//
// The plans belong to the window's hooked-plan list; the combo box's items
// follow that list by position.

#include "DXFHooked.h"

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class threeDrawMulti_c;

class DXFHookedMultiWid : public QFrame, public DXFHookedFrame {
public:
    DXFHookedMultiWid(threeDrawMulti_c* window, QWidget* parent, const char* name);
    ~DXFHookedMultiWid() override;

    // The window put plan into its list (an empty name: its placeholder plan).
    void addDXF(DXFHooked* plan, const char* fileName);
    // The plan at list position index has left the window's list.
    void removeDXF(DXFHooked* plan, int index);
    // The window's plan whose file has the same name after its last
    // separator (exact case), or null.
    DXFHooked* findDxfHooked(const char* fileName);

    virtual void activateModelWindow() override;
    virtual void changePlan(int index);
    virtual void minMaxPlan();
    virtual void toggleScanSites(bool on);
    virtual void toggleScanNames(bool on);
    virtual void togglePhotos(bool on);

    bool isMinimised() const { return minimised; }
    // Width and height of the area the plans' viewers fill.
    QSize planAreaSize() const;
    QComboBox* getPlanComboBox() const { return planComboBox; }
    QCheckBox* getPhotosCheckBox() const { return photosCheckBox; }
    QCheckBox* getScanSitesCheckBox() const { return scanSitesCheckBox; }
    QCheckBox* getScanNamesCheckBox() const { return scanNamesCheckBox; }
    QPushButton* getMinMaxButton() const { return minMaxButton; }
    QFrame* getPlanFrame() const { return planFrame; }

    // ---- the hooked plans' view of their model window -----------------------------------
    QWidget* planWidgetParent() override;
    Vector modelEyePosition() override;
    void makeModelContextCurrent() override;
    Vector modelViewDirection() override;
    int countScanSites(float lower, float upper) override;
    void getScanSites(float lower, float upper, int count, const char** names, Vector* at, unsigned char* loaded,
                      unsigned char* current, unsigned char* shown) override;
    void setEyePosition(const Vector& position) override;
    void lookTowards(const Vector& v) override;
    void redrawModelWindow() override;
    bool storeFloorSettings(float a, float b, float c, float d) override;
    std::string modelName() override;
    int getBorderColour() override;
    void checkPhotosToggle() override;
    void loadScansOfNode(const char* name) override;
    void unloadScansOfNode(const char* name) override;
    void showScansOfNode(const char* name, int view) override;
    threeDrawMulti_c* threeDWindow() const { return window; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sizePlans();

    threeDrawMulti_c* window = nullptr;
    bool minimised = true;
    QComboBox* planComboBox = nullptr;
    QLabel* planCoordsTextLabel = nullptr;
    QCheckBox* photosCheckBox = nullptr;
    QLabel* photosLabel = nullptr;
    QCheckBox* scanSitesCheckBox = nullptr;
    QLabel* scanSitesLabel = nullptr;
    QCheckBox* scanNamesCheckBox = nullptr;
    QLabel* scanNamesLabel = nullptr;
    QPushButton* minMaxButton = nullptr;
    QFrame* planFrame = nullptr;
    // The texts the last getScanSites answered with.
    std::vector<std::string> siteNames;
};
