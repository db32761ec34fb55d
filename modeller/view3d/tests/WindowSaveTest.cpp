// The window's kernel-file writer as the Save model command uses it: the
// overwrite question, the lock of another holder, failures that keep the
// old file and the window's hold on it, exports and group saves that leave
// the window's own file alone, the file's version and product id.

#include "modeller/model/ModelRebuild.h"
#include "modeller/model/SatFileReader.h"
#include "modeller/model/tests/window/ModelTreeFixture.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include "core/NativePath.h"
#include "kernel/KernelFile.h"
#include "tests/support/FileContents.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Gives each test an empty temporary folder and a window with one viewpoint, "Station A", whose
// name can be searched for in the written file. Messages go to a callback that records them and
// returns answer. In these tests saveModelFile gives 8 for a file written, 9 for one replaced
// without asking, 38 for a refused overwrite, 15 for a locked file and 3 for one that cannot be
// opened.
class WindowSave : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // Being static, the answer outlives a test and has to be set back to yes here.
        answer = 1;
        setMessageCallback(recordAndAnswer);
        threeDrawClass_c::askUser() = true;
        window = std::make_unique<threeDrawMulti_c>(true);
        addViewpoint(*window, "Station A");
    }
    void TearDown() override
    {
        threeDrawClass_c::askUser() = true;
        // The window holds its saved file open, so it goes before the folder is removed. A test
        // may have dropped it already; a second reset does nothing.
        window.reset();
        ModelTreeTest::TearDown();
    }
    std::string file(const char* name) const { return folder.path().toStdString() + "/" + name; }
    static void write(const std::string& path, const char* text)
    {
        // Binary mode keeps the bytes as given. The stream closes on return, so the file is
        // complete and not held when the test goes on.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // Whether a reader can take the file for update (nobody else holds it).
    static bool isFree(const std::string& path)
    {
        SatFileReader reader;
        // Only SatLocked counts as held; any other result, a failed read included, counts as free.
        return reader.read(path.c_str(), false) != SatLocked;
    }
    // Static because the callback below is a static function and has no fixture object to read it
    // from.
    static inline int answer = 1;
    static int recordAndAnswer(const char* text, int kind)
    {
        // A null text is recorded as an empty string, since std::string cannot be built from null.
        messages().emplace_back(text != nullptr ? text : "", kind);
        return answer;
    }

    // Declared before the window, so that it is destroyed after it.
    QTemporaryDir folder;
    std::unique_ptr<threeDrawMulti_c> window;
};

TEST_F(WindowSave, ANewNameIsWrittenWithoutAQuestionAndTheWindowHoldsIt)
{
    const std::string first = file("first.sat");
    ASSERT_EQ(window->saveModelFile(first, 6, 0, false, false), 8);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(window->getFileName(), first);
    EXPECT_FALSE(window->isModified());
    FILE* held = window->getModelFile();
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(isFree(first));

    // Saved under another new name (the extension becomes ".sat"): the old
    // file is let go.
    const std::string second = file("second.model");
    EXPECT_EQ(window->saveModelFile(second, 6, 0, false, false), 8);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(window->getFileName(), file("second.sat"));
    EXPECT_NE(fileContents(file("second.sat")).find("Station A"), std::string::npos);
    // The hold moves with the name: the first file can be taken again while the second is now
    // locked.
    EXPECT_TRUE(isFree(first));
    EXPECT_FALSE(isFree(file("second.sat")));
}

// The four cases run on one window and one folder, so files, viewpoints and the held name carry
// over. In the "other" cases the window still holds own.sat when the save to other.sat begins.
TEST_F(WindowSave, ReplacingAFileIsAskedAndNoKeepsIt)
{
    struct Case {
        const char* name;
        bool ownFile;
        int answer;
        int status;
    };
    for (const Case& c : {Case{"own, no", true, 0, 38}, Case{"own, yes", true, 1, 8},
                          Case{"other, no", false, 0, 38}, Case{"other, yes", false, 1, 8}}) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.ownFile ? "own.sat" : "other.sat");
        if (c.ownFile) {
            // The second case finds own.sat already there and the answer still 0 from the first,
            // so without this yes the preparing save would return 38.
            answer = 1;
            ASSERT_EQ(window->saveModelFile(path, 6, 0, false, false), 8);
        } else {
            write(path, "somebody else's file");
        }
        window->setModified(true);
        // The viewpoint bears the case's name, which makes the new contents recognisable: the name
        // must be in the file after a yes, and the file must be unchanged after a no.
        addViewpoint(*window, c.name);
        const std::string before = fileContents(path);
        const std::string heldName = window->getFileName();
        // The preparing save of "own, yes" asks the question too; its message must not be counted
        // below.
        messages().clear();
        answer = c.answer;
        EXPECT_EQ(window->saveModelFile(path, 6, 0, false, false), c.status);
        EXPECT_EQ(window->getLastSaveStatus(), c.status);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0], std::make_pair(std::string("Do you want to overwrite current file?"), 5));
        if (c.status == 38) {
            EXPECT_EQ(fileContents(path), before);
            EXPECT_TRUE(window->isModified());
            EXPECT_EQ(window->getFileName(), heldName);
        } else {
            EXPECT_NE(fileContents(path).find(c.name), std::string::npos);
            EXPECT_FALSE(window->isModified());
            EXPECT_EQ(window->getFileName(), path);
        }
    }
    // Just own.sat and other.sat remain after all four cases.
    EXPECT_EQ(folderEntries(folder.path().toStdString()).size(), 2u);  // no temporary left
}

TEST_F(WindowSave, WithoutQuestionsAnExistingFileIsReplacedAsNine)
{
    const std::string path = file("quiet.sat");
    write(path, "old");
    // With questions off the existing file is replaced at once, and the status 9 instead of 8
    // tells the caller so.
    threeDrawClass_c::askUser() = false;
    EXPECT_EQ(window->saveModelFile(path, 6, 0, false, false), 9);
    EXPECT_TRUE(messages().empty());
    EXPECT_NE(fileContents(path).find("Station A"), std::string::npos);
    EXPECT_EQ(window->getFileName(), path);
}

TEST_F(WindowSave, AFileAnotherHolderLocksIsNotReplaced)
{
    const std::string path = file("shared.sat");
    threeDrawMulti_c other(true);
    addViewpoint(other, "Other station");
    ASSERT_TRUE(other.saveModelFile(path));  // held open and locked by the other window
    ASSERT_EQ(window->saveModelFile(file("mine.sat"), 6, 0, false, false), 8);
    const std::string before = fileContents(path);
    // The single message in both rounds is the one about the lock, so even with questions on
    // nobody is asked about overwriting a file that cannot be replaced.
    for (bool asking : {true, false}) {
        SCOPED_TRACE(asking);
        threeDrawClass_c::askUser() = asking;
        messages().clear();
        EXPECT_EQ(window->saveModelFile(path, 6, 0, false, false), 15);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0], std::make_pair(std::string("File is locked by another user"), 1));
        EXPECT_EQ(fileContents(path), before);
        EXPECT_EQ(window->getFileName(), file("mine.sat"));
    }
    // The short form only tells success or failure; the reason is read from the last save status.
    EXPECT_FALSE(window->saveModelFile(path));
    EXPECT_EQ(window->getLastSaveStatus(), 15);
}

TEST_F(WindowSave, AFailedWriteKeepsTheOldFileTheHandleAndTheLock)
{
    const std::string path = file("kept.sat");
    ASSERT_EQ(window->saveModelFile(path, 6, 0, false, false), 8);
    FILE* held = window->getModelFile();
    const std::string before = fileContents(path);
    window->setModified(true);
    messages().clear();
    // The folder does not exist, so opening the target fails. The window must come out of it still
    // holding kept.sat, under the same name and still marked as modified.
    const std::string missing = file("no such folder/kept.sat");
    EXPECT_EQ(window->saveModelFile(missing, 6, 0, false, false), 3);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].first.find("Cannot open file! - " + missing), std::string::npos);
    EXPECT_EQ(messages()[0].second, 0);
    EXPECT_EQ(window->getModelFile(), held);
    EXPECT_EQ(window->getFileName(), path);
    EXPECT_TRUE(window->isModified());
    EXPECT_EQ(fileContents(path), before);
    EXPECT_FALSE(isFree(path));
}

TEST_F(WindowSave, AnExportLeavesTheWindowsFileNameHandleAndMark)
{
    const std::string path = file("model.sat");
    ASSERT_EQ(window->saveModelFile(path, 6, 0, false, false), 8);
    FILE* held = window->getModelFile();
    // Marked beforehand, so that an export clearing the mark would show.
    window->setModified(true);
    const std::string exported = file("bodies.sat");
    write(exported, "an older export");
    messages().clear();
    answer = 0;
    // The fourth argument makes the save an export. It asks before overwriting like any other
    // save, and no leaves the old contents.
    EXPECT_EQ(window->saveModelFile(exported, 6, 0, true, false), 38);
    EXPECT_EQ(fileContents(exported), "an older export");
    answer = 1;
    EXPECT_EQ(window->saveModelFile(exported, 6, 0, true, false), 8);
    EXPECT_NE(fileContents(exported), "an older export");
    // Plain bodies only: no viewpoint, no named entries.
    EXPECT_EQ(fileContents(exported).find("Station A"), std::string::npos);
    EXPECT_EQ(fileContents(exported).find("schema"), std::string::npos);
    EXPECT_EQ(window->getModelFile(), held);
    EXPECT_EQ(window->getFileName(), path);
    EXPECT_TRUE(window->isModified());
    // Unlike a model save, an export does not keep its file open.
    EXPECT_TRUE(isFree(exported));
}

TEST_F(WindowSave, TheFileCarriesTheChosenVersionAndTheProgramAndTheKernelKeepsItsOwn)
{
    int major = 0, minor = 0;
    // The save version is a setting of the whole kernel, so a save that chooses its own must put
    // the former one back.
    api_get_save_version(major, minor);
    const std::string path = file("versioned.sat");
    ASSERT_EQ(window->saveModelFile(path, 4, 0, false, false), 8);
    const std::string text = fileContents(path);
    // Searching backwards from position 0 can match only at the very start. Version 4 and 0 must
    // give a file that begins with "400 ".
    EXPECT_EQ(text.rfind("400 ", 0), 0u) << text.substr(0, 40);
    EXPECT_NE(text.find("Pyx Plastor "), std::string::npos);
    int afterMajor = 0, afterMinor = 0;
    api_get_save_version(afterMajor, afterMinor);
    EXPECT_EQ(afterMajor, major);
    EXPECT_EQ(afterMinor, minor);
    // Read back as a model.
    window.reset();
    // The window was dropped first because its hold on the file would make this read return
    // SatLocked.
    SatFileReader reader;
    ASSERT_EQ(reader.read(path.c_str(), false), SatRead);
}

TEST_F(WindowSave, TheNamedEntriesOfBothKindsOfWindow)
{
    componentTypeNameHook() = [](int code) -> const char* { return code == 2 ? "Dished End" : nullptr; };
    window->setModelStandard(2, "ANSI B16.9");
    ASSERT_EQ(window->saveModelFile(file("standards.sat"), 6, 0, false, false), 8);
    const std::string text = fileContents(file("standards.sat"));
    // Blanks are replaced in both parts of the entry: "Dished End" gets an underscore in the key,
    // and "ANSI B16.9" a backslash in the value.
    EXPECT_NE(text.find("Standard_Dished_End ANSI\\B16.9"), std::string::npos);
    EXPECT_NE(text.find("relativePathToScans "), std::string::npos);

    threeDrawSingle_c single;
    // The whole list is compared, so a single window has these two entries, in this order, and no
    // others.
    EXPECT_EQ(single.namedEntries(), (std::vector<std::string>{"schema ", "RegistrationThreshold 0.01_0"}));
}

}  // namespace
