// The pipes measured in a bubble view are filed into the model's "Measured
// Pipes" group.
#include <gtest/gtest.h>

#include <cstring>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <memory>
#include <string>

#include "modeller/bubble/BubbleMeasuring.h"
#include "modeller/bubble/BubblePipeMeasurement.h"
#include "modeller/bubble/BubbleViewer.h"
#include "modeller/view2d/MeasuringRecords.h"
#include "scan/BubbleStore.h"
#include "modeller/entities/EntityTypes.h"
#include "modeller/entities/GenericGroupObjectL.h"
#include "modeller/pipework/PipeObject.h"
#include "modeller/primitives/tests/CloudFixture.h"
#include "modeller/solids/FitTypes.h"

namespace {

int groupsNamed(RotVkNode* world, const char* name)
{
    int n = 0;
    for (ThreeDEntity* object : listElements(world->getObjectList()))
        n += object->getEntityKind() == EkGROUP && object->getName() && std::strcmp(object->getName(), name) == 0;
    return n;
}

std::shared_ptr<BubbleData> flatData()
{
    auto store = std::make_shared<BubbleStore>();
    store->setRangeSubsample(1);
    store->setCentreOffset(0);
    if (!store->open("", 720, 300)) return nullptr;
    store->setAngles(0, 180, 0, 150);
    store->setRangeUnit(1.0f);
    for (int r = 0; r < 300; ++r)
        for (int c = 0; c < 720; ++c) store->setRange(c, r, 5000);
    uint8_t* picture = store->intensityArray();
    for (int i = 0; i < 720 * 300; ++i) picture[i] = 100;
    auto data = std::make_shared<BubbleData>();
    data->width = 720;
    data->height = 300;
    data->store = std::move(store);
    return data;
}

MeasuringLineDataT runRecord;

class BubbleMeasuredPipes : public CloudTest {
protected:
    void TearDown() override
    {
        window->setActiveGroup(GcEQUIPMENT, nullptr);
        CloudTest::TearDown();
    }
};

}  // namespace

TEST_F(BubbleMeasuredPipes, TheGroupIsMadeOnceUnderTheWorldViewAsEquipment)
{
    RotVkNode* world = window->getRootNode();
    ThreeDEntity* group = findOrMakeMeasuredPipesGroup(window);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->getName(), "Measured Pipes");
    EXPECT_EQ(group->getType(), ArCOMPOSITE_GROUP);
    EXPECT_EQ(group->getAttribute("Equipment"), "Equipment");
    EXPECT_EQ(group->getHostNode(), world);
    EXPECT_EQ(findOrMakeMeasuredPipesGroup(window), group);
    EXPECT_EQ(groupsNamed(world, "Measured Pipes"), 1);
    EXPECT_EQ(findOrMakeMeasuredPipesGroup(nullptr), nullptr);
}

TEST_F(BubbleMeasuredPipes, APipeGoesIntoTheActiveEquipmentGroupOrStaysOnTheScanNode)
{
    ThreeDEntity* alone = fileMeasuredPipe(window, view, Vector(0, 3, 0), Vector(1, 3, 0), 0.05, true);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->getHostNode(), view);
    EXPECT_EQ(alone->getParentEntity(), nullptr);

    ThreeDEntity* group = findOrMakeMeasuredPipesGroup(window);
    window->setActiveGroup(GcEQUIPMENT, group);
    ThreeDEntity* filed = fileMeasuredPipe(window, view, Vector(0, 3, 1), Vector(1, 3, 1), 0.05, false);
    ASSERT_NE(filed, nullptr);
    EXPECT_EQ(filed->getParentEntity(), group);
    EXPECT_EQ(filed->getHostNode(), window->getRootNode());
    EXPECT_EQ(fileMeasuredPipe(window, nullptr, Vector(), Vector(1, 0, 0), 0.05, true), nullptr);
}

TEST_F(BubbleMeasuredPipes, TheRunFilesIntoMeasuredPipesAndGivesTheUsersGroupBack)
{
    const BubbleMeasuringServices saved = bubbleMeasuringServices();
    BubbleMeasuringServices& s = bubbleMeasuringServices();
    s.record = [](BubbleViewer*) { return &runRecord; };
    s.pushCursor = [](BubbleViewer*) {};
    s.popCursor = [](BubbleViewer*) {};
    s.cursorStack = [](BubbleViewer*) -> VxCursor* { return nullptr; };
    s.status = [](const char*, const char*) {};
    s.log = [](const char*) {};
    s.message = [](const char*) {};
    s.otherScanViewers = [](BubbleViewer*) { return std::vector<BubbleViewer*>(); };

    auto* mine = new GenericGroupObjectL(window->getRootNode(), nullptr, 0, ArCOMPOSITE_GROUP, "Pumps", GbGROUP);
    window->getRootNode()->getObjectList().addTail(mine);
    window->setActiveGroup(GcEQUIPMENT, mine);
    std::shared_ptr<BubbleData> data = flatData();
    ASSERT_TRUE(data);
    auto viewer = std::make_unique<BubbleViewer>(nullptr, view, nullptr, "", true, data, window);
    viewer->getView()->setViewSize(200, 100);
    viewer->getView()->setCentre(300, 150);
    viewer->getView()->renderImage();
    viewer->activate();
    std::string during;
    QTimer::singleShot(0, [&] {
        if (ThreeDEntity* g = window->getActiveGroup(GcEQUIPMENT)) during = g->getName() ? g->getName() : "";
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(viewer->getView(), &escape);
    });
    measureBubblePipe();
    EXPECT_EQ(during, "Measured Pipes");
    EXPECT_EQ(window->getActiveGroup(GcEQUIPMENT), mine);
    EXPECT_EQ(groupsNamed(window->getRootNode(), "Measured Pipes"), 1);
    viewer.reset();
    bubbleMeasuringServices() = saved;
}
