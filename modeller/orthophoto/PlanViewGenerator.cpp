#include "PlanViewGenerator.h"
#include "core/Seam.h"
#include "OrthophotoZBuffer.h"

#include "modeller/model/ImageNode.h"
#include "modeller/view2d/Picture.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "core/LUDecomposition.h"
#include "core/NativeFile.h"
#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/PlaneLineGeometry.h"
#include "core/ReplaceFile.h"
#include "scan/images/ImageInterface.h"

#include <MainWindowWidgets.h>
#include <MessageBox.h>

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>

QImage orthophotoImage;
std::vector<float> orthophotoZBuffer;

namespace {

PlanViewProgressStart progressStart = nullptr;
PlanViewProgressStep progressStep = nullptr;
PlanViewProgressText progressText = nullptr;
PlanViewProgressEnd progressEnd = nullptr;
PlanViewMessage messageCallback = nullptr;

int message(const std::string& text, int kind)
{
    return messageCallback != nullptr ? messageCallback(text.c_str(), kind) : planViewDefaultMessage(text.c_str(), kind);
}

// p' = m (p, 1) for a row-major 4 x 4 m.
Vector apply(const double* m, const Vector& p)
{
    return Vector(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

// The rotation part's transpose applied: plane frame back to world.
Vector applyTransposed(const double* m, const Vector& p)
{
    return Vector(m[0] * p.x + m[4] * p.y + m[8] * p.z, m[1] * p.x + m[5] * p.y + m[9] * p.z,
                  m[2] * p.x + m[6] * p.y + m[10] * p.z);
}

Vector toVector(const FloatVector& v) { return Vector(v.x, v.y, v.z); }

// The names are the user's in the suite's form and may hold any bytes:
// every look at a file goes through its bytes in this system's form, never
// through a QString (a byte that is not UTF-8 would name another file, and a
// backslash none).
bool orthophotoFileExists(const std::string& name) { return pathExists(name); }

QImage readImageFile(const std::string& name)
{
    QFile file;
    QImage image;
    if (openNativeFile(file, name, QIODevice::ReadOnly))
        image.load(&file, nullptr);
    return image;
}

}  // namespace

extern "C" {
PlanViewProgressStart setPlanViewProgressStartCallback(PlanViewProgressStart callback) { return progressStart = callback; }
PlanViewProgressStep setPlanViewProgressStepCallback(PlanViewProgressStep callback) { return progressStep = callback; }
PlanViewProgressText setPlanViewProgressTextCallback(PlanViewProgressText callback) { return progressText = callback; }
PlanViewProgressEnd setPlanViewProgressEndCallback(PlanViewProgressEnd callback) { return progressEnd = callback; }
PlanViewMessage setPlanViewMessageCallback(PlanViewMessage callback) { return messageCallback = callback; }
}

PlanViewProgressStep planViewProgressStepCallback() { return progressStep; }

int planViewDefaultMessage(const char* text, int kind)
{
    std::cout << text << kind << std::endl;
    return 1;
}

PlanViewWindowServices& planViewWindowServices()
{
    static PlanViewWindowServices services{
        [] { return activeThreeDrawWindow() != nullptr; },
        [](std::vector<ImageInterface*>& images, std::vector<twoDrawClass_c*>& windows,
           std::vector<RotVkNode*>& nodes) {
            threeDrawClass_c* window = activeThreeDrawWindow();
            return window != nullptr ? window->listScanImages(images, windows, nodes) : 0;
        },
        [](const std::string& pngName) {
            auto* picture = new (std::nothrow) Picture(getWorkspaceBackground(), "Picture", pngName);
            if (picture == nullptr)
                return false;
            picture->show();
            return true;
        }};
    return services;
}

PlanViewGenerator::PlanViewGenerator(const PlanViewParameters& p) : parameters(p)
{
    if (messageCallback == nullptr)
        messageCallback = planViewDefaultMessage;
}

PlanViewGenerator::~PlanViewGenerator()
{
    std::vector<float>().swap(orthophotoZBuffer);
}

void PlanViewGenerator::planeFrameRotation(const Vector& n, double out[16])
{
    Vector up(0, 0, 1);
    if (vectorLength(Vector(0, 0, 1) - n) < 0.1 || vectorLength(Vector(0, 0, -1) - n) < 0.1)
        up = Vector(0, 1, 0);
    const Vector r = unitVector(crossProduct(n, up));
    const Vector a = unitVector(crossProduct(up, r));
    axisAlignTransform(a, up, out);
}

void PlanViewGenerator::computePlaneFrame()
{
    planeFrameRotation(toVector(parameters.planeNormal), worldToPlane);
    minY = minZ = 1000000.0f;
    maxY = maxZ = -1000000.0f;
    for (const BoundaryPoint& v : parameters.planeOutline) {
        const Vector q = apply(worldToPlane, v.position);
        minY = std::min(minY, float(q.y));
        maxY = std::max(maxY, float(q.y));
        minZ = std::min(minZ, float(q.z));
        maxZ = std::max(maxZ, float(q.z));
    }
    // In single precision, as the dialog reads the pixel size: 0.1 gives 10.
    const double ppm = parameters.pixelSize > 0 ? double(std::trunc(1.0f / float(parameters.pixelSize))) : 0.0;
    pixelsPerMetre = ppm < 2147483647.0 ? int(ppm) : 0;
    if (parameters.planeOutline.empty() || pixelsPerMetre <= 0) {
        width = height = 0;
        return;
    }
    const double w = std::trunc(double(maxY - minY) * pixelsPerMetre);
    const double h = std::trunc(double(pixelsPerMetre) * (maxZ - minZ));
    width = w < 2147483647.0 ? int(w) : 0;
    height = h < 2147483647.0 ? int(h) : 0;
}

void PlanViewGenerator::writeOrthophotoLog()
{
    std::ofstream log(nativePath(logFileName), std::ios::app);
    if (!log || parameters.planeOutline.empty())
        return;
    const double x = apply(worldToPlane, parameters.planeOutline.back().position).x;
    const Vector origin = applyTransposed(worldToPlane, Vector(x, minY, minZ));
    const Vector across = applyTransposed(worldToPlane, Vector(x, maxY, minZ)) - origin;
    const Vector up = applyTransposed(worldToPlane, Vector(x, minY, maxZ)) - origin;
    log << lastTwoPathComponents(parameters.imageFileName) << "\n";
    for (const Vector& v : {origin, across, up})
        log << v.x << "," << v.y << "," << v.z << "\n";
}

void PlanViewGenerator::createBlankImage(int w, int h)
{
    orthophotoImage = QImage(w, h, QImage::Format_RGB32);
    if (!orthophotoImage.isNull())
        orthophotoImage.fill(orthophotoMissingPixel);
}

int PlanViewGenerator::prepareOutput()
{
    computePlaneFrame();
    // No pixel size, or an outline too small for one pixel: no image to make.
    if (width <= 0 || height <= 0)
        return 0;
    writeOrthophotoLog();
    PlanViewWindowServices& services = planViewWindowServices();
    if (!services.hasActiveWindow || !services.hasActiveWindow())
        return 0;
    zBufferName = replaceExtension(parameters.imageFileName, ".zBuffer");
    const std::string existingZBuffer = replaceExtension(parameters.existingFileName, ".zBuffer");
    const std::size_t count = std::size_t(width) * std::size_t(height);

    if (parameters.addToExisting) {
        if (!orthophotoFileExists(parameters.existingFileName) || !fileExists(existingZBuffer)) {
            message("Existing png and zBuffer files must exist for 'Add to existing' option to work", 4);
            return 0;
        }
        // The existing data are read before any output file is touched, so
        // an output of the same name still gives its old contents as input.
        try {
            if (orthophotoZBuffer.empty() && !readOrthophotoZBuffer(existingZBuffer, count, orthophotoZBuffer)) {
                orthophotoZBuffer.clear();
                message("Existing zBuffer file corrupt.", 4);
                return 0;
            }
        } catch (const std::bad_alloc&) {
            orthophotoZBuffer.clear();
            reportOutOfMemory();
            return 0;
        }
        if (orthophotoImage.isNull())
            orthophotoImage = readImageFile(parameters.existingFileName).convertToFormat(QImage::Format_RGB32);
    }

    if (orthophotoFileExists(parameters.imageFileName) &&
        message("A file with this name already exists.\nDo you wish to overwrite it?", 3) == 0)
        return 0;

    // Both files are written in full before either takes its name.
    pngOut = std::make_unique<ReplaceFile>(parameters.imageFileName);
    if (!pngOut->isOpen()) {
        pngOut.reset();
        message("Couldn't open " + nativePath(parameters.imageFileName), 4);
        return 0;
    }
    zBufferOut = std::make_unique<ReplaceFile>(zBufferName);
    if (!zBufferOut->isOpen()) {
        pngOut->discard();
        pngOut.reset();
        zBufferOut.reset();
        message("Couldn't open " + nativePath(zBufferName), 4);
        return 0;
    }

    try {
        const bool keepHeld = parameters.addToExisting && orthophotoImage.width() == width &&
                              orthophotoImage.height() == height && orthophotoZBuffer.size() == count;
        if (!keepHeld) {
            createBlankImage(width, height);
            orthophotoZBuffer.assign(count, orthophotoNoDepth);
        }
    } catch (const std::bad_alloc&) {
        orthophotoImage = QImage();
    }
    if (orthophotoImage.isNull() || orthophotoZBuffer.size() != count) {
        orthophotoImage = QImage();
        std::vector<float>().swap(orthophotoZBuffer);
        pngOut->discard();
        zBufferOut->discard();
        pngOut.reset();
        zBufferOut.reset();
        reportOutOfMemory();
        return 0;
    }

    if (parameters.useSelectedPartials)
        collectSelectedPartials();
    else
        calculatePartials();
    progressTotal = 0;
    for (const auto& w : windows)
        progressTotal += w->maxCol - w->minCol;
    return 1;
}

bool PlanViewGenerator::windowImage(ImagePartialInfo& window, ImageInterface*& image)
{
    image = nullptr;
    if (window.node == nullptr)
        return false;
    if (!parameters.useLoadedImages) {
        ColumnRanges ranges(1);
        ranges[0].firstColumn = window.minCol;
        ranges[0].endColumn = window.maxCol;
        window.node->loadImage(true, &ranges);
    }
    image = window.node->getImage();
    return image != nullptr;
}

int PlanViewGenerator::generate()
{
    intensityMin = 2147483647;
    intensityMax = 0;
    const bool unloadBetween = scanCount > 1 && !parameters.useLoadedImages;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (i > 0 && unloadBetween && windows[i - 1]->node != nullptr)
            windows[i - 1]->node->unloadImage();
        ImageInterface* image = nullptr;
        if (!windowImage(*windows[i], image))
            continue;
        intensityMin = std::min(intensityMin, int(image->intensityMin));
        intensityMax = std::max(intensityMax, int(image->intensityMax));
    }
    if (unloadBetween && !windows.empty() && windows.back()->node != nullptr)
        windows.back()->node->unloadImage();

    progressHandle = nullptr;
    if (progressStart != nullptr)
        progressStart("Processing images", progressTotal, 1, &progressHandle, 0);
    progressCount = 0;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (i > 0 && unloadBetween && windows[i - 1]->node != nullptr)
            windows[i - 1]->node->unloadImage();
        ImageInterface* image = nullptr;
        if (!windowImage(*windows[i], image))
            continue;
        if (progressText != nullptr)
            progressText(progressHandle, ("Processing " + windows[i]->node->getNameString()).c_str());
        paintWindowFrom(*image, *windows[i]);
    }
    if (unloadBetween && !windows.empty() && windows.back()->node != nullptr)
        windows.back()->node->unloadImage();
    if (progressEnd != nullptr)
        progressEnd(progressHandle);

    if (parameters.missingPixelFill > 0)
        fillMissingPixels(parameters.missingPixelFill);

    // Both files complete before either replaces what was there.
    bool saved = pngOut != nullptr && zBufferOut != nullptr;
    if (saved) {
        saved = orthophotoImage.convertToFormat(QImage::Format_RGB888).save(&pngOut->device(), "PNG", 50);
        if (saved) {
            writeOrthophotoZBuffer(zBufferOut->out(), orthophotoZBuffer);
            saved = zBufferOut->out().good();
        }
    }
    std::string failed;
    if (!saved)
        failed = parameters.imageFileName;
    else if (!zBufferOut->commit())
        failed = zBufferName;
    else if (!pngOut->commit())
        failed = parameters.imageFileName;
    if (pngOut != nullptr)
        pngOut->discard();
    if (zBufferOut != nullptr)
        zBufferOut->discard();
    pngOut.reset();
    zBufferOut.reset();
    if (!failed.empty()) {
        message("Couldn't open " + nativePath(failed), 4);
        return 0;
    }

    PlanViewWindowServices& services = planViewWindowServices();
    if (services.showResult && !services.showResult(parameters.imageFileName)) {
        reportOutOfMemory();
        return 0;
    }
    return 1;
}

// The seams declared here, in the list the start-up checks.
namespace {
const SeamListing listedSeam("planViewWindowServices", [] { return planViewWindowServices().members(); });
}  // namespace
