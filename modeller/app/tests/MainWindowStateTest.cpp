/*
 * Puts the main window through task changes and window activations, then checks which actions,
 * tool bars, messages and workspace settings result. The earlier tests call the enabling functions
 * directly, as if windows had come and gone, while the later fixture starts the modelling kernel
 * and opens real model files so that the same entries change through activation. Actions are found
 * by name and judged by their enabled state. Much of the state is global, such as the active 3D
 * window, the command object and the prepared dialog answer, so each step builds on the one before
 * it and the order of calls within a test matters.
 */
#include "MainWindowFixture.h"
#include "VxWorkSpace.h"

#include <ExtendedActions.h>

#include <kernel/Startup.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/primitives/PointObject.h>
#include <modeller/solids/SolidRegistry.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/OglClass.h>
#include <modeller/view3d/ThreeDrawFrame.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolBar>

#include <map>

namespace {

// A name that finds no action reads as off, just like a disabled one. An expected false therefore
// does not show that the action exists; an expected true does.
bool isOn(PyxInterface& w, const char* name)
{
    QAction* a = w.actionNamed(QString::fromLatin1(name));
    return a && a->isEnabled();
}

// The same list is expected off in Pipework and on in Registration, so an entry added here has to
// follow both tasks.
constexpr const char* scanFileActions[] = {"fileNewModelAction", "fileOpenScanAction", "fileSaveScanAction",
                                           "fileSaveAsWZCAction", "fileImportXmlAction"};

// Matches on the action pointer rather than on a name. findChildren searches all levels, so a
// button nested inside a tool bar is found too. The first match wins, and null comes back when no
// such button shows the action.
QToolButtonExtended* extendedButton(PyxInterface& window, QAction* action)
{
    for (auto* button : window.findChildren<QToolButtonExtended*>())
        if (button->action() == action)
            return button;
    return nullptr;
}

}  // namespace

TEST_F(MainWindowTest, FirstStartComesUpInPipework)
{
    window->restoreTask();
    EXPECT_EQ(window->taskMenuItem()->text(), "Task: Pipework");
    // Looking up a title that no tool bar has inserts false. The expected-true checks thus also
    // prove that the bar exists, while the expected-false ones accept a bar that is absent as well
    // as one that is hidden.
    std::map<QString, bool> shown;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        shown[bar->windowTitle()] = bar->isVisible();
    EXPECT_TRUE(shown["Main Operations"]);
    EXPECT_TRUE(shown["Pipework Operations"]);
    EXPECT_TRUE(shown["Common Operations"]);
    for (const char* hidden : {"Structure Operations", "Equipment Operations", "Plane Operations",
                               "Data Points Functions", "Misc Functions", "Test Functions", "Calibration Functions"})
        EXPECT_FALSE(shown[hidden]) << hidden;
    for (const char* name : scanFileActions)
        EXPECT_FALSE(isOn(*window, name)) << name;

    window->registrationTask();
    for (const char* name : scanFileActions)
        EXPECT_TRUE(isOn(*window, name)) << name;
    // The registration task alone does not turn the report entry on. It also needs a model window,
    // which the next call stands in for, and it goes off again when that window goes.
    EXPECT_FALSE(isOn(*window, "fileExportModelInfoAction"));
    enableModelWindowActions(true, true);
    EXPECT_TRUE(isOn(*window, "fileExportModelInfoAction"));
    EXPECT_TRUE(isOn(*window, "fileExportTargetReportAction"));
    EXPECT_TRUE(isOn(*window, "toolsCaptureCloudInside3Action"));
    enableModelWindowActions(false, true);
    EXPECT_FALSE(isOn(*window, "fileExportModelInfoAction"));

    window->administrationTask();
    // Comparing the two booleans checks both directions at once: the main bar must be visible and
    // no other bar may be.
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        EXPECT_EQ(bar->isVisible(), bar->windowTitle() == "Main Operations") << bar->windowTitle().toStdString();
    EXPECT_TRUE(isOn(*window, "fileNewModelAction"));
    EXPECT_TRUE(isOn(*window, "fileImportXmlAction"));
    EXPECT_EQ(window->taskMenuItem()->text(), "Task: Administration");
    // The task in force is not offered again in the task menu; its name appears in the menu item's
    // own text instead.
    for (QAction* entry : window->taskMenu()->actions())
        EXPECT_NE(entry->text(), "Administration");
}

TEST_F(MainWindowTest, DataPointToolsFollowTheActiveWindows)
{
    // Equipment: the 2D lasso keeps the tools while a 2D window stays active.
    window->equipmentTask();
    enableModelWindowActions(true, true);
    enableImageWindowActions(true, true);
    EXPECT_TRUE(isOn(*window, "toolsCaptureCloudInside2Action"));
    // Only the model side is switched off here. The image side is still on from the call above,
    // and that keeps the thinning tool enabled until the image side goes as well.
    enableModelWindowActions(false, true);
    EXPECT_TRUE(isOn(*window, "toolsDataPointsThinPointsAction"));
    enableImageWindowActions(false, true);
    EXPECT_FALSE(isOn(*window, "toolsDataPointsThinPointsAction"));

    // Pipework: the 2D lasso never comes on, so the tools go at once.
    window->pipeworkTask();
    // The image side goes on first, to show that in Pipework it does not enable the 2D lasso. With
    // that lasso off, the model window alone carries the tools, so they go off while the image
    // side is still on.
    enableImageWindowActions(true, true);
    EXPECT_FALSE(isOn(*window, "toolsCaptureCloudInside2Action"));
    enableModelWindowActions(true, true);
    EXPECT_FALSE(isOn(*window, "toolsCaptureCloudInside3Action"));
    EXPECT_TRUE(isOn(*window, "toolsDataPointsThinPointsAction"));
    enableModelWindowActions(false, true);
    EXPECT_FALSE(isOn(*window, "toolsDataPointsThinPointsAction"));
    // Clears the image side before other tasks are tried, so that its state does not carry over
    // into them.
    enableImageWindowActions(false, true);

    for (const char* task : {"Miscellaneous", "Registration"}) {
        window->taskToolbars().setCurrentTask(task);
        enableImageWindowActions(true, false);
        enableScanWindowActions(true, false);
        EXPECT_FALSE(isOn(*window, "toolsCaptureCloudInside2Action")) << task;
    }
    window->structureTask();
    // In the Structure task the scan window is enough to bring on the lasso, in contrast to the
    // two tasks in the loop above.
    enableScanWindowActions(true, true);
    EXPECT_TRUE(isOn(*window, "toolsCaptureCloudInside2Action"));
    EXPECT_TRUE(isOn(*window, "toolsMeasure3Action"));
    enableScanWindowActions(false, true);

    // "Add Tie-In" for a model window only.
    enableModelWindowActions(true, false);
    // With the second argument false, undo and save come on but this entry stays off. The same
    // call with true then turns it on, so the second argument decides here, not the first.
    EXPECT_FALSE(isOn(*window, "toolsMeasure2Action"));
    EXPECT_TRUE(isOn(*window, "editUndoAction"));
    EXPECT_TRUE(isOn(*window, "fileSaveModelAction"));
    enableModelWindowActions(true, true);
    EXPECT_TRUE(isOn(*window, "toolsMeasure2Action"));
    EXPECT_TRUE(isOn(*window, "modelFitObjectPipeAction"));
}

TEST_F(MainWindowTest, AcceleratorsOfTheTables)
{
    EXPECT_TRUE(action("fileOpenPlanAction")->shortcut().isEmpty());
    EXPECT_EQ(action("fileSaveAsModelAction")->shortcut(), QKeySequence("Ctrl+A"));
    EXPECT_EQ(action("fileNewModelAction")->shortcut(), QKeySequence("Ctrl+N"));
    // Both lasso actions carry F12. Qt treats a key shared by two enabled actions in one context
    // as ambiguous and triggers neither, so which of them is enabled matters to the user.
    EXPECT_EQ(action("toolsCaptureCloudInside2Action")->shortcut(), QKeySequence("F12"));
    EXPECT_EQ(action("toolsCaptureCloudInside3Action")->shortcut(), QKeySequence("F12"));
    EXPECT_EQ(action("helpManualAction")->shortcut(), QKeySequence("F1"));
}

TEST_F(MainWindowTest, PressedButtonColoursAndTheModalCancelState)
{
    // A disabled tool button ignores mouse presses, so the model actions have to be on before the
    // button is pressed.
    enableModelActions(true);
    QAction* addVertex = action("modelPlaneAddVertexAction");
    QToolButtonExtended* button = extendedButton(*window, addVertex);
    ASSERT_NE(button, nullptr);
    std::vector<QString> during;
    // The colour is read inside the triggered signal because it differs while the command runs:
    // yellow or grey60 during it, grey80 once it is over. The lambda holds references to locals,
    // hence the disconnect before they go out of scope.
    auto connection = QObject::connect(addVertex, &QAction::triggered,
                                       [&] { during.push_back(button->property("buttonColour").toString()); });
    // Only presses are sent, no releases, so the two recorded colours also show that the action
    // fires on the press. The right button comes first and gives yellow; the left gives grey60.
    QTest::mousePress(button, Qt::RightButton);
    QTest::mousePress(button, Qt::LeftButton);
    QObject::disconnect(connection);
    EXPECT_EQ(during, (std::vector<QString>{"yellow", "grey60"}));
    EXPECT_EQ(button->property("buttonColour").toString(), "grey80");
    // Both entries record the button that was pressed last, but a plain press must not be taken
    // for a cancel.
    EXPECT_EQ(modalFilterCancel[0].lastPressed, button);
    EXPECT_EQ(modalFilterCancel[1].lastPressed, button);
    EXPECT_FALSE(modalFilterCancel[0].cancelledByButton);
}

TEST_F(MainWindowTest, ClosingWhileTheAboutScreenIsUpDismissesItFirst)
{
    autoDismissAbout = false;
    messageAnswer = 0;
    bool aboutWasUp = false;
    // Nothing before helpAboutPyx processes events, so the timer can fire only in an event loop
    // that runs inside that call. A true aboutWasUp therefore proves that the close request
    // arrived while the screen was showing.
    QTimer::singleShot(20, [&] {
        aboutWasUp = window->aboutScreen() != nullptr && window->aboutScreen()->isVisible();
        window->close();
    });
    window->helpAboutPyx();
    EXPECT_TRUE(aboutWasUp);
    EXPECT_EQ(window->aboutScreen(), nullptr);
    // One question was asked, and the answer 0 prepared above keeps the main window open. The
    // about screen is gone all the same, so it is dismissed even when the closing itself is
    // declined.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, WorkspaceBackgroundRubberRectAndLayouts)
{
    VxWorkSpace* workspace = window->getWorkspace();
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->background()->objectName(), "background");
    EXPECT_EQ(workspace->background()->size(), QSize(40000, 20000));
    EXPECT_EQ(workspace->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The numbers are x, y, width and height, not two corners: 10, 20, 30, 40 becomes a rectangle
    // 30 wide and 40 high. The last argument removes the rectangle when true.
    drawRubberRect(10, 20, 30, 40, false);
    EXPECT_TRUE(workspace->rubberRectShown());
    EXPECT_EQ(workspace->rubberRect(), QRect(10, 20, 30, 40));
    drawRubberRect(0, 0, 0, 0, true);
    EXPECT_FALSE(workspace->rubberRectShown());
    int x, y, w, h, cw, ch;
    // The six integers are outputs and hold nothing before the call. The last two give the size of
    // the background, not of the visible part.
    workspace->getViewGeometry(x, y, w, h, cw, ch);
    EXPECT_EQ(cw, 40000);
    EXPECT_EQ(ch, 20000);

    const std::string model = home_.path().toStdString() + "/plant.sat";
    // The test makes no plant.sat, yet selecting its settings yields defaults and a plant.lwk
    // beside the model's path. The defaults include one 2D window and one bubble zoom, hence the
    // vectors of one element.
    WorkspaceSettings& settings = workspace->selectSettings(model);
    ASSERT_NE(settings.current(), nullptr);
    EXPECT_EQ(settings.current()->sizeX3D, 400);
    EXPECT_EQ(settings.current()->windows2D.width, std::vector<int>{630});
    EXPECT_EQ(settings.current()->bubbles.zoom, std::vector<float>{1});
    QFile file(home_.path() + "/plant.lwk");
    EXPECT_TRUE(file.exists());
}

TEST(CommandObject, FindParameterValueTriesThePrefix)
{
    const std::map<std::string, std::string> map = {{"rt", "150"}, {"m_an", "90"}};
    std::string value = "old";
    // Starts as true so that the first lookup has to write false. "rt" is found as it stands; "an"
    // is not in the map but "m_an" is, which gives 90 and true.
    bool prefix = true;
    EXPECT_TRUE(findParameterValue(map, "rt", value, prefix));
    EXPECT_EQ(value, "150");
    EXPECT_FALSE(prefix);
    EXPECT_TRUE(findParameterValue(map, "an", value, prefix));
    EXPECT_EQ(value, "90");
    EXPECT_TRUE(prefix);
    // A miss empties the value, so the 90 of the lookup before it cannot be mistaken for a result.
    EXPECT_FALSE(findParameterValue(map, "sz", value, prefix));
    EXPECT_EQ(value, "");
}

TEST(CommandObject, OptionItemsAndClosingWithOpenWindows)
{
    // This test has no fixture, and Qt needs an application object before any widget is made.
    testApplication();
    QTemporaryDir home;
    auto options = std::make_unique<GlobalVariables>(home.path().toStdString());
    options->readOptionsFile();
    auto* commands = new PyxCommandObject(std::move(options));
    pyxFnc = commands;
    unionType out;
    // A return of 1 means that no value was delivered, and 0 that one was. The number asked for
    // decides which union member to read: 38 and 50 give an int, 43 a double.
    EXPECT_EQ(commands->getGlobalVariable(&out, 45, 0, 0), 1);
    ASSERT_EQ(commands->getGlobalVariable(&out, 38, 0, 0), 0);
    EXPECT_EQ(out.i, 20);
    ASSERT_EQ(commands->getGlobalVariable(&out, 43, 0, 0), 0);
    EXPECT_EQ(out.d, 1000.0);
    ASSERT_EQ(commands->getGlobalVariable(&out, 50, 0, 0), 0);
    EXPECT_EQ(out.i, 10);

    // Two models and one stand-alone scan: three windows close, nothing is written.
    std::vector<QPointer<QWidget>> windows;
    for (const char* name : {"a.sat", "b.sat"}) {
        auto* model = new ContainerModel(home.path().toStdString() + "/" + name);
        model->modelWindow = new QWidget;
        // A QPointer turns null when its widget is destroyed, so the check after closing touches
        // no freed memory.
        windows.emplace_back(model->modelWindow);
        commands->models.addTail(model);
    }
    auto* scan = new ContainerS;
    scan->setFileName(home.path().toStdString() + "/site.wzc");
    EXPECT_STREQ(scan->getName(), "site.wzc");
    EXPECT_EQ(scan->getKind(), 104);
    EXPECT_EQ(scan->getEntryType(), 3);
    scan->threeDWindow = new QWidget;
    windows.emplace_back(scan->threeDWindow);
    commands->standalone.addTail(scan);
    // Taken after the options were read, so files made by that step are already counted. Hidden
    // files are listed too, otherwise a new dot file would go unnoticed.
    const QStringList before = QDir(home.path()).entryList(QDir::Files | QDir::Hidden);
    closeCommandObject();
    EXPECT_EQ(pyxFnc, nullptr);
    for (const auto& w : windows)
        EXPECT_TRUE(w.isNull());
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), before);
}

namespace {

// A main window over the real command object, with the modelling kernel
// running, so that model files open into real model windows.
class ModelWindowActivationTest : public MainWindowTest {
protected:
    // A failed ASSERT here skips the test body, but GoogleTest still runs TearDown, which must
    // therefore cope with a half-built fixture. The kernel is stopped before it is started so that
    // each test begins with a new session.
    void SetUp() override
    {
        ASSERT_EQ(registerSolidClasses(), 14);
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
        MainWindowTest::SetUp();
        real->mainWindow = window.get();
    }
    // Model windows are closed while the main window, the command object and the kernel still
    // exist. The kernel stops last, after the base fixture is gone.
    void TearDown() override
    {
        closeAll();
        MainWindowTest::TearDown();
        api_stop_modeller();
    }
    // A model file with one viewpoint.
    QString makeModel(const char* name)
    {
        const std::string file = home_.path().toStdString() + "/" + name;
        threeDrawMulti_c model;
        new RotVkNode(&model, model.getRootNode(), "ViewNode");
        EXPECT_TRUE(model.saveModelFile(file));
        return QString::fromStdString(file);
    }
    // File > Open > Model with the file chosen in the dialog.
    ThreeDrawFrame* open(const QString& file)
    {
        // Must be set before the menu call, which takes it as the dialog's answer. The frame
        // returned is that of whichever window is active afterwards, so callers compare it with
        // earlier frames to be sure that a new one opened.
        dialogAnswer = {file};
        window->fileOpenModel();
        threeDrawClass_c* active = activeThreeDrawWindow();
        return active ? frameOfWindow(active) : nullptr;
    }
    void close(ThreeDrawFrame* frame)
    {
        frame->getFrame()->dismiss();
        // No event loop runs here, so an object given to deleteLater would linger. Sending the
        // deferred deletes by hand destroys it now, and the null receiver covers objects of the
        // whole application.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void closeAll()
    {
        // Starts again from the head each time, since closing a frame is expected to take its node
        // off the list and the old node may not be followed. A head without a window ends the
        // loop, which would otherwise never advance.
        for (Node<ContainerModel>* node = real ? real->models.head : nullptr; node; node = real->models.head) {
            auto* frame = static_cast<ThreeDrawFrame*>(node->element->modelWindow.data());
            if (!frame)
                break;
            close(frame);
        }
    }
    bool modelEntriesOn()
    {
        // The entries must change together. If some are on and others off, the check fails and
        // names both groups; true is returned only when none is off.
        std::string on, off;
        for (const char* name : modelEntries)
            (isOn(*window, name) ? on : off) += std::string(" ") + name;
        EXPECT_TRUE(on.empty() || off.empty()) << "on:" << on << "; off:" << off;
        return off.empty();
    }
    // Undo and Redo follow the active window's history, not its activation.
    static constexpr const char* modelEntries[] = {
        "fileSaveModelAction", "viewModellingControlAction", "fileExportStlAction",
        "fileExportVrmlAction", "fileExportIgripAction", "toolsMeasure2Action",
        "toolsDataPointsThinPointsAction"};
};

TEST_F(ModelWindowActivationTest, TheMenusFollowTheActiveModelWindow)
{
    const QString first = makeModel("first.sat");
    const QString second = makeModel("second.sat");
    ASSERT_FALSE(modelEntriesOn());

    // An opened model's window comes up active: it can be saved and edited.
    ThreeDrawFrame* a = open(first);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(modelEntriesOn());
    // A model just opened has nothing to undo or redo.
    EXPECT_FALSE(isOn(*window, "editUndoAction"));
    EXPECT_FALSE(isOn(*window, "editRedoAction"));
    EXPECT_TRUE(isOn(*window, "fileSaveAsModelAction"));
    EXPECT_TRUE(threeDWindowIsActive);
    ThreeDrawFrame* b = open(second);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    EXPECT_TRUE(modelEntriesOn());

    // Clicking into the first window makes it the active one.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    // Delivered straight to the widget, so the result does not depend on the window system
    // granting real focus.
    QCoreApplication::sendEvent(a->getOglClass(), &focus);
    EXPECT_EQ(activeThreeDrawWindow(), a->getWindow());
    EXPECT_TRUE(modelEntriesOn());

    // Closing a window that is not the active one leaves the entries on;
    // closing the active one turns them off.
    close(b);
    EXPECT_TRUE(modelEntriesOn());
    close(a);
    EXPECT_EQ(activeThreeDrawWindow(), nullptr);
    EXPECT_FALSE(modelEntriesOn());
    EXPECT_FALSE(isOn(*window, "fileSaveAsModelAction"));
    EXPECT_FALSE(threeDWindowIsActive);

    // Opened again, it is active again.
    ASSERT_NE(open(first), nullptr);
    EXPECT_TRUE(modelEntriesOn());
}

// The folders the options keep are suite paths; every file dialog starts in
// the folder as the file system names it.
TEST_F(ModelWindowActivationTest, FileDialogsStartInTheOptionsFolders)
{
    struct Case {
        const char* stored;
        const char* shown;
    };
    // A stored "\srv\plant models" has to show as "/srv/plant models", while a path already in
    // native form stays as it is. The literals are split before the "e" because that letter is a
    // hex digit and would otherwise be read as part of the escape.
    const Case cases[] = {
        {"\\srv\\plant models", "/srv/plant models"},
        {"\\srv\\Ma\xC3\x9F\\Stra\xC3\x9F"
         "e",
         "/srv/Ma\xC3\x9F/Stra\xC3\x9F"
         "e"},
        {"/srv/already/native", "/srv/already/native"},
    };
    GlobalVariables& options = *real->options();
    threeDrawMulti_c model;
    setActiveThreeDrawWindow(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Looks at the latest request only. The placeholder avoids calling back() on an empty list
        // and makes the failure readable.
        const auto startIn = [&] {
            return dialogRequests.empty() ? std::string("(no dialog)")
                                          : QFile::encodeName(dialogRequests.back().startIn).toStdString();
        };
        for (const char* kind : {"Model", "Scan", "ASCII", "Picture", "Plan"})
            options.setCurrentDirectory(kind, c.stored);
        window->fileOpenModel();
        EXPECT_EQ(startIn(), c.shown) << "Open Models";
        window->fileOpenScan();
        EXPECT_EQ(startIn(), c.shown) << "Open Scans";
        window->fileImportASCIIScan();
        EXPECT_EQ(startIn(), c.shown) << "Import ASCII Scan";
        window->fileOpenPicture();
        EXPECT_EQ(startIn(), c.shown) << "Open Pictures";
        window->fileOpenPlan();
        EXPECT_EQ(startIn(), c.shown) << "Open Plans";

        std::vector<std::string> extensions{"pxr"};
        // The two dialogs from here on take their folder from the settings of a file type, stored
        // together with its extensions, and are opened through the model's root node instead of
        // the main window.
        options.setFileTypeSettings("Model", c.stored, extensions);
        model.getRootNode()->importSatFile();
        EXPECT_EQ(startIn(), c.shown) << "Import Model";
        extensions = {"wzc"};
        options.setFileTypeSettings("Scan", c.stored, extensions);
        model.getRootNode()->addToTheseNodes(false);
        EXPECT_EQ(startIn(), c.shown) << "Select Image Files";
    }
}

}  // namespace

namespace {

// Switching between model windows shows the Undo and Redo of the window that
// is active now.
TEST_F(ModelWindowActivationTest, UndoFollowsTheHistoryOfTheWindowMadeActive)
{
    ThreeDrawFrame* a = open(makeModel("first.sat"));
    ASSERT_NE(a, nullptr);
    threeDrawClass_c* edited = a->getWindow();
    RotVkNode* root = edited->getRootNode();
    root->getObjectList().addTail(new PointObject(Vector(1, 2, 3), root, "P1"));
    // Adding the object alone is not what the test relies on; the history state recorded after it
    // is what gives the window something to undo.
    edited->noteHistoryState(1);
    ASSERT_TRUE(isOn(*window, "editUndoAction"));

    ThreeDrawFrame* b = open(makeModel("second.sat"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(activeThreeDrawWindow(), b->getWindow());
    EXPECT_FALSE(isOn(*window, "editUndoAction"));

    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(a->getOglClass(), &focus);
    // An ASSERT, because the undo checks below mean nothing unless the edited window is active
    // again. Redo stays off since nothing has been undone.
    ASSERT_EQ(activeThreeDrawWindow(), edited);
    EXPECT_TRUE(isOn(*window, "editUndoAction"));
    EXPECT_FALSE(isOn(*window, "editRedoAction"));
}

}  // namespace
