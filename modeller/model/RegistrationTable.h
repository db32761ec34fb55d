#pragma once
// Registration of a viewpoint by matched objects: the two parallel lists of
// the "Viewpoint Registration" window (reference objects from any viewpoint,
// and the objects of the viewpoint being registered; the i-th entries of the
// two lists are one pair), their entries and rows, the drops and menus of
// their list views, and the workflow behind the window's buttons: picking
// pairs in the 3D window, verifying the lists, computing and applying the
// viewpoint's transform, and taking the last one back.
//
// There is one table in the program, made when registration is first opened
// and kept. An entry refers to its object without owning it: an object that
// goes away takes its entries with it, and a viewpoint that goes away is
// forgotten by the table.

#include "modeller/dialogs/core/RegistrationTableWindow.h"

#include "modeller/shell/PopFunction.h"

#include "core/List.h"
#include "core/Vector.h"

#include <string>
#include <vector>

class EntityListViewItem;
class GenericListView;
class RegistrationListView;
class RegistrationTable;
class RotVkNode;
class ThreeDEntity;
class threeDrawClass_c;

// The messages of the registration statuses 0 to 6 (3 carries "%d", the
// number of pairs); null for other codes.
const char* registrationStatusText(int status);
// The status codes of the drop check.
enum RegistrationDropStatus {
    registrationForeignObject = 4,
    registrationCloudRefused = 5,
    registrationGroupRefused = 6,
};

class RegistrationEntity : public MyNode<RegistrationEntity> {
public:
    explicit RegistrationEntity(ThreeDEntity* object);
    RegistrationEntity(const RegistrationEntity&) = delete;
    RegistrationEntity& operator=(const RegistrationEntity&) = delete;
    // Deletes the row, then leaves every list.
    ~RegistrationEntity() override;

    void setOwnerList(RegistrationListView* list) { ownerList = list; }
    RegistrationListView* getOwnerList() const { return ownerList; }
    ThreeDEntity* getObject() const { return threeDEntity; }
    EntityListViewItem* getTreeItem() const { return theTreeObject; }
    // The row at the end of the owner list's list view; true when it exists
    // afterwards (false without owner list, object or list view).
    bool createTreeItem();
    // The row's icon as matched (true) or mismatched.
    void setIconMatch(bool match);
    // The entry menu: 0 "&Remove" deletes the entry. Answers 1.
    int linkCallRegTable(int menuIndex);

private:
    ThreeDEntity* threeDEntity = nullptr;
    RegistrationListView* ownerList = nullptr;
    EntityListViewItem* theTreeObject = nullptr;
};

class RegistrationListView {
public:
    explicit RegistrationListView(RegistrationTable* owner) : table(owner) {}
    RegistrationListView(const RegistrationListView&) = delete;
    RegistrationListView& operator=(const RegistrationListView&) = delete;
    ~RegistrationListView() { deleteAll(); }

    // A new entry at the end (no row yet); null when it cannot be made.
    RegistrationEntity* addObject(ThreeDEntity* object);
    // Puts entry right behind target, or at the end without a target.
    void moveObject(RegistrationEntity* entry, RegistrationEntity* target);
    void deleteAll();
    // Deletes the entries of the object.
    void forgetObject(const ThreeDEntity* object);
    // The list menu: 0 "&Remove All". Answers 1.
    int linkCallRegTable(int menuIndex);
    // Appends the object of every entry, in list order.
    void collectObjects(std::vector<ThreeDEntity*>& out) const;
    std::vector<RegistrationEntity*> getEntries() const;
    int count() const { return entries.length(); }

    RegistrationTable* getTable() const { return table; }
    GenericListView* getListView() const { return listView; }
    void setListView(GenericListView* view) { listView = view; }

private:
    RegistrationTable* table;
    List<RegistrationEntity> entries;
    GenericListView* listView = nullptr;
};

class RegistrationTable : public RegistrationTableActions {
public:
    RegistrationTable();
    ~RegistrationTable() override;
    RegistrationTable(const RegistrationTable&) = delete;
    RegistrationTable& operator=(const RegistrationTable&) = delete;

    void createLists();
    void clearLists();
    RegistrationListView* getReferenceList() const { return referenceList; }
    RegistrationListView* getUnregisteredList() const { return unregisteredList; }

    // The workflow; see the file comment.
    bool addMatchings() override;
    bool verifyMatchings() override;
    bool registerObjects() override;
    bool unregisterObjects() override;

    // Whether the object's host node is the viewpoint being registered or lies below it.
    bool belongsToViewpoint(const ThreeDEntity* object) const;
    RotVkNode* getParentNode() const { return parentNode; }
    void setParentNode(RotVkNode* node) { parentNode = node; }
    // A node that goes away: the viewpoint being registered is forgotten and
    // its window hidden.
    void forgetNode(const RotVkNode* node);
    // An object that goes away leaves both lists.
    void forgetObject(const ThreeDEntity* object);

    // The window's side; nothing while there is no window.
    RegistrationTableWindow* getWindow() const { return popUp; }
    void setPopUp(RegistrationTableWindow* window) { popUp = window; }
    void showPopUp();
    void dismissPopUp();
    void setCaption(const std::string& name);
    void setBorderColour(int colour);
    void setViewpointName(const std::string& text);
    void addReferenceObjectsList(RegistrationListView* list);
    void addUnregisteredObjectsList(RegistrationListView* list);

    const Vector& getSavedRotation() const { return savedRotation; }
    const Vector& getSavedTranslation() const { return savedTranslation; }
    bool hasRegistered() const { return haveRegistered; }

private:
    void applyTransform(const Vector& rotation, const Vector& translation);
    // Gives the list its list view, made by the window's maker.
    void addObjectsList(RegistrationListView* list, const char* logName,
                        GenericListView* (RegistrationTableWindow::*make)(void*));

    RegistrationTableWindow* popUp = nullptr;
    RegistrationListView* referenceList = nullptr;
    RegistrationListView* unregisteredList = nullptr;
    RotVkNode* parentNode = nullptr;
    Vector savedRotation;
    Vector savedTranslation;
    bool haveRegistered = false;
};

// The one table, or null before registration was first opened.
RegistrationTable* currentRegistrationTable();

// Opens registration by matched objects for a viewpoint (nothing for other
// nodes): makes the table and its window the first time, titles the window
// for the viewpoint's model and name, empties the lists and shows it.
void openObjectRegistration(RotVkNode* viewpoint);
// The model tree's note that a node goes away.
void forgetRegistrationNode(const RotVkNode* node);

// The window's pick of one object: restricted to a fit type (-1: any), null
// for Esc. Goes through one replaceable entry, which the program fills with
// the window's own object pick (pickObjectOfFitType); with none installed
// every pick answers Esc at once.
using ObjectPickFunction = ThreeDEntity* (*)(threeDrawClass_c* window, int fitType);
ObjectPickFunction& objectPickFunction();

// Makes the "Viewpoint Registration" window the first time (later calls
// hand back the same one), links the table to it and shows it; null (the
// user told) when it cannot be made. The program fills it with the
// window's maker; without one there is no window.
using RegistrationWindowMaker = RegistrationTableWindow* (*)(RegistrationTableActions* table);
RegistrationWindowMaker& registrationWindowMaker();
ThreeDEntity* pickObject(threeDrawClass_c* window, int fitType);

// The list views' side (registration lists only).
PopFunctionList* getRegistrationMenu(int code);
int linkCallRegTable(RegistrationListView* rlv, RegistrationEntity* regEnt, int table, int menuIndex);
bool moveEntityWithinRegTable(RegistrationListView* srceDestList, RegistrationEntity* srceEntity,
                              RegistrationEntity* target);
// A drop of a row of another list; srceNode owns that list. Only objects of
// the tree of the viewpoint being registered are taken.
bool copyEntityToRegTable(RotVkNode* srceNode, RegistrationListView* destList, ThreeDEntity* srceEntity);
bool firewallDropsRegTable(int& status, ThreeDEntity* object, RotVkNode* srceNode, RegistrationListView* destList);

// The components browser's side of the registration table's lists: their
// menus, menu choices, moves and drops, and the table's forgetting of
// objects that go.
void installRegistrationHooks();
