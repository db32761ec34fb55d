#include "CommandLineSwitches.h"
#include "DebugFlags.h"
#include "KernelStartup.h"
#include "LogCapture.h"
#include "ProgramFonts.h"

#include <ApiBracket.h>
#include <Faceter.h>
#include <Startup.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Arguments {
    explicit Arguments(std::vector<std::string> words) : storage(std::move(words))
    {
        for (auto& w : storage)
            pointers.push_back(w.data());
    }
    int argc() const { return static_cast<int>(pointers.size()); }
    char** argv() { return pointers.data(); }
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

void resetSwitches()
{
    switchIndex = 1;
    switchArgument = nullptr;
    connectivityReportSwitch = bodyCheckSwitch = traceSwitch = false;
}

TEST(CommandLineSwitches, LettersInTurnThenMinusOne)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<int> answers;
    };
    const Case cases[] = {
        {{"vandrel"}, {-1}},
        {{"vandrel", "-t", "/c", "scan.wzc"}, {'t', 'c', 0, -1}},
        {{"vandrel", "-x"}, {0, -1}},
        {{"vandrel", "?", "-r"}, {'?', 'r', -1}},
        {{"vandrel", "-tx", "-T", "-", "/u"}, {'t', 0, 0, 'u', -1}},
    };
    for (const Case& c : cases) {
        resetSwitches();
        Arguments args(c.args);
        std::vector<int> answers;
        int letter;
        do {
            letter = getCommandLineSwitch(args.argc(), args.argv(), "utrc");
            answers.push_back(letter);
        } while (letter != -1 && answers.size() < 10);
        EXPECT_EQ(answers, c.answers) << c.args.size();
    }
}

TEST(CommandLineSwitches, SwitchesSetTheirFlags)
{
    resetSwitches();
    Arguments args({"vandrel", "-t", "/c", "scan.wzc"});
    parseCommandLineSwitches(args.argc(), args.argv());
    EXPECT_TRUE(traceSwitch);
    EXPECT_TRUE(connectivityReportSwitch);
    EXPECT_FALSE(bodyCheckSwitch);
    resetSwitches();
}

TEST(CommandLineSwitches, ColonTakesTheFollowingArgument)
{
    resetSwitches();
    Arguments args({"vandrel", "-o", "out.txt", "-c"});
    EXPECT_EQ(getCommandLineSwitch(args.argc(), args.argv(), "o:c"), 'o');
    EXPECT_STREQ(switchArgument, "out.txt");
    EXPECT_EQ(getCommandLineSwitch(args.argc(), args.argv(), "o:c"), 'c');
    resetSwitches();
}

QStringList arialAndTimes() { return {"Arial", "Times"}; }
QStringList noPreferred() { return {"Comic", "Wingdings"}; }

TEST(ProgramFonts, FirstPreferredFamilyAmongTheScalableOnes)
{
    LogCapture log;
    const auto previous = setScalableFamiliesEntry(arialAndTimes);
    QFont font;
    EXPECT_EQ(chooseFont(font, 11), 0);
    EXPECT_EQ(font.family(), "Times");
    EXPECT_EQ(font.pointSize(), 11);
    const std::string text = log.text();
    EXPECT_NE(text.find("Smoothly scalable font 1 = Arial"), std::string::npos);
    EXPECT_NE(text.find("We have a total of 2 scalable fonts to pick from."), std::string::npos);
    EXPECT_NE(text.find("MATCH!! : Times; 50; 11"), std::string::npos);

    setScalableFamiliesEntry(noPreferred);
    EXPECT_EQ(chooseFont(font, 8), 1);
    EXPECT_EQ(font.family(), "Helvetica");
    EXPECT_NE(log.text().find("COULD NOT FIND ANY OF OUR PREFERRED FONTS"), std::string::npos);

    setScalableFamiliesEntry(arialAndTimes);
    createProgramFonts();
    ASSERT_NE(programFont, nullptr);
    EXPECT_EQ(programFont->pointSize(), 11);
    EXPECT_EQ(programSmallFont->family(), programFont->family());
    EXPECT_EQ(programSmallFont->pointSize(), 8);
    freeProgramFonts();
    setScalableFamiliesEntry(previous);
}

class KernelStartup : public ::testing::Test {
protected:
    void TearDown() override
    {
        freeFaceting();
        api_stop_modeller();
    }
    LogCapture log;
};

TEST_F(KernelStartup, EveryStepSucceedsAndFacetingIsSetUp)
{
    EXPECT_EQ(initialiseAcis(), 1);
    EXPECT_EQ(log.text(), "");
    MESH_MANAGER* current = nullptr;
    ASSERT_TRUE(api_get_mesh_manager(current).ok());
    EXPECT_EQ(current, programMeshManager());
    REFINEMENT* ref = nullptr;
    ASSERT_TRUE(api_get_default_refinement(ref).ok());
    EXPECT_EQ(ref, programRefinement(0));
    EXPECT_DOUBLE_EQ(programRefinement(0)->get_normal_tol(), 45.0);
    EXPECT_DOUBLE_EQ(programRefinement(1)->get_normal_tol(), 18.0);
    EXPECT_DOUBLE_EQ(programRefinement(1)->get_surface_deviation(), 0.02);
    EXPECT_NE(stlMeshManager(), nullptr);
    EXPECT_NE(vrmlMeshManager(), nullptr);
}

TEST_F(KernelStartup, AFailingStepEndsTheStartUpWithItsLine)
{
    struct Case {
        const char* api;
        int line;
    };
    for (const Case& c : {Case{"api_initialize_kernel", 103}, Case{"api_initialize_faceter", 104},
                          Case{"api_initialize_blending", 107}}) {
        api_stop_modeller();
        freeFaceting();
        LogCapture local;
        kernel_fail_next(c.api, 1001);
        EXPECT_EQ(initialiseAcis(), 0) << c.api;
        const std::string text = local.text();
        EXPECT_NE(text.find("API Error:1001 in file: src\\PyxFunc\\initialiseAcis.cpp at line: " +
                            std::to_string(c.line) + "\n     ===> "),
                  std::string::npos)
            << text;
        // The faceting set-up is not reached after a failure.
        EXPECT_EQ(programMeshManager(), nullptr);
        kernel_fail_next(nullptr, 0);
    }
}

TEST(DebugFlags, HeaderListsTwentyFiveClearedFlags)
{
    mainWindowDebug = true;
    clearDebugFlags();
    std::ostringstream out;
    writeDebugFlags(out);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("Debug flags:\nunspecifiedDebug\t\t\t= 0\n", 0), 0u);
    EXPECT_NE(text.find("\nthreeDrawOptionsDebug\t= 0\n"), std::string::npos);
    EXPECT_NE(text.find("\ncomponentsBrowserDebug\t\t= 0\n\n"), std::string::npos);
    std::size_t lines = 0;
    for (char ch : text)
        lines += ch == '=';
    EXPECT_EQ(lines, 25u);
}

TEST(RunLog, VersionNumber)
{
    EXPECT_EQ(versionNumber("3.96.0.4"), 3960004);
    EXPECT_EQ(versionNumber("3.95"), 3950000);
    EXPECT_EQ(versionNumber(""), 0);
}

}  // namespace
