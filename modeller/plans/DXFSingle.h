#pragma once
// The stand-alone plan window: a plan opened on its own, without a model,
// in a frame of the workspace, where it can be zoomed, panned and printed.
// One stand-alone plan at a time is the active one; attaching a plan to a
// plane object of a model takes the active one and closes it.

#include "DXFViewer.h"

#include "modeller/shell/BackingFrame.h"

class ContainerS;

class DXFSingle : public DXFViewer, public ParentFunctions {
public:
    DXFSingle(QWidget* parent, const char* fileName);
    ~DXFSingle() override;

    // The frame's full size for contents of width x height.
    virtual void setContentSize(int width, int height);

    // ---- the frame's calls ----------------------------------------------------------
    void dismiss() override;
    void baseDestroyed() override {}
    void activate() override;
    void hideContents() override;
    void showContents() override;
    void setUpMenus() override {}
    void reservedNotify(int, int) override {}
    void resizeContents(int width, int height) override;
    int frameColourType() override { return 3; }

    BackingFrame* getFrame() const { return frame; }
    ContainerS* getContainer() const { return container; }
    void setContainer(ContainerS* c) { container = c; }

private:
    BackingFrame* frame = nullptr;
    ContainerS* container = nullptr;
};

// Opens the plan in a stand-alone window held by `container` (the plan's item
// of the components browser); null, after telling the user, when the plan
// does not load.
DXFSingle* createStandaloneDXF(QWidget* parent, const char* fileName, ContainerS* container);
DXFSingle* activeDXFSingle();
void deleteDXFSingle(DXFSingle* single);
// Closes the window as its frame's dismiss button does: through its holder
// when it has one, else directly.
void closeDXFSingle(DXFSingle* single);

// How a holder is deleted; the application registers it (the holders live
// above the model library). Without it a holder is left alone.
using DXFSingleContainerDeleter = void (*)(ContainerS* container);
DXFSingleContainerDeleter setDXFSingleContainerDeleter(DXFSingleContainerDeleter deleter);
