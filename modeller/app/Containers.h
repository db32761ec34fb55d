#pragma once
// What the command object holds for each open model and each item opened on
// its own (a scan, point set, picture or plan); deleting a holder closes
// its windows and takes it out of its list. Nothing is saved.

#include <core/List.h>
#include <scan/images/WZCImage.h>
#include <scan/images/XYZImage.h>
#include <scan/targets/CompBrowserEntry.h>

#include <modeller/shell/ComponentsBrowser.h>
#include <modeller/view3d/SingleScanWindow.h>

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class ContainerModel : public MyNode<ContainerModel> {
public:
    explicit ContainerModel(std::string fileName);
    ~ContainerModel() override;
    ContainerModel(const ContainerModel&) = delete;
    ContainerModel& operator=(const ContainerModel&) = delete;

    std::string fileName;
    // The model's 3D window, owned (null until the window is made).
    QPointer<QWidget> modelWindow;
    int unused = 0;
    // The model's page in the components browser (the browser owns it);
    // it goes from the browser after the window.
    QPointer<ComponentsBrowserPage> browserPage;
};

class GlobalVariables;

// The contents size of a model's 3D window: the options' default 3D window
// size (kept as given without options); the frame adds its border.
void modelWindowSize(const GlobalVariables* options, int& width, int& height);

class BubbleViewer;
class DXFSingle;
class twoDrawClass_c;

// The contents size of a stand-alone item's single-scan window from the
// options' default 3D window size: as wide, three quarters as tall
// (truncated); the frame adds its border.
void singleScanWindowSize(int defaultWidth, int defaultHeight, int& width, int& height);

class ContainerS : public MyNode<ContainerS>, public CompBrowserEntry, public SingleScanHolder {
public:
    ContainerS();
    ~ContainerS() override;
    ContainerS(const ContainerS&) = delete;
    ContainerS& operator=(const ContainerS&) = delete;

    void setFileName(const std::string& name);
    // Deletes the scan's bubble view and the point grid's 2D scan window.
    void dropViews();
    const std::string& getFileName() const { return fileName_; }
    // The file name part of the file name.
    const char* getName() const override { return namePart_.c_str(); }
    int getKind() const override { return entryKind; }
    int getEntryType() const override { return 3; }

    // What the item's single-scan window asks of it: its file name, its
    // point grid's 2D window and its scan's bubble view. Deleting the
    // holder closes the window's frame (later, outside the window's own
    // events); the frame's going takes the holder out of its list.
    std::string holderName() const override { return fileName_; }
    twoDrawClass_c* holderScanWindow() const override { return imageWindow; }
    BubbleViewer* holderScanViewer() const override { return scanViewer; }
    void deleteHolder() override;
    // Lets go of the loaded scan when it is scan: a fresh empty one takes
    // its place and the window's tree frees the old one.
    bool releaseScan(ImageInterface* scan) override;

    // The item's windows, owned: its 3D window and, for pictures and plans, their windows.
    QPointer<QWidget> threeDWindow, pictureWindow, planWindow;
    // A plan's stand-alone window, owned.
    DXFSingle* planSingle = nullptr;
    // A scan's bubble view and a point grid's 2D scan window, owned.
    BubbleViewer* scanViewer = nullptr;
    twoDrawClass_c* imageWindow = nullptr;
    // Shown in these, not owned.
    QPointer<QWidget> twoDWindow, bubbleViewer;
    XYZImage grid;
    std::unique_ptr<WZCImage> image;
    std::int64_t lastWriteTime = 0;
    bool viewMade = false, threeDWindowMade = false;
    // 104 until loaded; 106 scans and point sets, 107 pictures, 108 plans.
    int entryKind = 104;

private:
    std::string fileName_, namePart_;
};
