/*
 * Maps numeric type codes and free-text type names to the program's component categories, and
 * categories back to words for display. Names are matched in steps: the whole word "all", then the
 * first table word found anywhere in the name, then the round and square sections. Whatever
 * matches nothing becomes ArUNKNOWN.
 */
#include "ComponentCategory.h"

#include "core/PathFunctions.h"
#include "modeller/entities/EntityTypes.h"

#include <cctype>
#include <string_view>

namespace {

struct CategoryWord {
    std::string_view word;
    int category;
};

// The order decides between words that overlap.
constexpr CategoryWord categoryWords[] = {
    {"pipe", ArPIPE},
    {"flange", ArFLANGE},
    {"elbow", ArELBOW},
    {"valve", ArVALVE},
    {"reducer", ArREDUCER},
    {"actuator", ArACTUATOR},
    {"bend", ArCATALOGUE_BEND},
    {"dished", ArDISHED_END},
    {"end", ArDISHED_END},
    {"nozzle", ArNOZZLE},
    {"equipment", ArEQUIPMENT},
    {"olet", ArOLET},
    {"unclassified", ArUNCLASSIFIED},
    {"spacer", ArSPACER},
    {"gasket", ArGASKET},
    {"sphere", ArSPHERE},
    {"angle", ArANGLE},
    {"channel", ArCHANNEL},
    {"beam", ArUNIVERSAL_BEAM},
    {"column", ArUNIVERSAL_COLUMN},
    {"tee", ArTEE},
    {"s_section", ArUNIVERSAL_BEAM},
    {"h_section", ArUNIVERSAL_BEAM},
    {"w_section", ArUNIVERSAL_COLUMN},
};

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The second argument of substr is a length, hence the + 1: for "  all " first is 2 and the last
// letter is at 4, giving 3 characters. Text of blanks only gives an empty string.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// Codes 203 and 209 share one category, so a category cannot be turned back into a single code.
int categoryFromTypeCode(int typeCode)
{
    switch (typeCode) {
    case 99: return ArUNCLASSIFIED;
    case 100: return ArFLANGE;
    case 101: return ArELBOW;
    case 102: return ArVALVE;
    case 103: return ArREDUCER;
    case 104: return ArTEE;
    case 105: return ArDISHED_END;
    case 106: return ArACTUATOR;
    case 107: return ArPIPE;
    case 108: return ArNOZZLE;
    case 109: return ArEQUIPMENT;
    case 110: return ArOLET;
    case 111: return ArCATALOGUE_BEND;
    case 112: return ArSPACER;
    case 113: return ArGASKET;
    case 200: return ArUNIVERSAL_BEAM;
    case 201: return ArUNIVERSAL_COLUMN;
    case 202: return ArCHANNEL;
    case 203:
    case 209: return ArSQUARE_SECTION;
    case 204: return ArROUND_SECTION;
    case 207: return ArANGLE;
    default: return ArUNKNOWN;
    }
}

int componentTypeFromName(const std::string& typeName)
{
    // A file name stands for its last part only.
    const std::string name = lowerCase(typeName.find('.') != std::string::npos ? pathFileName(typeName) : typeName);
    // "All" is the any-category entry of the category lists. Found inside a
    // longer name it would file a ball valve or a wall bracket under every
    // category at once, so only the whole name counts.
    if (trimmed(name) == "all")
        return 0;
    // The first hit wins, so table order matters. "bend" contains "end" and must come before it,
    // or bends would become dished ends; "steel beam" contains "tee" but is a beam because "beam"
    // is tried earlier.
    for (const CategoryWord& entry : categoryWords) {
        if (name.find(entry.word) != std::string::npos)
            return entry.category;
    }
    // Reached only when no table word matched, so "s_section", "h_section" and "w_section" are
    // already settled. "Round section" and "section, round" both pass, as the two words are sought
    // separately.
    const bool section = name.find("section") != std::string::npos;
    if (section && name.find("round") != std::string::npos)
        return ArROUND_SECTION;
    if (section && name.find("square") != std::string::npos)
        return ArSQUARE_SECTION;
    return ArUNKNOWN;
}

std::string categoryName(int category)
{
    return arTypeCategoryWord(category);
}

// Differs from categoryName for dished ends, ArTBEAM and the unknown category, whose internal word
// is not shown; other categories pass through unchanged.
std::string componentCategoryDisplayName(int category)
{
    if (category == ArDISHED_END)
        return "End Cap";
    if (category == ArTBEAM)
        return "Unknown";
    const std::string word = arTypeCategoryWord(category);
    return word == "ArUNKNOWN" ? std::string("Unknown") : word;
}
