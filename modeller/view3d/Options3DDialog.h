#pragma once
// The "3D Modelling Window Options" dialog of a 3D window's option record,
// in its own frame on the workspace: nine pages (Control, Lighting,
// Standards, Points, Eye Position, Fitting, Output, Meshing, Miscellaneous)
// over an "Apply" and a "Restore Defaults" button whose meaning follows the
// page. It reads and writes the record's fields and tells the window what
// changed only through the record's notification calls; the window pushes
// clipping planes, sub-drawing, clouds, fit results and information texts
// back through the entry functions at the end of this header.
//
// Typed numbers follow the program's numeric rules: the change rule on every
// keystroke (an unacceptable keystroke is undone), the apply rule on Return
// or Apply (only an accepted value is stored), and the field is then written
// again from the value in force. Values from the record outside a field's
// range are clamped and reported on the status line, never refused.

#include "Options3D.h"

#include "modeller/shell/BackingFrame.h"

#include <QString>
#include <QWidget>

#include <string>

class GlobalOptionsStandardsTab;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDial;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QToolButton;

class Options3DDialog : public QWidget, public Options3DPopUp, public ParentFunctions {
    Q_OBJECT
public:
    enum Page {
        Control,
        Lighting,
        Standards,
        Points,
        EyePosition,
        Fitting,
        Output,
        Meshing,
        Miscellaneous
    };
    static constexpr int pageCount = 9;
    // The text fields in the order of lastValidText.
    enum Field {
        NearField,
        FarField,
        StepField,
        FlyingField,
        EyeXField,
        EyeYField,
        EyeZField,
        OutlierField,
        IterationsField,
        ConvergenceField,
        GrainField,
        RegistrationField,
        fieldCount
    };

    // Builds the dialog and the frame that carries it, a child of parent.
    explicit Options3DDialog(QWidget* parent);
    // Takes the dialog out of its frame and deletes the frame with it.
    ~Options3DDialog() override;

    BackingFrame* getFrame() const { return frame; }
    void setOwner(Options3D* record) { owner = record; }
    Options3D* getOwner() const { return owner; }
    // The frame title: the base name of name followed by " [options]".
    void setTitle(const char* name);
    void setBorderColour(int colour);
    // Fills every page from the record; 0, or the first page's non-zero answer.
    int populateFields(Options3D* record);

    // Options3DPopUp: what the record and the window call.
    void setConNearClipping(double metres) override;
    void setConFarClipping(double metres) override;
    void setFastDrawing(bool lowDetail) override;
    void refresh() override;
    void setPointCountFields(const std::string& count, const std::string& cleared) override;
    void setInformation(const std::string& text) override;
    void hide() override;
    void storeStartingPosition() override;
    int setSubDrawOn(bool on) override;
    int showCloudPointCount(int n) override;
    void showInformation(const char* text) override;
    void showFitStatistics(int dataSize, int acceptCount, double percent, double residual) override;
    int showFrame() override;
    int setCurrentPage(int& index) override;

    // ParentFunctions: what the frame calls.
    void dismiss() override;
    void baseDestroyed() override { frame = nullptr; }
    void activate() override;
    int frameColourType() override { return 0; }

    // Page operations.
    int controlPopulateFields(Options3D* record);
    void controlApply();
    void controlDefaults();
    int setConClippingStep(double metres);
    int setDeltaInc(double value);
    void setEnableBackFace(bool on);
    void setAxesOn(bool on);
    void conNearClippingSpin(bool up);
    void conFarClippingSpin(bool up);

    int eyePopulateFields(Options3D* record);
    void applyEyePosition();
    void recallEyeBank(int bank);
    void storeEyeBank(int bank);
    void setEyePositionFields(double x, double y, double z);

    int lightingPopulateFields(Options3D* record);
    void lightingApply();
    void lightingDefaults();
    void setLightBulb(int bulb, bool on);
    void selectLightBulb(int bulb);
    int setObjectColour(float red, float green, float blue);

    int pointsPopulateFields(Options3D* record);
    void pointsDefaults();
    void setPointColour(int red, int green, int blue);
    int setSubDrawFactor(int value);

    int fittingPopulateFields(Options3D* record);
    void fittingApply();
    void fittingDefaults();
    int setFitOutlierThreshold(double metres);
    int setFitMaxOutliers(double fraction);
    int setFitMinInliers(double fraction);
    int setFitMaxIterations(int count);
    int setFitConvergenceThreshold(double value);
    int setFitCloudUsage(double fraction);
    void resetFitStatistics(int n);

    int setOutputText(Options3D* record);
    // Asks for a file and writes the output text into it; false when
    // cancelled. A failed write is reported and the file dialog comes back.
    bool saveContents();

    int meshingPopulateFields(Options3D* record);
    void meshingApply();
    void meshingDefaults();
    void meshNoiseFactorStep(bool up);
    int setMeshGrainSize(double metres);
    int setMeshNoiseFactor(double value);
    int setMeshDecimation(int percent);
    int setMeshAccuracy(int value);
    int setMeshIterations(int value);

    int miscellaneousPopulateFields(Options3D* record);
    void miscellaneousApply();
    int setRegistrationThreshold(double metres, bool angular);

    // The text of a shading step drawn when shading turns on, in [0.01, 0.1).
    static float shadingStep(double random);

public slots:
    void apply();
    void changedTabPage(int index);
    void conAutoUpdateClipping(bool on);
    void conCoordAxes(bool on);
    void conFarClippingApply();
    void conFarClippingChanged(const QString&);
    void conFarClippingSpinUp();
    void conFarClippingSpinDown();
    void conFlyingSensApply();
    void conFlyingSensChange(const QString&);
    void conNearClippingApply();
    void conNearClippingChanged(const QString&);
    void conNearClippingSpinUp();
    void conNearClippingSpinDown();
    void conPolygonRendering(bool on);
    void conRedRearFaces(bool on);
    void conStepSizeApply();
    void conStepSizeChange(const QString&);
    void eyeBankACheckBox(int item);
    void eyeBankBCheckBox(int item);
    void eyeBankCCheckBox(int item);
    void eyeBankDCheckBox(int item);
    void eyeGetCurrentPosition();
    void eyeJumpToPosition();
    void eyePosXApply();
    void eyePosYApply();
    void eyePosYChange(const QString&);
    void eyePosZApply();
    void eyePosZChange(const QString&);
    void eyeRecallStartingPosition();
    void fitCloudUsage(int value);
    void fitConvergenceThreshApply();
    void fitConvergenceThreshChange(const QString&);
    void fitInliersMinSlider(int value);
    void fitIterationsNumberApply();
    void fitIterationsNumberChange(const QString&);
    void fitOutlierThreshApply();
    void fitOutlierThreshChange(const QString&);
    void fitOutliersMaxSlider(int value);
    void ligBlueComponent(int value);
    void ligGreenComponent(int value);
    void ligLighBulbBrightness(int value);
    void ligLightBulbSwitch(bool on);
    void ligLightBulbs0();
    void ligLightBulbs1();
    void ligLightBulbs2();
    void ligLightBulbs3();
    void ligLightBulbs4();
    void ligLightBulbs5();
    void ligLightBulbs6();
    void ligLightBulbs7();
    void ligPredefinedCheckBox(int item);
    void ligRedComponent(int value);
    void ligShading(bool on);
    void ligShininess(bool on);
    void meshDecimation(int value);
    void meshGrainSizeApply();
    void meshGrainSizeAutomatic(bool on);
    void meshGrainSizeChanged(const QString&);
    void meshNoiseFactorUp();
    void meshNoiseFactorDown();
    void meshOptimisationAccuracy(int value);
    void meshOptimisationNumIterations(int value);
    void eyePosXChange(const QString&);
    void pointColour(int item);
    void pointDisplayMode(int item);
    void pointPointSize(int item);
    void pointSubDrawChange(bool on);
    void pointSubDrawFactor(int item);
    void restoreDefaults();
    void regThreshChanged(const QString&);

public:
    Options3D* owner = nullptr;
    bool suppressNotify = false;
    QString lastValidText[fieldCount];
    int selectedBulb = 0;
    bool bulbOn[8] = {};
    float bulbBrightness[8] = {};
    bool bankStored[4] = {};
    // The polygon radio buttons report each change twice; every second call acts.
    bool polygonSecondCall = false;

    QTabWidget* tabWidget = nullptr;
    QPushButton* opt3DbuttonApply = nullptr;
    QPushButton* opt3DButtonDefaults = nullptr;
    QLineEdit* fitPercentPointsUsedOutputTextField = nullptr;

    // Control.
    QWidget* Widget8 = nullptr;
    QGroupBox* ButtonGroup2 = nullptr;
    QButtonGroup* polygonGroup = nullptr;
    QRadioButton* conPolygonRenderHigh = nullptr;
    QRadioButton* conPolygonRenderLow = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* conFlySensTextField = nullptr;
    QGroupBox* GroupBox2_2 = nullptr;
    QCheckBox* conCoordinateAxesCheckBox = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* conRedRearFacesCheckBox = nullptr;
    QGroupBox* GroupBox17_2 = nullptr;
    QLabel* TextLabel2_3 = nullptr;
    QLineEdit* conClipNearTextField = nullptr;
    QToolButton* conNearSpinBoxUpArrow = nullptr;
    QToolButton* conNearSpinBoxDownArrow = nullptr;
    QLabel* conClippingPlanesNearUnits = nullptr;
    QLabel* TextLabel3_3 = nullptr;
    QLineEdit* conClipFarTextField = nullptr;
    QToolButton* conFarSpinBoxUpArrow = nullptr;
    QToolButton* conFarSpinBoxDownArrow = nullptr;
    QLabel* conClippingPlanesFarUnits = nullptr;
    QGroupBox* GroupBox18_2 = nullptr;
    QLineEdit* conStepSizeTextField = nullptr;
    QLabel* conClippingPlanesStepUnits = nullptr;
    QCheckBox* conAutoUpdateCheckBox = nullptr;
    QLabel* TextLabel1_5_2 = nullptr;

    // Lighting.
    QWidget* Widget9 = nullptr;
    QGroupBox* GroupBox27 = nullptr;
    QFrame* Frame5 = nullptr;
    QToolButton* ligSwitchToggleButton = nullptr;
    QLabel* TextLabel1_6 = nullptr;
    QDial* ligBrightnessDial = nullptr;
    QLabel* TextLabel3 = nullptr;
    QLabel* PixmapLabel5 = nullptr;
    // Indexed by bulb: ligButtonB, G, A, H, D, E, F, C.
    QToolButton* bulbButtons[8] = {};
    QGroupBox* GroupBox2_3 = nullptr;
    QCheckBox* ligShadingCheckBox = nullptr;
    QGroupBox* GroupBox2_3_2 = nullptr;
    QCheckBox* ligShininessCheckBox = nullptr;
    QGroupBox* GroupBox15 = nullptr;
    QSlider* ligRedSlider = nullptr;
    QSlider* ligGreenSlider = nullptr;
    QSlider* ligBlueSlider = nullptr;
    QLineEdit* redIntensityTextField = nullptr;
    QLineEdit* greenIntensityTextField = nullptr;
    QLineEdit* blueIntensityTextField = nullptr;
    QComboBox* ligPredefinedComboBox = nullptr;

    // Standards.
    QWidget* standardsPage = nullptr;
    GlobalOptionsStandardsTab* globalOptionsStandardsTab1 = nullptr;

    // Points.
    QWidget* tab = nullptr;
    QGroupBox* GroupBox38 = nullptr;
    QCheckBox* pointSubDrawCheckBox = nullptr;
    QComboBox* poinComboBoxFactor = nullptr;
    QGroupBox* GroupBox16 = nullptr;
    QComboBox* pointDisplayComboBox = nullptr;
    QComboBox* pointColourComboBox = nullptr;
    QComboBox* pointSizeComboBox = nullptr;

    // Eye Position.
    QWidget* tab_2 = nullptr;
    QGroupBox* GroupBox19 = nullptr;
    QPushButton* eyeStoButtonRestore = nullptr;
    QComboBox* eyeBankComboBoxes[4] = {};
    QGroupBox* GroupBox20 = nullptr;
    QLineEdit* eyePosXTextField = nullptr;
    QLineEdit* eyePosYTextField = nullptr;
    QLineEdit* eyePosZTextField = nullptr;
    QLabel* eyePosXTextFieldUnits = nullptr;
    QLabel* eyePosYTextFieldUnits = nullptr;
    QLabel* eyePosZTextFieldUnits = nullptr;
    QPushButton* eyePosButtonGo = nullptr;
    QPushButton* eyePosButtonGet = nullptr;

    // Fitting.
    QWidget* tab_3 = nullptr;
    QLineEdit* fitOutlierBox = nullptr;
    QLabel* fitOutlierUnisTextField = nullptr;
    QSlider* fitSliderOutlier = nullptr;
    QLineEdit* fitOuliersTextField = nullptr;
    QSlider* fitSliderInlier = nullptr;
    QLineEdit* fitInliersTextField = nullptr;
    QLabel* TextLabel13 = nullptr;
    QSlider* fitCloudUsageSlider = nullptr;
    QLineEdit* fitCloudUsageTextField = nullptr;
    QLineEdit* fitPointsInCloudOutputTextField = nullptr;
    QLineEdit* fitNumPointsUsedOutputTextField = nullptr;
    QLineEdit* fitPercetPointsUsedOutputTextField = nullptr;
    QLineEdit* fitResidualErrorOutputTextField = nullptr;
    QLineEdit* fitIterationBox = nullptr;
    QLineEdit* fitConvergenceBox = nullptr;

    // Output.
    QWidget* tab_4 = nullptr;
    QTextEdit* outputPage = nullptr;

    // Meshing.
    QWidget* tab_5 = nullptr;
    QLabel* TextLabel11_4 = nullptr;
    QLineEdit* meshGrainSizeTextField = nullptr;
    QLabel* meshGrainSizeUnitsTextField = nullptr;
    QCheckBox* meshGrainSizeAutoCheckBox = nullptr;
    QLineEdit* meshNoiseFactorTextField = nullptr;
    QToolButton* meshNoiseFactorUpArrow = nullptr;
    QToolButton* meshNoiseFactorDownArrow = nullptr;
    QGroupBox* GroupBox36 = nullptr;
    QSlider* meshReductionSlider = nullptr;
    QLineEdit* meshRedutionTextField = nullptr;
    QCheckBox* meshCheckBoxOptimisation = nullptr;
    QLabel* TextLabel17 = nullptr;
    QSpinBox* meshAccuracySpinBox = nullptr;
    QLabel* TextLabel18 = nullptr;
    QSpinBox* meshNumIterationsSpinBox = nullptr;

    // Miscellaneous.
    QWidget* tab_6 = nullptr;
    QLineEdit* regThreshField = nullptr;
    QCheckBox* regThreshAngular = nullptr;
    QLineEdit* sysTransField = nullptr;

private:
    void buildControlPage();
    void buildLightingPage();
    void buildPointsPage();
    void buildEyePage();
    void buildFittingPage();
    void buildOutputPage();
    void buildMeshingPage();
    void buildMiscellaneousPage();

    // Writes a length (filterUnits) or a number into a field and keeps the
    // text as the field's last valid text, without running the change rule.
    void writeField(QLineEdit* field, Field which, const QString& text);
    void writeLength(QLineEdit* field, Field which, double metres);
    void change(QLineEdit* field, Field which, bool isLength);
    void eyeBankChosen(int bank, int item);
    void showBulbPicture(QToolButton* button, bool on);

    BackingFrame* frame = nullptr;
};

// Makes the dialog of a record, fills it, shows it and hands it to the
// record (whose dialog flag becomes 0). 0, or -2 when a page could not be
// filled (the dialog is then deleted).
int options3DPromptBox(Options3D* owner, const char* name, int borderColour);

// What the window pushes into its dialog; each does nothing (0) for a null one.
void options3DSetNearClipping(Options3DPopUp* dialog, double metres);
void options3DSetFarClipping(Options3DPopUp* dialog, double metres);
void options3DSetFastDrawing(Options3DPopUp* dialog, int flag);
void options3DStoreStartingPosition(Options3DPopUp* dialog);
int options3DSetSubDraw(Options3DPopUp* dialog, int flag);
int options3DShowCloudPointCount(Options3DPopUp* dialog, int count);
void options3DShowInformation(Options3DPopUp* dialog, const char* text);
void options3DShowFitStatistics(Options3DPopUp* dialog, int dataSize, int acceptCount, double percent,
                                double residual);
// The same as a statistics callback of the fitting engine: userData is the dialog.
void options3DFitStatisticsCallback(void* userData, int dataSize, int acceptCount, double percent,
                                    double residual);
int options3DShowPromptBox(Options3DPopUp* dialog);
