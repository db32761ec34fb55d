// A catalogue component as the user sees it: the HTML information text and
// the Object Info rows of its catalogue entry, laid out by its object code.

#include "PipeObject.h"
#include "StandardComponent.h"

#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/primitives/PrimitivePrintouts.h"
#include "modeller/shell/ObjectInfoText.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"

#include "kernel/Topology.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// The look-up's result and its prefixed flag are dropped; the value starts out empty, and callers
// work with the text alone.
std::string keyText(Global3DEntity& object, const char* key)
{
    std::string value;
    bool prefixed = false;
    object.getKeyString(key, value, prefixed);
    return value;
}

// Commas inside a value would split the Object Info row.
std::string escapeCommas(const std::string& text)
{
    // A value "10,5" comes out with a backslash before the comma; all other characters,
    // backslashes included, pass unchanged.
    std::string out;
    for (char c : text) {
        if (c == ',')
            out += '\\';
        out += c;
    }
    return out;
}

std::string threeDecimals(double v)
{
    // 12.3456 becomes "12.346". The buffer size is passed on, so an extremely large number is cut
    // short and cannot overrun it.
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

}  // namespace

std::string StandardComponent::informationText(bool show)
{
    std::string text;
    // Without a body carrying a key string there is no catalogue entry to lay out, and the text
    // stays empty.
    if (body != nullptr && findKeyStringAttrib(body) != nullptr) {
        parseKeyValues();
        const int oc = code();
        const std::string st = keyText(*this, "st"), ds = keyText(*this, "ds"), sz = keyText(*this, "sz");
        const std::string cl = keyText(*this, "cl"), cn = keyText(*this, "cn"), rt = keyText(*this, "rt");
        const std::string d1 = keyText(*this, "d1"), d2 = keyText(*this, "d2"), d3 = keyText(*this, "d3");
        text = "<p align=\"center\"><b>Standard Library Component</b><br>";
        text += "<b>Standard: </b>" + st + "</b><br>";
        text += "<b>Description: </b>" + ds + "</b><br>";
        text += "<b>Size: </b>" + sz + "</b><br>";
        // Label and coordinates hang on the same optional: with a transform the start point is
        // given as a world position, without one as a relative position. The pointer handed to
        // runEndPoint refers into T, which therefore has to outlive the call.
        const std::optional<SPAtransf> T = printingTransform(*this);
        const Vector s = runEndPoint(0, T ? &*T : nullptr);
        const std::string position = std::string(T ? "<b>World Position: </b>" : "<b>Relative Position: </b>") +
                                     threeDecimals(s.x) + ", " + threeDecimals(s.y) + ", " + threeDecimals(s.z) +
                                     "<br>";
        const std::string item = "<b>Item: </b>" + cl + "/" + cn + "<br>";
        const std::string rating = "<b>Rating: </b>" + rt + "</b><br>";
        // The heading, standard, description and size are already in the text, so the object code
        // only decides what follows: which item line, whether a rating, and which of d1 to d3.
        // Codes 107, 110 and 111, which csvPrintout lays out, have no case here and end with the
        // size.
        switch (oc) {
        case 99:
        case 105:
            text += "<b>Item: </b>" + cn + "<br>" + "<br>" + position + "</p>";
            break;
        case 100:
        case 102:
        case 106:
        case 108:
            text += item + "<br>" + rating + "<br>" + position + "</p>";
            break;
        case 101:
            text += "<b>Item: </b>" + cn + "<br>" + "<br>" + "Centre Radius: " + d1 + "<br>" + "<br>" + position +
                    "</p>";
            break;
        case 103:
            text += item + "<br>" + rating + "<br>" + "D1: " + d1 + "  D2:" + d2 + "<br>" + "<br>" + position + "</p>";
            break;
        case 104:
            text += item + "D1: " + d1 + "  D2:" + d2 + "  D3:" + d3 + "<br>" + "<br>" + position + "</p>";
            break;
        default:
            break;
        }
    }
    // The box opens whenever it is asked for, even if the component has no entry and the text is
    // empty.
    if (show)
        showMessage(text.c_str(), 1);
    return text;
}

// Turns the integer flag into a bool and drops the text; the result is 1 whatever was found.
int StandardComponent::getInformation(int show)
{
    informationText(show != 0);
    return 1;
}

std::string StandardComponent::csvPrintout(bool show)
{
    // The row is built from groups of three comma-separated fields: a label, a number and a value.
    // A group with a blank label serves as a spacer, so a new entry must bring all three fields or
    // the ones after it shift.
    std::string text;
    if (ThreeDEntity* parent = getParentEntity())
        text += std::string("Branch,130,") + (parent->getName() ? parent->getName() : "") + ",";
    text += " ,130, ,";
    if (body != nullptr && findKeyStringAttrib(body) != nullptr) {
        parseKeyValues();
        const int oc = code();
        const std::string st = escapeCommas(keyText(*this, "st")), ds = escapeCommas(keyText(*this, "ds"));
        const std::string cn = escapeCommas(keyText(*this, "cn"));
        const std::string sz = keyText(*this, "sz"), cl = keyText(*this, "cl"), rt = keyText(*this, "rt");
        text += "Object Pointer,135," + objectPointerText(this) + ",";
        text += "Component,130,Standard Library,";
        text += "Standard,130," + st + ",";
        text += "Description,130," + ds + ",";
        // size, item and gap end with a comma and can be chained; rating and tail do not, so they
        // close the case's part. The position entries below then begin with the comma that is
        // still due.
        const std::string size = "Size,131," + sz + ",";
        const std::string item = "Item,130," + cl + "/" + cn + ",";
        const std::string gap = " ,130, ,";
        const std::string rating = "Rating,131," + rt;
        const std::string tail = " ,130, ";
        // The label brings its own comma: dn("D1,", "d1") with the value 88.9 gives
        // "D1,131,88.9,".
        auto dn = [&](const char* label, const char* key) {
            return std::string(label) + "131," + keyText(*this, key) + ",";
        };
        // (label, connector type, subtype) of the position entries.
        std::vector<std::pair<const char*, std::pair<int, int>>> entries;
        switch (oc) {
        case 99:
            text += "Size,131," + sz;
            break;
        case 100:
            text += size + item + gap + rating;
            // A blank flange has no connector (0, 0), so its start point is left out instead of
            // being listed with a made-up position.
            if (getConnector(0, 0) != nullptr)
                entries.push_back({"Start Point", {0, 0}});
            entries.push_back({"End Point", {2, 0}});
            break;
        case 101:
        case 111: {
            double ri = 0.0, ro = 0.0;
            bool prefixed = false;
            // The bend radius is the mean of the inner and outer radius: ri 100 and ro 200 give
            // 150. Both start at 0 because the results of the look-ups are not tested.
            getKeyReal("ri", ri, prefixed);
            getKeyReal("ro", ro, prefixed);
            text += size + "Item,130,/" + cn + "," + gap + "Bend Radius,131," +
                    std::string(filterUnits((ri + ro) / 2.0, true)) + "," + tail;
            entries = {{"Start Point", {0, 0}}, {"End Point", {0, 1}}};
            break;
        }
        case 102:
            text += size + item + gap + rating;
            entries = {{"Start Point", {2, 0}}, {"End Point", {2, 1}}};
            break;
        case 103:
            text += size + item + gap + dn("D1,", "d1") + dn("D2,", "d2") + tail;
            entries = {{"Start Point", {0, 0}}, {"End Point", {0, 1}}};
            break;
        case 104:
            text += size + item + gap + dn("D1,", "d1") + dn("D2,", "d2") + dn("D3,", "d3") + tail;
            entries = {{"Start Point", {0, 0}}, {"End Point", {0, 1}}, {"Tee Point", {0, 2}}};
            break;
        case 105:
            text += size + "Item,130," + cl + "/" + cn;
            entries = {{"Start Point", {0, 0}}};
            break;
        case 106:
            text += size + item + gap + rating;
            entries = {{"Connect Point", {3, 0}}};
            break;
        case 107:
            // The size comes from d1 for this code, not from sz as in the other cases.
            text += "Size,131," + keyText(*this, "d1") + "," + "Item,130," + cl + "/" + cn;
            entries = {{"Start Point", {0, 0}}, {"End Point", {0, 1}}};
            break;
        case 108:
            text += size + item + gap + rating + ", ,130, ";
            entries = {{"Connect Point", {2, 0}}};
            break;
        case 110:
            text += "Size,131," + sz;
            entries = {{"Start Point", {0, 0}}, {"End Point", {4, 0}}};
            break;
        default:
            break;
        }
        // Codes without position entries skip the spacer as well, so their row goes straight on to
        // the connectors.
        if (!entries.empty()) {
            text += ", ,130, ";
            for (const auto& [label, ids] : entries) {
                Vector p;
                // When the connector is not found the point is set back to zero, whatever the call
                // left in it, so the entry is still written and the row keeps its number of
                // fields.
                if (!getConnectorPositionByIds(p, ids.first, ids.second))
                    p = Vector();
                text += formatObjectPosition(*this, p, label, kPositionWorld | kPositionCsv);
            }
        }
    }
    // Reached by every component, also one without a catalogue entry; its row then has just the
    // optional branch group, the spacer and what writeConnectorsCsv adds before the closing comma.
    writeConnectorsCsv(text);
    text += ",";
    showObjectInfoText(text, show);
    return text;
}

// Same shape as getInformation: the flag becomes a bool, the text is dropped and the result is 1.
int StandardComponent::getCsvPrintout(int show)
{
    csvPrintout(show != 0);
    return 1;
}
