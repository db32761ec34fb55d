#pragma once
// The Modelling Control of a 3D window: one layer per viewpoint (and one for
// the world view), each a list of the entity rows of the nodes it stands
// for (ModControlViewpoint). The world view's layer is the window's own list
// (made and owned by whoever shows the control); the control makes and owns
// the viewpoint layers' lists. A scan node is a row in its viewpoint's
// layer; its objects' rows go into the same list. The cloud basket and the
// clipboard are layers of their own, on lists of the window.
//
// A node's control entry is its layer (world view, viewpoint, holding node;
// stored as a ModellingControl::Layer) or its row (scan node); the control
// clears the entries of its nodes when it ends.

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class EntityListViewItem;
class GenericListView;
class ModControlViewpoint;
class ModellingControlPopUp;
class RotVkNode;
class ThreeDEntity;
class threeDrawClass_c;

// A layer's list, null once the list is deleted: a layer's list made inside
// the world list's parent widget goes with that widget when it is deleted
// first.
class GuardedListView {
public:
    GuardedListView() = default;
    GuardedListView(std::nullptr_t) {}
    GuardedListView& operator=(GenericListView* list);
    GenericListView* data() const { return guard.isNull() ? nullptr : list; }
    operator GenericListView*() const { return data(); }
    GenericListView* operator->() const { return data(); }

private:
    QPointer<QObject> guard;
    GenericListView* list = nullptr;
};

class ModellingControl {
public:
    // One list of the control and the node whose entities it shows.
    struct Layer {
        virtual ~Layer() = default;
        std::string name;
        RotVkNode* node = nullptr;
        GuardedListView list;
    };

    explicit ModellingControl(threeDrawClass_c* window);
    ~ModellingControl();
    ModellingControl(const ModellingControl&) = delete;
    ModellingControl& operator=(const ModellingControl&) = delete;

    // The window's control; with create, made when the window shows a
    // Modelling Control and has none (or one made for another list). Null
    // when the window shows none.
    static ModellingControl* of(threeDrawClass_c* window, bool create);
    // Deletes the window's control (the world view is ending, or the window).
    static void destroy(threeDrawClass_c* window);

    threeDrawClass_c* getWindow() const { return window; }
    GenericListView* getWorldList() const { return worldList; }

    // The world view's layer: named name, on the window's own list.
    ModControlViewpoint* initialise(RotVkNode* worldView, const char* name);
    ModControlViewpoint* getWorldLayer() const { return worldLayer; }
    // The holding layers of the world view's cloud basket (child 0) and,
    // in model windows, clipboard (child 1); their lists are the window's.
    Layer* addCloudbasket(RotVkNode* node);
    Layer* addClipboard(RotVkNode* node);
    Layer* getCloudBasketLayer() const { return cloudBasket.get(); }
    Layer* getClipboardLayer() const { return clipboard.get(); }
    ModControlViewpoint* addViewpointLayer(const char* name, RotVkNode* node, Layer* worldEntry);
    void setCurrentViewpoint(ModControlViewpoint* layer);
    // The layer of the viewpoint (or world view) node, in a single-scan
    // window the one layer; a node without one is logged and changes nothing.
    void setCurrentViewpoint(const RotVkNode* viewpoint);
    ModControlViewpoint* getCurrentLayer() const { return current; }
    // Makes the row the current row of its layer and the layer current.
    void selectImageNode(ModControlViewpoint* layer, EntityListViewItem* row);
    // Detaches a viewpoint layer without deleting it.
    void secedeViewpointLayer(ModControlViewpoint* layer);
    void reparentViewpointLayer(ModControlViewpoint* layer, Layer* worldEntry, const char* name);
    // Deletes the layer (its rows and the rows of its nodes' objects) and
    // makes the first remaining layer current; a holding layer only lets go
    // of its node.
    void removeViewpointLayer(Layer* layer);
    // The layer whose rows include row, or null.
    ModControlViewpoint* layerOfRow(const EntityListViewItem* row) const;
    const std::vector<std::unique_ptr<ModControlViewpoint>>& getLayers() const { return layers; }
    ModControlViewpoint* findLayer(const RotVkNode* node) const;

    // The framed window (null until the control is first shown; owned) and
    // what it forwards. A model window's control is multi, a single-scan
    // window's is not.
    bool isMulti() const;
    bool isHidden() const { return hidden != 0; }
    ModellingControlPopUp* getPopUp() const;
    void setPopUp(ModellingControlPopUp* popUp);
    // The window is going on its own: the control forgets it.
    void forgetPopUp();
    // Makes the window (titled, shown) and places the layers made so far in
    // it: 0, or -2 when it cannot be made. An existing window is only shown.
    int createWindow(const char* title, int borderColour);
    void show(bool moveIntoView);
    void setTitle(const char* text);
    void setUndoEnabled(bool on);
    void setRedoEnabled(bool on);
    void refreshListViews();

    // The entity chosen in the lists (null: none): its row becomes the
    // current row of the list that shows it, and every other list of the
    // control loses its current row. The number of lists visited. The
    // entity is not owned; choosing none forgets it.
    int setCurrentEntity(ThreeDEntity* entity);
    ThreeDEntity* getCurrentEntity() const { return currentEntity; }
    // The row becomes the current row of the one list (of lists) that
    // holds it; the others lose theirs. The number of lists visited.
    static int placeCurrentRow(const std::vector<GenericListView*>& lists, EntityListViewItem* row);
    // Every list the control shows: the world view's, the viewpoint layers'
    // (attached or not), the cloud basket's and the clipboard's.
    std::vector<GenericListView*> allLists() const;
    // Single-scan windows: the viewpoint's page with the scan's row in view
    // (a model window shows its viewpoints through the combo box).
    void showImageNodes(ModControlViewpoint* viewpointEntry, EntityListViewItem* row);
    // Moves a viewpoint layer, with its list and its scan rows, into another
    // model window's control under name (kept when null): seceded here,
    // owned and shown there, and current there. False, and nothing moved,
    // for a layer this control does not hold, its world layer, or a target
    // that is a single-scan window's (logged).
    bool moveViewpointLayerTo(ModControlViewpoint* layer, ModellingControl& target, const char* name);

    // The model-wide operations of the window's menus.
    void wasteUnusedClouds();
    void wasteAllClouds();
    void deactivateAllClouds();
    void upgradeObjects();
    void searchReplace();
    void emptyClipboard();
    void emptyCloudBasket();
    void showAllObjects();
    void hideAllObjects();
    void enableAllObjects();
    void disableAllObjects();
    void displayObjectsOfType();
    void undo();
    void redo();
    void saveSelectedGroups();

    // Set-up through the tree walk stops after this many nodes until a full
    // refresh makes it unlimited (-500).
    static constexpr int setupLimit = 20;
    static constexpr int unlimitedSetup = -500;

private:
    Layer* addHoldingLayer(std::unique_ptr<Layer>& holder, const char* name, RotVkNode* node);
    void forgetHoldingLayer(Layer* layer);
    void forgetLayer(ModControlViewpoint* layer);

    threeDrawClass_c* window;
    GenericListView* worldList;
    ModControlViewpoint* worldLayer = nullptr;
    ModControlViewpoint* current = nullptr;
    std::vector<std::unique_ptr<ModControlViewpoint>> layers;
    std::unique_ptr<Layer> cloudBasket;
    std::unique_ptr<Layer> clipboard;
    ModellingControlPopUp* popUp = nullptr;
    int hidden = 1;
    ThreeDEntity* currentEntity = nullptr;
};

// The layer of a viewpoint (or of the world view): its list, the rows of its
// scan nodes, and what the model tree asks of it as scans come, move, go and
// the viewpoint is renamed.
class ModControlViewpoint : public ModellingControl::Layer {
public:
    explicit ModControlViewpoint(ModellingControl* control) : control(control) {}

    ModellingControl* getControl() const { return control; }
    // The scan node's row, at the end of this layer's list.
    EntityListViewItem* addImageNodeLayer(const char* name, RotVkNode* node);
    // Takes the row out of this layer without deleting it.
    void secedeImageNodeLayer(EntityListViewItem* row);
    // Moves a row (detached, or of another layer) to the end of this layer;
    // a single-scan window's layers take none.
    void reparentImageNodeLayer(EntityListViewItem* row);
    // Deletes the row and the rows of its node's objects.
    void removeImageNodeLayer(EntityListViewItem* row);
    // The new name in the layer's list and in the window.
    void renameViewpoint(const char* name);

    bool ownsList = false;
    // Attached under the world view's entry (a seceded layer is kept but not shown).
    bool attached = true;
    // The scan-node rows of the layer, in order.
    std::vector<EntityListViewItem*> rows;

private:
    friend class ModellingControl;  // a layer moved to another window's control changes hands
    ModellingControl* control;
};
