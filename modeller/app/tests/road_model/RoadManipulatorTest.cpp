// A fitted pipe run moved with the manipulator in the running program, as a
// user moves it: the main pipe (or, with the middle button, its group)
// chosen with Tools > Object Manipulation and a click on it, the gizmo's
// translation handle pressed where the view shows it, dragged along its axis
// and let go, the right button applying the move or Escape dropping it; then
// Edit > Undo and Redo, and the model saved and opened again.

#include "RoadModelScene.h"

#include <modeller/entities/GenericGroupObjectL.h>
#include <modeller/pipework/PipeObject.h>
#include <modeller/pipework/StandardComponent.h>
#include <modeller/view3d/dialogs/StandardsTable.h>
#include <modeller/view3d/dialogs/StandardsTablesPopUp.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/solids/ATTRIB_CONNECT.h>
#include <modeller/view3d/ShapeChain.h>
#include <modeller/view3d/TransformFrame.h>

#include "PyxCommandObject.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

using namespace running;
using namespace road;

// One member of the pipe run as the model holds it: its connectors' world
// positions, and for each whether it is connected and where its partner is.
struct Member {
    std::string kind;  // "pipe" (along y), "riser" (along z), "elbow"
    Global3DEntity* object = nullptr;
    std::vector<Vector> ends;
    std::vector<bool> connected;
    std::vector<Vector> partnerEnds;
};
using RunState = std::map<std::string, Member>;

RunState readRun(threeDrawClass_c* model)
{
    RunState run;
    for (GenericGroupObjectL* g : objectsOfKind<GenericGroupObjectL>(model->getRootNode())) {
        if (g->getName() == nullptr || std::string(g->getName()) != "Line 1")
            continue;
        for (ThreeDEntity* child : listElements(g->getChildren())) {
            auto* object = dynamic_cast<Global3DEntity*>(child);
            if (object == nullptr)
                continue;
            Member m;
            m.object = object;
            for (ATTRIB_CONNECT* c : object->connectorList()) {
                Vector at, partnerAt;
                object->getConnectorPositionWorld(at, c);
                m.ends.push_back(at);
                m.connected.push_back(c->isConnected());
                ATTRIB_CONNECT* partner = c->getConnectedPartner();
                Global3DEntity* owner = partner != nullptr ? object->ownerObjectOf(partner) : nullptr;
                if (owner != nullptr)
                    owner->getConnectorPositionWorld(partnerAt, partner);
                m.partnerEnds.push_back(partnerAt);
            }
            if (dynamic_cast<PipeObject*>(object) != nullptr) {
                Vector s, t;
                static_cast<PipeObject*>(object)->getStartPoint(s, nullptr);
                static_cast<PipeObject*>(object)->getEndPoint(t, nullptr);
                m.kind = std::fabs(t.z - s.z) > std::fabs(t.y - s.y) ? "riser" : "pipe";
            } else if (dynamic_cast<StandardComponent*>(object) != nullptr) {
                m.kind = "elbow";
            } else {
                m.kind = typeid(*object).name();
            }
            run[m.kind] = m;
        }
        break;
    }
    return run;
}

// The largest distance between the same connector of the same member in two
// states once the second is taken back by shift; infinite when the members
// or their connectors differ.
double largestOffset(const RunState& a, const RunState& b, const Vector& shift = Vector())
{
    if (a.size() != b.size())
        return std::numeric_limits<double>::infinity();
    double worst = 0;
    for (const auto& [kind, m] : a) {
        const auto other = b.find(kind);
        if (other == b.end() || other->second.ends.size() != m.ends.size())
            return std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < m.ends.size(); ++i)
            worst = std::max(worst, vectorLength(other->second.ends[i] - shift - m.ends[i]));
    }
    return worst;
}

std::string describe(const RunState& run)
{
    std::ostringstream out;
    for (const auto& [kind, m] : run) {
        out << kind << ":";
        for (std::size_t i = 0; i < m.ends.size(); ++i)
            out << " (" << m.ends[i].x << " " << m.ends[i].y << " " << m.ends[i].z << ")"
                << (m.connected[i] ? "c" : "");
        out << "; ";
    }
    return out.str();
}

// Where along the line through point with the unit direction the window
// position lies, as the view shows the line: the foot of the position on the
// line's picture, taken back into the world where its ray meets the line.
double distanceAlong(threeDrawClass_c* model, const Vector& point, const Vector& direction, const QPoint& at)
{
    const Vector s0 = model->projectToScreen(point), s1 = model->projectToScreen(point + direction);
    double ux = s1.x - s0.x, uy = s1.y - s0.y;
    const double shown = std::hypot(ux, uy);
    ux /= shown;
    uy /= shown;
    const double along = (at.x() - s0.x) * ux + (at.y() - s0.y) * uy;
    const double fx = s0.x + ux * along, fy = s0.y + uy * along;
    const Vector nearPoint = model->unprojectFromScreen(fx, fy, 0), farPoint = model->unprojectFromScreen(fx, fy, 1);
    // The closest approach of the ray to the line (they meet, up to rounding).
    const Vector r = unitVector(farPoint - nearPoint), w = point - nearPoint;
    const double b = direction * r, d = direction * w, e = r * w;
    return (b * e - d) / (1 - b * b);
}

// A mouse move with no button held, as the window gets it while it tracks
// the mouse (the pointer itself is not moved, so nothing else sees it).
void hover(QWidget* view, const QPoint& at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QCoreApplication::processEvents();
}

class RoadManipulator : public RoadModelProgram {
protected:
    // The road's pipe run fitted as a user fits it: the main pipe and the
    // riser captured with the lasso and fitted, each re-fitted to the
    // catalogue's 4 inch pipe (which makes "Line 1") and a catalogue elbow
    // patched between them.
    bool fitPipeRun(PyxInterface* window, threeDrawClass_c* model)
    {
        const PipeRun pipeRun;
        QTest::qWait(200);
        if (model->getOglClassSubDraw() != 1)
            QTest::keyClick(model->getOglClass(), Qt::Key_F2);
        if (!chooseTask(window, "Equipment"))
            return false;
        QAction* lasso = action(window, "toolsCaptureCloudInside3Action");
        auto fitCloud = [&](const Vector& low, const Vector& high) {
            lasso->trigger();
            drawLassoAround(model, low, high);
            if (model->getActiveCloud() == nullptr)
                return false;
            action(window, "modelFitObjectPipeAction")->trigger();
            QTest::qWait(50);
            return true;
        };
        lookAt(model, Vector(2.5, -0.85, 4.0), Vector(2.5, -0.85, 0.0), Vector(1, 0, 0));
        if (!fitCloud(Vector(2.38, -0.75, -0.1), Vector(2.62, -0.3, 0.1)))
            return false;
        lookAt(model, Vector(2.5, 3.0, 0.7), Vector(2.5, -0.05, 0.7), Vector(0, 0, 1));
        if (!fitCloud(Vector(2.38, -0.2, 0.45), Vector(2.62, 0.1, 1.0)))
            return false;
        if (!chooseTask(window, "Pipework"))
            return false;
        lookAt(model, Vector(1.0, -0.6, 1.5), Vector(2.5, -0.3, 0.3), Vector(0, 0, 1));
        const Vector onRiser(2.5 - 0.054, pipeRun.elbowEnd.y - 0.019, 0.7);
        for (const Vector& at : {onPipe, onRiser})
            if (!clickWhilePicking(model, {at}, [&] {
                    action(window, "modelFitStandardPipeAction")->trigger();
                    QTest::qWait(50);
                }))
                return false;
        return clickWhilePicking(model, {onPipe, onRiser},
                                 [&] { action(window, "model2PipePatchBendAction")->trigger(); });
    }

    // The program started on the road's model with its pipe run fitted, as
    // fitted is read; null (and a failure) when a step did not work.
    threeDrawClass_c* startWithFittedRun(PyxInterface* window, RunState& fitted)
    {
        dialogs.answers = {{"First create a new", "Create", {}},
                           {"Enter New Equipment Name", {}, typeAndAccept("Pipe rack")},
                           {"Pipework", {}, typeAndAccept("Line 1")},
                           {"Standard Objects Tables", "OK", chooseStandardPipe}};
        dialogs.start();
        threeDrawClass_c* model = openRoadModel(window);
        if (model == nullptr || !fitPipeRun(window, model)) {
            ADD_FAILURE() << "the pipe run was not fitted: " << joined(messages) << "\ndialogs: " << joined(dialogs.seen)
                          << "\n"
                          << statusText(window);
            return nullptr;
        }
        fitted = readRun(model);
        if (fitted.size() != 3) {
            ADD_FAILURE() << "the run is not a pipe, an elbow and a riser: " << describe(fitted);
            return nullptr;
        }
        return model;
    }

    static std::string statusText(PyxInterface* window)
    {
        auto* status = window->statusBar()->findChild<QTextEdit*>();
        return status != nullptr ? status->toPlainText().toStdString() : std::string();
    }

    // What one drag of a translation handle did and was asked to do.
    struct Drag {
        std::string prompt;               // the status line once the object was chosen
        ThreeDEntity* target = nullptr;   // what the window manipulates
        int hovered = -1, handleId = -2;  // the part under the mouse before the press, and the handle's
        Vector axis;                      // the handle's axis in the world
        double expected = 0;              // the distance along it between the press and the release
        bool started = false;
    };

    // Tools > Object Manipulation and a click with the button on the world
    // point; then the gizmo's first translation handle is hovered and pressed
    // half way out along its shown length, dragged 0.2 m along its axis in
    // ten moves and let go.
    Drag dragHandle(PyxInterface* window, threeDrawClass_c* model, const Vector& on, Qt::MouseButton button)
    {
        Drag drag;
        QAction* manipulate = action(window, "toolsShowObjectManipulationAction");
        if (manipulate == nullptr || !manipulate->isEnabled())
            return drag;
        OglClass* view = model->getOglClass();
        QTimer clicker;
        clicker.setInterval(20);
        bool clicked = false;
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            if (!model->isWaitingForPick())
                return;
            if (clicked) {
                QTest::keyClick(view, Qt::Key_Escape);
                return;
            }
            clicked = true;
            const QPoint at = screenPoint(model, on);
            QTest::mouseMove(view, at);
            QTest::mouseClick(view, button, Qt::NoModifier, at);
        });
        clicker.start();
        manipulate->trigger();
        waitFor([&] { return !model->isWaitingForPick(); }, 5000);
        clicker.stop();
        drag.prompt = statusText(window);
        drag.target = model->getManipulatedObject();
        ShapeChain* chain = model->getActiveChain();
        if (chain == nullptr)
            return drag;

        TransformFrame* frame = chain->getFrame();
        const Vector centre = frame->getPosition();
        for (int axis = 2; axis >= 0; --axis)
            if (chain->settings().translationAxes[axis]) {
                drag.axis = unitVector(frame->toParent(frame->translationHandle(axis)->normal));
                drag.handleId = frame->translationHandle(axis)->id;
            }
        if (drag.handleId < 0) {
            ADD_FAILURE() << "the gizmo shows no translation handle";
            return drag;
        }
        // The camera flown round to see the handle's axis across the view,
        // 2 m off and a little from above, so that nothing else of the gizmo
        // lies on the axis beyond its rings.
        Vector across = crossProduct(drag.axis, Vector(0, 0, 1));
        if (vectorLength(across) < 0.1)
            across = crossProduct(drag.axis, Vector(0, 1, 0));
        across = unitVector(across);
        const Vector up = unitVector(crossProduct(across, drag.axis));
        lookAt(model, centre + across * 2.0 + up * 0.3, centre, up);
        const Vector grabbed = centre + drag.axis * (1.5 * frame->radius);
        const QPoint from = screenPoint(model, grabbed), to = screenPoint(model, grabbed + drag.axis * 0.2);
        drag.expected = distanceAlong(model, centre, drag.axis, to) - distanceAlong(model, centre, drag.axis, from);

        hover(view, from);
        drag.hovered = chain->hovered;
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(view, from + (to - from) * step / 10);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
        QCoreApplication::processEvents();
        drag.started = true;
        return drag;
    }

    // The right button in the view: it ends the manipulation and applies it.
    static void rightClick(threeDrawClass_c* model)
    {
        QTest::mouseClick(model->getOglClass(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QCoreApplication::processEvents();
    }

    // Edit > Undo or Edit > Redo, and the entries' states after it.
    static std::pair<bool, bool> undoStates(PyxInterface* window)
    {
        return {action(window, "editUndoAction")->isEnabled(), action(window, "editRedoAction")->isEnabled()};
    }
    static void choose(PyxInterface* window, const char* entry)
    {
        action(window, entry)->trigger();
        QTest::qWait(50);
    }

    const Vector onPipe{2.5 - 0.04, -0.5, 0.04};
    ModalDialogs dialogs;
};

constexpr const char* manipulatePrompt =
    "Select the Object( Left Mouse Button ) or Group ( Middle Mouse Button ) to be manipulated.";

// The connections of the run as read: each still joined as in the fitted run,
// and meeting its partner.
void expectJoined(const RunState& run, RunState& fitted)
{
    for (const auto& [kind, m] : run)
        for (std::size_t i = 0; i < m.ends.size(); ++i) {
            EXPECT_EQ(m.connected[i], fitted[kind].connected[i]) << kind << " connector " << i;
            if (m.connected[i]) {
                EXPECT_LT(vectorLength(m.partnerEnds[i] - m.ends[i]), 1e-6) << kind << " connector " << i;
            }
        }
}

// The moves are checked against the distance between the points of the
// handle's axis under the press and under the release, as the view shows
// them, within 1 mm.
constexpr double moveTolerance = 0.001;

TEST_F(RoadManipulator, APipeOfTheRunIsDraggedAlongAHandleUndoneRedoneAndKeptBySaving)
{
    RunState fitted, afterApply, afterUndo, afterRedo, afterReopen;
    std::vector<std::pair<bool, bool>> states;  // Undo and Redo enabled
    Drag drag;
    bool endedByRightButton = false;
    run([&](PyxInterface* window) {
        threeDrawClass_c* model = startWithFittedRun(window, fitted);
        ASSERT_NE(model, nullptr);
        drag = dragHandle(window, model, onPipe, Qt::LeftButton);
        ASSERT_TRUE(drag.started) << "no manipulation started; " << joined(messages) << "\n"
                                  << drag.prompt;
        rightClick(model);
        endedByRightButton = model->getActiveChain() == nullptr;
        afterApply = readRun(model);

        // Edit > Undo takes the move back, Edit > Redo does it again.
        states.push_back(undoStates(window));
        choose(window, "editUndoAction");
        afterUndo = readRun(model);
        states.push_back(undoStates(window));
        choose(window, "editRedoAction");
        afterRedo = readRun(model);
        states.push_back(undoStates(window));

        // File > Save > Model, the model window closed, File > Open > Model.
        choose(window, "fileSaveModelAction");
        auto* commands = dynamic_cast<PyxCommandObject*>(pyxFnc);
        ASSERT_TRUE(commands != nullptr && commands->models.count == 1);
        QWidget* outer = commands->models.head->element->modelWindow;
        while (outer != nullptr && dynamic_cast<BackingFrame*>(outer) == nullptr)
            outer = outer->parentWidget();
        ASSERT_NE(outer, nullptr);
        outer->close();
        ASSERT_TRUE(waitFor([&] { return commands->models.count == 0; })) << "the model window did not close";
        messageAnswer = 0;
        threeDrawClass_c* reopened = openModel(window, modelPath);
        messageAnswer = 1;
        ASSERT_NE(reopened, nullptr) << joined(messages);
        afterReopen = readRun(reopened);
    });

    EXPECT_NE(drag.prompt.find(manipulatePrompt), std::string::npos) << drag.prompt;
    ASSERT_EQ(fitted.size(), 3u);
    EXPECT_EQ(drag.target, fitted["pipe"].object);
    EXPECT_EQ(drag.hovered, drag.handleId) << "the handle under the mouse was not picked";
    EXPECT_TRUE(endedByRightButton);

    // The whole run moved along the handle's axis by the drag's distance: a
    // catalogue pipe carries what is connected to it, so the elbow and the
    // riser came along and every connection still meets its partner.
    EXPECT_NEAR(drag.expected, 0.2, 0.02);
    EXPECT_LT(largestOffset(fitted, afterApply, drag.axis * drag.expected), moveTolerance)
        << "expected a move of " << drag.expected << " m along (" << drag.axis.x << " " << drag.axis.y << " "
        << drag.axis.z << ")\nbefore: " << describe(fitted) << "\nafter: " << describe(afterApply);
    expectJoined(afterApply, fitted);

    // One Undo takes the whole move back, Redo does it again.
    const std::vector<std::pair<bool, bool>> expectedStates = {{true, false}, {true, true}, {true, false}};
    EXPECT_EQ(states, expectedStates);
    EXPECT_LT(largestOffset(fitted, afterUndo), 1e-6) << describe(afterUndo);
    EXPECT_LT(largestOffset(afterApply, afterRedo), 1e-6) << describe(afterRedo);

    // The model opened again holds the moved run.
    EXPECT_LT(largestOffset(afterRedo, afterReopen), 1e-6) << describe(afterReopen) << "\n"
                                                           << joined(messages);
}

// The middle button chooses the pipe's group, the pipe run, which moves as
// one and is one undo step; a drag ended with Escape puts the run back and
// notes nothing, so the next Undo still takes back the group's move.
TEST_F(RoadManipulator, TheMiddleButtonMovesTheWholeRunAndEscapePutsADragBack)
{
    RunState fitted, afterGroupMove, afterEscape, afterUndo;
    std::string groupName;
    Drag group, dropped;
    bool endedByEscape = false;
    std::pair<bool, bool> beforeEscape, afterEscapeStates;
    run([&](PyxInterface* window) {
        threeDrawClass_c* model = startWithFittedRun(window, fitted);
        ASSERT_NE(model, nullptr);
        group = dragHandle(window, model, onPipe, Qt::MiddleButton);
        ASSERT_TRUE(group.started) << "no manipulation started; " << joined(messages) << "\n"
                                   << group.prompt;
        if (group.target != nullptr && group.target->getName() != nullptr)
            groupName = group.target->getName();
        rightClick(model);
        afterGroupMove = readRun(model);

        beforeEscape = undoStates(window);
        dropped = dragHandle(window, model, onPipe + group.axis * group.expected, Qt::LeftButton);
        ASSERT_TRUE(dropped.started) << "no manipulation started; " << joined(messages) << "\n"
                                     << dropped.prompt;
        QTest::keyClick(model->getOglClass(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        endedByEscape = model->getActiveChain() == nullptr;
        afterEscape = readRun(model);
        afterEscapeStates = undoStates(window);
        choose(window, "editUndoAction");
        afterUndo = readRun(model);
    });

    ASSERT_EQ(fitted.size(), 3u);
    EXPECT_EQ(groupName, "Line 1");
    EXPECT_EQ(group.hovered, group.handleId) << "the handle under the mouse was not picked";
    EXPECT_NEAR(group.expected, 0.2, 0.02);
    EXPECT_LT(largestOffset(fitted, afterGroupMove, group.axis * group.expected), moveTolerance)
        << "expected a move of " << group.expected << " m along (" << group.axis.x << " " << group.axis.y << " "
        << group.axis.z << ")\nbefore: " << describe(fitted) << "\nafter: " << describe(afterGroupMove);
    expectJoined(afterGroupMove, fitted);

    EXPECT_EQ(dropped.hovered, dropped.handleId);
    EXPECT_TRUE(endedByEscape);
    EXPECT_LT(largestOffset(afterGroupMove, afterEscape), 1e-6) << describe(afterEscape);
    EXPECT_EQ(afterEscapeStates, beforeEscape);
    EXPECT_EQ(afterEscapeStates, std::make_pair(true, false));
    EXPECT_LT(largestOffset(fitted, afterUndo), 1e-6) << describe(afterUndo);
}

}  // namespace
