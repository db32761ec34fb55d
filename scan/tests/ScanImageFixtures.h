#pragma once

#include "ScanFixtures.h"
#include "scan/images/WZCImage.h"

// A scan of sx x sy pixels with standard geometry: every pixel valid.
inline void makeScan(WZCImage& scan, int sx, int sy)
{
    fillSyntheticScan(scan, sx, sy);
    scan.getImageMask(DeletionMask, false)->setAll(1);
    scan.getImageMask(ClipMask, false)->setAll(1);
    scan.setScannerType(0);
    scan.getDrawMask().init("draw", DrawMask, sx, sy, true, true);
    scan.rebuildDrawMask();
}
