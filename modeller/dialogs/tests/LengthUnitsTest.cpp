// The second length formatter, the unit suffix and the round trip of every
// length text through the apply rule.

#include "modeller/dialogs/NumberInputFields.h"
#include "PlacementFixtures.h"

#include <cmath>

namespace {

// Checks both directions of length handling: filterUnits and filterUnitsString turn metres into
// text, and numberTextApplyFirewall turns a text back into metres, returning 0 for a text it
// accepts and 1 for one it refuses. The unit mode is shared state in options->defaultIOUnits (0
// metres, 1 feet with decimal inches, 2 feet with fractional inches), so a test sets it before the
// calls that depend on it. A refusal prints its reason on standard output, which the tests capture
// to read the message or keep it out of the log.
class LengthUnitsTest : public PlacementTest {};

const std::string q = "\"";

TEST_F(LengthUnitsTest, UnitSuffix)
{
    const struct {
        int units;
        const char* suffix;
    } cases[] = {{0, " m"}, {1, ""}, {2, ""}, {5, ""}};
    for (const auto& c : cases) {
        options->defaultIOUnits = c.units;
        EXPECT_STREQ(printUnits(), c.suffix) << c.units;
    }
}

TEST_F(LengthUnitsTest, StringFormatterDiffersOnlyWhereItShould)
{
    struct Case {
        double metres;
        int units;
        std::string text;
    };
    // Decimal inches round without a carry into feet: 0.3047 m is 11.996 inches and shows as 12.00
    // inches in units 1. The fraction form rounds to sixteenths and does carry, so the same length
    // shows as 1' in units 2.
    const Case cases[] = {
        {1, 1, "3'3.37" + q},
        {-1, 1, "-3'3.37" + q},
        {-0.1, 1, "-3.94" + q},
        {-0.9144, 1, "-2'12.00" + q},
        {0.3047, 1, "12.00" + q},
        {1, 2, "3' 3-3/8" + q},
        {-1, 2, "-3' 3-3/8" + q},
        {-0.1, 2, "-3-15/16" + q},
        {0.3047, 2, "1'"},
        {-0.9144, 2, "-3'"},
        {0.0127, 2, "1/2" + q},
        // A fraction under 1/16 is left out here, and a tiny negative
        // length keeps its sign.
        {0.001, 2, "0" + q},
        {-0.0001, 2, "-0" + q},
        {0, 2, "0" + q},
    };
    for (const Case& c : cases) {
        options->defaultIOUnits = c.units;
        EXPECT_EQ(filterUnitsString(c.metres, false), c.text) << c.metres << " in units " << c.units;
    }
    options->defaultIOUnits = 2;
    EXPECT_EQ(std::string(filterUnits(-0.0001, false)), "0" + q);
    EXPECT_EQ(std::string(filterUnits(0.001, false)), "1/16" + q);

    options->defaultIOUnits = 0;
    EXPECT_EQ(filterUnitsString(1.23456789, false), "1.2346");
    EXPECT_EQ(filterUnitsString(1.5, true), "1.5000 m");
    // The number of decimals follows this option, so 1.23456789 shrinks to 1.23; it goes back to 4
    // before the remaining checks.
    options->DecimalPlaces = 2;
    EXPECT_EQ(filterUnitsString(1.23456789, true), "1.23 m");
    options->DecimalPlaces = 4;
    for (int units : {1, 2}) {
        options->defaultIOUnits = units;
        EXPECT_FALSE(filterUnitsString(1e300, false).empty());
        EXPECT_FALSE(filterUnitsString(std::nan(""), false).empty());
    }
    // An unknown unit mode gives an empty text, even when the suffix is asked for.
    options->defaultIOUnits = 9;
    EXPECT_EQ(filterUnitsString(1, true), "");
}

TEST_F(LengthUnitsTest, DashInsideDecimalInchesIsRefused)
{
    options->defaultIOUnits = 1;
    double v = 0;
    testing::internal::CaptureStdout();
    QLineEdit field(QString::fromStdString("6-5" + q));
    EXPECT_EQ(numberInputApplyFirewall(&field, true, &v, -1e6, 1e6), 1);
    EXPECT_EQ(numberTextApplyFirewall(("6-5" + q).c_str(), true, &v, -1e6, 1e6), 1);
    EXPECT_NE(std::abs(v - 65 * 0.0254), 0.0);
    // A leading minus is still the sign.
    EXPECT_EQ(numberTextApplyFirewall(("-6'5.5" + q).c_str(), true, &v, -1e6, 1e6), 0);
    // Six feet and 5.5 inches make 77.5 inches, and the sign covers the whole length, not just the
    // feet.
    EXPECT_NEAR(v, -77.5 * 0.025400000025908, 1e-7);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("6-5\" No dash after the sign in decimal inches"), std::string::npos) << out;
    // The fraction form keeps its dash.
    options->defaultIOUnits = 2;
    EXPECT_EQ(numberTextApplyFirewall(("6-5/8" + q).c_str(), true, &v, -1e6, 1e6), 0);
    EXPECT_NEAR(v, 6.625 * 0.025400000025908, 1e-9);
}

TEST_F(LengthUnitsTest, DashMessages)
{
    options->defaultIOUnits = 2;
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"5-1-2\"", " Two dashes, neither of which is the first character"},
        {"-5-1-2\"", "Just too many dashes"},
        {"5-1/2", " Cannot have extra dash if no inches"},
        {"5'-1/2\"", " Next to the feet symbol"},
        {"5-/2\"", " Next to the slash symbol"},
        {"-123-1/2\"", " No feet, negative, extra dash must be the 2nd or 3rd character"},
        {"123-1/2\"", " No feet, positive, extra dash must be the 1st or 2nd character"},
        {"5' 123-1/2\"", " If there is a feet symbol, the extra dash must be 3 or 4 places after it"},
    };
    // Capturing anew for each text keeps a message printed for an earlier one from satisfying a
    // later check.
    for (const auto& c : cases) {
        double v = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(numberTextApplyFirewall(c.text, true, &v, -1e6, 1e6), 1) << c.text;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << c.text << ": " << out;
    }
    // Dash positions count from zero: in -11-3/4 the second dash is character 3, still allowed
    // after a sign, and in 6' 11-1/2 it stands 4 places after the feet symbol.
    for (const char* accepted : {"5-1/2\"", "-11-3/4\"", "6' 5-1/2\"", "6' 11-1/2\""}) {
        double v = 0;
        EXPECT_EQ(numberTextApplyFirewall(accepted, true, &v, -1e6, 1e6), 0) << accepted;
    }
}

TEST_F(LengthUnitsTest, CompassSuffixIsCutAndSigned)
{
    // The text is edited in place, losing the letter and the blank before it, while the sign comes
    // back as the result. Only the last letter goes, so "1 N 2 S" keeps its N.
    const struct {
        const char* text;
        int sign;
        const char* left;
    } cases[] = {
        {"125.5 S", -1, "125.5"},
        {"125.5W", -1, "125.5"},
        {"3 N", 1, "3"},
        {"3E", 1, "3"},
        {"4 l", 1, "4"},
        {"12", 1, "12"},
        {"1 N 2 S", -1, "1 N 2"},
    };
    options->CoordinateSystem = 1;
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(stripCompassSuffix(text), c.sign) << c.text;
        EXPECT_EQ(text, c.left) << c.text;
    }
    // In the other coordinate system the letters mean nothing: the text stays whole and the sign
    // is 1.
    options->CoordinateSystem = 0;
    std::string text = "125.5 S";
    EXPECT_EQ(stripCompassSuffix(text), 1);
    EXPECT_EQ(text, "125.5 S");
}

// Every length the program shows can be typed back: the text passes the
// apply rule and reads within half of the last step it prints.
TEST_F(LengthUnitsTest, ShownLengthsReadBack)
{
    // Half of the last printed step: 0.0001 m in units 0, a hundredth of an inch in units 1, and a
    // sixteenth of an inch in units 2, whose half is 1/32 inch or about 0.8 mm.
    const struct {
        int units;
        double halfStep;  // metres
    } units[] = {{0, 0.00005}, {1, 0.005 * 0.0254}, {2, 0.0254 / 32}};
    testing::internal::CaptureStdout();
    for (const auto& u : units) {
        options->defaultIOUnits = u.units;
        int refused = 0, far = 0;
        // The lengths reach about 1000 m either way, well inside the bounds of 1e4, so a refusal
        // points to the text and not to its size.
        for (int k = -20000; k <= 20000; ++k) {
            // About 0.05 m apart, off any regular grid of inches.
            const double metres = k * 0.0499871 + (k % 7) * 0.000311;
            const std::string text = filterUnits(metres, false);
            double read = 0.0;
            if (numberTextApplyFirewall(text.c_str(), true, &read, -1e4, 1e4) != 0) {
                ADD_FAILURE() << metres << " as " << text << " is refused in units " << u.units;
                // The sixth refusal ends this unit's sweep, so a broken formatter does not report
                // thousands of lengths.
                if (++refused > 5)
                    break;
                continue;
            }
            // Slightly more than half a step: the text rule reads inches
            // with a factor a hair above 0.0254.
            if (std::abs(read - metres) > u.halfStep + 2e-6) {
                ADD_FAILURE() << metres << " as " << text << " reads " << read << " in units " << u.units;
                if (++far > 5)
                    break;
            }
        }
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace
