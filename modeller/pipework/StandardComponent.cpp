#include "StandardComponent.h"

#include "modeller/solids/ATTRIB_CONNECT.h"

#include "kernel/ENTITY_LIST.h"
#include "kernel/SPAvector.h"
#include "kernel/Topology.h"

int StandardComponent::updateConnectors(const ENTITY_LIST& connections)
{
    BODY* own = getBody();
    if (own == nullptr)
        return 0;
    ENTITY_LIST mine = listConnections(own);
    int moved = 0;
    for (int i = 0; i < mine.count(); ++i) {
        auto* connector = dynamic_cast<ATTRIB_CONNECT*>(mine[i]);
        if (connector == nullptr)
            continue;
        int type = -1, subtype = -1;
        connector->getTypeAndId(type, subtype);
        const ATTRIB_CONNECT* fresh = nullptr;
        for (int j = 0; j < connections.count() && fresh == nullptr; ++j) {
            const auto* candidate = dynamic_cast<const ATTRIB_CONNECT*>(connections[j]);
            if (candidate && connectorTypeOf(candidate) == type && connectorSubtypeOf(candidate) == subtype)
                fresh = candidate;
        }
        if (fresh == nullptr || same_point(connector->getPosition(), fresh->getPosition()))
            continue;
        ATTRIB_CONNECT* partner = connector->getConnectedPartner();
        api_connection_set_position(connector, fresh->getPosition());
        api_connection_set_direction(connector, fresh->getDirection());
        api_connection_set_up_direction(connector, fresh->getUpDirection());
        if (partner != nullptr) {
            api_disconnect_attrib(connector);
            api_connect_attribs(connector, partner);
        }
        ++moved;
    }
    return moved;
}

std::string StandardComponent::catalogueName()
{
    std::string library, component;
    bool prefixed = false;
    getKeyString("cl", library, prefixed);
    getKeyString("cn", component, prefixed);
    return library + "/" + component;
}

int StandardComponent::collectForExport(void* list)
{
    if (list != nullptr)
        static_cast<List<ThreeDEntity>*>(list)->addTail(this);
    return 1;
}
