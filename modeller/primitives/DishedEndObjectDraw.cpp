// The dished end as the user sees it: its information text and its rows of
// the components browser's Object Info page.

#include "DishedEndObject.h"

#include "PrimitivePrintouts.h"

#include "modeller/shell/ObjectInfoText.h"
#include "modeller/shell/MessageBox.h"

std::string DishedEndObject::informationText(bool show)
{
    // Whole at any length of name.
    std::string text = informationEntry(10, getName() ? getName() : "");
    if (show)
        showMessage(text.c_str(), 1);
    return text;
}

int DishedEndObject::getInformation(int show)
{
    informationText(show != 0);
    return 1;
}

std::string DishedEndObject::csvPrintout(bool show)
{
    std::string text = std::string("Name,130,") + (getName() ? getName() : "") + ",Type,130,DISHED-END" +
                       csvClosingRows(getHasTransform());
    showObjectInfoText(text, show);
    return text;
}

int DishedEndObject::getCsvPrintout(int show)
{
    csvPrintout(show != 0);
    return 1;
}
