// The 3D window options dialog: its frame and pages, the buttons by page,
// the numeric field protocol (typing, Return, Apply, clamping setters), the
// bulbs, the eye banks, fitting statistics, the output page and its saving.

#include "modeller/view3d/Options3DDialog.h"
#include "core/NativePath.h"
#include "modeller/dialogs/tests/OptionsCommands.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/PyxFunctionality.h"

#include "modeller/shell/BackingFrame.h"
#include "modeller/shell/MainWindowWidgets.h"
#include "modeller/shell/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every widget needs a live QApplication, so this makes one on the first call and hands back the
// same one afterwards. An instance that already exists is reused, because Qt allows one per
// process; the cast relies on it being a full QApplication.
QApplication& app()
{
    // QApplication keeps references to argc and argv for as long as it lives, so these are static
    // rather than locals of the first call.
    static int argc = 1;
    static char name[] = "model_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                             : new QApplication(argc, argv);
    return *instance;
}

// A window's side of the record: the planes and the eye it holds, and every
// notification the dialog sends.
class Window : public Options3D {
public:
    // The values sit in plain public members, so a test can preset them before the dialog opens
    // and read back what the dialog wrote.
    double getOglClassNearr() const override { return nearPlane; }
    void setOglClassNearr(double d) override { nearPlane = d; }
    double getOglClassFarr() const override { return farPlane; }
    void setOglClassFarr(double d) override { farPlane = d; }
    double getOglClassDeltaInc() const override { return delta; }
    void setOglClassDeltaInc(double d) override { delta = d; }
    // The factor in use and the stored one are kept apart: switching sub-drawing off puts the
    // chosen factor in the store while the value in use goes back to 1.
    int getOglClassSubDraw() const override { return subDrawValue; }
    int getOglClassSubDrawStore() const override { return subDrawStored; }
    void setOglClassSubDraw(int n) override { subDrawValue = n; }
    void setOglClassSubDrawStore(int n) override { subDrawStored = n; }
    // The size is taken from the member array, since the parameter m is really a pointer and
    // sizeof m would give the size of that pointer.
    void setOglClassTR(const double m[16]) override { std::memcpy(tr, m, sizeof tr); }
    void getOglClassTR(double m[16]) const override { std::memcpy(m, tr, sizeof tr); }
    void setOglClassTT(const double m[16]) override { std::memcpy(tt, m, sizeof tt); }
    void getOglClassTT(double m[16]) const override { std::memcpy(m, tt, sizeof tt); }
    // The first flag is what setDefaultPointColour reacts to in these tests: set, the default
    // colour is -1 in each component; clear, it is 0, 255, 255.
    void getScanDataFlags(bool& first, bool& second) override
    {
        first = intensities;
        second = false;
    }
    Vector getSystemTranslationCopy() const override { return Vector(1.5, -2.25, 3); }
    // Each notification appends one string, with its code where it has one. Tests compare the
    // whole list, so an extra, missing or reordered notification fails as surely as a wrong code.
    void controlContentsChanged(int code) override { notes.push_back("control " + std::to_string(code)); }
    void lightingContentsChanged() override { notes.push_back("lighting"); }
    void pointsContentsChanged(int code) override { notes.push_back("points " + std::to_string(code)); }
    void eyePositionContentsChanged() override { notes.push_back("eye"); }
    void fittingContentsChanged() override { notes.push_back("fitting"); }
    void lightsThresholdChanged() override { notes.push_back("threshold"); }
    void meshingContentsChanged() override { notes.push_back("meshing"); }

    // These starting values reappear in the fields with four decimals: 0.5 as "0.5000", 80 as
    // "80.0000" and 0.02 as "0.0200".
    double nearPlane = 0.5, farPlane = 80.0, delta = 0.02;
    int subDrawValue = 1, subDrawStored = 4;
    double tr[16] = {}, tt[16] = {};
    bool intensities = false;
    std::vector<std::string> notes;
};

// Workspace and status field for the dialog; the window is made inside, so
// it and its dialog go before them.
struct ApplicationFirst {
    // Base classes are constructed before members. As a base of the fixture this brings the
    // application up before the workspace and status widgets, which could not be built without it.
    ApplicationFirst() { app(); }
};

// Gives each test a fresh workspace and status field, registered as the main window's. Nothing is
// opened yet: a test may set prepare first and then calls open.
struct Options3DDialogTest : ::testing::Test, ApplicationFirst {
    Options3DDialogTest()
    {
        workspace.resize(900, 700);
        registerMainWindow(nullptr, nullptr, &workspace, &status);
    }
    ~Options3DDialogTest() override
    {
        // The window goes while the workspace and status field are still registered, so whatever
        // its destruction does still finds them. The registration is cleared next, before those
        // widgets are destroyed and the pointers to them dangle.
        window.reset();
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
    }
    // Makes a new window, lets prepare alter its record, then opens the dialog on it. That order
    // matters: the dialog fills its fields from the record as it opens, so a change made later
    // would not be shown.
    Options3DDialog* open(const char* name = "/a/long/folder/plant.pyx")
    {
        window = std::make_unique<Window>();
        prepare(*window);
        // A non-fatal check, because the ASSERT macros return without a value and cannot be used
        // in a function that returns a pointer.
        EXPECT_EQ(options3DPromptBox(window.get(), name, 2), 0);
        return static_cast<Options3DDialog*>(window->getDialog());
    }
    // Defaults to a function that does nothing, so open can call it unconditionally; calling an
    // empty std::function would throw.
    std::function<void(Window&)> prepare = [](Window&) {};
    QString statusText() const { return status.toPlainText(); }

    // Members are destroyed in reverse order, so the window, declared last, would go before the
    // two widgets even without the explicit reset.
    QWidget workspace;
    QTextEdit status;
    std::unique_ptr<Window> window;
};

// Empties the field and then sends real key presses, so whatever rule the dialog applies to each
// character runs as it does for a user. The value stays in the field, not yet committed.
void type(QLineEdit* field, const QString& text)
{
    field->selectAll();
    field->del();
    QTest::keyClicks(field, text);
}

// Return commits this one field, where the Apply button takes the whole page.
void typeReturn(QLineEdit* field, const QString& text)
{
    type(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace

TEST_F(Options3DDialogTest, TheDialogComesUpInItsFrameWithNinePagesAndIsHandedToTheRecord)
{
    Options3DDialog* d = open();
    ASSERT_NE(d, nullptr);
    // The field reads 0 with the dialog up, so it must not be taken for a flag that is true while
    // the dialog is shown.
    EXPECT_EQ(window->dialogShown, 0);
    EXPECT_EQ(d->objectName(), "Options3DPopUp");
    EXPECT_EQ(d->windowTitle(), "3D Modelling Window Options");
    // The frame is a child of the workspace registered by the fixture, not a window of its own.
    EXPECT_EQ(d->getFrame()->parentWidget(), &workspace);
    EXPECT_EQ(d->getFrame()->width(), 610);
    EXPECT_EQ(d->getFrame()->height(), 405);
    EXPECT_EQ(d->tabWidget->size(), QSize(580, 310));
    // The order counts as well as the names: pages are addressed by index, as in the ButtonTexts
    // test where 2 has to be Standards.
    const QStringList tabs{"Control", "Lighting", "Standards", "Points", "Eye Position",
                           "Fitting", "Output", "Meshing", "Miscellaneous"};
    // Fatal, so that a wrong page count is not followed by a string of misleading text failures.
    ASSERT_EQ(d->tabWidget->count(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(d->tabWidget->tabText(i), tabs[i]);
    EXPECT_NE(d->findChild<QWidget*>("globalOptionsStandardsTab1"), nullptr);
    // The frame title carries the base name only.
    EXPECT_EQ(d->getFrame()->title(), "plant.pyx [options]");
    // Backslashes separate folders here too, whatever system the test runs on, so a Windows path
    // is cut down to "unit.pyx".
    d->setTitle("C:\\models\\site\\unit.pyx");
    EXPECT_EQ(d->getFrame()->title(), "unit.pyx [options]");
    // Values from the record as shown.
    EXPECT_EQ(d->conClipNearTextField->text(), "0.5000");
    EXPECT_EQ(d->conClipFarTextField->text(), "80.0000");
    EXPECT_EQ(d->conFlySensTextField->text(), "0.0200");
    // The translation is shown with two decimals, unlike the four of the clipping and sensitivity
    // fields: -2.25 stays "-2.25" and 3 becomes "3.00".
    EXPECT_EQ(d->sysTransField->text(), "1.50, -2.25, 3.00");
    EXPECT_EQ(d->fitIterationBox->text(), "10");
    EXPECT_EQ(d->conClippingPlanesNearUnits->text(), "m");
    // Tab runs through a page's fields in reading order.
    EXPECT_EQ(d->conClipNearTextField->nextInFocusChain(), d->conClipFarTextField);
    EXPECT_EQ(d->eyePosXTextField->nextInFocusChain(), d->eyePosYTextField);
    EXPECT_EQ(d->fitIterationBox->nextInFocusChain(), d->fitConvergenceBox);
}

// Apply and Restore Defaults are shared by the pages, so their texts and visibility have to be set
// again at each page change. Going Output, Points, Control shows that nothing carries over from
// the page before.
TEST_F(Options3DDialogTest, ButtonTextsFollowThePageAndPagesOutsideTheWidgetChangeNothing)
{
    Options3DDialog* d = open();
    d->tabWidget->setCurrentIndex(Options3DDialog::Output);
    EXPECT_EQ(d->opt3DbuttonApply->text(), "Save contents");
    EXPECT_EQ(d->opt3DButtonDefaults->text(), "Erase Contents");
    d->tabWidget->setCurrentIndex(Options3DDialog::Points);
    // isHidden asks about the button itself. isVisible would also be false whenever a parent is
    // not on screen and would prove nothing here.
    EXPECT_TRUE(d->opt3DbuttonApply->isHidden());
    EXPECT_EQ(d->opt3DButtonDefaults->text(), "Restore Defaults");
    d->tabWidget->setCurrentIndex(Options3DDialog::Control);
    EXPECT_FALSE(d->opt3DbuttonApply->isHidden());
    EXPECT_EQ(d->opt3DbuttonApply->text(), "Apply");

    // 9 is one past the last index, 12 is well past it and -1 lies before the first. The page
    // stays on Control for each of them.
    for (int bad : {9, 12, -1}) {
        int index = bad;
        EXPECT_EQ(d->setCurrentPage(index), 9);
        EXPECT_EQ(d->tabWidget->currentIndex(), Options3DDialog::Control);
    }
    int standards = 2;
    // The result is 9 for an accepted index as well as for a refused one, so it does not tell
    // whether the page changed; currentIndex does.
    EXPECT_EQ(d->setCurrentPage(standards), 9);
    EXPECT_EQ(d->tabWidget->currentIndex(), Options3DDialog::Standards);
    // Opening and page changes may have left notes, so the list is emptied to isolate the calls
    // that follow. Apply and defaults on Standards, and defaults on Miscellaneous, must leave the
    // window untold.
    window->notes.clear();
    d->apply();
    d->restoreDefaults();
    d->tabWidget->setCurrentIndex(Options3DDialog::Miscellaneous);
    d->restoreDefaults();
    EXPECT_TRUE(window->notes.empty());
}

// The window code may call these when no dialog is open, so a null dialog has to be harmless.
TEST_F(Options3DDialogTest, EntryFunctionsDoNothingWithoutADialog)
{
    options3DSetNearClipping(nullptr, 1);
    options3DSetFarClipping(nullptr, 1);
    options3DSetFastDrawing(nullptr, 1);
    options3DStoreStartingPosition(nullptr);
    EXPECT_EQ(options3DSetSubDraw(nullptr, 1), 0);
    EXPECT_EQ(options3DShowCloudPointCount(nullptr, 5), 0);
    options3DShowInformation(nullptr, "a,b,c");
    options3DShowFitStatistics(nullptr, 1, 1, 1, 1);
    options3DFitStatisticsCallback(nullptr, 1, 1, 1, 1);
    EXPECT_EQ(options3DShowPromptBox(nullptr), 0);
    // A null window gives -2, which a caller can tell from the 0 of a successful opening.
    EXPECT_EQ(options3DPromptBox(nullptr, "x", 0), -2);
}

TEST_F(Options3DDialogTest, OutOfRangeRecordValuesAreClampedAndReported)
{
    // Each value lies outside its range: 0.0 is under the near minimum of 0.001, 20000 over the
    // sensitivity maximum of 10000, 0 under the least iteration count of 1, and 70 beyond the
    // slider's 50.
    prepare = [](Window& w) {
        w.nearPlane = 0.0;
        w.delta = 20000;
        w.iterations = 0;
        w.meshingInt0 = 70;
        w.lightTable[3].diffuse[0] = 1.5f;
    };
    Options3DDialog* d = open();
    EXPECT_EQ(d->conClipNearTextField->text(), "0.0010");
    EXPECT_EQ(d->conFlySensTextField->text(), "10000.0000");
    EXPECT_EQ(d->fitIterationBox->text(), "1");
    EXPECT_EQ(d->meshReductionSlider->value(), 50);
    // The status field keeps the last four lines: ask the setters again.
    d->setConNearClipping(0.0);
    d->setDeltaInc(20000);
    const QString s = statusText();
    EXPECT_TRUE(s.contains("INVALID Near clipping = 0.000000 (resetting to 0.001000)")) << s.toStdString();
    EXPECT_TRUE(s.contains("INVALID Flying sensitivity = 20000.000000 (resetting to 10000.000000)"))
        << s.toStdString();
    // Both messages fit into the status field together with the two above, four lines in all.
    d->setFitMaxIterations(1001);
    // A light number that does not exist falls back to light 0 instead of indexing past the table.
    d->setLightBulb(9, true);
    EXPECT_TRUE(statusText().contains("INVALID Fitting->Max. iterations = 1001 (resetting to 1000)"));
    EXPECT_TRUE(statusText().contains("INVALID light ID = 9 (resetting to 0)"));
    d->selectLightBulb(3);
    // The bad 1.5 is not cut to the nearest bound: the dial comes up at 30, neither 150 nor 100.
    EXPECT_EQ(d->ligBrightnessDial->value(), 30);
    // The record keeps its value until the user applies.
    EXPECT_DOUBLE_EQ(window->nearPlane, 0.0);
}

TEST_F(Options3DDialogTest, DamagedPolygonAndAxesBytesAreReportedAndTakenAsOn)
{
    // A record restored from a file may hold any byte in its flags.
    prepare = [](Window& w) {
        // The bytes are copied in raw because assigning 2 to a bool would convert it to true and
        // lose the damage. Reading such a bool is undefined in C++, so the checks below look at
        // the message text and the widgets, not at the flags.
        const unsigned char two = 2, three = 3;
        std::memcpy(&w.facetFlag, &two, 1);
        std::memcpy(&w.showAxesCopy, &three, 1);
    };
    Options3DDialog* d = open();
    const QString s = statusText();
    EXPECT_TRUE(s.contains("INVALID fast drawing value = 2 (resetting to 1, i.e. low detail polygons)"))
        << s.toStdString();
    EXPECT_TRUE(s.contains("INVALID coordinate axes value = 3 (resetting to 1, i.e. show coordinate axes)"))
        << s.toStdString();
    EXPECT_TRUE(d->conPolygonRenderLow->isChecked());
    EXPECT_TRUE(d->conCoordinateAxesCheckBox->isChecked());
    // Put sound bytes back before anything reads the flags as bools.
    window->facetFlag = false;
    window->showAxesCopy = false;
}

// Typed values and setters treat a bad value differently. The setters clamp it to the nearest
// bound and report it; a typed one is refused and the field goes back to what the window holds.
TEST_F(Options3DDialogTest, ControlFieldsTakeTypedValuesOnReturnAndRefuseBadOnes)
{
    Options3DDialog* d = open();
    window->notes.clear();
    typeReturn(d->conClipNearTextField, "2.5");
    EXPECT_DOUBLE_EQ(window->nearPlane, 2.5);
    EXPECT_EQ(d->conClipNearTextField->text(), "2.5000");
    // One Return gives one notification, although the field's text is also rewritten with four
    // decimals.
    EXPECT_EQ(window->notes, std::vector<std::string>{"control 1"});
    // A letter is undone as it is typed.
    QTest::keyClicks(d->conClipNearTextField, "x");
    EXPECT_EQ(d->conClipNearTextField->text(), "2.5000");
    // Below the bound: refused, the plane stays, the field shows it again.
    typeReturn(d->conClipNearTextField, "0.0001");
    // 0.0001 is under the minimum of 0.001. Clamping would have left 0.001 here, so the unchanged
    // 2.5 shows a refusal.
    EXPECT_DOUBLE_EQ(window->nearPlane, 2.5);
    EXPECT_EQ(d->conClipNearTextField->text(), "2.5000");
    typeReturn(d->conFlySensTextField, "0.5");
    EXPECT_DOUBLE_EQ(window->delta, 0.5);
    EXPECT_EQ(d->conFlySensTextField->text(), "0.5000");
    typeReturn(d->conStepSizeTextField, "2000");
    // 2000 is outside the range of the step size, so the record keeps its 0.02.
    EXPECT_DOUBLE_EQ(window->deltaIncrement, 0.02);
    // Apply takes all four.
    type(d->conClipFarTextField, "50");
    // Neither this field nor the far plane gets a Return, so both values reach the window through
    // Apply alone.
    type(d->conStepSizeTextField, "0.1");
    window->notes.clear();
    QTest::mouseClick(d->opt3DbuttonApply, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(window->farPlane, 50.0);
    EXPECT_DOUBLE_EQ(window->deltaIncrement, 0.1);
    // Several fields were taken, yet the window is told once and redraws no more than needed.
    EXPECT_EQ(window->notes, std::vector<std::string>{"control 1"});
}

TEST_F(Options3DDialogTest, ClippingArrowsStepTheFieldAndTheWindowOnlyWithAutoUpdate)
{
    prepare = [](Window& w) {
        // Chosen so that one step down would go below zero: 0.002 - 0.003 = -0.001, which the
        // arrow stops at the minimum of 0.001.
        w.nearPlane = 0.002;
        w.deltaIncrement = 0.003;
    };
    Options3DDialog* d = open();
    window->notes.clear();
    QTest::mouseClick(d->conNearSpinBoxDownArrow, Qt::LeftButton);
    EXPECT_EQ(d->conClipNearTextField->text(), "0.0010");
    // With auto update off the arrows change the text alone; the plane keeps the 0.002 it opened
    // with.
    EXPECT_DOUBLE_EQ(window->nearPlane, 0.002);
    EXPECT_TRUE(window->notes.empty());
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(d->conFarSpinBoxUpArrow, Qt::LeftButton);
    // Three steps of 0.003 from 80 give 80.009. Each step starts from the text in the field, since
    // the window's far plane has not moved.
    EXPECT_EQ(d->conClipFarTextField->text(), "80.0090");
    // Toggling auto update applies both fields with one notification.
    d->conAutoUpdateCheckBox->setChecked(true);
    EXPECT_DOUBLE_EQ(window->nearPlane, 0.001);
    // Compared with a tolerance because the value comes from repeated additions and a decimal
    // text, neither exact in binary.
    EXPECT_NEAR(window->farPlane, 80.009, 1e-9);
    EXPECT_EQ(window->notes, std::vector<std::string>{"control 1"});
    QTest::mouseClick(d->conNearSpinBoxUpArrow, Qt::LeftButton);
    // With auto update on, a step reaches the window at once: 0.001 + 0.003 = 0.004, with a second
    // notification.
    EXPECT_NEAR(window->nearPlane, 0.004, 1e-12);
    EXPECT_EQ(window->notes.size(), 2u);
}

// Clicking one radio button of a pair changes the state of both. Code that reacted to each change
// would notify twice, so the number of notes matters here as much as the flag.
TEST_F(Options3DDialogTest, OneClickOnAPolygonButtonChangesTheFlagOnce)
{
    Options3DDialog* d = open();
    ASSERT_TRUE(d->conPolygonRenderHigh->isChecked());  // the record draws high detail
    window->notes.clear();
    QTest::mouseClick(d->conPolygonRenderLow, Qt::LeftButton);
    EXPECT_TRUE(window->facetFlag);
    EXPECT_EQ(window->notes, std::vector<std::string>{"control 2"});
    QTest::mouseClick(d->conPolygonRenderHigh, Qt::LeftButton);
    EXPECT_FALSE(window->facetFlag);
    EXPECT_EQ(window->notes.size(), 2u);
    // From the window: shown, nobody told.
    options3DSetFastDrawing(d, 1);
    EXPECT_TRUE(d->conPolygonRenderLow->isChecked());
    EXPECT_EQ(window->notes.size(), 2u);
    d->conRedRearFacesCheckBox->click();
    d->conCoordinateAxesCheckBox->click();
    EXPECT_TRUE(window->viewChangeFlag);
    EXPECT_TRUE(window->showAxesCopy);
    // The axes box was clicked last, so code 4 belongs to it.
    EXPECT_EQ(window->notes.back(), "control 4");
    // Restore Defaults notifies once, with 0.
    window->notes.clear();
    d->restoreDefaults();
    // Several widgets change when the defaults are restored; their own codes must not leak out,
    // and a single 0 covers the lot.
    EXPECT_EQ(window->notes, std::vector<std::string>{"control 0"});
    EXPECT_FALSE(window->viewChangeFlag);
}

TEST_F(Options3DDialogTest, TheSingleScanWindowsDialogHasNoAxesChoice)
{
    // Set before the dialog is opened, because the axes group is enabled or disabled from the
    // record.
    prepare = [](Window& w) { w.singleScanWindow = true; };
    Options3DDialog* d = open();
    EXPECT_FALSE(d->GroupBox2_2->isEnabled());
}

TEST_F(Options3DDialogTest, EyePositionJumpsOnlyWithThreeLengthsAndBanksStoreAndRecall)
{
    Options3DDialog* d = open();
    d->tabWidget->setCurrentIndex(Options3DDialog::EyePosition);
    type(d->eyePosXTextField, "1");
    // An unreadable text (set past the typing rule).
    d->eyePosYTextField->blockSignals(true);
    d->eyePosYTextField->setText("1.2.3");
    d->eyePosYTextField->blockSignals(false);
    type(d->eyePosZTextField, "3");
    QTest::mouseClick(d->eyePosButtonGo, Qt::LeftButton);
    // Starts at 9 so that a getter which wrote nothing would not pass for a position of 0.
    double x = 9, y = 9, z = 9;
    window->getOglClassGlobalEyePosn(x, y, z);
    // X held a readable 1, but with Y unreadable the jump is refused as a whole. The fields are
    // then refilled from the eye's real position, so the typed 1 and 3 are gone too.
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(d->eyePosXTextField->text(), "0.0000");
    EXPECT_EQ(d->eyePosYTextField->text(), "0.0000");
    typeReturn(d->eyePosYTextField, "2");
    window->getOglClassGlobalEyePosn(x, y, z);
    EXPECT_EQ(y, 2.0);

    // Recall on an empty bank turns the box back to Store.
    QComboBox* b = d->eyeBankComboBoxes[1];
    // setCurrentIndex does not emit activated, which Qt sends for a user's choice. The index is
    // moved first and the signal sent by hand, as a click would leave things.
    b->setCurrentIndex(1);
    emit b->activated(1);
    EXPECT_EQ(b->currentIndex(), 0);
    window->tr[0] = 7;
    // Index 0 is Store and 1 is Recall. Storing keeps the eye (0, 2, 0) and the rotation entry 7,
    // then turns the box to Recall as the next likely use.
    emit b->activated(0);
    EXPECT_EQ(b->currentIndex(), 1);
    EXPECT_TRUE(d->bankStored[1]);
    // Both the eye and the matrix are changed, so getting 2 and 7 back below proves that the bank
    // holds each of them.
    window->setOglClassGlobalEyePosn(10, 20, 30);
    window->tr[0] = 0;
    window->notes.clear();
    emit b->activated(1);
    window->getOglClassGlobalEyePosn(x, y, z);
    EXPECT_EQ(y, 2.0);
    EXPECT_EQ(window->tr[0], 7.0);
    EXPECT_EQ(window->notes, std::vector<std::string>{"eye"});
    // Restore Defaults recalls the starting position.
    options3DStoreStartingPosition(d);
    window->setOglClassGlobalEyePosn(5, 5, 5);
    d->restoreDefaults();
    window->getOglClassGlobalEyePosn(x, y, z);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 2.0);
}

TEST_F(Options3DDialogTest, BulbsAreSelectedByClickAndReachTheWindowOnlyOnApply)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    prepare = [](Window& w) {
        w.lightTable[0].on = true;
        // Brightness is a fraction in the record and a percentage on the dial, so 0.8 comes up as
        // 80.
        w.lightTable[0].diffuse[0] = 0.8f;
    };
    Options3DDialog* d = open();
    d->tabWidget->setCurrentIndex(Options3DDialog::Lighting);
    QToolButton* h = d->findChild<QToolButton*>("ligButtonH");
    ASSERT_EQ(h, d->bulbButtons[3]);
    // The selected bulb is drawn at 27 pixels and the others at 22. Size shows the selection,
    // leaving the checked state free to show whether a bulb is lit.
    EXPECT_EQ(d->bulbButtons[0]->size(), QSize(27, 27));
    EXPECT_EQ(d->ligBrightnessDial->value(), 80);
    QTest::mouseClick(h, Qt::LeftButton);
    EXPECT_EQ(d->selectedBulb, 3);
    EXPECT_EQ(h->size(), QSize(27, 27));
    EXPECT_EQ(d->bulbButtons[0]->size(), QSize(22, 22));
    // A click on a checkable button normally toggles it. Here the click selects, so the button
    // must go back to showing bulb 3 as off.
    EXPECT_FALSE(h->isChecked());
    EXPECT_FALSE(d->ligSwitchToggleButton->isChecked());
    EXPECT_FALSE(d->bulbOn[3]);

    d->ligSwitchToggleButton->click();
    d->ligBrightnessDial->setValue(64);
    EXPECT_TRUE(d->bulbOn[3]);
    EXPECT_TRUE(h->isChecked());
    // The switch and the dial have changed the dialog's own copy; the window's light table must
    // stay as it was until Apply.
    EXPECT_FALSE(window->lightTable[3].on);
    window->notes.clear();
    d->ligPredefinedComboBox->setCurrentIndex(3);
    // Written after the index is set but before activated is sent, so the colours are read from
    // the record at the moment of choice. Choice 3 takes its red from entry 9, and 0.4 shows as
    // 40.
    window->materialProperties[9] = 0.4f;
    emit d->ligPredefinedComboBox->activated(3);
    EXPECT_EQ(d->ligRedSlider->value(), 40);
    EXPECT_EQ(d->redIntensityTextField->text(), "40");
    EXPECT_TRUE(window->notes.empty());

    QTest::mouseClick(d->opt3DbuttonApply, Qt::LeftButton);
    EXPECT_TRUE(window->lightTable[3].on);
    // The dial's 64 is divided by 100 and written to the diffuse colour; the separate intensity
    // entry gets the same 0.64.
    EXPECT_FLOAT_EQ(window->lightTable[3].diffuse[2], 0.64f);
    EXPECT_FLOAT_EQ(window->lightIntensity[3], 0.64f);
    EXPECT_FLOAT_EQ(window->objectColour[0], 0.4f);
    // Apply puts the selection back on bulb 0, whose button is checked because that bulb is on.
    // Code that goes on editing bulb 3 must select it again.
    EXPECT_EQ(d->selectedBulb, 0);
    EXPECT_TRUE(d->bulbButtons[0]->isChecked());
    EXPECT_EQ(window->notes, std::vector<std::string>{"lighting"});
}

TEST_F(Options3DDialogTest, ShadingStepsAreDrawnInTheirRangeEachTimeShadingTurnsOn)
{
    // The draws run over both ends, a value close to zero, and values on and beside 0.01 and 0.1.
    // Each result must lie from 0.01 up to but not including 0.1.
    for (double r : {0.0, 1e-9, 0.009, 0.01, 0.05, 0.0999, 0.1, 0.5, 1.0})
        EXPECT_TRUE(Options3DDialog::shadingStep(r) >= 0.01f && Options3DDialog::shadingStep(r) < 0.1f) << r;
    Options3DDialog* d = open();
    // Off and on again makes the steps be drawn a second time, so the range is checked after a
    // redraw and not just after the first draw.
    d->ligShadingCheckBox->setChecked(true);
    d->ligShadingCheckBox->setChecked(false);
    d->ligShadingCheckBox->setChecked(true);
    for (float step : window->shadingSteps)
        EXPECT_TRUE(step >= 0.01f && step < 0.1f);
    EXPECT_TRUE(window->shadingOn);
    d->ligShininessCheckBox->setChecked(true);
    // Turning shininess on gives the highlight the object's own colour.
    EXPECT_FLOAT_EQ(window->objectSpecular[1], window->objectColour[1]);
}

TEST_F(Options3DDialogTest, PointChoicesActAtOnce)
{
    Options3DDialog* d = open();
    window->notes.clear();
    // With sub-drawing off, a new factor is neither applied nor announced.
    emit d->poinComboBoxFactor->activated(3);
    EXPECT_EQ(window->subDrawValue, 1);
    EXPECT_TRUE(window->notes.empty());
    d->pointSubDrawCheckBox->setChecked(true);
    EXPECT_TRUE(window->subDraw);
    window->notes.clear();
    d->poinComboBoxFactor->setCurrentIndex(3);
    emit d->poinComboBoxFactor->activated(3);
    // Entry 3 of the list stands for a factor of 16; the index itself is not the factor.
    EXPECT_EQ(window->subDrawValue, 16);
    EXPECT_EQ(window->notes, std::vector<std::string>{"points 0"});
    d->pointSubDrawCheckBox->setChecked(false);
    // Switching off keeps 16 for the next time and draws with 1, that is, every point.
    EXPECT_EQ(window->subDrawStored, 16);
    EXPECT_EQ(window->subDrawValue, 1);

    window->scatter = false;
    emit d->pointDisplayComboBox->activated(2);
    // Choice 2 leaves the scatter flag alone, while choice 0 sets it. The flag is cleared
    // beforehand so that the difference can be seen.
    EXPECT_FALSE(window->scatter);
    emit d->pointDisplayComboBox->activated(0);
    EXPECT_TRUE(window->scatter);
    window->notes.clear();
    emit d->pointColourComboBox->activated(8);
    EXPECT_EQ(window->pointColour[0], 255);
    EXPECT_EQ(window->pointColour[2], 0);
    emit d->pointColourComboBox->activated(1);
    // Choice 1 is no fixed colour: it puts -1 in the components and is announced with code 2,
    // where the fixed colour before it used code 0.
    EXPECT_EQ(window->pointColour[1], -1);
    EXPECT_EQ(window->notes, (std::vector<std::string>{"points 0", "points 2"}));
    emit d->pointSizeComboBox->activated(4);
    EXPECT_EQ(window->pointSize, 5);

    // The window's own sub-draw switch only shows.
    window->notes.clear();
    EXPECT_EQ(options3DSetSubDraw(d, 1), 0);
    EXPECT_TRUE(d->pointSubDrawCheckBox->isChecked());
    EXPECT_TRUE(window->notes.empty());

    // Defaults with intensities in the data.
    window->intensities = true;
    // The record's default has to be worked out again once the data flags change; it does not
    // follow them by itself.
    window->setDefaultPointColour();
    EXPECT_EQ(window->pointColour[0], -1);
    // restoreDefaults works on the current page, so Points must be in front before it is called.
    d->tabWidget->setCurrentIndex(Options3DDialog::Points);
    window->notes.clear();
    d->restoreDefaults();
    EXPECT_EQ(d->pointColourComboBox->currentIndex(), 0);
    EXPECT_EQ(d->poinComboBoxFactor->currentIndex(), 1);
    EXPECT_EQ(window->notes, std::vector<std::string>{"points 1"});
}

// Exercises the record alone, without the fixture, since choosing the default colour needs no
// dialog or widget.
TEST(Options3DRecord, TheDefaultPointColourFollowsTheData)
{
    Window w;
    w.setDefaultPointColour();
    EXPECT_EQ(w.pointColour[0], 0);
    EXPECT_EQ(w.pointColour[1], 255);
    EXPECT_EQ(w.pointColour[2], 255);
    w.intensities = true;
    w.setDefaultPointColour();
    EXPECT_EQ(w.pointColour[0], -1);
    EXPECT_EQ(w.pointColour[1], -1);
    EXPECT_EQ(w.pointColour[2], -1);
}

TEST_F(Options3DDialogTest, FittingFieldsCutIterationsRefuseABadThresholdAndShowStatistics)
{
    Options3DDialog* d = open();
    d->tabWidget->setCurrentIndex(Options3DDialog::Fitting);
    EXPECT_EQ(d->fitCloudUsageSlider->value(), 100);
    EXPECT_EQ(d->fitPointsInCloudOutputTextField->text(), "");
    // The fraction is dropped, not rounded: 12.7 becomes 12, where rounding would give 13.
    type(d->fitIterationBox, "12.7");
    type(d->fitConvergenceBox, "5");
    // Typing checks the characters only, so 5 may stand in the field. Its range is checked on
    // Apply, which refuses it and shows the old 0.99 again.
    EXPECT_EQ(d->fitConvergenceBox->text(), "5");
    window->notes.clear();
    QTest::mouseClick(d->opt3DbuttonApply, Qt::LeftButton);
    EXPECT_EQ(window->iterations, 12);
    EXPECT_EQ(d->fitIterationBox->text(), "12");
    EXPECT_DOUBLE_EQ(window->convergenceRatio, 0.99);
    EXPECT_EQ(d->fitConvergenceBox->text(), "0.9900");
    EXPECT_DOUBLE_EQ(window->sixthFittingValue, 1.0);
    // One refused field does not hold back the others: the iterations are taken and the window is
    // told once.
    EXPECT_EQ(window->notes, std::vector<std::string>{"fitting"});
    d->restoreDefaults();
    // A new record starts at 1.0, yet the default is 0.95, so restoring the defaults is not the
    // same as opening afresh.
    EXPECT_DOUBLE_EQ(window->sixthFittingValue, 0.95);
    EXPECT_EQ(d->fitCloudUsageSlider->value(), 95);
    EXPECT_EQ(window->iterations, 10);

    options3DShowFitStatistics(d, 1500, 1200, 80.0, 0.0021);
    EXPECT_EQ(d->fitPointsInCloudOutputTextField->text(), "1500");
    EXPECT_EQ(d->fitNumPointsUsedOutputTextField->text(), "1200");
    EXPECT_EQ(d->fitPercetPointsUsedOutputTextField->text(), "80.0 %");
    EXPECT_EQ(d->fitResidualErrorOutputTextField->text(), "0.002100");
    // A count of 0 means there is no cloud to describe, so the statistics of the last fit are
    // cleared along with the count instead of showing "0".
    EXPECT_EQ(options3DShowCloudPointCount(d, 0), 0);
    for (QLineEdit* f : {d->fitPointsInCloudOutputTextField, d->fitNumPointsUsedOutputTextField,
                         d->fitPercetPointsUsedOutputTextField, d->fitResidualErrorOutputTextField})
        EXPECT_TRUE(f->text().isEmpty());
    options3DShowCloudPointCount(d, 42);
    EXPECT_EQ(d->fitPointsInCloudOutputTextField->text(), "42");
}

namespace {

std::vector<QString> fileAnswers;
int fileQuestions = 0;
QString fileStart;
QStringList answerFile(FileDialogRequest& request)
{
    ++fileQuestions;
    fileStart = request.startIn;
    EXPECT_EQ(request.caption, "Save contents as...");
    // An empty list acts as the user cancelling, which also ends a save that keeps asking again.
    if (fileAnswers.empty())
        return {};
    const QString name = fileAnswers.front();
    fileAnswers.erase(fileAnswers.begin());
    return {name};
}
std::vector<int> boxAnswers;
std::vector<std::string> boxTexts;
// Records each text and replies from the front of the list. When that has run out the reply is 0,
// which counts as No to the overwrite question.
int answerBox(const char* text, int)
{
    boxTexts.emplace_back(text);
    if (boxAnswers.empty())
        return 0;
    const int a = boxAnswers.front();
    boxAnswers.erase(boxAnswers.begin());
    return a;
}

}  // namespace

TEST_F(Options3DDialogTest, InformationGoesToTheOutputPageWhichSavesWholeOrNotAtAll)
{
    Options3DDialog* d = open();
    options3DShowInformation(d, "a,b,c,d,e,f");
    options3DShowInformation(d, "x,y");
    window->showInformation("p,q,r");
    // Items are taken in threes, the first and third joined by a tab and the middle one dropped:
    // "a,b,c" gives a, tab, c. Text with fewer than three items, such as "x,y", is shown as it
    // came.
    EXPECT_EQ(d->outputPage->toPlainText(), "a\tc\nd\tf\nx,y\np\tr");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("kept.txt");
    {
        // The inner block closes the file, and so writes its contents out, before the dialog comes
        // across it.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const QString fresh = dir.filePath("out.txt");
    const QString unwritable = dir.filePath("no/such/folder/out.txt");
    // The previous entries are kept so that they can be put back below; they serve the whole
    // process, not just this test.
    FileDialogEntry oldFile = setFileDialogEntry(answerFile);
    MessageBoxEntry oldBox = setMessageBoxEntry(answerBox);
    fileQuestions = 0;
    boxTexts.clear();
    // No to the overwrite question brings the file dialog back; a file that
    // cannot be written is reported and the dialog comes back too.
    fileAnswers = {existing, unwritable, fresh};
    boxAnswers = {0, 1};
    d->tabWidget->setCurrentIndex(Options3DDialog::Output);
    QTest::mouseClick(d->opt3DbuttonApply, Qt::LeftButton);
    EXPECT_EQ(fileQuestions, 3);
    ASSERT_EQ(boxTexts.size(), 2u);
    EXPECT_EQ(boxTexts[0], "A file with this name already exists.\nDo you wish to overwrite it?");
    EXPECT_NE(boxTexts[1].find("could not be saved"), std::string::npos);
    QFile out(fresh);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("a\tc\nd\tf\nx,y\np\tr"));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    // kept.txt and out.txt. Hidden files are counted as well, so a temporary file left behind by a
    // failed or finished save would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // Cancelling writes nothing.
    fileAnswers.clear();
    EXPECT_FALSE(d->saveContents());

    // The dialog starts in the options' ASCII folder (a suite path) as this
    // system names it; a file that cannot be written is told the same way.
    GlobalVariables options(dir.path().toStdString());
    OptionsCommands commands(&options);
    // pyxFnc is global while commands is local to this test, so the old pointer is put back
    // straight after the save, before a fatal check could leave the test.
    PyxFunctionality* savedCommands = pyxFnc;
    pyxFnc = &commands;
    options.setCurrentDirectory("ASCII", suitePath(dir.filePath("ascii").toStdString()));
    // After the failure is reported the dialog asks again; the list is empty by then, which
    // cancels, and saveContents returns false.
    fileAnswers = {QString::fromStdString(suitePath(unwritable.toStdString()))};
    boxTexts.clear();
    EXPECT_FALSE(d->saveContents());
    pyxFnc = savedCommands;
    EXPECT_EQ(fileStart.toStdString(), dir.filePath("ascii").toStdString());
    ASSERT_EQ(boxTexts.size(), 1u);
    // A search from the back limited to position 0 tests for a prefix, since the reason after the
    // colon differs between systems.
    EXPECT_EQ(boxTexts[0].rfind("The output could not be saved to " + unwritable.toStdString() + ": ", 0), 0u)
        << boxTexts[0];
    setFileDialogEntry(oldFile);
    setMessageBoxEntry(oldBox);

    d->restoreDefaults();
    EXPECT_TRUE(d->outputPage->toPlainText().isEmpty());
}

TEST_F(Options3DDialogTest, MeshingArrowsStopAtTheirBoundsAndOptimisationTakesEffectAtOnce)
{
    Options3DDialog* d = open();
    d->tabWidget->setCurrentIndex(Options3DDialog::Meshing);
    // One step up would pass the upper bound, so the arrow lands on 2.0, and the next click must
    // leave it there.
    d->meshNoiseFactorTextField->setText("1.95");
    QTest::mouseClick(d->meshNoiseFactorUpArrow, Qt::LeftButton);
    EXPECT_EQ(d->meshNoiseFactorTextField->text(), "2.0");
    QTest::mouseClick(d->meshNoiseFactorUpArrow, Qt::LeftButton);
    EXPECT_EQ(d->meshNoiseFactorTextField->text(), "2.0");
    // Twenty steps are more than the way down from 2.0 needs, so the last ones press against the
    // lower bound of 0.5.
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(d->meshNoiseFactorDownArrow, Qt::LeftButton);
    EXPECT_EQ(d->meshNoiseFactorTextField->text(), "0.5");
    // The noise factor waits for Apply, unlike the accuracy and the automatic grain size below,
    // which reach the window as they are changed.
    EXPECT_DOUBLE_EQ(window->meshingReal1, 1.0);

    d->meshCheckBoxOptimisation->setChecked(true);
    EXPECT_FALSE(d->GroupBox36->isEnabled());
    EXPECT_TRUE(d->meshAccuracySpinBox->isEnabled());
    d->meshAccuracySpinBox->setValue(7);
    EXPECT_EQ(window->meshingInt1, 7);
    d->meshGrainSizeAutoCheckBox->setChecked(true);
    EXPECT_FALSE(d->meshGrainSizeTextField->isEnabled());
    EXPECT_TRUE(window->meshingFlag0);

    window->notes.clear();
    QTest::mouseClick(d->opt3DbuttonApply, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(window->meshingReal1, 0.5);
    EXPECT_TRUE(window->meshingFlag1);
    EXPECT_EQ(window->notes, std::vector<std::string>{"meshing"});
    d->restoreDefaults();
    EXPECT_DOUBLE_EQ(window->meshingReal1, 1.0);
    EXPECT_EQ(window->meshingInt1, 2);
    EXPECT_FALSE(window->meshingFlag1);
    EXPECT_EQ(d->meshNoiseFactorTextField->text(), "1.0");
}

// The threshold and its kind are taken together or not at all, but the notification is sent either
// way.
TEST_F(Options3DDialogTest, ARefusedRegistrationThresholdStillTellsTheWindow)
{
    Options3DDialog* d = open();
    d->tabWidget->setCurrentIndex(Options3DDialog::Miscellaneous);
    type(d->regThreshField, "10");
    d->regThreshAngular->setChecked(true);
    window->notes.clear();
    QTest::mouseClick(d->opt3DbuttonApply, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(window->meshingReal2, 0.003);
    // The angular choice was valid in itself, yet it is held back along with the refused 10.
    EXPECT_FALSE(window->meshingFlag2);
    EXPECT_EQ(d->regThreshField->text(), "0.0030");
    EXPECT_EQ(window->notes, std::vector<std::string>{"threshold"});
    type(d->regThreshField, "0.5");
    QTest::mouseClick(d->opt3DbuttonApply, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(window->meshingReal2, 0.5);
    // The radio button was not clicked again: the choice outlasts the refusal in the dialog and is
    // taken with the first good threshold.
    EXPECT_TRUE(window->meshingFlag2);
}
