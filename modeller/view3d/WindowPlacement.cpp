/*
 * Keeps one adapter per window in a function-local map keyed by the window's address; the
 * installed entry asks for the active window anew at each call, so it follows a change of window.
 * An adapter holds a bare pointer to its window, and forgetPlacementWindow destroys it, so
 * pointers handed out before that call must not be used after it.
 */
#include "WindowPlacement.h"

#include "ActiveThreeDrawWindow.h"
#include "ThreeDrawClass.h"

#include "modeller/dialogs/PlacementTarget.h"

#include <map>
#include <memory>

namespace {

class ThreeDrawPlacementWindow : public PlacementWindow {
public:
    explicit ThreeDrawPlacementWindow(threeDrawClass_c* w) : window(w) {}

    Vector getReferencePoint() const override
    {
        // Reading must not adopt a translation the model does not have yet.
        if (!window->hasSystemTranslation())
            return {};
        Vector out;
        window->getSystemTranslation(out, Vector());
        return out;
    }
    void redrawAndRefreshTree() override { window->repaint(); }
    void noteHistoryState(int flag) override { window->noteHistoryState(flag); }

private:
    threeDrawClass_c* window;
};

std::map<const threeDrawClass_c*, std::unique_ptr<ThreeDrawPlacementWindow>>& adapters()
{
    static std::map<const threeDrawClass_c*, std::unique_ptr<ThreeDrawPlacementWindow>> all;
    return all;
}

}  // namespace

PlacementWindow* placementWindowOf(threeDrawClass_c* window)
{
    if (window == nullptr)
        return nullptr;
    // The reference is to the map's own slot, which operator[] creates empty on first use, so the
    // assignment below stores the adapter in the map.
    std::unique_ptr<ThreeDrawPlacementWindow>& adapter = adapters()[window];
    if (!adapter)
        adapter = std::make_unique<ThreeDrawPlacementWindow>(window);
    return adapter.get();
}

void forgetPlacementWindow(const threeDrawClass_c* window) { adapters().erase(window); }

void installActivePlacementWindow()
{
    setActivePlacementWindowEntry([]() { return placementWindowOf(activeThreeDrawWindow()); });
}
