// The catalogue key string of an object body: key-value pairs parsed once
// into the object's map, typed look-ups (with the "m_" form of a key as the
// fall-back), properties and the manipulator size.
#include "Global3DEntity.h"

#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/KernelCalls.h"

#include "core/KeyValueText.h"
#include "core/TextFunctions.h"
#include "kernel/Startup.h"
#include "kernel/Topology.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// W or W N/D (blank or "-" between), with optional blanks around: the value
// W + N/D (the fraction ignored when D is at most 1e-6). False for anything else.
bool readNominalSize(const std::string& text, double& value)
{
    // Numbers carry no sign or exponent. "1 1/2" and "1-1/2" give 1.5 and "3/4" gives 0.75, while
    // "1 -1/2" and "2x" are refused. value is written only on success.
    const char* p = text.c_str();
    auto skipBlanks = [&p] {
        while (*p == ' ' || *p == '\t')
            ++p;
    };
    auto readNumber = [&p](double& out) {
        const char* start = p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == '.') {
            ++p;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                ++p;
        }
        // Refuses an empty run and a lone point; "2." and ".5" pass.
        if (p == start || (p == start + 1 && *start == '.'))
            return false;
        out = cLocaleStrtod(std::string(start, p).c_str());
        return true;
    };
    skipBlanks();
    double whole = 0.0;
    if (!readNumber(whole))
        return false;
    const char* afterWhole = p;
    skipBlanks();
    if (*p == '\0') {
        value = whole;
        return true;
    }
    if (*p == '/') {
        // A lone fraction N/D.
        ++p;
        double d = 0.0;
        skipBlanks();
        if (!readNumber(d))
            return false;
        skipBlanks();
        if (*p != '\0')
            return false;
        // Here whole holds the numerator, and a denominator of 0 gives 0 instead of a division by
        // zero.
        value = d > 1e-6 ? whole / d : 0.0;
        return true;
    }
    // A dash counts only directly after the whole number. Any other character there is refused;
    // after a blank the numerator has to follow.
    if (*p == '-' && p == afterWhole)
        ++p;
    else if (p == afterWhole)
        return false;
    skipBlanks();
    double n = 0.0, d = 0.0;
    if (!readNumber(n))
        return false;
    skipBlanks();
    if (*p != '/')
        return false;
    ++p;
    skipBlanks();
    if (!readNumber(d))
        return false;
    skipBlanks();
    if (*p != '\0')
        return false;
    value = whole + (d > 1e-6 ? n / d : 0.0);
    return true;
}

}  // namespace

// A non-empty map is taken as parsed, so a changed attribute text shows only once the map is
// cleared, as setKeyStringText does. A text without pairs leaves the map empty and is tried again
// at the next call.
bool Global3DEntity::parseKeyValues()
{
    if (!keyStringCache.empty())
        return true;
    ATTRIB_KEY_STRING* ks = findKeyStringAttrib(body);
    if (ks == nullptr)
        return false;
    std::map<std::string, std::string> pairs;
    if (!splitKeyValuePairs(ks->getText(), pairs) || pairs.empty())
        return false;
    keyStringCache = std::move(pairs);
    return true;
}

// The plain key wins: with both "da" and "m_da" present, the value of "da" is returned and
// prefixed is false. On a miss value keeps its content, but prefixed is still reset.
bool Global3DEntity::findKey(const std::string& key, std::string& value, bool& prefixed)
{
    prefixed = false;
    parseKeyValues();
    auto it = keyStringCache.find(key);
    if (it != keyStringCache.end()) {
        value = it->second;
        return true;
    }
    it = keyStringCache.find("m_" + key);
    if (it != keyStringCache.end()) {
        value = it->second;
        prefixed = true;
        return true;
    }
    return false;
}

// True means that the key is present, not that its text is a number. out stays untouched when the
// key is missing.
bool Global3DEntity::getKeyInt(const std::string& key, int& out, bool& prefixed)
{
    std::string v;
    if (!findKey(key, v, prefixed))
        return false;
    out = static_cast<int>(cLocaleStrtol(v.c_str(), 10));
    return true;
}

bool Global3DEntity::getKeyFloat(const std::string& key, float& out, bool& prefixed)
{
    std::string v;
    if (!findKey(key, v, prefixed))
        return false;
    out = static_cast<float>(cLocaleStrtod(v.c_str()));
    return true;
}

bool Global3DEntity::getKeyReal(const std::string& key, double& out, bool& prefixed)
{
    std::string v;
    if (!findKey(key, v, prefixed))
        return false;
    out = cLocaleStrtod(v.c_str());
    return true;
}

// Unlike the other numeric look-ups, this one also fails when the key is there but its text is no
// size; out is then unchanged, though prefixed may be set.
bool Global3DEntity::getKeyNominalSize(const std::string& key, float& out, bool& prefixed)
{
    std::string v;
    if (!findKey(key, v, prefixed))
        return false;
    double value = 0.0;
    if (!readNominalSize(v, value))
        return false;
    out = static_cast<float>(value);
    return true;
}

bool Global3DEntity::getKeyString(const std::string& key, std::string& out, bool& prefixed)
{
    out.clear();
    return findKey(key, out, prefixed);
}

// Changes the map only, and only for an exact key it already holds: nothing is parsed, added or
// looked up in the "m_" form. The body's text follows with writeKeyValues.
void Global3DEntity::setKeyValue(const std::string& key, const std::string& value)
{
    auto it = keyStringCache.find(key);
    if (it != keyStringCache.end())
        it->second = value;
}

// Looks for "cn" alone, without the fall-back of findKey. An empty result can mean a missing key
// or an empty value.
std::string Global3DEntity::getKeyStringCn()
{
    std::string v;
    bool prefixed = false;
    parseKeyValues();
    auto it = keyStringCache.find("cn");
    (void)prefixed;
    if (it != keyStringCache.end())
        v = it->second;
    return v;
}

// Here the "m_" form is tried first, the reverse of findKey, so getKeyString could give a
// different answer when both forms exist.
std::string Global3DEntity::getKeyStringSt()
{
    parseKeyValues();
    auto it = keyStringCache.find("m_st");
    if (it != keyStringCache.end())
        return it->second;
    it = keyStringCache.find("st");
    return it != keyStringCache.end() ? it->second : std::string();
}

// A body without an "oc" key gives 0, which takes the default case in getManipulatorSize.
int Global3DEntity::getObjectCode()
{
    int oc = 0;
    bool prefixed = false;
    return getKeyInt("oc", oc, prefixed) ? oc : 0;
}

// The object code decides which key values are doubled: for 101 with ro = 0.5 and ri = 0.2 the
// size is 2 x 0.3 = 0.6. A missing key gives 0.
double Global3DEntity::getManipulatorSize()
{
    bool prefixed = false;
    double a = 0.0, b = 0.0;
    switch (getObjectCode()) {
    case 101:
    case 111:
        if (getKeyReal("ro", a, prefixed) && getKeyReal("ri", b, prefixed))
            return 2.0 * (a - b);
        return 0.0;
    case 106:
    case 109:
        return 0.6;
    case 112:
        return getKeyReal("da1", a, prefixed) ? 2.0 * a : 0.0;
    default:
        return getKeyReal("da", a, prefixed) ? 2.0 * a : 0.0;
    }
}

// Joins the pairs in key order: ds = x and oc = 101 give "ds-x+oc-101". The map has to be filled
// beforehand, since an empty one stores an empty text.
void Global3DEntity::writeKeyValues()
{
    std::string text;
    for (const auto& [key, value] : keyStringCache) {
        // Keys may hold signs too (they come from escaped text): escape both.
        text += escapeKeySigns(key);
        text += '-';
        text += escapeKeySigns(value);
        text += '+';
    }
    // Drops the '+' after the last pair; pop_back on an empty string is undefined, hence the test.
    if (!text.empty())
        text.pop_back();
    ATTRIB_KEY_STRING* ks = findKeyStringAttrib(body);
    if (ks == nullptr)
        return;
    if (text.size() > static_cast<std::size_t>(ATTRIB_KEY_STRING::maxText)) {
        // Cutting would leave a broken last pair: keep the stored text.
        runLog << "Global3DEntity::writeKeyValues ==> key string of " << text.size()
               << " characters is too long; not written" << std::endl;
        return;
    }
    api_key_string_set_text(text.c_str(), ks);
}

// Object code 99 returns true at once and leaves map and strings as passed in. Otherwise the
// result tells whether an "m_" key of this object went into the map; the parent's call does not
// affect it.
bool Global3DEntity::getProperties(AttributeMap& map, std::string& objectName, std::string& description)
{
    int oc = 0;
    bool prefixed = false;
    if (getKeyInt("oc", oc, prefixed) && oc == 99)
        return true;
    map.clear();
    objectName = getName() ? getName() : "";
    description.clear();
    getKeyString("ds", description, prefixed);
    bool any = false;
    for (const auto& [key, value] : keyStringCache) {
        if (key.find("m_") != std::string::npos) {
            if (map.emplace(key, value).second)
                any = true;
        }
    }
    if (parentEntity) {
        // The parent's name and description go into scratch strings, so they cannot replace those
        // of this object.
        std::string scratchName, scratchDescription;
        parentEntity->getProperties(map, scratchName, scratchDescription);
    }
    return any;
}

void Global3DEntity::setKeyStringText(const char* text)
{
    if (body == nullptr)
        return;
    runSolidApi(
        [&](outcome&) {
            // Changes the attribute in place or makes a new one. An ACIS attribute attaches itself
            // to the owner given to its constructor, so no pointer is kept here.
            if (ATTRIB_KEY_STRING* ks = findKeyStringAttrib(body))
                ks->setText(text ? text : "");
            else
                ACIS_NEW ATTRIB_KEY_STRING(body, text ? text : "", nullptr);
        },
        ApiLocation{"src\\Objects\\global3DEntity", __LINE__});
    // The cache answers from the text it was filled with: read the new one afresh.
    keyStringCache.clear();
    // Comes after the clear, so that a key looked up on the way is parsed from the new text.
    updateConnectorSizes();
}
