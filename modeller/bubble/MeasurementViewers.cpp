#include "MeasurementViewers.h"

#include "BubbleViewer.h"

#include "modeller/annotations/MeasurementViewHooks.h"

namespace {

// The active viewer, or the viewer an active child viewer belongs to.
BubbleViewer* measuringViewer()
{
    BubbleViewer* viewer = BubbleViewer::getActiveViewer();
    if (viewer && viewer->isChild())
        viewer = viewer->getParentViewer();
    return viewer;
}

Annotation* measurementOf(BubbleViewer* viewer) { return viewer->getActiveAnnotation(); }

// Every open viewer (and child viewer) showing the measurement as the one
// being made stops showing it so.
void forgetMeasurement(const Annotation* measurement)
{
    for (const bool bubbleMode : {false, true}) {
        for (BubbleViewer* viewer : BubbleViewer::viewersOfMode(bubbleMode)) {
            if (viewer->getActiveAnnotation() == measurement)
                viewer->setActiveAnnotation(nullptr);
            for (BubbleViewer* child : viewer->getChildViewers())
                if (child->getActiveAnnotation() == measurement)
                    child->setActiveAnnotation(nullptr);
        }
    }
}

void redraw(BubbleViewer* viewer) { viewer->redrawAll(); }

}  // namespace

void installMeasurementViewHooks()
{
    MeasurementViewHooks& hooks = measurementViewHooks();
    hooks.measuringViewer = measuringViewer;
    hooks.measurementOf = measurementOf;
    hooks.forgetMeasurement = forgetMeasurement;
    hooks.redraw = redraw;
}
