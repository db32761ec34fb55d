// Connecting catalogue components into pipework: the sizes on both sides of
// a connection, the end-type check, attaching a component so that one of its
// connectors mates with one of this object's (with or without the gap of a
// gasket), closing a distance by stretching a pipe or sliding a run, and
// bringing a pipe end into the plane of another connector.
#include "ComponentConnection.h"

#include "core/Seam.h"
#include "EntityHost.h"
#include "EntityTransforms.h"
#include "Global3DEntity.h"

#include "modeller/entities/ObjectClassSlots.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/KernelCalls.h"

#include "core/PlaneLineGeometry.h"
#include "core/TextFunctions.h"
#include "kernel/Construction.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace {

constexpr const char* sourcePath = "src\\Objects\\global3DEntity";

// Runs f inside one kernel API bracket tagged with sourcePath and the given line. Callers pass
// __LINE__ themselves, because written in here it would name the same line for every call.
template <class F>
void bracket(F f, int line)
{
    runSolidApi([&](outcome&) { f(); }, ApiLocation{sourcePath, line});
}

SPAvector asSpaVector(const Vector& v) { return SPAvector(v.x, v.y, v.z); }
SPAposition asSpaPosition(const Vector& v) { return SPAposition(v.x, v.y, v.z); }
Vector toVector(const SPAposition& p) { return Vector(p.x(), p.y(), p.z()); }

// Moves the other object so that its connector P sits at the origin, joins P
// to K (each step a history state of its own) and reads the directions and
// references the placing rotation is made from.
struct MatingFrames {
    Vector dP, rP, dK, rK, pK;
};
// Changes the model before it returns: the other body has been moved and K and P are joined.
// Callers therefore do their checks first and afterwards only have to place the body.
MatingFrames joinAtOrigin(Global3DEntity* self, Global3DEntity* other, ATTRIB_CONNECT* K, ATTRIB_CONNECT* P,
                          threeDrawClass_c* window)
{
    Vector p;
    other->getConnectorPosition(p, P);
    // Shifting by -p puts P exactly on the origin. The rotation made later turns about the origin,
    // so it leaves P where it is.
    bracket([&] { api_transform_entity(other->getBody(), translate_transf(asSpaVector(-p))); }, __LINE__);
    windowNoteHistoryState(window);
    Global3DEntity::connectConnectors(K, P);
    windowNoteHistoryState(window);
    // P's position is not read again, since it is the origin by now. K's position is kept, as it
    // becomes the final translation.
    MatingFrames f;
    other->getConnectorDirection(f.dP, P);
    other->getConnectorReference(f.rP, P);
    self->getConnectorDirection(f.dK, K);
    self->getConnectorReference(f.rK, K);
    self->getConnectorPosition(f.pK, K);
    return f;
}

// The rotation by the length of the rotation vector about its direction (the identity for zero).
SPAtransf rotationAbout(const Vector& v)
{
    const double angle = vectorLength(v);
    // A zero vector has no direction to normalise, so it must leave before unitVector. Written as
    // a negated comparison, the test also catches a NaN length.
    if (!(angle > 0.0))
        return SPAtransf();
    return rotate_transf(angle, asSpaVector(unitVector(v)));
}

// The size of one side of a connection, shown in the status line.
double sideSize(Global3DEntity& object, int subtype)
{
    bool prefixed = false;
    if (object.getType() == ArPIPE) {
        float de = 0.0f;
        object.getKeyFloat("de", de, prefixed);
        // Only the text is cut to a whole number: a pipe of 60.3 shows as 60 while 60.3 is
        // returned.
        showStatusMessage(("Pipe size: " + std::to_string(static_cast<int>(de))).c_str());
        return de;
    }
    if (object.getType() == ArSTANDARD_COMPONENT) {
        const double size = object.getConnectionNominalSize(subtype);
        showStatusMessage(("Component size: " + std::to_string(static_cast<int>(size))).c_str());
        return size;
    }
    // Zero stands for "no size known"; getMatingSizes relies on it to fall back to the size of
    // this object.
    return 0.0;
}

// The end type that the "ct" list gives the connector; -1 when no triple names it.
int endTypeIn(const std::string& ct, const ATTRIB_CONNECT* c)
{
    int* values = nullptr;
    const int n = parseIntList(ct, ",", &values);
    int found = -1;
    // The list holds triples of connector type, subtype and end type. With "0,0,2,0,1,3" a
    // connector of type 0 and subtype 1 skips the first triple and gets 3. The bound i + 2 < n
    // leaves an incomplete triple at the end unread.
    for (int i = 0; i + 2 < n; i += 3)
        if (values[i] == connectorTypeOf(c) && values[i + 1] == connectorSubtypeOf(c)) {
            found = values[i + 2];
            break;
        }
    // The parsed array belongs to this function, which is why the loop breaks out instead of
    // returning from inside.
    delete[] values;
    return found;
}

}  // namespace

// Picks the catalogue key that holds the size of one end and reads it as a nominal size. Object
// codes 103 and 104 keep a size per end, chosen by index; other codes use "sz" whatever the index.
// An index of -1 means that the caller names no end. The answer is 0 when the code or the size
// cannot be read.
float Global3DEntity::getConnectionNominalSize(int index)
{
    bool prefixed = false;
    int code = 0;
    if (!getKeyInt("oc", code, prefixed))
        return 0.0f;
    const char* key = "sz";
    if (code == 103 || code == 104) {
        if (index == -1) {
            // The first run end still free decides which size fits.
            const ATTRIB_CONNECT* open = findFreeConnectorOfType(0);
            // With no free end left, code 103 falls back to index 1 and so to "d2", and code 104
            // to index 2 and so to "d3".
            index = open != nullptr ? connectorSubtypeOf(open) : (code == 103 ? 1 : 2);
            if (code == 103 && index > 1)
                return 0.0f;
        }
        // For code 103 an index other than 0 reads "d2"; the limit to 0 and 1 above applies only
        // to an index found from a free connector.
        if (code == 103)
            key = index == 0 ? "d1" : "d2";
        else if (index == 0)
            key = "d1";
        else if (index == 1)
            key = "d2";
        else if (index == 2 || index < 0)
            key = "d3";
        else
            return 0.0f;
    }
    float size = 0.0f;
    if (!getKeyNominalSize(key, size, prefixed))
        return 0.0f;
    return size;
}

// Returns a reference to the one stored pointer, so the same function serves to install the
// chooser and to read it.
StandardPipeChooser& standardPipeChooser()
{
    static StandardPipeChooser chooser = nullptr;
    return chooser;
}

bool chooseStandardPipe(threeDrawClass_c* window, std::string& sizeText, double& diameter)
{
    // Cleared before the chooser is looked up, so a missing chooser cannot leave text from an
    // earlier pick. The diameter is then left as it came in.
    sizeText.clear();
    if (StandardPipeChooser chooser = standardPipeChooser())
        return chooser(window, sizeText, diameter);
    return false;
}

CatalogueDimensionValues& catalogueDimensionValues()
{
    static CatalogueDimensionValues lookup = nullptr;
    return lookup;
}

BubbleOverlayOffer& bubbleOverlayOffer()
{
    static BubbleOverlayOffer offer = nullptr;
    return offer;
}

// Pairs the size of this object at the connector with the size of the other object. The other side
// is asked with -1, so a component of code 103 or 104 answers for its first free end.
std::pair<double, double> Global3DEntity::getMatingSizes(Global3DEntity* other, const ATTRIB_CONNECT* connector)
{
    const double s = sideSize(*this, connector ? connectorSubtypeOf(connector) : -1);
    const double t = other ? sideSize(*other, -1) : 0.0;
    // An unknown size on the other side counts as equal to this one: 80 against 0 gives (80, 80),
    // and so does a null other.
    return t != 0.0 ? std::make_pair(s, t) : std::make_pair(s, s);
}

// The connector is looked up in this object's "ct" list and otherConnector in the other's, so
// swapping the two arguments compares the wrong ends. Objects without a list are let through,
// because there is nothing to compare.
bool Global3DEntity::checkConnectorSubtypes(Global3DEntity* other, const ATTRIB_CONNECT* otherConnector,
                                            const ATTRIB_CONNECT* connector)
{
    if (other == nullptr)
        return true;
    std::string mine, theirs;
    bool prefixed = false;
    getKeyString("ct", mine, prefixed);
    other->getKeyString("ct", theirs, prefixed);
    if (mine.empty() || theirs.empty())
        return true;
    // Two connectors that neither list names both give -1 and pass. One named and one unnamed
    // connector differ and are refused.
    if (endTypeIn(mine, connector) != endTypeIn(theirs, otherConnector)) {
        showStatusMessage("Incompatible connector subtypes");
        return false;
    }
    return true;
}

// Returns null on success and a message otherwise. The refusals come before joinAtOrigin, so a
// refused component has been neither moved nor joined.
const char* Global3DEntity::attachComponent(Global3DEntity* other, ATTRIB_CONNECT* K, bool second,
                                            ATTRIB_CONNECT* P)
{
    if (other == nullptr)
        return "No free connector on this object";
    if (P == nullptr) {
        P = other->getConnectorBySubtype(second ? 2 : 0);
        // A component whose last size is well below this object's size joins with its first end.
        bool prefixed = false;
        double o = 0.0, v = 0.0;
        bool haveO = false;
        // The last key present wins: a component with "d1" 100 and "d2" 80 but no "d3" leaves o at
        // 80.
        for (const char* key : {"d1", "d2", "d3"})
            if (other->getKeyReal(key, v, prefixed)) {
                o = v;
                haveO = true;
            }
        double m = 0.0;
        bool haveM = false;
        const int code = getObjectCode();
        // The size of this object comes from the key that fits its kind. For any other kind haveM
        // stays false and the end chosen above is kept.
        if (getType() == ArPIPE)
            haveM = getKeyReal("de", m, prefixed);
        else if (code == 100 || code == 101 || code == 105 || code == 111)
            haveM = getKeyReal("sz", m, prefixed);
        else if (code == 103 || code == 104)
            haveM = getKeyReal(connectorSubtypeOf(K) == 0 ? "d1" : "d2", m, prefixed);
        // With m = 100 and o = 80 the difference of 20 exceeds the tolerance and the end of
        // subtype 0 is used, even if the second end was asked for. Equal sizes keep the earlier
        // choice.
        if (haveO && haveM && m - o > 0.001)
            P = other->getConnectorBySubtype(0);
    }
    if (P == nullptr || K == nullptr)
        return "No free connector on this object";
    if (!checkConnectorSubtypes(other, P, K))
        return "Incompatible connector subtypes";
    threeDrawClass_c* window = hostWindow(hostNode);
    const MatingFrames f = joinAtOrigin(this, other, K, P, window);
    const Vector &dP = f.dP, &rP = f.rP, &dK = f.dK, &rK = f.rK, &pK = f.pK;
    Vector v;
    // The target direction is -dK, not dK, because mated connectors face each other. The reference
    // vectors settle the remaining turn about that direction.
    triadRotationVector(dP, -dK, rP, rK, v);
    // The left factor acts first: P is turned while it sits on the origin and then carried to K.
    // The other way round, the rotation would swing P away from K.
    const SPAtransf place = rotationAbout(v) * translate_transf(asSpaVector(pK));
    bracket([&] { api_transform_entity(other->body, place); }, __LINE__);
    windowNoteHistoryState(window);
    // The body has just moved, so the cached transform must be renewed before anything reads it.
    other->refreshTransformCache();
    refreshTreeStatus();
    other->refreshTreeStatus();
    return nullptr;
}

// Like attachComponent, but the caller must name both connectors, no end types are compared, and
// the body is backed off by a gap before it is turned into place.
const char* Global3DEntity::attachComponentWithGap(Global3DEntity* other, ATTRIB_CONNECT* K, ATTRIB_CONNECT* P)
{
    // The empty text is still not null, so a caller that takes null for success sees this as a
    // refusal without a message.
    if (other == nullptr)
        return "";
    if (K == nullptr || P == nullptr)
        return "No free connector on this object";
    threeDrawClass_c* window = hostWindow(hostNode);
    const MatingFrames f = joinAtOrigin(this, other, K, P, window);
    const Vector &dP = f.dP, &rP = f.rP, &dK = f.dK, &rK = f.rK, &pK = f.pK;
    std::string ct;
    bool prefixed = false;
    if (getKeyString("ct", ct, prefixed)) {
        double gap = 0.0;
        switch (K->getEndType(ct)) {
        case 2: {
            // This gap stands unless the catalogue gives exactly one value for the standard and
            // size. No value, or several different ones, leave it in force.
            gap = 0.003;
            std::string standard;
            CatalogueDimensionValues lookup = catalogueDimensionValues();
            if (lookup && other->getKeyString("st", standard, prefixed)) {
                // The diameter is cut to a whole number to match the size text: a radius of 44.45
                // gives 88.9 and asks for "88".
                const std::string sizeText = std::to_string(static_cast<long>(2.0 * K->getRadius()));
                const std::vector<std::string> values = lookup(standard, 113, "bk", sizeText);
                if (values.size() == 1)
                    gap = std::atof(values[0].c_str());
            }
            break;
        }
        case 3: gap = getGasketThickness(); break;
        default: break;
        }
        // The shift runs against dP while P is on the origin. With dP = (1, 0, 0) and a gap of
        // 0.003, P goes to (-0.003, 0, 0); turning dP onto -dK then leaves P 0.003 in front of K
        // along dK. Other end types shift by zero but still note a history state.
        const Vector shift = -gap * unitVector(dP);
        bracket([&] { api_transform_entity(other->body, translate_transf(asSpaVector(shift))); }, __LINE__);
        windowNoteHistoryState(window);
    }
    Vector v;
    triadRotationVector(dP, -dK, rP, rK, v);
    SPAtransf place;
    bracket(
        [&] {
            // Rotation first, then the move to K, and last the inverse of this object's transform
            // to world.
            place = rotationAbout(v) * translate_transf(asSpaVector(pK)) *
                    getTransfToWorld(this, hostNode, false).inverse();
        },
        __LINE__);
    bracket([&] { api_transform_entity(other->body, place); }, __LINE__);
    windowNoteHistoryState(window);
    other->refreshTransformCache();
    refreshTreeStatus();
    other->refreshTreeStatus();
    return nullptr;
}

// Moves the other object until Q meets K and only then joins them, so a false answer leaves the
// connectors unjoined. The int parameter is not used.
bool Global3DEntity::mateAndConnect(Global3DEntity* other, int, ATTRIB_CONNECT* K, ATTRIB_CONNECT* Q)
{
    if (other == nullptr || K == nullptr || Q == nullptr)
        return false;
    // T takes points from the other object's frame into this one's. K's position therefore needs
    // the inverse before it can be compared with Q's.
    const SPAtransf T = getRelativeTransform(other->getHostNode(), hostNode, other->getParentEntity(), parentEntity);
    Vector k, o;
    getConnectorPosition(k, K);
    const Vector m = toVector(asSpaPosition(k) * T.inverse());
    other->getConnectorPosition(o, Q);
    if (other->getType() == ArPIPE) {
        const ObjectClassSlots& classSlots = objectClassSlots();
        // Stretching a pipe is done through an installed slot; when the slot is empty this is
        // reported and nothing is moved.
        if (!other->isPipe() || !seamOrReport(classSlots.extendPipeToPoint, "objectClassSlots.extendPipeToPoint"))
            return false;
        classSlots.extendPipeToPoint(*other, m, o);
    } else if (other->getType() == ArSTANDARD_COMPONENT) {
        // A length has no sign, so the test below supplies the direction of the slide: 0.2 becomes
        // -0.2 when it finds the point on the away side.
        double d = vectorLength(m - o);
        if (isPointAwayFromConnector(o, K))
            d = -d;
        other->slideConnectedObjects(d, false, nullptr);
    } else {
        return false;
    }
    connectConnectors(K, Q);
    windowNoteHistoryState(hostWindow(hostNode));
    return true;
}

// Brings K into the plane through Q without joining the connectors. A pipe is lengthened or
// shortened to the plane; any other object is slid together with what is connected to it.
bool Global3DEntity::alignConnectorTo(Global3DEntity* other, ATTRIB_CONNECT* Q, ATTRIB_CONNECT* K)
{
    if (other == nullptr || Q == nullptr || K == nullptr)
        return false;
    const SPAtransf T = getRelativeTransform(other->getHostNode(), hostNode, other->getParentEntity(), parentEntity);
    Vector p, q, qd;
    getConnectorPosition(p, K);
    other->getConnectorPosition(q, Q);
    other->getConnectorDirection(qd, Q);
    const Vector s = toVector(asSpaPosition(q) * T);
    if (getType() == ArPIPE) {
        // A direction must turn with T but not shift with it, so the image of the origin is
        // subtracted. If T only shifts by (5, 0, 0), then (0, 0, 1) becomes (5, 0, 1) - (5, 0, 0),
        // which is (0, 0, 1) again.
        const Vector n = unitVector(toVector(asSpaPosition(qd) * T) - toVector(SPAposition(0, 0, 0) * T));
        // The plane is the set of points x with n * x = c; it passes through Q as seen in this
        // object's frame.
        const double c = n * s;
        Vector a0, a1;
        getConnectorPosition(a0, getConnector(0, 0));
        getConnectorPosition(a1, getConnector(0, 1));
        const Vector axis = unitVector(a0 - a1);
        // An axis within a degree of the plane never meets it at a sensible point.
        if (std::fabs(std::numbers::pi / 2 - std::fabs(angleBetween(n, axis))) < 0.017453292519943295)
            return false;
        const Vector target = intersectSegmentWithPlane(a0, a1, n, c);
        moveConnectorTo(target, p);
        return true;
    }
    slideConnectedObjects(vectorLength(s - p), false, nullptr);
    return true;
}

StandardsTablesDialog& standardsTablesDialog()
{
    static StandardsTablesDialog dialog;
    return dialog;
}

namespace {

using ListRows = std::vector<std::string> (*)(const std::vector<int>&, const std::string&, const std::string&);

// Asks for the dialog before each use. A missing create function and a nonzero answer end in the
// same message, so callers need not add their own.
bool standardsTablesCreated()
{
    const StandardsTablesDialog& dialog = standardsTablesDialog();
    if (dialog.create == nullptr || dialog.create() != 0) {
        showStatusMessage("Unable to Create Standard Table: Operation Cancelled.");
        return false;
    }
    return true;
}

}  // namespace

std::string selectComponentFromStandardsTable(std::string& out, int category, const std::string& sizeFilter,
                                              const std::string& constraint, const std::string& parameters)
{
    out.clear();
    showStatusMessage("Double-Click the desired Component from the list");
    if (!standardsTablesCreated())
        return out;
    const StandardsTablesDialog& dialog = standardsTablesDialog();
    const std::vector<int> filter{category};
    // Here the constraint comes before the size filter, while the list function takes them the
    // other way round. Both are strings, so the compiler does not notice a swap.
    if (dialog.show == nullptr || dialog.show(filter, -1, -1, constraint, sizeFilter) != 0) {
        showStatusMessage("No Object Selected: Operation Cancelled.");
        return out;
    }
    // A failed request may have left partial text in out; clearing it keeps the rule that empty
    // means nothing was chosen.
    if (dialog.getStandardParameters == nullptr || dialog.getStandardParameters(out, parameters) != 0)
        out.clear();
    return out;
}

// Fills out without showing the dialog for a choice. The constraint precedes the size filter here,
// unlike in selectComponentFromStandardsTable.
std::vector<std::string> selectComponentsFromStandardsTable(std::vector<std::string>& out, int category,
                                                            const std::string& constraint,
                                                            const std::string& sizeFilter)
{
    out.clear();
    if (!standardsTablesCreated())
        return out;
    if (ListRows rows = standardsTablesDialog().list)
        out = rows({category}, sizeFilter, constraint);
    return out;
}

// The seams declared here, in the list the start-up checks.
namespace {
// The listing gets a function instead of a value, so the slot can be read when the check runs,
// after the program has installed it.
const SeamListing listedSeam("catalogueDimensionValues", [] { return static_cast<bool>(catalogueDimensionValues()); });
}  // namespace
