/*
 * Turns a scan's intensities and masks into what a viewer needs: contrast limits, a reduced grey
 * picture, a histogram and a byte image of mask codes. The contrast limits come from a sparse
 * sample of the pixels, while the picture takes its greys from the display lookup table. Mask
 * codes are written into a buffer that the image keeps and reuses until another reduction factor
 * is asked for. The two savers write through ReplaceFile and commit at the end, and they note
 * write failures in lastStatus.
 */
#include "WZCImage.h"

#include "scan/support/ScanStatusCode.h"
#include "scan/support/ScanUtilities.h"

#include "core/NativePath.h"
#include "core/ReplaceFile.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

void WZCImage::autoContrast(int)
{
    const int w = getSizeX(), h = getSizeY();
    unsigned vmin = 65535, vmax = 0;
    int64_t n = 0;
    double S = 0.0, Q = 0.0;
    // Collects one pixel. Values with a clear lowest bit are left out; the rest count by their
    // high byte, so the limits below are on a scale of 0 to 255.
    auto sample = [&](int x, int y) {
        const unsigned wv = intensityImage.rangeCompensatedIntensity(x, y, rangeImage, false);
        if (!(wv & 1))
            return;
        const unsigned v = wv / 256;
        vmin = std::min(vmin, v);
        vmax = std::max(vmax, v);
        ++n;
        S += v / 2.0;
        const double half = double(v / 2);
        Q += half * half;
    };
    // If there are partial boxes, only pixels inside them are sampled; otherwise the whole picture
    // is. Both use every fourth column and row.
    if (partialBoxes.length() > 0) {
        for (Node<PartialBox>* node = partialBoxes.head; node; node = node->next) {
            const PartialBox* b = node->element;
            const int xEnd = std::min(b->column1, w - 1), yEnd = std::min(b->row1, h - 1);
            for (int x = b->column0 == 0 ? 1 : b->column0; x < xEnd; x += 4)
                for (int y = b->row0 == 0 ? 1 : b->row0; y < yEnd; y += 4)
                    sample(x, y);
            buildDisplayLookupTable();
        }
    } else {
        const int iw = intensityImage.getSizeX(), ih = intensityImage.getSizeY();
        for (int x = 0; x < iw; x += 4)
            for (int y = 0; y < ih; y += 4)
                sample(x, y);
        buildDisplayLookupTable();
    }
    // With fewer than two samples the divisor n - 1 would not be positive, so a variance of 1
    // stands in.
    const double variance = n > 1 ? (Q - S * S / double(n)) / double(n - 1) : 1.0;
    // A negative variance has no square root; the stored limits then stay as they were.
    if (variance < 0)
        return;
    const double sigma = std::sqrt(variance);
    // The spread is taken about the constant centre 1, on the half scale
    // of the samples, as the stored display settings expect.
    const double centre = 1.0;
    const double k = getScannerType() == 0 ? 3.0 : 1.5;
    int64_t low = vmin, high = vmax;
    // The bounds can only narrow the sampled extent. Samples from 10 to 200 with sigma 40 and k =
    // 1.5 give bounds of -79 and 61, so the limits are 10 and 61, stored as 5120 and 31232.
    const int64_t lowBound = int64_t(std::trunc(centre - 2 * sigma));
    const int64_t highBound = int64_t(std::trunc(centre + k * sigma));
    if (lowBound > low)
        low = lowBound;
    if (highBound < high)
        high = highBound;
    int64_t storedLow = low * 512, storedHigh = high * 512;
    // Without samples the low limit starts above the high one; swapping keeps the stored minimum
    // at or below the maximum.
    if (storedHigh < storedLow)
        std::swap(storedLow, storedHigh);
    ImageCore::intensityMin = int32_t(storedLow);
    ImageCore::intensityMax = int32_t(storedHigh);
}

// Saves every third pixel in both directions, or every sixth for scans wider than 11000 columns,
// without averaging. A scan 12000 columns wide gives a picture of 2000. On failure the status is
// both returned and kept in lastStatus.
int WZCImage::saveIntensityPng(const std::string& path)
{
    ReplaceFile file(path);
    if (!file.isOpen()) {
        lastStatus = ScanCannotWrite;
        return ScanCannotWrite;
    }
    int s = 3;
    int pw = getSizeX() / 3, ph = getSizeY() / 3;
    if (getSizeX() > 11000) {
        s = 6;
        pw = getSizeX() / 3 / 2;
        ph = getSizeY() / 3 / 2;
    }
    QImage picture(pw > 0 ? pw : 0, ph > 0 ? ph : 0, QImage::Format_RGB32);
    // A scan too small for a single picture pixel is reported in the same way as a failed
    // allocation, and the file is discarded.
    if (picture.isNull() || pw <= 0 || ph <= 0) {
        file.discard();
        lastStatus = ScanNoMemory;
        return ScanNoMemory;
    }
    bool shown = false;
    // The hook answers 0 when it has opened a display, and progressEnd is called only in that
    // case.
    if (scanHooks.progressBegin)
        shown = scanHooks.progressBegin(("Saving " + path).c_str(), pw, 0) == 0;
    for (int i = 0; i < pw; ++i) {
        if (scanHooks.progressStep)
            scanHooks.progressStep(i, pw, 0);
        auto* line = reinterpret_cast<QRgb*>(picture.bits());
        for (int j = 0; j < ph; ++j) {
            // The shift drops the lowest six bits to index the table: 40000 reads entry 625.
            const unsigned g = lookupTable[getCorrectedIntensity(s * i, s * j) >> 6];
            line[size_t(j) * size_t(picture.bytesPerLine() / 4) + size_t(i)] = qRgba(int(g), int(g), int(g), 255);
        }
    }
    if (shown && scanHooks.progressEnd)
        scanHooks.progressEnd();
    // The modelling program labels its pictures with their file name; text
    // needs the application's font database, so only with an application.
    if (labelPictures && QGuiApplication::instance()) {
        // The painter lives in this block alone, so it has finished with the picture before the
        // picture is saved.
        QPainter painter(&picture);
        painter.fillRect(pw - 700, ph - 80, 700, 80, Qt::white);
        QFont font("Helvetica [Cronyx]", 40);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::red);
        painter.drawText(pw - 690, ph - 30, nativeQPath(baseName(path.c_str())));
    }
    // A picture that is not written whole is reported, and leaves no file.
    if (!picture.save(&file.device(), "PNG") || !file.commit()) {
        lastStatus = ScanCannotWrite;
        return ScanCannotWrite;
    }
    return ScanOperationSuccessful;
}

int WZCImage::writeHistogram()
{
    return writeHistogram("histogram.asc");
}

// Writes one count per line, so the first line belongs to intensity 0 and the last to 65535. The
// result is 0 on every path; a failed write or commit shows in lastStatus.
int WZCImage::writeHistogram(const std::string& path)
{
    std::vector<uint32_t> counts;
    try {
        counts.assign(65536, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const int w = getSizeX(), h = getSizeY();
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            ++counts[getIntensity(x, y)];
    ReplaceFile file(path);
    if (!file.isOpen())
        return 0;
    std::string text;
    text.reserve(65536 * 4);
    for (uint32_t c : counts) {
        text += std::to_string(c);
        text += '\n';
    }
    if (!file.out().write(text.data(), std::streamsize(text.size())) || !file.commit())
        lastStatus = ScanCannotWrite;
    return 0;
}

// Returns the mask codes of the scan reduced by f, column index running fastest. A factor of zero
// or less reuses the previous one. The image owns the buffer, and a call with a new factor frees
// it, so callers must not delete it or hold on to it.
uint8_t* WZCImage::subsampleImage(int f)
{
    const int w = getSizeX(), h = getSizeY();
    if (f > 0 && f != maskCodeFactor) {
        maskCodeFactor = f;
        maskCodeImage.reset();
        // The size is the rounded-down quotient of the areas, which is at least C * R: 10 by 10
        // pixels at factor 3 give 11 bytes for 3 * 3 codes.
        const size_t n = size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0) / (size_t(f) * size_t(f));
        maskCodeImage.reset(new (std::nothrow) uint8_t[n ? n : 1]);
        if (!maskCodeImage) {
            // Resetting the factor makes the next call with the same f try the allocation again.
            maskCodeFactor = 0;
            return nullptr;
        }
    }
    if (maskCodeFactor == 0 || !maskCodeImage)
        return nullptr;
    f = maskCodeFactor;
    const int C = w / f, R = h / f;
    std::memset(maskCodeImage.get(), 0, size_t(w) * size_t(h) / (size_t(f) * size_t(f)));
    // The order sets the priority: markMaskKind writes only to bytes that are still 0, so the
    // first kind to claim a pixel keeps it.
    markMaskKind(PartialMask, C, R, 70);
    markMaskKind(DeletionMask, C, R, 64);
    markMaskKind(MixedPixelMask, C, R, 65);
    markMaskKind(VolumeClipMask, C, R, 67);
    markMaskKind(TooFarMask, C, R, 69);
    markMaskKind(TooNearMask, C, R, 68);
    markMaskKind(TooLowMask, C, R, 69);
    markMaskKind(TooHighMask, C, R, 68);
    syncMasks();
    return maskCodeImage.get();
}

// Writes the code of the first visible mask of this type wherever testPixel gives 0. A type
// without a visible mask changes nothing and still returns true.
bool WZCImage::markMaskKind(int type, int C, int R, uint8_t code)
{
    const ImageMask* mask = nullptr;
    for (const ImageMask* m : getMasks())
        if (m->getType() == type && m->isVisible()) {
            mask = m;
            break;
        }
    if (!mask || !maskCodeImage)
        return true;
    const int f = maskCodeFactor;
    uint8_t* image = maskCodeImage.get();
    if (type == PartialMask) {
        for (int i = 0; i < R; ++i)
            for (int j = 0; j < C; ++j) {
                // Row i, column j of the reduced image: with C = 100 and factor 4, row 2 and
                // column 5 is byte 205 and tests scan pixel row 8, column 20.
                uint8_t& b = image[size_t(C) * size_t(i) + size_t(j)];
                if (b == 0 && mask->testPixel(f * i, f * j) == 0)
                    b = code;
            }
        return true;
    }
    for (int i = 0; i < C; ++i) {
        const VxLine* line = intensityImage.getLine(f * i);
        // Columns without line data are passed over and keep their bytes, unlike in the partial
        // mask above, which marks them too.
        if (!line || line->getStatus() == VxLine::LineEmpty)
            continue;
        for (int j = 0; j < R; ++j) {
            uint8_t& b = image[size_t(i) + size_t(C) * size_t(j)];
            if (b == 0 && mask->testPixel(f * j, f * i) == 0)
                b = code;
        }
    }
    return true;
}

// A valid pixel gives 0 without a look at the masks. Hidden masks count only if anyVisibility is
// set; 65 is the code subsampleImage uses for this kind.
uint8_t WZCImage::mixedPixelCode(int column, int row, bool anyVisibility)
{
    if (isValid(row, column))
        return 0;
    for (const ImageMask* m : getMasks())
        if (m->getType() == MixedPixelMask && m->testPixel(row, column) == 0 && (m->isVisible() || anyVisibility))
            return 65;
    return 0;
}

uint8_t WZCImage::pixelMaskCode(int column, int row)
{
    if (isValid(row, column))
        return 0;
    // Visibility plays no part here: a hidden partial mask gives its code as well.
    for (const ImageMask* m : getMasks())
        if (m->getType() == PartialMask && m->testPixel(row, column) == 0)
            return 70;
    return 0;
}
