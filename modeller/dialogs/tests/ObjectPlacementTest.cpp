// The form, the generic dialog's fields and buttons, and the object dialog's
// operations on an object.

#include "PlacementFixtures.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cmath>
#include <numbers>
#include <random>

namespace {

// Drives the placement dialog against a fake object and a fake window, judging each action by the
// object's cached and body matrices and by the counted redraws, reapplies and history states. A
// test either calls setTarget to use the operations alone or fill() to load the fields as well,
// then steps, types or clicks. Changes land in the cached matrix first; Apply, or Yes on closing,
// records them in the body, while Reset, or No on closing, brings the body's placement back.
// Fields show degrees, but the matrix arithmetic works in radians.
class ObjectPlacementTest : public PlacementTest {
protected:
    void SetUp() override
    {
        PlacementTest::SetUp();
        dialog = std::make_unique<ObjectPlacementPopUp>(nullptr);
        object.window = &window;
    }
    void TearDown() override
    {
        // The dialog goes before the base fixture is torn down, the reverse of SetUp, so it never
        // outlives what the base provides.
        dialog.reset();
        PlacementTest::TearDown();
    }
    // A failed ASSERT inside this helper ends only the helper, and the calling test carries on.
    void fill() { ASSERT_EQ(populatePlacementPromptBox(&object, dialog.get(), object.name.c_str(), 3), 0); }
    QLineEdit* trans(int axis) { return child<QLineEdit>(dialog.get(), axis == 0 ? "xTransInput" : axis == 1 ? "yTransInput"
                                                                                                             : "zTransInput"); }
    QLineEdit* rot(int axis) { return child<QLineEdit>(dialog.get(), axis == 0 ? "xRotInput" : axis == 1 ? "yRotInput"
                                                                                                         : "zRotInput"); }
    QLineEdit* stepField() { return child<QLineEdit>(dialog.get(), "stepSizeTextField"); }
    QToolButton* arrow(const char* name) { return child<QToolButton>(dialog.get(), name); }
    QPushButton* button(const char* name) { return child<QPushButton>(dialog.get(), name); }
    QRadioButton* radio(const char* name) { return child<QRadioButton>(dialog.get(), name); }
    void chooseFrame(const char* name)
    {
        radio(name)->setChecked(true);
    }
    void noFrame()
    {
        // Clearing all four buttons leaves no reference frame chosen, a state that step must also
        // handle.
        for (const char* name : {"firstRadioButton", "viewpointRadioButton", "worldviewRadioButton", "rotationRadioButton"})
            radio(name)->setChecked(false);
    }
    Vector cachedTranslation() const { return Vector(object.cached[12], object.cached[13], object.cached[14]); }
    // Splits the cached matrix rather than reading the fields, so the angles are in radians and
    // free of the rounding in the shown text.
    Vector cachedRotation() const
    {
        Vector r, t;
        placementmath::matrixToRotationTranslation(object.cached, r, t);
        return r;
    }

    // The object points to the window and the dialog to the object, so the dialog is declared last
    // and would be destroyed first.
    FakeWindow window;
    FakeObject object;
    std::unique_ptr<ObjectPlacementPopUp> dialog;
};

TEST_F(ObjectPlacementTest, FormLayoutNamesAndTexts)
{
    QWidget* d = dialog.get();
    EXPECT_EQ(d->objectName(), "ObjectPlacementPopUp");
    // Qt reports the nearest class that has its own meta-object, which for this dialog is the base
    // class and not ObjectPlacementPopUp.
    EXPECT_STREQ(d->metaObject()->className(), "PlacementPopUp");
    EXPECT_EQ(d->windowTitle(), "Generic Placement");
    EXPECT_EQ(d->size(), QSize(460, 375));
    // The frame adds 8 pixels to the dialog's width and 28 to its height.
    EXPECT_EQ(dialog->getFrame()->size(), QSize(468, 403));
    EXPECT_TRUE(dialog->getFrame()->isVisible());
    EXPECT_FALSE(dialog->getFrame()->resizeEnabled);

    auto* name = child<QGroupBox>(d, "GroupBox40");
    EXPECT_EQ(name->title(), "Name");
    EXPECT_EQ(name->toolTip(), "The name of the object being repositioned.");
    EXPECT_EQ(name->maximumWidth(), 300);
    EXPECT_TRUE(name->font().bold());
    EXPECT_TRUE(child<QLineEdit>(d, "nameTextBox")->isReadOnly());
    EXPECT_FALSE(child<QLabel>(d, "xLabel")->font().bold());
    EXPECT_EQ(child<QGroupBox>(d, "transFrame")->minimumWidth(), 210);
    EXPECT_EQ(child<QGroupBox>(d, "rotFrame")->minimumWidth(), 200);
    EXPECT_EQ(child<QGroupBox>(d, "stepSizeGroupBox")->minimumSize(), QSize(170, 55));
    EXPECT_EQ(child<QGroupBox>(d, "rotFrame")->toolTip(), "Rotation coordinates about the Cartesian axes.");
    EXPECT_EQ(child<QLabel>(d, "zLabel_2")->text(), "Z:");
    EXPECT_EQ(child<QLabel>(d, "rotUnits_3")->text(), "degs");
    EXPECT_GE(child<QLabel>(d, "rotUnits_3")->minimumWidth(), 35);
    EXPECT_GE(child<QLabel>(d, "yTransUnits")->minimumWidth(), 30);
    // These are the form's initial texts, before any object is loaded; filling replaces them, and
    // the step field then shows 0.0100.
    EXPECT_EQ(trans(1)->text(), "0.0001");
    EXPECT_EQ(stepField()->text(), "0.0300");
    for (const char* a : {"xTransSpinBoxUpArrow", "yTransSpinBoxDownArrow", "zRotSpinBoxUpArrow", "xRotSpinBoxDownArrow"})
        EXPECT_EQ(arrow(a)->size(), QSize(17, 11)) << a;

    auto* automatic = child<QCheckBox>(d, "autoCheckBox");
    EXPECT_EQ(automatic->text(), "Dynamic Placement");
    EXPECT_FALSE(automatic->isEnabled());
    // isHidden tells that the widget itself was hidden, whereas isVisible would also be false
    // merely because a parent is not shown.
    EXPECT_TRUE(automatic->isHidden());
    EXPECT_TRUE(child<QGroupBox>(d, "ButtonGroup4")->isHidden());
    EXPECT_EQ(child<QGroupBox>(d, "ButtonGroup4")->title(), "Reference Frame");
    EXPECT_EQ(radio("firstRadioButton")->text(), "Connector");
    EXPECT_EQ(radio("rotationRadioButton")->text(), "Rotation Point");

    EXPECT_TRUE(button("buttonApply")->isDefault());
    EXPECT_TRUE(button("buttonClose")->autoDefault());
    EXPECT_EQ(button("buttonApply")->toolTip(), "Reposition the object.");
    EXPECT_EQ(button("buttonCopy")->toolTip(), "Copy the transform as 6 comma-deparated values.");
    EXPECT_EQ(button("buttonReset")->text(), "Reset");

    // Tab order from the name through the fields.
    auto nextTabStop = [](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    std::vector<QWidget*> chain{child<QLineEdit>(d, "nameTextBox")};
    // The chain is circular, so the walk stops at a fixed length of twelve stops.
    while (chain.size() < 12)
        chain.push_back(nextTabStop(chain.back()));
    const std::vector<QWidget*> expected{child<QLineEdit>(d, "nameTextBox"), trans(0), trans(1), trans(2), rot(0),
                                         rot(1), rot(2), stepField(), child<QCheckBox>(d, "autoCheckBox"),
                                         radio("firstRadioButton"), radio("viewpointRadioButton"),
                                         radio("worldviewRadioButton")};
    EXPECT_EQ(chain, expected);
}

TEST_F(ObjectPlacementTest, OperationsOnTheCachedMatrix)
{
    dialog->setTarget(&object);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(dialog->getRotationDegs(axis), 0.0);
        EXPECT_EQ(dialog->getTranslation(axis), 0.0);
    }
    dialog->setRotationDegs(90, 2);
    EXPECT_NEAR(dialog->getRotationDegs(2), 90, 1e-9);
    // Axes run from 0 to 2; one outside that range reads as 0.
    EXPECT_EQ(dialog->getRotationDegs(3), 0.0);
    EXPECT_TRUE(object.hasTransform);
    // Setting one axis must leave the other two and the rotation as they were, which the checks
    // below confirm.
    dialog->setTranslation(5.0, 1);
    Vector t;
    dialog->getTranslationVector(t);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 5);
    EXPECT_EQ(t.z, 0);
    EXPECT_NEAR(dialog->getRotationDegs(2), 90, 1e-9);
    EXPECT_GT(window.redraws, 0);

    // A scaled and sheared matrix comes out rigid after any setter.
    identityMatrix(object.cached);
    // The first row becomes (2, 0.5, 0), about 2.06 long. After the setter each rotation row must
    // have length 1 and a zero in its fourth column.
    object.cached[0] = 2.0;
    object.cached[1] = 0.5;
    dialog->setTranslation(Vector(1, 2, 3));
    double rows[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rows[i][j] = object.cached[i * 4 + j];
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(rows[i][0] * rows[i][0] + rows[i][1] * rows[i][1] + rows[i][2] * rows[i][2], 1.0, 1e-9);
        EXPECT_EQ(object.cached[i * 4 + 3], 0.0);
    }
    EXPECT_EQ(cachedTranslation().z, 3);
    EXPECT_EQ(object.cached[15], 1.0);
}

TEST_F(ObjectPlacementTest, StepsInTheReferenceFrames)
{
    dialog->setTarget(&object);
    // A centre away from the origin tells the frames apart: a turn about the origin moves it, a
    // turn about the centre does not.
    object.localCentre = Vector(2, 0, 0);
    // The parent turned a quarter about z: its x axis is the world's y.
    object.parentToWorld = rotate_transf(std::numbers::pi / 2, SPAvector(0, 0, 1));

    chooseFrame("viewpointRadioButton");
    // The arguments are translation or rotation, the axis and the direction; the default steps are
    // 0.01 m and 1 degree.
    dialog->step(true, 0, -1);
    EXPECT_NEAR(cachedTranslation().x, -0.01, 1e-12);
    EXPECT_NEAR(cachedTranslation().y, 0.0, 1e-12);

    // Each case starts from the identity again, so the expected values hold for one frame alone
    // and not for the sum of the earlier steps.
    identityMatrix(object.cached);
    dialog->step(false, 2, 1);
    EXPECT_NEAR(cachedRotation().z, std::numbers::pi / 180, 1e-12);
    // About the frame's origin: the centre swings round it.
    EXPECT_NEAR(object.placedCentre().y, 2 * std::sin(std::numbers::pi / 180), 1e-12);

    identityMatrix(object.cached);
    chooseFrame("worldviewRadioButton");
    EXPECT_FALSE(radio("viewpointRadioButton")->isChecked());
    dialog->step(true, 0, 1);
    EXPECT_NEAR(cachedTranslation().y, 0.01, 1e-12);
    EXPECT_NEAR(cachedTranslation().x, 0.0, 1e-12);

    identityMatrix(object.cached);
    // Thirty steps of one degree must add up to 30 degrees while the centre stays at (2, 0, 0).
    // Repeating the step would show a drift that a single one hides.
    for (int i = 0; i < 30; ++i)
        dialog->step(false, 2, 1);
    EXPECT_NEAR(cachedRotation().z, 30 * std::numbers::pi / 180, 1e-9);
    const Vector centre = object.placedCentre();
    EXPECT_NEAR(centre.x, 2, 1e-9);
    EXPECT_NEAR(centre.y, 0, 1e-9);

    // Turning about the view centre.
    identityMatrix(object.cached);
    chooseFrame("rotationRadioButton");
    object.rotationPoint = Vector(1, 0, 0);
    // With the parent transform back at identity, the rotation point and the cached matrix share
    // the same coordinates.
    object.parentToWorld = SPAtransf();
    dialog->step(false, 2, 1);
    // The centre lies 1 m from the rotation point at x = 1, so after one degree its x is 1 plus
    // the cosine of that angle, about 1.99985.
    EXPECT_NEAR(object.placedCentre().x, 1 + std::cos(std::numbers::pi / 180), 1e-12);

    // No frame: nothing moves, the matrix is made rigid and redrawn.
    noFrame();
    identityMatrix(object.cached);
    object.cached[0] = 3.0;
    object.cached[12] = 4.0;
    // The count is taken just before the step, because the test wants exactly one more redraw even
    // though nothing moves.
    const int redraws = window.redraws;
    dialog->step(true, 0, 1);
    EXPECT_NEAR(object.cached[0], 1.0, 1e-12);
    EXPECT_EQ(object.cached[12], 4.0);
    EXPECT_EQ(window.redraws, redraws + 1);
}

TEST_F(ObjectPlacementTest, ResetAndRecord)
{
    dialog->setTarget(&object);
    chooseFrame("viewpointRadioButton");
    object.body[13] = 7.0;
    object.bodyTransformed = true;
    std::copy(object.body, object.body + 16, object.cached);
    // The four steps alternate translation and rotation: along x, about y, along z and about x.
    for (int i = 0; i < 4; ++i)
        dialog->step(i % 2 == 0, i % 3, 1);
    dialog->resetMembers();
    // Exact equality is meant: the reset must take over the body's matrix, since undoing the steps
    // one by one would leave rounding errors.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(object.cached[i], object.body[i]);
    EXPECT_TRUE(object.hasTransform);
    dialog->recordApply();
    // The reset came first, so recording writes the same placement back to the body, yet it still
    // counts as one reapply and one history state.
    EXPECT_EQ(object.body[13], 7.0);
    EXPECT_EQ(object.reapplies, 1);
    EXPECT_EQ(window.historyStates, std::vector<int>{1});

    // Without a target nothing happens.
    dialog->setTarget(nullptr);
    dialog->resetMembers();
    dialog->recordApply();
    EXPECT_EQ(object.reapplies, 1);
}

TEST_F(ObjectPlacementTest, FillingShowsThePlacement)
{
    placementmath::placementMatrix(Vector(0, std::numbers::pi / 2, 0), Vector(1, -2, 3.5), object.cached);
    // Only the part after the last backslash is shown, both in the name field and in the frame's
    // title.
    object.name = "C:\\plant\\Pipe-7";
    fill();
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "nameTextBox")->text(), "Pipe-7");
    EXPECT_EQ(dialog->getFrame()->title(), "Pipe-7 [placement]");
    EXPECT_EQ(dialog->getFrame()->getBorderColour(), 3);
    EXPECT_EQ(trans(0)->text(), "1.0000");
    EXPECT_EQ(trans(1)->text(), "-2.0000");
    EXPECT_EQ(trans(2)->text(), "3.5000");
    EXPECT_EQ(rot(0)->text(), "0.000000");
    // The quarter turn is stored in radians and shown in degrees with six decimals, while lengths
    // in metres get four.
    EXPECT_EQ(rot(1)->text(), "90.000000");
    EXPECT_EQ(stepField()->text(), "0.0100");
    EXPECT_EQ(child<QLabel>(dialog.get(), "stepSizeUnits")->text(), "m");
    EXPECT_TRUE(radio("worldviewRadioButton")->isChecked());
    EXPECT_TRUE(dialog->isSteppingTranslation());
    EXPECT_FALSE(dialog->isPlacementChanged());
    EXPECT_EQ(statusText(), "");
}

TEST_F(ObjectPlacementTest, ReturnInARotationField)
{
    fill();
    testing::internal::CaptureStdout();
    // The refused angle rings the bell, the field is rewritten from the matrix, and the object is
    // neither moved nor marked as changed.
    enter(rot(2), "200");
    EXPECT_NE(testing::internal::GetCapturedStdout().find('\a'), std::string::npos);
    EXPECT_EQ(rot(2)->text(), "0.000000");
    EXPECT_FALSE(dialog->isPlacementChanged());
    EXPECT_EQ(object.hasTransform, false);

    enter(rot(2), "90");
    EXPECT_EQ(rot(2)->text(), "90.000000");
    EXPECT_NEAR(cachedRotation().z, std::numbers::pi / 2, 1e-12);
    EXPECT_TRUE(dialog->isPlacementChanged());

    // Closing asks; Yes records.
    MessageRecord::answer() = 1;
    click(button("buttonClose"));
    ASSERT_EQ(MessageRecord::all().size(), 1u);
    EXPECT_EQ(MessageRecord::all()[0].first, "Placement has changed.\nDo you want to save the changes?.");
    EXPECT_EQ(MessageRecord::all()[0].second, 3);
    EXPECT_EQ(object.reapplies, 1);
    EXPECT_FALSE(dialog->getFrame()->isVisible());
    EXPECT_FALSE(dialog->isPlacementChanged());
}

TEST_F(ObjectPlacementTest, ReturnInATranslationField)
{
    fill();
    enter(trans(0), "2.5");
    EXPECT_NEAR(cachedTranslation().x, 2.5, 1e-12);
    EXPECT_EQ(trans(0)->text(), "2.5000");
    // Unlike a rotation field, Return here moves the cached matrix without marking the placement
    // as changed. Closing therefore asks nothing and records nothing.
    EXPECT_FALSE(dialog->isPlacementChanged());
    click(button("buttonClose"));
    EXPECT_TRUE(MessageRecord::all().empty());
    EXPECT_EQ(object.reapplies, 0);

    // A refused y field: nothing moves and all three are rewritten.
    testing::internal::CaptureStdout();
    // The three translation fields are read together, so the empty y field blocks the valid 9 in x
    // although Return was pressed in x.
    trans(1)->setText("");
    trans(0)->setText("9");
    QTest::keyClick(trans(0), Qt::Key_Return);
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(cachedTranslation().x, 2.5, 1e-12);
    EXPECT_EQ(trans(0)->text(), "2.5000");
    EXPECT_EQ(trans(1)->text(), "0.0000");
}

TEST_F(ObjectPlacementTest, ArrowsStepAndCloseWithNoResets)
{
    fill();
    click(arrow("xTransSpinBoxUpArrow"));
    EXPECT_NEAR(cachedTranslation().x, 0.01, 1e-12);
    EXPECT_EQ(trans(0)->text(), "0.0100");
    EXPECT_TRUE(dialog->isPlacementChanged());
    // Answering No takes the cached matrix back to the body's placement, so x is 0 again and
    // nothing is reapplied.
    MessageRecord::answer() = 0;
    click(button("buttonClose"));
    EXPECT_EQ(MessageRecord::all().size(), 1u);
    EXPECT_EQ(cachedTranslation().x, 0.0);
    EXPECT_EQ(object.reapplies, 0);

    // A rotation arrow switches the step field to degrees.
    fill();
    // The arrow does two things: it turns the object by the rotation step of one degree and makes
    // the step field show that step in place of the length.
    click(arrow("zRotSpinBoxUpArrow"));
    EXPECT_FALSE(dialog->isSteppingTranslation());
    EXPECT_EQ(stepField()->text(), "1.000000");
    EXPECT_EQ(child<QLabel>(dialog.get(), "stepSizeUnits")->text(), "degs");
    EXPECT_EQ(rot(2)->text(), "1.000000");
    click(arrow("zRotSpinBoxDownArrow"));
    EXPECT_EQ(rot(2)->text(), "0.000000");
}

TEST_F(ObjectPlacementTest, StepFieldModes)
{
    fill();
    enter(stepField(), "0.5");
    EXPECT_EQ(dialog->getStepTranslation(), 0.5);
    EXPECT_EQ(stepField()->text(), "0.5000");
    // Reset brings back the default step along with the placement.
    click(button("buttonReset"));
    EXPECT_EQ(stepField()->text(), "0.0100");
    EXPECT_EQ(dialog->getStepTranslation(), 0.01);
    // Clicking into a rotation or translation field is enough to switch the step field between
    // degrees and metres; no value changes.
    click(rot(0));
    EXPECT_EQ(stepField()->text(), "1.000000");
    EXPECT_EQ(child<QLabel>(dialog.get(), "stepSizeUnits")->text(), "degs");
    click(trans(1));
    EXPECT_EQ(stepField()->text(), "0.0100");
    EXPECT_EQ(child<QLabel>(dialog.get(), "stepSizeUnits")->text(), "m");

    // A step typed without Return is not used, and clicking a field shows
    // the stored step again.
    stepField()->setFocus();
    stepField()->selectAll();
    QTest::keyClicks(stepField(), "0.2");
    // The move is 0.01 and not the typed 0.2, because the arrow uses the stored step.
    click(arrow("yTransSpinBoxUpArrow"));
    EXPECT_NEAR(cachedTranslation().y, 0.01, 1e-12);
    click(trans(2));
    EXPECT_EQ(stepField()->text(), "0.0100");

    // A zero or negative step is refused: the arrows would stand still or
    // run backwards.
    testing::internal::CaptureStdout();
    enter(stepField(), "0");
    enter(stepField(), "-0.5");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dialog->getStepTranslation(), 0.01);
    EXPECT_EQ(stepField()->text(), "0.0100");
}

TEST_F(ObjectPlacementTest, ApplyRecordsTheFields)
{
    fill();
    click(arrow("xRotSpinBoxUpArrow"));  // marks the placement changed
    // The rotation arrow above switched the step field to degrees; this click switches it back, so
    // that the 0.25 typed below counts as a translation step.
    click(trans(0));
    trans(0)->setText("1");
    trans(1)->setText("2");
    trans(2)->setText("3");
    rot(0)->setText("0");
    rot(1)->setText("45");
    // This angle is refused on its own: the z field goes back to 0 while the other angles, the
    // translation and the step are still applied.
    rot(2)->setText("500");
    stepField()->setText("0.25");
    testing::internal::CaptureStdout();
    click(button("buttonApply"));
    testing::internal::GetCapturedStdout();
    EXPECT_NEAR(cachedTranslation().x, 1, 1e-12);
    EXPECT_NEAR(cachedTranslation().z, 3, 1e-12);
    EXPECT_NEAR(cachedRotation().y, std::numbers::pi / 4, 1e-12);
    EXPECT_EQ(rot(2)->text(), "0.000000");
    // Apply takes the step from the field even though Return was never pressed there.
    EXPECT_EQ(dialog->getStepTranslation(), 0.25);
    EXPECT_FALSE(dialog->isPlacementChanged());
    EXPECT_EQ(object.reapplies, 1);
    EXPECT_EQ(window.historyStates, std::vector<int>{1});
    // After recording, body and cached matrix must be identical, so a later reset would lead to
    // the applied placement.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(object.body[i], object.cached[i]);
}

TEST_F(ObjectPlacementTest, ResetReturnsToTheBody)
{
    // The body starts away from the origin, so that a reset to the body can be told from a reset
    // to the identity.
    object.body[12] = 4.0;
    object.bodyTransformed = true;
    std::copy(object.body, object.body + 16, object.cached);
    fill();
    stepField()->setText("0.5");
    QTest::keyClick(stepField(), Qt::Key_Return);
    click(arrow("xTransSpinBoxUpArrow"));
    click(arrow("xTransSpinBoxUpArrow"));
    // Two arrow steps of 0.5 on top of 4 give 5.
    EXPECT_EQ(trans(0)->text(), "5.0000");
    click(button("buttonReset"));
    EXPECT_EQ(trans(0)->text(), "4.0000");
    EXPECT_EQ(cachedTranslation().x, 4.0);
    EXPECT_EQ(dialog->getStepTranslation(), 0.01);
    EXPECT_EQ(dialog->getStepRotation(), 1.0);
    EXPECT_FALSE(dialog->isPlacementChanged());
    EXPECT_TRUE(radio("worldviewRadioButton")->isChecked());
    // The reset cleared the changed mark, so closing must not ask.
    click(button("buttonClose"));
    EXPECT_TRUE(MessageRecord::all().empty());
}

TEST_F(ObjectPlacementTest, CopyGivesSixValues)
{
    placementmath::placementMatrix(Vector(0, std::numbers::pi / 2, 0), Vector(1, 2, 3), object.cached);
    fill();
    click(button("buttonCopy"));
    // Three translations come first, then three rotations in radians, each with eight decimals:
    // the 90 degrees shown in the field are copied as 1.57079633.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "1.00000000,2.00000000,3.00000000,0.00000000,1.57079633,0.00000000");
}

TEST_F(ObjectPlacementTest, FeetAndInchArrowsWorkOnTheText)
{
    options->defaultIOUnits = 2;
    // Five feet eleven and fifteen sixteenths inches.
    object.cached[12] = (71.0 + 15.0 / 16.0) * 0.0254;
    fill();
    EXPECT_EQ(trans(0)->text(), "5' 11-15/16\"");
    EXPECT_EQ(child<QLabel>(dialog.get(), "xTransUnits")->text(), "");
    // In feet and inches the arrow reads the step from the field's text, so it counts without
    // Return, unlike the metre case.
    stepField()->setText("1/16\"");
    click(arrow("xTransSpinBoxUpArrow"));
    // 71-15/16 inches plus 1/16 make 72, which must carry through the inches into the feet and
    // show as 6' without an inch part.
    EXPECT_EQ(trans(0)->text(), "6'");
    EXPECT_NEAR(cachedTranslation().x, 72 * 0.0254, 1e-9);
    // An arrow in this mode leaves the changed mark unset, just as Return in a translation field
    // does.
    EXPECT_FALSE(dialog->isPlacementChanged());
    click(arrow("xTransSpinBoxDownArrow"));
    EXPECT_EQ(trans(0)->text(), "5' 11-15/16\"");

    // A text far beyond the bounds is refused and the fields rewritten.
    trans(0)->setText("999999999'");
    testing::internal::CaptureStdout();
    click(arrow("xTransSpinBoxUpArrow"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(trans(0)->text(), "5' 11-15/16\"");
}

}  // namespace

namespace {

TEST_F(ObjectPlacementTest, FrameDismissButtonClosesWithTheQuestion)
{
    fill();
    EXPECT_EQ(showPlacementPromptBox(dialog.get()), 0);
    EXPECT_TRUE(dialog->getFrame()->isVisible());
    EXPECT_FALSE(child<QCheckBox>(dialog.get(), "autoCheckBox")->isEnabled());
    click(arrow("yRotSpinBoxUpArrow"));
    MessageRecord::answer() = 1;
    // The frame's own button must take the same way out as Close: ask once, record on Yes, then
    // hide.
    click(dialog->getFrame()->dismissButton());
    EXPECT_EQ(MessageRecord::all().size(), 1u);
    EXPECT_EQ(object.reapplies, 1);
    EXPECT_FALSE(dialog->getFrame()->isVisible());
    // Hiding keeps the target and the fields.
    EXPECT_EQ(dialog->getTarget(), &object);
    EXPECT_EQ(rot(1)->text(), "1.000000");
    showPlacementPromptBox(dialog.get());
    EXPECT_TRUE(dialog->getFrame()->isVisible());
}

}  // namespace

namespace {

// Every step undone by the opposite step gives the placement back, and the
// matrix stays rigid, in every reference frame and from any placement.
TEST_F(ObjectPlacementTest, StepsAreUndoneByTheirOpposites)
{
    dialog->setTarget(&object);
    const char* const frames[] = {"firstRadioButton", "viewpointRadioButton", "worldviewRadioButton",
                                  "rotationRadioButton"};
    // A fixed seed makes the trials repeat from run to run, and the messages print it with the
    // trial number so that a failing case can be found again.
    const unsigned seed = 20261227;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // The parent is both turned and moved, so mixing up its axes or its origin with the world's
    // would show.
    object.parentToWorld = rotate_transf(0.7, SPAvector(1, 2, 3)) * translate_transf(SPAvector(5, -3, 2));
    for (int trial = 0; trial < 200; ++trial) {
        const Vector r(unit(random) * 1.5, unit(random) * 1.5, unit(random) * 1.5);
        const Vector t(unit(random) * 50, unit(random) * 50, unit(random) * 50);
        placementmath::placementMatrix(r, t, object.cached);
        object.localCentre = Vector(unit(random), unit(random), unit(random));
        object.rotationPoint = Vector(unit(random) * 10, unit(random) * 10, unit(random) * 10);
        // The trial number picks the case: trial 5 takes the second frame, a rotation and axis 1.
        // The pattern repeats every 12 trials, each time with new random placements.
        chooseFrame(frames[trial % 4]);
        const bool translation = trial % 3 == 0;
        const int axis = (trial / 4) % 3;
        double before[16];
        std::copy(object.cached, object.cached + 16, before);
        dialog->step(translation, axis, 1);
        double rows[9];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                rows[i * 3 + j] = object.cached[i * 4 + j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Each row multiplied by itself must give 1 and by another row 0, which together
                // mean the matrix neither scales nor shears.
                const double dot = rows[i * 3] * rows[j * 3] + rows[i * 3 + 1] * rows[j * 3 + 1] +
                                   rows[i * 3 + 2] * rows[j * 3 + 2];
                ASSERT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-9) << "seed " << seed << " trial " << trial;
            }
        dialog->step(translation, axis, -1);
        // The comparison covers the whole matrix, since a turn about the wrong point could restore
        // the angles and still leave the object displaced.
        for (int i = 0; i < 16; ++i)
            ASSERT_NEAR(object.cached[i], before[i], 1e-9) << "seed " << seed << " trial " << trial << " element " << i;
    }
}

}  // namespace
