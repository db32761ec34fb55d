#include "Containers.h"

#include <modeller/bubble/BubbleViewer.h>
#include <modeller/plans/DXFSingle.h>
#include <modeller/shell/GlobalVariables.h>
#include <modeller/view2d/TwoDrawClass.h>

ContainerModel::ContainerModel(std::string name) : fileName(std::move(name)) {}

ContainerModel::~ContainerModel()
{
    // The window's own close takes the entry out of its list; this is not that.
    if (QWidget* window = modelWindow.data()) {
        QObject::disconnect(window, &QObject::destroyed, nullptr, nullptr);
        delete window;
    }
    // The page outlives the window, whose rows it lists.
    if (ComponentsBrowserPage* page = browserPage.data())
        page->getBrowser()->removePage(page);
}

void modelWindowSize(const GlobalVariables* options, int& width, int& height)
{
    if (options == nullptr) return;
    width = options->DefaultWindowSizeX;
    height = options->DefaultWindowSizeY;
}

ContainerS::ContainerS() : image(std::make_unique<WZCImage>()) {}

ContainerS::~ContainerS()
{
    twoDWindow = nullptr;
    // The views that show the scan go before the window and the image.
    dropViews();
    delete pictureWindow.data();
    delete planWindow.data();
    // The window's own close takes the holder out of its list; this is not that.
    if (QWidget* window = threeDWindow.data()) {
        QObject::disconnect(window, &QObject::destroyed, nullptr, nullptr);
        delete window;
    }
    if (DXFSingle* plan = planSingle) {
        planSingle = nullptr;
        deleteDXFSingle(plan);
    }
    bubbleViewer = nullptr;
}

void ContainerS::dropViews()
{
    if (BubbleViewer* viewer = scanViewer) {
        scanViewer = nullptr;
        viewer->setCloseHandler(nullptr);
        delete viewer;
    }
    if (twoDrawClass_c* window = imageWindow) {
        imageWindow = nullptr;
        window->setCloseHandler(nullptr);
        delete window;
    }
}

void singleScanWindowSize(int defaultWidth, int defaultHeight, int& width, int& height)
{
    width = defaultWidth;
    height = defaultHeight * 3 / 4;
}

void ContainerS::deleteHolder()
{
    if (QWidget* window = threeDWindow.data())
        window->deleteLater();
}

bool ContainerS::releaseScan(ImageInterface* scan)
{
    if (scan == nullptr || scan != image.get())
        return false;
    auto fresh = std::unique_ptr<WZCImage>(new (std::nothrow) WZCImage);
    if (!fresh)
        return false;
    (void)image.release();
    image = std::move(fresh);
    return true;
}

void ContainerS::setFileName(const std::string& name)
{
    fileName_ = name;
    const std::size_t slash = name.find_last_of("/\\");
    namePart_ = slash == std::string::npos ? name : name.substr(slash + 1);
}
