#pragma once
// What the main window's commands ask of the view windows (3D, 2D scan,
// bubble) and of the CAD link. Where a window does not offer an operation
// yet, it does what it does without an active window.

#include <string>

class ComponentsBrowserPage;
class QWidget;

// The active 3D window's holder name with ".wzc"/".XYZim" replaced by ".sat";
// empty without an active 3D window.
void suggestedModelFileName(std::string& name);
// Answers the active 3D window's holder name; the 3D window installs it.
using ActiveHolderNameSource = bool (*)(std::string& name);
void setActiveHolderNameSource(ActiveHolderNameSource source);
// Saves the active single scan; "Please select a Scan to update" without a window.
void saveActiveScan();
void tunnelProfileTest();
void runManipulateObjectTool();
void importAllPointsTest();
// "No active 2D Image Window selected!" without a single-scan window.
void savePictureTest();
void showTargetDistanceReport(bool flag);
void startBubblePipeRunFit();
// Forgets the CAD link's peers; the servers keep listening.
void closeLinkPeers();
// Whether a 3D window is active.
bool threeDWindowActive();
// ".sat" in place of a trailing ".wzc" or ".XYZim" (any letter case).
std::string modelNameForScan(const std::string& holderName);

// What a model window tells of itself: the components-browser page it is tied
// to and its frame colour number. The model windows install these; without
// them no window has a page.
struct ModelWindowQueries {
    ComponentsBrowserPage* (*page)(QWidget* window) = nullptr;
    int (*borderColour)(QWidget* window) = nullptr;
};
ModelWindowQueries& modelWindowQueries();
// Installs the model windows' own answers: a model's frame tells its
// window's browser page and border colour.
void installModelWindowQueries();
