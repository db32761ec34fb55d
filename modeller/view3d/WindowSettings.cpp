// The model's settings that the window keeps for the rest of the program:
// the standards of a model, the read-out of positions, the model file name
// that belongs to a scan and the scan sites of a model.

#include "ThreeDrawClass.h"

#include "ActiveThreeDrawWindow.h"

#include "modeller/dialogs/PlacementTarget.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/FitTypes.h"

#include <algorithm>
#include <cctype>
#include <cstring>

threeDrawClass_c::StandardsPageHook& threeDrawClass_c::showStandardsPageHook()
{
    static StandardsPageHook hook = nullptr;
    return hook;
}

bool threeDrawClass_c::checkStandardSet(const char* name)
{
    if (name == nullptr || std::strcmp(name, "No standard set") != 0) return true;
    modelMessage("Please set Appropriate Standard and Retry", 0);
    if (showStandardsPageHook() != nullptr) showStandardsPageHook()(this);
    return false;
}

void threeDrawClass_c::setDefaultModelStandards()
{
    static const struct {
        int type;
        const char* standard;
    } defaults[] = {
        {ArSQUARE_SECTION, "AS-1163"},     {ArROUND_SECTION, "AS-1163"},      {ArUNIVERSAL_BEAM, "ASNZ-3679-1"},
        {ArUNIVERSAL_COLUMN, "ASNZ-3679-1"}, {ArCHANNEL, "ASNZ-3679-1"},      {ArANGLE, "ASNZ-3679-1"},
        {ArDISHED_END, "ANSIB16.9"},       {ArELBOW, "ANSIB16.9"},            {ArREDUCER, "ANSIB16.9"},
        {ArTEE, "ANSIB16.9"},              {ArNOZZLE, "ANSIB16.9"},           {ArFLANGE, "ANSI16.5"},
        {ArVALVE, "ANSI16.5"},             {ArACTUATOR, "ANSI16.5"},          {ArOLET, "ANSI16.5"},
        {ArPIPE, "ANSIB36.1019"},          {ArCATALOGUE_BEND, "ANSIB36.1019"}, {ArSPACER, "ASME B16.48"},
    };
    for (const auto& entry : defaults) standards.try_emplace(entry.type, entry.standard);
}

std::string threeDrawClass_c::formatPosition(const Vector& position, const char* name, int padding, int flags) const
{
    return formatPositionText(position, systemTranslation, name, padding, flags);
}

namespace {

bool endsWithNoCase(const std::string& text, const char* ending)
{
    const std::size_t n = std::strlen(ending);
    if (text.size() < n) return false;
    return std::equal(ending, ending + n, text.end() - static_cast<std::ptrdiff_t>(n), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

std::string threeDrawClass_c::satNameForPath(const std::string& path)
{
    for (const char* ending : {".wzc", ".XYZim"})
        if (endsWithNoCase(path, ending)) return path.substr(0, path.size() - std::strlen(ending)) + ".sat";
    return path;
}

std::string threeDrawClass_c::modelSatName()
{
    const threeDrawClass_c* window = activeThreeDrawWindow();
    return window != nullptr ? satNameForPath(window->getFileName()) : std::string();
}

namespace {

// The scan nodes that are sites, in visiting order: the children of the
// viewpoints after the two fixed nodes (cloud basket, clipboard).
template <typename Visit>
int visitScanSites(const threeDrawClass_c* window, double low, double high, Visit visit)
{
    const RotVkNode* root = window != nullptr ? window->getRootNode() : nullptr;
    if (root == nullptr) return 0;
    int viewpoints = 0;
    for (int i = 2; i < root->getChildCount(); ++i) {
        RotVkNode* viewpoint = root->getChildNode(i);
        if (viewpoint == nullptr) continue;
        ++viewpoints;
        for (int j = 0; j < viewpoint->getChildCount(); ++j) {
            RotVkNode* node = viewpoint->getChildNode(j);
            const char* name = node != nullptr ? node->getName() : nullptr;
            if (name == nullptr || std::strstr(name, ".wzc") == nullptr) continue;
            double placed[16];
            node->getCombinedTransform(placed, 0, false, true);
            const Vector scanner(placed[12], placed[13], placed[14]);
            if (scanner.z > low && scanner.z < high) visit(viewpoint, node, scanner);
        }
    }
    return viewpoints;
}

}  // namespace

int threeDrawClass_c::countScanSites(const threeDrawClass_c* window, double low, double high)
{
    int sites = 0;
    visitScanSites(window, low, high, [&](RotVkNode*, RotVkNode*, const Vector&) { ++sites; });
    return sites;
}

int threeDrawClass_c::getScanSites(const threeDrawClass_c* window, std::vector<ScanSite>& sites, double low,
                                   double high)
{
    sites.clear();
    return visitScanSites(window, low, high, [&](RotVkNode* viewpoint, RotVkNode* node, const Vector& scanner) {
        ScanSite site;
        site.name = node->getName();
        site.position = scanner;
        const auto* scan = dynamic_cast<const ImageNode*>(node);
        site.loaded = scan != nullptr && scan->isImageLoaded();
        const RotVkNode* current = window->getViewingNode();
        site.current = current != nullptr && (current == node || current == viewpoint);
        site.nodeFlags = node->isVisible() ? 1 : 0;
        sites.push_back(site);
    });
}
