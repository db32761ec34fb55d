/*
 * Joins and parts pairs of connections and carries them through saving, loading, copying and
 * deletion. Each side holds a join as both the connected flag and the connectedTo pointer, and
 * save_data logs a side whose flag is clear while its pointer is not. The api_ functions wrap
 * their change in runSolidApi; the members that join and part only call backup() before writing.
 * The pair counter, the warned flag and the dump hook are shared by the whole process.
 */
#include "ATTRIB_CONNECT.h"

#include "KernelCalls.h"

#include "core/TextFunctions.h"
#include "kernel/Queries.h"
#include "kernel/Topology.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include <cstdint>
#include <cstdlib>

TRV_CLASS_IMPL(ATTRIB_CONNECT, ATTRIB_TRV, "connection", 3, ATTRIB_CONNECT_TYPE)

const char* const badConnectionWarning =
    "A damaged connection was found while the model was saved.\n"
    "Please send the most recent run log file (PyxRun*.log in the temporary directory) "
    "to customer support.";

namespace {
constexpr const char* sourcePath = "src\\ApiTRV\\attribConnect";

int pairCounter = 10;
bool badConnectionWarned = false;

void dumpOwnFields(std::ostream& out, const std::string& title, const ATTRIB_CONNECT* connection)
{
    out << title << std::endl;
    if (connection)
        connection->dumpFields(out);
}

ConnectionDumpHook connectionDump = dumpOwnFields;
}  // namespace

ConnectionDumpHook setConnectionDumpHook(ConnectionDumpHook hook)
{
    ConnectionDumpHook previous = connectionDump;
    connectionDump = hook ? hook : dumpOwnFields;
    return previous;
}

void resetConnectionProcessState()
{
    pairCounter = 10;
    badConnectionWarned = false;
}

ATTRIB_CONNECT::ATTRIB_CONNECT(ENTITY* owner, const SPAposition& pos, const SPAvector& dir, const SPAvector& up,
                               int type, int id)
    : ATTRIB_TRV(owner), position(pos), direction(dir), upDirection(up)
{
    backup();
    // Either half being -1 makes the whole word -1. Otherwise type 2 with id 5 gives 5 * 256 + 2 =
    // 1282. The largest positive id that reads back unchanged is 8388607.
    if (type == -1 || id == -1)
        typeAndId = -1;
    else
        typeAndId = static_cast<int>((static_cast<uint32_t>(id) << 8) | (static_cast<uint32_t>(type) & 0xFFu));
}

void ATTRIB_CONNECT::getTypeAndId(int& type, int& id) const
{
    // Tested before unpacking, since -1 & 0xFF would come out as type 255. From 1282 the mask
    // gives 2 and the shift gives 5.
    if (typeAndId == -1) {
        type = -1;
        id = -1;
        return;
    }
    type = typeAndId & 0xFF;
    id = typeAndId >> 8;
}

void ATTRIB_CONNECT::setConnectionHighlight(ATTRIB_CONNECT* connection, bool on)
{
    if (connection)
        connection->highlighted = on ? 1 : 0;
}

// Numbers are handed out on first request, not on joining, and both sides get the same one. The
// counter is raised first, so after a fresh start the first pair gets 20 and the next 30.
int ATTRIB_CONNECT::getPairNumber()
{
    if (pairNumber == 0 && connectedTo) {
        pairCounter += 10;
        pairNumber = pairCounter;
        connectedTo->pairNumber = pairCounter;
    }
    return pairNumber;
}

void ATTRIB_CONNECT::join(ATTRIB_CONNECT* other)
{
    backup();
    other->backup();
    connectedTo = other;
    connected = 1;
    other->connectedTo = this;
    other->connected = 1;
}

bool ATTRIB_CONNECT::connectTo(ATTRIB_CONNECT* other, bool reciprocal)
{
    if (!other || other == this || !isFree())
        return false;
    if (reciprocal) {
        // Asked by the other side, which checked that both are free.
        backup();
        connectedTo = other;
        connected = 1;
        return true;
    }
    if (!other->isFree())
        return false;
    // Passing true makes the partner link only its own side, which ends the recursion.
    other->connectTo(this, true);
    backup();
    connectedTo = other;
    connected = 1;
    return true;
}

bool ATTRIB_CONNECT::disconnect(bool reciprocal)
{
    if (!connected)
        return false;
    // Must run while connectedTo is still set. A partner that points elsewhere keeps its own join.
    if (!reciprocal && connectedTo && connectedTo->connectedTo == this)
        connectedTo->disconnect(true);
    backup();
    connectedTo = nullptr;
    connected = 0;
    return true;
}

void ATTRIB_CONNECT::clearLinks()
{
    connectedTo = nullptr;
    secondLink = nullptr;
}

// Parts the partner while the links can still be read, so that it does not go on pointing at a
// lost attribute; the base class's lose() therefore comes last.
void ATTRIB_CONNECT::lose()
{
    backup();
    if (connected) {
        if (connectedTo && connectedTo->connectedTo == this)
            connectedTo->disconnect(true);
        connectedTo = nullptr;
        connected = 0;
    }
    ATTRIB_TRV::lose();
}

// The new attribute hooks itself to newOwner through the base constructor, so the pointer is not
// kept. With -1 for type and id, getEndType gives 0 for it.
void ATTRIB_CONNECT::split_owner(ENTITY* newOwner)
{
    ACIS_NEW ATTRIB_CONNECT(newOwner, position, direction, upDirection, -1, -1);
}

// Type 2 looks its id up in ct, read as triples of type, id and kind. With id 5, "2,4,0,2,5,3"
// passes over the first triple and finds kind 3 in the second, giving 3; kind 0 would give 2. A
// missing id, another kind or a field count not divisible by three gives 0.
int ATTRIB_CONNECT::getEndType(const std::string& ct) const
{
    if (typeAndId == -1)
        return 0;
    int type = 0, id = 0;
    getTypeAndId(type, id);
    switch (type) {
    case 0:
    case 4:
        return 1;
    case 3:
        return 4;
    case 2: {
        const std::vector<std::string> fields = splitStringEscaped(ct, ",", '\\');
        if (fields.size() % 3 != 0)
            return 0;
        for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
            if (std::atoi(fields[i].c_str()) == 2 && std::atoi(fields[i + 1].c_str()) == id) {
                const int kind = std::atoi(fields[i + 2].c_str());
                return kind == 0 ? 2 : kind == 3 ? 3
                                                 : 0;
            }
        }
        return 0;
    }
    default:
        return 0;
    }
}

void ATTRIB_CONNECT::dumpFields(std::ostream& out) const
{
    int type = 0, id = 0;
    getTypeAndId(type, id);
    out << "Connection " << static_cast<const void*>(this) << " owner " << static_cast<const void*>(entity())
        << std::endl;
    out << "  version " << version << " type " << type << " id " << id << " text \"" << text << "\"" << std::endl;
    out << "  position " << position.x() << " " << position.y() << " " << position.z() << std::endl;
    out << "  direction " << direction.x() << " " << direction.y() << " " << direction.z() << std::endl;
    out << "  upDirection " << upDirection.x() << " " << upDirection.y() << " " << upDirection.z() << std::endl;
    out << "  connected " << connected << " connectedTo " << static_cast<const void*>(connectedTo)
        << " secondLink " << static_cast<const void*>(secondLink) << std::endl;
}

// restore_data reads in this same order, so the two must change together. Coordinates are narrowed
// to float, about seven significant digits; radius, highlight and pair number are not written.
void ATTRIB_CONNECT::save_data(ENTITY_LIST& list) const
{
    write_id_level("connection", 3);
    ATTRIB_TRV::save_data(list);
    write_int(version);
    write_float(static_cast<float>(position.x()));
    write_float(static_cast<float>(position.y()));
    write_float(static_cast<float>(position.z()));
    for (const SPAvector& v : {direction, upDirection})
        for (int i = 0; i < 3; ++i)
            write_float(static_cast<float>(v.coordinate(i)));
    write_int(spare1);
    write_int(spare2);
    write_int(spare3);
    write_int(spare4);
    write_int(connected);
    // Each such case is logged, and flushed before the message box can hold things up; the box
    // appears once. The save then goes on and writes the pointer as it stands.
    if (!connected && connectedTo) {
        runLog << "Bad Connection" << std::endl;
        connectionDump(runLog, "", this);
        runLog.flush();
        if (!badConnectionWarned) {
            badConnectionWarned = true;
            showMessage(badConnectionWarning, 7);
        }
    }
    write_ptr(connectedTo, list);
    write_ptr(secondLink, list);
    write_int(typeAndId);
    write_string(text);
}

void ATTRIB_CONNECT::restore_data()
{
    ATTRIB_TRV::restore_data();
    const int stored = read_int();
    double p[3];
    for (double& v : p)
        v = read_float();
    position = SPAposition(p[0], p[1], p[2]);
    for (SPAvector* v : {&direction, &upDirection}) {
        double c[3];
        for (double& x : c)
            x = read_float();
        *v = SPAvector(c[0], c[1], c[2]);
    }
    spare1 = read_int();
    spare2 = read_int();
    spare3 = read_int();
    spare4 = read_int();
    connected = read_int() != 0 ? 1 : 0;
    // Until fix_pointers runs, these two links hold record numbers from the file, not addresses,
    // and must not be followed.
    read_ptr(connectedTo);
    read_ptr(secondLink);
    // Other versions are taken to have no type word or text in the record; reading them would eat
    // into what follows.
    if (stored == 2) {
        typeAndId = read_int();
        read_string(text, sizeof text);
    }
    version = 2;
}

void ATTRIB_CONNECT::copy_step(ENTITY_LIST& list, const ATTRIB_CONNECT* src, pointer_map* pm, int dpcpy_skip,
                               SCAN_TYPE reason)
{
    ATTRIB_TRV::copy_step(list, src, pm, dpcpy_skip, reason);
    version = src->version;
    position = src->position;
    direction = src->direction;
    upDirection = src->upDirection;
    spare1 = 0;
    spare2 = src->spare2;
    spare3 = src->spare3;
    spare4 = src->spare4;
    typeAndId = src->typeAndId;
    std::memcpy(text, src->text, sizeof text);
    // A copy starts unjoined.
    connected = 0;
    // The source's partner still points at the source, so a copied pointer would make a one-sided
    // join.
    connectedTo = nullptr;
    secondLink = nullptr;
}

void ATTRIB_CONNECT::fix_pointers(ENTITY** array, SCAN_TYPE reason)
{
    ATTRIB_TRV::fix_pointers(array, reason);
    fix_ptr(array, connectedTo);
    fix_ptr(array, secondLink);
}

void api_connect_attribs(ATTRIB_CONNECT* a, ATTRIB_CONNECT* b)
{
    if (!a || !b)
        return;
    runSolidApi([&](outcome&) {
        // Both sides must be free: a side already joined, or still linked
        // to another connection, keeps its join.
        if (a != b && a->isFree() && b->isFree())
            a->join(b);
    });
}

void api_disconnect_attrib(ATTRIB_CONNECT* a)
{
    if (!a)
        return;
    runSolidApi([&](outcome&) { a->disconnect(false); });
}

void api_delete_connection(ATTRIB_CONNECT* a)
{
    if (!a)
        return;
    runSolidApi([&](outcome&) {
        // Takes the attribute out of its owner's chain before it is deleted.
        a->unhook();
        const outcome deleted = api_del_entity(a);
        if (!deleted.ok())
            reportApiError(deleted.error_number(), sourcePath, __LINE__);
    });
}

// True comes back for a null connection too, so the result does not tell whether anything changed.
// backup() comes before the assignment because undo needs the old value.
bool api_connection_set_position(ATTRIB_CONNECT* a, const SPAposition& position)
{
    if (a)
        runSolidApi([&](outcome&) {
            a->backup();
            a->position = position;
        });
    return true;
}

bool api_connection_set_direction(ATTRIB_CONNECT* a, const SPAvector& direction)
{
    if (a)
        runSolidApi([&](outcome&) {
            a->backup();
            a->direction = direction;
        });
    return true;
}

bool api_connection_set_up_direction(ATTRIB_CONNECT* a, const SPAvector& upDirection)
{
    if (a)
        runSolidApi([&](outcome&) {
            a->backup();
            a->upDirection = upDirection;
        });
    return true;
}

ATTRIB_CONNECT* findConnectAttrib(const ENTITY* entity)
{
    if (!entity)
        return nullptr;
    return static_cast<ATTRIB_CONNECT*>(find_leaf_attrib(entity, ATTRIB_CONNECT_TYPE));
}

ENTITY_LIST listConnections(BODY* body)
{
    ENTITY_LIST connections;
    // Turning down each connection keeps the walk going to its end; a null body gives an empty
    // list.
    findConnection(body, [&connections](ATTRIB_CONNECT* c) {
        connections.add(c);
        return false;
    });
    return connections;
}
