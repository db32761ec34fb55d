/*
 * Drives the mixed-pixel, point-thinning and segmentation prompts, both as bare dialogs and
 * through the functions that show them modally. Filling a dialog clamps values outside its range
 * and reports them on the status line, while the caller's variable changes only when the prompt is
 * accepted. Because a modal prompt blocks its caller, each test queues its user actions with
 * whenShown before it calls the prompt function. What those actions see inside the dialog is
 * checked there or carried out through captured flags.
 */
#include "modeller/dialogs/core/NumberInputRules.h"
#include "PlacementFixtures.h"
#include "ScanProcessingPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <functional>

namespace {

// Adds two helpers to the shared placement fixture: one acts on a modal dialog from within its own
// event loop, the other replaces the text of a field as a user would.
class ScanPromptsTest : public PlacementTest {
protected:
    // Runs `step` on the prompt's dialog once it is up.
    template <class Dialog>
    static void whenShown(std::function<void(Dialog*)> step)
    {
        // The zero timer fires when an event loop next runs, which here is the loop of the modal
        // prompt. It must be set before the prompt is called, since that call does not return
        // until the dialog is finished.
        QTimer::singleShot(0, [step] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves just this lambda, not the test, so the step is skipped when
            // another dialog, or none, is up.
            ASSERT_NE(dialog, nullptr);
            step(dialog);
        });
    }
    static void retype(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        // With the old text selected, the first key replaces it; otherwise the new digits would be
        // added to the value already shown.
        field->selectAll();
        QTest::keyClicks(field, text);
    }
};

TEST_F(ScanPromptsTest, MaskLayoutTexts)
{
    MaskMixedPixelsPopUp dialog;
    EXPECT_EQ(dialog.objectName(), "MaskMixedPixelsPopUp");
    EXPECT_EQ(dialog.windowTitle(), "Mask Mixed Pixels Options");
    EXPECT_EQ(dialog.size(), QSize(340, 175));
    // Equal smallest and largest sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.isSizeGripEnabled());
    EXPECT_EQ(dialog.toolTip(), "Rejection angle (0.0 - 180.0 degs).");
    EXPECT_EQ(child<QGroupBox>(&dialog, "GroupBox3")->title(), "Mask Mixed Pixels");
    EXPECT_EQ(child<QLabel>(&dialog, "TextLabel1")->text(), "Max. Allowable Mixed Neighbours");
    EXPECT_EQ(child<QLabel>(&dialog, "TextLabel1_2")->text(), "Rejection Angle (degs)");
    auto* combo = child<QComboBox>(&dialog, "mixedNeightboursComboBox");
    // An ASSERT, because the lines below read items by index up to 7.
    ASSERT_EQ(combo->count(), 8);
    EXPECT_EQ(combo->itemText(0), "1");
    EXPECT_EQ(combo->itemText(7), "8");
    EXPECT_EQ(combo->currentText(), "3");
    EXPECT_EQ(combo->maxCount(), 10);
    EXPECT_EQ(combo->maxVisibleItems(), 10);
    EXPECT_NE(child<QLineEdit>(&dialog, "mixedPixelsRejAngleTextField"), nullptr);
    EXPECT_TRUE(child<QPushButton>(&dialog, "thinButtonOk")->isDefault());
    EXPECT_EQ(child<QPushButton>(&dialog, "thinButtonOk")->text(), "OK");
    EXPECT_EQ(child<QPushButton>(&dialog, "thinButtonCancel")->text(), "Cancel");
}

TEST_F(ScanPromptsTest, MaskFillClampsAndReports)
{
    // One row of input, the texts the dialog should show for it, and the status message, which is
    // empty when nothing was clamped.
    struct Case {
        int count;
        float angle;
        QString shownCount, shownAngle, message;
    };
    // The two values are corrected in different ways. A count outside 1 to 8 goes to 1 even when
    // it is too large, so 9 becomes 1 and not 8. An angle goes to the nearer limit, so 200 becomes
    // 180 and -3 becomes 0. The limits themselves pass without a message.
    const Case cases[] = {
        {2, 5.0f, "2", "5.00", ""},
        {0, 5.0f, "1", "5.00", "INVALID neighbour count = 0 (resetting to 1)"},
        {9, 5.0f, "1", "5.00", "INVALID neighbour count = 9 (resetting to 1)"},
        {8, 200.0f, "8", "180.00", "INVALID rejection angle = 200.000000 (resetting to 180.000000)"},
        {1, -3.0f, "1", "0.00", "INVALID rejection angle = -3.000000 (resetting to 0.000000)"},
        {1, 180.0f, "1", "180.00", ""},
    };
    for (const Case& c : cases) {
        // Each message is compared as a whole, so text left by the previous row would make the
        // next one fail.
        status->clear();
        MaskMixedPixelsPopUp dialog;
        dialog.fill(MixedPixelParameters{c.count, c.angle});
        EXPECT_EQ(dialog.mixedNeightboursComboBox->currentText(), c.shownCount) << c.count;
        EXPECT_EQ(dialog.mixedPixelsRejAngleTextField->text(), c.shownAngle) << c.angle;
        EXPECT_EQ(statusText(), c.message);
    }
}

TEST_F(ScanPromptsTest, MaskTakesTheChosenValuesOnOk)
{
    MixedPixelParameters parameters;
    // The texts checked first, "2" and "5.00", come from a default-constructed record.
    whenShown<MaskMixedPixelsPopUp>([](MaskMixedPixelsPopUp* dialog) {
        EXPECT_EQ(dialog->mixedNeightboursComboBox->currentText(), "2");
        EXPECT_EQ(dialog->mixedPixelsRejAngleTextField->text(), "5.00");
        // The items start at 1, so index 3 is the entry "4", the count expected in the record at
        // the end.
        dialog->mixedNeightboursComboBox->setCurrentIndex(3);
        retype(dialog->mixedPixelsRejAngleTextField, "4x5.5");  // the x is undone as it is typed
        EXPECT_EQ(dialog->mixedPixelsRejAngleTextField->text(), "45.5");
        QTest::keyClick(dialog->mixedPixelsRejAngleTextField, Qt::Key_Return);
    });
    EXPECT_EQ(mlPromptBox(parameters), 0);
    EXPECT_EQ(parameters.maxNeighbours, 4);
    EXPECT_FLOAT_EQ(parameters.rejectionAngle, 45.5f);
}

TEST_F(ScanPromptsTest, MaskRefusedAngleKeepsTheDialogOpenAndCancelKeepsTheRecord)
{
    // Both values are out of range on purpose. The dialog opens with corrected ones, so the record
    // can keep 0 and 200 only if neither filling nor cancelling writes to it.
    MixedPixelParameters parameters{0, 200.0f};
    bool stayedOpen = false;
    whenShown<MaskMixedPixelsPopUp>([&stayedOpen](MaskMixedPixelsPopUp* dialog) {
        // 190 is above the 180 degree limit, so OK has to refuse it.
        retype(dialog->mixedPixelsRejAngleTextField, "190");
        click(dialog->thinButtonOk);
        stayedOpen = dialog->isVisible();
        // Closes the dialog after the refusal; otherwise the prompt's event loop would go on and
        // the test would hang.
        click(dialog->thinButtonCancel);
    });
    EXPECT_EQ(mlPromptBox(parameters), -1);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(parameters.maxNeighbours, 0);
    EXPECT_EQ(parameters.rejectionAngle, 200.0f);
}

TEST_F(ScanPromptsTest, LengthPromptLayoutsAndTexts)
{
    PointsThinningPopUp thinning;
    EXPECT_EQ(thinning.objectName(), "PointsThinningPopUp");
    EXPECT_EQ(thinning.windowTitle(), "Points Thinning Options");
    EXPECT_EQ(thinning.size(), QSize(270, 140));
    EXPECT_EQ(thinning.minimumSize(), thinning.maximumSize());
    EXPECT_EQ(thinning.toolTip(), "The minimum distance between adjacent data points (> 0.0001 m).");
    EXPECT_EQ(child<QGroupBox>(&thinning, "GroupBox3")->title(), "Points Thinning");
    EXPECT_EQ(child<QLabel>(&thinning, "TextLabel1")->text(), "Spacing");
    EXPECT_NE(child<QLineEdit>(&thinning, "pointsThinningTextField"), nullptr);
    // This is the label before any value is filled in. After fill() in metres it reads "m", as the
    // clamping test below shows.
    EXPECT_EQ(child<QLabel>(&thinning, "pointsThinninUnitsTextField")->text(), "mm");
    EXPECT_EQ(child<QPushButton>(&thinning, "thinButtonOk_2")->text(), "OK");
    EXPECT_EQ(child<QPushButton>(&thinning, "thinButtonCancel_2")->text(), "Cancel");

    SegmentationTolerancePopUp segmentation;
    EXPECT_EQ(segmentation.objectName(), "SegmentationTolerancePopUp");
    EXPECT_EQ(segmentation.windowTitle(), "Segmentation");
    EXPECT_EQ(segmentation.size(), QSize(230, 130));
    EXPECT_EQ(segmentation.toolTip(), "Tolerance for determining edges during segmentation (> 0.0001 m). (Reduce "
                                      "for better - but slower - edge determination.)");
    EXPECT_EQ(child<QGroupBox>(&segmentation, "GroupBox3")->title(), "Segmentation Tolerance");
    EXPECT_EQ(child<QLabel>(&segmentation, "TextLabel1")->text(), "Tolerance");
    EXPECT_NE(child<QLineEdit>(&segmentation, "segmentatonToleranceTextField"), nullptr);
    EXPECT_EQ(child<QLabel>(&segmentation, "unitsTextField")->text(), "m");
    EXPECT_EQ(child<QPushButton>(&segmentation, "buttonOk")->text(), "OK");
    EXPECT_EQ(child<QPushButton>(&segmentation, "buttonCancel")->text(), "Cancel");
}

TEST_F(ScanPromptsTest, LengthFillClampsAndReports)
{
    struct Case {
        bool thinning;
        double metres;
        QString shown, message;
    };
    // The lower limit of 0.0001 is itself accepted, so that row has no message. Messages print six
    // decimals, which is why 0.00005 appears as 0.000050, while the field shows four. The two
    // dialogs differ in the word used, "spacing" or "tolerance".
    const Case cases[] = {
        {true, 0.00005, "0.0001", "INVALID spacing = 0.000050 (resetting to 0.000100)"},
        {true, 0.0001, "0.0001", ""},
        {true, -1.0, "0.0001", "INVALID spacing = -1.000000 (resetting to 0.000100)"},
        {true, 0.25, "0.2500", ""},
        {false, 0.02, "0.0200", ""},
        {false, 0.0, "0.0001", "INVALID tolerance = 0.000000 (resetting to 0.000100)"},
    };
    for (const Case& c : cases) {
        status->clear();
        PointsThinningPopUp thinning;
        SegmentationTolerancePopUp segmentation;
        // Both dialogs share the base class that does the filling. The cast gives the two branches
        // of the conditional a common type, so one reference can stand for either.
        SingleLengthPopUp& dialog = c.thinning ? static_cast<SingleLengthPopUp&>(thinning) : segmentation;
        dialog.fill(c.metres);
        EXPECT_EQ(dialog.lengthField->text(), c.shown) << c.metres;
        EXPECT_EQ(dialog.unitsLabel->text(), "m");
        EXPECT_EQ(statusText(), c.message);
    }
}

TEST_F(ScanPromptsTest, FeetUnitsEmptyTheUnitsLabel)
{
    // Must be set before fill(), which picks the unit label and the number format from it.
    options->defaultIOUnits = 1;
    PointsThinningPopUp dialog;
    dialog.fill(0.3048);
    EXPECT_EQ(dialog.pointsThinninUnitsTextField->text(), "");
    // The expected text comes from the same conversion function, so the test does not depend on
    // its number of decimals.
    EXPECT_EQ(dialog.pointsThinningTextField->text(), QString::fromUtf8(filterUnits(0.3048, false)));
    double metres = 0.0;
    ASSERT_TRUE(dialog.readValue(metres));
    // The value has been through rounded text and back, so it is compared with a margin instead of
    // exactly.
    EXPECT_NEAR(metres, 0.3048, 1e-4);
}

TEST_F(ScanPromptsTest, ThinningCancelLeavesTheCallersValue)
{
    // Below the limit, so the field opens at 0.0001. Neither that correction nor the typed 0.5 may
    // reach this variable when the prompt is cancelled.
    double spacing = 0.00005;
    whenShown<PointsThinningPopUp>([](PointsThinningPopUp* dialog) {
        EXPECT_EQ(dialog->pointsThinningTextField->text(), "0.0001");
        retype(dialog->pointsThinningTextField, "0.5");
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(thinPointsPromptBox(spacing), -1);
    EXPECT_EQ(spacing, 0.00005);
    // The report is made on filling, so it is there even though the prompt was cancelled.
    EXPECT_EQ(statusText(), "INVALID spacing = 0.000050 (resetting to 0.000100)");
}

TEST_F(ScanPromptsTest, ThinningReturnWithARefusedValueKeepsItOpen)
{
    double spacing = 0.01;
    bool stayedOpen = false;
    whenShown<PointsThinningPopUp>([&stayedOpen](PointsThinningPopUp* dialog) {
        // 0.00001 is below the limit of 0.0001, so the first Return must leave the dialog open.
        // The second value, 0.03, is accepted and ends the prompt.
        retype(dialog->pointsThinningTextField, "0.00001");
        QTest::keyClick(dialog->pointsThinningTextField, Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        retype(dialog->pointsThinningTextField, "0.03");
        QTest::keyClick(dialog->pointsThinningTextField, Qt::Key_Return);
    });
    EXPECT_EQ(thinPointsPromptBox(spacing), 0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_DOUBLE_EQ(spacing, 0.03);
}

TEST_F(ScanPromptsTest, SegmentationTakesTheToleranceOnOk)
{
    double tolerance = 0.02;
    whenShown<SegmentationTolerancePopUp>([](SegmentationTolerancePopUp* dialog) {
        EXPECT_EQ(dialog->segmentatonToleranceTextField->text(), "0.0200");
        retype(dialog->segmentatonToleranceTextField, "0.005");
        click(dialog->buttonOk);
    });
    EXPECT_EQ(segmentationToleranceDialogPromptBox(tolerance), 0);
    EXPECT_DOUBLE_EQ(tolerance, 0.005);

    // The second prompt starts from the accepted 0.005, and cancelling it must leave that value
    // alone.
    whenShown<SegmentationTolerancePopUp>([](SegmentationTolerancePopUp* dialog) { click(dialog->buttonCancel); });
    EXPECT_EQ(segmentationToleranceDialogPromptBox(tolerance), -1);
    EXPECT_DOUBLE_EQ(tolerance, 0.005);
}

}  // namespace
