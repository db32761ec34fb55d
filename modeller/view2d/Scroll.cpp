#include "Scroll.h"

#include "ScrollInteraction.h"

#include "modeller/shell/GenericContextMenu.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MainWindowServices.h"

#include "core/NativeFile.h"
#include "core/Seam.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <thread>

namespace {

int views = 0;
bool deletingChildren = false;
Seam<ScrollMessageFunction> messageCallback{"setScrollMessageCallback"};

void message(const char* text)
{
    if (seamOrReport(messageCallback, "setScrollMessageCallback", true))
        messageCallback(text, 1);
}

int windowSizeOption(bool x)
{
    const GlobalVariables* options = currentOptions();
    if (!options)
        return x ? 630 : 270;
    return x ? options->Default2DWindowSizeX : options->Default2DWindowSizeY;
}

// Rows split over a few threads when the picture is large.
template <class F> void forRows(int rows, long pixels, F&& rowJob)
{
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const int threads = pixels < 1'000'000 ? 1 : static_cast<int>(std::min(hardware, 8u));
    if (threads <= 1) {
        for (int j = 0; j < rows; ++j)
            rowJob(j);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int j = t; j < rows; j += threads)
                rowJob(j);
        });
    for (std::thread& thread : pool)
        thread.join();
}

}  // namespace

void setScrollMessageCallback(ScrollMessageFunction f) { messageCallback.set(f); }

void PartialBox_c::assign(const PartialBox_c& o)
{
    x1 = o.x1;
    y1 = o.y1;
    x2 = o.x2;
    y2 = o.y2;
    ix1 = o.ix1;
    iy1 = o.iy1;
    ix2 = o.ix2;
    iy2 = o.iy2;
}

// ---- the paint surface ----------------------------------------------------------

QDrawingArea::QDrawingArea(scroll_c* view) : QWidget(nullptr), parentScroll(view)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QDrawingArea::paintEvent(QPaintEvent*)
{
    if (!parentScroll) {
        std::cout << "QDrawingArea::paintEvent ==> parentScroll is NULL!" << std::endl;
        return;
    }
    if (pixmap == &parentScroll->displayPixmap)
        parentScroll->currentPixmap();
    if (!pixmap || pixmap->isNull())
        return;
    QPainter p(this);
    if (background.isValid())
        p.fillRect(rect(), background);
    p.drawPixmap(0, 0, *pixmap);
    parentScroll->painter = &p;
    parentScroll->drawBoxDble();
    parentScroll->drawCrosses();
    parentScroll->drawDiamonds();
    parentScroll->painter = nullptr;
}

void QDrawingArea::mousePressEvent(QMouseEvent* event)
{
    if (!parentScroll) {
        QWidget::mousePressEvent(event);
        return;
    }
    lastX = event->position().toPoint().x();
    lastY = event->position().toPoint().y();
    parentScroll->areaMousePress(event);
}

void QDrawingArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (parentScroll)
        parentScroll->areaMouseRelease(event);
    else
        QWidget::mouseReleaseEvent(event);
}

void QDrawingArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (parentScroll)
        parentScroll->areaMouseDoubleClick(event);
    else
        QWidget::mouseDoubleClickEvent(event);
}

void QDrawingArea::wheelEvent(QWheelEvent* event)
{
    if (parentScroll)
        parentScroll->areaWheel(event);
    else
        QWidget::wheelEvent(event);
}

void QDrawingArea::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (parentScroll) {
        parentScroll->pointerX = at.x();
        parentScroll->pointerY = at.y();
        const QPoint inView = mapTo(parentScroll, at);
        parentScroll->trackPointer(inView.x(), inView.y());
    }
    lastX = at.x();
    lastY = at.y();
    if (parentScroll)
        parentScroll->areaMouseMove(event);
    event->ignore();
}

// ---- construction -------------------------------------------------------------------

scroll_c::scroll_c(QWidget* parent, scroll_c* parentView) : QScrollArea(parent), scrollParent(parentView)
{
    if (scrollParent)
        scrollParent->children.push_back(this);
    current = new PartialBox_c;
    spare = new PartialBox_c;
    ++views;
    drawingArea = new QDrawingArea(this);
    setWidget(drawingArea);
    setWidgetResizable(false);
    drawingArea->move(0, 0);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    contextMenus.push_back(new GenericContextMenu(this, &scrollMenuEntries(), nullptr));
}

void scroll_c::showContextMenu(const QPoint& globalPosition)
{
    if (contextMenus.empty() || (!isScanImage() && !isPointGridImage()))
        return;
    const std::vector<int> filtered = scrollMenuFilter(*this);
    contextMenus.front()->setFilter(static_cast<int>(filtered.size()), filtered.data());
    contextMenus.front()->popUpMenu(globalPosition);
}

scroll_c::~scroll_c()
{
    --views;
    detachImage();
    delete current;
    delete spare;
    current = spare = nullptr;
    partials.freeNodes(1);
    if (!scrollParent) {
        deletingChildren = true;
        const std::vector<scroll_c*> family = children;
        children.clear();
        for (scroll_c* child : family)
            delete child;
        deletingChildren = false;
    } else if (!deletingChildren) {
        std::erase(scrollParent->children, this);
        if (scrollParent->fullScaleChild == this)
            scrollParent->fullScaleChild = nullptr;
        if (scrollParent->boxChild == this)
            scrollParent->boxChild = nullptr;
    }
}

int scroll_c::liveViews() { return views; }

int scroll_c::contentsX() const { return horizontalScrollBar()->value(); }
int scroll_c::contentsY() const { return verticalScrollBar()->value(); }
int scroll_c::visibleWidth() const { return viewport()->width(); }
int scroll_c::visibleHeight() const { return viewport()->height(); }

void scroll_c::setContentsPos(int x, int y)
{
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

void scroll_c::centreContents(int x, int y) { setContentsPos(x - visibleWidth() / 2, y - visibleHeight() / 2); }

XorOverlay* scroll_c::overlay()
{
    if (!overlay_)
        overlay_ = new XorOverlay(drawingArea);
    return overlay_;
}

// ---- attaching ------------------------------------------------------------------------

void scroll_c::detachImage()
{
    displayPixmap = QPixmap();
    pixmapStale = false;
    srcImageUShort = nullptr;
    srcImageUChar.clear();
    srcImageUChar.shrink_to_fit();
    overlayData.clear();
    overlayData.shrink_to_fit();
    displayImage = QImage();
}

int scroll_c::attachImage(const uint16_t* values, const uint32_t* bits, int width, int height)
{
    drawingArea->pixmap = &displayPixmap;
    detachImage();
    childImageOffsetX = childImageOffsetY = 0;
    regionWidth = srcWidth = width;
    regionHeight = srcHeight = height;
    scale = 1.0;
    const int maxX = std::max(1, windowSizeOption(true)), maxY = std::max(1, windowSizeOption(false));
    while (width * scale > maxX || height * scale > maxY)
        scale *= 0.5;
    imageWidth = static_cast<int>(scale * width);
    imageHeight = static_cast<int>(scale * height);
    maskBits = bits;
    srcImageUShort = values;
    setImageSlideLevels();
    overlayData.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(std::max(0, height)), 0);
    if (srcImageUShort)
        setMaskToOverlay(maskBits);
    compileImage();
    setMaximumSize(imageWidth + 4, imageHeight + 4);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return 1;
}

int scroll_c::attachImage(PixelAccessor pixel, LevelAccessor level, void* src, void* src2, int width, int height,
                          int rWidth, int rHeight, int rX, int rY, bool fullScale)
{
    drawingArea->pixmap = &displayPixmap;
    detachImage();
    srcWidth = width;
    srcHeight = height;
    if (scrollParent && rWidth != 0 && rHeight != 0) {
        regionWidth = rWidth;
        regionHeight = rHeight;
        childImageOffsetX = rX;
        childImageOffsetY = rY;
    } else {
        regionWidth = width;
        regionHeight = height;
        childImageOffsetX = childImageOffsetY = 0;
    }
    scale = 1.0;
    if (!fullScale)
        while ((regionHeight * scale > 800 || regionWidth * scale > 800) && regionWidth * scale > 200)
            scale *= 0.5;
    imageWidth = static_cast<int>(scale * regionWidth);
    imageHeight = static_cast<int>(scale * regionHeight);
    setUpZoomControl();
    showZoomLevel();
    pixelAccessor = pixel;
    levelAccessor = level;
    source = src;
    source2 = src2;
    srcImageUShort = nullptr;
    srcImageUChar.clear();
    maskBits = nullptr;
    if (!scrollParent)
        setImageSlideLevels();
    if (scrollParent) {
        ownDisplayOverlay.assign(static_cast<std::size_t>(imageWidth) * static_cast<std::size_t>(imageHeight), 0);
        displayOverlay = ownDisplayOverlay.data();
    } else {
        displayOverlay = buildMaskOverlay(static_cast<int>(1.0 / scale));
    }
    overlayData.clear();
    compileImage2();
    setMaximumSize(imageWidth + 4, imageHeight + 4);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return 1;
}

int scroll_c::setSourceValues(const uint16_t* values, const uint32_t* bits)
{
    srcImageUShort = values;
    maskBits = bits;
    setImageSlideLevels();
    refreshImage();
    return 1;
}

int scroll_c::setAccessors(PixelAccessor pixel, LevelAccessor level, void* src, void* src2)
{
    pixelAccessor = pixel;
    levelAccessor = level;
    source = src;
    source2 = src2;
    maskBits = nullptr;
    refreshImage();
    return 1;
}

int scroll_c::loadImageFile(const std::string& fileName)
{
    // Opened by the name's bytes: a QString would lose those that are not
    // UTF-8, and would not turn the suite's separators into this system's.
    QFile file;
    displayImage = QImage();
    if (openNativeFile(file, fileName, QIODevice::ReadOnly))
        displayImage.load(&file, nullptr);
    return attachPicture();
}

int scroll_c::attachPicture()
{
    imageKind = 2;
    drawingArea->pixmap = &displayPixmap;
    drawingArea->background = QColor(Qt::blue);
    srcWidth = regionWidth = displayImage.width();
    srcHeight = regionHeight = displayImage.height();
    childImageOffsetX = childImageOffsetY = 0;
    scale = 1.0;
    while (srcWidth * scale > 800 || srcHeight * scale > 800)
        scale *= 0.5;
    setUpZoomControl();
    resizeImage(1.0);
    repaintArea();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return 1;
}

// ---- levels and overlay --------------------------------------------------------------

void scroll_c::setImageSlideLevels()
{
    const long n = static_cast<long>(srcWidth) * srcHeight;
    if (n <= 0 || (!srcImageUShort && !sourceImage))
        return;
    const bool fromArray = srcImageUShort != nullptr;
    if (!fromArray && (sourceImage->width() < srcWidth || sourceImage->height() < srcHeight))
        return;
    // Exact integer sums, rows split over threads for a large source.
    struct Part {
        unsigned low = 65535, high = 0;
        uint64_t sum = 0, squares = 0;
    };
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const int parts = fromArray && n >= 1'000'000 ? static_cast<int>(std::min(hardware, 8u)) : 1;
    std::vector<Part> partial(static_cast<std::size_t>(parts));
    const auto rows = [&](int part) {
        Part& r = partial[static_cast<std::size_t>(part)];
        for (int y = part; y < srcHeight; y += parts) {
            if (fromArray) {
                const uint16_t* row = srcImageUShort + static_cast<long>(y) * srcWidth;
                unsigned low = r.low, high = r.high;
                uint64_t sum = 0, squares = 0;
                for (int x = 0; x < srcWidth; ++x) {
                    const unsigned v = row[x];
                    low = std::min(low, v);
                    high = std::max(high, v);
                    sum += v;
                    squares += uint64_t(v) * v;
                }
                r.low = low;
                r.high = high;
                r.sum += sum;
                r.squares += squares;
            } else {
                for (int x = 0; x < srcWidth; ++x) {
                    const unsigned v = static_cast<unsigned>(qGray(sourceImage->pixel(x, y)));
                    r.low = std::min(r.low, v);
                    r.high = std::max(r.high, v);
                    r.sum += v;
                    r.squares += uint64_t(v) * v;
                }
            }
        }
    };
    if (parts == 1) {
        rows(0);
    } else {
        std::vector<std::thread> pool;
        for (int t = 0; t < parts; ++t)
            pool.emplace_back(rows, t);
        for (std::thread& thread : pool)
            thread.join();
    }
    unsigned low = levelLow, high = levelHigh;
    double sum = 0, sumSquares = 0;
    for (const Part& r : partial) {
        low = std::min(low, r.low);
        high = std::max(high, r.high);
        sum += double(r.sum);
        sumSquares += double(r.squares);
    }
    levelLow = low;
    levelHigh = high;
    if (levelHigh == levelLow) {
        // A window of one that stays within 16 bits.
        if (levelHigh >= 65535)
            levelLow = levelHigh - 1;
        else
            levelHigh = levelLow + 1;
    }
    double mean = 0, deviation = 0;
    if (n >= 2) {
        mean = sum / static_cast<double>(n);
        const double variance = (sumSquares - sum * sum / static_cast<double>(n)) / static_cast<double>(n - 1);
        deviation = variance > 0 ? std::sqrt(variance) : 0;
    }
    if (mean - 2 * deviation > levelLow)
        levelLow = static_cast<unsigned>(std::floor(mean - 2 * deviation));
    if (mean + 3 * deviation < levelHigh)
        levelHigh = static_cast<unsigned>(std::max(0.0, std::floor(mean + 3 * deviation)));
    if (levelHigh == levelLow) {
        if (levelHigh >= 65535)
            levelLow = levelHigh - 1;
        else
            levelHigh = levelLow + 1;
    }
    autoLow = levelLow;
    autoHigh = levelHigh;
    const unsigned width = levelHigh > levelLow ? levelHigh - levelLow : 0;
    levelHigh = std::min(65535u, levelHigh + width / 10);
    const unsigned widened = levelHigh > levelLow ? (levelHigh - levelLow) / 10 : 0;
    levelLow = levelLow > widened ? levelLow - widened : 0;
}

int scroll_c::intensityLevel(int index, unsigned a, unsigned b)
{
    if (!srcImageUShort || a == b)
        return 0;
    const long v = srcImageUShort[index];
    const long level = a < b ? (v - long(a)) * 63 / (long(b) - long(a)) : (long(a) - v) * 63 / (long(a) - long(b));
    return static_cast<int>(std::clamp(level, 0L, 63L));
}

void scroll_c::setOverlayPixel(int index, int bit)
{
    overlayData[static_cast<std::size_t>(index)] =
        bit ? static_cast<uint8_t>(intensityLevel(index, autoLow, autoHigh)) : 64;
}

void scroll_c::setMaskToOverlay(const uint32_t* bits)
{
    const std::size_t n = static_cast<std::size_t>(std::max(0, regionWidth)) * std::max(0, regionHeight);
    if (isPicture()) {
        overlayData = srcImageUChar;
        return;
    }
    if (overlayData.size() < n)
        overlayData.assign(n, 0);
    if (bits) {
        for (std::size_t i = 0; i < n; ++i)
            setOverlayPixel(static_cast<int>(i), (bits[i / 32] >> (31 - i % 32)) & 1u);
    } else if (!displayOverlay && srcImageUShort) {
        // Without mask bits nothing is masked: every pixel gets its level
        // (a raw low byte of 64 would show an unmasked pixel as masked).
        if (hasOwnIntensityLevel()) {
            for (std::size_t i = 0; i < n; ++i)
                overlayData[i] = static_cast<uint8_t>(intensityLevel(static_cast<int>(i), autoLow, autoHigh));
        } else {
            // The level depends on the value alone: one table, rows in threads.
            std::array<uint8_t, 65536> levels{};
            const long a = autoLow, b = autoHigh;
            if (a != b)
                for (long v = 0; v < 65536; ++v) {
                    const long level = a < b ? (v - a) * 63 / (b - a) : (a - v) * 63 / (a - b);
                    levels[std::size_t(v)] = static_cast<uint8_t>(std::clamp(level, 0L, 63L));
                }
            const uint16_t* values = srcImageUShort;
            uint8_t* out = overlayData.data();
            const int w = std::max(0, regionWidth);
            forRows(std::max(0, regionHeight), long(n), [&](int j) {
                const std::size_t start = std::size_t(j) * std::size_t(w);
                for (int i = 0; i < w; ++i)
                    out[start + std::size_t(i)] = levels[values[start + std::size_t(i)]];
            });
        }
    }
    if (!overlayData.empty())
        overlayChanged(overlayData.data());
    else if (displayOverlay)
        overlayChanged(displayOverlay);
}

QRgb scroll_c::pixelColour(int, int overlayByte, unsigned value)
{
    if (overlayByte == 64)
        return maskColour.rgb();
    const unsigned v = value & 0xFFFF;
    if (v < levelLow)
        return belowColour.rgb();
    if (v > levelHigh)
        return aboveColour.rgb();
    // Equal levels (an accessor may give them) count as a window of one.
    const unsigned difference = levelHigh > levelLow ? levelHigh - levelLow : 1;
    const unsigned g = (((v - levelLow) * 255u) / difference) & 0xFFFF;
    return qRgb(int(g), int(g), int(g));
}

// ---- composing --------------------------------------------------------------------------

void scroll_c::updateImageSize()
{
    if (rotation == 1 || rotation == 3) {
        imageWidth = static_cast<int>(scale * regionHeight);
        imageHeight = static_cast<int>(scale * regionWidth);
    } else {
        imageWidth = static_cast<int>(scale * regionWidth);
        imageHeight = static_cast<int>(scale * regionHeight);
    }
}

void scroll_c::compileImage()
{
    if (srcImageUShort) {
        compose(false);
        return;
    }
    if (sourceImage) {
        updateImageSize();
        if (displayImage.size() != QSize(imageWidth, imageHeight))
            displayImage = QImage(imageWidth, imageHeight, QImage::Format_RGB32);
        for (int j = 0; j < imageHeight; ++j) {
            auto* row = reinterpret_cast<QRgb*>(displayImage.scanLine(j));
            for (int i = 0; i < imageWidth; ++i) {
                const int sx = std::min(sourceImage->width() - 1, static_cast<int>(i / scale));
                const int sy = std::min(sourceImage->height() - 1, static_cast<int>(j / scale));
                const int mask = sourceMaskImage && sourceMaskImage->valid(sx, sy) ? qGray(sourceMaskImage->pixel(sx, sy)) : 0;
                row[i] = pixelColour(sx, mask, static_cast<unsigned>(qGray(sourceImage->pixel(sx, sy))));
            }
        }
        finishCompose();
        return;
    }
    if (srcImageUChar.empty())
        std::cout << "scroll_c::compileImage ==> Should be a Picture, but srcImageUChar is NULL !!" << std::endl;
}

void scroll_c::compileImage2()
{
    if (!pixelAccessor)
        return;
    if (levelAccessor) {
        levelLow = levelAccessor(source, 0);
        levelHigh = levelAccessor(source, 1);
    }
    compose(true);
}

void scroll_c::compose(bool accessorPath)
{
    updateImageSize();
    if (displayImage.size() != QSize(imageWidth, imageHeight))
        displayImage = QImage(imageWidth, imageHeight, QImage::Format_RGB32);
    const int W = imageWidth, H = imageHeight;
    if (W <= 0 || H <= 0 || srcWidth <= 0 || srcHeight <= 0) {
        finishCompose();
        return;
    }
    const double s = scale;
    const int offX = childImageOffsetX, offY = childImageOffsetY;
    // A region that reaches beyond the source (a full-scale child near an
    // edge) shows 0 there; nothing is read outside the source.
    constexpr long outside = -2;
    const auto clampX = [&](long x) { return x < 0 || x >= srcWidth ? outside : x; };
    const auto clampY = [&](long y) { return y < 0 || y >= srcHeight ? outside : y; };
    // Source x and y, and the display overlay index, split into a part of the
    // display column and a part of the display row.
    std::vector<long> colX(W), colY(W), rowX(H), rowY(H), colO(W), rowO(H);
    const bool swapped = rotation == 1 || rotation == 3;
    for (int i = 0; i < W; ++i) {
        switch (rotation) {
        case 1:
            colX[i] = -1;
            colY[i] = clampY(offY + long((W - 1 - i) / s));
            colO[i] = long(H) * (W - 1 - i);
            break;
        case 2:
            colX[i] = clampX(offX + long((W - 1 - i) / s));
            colY[i] = -1;
            colO[i] = W - i - 1;
            break;
        case 3:
            colX[i] = -1;
            colY[i] = clampY(offY + long(i / s));
            colO[i] = long(i) * H;
            break;
        default:
            colX[i] = clampX(offX + long(i / s));
            colY[i] = -1;
            colO[i] = i;
            break;
        }
    }
    for (int j = 0; j < H; ++j) {
        switch (rotation) {
        case 1:
            rowX[j] = clampX(offX + long(j / s));
            rowY[j] = -1;
            rowO[j] = j;
            break;
        case 2:
            rowX[j] = -1;
            rowY[j] = clampY(offY + long((H - 1 - j) / s));
            rowO[j] = long(W) * (H - 1 - j);
            break;
        case 3:
            rowX[j] = clampX(offX + long((H - 1 - j) / s));
            rowY[j] = -1;
            rowO[j] = H - 1 - j;
            break;
        default:
            rowX[j] = -1;
            rowY[j] = clampY(offY + long(j / s));
            rowO[j] = long(W) * j;
            break;
        }
    }
    const uint8_t* sourceOverlay = !accessorPath && !overlayData.empty() ? overlayData.data() : nullptr;
    const uint8_t* shownOverlay = sourceOverlay ? nullptr : displayOverlay;
    const std::size_t sourceCount = static_cast<std::size_t>(srcWidth) * srcHeight;
    const bool table = !hasOwnPixelColour();
    // The colour of every value, made again only when the window or the
    // view's colours changed since the last picture.
    const std::array<QRgb, 9> key = {QRgb(levelLow), QRgb(levelHigh), aboveColour.rgb(),
                                     belowColour.rgb(), maskColour.rgb(), markColour.rgb(),
                                     selectColour.rgb(), purpleColour.rgb(), steelBlueColour.rgb()};
    if (table && (colourTable.size() != 65536 || key != colourTableKey)) {
        colourTable.resize(65536);
        for (unsigned v = 0; v < 65536; ++v)
            colourTable[v] = pixelColour(0, 0, v);
        colourTableKey = key;
    }
    const std::vector<QRgb>& colours = colourTable;
    const QRgb masked = table ? pixelColour(0, 64, 0) : 0;
    const bool fixedOverlay = table && overlayColoursFixed();
    QRgb overlayColours[256] = {};
    if (fixedOverlay)
        for (int b = 1; b < 256; ++b)
            overlayColours[b] = pixelColour(0, b, 0);
    const long pixels = long(W) * H;
    // A subclass's own colour rule may keep state: it runs on this thread.
    // Detach the picture once here: the rows are then written from threads.
    uchar* const bits = displayImage.bits();
    const qsizetype stride = displayImage.bytesPerLine();
    const auto rowJob = [&](int j) {
        auto* row = reinterpret_cast<QRgb*>(bits + stride * j);
        for (int i = 0; i < W; ++i) {
            const long x = swapped ? rowX[j] : colX[i];
            const long y = swapped ? colY[i] : rowY[j];
            if (x == outside || y == outside) {
                row[i] = table ? colours[0] : pixelColour(0, 0, 0);
                continue;
            }
            const long index = y * srcWidth + x;
            int overlayByte = 0;
            if (sourceOverlay && std::size_t(index) < overlayData.size())
                overlayByte = sourceOverlay[index];
            else if (shownOverlay)
                overlayByte = shownOverlay[colO[i] + rowO[j]];
            unsigned value;
            if (accessorPath)
                value = pixelAccessor(source, source2, int(x), int(y));
            else
                value = std::size_t(index) < sourceCount ? srcImageUShort[index] : 0;
            if (fixedOverlay)
                row[i] = overlayByte ? overlayColours[overlayByte] : colours[value & 0xFFFF];
            else if (table)
                row[i] = overlayByte == 64 ? masked : colours[value & 0xFFFF];
            else
                row[i] = pixelColour(int(index), overlayByte, value);
        }
    };
    // The common case, a scan's values unturned or half turned through the
    // colour table: one source row per display row, read without the
    // general case's per-pixel choices.
    const bool sourceOverlayWhole = !sourceOverlay || overlayData.size() >= sourceCount;
    if (table && !accessorPath && !swapped && sourceOverlayWhole) {
        const QRgb none = colours[0];
        const uint16_t* const values = srcImageUShort;
        forRows(H, pixels, [&](int j) {
            auto* row = reinterpret_cast<QRgb*>(bits + stride * j);
            const long y = rowY[j];
            if (y == outside) {
                std::fill(row, row + W, none);
                return;
            }
            const uint16_t* vrow = values + y * srcWidth;
            const uint8_t* orow = sourceOverlay ? sourceOverlay + y * srcWidth : nullptr;
            const uint8_t* drow = shownOverlay ? shownOverlay + rowO[j] : nullptr;
            const QRgb* colour = colours.data();
            for (int i = 0; i < W; ++i) {
                const long x = colX[i];
                if (x == outside) {
                    row[i] = none;
                    continue;
                }
                const unsigned value = vrow[x];
                const int overlayByte = orow ? orow[x] : drow ? drow[colO[i]]
                                                              : 0;
                if (fixedOverlay)
                    row[i] = overlayByte ? overlayColours[overlayByte] : colour[value];
                else
                    row[i] = overlayByte == 64 ? masked : colour[value];
            }
        });
    } else if (table && !accessorPath)
        forRows(H, pixels, rowJob);
    else
        for (int j = 0; j < H; ++j)
            rowJob(j);
    finishCompose();
}

void scroll_c::finishCompose()
{
    // The pixmap is made from the picture when it is next painted: a large
    // picture recomposed several times between paints is copied once.
    pixmapStale = true;
    drawingArea->pixmap = &displayPixmap;
    drawingArea->resize(imageWidth, imageHeight);
    setMaximumSize(imageWidth + 4, imageHeight + 4);
    repaintArea();
}

const QPixmap& scroll_c::currentPixmap()
{
    if (pixmapStale) {
        displayPixmap = QPixmap::fromImage(displayImage);
        pixmapStale = false;
    }
    return displayPixmap;
}

void scroll_c::repaintArea()
{
    drawingArea->update();
}

void scroll_c::refreshImage()
{
    if (source) {
        refreshImage2();
        if (fullScaleChild)
            fullScaleChild->refreshImage2();
        if (boxChild)
            boxChild->refreshImage2();
        return;
    }
    prepareRefresh();
    if (srcImageUShort)
        setMaskToOverlay(maskBits);
    resizeImage(1.0);
}

void scroll_c::refreshImage2()
{
    prepareRefresh();
    if (srcImageUShort)
        setMaskToOverlay(maskBits);
    resizeImage2(1.0);
}

// ---- zoom -------------------------------------------------------------------------------

void scroll_c::resizeImage(double factor) { zoom(factor, false); }
void scroll_c::resizeImage2(double factor) { zoom(factor, true); }

void scroll_c::zoom(double f, bool accessorPath)
{
    const int visibleW = visibleWidth(), visibleH = visibleHeight();
    const int newX = static_cast<int>(f * pointerX) + contentsX() - pointerX;
    const int newY = static_cast<int>(f * pointerY) + contentsY() - pointerY;
    const double s = f * scale;
    if (!scrollParent) {
        const bool scan = isPointGridImage() || isScanImage();
        if (scan && s > 1.0) {
            message("Image is already at maximum resolution.");
            return;
        }
        if (scan && s < 0.03125) {
            message("Image is already at minimum resolution.");
            return;
        }
        // Re-applying the current scale (factor 1) is never refused.
        if (!accessorPath && isPicture() && f != 1.0) {
            // Beyond 16383 pixels a side no picture can be shown.
            const double largest = std::max(regionWidth, regionHeight) * s;
            if (s > 1.0 / maxZoomDivisor || largest > 16383.0) {
                message("Image is already at maximum resolution.");
                return;
            }
            if (s < 1.0 / minZoomDivisor) {
                message("Image is already at minimum resolution.");
                return;
            }
        }
    } else {
        const double area = std::floor(s * regionWidth) * std::floor(s * regionHeight);
        if (area > 4000000.0) {
            message("Image would be too large.  Select a smaller child window to magnify further");
            return;
        }
    }
    scale = s;
    imageWidth = static_cast<int>(scale * regionWidth);
    imageHeight = static_cast<int>(scale * regionHeight);
    showZoomLevel();
    if (imageKind != 0 && imageKind != 1) {
        if (isPicture() && !displayImage.isNull()) {
            displayPixmap = QPixmap::fromImage(displayImage.scaled(std::max(1, imageWidth), std::max(1, imageHeight)));
            pixmapStale = false;
            drawingArea->pixmap = &displayPixmap;
            drawingArea->setMinimumSize(imageWidth, imageHeight);
            drawingArea->setMaximumSize(imageWidth, imageHeight);
            drawingArea->resize(imageWidth, imageHeight);
            setMaximumSize(imageWidth + 4, imageHeight + 4);
        }
    } else {
        for (Node<PartialBox_c>* node = partials.head; node; node = node->next) {
            PartialBox_c* box = node->element;
            box->x1 *= f;
            box->y1 *= f;
            box->x2 *= f;
            box->y2 *= f;
            boxToImage(*box);
        }
        if (overlayData.empty()) {
            if (scrollParent) {
                updateImageSize();
                ownDisplayOverlay.assign(static_cast<std::size_t>(imageWidth) * imageHeight, 0);
                displayOverlay = ownDisplayOverlay.data();
            } else {
                displayOverlay = accessorPath ? buildMaskOverlay(static_cast<int>(1.0 / scale)) : nullptr;
            }
        } else if (srcImageUShort) {
            setMaskToOverlay(maskBits);
        }
        if (accessorPath)
            compileImage2();
        else
            compileImage();
    }
    resizeWindow(visibleW + 4, visibleH + 4);
    setContentsPos(newX, newY);
    pointerX = static_cast<int>(pointerX * f);
    pointerY = static_cast<int>(pointerY * f);
}

// ---- rotation -----------------------------------------------------------------------------

void scroll_c::rotateImage(int direction) { rotate(direction, false); }
void scroll_c::rotateImage2(int direction) { rotate(direction, true); }

void scroll_c::rotate(int d, bool accessorPath)
{
    if (d == 0)
        rotation = (rotation + 1) % 4;
    else if (d == 1)
        rotation = (rotation + 3) % 4;
    updateImageSize();
    if (imageKind == 0 || imageKind == 1) {
        const int cx = contentsX() + visibleWidth() / 2, cy = contentsY() + visibleHeight() / 2;
        const int oldW = currentPixmap().width(), oldH = currentPixmap().height();
        if (srcImageUShort)
            setMaskToOverlay(maskBits);
        if (accessorPath)
            compileImage2();
        else
            compileImage();
        const QPoint centre = d == 0 ? QPoint(oldH - cy, cx) : d == 1 ? QPoint(cy, oldW - cx)
                                                                      : QPoint(0, 0);
        centreContents(centre.x(), centre.y());
        centreContents(centre.x(), centre.y());
        const double W = imageWidth, H = imageHeight;
        for (Node<PartialBox_c>* node = partials.head; node; node = node->next) {
            PartialBox_c* b = node->element;
            if (d == 0) {
                const double x1 = W - b->y2 - 1, y1 = b->x1, x2 = W - b->y1 - 1, y2 = b->x2;
                b->x1 = x1;
                b->y1 = y1;
                b->x2 = x2;
                b->y2 = y2;
            } else if (d == 1) {
                const double x1 = b->y1, y1 = H - b->x2 - 1, x2 = b->y2, y2 = H - b->x1 - 1;
                b->x1 = x1;
                b->y1 = y1;
                b->x2 = x2;
                b->y2 = y2;
            }
            boxToImage(*b);
        }
    }
    scroll_c* root = this;
    while (root->scrollParent)
        root = root->scrollParent;
    root->repaintArea();
    for (scroll_c* child : root->children)
        child->repaintArea();
}

// ---- coordinates ----------------------------------------------------------------------------

// The turns mirror about the last pixel, as the composed picture does, so
// that a source pixel and its display pixel convert into each other exactly.
void scroll_c::unrotatePoint(int x, int y, int& u, int& v) const
{
    x = std::clamp(x, 0, std::max(0, imageWidth - 1));
    y = std::clamp(y, 0, std::max(0, imageHeight - 1));
    const int lw = imageWidth - 1, lh = imageHeight - 1;
    switch (rotation) {
    case 1:
        u = y;
        v = lw - x;
        break;
    case 2:
        u = lw - x;
        v = lh - y;
        break;
    case 3:
        u = lh - y;
        v = x;
        break;
    default:
        u = x;
        v = y;
        break;
    }
}

void scroll_c::unrotatePoint(double x, double y, double& u, double& v) const
{
    x = std::clamp(x, 0.0, std::max(0.0, imageWidth - 1.0));
    y = std::clamp(y, 0.0, std::max(0.0, imageHeight - 1.0));
    const double lw = imageWidth - 1.0, lh = imageHeight - 1.0;
    switch (rotation) {
    case 1:
        u = y;
        v = lw - x;
        break;
    case 2:
        u = lw - x;
        v = lh - y;
        break;
    case 3:
        u = lh - y;
        v = x;
        break;
    default:
        u = x;
        v = y;
        break;
    }
}

void scroll_c::rotatePoint(int u, int v, int& x, int& y) const
{
    const int lw = imageWidth - 1, lh = imageHeight - 1;
    switch (rotation) {
    case 1:
        x = lw - v;
        y = u;
        break;
    case 2:
        x = lw - u;
        y = lh - v;
        break;
    case 3:
        x = v;
        y = lh - u;
        break;
    default:
        x = u;
        y = v;
        break;
    }
}

void scroll_c::rotatePoint(double u, double v, double& x, double& y) const
{
    const double lw = imageWidth - 1.0, lh = imageHeight - 1.0;
    switch (rotation) {
    case 1:
        x = lw - v;
        y = u;
        break;
    case 2:
        x = lw - u;
        y = lh - v;
        break;
    case 3:
        x = v;
        y = lh - u;
        break;
    default:
        x = u;
        y = v;
        break;
    }
}

void scroll_c::get3Dpixel(int x, int y, int& sx, int& sy, bool& clamped) const
{
    int u, v;
    unrotatePoint(x, y, u, v);
    const double inverse = 1.0 / scale;
    const int rx = childImageOffsetX + static_cast<int>(u * inverse);
    const int ry = childImageOffsetY + static_cast<int>(v * inverse);
    sx = std::clamp(rx, 0, std::max(0, srcWidth - 1));
    sy = std::clamp(ry, 0, std::max(0, srcHeight - 1));
    clamped = sx != rx || sy != ry;
}

void scroll_c::get3DpixelDble(double x, double y, int& sx, int& sy, bool& clamped) const
{
    double u, v;
    unrotatePoint(x, y, u, v);
    const double inverse = 1.0 / scale;
    const int rx = childImageOffsetX + static_cast<int>(static_cast<int>(u) * inverse);
    const int ry = childImageOffsetY + static_cast<int>(static_cast<int>(v) * inverse);
    sx = std::clamp(rx, 0, std::max(0, srcWidth - 1));
    sy = std::clamp(ry, 0, std::max(0, srcHeight - 1));
    clamped = sx != rx || sy != ry;
}

void scroll_c::get3DpixelFromViewport(int x, int y, int& sx, int& sy, bool& clamped) const
{
    get3Dpixel(x + contentsX(), y + contentsY(), sx, sy, clamped);
}

void scroll_c::get2Dpixel(int sx, int sy, int& x, int& y, bool& clamped) const
{
    const int u = static_cast<int>(std::floor((sx - childImageOffsetX) * scale));
    const int v = static_cast<int>(std::floor((sy - childImageOffsetY) * scale));
    int rx, ry;
    rotatePoint(u, v, rx, ry);
    x = std::clamp(rx, 0, std::max(0, imageWidth - 1));
    y = std::clamp(ry, 0, std::max(0, imageHeight - 1));
    clamped = x != rx || y != ry;
}

void scroll_c::get2DpixelDble(double sx, double sy, double& x, double& y, bool& clamped) const
{
    double rx, ry;
    rotatePoint((sx - childImageOffsetX) * scale, (sy - childImageOffsetY) * scale, rx, ry);
    x = std::clamp(rx, 0.0, std::max(0.0, imageWidth - 1.0));
    y = std::clamp(ry, 0.0, std::max(0.0, imageHeight - 1.0));
    clamped = x != rx || y != ry;
}

QPoint scroll_c::getPosInParent(const QPoint& viewportPoint) const
{
    if (!scrollParent)
        return viewportPoint;
    const QPoint onArea = drawingArea->mapFrom(viewport(), viewportPoint);
    int sx, sy, x, y;
    bool clamped;
    get3Dpixel(onArea.x(), onArea.y(), sx, sy, clamped);
    scrollParent->get2Dpixel(sx, sy, x, y, clamped);
    return {x, y};
}

void scroll_c::getPosInParent(const QPoint& viewportPoint, double& x, double& y) const
{
    if (!scrollParent)
        return;
    const QPoint onArea = drawingArea->mapFrom(viewport(), viewportPoint);
    int sx, sy;
    bool clamped;
    get3Dpixel(onArea.x(), onArea.y(), sx, sy, clamped);
    scrollParent->get2DpixelDble(sx, sy, x, y, clamped);
}

void scroll_c::boxToImage(PartialBox_c& box) const
{
    int u1, v1, u2, v2;
    unrotatePoint(static_cast<int>(box.x2), static_cast<int>(box.y2), u2, v2);
    unrotatePoint(static_cast<int>(box.x1), static_cast<int>(box.y1), u1, v1);
    box.ix1 = std::min(u1, u2);
    box.ix2 = std::max(u1, u2);
    box.iy1 = std::min(v1, v2);
    box.iy2 = std::max(v1, v2);
}

void scroll_c::boxToImageDble(PartialBox_c& box) const
{
    double u1, v1, u2, v2;
    unrotatePoint(box.x2, box.y2, u2, v2);
    unrotatePoint(box.x1, box.y1, u1, v1);
    box.ix1 = static_cast<int>(std::min(u1, u2));
    box.ix2 = static_cast<int>(std::max(u1, u2));
    box.iy1 = static_cast<int>(std::min(v1, v2));
    box.iy2 = static_cast<int>(std::max(v1, v2));
}

// ---- marks ------------------------------------------------------------------------------------

bool scroll_c::markPosition(const QPoint& src, QPoint& display) const
{
    int x, y;
    bool clamped;
    get2Dpixel(src.x(), src.y(), x, y, clamped);
    display = QPoint(x, y);
    return !clamped;
}

void scroll_c::drawBoxDble()
{
    if (!painter)
        return;
    painter->setPen(markColour);
    painter->setBrush(Qt::NoBrush);
    for (Node<PartialBox_c>* node = partials.head; node; node = node->next) {
        const PartialBox_c* b = node->element;
        painter->drawRect(QRectF(b->x1, b->y1, b->x2 - b->x1, b->y2 - b->y1));
    }
}

void scroll_c::drawLineMark(const QPoint& a, const QPoint& b, bool selected, int kind, bool showLabel,
                            const QString& label)
{
    QPoint pa, pb;
    if (!painter || !markPosition(a, pa) || !markPosition(b, pb))
        return;
    painter->setPen(selected ? selectColour : kind == 1 ? maskColour
                                                        : markColour);
    painter->drawLine(pa, pb);
    if (showLabel && !label.isEmpty()) {
        QFont font = painter->font();
        font.setPointSize(10);
        painter->setFont(font);
        const QPoint mid = (pa + pb) / 2;
        painter->drawText(QRect(mid.x(), mid.y(), 500, 500), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip,
                          label);
    }
}

void scroll_c::drawCrossMark(const QPoint& src, bool selected, int kind, const QString& label)
{
    QPoint p;
    if (!painter || !markPosition(src, p))
        return;
    painter->setPen(selected ? selectColour : kind == 1 ? maskColour
                                                        : markColour);
    painter->drawLine(p.x() - 10, p.y(), p.x() + 10, p.y());
    painter->drawLine(p.x(), p.y() - 10, p.x(), p.y() + 10);
    if (!label.isEmpty())
        painter->drawText(p.x() + 15, p.y(), label);
}

void scroll_c::drawDiamondMark(const QPoint& src, bool selected, int kind, const QString& label)
{
    QPoint p;
    if (!painter || !markPosition(src, p))
        return;
    painter->setPen(selected ? selectColour : kind == 1 ? maskColour
                                                        : markColour);
    const QPoint corners[4] = {{p.x() - 10, p.y()}, {p.x(), p.y() - 10}, {p.x() + 10, p.y()}, {p.x(), p.y() + 10}};
    painter->drawPolygon(corners, 4);
    painter->drawPoint(p);
    if (!label.isEmpty()) {
        QFont font = painter->font();
        font.setPointSize(10);
        painter->setFont(font);
        painter->drawText(QRect(p.x() + 15, p.y() + 15, 500, 500), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label);
    }
}

void scroll_c::drawResult(const QPoint& src)
{
    QPoint p;
    if (!painter || !markPosition(src, p))
        return;
    painter->setPen(Qt::red);
    painter->drawLine(p.x() - 10, p.y(), p.x() + 10, p.y());
    painter->drawLine(p.x(), p.y() - 10, p.x(), p.y() + 10);
}
