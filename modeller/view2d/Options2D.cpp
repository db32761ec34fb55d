/*
 * Keeps the clipping limits, defaults and mask list of a 2D view, and opens or raises the pop-up
 * that edits them. The defaults come from the global options, or from built-in ones when there are
 * none. The pop-up and the record point at each other, so whichever goes first has to clear the
 * other's pointer.
 */
#include "Options2D.h"

#include "Options2DPopUp.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowWidgets.h"

#include <QString>

Options2D::Options2D() = default;

Options2D::~Options2D()
{
    Options2DPopUp* dialog = popUp;
    // Cleared before the delete. The pop-up's destructor still walks maskList to reset the row
    // pointers, so it has to run while the list exists.
    popUp = nullptr;
    deletePopUp(dialog);
    headerParameters.clear();
    maskList.clear();
    maskList.shrink_to_fit();
}

void Options2D::applyOptions(bool) {}

void Options2D::setIntensityClipping(int high, int low)
{
    // Setting limits also switches the clipping on. The high limit comes first here, whereas
    // setRangeClipping takes the near one first.
    intensityClipOn = true;
    intensityClipLow = low;
    intensityClipHigh = high;
}

void Options2D::setRangeClipping(int nearLimit, int farLimit)
{
    rangeClipOn = true;
    rangeClipNear = nearLimit;
    rangeClipFar = farLimit;
}

void Options2D::getImageLimits(int&, int&, int&, int&) {}

void Options2D::initialiseFromGlobals()
{
    // Without an options object the program's own defaults hold.
    static const GlobalVariables fallback;
    const GlobalVariables* options = currentOptions();
    if (!options)
        options = &fallback;
    defaultRangeClipNear = rangeClipNear = options->defaultRangeClippingNear;
    defaultRangeClipFar = rangeClipFar = options->defaultRangeClippingFar;
    defaultIntensityClipLow = intensityClipLow = options->defaultIntensityClippingLow;
    defaultIntensityClipHigh = intensityClipHigh = options->defaultIntensityClippingHigh;
    defaultRangeClipOn = rangeClipOn = true;
    defaultIntensityClipOn = intensityClipOn = true;
    targetType = options->DefaultTargetType;
    // The pointer is dropped, not deleted, so this belongs before a pop-up is made.
    popUp = nullptr;
    popUpNew = 1;
}

void Options2D::addMaskEntry(int maskKind, bool shown)
{
    // The entry has no row yet; an open pop-up lists it at its next fillMaskList.
    maskList.push_back({maskKind, shown, nullptr});
    masksChanged = true;
}

void Options2D::clearMaskList()
{
    maskList.clear();
    maskList.shrink_to_fit();
}

int Options2D::showScanInformation(const std::string& text)
{
    showOptions2DInformation(popUp, text);
    return 0;
}

int Options2D::raisePopUp()
{
    const int shown = showOptions2DPopUp(popUp);
    popUpNew = 0;
    return shown;
}

void deletePopUp(QWidget* popUp)
{
    delete popUp;
}

const char* maskKindName(int kind)
{
    static const char* const names[16] = {"Unspecified", "Null", "Draw", "Deletion", "Mixed Pixel", "Thin Points",
                                          "Combined-Or", "Clip", "Volume Clipping", "Partial", "Load Sector",
                                          "Clip Too Near", "Clip Too Far", "Clip Low Intensity",
                                          "Clip High Intensity", "Long Range"};
    return kind >= 0 && kind < 16 ? names[kind] : "";
}

bool maskKindHasCheckBox(int kind)
{
    // These are Deletion, Mixed Pixel and the four clip kinds from Clip Too Near to Clip High
    // Intensity.
    switch (kind) {
    case 3:
    case 4:
    case 11:
    case 12:
    case 13:
    case 14: return true;
    default: return false;
    }
}

namespace {

int defaultPromptBox(Options2D* record, const std::string& title, int colour)
{
    if (!record)
        return -1;
    // An existing pop-up is only raised; the new title and colour are not used.
    if (record->popUp)
        return showOptions2DPopUp(record->popUp);
    auto* dialog = new Options2DPopUp(getWorkspaceBackground());
    dialog->options = record;
    dialog->setTitle(QString::fromStdString(title));
    dialog->setBorderColour(colour);
    dialog->populateFields(record);
    dialog->showPopUp();
    record->popUp = dialog;
    record->popUpNew = 0;
    return 0;
}

}  // namespace

Options2DPromptBoxFunction options2DPromptBoxHook = &defaultPromptBox;

int options2DPromptBox(Options2D* record, const std::string& title, int colour)
{
    // Goes through a replaceable hook; with a null hook nothing opens and the answer is 0.
    return options2DPromptBoxHook ? options2DPromptBoxHook(record, title, colour) : 0;
}
