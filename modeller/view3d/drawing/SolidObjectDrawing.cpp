// Solid objects drawn in their 3D window: the facet list of their body (made
// on the first draw), or for catalogue components and pipes without geometry
// of their own the shared list of their reference object; a body of wires
// alone as a line list; and a group's members in the group's frame.

#include "ObjectDrawersInstall.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/entities/Global3DEntity.h"
#include "modeller/entities/ObjectDrawing.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_KEY_STRING.h"

#include "kernel/Topology.h"

#include <GL/gl.h>

bool drawConnectorsOption()
{
    const GlobalVariables* options = currentOptions();
    // Connectors are shown when there are no options to ask.
    return options == nullptr || options->DrawObjectConnectors;
}

namespace {

RotVkNode* worldViewOf(RotVkNode* node)
{
    if (node == nullptr)
        return nullptr;
    RotVkNode* world = node->getWorldView();
    return world ? world : node;
}

// The body must have a lump. Only the shells of its first lump are looked at.
bool shellHasFaces(const BODY* body)
{
    for (SHELL* s = body->lump()->shell(); s != nullptr; s = s->next())
        if (s->face() != nullptr)
            return true;
    return false;
}

// Pipes of one diameter share a unit-length list, stretched to each pipe's length.
void callFacetList(Global3DEntity& object, int listId, float stretch)
{
    // The sign of the id is dropped: -7 and 7 call the same list.
    const GLuint list = static_cast<GLuint>(listId < 0 ? -listId : listId);
    // Only x is scaled, so a length of 2.5 stretches the unit pipe to 2.5 and leaves its radius
    // alone.
    if (object.getType() == ArPIPE && stretch > 0.0f) {
        glPushMatrix();
        glScaled(stretch, 1.0, 1.0);
        glCallList(list);
        glPopMatrix();
    } else {
        glCallList(list);
    }
}

}  // namespace

// Draws from facetListId when it is set. Otherwise a body without a lump borrows the list of its
// reference object, found by key, and a body with a shell is compiled now. Returns 0 when the
// object is hidden or masked out, and 1 otherwise, even if no list could be found or made.
int drawSolidObject(Global3DEntity& object)
{
    if (!object.shown)
        return 0;
    const unsigned mask = bubbleOverlayMask();
    const bool picking = bubblePickingFlag();
    if (mask != 0 && !picking && (mask & object.drawMarks) == 0)
        return 0;
    threeDrawClass_c* window = hostWindow(object.hostNode);
    if (window) {
        if (windowIsHighlightOnlyRedraw(window) && !object.highlighted)
            return 1;
        if (windowIsClearHighlights(window) && object.highlighted)
            object.highlighted = 0;
    }

    // From here to the end there is no early return, so the matrix push and the two enables are
    // always undone.
    glEnable(GL_LIGHTING);
    glEnable(GL_DITHER);
    if (object.hasTransform) {
        glPushMatrix();
        glMultMatrixd(object.matrix);
    }
    if (window) {
        if (!object.colourRead) {
            RGBColour stored;
            if (object.getColour(stored))
                object.setDisplayColour(static_cast<float>(stored.red), static_cast<float>(stored.green),
                                        static_cast<float>(stored.blue), 1.0f);
            // Set even when no colour was stored, so the lookup happens once.
            object.colourRead = 1;
        }
        windowSetObjectMaterial(window, object.highlighted != 0, object.colour, object.hasColour(),
                                object.defaultColourTaken != 0);
    }

    // The object is captured by reference, so facetListId is read at the time of the call; the
    // branches below can set it first and then draw.
    auto callList = [&object](bool named) {
        if (named)
            glPushName(objectPickName(&object));
        callFacetList(object, object.facetListId, object.centrelineLength);
        if (named)
            glPopName();
    };

    BODY* body = object.body;
    if (object.facetListId != 0) {
        callList(picking);
    } else if (body != nullptr) {
        if (body->lump() == nullptr) {
            if (findKeyStringAttrib(body) != nullptr) {
                std::string key;
                if (object.getType() == ArSTANDARD_COMPONENT) {
                    bool prefixed = false;
                    std::string library, component;
                    object.getKeyString("cl", library, prefixed);
                    object.getKeyString("cn", component, prefixed);
                    // A component is looked up as library_component, so "lib" and "part" give
                    // "lib_part"; a pipe is looked up by its "da" string alone.
                    key = library + "_" + component;
                } else if (object.getType() == ArPIPE) {
                    bool prefixed = false;
                    object.getKeyString("da", key, prefixed);
                }
                // If the key is not found the id stays 0, and the next draw looks again.
                object.facetListId = 0;
                if (RotVkNode* world = worldViewOf(object.hostNode)) {
                    auto it = world->getDisplayLists().find(key);
                    if (it != world->getDisplayLists().end())
                        object.facetListId = it->second;
                }
                if (object.facetListId != 0) {
                    object.problem = 0;
                    callList(false);
                }
            }
        } else if (body->lump()->shell() != nullptr) {
            object.facetListId = windowNewFacetListId(window);
            if (object.facetListId > 0) {
                // A body with faces is faceted, and a result of 2 marks the object as a problem. A
                // body of wires alone becomes a line list under the same id.
                if (shellHasFaces(body))
                    object.problem = windowFacetBody(window, body, object.facetListId) == 2 ? 1 : 0;
                else
                    object.compileWireList();
                // The list is only compiled; this draw calls it too, so that
                // an object whose list was dropped (undo, redo, a moved body)
                // is in the frame that remakes the list, not in a later one.
                if (!object.problem)
                    callList(picking);
            }
        }
        // An object that failed is not called above, and it is disabled if it has a tree item.
        if (object.treeItem && object.problem)
            object.disable();
    }

    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    if (drawConnectorsOption())
        object.drawConnectors();
    if (object.hasTransform)
        glPopMatrix();
    return 1;
}

// Draws the bare shape in the object's frame, with no colour, lighting or pick name of its own.
// Nothing is compiled here, so an object without a list is passed over.
void drawSolidObjectGeometry(Global3DEntity& object, int)
{
    if (object.facetListId == 0)
        return;
    glPushMatrix();
    if (object.hasTransform)
        glMultMatrixd(object.matrix);
    callFacetList(object, object.facetListId, object.centrelineLength);
    glPopMatrix();
}

// The caller must have put a positive list id in facetListId; this fills that list and does not
// draw it. The colour is compiled in, so a change of highlight shows only after the list is made
// again.
void compileSolidObjectWires(Global3DEntity& object)
{
    BODY* body = object.body;
    if (body == nullptr || body->lump() == nullptr || body->lump()->shell() == nullptr || object.facetListId <= 0)
        return;
    glNewList(static_cast<GLuint>(object.facetListId), GL_COMPILE);
    glDisable(GL_LIGHTING);
    if (object.highlighted)
        glColor3f(1.0f, 1.0f, 0.0f);
    else
        glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_LINE_STRIP);
    for (WIRE* w = body->lump()->shell()->wire(); w != nullptr; w = w->next()) {
        COEDGE* first = w->coedge();
        COEDGE* c = first;
        int guard = 0;
        // A closed wire stops on coming back to its first coedge and an open one on null; the
        // count ends a chain that does neither.
        while (c != nullptr && guard++ < 1000000) {
            // Both ends of each edge are sent. Where the next edge starts at the last end, the
            // repeated point adds no visible line.
            if (EDGE* e = c->edge()) {
                const SPAposition s = e->start()->geometry()->coords();
                const SPAposition t = e->end()->geometry()->coords();
                glVertex3d(s.x(), s.y(), s.z());
                glVertex3d(t.x(), t.y(), t.z());
            }
            c = c->next();
            if (c == first)
                break;
        }
    }
    glEnd();
    glEnable(GL_LIGHTING);
    glEndList();
}

void drawGroupMembers(GenericGroupObjectL& group)
{
    glPushMatrix();
    glMultMatrixd(group.matrix);
    // The qualified call bypasses virtual dispatch, so a draw overridden in the group is not
    // entered again from here.
    group.ThreeDEntity::draw();
    glPopMatrix();
}

// The GL context that owns the list, or one sharing with it, must be current.
void deleteGlDisplayList(int listId) { glDeleteLists(static_cast<GLuint>(listId), 1); }
