#include "PipeHealing.h"

#include "CloudCapture.h"
#include "ToolPicks.h"

#include "core/List.h"
#include "core/TextFunctions.h"
#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/entities/Cloud.h"
#include "modeller/entities/SelectionOutline.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/images/ImageInterface.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/SubMask.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>

int& outlineCloudCounter()
{
    static int counter = 0;
    return counter;
}

int cloudFromImageOutline(threeDrawClass_c* window, const std::vector<Vector>& outline, ImageInterface* image)
{
    if (window == nullptr || image == nullptr || outline.empty()) return 1;
    int c0 = INT_MAX, r0 = INT_MAX, c1 = INT_MIN, r1 = INT_MIN;
    for (const Vector& p : outline) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 1;
        const int c = static_cast<int>(p.x), r = static_cast<int>(p.y);
        c0 = std::min(c0, c);
        c1 = std::max(c1, c);
        r0 = std::min(r0, r);
        r1 = std::max(r1, r);
    }
    // Only the part of the box on the image can hold pixels.
    c0 = std::max(c0, 0);
    r0 = std::max(r0, 0);
    c1 = std::min(c1, image->getSizeX() - 1);
    r1 = std::min(r1, image->getSizeY() - 1);
    const std::string name = "Cloud" + std::to_string(outlineCloudCounter()++);
    if (c1 < c0 || r1 < r0) {
        modelMessage(gridSelectionEmptyText, 1);
        return 1;
    }

    auto* mask = new SubMask(c0, r0, c1 - c0 + 1, r1 - r0 + 1, image->getSizeX(), image->getSizeY(), 1, 1);
    mask->clearAll();
    mask->attachToImage(image);
    auto* polygon = new SelectionOutline;
    std::vector<Vector> points3D;
    points3D.reserve(outline.size());
    for (const Vector& p : outline) {
        Vector at;
        image->getPointD(static_cast<int>(p.x), static_cast<int>(p.y), at);
        points3D.push_back(at);
    }
    polygon->points = points3D;
    polygon->flag = 1;
    mask->setOutline(points3D.data(), static_cast<int>(points3D.size()));
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (isInsidePolygon(outline, Vector(c, r, 0))) mask->setPixel(r, c);
    mask->recount();

    // An outline round no whole pixel selects nothing: no cloud, and the
    // user is told so rather than left with an empty cloud to fit.
    if (mask->setCellCount == 0) {
        delete polygon;
        mask->leaveOwner();
        delete mask;
        modelMessage(gridSelectionEmptyText, 1);
        return 1;
    }
    // A scan's mask is read through the display grid of a box over the same
    // pixels: the box and its grid, a cell a pixel, before the cloud reads it.
    if (auto* scan = dynamic_cast<WZCImage*>(image)) scan->addPartialBoxWithGrid(c0, r0, c1 + 1, r1 + 1);
    List<SubMask> masks;
    masks.addTail(mask);
    RotVkNode* host = window->findScanNodeOfImage(image);
    auto* cloud = new Cloud(masks, host, nullptr, 1, name.c_str());
    if (cloud->getSubClouds().count == 0) {
        delete polygon;
        delete cloud;
        masks.freeNodes(1);
        return 1;
    }
    masks.freeNodes(0);
    cloud->setPickPolygon(polygon);
    window->showModellingControl(0);
    window->deselectAllClouds();
    cloud->createTreeItem(host);
    cloud->setSelected(true);
    return 1;
}

namespace {

constexpr const char* healingCancelled = "Nothing selected! Pipework healing cancelled.";
constexpr double sizeTolerance = 1e-7;

// The single length of a component's "sz" key string; none when the key is
// absent, holds more than one value ("6x4") or does not read as a length.
std::optional<double> singleSize(Global3DEntity& component)
{
    std::string text;
    bool prefixed = false;
    if (!component.getKeyString("sz", text, prefixed)) return std::nullopt;
    const std::vector<std::string> parts = splitString(text, "x");
    if (parts.size() != 1) return std::nullopt;
    double value = 0;
    if (numberTextApplyFirewall(parts.front().c_str(), true, &value, -1e30, 1e30) != 0) return std::nullopt;
    return value;
}

// The connector type to search the second component with: any for most,
// the run ends for pipes and the in-line catalogue parts.
int connectorHint(Global3DEntity& first)
{
    if (first.getType() == ArPIPE) return 0;
    if (first.getType() == ArSTANDARD_COMPONENT) {
        const int code = first.getObjectCode();
        if (code >= 101 && code <= 111 && code != 102 && (code < 106 || code > 109)) return 0;
    }
    return -1;
}

}  // namespace

bool pipeworkSizesAgree(Global3DEntity& first, Global3DEntity& second, const ATTRIB_CONNECT& c1,
                        const ATTRIB_CONNECT& c2)
{
    const std::optional<double> a = singleSize(first), b = singleSize(second);
    if (a && b && std::fabs(*a - *b) >= sizeTolerance) return false;
    return std::fabs(c1.getRadius() - c2.getRadius()) < sizeTolerance;
}

int threeDrawClass_c::healPipeworkRun()
{
    std::unique_ptr<ModalEventObject> filter;
    if (oglClass != nullptr && QCoreApplication::instance() != nullptr)
        filter = std::make_unique<ModalEventObject>(QCoreApplication::instance(), oglClass, "healPipeworkRun");
    showStatusMessage("Select the first component of the pipework run.");
    Vector pick;
    auto* first = dynamic_cast<Global3DEntity*>(pickObject(0, &pick));
    if (first == nullptr) {
        showStatusMessage(healingCancelled);
        return 0;
    }
    first->setHighlightedRecursive(1);
    redrawHighlighted();
    const int hint = connectorHint(*first);
    showStatusMessage("Select the second component of the pipework run.");
    auto* second = dynamic_cast<Global3DEntity*>(pickObject(0, &pick));
    if (second == nullptr) {
        showStatusMessage(healingCancelled);
        clearHighlights();
        return 0;
    }
    second->setHighlightedRecursive(1);
    redrawHighlighted();
    // A component cannot be joined to itself: told as such before its
    // connectors are looked at.
    if (second == first) {
        showStatusMessage("Cannot blend a pipe to itself!");
        clearHighlights();
        return 0;
    }
    ATTRIB_CONNECT* c2 = second->findNearestFreeConnector(pick, hint);
    ATTRIB_CONNECT* c1 = second->getJoinableConnector(first);
    if (c1 == nullptr || c2 == nullptr) {
        showStatusMessage("Cannot connect these objects - incompatible connectors");
        clearHighlights();
        return 0;
    }
    if (!pipeworkSizesAgree(*first, *second, *c1, *c2)) {
        showStatusMessage("Cannot connect these objects - incompatible sizes");
        clearHighlights();
        return 0;
    }
    const int result = Global3DEntity::healRunBetween(first, second, c1, c2) ? 1 : 0;
    clearHighlights();
    redrawAndRefreshViews();
    return result;
}
