// Automatic back-up copies of a model window, their suspension around drops
// and registrations, and what undo and redo do besides rolling the kernel.

#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/model/ImageNode.h"
#include "modeller/model/ModelItems.h"
#include "modeller/model/tests/window/ModelTreeFixture.h"
#include "modeller/shell/CommandLineSwitches.h"
#include "modeller/shell/ListEntityHooks.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/solids/KernelCalls.h"

#include "core/NativePath.h"
#include "tests/support/FileContents.h"
#include "kernel/History.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Gives the tests one window with a saved model, plant.sat, in a temporary folder and a back-up
// size of 2. The windows do not own their settings: they reach the shared options and the status
// text through globals set in SetUp, so a test changes their behaviour by writing to options and
// sees the results as files, status text and recorded messages. Back-ups are not started directly
// as a rule; they follow from noteHistoryState once enough operations have been counted.
class WindowBackup : public ModelTreeTest {
public:
    // The order matters: the commands object takes a raw pointer to the options, and both globals
    // must be in place before the window notes a state or saves. The state noted here counts as
    // one operation and the save does not clear it, so with a size of 2 the first operation of a
    // test already brings a back-up.
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        testApplication();
        ASSERT_TRUE(folder.isValid());
        options = std::make_unique<GlobalVariables>(folder.path().toStdString());
        options->defaultBackupSize = 2;
        options->backupDirectory = suitePath(folder.path().toStdString()) + "\\backups";
        ASSERT_TRUE(makeFolders(options->backupDirectory));
        commands = std::make_unique<OptionsCommands>(options.get());
        pyxFnc = commands.get();
        status = std::make_unique<QTextEdit>();
        registerMainWindow(nullptr, nullptr, nullptr, status.get());
        window = std::make_unique<threeDrawMulti_c>(true);
        window->setHistoryLevel(20);
        window->noteHistoryState(1);
        modelPath = suitePath(folder.path().toStdString()) + "\\plant.sat";
        ASSERT_TRUE(window->saveModelFile(modelPath));
    }
    // The window goes first, while the options and the status text still exist: closing a
    // suspended window writes the back-up size back to the options. The globals are cleared as
    // well, so nothing points to freed objects in the next test. A test that has already closed
    // its window can still pass through here, as a second reset does nothing.
    void TearDown() override
    {
        window.reset();
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        status.reset();
        pyxFnc = nullptr;
        commands.reset();
        options.reset();
        connectivityReportSwitch = false;
        ModelTreeTest::TearDown();
    }
    // One operation is one more child of the root and one noted state, so viewpoints() grows by
    // one and one undo takes it back. A back-up that falls due is written before this returns.
    void operation(const char* name)
    {
        addViewpoint(*window, name);
        window->noteHistoryState(1);
    }
    int viewpoints() const { return window->getRootNode()->getChildCount(); }
    std::string statusText() const { return status->toPlainText().toStdString(); }
    int backupFiles() const { return static_cast<int>(folderEntries(options->backupDirectory).size()); }
    // Static because the callback below is a plain function without a fixture object. The value
    // outlives a test, so a test that uses the callback sets it first.
    static inline int structureAnswer = 1;
    // Records the message like the ordinary list of messages, but lets the test choose the reply
    // to kind 5, the question about faulty entities. Other kinds get 1.
    static int answerStructureQuestion(const char* text, int kind)
    {
        messages().emplace_back(text, kind);
        return kind == 5 ? structureAnswer : 1;
    }

    // Declared first and so destroyed last: the temporary folder is removed after everything that
    // may still write to it.
    QTemporaryDir folder;
    std::unique_ptr<GlobalVariables> options;
    std::unique_ptr<OptionsCommands> commands;
    std::unique_ptr<QTextEdit> status;
    std::unique_ptr<threeDrawMulti_c> window;
    std::string modelPath;
};

TEST_F(WindowBackup, EveryBackupSizeOperationsTheModelIsCopiedInTurnToTwoFiles)
{
    // Asking for the next path does not move on to the other file; writing a copy does. That is
    // why the path can be read before the operation that fills it.
    const std::string first = window->nextBackupPath();
    ASSERT_FALSE(first.empty());
    // "plant.sat.bak1" has 14 characters: the first 10 of them are checked here, which leaves
    // "bak" and the digit.
    EXPECT_EQ(first.substr(first.size() - 14, 10), "plant.sat.");
    const std::string savedFile = fileContents(modelPath);
    ASSERT_EQ(window->getOperationsSinceBackup(), 1);  // the loaded state
    operation("Aaaa");
    ASSERT_TRUE(fileExists(first));
    EXPECT_EQ(window->getOperationsSinceBackup(), 0);
    EXPECT_NE(statusText().find("Pyx Plastor is creating a backup of model : " + nativePath(first)), std::string::npos);
    EXPECT_NE(statusText().find("Back-up complete."), std::string::npos);
    // The copy is the model as it is now; the model's own file, name and
    // modified mark stay.
    EXPECT_NE(fileContents(first).find("Aaaa"), std::string::npos);
    EXPECT_EQ(fileContents(modelPath), savedFile);
    EXPECT_EQ(window->getFileName(), modelPath);
    EXPECT_TRUE(window->isModified());

    const std::string second = window->nextBackupPath();
    EXPECT_NE(second, first);
    // The two names differ in their last character alone, the digit that takes turns.
    EXPECT_EQ(first.substr(0, first.size() - 1), second.substr(0, second.size() - 1));
    // The count is 0 after the first copy, so B makes it 1 and writes nothing; C makes it 2 and
    // fills the second file. D and Eeee repeat this, and the turn is back at the first file.
    operation("B");
    EXPECT_FALSE(fileExists(second));
    operation("C");
    EXPECT_TRUE(fileExists(second));
    EXPECT_EQ(window->nextBackupPath(), first);
    operation("D");
    operation("Eeee");
    EXPECT_NE(fileContents(first).find("Eeee"), std::string::npos);
    EXPECT_EQ(backupFiles(), 2);  // the first copy replaced, no temporaries left
    EXPECT_TRUE(messages().empty());
}

TEST_F(WindowBackup, ARelativeBackUpFolderIsTakenFromTheModelsFolderNotTheWorkingFolder)
{
    // The program runs in another folder than the model's.
    QTemporaryDir working;
    ASSERT_TRUE(working.isValid());
    const QString startFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    // Puts the working folder back even when an ASSERT leaves the test early. It is declared after
    // the temporary folder and so runs before that folder is deleted; the process is then no
    // longer inside it.
    struct Back {
        QString folder;
        ~Back() { QDir::setCurrent(folder); }
    } back{startFolder};

    const std::string modelFolder = suitePath(folder.path().toStdString());
    struct Case {
        std::string backupDirectory;
        std::string expectedFolder;
    };
    // Empty, "." and both spellings of "./" mean the model's own folder; a relative name is added
    // to it, and a full path is taken as it stands. Either kind of slash is accepted and a slash
    // at the end makes no difference.
    const Case cases[] = {
        {".\\", modelFolder},
        {"", modelFolder},
        {".", modelFolder},
        {"./", modelFolder},
        {".\\copies", modelFolder + "\\copies"},
        {"copies/", modelFolder + "\\copies"},
        {modelFolder + "\\backups", modelFolder + "\\backups"},
        {nativePath(modelFolder) + "/backups/", modelFolder + "\\backups"},
    };
    // With a size of 1 each operation is backed up, so a single one per case is enough.
    options->defaultBackupSize = 1;
    ASSERT_TRUE(makeFolders(modelFolder + "\\copies"));
    for (const Case& c : cases) {
        SCOPED_TRACE("back-up folder \"" + c.backupDirectory + "\"");
        options->backupDirectory = c.backupDirectory;
        const std::string expected = c.expectedFolder + "\\plant.sat.bak";
        const std::string next = window->nextBackupPath();
        // The digit is left out of the comparison, because it takes turns from case to case.
        ASSERT_EQ(next.substr(0, next.size() - 1), expected);
        // Cleared so that the text found below comes from this case and not from an earlier one.
        status->clear();
        operation("A");
        EXPECT_TRUE(fileExists(next));
        // The status line names the copy as this system writes paths.
        EXPECT_NE(statusText().find("Pyx Plastor is creating a backup of model : " + nativePath(next)),
                  std::string::npos)
            << statusText();
        EXPECT_EQ(statusText().find('\\'), std::string::npos) << statusText();
    }
    // Had a relative folder been resolved against the working folder, a copy would have turned up
    // here.
    EXPECT_TRUE(folderEntries(suitePath(working.path().toStdString())).empty());
    EXPECT_TRUE(messages().empty());
}

TEST_F(WindowBackup, UndoAfterABackupUndoesTheLastOperation)
{
    const int start = viewpoints();
    operation("A");
    operation("B");
    operation("C");
    // The state from SetUp and A make the first copy, B and C the second. The last copy is thus
    // written right after C, and the undo must still take back C and not something the copy did.
    ASSERT_EQ(backupFiles(), 2);
    EXPECT_LT(window->undo(), 0);
    EXPECT_EQ(viewpoints(), start + 2);
    EXPECT_GT(window->redo(), 0);
    EXPECT_EQ(viewpoints(), start + 3);
}

TEST_F(WindowBackup, WhatABackupChangesInTheKernelIsNoUndoStepOfItsOwn)
{
    // The copy stores scan nodes by their file names: collecting them cuts
    // the folders off their kernel names.
    RotVkNode* viewpoint = addViewpoint(*window, "V");
    auto* scan = new ImageNode(window.get(), viewpoint, "ImageNode");
    scan->setName("C:\\scans\\s01.wzc");
    // The viewpoint and its scan are not noted yet, so the count without the new viewpoint is what
    // one undo has to restore.
    const int before = viewpoints() - 1;
    window->noteHistoryState(1);  // the second operation: backed up
    ASSERT_EQ(backupFiles(), 1);
    EXPECT_LT(window->undo(), 0);
    EXPECT_EQ(viewpoints(), before);
}

TEST_F(WindowBackup, AnOperationThatChangesNothingAfterASaveOrABackupIsNoUndoStep)
{
    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "after a back-up" : "after a save");
        // Size 0 turns back-ups off, so the first round writes through the save alone; size 1
        // makes the second round write a copy as soon as the state is noted.
        options->defaultBackupSize = backup ? 1 : 0;
        const int start = viewpoints();
        // Writing the model cuts the folders off the scans' kernel names.
        RotVkNode* viewpoint = addViewpoint(*window, backup ? "Backed up" : "Saved");
        auto* scan = new ImageNode(window.get(), viewpoint, "ImageNode");
        scan->setName("C:\\scans\\s01.wzc");
        window->noteHistoryState(1);
        if (!backup) {
            ASSERT_TRUE(window->saveModelFile(modelPath));
            // The file names the scan by its file; the model keeps its name.
            EXPECT_EQ(fileContents(modelPath).find("scans"), std::string::npos);
            EXPECT_NE(fileContents(modelPath).find("s01.wzc"), std::string::npos);
        }
        ASSERT_NE(scan->getAcisNode(), nullptr);
        // The kernel node has its full name again after the writing. If the shortened name stayed,
        // the next noted state would hold a change and become an undo step without an operation
        // behind it.
        EXPECT_STREQ(scan->getAcisNode()->getName(), "C:\\scans\\s01.wzc");
        // Turned off so that the empty operation below does not itself start another copy.
        options->defaultBackupSize = 0;
        const int states = window->getNamedStateCount();
        window->noteHistoryState(1);  // an operation that changed nothing in the model
        EXPECT_EQ(window->getNamedStateCount(), states);
        // One undo takes back the last operation that changed something.
        EXPECT_LT(window->undo(), 0);
        EXPECT_EQ(viewpoints(), start);
    }
}

TEST_F(WindowBackup, ASaveAsksAboutEntitiesThatFailTheirCheckABackupDoesNot)
{
    setMessageCallback(answerStructureQuestion);
    auto* broken = new TestObject("broken");  // its check always fails
    addViewpoint(*window, "V")->addObject(broken, nullptr, 1);
    const std::string before = fileContents(modelPath);
    structureAnswer = 0;
    EXPECT_FALSE(window->saveModelFile(modelPath));
    // A refused save returns false with status 38 and leaves the old file untouched; an accepted
    // one further down returns true with status 8.
    EXPECT_EQ(window->getLastSaveStatus(), 38);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].first,
              "1 entities have been found with errors. They will not be saved.\n Do you wish to continue with the save?");
    EXPECT_EQ(messages()[0].second, 5);
    EXPECT_EQ(fileContents(modelPath), before);
    EXPECT_EQ(broken->bodyChecks, 1);

    // The second counted state after the one in SetUp, so a copy falls due although the broken
    // object is in the model. The number of messages staying at 1 shows that nobody was asked.
    window->noteHistoryState(1);  // backed up without a question
    EXPECT_EQ(backupFiles(), 1);
    EXPECT_EQ(messages().size(), 1u);

    structureAnswer = 1;
    EXPECT_TRUE(window->saveModelFile(modelPath));
    EXPECT_EQ(window->getLastSaveStatus(), 8);
    EXPECT_NE(fileContents(modelPath), before);
}

TEST_F(WindowBackup, WhatIsNotBackedUpAndWhatFails)
{
    // A model without a file of its own has nothing to copy and says nothing.
    threeDrawMulti_c fresh(true);
    fresh.setHistoryLevel(20);
    fresh.noteHistoryState(1);
    EXPECT_TRUE(fresh.nextBackupPath().empty());
    // Status 8 is also what a written copy returns, so it does not tell whether a file was made.
    EXPECT_EQ(fresh.backupModel(), 8);
    // With the state noted above these are four, well past the size of 2; the missing file path is
    // what stops the copies, not the count.
    for (const char* name : {"A", "B", "C"}) {
        addViewpoint(fresh, name);
        fresh.noteHistoryState(1);
    }
    EXPECT_EQ(backupFiles(), 0);
    EXPECT_EQ(statusText(), "");

    // Back-ups off.
    options->defaultBackupSize = 0;
    for (const char* name : {"A", "B", "C"}) operation(name);
    EXPECT_EQ(backupFiles(), 0);

    // A folder that cannot be written: the warning, and no file anywhere.
    options->defaultBackupSize = 1;
    // This folder is not created beforehand, and the back-up does not create it either, as the
    // last check shows.
    options->backupDirectory = suitePath(folder.path().toStdString()) + "\\missing";
    operation("D");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].first,
              "Back-up unsuccessful!\nPlease check your back-up settings ('Global Options - History Page').");
    EXPECT_EQ(messages()[0].second, 7);
    EXPECT_FALSE(pathExists(options->backupDirectory));
}

// The size is one value shared by both windows. The first window finds 2 and sets it to 0; the
// second finds 0. If each simply put back what it had found, the second one ending last would
// leave 0 and back-ups would stay off. So the size has to stay 0 until the last suspension ends,
// and then become 2 again, whether that window resumes or closes.
TEST_F(WindowBackup, SuspensionsOfTwoWindowsThatOverlapGiveTheSizeBack)
{
    struct Case {
        const char* name;
        bool otherEndsFirst;
        bool otherCloses;
    };
    const Case cases[] = {{"the first ends first", false, false},
                          {"the second ends first", true, false},
                          {"the second closes suspended", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options->defaultBackupSize = 2;
        auto second = std::make_unique<threeDrawMulti_c>(true);
        window->suspendBackups(true);
        second->suspendBackups(true);
        EXPECT_EQ(options->defaultBackupSize, 0);
        if (c.otherCloses) {
            second.reset();
            EXPECT_EQ(options->defaultBackupSize, 0);  // the first still runs
            window->suspendBackups(false);
        } else if (c.otherEndsFirst) {
            second->suspendBackups(false);
            EXPECT_EQ(options->defaultBackupSize, 0);
            window->suspendBackups(false);
        } else {
            window->suspendBackups(false);
            EXPECT_EQ(options->defaultBackupSize, 0);
            second->suspendBackups(false);
        }
        EXPECT_EQ(options->defaultBackupSize, 2);
        EXPECT_FALSE(window->areBackupsSuspended());
    }
}

TEST_F(WindowBackup, SuspendingKeepsTheSizeAndResumingBacksUpOnce)
{
    window->suspendBackups(true);
    // Remembering the size again here would store 0 and lose the 2. Suspensions of one window are
    // not counted either: the single resume below ends both.
    window->suspendBackups(true);  // a second suspension keeps the first size
    EXPECT_EQ(options->defaultBackupSize, 0);
    for (const char* name : {"A", "B", "C"}) operation(name);
    EXPECT_EQ(backupFiles(), 0);
    window->suspendBackups(false);
    EXPECT_EQ(options->defaultBackupSize, 2);
    // Three operations went by without a copy, and the resume makes one for them together.
    EXPECT_EQ(backupFiles(), 1);
    EXPECT_EQ(window->getOperationsSinceBackup(), 0);
    EXPECT_NE(statusText().find("Back-up complete."), std::string::npos);
    window->suspendBackups(false);  // not suspended: nothing
    EXPECT_EQ(backupFiles(), 1);

    options->backupDirectory = suitePath(folder.path().toStdString()) + "\\missing";
    window->suspendBackups(true);
    // No operation was noted since the last copy, yet the resume tries again. Here the failure is
    // told in the status text.
    window->suspendBackups(false);
    EXPECT_NE(statusText().find("Warning: back-up unsuccessful! Please check your back-up settings ('Global Options')."),
              std::string::npos);

    // A window closed while suspended gives the size back.
    window->suspendBackups(true);
    window.reset();
    EXPECT_EQ(options->defaultBackupSize, 2);
}

TEST_F(WindowBackup, ADropOfSeveralObjectsSuspendsTheBackupsOfTheObjectsWindow)
{
    auto* object = new TestObject("pipe");
    RotVkNode* viewpoint = addViewpoint(*window, "V");
    viewpoint->addObject(object, nullptr, 1);
    // The second counted state, so one copy exists before the drop starts. The resume then fills
    // the other, still unused file, and the number of files can show that copy.
    window->noteHistoryState(1);
    installModellingControlHooks();
    ASSERT_NE(listEntityHooks().suspendBackupForDrop, nullptr);
    // The hook is given the object, not the window, and has to find the window through it.
    listEntityHooks().suspendBackupForDrop(object, true);
    EXPECT_TRUE(window->areBackupsSuspended());
    EXPECT_EQ(options->defaultBackupSize, 0);
    const int before = backupFiles();
    listEntityHooks().suspendBackupForDrop(object, false);
    EXPECT_FALSE(window->areBackupsSuspended());
    EXPECT_EQ(options->defaultBackupSize, 2);
    EXPECT_EQ(backupFiles(), before + 1);

    // Nothing remembered: the resume does nothing; a window closed during
    // the drop is forgotten.
    rvkSuspendBackupDuringDrop(nullptr, 1);
    rvkSuspendBackupDuringDrop(nullptr, 0);
    EXPECT_EQ(backupFiles(), before + 1);
    rvkSuspendBackupDuringDrop(object, 1);
    window.reset();
    // The window is gone by now and has already given the size back, so this resume must neither
    // reach for it nor change the size.
    rvkSuspendBackupDuringDrop(nullptr, 0);
    EXPECT_EQ(options->defaultBackupSize, 2);
    // The hooks are global; without this they would remain installed for the tests that follow.
    listEntityHooks() = ListEntityHooks();
}

// ---------------------------------------------------------------- undo and redo

class WindowRolls : public ModelTreeTest {
public:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        window = std::make_unique<threeDrawMulti_c>(true);
        window->setHistoryLevel(20);
        window->noteHistoryState(1);
    }
    void TearDown() override
    {
        window.reset();
        // One test turns this global switch on; left on, it would make later rolls report
        // branches.
        connectivityReportSwitch = false;
        ModelTreeTest::TearDown();
    }
    int viewpoints() const { return window->getRootNode()->getChildCount(); }
    std::unique_ptr<threeDrawMulti_c> window;
};

TEST_F(WindowRolls, RedoStatesGoOnlyWithTheNextChangeNoted)
{
    const int start = viewpoints();
    addViewpoint(*window, "A");
    window->noteHistoryState(1);
    window->undo();
    window->noteHistoryState(0);  // nothing new: redo still there
    EXPECT_TRUE(window->isRedoEnabled());
    addViewpoint(*window, "B");
    window->noteHistoryState(1);
    EXPECT_FALSE(window->isRedoEnabled());
    EXPECT_EQ(viewpoints(), start + 1);
    // Children are numbered from 0, so the old count is the index of the newest one. B has taken
    // the place of the undone A.
    EXPECT_STREQ(window->getRootNode()->getChildNode(start)->getName(), "B");
}

TEST_F(WindowRolls, AStateTheTreeCannotFollowStartsTheHistoryAgain)
{
    // A node entity at a level the tree has no nodes for.
    RotVkNode* viewpoint = addViewpoint(*window, "V");
    // Noted on its own so that the undo below takes back the stray node and leaves the viewpoint.
    window->noteHistoryState(1);
    AcisNode* stray = nullptr;
    const double zero[3] = {0, 0, 0};
    // Made directly in the kernel, past the window, so the tree knows nothing of it. Undo merely
    // removes it, which the tree can follow; redo brings back a level 5 node that the tree cannot
    // place, and that is where the failure shows.
    runSolidApi([&](outcome&) {
        stray = new AcisNode(zero, zero, 5, "stray", reinterpret_cast<ENTITY*>(viewpoint->getAcisNode()));
    });
    ASSERT_NE(stray, nullptr);
    window->noteHistoryState(1);
    ASSERT_LT(window->undo(), 0);
    EXPECT_TRUE(messages().empty());
    window->redo();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].first, "History mechanism failed.");
    EXPECT_EQ(messages()[0].second, 4);
    // The history starts from the model as it is: nothing to undo or redo.
    EXPECT_FALSE(window->isUndoEnabled());
    EXPECT_FALSE(window->isRedoEnabled());
    // The same node object as before: the failed redo did not rebuild the viewpoint.
    EXPECT_EQ(window->getRootNode()->getChildNode(viewpoints() - 1), viewpoint);
}

TEST_F(WindowRolls, EveryRollClearsTheObjectsConnectionStatuses)
{
    auto* object = new TestObject("pipe");
    window->getRootNode()->addObject(object, nullptr, 1);
    addViewpoint(*window, "A");
    window->noteHistoryState(1);
    // Undo has to come first, since there is nothing to redo until a state has been undone. The
    // bits are set anew each time so that the second roll has something to clear.
    for (const bool undo : {true, false}) {
        object->setConnectionStatusBits(5);
        undo ? window->undo() : window->redo();
        EXPECT_EQ(object->getConnectionStatus(), 0) << undo;
    }
}

// A pipework group that reports a fault whenever it is asked and counts how often that happens.
class BranchWithFault : public TestObject {
public:
    BranchWithFault() : TestObject("branch", 20, nullptr, EkGROUP) {}
    // Returns a new buffer on each call and keeps no pointer to it. The text needs 24 characters
    // with its closing zero, so 32 are enough.
    char* checkBranchConnectivity() override
    {
        ++checks;
        char* text = new char[32];
        std::strcpy(text, "Branch is not connected");
        return text;
    }
    int checks = 0;
};

// A report needs both the switch and an active group. Two rolls without the switch and one without
// a group leave the count at 0; the redo and the undo after setActiveGroup each ask once, which
// gives 2 checks and 2 messages.
TEST_F(WindowRolls, WithTheConnectivitySwitchUndoAndRedoReportTheActiveBranch)
{
    auto* branch = new BranchWithFault;
    window->getRootNode()->addObject(branch, nullptr, 1);
    addViewpoint(*window, "A");
    window->noteHistoryState(1);

    window->undo();
    window->redo();
    EXPECT_EQ(branch->checks, 0);  // switch off
    connectivityReportSwitch = true;
    window->undo();
    EXPECT_EQ(branch->checks, 0);  // no active pipework group
    window->setActiveGroup(1, branch);
    window->redo();
    window->undo();
    EXPECT_EQ(branch->checks, 2);
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0].first, "Branch is not connected");
    EXPECT_EQ(messages()[0].second, 1);
}

}  // namespace

namespace {

// The resume must tell a copy that was written from one that had nothing to copy, although
// backupModel returns 8 for both. The size comes back in either case.
TEST_F(WindowBackup, TheEndOfASuspensionTellsNoBackUpOfAModelWithoutAFile)
{
    threeDrawMulti_c fresh(true);
    fresh.setHistoryLevel(20);
    fresh.suspendBackups(true);
    addViewpoint(fresh, "A");
    fresh.noteHistoryState(1);
    fresh.suspendBackups(false);
    EXPECT_EQ(statusText().find("Back-up complete."), std::string::npos);
    EXPECT_EQ(backupFiles(), 0);
    EXPECT_EQ(options->defaultBackupSize, 2);

    // With a model file the resume backs up at once and says so.
    window->suspendBackups(true);
    operation("B");
    window->suspendBackups(false);
    EXPECT_NE(statusText().find("Back-up complete."), std::string::npos);
    EXPECT_EQ(backupFiles(), 1);
}

// Calls backupModel directly, so neither the size nor the count of operations plays a part. The
// ending keeps its upper case in the copy's name, and after the second file the turn returns to
// the first.
TEST_F(WindowBackup, AnUpperCaseSatNameIsBackedUpInTurnAsBak1AndBak2)
{
    threeDrawMulti_c plant(true);
    plant.setHistoryLevel(20);
    const std::string path = suitePath(folder.path().toStdString()) + "\\plant.SAT";
    ASSERT_TRUE(plant.saveModelFile(path));
    const std::string first = plant.nextBackupPath();
    EXPECT_EQ(first.substr(first.size() - 14), "plant.SAT.bak1");
    EXPECT_EQ(plant.backupModel(), 8);
    const std::string second = plant.nextBackupPath();
    EXPECT_EQ(second.substr(second.size() - 14), "plant.SAT.bak2");
    EXPECT_EQ(plant.backupModel(), 8);
    EXPECT_TRUE(fileExists(first));
    EXPECT_TRUE(fileExists(second));
    EXPECT_EQ(plant.nextBackupPath(), first);
    // The back-up leaves the model's file, name and mark alone.
    EXPECT_EQ(plant.getFileName(), path);
    EXPECT_FALSE(plant.isModified());
}

}  // namespace
