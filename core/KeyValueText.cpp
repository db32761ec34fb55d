#include "KeyValueText.h"

#include "TextFunctions.h"

#include <vector>

bool splitKeyValuePairs(const std::string& text, std::map<std::string, std::string>& pairs) {
    pairs.clear();
    const std::vector<std::string> fields = splitStringEscaped(text, "+-", '\\');
    if (fields.size() % 2 != 0) return false;
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) pairs.emplace(fields[i], fields[i + 1]);
    return true;
}
