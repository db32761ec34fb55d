/*
 * Runs one 2D image window: it shows pixels, holds its display settings and links it to a frame, a
 * scan and a 3D window. Pixels arrive either as a 16-bit plane or as two functions, and setting
 * one kind drops the other, so later methods choose their path by testing which is set. The
 * functions are handed to the scrolling base as static callbacks, which find the window again
 * through a void pointer. A zoom value is the inverse of scale, and resize factors are relative to
 * the current scale, so 1.0 redraws at the same size. Child windows pass options and target type
 * to their parent, and activeTwoDrawWindow is shared by all windows.
 */
#include "TwoDrawClass.h"

#include "core/Seam.h"
#include "Options2DPopUp.h"
#include "TwoDSegmentation.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include "modeller/annotations/AnnotationStore.h"
#include "modeller/model/ImageNode.h"
#include "modeller/view3d/MeasuringRecords.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "scan/images/ImageInterface.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZim.h"
#include "scan/masks/ImageMask.h"

#include "core/HistogramWindow.h"

#include <QCloseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QComboBox>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <sstream>

// The window that is active now, or null. It is not owned here; the destructor clears it when the
// active window goes away, so that it does not dangle.
twoDrawClass_c* activeTwoDrawWindow = nullptr;

namespace {

Seam<TwoDrawMessageFunction> messageFunction{"setTwoDrawMessageFunction"};

void tell(const char* text, int kind)
{
    if (seamOrReport(messageFunction, "setTwoDrawMessageFunction", true))
        messageFunction(text, kind);
}

void deactivateBubbleViewer()
{
    // The hook is copied before it is called, so replacing the entry during the call does not
    // affect the one running.
    if (auto hook = twoDrawWindowHooks().deactivateBubbleViewer)
        hook();
    else
        reportUnsetSeam("twoDrawWindowHooks.deactivateBubbleViewer");
}

// Default stream formatting of a zoom value ("0.25", "1", "16").
QString zoomText(double value)
{
    std::ostringstream out;
    out << value;
    return QString::fromStdString(out.str());
}

// The pointer must have started as a twoDrawClass_c pointer, as setUpZoomControl passes it. A
// pointer to one of its base classes, turned into void and cast back here, could give a wrong
// address.
void zoomCallback(void* window, const QString& text) { static_cast<twoDrawClass_c*>(window)->zoomPicked(text); }

}  // namespace

void setTwoDrawMessageFunction(TwoDrawMessageFunction f) { messageFunction.set(f); }

void tellTwoDrawMessage(const char* text, int kind) { tell(text, kind); }

void deactivateActiveTwoDrawWindow()
{
    // The button goes off while the pointer still names the window; clearing the pointer first
    // would lose the window that has to be told.
    if (activeTwoDrawWindow)
        activeTwoDrawWindow->deActivateButton();
    activeTwoDrawWindow = nullptr;
}

twoDrawClass_c::twoDrawClass_c(QWidget* parent, const char* name, twoDrawClass_c* scrollParentWindow)
    : scroll_c(nullptr, scrollParentWindow)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // The base was built without a parent widget, as the frame does not exist yet. The order from
    // here is settings, frame, then moving this window into the frame's contents area and taking
    // its size.
    initialiseFromGlobals();
    frame = new BackingFrame(parent, 0, 0, 0);
    QWidget::setParent(frame->contentsArea());
    move(0, 0);
    resize(frame->contentsWidth(), frame->contentsHeight());
    frame->setFocusProxy(this);
    // The frame keeps this window through its ParentFunctions side. The destructor calls
    // nullParent before deleting the frame, which ends this link.
    frame->setParent(static_cast<ParentFunctions*>(this));
    frame->resizeEnabled = true;
    if (parent)
        frame->show();
    show();
    targetTypeOfWindow = targetType;
    // A kind that is neither 0 (intensity) nor 1 (range), so toggleImageKind changes nothing until
    // pixel functions are attached and set it to 0.
    imageKind = 3;
}

twoDrawClass_c::~twoDrawClass_c()
{
    if (frame)
        frame->hide();
    // Done while the frame still exists, because deActivateButton switches the frame's button as
    // well as telling the hook.
    if (activeTwoDrawWindow == this) {
        deActivateButton();
        activeTwoDrawWindow = nullptr;
    }
    if (frame) {
        // The frame holds this window: take it out first, so that deleting
        // the frame does not delete it a second time.
        BackingFrame* holder = frame;
        // Cleared before the frame is taken apart, so that a method called back during the
        // deletion finds no frame; the methods here test for that.
        frame = nullptr;
        holder->nullParent();
        QWidget::setParent(nullptr);
        delete holder;
    }
}

// ---- images ---------------------------------------------------------------------------

void twoDrawClass_c::attachImage(const void* planes, const void* mask, int width, int height)
{
    // Dropping the functions makes refreshImage, getIntensity and optimiseContrast take the path
    // of the plane. The plane is kept as a bare pointer, so its owner must keep it alive while it
    // is shown here.
    intensity = nullptr;
    range = nullptr;
    pointGridValues = static_cast<const uint16_t*>(planes);
    pointGridMask.clear();
    const auto* imageMask = static_cast<const ImageMask*>(mask);
    // One bit per pixel in 32-bit words, rounded up: 100 x 10 pixels are 1000 bits and need (1000
    // + 31) / 32 = 32 words. Negative sizes count as 0.
    const std::size_t words = (static_cast<std::size_t>(std::max(0, width)) * std::max(0, height) + 31) / 32;
    // A mask of another size than the image is left out rather than read past.
    if (imageMask && imageMask->getWidth() == width && imageMask->getHeight() == height &&
        static_cast<std::size_t>(imageMask->getWordCount()) >= words) {
        const uint32_t* bits = const_cast<ImageMask*>(imageMask)->getWords();
        // The mask is copied, unlike the plane, so this window's bits do not follow later changes
        // to the mask object.
        pointGridMask.assign(bits, bits + words);
    }
    if (pointGridValues && width > 0 && height > 0) {
        scroll_c::attachImage(pointGridValues, pointGridMask.empty() ? nullptr : pointGridMask.data(), width, height);
    } else {
        // With no plane or an empty size the base gets no image; only the size is recorded.
        srcWidth = width;
        srcHeight = height;
    }
    setUpZoomControl();
    showZoomLevel();
}

void twoDrawClass_c::attachImage(PixelFunction i, PixelFunction r, int width, int height)
{
    pointGridValues = nullptr;
    intensity = std::move(i);
    range = std::move(r);
    // A window that is showing range stays on range when new functions are attached; any other
    // kind becomes intensity.
    if (imageKind != 1)
        imageKind = 0;
    srcWidth = width;
    srcHeight = height;
    // The levels come before the base is attached, because the base gets them through shownLevel
    // and would otherwise read those of the previous functions.
    findFunctionLevels();
    if (intensity && width > 0 && height > 0)
        scroll_c::attachImage(&shownPixel, &shownLevel, this, nullptr, width, height, 0, 0, 0, 0, false);
}

uint16_t twoDrawClass_c::shownPixel(void* window, void*, int x, int y)
{
    auto* self = static_cast<twoDrawClass_c*>(window);
    // Range is used only when it is chosen and present, otherwise intensity. shownLevel makes the
    // same choice, and the two must agree or a plane would be drawn with the other one's levels.
    const PixelFunction& f = self->imageKind == 1 && self->range ? self->range : self->intensity;
    return f ? f(x, y) : 0;
}

uint16_t twoDrawClass_c::shownLevel(void* window, int which)
{
    auto* self = static_cast<twoDrawClass_c*>(window);
    const int kind = self->imageKind == 1 && self->range ? 1 : 0;
    // Any nonzero which asks for the upper level, zero for the lower one.
    return self->functionLevels[kind][which ? 1 : 0];
}

void twoDrawClass_c::findFunctionLevels()
{
    // The display window of each plane from a sample grid of at most
    // 512 x 512 pixels: mean - 2 and + 3 deviations within the values seen.
    for (int kind = 0; kind < 2; ++kind) {
        const PixelFunction& f = kind == 0 ? intensity : range;
        // The levels start at 0 and 1, so a plane that is missing still has a window of nonzero
        // width.
        functionLevels[kind][0] = 0;
        functionLevels[kind][1] = 1;
        if (!f || srcWidth <= 0 || srcHeight <= 0)
            continue;
        // The lower bound of 1 keeps the loops moving: a 300 pixel wide image gives 300 / 512 = 0,
        // and a step of 0 would never end.
        const int stepX = std::max(1, srcWidth / 512), stepY = std::max(1, srcHeight / 512);
        double sum = 0, squares = 0;
        long n = 0;
        unsigned low = 65535, high = 0;
        for (int y = 0; y < srcHeight; y += stepY)
            for (int x = 0; x < srcWidth; x += stepX) {
                // Zeros count in these statistics, whereas optimiseContrast leaves them out, so
                // the two can give different windows for the same plane.
                const unsigned v = f(x, y);
                low = std::min(low, v);
                high = std::max(high, v);
                sum += v;
                squares += double(v) * v;
                ++n;
            }
        // The variance divides by n - 1, so it needs two samples. With a single one the window is
        // that value, widened below.
        if (n >= 2) {
            const double mean = sum / n;
            const double variance = (squares - sum * sum / n) / (n - 1);
            // Rounding can turn the variance of nearly equal values slightly negative, and its
            // root would then not be a number.
            const double deviation = variance > 0 ? std::sqrt(variance) : 0;
            // The deviations can only narrow the range of values seen. With values from 900 to
            // 5000, mean 1000 and deviation 100, low stays 900 (800 lies below what was seen) and
            // high becomes 1300.
            low = std::max(low, static_cast<unsigned>(std::max(0.0, std::floor(mean - 2 * deviation))));
            high = std::min(high, static_cast<unsigned>(std::max(0.0, std::floor(mean + 3 * deviation))));
        }
        // A flat plane gets a window one step wide: all 500 gives 500 to 501. All 65535 cannot
        // grow upwards, so the next test lowers low to 65534 instead.
        if (high <= low)
            high = std::min(65535u, low + 1);
        if (high <= low)
            low = high - 1;
        functionLevels[kind][0] = static_cast<uint16_t>(low);
        functionLevels[kind][1] = static_cast<uint16_t>(high);
    }
}

void twoDrawClass_c::refreshImage()
{
    ++refreshes;
    if (intensity && srcWidth > 0 && srcHeight > 0) {
        // Levels are found again on each refresh, so a contrast set by optimiseContrast lasts only
        // until then for function images.
        findFunctionLevels();
        resizeImage2(1.0);
    } else if (pointGridValues && srcWidth > 0 && srcHeight > 0) {
        // The overlay is filled from the mask before the image is resized, so that the redrawn
        // image shows the current mask.
        setMaskToOverlay(maskBits);
        resizeImage(1.0);
    }
    repaintArea();
}

void twoDrawClass_c::setScanImage(WZCImage* image)
{
    scanImage = image;
    imageInterface = image;
}

void twoDrawClass_c::setPointGridImage(XYZim* image)
{
    pointGridImage = image;
    imageInterface = dynamic_cast<ImageInterface*>(image);
}

void twoDrawClass_c::attachImageInterface(ImageInterface* image)
{
    // Set even when the image is null, in which case scanImage and pointGridImage stay as they
    // were. An image of a type other than 1 or 2 is reached through the interface alone.
    imageInterface = image;
    if (!image)
        return;
    if (image->getImageType() == 1)
        scanImage = dynamic_cast<WZCImage*>(image);
    else if (image->getImageType() == 2)
        pointGridImage = dynamic_cast<XYZim*>(image);
}

void twoDrawClass_c::pickPoint(int column, int row) const
{
    if (pointPicked)
        pointPicked(column, row);
}

void twoDrawClass_c::showImagePosition(int column, int row)
{
    shownColumn = column;
    shownRow = row;
    int x, y;
    bool clamped;
    // The arguments are a position in the source image, while centreContents needs one in the
    // shown image, so the zoom has to be applied first.
    get2Dpixel(column, row, x, y, clamped);
    centreContents(x, y);
    repaintArea();
}

// ---- the frame ---------------------------------------------------------------------------

void twoDrawClass_c::moveWrapperTo(int x, int y)
{
    if (frame)
        frame->move(x, y);
}

void twoDrawClass_c::getFrameLocation(int& x, int& y) const
{
    // Both results are set before the frame is tested, so a caller without a frame reads 0, 0 and
    // not an undefined value.
    x = y = 0;
    if (frame)
        BackingFrame::getWidgetPosition(frame, x, y);
}

void twoDrawClass_c::getFrameDimensions(int& width, int& height) const
{
    width = height = 0;
    if (frame)
        BackingFrame::getWidgetSize(frame, width, height);
}

void twoDrawClass_c::setBorderColor(int colourNumber)
{
    if (frame)
        frame->setBorderColour(std::max(0, colourNumber));
    // The window's own colour wraps after 35 entries, so 36 gives colour 1, and negative numbers
    // count as 0. The frame is given the number without the wrap.
    borderColour = colourByIndex(std::max(0, colourNumber) % 35);
}

void twoDrawClass_c::showWindow()
{
    if (frame)
        frame->restoreAndShow();
    show();
}

void twoDrawClass_c::raiseWindow()
{
    if (frame)
        frame->raise();
}

void twoDrawClass_c::resizeWindow(int width, int height)
{
    resize(width, height);
    // The frame is made larger than the contents to leave room for its border and title: a 400 x
    // 300 window gets a 408 x 328 frame.
    if (frame)
        frame->setBorder(width + 8, height + 28, false, -1, -1);
}

void twoDrawClass_c::hideFrame()
{
    if (frame)
        frame->hide();
}

void twoDrawClass_c::setTitle(const QString& text)
{
    // Only the part after the last slash or backslash goes to title and the frame, so
    // "scans/hall/room1" shows as "room1". The widget's own window title keeps the full text.
    const QString base = text.section(QRegularExpression("[\\\\/]"), -1);
    // The limit counts UTF-8 bytes and not characters; with the closing zero, title must hold at
    // least 256 bytes.
    const QByteArray bytes = base.toUtf8().left(255);
    std::memcpy(title, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    title[bytes.size()] = '\0';
    setWindowTitle(text);
    if (frame)
        frame->setTitle(QString::fromUtf8(title));
}

// ---- activation --------------------------------------------------------------------------

void twoDrawClass_c::activateWindow()
{
    deactivateBubbleViewer();
    // The previous window is switched off before this one is recorded, which keeps at most one
    // button lit.
    if (activeTwoDrawWindow && activeTwoDrawWindow != this)
        activeTwoDrawWindow->deActivateButton();
    // Comes before activeTwoDrawWindow is set, so whatever the 3D window's activation does to that
    // pointer, this window ends up as the active one.
    if (threeDWindow)
        static_cast<threeDrawClass_c*>(threeDWindow)->activateThreeDrawClass();
    activeTwoDrawWindow = this;
    activateButton();
}

void twoDrawClass_c::activateView()
{
    // Differs from activateWindow in leaving the 3D window alone and in bringing the frame into
    // view.
    deactivateBubbleViewer();
    if (activeTwoDrawWindow && activeTwoDrawWindow != this)
        activeTwoDrawWindow->deActivateButton();
    activeTwoDrawWindow = this;
    if (frame && frame->parentWidget()) {
        const QRect visible = workspaceVisibleArea(frame->parentWidget());
        // Only a frame whose top left corner lies beyond the right or bottom edge of the visible
        // area is moved; one that is partly visible there stays in place.
        if (frame->x() > visible.right() || frame->y() > visible.bottom())
            moveIntoWorkspaceView(frame);
    }
    activateButton();
}

TwoDrawWindowHooks& twoDrawWindowHooks()
{
    // Built on the first call, so it can be used from static objects of other sources whatever
    // order they are initialised in.
    static TwoDrawWindowHooks hooks;
    return hooks;
}

namespace {
void tellShownActive(twoDrawClass_c* window, bool active)
{
    if (auto hook = twoDrawWindowHooks().shownActive)
        hook(window, active);
    else
        reportUnsetSeam("twoDrawWindowHooks.shownActive");
}
}  // namespace

void twoDrawClass_c::activateButton()
{
    if (frame)
        frame->activateButton();
    // The hook is told even when there is no frame, so listeners follow the active state and not
    // just the button.
    tellShownActive(this, true);
}

void twoDrawClass_c::deActivateButton()
{
    if (frame)
        frame->deActivateButton();
    tellShownActive(this, false);
}

void twoDrawClass_c::dismiss()
{
    if (getScrollParent()) {
        twoDrawClass_c* parent = parentWindow();
        // The parent's pointer is cleared before the child is deleted, but only if it still names
        // this child; a newer child must not be lost.
        if (parent->boxChild == this)
            parent->boxChild = nullptr;
        // Deletion waits for the event loop, because this can run inside the window's own
        // closeEvent.
        deleteLater();
        return;
    }
    // The owner may delete this window in its handler.
    const QPointer<QWidget> self(this);
    closing = true;
    // The handler is copied, as deleting the window would otherwise destroy the handler while it
    // is running. Afterwards self is null if the window is gone, and closing is then left
    // untouched.
    if (auto handler = closeHandler)
        handler();
    if (self)
        closing = false;
}

void twoDrawClass_c::closeEvent(QCloseEvent* event)
{
    // The event is accepted first, since the window may no longer exist when dismiss returns.
    event->accept();
    dismiss();
}

// ---- menus and options ---------------------------------------------------------------------

void twoDrawClass_c::setUpMenus()
{
    if (!frame)
        return;
    QAction* options = frame->getPopupMenu()->addAction("&Options");
    QObject::connect(options, &QAction::triggered, frame, &BackingFrame::f1);
}

void twoDrawClass_c::f1()
{
    // A child has no options of its own: the request climbs to the parent, so the window and its
    // children share one pop-up.
    if (getScrollParent()) {
        parentWindow()->f1();
        return;
    }
    if (popUp) {
        raisePopUp();
        return;
    }
    if (!imageInterface && !intensity && !pointGridValues)
        return;
    const std::string name = imageInterface ? imageInterface->getName() : std::string(title);
    // The information is filled in only when the prompt box returned 0 and has left a pop-up to
    // show it in.
    if (options2DPromptBox(this, name, frame ? frame->getBorderColour() : 0) != 0 || !popUp)
        return;
    std::string text = information;
    // The image's header text comes first and the window's own information after it; the newline
    // is added only when there is something to separate.
    if (imageInterface)
        text = imageInterface->getHeaderText() + (information.empty() ? "" : "\n" + information);
    showScanInformation(text.empty() ? "Sorry No Info Available" : text);
}

bool twoDrawClass_c::synchroniseClipping()
{
    if (!scanImage)
        return false;
    // A reference into the scan itself, so the assignments at the end change the scan's settings
    // directly.
    ClipOptions& clip = *scanImage;
    bool rangeChanged = false, intensityChanged = false;
    // Only limits that differ are written to the header. If the window's near limit is 500 and the
    // scan's is 0, 15050 receives 500 and the range counts as changed. When the limit is the same,
    // a different on/off switch is enough to count.
    if (rangeClipNear != clip.rangeMin) {
        scanImage->setHeaderParameter(15050, int32_t(rangeClipNear));
        rangeChanged = true;
    } else if ((clip.rangeLimitOn != 0) != rangeClipOn) {
        rangeChanged = true;
    }
    if (rangeClipFar != clip.rangeMax) {
        scanImage->setHeaderParameter(15051, int32_t(rangeClipFar));
        rangeChanged = true;
    }
    if (intensityClipHigh != clip.intensityMax) {
        scanImage->setHeaderParameter(15052, int32_t(intensityClipHigh));
        intensityChanged = true;
    } else if ((clip.intensityLimitOn != 0) != intensityClipOn) {
        intensityChanged = true;
    }
    if (intensityClipLow != clip.intensityMin) {
        scanImage->setHeaderParameter(15053, int32_t(intensityClipLow));
        intensityChanged = true;
    }
    // Stored after all comparisons, which need the scan's old values, and before
    // limitRangeIntensity, so that the scan already holds the new limits when it applies them.
    clip.rangeLimitOn = rangeClipOn ? 1 : 0;
    clip.rangeMin = rangeClipNear;
    clip.rangeMax = rangeClipFar;
    clip.intensityLimitOn = intensityClipOn ? 1 : 0;
    clip.intensityMin = intensityClipLow;
    clip.intensityMax = intensityClipHigh;
    if (rangeChanged || intensityChanged)
        scanImage->limitRangeIntensity(rangeChanged ? 1 : 0, intensityChanged ? 1 : 0, 0);
    return rangeChanged || intensityChanged;
}

void twoDrawClass_c::applyOptions(bool force)
{
    if (getScrollParent()) {
        tell("Shouldn't be called on a child", 0);
        return;
    }
    if (!scanImage)
        return;
    // synchroniseClipping stands first so that it runs in either case; with force tested first, a
    // forced call would skip copying the limits to the scan.
    if (!synchroniseClipping() && !force)
        return;
    // The zoom as a whole number, so a scale of 0.25 passes 4. The overlay is rebuilt before the
    // resize that redraws with it.
    displayOverlay = buildMaskOverlay(static_cast<int>(1.0 / scale));
    if (intensity)
        resizeImage2(1.0);
    else
        resizeImage(1.0);
}

// ---- zoom control ----------------------------------------------------------------------------

QStringList twoDrawClass_c::zoomItems() const
{
    const QStringList powers = {"1", "2", "4", "8", "16", "32"};
    if (getScrollParent()) {
        QStringList items;
        long x = 1;
        // Doubles x until the enlarged region exceeds four million pixels, then lists the inverses
        // of the smaller powers. A 500 x 400 region stops at x = 8 (12.8 million), which gives
        // 0.25 and 0.5 before the whole steps. The region must have both sides above 0, as only a
        // growing area ends the loop.
        while (long(regionWidth * x) * long(regionHeight * x) <= 4000000L)
            x *= 2;
        while (x > 2) {
            x /= 2;
            items << zoomText(1.0 / double(x));
        }
        return items + powers;
    }
    if (isScanImage() || isPointGridImage())
        return powers;
    if (isPicture())
        return QStringList{"0.25", "0.5"} + powers;
    return {};
}

void twoDrawClass_c::setUpZoomControl()
{
    if (!frame)
        return;
    if (!getScrollParent() && !isScanImage() && !isPointGridImage() && isPicture())
        std::cout << "fillZoom Should now go to picture class" << std::endl;
    frame->setComboItems(zoomItems(), &zoomCallback, this, "Zoom image");
}

void twoDrawClass_c::zoomPicked(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Text that is not a number and a zero value are ignored, which also keeps both divisions
    // below from dividing by zero.
    if (!ok || value == 0 || scale == 0)
        return;
    // The factor is relative to the present scale: at zoom 2 the scale is 0.5, and picking 4 gives
    // 0.25 / 0.5 = 0.5, which leads to a scale of 0.25.
    resizeImage2((1.0 / value) / scale);
    repaintArea();
}

void twoDrawClass_c::showZoomLevel()
{
    // A scale of 0 is shown as zoom 1 to avoid the division.
    if (frame)
        frame->setTopIcon(zoomText(scale == 0 ? 1.0 : double(float(1.0 / scale))));
}

// ---- the image's answers ---------------------------------------------------------------------

void twoDrawClass_c::toggleImageKind()
{
    // The kind changes only when the other plane's function exists. It must be set before
    // refreshImage, because shownPixel and shownLevel read it. The window is activated even when
    // nothing was switched.
    if (imageKind == 0 && range) {
        imageKind = 1;
        setTitle(QString::fromUtf8(title) + " [range]");
        refreshImage();
    } else if (imageKind == 1 && intensity) {
        imageKind = 0;
        setTitle(QString::fromUtf8(title) + " [intensity]");
        refreshImage();
    }
    activateWindow();
}

void twoDrawClass_c::setOverlayPixel(int index, int bit)
{
    // A set bit means the pixel is clear of overlay; a cleared bit stores 64, which pixelColour
    // paints in the mask colour. The index is not checked and must lie within overlayData.
    overlayData[static_cast<std::size_t>(index)] = bit ? 0 : 64;
}

QRgb twoDrawClass_c::pixelColour(int, int overlayByte, unsigned value)
{
    // A nonzero overlay byte hides the pixel's value altogether; an unknown code is painted black.
    if (overlayByte != 0) {
        switch (overlayByte) {
        case 64: return maskColour.rgb();
        case 65: return selectColour.rgb();
        case 66: return markColour.rgb();
        case 67: return purpleColour.rgb();
        case 68: return aboveColour.rgb();
        case 69: return belowColour.rgb();
        case 70: return steelBlueColour.rgb();
        default: return qRgb(0, 0, 0);
        }
    }
    const unsigned v = value & 0xFFFF;
    // For point grids the intensity limits colour pixels here, ahead of the grey levels, so a
    // clipped pixel is not taken for plain black or white.
    if (pointGridImage) {
        if (intensityClipOn && (v < unsigned(intensityClipLow)))
            return belowColour.rgb();
        if (intensityClipOn && v > unsigned(intensityClipHigh))
            return aboveColour.rgb();
    }
    if (v < levelLow)
        return qRgb(0, 0, 0);
    if (v > levelHigh)
        return qRgb(255, 255, 255);
    // Linear grey between the levels: with 1000 to 3000, a value of 1500 gives 500 * 255 / 2000 =
    // 63. Equal levels give 0 instead of a division by zero. The product stays below 2^24 and
    // cannot overflow.
    const unsigned g = levelHigh > levelLow ? (v - levelLow) * 255u / (levelHigh - levelLow) : 0;
    return qRgb(int(g), int(g), int(g));
}

double twoDrawClass_c::getIntensity(int index)
{
    if (srcWidth <= 0)
        return 0;
    if (intensity)
        return intensity(index % srcWidth, index / srcWidth);
    return scroll_c::getIntensity(index);
}

int twoDrawClass_c::getTargetType()
{
    // The question climbs to the topmost window, so all its children use one target type; the two
    // setters below climb in the same way.
    return getScrollParent() ? parentWindow()->getTargetType() : targetTypeOfWindow;
}

void twoDrawClass_c::cycleTargetType()
{
    if (getScrollParent()) {
        parentWindow()->cycleTargetType();
        return;
    }
    // Steps through 0, 1, 2, 3 and back to 0.
    targetTypeOfWindow = (targetTypeOfWindow + 1) % 4;
}

void twoDrawClass_c::setTargetType(int type)
{
    if (getScrollParent()) {
        parentWindow()->setTargetType(type);
        return;
    }
    targetTypeOfWindow = type;
}

// ---- diagnostics -----------------------------------------------------------------------------

bool twoDrawClass_c::checkCentre(int x, int y)
{
    std::cout << "Centre " << x << "," << y << std::endl;
    Vector centre;
    // Compares the directions of a 5 x 5 block of points, seen from the scan frame's origin, with
    // that of the middle one. The verdict is only printed; the return value is true either way.
    const bool haveCentre = scanImage && scanImage->getPointD(x, y, centre);
    const double centreLength = std::sqrt(centre.x * centre.x + centre.y * centre.y + centre.z * centre.z);
    bool pass = true;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            Vector p;
            const bool have = scanImage && scanImage->getPointD(x + dx, y + dy, p);
            // Stays 0 when either point is absent or has no length, so gaps in the scan do not
            // make the test fail.
            double angle = 0;
            const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            if (have && haveCentre && length > 0 && centreLength > 0) {
                const double c = (p.x * centre.x + p.y * centre.y + p.z * centre.z) / (length * centreLength);
                // Rounding can push the cosine of nearly parallel vectors just past 1, for which
                // acos has no result.
                angle = std::acos(std::clamp(c, -1.0, 1.0));
            }
            if (angle > 0.6) pass = false;
            std::cout << " Pixel " << dx << " " << dy << " " << p.x << " " << p.y << " " << p.z << " angle " << angle
                      << std::endl;
        }
    std::cout << (pass ? " Pass " : " Fail ") << std::endl;
    return true;
}

// ---- labels ----------------------------------------------------------------------------------

int spreadLabels(std::vector<LabelRect>& labels, int imageWidth, int imageHeight)
{
    // Only the labels placed at the start take part (one moved below 0 is
    // still placed).
    std::vector<char> placed(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i)
        placed[i] = labels[i].x >= 0 && labels[i].y >= 0;
    int passes = 0;
    for (int pass = 0; pass < 100; ++pass) {
        ++passes;
        // Passes alternate between moving labels sideways and up or down, so labels that cannot
        // part along one axis get a chance on the other.
        const bool alongX = pass % 2 == 0;
        bool moved = false;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            LabelRect& a = labels[i];
            if (!placed[i])
                continue;
            for (std::size_t j = i + 1; j < labels.size(); ++j) {
                LabelRect& b = labels[j];
                if (!placed[j])
                    continue;
                // The comparisons are strict, so labels that merely touch do not overlap and are
                // left alone.
                const bool overlapX = a.x < b.x + b.w && b.x < a.x + a.w;
                const bool overlapY = a.y < b.y + b.h && b.y < a.y + a.h;
                if (!overlapX || !overlapY) continue;
                int& aStart = alongX ? a.x : a.y;
                int& bStart = alongX ? b.x : b.y;
                const int aSize = alongX ? a.w : a.h, bSize = alongX ? b.w : b.h;
                const bool aFirst = aStart <= bStart;
                int& first = aFirst ? aStart : bStart;
                int& second = aFirst ? bStart : aStart;
                const int overlap = first + (aFirst ? aSize : bSize) - second;
                // Each label moves half the overlap, rounded up so that an overlap of 1 is still
                // resolved. Labels at 0 with width 50 and at 30 with width 40 overlap by 20 and
                // move to -10 and 40; the clamp below then brings the first back to 0.
                const int shift = (overlap + 1) / 2;
                if (shift <= 0) continue;
                first -= shift;
                second += shift;
                moved = true;
            }
        }
        for (std::size_t i = 0; i < labels.size(); ++i) {
            LabelRect& r = labels[i];
            if (!placed[i])
                continue;
            // The inner max keeps the upper bound from falling below the lower one, which clamp
            // does not allow. A label wider than the image starts at 0.
            const int x = std::clamp(r.x, 0, std::max(0, imageWidth - r.w));
            const int y = std::clamp(r.y, 0, std::max(0, imageHeight - r.h));
            if (x != r.x || y != r.y) moved = true;
            r.x = x;
            r.y = y;
        }
        // A pass without any movement means the layout is settled; the limit of 100 ends crowded
        // cases in which pushing apart and clamping keep undoing each other. The returned count
        // includes the still pass, so labels that fit at once give 1.
        if (!moved) break;
    }
    return passes;
}

// ---- the scan's points and the 3D window -----------------------------------------------------

namespace {

Vector throughMatrix(const double m[16], const Vector& p)
{
    // The matrix is stored row by row with the translation in elements 3, 7 and 11; the last row
    // is not used.
    return Vector(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

Vector toWorld(void* node, const Vector& p)
{
    // Without a node the scan frame itself serves as the world, and toLocal follows the same rule
    // so that the two stay inverse.
    if (!node)
        return p;
    double m[16];
    static_cast<ImageNode*>(node)->getViewerTransform(m);
    return throughMatrix(m, p);
}

// The scan-frame point of a world point: the node's placement undone.
bool toLocal(void* node, const Vector& p, Vector& out)
{
    if (!node) {
        out = p;
        return true;
    }
    double m[16];
    static_cast<ImageNode*>(node)->getViewerTransform(m);
    const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    // The 3 x 3 part is inverted through its cofactors and determinant, not just transposed, so a
    // placement that includes scaling is undone too. With no rotation and a translation of (10, 0,
    // 0), world point (12, 1, 0) becomes (2, 1, 0).
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // A matrix that cannot be inverted gives false and leaves out untouched, so callers must test
    // the result before using the point.
    if (!std::isfinite(det) || std::fabs(det) < 1e-300)
        return false;
    const double x = p.x - m[3], y = p.y - m[7], z = p.z - m[11];
    out = Vector(((e * i - f * h) * x + (c * h - b * i) * y + (b * f - c * e) * z) / det,
                 ((f * g - d * i) * x + (a * i - c * g) * y + (c * d - a * f) * z) / det,
                 ((d * h - e * g) * x + (b * g - a * h) * y + (a * e - b * d) * z) / det);
    return true;
}

Vector unitOf(const Vector& v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector of length 0 yields the default Vector rather than a division by zero.
    return length > 0 ? Vector(v.x / length, v.y / length, v.z / length) : Vector();
}

Vector crossOf(const Vector& a, const Vector& b)
{
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

}  // namespace

Vector twoDrawClass_c::getLocalPoint(int index, bool& ok)
{
    ok = false;
    // The index is tested against the image before it is split into column and row, which also
    // keeps the division away from a zero width.
    if (!scanImage || srcWidth <= 0 || index < 0 || index >= srcWidth * srcHeight)
        return {};
    Vector p;
    ok = scanImage->getPointD(index % srcWidth, index / srcWidth, p);
    return ok ? p : Vector();
}

Vector twoDrawClass_c::getWorldPoint(int index, bool& ok)
{
    const Vector p = getLocalPoint(index, ok);
    // Only a point that was found is moved to the world; a failed lookup returns the default
    // Vector with ok false.
    return ok ? toWorld(ownerNode, p) : p;
}

Vector twoDrawClass_c::getScannerPosition(bool world) const
{
    // A scan without a pose uses the default Vector as its scanner position, still in the scan's
    // frame, and the node's placement is then applied to it like any other point.
    const Vector local = scanImage && scanImage->hasScannerPose() ? scanImage->getScannerPosition() : Vector();
    return world ? toWorld(ownerNode, local) : local;
}

void twoDrawClass_c::pointDoubleClicked(const QPoint& sourcePixel)
{
    if (!threeDWindow)
        return;
    bool ok = false;
    const Vector point = getWorldPoint(sourcePixel.y() * srcWidth + sourcePixel.x(), ok);
    if (!ok)
        return;
    auto* window = static_cast<threeDrawClass_c*>(threeDWindow);
    const Vector scanner = getScannerPosition(true);
    std::cout << "New point " << point.x << " " << point.y << " " << point.z << std::endl;
    // The eye goes 4 units behind the scanner on the line of sight, looking along d. With the
    // scanner at (0, 0, 2) and d = (1, 0, 0) the eye is at (-4, 0, 2), horizontal is (0, -1, 0)
    // and up comes out as (0, 0, 1).
    const Vector d = unitOf(Vector(point.x - scanner.x, point.y - scanner.y, point.z - scanner.z));
    const Vector horizontal = crossOf(d, Vector(0, 0, 1));
    std::cout << "hzDir " << horizontal.x << " " << horizontal.y << " " << horizontal.z << std::endl;
    const Vector up = unitOf(crossOf(horizontal, d));
    window->setEyePosition(scanner.x - 4 * d.x, scanner.y - 4 * d.y, scanner.z - 4 * d.z);
    window->setViewpoint(d, up);
    window->setViewCentre(point);
    window->repaint();
}

void twoDrawClass_c::hoverAt(int x, int y)
{
    if (!threeDWindow || !scanImage)
        return;
    int sx, sy;
    bool clamped;
    // The mouse position is in the shown image and has to be turned into a source pixel before it
    // can index the scan.
    get3Dpixel(x, y, sx, sy, clamped);
    bool ok = false;
    const Vector point = getWorldPoint(sy * srcWidth + sx, ok);
    auto* window = static_cast<threeDrawClass_c*>(threeDWindow);
    if (OglClass* gl = window->getOglClass())
        gl->showPickMarker(point, true);
    // isValidAt takes the row first, the reverse of getPointD. The measuring line needs both a
    // point and a valid pixel.
    if (ok && scanImage->isValidAt(sy, sx))
        window->drawMeasuringLine(getScannerPosition(true), point);
}

void twoDrawClass_c::optimiseContrast()
{
    if (imageInterface)
        imageInterface->autoContrast(0);
    // The 1st to 99th percentile of the region shown (a child window's own
    // part), pixels without a return left out, becomes black to white.
    const bool functions = intensity && srcWidth > 0 && srcHeight > 0;
    const bool grid = !functions && pointGridValues && srcWidth > 0 && srcHeight > 0;
    if (functions || grid) {
        // The offset is clamped into the image and the far edge cut at its border; a region size
        // of 0 stands for the whole image.
        const int x0 = std::clamp(childImageOffsetX, 0, srcWidth), y0 = std::clamp(childImageOffsetY, 0, srcHeight);
        const int x1 = std::min(srcWidth, x0 + (regionWidth > 0 ? regionWidth : srcWidth));
        const int y1 = std::min(srcHeight, y0 + (regionHeight > 0 ? regionHeight : srcHeight));
        const int stepX = std::max(1, (x1 - x0) / 512), stepY = std::max(1, (y1 - y0) / 512);
        // One counter for each possible 16-bit value, so the pixel value itself is the index.
        std::vector<uint64_t> counts(65536, 0);
        for (int y = y0; y < y1; y += stepY)
            for (int x = x0; x < x1; x += stepX) {
                const uint16_t v = functions ? shownPixel(this, nullptr, x, y)
                                             : pointGridValues[std::size_t(y) * std::size_t(srcWidth) + std::size_t(x)];
                if (v != 0)
                    ++counts[v];
            }
        // If no pixel was counted or the values are too uniform, high does not exceed low and the
        // present contrast is kept.
        const auto [low, high] = histogramWindow(counts, 0.01, 0.99);
        if (high > low) {
            if (functions) {
                // Only the levels of the plane being shown are replaced; the other plane keeps its
                // own. A point grid uses the single pair that pixelColour reads.
                const int kind = imageKind == 1 && range ? 1 : 0;
                functionLevels[kind][0] = uint16_t(low);
                functionLevels[kind][1] = uint16_t(high);
                resizeImage2(1.0);
            } else {
                levelLow = unsigned(low);
                levelHigh = unsigned(high);
                resizeImage(1.0);
            }
        }
    }
    repaintArea();
    if (auto* window = static_cast<threeDrawClass_c*>(threeDWindow))
        window->repaint();
}

void twoDrawClass_c::refreshAfterEdit()
{
    ImageInterface* image = imageInterface;
    WZCImage* scan = scanImage;
    XYZim* grid = pointGridImage;
    // Must come before the boxes are cleared: a grid for which the edit is refused keeps the
    // restrictions it has.
    if (secondSelection && grid && !scan) {
        // A point grid has no restriction that is not in force.
        showStatusMessage("This operation not valid for this Image/Model!");
        endModesOfFamily();
        return;
    }
    // The old boxes go first because the whole list is sent again below; otherwise each edit would
    // add the earlier boxes once more. An image that is neither scan nor grid is only cleared.
    if (scan)
        scan->clearPartialBoxes();
    else if (grid)
        grid->clearPartialBoxes();
    else if (image)
        image->clearPartialBoxes();
    for (Node<PartialBox_c>* node = partials.head; node; node = node->next) {
        const PartialBox_c* box = node->element;
        const int x1 = int(box->ix1 / scale), y1 = int(box->iy1 / scale);
        const int x2 = int(box->ix2 / scale), y2 = int(box->iy2 / scale);
        if (scan)
            scan->addPartialBox(x1, y1, x2, y2);
        else if (grid)
            grid->addPartialBox(x1, y1, x2, y2);
    }
    if (threeDWindow)
        static_cast<threeDrawClass_c*>(threeDWindow)->repaint();
}

void twoDrawClass_c::drawCrosses()
{
    if (!scanImage || !painter)
        return;
    // The scan's own targets are drawn as kind 0 and its reference targets as kind 1. Positions
    // are cut to whole pixels, so 10.9 is drawn at 10.
    for (const auto& [name, target] : scanImage->getTargets())
        drawCrossMark(QPoint(int(target.x), int(target.y)), false, 0, QString::fromStdString(name));
    for (const auto& [name, target] : scanImage->getReferenceTargets())
        drawCrossMark(QPoint(int(target.x), int(target.y)), false, 1, QString::fromStdString(name));
    drawResultCrosses();
}

// ---- annotations -----------------------------------------------------------------------------

namespace {
std::string lengthText(const Vector& from, const Vector& to)
{
    const Vector d = to - from;
    std::ostringstream text;
    // Fixed notation with three decimals: from (0, 0, 0) to (3, 4, 0) the text is "5.000".
    text.setf(std::ios::fixed);
    text.precision(3);
    text << std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return text.str();
}
}  // namespace

std::vector<ScanAnnotationMark> measuringLineMarks(const MeasuringLineDataT& line, const void* window)
{
    std::vector<ScanAnnotationMark> marks;
    // Only the first and last way points count; those between them get no mark. An empty list has
    // no head and gives no marks.
    const WayPoint* first = line.wayPoints.head ? line.wayPoints.head->element : nullptr;
    const WayPoint* last = line.wayPoints.tail ? line.wayPoints.tail->element : nullptr;
    if (!first || !window)
        return marks;
    const auto detail = [](const WayPoint& w) {
        AnnotationEnd end;
        end.point = w.point;
        return end.pointText();
    };
    const std::string name = "Active Measurement";
    // The window pointer serves only as an identity and is not followed. The two ends may lie in
    // different windows, and each window marks its own.
    const bool startHere = first->frame == window;
    // While a line has a single point, first and last are the same, and it is marked as the start
    // only.
    const bool endHere = last != first && last->frame == window;
    if (startHere)
        marks.push_back({QPoint(first->x, first->y), {}, false, false, 1, name + " start\n" + detail(*first)});
    if (endHere)
        marks.push_back({QPoint(last->x, last->y), {}, false, false, 1, name + " end\n" + detail(*last)});
    // A line can be drawn only with both pixels in this window; its label is the length between
    // the 3D points, not between the pixels.
    if (startHere && endHere)
        marks.push_back({QPoint(first->x, first->y), QPoint(last->x, last->y), true, false, 1,
                         lengthText(first->point, last->point)});
    return marks;
}

std::vector<ScanAnnotationMark> annotationMarksForScan(AnnotationStore& store, const std::string& scanName,
                                                       const ScanPointProjection& project)
{
    std::vector<ScanAnnotationMark> marks;
    // nextAnnotation takes no argument, so the store itself keeps the place; nothing inside this
    // loop may start another walk through the same store.
    for (Annotation* a = store.firstAnnotation(); a; a = store.nextAnnotation()) {
        if (!a->shown)
            continue;
        const auto withDetail = [a](std::string text, const AnnotationEnd& end) {
            // Coordinates are added for the active annotation only, which keeps the other labels
            // short.
            if (a->active)
                text += "\n" + end.pointText();
            return text;
        };
        if (a->type == AnnotationMeasurement) {
            // Each end belongs to the scan named in it. A measurement with both ends in this scan
            // gives three marks: start, end and the line with its length.
            const bool startHere = a->end1.scanName == scanName, endHere = a->end2.scanName == scanName;
            if (startHere)
                marks.push_back({QPoint(a->end1.scanColumn, a->end1.scanRow), {}, false, a->active, 0, withDetail(a->label + " start", a->end1)});
            if (endHere)
                marks.push_back({QPoint(a->end2.scanColumn, a->end2.scanRow), {}, false, a->active, 0, withDetail(a->label + " end", a->end2)});
            if (startHere && endHere) {
                marks.push_back({QPoint(a->end1.scanColumn, a->end1.scanRow),
                                 QPoint(a->end2.scanColumn, a->end2.scanRow), true, a->active, 0,
                                 lengthText(a->end1.point, a->end2.point)});
            }
        } else if (a->type == AnnotationTieIn) {
            bool verified = false;
            QPoint pixel;
            // A tie-in is placed by projecting its world point rather than by a stored pixel. The
            // order matters: an empty projection is tested before it is called, and findParent2D
            // fills verified before the mark's kind is chosen from it, 0 for verified and 1
            // otherwise.
            if (project && a->findParent2D(scanName, verified) && project(a->end1.point, pixel)) {
                std::string text = a->label;
                if (a->active)
                    text += " \n" + a->end1.pointText();
                marks.push_back({pixel, {}, false, a->active, verified ? 0 : 1, text});
            }
        } else if (a->type == AnnotationLabelled && a->end1.scanName == scanName) {
            marks.push_back({QPoint(a->end1.scanColumn, a->end1.scanRow), {}, false, a->active, 0, withDetail(a->category + ": " + a->label, a->end1)});
        }
    }
    return marks;
}

void twoDrawClass_c::drawDiamonds()
{
    if (!painter || !threeDWindow || !ownerNode)
        return;
    // Only a model window has annotations; none are made just to paint.
    auto* window = dynamic_cast<threeDrawMulti_c*>(static_cast<threeDrawClass_c*>(threeDWindow));
    if (!window || !window->hasAnnotationStore())
        return;
    AnnotationStore* store = window->getAnnotationStore();
    if (!store)
        return;
    WZCImage* scan = scanImage;
    void* node = ownerNode;
    // The way back from world to pixel: undo the node's placement, then let the scan find the
    // pixel. Any step that fails leaves the annotation without a mark. It holds plain pointers and
    // is used only during this call.
    const ScanPointProjection project = [scan, node](const Vector& world, QPoint& pixel) {
        Vector local;
        int column = 0, row = 0;
        if (!scan || !toLocal(node, world, local) || !scan->pointToPixel(local, column, row))
            return false;
        pixel = QPoint(column, row);
        return true;
    };
    std::vector<ScanAnnotationMark> marks =
        annotationMarksForScan(*store, static_cast<ImageNode*>(ownerNode)->getNameString(), project);
    if (measuringLine) {
        const std::vector<ScanAnnotationMark> line = measuringLineMarks(*measuringLine, this);
        marks.insert(marks.end(), line.begin(), line.end());
    }
    // The marks first, their labels after, spread so that none covers another.
    std::vector<LabelRect> labels;
    std::vector<const ScanAnnotationMark*> labelled;
    QFont font = painter->font();
    font.setPointSize(10);
    painter->setFont(font);
    for (const ScanAnnotationMark& mark : marks) {
        if (mark.line) {
            drawLineMark(mark.at, mark.to, mark.selected, mark.kind, false, QString());
        } else {
            drawDiamondMark(mark.at, mark.selected, mark.kind, QString());
        }
        int x, y;
        bool clamped;
        // A line's label sits at its middle: from (10, 20) to (30, 40) that is (20, 30).
        const QPoint from = mark.line ? (mark.at + mark.to) / 2 : mark.at;
        get2Dpixel(from.x(), from.y(), x, y, clamped);
        // A position that had to be clamped lies outside the shown image; its label is dropped
        // rather than piled up at the edge.
        if (clamped || mark.label.empty())
            continue;
        const QRect size = painter->fontMetrics().boundingRect(QRect(0, 0, 500, 500), Qt::AlignLeft | Qt::AlignTop,
                                                               QString::fromStdString(mark.label));
        // The label starts 15 pixels right of and below the mark so that it does not cover it.
        labels.push_back({x + 15, y + 15, size.width(), size.height()});
        // labels and labelled grow together and must keep the same order: spreadLabels changes
        // positions but does not reorder, so index i names the same mark in both. The pointers
        // stay valid because marks no longer grows.
        labelled.push_back(&mark);
    }
    spreadLabels(labels, imageWidth, imageHeight);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const ScanAnnotationMark& mark = *labelled[i];
        // A selected mark takes the selection colour whatever its kind; otherwise kind 1 has the
        // mask colour and the others the mark colour.
        painter->setPen(mark.selected ? selectColour : mark.kind == 1 ? maskColour
                                                                      : markColour);
        painter->drawText(QRect(labels[i].x, labels[i].y, labels[i].w, labels[i].h), Qt::AlignLeft | Qt::AlignTop,
                          QString::fromStdString(mark.label));
    }
}

// The seams declared here, in the list the start-up checks.
namespace {
// A static object, so the listing is made before main runs. The lambda asks for the hooks when it
// is called, and so sees those set by then.
const SeamListing listedSeam("twoDrawWindowHooks", [] { return twoDrawWindowHooks().members(); });
}  // namespace
