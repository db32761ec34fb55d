// Whole-scan and range-only mixed-pixel masking of the scan file object.

#include "scan/images/WZCImageCore.h"

#include "ImageMask.h"
#include "MixedPixelTest.h"
#include "scan/formats/VxLine.h"
#include "scan/support/ScanHooks.h"

#include <algorithm>
#include <cmath>

void WZCImageCore::maskMixedPixels(float angle, int votes, int visible)
{
    // The scan file object holds no Cartesian points of its own, so the
    // whole image is always masked by range.
    maskMixedPixelsByRange(1, 1, sizeX - 1, sizeY - 1, angle, votes, visible);
}

void WZCImageCore::maskMixedPixelsByRange(int c0, int r0, int c1, int r1, float angle, int votes, int visible)
{
    ImageMask* mask = getImageMask(MixedPixelMask, false);
    if (!mask) {
        syncMasks();
        return;
    }
    mask->setAll(1);
    if (mask->isVisible() != (visible != 0))
        mask->toggleVisible();

    const int w = sizeX, h = sizeY;
    c0 = std::max(c0, 0);
    r0 = std::max(r0, 0);
    c1 = std::min(c1, w);
    r1 = std::min(r1, h);

    // Without the header's angle counts there is no angular step to test
    // across (and no division by a zero sine): only the border rule applies.
    const bool haveSteps = azimuthCountsPerRevolution != 0 && elevationCountsPerRevolution != 0 && azimuthCountsPerLine != 0.0f && rowStepValue != 0;
    if (haveSteps) {
        MixedPixelTest test;
        const double th = M_PI * azimuthCountsPerLine / (azimuthCountsPerRevolution * 0.5);
        const double tv = M_PI * rowStepValue / (elevationCountsPerRevolution * 0.5);
        const double td = std::sqrt(th * th + tv * tv);
        const double steps[3] = {th, tv, td};
        for (int k = 0; k < 3; ++k) {
            test.cosine[k] = std::cos(steps[k]);
            test.sine[k] = std::sin(steps[k]);
        }
        test.threshold = std::fabs(std::tan((90.0 - angle) * M_PI / 180.0));

        auto present = [&](int column) {
            const VxLine* line = intensityImage.getLine(column);
            return line && line->getStatus() != VxLine::LineEmpty;
        };
        int presentCount = 0;
        for (int a = c0 + 1; a <= c1 - 2; ++a)
            if (present(a))
                ++presentCount;
        const int period = std::max(1, presentCount / 20);
        if (scanHooks.progressStep)
            scanHooks.progressStep(0, 20, 1);

        auto range = [&](int column, int row) { return getRange(column, row) * 1000.0; };
        // Left, right, above, below, above-right, below-left, above-left, below-right.
        static const int offsets[8][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 1}, {0, 1, 1}, {1, -1, 2}, {-1, 1, 2}, {-1, -1, 2}, {1, 1, 2}};
        for (int a = c0 + 1; a <= c1 - 2; ++a) {
            if (!present(a))
                continue;
            if (a % period == 0 && scanHooks.progressStep)
                scanHooks.progressStep(std::min(19, scanProgressCurrent() + 1), 20, 0);
            for (int j = r0 + 1; j <= r1 - 2; ++j) {
                test.centre = range(a, j);
                if (test.centre == 0.0)
                    continue;
                int exceeding = 0;
                for (int k = 0; k < 8 && exceeding <= votes; ++k) {
                    const int na = a + offsets[k][0], nj = j + offsets[k][1];
                    if (na < 0 || nj < 0 || na >= w || nj >= h)
                        continue;
                    test.neighbour = range(na, nj);
                    exceeding += test.test(offsets[k][2]);
                }
                if (exceeding > votes)
                    mask->clearPixel(j, a);
            }
        }
    }

    // Dark pixels along the border are masked whatever their neighbours say.
    auto border = [&](int column, int row) {
        if (column >= 0 && row >= 0 && column < w && row < h && getIntensity(column, row) < 200)
            mask->clearPixel(row, column);
    };
    for (int column = 0; column < w; ++column)
        for (int row : {0, 1, h - 2, h - 1})
            border(column, row);
    for (int row = 0; row < h; ++row)
        for (int column : {0, 1, w - 2, w - 1})
            border(column, row);
    syncMasks();
}
