#include "PyxCommandObject.h"

#include <DebugFlags.h>
#include <GlobalVariables.h>
#include <RunLog.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class CommandObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearDebugFlags();
        logPath = dir.path().toStdString() + "/run.log";
        runLog.close();
        runLog.clear();
        runLog.open(logPath, std::ios::out | std::ios::trunc);
        auto options = std::make_unique<GlobalVariables>(dir.path().toStdString());
        options->readOptionsFile();
        commands = std::make_unique<PyxCommandObject>(std::move(options));
        commands->messageCallback = record;
        pyxFnc = commands.get();
        shown.clear();
    }
    void TearDown() override
    {
        commands.reset();
        runLog.close();
        clearDebugFlags();
    }
    std::string log()
    {
        runLog.flush();
        std::ifstream in(logPath);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    static int record(const char* text, int)
    {
        shown.push_back(text);
        return 1;
    }
    static inline std::vector<std::string> shown;
    QTemporaryDir dir;
    std::string logPath;
    std::unique_ptr<PyxCommandObject> commands;
};

TEST_F(CommandObjectTest, FileKindsSelectThePendingOperation)
{
    const std::pair<int, int> kinds[] = {{1, GV_XYZIM_OPEN}, {2, GV_ASCII_OPEN},   {3, GV_MODEL_OPEN},
                                         {4, GV_GIF_OPEN},   {5, GV_DXF_OPEN},     {7, GV_KPOINTS_OPEN},
                                         {16, GV_TGTCAL_OPEN}, {101, GV_MODEL_SAVE}, {102, GV_XYZIM_SAVE},
                                         {112, GV_WZC_SAVE}};
    for (auto [kind, value] : kinds) {
        EXPECT_EQ(setPyxFnc(0.0, 1, 1, kind, 0), 0) << kind;
        EXPECT_EQ(commands->options()->currentFileReadType, value) << kind;
    }
    EXPECT_EQ(setPyxFnc(0.0, 1, 1, 999, 0), 1);
    EXPECT_EQ(commands->options()->currentFileReadType, GV_WZC_SAVE);
    EXPECT_EQ(setPyxFnc(0.0, 1, 2, 7, 0), 0);
    EXPECT_EQ(commands->exportVersionMajor, 7);
    EXPECT_EQ(setPyxFnc(0.0, 1, 3, 0, 0), 1);
}

TEST_F(CommandObjectTest, FileSelectMovesTheKindsDirectoryAndRefusesAnUnknownOperation)
{
    mainWindowDebug = true;
    setPyxFnc(0.0, 1, 1, 3, 0);
    std::string name = "/models/site/plant.sat";
    EXPECT_EQ(setPyxFnc(unionType(&name), 2, 0, 0, 0), 0);
    EXPECT_EQ(commands->options()->fileKind("Model")->currentDirectory, "\\models\\site\\");
    EXPECT_NE(log().find("PyxFunctionality::fileSelect ==> GV_MODEL_OPEN"), std::string::npos);

    commands->options()->currentFileReadType = 99;
    EXPECT_EQ(setPyxFnc(unionType(&name), 2, 0, 0, 0), 1);
    EXPECT_NE(log().find("fileSelect() ==> UNKNOWN gv->currentFileReadType !!\n"), std::string::npos);
}

TEST_F(CommandObjectTest, OptionItems)
{
    struct Item {
        int code;
        const char* text;
    };
    const Item items[] = {{1, "XYZim"}, {51, "wzc"}, {53, "wzs"}, {13, "sat"}, {9, "asc"},
                          {15, "png"},  {17, "dxf"}, {36, "crd K idx"}};
    for (const Item& item : items) {
        unionType out(nullptr);
        ASSERT_EQ(getPyxFnc(&out, 1, item.code, 0, 0), 0) << item.code;
        EXPECT_EQ(*static_cast<std::string*>(out.p), item.text) << item.code;
    }
    unionType out(nullptr);
    EXPECT_EQ(getPyxFnc(&out, 1, 2, 0, 0), 0);
    EXPECT_EQ(out.p, commands->options());
    // The current directories start as the stored directories of their kind.
    EXPECT_EQ(getPyxFnc(&out, 1, 58, 0, 0), 0);
    EXPECT_EQ(*static_cast<std::string*>(out.p), commands->options()->fileKind("Model")->directory);
    EXPECT_EQ(getPyxFnc(&out, 1, 45, 0, 0), 1);
    setPyxFnc(0.0, 1, 1, 4, 0);
    EXPECT_EQ(getPyxFnc(&out, 1, 3, 0, 0), 0);
    EXPECT_EQ(out.i, GV_GIF_OPEN);
}

TEST_F(CommandObjectTest, WindowCommandsWithoutAWindowDoNothingAndAnswerZero)
{
    mainWindowDebug = true;
    for (int codeA : {2001, 2003, 3002, 4011, 5001, 5045, 5145, 5151, 6001, 7003})
        EXPECT_EQ(setPyxFnc(0.0, codeA, 1, 0, 0), 0) << codeA;
    EXPECT_NE(log().find("PyxFunctionality::editUndo(unionType value, int codeB, int codeC, int codeD)\n"),
              std::string::npos);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(setPyxFnc(0.0, 1002, 0, 0, 0), 0);
    EXPECT_EQ(setPyxFnc(0.0, 1004, 0, 0, 0), 0);
    EXPECT_EQ(shown, std::vector<std::string>(2, "No active 3D Modelling Window selected!"));
    std::string path = "plant.sat";
    EXPECT_NE(setPyxFnc(unionType(&path), 1003, 0, 0, 0), 0);
}

TEST_F(CommandObjectTest, TheCommandLineScanIsOpenedAsAScan)
{
    mainWindowDebug = true;
    EXPECT_EQ(openScanFromCommandLine("/scans/a.wzc"), 0);
    EXPECT_EQ(commands->options()->currentFileReadType, GV_XYZIM_OPEN);
    EXPECT_EQ(commands->options()->fileKind("Scan")->currentDirectory, "\\scans\\");
}

TEST_F(CommandObjectTest, DeletingTheCommandObjectClearsThePointer)
{
    commands.reset();
    EXPECT_EQ(pyxFnc, nullptr);
}

}  // namespace
