// The plan and picture placement dialogs: values clamped when filled and
// reported, exact bounds on OK with the refused fields highlighted, lengths
// in the user's units reaching the record in metres.

#include "PlacementFixtures.h"

#include "EntityPromptBoxes.h"
#include "PlanPlacementPopUps.h"

namespace {

// Hands out a copy of its values and overwrites them when the dialog's result is taken. The count
// tells an accepted prompt from a cancelled one even if the values come out equal.
struct PlanRecord : PlanPlacementTarget {
    PlanPlacementValues values;
    int taken = 0;
    PlanPlacementValues placementValues() const override { return values; }
    void takePlacementValues(const PlanPlacementValues& v) override
    {
        values = v;
        ++taken;
    }
};

// Works like PlanRecord, for the values of a picture.
struct PictureRecord : PicturePlacementTarget {
    PicturePlacementValues values;
    int taken = 0;
    PicturePlacementValues placementValues() const override { return values; }
    void takePlacementValues(const PicturePlacementValues& v) override
    {
        values = v;
        ++taken;
    }
};

// The dialog marks a refused field by turning its selection colour pure red, so the mark is read
// from the field's palette.
bool highlighted(QLineEdit* f) { return f->palette().color(QPalette::Highlight) == QColor(255, 0, 0); }

// Sends real key events, so the field emits textEdited as it does for a user; setText would not
// emit that signal. No Return follows, unlike PlacementTest::enter.
void retype(QLineEdit* f, const QString& text)
{
    f->setFocus();
    f->selectAll();
    QTest::keyClicks(f, text);
}

// What the scripted answerer does with the filled dialog.
std::function<int(QDialog&)> script;
// Looks up script at the time of the call, so a test can assign a new script between two prompts
// without installing the answerer again.
int answer(QDialog& dialog) { return script(dialog); }

class PlanPlacementDialogs : public PlacementTest {
protected:
    void SetUp() override
    {
        // The base goes first, since it creates the application and the options that the dialogs
        // read.
        PlacementTest::SetUp();
        previous = setPromptAnswerer(answer);
    }
    void TearDown() override
    {
        // The answerer is taken out before script is emptied, because calling an empty
        // std::function throws.
        setPromptAnswerer(previous);
        script = nullptr;
        PlacementTest::TearDown();
    }
    PromptAnswerer previous = nullptr;
};

}  // namespace

TEST_F(PlanPlacementDialogs, PlanFillClampsAndReports)
{
    // One value out of range for each case. shown is null where only the status message is checked
    // and not the text of the field.
    struct Case {
        const char* what;
        void (*set)(PlanPlacementValues&);
        const char* fieldName;
        const char* shown;
        const char* status;
    };
    // A scaling of 0 is raised to 0.000001, which the field shows with three decimals as "0.000".
    // The large lengths are exact in a float (2e9 is 1953125 times 1024), so the messages print
    // them without stray digits.
    const Case cases[] = {
        {"scale 0", [](PlanPlacementValues& v) { v.scale = 0; }, "planScaleTextBox", "0.000",
         "INVALID scaling = 0.000000 (resetting to 0.000001)"},
        {"scale too big", [](PlanPlacementValues& v) { v.scale = 200000; }, "planScaleTextBox", "100000.000",
         "INVALID scaling  = 200000.000000 (resetting to 100000.000000)"},
        {"angle 400", [](PlanPlacementValues& v) { v.direction = 400; }, "planOrientationTextBox", "360.0",
         "INVALID angle = 400.000000 (resetting to 360.000000)"},
        {"angle -400", [](PlanPlacementValues& v) { v.direction = -400; }, "planOrientationTextBox", "-360.0",
         "INVALID angle = -400.000000 (resetting to -360.000000)"},
        {"model y", [](PlanPlacementValues& v) { v.modelRefPntY = -2e7f; }, "modelRefPointYTextField", nullptr,
         "INVALID model reference point y = -20000000.000000 (resetting to -10000000.000000)"},
        {"plan x", [](PlanPlacementValues& v) { v.planRefPntX = 2e9f; }, "planRefPointXTextField",
         "1000000000.000", "INVALID plan reference point x = 2000000000.000000 (resetting to 1000000000.000000)"},
        {"eye", [](PlanPlacementValues& v) { v.eyeHeightDbleClick = 3e7f; }, "eyeHeightTextField", nullptr,
         "INVALID eye height = 30000000.000000 (resetting to 10000000.000000)"},
    };
    for (const Case& c : cases) {
        // Every case gets an empty status field and a dialog of its own, so a message can't be
        // left over from the case before.
        status->clear();
        PlanPlacementValues v;
        c.set(v);
        AttachPlanPopUp dialog(nullptr);
        dialog.populateFields(v);
        if (c.shown != nullptr) {
            EXPECT_EQ(child<QLineEdit>(&dialog, c.fieldName)->text(), QString::fromLatin1(c.shown)) << c.what;
        }
        // The status field shows runs of blanks as one.
        EXPECT_TRUE(statusText().simplified().contains(QString::fromLatin1(c.status).simplified()))
            << c.what << ": " << statusText().toStdString();
    }
    // A record with its default values lies within all the bounds, so filling the dialog from it
    // must report nothing.
    PlanPlacementValues fresh;
    fresh.filename = "floor.dxf";
    AttachPlanPopUp dialog(nullptr);
    status->clear();
    dialog.populateFields(fresh);
    EXPECT_TRUE(statusText().isEmpty());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Attaching a Plan to a Model"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "planFilenameTextBox")->text(), QStringLiteral("floor.dxf"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "planDimensionsTextBox")->text(), QStringLiteral("100000 (width) x 100000"));
    EXPECT_EQ(child<QLineEdit>(&dialog, "planScaleTextBox")->text(), QStringLiteral("1000.000"));
    EXPECT_EQ(child<QLabel>(&dialog, "xModelUnits")->text(), QStringLiteral("m"));
    EXPECT_EQ(child<QGroupBox>(&dialog, "modelPosGroupBox")->title(), QStringLiteral("Position within model (metres)"));
    // With a height of 0 the size is not known, and the field says so instead of showing "100000
    // (width) x 0".
    fresh.height = 0;
    dialog.populateFields(fresh);
    EXPECT_EQ(child<QLineEdit>(&dialog, "planDimensionsTextBox")->text(), QStringLiteral("UNKNOWN: determine manually."));
}

TEST_F(PlanPlacementDialogs, OkRefusesEveryFieldOutsideItsExactBounds)
{
    PlanPlacementValues v;
    v.scale = 0;  // shown "0.000", below the smallest scaling
    AttachPlanPopUp dialog(nullptr);
    dialog.populateFields(v);
    auto* scale = child<QLineEdit>(&dialog, "planScaleTextBox");
    auto* orientation = child<QLineEdit>(&dialog, "planOrientationTextBox");
    auto* planX = child<QLineEdit>(&dialog, "planRefPointXTextField");
    auto* eye = child<QLineEdit>(&dialog, "eyeHeightTextField");
    // Set directly: beyond the bounds but well formed.
    orientation->setText(QStringLiteral("360.5"));
    // One above the limit of 1000000000. Floats of this size are 64 apart, so as a float the
    // number would round to the limit itself; refusing it takes a check with more precision.
    planX->setText(QStringLiteral("1000000001"));
    // Filling the dialog has already reported the scaling of 0; that message is removed so that
    // only the output of accept() is looked at.
    status->clear();
    // Shown first, because the test that a refused OK leaves the dialog open relies on
    // isVisible().
    dialog.show();
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(highlighted(scale));
    EXPECT_TRUE(highlighted(orientation));
    EXPECT_TRUE(highlighted(planX));
    // The eye height is within its bounds and stays unmarked, so the marks belong to single fields
    // and not to the dialog as a whole.
    EXPECT_FALSE(highlighted(eye));
    EXPECT_TRUE(statusText().contains(QStringLiteral("Invalid entry: see selected text")));
    // Editing one clears its own mark only.
    retype(orientation, QStringLiteral("90"));
    EXPECT_FALSE(highlighted(orientation));
    EXPECT_TRUE(highlighted(scale));
    // Return in the eye height field does nothing.
    eye->setFocus();
    // In a dialog, Return would normally press the default button and so try to accept.
    QTest::keyClick(eye, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    // Both bounds themselves are taken.
    scale->setText(QStringLiteral("0.000001"));
    planX->setText(QStringLiteral("-1000000000"));
    orientation->setText(QStringLiteral("-360"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(PlanPlacementDialogs, PlanPromptRoundTripInFeetAndCancel)
{
    // The value 1 makes the dialog show and read lengths in feet and inches, as the group title
    // checked below confirms.
    options->defaultIOUnits = 1;
    PlanRecord record;
    record.values.filename = "plans\\floor.dxf";
    // One foot in metres, so the text of the field has to begin with "1".
    record.values.modelRefPntX = 0.3048f;
    script = [](QDialog& d) {
        // The unit label is empty here, whereas with metres it reads "m".
        EXPECT_EQ(d.findChild<QLabel*>("xModelUnits")->text(), QString());
        EXPECT_EQ(d.findChild<QGroupBox*>("modelPosGroupBox")->title(), QStringLiteral("Position in model (feet/inches)"));
        EXPECT_EQ(d.findChild<QLineEdit*>("modelRefPointXTextField")->text().toStdString().substr(0, 1), "1");
        // Two feet, which must reach the record as 2 x 0.3048 = 0.6096 metres.
        d.findChild<QLineEdit*>("modelRefPointYTextField")->setText(QStringLiteral("2'"));
        d.findChild<QLineEdit*>("planRefPointXTextField")->setText(QStringLiteral("4500"));
        d.findChild<QLineEdit*>("lowerScanLimitField")->setText(QStringLiteral("10'"));
        d.findChild<QLineEdit*>("upperScanLimitField")->setText(QStringLiteral("1'"));
        d.findChild<QLineEdit*>("planScaleTextBox")->setText(QStringLiteral("39.3701"));
        d.accept();
        // Passes on what accept() left as the result, as exec() would for a dialog worked by hand.
        return d.result();
    };
    // The prompt answers 0 after OK and -1 after a cancel.
    ASSERT_EQ(attachPlanPromptBox(&record), 0);
    EXPECT_EQ(record.taken, 1);
    EXPECT_EQ(record.values.filename, "plans\\floor.dxf");
    // The script never touches this field, so the value has gone from metres to feet text and
    // back; the tolerance covers the rounding on the way.
    EXPECT_NEAR(record.values.modelRefPntX, 0.3048f, 1e-4);
    EXPECT_NEAR(record.values.modelRefPntY, 0.6096f, 1e-4);
    EXPECT_FLOAT_EQ(record.values.planRefPntX, 4500.0f) << "the plan point stays a plain number";
    EXPECT_NEAR(record.values.scale, 39.3701f, 1e-4);
    // A lower limit above the upper one is taken as entered.
    EXPECT_NEAR(record.values.scanSitesLowerLimit, 3.048f, 1e-4);
    EXPECT_NEAR(record.values.scanSitesUpperLimit, 0.3048f, 1e-4);

    script = [](QDialog& d) {
        d.findChild<QLineEdit*>("planRefPointXTextField")->setText(QStringLiteral("1"));
        d.reject();
        return d.result();
    };
    // A copy taken before the cancelled prompt, to show that the "1" typed there does not reach
    // the record.
    const PlanPlacementValues before = record.values;
    EXPECT_EQ(attachPlanPromptBox(&record), -1);
    EXPECT_EQ(record.taken, 1);
    EXPECT_FLOAT_EQ(record.values.planRefPntX, before.planRefPntX);
    // A null record gives the same answer as a cancel.
    EXPECT_EQ(attachPlanPromptBox(nullptr), -1);
}

TEST_F(PlanPlacementDialogs, PicturePromptClampsChecksAndReturns)
{
    PictureRecord record;
    record.values.name = "site1\\p1.jpg";
    // Above the limit of 360, so the field is filled with 360.0 and the change is reported; the x
    // position below is brought to -1000000 in the same way.
    record.values.direction = 400;
    record.values.posX = -2e6f;
    script = [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Attaching a Picture to a Plan"));
        EXPECT_EQ(d.findChild<QLineEdit*>("picFilenameTextBox")->text(), QStringLiteral("site1\\p1.jpg"));
        auto* orientation = d.findChild<QLineEdit*>("picOrientationTextBox");
        EXPECT_EQ(orientation->text(), QStringLiteral("360.0"));
        EXPECT_EQ(d.findChild<QLabel*>("placementUnitsX")->text(), QStringLiteral("m"));
        // Out of bounds: the dialog stays open, nothing highlighted.
        d.findChild<QLineEdit*>("placementYPosTextField")->setText(QStringLiteral("1000001"));
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_FALSE(highlighted(d.findChild<QLineEdit*>("placementYPosTextField")));
        // The script goes on with the same dialog: once the value is corrected, a second accept()
        // has to succeed.
        d.findChild<QLineEdit*>("placementYPosTextField")->setText(QStringLiteral("12.5"));
        orientation->setText(QStringLiteral("90"));
        d.accept();
        return d.result();
    };
    // Emptied before the prompt, since the two messages checked below are written while the dialog
    // is being filled.
    status->clear();
    ASSERT_EQ(attachPicturePromptBox(&record), 0);
    EXPECT_TRUE(statusText().contains(QStringLiteral("INVALID angle = 400.000000 (resetting to 360.000000)")));
    EXPECT_TRUE(statusText().contains(QStringLiteral("INVALID x position = -2000000.000000 (resetting to -1000000.000000)")));
    EXPECT_EQ(record.values.name, "site1\\p1.jpg");
    EXPECT_FLOAT_EQ(record.values.direction, 90.0f);
    // Nobody edited this field, yet the record receives the value brought within bounds and not
    // its old -2000000.
    EXPECT_FLOAT_EQ(record.values.posX, -1000000.0f);
    EXPECT_FLOAT_EQ(record.values.posY, 12.5f);

    script = [](QDialog& d) {
        d.reject();
        return d.result();
    };
    EXPECT_EQ(attachPicturePromptBox(&record), -1);
    // Still 1 from the first prompt: a cancel hands nothing to the record.
    EXPECT_EQ(record.taken, 1);
}
