/*
 * Checks how setPyxFnc and getPyxFnc turn a command number into a call on the object behind
 * pyxFnc. The fixture points pyxFnc at a recording object that notes the handler and arguments of
 * a call and returns a preset answer, so a test can compare both the route taken and the values
 * passed. A log capture shows which lines were written. Numbers that lead nowhere give 1, while a
 * handler's own result is handed back unchanged.
 */
#include "DebugFlags.h"
#include "LogCapture.h"
#include "PyxFunctionality.h"
#include "RecordingCommands.h"

#include <gtest/gtest.h>

namespace {

class DispatcherTest : public ::testing::Test {
protected:
    // The debug flags are global and decide what is logged, so a test starts with them cleared and
    // sets the one it needs.
    void SetUp() override
    {
        clearDebugFlags();
        pyxFnc = &commands;
    }
    void TearDown() override
    {
        // The command object is a member of the fixture, so the global pointer must not outlast
        // it.
        pyxFnc = nullptr;
        clearDebugFlags();
    }
    RecordingCommands commands;
    LogCapture log;
};

TEST_F(DispatcherTest, EveryTableNumberReachesItsHandlerWithTheCodesUnchanged)
{
    struct Row {
        int codeA;
        const char* handler;
    };
    const Row rows[] = {
        {1, "setFileOperation"},
        {1001, "saveModel"},
        {2001, "editUndo"},
        {2017, "editDeleteObjectTypeMesh"},
        {3004, "viewUserDefinedProfiles"},
        {4004, "toolsFlyingRotation"},
        {4030, "toolsSingleTargetReg"},
        {5025, "modelPlanesIntersect3Concave"},
        {5052, "modelStructuralFitOptions"},
        {5110, "model2PipesPatchDished"},
        {5145, "model2PipesPatchValve"},
        {5151, "model2PipesPatchUnclassified"},
        {6004, "optionsGlobalOptions"},
        {7004, "helpAboutQt"},
    };
    for (const Row& row : rows) {
        // Emptying the record for each row lets the size check prove that one number leads to
        // exactly one call.
        commands.calls.clear();
        // The codes 7, 8 and 9 all differ, so two arguments passed on in the wrong order would
        // show.
        EXPECT_EQ(setPyxFnc(2.5, row.codeA, 7, 8, 9), 0) << row.codeA;
        ASSERT_EQ(commands.calls.size(), 1u) << row.codeA;
        EXPECT_EQ(commands.calls[0].handler, row.handler);
        EXPECT_EQ(commands.calls[0].value, 2.5);
        EXPECT_EQ(commands.calls[0].codeB, 7);
        EXPECT_EQ(commands.calls[0].codeC, 8);
        EXPECT_EQ(commands.calls[0].codeD, 9);
    }
}

TEST_F(DispatcherTest, SinglePipeAndTwoPipeNumbersShareOneHandler)
{
    // The numbers in a pair lie 100 apart, such as 5006 and 5106, and lead to the same handler
    // with the same codes. Nothing in the recorded handler and codes tells which of the two was
    // used.
    const std::pair<int, int> pairs[] = {{5006, 5106}, {5007, 5107}, {5008, 5108}, {5009, 5109}, {5014, 5114}, {5049, 5149}};
    for (auto [one, two] : pairs) {
        commands.calls.clear();
        setPyxFnc(0.0, one, 1, 0, 3);
        setPyxFnc(0.0, two, 1, 0, 3);
        ASSERT_EQ(commands.calls.size(), 2u);
        EXPECT_EQ(commands.calls[0].handler, commands.calls[1].handler) << one << " " << two;
        EXPECT_EQ(commands.calls[0].codeB, commands.calls[1].codeB);
        EXPECT_EQ(commands.calls[0].codeD, commands.calls[1].codeD);
    }
}

TEST_F(DispatcherTest, NumbersOutsideTheTableAreRefusedWithoutALogLine)
{
    // Logging is switched on so that the empty log means something: a refused number writes no
    // line even then.
    domainCommsDebug = true;
    // The numbers include gaps inside the table as well as values beyond its ends: 5144 and 5146
    // are refused although 5145 between them has a handler.
    for (int codeA : {0, 3, 4, 1005, 3001, 5050, 5116, 5120, 5144, 5146, 9999, -1}) {
        EXPECT_EQ(setPyxFnc(0.0, codeA, 0, 0, 0), 1) << codeA;
        EXPECT_FALSE(isPyxCommand(codeA)) << codeA;
    }
    EXPECT_TRUE(commands.calls.empty());
    EXPECT_EQ(log.text(), "");
}

TEST_F(DispatcherTest, HandlerResultIsPassedOn)
{
    commands.answer = 7;
    EXPECT_EQ(setPyxFnc(0.0, 2001, 0, 0, 0), 7);
}

TEST_F(DispatcherTest, WithoutCommandObjectTheNullLineIsWrittenWhateverTheFlags)
{
    pyxFnc = nullptr;
    EXPECT_EQ(setPyxFnc(0.0, 2001, 7, 8, 9), 1);
    // The starting value 1.5 shows that a refused read leaves the caller's variable as it was.
    unionType out(1.5);
    EXPECT_EQ(getPyxFnc(&out, 1, 13, 0, 0), 1);
    EXPECT_EQ(out.d, 1.5);
    EXPECT_EQ(log.text(), "setPyxFnc ==> pyxFnc is NULL !! (2001, 7, 8, 9)\n"
                          "getPyxFnc ==> pyxFnc is NULL !!1, 13, 0, 0)\n");
}

TEST_F(DispatcherTest, FileSelectGetsAnEmptyFirstTextAndACopyOfTheName)
{
    domainCommsDebug = true;
    std::string name = "/data/scans/site 1.wzc";
    // The text travels as a pointer to the caller's string, which has to stay alive during the
    // call and is unchanged afterwards.
    EXPECT_EQ(setPyxFnc(unionType(&name), 2, 0, 0, 0), 0);
    ASSERT_EQ(commands.calls.size(), 1u);
    EXPECT_EQ(commands.calls[0].handler, "fileSelect");
    EXPECT_EQ(commands.calls[0].first, "");
    EXPECT_EQ(commands.calls[0].second, name);
    EXPECT_EQ(name, "/data/scans/site 1.wzc");
    EXPECT_EQ(log.text(), "setPyxFnc ==> codeA=2: File operation ||\n");
}

TEST_F(DispatcherTest, SpecialFormsReachTheirHandlers)
{
    std::string path = "plant.sat";
    // Of these four commands only 1003 carries a text, passed by pointer. The others are given a
    // plain 0.0.
    setPyxFnc(unionType(&path), 1003, 0, 0, 0);
    setPyxFnc(0.0, 5, 0, 0, 0);
    setPyxFnc(0.0, 1002, 0, 0, 0);
    setPyxFnc(0.0, 1004, 0, 0, 0);
    ASSERT_EQ(commands.calls.size(), 4u);
    EXPECT_EQ(commands.calls[0].handler, "openModelWindow");
    EXPECT_EQ(commands.calls[0].second, "plant.sat");
    EXPECT_EQ(commands.calls[1].handler, "addNewModel");
    EXPECT_EQ(commands.calls[2].handler, "exportModelReport");
    EXPECT_EQ(commands.calls[3].handler, "exportTargetReport");
}

TEST_F(DispatcherTest, GetterSelectors)
{
    int options = 0;
    commands.item = unionType(&options);
    unionType out(nullptr);
    EXPECT_EQ(getPyxFnc(&out, 1, 2, 0, 0), 0);
    EXPECT_EQ(out.p, &options);
    // The same selector 1 that has just succeeded is refused for 45, so codeB decides as well.
    EXPECT_EQ(getPyxFnc(&out, 1, 45, 0, 0), 1);

    unionType untouched(4.25);
    EXPECT_EQ(getPyxFnc(&untouched, 2, 0, 0, 0), 1);
    EXPECT_EQ(untouched.d, 4.25);

    // For selector 100 a nonzero result accompanies a filled-in pointer, unlike selector 1, where
    // success is 0.
    EXPECT_NE(getPyxFnc(&out, 100, 0, 0, 0), 0);
    // Casting to the base class first matters, since a derived object and its base part may have
    // different addresses once they become void pointers.
    EXPECT_EQ(out.p, static_cast<void*>(static_cast<PyxFunctionality*>(&commands)));
    EXPECT_EQ(getPyxFnc(&out, 0, 0, 0, 0), 1);
    EXPECT_EQ(getPyxFnc(&out, 3, 0, 0, 0), 1);
}

}  // namespace
