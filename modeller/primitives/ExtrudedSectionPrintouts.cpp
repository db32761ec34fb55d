// What a steel section tells about itself: its information text, its rows
// of the components browser's Object Info page, and its STEP member.

#include "ExtrudedSection.h"

#include "PrimitivePrintouts.h"

#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/entities/StepExport.h"
#include "modeller/export/SectionWriters.h"
#include "modeller/shell/ObjectInfoText.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/model/ModelDocument.h"

#include "core/RelativeTransform.h"

#include <cstdio>
#include <iostream>

namespace {

// A row is label, code and value, each followed by a comma, so rows can be appended one after
// another; this one has a blank label and value.
const std::string spacerRow = " ,130, ,";

// Both STEP functions ask this first, so a kind added here is registered and exported alike.
bool isStepKind(int kind) { return kind == ArIBEAM || kind == ArSQUARE_SECTION || (kind >= 31 && kind <= 35); }

}  // namespace

// Builds the text from the box in the body's own frame and from the end points carried by the
// printing transform. The text is returned whether or not it is shown.
std::string ExtrudedSection::informationText(bool show)
{
    const char* key = getKeyStringText();
    const std::string p = key ? key : "<default beam>";
    Vector max, min;
    getBodyFrameBox(max, min);
    // A maximum below the minimum in x marks a box without extent; width and height are then both
    // 0 instead of the size of an inverted box.
    const double width = max.x < min.x ? 0.0 : std::fabs(max.x - min.x);
    const double height = max.x < min.x ? 0.0 : std::fabs(max.z - min.z);
    const std::optional<SPAtransf> T = printingTransform(*this);
    // Points into T, so T has to stay in scope for as long as t is used; null means no transform
    // is applied.
    const SPAtransf* t = T ? &*T : nullptr;
    Vector n, S, E;
    getSideNormal(n, t);
    getStartPoint(S, t);
    getEndPoint(E, t);
    const double len = vectorLength(E - S);
    // Coinciding ends would divide by zero, so the zero difference itself is passed on as the
    // direction.
    const Vector dir = len > 0 ? (E - S) / len : E - S;
    const std::string u = lengthUnitName();
    const std::string start = formatObjectPosition(*this, S, "", kPositionWorld | kPositionHtml);
    const std::string end = formatObjectPosition(*this, E, "", kPositionWorld | kPositionHtml);
    const std::string length = filterUnits(len, true);
    const std::string heightText = filterUnits(height, true);
    const std::string widthText = filterUnits(width, true);
    // Whole at any length of name or key text.
    std::string text = informationEntry(11, getName() ? getName() : "", p.c_str(), dir.x, dir.y, dir.z, n.x, n.y,
                                        n.z, start.c_str(), u.c_str(), end.c_str(), u.c_str(), length.c_str(),
                                        heightText.c_str(), widthText.c_str());
    if (getHasTransform())
        text += "<br><br>This object has a transform.";
    text += informationFrameSentence();
    if (show)
        showMessage(text.c_str(), 1);
    return text;
}

// The result is 1 whatever the text says, and the text itself is dropped.
int ExtrudedSection::getInformation(int show)
{
    informationText(show != 0);
    return 1;
}

// Appends the catalogue rows to out and leaves the "oc" key's value in code. Each piece ends in a
// comma, so the caller can go on appending.
void ExtrudedSection::writeCatalogueCsv(int& code, std::string& out)
{
    Vector c0, c1;
    getConnectorPositionByIds(c0, kEndGroup, 0);
    getConnectorPositionByIds(c1, kEndGroup, 1);
    const std::string centreline = formatObjectPosition(*this, c0, "Centreline Start", kPositionWorld | kPositionCsv) +
                                   formatObjectPosition(*this, c1, "Centreline End", kPositionWorld | kPositionCsv);
    bool prefixed = false;
    bool haveCode = getKeyInt("oc", code, prefixed);
    std::string ds, sz, st, cn;
    getKeyString("ds", ds, prefixed);
    getKeyString("sz", sz, prefixed);
    getKeyString("st", st, prefixed);
    getKeyString("cn", cn, prefixed);
    out += "Component,130,Standard Library,Standard,130," + st + ",Description,130," + ds + ",";
    // Only codes 200 to 209 get the size, item and centreline rows: 204 writes them, 210 stops
    // after the description. Without an "oc" key they are left out too, whatever code holds.
    if (haveCode && code >= 200 && code <= 209)
        out += "Size,131," + sz + ",Item,130,/" + cn + ", ,130, " + centreline + ",";
}

// Joins the rows in a fixed order: parent structure, catalogue data, name, length, profile
// dimensions, direction. The parent rows are missing when the section has no parent entity.
std::string ExtrudedSection::csvPrintout(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    const SPAtransf* t = T ? &*T : nullptr;
    Vector S, E;
    getStartPoint(S, t);
    getEndPoint(E, t);
    const double len = vectorLength(E - S);
    const Vector dir = unitVector(E - S);
    std::string text;
    if (ThreeDEntity* parent = getParentEntity())
        text += std::string("Structure,130,") + (parent->getName() ? parent->getName() : "") + "," + spacerRow;
    int code = 0;
    writeCatalogueCsv(code, text);
    text += spacerRow;
    text += std::string("Name,130,") + (getName() ? getName() : "") + ",";
    text += "Length,131," + std::string(filterUnits(len, true)) + ",";
    // The labels carry their own comma, so key "h" gives "Height,", then "131," and the value.
    static const std::pair<const char*, const char*> rows[] = {
        {"h", "Height,"}, {"w", "Width,"}, {"wb", "Web,"}, {"fg", "Flange,"}};
    for (const auto& [key, label] : rows) {
        double value = 0.0;
        bool prefixed = false;
        // A dimension whose key cannot be read gets no row, so profiles without a web or flange
        // simply have fewer rows.
        if (getKeyReal(key, value, prefixed))
            text += std::string(label) + "131," + filterUnits(value, true) + ",";
    }
    text += " ,130, " + formatObjectPosition(*this, dir, "Direction", kPositionCsv) + ",";
    showObjectInfoText(text, show);
    return text;
}

int ExtrudedSection::getCsvPrintout(int show)
{
    csvPrintout(show != 0);
    return 1;
}

// Adds the section's "sz" text to the table of STEP equivalents, the same table and key text that
// exportStep looks the profile name up with. False for a kind that has no STEP member, or when the
// add does not return 1.
bool ExtrudedSection::registerStepProfile()
{
    std::cout << "Creating STP" << std::endl;
    if (!isStepKind(getType()))
        return false;
    std::string size;
    bool prefixed = false;
    getKeyString("sz", size, prefixed);
    return SectionStandardXml::add(stepEquivalents(), size) == 1;
}

// Places the member by the section's connectors, carried into the coordinates of the document's
// root node. It returns 1 for a kind that is not exported as well, so the result does not tell
// whether a member was written.
int ExtrudedSection::exportStep()
{
    std::cout << "Creating STP" << std::endl;
    if (!isStepKind(getType()))
        return 1;
    Vector P0, P1;
    // The ends are told apart by connector subtype, 0 for the start and 1 for the end, so the
    // order of the list does not matter.
    for (ATTRIB_CONNECT* c : connectorList()) {
        const SPAposition p = c->getPosition();
        if (connectorSubtypeOf(c) == 0)
            P0 = Vector(p.x(), p.y(), p.z());
        else if (connectorSubtypeOf(c) == 1)
            P1 = Vector(p.x(), p.y(), p.z());
    }
    const ModelDocument* document = hostDocument(getHostNode());
    const SPAtransf M = getTransfFromToNode(this, document ? document->getRootNode() : nullptr, true);
    Vector origin = transformPosition(SPAposition(P0.x, P0.y, P0.z), M);
    Vector start, end;
    const double L = getProfileAxis(start, end, nullptr);
    std::string size;
    bool prefixed = false;
    getKeyString("sz", size, prefixed);
    const std::string profile = SectionStandardXml::lookup(stepEquivalents(), size);
    Vector S, E;
    getStartPoint(S, &M);
    getEndPoint(E, &M);
    Vector axis = unitVector(E - S);
    Vector ref(0, 0, -1);
    // An angle is placed from its other end: the origin moves to connector 1, and both directions
    // turn round with it. An axis of (0, 1, 0) becomes (0, -1, 0) while the reference goes from
    // (0, 0, -1) to (0, 0, 1).
    if (getType() == ArANGLE) {
        origin = transformPosition(SPAposition(P1.x, P1.y, P1.z), M);
        ref = Vector(0, 0, 1);
        axis = -axis;
    }
    // Transformed as a vector, not a position, so the translation in M does not enter; the result
    // is brought back to unit length afterwards.
    const SPAvector r = SPAvector(ref.x, ref.y, ref.z) * M;
    ref = unitVector(Vector(r.x(), r.y(), r.z()));
    StepMember member;
    // The member's axis takes the turned z direction, and its reference direction takes the line
    // from start to end.
    member.axis = ref;
    member.referenceDirection = axis;
    member.location = origin;
    member.profileName = profile;
    member.length = L;
    member.memberName = profile;
    member.units = currentIOUnits();
    stepWriter().writeMember(member);
    return 1;
}
