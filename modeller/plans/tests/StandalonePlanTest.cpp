// The stand-alone plan window: its sizes from the plan's extents, the active
// window among several, failures told to the user, closing.

#include "PlanTestSupport.h"

#include "DXFSingle.h"

namespace {

class StandalonePlan : public PlanGlTest {};

// A plan that reads without error but has nothing to draw: one layer and an empty entities
// section. The search for its extents therefore fails.
std::string emptyPlan()
{
    return dxfText({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {2, "0"}, {62, "7"}, {6, "CONTINUOUS"}, {0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}});
}

}  // namespace

TEST_F(StandalonePlan, WidgetAndFrameSizedByTheExtents)
{
    struct Case {
        double width, height;
        int widgetHeight;
    };
    // 2:1 gives 200; 1:1 would be 400, cut to 300; a flat plan counts as 10:1.
    for (const Case& c : {Case{100, 50, 200}, Case{100, 100, 300}, Case{100, 0, 40}}) {
        const PlanFile file(rectanglePlan(0, 0, c.width, c.height));
        DXFSingle* single = createStandaloneDXF(nullptr, file.path.c_str(), nullptr);
        ASSERT_NE(single, nullptr);
        // The ratio comes from extents found in pixels, so it is near the true one but not equal
        // to it. The height is checked loosely against the table and then exactly against the
        // value worked out from this ratio.
        const float ratio = single->getDrawing()->getAspectRatio();
        const int a = std::min(300, static_cast<int>(400.0f / ratio));
        EXPECT_NEAR(a, c.widgetHeight, 8) << c.width << " x " << c.height;
        EXPECT_EQ(single->getViewer()->width(), 400);
        EXPECT_EQ(single->getViewer()->height(), a);
        // The frame adds 8 to the width and 28 to the height of the plan widget; the resizing test
        // below relies on the same margins.
        EXPECT_EQ(single->getFrame()->width(), 408);
        EXPECT_EQ(single->getFrame()->height(), a + 28);
        // 0.0025 is 1 / 400, so the plan's width just fills the 400 pixels: 100 units give 0.25
        // units per pixel.
        EXPECT_FLOAT_EQ(single->getDrawing()->getViewScale(), single->getExtentsWidth() * 0.0025f);
        EXPECT_EQ(single->getFrame()->title(), QString::fromStdString(std::filesystem::path(file.path).filename()));
        EXPECT_EQ(activeDXFSingle(), single);
        // Deleted within the loop so that each case starts with no active window.
        deleteDXFSingle(single);
        EXPECT_EQ(activeDXFSingle(), nullptr);
    }
}

TEST_F(StandalonePlan, UnknownExtentsOpenAtTheReadersExtents)
{
    const PlanFile file(emptyPlan());
    DXFSingle* single = createStandaloneDXF(nullptr, file.path.c_str(), nullptr);
    ASSERT_NE(single, nullptr);
    EXPECT_FALSE(single->extentsKnown());
    EXPECT_EQ(single->getViewer()->width(), 400);
    EXPECT_EQ(single->getViewer()->height(), 300);
    // The reader's extents run from -6.0e10 to 6.0e10, a width of 1.2e11, and 1.2e11 * 0.0025 =
    // 3.0e8. They are square, so the height of 400 is cut to 300.
    EXPECT_FLOAT_EQ(single->getDrawing()->getViewScale(), 3.0e8f);
    deleteDXFSingle(single);
}

TEST_F(StandalonePlan, FailedLoadsAreToldAndLeaveNoWindow)
{
    MessageCapture capture;
    const std::string missing = (std::filesystem::temp_directory_path() / "nowhere" / "lost.dxf").string();
    EXPECT_EQ(createStandaloneDXF(nullptr, missing.c_str(), nullptr), nullptr);
    ASSERT_FALSE(capture.texts.empty());
    // The last message is the one that counts, as others may come before it. It names the file
    // without its folder.
    EXPECT_EQ(capture.texts.back(), "Failed to read DXF Plan: lost.dxf");
    EXPECT_EQ(capture.kinds.back(), 0);
    EXPECT_EQ(activeDXFSingle(), nullptr);
}

TEST_F(StandalonePlan, TheLastOpenedOrActivatedIsActive)
{
    const PlanFile one(rectanglePlan(0, 0, 10, 10)), two(rectanglePlan(0, 0, 20, 10));
    DXFSingle* first = createStandaloneDXF(nullptr, one.path.c_str(), nullptr);
    DXFSingle* second = createStandaloneDXF(nullptr, two.path.c_str(), nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(activeDXFSingle(), second);
    EXPECT_EQ(second->frameColourType(), 3);
    first->activate();
    EXPECT_EQ(activeDXFSingle(), first);
    // The frame's resize reaches the plan widget.
    first->resizeContents(300, 120);
    EXPECT_EQ(first->getViewer()->width(), 300);
    first->setContentSize(200, 100);
    // 200 + 8 and 100 + 28: the size that is set is that of the contents, and the frame grows
    // around it.
    EXPECT_EQ(first->getFrame()->width(), 208);
    EXPECT_EQ(first->getFrame()->height(), 128);
    // Without a holder the dismiss button leaves the window; closing deletes it.
    first->dismiss();
    EXPECT_EQ(activeDXFSingle(), first);
    closeDXFSingle(first);
    // Closing the active window leaves none active, although the second is still open. It does not
    // move up by itself.
    EXPECT_EQ(activeDXFSingle(), nullptr);
    closeDXFSingle(second);
}

namespace {
// Counts the calls of the deleter; its address also serves as the holder's in the test below.
int containersDeleted = 0;
DXFSingle* heldWindow = nullptr;
// The holder is not looked at, so the window to delete has to come from heldWindow, which must be
// set before dismiss is called.
void deleteHolder(ContainerS*)
{
    ++containersDeleted;
    deleteDXFSingle(heldWindow);
}
}  // namespace

TEST_F(StandalonePlan, DismissDeletesTheHolderWhichDeletesTheWindow)
{
    const PlanFile file(rectanglePlan(0, 0, 10, 10));
    auto* holder = reinterpret_cast<ContainerS*>(&containersDeleted);
    heldWindow = createStandaloneDXF(nullptr, file.path.c_str(), holder);
    ASSERT_NE(heldWindow, nullptr);
    EXPECT_EQ(heldWindow->getContainer(), holder);
    const DXFSingleContainerDeleter previous = setDXFSingleContainerDeleter(deleteHolder);
    // The window is deleted while its own dismiss is still running, so dismiss must not touch a
    // member once the deleter has returned. After this line heldWindow points to nothing usable.
    heldWindow->dismiss();
    EXPECT_EQ(containersDeleted, 1);
    EXPECT_EQ(activeDXFSingle(), nullptr);
    // Put back so that a later dismiss does not reach deleteHolder and its dead window.
    setDXFSingleContainerDeleter(previous);
}

TEST_F(StandalonePlan, LongNamesAreCutInTheTitle)
{
    const std::string name = std::string(80, 'p') + ".dxf";
    const PlanFile file(rectanglePlan(0, 0, 10, 10), name);
    DXFSingle* single = createStandaloneDXF(nullptr, file.path.c_str(), nullptr);
    ASSERT_NE(single, nullptr);
    // The name has 84 characters and the title keeps the first 63, so the extension is cut off as
    // well.
    EXPECT_EQ(single->getFrame()->title(), QString::fromStdString(name.substr(0, 63)));
    deleteDXFSingle(single);
}
