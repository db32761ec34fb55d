/*
 * Creates, checks and removes tie-ins, annotations that bind a point to the scans around it. After
 * lockAndRefresh a new tie-in joins the store, gets the nearby scans as parents, goes into the
 * database and, if one of those scans has an open view, is verified. Verifying asks the window how
 * far each unverified scan's measured range is off and marks the parent verified or drops it.
 */
#include "Annotation.h"
#include "AnnotationStore.h"
#include "AnnotationWindow.h"

#include "modeller/database/SqlStatus.h"

#include <cmath>
#include <iostream>

namespace {
double distance(const Vector& a, const Vector& b)
{
    const Vector d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

void insertFailed(int code)
{
    annotationMessage(code == DatabaseAccessDenied
                          ? "Failed to add annotation to database.\nAccess denied, check permissions."
                          : "Failed to add annotation to database.\nUnknown error.",
                      0);
}
}

// The second end's scanColumn holds the size times 100, so the tolerance grows by twice the size:
// 1.5 is stored as 150 and gives 0.2 + 3.0 = 3.2. Zero or less gives 0.2.
double Annotation::tieInThreshold() const
{
    const int32_t stored = end2.scanColumn;
    return stored <= 0 ? 0.2 : 0.2 + 0.02 * stored;
}

void Annotation::verifyTieIn()
{
    if (type != AnnotationTieIn || !window)
        return;
    const double threshold = tieInThreshold();
    for (size_t i = 0; i < parents_.size();) {
        AnnotationParent& parent = parents_[i];
        if (parent.verified) {
            ++i;
            continue;
        }
        // A copy, since the repaint below still needs the name after removeParent2D has taken the
        // parent out.
        const std::string name = parent.scanName;
        double difference = 0;
        // An unloaded scan can't be judged: its parent stays unverified for a later call.
        if (!window->measureRangeDifference(name, end1.point, difference)) {
            ++i;
            continue;
        }
        if (difference < threshold) {
            parent.verified = true;
            if (parent.entry)
                parent.entry->setVerified(true, this);
            ++i;
        } else {
            removeParent2D(name);  // the next parent moves into place i
        }
        window->repaintScanViews(name);
    }
}

bool AnnotationStore::findScansNearPoint(Annotation& annotation)
{
    bool anyOpen = false;
    if (!window_)
        return false;
    for (const AnnotationWindow::ScanSite& site : window_->scanSites()) {
        if (site.name.find(".wzc") == std::string::npos)
            continue;
        // Exactly 15.0 is already too far; the negated test also skips a distance that is not a
        // number.
        if (!(distance(site.position, annotation.end1.point) < 15.0))
            continue;
        annotation.addParent2D(site.name, std::make_unique<AnnotationScan>(site.name, &annotation, window_), false);
        anyOpen = anyOpen || site.hasOpenView;
    }
    for (AnnotationParent& parent : annotation.parents()) {
        if (parent.entry && parent.entry->getTreeItem() == nullptr)
            parent.entry->idItem();
    }
    return anyOpen;
}

bool AnnotationStore::addTieIn(const std::string& label, const Vector& point, const Vector& direction, double size,
                               bool addMarker)
{
    bool refreshed = false;
    // Refreshing first lets the duplicate check see what others have saved.
    lockAndRefresh(refreshed);
    auto annotation = std::make_unique<Annotation>(AnnotationTieIn, label, "None", point, "", 0, 0, window_, this);
    if (!isNewAnnotation(*annotation)) {
        annotation.reset();
        saveAndUnlock();
        return false;
    }
    // Truncated, not rounded: 0.29 is stored as 28, because the product falls just short of 29.
    annotation->setSecondEnd(direction, "", static_cast<int32_t>(std::trunc(size * 100.0)), 0);
    annotation->idItem();
    Annotation* tieIn = annotation.release();
    addAnnotation(tieIn);
    // The cone starts 0.04 direction lengths before the point.
    if (addMarker && window_)
        window_->addTieInMarker(label, point - 0.04 * direction, direction, 0.02);
    const bool inView = findScansNearPoint(*tieIn);
    const int inserted = tieIn->insertIntoDatabase();
    if (inserted != 0) {
        insertFailed(inserted);
        // Nothing of a tie-in that could not be stored stays behind, its
        // marker included.
        if (addMarker && window_)
            window_->removeTieInMarker(label);
        takeAnnotation(tieIn).reset();
        return true;
    }
    if (inView)
        tieIn->verifyTieIn();
    saveAndUnlock();
    return true;
}

void AnnotationStore::verifyAllTieIns()
{
    bool refreshed = false;
    lockAndRefresh(refreshed);
    for (auto& annotation : annotations_)
        annotation->verifyTieIn();
    saveAndUnlock();
}

void AnnotationStore::removeTieIn(const std::string& label)
{
    std::cout << "noteToRemove: " << label << std::endl;
    bool refreshed = false;
    lockAndRefresh(refreshed);
    for (auto& annotation : annotations_) {
        if (annotation->type == AnnotationTieIn && annotation->label == label) {
            std::unique_ptr<Annotation> taken = takeAnnotation(annotation.get());
            taken->deleteFromDatabase();
            // The list being walked has just lost an element, so the loop must not go on.
            break;
        }
    }
    saveAndUnlock();
}
