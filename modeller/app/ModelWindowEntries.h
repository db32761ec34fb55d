#pragma once
// The command entries of the active 3D window. Each acts on the active 3D
// window and does nothing when there is none, unless it names a message.
// The tools run through the window's run wrappers (view3d/WindowCommands.h);
// a tool the window does not offer yet only notes the call. A `repeat` not 0
// runs the tool again after each completion until cancelled. Afterwards the
// entry switches the command's toggle action off.

#include <string>

// Saves the active model window's model (to name, or else to the model's
// file name, a scan's ".wzc" or ".XYZim" becoming ".sat") in kernel version
// major.minor; nothing for a name with the model report's extension; "No
// active 3D Modelling Window selected!" without a window.
void runSaveModel(const char* name, int major, int minor, bool asExport, bool ask);
// The model report into the model's database and the target report
// (its file asked for); without a window the same message, nothing in a
// single-scan window.
void runExportModelReport();
void runTargetReport();

void runUndo();
void runRedo();
// Deletes the selected objects of fit type kind (0: every kind).
void runDeleteObjectOfType(int kind);
void runExtendManually(int repeat);
void runExtendToPlane(int repeat);
void refreshModellingControl();

void runToolsCaptureCloudInside();
void runToolsCaptureCloudInside3();
void runToolsCaptureCloudOutside();
// on: the mode the toggle names, off: the other one.
void runToolsFlyingRotation(bool on);
void runToolsFlyingTranslation(bool on);
void runToolsFlyingSelectRotation();
void runToolsFlyingViewpointRotation(bool on);
void runToolsFlyingZoomToPoint();
void runDataThinning();
void runMaskMixedPixel();
void runUndeletePoints();
void runShowObjectInfo();
void runShowPositionalInfo();
void runManipulateObjects();
void runAddTieIn(const std::string& value);
// With a single-scan window active: tells the user the entry needs a model
// ("Invalid operation on a standalone scan") and answers true.
bool refuseStandaloneScanWindow();
void runVolumeClipping();
void runCancelVolumeClipping();
void runCreateSlice();

// Pipework tools.
void runExtendPipe(int repeat);
void runHollowPipe(int repeat);
void runBlend(int repeat);
void runIntersectPipes(int repeat);
void runPatchDished(int repeat);
void runPatchFlange(int repeat);
void runPatchReducer(int repeat);
void runPatchBend(int repeat);
void runPipeworkHealing(int repeat);
void runPatchValve(int repeat, int kind);
// typeCode: the component's type code.
void runPatchStandardComponent(int repeat, int typeCode);
void runCutPipe(int repeat);
void runSnapFlangeBackFace(int repeat);

// Fits of the active cloud.
void runFitPlaneToCloud();
void runFitPipeToCloud();
void runFitBendToCloud();
void runFitDishedEndToCloud();
void runFitFlangeToCloud();
void runFitConeToCloud();
void runFitMeshToCloud();
void runFitSphereToCloud();
void runRefitPlaneConstrained();
void runRefitPipeConstrained();

// Plane tools.
void runAddVertex(int repeat);
void runMoveVertex(int repeat);
void runProjectVertex(int repeat);
void runRedefineAllVertices(int repeat);
void runDeleteVertex(int repeat);
void runCutHole(int repeat);
void runSweepPlane(int repeat);
void runIntersect2Planes(int repeat);
void runIntersect3Planes(int repeat, int concave);
void runDefineGround();

// Standard objects.
void runStandardFittingsPipes();
void runStandardFittingsSquares();
void runStandardFittingsIBeams();
void runStandardFittingsCBeams();
void runStandardFittingsLBeams();
void runStandardFittingsTBeams();
void runUserDefinedProfiles();
void runStandardFittingsSpheres();
void runPlaceSurveyBall(int repeat, bool byCoordinates);
void runPlaceSurveyBallAtIntersection(int repeat);

// The main window's test slot: the points of "allPoints.asc" in the user's
// temporary folder (TEMP, TMPDIR, /tmp; never through a symbolic link) join
// the active model's annotations as "pt<n>", with the normal (0, 0, 1).
// The number of points added.
int runImportAnnotationPoints();

// File operations of the chosen file. Without a 3D window: "No active 3D
// Modelling Window selected!". The scan operations need a single-scan
// window whose scan is loaded, else "No active 2D Image Window selected!".
// The faceted exports of the active window's visible bodies; flag 1 the
// VRML transform form, 0 its group form (kept for later exports).
void runExportVrml(const std::string& path, int flag);
void runExportStl(const std::string& path);
// Also refused (with the same message) in a single-scan window.
void runExportIgrip(const std::string& path);
// The layers into the folder path, as kernel files of that save version.
void runExportLayers(const std::string& path, int majorVersion, int minorVersion);
void runExportActiveClouds(const std::string& path);
void runExportScanPoints(const std::string& path);
void runExportPtx(const std::string& path, int subSample = 1);
// A path ending in "pxr" writes the model report, any other the target
// report; nothing in a single-scan window.
void runExportModelInfo(const std::string& path);
void runLoadTargets(const std::string& path);
void runSavePointGrid(const std::string& path);
void runReadIndexFile(const std::string& path);
void runExportTargetCalibration(const std::string& path);
void runUpdateMasks(const std::string& path);
void runShowScanInformation(bool full);
// The file operations the main window's file selection hands on: true when
// the operation is one of them.
bool runWindowFileOperation(int operation, const std::string& path);

// The hooks through which the 3D windows switch the main window's actions
// (tool toggles, Undo and Redo, the command groups' toggles) and the run
// wrappers end a window's pick mode: installed by the main window when it
// is made, taken out when it goes (only those still installed).
void installModelWindowHooks();
void removeModelWindowHooks();
