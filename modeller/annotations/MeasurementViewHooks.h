#pragma once
// What keeping a measurement needs of the bubble viewers it is made in: the
// viewer it is being made in (the active viewer, or the viewer an active
// child viewer belongs to), the measurement that viewer is making, the open
// viewers letting go of a measurement that is kept, and that viewer's
// redraw. The bubble views install them (installMeasurementViewHooks);
// unset, no viewer is making a measurement.

#include "core/SeamStatus.h"

class Annotation;
class BubbleViewer;

struct MeasurementViewHooks {
    BubbleViewer* (*measuringViewer)() = nullptr;
    Annotation* (*measurementOf)(BubbleViewer* viewer) = nullptr;
    void (*forgetMeasurement)(const Annotation* measurement) = nullptr;
    void (*redraw)(BubbleViewer* viewer) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(measuringViewer), SEAM_MEMBER(measurementOf), SEAM_MEMBER(forgetMeasurement),
                SEAM_MEMBER(redraw)};
    }
};
static_assert(sizeof(MeasurementViewHooks) == 4 * sizeof(void (*)()), "a new slot is listed in members()");
MeasurementViewHooks& measurementViewHooks();
