// The measurement being made in the active bubble viewer, labelled and kept
// ("&Add Active Measurement" on the "Measurements" folder).

#include "Annotation.h"

#include "AnnotationStore.h"
#include "AnnotationWindow.h"
#include "MeasurementViewHooks.h"

#include "core/Seam.h"
#include "modeller/shell/BrowserServices.h"

MeasurementViewHooks& measurementViewHooks()
{
    // Made at the first call, so it is ready even for objects built during static initialisation.
    // The one instance is shared by its callers, who may change it through the reference.
    static MeasurementViewHooks hooks;
    return hooks;
}

namespace {
const SeamListing listedSeam("measurementViewHooks", [] { return measurementViewHooks().members(); });
}  // namespace

// Called on the folder, while the object that gets the label is the viewer's measurement. True
// comes back only once that is stored; each exit after the lock goes through saveAndUnlock.
bool Annotation::labelActiveMeasurement()
{
    if (!store || !store->isFolder(this) || type != AnnotationMeasurement)
        return false;
    AnnotationStore* owningStore = store;
    bool refreshed = false;
    owningStore->lockAndRefresh(refreshed);
    // The measurement of the active viewer (of the viewer it belongs to when
    // it is a child viewer), which this store holds as the one being made.
    const MeasurementViewHooks& views = measurementViewHooks();
    BubbleViewer* viewer = seamOrReport(views.measuringViewer, "measurementViewHooks.measuringViewer", true)
                               ? views.measuringViewer()
                               : nullptr;
    Annotation* measurement = viewer && views.measurementOf ? views.measurementOf(viewer) : nullptr;
    // The null test comes first because the later ones use the pointer. A measurement the store
    // already contains is turned down, so it cannot be added twice.
    if (!measurement || measurement != owningStore->getActiveAnnotation() || owningStore->contains(measurement) || measurement->type != AnnotationMeasurement) {
        owningStore->saveAndUnlock();
        return false;
    }
    const std::string provisional = measurement->label;
    for (;;) {
        std::string text;
        if (!renameObjectPromptBox(std::string(), " ", "Enter a measurement label", text) || text.empty()) {
            measurement->label = provisional;
            owningStore->saveAndUnlock();
            return false;
        }
        // The label is set before the test because isNewAnnotation looks at the whole annotation.
        // A refused label stays only until the next answer; cancelling or an empty answer puts the
        // provisional one back.
        measurement->label = text;
        if (owningStore->isNewAnnotation(*measurement))
            break;
        annotationMessage("That label is already in use for a measurement.", 0);
    }
    // A measurement the database refuses stays the one being made.
    if (const int code = measurement->insertIntoDatabase(); code != 0) {
        annotationMessage(code == 28 ? "Failed to add annotation to database.\nAccess denied, check permissions."
                                     : "Failed to add annotation to database.\nUnknown error.",
                          0);
        measurement->label = provisional;
        owningStore->saveAndUnlock();
        return false;
    }
    measurement->setWindow(owningStore->getWindow(), owningStore);
    owningStore->fileUnderFolder(*measurement);
    measurement->idItem();
    // The ends' entries take their window and list view from the measurement, which is why it is
    // set up first. An end without a scan name has no entry to show.
    for (AnnotationEnd* end : {&measurement->end1, &measurement->end2}) {
        if (end->scanName.empty())
            continue;
        end->scanEntry.owner = measurement;
        end->scanEntry.window = measurement->window;
        end->scanEntry.setListView(measurement->getListView());
        end->scanEntry.setParentEntry(measurement);
        end->scanEntry.idItem();
    }
    owningStore->addAnnotation(measurement);
    if (views.forgetMeasurement)
        views.forgetMeasurement(measurement);
    // With no active annotation left, a repeated call stops at the check above until another
    // measurement is begun.
    owningStore->setActiveAnnotation(nullptr);
    if (views.redraw)
        views.redraw(viewer);
    owningStore->saveAndUnlock();
    return true;
}
