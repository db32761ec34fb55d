// The processor as a user meets it: the window the program's own start-up
// builds, scans added with "Add Scans" and converted with "Process".

#include "ProcessorUserRunFixture.h"
#include "RawScanFixture.h"

#include "scanprocessor/LimitReport.h"
#include "scanprocessor/ProcessorSeams.h"
#include "scanprocessor/ProcessorTempFolder.h"
#include "scanprocessor/ScanProcesser.h"
#include "scanprocessor/ScanProcesserAction.h"
#include "scanprocessor/ScanProcesserWidget.h"
#include "scanprocessor/SplashScreen.h"
#include "scanprocessor/StartUp.h"

#include "core/PathFunctions.h"
#include "core/Seam.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/ImageMask.h"
#include "scan/support/ScanHooks.h"
#include "scan/tests/WzsFixtures.h"
#include "scanexchange/ProcessingHooks.h"
#include "scanexchange/tests/PtxFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

// Five scans of one name used to be written to one converted scan, each
// replacing the one before, and the project file listed that one five times.
// The refusal then left a user with nothing to add no way to process.
class ScansOfOneName : public ProcessorUserRun {
protected:
    void SetUp() override
    {
        ProcessorUserRun::SetUp();
        for (const char* folder : {"a", "b"})
            QDir().mkpath(QString::fromStdString(file(folder)));
        for (const char* name : {"a/room.ptx", "b/room.ptx", "a/hall.ptx"})
            ptxfixture::write(file(name), ptxfixture::scan(12, 10));
    }
    // Process refused, naming each file and the way out.
    void refuse(BoxAnswerer& boxes)
    {
        addScans({file("a/room.ptx"), file("b/room.ptx"), file("a/hall.ptx")}, boxes);
        process();
        const BoxAnswerer::Seen* refusal = boxes.find("Same Output Name");
        ASSERT_NE(refusal, nullptr);
        EXPECT_NE(refusal->text.find("room.wzc:\n    " + file("a/room.ptx") + "\n    " + file("b/room.ptx")),
                  std::string::npos)
            << refusal->text;
        EXPECT_EQ(refusal->text.find("hall"), std::string::npos);
        EXPECT_NE(refusal->text.find("\"Remove Later Scans\" takes these off the list and analyses it again, so "
                                     "that \"Process\" converts the rest:\n    " +
                                     file("b/room.ptx") + "\n\nOr cancel"),
                  std::string::npos)
            << refusal->text;
        EXPECT_FALSE(exists("out/room.wzc"));
        EXPECT_FALSE(exists("out/hall.wzc"));
        EXPECT_FALSE(exists("out/room.pxr"));
    }
    // What is left converts, each scan written and listed once.
    void processTheRest()
    {
        ASSERT_EQ(window->filesList->topLevelItemCount(), 2);
        EXPECT_EQ(window->filesList->topLevelItem(0)->text(1).toStdString(), file("a/room.ptx"));
        BoxAnswerer again;
        process();
        EXPECT_FALSE(again.saw("Same Output Name"));
        EXPECT_EQ(window->buttonGo->text(), "Reset");
        EXPECT_TRUE(exists("out/room.wzc"));
        EXPECT_TRUE(exists("out/hall.wzc"));
        const std::string project = slurp(file("out/room.pxr"));
        for (const std::string listed : {"\"./room.wzc\"", "\"./hall.wzc\""}) {
            const std::size_t first = project.find(listed);
            EXPECT_NE(first, std::string::npos) << listed;
            EXPECT_EQ(project.find(listed, first + 1), std::string::npos) << listed;
        }
    }
};

TEST_F(ScansOfOneName, RemoveLaterScansInTheRefusalLeadsToAListThatProcesses)
{
    BoxAnswerer boxes;
    boxes.answer("Same Output Name", QMessageBox::Yes);
    refuse(boxes);
    // The list was analysed again and offers "Process".
    int summaries = 0;
    for (const BoxAnswerer::Seen& seen : boxes.seen)
        summaries += seen.title == "Summary";
    EXPECT_EQ(summaries, 2);
    // As every analysis, it proposed the first scan's folder again.
    EXPECT_EQ(window->lineDest->text().toStdString(), file("a") + "/");
    window->lineDest->setText(QString::fromStdString(suite("out")));
    processTheRest();
}

TEST_F(ScansOfOneName, TheWayByHandThatTheRefusalNamesLeadsToAListThatProcesses)
{
    BoxAnswerer boxes;
    boxes.answer("Same Output Name", QMessageBox::Cancel);
    refuse(boxes);
    EXPECT_EQ(window->buttonGo->text(), "Process");
    EXPECT_EQ(window->filesList->topLevelItemCount(), 3);
    // Remove the second room from the list, as its row menu does.
    window->filesList->clearSelection();
    window->filesList->topLevelItem(1)->setSelected(true);
    window->removeSelectedScansFromList();
    EXPECT_EQ(window->buttonGo->text(), "Add Scans");
    // Nothing new to add: a scan of the list picked again.
    BoxAnswerer readd;
    addScans({file("a/room.ptx")}, readd);
    EXPECT_TRUE(readd.saw("Summary"));
    processTheRest();
}

// The scan library's questions used to go to standard output and answer
// themselves: in the window they are asked there, and a batch answers the
// ones it asked about before it started.
TEST_F(ProcessorUserRun, TheScanLibrarysQuestionsAreAskedInTheWindowOrByTheBatchRules)
{
    ASSERT_TRUE(rawScan().write(file("site.wzs")));
    {
        BoxAnswerer boxes;
        addScans({file("site.wzs")}, boxes);
        process();
    }
    ASSERT_TRUE(exists("out/site.wzc"));
    // What the second run must replace.
    ptxfixture::write(file("out/site.wzc"), "old");

    // A second run over the same output: one question, before it starts.
    window->removeAllFiles();
    std::string console;
    {
        BoxAnswerer boxes;
        addScans({file("site.wzs")}, boxes);
        testing::internal::CaptureStdout();
        process();
        console = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(boxes.saw("Continue"));
        EXPECT_FALSE(boxes.saw("Pyx Ferrowin"));
    }
    EXPECT_EQ(console.find("already exists"), std::string::npos) << console;
    EXPECT_EQ(console.find("OK to update Targets"), std::string::npos) << console;
    WZCImage rewritten;
    EXPECT_EQ(rewritten.loadFile(suite("out/site.wzc"), 0, 24.0f), ScanRead);
    const std::string log = runLog();
    EXPECT_NE(log.find("A file with this name already exists\nDo you wish to overwrite existing file? -> Yes "
                       "(answered by the batch run)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("OK to update Targets in WZC file?\n" + suite("out/site.wzc") + " -> Yes"), std::string::npos);

    // Outside a run the question is the user's, in the window.
    BoxAnswerer user;
    user.answer("Pyx Ferrowin", QMessageBox::No);
    WZCImage scan;
    ASSERT_EQ(scan.loadFile(suite("site.wzs"), 0, 24.0f), ScanRead);
    EXPECT_FALSE(user.saw("Pyx Ferrowin"));  // the notices of the load go to the status line
    const std::string before = slurp(file("out/site.wzc"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(scan.saveScanFile(suite("out/site.wzc"), 0, 0), ScanFileExists);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("already exists"), std::string::npos);
    ASSERT_TRUE(user.saw("Pyx Ferrowin"));
    EXPECT_EQ(user.find("Pyx Ferrowin")->text,
              "A file with this name already exists\nDo you wish to overwrite existing file?");
    EXPECT_EQ(slurp(file("out/site.wzc")), before);
}

// Files that cannot give a scan used to be refused with "An unknown error
// occurred" and no name, or not at all; each box and log line now names the
// file and says what is wrong with it.
TEST_F(ProcessorUserRun, UnreadablePtxFilesAreNamedWithTheReadersReason)
{
    const std::string whole = ptxfixture::scan(20, 10);
    std::size_t at = 0;
    for (int line = 0; line < 10 + 70; ++line)
        at = whole.find('\n', at) + 1;
    struct Case {
        const char* name;
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"cut.ptx", whole.substr(0, at), "PTX file corrupted: cut.ptx is truncated (part 1 holds 70 of the 200 points"},
        {"random.ptx", "q#@!x\nzz 7\n\x01\x02 garbage\n", "PTX file corrupted: random.ptx part 1 does not begin with its sizes"},
        {"empty.ptx", "", "PTX file empty.ptx is empty"},
        {"header.ptx", ptxfixture::header(20, 10), "PTX file corrupted: header.ptx holds a header but no points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->removeAllFiles();
        ptxfixture::write(file(c.name), c.text);
        BoxAnswerer boxes;
        addScans({file(c.name)}, boxes);
        QTreeWidgetItem* row = window->filesList->topLevelItem(0);
        ASSERT_NE(row, nullptr);
        EXPECT_NE(row->text(3), "-1");
        process();
        const BoxAnswerer::Seen* error = boxes.find("Error");
        ASSERT_NE(error, nullptr);
        EXPECT_NE(error->text.find(c.reason), std::string::npos) << error->text;
        EXPECT_NE(error->text.find(file(c.name)), std::string::npos) << error->text;
        const std::string log = runLog();
        EXPECT_NE(log.find(file(c.name) + " failed: An unknown error occurred (" + c.reason), std::string::npos)
            << log;
        EXPECT_NE(label().find("with some errors"), std::string::npos) << label();
        EXPECT_EQ(label().find("Nothing was selected"), std::string::npos) << label();
        EXPECT_FALSE(exists("out/" + pathBaseName(c.name) + ".wzc"));
    }
}

// One garbled point line used to give "Conversion Finished" and a point
// with a coordinate made up; the line is now told, with how it was taken.
TEST_F(ProcessorUserRun, AGarbledPtxPointLineIsReportedWithItsLineNumber)
{
    int seen = 0;
    ptxfixture::write(file("scan.ptx"), ptxfixture::scan(12, 10, [&seen](int c, int r) {
                          return ++seen == 25 ? std::string("1.5 abc 3 0.5\n") : ptxfixture::defaultPoint(c, r);
                      }));
    BoxAnswerer boxes;
    addScans({file("scan.ptx")}, boxes);
    process();
    EXPECT_TRUE(exists("out/scan.wzc"));
    const std::string expected =
        "Warning: PTX file scan.ptx line 35: \"1.5 abc 3 0.5\" is not a point of numbers (x y z intensity); it was "
        "taken as no point";
    EXPECT_NE(label().find(expected), std::string::npos) << label();
}

// The limit warning of a foreign scan used to name the converted output.
TEST_F(ProcessorUserRun, TheIntensityWarningNamesTheScanItCameFrom)
{
    ptxfixture::write(file("faint.ptx"), ptxfixture::scan(12, 10, [](int c, int r) {
                          return std::to_string(c + 1) + " " + std::to_string(r + 1) + " 3 0.0001\n";
                      }));
    BoxAnswerer boxes;
    addScans({file("faint.ptx")}, boxes);
    process();
    EXPECT_NE(label().find("Warning: the intensity limit (50 to 32768) removed"), std::string::npos) << label();
    EXPECT_NE(label().find(" points of faint.ptx"), std::string::npos) << label();
    EXPECT_EQ(label().find("faint.wzc"), std::string::npos) << label();
}

// The program's own start-up fills every seam it has, but for the few
// declared optional.
TEST(ProcessorStartUp, EverySeamIsSetByTheRealStartUp)
{
    processorTestApplication();
    QTemporaryDir home;
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.path().toUtf8().constData(), 1);
    ferrowin::GlobalOptionsFileParser* savedOptions = globalOptionsParser;
    globalOptionsParser = nullptr;
    const ScanHooks savedScan = scanHooks;
    const ImageGenerationHooks savedImages = imageGenerationHooks();
    const processing::Hooks savedProcessing = processing::hooks();

    static char name[] = "ferrowin";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<ScanProcesserWidget> window(startScanProcessor(1, argv));
    std::unique_ptr<ScanProcesser> processer(window->scanProcesser());
    EXPECT_TRUE(window->isVisible());
    EXPECT_GT(listedSeams().size(), 10u);
    EXPECT_EQ(unfilledSeams(optionalProcessorSeams()), std::vector<std::string>{})
        << "each is empty after the start-up";
    EXPECT_EQ(staleOptionalSeams(optionalProcessorSeams()), std::vector<std::string>{});
    {
        // A seam nobody fills is told.
        Seam<void (*)()> neverFilled("processorStartUpTest.neverFilled");
        const std::vector<std::string> unfilled = unfilledSeams(optionalProcessorSeams());
        EXPECT_NE(std::find(unfilled.begin(), unfilled.end(), "processorStartUpTest.neverFilled"), unfilled.end());
    }
    EXPECT_EQ(scanHooks.message, &processorMessage);

    processer.reset();
    window.reset();
    processorlog::closeRunLog();
    delete globalOptionsParser;
    globalOptionsParser = savedOptions;
    scanHooks = savedScan;
    imageGenerationHooks() = savedImages;
    processing::installHooks(savedProcessing);
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

// Paths used to show with backslashes on this platform, the destination
// field took no typing and the file dialog opened at "/".
TEST_F(ProcessorUserRun, PathsShowInThePlatformsFormAndTheDestinationTakesTyping)
{
    // The folder the next file dialog opens at; the dialog is cancelled.
    QString opened;
    // Polled until the dialog is up, so a dialog that takes a moment to come
    // is still answered.
    auto noteTheDialogsFolder = [&opened] {
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [&opened, poll] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->directory().absolutePath();
                dialog->reject();
                poll->stop();
                poll->deleteLater();
            }
        });
        poll->start();
    };
    // The first dialog opens in the home folder; cancelled, it adds nothing.
    noteTheDialogsFolder();
    QTest::mouseClick(window->buttonGo, Qt::LeftButton);
    EXPECT_EQ(opened, QDir::homePath());
    EXPECT_EQ(window->filesList->topLevelItemCount(), 0);

    QDir().mkpath(QString::fromStdString(file("scans")));
    ptxfixture::write(file("scans/grid.ptx"), ptxfixture::scan(12, 10));
    BoxAnswerer boxes;
    addScans({file("scans/grid.ptx")}, boxes);
    ASSERT_TRUE(boxes.saw("Summary"));
    EXPECT_NE(boxes.find("Summary")->text.find("will be '" + file("scans") + "/'"), std::string::npos)
        << boxes.find("Summary")->text;
    QTreeWidgetItem* row = window->filesList->topLevelItem(0);
    EXPECT_EQ(row->text(1).toStdString(), file("scans/grid.ptx"));

    // The next dialog opens where the last scan came from.
    noteTheDialogsFolder();
    window->addScansViaRightClickMenu();
    EXPECT_EQ(opened.toStdString(), file("scans"));

    // A destination typed into the field.
    window->lineDest->clear();
    QTest::keyClicks(window->lineDest, QString::fromStdString(file("typed")));
    EXPECT_EQ(window->lineDest->text().toStdString(), file("typed"));
    process();
    EXPECT_TRUE(exists("typed/grid.wzc"));
    EXPECT_TRUE(exists("typed/grid.pxr"));
}

// Damaged scans of other makers' formats used to get "An unknown error
// occurred" or "A data error occurred..." without the file's name, while the
// reader programs printed their reason where nobody saw it.
TEST_F(ProcessorUserRun, DamagedScansOfOtherFormatsAreNamedWithTheReaderProgramsReason)
{
    const std::string savedDirectory = programDirectory();
    setProgramDirectory(std::string(READER_BIN_DIR) + "/");
    const std::string faro = slurp(std::string(TEST_DATA_DIR) + "/readers/calder-test.fls");
    ASSERT_GT(faro.size(), 100u);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reader;
    };
    const std::vector<Case> cases = {
        {"trunc_room.fls", faro.substr(0, faro.size() / 2), "calder"},
        {"empty.fls", "", "calder"},
        {"junk.rxp", std::string(300, '\x5a'), "brisant"},
        {"junk.ptz", std::string(300, '\x11'), "elvetta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->removeAllFiles();
        ptxfixture::write(file(c.name), c.bytes);
        BoxAnswerer boxes;
        addScans({file(c.name)}, boxes);
        const BoxAnswerer::Seen* error = boxes.find("Error");
        ASSERT_NE(error, nullptr);
        // The reader's own line: its name, the file and why.
        const std::string said = std::string(c.reader) + ": " + file(c.name) + ": ";
        EXPECT_NE(error->text.find(said), std::string::npos) << error->text;
        EXPECT_NE(error->text.find("Scan file: " + file(c.name)), std::string::npos) << error->text;
        EXPECT_NE(runLog().find("Describing " + file(c.name) + " failed: "), std::string::npos);
        EXPECT_NE(runLog().find("(" + said), std::string::npos);
    }
    setProgramDirectory(savedDirectory);
}

// The nine tasks of a batch of native and foreign scans used to sit in a
// box five rows high.
TEST_F(ProcessorUserRun, EveryTaskOfTheListIsInView)
{
    ASSERT_TRUE(rawScan().write(file("site.wzs")));
    ptxfixture::write(file("grid.ptx"), ptxfixture::scan(12, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    BoxAnswerer boxes;
    addScans({file("site.wzs"), file("grid.ptx")}, boxes);
    QCoreApplication::processEvents();
    QTreeWidget* tasks = window->actionsList;
    ASSERT_GE(tasks->topLevelItemCount(), 9);
    const QRect shown = tasks->viewport()->rect();
    for (int i = 0; i < tasks->topLevelItemCount(); ++i) {
        const QRect row = tasks->visualItemRect(tasks->topLevelItem(i));
        EXPECT_TRUE(shown.contains(row)) << tasks->topLevelItem(i)->text(0).toStdString();
    }
}

// Every run used to leave an empty working folder in TEMP.
TEST_F(ProcessorUserRun, ARunLeavesNoWorkingFolderInTemp)
{
    const char* oldTemp = std::getenv("TEMP");
    struct RestoreTemp {
        bool set;
        std::string value;
        ~RestoreTemp()
        {
            if (set)
                setenv("TEMP", value.c_str(), 1);
            else
                unsetenv("TEMP");
        }
    } restore{oldTemp != nullptr, oldTemp ? oldTemp : ""};
    QDir().mkpath(QString::fromStdString(file("temp")));
    setenv("TEMP", file("temp").c_str(), 1);
    // As in a fresh process: the working folder of the tests before goes.
    std::filesystem::remove_all(nativePath(processorTempFolder()));
    ASSERT_EQ(processorTempFolder().rfind(suite("temp") + "\\ferrowin-", 0), 0u) << processorTempFolder();

    ptxfixture::write(file("grid.ptx"), ptxfixture::scan(12, 10));
    BoxAnswerer boxes;
    addScans({file("grid.ptx")}, boxes);
    process();
    EXPECT_TRUE(exists("out/grid.wzc"));
    EXPECT_EQ(QDir(QString::fromStdString(file("temp"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

// The program used to show no window icon and only the blank fallback of
// its splash picture: both are compiled in.
TEST_F(ProcessorUserRun, TheWindowHasItsIconAndTheSplashItsPicture)
{
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_FALSE(window->windowIcon().pixmap(64, 64).isNull());
    const QImage splash = buildSplashPixmap(":/Icons/Pyx_Ferrowin_Splash.png", "1.2.3.4").toImage();
    EXPECT_EQ(splash.size(), QSize(400, 300));  // not the 405 x 305 fallback
}

// A PTX of a room seen from its middle: two walls at different distances,
// so the edges between them give mixed pixels.

// Every conversion of a foreign scan used to log that two masks of different
// sizes could not be combined: the scan's shown mask had no size yet when
// its mixed pixels were masked.
TEST_F(ProcessorUserRun, TheMixedPixelMaskOfAForeignScanReachesItsConvertedScan)
{
    ptxfixture::write(file("room.ptx"),
                      ptxfixture::scan(500, 250, [](int c, int r) { return roomPoint(c, r, 500, 250); }));
    BoxAnswerer boxes;
    addScans({file("room.ptx")}, boxes);
    process();
    WZCImage converted;
    ASSERT_EQ(converted.loadFile(suite("out/room.wzc"), 0, 24.0f), ScanRead);
    // The picture and the scan made from it have 2 pi / 500 a column and a
    // row, 250 rows for 180 degrees; they end a few rows below the lowest
    // point (0.8 of 180 degrees), not at the PTX's own 250 rows.
    EXPECT_EQ(converted.getSizeX(), 500);
    EXPECT_NEAR(converted.getSizeY(), 200, 6);
    ImageMask* mixed = converted.getImageMask(MixedPixelMask, false);
    ASSERT_NE(mixed, nullptr);
    ASSERT_EQ(mixed->getWidth(), converted.getSizeX());
    ASSERT_EQ(mixed->getHeight(), converted.getSizeY());
    // The edges between the walls, every 25 columns, are masked out in the
    // mixed-pixel mask and in what the scan shows.
    ImageMask* shown = converted.getImageMask(DrawMask, false);
    int mixedAtEdges = 0, mixedElsewhere = 0;
    for (int r = 10; r < converted.getSizeY() - 10; ++r)
        for (int c = 2; c < converted.getSizeX() - 2; ++c) {
            if (mixed->testPixel(r, c))
                continue;
            EXPECT_FALSE(shown->testPixel(r, c)) << r << " " << c;
            const int fromEdge = std::min(c % 25, 25 - c % 25);
            ++(fromEdge <= 1 ? mixedAtEdges : mixedElsewhere);
        }
    EXPECT_GT(mixedAtEdges, 100);
    EXPECT_EQ(mixedElsewhere, 0);
    EXPECT_EQ(runLog().find("different sizes"), std::string::npos) << runLog();
}

// A PTX file cut short used to be taken in without a word, refused only by
// the run, which then looked for its converted scan all the same.
TEST_F(ProcessorUserRun, ACutShortPtxIsRefusedWhenAddedAndItsOutputsAreNotLookedFor)
{
    const std::string whole = ptxfixture::scan(20, 10);
    std::size_t at = 0;
    for (int line = 0; line < 10 + 70; ++line)
        at = whole.find('\n', at) + 1;
    ptxfixture::write(file("cut.ptx"), whole.substr(0, at));
    ptxfixture::write(file("good.ptx"), ptxfixture::scan(12, 10));
    BoxAnswerer boxes;
    addScans({file("cut.ptx"), file("good.ptx")}, boxes);
    const std::string reason =
        "PTX file corrupted: cut.ptx is truncated (part 1 holds 70 of the 200 points its header declares)";
    const BoxAnswerer::Seen* error = boxes.find("Error");
    ASSERT_NE(error, nullptr) << "no reason when the scan was added";
    EXPECT_NE(error->text.find(reason), std::string::npos) << error->text;
    EXPECT_NE(error->text.find(file("cut.ptx")), std::string::npos) << error->text;
    EXPECT_NE(runLog().find("Describing " + file("cut.ptx") + " failed: "), std::string::npos) << runLog();
    ASSERT_EQ(window->filesList->topLevelItemCount(), 2);
    EXPECT_EQ(window->filesList->topLevelItem(0)->text(3), "");
    EXPECT_EQ(window->filesList->topLevelItem(1)->text(3), "12");
    const std::size_t runStart = runLog().size();
    process();
    const std::string run = runLog().substr(runStart);
    EXPECT_TRUE(exists("out/good.wzc"));
    EXPECT_EQ(run.find("'cut."), std::string::npos) << run;
    EXPECT_NE(slurp(file("out/cut.pxr")).find("\"./good.wzc\""), std::string::npos);
}
