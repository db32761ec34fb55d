#include "Options2D.h"

#include "Options2DPopUp.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include <QString>

Options2D::Options2D() = default;

Options2D::~Options2D()
{
    delete popUp;
    popUp = nullptr;
    headerParameters.clear();
    maskList.clear();
    maskList.shrink_to_fit();
}

void Options2D::applyOptions(bool) {}

void Options2D::setIntensityClipping(int high, int low)
{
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
    popUp = nullptr;
    popUpNew = 1;
}

void Options2D::addMaskEntry(int maskKind, bool shown)
{
    maskList.push_back({maskKind, shown, nullptr});
    masksChanged = true;
}

void Options2D::clearMaskList()
{
    maskList.clear();
    maskList.shrink_to_fit();
}

void Options2D::showScanInformation(const std::string& text)
{
    if (popUp)
        popUp->setImageInfo(QString::fromStdString(text));
}

void Options2D::raisePopUp()
{
    if (!popUp)
        return;
    if (BackingFrame* frame = popUp->getFrame()) {
        frame->activateButton();
        frame->restoreAndShow();
        moveIntoWorkspaceView(frame);
    }
    popUpNew = 0;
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
    switch (kind) {
    case 3: case 4: case 11: case 12: case 13: case 14: return true;
    default: return false;
    }
}

namespace {

int defaultPromptBox(Options2D* record, const std::string& title, int colour)
{
    if (!record)
        return 0;
    QWidget* parent = getWorkspaceBackground();
    auto* popUp = new Options2DPopUp(parent, record, QString::fromStdString(title + " [options]"), colour);
    record->popUp = popUp;
    popUp->fill();
    if (BackingFrame* frame = popUp->getFrame()) {
        frame->activateButton();
        frame->restoreAndShow();
        moveIntoWorkspaceView(frame);
    }
    return 1;
}

}  // namespace

Options2DPromptBoxFunction options2DPromptBoxHook = &defaultPromptBox;

int options2DPromptBox(Options2D* record, const std::string& title, int colour)
{
    return options2DPromptBoxHook ? options2DPromptBoxHook(record, title, colour) : 0;
}
