/*
 * Drives the processor window from the ways a scan can be added (clipboard, file dialog, typed
 * names) to the box that sums up the list, and checks the pure path and name helpers on their own.
 * The fixture builds a fresh window for each of its tests, writes small scans into the test folder
 * and catches the message boxes, so the tests compare exact texts and list rows. The file dialog
 * hook and the program directory outlive a single window, so whoever sets them has to put them
 * back.
 */
#include "ProcessorWindowFixture.h"

#include "scanprocessor/ScanProcesser.h"
#include "scanprocessor/ScanProcesserWidget.h"
#include "scanprocessor/StartUp.h"

#include "scan/images/WZCImage.h"
#include "scan/tests/ScanImageFixtures.h"
#include "core/PathFunctions.h"
#include "scanexchange/ProcessingHooks.h"

#include <QClipboard>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>

TEST(ScanAnalysisNames, ClipboardUrisBecomeSuitePaths)
{
    // A slash before a drive letter is dropped, otherwise it stays as the leading backslash. "%E9"
    // becomes the single byte E9 and is not turned into UTF-8, so a Latin-1 file name keeps its
    // bytes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"file:///C:/scans/a.fls", "C:\\scans\\a.fls"},
        {"file:///tmp/a.fls", "\\tmp\\a.fls"},
        {"file:///tmp/two%20words.wzs", "\\tmp\\two words.wzs"},
        {"file:/tmp/b.wzc", "\\tmp\\b.wzc"},
        {"file:///tmp/caf%E9.ptx", "\\tmp\\caf\xE9.ptx"},
    };
    for (const auto& [uri, path] : cases)
        EXPECT_EQ(pathFromUriListEntry(uri), path) << uri;
    bool foreign = false;
    EXPECT_TRUE(classifyScanFile("a.FLS", &foreign));
    EXPECT_TRUE(foreign);
    // The flag still holds true from the call before, so this also proves that the call writes
    // false for the suite's own format instead of leaving the flag alone.
    EXPECT_TRUE(classifyScanFile("a.wzc", &foreign));
    EXPECT_FALSE(foreign);
    EXPECT_FALSE(classifyScanFile("readme.txt"));
    // The order counts as well: the plain name comes before the one with "_color".
    EXPECT_EQ(colourPhotoCandidates("C:\\s\\a.wzs"),
              (std::vector<std::string>{"C:\\s\\a.jpg", "C:\\s\\a_color.jpg"}));
    // These checks look at characters only. Empty text passes as an integer and "1.2.3" as a
    // decimal, so a pass does not mean that the text converts to a number.
    EXPECT_TRUE(isIntegerText("") && isIntegerText("0123") && !isIntegerText("-5") && !isIntegerText("7.5"));
    EXPECT_TRUE(isDecimalText("1.2.3") && !isDecimalText("1e5"));
    // Extensions are put in lower case before duplicates fall away, and the first appearance sets
    // the order: WZS, wzs, fls gives wzs, fls.
    EXPECT_EQ(fileExtensionList({ScanProperties("a.WZS"), ScanProperties("b.wzs"), ScanProperties("c.fls")}, false),
              (std::vector<std::string>{"wzs", "fls"}));
}

namespace {

class ScanAnalysis : public ProcessorWindowTest {
protected:
    void SetUp() override
    {
        ProcessorWindowTest::SetUp();
        window.reset(createProcessorWindow(false, ""));
        // The window hands out a plain pointer and the fixture takes ownership of it, so TearDown
        // deletes the processer first and then the window.
        processer.reset(window->scanProcesser());
    }
    void TearDown() override
    {
        // The hook is static and a test's lambda captures its locals by reference, so it must not
        // survive the test.
        ScanProcesserWidget::openFilesHook = nullptr;
        processer.reset();
        window.reset();
        ProcessorWindowTest::TearDown();
    }
    // Writes a 12 by 10 scan and returns its path in the suite's form, which the tests compare
    // with. The name must end in a dot and three letters, because the photo's name is made by
    // cutting four characters: "a.wzc" gives "a_color.jpg".
    std::string converted(const std::string& name, bool registered, bool photo)
    {
        WZCImage scan;
        makeScan(scan, 12, 10);
        if (registered)
            scan.setScannerPose(Vector(10, 0, 0), Vector(0, 0, 1), true);
        EXPECT_EQ(scan.saveWzcFile(suite(name), false, false), ScanWritten);
        if (photo)
            std::ofstream(file(name.substr(0, name.size() - 4) + "_color.jpg")) << "jpeg";
        return suite(name);
    }
    void paste(const std::string& uris)
    {
        auto* mime = new QMimeData;
        mime->setData("text/uri-list", QByteArray::fromStdString(uris));
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
    }
    // Returns the text of the Summary box and leaves its details in the member of that name,
    // overwritten by each call. Without such a box both are empty.
    std::string summaryOf(const std::vector<std::string>& paths)
    {
        std::vector<ScanProperties> list;
        for (const std::string& p : paths)
            list.emplace_back(p);
        // Must exist before the analysis starts, since the box comes up during that call. The
        // strings are copied out because the record found belongs to this local object.
        BoxAnswerer boxes;
        window->analyseScans(list);
        const BoxAnswerer::Seen* s = boxes.find("Summary");
        details = s ? s->details : std::string();
        return s ? s->text : std::string();
    }

    std::unique_ptr<ScanProcesserWidget> window;
    std::unique_ptr<ScanProcesser> processer;
    std::string details;
};

}  // namespace

TEST_F(ScanAnalysis, SummaryOfRegisteredScansWithPhotos)
{
    const std::string a = converted("a.wzc", true, true), b = converted("b.wzc", true, false);
    // Gives b its photo under the plain name, while a has the "_color" one, so both naming forms
    // are found in one run.
    std::ofstream(file("b.jpg")) << "jpeg";
    // The platform's own form, in the box and the field.
    const std::string folder = root + "/";
    EXPECT_EQ(summaryOf({a, b}), "Using:\n2 WZC Files\nPXR to be created.\nAll files selected have been detected as "
                                 "registered.\n\nThe destination for the pxr and converted images will be '" +
                                     folder + "'. Please note this can be modified.\n\nFound all/some colour files "
                                              "for WZC/WZS files\n");
    EXPECT_EQ(details, "");
    EXPECT_EQ(window->lineDest->text().toStdString(), folder);
    EXPECT_EQ(window->filesList->topLevelItem(0)->text(5), "Yes");
    EXPECT_EQ(window->buttonGo->text(), "Process");
    EXPECT_EQ(window->runState, 1);
}

TEST_F(ScanAnalysis, UnregisteredScansAndMissingPhotos)
{
    // One scan for each case: a has pose and photo, b only the photo, c neither. The details must
    // therefore name b and c, and the colour warning c alone.
    const std::string a = converted("a.wzc", true, true), b = converted("b.wzc", false, true),
                      c = converted("c.wzc", false, false);
    const std::string text = summaryOf({a, b, c});
    EXPECT_NE(text.find("PXR to be created.\nPlease see details below for unregistered scans\n"), std::string::npos);
    EXPECT_EQ(details, "'b.wzc'\n'c.wzc'\n");
    EXPECT_TRUE(text.ends_with("Warning, Could not find colour data for the following files:\nc.wzc"
                               "Found all/some colour files for WZC/WZS files\n"))
        << text;

    // When no scan at all is registered, one sentence replaces the list of names, so the details
    // stay empty.
    const std::string none = summaryOf({b});
    EXPECT_NE(none.find("PXR to be created.\nPlease note all files are unregistered.\n"), std::string::npos);
    EXPECT_EQ(details, "");
}

TEST_F(ScanAnalysis, ForeignScansOnlyEndWithALineEnd)
{
    // Only the names are given and no files are written. The two FLS scans are counted together
    // although an RXP scan stands between them.
    const std::string text = summaryOf({suite("a.fls"), suite("b.rxp"), suite("c.fls")});
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(text.rfind("Using:\n2 FLS Files\n1 RXP Files\n", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with("Please note this can be modified.\n\n\n")) << text;
    // The query found no reader program: the rows keep their sizes and no Registered text.
    EXPECT_EQ(window->filesList->topLevelItem(0)->text(5), "");
}

TEST_F(ScanAnalysis, PasteTakesOnlyScanFilesAndAddsEachOnce)
{
    const std::string a = converted("a.wzc", false, false);
    paste("file://" + file("a.wzc") + "\r\nfile://" + file("readme.txt") + "\r\n");
    std::vector<std::string> names;
    ASSERT_TRUE(ScanProcesserWidget::readClipboardScanList(&names));
    EXPECT_EQ(names, std::vector<std::string>{a});
    BoxAnswerer boxes;
    window->pasteInScans();
    // The second paste brings the same path again and must not add a second row.
    window->pasteInScans();
    EXPECT_EQ(window->filesList->topLevelItemCount(), 1);

    paste("file://" + file("readme.txt") + "\r\n");
    window->pasteInScans();
    EXPECT_TRUE(boxes.saw("Unsupported Format"));
    EXPECT_EQ(boxes.find("Unsupported Format")->text, "The format of the pasted data was unknown");
}

TEST_F(ScanAnalysis, MoreFilesQuestionRepeatsUntilNo)
{
    const std::string a = converted("a.wzc", false, false);
    int dialogs = 0;
    // Takes the place of the file dialog: the first call picks one scan, later calls return an
    // empty list.
    ScanProcesserWidget::openFilesHook = [&] {
        ++dialogs;
        return dialogs == 1 ? QStringList{QString::fromStdString(file("a.wzc"))} : QStringList{};
    };
    BoxAnswerer boxes;
    boxes.answerInTurn("Add More Files", {QMessageBox::Yes, QMessageBox::No});
    window->addScansViaRightClickMenu();
    EXPECT_EQ(dialogs, 2);
    // Stops here on a wrong count, because the next lines use the first row without testing it for
    // null.
    ASSERT_EQ(window->filesList->topLevelItemCount(), 1);
    // The row shows the path as the platform writes it, while the path kept for the scan has the
    // suite's form.
    EXPECT_EQ(window->filesList->topLevelItem(0)->text(1).toStdString(), file("a.wzc"));
    EXPECT_EQ(scanPathOfRow(window->filesList->topLevelItem(0)), a);

    // A cancelled first dialog adds nothing and analyses nothing.
    dialogs = 1;
    // With the counter at 1 the next hook call raises it to 2 and returns nothing. The list is
    // emptied first so that a count of zero proves that no row was added.
    window->removeAllFiles();
    window->addScansViaRightClickMenu();
    EXPECT_EQ(window->filesList->topLevelItemCount(), 0);
}

TEST_F(ScanAnalysis, TheFileDialogOffersEveryFormatAndSaysWhichTypedNamesItDidNotTake)
{
    const std::string savedDirectory = programDirectory();
    setProgramDirectory(READER_BIN_DIR);
    for (const char* name : {"a.wzs", "b.fls", "c.ptz", "d.3dd", "notes.txt"})
        std::ofstream(file(name)) << "x";
    // An earlier choice leaves the dialog in the scans' folder.
    ScanProcesserWidget::openFilesHook = [&] { return QStringList{QString::fromStdString(file("a.wzs"))}; };
    std::vector<ScanProperties> earlier;
    ASSERT_TRUE(window->browseForScans(earlier));
    ScanProcesserWidget::openFilesHook = nullptr;

    // The user types five names beside each other; two are no scans there.
    QString filter;
    QStringList filters;
    QTimer typist;
    int phase = 0, waited = 0;
    // The dialog blocks inside browseForScans and runs its own event loop, so this timer works it
    // from within, one phase at a time. Ticks before the dialog is up do nothing.
    QObject::connect(&typist, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        if (phase == 0) {
            filter = dialog->selectedNameFilter();
            filters = dialog->nameFilters();
            dialog->activateWindow();
            edit->setFocus();
            phase = 1;
        } else if (phase == 1) {
            // Waits for the focus for at most 200 ticks of 20 ms, about four seconds, and then
            // goes on without it.
            if (!edit->hasFocus() && ++waited < 200)
                return;
            // The whole text at once, as a user's typing ends.
            const QString text = "\"a.wzs\" \"b.fls\" \"c.ptz\" \"d.3dd\" \"notes.txt\" \"gone.fls\"";
            edit->setText(text);
            // Setting the text from code does not emit this signal, and the dialog acts on it as
            // on real typing.
            emit edit->textEdited(text);
            waited = 0;
            phase = 2;
        } else if (dialog->selectedFiles().size() >= 4 || ++waited > 200) {
            // Four of the typed names are scans that exist, so four selected files mean the dialog
            // has matched them. After the tick limit it is accepted anyway, so that a failure
            // shows in the checks below and not as a hang. The slot is protected, hence the call
            // by name.
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    typist.start(20);
    BoxAnswerer boxes;
    std::vector<ScanProperties> list;
    ASSERT_TRUE(window->browseForScans(list));
    typist.stop();

    EXPECT_EQ(filter.toStdString(), "All Images (*.wzs *.wzc *.ptx *.fls *.ptz *.3dd *.rxp)");
    EXPECT_TRUE(filters.contains("Third Party Images ( *.fls *.ptz *.3dd *.rxp)")) << filters.join("|").toStdString();
    std::vector<std::string> names;
    for (const ScanProperties& s : list)
        names.push_back(pathFileName(s.path));
    // Sorted because the order in which the dialog returns its selection is not what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.wzs", "b.fls", "c.ptz", "d.3dd"}));
    ASSERT_TRUE(boxes.saw("Add Scans"));
    const std::string said = boxes.find("Add Scans")->text;
    // The two are refused for different reasons: notes.txt exists but is no scan, gone.fls has a
    // scan's extension but does not exist.
    EXPECT_NE(said.find(file("notes.txt")), std::string::npos) << said;
    EXPECT_NE(said.find(file("gone.fls")), std::string::npos) << said;
    EXPECT_EQ(said.find(file("b.fls")), std::string::npos) << said;
    setProgramDirectory(savedDirectory);
}

TEST(ScanAnalysisNames, TypedNamesAndTheOnesNotTaken)
{
    EXPECT_EQ(typedFileNames("", "/s"), QStringList{});
    EXPECT_EQ(typedFileNames("a.wzs", "/s"), QStringList{"/s/a.wzs"});
    // Without quotes the whole text is one name, spaces included, and a folder ending in a slash
    // does not give a double one.
    EXPECT_EQ(typedFileNames("two words.fls", "/s/"), QStringList{"/s/two words.fls"});
    // Quotes separate several names. Absolute ones ignore the folder, and ".." is resolved against
    // it: /s/scans with ../c.ptz gives /s/c.ptz.
    EXPECT_EQ(typedFileNames("\"a.wzs\" \"/other/b.fls\" \"../c.ptz\"", "/s/scans"),
              (QStringList{"/s/scans/a.wzs", "/other/b.fls", "/s/c.ptz"}));
    // The dialog reads a leading "~" as the home folder, unless the folder
    // shown holds a "~" of its own.
    const QString home = QDir::homePath();
    EXPECT_EQ(typedFileNames("\"~/a.wzs\" \"b.fls\"", "/s"), (QStringList{home + "/a.wzs", "/s/b.fls"}));
    EXPECT_EQ(typedFileNames("~/scans/c.ptz", "/s"), QStringList{home + "/scans/c.ptz"});
    {
        QTemporaryDir shown;
        ASSERT_TRUE(QDir(shown.path()).mkpath("~"));
        std::ofstream((shown.path() + "/~/a.wzs").toStdString()) << "x";
        EXPECT_EQ(typedFileNames("~/a.wzs", shown.path()), QStringList{shown.path() + "/~/a.wzs"});
    }
    // A name typed twice is reported once.
    EXPECT_EQ(namesNotTaken({"/s/a.wzs", "/s/b.fls", "/s/b.fls"}, {"/s/a.wzs"}), QStringList{"/s/b.fls"});
    // Paths are compared in cleaned form, so the double slash still matches, and taken files that
    // nobody typed are ignored.
    EXPECT_TRUE(namesNotTaken({"/s/a.wzs"}, {"/s//a.wzs", "/s/x.wzc"}).isEmpty());
}
