// A catalogue component's free connectors drawn as their axes: compiled once
// into the connector list, which goes with the other lists when the
// component's geometry or links change.
#include "ObjectDrawersInstall.h"

#include "modeller/entities/ObjectDrawing.h"
#include "modeller/pipework/StandardComponent.h"
#include "modeller/solids/ATTRIB_CONNECT.h"

#include <GL/gl.h>

bool drawComponentConnectors(StandardComponent& self)
{
    // Over a bubble view the component's connectors stay unmarked.
    if (bubbleOverlayMask() != 0)
        return true;
    if (self.connectorListId != 0) {
        glCallList(static_cast<GLuint>(self.connectorListId));
        return true;
    }
    const GLuint id = glGenLists(1);
    if (id == 0)
        return true;
    glNewList(id, GL_COMPILE_AND_EXECUTE);
    for (ATTRIB_CONNECT* c : self.connectorList())
        if (!c->isConnected())
            c->drawAxes();
    glEndList();
    self.connectorListId = static_cast<int>(id);
    return true;
}
