#include "ActiveThreeDrawWindow.h"

namespace {

threeDrawClass_c* active = nullptr;

}  // namespace

threeDrawClass_c* activeThreeDrawWindow() { return active; }

void setActiveThreeDrawWindow(threeDrawClass_c* window) { active = window; }

void forgetActiveThreeDrawWindow(const threeDrawClass_c* window)
{
    if (active == window)
        active = nullptr;
}
