// The model's settings that the window keeps for the rest of the program:
// the standards of a model, the read-out of positions, the model file name
// that belongs to a scan and the scan sites of a model.

#include "ThreeDrawClass.h"
#include "core/Seam.h"
#include "core/SeamStatus.h"

#include "ActiveThreeDrawWindow.h"

#include "modeller/dialogs/PlacementTarget.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/entities/ThreeDEntity.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/FitTypes.h"

#include "scan/images/WZCImage.h"
#include "scan/images/XYZImage.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// The hook lives inside the function, so it exists as soon as anything asks for it, including
// initialisers in other files that run before this one's. It is returned by reference: callers set
// it through the same call that reads it.
threeDrawClass_c::StandardsPageHook& threeDrawClass_c::showStandardsPageHook()
{
    static StandardsPageHook hook = nullptr;
    return hook;
}

// Only the exact text "No standard set" counts as unset; a null name passes. After the message the
// standards page is opened through the hook, yet the result is still false, so the caller has to
// start its operation again once a standard is chosen.
bool threeDrawClass_c::checkStandardSet(const char* name)
{
    if (name == nullptr || std::strcmp(name, "No standard set") != 0) return true;
    modelMessage("Please set Appropriate Standard and Retry", 0);
    if (showStandardsPageHook() != nullptr)
        showStandardsPageHook()(this);
    else
        reportUnsetSeam("threeDrawClass_c::showStandardsPageHook");
    return false;
}

void threeDrawClass_c::setDefaultModelStandards()
{
    static const struct {
        int type;
        const char* standard;
    } defaults[] = {
        {ArSQUARE_SECTION, "AS-1163"},
        {ArROUND_SECTION, "AS-1163"},
        {ArUNIVERSAL_BEAM, "ASNZ-3679-1"},
        {ArUNIVERSAL_COLUMN, "ASNZ-3679-1"},
        {ArCHANNEL, "ASNZ-3679-1"},
        {ArANGLE, "ASNZ-3679-1"},
        {ArDISHED_END, "ANSIB16.9"},
        {ArELBOW, "ANSIB16.9"},
        {ArREDUCER, "ANSIB16.9"},
        {ArTEE, "ANSIB16.9"},
        {ArNOZZLE, "ANSIB16.9"},
        {ArFLANGE, "ANSI16.5"},
        {ArVALVE, "ANSI16.5"},
        {ArACTUATOR, "ANSI16.5"},
        {ArOLET, "ANSI16.5"},
        {ArPIPE, "ANSIB36.1019"},
        {ArCATALOGUE_BEND, "ANSIB36.1019"},
        {ArSPACER, "ASME B16.48"},
    };
    // Only types without an entry are filled in, so a standard already chosen for the model is
    // kept.
    for (const auto& entry : defaults)
        if (getModelStandards().count(entry.type) == 0) setModelStandard(entry.type, entry.standard);
}

std::string threeDrawClass_c::formatPosition(const Vector& position, const char* name, int padding, int flags) const
{
    return formatPositionText(position, doc.getSystemTranslationValue(), name, padding, flags);
}

namespace {

bool endsWithNoCase(const std::string& text, const char* ending)
{
    // The length test must come first: with a shorter text, the start of the comparison would lie
    // before the text's beginning. The casts to unsigned char are needed because tolower is
    // undefined for negative values other than EOF, which accented characters can give.
    const std::size_t n = std::strlen(ending);
    if (text.size() < n) return false;
    return std::equal(ending, ending + n, text.end() - static_cast<std::ptrdiff_t>(n), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

// Swaps a scan's ending for ".sat", whatever its case: "plant/a.WZC" becomes "plant/a.sat". A path
// with neither ending comes back unchanged, so the result need not end in ".sat".
std::string threeDrawClass_c::satNameForPath(const std::string& path)
{
    for (const char* ending : {".wzc", ".XYZim"})
        if (endsWithNoCase(path, ending)) return path.substr(0, path.size() - std::strlen(ending)) + ".sat";
    return path;
}

// The result is empty when no 3D window is active.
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
    // Counts the viewpoints, not the sites, and does so before looking at their children. A
    // viewpoint without a single site in the height range is therefore included.
    int viewpoints = 0;
    for (int i = 2; i < root->getChildCount(); ++i) {
        RotVkNode* viewpoint = root->getChildNode(i);
        if (viewpoint == nullptr) continue;
        ++viewpoints;
        for (int j = 0; j < viewpoint->getChildCount(); ++j) {
            RotVkNode* node = viewpoint->getChildNode(j);
            const char* name = node != nullptr ? node->getName() : nullptr;
            // The match is case-sensitive and finds ".wzc" anywhere in the name, unlike
            // satNameForPath, which looks at the ending and ignores case.
            if (name == nullptr || std::strstr(name, ".wzc") == nullptr) continue;
            double placed[16];
            node->getCombinedTransform(placed, 0, false, true);
            // The transform is stored by columns, so elements 12 to 14 hold its translation, which
            // is the scanner's place.
            const Vector scanner(placed[12], placed[13], placed[14]);
            // Both limits are excluded: with low 0 and high 3, a scanner at a height of exactly 3
            // is passed over.
            if (scanner.z > low && scanner.z < high) visit(viewpoint, node, scanner);
        }
    }
    return viewpoints;
}

}  // namespace

// Returns the number of sites in range, whereas getScanSites returns the number of viewpoints. A
// null window or one without a root gives 0.
int threeDrawClass_c::countScanSites(const threeDrawClass_c* window, double low, double high)
{
    int sites = 0;
    visitScanSites(window, low, high, [&](RotVkNode*, RotVkNode*, const Vector&) { ++sites; });
    return sites;
}

// Replaces the contents of sites and returns the viewpoint count. Two viewpoints with three sites
// each in range fill six entries and return 2, so take the number of sites from the vector.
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
        // A site is current when it is the viewing node itself or when its viewpoint is. In the
        // second case each site under that viewpoint is marked.
        site.current = current != nullptr && (current == node || current == viewpoint);
        site.nodeFlags = node->isVisible() ? 1 : 0;
        sites.push_back(site);
    });
}

// ---------------------------------------------------------------- the options dialog's side

void threeDrawClass_c::getOglClassGlobalEyePosn(double& x, double& y, double& z) const
{
    if (threeDrawDebug) runLog << "getOglClassGlobalEyePosn" << std::endl;
    x = eyePosition.x;
    y = eyePosition.y;
    z = eyePosition.z;
}

void threeDrawClass_c::setOglClassGlobalEyePosn(double x, double y, double z)
{
    if (threeDrawDebug) runLog << "setOglClassGlobalEyePosn" << std::endl;
    setEyePosition(x, y, z);
}

void threeDrawClass_c::getOglClassTR(double matrix[16]) const
{
    if (threeDrawDebug) runLog << "getOglClassTR" << std::endl;
    std::memcpy(matrix, viewRotation, sizeof viewRotation);
}

// Copies 16 doubles into the window's rotation and asks for no redraw, so a caller that wants the
// change seen must repaint. The caller's array has to hold the full matrix, as its size can't be
// checked here.
void threeDrawClass_c::setOglClassTR(const double matrix[16])
{
    if (threeDrawDebug) runLog << "setOglClassTR" << std::endl;
    std::memcpy(viewRotation, matrix, sizeof viewRotation);
}

void threeDrawClass_c::getOglClassTT(double matrix[16]) const
{
    if (threeDrawDebug) runLog << "getOglClassTT" << std::endl;
    std::memcpy(matrix, viewTranslation, sizeof viewTranslation);
}

void threeDrawClass_c::setOglClassTT(const double matrix[16])
{
    if (threeDrawDebug) runLog << "setOglClassTT" << std::endl;
    std::memcpy(viewTranslation, matrix, sizeof viewTranslation);
}

// One set of hooks serves all windows, which is why the window is handed to each hook as an
// argument.
threeDrawClass_c::OptionHooks& threeDrawClass_c::optionHooks()
{
    static OptionHooks hooks;
    return hooks;
}

namespace {

// The refacet tells its start and end in the status line itself.
void refacet(threeDrawClass_c* window, bool newRefinement)
{
    if (threeDrawClass_c::optionHooks().refacetModel != nullptr)
        threeDrawClass_c::optionHooks().refacetModel(window, newRefinement);
    else
        reportUnsetSeam("threeDrawClass_c::optionHooks.refacetModel");
}

void rebuildProjection(threeDrawClass_c* window)
{
    if (threeDrawClass_c::optionHooks().rebuildProjection != nullptr)
        threeDrawClass_c::optionHooks().rebuildProjection(window);
    else
        reportUnsetSeam("threeDrawClass_c::optionHooks.rebuildProjection");
}

}  // namespace

// Carries out what a changed control field calls for. Fields 0 to 2 prepare the projection, the
// facets or both before they repaint, 3 and 4 only repaint, and other values do nothing. A hook
// that isn't set is reported and the remaining steps still run.
void threeDrawClass_c::controlContentsChanged(int field)
{
    if (threeDrawDebug) runLog << "threeDrawClass_c::controlContentsChanged: fieldFlag = " << field << std::endl;
    switch (field) {
    case 0:
        // The flag is flipped before the hooks are called, so they find the window in its new
        // state.
        toggleOverlayFlag();
        rebuildProjection(this);
        refacet(this, false);
        repaint();
        break;
    case 1:
        rebuildProjection(this);
        repaint();
        break;
    case 2:
        // The reference group is refaceted by a call of its own, ahead of the hook, which is told
        // here that the refinement is new.
        if (getRootNode() != nullptr) getRootNode()->refacetReferenceGroup();
        refacet(this, true);
        repaint();
        break;
    case 3:
    case 4: repaint(); break;
    default: break;
    }
}

void threeDrawClass_c::lightingContentsChanged()
{
    if (optionHooks().applyLights != nullptr)
        optionHooks().applyLights(this);
    else
        reportUnsetSeam("threeDrawClass_c::optionHooks.applyLights");
    // The pulse starts again from the new object colour.
    resetSelectionPulse();
    repaint();
}

// Fields 1 and 2 go through the hook before the repaint; any other value only repaints.
void threeDrawClass_c::pointsContentsChanged(int field)
{
    if (threeDrawDebug) runLog << "threeDrawClass_c::pointsContentsChanged: fieldFlag = " << field << std::endl;
    if ((field == 1 || field == 2) && optionHooks().applyPointSetting != nullptr)
        optionHooks().applyPointSetting(this, field);
    else if (field == 1 || field == 2)
        reportUnsetSeam("threeDrawClass_c::optionHooks.applyPointSetting");
    repaint();
}

// The eye position also matters to the hooked plan, so that is redrawn along with the window.
void threeDrawClass_c::eyePositionContentsChanged()
{
    repaint();
    redrawHookedPlan();
}

// Updates the lights in the node tree without asking for a repaint here.
void threeDrawClass_c::lightsThresholdChanged()
{
    if (getRootNode() != nullptr) getRootNode()->updateTrafficLights();
}

void threeDrawClass_c::fittingContentsChanged()
{
    if (threeDrawDebug) runLog << "threeDrawClass_c::fittingContentsChanged" << std::endl;
}

void threeDrawClass_c::meshingContentsChanged()
{
    if (threeDrawDebug) runLog << "threeDrawClass_c::meshingContentsChanged" << std::endl;
}

// Asks for a spacing and thins the viewing node's points, or the whole tree's when no node is
// being viewed. False means that nothing was thinned, because the prompt was cancelled or no
// prompt is installed.
bool threeDrawClass_c::thinData()
{
    // The prompt edits a copy, so cancelling leaves the stored spacing as it was. An accepted
    // value is stored below and offered next time.
    double distance = thinningDistance;
    auto prompt = entityPrompts().numberPrompt;
    if (prompt == nullptr ||
        prompt(distance, "Points Thining Options", "Spacing", "m", 0.0001, 100.0, "Enter value here", "", 270, 140) != 0)
        return false;
    RotVkNode* node = viewingNode != nullptr ? viewingNode : getRootNode();
    if (node != nullptr) node->thinPoints(distance);
    thinningDistance = distance;
    repaint();
    return true;
}

bool threeDrawClass_c::readPositionInputs(Vector& out, QLineEdit* x, QLineEdit* y, QLineEdit* z, double low,
                                          double high, bool world) const
{
    const GlobalVariables* options = currentOptions();
    // Positions are read as world coordinates only if the caller asks for it and the option is on;
    // without options they count as unshifted.
    const bool shifted = world && options != nullptr && options->ObjectInfoInWorldCoords != 0;
    return readPositionFieldsInUnits(out, x, y, z, low, high, doc.getSystemTranslationValue(), shifted);
}

void threeDrawClass_c::paintAdapter(threeDrawClass_c* window)
{
    if (window != nullptr) window->repaint();
}

bool threeDrawClass_c::hasNameAdapter(ThreeDEntity* object, const char* name)
{
    return object != nullptr && object->hasName(name);
}

// ---------------------------------------------------------------- scan images, bubble overlays

WZCImage* threeDrawClass_c::getScanImageAsScan() const { return dynamic_cast<WZCImage*>(getScanImage()); }

// Null when there is no scan image or it is of another kind, so the result has to be tested before
// use.
XYZImage* threeDrawClass_c::getScanImageAsPointGrid() const { return dynamic_cast<XYZImage*>(getScanImage()); }

// Gives each view one bit of a mask, so that a single number can name several views. A view
// already known gets its old bit back; a new one takes the first free slot, and slot 2 gives 1 <<
// 2 = 4. Zero means a null view or no slot left. slotCount must not exceed 32, the width of the
// mask.
std::uint32_t threeDrawClass_c::BubbleOverlayRegistry::registerView(const void* view)
{
    if (view == nullptr) return 0;
    if (const std::uint32_t bit = bitOf(view)) return bit;
    for (int slot = 0; slot < slotCount; ++slot)
        if (views[slot] == nullptr) {
            views[slot] = view;
            return std::uint32_t{1} << slot;
        }
    return 0;
}

// Empties the slot, so a later view can be given the same bit.
void threeDrawClass_c::BubbleOverlayRegistry::removeView(const void* view)
{
    for (const void*& slot : views)
        if (slot == view) slot = nullptr;
}

std::uint32_t threeDrawClass_c::BubbleOverlayRegistry::bitOf(const void* view) const
{
    // Free slots hold null, so without the test a null view would match the first free slot and
    // get its bit.
    for (int slot = 0; slot < slotCount; ++slot)
        if (view != nullptr && views[slot] == view) return std::uint32_t{1} << slot;
    return 0;
}

// The seams declared here, in the list the start-up checks.
namespace {
// The listing holds a function, not a value, so the hooks are looked at when the list is checked
// and may be set after this object is built.
const SeamListing listedSeam1("threeDrawClass_c::optionHooks", [] { return threeDrawClass_c::optionHooks().members(); });
const SeamListing listedSeam2("threeDrawClass_c::showStandardsPageHook", [] { return static_cast<bool>(threeDrawClass_c::showStandardsPageHook()); });
}  // namespace
