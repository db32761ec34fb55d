#include "EndPatches.h"

#include "PipeCutting.h"

#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/primitives/DishedEndObject.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/DishedEndBuilder.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QCoreApplication>

#include <memory>

namespace {

constexpr const char* sourcePath = "src\\ThreeDraw\\drawPoints";

std::unique_ptr<ModalEventObject> modalFilterFor(threeDrawClass_c* window)
{
    OglClass* view = window->getOglClass();
    if (view == nullptr || QCoreApplication::instance() == nullptr) return nullptr;
    return std::make_unique<ModalEventObject>(QCoreApplication::instance(), view, "endPatchFilter");
}

int patchDishedEnd(threeDrawClass_c* window)
{
    showStatusMessage("Select the pipe near the end that will receive the dished-end.");
    Vector picked;
    auto* pipe = dynamic_cast<PipeObject*>(window->pickObject(ArPIPE, &picked));
    if (pipe == nullptr) {
        showStatusMessage("No pipe selected! Dished-end construction cancelled.");
        return 0;
    }
    pipe->setHighlightedRecursive(1);
    window->redrawHighlighted();
    if (pipe->getKeyStringText() != nullptr) {
        showMessage("Cannot patch a dished-end onto a standard pipe, use standard end cap instead", 0);
        window->clearHighlights();
        return 0;
    }
    showStatusMessage("Dished-end patch: please wait ...");
    setWaitCursor();
    const double D = 2.0 * pipe->getRadius();
    const double height = 0.1 * D;
    Vector start, end;
    pipe->getStartPoint(start, nullptr);
    pipe->getEndPoint(end, nullptr);
    // A pick half-way along the pipe patches its start.
    const bool endNearer = vectorLength(picked - end) < vectorLength(picked - start);
    const Vector nearPoint = endNearer ? end : start;
    const Vector farPoint = endNearer ? start : end;
    const Vector axis = nearPoint - farPoint;
    BODY* body = nullptr;
    const outcome made = runSolidApi(
        [&](outcome& result) {
            result = api_make_dished_end(axis.x, axis.y, axis.z, nearPoint.x, nearPoint.y, nearPoint.z, height, D, D,
                                         body);
        },
        ApiLocation{sourcePath, __LINE__});
    // A dished end the kernel could not build is no object: the tool ends
    // without one and nothing is recorded.
    if (!made.ok() || body == nullptr) {
        window->clearHighlights();
        window->redrawAndRefreshViews();
        showStatusMessage(dishedEndFailedText);
        restoreCursor();
        return 0;
    }
    RotVkNode* host = pipe->getHostNode();
    auto* dished = new DishedEndObject(body, host, ArDISHED_END);
    window->addObjectToNode(dished, host, pipe->getParentEntity());
    window->clearHighlights();
    window->redrawAndRefreshViews();
    window->noteHistoryState(1);
    showStatusMessage("Dished-end patch: done.");
    restoreCursor();
    return 1;
}

int patchFlange(threeDrawClass_c* window)
{
    window->clearHighlights();
    showStatusMessage("Select the pipe near the end that will receive the flange.");
    auto* pipe = dynamic_cast<PipeObject*>(window->pickObject(ArPIPE, nullptr));
    if (pipe == nullptr) {
        showStatusMessage("No pipe selected! Flange construction cancelled.");
        return 0;
    }
    pipe->setHighlightedRecursive(1);
    window->redrawHighlighted();
    RotVkNode* host = pipe->getHostNode();
    const char* prompts[3] = {"Select one end of the flange.", "Select the other end of the flange.",
                              "Select one point on the flange"};
    Vector points[3];
    for (int i = 0; i < 3; ++i) {
        showStatusMessage(prompts[i]);
        ThreeDEntity* hit = nullptr;
        std::unique_ptr<Vector> point(window->pickPointOrObject(host, hit));
        if (point == nullptr) {
            showStatusMessage("Selection invalid! Flange construction cancelled.");
            window->clearHighlights();
            return 0;
        }
        points[i] = *point;
    }
    showStatusMessage("Flange patch: please wait ...");
    setWaitCursor();
    FlangeObject* flange = nullptr;
    runSolidApi([&](outcome&) { flange = new FlangeObject(pipe, points[2], points[0], points[1]); },
                ApiLocation{sourcePath, __LINE__});
    if (flange == nullptr || flange->getBody() == nullptr) {
        if (flange != nullptr) runSolidApi([&](outcome&) { delete flange; });
        window->clearHighlights();
        window->redrawAndRefreshViews();
        showStatusMessage("Flange construction cancelled.");
        restoreCursor();
        return 0;
    }
    window->addObjectToNode(flange, host, pipe->getParentEntity());
    window->clearHighlights();
    window->redrawAndRefreshViews();
    window->noteHistoryState(1);
    showStatusMessage("Flange patch: done.");
    restoreCursor();
    return 1;
}

}  // namespace

int patchPipeEnd(threeDrawClass_c* window, int kind)
{
    if (window == nullptr) return 0;
    const std::unique_ptr<ModalEventObject> filter = modalFilterFor(window);
    if (kind == ArDISHED_END) return patchDishedEnd(window);
    if (kind == ArFLANGE) return patchFlange(window);
    return 0;
}
