#include "ViewServices.h"

#include <MessageBox.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include <algorithm>
#include <cctype>

namespace {

bool endsWithNoCase(const std::string& text, const std::string& ending)
{
    if (text.size() < ending.size())
        return false;
    return std::equal(ending.rbegin(), ending.rend(), text.rbegin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

ActiveHolderNameSource holderNameSource = nullptr;

}  // namespace

ModelWindowQueries& modelWindowQueries()
{
    static ModelWindowQueries queries;
    return queries;
}

void setActiveHolderNameSource(ActiveHolderNameSource source) { holderNameSource = source; }

// The installed source first (a window that answers for itself), else the
// active 3D window's holder name.
static bool activeHolderName(std::string& name)
{
    if (holderNameSource)
        return holderNameSource(name);
    if (threeDrawClass_c* window = activeThreeDrawWindow()) {
        name = window->getHolderName();
        return true;
    }
    return false;
}

bool threeDWindowActive()
{
    std::string name;
    return activeHolderName(name);
}

std::string modelNameForScan(const std::string& holderName)
{
    for (const char* ending : {".wzc", ".XYZim"})
        if (endsWithNoCase(holderName, ending))
            return holderName.substr(0, holderName.size() - std::char_traits<char>::length(ending)) + ".sat";
    return holderName;
}

void suggestedModelFileName(std::string& name)
{
    std::string holder;
    if (activeHolderName(holder))
        name = modelNameForScan(holder);
    else
        name.clear();
}

void saveActiveScan() { showMessage("Please select a Scan to update", 0); }

void tunnelProfileTest() {}
void runManipulateObjectTool() {}
void importAllPointsTest() {}
void savePictureTest() { showMessage("No active 2D Image Window selected!", 0); }
void showTargetDistanceReport(bool) {}
void startBubblePipeRunFit() {}
