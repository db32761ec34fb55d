// Loading a scan node's scan: finding the file through the search path
// (following a file that moved, on the user's word), making the image of the
// file's kind, reading it, and bringing the node's targets, browser row and
// parent's load count in line; unloading it again, asking about changed
// targets first; the silent existence check and the size read from the header.

#include "ImageNode.h"
#include "ModelDocument.h"

#include "ModelServices.h"
#include "ModelTrace.h"

#include "core/PathFunctions.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/AcisNode.h"
#include "scan/images/WZCImage.h"
#include "scan/images/XYZImage.h"
#include "scan/formats/LargeBuffer.h"
#include "scan/masks/ImageMask.h"

#include <QCoreApplication>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <iostream>

unsigned char ignoreAllMissingFiles = 0;

void resetIgnoreAllMissingFiles()
{
    ignoreAllMissingFiles = 0;
    scanLoading::rememberedIgnoreAll = 0;
    forgetIgnoreAllMissingFiles();
}

namespace {
constexpr float scanReadParameter = 24.0f;
constexpr const char* notFoundTrace = "ImageNode::loadScan ==> could not build filename of Scan ! ";
constexpr const char* rejectedTrace = "ImageNode::loadScan ==> user rejected use of stub-less filename";

// The load guard: set back on every way out of a load.
struct LoadGuard {
    LoadGuard() { scanLoading::loadFree = 0; }
    ~LoadGuard() { scanLoading::loadFree = 1; }
    LoadGuard(const LoadGuard&) = delete;
    LoadGuard& operator=(const LoadGuard&) = delete;
};

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The text after the last "." ("" without one).
std::string extensionOf(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// The search for a scan reference: asking only while missing files are not
// all to be ignored.
std::string findScanFile(const std::string& key, bool ask)
{
    return findFileInSearchPath(enabledSearchDirectories(), key, ask && ignoreAllMissingFiles == 0);
}

}  // namespace

// The drawing stride of a point grid of width x height: 1 up to a million
// points, else the least n from 2 on that brings (height / n) x (width / n)
// to a million or fewer.
int xyzDrawStride(long long width, long long height)
{
    constexpr long long limit = 1000000;
    if (width * height <= limit) return 1;
    int n = 2;
    while ((height / n) * (width / n) > limit) ++n;
    return n;
}

// A scan loaded or shown may verify the tie-ins waiting for it.
static void verifyTieInsOfModel(RotVkNode* node)
{
    if (AnnotationStore* store = annotationStoreOfNode(node))
        store->verifyAllTieIns();
}

void renameScanStubs(RotVkNode* worldView, const std::string& oldPath, const std::string& newPath)
{
    if (worldView == nullptr || worldView->getLevel() != 0) return;
    const std::string oldStub = oldPath.substr(0, oldPath.find('\\'));
    const std::string newStub = newPath.substr(0, newPath.find('\\'));
    std::cout << "oldStubPart: " << oldStub << std::endl;
    std::cout << "newStubPart: " << newStub << std::endl;
    for (int i = 3; i < worldView->getChildCount(); ++i) {
        RotVkNode* viewpoint = worldView->getChildNode(i);
        for (int j = 0; viewpoint != nullptr && j < viewpoint->getChildCount(); ++j) {
            RotVkNode* scan = viewpoint->getChildNode(j);
            const std::string before = scan->getNameString();
            if (before.find(".wzc") == std::string::npos || before.find(oldStub) == std::string::npos) continue;
            const std::size_t slash = before.find('\\');
            const std::string after = newStub + (slash == std::string::npos ? std::string() : before.substr(slash));
            std::cout << "before: " << before << std::endl;
            std::cout << "after: " << after << std::endl;
            scan->renameNode(after.c_str());
        }
    }
}

// ---------------------------------------------------------------- the browser row

void ImageNode::markItemLoaded(bool loaded)
{
    if (browserItem == nullptr) return;
    setItemLoaded(browserItem, loaded);
}

// The row, the icons and the parent's count after a load: loaded or not.
void ImageNode::noteItemState(bool loaded)
{
    markItemLoaded(loaded);
    refreshIconsUpwards(!loaded);
    if (loaded) {
        if (RotVkNode* parent = getParentNode(); parent != nullptr) parent->noteImageLoaded();
    }
}

void ImageNode::applyDisplayDefaults()
{
    if (image == nullptr || !image->isScanImage()) return;
    int low = 20, high = 32768, nearLimit = 400, farLimit = 25000;
    bool maskShownOnView = false;
    if (GlobalVariables* options = currentOptions()) {
        low = options->defaultIntensityClippingLow;
        high = options->defaultIntensityClippingHigh;
        nearLimit = options->defaultRangeClippingNear;
        farLimit = options->defaultRangeClippingFar;
        maskShownOnView = options->isMaskOnViewWhenCreated(7);
    }
    image->setLimits(low, high, nearLimit, farLimit);
    if (ImageMask* mask = image->findImageMask(7); mask != nullptr && mask->isVisible() != maskShownOnView)
        mask->toggleVisible();
}

// ---------------------------------------------------------------- the full loader

int ImageNode::loadScan(const std::string& scanName, bool skip, const ColumnRanges* ranges, bool quiet)
{
    rvkTrace("ImageNode::loadScan ==> imageNodeName = ||", scanName, "||");
    if (!scanName.empty() && !skip) {
        if (image != nullptr) unloadImage();
        if (scanLoading::loadFree == 0) {
            // Another load runs (this request came from one of its dialogs).
            if (acisNode != nullptr && browserItem != nullptr) {
                markItemLoaded(false);
                refreshIconsUpwards(true);
            }
        } else {
            LoadGuard guard;
            const std::string ext = pathExtension(scanName);
            if (ext.empty()) return 0;
            const std::string key = toBackslashes(scanName);
            const std::string found = findScanFile(key, true);
            if (found.empty()) {
                rvkTrace(notFoundTrace);
                return 0;
            }
            if (found.find(key) == std::string::npos) {
                const std::string moved = lastTwoPathComponents(found);
                if (lowerCase(found).find(lowerCase(key)) != std::string::npos) {
                    // Only the spelling's case differs: follow it silently.
                    renameNode(moved.c_str());
                } else {
                    const int answer = modelMessage(
                        printfToBuffer("%s was not found.  Found %s instead.\nDo you wish to use this and update the "
                                       "model file?",
                                       key.c_str(), found.c_str()),
                        2);
                    if (answer != 1) {
                        rvkTrace(rejectedTrace);
                        return 0;
                    }
                    renameNode(moved.c_str());
                    addSearchPathForFoundFile(found);
                    // The annotations follow the scan to its new name.
                    if (AnnotationStore* store = annotationStoreOfNode(this))
                        store->renameScan(key, moved);
                    if (modelMessage("Do you wish to update the model for other similar changes?", 2) == 1)
                        renameScanStubs(getWorldView(), key, moved);
                    else
                        rvkTrace(rejectedTrace);
                }
            }
            lastReadStatus = 0;
            if (ext == "asc") {
                image = new XYZImage;
                lastReadStatus = image->readAsciiScanScaled(found, 1.0);
            } else if (ext == "points") {
                image = new XYZImage;
                lastReadStatus = image->readAsciiScan(found);
            } else if (ext == "XYZim") {
                auto* grid = new XYZImage;
                image = grid;
                int c0 = -1, c1 = -1, r0 = -1, r1 = -1;
                if (acisNode != nullptr && acisNode->getImageWindow(c0, c1, r0, r1) && c0 != -1)
                    lastReadStatus = grid->readXYZimWindow(found, c0, r0, c1, r1);
                else
                    lastReadStatus = readPointGrid(*grid, found);
            } else if (ext == "xyz") {
                image = new XYZImage;
                lastReadStatus = image->readSimpleScan(found, 0);
                scanPath = found;
                if (ModelDocument* document = getDocument()) document->setDrawStride(xyzDrawStride(image->getSizeX(), image->getSizeY()));
            } else if (ext == "wzc" || ext == "wzs") {
                auto* scan = new WZCImage;
                image = scan;
                if (ranges != nullptr && !ranges->empty()) {
                    ColumnRanges copy = *ranges;
                    lastReadStatus = scan->loadScanFile(found, copy, quiet, int(scanReadParameter));
                } else {
                    lastReadStatus = scan->loadFile(found, quiet ? 1 : 0, scanReadParameter);
                }
                scanPath = found;
                if (lastReadStatus == ScanReadError) {
                    discardImage();
                    return 0;
                }
                if (!quiet) applyDisplayDefaults();
            }
            if (!quiet) modelProgressStep(0, 1, false);
            if (image != nullptr && image->isPointGrid()) {
                if (!image->isOperationSuccessful()) {
                    discardImage();
                } else if (!quiet) {
                    if (ModelDocument* document = getDocument()) document->addPointGrid(image);
                }
                if (!quiet && acisNode != nullptr) {
                    if (image != nullptr) {
                        double start = 0, sweep = 0, inner = 0, band = 0;
                        if (auto* grid = dynamic_cast<XYZim*>(image)) grid->getAngularExtent(start, sweep, inner, band);
                        acisNode->setImageView(start, sweep, inner, band, 1);
                        noteItemState(true);
                    } else {
                        markItemLoaded(false);
                        refreshIconsUpwards(true);
                    }
                }
            } else if (image != nullptr && image->isScanImage()) {
                afterImageLoaded();
                if (lastReadStatus == ScanRead || lastReadStatus == ScanOperationSuccessful)
                    verifyTieInsOfModel(this);
                if (!quiet && browserItem != nullptr) {
                    const bool loaded = lastReadStatus == ScanRead || lastReadStatus == ScanOperationSuccessful;
                    if (loaded) {
                        noteItemState(true);
                    } else {
                        markItemLoaded(false);
                        refreshIconsUpwards(true);
                    }
                }
            }
            if (!quiet) modelProgressStep(0, 1, false);
        }
    }
    setBitMap();
    return image != nullptr ? 1 : 0;
}

// ---------------------------------------------------------------- the plain loader

int ImageNode::loadScan(const std::string& scanName, bool skip, const ColumnRanges* ranges)
{
    rvkTrace("ImageNode::loadScan ==> imageNodeName = ||", scanName, "||");
    if (scanName.empty() || skip) {
        if (acisNode != nullptr && browserItem != nullptr) {
            markItemLoaded(false);
            refreshIconsUpwards(true);
        }
        setBitMap();
        return 0;
    }
    if (scanLoading::loadFree == 0) {
        setBitMap();
        return 0;
    }
    {
        LoadGuard guard;
        const std::string ext = extensionOf(scanName);
        if (scanName.find('.') == std::string::npos) return 0;
        const std::string key = toBackslashes(scanName);
        const std::string found = findScanFile(key, true);
        if (found.empty()) {
            rvkTrace(notFoundTrace);
            return 0;
        }
        ImageInterface* read = nullptr;
        int status = 0;
        if (ext == "asc") {
            read = new XYZImage;
            status = read->readAsciiScanScaled(found, 1.0);
        } else if (ext == "XYZim") {
            auto* grid = new XYZImage;
            read = grid;
            int c0 = -1, c1 = -1, r0 = -1, r1 = -1;
            if (acisNode != nullptr && acisNode->getImageWindow(c0, c1, r0, r1) && c0 != -1)
                status = grid->readXYZimWindow(found, c0, r0, c1, r1);
            else
                status = readPointGrid(*grid, found);
        } else if (ext == "wzc") {
            auto* scan = new WZCImage;
            read = scan;
            // The node's load shows its own progress; the scan's is off for
            // this scan alone, never for the process's other reads.
            scan->setQuietProgress(true);
            if (ranges != nullptr && !ranges->empty()) {
                ColumnRanges copy = *ranges;
                status = scan->loadScanFile(found, copy, false, int(scanReadParameter));
            } else {
                status = scan->loadFile(found, 0, scanReadParameter);
            }
        }
        // A kind this loader does not read keeps the node as it was.
        if (read == nullptr) return 0;
        lastReadStatus = status;
        replaceImage(read);
        if (ext == "wzc") applyDisplayDefaults();
        if (image->isPointGrid()) {
            if (image->isOperationSuccessful()) {
                if (ModelDocument* document = getDocument()) document->addPointGrid(image);
            } else {
                replaceImage(nullptr);
            }
            if (acisNode != nullptr) {
                if (image != nullptr) {
                    double start = 0, sweep = 0, inner = 0, band = 0;
                    if (auto* grid = dynamic_cast<XYZim*>(image)) grid->getAngularExtent(start, sweep, inner, band);
                    acisNode->setImageView(start, sweep, inner, band, 1);
                    noteItemState(true);
                } else {
                    markItemLoaded(false);
                    refreshIconsUpwards(true);
                }
            }
        } else {
            afterImageLoaded();
            if (status == ScanRead || status == ScanOperationSuccessful)
                verifyTieInsOfModel(this);
            if (browserItem != nullptr) {
                if (status == ScanRead || status == ScanOperationSuccessful) {
                    noteItemState(true);
                } else {
                    markItemLoaded(false);
                    refreshIconsUpwards(true);
                }
            }
        }
    }
    setBitMap();
    return image != nullptr ? 1 : 0;
}

// The previous image may still be shown by the 2D window or a viewer: it is
// kept until they let go of it and freed at once when nothing shows it.
void ImageNode::replaceImage(ImageInterface* newImage)
{
    if (newImage == image) return;
    if (image != nullptr) {
        if (ModelDocument* document = getDocument()) document->removePointGrid(image);
        if (twoDWindow != nullptr || bubbleViewer != nullptr || panoramaViewer != nullptr)
            retiredImages.push_back(image);
        else
            delete image;
    }
    image = newImage;
}

void ImageNode::discardImage()
{
    if (image == nullptr) return;
    if (ModelDocument* document = getDocument()) document->removePointGrid(image);
    delete image;
    image = nullptr;
    freeRetiredImages();
}

void ImageNode::freeRetiredImages()
{
    if (twoDWindow != nullptr || bubbleViewer != nullptr || panoramaViewer != nullptr) return;
    for (ImageInterface* old : retiredImages) delete old;
    retiredImages.clear();
}

// ---------------------------------------------------------------- loading on request

int ImageNode::loadImage(void* columnRanges) { return loadImage(false, static_cast<const ColumnRanges*>(columnRanges)); }

int ImageNode::loadImage(bool quiet, const ColumnRanges* ranges)
{
    rvkTrace("ImageNode::loadImage");
    if (image != nullptr) applyDisplayDefaults();
    const bool withRanges = ranges != nullptr && !ranges->empty();
    if (!withRanges && image != nullptr) return 1;
    ignoreAllMissingFiles = scanLoading::rememberedIgnoreAll;
    if (!quiet) {
        modelProgressStart(("Loading " + getNameString()).c_str(), 2, false);
        modelProgressStep(1, 0, true);
    }
    ColumnRanges copy;
    if (withRanges) copy = *ranges;
    loadScan(getNameString(), false, withRanges ? &copy : nullptr, quiet);
    targetsChanged = 0;
    resetIgnoreAllMissingFiles();
    repaintWindow();
    if (!quiet) modelProgressEnd();
    return image != nullptr ? 1 : 0;
}

int ImageNode::loadImage2()
{
    if (pendingColumnRanges.empty()) return 0;
    rvkTrace("ImageNode::loadImage2");
    ignoreAllMissingFiles = scanLoading::rememberedIgnoreAll;
    const ColumnRanges copy = pendingColumnRanges;
    loadScan(getNameString(), false, &copy);
    resetIgnoreAllMissingFiles();
    pendingColumnRanges.clear();
    return image != nullptr ? 1 : 0;
}

void ImageNode::addPendingColumnRange(int first, int last, bool whole, bool wrapped, int width)
{
    if (whole) {
        pendingColumnRanges.push_back(LoadBox{0, width, 0});
    } else if (wrapped) {
        pendingColumnRanges.push_back(LoadBox{0, last, 0});
        pendingColumnRanges.push_back(LoadBox{first, width, 0});
    } else {
        pendingColumnRanges.push_back(LoadBox{first, last, 0});
    }
}

// ---------------------------------------------------------------- unloading

namespace {

// The scan library keeps the large mappings of unloaded scans for the next
// load (a load after a load then reuses pages instead of faulting in fresh
// ones). They stay resident until the system needs them, so they go back
// once the program is idle again: a step that unloads and loads scans in
// turn still reuses them, and the step's last unload leaves nothing kept.
void releaseKeptLoadMemorySoon()
{
    static std::atomic<bool> posted{false};
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        largeReleaseKept();
        return;
    }
    if (posted.exchange(true)) return;
    QTimer::singleShot(0, application, [] {
        posted = false;
        largeReleaseKept();
    });
}

}  // namespace

int ImageNode::unloadImage()
{
    if (targetsChanged && browserItem != nullptr && getItemKind(browserItem) == 102) {
        const int answer =
            modelMessage("Targets in this scan have changed. Do you want to save the changes before unloading?", 2);
        if (answer == 1 && scanHeaderWriter() != nullptr) {
            QuietScanWrites quiet(this);
            scanHeaderWriter()(this, false);
        }
    }
    targetsChanged = 0;
    const bool hadImage = image != nullptr;
    deleteViewers();
    discardImage();
#ifdef __GLIBC__
    // The scan's arrays and what its steps made are mostly pieces below the
    // allocator's mapping threshold: freed, they stay in the process's heap
    // (tens of megabytes a scan) until it is trimmed.
    if (hadImage) malloc_trim(0);
#endif
    if (hadImage) releaseKeptLoadMemorySoon();
    if (browserItem != nullptr) markItemLoaded(false);
    if (RotVkNode* parent = getParentNode(); parent != nullptr && hadImage) parent->noteImageUnloaded();
    setBitMap();
    repaintWindow();
    return 1;
}

// ---------------------------------------------------------------- checks without loading

bool ImageNode::fileExistsInPath(const std::string& scanName) const
{
    if (scanName.empty() || scanName.find('.') == std::string::npos) return true;
    // A bare file name (as a saved model keeps its scan nodes) is its own key.
    const std::string key = lastTwoPathComponents(toBackslashes(scanName));
    const std::string found = findScanFile(key.empty() ? toBackslashes(scanName) : key, false);
    if (!found.empty()) return true;
    rvkTrace("ImageNode::fileExistsInPath ==> could not build filename of Scan ! ");
    return false;
}

bool ImageNode::scanFileExists() const { return fileExistsInPath(getNameString()); }

void ImageNode::getScanSize(int& width, int& height)
{
    width = height = -1;
    const std::string nodeName = getNameString();
    if (nodeName.find('.') == std::string::npos) return;
    const std::string ext = extensionOf(nodeName);
    if (ext == "asc" || ext == "XYZim") return;
    if (ext == "wzc" && image == nullptr) {
        const std::string found = findScanFile(toBackslashes(nodeName), true);
        if (found.empty()) return;
        WZCImage header;
        header.setQuietProgress(true);
        if (header.loadFile(found, 1, scanReadParameter) == ScanRead) {
            width = header.getSizeX();
            height = header.getSizeY();
        }
        return;
    }
    if (image != nullptr) {
        width = image->getSizeX();
        height = image->getSizeY();
    }
}
