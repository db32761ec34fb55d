/*
 * Implements annotations, their ends and their entries for parent scans, as shown in a browser
 * tree and kept in a store that may be backed by a database. An annotation owns its parent
 * entries, while entries and ends point back to it with raw pointers that have to be reset
 * whenever data moves between annotations. Menu commands that change stored data lock and refresh
 * the store, check that the annotation still exists, make the change, then save and unlock. The
 * refresh or the change itself can delete the object whose method is running, so those methods
 * keep what they need in locals. Messages and the rename prompt go through callbacks installed
 * from outside.
 */
#include "Annotation.h"

#include "core/Seam.h"
#include "AnnotationStore.h"
#include "AnnotationWindow.h"

#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"
#include "modeller/solids/SolidRegistry.h"

#include <cmath>
#include <iostream>

namespace {
AnnotationMessageCallback messageCallback = nullptr;
AnnotationRenamePrompt renamePrompt = nullptr;

// Shared by the commands that find, after refreshing the store, that their annotation has
// vanished.
const char* const goneText = "This annotation no longer exists.";

// Serves both AnnotationScan and AnnotationEnd, which have the same font field names. Without
// current options the target keeps its initial values; the colour is not touched in either case.
template <typename Fonted>
void applyFontDefaults(Fonted& target)
{
    if (GlobalVariables* options = currentOptions()) {
        target.fontName = options->AnnotationFontFamily;
        target.fontSize = options->AnnotationFontSize;
        target.fontWeight = options->AnnotationFontWeight;
        target.fontItalic = options->AnnotationFontItalic > 0;
    }
}

double length(const Vector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A zero vector comes back unchanged, which avoids a division by zero; callers can therefore not
// count on length 1.
Vector unit(const Vector& v)
{
    const double l = length(v);
    return l > 0 ? v / l : v;
}

Vector cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
}

void setAnnotationMessageCallback(AnnotationMessageCallback callback)
{
    messageCallback = callback;
}

// Tries the callback set here first, then the one installed at start-up. With neither, the answer
// is 0, which confirmDelete does not take as a yes, so nothing is deleted without a confirmation.
int annotationMessage(const std::string& text, int kind)
{
    if (messageCallback)
        return messageCallback(text.c_str(), kind);
    // The program's start-up installs its message box for the annotations
    // once, in the solid-model layer's registry.
    if (AnnotationMessageFunction installed = annotationMessageFunction())
        return installed(text.c_str(), kind);
    return 0;
}

// Hands back the former prompt so that a caller can put it back afterwards.
AnnotationRenamePrompt setAnnotationRenamePrompt(AnnotationRenamePrompt prompt)
{
    const AnnotationRenamePrompt previous = renamePrompt;
    renamePrompt = prompt;
    return previous;
}

// ---- AnnotationScan -------------------------------------------------------------

AnnotationScan::AnnotationScan()
{
    applyFontDefaults(*this);
}

AnnotationScan::AnnotationScan(const std::string& name, Annotation* owningAnnotation, AnnotationWindow* view)
    : CompBrowserEntry(owningAnnotation), window(view), owner(owningAnnotation), scanName(name)
{
    applyFontDefaults(*this);
    if (window)
        setListView(window->componentsListView());
}

AnnotationScan::AnnotationScan(const AnnotationScan& other) : CompBrowserEntry(other)
{
    *this = other;
}

// The owner and window pointers are copied as they are, so the copy still refers to the source's
// annotation. Code that gives the copy to another annotation has to reset the owner, as
// Annotation::assign does.
AnnotationScan& AnnotationScan::operator=(const AnnotationScan& other)
{
    if (this == &other)
        return *this;
    CompBrowserEntry::operator=(other);
    listView = other.listView;
    scanName = other.scanName;
    owner = other.owner;
    window = other.window;
    active = other.active;
    textColumn = other.textColumn;
    textRow = other.textRow;
    fontSize = other.fontSize;
    fontName = other.fontName;
    fontColour = other.fontColour;
    fontWeight = other.fontWeight;
    fontItalic = other.fontItalic;
    verified = other.verified;
    return *this;
}

// Updates the flag, the tree highlight and, only if an annotation is passed, its parent record and
// the database. Pass null when the record is already being handled, as assign does, to keep the
// change in memory.
void AnnotationScan::setVerified(bool flag, Annotation* owningAnnotation)
{
    verified = flag;
    if (treeItem)
        setItemHighlighted(treeItem, flag);
    if (owningAnnotation) {
        for (AnnotationParent& parent : owningAnnotation->parents()) {
            // Matches by address and not by scan name, so only the record that owns this very
            // entry changes.
            if (parent.entry.get() == this)
                parent.verified = flag;
        }
        owningAnnotation->updateParentVerifiedInDatabase(scanName, flag);
    }
}

void AnnotationScan::deactivateAll()
{
    if (owner && owner->store)
        owner->store->clearScanActiveFlags();
    if (window)
        window->clearViewpoint();
}

// The browser hands its menu's hide flags as one array, one byte an item.
void AnnotationScan::setMenuFilter(char** flags)
{
    if (!window || !flags || !*flags)
        return;
    // A 1 leaves the item out and a 0 keeps it; the array needs room for five bytes. A loaded scan
    // without a bubble view on a tie-in annotation gives 0 for items 1, 2 and 4, and 1 for items 0
    // and 3. The positions have to match the entry numbers in menuAction.
    char* leaveOut = *flags;
    const bool loaded = window->isScanLoaded(scanName);
    leaveOut[0] = loaded ? 1 : 0;
    leaveOut[1] = loaded ? 0 : 1;
    leaveOut[2] = loaded ? 0 : 1;
    leaveOut[3] = loaded && window->scanHasBubbleView(scanName) ? 0 : 1;
    leaveOut[4] = (owner == nullptr || owner->type != AnnotationTieIn) ? 1 : 0;
}

int AnnotationScan::menuAction(int table, int entry, int)
{
    if (table != 7)
        return 0;
    if (entry >= 0 && entry <= 3) {
        if (!window)
            return 0;
        switch (entry) {
        case 0: window->loadScan(scanName); break;
        case 1: window->unloadScan(scanName); break;
        case 2: window->showScan(scanName, 0); break;
        default: window->showScan(scanName, 1); break;
        }
        return 0;
    }
    // Entry 4 removes this scan from its annotation, and the same condition on the type hides it
    // in setMenuFilter.
    if (entry != 4 || owner == nullptr || owner->type != AnnotationTieIn || owner->store == nullptr)
        return 0;
    // Removing the parent destroys this entry, and the refresh may already have done so. From the
    // lock on, only these locals are used; the name has to be a copy because removeParent2D still
    // reads it after the erase.
    AnnotationStore* owningStore = owner->store;
    Annotation* annotation = owner;
    const std::string name = scanName;
    bool refreshed = false;
    owningStore->lockAndRefresh(refreshed);
    // The pointer is only compared here, not followed, since the annotation may no longer exist
    // after a refresh.
    if (refreshed && !owningStore->contains(annotation))
        annotationMessage(goneText, 0);
    else
        annotation->removeParent2D(name);  // deletes this entry
    // Runs on both branches, so the lock taken above is released even when the annotation has
    // gone.
    owningStore->saveAndUnlock();
    return 0;
}

// ---- AnnotationEnd --------------------------------------------------------------

AnnotationEnd::AnnotationEnd()
{
    applyFontDefaults(*this);
}

// Leaves the end's own owner alone, but the copied scan entry brings along the owner of the source
// entry, which the caller has to correct.
void AnnotationEnd::copyFrom(const AnnotationEnd& other)
{
    scanName = other.scanName;
    scanEntry = other.scanEntry;
    scanColumn = other.scanColumn;
    scanRow = other.scanRow;
    textColumn = other.textColumn;
    textRow = other.textRow;
    fontSize = other.fontSize;
    fontName = other.fontName;
    fontColour = other.fontColour;
    fontWeight = other.fontWeight;
    fontItalic = other.fontItalic;
    point = other.point;
    markStyle = other.markStyle;
}

// ---- Annotation -----------------------------------------------------------------

Annotation::Annotation()
{
    // The ends and their entries hold the address of this object, so their owners have to be set
    // again whenever end data arrives from another annotation.
    end1.owner = this;
    end2.owner = this;
    end1.scanEntry.owner = this;
    end2.scanEntry.owner = this;
}

Annotation::Annotation(int32_t kind, const std::string& text, const std::string& categoryName, const Vector& point,
                       const std::string& scanName, int32_t scanColumn, int32_t scanRow, AnnotationWindow* view,
                       AnnotationStore* owningStore)
    : Annotation()
{
    type = kind;
    label = text;
    category = categoryName;
    // Sets the store as well as the window, so it has to come before the filing below, which would
    // otherwise be skipped for lack of a store. Type, label and category are filled in earlier so
    // that the store sees them.
    setWindow(view, owningStore);
    if (store)
        store->fileUnderFolder(*this);
    end1.point = point;
    end1.scanName = scanName;
    end1.scanColumn = scanColumn;
    end1.scanRow = scanRow;
    // The text starts at the marked pixel itself; setSecondEnd does the same for the other end.
    end1.textColumn = scanColumn;
    end1.textRow = scanRow;
    end1.scanEntry = AnnotationScan(scanName, this, window);
    end1.scanEntry.setParentEntry(this);
}

Annotation::~Annotation()
{
    if (window) {
        if (!end1.scanName.empty())
            window->repaintScanViews(end1.scanName);
        if (!end2.scanName.empty())
            window->repaintScanViews(end2.scanName);
    }
    // The store may still hold this annotation as its active one, and that pointer would dangle
    // once the destructor has finished.
    if (store)
        store->forgetActiveAnnotation(this);
    // Destroys the parent entries while the other members are still alive, instead of leaving it
    // to the order of member destruction.
    parents_.clear();
}

void Annotation::setWindow(AnnotationWindow* view, AnnotationStore* owningStore)
{
    window = view;
    store = owningStore;
    if (window)
        setListView(window->componentsListView());
}

void Annotation::setSecondEnd(const Vector& point, const std::string& scanName, int32_t column, int32_t row)
{
    end2.point = point;
    end2.scanName = scanName;
    end2.scanColumn = column;
    end2.scanRow = row;
    end2.textColumn = column;
    end2.textRow = row;
    end2.scanEntry = AnnotationScan(scanName, this, window);
    end2.scanEntry.setParentEntry(this);
}

// Compares only type, label and category; two annotations at different points or with different
// parents count as the same.
bool Annotation::isSameAs(const Annotation& other) const
{
    return type == other.type && label == other.label && category == other.category;
}

// Measures from the first end, also for annotations with two ends. If there is no window or it
// does not know the scan, a default Vector stands in for the scan position, so the caller still
// gets a number to sort by.
double Annotation::scanDistance(const std::string& scanName) const
{
    Vector position;
    if (!window || !window->scanPosition(scanName, position))
        position = Vector();
    return length(position - end1.point);
}

// Keeps the list ordered from the nearest scan to the farthest. The strict comparison puts a new
// scan behind those at equal distance: adding 5 to distances 2, 5, 9 gives 2, 5, 5, 9, with the
// new one third. The entry may be null, so readers of the list have to check it.
void Annotation::addParent2D(const std::string& scanName, std::unique_ptr<AnnotationScan> entry, bool verified)
{
    const double distance = scanDistance(scanName);
    auto place = parents_.begin();
    for (; place != parents_.end(); ++place) {
        if (scanDistance(place->scanName) > distance)
            break;
    }
    if (entry) {
        entry->owner = this;
        entry->setParentEntry(this);
    }
    AnnotationParent parent;
    parent.scanName = scanName;
    parent.verified = verified;
    parent.entry = std::move(entry);
    parents_.insert(place, std::move(parent));
}

// Removes the first match from the list, then from the database; an unknown name changes nothing.
// The name must not refer to a string inside the parent or its entry, because it is read again
// after the erase has destroyed both. The erase also invalidates the iterator, hence the return.
void Annotation::removeParent2D(const std::string& scanName)
{
    for (auto it = parents_.begin(); it != parents_.end(); ++it) {
        if (it->scanName == scanName) {
            parents_.erase(it);
            deleteParentFromDatabase(scanName);
            return;
        }
    }
}

// Leaves the verified argument untouched when the scan is not a parent, so look at the result
// first.
bool Annotation::findParent2D(const std::string& scanName, bool& verified) const
{
    for (const AnnotationParent& parent : parents_) {
        if (parent.scanName == scanName) {
            verified = parent.verified;
            return true;
        }
    }
    return false;
}

AnnotationScan* Annotation::getParentEntry(const std::string& scanName) const
{
    for (const AnnotationParent& parent : parents_) {
        if (parent.scanName == scanName)
            return parent.entry.get();
    }
    return nullptr;
}

void Annotation::getParentTextData(const std::string& scanName, int32_t& column, int32_t& row, int32_t& size,
                                   std::string& fontName, uint32_t& colour) const
{
    // A value of -1 tells the caller that no parent with a live entry was found; font name and
    // colour then keep what the caller put in.
    column = row = size = -1;
    for (const AnnotationParent& parent : parents_) {
        if (parent.scanName == scanName && parent.entry) {
            column = parent.entry->textColumn;
            row = parent.entry->textRow;
            size = parent.entry->fontSize;
            fontName = parent.entry->fontName;
            colour = parent.entry->fontColour;
        }
    }
}

// Changes the live entries only and writes nothing to the database; parents without an entry are
// skipped.
void Annotation::setParentTextData(const std::string& scanName, int32_t column, int32_t row, int32_t size,
                                   const std::string& fontName, uint32_t colour, int32_t weight, bool italic)
{
    for (AnnotationParent& parent : parents_) {
        if (parent.scanName != scanName || !parent.entry)
            continue;
        AnnotationScan& entry = *parent.entry;
        entry.textColumn = column;
        entry.textRow = row;
        entry.fontSize = size;
        entry.fontName = fontName;
        entry.fontColour = colour;
        entry.fontWeight = weight;
        entry.fontItalic = italic;
    }
}

// Takes over the contents of a re-read annotation while this object keeps its address, so pointers
// to it stay valid. With live parents A, B and fresh parents B, C the result is the live B
// followed by the moved C, and A is destroyed. Surviving parents keep their old order and new ones
// go to the end, without sorting by distance. The fresh annotation is emptied of its parents.
void Annotation::assign(Annotation& fresh)
{
    type = fresh.type;
    label = fresh.label;
    category = fresh.category;
    active = fresh.active;
    shown = fresh.shown;
    end1.copyFrom(fresh.end1);
    end2.copyFrom(fresh.end2);
    // copyFrom brought over entries that point to the fresh annotation, which would dangle once
    // that one is deleted.
    end1.scanEntry.owner = end2.scanEntry.owner = this;
    window = fresh.window;
    store = fresh.store;

    // Live entries of parents that are still there keep their items.
    std::vector<AnnotationParent> merged;
    merged.reserve(fresh.parents_.size());
    // Marks the fresh parents already paired, so that each is used once even if a scan name occurs
    // twice.
    std::vector<bool> taken(fresh.parents_.size(), false);
    for (AnnotationParent& live : parents_) {
        for (size_t i = 0; i < fresh.parents_.size(); ++i) {
            if (!taken[i] && fresh.parents_[i].scanName == live.scanName) {
                taken[i] = true;
                live.verified = fresh.parents_[i].verified;
                if (live.entry)
                    live.entry->setVerified(live.verified, nullptr);
                // The live record moves and not the fresh one, so the entry and its tree item
                // survive the merge.
                merged.push_back(std::move(live));
                break;
            }
        }
    }
    for (size_t i = 0; i < fresh.parents_.size(); ++i) {
        if (taken[i])
            continue;
        AnnotationParent moved = std::move(fresh.parents_[i]);
        if (moved.entry) {
            moved.entry->owner = this;
            moved.entry->setParentEntry(this);
            // Its item hung under the re-read annotation, which goes: it
            // gets one of its own under this annotation.
            if (EntityListViewItem* item = moved.entry->getTreeItem()) {
                // Clears the entry's pointer before the item is deleted, so the entry does not
                // hold on to a dead item; idItem below then starts from an entry without one.
                moved.entry->setTreeItem(nullptr);
                if (seamOrReport(compBrowserHooks().deleteTreeItem,
                                 "compBrowserHooks.deleteTreeItem"))
                    compBrowserHooks().deleteTreeItem(item);
            }
            moved.entry->idItem();
            moved.entry->setVerified(moved.verified, nullptr);
        }
        merged.push_back(std::move(moved));
    }
    // Replacing the list destroys the old records that found no partner, together with their
    // entries.
    parents_ = std::move(merged);
    fresh.parents_.clear();
}

// Renames the scan in every place where this annotation mentions it: both ends, which may name the
// same scan, and all matching parents. The name, the entry, the tree text and the database have to
// change together, because later lookups go by name.
void Annotation::renameScan(const std::string& oldName, const std::string& newName)
{
    long long key = 0;
    findDatabaseId(key);
    for (AnnotationEnd* end : {&end1, &end2}) {
        if (end->scanName != oldName)
            continue;
        end->scanName = newName;
        end->scanEntry.scanName = newName;
        end->scanEntry.setItemText(newName.c_str());
        updateScanNameInDatabase(key, newName, end == &end1);
    }
    for (AnnotationParent& parent : parents_) {
        if (parent.scanName != oldName)
            continue;
        parent.scanName = newName;
        if (parent.entry) {
            parent.entry->scanName = newName;
            parent.entry->setItemText(newName.c_str());
        }
    }
    if (!parents_.empty())
        updateParentNameInDatabase(key, oldName, newName);
}

// Fills the hide flags, with 1 meaning left out, in the order menuAction numbers its items. The
// measurement type writes eight bytes and the others seven. A visible measurement that is no
// folder, in database mode, gives 0, 0, 0, 1, 1, 0, 0, 0.
void Annotation::setMenuFilter(char** flags)
{
    if (!window || !flags || !*flags)
        return;
    char* leaveOut = *flags;
    const bool folder = store && store->isFolder(this);
    const bool fileMode = !store || !store->inDatabaseMode();
    int i = 0;
    leaveOut[i++] = folder;
    leaveOut[i++] = folder;
    leaveOut[i++] = folder;
    // This extra item is offered on folders only, and exists only in the measurement menu; every
    // later flag moves up by one because of it.
    if (type == AnnotationMeasurement)
        leaveOut[i++] = !folder;
    leaveOut[i++] = shown;
    leaveOut[i++] = !shown;
    leaveOut[i++] = fileMode;
    leaveOut[i++] = 0;
}

int Annotation::menuAction(int table, int entry, int)
{
    const bool measurementMenu = table == 4 && type == AnnotationMeasurement;
    const bool annotationMenu = (table == 5 || table == 6) && (type == AnnotationTieIn || type == AnnotationLabelled);
    if (!measurementMenu && !annotationMenu)
        return 0;
    // Both menus are one list; the measurement menu has one item more.
    int item = entry;
    // Entry 3 of the shorter menu becomes item 4, which shows the annotation, so that one switch
    // serves both menus.
    if (!measurementMenu && item >= 3)
        ++item;
    switch (item) {
    // This can delete the annotation, so nothing after the switch may read a member.
    case 0: confirmDelete(); break;
    case 1: rename(); break;
    case 2: goTo(); break;
    case 3: labelActiveMeasurement(); break;
    case 4:
        shown = true;
        refreshViews();
        break;
    case 5:
        shown = false;
        refreshViews();
        break;
    case 6:
        if (store && store->inDatabaseMode())
            store->reloadFromDatabase();
        break;
    case 7:
        if (window)
            window->exportNodesAndTargets();
        break;
    default: break;
    }
    return 0;
}

void Annotation::confirmDelete()
{
    if (!store || store->isFolder(this) || !store->contains(this))
        return;
    // Asks before taking the lock, so the store is not held while the question is open. Only an
    // answer of 1 goes on to delete.
    if (annotationMessage("Are you sure you wish to\ndelete '" + label + "'?", 2) != 1)
        return;
    // Kept in a local because the member is gone once the annotation has been removed, while the
    // store still has to be unlocked.
    AnnotationStore* owningStore = store;
    bool refreshed = false;
    owningStore->lockAndRefresh(refreshed);
    if (refreshed && !owningStore->contains(this))
        annotationMessage(goneText, 0);
    else
        owningStore->removeAnnotation(this);  // this is gone from here on
    owningStore->saveAndUnlock();
}

void Annotation::rename()
{
    if (!store)
        return;
    AnnotationStore* owningStore = store;
    bool refreshed = false;
    owningStore->lockAndRefresh(refreshed);
    if (refreshed && !owningStore->contains(this)) {
        annotationMessage(goneText, 0);
    } else {
        std::string newLabel;
        // Without a prompt, or when it returns false, the label stays as it is and the method goes
        // straight to the unlock.
        if (renamePrompt && renamePrompt(label, newLabel)) {
            updateLabelInDatabase(newLabel);
            // The marker is found by its old label, so this has to happen before the label is
            // overwritten.
            if (type == AnnotationTieIn && window)
                window->renameTieInMarker(label, newLabel);
            label = newLabel;
            setItemText(label.c_str());
        }
    }
    owningStore->saveAndUnlock();
}

// Moves the viewer to 4 units in front of the first end, keeping its present line of sight to it.
// With the eye at the origin and the target at (10, 0, 0), f is (1, 0, 0), side is (0, -1, 0), up
// is (0, 0, 1) and the new position is (6, 0, 0). Returns 0 only when there is no window.
int Annotation::goTo()
{
    if (!window)
        return 0;
    const std::string viewerScan = type == AnnotationTieIn ? std::string() : end1.scanName;
    Vector eye;
    window->viewerPosition(viewerScan, eye);
    const Vector target = end1.point;
    std::cout << "New point " << target.x << " " << target.y << " " << target.z << std::endl;
    const Vector f = unit(target - eye);
    const Vector side = unit(cross(f, Vector(0, 0, 1)));
    const Vector up = unit(cross(side, f));
    window->lookAt(viewerScan, target, target - 4.0 * f, f, up);
    return 1;
}

// Repaints the views of unverified parents and of both ends, then the active views, so a change of
// the shown flag becomes visible; verified parents are passed over here.
void Annotation::refreshViews()
{
    if (!window)
        return;
    for (const AnnotationParent& parent : parents_) {
        if (!parent.verified)
            window->repaintScanViews(parent.scanName);
    }
    if (!end1.scanName.empty())
        window->repaintScanViews(end1.scanName);
    if (!end2.scanName.empty())
        window->repaintScanViews(end2.scanName);
    window->repaintActiveViews();
}

void Annotation::deactivateAll()
{
    if (store)
        store->clearActiveFlags();
    if (window)
        window->clearViewpoint();
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda reads the prompt each time it is called, so the check sees what is installed at that
// moment and not what was there when this object was built.
const SeamListing listedSeam("setAnnotationRenamePrompt", [] { return static_cast<bool>(renamePrompt); });
}  // namespace
