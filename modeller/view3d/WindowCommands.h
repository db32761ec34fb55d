#pragma once
// How the main window's commands reach the active 3D window. An interactive
// tool runs inside a run wrapper: the wrapper runs it on the active window,
// keeps or drops the kernel changes it made (a tool answers non-zero when
// the model changed, 0 when it was cancelled or failed), repaints, follows
// the user into another 3D window, and in repeat mode runs the tool again
// until the user cancels it (a press on the object that started the modal
// command or on the command's tool button) or no window is active.

#include "core/SeamStatus.h"
#include "core/Vector.h"

#include <string>
#include <vector>

class threeDrawClass_c;

using ViewTool = int (*)(threeDrawClass_c* window);
using ViewToolInt = int (*)(threeDrawClass_c* window, int a);
using ViewToolIntText = int (*)(threeDrawClass_c* window, int a, const char* text);
using ViewToolIntInt = int (*)(threeDrawClass_c* window, int a, int b);

// With history: each run is noted as one undo step or rolled back, and an
// exception ends the wrapper with "Unknown error, please save your work and
// restart <program>", leaving the pending changes as they are. Without
// history nothing is noted and nothing is caught.
void runViewCommand(int repeat, ViewTool tool);
void runViewCommandNoHistory(int repeat, ViewTool tool);
void runViewCommandInt(int repeat, ViewToolInt tool, int a);
void runViewCommandInt2(int repeat, ViewToolInt tool, int a);
void runViewCommandIntNoHistory(int repeat, ViewToolInt tool, int a);
void runViewCommandIntText(int repeat, ViewToolIntText tool, int a, const char* text);
void runViewCommandIntInt(int repeat, ViewToolIntInt tool, int a, int b);

// The two cancel flags the wrappers read (the modal input filters and the
// tool buttons raise them); every wrapper clears both before its first run.
bool isToolRunCancelled();
void clearToolRunCancelFlags();

// What the wrappers ask of parts of the program that install themselves:
// the end of a pending pick or hover mode of a window, and the refresh of
// the model tree's views after a run.
struct WindowCommandHooks {
    void (*cancelPickMode)(threeDrawClass_c* window) = nullptr;
    void (*refreshViews)(threeDrawClass_c* window) = nullptr;
    // Switches off toggle action index of a main-window group ("tools",
    // "fit", "plane", "standard", "survey", "extend", "delete").
    void (*actionOff)(const char* group, int index) = nullptr;
    // The model window's annotation store: whether a name is free, and
    // adding a point with its normal.
    bool (*isAnnotationNameFree)(threeDrawClass_c* window, const char* name) = nullptr;
    bool (*addAnnotationPoint)(threeDrawClass_c* window, const char* name, const Vector& point,
                               const Vector& normal) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(cancelPickMode), SEAM_MEMBER(refreshViews), SEAM_MEMBER(actionOff),
                SEAM_MEMBER(isAnnotationNameFree), SEAM_MEMBER(addAnnotationPoint)};
    }
};
static_assert(sizeof(WindowCommandHooks) == 5 * sizeof(void (*)()), "a new slot is listed in members()");
WindowCommandHooks& windowCommandHooks();
// Switches off a toggle action through the hook (nothing without one).
void switchActionOff(const char* group, int index);

// The texts of the file operations' status codes (8: "File saved
// successfully.").
std::string fileStatusText(int status);

// The folder the test slots read from: TEMP, else TMPDIR, else /tmp, with a
// trailing separator.
std::string testSlotFolder();
// Reads a text file without following a symbolic link at its place; false
// when it is missing, a link, not a plain file or unreadable.
bool readFileNoFollow(const std::string& path, std::string& contents);
// The annotation points of a text: every line that starts with at least
// three comma-separated numbers (x, y, z); other lines are skipped.
std::vector<Vector> parseAnnotationPoints(const std::string& text);
