#pragma once
// What the annotations need of the model window that owns their store: the
// 3D window implements this and hands itself to its AnnotationStore. Every
// step has a harmless default, so a store works (and is tested) without a
// window.

#include "core/Vector.h"

#include <string>
#include <vector>

class GenericListView;

class AnnotationWindow {
public:
    virtual ~AnnotationWindow() = default;

    // The components list view the annotation entries are listed in.
    virtual GenericListView* componentsListView() { return nullptr; }
    // The origin of the scan node of that name in world coordinates; false
    // when the model has no such scan.
    virtual bool scanPosition(const std::string& scanName, Vector& position)
    {
        (void)scanName;
        position = Vector();
        return false;
    }
    // The names of the model's converted scans that are loaded, in
    // model-tree order.
    virtual std::vector<std::string> loadedScanNames() { return {}; }
    // Repaints the 2D window (and its child window) of a scan.
    virtual void repaintScanViews(const std::string& scanName) { (void)scanName; }
    // Repaints the active 2D window and the active bubble view.
    virtual void repaintActiveViews() {}
    // The tie-in markers of the 3D view.
    virtual void removeTieInMarker(const std::string& label) { (void)label; }
    virtual void renameTieInMarker(const std::string& oldLabel, const std::string& newLabel)
    {
        (void)oldLabel;
        (void)newLabel;
    }
    // The scan nodes of the model tree (every viewpoint's, in tree order).
    struct ScanSite {
        std::string name;
        Vector position;           // world coordinates
        bool hasOpenView = false;  // a 2D window or a bubble viewer
    };
    virtual std::vector<ScanSite> scanSites() { return {}; }
    // The absolute difference between the range the scan measured at the
    // point's pixel and the distance from the scan's origin to the point;
    // false when the scan is not loaded.
    virtual bool measureRangeDifference(const std::string& scanName, const Vector& point, double& difference)
    {
        (void)scanName;
        (void)point;
        difference = 0;
        return false;
    }
    // The 3D marker of a tie-in ("Tie-In_" and the label in the group
    // "Tie-In Cones").
    virtual void addTieInMarker(const std::string& label, const Vector& start, const Vector& direction, double value)
    {
        (void)label;
        (void)start;
        (void)direction;
        (void)value;
    }
    // A world position as the window's read-out writes it: rich text, one
    // component a line.
    virtual std::string formatPosition(const Vector& position);
    // Makes the window's current viewpoint none.
    virtual void clearViewpoint() {}
    // Puts the 3D eye at `eye` looking along `direction` with `up`; the
    // scan view of `scanName` (or the active one for an empty name) is
    // turned towards `target`.
    virtual void lookAt(const std::string& scanName, const Vector& target, const Vector& eye,
                        const Vector& direction, const Vector& up)
    {
        (void)scanName;
        (void)target;
        (void)eye;
        (void)direction;
        (void)up;
    }
    // The scanner position of the scan's bubble viewer (the active one for
    // an empty name); false without a viewer.
    virtual bool viewerPosition(const std::string& scanName, Vector& position)
    {
        (void)scanName;
        position = Vector();
        return false;
    }
    // The scan entries' menu: whether the model's scan of that name is
    // loaded (and has a bubble view to show), and loading, unloading and
    // showing it (view 0 its 2D view, 1 its bubble view).
    virtual bool isScanLoaded(const std::string& scanName)
    {
        (void)scanName;
        return false;
    }
    virtual bool scanHasBubbleView(const std::string& scanName) { return isScanLoaded(scanName); }
    virtual void loadScan(const std::string& scanName) { (void)scanName; }
    virtual void unloadScan(const std::string& scanName) { (void)scanName; }
    virtual void showScan(const std::string& scanName, int view)
    {
        (void)scanName;
        (void)view;
    }
    // The model's nodes and targets written as a PXO file.
    virtual void exportNodesAndTargets() {}
};
