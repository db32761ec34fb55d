/*
 * Commands leave the window through the global pyxFnc, which points at the recorder. The recorder
 * notes them, passes file operations, file choices and option queries on to the real command
 * object, and answers the rest itself. Message boxes, dialogs and links end in free functions that
 * store what they were asked in globals, which SetUp empties for each test. The window uses the
 * recorder and the recorder refers to the real object, so they are built in the order real object,
 * recorder, window and taken down in reverse.
 */
#pragma once
// A main window over a command object that records every command it gets and
// answers option items from a real options object in a temporary HOME.
// Message boxes, file dialogs and the URL opener are answered by the test.

#include "ModelWindowEntries.h"
#include "PyxCommandObject.h"
#include "PyxInterface.h"
#include "modeller/options/MissingFilePrompt.h"

#include <BrowserEntries.h>
#include <DebugFlags.h>
#include <GlobalVariables.h>
#include <HelpManual.h>
#include <MainWindowServices.h>
#include <MessageBox.h>
#include <ProcessFlags.h>
#include <RunLog.h>

#include <SplashScreen.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// A process can hold one QApplication, so it is made on the first call and kept until the program
// ends. Its arguments are static because Qt keeps referring to them for the life of the
// application.
inline QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// One recorded call. `name` is filled by fileSelect and openModelWindow and empty otherwise. The
// codes are 0 for calls that have none.
struct Command {
    std::string handler;
    int codeB, codeC, codeD;
    std::string name;
};

// Holds the real object by reference and so must be destroyed before it.
class RecordingCommandObject : public PyxFunctionality {
public:
    explicit RecordingCommandObject(PyxCommandObject& real) : real_(real) {}
    std::vector<Command> calls;
    // The result handed back for recorded commands. Any value but 0 also keeps setFileOperation
    // and fileSelect from reaching the real object.
    int answer = 0;

// Expanded once per entry of the included list, so each handler there gets an override that
// records its own name. A handler added to the list is recorded without a change here.
#define PYX_HANDLER(name)                                               \
    int name(unionType value, int codeB, int codeC, int codeD) override \
    {                                                                   \
        calls.push_back({#name, codeB, codeC, codeD, {}});              \
        if (std::string_view(#name) == "setFileOperation" && !answer)   \
            return real_.setFileOperation(value, codeB, codeC, codeD);  \
        return answer;                                                  \
    }
#include "PyxHandlers.def"
#undef PYX_HANDLER

    int fileSelect(std::string first, std::string fileName) override
    {
        // Recorded before anything else happens, so the callback below already finds the call in
        // the list.
        calls.push_back({"fileSelect", 0, 0, 0, fileName});
        if (onFileSelect)
            onFileSelect(fileName);
        return answer ? answer : real_.fileSelect(first, fileName);
    }
    int addNewModel() override { return record("addNewModel"); }
    int exportModelReport() override { return record("exportModelReport"); }
    int exportTargetReport() override { return record("exportTargetReport"); }
    int openModelWindow(const std::string& path) override
    {
        calls.push_back({"openModelWindow", 0, 0, 0, path});
        return answer;
    }
    // Passed on without being recorded, or option queries would upset the tests that count
    // commands.
    int getGlobalVariable(unionType* out, int item, int c, int d) override
    {
        return real_.getGlobalVariable(out, item, c, d);
    }
    std::function<void(const std::string&)> onFileSelect;

private:
    int record(const char* name)
    {
        calls.push_back({name, 0, 0, 0, {}});
        return answer;
    }
    PyxCommandObject& real_;
};

// Answers every message box with `messageAnswer`, counting them.
inline int messageAnswer = 1;
inline std::vector<std::string> messages;
inline int answerMessage(const char* text, int)
{
    messages.push_back(text);
    return messageAnswer;
}

// Every file dialog: what the test wants chosen, and what it was asked.
inline QStringList dialogAnswer;
inline QString dialogFilterChoice;  // the filter the "user" leaves chosen (empty: keep)
inline std::vector<FileDialogRequest> dialogRequests;
inline QStringList answerDialog(FileDialogRequest& request)
{
    // Copied before the filter is changed, so the list keeps the request as it was asked. The
    // change itself goes back to the caller through the reference.
    dialogRequests.push_back(request);
    if (!dialogFilterChoice.isEmpty())
        request.selectedFilter = dialogFilterChoice;
    // An empty list stands for a cancelled dialog.
    return dialogAnswer;
}

inline std::vector<QUrl> openedUrls;
inline bool recordUrl(const QUrl& url)
{
    openedUrls.push_back(url);
    // True tells the caller that the link was opened.
    return true;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApplication();
        clearDebugFlags();
        threeDWindowIsActive = false;
        modelActionsEnabled = false;
        messages.clear();
        messageAnswer = 1;
        dialogAnswer.clear();
        dialogFilterChoice.clear();
        dialogRequests.clear();
        openedUrls.clear();
        setMessageBoxEntry(answerMessage);
        setFileDialogEntry(answerDialog);
        setUrlOpenerEntry(recordUrl);
        previousHome_ = qgetenv("HOME");
        // HOME is redirected before the options are read, so that each test starts from its own
        // empty folder and not from the user's settings.
        qputenv("HOME", home_.path().toLocal8Bit());
        logPath_ = home_.path().toStdString() + "/run.log";
        runLog.close();
        // Closing a stream that is not open sets its fail bit, which is cleared before the file is
        // opened again.
        runLog.clear();
        runLog.open(logPath_, std::ios::out | std::ios::trunc);

        auto options = std::make_unique<GlobalVariables>(home_.path().toStdString());
        options->readOptionsFile();
        real = std::make_unique<PyxCommandObject>(std::move(options));
        recorder = std::make_unique<RecordingCommandObject>(*real);
        // Set before the window is built, so that commands sent while it starts have a receiver.
        pyxFnc = recorder.get();
        // The two seams of the program's wiring that the main window's own
        // actions and browser need.
        installBrowserEntryHooks();
        installModelWindowHooks();
        // The reports' and exports' filtered save dialog.
        installFilteredSaveDialog();
        window = std::make_unique<PyxInterface>();
        window->closeConfirmed = [] {};
        window->show();
        window->placeDocksAtStart();
        QApplication::processEvents();
        // Drops what start-up sent, so the tests count from zero.
        recorder->calls.clear();
        clearLog();
        // The "user" clicks an about screen away as soon as it is up.
        aboutPollMilliseconds = 1;
        aboutClicker_.setInterval(5);
        QObject::connect(&aboutClicker_, &QTimer::timeout, [this] {
            // Looks the window and its about screen up afresh on each tick, since either may be
            // missing at that moment.
            if (WZSplashScreen* about = window ? window->aboutScreen() : nullptr; about && autoDismissAbout) {
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(about, &press);
            }
        });
        aboutClicker_.start();
    }
    void TearDown() override
    {
        aboutClicker_.stop();
        // The window goes first, while pyxFnc and the recorder are still there for anything it
        // sends as it closes.
        window.reset();
        pyxFnc = nullptr;
        recorder.reset();
        real.reset();
        runLog.close();
        setMessageBoxEntry(nullptr);
        setFileDialogEntry(nullptr);
        setUrlOpenerEntry(nullptr);
        clearDebugFlags();
        qputenv("HOME", previousHome_);
    }
    std::string log()
    {
        // The stream is buffered, so it is flushed before the file is read through a second one.
        runLog.flush();
        std::ifstream in(logPath_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    void clearLog()
    {
        runLog.close();
        runLog.clear();
        runLog.open(logPath_, std::ios::out | std::ios::trunc);
    }
    QAction* action(const char* name) const { return window->actionNamed(QString::fromLatin1(name)); }
    std::vector<std::string> handlers() const
    {
        std::vector<std::string> names;
        for (const Command& c : recorder->calls)
            names.push_back(c.handler);
        return names;
    }

    // The folder is deleted together with the fixture object, which is new for each test.
    QTemporaryDir home_;
    QTimer aboutClicker_;
    // A test that wants the about screen to stay up sets this to false.
    bool autoDismissAbout = true;
    QByteArray previousHome_;
    std::string logPath_;
    // These three are declared in the order in which they depend on each other, so even without
    // TearDown the window would be destroyed first.
    std::unique_ptr<PyxCommandObject> real;
    std::unique_ptr<RecordingCommandObject> recorder;
    std::unique_ptr<PyxInterface> window;
};
