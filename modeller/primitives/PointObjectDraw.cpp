// The point as the user sees it: its marker in the 3D window, its target
// connector's axes, its tree item, its information text and its rows of the
// components browser's Object Info page.

#include "PointObject.h"

#include "PrimitivePrintouts.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/entities/ObjectDrawing.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/ComponentsBrowser.h"
#include "modeller/shell/EntityListViewItem.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/AcisNode.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "kernel/Topology.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <GL/gl.h>

#include <cmath>
#include <cstdio>

namespace {

// Half the edge of the cube around the marker.
constexpr float h = 0.05f;
// The corners of the marker's cube and its centre, where every apex lies.
constexpr float P[9][3] = {{0, 0, 0},  {h, -h, -h}, {-h, -h, -h}, {h, h, -h}, {-h, h, -h},
                           {h, h, h},  {-h, h, h},  {h, -h, h},   {-h, -h, h}};
// Triangles by corner (0: the centre): the sides of the two pyramids,
// alternating between the lists.
constexpr int listATriangles[4][3] = {{3, 4, 0}, {2, 1, 0}, {8, 6, 0}, {5, 7, 0}};
// List A holds the two y sides of the lower pyramid and the two x sides of the upper one; this
// list holds the other four. Each list therefore looks the same after half a turn. The square
// bases are not drawn.
constexpr int listBTriangles[4][3] = {{4, 2, 0}, {1, 3, 0}, {6, 5, 0}, {7, 8, 0}};

void triangles(const int (&corners)[4][3])
{
    glBegin(GL_TRIANGLES);
    for (const auto& t : corners) {
        const float* a = P[t[0]];
        const float* b = P[t[1]];
        const float* c = P[t[2]];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // Cross product of two edges, so the corner order decides which way the normal points. For
        // corners 3, 4, 0 it is (0, 0.005, 0.005), normalised to about (0, 0.71, 0.71), which
        // faces outwards. Swapping two corners would turn it inwards.
        float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A triangle without area would lead to a division by zero; its normal stays zero instead.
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

bool drawConnectorsOption()
{
    const GlobalVariables* options = currentOptions();
    // Without options the connectors are drawn.
    return options == nullptr || options->DrawObjectConnectors;
}

int browserKind(const RotVkNode* node)
{
    const EntityListViewItem* item = node ? node->getBrowserItem() : nullptr;
    // The -1 matches none of the kinds drawSelf tests for, so a node without a browser item keeps
    // the point's own colour.
    return item ? item->kind : -1;
}

}  // namespace

void PointObject::compileMarkerLists(int listA, int listB)
{
    // Compiling also draws, so the marker appears in the same pass. The marker's turn is left out
    // of the lists, so that points sharing them can each apply their own.
    glNewList(static_cast<GLuint>(listA), GL_COMPILE_AND_EXECUTE);
    triangles(listATriangles);
    glEndList();
    glNewList(static_cast<GLuint>(listB), GL_COMPILE_AND_EXECUTE);
    triangles(listBTriangles);
    glEndList();
}

// Draws the marker and, if wanted, the connector axes. Answers 0 when the point is not to be shown
// and 1 otherwise, also when a highlight-only redraw passes it over.
int PointObject::drawSelf()
{
    if (!isSelected())
        return 0;
    const unsigned mask = bubbleOverlayMask();
    // With an overlay mask set, only points sharing a bit with it are drawn: mask 4 hides a point
    // with marks 2 and shows one with marks 6. Picking ignores the mask.
    if (mask != 0 && !bubblePickingFlag() && (mask & getDrawMarks()) == 0)
        return 0;
    threeDrawClass_c* window = hostNode ? hostNode->getWindow() : nullptr;
    if (window) {
        if (window->isHighlightOnlyRedraw() && !isHighlighted())
            return 1;
        // Cleared before the material and marker colours are chosen, so the point is already drawn
        // unhighlighted in this pass.
        if (window->isClearHighlights())
            highlighted = 0;
    }
    const bool picking = bubblePickingFlag();
    glEnable(GL_LIGHTING);
    glEnable(GL_DITHER);
    // Matched by the pop at the end under the same condition. The connector axes are drawn in
    // between, in the body's frame.
    if (hasTransform) {
        glPushMatrix();
        glMultMatrixd(matrix);
    }
    bool ownColour = hasColour();
    if (window) {
        // The stored colour is read only once; colourRead is set even when there is none, so the
        // search is not repeated at each redraw.
        if (!colourRead) {
            RGBColour stored;
            if (getColour(stored))
                setDisplayColour(static_cast<float>(stored.red), static_cast<float>(stored.green),
                                 static_cast<float>(stored.blue), 1.0f);
            colourRead = 1;
        }
        // Survey targets are red, bundle targets blue.
        const int kind = browserKind(hostNode);
        if (kind == 140) {
            setDisplayColour(0.8f, 0.0f, 0.0f, 1.0f);
            // The current GL colour is left alone while picking.
            if (!picking)
                glColor3f(1.0f, 0.0f, 0.0f);
            ownColour = true;
        } else if (kind == 141 || kind == 142) {
            setDisplayColour(0.0f, 0.0f, 1.0f, 1.0f);
            if (!picking)
                glColor3f(0.0f, 0.0f, 0.8f);
            ownColour = true;
        }
        // Has to follow the target colours above, which replace both the display colour and the
        // ownColour flag.
        window->setObjectMaterial(highlighted != 0, colour, ownColour, defaultColourTaken != 0);
    }
    // Only the marker is drawn under this name. It is popped before the connector axes, so a hit
    // on those is not recorded under it.
    if (picking)
        glPushName(objectPickName(this));
    // True means that the ids are new and the lists still have to be compiled. Without a window
    // the ids from an earlier pass are used, and an id of 0 draws no marker.
    const bool made = window ? window->getPointListIds(markerListA, markerListB) : false;
    if (made) {
        compileMarkerLists(markerListA, markerListB);
    } else if (markerListA != 0) {
        // With lighting off the lists are drawn in the current GL colour, so list B can be given
        // its own below.
        glDisable(GL_LIGHTING);
        // Step 17 turns the marker by 170 degrees. A step of 18 would be half a turn and look like
        // step 0, so 18 steps cover every distinct position.
        glRotatef(10.0f * markerRotationStep, 0.0f, 0.0f, 1.0f);
        glCallList(static_cast<GLuint>(markerListA));
        if (!picking) {
            // List B turns yellow for a highlighted point and light grey otherwise, while list A
            // keeps the colour set before.
            if (highlighted)
                glColor3f(0.8f, 0.8f, 0.0f);
            else
                glColor3f(0.8f, 0.8f, 0.8f);
        }
        glCallList(static_cast<GLuint>(markerListB));
    }
    if (picking)
        glPopName();
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    if (drawConnectorsOption())
        drawConnectors();
    if (hasTransform)
        glPopMatrix();
    return 1;
}

void PointObject::drawGeometry(int flag)
{
    // The lists are compiled by drawSelf, so a point that has not been through it yet has id 0 and
    // draws nothing here.
    if (!isSelected() || flag || markerListA == 0)
        return;
    if (hasTransform) {
        glPushMatrix();
        glMultMatrixd(matrix);
    }
    glCallList(static_cast<GLuint>(markerListA));
    glCallList(static_cast<GLuint>(markerListB));
    if (hasTransform)
        glPopMatrix();
}

bool PointObject::drawConnectors()
{
    // glIsList also catches an id that the current GL context does not know; a new list is then
    // made.
    if (connectorListId != 0 && glIsList(static_cast<GLuint>(connectorListId))) {
        glCallList(static_cast<GLuint>(connectorListId));
        return true;
    }
    connectorListId = static_cast<int>(glGenLists(1));
    // glGenLists answers 0 on failure; the axes are left out this time and tried again at the next
    // drawing.
    if (connectorListId == 0)
        return true;
    glNewList(static_cast<GLuint>(connectorListId), GL_COMPILE_AND_EXECUTE);
    // Without a connector the list is compiled empty and still kept, so later passes do not search
    // the body again. A changed connector shows only once connectorListId has been reset.
    if (const ATTRIB_CONNECT* c = findConnectAttrib(body))
        c->drawAxes();
    glEndList();
    return true;
}

int PointObject::createTreeItem(RotVkNode* node)
{
    const int made = Global3DEntity::createTreeItem(node);
    // Only the base class's answer 1 goes on to the icon and the connection status; any other is
    // passed back as it is.
    if (made != 1)
        return made;
    // A point of a survey node shows its icon in the survey's reds.
    EntityListViewItem* item = getTreeItem();
    if (item && node && node->getAcisNode() && node->getAcisNode()->getRegistrationState() == 200) {
        const QIcon icon = item->icon(0);
        const QList<QSize> sizes = icon.availableSizes();
        // The conversion gives one 32-bit ARGB value per pixel, which the QRgb access below relies
        // on. An icon that reports no sizes is drawn at 16 by 16.
        QImage image = icon.pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.front()).toImage().convertToFormat(
            QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Only exact matches change: opaque blue becomes opaque red and the lighter blue
                // becomes orange-red. Blended edge pixels and transparent ones keep their values.
                if (line[x] == 0xFF0000FFu)
                    line[x] = 0xFFFF0000u;
                else if (line[x] == 0xFF6495EDu)
                    line[x] = 0xFFFF6633u;
            }
        }
        // Qualified with the Qt class, so the image goes straight into column 0 through
        // QTreeWidgetItem's own setIcon.
        item->QTreeWidgetItem::setIcon(0, QIcon(QPixmap::fromImage(image)));
    }
    updateOpenConnectionStatus();
    refreshConnectionStatus();
    return 1;
}

std::string PointObject::informationText(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    Vector c;
    // An empty optional becomes null, and getCentre then uses the body's own transform.
    getCentre(c, T ? &*T : nullptr);
    const std::string position = formatObjectPosition(getGraphParent(), c, "", kPositionWorld | kPositionHtml);
    std::string text =
        informationEntry(8, getName() ? getName() : "", position.c_str(), lengthUnitName().c_str());
    if (const ATTRIB_CONNECT* connector = findConnectAttrib(body)) {
        const SPAvector d = connector->getDirection();
        char normal[200];
        // A direction of (0, 0, 1) prints as [0.0000, 0.0000, 1.0000]. snprintf cuts off anything
        // that would not fit the buffer.
        std::snprintf(normal, sizeof normal, "<br><b>Normal:</b> [%.4f, %.4f, %.4f]<br> ", d.x(), d.y(), d.z());
        text += normal;
    }
    text += informationFrameSentence();
    // The text is built and returned in either case; show only decides whether the message box
    // appears.
    if (show)
        showMessage(text.c_str(), 1);
    return text;
}

int PointObject::getInformation(int show)
{
    // Called for its display only; the text is dropped and the answer is 1 in either case.
    informationText(show != 0);
    return 1;
}

std::string PointObject::csvPrintout(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    Vector c;
    getCentre(c, T ? &*T : nullptr);
    // The rows are joined by commas into one string: a point named P1 starts with
    // "Name,130,P1,Type,130,POINT", and an unnamed one leaves the third field empty.
    std::string text = std::string("Name,130,") + (getName() ? getName() : "") + ",Type,130,POINT" +
                       formatObjectPosition(getGraphParent(), c, "Position", kPositionWorld | kPositionCsv) +
                       csvClosingRows(getHasTransform());
    showObjectInfoText(text, show);
    return text;
}

int PointObject::getCsvPrintout(int show)
{
    csvPrintout(show != 0);
    return 1;
}
