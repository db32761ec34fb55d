// Length texts, the two input rules and the placement arithmetic.

#include "modeller/dialogs/NumberInputFields.h"
#include "PlacementFixtures.h"

#include <cmath>
#include <numbers>

using namespace placementmath;

namespace {

// Pins the number texts shown in the dialogs, the two rules that typed input passes through, and
// the matrix arithmetic behind a placement. The apply rule judges a finished text and writes its
// value, while the change rule runs on edits and restores the last valid text. Both read units and
// coordinate system from the fixture's options, so tests set those before calling. The arithmetic
// tests need no options and work on 16-element matrices, with the rotation in the first three rows
// and the translation in elements 12 to 14.
class UnitsTest : public PlacementTest {};

const char* const inch = "\"";

TEST_F(UnitsTest, LengthTextsInEachUnit)
{
    struct Case {
        double metres;
        const char* units0;
        std::string units1;
        std::string units2;
    };
    const std::string q = inch;
    // As an example, 2.4 m is 94.488 inches, or 7 feet and 10.488 inches: decimal inches round
    // that to 10.49, and sixteenths to 8/16, shown as 1/2. Exact feet depend on the sign in units
    // 1, where 0.3048 shows 1'0.00 and -0.3048 shows -12.00.
    const Case cases[] = {
        {0, "0.0000", "0.00" + q, "0" + q},
        {1, "1.0000", "3'3.37" + q, "3' 3-3/8" + q},
        {2.4, "2.4000", "7'10.49" + q, "7' 10-1/2" + q},
        {0.3048, "0.3048", "1'0.00" + q, "1'"},
        {0.3047, "0.3047", "12.00" + q, "1'"},
        {0.9144, "0.9144", "3'0.00" + q, "3'"},
        {0.0127, "0.0127", "0.50" + q, "1/2" + q},
        {0.001, "0.0010", "0.04" + q, "1/16" + q},
        {-0.1, "-0.1000", "-3.94" + q, "-3-15/16" + q},
        {-0.3048, "-0.3048", "-12.00" + q, "-1'"},
        {-0.9144, "-0.9144", "-2'12.00" + q, "-3'"},
        {-1, "-1.0000", "-3'3.37" + q, "-3' 3-3/8" + q},
    };
    for (const Case& c : cases) {
        options->defaultIOUnits = 0;
        EXPECT_STREQ(filterUnits(c.metres, false), c.units0) << c.metres;
        options->defaultIOUnits = 1;
        EXPECT_EQ(filterUnits(c.metres, false), c.units1) << c.metres;
        options->defaultIOUnits = 2;
        EXPECT_EQ(filterUnits(c.metres, false), c.units2) << c.metres;
    }
    options->defaultIOUnits = 0;
    EXPECT_STREQ(filterUnits(1.5, true), "1.5000 m");
    // Lengths no field takes, and no number at all, still give a text.
    for (int units : {1, 2}) {
        options->defaultIOUnits = units;
        EXPECT_NE(std::string(filterUnits(1e300, false)), "");
        EXPECT_NE(std::string(filterUnits(-1e300, false)), "");
        EXPECT_NE(std::string(filterUnits(std::nan(""), false)), "");
    }
}

TEST_F(UnitsTest, VulgarFractions)
{
    // 0.03125 is exactly half a sixteenth and rounds up, while anything below it gives an empty
    // text. Whole parts and the sign are dropped, so 1.75 gives 3/4, but an exact 1.0 gives 1/1.
    EXPECT_STREQ(getVulgarFraction16ths(0.03125), "1/16");
    EXPECT_STREQ(getVulgarFraction16ths(0.03124), "");
    EXPECT_STREQ(getVulgarFraction16ths(0.5), "1/2");
    EXPECT_STREQ(getVulgarFraction16ths(1.0), "1/1");
    EXPECT_STREQ(getVulgarFraction16ths(-0.25), "1/4");
    EXPECT_STREQ(getVulgarFraction16ths(1.75), "3/4");
}

TEST_F(UnitsTest, UnitsLabel)
{
    QLabel label("x");
    updateUnitsWidgets(&label);
    EXPECT_EQ(label.text(), "m");
    options->defaultIOUnits = 2;
    updateUnitsWidgets(&label);
    EXPECT_EQ(label.text(), "");
    // An unknown unit mode leaves the label alone, so the text set here must survive the call.
    options->defaultIOUnits = 7;
    label.setText("kept");
    updateUnitsWidgets(&label);
    EXPECT_EQ(label.text(), "kept");
}

// Applies a text; the value is written also when the text is refused.
int applyText(const QString& text, bool isLength, double* value, double lower = -1e6, double upper = 1e6)
{
    QLineEdit field(text);
    return numberInputApplyFirewall(&field, isLength, value, lower, upper);
}

TEST_F(UnitsTest, ApplyRuleInFeetUnits)
{
    options->defaultIOUnits = 2;
    double v = 0;
    testing::internal::CaptureStdout();
    // In feet units a number needs its mark: a bare 6 is refused, and so is 5'6, whose inches have
    // none.
    EXPECT_EQ(applyText("6", true, &v), 1);
    EXPECT_EQ(applyText("6\"", true, &v), 0);
    EXPECT_NEAR(v, 6 * 0.0254, 1e-12);
    EXPECT_EQ(applyText("5'", true, &v), 0);
    EXPECT_NEAR(v, 60 * 0.0254, 1e-12);
    EXPECT_EQ(applyText("5'6", true, &v), 1);
    // 6 feet and 5.5 inches are 77.5 inches, times 0.0254 gives 1.9685 m.
    EXPECT_EQ(applyText("6' 5-1/2\"", true, &v), 0);
    EXPECT_NEAR(v, 1.9685, 1e-9);
    EXPECT_EQ(applyText("-6' 5-1/2\"", true, &v), 0);
    EXPECT_NEAR(v, -1.9685, 1e-9);
    EXPECT_EQ(applyText("6'-5\"", true, &v), 1);
    // A zero denominator is refused without a division: the value written is one inch, from the
    // numerator alone.
    EXPECT_EQ(applyText("1/0\"", true, &v), 1);
    EXPECT_NEAR(v, 0.0254, 1e-12);
    EXPECT_EQ(applyText("5 1/2\"", true, &v), 0);
    EXPECT_NEAR(v, 5.5 * 0.0254, 1e-9);
    EXPECT_EQ(applyText("", true, &v), 1);
    options->defaultIOUnits = 1;
    EXPECT_EQ(applyText("5'6.25\"", true, &v), 0);
    EXPECT_NEAR(v, 66.25 * 0.0254, 1e-7);
    // Decimal inches must follow the feet mark directly; the blank that the fraction form accepts
    // is refused in this mode.
    EXPECT_EQ(applyText("5' 6.25\"", true, &v), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("6'-5\" Next to the feet symbol"), std::string::npos) << out;
    // A refusal also rings the terminal bell, so the character turns up in the captured output.
    EXPECT_NE(out.find('\a'), std::string::npos);
}

TEST_F(UnitsTest, ApplyRuleBoundsAndPlainNumbers)
{
    double v = 0;
    testing::internal::CaptureStdout();
    // Both bounds belong to the range and nothing beyond them does: a
    // negative clipping distance or a plan scale of 0 must not get in.
    EXPECT_EQ(applyText("10", false, &v, 0, 10), 0);
    EXPECT_EQ(applyText("0", false, &v, 0, 10), 0);
    // The comparison has to use the full value: cut to a whole number, 10.9 would become 10 and
    // -0.9 would become 0, and both would slip inside the range. The refused value is still
    // written to v.
    EXPECT_EQ(applyText("10.9", false, &v, 0, 10), 1);
    EXPECT_DOUBLE_EQ(v, 10.9);
    EXPECT_EQ(applyText("11.1", false, &v, 0, 10), 1);
    EXPECT_DOUBLE_EQ(v, 11.1);
    EXPECT_EQ(applyText("-0.9", false, &v, 0, 10), 1);
    EXPECT_EQ(applyText("-1.1", false, &v, 0, 10), 1);
    EXPECT_EQ(applyText("65536", false, &v, 1, 65535), 1);
    EXPECT_EQ(applyText("1.5", false, &v, 0.0001, 0.9999), 1);
    EXPECT_EQ(applyText("1.2.3", false, &v), 1);
    EXPECT_EQ(applyText("3-4", false, &v), 1);
    EXPECT_EQ(applyText("2.5", true, &v), 0);
    EXPECT_DOUBLE_EQ(v, 2.5);
    EXPECT_EQ(applyText("2.5x", true, &v), 1);
    testing::internal::GetCapturedStdout();
}

TEST_F(UnitsTest, WindowPositionsFollowTheWorldOption)
{
    // A window with a fixed reference point makes the shift visible: formatting adds it, so x goes
    // from 1 to 11 and z from 3 to -2, and reading the fields subtracts it again.
    class Window : public PlacementWindow {
        Vector getReferencePoint() const override { return Vector(10, 0, -5); }
    } window;
    options->ObjectInfoInWorldCoords = 1;
    EXPECT_EQ(window.formatPosition(Vector(1, 2, 3), true), "11.0000,2.0000,-2.0000");
    EXPECT_EQ(window.formatPosition(Vector(1, 2, 3), false), "1.0000,2.0000,3.0000");
    QLineEdit x("11"), y("2"), z("-2");
    Vector read;
    EXPECT_TRUE(window.readPositionFields(read, &x, &y, &z, -1e6, 1e6, true));
    EXPECT_DOUBLE_EQ(read.x, 1);
    EXPECT_DOUBLE_EQ(read.z, 3);
    // The bounds move with the system translation.
    x.setText("1000005");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(window.readPositionFields(read, &x, &y, &z, -1e6, 1e6, true));
    EXPECT_FALSE(window.readPositionFields(read, &x, &y, &z, -1e6, 1e6, false));
    testing::internal::GetCapturedStdout();
    // With the option off, asking for world coordinates changes nothing.
    options->ObjectInfoInWorldCoords = 0;
    EXPECT_EQ(window.formatPosition(Vector(1, 2, 3), true), "1.0000,2.0000,3.0000");
}

TEST_F(UnitsTest, CompassSuffixes)
{
    options->CoordinateSystem = 1;
    double v = 0;
    // S and W make the value negative, N leaves it positive, and a length field follows the same
    // rule as a plain number.
    EXPECT_EQ(applyText("125.5 S", false, &v), 0);
    EXPECT_DOUBLE_EQ(v, -125.5);
    EXPECT_EQ(applyText("125.5 N", false, &v), 0);
    EXPECT_DOUBLE_EQ(v, 125.5);
    EXPECT_EQ(applyText("3 W", true, &v), 0);
    EXPECT_DOUBLE_EQ(v, -3);
    QLineEdit field("7.25 E");
    QString saved = "1";
    numberInputChangeFirewall(&field, &saved, true);
    // The saved text loses the compass letter, but the field keeps what the user typed.
    EXPECT_EQ(saved, "7.25");
    EXPECT_EQ(field.text(), "7.25 E");
    options->CoordinateSystem = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(applyText("125.5 S", false, &v), 1);
    testing::internal::GetCapturedStdout();
}

TEST_F(UnitsTest, ChangeRulePutsTheLastValidTextBack)
{
    QLineEdit field;
    QString saved;
    // Connected as a dialog would do it, so that every key press goes through the rule with the
    // text as it then stands.
    QObject::connect(&field, &QLineEdit::textChanged,
                     [&](const QString&) { numberInputChangeFirewall(&field, &saved, true); });
    testing::internal::CaptureStdout();
    QTest::keyClicks(&field, "1.5");
    EXPECT_EQ(saved, "1.5");
    QTest::keyClicks(&field, "a");
    EXPECT_EQ(field.text(), "1.5");
    QTest::keyClicks(&field, ".");
    EXPECT_EQ(field.text(), "1.5");
    QTest::keyClicks(&field, "2");
    EXPECT_EQ(field.text(), "1.52");
    field.clear();
    EXPECT_EQ(saved, "");
    const std::string out = testing::internal::GetCapturedStdout();
    // The letter and the second decimal point are refused with one bell each; the valid keys and
    // the clearing ring none.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 2);
}

TEST_F(UnitsTest, SplittingFeetAndInches)
{
    bool negative = false;
    int feet = 0, inches = 0, sixteenths = 0;
    splitFeetInches("-2' 3-1/4\"", &negative, &feet, &inches, &sixteenths);
    EXPECT_TRUE(negative);
    EXPECT_EQ(feet, 2);
    EXPECT_EQ(inches, 3);
    // A quarter inch is 4 sixteenths.
    EXPECT_EQ(sixteenths, 4);
    // Cleared by hand so that results left from the first text cannot pass for those of the
    // second.
    negative = false;
    feet = inches = sixteenths = 0;
    splitFeetInches("6' 5-1/2\"", &negative, &feet, &inches, &sixteenths);
    EXPECT_FALSE(negative);
    EXPECT_EQ(feet, 6);
    EXPECT_EQ(inches, 5);
    EXPECT_EQ(sixteenths, 8);
    // A fraction too large to count in sixteenths is held at the end of the range.
    splitFeetInches("999999999/1\"", &negative, &feet, &inches, &sixteenths);
    EXPECT_EQ(sixteenths, 2147483647);
}

TEST(FeetInchesText, Notation)
{
    // A blank separates feet from inches and a dash separates inches from the fraction. With zero
    // inches both disappear, giving 5'7/16, and zero feet are not written at all.
    EXPECT_EQ(formatFeetInchesSixteenths(false, 5, 3, 7), "5' 3-7/16\"");
    EXPECT_EQ(formatFeetInchesSixteenths(false, 5, 0, 7), "5'7/16\"");
    EXPECT_EQ(formatFeetInchesSixteenths(false, 6, 0, 0), "6'");
    EXPECT_EQ(formatFeetInchesSixteenths(true, 0, 4, 0), "-4\"");
}

// ---- placement arithmetic ------------------------------------------------------

void expectMatrix(const double* m, const std::vector<double>& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-12) << "element " << i;
}

TEST(PlacementArithmetic, SplitAndBuild)
{
    double m[16];
    identityMatrix(m);
    Vector r, t;
    matrixToRotationTranslation(m, r, t);
    EXPECT_EQ(vectorLength(r), 0.0);
    EXPECT_EQ(vectorLength(t), 0.0);
    m[12] = 1;
    m[13] = 2;
    m[14] = 3;
    matrixToRotationTranslation(m, r, t);
    EXPECT_EQ(t.x, 1);
    EXPECT_EQ(t.y, 2);
    EXPECT_EQ(t.z, 3);

    placementMatrix(Vector(), Vector(1, 2, 3), m);
    expectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});

    // A quarter turn about z carries x onto y, then the translation.
    placementMatrix(Vector(0, 0, std::numbers::pi / 2), Vector(1, 2, 3), m);
    // Points multiply from the left, so the turn acts first: (1, 0, 0) becomes (0, 1, 0) and then
    // moves to (1, 3, 3). The opposite order would end at (-2, 2, 3).
    const SPAposition p = SPAposition(1, 0, 0) * matrixToTransf(m);
    EXPECT_NEAR(p.x(), 1, 1e-12);
    EXPECT_NEAR(p.y(), 3, 1e-12);
    EXPECT_NEAR(p.z(), 3, 1e-12);

    // Each rotation must survive being built into a matrix and split out again. The last one is
    // almost no turn at all and must still come back as finite numbers.
    const Vector rotations[] = {Vector(0.3, -0.2, 0.9), Vector(2.0, 1.0, -1.5), Vector(0, 1e-10, 0)};
    for (const Vector& given : rotations) {
        placementMatrix(given, Vector(-4, 5, 6), m);
        matrixToRotationTranslation(m, r, t);
        EXPECT_NEAR(r.x, given.x, 1e-9);
        EXPECT_NEAR(r.y, given.y, 1e-9);
        EXPECT_NEAR(r.z, given.z, 1e-9);
        EXPECT_NEAR(t.x, -4, 1e-12);
    }
}

TEST(PlacementArithmetic, MovesTurnsAndClamping)
{
    double m[16];
    identityMatrix(m);
    // The vector gives the direction and the last argument the distance, so 5 lands in element 12.
    translatePlacement(m, Vector(1, 0, 0), 5);
    expectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1});

    identityMatrix(m);
    // The scale of 2 would put 2 on the diagonal; the clamped copy must hold the rotation elements
    // between -1 and 1.
    transfToMatrixClamped(scale_transf(2.0) * translate_transf(SPAvector(1, 1, 1)), m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_LE(std::fabs(m[i * 4 + j]), 1.0);
    EXPECT_EQ(m[15], 1.0);

    // A half turn about z through (1, 0, 0) takes the origin to (2, 0, 0).
    identityMatrix(m);
    // Seen from the pivot the origin lies at (-1, 0, 0); half a turn takes that to (1, 0, 0), and
    // adding the pivot back gives x = 2.
    rotatePlacement(m, workingTransform(m), Vector(0, 0, 1), std::numbers::pi, Vector(1, 0, 0));
    EXPECT_NEAR(m[12], 2, 1e-12);
    EXPECT_NEAR(m[13], 0, 1e-12);

    Vector axes[3];
    // The axes come back with unit length although the transform scales by 3, and the quarter turn
    // sends x to y and y to minus x.
    frameAxes(rotate_transf(std::numbers::pi / 2, SPAvector(0, 0, 1)) * scale_transf(3), axes);
    EXPECT_NEAR(axes[0].y, 1, 1e-12);
    EXPECT_NEAR(axes[1].x, -1, 1e-12);
    EXPECT_NEAR(axes[2].z, 1, 1e-12);
}

}  // namespace
