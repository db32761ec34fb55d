/*
 * Drives the command object through its numeric entry points, setPyxFnc and getPyxFnc, and checks
 * the returned codes, the entries reached, the message boxes and the run log. The fixture gives
 * each test a temporary folder, fresh options and a new command object behind the global pyxFnc,
 * with callbacks that record messages instead of showing them. Much of this state is global, so
 * set-up clears what earlier tests may have left and tear-down takes the test's hooks out again.
 * Reading the command trace also empties it, so a check sees the calls made since the previous
 * reading.
 */
#include "MainWindowFixture.h"
#include "PyxCommandObject.h"
#include "ViewServices.h"

#include <DebugFlags.h>
#include <GlobalVariables.h>
#include <MessageBox.h>
#include <CommandTrace.h>
#include <ProgressMeter.h>
#include <RunLog.h>

#include <StandardsPromptBox.h>
#include <modeller/components/Forge.h>
#include <StandardsTablesPopUp.h>
#include <modeller/orthophoto/PlanViewPopUp.h>
#include <QCheckBox>
#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/ThreeDrawClass.h>
#include <modeller/view3d/ThreeDrawFrame.h>

#include <QTemporaryDir>

#include <core/NativePath.h>
#include <scanexchange/ProcessingHooks.h>
#include <modeller/database/DatabaseConnection.h>
#include <modeller/database/ModelDatabase.h>
#include <modeller/database/SqlDialect.h>

#include <modeller/plans/DXFSingle.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace {

// In the form answerBox records: the message, then " / " and the box kind, here 1.
const std::string noComponents = "No compatible components found.\nPlease check your component constraints.\n / 1";

// The recorders and their lists are static so that they can be installed as plain functions;
// everything else belongs to the single test.
class CommandObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearDebugFlags();
        logPath = dir.path().toStdString() + "/run.log";
        // Closing a stream that is not open sets its fail bit, so the state is cleared before the
        // log is opened on this test's file.
        runLog.close();
        runLog.clear();
        runLog.open(logPath, std::ios::out | std::ios::trunc);
        auto options = std::make_unique<GlobalVariables>(dir.path().toStdString());
        options->readOptionsFile();
        // The options now belong to the command object; tests reach them through
        // commands->options().
        commands = std::make_unique<PyxCommandObject>(std::move(options));
        commands->messageCallback = record;
        // setPyxFnc and getPyxFnc take no object argument, so the global pointer has to name this
        // test's object.
        pyxFnc = commands.get();
        // Static lists outlive a test, so the messages of the previous one are dropped here.
        shown.clear();
        boxes.clear();
        setMessageBoxEntry(answerBox);
        // The catalogue engine's warnings (no catalogue here) are not boxes of the commands.
        previousWarning = setCatalogueWarningEntry([](const std::string&, const std::string&) {});
        // The commands meet no catalogue: not the one the build puts beside
        // the test program either (the standards dialog would wait for a choice).
        setProgramDirectory(dir.path().toStdString() + "/bin/");
        // The result is thrown away on purpose: this empties the trace of calls made before the
        // test body.
        takeCommandTrace();
    }
    // Takes out the global hooks first, then deletes the command object while the log is still
    // open and the temporary folder still exists.
    void TearDown() override
    {
        setMessageBoxEntry(nullptr);
        setCatalogueWarningEntry(previousWarning);
        setProgramDirectory("");
        commands.reset();
        runLog.close();
        clearDebugFlags();
    }
    // The whole log file so far, not just the new lines; a test that wants one command's output
    // remembers the size beforehand and compares from there.
    std::string log()
    {
        // The file is read through a second stream, which would miss lines still held in the
        // writer's buffer.
        runLog.flush();
        std::ifstream in(logPath);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Stands in for the command object's message callback; the number passed with the text is not
    // kept.
    static int record(const char* text, int)
    {
        shown.push_back(text);
        return 1;
    }
    // Stands in for the message box, so no test waits for a click. A text "Failed" of kind 0 is
    // recorded as "Failed / 0", and the answer is 1 whatever was asked.
    static int answerBox(const char* text, int kind)
    {
        boxes.push_back(std::string(text) + " / " + std::to_string(kind));
        return 1;
    }
    static inline std::vector<std::string> shown;
    static inline std::vector<std::string> boxes;
    // The entry that was installed before the test, put back by TearDown.
    CatalogueWarningEntry previousWarning = nullptr;
    // Declared before commands, so it is destroyed after it; the folder is removed with its
    // contents.
    QTemporaryDir dir;
    std::string logPath;
    std::unique_ptr<PyxCommandObject> commands;
};

// Code 1 with codeB 1 sets the operation that a later file selection carries out.
TEST_F(CommandObjectTest, FileKindsSelectThePendingOperation)
{
    // The kind passed as codeC, and the read type it must leave in the options.
    const std::pair<int, int> kinds[] = {{1, GV_XYZIM_OPEN}, {2, GV_ASCII_OPEN}, {3, GV_MODEL_OPEN}, {4, GV_GIF_OPEN}, {5, GV_DXF_OPEN}, {7, GV_KPOINTS_OPEN}, {16, GV_TGTCAL_OPEN}, {101, GV_MODEL_SAVE}, {102, GV_XYZIM_SAVE}, {112, GV_WZC_SAVE}};
    for (auto [kind, value] : kinds) {
        EXPECT_EQ(setPyxFnc(0.0, 1, 1, kind, 0), 0) << kind;
        EXPECT_EQ(commands->options()->currentFileReadType, value) << kind;
    }
    // An unknown kind answers 1 and leaves the operation alone, so the value is still that of the
    // last row, kind 112.
    EXPECT_EQ(setPyxFnc(0.0, 1, 1, 999, 0), 1);
    EXPECT_EQ(commands->options()->currentFileReadType, GV_WZC_SAVE);
    // With codeB 2 the same argument is an export version: 7 is stored as the major version here,
    // while with codeB 1 it selected GV_KPOINTS_OPEN.
    EXPECT_EQ(setPyxFnc(0.0, 1, 2, 7, 0), 0);
    EXPECT_EQ(commands->exportVersionMajor, 7);
    // A codeB without a meaning is refused as well.
    EXPECT_EQ(setPyxFnc(0.0, 1, 3, 0, 0), 1);
}

// Code 2 takes the chosen file name and acts on it according to the operation chosen before, so
// the order of the two calls matters.
TEST_F(CommandObjectTest, FileSelectMovesTheKindsDirectoryAndRefusesAnUnknownOperation)
{
    // SetUp cleared the flag, and the test looks for lines in the log.
    mainWindowDebug = true;
    setPyxFnc(0.0, 1, 1, 3, 0);
    std::string name = "/models/site/plant.sat";
    // The string travels as a pointer inside the union, so it must be a named variable that lives
    // through the call.
    EXPECT_EQ(setPyxFnc(unionType(&name), 2, 0, 0, 0), 0);
    // The file name is cut off and the separators become backslashes: /models/site/plant.sat
    // leaves \models\site\.
    EXPECT_EQ(commands->options()->fileKind("Model")->currentDirectory, "\\models\\site\\");
    EXPECT_NE(log().find("PyxFunctionality::fileSelect ==> GV_MODEL_OPEN"), std::string::npos);

    // Written straight into the options, because choosing an unknown kind through setPyxFnc would
    // leave the old value in place.
    commands->options()->currentFileReadType = 99;
    EXPECT_EQ(setPyxFnc(unionType(&name), 2, 0, 0, 0), 1);
    EXPECT_NE(log().find("fileSelect() ==> UNKNOWN gv->currentFileReadType !!\n"), std::string::npos);
}

// Follows one plan from its selection to the closing of its window, then a selection that fails.
TEST_F(CommandObjectTest, AChosenPlanOpensInAStandaloneWindowUntilItIsClosed)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "plans load through GL: no X display";
    testApplication();
    const std::string plan = dir.path().toStdString() + "/floor.dxf";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is opened. It is a minimal DXF drawing: a table with the one layer 0, and one line on it
    // from (0, 0, 0) to (10, 5, 0).
    std::ofstream(plan) << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n62\n7\n6\nCONTINUOUS\n"
                           "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n62\n1\n10\n0\n20\n0\n"
                           "30\n0\n11\n10\n21\n5\n31\n0\n0\nENDSEC\n0\nEOF\n";
    setPyxFnc(0.0, 1, 1, 5, 0);  // "Open Plans"
    std::string name = plan;
    EXPECT_EQ(setPyxFnc(unionType(&name), 2, 0, 0, 0), 0);
    // On failure the last message box and the log are printed, which tell why the plan did not
    // open.
    ASSERT_EQ(commands->standalone.count, 1) << (boxes.empty() ? std::string() : boxes.back()) << log();
    ContainerS* holder = commands->standalone.head->element;
    EXPECT_EQ(holder->entryKind, 108);
    EXPECT_STREQ(holder->getName(), "floor.dxf");
    // The plan pointer is handed to closeDXFSingle below, so the test stops here if it is null.
    ASSERT_NE(holder->planSingle, nullptr);
    EXPECT_EQ(activeDXFSingle(), holder->planSingle);
    // The window's close button takes its holder out of the items.
    closeDXFSingle(holder->planSingle);
    EXPECT_EQ(commands->standalone.count, 0);
    EXPECT_EQ(activeDXFSingle(), nullptr);

    // A plan that cannot be read is told and leaves no item.
    boxes.clear();
    // The operation chosen above is still pending, so a new name is enough to try a second plan.
    name = dir.path().toStdString() + "/missing.dxf";
    // The answer is 0 although the file cannot be read; the message box is what reports the
    // failure.
    EXPECT_EQ(setPyxFnc(unionType(&name), 2, 0, 0, 0), 0);
    EXPECT_EQ(commands->standalone.count, 0);
    ASSERT_FALSE(boxes.empty());
    // The message names the file without its folder.
    EXPECT_EQ(boxes.back(), "Failed to read DXF Plan: missing.dxf / 0");
}

// getPyxFnc answers through a union, and the code asked for decides which member holds the answer:
// p for texts and objects, i for numbers.
TEST_F(CommandObjectTest, OptionItems)
{
    struct Item {
        int code;
        const char* text;
    };
    // The code passed as codeB and the text it must answer.
    const Item items[] = {{1, "XYZim"}, {51, "wzc"}, {53, "wzs"}, {13, "sat"}, {9, "asc"}, {15, "png"}, {17, "dxf"}, {36, "crd K idx"}};
    for (const Item& item : items) {
        unionType out(nullptr);
        // An assertion rather than an expectation, since the pointer read next would still be null
        // after a refusal.
        ASSERT_EQ(getPyxFnc(&out, 1, item.code, 0, 0), 0) << item.code;
        EXPECT_EQ(*static_cast<std::string*>(out.p), item.text) << item.code;
    }
    unionType out(nullptr);
    EXPECT_EQ(getPyxFnc(&out, 1, 2, 0, 0), 0);
    // The caller gets the live options object itself, not a copy, so changes made through it take
    // effect.
    EXPECT_EQ(out.p, commands->options());
    // The current directories start as the stored directories of their kind.
    EXPECT_EQ(getPyxFnc(&out, 1, 58, 0, 0), 0);
    EXPECT_EQ(*static_cast<std::string*>(out.p), commands->options()->fileKind("Model")->directory);
    // A code that getPyxFnc does not answer gives 1.
    EXPECT_EQ(getPyxFnc(&out, 1, 45, 0, 0), 1);
    setPyxFnc(0.0, 1, 1, 4, 0);
    EXPECT_EQ(getPyxFnc(&out, 1, 3, 0, 0), 0);
    // Reads back the operation chosen just before, this time from the integer member.
    EXPECT_EQ(out.i, GV_GIF_OPEN);
}

// Each command of a window or dialog: its trace name, the entries it reaches
// with their arguments, and what the user is told without any window open.
TEST_F(CommandObjectTest, WindowCommandsReachTheirEntriesAndAnswerZeroWithoutAWindow)
{
    testApplication();  // the standards tables dialog is a widget
    const char* noModelWindow = "No active 3D Modelling Window selected! / 0";
    // One row of the table: the codes to send and everything that may be seen afterwards. An empty
    // list means that nothing at all may be recorded.
    struct Case {
        int codeA, codeB, codeC;
        const char* trace;  // null: no trace line
        // Calls in the order they are made, written with their arguments.
        std::vector<std::string> entries;
        // Messages in the form answerBox records, text and kind.
        std::vector<std::string> boxes;
    };
    // A row reads as one call: {5041, 1, 0, ...} is setPyxFnc(0.0, 5041, 1, 0, 0) and must reach
    // runPatchValve(1, 1), where the first argument is codeB and the second is fixed by the
    // command. For 5035 codeC counts too: 2 gives a second argument of 1, and 1 gives 0. Codes 100
    // apart may share an entry, as 5006 and 5106 do, or differ, as 5010 and 5110 do, so neither
    // row stands for the other.
    const Case cases[] = {
        {1001, 0, 0, "saveModel", {}, {noModelWindow}},
        {1002, 0, 0, nullptr, {}, {noModelWindow}},
        {1004, 0, 0, nullptr, {}, {noModelWindow}},
        {2001, 0, 0, "editUndo", {}, {}},
        {2002, 0, 0, "editRedo", {}, {}},
        {2003, 0, 0, "editDeleteObject", {"runDeleteObjectOfType(0)"}, {}},
        {2009, 0, 0, "editDeleteObjectTypePlane", {"runDeleteObjectOfType(9)"}, {}},
        {2008, 0, 0, "editDeleteObjectTypePipe", {"runDeleteObjectOfType(7)"}, {}},
        {2004, 0, 0, "editDeleteObjectTypeBend", {"runDeleteObjectOfType(6)"}, {}},
        {2006, 0, 0, "editDeleteObjectTypeDished", {"runDeleteObjectOfType(2)"}, {}},
        {2007, 0, 0, "editDeleteObjectTypeFlange", {"runDeleteObjectOfType(5)"}, {}},
        {2005, 0, 0, "editDeleteObjectTypeCone", {"runDeleteObjectOfType(3)"}, {}},
        {2012, 0, 0, "editDeleteObjectTypeSphere", {"runDeleteObjectOfType(4)"}, {}},
        {2017, 0, 0, "editDeleteObjectTypeMesh", {"runDeleteObjectOfType(24)"}, {}},
        {2010, 0, 0, "editDeleteObjectTypePoint", {"runDeleteObjectOfType(8)"}, {}},
        {2011, 0, 0, "editDeleteObjectTypeSection", {"runDeleteObjectOfType(23)"}, {}},
        {2013, 1, 0, "editExtendManually", {"runExtendManually(1)"}, {}},
        {2014, 0, 0, "editExtendToPlane", {"runExtendToPlane(0)"}, {}},
        {2015, 0, 0, "edit2DOptions", {}, {}},
        {2016, 0, 0, "edit3DOptions", {}, {}},
        {3002, 0, 0, "viewModellingControl", {"refreshModellingControl()"}, {}},
        // The standards tables dialog itself, over no catalogue here: nothing to browse.
        {3003, 0, 0, "viewStandardFitting", {}, {noComponents}},
        {3004, 0, 0, "viewUserDefinedProfiles", {}, {}},
        {4001, 0, 0, "toolsCaptureCloudInside3", {}, {}},
        {4002, 0, 0, "toolsCaptureCloudInside", {}, {}},
        {4003, 0, 0, "toolsCaptureCloudOutside", {}, {}},
        {4004, 0, 0, "toolsFlyingRotation", {}, {}},
        {4005, 0, 0, "toolsFlyingTranslation", {}, {}},
        {4006, 0, 0, "toolsFlyingSelectRotation", {}, {}},
        {4007, 3, 0, "toolsFlyingViewpointRotation", {}, {}},
        {4007, 0, 0, "toolsFlyingViewpointRotation", {}, {}},
        {4022, 0, 0, "toolsFlyingZoomToPoint", {"runToolsFlyingZoomToPoint()"}, {}},
        {4008, 0, 0, "toolsPointsDataOpsDataThinning", {"runDataThinning()"}, {}},
        {4009, 0, 0, "toolsPointsDataOpsUndelete", {}, {}},
        {4011, 0, 0, "toolsScanWindowOpsMaskMixedPixel", {}, {}},
        {4010, 0, 0, "toolsScanWindowOpsContrast", {"setContrastCB()"}, {}},
        {4012, 0, 0, "toolsScanWindowOpsSegmentApply", {"segmentationFindBoundariesCB()"}, {}},
        {4013, 0, 0, "toolsScanWindowOpsSegmentJoin", {"segmentationJoinRegionsCB()"}, {}},
        {4015, 0, 0, "toolsScanWindowOpsSegmentPlane", {"segmentationSelectPlaneCB()"}, {}},
        {4014, 0, 0, "toolsScanWindowOpsSegmentPipe", {"segmentationSelectCylinderCB()"}, {}},
        {4016, 0, 0, "toolsShowObjectInfo", {"runShowObjectInfo()"}, {}},
        {4029, 0, 0, "toolsShowObjectInfo", {"runManipulateObjects()"}, {}},
        {4017, 0, 0, "toolsShowPositionalInfo", {"runShowPositionalInfo()"}, {}},
        {4023, 0, 0, "toolsMeasure1", {"Measure1()", "bubbleMeasure1()"}, {}},
        {4025, 0, 0, "toolsMeasure3", {"Measure3()", "bubbleMeasure3()"}, {}},
        {4026, 0, 0, "toolsMeasure4", {"Measure4()", "bubbleMeasure4()"}, {}},
        {4027, 0, 0, "toolsMeasure5", {"Measure5()", "bubbleMeasure5()"}, {}},
        {4028, 0, 0, "toolsMeasure7", {"Measure4()", "bubbleMeasure7()"}, {}},
        {4024, 0, 0, "toolsMeasure2", {}, {}},
        {4018, 0, 0, "toolsVolumeClipping", {"runVolumeClipping()"}, {}},
        {4019, 0, 0, "toolsCancelVolumeClipping", {"runCancelVolumeClipping()"}, {}},
        {4020, 0, 0, "toolsCreateSlice", {"runCreateSlice()"}, {}},
        {4021, 0, 0, "toolsGeneratePlanView", {}, {}},
        {4030, 0, 0, "toolsGeneratePlanView", {}, {}},
        {5015, 0, 0, "modelPlanesFitPlaneToCloud", {"runFitPlaneToCloud()"}, {}},
        {5001, 0, 0, "modelPipesFitPipeToCloud", {"runFitPipeToCloud()"}, {}},
        {5003, 0, 0, "modelPipesFitBendToCloud", {"runFitBendToCloud()"}, {}},
        {5004, 0, 0, "modelPipesFitDishedEndToCloud", {}, {}},
        {5005, 0, 0, "modelPipesFitFlangeToCloud", {"runFitFlangeToCloud()"}, {}},
        {5037, 0, 0, "modelOtherFitConeToCloud", {"runFitConeToCloud()"}, {}},
        {5038, 0, 0, "modelOtherFitMeshToCloud", {"runFitMeshToCloud()"}, {}},
        {5039, 0, 0, "modelOtherFitSphereToCloud", {"runFitSphereToCloud()"}, {}},
        {5002, 0, 0, "modelPipesRefitPipeConstrained", {"runRefitPipeConstrained()"}, {}},
        {5016, 0, 0, "modelPlanesRefitPlaneConstrained", {"runRefitPlaneConstrained()"}, {}},
        {5006, 1, 0, "modelPipesExtendPipe", {"runExtendPipe(1)"}, {}},
        {5106, 0, 0, "modelPipesExtendPipe", {"runExtendPipe(0)"}, {}},
        {5007, 1, 0, "modelPipesHollowPipe", {"runHollowPipe(1)"}, {}},
        {5107, 1, 0, "modelPipesHollowPipe", {"runHollowPipe(1)"}, {}},
        {5008, 1, 0, "modelPipesBlend", {"runBlend(1)"}, {}},
        {5108, 1, 0, "modelPipesBlend", {"runBlend(1)"}, {}},
        {5009, 1, 0, "modelPipesIntersect", {"runIntersectPipes(1)"}, {}},
        {5109, 1, 0, "modelPipesIntersect", {"runIntersectPipes(1)"}, {}},
        {5010, 1, 0, "modelPipesPatchDished", {"runPatchDished(1)"}, {}},
        {5011, 0, 0, "modelPipesPatchFlange", {"runPatchFlange(0)"}, {}},
        {5012, 1, 0, "modelPipesPatchReducer", {"runPatchReducer(1)"}, {}},
        {5013, 1, 0, "modelPipesPatchBend", {"runPatchBend(1)"}, {}},
        {5014, 1, 0, "modelPipesHealing", {"runPipeworkHealing(1)"}, {}},
        {5114, 0, 0, "modelPipesHealing", {"runPipeworkHealing(0)"}, {}},
        {5049, 1, 0, "modelPipesCutPipe", {"runCutPipe(1)"}, {}},
        {5149, 1, 0, "modelPipesCutPipe", {"runCutPipe(1)"}, {}},
        {5051, 1, 0, "modelPipesSnapFlangeBackFace", {"runSnapFlangeBackFace(1)"}, {}},
        {5041, 1, 0, "modelPipesPatchValve1", {"runPatchValve(1, 1)"}, {}},
        {5042, 1, 0, "modelPipesPatchValve2", {"runPatchValve(1, 2)"}, {}},
        {5043, 1, 0, "modelPipesPatchValve3", {"runPatchValve(1, 3)"}, {}},
        {5044, 1, 0, "modelPipesPatchValve4", {"runPatchValve(1, 4)"}, {}},
        {5045, 1, 0, "modelPipesPatchValve5", {"runPatchValve(1, 5)"}, {}},
        {5046, 1, 0, "modelPipesPatchValve6", {"runPatchValve(1, 6)"}, {}},
        {5047, 1, 0, "modelPipesPatchValve7", {"runPatchValve(1, 7)"}, {}},
        {5048, 0, 0, "modelPipesPatchValve8", {"runPatchValve(0, 8)"}, {}},
        {5053, 1, 0, "modelPipesPatchSpacer", {"runPatchStandardComponent(1, 43)"}, {}},
        {5110, 1, 0, "modelPipesPatchDished", {"runPatchStandardComponent(1, 2)"}, {}},
        {5111, 1, 0, "modelPipesPatchFlange", {"runPatchStandardComponent(1, 5)"}, {}},
        {5112, 1, 0, "modelPipesPatchReducer", {"runPatchStandardComponent(1, 29)"}, {}},
        {5113, 1, 0, "modelPipesPatchBend", {"runPatchStandardComponent(1, 28)"}, {}},
        {5115, 1, 0, "modelPipesPatchTee", {"runPatchStandardComponent(1, 30)"}, {}},
        {5117, 1, 0, "modelPipesPatchTee", {"runPatchStandardComponent(1, 7)"}, {}},
        {5118, 1, 0, "modelPipesPatchTee", {"runPatchStandardComponent(1, 38)"}, {}},
        {5119, 1, 0, "modelPipesPatchOlet", {"runPatchStandardComponent(1, 40)"}, {}},
        {5145, 1, 0, "modelPipesPatchValve5", {"runPatchStandardComponent(1, 26)"}, {}},
        {5150, 1, 0, "model2PipesPatchPipeBend", {"runPatchStandardComponent(1, 41)"}, {}},
        {5151, 0, 0, "model2PipesPatchUnclassified", {"runPatchStandardComponent(0, 42)"}, {}},
        {5017, 1, 0, "modelPlanesAddVertex", {"runAddVertex(1)"}, {}},
        {5018, 1, 0, "modelPlanesMoveVertex", {"runMoveVertex(1)"}, {}},
        {5019, 1, 0, "modelPlanesProjectVertex", {"runProjectVertex(1)"}, {}},
        {5020, 1, 0, "modelPlanesRedefineAllVertices", {"runRedefineAllVertices(1)"}, {}},
        {5021, 1, 0, "modelPlanesDeleteVertex", {"runDeleteVertex(1)"}, {}},
        {5022, 1, 0, "modelPlanesCutHole", {"runCutHole(1)"}, {}},
        {5023, 1, 0, "modelPlanesSweepPlane", {"runSweepPlane(1)"}, {}},
        {5024, 0, 0, "modelPlanesIntersect2Planes", {"runIntersect2Planes(0)"}, {}},
        {5025, 1, 0, "modelPlanesIntersect3Concave", {"runIntersect3Planes(1, 1)"}, {}},
        {5026, 1, 0, "modelPlanesIntersect3Convex", {"runIntersect3Planes(1, 0)"}, {}},
        {5027, 0, 0, "modelPlanesDefineGround", {"runDefineGround()"}, {}},
        {5028, 0, 0, "modelStandardFittingsPipes", {"runStandardFittingsPipes()"}, {}},
        {5029, 0, 0, "modelStandardFittingsSquares", {"runStandardFittingsSquares()"}, {}},
        {5030, 0, 0, "modelStandardFittingsIBeams", {"runStandardFittingsIBeams()"}, {}},
        {5031, 0, 0, "modelStandardFittingsCBeams", {"runStandardFittingsCBeams()"}, {}},
        {5032, 0, 0, "modelStandardFittingsLBeams", {"runStandardFittingsLBeams()"}, {}},
        {5033, 0, 0, "modelStandardFittingsTBeams", {"runStandardFittingsTBeams()"}, {}},
        {5040, 0, 0, "modelOtherUserDefinedProfiles", {"runUserDefinedProfiles()"}, {}},
        {5034, 0, 0, "modelStandardFittingsSpheres", {"runStandardFittingsSpheres()"}, {}},
        {5035, 1, 2, "modelSurveyBallsPlaceManually", {"runPlaceSurveyBall(1, 1)"}, {}},
        {5035, 0, 1, "modelSurveyBallsPlaceManually", {"runPlaceSurveyBall(0, 0)"}, {}},
        {5036, 1, 0, "modelSurveyBallsPlaceIntersection", {"runPlaceSurveyBallAtIntersection(1)"}, {}},
        {5052, 0, 0, "modelStructuralFitOptions", {}, {}},
        {6001, 0, 0, "optionsWorkspaceClear", {}, {}},
        {6002, 0, 0, "optionsWorkspaceRestore", {}, {}},
        {6003, 0, 0, "optionsWorkspaceSave", {}, {}},
        {6004, 0, 0, "optionsGlobalOptions", {}, {}},
        {7003, 0, 0, "helpWhatsThis", {}, {}},
    };
    // Trace lines are written just while this flag is set.
    mainWindowDebug = true;
    for (const Case& c : cases) {
        // The log grows through the whole loop; the size marks where this row's output begins.
        const std::size_t logSize = log().size();
        boxes.clear();
        // A command that finds no window still answers 0; the message box tells the user.
        EXPECT_EQ(setPyxFnc(0.0, c.codeA, c.codeB, c.codeC, 0), 0) << c.codeA;
        // Reading empties the trace, so the next row starts from nothing.
        EXPECT_EQ(takeCommandTrace(), c.entries) << c.codeA;
        EXPECT_EQ(boxes, c.boxes) << c.codeA;
        // The parameter list is part of the logged text, not a call. A row without a trace name
        // expects an empty string, that is, no new output in the log.
        const std::string trace =
            c.trace ? std::string("PyxFunctionality::") + c.trace + "(unionType value, int codeB, int codeC, int codeD)\n"
                    : std::string();
        // The tables dialog writes its own lines after the trace.
        if (c.codeA == 3003)
            EXPECT_EQ(log().substr(logSize, trace.size()), trace) << c.codeA;
        else
            EXPECT_EQ(log().substr(logSize), trace) << c.codeA;
    }
    // The messages of the rows above went through the message box entry, none through the command
    // object's own callback.
    EXPECT_TRUE(shown.empty());
    // A model of the model database opens in a model window of its own,
    // its schema named by name characters only: here a SQLite model
    // database holding that model, its annotations file in the test's folder.
    int dialect = -1;
    // Opened for reading and writing, because the model's tables are created in it next.
    QSqlDatabase modelDatabase = openDatabaseConnection("commandModels", dialect, suitePath(dir.path().toStdString()) + "\\models.db", SqliteAccess::ReadWrite);
    ASSERT_TRUE(modelDatabase.isOpen());
    ASSERT_EQ(createModelDatabase("Pyx_plantsat", modelDatabase, SqlDialectSqlite), 0);
    // The connection is shared program state; it must be set before the model is opened and is
    // taken back below.
    setModelDatabaseConnection(modelDatabase, SqlDialectSqlite);
    commands->options()->fileKind("Model")->currentDirectory = suitePath(dir.path().toStdString()) + "\\";
    std::string path = "plant.sat";
    // Opening a model answers 1, unlike the commands of the table, which answer 0.
    EXPECT_EQ(setPyxFnc(unionType(&path), 1003, 0, 0, 0), 1);
    ASSERT_EQ(commands->models.count, 1);
    // The item holds the frame, and the model window sits inside it, hence the cast before the
    // schema can be asked for.
    auto* frame = dynamic_cast<ThreeDrawFrame*>(commands->models.head->element->modelWindow.data());
    ASSERT_NE(frame, nullptr);
    // From "plant.sat" the dot is dropped and "Pyx_" goes in front; the result has to equal the
    // name under which the database was created above.
    EXPECT_EQ(frame->getWindow()->getSchemaName(), "Pyx_plantsat");
    // An empty connection with dialect -1 leaves no database behind for later tests.
    setModelDatabaseConnection(QSqlDatabase(), -1);
    // Row 3003 made the dialog; without this it would outlive the test, and a later one could not
    // tell whether it made its own.
    destroyStandardsTablesPromptBox();
}

// The dialog is made at the first request and kept, even when there is nothing to show in it.
TEST_F(CommandObjectTest, ViewingTheStandardsMakesTheTablesDialogOnce)
{
    testApplication();
    EXPECT_EQ(setPyxFnc(0.0, 3003, 0, 0, 0), 0);
    StandardsTablesPopUp* made = standardsTablesBox();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->windowTitle().toStdString(), "Standard Objects Tables");
    // Nothing to show: the message, and the dialog is not left up.
    EXPECT_EQ(boxes, std::vector<std::string>{noComponents});
    EXPECT_FALSE(made->isVisible());
    EXPECT_EQ(setPyxFnc(0.0, 3003, 0, 0, 0), 0);
    // The same pointer after a second request means the first dialog was used again.
    EXPECT_EQ(standardsTablesBox(), made);
    // The dialog is shared by the whole program, so the test removes the one it made.
    destroyStandardsTablesPromptBox();
}

// Both commands write a trace line when the flag is set. Here SetUp has cleared it, so the log
// stays empty, while the command trace and the message box work as before.
TEST_F(CommandObjectTest, TraceLinesOnlyWithTheMainWindowFlag)
{
    EXPECT_EQ(setPyxFnc(0.0, 2003, 0, 0, 0), 0);
    EXPECT_EQ(setPyxFnc(0.0, 1001, 0, 0, 0), 0);
    EXPECT_EQ(log(), "");
    EXPECT_EQ(takeCommandTrace(), std::vector<std::string>{"runDeleteObjectOfType(0)"});
    EXPECT_EQ(boxes, std::vector<std::string>{"No active 3D Modelling Window selected! / 0"});
}

namespace progress {
// Recorders for the progress callbacks, kept outside the fixture because the callbacks are plain
// functions.
std::vector<std::string> calls;
// Writes the title, the number of steps and, if the user may stop the work, " cancel": ("Mixed
// Pixel", 10, false) becomes "start Mixed Pixel 10".
int start(const std::string& title, int steps, bool withCancel)
{
    calls.push_back("start " + title + " " + std::to_string(steps) + (withCancel ? " cancel" : ""));
    return 1;
}
bool end()
{
    calls.push_back("end");
    return true;
}
}  // namespace progress

// Progress display is optional: the command must answer 0 both without callbacks and with them.
TEST_F(CommandObjectTest, MixedPixelMaskingShowsItsProgressWhenItCan)
{
    // The setter returns the callback it replaces, so one call both removes it and saves it for
    // the end of the test.
    const CommandProgressStart savedStart = setCommandProgressStartCallback(nullptr);
    const CommandProgressEnd savedEnd = setCommandProgressEndCallback(nullptr);
    EXPECT_EQ(setPyxFnc(0.0, 4011, 0, 0, 0), 0);
    EXPECT_TRUE(progress::calls.empty());

    setCommandProgressStartCallback(progress::start);
    setCommandProgressEndCallback(progress::end);
    EXPECT_EQ(setPyxFnc(0.0, 4011, 0, 0, 0), 0);
    // One start and one end, in that order, and no " cancel" at the end of the text, so the
    // masking cannot be stopped by the user.
    EXPECT_EQ(progress::calls, (std::vector<std::string>{"start Mixed Pixel 10", "end"}));
    // The callbacks are global, so later tests need the earlier ones back.
    setCommandProgressStartCallback(savedStart);
    setCommandProgressEndCallback(savedEnd);
}

TEST_F(CommandObjectTest, WithAnActiveWindowThePlanViewIsForTheModelAndScansAreRegistered)
{
    // An installed source is asked before any real window, so returning true makes a 3D window
    // count as active although none exists. The lambda captures nothing, which lets it serve as a
    // plain function pointer.
    setActiveHolderNameSource([](std::string& name) {
        name = "site.sat";
        return true;
    });
    testApplication();
    delete planViewPopUp();  // the dialog keeps the default of its first use
    EXPECT_EQ(setPyxFnc(0.0, 4021, 0, 0, 0), 0);
    EXPECT_EQ(setPyxFnc(0.0, 4030, 0, 0, 0), 0);
    // Removed before the checks, because a failed assertion leaves the test at once and the source
    // would stay installed for the tests that follow.
    setActiveHolderNameSource(nullptr);
    ASSERT_NE(planViewPopUp(), nullptr);
    // With a model active the plan view does not start from the loaded scans.
    EXPECT_FALSE(planViewPopUp()->checkUseLoaded->isChecked());
    delete planViewPopUp();
    // The entry comes from 4030, which reaches nothing when no window is active, as its row in the
    // command table shows. The plan view of 4021 leaves no entry.
    EXPECT_EQ(takeCommandTrace(), (std::vector<std::string>{"singleTargetRegistrationCommand()"}));
    EXPECT_TRUE(boxes.empty());
}

// The trace has a limited length and drops its oldest calls, so a long run cannot make it grow
// without end.
TEST_F(CommandObjectTest, OnlyTheLatestStandInCallsAreKept)
{
    // The loop counter is passed as codeB and comes back as the argument, which makes every call
    // recognisable.
    for (int i = 0; i < 40; ++i)
        setPyxFnc(0.0, 5006, i, 0, 0);
    const std::vector<std::string> kept = takeCommandTrace();
    ASSERT_FALSE(kept.empty());
    // The exact limit is left open; it is enough that some of the 40 calls were dropped.
    EXPECT_LT(kept.size(), 40u);
    // The last value of the counter is 39, so the newest call is among those kept.
    EXPECT_EQ(kept.back(), "runExtendPipe(39)");
    // The first reading emptied the trace.
    EXPECT_TRUE(takeCommandTrace().empty());
}

// A scan named on the command line goes the way of a chosen file, with no kind selected
// beforehand.
TEST_F(CommandObjectTest, TheCommandLineScanIsOpenedAsAScan)
{
    mainWindowDebug = true;
    EXPECT_EQ(openScanFromCommandLine("/scans/a.wzc"), 0);
    // The operation is the one of kind 1, although the file ends in .wzc.
    EXPECT_EQ(commands->options()->currentFileReadType, GV_XYZIM_OPEN);
    // The scan directory moves with the file, written with backslashes.
    EXPECT_EQ(commands->options()->fileKind("Scan")->currentDirectory, "\\scans\\");
}

// Code that tests pyxFnc for null can rely on it after the object is gone. TearDown resets the
// pointer again, which does nothing on an empty one.
TEST_F(CommandObjectTest, DeletingTheCommandObjectClearsThePointer)
{
    commands.reset();
    EXPECT_EQ(pyxFnc, nullptr);
}

}  // namespace

// The kind of the active window decides the default of the plan view: a single-scan window counts
// like no window at all, and a model window alone turns the loaded scans off.
TEST_F(CommandObjectTest, ThePlanViewUsesLoadedScansWithoutAModelWindow)
{
    testApplication();
    struct Case {
        const char* name;
        // A factory instead of a window, so that each window is made when its row runs and is gone
        // before the next.
        std::function<std::unique_ptr<threeDrawClass_c>()> make;
        bool useLoaded;
    };
    const Case cases[] = {
        {"a model window", [] { return std::unique_ptr<threeDrawClass_c>(new threeDrawMulti_c(true)); }, false},
        {"a single-scan window", [] { return std::unique_ptr<threeDrawClass_c>(new threeDrawSingle_c); }, true},
        {"no window", [] { return std::unique_ptr<threeDrawClass_c>(); }, true},
    };
    // A dialog left by another test would keep its old default; deleting null does nothing.
    delete planViewPopUp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<threeDrawClass_c> window = c.make();
        // The window is registered as a bare pointer and still belongs to the unique_ptr above.
        setActiveThreeDrawWindow(window.get());
        EXPECT_EQ(setPyxFnc(0.0, 4021, 0, 0, 0), 0);
        ASSERT_NE(planViewPopUp(), nullptr);
        EXPECT_TRUE(planViewPopUp()->isVisible());
        EXPECT_EQ(planViewPopUp()->checkUseLoaded->isChecked(), c.useLoaded);
        // The default is chosen when the dialog is first used, so the next row needs a new one.
        delete planViewPopUp();
        // Cleared before the window is destroyed at the end of the pass, or the program would keep
        // a pointer to a deleted window.
        setActiveThreeDrawWindow(nullptr);
    }
}
