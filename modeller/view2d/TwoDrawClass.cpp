#include "TwoDrawClass.h"

#include "Options2DPopUp.h"

#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"

#include "scan/ImageInterface.h"
#include "scan/ImageMask.h"
#include "scan/WZCImage.h"
#include "scan/XYZim.h"

#include <QCloseEvent>
#include <QRegularExpression>
#include <QComboBox>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <sstream>

twoDrawClass_c* activeTwoDrawWindow = nullptr;

namespace {

TwoDrawMessageFunction messageFunction = &showMessage;

void tell(const char* text, int kind)
{
    if (messageFunction)
        messageFunction(text, kind);
}

// Default stream formatting of a zoom value ("0.25", "1", "16").
QString zoomText(double value)
{
    std::ostringstream out;
    out << value;
    return QString::fromStdString(out.str());
}

void zoomCallback(void* window, const QString& text) { static_cast<twoDrawClass_c*>(window)->zoomPicked(text); }

}  // namespace

void setTwoDrawMessageFunction(TwoDrawMessageFunction f) { messageFunction = f; }

void deactivateActiveTwoDrawWindow()
{
    if (activeTwoDrawWindow)
        activeTwoDrawWindow->deActivateButton();
    activeTwoDrawWindow = nullptr;
}

twoDrawClass_c::twoDrawClass_c(QWidget* parent, const char* name, twoDrawClass_c* scrollParentWindow)
    : scroll_c(nullptr, scrollParentWindow)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    initialiseFromGlobals();
    frame = new BackingFrame(parent, 0, 0, 0);
    QWidget::setParent(frame->contentsArea());
    move(0, 0);
    resize(frame->contentsWidth(), frame->contentsHeight());
    frame->setFocusProxy(this);
    frame->setParent(static_cast<ParentFunctions*>(this));
    frame->resizeEnabled = true;
    if (parent)
        frame->show();
    show();
    targetTypeOfWindow = targetType;
    imageKind = 3;
}

twoDrawClass_c::~twoDrawClass_c()
{
    if (frame)
        frame->hide();
    if (activeTwoDrawWindow == this) {
        deActivateButton();
        activeTwoDrawWindow = nullptr;
    }
    if (frame) {
        // The frame holds this window: take it out first, so that deleting
        // the frame does not delete it a second time.
        BackingFrame* holder = frame;
        frame = nullptr;
        holder->nullParent();
        QWidget::setParent(nullptr);
        delete holder;
    }
}

// ---- images ---------------------------------------------------------------------------

void twoDrawClass_c::attachImage(const void* planes, const void* mask, int width, int height)
{
    intensity = nullptr;
    range = nullptr;
    pointGridValues = static_cast<const uint16_t*>(planes);
    pointGridMask.clear();
    const auto* imageMask = static_cast<const ImageMask*>(mask);
    const std::size_t words = (static_cast<std::size_t>(std::max(0, width)) * std::max(0, height) + 31) / 32;
    // A mask of another size than the image is left out rather than read past.
    if (imageMask && imageMask->getWidth() == width && imageMask->getHeight() == height &&
        static_cast<std::size_t>(imageMask->getWordCount()) >= words) {
        const uint32_t* bits = const_cast<ImageMask*>(imageMask)->getWords();
        pointGridMask.assign(bits, bits + words);
    }
    if (pointGridValues && width > 0 && height > 0) {
        scroll_c::attachImage(pointGridValues, pointGridMask.empty() ? nullptr : pointGridMask.data(), width, height);
    } else {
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
    if (imageKind != 1)
        imageKind = 0;
    srcWidth = width;
    srcHeight = height;
    findFunctionLevels();
    if (intensity && width > 0 && height > 0)
        scroll_c::attachImage(&shownPixel, &shownLevel, this, nullptr, width, height, 0, 0, 0, 0, false);
}

uint16_t twoDrawClass_c::shownPixel(void* window, void*, int x, int y)
{
    auto* self = static_cast<twoDrawClass_c*>(window);
    const PixelFunction& f = self->imageKind == 1 && self->range ? self->range : self->intensity;
    return f ? f(x, y) : 0;
}

uint16_t twoDrawClass_c::shownLevel(void* window, int which)
{
    auto* self = static_cast<twoDrawClass_c*>(window);
    const int kind = self->imageKind == 1 && self->range ? 1 : 0;
    return self->functionLevels[kind][which ? 1 : 0];
}

void twoDrawClass_c::findFunctionLevels()
{
    // The display window of each plane from a sample grid of at most
    // 512 x 512 pixels: mean - 2 and + 3 deviations within the values seen.
    for (int kind = 0; kind < 2; ++kind) {
        const PixelFunction& f = kind == 0 ? intensity : range;
        functionLevels[kind][0] = 0;
        functionLevels[kind][1] = 1;
        if (!f || srcWidth <= 0 || srcHeight <= 0)
            continue;
        const int stepX = std::max(1, srcWidth / 512), stepY = std::max(1, srcHeight / 512);
        double sum = 0, squares = 0;
        long n = 0;
        unsigned low = 65535, high = 0;
        for (int y = 0; y < srcHeight; y += stepY)
            for (int x = 0; x < srcWidth; x += stepX) {
                const unsigned v = f(x, y);
                low = std::min(low, v);
                high = std::max(high, v);
                sum += v;
                squares += double(v) * v;
                ++n;
            }
        if (n >= 2) {
            const double mean = sum / n;
            const double variance = (squares - sum * sum / n) / (n - 1);
            const double deviation = variance > 0 ? std::sqrt(variance) : 0;
            low = std::max(low, static_cast<unsigned>(std::max(0.0, std::floor(mean - 2 * deviation))));
            high = std::min(high, static_cast<unsigned>(std::max(0.0, std::floor(mean + 3 * deviation))));
        }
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
        findFunctionLevels();
        resizeImage2(1.0);
    } else if (pointGridValues && srcWidth > 0 && srcHeight > 0) {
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
    const QString base = text.section(QRegularExpression("[\\\\/]"), -1);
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
    if (activeTwoDrawWindow && activeTwoDrawWindow != this)
        activeTwoDrawWindow->deActivateButton();
    activeTwoDrawWindow = this;
    activateButton();
}

void twoDrawClass_c::activateView()
{
    if (activeTwoDrawWindow && activeTwoDrawWindow != this)
        activeTwoDrawWindow->deActivateButton();
    activeTwoDrawWindow = this;
    if (frame && frame->parentWidget()) {
        const QRect visible = workspaceVisibleArea(frame->parentWidget());
        if (frame->x() > visible.right() || frame->y() > visible.bottom())
            moveIntoWorkspaceView(frame);
    }
    activateButton();
}

void twoDrawClass_c::activateButton()
{
    if (frame)
        frame->activateButton();
}

void twoDrawClass_c::deActivateButton()
{
    if (frame)
        frame->deActivateButton();
}

void twoDrawClass_c::dismiss()
{
    if (getScrollParent()) {
        twoDrawClass_c* parent = parentWindow();
        if (parent->boxChild == this)
            parent->boxChild = nullptr;
        deleteLater();
        return;
    }
    // The owner may delete this window in its handler.
    const QPointer<QWidget> self(this);
    closing = true;
    if (auto handler = closeHandler)
        handler();
    if (self)
        closing = false;
}

void twoDrawClass_c::closeEvent(QCloseEvent* event)
{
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
    if (options2DPromptBox(this, name, frame ? frame->getBorderColour() : 0) != 0 || !popUp)
        return;
    std::string text = information;
    if (imageInterface)
        text = imageInterface->getHeaderText() + (information.empty() ? "" : "\n" + information);
    showScanInformation(text.empty() ? "Sorry No Info Available" : text);
}

bool twoDrawClass_c::synchroniseClipping()
{
    if (!scanImage)
        return false;
    ClipOptions& clip = *scanImage;
    bool rangeChanged = false, intensityChanged = false;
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
    if (!synchroniseClipping() && !force)
        return;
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
    if (!ok || value == 0 || scale == 0)
        return;
    resizeImage2((1.0 / value) / scale);
    repaintArea();
}

void twoDrawClass_c::showZoomLevel()
{
    if (frame)
        frame->setTopIcon(zoomText(scale == 0 ? 1.0 : double(float(1.0 / scale))));
}

// ---- the image's answers ---------------------------------------------------------------------

void twoDrawClass_c::toggleImageKind()
{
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
    overlayData[static_cast<std::size_t>(index)] = bit ? 0 : 64;
}

QRgb twoDrawClass_c::pixelColour(int, int overlayByte, unsigned value)
{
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
    return getScrollParent() ? parentWindow()->getTargetType() : targetTypeOfWindow;
}

void twoDrawClass_c::cycleTargetType()
{
    if (getScrollParent()) {
        parentWindow()->cycleTargetType();
        return;
    }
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
