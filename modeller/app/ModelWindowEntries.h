#pragma once
// The command entries of the active 3D window. Each acts on the active 3D
// window and does nothing when there is none, unless it names a message. The
// tools the window does not offer yet only note the call. A `repeat` not 0
// runs the tool again after each completion until cancelled.

#include <string>

// Saves the active model window's model (its own file when name is null)
// in kernel version major.minor; "No active 3D Modelling Window selected!" without one.
void saveModelCommand(const char* name, int major, int minor, bool asExport, bool ask);
// The model and target reports; without a window the same message.
void exportModelReportCommand();
void exportTargetReportCommand();

void undoCommand();
void redoCommand();
// Deletes the selected objects of fit type kind (0: every kind).
void deleteObjectsCommand(int kind);
void extendManuallyCommand(int repeat);
void extendToPlaneCommand(int repeat);
void refreshModellingControl();

void captureCloudInBubbleCommand();
void captureCloudInsideCommand();
void captureCloudOutsideCommand();
void flyingRotationCommand();
void flyingTranslationCommand();
void flyingSelectRotationCommand();
void flyingViewpointRotationCommand(bool on);
void zoomToPointCommand();
void dataThinningCommand();
void maskMixedPixelsCommand();
void undeleteCommand();
void showObjectInfoCommand();
void showPositionalInfoCommand();
void manipulateObjectsCommand();
void measure2Command(const std::string& value);
void volumeClippingCommand();
void cancelVolumeClippingCommand();
void createSliceCommand();

// Pipework tools.
void extendPipeCommand(int repeat);
void hollowPipeCommand(int repeat);
void blendPipesCommand(int repeat);
void intersectPipesCommand(int repeat);
// kind 2 dished end, 5 flange.
void patchEndCommand(int repeat, int kind);
void patchReducerCommand(int repeat);
void patchBendCommand(int repeat);
void pipeHealingCommand(int repeat);
void patchValveCommand(int repeat, int kind);
// category: the catalogue category of the component.
void patchComponentCommand(int repeat, int category);
void cutPipeCommand(int repeat);
void snapFlangeBackFaceCommand(int repeat);

// Fits of the active cloud.
void fitPlaneCommand();
void fitPipeCommand();
void fitBendCommand();
void fitDishedEndCommand();
void fitFlangeCommand();
void fitConeCommand();
void fitMeshCommand();
void fitSphereCommand();
void refitPlaneConstrainedCommand();
void refitPipeConstrainedCommand();

// Plane tools.
void addVertexCommand(int repeat);
void moveVertexCommand(int repeat);
void projectVertexCommand(int repeat);
void redefineAllVerticesCommand(int repeat);
void deleteVertexCommand(int repeat);
void cutHoleCommand(int repeat);
void sweepPlaneCommand(int repeat);
void intersectTwoPlanesCommand(int repeat);
void intersectThreePlanesCommand(int repeat, int concave);
void defineGroundCommand();

// Standard objects.
void standardPipesCommand();
// kind 14, 31, 33, 34, 13 or 15.
void standardSectionCommand(int kind);
void standardSpheresCommand();
void placeSurveyBallsManuallyCommand(int repeat, bool flag);
void placeSurveyBallsIntersectionCommand(int repeat);
