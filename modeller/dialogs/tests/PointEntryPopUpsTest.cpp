/*
 * Drives two point dialogs without a user, by queues of scripted steps that the tests fill before
 * they call a prompt. For Enter Point, a zero-delay timer is armed before the blocking prompt call
 * and then runs the steps against the visible dialog, re-arming itself as long as there is more to
 * do. For Point Placement, an installed answerer receives the dialog directly, runs one step and
 * returns its result, so no timer is needed. Both queues are static state shared by tests and
 * callbacks; the fixtures empty them in SetUp and put the replaced hooks back in TearDown.
 */
#include "EntityPromptBoxes.h"
#include "PlacementFixtures.h"
#include "PointEntryPopUps.h"

#include <QTimer>

#include <deque>
#include <functional>

namespace {

using Step = std::function<void(EnterPointDlg&)>;

std::deque<Step>& steps()
{
    // Function-local static, so the timer callback, which captures nothing, reaches the same queue
    // as the test body.
    static std::deque<Step> s;
    return s;
}

// Runs the next step each time the dialog is up; no step left: Cancel.
void scheduleNext()
{
    // A zero timeout fires once an event loop runs, which here is while the prompt is waiting for
    // its dialog.
    QTimer::singleShot(0, [] {
        EnterPointDlg* d = enterPointDialog();
        // The dialog may not be up yet, or may be between two showings. Polling again keeps the
        // step for when it can be used.
        if (!d || !d->isVisible())
            return scheduleNext();
        if (steps().empty()) {
            QTest::mouseClick(d->buttCancel, Qt::LeftButton);
            return;
        }
        // Copied and popped before the call: the function object must outlive its queue entry, and
        // the test below must count only the steps still to come.
        Step step = steps().front();
        steps().pop_front();
        step(*d);
        // Goes on if the dialog stayed open (next step, or Cancel when none is left) or if steps
        // wait for it to come back. When the last step closes the dialog the chain ends, so no
        // timer lingers into a later prompt.
        if (d->isVisible() || !steps().empty())
            scheduleNext();
    });
}

struct Pick {
    bool hit = true;
    Vector position{1, 2, 3};
    // Length 5 on purpose of the check: normalised it gives 0, 0.6, 0.8, so an unscaled direction
    // would be noticed.
    Vector direction{0, 3, 4};
    double size = 0.05;
};

Pick& pickAnswer()
{
    static Pick p;
    return p;
}

// On a miss the output arguments stay as they were, so a caller sees no half-written pick.
bool fakePick(Vector& position, Vector& direction, double& size)
{
    const Pick& p = pickAnswer();
    if (!p.hit)
        return false;
    position = p.position;
    direction = p.direction;
    size = p.size;
    return true;
}

class EnterPoint : public PlacementTest {
protected:
    void SetUp() override
    {
        PlacementTest::SetUp();
        steps().clear();
        pickAnswer() = Pick{};
        previousPicker = setEndPointPicker(&fakePick);
    }
    void TearDown() override
    {
        setEndPointPicker(previousPicker);
        PlacementTest::TearDown();
    }
    // The timer has to be armed first, since the prompt call does not return until the dialog is
    // answered. The tests expect 1 for OK and 0 for Cancel or Esc.
    int prompt()
    {
        scheduleNext();
        return enterPointPromptBox(position, direction, size, label, &window);
    }
    // Sends real key events, which pass through validators and key handlers; selecting everything
    // first makes the text replace the old content.
    static void type(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    static void fill(EnterPointDlg& d, const QString& x, const QString& y, const QString& z, const QString& label)
    {
        d.xBox->setText(x);
        d.yBox->setText(y);
        d.zBox->setText(z);
        d.labelLineEdit->setText(label);
    }
    // split() keeps empty parts, so even an empty status gives one entry and last() is valid.
    QString lastStatus() const { return statusText().split('\n').last(); }

    EndPointPicker previousPicker = nullptr;
    FakeWindow window;
    // Start values no test enters: 9 shows that a cancelled prompt wrote nothing, and a size of -1
    // shows that a 0 was really stored.
    Vector position{9, 9, 9}, direction;
    double size = -1;
    std::string label;
};

TEST_F(EnterPoint, TypedPointWithALabelIsReadInModelCoordinates)
{
    // The translation is taken off what is typed: 101 - 100 gives x = 1, while z has no offset and
    // stays 3.
    window.systemTranslation = Vector(100, 0, 0);
    steps().push_back([](EnterPointDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Enter Point");
        EXPECT_EQ(d.objectName(), "Enter Point");
        EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_GE(d.width(), 190);
        EXPECT_GE(d.height(), 252);
        EXPECT_TRUE(d.buttOk->isDefault());
        fill(d, "101", "2", "3", "");
        type(d.labelLineEdit, "TieIn-1");
        QTest::keyClick(d.labelLineEdit, Qt::Key_Return);
    });
    EXPECT_EQ(prompt(), 1);
    EXPECT_DOUBLE_EQ(position.x, 1.0);
    EXPECT_DOUBLE_EQ(position.z, 3.0);
    EXPECT_EQ(label, "TieIn-1");
    // Without a pick the prompt still writes both: direction along z and size 0.
    EXPECT_DOUBLE_EQ(direction.z, 1.0);
    EXPECT_DOUBLE_EQ(size, 0.0);
}

TEST_F(EnterPoint, MissingLabelOrBadPositionBringsTheDialogBack)
{
    steps().push_back([](EnterPointDlg& d) {
        fill(d, "1", "2", "3", "");
        QTest::mouseClick(d.buttOk, Qt::LeftButton);
    });
    steps().push_back([this](EnterPointDlg& d) {
        EXPECT_EQ(lastStatus(), "A label must be supplied");
        // A refusal keeps what was typed, so the user need not start over.
        EXPECT_EQ(d.xBox->text(), "1");
        fill(d, "1", "", "3", "A");
        QTest::mouseClick(d.buttOk, Qt::LeftButton);
    });
    steps().push_back([this](EnterPointDlg& d) {
        EXPECT_EQ(lastStatus(), "Badly formed position");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(prompt(), 0);
    EXPECT_DOUBLE_EQ(position.x, 9.0);
    // An empty queue proves that both refusals showed the dialog again within the one prompt call.
    EXPECT_TRUE(steps().empty());
}

TEST_F(EnterPoint, PickedPipeEndGivesUnitDirectionAndRadiusOnlyForThatPrompt)
{
    steps().push_back([](EnterPointDlg& d) {
        d.labelLineEdit->setText("P");
        // The click runs fakePick before it returns, so the fields can be read at once.
        QTest::mouseClick(d.buttPick, Qt::LeftButton);
        EXPECT_EQ(d.xBox->text(), "1.0000");
        EXPECT_EQ(d.yBox->text(), "2.0000");
        EXPECT_EQ(d.zBox->text(), "3.0000");
        QTest::mouseClick(d.buttOk, Qt::LeftButton);
    });
    EXPECT_EQ(prompt(), 1);
    // (0, 3, 4) divided by its length 5.
    EXPECT_DOUBLE_EQ(direction.y, 0.6);
    EXPECT_DOUBLE_EQ(direction.z, 0.8);
    EXPECT_DOUBLE_EQ(size, 0.05);
    // A typed point in the next prompt takes no radius from that pick.
    steps().push_back([](EnterPointDlg& d) {
        fill(d, "4", "5", "6", "Q");
        QTest::mouseClick(d.buttOk, Qt::LeftButton);
    });
    // The variables still hold 0.05 and the picked direction here, so the values below must have
    // been written by this second prompt.
    EXPECT_EQ(prompt(), 1);
    EXPECT_DOUBLE_EQ(size, 0.0);
    EXPECT_DOUBLE_EQ(direction.z, 1.0);
}

TEST_F(EnterPoint, PickThatHitsNothingLeavesTheFields)
{
    pickAnswer().hit = false;
    steps().push_back([](EnterPointDlg& d) {
        fill(d, "7", "8", "9", "L");
        QTest::mouseClick(d.buttPick, Qt::LeftButton);
        EXPECT_EQ(d.xBox->text(), "7");
        QTest::mouseClick(d.buttCancel, Qt::LeftButton);
    });
    EXPECT_EQ(prompt(), 0);
}

TEST_F(EnterPoint, PastedTripleSpreadsOverTheFieldsInMetresOnly)
{
    struct Case {
        const char* typed;
        const char* x;
        const char* y;
    } cases[] = {{"1,2,3", "1.0000", "2.0000"}, {"1 2 3", "1.0000", "2.0000"}, {"1, 2, 3", "1, 2, 3", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Capturing c by reference works because the step is consumed by prompt() in the same pass
        // of the loop.
        steps().push_back([&c](EnterPointDlg& d) {
            // Emptied first, so that a blank y afterwards comes from this text and not from an
            // earlier prompt.
            d.yBox->clear();
            // Pasted in one piece: typed key by key, "1,2," is already three fields.
            d.xBox->setText(c.typed);
            EXPECT_EQ(d.xBox->text(), c.x);
            EXPECT_EQ(d.yBox->text(), c.y);
            QTest::mouseClick(d.buttCancel, Qt::LeftButton);
        });
        EXPECT_EQ(prompt(), 0);
    }
    // With this setting the text that was split above stays whole in the x field.
    options->defaultIOUnits = 1;
    steps().push_back([](EnterPointDlg& d) {
        d.yBox->clear();
        d.xBox->setText("1,2,3");
        EXPECT_EQ(d.xBox->text(), "1,2,3");
        EXPECT_EQ(d.yBox->text(), "");
        QTest::mouseClick(d.buttCancel, Qt::LeftButton);
    });
    EXPECT_EQ(prompt(), 0);
}

// ---------------------------------------------------------------- Point Placement

std::deque<std::function<int(PointPlacementPopUp&)>>& placementSteps()
{
    static std::deque<std::function<int(PointPlacementPopUp&)>> s;
    return s;
}

int answerPlacement(QDialog& dialog)
{
    // With no step left the prompt is answered as cancelled instead of waiting for input.
    if (placementSteps().empty())
        return QDialog::Rejected;
    auto step = placementSteps().front();
    placementSteps().pop_front();
    // The dialog is shown without exec(), so an accepted result from an earlier showing would
    // otherwise remain and be returned by a step that pressed nothing effective.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    const int answer = step(static_cast<PointPlacementPopUp&>(dialog));
    dialog.hide();
    return answer;
}

class PointPlacement : public PlacementTest {
protected:
    void SetUp() override
    {
        PlacementTest::SetUp();
        placementSteps().clear();
        previous = setPromptAnswerer(&answerPlacement);
    }
    void TearDown() override
    {
        setPromptAnswerer(previous);
        PlacementTest::TearDown();
    }
    QString lastStatus() const { return statusText().split('\n').last(); }
    PromptAnswerer previous = nullptr;
};

TEST_F(PointPlacement, OutOfRangeStartIsClampedAndReported)
{
    double x = 2e9, y = 0, z = -1.5;
    placementSteps().push_back([&](PointPlacementPopUp& d) {
        EXPECT_EQ(d.windowTitle(), "Point Placement");
        EXPECT_EQ(d.maximumSize(), QSize(475, 375));
        EXPECT_EQ(d.xTransInput->text(), "999999999.0000");
        EXPECT_EQ(d.zTransInput->text(), "-1.5000");
        EXPECT_EQ(d.xTransUnits->text(), "m");
        EXPECT_EQ(lastStatus(), "INVALID x position = 2000000000.000000 (resetting to 999999999.000000)");
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
    });
    EXPECT_EQ(pointPlacementPromptBox(x, y, z), -1);
    // Clamping affects the field alone: after Esc the caller's value is still 2e9.
    EXPECT_DOUBLE_EQ(x, 2e9);
}

TEST_F(PointPlacement, TypedPositionIsAcceptedOnOkButNotOnReturn)
{
    double x = 0, y = 0, z = 0;
    placementSteps().push_back([&](PointPlacementPopUp& d) {
        d.yTransInput->setFocus();
        d.yTransInput->selectAll();
        QTest::keyClicks(d.yTransInput, "2.5");
        QTest::keyClick(d.yTransInput, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        // A keystroke the change rule refuses is undone.
        QTest::keyClicks(d.yTransInput, "q");
        EXPECT_EQ(d.yTransInput->text(), "2.5");
        QTest::mouseClick(d.buttonOK, Qt::LeftButton);
        return d.result();
    });
    // Here 0 means accepted and -1 cancelled, unlike the Enter Point prompt with 1 and 0.
    EXPECT_EQ(pointPlacementPromptBox(x, y, z), 0);
    EXPECT_DOUBLE_EQ(y, 2.5);
}

TEST_F(PointPlacement, RefusedFieldShowsTheDialogAgain)
{
    double x = 1, y = 2, z = 3;
    placementSteps().push_back([&](PointPlacementPopUp& d) {
        d.zTransInput->selectAll();
        QTest::keyClick(d.zTransInput, Qt::Key_Backspace);
        QTest::mouseClick(d.buttonOK, Qt::LeftButton);
        return d.result();
    });
    // Answers the second showing within the same prompt call; the emptied field must still be
    // empty, not refilled with 3.
    placementSteps().push_back([&](PointPlacementPopUp& d) {
        EXPECT_EQ(lastStatus(), "Badly formed position");
        EXPECT_EQ(d.zTransInput->text(), "");
        QTest::mouseClick(d.buttonCancel, Qt::LeftButton);
        return d.result();
    });
    EXPECT_EQ(pointPlacementPromptBox(x, y, z), -1);
    EXPECT_DOUBLE_EQ(z, 3.0);
}

}  // namespace
