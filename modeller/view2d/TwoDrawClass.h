#pragma once
// The 2D window of one scan: its picture (a point grid's planes or a scan's
// pixel values through two callbacks), its caption and information text, the
// 3D window it belongs to and the handler of points picked in it. When it is
// closed it tells its owner, which deletes it.

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class twoDrawClass_c : public QWidget {
public:
    // A scan's pixel value at (column, row).
    using PixelFunction = std::function<uint16_t(int column, int row)>;
    // A picked point: column, row and the image it lies in.
    using PointPickedFunction = std::function<void(int column, int row)>;

    explicit twoDrawClass_c(QWidget* parent);
    ~twoDrawClass_c() override;

    // The picture of a point grid: its planes and mask.
    void attachImage(const void* planes, const void* mask, int width, int height);
    // The picture of a scan: its intensity and range values.
    void attachImage(PixelFunction intensity, PixelFunction range, int width, int height);
    // Rebuilds the displayed picture from what is attached.
    void refreshImage();
    int getImageWidth() const { return imageWidth; }
    int getImageHeight() const { return imageHeight; }
    bool hasPixelFunctions() const { return bool(intensity); }
    int getRefreshCount() const { return refreshes; }

    void setImageKind(int kind) { imageKind = kind; }
    int getImageKind() const { return imageKind; }
    void setThreeDrawWindow(void* window) { threeDWindow = window; }
    void* getThreeDrawWindow() const { return threeDWindow; }
    void setPointPickedCallback(PointPickedFunction f) { pointPicked = std::move(f); }
    void pickPoint(int column, int row) const;
    void moveWrapperTo(int x, int y) { move(x, y); }
    void setBorderColor(const QColor& colour) { borderColour = colour; }
    const QColor& getBorderColor() const { return borderColour; }
    void setOwnerNode(void* node) { ownerNode = node; }
    void* getOwnerNode() const { return ownerNode; }
    void setInformationText(const std::string& text) { information = text; }
    const std::string& getInformationText() const { return information; }
    // Turns the view to an image position (a target's column and row).
    void showImagePosition(int column, int row);
    int getShownColumn() const { return shownColumn; }
    int getShownRow() const { return shownRow; }

    // The two show operations: the window and its frame shown, then raised.
    void showWindow();
    void raiseWindow();

    // Called when the user closes the window; the owner deletes it there.
    void setCloseHandler(std::function<void()> f) { closeHandler = std::move(f); }
    // True while its close event runs (it must then not be deleted at once).
    bool isClosing() const { return closing; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const void* planes = nullptr;
    const void* mask = nullptr;
    PixelFunction intensity;
    PixelFunction range;
    int imageWidth = 0;
    int imageHeight = 0;
    int refreshes = 0;
    int imageKind = 0;
    void* threeDWindow = nullptr;
    void* ownerNode = nullptr;
    PointPickedFunction pointPicked;
    QColor borderColour;
    std::string information;
    int shownColumn = -1;
    int shownRow = -1;
    std::function<void()> closeHandler;
    bool closing = false;
};
