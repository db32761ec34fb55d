/*
 * Exercises the lookup of a referenced file across search directories against real files in a
 * temporary directory. The fixture replaces the hooks, through which the lookup opens dialogs and
 * reads options, with lambdas that record each call and give back canned answers, so a test checks
 * both the path returned and what was asked on the way. Hooks, folder listings and the silenced
 * warning outlive a single lookup, so the fixture resets them before and after each test. Within a
 * test the order of lookups matters, because an earlier one leaves listings behind for the next.
 */
#include "SupportTestApplication.h"

#include "core/NativePath.h"
#include "modeller/model/support/SearchPath.h"
#include "modeller/shell/GlobalVariables.h"
#include "modeller/shell/MessageBox.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Two search directories a and b, each with a folder Scans holding s01.wzc.
class SearchPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        root = temp.path().toStdString();
        a = suitePath(root + "/a");
        b = suitePath(root + "/b");
        write(a + "\\Scans\\s01.wzc");
        write(b + "\\Scans\\s01.wzc");
        clearSearchPathCache();
        // A test that answers the warning with 0 silences it for the whole run, so the flag is
        // reset here and again in TearDown.
        setMultipleFilesWarningSilenced(false);

        SearchPathHooks h;
        h.promptOptionsDialog = [this] { ++prompts; return promptAnswer; };
        h.addSearchPathForFile = [this](const std::string& lastTwo, const std::string& full) {
            added.push_back(lastTwo + "|" + full);
        };
        h.hideOptionsDialog = [this] { ++hides; };
        h.editSearchPath = [this](const std::string& key) {
            edited.push_back(key);
            if (onEdit)
                onEdit();
            // When no canned answer is left the hook gives 4, which ends the lookup with an empty
            // result, so a missing file cannot keep a test asking forever.
            return editAnswers.empty() ? 4 : takeFirst(editAnswers);
        };
        h.warnMultipleFiles = [this](const std::string& text) {
            warnings.push_back(text);
            return warnAnswer;
        };
        h.modelDirectory = [this] { return modelDirectory; };
        h.searchPaths = [this](std::vector<std::string>& entries, std::vector<bool>& flags) {
            entries = optionEntries;
            flags = optionFlags;
        };
        h.asciiExtensions = [] { return std::vector<std::string>{"asc"}; };
        setSearchPathHooks(h);
    }
    void TearDown() override
    {
        // The installed lambdas hold this fixture's address, so they must be gone before the
        // fixture is destroyed.
        setSearchPathHooks({});
        clearSearchPathCache();
        setMultipleFilesWarningSilenced(false);
    }

    // The vector must not be empty, since front() would then be undefined; the edit hook checks
    // that before it calls.
    static int takeFirst(std::vector<int>& v)
    {
        const int x = v.front();
        v.erase(v.begin());
        return x;
    }
    static void write(const std::string& path)
    {
        // Test paths are written with backslashes, so they pass through nativePath before the file
        // system sees them. The folders are made first because an ofstream creates none.
        fs::create_directories(fs::path(nativePath(path)).parent_path());
        std::ofstream(nativePath(path)) << "x\n";
    }

    QTemporaryDir temp;
    std::string root, a, b;
    // A promptAnswer of 0 lets the lookup go on to its next step, while the tests use -1 and 3 to
    // stop it. A warnAnswer of 1 is the plain "Ok", and 0 silences the warning.
    int prompts = 0, hides = 0, promptAnswer = 0, warnAnswer = 1;
    std::vector<std::string> added, edited, warnings;
    std::vector<int> editAnswers;
    // Runs before the edit hook takes its answer, so a test can change the option entries as a
    // user would while the dialog is open.
    std::function<void()> onEdit;
    std::string modelDirectory;
    // Goes in step with optionFlags: the flag at an index tells whether the entry at that index is
    // searched.
    std::vector<std::string> optionEntries;
    std::vector<bool> optionFlags;
};

TEST_F(SearchPath, SeveralCandidatesAreListedInDirectoryOrderAndTheFirstIsUsed)
{
    const std::string expected = "<h3>Found the following files in the search path:</h3>\n"
                                 "<li>" +
                                 a + "\\Scans\\s01.wzc\n"
                                     "<li>" +
                                 b + "\\Scans\\s01.wzc\n"
                                     "<li>Using the first.";
    // Each warning shown prints the answer it got, so the captured text counts them too: four
    // lookups give three "pressed" lines, as the last one is silent.
    testing::internal::CaptureStdout();
    EXPECT_EQ(findFileInSearchPath({a, b}, "Scans\\s01.wzc", false), a + "\\Scans\\s01.wzc");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], expected);
    // "Ok" warns again next time.
    EXPECT_EQ(findFileInSearchPath({a, b}, "Scans\\s01.wzc", false), a + "\\Scans\\s01.wzc");
    EXPECT_EQ(warnings.size(), 2u);
    // "Don't warn me again" silences it for the rest of the run.
    warnAnswer = 0;
    findFileInSearchPath({a, b}, "Scans\\s01.wzc", false);
    EXPECT_TRUE(multipleFilesWarningSilenced());
    EXPECT_EQ(findFileInSearchPath({a, b}, "Scans\\s01.wzc", false), a + "\\Scans\\s01.wzc");
    EXPECT_EQ(warnings.size(), 3u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "pressed 1\npressed 1\npressed 0\n");
    // The other order of directories gives the other file first.
    EXPECT_EQ(searchPathLookup({b, a}, "Scans\\s01.wzc"),
              (std::vector<std::string>{a + "\\Scans\\s01.wzc", b + "\\Scans\\s01.wzc"}))
        << "the cache keeps the order in which the files were entered";
}

TEST_F(SearchPath, TheDefaultWarningGoesThroughTheShellsMessageBox)
{
    // setSearchPathHooks returns the hooks it replaces, so swapping in an empty set fetches the
    // fixture's, and one of them can be changed and the rest put back.
    SearchPathHooks h = setSearchPathHooks({});
    h.warnMultipleFiles = nullptr;
    setSearchPathHooks(h);
    // The lambda below captures nothing, so what it sees goes into static variables.
    static std::string shownText;
    static int shownKind = -1;
    const MessageBoxEntry previous = setMessageBoxEntry([](const char* text, int kind) {
        shownText = text;
        shownKind = kind;
        // The same answer as "Don't warn me again", which is why the silenced flag is expected at
        // the end.
        return 0;
    });
    testing::internal::CaptureStdout();
    EXPECT_EQ(findFileInSearchPath({a, b}, "Scans\\s01.wzc", false), a + "\\Scans\\s01.wzc");
    testing::internal::GetCapturedStdout();
    // Put back before the checks, so that no later test shows its messages through this lambda.
    setMessageBoxEntry(previous);
    EXPECT_EQ(shownKind, 3);
    EXPECT_EQ(shownText.rfind("<h3>Found the following files in the search path:</h3>\n", 0), 0u);
    EXPECT_TRUE(multipleFilesWarningSilenced());
}

TEST_F(SearchPath, CaseAndFolderFallbacks)
{
    write(a + "\\s02.wzc");
    write(a + "\\Scans\\p01.asc");
    // Shares its stem with the notes.doc asked for below, which must still come back empty:
    // another extension is no match.
    write(a + "\\Scans\\notes.txt");
    struct Case {
        const char* reference;
        std::string expected;
    } cases[] = {
        // Through the lower-case cache, the folder and file named as on disk.
        {"SCANS\\S01.WZC", a + "\\Scans\\s01.wzc"},
        // A file directly in a search directory, through the file-name cache.
        {"Old\\s02.wzc", a + "\\s02.wzc"},
        {"OLD\\S02.WZC", a + "\\s02.wzc"},
        // A reference without a folder is its own key; its folder under each
        // directory is the directory itself.
        {"s02.wzc", a + "\\s02.wzc"},
        {"Scans\\p01.asc", a + "\\Scans\\p01.asc"},
        {"Scans\\s03.wzc", ""},
        {"Scans\\notes.doc", ""},
    };
    for (const Case& c : cases) {
        // Without this a listing made for one case could answer the next. Each has to succeed
        // alone: OLD\S02.WZC finds no such folder under a, and is then met by its file name in
        // lower case, s02.wzc.
        clearSearchPathCache();
        EXPECT_EQ(findFileInSearchPath({a}, c.reference, false), c.expected) << c.reference;
    }
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(prompts, 0);
    EXPECT_TRUE(edited.empty());
}

TEST_F(SearchPath, ListingsAreKeptUntilTheCacheIsCleared)
{
    EXPECT_EQ(findFileInSearchPath({a}, "Scans\\s01.wzc", false), a + "\\Scans\\s01.wzc");
    write(a + "\\Scans\\s05.wzc");
    write(a + "\\s06.wzc");
    // s06 is found although it was written after the first lookup, because that one listed only
    // Scans; a itself is listed here for the first time. s07 comes after that listing and stays
    // hidden.
    EXPECT_EQ(findFileInSearchPath({a}, "Old\\s06.wzc", false), a + "\\s06.wzc");
    write(a + "\\s07.wzc");
    // The folder Scans and the search directory itself were listed before.
    EXPECT_EQ(findFileInSearchPath({a}, "Scans\\s05.wzc", false), "");
    EXPECT_EQ(findFileInSearchPath({a}, "Old\\s07.wzc", false), "");
    clearSearchPathCache();
    EXPECT_EQ(findFileInSearchPath({a}, "Scans\\s05.wzc", false), a + "\\Scans\\s05.wzc");
    EXPECT_EQ(findFileInSearchPath({a}, "Old\\s07.wzc", false), a + "\\s07.wzc");
}

TEST_F(SearchPath, AFolderListedForOneExtensionIsListedAgainForAnother)
{
    write(a + "\\Scans\\s01.wzs");
    write(a + "\\s09.wzs");
    EXPECT_EQ(findFileInSearchPath({a}, "Scans\\s01.wzc", false), a + "\\Scans\\s01.wzc");
    // Finds nothing, as s01.wzc lies in Scans and not in a itself, but it leaves a listed for wzc.
    // The lookup of s09.wzs below therefore succeeds only if a is listed again for wzs.
    EXPECT_EQ(findFileInSearchPath({a}, "Old\\s01.wzc", false), "");
    EXPECT_EQ(findFileInSearchPath({a}, "Scans\\s01.wzs", false), a + "\\Scans\\s01.wzs");
    EXPECT_EQ(findFileInSearchPath({a}, "Old\\s09.wzs", false), a + "\\s09.wzs");
    // Listing again enters no file twice.
    write(a + "\\Scans\\p01.asc");
    clearSearchPathCache();
    EXPECT_EQ(searchPathLookup({a}, "Scans\\p01.asc").size(), 1u);
    searchPathLookup({a}, "Scans\\s01.wzc");
    searchPathLookup({a}, "Scans\\s01.wzs");
    EXPECT_EQ(searchPathLookup({a}, "Scans\\p01.asc").size(), 1u);
}

TEST_F(SearchPath, ANameThatOpensAsGivenTeachesTheSearchPathItsFolder)
{
    const std::string name = a + "\\Scans\\s01.wzc";
    // The false forbids asking about missing files only. This file is found, but its folder is not
    // under b, so the options dialog is still opened once and hidden once.
    EXPECT_EQ(findFileInSearchPath({b}, name, false), name);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(hides, 1);
    ASSERT_EQ(added.size(), 1u);
    // The entry is learnt under the last folder and file name, Scans\s01.wzc, together with the
    // full name.
    EXPECT_EQ(added[0], "Scans\\s01.wzc|" + name);

    // Already in the search path, with or without its trailing backslash.
    EXPECT_EQ(findFileInSearchPath({b, a}, name, false), name);
    EXPECT_EQ(findFileInSearchPath({a + "\\"}, name, false), name);
    EXPECT_EQ(prompts, 1);

    // Without an options dialog nothing is learnt, and the name is still the answer.
    promptAnswer = -1;
    EXPECT_EQ(findFileInSearchPath({b}, name, true), name);
    EXPECT_EQ(added.size(), 1u);
    EXPECT_EQ(hides, 1);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(SearchPath, TheLastModelsFolderComesBeforeTheSearchPath)
{
    write(root + "/model/Scans/s01.wzc");
    modelDirectory = suitePath(root + "/model");
    // Both a and b hold this file too, yet no warning comes, since the model's folder answers
    // first. Leading backslashes of the reference are dropped, and a trailing one on the folder is
    // not doubled.
    EXPECT_EQ(findFileInSearchPath({a, b}, "\\\\Scans\\s01.wzc", false), modelDirectory + "\\Scans\\s01.wzc");
    modelDirectory += "\\";
    EXPECT_EQ(findFileInSearchPath({a, b}, "Scans\\s01.wzc", false), modelDirectory + "Scans\\s01.wzc");
    EXPECT_TRUE(warnings.empty());
    // A directory is not a file.
    modelDirectory = suitePath(root);
    EXPECT_EQ(findFileInSearchPath({}, "a\\Scans", false), "");
}

TEST_F(SearchPath, AMissingFileAsksOnlyWhenAllowed)
{
    EXPECT_EQ(findFileInSearchPath({a, b}, "Scans\\s04.wzc", false), "");
    EXPECT_EQ(prompts, 0);
    EXPECT_TRUE(edited.empty());
    EXPECT_TRUE(warnings.empty());

    // The options dialog cannot be filled: nothing more is asked.
    promptAnswer = 3;
    // Any prompt answer other than 0 tried here ends the lookup before the search path is offered
    // for editing.
    EXPECT_EQ(findFileInSearchPath({a, b}, "Scans\\s04.wzc", true), "");
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(edited.empty());

    // All missing files ignored (4), or any other answer: empty.
    promptAnswer = 0;
    for (int answer : {4, 3, -3, 0}) {
        // One answer for each lookup: every value listed must end it after a single edit, so four
        // lookups leave four recorded keys. The key is cut from D:\x\Scans\s04.wzc to its last two
        // parts.
        editAnswers = {answer};
        EXPECT_EQ(findFileInSearchPath({a, b}, "D:\\x\\Scans\\s04.wzc", true), "") << answer;
    }
    EXPECT_EQ(edited, std::vector<std::string>(4, "Scans\\s04.wzc"));
}

TEST_F(SearchPath, AChangedSearchPathIsSearchedAgainWithTheSameKey)
{
    const std::string c = suitePath(root + "/c");
    write(c + "\\Scans\\s04.wzc");
    // The first answer changes nothing that helps; the second adds c, which
    // the folders listed before must not hide.
    EXPECT_EQ(findFileInSearchPath({a}, "Scans\\s01.wzc", false), a + "\\Scans\\s01.wzc");
    int round = 0;
    onEdit = [&] {
        ++round;
        // Round one flags only a, so c is present but not searched and the file stays missing.
        // Round two flags a and c, and the file is found in c.
        optionEntries = round == 1 ? std::vector<std::string>{a, c} : std::vector<std::string>{a, b, c};
        optionFlags = round == 1 ? std::vector<bool>{true, false} : std::vector<bool>{true, false, true};
    };
    editAnswers = {5, 1};
    EXPECT_EQ(findFileInSearchPath({a}, "E:\\old\\Scans\\s04.wzc", true), c + "\\Scans\\s04.wzc");
    EXPECT_EQ(edited, std::vector<std::string>(2, "Scans\\s04.wzc"));
}

TEST_F(SearchPath, FlaggedEntriesAreAppendedInOrderAndTheOptionsPageRefreshed)
{
    int refreshed = 0;
    SearchPathHooks h = setSearchPathHooks({});
    h.refreshSearchPathPage = [&] { ++refreshed; };
    setSearchPathHooks(h);
    std::vector<std::string> out{"kept"};
    std::vector<bool> flags(40, false);
    std::vector<std::string> entries;
    for (int i = 0; i < 40; ++i)
        entries.push_back("d" + std::to_string(i));
    // Forty flags do not fit in one 32-bit word, and index 33 covers the part beyond it.
    flags[0] = flags[2] = flags[33] = true;
    collectFlaggedEntries(entries, flags, out);
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "d0", "d2", "d33"}));
    // One refresh for the whole call, not one for each entry taken over.
    EXPECT_EQ(refreshed, 1);
    // Fewer flags than entries: the entries without a flag are left out.
    out.clear();
    collectFlaggedEntries(entries, {true}, out);
    EXPECT_EQ(out, std::vector<std::string>{"d0"});
}

}  // namespace

namespace {

TEST_F(SearchPath, ChangesOfTheOptionsSearchPathEmptyTheCaches)
{
    supportTestApplication();
    QTemporaryDir home;
    GlobalVariables options(home.path().toStdString());
    EXPECT_EQ(findFileInSearchPath({a}, "Scans\\s01.wzc", false), a + "\\Scans\\s01.wzc");
    write(a + "\\Scans\\s08.wzc");
    EXPECT_EQ(findFileInSearchPath({a}, "Scans\\s08.wzc", false), "");
    // The test never added b to the options, yet removing it must still empty the caches;
    // otherwise s08, written after Scans was listed, would stay hidden.
    options.removeSearchPath(b);
    EXPECT_EQ(findFileInSearchPath({a}, "Scans\\s08.wzc", false), a + "\\Scans\\s08.wzc");
    write(a + "\\Scans\\s09.wzc");
    EXPECT_EQ(findFileInSearchPath({a}, "Scans\\s09.wzc", false), "");
    options.clearSearchPaths();
    EXPECT_EQ(findFileInSearchPath({a}, "Scans\\s09.wzc", false), a + "\\Scans\\s09.wzc");
}

}  // namespace
