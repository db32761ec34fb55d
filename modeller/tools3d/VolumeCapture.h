#pragma once
// The CAD link's volume (threeDrawClass_c::captureVolume): every loaded scan
// is limited to the block of columns and rows that can see a box, gets a
// partial box with a sub-sampled display grid over that block, and the grid
// points inside the box become a new cloud.

#include <vector>

struct Frustum;
class ImageInterface;

// The block of a scan image whose rays can reach a volume. Last column and
// row are inclusive. A wrapped block crosses the scan's first and last
// column: it runs from firstColumn to the image's end and on from column 0
// to lastColumn.
struct VolumeScanWindow {
    int firstColumn = 0;
    int lastColumn = 0;
    int firstRow = 0;
    int lastRow = 0;
    bool wholeImage = false;
    bool wrapped = false;
    double minRange = 0.0;
    double maxRange = 0.0;
};

// The columns the block spans (last - first, across the seam when wrapped).
int volumeColumnSpan(const VolumeScanWindow& window, int imageWidth);
// The display grid's step for a column span: every pixel up to 300 columns,
// else the first of 2, 4, 8, 16 that brings the span to 300 columns or
// fewer, else 32.
int volumeSubsampleFactor(int columnSpan);

// One partial box of a volume: its columns and rows (column1 and row1 one
// past the box) and its grid's cells of step by step pixels.
struct VolumeBoxLayout {
    int column0 = 0;
    int row0 = 0;
    int column1 = 0;
    int row1 = 0;
    int cellsAcross = 0;
    int cellsDown = 0;
};
// The partial boxes of a block: one, or two for a wrapped block (columns 0
// to lastColumn, and firstColumn to the image's last column), over the same
// rows. Every box counts its cells alike, its first and last pixel both
// included: (last - first) / step + 1 each way. A box with no column or row
// is left out.
std::vector<VolumeBoxLayout> volumeBoxLayouts(const VolumeScanWindow& window, int imageWidth, int step);

// How the block of a scan is found: the frustum of the box, the transform
// from model coordinates into the scanner's frame (row-major) and the scan.
// By default the scan-window routine of the frustum volumes; tests put their
// own. Answers the one in force before.
using VolumeScanWindowFinder = VolumeScanWindow (*)(const Frustum& volume, const double* worldToScan,
                                                    ImageInterface* image);
VolumeScanWindow frustumVolumeScanWindow(const Frustum& volume, const double* worldToScan, ImageInterface* image);
VolumeScanWindowFinder setVolumeScanWindowFinder(VolumeScanWindowFinder finder);
