#pragma once
// The framed window of a 3D window's Modelling Control: a menu bar with the
// model-wide operations, one page per viewpoint layer (its list, chosen with
// the viewpoint combo box in model windows), and the cloud basket and
// clipboard lists beside them. The lists belong to the controller's layers
// (the world view's list to the 3D window); the window only shows them and
// gives them back when it goes.
//
// The controller reaches the window through the modellingControlBox...
// functions, which do nothing for a null window, so a control without a
// window (batch work, tests) keeps working.

#include "modeller/model/ModellingControl.h"
#include "modeller/shell/BackingFrame.h"
#include "modeller/shell/GenericListView.h"

#include <QPoint>
#include <QPointer>
#include <QSplitter>
#include <QWidget>

#include <vector>

class EntityListViewItem;
class QAction;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMenuBar;
class QVBoxLayout;

class ModCntrlSplitter : public QSplitter {
    Q_OBJECT
public:
    ModCntrlSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {}
};

class ModellingControlPopUp : public QWidget, public ParentFunctions {
    Q_OBJECT
public:
    // The smallest contents size the window keeps.
    static constexpr int minimumWidth = 370;
    static constexpr int minimumMultiHeight = 330;
    static constexpr int minimumSingleHeight = 230;

    ModellingControlPopUp(QWidget* parent, bool multi);
    ~ModellingControlPopUp() override;

    void setModellingControl(ModellingControl* control) { modellingControl = control; }
    ModellingControl* getModellingControl() const { return modellingControl; }
    bool isMulti() const { return multi != 0; }
    BackingFrame* getFrame() const { return frame; }

    // The frame's title: the text and " [mod.cntrl]".
    void setTitle(const QString& text);
    // Shows and raises the frame (moveIntoView: inside the workspace's view).
    void showFrame(bool moveIntoView);
    void triggerListUpdates();
    void setUndoEnabled(bool on);
    void setRedoEnabled(bool on);

    // A layer's list as a page in the viewpoint frame, with a combo entry.
    void addViewpointLayer(ModellingControl::Layer* layer);
    // The holding layer's list (made here, in the right splitter); the
    // clipboard only in model windows. Null when it cannot be made.
    GenericListView* addHoldingList(ModellingControl::Layer* layer, bool clipboard);
    // Takes the layer's page out (its list stays with the layer).
    void removeViewpointLayer(ModellingControl::Layer* layer);
    void renameViewpoint(ModellingControl::Layer* layer, const QString& name);
    // Shows the layer's page and selects its combo entry.
    void setCurrentViewpoint(ModellingControl::Layer* layer);
    // The row becomes the current row of the page or holding list that
    // shows it; every other list loses its current row. The number of
    // lists visited.
    int setCurrentEntity(EntityListViewItem* row);
    // Single-scan windows: the layer's page shown, the scan's row in view.
    void showImageNodes(ModellingControl::Layer* layer, EntityListViewItem* row);
    // Index of the layer's page in the combo box, or -1.
    int pageIndex(const ModellingControl::Layer* layer) const;
    int pageCount() const { return static_cast<int>(pages.size()); }

    // The window's own size rule (contents of the frame).
    void resize(int width, int height);
    using QWidget::resize;

    // ParentFunctions of the frame.
    void dismiss() override;
    void activate() override;
    // The frame goes first (with the workspace that holds it): this window,
    // one of its children, must not take it down a second time.
    void baseDestroyed() override { frame = nullptr; }
    void resizeContents(int width, int height) override { resize(width, height); }
    int frameColourType() override { return 0; }

    QMenu* getHistoryMenu() const { return historyMenu; }
    QMenuBar* getMenuBar() const { return menuBar; }
    QComboBox* getViewpointsComboBox() const { return viewpointsComboBox; }
    ModCntrlSplitter* getLeftSplitter() const { return leftSplitter; }
    QSplitter* getRightSplitter() const { return rightSplitter; }
    QFrame* getViewpointFrame() const { return viewpointFrame; }
    QFrame* getImageNodesFrame() const { return imageNodesFrame; }
    GenericListView* getCloudbasketList() const { return cloudbasketList; }
    GenericListView* getClipboardList() const { return clipboardList; }

public slots:
    void setViewpointPage(int index);
    void wasteUnusedCloudsModel();
    void wasteAllCloudsModel();
    void deactivateAllCloudsModel();
    void upgradeCallback();
    void searchReplaceCallback();
    void emptyClipCallback();
    void emptyCloudCallback();
    void showAllCallback();
    void hideAllCallback();
    void enableAllCallback();
    void disableAllCallback();
    void displayOfTypeCallback();
    void undoCallback();
    void redoCallback();
    void saveSelectedCallback();

private:
    struct Page {
        ModellingControl::Layer* layer;
        QPointer<GenericListView> list;
    };
    void buildMenus();
    void placeList(GenericListView* list, QWidget* holder, const QString& column);
    void releaseList(GenericListView* list);

    ModellingControl* modellingControl = nullptr;
    QSplitter* topSplitter = nullptr;
    QFrame* leftFrame = nullptr;
    QSplitter* rightSplitter = nullptr;
    QFrame* viewpointLabelBag = nullptr;
    QLabel* viewpointsTextLabel = nullptr;
    QGridLayout* topLayout = nullptr;
    QGridLayout* leftFrameLayout = nullptr;
    ModCntrlSplitter* leftSplitter = nullptr;
    QMenuBar* menuBar = nullptr;
    QMenu* historyMenu = nullptr;
    QFrame* viewpointFrame = nullptr;
    QVBoxLayout* viewpointFrameLayout = nullptr;
    QFrame* imageNodesFrame = nullptr;
    QVBoxLayout* imageNodesFrameLayout = nullptr;
    QPointer<BackingFrame> frame;
    QComboBox* viewpointsComboBox = nullptr;
    unsigned char multi = 1;
    // Viewpoint pages in combo order.
    std::vector<Page> pages;
    QPointer<GenericListView> clipboardList;
    QPointer<GenericListView> cloudbasketList;
    ModellingControl::Layer* clipboardLayer = nullptr;
    ModellingControl::Layer* cloudbasketLayer = nullptr;
};

// Makes the controller's window on the workspace background, titled and
// shown: 0, or -2 when it cannot be made (reported).
int modellingControlBox(ModellingControl* control, const char* title, int borderColour);
// A process-wide frame position for the next Modelling Control window
// (used once, when both coordinates are above 0).
QPoint& modellingControlPendingPosition();

void modellingControlBoxShow(ModellingControlPopUp* window, bool moveIntoView);
void modellingControlBoxRefresh(ModellingControlPopUp* window);
void modellingControlBoxSetTitle(ModellingControlPopUp* window, const char* text);
void modellingControlBoxSetUndoEnabled(ModellingControlPopUp* window, bool on);
void modellingControlBoxSetRedoEnabled(ModellingControlPopUp* window, bool on);
void modellingControlBoxSetCurrentViewpoint(ModellingControlPopUp* window, ModellingControl::Layer* layer);
void modellingControlBoxAddViewpointLayer(ModellingControlPopUp* window, ModellingControl::Layer* layer);
GenericListView* modellingControlBoxAddCloudbasket(ModellingControlPopUp* window, ModellingControl::Layer* layer);
GenericListView* modellingControlBoxAddClipboard(ModellingControlPopUp* window, ModellingControl::Layer* layer);
void modellingControlBoxRemoveViewpointLayer(ModellingControlPopUp* window, ModellingControl::Layer* layer);
void modellingControlBoxRenameViewpoint(ModellingControlPopUp* window, ModellingControl::Layer* layer,
                                        const char* name);
int modellingControlBoxSetCurrentEntity(ModellingControlPopUp* window, EntityListViewItem* row);
void modellingControlBoxShowImageNodes(ModellingControlPopUp* window, ModellingControl::Layer* layer,
                                       EntityListViewItem* row);

// Installs the functions above as the controllers' way to their windows
// (ModellingControlWindowHooks): at the program's start-up, and in tests
// that show a control's window.
void installModellingControlWindowHooks();
