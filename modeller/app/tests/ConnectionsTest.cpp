#include "MainWindowFixture.h"

#include <QDockWidget>

namespace {
#include "ConnectionTable.inc"

// The name a slot writes in its entry line, where it is not its own.
std::string entryName(const std::string& slot)
{
    if (slot == "fileSaveAsWZC")
        return "fileAsSaveWZC";
    return slot;
}

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

class ConnectionsTest : public MainWindowTest {};

TEST_F(ConnectionsTest, EachActionRunsItsSlotOnce)
{
    mainWindowDebug = true;
    messageAnswer = 0;  // "Exit" is asked and refused
    for (QAction* action : window->findChildren<QAction*>())
        action->setEnabled(true);
    // The slot names of the wiring table, in the order the window connects them.
    struct Expect {
        const char* action;
        const char* slot;
    };
    const Expect rows[] = {
        {"fileNewModelAction", "fileNewModel"},
        {"fileOpenModelAction", "fileOpenModel"},
        {"fileSaveAsWZCAction", "fileSaveAsWZC"},
        {"fileImportXmlAction", "fileImportXml"},
        {"fileExportSatVersion16Action", "fileExportSatVersion16"},
        {"fileExitAction", "fileExit"},
        {"editDeleteObjectTypeMeshAction", "editDeleteObjectTypeMesh"},
        {"editDeleteObjectTypeSphereAction", "editDeleteObjectTypeSphere"},
        {"toolsCaptureCloudInside2Action", "toolsCaptureCloudInside"},
        {"toolsShowObjectPropertiesAction", "toolsShowObjectInfo"},
        {"toolsShowObjectManipulationAction", "toolsManipulateObjects"},
        {"modelFitObjectConeAction;", "modelFitObjectCone"},
        {"model2PipePatchPipeworkAction", "model2PipeHealing"},
        {"modelPipeCutPipeAction", "model2CutPipe"},
        {"modelPipeSnapFlangeBackFace", "modelSnapFlangeBackFace"},
        {"calibFunc5Action", "calibFunc5"},
        {"helpManualAction", "helpManual"},
        {"resetUStationLinkAction", "resetUStationLink"},
    };
    for (const Expect& row : rows) {
        clearLog();
        QAction* action = this->action(row.action);
        ASSERT_NE(action, nullptr) << row.action;
        action->trigger();
        EXPECT_EQ(count(log(), "PyxInterface::" + entryName(row.slot) + "("), 1u) << row.action;
    }
    // Every row of the wiring table: one activation, one entry line of its slot.
    for (const TriggerRow& row : triggerRows) {
        QAction* action = this->action(row.action);
        ASSERT_NE(action, nullptr) << row.action;
        clearLog();
        recorder->calls.clear();
        action->setEnabled(true);
        action->trigger();
        const std::string text = log();
        const std::size_t entries = count(text, "PyxInterface::");
        const std::size_t commands = recorder->calls.size();
        // A slot writes one entry line (toolsMeasure6 and fileExportTargetReport
        // write none but reach their command once).
        // The kernel-version slots of the model and layer exports are
        // followed by their worker's own line.
        const std::string name = row.action;
        const bool versionSlot = name.rfind("fileExportSatVersion", 0) == 0 || name.rfind("fileExportLayerVersion", 0) == 0;
        if (versionSlot)
            EXPECT_EQ(entries, 2u) << row.action << "\n"
                                   << text;
        else
            EXPECT_TRUE(entries == 1 || (entries == 0 && commands <= 1)) << row.action << "\n"
                                                                         << text;
        EXPECT_LE(commands, 2u) << row.action;  // a file slot: its operation, no names chosen
    }
}

TEST_F(ConnectionsTest, BothPlaneFittingActionsSendOneCommand5015)
{
    for (const char* name : {"modelFitObjectPlaneAction", "modelStructurePlaneAction"}) {
        recorder->calls.clear();
        QAction* action = this->action(name);
        action->setEnabled(true);
        action->trigger();
        ASSERT_EQ(recorder->calls.size(), 1u) << name;
        EXPECT_EQ(recorder->calls[0].handler, "modelPlanesFitPlaneToCloud");
    }
}

TEST_F(ConnectionsTest, TogglingRotationReachesItsSlotWithTheNewState)
{
    mainWindowDebug = true;
    QAction* rotation = action("toolsFlyingRotationAction");
    ASSERT_TRUE(rotation->isChecked());
    rotation->setChecked(false);
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].handler, "toolsFlyingRotation");
    EXPECT_EQ(recorder->calls[0].codeB, 0);
    EXPECT_TRUE(action("toolsFlyingTranslationAction")->isChecked());
    EXPECT_EQ(count(log(), "PyxInterface::toolsFlyingRotation()"), 1u);
    EXPECT_EQ(count(log(), "PyxInterface::toolsFlyingTranslation()"), 1u);
}

}  // namespace
