#pragma once
// Operations the single-scan window and the model window share.

#include "core/Vector.h"
#include "modeller/entities/SelectionOutline.h"

#include <memory>
#include <string>
#include <vector>

class BubbleViewer;
class ImageInterface;
class threeDrawClass_c;
class threeDrawSingle_c;
class twoDrawClass_c;

// What holds a single-scan window: the scan itself, its 2D window or bubble
// viewer, and the window, which goes when the holder goes.
class SingleScanHolder {
public:
    virtual ~SingleScanHolder() = default;
    virtual std::string holderName() const = 0;
    virtual twoDrawClass_c* holderScanWindow() const = 0;
    virtual BubbleViewer* holderScanViewer() const = 0;
    // Deletes the holder and with it the window.
    virtual void deleteHolder() = 0;
    // The holder lets go of scan when it is its own loaded scan (the
    // window's tree takes it over): true when it did.
    virtual bool releaseScan(ImageInterface* /*scan*/) { return false; }
};

// Deletes the window (nothing for null): the holder's destructor calls it.
void deleteSingleWindow(threeDrawSingle_c* window);
// The holder forgets its loaded scan and the window's scan node owns it from
// then on (freed with the node). Nothing without a window, a holder or a
// shown scan, or when the shown scan is not the holder's to give.
void releaseHolderScan(threeDrawSingle_c* window);
// "Add Active Scan" into a model's viewpoint: the active single-scan
// window's converted scan (registered into the viewpoint when it is the
// viewpoint's first) moves with its node under the viewpoint, the tree
// takes the scan from the holder, and the single-scan window goes with its
// holder. A point grid (or another image) joins the viewpoint as a copy of
// the node, placed in the model's frame, and the window stays. Several
// selected partial boxes are given up for the whole scan only on the user's
// word. Null, with nothing moved, without an active single-scan window
// showing an image, when the user declines, when the registration is
// declined or when the holder keeps its scan.
class RotVkNode;
RotVkNode* addSingleWindowScanTo(RotVkNode* viewpoint);
// Puts a loaded scan (or point grid) into the window's scan node: the
// window's point-grid list takes it, the node shows it under its name and
// is placed at the scanner's pose less the window's system translation.
// A null window or scan does nothing; the scan stays the holder's.
void showScanInSingleWindow(threeDrawSingle_c* window, int flag, ImageInterface* scan);
// The same for a point grid, which the point-grid list does not take.
void showGridInSingleWindow(threeDrawSingle_c* window, int flag, ImageInterface* grid);

// Writes the driver's renderer name and version to the run log as two
// lines, "GL_RENDERER: " and "GL_VERSION: " each followed by the driver's
// text ("unavailable" for none).
void logGlDriver(const char* renderer, const char* version);
// The first time a 3D view sets up its GL context (which is current), logs
// that context's driver; later calls do nothing. No context of its own is
// made: one made and dropped at start-up would load and unload the driver.
void probeGlDriver();

// The outline of a lasso drawn in the window (window positions, y from the
// top, in drawing order): each point, its x and y truncated to whole pixels,
// taken back onto the near plane in world coordinates; the outline's
// position is the eye in world coordinates, its flag 0. Owned by the caller.
std::unique_ptr<SelectionOutline> makeSelectionOutline(const threeDrawClass_c& window,
                                                       const std::vector<Vector>& lasso);
