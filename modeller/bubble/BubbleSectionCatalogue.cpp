/*
 * Connects section fitting in a bubble view to the component engine, the standards tables dialog
 * and the model window. installBubbleSectionCatalogue fills the shared sectionCatalogue() hooks,
 * and the fit later calls them for a trace size, a chosen name, a check of that name and the
 * finished entity. The categories travel to the dialog as comma-separated text, written by
 * chooseSection and parsed again by listInStandardsTables.
 */
#include "modeller/bubble/BubbleSectionCatalogue.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/KeyValueText.h"
#include "core/Vector.h"
#include "modeller/bubble/BubbleSections.h"
#include "modeller/components/Forge.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/entities/ComponentConnection.h"
#include "modeller/tools3d/SteelSectionFit.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "modeller/view3d/ToolFramework.h"

namespace {

// Not owned here, so a given engine has to outlive its use. While this is null, engine() asks
// getForge() anew at each call.
Forge* givenEngine = nullptr;

Forge* engine() { return givenEngine ? givenEngine : getForge(); }

// Reads "31,32" as {31, 32}. Empty parts and parts that do not start with a number are dropped, so
// an empty filter yields an empty list.
std::vector<int> categoriesOf(const std::string& text)
{
    std::vector<int> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        // Without a further comma find gives npos; the minimum turns that into the text's end, and
        // at then steps past it and ends the loop.
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string part = text.substr(at, end - at);
        if (!part.empty()) {
            char* stop = nullptr;
            const long value = std::strtol(part.c_str(), &stop, 10);
            if (stop != part.c_str()) out.push_back(int(value));
        }
        at = end + 1;
    }
    return out;
}

// The standards tables dialog as the 3D tools' catalogue list: the
// categories of the filter shown, the double-clicked row's name chosen.
bool listInStandardsTables(const CatalogueChoice& filter, std::string& chosen)
{
    chosen.clear();
    const StandardsTablesDialog& dialog = standardsTablesDialog();
    // A nonzero result of create or show counts as failure; the caller then gets false and an
    // empty name.
    if (!dialog.create || dialog.create() != 0 || !dialog.show || !dialog.getStandardParameters) return false;
    if (dialog.show(categoriesOf(filter.category), -1, -1, std::string(), std::string()) != 0) return false;
    if (dialog.getStandardParameters(chosen, std::string()) != 0) chosen.clear();
    return !chosen.empty();
}

std::string chooseSection(const std::vector<int>& categories, double depth, double width)
{
    CatalogueChoice filter;
    for (std::size_t i = 0; i < categories.size(); ++i)
        filter.category += (i ? "," : "") + std::to_string(categories[i]);
    filter.low = depth;
    filter.high = width;
    return chooseCatalogueElement(filter);
}

ThreeDEntity* buildSection(threeDrawClass_c* window, RotVkNode* node, int category, double length,
                           const Vector& placement, const double rotation[9], const std::string& name)
{
    if (!window || !node) return nullptr;
    // The profile is swept along the member (rotation row 0) and reaches
    // from the face into the member (row 2).
    SectionPlacement frame;
    frame.first = Vector(rotation[0], rotation[1], rotation[2]);
    frame.second = Vector(rotation[3], rotation[4], rotation[5]);
    frame.third = Vector(rotation[6], rotation[7], rotation[8]);
    return window->fitSectionFromBubble(node, category, length, placement, frame, name);
}

}  // namespace

// A 0 makes buildStructuralElementsOver skip the member, since no walk radius can be derived from
// it.
double bubbleSectionExpectedSize(const std::string& standard, int kind)
{
    const std::vector<int> categories = sectionCategories(kind);
    Forge* forge = engine();
    if (categories.empty() || !forge) return 0;
    double height = 0, width = 0;
    if (!forge->getMaxHeightWidth(height, width, standard, categories.front())) return 0;
    return std::max(height, width);
}

// A name that holds a '+' but no filled "cn" is refused instead of being looked up whole.
bool isKnownSection(const std::string& name, const std::string& standard)
{
    Forge* forge = engine();
    if (!forge) return false;
    std::map<std::string, std::string> pairs;
    splitKeyValuePairs(name, pairs);
    const auto cn = pairs.find("cn");
    // A name without key/value pairs is the component's own name.
    if (cn == pairs.end() || cn->second.empty())
        return !name.empty() && name.find('+') == std::string::npos && forge->componentExists(name, standard);
    const auto st = pairs.find("st");
    return forge->componentExists(cn->second, st != pairs.end() && !st->second.empty() ? st->second : standard);
}

// Calling this again replaces the engine and the four hooks. setCatalogueLister hands back the
// lister it displaced, which is how an earlier one can be restored.
void installBubbleSectionCatalogue(Forge* given)
{
    givenEngine = given;
    SectionCatalogue& catalogue = sectionCatalogue();
    catalogue.expectedSize = bubbleSectionExpectedSize;
    catalogue.choose = chooseSection;
    catalogue.isKnown = isKnownSection;
    catalogue.build = buildSection;
    // A lister installed before (a test's) is kept.
    if (CatalogueLister previous = setCatalogueLister(listInStandardsTables)) setCatalogueLister(previous);
}
