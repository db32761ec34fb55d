// A fitted pipe run moved with the manipulator in the running program, as a
// user moves it: the main pipe chosen with Tools > Object Manipulation and a
// click on it, the gizmo's translation handle pressed where the view shows
// it, dragged along its axis and let go, the right button applying the move;
// then Edit > Undo and Redo, and the model saved and opened again.

#include "RoadModelScene.h"

#include <modeller/entities/GenericGroupObjectL.h>
#include <modeller/pipework/PipeObject.h>
#include <modeller/pipework/StandardComponent.h>
#include <modeller/pipework/standards/StandardsTable.h>
#include <modeller/pipework/standards/StandardsTablesPopUp.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/solids/ATTRIB_CONNECT.h>
#include <modeller/view3d/ShapeChain.h>
#include <modeller/view3d/TransformFrame.h>

#include "PyxCommandObject.h"

#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

using namespace running;
using namespace road;

std::string joined(const std::vector<std::string>& texts)
{
    std::string all;
    for (const std::string& t : texts)
        all += t + " | ";
    return all;
}

// The catalogue's table of pipes: the 4 inch row clicked, then OK.
bool chooseFourInchPipe(QDialog* dialog)
{
    auto* tables = dynamic_cast<StandardsTablesPopUp*>(dialog);
    StandardsTable* table = tables != nullptr ? tables->getCurrentTable() : nullptr;
    if (table == nullptr)
        return false;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0) != nullptr && table->item(r, 0)->text() == "4") {
            table->scrollToItem(table->item(r, 0));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(r, 0)).center());
            QCoreApplication::processEvents();
            if (!tables->okPushButton->isEnabled())
                return false;
            tables->okPushButton->click();
            return true;
        }
    return false;
}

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
    std::function<void(ThreeDEntity*)> member = [&](ThreeDEntity* e) {
        if (auto* g = dynamic_cast<GenericGroupObjectL*>(e); g != nullptr && g->getName() != nullptr &&
                                                              std::string(g->getName()) == "Line 1") {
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
            return;
        }
        for (ThreeDEntity* child : listElements(e->getChildren()))
            member(child);
    };
    std::function<void(RotVkNode*)> walk = [&](RotVkNode* n) {
        for (ThreeDEntity* e : listElements(n->getObjectList()))
            member(e);
        for (int i = 0; i < n->getChildCount(); ++i)
            walk(n->getChildNode(i));
    };
    walk(model->getRootNode());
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

class RoadManipulator : public RunningProgram {
protected:
    // The road's scan and model in a folder of their own, the model opened
    // through File > Open Model and its scan loaded from its browser row.
    threeDrawClass_c* openRoadModel(PyxInterface* window)
    {
        const std::string folder = temp.path().toStdString() + "/site";
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        modelPath = folder + "/road.sat";
        const std::string scanPath = folder + "/road.XYZim";
        if (!writeRoadScan(scanPath) || !saveRoadModel(modelPath, scanPath)) {
            ADD_FAILURE() << "the road's scan or model could not be written";
            return nullptr;
        }
        messageAnswer = 0;  // "Load the Scan?" No: the model window, not a scan window
        threeDrawClass_c* model = openModel(window, modelPath);
        messageAnswer = 1;
        if (model == nullptr)
            return nullptr;
        ImageNode* scan = nullptr;
        std::function<void(RotVkNode*)> find = [&](RotVkNode* n) {
            if (auto* s = dynamic_cast<ImageNode*>(n))
                scan = s;
            for (int i = 0; i < n->getChildCount(); ++i)
                find(n->getChildNode(i));
        };
        find(model->getRootNode());
        if (scan == nullptr || !chooseRowEntry(window, scan, "&Load Scan") ||
            !waitFor([&] { return scan->isScanLoaded(); }))
            return nullptr;
        return model;
    }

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

    const Vector onPipe{2.5 - 0.04, -0.5, 0.04};
    std::string modelPath;
};

TEST_F(RoadManipulator, APipeOfTheRunIsDraggedAlongAHandleUndoneRedoneAndKeptBySaving)
{
    RunState fitted, afterApply, afterUndo, afterRedo, afterReopen;
    std::vector<std::pair<bool, bool>> states;  // Undo and Redo enabled
    std::string prompt;
    Global3DEntity* picked = nullptr;
    int hovered = -1, handleId = -2;
    Vector handleAxis;
    double expected = 0;  // the move the drag asks for, where the view shows the mouse on the axis
    bool endedByRightButton = false;
    ModalDialogs dialogs;
    run([&](PyxInterface* window) {
        dialogs.answers = {{"First create a new", "Create", {}},
                           {"Enter New Equipment Name", {}, typeAndAccept("Pipe rack")},
                           {"Pipework", {}, typeAndAccept("Line 1")},
                           {"Standard Objects Tables", "OK", chooseFourInchPipe}};
        dialogs.start();
        threeDrawClass_c* model = openRoadModel(window);
        ASSERT_NE(model, nullptr) << joined(messages);
        const bool fittedRun = fitPipeRun(window, model);
        auto statusText = [&] {
            auto* status = window->statusBar()->findChild<QTextEdit*>();
            return status != nullptr ? status->toPlainText().toStdString() : std::string();
        };
        ASSERT_TRUE(fittedRun) << joined(messages) << "\ndialogs: " << joined(dialogs.seen) << "\n" << statusText();
        fitted = readRun(model);
        ASSERT_EQ(fitted.size(), 3u) << describe(fitted) << joined(messages) << "\ndialogs: " << joined(dialogs.seen)
                                     << "\n" << statusText();

        // Tools > Object Manipulation, then a click on the main pipe.
        QAction* manipulate = action(window, "toolsShowObjectManipulationAction");
        ASSERT_TRUE(manipulate != nullptr && manipulate->isEnabled());
        EXPECT_TRUE(clickWhilePicking(model, {onPipe}, [&] { manipulate->trigger(); })) << joined(messages);
        prompt = statusText();
        picked = dynamic_cast<Global3DEntity*>(model->getManipulatedObject());
        ShapeChain* chain = model->getActiveChain();
        ASSERT_NE(chain, nullptr) << "no manipulation started; " << joined(messages);

        // Of the translation handles the gizmo shows, the one whose axis the
        // view shows longest; pressed half way out along its shown length.
        TransformFrame* frame = chain->getFrame();
        const Vector centre = frame->getPosition();
        const double R = frame->radius;
        OglClass* view = model->getOglClass();
        double longest = 0;
        for (int axis = 0; axis < 3; ++axis) {
            if (!chain->settings().translationAxes[axis])
                continue;
            const Vector a = unitVector(frame->toParent(frame->translationHandle(axis)->normal));
            const Vector s0 = model->projectToScreen(centre), s1 = model->projectToScreen(centre + a * 0.1);
            const double shown = std::hypot(s1.x - s0.x, s1.y - s0.y);
            if (shown > longest) {
                longest = shown;
                handleAxis = a;
                handleId = frame->translationHandle(axis)->id;
            }
        }
        ASSERT_GT(longest, 10.0) << "no translation handle is shown across the view";
        const Vector grabbed = centre + handleAxis * (1.5 * R);
        const double distance = 0.2;
        const QPoint from = screenPoint(model, grabbed), to = screenPoint(model, grabbed + handleAxis * distance);
        expected = distanceAlong(model, centre, handleAxis, to) - distanceAlong(model, centre, handleAxis, from);

        // Hovering shows the handle under the mouse; the press takes it, ten
        // moves drag it, and the release lets it go.
        hover(view, from);
        hovered = chain->hovered;
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(view, from + (to - from) * step / 10);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
        QCoreApplication::processEvents();
        // The right button ends the manipulation and applies it.
        QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, to);
        QCoreApplication::processEvents();
        endedByRightButton = model->getActiveChain() == nullptr;
        afterApply = readRun(model);

        // Edit > Undo takes the move back, Edit > Redo does it again.
        QAction* undo = action(window, "editUndoAction");
        QAction* redo = action(window, "editRedoAction");
        states.push_back({undo->isEnabled(), redo->isEnabled()});
        undo->trigger();
        QTest::qWait(50);
        afterUndo = readRun(model);
        states.push_back({undo->isEnabled(), redo->isEnabled()});
        redo->trigger();
        QTest::qWait(50);
        afterRedo = readRun(model);
        states.push_back({undo->isEnabled(), redo->isEnabled()});

        // File > Save > Model, the model window closed, File > Open > Model.
        action(window, "fileSaveModelAction")->trigger();
        QTest::qWait(50);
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

    EXPECT_NE(prompt.find("Select the Object( Left Mouse Button ) or Group ( Middle Mouse Button ) to be manipulated."),
              std::string::npos)
        << prompt;
    ASSERT_EQ(fitted.size(), 3u);
    EXPECT_EQ(picked, fitted["pipe"].object);
    EXPECT_EQ(hovered, handleId) << "the handle under the mouse was not picked";
    EXPECT_TRUE(endedByRightButton);

    // The whole run moved along the handle's axis by the distance between the
    // points of the axis under the press and under the release, within 1 mm:
    // a catalogue pipe carries what is connected to it, so the elbow and the
    // riser came along and every connection still meets its partner.
    const double tolerance = 0.001;
    EXPECT_NEAR(expected, 0.2, 0.02);
    const Vector moved = handleAxis * expected;
    EXPECT_LT(largestOffset(fitted, afterApply, moved), tolerance)
        << "expected a move of " << expected << " m along (" << handleAxis.x << " " << handleAxis.y << " "
        << handleAxis.z << ")\nbefore: " << describe(fitted) << "\nafter: " << describe(afterApply);
    for (const auto& [kind, m] : afterApply)
        for (std::size_t i = 0; i < m.ends.size(); ++i) {
            EXPECT_EQ(m.connected[i], fitted[kind].connected[i]) << kind << " connector " << i;
            if (m.connected[i]) {
                EXPECT_LT(vectorLength(m.partnerEnds[i] - m.ends[i]), 1e-6) << kind << " connector " << i;
            }
        }

    // One Undo takes the whole move back, Redo does it again.
    const std::vector<std::pair<bool, bool>> expectedStates = {{true, false}, {true, true}, {true, false}};
    EXPECT_EQ(states, expectedStates);
    EXPECT_LT(largestOffset(fitted, afterUndo), 1e-6) << describe(afterUndo);
    EXPECT_LT(largestOffset(afterApply, afterRedo), 1e-6) << describe(afterRedo);

    // The model opened again holds the moved run.
    EXPECT_LT(largestOffset(afterRedo, afterReopen), 1e-6) << describe(afterReopen) << "\n" << joined(messages);
}

}  // namespace
