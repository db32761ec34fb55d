// A catalogue component's free connectors drawn as their axes: compiled once
// into the connector list, which goes with the other lists when the
// component's geometry or links change.
#include "StandardComponent.h"

#include "modeller/entities/ObjectDrawing.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include <GL/gl.h>

bool StandardComponent::drawConnectors()
{
    // Over a bubble view the component's connectors stay unmarked.
    if (bubbleOverlayMask() != 0)
        return true;
    if (connectorListId != 0) {
        glCallList(static_cast<GLuint>(connectorListId));
        return true;
    }
    const GLuint id = glGenLists(1);
    if (id == 0)
        return true;
    glNewList(id, GL_COMPILE_AND_EXECUTE);
    for (ATTRIB_CONNECT* c : connectorList())
        if (!c->isConnected())
            c->drawAxes();
    glEndList();
    connectorListId = static_cast<int>(id);
    return true;
}
