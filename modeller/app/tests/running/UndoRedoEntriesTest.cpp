// Edit > Undo and Edit > Redo of the running program follow the model
// window's history: after an object is deleted through Edit > Delete Object
// and a click on it, after Ctrl+Z and after Redo.

#include "RunningProgram.h"

#include <modeller/pipework/PipeObject.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include <QKeySequence>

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
        QTest::qWait(50);
        seen.objectsDeleted = objectsBelow(model->getRootNode());
        seen.undoAfterDelete = undo->isEnabled();
        seen.redoAfterDelete = redo->isEnabled();

        // Ctrl+Z in the main window.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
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

}  // namespace
