#pragma once
// A photograph placed on a hooked plan: the picture file, where it stands on
// the plan (plan units, x and y) and its viewing direction in degrees. It is
// kept in the plan data's list and saved with the model as a kernel
// attribute on the plan's floor-plan entity.

#include "core/List.h"
#include "core/Vector.h"

class ATTRIB_GIFIMAGE;
class DXFHookedData;
class ENTITY;
class Picture;

// The picture windows live above the plans; the window code registers how
// a plan picture's window is opened, brought forward and closed.
struct DXFPictureWindowHooks {
    Picture* (*open)(const char* fileName, const char* caption, class DXFPictureData* picture, int borderColour) =
        nullptr;
    void (*bringForward)(Picture* window) = nullptr;
    void (*close)(Picture* window) = nullptr;
};
DXFPictureWindowHooks setDXFPictureWindowHooks(const DXFPictureWindowHooks& hooks);

class DXFPictureData : public MyNode<DXFPictureData> {
public:
    static constexpr int fileNameCapacity = 256;

    DXFPictureData() = default;
    ~DXFPictureData() override;
    DXFPictureData(const DXFPictureData&) = delete;
    DXFPictureData& operator=(const DXFPictureData&) = delete;

    // Copies the name (cut to 255 characters with a run-log line); answers
    // the position just past the terminator in the source.
    const char* setFilename(const char* text);
    const char* getFileName() const { return fileName; }
    void setPosition(const FloatVector& p) { position = p; }
    FloatVector getPosition() const { return position; }
    void setDirection(float d) { direction = d; }
    float getDirection() const { return direction; }
    void setStandalone(bool s) { standalone = s; }
    bool isStandalone() const { return standalone; }
    void setParentBag(DXFHookedData* bag) { parentBag = bag; }
    DXFHookedData* getParentBag() const { return parentBag; }
    void setViewer(Picture* v) { viewer = v; }
    Picture* getViewer() const { return viewer; }
    void clearViewer() { viewer = nullptr; }
    void setAcisAttrib(ATTRIB_GIFIMAGE* a) { acisAttrib = a; }
    ATTRIB_GIFIMAGE* getAcisAttrib() const { return acisAttrib; }

    // Writes the picture into its attribute, making one on owner when there
    // is none; answers the attribute (null when it could not be made).
    ATTRIB_GIFIMAGE* updateAcisAttrib(ENTITY* owner);
    // Opens the picture's window, or brings the open one forward.
    void popUp(const char* captionText, int borderColour);
    // The picture's window is closing.
    void dismissViewer();
    // Asks for a new position and direction: 0 moved, 1 no attribute, 3
    // cancelled.
    int relocate();
    // Takes the picture off its plan and deletes its attribute: 0 removed, 1
    // no attribute, 2 no plan, 3 not confirmed. The picture itself survives;
    // whoever detached it deletes it.
    int remove(bool askFirst);

private:
    char fileName[fileNameCapacity] = {0};
    FloatVector position;
    float direction = 0.0f;
    ATTRIB_GIFIMAGE* acisAttrib = nullptr;
    DXFHookedData* parentBag = nullptr;
    Picture* viewer = nullptr;
    bool standalone = false;
};
