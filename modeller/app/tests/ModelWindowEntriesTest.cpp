// The main window's model commands on a real model window made active: save
// to its own file or a named one, undo and redo of a noted edit.

#include "ModelWindowEntries.h"
#include <modeller/annotations/AnnotationStore.h>
#include "PyxCommandObject.h"
#include "ViewServices.h"

#include <GlobalVariables.h>

#include <MessageBox.h>
#include <CommandTrace.h>

#include <modeller/model/RotVkNode.h>
#include <modeller/model/SatFileReader.h>
#include <modeller/solids/SolidRegistry.h>
#include <modeller/model/ModellingControl.h>
#include <modeller/model/ModellingControlWindowHooks.h>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/ModellingControlWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ThreeDrawFrame.h>
#include <modeller/view3d/WindowCommands.h>

#include <scan/images/XYZImage.h>

#include <QApplication>

#include <core/NativePath.h>

#include <kernel/Startup.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Filled by recordBox as "text / kind". It lives outside the fixture, so SetUp has to empty it or
// one test would see the boxes of the test before.
std::vector<std::string> boxes;
// What recordBox returns for the next box. Tests set 0 to decline and 1 to accept before they run
// the command that asks.
int answer = 1;

// Answers at once, so no test waits for a click. A text "Cannot save" of kind 0 would be kept as
// "Cannot save / 0", which lets one string comparison check both.
int recordBox(const char* text, int kind)
{
    boxes.push_back(std::string(text) + " / " + std::to_string(kind));
    return answer;
}

// Gives each test a freshly started kernel, an empty record of boxes and commands, and one empty
// model window that is already the active one. Tests may destroy that window early or make another
// active.
class ModelWindowEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test in the same process, so the registration has to give 14 on
        // repeated calls too. The number changes with the set of registered solid classes.
        ASSERT_EQ(registerSolidClasses(), 14);
        // Ends a kernel that may still run from earlier code in the process, so the start below
        // begins anew. Its result is not looked at.
        api_stop_modeller();
        ASSERT_TRUE(api_start_modeller(0).ok());
        boxes.clear();
        answer = 1;
        setMessageBoxEntry(recordBox);
        // Taking the trace also empties it. The result is dropped here so that a later
        // takeCommandTrace() holds the test's own commands alone.
        takeCommandTrace();
        // The Modelling Control makes its framed window, as the program's does.
        previousControlWindowHooks = modellingControlWindowHooks();
        // The hooks are shared by the whole process, which is why the former set is copied first
        // and put back in TearDown.
        installModellingControlWindowHooks();
        // Made after the kernel starts and destroyed before it stops, so the window's model does
        // not outlive the kernel it was built in.
        window = std::make_unique<threeDrawMulti_c>();
        setActiveThreeDrawWindow(window.get());
    }
    // Undoes SetUp from the inside out: the window goes while its hooks and the kernel are still
    // there. Resetting does nothing when a test has already let the window go.
    void TearDown() override
    {
        window.reset();
        modellingControlWindowHooks() = previousControlWindowHooks;
        setMessageBoxEntry(nullptr);
        // The model's free-standing entities (the file's named entries) go with the kernel.
        api_stop_modeller();
    }
    // Joins with a forward slash and only builds the name; the file need not exist. Tests that
    // want the suite's form pass the result through suitePath().
    std::string path(const char* name) const { return dir.path().toStdString() + "/" + name; }

    // Each test gets its own fixture object and so its own empty folder, which is removed with its
    // files when that object is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<threeDrawMulti_c> window;
    ModellingControlWindowHooks previousControlWindowHooks;
};

// Destroying the window must clear the active pointer by itself, since nothing here calls
// setActiveThreeDrawWindow(nullptr). Otherwise the commands that follow would act on a destroyed
// window.
TEST_F(ModelWindowEntriesTest, TheActiveWindowAnswersAndGoesWithItsWindow)
{
    EXPECT_EQ(activeThreeDrawWindow(), window.get());
    EXPECT_TRUE(threeDWindowActive());
    window.reset();
    EXPECT_EQ(activeThreeDrawWindow(), nullptr);
    EXPECT_FALSE(threeDWindowActive());
    runUndo();  // nothing to act on
    // Undo stays silent without a window while save tells, so exactly one box is expected after
    // both calls.
    runSaveModel(nullptr, 6, 0, false, false);
    EXPECT_EQ(boxes, std::vector<std::string>{"No active 3D Modelling Window selected! / 0"});
}

TEST_F(ModelWindowEntriesTest, SaveAsksBeforeUpdatingTheModelsOwnFile)
{
    // The window holds its file's name in the suite's form, as a chosen file gives it.
    window->setFileName(suitePath(path("site.sat")));
    // Declining must leave the disk untouched. The box shows the path with forward slashes
    // although the window holds it in the suite's form.
    answer = 0;
    runSaveModel(nullptr, 6, 0, false, true);
    EXPECT_EQ(boxes, std::vector<std::string>{"OK to update model file?\n" + path("site.sat") + " / 2"});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("site.sat"))));

    boxes.clear();
    answer = 1;
    // The same call with the answer 1 asks once more and then writes, so the earlier refusal has
    // not changed the window's file name.
    runSaveModel(nullptr, 6, 0, false, true);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path("site.sat"))));

    // A named save (the export) does not ask.
    boxes.clear();
    runSaveModel(path("copy.sat").c_str(), 6, 0, true, false);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path("copy.sat"))));
}

TEST_F(ModelWindowEntriesTest, SaveWithoutAFileOrIntoAMissingFolderTellsAndKeepsTheModel)
{
    runSaveModel(nullptr, 6, 0, false, false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The model has no file to save to; please save it under a name. / 0");
    boxes.clear();
    // The temporary folder has no subfolder "missing", so the file cannot be created. The name
    // goes in in the suite's form and comes back in the message with forward slashes.
    runSaveModel(suitePath(path("missing/site.sat")).c_str(), 6, 0, false, false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The model could not be saved to " + path("missing/site.sat") +
                            "; the previous file is kept. / 0");
}

TEST_F(ModelWindowEntriesTest, UndoAndRedoRollTheActiveWindowsModel)
{
    RotVkNode* world = window->getRootNode();
    const int before = world->getChildCount();
    // The history needs a state from before the edit to return to and, with the second note
    // further down, one from after it to redo.
    window->noteHistoryState(1);
    // Giving world as the parent puts the node among its children, as the count below shows, so
    // the test does not delete it.
    auto* viewpoint = new RotVkNode(window.get(), world, "ViewNode");
    viewpoint->setName("Station");
    window->noteHistoryState(1);
    ASSERT_EQ(world->getChildCount(), before + 1);

    runUndo();
    EXPECT_EQ(world->getChildCount(), before);
    runRedo();
    ASSERT_EQ(world->getChildCount(), before + 1);
    // Children count from 0, so index "before" is the one added: with 3 children before the edit
    // it is index 3, the fourth. It is looked up again because the undo took the node behind
    // viewpoint out of the world.
    EXPECT_STREQ(world->getChildNode(before)->getName(), "Station");
    EXPECT_TRUE(takeCommandTrace().empty());
    EXPECT_TRUE(boxes.empty());
}

// Tests that show frames or controls call this first. A process may hold one QApplication only, so
// an existing one is used and a new one is made just when there is none.
QApplication& application()
{
    // QApplication keeps references to argc and argv for its whole life, so these must be static
    // and not locals that end with the call.
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    // Set up on the first call only and never deleted, so later tests share the same application.
    // The pointer stays null when qApp already existed.
    static QApplication* app = qApp ? nullptr : new QApplication(argc, argv);
    (void)app;
    return *qApp;
}

// Messages that arrive through a PyxCommandObject's messageCallback. Keeping them apart from boxes
// shows which of the two ways a message took.
std::vector<std::string> told;
int tell(const char* text, int kind)
{
    told.push_back(std::string(text) + " / " + std::to_string(kind));
    return 1;
}

TEST_F(ModelWindowEntriesTest, AModelFileOpensInAModelWindowThatBecomesActive)
{
    application();
    const std::string file = path("site.sat");
    {
        // The new node becomes the last child, so the next line finds it at getChildCount() - 1 to
        // name it. The name is what later proves that the model was read back from the file.
        new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
        window->getRootNode()->getChildNode(window->getRootNode()->getChildCount() - 1)->setName("Station");
        ASSERT_TRUE(window->saveModelFile(file));
        window.reset();  // lets the file go
    }
    // The options are moved into the command object, so from here on they are reached through
    // commands.options().
    auto options = std::make_unique<GlobalVariables>(dir.path().toStdString());
    PyxCommandObject commands(std::move(options));
    commands.messageCallback = tell;
    told.clear();

    // fileSelect() is given only names; what to do with the chosen file comes from this option,
    // which must be set before the call.
    commands.options()->currentFileReadType = GV_MODEL_OPEN;
    // Has to be set before the file is opened, since the check of getHistoryLevel() below expects
    // the new window to have taken it.
    commands.options()->defaultHistorySize = 7;
    // The 0 comes back although the model was opened. openModel() differs: further down it gives 1
    // for an opened model and 0 for a refused one.
    EXPECT_EQ(commands.fileSelect("", file), 0);
    ASSERT_EQ(commands.models.count, 1);
    // The fixture's own window is gone by now, so the active window can only be the one that
    // opening the file made.
    threeDrawClass_c* opened = activeThreeDrawWindow();
    ASSERT_NE(opened, nullptr);
    // Hides the function of the same name and builds the expected form by hand: "/tmp/a/site.sat"
    // becomes "\tmp\a\site.sat".
    std::string suitePath = file;
    for (char& c : suitePath)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(opened->getFileName(), suitePath);
    RotVkNode* world = opened->getRootNode();
    EXPECT_STREQ(world->getChildNode(world->getChildCount() - 1)->getName(), "Station");
    ThreeDrawFrame* frame = frameOfWindow(opened);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrame()->title().trimmed(), "site.sat");
    EXPECT_EQ(opened->getOglClass(), frame->getOglClass());
    // It keeps as many undo steps as the options say.
    EXPECT_EQ(opened->getHistoryLevel(), 7);
    EXPECT_TRUE(told.empty());
    // Its annotations file is opened beside it (made when missing).
    auto* openedModel = dynamic_cast<threeDrawMulti_c*>(opened);
    ASSERT_NE(openedModel, nullptr);
    ASSERT_TRUE(openedModel->hasAnnotationStore());
    // Cutting four characters drops ".sat", so "site.sat" pairs with "site.ano". The store reports
    // the backslash form, while the check on disk below needs the forward slashes.
    EXPECT_EQ(openedModel->getAnnotationStore()->filePath(), suitePath.substr(0, suitePath.size() - 4) + ".ano");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file.substr(0, file.size() - 4) + ".ano")));

    // Once open, the same file is refused; a missing one is told.
    EXPECT_EQ(commands.openModel(file), 0);
    EXPECT_EQ(commands.openModel(path("missing.sat")), 0);
    // told has not been cleared since the file was opened, so this also proves that the two
    // refusals gave one message each, in this order.
    EXPECT_EQ(told, (std::vector<std::string>{"This model is already open in this copy of Plastor / 0",
                                              "Cannot open file!\n" + nativeQPath(path("missing.sat")).toStdString() +
                                                  "\nNo such file or directory / 0"}));
    EXPECT_EQ(commands.models.count, 1);

    // Its frame's close closes the model.
    frame->dismiss();
    // No event loop runs in the test, so objects waiting for deleteLater() would stay alive. This
    // delivers their deletion before the checks look for its effects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(commands.models.count, 0);
    EXPECT_EQ(activeThreeDrawWindow(), nullptr);
    // The file is free again.
    EXPECT_EQ(commands.openModel(file), 1);
}

}  // namespace

namespace {

TEST_F(ModelWindowEntriesTest, ChosenFilesSaveTheActiveModelAsItOrExportIt)
{
    application();
    new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
    window->getRootNode()->getChildNode(window->getRootNode()->getChildCount() - 1)->setName("Station");
    PyxCommandObject commands(std::make_unique<GlobalVariables>(dir.path().toStdString()));
    commands.messageCallback = tell;
    told.clear();

    commands.options()->currentFileReadType = GV_MODEL_SAVE;
    EXPECT_EQ(commands.fileSelect("", path("saved.sat")), 0);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path("saved.sat"))));
    // Searches for the name instead of comparing whole paths, since the window may hold the folder
    // part with other separators.
    EXPECT_NE(window->getFileName().find("saved.sat"), std::string::npos);

    // An export writes the bodies alone; the model keeps its file.
    commands.options()->currentFileReadType = GV_SAT_EXPORT;
    unionType none(nullptr);
    EXPECT_EQ(commands.setFileOperation(none, 2, 6, 0), 0);  // the export version
    EXPECT_EQ(commands.fileSelect("", path("export.sat")), 0);
    QFile exported(QString::fromStdString(path("export.sat")));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // The node's name would stand in the file as plain text, so its absence from the raw bytes
    // shows that the viewpoint node was left out.
    EXPECT_FALSE(exported.readAll().contains("Station"));
    // If an export replaced the window's file name, the next plain save would go to the exported
    // file.
    EXPECT_NE(window->getFileName().find("saved.sat"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

TEST_F(ModelWindowEntriesTest, AChosenNameWithoutTheKernelExtensionSavesAsSatAndOpensAgain)
{
    application();
    new RotVkNode(window.get(), window->getRootNode(), "ViewNode");
    PyxCommandObject commands(std::make_unique<GlobalVariables>(dir.path().toStdString()));
    commands.messageCallback = tell;
    // "chosen" is the name as the user gives it, "written" the file that must then be on disk.
    struct Case {
        int operation;
        const char* chosen;
        const char* written;
    };
    const Case cases[] = {
        {GV_MODEL_SAVE, "plant", "plant.sat"},
        {GV_MODEL_SAVE, "site.txt", "site.sat"},
        {GV_SAT_EXPORT, "bodies", "bodies.sat"},
        {GV_MODEL_SAVE, "kept.SAT", "kept.SAT"},
    };
    // The order of the rows matters: the check after the loop expects the window to hold the name
    // of the last model save, "kept.SAT".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        commands.options()->currentFileReadType = c.operation;
        EXPECT_EQ(commands.fileSelect("", path(c.chosen)), 0);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(path(c.written))));
        // For "kept.SAT" both names are the same file, which has just been found, so checking that
        // the chosen one is missing would contradict that.
        if (std::string(c.written) != c.chosen) {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(path(c.chosen))));
        }
    }
    EXPECT_TRUE(boxes.empty());
    // The model file the window took can be opened again.
    EXPECT_NE(window->getFileName().find("kept.SAT"), std::string::npos);
    SatFileReader reader;
    EXPECT_EQ(reader.read(path("plant.sat").c_str(), true), SatRead);
}

}  // namespace

namespace {

// Saving without a name uses the window's file name but swaps the extension: "station.WZC" leads
// to "station.sat". The last check makes sure that no model is written under the scan's own name.
TEST_F(ModelWindowEntriesTest, TheModelOfAScanSavesUnderTheScansNameWithSat)
{
    window->setFileName(path("station.WZC"));
    runSaveModel(nullptr, 6, 0, false, false);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path("station.sat"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("station.WZC"))));
}

struct AddedPoint {
    std::string name;
    Vector point, normal;
};
// Outside the test so that the hook's lambda, which captures nothing, can fill it.
std::vector<AddedPoint> addedPoints;

TEST_F(ModelWindowEntriesTest, TheTestSlotAddsThePointsOfTheTemporaryFolderAsFreeNames)
{
    const char* savedTemp = std::getenv("TEMP");
    // Copied because the setenv() below may invalidate the text that getenv() returned. Afterwards
    // the pointer serves only to tell whether TEMP was set at all.
    const std::string kept = savedTemp != nullptr ? savedTemp : "";
    setenv("TEMP", dir.path().toStdString().c_str(), 1);
    // Nothing to read: nothing added.
    EXPECT_EQ(runImportAnnotationPoints(), 0);
    {
        QFile file(QString::fromStdString(path("allPoints.asc")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One plain row, one without numbers and one with a fourth value. The import has to skip
        // the second and ignore the 7, which leaves two points, (1,2,3) and (4,5,6).
        file.write("1,2,3\nheader\n4,5,6,7\n");
    }
    addedPoints.clear();
    // Treats "pt0" as taken, so the import has to pass over it and name its points "pt1" and
    // "pt2".
    windowCommandHooks().isAnnotationNameFree = [](threeDrawClass_c*, const char* name) {
        return std::string(name) != "pt0";
    };
    windowCommandHooks().addAnnotationPoint = [](threeDrawClass_c*, const char* name, const Vector& p,
                                                 const Vector& n) {
        addedPoints.push_back({name, p, n});
        return true;
    };
    EXPECT_EQ(runImportAnnotationPoints(), 2);
    ASSERT_EQ(addedPoints.size(), 2u);
    EXPECT_EQ(addedPoints[0].name, "pt1");
    EXPECT_EQ(addedPoints[1].name, "pt2");
    EXPECT_DOUBLE_EQ(addedPoints[1].point.z, 6);
    // The row "1,2,3" carries no normal, so the 1 in z is supplied by the import.
    EXPECT_DOUBLE_EQ(addedPoints[0].normal.z, 1);
    // Puts empty hooks back, or later tests would still run these lambdas.
    windowCommandHooks() = WindowCommandHooks{};
    // A variable that was not set is removed again, since an empty TEMP is not the same as none.
    if (savedTemp != nullptr)
        setenv("TEMP", kept.c_str(), 1);
    else
        unsetenv("TEMP");
}

}  // namespace

namespace {

TEST_F(ModelWindowEntriesTest, FileOperationsNeedTheirKindOfWindow)
{
    threeDrawSingle_c emptyScan;
    threeDrawSingle_c gridScan;
    XYZImage grid;
    // The window refers to this local image, which is destroyed before gridScan because it is
    // declared later. That is why the test detaches it at its end.
    gridScan.setScanImage(&grid);
    struct Case {
        threeDrawClass_c* active;
        int operation;
        std::vector<std::string> boxes;
        std::vector<std::string> noted;
    };
    const std::string noModel = "No active 3D Modelling Window selected! / 0";
    const std::string noScan = "No active 2D Image Window selected! / 0";
    // A scan window without an image is refused like no scan window at all, while
    // GV_MODELINFO_EXPORT passes without a box there. A refused operation leaves no entry in the
    // trace.
    const Case cases[] = {
        {nullptr, GV_STL_EXPORT, {noModel}, {}},
        {nullptr, GV_ASCII_SAVE, {noModel}, {}},
        {window.get(), GV_TGTCAL_OPEN, {noScan}, {}},
        {&emptyScan, GV_IGRIP_EXPORT, {noModel}, {}},
        {&emptyScan, GV_IDX_OPEN, {noScan}, {}},
        {&emptyScan, GV_MODELINFO_EXPORT, {}, {}},
        {&gridScan, GV_XYZIM_SAVE, {}, {"runSavePointGrid(f.prt)"}},
        {&gridScan, GV_IDX_OPEN, {"'f.prt' was not read: scans take no index files / 0"}, {"runReadIndexFile(f.prt)"}},
    };
    for (const Case& c : cases) {
        setActiveThreeDrawWindow(c.active);
        boxes.clear();
        takeCommandTrace();
        // True means that the operation belongs to this function, not that it succeeded: refused
        // rows give it as well. GV_MODEL_OPEN after the loop is not handled here and gives false.
        EXPECT_TRUE(runWindowFileOperation(c.operation, "f.prt")) << c.operation;
        EXPECT_EQ(boxes, c.boxes) << c.operation;
        EXPECT_EQ(takeCommandTrace(), c.noted) << c.operation;
    }
    EXPECT_FALSE(runWindowFileOperation(GV_MODEL_OPEN, "f.prt"));
    gridScan.setScanImage(nullptr);
    setActiveThreeDrawWindow(window.get());
}

// The extension picks the report: ".pxr" gives the XML one. Both calls write their file directly,
// so the command trace stays empty.
TEST_F(ModelWindowEntriesTest, AModelReportNameWritesTheReport)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string name = folder.path().toStdString() + "/model.pxr";
    setActiveThreeDrawWindow(window.get());
    takeCommandTrace();
    EXPECT_TRUE(runWindowFileOperation(GV_MODELINFO_EXPORT, name));
    EXPECT_TRUE(takeCommandTrace().empty());
    QFile written(QString::fromStdString(name));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"));

    // Any other name gets the target report.
    const std::string targets = folder.path().toStdString() + "/targets.csv";
    EXPECT_TRUE(runWindowFileOperation(GV_MODELINFO_EXPORT, targets));
    EXPECT_TRUE(takeCommandTrace().empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(targets)));
}

}  // namespace

namespace {

std::vector<std::string> asked;
std::vector<std::pair<std::string, int>> actionsOff;

TEST_F(ModelWindowEntriesTest, AStandardPipeAsksForAPipeRunFirst)
{
    asked.clear();
    actionsOff.clear();
    // The setter returns the entry it replaces, which the test puts back at its end. The recorded
    // text has both button labels before the kind; the third label is not used.
    auto previous = setMessageWithButtonsEntry([](const char* text, const char* a, const char* b, const char*, int kind) {
        asked.push_back(std::string(text) + " / " + a + " / " + b + " / " + std::to_string(kind));
        return 0;  // Activate
    });
    windowCommandHooks().actionOff = [](const char* group, int index) { actionsOff.emplace_back(group, index); };
    runStandardFittingsPipes();
    EXPECT_EQ(asked, std::vector<std::string>{
                         "First create a new pipe run for this pipe, or activate an existing one / Create / Activate / 5"});
    // The trace keeps the order of the calls: the command itself first, then the refresh of the
    // Modelling Control that it goes on to.
    EXPECT_EQ(takeCommandTrace(), (std::vector<std::string>{"runStandardFittingsPipes()", "refreshModellingControl()"}));
    // The "standard" toggle goes off once, so the button does not stay pressed after the command
    // has run.
    EXPECT_EQ(actionsOff, (std::vector<std::pair<std::string, int>>{{"standard", 1}}));
    // Without a window nothing is asked and no action goes off.
    window.reset();
    asked.clear();
    actionsOff.clear();
    runStandardFittingsPipes();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(actionsOff.empty());
    windowCommandHooks() = WindowCommandHooks{};
    setMessageWithButtonsEntry(previous);
}

// The Modelling Control entry: the active window's control with its framed
// window on first use, the same one after; nothing without a window.
TEST_F(ModelWindowEntriesTest, TheModellingControlEntryShowsTheActiveWindowsControl)
{
    application();
    EXPECT_FALSE(window->isModellingControlShown());
    refreshModellingControl();
    ASSERT_TRUE(window->isModellingControlShown());
    ModellingControl* control = ModellingControl::of(window.get(), false);
    ASSERT_NE(control, nullptr);
    ModellingControlPopUp* popUp = control->getPopUp();
    ASSERT_NE(popUp, nullptr);
    EXPECT_FALSE(control->isHidden());
    // Closing the window must not delete it: the refresh after this has to show the same object
    // again, which the pointer comparison checks.
    popUp->dismiss();
    refreshModellingControl();
    EXPECT_EQ(control->getPopUp(), popUp);
    EXPECT_TRUE(popUp->getFrame()->isVisible());
    EXPECT_EQ(takeCommandTrace(),
              (std::vector<std::string>{"refreshModellingControl()", "refreshModellingControl()"}));
    window.reset();
    // Without an active window the call returns quietly, with no box and no control made.
    refreshModellingControl();
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

#include <modeller/model/ModelServices.h>

#include <fstream>

namespace {

TEST_F(ModelWindowEntriesTest, ASaveOverAFileThatIsDeclinedOrLockedTellsWhy)
{
    // These questions come through a second entry, apart from the one SetUp replaces. Pointing
    // both at recordBox gathers all boxes in one list in the order they appear; the entry is
    // cleared again at the end.
    setMessageCallback(recordBox);
    const std::string file = path("site.sat");
    // The stream is a temporary that closes at the end of this statement, so "old" is on disk
    // before the save looks at the file.
    std::ofstream(file) << "old";
    answer = 0;
    runSaveModel(file.c_str(), 6, 0, false, false);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Do you want to overwrite current file? / 5",
                                               "Changes to the model have not been saved / 0"}));
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");

    boxes.clear();
    answer = 1;
    // A second window keeps hold of the file it has saved, which makes it locked for the first. As
    // a local it goes before TearDown stops the kernel.
    threeDrawMulti_c other(true);
    ASSERT_TRUE(other.saveModelFile(path("held.sat")));
    runSaveModel(path("held.sat").c_str(), 6, 0, false, false);
    // The file exists, yet no overwrite question appears, so the lock is found first. The two
    // texts differ in the exclamation mark and the kind, and both are expected.
    EXPECT_EQ(boxes, (std::vector<std::string>{"File is locked by another user / 1",
                                               "File is locked by another user! / 0"}));
    // Neither failed save may give the window a file name, or a later save without a name would go
    // there.
    EXPECT_EQ(window->getFileName(), "");
    setMessageCallback(nullptr);
}

}  // namespace

#include <scan/images/WZCImage.h>
#include <scan/support/ScanStatusCode.h>
#include <scan/tests/ScanImageFixtures.h>

// A scan's identified targets exported as its target calibration come back
// as another scan's calibration; a file that cannot be read leaves the
// calibration it had.
TEST_F(ModelWindowEntriesTest, TheTargetCalibrationGoesOutOfOneScanAndIntoAnother)
{
    WZCImage source;
    makeScan(source, 6, 4);
    // Leaves only the two targets added below, so that the count of 2 after the import is exact.
    source.getTargets().clear();
    for (const char* name : {"T1", "T2"}) {
        TargetPos t(name, FloatVector(1, 2, 3), FloatVector(0, 0, 1), 2);
        // Gives the targets different places, 2.5 for T1 and 4.0 for T2, so a mix-up between them
        // would show in the check of T2.
        t.x = name[1] == '1' ? 2.5f : 4.0f;
        t.y = 1.5f;
        source.getTargets()[name] = t;
    }
    threeDrawSingle_c sourceWindow;
    sourceWindow.setScanImage(&source);
    setActiveThreeDrawWindow(&sourceWindow);
    const std::string file = path("cal.tgt");
    EXPECT_TRUE(runWindowFileOperation(GV_TGTCAL_EXPORT, file));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));

    WZCImage other;
    makeScan(other, 6, 4);
    threeDrawSingle_c otherWindow;
    otherWindow.setScanImage(&other);
    // The file operations work on the active window, so switching it is what makes the import go
    // to the other scan.
    setActiveThreeDrawWindow(&otherWindow);
    EXPECT_TRUE(runWindowFileOperation(GV_TGTCAL_OPEN, file));
    ASSERT_TRUE(other.hasTargetCalibration());
    ASSERT_NE(other.findCalibrationTarget("T2"), nullptr);
    EXPECT_FLOAT_EQ(other.findCalibrationTarget("T2")->x, 4.0f);
    EXPECT_EQ(other.getCalibrationTargets().size(), 2u);

    // The call still returns true and shows no box; the two targets read before have to survive.
    EXPECT_TRUE(runWindowFileOperation(GV_TGTCAL_OPEN, path("missing.tgt")));
    EXPECT_EQ(other.getCalibrationTargets().size(), 2u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(takeCommandTrace().empty());

    // The active window must be the fixture's again before the local ones are destroyed. The scans
    // are locals as well, so they are detached from their windows first.
    setActiveThreeDrawWindow(window.get());
    sourceWindow.setScanImage(nullptr);
    otherWindow.setScanImage(nullptr);
}
