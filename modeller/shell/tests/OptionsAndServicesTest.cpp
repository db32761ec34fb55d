/*
 * Checks the options file, the status field, colours, task toolbars, menus built from action
 * groups and file dialogs, using real Qt widgets. The WithOptions fixture puts an options object,
 * backed by a temporary home folder, behind the global pyxFnc, which is how the status field and
 * the task toolbars find their settings. The dialog tests install an entry that records each
 * request and returns a prepared answer, so no window waits for a user. Windows and dialog entries
 * are registered globally by pointer, so the tests withdraw or restore them afterwards.
 */
#include "ActionLists.h"
#include "ExtendedActions.h"
#include "GlobalVariables.h"
#include "MainWindowWidgets.h"
#include "PyxFunctionality.h"
#include "RecordingCommands.h"
#include "ShellToolkit.h"
#include "TaskToolbars.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// The arguments are static because QApplication refers to them for as long as it lives, and the
// object is kept until the process ends.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A command object whose option item 2 is a real options object in a temporary HOME.
class WithOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        // Starting from an empty home leaves an options file of defaults on disk, which fileText()
        // can then read.
        options = std::make_unique<GlobalVariables>(home.path().toStdString());
        options->readOptionsFile();
        commands.item = unionType(static_cast<void*>(options.get()));
        pyxFnc = &commands;
    }
    // The fixture's members are destroyed after this, so the globals must let go of them first.
    void TearDown() override
    {
        pyxFnc = nullptr;
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
    }
    // Reads the file on disk and not the object in memory, so it shows what was really saved.
    std::string fileText() const
    {
        QFile file(QString::fromStdString(options->optionsFilePath()));
        file.open(QIODevice::ReadOnly);
        return file.readAll().toStdString();
    }
    // Members are destroyed in reverse order: the command object goes before the options it points
    // to, and the folder goes last.
    QTemporaryDir home;
    std::unique_ptr<GlobalVariables> options;
    RecordingCommands commands;
};

TEST_F(WithOptions, OptionsFileIsWrittenWholeAndReadBack)
{
    const std::string first = fileText();
    // With a start position of 0, rfind can match only at the very beginning, so this is a
    // starts-with test.
    EXPECT_EQ(first.rfind("<!DOCTYPE pyxOptions>", 0), 0u);
    EXPECT_NE(first.find("<savedBy>3.5e+06</savedBy>"), std::string::npos);
    EXPECT_NE(first.find("<ext>sat</ext>"), std::string::npos);
    // An option the program does not know must survive the round trip.
    options->setOption("Miscellaneous", "Unknown", "kept");
    options->fileKind("Model")->extensions = "sat";
    ASSERT_TRUE(options->saveOptionsFile(1));
    // Only the options file is left: the temporary one was renamed over it.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{".pyxXmlOptions"});

    // A second object on the same home has only the file to go by, so values held in the first
    // one's memory cannot make these checks pass.
    GlobalVariables again(home.path().toStdString());
    ASSERT_TRUE(again.readOptionsFile());
    EXPECT_EQ(again.getOption("Miscellaneous", "Unknown"), "kept");
    // Saving renews this stamp: the defaults carry 3.5e+06, the saved file 3.96e+06.
    EXPECT_EQ(again.getOption("Miscellaneous", "savedBy"), "3.96e+06");
    EXPECT_EQ(again.fileKind("Survey")->extensions, "crd K idx");
    EXPECT_EQ(again.LastActiveDiscipline, "Pipework");
}

TEST_F(WithOptions, UnwritableOptionsFileLeavesTheOldOne)
{
    const std::string before = fileText();
    // Without write permission on the folder no temporary file can be made beside the options file
    // or renamed over it.
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::ExeOwner);
    options->setOption("Miscellaneous", "LastActiveDiscipline", "Structure");
    const bool saved = options->saveOptionsFile(0);
    // Restored before the skip or any check, because the temporary folder can be removed only
    // while it is writable.
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A privileged user such as root can write regardless of the mode, so the case cannot be
    // produced there.
    if (saved)
        GTEST_SKIP() << "directory permissions are not enforced for this user";
    EXPECT_EQ(fileText(), before);
}

TEST_F(WithOptions, MalformedOptionsFileIsKeptAsideAndTheDefaultsUsed)
{
    QFile file(QString::fromStdString(options->optionsFilePath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Breaks off inside an attribute value, so the text cannot be parsed as XML.
    file.write("<pyxOptions><tab name=\"Misc");
    file.close();
    GlobalVariables again(home.path().toStdString());
    // The error is known before readOptionsFile() is called, so the constructor already reads the
    // file.
    EXPECT_FALSE(again.readError().empty());
    ASSERT_FALSE(again.keptAsideAs().empty());
    // This read succeeds because the bad file has been moved away and a file of defaults stands in
    // its place.
    EXPECT_TRUE(again.readOptionsFile());
    EXPECT_EQ(again.LastActiveDiscipline, "Pipework");
    EXPECT_NE(fileText().find("<LastActiveDiscipline>Pipework</LastActiveDiscipline>"), std::string::npos);
    // The user's text survives under the other name.
    QFile kept(QString::fromStdString(again.keptAsideAs()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("<pyxOptions><tab name=\"Misc"));
}

TEST_F(WithOptions, StatusFieldKeepsFourMessagesAndShowsPlainTextAsWritten)
{
    QTextEdit field;
    QWidget window;
    registerMainWindow(&window, nullptr, nullptr, &field);
    for (int i = 1; i <= 6; ++i)
        showStatusMessage(("message " + std::to_string(i)).c_str());
    // Six messages into a field that holds four drop the oldest two, so message 3 comes first.
    ASSERT_EQ(field.document()->blockCount(), 4);
    EXPECT_EQ(field.document()->firstBlock().text(), "message 3");
    EXPECT_EQ(field.document()->lastBlock().text(), "message 6");

    // A text that merely contains "qt", or markup characters, is not markup.
    showStatusMessage("Saved C:\\qt\\<plant>.sat & done");
    EXPECT_EQ(field.document()->lastBlock().text(), "Saved C:\\qt\\<plant>.sat & done");
    // Text enclosed in qt tags is taken as rich text, so the tags vanish and the words remain.
    showStatusMessage("<qt><b>bold</b> text</qt>");
    EXPECT_EQ(field.document()->lastBlock().text(), "bold text");
    showStatusMessageColoured("red text", "red");
    EXPECT_EQ(field.textColor(), QColor(Qt::red));
    EXPECT_EQ(field.document()->defaultFont().pointSize(), options->StatusAreaFontSize);
}

TEST(NamedColours, EveryNumberGivesAValidColour)
{
    // Valid numbers run from 0 to 34. The ones just outside on either side give black instead of
    // an invalid colour.
    EXPECT_EQ(colourByIndex(-1), QColor(Qt::black));
    EXPECT_EQ(colourByIndex(35), QColor(Qt::black));
    EXPECT_EQ(colourByIndex(34), QColor(Qt::red));
    EXPECT_EQ(colourByIndex(0), QColor(Qt::white));
    for (int n = 0; n <= 34; ++n)
        EXPECT_TRUE(colourByIndex(n).isValid()) << n;
    // Names no table knows get a fixed colour of their own.
    EXPECT_EQ(colourByIndex(9), colourByName("LightRed"));
    // Black is also the answer for an unknown name, so a colour other than black shows that these
    // two names were resolved.
    EXPECT_NE(colourByIndex(9), QColor(Qt::black));
    EXPECT_NE(colourByIndex(29), QColor(Qt::black));
    // 60 per cent of 255 is 153.
    EXPECT_EQ(colourByName("grey60"), QColor(153, 153, 153));
    EXPECT_EQ(colourByName("no such colour"), QColor(Qt::black));
}

TEST_F(WithOptions, SwitchingTaskShowsItsToolbarsAndStoresTheName)
{
    QMainWindow window;
    auto* pipes = window.addToolBar("pipes");
    auto* steel = window.addToolBar("steel");
    auto* misc = window.addToolBar("misc");
    // A toolbar counts as visible only while its window is shown; without this the checks for
    // visible toolbars would fail.
    window.show();
    TaskToolbars tasks;
    tasks.addTask("Pipework", {pipes, misc});
    tasks.addTask("Structure", {steel});
    std::string told;
    tasks.taskChanged = [&](const std::string& task) { told = task; };

    tasks.setCurrentTask("Structure");
    EXPECT_FALSE(pipes->isVisible());
    EXPECT_FALSE(misc->isVisible());
    EXPECT_TRUE(steel->isVisible());
    EXPECT_EQ(told, "Structure");
    // Switching also saves the options file at once, with no separate call.
    EXPECT_NE(fileText().find("<LastActiveDiscipline>Structure</LastActiveDiscipline>"), std::string::npos);

    // This task was never added, so it has no toolbars; the switch still hides those of the task
    // before it.
    tasks.setCurrentTask("Administration");
    EXPECT_FALSE(steel->isVisible());
    EXPECT_FALSE(pipes->isVisible());

    // Changes the stored name behind the toolbars' back. Nothing moves until reapplySavedTask()
    // reads it and makes the switch.
    options->LastActiveDiscipline = "Pipework";
    EXPECT_EQ(tasks.reapplySavedTask(), "Pipework");
    EXPECT_TRUE(pipes->isVisible());
    EXPECT_TRUE(misc->isVisible());
    EXPECT_EQ(tasks.currentTask(), "Pipework");
}

// Flattens a menu into one string for comparison: entries are joined by a bar, a separator is
// three dashes and a submenu has a leading arrow. Submenus are not entered, so Inner does not
// appear in the result.
std::string entries(const QMenu& menu)
{
    std::string out;
    for (QAction* a : menu.actions()) {
        if (!out.empty())
            out += "|";
        out += a->isSeparator() ? "---" : a->menu() ? ">" + a->text().toStdString()
                                                    : a->text().toStdString();
    }
    return out;
}

TEST(ActionLists, MenusToolbarsAndButtonsFollowTheGroupOrder)
{
    application();
    QMainWindow window;
    auto* top = new QActionGroupExtended(&window, "top", "Top");
    // Giving the group as parent is what adds an action to it, so the order of creation here is
    // the order expected below.
    auto* first = new QAction("First", top);
    auto* separator = new QAction(top);
    // The object name marks this action as a separator; Qt's own separator flag is not set here.
    separator->setObjectName(separatorActionName);
    auto* hidden = new QActionExtended(top, "hidden");
    hidden->setText("Hidden");
    auto* sub = new QActionGroupExtended(top, "sub", "Sub");
    auto* inner = new QActionExtended(sub, "inner");
    inner->setText("Inner");
    auto* second = new QActionExtended(top, "second");
    second->setText("Second");
    // The predicate turns down separators too, yet they still appear below, so the fill functions
    // treat them apart from it.
    const ActionShownPredicate shown = [&](QObject* o) { return o != hidden && !isSeparatorAction(o); };

    QMenu menu;
    fillMenuFromGroup(top, &menu, &window, shown);
    EXPECT_EQ(entries(menu), "First|---|>Sub|Second");

    QToolBar flat;
    // With false the subgroup is left out: First, the separator and Second make three. With true
    // it is included, which makes four.
    fillToolbarFromObject(top, &flat, false, shown);
    ASSERT_EQ(flat.actions().size(), 3);
    EXPECT_EQ(flat.actions()[0], first);
    EXPECT_TRUE(flat.actions()[1]->isSeparator());
    EXPECT_EQ(flat.actions()[2], second);
    QToolBar nested;
    fillToolbarFromObject(top, &nested, true, shown);
    EXPECT_EQ(nested.actions().size(), 4);

    QToolBar buttons;
    fillToolbarWithExtendedButtons(top, &buttons, true, shown);
    // Only extended actions get buttons inside a group.
    EXPECT_EQ(buttons.findChildren<QToolButtonExtended*>().size(), 2);
    ASSERT_NE(second->getToolButton(), nullptr);
    // Disabling the action must carry over to the button that was made for it.
    second->setEnabled(false);
    EXPECT_FALSE(second->getToolButton()->isEnabled());
    hidden->setEnabled(false);  // no button yet: only the action changes
    EXPECT_EQ(hidden->getToolButton(), nullptr);
    EXPECT_FALSE(hidden->isEnabled());
}

}  // namespace

namespace {

// answerDialog is a plain function and cannot capture anything, so the tests exchange data with it
// through these two variables. Each test clears them first, so that nothing is left from the one
// before.
std::vector<FileDialogRequest> asked;
QStringList answer;
QStringList answerDialog(FileDialogRequest& request)
{
    asked.push_back(request);
    return answer;
}

TEST(FileDialogs, CancelledSaveLeavesTheNameAndNamesComeAsFileSystemBytes)
{
    application();
    const auto previous = setFileDialogEntry(answerDialog);
    asked.clear();
    // An empty list stands for a cancelled dialog: the call returns false and must not touch the
    // name.
    answer.clear();
    std::string name = "unchanged";
    EXPECT_FALSE(popupFileDialog(name, "/start", "*.sat", nullptr, "Save Model", false));
    EXPECT_EQ(name, "unchanged");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, FileDialogRequest::SaveFile);
    EXPECT_EQ(asked[0].objectName, "fileBrowser");
    EXPECT_EQ(asked[0].selectedFilter, "*.sat");

    // Accented and Chinese letters, so that a name converted by any route other than the file
    // system's encoding can show up as a difference.
    const QString chosen = QString::fromUtf8("/models/\u00e9t\u00e9 \u4e2d.sat");
    answer = {chosen};
    // The last argument picks the kind of dialog: true opens a file, false above saves one.
    EXPECT_TRUE(popupFileDialog(name, "", "*.sat", nullptr, "Open Model", true));
    EXPECT_EQ(name, QFile::encodeName(chosen).toStdString());
    EXPECT_EQ(asked[1].kind, FileDialogRequest::OpenFile);

    answer = {"/a", "/b"};
    EXPECT_EQ(popupOpenFilesDialog("*", "", nullptr, "Open"), (QStringList{"/a", "/b"}));
    answer = {"/dir"};
    EXPECT_EQ(popupDirectoryDialog("/", nullptr, "Directory"), "/dir");
    EXPECT_EQ(asked.back().objectName, "dirBrowser");
    EXPECT_EQ(asked.back().kind, FileDialogRequest::Directory);
    setFileDialogEntry(previous);
}

TEST(FileDialogs, ABrowseFromADrivesRootStartsInTheHomeFolder)
{
    application();
    const auto previous = setFileDialogEntry(answerDialog);
    asked.clear();
    answer.clear();
    // A drive letter and colon count as a root with a backslash, a slash or nothing after them.
    for (const char* start : {"c:\\", "C:/", "d:"}) {
        FileDialogRequest request;
        request.startIn = start;
        runFileDialog(request);
        EXPECT_EQ(asked.back().startIn, QDir::homePath()) << start;
    }
    // These pass through unchanged: a path with no drive, a relative one, and a folder below a
    // drive's root.
    for (const char* start : {"/data/scans", ".\\", "c:\\models"}) {
        FileDialogRequest request;
        request.startIn = start;
        runFileDialog(request);
        EXPECT_EQ(asked.back().startIn, QString(start)) << start;
    }
    setFileDialogEntry(previous);
}

// Linking the shell is enough for its widgets to show every service.
TEST(ShellWidgets, TheyFillEveryServiceAndTheMainWindowIsTheRegisteredOne)
{
    application();
    for (const SeamMember& slot : shellToolkit().members())
        EXPECT_TRUE(slot.isSet) << slot.name;
    // The setter returns the entry it replaces, which is how the installed one is read here. It is
    // the shell's own only if the earlier tests put back what they replaced.
    EXPECT_EQ(setFileDialogEntry(nullptr), shellToolkit().fileDialog);
    EXPECT_EQ(setMessageBoxEntry(nullptr), shellToolkit().messageBox);

    QWidget window;
    registerMainWindow(&window, nullptr, nullptr, nullptr);
    EXPECT_TRUE(hasMainWindow());
    EXPECT_EQ(getMainWindow(), &window);
    // Registering null takes the window out again before the local is destroyed.
    registerMainWindow(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(hasMainWindow());
}

}  // namespace
