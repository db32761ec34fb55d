/*
 * Checks how stores share one annotations file through its lock file. A change runs from
 * lockAndRefresh, which takes the lock and reads what others saved, to saveAndUnlock, which writes
 * and lets go. Several stores, and once a second process, play the other programs. A hook called
 * while a lock is waited for decides whether to go on waiting, and a message callback collects
 * what the user would be told.
 */
#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStatus.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/annotations/AnnotationWindow.h"

#include "core/NativePath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> messages;
int collectMessage(const char* text, int)
{
    messages.emplace_back(text);
    return 1;
}

// Counts the waits and returns false, which ends the waiting at once; without it a test meeting a
// held lock would have to sit it out.
int lockWaits = 0;
bool giveUpWaiting(int)
{
    ++lockWaits;
    return false;
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The store owns the new annotation from addAnnotation on, so the returned pointer must not be
// deleted by the test.
Annotation* addLabelled(AnnotationStore& store, const std::string& label, const std::string& category = "Pipes")
{
    auto* annotation = new Annotation(AnnotationLabelled, label, category, Vector(1, 2, 3), "s1", 10, 20,
                                      store.getWindow(), &store);
    store.addAnnotation(annotation);
    return annotation;
}

// Walks with the store's own cursor and leaves it at the end, so a test that goes on with
// nextAnnotation must call firstAnnotation again.
std::vector<std::string> labels(AnnotationStore& store)
{
    std::vector<std::string> out;
    for (Annotation* a = store.firstAnnotation(); a; a = store.nextAnnotation())
        out.push_back(a->label);
    return out;
}

class AnnotationStoreLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        native = folder.filePath("model.ann").toStdString();
        // The stores open path, while the test's own reads and system calls use native.
        path = suitePath(native);
        messages.clear();
        lockWaits = 0;
        setAnnotationMessageCallback(&collectMessage);
        // The hook is global, so the earlier one is kept and put back in TearDown for the tests
        // that follow.
        previousWait = setAnnotationLockWaitHook(&giveUpWaiting);
    }
    void TearDown() override
    {
        setAnnotationMessageCallback(nullptr);
        setAnnotationLockWaitHook(previousWait);
    }

    QTemporaryDir folder;
    std::string native, path;
    AnnotationLockWaitHook previousWait = nullptr;
    AnnotationWindow window;
};

// The last dot counts just within the file name: the one in the folder "m.d" is passed over and
// ".alk" is appended, while "plant.v2.ann" loses its last part alone.
TEST(AnnotationLockFile, NamedFromTheFileNamesLastDot)
{
    EXPECT_EQ(annotationLockFilePath("C:\\m\\plant.ann"), "C:\\m\\plant.alk");
    EXPECT_EQ(annotationLockFilePath("/m/plant.v2.ann"), "/m/plant.v2.alk");
    EXPECT_EQ(annotationLockFilePath("/m.d/plant"), "/m.d/plant.alk");
    EXPECT_EQ(annotationLockFilePath("plant"), "plant.alk");
}

TEST_F(AnnotationStoreLockTest, OpeningMakesTheFilesAndTheLockIsHeldOnce)
{
    AnnotationStore store(&window);
    ASSERT_EQ(store.openFile(path), FileReadSuccessfully);
    EXPECT_EQ(readBytes(native), "");
    EXPECT_EQ(readBytes(folder.filePath("model.alk").toStdString()), "1\n");
    EXPECT_FALSE(store.holdsLock());

    // Starts as true to show that lockAndRefresh itself sets it to false when the file has not
    // changed.
    bool refreshed = true;
    // Saving needs the lock, so without one the call is refused.
    EXPECT_EQ(store.saveAndUnlock(), AnnotationLockFailed);
    ASSERT_EQ(store.lockAndRefresh(refreshed), FileReadSuccessfully);
    EXPECT_FALSE(refreshed);
    // A store does not take its own lock twice, nor open a file while holding one. Both calls
    // fail, with one message between them.
    EXPECT_EQ(store.lockAndRefresh(refreshed), AnnotationLockFailed);
    EXPECT_EQ(store.openFile(path), AnnotationLockFailed);
    EXPECT_EQ(messages, std::vector<std::string>{"File already locked"});
    addLabelled(store, "first");
    ASSERT_EQ(store.saveAndUnlock(), FileSavedSuccessfully);
    EXPECT_FALSE(store.holdsLock());
    EXPECT_EQ(readBytes(native).rfind("AnnotationCount,1\nStartAnnotation\nType,112\nCategory,Pipes\nLabel,first\n", 0),
              0u);
    // The store keeps the digest of what it wrote, by which a later lock can tell its own save
    // from someone else's.
    EXPECT_EQ(AnnotationStore::digestOf(readBytes(native)), store.digest());
}

TEST_F(AnnotationStoreLockTest, AStoreWithoutAFileLocksNothing)
{
    // Even with a lock file of the empty name in the working folder.
    const QString stray = QDir::current().filePath(".alk");
    // True just when this test created the file, so one that was there before is not deleted at
    // the end.
    const bool made = !QFile::exists(stray) && QFile(stray).open(QIODevice::WriteOnly);
    AnnotationStore store(&window);
    bool refreshed = false;
    EXPECT_EQ(store.lockAndRefresh(refreshed), CannotOpenFile);
    EXPECT_FALSE(store.holdsLock());
    EXPECT_EQ(store.saveAndUnlock(), AnnotationLockFailed);
    if (made)
        QFile::remove(stray);
}

TEST_F(AnnotationStoreLockTest, MissingLockFileRefusesTheChange)
{
    AnnotationStore store(&window);
    ASSERT_EQ(store.openFile(path), FileReadSuccessfully);
    // Locking does not make the file anew: without it the change is refused and no lock is held.
    ASSERT_EQ(::unlink(folder.filePath("model.alk").toStdString().c_str()), 0);
    bool refreshed = false;
    EXPECT_EQ(store.lockAndRefresh(refreshed), CannotOpenFile);
    EXPECT_FALSE(store.holdsLock());
}

// While a change is under way the file keeps what it held: a crash then
// loses nothing, and a reader that ignores the lock still finds the data.
TEST_F(AnnotationStoreLockTest, TheFileKeepsItsContentWhileLocked)
{
    AnnotationStore store(&window);
    ASSERT_EQ(store.openFile(path), FileReadSuccessfully);
    bool refreshed = false;
    ASSERT_EQ(store.lockAndRefresh(refreshed), FileReadSuccessfully);
    addLabelled(store, "kept");
    ASSERT_EQ(store.saveAndUnlock(), FileSavedSuccessfully);
    const std::string saved = readBytes(native);
    ASSERT_EQ(store.lockAndRefresh(refreshed), FileReadSuccessfully);
    EXPECT_EQ(readBytes(native), saved);
    ASSERT_EQ(store.saveAndUnlock(), FileSavedSuccessfully);
    // The annotations file and its lock file; hidden files are counted too, so a leftover from
    // saving would show.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Both stores live in one process, so the lock has to keep them apart there too and not just
// between programs.
TEST_F(AnnotationStoreLockTest, TwoWindowsOfOneProgramExcludeEachOther)
{
    AnnotationStore first(&window), second(&window);
    ASSERT_EQ(first.openFile(path), FileReadSuccessfully);
    ASSERT_EQ(second.openFile(path), FileReadSuccessfully);
    bool refreshed = false;
    ASSERT_EQ(first.lockAndRefresh(refreshed), FileReadSuccessfully);
    // The second window waits; its user gives up.
    EXPECT_EQ(second.lockAndRefresh(refreshed), AnnotationLockFailed);
    // One wait, as the hook gave up the first time it was asked.
    EXPECT_EQ(lockWaits, 1);
    EXPECT_FALSE(second.holdsLock());
    addLabelled(first, "from the first");
    ASSERT_EQ(first.saveAndUnlock(), FileSavedSuccessfully);

    // The second store read the file while it was still empty, so it now finds other content,
    // tells the user and loads it.
    ASSERT_EQ(second.lockAndRefresh(refreshed), FileReadSuccessfully);
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(messages, std::vector<std::string>{"The annotations file has changed, refreshing"});
    EXPECT_EQ(labels(second), std::vector<std::string>{"from the first"});
    ASSERT_EQ(second.saveAndUnlock(), FileSavedSuccessfully);
}

TEST_F(AnnotationStoreLockTest, AnotherProgramsLockIsWaitedFor)
{
    AnnotationStore store(&window);
    ASSERT_EQ(store.openFile(path), FileReadSuccessfully);
    // One pipe for each direction: the child reports on toParent whether it got the lock, then
    // waits on toChild for the word to let go.
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const std::string lockPath = folder.filePath("model.alk").toStdString();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another copy of the program: holds the lock until told to let go.
        const int fd = ::open(lockPath.c_str(), O_RDWR);
        // Zeroed because F_OFD_SETLK requires l_pid to be 0; start and length 0 make the lock
        // cover the whole file.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool locked = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
        char c = locked ? 'L' : 'F';
        (void)!::write(toParent[1], &c, 1);
        (void)!::read(toChild[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has answered, so the store cannot get to the lock first.
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    // Static because the hook is a plain function pointer: its lambda can't capture a local
    // variable.
    static int releaseFd;
    releaseFd = toChild[1];
    setAnnotationLockWaitHook([](int waited) {
        ++lockWaits;
        // Tells the child to go on the call with 1, then sleeps 0.2 seconds to let it exit, which
        // frees its lock. From 20 on the hook gives up, so a lock that never comes free can't hang
        // the test.
        if (waited == 1) {
            char go = 'G';
            (void)!::write(releaseFd, &go, 1);
            ::usleep(200000);
        }
        return waited < 20;
    });
    bool refreshed = false;
    EXPECT_EQ(store.lockAndRefresh(refreshed), FileReadSuccessfully);
    EXPECT_GE(lockWaits, 1);
    EXPECT_TRUE(store.holdsLock());
    EXPECT_EQ(store.saveAndUnlock(), FileSavedSuccessfully);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The parent's copies of both pipes' ends; the child's went with its exit.
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
}

// A refresh matches annotations by identity and updates the objects already there instead of
// replacing them, so pointers held elsewhere, and unsaved state such as active, survive. Here
// valve stays, pump goes and gauge is new.
TEST_F(AnnotationStoreLockTest, RefreshKeepsTheLiveObjectsOfAnnotationsThatStay)
{
    AnnotationStore mine(&window), theirs(&window);
    ASSERT_EQ(theirs.openFile(path), FileReadSuccessfully);
    bool refreshed = false;
    ASSERT_EQ(theirs.lockAndRefresh(refreshed), FileReadSuccessfully);
    Annotation* valve = addLabelled(theirs, "valve");
    valve->addParent2D("s2", std::make_unique<AnnotationScan>("s2", valve, &window), false);
    addLabelled(theirs, "pump");
    ASSERT_EQ(theirs.saveAndUnlock(), FileSavedSuccessfully);

    ASSERT_EQ(mine.openFile(path), FileReadSuccessfully);
    ASSERT_EQ(labels(mine), (std::vector<std::string>{"valve", "pump"}));
    Annotation* liveValve = mine.firstAnnotation();
    liveValve->active = true;
    const AnnotationScan* liveEntry = liveValve->getParentEntry("s2");
    ASSERT_NE(liveEntry, nullptr);

    ASSERT_EQ(theirs.lockAndRefresh(refreshed), FileReadSuccessfully);
    Annotation* theirValve = theirs.firstAnnotation();
    // The cursor stands on valve, so the next one is pump.
    theirs.removeAnnotation(theirs.nextAnnotation());
    addLabelled(theirs, "gauge");
    // Set on the parent alone; after the refresh it must also show in the kept entry on the other
    // side.
    theirValve->parents()[0].verified = true;
    theirValve->addParent2D("s3", std::make_unique<AnnotationScan>("s3", theirValve, &window), false);
    ASSERT_EQ(theirs.saveAndUnlock(), FileSavedSuccessfully);

    ASSERT_EQ(mine.lockAndRefresh(refreshed), FileReadSuccessfully);
    EXPECT_TRUE(refreshed);
    // New ones first, then the kept objects.
    EXPECT_EQ(labels(mine), (std::vector<std::string>{"gauge", "valve"}));
    // Puts the cursor back to the start, as labels has run it to the end.
    mine.firstAnnotation();
    EXPECT_EQ(mine.nextAnnotation(), liveValve);
    EXPECT_TRUE(liveValve->active);
    EXPECT_EQ(liveValve->getParentEntry("s2"), liveEntry);
    EXPECT_TRUE(liveEntry->verified);
    ASSERT_NE(liveValve->getParentEntry("s3"), nullptr);
    // The entry was read into a temporary annotation and must now name the live one as owner, or
    // it would point at something gone.
    EXPECT_EQ(liveValve->getParentEntry("s3")->owner, liveValve);
    EXPECT_EQ(liveValve->getParentEntry("s3")->getParentEntry(), liveValve);
    ASSERT_EQ(mine.saveAndUnlock(), FileSavedSuccessfully);
}

TEST_F(AnnotationStoreLockTest, RenamingAScanReachesEndsAndParents)
{
    AnnotationStore store(&window);
    ASSERT_EQ(store.openFile(path), FileReadSuccessfully);
    Annotation* a = addLabelled(store, "valve");
    a->addParent2D("s1", std::make_unique<AnnotationScan>("s1", a, &window), true);
    a->addParent2D("other", std::make_unique<AnnotationScan>("other", a, &window), false);
    // Takes the lock, saves and unlocks by itself, so the new name is in the file and no lock is
    // held afterwards.
    store.renameScan("s1", "s1 renamed");
    EXPECT_EQ(a->end1.scanName, "s1 renamed");
    EXPECT_EQ(a->end1.scanEntry.scanName, "s1 renamed");
    EXPECT_EQ(a->getParentEntry("s1 renamed")->scanName, "s1 renamed");
    EXPECT_NE(a->getParentEntry("other"), nullptr);
    EXPECT_NE(readBytes(native).find("Parent2D,s1 renamed\n"), std::string::npos);
    EXPECT_FALSE(store.holdsLock());
}

TEST_F(AnnotationStoreLockTest, PeersChangesComeInWithoutAWrite)
{
    AnnotationStore mine(&window), theirs(&window);
    ASSERT_EQ(mine.openFile(path), FileReadSuccessfully);
    ASSERT_EQ(theirs.openFile(path), FileReadSuccessfully);
    EXPECT_FALSE(mine.refreshFromPeers());
    bool refreshed = false;
    ASSERT_EQ(theirs.lockAndRefresh(refreshed), FileReadSuccessfully);
    addLabelled(theirs, "new");
    ASSERT_EQ(theirs.saveAndUnlock(), FileSavedSuccessfully);
    const std::string saved = readBytes(native);
    // True when another store's save was taken in, false when there was nothing new. The call
    // neither keeps the lock nor writes the file, and it remembers the content, so asking again
    // gives false.
    EXPECT_TRUE(mine.refreshFromPeers());
    EXPECT_EQ(labels(mine), std::vector<std::string>{"new"});
    EXPECT_FALSE(mine.holdsLock());
    EXPECT_EQ(readBytes(native), saved);
    EXPECT_FALSE(mine.refreshFromPeers());
}

// Files written before commas were escaped read as they always did.
TEST_F(AnnotationStoreLockTest, OlderFilesReadAsBefore)
{
    writeBytes(native, "AnnotationCount,1\nStartAnnotation\nType,112\nCategory,Pipes\nLabel,north,side\n"
                       "Scan1,C:\\scans\\s1\nPoint1,1,2,3\nEndAnnotation\nLoadedScansCount,1\nLoadedScan,s1\n");
    AnnotationStore store(&window);
    ASSERT_EQ(store.openFile(path), FileReadSuccessfully);
    ASSERT_EQ(store.count(), 1u);
    // The bare comma makes three tokens of the label line, which is then not taken as a label at
    // all. Backslashes in the scan name stand before no comma and stay.
    EXPECT_EQ(store.firstAnnotation()->label, "");
    EXPECT_EQ(store.firstAnnotation()->end1.scanName, "C:\\scans\\s1");
    EXPECT_DOUBLE_EQ(store.firstAnnotation()->end1.point.z, 3.0);
}

TEST_F(AnnotationStoreLockTest, ActiveAnnotationMovesIntoTheList)
{
    AnnotationStore store(&window);
    auto* made = new Annotation(AnnotationMeasurement, "m", "none", Vector(), "s1", 1, 2, &window, &store);
    store.setActiveAnnotation(made);
    EXPECT_EQ(made->getParentEntry(), store.getMeasurementsFolder());
    // Adding the active annotation moves the same object into the list and clears the active slot,
    // so it is not owned twice.
    store.addAnnotation(made);
    EXPECT_EQ(store.getActiveAnnotation(), nullptr);
    EXPECT_FALSE(store.isNewAnnotation(*made));
    store.setActiveAnnotation(new Annotation());
    store.discardActiveAnnotation();
    EXPECT_EQ(store.getActiveAnnotation(), nullptr);
    // An active annotation deleted elsewhere is forgotten.
    auto* other = new Annotation();
    // Links the annotation to its store, through which its deletion can clear the active pointer.
    other->setWindow(&window, &store);
    store.setActiveAnnotation(other);
    delete other;
    EXPECT_EQ(store.getActiveAnnotation(), nullptr);
}

}
