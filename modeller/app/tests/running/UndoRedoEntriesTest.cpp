// Edit > Undo and Edit > Redo of the running program follow the model
// window's history: after an object is deleted through Edit > Delete Object
// and a click on it, after Ctrl+Z and after Redo.

#include "RunningProgram.h"

#include <modeller/pipework/PipeObject.h>
#include <modeller/primitives/SphereObject.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include <QImage>
#include <QKeySequence>
#include <QScreen>

#include <algorithm>

namespace {

using namespace running;

// A model of one pipe across the middle of its viewpoint, saved to path.
void savePipeModel(const std::string& path)
{
    threeDrawMulti_c model;
    auto* viewpoint = new RotVkNode(&model, model.getRootNode(), "ViewNode");
    auto* pipe = new PipeObject(Vector(-1, 0, 0), Vector(1, 0, 0), 0.4, viewpoint, "Pipe_1", nullptr);
    viewpoint->getObjectList().addTail(pipe);
    ASSERT_TRUE(model.saveModelFile(path));
}

class UndoRedoEntries : public RunningProgram {};

// Edit > Delete Object, then a click into the middle of the view.
void deleteObjectInTheMiddle(PyxInterface* window, threeDrawClass_c* model)
{
    OglClass* view = model->getOglClass();
    QTimer clicker;
    clicker.setInterval(20);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (!model->isWaitingForPick())
            return;
        clicker.stop();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->rect().center());
    });
    clicker.start();
    action(window, "editDeleteObjectAction")->trigger();
    waitFor([&] { return !model->isWaitingForPick(); });
    clicker.stop();
}

// The middle of the picture is not the view's background (its corner).
bool middleDrawn(const QImage& frame)
{
    if (frame.isNull())
        return false;
    const QColor middle = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    const QColor background = frame.pixelColor(2, 2);
    return std::abs(middle.red() - background.red()) + std::abs(middle.green() - background.green()) +
               std::abs(middle.blue() - background.blue()) >
           60;
}

// Whether the screen shows the sphere in the middle of the view once the
// program has painted it at least `after` times (nothing is painted for the
// grab itself). The frame reaches the screen some time after its paint, the
// later the busier the machine: the screen is read until it shows what
// `expected` says, or until a time no machine takes, and what it shows then
// is the answer.
bool shownMiddleDrawn(OglClass* view, int after, bool expected)
{
    if (!waitFor([&] { return view->getPaintCount() >= after; }))
        return !expected;
    bool drawn = !expected;
    waitFor([&] {
        const QPoint corner = view->mapToGlobal(QPoint(0, 0));
        drawn = middleDrawn(
            view->screen()->grabWindow(0, corner.x(), corner.y(), view->width(), view->height()).toImage());
        return drawn == expected;
    });
    return drawn;
}

TEST_F(UndoRedoEntries, FollowTheHistoryAfterADeletionItsUndoAndItsRedo)
{
    const std::string path = file("pipes.sat");
    struct Seen {
        int objectsOpened = -1, objectsDeleted = -1, objectsUndone = -1, objectsRedone = -1;
        bool undoAtOpen = true, redoAtOpen = true;
        bool undoAfterDelete = false, redoAfterDelete = true;
        bool undoAfterUndo = true, redoAfterUndo = false;
        bool undoAfterRedo = false, redoAfterRedo = true;
    } seen;
    run([&](PyxInterface* window) {
        savePipeModel(path);
        threeDrawClass_c* model = openModel(window, path);
        ASSERT_NE(model, nullptr) << "the model window did not come up";
        QAction* undo = action(window, "editUndoAction");
        QAction* redo = action(window, "editRedoAction");
        ASSERT_NE(undo, nullptr);
        ASSERT_NE(redo, nullptr);
        seen.objectsOpened = objectsBelow(model->getRootNode());
        seen.undoAtOpen = undo->isEnabled();
        seen.redoAtOpen = redo->isEnabled();

        // Edit > Delete Object, then a click on the pipe in the middle of the view.
        deleteObjectInTheMiddle(window, model);
        QTest::qWait(50);
        seen.objectsDeleted = objectsBelow(model->getRootNode());
        seen.undoAfterDelete = undo->isEnabled();
        seen.redoAfterDelete = redo->isEnabled();

        // Ctrl+Z in the main window.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, 30000));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : window, Qt::Key_Z, Qt::ControlModifier);
        QTest::qWait(50);
        seen.objectsUndone = objectsBelow(model->getRootNode());
        seen.undoAfterUndo = undo->isEnabled();
        seen.redoAfterUndo = redo->isEnabled();

        // Edit > Redo.
        if (redo->isEnabled())
            redo->trigger();
        QTest::qWait(50);
        seen.objectsRedone = objectsBelow(model->getRootNode());
        seen.undoAfterRedo = undo->isEnabled();
        seen.redoAfterRedo = redo->isEnabled();
    });
    EXPECT_EQ(seen.objectsOpened, 1);
    EXPECT_FALSE(seen.undoAtOpen);
    EXPECT_FALSE(seen.redoAtOpen);
    EXPECT_EQ(seen.objectsDeleted, 0) << "the click did not delete the pipe";
    EXPECT_TRUE(seen.undoAfterDelete);
    EXPECT_FALSE(seen.redoAfterDelete);
    EXPECT_EQ(seen.objectsUndone, 1);
    EXPECT_FALSE(seen.undoAfterUndo) << "nothing is left to undo";
    EXPECT_TRUE(seen.redoAfterUndo);
    EXPECT_EQ(seen.objectsRedone, 0);
    EXPECT_TRUE(seen.undoAfterRedo);
    EXPECT_FALSE(seen.redoAfterRedo);
    for (const std::string& text : messages)
        EXPECT_EQ(text.find("operation failed"), std::string::npos) << text;
}

// The object an undo brings back is in the first frame the program paints
// after it, without a second paint (a pointer over the view, a resize); a
// redo's deletion is gone from its first frame the same way.
TEST_F(UndoRedoEntries, TheObjectBroughtBackIsInTheFirstFrameAfterTheUndo)
{
    const std::string path = file("sphere.sat");
    bool drawnAtOpen = false, drawnAfterDelete = true, drawnAfterUndo = false, drawnAfterRedo = true;
    int objectsUndone = -1;
    run([&](PyxInterface* window) {
        {
            // In front of the eye, which starts at the origin looking along y.
            threeDrawMulti_c made;
            auto* viewpoint = new RotVkNode(&made, made.getRootNode(), "ViewNode");
            viewpoint->getObjectList().addTail(new SphereObject(Vector(0, 3, 0), 0.5, viewpoint));
            ASSERT_TRUE(made.saveModelFile(path));
        }
        threeDrawClass_c* model = openModel(window, path);
        ASSERT_NE(model, nullptr) << "the model window did not come up";
        OglClass* view = model->getOglClass();
        drawnAtOpen = shownMiddleDrawn(view, view->getPaintCount(), true);

        deleteObjectInTheMiddle(window, model);
        drawnAfterDelete = shownMiddleDrawn(view, view->getPaintCount(), false);

        // Ctrl+Z in the main window; the program paints the view once.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, 30000));
        int before = view->getPaintCount();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : window, Qt::Key_Z, Qt::ControlModifier);
        objectsUndone = objectsBelow(model->getRootNode());
        drawnAfterUndo = shownMiddleDrawn(view, before + 1, true);

        before = view->getPaintCount();
        action(window, "editRedoAction")->trigger();
        drawnAfterRedo = shownMiddleDrawn(view, before + 1, false);
    });
    EXPECT_TRUE(drawnAtOpen) << "the sphere is not in the middle of the opened model's view";
    EXPECT_FALSE(drawnAfterDelete);
    EXPECT_EQ(objectsUndone, 1);
    EXPECT_TRUE(drawnAfterUndo) << "the sphere brought back is not in the frame painted after the undo";
    EXPECT_FALSE(drawnAfterRedo);
}

}  // namespace
