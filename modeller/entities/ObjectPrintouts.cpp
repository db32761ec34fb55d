// What objects tell about themselves: the connector items of their CSV
// printout, the coordinates that fill a catalogue macro's placeholders, and
// the diagnostics about their connections in the run log and on the console.
#include "EntityHost.h"
#include "core/Seam.h"
#include "EntityTransforms.h"
#include "Global3DEntity.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/solids/KernelCalls.h"
#include "modeller/solids/SolidRegistry.h"

#include "core/TextFunctions.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/Queries.h"
#include "kernel/Topology.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <iostream>

namespace {

constexpr const char* printSourcePath = "src\\Objects\\global3DEntity";

// The fields of a "ct" text, split at commas that no backslash escapes.
std::vector<std::string> splitEscaped(const std::string& text)
{
    // The list starts with one empty field, so the result is never empty: an empty text gives one
    // empty field, and "a,b," gives three, the last of them empty.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash has a special role only directly before a comma. The pair is consumed
        // together and just the comma is kept, so "a\,b,c" splits into "a,b" and "c"; before
        // anything else the backslash stays in the field.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ',') {
            fields.back() += ',';
            ++i;
        } else if (text[i] == ',') {
            fields.emplace_back();
        } else {
            fields.back() += text[i];
        }
    }
    return fields;
}

// Puts a backslash before each comma, the form splitEscaped reads back as one field: "A,B" becomes
// "A\,B".
std::string escapeCommas(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == ',')
            out += '\\';
        out += c;
    }
    return out;
}

int fieldValue(const std::string& field) { return static_cast<int>(cLocaleStrtol(field.c_str(), 10)); }

// The object that owns the connector in the active 3D window; null when not found.
ThreeDEntity* ownerInActiveWindow(const ATTRIB_CONNECT* connector)
{
    const ModelDocument* document = activeDocument();
    BODY* body = Global3DEntity::getAttributeOwnerBody(connector);
    if (document == nullptr || body == nullptr)
        return nullptr;
    return documentFindObjectOfEntity(document, body);
}

// Writes the ancestors' names, nearest parent first and one per line. The object itself is left
// out, a nameless ancestor gives an empty line, and a null object writes nothing.
void writeParentage(std::ostream& out, const ThreeDEntity* object)
{
    // Bounds the walk, so that a parent chain that loops back on itself still ends.
    int guard = 0;
    for (ThreeDEntity* p = object ? object->getParentEntity() : nullptr; p != nullptr && guard++ < 100000;
         p = p->getParentEntity())
        out << (p->getName() ? p->getName() : "") << std::endl;
}

void describeOwner(std::ostream& out, const ATTRIB_CONNECT* connector)
{
    ThreeDEntity* owner = ownerInActiveWindow(connector);
    out << " connected to " << static_cast<const void*>(owner) << " "
        << (owner ? (owner->getName() ? owner->getName() : "") : "Object not found for entity") << " parentage"
        << std::endl;
    writeParentage(out, owner);
}

void dumpConnectorTo(std::ostream& out, const std::string& heading, const ATTRIB_CONNECT* k)
{
    out << heading << std::endl;
    if (k == nullptr)
        return;
    int type = -1, subtype = -1;
    k->getTypeAndId(type, subtype);
    ThreeDEntity* owner = ownerInActiveWindow(k);
    out << "Connector type " << type << " id " << subtype << " on " << static_cast<const void*>(owner) << " "
        << (owner ? (owner->getName() ? owner->getName() : "") : "Object not found for entity") << " with parentage"
        << std::endl;
    writeParentage(out, owner);
    out << (k->isConnected() ? "is connected" : "is not connected") << std::endl;
    if (k->isConnected() && k->getPartner() != nullptr) {
        describeOwner(out, k->getPartner());
        return;
    }
    // Held as a plain ENTITY because the pointer of an unconnected connector may refer to some
    // other kind of entity; the identity is tested before anything is cast to a derived type.
    const ENTITY* recorded = k->getPartner();
    // Two cases leave here: a connected connector whose partner is null, and an unconnected one
    // with nothing recorded. What remains is a connector that says it is unconnected while its
    // pointer is still set, and the branches below tell what that pointer refers to.
    if (k->isConnected() || recorded == nullptr)
        return;
    out << "but connectedTo is not NULL" << std::endl;
    const int kind = recorded->identity(0);
    if (kind == AcisNode_TYPE) {
        out << "AcisNode_TYPE" << std::endl;
    } else if (is_TRANSFORM(recorded)) {
        out << "TRANSFORM_TYPE" << std::endl;
    } else if (kind == GroupNode_TYPE) {
        out << "GroupNode_TYPE" << std::endl;
        out << static_cast<const GroupNode*>(recorded)->getGroupName() << std::endl;
    } else if (kind == ATTRIB_CONNECT_TYPE) {
        out << "ATTRIB_CONNECT_TYPE" << std::endl;
        describeOwner(out, k->getPartner());
    } else if (kind == ATTRIB_NODE_PTR_TYPE) {
        out << "ATTRIB_NODE_PTR_TYPE" << std::endl;
    } else if (kind == ATTRIB_FT_TYPE) {
        out << "ATTRIB_FT_TYPE" << std::endl;
    } else if (is_BODY(recorded)) {
        out << "BODY_TYPE" << std::endl;
        ThreeDEntity* object = documentFindObjectOfEntity(activeDocument(), recorded);
        if (object) {
            out << static_cast<const void*>(object) << " " << (object->getName() ? object->getName() : "")
                << " parentage" << std::endl;
            writeParentage(out, object);
        } else {
            out << "Object with this body not found in model" << std::endl;
        }
    }
}

void connectorDumpHook(std::ostream& out, const std::string& title, const ATTRIB_CONNECT* connection)
{
    dumpConnectorTo(out, title, connection);
}

bool exportAsDesigned()
{
    const GlobalVariables* options = currentOptions();
    // With no options at hand the export counts as "as designed".
    return options == nullptr || options->ExportAsDesigned;
}

// "%n" at its first occurrence that is not the start of a longer number.
std::size_t findPlaceholder(const std::string& text, int n)
{
    const std::string mark = "%" + std::to_string(n);
    // A match followed by another digit belongs to a longer number and is passed over. Looking for
    // 1 in "%12 %1", the match at 0 is followed by '2', so the search goes on and answers 4.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        const std::size_t after = at + mark.size();
        if (after >= text.size() || !std::isdigit(static_cast<unsigned char>(text[after])))
            return at;
    }
    return std::string::npos;
}

}  // namespace

double& macroExportLengthFactor()
{
    // Kept in a function-local static and returned by reference, so callers can change the factor;
    // it then applies to the positions fillMacroPlaceholders writes from that moment on.
    static double factor = 1000.0;
    return factor;
}

BranchPlacementFunction& branchPlacementFunction()
{
    // Null until some module stores a function through the returned reference. While it is null,
    // fillMacroPlaceholders takes the placement from the node tree instead.
    static BranchPlacementFunction placement = nullptr;
    return placement;
}

void Global3DEntity::writeConnectorsCsv(std::string& printout)
{
    for (ATTRIB_CONNECT* c : connectorList()) {
        std::string ct;
        bool prefixed = false;
        getKeyString("ct", ct, prefixed);
        const std::vector<std::string> fields = splitEscaped(ct);
        // The "ct" text must consist of whole triples. An empty text splits into one field, and 1
        // % 3 is not 0, so such an object adds nothing to the printout.
        if (fields.size() % 3 != 0)
            return;
        int type = -1, subtype = -1;
        c->getTypeAndId(type, subtype);
        int endType = 0;
        // Each triple reads type, subtype, end type. With "0,0,5,0,1,7" a connector of type 0 and
        // subtype 1 gets end type 7. If several triples match, the last one wins; if none does,
        // the end type stays 0.
        for (std::size_t i = 0; i + 2 < fields.size(); i += 3)
            if (fieldValue(fields[i]) == type && fieldValue(fields[i + 1]) == subtype)
                endType = fieldValue(fields[i + 2]);
        const std::string t = std::to_string(type), s = std::to_string(subtype), e = std::to_string(endType);
        printout += ",Connector,136," + t + ":" + s;
        printout += ",Id,137," + s;
        printout += ",Type,137," + t;
        printout += ",Subtype,137," + e;
        if (c->isConnected()) {
            if (Global3DEntity* partner = ownerObjectOf(c->getConnectedPartner())) {
                const char* n = partner->getName();
                const std::string name = (n && *n) ? n : "unnamed object";
                // The name is free text inside a comma-separated line, so its own commas are
                // escaped; otherwise one name would read as several fields.
                printout += ",\tConnected To,136," + escapeCommas(name);
            }
        }
    }
}

// Replaces one "%number" mark per record by coordinates carried through the object's placement.
// Stops at the first record whose mark is missing and answers false; out then holds the text with
// the replacements made so far. With no records the text is copied unchanged and the answer is
// true.
bool Global3DEntity::fillMacroPlaceholders(const std::vector<MacroPlaceholder>& records, const std::string& text,
                                           std::string& out)
{
    std::string work = text;
    bool complete = true;
    for (const MacroPlaceholder& record : records) {
        SPAtransf T;
        bool placed = false;
        if (exportAsDesigned()) {
            if (BranchPlacementFunction placement = branchPlacementFunction(); placement && placement(this, T)) {
                // A successful branch placement is also written into the object's own matrix, so
                // calling this method can change the object and not just the text.
                placementMatrix(transfRotationVector(T), Vector(T.translation().x(), T.translation().y(), T.translation().z()),
                                matrix);
                hasTransform = 1;
                placed = true;
            }
        }
        if (!placed) {
            // Used when the export is not "as designed" or no branch placement was given. Without
            // a world view the transform is taken to the object's own host node.
            RotVkNode* world = hostWorldView(hostNode);
            T = ThreeDEntity::getTransfFromToNode(this, world ? world : hostNode, true);
        }
        const SPAposition p(record.position.x, record.position.y, record.position.z);
        SPAvector v;
        if (record.code == -1) {
            // A direction must not pick up the translation, so the carried origin is subtracted.
            // With a pure shift by (5, 0, 0), direction (0, 0, 1) goes to (5, 0, 1), less (5, 0,
            // 0), which is (0, 0, 1) again. Directions are not multiplied by the length factor
            // either.
            v = (p * T) - (SPAposition(0, 0, 0) * T);
        } else {
            const SPAposition q = p * T;
            // Positions keep the translation and are scaled: at the initial factor of 1000, a
            // coordinate of 1.5 is written as 1500.000000.
            v = SPAvector(q.x(), q.y(), q.z()) * macroExportLengthFactor();
        }
        const std::size_t at = findPlaceholder(work, record.number);
        if (at == std::string::npos) {
            complete = false;
            break;
        }
        char buffer[256];
        // Codes 0 and -1 give just the three numbers. Other codes add a second line with a number
        // derived from the record and the code itself; record number 2 gives 3007 + 40 = 3047.
        if (record.code == 0 || record.code == -1)
            std::snprintf(buffer, sizeof buffer, "%.6lf %.6lf %.6lf", v.x(), v.y(), v.z());
        else
            std::snprintf(buffer, sizeof buffer, "%.6lf %.6lf %.6lf \n%d %d", v.x(), v.y(), v.z(),
                          3007 + 20 * record.number, record.code);
        // The mark is the percent sign plus the digits, three characters for number 12. One
        // occurrence goes per record, so a second record with the same number fills the next one.
        // The inserted text holds no percent sign and cannot be taken for a mark later.
        work.replace(at, 1 + std::to_string(record.number).size(), buffer);
    }
    out = work;
    return complete;
}

// Besides logging, this collects the bodies at the other ends of the connections in
// rebuildConnectedBodies. The answer is false as soon as one partner is not a connector or has no
// owning body, but the remaining connectors are still visited.
bool Global3DEntity::printConnections()
{
    bool ok = true;
    const char* n = getName() ? getName() : "";
    for (ATTRIB_CONNECT* c : connectorList()) {
        if (!c->isConnected())
            continue;
        ATTRIB_CONNECT* partner = c->getConnectedPartner();
        if (partner == nullptr)
            continue;
        // This test has to come first, since the owner lookup below treats the partner as a
        // connector.
        if (partner->identity(0) != ATTRIB_CONNECT_TYPE) {
            runLog << "Connector on " << n << " connected to entity of type " << partner->type_name() << std::endl;
            ok = false;
            continue;
        }
        // A connection sits on its body or on one of the body's faces.
        if (BODY* owner = getAttributeOwnerBody(partner)) {
            rebuildConnectedBodies().insert(owner);
            continue;
        }
        const ENTITY* owner = partner->entity();
        runLog << "Connector on " << n << " connected to connector with owner entity of type "
               << (owner ? owner->type_name() : "entity") << std::endl;
        ok = false;
    }
    return ok;
}

// Prints the distance and place of the vertex nearest to the origin, for a shown object with a
// body.
void Global3DEntity::printNearestVertex()
{
    if (!shown || body == nullptr)
        return;
    ENTITY_LIST vertices;
    const outcome r = api_get_vertices(body, vertices);
    if (!r.ok()) {
        reportApiError(r.error_number(), printSourcePath, __LINE__);
        return;
    }
    if (vertices.count() == 0)
        return;
    // Vertex coordinates are stored in the body's own space, so each is multiplied by the body
    // transform before measuring. A body without a transform uses the identity.
    SPAtransf B;
    if (body->transform())
        B = body->transform()->transform();
    double best = 1e11;
    SPAposition nearest;
    for (int i = 0; i < vertices.count(); ++i) {
        auto* v = static_cast<VERTEX*>(vertices[i]);
        if (v->geometry() == nullptr)
            continue;
        const SPAposition p = v->geometry()->coords() * B;
        const double d = (p - SPAposition(0, 0, 0)).len();
        // The strict comparison keeps the first of several equally near vertices.
        if (d < best) {
            best = d;
            nearest = p;
        }
    }
    std::cout << (getName() ? getName() : "") << " " << std::setprecision(10) << best << " " << nearest.x() << " "
              << nearest.y() << " " << nearest.z() << std::endl;
    // Stream precision persists on std::cout, so the default of 6 is put back for later output.
    std::cout << std::setprecision(6);
}

void dumpConnector(const ATTRIB_CONNECT* connector, const std::string& heading)
{
    dumpConnectorTo(runLog, heading, connector);
}

// Registers the dump for use through the hook, where the caller supplies the stream; dumpConnector
// writes the same text to the run log.
void installConnectorDump() { setConnectionDumpHook(connectorDumpHook); }

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda reads the slot when it is called, not when this object is constructed, so a function
// stored later is seen.
const SeamListing listedSeam("branchPlacementFunction", [] { return static_cast<bool>(branchPlacementFunction()); });
}  // namespace
