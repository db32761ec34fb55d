// The point's drawing: its marker in the 3D window and its target
// connector's axes.

#include "ObjectDrawersInstall.h"

#include "modeller/entities/ObjectDrawers.h"
#include "modeller/entities/ObjectDrawing.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/primitives/PointObject.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "kernel/Topology.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Half the edge of the marker's cube, which is 0.1 across. The two pyramids have their open bases
// at z = -h and z = +h and meet tip to tip at the centre.
constexpr float h = 0.05f;
// The corners of the marker's cube and its centre, where every apex lies.
constexpr float P[9][3] = {{0, 0, 0}, {h, -h, -h}, {-h, -h, -h}, {h, h, -h}, {-h, h, -h}, {h, h, h}, {-h, h, h}, {h, -h, h}, {-h, -h, h}};
// Triangles by corner (0: the centre): the sides of the two pyramids,
// alternating between the lists.
constexpr int listATriangles[4][3] = {{3, 4, 0}, {2, 1, 0}, {8, 6, 0}, {5, 7, 0}};
// List A holds the y sides of the lower pyramid and the x sides of the upper one; this list holds
// the others, so two colours give a chequered marker.
constexpr int listBTriangles[4][3] = {{4, 2, 0}, {1, 3, 0}, {6, 5, 0}, {7, 8, 0}};

// Each triangle gets one flat normal, (b - a) x (c - a), so the corner order decides which way it
// faces. For {3, 4, 0} that is (0, 2hh, 2hh), or about (0, 0.71, 0.71) at unit length: up and
// outwards from the lower pyramid.
void triangles(const int (&corners)[4][3])
{
    glBegin(GL_TRIANGLES);
    for (const auto& t : corners) {
        const float* a = P[t[0]];
        const float* b = P[t[1]];
        const float* c = P[t[2]];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0.0f)
            for (float& x : n)
                x /= length;
        glNormal3fv(n);
        glVertex3fv(a);
        glVertex3fv(b);
        glVertex3fv(c);
    }
    glEnd();
}

// Gives -1 without a node or browser item, which matches none of the kinds tested when drawing.
int browserKind(const RotVkNode* node)
{
    const EntityListViewItem* item = node ? node->getBrowserItem() : nullptr;
    return item ? item->kind : -1;
}

}  // namespace

// Both ids must already be reserved. Compiling also executes, so the marker appears in the very
// draw that makes the lists.
void compilePointMarkerLists(int listA, int listB)
{
    glNewList(static_cast<GLuint>(listA), GL_COMPILE_AND_EXECUTE);
    triangles(listATriangles);
    glEndList();
    glNewList(static_cast<GLuint>(listB), GL_COMPILE_AND_EXECUTE);
    triangles(listBTriangles);
    glEndList();
}

// Returns 0 when the point is not to be shown here, and 1 when it was drawn or a highlight-only
// redraw passed it over. The early returns all come before the matrix push and the lighting
// switches, so they leave no GL state to undo.
int drawPointObject(PointObject& self)
{
    if (!self.isSelected())
        return 0;
    const unsigned mask = bubbleOverlayMask();
    // Over a bubble the point must share a bit with the mask, except while picking. With mask 4,
    // marks 6 are drawn and marks 3 are not.
    if (mask != 0 && !bubblePickingFlag() && (mask & self.getDrawMarks()) == 0)
        return 0;
    threeDrawClass_c* window = self.hostNode ? self.hostNode->getWindow() : nullptr;
    if (window) {
        if (window->isHighlightOnlyRedraw() && !self.isHighlighted())
            return 1;
        if (window->isClearHighlights())
            self.highlighted = 0;
    }
    const bool picking = bubblePickingFlag();
    glEnable(GL_LIGHTING);
    glEnable(GL_DITHER);
    if (self.hasTransform) {
        glPushMatrix();
        glMultMatrixd(self.matrix);
    }
    bool ownColour = self.hasColour();
    if (window) {
        // The stored colour is read once and before the kind is tested, so the fixed target
        // colours below win over it.
        if (!self.colourRead) {
            RGBColour stored;
            if (self.getColour(stored))
                self.setDisplayColour(static_cast<float>(stored.red), static_cast<float>(stored.green),
                                      static_cast<float>(stored.blue), 1.0f);
            self.colourRead = 1;
        }
        // Survey targets are red, bundle targets blue.
        const int kind = browserKind(self.hostNode);
        if (kind == 140) {
            self.setDisplayColour(0.8f, 0.0f, 0.0f, 1.0f);
            if (!picking)
                glColor3f(1.0f, 0.0f, 0.0f);
            ownColour = true;
        } else if (kind == 141 || kind == 142) {
            self.setDisplayColour(0.0f, 0.0f, 1.0f, 1.0f);
            if (!picking)
                glColor3f(0.0f, 0.0f, 0.8f);
            ownColour = true;
        }
        window->setObjectMaterial(self.highlighted != 0, self.colour, ownColour, self.defaultColourTaken != 0);
    }
    // The name covers the marker alone; it is popped before the connectors are drawn.
    if (picking)
        glPushName(objectPickName(&self));
    // True when the window has just made the ids, which then still need their content; later calls
    // return the same ids and false.
    const bool made = window ? window->getPointListIds(self.markerListA, self.markerListB) : false;
    if (made) {
        compilePointMarkerLists(self.markerListA, self.markerListB);
    } else if (self.markerListA != 0) {
        // Unlit, so that the plain GL colours count. List A takes the current colour and list B
        // the one set between the calls. Each rotation step turns the marker 10 degrees about z,
        // so step 3 gives 30.
        glDisable(GL_LIGHTING);
        glRotatef(10.0f * self.markerRotationStep, 0.0f, 0.0f, 1.0f);
        glCallList(static_cast<GLuint>(self.markerListA));
        if (!picking) {
            if (self.highlighted)
                glColor3f(0.8f, 0.8f, 0.0f);
            else
                glColor3f(0.8f, 0.8f, 0.8f);
        }
        glCallList(static_cast<GLuint>(self.markerListB));
    }
    if (picking)
        glPopName();
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    if (drawConnectorsOption())
        self.drawConnectors();
    if (self.hasTransform)
        glPopMatrix();
    return 1;
}

// Replays the marker's shape without setting colours or pick names. It compiles nothing, so a
// point not yet drawn by drawPointObject gives no output.
void drawPointGeometry(PointObject& self, int flag)
{
    if (!self.isSelected() || flag || self.markerListA == 0)
        return;
    if (self.hasTransform) {
        glPushMatrix();
        glMultMatrixd(self.matrix);
    }
    glCallList(static_cast<GLuint>(self.markerListA));
    glCallList(static_cast<GLuint>(self.markerListB));
    if (self.hasTransform)
        glPopMatrix();
}

bool drawPointConnectors(PointObject& self)
{
    // An id that no longer names a list is replaced by a new one.
    if (self.connectorListId != 0 && glIsList(static_cast<GLuint>(self.connectorListId))) {
        glCallList(static_cast<GLuint>(self.connectorListId));
        return true;
    }
    self.connectorListId = static_cast<int>(glGenLists(1));
    if (self.connectorListId == 0)
        return true;
    glNewList(static_cast<GLuint>(self.connectorListId), GL_COMPILE_AND_EXECUTE);
    // Without a connector the list stays empty but is kept, so the search is not repeated on each
    // draw.
    if (const ATTRIB_CONNECT* c = findConnectAttrib(self.body))
        c->drawAxes();
    glEndList();
    return true;
}
