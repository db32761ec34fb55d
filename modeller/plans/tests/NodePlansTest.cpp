// A model node's plan operations: hooking, finding and removing the plans of
// its model window, refused in a single-scan window.

#include "modeller/model/tests/window/ModelTreeFixture.h"

#include "PlanTestSupport.h"

#include "DXFHooked.h"
#include "modeller/model/DXFHookedData.h"

#include "modeller/shell/DebugFlags.h"
#include "modeller/solids/ENTITY_FLOORPLAN.h"
#include "modeller/view3d/ThreeDrawClass.h"

#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Runs a root RotVkNode's plan calls against a threeDrawSingle_c, which must refuse them, and a
// threeDrawMulti_c, which must carry them out. SetUp writes a 40 by 30 rectangle to a temporary
// DXF file, and planData wraps a path in fresh data for addHookedPlan. The results come back as an
// integer status plus a pointer set through a reference, so the tests check both. The second test
// is one sequence: each step relies on the plan the earlier steps hooked.
class NodePlans : public ModelTreeTest {
protected:
    void SetUp() override
    {
        ModelTreeTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        planFile = folder.path().toStdString() + "/hall.dxf";
        // The stream is a temporary, so the file is flushed and closed before a test reads it.
        std::ofstream(planFile, std::ios::binary) << rectanglePlan(0, 0, 40, 30);
    }
    // The plan tests need GL for reading a plan.
    bool glReady()
    {
        // Ordered so that no application is set up without a display; Qt's global share context
        // can exist only once there is an application object.
        if (!std::getenv("DISPLAY")) return false;
        testApplication();
        return QOpenGLContext::globalShareContext() != nullptr;
    }
    DXFHookedData* planData(const std::string& file) const
    {
        auto* data = new DXFHookedData;
        data->setFilename(file);
        return data;
    }

    QTemporaryDir folder;
    std::string planFile;
};

}  // namespace

TEST_F(NodePlans, ASingleScanWindowHoldsNoPlans)
{
    threeDrawSingle_c single;
    RotVkNode* node = single.getRootNode();
    ASSERT_NE(node, nullptr);
    dxfPlanDebug = true;
    // Any non-null address serves here: it lets the check below prove that the refusal cleared the
    // pointer. It is no DXFHooked and must not be dereferenced.
    DXFHooked* existing = reinterpret_cast<DXFHooked*>(&single);
    EXPECT_EQ(node->attachStandaloneDxf("hall.dxf", existing, true), 6);
    EXPECT_EQ(existing, nullptr);
    ENTITY_FLOORPLAN* entity = nullptr;
    // The refused data are the node's to delete (the sanitizer build sees a leak otherwise).
    EXPECT_EQ(node->addHookedPlan(planData(planFile), entity, 0, 1, true, FloatVector(), FloatVector(40, 30, 0), true),
              6);
    EXPECT_EQ(entity, nullptr);
    EXPECT_EQ(node->retrieveDxfHooked(nullptr), nullptr);
    EXPECT_EQ(node->removeHookedPlan(nullptr), 1);
    // The flag outlives the test; only EXPECT checks stand between, and these do not return early,
    // so the reset is reached.
    dxfPlanDebug = false;
}

TEST_F(NodePlans, AModelNodeHooksFindsAndRemovesItsWindowsPlans)
{
    if (!glReady()) GTEST_SKIP() << "no X display with shared GL contexts";
    // Declared before the window and so destroyed after it, which keeps boxes raised while the
    // window closes captured too.
    MessageCapture boxes;
    threeDrawMulti_c window(true);
    RotVkNode* node = window.getRootNode();
    ASSERT_NE(node, nullptr);
    window.initEmptyPlan();
    ASSERT_EQ(window.getPlanCount(), 1);

    DXFHooked* existing = nullptr;
    // Status 0 does not mean found: with no match the call still succeeds, and only the null
    // pointer tells.
    EXPECT_EQ(node->attachStandaloneDxf("hall.dxf", existing, false), 0);
    EXPECT_EQ(existing, nullptr) << "nothing hooked yet";

    ENTITY_FLOORPLAN* entity = nullptr;
    ASSERT_EQ(node->addHookedPlan(planData(planFile), entity, 0.5f, 2, true, FloatVector(), FloatVector(40, 30, 0),
                                  false),
              0);
    ASSERT_NE(entity, nullptr);
    ASSERT_EQ(window.getPlanCount(), 1) << "the plan took the empty plan's place";
    DXFHooked* plan = window.getHookedPlans()[0];
    EXPECT_STREQ(plan->getHookedData()->getFileName(), planFile.c_str());
    EXPECT_FLOAT_EQ(plan->getFloorPlanScale(), 2);

    EXPECT_EQ(node->attachStandaloneDxf("hall.dxf", existing, false), 0);
    EXPECT_EQ(existing, plan) << "found by its name without directories";
    EXPECT_EQ(node->attachStandaloneDxf(planFile.c_str(), existing, false), 0);
    EXPECT_EQ(existing, plan);
    EXPECT_EQ(node->retrieveDxfHooked(entity), plan);

    // An unreadable plan is told and adds nothing.
    ENTITY_FLOORPLAN* none = nullptr;
    const std::string lost = folder.path().toStdString() + "/lost.dxf";
    // Status 2 stands for a file that cannot be read, as lost.dxf was never written; null data
    // give 1 below.
    EXPECT_EQ(node->addHookedPlan(planData(lost), none, 0, 1, false, FloatVector(), FloatVector(), false), 2);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(window.getPlanCount(), 1);
    EXPECT_EQ(node->addHookedPlan(nullptr, none, 0, 1, false, FloatVector(), FloatVector(), false), 1);

    EXPECT_EQ(node->removeHookedPlan(plan), 0);
    // The count falls to 0: the empty plan that was replaced does not come back.
    EXPECT_EQ(window.getPlanCount(), 0);
    const auto& entities = window.getPlanEntities();
    // Only pointer values are compared, so the entity need not exist any more.
    EXPECT_EQ(std::find(entities.begin(), entities.end(), entity), entities.end());
    EXPECT_EQ(node->retrieveDxfHooked(entity), nullptr);
    EXPECT_EQ(node->removeHookedPlan(nullptr), 1);
    for (const std::string& text : boxes.texts) EXPECT_EQ(text.find("unknown extents"), std::string::npos) << text;
}
