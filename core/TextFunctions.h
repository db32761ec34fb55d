#pragma once

// Value functions over text: replacing and escaping characters, splitting
// delimited fields, number formatting and parsing (always in the C locale).

#include <cstdint>
#include <string>
#include <vector>

std::string replaceAnyOf(const std::string& text, const std::string& characters,
                         const std::string& replacement);
std::string spacesToUnderscores(const std::string& text);
// Replaces search.size() characters wherever a character of `search` occurs;
// with a one-character search text that is every occurrence of it.
std::string replaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement);
// Each character found at index i of `characters` becomes replacements[i].
std::string translateChars(const std::string& text, const std::string& characters,
                           const std::vector<std::string>& replacements);
std::string xmlEscape(const std::string& text);
std::string chopAtLastCR(const std::string& text);
bool isAlphabetic(const std::string& text);
int countChar(const char* text, char character);
int countChar(const std::string& text, char character);
bool endsWithIgnoreCase(const std::string& text, const std::string& suffix);

// Fields between any of the delimiter characters, empty fields kept (the
// count is always delimiters + 1). The text is cut at its last carriage
// return first.
std::vector<std::string> splitString(const std::string& text, const std::string& delimiters);
// As splitString, but a delimiter preceded by `escape` does not split, and
// loses that escape character in the field. No carriage-return cut.
std::vector<std::string> splitStringEscaped(const std::string& text,
                                            const std::string& delimiters, char escape);

std::string intToString(std::int32_t value);
std::string doubleToString(double value, int decimals);
// Allocates *values with new[] (one int per field; the caller delete[]s it)
// and returns the number of fields.
int parseIntList(const std::string& text, const std::string& delimiters, int** values);
// Sum of terms separated by '+' or blanks; a term a/b adds a / b as integers.
double sumFractions(const std::string& text);
// Local time as "%d-%B-%Y %H:%M:%S".
std::string timeStamp();

// The C library's leading-number readings, independent of the process locale.
double cLocaleStrtod(const char* text);
long cLocaleStrtol(const char* text, int base);
