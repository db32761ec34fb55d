// The modelling program started in this process, offscreen: it comes up to
// its main window, asks before closing and ends with -1.

#include "PyxInterface.h"
#include "tests/support/FreeLinkPorts.h"
#include "VandrelMain.h"

#include <MessageBox.h>
#include <GlobalVariables.h>
#include <PyxFunctionality.h>
#include <RunLog.h>
#include <modeller/components/Forge.h>
#include <modeller/database/editor/DatabaseConnectionEditor.h>
#include <modeller/dialogs/TimedCancel.h>
#include <modeller/dialogs/ViewpointAndLabelDialogs.h>
#include <modeller/model/NodeMenuHooks.h>
#include <modeller/annotations/Annotation.h>
#include <modeller/annotations/AnnotationStore.h>
#include <modeller/view3d/ModelBuild.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/WindowPointExport.h>
#include <modeller/shell/BrowserEntries.h>

#include <QCoreApplication>
#include <modeller/view3d/dialogs/ReportDisplay.h>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <core/NativePath.h>
#include <QDir>
#include <QFile>
#include <QSurfaceFormat>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::pair<std::string, int>> asked;
std::vector<int> answers;  // given in order; 1 once they run out
bool windowWasUp = false;
int closesLeft = 0;

int answer(const char* text, int kind)
{
    asked.emplace_back(text, kind);
    if (answers.empty())
        return 1;
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
}

// The catalogue warnings of start-up (no catalogues beside the test program).
void ignoreCatalogueWarning(const std::string&, const std::string&) {}

void closeRepeatedly(PyxInterface* window)
{
    windowWasUp = window && window->isVisible() && window->objectName() == "PyxInterface";
    QTimer::singleShot(0, window, [window] {
        window->close();
        if (--closesLeft > 0)
            closeRepeatedly(window);
    });
}

std::string readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        setenv("TEMP", temp.path().toLocal8Bit().constData(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // No GL on the offscreen platform: the program's shared context
        // would load the GL driver with each run's application and unload
        // it with it, and what the driver keeps then belongs to no library
        // a leak check can name.
        setenv("QT_QPA_OFFSCREEN_NO_GLX", "1", 1);
        asked.clear();
        answers.clear();
        windowWasUp = false;
        setMessageBoxEntry(answer);
        setCatalogueWarningEntry(ignoreCatalogueWarning);
        vandrelBeforeEventLoop = closeRepeatedly;
    }
    void TearDown() override
    {
        setMessageBoxEntry(nullptr);
        vandrelBeforeEventLoop = nullptr;
    }
    int run(std::vector<std::string> args = {})
    {
        args.insert(args.begin(), argv0);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        return vandrelMain(static_cast<int>(args.size()), argv.data());
    }
    std::string runLogText() const { return readAll(temp.path() + "/PyxRunA.log"); }
    QTemporaryDir home, temp;
    std::string argv0 = "vandrel";
};

const char* exitQuestion = "Are you sure you wish to exit Pyx Plastor?\nNB. Modified models will not be saved.";

}  // namespace

TEST_F(Startup, ComesUpAndClosesAfterYes)
{
    closesLeft = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(windowWasUp);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, exitQuestion);
    EXPECT_EQ(asked[0].second, 3);
    EXPECT_EQ(pyxFnc, nullptr);
    EXPECT_NE(out.find("Pyx Plastor, version 3.96 \n"), std::string::npos);
    EXPECT_NE(out.find("Logging (for debugging) to file " + temp.path().toStdString() + "/PyxRunA.log\n\n"),
              std::string::npos);
    const std::string log = runLogText();
    EXPECT_EQ(log.rfind("Logfile for Pyx Plastor, version 3.96 \nvandrel\n3.96.0.4\nSystem time of run: ", 0), 0u);
    EXPECT_NE(log.find("componentsBrowserDebug\t\t= 0\n\nWZCImageCore 01.00.00.05\nForge: 01.00.00.07\n"),
              std::string::npos);
    EXPECT_NE(log.find("OS id "), std::string::npos);
    // The options were written at start and hold the task.
    EXPECT_NE(readAll(home.path() + "/.pyxXmlOptions").find("<LastActiveDiscipline>Pipework</LastActiveDiscipline>"),
              std::string::npos);
}

TEST_F(Startup, NoKeepsTheProgramRunning)
{
    answers = {0, 1};
    closesLeft = 2;
    EXPECT_EQ(run(), -1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].first, exitQuestion);
}

TEST_F(Startup, UnreadableOptionsFileIsKeptAndToldOnce)
{
    {
        QFile file(home.path() + "/.pyxXmlOptions");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<pyxOptions><broken");
    }
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first.rfind("The options file " + home.path().toStdString() + "/.pyxXmlOptions could not be read:", 0), 0u);
    EXPECT_NE(asked[0].first.find("It has been kept as " + home.path().toStdString() + "/.pyxXmlOptions.unreadable-"),
              std::string::npos);
    EXPECT_NE(runLogText().find("could not be read ("), std::string::npos);
}

TEST_F(Startup, HomeUnsetAndAbortEndsBeforeTheLoop)
{
    unsetenv("HOME");
    // Without HOME the options live beside the program's folder.
    argv0 = temp.path().toStdString() + "/bin/vandrel";
    answers = {2};
    closesLeft = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Environment variable 'HOME' has not been set\n"), std::string::npos);
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, 10);
    EXPECT_EQ(asked[0].first.rfind("Environment variable 'HOME' has not been set.\nIf you have just installed Pyx Plastor", 0),
              0u);
    EXPECT_FALSE(windowWasUp);  // the loop never started
}

TEST_F(Startup, RunLogThroughALinkIsNotWritten)
{
    const std::string victim = home.path().toStdString() + "/victim";
    {
        QFile file(QString::fromStdString(victim));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    // PyxRunA.log is a link: B is used instead.
    ASSERT_EQ(QFile::link(QString::fromStdString(victim), temp.path() + "/PyxRunA.log"), true);
    closesLeft = 1;
    testing::internal::CaptureStdout();
    run();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("PyxRunB.log"), std::string::npos);
    EXPECT_EQ(readAll(QString::fromStdString(victim)), "keep");
}

TEST_F(Startup, MissingHomeFolderIsCreatedAndSaid)
{
    const std::string fresh = home.path().toStdString() + "/new-home";
    setenv("HOME", fresh.c_str(), 1);
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0].first,
              "Environment variable 'HOME' was set but the directory didn't exist.\nPyx Plastor has sucessfully created it!");
    EXPECT_EQ(asked[0].second, 1);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(fresh)).isDir());
    EXPECT_TRUE(windowWasUp);
}

TEST_F(Startup, HomeThatCannotBeMadeWarnsAndGoesOnAfterOk)
{
    const std::string impossible = home.path().toStdString() + "/no/such/parent";
    setenv("HOME", impossible.c_str(), 1);
    answers = {1, 1};
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0].second, 10);
    EXPECT_NE(asked[0].first.find("Pyx Plastor tried to create " + impossible + " but failed!"), std::string::npos);
    EXPECT_TRUE(windowWasUp);
    EXPECT_FALSE(homeIsSet());
}

TEST_F(Startup, InstallsTheConnectionWaitBox)
{
    setDatabaseWaitBoxHook(nullptr);
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(setDatabaseWaitBoxHook(nullptr), &timedCancelPromptBox);
}

TEST_F(Startup, InstallsTheViewpointCreationDialog)
{
    nodeMenuHooks().createViewpointsPrompt = nullptr;
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(nodeMenuHooks().createViewpointsPrompt, &createViewpointsPromptBox);
}

namespace {
std::string askedCaption, askedLabel, askedName;
bool answerRename(const std::string& current, const char* caption, const char* label, std::string& result)
{
    askedName = current;
    askedCaption = caption;
    askedLabel = label;
    result = "renamed";
    return true;
}
}  // namespace

TEST_F(Startup, InstallsTheAnnotationRenameDialog)
{
    setAnnotationRenamePrompt(nullptr);
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    const AnnotationRenamePrompt installed = setAnnotationRenamePrompt(nullptr);
    ASSERT_NE(installed, nullptr);
    const RenamePromptEntry previous = setRenamePromptEntry(answerRename);
    std::string result;
    EXPECT_TRUE(installed("Tie-In 1", result));
    EXPECT_EQ(result, "renamed");
    EXPECT_EQ(askedName, "Tie-In 1");
    EXPECT_EQ(askedCaption, "Enter New Name");
    EXPECT_EQ(askedLabel, "New Name");
    setRenamePromptEntry(previous);
}

TEST_F(Startup, InstallsTheModelWindowsAnnotationStoreLookup)
{
    setAnnotationStoreLookup(nullptr);
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    EXPECT_NE(setAnnotationStoreLookup(nullptr), nullptr);
}

TEST_F(Startup, InstallsThePlanFramesLayoutStore)
{
    threeDrawMulti_c::setPlanSettingsHooks({});
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    const threeDrawMulti_c::PlanSettingsHooks installed = threeDrawMulti_c::setPlanSettingsHooks({});
    EXPECT_NE(installed.storeToggles, nullptr);
    ASSERT_NE(installed.storeView, nullptr);
    // A window of no model file has no layout to keep the view in.
    threeDrawMulti_c window(true);
    EXPECT_FALSE(installed.storeView(&window, 1, 2, 3, 0.5f));
    // The model's build reads its plan view back from the same layout.
    const StoredPlanViewSource source = setStoredPlanViewSource(nullptr);
    ASSERT_NE(source, nullptr);
    StoredPlanView view;
    EXPECT_FALSE(source(&window, view));
}

namespace {
std::string layoutModelFile;
bool layoutStored = false;
void storePlanViewOfAModelThenClose(PyxInterface* window)
{
    QTimer::singleShot(0, window, [window] {
        const threeDrawMulti_c::PlanSettingsHooks hooks = threeDrawMulti_c::setPlanSettingsHooks({});
        threeDrawMulti_c::setPlanSettingsHooks(hooks);
        threeDrawMulti_c model(true);
        model.setFileName(layoutModelFile);
        layoutStored = hooks.storeView && hooks.storeView(&model, 1, 2, 3, 0.5f);
        window->close();
    });
}
}  // namespace

// The plan settings of a model go into its window layout beside the model's
// file, not into the working folder.
TEST_F(Startup, PlanViewOfAModelIsKeptBesideItsFile)
{
    QTemporaryDir elsewhere;
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    layoutModelFile = suitePath(home.path().toStdString() + "/plant.pxr");
    layoutStored = false;
    vandrelBeforeEventLoop = storePlanViewOfAModelThenClose;
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    QDir::setCurrent(started);
    EXPECT_TRUE(layoutStored);
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/plant.lwk"));
    EXPECT_TRUE(QDir(elsewhere.path()).entryList({"*.lwk"}, QDir::Files).isEmpty());
}

namespace {
QWidget* reportViewer = nullptr;
bool loopStillRanAfterExit = false;
QAction* fileMenuAction(PyxInterface* window, const QString& text)
{
    for (QAction* top : window->menuBar()->actions())
        if (top->menu() && top->text().remove('&') == "File")
            for (QAction* entry : top->menu()->actions())
                if (entry->text().remove('&') == text)
                    return entry;
    return nullptr;
}
void exitWithTheReportViewerHidden(PyxInterface* window)
{
    reportViewer = new ReportDisplayDialog(nullptr);
    reportViewer->show();
    // Gone with the application, whichever way its loop ends.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
        delete reportViewer;
        reportViewer = nullptr;
    });
    QTimer::singleShot(0, window, [window] {
        QAction* exit = fileMenuAction(window, "Exit");
        ASSERT_NE(exit, nullptr);
        exit->trigger();
        reportViewer->hide();
    });
    // Only reached when the program did not end with its main window.
    QTimer::singleShot(3000, [] {
        loopStillRanAfterExit = true;
        QCoreApplication::quit();
    });
}
}  // namespace

// File > Exit answered Yes ends the program, also while another top-level
// window, the report viewer, was open and then only hidden.
TEST_F(Startup, ExitEndsTheProgramWhateverOtherWindowsWereOpen)
{
    loopStillRanAfterExit = false;
    vandrelBeforeEventLoop = exitWithTheReportViewerHidden;
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(reportViewer, nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, exitQuestion);
    EXPECT_FALSE(loopStillRanAfterExit);
}

TEST_F(Startup, InstallsTheModelDatabaseChooser)
{
    PyxInterface::chooseModelFromDatabaseEntry = nullptr;
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    EXPECT_NE(PyxInterface::chooseModelFromDatabaseEntry, nullptr);
    PyxInterface::chooseModelFromDatabaseEntry = nullptr;
}

TEST_F(Startup, InstallsThePointExportsProgressBox)
{
    setPointExportProgress({});
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    const PointExportProgress installed = setPointExportProgress({});
    ASSERT_NE(installed.text, nullptr);
    // The program's are the progress box's functions.
    installPointExportProgress();
    const PointExportProgress box = setPointExportProgress({});
    EXPECT_EQ(installed.text, box.text);
    EXPECT_EQ(installed.step, box.step);
    EXPECT_EQ(installed.processEvents, box.processEvents);
    EXPECT_EQ(installed.end, box.end);
}

// The GL settings are made before the application exists, as the share
// group of every context is fixed when the application starts.
TEST_F(Startup, EveryGlContextIsOfOneShareGroupAndTheWindowsFormat)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
    QSurfaceFormat::setDefaultFormat(QSurfaceFormat());
    static bool shared = false;
    static int depth = 0;
    shared = false;
    depth = 0;
    vandrelBeforeEventLoop = [](PyxInterface* window) {
        shared = QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
        depth = QSurfaceFormat::defaultFormat().depthBufferSize();
        closeRepeatedly(window);
    };
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    EXPECT_TRUE(shared);
    EXPECT_EQ(depth, 24);
}

#include "ProgramSeams.h"

// Every seam linked into the program is filled by its start-up, except the
// few it leaves empty on purpose.
namespace {
std::vector<std::pair<std::string, std::string>> programOptionalSeams()
{
    std::vector<std::pair<std::string, std::string>> optional = optionalProgramSeams();
    optional.insert(optional.end(), unfilledProgramSeams().begin(), unfilledProgramSeams().end());
    return optional;
}
}  // namespace

TEST_F(Startup, FillsEverySeam)
{
    static std::vector<std::string> unfilled, stale;
    static std::size_t listed = 0;
    vandrelBeforeEventLoop = [](PyxInterface* window) {
        listed = listedSeams().size();
        unfilled = unfilledSeams(programOptionalSeams());
        stale = staleOptionalSeams(programOptionalSeams());
        closeRepeatedly(window);
    };
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    EXPECT_GT(listed, 100u);
    std::string list;
    for (const std::string& name : unfilled)
        list += "\n  " + name;
    EXPECT_TRUE(unfilled.empty()) << "not filled at start-up:" << list;
    // A slot declared optional or not built yet is one that exists and is
    // still empty: once filled it leaves the list.
    EXPECT_EQ(stale, std::vector<std::string>{});
}

// A seam declared in the program that its start-up leaves empty is told.
TEST_F(Startup, TellsASeamNobodyFills)
{
    static std::vector<std::string> unfilled;
    Seam<int (*)(const char*)> neverFilled("startupTest.neverFilled");
    vandrelBeforeEventLoop = [](PyxInterface* window) {
        unfilled = unfilledSeams(programOptionalSeams());
        closeRepeatedly(window);
    };
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    EXPECT_NE(std::find(unfilled.begin(), unfilled.end(), "startupTest.neverFilled"), unfilled.end());
}

// A slot still empty that a window calls is named in the run log once.
TEST_F(Startup, AnEmptySeamCalledIsToldInTheRunLog)
{
    vandrelBeforeEventLoop = [](PyxInterface* window) {
        // A slot left empty, as a program without that part would leave it.
        const auto rebuild = threeDrawClass_c::optionHooks().rebuildProjection;
        threeDrawClass_c::optionHooks().rebuildProjection = nullptr;
        {
            threeDrawMulti_c model(true);
            // The options' clipping planes changed: the projection is rebuilt.
            model.controlContentsChanged(1);
            model.controlContentsChanged(1);
        }
        threeDrawClass_c::optionHooks().rebuildProjection = rebuild;
        closeRepeatedly(window);
    };
    closesLeft = 1;
    EXPECT_EQ(run(), -1);
    const std::string log = runLogText();
    const std::string line =
        "Not installed in this program: threeDrawClass_c::optionHooks.rebuildProjection (the call does nothing)\n";
    const std::size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "told once";
}
