/*
 * Switches on a stored numeric code to pick the class to construct, then finishes the new object
 * with steps that depend on that code. Bodies take the longer path: pipes and standard components
 * get their connector sizes refreshed, meshes get their exact type, and points may also be entered
 * as targets in the node they belong to. That last step searches the node's world view, so the
 * node's place in the tree decides whether a target appears.
 */
#include "ObjectFactory.h"

#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/UnFit.h"

#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/entities/Cloud.h"
#include "modeller/primitives/PrimitiveObjects.h"

#include "modeller/model/RotVkNode.h"
#include "modeller/solids/GroupNode.h"
#include "modeller/shell/EntityRowOps.h"

#include <new>
#include <string>
#include <vector>

namespace {

int browserKind(const RotVkNode* node)
{
    // A null node and a node without a browser item both give -1, so callers can compare kinds
    // without checking first.
    const EntityListViewItem* item = node ? node->getBrowserItem() : nullptr;
    return item ? getItemKind(item) : -1;
}

void collectScanNodes(const RotVkNode* node, std::vector<RotVkNode*>& out)
{
    for (int i = 0; node && i < node->getChildCount(); ++i) {
        RotVkNode* child = node->getChildNode(i);
        if (child == nullptr)
            continue;
        if (child->getLevel() == 2)
            out.push_back(child);
        // The walk goes on below a level 2 node too, and a parent is listed before its
        // descendants. This order decides which node wins when several share a kind.
        collectScanNodes(child, out);
    }
}

// A point under the survey's scan nodes stands for a surveyed target: it
// goes into the node's target map (an existing target of its name stays).
void registerSurveyPoint(Global3DEntity* point, RotVkNode* node)
{
    RotVkNode* world = node ? node->getWorldView() : nullptr;
    if (world == nullptr || point->getName() == nullptr)
        return;
    std::vector<RotVkNode*> scans;
    collectScanNodes(world, scans);
    RotVkNode* m = nullptr;
    // Kind 141 is tried over the whole list before 142, so a 141 node wins even when a 142 node
    // comes earlier.
    for (int wanted : {141, 142}) {
        for (RotVkNode* s : scans)
            if (browserKind(s) == wanted) {
                m = s;
                break;
            }
        if (m)
            break;
    }
    bool inL = false;
    for (RotVkNode* s : scans)
        if (s == node && browserKind(s) == 140)
            inL = true;
    // Targets are taken only by a listed node of kind 140 or by the one node chosen above; points
    // under other nodes register nothing.
    if (!inL && node != m)
        return;
    Vector c;
    point->getCentre(c, nullptr);
    TargetPos target(point->getName(), FloatVector(c), FloatVector(0, 0, 0), 1);
    target.setUseForRegistration(point->isEnabled());
    target.setSymbol(inL ? 150 : 151);
    TargetMap& targets = node->getTargets();
    // When the name is already taken, emplace discards the new target and returns the existing
    // one, which still gets its parent node and idItem call below.
    auto placed = targets.emplace(point->getName(), target).first;
    placed->second.setParentNode(node);
    placed->second.idItem();
}

}  // namespace

ThreeDEntity* createObjectForBody(BODY* body, RotVkNode* node, int fitType)
{
    Global3DEntity* object = nullptr;
    switch (fitType) {
    case ArDISHED_END:
        object = new (std::nothrow) DishedEndObject(body, node, ArDISHED_END);
        break;
    case ArCONE:
        object = new (std::nothrow) ConeObject(body, node, ArCONE);
        break;
    case ArSPHERE:
        object = new (std::nothrow) SphereObject(body, node, ArSPHERE);
        break;
    case ArFLANGE:
        object = new (std::nothrow) FlangeObject(body, node);
        break;
    case ArBEND:
        object = new (std::nothrow) BendObject(body, node, ArBEND);
        break;
    case ArPIPE:
        object = new (std::nothrow) PipeObject(body, node);
        break;
    case ArPOINT:
        object = new (std::nothrow) PointObject(body, node, ArPOINT);
        break;
    case ArPLANE:
        object = new (std::nothrow) PlaneObject(body, node, ArPLANE);
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
        // These codes share one class, so the code itself is passed on to tell them apart.
        object = new (std::nothrow) ExtrudedSection(body, node, fitType);
        break;
    case ArMESH:
    case ArDMESH:
        object = new (std::nothrow) MeshObject(body, node);
        break;
    case ArSTANDARD_COMPONENT:
        object = new (std::nothrow) StandardComponent(body, node);
        break;
    default:
        object = new (std::nothrow) UnknownObject(body, node, ArUNKNOWN);
        break;
    }
    if (object == nullptr)
        return nullptr;
    if (fitType == ArPIPE || fitType == ArSTANDARD_COMPONENT)
        object->updateConnectorSizes();
    if (fitType == ArPOINT)
        registerSurveyPoint(object, node);
    // Both mesh codes build the same class through a constructor that takes no code, so the type
    // is set here.
    if (fitType == ArDMESH)
        object->setType(ArDMESH);
    else if (fitType == ArMESH)
        object->setType(ArMESH);
    return object;
}

ThreeDEntity* createObjectForGroup(GroupNode* groupNode, RotVkNode* node)
{
    switch (groupNode->getBehaviour()) {
    case 1:
    // Unlike the body factory, plain new throws when memory runs out, so null here means an
    // unhandled behaviour. groupNode must not be null.
    case 4: return new GenericGroupObjectL(groupNode, node);
    case 2: return new Cloud(groupNode, node);
    case 3: return new UnFit(groupNode, node);
    default: return nullptr;
    }
}
