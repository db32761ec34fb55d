/*
 * Checks how readCalIni lays values from a file over the header parameters a scan already holds,
 * and how readWzsIni fills a table of descriptions, including what each reports when its file
 * cannot be opened. HOME points at a temporary directory, which is where both readers look when
 * passed true. The fixture also replaces two callbacks in scanHooks with recorders that write to
 * variables at file level. Hooks and HOME belong to the whole process, so they are saved before
 * each test and put back after it.
 */
#include "scan/scanner/ScannerSettings.h"

#include "scan/images/WZCImageCore.h"
#include "scan/support/ScanHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string lastMessage;
// Starts at -1 so that a recorded kind of 0 proves the message hook ran.
int lastKind = -1;
std::vector<std::string> notes;

void recordNote(const char* text) { notes.emplace_back(text); }

int recordMessage(const char* text, int kind)
{
    lastMessage = text;
    lastKind = kind;
    return 1;
}

// Runs each test with HOME pointing at a fresh directory.
class ScannerSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/scanner-settings-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
        const char* home = getenv("HOME");
        savedHome_ = home ? home : "";
        setenv("HOME", dir_.c_str(), 1);
        savedHook_ = scanHooks.message;
        savedNote_ = scanHooks.note;
        scanHooks.message = recordMessage;
        scanHooks.note = recordNote;
        notes.clear();
        lastMessage.clear();
        lastKind = -1;
    }
    void TearDown() override
    {
        scanHooks.message = savedHook_;
        scanHooks.note = savedNote_;
        // One test takes all access from wzs.ini; this gives it back to the owner. Where the file
        // was never written the call just fails, and the result is not used.
        chmod((dir_ + "/wzs.ini").c_str(), 0600);
        setenv("HOME", savedHome_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }
    void write(const std::string& name, const std::string& content)
    {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
    }
    // The message from readCalIni shows its path with backslashes, so the expected text needs the
    // directory in that form.
    std::string suiteDir() const
    {
        std::string s = dir_;
        for (char& c : s)
            if (c == '/')
                c = '\\';
        return s;
    }

    std::string dir_;
    ScanNoteHook savedNote_ = nullptr;
    std::string savedHome_;
    ScanMessageHook savedHook_ = nullptr;
};

}  // namespace

TEST_F(ScannerSettingsTest, CalIniOverridesHeldKeysAndDerivesTheModel)
{
    WZCImageCore scan;
    scan.scannerID = 1234;
    // Only keys the scan already holds can be overridden, so they are set up first, each with the
    // type it is later read back as.
    ASSERT_TRUE(scan.setHeaderParameter(15011, 0.5));
    ASSERT_TRUE(scan.setHeaderParameter(15100, int32_t(3)));
    ASSERT_TRUE(scan.setHeaderParameter(425, int32_t(100)));
    ASSERT_TRUE(scan.setHeaderParameter(410, int32_t(40)));
    ASSERT_TRUE(scan.setHeaderParameter(15002, 0.0));
    ASSERT_TRUE(scan.setHeaderParameter(15007, 0.0));
    write("1234cal.ini", "5011,2.5\n"
                         "5100,9\n"
                         "15011,7\n"  // addresses 25011, which the scan lacks
                         "425=250\n"
                         "5002;\"0.5\"\n"
                         "5007,0.125\n"
                         "5008,4\n");  // not held: ignored
    ASSERT_TRUE(readCalIni(scan, true));

    EXPECT_DOUBLE_EQ(2.5, scan.getHeaderDouble(15011, 0.0));
    EXPECT_DOUBLE_EQ(2.5, scan.sensorValue);
    // Held as well, yet it keeps its 3 although the file gives 9 for 5100.
    EXPECT_EQ(3, scan.getHeaderInt(15100, 0));
    EXPECT_EQ(250, scan.getHeaderInt(425, 0));
    EXPECT_EQ(nullptr, scan.findParameter(15008));
    EXPECT_FLOAT_EQ(0.25f, scan.headerValue425);
    EXPECT_FLOAT_EQ(0.04f, scan.headerValue410);
    // The two header values are scaled by a thousandth, and this is their difference: 0.25 - 0.04
    // = 0.21. With the 100 held before the read it would be 0.06, so the derivation has to follow
    // the override.
    EXPECT_FLOAT_EQ(0.21f, scan.rangeOffsetDelta);
    EXPECT_FLOAT_EQ(0.125f, scan.sensorCorrection[0]);
    // Stays 0 because the scan does not hold 15008, so the file's 4 is dropped.
    EXPECT_FLOAT_EQ(0.0f, scan.sensorCorrection[1]);
    EXPECT_DOUBLE_EQ(0.5, scan.getHeaderDouble(15002, 0.0));
}

TEST_F(ScannerSettingsTest, MissingCalIniReportsStatusTwo)
{
    WZCImageCore scan;
    scan.scannerID = 77;
    EXPECT_FALSE(readCalIni(scan, true));
    EXPECT_EQ(2, scan.statusCode);
    // The file name starts with the scanner ID without padding, and the text ends in a blank after
    // the closing quote.
    EXPECT_EQ("Could not open file '" + suiteDir() + "\\77cal.ini' ", lastMessage);
    EXPECT_EQ(0, lastKind);
}

TEST_F(ScannerSettingsTest, WzsIniDescriptions)
{
    WZCImageCore scan;
    std::map<int32_t, ParameterDescription> table;
    // No file: noted once, however often asked, with the path as the
    // system writes it; no message to answer.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(readWzsIni(scan, true, table));
        EXPECT_EQ(2, scan.statusCode);
    }
    // Comparing the whole vector also checks the count: the second call fails and sets the status
    // again but adds no note.
    EXPECT_EQ(std::vector<std::string>{"The scan header parameters are not listed: there is no file '" + dir_ +
                                       "/wzs.ini'"},
              notes);
    EXPECT_EQ("", lastMessage);

    write("wzs.ini", "17,x,a description\n");
    ASSERT_TRUE(readWzsIni(scan, true, table));
    ASSERT_EQ(1u, table.count(17));
    EXPECT_EQ("a description", table[17].description);
    EXPECT_EQ(" ", table[17].unit);

    // A file that is there but cannot be read is the user's to hear of.
    if (geteuid() != 0) {
        // The superuser can open a file whatever its mode, so this part runs only for other users.
        ASSERT_EQ(0, chmod((dir_ + "/wzs.ini").c_str(), 0));
        EXPECT_FALSE(readWzsIni(scan, true, table));
        // Here the path keeps its forward slashes, unlike in the message about the cal.ini file.
        EXPECT_EQ("Could not open file '" + dir_ + "/wzs.ini' ", lastMessage);
        EXPECT_EQ(0, lastKind);
    }
}
