#pragma once
// The main window: its actions, menus, toolbars and docks, and one slot per
// command. A slot turns its command into numbers for the dispatcher; the
// command object does the work.

#include <ComponentsBrowser.h>
#include <ExtendedActions.h>
#include <TaskToolbars.h>

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class MeasurementLogText;
class QDockWidget;
class QMenu;
class QScrollArea;
class QTextEdit;
class QToolBar;
class StructuralOptionsPopup;
class VxWorkSpace;
class WZSplashScreen;

// Where a dock signal says a dock now is: in a dock area, or floating outside them.
enum class DockPlace {
    InDock,
    OutsideDock
};

// The start of an export browser: directory + "\\" + the file name of the
// active 3D window's model name with the extension.
std::string exportSuggestion(const std::string& directory, const std::string& extension);
// The model export's suggestion: a default name ending in "sat" becomes its
// base name + "Export.sat"; any other is kept.
std::string satExportSuggestion(const std::string& defaultName);
// A chosen directory without its one final separator.
std::string chosenDirectory(std::string name);
// Copies the run logs that exist from the temporary directory into the
// directory; the "source -> target" of each copy that failed.
std::vector<std::string> copyRunLogs(const std::string& directory);

class PyxInterface : public QMainWindow {
    Q_OBJECT
public:
    // Lets the user pick a model of the model database for the model report
    // import: 1 and name when one was picked. Null: nothing to pick from.
    static int (*chooseModelFromDatabaseEntry)(std::string& name);
    explicit PyxInterface(QWidget* parent = nullptr);
    ~PyxInterface() override;

    // The action or group of that object name (the unnamed "Place Point
    // Manually" action is placePointAction()).
    QAction* actionNamed(const QString& name) const;
    QActionGroup* groupNamed(const QString& name) const;
    QAction* placePointAction() const { return placePointAction_; }
    QMenu* placePointMenu() const { return placePointMenu_; }
    QMenu* taskMenu() const { return taskMenu_; }
    QAction* taskMenuItem() const { return taskMenuItem_; }
    QToolBar* toolbarNamed(const QString& label) const;

    bool isActionShown(QObject* actionOrGroup) const;
    bool isMenuShown(QMenu* menu) const;
    void fillMenu(QObject* group, QMenu* menu);
    void fillToolbar(QObject* actionOrGroup, QToolBar* bar, bool intoSubGroups);
    void fillToolbarWithButtons(QObject* actionOrGroup, QToolBar* bar, bool intoSubGroups);
    void clearActionPointers();
    virtual void enableLinkReset();
    virtual void disableLinkReset();

    // The file browser: the chosen names, each already handed to the command
    // object as command 2. mode 0 one file, 3 several; filterSlot 0-4 a
    // remembered filter, 5 none.
    QStringList popupFileBrowser(const QString& startIn, const QString& filter, int mode, const QString& caption,
                                 int filterSlot, bool open);
    void setStartingFilters();
    void connectActions();
    // Start position of the docks once the window is shown.
    void placeDocksAtStart();

    TaskToolbars& taskToolbars() { return tasks_; }
    std::string getCurrentTask() const { return tasks_.currentTask(); }
    void restoreTask();

    VxWorkSpace* getWorkspace() const { return workspace_; }
    QWidget* getWorkspaceBackground() const { return workspaceBackground_; }
    // The about screen while it is shown, else null.
    WZSplashScreen* aboutScreen() const { return aboutScreen_; }
    QTextEdit* getStatusTextField() const { return statusField_; }
    MeasurementLogText* getMeasurementLogText() const { return logText_; }
    QDockWidget* getComponentsBrowser() const { return componentsBrowser_; }
    ComponentsBrowser* getBrowser() const { return componentsBrowser_; }
    QDockWidget* getLogDock() const { return logDock_; }
    StructuralOptionsPopup* getFitOptionsPopup() const { return fitOptionsPopup; }

    // Run when the user confirmed closing: deletes the command object.
    std::function<void()> closeConfirmed;

    bool componentsBrowserShown = false;
    bool logDockShown = false;
    bool logDockAtBottom = false;
    bool placePointByClick = true;
    bool placePointMenuShowing = false;
    StructuralOptionsPopup* fitOptionsPopup = nullptr;
    std::array<QString, 5> rememberedFilters;
    QString lastChosenFile;

public slots:
    void slotPrint(const QString& text);
    void fileNewModel();
    void fileOpenModel();
    void fileOpenPicture();
    void fileOpenPlan();
    void fileOpenScan();
    void fileOpenScansCatalogue();
    void fileSaveModel();
    void fileSaveScan();
    void fileSaveAsModel();
    void fileSaveAsModelPreBeta();
    void filSaveAsModel3();
    void fileSaveAsXYZim();
    void fileSaveAsWZC();
    void fileImportXml();
    void fileImportASCIIScan();
    void fileImportPoints();
    void fileImportPTXScan();
    void fileImportObjectScan();
    void fileImportSurvey();
    void fileImportTargetCal();
    void fileExportLayer(int major, int minor);
    void fileExportLayerCurrentVersion();
    void fileExportLayerVersion5();
    void fileExportLayerVersion4();
    void fileExportLayerVersion3();
    void fileExportLayerVersion21();
    void fileExportLayerVersion20();
    void fileExportLayerVersion17();
    void fileExportLayerVersion16();
    void fileExportSat(int major, int minor);
    void fileExportSatCurrentVersion();
    void fileExportSatVersion5();
    void fileExportSatVersion4();
    void fileExportSatVersion3();
    void fileExportSatVersion21();
    void fileExportSatVersion20();
    void fileExportSatVersion17();
    void fileExportSatVersion16();
    void fileExportASCIIScan();
    void fileExportSimpleScan();
    void fileExportPTXScan();
    void fileExportDDP();
    void fileExportPng();
    void fileExportIgrip();
    void fileExportMacro();
    void fileExportQuorbel();
    void fileExportStl();
    void fileExportVxGL();
    void fileExportVrml();
    void fileExportTargetCal();
    void fileExportModelInfo();
    void fileExportTargetReport();
    void fileExit();
    void editUndo();
    void editRedo();
    void editDeleteObject();
    void editDeleteObjectTypePlane();
    void editDeleteObjectTypePipe();
    void editDeleteObjectTypeBend();
    void editDeleteObjectTypeDished();
    void editDeleteObjectTypeFlange();
    void editDeleteObjectTypeCone();
    void editDeleteObjectTypeSphere();
    void editDeleteObjectTypeMesh();
    void editDeleteObjectTypePoint();
    void editDeleteObjectTypeSection();
    void viewModelComponentsBrowser(bool on);
    void viewModellingControl();
    void viewStandardFitting();
    void viewUserDefinedSections();
    void viewMeasurementLogTextWindow(bool on);
    void viewScanInformation();
    void viewScanInformationShort();
    void toolsFlyingRotation(bool on);
    void toolsFlyingTranslation(bool on);
    void toolsFlyingSelectRotation();
    void toolsFlyingSelfRotation(bool on);
    void toolsFlyingZoomToPoint();
    void toolsCaptureCloudInside3();
    void toolsCaptureCloudInside();
    void toolsDataPointsThinPoints();
    void toolsDataPointsMixedPixels();
    void toolsDataPointsSegmentApply();
    void toolsDataPointsSegmentJoin();
    void toolsDataPointsSegmentPlane();
    void toolsDataPointsSegmentPipe();
    void toolsDataPointsShowAll();
    void toolsMiscVolumeClipping();
    void toolsMiscCancelVolumeClipping();
    void toolsMiscCreateSlice();
    void toolsMiscGeneratePlanView();
    void toolsMiscSingleTargetReg();
    void toolsShowObjectInfo();
    void toolsManipulateObjects();
    void toolsShowPositionalInfo();
    void toolsMeasure1();
    void toolsMeasure7();
    void modelFitObjectPlane();
    void modelFitObjectPipe();
    void modelFitObjectBend();
    void modelFitObjectDishedEnd();
    void modelFitObjectFlange();
    void modelFitObjectCone();
    void modelFitObjectMesh();
    void modelFitObjectSphere();
    void modelFitObjectPlaneConstrained();
    void modelFitObjectPipeConstrained();
    void modelFitStandardPipe();
    void modelFitStandardBoxBeam();
    void modelFitStandardIBeam();
    void modelFitStandardCBeam();
    void modelFitStandardLBeam();
    void modelFitStandardTBeam();
    void modelFitStandardSphere();
    void modelFitUserDefinedSection();
    void modelPlaneAddVertex();
    void modelPlaneMoveVertex();
    void modelPlaneProjectVertex();
    void modelPlaneRedefineAllVertices();
    void modelPlaneDeleteVertex();
    void modelPlaneCutHole();
    void modelPlaneSweepPlane();
    void modelPlaneIntersect2Planes();
    void modelPlaneIntersect3Concave();
    void modelPlaneIntersect3Convex();
    void modelPlaneDefineGround();
    void modelPipeExtendPipe();
    void modelPipeHollowPipe();
    void modelPipeBlend();
    void modelPipeIntersect();
    void modelPipePatchDished();
    void modelPipePatchFlange();
    void modelPipePatchReducer();
    void modelPipePatchBend();
    void modelPipeHealing();
    void modelCutPipe();
    void modelSnapFlangeBackFace();
    void modelPipePatchValve();
    void model2PipeFitOptions();
    void model2PipeExtendPipe();
    void model2PipeHollowPipe();
    void model2PipeBlend();
    void model2PipeIntersect();
    void model2PipePatchDished();
    void model2PipePatchFlange();
    void model2PipePatchReducer();
    void model2PipePatchBend();
    void model2PipePatchPipeBend();
    void model2PipeHealing();
    void model2CutPipe();
    void model2PipePatchValve();
    void model2PipePatchSpacer();
    void model2PipePatchTee();
    void model2PipePatchNozzle();
    void model2PipePatchPipe();
    void model2PipePatchOlet();
    void model2PipePatchUnclassified();
    void modelStructuralFitOptions();
    void showingPlacePointMenu();
    void modelPointPlaceManuallyWrapper();
    void modelPointPlaceManually1();
    void modelPointPlaceManually2();
    void modelPointPlaceIntersection();
    void modelSectionExtendFreely();
    void modelSectionExtendToPlane();
    void optionsGlobalOptions();
    void testFunc1();
    void testFunc5();
    void calibFunc1();
    void calibFunc5();
    void helpManual();
    void helpHotKeys();
    void helpCopyLogs();
    void helpAboutPyx();
    void helpAboutQT();
    virtual void newConnect();
    virtual void connectLost();
    void resetUStationLink();
    void componentsBrowserPlaceChanged(DockPlace place);
    void logDockPlaceChanged(DockPlace place);
    void logDockVisibilityChanged(bool on);
    void pipeworkTask();
    void structureTask();
    void equipmentTask();
    void miscellaneousTask();
    void registrationTask();
    void administrationTask();
    void toolsMeasure2();
    void toolsMeasure3();
    void toolsMeasure4();
    void toolsMeasure5();
    void toolsMeasure6();
    void testFunc2();
    void calibFunc2();
    void testFunc3();
    void calibFunc3();
    void testFunc4();
    void calibFunc4();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Shown and hidden toolbars of the right side rearrange its columns.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenuBar();
    void constructToolbars();
    void createDocksAndStatus();
    QToolBar* newToolbar(const QString& label, Qt::ToolBarArea area);
    // The shown toolbars of the right side in as many columns as the
    // window's height needs, so that none is cut short; once the events of
    // the change are through.
    void scheduleRightToolbarWrap();
    void wrapRightToolbars();
    void taskSlot(const std::string& task);
    void flyingMode(bool on, bool rotation);
    void fitOptions(const char* slot, const char* actionName, bool structure);
    // An export of the kind: its pending operation (code 0: none), the kind's
    // extension (registered when new) and the save browser at the file
    // suggested from the active 3D window.
    void exportSlot(const char* slot, const char* kind, const char* extension, int code, const char* caption,
                    int filterSlot);
    // An import of one file: the open browser in the kind's directory.
    void importSlot(const char* slot, const char* kind, const char* extension, int code, const char* caption);
    QString optionText(const char* slot, int item);
    // An option item that names a folder (a suite path), as a file dialog
    // takes it.
    QString optionFolder(const char* slot, int item);

    std::map<QString, QAction*> actions_;
    std::map<QString, QActionGroup*> groups_;
    std::vector<QAction*> separators_;
    std::vector<QObject*> topGroups_;
    QAction* spacerAction_ = nullptr;
    QAction* placePointAction_ = nullptr;
    QMenu* placePointMenu_ = nullptr;
    QToolButtonExtended* placePointButton_ = nullptr;
    QMenu* taskMenu_ = nullptr;
    QAction* taskMenuItem_ = nullptr;
    std::map<QString, QToolBar*> toolbars_;
    std::vector<QToolBar*> rightToolbars_;  // in their order down the side
    bool rightWrapPending_ = false;
    VxWorkSpace* workspace_ = nullptr;
    WZSplashScreen* aboutScreen_ = nullptr;
    QWidget* workspaceBackground_ = nullptr;
    QTextEdit* statusField_ = nullptr;
    MeasurementLogText* logText_ = nullptr;
    ComponentsBrowser* componentsBrowser_ = nullptr;
    QDockWidget* logDock_ = nullptr;
    TaskToolbars tasks_;
    int buttonSize_ = 50;
    bool movingLogDock_ = false;
};

// The one main window, or null.
PyxInterface* mainInterface();

// Switches for the rest of the program (codes outside their tables do nothing).
void enableModelActions(bool on);
void enableScanFileActions(bool on);
void enableSaveScanAction(bool on);
// The scan information entries: on while the active 3D window is a
// single-scan window showing a converted scan (never when on is false).
void enableScanInformationActions(bool on);
void enableUndoRedoAction(int which, bool on);
void setToolActionOn(int code);
void setToolActionOff(int code);
void setDeleteActionOff(int code);
void setFitActionOff(int code);
void setStandardFitActionOff(int code);
void setPlaneActionOff(int code);
void setPointActionOff(int code);
void setSectionActionOff(int code);
void saveModelAs();
std::string getCurrentTask();

// Called by a 3D window (model or stand-alone scan) when it becomes active or inactive.
void enableModelWindowActions(bool on, bool isModelWindow);
// The entries of the active windows that depend on the task (the two lasso
// captures and the registration reports), set for the current task.
void enableTaskDependentActions();
// Called by a 2D scan window's frame; belongsToModel: its scan is not a stand-alone one.
void enableImageWindowActions(bool on, bool belongsToModel);
// Called by a bubble view (and by a model's 2D scan window with false, false).
void enableScanWindowActions(bool on, bool belongsToModel);
// How long the about screen's wait sleeps between looks at its clicked flag.
extern int aboutPollMilliseconds;
// Whether a 3D window is the active window.
extern bool threeDWindowIsActive;
