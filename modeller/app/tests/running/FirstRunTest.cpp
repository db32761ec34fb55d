// What a new user meets on a first run of the program, with a fresh HOME:
// the scans of a model opened and viewed, the search path's options, the
// windows minimised, the boxes and toolbars on a main window of the size it
// starts in.

#include "RunningProgram.h"

#include <modeller/bubble/BubbleViewer.h>
#include <modeller/model/ModellingControl.h>
#include <modeller/options/GlobalOptionsPathTab.h>
#include <modeller/options/GlobalOptionsPopUp.h>
#include <modeller/options/GlobalOptionsPromptBox.h>
#include <modeller/shell/BackingFrame.h>
#include <modeller/view3d/ModellingControlWindow.h>
#include <modeller/view3d/OglClass.h>
#include <modeller/view3d/ThreeDrawFrame.h>

#include <QAbstractItemDelegate>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

namespace {

using namespace running;

// A model of one viewpoint a scan, each scan node named by its scan's path.
bool saveScansModel(const std::string& path, const std::vector<std::string>& scans)
{
    threeDrawMulti_c model(false);
    for (std::size_t i = 0; i < scans.size(); ++i) {
        auto* viewpoint = new RotVkNode(&model, model.getRootNode(), "ViewNode");
        viewpoint->setName(("Station " + std::to_string(i + 1)).c_str());
        new ImageNode(&model, viewpoint, scans[i]);
    }
    return model.saveModelFile(path);
}

std::vector<ImageNode*> scanNodes(threeDrawClass_c* model)
{
    std::vector<ImageNode*> scans;
    RotVkNode* root = model->getRootNode();
    for (int i = 0; i < root->getChildCount(); ++i)
        for (int j = 0; j < root->getChildNode(i)->getChildCount(); ++j)
            if (auto* scan = dynamic_cast<ImageNode*>(root->getChildNode(i)->getChildNode(j)))
                scans.push_back(scan);
    return scans;
}

// Opens the model, answering "Load the Scan?" of a one-scan model with No.
threeDrawClass_c* openScansModel(PyxInterface* window, const std::string& path)
{
    messageAnswer = 0;
    threeDrawClass_c* model = openModel(window, path);
    messageAnswer = 1;
    return model;
}

class FirstRun : public RunningProgram {};

TEST_F(FirstRun, AMissingWzsIniIsNotedOnceAndNoBoxAsksAboutIt)
{
    // The scans beside the model, where its scan search looks first.
    const std::vector<std::string> scans = {file("siteA.wzc"), file("siteB.wzc")};
    for (const std::string& scan : scans)
        ASSERT_TRUE(writeSphereWallScan(scan));
    const std::string path = file("plant.sat");
    ASSERT_TRUE(saveScansModel(path, scans));
    run([&](PyxInterface* window) {
        threeDrawClass_c* model = openScansModel(window, path);
        ASSERT_NE(model, nullptr) << "the model window did not come up";
        const std::vector<ImageNode*> nodes = scanNodes(model);
        ASSERT_EQ(nodes.size(), 2u);
        // Each scan loaded and shown, its header listed as the viewer opens.
        for (ImageNode* scan : nodes) {
            ASSERT_TRUE(chooseRowEntry(window, scan, "&Load Scan, view in Bubble Window"));
            ASSERT_TRUE(waitFor([scan] {
                return scan->isScanLoaded() && scan->getBubbleViewer() != nullptr &&
                       scan->getBubbleViewer()->getActiveView() != nullptr &&
                       scan->getBubbleViewer()->getActiveView()->isVisible();
            })) << scan->getNameString();
        }
    });
    for (const std::string& message : messages)
        EXPECT_EQ(message.find("wzs.ini"), std::string::npos) << message;
    // Told once, in the run log, naming the file as this system writes paths.
    const std::string note = "The scan header parameters are not listed: there is no file '" +
                             home.path().toStdString() + "/wzs.ini'\n";
    const std::string log = runLogText();
    const std::size_t at = log.find(note);
    EXPECT_NE(at, std::string::npos) << log;
    if (at != std::string::npos) {
        EXPECT_EQ(log.find(note, at + 1), std::string::npos) << "told more than once";
    }
}

// The missing-file prompt of the scan search, answered with "Ignore" once
// the options dialog behind it is checked.
TEST_F(FirstRun, TheSearchPathOptionsShowEveryOptionsWholeName)
{
    const std::string path = file("plant.sat");
    // The scan lies beside a project file the fresh program knows nothing of.
    ASSERT_TRUE(saveScansModel(path, {".\\siteA.wzc"}));
    std::vector<std::string> asked, cut;
    int rows = 0;
    run([&](PyxInterface* window) {
        threeDrawClass_c* model = openScansModel(window, path);
        ASSERT_NE(model, nullptr) << "the model window did not come up";
        const std::vector<ImageNode*> nodes = scanNodes(model);
        ASSERT_EQ(nodes.size(), 1u);
        QTimer answer;
        answer.setInterval(50);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() != "EventMuncherControlPopUp" || !top->isVisible())
                    continue;
                answer.stop();
                if (auto* label = top->findChild<QLabel*>("textLabel"))
                    asked.push_back(label->text().toStdString());
                QTest::qWait(100);
                if (globalOptionsPopUp && globalOptionsPopUp->isVisible()) {
                    QTreeWidget* tree = globalOptionsPopUp->globalOptionsPathTab1->pathTree;
                    QStyleOptionViewItem option;
                    option.initFrom(tree);
                    option.font = tree->font();
                    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                        const QModelIndex index = tree->indexFromItem(*it, 0);
                        if (tree->visualRect(index).isEmpty())
                            continue;  // a row folded away
                        ++rows;
                        const int needed = tree->itemDelegateForIndex(index)->sizeHint(option, index).width();
                        if (tree->visualRect(index).width() < needed)
                            cut.push_back((*it)->text(0).toStdString());
                    }
                }
                if (auto* ignore = top->findChild<QPushButton*>("ignoreButton"))
                    QTest::mouseClick(ignore, Qt::LeftButton);
                return;
            }
        });
        answer.start();
        ASSERT_TRUE(chooseRowEntry(window, nodes[0], "&Load Scan"));
        ASSERT_TRUE(waitFor([&] { return !asked.empty(); })) << "no missing-file prompt";
    });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("siteA.wzc"), std::string::npos) << asked[0];
    EXPECT_GT(rows, 20) << "the options dialog was not shown with its options";
    EXPECT_EQ(cut, std::vector<std::string>{});
}

// The frames of the workspace a user minimised, in the order minimised.
TEST_F(FirstRun, MinimisedFramesEachHaveTheirOwnPlace)
{
    const std::string path = file("plant.sat");
    ASSERT_TRUE(saveScansModel(path, {}));
    std::vector<QRect> minimised;
    std::vector<std::pair<QRect, QRect>> restored;  // before, after
    run([&](PyxInterface* window) {
        threeDrawClass_c* model = openModel(window, path);
        ASSERT_NE(model, nullptr) << "the model window did not come up";
        action(window, "viewModellingControlAction")->trigger();
        ModellingControl* control = nullptr;
        ASSERT_TRUE(waitFor([&] {
            control = ModellingControl::of(model, false);
            return control != nullptr && control->getPopUp() != nullptr && control->getPopUp()->isVisible();
        })) << "no Modelling Control";
        std::vector<BackingFrame*> frames = {frameOfWindow(model)->getFrame(), control->getPopUp()->getFrame()};
        std::vector<QRect> before;
        for (BackingFrame* frame : frames) {
            ASSERT_NE(frame, nullptr);
            // Both where a new frame stands: the workspace's top left.
            frame->move(0, 0);
            before.push_back(frame->geometry());
        }
        for (BackingFrame* frame : frames) {
            QTest::mouseClick(frame->minimiseButton(), Qt::LeftButton);
            ASSERT_TRUE(waitFor([frame] { return frame->isMinimised(); }));
            minimised.push_back(frame->geometry());
        }
        QTest::qWait(50);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            QTest::mouseClick(frames[i]->minimiseButton(), Qt::LeftButton);
            ASSERT_TRUE(waitFor([frame = frames[i]] { return !frame->isMinimised(); }));
            restored.emplace_back(before[i], frames[i]->geometry());
        }
    });
    ASSERT_EQ(minimised.size(), 2u);
    EXPECT_FALSE(minimised[0].intersects(minimised[1])) << "both minimised frames at " << minimised[1].x() << ", "
                                                        << minimised[1].y();
    EXPECT_EQ(minimised[0].topLeft(), QPoint(0, 0)) << "the first keeps its own place";
    for (const auto& [before, after] : restored)
        EXPECT_EQ(before, after) << "a restored frame goes back where it stood";
}

// The main window as the program starts it, and a box shown over it.
TEST_F(FirstRun, ABoxStandsWithinTheMainWindow)
{
    const std::string path = file("plant.sat");
    ASSERT_TRUE(saveScansModel(path, {}));
    QRect box, main;
    std::string text;
    run([&](PyxInterface* window) {
        ASSERT_NE(openModel(window, path), nullptr) << "the model window did not come up";
        // A window of its first width on a wide screen ends short of the
        // screen's middle plus half a box: the same here, 100 past it.
        const QRect screen = window->screen()->availableGeometry();
        window->resize(screen.center().x() - window->frameGeometry().left() + 100, window->height());
        QTest::qWait(100);
        // The toolkit's own box, not the script's answers.
        setMessageBoxEntry(nullptr);
        QTimer answer;
        answer.setInterval(50);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (shown == nullptr || !shown->isVisible())
                return;
            answer.stop();
            QTest::qWait(50);
            text = shown->text().toStdString();
            box = shown->frameGeometry();
            main = window->frameGeometry();
            shown->button(QMessageBox::No)->click();
        });
        answer.start();
        action(window, "model2PipePatchNozzleAction")->trigger();
        waitFor([&] { return !text.empty(); });
        answer.stop();
        setMessageBoxEntry(answerMessage);
    });
    EXPECT_EQ(text, "First create a new equipment group, or activate an existing one");
    EXPECT_TRUE(main.contains(box)) << "box " << box.x() << ", " << box.y() << " " << box.width() << " x "
                                    << box.height() << " outside the main window " << main.x() << ", " << main.y()
                                    << " " << main.width() << " x " << main.height();
}

// Each task's toolbars on the right, in the main window of its first size.
TEST_F(FirstRun, EveryTasksRightToolbarsShowAllTheirButtons)
{
    std::vector<std::string> cut;
    int toolbarsSeen = 0;
    run([&](PyxInterface* window) {
        QTest::qWait(100);
        QMenu* tasks = nullptr;
        for (QAction* entry : window->menuBar()->actions())
            if (entry->menu() != nullptr && entry->text().startsWith("Task: "))
                tasks = entry->menu();
        ASSERT_NE(tasks, nullptr) << "no task menu";
        for (QAction* task : tasks->actions()) {
            if (task->isSeparator())
                continue;
            task->trigger();
            QTest::qWait(100);
            for (QToolBar* bar : window->findChildren<QToolBar*>()) {
                if (window->toolBarArea(bar) != Qt::RightToolBarArea || !bar->isVisible())
                    continue;
                ++toolbarsSeen;
                const QRect area = bar->geometry();
                bool whole = window->rect().contains(area);
                if (auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button"))
                    whole = whole && !more->isVisible();
                for (QAction* button : bar->actions()) {
                    QWidget* widget = bar->widgetForAction(button);
                    if (button->isVisible() && !button->isSeparator() && widget != nullptr)
                        whole = whole && widget->isVisible() && bar->rect().contains(widget->geometry());
                }
                if (!whole)
                    cut.push_back(task->text().toStdString() + ": " + bar->windowTitle().toStdString());
            }
        }
    });
    EXPECT_GT(toolbarsSeen, 0);
    EXPECT_EQ(cut, std::vector<std::string>{});
}

// The main window is composed through GL from its first frame, so the first
// scan or model window opened does not start that; the child that makes it
// so goes once the frame is on the screen, and the workspace's corner it
// stood on shows the workspace.
TEST_F(FirstRun, TheMainWindowIsComposedThroughGlFromItsFirstFrameAndNothingStaysForIt)
{
    run([&](PyxInterface* window) {
        QWidget* background = window->getWorkspaceBackground();
        ASSERT_NE(background, nullptr);
        ASSERT_NE(window->windowHandle(), nullptr);
        EXPECT_EQ(window->windowHandle()->surfaceType(), QSurface::OpenGLSurface);
        EXPECT_TRUE(waitFor([&] { return background->findChild<QOpenGLWidget*>("compositionStart") == nullptr; }))
            << "the GL child stayed after the first frames";
        QTest::qWait(100);
        const QPoint corner = background->mapTo(window, QPoint(0, 0));
        const QRect nearCorner(corner, QSize(8, 8));
        if (!window->rect().contains(nearCorner))
            return;  // the workspace starts scrolled: the corner is not shown
        const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
        QImage expected(nearCorner.size(), QImage::Format_RGB32);
        QPainter painter(&expected);
        painter.fillRect(expected.rect(), background->palette().brush(QPalette::Window));
        painter.end();
        EXPECT_EQ(shown.copy(nearCorner).convertToFormat(QImage::Format_RGB32), expected);
    });
}

// The first 3D window's view is made while the program waits for its user,
// once the main window is on the screen: the first model window opened
// takes it, and draws as a window with a view of its own does.
TEST_F(FirstRun, TheFirstModelWindowTakesTheViewMadeWhileTheProgramWaitedAndDrawsAsANewOne)
{
    const std::string first = file("first.sat"), second = file("second.sat");
    ASSERT_TRUE(saveScansModel(first, {}));
    ASSERT_TRUE(saveScansModel(second, {}));
    run([&](PyxInterface* window) {
        QWidget* background = window->getWorkspaceBackground();
        ASSERT_TRUE(waitFor([&] { return OglClass::isViewWaitingOn(background); }))
            << "no view was made for the first window";
        const QPointer<OglClass> prepared = background->findChild<OglClass*>();
        ASSERT_FALSE(prepared.isNull());
        EXPECT_TRUE(prepared->isHidden());
        threeDrawClass_c* taken = openModel(window, first);
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->getOglClass(), prepared.data());
        // With the first window open, the second makes a view of its own.
        threeDrawClass_c* made = openModel(window, second);
        ASSERT_NE(made, nullptr);
        ASSERT_NE(made->getOglClass(), prepared.data());
        OglClass* takenView = taken->getOglClass();
        OglClass* madeView = made->getOglClass();
        ASSERT_EQ(takenView->size(), madeView->size());
        takenView->setViewMatrices(taken->getViewRotation(), taken->getViewTranslation());
        madeView->setViewMatrices(taken->getViewRotation(), taken->getViewTranslation());
        const QImage picture = takenView->grabFramebuffer();
        EXPECT_FALSE(picture.isNull());
        EXPECT_EQ(madeView->grabFramebuffer(), picture);
    });
}

// A view made for the first 3D window and never taken goes with the
// program's windows.
TEST_F(FirstRun, AViewMadeForTheFirstWindowAndNeverTakenGoesWithTheProgram)
{
    QPointer<OglClass> prepared;
    run([&](PyxInterface* window) {
        QWidget* background = window->getWorkspaceBackground();
        ASSERT_TRUE(waitFor([&] { return OglClass::isViewWaitingOn(background); }));
        prepared = background->findChild<OglClass*>();
        EXPECT_FALSE(prepared.isNull());
    });
    EXPECT_TRUE(prepared.isNull());
}

}  // namespace
