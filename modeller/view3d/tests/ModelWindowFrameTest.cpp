// Closing a model window's frame while a tool waits for a pick in it.
#include "ScriptedWaits.h"

#include "modeller/entities/tests/window/EntityFixture.h"
#include "modeller/model/ModelServices.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"
#include "modeller/view3d/OglClass.h"
#include "modeller/view3d/ThreeDrawClass.h"
#include "modeller/view3d/ThreeDrawFrame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <cstdlib>
#include <memory>

namespace {

class ModelWindowFrame : public EntityTest {
public:
    void SetUp() override
    {
        application();
        EntityTest::SetUp();
    }
    void TearDown() override
    {
        setActiveThreeDrawWindow(nullptr);
        EntityTest::TearDown();
    }
};

TEST_F(ModelWindowFrame, ClosingTheFrameEndsAWaitingPickAsCancelledThenClosesTheModel)
{
    // Showing a GL view on the offscreen platform takes the process down.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "a shown GL view needs a display platform";
    QWidget background;
    background.resize(640, 480);
    background.show();
    auto owned = std::make_unique<threeDrawMulti_c>(true);
    threeDrawMulti_c* model = owned.get();
    QPointer<ThreeDrawFrame> frame = new ThreeDrawFrame(&background, std::move(owned), "site.sat", 300, 300);
    setActiveThreeDrawWindow(model);
    ScriptedWaits waits;
    waits.start([&frame]() -> threeDrawClass_c* { return frame ? frame->getWindow() : nullptr; },
                frame->getOglClass(), {[&frame] { frame->dismiss(); }});
    int kind = 0;
    EXPECT_EQ(model->waitForClick(kind), nullptr);
    EXPECT_EQ(kind, 4096);
    EXPECT_TRUE(waits.allTaken());
    // The tool that waited still has its window to end in: the Escape
    // ended the wait before the frame went.
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame->getWindow(), model);
    EXPECT_FALSE(model->isWaitingForPick());
    waits.stop();
    // The frame (and with it the model) goes once the wait has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(activeThreeDrawWindow(), nullptr);
}

// The frame's close asks about a modified model (and nothing about an
// unmodified one) before the model goes.
TEST_F(ModelWindowFrame, ClosingTheFrameOfAModifiedModelAsksAboutItsSave)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "a shown GL view needs a display platform";
    QWidget background;
    background.resize(640, 480);
    background.show();
    // Answer 2 is "Ignore": nothing is written.
    MessageFunction previous = setMessageCallback([](const char* text, int kind) {
        messages().emplace_back(text ? text : "", kind);
        return 2;
    });
    for (const bool modified : {false, true}) {
        messages().clear();
        auto owned = std::make_unique<threeDrawMulti_c>(true);
        threeDrawMulti_c* model = owned.get();
        model->setFileName("site.sat");
        QPointer<ThreeDrawFrame> frame = new ThreeDrawFrame(&background, std::move(owned), "site.sat", 300, 300);
        model->setModified(modified);
        frame->dismiss();
        if (modified) {
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(messages()[0].second, 9);
            EXPECT_EQ(messages()[0].first.rfind("Model '", 0), 0u) << messages()[0].first;
        } else {
            EXPECT_TRUE(messages().empty());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(frame.isNull());
    }
    setMessageCallback(previous);
    setActiveThreeDrawWindow(nullptr);
}

}  // namespace
