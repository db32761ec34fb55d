#pragma once
// The chrome of every view window and most pop-ups of the modelling program:
// a child window of the workspace's content widget with a coloured resizable
// border, a title bar (menu button, combo box or icon, the title, which drags
// the frame, a minimise and a dismiss button) and a centre area holding the
// framed window. The framed window talks to its frame through
// ParentFunctions, which it implements.

#include <QFrame>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QMenu;
class BackingFrame;

// What a frame calls on the window it holds. Every operation does nothing by
// default; a window overrides what it needs.
class ParentFunctions {
public:
    virtual ~ParentFunctions() = default;
    virtual void dismiss() {}
    virtual void baseDestroyed() {}
    virtual void activate() {}
    virtual void hideContents() {}
    virtual void showContents() {}
    // Fills the frame's popup menu (entries bound to the frame's f1() ... f6()).
    virtual void setUpMenus() {}
    virtual void reservedNotify(int, int) {}
    virtual void resizeContents(int, int) {}
    virtual void f1() {}
    virtual void f2() {}
    virtual void f3() {}
    virtual void f4() {}
    virtual void f5() {}
    virtual void f6() {}
    // The title bar's colour when active: 0 grey (pop-ups), 1 yellow (2D scan
    // window, bubble viewer), 2 red (3D windows), 3 green (plan window),
    // 4 magenta (picture window).
    virtual int frameColourType() { return 0; }

    int parentFunctionsFlag = 1;
};

// The title-bar colour of a frame colour type; grey for any other value.
QColor frameTypeColour(int frameColourType);

// The title-bar menu button: reports right-button presses and double clicks.
class PopupButton : public QPushButton {
    Q_OBJECT
public:
    explicit PopupButton(QWidget* parent);

signals:
    void rightButtonPressed(const QPoint& globalPosition);
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The title label: pressing it activates the frame, dragging it moves the frame.
class MoveButton : public QLabel {
    Q_OBJECT
public:
    MoveButton(QWidget* parent, BackingFrame* frame);

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BackingFrame* frame_;
    QPoint pressPosition_;
};

// One of the eight resize handles around a frame: 0 top-left, 1 top,
// 2 top-right, 3 left, 4 right, 5 bottom-left, 6 bottom, 7 bottom-right.
class BackingFrameHotSpot : public QFrame {
public:
    BackingFrameHotSpot(QWidget* parent, BackingFrame* frame, int index, int thickness);
    int index() const { return index_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    BackingFrame* frame_;
    int index_;
    QPoint pressPosition_;
};

class BackingFrame : public QFrame {
    Q_OBJECT
public:
    static constexpr int borderThickness = 4;
    static constexpr int titleHeight = 20;
    static constexpr int defaultContentsWidth = 400;
    static constexpr int defaultContentsHeight = 300;
    static constexpr int minimumContentsWidth = 160;
    static constexpr int minimisedWidth = 168;
    static constexpr int minimisedHeight = 28;

    using ComboCallback = void (*)(void* userData, const QString& text);
    using GeometryCallback = void (*)(void* userData, int x, int y, int width, int height);

    // Contents of width x height (400 x 300 unless both are non-zero); the
    // parent is the workspace's content widget.
    BackingFrame(QWidget* parent, int borderColour, int width, int height);
    ~BackingFrame() override;

    // Attaches the contents once (later calls are ignored) and lets them fill
    // the popup menu.
    void setParent(ParentFunctions* contents);
    // Detaches the contents: no call reaches them afterwards.
    void nullParent() { contents_ = nullptr; }
    ParentFunctions* contents() const { return contents_; }
    QMenu* getPopupMenu() const { return popupMenu_; }

    void setTitle(const QString& title);
    // The title as set, without the label's leading blank.
    QString title() const;
    // The central geometry rule: full size (the contents are 8 narrower, at
    // least 160 wide, and 28 lower, within the maximum), moved to (x, y) when
    // both are non-negative; the contents hear of their new size.
    void setBorder(int fullWidth, int fullHeight, bool repaintBorder, int x, int y);
    // A maximum contents size, in force from the next setBorder.
    void setMaximumSize(int width, int height);
    int maximumFullWidth() const { return maxFullWidth_; }
    int maximumFullHeight() const { return maxFullHeight_; }
    void setBorderColour(int colour) { borderColour_ = colour; }
    int getBorderColour() const { return borderColour_; }
    // The combo items with the callback their pick calls, and the tool tip.
    void setComboItems(const QStringList& items, ComboCallback callback, void* userData, const QString& toolTip);
    // Shows the combo box on the item of that name, or the cross icon when no
    // item has it; ignored while minimised.
    void setTopIcon(const QString& name);
    void setGeometryCallback(void* userData, GeometryCallback callback);
    bool isMinimised() const { return minimised_; }
    // Raises the frame and colours its title bar by the contents' kind.
    void activateButton();
    void deActivateButton();
    void restoreAndShow();
    // Arrow cursors on all hot spots, for frames that keep their size.
    void resetHotSpotCursors();
    static void getWidgetPosition(const QWidget* widget, int& x, int& y);
    static void getWidgetSize(const QWidget* widget, int& width, int& height);

    int contentsWidth() const { return contentsWidth_; }
    int contentsHeight() const { return contentsHeight_; }
    // The area the contents are placed in.
    QFrame* contentsArea() const { return centreFrame_; }
    QFrame* titleFrame() const { return titleFrame_; }
    MoveButton* titleLabel() const { return titleLabel_; }
    PopupButton* popupButton() const { return popupButton_; }
    QComboBox* comboBox() const { return comboBox_; }
    PopupButton* iconButton() const { return iconButton_; }
    QPushButton* minimiseButton() const { return minimiseButton_; }
    QPushButton* dismissButton() const { return dismissButton_; }
    BackingFrameHotSpot* hotSpot(int index) const { return hotSpots_[index]; }
    QColor borderLineColour() const;

    // Drags by a hot spot (0-7) or the title (-1): an outline follows the
    // pointer, the release applies the new rectangle kept at x, y >= 0.
    void dragTo(int index, const QPoint& delta);
    void dragFinished(int index, const QPoint& delta);
    void repaintBorderLines();

    bool resizeEnabled = true;

public slots:
    void minimiseToggle();
    virtual void dismiss();
    virtual void maximise();
    virtual void comboPicked(int index);
    virtual void activate();
    virtual void f1();
    virtual void f2();
    virtual void f3();
    virtual void f4();
    virtual void f5();
    virtual void f6();

public:
    virtual void baseDestroyed();

protected:
    void enterEvent(QEnterEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A close request is the dismiss button's.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void showMenu(const QPoint& globalPosition);

private:
    void colourTitle(const QColor& colour);
    // Moves a frame just minimised off any other minimised frame.
    void placeMinimised();

    PopupButton* popupButton_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    QComboBox* comboBox_ = nullptr;
    PopupButton* iconButton_ = nullptr;
    bool iconShownWhenRestored_ = true;
    MoveButton* titleLabel_ = nullptr;
    QPushButton* minimiseButton_ = nullptr;
    QPushButton* dismissButton_ = nullptr;
    QStringList comboItems_;
    ComboCallback comboCallback_ = nullptr;
    void* comboUserData_ = nullptr;
    QString toolTip_;
    GeometryCallback geometryCallback_ = nullptr;
    void* geometryUserData_ = nullptr;
    ParentFunctions* contents_ = nullptr;
    int contentsWidth_ = defaultContentsWidth;
    int contentsHeight_ = defaultContentsHeight;
    bool minimised_ = false;
    // Where placeMinimised put the small frame and where it stood before.
    bool parkedAway_ = false;
    QPoint parkedAt_;
    QPoint restoredAt_;
    bool quietMove_ = false;
    int borderColour_ = 0;
    int maxFullWidth_ = 0;
    int maxFullHeight_ = 0;
    QGridLayout* topLayout_ = nullptr;
    BackingFrameHotSpot* hotSpots_[8] = {};
    QFrame* titleFrame_ = nullptr;
    QFrame* centreFrame_ = nullptr;
};

// The new rectangle of a frame dragged by (dx, dy) at a hot spot (0-7) or by
// its title (-1); no limits applied.
void getNewFrameSize(const QWidget* widget, int& x, int& y, int& width, int& height, int dx, int dy, int index);

// The visible part of the workspace in its content widget's coordinates;
// for a widget on any other parent, that parent's whole area.
QRect workspaceVisibleArea(const QWidget* contentWidget);
// Centres a framed window in the workspace's visible area unless it already
// lies wholly inside it.
void moveIntoWorkspaceView(QWidget* widget);

// The outline a dragged frame draws on the workspace: the previous outline
// is erased; unless finish is set the new one is drawn. The main window
// installs the drawing; without it nothing is drawn.
using WorkspaceOutlineHook = void (*)(int x, int y, int width, int height, bool finish);
extern WorkspaceOutlineHook workspaceOutlineHook;
void drawWorkspaceOutline(int x, int y, int width, int height, bool finish);

// The 16 x 16 title-bar button pictures and the 17 x 13 cross of the icon button.
QPixmap framePicture(const char* name);
