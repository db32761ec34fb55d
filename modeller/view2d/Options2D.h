#pragma once
// The option record of a 2D scan window and of a bubble viewer: range and
// intensity clipping with their defaults, the default target type, the mask
// kinds the image carries with their shown state, the scan's header
// parameters and the owner's options pop-up. The pop-up writes the record
// directly and then asks the owner to apply it; the record draws nothing.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Options2DPopUp;
class QTreeWidgetItem;
class QWidget;

struct MaskListEntry {
    int32_t maskKind = 0;
    bool shown = false;
    QTreeWidgetItem* item = nullptr;  // the pop-up's row, once listed
};

class Options2D {
public:
    Options2D();
    virtual ~Options2D();
    Options2D(const Options2D&) = delete;
    Options2D& operator=(const Options2D&) = delete;

    // Applies the current values to the owner's view (the owner decides
    // what changed; force re-renders regardless).
    virtual void applyOptions(bool force);
    virtual void setIntensityClipping(int high, int low);
    virtual void setRangeClipping(int nearLimit, int farLimit);
    // The limits in force on the owner's image; untouched here (the caller
    // fills them first).
    virtual void getImageLimits(int& intensityLow, int& intensityHigh, int& rangeNear, int& rangeFar);

    // The global defaults into the default triples and the current clipping.
    void initialiseFromGlobals();
    void addMaskEntry(int maskKind, bool shown);
    void clearMaskList();
    // Into the pop-up's "Image Info" box when the pop-up is open. Answers 0.
    int showScanInformation(const std::string& text);
    // Brings the existing pop-up back to the front (0 without one); the
    // record is no longer new.
    int raisePopUp();

    bool rangeClipOn = false;
    int32_t rangeClipNear = 0;
    int32_t rangeClipFar = 0;
    bool defaultRangeClipOn = false;
    int32_t defaultRangeClipNear = 0;
    int32_t defaultRangeClipFar = 0;
    bool intensityClipOn = false;
    int32_t intensityClipLow = 0;
    int32_t intensityClipHigh = 0;
    bool defaultIntensityClipOn = false;
    int32_t defaultIntensityClipLow = 0;
    int32_t defaultIntensityClipHigh = 0;
    int32_t targetType = 0;
    std::vector<MaskListEntry> maskList;
    bool masksChanged = true;
    int32_t maskOverlayCount = 0;
    // Header key -> index, description, value and units.
    std::map<int32_t, std::array<std::string, 4>> headerParameters;
    Options2DPopUp* popUp = nullptr;
    int32_t popUpNew = 0;
};

// The pop-up's names of the mask kinds 0-15; empty for any other kind.
const char* maskKindName(int maskKind);
// Whether the pop-up offers a check box for the kind.
bool maskKindHasCheckBox(int maskKind);

// Creates, fills and shows the "2D Image Window Options" pop-up of a record
// that has none (title gets " [options]") and stores it in the record's
// popUp. 0 when shown, -1 without a record.
using Options2DPromptBoxFunction = int (*)(Options2D* record, const std::string& title, int colour);
extern Options2DPromptBoxFunction options2DPromptBoxHook;
int options2DPromptBox(Options2D* record, const std::string& title, int colour);

// Deletes a pop-up of the system through its virtual destructor; nothing for
// a null pointer.
void deletePopUp(QWidget* popUp);
