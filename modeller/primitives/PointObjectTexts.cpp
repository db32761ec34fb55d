// The point as the lists show it: its tree item, its information text and
// its rows of the components browser's Object Info page; and its drawing,
// which the view library's drawer does.

#include "PointObject.h"

#include "PrimitivePrintouts.h"

#include "modeller/entities/EntityHost.h"
#include "modeller/entities/ObjectDrawers.h"
#include "modeller/model/RotVkNode.h"
#include "modeller/shell/ObjectInfoText.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/solids/ATTRIB_CONNECT.h"
#include "modeller/solids/AcisNode.h"

#include "kernel/Topology.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdio>

// The drawing methods here forward to a table of hooks and test the hook first, so the object also
// works while no drawer is installed; this one then does nothing.
void PointObject::compileMarkerLists(int listA, int listB)
{
    if (objectDrawers().pointMarkerLists)
        objectDrawers().pointMarkerLists(listA, listB);
}

// Without a drawer the result is 0.
int PointObject::drawSelf() { return objectDrawers().pointSelf ? objectDrawers().pointSelf(*this) : 0; }

void PointObject::drawGeometry(int flag)
{
    if (objectDrawers().pointGeometry)
        objectDrawers().pointGeometry(*this, flag);
}

// Without a drawer the result is true, unlike drawSelf, whose fallback is 0.
bool PointObject::drawConnectors()
{
    return objectDrawers().pointConnectors ? objectDrawers().pointConnectors(*this) : true;
}

// Builds the item through the base class, then adjusts its icon. A base result other than 1 goes
// back unchanged, and the icon and connection status are left alone.
int PointObject::createTreeItem(RotVkNode* node)
{
    const int made = Global3DEntity::createTreeItem(node);
    if (made != 1)
        return made;
    // A point of a survey node shows its icon in the survey's reds.
    EntityListViewItem* item = getTreeItem();
    if (item && node && node->getAcisNode() && node->getAcisNode()->getRegistrationState() == 200) {
        const QIcon icon = itemIcon(item);
        const QList<QSize> sizes = icon.availableSizes();
        // The conversion to ARGB32 is what allows the scan lines to be read as QRgb below. An icon
        // that lists no sizes is rendered at 16 x 16.
        QImage image = icon.pixmap(sizes.isEmpty() ? QSize(16, 16) : sizes.front()).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // The whole value is compared, alpha included, so just the two exact opaque blues
                // change. Blended edge pixels keep their colour.
                if (line[x] == 0xFF0000FFu)
                    line[x] = 0xFFFF0000u;
                else if (line[x] == 0xFF6495EDu)
                    line[x] = 0xFFFF6633u;
            }
        }
        setItemIconImage(item, QIcon(QPixmap::fromImage(image)));
    }
    updateOpenConnectionStatus();
    refreshConnectionStatus();
    return 1;
}

std::string PointObject::informationText(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    Vector c;
    // An empty transform becomes a null pointer, which asks for the centre without the world
    // transform.
    getCentre(c, T ? &*T : nullptr);
    const std::string position = formatObjectPosition(*this, c, "", kPositionWorld | kPositionHtml);
    // The values must follow the order of the fields in table entry 8: name, position, unit. The
    // temporary unit string lives until the call has returned.
    std::string text =
        informationEntry(8, getName() ? getName() : "", position.c_str(), lengthUnitName().c_str());
    if (const ATTRIB_CONNECT* connector = findConnectAttrib(body)) {
        const SPAvector d = connector->getDirection();
        char normal[200];
        std::snprintf(normal, sizeof normal, "<br><b>Normal:</b> [%.4f, %.4f, %.4f]<br> ", d.x(), d.y(), d.z());
        text += normal;
    }
    text += informationFrameSentence();
    if (show)
        showMessage(text.c_str(), 1);
    return text;
}

int PointObject::getInformation(int show)
{
    // The text is built even when it is not to be shown, and the result is 1 either way.
    informationText(show != 0);
    return 1;
}

std::string PointObject::csvPrintout(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    Vector c;
    getCentre(c, T ? &*T : nullptr);
    // Rows are label, number and value joined by commas. The position and closing pieces bring
    // their own leading comma, so none is added between them.
    std::string text = std::string("Name,130,") + (getName() ? getName() : "") + ",Type,130,POINT" +
                       formatObjectPosition(*this, c, "Position", kPositionWorld | kPositionCsv) +
                       csvClosingRows(getHasTransform());
    showObjectInfoText(text, show);
    return text;
}

int PointObject::getCsvPrintout(int show)
{
    csvPrintout(show != 0);
    return 1;
}
