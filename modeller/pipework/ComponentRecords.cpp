// What a catalogue component contributes to the AutoPlant (PXF) and ISOGEN
// (PCF) exports: its export points, its PCF block by kind, the PXF record of
// a bend with the pipes at its ends, and the weld or gasket between it and
// its neighbour; and the look-ups into the branch being exported that pipes
// use as well.

#include "PipeObject.h"
#include "StandardComponent.h"

#include "modeller/components/Forge.h"
#include "modeller/entities/BranchExport.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/GroupAttributes.h"
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/export/PcfWriter.h"
#include "modeller/primitives/BodyGeometry.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/model/ModelDocument.h"
#include "modeller/entities/EntityHost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace {

// Parallel end directions: the cross product of the unit directions is shorter.
constexpr double kStraightBend = 0.0017453292519943296;

// The order of the arguments matters: x cross y is z, y cross x is minus z.
Vector cross(const Vector& a, const Vector& b)
{
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

std::string keyText(Global3DEntity& object, const char* key)
{
    std::string value;
    bool prefixed = false;
    object.getKeyString(key, value, prefixed);
    return value;
}

// Callers that ignore the result set the number to 0 first, so that a key not found counts as 0 in
// their sums.
bool keyReal(Global3DEntity& object, const char* key, double& out)
{
    bool prefixed = false;
    return object.getKeyReal(key, out, prefixed);
}

// Goes through SPAposition, so the translation applies: under a shift of 10 along x the point (1,
// 0, 0) becomes (11, 0, 0). Directions must use turned instead.
Vector placed(const Vector& p, const SPAtransf& T)
{
    const SPAposition q = SPAposition(p.x, p.y, p.z) * T;
    return Vector(q.x(), q.y(), q.z());
}

// SPAvector ignores the translation, so a direction is rotated and never shifted; under that same
// shift (1, 0, 0) stays (1, 0, 0).
Vector turned(const Vector& d, const SPAtransf& T)
{
    const SPAvector q = SPAvector(d.x, d.y, d.z) * T;
    return Vector(q.x(), q.y(), q.z());
}

// The stored frame of a connector.
struct Stored {
    // Borrowed from the body, not owned, and null when the object has no such connector. P, D and
    // U then keep their default values and number() gives 0, so users test c before they rely on
    // the frame.
    ATTRIB_CONNECT* c = nullptr;
    Vector P, D, U;
    int number() const { return c ? c->getPairNumber() : 0; }
};

Stored stored(const Global3DEntity& object, int type, int subtype)
{
    Stored s;
    s.c = object.getConnector(type, subtype);
    if (s.c) {
        s.P = bodygeometry::toVector(s.c->getPosition());
        s.D = bodygeometry::toVector(s.c->getDirection());
        s.U = bodygeometry::toVector(s.c->getUpDirection());
    }
    return s;
}

int ioUnits()
{
    const GlobalVariables* options = currentOptions();
    return options ? options->defaultIOUnits : 0;
}

// The tangent intersection of a bend's or elbow's ends; false when straight.
bool bendCorner(const Stored& a, const Stored& b, Vector& corner)
{
    if (a.c == nullptr || b.c == nullptr)
        return false;
    // The cross product of two unit directions is as long as the sine of the angle between them,
    // so ends within about 0.1 degree of parallel are refused, whether they point the same way or
    // opposite ways. A 90 degree bend gives 1. The corner is written only on success.
    if (vectorLength(cross(a.D, b.D)) < kStraightBend)
        return false;
    corner = intersectTangentLines(a.D, a.P, b.D, b.P);
    return true;
}

}  // namespace

// ---- branch look-ups -----------------------------------------------------------------

SPAtransf branchPlacementOf(Global3DEntity* object)
{
    SPAtransf T;
    if (object != nullptr && getBranchObjectTransform(object, T))
        return T;
    // A fresh identity is returned, not T, because the failed look-up may have changed T.
    return SPAtransf();
}

double getDesignedLength(Global3DEntity* object) { return getBranchObjectMeasure(object); }

// Gives the entities in the order of the export list; the pointers are borrowed.
std::vector<Global3DEntity*> exportBranchOrder()
{
    std::vector<Global3DEntity*> order;
    for (const FObject& record : exportBranchList())
        order.push_back(record.entity);
    return order;
}

// Without options the model is exported as it stands, not as designed.
bool exportsAsDesigned()
{
    const GlobalVariables* options = currentOptions();
    return options != nullptr && options->ExportAsDesigned;
}

// Both exports take their coordinates through this one choice, so the points of neighbouring
// objects agree. As designed, the branch's own placement counts; otherwise it is the transform up
// to the root node of the object's document.
SPAtransf exportTransformOf(Global3DEntity* object)
{
    if (exportsAsDesigned())
        return branchPlacementOf(object);
    const ModelDocument* document = object ? hostDocument(object->getHostNode()) : nullptr;
    return ThreeDEntity::getTransfFromToNode(object, document ? document->getRootNode() : nullptr, true);
}

Vector intersectTangentLines(const Vector& d1, const Vector& p1, const Vector& d2, const Vector& p2)
{
    // p1 + t d1 = p2 + u d2 in the plane of d1 and d2: t from the cross products.
    const Vector n = cross(d1, d2);
    // The squared length of the normal. Written as a negated comparison, the test also catches a
    // value that is not a number. Parallel lines have no intersection, and p1 stands in for it, so
    // a caller that must know has to test beforehand, as bendCorner does.
    const double nn = n * n;
    if (!(nn > 1e-24))
        return p1;
    // Example: p1 (0, 0, 0) with d1 (1, 0, 0) and p2 (5, -3, 0) with d2 (0, 1, 0). The normal is
    // (0, 0, 1), the cross product of p2 - p1 with d2 is (0, 0, 5), so t is 5 and the corner (5,
    // 0, 0). The directions need not be unit vectors, since the division by nn removes their
    // lengths.
    const double t = (cross(p2 - p1, d2) * n) / nn;
    return p1 + d1 * t;
}

// Returns how many sizes were found and writes only those: "100" gives 1, "100x80" gives 2,
// "100x80x50" gives 3. The other elements keep their values, so callers check the count or clear
// the array first.
int parseSizeTriple(const std::string& text, int sizes[3])
{
    if (text.empty())
        return 0;
    const std::size_t x1 = text.find('x');
    if (x1 == std::string::npos) {
        sizes[0] = std::atoi(text.c_str());
        return 1;
    }
    sizes[0] = std::atoi(text.substr(0, x1).c_str());
    const std::size_t x2 = text.find('x', x1 + 1);
    // The middle part runs up to the second x, or to the end without one. In "100x80x50" the
    // separators are at 3 and 6, so two characters are taken from position 4.
    sizes[1] = std::atoi(text.substr(x1 + 1, x2 == std::string::npos ? std::string::npos : x2 - x1 - 1).c_str());
    if (x2 == std::string::npos)
        return 2;
    sizes[2] = std::atoi(text.substr(x2 + 1).c_str());
    return 3;
}

// ---- export points ----------------------------------------------------------------------

bool StandardComponent::collectExportPoints(ExportPointMap& map)
{
    // The points are in the component's own coordinates; writePcfComponent places them later. Each
    // goes with a connector's pair number, with 0, or with -1 when the entry is a direction. Every
    // case checks its connectors and keys before it writes, so a false result leaves the map as it
    // was.
    const int oc = code();
    const std::string ds = keyText(*this, "ds");
    switch (oc) {
    case 100: {
        const Stored c20 = stored(*this, 2, 0), c00 = stored(*this, 0, 0);
        double ff = 0.0, rf = 0.0, bk = 0.0;
        if (c20.c == nullptr || !keyReal(*this, "ff", ff) || !keyReal(*this, "rf", rf))
            return false;
        // Unlike ff and rf, bk may be missing; the points k and q then coincide.
        if (!keyReal(*this, "bk", bk))
            bk = 0.0;
        // The axis is the direction of connector (0, 0), or the reverse of (2, 0) where a blank
        // flange lacks it. With c20.P at 0, ff 2, rf 5 and bk 40 along this axis, k lies at 2, s
        // at 5 and q at 42. For a blank flange k moves to 5 and q to 45.
        const Vector a = c00.c ? c00.D : -c20.D;
        Vector k = c20.P + a * ff;
        const Vector s = c20.P + a * rf;
        // A blank flange has no pipe side: its face point stands for both.
        if (c00.c == nullptr)
            k = s;
        const Vector q = k + a * bk;
        // This is the one flange kind with four entries. writePcfComponent recognises it by that
        // count, so adding or removing an entry in any flange branch changes which points it
        // picks.
        if (ds == "Slip On Flange") {
            map[0] = {k, c20.number()};
            map[1] = {c00.P, c00.number()};
            map[2] = {s, 0};
            map[3] = {q, 0};
        } else if (ds == "Blank Flange") {
            map[0] = {q, c20.number()};
            map[1] = {s, 0};
        } else {
            map[0] = {k, c20.number()};
            map[1] = {q, c00.number()};
            map[2] = {s, 0};
        }
        return true;
    }
    case 101: {
        const Stored a = stored(*this, 0, 0), b = stored(*this, 0, 1);
        Vector corner;
        if (!bendCorner(a, b, corner))
            return false;
        map[0] = {a.P, a.number()};
        map[1] = {b.P, b.number()};
        map[2] = {corner, 0};
        return true;
    }
    case 102: {
        const Stored a = stored(*this, 2, 0), b = stored(*this, 2, 1);
        double ff = 0.0, rf = 0.0;
        if (a.c == nullptr || b.c == nullptr || !keyReal(*this, "ff", ff) || !keyReal(*this, "rf", rf))
            return false;
        // Each end is shifted by ff along the direction of the opposite connector. With ends at x
        // = 0 and x = 200, b.D (1, 0, 0), a.D (-1, 0, 0) and ff 2, the points lie at 2 and 198. An
        // entry without rf yields no points.
        map[0] = {a.P + b.D * ff, a.number()};
        map[1] = {b.P + a.D * ff, b.number()};
        return true;
    }
    case 103: {
        const Stored a = stored(*this, 0, 0), b = stored(*this, 0, 1);
        if (a.c == nullptr || b.c == nullptr)
            return false;
        double bk = 0.0;
        const bool eccentric = ds == "Eccentric Reducer";
        // Only the eccentric kind needs bk; other reducers succeed with their two ends alone.
        if (eccentric && !keyReal(*this, "bk", bk))
            return false;
        map[0] = {a.P, a.number()};
        map[1] = {b.P, b.number()};
        if (eccentric) {
            map[2] = {a.P - a.D * bk, 0};
            // Entries 3 and 4 are directions, marked by -1. They must not be placed like points,
            // which would add the translation to them.
            map[3] = {-a.D, -1};
            map[4] = {a.U, -1};
        }
        return true;
    }
    case 104: {
        const Stored a = stored(*this, 0, 0), b = stored(*this, 0, 1), branch = stored(*this, 0, 2);
        if (a.c == nullptr || b.c == nullptr || branch.c == nullptr)
            return false;
        map[0] = {a.P, a.number()};
        map[1] = {b.P, b.number()};
        // The branch end carries 0; the branch connector's number goes with the centre of the run
        // in entry 3.
        map[2] = {branch.P, 0};
        // The centre of the run: the middle of its two ends.
        map[3] = {(a.P + b.P) * 0.5, branch.number()};
        return true;
    }
    case 105: {
        const Stored a = stored(*this, 0, 0);
        double ff = 0.0;
        if (a.c == nullptr || !keyReal(*this, "ff", ff))
            return false;
        map[0] = {a.P, a.number()};
        // The second point lies ff further along the connector's own direction.
        map[1] = {a.P + a.D * ff, 0};
        return true;
    }
    default:
        // A code without export points is no failure: the map stays untouched. Code 111 also ends
        // here; fillBendExportPoints can supply the three points of a bend.
        return true;
    }
}

bool StandardComponent::fillBendExportPoints(ExportPointMap& map)
{
    const Stored a = stored(*this, 0, 0), b = stored(*this, 0, 1);
    Vector corner;
    if (!bendCorner(a, b, corner))
        return false;
    // The same three points as for an elbow, but the ends are numbered 1 and 2 whatever their
    // connectors' pair numbers are.
    map[0] = {a.P, 1};
    map[1] = {b.P, 2};
    map[2] = {corner, 0};
    return true;
}

// ---- ISOGEN block ----------------------------------------------------------------------

bool StandardComponent::writePcfComponent(const ExportPointMap& map, const std::string& type, std::string& out)
{
    const SPAtransf T = exportTransformOf(this);
    // An index that is not in the map gives the component's placed origin, so the map has to come
    // from a successful collection for this component.
    auto point = [&](int index) {
        const auto it = map.find(index);
        return placed(it != map.end() ? it->second.position : Vector(), T);
    };
    const std::string spec = getPlantAttribute("Specification");
    const std::string sz = keyText(*this, "sz");
    int sizes[3] = {0, 0, 0};
    const int count = parseSizeTriple(sz, sizes);
    // atoi stops at the first character that is no digit, so "100x80" gives the bore of size 100.
    const double bore = nominalSizeToDn(std::atoi(sz.c_str()));
    const std::string ds = keyText(*this, "ds");
    double an = 0.0, ri = 0.0, ro = 0.0;
    keyReal(*this, "an", an);
    keyReal(*this, "ri", ri);
    keyReal(*this, "ro", ro);
    // Hundredths of a degree as a whole number: 22.5 becomes 2250. Rounding is needed because a
    // product that falls just short of a whole number would lose one if it were truncated.
    const int angle = static_cast<int>(std::lround(an * 100.0));
    const int units = ioUnits();
    std::string block;
    switch (code()) {
    case 100: {
        // A slip-on flange, known by its four points, uses entries 3 and 0; every other flange
        // uses 0 and 1.
        const int a = map.size() == 4 ? 3 : 0, b = map.size() == 4 ? 0 : 1;
        // The missing pipe-side connector, not the description, decides that a flange is written
        // as blind.
        if (getConnector(0, 0) != nullptr)
            PcfWriter::writeFlange(block, point(a), point(b), bore, spec, type, sz, units);
        else
            PcfWriter::writeBlindFlange(block, point(a), point(b), bore, spec, type, units);
        break;
    }
    case 101:
        PcfWriter::writeElbow(block, point(0), point(1), point(2), bore, angle, spec, type, units);
        break;
    case 102:
        PcfWriter::writeValve(block, point(0), point(1), (point(0) + point(1)) * 0.5, bore, spec, type,
                              ds.c_str(), units);
        break;
    case 103: {
        // A single size serves both ends. A description that is neither of the two below writes no
        // block.
        const double b1 = nominalSizeToDn(sizes[0]), b2 = nominalSizeToDn(count > 1 ? sizes[1] : sizes[0]);
        if (ds == "Concentric Reducer")
            PcfWriter::writeConcentricReducer(block, point(0), point(1), b1, b2, spec, type, sz, units);
        else if (ds == "Eccentric Reducer")
            PcfWriter::writeEccentricReducer(block, point(0), point(1), b1, b2, spec, type, sz, units);
        break;
    }
    case 104: {
        // Missing sizes repeat the last one given: "100" gives 100, 100, 100 and an equal tee,
        // while "100x80" gives 100, 80, 80 and so a reducing one.
        const int s1 = sizes[0], s2 = count > 1 ? sizes[1] : s1, s3 = count > 2 ? sizes[2] : s2;
        // end 1, end 2, the centre of the run, the branch end
        if (s1 == s2 && s2 == s3)
            PcfWriter::writeEqualTee(block, point(0), point(1), point(3), point(2), nominalSizeToDn(s1), spec, type,
                                     sz, units);
        else
            PcfWriter::writeReducingTee(block, point(0), point(1), point(3), point(2), nominalSizeToDn(s1),
                                        nominalSizeToDn(s2), nominalSizeToDn(s3), spec, type, sz, units);
        break;
    }
    case 105:
        PcfWriter::writeCap(block, point(0), point(1), bore, spec, type, units);
        break;
    case 111:
        // Other types with this code add nothing. The radius is the mean of ri and ro.
        if (type == "PB5D")
            PcfWriter::writeBend(block, point(0), point(1), point(2), bore, angle, (ri + ro) / 2.0, spec, type, units);
        break;
    default:
        break;
    }
    // Codes without a case append an empty block and still report success, so true does not mean
    // that something was written.
    out += block;
    return true;
}

// ---- AutoPlant bend record ----------------------------------------------------------

bool StandardComponent::writePxfBendRecord(std::string& out)
{
    const Stored a = stored(*this, 0, 0), b = stored(*this, 0, 1);
    Vector corner;
    if (!bendCorner(a, b, corner))
        return false;
    // The angle by which the run turns: one end's direction is reversed so that both follow the
    // flow. With a.D (-1, 0, 0) and b.D (0, 1, 0) the product is 0 and the angle 90. Rounding can
    // push the product slightly past 1, where acos has no result, hence the clamp. The factor
    // turns radians into degrees.
    const double angle = bodygeometry::clampedAcos(unitVector(b.D) * -unitVector(a.D)) * 57.29577951308232;
    const bool designed = exportsAsDesigned();
    struct Far {
        ATTRIB_CONNECT* end = nullptr;
        Global3DEntity* owner = nullptr;
        double length = 0.0;
        Vector position;
    } far[2];
    const Stored* ends[2] = {&a, &b};
    // Finds what lies beyond each end before any text is added, so a refused bend leaves the
    // output unchanged.
    for (int i = 0; i < 2; ++i) {
        ATTRIB_CONNECT* partner = ends[i]->c->getConnectedPartner();
        Global3DEntity* owner = partner ? ownerObjectOf(partner) : nullptr;
        // Both far ends are needed: a bend with a free end has no record.
        if (partner == nullptr || owner == nullptr)
            return false;
        far[i].owner = owner;
        // A pipe is taken along with the bend: its other end becomes the far end and its length
        // enters the record. Any other neighbour contributes the joint itself with length 0.
        if (owner->getType() == ArPIPE) {
            far[i].end = owner->getOtherConnector(partner, false);
            far[i].length = designed ? getDesignedLength(owner) : owner->updateLength();
        } else {
            far[i].end = partner;
            far[i].length = 0.0;
        }
        // Keeps the end non-null, which the position here and the pair numbers written below rely
        // on.
        if (far[i].end == nullptr)
            far[i].end = partner;
        Vector p = bodygeometry::toVector(far[i].end->getPosition());
        // For a pipe exported as designed, the far end moves to the designed length: a stored x of
        // 1500 with a designed length of 1450 becomes 1450. An end at x = 0 is the pipe's start
        // and stays there.
        if (designed && p.x > 0.001)
            p.x = far[i].length;
        far[i].position = placed(p, exportTransformOf(owner)) * macroExportLengthFactor();
    }
    double ri = 0.0, ro = 0.0;
    keyReal(*this, "ri", ri);
    keyReal(*this, "ro", ro);
    // Both values come from the two radii: ri 100 and ro 200 give a centre radius of 150 and a
    // diameter of 100.
    const double R = (ri + ro) / 2.0, diameter = ro - ri;
    const double f = macroExportLengthFactor();
    const SPAtransf T = exportTransformOf(this);
    // Placed first and scaled afterwards, so that the translation is scaled together with the
    // point. The far positions above are treated the same way.
    const Vector PI = placed(corner, T) * f, P0 = placed(a.P, T) * f, P1 = placed(b.P, T) * f;
    const std::string sz = keyText(*this, "sz");
    char line[256];
    // Formats one line into a fixed buffer that would cut off longer text. The tag and the size
    // have no fixed length and are therefore appended directly.
    auto add = [&](const char* format, auto... values) {
        std::snprintf(line, sizeof line, format, values...);
        out += line;
    };
    out += "2100 AT_PIPE_BEND\n";
    appendPdsGroupAttributes(out);
    if (const char* tag = getTag(); tag != nullptr && *tag != '\0')
        out += std::string("2063 ") + tag + "\n";
    add("2024 \t\t%f\n", R * f);
    add("2027 \t\t%f\n", angle);
    add("2028 \t\t%f\n", far[0].length * f);
    add("2029 %f\n", far[1].length * f);
    add("3000 \t%.6lf %.6lf %.6lf\n", far[0].position.x, far[0].position.y, far[0].position.z);
    out += "3002 " + sz + "\n";
    add("3003 %f\n", diameter * f);
    add("3007 %d\n", far[0].end->getPairNumber());
    add("3009 %s\n", "PL");
    add("3020 \t%.6lf %.6lf %.6lf\n", far[1].position.x, far[1].position.y, far[1].position.z);
    out += "3022 " + sz + "\n";
    add("3029 %s\n", "PL");
    add("3027 %d\n", far[1].end->getPairNumber());
    add("3040 \t%.6lf %.6lf %.6lf\n", PI.x, PI.y, PI.z);
    add("3060 \t%.6lf %.6lf %.6lf\n", P0.x, P0.y, P0.z);
    add("3080 \t%.6lf %.6lf %.6lf\n", P1.x, P1.y, P1.z);
    return true;
}

// ---- joint items -------------------------------------------------------------------------

void StandardComponent::writeJointItems(bool pxf) { writeJointItemsOf(this, pxf); }

// Handles just the joint between the object and the next member of its parent, so calling it once
// for each member covers successive joints without writing them twice.
void writeJointItemsOf(Global3DEntity* object, bool pxf)
{
    if (object == nullptr)
        return;
    ThreeDEntity* parent = object->getParentEntity();
    if (parent == nullptr)
        return;
    const std::vector<ThreeDEntity*> members = listElements(parent->getChildren());
    std::size_t at = 0;
    while (at < members.size() && members[at] != object)
        ++at;
    if (at == members.size())
        return;
    // The last member wraps round to the first: with three members, index 2 leads to 0. A lone
    // member meets itself and is dropped by the next test.
    auto* neighbour = dynamic_cast<Global3DEntity*>(members[(at + 1) % members.size()]);
    if (neighbour == nullptr || neighbour == object)
        return;
    // Being next in the list does not mean being joined. Without a link between the two nothing is
    // written, which also ends an open branch at the wrap.
    ATTRIB_CONNECT* c = object->findConnectorLinkedTo(neighbour);
    const std::string ct = keyText(*object, "ct");
    if (c == nullptr || ct.empty())
        return;
    // Type 1 writes a weld and type 2 a gasket; any other end type writes nothing.
    const int endType = c->getEndType(ct);
    const SPAtransf mine = exportTransformOf(object);
    const SPAtransf theirs = exportTransformOf(neighbour);
    const Vector position = placed(bodygeometry::toVector(c->getPosition()), mine);
    const Vector direction = turned(bodygeometry::toVector(c->getDirection()), mine);
    ATTRIB_CONNECT* partner = c->getConnectedPartner();
    // Each side is placed by its own object's transform. Without a partner the own joint point is
    // used for both.
    const Vector partnerPosition =
        partner ? placed(bodygeometry::toVector(partner->getPosition()), theirs) : position;
    const std::string sz = keyText(*object, "sz");
    const double bore = nominalSizeToDn(std::atoi(sz.c_str()));
    MacroExportState& s = macroExportState();
    // The stream may be null when that export is not running; the item is then skipped.
    std::ostream* file = pxf ? s.pxfFile : s.pcfFile;
    // Only the AutoPlant records are the engine's texts.
    Forge* engine = pxf ? getForge() : nullptr;
    const double f = macroExportLengthFactor();
    if (endType == 1) {
        // Welds sit back from the joint by the socket depth of the side that takes the pipe.
        const bool fromNeighbour =
            object->getType() == ArPIPE ||
            (object->getType() == ArSTANDARD_COMPONENT && !object->isFlange());
        // For a pipe, or a component that is no flange, the neighbour's keys give the depth and
        // the weld lies against the connector's direction. A flange uses its own keys and goes
        // along it. With the joint at x = 100, direction (1, 0, 0), bk 40 and sb 10, the weld lies
        // at 70 in the first case and at 130 in the second. If both keys are missing it lies at
        // the joint.
        Global3DEntity& keys = fromNeighbour ? *neighbour : *object;
        double bk = 0.0, sb = 0.0;
        keyReal(keys, "bk", bk);
        keyReal(keys, "sb", sb);
        const Vector weld = fromNeighbour ? position - direction * (bk - sb) : position + direction * (bk - sb);
        const std::string ownName = keyText(*object, "cn"), otherName = keyText(*neighbour, "cn");
        std::string text;
        if (pxf) {
            // The engine's coordinates are scaled by the length factor, while the PcfWriter calls
            // get them unscaled. Text is written only if the engine accepts the item, and flushed
            // at once so that finished items are in the file should a later step stop the export.
            if (engine && file &&
                engine->writeWeldText(fromNeighbour ? otherName : ownName, text, weld * f, partnerPosition * f,
                                      c->getPairNumber())) {
                *file << text;
                file->flush();
            }
        } else if (file) {
            PcfWriter::writeWeld(text, weld, partnerPosition, bore, ThreeDEntity::getPlantAttribute("Specification"),
                                 "WW", ioUnits());
            *file << text;
            file->flush();
        }
    } else if (endType == 2) {
        std::string text;
        if (pxf) {
            // A gasket sits at the joint itself, without the set-back of a weld. A missing partner
            // is given as number 0.
            if (engine && file &&
                engine->writeGasketText(text, position * f, c->getPairNumber(), partnerPosition * f,
                                        partner ? partner->getPairNumber() : 0, sz)) {
                *file << text;
                file->flush();
            }
        } else if (file) {
            PcfWriter::writeGasket(text, position, partnerPosition, bore,
                                   ThreeDEntity::getPlantAttribute("Specification"), sz, ioUnits());
            *file << text;
            file->flush();
        }
    }
}
