/*
 * Builds pipe bends from a sweep angle and two radii, and remakes the body of a stored bend from
 * its keys. makeCustomBend makes the torus first, attaches two connectors to it, wraps the body in
 * a StandardComponent and then writes the key string. remakeCustomBend needs "an", "ri" and "ro"
 * from such keys, so the names and units written by the one must match what the other reads.
 * Angles arrive in radians but are stored, and handed to the torus, in degrees.
 */
#include "ForgeModelBuild.h"

#include "ForgeComponent.h"
#include "ForgeConnector.h"
#include "ForgePrimitiveFamily.h"

#include "kernel/Topology.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"
#include "modeller/solids/KernelCalls.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <sstream>

namespace {

constexpr int catalogueBendCode = 111;
constexpr double degreesPerRadian = 180.0 / std::numbers::pi;

std::string printed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The pairs key+value joined by "-" in key order, "+" and "-" in the
// values escaped by a backslash.
std::string joinedKeyString(const std::map<std::string, std::string>& pairs)
{
    // Iterating the map gives key order, whatever order the pairs were filled in. With an = 90 and
    // cn = A-1 the text is an+90-cn+A\-1; unescaped, the dash in the value would look like a
    // separator.
    std::string text;
    for (const auto& [key, value] : pairs) {
        if (!text.empty())
            text += '-';
        text += key;
        text += '+';
        text += escapeCharacters(value, "+-", '\\');
    }
    return text;
}

// A stand-alone torus of the bend's radii and angle (degrees); null when
// none results.
BODY* torusBody(double radiusInternal, double radiusExternal, double angleDegrees)
{
    // The primitive ends with this call, but it does not own its body, so the body passes to the
    // caller.
    ForgeTorus torus(radiusInternal, radiusExternal, angleDegrees);
    return torus.makeBody();
}

} // namespace

std::string customBendName(const std::string& name, double bendRadius, double angleRadians)
{
    char suffix[64];
    // The cast drops the fraction instead of rounding: radius 152.4 and 0.5 rad (28.6479 degrees)
    // give "/152.4000/2864".
    std::snprintf(suffix, sizeof suffix, "/%.4f/%d", bendRadius,
                  static_cast<int>(angleRadians * degreesPerRadian * 100.0));
    return name + suffix;
}

StandardComponent* makeCustomBend(RotVkNode* node, double angle, double pipeRadius, double bendRadius,
                                  const std::string& size, const std::string& name, const std::string& standard,
                                  int category)
{
    const double degrees = angle * degreesPerRadian;
    // Bend radius 100 and pipe radius 25 give 75 and 125, from which ForgeTorus gets back a tube
    // radius of 25 and a centreline radius of 100.
    const double inner = bendRadius - pipeRadius;
    const double outer = bendRadius + pipeRadius;
    BODY* body = torusBody(inner, outer, degrees);
    if (body == nullptr)
        return nullptr;

    const double start[3] = {0.0, 0.0, 0.0};
    const double startDirection[3] = {-1.0, 0.0, 0.0};
    const double startUp[3] = {0.0, 0.0, 1.0};
    // The centreline turns about (0, 0, -bendRadius): a quarter turn of radius 100 ends at (100,
    // 0, -100), facing (0, 0, -1). Both connector directions point out of the bend, hence -X at
    // the start.
    const double end[3] = {bendRadius * std::sin(angle), 0.0, -bendRadius * (1.0 - std::cos(angle))};
    const double endDirection[3] = {std::cos(angle), 0.0, -std::sin(angle)};
    const double endUp[3] = {std::sin(angle), 0.0, std::cos(angle)};
    ForgeConnector first(0, 0, 0, start, startDirection, startUp);
    ForgeConnector second(0, 1, 0, end, endDirection, endUp);
    runSolidApi([&](outcome&) {
        first.attachTo(body);
        second.attachTo(body);
    });

    auto* bend = new StandardComponent(body, node);
    bend->writeNodePointer();

    std::ostringstream description;
    // The stream keeps six significant digits, so 0.5 rad reads "28.6479 deg" here but "28.647890"
    // under "an".
    description << degrees << " deg";
    std::map<std::string, std::string> pairs;
    pairs["cn"] = category == catalogueBendCode ? customBendName(name, bendRadius, angle) : name;
    pairs["sz"] = size;
    pairs["oc"] = std::to_string(category);
    pairs["st"] = standard;
    pairs["cl"] = "Bend";
    pairs["dp"] = "Piping";
    pairs["ds"] = description.str();
    pairs["an"] = printed("%.6lf", degrees);
    pairs["ri"] = printed("%.6lf", inner);
    pairs["ro"] = printed("%.6lf", outer);
    pairs["ct"] = "0,0,0,0,1,0";
    const std::string keyString = joinedKeyString(pairs);
    runSolidApi([&](outcome&) {
        // An attribute already on the body is rewritten, so that no second key string is added
        // beside it.
        if (ATTRIB_KEY_STRING* existing = findKeyStringAttrib(body))
            existing->setText(keyString.c_str());
        else
            ACIS_NEW ATTRIB_KEY_STRING(body, keyString.c_str(), nullptr);
    });
    bend->parseKeyValues();
    bend->updateConnectorSizes();
    bend->setName(pairs["cn"].c_str());
    return bend;
}

bool remakeCustomBend(Global3DEntity* object)
{
    if (object == nullptr)
        return false;
    double degrees = 0.0, inner = 0.0, outer = 0.0;
    bool prefixed = false;
    // The stored angle is already in degrees and goes to the torus unconverted. Until the new
    // torus exists the object keeps its old body, so a false return leaves that body in place.
    if (!object->getKeyReal("an", degrees, prefixed) || !object->getKeyReal("ri", inner, prefixed) ||
        !object->getKeyReal("ro", outer, prefixed))
        return false;
    BODY* body = torusBody(inner, outer, degrees);
    if (body == nullptr)
        return false;
    object->replaceBody(body, true);
    return true;
}
