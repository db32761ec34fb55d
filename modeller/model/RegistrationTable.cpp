/*
 * Runs the pairing of objects from two viewpoints and moves one viewpoint by the transform solved
 * from the pairs. openObjectRegistration makes one table, its window and two lists, and then binds
 * a viewpoint. Entries come from picking in the 3D window or from drops routed through the list
 * hooks, and position alone pairs them: entry i of one list belongs to entry i of the other.
 * registerObjects verifies the pairs, hands them to the solver, saves the old transform and
 * applies the new one; unregisterObjects puts the saved one back. Entries borrow their objects, so
 * destruction hooks must remove them in time.
 */
#include "RegistrationTable.h"
#include "ModelDocument.h"

#include "core/Seam.h"
#include "ObjectRegistration.h"
#include "RotVkNode.h"

#include "modeller/entities/ThreeDEntity.h"
#include "modeller/shell/DebugFlags.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/ListEntityHooks.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/shell/MessageBox.h"
#include "modeller/shell/RunLog.h"

#include <QString>

#include <cstdio>
#include <new>

namespace {

// Returned by reference so that openObjectRegistration can store the new table in the slot;
// currentRegistrationTable hands out a copy of the pointer.
RegistrationTable*& tableSlot()
{
    static RegistrationTable* table = nullptr;
    return table;
}

// ---- menus

bool menusBuilt = false;
// A label's position is the menuIndex that arrives in linkCallRegTable: index 0 is "&Remove All"
// here and "&Remove" in entryMenu. A label added in front of these would shift what index 0 means.
PopFunctionList listMenu;
PopFunctionList entryMenu;

void initRegistrationMenus()
{
    // Both the entry constructor and getRegistrationMenu come through here, so without this test
    // the labels would be appended again with each new entry.
    if (menusBuilt)
        return;
    menusBuilt = true;
    listMenu.emplace_back("&Remove All");
    entryMenu.emplace_back("&Remove");
}

// ---- what a drop from another list may stand for

// The node of the tree below root that is p, or null; p is only compared.
RotVkNode* findTreeNode(RotVkNode* root, const void* p)
{
    if (root == nullptr || p == nullptr)
        return nullptr;
    if (root == p)
        return root;
    for (int i = 0; i < root->getChildCount(); ++i)
        if (RotVkNode* found = findTreeNode(root->getChildNode(i), p))
            return found;
    return nullptr;
}

// Depth-first search through an object and its nested children. The result is the typed pointer
// from the tree, so p itself is not cast or dereferenced and may point to something of another
// type.
ThreeDEntity* findInBranch(ThreeDEntity* entity, const void* p)
{
    if (entity == p)
        return entity;
    for (ThreeDEntity* member : listElements(entity->getChildren()))
        if (ThreeDEntity* found = findInBranch(member, p))
            return found;
    return nullptr;
}

// The object of the tree below root that is p, or null; p is only compared.
ThreeDEntity* findTreeObject(RotVkNode* root, const void* p)
{
    if (root == nullptr || p == nullptr)
        return nullptr;
    // The node's own objects, with their nested members, are tried before the child nodes. Null
    // slots in the object list are skipped, since findInBranch dereferences what it gets.
    for (ThreeDEntity* object : listElements(root->getObjectList()))
        if (ThreeDEntity* found = object != nullptr ? findInBranch(object, p) : nullptr)
            return found;
    for (int i = 0; i < root->getChildCount(); ++i)
        if (ThreeDEntity* found = findTreeObject(root->getChildNode(i), p))
            return found;
    return nullptr;
}

// The hook found in the slot at installation, called after the table has dropped its entries; null
// when the slot was empty.
EntityDestroyedHook previousDestroyedHook = nullptr;

// Called as an object goes away. The table's entries hold plain pointers to objects, so they are
// deleted here before the next hook in the chain runs; otherwise a later verification or solve
// would read a dead object.
void objectDestroyed(ThreeDEntity* object)
{
    // Other users of the slot chain to the hook they found; should two of
    // them have taken each other's place, the chain comes back here: end it.
    static bool running = false;
    if (running)
        return;
    running = true;
    if (RegistrationTable* table = currentRegistrationTable())
        table->forgetObject(object);
    if (previousDestroyedHook)
        previousDestroyedHook(object);
    running = false;
}

void message(const char* text, int kind) { showMessage(text, kind); }

}  // namespace

void installRegistrationHooks()
{
    ListEntityHooks& hooks = listEntityHooks();
    hooks.getRegistrationMenuTable = [](int code) { return getRegistrationMenu(code); };
    hooks.linkCallRegTable = [](void* owner, void* entity, int table, int entry) {
        linkCallRegTable(static_cast<RegistrationListView*>(owner), static_cast<RegistrationEntity*>(entity), table,
                         entry);
    };
    hooks.moveEntityWithinRegTable = [](void* owner, void* entity, void* target) {
        return moveEntityWithinRegTable(static_cast<RegistrationListView*>(owner),
                                        static_cast<RegistrationEntity*>(entity),
                                        static_cast<RegistrationEntity*>(target));
    };
    // A dropped row arrives as an untyped pointer that may stand for something other than an
    // object. It is therefore compared by address with the objects of the model's tree, and the
    // pointer found there is used instead of a cast.
    hooks.copyEntityToRegTable = [](void* sourceOwner, void* targetOwner, void* entity) {
        RegistrationTable* table = currentRegistrationTable();
        if (table == nullptr || table->getParentNode() == nullptr)
            return false;
        // Rows of other lists stand for nodes, browser entries or objects:
        // only an object of the registered viewpoint's model is taken.
        RotVkNode* world = table->getParentNode()->getWorldView();
        ThreeDEntity* object = findTreeObject(world, entity);
        if (object == nullptr) {
            runLog << "copyEntityToRegTable ==> the dragged row is no object of the model being registered"
                   << std::endl;
            return false;
        }
        // The source owner need not be a node. When it is none in this tree, the object's host
        // node stands in for it, so that the viewpoint test in firewallDropsRegTable has a node to
        // work on.
        RotVkNode* node = findTreeNode(world, sourceOwner);
        return copyEntityToRegTable(node != nullptr ? node : object->getHostNode(),
                                    static_cast<RegistrationListView*>(targetOwner), object);
    };
    EntityDestroyedHook& destroyed = entityDestroyedHook();
    // A repeated installation must not save objectDestroyed as its own predecessor: the hook found
    // the first time would be lost from the chain.
    if (destroyed != objectDestroyed) {
        previousDestroyedHook = destroyed;
        destroyed = objectDestroyed;
    }
}

// The status is the index into the array, so the order of the texts is fixed by the codes: 5 gives
// the refusal of clouds, while 7 or -1 gives null. The success text is a format string, which
// registerObjects fills with the number of pairs.
const char* registrationStatusText(int status)
{
    static const char* const texts[] = {
        "Lists do not contain enough objects!\nAdd further matches and try again.",
        "The objects in the lists do not match or are too noisy!\nCheck objects and try again.",
        "The given matches do not provide enough information!\nAdd further matches and try again.",
        "The registration was successful.\n%d matches were used to compute the transformation.",
        "Object must be from the Viewpoint you want to register!\nPlease correct and try again.",
        "Cannot register using clouds!\nSelect ordinary objects and try again.",
        "Cannot register using composites or flows!\nSelect ordinary objects and try again.",
    };
    return status >= 0 && status < 7 ? texts[status] : nullptr;
}

// ---------------------------------------------------------------- entries

RegistrationEntity::RegistrationEntity(ThreeDEntity* object) : threeDEntity(object)
{
    initRegistrationMenus();
    if (registrationDebug)
        runLog << "RegistrationEntity::RegistrationEntity " << static_cast<const void*>(this) << std::endl;
}

// The row was made with a pointer to this entry, so it is removed while the entry still exists.
// Deleting an entry is thus enough to clear both its row and its place in the list.
RegistrationEntity::~RegistrationEntity()
{
    if (registrationDebug)
        runLog << "RegistrationEntity::~RegistrationEntity " << static_cast<const void*>(this) << std::endl;
    deleteEntityRow(theTreeObject);
    theTreeObject = nullptr;
}

// The entry must have its owner list set first, because the list view comes from there. An entry
// that already has a row also gets false, so a repeated call adds no second row.
bool RegistrationEntity::createTreeItem()
{
    if (ownerList == nullptr || threeDEntity == nullptr || theTreeObject != nullptr)
        return false;
    GenericListView* view = ownerList->getListView();
    if (view == nullptr)
        return false;
    // An object without a name gets a row with an empty text.
    const char* name = threeDEntity->getName();
    theTreeObject = newEntityRow(view, this, false, name ? name : "", threeDEntity->getType(),
                                 threeDEntity->getEntityKind(), threeDEntity->isEnabled(), threeDEntity->isSelected(),
                                 false, threeDEntity->hasPlan(), false, 0);
    // The entry stays in its list without a row. It still counts as half of a pair, and
    // setIconMatch logs the missing row and returns.
    if (theTreeObject == nullptr) {
        reportOutOfMemory();
        return false;
    }
    return true;
}

void RegistrationEntity::setIconMatch(bool match)
{
    if (ownerList == nullptr || threeDEntity == nullptr)
        return;
    if (theTreeObject == nullptr) {
        runLog << "RegistrationEntity::setIconMatch ==> theTreeObject is NULL!" << std::endl;
        return;
    }
    // match and !match go in as two separate flags, so exactly one of them is set. The other
    // states are read from the object again, which also brings the icon up to date with them.
    setEntityItemIcon(theTreeObject, threeDEntity->isEnabled(), threeDEntity->isSelected(), false, match, !match,
                      threeDEntity->hasPlan(), false, 0);
}

int RegistrationEntity::linkCallRegTable(int menuIndex)
{
    if (registrationDebug)
        runLog << "RegistrationEntity::linkCallRegTable " << menuIndex << std::endl;
    // The entry destroys itself, so nothing after this may touch a member, and callers must drop
    // their pointer. Returning the constant 1 is still fine.
    if (menuIndex == 0)
        delete this;
    else
        runLog << "RegistrationEntity::linkCallReg ==> ERROR! menuIndex = " << menuIndex << std::endl;
    return 1;
}

// ---------------------------------------------------------------- lists

RegistrationEntity* RegistrationListView::addObject(ThreeDEntity* object)
{
    auto* entry = new (std::nothrow) RegistrationEntity(object);
    if (entry == nullptr)
        return nullptr;
    // The owner is set here because createTreeItem, which callers run next, finds the list view
    // through it.
    entry->setOwnerList(this);
    // An entry that could not be linked belongs to nobody, so it is deleted here and the caller
    // sees null, as when the allocation fails.
    if (entries.addTail(entry) == nullptr) {
        delete entry;
        return nullptr;
    }
    return entry;
}

// Moving an entry changes which object it is paired with in the other list. An entry that is not
// in this list, or is its own target, is left alone; a target from elsewhere counts as no target
// and means the end.
void RegistrationListView::moveObject(RegistrationEntity* entry, RegistrationEntity* target)
{
    if (entry == nullptr || entry == target || entries.findNode(entry) == nullptr)
        return;
    if (target != nullptr && entries.findNode(target) == nullptr)
        target = nullptr;
    const int from = entries.getNodeNumber(entries.findNode(entry));
    if (registrationDebug) {
        runLog << "RegistrationListView::moveObject " << static_cast<const void*>(entry) << " moving to "
               << static_cast<const void*>(target) << std::endl;
        runLog << "list length = " << entries.length() << std::endl;
        if (target != nullptr) {
            const int to = entries.getNodeNumber(entries.findNode(target));
            runLog << "trgtPos = " << to << " ; srcePos = " << from << " ==> shifting distance " << to - from
                   << std::endl;
        } else {
            // The distance takes positions as counted from 0: in a list of four, srcePos 1 gives 4
            // - 1 - 1 = 2 steps to the end.
            runLog << "srcePos = " << from << " ==> shifting to end of list, distance "
                   << entries.length() - 1 - from << std::endl;
        }
    }
    // The target's successor is looked up after the removal, since before it that successor could
    // be the moved entry itself. Example: in A B C D, moving A to C first leaves B C D, then
    // inserts A before D, giving B C A D. With D as target there is no successor, so A goes to the
    // tail.
    entries.removeElement(entry);
    Node<RegistrationEntity>* after = target != nullptr ? entries.findNode(target) : nullptr;
    if (after != nullptr && after->next != nullptr)
        entries.insertBefore(after->next, entry);
    else
        entries.addTail(entry);
    if (registrationDebug) {
        runLog << "List entities are now: " << std::endl;
        int i = 0;
        for (RegistrationEntity* e : getEntries())
            runLog << i++ << " ==> " << static_cast<const void*>(e) << std::endl;
    }
}

void RegistrationListView::deleteAll() { entries.freeNodes(1); }

void RegistrationListView::forgetObject(const ThreeDEntity* object)
{
    // Works on the copy from getEntries, because each deletion unlinks a node from the real list.
    // The loop runs to the end, as one object may have several entries.
    for (RegistrationEntity* entry : getEntries())
        if (entry->getObject() == object)
            delete entry;
}

int RegistrationListView::linkCallRegTable(int menuIndex)
{
    if (menuIndex == 0)
        deleteAll();
    else
        runLog << "RegistrationListView::linkCallRegTable ==> ERROR! menuIndex = " << menuIndex << std::endl;
    return 1;
}

// The order of the output matters: registerObjects calls this for both lists and the solver gets
// the two vectors as parallel arrays.
void RegistrationListView::collectObjects(std::vector<ThreeDEntity*>& out) const
{
    for (RegistrationEntity* entry : getEntries())
        out.push_back(entry->getObject());
}

// A snapshot of the pointers in list order. Later additions and moves do not show in it, and a
// pointer in it dangles once its entry is deleted.
std::vector<RegistrationEntity*> RegistrationListView::getEntries() const
{
    std::vector<RegistrationEntity*> out;
    out.reserve(static_cast<std::size_t>(entries.length()));
    Node<RegistrationEntity>* node = entries.head;
    for (int i = 0; i < entries.count && node != nullptr; ++i, node = node->next)
        out.push_back(node->element);
    return out;
}

// ---------------------------------------------------------------- table

RegistrationTable::RegistrationTable()
{
    if (registrationDebug)
        runLog << "RegistrationTable::RegistrationTable " << static_cast<const void*>(this) << std::endl;
}

// The lists go first, and with them the entries and their rows. The window is not deleted here; it
// is told to drop its table pointer, but not if it already serves another table.
RegistrationTable::~RegistrationTable()
{
    delete referenceList;
    delete unregisteredList;
    if (popUp != nullptr && popUp->getTable() == this)
        popUp->setTable(nullptr);
}

// The window must be set before this runs, because a list gets its list view at creation and an
// existing list is skipped on later calls. A list without a view holds entries that have no rows.
void RegistrationTable::createLists()
{
    if (referenceList == nullptr) {
        referenceList = new (std::nothrow) RegistrationListView(this);
        if (referenceList == nullptr)
            reportOutOfMemory();
        else
            addReferenceObjectsList(referenceList);
    }
    if (unregisteredList == nullptr) {
        unregisteredList = new (std::nothrow) RegistrationListView(this);
        if (unregisteredList == nullptr)
            reportOutOfMemory();
        else
            addUnregisteredObjectsList(unregisteredList);
    }
}

void RegistrationTable::clearLists()
{
    if (referenceList != nullptr)
        referenceList->deleteAll();
    if (unregisteredList != nullptr)
        unregisteredList->deleteAll();
    // With the flag down, a later unregisterObjects does not apply the saved transform any more.
    haveRegistered = false;
}

// An object without a host node, or a table without a viewpoint, gives false.
bool RegistrationTable::belongsToViewpoint(const ThreeDEntity* object) const
{
    if (object == nullptr || parentNode == nullptr)
        return false;
    const RotVkNode* host = object->getHostNode();
    return host != nullptr && host->isInSubtreeOf(parentNode);
}

// Acts on the registered viewpoint itself, not on nodes above or below it. The saved transform
// belonged to that node, so the flag is dropped too; the entries are left to forgetObject and to
// the next opening.
void RegistrationTable::forgetNode(const RotVkNode* node)
{
    if (node == nullptr || node != parentNode)
        return;
    dismissPopUp();
    parentNode = nullptr;
    haveRegistered = false;
}

void RegistrationTable::forgetObject(const ThreeDEntity* object)
{
    if (referenceList != nullptr)
        referenceList->forgetObject(object);
    if (unregisteredList != nullptr)
        unregisteredList->forgetObject(object);
}

// Picks pairs until Esc. True means that picking ended, even if no pair was made; false means that
// there is no viewpoint.
bool RegistrationTable::addMatchings()
{
    if (parentNode == nullptr) {
        runLog << "RegistrationTable::addMatchings ==> parentNode is NULL!" << std::endl;
        return false;
    }
    threeDrawClass_c* window = parentNode->getWindow();
    const ModelDocument* document = parentNode->getDocument();
    for (;;) {
        showStatusMessage(
            "Pick an object from the Viewpoint that you want to register. Hit 'Esc' key when finished.");
        // The first pick of a pair may be of any type; the second is limited to the type found
        // here, so that verifyMatchings sees equal types.
        ThreeDEntity* object = pickObject(window, -1);
        if (object == nullptr) {
            showStatusMessage("Selecting registration correspondences: done.");
            return true;
        }
        if (!belongsToViewpoint(object)) {
            message("Object must be from the Viewpoint\nyou want to register!\nPlease try again.", 0);
            continue;
        }
        // The previous pair is still highlighted at this point; clearing it leaves the current
        // pair as the marked one.
        if (document != nullptr)
            document->clearHighlights();
        object->setHighlighted(1);
        if (document != nullptr)
            document->redrawHighlighted();
        ThreeDEntity* reference = nullptr;
        // A reference from the wrong viewpoint repeats this inner pick alone, so the object
        // already chosen is kept.
        for (;;) {
            showStatusMessage("Pick corresponding object from the reference Viewpoint/ImageNode. Hit 'Esc' key "
                              "when finished.");
            reference = pickObject(window, object->getType());
            if (reference == nullptr || !belongsToViewpoint(reference))
                break;
            message("The reference object must not be from\nthe Viewpoint being registered!\nPlease try again.", 0);
        }
        // Esc at the second pick drops the half pair. Neither list has been touched yet, so they
        // stay parallel.
        if (reference == nullptr) {
            showStatusMessage("Done.");
            object->setHighlighted(0);
            if (document != nullptr)
                document->repaintWindow();
            return true;
        }
        reference->setHighlighted(1);
        if (document != nullptr)
            document->redrawHighlighted();
        // Both halves are appended together, and only once both are known. Each goes to the end of
        // its list, so with lists of equal length they share one index.
        if (unregisteredList != nullptr)
            if (RegistrationEntity* entry = unregisteredList->addObject(object))
                entry->createTreeItem();
        if (referenceList != nullptr)
            if (RegistrationEntity* entry = referenceList->addObject(reference))
                entry->createTreeItem();
    }
}

// Checks the counts first, then pair by pair, and stops at the first failure. With three pairs of
// which the second differs in type, pair one is marked as matched, pair two as mismatched, and
// pair three keeps the icon it had.
bool RegistrationTable::verifyMatchings()
{
    const int references = referenceList != nullptr ? referenceList->count() : 0;
    const int unregistered = unregisteredList != nullptr ? unregisteredList->count() : 0;
    if (references == 0) {
        message("There are no objects to reference against!\nVerification failed.", 0);
        return false;
    }
    if (unregistered == 0) {
        message("There are no objects to register!\nVerification failed.", 0);
        return false;
    }
    if (references != unregistered) {
        message("There must be the same number of objects in each list!\nVerification failed.", 0);
        return false;
    }
    // From here both lists exist and have the same nonzero count, so one index serves both.
    const std::vector<RegistrationEntity*> a = referenceList->getEntries();
    const std::vector<RegistrationEntity*> b = unregisteredList->getEntries();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool match = a[i]->getObject()->getType() == b[i]->getObject()->getType();
        a[i]->setIconMatch(match);
        b[i]->setIconMatch(match);
        if (!match) {
            message("One or more objects do not match!\nVerification failed.", 0);
            return false;
        }
        // The icon tells about the types alone: a pair marked as matched can still fail here
        // because its object lies outside the viewpoint.
        if (!belongsToViewpoint(b[i]->getObject())) {
            message("Unregistered objects must be from\nthe Viewpoint you want to register!\nVerification failed.",
                    0);
            return false;
        }
    }
    return true;
}

// Shared by registering and taking back; parentNode must be set. The matrices are refreshed before
// the window is repainted, so that the drawing uses the new transform.
void RegistrationTable::applyTransform(const Vector& rotation, const Vector& translation)
{
    parentNode->setTransform(rotation, translation);
    parentNode->refreshMatrices();
    if (const ModelDocument* document = parentNode->getDocument()) {
        document->clearHighlights();
        document->repaintWindow();
    }
    parentNode->setViewStatic(1);
}

// The result tells that the lists passed and the solver ran, not that it succeeded: a solver
// failure is shown to the user and still gives true.
bool RegistrationTable::registerObjects()
{
    if (!verifyMatchings())
        return false;
    if (parentNode == nullptr) {
        runLog << "RegistrationTable::registerObjects ==> parentNode is NULL!" << std::endl;
        return false;
    }
    ObjectRegistration solver;
    solver.setWorldNode(parentNode->getWorldView());
    solver.setViewpointNode(parentNode);
    setWaitCursor();
    std::vector<ThreeDEntity*> references, unregistered;
    referenceList->collectObjects(references);
    unregisteredList->collectObjects(unregistered);
    double rotation[3] = {0, 0, 0}, translation[3] = {0, 0, 0};
    const int status = solver.solve(references, unregistered, rotation, translation);
    restoreCursor();
    if (status == objectRegistrationSuccess) {
        // Saved before applyTransform overwrites it. One transform is kept, so after two
        // registrations in a row unregisterObjects returns to the state between them, not to the
        // first position.
        savedRotation = parentNode->getRotation();
        savedTranslation = parentNode->getTranslation();
        haveRegistered = true;
        applyTransform(Vector(rotation[0], rotation[1], rotation[2]),
                       Vector(translation[0], translation[1], translation[2]));
        char text[160];
        // The number shown is the count of pairs handed to the solver: four pairs give "4 matches
        // were used".
        std::snprintf(text, sizeof text, registrationStatusText(status), static_cast<int>(references.size()));
        message(text, 1);
    } else {
        message(registrationStatusText(status), 0);
    }
    return true;
}

bool RegistrationTable::unregisterObjects()
{
    if (registrationDebug)
        runLog << "RegistrationTable::unregisterObjects : haveRegistered = " << haveRegistered << std::endl;
    if (parentNode == nullptr) {
        runLog << "RegistrationTable::uregisterObjects ==> parentNode is NULL!" << std::endl;
        return false;
    }
    // Must come before clearLists, which lowers the flag. A second call in a row therefore empties
    // the lists and leaves the transform alone.
    if (haveRegistered)
        applyTransform(savedRotation, savedTranslation);
    clearLists();
    return true;
}

void RegistrationTable::showPopUp()
{
    if (popUp != nullptr)
        popUp->showPopUp();
}

void RegistrationTable::dismissPopUp()
{
    if (popUp != nullptr)
        popUp->dismiss();
}

void RegistrationTable::setCaption(const std::string& name)
{
    if (popUp != nullptr)
        popUp->setCaption(QString::fromUtf8(name.c_str()));
}

void RegistrationTable::setBorderColour(int colour)
{
    if (popUp != nullptr)
        popUp->setBorderColour(colour);
}

void RegistrationTable::setViewpointName(const std::string& text)
{
    if (popUp != nullptr)
        popUp->setViewpointName(QString::fromUtf8(text.c_str()));
}

// The two callers differ in the window method that makes the view, passed here as a member
// pointer, and in the name used for the log.
void RegistrationTable::addObjectsList(RegistrationListView* list, const char* logName,
                                       GenericListView* (RegistrationTableWindow::*make)(void*))
{
    if (list == nullptr) {
        runLog << "RegistrationTable::" << logName << " ==> objectsList is NULL!" << std::endl;
        return;
    }
    if (popUp != nullptr)
        list->setListView((popUp->*make)(list));
}

void RegistrationTable::addReferenceObjectsList(RegistrationListView* list)
{
    addObjectsList(list, "addReferenceObjectsList", &RegistrationTableWindow::addReferenceList);
}

void RegistrationTable::addUnregisteredObjectsList(RegistrationListView* list)
{
    addObjectsList(list, "addUnregisteredObjectsList", &RegistrationTableWindow::addUnregisteredList);
}

// ---------------------------------------------------------------- program side

RegistrationTable* currentRegistrationTable() { return tableSlot(); }

void openObjectRegistration(RotVkNode* viewpoint)
{
    // Viewpoints are the nodes at level 1; a call for any other node does nothing.
    if (viewpoint == nullptr || viewpoint->getLevel() != 1)
        return;
    // A reference to the slot itself, so the table is already visible through
    // currentRegistrationTable while its window is being made.
    RegistrationTable*& table = tableSlot();
    if (table == nullptr) {
        table = new RegistrationTable;
        RegistrationWindowMaker make = seamOrReport(registrationWindowMaker(), "registrationWindowMaker");
        RegistrationTableWindow* popUp = make != nullptr ? make(table) : nullptr;
        if (popUp == nullptr) {
            runLog << "RotVkNode::registerWithObjects ==> error popping-up 'Viewpoint Registration' dialogue!"
                   << std::endl;
            return;
        }
        // Before createLists, which asks this window for the list views.
        table->setPopUp(popUp);
        table->createLists();
    }
    const ModelDocument* document = viewpoint->getDocument();
    table->setCaption(document != nullptr ? document->getWindowModelName() : std::string());
    // The model windows carry no border colour of their own yet: grey.
    table->setBorderColour(0);
    table->setViewpointName(viewpoint->getNameString());
    // The entries and the saved transform belong to the viewpoint opened before. Both must be out
    // of use before the new one is set, or unregisterObjects could apply the old node's transform
    // to it.
    table->clearLists();
    table->setParentNode(viewpoint);
    table->showPopUp();
}

void forgetRegistrationNode(const RotVkNode* node)
{
    if (RegistrationTable* table = currentRegistrationTable())
        table->forgetNode(node);
}

ObjectPickFunction& objectPickFunction()
{
    // The window's own pick (pickObjectOfFitType) once the program installs it.
    static ObjectPickFunction pick = nullptr;
    return pick;
}

// A writable slot, assigned through the returned reference. Being a local static, it is ready at
// the first call, even from the start-up code of another source.
RegistrationWindowMaker& registrationWindowMaker()
{
    static RegistrationWindowMaker make = nullptr;
    return make;
}

// Null stands both for Esc and for no installed pick; addMatchings treats the two alike and ends.
ThreeDEntity* pickObject(threeDrawClass_c* window, int fitType)
{
    ObjectPickFunction pick = objectPickFunction();
    return pick != nullptr ? pick(window, fitType) : nullptr;
}

// Code 0 is the menu of a list, 1 that of an entry, others give null. A menu may be asked for
// before any entry exists, hence the build step here. The caller gets a pointer to the shared menu
// and must not delete it.
PopFunctionList* getRegistrationMenu(int code)
{
    initRegistrationMenus();
    if (code == 0)
        return &listMenu;
    if (code == 1)
        return &entryMenu;
    return nullptr;
}

int linkCallRegTable(RegistrationListView* rlv, RegistrationEntity* regEnt, int table, int menuIndex)
{
    if (registrationDebug)
        runLog << "linkCallRegTable ==> list, entity, table, item = " << static_cast<const void*>(rlv) << " "
               << static_cast<const void*>(regEnt) << " " << table << " " << menuIndex << std::endl;
    // The entry is tested first because index 0 is valid in both menus: with both pointers given,
    // asking the list first would empty it when one row was to be removed. The table number is
    // merely logged.
    if (regEnt != nullptr)
        return regEnt->linkCallRegTable(menuIndex);
    if (rlv != nullptr)
        return rlv->linkCallRegTable(menuIndex);
    runLog << "linkCallRegTable ==> both regEnt and rlv are NULL !!" << std::endl;
    return -1;
}

bool moveEntityWithinRegTable(RegistrationListView* srceDestList, RegistrationEntity* srceEntity,
                              RegistrationEntity* target)
{
    if (currentRegistrationTable() == nullptr)
        return false;
    if (registrationDebug)
        runLog << "moveEntityWithinRegTable ==> " << static_cast<const void*>(srceDestList) << " "
               << static_cast<const void*>(srceEntity) << " " << static_cast<const void*>(target) << std::endl;
    if (srceEntity == nullptr || srceDestList == nullptr) {
        runLog << "moveEntityWithinRegTable ==> NULL source entity or list: srceEntity, srceDestList = "
               << static_cast<const void*>(srceEntity) << " " << static_cast<const void*>(srceDestList)
               << std::endl;
        return false;
    }
    // The list and its rows are moved separately and must end in the same order, as the user reads
    // the pairs from the rows. An entry dropped on itself moves in neither.
    srceDestList->moveObject(srceEntity, target);
    if (EntityListViewItem* item = srceEntity->getTreeItem())
        if (target != srceEntity)
            displaceItem(item, target != nullptr ? target->getTreeItem() : nullptr);
    return true;
}

// Decides whether a drop is taken. status is written on a refusal by type or viewpoint; without a
// table the answer is false and status stays as it was. The type is tested first, so a cloud from
// a foreign viewpoint reports registrationCloudRefused, not registrationForeignObject.
bool firewallDropsRegTable(int& status, ThreeDEntity* object, RotVkNode* srceNode, RegistrationListView* destList)
{
    RegistrationTable* table = currentRegistrationTable();
    if (table == nullptr)
        return false;
    const int type = object != nullptr ? object->getType() : -1;
    if (type == ArCLOUD) {
        status = registrationCloudRefused;
        return false;
    }
    if (type == ArCOMPOSITE_GROUP || type == ArPIPE_FLOW) {
        status = registrationGroupRefused;
        return false;
    }
    // The viewpoint rule holds for the list of objects to register; a drop on the reference list
    // passes whatever its source node is.
    if (destList == table->getUnregisteredList() &&
        (srceNode == nullptr || table->getParentNode() == nullptr || !srceNode->isInSubtreeOf(table->getParentNode()))) {
        status = registrationForeignObject;
        return false;
    }
    return true;
}

bool copyEntityToRegTable(RotVkNode* srceNode, RegistrationListView* destList, ThreeDEntity* srceEntity)
{
    if (currentRegistrationTable() == nullptr)
        return false;
    if (srceNode == nullptr || destList == nullptr || srceEntity == nullptr) {
        runLog << "copyEntityToRegTable ==> NULL node, list or entity: srceNode, destList, srceEntity = "
               << static_cast<const void*>(srceNode) << " " << static_cast<const void*>(destList) << " "
               << static_cast<const void*>(srceEntity) << std::endl;
        return false;
    }
    // The starting value is not shown to the user: the table was checked above, so a refusal below
    // has set a code of its own.
    int status = objectRegistrationSuccess;
    const bool accepted = firewallDropsRegTable(status, srceEntity, srceNode, destList);
    if (registrationDebug)
        runLog << "copyEntityToRegTable ==> firewallDropsRegTable status = " << accepted << std::endl;
    if (!accepted) {
        message(registrationStatusText(status), 0);
        return false;
    }
    // The entry refers to the same object, which is neither copied nor taken out of its source
    // list.
    if (RegistrationEntity* entry = destList->addObject(srceEntity))
        entry->createTreeItem();
    return true;
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda reads the slot when it is called, not when this object is built, so a pick installed
// later during start-up is still seen.
const SeamListing listedSeam("objectPickFunction", [] { return static_cast<bool>(objectPickFunction()); });
const SeamListing listedWindowSeam("registrationWindowMaker",
                                   [] { return static_cast<bool>(registrationWindowMaker()); });
}  // namespace
