/*
 * Turns a group's attribute map into one line of text and back, keeps that text in a key string
 * attribute on the group's node, and derives other data from the map. Storing composes the text
 * and writes it inside a kernel call; reading finds the attribute, parses its text and fills in a
 * missing name. The PDS functions share one static block of text: initialiseGroupAttributes
 * rebuilds it, and the two accessors hand out whatever the last rebuild left, so it has to run for
 * a group before that group's records are written.
 */
#include "GroupAttributes.h"

#include "GenericGroupObjectL.h"

#include "modeller/shell/ObjectInfoText.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"

#include "core/TextFunctions.h"

#include <algorithm>

namespace {

constexpr const char* sourcePath = "src\\Objects\\genericGroupObject";

// A field's text in the stored form. Commas are escaped; a run of
// backslashes is doubled only where it would stand before a comma (an
// escaped comma or the field's closing separator), so other backslashes
// (paths) are stored as they are, as older texts had them.
void appendField(std::string& out, const std::string& field)
{
    std::size_t i = 0;
    while (i < field.size()) {
        if (field[i] == '\\') {
            std::size_t j = i;
            while (j < field.size() && field[j] == '\\')
                ++j;
            const bool beforeComma = j == field.size() || field[j] == ',';
            out.append((j - i) * (beforeComma ? 2 : 1), '\\');
            i = j;
        } else {
            // A backslash run before this comma is already doubled, so the escaping backslash
            // makes the total odd, which is what the parser looks for: a\,b is stored as a\\\,b.
            if (field[i] == ',')
                out += '\\';
            out += field[i++];
        }
    }
    out += ',';
}

// The block is a function-local static, built on first use and shared by the whole program. It
// belongs to no particular group; a rebuild replaces its content for everyone who reads it.
std::string& pdsBlock()
{
    static std::string block;
    return block;
}

std::string attributeOf(ThreeDEntity& group, const char* key) { return group.getAttribute(key); }

}  // namespace

std::string composeGroupAttributeText(const AttributeMap& map)
{
    std::string text;
    for (const auto& [key, value] : map) {
        appendField(text, key);
        appendField(text, value);
    }
    return text;
}

// Undoes composeGroupAttributeText. Composed text ends with a separator, so "A,1,B,2," splits into
// A, 1, B, 2 and an empty fifth field, which finds no partner. Empty text gives a single empty
// field and therefore an empty map.
AttributeMap parseGroupAttributeText(const std::string& text)
{
    // Fields end at a comma not escaped: a run of backslashes before a comma
    // stands for half as many backslashes, and an odd one left over escapes
    // the comma. Backslashes elsewhere are plain characters.
    std::vector<std::string> fields(1);
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\\') {
            std::size_t j = i;
            while (j < text.size() && text[j] == '\\')
                ++j;
            const std::size_t run = j - i;
            // Three backslashes before a comma give one backslash and a literal comma, and j moves
            // past that comma. Two give one backslash and leave the comma, which the next turn of
            // the loop takes as a separator.
            if (j < text.size() && text[j] == ',') {
                fields.back().append(run / 2, '\\');
                if (run % 2 == 1) {
                    fields.back() += ',';
                    ++j;
                }
            } else {
                // No comma follows this run, so the writer did not double it, and halving it here
                // would damage paths.
                fields.back().append(run, '\\');
            }
            i = j;
        } else if (text[i] == ',') {
            fields.emplace_back();
            ++i;
        } else {
            fields.back() += text[i++];
        }
    }
    AttributeMap map;
    // The bound tests the index of the value, not of the key, so a pair is read only when both
    // halves exist.
    for (std::size_t k = 0; 2 * k + 1 < fields.size(); ++k)
        map.emplace(fields[2 * k], fields[2 * k + 1]);
    return map;
}

bool storeGroupAttributes(GenericGroupObjectL& group, const AttributeMap& map)
{
    GroupNode* node = group.getGroupEntity();
    if (node == nullptr)
        return false;
    const std::string text = composeGroupAttributeText(map);
    // The length is tested on the escaped text, since that is what gets stored, and before any
    // kernel call, so a refusal leaves the model untouched. A text of exactly maxText characters
    // still passes.
    if (text.size() > static_cast<std::size_t>(ATTRIB_KEY_STRING::maxText)) {
        // Cutting would lose the last entries and leave a broken pair.
        entityMessage("The group's attributes are too long to be stored; they were not changed.", 0);
        return false;
    }
    const outcome r = runSolidApi(
        [&](outcome&) {
            // An existing key string is rewritten in place; a new one is created, with the node as
            // its owner, only when none is found. That keeps repeated stores from piling up
            // attributes on the node.
            if (ATTRIB_KEY_STRING* ks = findKeyStringAttrib(node))
                api_key_string_set_text(text.c_str(), ks);
            else
                ACIS_NEW ATTRIB_KEY_STRING(node, text.c_str(), nullptr);
        },
        ApiLocation{sourcePath, __LINE__});
    return r.ok();
}

AttributeMap readGroupAttributes(GenericGroupObjectL& group)
{
    AttributeMap map;
    if (GroupNode* node = group.getGroupEntity())
        if (ATTRIB_KEY_STRING* ks = findKeyStringAttrib(node))
            map = parseGroupAttributeText(ks->getText());
    // A stored "Name" takes precedence over the group's current name, even when the stored value
    // is empty. A group without a node or key string yields a map holding just this entry, and a
    // null name is replaced by an empty string.
    if (map.find("Name") == map.end())
        map.emplace("Name", group.getName() ? group.getName() : "");
    return map;
}

bool groupHasPipeDiameter(ThreeDEntity& group)
{
    const AttributeMap map = group.getAttributeMap();
    return map.find("PipeD") != map.end();
}

bool addGroupRating(ThreeDEntity& group, AttributeMap& properties)
{
    const std::string rating = attributeOf(group, "Rating");
    if (!rating.empty() && rating != "Unspecified")
        properties.emplace("m_rt", rating);
    return true;
}

// The result acts as a yes/no flag held in a double, not as a measured thickness. The comparison
// is case sensitive, so "yes" gives 0.0.
double groupInsulationThickness(ThreeDEntity& group) { return attributeOf(group, "InsThick") == "Yes" ? 1.0 : 0.0; }

double groupGasketThickness(ThreeDEntity& group)
{
    const AttributeMap map = group.getAttributeMap();
    auto it = map.find("Gasket");
    if (it == map.end())
        return 0.0;
    // The cap applies after conversion: "0.2" stays 0.2, while "0.75" comes back as 0.5.
    return std::min(cLocaleStrtod(it->second.c_str()), 0.5);
}

void initialiseGroupAttributes(ThreeDEntity& group)
{
    // The base fills the table with its defaults when it is still empty.
    group.ThreeDEntity::initialiseAttributes();
    std::string& block = pdsBlock();
    // Without this the lines of the group handled before would stay in front of the new ones.
    block.clear();
    for (const auto& [key, value] : group.getAttributeMap()) {
        if (key == "InsThick") {
            ThreeDEntity::setPlantAttribute("InsulationThick", value);
            block += "2023 " + value + "\n";
        } else if (key == "InsulationSpec") {
            ThreeDEntity::setPlantAttribute("InsulationSpec", value);
            block += "2058 " + value + "\n";
        } else if (key == "Name") {
            ThreeDEntity::setPlantAttribute("LineNumber", value);
            block += "2053 " + value + "\n";
        } else if (key == "PipeD") {
            ThreeDEntity::setPlantAttribute("MainSize", value);
            // An unspecified size still goes to the plant attribute table but gets no line in the
            // block. "Unspecified" is singled out for this key alone; the other keys write
            // whatever value they hold.
            if (value != "Unspecified")
                block += "2040 " + value + "\n";
        } else if (key == "Serv") {
            ThreeDEntity::setPlantAttribute("Service", value);
            block += "2170 SERVICE\n2171 " + value + "\n";
        } else if (key == "Spec") {
            ThreeDEntity::setPlantAttribute(ThreeDEntity::pipingClassAttribute, value);
            block += "2050 " + value + "\n";
        }
    }
}

const std::string& pdsGroupAttributeBlock() { return pdsBlock(); }

void appendPdsGroupAttributes(std::string& text) { text += pdsBlock(); }

std::string groupCsvPrintout(GenericGroupObjectL& group, bool show, const std::string& positionRow)
{
    std::string text = groupHasPipeDiameter(group) ? "Pipework," : "Group,";
    text += "130, ,Name,130,";
    text += group.getName() ? group.getName() : "";
    // The position row stands between commas of its own, however it came.
    const std::size_t first = positionRow.find_first_not_of(',');
    if (first != std::string::npos)
        text += "," + positionRow.substr(first, positionRow.find_last_not_of(',') + 1 - first);
    const GlobalVariables* options = currentOptions();
    text += ", ,130,";
    // With no options object the label falls back to the local frame.
    text += options && options->ObjectInfoInWorldCoords != 0 ? "World Frame," : "Local Frame,";
    for (const auto& [key, value] : group.getAttributeMap())
        text += key + ",130," + value + ",";
    showObjectInfoText(text, show);
    return text;
}
