/*
 * Calls the file slots of the main window with scripted dialog answers and checks both the dialog
 * that was requested and the commands that followed. dialogAnswer and dialogFilterChoice play the
 * user, and an empty answer is a cancelled dialog. dialogRequests and recorder->calls collect what
 * the window did, while real->options() shows what the command object stored. For chosen scans,
 * one setFileOperation comes first and a fileSelect follows for each name.
 */
#include "MainWindowFixture.h"
#include "ViewServices.h"

#include <ProcessFlags.h>

#include <QFile>

namespace {

TEST_F(MainWindowTest, ThreeScansAreDispatchedInOrderUnderOneWaitCursor)
{
    dialogAnswer = {"/data/a.wzc", "/data/b.wzs", "/data/c.XYZim"};
    std::vector<bool> underWaitCursor;
    // Runs while a fileSelect is being handled, the only time the wait cursor can be observed. The
    // first operand guards against a null pointer when no override cursor is set.
    recorder->onFileSelect = [&](const std::string&) {
        underWaitCursor.push_back(QApplication::overrideCursor() &&
                                  QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    };
    window->fileOpenScan();
    // Three names give four calls, because the operation is announced once and not per file.
    std::vector<std::string> expected = {"setFileOperation", "fileSelect", "fileSelect", "fileSelect"};
    EXPECT_EQ(handlers(), expected);
    EXPECT_EQ(recorder->calls[0].codeB, 1);
    EXPECT_EQ(recorder->calls[0].codeC, 1);
    EXPECT_EQ(recorder->calls[1].name, "/data/a.wzc");
    EXPECT_EQ(recorder->calls[2].name, "/data/b.wzs");
    EXPECT_EQ(recorder->calls[3].name, "/data/c.XYZim");
    EXPECT_EQ(underWaitCursor, std::vector<bool>(3, true));
    // A null override cursor shows that each cursor set was also restored.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // With several files chosen, the first one is kept, not the last.
    EXPECT_EQ(window->lastChosenFile, "/data/a.wzc");

    ASSERT_EQ(dialogRequests.size(), 1u);
    const FileDialogRequest& request = dialogRequests[0];
    EXPECT_EQ(request.kind, FileDialogRequest::OpenFiles);
    EXPECT_EQ(request.caption, "Open Scans");
    EXPECT_EQ(request.objectName, "fileBrowser");
    EXPECT_EQ(request.parent, window.get());
    // Each kind has an entry of its own, and a final entry joins all four.
    EXPECT_EQ(request.filter, "*.wzc;;*.wzs;;*.XYZim;;*.xyz;;*.wzc *.wzs *.XYZim *.xyz");
    EXPECT_EQ(request.selectedFilter, "*.wzc");
    // The command object remembered the directory of the scans for the next browser.
    EXPECT_EQ(real->options()->fileKind("Scan")->currentDirectory, "\\data\\");
}

TEST_F(MainWindowTest, ChosenNamesArePassedAsFileSystemBytes)
{
    const QString name = QString::fromUtf8("/data/\u0141\u00f3d\u017a plant.wzc");
    dialogAnswer = {name};
    window->fileOpenScan();
    ASSERT_EQ(recorder->calls.size(), 2u);
    // The expected bytes come from QFile::encodeName as well, so the comparison does not depend on
    // the encoding of the file system. Index 1 is the fileSelect after setFileOperation.
    EXPECT_EQ(recorder->calls[1].name, QFile::encodeName(name).toStdString());
}

TEST_F(MainWindowTest, SavingToSeveralFilesIsRefused)
{
    dialogAnswer = {"/data/x.sat"};
    // An answer is scripted although none should be used: if a dialog were opened, it would show
    // up in dialogRequests.
    const QStringList chosen = window->popupFileBrowser("", "*.sat", 3, "Save", 0, false);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(dialogRequests.empty());
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(log(), "PyxInterface::popupFileBrowser ==> ERROR!! Attempting to save to multiple files!!\n");
}

TEST_F(MainWindowTest, RememberedFiltersBelongToTheirSlot)
{
    EXPECT_EQ(window->rememberedFilters[0], "*.sat");
    EXPECT_EQ(window->rememberedFilters[1], "*.wzc");
    EXPECT_EQ(window->rememberedFilters[2], "*.crd K idx");
    EXPECT_EQ(window->rememberedFilters[3], "*.dxf");
    EXPECT_EQ(window->rememberedFilters[4], "*.png");

    // Cancelled, yet the filter the user chose is remembered for plans.
    dialogFilterChoice = "*.DXF";
    window->fileOpenPlan();
    EXPECT_EQ(window->rememberedFilters[3], "*.DXF");
    EXPECT_EQ(window->lastChosenFile, "");
    // With no choice scripted, the filter of the next request can only come from the remembered
    // slot.
    dialogFilterChoice.clear();
    window->fileOpenPlan();
    EXPECT_EQ(dialogRequests.back().selectedFilter, "*.DXF");

    // Slot 5 starts on the whole filter and remembers nothing.
    const auto before = window->rememberedFilters;
    // A filter chosen here must not leak into any of the remembered slots.
    dialogFilterChoice = "*.other";
    window->fileImportASCIIScan();
    EXPECT_EQ(dialogRequests.back().filter, "*.asc");
    EXPECT_EQ(window->rememberedFilters, before);
    dialogRequests.clear();
    dialogFilterChoice.clear();
    window->fileImportASCIIScan();
    EXPECT_EQ(dialogRequests.back().selectedFilter, "*.asc");
    // The read type is set even though both dialogs were cancelled.
    EXPECT_EQ(real->options()->currentFileReadType, GV_ASCII_OPEN);
}

TEST_F(MainWindowTest, EveryBrowserShowsTheMultipleFilesWarningAgain)
{
    // Set beforehand, so that finding it false afterwards proves the browser reset it.
    searchPathWarningSilenced = true;
    window->fileOpenModel();
    EXPECT_FALSE(searchPathWarningSilenced);
    EXPECT_EQ(dialogRequests.back().caption, "Open Models");
    EXPECT_EQ(dialogRequests.back().filter, "*.sat");
}

// Stands in for an active scan window. The upper-case extension checks that it is replaced
// whatever its case.
bool activeScanWindow(std::string& name)
{
    name = "/scans/Unit4.WZC";
    return true;
}

TEST_F(MainWindowTest, SaveModelSuggestsTheScanNameWithSat)
{
    // No name source is installed yet, so the dialog starts without a suggestion.
    window->fileSaveAsModel();
    ASSERT_EQ(dialogRequests.size(), 1u);
    EXPECT_EQ(dialogRequests[0].startIn, "");
    EXPECT_EQ(dialogRequests[0].kind, FileDialogRequest::SaveFile);
    EXPECT_EQ(dialogRequests[0].caption, "Save Model");

    setActiveHolderNameSource(activeScanWindow);
    window->fileSaveAsModel();
    // The source is a free-standing setting, so it is removed again to keep the suggestion out of
    // later tests.
    setActiveHolderNameSource(nullptr);
    EXPECT_EQ(dialogRequests[1].startIn, "/scans/Unit4.sat");
    EXPECT_EQ(modelNameForScan("grid.xyzim"), "grid.sat");
    // A name that already ends in .sat is kept and gets no second extension.
    EXPECT_EQ(modelNameForScan("plant.sat"), "plant.sat");
    EXPECT_EQ(real->options()->currentFileReadType, GV_MODEL_SAVE);
}

TEST_F(MainWindowTest, PreBetaSaveWritesTheOlderFormOnlyDuringItsDispatch)
{
    dialogAnswer = {"/models/old.sat"};
    std::vector<bool> older;
    // Samples the flag during the dispatch; looking only after the call would miss that it was
    // ever set.
    recorder->onFileSelect = [&](const std::string&) { older.push_back(saveOlderModelFormat); };
    window->fileSaveAsModelPreBeta();
    EXPECT_EQ(older, std::vector<bool>{true});
    // Left set, the flag would make later ordinary saves use the older form too.
    EXPECT_FALSE(saveOlderModelFormat);
}

TEST_F(MainWindowTest, ScansCatalogueOnlyWritesItsEntryLine)
{
    mainWindowDebug = true;
    window->fileOpenScansCatalogue();
    EXPECT_EQ(log(), "PyxInterface::fileOpenScansCatalogue()\n");
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_TRUE(dialogRequests.empty());
}

TEST_F(MainWindowTest, OtherFileSlots)
{
    window->fileImportTargetCal();
    EXPECT_EQ(dialogRequests.back().filter, "*.tgt");
    EXPECT_EQ(dialogRequests.back().startIn.toStdString(), home_.path().toStdString() + "/");
    EXPECT_EQ(real->options()->currentFileReadType, GV_TGTCAL_OPEN);
    window->fileImportPoints();
    EXPECT_EQ(dialogRequests.back().filter, "*.points");
    window->fileOpenPicture();
    EXPECT_EQ(dialogRequests.back().filter, "*.png;;*.jpg;;*.bmp;;*.png *.jpg *.bmp");
    window->fileSaveScan();
    // One message in total also shows that the three slots before it reported nothing.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Please select a Scan to update");
}

}  // namespace
