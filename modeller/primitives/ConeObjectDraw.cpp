// The cone as the user sees it: its information text and its rows of the
// components browser's Object Info page.

#include "ConeObject.h"

#include "BodyGeometry.h"
#include "PrimitivePrintouts.h"

#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/shell/ObjectInfoText.h"
#include "modeller/shell/MessageBox.h"

std::string ConeObject::informationText(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    // A null pointer stands for no transform in all the getters below; T must outlive t.
    const SPAtransf* t = T ? &*T : nullptr;
    Vector SP, EP;
    getStartPoint(SP, t);
    getEndPoint(EP, t);
    const Vector U = getAxisDirection(t);
    const int flags = kPositionWorld | kPositionHtml;
    // The text gives diameters, so a radius of 0.05 is formatted as 0.1. Each result is kept in
    // its own string because informationEntry gets bare character pointers, which must stay valid
    // until it returns.
    const std::string first = filterUnits(2.0 * getStartRadius(), true);
    const std::string second = filterUnits(2.0 * getEndRadius(), true);
    const std::string length = filterUnits(vectorLength(EP - SP), true);
    const std::string start = formatObjectPosition(*this, SP, "", flags);
    const std::string end = formatObjectPosition(*this, EP, "", flags);
    const std::string unit = lengthUnitName();
    // The values are matched by position: name, two diameters, length, direction, then each point
    // with its unit. A change of order here has to go together with the wording of the entry.
    std::string text = informationEntry(6, getName() ? getName() : "", first.c_str(), second.c_str(), length.c_str(),
                                        U.x, U.y, U.z, start.c_str(), unit.c_str(), end.c_str(), unit.c_str()) +
                       informationFrameSentence();
    // Only the message box depends on show; the text is returned either way.
    if (show)
        showMessage(text.c_str(), 1);
    return text;
}

int ConeObject::getInformation(int show)
{
    informationText(show != 0);
    return 1;
}

std::string ConeObject::csvPrintout(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    const SPAtransf* t = T ? &*T : nullptr;
    Vector SP, EP;
    getStartPoint(SP, t);
    getEndPoint(EP, t);
    const Vector U = getAxisDirection(t);
    // Start and End use both flags, while the direction is formatted with kPositionCsv alone.
    const int rows = kPositionWorld | kPositionCsv;
    // Each length is copied out of the formatter's one buffer before the
    // next is formatted.
    const std::string first = filterUnits(2.0 * getStartRadius(), true);
    const std::string second = filterUnits(2.0 * getEndRadius(), true);
    const std::string length = filterUnits(vectorLength(EP - SP), true);
    // Each row written here is a label, a number and a value joined by commas; a cone without a
    // name gets an empty value, so the rows keep their places.
    std::string text = std::string("Name,130,") + (getName() ? getName() : "") + ",Type,130,CONE" +
                       ",First Diameter,131," + first + ",Second Diameter,131," + second + ",Length,131," + length +
                       formatObjectPosition(*this, U, "Direction", kPositionCsv) +
                       formatObjectPosition(*this, SP, "Start", rows) + formatObjectPosition(*this, EP, "End", rows) +
                       csvClosingRows(getHasTransform());
    // Called even when show is false, unlike the message box of informationText; the flag is
    // passed on.
    showObjectInfoText(text, show);
    return text;
}

int ConeObject::getCsvPrintout(int show)
{
    csvPrintout(show != 0);
    return 1;
}
