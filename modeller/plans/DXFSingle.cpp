/*
 * Builds a window around one plan in three steps: the frame, the plan widget inside the frame's
 * contents area, then the loading of the file. Loading can fail without an exception, so
 * createStandaloneDXF tests isLoaded and deletes a window that has no plan. A file-wide pointer
 * holds the active window, set by activate and cleared by the destructor. Closing goes through the
 * registered deleter when there is a holder, since deleting the holder deletes the window too.
 */
#include "DXFSingle.h"

#include "core/NativePath.h"
#include "modeller/model/DXFCopyField.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

DXFSingle* activeSingle = nullptr;
DXFSingleContainerDeleter containerDeleter = nullptr;

}  // namespace

DXFSingleContainerDeleter setDXFSingleContainerDeleter(DXFSingleContainerDeleter deleter)
{
    DXFSingleContainerDeleter previous = containerDeleter;
    containerDeleter = deleter;
    return previous;
}

DXFSingle* activeDXFSingle() { return activeSingle; }

DXFSingle::DXFSingle(QWidget* parent, const char* fileName)
{
    const char* name = fileName != nullptr ? fileName : "";
    frame = new (std::nothrow) BackingFrame(parent, 0, 0, 0);
    // Without a frame the viewer stays null, so isLoaded is false and createStandaloneDXF handles
    // this as a failed load.
    if (frame == nullptr) {
        reportOutOfMemory();
        return;
    }
    createDXF(false, frame->contentsArea());
    // The title is kept within 63 characters.
    char title[64];
    const char* base = baseNameOf(name);
    if (std::strlen(base) >= sizeof(title))
        runLog << "DXFSingle ==> frame title cut to " << sizeof(title) - 1 << " characters: " << base << std::endl;
    std::snprintf(title, sizeof(title), "%s", base);
    frame->setTitle(QString::fromLocal8Bit(title));
    // The window is up before the plan loads: the loader's lists are made
    // in a context that shares with the plan widget's own.
    frame->setParent(this);
    frame->show();
    FloatVector lo, hi;
    popUp(name, base, false, lo, hi);
    if (!isLoaded())
        return;
    DXFDrawing* d = getDrawing();
    // The contents are 400 pixels wide and at most 300 high: an aspect ratio of 2 gives 200, while
    // a ratio of 1 gives 400 and is cut to 300.
    int a = static_cast<int>(400.0f / d->getAspectRatio());
    if (a > 300)
        a = 300;
    viewer->resize(400, a);
    // 0.0025 is 1/400, so the whole plan width fills the 400 pixels: a plan 800 units wide gets 2
    // units per pixel.
    d->setViewScale(getExtentsWidth() * 0.0025f);
    frame->setBorder(408, a + 28, false, -1, -1);
    viewer->move(0, 0);
    frame->setFocusProxy(frame->contentsArea());
    frame->contentsArea()->setFocusProxy(viewer);
    frame->resizeEnabled = true;
    activate();
}

DXFSingle::~DXFSingle()
{
    if (frame != nullptr) {
        frame->nullParent();
        frame->hide();
    }
    // Cleared so that activeDXFSingle never returns a deleted window.
    if (activeSingle == this)
        activeSingle = nullptr;
    // The plan widget goes before its frame, which would otherwise delete it
    // as its child.
    if (viewer != nullptr) {
        // The timer belongs to the widget, so it is killed while the widget exists. With viewer
        // then null, the base destructor finds nothing left to delete.
        if (timerId != 0)
            viewer->killTimer(timerId);
        timerId = 0;
        DXFViewerP* widget = viewer;
        viewer = nullptr;
        delete widget;
    }
    if (frame != nullptr)
        frame->deleteLater();
}

void DXFSingle::setContentSize(int width, int height)
{
    if (frame != nullptr)
        frame->setBorder(width + 8, height + 28, false, -1, -1);
}

void DXFSingle::dismiss()
{
    if (container == nullptr || containerDeleter == nullptr)
        return;
    // The holder's destruction deletes this window.
    containerDeleter(container);
}

void DXFSingle::activate()
{
    // The previous window's button is released before the pointer moves on, because afterwards
    // that window can no longer be reached from here.
    if (activeSingle != nullptr && activeSingle != this && activeSingle->frame != nullptr)
        activeSingle->frame->deActivateButton();
    activeSingle = this;
    if (frame != nullptr)
        frame->activateButton();
}

void DXFSingle::hideContents() { hide(); }

void DXFSingle::showContents() { show(); }

void DXFSingle::resizeContents(int width, int height) { resize(width, height); }

DXFSingle* createStandaloneDXF(QWidget* parent, const char* fileName, ContainerS* container)
{
    const char* name = fileName != nullptr ? fileName : "";
    auto* single = new (std::nothrow) DXFSingle(parent, name);
    if (single == nullptr) {
        reportOutOfMemory();
        runLog << "createStandaloneDXF ==> Out of memory: cannot create DXFSingle" << std::endl;
        return nullptr;
    }
    if (!single->isLoaded()) {
        char text[400];
        std::snprintf(text, sizeof(text), "Failed to read DXF Plan: %s", baseNameOf(name));
        showMessage(text, 0);
        runLog << "createStandaloneDXF ==> Failed to read DXF Plan: " << nativePath(name) << std::endl;
        delete single;
        return nullptr;
    }
    // The holder is set only after a successful load, so a failed window is deleted without
    // involving it.
    single->setContainer(container);
    return single;
}

void deleteDXFSingle(DXFSingle* single) { delete single; }

void closeDXFSingle(DXFSingle* single)
{
    if (single == nullptr)
        return;
    // This is the reverse of the guard in dismiss, which does nothing without a holder or a
    // deleter; such a window is deleted directly.
    if (single->getContainer() != nullptr && containerDeleter != nullptr)
        single->dismiss();
    else
        delete single;
}
