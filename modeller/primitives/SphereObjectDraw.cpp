// The sphere as the user sees it: its information text and its rows of the
// components browser's Object Info page.

#include "SphereObject.h"

#include "PrimitivePrintouts.h"

#include "modeller/dialogs/NumberInputRules.h"
#include "modeller/shell/ComponentsBrowser.h"
#include "modeller/shell/MessageBox.h"

std::string SphereObject::informationText(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    Vector c;
    getCentre(c, T ? &*T : nullptr);
    const std::string radius = filterUnits(getRadius(), true);
    // Built as a string: a long name is never cut.
    std::string text = std::string("<b>Name:</b> ") + (getName() ? getName() : "") +
                       "<br><b>Type of fit:</b> SPHERE<br><b>Radius:</b> " + radius + "<br><b>Centre:</b> [" +
                       formatObjectPosition(getGraphParent(), c, "", kPositionWorld | kPositionHtml) + "]" +
                       lengthUnitName() + informationFrameSentence();
    if (show)
        showMessage(text.c_str(), 1);
    return text;
}

int SphereObject::getInformation(int show)
{
    informationText(show != 0);
    return 1;
}

std::string SphereObject::csvPrintout(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    Vector c;
    getCentre(c, T ? &*T : nullptr);
    std::string text = std::string("Name,130,") + (getName() ? getName() : "") + ",Type,130,SPHERE" +
                       formatObjectPosition(getGraphParent(), c, "Centre", kPositionWorld | kPositionCsv) +
                       ",Radius,131," + filterUnits(getRadius(), true) + csvClosingRows(getHasTransform());
    showObjectInfoText(text, show);
    return text;
}

int SphereObject::getCsvPrintout(int show)
{
    csvPrintout(show != 0);
    return 1;
}
