// "&Add Active Measurement": the measurement a bubble viewer is making is
// labelled and kept in the store of its model.

#include "modeller/annotations/Annotation.h"
#include "modeller/annotations/AnnotationStore.h"
#include "modeller/annotations/MeasurementViewHooks.h"

#include "modeller/bubble/BubbleViewer.h"
#include "modeller/bubble/MeasurementViewers.h"
#include "modeller/shell/BrowserEntries.h"
#include "scan/bubbles/BubbleStore.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

QApplication* application()
{
    if (!QApplication::instance()) {
        // QApplication keeps using argc and argv for as long as it lives, so both are static. The
        // object itself is left to live until the process ends, shared by all tests here.
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("annotation_measurement_test"), nullptr};
        new QApplication(argc, argv);
    }
    return static_cast<QApplication*>(QApplication::instance());
}

// Returns null when the store cannot be opened, which set-up turns into a failed test before any
// viewer is made.
std::shared_ptr<BubbleData> pictureData()
{
    const int width = 360, height = 150;
    auto store = std::make_shared<BubbleStore>();
    if (!store->open("", width, height))
        return nullptr;
    store->setAngles(0, 180, 0, 150);
    auto data = std::make_shared<BubbleData>();
    data->width = width;
    data->height = height;
    data->store = std::move(store);
    return data;
}

std::vector<std::string> messages;
int collect(const char* text, int)
{
    messages.emplace_back(text);
    return 1;
}

std::vector<std::string> labels;  // the prompt's answers in order; then cancelled
std::vector<std::string> prompts;
// Records caption, label and current text joined by bars, then hands out the next answer. With no
// answers left it returns false, which counts as a cancel and leaves the result untouched.
bool answerLabel(const std::string& current, const char* caption, const char* label, std::string& result)
{
    prompts.push_back(std::string(caption) + "|" + label + "|" + current);
    if (labels.empty())
        return false;
    result = labels.front();
    labels.erase(labels.begin());
    return true;
}

class ActiveMeasurementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        messages.clear();
        labels.clear();
        prompts.clear();
        setAnnotationMessageCallback(&collect);
        previousPrompt = setRenamePromptEntry(&answerLabel);
        // The measurements are made in real viewers, as the program's are.
        previousViews = measurementViewHooks();
        // Installing overwrites the shared hooks in place, so the copy above has to be taken first
        // or there would be nothing to restore.
        installMeasurementViewHooks();
        data = pictureData();
        ASSERT_TRUE(data);
        // The folder belongs to the store but is not counted by count(), which is why the tests
        // can expect 0 with the folder present.
        folder = store.ensureMeasurementsFolder();
    }
    void TearDown() override
    {
        // The viewers are destroyed while the hooks they ran with are still installed, and before
        // the store and picture data go with the fixture.
        viewers.clear();
        setRenamePromptEntry(previousPrompt);
        measurementViewHooks() = previousViews;
        setAnnotationMessageCallback(nullptr);
    }
    // The vector holds owning pointers, so the viewer returned here stays where it is when a later
    // call makes the vector grow.
    BubbleViewer* openViewer()
    {
        viewers.push_back(std::make_unique<BubbleViewer>(nullptr, &node, nullptr, "", true, data, &window));
        return viewers.back().get();
    }
    // The measurement between s1.wzc and s2.wzc, made in the viewer.
    Annotation* measure(BubbleViewer* viewer)
    {
        auto* made = new Annotation(AnnotationMeasurement, "Active Measurement", "None", Vector(1, 2, 3), "s1.wzc",
                                    10, 20, nullptr, &store);
        made->setSecondEnd(Vector(4, 5, 6), "s2.wzc", 30, 40);
        // Both the store and the viewer are told of the measurement, but it is not added to the
        // store, so it is not counted until it has been labelled.
        store.setActiveAnnotation(made);
        viewer->setActiveAnnotation(made);
        return made;
    }
    AnnotationStore store;
    Annotation* folder = nullptr;
    std::shared_ptr<BubbleData> data;
    std::vector<std::unique_ptr<BubbleViewer>> viewers;
    RenamePromptEntry previousPrompt = nullptr;
    MeasurementViewHooks previousViews;
    // Plain ints whose addresses are handed to the viewers as node and window.
    int node = 0, window = 0;
};

}  // namespace

TEST_F(ActiveMeasurementTest, TheLabelledMeasurementEntersTheStoreAndLeavesTheViewers)
{
    BubbleViewer* viewer = openViewer();
    BubbleViewer* other = openViewer();
    viewer->activateFromFrame();
    Annotation* made = measure(viewer);
    // A second viewer shows the same measurement, so labelling has to clear it from every viewer
    // and not just the active one.
    other->setActiveAnnotation(made);
    labels = {"Pipe gap"};
    EXPECT_TRUE(folder->labelActiveMeasurement());
    ASSERT_EQ(prompts.size(), 1u);
    // The part after the last bar is empty: the prompt does not offer the working label Active
    // Measurement as its current text.
    EXPECT_EQ(prompts[0], " |Enter a measurement label|");
    ASSERT_EQ(store.count(), 1u);
    // The very object that was being measured is filed, not a copy of it.
    EXPECT_EQ(store.firstAnnotation(), made);
    EXPECT_EQ(made->label, "Pipe gap");
    EXPECT_EQ(made->getParentEntry(), folder) << "filed under Measurements";
    EXPECT_EQ(store.getActiveAnnotation(), nullptr);
    EXPECT_EQ(viewer->getActiveAnnotation(), nullptr);
    EXPECT_EQ(other->getActiveAnnotation(), nullptr);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ActiveMeasurementTest, ALabelInUseIsToldAndAskedAgain)
{
    auto* kept = new Annotation(AnnotationMeasurement, "M1", "None", Vector(), "s1.wzc", 0, 0, nullptr, &store);
    store.addAnnotation(kept);
    BubbleViewer* viewer = openViewer();
    viewer->activateFromFrame();
    Annotation* made = measure(viewer);
    // The first answer is taken by the stored measurement and the second is free, so two prompts
    // and one message are expected. A third prompt would find no answer and cancel.
    labels = {"M1", "M2"};
    EXPECT_TRUE(folder->labelActiveMeasurement());
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_EQ(messages, std::vector<std::string>{"That label is already in use for a measurement."});
    EXPECT_EQ(store.count(), 2u);
    EXPECT_EQ(made->label, "M2");
}

TEST_F(ActiveMeasurementTest, ACancelOrNoMeasurementInTheActiveViewerKeepsNothing)
{
    // No viewer at all.
    EXPECT_FALSE(folder->labelActiveMeasurement());
    EXPECT_TRUE(prompts.empty());

    // The active viewer measures nothing; the measurement of another viewer
    // is not its one.
    BubbleViewer* viewer = openViewer();
    BubbleViewer* other = openViewer();
    viewer->activateFromFrame();
    Annotation* made = measure(other);
    // The store does have an active measurement at this point, so the refusal must come from the
    // active viewer having none. It comes before any prompt.
    EXPECT_FALSE(folder->labelActiveMeasurement());
    EXPECT_TRUE(prompts.empty());

    // Cancelled: the measurement stays the one being made, unlabelled.
    other->activateFromFrame();
    EXPECT_FALSE(folder->labelActiveMeasurement());
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(store.count(), 0u);
    EXPECT_EQ(store.getActiveAnnotation(), made);
    EXPECT_EQ(made->label, "Active Measurement");
    // A cancel must not leave the store locked, or other copies could not change it.
    EXPECT_FALSE(store.holdsLock());

    // Only the Measurements folder offers it.
    labels = {"x"};
    EXPECT_FALSE(made->labelActiveMeasurement());
    EXPECT_EQ(prompts.size(), 1u);
}

TEST_F(ActiveMeasurementTest, TheMeasurementsMenuItemRunsIt)
{
    BubbleViewer* viewer = openViewer();
    viewer->activateFromFrame();
    measure(viewer);
    labels = {"From the menu"};
    // Goes in through the menu handler instead of calling the method, and is judged by the result:
    // the one prepared answer becomes the label of the stored measurement.
    folder->menuAction(4, 3, 0);
    ASSERT_EQ(store.count(), 1u);
    EXPECT_EQ(store.firstAnnotation()->label, "From the menu");
}
