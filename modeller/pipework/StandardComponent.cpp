/*
 * Gives catalogue components their name, their place in an export list and the body that exporters
 * receive. A component with geometry of its own exports through the base class, while one without
 * a lump looks up a shared reference body by its catalogue keys and exports a placed copy.
 */
#include "StandardComponent.h"

#include "modeller/entities/ObjectDrawers.h"

#include "modeller/solids/ATTRIB_CONNECT.h"

#include "modeller/entities/EntityTransforms.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/solids/ATTRIB_NODE_PTR.h"
#include "modeller/solids/FitTypes.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Construction.h"
#include "kernel/ENTITY_LIST.h"
#include "kernel/SPAtransf.h"
#include "kernel/Startup.h"
#include "kernel/SPAvector.h"
#include "kernel/Topology.h"

int StandardComponent::updateConnectors(const ENTITY_LIST& connections)
{
    return refreshConnectorsFrom(connections);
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

BODY* StandardComponent::getExportBody()
{
    constexpr const char* source = "src\\Objects\\standardComponent";
    BODY* own = getBody();
    if (own == nullptr)
        return nullptr;
    if (own->lump() != nullptr) {
        ThreeDEntity* parent = getParentEntity();
        if (parent != nullptr && parent->getType() == ArREFERENCE_GROUP)
            return nullptr;
        return Global3DEntity::getExportBody();
    }
    std::string library, component;
    bool prefixed = false;
    getKeyString("cl", library, prefixed);
    getKeyString("cn", component, prefixed);
    RotVkNode* host = getHostNode();
    RotVkNode* world = host ? host->getWorldView() : nullptr;
    // The lookup joins the keys with "_", unlike catalogueName: "LIB" and "ELB" give "LIB_ELB"
    // here and "LIB/ELB" there.
    BODY* shared = findReferenceBody(world ? world : host, library + "_" + component);
    if (shared == nullptr)
        return nullptr;
    BODY* copy = nullptr;
    outcome r = api_copy_body(shared, copy);
    if (!r.ok()) {
        reportApiError(r.error_number(), source, __LINE__);
        return nullptr;
    }
    // The component's own transform goes first and the group's matrix second; swapping them would
    // change the placement. A failed transform is reported, but the copy is still returned.
    r = api_transform_entity(copy, getTransform());
    if (!r.ok())
        reportApiError(r.error_number(), source, __LINE__);
    double G[16];
    if (getGroupMatrix(G, false)) {
        Vector rv, tv;
        matrixToRotationTranslation(G, rv, tv);
        r = api_transform_entity(copy,
                                 applyRotationTranslation(SPAvector(rv.x, rv.y, rv.z), SPAvector(tv.x, tv.y, tv.z)));
        if (!r.ok())
            reportApiError(r.error_number(), source, __LINE__);
    }
    // The copy is cut loose from any node and parent its attribute names, since it stands for no
    // object in the model.
    if (ATTRIB_NODE_PTR* a = findNodePtrAttrib(copy))
        a->setNodeAndParent(nullptr, nullptr);
    return copy;
}

bool StandardComponent::drawConnectors()
{
    // With no drawer installed this counts as success.
    return objectDrawers().componentConnectors ? objectDrawers().componentConnectors(*this) : true;
}
