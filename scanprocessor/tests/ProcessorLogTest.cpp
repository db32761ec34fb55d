/*
 * Exercises the run log and the progress reports of the processor against real files, links and Qt
 * widgets. The fixture moves the process into a temporary folder and points TEMP at it, so a bare
 * file name and `folder` plus that name mean the same file. Tests choose a log name, open it,
 * report through the free functions and then read back the file, the label or the bar. The open
 * log, the registered widgets and the environment are shared by the whole process, so TearDown has
 * to undo them before the next case.
 */
#include "scanprocessor/ProcessorLog.h"
#include "scanprocessor/tests/ProcessorTestApp.h"

#include "scan/support/ScanHooks.h"
#include "scanexchange/ProcessingHooks.h"

#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace processorlog {
namespace {

// Runs each case in a fresh folder that is both the current folder and
// TEMP, where the logs lie.
class ProcessorLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        char buffer[4096];
        ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
        // Kept so that TearDown can leave the temporary folder again; `dir` removes it when the
        // fixture is destroyed, which comes after TearDown.
        previous = buffer;
        ASSERT_EQ(::chdir(dir.path().toLocal8Bit().constData()), 0);
        for (const char* name : {"TEMP", "TMPDIR"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, distinct from one set to an empty text, so
            // that TearDown can unset the first and put back the second.
            savedEnv.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        folder = dir.path().toStdString() + "/";
        setenv("TEMP", folder.c_str(), 1);
    }
    void TearDown() override
    {
        // The log and the widget pointers outlive a test body, while the labels and bars are
        // locals of it and already gone here, so both are let go before the next case.
        closeRunLog();
        setProgressWidgets(nullptr, nullptr);
        for (const auto& [name, value] : savedEnv)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        ASSERT_EQ(::chdir(previous.c_str()), 0);
    }
    static void touch(const char* name, long seconds)
    {
        // The temporary stream closes at the end of this statement. The time must be set after
        // that, since a later write would replace it with the present time.
        std::ofstream(name) << "x";
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, name, times, 0), 0);
    }
    static std::vector<std::string> lines(const std::string& name)
    {
        // A file that cannot be opened gives an empty list, so a missing log shows up as a failed
        // comparison with the expected lines.
        std::ifstream in(name);
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    }

    QTemporaryDir dir;
    std::string previous;
    std::string folder;
    // Name and former value of each variable a case may change; no value means it was not set.
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv;
};

TEST_F(ProcessorLogTest, RunLogIsTheOldestOrMissingName)
{
    struct Case {
        std::vector<std::pair<const char*, long>> present;  // name, modification time
        const char* expected;
    };
    // A missing name wins over any existing one, and the first in order wins among several: with A
    // at 500 and C at 100, B is chosen although C is old. With all five present the smallest time
    // wins, C at 100 in the third case, and a tie goes to the earlier name, D before E at 100
    // each.
    const std::vector<Case> cases = {
        {{}, "ferrowinRunA.log"},
        {{{"ferrowinRunA.log", 100}, {"ferrowinRunB.log", 200}, {"ferrowinRunC.log", 300}, {"ferrowinRunD.log", 400}},
         "ferrowinRunE.log"},
        {{{"ferrowinRunA.log", 500}, {"ferrowinRunB.log", 200}, {"ferrowinRunC.log", 100}, {"ferrowinRunD.log", 400}, {"ferrowinRunE.log", 300}},
         "ferrowinRunC.log"},
        {{{"ferrowinRunA.log", 500}, {"ferrowinRunB.log", 600}, {"ferrowinRunC.log", 700}, {"ferrowinRunD.log", 100}, {"ferrowinRunE.log", 100}},
         "ferrowinRunD.log"},
        {{{"ferrowinRunA.log", 500}, {"ferrowinRunC.log", 100}}, "ferrowinRunB.log"},
    };
    for (const Case& c : cases) {
        // Clears the files of the case before, which would otherwise count as present; a name that
        // does not exist makes unlink fail without harm.
        for (const char* name : runLogNames)
            ::unlink(name);
        for (const auto& [name, time] : c.present)
            touch(name, time);
        EXPECT_EQ(chooseRunLogName(), folder + c.expected);
    }
}

TEST_F(ProcessorLogTest, TheLogLiesInTempAndNoPlantedLinkIsWrittenThrough)
{
    // TEMP, else TMPDIR, else /tmp; the current folder is never used.
    ASSERT_EQ(::mkdir("other", 0700), 0);
    const std::string other = folder + "other/";
    setenv("TMPDIR", other.c_str(), 1);
    EXPECT_EQ(chooseRunLogName(), folder + "ferrowinRunA.log");
    unsetenv("TEMP");
    EXPECT_EQ(chooseRunLogName(), other + "ferrowinRunA.log");
    unsetenv("TMPDIR");
    // rfind with position 0 tests for a prefix. The letter is left open because /tmp is shared and
    // may already hold logs of other runs.
    EXPECT_EQ(chooseRunLogName().rfind("/tmp/ferrowinRun", 0), 0u);
    setenv("TEMP", folder.c_str(), 1);

    // A link planted under the oldest name points at a file of the user's.
    std::ofstream("precious.txt") << "keep me\n";
    ASSERT_EQ(::symlink((folder + "precious.txt").c_str(), "ferrowinRunA.log"), 0);
    // A exists as a link and is skipped, so the first missing name, B, is the choice.
    EXPECT_EQ(chooseRunLogName(), folder + "ferrowinRunB.log");
    // Opening refuses the link by itself, even when the caller names it directly without asking
    // for a choice; the line logged next then has no file to go to.
    EXPECT_FALSE(openRunLog(folder + "ferrowinRunA.log"));
    logLine("lost");
    EXPECT_EQ(lines("precious.txt"), std::vector<std::string>{"keep me"});
    // With every name taken, the link is still not written through.
    for (const char* name : {"ferrowinRunB.log", "ferrowinRunC.log", "ferrowinRunD.log", "ferrowinRunE.log"})
        ASSERT_EQ(::symlink((folder + "precious.txt").c_str(), name), 0);
    // The choice still returns a name when none is usable, so the refusal has to come from the
    // opening.
    EXPECT_FALSE(openRunLog(chooseRunLogName()));
    EXPECT_EQ(lines("precious.txt"), std::vector<std::string>{"keep me"});
    // Another user's log is passed over and never written.
    if (::geteuid() == 0) {
        ::unlink("ferrowinRunB.log");
        std::ofstream("ferrowinRunB.log") << "someone else's run\n";
        // Giving a file to another owner needs root, hence the check of the effective user around
        // this part.
        ASSERT_EQ(::chown("ferrowinRunB.log", 65534, 65534), 0);
        ::unlink("ferrowinRunE.log");
        EXPECT_EQ(chooseRunLogName(), folder + "ferrowinRunE.log");
        EXPECT_FALSE(openRunLog(folder + "ferrowinRunB.log"));
        EXPECT_EQ(lines("ferrowinRunB.log"), std::vector<std::string>{"someone else's run"});
        // E must be taken again: a missing name would be preferred to the existing C that the last
        // part expects to be chosen.
        ASSERT_EQ(::symlink((folder + "precious.txt").c_str(), "ferrowinRunE.log"), 0);
    }
    // A plain file of our own is emptied and written.
    ::unlink("ferrowinRunC.log");
    std::ofstream("ferrowinRunC.log") << "an old run\n";
    ASSERT_TRUE(openRunLog(chooseRunLogName()));
    logLine("new run");
    EXPECT_EQ(lines("ferrowinRunC.log"), std::vector<std::string>{"new run"});
}

// A second name of one of the user's own files, made under a log's name
// (where hard links to others' files are allowed), is a plain file of the
// user's: it is passed over and never emptied, and the refusal names the
// file.
TEST_F(ProcessorLogTest, ASecondNameOfAnotherFileIsNeverEmptied)
{
    std::ofstream("precious.txt") << "keep me\n";
    // Both names now lead to the same contents, so emptying the log's name would empty
    // precious.txt too.
    ASSERT_EQ(::link("precious.txt", "ferrowinRunA.log"), 0);
    // Time 100 makes A the oldest of the five. A choice by age alone would take it; the expected
    // answer is B at 200.
    const struct timespec oldest[2] = {{100, 0}, {100, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "ferrowinRunA.log", oldest, 0), 0);
    touch("ferrowinRunB.log", 200);
    touch("ferrowinRunC.log", 300);
    touch("ferrowinRunD.log", 400);
    touch("ferrowinRunE.log", 500);
    EXPECT_EQ(chooseRunLogName(), folder + "ferrowinRunB.log");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(openRunLog(folder + "ferrowinRunA.log"));
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find(folder + "ferrowinRunA.log"), std::string::npos) << told;
    logLine("lost");
    EXPECT_EQ(lines("precious.txt"), std::vector<std::string>{"keep me"});
}

TEST_F(ProcessorLogTest, LogStartsWithLibraryVersionAndEveryLineIsFlushed)
{
    touch("ferrowinRunA.log", 100);
    std::ofstream("ferrowinRunA.log") << "an old run\nof two lines\n";
    // A bare name is accepted as well as a full path; it resolves against the current folder.
    ASSERT_TRUE(openRunLog("ferrowinRunA.log"));
    logCoreVersion();
    // The second argument does not appear in the written line, and the result is 1, as it also is
    // when no log is open.
    EXPECT_EQ(logLine("batch line", 7), 1);
    logText("colour line");
    // Read while the log is still open: nothing may wait in a buffer.
    EXPECT_EQ(lines("ferrowinRunA.log"),
              (std::vector<std::string>{"WZCImageCore 01.00.00.06", "batch line", "colour line"}));
}

TEST_F(ProcessorLogTest, WritesWithoutALogAreDropped)
{
    closeRunLog();
    EXPECT_EQ(logLine("nowhere", 0), 1);
    setProcessingStatus("no window and no log");
    stepProcessingProgress();
    EXPECT_EQ(progressBarValue(), 0);
}

TEST_F(ProcessorLogTest, StatusShowsTextResetsBarAndLogs)
{
    processorTestApplication();
    QLabel label;
    QProgressBar bar;
    setProgressWidgets(&label, &bar);
    ASSERT_TRUE(openRunLog("ferrowinRunB.log"));
    resetProcessingProgress(10);
    // Moves the bar off its start, so that the reset by the status below can be seen.
    setProcessingProgressValue(4);
    EXPECT_EQ(progressBarValue(), 4);
    setProcessingStatus("Saving Registration Data");
    EXPECT_EQ(label.text(), QStringLiteral("Saving Registration Data"));
    // QProgressBar marks "no progress" with a value one below its minimum, so a minimum of 0 gives
    // -1.
    EXPECT_EQ(bar.value(), bar.minimum() - 1) << "the bar shows no progress after a status";
    showStatusText("caf\xe9");
    EXPECT_EQ(label.text(), QString::fromUtf8("caf\xc3\xa9")) << "window texts are Latin-1";
    // The log keeps the single byte e9 as it was given; the conversion to Unicode concerns the
    // label alone.
    EXPECT_EQ(lines("ferrowinRunB.log"), (std::vector<std::string>{"Saving Registration Data", "caf\xe9"}));
}

TEST_F(ProcessorLogTest, StepsStopAtTheMaximumButTheCounterGoesOn)
{
    processorTestApplication();
    QLabel label;
    QProgressBar bar;
    setProgressWidgets(&label, &bar);
    EXPECT_EQ(startProcessingProgress("ignored", 3), 1);
    for (int i = 0; i < 3; ++i)
        stepProcessingProgress();
    EXPECT_EQ(bar.value(), 3);
    // The fourth step of three: the counter goes to 4 while the bar stays at its maximum of 3.
    stepProcessingProgress();
    EXPECT_EQ(progressStepCount, 4);
    EXPECT_EQ(bar.value(), 3);
    // A status resets the bar but not the counter.
    setProcessingStatus("next");
    resetProcessingProgress(0);
    EXPECT_EQ(progressStepCount, 0);
    EXPECT_EQ(bar.maximum(), 0);
}

TEST_F(ProcessorLogTest, WidgetsGoneBeforeTheyAreHandedBackAreNotTouched)
{
    processorTestApplication();
    {
        // Both widgets die at the end of this block while still registered, so the reports after
        // it must notice that they are gone.
        QLabel label;
        QProgressBar bar;
        setProgressWidgets(&label, &bar);
    }
    setProcessingStatus("after the window");
    setReaderProgress(50);
    EXPECT_EQ(progressBarValue(), 0);
}

TEST_F(ProcessorLogTest, LibraryAndExchangeReportsReachTheWindowAndTheLog)
{
    processorTestApplication();
    QLabel label;
    QProgressBar bar;
    setProgressWidgets(&label, &bar);
    ASSERT_TRUE(openRunLog("ferrowinRunC.log"));
    // The hooks are global and TearDown does not restore them. They are saved after the last
    // ASSERT, and the checks that follow are EXPECTs, which do not leave the test, so the
    // restoring at its end is reached.
    const ScanHooks savedScan = scanHooks;
    const processing::Hooks savedExchange = processing::hooks();
    installProcessorHooks();

    ::setProcessingStatus(std::string("Converting scan"));
    ::resetProcessingProgress(20);
    ::stepProcessingProgress();
    ::logLine(std::string("from the reader"));
    EXPECT_EQ(label.text(), QStringLiteral("Converting scan"));
    EXPECT_EQ(bar.value(), 1);
    scanHooks.progressBegin("load", 50, 0);
    // The step carries the position itself, 30 of 50, rather than adding one to the bar as the
    // step before it did.
    scanHooks.progressStep(30, 50, 0);
    EXPECT_EQ(bar.maximum(), 50);
    EXPECT_EQ(scanProgressCurrent(), 30);
    scanHooks.progressText("Loading");
    EXPECT_EQ(label.text(), QStringLiteral("Loading"));
    EXPECT_EQ(lines("ferrowinRunC.log"), (std::vector<std::string>{"Converting scan", "from the reader", "Loading"}));

    scanHooks = savedScan;
    processing::installHooks(savedExchange);
}

TEST_F(ProcessorLogTest, ReportsOfWorkBesideTheWindowGoToTheLogAlone)
{
    processorTestApplication();
    QLabel label;
    QProgressBar bar;
    setProgressWidgets(&label, &bar);
    ASSERT_TRUE(openRunLog("ferrowinRunD.log"));
    resetProcessingProgress(10);
    setProcessingProgressValue(4);
    setProcessingStatus("Generating Images");
    // The status above has reset the bar, so 4 is set again to give the thread's reports something
    // they could disturb.
    setProcessingProgressValue(4);
    std::thread beside([] {
        // Holds for the thread that creates it and for as long as it lives; the status text still
        // reaches the log.
        const OffWindowReports quiet;
        setProcessingStatus("Saving Bubble Image");
        resetProcessingProgress(500);
        setProcessingProgressValue(300);
        stepProcessingProgress();
        // The bar stands at 4, yet a thread with its reports held off gets 0, the same answer as
        // with no bar.
        EXPECT_EQ(progressBarValue(), 0) << "the window's bar is not read either";
    });
    // Joining first ensures that the thread's reports are finished before the widgets and the log
    // are examined.
    beside.join();
    EXPECT_EQ(label.text(), QStringLiteral("Generating Images"));
    EXPECT_EQ(bar.maximum(), 10);
    EXPECT_EQ(bar.value(), 4);
    EXPECT_EQ(lines("ferrowinRunD.log"), (std::vector<std::string>{"Generating Images", "Saving Bubble Image"}));
    // The scope ends with its thread's reports: this thread reaches the window.
    {
        const OffWindowReports quiet;
        setProcessingStatus("held back");
    }
    setProcessingStatus("Saving WZC ... ");
    EXPECT_EQ(label.text(), QStringLiteral("Saving WZC ... "));
}

}  // namespace
}  // namespace processorlog
