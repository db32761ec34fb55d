#pragma once
// Cloud-to-cloud registration on the model tree: the scans' registration
// data, the iterative closest points run on two scan nodes with the move of
// the moving scan's viewpoint, its undo and its commit to the kernel, the
// initial spread drawn into the "Inter Cloud Registration" dialog, and the
// drivers behind "Register to Reference" and the dialog's Register.

#include "core/SeamStatus.h"

#include <string>

class CloudRegistrationPanel;
class Icp;
class ImageNode;
class RotVkNode;
struct RegistrationData;

// The one Icp of the program.
Icp& cloudIcp();

// Reading a scan node's registration data file (the loaded scan's path with
// the extension ".wzr"); the file's name goes to fileName.
enum class RegistrationDataStatus {
    Present,
    Read,
    Missing,
    Corrupt,
    NoScan
};
RegistrationDataStatus readRegistrationData(ImageNode* scan, const char* progressText, std::string& fileName);
// The node's registration tree when it was read, else null.
const RegistrationData* loadedRegistrationData(const RotVkNode* node);

// The initial spread of the moving scan against the reference scan within
// the threshold, drawn into the dialog. 0.
int showInitialSpread(ImageNode* moving, ImageNode* reference, double threshold);
// The run of the Icp on two scan nodes: moves the moving scan's viewpoint
// (not its kernel node) and leaves the result pending. 0.
int registerClouds(Icp& icp, ImageNode* moving, ImageNode* reference);
// The pending result written to the moved viewpoint's kernel node.
void commitCloudRegistration();
// The viewpoint and the scans it had back as they were at the start of the
// last run. 1.
int undoCloudRegistration(RotVkNode* viewpoint);
// The end of one use of the dialog: the registration trees of the model
// freed, a pending result committed, the saved state emptied.
void endCloudRegistration();

// The dialog's Register: the first scan of the scene viewpoint registered
// against the first scan of the reference viewpoint, then every scan of the
// scene moved under the reference. 1 when it ran, 0 when it could not.
int runCloudRegistration(RotVkNode* scene, RotVkNode* reference, double threshold, int iterations,
                         double convergence);
// Return in the dialog's threshold field: the initial spread of the first
// scans of the two viewpoints. 1.
int showCloudSpread(RotVkNode* moving, RotVkNode* reference, double threshold, int iterations);

// A node that ends leaves the registration state and the dialog.
void forgetCloudRegistrationNode(const RotVkNode* node);

// The "Inter Cloud Registration" dialog as the tree's registration sees
// it; the window side fills it.
struct CloudRegistrationBox {
    // The one dialog, null before the first prompt.
    CloudRegistrationPanel* (*panel)() = nullptr;
    // Makes the dialog on first use and binds it to the pair; with show also
    // resets its read-outs, clears registrationDone, shows it and returns
    // when it is closed. 0.
    int (*prompt)(RotVkNode* moving, RotVkNode* reference, bool show) = nullptr;
    SeamMembers members() const { return {SEAM_MEMBER(panel), SEAM_MEMBER(prompt)}; }
};
CloudRegistrationBox& cloudRegistrationBox();
