/*
 * Runs the batch window's conversion on small scans written on the spot and checks what a user
 * would see afterwards: the files in the output folder, the ticks in the file list, the status
 * text and the button. Apart from the pause test, each test writes its scans, lists them with
 * analyse, adjusts the tasks and calls processButton, whose results are checked once it returns.
 * Two tests replace the bubble writer hook to act in the middle of a run. The hooks and
 * conversionErrors are shared by the whole process, so the fixture resets the flag before each
 * test and puts the hooks back after it.
 */
#include "ProcessorWindowFixture.h"
#include "RawScanFixture.h"

#include "scanprocessor/GuiThreadCall.h"
#include "scanprocessor/ImageGenerators.h"
#include "scanprocessor/ProcessorTempFolder.h"
#include "scanprocessor/ScanProcesser.h"
#include "scanprocessor/ScanProcesserAction.h"
#include "scanprocessor/ScanProcesserWidget.h"
#include "scanprocessor/StartUp.h"

#include "scan/images/WZCImage.h"
#include "scan/tests/ScanImageFixtures.h"
#include "scan/tests/WzsFixtures.h"
#include "platform/StandInScanWriter.h"
#include "scanexchange/ProcessingHooks.h"
#include "scanexchange/tests/PtxFixtures.h"

#include <QDir>
#include <QImage>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>
#include <fstream>

namespace {

// Gives each test a fresh window, its ScanProcesser and an existing output folder. Scans and
// results lie under the paths that file() and suite() give.
class BatchRun : public ProcessorWindowTest {
protected:
    void SetUp() override
    {
        ProcessorWindowTest::SetUp();
        QDir().mkpath(QString::fromStdString(file("out")));
        window.reset(createProcessorWindow(false, ""));
        // The test holds the processer in a unique_ptr of its own, so it is deleted here and must
        // not be deleted by the window as well.
        processer.reset(window->scanProcesser());
        // Copied before a test installs generators or a hook of its own, so that TearDown can undo
        // either.
        saved = imageGenerationHooks();
        conversionErrors = false;
    }
    void TearDown() override
    {
        // Restored first: a test's hook may hold the fixture or locals of the test body, which are
        // gone or about to go. The processer then goes before the window it came from, and the
        // base class last.
        imageGenerationHooks() = saved;
        processer.reset();
        window.reset();
        ProcessorWindowTest::TearDown();
    }
    // Lists the scans in the window and points the output at the test's folder. The answerer here
    // lives only for this call, so a test makes another one for its run.
    void analyse(const std::vector<std::string>& paths)
    {
        std::vector<ScanProperties> list;
        for (const std::string& p : paths)
            list.emplace_back(p);
        BoxAnswerer boxes;
        window->analyseScans(list);
        // Set after the analysis, so that this folder stands whatever the analysis put into the
        // field.
        window->lineDest->setText(QString::fromStdString(suite("out")));
    }
    // Clears the top-level tasks only; the parameters below them keep their values.
    void uncheckAll()
    {
        for (int i = 0; i < window->actionsList->topLevelItemCount(); ++i)
            window->actionsList->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    }
    bool exists(const std::string& name) const { return QFileInfo::exists(QString::fromStdString(file(name))); }

    std::unique_ptr<ScanProcesserWidget> window;
    std::unique_ptr<ScanProcesser> processer;
    ImageGenerationHooks saved;
};

}  // namespace

// With no task checked a raw scan still gets its converted scan, while a scan already in the
// converted format gets no new file, yet its row is ticked as done.
TEST_F(BatchRun, RawScanIsWrittenWithoutTasksConvertedScanIsNot)
{
    ASSERT_TRUE(rawScan().write(file("raw.wzs")));
    {
        WZCImage scan;
        makeScan(scan, 12, 10);
        ASSERT_EQ(scan.saveWzcFile(suite("done.wzc"), false, false), ScanWritten);
    }
    analyse({suite("raw.wzs"), suite("done.wzc")});
    uncheckAll();
    BoxAnswerer boxes;
    window->processButton();
    // Written in full, then updated with the count of valid points.
    WZCImage converted;
    ASSERT_EQ(converted.loadFile(suite("out/raw.wzc"), 1, 24.0f), ScanRead);
    EXPECT_GT(converted.getHeaderInt(15900, -1), 0);
    EXPECT_FALSE(exists("out/done.wzc"));
    EXPECT_TRUE(exists("out/raw.pxr"));
    EXPECT_EQ(window->progressLabel->text(), "Conversion Finished");
    EXPECT_EQ(window->buttonGo->text(), "Reset");
    EXPECT_EQ(window->filesList->topLevelItem(1)->checkState(0), Qt::Checked);
}

TEST_F(BatchRun, ForeignScansWithNoTaskCheckedAreNotTickedAndTheRunSaysSo)
{
    const std::string savedDirectory = programDirectory();
    setProgramDirectory(READER_BIN_DIR);
    ASSERT_TRUE(rawScan().write(file("raw.wzs")));
    {
        Riegl3ddStandInHeader h;
        // 3 lines of 2 points announce the 6 points that the loop adds.
        h.lines = 3;
        h.pointsPerLine = 2;
        Riegl3ddStandInWriter w(file("riegl.3dd"), h);
        for (int n = 0; n < 6; ++n)
            w.addPoint(1, 2, 3, 0.5f);
        ASSERT_TRUE(w.finish());
    }
    // One run: the scans listed, the tasks checked by their shown names, and the whole status text
    // expected.
    struct Case {
        const char* what;
        std::vector<std::string> scans;
        std::vector<const char*> checked;
        const char* status;
    };
    const Case cases[] = {
        {"beside a raw scan", {suite("raw.wzs"), suite("riegl.3dd")}, {}, "Conversion Finished. Nothing was selected for 1 scan, which was not converted."},
        {"alone", {suite("riegl.3dd")}, {}, "Nothing was selected: no scan was converted. Please check the tasks to run."},
        // The grid alone goes to the working folder and no converted scan
        // is written from it.
        {"grid only", {suite("riegl.3dd")}, {"Generate XYZ File"}, "Nothing was selected: no scan was converted. Please check the tasks to run."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The window is reused, so the rows of the case before must go; the row indexes below
        // count from this case's first scan.
        window->removeAllFiles();
        analyse(c.scans);
        uncheckAll();
        // Tasks are found by their text in column 0. A name that matches no task would leave
        // nothing checked without failing here.
        for (const char* task : c.checked)
            for (int i = 0; i < window->actionsList->topLevelItemCount(); ++i)
                if (window->actionsList->topLevelItem(i)->text(0) == task)
                    window->actionsList->topLevelItem(i)->setCheckState(0, Qt::Checked);
        BoxAnswerer boxes;
        window->processButton();
        EXPECT_EQ(window->progressLabel->text().toStdString(), c.status);
        EXPECT_FALSE(exists("out/riegl.wzc"));
        // The foreign scan is the last of each list: row 1 beside the raw scan, row 0 alone.
        QTreeWidgetItem* foreign = window->filesList->topLevelItem(int(c.scans.size()) - 1);
        EXPECT_EQ(foreign->text(0), "riegl.3dd");
        EXPECT_EQ(foreign->checkState(0), Qt::Unchecked);
        // Only the list of two holds the raw scan, which is converted and ticked although its
        // neighbour is not.
        if (c.scans.size() == 2) {
            EXPECT_TRUE(exists("out/raw.wzc"));
            EXPECT_EQ(window->filesList->topLevelItem(0)->checkState(0), Qt::Checked);
        }
    }
    setProgramDirectory(savedDirectory);
}

// A scan of two parts is converted into numbered scans; a converted scan of
// the plain name that an earlier run left beside them is not this run's,
// and does not hide that the parts were written.
TEST_F(BatchRun, AScanOfPartsIsTickedBesideAnOlderScanOfThePlainName)
{
    // A point on a sphere of radius 5 at the middle of its cell. With 36 columns and 18 rows a
    // cell is 10 degrees both ways, so column 0 lies at 5 degrees and the rows run from 5 to 175,
    // never on a pole.
    auto sphere = [](int c, int r) {
        const double azimuth = 6.283185307 * (c + 0.5) / 36, polar = 3.141592654 * (r + 0.5) / 18;
        return std::to_string(5 * std::sin(polar) * std::cos(azimuth)) + " " +
               std::to_string(5 * std::sin(polar) * std::sin(azimuth)) + " " + std::to_string(5 * std::cos(polar)) +
               " 0.5\n";
    };
    ptxfixture::write(file("two.ptx"), ptxfixture::scan(36, 18, sphere) + ptxfixture::scan(36, 18, sphere));
    std::ofstream(file("out/two.wzc")) << "an older scan";
    installImageGenerators();
    analyse({suite("two.ptx")});
    uncheckAll();
    for (const char* task : {"Generate XYZ File", "Generate Images"}) {
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < window->actionsList->topLevelItemCount(); ++i)
            if (window->actionsList->topLevelItem(i)->text(0) == task)
                item = window->actionsList->topLevelItem(i);
        // Stops the test when a task's name is not in the list, before the null item would be
        // used.
        ASSERT_NE(item, nullptr) << task;
        item->setCheckState(0, Qt::Checked);
        // Changing the check state from code does not emit the tree's click signal, so the slot is
        // called by hand as a click would.
        window->slotClicked(item, 0);
    }
    BoxAnswerer boxes;
    window->processButton();
    ASSERT_TRUE(exists("out/two.001.wzc"));
    EXPECT_EQ(window->progressLabel->text().toStdString(), "Conversion Finished");
    EXPECT_EQ(window->filesList->topLevelItem(0)->checkState(0), Qt::Checked);
}

// Rows marked as completed are not converted again. The first run finds nothing to overwrite and
// asks nothing; the second meets the project file the first one wrote and a converted scan put
// there by the test.
TEST_F(BatchRun, CompletedRowsAreSkippedAndOnlyTheProjectFileIsWritten)
{
    ASSERT_TRUE(rawScan().write(file("raw.wzs")));
    analyse({suite("raw.wzs")});
    window->setAllImagesAsCompleted();
    BoxAnswerer boxes;
    window->processButton();
    EXPECT_FALSE(exists("out/raw.wzc"));
    EXPECT_TRUE(exists("out/raw.pxr"));
    EXPECT_FALSE(boxes.saw("Continue"));

    // A second run names the project file in its question; No changes nothing.
    window->filesList->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    // The text doubles as a marker: still reading "old" after the answer No shows that the file
    // was not touched.
    std::ofstream(file("out/raw.wzc")) << "old";
    boxes.answer("Continue", QMessageBox::No);
    window->processButton();
    ASSERT_TRUE(boxes.saw("Continue"));
    // The files are named as this system writes paths.
    EXPECT_EQ(boxes.find("Continue")->details, file("out/raw.pxr") + "\n" + file("out/raw.wzc") + "\n");
    EXPECT_EQ(slurp(file("out/raw.wzc")), "old");
    EXPECT_EQ(window->buttonGo->text(), "Reset");
}

// The file gone.wzs is never written, so its load fails. The scan before it is still converted and
// ticked, and the failure shows both in the run log and in the status text.
TEST_F(BatchRun, ScanThatDoesNotLoadStaysUndoneAndIsReported)
{
    ASSERT_TRUE(rawScan().write(file("raw.wzs")));
    analyse({suite("raw.wzs"), suite("gone.wzs")});
    uncheckAll();
    processorlog::openRunLog(file("run.log"));
    BoxAnswerer boxes;
    window->processButton();
    // Closed before the file is read below, so that what was logged is in it.
    processorlog::closeRunLog();
    EXPECT_EQ(window->filesList->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(window->filesList->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_NE(slurp(file("run.log")).find("Could not load " + file("gone.wzs") + " (status "), std::string::npos)
        << slurp(file("run.log"));
    EXPECT_EQ(window->progressLabel->text(),
              "Conversion Finished with some errors. Please see error log in TEMP directory for details.");
    EXPECT_FALSE(conversionErrors);  // cleared once reported
}

// The tasks keep their default checks here, since the run has to reach the bubble writer. Closing
// the window there leaves no output for the scan in work and does not start on the next one.
TEST_F(BatchRun, ClosingDuringATaskStopsTheRunWithoutWriting)
{
    ASSERT_TRUE(rawScan().write(file("raw.wzs")));
    ASSERT_TRUE(rawScan().write(file("next.wzs")));
    analyse({suite("raw.wzs"), suite("next.wzs")});
    // The bubble writer is where the user closes the window; it runs
    // beside the GUI thread, which closes it.
    imageGenerationHooks().bubbleFromScan = [this](WZCImage&, const std::string&, void (*)(), bool) {
        runOnGuiThread([this] { window->close(); });
        // Reports success, so that the run ends because of the closed window and not because of a
        // failed task.
        return true;
    };
    BoxAnswerer boxes;
    window->processButton();
    EXPECT_FALSE(exists("out/raw.wzc"));
    EXPECT_FALSE(exists("out/raw.pxr"));
    EXPECT_EQ(window->filesList->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(window->filesList->topLevelItem(1)->checkState(0), Qt::Unchecked);
    // Only the beginning of the text is compared; what follows it is left open.
    EXPECT_EQ(window->progressLabel->text().toStdString().rfind("Conversion Finished", 0), 0u);
}

TEST_F(BatchRun, PauseAndResumeRewireTheButton)
{
    window->runState = 0;
    // Queued before pauseButton, which does not return until the run is resumed. The timer fires
    // while that call is still waiting, sees runState 3 and the button reading "Resume", and lets
    // the call end.
    QTimer::singleShot(50, [this] {
        EXPECT_EQ(window->buttonGo->text(), "Resume");
        EXPECT_EQ(window->runState, 3);
        window->resumeButton();
    });
    window->pauseButton();
    EXPECT_EQ(window->runState, 0);
    EXPECT_EQ(window->buttonGo->text(), "Pause");
}

// The option leaves the old scan's own size alone and says so on standard output, but its photo,
// found beside it under the same base name, is halved from 40 x 30 to 20 x 15.
TEST_F(BatchRun, HalfResolutionOfAnOldScanKeepsItsSizeAndHalvesItsPhoto)
{
    ASSERT_TRUE(rawScan().write(file("raw.wzs")));
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_TRUE(photo.save(QString::fromStdString(file("raw.jpg")), "JPEG"));
    analyse({suite("raw.wzs")});
    ASSERT_TRUE(processer->setTaskBool("Read Scan Options", "Make output files half resolution", true));
    QSize halfSize;
    imageGenerationHooks().bubbleFromScan = [&](WZCImage&, const std::string&, void (*)(), bool) {
        // The halved photo exists only while its row is worked on, so its size is taken from
        // inside the run. Were the hook not called, halfSize would keep QSize's invalid default
        // and the comparison below would fail.
        halfSize = QImage(QString::fromStdString(nativePath(processorTempPath("raw_half.png")))).size();
        return true;
    };
    BoxAnswerer boxes;
    testing::internal::CaptureStdout();
    window->processButton();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Cannot reduce resolution of old scans\n"), std::string::npos);
    EXPECT_EQ(halfSize, QSize(20, 15));
    EXPECT_FALSE(fileExists(processorTempPath("raw_half.png")));  // removed with the row
    WZCImage converted;
    ASSERT_EQ(converted.loadFile(suite("out/raw.wzc"), 1, 24.0f), ScanRead);
    EXPECT_EQ(converted.getSizeX(), 8);
}

// The scan has to come out larger than 200 both ways, which is asserted below, because smaller
// ones get no overlap mask.
TEST_F(BatchRun, LargeScanGetsItsOverlapMaskBeforeTheUpdate)
{
    const int samples = 600, lines = 120;
    WzsBuilder b = rawScanHeader(samples, lines);
    for (int n = 0; n < lines; ++n) {
        std::vector<uint8_t> records;
        for (int j = 0; j < samples; ++j)
            for (int v : {j == 5 ? 1 : 0, 5000 & 0xFF, 5000 >> 8, 7, 0})
                records.push_back(uint8_t(v));
        b.addDirectLine(n, 0, 300 * n, records);
    }
    ASSERT_TRUE(b.write(file("big.wzs")));
    analyse({suite("big.wzs")});
    uncheckAll();
    BoxAnswerer boxes;
    processorlog::openRunLog(file("run.log"));
    window->processButton();
    processorlog::closeRunLog();
    WZCImage converted;
    ASSERT_EQ(converted.loadFile(suite("out/big.wzc"), 0, 24.0f), ScanRead);
    ASSERT_GT(converted.getSizeX(), 200);
    ASSERT_GT(converted.getSizeY(), 200);
    // The overlap mask made after the full save is stored by the update.
    const ImageMask* volume = converted.findMask(8);
    ASSERT_NE(volume, nullptr);
    int overlapping = 0;
    for (int x = 0; x < converted.getSizeX(); ++x)
        for (int y = 0; y < converted.getSizeY(); ++y)
            overlapping += volume->testPixel(y, x) == 0;
    // The mask marks an overlapping pixel with 0, and testPixel takes the row before the column.
    EXPECT_GT(overlapping, 0);
    const std::string log = slurp(file("run.log"));
    const size_t writing = log.find("Writing wzc ... \n"), creating = log.find("Creating mask ... \n"),
                 copying = log.find("Copying mask ... \n");
    ASSERT_NE(creating, std::string::npos) << log;
    // A text that is not found gives npos, the largest value, so a missing "Writing" fails here. A
    // missing "Copying" would pass the next comparison, which is why it is checked on its own at
    // the end.
    EXPECT_LT(writing, creating);
    EXPECT_LT(creating, copying);
    EXPECT_NE(copying, std::string::npos);
}
