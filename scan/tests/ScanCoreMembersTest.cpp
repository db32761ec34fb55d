// The scan's own doors to the settings files and the mapped file store.

#include "scan/formats/MappedFileStore.h"
#include "scan/images/WZCImageCore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// Points HOME at a fresh temporary directory while it lives, so a settings file found through HOME
// can only be one the test wrote. The destructor's body runs before the members go, so HOME is put
// back before the directory is deleted.
struct HomeDir {
    HomeDir()
    {
        const char* home = std::getenv("HOME");
        // getenv gives null for an unset HOME, and a std::string cannot be built from null.
        saved = home ? home : "";
        setenv("HOME", dir.path().toStdString().c_str(), 1);
    }
    ~HomeDir() { setenv("HOME", saved.c_str(), 1); }
    std::string file(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    QTemporaryDir dir;
    std::string saved;
};

}  // namespace

TEST(ScanCoreMembers, WzsIniFillsTheScansDescriptionTable)
{
    HomeDir home;
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // readWzsIni looks for it. Only the second record carries a fourth field, the unit.
    std::ofstream(home.file("wzs.ini")) << "17,x,a description\n18,y,range scale,mm\n";
    WZCImageCore scan;
    ASSERT_TRUE(scan.readWzsIni(true));
    const auto& table = scan.getParameterDescriptions();
    ASSERT_EQ(table.count(17), 1u);
    EXPECT_EQ(table.at(17).description, "a description");
    // A record without a unit field gets a single blank, not an empty string.
    EXPECT_EQ(table.at(17).unit, " ");
    EXPECT_EQ(table.at(18).unit, "mm");
    // The printed table takes its texts from the same records.
    scan.setHeaderParameter(18, int32_t(5));
    std::vector<std::vector<std::string>> rows;
    ASSERT_TRUE(scan.formatHeaderParameters(rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][2], "mm");
    EXPECT_EQ(rows[0][3], "5");
    EXPECT_EQ(rows[0][4], "range scale");
}

TEST(ScanCoreMembers, MissingSettingsFilesAnswerFalse)
{
    HomeDir home;
    WZCImageCore scan;
    scan.scannerID = 99;
    EXPECT_FALSE(scan.readWzsIni(true));
    EXPECT_FALSE(scan.readCalIni(true));
}

TEST(ScanCoreMembers, CalIniOverridesAHeaderParameter)
{
    HomeDir home;
    std::ofstream(home.file("77cal.ini")) << "2,640\n";
    WZCImageCore scan;
    scan.scannerID = 77;
    // Starts from 320, so that 640 can only have come from the file.
    scan.setHeaderParameter(2, int32_t(320));
    ASSERT_TRUE(scan.readCalIni(true));
    EXPECT_EQ(scan.getHeaderInt(2, 0), 640);
}

TEST(ScanCoreMembers, MappedViewsGoThroughTheStore)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/view.bin";
    void* view = WZCImageCore::mapScanFile(path, 0, 4096, true, false);
    ASSERT_NE(view, nullptr);
    std::memcpy(view, "bubble", 6);
    EXPECT_EQ(MappedFileStore::mappingViews(path, false), 1);
    WZCImageCore::unmapScanFile(path, view, 4096);
    // Once its only view is unmapped the path answers -1, not a count of 0.
    EXPECT_EQ(MappedFileStore::mappingViews(path, false), -1);
    void* again = WZCImageCore::mapScanFile(path, 0, 0, false, true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::memcmp(again, "bubble", 6), 0);
    WZCImageCore::unmapScanFile(path, again, 0);
}
