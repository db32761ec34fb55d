// Snapping a flange to its back face: the slide for points in, behind and in
// front of the connector plane, and the tool's refusals and its slide of the
// picked flange with a back-face point measured in a bubble view.

#include "ToolRunFixture.h"

#include "modeller/bubble/BubbleViewer.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/bubble/FlangeSnap.h"
#include "scan/bubbles/BubbleStore.h"

#include <gtest/gtest.h>

namespace {

Vector measuredPoint;
int measurements = 0;
bool measureFixedPoint(threeDrawClass_c*, Vector& measured)
{
    ++measurements;
    measured = measuredPoint;
    return true;
}
bool measureNothing(threeDrawClass_c*, Vector&)
{
    ++measurements;
    return false;
}

TEST(FlangeBackFaceSlide, ThicknessAndDistanceFromTheConnectorPlane)
{
    struct Case {
        Vector measured;
        bool away;
        double slide;
    };
    const Vector b(1.1, 0, 0), c(-1, 0, 0);
    for (const Case& k : {Case{Vector(1.1, 0.3, 0), true, 0.03}, Case{Vector(1.2, 0, 0.2), true, 0.03 - 0.1},
                          Case{Vector(1.05, 0.1, 0), false, 0.05 + 0.03}})
        EXPECT_NEAR(flangeBackFaceSlide(k.measured, b, c, 0.03, k.away), k.slide, 1e-12)
            << k.measured.x << " " << k.measured.y;
}

class FlangeSnapTest : public ToolRunTest {
public:
    void SetUp() override
    {
        ToolRunTest::SetUp();
        previous = setFlangeBackFaceMeasurement(measureFixedPoint);
        measurements = 0;
    }
    void TearDown() override
    {
        viewer.reset();
        setFlangeBackFaceMeasurement(previous);
        ToolRunTest::TearDown();
    }
    void openBubbleViewer()
    {
        auto store = std::make_shared<BubbleStore>();
        store->setRangeSubsample(1);
        store->setCentreOffset(0);
        ASSERT_TRUE(store->open("", 360, 180));
        store->setAngles(0, 180, 0, 150);
        auto data = std::make_shared<BubbleData>();
        data->width = 360;
        data->height = 180;
        data->store = store;
        viewer = std::make_unique<BubbleViewer>(nullptr, nullptr, nullptr, "", true, data, nullptr);
        ASSERT_TRUE(viewer->getView());
        viewer->activate();
        ASSERT_EQ(BubbleViewer::getActiveViewer(), viewer.get());
    }
    // pipe (0..1) | flange (connector of group 2 at 1.1 facing -x, pipe end at 1.0)
    StandardComponent* flangeRun(const char* keys)
    {
        pipe1 = pipe("pipe1", 0, 1);
        flange1 = component("flange1", keys, 1.1, 1.0, 2, 0, 0, 0);
        join(pipe1->getConnector(0, 1), flange1->getConnector(0, 0));
        return flange1;
    }
    FlangeBackFaceMeasurement previous = nullptr;
    std::unique_ptr<BubbleViewer> viewer;
};

TEST_F(FlangeSnapTest, APointInTheConnectorPlaneSlidesTheFlangeByItsThickness)
{
    openBubbleViewer();
    StandardComponent* flange = flangeRun("oc-100+rf-0.03");
    const double before = xOf(flange, flange->getConnector(2, 0));
    measuredPoint = Vector(1.1, 0.3, 0);
    script({on("flange1", v(1.05, 0, 0))});
    EXPECT_EQ(window->snapFlangeToBackFace(), 1) << statusText();
    EXPECT_TRUE(allStepsTaken());
    EXPECT_EQ(measurements, 1);
    EXPECT_TRUE(shows("Snapped flange to back face."));
    EXPECT_NEAR(xOf(flange, flange->getConnector(2, 0)), before - 0.03, 1e-9)
        << "the flange moves along its connector's direction";
    EXPECT_EQ(activeModalEventMuncher, nullptr) << "the muncher goes with the tool";
}

TEST_F(FlangeSnapTest, RefusalsEndTheToolWithoutASlide)
{
    struct Case {
        const char* keys;
        bool viewerOpen;
        FlangeBackFaceMeasurement measurement;
        const char* message;
    };
    for (const Case& k : {Case{"oc-100+rf-0.0009", true, measureFixedPoint, "Flange thickness not found"},
                          Case{"oc-102+rf-0.03", true, measureFixedPoint, "Not a flange. Operation cancelled."},
                          Case{"oc-100+rf-0.03", false, measureFixedPoint,
                               "No current bubble window. Operation cancelled."},
                          Case{"oc-100+rf-0.03", true, measureNothing, "Measurement failed. Operation cancelled."}}) {
        freshNode();
        status.clear();
        viewer.reset();
        if (k.viewerOpen) openBubbleViewer();
        setFlangeBackFaceMeasurement(k.measurement);
        StandardComponent* flange = flangeRun(k.keys);
        const double before = xOf(flange, flange->getConnector(2, 0));
        measuredPoint = Vector(1.1, 0.3, 0);
        script({on("flange1", v(1.05, 0, 0))});
        EXPECT_EQ(window->snapFlangeToBackFace(), 0) << k.keys;
        EXPECT_TRUE(shows(k.message)) << k.message << " / " << statusText();
        EXPECT_DOUBLE_EQ(xOf(flange, flange->getConnector(2, 0)), before) << k.message;
        EXPECT_EQ(activeModalEventMuncher, nullptr);
    }
    freshNode();
    status.clear();
    script({empty()});
    EXPECT_EQ(window->snapFlangeToBackFace(), 0);
    EXPECT_TRUE(shows("Nothing selected. Operation cancelled."));
}

}  // namespace
