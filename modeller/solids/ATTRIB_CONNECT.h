#pragma once
// A connection point of a modelled object: a frame (position, direction, up
// direction), the connector's type and id on its object, and the link to the
// connection it is joined to. Joins are mutual: both sides point at each other.

#include "ATTRIB_TRV.h"

#include "kernel/ATTRIB.h"
#include "kernel/SPAvector.h"
#include "kernel/Topology.h"
#include "kernel/outcome.h"

#include <ostream>
#include <string>

class BODY;

class ATTRIB_CONNECT : public ATTRIB_TRV {
public:
    static constexpr int maxText = 63;

    ATTRIB_CONNECT() = default;
    // Packs id * 256 + (type & 0xFF), or -1 when type or id is -1.
    ATTRIB_CONNECT(ENTITY* owner, const SPAposition& position, const SPAvector& direction,
                   const SPAvector& upDirection, int type, int id);
    TRV_LEAF_MEMBERS(ATTRIB_CONNECT)
    void fix_pointers(ENTITY** array, SCAN_TYPE reason) override;
    void lose() override;
    // A new piece or copy of the owner gets an unjoined connection with the same frame.
    void split_owner(ENTITY* newOwner) override;
    void copy_owner(ENTITY* copy) override { split_owner(copy); }
    void merge_owner(ENTITY*, logical) override {}

    SPAposition getPosition() const { return position; }
    SPAvector getDirection() const { return direction; }
    SPAvector getUpDirection() const { return upDirection; }
    void getTypeAndId(int& type, int& id) const;
    int getTypeAndIdWord() const { return typeAndId; }
    ATTRIB_CONNECT* getConnectedPartner() const { return connected ? connectedTo : nullptr; }
    ATTRIB_CONNECT* getPartner() const { return connectedTo; }
    ENTITY* getSecondLink() const { return secondLink; }
    bool isConnected() const { return connected == 1; }
    double getRadius() const { return radius; }
    void setRadius(double r) { radius = r; }
    bool isHighlighted() const { return highlighted != 0; }
    static void setConnectionHighlight(ATTRIB_CONNECT* connection, bool on);
    int getPairNumber();
    const char* getText() const { return text; }
    int getVersion() const { return version; }

    // With history, no bracket. connectTo refuses (false, nothing changed)
    // when other is null, when either side is already joined or still links
    // to another connection.
    bool connectTo(ATTRIB_CONNECT* other, bool reciprocal);
    // False when not connected. Parts the partner too only when it points back here.
    bool disconnect(bool reciprocal);
    // Clears both links without history, leaving the connected flag.
    void clearLinks();

    // End type from the owning object's "ct" text.
    int getEndType(const std::string& ct) const;

    // Draws the frame into the current legacy GL context as one GL_LINES batch.
    bool drawAxes() const;

    // Writes the connection's own fields, for the damaged-join dump.
    void dumpFields(std::ostream& out) const;

private:
    friend void api_connect_attribs(ATTRIB_CONNECT*, ATTRIB_CONNECT*);
    friend void api_disconnect_attrib(ATTRIB_CONNECT*);
    friend bool api_connection_set_position(ATTRIB_CONNECT*, const SPAposition&);
    friend bool api_connection_set_direction(ATTRIB_CONNECT*, const SPAvector&);
    friend bool api_connection_set_up_direction(ATTRIB_CONNECT*, const SPAvector&);
    // Whether this side can take a new partner.
    bool isFree() const { return connected == 0 && connectedTo == nullptr; }
    // Joins both sides; both must be free.
    void join(ATTRIB_CONNECT* other);

    int version = 2;
    int typeAndId = -1;
    char text[maxText + 1] = {};
    char highlighted = 0;
    SPAposition position;
    SPAvector direction;
    SPAvector upDirection;
    int spare1 = 0, spare2 = 0, spare3 = -1, spare4 = -1;
    int connected = 0;
    ATTRIB_CONNECT* connectedTo = nullptr;
    ENTITY* secondLink = nullptr;
    double radius = 0;
    int pairNumber = 0;
};

// A connector's type and subtype; -1 for no connector.
inline int connectorTypeOf(const ATTRIB_CONNECT* c)
{
    int type = -1, subtype = -1;
    if (c) c->getTypeAndId(type, subtype);
    return type;
}
inline int connectorSubtypeOf(const ATTRIB_CONNECT* c)
{
    int type = -1, subtype = -1;
    if (c) c->getTypeAndId(type, subtype);
    return subtype;
}

// Kernel-bracketed operations; none reports an outcome.
void api_connect_attribs(ATTRIB_CONNECT* a, ATTRIB_CONNECT* b);
void api_disconnect_attrib(ATTRIB_CONNECT* a);
void api_delete_connection(ATTRIB_CONNECT* a);
bool api_connection_set_position(ATTRIB_CONNECT* a, const SPAposition& position);
bool api_connection_set_direction(ATTRIB_CONNECT* a, const SPAvector& direction);
bool api_connection_set_up_direction(ATTRIB_CONNECT* a, const SPAvector& upDirection);

ATTRIB_CONNECT* findConnectAttrib(const ENTITY* entity);
// Every connection of the body, face by face, else those on the body itself.
ENTITY_LIST listConnections(BODY* body);

// The first of the body's connections, in listConnections' order, that
// visit accepts (nullptr when none does). The topology is walked in place:
// lookups that run many times in every edit need no list of faces or of
// connections.
template <class Visit>
ATTRIB_CONNECT* findConnection(BODY* body, Visit&& visit)
{
    if (body == nullptr)
        return nullptr;
    bool onFaces = false;
    for (LUMP* l = body->lump(); l; l = l->next())
        for (SHELL* s = l->shell(); s; s = s->next())
            for (FACE* f = s->face(); f; f = f->next())
                for (ATTRIB* a = find_leaf_attrib(f, ATTRIB_CONNECT_TYPE); a; a = find_next_leaf_attrib(a)) {
                    onFaces = true;
                    if (visit(static_cast<ATTRIB_CONNECT*>(a)))
                        return static_cast<ATTRIB_CONNECT*>(a);
                }
    if (onFaces)
        return nullptr;
    for (ATTRIB* a = find_leaf_attrib(body, ATTRIB_CONNECT_TYPE); a; a = find_next_leaf_attrib(a))
        if (visit(static_cast<ATTRIB_CONNECT*>(a)))
            return static_cast<ATTRIB_CONNECT*>(a);
    return nullptr;
}

// The dump written after "Bad Connection" when a damaged join is saved. The
// modelled objects install their own (with the owning object's details);
// until then the connection's own fields are written. Null restores that.
using ConnectionDumpHook = void (*)(std::ostream& out, const std::string& title, const ATTRIB_CONNECT* connection);
ConnectionDumpHook setConnectionDumpHook(ConnectionDumpHook hook);

// The warning shown once per run after a damaged join was saved.
extern const char* const badConnectionWarning;
// For tests: the warning may be shown again, and pair numbers start afresh.
void resetConnectionProcessState();
