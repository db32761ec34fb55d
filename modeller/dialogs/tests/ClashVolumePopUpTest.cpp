/*
 * Exercises the clash volume dialog through its record: the prompt fills the fields from it, the
 * buttons and arrows write back to it, and its callbacks reach a struct that counts the calls.
 * Prompting returns at once with the dialog shown, and a separate wait blocks until it closes, so
 * the user's actions are queued between the two. The result tells how it ended: 1 for Process, 2
 * for Clear, 3 for Escape. The dialog object outlives a prompt, and so does its step size.
 */
#include "ClashVolumePopUp.h"
#include "PlacementFixtures.h"

#include <QTimer>

#include <functional>

namespace {

struct Window {
    int redraws = 0;
    int clears = 0;
    bool picks = true;
    Vector picked{1.5, 2.5, 3.5};
};

int redraw(void* data)
{
    ++static_cast<Window*>(data)->redraws;
    return 0;
}
void clearBox(void* data)
{
    ++static_cast<Window*>(data)->clears;
}
// A refused pick leaves position untouched and answers false, so the return value alone tells the
// caller whether position was filled.
bool pick(void* data, Vector& position)
{
    auto* w = static_cast<Window*>(data);
    if (w->picks)
        position = w->picked;
    return w->picks;
}

class ClashVolume : public PlacementTest {
protected:
    void SetUp() override
    {
        PlacementTest::SetUp();
        // Each test starts from a fresh record. callbackData comes back as the void* of each
        // callback, so it must point at the Window they cast it to.
        record = ClashDetectionVolume{};
        record.callbackData = &window;
        record.updateDisplay = &redraw;
        record.clearVolume = &clearBox;
        record.pickPosition = &pick;
    }
    // Prompts, runs the user's actions inside the caller's wait, and
    // answers the result.
    int run(const std::function<void(ClashDetectionVolumePopUp&)>& user)
    {
        EXPECT_EQ(clashDetectionVolumePromptBox(&record), 0);
        ClashDetectionVolumePopUp* d = clashDetectionVolumePopUp();
        EXPECT_TRUE(d->isVisible());
        // Queued with the dialog as context and run by the event loop of the wait. The script can
        // be held by reference because the wait returns before this function does.
        QTimer::singleShot(0, d, [d, &user] { user(*d); });
        clashDetectionVolumeWait();
        EXPECT_FALSE(d->isVisible());
        return record.result;
    }
    static void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        // Selecting the old text makes the first key replace it. Keys rather than setText send
        // each intermediate text through the field's input handling.
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    Window window;
    ClashDetectionVolume record;
};

TEST_F(ClashVolume, FillShowsTheRecordAndTheStepAndUnchecksAutoUpdate)
{
    record.minCorner[0] = 1.0f;
    record.maxCorner[2] = 2.5f;
    record.grainSize = 0.03f;
    EXPECT_EQ(run([&](ClashDetectionVolumePopUp& d) {
                  EXPECT_EQ(d.windowTitle(), "Clash Detection Volume Clipping");
                  EXPECT_EQ(child<QLineEdit>(&d, "xMinCornerInput")->text(), "1.0000");
                  EXPECT_EQ(child<QLineEdit>(&d, "zMaxCornerInput")->text(), "2.5000");
                  EXPECT_EQ(d.grainSizeTextField->text(), "0.0300");
                  EXPECT_EQ(d.stepSizeTextField->text(), "0.1000");
                  EXPECT_FALSE(d.autoCheckBox->isChecked());
                  EXPECT_EQ(child<QToolButton>(&d, "yMaxSpinBoxDownArrow")->size(), QSize(17, 11));
                  EXPECT_TRUE(child<QGroupBox>(&d, "minCornerFrame")->font().bold());
                  QTest::keyClick(&d, Qt::Key_Escape);
              }),
              3);
}

TEST_F(ClashVolume, UpArrowAddsTheStepAndRedrawsOnlyWithAutoUpdate)
{
    record.minCorner[1] = 1.0f;
    EXPECT_EQ(run([&](ClashDetectionVolumePopUp& d) {
                  click(child<QToolButton>(&d, "yMinSpinBoxUpArrow"));
                  EXPECT_EQ(d.cornerInput[0][1]->text(), "1.1000");
                  // The arrow writes the record at once, 1.0 + 0.1 = 1.1; the auto-update box
                  // decides only whether the window is redrawn as well.
                  EXPECT_FLOAT_EQ(record.minCorner[1], 1.1f);
                  EXPECT_EQ(window.redraws, 0);
                  click(d.autoCheckBox);
                  click(child<QToolButton>(&d, "yMinSpinBoxDownArrow"));
                  EXPECT_EQ(d.cornerInput[0][1]->text(), "1.0000");
                  EXPECT_EQ(window.redraws, 1);
                  click(d.buttonProcess);
              }),
              1);
}

TEST_F(ClashVolume, ApplySortsTheCornersAndKeepsARefusedFieldsRecordValue)
{
    record.minCorner[1] = 4.0f;
    record.grainSize = 0.05f;
    run([&](ClashDetectionVolumePopUp& d) {
        type(d.cornerInput[0][0], "5");
        type(d.cornerInput[1][0], "2");
        // Emptied fields pass the change rule but are refused on Apply.
        type(d.cornerInput[0][1], "");
        // Typing an empty string sends no key; it only focuses and selects, and the Backspace then
        // empties the field.
        QTest::keyClick(d.cornerInput[0][1], Qt::Key_Backspace);
        d.grainSizeTextField->selectAll();
        QTest::keyClick(d.grainSizeTextField, Qt::Key_Backspace);
        click(d.buttonApply);
        EXPECT_FLOAT_EQ(record.minCorner[0], 2.0f);
        EXPECT_FLOAT_EQ(record.maxCorner[0], 5.0f);
        EXPECT_EQ(d.cornerInput[0][0]->text(), "2.0000");
        EXPECT_EQ(d.cornerInput[1][0]->text(), "5.0000");
        // The emptied minimum y falls back to the record's 4, the maximum y is 0, and sorting
        // swaps them to 0 and 4.
        EXPECT_FLOAT_EQ(record.minCorner[1], 0.0f);
        EXPECT_FLOAT_EQ(record.maxCorner[1], 4.0f);
        EXPECT_EQ(d.cornerInput[1][1]->text(), "4.0000");
        EXPECT_FLOAT_EQ(record.grainSize, 0.05f);
        EXPECT_EQ(d.grainSizeTextField->text(), "0.0500");
        EXPECT_EQ(window.redraws, 1);
        click(d.buttonCancel);
    });
}

TEST_F(ClashVolume, ProcessUsesOnlyTheValuesStoredBeforeTyping)
{
    EXPECT_EQ(run([&](ClashDetectionVolumePopUp& d) {
                  type(d.cornerInput[1][2], "7");
                  // Return stores the 7 in the record. The 9 typed next gets no Return, and
                  // Process does not read it from the field, so the maximum x stays 0.
                  QTest::keyClick(d.cornerInput[1][2], Qt::Key_Return);
                  type(d.cornerInput[1][0], "9");
                  click(d.buttonProcess);
              }),
              1);
    EXPECT_FLOAT_EQ(record.maxCorner[2], 7.0f);
    EXPECT_FLOAT_EQ(record.maxCorner[0], 0.0f);
}

TEST_F(ClashVolume, PickShowsThePositionButLeavesTheRecord)
{
    run([&](ClashDetectionVolumePopUp& d) {
        click(d.maxCornerPickButton);
        EXPECT_EQ(d.cornerInput[1][0]->text(), "1.5000");
        EXPECT_EQ(d.cornerInput[1][2]->text(), "3.5000");
        window.picks = false;
        click(d.minCornerPickButton);
        EXPECT_EQ(d.cornerInput[0][0]->text(), "0.0000");
        click(d.buttonCancel);
    });
    EXPECT_FLOAT_EQ(record.maxCorner[0], 0.0f);
}

TEST_F(ClashVolume, StepChangesOnlyTheArrowStepAndSurvivesThePrompt)
{
    run([&](ClashDetectionVolumePopUp& d) {
        type(d.stepSizeTextField, "0.5");
        QTest::keyClick(d.stepSizeTextField, Qt::Key_Return);
        EXPECT_EQ(window.redraws, 0);
        click(d.upArrow[0][0]);
        EXPECT_FLOAT_EQ(record.minCorner[0], 0.5f);
        click(d.buttonCancel);
    });
    run([&](ClashDetectionVolumePopUp& d) {
        EXPECT_EQ(d.stepSizeTextField->text(), "0.5000");
        click(d.buttonCancel);
    });
    // The step lives in the dialog, not in the record, so it is put back to 0.1 for the tests that
    // count on that default.
    clashDetectionVolumePopUp()->stepSize = 0.1f;
}

TEST_F(ClashVolume, ClearCallsTheWindowAndReportsTwoEvenWithoutACallback)
{
    EXPECT_EQ(run([&](ClashDetectionVolumePopUp& d) { click(d.buttonClear); }), 2);
    EXPECT_EQ(window.clears, 1);
    record.clearVolume = nullptr;
    EXPECT_EQ(run([&](ClashDetectionVolumePopUp& d) { click(d.buttonClear); }), 2);
}

TEST_F(ClashVolume, ANonFiniteCornerIsShownClampedAndReported)
{
    // The fill puts a clamped number in the field in place of infinity and names the bad value in
    // the status text.
    record.maxCorner[0] = std::numeric_limits<float>::infinity();
    run([&](ClashDetectionVolumePopUp& d) {
        EXPECT_TRUE(statusText().contains("INVALID maximum x corner = inf"));
        EXPECT_FALSE(d.cornerInput[1][0]->text().isEmpty());
        click(d.buttonCancel);
    });
}

}  // namespace
