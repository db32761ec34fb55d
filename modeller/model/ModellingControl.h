#pragma once
// The Modelling Control of a 3D window: one layer per viewpoint (and one for
// the world view), each a list of the entity rows of the nodes it stands
// for. The world view's layer is the window's own list (made and owned by
// whoever shows the control); the control makes and owns the viewpoint
// layers' lists. A scan node is a row in its viewpoint's layer; its objects'
// rows go into the same list.
//
// A node's control entry is its layer (world view, viewpoint) or its row
// (scan node); the control clears the entries of its nodes when it ends.

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class EntityListViewItem;
class GenericListView;
class ModellingControlPopUp;
class RotVkNode;
class ThreeDEntity;
class threeDrawClass_c;

class ModellingControl {
public:
    struct Layer {
        std::string name;
        RotVkNode* node = nullptr;
        // Guarded: a layer's list made inside the world list's parent widget
        // goes with that widget when it is deleted first.
        QPointer<GenericListView> list;
        bool ownsList = false;
        // Attached under the world view's entry (a seceded layer is kept but not shown).
        bool attached = true;
        // The scan-node rows of the layer, in order.
        std::vector<EntityListViewItem*> rows;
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
    Layer* initialise(RotVkNode* worldView, const char* name);
    Layer* getWorldLayer() const { return worldLayer; }
    // The holding layers of the world view's cloud basket (child 0) and,
    // in model windows, clipboard (child 1); their lists are the window's.
    Layer* addCloudbasket(RotVkNode* node);
    Layer* addClipboard(RotVkNode* node);
    Layer* getCloudBasketLayer() const { return cloudBasket.get(); }
    Layer* getClipboardLayer() const { return clipboard.get(); }
    Layer* addViewpointLayer(const char* name, RotVkNode* node, Layer* worldEntry);
    // The scan node's row in the viewpoint's layer.
    EntityListViewItem* addImageNodeLayer(const char* name, RotVkNode* node, Layer* viewpointEntry);
    void setCurrentViewpoint(Layer* layer);
    Layer* getCurrentLayer() const { return current; }
    // Makes the row the current row of its layer and the layer current.
    void selectImageNode(Layer* layer, EntityListViewItem* row);
    // Detaches a layer (or a scan-node row from its layer) without deleting it.
    void secedeViewpointLayer(Layer* layer);
    void secedeImageNodeLayer(Layer* viewpointEntry, EntityListViewItem* row);
    void reparentViewpointLayer(Layer* layer, Layer* worldEntry, const char* name);
    void reparentImageNodeLayer(Layer* viewpointEntry, EntityListViewItem* row);
    // Deletes the layer (its rows and the rows of its nodes' objects) and
    // makes the first remaining layer current.
    void removeViewpointLayer(Layer* layer);
    void removeImageNodeRow(Layer* viewpointEntry, EntityListViewItem* row);
    void renameLayer(Layer* layer, const char* name);
    // The layer whose rows include row, or null.
    Layer* layerOfRow(const EntityListViewItem* row) const;
    const std::vector<std::unique_ptr<Layer>>& getLayers() const { return layers; }
    Layer* findLayer(const RotVkNode* node) const;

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
    void showImageNodes(Layer* viewpointEntry, EntityListViewItem* row);
    // Moves a viewpoint layer, with its list and its scan rows, into another
    // model window's control under name (kept when null): seceded here,
    // owned and shown there, and current there. False, and nothing moved,
    // for a layer this control does not hold, its world layer, or a target
    // that is a single-scan window's (logged).
    bool moveViewpointLayerTo(Layer* layer, ModellingControl& target, const char* name);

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
    void dropObjectRows(RotVkNode* node);
    Layer* addHoldingLayer(std::unique_ptr<Layer>& holder, const char* name, RotVkNode* node);
    void forgetHoldingLayer(Layer* layer);
    void forgetLayer(Layer* layer);

    threeDrawClass_c* window;
    GenericListView* worldList;
    Layer* worldLayer = nullptr;
    Layer* current = nullptr;
    std::vector<std::unique_ptr<Layer>> layers;
    std::unique_ptr<Layer> cloudBasket;
    std::unique_ptr<Layer> clipboard;
    ModellingControlPopUp* popUp = nullptr;
    int hidden = 1;
    ThreeDEntity* currentEntity = nullptr;
};
