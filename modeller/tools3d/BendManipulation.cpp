// The bend manipulation, and closing a manipulation of either kind: the
// gizmo's event functions in the GL view, the private input filter, and the
// history step that an applied manipulation leaves.

#include "BendManipulation.h"

#include "modeller/entities/EntityTransforms.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/view3d/OglClass.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace {

constexpr double stillAmount = 1e-6;

ShapeChain* chainOf(void* object)
{
    return static_cast<threeDrawClass_c*>(object)->getActiveChain();
}

int chainButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return ShapeChain::leftButton;
    case Qt::RightButton: return ShapeChain::rightButton;
    default: return ShapeChain::noButton;
    }
}

int hookMouseMove(void* object, QMouseEvent* event)
{
    ShapeChain* chain = chainOf(object);
    if (chain == nullptr)
        return 0;
    const QPoint at = event->position().toPoint();
    return chain->onMouseMove(at.x(), at.y(), (event->buttons() & Qt::LeftButton) != 0);
}

int hookMousePress(void* object, QMouseEvent* event)
{
    if (ShapeChain* chain = chainOf(object)) {
        const QPoint at = event->position().toPoint();
        chain->onMousePress(at.x(), at.y(), chainButton(event->button()));
    }
    return 0;
}

int hookMouseRelease(void* object, QMouseEvent*)
{
    // A right button release ends the manipulation: the window is then
    // without a chain and the view handles the release as usual.
    if (ShapeChain* chain = chainOf(object))
        chain->onMouseRelease();
    return 0;
}

int hookKeyPress(void* object, QKeyEvent* event)
{
    ShapeChain* chain = chainOf(object);
    if (chain == nullptr)
        return 0;
    const bool escape = event->key() == Qt::Key_Escape;
    chain->onKeyPress(manipulation::chainKey(event->key()));
    // Escape ended the manipulation; the view must not cancel anything else with it.
    return escape ? 1 : 0;
}

int hookKeyRelease(void* object, QKeyEvent*)
{
    if (ShapeChain* chain = chainOf(object))
        chain->onKeyRelease();
    return 0;
}

void hookDraw(void* object)
{
    if (ShapeChain* chain = chainOf(object))
        chain->draw();
}

void hookTimer(void* object, QTimerEvent*)
{
    if (ShapeChain* chain = chainOf(object))
        chain->onTimer();
}

}  // namespace

int manipulation::chainKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape: return ShapeChain::keyEscape;
    case Qt::Key_Backspace: return ShapeChain::keyDelete;
    case Qt::Key_Control: return ShapeChain::keyControl;
    default: return qtKey >= 0 && qtKey < 256 ? qtKey : 0;
    }
}

double manipulation::gizmoSide(Global3DEntity* object, const Vector& extents)
{
    if (object->getType() == ArSTANDARD_COMPONENT)
        return object->getManipulatorSize();
    if (auto* pipe = dynamic_cast<PipeObject*>(object))
        return std::fabs(4.0 * pipe->getRadius()) * 1.1;
    return 2.0 * std::sqrt(extents.y * extents.y + extents.z * extents.z);
}

void threeDrawClass_c::ManipulationRunDeleter::operator()(ManipulationRun* run) const { delete run; }

ShapeChain* threeDrawClass_c::getActiveChain() const
{
    return manipulationRun ? manipulationRun->chain.get() : nullptr;
}

void threeDrawClass_c::installChainHooks()
{
    if (oglClass == nullptr)
        return;
    ViewEventHook& hook = oglClass->getEventHook();
    hook.object = this;
    hook.mouseMove = &hookMouseMove;
    hook.mousePress = &hookMousePress;
    hook.mouseRelease = &hookMouseRelease;
    hook.keyPress = &hookKeyPress;
    hook.keyRelease = &hookKeyRelease;
    hook.draw = &hookDraw;
    hook.beforeMouse = nullptr;
    hook.timer = &hookTimer;
    oglClass->setMouseTracking(true);
}

int threeDrawClass_c::endManipulation(Global3DEntity*, bool apply)
{
    const bool running = manipulationRun && (manipulationRun->chain || manipulationRun->solver);
    if (manipulationRun) {
        manipulationRun->muncher.reset();
        // The chain may be the caller (its right button or Escape): it is
        // kept until the next manipulation.
        if (manipulationRun->chain)
            manipulationRun->retired = std::move(manipulationRun->chain);
    }
    if (oglClass != nullptr && running) {
        oglClass->getEventHook() = ViewEventHook{};
        oglClass->setMouseTracking(false);
    }
    clearHighlights();

    if (manipulationMode == 1) {
        int result = 0;
        if (manipulationRun && manipulationRun->solver && manipulatedObject != nullptr) {
            // A dropped bend edit leaves the model as it was: only an applied
            // one replaces the bend, as one undo step.
            // A replacement that fails has put the old bend back: nothing to note.
            if (apply && rebuildStandardBend(manipulationRun->solver.get(),
                                             dynamic_cast<Global3DEntity*>(manipulatedObject)) != nullptr) {
                noteHistoryState(1);
                result = 1;
            } else {
                rollBackHistoryState(1);
            }
            manipulationRun->solver.reset();
        }
        manipulatedObject = nullptr;
        setInBendManipulation(false);
        return result;
    }

    // Nothing was started: nothing to apply or roll back.
    if (!running && manipulatedObject == nullptr)
        return 0;

    if (manipulationRun)
        manipulationRun->solver.reset();
    ManipulationState& state = getManipulationState();
    int result = 0;
    ManipulationAmounts& amounts = manipulationAmounts;
    // A drop (Escape) counts as a drag that moved nothing: the objects go
    // back to their bodies' placements and the pending state is dropped.
    const bool moved = apply && (std::fabs(amounts.runTranslation) >= stillAmount ||
                                 std::fabs(amounts.slideDistance) >= stillAmount ||
                                 std::fabs(amounts.rotation) >= stillAmount);
    if (!moved) {
        for (ThreeDEntity* e : state.entities)
            if (e != nullptr)
                e->updateMatrixCache();
        rollBackHistoryState(1);
        result = apply ? 1 : 0;
    } else {
        auto* first = state.entities.empty() ? nullptr : dynamic_cast<Global3DEntity*>(state.entities.front());
        if (!manipulationNoSlide && std::fabs(amounts.slideDistance) > 0.0 && first != nullptr)
            first->slideConnectedObjects(amounts.slideDistance, true, nullptr);
        // Every state noted is an undo step: the whole drag is one.
        for (ThreeDEntity* e : state.entities)
            if (e != nullptr)
                e->reapplyTransform();
        noteHistoryState(1);
        result = 1;
    }
    if (manipulatedObject != nullptr)
        result = manipulatedObject->clearConstraints() ? 1 : result;
    manipulatedObject = nullptr;
    amounts = ManipulationAmounts{};
    repaint();
    return result;
}

int threeDrawClass_c::manipulateBend(Global3DEntity* object)
{
    // A manipulation still open is dropped as the kind it is.
    endManipulation(nullptr, false);
    manipulationMode = 1;
    setInBendManipulation(true);
    clearHighlights();
    showStatusMessage("Select the bend to be manipulated");
    if (object == nullptr) {
        Vector picked;
        object = dynamic_cast<Global3DEntity*>(pickObject(ArSTANDARD_COMPONENT, &picked));
        if (object == nullptr) {
            showStatusMessage("Object Selection Cancelled.");
            return 0;
        }
    }
    const int code = object->getObjectCode();
    if (code != 101 && code != 111) {
        showStatusMessage("Not a bend");
        return 0;
    }
    std::unique_ptr<BendSolver> solver(object->makeBendSolverForElbow());
    if (!solver)
        return 0;

    Vector high, low;
    object->getBoundingBox(high, low, 0);
    const Vector extents(std::fabs(high.x - low.x), std::fabs(high.y - low.y), std::fabs(high.z - low.z));
    Vector centre;
    object->getConnectorPositionWorld(centre, object->getConnectorBySubtype(0));
    if (oglClass != nullptr)
        oglClass->setViewCentre(centre);

    if (!manipulationRun)
        manipulationRun.reset(new ManipulationRun);
    ManipulationRun& run = *manipulationRun;
    run.retired.reset();
    manipulatedObject = object;
    if (oglClass == nullptr || oglClass->hasNoEventHook()) {
        installChainHooks();
        const double s = manipulation::gizmoSide(object, extents);
        double frame[16];
        transfToMatrixClamped(ThreeDEntity::getTransfToWorld(object, object->getHostNode(), false), frame);
        frame[3] = frame[7] = frame[11] = 0.0;
        frame[15] = 1.0;
        run.chain = std::make_unique<ShapeChain>(object, centre, Vector(), Vector(s, s, s), frame);
        ManipulationSettings& settings = run.chain->settings();
        settings.setManipulateOnly(true);
        for (int entry = 0; entry < int(settings.modes.size()); ++entry)
            settings.modes[std::size_t(entry)].enabled = entry == ManipulationSettings::translation;
        settings.setConstrained(true);
        settings.setTranslationAxes(true, false, false);
        settings.setRotationAxes(true, false, false);
        BendSolver* bend = solver.get();
        // The drag slides the bend's tangent points along its pipes.
        run.chain->targetSink = [bend](const Vector&, double amount, int, bool) { bend->slide(amount); };
        run.chain->endManipulation = [this](bool applyIt) { endManipulation(nullptr, applyIt); };
        run.chain->addWindow([this](ThreeDrawClass*) { repaint(); }, reinterpret_cast<ThreeDrawClass*>(this));
        run.muncher = std::make_unique<ModalEventMuncher>(QCoreApplication::instance());
        run.muncher->addReceiver(oglClass);
    }
    run.solver = std::move(solver);
    run.lastAmount = 0.0;
    manipulationAmounts = ManipulationAmounts{};
    return 1;
}
