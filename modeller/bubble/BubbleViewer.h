#pragma once
// A viewer of one scan as a panorama: in bubble mode the picture of the
// scan's bubble, otherwise the scan image itself. It lives in a frame of the
// workspace, carries the world transform of its scan node, shows the model
// over its picture and turns its view to targets and points. When it is
// closed it tells its owner, which deletes it.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "core/Vector.h"
#include "modeller/shell/BackingFrame.h"

class ImageInterface;

// What the viewer's frame calls on it: dismissing the frame runs the close
// handler, which tells the owner (and usually deletes the viewer).
class BubbleFrameContents : public ParentFunctions {
public:
    ~BubbleFrameContents() override { *alive = false; }
    void dismiss() override
    {
        // The handler usually deletes the viewer and with it this object.
        const std::shared_ptr<bool> stillHere = alive;
        closing = true;
        if (auto handler = closeHandler) handler();
        if (*stillHere) closing = false;
    }
    int frameColourType() override { return 1; }
    void setCloseHandler(std::function<void()> f) { closeHandler = std::move(f); }
    // True while the dismiss runs (the frame must then not be deleted at once).
    bool isClosing() const { return closing; }

private:
    std::function<void()> closeHandler;
    bool closing = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The loaded picture of a scan's bubble, shared by the two viewers of a node.
struct BubbleData {
    int width = 0;
    int height = 0;
    std::string sourcePath;
};

// The view inside a viewer.
class TvBubbleView {
public:
    void toggleModelOverlay() { modelOverlay = !modelOverlay; }
    bool isModelOverlayOn() const { return modelOverlay; }
    // Turns the view to a position of the scan's own frame; image
    // coordinates -1 when there are none.
    void turnTo(const Vector& position, int column, int row);
    void setTargetName(const std::string& text) { targetName = text; }
    const std::string& getTargetName() const { return targetName; }
    const Vector& getLookAt() const { return lookAt; }
    int getColumn() const { return column; }
    int getRow() const { return row; }
    void setViewSize(int w, int h)
    {
        width = w;
        height = h;
    }
    int getViewWidth() const { return width; }
    int getViewHeight() const { return height; }

private:
    bool modelOverlay = false;
    std::string targetName;
    Vector lookAt;
    int column = -1;
    int row = -1;
    int width = 0;
    int height = 0;
};

class BubbleViewer {
public:
    using PickFunction = std::function<void(const Vector& point)>;

    // A viewer of the scan for the node; with other's bubble data that data is
    // taken over instead of being loaded again.
    BubbleViewer(QWidget* parent, void* node, ImageInterface* scan, const std::string& scanPath, bool bubbleMode,
                 std::shared_ptr<BubbleData> otherData, void* window);
    ~BubbleViewer();
    BubbleViewer(const BubbleViewer&) = delete;
    BubbleViewer& operator=(const BubbleViewer&) = delete;

    // Null when the viewer could not build its view (its creator deletes it).
    TvBubbleView* getView() const { return view.get(); }
    BackingFrame* getFrame() const { return frame; }
    const std::shared_ptr<BubbleData>& getBubbleData() const { return data; }
    bool isBubbleMode() const { return bubbleMode; }
    void* getNode() const { return node; }
    void* getWindow() const { return window; }

    void setOwnerWindow(QWidget* owner) { ownerWindow = owner; }
    void setWorldTransform(const double matrix[16]);
    const double* getWorldTransform() const { return worldTransform; }
    int getTransformUpdates() const { return transformUpdates; }
    void setPickCallback(PickFunction f) { pick = std::move(f); }
    void placeWindow(int x, int y, int width, int height, int zoom);
    int getZoom() const { return zoom; }
    void showImage();
    bool isImageShown() const { return imageShown; }
    void showViewer();
    void redrawAll();
    void setInformationText(const std::string& text) { information = text; }
    const std::string& getInformationText() const { return information; }
    void setCloseHandler(std::function<void()> f);

private:
    BackingFrame* frame = nullptr;
    BubbleFrameContents frameContents;
    std::unique_ptr<TvBubbleView> view;
    std::shared_ptr<BubbleData> data;
    bool bubbleMode = false;
    void* node = nullptr;
    void* window = nullptr;
    QWidget* ownerWindow = nullptr;
    double worldTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int transformUpdates = 0;
    PickFunction pick;
    int zoom = 1;
    bool imageShown = false;
    int redraws = 0;
    std::string information;
};
