/*
 * Turns a catalogue component's size keys into connector radii, and brings a tee's branch to the
 * end of another object. Sizes pass from key text or number, by way of the outside diameter table
 * where they are nominal, to a radius stored on each connector. For the tee, the other object's
 * connectors are carried into the tee's frame, the tee is turned, and the offset left along its
 * run is the distance it slides. The turn moves the branch connector, so its position is read
 * again before the offset is measured.
 */
#include "StandardComponent.h"

#include "core/Vector.h"
#include "modeller/entities/EntityHost.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/model/ModelServices.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/components/standards/NominalSizeText.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/KernelCalls.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct OutsideDiameter {
    double inches, metres;
};

constexpr OutsideDiameter outsideDiameters[] = {
    {0.5, 0.0213},
    {0.75, 0.0267},
    {1, 0.0334},
    {1.25, 0.0422},
    {1.5, 0.0483},
    {2, 0.0603},
    {2.5, 0.073},
    {3, 0.0889},
    {3.5, 0.1016},
    {4, 0.1143},
    {5, 0.1413},
    {6, 0.1683},
    {8, 0.2191},
    {10, 0.273},
    {12, 0.3239},
    {14, 0.3556},
    {16, 0.4064},
    {18, 0.4572},
    {20, 0.508},
    {22, 0.5588},
    {24, 0.6096},
    {30, 0.762},
    {32, 0.8128},
    {34, 0.8636},
    {36, 0.9144},
    {42, 1.0668},
};

// The "x"-separated parts of a size text, each without its blanks at the ends.
std::vector<std::string> sizeParts(const std::string& size)
{
    // The result has at least one element, so front() is valid: an empty text gives one empty
    // part. "6 x 1 1/2" gives "6" and "1 1/2".
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t mark = size.find('x', start);
        const std::string part = size.substr(start, mark == std::string::npos ? std::string::npos : mark - start);
        const std::size_t first = part.find_first_not_of(" \t");
        const std::size_t last = part.find_last_not_of(" \t");
        parts.push_back(first == std::string::npos ? std::string() : part.substr(first, last - first + 1));
        if (mark == std::string::npos)
            break;
        start = mark + 1;
    }
    return parts;
}

// A nominal size text: digits, at most one blank-separated fraction.
bool readSizePart(const std::string& part, double& inches)
{
    if (part.empty() || part.find_first_not_of("0123456789./ ") != std::string::npos ||
        part.find_first_of("0123456789") == std::string::npos)
        return false;
    return fractionStringToDouble(part, &inches);
}

}  // namespace

// A size without a row gives 0.0, which callers turn into a radius of 0 and not a failure. 4
// inches gives 0.1143, hence a radius of 0.05715.
double nominalSizeToOutsideDiameter(double inches)
{
    for (const OutsideDiameter& entry : outsideDiameters)
        if (std::fabs(entry.inches - inches) < 1e-7)
            return entry.metres;
    return 0.0;
}

// Three inches is the one size off the rule of 25 per inch: 3 gives 80, not 75, while 10 takes the
// default and gives 250.
int nominalSizeToDn(int inches)
{
    switch (inches) {
    case 1: return 25;
    case 2: return 50;
    case 3: return 80;
    case 4: return 100;
    case 5: return 125;
    case 6: return 150;
    case 8: return 200;
    default: return 25 * inches;
    }
}

// The code picks the key that holds the diameter. False means the key was missing or unreadable,
// and radius is then untouched. Radius is an input too: the default case and a position outside
// the parts in case 110 halve what the caller passed.
bool StandardComponent::getConnectorRadius(int type, int subtype, int position, int code, double& radius)
{
    bool prefixed = false;
    double diameter = 0.0;
    const auto real = [&](const char* key) { return getKeyReal(key, diameter, prefixed); };
    const auto nominal = [&](const char* key) {
        float size = 0.0f;
        if (!getKeyNominalSize(key, size, prefixed))
            return false;
        diameter = nominalSizeToOutsideDiameter(size);
        return true;
    };
    switch (code) {
    case 99:
    case 105:
        if (!nominal("sz"))
            return false;
        break;
    case 100:
        if (!real(type == 0 ? "dd" : "da"))
            return false;
        break;
    case 101: {
        std::string size;
        double first = 0.0;
        if (!getKeyString("sz", size, prefixed) || !readSizePart(sizeParts(size).front(), first))
            return false;
        diameter = nominalSizeToOutsideDiameter(first);
        break;
    }
    case 102:
        if (!real(type == 2 ? "da" : "db"))
            return false;
        break;
    case 103:
        if (!real(subtype == 0 ? "da" : "db"))
            return false;
        break;
    case 104: {
        float d1 = 0.0f, d3 = 0.0f;
        if (!getKeyNominalSize("d1", d1, prefixed) || !getKeyNominalSize("d3", d3, prefixed))
            return false;
        const bool run = subtype == 0 || subtype == 1 || std::fabs(d1 - d3) < 1e-6;
        diameter = nominalSizeToOutsideDiameter(run ? d1 : d3);
        break;
    }
    case 110: {
        // The parts run from the branch end: the last part fits the first
        // connector.
        std::string size;
        if (!getKeyString("sz", size, prefixed))
            return false;
        const std::vector<std::string> parts = sizeParts(size);
        const int count = static_cast<int>(parts.size());
        if (position < 0 || position >= count) {
            radius *= 0.5;
            return true;
        }
        double inches = 0.0;
        // With "4x3x2", position 0 reads the "2" and position 2 reads the "4".
        if (!readSizePart(parts[static_cast<std::size_t>(count - position - 1)], inches))
            return false;
        diameter = nominalSizeToOutsideDiameter(inches);
        break;
    }
    default: radius *= 0.5; return true;
    }
    radius = diameter * 0.5;
    return true;
}

// Without an "oc" key the radii stay as they are. The index in connectorList() serves as the
// position, so the order of that list decides the size part under code 110. A failed lookup stores
// 0, not the old radius.
void StandardComponent::updateConnectorSizes()
{
    int code = 0;
    bool prefixed = false;
    if (!getKeyInt("oc", code, prefixed))
        return;
    const std::vector<ATTRIB_CONNECT*> connectors = connectorList();
    runSolidApi([&](outcome&) {
        for (std::size_t i = 0; i < connectors.size(); ++i) {
            double radius = 0.0;
            if (!getConnectorRadius(connectorTypeOf(connectors[i]), connectorSubtypeOf(connectors[i]),
                                    static_cast<int>(i), code, radius))
                radius = 0.0;
            connectors[i]->setRadius(radius);
        }
    });
}

// The signed turn that sets the branch against pipeEnd: opposed directions give 0, a right angle
// gives pi/2 in size. pipeEnd must come in as a unit vector, as only the other two are normalised
// here.
double teeTurnAngle(const Vector& branch, const Vector& reference, const Vector& pipeEnd)
{
    Vector o = unitVector(branch);
    Vector r = unitVector(reference);
    // Unit vectors' products can stray past -1 or 1 by a rounding; the arc
    // cosine of such a value is no angle.
    const double along = std::clamp(dotProduct(o, pipeEnd), -1.0, 1.0);
    double angle = std::numbers::pi - std::acos(along);
    const double referenceAngle = angleBetween(r, pipeEnd);
    // A reference within 0.05 rad of the pipe's axis, either way, would leave the cross product
    // below without a usable direction, so the branch takes its place.
    if (referenceAngle < 0.05 || referenceAngle > 3.0915926535897933)
        std::swap(r, o);
    const Vector l = crossProduct(r, pipeEnd);
    const Vector u = unitVector(crossProduct(r, l));
    // Unit vectors at most 1 apart are within 60 degrees of each other. With branch x, reference z
    // and pipeEnd y, u is -y, 1.41 away from x, so the turn stays +pi/2.
    if (vectorLength(u - o) <= 1.0)
        angle = -angle;
    return angle;
}

namespace {

// The product includes the translation, so this suits points; a direction is the difference of two
// carried points.
Vector carried(const Vector& p, const SPAtransf& T)
{
    const SPAposition q = SPAposition(p.x, p.y, p.z) * T;
    return Vector(q.x(), q.y(), q.z());
}

}  // namespace

// Null means success; otherwise the result is the message for the user.
const char* StandardComponent::slideTee(Global3DEntity* other, ATTRIB_CONNECT* picked)
{
    ATTRIB_CONNECT* mating = other != nullptr ? findMatingConnector(other, false) : nullptr;
    if (mating == nullptr)
        return printfToBuffer("No free connections available");
    ATTRIB_CONNECT* otherEnd = getCommonTypeConnector(other, 0);
    if (otherEnd == mating)
        otherEnd = getCommonTypeConnector(other, 1);
    bool fellBack = false;
    if (otherEnd == nullptr) {
        otherEnd = other->getConnector(2, 0);
        fellBack = true;
    }
    ATTRIB_CONNECT* nearEnd = nullptr;
    ATTRIB_CONNECT* farEnd = nullptr;
    // The picked end is the one the branch goes to. If the other end came from the fallback, the
    // mating end is near whatever was picked.
    if (picked == mating || fellBack) {
        nearEnd = mating;
        farEnd = otherEnd;
    } else if (picked == otherEnd) {
        nearEnd = otherEnd;
        farEnd = mating;
    }
    ATTRIB_CONNECT* branch = getConnector(0, 2);
    ATTRIB_CONNECT* run = getConnector(0, 0);
    // Without a far end there is no line for the branch to meet.
    if (nearEnd == nullptr || farEnd == nullptr || branch == nullptr || run == nullptr)
        return printfToBuffer("Unexpected pipe end error");

    const SPAtransf T =
        getRelativeTransform(other->getHostNode(), getHostNode(), other->getParentEntity(), getParentEntity());
    Vector nearPosition, nearDirection, farPosition;
    other->getConnectorPosition(nearPosition, nearEnd);
    other->getConnectorDirection(nearDirection, nearEnd);
    other->getConnectorPosition(farPosition, farEnd);
    const Vector P = carried(nearPosition, T);
    const Vector M = unitVector(carried(nearDirection, T) - carried(Vector(0, 0, 0), T));

    Vector B, O, R;
    getConnectorPosition(B, branch);
    getConnectorDirection(O, branch);
    getConnectorReference(R, branch);
    const double angle = teeTurnAngle(O, R, M);
    const double before = vectorLength(B - P);
    rotateAboutConnector(angle, nullptr);
    getConnectorPosition(B, branch);
    // If the turn took the branch further from the pipe end, the opposite sense is wanted: after
    // +0.5, a turn of -1.0 leaves -0.5.
    if (vectorLength(B - P) > before) {
        rotateAboutConnector(-2.0 * angle, nullptr);
        getConnectorPosition(B, branch);
    }
    if (ModelDocument* document = hostDocument(getHostNode()))
        document->noteHistoryState(1);

    Vector crossing;
    intersectConnectorPlane(crossing, branch, P, carried(farPosition, T));
    Vector along;
    getConnectorDirection(along, run);
    const double distance = dotProduct(crossing - B, unitVector(along));
    if (slideConnectedObjects(distance, false, nullptr) == 0)
        return printfToBuffer("Failed to slide tee");
    if (other->getType() == ArPIPE) {
        const SPAtransf back = T.inverse();
        other->moveConnectorTo(carried(crossing, back), carried(P, back));
    }
    return nullptr;
}
