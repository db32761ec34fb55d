#include "PopFunction.h"

#include "DebugFlags.h"
#include "RunLog.h"

PopFunction::PopFunction(const std::string& entryText, QIcon* entryIcon, PopFunctionList* entrySubmenu)
    : submenu(entrySubmenu), text(entryText), icon(entryIcon), separator(entryText.empty())
{
    if (listViewContextMenuDebug)
        runLog << static_cast<const void*>(this) << " +++ PopFunction::PopFunction " << text
               << "; submenuLst= " << static_cast<const void*>(submenu) << std::endl;
}

PopFunction::PopFunction(const PopFunction& other) = default;

PopFunction& PopFunction::operator=(const PopFunction& other) = default;

PopFunction::~PopFunction()
{
    if (listViewContextMenuDebug)
        runLog << static_cast<const void*>(this) << " --- PopFunction::~PopFunction" << std::endl;
}
