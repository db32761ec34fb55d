// The dished end as the user sees it: its information text and its rows of
// the components browser's Object Info page.

#include "DishedEndObject.h"

#include "PrimitivePrintouts.h"

#include "modeller/shell/ComponentsBrowser.h"
#include "modeller/shell/MessageBox.h"

std::string DishedEndObject::informationText(bool show)
{
    // Built as a string: a long name is never cut.
    std::string text = std::string("<b>Name:</b> ") + (getName() ? getName() : "") +
                       "<br><b>Type of fit:</b> DISHED-END<br>This is a dished-end of a pipe or cylinder.";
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
