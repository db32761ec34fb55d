/*
 * Turns text into other text, fields or numbers without depending on the process locale: number
 * readings and month names go through one C locale object made on first use, and letter tests
 * compare ASCII ranges directly. Splitting runs in two stages, first collecting delimiter
 * positions and then cutting at them; parseIntList and sumFractions build on that split and on the
 * locale-fixed readings. Inputs are left unchanged and results come back by value, except for the
 * array that parseIntList hands over.
 */
#include "TextFunctions.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <locale.h>
#include <locale>
#include <sstream>

namespace {

locale_t cLocale()
{
    // Made once, on the first call; C++ makes this initialisation thread-safe. It is never freed,
    // so the handle stays valid until the process ends.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

bool isCLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char lowerC(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Null reads as 0, and so does text without a leading number, so a caller cannot tell either from
// a real zero.
double cLocaleStrtod(const char* text)
{
    if (text == nullptr) return 0.0;
    return strtod_l(text, nullptr, cLocale());
}

long cLocaleStrtol(const char* text, int base)
{
    if (text == nullptr) return 0;
    return strtol_l(text, nullptr, base, cLocale());
}

std::string replaceAnyOf(const std::string& text, const std::string& characters,
                         const std::string& replacement)
{
    // Scanning on after each replacement gives the same text as restarting
    // from the front, and cannot loop when the replacement holds a character
    // of the set.
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (characters.find(c) != std::string::npos)
            result += replacement;
        else
            result += c;
    }
    return result;
}

std::string spacesToUnderscores(const std::string& text) { return replaceAnyOf(text, " ", "_"); }

std::string replaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement)
{
    std::string result = text;
    if (search.empty()) return result;
    std::size_t position = result.find_first_of(search);
    while (position != std::string::npos) {
        result.replace(position, search.size(), replacement);
        // Resuming behind the inserted text keeps a replacement that contains the search character
        // from being replaced again: "a" to "aa" in "ba" gives "baa" and ends.
        position = result.find_first_of(search, position + replacement.size());
    }
    return result;
}

std::string translateChars(const std::string& text, const std::string& characters,
                           const std::vector<std::string>& replacements)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        const std::size_t index = characters.find(c);
        // A character whose index lies past the end of the replacements is kept as it is.
        if (index != std::string::npos && index < replacements.size())
            result += replacements[index];
        else
            result += c;
    }
    return result;
}

// Each entity pairs with the character at the same index of the set, so the two lists must stay in
// step. One pass over the input means the ampersand of an inserted entity is not escaped again.
std::string xmlEscape(const std::string& text)
{
    static const std::vector<std::string> entities = {"&amp;", "&apos;", "&quot;", "&lt;",
                                                      "&gt;"};
    return translateChars(text, "&'\"<>", entities);
}

std::string chopAtLastCR(const std::string& text)
{
    // Lines from a CR LF file keep their CR after getline, and this removes it. Text behind the
    // last CR goes too, while earlier ones stay: "a\rb\rc" becomes "a\rb".
    const std::size_t cr = text.rfind('\r');
    return cr == std::string::npos ? text : text.substr(0, cr);
}

// True for empty text. A carriage return passes as well, so a line read from a CR LF file can be
// tested without trimming.
bool isAlphabetic(const std::string& text)
{
    for (char c : text)
        if (!isCLetter(c) && c != '\r') return false;
    return true;
}

int countChar(const char* text, char character)
{
    if (text == nullptr) return 0;
    int n = 0;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p == character) ++n;
    return n;
}

// Counts over the whole size, so it goes on past an embedded NUL where the pointer version stops.
int countChar(const std::string& text, char character)
{
    int n = 0;
    for (char c : text)
        if (c == character) ++n;
    return n;
}

bool endsWithIgnoreCase(const std::string& text, const std::string& suffix)
{
    // Must come before the subtraction below, which is unsigned and would wrap for a suffix longer
    // than the text.
    if (suffix.size() > text.size()) return false;
    const std::size_t start = text.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (lowerC(text[start + i]) != lowerC(suffix[i])) return false;
    return true;
}

namespace {

// Cuts at the given delimiter positions; fields keep their empty entries.
std::vector<std::string> cutAt(const std::string& text, const std::vector<std::size_t>& cuts)
{
    // The cuts must be in ascending order and inside the text. Cuts 1 and 2 in "a,,b" give "a", ""
    // and "b".
    std::vector<std::string> fields;
    fields.reserve(cuts.size() + 1);
    std::size_t start = 0;
    for (std::size_t cut : cuts) {
        fields.push_back(text.substr(start, cut - start));
        start = cut + 1;
    }
    // A cut on the last character leaves start equal to the text size, for which substr returns an
    // empty field rather than throwing.
    fields.push_back(text.substr(start));
    return fields;
}

}  // namespace

std::vector<std::string> splitString(const std::string& text, const std::string& delimiters)
{
    const std::string chopped = chopAtLastCR(text);
    std::vector<std::size_t> cuts;
    // Without delimiters there are no cuts, and the chopped text comes back as a single field.
    if (!delimiters.empty()) {
        for (std::size_t p = chopped.find_first_of(delimiters); p != std::string::npos;
             p = chopped.find_first_of(delimiters, p + 1))
            cuts.push_back(p);
    }
    return cutAt(chopped, cuts);
}

std::vector<std::string> splitStringEscaped(const std::string& text,
                                            const std::string& delimiters, char escape)
{
    std::vector<std::size_t> cuts;
    for (std::size_t p = 0; p < text.size(); ++p) {
        if (delimiters.find(text[p]) == std::string::npos) continue;
        // Only the one character before the delimiter is looked at. With a backslash as escape,
        // "a\,b,c" is cut only at the second comma and gives "a,b" and "c".
        if (p == 0 || text[p - 1] != escape) cuts.push_back(p);
    }
    std::vector<std::string> fields = cutAt(text, cuts);
    for (std::string& field : fields) {
        std::string unescaped;
        unescaped.reserve(field.size());
        for (std::size_t i = 0; i < field.size(); ++i) {
            // An escape character in front of anything but a delimiter is ordinary text and stays
            // in the field.
            const bool escapesDelimiter = field[i] == escape && i + 1 < field.size() &&
                                          delimiters.find(field[i + 1]) != std::string::npos;
            if (!escapesDelimiter) unescaped += field[i];
        }
        field = unescaped;
    }
    return fields;
}

std::string intToString(std::int32_t value) { return std::to_string(value); }

std::string doubleToString(double value, int decimals)
{
    std::ostringstream out;
    // The classic locale fixes the point as decimal sign and adds no digit grouping, whatever the
    // global locale is: 2.5 with two decimals gives "2.50".
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

// A field without a leading number becomes 0, so "3,,7" cut at commas gives 3, 0, 7 and returns 3.
// Empty text still has one field. With a null `values` the array is freed here and only the count
// is returned.
int parseIntList(const std::string& text, const std::string& delimiters, int** values)
{
    const std::vector<std::string> fields = splitString(text, delimiters);
    int* array = new int[fields.size()];
    for (std::size_t i = 0; i < fields.size(); ++i)
        array[i] = static_cast<int>(cLocaleStrtol(fields[i].c_str(), 10));
    if (values != nullptr)
        *values = array;
    else
        delete[] array;
    return static_cast<int>(fields.size());
}

double sumFractions(const std::string& text)
{
    double sum = 0.0;
    // Blanks around a plus sign produce empty terms, which read as 0 and do no harm: "1 + 1/2"
    // splits into "1", "", "" and "1/2" and sums to 1.5.
    for (const std::string& term : splitString(text, "+ ")) {
        const std::size_t slash = term.find('/');
        if (slash == std::string::npos) {
            sum += cLocaleStrtod(term.c_str());
            continue;
        }
        const long numerator = cLocaleStrtol(term.substr(0, slash).c_str(), 10);
        const long denominator = cLocaleStrtol(term.c_str() + slash + 1, 10);
        // A fraction with a zero or unreadable denominator adds nothing.
        if (denominator != 0)
            sum += static_cast<double>(numerator) / static_cast<double>(denominator);
    }
    return sum;
}

std::string timeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[80];
    // The C locale keeps the month name in English; the return value is the length without the
    // NUL.
    const std::size_t n = strftime_l(buffer, sizeof buffer, "%d-%B-%Y %H:%M:%S", &local, cLocale());
    return std::string(buffer, n);
}
