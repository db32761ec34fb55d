// The "Inter Cloud Registration" dialog driven offscreen: its fields and
// labels, the parameter formats, the read-outs, Register with its busy
// state, and the closing actions with what each calls.

#include "PlacementFixtures.h"
#include "RegistrationDlg.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stand-ins for the viewpoints: the dialog only hands them back.
int movingTag = 0, referenceTag = 0;
// The addresses belong to plain ints, so these pointers may be compared but not dereferenced. Two
// separate tags make swapped arguments visible.
RotVkNode* const moving = reinterpret_cast<RotVkNode*>(&movingTag);
RotVkNode* const reference = reinterpret_cast<RotVkNode*>(&referenceTag);

// Log of the callbacks in the order they ran. The tests compare it as a whole, so a missing, extra
// or misplaced call fails.
std::vector<std::string>& calls()
{
    static std::vector<std::string> c;
    return c;
}

struct RegisterArguments {
    RotVkNode* moving = nullptr;
    RotVkNode* reference = nullptr;
    double threshold = 0;
    int iterations = 0;
    double convergence = 0;
};
// SetUp does not reset this, so read it only after "register" has been logged in the same test.
RegisterArguments lastRegister;

// What the dialog looked like while the run lasted.
struct BusyView {
    // The defaults are the opposite of what a busy dialog must show, so a run that never took
    // place fails the checks too.
    bool rejectEnabled = true;
    bool registerEnabled = true;
    bool closeEnabled = true;
    bool visibleAfterEsc = false;
    QColor button;
};
BusyView busy;

// findChild() matches type and object name and gives null when there is no such child, so the
// names used in the tests must equal the object names set in the dialog.
QPushButton* button(RegistrationDlg& d, const char* name) { return d.findChild<QPushButton*>(name); }
QLineEdit* field(RegistrationDlg& d, const char* name) { return d.findChild<QLineEdit*>(name); }
QString labelText(RegistrationDlg& d, const char* name) { return d.findChild<QLabel*>(name)->text(); }

// Stands in for a whole registration run. It puts the dialog into its busy state, samples it,
// tries to close it, then marks the run done and ends the busy state. The samples have to be taken
// before setRegistering(false), which brings the normal look back.
int recordRegister(RotVkNode* m, RotVkNode* r, double threshold, int iterations, double convergence)
{
    calls().push_back("register");
    lastRegister = {m, r, threshold, iterations, convergence};
    RegistrationDlg& d = *registrationDialog();
    d.setRegistering(true);
    // Asked for in the middle of the run: the button must stay off now and come on when the run
    // ends.
    d.enableReject(true);
    busy.rejectEnabled = button(d, "undo")->isEnabled();
    busy.registerEnabled = button(d, "registerIt")->isEnabled();
    busy.closeEnabled = button(d, "dismiss")->isEnabled();
    busy.button = button(d, "registerIt")->palette().color(QPalette::Button);
    // Closing is attempted while busy; the dialog must refuse and stay visible.
    d.reject();
    busy.visibleAfterEsc = d.isVisible();
    // Set before the busy state ends; after this the tests expect the closing button to read
    // "Accept" and to commit.
    d.registrationDone = true;
    d.setRegistering(false);
    return 1;
}

class RegistrationDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs an application object before the first widget is created.
        dialogsTestApplication();
        calls().clear();
        busy = BusyView();
        CloudRegistrationCalls& c = cloudRegistrationCalls();
        // The table is shared by the whole program, so a copy is kept and TearDown writes it back.
        saved = c;
        c.registerCloud = recordRegister;
        // push_back() returns nothing, so the comma operator supplies the 1 that is returned. The
        // text tells whether the moving viewpoint or some other was handed over.
        c.undo = [](RotVkNode* v) { return calls().push_back(v == moving ? "undo moving" : "undo other"), 1; };
        c.commit = [] { calls().push_back("commit"); };
        c.end = [] { calls().push_back("end"); };
        c.showSpread = [](RotVkNode*, RotVkNode*, double threshold, int) {
            // std::to_string() writes six decimals, so 0.25 is logged as "spread 0.250000".
            return calls().push_back("spread " + std::to_string(threshold)), 1;
        };
        previousRunner = setRegistrationDialogRunner(nullptr);
        // Called with false and without a runner: this makes the dialog available to the tests
        // without running a script on it.
        registrationPromptBox(moving, reference, false);
        dialog = registrationDialog();
    }
    void TearDown() override
    {
        setRegistrationDialogRunner(previousRunner);
        cloudRegistrationCalls() = saved;
        // Hidden but not deleted, as the fixture does not own the dialog.
        if (dialog != nullptr) dialog->hide();
    }

    // Opens the dialog and lets the script press its buttons.
    void openWith(RegistrationDialogRunner script)
    {
        // The script has run by the time the prompt call returns, so a test can check the log
        // directly afterwards. The runner stays installed until the next openWith() or TearDown.
        setRegistrationDialogRunner(script);
        registrationPromptBox(moving, reference, true);
    }

    CloudRegistrationCalls saved;
    RegistrationDialogRunner previousRunner = nullptr;
    RegistrationDlg* dialog = nullptr;
};

}  // namespace

TEST_F(RegistrationDialog, FieldsLabelsAndTheTextsBeforeARun)
{
    ASSERT_NE(dialog, nullptr);
    RegistrationDlg& d = *dialog;
    EXPECT_EQ(d.objectName(), "Registration");
    EXPECT_EQ(d.windowTitle(), "Registration");
    EXPECT_EQ(d.whatsThis(), "Inter Cloud Registration");
    EXPECT_TRUE(d.isModal());
    EXPECT_GE(d.minimumWidth(), 537);
    EXPECT_GE(d.minimumHeight(), 368);
    const std::pair<const char*, const char*> groups[] = {{"buttonGroup1", "Inter Cloud Registration"},
                                                          {"buttonGroup2", "Registration Parameters"},
                                                          {"buttonGroup3", "Transformation Values"},
                                                          {"buttonGroup5", "Error Histogram"}};
    for (const auto& [name, title] : groups) EXPECT_EQ(d.findChild<QGroupBox*>(name)->title(), title) << name;
    EXPECT_EQ(labelText(d, "thresholdLabel"), "Threshold Dist.");
    EXPECT_EQ(labelText(d, "iterationsLabel"), "Iterations Max.");
    EXPECT_EQ(labelText(d, "convergenceLabel"), "Convergence Error (mm)");
    EXPECT_EQ(labelText(d, "translationLabel"), "Translation");
    EXPECT_EQ(labelText(d, "rotationLabel"), "Rotation");
    EXPECT_EQ(labelText(d, "errorLabel"), "Error");
    EXPECT_EQ(labelText(d, "iterationsShownLabel"), "Iterations");
    EXPECT_EQ(button(d, "registerIt")->text(), "Register");
    EXPECT_EQ(button(d, "undo")->text(), "Reject");
    EXPECT_EQ(button(d, "dismiss")->text(), "Close");
    EXPECT_FALSE(button(d, "undo")->isEnabled());
    for (const char* name : {"lineEdit10", "lineEdit11", "lineEdit12"}) EXPECT_TRUE(field(d, name)->isReadOnly());
    EXPECT_FALSE(field(d, "lineEdit10")->hasFrame());
    EXPECT_EQ(field(d, "lineEdit10")->palette().color(QPalette::Base), QColor(220, 220, 220));

    // Read-outs written, then reset by opening the dialog again.
    d.showTranslation(0.01, -0.02, 1.5);
    d.showRotation(0.25, 0, -1);
    // Four decimals are shown, so 0.00123 becomes 0.0012.
    d.showError(0.00123);
    d.showIterations(7);
    EXPECT_EQ(field(d, "lineEdit10")->text(), "0.0100, -0.0200, 1.5000");
    EXPECT_EQ(field(d, "lineEdit11")->text(), "0.2500, 0.0000, -1.0000");
    EXPECT_EQ(field(d, "lineEdit12")->text(), "0.0012");
    EXPECT_EQ(field(d, "lineEdit7")->text(), "7");
    // A stale flag, set so that the check inside the script proves that opening clears it.
    d.registrationDone = true;
    openWith([](RegistrationDlg& shown) {
        EXPECT_TRUE(shown.isVisible());
        EXPECT_FALSE(shown.registrationDone);
        EXPECT_EQ(field(shown, "lineEdit10")->text(), "-,-,-  (mm)");
        EXPECT_EQ(field(shown, "lineEdit11")->text(), "-,-,-  (degs)");
        EXPECT_EQ(field(shown, "lineEdit12")->text(), "-  (mm)");
        EXPECT_EQ(field(shown, "lineEdit7")->text(), "0");
    });

    // The histogram's axes, and the progress bar without text.
    EXPECT_EQ(d.graph()->verticalAxis().title, "Population");
    EXPECT_EQ(d.graph()->verticalAxis().labels(), (QStringList{"0", "150", "300", "450", "600", "750", "900"}));
    // Steps of 0.1 / 3 give 0, 0.0333, 0.0667 and 0.1, shown with two decimals. The end value must
    // get its label even though the step has no exact binary form.
    d.setDistanceAxis(GraphAxis(0, 0.1 / 3, 0.1, "Dist (m)", 130, 2));
    EXPECT_EQ(d.graph()->horizontalAxis().labels(), (QStringList{"0.00", "0.03", "0.07", "0.10"}));
    EXPECT_EQ(d.graph()->horizontalAxis().length, 130);
    EXPECT_FALSE(d.progressBar()->isTextVisible());
    QPolygon bars{QPoint(0, 199), QPoint(0, 59)};
    d.drawHistogram(bars);
    EXPECT_EQ(d.graph()->segments(), bars);
    // Given a size first, because grabbing an empty widget yields a null pixmap. The grab makes
    // the graph paint itself, bars included.
    d.graph()->resize(d.graph()->sizeHint());
    EXPECT_FALSE(d.graph()->grab().isNull());
}

TEST_F(RegistrationDialog, ParametersAreWrittenWithEightDecimalsAndReadBack)
{
    RegistrationDlg& d = *dialog;
    d.setIterations(25);
    d.setThreshold(0.1);
    d.setConvergence(0.0001);
    EXPECT_EQ(field(d, "maxIterationsEdit")->text(), "25");
    EXPECT_EQ(field(d, "thresholdEdit")->text(), "0.10000000");
    EXPECT_EQ(field(d, "lineEdit15")->text(), "0.00010000");
    EXPECT_EQ(d.getIterations(), 25);
    EXPECT_DOUBLE_EQ(d.getThreshold(), 0.1);
    EXPECT_DOUBLE_EQ(d.getConvergence(), 0.0001);
    // setText() is not held back by a validator, so unreadable text can get in. Both getters then
    // answer 0 instead of failing.
    field(d, "thresholdEdit")->setText("x");
    field(d, "maxIterationsEdit")->setText("");
    EXPECT_EQ(d.getThreshold(), 0.0);
    EXPECT_EQ(d.getIterations(), 0);
}

TEST_F(RegistrationDialog, LettersAndMinusSignsCannotBeTyped)
{
    RegistrationDlg& d = *dialog;
    // The field must show what is left after refused keys are dropped; finished is what
    // hasAcceptableInput() says of it. Text can be allowed while typing and still not be finished:
    // "0.00000" has to be typable because "0.00001" starts the same way.
    struct Case {
        const char* name;
        const char* typed;
        const char* shown;
        bool finished;
    };
    // Refused keys are dropped one by one: "-a1.5b" leaves "1.5". In "0.000001" the sixth decimal
    // is refused, which leaves "0.00000", a zero that does not count as finished.
    const Case cases[] = {
        {"thresholdEdit", "-a1.5b", "1.5", true},
        {"thresholdEdit", "7", "7", false},
        {"thresholdEdit", "0", "0", false},
        {"thresholdEdit", "0.00000", "0.00000", false},
        {"thresholdEdit", "0.00001", "0.00001", true},
        {"maxIterationsEdit", "-x25", "25", true},
        {"maxIterationsEdit", "41", "41", false},
        {"maxIterationsEdit", "0", "0", false},
        {"lineEdit15", "-e0.001", "0.001", true},
        {"lineEdit15", "0.000001", "0.00000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.typed);
        QLineEdit* edit = field(d, c.name);
        edit->clear();
        // Key by key, since the validator judges the text after each keystroke; setText() would
        // pass it by.
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), c.shown);
        EXPECT_EQ(edit->hasAcceptableInput(), c.finished);
    }
}

TEST_F(RegistrationDialog, RegisterCallsThroughInABusyStateAndCloseBecomesAccept)
{
    RegistrationDlg& d = *dialog;
    // Set before the dialog is opened: opening resets the read-outs but must leave these
    // parameters alone, as the values that reach the run show.
    d.setThreshold(0.1);
    d.setIterations(25);
    d.setConvergence(0.0001);
    // Kept to prove that the red of the busy state is taken back afterwards.
    const QColor before = button(d, "registerIt")->palette().color(QPalette::Button);
    openWith([](RegistrationDlg& shown) {
        // The click returns after recordRegister() has finished, so the lines below see the dialog
        // after the run.
        QTest::mouseClick(button(shown, "registerIt"), Qt::LeftButton);
        EXPECT_EQ(button(shown, "dismiss")->text(), "Accept");
        EXPECT_TRUE(button(shown, "dismiss")->isEnabled());
        // Register stays off after a run until the dialog is opened again.
        EXPECT_FALSE(button(shown, "registerIt")->isEnabled());
        // The run asked for Reject; it is given once the run is over.
        EXPECT_TRUE(button(shown, "undo")->isEnabled());
        EXPECT_TRUE(shown.isVisible());
    });
    // The script leaves the dialog open, so neither commit nor end may have been called.
    EXPECT_EQ(calls(), std::vector<std::string>{"register"});
    EXPECT_EQ(lastRegister.moving, moving);
    EXPECT_EQ(lastRegister.reference, reference);
    EXPECT_DOUBLE_EQ(lastRegister.threshold, 0.1);
    EXPECT_EQ(lastRegister.iterations, 25);
    EXPECT_DOUBLE_EQ(lastRegister.convergence, 0.0001);
    // While it ran: nothing to press, the button red, Esc refused.
    EXPECT_FALSE(busy.rejectEnabled);
    EXPECT_FALSE(busy.registerEnabled);
    EXPECT_FALSE(busy.closeEnabled);
    EXPECT_TRUE(busy.visibleAfterEsc);
    EXPECT_EQ(busy.button, QColor(228, 0, 0));
    EXPECT_EQ(button(d, "registerIt")->palette().color(QPalette::Button), before);

    // Opening again: Register back, Close reads "Close", Reject off.
    openWith([](RegistrationDlg& shown) {
        EXPECT_TRUE(button(shown, "registerIt")->isEnabled());
        EXPECT_EQ(button(shown, "dismiss")->text(), "Close");
        EXPECT_FALSE(button(shown, "undo")->isEnabled());
    });
}

TEST_F(RegistrationDialog, TheClosingActionsAndWhatEachCalls)
{
    // A script that must close the dialog itself, and the exact sequence of callbacks it should
    // cause.
    struct Case {
        const char* name;
        RegistrationDialogRunner script;
        std::vector<std::string> expected;
    };
    // Accept commits and Reject undoes, both followed by end. Close without a run calls end alone.
    // Esc after a run adds nothing to the log: no undo, no commit and no end.
    const Case cases[] = {
        {"Accept after a run",
         [](RegistrationDlg& d) {
             // A run needs a threshold the dialog accepts.
             d.setThreshold(0.05);
             QTest::mouseClick(button(d, "registerIt"), Qt::LeftButton);
             QTest::mouseClick(button(d, "dismiss"), Qt::LeftButton);
         },
         {"register", "commit", "end"}},
        {"Reject after a run",
         [](RegistrationDlg& d) {
             // A run needs a threshold the dialog accepts.
             d.setThreshold(0.05);
             QTest::mouseClick(button(d, "registerIt"), Qt::LeftButton);
             QTest::mouseClick(button(d, "undo"), Qt::LeftButton);
         },
         {"register", "undo moving", "end"}},
        {"Close without a run", [](RegistrationDlg& d) { QTest::mouseClick(button(d, "dismiss"), Qt::LeftButton); }, {"end"}},
        {"Esc after a run",
         [](RegistrationDlg& d) {
             // A run needs a threshold the dialog accepts.
             d.setThreshold(0.05);
             QTest::mouseClick(button(d, "registerIt"), Qt::LeftButton);
             QTest::keyClick(&d, Qt::Key_Escape);
         },
         {"register"}},
        {"Return in the threshold field",
         [](RegistrationDlg& d) {
             d.setThreshold(0.25);
             // Return in this field asks for the spread at the entered threshold and must not
             // press Register.
             QTest::keyClick(field(d, "thresholdEdit"), Qt::Key_Return);
             // Return does not close the dialog, so the script does; reject() logs nothing of its
             // own.
             d.reject();
         },
         {"spread 0.250000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp clears the log once per test, so each pass has to drop the calls of the one
        // before.
        calls().clear();
        openWith(c.script);
        EXPECT_EQ(calls(), c.expected);
        EXPECT_FALSE(dialog->isVisible());
        // recordRegister() set this flag in the cases with a run, so closing by any of these ways
        // must have cleared it.
        EXPECT_FALSE(dialog->registrationDone);
    }
}

TEST_F(RegistrationDialog, AThresholdBelowTheSmallestEntryRunsNothing)
{
    struct Case {
        const char* text;
        bool runs;
    };
    // The script captures nothing, so the text goes in and the button state comes out through
    // statics.
    static const char* typed = nullptr;
    // "0.00001" is the smallest entry that runs; "0.000001" lies below it, and "x" reads as 0.
    const Case cases[] = {{"0", false}, {"0.000001", false}, {"x", false}, {"0.00001", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        calls().clear();
        typed = c.text;
        bool stillEnabled = false;
        static bool* enabled = nullptr;
        // Aimed at this pass's local variable before the script runs; the pointer must not be used
        // once the pass is over.
        enabled = &stillEnabled;
        openWith([](RegistrationDlg& shown) {
            // Put in with setText() because typing could not produce "x" or a sixth decimal.
            field(shown, "thresholdEdit")->setText(typed);
            // Tries both ways to start work, Return for the spread and the button for the run; a
            // refused threshold must stop the two of them.
            QTest::keyClick(field(shown, "thresholdEdit"), Qt::Key_Return);
            QTest::mouseClick(button(shown, "registerIt"), Qt::LeftButton);
            *enabled = button(shown, "registerIt")->isEnabled();
            shown.reject();
        });
        if (c.runs) {
            // ASSERT rather than EXPECT, since back() on an empty vector is undefined. Return logs
            // the spread first, so the run is looked for at the end.
            ASSERT_FALSE(calls().empty());
            EXPECT_EQ(calls().back(), "register");
        } else {
            EXPECT_TRUE(calls().empty());
            // A refused click must not use up the button: the user can correct the threshold and
            // press it again.
            EXPECT_TRUE(stillEnabled);
        }
    }
}
