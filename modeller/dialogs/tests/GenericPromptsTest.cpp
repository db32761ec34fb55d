// The number, length, text and choice prompts run modally, answered by
// typing into the dialog from a zero-delay timer.

#include "EntityPromptBoxes.h"
#include "PlacementFixtures.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QTimer>

#include <functional>

namespace {

// Clearing the answerer makes the prompts run their real modal loops, so each test must queue its
// input with whenShown before calling the prompt, which blocks until the dialog closes. The
// previous answerer is put back before the base class is torn down.
class GenericPrompts : public PlacementTest {
protected:
    void SetUp() override
    {
        PlacementTest::SetUp();
        previous = setPromptAnswerer(nullptr);
    }
    void TearDown() override
    {
        setPromptAnswerer(previous);
        PlacementTest::TearDown();
    }

    // Runs `act` on the modal dialog once it is up.
    static void whenShown(std::function<void(QDialog*)> act, int tries = 50)
    {
        // The timer fires inside the prompt's own event loop. act is copied into the lambda
        // because whenShown returns long before that, while the test locals which act refers to
        // outlive the blocking prompt call.
        QTimer::singleShot(0, [act, tries] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // If no modal dialog is up yet, the check is queued again, up to 50 more times, before
            // the assertion fails.
            if (!dialog && tries > 0) {
                whenShown(act, tries - 1);
                return;
            }
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
    }
    static void typeInto(QLineEdit* field, const QString& text)
    {
        // Key events pass through the field's validator and editing signals as typed input does,
        // which setText would not. The old text is selected and deleted first so that the new text
        // replaces it.
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

    PromptAnswerer previous = nullptr;
};

TEST_F(GenericPrompts, NumberPromptLayoutAndTexts)
{
    double value = 0.5;
    bool checked = false;
    whenShown([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), "GenericDblePopUp");
        EXPECT_EQ(d->windowTitle(), "Points Thining Options");
        EXPECT_EQ(d->size(), QSize(270, 140));
        EXPECT_EQ(d->minimumSize(), QSize(270, 140));
        EXPECT_TRUE(d->isModal());
        EXPECT_EQ(child<QGroupBox>(d, "mainFrame")->title(), "Spacing");
        EXPECT_EQ(child<QLabel>(d, "inputPrompt")->text(), "Value");
        EXPECT_EQ(child<QLabel>(d, "inputUnits")->text(), "m");
        auto* field = child<QLineEdit>(d, "inputTextField");
        EXPECT_EQ(field->text(), "0.5000");
        EXPECT_EQ(field->toolTip(), "Enter value here");
        auto* ok = child<QPushButton>(d, "buttonOK");
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(child<QPushButton>(d, "buttonCancel")->text(), "Cancel");
        typeInto(field, "0.25");
        click(ok);
        // Shows that the lambda ran to its end, since otherwise its expectations could be skipped
        // unnoticed.
        checked = true;
    });
    ASSERT_EQ(genericDblePromptBox(&value, "Points Thining Options", "Spacing", "m", 0.0001, 100.0,
                                   "Enter value here", "Value", 270, 140),
              0);
    EXPECT_TRUE(checked);
    EXPECT_DOUBLE_EQ(value, 0.25);
    // Without a prompt there is no prompt label.
    whenShown([&](QDialog* d) {
        // A null prompt text creates no label at all, rather than an empty one.
        EXPECT_EQ(d->findChild<QLabel*>("inputPrompt"), nullptr);
        d->reject();
    });
    EXPECT_EQ(genericDblePromptBox(&value, "c", "t", "m", 0, 1, "", nullptr, 200, 100), -1);
}

TEST_F(GenericPrompts, NumberPromptRepairsBadBounds)
{
    double value = 3.0;
    whenShown([&](QDialog* d) {
        auto* field = child<QLineEdit>(d, "inputTextField");
        EXPECT_EQ(field->text(), "3.0000");
        typeInto(field, "-9999999");
        QTest::keyClick(field, Qt::Key_Return);
    });
    // The lower bound 5 is above the upper bound 1, so both are replaced by -10000000 and
    // 10000000. The start value 3 then fits unchanged, and -9999999 lies just inside the new
    // range.
    ASSERT_EQ(genericDblePromptBox(&value, "c", "t", "", 5, 1, "", "", 200, 100), 0);
    EXPECT_DOUBLE_EQ(value, -9999999.0);
    EXPECT_TRUE(statusText().contains(
        "INVALID lowerBound, upperBound = 5.000000 1.000000 (resetting to -10000000.0 10000000.0)"))
        << statusText().toStdString();
}

TEST_F(GenericPrompts, NumberPromptHoldsItsBoundsUntilCancelled)
{
    double value = 200.0;
    bool stayed = false;
    whenShown([&](QDialog* d) {
        auto* field = child<QLineEdit>(d, "inputTextField");
        // The start value 200 is cut to the upper bound of 100 for display and reported on the
        // status line.
        EXPECT_EQ(field->text(), "100.0000");
        typeInto(field, "150");
        QTest::keyClick(field, Qt::Key_Return);
        click(child<QPushButton>(d, "buttonOK"));
        // Visibility is read while the lambda still has the dialog, after both Return and OK were
        // tried with 150. Escape must follow, or the modal loop would never end.
        stayed = d->isVisible();
        QTest::keyClick(field, Qt::Key_Escape);
    });
    EXPECT_EQ(genericDblePromptBox(&value, "c", "t", "m", 0, 100, "", "", 200, 100), -1);
    EXPECT_TRUE(stayed);
    EXPECT_DOUBLE_EQ(value, 200.0);
    EXPECT_TRUE(statusText().contains("INVALID dataValue = 200.000000 (resetting to 100.000000)"))
        << statusText().toStdString();
    // A start value below the range is shown at the lower bound.
    value = -4;
    whenShown([&](QDialog* d) {
        EXPECT_EQ(child<QLineEdit>(d, "inputTextField")->text(), "0.0000");
        click(child<QPushButton>(d, "buttonOK"));
    });
    // Accepting without typing stores the clamped value, so -4 becomes 0. In the cancelled case
    // above the caller kept its 200.
    EXPECT_EQ(genericDblePromptBox(&value, "c", "t", "m", 0, 100, "", "", 200, 100), 0);
    EXPECT_DOUBLE_EQ(value, 0.0);
}

TEST_F(GenericPrompts, LengthPromptInFeetAndInches)
{
    // With this setting lengths are shown and read in feet and inches: 0.0127 m is half an inch,
    // hence the text 1/2" in the field.
    options->defaultIOUnits = 2;
    double length = 0.0127;
    bool stayed = false;
    whenShown([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), "GenericStringPopUp");
        EXPECT_EQ(d->findChild<QLabel*>("inputUnits"), nullptr);
        auto* field = child<QLineEdit>(d, "inputTextField");
        EXPECT_EQ(field->text(), "1/2\"");
        // Not a length: the prompt stays.
        typeInto(field, "abc");
        click(child<QPushButton>(d, "buttonOK"));
        stayed = d->isVisible();
        // 6 feet 5 1/2 inches is 77.5 inches, and 77.5 * 0.0254 = 1.9685 m. It is accepted
        // although the bounds passed are 0 and 1, because the length prompt does not apply them.
        typeInto(field, "6' 5-1/2\"");
        QTest::keyClick(field, Qt::Key_Return);
    });
    testing::internal::CaptureStdout();
    ASSERT_EQ(genericStringPromptBox(&length, "Change diameter", "Diameter", 0, 1, "", "New", 300, 120), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(stayed);
    EXPECT_NEAR(length, 1.9685, 1e-6);

    whenShown([&](QDialog* d) {
        typeInto(child<QLineEdit>(d, "inputTextField"), "abc");
        // Cancel works with unreadable text in the field, so the check on lengths holds back only
        // OK and Return.
        click(child<QPushButton>(d, "buttonCancel"));
    });
    EXPECT_EQ(genericStringPromptBox(&length, "c", "t", 0, 1, "", "", 300, 120), -1);
    EXPECT_NEAR(length, 1.9685, 1e-6);
}

TEST_F(GenericPrompts, TextPromptNeedsAText)
{
    std::string text = "before";
    bool stayed = false;
    whenShown([&](QDialog* d) {
        auto* field = child<QLineEdit>(d, "inputTextField");
        EXPECT_EQ(field->text(), "before");
        field->clear();
        // OK on an empty field is refused and the dialog stays. The field is already empty, so the
        // keys below can be typed without typeInto.
        click(child<QPushButton>(d, "buttonOK"));
        stayed = d->isVisible();
        QTest::keyClicks(field, "cn=FLG an=45");
        QTest::keyClick(field, Qt::Key_Return);
    });
    ASSERT_EQ(genericStringPromptBox(text, "Enter search criteria", "Search", "tip", "Criteria", 400, 140), 0);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(text, "cn=FLG an=45");
    // Escape goes to the dialog itself here, and the text from the previous prompt is kept.
    whenShown([&](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(genericStringPromptBox(text, "c", "t", "", "", 400, 140), -1);
    EXPECT_EQ(text, "cn=FLG an=45");
}

TEST_F(GenericPrompts, ChoicePromptStartsAtTheCurrentEntry)
{
    const std::list<std::string> angles = {"45", "90", "180"};
    std::string chosen;
    whenShown([&](QDialog* d) {
        auto* input = qobject_cast<QInputDialog*>(d);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->windowTitle(), "Bend angle");
        EXPECT_EQ(input->labelText(), "Angle");
        auto* combo = d->findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        // The start index counts from zero, so 1 preselects "90", and setting index 2 below picks
        // "180".
        EXPECT_EQ(combo->currentText(), "90");
        EXPECT_FALSE(combo->isEditable());
        combo->setCurrentIndex(2);
        click(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    });
    ASSERT_EQ(genericChoicePromptBox(chosen, "Angle", "Bend angle", angles, 1, false), 0);
    EXPECT_EQ(chosen, "180");
    whenShown([&](QDialog* d) { d->reject(); });
    // The start entry here is "45", yet chosen keeps "180": a cancelled prompt does not hand back
    // its preselection.
    EXPECT_EQ(genericChoicePromptBox(chosen, "Angle", "Bend angle", angles, 0, false), -1);
    EXPECT_EQ(chosen, "180");
    whenShown([&](QDialog* d) {
        auto* combo = d->findChild<QComboBox*>();
        EXPECT_TRUE(combo->isEditable());
        // With the last argument true the list only suggests, and "60", which is not in it, is
        // returned as typed.
        combo->setEditText("60");
        click(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    });
    ASSERT_EQ(genericChoicePromptBox(chosen, "Angle", "Bend angle", angles, 0, true), 0);
    EXPECT_EQ(chosen, "60");
}

}  // namespace
