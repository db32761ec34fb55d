// The bend as the user sees it: its information text and its rows of the
// components browser's Object Info page.

#include "BendObject.h"

#include "BodyGeometry.h"
#include "PrimitivePrintouts.h"

#include "modeller/dialogs/core/NumberInputRules.h"
#include "modeller/shell/ObjectInfoText.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"

#include <cstdio>

// Reads all values through one transform, formats them into separate strings and joins them into
// entry 7 plus the frame sentence. The text is returned whether or not it is shown.
std::string BendObject::informationText(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    // t points into T, so T must stay in scope as long as t is used; t is null when
    // printingTransform yields nothing.
    const SPAtransf* t = T ? &*T : nullptr;
    const Vector N = getBendNormal(t), C = getBendCentre(t);
    Vector S, E;
    getStartPoint(S, t);
    getEndPoint(E, t);
    const int flags = kPositionWorld | kPositionHtml;
    // The diameter is copied into its own string before the radius is formatted, because both come
    // out of the same formatter buffer.
    const std::string diameter = filterUnits(2.0 * getPipeRadius(), true);
    const std::string radius = filterUnits(getBendRadius(), true);
    const std::string centre = formatObjectPosition(*this, C, "", flags);
    const std::string start = formatObjectPosition(*this, S, "", flags);
    const std::string end = formatObjectPosition(*this, E, "", flags);
    const std::string unit = lengthUnitName();
    // Arguments are matched by position: centre, start and end are each followed by the unit, and
    // the normal goes in as three plain numbers.
    std::string text = informationEntry(7, getName() ? getName() : "", diameter.c_str(), radius.c_str(),
                                        centre.c_str(), unit.c_str(), N.x, N.y, N.z, start.c_str(), unit.c_str(),
                                        end.c_str(), unit.c_str()) +
                       informationFrameSentence();
    if (show)
        showMessage(text.c_str(), 1);
    return text;
}

// Returns 1 whether or not the text was shown; the text itself is dropped.
int BendObject::getInformation(int show)
{
    informationText(show != 0);
    return 1;
}

// The bend angle is measured between the lines from the arc centre to the two ends. With C at the
// origin, S = (1,0,0) and E = (0,1,0), the dot product is 0, the arc cosine 1.5708 and the result
// 90 degrees; a sweep of 270 degrees also reads 90.
std::string BendObject::csvPrintout(bool show)
{
    const std::optional<SPAtransf> T = printingTransform(*this);
    const SPAtransf* t = T ? &*T : nullptr;
    const Vector N = getBendNormal(t), C = getBendCentre(t);
    Vector S, E;
    getStartPoint(S, t);
    getEndPoint(E, t);
    // The arc cosine's range: a bend beyond half a turn reads its supplement.
    const double angle =
        bodygeometry::clampedAcos(unitVector(S - C) * unitVector(E - C)) * 57.29577951308232;
    // Without options the angle gets 4 decimals: 90 prints as 90.0000.
    const GlobalVariables* options = currentOptions();
    char angleText[64];
    std::snprintf(angleText, sizeof angleText, "%.*f", options ? options->DecimalPlaces : 4, angle);
    const int rows = kPositionWorld | kPositionCsv;
    // Each length is copied out of the formatter's one buffer before the
    // next is formatted.
    const std::string diameter = filterUnits(2.0 * getPipeRadius(), true);
    const std::string radius = filterUnits(getBendRadius(), true);
    // The normal is a direction, so it is formatted without kPositionWorld, unlike the three
    // points.
    std::string text = std::string("Name,130,") + (getName() ? getName() : "") + ",Type,130,BEND" + ",Diameter,131," +
                       diameter + ",Bend radius,131," + radius + ",Bend angle,131," + angleText +
                       formatObjectPosition(*this, C, "Centre", rows) +
                       formatObjectPosition(*this, N, "Bend Normal", kPositionCsv) +
                       formatObjectPosition(*this, S, "Start", rows) + formatObjectPosition(*this, E, "End", rows) +
                       csvClosingRows(getHasTransform());
    showObjectInfoText(text, show);
    return text;
}

int BendObject::getCsvPrintout(int show)
{
    csvPrintout(show != 0);
    return 1;
}
