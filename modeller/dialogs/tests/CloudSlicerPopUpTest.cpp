/*
 * Runs the point cloud slicer prompt with a scripted user and checks what the dialog shows, which
 * input it refuses and what reaches the SliceParameters record. The fixture replaces the prompt
 * answerer by runScript, which shows the filled dialog, calls the test's script on it and returns
 * the dialog's result, so no modal loop is needed. Process gives 0 and copies the fields into the
 * record; a cancel gives -1 and leaves the record alone. The standard or advanced view carries
 * over from one prompt to the next.
 */
#include "CloudSlicerPopUp.h"
#include "EntityPromptBoxes.h"
#include "PlacementFixtures.h"

#include <functional>

namespace {

std::function<void(CloudSlicerPopUp&)>& script()
{
    // runScript is a plain function with a fixed signature and cannot carry a script, so the
    // fixture leaves it here. The local static is built on first use.
    static std::function<void(CloudSlicerPopUp&)> s;
    return s;
}

int runScript(QDialog& dialog)
{
    // Starts from Rejected so that a script which closes nothing, or no script at all, counts as a
    // cancel; a result set while the script runs overwrites it.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (script())
        script()(static_cast<CloudSlicerPopUp&>(dialog));
    dialog.hide();
    return dialog.result();
}

class CloudSlicer : public PlacementTest {
protected:
    void SetUp() override
    {
        PlacementTest::SetUp();
        saved = setPromptAnswerer(&runScript);
        script() = nullptr;
    }
    void TearDown() override
    {
        // The answerer outlives the test, so the former one goes back here. The script is dropped
        // too, because its captures refer to locals of a test body that has ended.
        setPromptAnswerer(saved);
        script() = nullptr;
        PlacementTest::TearDown();
    }
    // Runs one prompt; the script sees the filled dialog.
    int prompt(SliceParameters& p, std::function<void(CloudSlicerPopUp&)> s)
    {
        script() = std::move(s);
        return cloudSlicerPromptBox(p);
    }
    static void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // A radio button takes clicks only on its indicator and text.
    static void clickRadio(QRadioButton* button)
    {
        // Without a position mouseClick hits the middle of the widget, which on a wide radio
        // button can lie beyond its text. 6 pixels from the left edge falls on the indicator.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // The status field keeps every message; the last line is the newest.
    QString lastStatus() const { return statusText().split('\n').last(); }
    PromptAnswerer saved = nullptr;
};

QStringList texts(std::initializer_list<QLineEdit*> fields)
{
    QStringList out;
    for (QLineEdit* f : fields)
        out << f->text();
    return out;
}

TEST_F(CloudSlicer, FirstPromptShowsTheRecordDefaultsInStandardView)
{
    SliceParameters p;
    p.directory = "/data/ascii";
    CloudSlicerPopUp* seen = nullptr;
    EXPECT_EQ(prompt(p, [&](CloudSlicerPopUp& d) {
                  seen = &d;
                  EXPECT_EQ(d.windowTitle(), "Points Data Slicing");
                  EXPECT_EQ(texts({d.centreXLineEdit, d.centreYLineEdit, d.centreZLineEdit}),
                            QStringList({"0.0000", "0.0000", "0.0000"}));
                  EXPECT_TRUE(d.normalZRadioButton->isChecked());
                  EXPECT_FALSE(d.normalXRadioButton->isChecked());
                  // The fill writes vector components with six decimals; a click on a radio button
                  // rewrites them with four.
                  EXPECT_EQ(texts({d.normalXLineEdit, d.normalYLineEdit, d.normalZLineEdit}),
                            QStringList({"0.000000", "0.000000", "1.000000"}));
                  EXPECT_TRUE(d.planarAxisXRadioButton->isChecked());
                  EXPECT_EQ(texts({d.planarAxisXLineEdit, d.planarAxisYLineEdit, d.planarAxisZLineEdit}),
                            QStringList({"1.000000", "0.000000", "0.000000"}));
                  EXPECT_EQ(d.thicknessLineEdit->text(), "0.0400");
                  EXPECT_EQ(d.widthLineEdit->text(), "100.0000");
                  EXPECT_EQ(d.depthLineEdit->text(), "100.0000");
                  EXPECT_EQ(texts({d.ranClipNearTextField, d.ranClipFarTextField, d.intClipLowTextField,
                                   d.intClipHighTextField}),
                            QStringList({"50", "25000", "20", "32768"}));
                  EXPECT_TRUE(d.removeNoiseCheckBox->isChecked());
                  EXPECT_TRUE(d.exportToFileCheckBox->isChecked());
                  EXPECT_FALSE(d.exportToFileCheckBox->isEnabled());
                  EXPECT_EQ(d.filenamesLineEdit->text(), "slice.asc");
                  EXPECT_EQ(d.directoryLineEdit->text(), "/data/ascii");
                  EXPECT_FALSE(d.advancedShown());
                  EXPECT_FALSE(d.widthLineEdit->isVisible());
                  EXPECT_TRUE(d.thicknessLineEdit->isVisible());
                  EXPECT_EQ(d.width(), 500);
                  EXPECT_EQ(d.buttonAdvanced->text(), "Advanced");
                  click(d.buttonCancel);
              }),
              -1);
    ASSERT_NE(seen, nullptr);
    EXPECT_GT(CloudSlicerPopUp::standardDialogHeight, 0);
    EXPECT_NE(child<QGroupBox>(seen, "GroupBox7"), nullptr);
    EXPECT_NE(child<QGroupBox>(seen, "ranclipbox"), nullptr);
    EXPECT_NE(child<QLabel>(seen, "TextLabel1_6_2"), nullptr);
}

TEST_F(CloudSlicer, NormalRadiosPickTheSlicePlaneAndNeverShareItsAxis)
{
    SliceParameters p;
    prompt(p, [&](CloudSlicerPopUp& d) {
        clickRadio(d.normalXRadioButton);
        EXPECT_EQ(texts({d.normalXLineEdit, d.normalYLineEdit, d.normalZLineEdit}),
                  QStringList({"1.0000", "0.0000", "0.0000"}));
        // The default plane axis is X too, so choosing X as the normal pushes the plane axis to Z.
        // The Y normal then leaves Z alone, and going back to the Z normal pushes the plane axis
        // back to X.
        EXPECT_TRUE(d.planarAxisZRadioButton->isChecked());
        EXPECT_FALSE(d.planarAxisXRadioButton->isChecked());
        EXPECT_EQ(texts({d.planarAxisXLineEdit, d.planarAxisYLineEdit, d.planarAxisZLineEdit}),
                  QStringList({"0.0000", "0.0000", "1.0000"}));
        clickRadio(d.normalYRadioButton);
        EXPECT_FALSE(d.normalXRadioButton->isChecked());
        EXPECT_TRUE(d.planarAxisZRadioButton->isChecked());
        clickRadio(d.normalZRadioButton);
        EXPECT_TRUE(d.planarAxisXRadioButton->isChecked());
        // The plane cannot take the normal's axis.
        d.setSlicePlaneVectorRadios(2);
        EXPECT_TRUE(d.planarAxisXRadioButton->isChecked());
        EXPECT_FALSE(d.planarAxisZRadioButton->isChecked());
        EXPECT_EQ(d.planarAxisXLineEdit->text(), "1.0000");
        click(d.buttonCancel);
    });
}

TEST_F(CloudSlicer, ReturnInANormalFieldMakesACustomVector)
{
    SliceParameters p;
    EXPECT_EQ(prompt(p, [&](CloudSlicerPopUp& d) {
                  click(d.buttonAdvanced);
                  EXPECT_EQ(d.buttonAdvanced->text(), "Standard");
                  type(d.normalXLineEdit, "0.5");
                  // Return commits the field as a custom vector: it clears the radio row and gives
                  // code -1. The Z field still holds its default 1, so x and z are stored as 0.5
                  // and 1, not scaled to unit length.
                  QTest::keyClick(d.normalXLineEdit, Qt::Key_Return);
                  EXPECT_FALSE(d.normalXRadioButton->isChecked() || d.normalYRadioButton->isChecked() ||
                               d.normalZRadioButton->isChecked());
                  click(d.buttonProcess);
              }),
              0);
    EXPECT_EQ(p.normalCode, -1);
    EXPECT_DOUBLE_EQ(p.normal.x, 0.5);
    EXPECT_DOUBLE_EQ(p.normal.z, 1.0);
    // The next prompt opens in the advanced view and shows the custom vector.
    prompt(p, [&](CloudSlicerPopUp& d) {
        EXPECT_TRUE(d.advancedShown());
        EXPECT_EQ(d.buttonAdvanced->text(), "Standard");
        EXPECT_TRUE(d.widthLineEdit->isVisible());
        EXPECT_FALSE(d.normalXRadioButton->isChecked() || d.normalYRadioButton->isChecked() ||
                     d.normalZRadioButton->isChecked());
        EXPECT_EQ(d.normalXLineEdit->text(), "0.500000");
        click(d.buttonAdvanced);
        EXPECT_EQ(d.height(), CloudSlicerPopUp::standardDialogHeight);
        click(d.buttonCancel);
    });
}

TEST_F(CloudSlicer, TypingAVectorWithoutReturnKeepsTheRadioCode)
{
    SliceParameters p;
    prompt(p, [&](CloudSlicerPopUp& d) {
        type(d.normalYLineEdit, "0.25");
        click(d.buttonProcess);
    });
    // Process reads the text of the vector fields even without a Return, but the code changes only
    // on Return, so code 2 (the Z axis) goes with a normal whose y is 0.25.
    EXPECT_EQ(p.normalCode, 2);
    EXPECT_DOUBLE_EQ(p.normal.y, 0.25);
}

struct CheckCase {
    const char* name;
    QString near, far, low, high, thickness;
    const char* message;
};

TEST_F(CloudSlicer, ProcessRunsTheChecksInOrderAndKeepsTheDialogOpen)
{
    // The mixed rows fix the order. Thickness 0.0001 with far -3 reports the thickness, so that is
    // checked before far. Far -3 is also below near 50, yet the message is about its sign, so
    // single values are checked before near and far are compared. Equal limits are refused as
    // well.
    const CheckCase cases[] = {
        {"equal range", "25000", "25000", "20", "32768", "0.04",
         "Invalid Range Clipping! (Far must be greater than Near.)"},
        {"equal intensity", "50", "25000", "100", "100", "0.04",
         "Invalid Intensity Clipping! (High must be greater than Low.)"},
        {"thin and bad far", "50", "-3", "20", "32768", "0.0001",
         "Invalid slice thickness! (Must be greater than 0.001 m.)"},
        {"bad far", "50", "-3", "20", "32768", "0.04", "Invalid Far Range Clipping! (Must be greater than 0.)"},
        {"bad high", "50", "25000", "20", "-1", "0.04",
         "Invalid High Intensity Clipping! (Must be greater than 0.)"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        SliceParameters p;
        // Differs from the thicknesses entered below, so a write to the record before the checks
        // pass would show.
        p.thickness = 0.5;
        EXPECT_EQ(prompt(p, [&](CloudSlicerPopUp& d) {
                      d.ranClipNearTextField->setText(c.near);
                      d.ranClipFarTextField->setText(c.far);
                      d.intClipLowTextField->setText(c.low);
                      d.intClipHighTextField->setText(c.high);
                      d.thicknessLineEdit->setText(c.thickness);
                      click(d.buttonProcess);
                      EXPECT_TRUE(d.isVisible());
                      EXPECT_EQ(lastStatus(), QString(c.message));
                      click(d.buttonCancel);
                  }),
                  -1);
        EXPECT_DOUBLE_EQ(p.thickness, 0.5);
    }
}

TEST_F(CloudSlicer, FractionalCountsPassAsParsedAndAreStoredTruncated)
{
    SliceParameters p;
    EXPECT_EQ(prompt(p, [&](CloudSlicerPopUp& d) {
                  // The limits are compared as parsed, 50.7 < 50.9, and cut to whole numbers only
                  // when stored, so both end up as 50.
                  d.ranClipNearTextField->setText("50.7");
                  d.ranClipFarTextField->setText("50.9");
                  click(d.buttonProcess);
              }),
              0);
    EXPECT_EQ(p.rangeNear, 50);
    EXPECT_EQ(p.rangeFar, 50);
    EXPECT_EQ(lastStatus(), "");
}

TEST_F(CloudSlicer, UnreadableCentreVectorOrGrainKeepsTheDialogOpen)
{
    struct Bad {
        // A pointer to member names the field before the script has a dialog; the script then
        // applies it to the one it is given.
        QLineEdit* CloudSlicerPopUp::*field;
        const char* message;
    };
    const Bad bad[] = {{&CloudSlicerPopUp::centreYLineEdit, "Invalid slice centre point!"},
                       {&CloudSlicerPopUp::normalZLineEdit, "Invalid normal direction!"},
                       {&CloudSlicerPopUp::planarAxisXLineEdit, "Invalid slice plane direction!"},
                       {&CloudSlicerPopUp::grainLineEdit,
                        "Invalid post-slice grain size! (Must be greater than 0.0001 m.)"}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.message);
        SliceParameters p;
        // Values other than 0, so that an emptied field written to the record as 0 would be
        // noticed.
        p.centre = Vector(1, 2, 3);
        p.grainSize = 0.05;
        EXPECT_EQ(prompt(p, [&](CloudSlicerPopUp& d) {
                      // An emptied field passes the change rule; the apply
                      // rule refuses it as a value.
                      (d.*b.field)->setFocus();
                      (d.*b.field)->selectAll();
                      QTest::keyClick(d.*b.field, Qt::Key_Backspace);
                      ASSERT_EQ((d.*b.field)->text(), "");
                      click(d.buttonProcess);
                      EXPECT_TRUE(d.isVisible());
                      EXPECT_EQ(lastStatus(), QString(b.message));
                      QTest::keyClick(&d, Qt::Key_Escape);
                  }),
                  -1);
        EXPECT_DOUBLE_EQ(p.centre.y, 2.0);
        EXPECT_DOUBLE_EQ(p.grainSize, 0.05);
    }
}

TEST_F(CloudSlicer, CancelLosesTheEditsAndTheNextPromptShowsTheRecord)
{
    SliceParameters p;
    p.thickness = 0.25;
    EXPECT_EQ(prompt(p, [&](CloudSlicerPopUp& d) {
                  type(d.thicknessLineEdit, "3");
                  click(d.buttonCancel);
              }),
              -1);
    EXPECT_DOUBLE_EQ(p.thickness, 0.25);
    prompt(p, [&](CloudSlicerPopUp& d) {
        // The 3 typed before the cancel is gone because each prompt fills the fields from the
        // record again. This time Process takes it, without a Return.
        EXPECT_EQ(d.thicknessLineEdit->text(), "0.2500");
        type(d.thicknessLineEdit, "3");
        click(d.buttonProcess);
    });
    EXPECT_DOUBLE_EQ(p.thickness, 3.0);
}

TEST_F(CloudSlicer, OutOfRangeValuesAreClampedAtFillAndReported)
{
    SliceParameters p;
    p.thickness = 0.0;
    prompt(p, [&](CloudSlicerPopUp& d) {
        // 0 is below the minimum of 0.001, so the field opens on 0.0010 and the status line
        // reports both numbers.
        EXPECT_EQ(d.thicknessLineEdit->text(), "0.0010");
        EXPECT_EQ(lastStatus(), "INVALID slice thickness = 0.000000 (resetting to 0.001000)");
        click(d.buttonCancel);
    });
}

TEST_F(CloudSlicer, RestoreDefaultsEmptiesTheDirectoryAndKeepsExportGreyed)
{
    SliceParameters p;
    p.directory = "/data";
    p.normalCode = 0;
    p.thickness = 1.0;
    prompt(p, [&](CloudSlicerPopUp& d) {
        // Defaults replace the values passed in, the normal code and the thickness of 1 included.
        // The export box stays checked and disabled, so the user cannot switch it off.
        click(d.buttonDefaults);
        EXPECT_EQ(d.directoryLineEdit->text(), "");
        EXPECT_EQ(d.thicknessLineEdit->text(), "0.0400");
        EXPECT_TRUE(d.normalZRadioButton->isChecked());
        EXPECT_TRUE(d.planarAxisXRadioButton->isChecked());
        EXPECT_TRUE(d.exportToFileCheckBox->isChecked());
        EXPECT_FALSE(d.exportToFileCheckBox->isEnabled());
        click(d.buttonCancel);
    });
}

QStringList& chooserAnswers()
{
    // Answers for the directory chooser, used up front to back; an empty list stands for a
    // cancelled chooser.
    static QStringList a;
    return a;
}

QStringList chooser(FileDialogRequest& request)
{
    EXPECT_EQ(request.caption, "Export Directory");
    EXPECT_EQ(request.objectName, "dirBrowser");
    if (chooserAnswers().isEmpty())
        return {};
    return {chooserAnswers().takeFirst()};
}

TEST_F(CloudSlicer, BrowseDropsOneTrailingSeparatorAndCancelEmptiesTheField)
{
    // The fixture restores the prompt answerer but not the file dialog entry, so this test keeps
    // the former entry and puts it back at the end.
    FileDialogEntry previous = setFileDialogEntry(&chooser);
    chooserAnswers() = {"/data/slices//"};
    SliceParameters p;
    p.directory = "/start";
    prompt(p, [&](CloudSlicerPopUp& d) {
        // The chooser opens on the press, so the field has its answer before the release. Of the
        // two trailing slashes one goes, giving /data/slices/. The button must already be up
        // again, though the mouse has not been released.
        QTest::mousePress(d.browseExportPushButton, Qt::LeftButton);
        EXPECT_EQ(d.directoryLineEdit->text(), "/data/slices/");
        EXPECT_FALSE(d.browseExportPushButton->isDown());
        QTest::mouseRelease(d.browseExportPushButton, Qt::LeftButton);
        // No answer is left, so this browse counts as cancelled, and the field is emptied instead
        // of keeping /data/slices/.
        QTest::mousePress(d.browseExportPushButton, Qt::LeftButton);
        QTest::mouseRelease(d.browseExportPushButton, Qt::LeftButton);
        EXPECT_EQ(d.directoryLineEdit->text(), "");
        click(d.buttonCancel);
    });
    setFileDialogEntry(previous);
}

TEST_F(CloudSlicer, InvalidRadioCodeIsLoggedAndLeavesTheRowUnchecked)
{
    RunLogCapture log;
    SliceParameters p;
    p.normalCode = 7;
    prompt(p, [&](CloudSlicerPopUp& d) {
        EXPECT_FALSE(d.normalXRadioButton->isChecked() || d.normalYRadioButton->isChecked() ||
                     d.normalZRadioButton->isChecked());
        click(d.buttonProcess);
    });
    EXPECT_NE(log.text().find("CloudSlicerPopUp::setNormalVectorRadios ==> invalid code 7"), std::string::npos);
    // An unchecked row left by a custom vector gives -1, but here Process stores 2, the Z axis,
    // and the rejected 7 is not written back.
    EXPECT_EQ(p.normalCode, 2);
}

}  // namespace
