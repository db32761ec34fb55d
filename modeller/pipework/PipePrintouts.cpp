// A pipe as the user sees it: its information text and its rows of the
// components browser's Object Info page, in the frame the options ask for.
// A catalogue pipe (one with a key string) prints its catalogue entry.

#include "PipeObject.h"

#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/primitives/BodyGeometry.h"
#include "modeller/primitives/PrimitivePrintouts.h"
#include "modeller/shell/BrowserServices.h"
#include "modeller/shell/ObjectInfoText.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"

#include "kernel/Topology.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>

namespace {

// Catalogue texts keep their commas escaped in the key string.
std::string unescapeCommas(const std::string& text)
{
    // Removes a backslash only where a comma follows it directly, so "a\,b" becomes "a,b" while
    // other backslashes, one at the very end included, stay in the text.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ',')
            continue;
        out += text[i];
    }
    return out;
}

std::string keyText(Global3DEntity& object, const char* key)
{
    std::string value;
    bool prefixed = false;
    object.getKeyString(key, value, prefixed);
    return value;
}

// A length with its unit, copied out of the filter's shared buffer (two
// lengths of one text must not share it).
std::string lengthText(double metres) { return filterUnits(metres, true); }

// Both ends in the printout frame (through the object's world transform
// when printouts are in world coordinates, else through its own).
void printoutEnds(PipeObject& pipe, Vector& s, Vector& e)
{
    // Without a printing transform the pointer stays null, and getStartPoint and getEndPoint then
    // fall back to the body's own transform. The pointer refers to the local T, so it must not
    // outlive this function.
    const std::optional<SPAtransf> T = printingTransform(pipe);
    const SPAtransf* t = T ? &*T : nullptr;
    pipe.getStartPoint(s, t);
    pipe.getEndPoint(e, t);
}

}  // namespace

std::string objectPointerText(const void* object)
{
    // The Object Info rows find the object by this address while it lives.
    registerLiveObject(object);
    // Room for "0x", two hexadecimal digits for each byte of the address and the closing zero: 2 +
    // 16 + 1 = 19 characters with 8-byte pointers.
    char text[2 + 2 * sizeof(std::uintptr_t) + 1];
    std::snprintf(text, sizeof text, "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(object));
    return text;
}

bool PipeObject::hasCatalogueEntry() const { return body != nullptr && findKeyStringAttrib(body) != nullptr; }

std::string PipeObject::informationText(bool show)
{
    Vector s, e;
    printoutEnds(*this, s, e);
    // A pipe of zero length has no direction to normalise, so it prints the zero vector. The
    // direction comes from the transformed ends and therefore follows the printout frame.
    const Vector d = vectorLength(e - s) > 0.0 ? unitVector(e - s) : Vector();
    const int flags = kPositionWorld | kPositionHtml;
    const std::string diameter = lengthText(2.0 * getRadius());
    const std::string length = lengthText(vectorLength(e - s));
    const std::string start = formatObjectPosition(*this, s, "", flags);
    const std::string end = formatObjectPosition(*this, e, "", flags);
    const std::string unit = lengthUnitName();
    // The arguments fill the entry by position: name, diameter, length, the three direction
    // components, then start and end, each followed by the unit. The texts are held in named
    // strings because only their character pointers are passed on.
    std::string text = informationEntry(3, getName() ? getName() : "", diameter.c_str(), length.c_str(), d.x, d.y,
                                        d.z, start.c_str(), unit.c_str(), end.c_str(), unit.c_str());
    if (getHasTransform())
        text += "<br><br>This object has a transform.";
    text += informationFrameSentence();
    if (show)
        showMessage(text.c_str(), 1);
    return text;
}

int PipeObject::getInformation(int show)
{
    informationText(show != 0);
    return 1;
}

// Appends to out rather than replacing it, so csvPrintout can place its own rows before and after.
// A row is a caption, a number and a value, separated by commas.
int PipeObject::writeCatalogueCsvRows(std::string& out)
{
    if (!hasCatalogueEntry())
        return 0;
    // The key string is parsed before the single keys are read below.
    parseKeyValues();
    int code = 0;
    bool prefixed = false;
    getKeyInt("oc", code, prefixed);
    const std::string ds = unescapeCommas(keyText(*this, "ds"));
    const std::string st = unescapeCommas(keyText(*this, "st"));
    const std::string cn = unescapeCommas(keyText(*this, "cn"));
    out += "Component,130,Standard Library,";
    out += "Standard,130," + st + ",";
    out += "Description,130," + ds + ",";
    out += "Size,131," + keyText(*this, "sz") + ",";
    out += "Item,130," + keyText(*this, "cl") + "/" + cn + ",";
    // This blank row has no closing comma because a position text follows directly. Such texts are
    // appended without a separator throughout, so an extra comma here would shift the later
    // triples.
    out += " ,130, ";
    Vector s, e;
    printoutEnds(*this, s, e);
    out += formatObjectPosition(*this, s, "Centreline Start", kPositionCsv | kPositionWorld);
    out += formatObjectPosition(*this, e, "Centreline End", kPositionCsv | kPositionWorld);
    out += ",";
    return code;
}

// Builds one of two layouts, catalogue or plain cylinder, then adds the connector rows to either.
// The text goes to showObjectInfoText whatever show says, and is also returned.
std::string PipeObject::csvPrintout(bool show)
{
    Vector s, e;
    printoutEnds(*this, s, e);
    const Vector d = vectorLength(e - s) > 0.0 ? unitVector(e - s) : Vector();
    const std::string name = getName() ? getName() : "";
    std::string text;
    if (hasCatalogueEntry()) {
        // Writing the pointer also registers this pipe as a live object, so building the catalogue
        // printout has an effect beyond the text.
        text += "Object Pointer,135," + objectPointerText(this) + ",";
        if (ThreeDEntity* parent = getParentEntity()) {
            text += std::string("Branch,130,") + (parent->getName() ? parent->getName() : "") + ",";
            text += " ,130, ,";
        }
        writeCatalogueCsvRows(text);
        text += " ,130, ,";
        text += "Name,130," + name + ",";
        text += std::string("Length,131,") + lengthText(vectorLength(e - s)) + ",";
        double da = 0.0;
        bool prefixed = false;
        // The diameter row shows the catalogue's own "da" value and is left out when the key
        // cannot be read, whereas the plain layout prints twice getRadius.
        if (getKeyReal("da", da, prefixed))
            text += std::string("Diameter,131,") + lengthText(da) + ",";
        const double insulation = getInsulationThickness();
        if (insulation > 0.0)
            text += std::string("Insulation Thickness,131,") + lengthText(insulation) + ",";
        text += " ,130, ";
        // The direction is passed without kPositionWorld, which the start and end positions do
        // carry.
        text += formatObjectPosition(*this, d, "Direction", kPositionCsv);
    } else {
        const int rows = kPositionWorld | kPositionCsv;
        text += "Name,130," + name + ",Type,130,CYLINDER" + ",Diameter,131," +
                lengthText(2.0 * getRadius()) + ",Length,131," +
                lengthText(vectorLength(e - s)) +
                formatObjectPosition(*this, d, "Direction", kPositionCsv) +
                formatObjectPosition(*this, s, "Start", rows) + formatObjectPosition(*this, e, "End", rows) +
                csvClosingRows(getHasTransform());
    }
    writeConnectorsCsv(text);
    text += ",";
    showObjectInfoText(text, show);
    return text;
}

int PipeObject::getCsvPrintout(int show)
{
    csvPrintout(show != 0);
    return 1;
}
