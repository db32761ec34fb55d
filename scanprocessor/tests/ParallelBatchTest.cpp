// The batch converts several scans at once: the same outputs and the same
// run log lines of each scan as one scan at a time, and pause and closing
// the window keep their meaning.

#include "ProcessorUserRunFixture.h"
#include "RawScanFixture.h"

#include "scanprocessor/BatchWorkers.h"
#include "scanprocessor/GuiThreadCall.h"
#include "scanprocessor/ProcessorLog.h"

#include "core/PathFunctions.h"
#include "scan/images/WZCImage.h"
#include "scan/support/ScanStatusCode.h"
#include "scanexchange/tests/PtxFixtures.h"

#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Waits, without the GUI thread's help, until `done` holds or the time is
// up; by default a time no loaded machine takes, so that only a fault fails.
template <typename Done>
bool waitFor(Done done, std::chrono::milliseconds limit = std::chrono::milliseconds(30000))
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Raises `most` to `now` when below it; several threads at once lose none.
void raiseTo(std::atomic<int>& most, int now)
{
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
}

class ParallelBatch : public ProcessorUserRun {
protected:
    // Four PTX scans of different sizes, with and without colour, and a raw
    // scan of the program's own format.
    void SetUp() override
    {
        ProcessorUserRun::SetUp();
        const struct
        {
            const char* name;
            int columns, rows;
            bool colour;
        } scans[] = {{"hall", 120, 60, true}, {"pump", 90, 50, false}, {"deck", 150, 70, true}, {"tank", 60, 40, false}};
        for (const auto& s : scans) {
            const int columns = s.columns, rows = s.rows;
            const bool colour = s.colour;
            ptxfixture::write(file(std::string(s.name) + ".ptx"),
                              ptxfixture::scan(columns, rows, [=](int c, int r) {
                                  return roomPoint(c, r, columns, rows, colour);
                              }));
            paths.push_back(file(std::string(s.name) + ".ptx"));
        }
        ASSERT_TRUE(rawScan().write(file("site.wzs")));
        paths.push_back(file("site.wzs"));
        realImages = imageGenerationHooks().imagesFromXyz;
        ASSERT_TRUE(realImages);
    }
    // The foreign scans' images are made through `around`, which then makes
    // them as the program does; it runs on the thread converting the scan.
    void wrapImages(std::function<void(const std::string& scan)> around)
    {
        imageGenerationHooks().imagesFromXyz = [this, around](const ImageGenerationHooks::XyzRequest& r) {
            around(r.sourceScan);
            return realImages(r);
        };
    }
    // Every scan converted into `folder` with at most `workers` at once.
    void convertInto(const std::string& folder, int workers, BoxAnswerer& boxes)
    {
        QDir().mkpath(QString::fromStdString(file(folder)));
        window->removeAllFiles();
        addScans(paths, boxes);
        window->lineDest->setText(QString::fromStdString(suite(folder)));
        ScanProcesserWidget::batchWorkerLimit = workers;
        process();
        ASSERT_EQ(window->buttonGo->text(), "Reset");
    }
    // Each file under the folder (relative name) with its bytes; the
    // folder's own name in the project file is made neutral.
    std::map<std::string, std::string> outputs(const std::string& folder)
    {
        std::map<std::string, std::string> files;
        const std::filesystem::path top = file(folder);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
            if (!entry.is_regular_file())
                continue;
            std::string bytes = slurp(entry.path().string());
            for (const std::string& name : {file(folder), suite(folder)})
                for (std::size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at))
                    bytes.replace(at, name.size(), "<out>");
            files[std::filesystem::relative(entry.path(), top).string()] = bytes;
        }
        return files;
    }
    // The run log's lines of each scan of a run, from its "Processing... "
    // line to the next scan's, each block in the order of the list; the
    // destination folder is made neutral. The lines a scan's pictures and
    // bubbles write beside its conversion may come in any order among its
    // others, so each block is compared sorted.
    std::vector<std::vector<std::string>> scanBlocks(const std::string& log, const std::string& folder)
    {
        std::vector<std::vector<std::string>> blocks;
        std::istringstream in(log);
        std::string line;
        bool inside = false;
        while (std::getline(in, line)) {
            if (line.rfind("Processing... ", 0) == 0) {
                blocks.emplace_back();
                inside = true;
            } else if (line.rfind("Conversion Finished", 0) == 0 || line.rfind("Nothing was selected:", 0) == 0) {
                inside = false;
            }
            if (!inside)
                continue;
            for (const std::string& name : {file(folder), suite(folder)})
                for (std::size_t at = line.find(name); at != std::string::npos; at = line.find(name, at))
                    line.replace(at, name.size(), "<out>");
            blocks.back().push_back(line);
        }
        for (auto& block : blocks)
            std::sort(block.begin() + 1, block.end());
        return blocks;
    }

    // What the window shows while paused.
    struct PausedWindow {
        bool seen = false;
        bool reached = false;  // the first scan was done and the second waited in its images
        std::string current;
        std::vector<Qt::CheckState> rows;
        bool pumpWritten = false, deckWritten = false;
    };
    // Two scans at a time: once hall's outputs are written and pump has come
    // to its images the user presses "Pause"; hall ends, and pump waits at
    // its images' first report. Once hall is marked done and pump waits in
    // its images, the window is read, and the user presses "Resume" or
    // closes it. A pause pressed sooner would hold pump at a report before
    // its images, wherever its conversion had come to.
    PausedWindow pauseAsTheSecondScanMakesItsImages(bool closeWhilePaused)
    {
        using namespace std::chrono_literals;
        std::atomic<bool> pausePressed = false, pauseShown = false, pumpInImages = false, pumpAtImages = false,
                          pumpImagesMade = false;
        imageGenerationHooks().imagesFromXyz = [&](const ImageGenerationHooks::XyzRequest& r) {
            const std::string scan = pathFileName(r.sourceScan);
            if (scan == "pump.ptx") {
                pumpInImages = true;
                EXPECT_TRUE(waitFor([&] { return pauseShown.load(); }, 30s));
                pumpAtImages = true;
            }
            const bool made = realImages(r);
            if (scan == "pump.ptx")
                pumpImagesMade = true;
            if (scan == "hall.ptx" && !pausePressed.exchange(true)) {
                EXPECT_TRUE(waitFor([&] { return pumpInImages.load(); }, 30s));
                postToObjectThread(window.get(), [this] { QTest::mouseClick(window->buttonGo, Qt::LeftButton); });
                // Nothing is left to do for hall but the tasks that change
                // nothing of it: it ends once the pause holds.
                EXPECT_TRUE(waitFor([&] { return pauseShown.load(); }, 30s));
            }
            return made;
        };
        PausedWindow shown;
        Clock::time_point pausedAt;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (window->buttonGo->text() != "Resume")
                return;
            if (!pauseShown.exchange(true))
                pausedAt = Clock::now();
            const bool hallDone = window->filesList->topLevelItem(0)->checkState(0) == Qt::Checked;
            shown.reached = hallDone && pumpAtImages;
            // Only a run that never gets there is let go on after a while.
            if (!shown.reached && Clock::now() - pausedAt < 30s)
                return;
            shown.seen = true;
            shown.current = window->currentScanLabel->text().toStdString();
            for (int i = 0; i < window->filesList->topLevelItemCount(); ++i)
                shown.rows.push_back(window->filesList->topLevelItem(i)->checkState(0));
            // pump's pictures and bubble, made on threads beside it, may be
            // written (each whole); its converted scan is not.
            shown.pumpWritten = pumpImagesMade || exists("out/pump.wzc");
            shown.deckWritten = exists("out/deck.wzc");
            watch.stop();
            if (closeWhilePaused)
                window->close();
            else
                QTest::mouseClick(window->buttonGo, Qt::LeftButton);  // "Resume"
        });
        watch.start();
        BoxAnswerer boxes;
        addScans(paths, boxes);
        ScanProcesserWidget::batchWorkerLimit = 2;
        process();
        imageGenerationHooks().imagesFromXyz = realImages;
        return shown;
    }
    void expectTheFirstScanDoneAndTheSecondWaiting(const PausedWindow& shown)
    {
        ASSERT_TRUE(shown.seen);
        EXPECT_TRUE(shown.reached) << "the first scan was not done, or the second not in its images, while paused";
        EXPECT_EQ(shown.current, "Processing... pump.ptx");
        EXPECT_EQ(shown.rows, (std::vector<Qt::CheckState>{Qt::Checked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked,
                                                           Qt::Unchecked}));
        EXPECT_FALSE(shown.pumpWritten) << "the second scan went on while paused";
        EXPECT_FALSE(shown.deckWritten) << "a scan started while paused";
    }

    std::vector<std::string> paths;
    std::function<bool(const ImageGenerationHooks::XyzRequest&)> realImages;
};

}  // namespace

// The batch used to convert one scan after another on the GUI thread, using
// one to three of the machine's cores; several now convert at once, each on
// a thread of its own, and give what one at a time gives, byte for byte. A
// question a conversion asks is asked in the window all the same.
TEST_F(ParallelBatch, SeveralScansAtOnceGiveWhatOneAtATimeGives)
{
    std::atomic<int> inFlight = 0, mostAtOnce = 0;
    std::atomic<bool> waitForCompany = false;
    std::mutex answersLock;
    std::vector<int> answers;
    wrapImages([&](const std::string&) {
        raiseTo(mostAtOnce, ++inFlight);
        // Each waits for a second scan to come beside it, until two have
        // been seen together.
        if (waitForCompany)
            waitFor([&] { return inFlight.load() > 1 || mostAtOnce.load() > 1; });
        const int answer = scanHooks.message("Go on with the pictures?", ScanMessageQuestionYesNo);
        {
            const std::lock_guard<std::mutex> hold(answersLock);
            answers.push_back(answer);
        }
        --inFlight;
    });

    BoxAnswerer one;
    convertInto("one", 1, one);
    EXPECT_EQ(mostAtOnce, 1);
    const std::string logOfOne = runLog();

    mostAtOnce = 0;
    waitForCompany = true;
    BoxAnswerer several;
    convertInto("several", 4, several);
    EXPECT_GT(mostAtOnce, 1) << "no two scans were converted at once";
    const std::string logOfBoth = runLog();

    // Every question reached the window and its answer the conversion.
    int asked = 0;
    for (const BoxAnswerer::Seen& seen : several.seen)
        asked += seen.title == "Pyx Ferrowin" && seen.text == "Go on with the pictures?";
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(answers, std::vector<int>(8, 1));

    const auto a = outputs("one"), b = outputs("several");
    ASSERT_FALSE(a.empty());
    std::set<std::string> names;
    for (const auto& [name, bytes] : a)
        names.insert(name);
    EXPECT_TRUE(names.count("hall.wzc") && names.count("site.wzc") && names.count("hall.pxr")) << a.size();
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        auto other = b.find(name);
        ASSERT_NE(other, b.end()) << name;
        std::size_t at = 0;
        while (at < std::min(bytes.size(), other->second.size()) && bytes[at] == other->second[at])
            ++at;
        EXPECT_TRUE(bytes == other->second) << name << " differs at " << at << " of " << bytes.size() << ": "
                                            << bytes.substr(at > 40 ? at - 40 : 0, 80);
    }
    for (int i = 0; i < window->filesList->topLevelItemCount(); ++i)
        EXPECT_EQ(window->filesList->topLevelItem(i)->checkState(0), Qt::Checked) << i;

    // Each scan's lines together, in the order of the list, the same in both.
    const std::string second = logOfBoth.substr(logOfOne.size());
    const auto blocksOfOne = scanBlocks(logOfOne, "one"), blocksOfSeveral = scanBlocks(second, "several");
    ASSERT_EQ(blocksOfOne.size(), 5u) << logOfOne;
    ASSERT_EQ(blocksOfSeveral.size(), 5u) << second;
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(blocksOfOne[k], blocksOfSeveral[k]) << k;
    const char* order[] = {"hall.ptx", "pump.ptx", "deck.ptx", "tank.ptx", "site.wzs"};
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(blocksOfSeveral[k].front(), std::string("Processing... ") + order[k]);
}

// Closing the window in the middle of a batch: the scans converting stop
// between their tasks, no later scan starts, every file written is whole,
// no project file is written, and the status line says which scans were
// converted and which were not.
TEST_F(ParallelBatch, ClosingMidBatchLeavesWholeFilesAndNamesTheScansDone)
{
    std::atomic<int> calls = 0;
    std::atomic<bool> closed = false;
    wrapImages([&](const std::string&) {
        if (++calls != 2)
            return;
        // The user closes the window while the second scan makes its images.
        postToObjectThread(window.get(), [this, &closed] {
            window->close();
            closed = true;
        });
        waitFor([&] { return closed.load(); });
    });
    BoxAnswerer boxes;
    QDir().mkpath(QString::fromStdString(file("out")));
    addScans(paths, boxes);
    ScanProcesserWidget::batchWorkerLimit = 2;
    process();

    EXPECT_FALSE(exists("out/hall.pxr"));
    const std::string status = label();
    const std::size_t at = status.find("\nStopped before the end of the list. Converted: ");
    ASSERT_NE(at, std::string::npos) << status;
    EXPECT_EQ(status.rfind("Conversion Finished", 0), 0u) << status;
    std::vector<std::string> converted, left;
    const char* names[] = {"hall.ptx", "pump.ptx", "deck.ptx", "tank.ptx", "site.wzs"};
    for (int i = 0; i < 5; ++i) {
        const bool done = window->filesList->topLevelItem(i)->checkState(0) == Qt::Checked;
        (done ? converted : left).push_back(names[i]);
    }
    // The two started first went on to their images; the rest never started.
    EXPECT_LE(converted.size(), 2u);
    for (const char* never : {"tank", "site"}) {
        for (const char* ending : {".wzc", ".png", ".int"})
            EXPECT_FALSE(exists(std::string("out/") + never + ending)) << never << ending;
    }
    auto joined = [](const std::vector<std::string>& list) {
        std::string text;
        for (const std::string& name : list)
            text += (text.empty() ? "" : ", ") + name;
        return text.empty() ? std::string("none") : text;
    };
    EXPECT_NE(status.find("Converted: " + joined(converted) + ". Not converted (not marked done): " + joined(left) +
                          "."),
              std::string::npos)
        << status;
    // What was written is whole: each converted scan loads, and no working
    // file of a writer is left beside the outputs.
    for (const auto& entry : std::filesystem::directory_iterator(file("out"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.ends_with(".wzc") || name.ends_with(".png") || name.ends_with(".jpg") ||
                    name.ends_with(".int") || entry.is_directory())
            << name;
        if (name.ends_with(".wzc")) {
            WZCImage scan;
            EXPECT_EQ(scan.loadFile(suite("out/" + name), 0, 24.0f), ScanRead) << name;
        }
    }
}

// Closing the window while a scan runs its last task: the task ends, so
// the scan is converted whole, as a run to the end converts it, and the row
// and the status line say so; the scan after it never starts.
TEST_F(ParallelBatch, AScanWhoseLastTaskEndsAfterTheWindowClosesIsConverted)
{
    // The user unticks the limits, which run after the images: the images
    // are then the last task of a scan (the entries below them are their
    // own two kinds).
    auto lastTaskAfterUnticking = [this] {
        std::string last;
        for (QTreeWidgetItem* item = window->actionsList->topLevelItem(0); item;
             item = window->actionsList->itemBelow(item)) {
            if (item->text(0) == "Limit Intensity" || item->text(0) == "Limit Range")
                item->setCheckState(0, Qt::Unchecked);
            if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState(0) != Qt::Unchecked)
                last = (item->parent() ? item->parent() : item)->text(0).toStdString();
        }
        return last;
    };
    const std::vector<std::string> all = paths;
    BoxAnswerer whole;
    QDir().mkpath(QString::fromStdString(file("full")));
    addScans({all[0]}, whole);  // hall.ptx
    ASSERT_EQ(lastTaskAfterUnticking(), "Generate Images");
    window->lineDest->setText(QString::fromStdString(suite("full")));
    ScanProcesserWidget::batchWorkerLimit = 1;
    process();
    ASSERT_EQ(window->buttonGo->text(), "Reset");

    std::atomic<bool> closeInImages = true, closed = false;
    wrapImages([&](const std::string& scan) {
        if (pathFileName(scan) != "hall.ptx" || !closeInImages.exchange(false))
            return;
        postToObjectThread(window.get(), [this, &closed] {
            window->close();
            closed = true;
        });
        waitFor([&] { return closed.load(); });
    });
    window->removeAllFiles();
    BoxAnswerer boxes;
    addScans({all[0], all[1]}, boxes);  // hall.ptx, then pump.ptx
    ASSERT_EQ(lastTaskAfterUnticking(), "Generate Images");
    process();

    EXPECT_TRUE(closed);
    EXPECT_EQ(window->filesList->topLevelItem(0)->checkState(0), Qt::Checked) << "hall.ptx";
    EXPECT_EQ(window->filesList->topLevelItem(1)->checkState(0), Qt::Unchecked) << "pump.ptx";
    EXPECT_NE(label().find("\nStopped before the end of the list. Converted: hall.ptx. Not converted (not marked "
                           "done): pump.ptx."),
              std::string::npos)
        << label();
    EXPECT_FALSE(exists("out/hall.pxr"));
    EXPECT_FALSE(exists("out/pump.wzc"));
    // hall's files are those of the run to the end, byte for byte.
    std::map<std::string, std::string> full = outputs("full");
    full.erase("hall.pxr");
    const std::map<std::string, std::string> stopped = outputs("out");
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(stopped.size(), full.size());
    for (const auto& [name, bytes] : full) {
        auto other = stopped.find(name);
        ASSERT_NE(other, stopped.end()) << name;
        EXPECT_TRUE(bytes == other->second) << name;
    }
}

// A pause holds the run: the scans converting wait at their next report,
// and no scan after them starts; "Resume" lets them go on and the rest
// start. The pause is pressed once both scans converting are in their
// images: pressed sooner, it would hold a scan at whatever report its
// conversion had come to.
TEST_F(ParallelBatch, PauseHoldsTheRunUntilResume)
{
    using namespace std::chrono_literals;
    // `held`: the window shows "Resume", so the pause holds.
    std::atomic<bool> held = false, resumed = false;
    std::atomic<int> inImages = 0, atReport = 0;
    std::mutex seenLock;
    std::vector<std::string> imagesOf, startedWhilePaused, reportedWhilePaused;
    wrapImages([&](const std::string& path) {
        const std::string scan = pathFileName(path);
        {
            const std::lock_guard<std::mutex> hold(seenLock);
            imagesOf.push_back(scan);
            if (held && !resumed)
                startedWhilePaused.push_back(scan);
        }
        if (scan != "hall.ptx" && scan != "pump.ptx")
            return;
        ++inImages;
        // The user presses "Pause" once the first two scans have come to
        // their images.
        if (scan == "hall.ptx") {
            EXPECT_TRUE(waitFor([&] { return inImages.load() == 2; }));
            postToObjectThread(window.get(), [this] { QTest::mouseClick(window->buttonGo, Qt::LeftButton); });
        }
        EXPECT_TRUE(waitFor([&] { return held.load(); }));
        // The images' first report: the scan waits there until "Resume".
        ++atReport;
        processorlog::setProcessingProgressValue(0);
        const std::lock_guard<std::mutex> hold(seenLock);
        if (!resumed)
            reportedWhilePaused.push_back(scan);
    });
    // Resumed once both scans are seen at their reports on two turns of the
    // paused window's loop (a scan let past its report goes on meanwhile).
    bool sawResume = false, bothAtReports = false;
    int turnsAtReports = 0;
    Clock::time_point pausedAt;
    QTimer resume;
    resume.setInterval(20);
    QObject::connect(&resume, &QTimer::timeout, [&] {
        if (window->buttonGo->text() != "Resume")
            return;
        if (!held.exchange(true)) {
            sawResume = true;
            pausedAt = Clock::now();
        }
        if (atReport.load() == 2)
            ++turnsAtReports;
        bothAtReports = turnsAtReports >= 2;
        // Only a run that never gets there is resumed after a while.
        if (!bothAtReports && Clock::now() - pausedAt < 30s)
            return;
        {
            const std::lock_guard<std::mutex> hold(seenLock);
            resumed = true;
        }
        resume.stop();
        QTest::mouseClick(window->buttonGo, Qt::LeftButton);
    });
    resume.start();
    BoxAnswerer boxes;
    addScans(paths, boxes);
    // The first two scans start together; the third only once one is done.
    ScanProcesserWidget::batchWorkerLimit = 2;
    process();

    EXPECT_TRUE(sawResume);
    EXPECT_TRUE(bothAtReports) << "the scans converting did not both come to their reports while paused";
    ASSERT_EQ(window->buttonGo->text(), "Reset");
    EXPECT_EQ(reportedWhilePaused, std::vector<std::string>{}) << "a scan went past its report while paused";
    EXPECT_EQ(startedWhilePaused, std::vector<std::string>{}) << "a scan came to its images while paused";
    std::vector<std::string> all = imagesOf;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"deck.ptx", "hall.ptx", "pump.ptx", "tank.ptx"}));
    for (int i = 0; i < window->filesList->topLevelItemCount(); ++i)
        EXPECT_EQ(window->filesList->topLevelItem(i)->checkState(0), Qt::Checked) << i;
    EXPECT_TRUE(exists("out/hall.pxr"));
}

// "Pause" holds the whole run: a scan converting waits at its next report
// and no scan starts, while the window shows what was written meanwhile: a
// scan that had nothing left to do but the tasks that change nothing of it
// is marked done, and the line above the status names the scan still
// converting. "Resume" lets the run go on to its end.
TEST_F(ParallelBatch, APausedRunWaitsAndShowsWhatWasWritten)
{
    const PausedWindow shown = pauseAsTheSecondScanMakesItsImages(false);
    expectTheFirstScanDoneAndTheSecondWaiting(shown);
    ASSERT_EQ(window->buttonGo->text(), "Reset");
    EXPECT_EQ(label().rfind("Conversion Finished", 0), 0u) << label();
    for (int i = 0; i < window->filesList->topLevelItemCount(); ++i)
        EXPECT_EQ(window->filesList->topLevelItem(i)->checkState(0), Qt::Checked) << i;
    EXPECT_TRUE(exists("out/hall.pxr"));
}

// Closing the window while paused ends the pause: the scan that waited in
// its images makes them whole, and with nothing else to do for it, it is
// converted; no further scan starts and no project file is written.
TEST_F(ParallelBatch, ClosingAPausedRunLetsTheWaitingScanEndItsTask)
{
    const PausedWindow shown = pauseAsTheSecondScanMakesItsImages(true);
    expectTheFirstScanDoneAndTheSecondWaiting(shown);
    ASSERT_EQ(window->buttonGo->text(), "Reset");
    EXPECT_NE(label().find("\nStopped before the end of the list. Converted: hall.ptx, pump.ptx. Not converted (not "
                           "marked done): deck.ptx, tank.ptx, site.wzs."),
              std::string::npos)
        << label();
    const Qt::CheckState done[] = {Qt::Checked, Qt::Checked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(window->filesList->topLevelItem(i)->checkState(0), done[i]) << i;
    EXPECT_FALSE(exists("out/hall.pxr"));
    EXPECT_FALSE(exists("out/deck.wzc"));
    WZCImage pump;
    EXPECT_EQ(pump.loadFile(suite("out/pump.wzc"), 0, 24.0f), ScanRead);
}

// A conversion that throws (its memory ran out) fails its own scan alone:
// the rest of the batch is converted and the run says so.
TEST_F(ParallelBatch, AConversionThatThrowsFailsItsScanAlone)
{
    wrapImages([](const std::string& scan) {
        if (pathFileName(scan) == "pump.ptx")
            throw std::bad_alloc();
    });
    BoxAnswerer boxes;
    addScans(paths, boxes);
    ScanProcesserWidget::batchWorkerLimit = 3;
    process();
    ASSERT_EQ(window->buttonGo->text(), "Reset");
    const char* names[] = {"hall", "pump", "deck", "tank", "site"};
    for (int i = 0; i < 5; ++i) {
        const bool failed = std::string(names[i]) == "pump";
        EXPECT_EQ(window->filesList->topLevelItem(i)->checkState(0), failed ? Qt::Unchecked : Qt::Checked) << i;
        EXPECT_EQ(exists(std::string("out/") + names[i] + ".wzc"), !failed) << names[i];
    }
    EXPECT_NE(runLog().find("Conversion of " + file("pump.ptx") + " failed (std::bad_alloc); not marked done"),
              std::string::npos)
        << runLog();
    EXPECT_EQ(label().rfind("Conversion Finished with some errors.", 0), 0u) << label();
}

// The batch starts no more scans at once than three quarters of the memory
// available at its start hold of its largest scan's expected peak, and
// says how many it starts: with room for two, two at most convert at once;
// with room for none, one at a time, every scan converted all the same.
TEST_F(ParallelBatch, StartsNoMoreScansThanTheAvailableMemoryHolds)
{
    int64_t largest = 0;
    for (const std::string& path : paths)
        largest = std::max(largest, scanPeakBytes(path));
    std::atomic<int> inFlight = 0, mostAtOnce = 0;
    wrapImages([&](const std::string&) {
        raiseTo(mostAtOnce, ++inFlight);
        // Long enough for a third scan to come beside, were it let in.
        waitFor([&] { return inFlight.load() > 2; }, std::chrono::milliseconds(300));
        --inFlight;
    });
    const struct {
        const char* folder;
        int64_t available;
        int most;
    } cases[] = {{"two", largest * 2 / 3 * 4 + 4, 2}, {"one", 1 << 20, 1}};
    for (const auto& c : cases) {
        mostAtOnce = 0;
        ScanProcesserWidget::batchAvailableMemory = c.available;
        BoxAnswerer boxes;
        testing::internal::CaptureStdout();
        convertInto(c.folder, 0, boxes);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("Converting 5 scans, up to " + std::to_string(c.most) + " at a time\n"),
                  std::string::npos)
            << printed;
        EXPECT_LE(mostAtOnce, c.most) << c.folder;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(window->filesList->topLevelItem(i)->checkState(0), Qt::Checked) << c.folder << " " << i;
    }
}

// A PTX the reader refuses (its header announces more points than it can
// take) is told when it is added and not converted: it does not bring the
// batch down to one scan at a time.
TEST_F(ParallelBatch, AScanThatWillNotBeConvertedDoesNotSizeTheBatch)
{
    int64_t largest = 0;
    for (const std::string& path : paths)
        largest = std::max(largest, scanPeakBytes(path));
    {
        std::ofstream out(file("huge.ptx"), std::ios::binary);
        out << "100000\n100000\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
        for (int k = 0; k < 100; ++k)
            out << "1.5 2.5 0.5 0.5\n";
    }
    paths.push_back(file("huge.ptx"));
    ScanProcesserWidget::batchAvailableMemory = largest * 2 / 3 * 4 + 4;
    BoxAnswerer boxes;
    testing::internal::CaptureStdout();
    convertInto("out", 0, boxes);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Converting 6 scans, up to 2 at a time\n"), std::string::npos) << printed;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(window->filesList->topLevelItem(i)->checkState(0), Qt::Checked) << i;
    EXPECT_EQ(window->filesList->topLevelItem(5)->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(exists("out/huge.wzc"));
}

// A conversion keeps about one core busy, so a batch a little larger than
// the cores starts every scan at once rather than leaving most cores idle
// through a second round of a few; memory, the user's cap and the scans
// still bound the count.
TEST(BatchWorkerCount, StartsMoreScansThanCoresWhenTheMemoryHoldsThem)
{
    constexpr int64_t MB = int64_t(1) << 20, GB = int64_t(1) << 30;
    struct Case {
        int cores, scans;
        int64_t peak, available;
        int limit, expected;
    };
    const Case cases[] = {
        {15, 20, 624 * MB, 22 * GB, 0, 20},   // all of a batch a little over the cores
        {15, 100, 100 * MB, 64 * GB, 0, 30},  // never over twice the cores
        {15, 100, 624 * MB, 22 * GB, 0, 27},  // what the memory holds
        {15, 20, 624 * MB, 22 * GB, 4, 4},    // the user's cap
        {15, 3, 624 * MB, 22 * GB, 0, 3},     // the scans there are
        {8, 20, 8 * GB, 4 * GB, 0, 1},        // at least one
        {1, 5, 0, 0, 0, 2},                   // memory unknown
    };
    for (const Case& c : cases)
        EXPECT_EQ(batchWorkerCount(c.cores, c.scans, c.peak, c.available, c.limit), c.expected)
            << c.cores << " cores, " << c.scans << " scans";
}

// The scans' files are read a few at a time, the largest first: when a
// turn comes free, the scans waiting are let in largest first, then in the
// order of the list, whatever the order they came to wait in.
TEST(ReadingTurns, TheLargestWaitingScanReadsNext)
{
    struct Waiter {
        int64_t size;
        std::size_t order;
    };
    struct Case {
        const char* what;
        std::vector<Waiter> arriving;  // in the order they come to wait
        std::vector<std::size_t> expected;
    };
    const Case cases[] = {
        {"the largest first", {{100, 0}, {300, 1}, {200, 2}}, {1, 2, 0}},
        {"equal sizes in list order", {{50, 2}, {50, 0}, {50, 1}}, {0, 1, 2}},
        {"ties among the largest", {{10, 3}, {90, 2}, {90, 1}, {40, 0}}, {1, 2, 0, 3}},
        {"one waiting", {{7, 4}}, {4}},
    };
    for (const Case& c : cases) {
        ReadingTurns turns(1);
        std::mutex seenLock;
        std::vector<std::size_t> seen;
        std::vector<std::thread> threads;
        {
            // Every scan comes to wait while the only turn is held.
            const ReadingTurns::Turn held(&turns, 1000, 99);
            for (std::size_t k = 0; k < c.arriving.size(); ++k) {
                threads.emplace_back([&, k] {
                    const ReadingTurns::Turn turn(&turns, c.arriving[k].size, c.arriving[k].order);
                    const std::lock_guard<std::mutex> hold(seenLock);
                    seen.push_back(c.arriving[k].order);
                });
                ASSERT_TRUE(waitFor([&] { return turns.waiting() == k + 1; })) << c.what;
            }
        }
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(seen, c.expected) << c.what;
    }
}

// No more scans read at once than there are turns, and every scan reads.
TEST(ReadingTurns, NeverMoreReadersThanTurns)
{
    for (const int count : {1, 2, 3}) {
        ReadingTurns turns(count);
        std::atomic<int> inside = 0, most = 0, done = 0;
        std::vector<std::thread> threads;
        for (std::size_t k = 0; k < 8; ++k)
            threads.emplace_back([&, k] {
                const ReadingTurns::Turn turn(&turns, int64_t(k % 3), k);
                raiseTo(most, ++inside);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                --inside;
                ++done;
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_LE(most.load(), count);
        EXPECT_EQ(done.load(), 8);
        EXPECT_EQ(turns.waiting(), 0u);
    }
}
