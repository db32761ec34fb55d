// Moving and turning a fitted object, or the group it belongs to, with the
// transform gizmo: the pick, the gizmo's size and frame, the axes the object
// allows, and the amounts the drags add up to for the end of the
// manipulation.

#include "BendManipulation.h"
#include "ObjectManipulation.h"

#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/entities/Constraint.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ToolFramework.h"

#include <QCoreApplication>

#include <cmath>

namespace {

constexpr const char* manipulatePrompt =
    "Select the Object( Left Mouse Button ) or Group ( Middle Mouse Button ) to be manipulated.  Use Control key to "
    "select a pipework to one end of a pipe.";

}  // namespace

// Turns running totals into steps. Within one drag the amounts 2, 5, 4 add 2, 3 and -1, so the sum
// ends at 4, the drag's last amount. A new drag that opens with 1 then adds 1 and brings it to 5.
void manipulation::accumulate(threeDrawClass_c::ManipulationAmounts& amounts, double& lastAmount, double amount,
                              int kind, bool restart, bool slidesAlongRun)
{
    // Without this the first amount of a new drag would be measured from the end of the previous
    // one: after a drag ending at 4, an opening 1 would add -3 instead of 1.
    if (restart)
        lastAmount = 0.0;
    const double step = amount - lastAmount;
    lastAmount = amount;
    // Any kind other than 1 counts as a translation, and a rotation leaves both distances
    // untouched.
    if (kind == 1) {
        amounts.rotation += step;
        return;
    }
    amounts.runTranslation += step;
    if (slidesAlongRun)
        amounts.slideDistance += step;
}

// Picks the object, decides whether it alone or its parent group moves, lets slideAlongRun prepare
// the move, then starts a gizmo chain whose callbacks lead back to this class. Answers 1 once a
// manipulation is under way, and 0 for a cancelled or refused pick, a bend, or a declined
// preparation.
int threeDrawClass_c::manipulateObjects()
{
    if (oglClass != nullptr)
        oglClass->cancelPickMode();
    // A manipulation still open is dropped as the kind it is.
    endManipulation(nullptr, false);
    manipulationMode = 0;
    setInBendManipulation(false);
    clearHighlights();
    showStatusMessage(manipulatePrompt);

    Vector point;
    ThreeDEntity* picked = pickObject(0, &point);
    if (picked == nullptr) {
        showStatusMessage("Object Selection Cancelled.");
        return 0;
    }
    const bool middle = middleClick;
    auto* O = dynamic_cast<Global3DEntity*>(picked);
    bool canTranslate = true, canRotate = true, isBend = false;
    if (O != nullptr)
        O->getMovableEnds(canTranslate, canRotate, isBend);
    // Bends leave here for their own tool, and the answer is 0 whatever that tool did. The test
    // precedes the refusal below, so a bend goes there even when neither movement is allowed.
    if (O != nullptr && isBend) {
        manipulateBend(O);
        return 0;
    }
    // The null test covers picks that are not a Global3DEntity; from here on O is used unchecked.
    // At least one of the two movements is also allowed from here on.
    if (O == nullptr || (!canTranslate && !canRotate)) {
        showStatusMessage("Cannot manipulate that object.");
        return 0;
    }

    // The branch: a second pick with Ctrl held, else the object itself for
    // the middle button.
    Global3DEntity* B = nullptr;
    ThreeDEntity* parent = O->getParentEntity();
    if (oglClass != nullptr && oglClass->getLastKey() == Qt::Key_Control && parent != nullptr &&
        O->hasConnectedConnector()) {
        O->setHighlightedRecursive(1);
        redrawHighlighted();
        showStatusMessage("Select again to pick branch");
        Vector again;
        ThreeDEntity* second = pickObject(0, &again);
        // Picking the same object again gives null, as does a cancelled second pick. B can
        // therefore equal O only through the middle button below, and the Ctrl route never selects
        // the whole group.
        B = second == O ? nullptr : dynamic_cast<Global3DEntity*>(second);
    } else if (middle) {
        B = O;
    }
    // A middle click on an object without a parent stays a single-object manipulation: T is O, and
    // slideAlongRun below receives the object itself as the branch.
    const bool wholeGroup = B == O && parent != nullptr;
    ThreeDEntity* T = wholeGroup ? parent : O;

    Vector high, low;
    T->getBoundingBox(high, low, 0);
    Vector size(std::fabs(high.x - low.x), std::fabs(high.y - low.y), std::fabs(high.z - low.z));
    const SPAtransf W = ThreeDEntity::getTransfToWorld(T, T->getHostNode(), true);
    const SPAtransf Wi = W.inverse();
    Vector centre;
    T->getCentre(centre, &Wi);
    Vector orientation;
    double frame[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // What the drag moves is collected afresh.
    getManipulationState().clear();
    bool prepared = false;
    if (wholeGroup) {
        prepared = parent->slideAlongRun(0);
        if (prepared)
            orientation = transfRotationVector(Wi);
        // The group is allowed both movements, even when the picked member's own ends allowed just
        // one.
        canTranslate = canRotate = true;
    } else {
        prepared = O->slideAlongRun(B);
        if (prepared) {
            orientation = transfRotationVector(Wi);
            Vector placed, direction;
            if (O->getPlacement(placed, direction, 0)) {
                // The size must be worked out before the centre is overwritten, because it uses
                // the offset between the two; afterwards that offset would be zero.
                size = size + (placed - centre) * 2.0;
                centre = placed;
                orientation = direction;
            }
        }
        transfToMatrixClamped(ThreeDEntity::getTransfToWorld(O, O->getHostNode(), false), frame);
        // Drops the position from the matrix and leaves its upper 3 by 3 part, since the chain is
        // given the centre separately. A whole group keeps the identity frame set above.
        frame[3] = frame[7] = frame[11] = 0.0;
        frame[15] = 1.0;
    }
    manipulatedObject = T;

    int result = 0;
    if (prepared) {
        if (oglClass != nullptr)
            oglClass->setViewCentre(centre);
        // When there is a view and hasNoEventHook is false, no chain is built here, yet the answer
        // is still 1.
        if (oglClass != nullptr && !oglClass->hasNoEventHook()) {
            result = 1;
        } else {
            installChainHooks();
            if (!wholeGroup) {
                // A single object gets a gizmo with equal sides, while a group keeps the extents
                // of its bounding box.
                const double s = manipulation::gizmoSide(O, size);
                size = Vector(s, s, s);
            }
            // The run object is created once and reused, so the retired chain and the last amount
            // have to be reset for each manipulation. Assigning the new chain also destroys one
            // still held.
            if (!manipulationRun)
                manipulationRun.reset(new ManipulationRun);
            ManipulationRun& run = *manipulationRun;
            run.retired.reset();
            run.lastAmount = 0.0;
            run.chain = std::make_unique<ShapeChain>(wholeGroup ? nullptr : O, centre, orientation, size, frame);
            ShapeChain& chain = *run.chain;
            ManipulationSettings& settings = chain.settings();
            settings.setFreeTransformEnabled(true);
            settings.setManipulateOnly(true);
            settings.setTranslationEnabled(canTranslate);
            settings.setRotationEnabled(canRotate);
            // The last branch needs no test of canRotate: an object allowing neither movement was
            // refused earlier, so rotation is what remains.
            if (canTranslate && canRotate)
                chain.startFreeTransform();
            else if (canTranslate)
                chain.startTranslation();
            else
                chain.startRotation();
            // Every drag goes to the target and adds to the amounts the end
            // of the manipulation reads.
            chain.targetSink = [this, T](const Vector& axis, double amount, int kind, bool restart) {
                if (auto* object = dynamic_cast<Global3DEntity*>(T))
                    applyManipulationToObject(object, axis, amount, kind, restart ? 1 : 0);
                else
                    T->applyManipulation(axis, amount, kind, restart ? 1 : 0);
                if (manipulationRun)
                    manipulation::accumulate(manipulationAmounts, manipulationRun->lastAmount, amount, kind, restart,
                                             getManipulationState().freeMove == 0);
            };
            chain.endManipulation = [this](bool apply) { endManipulation(nullptr, apply); };
            chain.addWindow([this](ThreeDrawClass*) { repaint(); }, reinterpret_cast<ThreeDrawClass*>(this));
            // The limits come from the host node of the picked object, even when its parent group
            // is what moves. Without a constraint these settings stay as the chain made them.
            if (Constraint* limits = O->getHostNode() ? O->getHostNode()->getConstraint() : nullptr) {
                for (int axis = 0; axis < 3; ++axis) {
                    double upper = 0.0, lower = 0.0;
                    limits->getLimits(axis, upper, lower);
                    settings.setLimits(axis, upper, lower);
                    settings.setSymmetric(axis, limits->getAxisFlag(axis));
                }
                settings.setReference(centre);
                settings.setConstrained(true);
                settings.setSymmetricLimit(limits->getValue());
            }
            // With freeMove at 0 both sliding and turning are confined to the first axis.
            if (getManipulationState().freeMove == 0) {
                settings.setTranslationAxes(true, false, false);
                settings.setRotationAxes(true, false, false);
            }
            run.muncher = std::make_unique<ModalEventMuncher>(QCoreApplication::instance());
            run.muncher->addReceiver(oglClass);
            result = 1;
        }
    }
    // A declined preparation leaves nothing running.
    if (!prepared)
        manipulatedObject = nullptr;
    manipulationAmounts = ManipulationAmounts{};
    return result;
}
