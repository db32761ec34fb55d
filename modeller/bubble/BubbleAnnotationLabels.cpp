/*
 * Builds the text and font size of annotation labels and writes an edited label back to its store.
 * saveLabelChange takes the edit from the live annotation into a LabelPlaces before locking, since
 * the refresh that comes with the lock can overwrite that annotation. It then puts the edit back,
 * updates the database rows and saves, passing any failure reason out through error.
 */
#include "modeller/bubble/BubbleAnnotationLabels.h"

#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStatus.h"
#include "modeller/annotations/AnnotationStore.h"

#include <iostream>

std::string annotationLabelText(const AnnotationEnd* end, bool& valueNotShown)
{
    // Set first so that both null returns below leave it true; the default case returns after it
    // has been taken from the annotation.
    valueNotShown = true;
    if (!end) {
        std::cout << "NULL point" << std::endl;
        return std::string();
    }
    const Annotation* a = end->owner;
    if (!a) {
        std::cout << "NULL note" << std::endl;
        return std::string();
    }
    valueNotShown = !a->active;
    std::string text;
    switch (a->type) {
    // The end is recognised by its address inside the owner, so a copy of end1 would be labelled "
    // end".
    case AnnotationMeasurement: text = a->label + (end == &a->end1 ? " start" : " end"); break;
    case AnnotationTieIn: text = a->label; break;
    case AnnotationLabelled: text = a->category + ": " + a->label; break;
    default: std::cout << "default" << std::endl; return std::string();
    }
    if (!valueNotShown) text += "\n";
    return text;
}

int resizedLabelPointSize(int pointSize, int step)
{
    // The test looks at the size before the step: 7 with step -1 gives 6, 6 with -1 stays 6, and 6
    // with +1 gives 7.
    return pointSize > 6 || step > 0 ? pointSize + step : pointSize;
}

namespace {

// What a label edit changed: the places and fonts of both ends and of the
// annotation's scans.
struct LabelPlaces {
    AnnotationEnd end1, end2;
    // Parallel to scanNames: index i in both belongs to the same parent, so they must be filled
    // together.
    std::vector<AnnotationScan> scans;
    std::vector<std::string> scanNames;

    explicit LabelPlaces(const Annotation& a)
    {
        end1.copyFrom(a.end1);
        end2.copyFrom(a.end2);
        for (const AnnotationParent& p : a.parents())
            if (p.entry) {
                scans.push_back(*p.entry);
                scanNames.push_back(p.scanName);
            }
    }
    static void applyEnd(const AnnotationEnd& from, AnnotationEnd& to)
    {
        // Only the text place and font are carried over; the end's other fields keep what the
        // refresh read.
        to.textColumn = from.textColumn;
        to.textRow = from.textRow;
        to.fontSize = from.fontSize;
        to.fontName = from.fontName;
        to.fontColour = from.fontColour;
        to.fontWeight = from.fontWeight;
        to.fontItalic = from.fontItalic;
    }
    void applyTo(Annotation& a) const
    {
        applyEnd(end1, a.end1);
        applyEnd(end2, a.end2);
        for (std::size_t i = 0; i < scans.size(); ++i) {
            const AnnotationScan& s = scans[i];
            // Addressed by scan name, so the result does not rest on the order of the parents
            // after a refresh.
            a.setParentTextData(scanNames[i], s.textColumn, s.textRow, s.fontSize, s.fontName, s.fontColour,
                                s.fontWeight, s.fontItalic);
        }
    }
};

}  // namespace

bool saveLabelChange(AnnotationStore* store, Annotation* annotation, std::string& error)
{
    error.clear();
    if (!annotation) {
        error = "No annotation";
        return false;
    }
    if (!store) {
        const int updated = annotation->updateTextPositionsInDatabase();
        if (updated != 0) error = "The label's place could not be stored (" + std::to_string(updated) + ")";
        return updated == 0;
    }
    // Must come before lockAndRefresh, or the snapshot would hold the refreshed values instead of
    // the edit.
    const LabelPlaces edit(*annotation);
    bool refreshed = false;
    const int locked = store->lockAndRefresh(refreshed);
    if (locked != FileReadSuccessfully) {
        error = "The annotations could not be locked; the label's place was not saved";
        return false;
    }
    // A refresh reads the other copies' changes into the live annotation:
    // this edit goes over them.
    if (refreshed && store->contains(annotation)) edit.applyTo(*annotation);
    const int updated = store->contains(annotation) ? annotation->updateTextPositionsInDatabase() : 0;
    // Runs before updated is checked, so a failed update still releases the lock; the update's
    // error is then reported ahead of a save error.
    const int saved = store->saveAndUnlock();
    if (updated != 0) {
        error = "The label's place could not be stored (" + std::to_string(updated) + ")";
        return false;
    }
    if (saved != FileSavedSuccessfully) {
        error = "The annotations could not be saved (" + std::to_string(saved) + ")";
        return false;
    }
    return true;
}
