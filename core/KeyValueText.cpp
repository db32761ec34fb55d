/*
 * Splits sign-separated text into a key and value map, escapes signs for writing, and looks values
 * up under a plain or prefixed name.
 */
#include "KeyValueText.h"

#include "TextFunctions.h"

#include <vector>

bool splitKeyValuePairs(const std::string& text, std::map<std::string, std::string>& pairs)
{
    pairs.clear();
    const std::vector<std::string> fields = splitStringEscaped(text, "+-", '\\');
    if (fields.size() % 2 != 0) return false;
    // emplace leaves an existing entry alone: fields A, 1, A, 2 give A = 1.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) pairs.emplace(fields[i], fields[i + 1]);
    return true;
}

std::string escapeKeySigns(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '-' || c == '+')
            out += '\\';
        out += c;
    }
    return out;
}

bool findParameterValue(const std::map<std::string, std::string>& map, const std::string& name, std::string& value,
                        bool& usedPrefix)
{
    value.clear();
    usedPrefix = false;
    auto it = map.find(name);
    if (it == map.end()) {
        // Tried only when the plain name is absent, so a plain entry hides a prefixed one.
        it = map.find("m_" + name);
        usedPrefix = it != map.end();
    }
    if (it == map.end())
        return false;
    value = it->second;
    return true;
}
