#pragma once
// The option record of a 3D window and the only way in which the 3D
// options dialog talks to its window: clipping, flying sensitivity, point
// drawing, lighting, fitting and meshing values, started from the program's
// options. The bodies here are defaults; the window overrides them.

#include "core/Vector.h"

#include <map>
#include <memory>
#include <string>

// The dialog the record shows; the options dialog implements it. Every
// call of the record goes through a null check, so a window works without one.
class Options3DPopUp {
public:
    virtual ~Options3DPopUp() = default;
    virtual void setConNearClipping(double) {}
    virtual void setConFarClipping(double) {}
    virtual void setFastDrawing(bool) {}
    virtual void refresh() {}
    virtual void setPointCountFields(const std::string& count, const std::string& cleared) { (void)count, (void)cleared; }
    virtual void setInformation(const std::string&) {}
    virtual void hide() {}
    // What the window pushes into an open dialog besides the above.
    virtual void storeStartingPosition() {}
    virtual int setSubDrawOn(bool) { return 0; }
    virtual int showCloudPointCount(int) { return 0; }
    // The window's raw information text (comma-separated fields); by
    // default its lines (Options3D::informationText) go to setInformation.
    virtual void showInformation(const char* text);
    virtual void showFitStatistics(int dataSize, int acceptCount, double percent, double residual)
    {
        (void)dataSize, (void)acceptCount, (void)percent, (void)residual;
    }
    virtual int showFrame() { return 0; }
    // Shows page index when there is one; answers the number of pages.
    virtual int setCurrentPage(int& index)
    {
        (void)index;
        return 0;
    }
};

class Options3D {
public:
    struct LightRecord {
        bool on = false;
        float ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
        float diffuse[4] = {0, 0, 0, 1};
        float specular[4] = {0, 0, 0, 1};
        float position[4] = {0, 0, 0, 1};
    };

    Options3D();
    virtual ~Options3D();
    Options3D(const Options3D&) = delete;
    Options3D& operator=(const Options3D&) = delete;

    // Slots 0 to 24, in order.
    virtual void getScanDataFlags(bool& first, bool& second);
    virtual Vector getSystemTranslationCopy() const;
    virtual double getOglClassNearr() const;
    virtual void setOglClassNearr(double);
    virtual double getOglClassFarr() const;
    virtual void setOglClassFarr(double);
    virtual double getOglClassDeltaInc() const;
    virtual void setOglClassDeltaInc(double);
    virtual int getOglClassSubDraw() const;
    virtual int getOglClassSubDrawStore() const;
    virtual void setOglClassSubDraw(int);
    virtual void setOglClassSubDrawStore(int);
    virtual void getOglClassGlobalEyePosn(double& x, double& y, double& z) const;
    virtual void setOglClassGlobalEyePosn(double x, double y, double z);
    virtual void setOglClassTR(const double[16]);
    virtual void getOglClassTR(double[16]) const;
    virtual void setOglClassTT(const double[16]);
    virtual void getOglClassTT(double[16]) const;
    virtual void controlContentsChanged(int field);
    virtual void lightingContentsChanged();
    virtual void pointsContentsChanged(int field);
    virtual void eyePositionContentsChanged();
    virtual void fittingContentsChanged();
    virtual void lightsThresholdChanged();
    virtual void meshingContentsChanged();

    // Fills the record from the program's options, then hands the clipping,
    // the flying sensitivity and the strides to the window (a derived
    // window's own slots once it is constructed) and takes its view matrices.
    void initialiseFromOptions();
    // The lighting values back into the program's options, saved.
    bool saveLighting();
    // The lighting values read again from the options document.
    void reloadLighting();
    void setNearShown(double d);
    void setFarShown(double d);
    void setFastDrawingShown(bool on);
    void refreshDialog();
    void showCloudPointCount(int n);
    // Groups of three comma-separated fields become tab-separated lines; any
    // other count is shown as it is.
    void showInformation(const std::string& text);
    static std::string informationText(const std::string& text);
    void hideDialog();
    // The points colour for the loaded data: -1, -1, -1 (each point in its
    // data's own colour) when the data carry intensities or ranges, else cyan.
    void setDefaultPointColour();
    // The model's system translation, shown on the dialog's last page.
    Vector getReferencePoint() const { return getSystemTranslationCopy(); }
    // The lighting values into the program's options and the options file;
    // false when the file could not be written.
    bool storeLightingOptions();
    // The program's lighting defaults into the options (in memory only) and
    // from there into the record's presets and stored light states.
    void restoreLightingOptions();

    Options3DPopUp* getDialog() const { return dialog.get(); }
    void setDialog(std::unique_ptr<Options3DPopUp> d);
    int isDialogShown() const { return dialogShown; }

    // Meshing getters, in their stored order.
    double getMeshingValue0() const { return meshingReal0; }
    bool getMeshingFlag0() const { return meshingFlag0; }
    double getMeshingValue1() const { return meshingReal1; }
    bool getMeshingFlag1() const { return meshingFlag1; }
    int getMeshingCount0() const { return meshingInt1; }
    int getMeshingCount1() const { return meshingInt2; }

    // The record.
    bool dialogCreated = true;
    int dialogShown = 1;
    double deltaIncrement = 0.02;
    bool facetFlag = false;
    bool viewChangeFlag = false;
    bool showAxesCopy = false;
    double nearClipping = 0.1;
    double farClipping = 100.0;
    double deltaDefault = 0.02;
    double flyingSensitivity = 0.02;
    bool overlayFlag = false;
    bool showAxes = false;
    LightRecord lightTable[8];
    float lightingValues[19] = {0.035f, 0.035f, 0.1f, 1.0f, 0.7f, 0.7f, 0.0f, 1.0f, 100.0f, 0.5f,
                                0.5f, 1.0f, 1.0f, 0.0f, 0.03f, 0.06f, 0.09f, 0.3f, 1.0f};
    float materialProperties[12] = {};
    bool lightOn[8] = {};
    float lightIntensity[8] = {};
    bool shining = true;
    bool shaded = false;
    int pointSize = 2;
    bool fastDrawing = false;
    double recordEyePosition[3] = {0, 0, 0};
    double recordViewRotation[16] = {};
    double recordViewTranslation[16] = {};
    double extraMatrices[3][16] = {};
    double inlierThreshold = 0.005, trialFraction = 0.5, minimumInlierFraction = 0.3;
    int iterations = 10;
    double convergenceRatio = 0.99, sixthFittingValue = 0.95;
    bool fittingFlag = false;
    double meshingReal0 = 0.02;
    bool meshingFlag0 = false;
    double meshingReal1 = 1.0;
    int meshingInt0 = 10;
    bool meshingFlag1 = false;
    int meshingInt1 = 2, meshingInt2 = 2;
    double meshingReal2 = 0.003;
    bool meshingFlag2 = false;
    std::map<int, std::string> standardsMap;

    // Further values the options dialog edits. The clipping step is
    // deltaIncrement (default deltaDefault), the fast-drawing flag facetFlag
    // (mirrored in fastDrawing), the red-rear-faces flag viewChangeFlag
    // (default overlayFlag) and the axes flag showAxesCopy (default showAxes);
    // the defaults of near and far are nearClipping and farClipping, of the
    // flying sensitivity flyingSensitivity. The stored light states are
    // lightOn and lightIntensity, the stored shininess and shading flags
    // shining and shaded, the presets materialProperties (Red, Green, Blue,
    // Grey).
    bool singleScanWindow = false;
    bool fastDrawingDefault = false;
    float objectColour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float objectSpecular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool shadingOn = false;
    bool shininessOn = false;
    float shadingSteps[3] = {0.03f, 0.06f, 0.09f};
    bool scatter = true;
    bool subDraw = false;
    bool scanDataFlags[2] = {false, false};
    int pointColour[3] = {0, 255, 255};
    // Eye position banks: 0 the position at loading, 1 to 4 banks A to D.
    struct EyeBank {
        double position[3] = {0, 0, 0};
        double rotation[16] = {};
        double translation[16] = {};
    };
    EyeBank eyeBanks[5];
    std::string outputText;
    static constexpr double defaultOutlierThreshold = 0.005, defaultMaxOutliers = 0.5, defaultMinInliers = 0.3;
    static constexpr int defaultIterations = 10;
    static constexpr double defaultConvergence = 0.99, defaultCloudUsage = 0.95;
    static constexpr double defaultGrainSize = 0.02, defaultNoiseFactor = 1.0;
    static constexpr int defaultDecimation = 10, defaultAccuracy = 2, defaultOptimisationIterations = 2;

private:
    std::unique_ptr<Options3DPopUp> dialog;
};
