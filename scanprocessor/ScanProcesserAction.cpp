/*
 * Runs one task on one scan. The extension of thirdPartySourcePath picks the route: a foreign
 * format is converted by the reader to a simple-scan grid in the temp folder, from which images
 * are made, while other scans are processed through the WZCImage passed in. Outcomes travel in
 * per-thread flags, so the source path has to be set on the thread that calls run. For a foreign
 * scan the XYZ task must run before the image task, which looks for the grid under the same temp
 * path. Bubble images, and pictures from grids, come from hooks that may be empty.
 */
#include "ScanProcesserAction.h"

#include "GuiThreadCall.h"
#include "LimitReport.h"
#include "ProcessorLog.h"
#include "ProcessorTempFolder.h"
#include "ReaderErrorBox.h"
#include "core/Seam.h"
#include "ScanProcesser.h"
#include "ScanWorldTransforms.h"

#include "core/NativePath.h"
#include "core/PathFunctions.h"
#include "core/ReplaceFile.h"
#include "scan/images/WZCImage.h"
#include "scan/masks/ImageMask.h"
#include "scanexchange/ProcessingHooks.h"
#include "scanexchange/PyxRead.h"
#include "scanexchange/ReaderLauncher.h"
#include "scanexchange/SimpleScanXLCore.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

// These four are per thread, so scans converted side by side do not mix their results or source
// paths. The code here only ever sets the flags to true; they add up over the tasks run on a
// thread until someone resets them.
thread_local bool scanModified = false;
thread_local bool transformApplied = false;
thread_local bool conversionErrors = false;
thread_local std::string thirdPartySourcePath;
// The two colour switches are shared by all threads, hence atomic.
std::atomic<bool> extractColourWanted = true;
std::atomic<bool> colourBubbleCorrectionWanted = false;

ImageGenerationHooks& imageGenerationHooks()
{
    // A function-local static is built on first use, so hooks can be installed or listed during
    // static initialisation without depending on the order of the source files.
    static ImageGenerationHooks hooks;
    return hooks;
}

namespace {
const SeamListing listedImageGenerationHooks("imageGenerationHooks", [] {
    // The hooks are looked at when the lambda is called, not when it is registered, so one
    // installed later is still reported as present.
    const ImageGenerationHooks& hooks = imageGenerationHooks();
    return SeamMembers{{"imagesFromXyz", static_cast<bool>(hooks.imagesFromXyz)},
                       {"bubbleFromScan", static_cast<bool>(hooks.bubbleFromScan)},
                       {"enhancedBubble", static_cast<bool>(hooks.enhancedBubble)}};
});
}  // namespace

namespace {

// The position is the task's type code: 2 is "Limit Range", 12 is "Read Scan Options". The texts
// double as lookup keys for findTaskByName, for example in applyScannerModelDefaults, so rewording
// one breaks the callers that use it.
const char* const taskNames[] = {
    "Mask Mixed Pixel",
    "Limit Points Density",
    "Limit Range",
    "Limit Intensity",
    "Generate Bubble Image",
    "Generate Overhead",
    "Generate PNG Image",
    "Generate PTX Image",
    "Update using ini file",
    "Apply External Transform",
    "Generate Target File",
    "Make a seed file for generation",
    "Read Scan Options",
    "Generate Registration File",
    "Reset Scan Headers: clear transforms and delete targets",
    "Generate XYZ File",
    "Generate Images",
    "Extract Colour (If Available)",
    "Additional Options",
};

std::string lowerCopy(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void status(const std::string& text) { processorlog::setProcessingStatus(text); }

void logError(const std::string& text)
{
    // Unlike a plain logLine, this also marks the thread's conversion as having errors. Places
    // that use logLine directly report something that does not count as a failure by itself.
    processorlog::logLine(text.c_str());
    conversionErrors = true;
}

// A plain function, so that its address can be handed to the bubble hook as the progress callback.
void stepHook() { processorlog::stepProcessingProgress(); }

}  // namespace

ScanProcesserAction::ScanProcesserAction(ScanProcesser* owner) : owner_(owner) {}

ScanProcesserAction::~ScanProcesserAction() = default;

std::string ScanProcesserAction::nameOfType(int32_t type)
{
    // The bounds follow the 19 entries of taskNames and have to grow with them. A code outside
    // gives a placeholder text, not an empty name.
    if (type < 0 || type > 18)
        return "ScanProcesserAction::getName() Not Implemented";
    return taskNames[type];
}

std::string ScanProcesserAction::getName() const { return nameOfType(type_); }

bool ScanProcesserAction::getBoolParameter(const std::string& key) const
{
    auto it = boolParameters.find(key);
    // A missing key reads as false.
    return it != boolParameters.end() && it->second;
}

bool ScanProcesserAction::getDoubleParameter(const std::string& key, double& value) const
{
    // When the key is missing, value keeps what the caller put in it, so the caller has to preset
    // a default.
    auto it = doubleParameters.find(key);
    if (it != doubleParameters.end())
        value = it->second;
    return true;
}

namespace {
template <typename Map, typename Value>
bool replaceExisting(Map& map, const std::string& key, const Value& value)
{
    // Changes existing entries and adds none: the set of parameters a task has stays fixed, and a
    // misspelt key comes back as false.
    auto it = map.find(key);
    if (it == map.end())
        return false;
    it->second = value;
    return true;
}
}  // namespace

bool ScanProcesserAction::setBoolParameter(const std::string& key, bool value)
{
    return replaceExisting(boolParameters, key, value);
}

bool ScanProcesserAction::setIntParameter(const std::string& key, int32_t value)
{
    return replaceExisting(intParameters, key, value);
}

bool ScanProcesserAction::setDoubleParameter(const std::string& key, double value)
{
    return replaceExisting(doubleParameters, key, value);
}

bool ScanProcesserAction::setStringParameter(const std::string& key, const StringParameter& value)
{
    return replaceExisting(stringParameters, key, value);
}

void ScanProcesserAction::findLimitParameters(int32_t* minRange, int32_t* maxRange, int32_t* minIntensity,
                                              int32_t* maxIntensity) const
{
    // The outputs are left alone wherever no owner, task or key supplies a value, so callers fill
    // in their defaults first. If several tasks of one type exist, the last one wins. Whether a
    // task is ticked in the window plays no part.
    if (!owner_)
        return;
    for (const auto& task : owner_->getTasks()) {
        if (!task)
            continue;
        const std::map<std::string, int32_t> ints = task->getIntParameters();
        auto copy = [&](const char* key, int32_t* out) {
            if (!out)
                return;
            auto it = ints.find(key);
            if (it != ints.end())
                *out = it->second;
        };
        if (task->getType() == LimitRangeTask) {
            copy("minRange", minRange);
            copy("maxRange", maxRange);
        } else if (task->getType() == LimitIntensityTask) {
            copy("minIntensity", minIntensity);
            copy("maxIntensity", maxIntensity);
        }
    }
}

bool isForeignExtension(const std::string& e)
{
    // Expects the extension in lower case and without a dot; run lowers it before asking.
    return e == "ptx" || e == "ptz" || e == "fls" || e == "3dd" || e == "rxp" || e == "e57";
}

bool ScanProcesserAction::run(WZCImage& scan, std::string outputBasePath)
{
    // Uses the folder last stored in the task. The overload below takes it as an argument and
    // writes no member, which lets one task serve several threads.
    return run(scan, std::move(outputBasePath), baseFolder_);
}

bool ScanProcesserAction::run(WZCImage& scan, std::string outputBasePath, const std::string& scanBaseFolder) const
{
    // The route depends on the thread's source path, not on the scan passed in; on the foreign
    // route that scan is not used at all.
    const std::string extension = lowerCopy(pathExtension(thirdPartySourcePath));
    status("");
    if (isForeignExtension(extension))
        runForeign(outputBasePath);
    else
        runNative(scan, outputBasePath, scanBaseFolder);
    // This is the thread's running flag, not the result of this task alone. If an earlier task on
    // the thread set it and nobody reset it, a task that changed nothing also returns true.
    return scanModified;
}

bool ScanProcesserAction::actsOn(bool foreignScan) const
{
    // The types runForeign and runNative act on.
    if (foreignScan)
        return type_ == GenerateXyzFileTask || type_ == GenerateImagesTask;
    // The ptx, target and image tasks belong here because they write files, although they leave
    // scanModified alone. A new case in runNative needs an entry here too.
    switch (type_) {
    case MaskMixedPixelTask:
    case LimitRangeTask:
    case LimitIntensityTask:
    case GeneratePtxImageTask:
    case ApplyExternalTransformTask:
    case GenerateTargetFileTask:
    case ResetScanHeadersTask:
    case GenerateImagesTask:
        return true;
    default:
        return false;
    }
}

void ScanProcesserAction::runForeign(std::string outputBasePath) const
{
    if (type_ == GenerateXyzFileTask) {
        outputBasePath += ".xyz";
        // Only the file name of the output is used, so a base ending in "s1" puts the grid at
        // s1.xyz in the temp folder. generateForeignImages builds the same path to find it again.
        const std::string grid = processorTempPath(pathFileName(outputBasePath));
        const int code = convertThirdPartyScan(thirdPartySourcePath, grid, extractColourWanted);
        // Codes 0 and 6 are not logged as errors, but the code still goes to showReaderError
        // below.
        if (code != 0 && code != 6)
            logError(readerFailureLogLine("Conversion of", code, thirdPartySourcePath, lastReaderFailure()));
        // What the reader took as it could goes on the run's final label.
        for (const std::string& warning : lastReaderWarnings())
            limitWarnings().push_back("Warning: " + warning);
        // No box appears when the reader was asked to stop, since the user then already knows why
        // it ended.
        if (!readerStopRequested())
            showReaderError(code, owner_ ? owner_->dialogParent() : nullptr, thirdPartySourcePath,
                            lastReaderFailure());
    } else if (type_ == GenerateImagesTask) {
        generateForeignImages(outputBasePath);
    }
}

void ScanProcesserAction::generateForeignImages(const std::string& base) const
{
    // These limits hold where findLimitParameters finds no limit task to replace them.
    int32_t minRange = 300, maxRange = 209712, minIntensity = 50, maxIntensity = 32767;
    const bool createPng = getBoolParameter("Create Png");
    const bool createBubble = getBoolParameter("Create Bubble");
    const std::string extended = base + ".xyz";
    if (!createPng && !createBubble)
        return;
    if (!imageGenerationHooks().imagesFromXyz) {
        logError("Images from simple-scan grids are not available in this build; " + nativePath(thirdPartySourcePath) +
                 " is not converted");
        return;
    }
    // The grid is read from the temp folder, while the images are named after the output path in
    // extended.
    const std::string grid = processorTempPath(pathFileName(extended));
    findLimitParameters(&minRange, &maxRange, &minIntensity, &maxIntensity);
    const int kinds = createBubble ? 6 : 0;

    auto opens = [](const std::string& path) {
        SimpleScanXLCore core;
        return core.openXyzFile(path, true, true);
    };
    bool lastFailed = false;
    // The reader's result is either one grid under the plain name or numbered parts. The plain
    // name is tried first, and parts are looked for only when it does not open.
    if (opens(grid)) {
        lastFailed = !generateImagesFromXyz(grid, extended, kinds, createPng, 5.0f, 2, minRange, maxRange,
                                            minIntensity, maxIntensity);
    } else {
        for (int part = 1; part < 5000; ++part) {
            const std::string partGrid = indexedFileName(grid, part);
            // The first part that does not open ends the search, so parts have to be numbered from
            // 1 without gaps.
            if (!opens(partGrid))
                break;
            const bool done = generateImagesFromXyz(partGrid, indexedFileName(extended, part), kinds, createPng, 5.0f,
                                                    2, minRange, maxRange, minIntensity, maxIntensity);
            // Holds the result of the latest part alone. A failure in part 1 stops the loop and
            // leads to the message below. If part 2 of 3 fails and part 3 succeeds, the conversion
            // is marked as having errors but no message appears.
            lastFailed = !done;
            if (!done && part == 1)
                break;
            if (!done)
                conversionErrors = true;
        }
    }
    if (lastFailed) {
        logError("Images of " + nativePath(thirdPartySourcePath) + " could not be generated");
        // Qt widgets may be used only on the GUI thread, while conversions can run on others.
        // Per-thread variables such as thirdPartySourcePath must not be read inside such a lambda,
        // as the GUI thread has its own copies.
        runOnGuiThread([] {
            QMessageBox::information(nullptr, "Extraction Failed",
                                     "Unable to extract data to the %TEMP% directory.\nPlease ensure there is at "
                                     "least 3GB free space in %TEMP%.\n%TEMP% can point to a different drive by "
                                     "changing the system environment variable and restarting the program.",
                                     QMessageBox::Ok);
        });
    }
}

bool ScanProcesserAction::generateImagesFromXyz(const std::string& gridPath, const std::string& outputPath,
                                                int bubbleKinds, bool createPictures, float rejectionAngle,
                                                int maxNeighbours, int minRange, int maxRange, int minIntensity,
                                                int maxIntensity) const
{
    const auto& generator = imageGenerationHooks().imagesFromXyz;
    if (!generator) {
        // Logged without setting conversionErrors; the caller turns the false result into an
        // error.
        processorlog::logLine("Images from simple-scan grids are not available in this build");
        return false;
    }
    ImageGenerationHooks::XyzRequest request;
    request.gridPath = gridPath;
    request.outputPath = outputPath;
    // Taken from the thread's variable, so this method has to run on the thread that converts the
    // scan.
    request.sourceScan = thirdPartySourcePath;
    request.bubbleKinds = bubbleKinds;
    request.createPictures = createPictures;
    request.rejectionAngle = rejectionAngle;
    request.maxNeighbours = maxNeighbours;
    request.minRange = minRange;
    request.maxRange = maxRange;
    request.minIntensity = minIntensity;
    request.maxIntensity = maxIntensity;
    // A failed request returns before the clean-up, so the photograph stays beside the grid.
    if (!generator(request))
        return false;
    // The colour photograph the reader left beside the grid goes once the
    // grid is converted, whatever the case of its extension.
    if (extractColourWanted) {
        std::remove(nativePath(replaceExtension(gridPath, ".jpg")).c_str());
        std::remove(nativePath(replaceExtension(gridPath, ".JPG")).c_str());
    }
    return true;
}

void ScanProcesserAction::runNative(WZCImage& scan, const std::string& base, const std::string& scanBaseFolder) const
{
    switch (type_) {
    case MaskMixedPixelTask: {
        auto it = intParameters.find("maxNeighbours");
        const int maxNeighbours = it != intParameters.end() ? it->second : 0;
        // Preset because getDoubleParameter leaves the variable untouched when the key is missing.
        double angle = 0.0;
        getDoubleParameter("rejectionAngle", angle);
        status("Mask Mixed Pixel ... ");
        scan.mixedPixelMask(float(angle), maxNeighbours, false, 0, 0, 0, 0, true);
        status("");
        scanModified = true;
        break;
    }
    case LimitRangeTask:
    case LimitIntensityTask: {
        const bool range = type_ == LimitRangeTask;
        auto value = [&](const char* key) {
            auto it = intParameters.find(key);
            // A missing limit is taken as 0, not as the defaults used for foreign images.
            return it != intParameters.end() ? it->second : 0;
        };
        // The limits go into the scan's ClipOptions before the call, because limitRangeIntensity
        // is told only which of the two kinds to apply: (1, 0, 1) for range, (0, 1, 1) for
        // intensity.
        if (range) {
            scan.ClipOptions::rangeMin = value("minRange");
            scan.ClipOptions::rangeMax = value("maxRange");
        } else {
            scan.ClipOptions::intensityMin = value("minIntensity");
            scan.ClipOptions::intensityMax = value("maxIntensity");
        }
        status(range ? "Limiting Range ... " : "Limiting Intensity ... ");
        scan.limitRangeIntensity(range ? 1 : 0, range ? 0 : 1, 1);
        // The points are counted from the masks after the limiting pass, so this has to stay
        // behind it.
        if (range)
            reportLimit(thirdPartySourcePath, "Range", scan.ClipOptions::rangeMin, scan.ClipOptions::rangeMax,
                        countLimitedPoints(scan, TooNearMask, TooFarMask));
        else
            reportLimit(thirdPartySourcePath, "Intensity", scan.ClipOptions::intensityMin,
                        scan.ClipOptions::intensityMax, countLimitedPoints(scan, TooLowMask, TooHighMask));
        status("");
        scanModified = true;
        break;
    }
    case GeneratePtxImageTask: {
        auto it = intParameters.find("subSample");
        // Falls back to 1, unlike the other int parameters here, which fall back to 0.
        const int subSample = it != intParameters.end() ? it->second : 1;
        status("Writing ptx ...");
        const Vector o = scan.getScannerOrientation(), p = scan.getScannerPosition();
        const double orientation[3] = {o.x, o.y, o.z}, position[3] = {p.x, p.y, p.z};
        const std::array<double, 16> pose = scannerPoseMatrix(orientation, position);
        // The target list is written whether or not the ptx file can be opened afterwards; its own
        // failure is logged by the function.
        writeTargetListFile(scan, base + "_Targets.asc");
        ReplaceFile ptx(base + ".ptx", true);
        if (!ptx.isOpen()) {
            logError("Could not write " + nativePath(base + ".ptx") + ": " + ptx.errorText());
        } else {
            scan.writePtxFile(ptx.out(), pose.data(), subSample);
            // Opening and committing are checked separately, as a file that opened can still fail
            // to reach its final name.
            if (!ptx.commit())
                logError("Could not write " + nativePath(base + ".ptx") + ": " + ptx.errorText());
        }
        status("");
        break;
    }
    case ApplyExternalTransformTask:
        applyExternalTransform(scan, scanBaseFolder);
        break;
    case GenerateTargetFileTask:
        status("Writing targets ...");
        writeTargetListFile(scan, base + "_Targets.asc");
        status("");
        break;
    case ResetScanHeadersTask:
        // Clears the header entry, the targets and the scanner pose in memory. Nothing is saved
        // here; scanModified tells the caller that the scan has changed.
        scan.setHeaderParameter(15901, int32_t(0));
        scan.getTargets().clear();
        scan.clearScannerPose();
        scanModified = true;
        break;
    case GenerateImagesTask:
        generateNativeImages(scan, base);
        break;
    default:
        break;
    }
}

void ScanProcesserAction::applyExternalTransform(WZCImage& scan, const std::string& scanBaseFolder) const
{
    const std::string imageName = scan.getName();
    std::string folder = scanBaseFolder;
    // An empty folder gets no separator, so the path stays relative to the image name. A folder
    // "D:\job" becomes "D:\job\" before the image's own directory and transforms.txt are added.
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    const std::string path = folder + pathDirectory(imageName) + "transforms.txt";
    ScanWorldTransformMap transforms;
    // A missing file or entry is logged without marking a conversion error, and the scan keeps the
    // pose it had.
    if (!readScanWorldTransforms(path, transforms)) {
        processorlog::logLine(("Transforms file " + nativePath(path) + " missing or corrupt").c_str());
        return;
    }
    // The lookup uses the bare file name, so the entries of transforms.txt must be keyed without a
    // directory.
    auto it = transforms.find(pathFileName(imageName));
    if (it == transforms.end()) {
        processorlog::logLine(("Transform for " + nativePath(imageName) + " missing from " + nativePath(path)).c_str());
        return;
    }
    // An axis of (0, 0, 1) with an angle of 1.5 becomes the vector (0, 0, 1.5). scannerPoseMatrix
    // reads its orientation argument in this same form, with the length as the angle in radians.
    const ScanWorldTransform& t = it->second;
    // An angle of 0 is no rotation: the rotation vector is the axis times the
    // angle in every case, never the bare axis.
    const Vector orientation(t.axis[0] * t.angle, t.axis[1] * t.angle, t.axis[2] * t.angle);
    const Vector position(t.translation[0], t.translation[1], t.translation[2]);
    scan.setScannerPose(position, orientation, true);
    // Sets its own flag and leaves scanModified as it was, so run does not report an applied
    // transform as a modification.
    transformApplied = true;
}

void ScanProcesserAction::generateNativeImages(WZCImage& scan, const std::string& base) const
{
    const bool createPng = getBoolParameter("Create Png");
    const bool createBubble = getBoolParameter("Create Bubble");
    ImageGenerationHooks& hooks = imageGenerationHooks();
    // Fetched here and captured by value, so the lambdas for the GUI thread do not need this
    // object.
    QWidget* parent = owner_ ? owner_->dialogParent() : nullptr;
    if (createBubble) {
        const std::string bubble = base + ".int";
        status("Generating Image...");
        processorlog::resetProcessingProgress(scan.getSizeX());
        // The clip mask is rebuilt before the scan goes to the bubble hook, so the hook sees the
        // new one. If either mask is absent, the step is skipped.
        ImageMask* mixed = scan.getImageMask(4, false);
        ImageMask* clip = scan.getImageMask(7, false);
        if (mixed && clip)
            rebuildClipMask(*mixed, *clip);
        // An absent hook is logged but is not an error; an absent enhancedBubble hook is passed
        // over in silence.
        if (!hooks.bubbleFromScan) {
            processorlog::logLine("Bubble images of converted scans are not available in this build");
        } else if (!hooks.bubbleFromScan(scan, bubble, &stepHook, colourBubbleCorrectionWanted)) {
            logError("Could not create " + nativePath(bubble));
            runOnGuiThread([parent] {
                QMessageBox::critical(parent, "Create INT file Error",
                                      "The program did not have enough addressable memory to complete the creation "
                                      "of the INT file",
                                      QMessageBox::Ok);
            });
        }
        // A base of "D:\out\s1" gives "D:\out\Enhanced_Bubbles\s1.int", next to the plain bubble
        // "D:\out\s1.int".
        const std::string enhanced = pathDirectory(bubble) + "Enhanced_Bubbles\\" + pathFileName(bubble);
        if (hooks.enhancedBubble) {
            // Starts at 0, and a failure counts only if the hook has set it to 1. A scan without a
            // photograph therefore causes no error.
            uint8_t photoFound = 0;
            if (!hooks.enhancedBubble(scan, enhanced, 3, photoFound, colourBubbleCorrectionWanted) &&
                photoFound == 1) {
                logError("Could not create " + nativePath(enhanced));
                runOnGuiThread([parent] {
                    QMessageBox::critical(parent, "Create Enhanced INT file Error",
                                          "The program did not have enough addressable memory to complete the "
                                          "creation of the Enhanced INT file",
                                          QMessageBox::Ok);
                });
            }
        }
        status("");
    }
    if (createPng) {
        status("Writing PNG ...");
        const int written = scan.saveIntensityPng(base + ".png");
        if (written != ScanOperationSuccessful)
            logError("Could not write " + nativePath(base + ".png"));
        status("");
    }
}

// Builds a row-major 4x4 matrix from a rotation vector and a position. The vector's length is the
// angle in radians and its direction the axis. With o = (0, 0, pi/2) and p = (1, 2, 3) the rows
// come out, up to rounding, as 0 -1 0 1, then 1 0 0 2, then 0 0 1 3, then 0 0 0 1.
std::array<double, 16> scannerPoseMatrix(const double o[3], const double p[3])
{
    std::array<double, 16> m{};
    const double angle = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
    double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Below this angle the identity set above is kept, which avoids dividing by a length of zero.
    if (angle >= 1e-9) {
        const double x = o[0] / angle, y = o[1] / angle, z = o[2] / angle;
        const double c = std::cos(angle), s = std::sin(angle), C = 1 - c;
        const double r[9] = {c + x * x * C, x * y * C - z * s, x * z * C + y * s,
                             y * x * C + z * s, c + y * y * C, y * z * C - x * s,
                             z * x * C - y * s, z * y * C + x * s, c + z * z * C};
        // Rounding can carry an entry slightly past 1 or -1, which is no valid rotation entry, so
        // it is pulled back.
        for (int i = 0; i < 9; ++i)
            R[i] = std::clamp(r[i], -1.0, 1.0);
    }
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            m[size_t(row * 4 + col)] = R[row * 3 + col];
        m[size_t(row * 4 + 3)] = p[row];
    }
    m[15] = 1.0;
    return m;
}

std::string targetListText(WZCImage& scan)
{
    std::ostringstream text;
    // Coordinates use the stream's default of six significant digits, so 1234.5678 is written as
    // 1234.57. A scan without targets gives an empty text, and writeTargetListFile then still
    // writes the file.
    for (const auto& [name, target] : scan.getTargets())
        text << name << ' ' << target.position.x << ' ' << target.position.y << ' ' << target.position.z << "\r\n";
    return text.str();
}

bool writeTargetListFile(WZCImage& scan, const std::string& path)
{
    ReplaceFile file(path, true);
    if (file.isOpen()) {
        file.out() << targetListText(scan);
        // True is returned only after a successful commit. Failing to open and failing to commit
        // both fall through to the one error line below, which also sets conversionErrors for
        // callers that ignore the result.
        if (file.commit())
            return true;
    }
    logError("Could not write " + nativePath(path) + ": " + file.errorText());
    return false;
}

// Widens the set pixels of M by two in each direction and stores the result in C, first along rows
// and then along columns. Away from the borders, a single set pixel at row 10, column 10 yields
// the 5 by 5 block of rows and columns 8 to 12. C needs at least the size of M, whose width and
// height drive both passes.
void rebuildClipMask(const ImageMask& M, ImageMask& C)
{
    // The row pass only clears pixels, so it has to start from a fully set mask. An image less
    // than 8 pixels wide has none cleared by that pass.
    C.setAll(1);
    const int W = M.getWidth(), H = M.getHeight();
    for (int r = 0; r < H; ++r) {
        // Starting from 0 for each row treats the pixels left of the image as unset and keeps the
        // previous row's bits out.
        unsigned window = 0;
        // The last centre cleared is W - 8: for a width of 20, c runs to 14 and the centres from 0
        // to 12, so columns 13 to 19 stay set after this pass.
        for (int c = 0; c <= W - 6; ++c) {
            // Holds the last five pixels, columns c - 4 to c, with the newest in the lowest bit.
            // Zero means none is set, so the middle one, c - 2, can be cleared.
            window = ((window << 1) | unsigned(M.testPixel(r, c))) & 0x1Fu;
            if (window == 0 && c >= 2)
                C.clearPixel(r, c - 2);
        }
    }
    for (int c = 2; c <= W - 4; ++c) {
        unsigned window = 0;
        for (int r = 0; r <= H - 6; ++r) {
            // This pass reads and writes C in place. That works because writes trail two rows
            // behind the read, and the window already holds the old values of the rows
            // overwritten.
            window = ((window << 1) | unsigned(C.testPixel(r, c))) & 0x1Fu;
            if (r >= 2) {
                // Both outcomes are written here, as a pixel cleared by the row pass has to be set
                // again when one within two rows of it is set. Rows from H - 7 on, and columns
                // outside 2 to W - 4, keep the result of the row pass.
                if (window == 0)
                    C.clearPixel(r - 2, c);
                else
                    C.setPixel(r - 2, c);
            }
        }
    }
}
