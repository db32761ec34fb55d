/*
 * Looks through the open 3D windows for a sole model window, then answers that model's targets or
 * name from it.
 */
#include "SingleModelTargets.h"

#include "ActiveThreeDrawWindow.h"
#include "ThreeDrawClass.h"

#include "modeller/model/TreeRegistration.h"

threeDrawMulti_c* singleModelWindow()
{
    threeDrawMulti_c* single = nullptr;
    for (threeDrawClass_c* window : allThreeDrawWindows()) {
        auto* model = dynamic_cast<threeDrawMulti_c*>(window);
        if (model == nullptr) continue;
        // A second model window ends the search with null, so two open models answer like none;
        // other kinds of window fail the cast and are not counted.
        if (single != nullptr) return nullptr;
        single = model;
    }
    return single;
}

bool collectSingleModelTargets(TargetMap& out)
{
    out.clear();
    threeDrawMulti_c* model = singleModelWindow();
    if (model == nullptr) return false;
    gatherPointTargets(model->getRootNode(), out);
    return true;
}

bool getSingleModelName(std::string& name)
{
    threeDrawMulti_c* model = singleModelWindow();
    if (model == nullptr) return false;
    name = model->getHolderName();
    return true;
}
