// The main window's import and export slots: the pending operation they
// announce, the browser they open and the names they suggest; the model and
// layer exports at each kernel version; the copy of the run logs.

#include "MainWindowFixture.h"
#include "PyxCommandObject.h"

#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include "core/NativePath.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <filesystem>
#include <fstream>

namespace {

// Adds to the base fixture the clearing of the active 3D window on both sides of a test, and short
// ways to the options, the last dialog and the announced operations.
class ImportExportSlotsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The active window is shared by the whole process. The tests that need one point it at a
        // scan on their own stack, so each test has to begin with none.
        setActiveThreeDrawWindow(nullptr);
    }
    void TearDown() override
    {
        // By now a scan local to the test body is already destroyed, so the pointer is dropped
        // before the main window is taken down.
        setActiveThreeDrawWindow(nullptr);
        MainWindowTest::TearDown();
    }
    // Looks through `real` at each call, so it follows a test that puts a new command object
    // there. A reference kept from before such a swap would dangle.
    GlobalVariables& options() { return *real->options(); }
    // Needs at least one recorded request, since back() on an empty vector is undefined. The tests
    // assert the number of requests first.
    const FileDialogRequest& lastDialog() const { return dialogRequests.back(); }
    // The pending operations announced (code B 1) with their file kinds.
    std::vector<int> announcedKinds() const
    {
        std::vector<int> kinds;
        // A versioned export records setFileOperation twice: with code B 1 and the kind, then with
        // code B 2 and the version. Calls (1, 113) and (2, 2, 1) therefore give {113}, and the
        // version's 2 is not taken for a kind.
        for (const Command& c : recorder->calls)
            if (c.handler == "setFileOperation" && c.codeB == 1)
                kinds.push_back(c.codeC);
        return kinds;
    }
    std::string asciiFolder() { return options().fileKind("ASCII")->directory; }
};

// No scan is active, so the base name is empty: "\exports", a separator, nothing, then ".stl".
TEST_F(ImportExportSlotsTest, WithoutAWindowTheStlExportSuggestsTheExtensionAlone)
{
    std::string directory;
    std::vector<std::string> list = {"stl"};
    options().setFileTypeSettings("STL", "\\exports", list);
    window->fileExportStl();
    ASSERT_EQ(dialogRequests.size(), 1u);
    EXPECT_EQ(lastDialog().caption, "Export STL Model");
    EXPECT_EQ(lastDialog().kind, FileDialogRequest::SaveFile);
    EXPECT_EQ(lastDialog().filter, "*.stl");
    EXPECT_EQ(pathFromQString(lastDialog().startIn), "\\exports\\.stl");
    // The dialog answer is empty, which stands for a cancelled dialog. The kind is announced all
    // the same.
    EXPECT_EQ(announcedKinds(), std::vector<int>{110});
}

// The scan gives its base name only. "C:\scans\s1.wzc" loses folder and extension to become "s1",
// which is joined to the directory and extension of the VRML settings.
TEST_F(ImportExportSlotsTest, TheVrmlExportSuggestsTheScansNameWithItsExtension)
{
    threeDrawSingle_c scan;
    scan.setFileName("C:\\scans\\s1.wzc");
    setActiveThreeDrawWindow(&scan);
    std::vector<std::string> list = {"wrl"};
    options().setFileTypeSettings("VRML", "\\vrml", list);
    window->fileExportVrml();
    ASSERT_EQ(dialogRequests.size(), 1u);
    EXPECT_EQ(pathFromQString(lastDialog().startIn), "\\vrml\\s1.wrl");
    // The helper takes the name from the active window too, so it needs the scan that was set
    // above.
    EXPECT_EQ(exportSuggestion("D:", "wrl"), "D:\\s1.wrl");
}

TEST_F(ImportExportSlotsTest, TheFirstExportOfANewKindRegistersItInTheOptionsFile)
{
    std::string directory;
    std::vector<std::string> list;
    // Holds if the kind is unknown or known with an empty list. With an extension already present
    // the test would not reach the registration.
    ASSERT_FALSE(options().getFileTypeSettings("DDP", directory, list) && !list.empty());
    window->fileExportDDP();
    ASSERT_EQ(dialogRequests.size(), 1u);
    EXPECT_EQ(lastDialog().filter, "*.ddp");
    EXPECT_EQ(pathFromQString(lastDialog().startIn), asciiFolder() + "\\.ddp");
    // No operation of its own: nothing stays pending for the chosen name.
    EXPECT_EQ(announcedKinds(), std::vector<int>{14});
    // Written into the options file at once, in the "ASCII" directory.
    GlobalVariables reread(home_.path().toStdString());
    // A second options object over the same HOME sees only what is on disk, so finding the kind
    // here proves that it was saved and not just kept in memory.
    reread.readOptionsFile();
    ASSERT_TRUE(reread.getFileTypeSettings("DDP", directory, list));
    EXPECT_EQ(list, std::vector<std::string>{"ddp"});
    EXPECT_EQ(directory, asciiFolder());
}

TEST_F(ImportExportSlotsTest, AnExportWithoutItsOwnOperationRunsNoEarlierOne)
{
    // Commands bypass the recorder and go straight to the real object, whose pending operation is
    // read below.
    pyxFnc = real.get();
    window->fileExportStl();  // STL export pending, the dialog cancelled
    EXPECT_EQ(real->options()->currentFileReadType, GV_STL_EXPORT);
    // From here the dialog returns a path, so the macro export goes on past the point where the
    // STL export was cancelled.
    dialogAnswer = {QString::fromStdString(home_.path().toStdString() + "/model.mac")};
    window->fileExportMacro();
    EXPECT_EQ(real->options()->currentFileReadType, GV_NOTHING_32);
    // An STL export still pending could have been given this name.
    EXPECT_FALSE(std::filesystem::exists(home_.path().toStdString() + "/model.mac"));
}

TEST_F(ImportExportSlotsTest, AnObjectImportUpgradesTheOlderObjExtension)
{
    std::vector<std::string> list = {"obj"};
    options().setFileTypeSettings("obj", "\\objects", list);
    options().saveOptionsFile(0);
    {
        // The options are loaded again from the file just saved, so the import meets "obj" as a
        // stored setting. The old recorder refers to the object destroyed here, so nothing may be
        // dispatched until pyxFnc points at the new recorder.
        real = std::make_unique<PyxCommandObject>(std::make_unique<GlobalVariables>(home_.path().toStdString()));
        real->options()->readOptionsFile();
        recorder = std::make_unique<RecordingCommandObject>(*real);
        pyxFnc = recorder.get();
    }
    window->fileImportObjectScan();
    ASSERT_EQ(dialogRequests.size(), 1u);
    EXPECT_EQ(lastDialog().filter, "*.pxo");
    EXPECT_EQ(lastDialog().kind, FileDialogRequest::OpenFile);
    EXPECT_EQ(lastDialog().caption, "Import Object");
    // An import starts in the bare directory, with no suggested file name.
    EXPECT_EQ(pathFromQString(lastDialog().startIn), "\\objects");
    EXPECT_EQ(announcedKinds(), std::vector<int>{117});
    std::string directory;
    // The import changed the stored list from "obj" to "pxo" and left the directory as it was.
    ASSERT_TRUE(real->options()->getFileTypeSettings("obj", directory, list));
    EXPECT_EQ(list, std::vector<std::string>{"pxo"});
    EXPECT_EQ(directory, "\\objects");
}

TEST_F(ImportExportSlotsTest, SurveyExtensionsGiveOneFilterEachWhateverTheirSpacing)
{
    for (const char* text : {"crd K idx", "  crd  K   idx "}) {
        // The extensions are one string, split at blanks. Leading, doubled and trailing blanks
        // must not produce empty filters, so both texts give the same three.
        options().fileKind("Survey")->extensions = text;
        // Emptied on each pass, or the second one would count two requests.
        dialogRequests.clear();
        window->fileImportSurvey();
        ASSERT_EQ(dialogRequests.size(), 1u);
        EXPECT_EQ(lastDialog().filter, "*.crd;;*.K;;*.idx") << text;
        EXPECT_EQ(lastDialog().kind, FileDialogRequest::OpenFiles);
    }
}

TEST_F(ImportExportSlotsTest, ModelReportsInTheDatabaseGoThroughTheirCodes)
{
    options().ModelReportsInDatabase = 1;
    window->fileExportModelInfo();
    EXPECT_TRUE(dialogRequests.empty());
    // One call in all, so no file operation is announced on the way to the database.
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].handler, "exportModelReport");

    // The import picks a model of the database and opens it by code 1003.
    recorder->calls.clear();
    PyxInterface::chooseModelFromDatabaseEntry = [](std::string& name) {
        name = "Unit3";
        return 1;
    };
    window->fileImportXml();
    // The hook is a static member and outlives this window, so it is taken out as soon as the
    // import has run.
    PyxInterface::chooseModelFromDatabaseEntry = nullptr;
    EXPECT_TRUE(dialogRequests.empty());
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].handler, "openModelWindow");
    EXPECT_EQ(recorder->calls[0].name, "Unit3");
}

TEST_F(ImportExportSlotsTest, LayerAndModelExportsPassTheirKernelVersions)
{
    // One row per slot: the kind announced first, then the version numbers sent after it.
    struct Case {
        void (PyxInterface::*slot)();
        int kind, major, minor;
    };
    const Case cases[] = {
        {&PyxInterface::fileExportLayerVersion21, 113, 2, 1},
        {&PyxInterface::fileExportLayerVersion17, 113, 1, 7},
        {&PyxInterface::fileExportSatVersion16, 106, 1, 6},
        {&PyxInterface::fileExportSatVersion5, 106, 5, 0},
        {&PyxInterface::fileExportSatCurrentVersion, 106, 6, 0},
        {&PyxInterface::fileExportLayerCurrentVersion, 113, 6, 0},
    };
    for (const Case& c : cases) {
        recorder->calls.clear();
        (window.get()->*c.slot)();
        // The 1.7 layer slot, for example, records (1, 113) and then (2, 1, 7). The dialog is
        // cancelled, so no fileSelect follows.
        ASSERT_EQ(recorder->calls.size(), 2u);
        EXPECT_EQ(recorder->calls[0].codeB, 1);
        EXPECT_EQ(recorder->calls[0].codeC, c.kind);
        EXPECT_EQ(recorder->calls[1].codeB, 2);
        EXPECT_EQ(recorder->calls[1].codeC, c.major) << c.kind;
        EXPECT_EQ(recorder->calls[1].codeD, c.minor) << c.kind;
    }
}

TEST_F(ImportExportSlotsTest, TheModelExportSuggestsTheBaseNameWithExport)
{
    // The folder is dropped and "Export" goes in before ".sat". A name with another extension
    // comes back whole, folder included, and an empty one stays empty.
    EXPECT_EQ(satExportSuggestion("C:\\plant\\unit3.sat"), "unit3Export.sat");
    EXPECT_EQ(satExportSuggestion("C:\\scans\\s1.sat"), "s1Export.sat");
    EXPECT_EQ(satExportSuggestion("C:\\plant\\unit3.sab"), "C:\\plant\\unit3.sab");
    EXPECT_EQ(satExportSuggestion(""), "");

    threeDrawSingle_c scan;
    scan.setFileName("C:\\scans\\s1.wzc");
    setActiveThreeDrawWindow(&scan);
    window->fileExportSatVersion3();
    ASSERT_EQ(dialogRequests.size(), 1u);
    // The scan "s1.wzc" yields the same suggestion as "s1.sat" does above.
    EXPECT_EQ(pathFromQString(lastDialog().startIn), "s1Export.sat");
    EXPECT_EQ(lastDialog().caption, "Export Model");
    EXPECT_EQ(lastDialog().filter, "*.sat;;*.*");
}

TEST_F(ImportExportSlotsTest, AChosenLayerDirectoryLosesItsFinalSeparator)
{
    // One final separator is cut, backslash or slash alike. A path without one is returned
    // unchanged.
    EXPECT_EQ(chosenDirectory("D:\\out\\"), "D:\\out");
    EXPECT_EQ(chosenDirectory("D:\\out"), "D:\\out");
    EXPECT_EQ(chosenDirectory("/out/"), "/out");
    const std::string out = home_.path().toStdString() + "/out";
    dialogAnswer = {QString::fromStdString(out + "/")};
    window->fileExportLayerVersion4();
    ASSERT_EQ(dialogRequests.size(), 1u);
    EXPECT_EQ(lastDialog().kind, FileDialogRequest::Directory);
    EXPECT_EQ(lastDialog().caption, "Export Layer");
    ASSERT_FALSE(recorder->calls.empty());
    EXPECT_EQ(recorder->calls.back().handler, "fileSelect");
    EXPECT_EQ(recorder->calls.back().name, out);
}

TEST_F(ImportExportSlotsTest, TheVersionThreeExportKeepsTheWaitCursorForTheWholeDialog)
{
    // Static, so the lambda below can write it without a capture.
    static bool waitingDuringDialog = false;
    setFileDialogEntry([](FileDialogRequest& request) {
        dialogRequests.push_back(request);
        // Read while the dialog entry is running, as the cursor is back to normal once the slot
        // returns. The pointer is null when no override is set.
        const QCursor* cursor = QApplication::overrideCursor();
        waitingDuringDialog = cursor && cursor->shape() == Qt::WaitCursor;
        return QStringList();
    });
    window->filSaveAsModel3();
    ASSERT_EQ(dialogRequests.size(), 1u);
    EXPECT_TRUE(waitingDuringDialog);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "restored afterwards";
    ASSERT_EQ(recorder->calls.size(), 2u);
    // The second call carries version 3.0.
    EXPECT_EQ(recorder->calls[1].codeC, 3);
    EXPECT_EQ(recorder->calls[1].codeD, 0);
}

TEST_F(ImportExportSlotsTest, OnlyTheRunLogsThatExistAreCopied)
{
    const std::string temp = home_.path().toStdString() + "/temp";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(temp)));
    // Kept because tempDirectory is a global that later tests share.
    const std::string saved = tempDirectory;
    tempDirectory = suitePath(temp) + "\\";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // copy. No log is made for the letter B.
    std::ofstream(temp + "/PyxRunA.log") << "a";
    std::ofstream(temp + "/PyxRunC.log") << "c";
    const std::string target = home_.path().toStdString() + "/copies";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(target)));
    // The result lists the copies that failed. A log that does not exist is not among them.
    EXPECT_TRUE(copyRunLogs(suitePath(target)).empty());
    std::vector<std::string> copied;
    for (const auto& entry : std::filesystem::directory_iterator(target))
        copied.push_back(entry.path().filename().string());
    // A directory is iterated in no particular order, so the names are sorted before they are
    // compared.
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"PyxRunA.log", "PyxRunC.log"}));

    // A copy that fails is told once, naming the files.
    messages.clear();
    dialogAnswer = {QString::fromStdString(home_.path().toStdString() + "/missing/folder")};
    window->helpCopyLogs();
    // Put back ahead of the ASSERT, which leaves the test at once when it fails.
    tempDirectory = saved;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("PyxRunA.log"), std::string::npos);
    EXPECT_NE(messages[0].find("PyxRunC.log"), std::string::npos);
}

}  // namespace
