#pragma once
// Segmentation of a scan in its 2D window: the window marks where the
// local surface direction turns sharply, the region engine grows and fits
// regions between those marks, and a region crossed by a line the user
// drags becomes a plane or a pipe of the scan node with a cloud of the
// region's points.

#include "scan/regions/RegionSegmenter.h"

#include <cstdint>

class ImageCore;
class twoDrawClass_c;

// Marks, in the image's mask of kind 4, every pixel whose surface normal
// (of the n x n points round it; an even n is raised to the next odd one)
// differs by more than 0.6 radians from the normal of a pixel of its n x n
// neighbourhood. A marked pixel is cleared in the mask, as the region
// engine reads its edges; the other bits stay as they were. Pixels closer
// than n / 2 to the image's edge are never marked. False for n < 2 or an
// image without such a mask. Columns are split among `threads` threads
// (0: as the hardware offers; one when the image reads from mapped lines).
bool markSurfaceBoundaries(ImageCore& image, int n, int threads = 0);

// The segmentation's own messages (debugging and the engine's answers):
// standard output with a line end unless a test installs its own.
using SegmentationMessageFunction = void (*)(const char* text);
void setSegmentationMessageFunction(SegmentationMessageFunction f);
void segmentationMessage(const char* text);

// Overlay bytes of segmentation: a boundary pixel, and the tag of the
// regions fitted from the 2D window.
constexpr uint8_t segmentationBoundaryCode = 65;
constexpr int32_t segmentationRegionTag = 66;

// The source file and line a kernel error while making a segmented plane
// is reported at (kept as the program's logs have always shown them).
constexpr const char* segmentationErrorSource = "src\\TwoDraw\\2DSegmentation";
constexpr int segmentationErrorLine = 537;

class Segmentation2D {
public:
    explicit Segmentation2D(twoDrawClass_c* owner);
    ~Segmentation2D();
    Segmentation2D(const Segmentation2D&) = delete;
    Segmentation2D& operator=(const Segmentation2D&) = delete;

    // The engine segments the window's image; true on success.
    bool run();
    // buffer (width x height of the image) gets 1 in the working rectangle:
    // the partial box in force, else the whole image.
    void markWorkingRegion(uint8_t* buffer);
    // Boundary and region codes into an overlay of overlayWidth x
    // overlayHeight bytes whose pixel (j, i) shows source pixel (j * step,
    // i * step); only while active.
    void writeOverlay(uint8_t* overlay, int overlayWidth, int overlayHeight, int step);
    // The region crossed by the line from source pixel (x1, y1) to (x2, y2)
    // fitted with a plane (type 1) or a cylinder (type 2), then made into a
    // model object; answers the engine's region id.
    int fitRegion(int x1, int y1, int x2, int y2, int surfaceType);
    // The model object of a fitted region (negative ids: nothing made, the
    // window's pending history state rolled back); the object or null.
    void* createNew3DModel(int id);

    bool regionChosen = false;
    bool active = false;
    int32_t rectX0 = 0, rectY0 = 0, rectX1 = 0, rectY1 = 0;
    twoDrawClass_c* owner = nullptr;
    RegionSegmenter engine;
};

// The main window's segmentation entries on the active 2D window: 0 finds
// boundaries and runs the engine, 1 and 2 fit a plane or a pipe to the
// region a dragged line crosses. Nothing without an active window.
void segmentationCommand(int what);
