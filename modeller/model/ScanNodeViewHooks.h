#pragma once
// What a scan node needs of its views, which live above the model tree: its
// 2D window and its two bubble viewers (bubble mode and scan mode), made,
// brought forward, refreshed, turned, handed the node's transform and
// deleted; and what the 3D windows ask of the scan views they show with:
// repainting and the scanner's place. The viewers install them
// (installScanNodeViewHooks); unset, a scan node opens no view.

#include "core/SeamStatus.h"
#include "core/Vector.h"

#include <string>

class BubbleViewer;
class ImageNode;
class twoDrawClass_c;

struct ScanNodeViewHooks {
    // Makes the node's 2D window of its loaded scan into slot (set as soon as
    // the window exists) and shows it.
    void (*openTwoDWindow)(ImageNode* node, twoDrawClass_c*& slot) = nullptr;
    // Brings a shown 2D window to the front as the active one.
    void (*raiseTwoDWindow)(twoDrawClass_c* window) = nullptr;
    void (*refreshTwoDWindow)(twoDrawClass_c* window) = nullptr;
    // Deletes the window without its close handler; one closing from its own
    // event is hidden and deleted once that event is done when deferWhileClosing.
    void (*deleteTwoDWindow)(twoDrawClass_c* window, bool deferWhileClosing) = nullptr;
    // Makes the node's viewer of the mode into slot (set once it has a view;
    // left null when it gets none), placed, sized and shown; other is the
    // node's viewer of the other mode, whose bubble data it shares.
    void (*openViewer)(ImageNode* node, bool scanMode, BubbleViewer*& slot, BubbleViewer* other, int width, int height,
                       int zoom) = nullptr;
    // Shows a viewer and makes it the active one.
    void (*raiseViewer)(BubbleViewer* viewer) = nullptr;
    // Deletes a viewer without its close handler.
    void (*deleteViewer)(BubbleViewer* viewer) = nullptr;
    // The node's transform to the world, transposed, into the viewer.
    void (*setViewerTransform)(BubbleViewer* viewer, const double transform[16]) = nullptr;
    // Turns a viewer's view to a world point at a scan column and row (-1, -1:
    // none), naming the target when one is given; false without a view.
    bool (*turnViewerTo)(BubbleViewer* viewer, const Vector& point, int column, int row,
                         const std::string* targetName) = nullptr;
    // Shows a viewer's frame and moves it into the workspace's visible part
    // when too little of it is there.
    void (*keepViewerVisible)(BubbleViewer* viewer) = nullptr;
    // A 2D window and its child windows (zoom and full-scale views) repainted.
    void (*repaintTwoDWindow)(twoDrawClass_c* window) = nullptr;
    // The active 2D window (with its child windows) and the active bubble
    // viewer repainted.
    void (*repaintActiveViews)() = nullptr;
    // A 2D window's picture made again from its scan: a zoomed view composes
    // again at its present scale, otherwise the window's own picture.
    void (*refreshTwoDWindowAtScale)(twoDrawClass_c* window) = nullptr;
    void (*redrawViewer)(BubbleViewer* viewer) = nullptr;
    // The scanner's place in the world in the viewer's view (null: the
    // active viewer); false without a viewer or a bubble view.
    bool (*viewerPosition)(BubbleViewer* viewer, Vector& position) = nullptr;
    // Turns a 2D window to a scan column and row.
    void (*showTwoDPosition)(twoDrawClass_c* window, int column, int row) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(openTwoDWindow), SEAM_MEMBER(raiseTwoDWindow), SEAM_MEMBER(refreshTwoDWindow),
                SEAM_MEMBER(deleteTwoDWindow), SEAM_MEMBER(openViewer), SEAM_MEMBER(raiseViewer),
                SEAM_MEMBER(deleteViewer), SEAM_MEMBER(setViewerTransform), SEAM_MEMBER(turnViewerTo),
                SEAM_MEMBER(keepViewerVisible), SEAM_MEMBER(repaintTwoDWindow), SEAM_MEMBER(repaintActiveViews),
                SEAM_MEMBER(refreshTwoDWindowAtScale), SEAM_MEMBER(redrawViewer), SEAM_MEMBER(viewerPosition),
                SEAM_MEMBER(showTwoDPosition)};
    }
};
static_assert(sizeof(ScanNodeViewHooks) == 16 * sizeof(void (*)()), "a new slot is listed in members()");
ScanNodeViewHooks& scanNodeViewHooks();
