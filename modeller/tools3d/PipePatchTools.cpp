// Reducer, bend and valve patches between two pipes in the 3D window.

#include "PipePatchTools.h"

#include "PipeCutting.h"

#include "core/PlaneLineGeometry.h"
#include "core/RelativeTransform.h"
#include "core/Vector.h"
#include "modeller/dialogs/BendRadiusPopUp.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/primitives/BendObject.h"
#include "modeller/primitives/ConeObject.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr double parallelTolerance = 1e-6;
constexpr double radiusTolerance = 1e-6;

// Rounding can push the dot product of two unit vectors slightly past 1 or -1, where acos would
// answer NaN.
double clampedAcos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

Vector startOf(Global3DEntity* o)
{
    Vector p;
    o->getStartPoint(p, nullptr);
    return p;
}
Vector endOf(Global3DEntity* o)
{
    Vector p;
    o->getEndPoint(p, nullptr);
    return p;
}

// Carries positions of the second pipe's frame into the first pipe's frame.
SPAtransf secondToFirst(Global3DEntity* first, Global3DEntity* second)
{
    return getRelativeTransform(second->getHostNode(), first->getHostNode(), second->getParentEntity(),
                                first->getParentEntity());
}

// For positions only: the translation is applied too. Directions in the first pipe's frame are
// taken as differences of carried points.
Vector carried(const Vector& p, const SPAtransf& t) { return transformPosition(SPAposition(p.x, p.y, p.z), t); }

// The texts of one patch tool.
struct PatchTexts {
    const char* firstPrompt;
    const char* secondPrompt;
    const char* nothingPicked;
    const char* standardPipe;
};

// The pipe's projected pick and its orientation: the first pipe ends at the
// patched end, the second starts there.
void orientPickedPipe(threeDrawClass_c& window, Global3DEntity* pipe, const Vector& pick, bool first,
                      bool rollBackAfterReversal)
{
    const Vector onAxis = snapToCentreLine(pipe, pick);
    const Vector s = startOf(pipe), e = endOf(pipe);
    const double toStart = vectorLength(onAxis - s), toEnd = vectorLength(onAxis - e);
    // For a pipe running from 0 to 10 and picked at 8, toStart is 8 and toEnd is 2: as the first
    // pipe it stays as it is, as the second it is turned round so that it starts at the picked
    // end. A pick exactly in the middle leaves the pipe alone.
    const bool reverse = first ? toStart < toEnd : toEnd < toStart;
    if (reverse) {
        pipe->rebuildCylinder(e, s, nullptr);
        // Only the bend patch asks for this, and it happens only when the pipe was really turned
        // round.
        if (rollBackAfterReversal) window.rollBackHistoryState(1);
    }
    pipe->setHighlightedRecursive(1);
    window.redrawHighlighted();
}

// Input other than the 3D view's is kept away while a patch tool runs.
std::unique_ptr<ModalEventObject> viewOnlyInput(threeDrawClass_c& window, const char* name)
{
    // Null means that no filter is installed; the tools carry on without one. The caller holds the
    // result in a local variable, so it lives until the tool returns.
    if (window.getOglClass() == nullptr || QCoreApplication::instance() == nullptr) return nullptr;
    return std::make_unique<ModalEventObject>(QCoreApplication::instance(), window.getOglClass(), name);
}

}  // namespace

BendObject* computePatchBend(Global3DEntity* firstPipe, Global3DEntity* secondPipe, int useFactor,
                             double radiusFactor)
{
    // Only the first pipe has to be a PipeObject, since the radius is read from it; of the second
    // just the two axis ends are used.
    auto* pipeA = dynamic_cast<PipeObject*>(firstPipe);
    if (pipeA == nullptr || secondPipe == nullptr) return nullptr;
    const SPAtransf toFirst = secondToFirst(firstPipe, secondPipe);
    const Vector S1 = startOf(firstPipe), E1 = endOf(firstPipe);
    Vector S2 = carried(startOf(secondPipe), toFirst);
    const Vector E2 = carried(endOf(secondPipe), toFirst);
    const double radius = pipeA->getRadius();

    // The bend lies in the plane through the first pipe's axis and the
    // second pipe's end; the second pipe's start is brought into it.
    const Vector n = unitVector(crossProduct(E1 - S1, E2 - S1));
    // Takes away the part of S2 that stands off the plane. With S1 at the origin and n = (0,0,1),
    // an S2 of (5,5,0.2) becomes (5,5,0). E2 is in the plane by the way n was made, so from here
    // on the whole construction is flat even when the two axes pass each other at a small
    // distance.
    S2 = S2 - ((S2 - S1) * n) * n;
    const Vector g = unitVector(S2 - E1);
    const Vector side = crossProduct(g, n);
    // The signs tell on which side of the chord from E1 to S2 each pipe's far end lies. Opposite
    // signs mean an S-shaped run, which one arc cannot join tangentially.
    const double a1 = (E1 - S1) * side, a2 = (E1 - E2) * side;
    if ((a1 < 0 && a2 > 0) || (a1 > 0 && a2 < 0)) {
        showMessage(bendImpossibleText, 0);
        return nullptr;
    }
    const Vector d1 = unitVector(E1 - S1);
    // Runs from the second pipe's far end to its near end, so both d1 and d2 point towards the
    // joint. Side by side pipes that need a U-turn therefore give theta 0, and a square elbow
    // gives 90 degrees.
    const Vector d2 = unitVector(S2 - E2);
    // For opposite directions this sum is close to zero and h has no meaning; the parallel test
    // returns before h is used.
    Vector h = unitVector(d1 + d2);
    const double theta = clampedAcos(d1 * d2);

    if (std::abs(theta) < parallelTolerance || std::abs(M_PI - theta) < parallelTolerance) {
        // A return bend: half a turn from level with the second pipe's start.
        const Vector T1 = E1 + d1 * ((S2 - E1) * d1);
        // With E1 = (10,0), S2 = (12,4) and d1 = (1,0), T1 is (12,0) and the centre (12,2), a bend
        // of radius 2. T1 need not be the pipe's present end; the trimming in patchBendTo moves
        // the pipe to it.
        const Vector C = (T1 + S2) * 0.5;
        return new BendObject(T1, C, d1, radius, M_PI, firstPipe->getHostNode());
    }

    // The corner: where the second pipe's axis meets the plane square to the
    // first pipe's axis through its end.
    const Vector across = unitVector(crossProduct(d1, n));
    // The normal across is square to d1 within the joint's plane, so the plane it defines contains
    // the first axis and X is the crossing of the two axis lines. Take S1 = (0,0), E1 = (10,0), S2
    // = (15,5), E2 = (15,15): X is (15,0).
    const Vector X = intersectLineWithPlaneAtPoint(S2, unitVector(E2 - S2), across, E1);
    const double half = clampedAcos(h * d1);
    const Vector a = unitVector(X - E1);
    int orientation = 1;
    // True when the corner lies behind the first pipe's end, so that the arc has to go the long
    // way round. The centre then falls on the other side of the corner, and the sweep further down
    // is replaced by the rest of the full circle, for example 225 degrees in place of 135. half
    // was taken before h is reversed and stays valid.
    if ((crossProduct(g, a) * n) > 0) {
        h = -1.0 * h;
        orientation = 0;
    }
    Vector C, T1;
    if (useFactor) {
        // D is the distance from corner to centre. The bend radius is the side opposite the angle
        // half, hence the division by its sine. A pipe radius of 0.05 with factor 1.5 gives a bend
        // radius of 0.15; at a square corner half is 45 degrees, D about 0.212 and L 0.15.
        const double D = 2.0 * radius * radiusFactor / std::sin(half);
        C = X - D * h;
        const double L = vectorLength(X - C) * std::cos(half);
        T1 = X - L * d1;
    } else {
        const double L = vectorLength(X - E1);
        // Here the tangent point is fixed and the radius follows from it. In the example with the
        // corner at (15,0), L is 5, D about 7.07 and C is (10,5), so the bend has radius 5 and
        // ends at (15,5).
        const double D = L / std::cos(half);
        C = X - D * h;
        T1 = E1;
    }
    const Vector u = unitVector(C - T1), w = unitVector(C - X);
    // The angle at the centre between tangent point and corner is half the turn. In the same
    // example u is (0,1) and w is (-0.707,0.707), which gives 45 degrees, doubled to 90.
    double sweep = 2.0 * clampedAcos(u * w);
    if (orientation == 0) sweep = 2.0 * M_PI - sweep;
    auto* bend = new BendObject(T1, C, d1, radius, sweep, firstPipe->getHostNode());

    if (orientation == 1) {
        // Each tangent point must lie between the corner and its pipe's far end.
        Vector bendStart = T1, bendEnd = X - vectorLength(X - T1) * d2;
        // The ends of the built body take precedence; without a body the calculated tangent points
        // remain, so the length test below still works.
        if (bend->getBody() != nullptr) {
            bend->getStartPoint(bendStart, nullptr);
            bend->getEndPoint(bendEnd, nullptr);
        }
        const Vector r1 = unitVector(S1 - X), r2 = unitVector(E2 - X);
        // Measured outwards from the corner along each pipe. If S1 is 0.1 from the corner and the
        // tangent point 0.15, the product is -0.05: the bend would reach past the pipe's far end.
        if ((S1 - bendStart) * r1 < 0 || (E2 - bendEnd) * r2 < 0) {
            delete bend;
            showMessage(bendTooShortText, 0);
            return nullptr;
        }
    }
    if (!useFactor && bend->getBody() == nullptr) showMessage(bendRadiusTooSmallText, 0);
    // The bend is in no node yet and belongs to the caller, who must test getBody() before placing
    // it.
    return bend;
}

BendObject* patchBendTo(Global3DEntity* firstPipe, Global3DEntity* secondPipe, int useFactor, double radiusFactor)
{
    auto* pipeA = dynamic_cast<PipeObject*>(firstPipe);
    auto* pipeB = dynamic_cast<PipeObject*>(secondPipe);
    if (pipeA == nullptr || pipeB == nullptr) return nullptr;
    const SPAtransf toFirst = secondToFirst(firstPipe, secondPipe);
    BendObject* bend = computePatchBend(firstPipe, secondPipe, useFactor, radiusFactor);
    // The pipes are changed only once a body exists, so a failed bend leaves both ends where they
    // were.
    if (bend != nullptr && bend->getBody() != nullptr) {
        Vector start, end;
        bend->getStartPoint(start, nullptr);
        bend->getEndPoint(end, nullptr);
        pipeA->setEndPoint(start);
        // The bend's end is in the first pipe's frame, while the second pipe takes its points in
        // its own, hence the inverse.
        pipeB->setStartPoint(carried(end, toFirst.inverse()));
    }
    return bend;
}

namespace {

// Picks a pipe for a patch and orients it; null when cancelled or refused
// (told). standardPipe, when given, refuses catalogue pipes.
Global3DEntity* pickPatchPipe(threeDrawClass_c& window, const char* prompt, const PatchTexts& texts, bool first,
                              bool rollBackAfterReversal, bool checkStandard, Global3DEntity* other)
{
    showStatusMessage(prompt);
    Vector pick;
    ThreeDEntity* picked = window.pickObject(ArPIPE, &pick);
    auto* pipe = dynamic_cast<Global3DEntity*>(picked);
    if (pipe == nullptr) {
        showStatusMessage(texts.nothingPicked);
        return nullptr;
    }
    // The refusals come before the pipe is oriented, because orienting may rebuild it.
    if (checkStandard && isStandardPipe(pipe)) {
        showMessage(texts.standardPipe, 0);
        return nullptr;
    }
    if (pipe == other) return pipe;  // refused by the caller before it is oriented
    orientPickedPipe(window, pipe, pick, first, rollBackAfterReversal);
    return pipe;
}

}  // namespace

int threeDrawClass_c::patchReducer()
{
    static constexpr PatchTexts texts{"Select the first pipe near the end where the reducer will be patched in.",
                                      "Select the second pipe near the end where the reducer will be patched in.",
                                      "No pipe selected! Reducer patch cancelled.",
                                      "Cannot patch a cone between standard pipes, use standard reducer instead"};
    clearHighlights();
    std::unique_ptr<ModalEventObject> filter = viewOnlyInput(*this, "patchReducer");
    Global3DEntity* first = pickPatchPipe(*this, texts.firstPrompt, texts, true, false, true, nullptr);
    if (first == nullptr) return 0;
    int result = 0;
    Global3DEntity* second = pickPatchPipe(*this, texts.secondPrompt, texts, false, false, true, first);
    // first is not null here, so a cancelled second pick matches neither branch and falls through
    // to the common clean-up with result 0.
    if (second == first) {
        showMessage("Must patch from two different pipes!\nReducer patch cancelled.", 0);
        showStatusMessage("Must patch from two different pipes! Reducer patch cancelled.");
    } else if (second != nullptr) {
        auto* pipeA = dynamic_cast<PipeObject*>(first);
        auto* pipeB = dynamic_cast<PipeObject*>(second);
        // Relies on the orientation done by the picks: the first pipe ends and the second starts
        // at the gap.
        ConeObject* cone = pipeA != nullptr && pipeB != nullptr ? pipeA->makeReducerTo(pipeB) : nullptr;
        if (cone != nullptr && cone->getBody() != nullptr) {
            addObjectToNode(cone, first->getHostNode(), first->getParentEntity());
            showStatusMessage("Reducer patch: done.");
            result = 1;
        } else {
            showMessage("Reducer patch has failed!", 0);
            // The cone was never put into a node, so it is still owned here; deleting null does
            // nothing.
            delete cone;
        }
    }
    clearHighlights();
    redrawAndRefreshViews();
    return result;
}

int threeDrawClass_c::patchBend()
{
    static constexpr PatchTexts texts{
        "Select the first pipe near the end where the bend will be patched in.",
        "Select the second pipe near the end where the bend will be patched in.",
        "No pipe selected! Bend patch cancelled.",
        "Cannot patch a bend between standard pipes, use standard elbow or bend instead"};
    clearHighlights();
    std::unique_ptr<ModalEventObject> filter = viewOnlyInput(*this, "patchBend");
    Global3DEntity* first = pickPatchPipe(*this, texts.firstPrompt, texts, true, true, true, nullptr);
    if (first == nullptr) return 0;
    // Each exit after the second pick goes through here, since by then the first pipe is
    // highlighted and may have been turned round.
    auto finish = [this](int result) {
        clearHighlights();
        redrawAndRefreshViews();
        return result;
    };
    Global3DEntity* second = pickPatchPipe(*this, texts.secondPrompt, texts, false, true, true, first);
    if (second == nullptr) return finish(0);
    if (second == first) {
        showMessage("Must patch from two different pipes!\nBend patch cancelled.", 0);
        showStatusMessage("Must patch from two different pipes! Bend patch cancelled.");
        return finish(0);
    }
    auto* pipeA = dynamic_cast<PipeObject*>(first);
    auto* pipeB = dynamic_cast<PipeObject*>(second);
    // The null tests must stay ahead of the radius comparison, which dereferences both pointers.
    if (pipeA == nullptr || pipeB == nullptr ||
        std::abs(pipeA->getRadius() - pipeB->getRadius()) > radiusTolerance) {
        showMessage("The two pipes must have the same radius!\nBend patch cancelled.", 0);
        showStatusMessage("The two pipes must have the same radius! Bend patch cancelled.");
        return finish(0);
    }
    float factor = 1.0f;
    if (bendRadiusPromptBox(factor) < 0) {
        showStatusMessage("Bend patch cancelled.");
        return finish(0);
    }
    // A factor of 0 is a choice, not a cancel: the bend then starts at the first pipe's present
    // end and its radius follows from the gap. A cancel is the negative answer handled above.
    BendObject* bend = factor > 0.0f ? patchBendTo(first, second, 1, static_cast<double>(factor))
                                     : patchBendTo(first, second, 0, 0.0);
    if (bend == nullptr) return finish(0);
    // A bend without a body has left the pipes untrimmed, so dropping it is enough.
    if (bend->getBody() == nullptr) {
        delete bend;
        return finish(0);
    }
    addObjectToNode(bend, first->getHostNode(), first->getParentEntity());
    RGBColour colour;
    if (first->getColour(colour)) bend->setColour(colour);
    return finish(1);
}

int threeDrawClass_c::patchValve(int valveKind)
{
    static constexpr PatchTexts texts{"Select the first pipe near the end you want to fit the valve.",
                                      "Select the second pipe near the end you want to fit the valve.",
                                      "Valve patching cancelled.", nullptr};
    clearHighlights();
    // Catalogue pipes are accepted here: the standard check is off, which is also why the text for
    // it may be null.
    Global3DEntity* first = pickPatchPipe(*this, texts.firstPrompt, texts, true, false, false, nullptr);
    if (first == nullptr) return 0;
    Global3DEntity* second = pickPatchPipe(*this, texts.secondPrompt, texts, false, false, false, first);
    if (second == nullptr) {
        clearHighlights();
        return 0;
    }
    if (second == first) {
        showMessage("You must use different pipes!", 0);
        clearHighlights();
        return 0;
    }
    // Kind 5 skips the handwheel pick. For the others the point is only highlighted, and its
    // position is not read.
    if (valveKind != 5) {
        showStatusMessage("Select Point on handwheel of valve.");
        ThreeDEntity* point = pickObject(ArPOINT, nullptr);
        if (point == nullptr) {
            showStatusMessage("Valve patching cancelled.");
            clearHighlights();
            return 0;
        }
        point->setHighlightedRecursive(1);
        redrawHighlighted();
    }
    // No valve is built between the pipes: nothing to keep, so the run's
    // pending step is dropped rather than committed empty.
    clearHighlights();
    redrawAndRefreshViews();
    showStatusMessage(valveNotMadeText);
    return 0;
}
