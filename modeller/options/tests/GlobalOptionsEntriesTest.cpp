// The Global Options entry functions: making and showing the dialog once,
// the missing-file question over it and the folder a located file adds to
// the search path.

#include "GlobalOptionsFixture.h"
#include "GlobalOptionsPathTab.h"
#include "MissingFilePrompt.h"
#include "ProgressBox.h"
#include "ProgressMeter.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace global_options_test;

namespace {

struct GlobalOptionsEntries : GlobalOptionsFixture {
    std::vector<std::string> searchPaths()
    {
        std::vector<std::string> paths;
        std::vector<bool> enabled;
        options->getSearchPaths(paths, enabled);
        return paths;
    }

    // Answers the question that the call puts up by a click on the button,
    // from the loop that waits for it (events run before the question is up
    // only look again).
    int askAndAnswer(const char* fileName, QPushButton* (*button)(EventMuncherControlPopUp&),
                     const std::function<void()>& whileAsked = {})
    {
        whenAsked(
            [=](EventMuncherControlPopUp& prompt) {
                if (whileAsked)
                    whileAsked();
                QTest::mouseClick(button(prompt), Qt::LeftButton);
            },
            100);
        return globalVariablesEditSearchPath(fileName);
    }

    static void whenAsked(std::function<void(EventMuncherControlPopUp&)> action, int triesLeft)
    {
        QTimer::singleShot(0, [=] {
            EventMuncherControlPopUp* prompt = eventMuncherControlPopUp();
            if ((!prompt || !prompt->isVisible()) && triesLeft > 0) {
                whenAsked(action, triesLeft - 1);
                return;
            }
            ASSERT_TRUE(prompt);
            ASSERT_TRUE(prompt->isVisible());
            action(*prompt);
        });
    }

    static QPushButton* ignore(EventMuncherControlPopUp& p) { return p.ignoreButton; }
    static QPushButton* ignoreAll(EventMuncherControlPopUp& p) { return p.ignoreAllButton; }
};

TEST_F(GlobalOptionsEntries, TheDialogIsMadeOnceAndKeepsItsOptions)
{
    options->defaultRangeClippingNear = 123;
    ASSERT_EQ(globalVariablesPromptBox(options.get()), 0);
    GlobalOptionsPopUp* first = globalOptionsPopUp;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->misc2DRanClipNearTextField->text(), "123");

    GlobalVariables other((folder.path() + "/other").toStdString());
    other.defaultRangeClippingNear = 456;
    first->hide();
    ASSERT_EQ(globalVariablesPromptBox(&other), 0);
    EXPECT_EQ(globalOptionsPopUp, first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->misc2DRanClipNearTextField->text(), "123");
    EXPECT_EQ(first->options(), options.get());
}

TEST_F(GlobalOptionsEntries, TheCaptionEntryFollowsTheDocument)
{
    refreshGlobalOptionsCaption();  // no dialog: nothing to do
    hideGlobalOptionsPromptBox();
    dialog();
    options->setIntegerOption("Miscellaneous", "DecimalPlaces", 3);
    EXPECT_EQ(globalOptionsPopUp->windowTitle(), "Global Options");
    refreshGlobalOptionsCaption();
    EXPECT_EQ(globalOptionsPopUp->windowTitle(), "Global Options - Unsaved Changes");
    EXPECT_TRUE(globalOptionsPopUp->saveButtn->isEnabled());
}

TEST_F(GlobalOptionsEntries, ALocatedFileAddsTheFolderAboveItsMatch)
{
    struct Case {
        const char* requested;
        const char* located;
        std::vector<std::string> added;
    };
    const Case cases[] = {
        {".\\scans\\a.wzc", "D:/Data/Scans/a.wzc", {"D:\\Data"}},
        {"a.wzc", "a.wzc", {"\\"}},
        {"other.wzc", "D:\\x\\a.wzc", {}},
        {"Scans\\b.wzc", "/mnt/site/other/b.wzc", {"\\mnt\\site\\other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        options->clearSearchPaths();
        options->saveOptionsFile(0);
        dialog();
        EXPECT_EQ(globalVariablesAddSearchPathFromFile(c.requested, c.located), 0);
        EXPECT_EQ(searchPaths(), c.added);
        // The page is refilled only when something was added.
        GlobalOptionsPathTab& page = *globalOptionsPopUp->globalOptionsPathTab1;
        if (!c.added.empty()) {
            EXPECT_EQ(page.searchPathItem()->childCount(), 1);
        }
    }
}

std::vector<std::string> recordedScans;
void recordScan(const std::string& located) { recordedScans.push_back(located); }

TEST_F(GlobalOptionsEntries, WithoutADialogNothingIsAddedButTheScanIsRecorded)
{
    recordedScans.clear();
    setRecordScanLocationHook(recordScan);
    EXPECT_EQ(globalVariablesAddSearchPathFromFile("a.wzc", "/data/a.wzc"), -1);
    EXPECT_EQ(globalVariablesAddSearchPathFromFile("a.sat", "/data/a.sat"), -1);
    setRecordScanLocationHook(nullptr);
    EXPECT_EQ(recordedScans, std::vector<std::string>{"/data/a.wzc"});
    EXPECT_TRUE(searchPaths().empty());
}

TEST_F(GlobalOptionsEntries, TheQuestionsFailuresAnswerTheirCodes)
{
    EXPECT_EQ(globalVariablesEditSearchPath("a.wzc"), -1);  // no dialog yet
    dialog();
    EXPECT_EQ(globalVariablesEditSearchPath(nullptr), -2);
    setIgnoreAllMissingFiles(true);
    EXPECT_EQ(globalVariablesEditSearchPath("a.wzc"), 4);
    EXPECT_EQ(globalVariablesEditSearchPath(nullptr), 4);
}

TEST_F(GlobalOptionsEntries, TheAnswerComesBackOverThePathsPage)
{
    GlobalOptionsPopUp& d = dialog();
    d.tabWidget->setCurrentWidget(d.tab);
    EXPECT_EQ(askAndAnswer("a.wzc", ignore), 2);
    EXPECT_EQ(d.tabWidget->currentWidget(), d.globalOptionsPathTab1);
    EXPECT_FALSE(eventMuncherControlPopUp()->isVisible());
    EXPECT_FALSE(getIgnoreAllMissingFiles());

    EXPECT_EQ(askAndAnswer("a.wzc", ignoreAll), 3);
    EXPECT_TRUE(getIgnoreAllMissingFiles());
    // Nothing more is asked until loading clears the flag.
    EXPECT_EQ(globalVariablesEditSearchPath("b.wzc"), 4);
    EXPECT_FALSE(eventMuncherControlPopUp()->isVisible());
    setIgnoreAllMissingFiles(false);
    EXPECT_EQ(askAndAnswer("b.wzc", ignore), 2);
}

TEST_F(GlobalOptionsEntries, ASecondQuestionWhileOneWaitsIsIgnoredWithoutAnotherLoop)
{
    dialog();
    int second = 0;
    const int first = askAndAnswer("a.wzc", ignoreAll, [&] { second = globalVariablesEditSearchPath("b.wzc"); });
    EXPECT_EQ(second, 2);
    EXPECT_EQ(first, 3);
    // The first question's file is the one that was asked about.
    EXPECT_EQ(eventMuncherControlPopUp()->fileName(), "a.wzc");
}

TEST_F(GlobalOptionsEntries, AQuestionLeftWithoutAnAnswerAnswersMinusThree)
{
    dialog();
    // The loop is left, but the answer is taken back before it is read.
    whenAsked(
        [](EventMuncherControlPopUp& prompt) {
            prompt.ignore();
            missingFileAnswer = 0;
        },
        100);
    EXPECT_EQ(globalVariablesEditSearchPath("a.wzc"), -3);
    EXPECT_FALSE(getIgnoreAllMissingFiles());
}

TEST_F(GlobalOptionsEntries, AProgressDisplayGivesWayToTheQuestionAndComesBack)
{
    dialog();
    ASSERT_EQ(startProgressPromptBox("Loading scans", 10, false), 0);
    updateProgressMeter(3, 10, true);
    bool closedWhileAsked = false;
    EXPECT_EQ(askAndAnswer("a.wzc", ignore, [&] { closedWhileAsked = progressMeter == nullptr; }), 2);
    EXPECT_TRUE(closedWhileAsked);
    ASSERT_TRUE(progressMeter);
    EXPECT_EQ(currentProgressTitle(), "Loading scans");
    EXPECT_EQ(currentProgressSteps(), 10u);
    EXPECT_EQ(currentProgressStep(), 3u);
    killProgressMeter();
}

}  // namespace
