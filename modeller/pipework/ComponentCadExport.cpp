// A catalogue component in the CAD exports: its sub-equipment in the
// plant-design macro (the circular torus of elbows and bends), its PDS
// record with the piping-class table look-up, its AutoPlant and ISOGEN
// records, and the bend or cell it sends over the CAD link.

#include "ComponentCadExport.h"

#include "PipeObject.h"
#include "StandardComponent.h"

#include "modeller/components/Forge.h"
#include "modeller/entities/BranchExport.h"
#include "modeller/entities/EntityTransforms.h"
#include "modeller/entities/PlantDesignExport.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/export/PipeWriters.h"
#include "modeller/export/PrimitiveWriters.h"
#include "modeller/export/ShapeWriters.h"
#include "modeller/components/standards/NominalSizeText.h"
#include "modeller/primitives/BodyGeometry.h"
#include "modeller/primitives/QuorbelMacroWriters.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include "core/MatrixStack.h"
#include "core/TextFunctions.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <ostream>
#include <sstream>

namespace {

constexpr double kDegrees = 57.29577951308232;
// This is 0.01 degrees in radians. It is compared with the length of a cross product, which for
// unit directions is the sine of the angle between them and practically equals the angle this
// close to zero.
constexpr double kStraightTorus = 0.00017453292519943294;
// The same kind of limit at 0.1 degrees, used for the bend centre.
constexpr double kStraightBend = 0.0017453292519943296;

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

// A missing key reads as 0, so callers cannot tell it from a stored zero; exportPds therefore asks
// for "d1" directly.
double keyReal(Global3DEntity& object, const char* key)
{
    double value = 0.0;
    bool prefixed = false;
    return object.getKeyReal(key, value, prefixed) ? value : 0.0;
}

// Points go through SPAposition so that the translation applies to them; turned() uses SPAvector,
// which the translation leaves alone.
Vector placed(const Vector& p, const SPAtransf& T)
{
    const SPAposition q = SPAposition(p.x, p.y, p.z) * T;
    return Vector(q.x(), q.y(), q.z());
}

Vector turned(const Vector& d, const SPAtransf& T)
{
    const SPAvector q = SPAvector(d.x, d.y, d.z) * T;
    return Vector(q.x(), q.y(), q.z());
}

std::string eightDecimals(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.8lf", v);
    return text;
}

}  // namespace

// Returns a reference so that a writer can be assigned through the call; the slot is null until
// then.
PdsPipeWriter& pdsPipeWriter()
{
    static PdsPipeWriter writer = nullptr;
    return writer;
}

PdsComponentWriter& pdsComponentWriter()
{
    static PdsComponentWriter writer = nullptr;
    return writer;
}

double getMainNominalSize(Global3DEntity& object)
{
    const std::string sz = keyText(object, "sz");
    if (sz.empty())
        return 0.0;
    double value = 0.0;
    // The main size is the part before the first 'x': "6x4" passes on "6". Without an 'x' the find
    // gives npos and the whole text is used. Text that cannot be converted yields 0, the same as a
    // missing size.
    return fractionStringToDouble(sz.substr(0, sz.find('x')), &value) ? value : 0.0;
}

// ---- bends -----------------------------------------------------------------------------

Vector StandardComponent::runEndPoint(int end, const SPAtransf* transform)
{
    ATTRIB_CONNECT* c = getConnector(0, end);
    if (c == nullptr)
        return Vector();
    const Vector p = bodygeometry::toVector(c->getPosition());
    if (transform != nullptr)
        return placed(p, *transform);
    Vector out;
    return getConnectorPosition(out, c);
}

// The order d1 by d0 sets the sign of the normal, and sendToCad relies on it. With end directions
// d0 = (-1,0,0) and d1 = (0,1,0) the result is (0,0,1). Missing connectors or parallel directions
// give a zero vector.
Vector StandardComponent::getBendPlaneNormal()
{
    ATTRIB_CONNECT* c0 = getConnector(0, 0);
    ATTRIB_CONNECT* c1 = getConnector(0, 1);
    if (c0 == nullptr || c1 == nullptr)
        return Vector();
    Vector d0, d1;
    getConnectorDirectionWorld(d0, c0);
    getConnectorDirectionWorld(d1, c1);
    const Vector n = cross(d1, d0);
    return vectorLength(n) > 0.0 ? unitVector(n) : Vector();
}

Vector StandardComponent::getBendCentre(double R)
{
    ATTRIB_CONNECT* c0 = getConnector(0, 0);
    ATTRIB_CONNECT* c1 = getConnector(0, 1);
    if (c0 == nullptr || c1 == nullptr)
        return Vector();
    Vector d0, d1, p0;
    getConnectorDirectionWorld(d0, c0);
    getConnectorDirectionWorld(d1, c1);
    const Vector n = cross(d0, d1);
    if (vectorLength(n) < kStraightBend)
        return Vector();
    getConnectorPositionWorld(p0, c0);
    // The centre lies at distance R from end 0, square to its direction and within the bend plane.
    // With d0 = (-1,0,0) and d1 = (0,1,0), n is (0,0,-1) and the step is (0,1,0), towards the side
    // the bend turns to. The zero vector returned above stands for no centre.
    return p0 + unitVector(cross(unitVector(n), d0)) * R;
}

bool StandardComponent::writeTorusMacro(std::string& out)
{
    ATTRIB_CONNECT* c0 = getConnector(0, 0);
    ATTRIB_CONNECT* c1 = getConnector(0, 1);
    if (c0 == nullptr || c1 == nullptr)
        return false;
    const Vector d0 = unitVector(bodygeometry::toVector(c0->getDirection()));
    const Vector d1 = unitVector(bodygeometry::toVector(c1->getDirection()));
    // Connector directions point out of the two ends, so d1 is the opposite of d0 in a straight
    // piece. Negating one makes that case 0 degrees, while perpendicular directions give 90.
    const double angle = bodygeometry::clampedAcos(-d1 * d0) * kDegrees;
    const double ri = keyReal(*this, "ri"), ro = keyReal(*this, "ro");
    const double r = (ri + ro) / 2.0;
    Vector n = cross(d1, d0);
    // Nearly parallel directions leave the plane of the torus undefined. The function returns
    // before anything is appended, so the caller's text stays as it was.
    if (vectorLength(n) < kStraightTorus)
        return false;
    n = unitVector(n);
    // The vector m points from the torus centre to the start of the bend, so the centre is r
    // against it from the local origin. Connector positions are not read. With d0 = (-1,0,0) and n
    // = (0,0,1), m is (0,-1,0), which puts the centre at (0,r,0).
    const Vector m = unitVector(cross(-d0, n));
    // Adding zero turns a negative zero into a plain one.
    const Vector centre(-r * m.x + 0.0, -r * m.y + 0.0, -r * m.z + 0.0);
    out += "NEW CTOR \n";
    out += "pos x " + formatMillimetres(centre.x) + " y " + formatMillimetres(centre.y) + " z " +
           formatMillimetres(centre.z) + "\n";
    out += "rinside " + formatMillimetres(ri) + "\n";
    out += "routside " + formatMillimetres(ro) + "\n";
    out += "angle " + eightDecimals(angle) + "\n";
    out += "ORI Y is " + formatDirectionAngles(-d0) + "  and X is  " + formatDirectionAngles(m) + " \n";
    out += "END\n";
    return true;
}

// ---- the exports ------------------------------------------------------------------------

namespace {

// The object's transform into the world view of its model.
SPAtransf toWorldView(const StandardComponent& object)
{
    // A component without a host node passes a null target view.
    const RotVkNode* host = object.getHostNode();
    return ThreeDEntity::getTransfFromToNode(&object, host ? host->getWorldView() : nullptr, true);
}

void exportPlantDesignMacro(StandardComponent& object)
{
    MacroExportState& s = macroExportState();
    std::ostream* out = s.macroFile;
    // The flag is set while the first component of a group exports its siblings. A nested call
    // adds its shapes to the element already open and writes no header or END of its own.
    const bool nested = s.componentExportActive;
    ThreeDEntity* parent = object.getParentEntity();
    std::vector<ThreeDEntity*> siblings;
    if (s.depth == 5 && !nested && parent != nullptr)
        for (ThreeDEntity* member : listElements(parent->getChildren()))
            if (member != &object)
                siblings.push_back(member);
    std::string name;
    bool named = false;
    const std::string own = object.getName() ? object.getName() : "";
    // A group takes its parent's name; a component on its own uses whatever follows the first
    // colon in its name, so "A:B" gives "B".
    if (!siblings.empty()) {
        name = parent->getName() ? parent->getName() : "";
        named = true;
    } else if (const std::size_t colon = own.find(':'); colon != std::string::npos) {
        name = own.substr(colon + 1);
        named = true;
    } else {
        name = nextExportElementName();
    }
    // Nothing has been written to the file at this point, so a wrong level leaves no half-open
    // element behind.
    if (s.depth < 3)
        throwWrongQuorbelLevel(own.c_str());
    if (s.depth == 5 && !nested && parent != nullptr) {
        // The first component of the group writes it whole.
        for (ThreeDEntity* member : listElements(parent->getChildren())) {
            // Reaching the object itself means no component precedes it in the parent's list, so
            // it does the writing. Earlier members of other kinds do not count.
            if (member == &object)
                break;
            if (dynamic_cast<StandardComponent*>(member) != nullptr)
                return;
        }
    }
    const SPAtransf T = toWorldView(object);
    double matrix[16];
    // The matrix goes to the engine for nested components alone; others have their position and
    // orientation written in the element header.
    const bool haveMatrix = nested && transfToMatrix(T, matrix);
    std::string text;
    if (!nested) {
        if (named)
            text += "!Name = '/" + name + "'\nNEW SubE $!Name\n";
        else
            text += "NEW SubE\n";
        // The transformed local origin is the element's position in the world view.
        const Vector O = placed(Vector(), T);
        text += formatQuorbelPosition(O, s.systemTranslation) + "\n";
        text += "ORI X is  " + formatDirectionAngles(turned(Vector(1, 0, 0), T)) + " wrt world and Z is " +
                formatDirectionAngles(turned(Vector(0, 0, 1), T)) + " wrt world \n";
    }
    // Bends skip the catalogue and are written as a torus from their own radii. Other components
    // use the catalogue's macro text, and the torus is the fallback for elbows the engine has no
    // text for.
    if (object.isBend()) {
        object.writeTorusMacro(text);
    } else {
        std::string macro;
        int blocks = 0;
        Forge* engine = getForge();
        if (engine != nullptr && engine->getComponentMacroText(keyText(object, "cn"), keyText(object, "st"), macro,
                                                               blocks, haveMatrix ? matrix : nullptr)) {
            text += macro + "\n";
        } else if (object.isElbow()) {
            object.writeTorusMacro(text);
        }
    }
    // The header and own shapes must be in the stream before the siblings export themselves, since
    // those write directly to the same file and belong between the header and END.
    if (out) {
        *out << text;
        out->flush();
    }
    if (nested)
        return;
    if (s.depth == 5) {
        for (ThreeDEntity* sibling : siblings) {
            // The flag is raised around each sibling separately, so that its exportMacro call
            // takes the nested path and does not start a group again.
            s.componentExportActive = true;
            sibling->exportMacro();
            s.componentExportActive = false;
        }
    }
    if (out) {
        *out << "END \n";
        out->flush();
    }
}

void exportPds(StandardComponent& object)
{
    MacroExportState& s = macroExportState();
    const std::string ds = keyText(object, "ds"), rating = keyText(object, "m_rt");
    std::string size = keyText(object, "sz");
    double d1 = 0.0;
    bool prefixed = false;
    // Stored diameters take precedence over the "sz" text for the table look-up. If the second
    // equals the first, the third is used: 100, 100 and 50 give "100.00000000x50.00000000".
    if (object.getKeyReal("d1", d1, prefixed)) {
        double d2 = keyReal(object, "d2");
        if (d2 == d1)
            d2 = keyReal(object, "d3");
        char text[128];
        std::snprintf(text, sizeof text, "%.8fx%.8f", d1, d2);
        size = text;
    }
    std::string codeText, numberText;
    const bool found = findPdsSpecEntry(ds, rating, size, codeText, numberText);
    // A failed look-up is reported but does not stop the record; the writer receives the found
    // flag along with the codes.
    if (!found)
        std::cout << (object.getName() ? object.getName() : "") << "not found " << ds << " " << rating << " " << size
                  << std::endl;
    const int number = std::atoi(numberText.c_str());
    ThreeDEntity* parent = object.getParentEntity();
    SPAtransf T;
    // The branch placement needs all of these: as-designed export, a parent with more than one
    // child, and membership of the export branch. Otherwise the component is placed in the world
    // view.
    if (exportsAsDesigned() && parent != nullptr && listElements(parent->getChildren()).size() > 1 &&
        isInExportBranch(&object)) {
        T = branchPlacementOf(&object);
    } else {
        T = toWorldView(object);
    }
    PdsComponentWriter writer = pdsComponentWriter();
    if (writer == nullptr || s.pdsFile == nullptr)
        return;
    // The group text survives a successful write and is cleared when the writer fails.
    if (!writer(*s.pdsFile, object, s.pdsGroupText, codeText, number, found, ds, T)) {
        std::cout << "componentOK == false " << (object.getName() ? object.getName() : "") << std::endl;
        s.pdsGroupText.clear();
    }
}

// With pxf true this writes the AutoPlant record, otherwise the ISOGEN one. The matching file must
// be open: it is used unchecked here, and exportMacro tests it before calling.
void exportRecords(StandardComponent& object, bool pxf)
{
    MacroExportState& s = macroExportState();
    std::ostream* file = pxf ? s.pxfFile : s.pcfFile;
    object.initialiseAttributes();
    const std::string st = keyText(object, "st"), cn = keyText(object, "cn");
    ExportPointMap map;
    const char* tag = object.getTag();
    if (tag != nullptr && *tag != '\0')
        ThreeDEntity::setPlantAttribute("Tag", tag);
    Forge* engine = getForge();
    std::string text;
    if (pxf) {
        // A bend writes its own record here without asking the catalogue, whereas the other format
        // below tries the catalogue first.
        if (object.isBend()) {
            if (object.writePxfBendRecord(text)) {
                *file << text;
                file->flush();
            }
        } else if (engine != nullptr && engine->getComponentAutoPlantText(cn, st, tag, text) &&
                   object.collectExportPoints(map)) {
            // The catalogue text holds placeholders, which are filled from the collected points by
            // index, position and connection.
            std::vector<MacroPlaceholder> records;
            for (const auto& [index, point] : map)
                records.push_back(MacroPlaceholder{index, point.position, point.connection});
            std::string filled;
            object.fillMacroPlaceholders(records, text, filled);
            *file << filled;
            file->flush();
            object.writeJointItems(true);
        }
    } else if (object.collectExportPoints(map)) {
        std::string type;
        if (engine != nullptr && engine->getComponentPcfText(cn, st, type)) {
            object.writePcfComponent(map, type, text);
            *file << text;
            file->flush();
            object.writeJointItems(false);
        } else if (object.isBend()) {
            // The map already holds the points collected above; it is emptied so that the record
            // contains just those computed for the bend.
            map.clear();
            if (object.fillBendExportPoints(map)) {
                object.writePcfComponent(map, "PB5D", text);
                *file << text;
                file->flush();
            }
        }
    }
}

void sendToCad(StandardComponent& object)
{
    const std::string cl = keyText(object, "cl"), cn = keyText(object, "cn");
    // The cell name is the last six characters of the component name, or all of a shorter one:
    // "AB12345678" gives "345678".
    const std::string cell = cn.size() > 6 ? cn.substr(cn.size() - 6) : cn;
    const SPAtransf T = toWorldView(object);
    const Vector origin = placed(Vector(), T);
    double columns[9];
    const Vector axes[3] = {turned(Vector(1, 0, 0), T), turned(Vector(0, 1, 0), T), turned(Vector(0, 0, 1), T)};
    for (int c = 0; c < 3; ++c) {
        // Each group of three holds the world direction of one local axis, so an unrotated
        // component gives the identity matrix.
        columns[3 * c] = axes[c].x;
        columns[3 * c + 1] = axes[c].y;
        columns[3 * c + 2] = axes[c].z;
    }
    if (!object.isBend()) {
        sendCellToCad(cl, cell, columns, origin);
        return;
    }
    const double ri = keyReal(object, "ri"), ro = keyReal(object, "ro");
    // R is the radius of the centre line and r that of the pipe: ri = 100 and ro = 200 give 150
    // and 50.
    const double R = (ri + ro) / 2.0, r = (ro - ri) / 2.0;
    Vector S, E;
    S = object.runEndPoint(0, &T);
    E = object.runEndPoint(1, &T);
    // With the normal taken as d1 by d0, the sweep from end 0 to end 1 runs counterclockwise about
    // N. For d0 = (-1,0,0) and d1 = (0,1,0), a is (0,-1,0) and b is (1,0,0), whose cross product
    // (0,0,1) equals N.
    const Vector N = object.getBendPlaneNormal();
    const Vector C = object.getBendCentre(R);
    const Vector a = unitVector(S - C), b = unitVector(E - C);
    // The angle is in radians and does not depend on which end comes first.
    const double angle = bodygeometry::clampedAcos(a * b);
    if (vectorLength(unitVector(cross(a, b)) - N) > 0.05) {
        S = object.runEndPoint(1, nullptr);
        E = object.runEndPoint(0, nullptr);
    }
    // The rotation that takes N onto z and the start direction onto y.
    const double n[3] = {N.x, N.y, N.z}, z[3] = {0, 0, 1};
    // The direction is computed from S again because a still belongs to the end chosen first.
    const Vector u = unitVector(S - C);
    const double s[3] = {u.x, u.y, u.z}, y[3] = {0, 1, 0};
    double rotation[3] = {0, 0, 0}, matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    r3solve(n, z, s, y, rotation);
    rotvec2mat(rotation, matrix);
    sendBendToCad(matrix, S, E, C, R, r, angle);
}

}  // namespace

// The formats are independent, so one call can write several of them, each governed by its own
// setting or open file. The result is 1 in every case, including a disabled component that writes
// nothing.
int StandardComponent::exportMacro()
{
    if (!isEnabled())
        return 1;
    MacroExportState& s = macroExportState();
    if (s.macro && !s.pml)
        exportPlantDesignMacro(*this);
    if (s.pds)
        exportPds(*this);
    if (s.pxfFile != nullptr)
        exportRecords(*this, true);
    if (s.pcfFile != nullptr)
        exportRecords(*this, false);
    // The link needs a connected peer as well as the setting; without one the component is skipped
    // for this output.
    if (s.microStation && primitiveExportSettings().importPeer != nullptr)
        sendToCad(*this);
    return 1;
}
