/*
 * Checks the module-wide callback slots for messages and progress, the progress counting of a tree
 * node, and the shared print buffer. The three progress functions below write into one log object,
 * which the fixture empties and wires up before each test, after the base fixture has started the
 * kernel. A test then drives a node through start, step and end and reads back both the node's
 * counters and the log.
 */
#include "ModelTreeFixture.h"

#include <cstring>

namespace {
struct ProgressLog {
    int starts = 0;
    int ends = 0;
    bool running = false;
    std::vector<int> shown;
};
ProgressLog progress;

// Imitates a display that can show one progress at a time: 0 accepts the start, 1 refuses it while
// another is running.
int startRefusingSecond(const char*, int, bool)
{
    ++progress.starts;
    if (progress.running) return 1;
    progress.running = true;
    return 0;
}
void stepShow(int step, int, bool) { progress.shown.push_back(step); }
void endDisplay()
{
    ++progress.ends;
    progress.running = false;
}

class ModelServicesTest : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        progress = ProgressLog{};
        setProgressStartCallback(startRefusingSecond);
        setProgressStepCallback(stepShow);
        setProgressEndCallback(endDisplay);
    }
};
}  // namespace

TEST_F(ModelServicesTest, SettersStoreAndReturnTheFunction)
{
    EXPECT_EQ(setMessageCallback(printMessageToConsole), printMessageToConsole);
    EXPECT_EQ(messageCallback(), printMessageToConsole);
    // The setter returns the function now stored, not the one it replaced, so storing null gives
    // null although SetUp had installed endDisplay.
    EXPECT_EQ(setProgressEndCallback(nullptr), nullptr);
    EXPECT_EQ(progressEndCallback(), nullptr);
}

TEST_F(ModelServicesTest, FirstNodeInstallsTheConsoleMessageFunction)
{
    setMessageCallback(nullptr);
    threeDrawSingle_c window;
    EXPECT_EQ(messageCallback(), printMessageToConsole);
    testing::internal::CaptureStdout();
    const int answer = messageCallback()("Hello", 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Hello7\n");
    EXPECT_EQ(answer, 1);
}

TEST_F(ModelServicesTest, StepsShowTheCountFromZero)
{
    threeDrawSingle_c window;
    RotVkNode* node = window.getRootNode();
    node->startProgress(10, "Working", false);
    EXPECT_TRUE(node->isProgressRunning());
    node->stepProgress();
    node->stepProgress();
    node->stepProgress();
    // The count is shown before it is raised: three steps show 0, 1, 2 and leave the counter at 3.
    EXPECT_EQ(progress.shown, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(node->getProgressCount(), 3);
    EXPECT_EQ(node->getProgressTotal(), 10);
    node->endProgress();
    EXPECT_EQ(progress.ends, 1);
    EXPECT_FALSE(node->isProgressRunning());
    EXPECT_EQ(node->getProgressCount(), 0);
}

TEST_F(ModelServicesTest, InnerStartDoesNotCloseTheOuterDisplay)
{
    threeDrawMulti_c window;
    RotVkNode* outer = window.getRootNode();
    RotVkNode* inner = window.getCloudBasket();
    outer->startProgress(5, "Outer", true);
    inner->startProgress(3, "Inner", false);
    // The refused start leaves the inner node idle with a total of 0, so its later step and end
    // must not reach the outer node's display.
    EXPECT_FALSE(inner->isProgressRunning());
    EXPECT_EQ(inner->getProgressTotal(), 0);
    inner->stepProgress();
    EXPECT_EQ(progress.shown, (std::vector<int>{0}));
    inner->endProgress();
    EXPECT_EQ(progress.ends, 0);
    EXPECT_TRUE(progress.running);
    outer->endProgress();
    EXPECT_EQ(progress.ends, 1);
}

TEST_F(ModelServicesTest, EndWithoutStartCallsNothing)
{
    threeDrawSingle_c window;
    window.getRootNode()->endProgress();
    EXPECT_EQ(progress.ends, 0);
}

TEST_F(ModelServicesTest, WithoutSlotsProgressDoesNothing)
{
    setProgressStartCallback(nullptr);
    setProgressStepCallback(nullptr);
    threeDrawSingle_c window;
    RotVkNode* node = window.getRootNode();
    node->startProgress(4, "x", false);
    node->stepProgress();
    EXPECT_FALSE(node->isProgressRunning());
    EXPECT_EQ(node->getProgressCount(), 0);
}

TEST(PrintfToBuffer, OneBufferOverwrittenByTheNextCall)
{
    const char* first = printfToBuffer("%s %d", "pipe", 3);
    EXPECT_STREQ(first, "pipe 3");
    // Width 5 with zero padding and one decimal; 2.25 is exact in binary, so the tie rounds to the
    // even digit and gives 002.2.
    const char* second = printfToBuffer("%05.1f", 2.25);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "002.2");
}

TEST(PrintfToBuffer, LongTextIsCutToTheBuffer)
{
    const std::string longText(5000, 'x');
    const char* text = printfToBuffer("%s", longText.c_str());
    // One byte of the buffer is kept for the terminating zero.
    EXPECT_EQ(std::strlen(text), printfToBufferSize - 1);
    // The previous text may be an argument of the next call.
    const char* again = printfToBuffer("<%s>", printfToBuffer("ab"));
    EXPECT_STREQ(again, "<ab>");
}
