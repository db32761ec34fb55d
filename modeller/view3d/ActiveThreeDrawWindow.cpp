/*
 * Tracks which 3D window is active and tells one listener about changes. Setting and forgetting
 * both go through makeActive, which ignores a repeated window and reports the old window's
 * deactivation before the new one's activation.
 */
#include "ActiveThreeDrawWindow.h"

#include "ThreeDrawClass.h"

namespace {

threeDrawClass_c* active = nullptr;
// Kept from the activation: a window being destroyed no longer knows its kind.
bool activeIsModelWindow = false;
ActiveThreeDrawWindowListener listener = nullptr;

void makeActive(threeDrawClass_c* window)
{
    if (window == active)
        return;
    const bool wasModelWindow = activeIsModelWindow;
    const bool hadWindow = active != nullptr;
    // State is updated before the listener runs, so a listener asking for the active window
    // already gets the new one.
    active = window;
    activeIsModelWindow = window != nullptr && !window->isSingleScan();
    if (listener == nullptr)
        return;
    if (hadWindow)
        listener(false, wasModelWindow);
    if (window != nullptr)
        listener(true, activeIsModelWindow);
}

}  // namespace

threeDrawClass_c* activeThreeDrawWindow() { return active; }

void setActiveThreeDrawWindow(threeDrawClass_c* window) { makeActive(window); }

void forgetActiveThreeDrawWindow(const threeDrawClass_c* window)
{
    if (active == window)
        makeActive(nullptr);
}

void setActiveThreeDrawWindowListener(ActiveThreeDrawWindowListener l) { listener = l; }
