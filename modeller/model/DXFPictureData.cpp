/*
 * Ties a picture on a plan to its two outside partners: a window reached through registered hooks
 * and a kernel attribute that carries its data. Edits go into the members first and
 * updateAcisAttrib then copies them to the attribute. Kernel changes to create, rewrite or delete
 * the attribute run inside runSolidApi. Both remove() and the destructor delete the attribute, and
 * a null acisAttrib tells them that there is none left.
 */
#include "DXFPictureData.h"

#include "DXFCopyField.h"
#include "DXFHookedData.h"

#include "core/PathFunctions.h"
#include "modeller/dialogs/core/PlanPlacementTarget.h"
#include "modeller/entities/ModCntrlFunctions.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"
#include "modeller/solids/ATTRIB_GIFIMAGE.h"
#include "modeller/solids/KernelCalls.h"

#include "kernel/Startup.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

DXFPictureWindowHooks windowHooks;
constexpr const char* sourcePath = "modeller/model/DXFPictureData.cpp";

// The picture dialog's view of a picture: its base name, direction and
// position on the plan.
class PictureTarget : public PicturePlacementTarget {
public:
    // Starts from the picture's present values; the picture itself stays unchanged until
    // relocate() copies the answer back.
    explicit PictureTarget(const DXFPictureData& p)
    {
        values.name = baseNameOf(p.getFileName());
        values.direction = p.getDirection();
        values.posX = p.getPosition().x;
        values.posY = p.getPosition().y;
    }
    PicturePlacementValues placementValues() const override { return values; }
    void takePlacementValues(const PicturePlacementValues& v) override
    {
        values = v;
        // Tells an accepted dialog from one that returned without handing over values.
        taken = true;
    }
    PicturePlacementValues values;
    bool taken = false;
};

}  // namespace

DXFPictureWindowHooks setDXFPictureWindowHooks(const DXFPictureWindowHooks& hooks)
{
    const DXFPictureWindowHooks previous = windowHooks;
    windowHooks = hooks;
    return previous;
}

DXFPictureData::~DXFPictureData()
{
    if (viewer != nullptr) {
        // The member is cleared before the hook runs, so a hook that looks at this picture again
        // finds no viewer to close.
        Picture* window = viewer;
        viewer = nullptr;
        if (windowHooks.close != nullptr)
            windowHooks.close(window);
    }
    // After a successful remove() this is null and the block is skipped, so the attribute is
    // deleted once.
    if (acisAttrib != nullptr) {
        ATTRIB_GIFIMAGE* attrib = acisAttrib;
        runSolidApi(
            [&](outcome&) {
                attrib->unhook();
                api_del_entity(attrib);
            },
            ApiLocation{sourcePath, __LINE__});
        acisAttrib = nullptr;
    }
}

const char* DXFPictureData::setFilename(const char* text)
{
    if (text == nullptr)
        text = "";
    dxfCopyField(fileName, sizeof(fileName), text, "picture file name");
    // Measured on the source, not on the possibly cut field: for "ab" the answer is text + 3. For
    // null it points past an empty literal and must not be read.
    return text + std::strlen(text) + 1;
}

ATTRIB_GIFIMAGE* DXFPictureData::updateAcisAttrib(ENTITY* owner)
{
    const std::string name = lastTwoPathComponents(fileName);
    const SPAposition at(position.x, position.y, 0.0);
    const int flag = standalone ? 1 : 0;
    runSolidApi(
        [&](outcome&) {
            // An existing attribute is rewritten in place and owner is not looked at, which is why
            // relocate() can pass null.
            if (acisAttrib != nullptr) {
                acisAttrib->setFileName(name.c_str());
                acisAttrib->setPosition(at);
                acisAttrib->setDirection(direction);
                acisAttrib->setViewerShown(flag);
                return;
            }
            // With neither an attribute nor an owner nothing is made, and the answer is null.
            if (owner == nullptr)
                return;
            acisAttrib = ACIS_NEW ATTRIB_GIFIMAGE(1, owner, flag, name.c_str(), at, direction);
            if (acisAttrib == nullptr) {
                reportOutOfMemory();
                runLog << "DXFPictureData::updateAcisAttrib() ==> memory allocation error!!" << std::endl;
            }
        },
        ApiLocation{sourcePath, __LINE__});
    return acisAttrib;
}

void DXFPictureData::popUp(const char* captionText, int borderColour)
{
    if (viewer == nullptr) {
        if (windowHooks.open == nullptr)
            return;
        // A failed open leaves viewer null, so the next popUp tries again.
        viewer = windowHooks.open(fileName, captionText, this, borderColour);
        if (viewer != nullptr && acisAttrib != nullptr)
            acisAttrib->setViewerShown(1);
        return;
    }
    if (windowHooks.bringForward != nullptr)
        windowHooks.bringForward(viewer);
}

void DXFPictureData::dismissViewer()
{
    if (acisAttrib == nullptr) {
        runLog << "DXFPictureData::dismissViewer ==> acisAttrib is NULL!" << std::endl;
        return;
    }
    // Only the flag in the attribute changes here; the viewer pointer is reset by clearViewer().
    acisAttrib->setViewerShown(0);
}

int DXFPictureData::relocate()
{
    if (acisAttrib == nullptr) {
        runLog << "DXFPictureData::relocate ==> acisAttrib is NULL!" << std::endl;
        return 1;
    }
    PictureTarget target(*this);
    // A missing prompt, a nonzero answer and values never taken all count as cancelled, and
    // position and direction keep their old values.
    auto prompt = entityPrompts().attachPicturePrompt;
    if (prompt == nullptr || prompt(&target) != 0 || !target.taken)
        return 3;
    position = FloatVector(target.values.posX, target.values.posY, 0.0f);
    direction = target.values.direction;
    // Copies the new placement into the attribute, which was checked above and therefore needs no
    // owner.
    updateAcisAttrib(nullptr);
    return 0;
}

int DXFPictureData::remove(bool askFirst)
{
    // All checks and the question come before the first change, so a nonzero answer leaves the
    // list and the attribute as they were.
    if (acisAttrib == nullptr) {
        runLog << "DXFPictureData::remove ==> acisAttrib is NULL!" << std::endl;
        return 1;
    }
    if (parentBag == nullptr) {
        runLog << "DXFPictureData::remove ==> parentBag is NULL!" << std::endl;
        return 2;
    }
    if (askFirst) {
        char text[400];
        std::snprintf(text, sizeof(text), "Are you sure you wish to remove \"%s\"?",
                      baseNameOf(acisAttrib->getFileName()));
        if (showMessage(text, 3) != 1)
            return 3;
    }
    DXFHookedData::removePictureData(parentBag, this);
    // The local copy serves the kernel call; the member is cleared after it, so a second remove()
    // answers 1.
    ATTRIB_GIFIMAGE* attrib = acisAttrib;
    runSolidApi(
        [&](outcome&) {
            attrib->unhook();
            api_del_entity(attrib);
        },
        ApiLocation{sourcePath, __LINE__});
    acisAttrib = nullptr;
    return 0;
}
