/*
 * Turns nominal size texts into keys that sort by value, so that "3/4" comes before "1 1/2" and
 * that before "2". nominalSizeKey cuts a text at each "x", trims every piece and has it read as a
 * number; the key's operator< then compares the parts in order.
 */
#include "NominalSizeText.h"

#include "core/TextFunctions.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Size texts repeat across every table and every catalogue; each is parsed
// once. Only texts that read are kept.
std::unordered_map<std::string, double>& fractionCache()
{
    static std::unordered_map<std::string, double> cache;
    return cache;
}

std::string trimmedBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The value of one size text, when it is a finite number.
bool finiteSize(const std::string& text, double& value)
{
    // A NaN in a key would compare as neither less nor greater than any number and break the
    // strict ordering that sorting needs, so non-finite values are refused here.
    double read = 0.0;
    if (!fractionStringToDouble(text, &read) || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

}  // namespace

bool fractionStringToDouble(const std::string& text, double* value)
{
    auto& cache = fractionCache();
    const auto known = cache.find(text);
    if (known != cache.end()) {
        *value = known->second;
        return true;
    }
    const std::vector<std::string> words = splitString(text, " ");
    if (words.size() > 2)
        return false;
    // "1 1/2" gives whole "1" and terms "1" and "2", so 1 + 1 / 2 = 1.5.
    const std::string whole = words.size() == 2 ? words[0] : std::string();
    const std::string& fraction = words.back();
    const std::vector<std::string> terms = splitString(fraction, "/");
    double result = 0.0;
    if (terms.size() == 1) {
        // Two plain numbers side by side are no size.
        if (!whole.empty())
            return false;
        result = cLocaleStrtod(fraction.c_str());
    } else {
        const double numerator = cLocaleStrtod(terms[0].c_str());
        const double denominator = cLocaleStrtod(terms[1].c_str());
        result = cLocaleStrtod(whole.c_str());
        if (denominator > 0.000001)
            result += numerator / denominator;
    }
    cache.emplace(text, result);
    *value = result;
    return true;
}

bool NominalSizeKey::operator<(const NominalSizeKey& other) const
{
    if (unreadable != other.unreadable)
        return other.unreadable;
    // Two unreadable keys are equivalent, so a stable sort leaves them in the order it met them.
    if (unreadable)
        return false;
    return std::lexicographical_compare(parts.begin(), parts.end(), other.parts.begin(), other.parts.end());
}

NominalSizeKey nominalSizeKey(const std::string& text)
{
    NominalSizeKey key;
    const std::vector<std::string> pieces = splitString(text, "x");
    for (const std::string& piece : pieces) {
        double value = 0.0;
        // "6 x 4" splits into "6 " and " 4"; the blanks must go first, because the fraction reader
        // takes a blank as a word separator. One piece that fails makes the whole key unreadable
        // and drops the parts already read.
        if (!finiteSize(trimmedBlanks(piece), value)) {
            key.unreadable = true;
            key.parts.clear();
            return key;
        }
        key.parts.push_back(value);
    }
    return key;
}
