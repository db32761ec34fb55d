#pragma once

#include <vector>
// The program's active 3D window: the one the main window's commands act on.
// The workspace sets it when a model window gains the focus; a window that
// goes away stops being active.

class threeDrawClass_c;

// Null when no 3D window is active.
threeDrawClass_c* activeThreeDrawWindow();
void setActiveThreeDrawWindow(threeDrawClass_c* window);
// The single-scan window that was active last and still exists, or null.
threeDrawClass_c* lastSingleScanWindow();
// Forgets the window if it is the active one (its destructor calls this).
void forgetActiveThreeDrawWindow(const threeDrawClass_c* window);

// Told when a window stops being the active one (on false) and when another
// becomes it (on true); isModelWindow is false for a single-scan window. The
// main window installs it to switch the actions that need a 3D window.
using ActiveThreeDrawWindowListener = void (*)(bool on, bool isModelWindow);
void setActiveThreeDrawWindowListener(ActiveThreeDrawWindowListener listener);

// Every 3D window that exists, in the order the windows were made.
const std::vector<threeDrawClass_c*>& allThreeDrawWindows();
// A window's constructor and destructor enter and take it out.
void registerThreeDrawWindow(threeDrawClass_c* window);
void unregisterThreeDrawWindow(const threeDrawClass_c* window);
