/*
 * Keeps a window's annotations in an owning list and brings it into line with a shared file or
 * database. In file mode a change runs from lockAndRefresh, which takes the lock and reloads the
 * list if the stored digest no longer matches, through the edit, to saveAndUnlock, which writes
 * the text and lets go. The digest recorded by the last load or save is what both modes compare
 * against. Reloads go through refresh, which merges fresh objects into the old ones so that
 * outside pointers survive. The set of member addresses mirrors the list and has to change with
 * it.
 */
#include "AnnotationStore.h"

#include "core/Seam.h"
#include "AnnotationFile.h"
#include "AnnotationStatus.h"
#include "AnnotationWindow.h"

#include "core/MD5.h"
#include "core/NativePath.h"
#include "core/ReplaceFile.h"
#include "core/TextFunctions.h"
#include "modeller/shell/EntityRowOps.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MainWindowServices.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// While another window or copy holds the lock the program shows a box in
// which the user may give up waiting; it is closed when the wait ends.
Seam<AnnotationLockWaitHook> lockWaitHook{"setAnnotationLockWaitHook"};
// Called when the lock is taken, even at the first try, so the hook must cope with a call that no
// wait preceded.
Seam<AnnotationLockWaitEndHook> lockWaitEndHook{"setAnnotationLockWaitEndHook"};

void endLockWait()
{
    if (lockWaitEndHook)
        lockWaitEndHook();
}

// Waits a second for the lock; false when the user gave up.
bool waitForLock(int secondsWaited)
{
    // An installed hook replaces the pause altogether, so it has to spend the second itself;
    // returning at once would make acquireLock spin.
    if (lockWaitHook)
        return lockWaitHook(secondsWaited);
    if (QCoreApplication::instance()) {
        // The nested loop keeps windows painting and timers firing during the wait. Other program
        // code can therefore run in the middle of acquireLock, while holdsLock() still answers
        // false.
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return true;
}

// Reads until end of file. After a read error the answer is false, but bytes holds what came
// before it, so callers that care must test the result.
bool readWholeFile(const std::string& path, std::string& bytes)
{
    const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bytes.clear();
    // The size only saves reallocations; the loop below decides how much is read, so a file that
    // grows or shrinks meanwhile does no harm here.
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        bytes.reserve(static_cast<size_t>(info.st_size));
    char block[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n == 0)
            break;
        if (n < 0) {
            // A signal interrupted the read before any data arrived; this is no error of the file,
            // so the same block is tried again.
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        bytes.append(block, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

// Restores the cursor in its destructor, so the functions that use it can return early at any
// point without leaving the wait cursor on.
struct WaitCursor {
    WaitCursor() { setWaitCursor(); }
    ~WaitCursor() { restoreCursor(); }
};

// Fixed notation with eight decimals, never an exponent: 0.02 becomes 0.02000000.
std::string fixed8(double value)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(8) << value;
    return out.str();
}

std::string vectorText(const Vector& v)
{
    return fixed8(v.x) + "," + fixed8(v.y) + "," + fixed8(v.z);
}

// An entry that has no tree item yet counts as not selected.
bool itemSelected(const CompBrowserEntry* entry)
{
    return entry && entry->getTreeItem() && isItemSelected(entry->getTreeItem());
}
}

AnnotationLockWaitHook setAnnotationLockWaitHook(AnnotationLockWaitHook hook)
{
    return lockWaitHook.set(hook);
}

AnnotationLockWaitEndHook setAnnotationLockWaitEndHook(AnnotationLockWaitEndHook hook)
{
    return lockWaitEndHook.set(hook);
}

std::string annotationLockFilePath(const std::string& annotationsPath)
{
    // Only a dot of the file name counts, never one of a folder.
    const size_t slash = annotationsPath.find_last_of("/\\");
    const size_t dot = annotationsPath.rfind('.');
    // For "/m/a.b/notes" the last dot lies before the last slash, so ".alk" is appended:
    // "/m/a.b/notes.alk". For "/m/notes.txt" the extension is replaced: "/m/notes.alk". Files that
    // differ only in their extension thus share one lock file.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return annotationsPath + ".alk";
    return annotationsPath.substr(0, dot) + ".alk";
}

namespace {
AnnotationStoreLookup storeLookup = nullptr;
}

AnnotationStoreLookup setAnnotationStoreLookup(AnnotationStoreLookup lookup)
{
    const AnnotationStoreLookup previous = storeLookup;
    storeLookup = lookup;
    return previous;
}

AnnotationStore* annotationStoreOfNode(RotVkNode* node)
{
    return storeLookup && node ? storeLookup(node) : nullptr;
}

// Follows the change sequence without the save: in file mode it locks, compares digests, merges if
// they differ and unlocks.
bool AnnotationStore::refreshFromPeers()
{
    if (inDatabaseMode()) {
        bool refreshed = false;
        lockAndRefresh(refreshed);
        // In database mode this writes no annotations and frees no lock; it only records the
        // digest of the tables as they are now.
        saveAndUnlock();
        return refreshed;
    }
    // While this store holds the lock a change is under way. Going on would open a second
    // descriptor and wait for a lock the store itself holds.
    if (filePath_.empty() || holdsLock())
        return false;
    if (!acquireLock()) {
        // acquireLock leaves -2 after a cancelled wait; it is set back to the plain unlocked
        // value, since nobody here asks for the reason.
        lockDescriptor_ = -1;
        return false;
    }
    std::string bytes;
    bool refreshed = false;
    if (readWholeFile(filePath_, bytes) && digestsDiffer(digestOf(bytes), digest_)) {
        // refresh reads the file a second time. The lock is still held, so no copy that honours it
        // can save between the two reads.
        refresh(true);
        refreshed = true;
    }
    releaseLock();
    return refreshed;
}

void AnnotationStore::refreshDisplay()
{
    refreshFromPeers();
    if (window_) window_->repaintActiveViews();
}

AnnotationStore::AnnotationStore(AnnotationWindow* window) : window_(window), cursor_(annotations_.end())
{
    digest_.fill('0');
}

AnnotationStore::~AnnotationStore()
{
    releaseLock();
    // The list deletes its own members, so only an active annotation that never entered it is
    // deleted here. The check needs members_, which is why it comes before the clearing below.
    if (active_ && !contains(active_)) {
        Annotation* active = active_;
        active_ = nullptr;
        delete active;
    }
    active_ = nullptr;
    annotations_.clear();
    members_.clear();
    categories_.clear();
    measurements_.reset();
    tieIns_.reset();
    // Assigning an empty handle drops this store's reference to the connection, which other
    // handles may still share.
    database_ = QSqlDatabase();
    dialect_ = -1;
}

void AnnotationStore::setDatabase(const QSqlDatabase& connection, int dialect)
{
    database_ = connection;
    dialect_ = dialect;
}

void AnnotationStore::getDatabase(QSqlDatabase& connection, int& dialect, std::string& name) const
{
    connection = database_;
    dialect = dialect_;
    name = databaseName_;
}

namespace {
AnnotationModeHook modeHook = nullptr;
}

AnnotationModeHook setAnnotationModeHook(AnnotationModeHook hook)
{
    const AnnotationModeHook previous = modeHook;
    modeHook = hook;
    return previous;
}

bool AnnotationStore::inDatabaseMode() const
{
    bool wanted = false;
    if (modeHook) {
        wanted = modeHook();
    } else if (const GlobalVariables* options = currentOptions()) {
        wanted = options->AnnotationsInDatabase != 0;
    }
    return wanted && database_.isValid() && database_.isOpen();
}

// ---- the list --------------------------------------------------------------------

void AnnotationStore::addAnnotation(Annotation* annotation)
{
    // Takes ownership of the pointer, so it must come from new. Null and an annotation already
    // listed are ignored; a second unique_ptr to the same object would delete it twice.
    if (!annotation || contains(annotation))
        return;
    // Ownership passes from the active slot to the list, so the slot is emptied.
    if (annotation == active_)
        active_ = nullptr;
    annotation->store = this;
    annotations_.emplace_back(annotation);
    members_.insert(annotation);
}

std::unique_ptr<Annotation> AnnotationStore::takeAnnotation(Annotation* annotation)
{
    for (auto it = annotations_.begin(); it != annotations_.end(); ++it) {
        if (it->get() == annotation) {
            // Erasing the node would leave the cursor pointing at freed memory, so it moves to the
            // following one first.
            if (cursor_ == it)
                ++cursor_;
            std::unique_ptr<Annotation> taken = std::move(*it);
            annotations_.erase(it);
            members_.erase(taken.get());
            return taken;
        }
    }
    return {};
}

// The annotation leaves the list first but lives until the end of this function, because its
// database row and its marker are found through it. It is deleted on return, so the caller's
// pointer is dead afterwards.
void AnnotationStore::removeAnnotation(Annotation* annotation)
{
    std::unique_ptr<Annotation> taken = takeAnnotation(annotation);
    if (!taken)
        return;
    taken->deleteFromDatabase();
    if (taken->type == AnnotationTieIn && window_)
        window_->removeTieInMarker(taken->label);
}

bool AnnotationStore::contains(const Annotation* annotation) const
{
    return annotation && members_.count(annotation) != 0;
}

bool AnnotationStore::containsEntry(const CompBrowserEntry* entry) const
{
    // Looks up the address alone and never reads the entry. Folders are kept outside the list, so
    // for them the answer is false.
    return entry && members_.count(entry) != 0;
}

void AnnotationStore::reindex()
{
    members_.clear();
    for (const auto& held : annotations_)
        members_.insert(held.get());
}

// Compares contents through isSameAs, unlike contains, which compares addresses. It walks the
// whole list when there is no match.
bool AnnotationStore::isNewAnnotation(const Annotation& annotation) const
{
    for (const auto& held : annotations_) {
        if (held->isSameAs(annotation))
            return false;
    }
    return true;
}

// Starts a walk that nextAnnotation continues. The store has a single cursor, so a second walk
// started inside the first one, or a refresh, upsets it.
Annotation* AnnotationStore::firstAnnotation()
{
    cursor_ = annotations_.begin();
    return cursor_ == annotations_.end() ? nullptr : cursor_->get();
}

Annotation* AnnotationStore::nextAnnotation()
{
    if (cursor_ == annotations_.end())
        return nullptr;
    ++cursor_;
    return cursor_ == annotations_.end() ? nullptr : cursor_->get();
}

void AnnotationStore::setActiveAnnotation(Annotation* annotation)
{
    active_ = annotation;
    if (annotation)
        annotation->store = this;
}

void AnnotationStore::discardActiveAnnotation()
{
    // The slot is emptied before the delete, so nothing reached from the destructor can get the
    // dying object through getActiveAnnotation.
    Annotation* active = active_;
    active_ = nullptr;
    if (active && !contains(active))
        delete active;
}

void AnnotationStore::forgetActiveAnnotation(const Annotation* annotation)
{
    // Clears the slot without deleting; the owner of the object remains responsible for it.
    if (active_ == annotation)
        active_ = nullptr;
}

void AnnotationStore::clearActiveFlags()
{
    for (auto& held : annotations_)
        held->active = false;
}

void AnnotationStore::clearScanActiveFlags()
{
    for (auto& held : annotations_) {
        for (AnnotationParent& parent : held->parents()) {
            if (parent.entry)
                parent.entry->active = false;
        }
    }
}

void AnnotationStore::clearAllActiveFlags()
{
    clearActiveFlags();
    clearScanActiveFlags();
}

// ---- folders ---------------------------------------------------------------------

namespace {
std::unique_ptr<Annotation> makeFolder(int32_t type, const std::string& label, const std::string& category,
                                       AnnotationWindow* window, AnnotationStore* store)
{
    auto folder = std::make_unique<Annotation>();
    folder->type = type;
    folder->label = label;
    folder->category = category;
    folder->setWindow(window, store);
    // A folder of type AnnotationNotSet skips idItem; it only stands for annotations without a
    // real category.
    if (type != AnnotationNotSet)
        folder->idItem();
    return folder;
}
}

Annotation* AnnotationStore::ensureMeasurementsFolder()
{
    if (!measurements_)
        measurements_ = makeFolder(AnnotationMeasurement, "Measurements", "none", window_, this);
    return measurements_.get();
}

Annotation* AnnotationStore::ensureTieInsFolder()
{
    if (!tieIns_)
        tieIns_ = makeFolder(AnnotationTieIn, "Tie-Ins", "none", window_, this);
    return tieIns_.get();
}

// Names are matched exactly, case included. The vector holds pointers, so a folder returned
// earlier stays valid when more categories are added.
Annotation* AnnotationStore::findOrAddCategory(const std::string& name)
{
    for (const auto& category : categories_) {
        if (category->category == name)
            return category.get();
    }
    const bool folder = !name.empty() && name != "None";
    categories_.push_back(makeFolder(folder ? AnnotationLabelled : AnnotationNotSet, name, name, window_, this));
    return categories_.back().get();
}

void AnnotationStore::getCategoryNames(std::vector<std::string>& names) const
{
    names.clear();
    for (const auto& category : categories_) {
        if (category->category != "None")
            names.push_back(category->category);
    }
}

bool AnnotationStore::isFolder(const CompBrowserEntry* entry) const
{
    // Null has to be turned away first: a folder not made yet is null too, and would compare
    // equal.
    if (!entry)
        return false;
    if (entry == measurements_.get() || entry == tieIns_.get())
        return true;
    for (const auto& category : categories_) {
        if (category.get() == entry)
            return true;
    }
    return false;
}

void AnnotationStore::fileUnderFolder(Annotation& annotation)
{
    Annotation* folder = nullptr;
    switch (annotation.type) {
    case AnnotationMeasurement: folder = ensureMeasurementsFolder(); break;
    case AnnotationTieIn: folder = ensureTieInsFolder(); break;
    case AnnotationLabelled: {
        Annotation* category = findOrAddCategory(annotation.category);
        // With an empty category or "None" the entry found is no real folder, so folder stays null
        // and the annotation is given no parent.
        if (category->type == AnnotationLabelled)
            folder = category;
        break;
    }
    default: break;
    }
    annotation.setParentEntry(folder);
}

// ---- the file --------------------------------------------------------------------

AnnotationStore::Digest AnnotationStore::digestOf(const std::string& bytes)
{
    Digest digest;
    digest.fill(0);
    MD5 md5;
    md5.update(bytes.data(), bytes.size());
    md5.finalize();
    if (unsigned char* raw = md5.raw_digest()) {
        std::copy(raw, raw + 16, digest.begin());
        // raw_digest hands over an array made with new[], which is freed here once copied.
        delete[] raw;
    } else {
        // No digest: never equal to one recorded, so the file is re-read.
        digest.fill(0xff);
    }
    return digest;
}

// Appends to the list, which is why refresh empties it beforehand. Lines that are neither the
// count nor a "StartAnnotation" are passed over, among them the "LoadedScan" lines that fileText
// writes at the end.
void AnnotationStore::loadFile(const std::string& bytes)
{
    std::istringstream in(bytes);
    long long expected = 0;
    long long read = 0;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> tokens = splitAnnotationLine(line);
        if (tokens.size() == 2 && tokens[0] == "AnnotationCount") {
            expected = std::atoll(tokens[1].c_str());
            continue;
        }
        if (tokens.size() != 1 || tokens[0] != "StartAnnotation")
            continue;
        // Counted before parsing, so an annotation that fails to read still counts; the message
        // below compares the stated count with the start lines found.
        ++read;
        auto annotation = std::make_unique<Annotation>();
        annotation->setWindow(window_, this);
        if (annotation->readFromFile(in) != FileReadSuccessfully) {
            // A failed read may have left the stream in an error state, in which getline would end
            // the loop; clearing it lets the remaining annotations be read.
            in.clear();
            continue;
        }
        // A tie-in keeps its direction in the second end. A zero vector gives no direction, so it
        // is replaced by straight up, (0, 0, 1).
        if (annotation->type == AnnotationTieIn && annotation->end2.point.x == 0 && annotation->end2.point.y == 0 && annotation->end2.point.z == 0) {
            // The size (kept in the column) stays; so does its text position.
            const int32_t size = annotation->end2.scanColumn;
            annotation->setSecondEnd(Vector(0, 0, 1), "", size, 0);
        }
        fileUnderFolder(*annotation);
        annotation->idItem();
        for (AnnotationParent& parent : annotation->parents()) {
            if (parent.entry) {
                parent.entry->idItem();
                parent.entry->setVerified(parent.verified, nullptr);
            }
        }
        for (AnnotationEnd* end : {&annotation->end1, &annotation->end2}) {
            if (!end->scanName.empty())
                end->scanEntry.idItem();
        }
        // The address is recorded before the move on the next line, after which annotation is
        // null.
        members_.insert(annotation.get());
        annotations_.push_back(std::move(annotation));
    }
    if (expected != read)
        std::cout << "Expected " << expected << " annotations, got " << read << std::endl;
    digest_ = digestOf(bytes);
}

std::string AnnotationStore::fileText() const
{
    std::string out;
    // A rough guess of 1 KB per annotation to avoid repeated growth; longer text still fits, as
    // the string grows.
    out.reserve(annotations_.size() * 1024 + 64);
    out += "AnnotationCount," + std::to_string(annotations_.size()) + "\n";
    for (const auto& annotation : annotations_)
        annotation->appendToFileText(out);
    const std::vector<std::string> loaded = window_ ? window_->loadedScanNames() : std::vector<std::string>{};
    out += "LoadedScansCount," + std::to_string(loaded.size()) + "\n";
    for (const std::string& name : loaded)
        out += "LoadedScan," + escapeAnnotationText(name, false) + "\n";
    return out;
}

std::string AnnotationStore::lockFilePath() const
{
    return annotationLockFilePath(filePath_);
}

// On success lockDescriptor_ holds the open descriptor. A failure leaves lockFailure_ set, whereas
// a cancelled wait leaves it empty and lockDescriptor_ at -2; callers read that value and then
// reset it to -1.
bool AnnotationStore::acquireLock()
{
    // A store that has no annotations file locks nothing (and never a
    // stray ".alk" in the working folder).
    if (filePath_.empty())
        return false;
    lockFailure_.clear();
    // A write lock needs a descriptor open for writing. The file is not created here; openFile
    // sees to that.
    const int descriptor = ::open(nativePath(lockFilePath()).c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) {
        lockFailure_ = std::strerror(errno);
        return false;
    }
    // A lock of the open file description: another window of this program
    // is kept out as surely as another copy of it.
    struct flock lock {};
    // Start 0 with length 0 covers the whole file however long it is. The braces above also zero
    // l_pid, which open file description locks require.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    int waited = 0;
    while (::fcntl(descriptor, F_OFD_SETLK, &lock) != 0) {
        // EAGAIN and EACCES mean someone else holds the lock, and EINTR a signal; these are worth
        // another try. Other errors would not go away by waiting.
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            lockFailure_ = std::strerror(errno);
            ::close(descriptor);
            return false;
        }
        std::cout << "Locked, waiting" << std::endl;
        if (!waitForLock(++waited)) {
            endLockWait();
            ::close(descriptor);
            lockDescriptor_ = -2;  // cancelled
            return false;
        }
    }
    endLockWait();
    lockDescriptor_ = descriptor;
    return true;
}

void AnnotationStore::releaseLock()
{
    // Harmless when no lock is held: both -1 and -2 skip the unlocking and end as -1.
    if (lockDescriptor_ >= 0) {
        struct flock lock {};
        lock.l_type = F_UNLCK;
        lock.l_whence = SEEK_SET;
        ::fcntl(lockDescriptor_, F_OFD_SETLK, &lock);
        ::close(lockDescriptor_);
    }
    lockDescriptor_ = -1;
}

int AnnotationStore::openFile(const std::string& path)
{
    WaitCursor cursor;
    if (holdsLock()) {
        annotationMessage("File already locked", 1);
        return AnnotationLockFailed;
    }
    filePath_ = path;
    const std::string native = nativePath(path);
    if (!fileExists(path)) {
        const int made = ::open(native.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (made >= 0)
            ::close(made);
    }
    if (::access(native.c_str(), R_OK | W_OK) != 0) {
        digest_ = digestOf({});
        return FileReadSuccessfully;
    }
    // acquireLock opens the lock file without creating it, so it has to exist by now.
    if (!fileExists(lockFilePath())) {
        ReplaceFile lockFile(lockFilePath());
        if (lockFile.isOpen()) {
            lockFile.out() << "1\n";
            lockFile.commit();
        }
    }
    if (!acquireLock()) {
        // Read before the reset on the next line, since -2 is the only sign that tells giving up
        // (33) from a lock file that could not be had (3).
        const bool cancelled = lockDescriptor_ == -2;
        lockDescriptor_ = -1;
        return cancelled ? AnnotationLockFailed : CannotOpenFile;
    }
    std::string bytes;
    readWholeFile(path, bytes);
    loadFile(bytes);
    releaseLock();
    return FileReadSuccessfully;
}

// In file mode a 7 means the lock is now held, also when nothing was reloaded, so the caller must
// go on to saveAndUnlock or other copies stay blocked.
int AnnotationStore::lockAndRefresh(bool& refreshed)
{
    refreshed = false;
    if (inDatabaseMode()) {
        // No lock: another copy's change shows as a changed digest.
        if (digestsDiffer(tablesDigest(), digest_)) {
            annotationMessage("The database has changed, refreshing", 1);
            refresh(true);
            refreshed = true;
        }
        return FileReadSuccessfully;
    }
    WaitCursor cursor;
    if (holdsLock())
        return AnnotationLockFailed;
    if (!acquireLock()) {
        const bool cancelled = lockDescriptor_ == -2;
        lockDescriptor_ = -1;
        return cancelled ? AnnotationLockFailed : CannotOpenFile;
    }
    std::string bytes;
    if (!readWholeFile(filePath_, bytes))
        return FileReadSuccessfully;  // written afresh by the save
    if (!digestsDiffer(digestOf(bytes), digest_))
        return FileReadSuccessfully;
    annotationMessage("The annotations file has changed, refreshing", 1);
    // refresh records the new digest through loadFile, so the same change is not reported twice.
    refresh(true);
    refreshed = true;
    return FileReadSuccessfully;
}

int AnnotationStore::saveFileAndUnlock()
{
    WaitCursor cursor;
    if (!holdsLock())
        return AnnotationLockFailed;
    const std::string text = fileText();
    // The file keeps its old content until the new one is complete: a
    // crash or a full disk never leaves the annotations lost.
    ReplaceFile file(filePath_);
    int result = FileSavedSuccessfully;
    if (!file.isOpen()) {
        result = CannotOpenFile;
    } else {
        file.out() << text;
        // Recorded only once the file is in place, so that this store's own save does not look
        // like another copy's change next time.
        if (file.commit())
            digest_ = digestOf(text);
        else
            result = CannotOpenFile;
    }
    // The lock goes whether or not the save worked; a retry has to begin with lockAndRefresh
    // again.
    releaseLock();
    return result;
}

int AnnotationStore::saveAndUnlock()
{
    if (inDatabaseMode()) {
        digest_ = tablesDigest();
        return FileSavedSuccessfully;
    }
    return saveFileAndUnlock();
}

// Example with merge: the list holds A and B, and the file now holds A and C. B is deleted, the
// old A takes over the fresh A's contents, and the list ends as C, A: new annotations first, kept
// ones after them.
void AnnotationStore::refresh(bool merge)
{
    std::list<std::unique_ptr<Annotation>> old;
    // Swapping moves the nodes, not the objects, so pointers to the old annotations stay good
    // while the list is refilled.
    if (merge)
        old.swap(annotations_);
    else
        annotations_.clear();
    members_.clear();
    cursor_ = annotations_.end();

    if (inDatabaseMode()) {
        loadFromDatabase();
    } else {
        std::string bytes;
        readWholeFile(filePath_, bytes);
        loadFile(bytes);
    }
    if (!merge)
        return;

    // Old objects that are gone go; the others take the re-read contents
    // and keep their items and the pointers views hold to them.
    for (auto it = old.begin(); it != old.end();) {
        bool partner = false;
        for (const auto& fresh : annotations_)
            partner = partner || fresh->isSameAs(**it);
        if (partner) {
            ++it;
        } else {
            // The object is about to be deleted, so the active slot must not go on pointing to it.
            if (active_ == it->get())
                active_ = nullptr;
            it = old.erase(it);
        }
    }
    for (auto it = annotations_.begin(); it != annotations_.end();) {
        Annotation* live = nullptr;
        for (const auto& kept : old) {
            if (kept->isSameAs(**it)) {
                live = kept.get();
                break;
            }
        }
        if (live) {
            // Being active is a matter of this window, not of the stored data, so the flag is
            // carried across the assignment.
            const bool active = live->active;
            live->assign(**it);
            live->active = active;
            it = annotations_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& kept : old)
        annotations_.push_back(std::move(kept));
    cursor_ = annotations_.end();
    // Loading filled members_ with the fresh objects, some of them deleted since, while the kept
    // ones are absent; the set is rebuilt from the final list.
    reindex();
}

void AnnotationStore::renameScan(const std::string& oldName, const std::string& newName)
{
    bool refreshed = false;
    // Renaming comes after the refresh, so annotations that another copy has just saved are
    // renamed too.
    lockAndRefresh(refreshed);
    for (auto& annotation : annotations_)
        annotation->renameScan(oldName, newName);
    saveAndUnlock();
}

void AnnotationStore::exportToPxo(std::ostream& out, bool selectedOnly) const
{
    // Selected folders are gathered once, so the tree is not asked again for each annotation. Null
    // folders never get in, so an annotation without a parent cannot match one.
    std::vector<const Annotation*> selectedFolders;
    if (selectedOnly) {
        for (const Annotation* folder : {measurements_.get(), tieIns_.get()}) {
            if (itemSelected(folder))
                selectedFolders.push_back(folder);
        }
        for (const auto& category : categories_) {
            if (itemSelected(category.get()))
                selectedFolders.push_back(category.get());
        }
    }
    const std::string up = vectorText(Vector(0, 0, 1));
    const std::string size = fixed8(0.02);
    for (const auto& annotation : annotations_) {
        if (selectedOnly) {
            const CompBrowserEntry* folder = annotation->getParentEntry();
            bool folderSelected = false;
            for (const Annotation* selected : selectedFolders)
                folderSelected = folderSelected || selected == folder;
            if (!folderSelected && !itemSelected(annotation.get()))
                continue;
        }
        const std::string label = spacesToUnderscores(annotation->label);
        switch (annotation->type) {
        // A measurement becomes two tie-in lines, one per end: label L gives "L start" and "L
        // end". It has no direction of its own, so both point up.
        case AnnotationMeasurement:
            out << "TieIn," << vectorText(annotation->end1.point) << "," << up << "," << size << "," << label
                << " start\n";
            out << "TieIn," << vectorText(annotation->end2.point) << "," << up << "," << size << "," << label
                << " end\n";
            break;
        case AnnotationTieIn:
            // Here the second end is written as the direction, not as a second position.
            out << "TieIn," << vectorText(annotation->end1.point) << "," << vectorText(annotation->end2.point) << ","
                << size << "," << label << "\n";
            break;
        case AnnotationLabelled:
            out << "TieIn," << vectorText(annotation->end1.point) << "," << up << "," << size << "," << label
                << "\n";
            break;
        default: break;
        }
    }
}

// The seams declared here, in the list the start-up checks.
namespace {
// The lambda looks at storeLookup when it is called, so a lookup installed after static
// initialisation is still seen.
const SeamListing listedSeam("setAnnotationStoreLookup", [] { return static_cast<bool>(storeLookup); });
}  // namespace
