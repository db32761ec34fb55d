#pragma once
// The framed child window that holds a dialog inside the main window's
// workspace: a title bar with the title and a dismiss button above a contents
// area. This is the small part of the frame that the placement dialogs need;
// it lives in a namespace of its own until the views' frame takes its place.

#include <QFrame>

class QLabel;
class QPushButton;

namespace dialogsupport {

// What a frame calls on the window it holds.
class ParentFunctions {
public:
    virtual ~ParentFunctions() = default;
    virtual void dismiss() {}
    virtual void baseDestroyed() {}
    virtual void activate() {}
    virtual void hideContents() {}
    virtual void showContents() {}
    virtual void setUpMenus() {}
    virtual void reservedNotify(int, int) {}
    virtual void resizeContents(int, int) {}
    virtual void f1() {}
    virtual void f2() {}
    virtual void f3() {}
    virtual void f4() {}
    virtual void f5() {}
    virtual void f6() {}
    // 0 grey, 1 yellow, 2 red, 3 green, 4 magenta.
    virtual int frameColourType() { return 0; }

    int parentFunctionsFlag = 1;
};

class BackingFrame : public QFrame {
    Q_OBJECT
public:
    static constexpr int borderThickness = 4;
    static constexpr int titleHeight = 20;

    // Contents of width x height (400 x 300 when either is 0).
    BackingFrame(QWidget* parent, int borderColour, int width, int height);
    ~BackingFrame() override;

    // Attaches the contents once; later calls are ignored.
    void setParent(ParentFunctions* contents);
    void nullParent() { contents_ = nullptr; }
    void setTitle(const QString& title);
    QString title() const;
    // Full size; the contents are 8 pixels narrower (at least 160 wide) and
    // 28 lower. Moves the frame when x and y are not negative.
    void setBorder(int fullWidth, int fullHeight, bool repaintBorder, int x, int y);
    void setBorderColour(int colour) { borderColour_ = colour; }
    int getBorderColour() const { return borderColour_; }
    // Raises the frame and colours the title by the contents' colour type.
    void activateButton();
    void restoreAndShow();
    void resetHotSpotCursors();
    bool isMinimised() const { return minimised_; }

    // The area the contents are placed in.
    QWidget* contentsArea() const { return centre_; }
    QPushButton* dismissButton() const { return dismissButton_; }
    QLabel* titleLabel() const { return titleLabel_; }

    bool resizeEnabled = true;

public slots:
    virtual void dismiss();
    virtual void activate();

private:
    ParentFunctions* contents_ = nullptr;
    QWidget* titleFrame_;
    QLabel* titleLabel_;
    QPushButton* dismissButton_;
    QWidget* centre_;
    int borderColour_;
    bool minimised_ = false;
};

// Centres a framed window in the workspace's visible area unless it already
// lies wholly inside it.
void moveIntoWorkspaceView(QWidget* frame);

}  // namespace dialogsupport
