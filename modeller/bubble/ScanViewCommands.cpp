// The main window's commands over the active scan view, a 2D window or
// else a bubble viewer: "Save Scan" and the 2D windows' measuring modes.
// They share the bubble viewer's pipe fit and annotation labelling, so they
// sit with the viewers, above the 2D windows.

#include "BubblePipeMeasurement.h"
#include "BubbleViewer.h"
#include "MeasuredAnnotation.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/view2d/ScanWindowCommands.h"
#include "modeller/view2d/TwoDrawClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/images/ImageInterface.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZim.h"

#include <CommandTrace.h>

#include <string>

// Runs each command on whichever scan view is active. Saving prefers the 2D window: while one is
// active the bubble viewer is not tried, even if the window yields no image. Each refusal shows a
// message and returns 0; a save returns 1. The measuring commands do nothing without a 2D window.
// They hand startLineMeasuring a routine that turns a window pixel into a world point, with 1 or 2
// beside it.
int fileSaveScan()
{
    const char* singleOnly = "This Function is only valid from a Single Image";
    std::string fileName;
    ImageInterface* image = nullptr;
    if (twoDrawClass_c* window = activeTwoDrawWindow) {
        if (!window->getScanHolder()) {
            tellTwoDrawMessage(singleOnly, 0);
            return 0;
        }
        fileName = window->getScanHolderFileName();
        image = window->getImageInterface();
        if (!image && window->getScanImage()) image = window->getScanImage();
        // Each source is tried only when those before it gave null. A point grid image that is no
        // ImageInterface casts to null, which the check below refuses.
        if (!image && window->getPointGridImage()) image = dynamic_cast<ImageInterface*>(window->getPointGridImage());
    } else if (BubbleViewer* viewer = BubbleViewer::getActiveViewer()) {
        if (!viewer->getOwnerWindow()) {
            tellTwoDrawMessage(singleOnly, 0);
            return 0;
        }
        fileName = viewer->getBubbleData() ? viewer->getBubbleData()->sourcePath : std::string();
        image = viewer->getScanImage();
    } else {
        tellTwoDrawMessage("Please select a Scan to update", 0);
        return 0;
    }
    if (!image || fileName.empty()) {
        tellTwoDrawMessage("Please select a Scan to update", 0);
        return 0;
    }
    // Only a positive result counts as saved; zero is a failure like a negative one.
    if (image->saveScanFile(fileName, 0, 0) <= 0) {
        tellTwoDrawMessage(("Unable to save " + fileName).c_str(), 0);
        return 0;
    }
    return 1;
}

namespace {

Vector pointRoutine(Vector& out, twoDrawClass_c* window, int x, int y)
{
    int sx = 0, sy = 0;
    window->sourcePixelAt(x, y, sx, sy);
    out = window->averagedWorldPoint(sx, sy);
    return out;
}

// Gives the middle of the fitted pipe: start (0, 0, 0) and end (2, 0, 4) give (1, 0, 2). A failed
// fit leaves the zero vector set at the top, not the caller's old value.
Vector pipeRoutine(Vector& out, twoDrawClass_c* window, int x, int y)
{
    out = Vector(0, 0, 0);
    int sx = 0, sy = 0;
    window->sourcePixelAt(x, y, sx, sy);
    MeasuredPipe pipe;
    if (measurePipeAtPixel(window->getScanImage(), sx, sy, pipe)) out = (pipe.start + pipe.end) * 0.5;
    return out;
}

// The three flags are shared state, so they are set before measuring starts. Without a 3D window
// the function returns with them untouched.
void startPipes(bool single)
{
    twoDrawClass_c* w = activeTwoDrawWindow;
    if (!w || !w->getThreeDrawWindow()) return;
    pipeReportStart() = true;
    pipeMeasureRequested() = true;
    singlePipeMeasure() = single;
    w->startLineMeasuring(pipeRoutine, single ? 1 : 2);
}

}  // namespace

void Measure1()
{
    traceCommand("Measure1");
    if (twoDrawClass_c* w = activeTwoDrawWindow) w->startLineMeasuring(pointRoutine, 2);
}

void Measure3()
{
    traceCommand("Measure3");
    if (twoDrawClass_c* w = activeTwoDrawWindow) {
        auto* window = static_cast<threeDrawClass_c*>(w->getThreeDrawWindow());
        AnnotationStore* store = window && window->isMulti() ? window->getAnnotationStore() : nullptr;
        if (store) {
            bool refreshed = false;
            // Any result but 7 means not locked; the measurement still runs and
            // storeMeasuredAnnotation is told so.
            const bool locked = store->lockAndRefresh(refreshed) == 7;
            w->startLineMeasuring(pointRoutine, 1);
            if (storeMeasuredAnnotation(store, locked, nullptr)) {
                // Read again instead of reusing w, so the line is cleared on the window active
                // now, if there is one.
                if (twoDrawClass_c* active = activeTwoDrawWindow) {
                    active->measuringLine = nullptr;
                    if (active->drawingArea) active->drawingArea->update();
                }
            }
        }
    }
}

void Measure4()
{
    traceCommand("Measure4");
    startPipes(true);
}

void Measure5()
{
    traceCommand("Measure5");
    startPipes(false);
}
