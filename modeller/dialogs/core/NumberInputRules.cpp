/*
 * Turns lengths in metres into text in the current IO units, reads such text back, and decides
 * whether a typed number is acceptable. Both rules run shapeChecks, which appends one letter to a
 * codes string for a failed check; an empty string at the end means the text is accepted. The
 * apply path cuts the text, strips a compass letter, checks the shape, converts, and last tests
 * the range. The writers nudge the length, then split it into feet, inches and a fraction. The
 * functions returning const char* share static buffers, so a result must be used or copied before
 * the next call.
 */
#include "NumberInputRules.h"

#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/RunLog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace {

constexpr double inchesPerMetre = 39.37007874015748;
// Inches added before the split into feet, so that a length such as 0.3048 m still counts as one
// whole foot if the multiplication lands a hair below 12 inches.
constexpr double splitNudge = 0.00001;
constexpr double oneTwelfth = 0.08333333333333333;
constexpr double metresPerInch = 0.0254;
// The rule on a bare text has always used this slightly larger factor;
// lengths typed into prompts keep reading as they did.
constexpr double metresPerInchOfText = 0.025400000025908;
// Just under 31/32, the point where rounding to sixteenths would reach 16/16. A larger fraction is
// carried into the next whole inch instead of being written as "1/1".
constexpr double roundUpFraction = 0.96874;
// A fraction of an inch below this is left out of filterUnitsString.
constexpr double smallestWrittenFraction = 0.0625;
// Feet are counted in an int: a length beyond what the fields take (or no
// number at all) is written at the end of that range.
constexpr double largestLength = 1.0e8;
constexpr int maximumTextLength = 31;

char formatBuffer[128];
char fractionBuffer[16];

void ringBell()
{
    std::cout << '\a' << std::flush;
}

bool feetUnits(bool isLength, int units)
{
    return isLength && (units == 1 || units == 2);
}

// The characters a field may hold.
bool allowedCharacter(char c, bool isLength, int units)
{
    // A minus is let through at any position here; shapeChecks and dashRules judge where it
    // stands.
    if ((c >= '0' && c <= '9') || c == '-')
        return true;
    if (!isLength)
        return c == '.';
    switch (units) {
    case 0: return c == '.';
    case 1: return c == '\'' || c == '"' || c == '.';
    case 2: return c == '\'' || c == '"' || c == '/' || c == ' ';
    default: return false;
    }
}

int countOf(const std::string& text, char c)
{
    int n = 0;
    for (char t : text)
        n += t == c;
    return n;
}

// False when either character is missing, so an order check never fails on a mark that has not
// been typed.
bool before(const std::string& text, char a, char b)
{
    const auto pa = text.find(a), pb = text.find(b);
    return pa != std::string::npos && pb != std::string::npos && pa < pb;
}

// The checks on a minus sign that stands after the first character of a
// feet-and-inches text. The typing form leaves out the checks that only a
// finished text can pass.
void dashRules(const std::string& text, char separator, bool applyForm, std::string& codes)
{
    const auto first = text.find('-');
    if (first == std::string::npos)
        return;
    // From here on only the last dash is examined as the one between inches and fraction. A text
    // whose single dash is at index 0 has just a sign and passes.
    const auto last = text.rfind('-');
    if (last == 0)
        return;
    // Each failure adds its own C, so one text may collect several. The rules only ask whether
    // codes is empty; the repeats show up just in the log.
    auto fail = [&](const char* message) {
        codes += 'C';
        std::cout << text << message << std::endl;
    };
    if (first != 0 && first != last) {
        fail(" Two dashes, neither of which is the first character");
        return;
    }
    // Reached with several dashes only when the first is the sign, so a count of three means two
    // dashes in the body.
    if (countOf(text, '-') >= 3) {
        codes += 'C';
        std::cout << "Just too many dashes" << std::endl;
        return;
    }
    auto nextTo = [&](char c) {
        return (last > 0 && text[last - 1] == c) || (last + 1 < text.size() && text[last + 1] == c);
    };
    const auto feetMark = text.find('\'');
    const bool leadingMinus = first == 0;
    if (text.find('.') != std::string::npos)
        fail(" Cannot have extra - with .");
    // Checked on a finished text only: while "6-1/2" is being typed, its inches mark has yet to
    // come.
    if (applyForm && text.find('"') == std::string::npos)
        fail(" Cannot have extra dash if no inches");
    if (applyForm && nextTo('"'))
        fail(" Next to the inches symbol");
    if (applyForm && nextTo('\''))
        fail(" Next to the feet symbol");
    if (nextTo(separator))
        fail(" Next to the slash symbol");
    // Leaves room for one or two digits of inches after the sign: the dash is at index 2 in
    // -6-1/2" and at index 3 in -11-1/2".
    if (feetMark == std::string::npos && leadingMinus && last != 2 && last != 3)
        fail(" No feet, negative, extra dash must be the 2nd or 3rd character");
    if (feetMark == std::string::npos && !leadingMinus && last != 1 && last != 2)
        fail(" No feet, positive, extra dash must be the 1st or 2nd character");
    // Counts the blank after the feet mark. In 5' 6-1/2" the mark is at index 1 and the dash at 4,
    // three places on; with 11 inches it is four places on.
    if (applyForm && feetMark != std::string::npos && last != feetMark + 3 && last != feetMark + 4)
        fail(" If there is a feet symbol, the extra dash must be 3 or 4 places after it");
}

// The checks both rules share; the apply form adds those a finished text
// must pass.
void shapeChecks(const std::string& text, bool isLength, int units, bool applyForm, std::string& codes)
{
    for (char c : text)
        if (!allowedCharacter(c, isLength, units)) {
            codes += 'B';
            break;
        }
    if (countOf(text, '.') > 1)
        codes += 'D';
    // The search starts at index 1, so a leading sign does not count; on an empty text it simply
    // finds nothing.
    const bool minusOnlyFirst = text.find('-', 1) == std::string::npos;
    // A plain number needs no checks on feet, inches or slash marks, since those characters have
    // already earned a B above.
    if (!isLength) {
        if (!minusOnlyFirst)
            codes += 'C';
        return;
    }
    if (countOf(text, '\'') > 1)
        codes += 'E';
    if (countOf(text, '"') > 1)
        codes += 'F';
    if (countOf(text, '/') > 1)
        codes += 'G';
    if (feetUnits(isLength, units)) {
        const char separator = units == 2 ? '/' : '.';
        // The inches mark must close the text: the last character is cut off and no mark may be
        // left in the rest.
        if (!text.empty() && text.substr(0, text.size() - 1).find('"') != std::string::npos)
            codes += 'H';
        const auto feetMark = text.find('\'');
        // Inches may not come before feet. In a finished text, whatever follows the feet mark also
        // needs an inches mark, so 5'6 may stand while typing but is refused on apply, whereas 5'
        // alone passes both.
        if (before(text, '"', '\'') ||
            (applyForm && text.find('"') == std::string::npos && feetMark != std::string::npos &&
             feetMark + 1 != text.size()))
            codes += 'I';
        if (before(text, '"', separator))
            codes += 'J';
        // Feet must be whole: 5.5' is refused because its point stands before the feet mark.
        if (before(text, separator, '\''))
            codes += 'K';
        dashRules(text, separator, applyForm, codes);
        // Decimal inches have no fraction for a dash to stand before: read
        // as a number, "6-5" would become 65 inches.
        if (applyForm && units == 1 && text.find('-', 1) != std::string::npos) {
            codes += 'C';
            std::cout << text << " No dash after the sign in decimal inches" << std::endl;
        }
    } else if (!minusOnlyFirst) {
        codes += 'C';
    }
}

int toInt(const std::string& token)
{
    // Stays 0 when the token is empty or too large for an int, because from_chars then leaves v
    // untouched.
    int v = 0;
    std::from_chars(token.data(), token.data() + token.size(), v);
    return v;
}

// Feet and inches back to metres; check letters go to codes.
double feetInchesToMetres(const std::string& text, int units, bool onField, std::string& codes)
{
    // Digits gather in token, and the mark that follows decides what they were. In sixteenths, 5'
    // 6-1/2" gives feet 5, whole 6, numerator 1 and denominator 2, so 66.5 inches, or 1.6891 m on
    // a field.
    bool negative = false, unitSeen = false;
    int feet = 0;
    float inches = 0.0f;
    std::string token;
    if (units == 2) {
        int whole = 0;
        int numerator = 0;
        bool haveNumerator = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c >= '0' && c <= '9') {
                token += c;
            } else if (c == '-' && i == 0) {
                negative = true;
            } else if (c == ' ' || c == '-') {
                // A blank may replace the dash between whole inches and fraction, as in 6 1/2".
                // Once whole inches are known, a further blank is refused on a field and skipped
                // in a prompt's text.
                if (c == ' ' && whole != 0) {
                    if (onField) {
                        codes += 'P';
                        std::cout << text << " Too many spaces" << std::endl;
                    }
                } else if (!token.empty()) {
                    whole = toInt(token);
                    token.clear();
                }
            } else if (c == '\'') {
                unitSeen = true;
                if (!token.empty()) {
                    feet = toInt(token);
                    token.clear();
                }
            } else if (c == '/') {
                if (!token.empty()) {
                    numerator = toInt(token);
                    haveNumerator = true;
                    token.clear();
                }
            } else if (c == '"') {
                unitSeen = true;
                float fraction = 0.0f;
                if (!token.empty()) {
                    if (haveNumerator) {
                        const int denominator = toInt(token);
                        // A zero denominator is never divided by: the numerator stands in for the
                        // fraction so that a value still comes out, and N refuses the text.
                        if (denominator == 0) {
                            fraction = static_cast<float>(numerator);
                            codes += 'N';
                        } else {
                            fraction = static_cast<float>(numerator) / static_cast<float>(denominator);
                        }
                    } else {
                        // Without a slash before it, the number at the inches mark is the whole
                        // inches.
                        whole = toInt(token);
                    }
                    token.clear();
                }
                // Inches are taken over only at their mark; digits that no mark follows add
                // nothing to the length.
                inches = static_cast<float>(whole) + fraction;
            }
        }
    } else {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if ((c >= '0' && c <= '9') || c == '.') {
                token += c;
            } else if (c == ' ') {
                token.clear();
            } else if (c == '-') {
                // A dash after the first character is no sign here: the
                // digits on both sides would otherwise read as one number.
                if (i == 0)
                    negative = true;
            } else if (c == '\'') {
                unitSeen = true;
                // A point without digits counts as no number, so feet keep their earlier value.
                if (!token.empty() && token != ".") {
                    feet = toInt(token);
                    token.clear();
                }
            } else if (c == '"') {
                unitSeen = true;
                if (!token.empty() && token != ".")
                    inches = static_cast<float>(leadingNumber(token));
            }
        }
    }
    // A bare number is ambiguous in feet units: "5" yields 0 and the letter L rather than being
    // taken as feet or inches.
    if (!unitSeen || text.empty())
        codes += 'L';
    // The sign applies to the whole sum, so -5' 6" is -66 inches and not -60 + 6.
    return (negative ? -1.0 : 1.0) * (feet * 12.0 + inches) * (onField ? metresPerInch : metresPerInchOfText);
}

}  // namespace

int stripCompassSuffix(std::string& text)
{
    const GlobalVariables* options = currentOptions();
    if (!options || options->CoordinateSystem != 1)
        return 1;
    // Letters are tried in this order, not in the order they occur in the text, and the first one
    // found decides both the cut and the sign. "12.5 S" becomes "12.5" with -1.
    for (char letter : {'S', 'W', 'N', 'E', 'l'}) {
        auto at = text.find(letter);
        if (at == std::string::npos)
            continue;
        if (at > 0 && text[at - 1] == ' ')
            --at;
        text.resize(at);
        return letter == 'S' || letter == 'W' ? -1 : 1;
    }
    return 1;
}

int currentIOUnits()
{
    const GlobalVariables* options = currentOptions();
    return options ? options->defaultIOUnits : 0;
}

double leadingNumber(const std::string& text)
{
    double value = 0.0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes no leading "+"; the fields never hold one, but the
    // clipboard text may.
    if (begin != end && *begin == '+')
        ++begin;
    // A leading minus is read here, and reading stops at the first character that does not fit:
    // "12.5 m" gives 12.5. If nothing can be read, value keeps its 0.
    std::from_chars(begin, end, value);
    return value;
}

const char* getVulgarFraction16ths(double x)
{
    if (x < 0.0) {
        runLog << "Negative inch fraction (" << x << "): ignoring negative sign !! " << std::endl;
        x = -x;
    } else if (x > 1.0) {
        runLog << "Inch fraction exceeds unity (" << x << "): taking only the mantissa !! " << std::endl;
        x -= std::floor(x);
    }
    // Rounds to the nearest sixteenth: 0.3 is 4.8 sixteenths and becomes 5/16, while anything
    // below 1/32 becomes 0 and an empty text.
    auto n = static_cast<std::uint16_t>(std::floor(x * 16.0 + 0.5));
    if (n == 0) {
        fractionBuffer[0] = '\0';
        return fractionBuffer;
    }
    int d = 16;
    // Halving is enough to reduce the fraction, as 16 has no other prime factor: 8/16 goes through
    // 4/8 and 2/4 to 1/2.
    while (n % 2 == 0 && d > 1) {
        n /= 2;
        d /= 2;
    }
    std::snprintf(fractionBuffer, sizeof fractionBuffer, "%i/%i", static_cast<int>(n), d);
    return fractionBuffer;
}

const char* filterUnits(double metres, bool withUnit)
{
    const int units = currentIOUnits();
    if (units == 0) {
        std::snprintf(formatBuffer, sizeof formatBuffer, withUnit ? "%.4f m" : "%.4f", metres);
        return formatBuffer;
    }
    if (units != 1 && units != 2) {
        runLog << "filterUnits() ==> unknown IO units type !!" << std::endl;
        formatBuffer[0] = '\0';
        return formatBuffer;
    }
    // Must come before the casts below: converting a NaN or an out-of-range double to int is
    // undefined. At the clamp's limit the feet are about 328 million, which an int holds.
    if (!std::isfinite(metres))
        metres = 0.0;
    metres = std::clamp(metres, -largestLength, largestLength);
    // The nudge also keeps zero, and negative lengths closer to zero than the nudge, from getting
    // a minus sign.
    const double t = metres * inchesPerMetre + splitNudge;
    int feet = std::abs(static_cast<int>(t * oneTwelfth));
    std::string text;
    char part[64];
    if (units == 1) {
        // What is left after the whole feet, taken from absolute values so that the sign plays no
        // part: 1.7 m is about 66.929 inches, so 5 feet and 6.93 inches.
        const double i = std::fabs(std::fabs(t) - 12.0 * feet);
        if (feet != 0) {
            std::snprintf(part, sizeof part, t < 0 ? "-%i'" : "%i'", feet);
            text += part;
        } else if (t < 0) {
            // With no feet to carry the sign, it has to be written on its own.
            text += '-';
        }
        if (i >= 0.01) {
            std::snprintf(part, sizeof part, "%.2f", i);
            text += part;
        } else {
            text += i > 0.005 ? "0.01" : "0.00";
        }
        text += '"';
    } else {
        const double r = std::fabs(std::fabs(t) - 12.0 * feet);
        int whole = static_cast<int>(r);
        double fraction = r - whole;
        // The carry can run on into the feet: 11.98 inches has whole 11 and fraction 0.98, so
        // whole becomes 12, feet go up by one and the text is 1' with no inches.
        if (fraction > roundUpFraction) {
            fraction = 0.0;
            ++whole;
        }
        feet += whole / 12;
        const int inches = whole % 12;
        bool written = false;
        if (feet != 0) {
            std::snprintf(part, sizeof part, t < 0 ? "-%i'" : "%i'", feet);
            text += part;
            written = true;
        } else if (t < 0) {
            text += '-';
        }
        if (inches != 0) {
            if (feet != 0)
                text += ' ';
            text += std::to_string(inches);
            written = true;
        }
        // Copied into a string of its own, then tested for emptiness, which tells that the
        // fraction rounded to nothing. 1.7 m ends here as 5' 6-15/16".
        const std::string f = getVulgarFraction16ths(fraction);
        if (!f.empty()) {
            if (inches != 0)
                text += '-';
            text += f;
            written = true;
        }
        if (inches != 0 || !f.empty())
            text += '"';
        // Replaces the text instead of appending, so a lone minus written above disappears when
        // nothing but zero remains.
        if (!written)
            text = "0\"";
    }
    std::snprintf(formatBuffer, sizeof formatBuffer, "%s", text.c_str());
    return formatBuffer;
}

const char* printUnits()
{
    static char unitBuffer[8];
    switch (currentIOUnits()) {
    case 0: std::snprintf(unitBuffer, sizeof unitBuffer, " m"); break;
    case 1:
    case 2: unitBuffer[0] = '\0'; break;
    default:
        runLog << "printUnits() ==> unknown IO units type !!" << std::endl;
        unitBuffer[0] = '\0';
    }
    return unitBuffer;
}

std::string filterUnitsString(double metres, bool withUnit)
{
    const int units = currentIOUnits();
    std::ostringstream out;
    // Keeps the point as decimal mark and the digits ungrouped, whatever the global locale is.
    out.imbue(std::locale::classic());
    if (units == 0) {
        const GlobalVariables* options = currentOptions();
        // Limits the option to 0 to 17 decimals; without options it is 4, as in filterUnits.
        const int places = std::clamp(options ? options->DecimalPlaces : 4, 0, 17);
        out << std::fixed << std::setprecision(places) << metres;
        if (withUnit)
            out << " m";
        return out.str();
    }
    if (units != 1 && units != 2) {
        runLog << "filterUnits() ==> unknown IO units type !!" << std::endl;
        return std::string();
    }
    if (!std::isfinite(metres))
        metres = 0.0;
    metres = std::clamp(metres, -largestLength, largestLength);
    const double t = metres * inchesPerMetre + splitNudge;
    const int signedFeet = static_cast<int>(t * oneTwelfth);
    char part[64];
    if (units == 1) {
        if (signedFeet != 0)
            out << signedFeet << '\'';
        else if (t < 0)
            out << '-';
        // signedFeet carries the sign and was truncated towards zero, so the difference is the
        // remainder: -66.5 inches gives -5 feet and 6.5 inches.
        const double i = std::fabs(t - 12.0 * signedFeet);
        if (i >= 0.01) {
            std::snprintf(part, sizeof part, "%.2f", i);
            out << part;
        } else {
            out << (i > 0.005 ? "0.01" : "0.00");
        }
        out << '"';
        return out.str();
    }
    // The sign is settled here once; the feet and inches below work on absolute values.
    if (t < 0)
        out << '-';
    int feet = std::abs(signedFeet);
    const double r = std::fabs(std::fabs(t) - 12.0 * feet);
    int whole = static_cast<int>(r);
    double fraction = r - whole;
    if (fraction > roundUpFraction) {
        fraction = 0.0;
        ++whole;
    }
    feet += whole / 12;
    const int inches = whole % 12;
    bool written = false;
    if (feet != 0) {
        out << feet << '\'';
        written = true;
    }
    if (inches != 0) {
        if (feet != 0)
            out << ' ';
        out << inches;
        written = true;
    }
    // Together with the carry above, this keeps the fraction between 1/16 and 15/16, so the call
    // below never yields an empty text. A fraction of 0.05 is dropped here, while filterUnits
    // rounds it to 1/16.
    const bool withFraction = fraction >= smallestWrittenFraction;
    if (withFraction) {
        if (inches != 0)
            out << '-';
        out << getVulgarFraction16ths(fraction);
        written = true;
    }
    if (inches != 0 || withFraction)
        out << '"';
    if (!written)
        out << "0\"";
    return out.str();
}

std::string numberRuleText(const QString& text)
{
    return text.toStdString().substr(0, maximumTextLength);
}

bool numberTextChangeRule(const std::string& text, bool isLength)
{
    std::string codes;
    // Uses the typing form, so a half-finished text is not refused for parts still to come.
    shapeChecks(text, isLength, currentIOUnits(), false, codes);
    // The debug flag governs only the log entry; the bell and the answer do not depend on it.
    if (numberFirewallDebug && !codes.empty())
        runLog << "numberInputChangeFirewall() ==> Error codes: " << codes << std::endl;
    if (codes.empty())
        return true;
    ringBell();
    return false;
}

namespace {

int applyRule(std::string text, bool isLength, double* value, double lower, double upper, bool onField)
{
    const char* const name = onField ? "numberInputApplyFirewall()" : "numberTextApplyFirewall()";
    text = text.substr(0, maximumTextLength);
    // Has to run before shapeChecks, which would refuse the compass letter. The letter's sign
    // multiplies the typed one, so "-12.5 S" yields 12.5.
    const int sign = stripCompassSuffix(text);
    const int units = currentIOUnits();
    std::string codes;
    if (text.empty())
        codes += 'A';
    shapeChecks(text, isLength, units, true, codes);
    double result = 0.0;
    if (!isLength || units == 0) {
        result = leadingNumber(text) * sign;
    } else if (units == 1 || units == 2) {
        result = feetInchesToMetres(text, units, onField, codes) * sign;
    } else {
        runLog << name << " ==> unknown IO units type !!" << std::endl;
        // With unknown units the caller's own number is kept and range-checked, so *value must be
        // set before the call.
        result = value ? *value : 0.0;
    }
    // Both bounds belong to the range; a value that is no number lies
    // outside every range.
    if (!(result >= lower && result <= upper))
        codes += 'M';
    // Written even when the text is refused, so callers have to look at the return value before
    // using the number.
    if (value)
        *value = result;
    if (codes.empty())
        return 0;
    ringBell();
    if (numberFirewallDebug)
        runLog << name << " ==> Error codes: " << codes << std::endl;
    return 1;
}

}  // namespace

int numberFieldTextApplyFirewall(const std::string& text, bool isLength, double* value, double lower, double upper)
{
    return applyRule(text, isLength, value, lower, upper, true);
}

int numberTextApplyFirewall(const char* text, bool isLength, double* value, double lower, double upper)
{
    // A null text is read as an empty one and therefore refused.
    return applyRule(text ? text : "", isLength, value, lower, upper, false);
}

void splitFeetInches(const std::string& text, bool* negative, int* feet, int* inches, int* sixteenths)
{
    std::string buffer;
    int numerator = 0;
    bool haveNumerator = false;
    // Hands the collected digits to one output, or drops them if that output is null. With no
    // digits collected the output stays as it was, so the blank in 5' 6" does not touch the
    // inches.
    auto take = [&](int* out) {
        if (!buffer.empty()) {
            if (out)
                *out = toInt(buffer);
            buffer.clear();
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (buffer.size() < static_cast<std::size_t>(maximumTextLength))
                buffer += c;
        } else if (c == '-' && i == 0) {
            if (negative)
                *negative = true;
        } else if (c == '-' || c == ' ') {
            take(inches);
        } else if (c == '\'') {
            take(feet);
        } else if (c == '/') {
            if (!buffer.empty()) {
                numerator = toInt(buffer);
                haveNumerator = true;
                buffer.clear();
            }
        } else if (c == '"') {
            // 5' 6-1/2" arrives here with numerator 1 and 2 in the buffer, giving 8 sixteenths.
            // Without a slash the digits are whole inches.
            if (haveNumerator) {
                const int denominator = buffer.empty() ? 0 : toInt(buffer);
                buffer.clear();
                // A missing or zero denominator leaves the output alone. The product is clamped as
                // a double so that the cast fits an int, and the cast truncates: 1/3 is 5.33
                // sixteenths and gives 5.
                if (denominator != 0 && sixteenths)
                    *sixteenths = static_cast<int>(std::clamp(static_cast<double>(numerator) / denominator * 16.0,
                                                              -2147483647.0, 2147483647.0));
            } else {
                take(inches);
            }
        }
    }
}
