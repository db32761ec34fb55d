/*
 * Tests saving through a temporary that takes the target's name only at commit, so that a failed,
 * cancelled or killed save leaves the old file whole. The fixture runs its cases twice, with
 * unnamed temporaries and with a named ".saving" file, by setting a process-wide switch that must
 * be set back afterwards. Saves that are to be killed or starved of space run in forked children,
 * and the parent then looks at the folder. Replacements for fsync and fdatasync note what is
 * synced while a target is being watched. The remaining tests cover kept copies and file names
 * given as raw bytes.
 */
#include "NativeFile.h"
#include "ReplaceFile.h"
#include "TextStreamRecord.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Every fsync and fdatasync of the test process passes through here, so a
// test can see which file was synced and whether it was already in place.
namespace {
// One sync of a regular file. The inode identifies the file whatever its name, and
// alreadyNamedTarget tells whether the watched path led to it at that moment.
struct SyncRecord {
    ino_t inode;
    bool alreadyNamedTarget;
};
// An empty path turns recording off, so a test sets it just before the save it watches and clears
// it right after.
std::string watchedTarget;
std::vector<SyncRecord> syncs;

void recordSync(int fd)
{
    if (watchedTarget.empty())
        return;
    struct stat mine, target;
    // Syncs of anything but a regular file, such as a folder, are not recorded.
    if (::fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode))
        return;
    // A target that doesn't exist yet makes stat fail, which counts as not in place.
    const bool inPlace = ::stat(watchedTarget.c_str(), &target) == 0 && target.st_ino == mine.st_ino;
    syncs.push_back({mine.st_ino, inPlace});
}
}  // namespace

// A definition in the program is found before the C library's, so calls from the linked code land
// here. RTLD_NEXT then looks up the library's own function, which still does the sync.
extern "C" int fsync(int fd)
{
    // Recorded before the real call, so the record shows which file had the name when the sync was
    // asked for.
    recordSync(fd);
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

// Wrapped as well, since a save may use either call to reach the disk.
extern "C" int fdatasync(int fd)
{
    recordSync(fd);
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fdatasync"));
    return real(fd);
}

namespace {

namespace fs = std::filesystem;

// QTemporaryDir removes its contents through QString names and so cannot
// remove a file whose name is not UTF-8; this removes them by their bytes.
struct RemovedByBytes {
    std::string path;
    ~RemovedByBytes()
    {
        // With an error code, a folder that can't be opened gives an empty loop instead of an
        // exception from a destructor.
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(path, ignored))
            fs::remove_all(entry.path(), ignored);
    }
};

// Runs each case with unnamed temporaries and with the named fallback.
class ReplaceFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The switch is static and applies to every ReplaceFile in the process, not just to this
        // fixture's.
        ReplaceFile::setUnnamedTemporariesAllowed(GetParam());
    }
    // Back to true, so that later tests don't inherit the named fallback.
    void TearDown() override { ReplaceFile::setUnnamedTemporariesAllowed(true); }

    std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    // Returns every name in the folder, so comparing the whole set also reveals a temporary left
    // behind.
    std::set<std::string> listing() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path().toStdString()))
            names.insert(entry.path().filename().string());
        return names;
    }
    static std::string contents(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void put(const std::string& file, const std::string& text, mode_t mode)
    {
        // The unnamed stream closes at the end of this statement, so the text is written before
        // chmod may take away write permission.
        std::ofstream(file, std::ios::binary) << text;
        // Sets the mode outright; the mode given at creation would be cut by the umask.
        ASSERT_EQ(0, ::chmod(file.c_str(), mode));
    }
    static bool save(const std::string& file, const std::string& text)
    {
        ReplaceFile replacement(file);
        replacement.out() << text;
        return replacement.commit();
    }
    static mode_t modeOf(const std::string& file)
    {
        struct stat st;
        // 07777 drops the file type and keeps the permission and special bits. The -1 for a failed
        // stat equals none of the expected modes.
        return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
    }
    // Runs `body` in a child process; answers its exit status, or -signal.
    static int inChild(const std::function<int()>& body)
    {
        // The child gets its own copy of memory, limits and signal settings, so what the body
        // changes there doesn't reach the test process. _exit ends it without running the exit
        // handlers and static destructors inherited from the parent.
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(body());
        int status = 0;
        ::waitpid(pid, &status, 0);
        // An exit with 7 gives 7, and a death by SIGKILL gives -9, so the two can't be confused.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

    QTemporaryDir dir;
};

TEST_P(ReplaceFileTest, ResaveKeepsPermissionBitsAndNewFileFollowsUmask)
{
    // The 0444 case shows that a file without write permission can still be replaced and stays
    // read-only.
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755), mode_t(0444)}) {
        const std::string file = path("grid.xyzim");
        put(file, "old", mode);
        ASSERT_TRUE(save(file, "new")) << std::oct << mode;
        EXPECT_EQ(mode, modeOf(file)) << std::oct << mode;
        EXPECT_EQ("new", contents(file));
        ::unlink(file.c_str());
    }
    // A new file starts from 0666, and the mask 027 leaves 0640.
    const mode_t kept = ::umask(027);
    const bool saved = save(path("fresh.wzc"), "x");
    ::umask(kept);
    // Asserted only after the umask is restored; a failed ASSERT returns at once and would leave
    // the changed mask to later tests.
    ASSERT_TRUE(saved);
    EXPECT_EQ(mode_t(0640), modeOf(path("fresh.wzc")));
}

TEST_P(ReplaceFileTest, FailedOrCancelledSaveLeavesOldFileAndNothingElse)
{
    const std::string file = path("scan.wzc");
    put(file, "old contents", 0644);
    // A real write failure: the file size limit stops the write with EFBIG.
    const int status = inChild([&] {
        // By default this signal would kill the child at the limit. Ignored, it lets the write
        // fail with an error that the save has to notice.
        std::signal(SIGXFSZ, SIG_IGN);
        // 4 KiB against a block of 1 MiB. The hard limit is lowered too, which an ordinary process
        // can't undo, so this belongs in a child.
        struct rlimit limit = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ReplaceFile replacement(file);
        const std::string block(1 << 20, 'x');
        replacement.out() << block;
        // 7 stands for a commit that reported failure, as distinct from 0 for success and from a
        // negative signal number.
        return replacement.commit() ? 0 : 7;
    });
    EXPECT_EQ(7, status);
    {
        ReplaceFile cancelled(file);
        cancelled.out() << "half";
        cancelled.discard();
    }
    {
        ReplaceFile failedWriter(file);
        failedWriter.out() << "half";
        // A writer can report its own failure through the stream state, and commit must then
        // refuse even though the bytes were accepted.
        failedWriter.out().setstate(std::ios::failbit);
        EXPECT_FALSE(failedWriter.commit());
    }
    {
        // Neither committed nor discarded: the destructor has to drop the temporary.
        ReplaceFile abandoned(file);
        abandoned.out() << "never committed";
    }
    EXPECT_EQ("old contents", contents(file));
    EXPECT_EQ(std::set<std::string>{"scan.wzc"}, listing());
}

TEST_P(ReplaceFileTest, KilledSavesLeaveNoGrowingTrail)
{
    const std::string file = path("grid.xyzim");
    put(file, "old", 0644);
    for (int round = 0; round < 3; ++round) {
        const int status = inChild([&] {
            ReplaceFile replacement(file);
            const std::string block(1 << 22, 'k');
            replacement.out() << block;
            // Pushes the buffered data out first, so that the kill comes when the temporary
            // already has contents. SIGKILL can't be caught, so no destructor cleans up.
            replacement.out().flush();
            ::raise(SIGKILL);
            return 0;
        });
        EXPECT_EQ(-SIGKILL, status);
    }
    EXPECT_EQ("old", contents(file));
    // An unnamed file has no entry in the folder, and the system frees it when the process dies.
    if (GetParam()) {
        EXPECT_EQ(std::set<std::string>{"grid.xyzim"}, listing());
    } else {
        // Without unnamed files one temporary survives; the kills reuse it.
        EXPECT_EQ((std::set<std::string>{"grid.xyzim", "grid.xyzim.saving"}), listing());
    }
    // A later save that succeeds must also clear away what the killed ones left.
    ASSERT_TRUE(save(file, "new"));
    EXPECT_EQ("new", contents(file));
    EXPECT_EQ(std::set<std::string>{"grid.xyzim"}, listing());
}

TEST_P(ReplaceFileTest, DataIsSyncedBeforeItTakesTheName)
{
    for (const bool existed : {false, true}) {
        const std::string file = path("targets.tgt");
        ::unlink(file.c_str());
        if (existed)
            put(file, "old", 0644);
        watchedTarget = file;
        syncs.clear();
        const bool saved = save(file, "new");
        watchedTarget.clear();
        ASSERT_TRUE(saved);
        struct stat st;
        ASSERT_EQ(0, ::stat(file.c_str(), &st));
        // Looks for a sync of the file that now has the name, made while the name didn't lead to
        // it yet. A sync made only after the swap would leave a moment when a crash could expose a
        // file whose data isn't on disk.
        const bool syncedFirst = std::any_of(syncs.begin(), syncs.end(), [&](const SyncRecord& r) {
            return r.inode == st.st_ino && !r.alreadyNamedTarget;
        });
        EXPECT_TRUE(syncedFirst) << "existing target " << existed;
    }
}

TEST_P(ReplaceFileTest, AWorkingFileTakesItsNameWholeWithoutASync)
{
    const std::string file = path("scan_1.xyz");
    put(file, "old", 0644);
    syncs.clear();
    ReplaceFile replacement(file);
    replacement.skipDiskSync();
    replacement.out() << "new grid";
    ASSERT_TRUE(replacement.commit());
    EXPECT_TRUE(syncs.empty());
    EXPECT_EQ("new grid", contents(file));
    EXPECT_EQ(std::set<std::string>{"scan_1.xyz"}, listing());
}

TEST_P(ReplaceFileTest, BothWritingFormsSeek)
{
    const std::string file = path("grid.xyzim");
    {
        ReplaceFile replacement(file);
        std::ostream& out = replacement.out();
        out << "....tail";
        EXPECT_EQ(8, int(out.tellp()));
        // Going back over the four dots turns "....tail" into "headtail"; the rest of the text
        // must survive the seek.
        out.seekp(0);
        out << "head";
        ASSERT_TRUE(replacement.commit());
    }
    EXPECT_EQ("headtail", contents(file));
    {
        ReplaceFile replacement(file);
        QIODevice& device = replacement.device();
        device.write("0123456789");
        // The same through the QIODevice: positions 2 and 3 change from "23" to "ab" and the
        // length stays 10.
        device.seek(2);
        device.write("ab");
        ASSERT_TRUE(replacement.commit());
    }
    EXPECT_EQ("01ab456789", contents(file));
}

TEST_P(ReplaceFileTest, SavingThroughALinkReplacesTheLinkedFile)
{
    const std::string real = path("real.wzc");
    put(real, "old", 0600);
    // The link text is relative, so it has to be resolved against the link's own folder and not
    // the working directory.
    ASSERT_EQ(0, ::symlink("real.wzc", path("link.wzc").c_str()));
    ASSERT_TRUE(save(path("link.wzc"), "new"));
    struct stat st;
    // lstat looks at the link itself, which shows that the save didn't put a plain file in its
    // place.
    ASSERT_EQ(0, ::lstat(path("link.wzc").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ("new", contents(real));
    EXPECT_EQ(mode_t(0600), modeOf(real));
    EXPECT_EQ((std::set<std::string>{"link.wzc", "real.wzc"}), listing());
}

TEST_P(ReplaceFileTest, RefusesWhatItCannotReplace)
{
    fs::create_directory(path("folder"));
    // An existing folder, a file in a folder that doesn't exist, and a folder with a trailing
    // slash.
    for (const std::string& target : {path("folder"), path("missing/scan.wzc"), path("folder/")}) {
        ReplaceFile replacement(target);
        EXPECT_FALSE(replacement.isOpen()) << target;
        EXPECT_FALSE(replacement.errorText().empty()) << target;
        // Writing without an open file must do no more than put the stream in a failed state, so
        // callers may write first and check at commit.
        replacement.out() << "x";
        EXPECT_FALSE(replacement.out().good()) << target;
        EXPECT_FALSE(replacement.commit()) << target;
    }
    // The missing folder must not have been created either.
    EXPECT_EQ(std::set<std::string>{"folder"}, listing());
}

TEST_P(ReplaceFileTest, NamesUpToTheFolderLimitAreReplacedAndKeepOneTemporary)
{
    // 'e' with an acute accent is two bytes in UTF-8: a temporary name cut
    // short must not split it.
    std::string accented;
    while (accented.size() < 250)
        accented += "\xC3\xA9";
    // The lengths are 248, 249, 252, 255 and 254 bytes, where a name may have 255. Adding
    // ".saving" takes 7 more: 248 just fits, and from 249 on the temporary's name has to be
    // shortened.
    const std::vector<std::string> names = {std::string(244, 'm') + ".sat", std::string(245, 'm') + ".sat",
                                            std::string(248, 'm') + ".smf", std::string(251, 'm') + ".ini",
                                            accented + ".pxr"};
    // Decoding replaces a broken sequence with another character, so a name with half a letter
    // doesn't come back the same.
    auto isUtf8 = [](const std::string& name) { return QString::fromUtf8(name).toUtf8().toStdString() == name; };
    for (const std::string& name : names) {
        const std::string file = path(name);
        put(file, "old", 0640);
        ASSERT_TRUE(save(file, "new")) << name.size();
        EXPECT_EQ("new", contents(file)) << name.size();
        EXPECT_EQ(mode_t(0640), modeOf(file)) << name.size();
        EXPECT_EQ(std::set<std::string>{name}, listing()) << name.size();

        const int status = inChild([&] {
            ReplaceFile replacement(file);
            replacement.out() << "killed";
            replacement.out().flush();
            ::raise(SIGKILL);
            return 0;
        });
        EXPECT_EQ(-SIGKILL, status);
        EXPECT_EQ("new", contents(file)) << name.size();
        const std::set<std::string> left = listing();
        // Unnamed temporaries leave the target alone in the folder; the fallback leaves one
        // ".saving" style file beside it.
        EXPECT_EQ(GetParam() ? 1u : 2u, left.size()) << name.size();
        for (const std::string& entry : left)
            EXPECT_TRUE(isUtf8(entry)) << entry;
        // The next save must find the leftover under its shortened name too and remove it.
        ASSERT_TRUE(save(file, "again")) << name.size();
        EXPECT_EQ("again", contents(file));
        EXPECT_EQ(std::set<std::string>{name}, listing()) << name.size();
        ::unlink(file.c_str());
    }
}

TEST_P(ReplaceFileTest, RefusingLinksLeavesLinksAndWhatTheyNameAlone)
{
    const std::string victim = path("victim.wzc");
    put(victim, "precious", 0600);
    // Three things to refuse: a link to a file, a link to nothing, and a pipe, where an ordinary
    // open for writing would wait for a reader.
    ASSERT_EQ(0, ::symlink("victim.wzc", path("plant1").c_str()));
    ASSERT_EQ(0, ::symlink("nowhere.wzc", path("plant2").c_str()));
    ASSERT_EQ(0, ::mkfifo(path("plant3").c_str(), 0600));
    for (const char* name : {"plant1", "plant2", "plant3"}) {
        ReplaceFile refused(path(name), false, ReplaceFile::RefuseLinks);
        EXPECT_FALSE(refused.isOpen()) << name;
        EXPECT_FALSE(refused.errorText().empty()) << name;
        refused.out() << "tree";
        EXPECT_FALSE(refused.commit()) << name;
    }
    EXPECT_EQ("precious", contents(victim));
    struct stat st;
    ASSERT_EQ(0, ::lstat(path("plant1").c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // No "nowhere.wzc" in the list, so the dangling link wasn't followed to create its target.
    EXPECT_EQ((std::set<std::string>{"plant1", "plant2", "plant3", "victim.wzc"}), listing());

    // Plain files, new or old, are written as ever.
    for (const char* name : {"plant4", "victim.wzc"}) {
        // The file that plant1 names can be saved under its own name; only the way through the
        // link is refused.
        ReplaceFile plain(path(name), false, ReplaceFile::RefuseLinks);
        plain.out() << "tree";
        EXPECT_TRUE(plain.commit()) << name;
        EXPECT_EQ("tree", contents(path(name))) << name;
    }
}

TEST_P(ReplaceFileTest, DescriptorTakesMappedAndOffsetWrites)
{
    const std::string file = path("scan.int");
    put(file, "old", 0644);
    {
        ReplaceFile replacement(file);
        const int fd = replacement.descriptor();
        ASSERT_GE(fd, 0);
        // The file must have its full size before it is mapped, as touching a mapped page beyond
        // the end raises SIGBUS.
        ASSERT_EQ(0, ::ftruncate(fd, 8192));
        void* view = ::mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ASSERT_NE(MAP_FAILED, view);
        // The mapping writes to the second 4 KiB page and pwrite to the start of the first, so the
        // checks below can tell the two apart.
        std::memcpy(static_cast<char*>(view) + 4096, "mapped", 6);
        ASSERT_EQ(0, ::munmap(view, 8192));
        ASSERT_EQ(4, ::pwrite(fd, "head", 4, 0));
        EXPECT_EQ("old", contents(file)) << "nothing shows before the commit";
        ASSERT_TRUE(replacement.commit());
        // After the commit the descriptor is no longer handed out, so a caller can't go on writing
        // to the finished file.
        EXPECT_EQ(-1, replacement.descriptor());
    }
    const std::string now = contents(file);
    ASSERT_EQ(8192u, now.size());
    EXPECT_EQ("head", now.substr(0, 4));
    EXPECT_EQ("mapped", now.substr(4096, 6));
    EXPECT_EQ(mode_t(0644), modeOf(file));
    EXPECT_EQ(std::set<std::string>{"scan.int"}, listing());
}

INSTANTIATE_TEST_SUITE_P(Temporaries, ReplaceFileTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives the two runs readable names in the test output in place of 0
                             // and 1.
                             return info.param ? std::string("Unnamed") : std::string("NamedFallback");
                         });

TEST(ReplaceFileNamedFallback, SecondSaveOfTheSameFileWhileOneRunsIsRefused)
{
    QTemporaryDir dir;
    ReplaceFile::setUnnamedTemporariesAllowed(false);
    const std::string file = dir.path().toStdString() + "/scan.wzc";
    ReplaceFile first(file);
    first.out() << "first";
    // Both saves would use scan.wzc.saving, so the second has to be turned away while the first is
    // open.
    ReplaceFile second(file);
    EXPECT_FALSE(second.isOpen());
    EXPECT_NE(std::string::npos, second.errorText().find("in progress")) << second.errorText();
    EXPECT_FALSE(second.commit());
    // Also shows that the refused save didn't remove or change the temporary of the first.
    EXPECT_TRUE(first.commit());
    // The checks above are EXPECTs, which carry on after a failure, so the switch is set back
    // either way.
    ReplaceFile::setUnnamedTemporariesAllowed(true);
    std::ifstream in(file);
    std::string text;
    in >> text;
    EXPECT_EQ("first", text);
}

TEST(ReplaceFileNamedFallback, StaleTemporaryGoesWithTheNextSaveButARunningOneStays)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const std::string file = base + "/new.wzc";
    ReplaceFile::setUnnamedTemporariesAllowed(false);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Killed in fallback mode, so new.wzc.saving stays behind for the next part.
        ReplaceFile killed(file);
        killed.out() << "killed";
        killed.out().flush();
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(std::filesystem::exists(file + ".saving"));
    // The next save uses an unnamed temporary and has no need of the ".saving" name, yet its
    // commit must clear the stale one.
    ReplaceFile::setUnnamedTemporariesAllowed(true);
    {
        ReplaceFile next(file);
        next.out() << "next";
        ASSERT_TRUE(next.commit());
    }
    EXPECT_FALSE(std::filesystem::exists(file + ".saving"));

    // A named save still running keeps its temporary through another commit.
    const std::string other = base + "/other.wzc";
    ReplaceFile::setUnnamedTemporariesAllowed(false);
    ReplaceFile running(other);
    running.out() << "running";
    ReplaceFile::setUnnamedTemporariesAllowed(true);
    ReplaceFile quick(other);
    quick.out() << "quick";
    // This commit meets a ".saving" file as well, but one whose save is still open, and must leave
    // it alone.
    ASSERT_TRUE(quick.commit());
    EXPECT_TRUE(std::filesystem::exists(other + ".saving"));
    // The save that commits last decides the contents, so "running" replaces "quick".
    EXPECT_TRUE(running.commit());
    std::ifstream in(other);
    std::string text;
    in >> text;
    EXPECT_EQ("running", text);
    EXPECT_FALSE(std::filesystem::exists(other + ".saving"));
}

TEST(ReplaceFileKeepCopy, CopyKeepsTheOldContentsThroughLaterSaves)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const std::string file = base + "/scan.int";
    const std::string copy = file + ".old";
    auto contents = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto save = [](const std::string& name, const std::string& text) {
        ReplaceFile replacement(name);
        replacement.out() << text;
        return replacement.commit();
    };
    auto listing = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(base))
            names.insert(entry.path().filename().string());
        return names;
    };

    // Without a source the call fails and must not leave an empty copy.
    EXPECT_FALSE(ReplaceFile::keepCopy(file, copy)) << "nothing to copy";
    EXPECT_TRUE(listing().empty());
    ASSERT_TRUE(save(file, "first"));
    ASSERT_TRUE(ReplaceFile::keepCopy(file, copy));
    ASSERT_TRUE(ReplaceFile::keepCopy(file, copy)) << "a copy that is already the file";
    // The save must not write into the old file: a copy that shares its inode would change along
    // with it.
    ASSERT_TRUE(save(file, "second"));
    EXPECT_EQ("first", contents(copy));
    ASSERT_TRUE(ReplaceFile::keepCopy(file, copy)) << "an older copy is replaced";
    EXPECT_EQ("second", contents(copy));
    ASSERT_TRUE(save(file, "third"));
    EXPECT_EQ("second", contents(copy));
    EXPECT_EQ("third", contents(file));
    EXPECT_EQ((std::set<std::string>{"scan.int", "scan.int.old"}), listing());

    // Through a link, the copy holds what the link names, here and on
    // another file system.
    std::vector<std::string> elsewhere = {base};
    // /dev/shm is normally a file system in memory. A hard link can't cross file systems, so a
    // copy from there has to be made by copying bytes.
    QTemporaryDir other(QStringLiteral("/dev/shm/keepcopy-XXXXXX"));
    struct stat here, there;
    // Used only if the device numbers differ; otherwise the second round would test nothing new.
    if (other.isValid() && ::stat(base.c_str(), &here) == 0 && ::stat(other.path().toUtf8().constData(), &there) == 0 && here.st_dev != there.st_dev)
        elsewhere.push_back(other.path().toStdString());
    for (const std::string& folder : elsewhere) {
        const std::string real = folder + "/real.int";
        const std::string link = base + "/link.int";
        ASSERT_TRUE(save(real, "linked"));
        ::unlink(link.c_str());
        ::unlink((link + ".old").c_str());
        // symlink fails on a name that exists, so the link and the copy of the previous round are
        // removed first.
        ASSERT_EQ(0, ::symlink(real.c_str(), link.c_str()));
        ASSERT_TRUE(ReplaceFile::keepCopy(link, link + ".old")) << folder;
        ASSERT_TRUE(save(link, "relinked"));
        EXPECT_EQ("linked", contents(link + ".old")) << folder;
        EXPECT_EQ("relinked", contents(real)) << folder;
        struct stat st;
        // The copy must be a file of its own; a copied link would follow the next save and show
        // the new contents.
        ASSERT_EQ(0, ::lstat((link + ".old").c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode)) << folder;
    }
    // One real.int in either case, because the second round keeps its own in the other folder.
    EXPECT_EQ((std::set<std::string>{"link.int", "link.int.old", "real.int", "scan.int", "scan.int.old"}), listing());

    // A link standing under the copy's name is never written through, also
    // where the bytes are copied: the file it names keeps its contents.
    for (const std::string& folder : elsewhere) {
        const std::string source = folder + "/source.int";
        const std::string victim = base + "/victim";
        const std::string planted = base + "/planted.int.old";
        ASSERT_TRUE(save(source, "source"));
        ASSERT_TRUE(save(victim, "victim"));
        ::unlink(planted.c_str());
        ASSERT_EQ(0, ::symlink(victim.c_str(), planted.c_str()));
        // The call may refuse or put the copy in the link's place. Both are accepted, as long as
        // the victim stays as it was.
        if (ReplaceFile::keepCopy(source, planted)) {
            EXPECT_EQ("source", contents(planted)) << folder;
        }
        EXPECT_EQ("victim", contents(victim)) << folder;
        ::unlink(planted.c_str());
        ::unlink(victim.c_str());
        ::unlink(source.c_str());
    }
}

// A name in Latin-1 is not UTF-8; it must reach the file system byte for byte.
TEST(NativeFileNames, NonUtf8NameIsWrittenAndReadAsGiven)
{
    QTemporaryDir dir;
    // Declared after dir and so destroyed before it, which leaves QTemporaryDir an empty folder to
    // remove.
    const RemovedByBytes cleanup{dir.path().toStdString()};
    // E9 is e with an acute accent in Latin-1, but alone it is not valid UTF-8. The hex escape
    // ends at the dot, which is no hex digit.
    const std::string name = "caf\xE9.txt";
    const std::string file = dir.path().toStdString() + "/" + name;
    {
        ReplaceFile replacement(file, true);
        replacement.out() << "pipe,steel\n";
        ASSERT_TRUE(replacement.commit());
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString()))
        names.push_back(entry.path().filename().string());
    // Comparing the whole list shows the exact bytes of the name and that no second, converted
    // name was made.
    EXPECT_EQ(std::vector<std::string>{name}, names);
    EXPECT_TRUE(fileExists(file));
    EXPECT_TRUE(pathExists(file));

    QFile qfile;
    ASSERT_TRUE(openNativeFile(qfile, file, QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray("pipe,steel\n"), qfile.readAll());

    TextStreamRecord table(file);
    ASSERT_TRUE(table.isOpen());
    EXPECT_EQ("steel", table.readKeyValueTable(",")["pipe"]);
}

TEST(NativeFileNames, OpenFollowsQFileModesAndRefusesDirectories)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    QFile file;
    EXPECT_FALSE(openNativeFile(file, base, QIODevice::ReadOnly));
    EXPECT_FALSE(openNativeFile(file, base + "/none", QIODevice::ReadOnly));
    // ExistingOnly must keep ReadWrite from creating the file, which the pathExists check below
    // confirms.
    EXPECT_FALSE(openNativeFile(file, base + "/none", QIODevice::ReadWrite | QIODevice::ExistingOnly));
    EXPECT_FALSE(pathExists(base + "/none"));
    ASSERT_TRUE(openNativeFile(file, base + "/made", QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    // Opened for reading and writing without truncation, so the three bytes are still there.
    ASSERT_TRUE(openNativeFile(file, base + "/made", QIODevice::ReadWrite | QIODevice::ExistingOnly));
    EXPECT_EQ(QByteArray("abc"), file.readAll());
    file.close();
    // Suite paths use backslashes; they are translated where the file is opened.
    std::string suite = base + "\\made";
    ASSERT_TRUE(openNativeFile(file, suite, QIODevice::ReadOnly));
    // Size 3 shows that the backslash path led to the file written above.
    EXPECT_EQ(3, file.size());
}

}  // namespace
