// The sphere as the user sees it: its information text and its rows of the
// components browser's Object Info page.

#include "SphereObject.h"

#include "PrimitivePrintouts.h"

#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/shell/ObjectInfoText.h"
#include "modeller/shell/MessageBox.h"

std::string SphereObject::informationText(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    Vector c;
    getCentre(c, T ? &*T : nullptr);
    const std::string radius = filterUnits(getRadius(), true);
    const std::string centre = formatObjectPosition(*this, c, "", kPositionWorld | kPositionHtml);
    std::string text = informationEntry(5, getName() ? getName() : "", radius.c_str(), centre.c_str(),
                                        lengthUnitName().c_str()) +
                       informationFrameSentence();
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
    // Copied out of the formatter's one buffer, which the centre's rows fill too.
    const std::string radius = filterUnits(getRadius(), true);
    std::string text = std::string("Name,130,") + (getName() ? getName() : "") + ",Type,130,SPHERE" +
                       formatObjectPosition(*this, c, "Centre", kPositionWorld | kPositionCsv) + ",Radius,131," +
                       radius + csvClosingRows(getHasTransform());
    showObjectInfoText(text, show);
    return text;
}

int SphereObject::getCsvPrintout(int show)
{
    csvPrintout(show != 0);
    return 1;
}
