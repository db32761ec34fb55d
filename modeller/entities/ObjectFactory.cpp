/*
 * Chooses the class for a stored body by its fit type, builds the object round the body and node,
 * and then finishes the types that need a further step before the caller gets them.
 */
#include "ObjectFactory.h"

#include "modeller/pipework/PipeObject.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/primitives/PrimitiveObjects.h"

#include <new>

ThreeDEntity* createObjectForBody(BODY* body, RotVkNode* node, int fitType)
{
    Global3DEntity* object = nullptr;
    switch (fitType) {
    case ArDISHED_END:
        object = new (std::nothrow) DishedEndObject(body, node);
        break;
    case ArCONE:
        object = new (std::nothrow) ConeObject(body, node);
        break;
    case ArSPHERE:
        object = new (std::nothrow) SphereObject(body, node);
        break;
    case ArFLANGE:
        object = new (std::nothrow) FlangeObject(body, node);
        break;
    case ArBEND:
        object = new (std::nothrow) BendObject(body, node);
        break;
    case ArPIPE:
        object = new (std::nothrow) PipeObject(body, node);
        break;
    case ArPOINT:
        object = new (std::nothrow) PointObject(body, node);
        break;
    case ArPLANE:
        object = new (std::nothrow) PlaneObject(body, node);
        break;
    // One class serves all these section codes, so it is the one constructor here that is also
    // given the fit type.
    case 10: case 11: case 12: case 13: case 14: case 15:
    case 31: case 32: case 33: case 34: case 35:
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
        object = new (std::nothrow) UnknownObject(body, node);
        break;
    }
    // A nothrow new gives null when memory runs out, so this test has to come before the member
    // calls below.
    if (object == nullptr)
        return nullptr;
    if (fitType == ArPIPE || fitType == ArSTANDARD_COMPONENT)
        object->updateConnectorSizes();
    // The MeshObject constructor is not told which of the two mesh codes it was made for, so the
    // type is set afterwards.
    if (fitType == ArDMESH)
        object->setType(ArDMESH);
    else if (fitType == ArMESH)
        object->setType(ArMESH);
    return object;
}
