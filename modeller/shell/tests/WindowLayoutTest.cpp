#include "WindowLayout.h"

#include <core/ReplaceFile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

std::string readText(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

void writeText(const std::string& path, const std::string& text)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// TEMP pointed at a folder of the test's own for its lifetime.
class LayoutFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TEMP");
        hadTemp = old != nullptr;
        if (old)
            oldTemp = old;
        setenv("TEMP", temp.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        if (hadTemp)
            setenv("TEMP", oldTemp.c_str(), 1);
        else
            unsetenv("TEMP");
    }
    std::string models() const { return dir.path().toStdString(); }
    QTemporaryDir dir, temp;
    bool hadTemp = false;
    std::string oldTemp;
};

}  // namespace

TEST(LayoutFileName, ExtensionReplacedOrAppended)
{
    EXPECT_EQ(layoutFileName("/a/plant.sat"), "/a/plant.lwk");
    EXPECT_EQ(layoutFileName("/a.b/plant"), "/a.b/plant.lwk");
    EXPECT_EQ(layoutFileName("C:\\m\\x.y.sat"), "C:\\m\\x.y.lwk");
}

TEST(LayoutText, WrittenInOrderAndReadBack)
{
    WindowLayout layout;
    layout.windows2D.set(0, 400, 0, 630, 270, 1.5f);
    layout.bubbles.set(0, 400, 0, 400, 400, 1);
    layout.floorZoom = 0.125f;
    const std::string text = layout.text();
    EXPECT_EQ(text.rfind("startWorkspaceSettings\r\nposX3D,0\r\nposY3D,0\r\nsizeX3D,400\r\n", 0), 0u);
    EXPECT_NE(text.find("floorZoom,0.125\r\nfloorShowPhotos,0\r\nfloorShowScans,1\r\nfloorShowNames,0\r\n"
                        "posX2D,400\r\nposY2D,0\r\nsizeX2D,630\r\nsizeY2D,270\r\nzoom2D,1.5\r\nposXBubble,400"),
              std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 22), "endWorkspaceSettings\r\n");

    WindowLayout back;
    ASSERT_TRUE(back.parse(text));
    EXPECT_EQ(back.windows2D.zoom, std::vector<float>{1.5f});
    EXPECT_EQ(back.floorZoom, 0.125f);
    EXPECT_EQ(back.text(), text);
    // Line feeds alone read the same; blanks around the comma match no key.
    WindowLayout lf;
    EXPECT_TRUE(lf.parse("startWorkspaceSettings\nposX3D,7\nposY3D , 9\nposX2D,1\nposY2D,1\nsizeX2D,1\n"
                         "sizeY2D,1\nzoom2D,1.5\nendWorkspaceSettings\n"));
    EXPECT_EQ(lf.posX3D, 7);
    EXPECT_EQ(lf.posY3D, 0);
    EXPECT_EQ(lf.windows2D.zoom, std::vector<float>{1.5f});
    // Without the end marker the values read so far stay, but it counts as not read.
    WindowLayout cut;
    EXPECT_FALSE(cut.parse("startWorkspaceSettings\r\nposX3D,5\r\nposX2D,1\r\nposY2D,2\r\nsizeX2D,3\r\n"
                           "sizeY2D,4\r\nzoom2D,5\r\nposX2D,9\r\n"));
    EXPECT_EQ(cut.posX3D, 5);
    // The second 2D window was not read whole: only the first stays.
    EXPECT_EQ(cut.windows2D.x, std::vector<int>{1});
    EXPECT_EQ(cut.windows2D.zoom, std::vector<float>{5});
    EXPECT_NE(cut.text().find("zoom2D,5\r\nendWorkspaceSettings"), std::string::npos);
}

TEST_F(LayoutFiles, SelectCreatesReadsAndKeysByFullPath)
{
    QDir(dir.path()).mkpath("one");
    QDir(dir.path()).mkpath("two");
    const std::string first = models() + "/one/plant.sat";
    const std::string second = models() + "/two/plant.sat";
    LayoutDefaults defaults;
    defaults.visibleWidth = 1000;
    defaults.visibleHeight = 600;
    WorkspaceSettings settings;
    settings.select(first, defaults);
    ASSERT_NE(settings.current(), nullptr);
    EXPECT_EQ(settings.current()->file, models() + "/one/plant.lwk");
    // More room to the right than below: the 2D window starts right of the 3D one.
    EXPECT_EQ(settings.current()->windows2D.x, std::vector<int>{400});
    EXPECT_EQ(settings.current()->windows2D.y, std::vector<int>{0});
    EXPECT_NE(readText(models() + "/one/plant.lwk").find("endWorkspaceSettings"), std::string::npos);
    ASSERT_TRUE(settings.setWindow3D(10, 20, 300, 200));
    // setWindow2D with an index beyond the list appends one entry.
    ASSERT_TRUE(settings.setWindow2D(3, 1, 2, 3, 4, 1.5f));
    EXPECT_EQ(settings.current()->windows2D.size(), 2u);

    // Another model of the same file name keeps its own layout and file.
    settings.select(second, defaults);
    EXPECT_EQ(settings.size(), 2u);
    int x = 0, y = 0, w = 0, h = 0;
    settings.getWindow3D(x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_NE(readText(models() + "/one/plant.lwk").find("posX3D,10\r\n"), std::string::npos);
    EXPECT_EQ(readText(models() + "/two/plant.lwk").find("posX3D,10\r\n"), std::string::npos);

    WorkspaceSettings later;
    later.select(first, defaults);
    later.getWindow3D(x, y, w, h);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(later.current()->windows2D.zoom, (std::vector<float>{16.0f, 1.5f}));
    WorkspaceSettings none;
    EXPECT_FALSE(none.setSplitter(1, 2));
    EXPECT_FALSE(none.getWindow3D(x, y, w, h));
}

TEST_F(LayoutFiles, ACutFileIsWrittenAgainWithWhatWasRead)
{
    const std::string model = models() + "/cut.sat";
    writeText(models() + "/cut.lwk", "startWorkspaceSettings\r\nposX3D,33\r\nposX2D,5\r\nposY2D,6\r\n"
                                     "sizeX2D,7\r\nsizeY2D,8\r\nzoom2D,2\r\n");
    WorkspaceSettings settings;
    settings.select(model, LayoutDefaults{});
    EXPECT_EQ(settings.current()->posX3D, 33);
    EXPECT_EQ(settings.current()->windows2D.x, std::vector<int>{5});
    const std::string text = readText(models() + "/cut.lwk");
    EXPECT_NE(text.find("posX3D,33\r\n"), std::string::npos);
    EXPECT_NE(text.find("endWorkspaceSettings"), std::string::npos);
}

TEST_F(LayoutFiles, UnwritableFolderFallsBackToTemp)
{
    WindowLayout layout;
    layout.file = models() + "/no/such/folder/m.lwk";
    layout.posX3D = 77;
    EXPECT_TRUE(layout.save());
    EXPECT_NE(readText(temp.path().toStdString() + "/m.lwk").find("posX3D,77\r\n"), std::string::npos);
    WindowLayout back;
    EXPECT_TRUE(back.load(models() + "/no/such/folder/m.lwk"));
    EXPECT_EQ(back.posX3D, 77);
    EXPECT_EQ(back.file, temp.path().toStdString() + "/m.lwk");
}

TEST_F(LayoutFiles, LongestNamesAreRewrittenInPlaceOfTheirOwnFile)
{
    for (const std::size_t length : {245u, 248u, 251u}) {
        const std::string name = std::string(length, 'w') + ".lwk";
        const std::string own = models() + "/" + name;
        writeText(own, "startWorkspaceSettings\r\nposX3D,1\r\nendWorkspaceSettings\r\n");
        WindowLayout layout;
        ASSERT_TRUE(layout.load(own));
        layout.posX3D = 88;
        EXPECT_TRUE(layout.save()) << length;
        EXPECT_NE(readText(own).find("posX3D,88\r\n"), std::string::npos) << length;
        EXPECT_TRUE(QDir(temp.path()).isEmpty()) << "no copy in TEMP for " << length;
        WindowLayout back;
        EXPECT_TRUE(back.load(own));
        EXPECT_EQ(back.posX3D, 88);
        EXPECT_EQ(back.file, own);
    }
}

TEST_F(LayoutFiles, FailedSaveOfAReadableFileIsAFailureAndWritesNoCopy)
{
    const std::string own = models() + "/busy.lwk";
    writeText(own, "startWorkspaceSettings\r\nposX3D,1\r\nendWorkspaceSettings\r\n");
    // Another save of the same file still running holds it.
    ReplaceFile::setUnnamedTemporariesAllowed(false);
    ReplaceFile running(own);
    ASSERT_TRUE(running.isOpen());
    WindowLayout layout;
    layout.file = own;
    layout.posX3D = 99;
    const bool saved = layout.save();
    running.discard();
    ReplaceFile::setUnnamedTemporariesAllowed(true);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
    WindowLayout back;
    EXPECT_TRUE(back.load(own));
    EXPECT_EQ(back.posX3D, 1);
}

TEST_F(LayoutFiles, TempLinkIsNeitherReadNorWritten)
{
    const std::string target = models() + "/victim.txt";
    writeText(target, "precious");
    const std::string link = temp.path().toStdString() + "/gone.lwk";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    WindowLayout layout;
    layout.file = models() + "/no/such/folder/gone.lwk";
    EXPECT_FALSE(layout.save());
    EXPECT_EQ(readText(target), "precious");
    EXPECT_FALSE(layout.load(models() + "/no/such/folder/gone.lwk"));
}
