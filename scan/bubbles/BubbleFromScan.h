#pragma once
// Bubbles made from a loaded scan: the column walk that both programs fill
// a bubble picture with, and the modelling program's bubble of a scan.

#include "BubbleStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class WZCImage;

// The column step of a bubble view's first walk of its scan: every 16th
// column, the rest as the view asks for them.
constexpr int bubbleFirstWalkStep = 16;

// Called once per bubble column walked.
using BubbleColumnProgress = std::function<void()>;

struct BubbleColumnWalk {
    BubbleColumnProgress progress;
    int columnStep = 1;
    int firstColumn = 0;  // rounded down to a multiple of the step
    int endColumn = 0;
    bool kind4Masks = false;   // mixed pixels shown as 245
    bool kinds11To14 = false;  // too near / low 242, too far / high 254
    // Colour index of every pixel from another source (a photograph), in
    // place of the grey levels and mask codes; null for the scan's own.
    std::function<uint8_t(int column, int row)> colourAt;
};

// Fills the picture and range cells of the walked columns from the scan:
// every `columnStep`-th column from the first, below both the end column and
// the scan's column count; the scan's last two rows are not filled. A
// column already marked filled is skipped and a filled one marked. Masked
// pixels and pixels without a valid range leave their range cell as the
// other pixels make it (each cell keeps its smallest range; 0xFFFF none).
// Nothing happens for a store without a writable picture.
void walkBubbleColumns(BubbleStore& store, WZCImage& scan, const BubbleColumnWalk& walk);

// The modelling program's bubble of a scan: the bubble file "<name>.int"
// when one of the scan's size is there, else a picture built from the scan
// (kept as that file once every column is filled; in memory only for an
// empty name). Null when no picture can be had.
std::unique_ptr<BubbleStore> createBubbleFromScan(WZCImage* scan, const std::string& fileName,
                                                  const BubbleColumnProgress& progress, int columnStep,
                                                  bool kind4Masks, bool kinds11To14);
// Fills columns of the store from the scan (version and range scale by the
// scanner type first).
void fillBubbleFromScan(BubbleStore* store, WZCImage* scan, const BubbleColumnProgress& progress, int columnStep,
                        int firstColumn, int endColumn, bool kind4Masks, bool kinds11To14);
// The same with an end column beyond half the picture moved past the centre
// offset; false without a store or a scan.
bool fillBubbleColumns(BubbleStore* store, WZCImage* scan, const BubbleColumnProgress& progress, int columnStep,
                       int firstColumn, int endColumn, bool kind4Masks, bool kinds11To14);
