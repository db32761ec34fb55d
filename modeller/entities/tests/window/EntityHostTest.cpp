// The modelled objects hold the pointer of the window they are shown in and
// reach its document, and through the document's notifications the window,
// without the window's class: found while the window lives, forgotten with it.

#include "EntityFixture.h"

#include "modeller/model/ModelDocument.h"
#include "modeller/view3d/ActiveThreeDrawWindow.h"

namespace {

class WindowOfObjects : public EntityTest {};

TEST_F(WindowOfObjects, ItsDocumentIsFoundWhileTheWindowLives)
{
    const threeDrawClass_c* gone = nullptr;
    {
        threeDrawMulti_c window(true);
        threeDrawMulti_c other(true);
        gone = &window;
        EXPECT_EQ(ModelDocument::ofOwner(&window), &window.document());
        EXPECT_EQ(ModelDocument::ofOwner(&other), &other.document());
        setActiveThreeDrawWindow(&other);
        EXPECT_EQ(ModelDocument::active(), &other.document());
        setActiveThreeDrawWindow(&window);
        EXPECT_EQ(ModelDocument::active(), &window.document());
        EXPECT_EQ(windowFindNode(&window, nullptr), window.getRootNode());
        EXPECT_EQ(windowFindNode(&other, nullptr), other.getRootNode());
    }
    EXPECT_EQ(ModelDocument::ofOwner(gone), nullptr);
    EXPECT_EQ(ModelDocument::active(), nullptr);
    // A document made without a window is no window's.
    ModelDocument windowless;
    EXPECT_EQ(ModelDocument::ofOwner(nullptr), nullptr);
    EXPECT_EQ(windowFindNode(nullptr, nullptr), nullptr);
    EXPECT_TRUE(windowIsNameFree(nullptr, "Pipe 1"));
    EXPECT_FALSE(windowIsNameFree(nullptr, ""));
}

TEST_F(WindowOfObjects, WhatTheyAskReachesTheirWindow)
{
    threeDrawMulti_c window(true);
    windowLookAt(&window, Vector(4, 5, 6));
    EXPECT_DOUBLE_EQ(window.getViewCentre().x, 4);
    EXPECT_DOUBLE_EQ(window.getViewCentre().y, 5);
    EXPECT_DOUBLE_EQ(window.getViewCentre().z, 6);

    auto* object = new PlainObject(window.getRootNode(), nullptr);
    window.getRootNode()->getObjectList().addTail(object);
    windowSetCurrentEntity(&window, object);
    EXPECT_EQ(window.getCurrentEntity(), object);
    EXPECT_EQ(windowManipulation(&window), &window.getManipulationState());
    EXPECT_FALSE(windowModellingControlShown(&window));
    // A model window holds plans; the notifications say so.
    EXPECT_TRUE(static_cast<bool>(window.document().notifications().hookedPlans));
}

}  // namespace
