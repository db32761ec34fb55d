#pragma once
// The annotations of one model window: the list, the folders they are filed
// under in the components browser, the annotation being made in a view, and
// their persistence in the annotations file shared by every copy of the
// program that has the model open (a lock file beside it serialises the
// changes; a digest of the file tells each copy when another one saved).

#include "Annotation.h"

#include <QSqlDatabase>

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

class AnnotationStore {
public:
    using Digest = std::array<unsigned char, 16>;

    explicit AnnotationStore(AnnotationWindow* window = nullptr);
    ~AnnotationStore();
    AnnotationStore(const AnnotationStore&) = delete;
    AnnotationStore& operator=(const AnnotationStore&) = delete;

    AnnotationWindow* getWindow() const { return window_; }

    void setDatabaseName(const std::string& name) { databaseName_ = name; }
    const std::string& getDatabaseName() const { return databaseName_; }
    void setDatabase(const QSqlDatabase& connection, int dialect);
    void getDatabase(QSqlDatabase& connection, int& dialect, std::string& name) const;
    int dialect() const { return dialect_; }

    // File mode.
    int openFile(const std::string& path);
    const std::string& filePath() const { return filePath_; }
    // The lock file of the annotations file, and why the last lock could
    // not be had (empty when it was had or the wait was cancelled).
    std::string lockFilePath() const;
    const std::string& lockFailure() const { return lockFailure_; }
    // Reads a whole annotations file from its bytes into the list (each
    // annotation filed and given its items) and records their digest.
    void loadFile(const std::string& bytes);
    int saveFileAndUnlock();
    static Digest digestOf(const std::string& bytes);
    static bool digestsDiffer(const Digest& a, const Digest& b) { return a != b; }
    const Digest& digest() const { return digest_; }
    bool holdsLock() const { return lockDescriptor_ >= 0; }
    // The text of the file the store would write now.
    std::string fileText() const;

    // The change sequence: lock and bring the list up to date, change, then
    // save and unlock. Codes: 7 up to date (refreshed tells whether the
    // list was reloaded), 33 lock already held (or waiting cancelled), 3 no
    // lock file; 8 saved.
    int lockAndRefresh(bool& refreshed);
    int saveAndUnlock();
    void refresh(bool merge);
    // Takes in another window's or copy's saved changes without changing
    // anything itself (nothing is written); true when the list was reloaded.
    bool refreshFromPeers();

    // The list.
    void addAnnotation(Annotation* annotation);
    void removeAnnotation(Annotation* annotation);
    bool contains(const Annotation* annotation) const;
    bool containsEntry(const CompBrowserEntry* entry) const;
    bool isNewAnnotation(const Annotation& annotation) const;
    Annotation* firstAnnotation();
    Annotation* nextAnnotation();
    size_t count() const { return annotations_.size(); }
    // Gives an annotation of the list up without deleting it.
    std::unique_ptr<Annotation> takeAnnotation(Annotation* annotation);

    Annotation* getActiveAnnotation() const { return active_; }
    // The store owns the active annotation until it enters the list (or is
    // discarded); setting another one deletes nothing.
    void setActiveAnnotation(Annotation* annotation);
    void discardActiveAnnotation();
    void forgetActiveAnnotation(const Annotation* annotation);
    void clearActiveFlags();
    void clearScanActiveFlags();
    void clearAllActiveFlags();

    // Folders.
    Annotation* ensureMeasurementsFolder();
    Annotation* ensureTieInsFolder();
    Annotation* getMeasurementsFolder() const { return measurements_.get(); }
    Annotation* getTieInsFolder() const { return tieIns_.get(); }
    Annotation* findOrAddCategory(const std::string& name);
    void getCategoryNames(std::vector<std::string>& names) const;
    bool isFolder(const CompBrowserEntry* entry) const;
    // Files an annotation read back or made under its folder.
    void fileUnderFolder(Annotation& annotation);

    // Tie-ins (AnnotationTieIns.cpp). addTieIn answers false only for a
    // label in use.
    bool addTieIn(const std::string& label, const Vector& point, const Vector& direction, double size,
                  bool addMarker);
    bool findScansNearPoint(Annotation& annotation);
    void verifyAllTieIns();
    void removeTieIn(const std::string& label);

    void renameScan(const std::string& oldName, const std::string& newName);
    // The annotation lines of the node export; with selectedOnly those of
    // selected items and of the annotations of selected folders.
    void exportToPxo(std::ostream& out, bool selectedOnly) const;

    // Database mode (AnnotationDatabase.cpp).
    bool useDatabase(const std::string& name);
    int hasCurrentAnnotationTables();
    void loadFromDatabase();
    void reloadFromDatabase();
    Digest tablesDigest();
    // Opens the model's annotation database, making one (after a question)
    // when the model names none; `markChanged` is called when a new name
    // must be saved with the model.
    bool openDatabaseForModel(const std::string& modelPath, void (*markChanged)(void*), void* context);
    // The same for a model report, whose "schema" element then names the
    // new database.
    bool openDatabaseForReport(const std::string& reportPath);
    // Writes the database name into the report's "schema" element through
    // the crash-safe replace, the earlier report kept as its OldPXR.bak copy;
    // false when the report is no XML or could not be written.
    bool writeSchemaIntoReport(const std::string& reportPath);

    // File mode unless the option asks for the database and one is open.
    bool inDatabaseMode() const;

private:
    bool acquireLock();
    void releaseLock();

    AnnotationWindow* window_;
    std::string databaseName_;
    std::string filePath_;
    std::list<std::unique_ptr<Annotation>> annotations_;
    // The entries of the list, for membership at no cost per annotation.
    std::unordered_set<const CompBrowserEntry*> members_;
    void reindex();
    std::list<std::unique_ptr<Annotation>>::iterator cursor_;
    Annotation* active_ = nullptr;  // owned while it is not in the list
    QSqlDatabase database_;
    int dialect_ = -1;
    std::unique_ptr<Annotation> measurements_, tieIns_;
    std::vector<std::unique_ptr<Annotation>> categories_;
    Digest digest_;
    int lockDescriptor_ = -1;
    std::string lockFailure_;

    // The annotations' display after a tool that may have changed them
public:
    // Takes in what other windows or copies saved, then repaints the active
    // views that show the annotations.
    void refreshDisplay();
};

// Waiting for the annotations file's lock: called once a second while
// another window or copy of the program holds it; false gives up (the
// operation answers 33). Unset: events are processed and the wait goes on.
using AnnotationLockWaitHook = bool (*)(int secondsWaited);
AnnotationLockWaitHook setAnnotationLockWaitHook(AnnotationLockWaitHook hook);
// Called once the wait is over, whether the lock was taken or given up.
using AnnotationLockWaitEndHook = void (*)();
AnnotationLockWaitEndHook setAnnotationLockWaitEndHook(AnnotationLockWaitEndHook hook);

class RotVkNode;
// The store of the model window a model-tree node is shown in; the 3D
// window installs the lookup. Unset, or for a node of no model window: null.
using AnnotationStoreLookup = AnnotationStore* (*)(RotVkNode* node);
AnnotationStoreLookup setAnnotationStoreLookup(AnnotationStoreLookup lookup);
AnnotationStore* annotationStoreOfNode(RotVkNode* node);

// Whether annotations live in the database (with one open); unset: the
// option AnnotationsInDatabase, read afresh each time.
using AnnotationModeHook = bool (*)();
AnnotationModeHook setAnnotationModeHook(AnnotationModeHook hook);

// The lock file beside an annotations file: the text from the file name's
// last "." replaced by ".alk".
std::string annotationLockFilePath(const std::string& annotationsPath);
