// Items opened on their own from the File menu: scans, point grids, point
// files, pictures and plans, each in a holder of the command object's
// stand-alone list with the windows that show it.

#include "PyxCommandObject.h"
#include "PyxInterface.h"
#include "VxWorkSpace.h"

#include <GlobalVariables.h>
#include <MessageBox.h>
#include <ProgressMeter.h>
#include <RunLog.h>

#include <modeller/bubble/BubbleViewer.h>
#include "scan/bubbles/BubbleFromScan.h"
#include <modeller/shell/BackingFrame.h>
#include <modeller/model/ImageNode.h>
#include <modeller/options/LengthUnitsPopUp.h>
#include <modeller/plans/DXFSingle.h>
#include <modeller/shell/ComponentsBrowser.h>
#include <modeller/model/RotVkNode.h>
#include <modeller/solids/AcisNode.h>
#include <modeller/tools3d/PipeListImport.h>
#include <modeller/tools3d/SurveyImport.h>
#include <modeller/view2d/Picture.h>
#include <modeller/view2d/TwoDrawClass.h>
#include <modeller/view3d/OglClass.h>
#include <modeller/view3d/SingleScanWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ThreeDrawFrame.h>

#include <core/NativePath.h>

#include <QScrollBar>

#include <filesystem>
#include <memory>

namespace {

// A new item holder; null (the user told) when there is no memory for one.
std::unique_ptr<ContainerS> newHolder()
{
    std::unique_ptr<ContainerS> holder(new (std::nothrow) ContainerS);
    if (!holder)
        reportOutOfMemory();
    return holder;
}

std::string fileNamePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The progress display of one loader: started through the command hooks
// (when set), advanced and ended only by the loader that started it.
class LoaderProgress {
public:
    LoaderProgress(const std::string& title, int steps)
    {
        const CommandProgress& progress = commandProgress();
        if (progress.start)
            owned = progress.start(title, steps, false) == 0;
    }
    ~LoaderProgress() { end(); }
    void step()
    {
        if (owned && commandProgress().update)
            commandProgress().update(1, 5, false);
    }
    void end()
    {
        if (owned && commandProgress().end)
            commandProgress().end();
        owned = false;
    }

private:
    bool owned = false;
};

struct ScrollPosition {
    int x = 0, y = 0, visibleHeight = 0;
};

ScrollPosition scrollPosition(PyxInterface* mainWindow)
{
    ScrollPosition at;
    VxWorkSpace* workspace = mainWindow ? mainWindow->getWorkspace() : nullptr;
    if (workspace) {
        int visibleWidth = 0, contentsWidth = 0, contentsHeight = 0;
        workspace->getViewGeometry(at.x, at.y, visibleWidth, at.visibleHeight, contentsWidth, contentsHeight);
    }
    return at;
}

QWidget* workspaceBackground(PyxInterface* mainWindow)
{
    VxWorkSpace* workspace = mainWindow ? mainWindow->getWorkspace() : nullptr;
    return workspace ? workspace->background() : nullptr;
}

// The holder's row on the components browser's "Scans" page.
void addToScansPage(PyxInterface* mainWindow, ContainerS* holder)
{
    ComponentsBrowser* browser = mainWindow ? mainWindow->getBrowser() : nullptr;
    if (!browser)
        return;
    browser->getStandalonesPage();
    holder->setListView(browser->getStandalonesListView());
    holder->setParentEntry(nullptr);
    holder->idItem();
}

// The single-scan window of a stand-alone item: the views that draw it (the
// bubble view's model overlay) go while it still exists.
class StandaloneScanWindow final : public threeDrawSingle_c {
public:
    explicit StandaloneScanWindow(ContainerS* holder) : holder(holder) {}
    ~StandaloneScanWindow() override { holder->dropViews(); }

private:
    ContainerS* holder;
};

// A single-scan 3D window on the workspace for the holder; null when it
// cannot be made.
threeDrawSingle_c* makeSingleScanWindow(PyxInterface* mainWindow, ContainerS* holder, GlobalVariables* options)
{
    auto window = std::make_unique<StandaloneScanWindow>(holder);
    if (options)
        window->setHistoryLevel(options->defaultHistorySize);
    threeDrawSingle_c* single = window.get();
    single->setFileName(holder->getFileName());
    single->setHolderName(holder->getFileName());
    single->setHolder(holder);
    int width = 640, height = 480;
    if (options)
        singleScanWindowSize(options->DefaultWindowSizeX, options->DefaultWindowSizeY, width, height);
    else
        singleScanWindowSize(width, height, width, height);
    auto* frame = new ThreeDrawFrame(workspaceBackground(mainWindow), std::move(window), holder->getFileName(),
                                     width, height);
    if (!frame->getFrame() || !frame->getOglClass()) {
        delete frame;
        return nullptr;
    }
    holder->threeDWindow = frame;
    holder->threeDWindowMade = true;
    return single;
}

void placeFrame(ContainerS* holder, int x, int y)
{
    auto* frame = qobject_cast<QWidget*>(holder->threeDWindow.data());
    if (auto* threeD = dynamic_cast<ThreeDrawFrame*>(frame); threeD && threeD->getFrame())
        threeD->getFrame()->move(x, y);
}

// The window's first undo state, its options shown afresh and no changes
// yet; then it is shown.
void finishSingleWindow(threeDrawSingle_c* window)
{
    window->resetHistory();
    window->setModified(false);
    window->updateTitle();
    window->repaint();
}

std::int64_t lastWriteTime(const std::string& name)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(nativePath(name), error);
    return error ? 0 : static_cast<std::int64_t>(time.time_since_epoch().count());
}

}  // namespace

int standaloneWindowY(int contentsY, bool hasView, int viewHeight, int visibleHeight)
{
    if (!hasView)
        return contentsY;
    int height = viewHeight;
    if (height > visibleHeight)
        height = std::max(visibleHeight - 400, 0);
    return contentsY + 30 + height;
}

void PyxCommandObject::keepStandalone(ContainerS* holder)
{
    standalone.addTail(holder);
    // Closing the item's 3D window closes the item.
    if (QWidget* window = holder->threeDWindow.data()) {
        QObject::connect(window, &QObject::destroyed, [this, holder] {
            holder->threeDWindow = nullptr;
            if (standalone.removeElement(holder))
                delete holder;
        });
    }
}

ContainerS* PyxCommandObject::readInScan(const std::string& name)
{
    std::unique_ptr<ContainerS> holder = newHolder();
    if (!holder)
        return nullptr;
    holder->entryKind = 106;
    LoaderProgress progress("Loading " + fileNamePart(name), 5);
    const ScrollPosition at = scrollPosition(mainWindow);

    WZCImage* image = holder->image.get();
    // The display defaults of a newly opened scan, judged as it loads; the
    // lines the bubble view walks first keep the samples judging inflated.
    const int status = image->loadFileAndLimit(name, false, 24, options_->defaultIntensityClippingLow,
                                               options_->defaultIntensityClippingHigh,
                                               options_->defaultRangeClippingNear, options_->defaultRangeClippingFar,
                                               bubbleFirstWalkStep);
    if (status != ScanRead && status != ScanOperationSuccessful)
        return nullptr;
    if (ImageMask* mask = image->findImageMask(7); mask && mask->isVisible() != options_->isMaskOnViewWhenCreated(7))
        mask->toggleVisible();

    // A raw scan is kept under the name of its converted form.
    std::string shownName = name;
    if (const std::size_t raw = shownName.rfind(".wzs"); raw != std::string::npos)
        shownName = shownName.substr(0, raw) + ".wzc";
    holder->setFileName(shownName);
    progress.step();

    const bool hasView = image->hasRange() || image->hasIntensity();
    BubbleViewer* viewer = nullptr;
    int viewHeight = 0;
    if (hasView) {
        viewer = new BubbleViewer(workspaceBackground(mainWindow), nullptr, image, shownName, false, nullptr, nullptr);
        if (!viewer->getView()) {
            delete viewer;
            return nullptr;
        }
        holder->scanViewer = viewer;
        double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        viewer->setWorldTransform(identity);
        viewer->placeWindow(at.x, at.y, options_->Default2DWindowSizeX, options_->Default2DWindowSizeY,
                            options_->Default2DWindowZoom);
        viewer->showViewer();
        ContainerS* owner = holder.get();
        viewer->setCloseHandler([owner, viewer] {
            if (owner->scanViewer == viewer) {
                owner->scanViewer = nullptr;
                delete viewer;
            }
        });
        // The clipping stored with the scan, in one pass over its images.
        const bool rangeStored = image->findParameter(15050) && image->findParameter(15051);
        const bool intensityStored = image->findParameter(15052) && image->findParameter(15053);
        if (rangeStored || intensityStored)
            viewer->applyClipping(rangeStored, image->getHeaderInt(15050, 0), image->getHeaderInt(15051, 0),
                                  intensityStored, image->getHeaderInt(15052, 0), image->getHeaderInt(15053, 0));
        const std::string caption = shownName + (image->hasIntensity() ? " [intensity]" : " [range]");
        if (BackingFrame* frame = viewer->getFrame()) {
            frame->setTitle(QString::fromLocal8Bit(caption.c_str()));
            frame->setWindowTitle(frame->title());
        }
        holder->viewMade = true;
        viewHeight = viewer->getFrame() ? viewer->getFrame()->height() : 0;
    }
    progress.step();

    threeDrawSingle_c* window = makeSingleScanWindow(mainWindow, holder.get(), options_.get());
    if (!window)
        return nullptr;
    // The scan's node stands at the scanner's pose, as a model places it.
    showScanInSingleWindow(window, 0, image);
    runLog << "WZC converted version: " << image->ConvertedWith << std::endl;
    if (viewer) {
        // The model overlay draws this scan's own window (the active one now),
        // never the window of another item.
        viewer->getView()->toggleModelOverlay();
        viewer->setPickCallback([window](const Vector& point) { window->zoomToPoint(point); });
        viewer->activate();
        viewer->showViewer();
    }
    placeFrame(holder.get(), at.x, standaloneWindowY(at.y, hasView, viewHeight, at.visibleHeight));
    progress.step();
    holder->lastWriteTime = lastWriteTime(name);
    finishSingleWindow(window);
    addToScansPage(mainWindow, holder.get());
    progress.end();
    ContainerS* kept = holder.release();
    keepStandalone(kept);
    return kept;
}

ContainerS* PyxCommandObject::readInXYZim(const std::string& name)
{
    std::unique_ptr<ContainerS> holder = newHolder();
    if (!holder)
        return nullptr;
    holder->entryKind = 106;
    holder->setFileName(name);
    LoaderProgress progress("Loading " + fileNamePart(name), 5);
    const ScrollPosition at = scrollPosition(mainWindow);
    XYZImage& grid = holder->grid;
    const int status = name.find(".XYZim") != std::string::npos ? readPointGrid(grid, name)
                                                                : grid.readSimpleScan(name, 0);
    if (status != 0)
        return nullptr;
    progress.step();

    twoDrawClass_c* twoD = nullptr;
    if (grid.hasIntensityData() || grid.hasRangeData()) {
        twoD = new twoDrawClass_c(workspaceBackground(mainWindow));
        holder->imageWindow = twoD;
        twoD->setObjectName("twoDImage");
        twoD->setImageKind(grid.hasIntensityData() ? 0 : 1);
        twoD->attachImage(static_cast<const void*>(grid.getDisplayImage()),
                          static_cast<const void*>(grid.findImageMask(5)), grid.getSizeX(), grid.getSizeY());
        twoD->refreshImage();
        twoD->attachImageInterface(&grid);
        twoD->setTitle(QString::fromLocal8Bit(
            (name + (grid.hasIntensityData() ? " [intensity]" : " [range]")).c_str()));
        twoD->moveWrapperTo(at.x, at.y);
        twoD->showWindow();
        ContainerS* owner = holder.get();
        twoD->setCloseHandler([owner, twoD] {
            if (owner->imageWindow == twoD) {
                owner->imageWindow = nullptr;
                twoD->hide();
                twoD->deleteLater();
            }
        });
        holder->viewMade = true;
    }
    progress.step();
    threeDrawSingle_c* window = nullptr;
    if (grid.hasPointData()) {
        window = makeSingleScanWindow(mainWindow, holder.get(), options_.get());
        if (!window)
            return nullptr;
        // The grid's node stands at its scanner's pose, as a scan's does.
        window->addPointGrid(&grid);
        showGridInSingleWindow(window, 0, &grid);
        window->setOglClassSubDraw(xyzDrawStride(grid.getSizeX(), grid.getSizeY()));
        int y = at.y;
        if (twoD) {
            twoD->setThreeDrawWindow(window);
            int x0 = 0, y0 = 0, width = 0, height = 0;
            twoD->getFrameLocation(x0, y0);
            twoD->getFrameDimensions(width, height);
            y = y0 + height + 30;
        }
        placeFrame(holder.get(), at.x, y);
    }
    progress.step();
    holder->lastWriteTime = lastWriteTime(name);
    if (window)
        finishSingleWindow(window);
    addToScansPage(mainWindow, holder.get());
    progress.end();
    ContainerS* kept = holder.release();
    keepStandalone(kept);
    return kept;
}

ContainerS* PyxCommandObject::readInPointFile(const std::string& name, PointFileKind kind)
{
    std::unique_ptr<ContainerS> holder = newHolder();
    if (!holder)
        return nullptr;
    holder->entryKind = 106;
    holder->setFileName(name);
    const ScrollPosition at = scrollPosition(mainWindow);
    XYZImage& grid = holder->grid;
    int status = 0;
    switch (kind) {
    case PointFileKind::KPoints: status = grid.readAsciiScan(name); break;
    case PointFileKind::Ascii: {
        float scale = 1.0f;
        if (lengthUnitsPromptBox(&scale, true) != 0 || !(scale > 0.0f))
            scale = 1.0f;
        status = grid.readAsciiScanScaled(name, scale);
        break;
    }
    case PointFileKind::Ptx: status = grid.readPtxFile(name); break;
    }
    // The text readers answer their own codes; the grid says whether it read.
    if (!grid.isOperationSuccessful() || grid.getSizeX() <= 0) {
        runLog << "readInPointFile ==> cannot read " << name << " (" << status << ")" << std::endl;
        return nullptr;
    }
    threeDrawSingle_c* window = makeSingleScanWindow(mainWindow, holder.get(), options_.get());
    if (!window)
        return nullptr;
    // The text readers give their points no scanner pose (a PTX scan's
    // points are already in its frame): the node stays at the origin, where
    // the mean of the points is the one the window zooms to.
    window->addPointGrid(&grid);
    showGridInSingleWindow(window, 0, &grid);
    placeFrame(holder.get(), at.x, at.y);
    if (kind != PointFileKind::Ptx && grid.getSizeX() > 0) {
        // The window looks at the mean of the points.
        double sum[3] = {0, 0, 0};
        long long count = 0;
        for (int r = 0; r < grid.getSizeY(); ++r)
            for (int c = 0; c < grid.getSizeX(); ++c) {
                float point[3] = {0, 0, 0};
                if (!grid.getPoint(c, r, point))
                    continue;
                sum[0] += point[0], sum[1] += point[1], sum[2] += point[2];
                ++count;
            }
        if (count > 0) {
            const Vector mean(sum[0] / double(count), sum[1] / double(count), sum[2] / double(count));
            window->zoomToPoint(mean);
            if (kind == PointFileKind::Ascii)
                window->setViewCentre(mean);
        }
    }
    finishSingleWindow(window);
    addToScansPage(mainWindow, holder.get());
    ContainerS* kept = holder.release();
    keepStandalone(kept);
    return kept;
}

ContainerS* PyxCommandObject::readInGif(const std::string& name)
{
    std::unique_ptr<ContainerS> holder = newHolder();
    if (!holder)
        return nullptr;
    holder->setFileName(name);
    auto* picture = new Picture(workspaceBackground(mainWindow), "Picture", name);
    if (!picture->getFrame()) {
        delete picture;
        reportOutOfMemory();
        return nullptr;
    }
    holder->pictureWindow = picture;
    holder->entryKind = 107;
    picture->showWindow();
    ContainerS* owner = holder.get();
    // Closed from its own event: the window goes once that event is done.
    picture->setCloseHandler([this, owner, picture] {
        owner->pictureWindow = nullptr;
        picture->hide();
        picture->deleteLater();
        if (standalone.removeElement(owner))
            delete owner;
    });
    addToScansPage(mainWindow, holder.get());
    ContainerS* kept = holder.release();
    standalone.addTail(kept);
    return kept;
}

ContainerS* PyxCommandObject::readInNodeFile(const std::string& name, bool survey)
{
    std::unique_ptr<ContainerS> holder = newHolder();
    if (!holder)
        return nullptr;
    holder->entryKind = 106;
    holder->setFileName(name);
    const ScrollPosition at = scrollPosition(mainWindow);
    threeDrawSingle_c* window = makeSingleScanWindow(mainWindow, holder.get(), options_.get());
    if (!window)
        return nullptr;
    placeFrame(holder.get(), at.x, at.y);
    RotVkNode* world = window->getRootNode();
    if (!world)
        return nullptr;
    // The file's contents hang under a node of their own in the window's tree.
    auto* node = new RotVkNode(window, world, "ViewNode");
    if (survey) {
        if (readSurveyFile(name.c_str(), node, window) != 1)
            return nullptr;
        // The model reader need not look for a scan of this node.
        if (AcisNode* kernelNode = node->getAcisNode())
            kernelNode->registrationState = 200;
        node->setName(fileNamePart(name).c_str());
    } else if (readPipeListFile(name.c_str(), node) != 1) {
        return nullptr;
    }
    finishSingleWindow(window);
    ContainerS* kept = holder.release();
    keepStandalone(kept);
    return kept;
}
