#include "ActiveThreeDrawWindow.h"

#include "ModelDocument.h"

#include <algorithm>

namespace {

threeDrawClass_c* active = nullptr;
const threeDrawClass_c* lastSingle = nullptr;
// Kept from the activation: a window being destroyed no longer knows its kind.
bool activeIsModelWindow = false;
ActiveThreeDrawWindowListener listener = nullptr;

std::vector<threeDrawClass_c*>& windowList()
{
    static std::vector<threeDrawClass_c*> all;
    return all;
}

bool isSingleScanWindow(const threeDrawClass_c* window)
{
    const ModelDocument* document = ModelDocument::ofOwner(window);
    return document != nullptr && document->isSingleScan();
}

void makeActive(threeDrawClass_c* window)
{
    if (window == active)
        return;
    const bool wasModelWindow = activeIsModelWindow;
    const bool hadWindow = active != nullptr;
    active = window;
    ModelDocument::setActive(ModelDocument::ofOwner(window));
    activeIsModelWindow = window != nullptr && !isSingleScanWindow(window);
    if (window != nullptr && isSingleScanWindow(window))
        lastSingle = window;
    if (listener == nullptr)
        return;
    if (hadWindow)
        listener(false, wasModelWindow);
    if (window != nullptr) {
        listener(true, activeIsModelWindow);
        // The main window's Undo and Redo follow the history of the window
        // that is active now, not the one before it.
        if (const ModelDocument* document = ModelDocument::ofOwner(window))
            document->updateUndoRedo();
    }
}

}  // namespace

threeDrawClass_c* activeThreeDrawWindow() { return active; }

void setActiveThreeDrawWindow(threeDrawClass_c* window) { makeActive(window); }

threeDrawClass_c* lastSingleScanWindow()
{
    for (threeDrawClass_c* window : windowList())
        if (window == lastSingle)
            return window;
    return nullptr;
}

void forgetActiveThreeDrawWindow(const threeDrawClass_c* window)
{
    if (lastSingle == window)
        lastSingle = nullptr;
    if (active == window)
        makeActive(nullptr);
}

void setActiveThreeDrawWindowListener(ActiveThreeDrawWindowListener l) { listener = l; }

const std::vector<threeDrawClass_c*>& allThreeDrawWindows() { return windowList(); }

void registerThreeDrawWindow(threeDrawClass_c* window)
{
    if (window != nullptr && std::find(windowList().begin(), windowList().end(), window) == windowList().end())
        windowList().push_back(window);
}

void unregisterThreeDrawWindow(const threeDrawClass_c* window) { std::erase(windowList(), window); }
