#pragma once
// The machinery every interactive modelling tool of a 3D window shares: it
// prompts on the status line, waits in a nested event loop for a click into
// the window's GL view, finds what was clicked and tells the tool when the
// user cancelled (Escape, the right button, or the window went away).
//
// The window's members that use it (waitForClick, pickObject, pickAtPixel,
// pickPointInView, pickEndPointOrScreenPoint, pickEndPoint) are declared with
// threeDrawClass_c; this header holds what lives beside them.

#include "core/Vector.h"
#include "modeller/entities/CatalogueChoice.h"

#include <string>

class ThreeDEntity;
class threeDrawClass_c;

// The kind of click a wait reports.
namespace clickKind {
inline constexpr int left = 1;
inline constexpr int right = 2;
inline constexpr int middle = 4;
// A cancelled wait (the Escape key's code in the old key numbering).
inline constexpr int cancelled = 4096;
}  // namespace clickKind

// Set by every object and point pick from the button of its click, for the
// tools that run after it; objectPassRunning is true while an object pass
// draws, so the objects can tell a pick pass from a paint.
extern bool leftClick;
extern bool middleClick;
extern bool rightClick;
// Set when the last point-or-object pick was a click that hit nothing (as
// against a cancel by Escape or the right button).
extern bool lastPickMissed;
extern bool middleSnap;
extern bool objectPassRunning;

// The texts of the framework.
inline constexpr const char* noObjectOfTypeText =
    "No object of specified type selected!\nPick a valid object to continue, or hit 'Esc' key to cancel.";
inline constexpr const char* pickEndPointText = "Pick an object end-point using the middle mouse button";
// What the status line gets on Escape.
inline constexpr const char* escapeStatusText = "\n\n\n";

// The colour-id object pass of the window's GL view over a candidate table:
// the index of the candidate drawn under the window pixel (x, y from the top),
// or -1 for none; with worldPoint the surface point under the pixel in world
// coordinates. Installed by the view's picking; without one nothing is hit.
using CandidatePixelPicker = int (*)(threeDrawClass_c* window, int x, int y, ThreeDEntity* const* candidates,
                                     int count, Vector* worldPoint);
CandidatePixelPicker setCandidatePixelPicker(CandidatePixelPicker picker);
CandidatePixelPicker candidatePixelPicker();

// The view's point pick in space at a window pixel: the world point under it
// (a scan point or a surface), the origin when nothing is there. Installed by
// the view's picking; without one every pick in space answers the origin.
using ScreenPointPicker = Vector (*)(threeDrawClass_c* window, int x, int y);
ScreenPointPicker setScreenPointPicker(ScreenPointPicker picker);
ScreenPointPicker screenPointPicker();

// The GL view's own pickers (the object pass of the pick store, and the
// point on an object or a scan): installed when a window's view is made,
// where no other picker was installed before.
void installViewPickers();
CandidatePixelPicker viewCandidatePixelPicker();
ScreenPointPicker viewScreenPicker();

// The bell that goes with a refused pick, on the standard output.
void ringToolBell();
