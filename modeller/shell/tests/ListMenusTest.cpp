/*
 * Checks which menu a list opens for a row or its background, and that a choice ends in the
 * dispatch hook with the right owner, table and entry. SetUp supplies 34 labelled tables and a
 * hook that records its arguments or throws. Hovering an entry stores its table and entry index in
 * static members of GenericListView, and triggering it then dispatches, so the tests hover first.
 * As the lists share those members, menuOwner tells which list opened the menu.
 */
#include "EntityListViewItem.h"
#include "ListFixtures.h"
#include "LogCapture.h"

#include <QAction>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Object menu tables: table t holds the entries "t.0", "t.1", "t.2".
PopFunctionList* objectTable(int t)
{
    // Built once and never resized, because callers get pointers into it. The index is not
    // checked, so t must lie between 0 and 33.
    static std::vector<PopFunctionList> tables = [] {
        std::vector<PopFunctionList> all(34);
        for (int i = 0; i < 34; ++i)
            for (int e = 0; e < 3; ++e)
                all[static_cast<std::size_t>(i)].emplace_back(std::to_string(i) + "." + std::to_string(e));
        return all;
    }();
    return &tables[static_cast<std::size_t>(t)];
}

// Arguments of the dispatched calls, with one element in each vector per call that did not throw.
struct Dispatch {
    std::vector<void*> owners;
    std::vector<int> tables, entries;
    bool throwNext = false;
};
Dispatch dispatched;

class ListMenusTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        dispatched = Dispatch{};
        auto& hooks = listEntityHooks();
        hooks.getObjectMenuTable = objectTable;
        hooks.linkCallModCtrlByPosition = [](void* owner, void*, int t, int e, void*, int) {
            // Throws before anything is recorded. The flag is not cleared here and holds until the
            // next SetUp.
            if (dispatched.throwNext)
                throw std::runtime_error("handler failed");
            dispatched.owners.push_back(owner);
            dispatched.tables.push_back(t);
            dispatched.entries.push_back(e);
        };
    }
    // Finds an entry by its exact label and returns null when the menu has none, which is also how
    // a hidden entry is detected.
    static QAction* entry(QMenu* menu, const char* text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    static EntityListViewItem* row(GenericListView* list, void* entity, int kind = 7)
    {
        return new EntityListViewItem(list, entity, false, "row", kind, 1, true, true, false, false, false, 0);
    }
};

TEST_F(ListMenusTest, ObjectsWithoutAValidMenuCodeGetNoMenu)
{
    auto world = makeList(worldViewRole);
    // These are the codes just outside the valid range. Tables run from 0 to 33, and menu 0
    // belongs to the background, so an object cannot use it.
    for (int code : {0, 34}) {
        LogCapture log;
        FakeEntity object;
        object.menuCode = code;
        world->showMenu(row(world.get(), &object), QPoint(10, 10), 0);
        EXPECT_EQ(world->lastShownMenu(), nullptr);
        EXPECT_NE(log.text().find("GenericListView::showMenu ==> invalid index = " + std::to_string(code)),
                  std::string::npos)
            << log.text();
    }
}

TEST_F(ListMenusTest, AViewpointListUsesTheWorldMenusAndDispatchesItself)
{
    int worldOwner = 0, viewpointOwner = 0;
    // The viewpoint list borrows the world list's menus, so it is declared second and destroyed
    // first.
    GenericListView world(&worldOwner, nullptr, worldViewRole, nullptr, "world");
    GenericListView viewpoint(&viewpointOwner, nullptr, viewpointRole, &world, "viewpoint");
    ASSERT_EQ(world.getPopupMenus().size(), 34u);
    FakeEntity object;
    object.menuCode = 5;
    viewpoint.showMenu(row(&viewpoint, &object), QPoint(10, 10), 0);
    GenericPopupMenu* shown = viewpoint.lastShownMenu();
    // It is the very same menu object, not a copy with equal entries.
    ASSERT_EQ(shown, world.getPopupMenus()[5]);
    EXPECT_EQ(GenericListView::menuOwner, &viewpoint);
    QAction* chosen = entry(shown, "5.2");
    ASSERT_NE(chosen, nullptr);
    emit shown->hovered(chosen);
    EXPECT_EQ(GenericListView::menuTableIndex, 5);
    EXPECT_EQ(GenericListView::menuTableEntryIndex, 2);
    chosen->trigger();
    ASSERT_EQ(dispatched.owners.size(), 1u);
    // The menu comes from the world list, but the call carries the owner of the list that opened
    // it.
    EXPECT_EQ(dispatched.owners[0], &viewpointOwner);
    EXPECT_EQ(dispatched.tables[0], 5);
    EXPECT_EQ(dispatched.entries[0], 2);
    shown->hide();

    // The background of the viewpoint list: the world list's menu 0.
    viewpoint.showMenu(nullptr, QPoint(10, 10), 0);
    EXPECT_EQ(viewpoint.lastShownMenu(), world.getPopupMenus()[0]);
    // Opening the background menu also clears the current item that the earlier row left behind.
    EXPECT_EQ(viewpoint.getCurrentItem(), nullptr);
    viewpoint.lastShownMenu()->hide();
}

TEST_F(ListMenusTest, AFilterHidesEntriesButChoicesKeepTheirFullIndex)
{
    listEntityHooks().createObjectMenuFilters = [](void*, int, std::vector<int>& hide, std::vector<int>&) {
        hide = {0};
    };
    auto world = makeList(worldViewRole);
    FakeEntity object;
    object.menuCode = 3;
    // Shown twice, so that a filter from the first time can neither pile up nor shift the second.
    for (int popUp = 0; popUp < 2; ++popUp) {
        world->showMenu(row(world.get(), &object), QPoint(10, 10), 0);
        GenericPopupMenu* shown = world->lastShownMenu();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(entry(shown, "3.0"), nullptr);
        QAction* second = entry(shown, "3.1");
        ASSERT_NE(second, nullptr);
        emit shown->hovered(second);
        // "3.1" is now the first visible entry, but its index is still 1, its place in the full
        // table. Counting visible entries would give 0 and dispatch the wrong command.
        EXPECT_EQ(GenericListView::menuTableEntryIndex, 1);
        shown->hide();
    }
}

TEST_F(ListMenusTest, AThrowingHandlerEndsInTheUnknownErrorMessage)
{
    auto world = makeList(worldViewRole);
    FakeEntity object;
    object.menuCode = 1;
    world->showMenu(row(world.get(), &object), QPoint(10, 10), 0);
    GenericPopupMenu* shown = world->lastShownMenu();
    ASSERT_NE(shown, nullptr);
    emit shown->hovered(entry(shown, "1.0"));
    dispatched.throwNext = true;
    entry(shown, "1.0")->trigger();
    // The exception must end inside the menu code, since Qt does not support exceptions thrown
    // through its signals. The user sees the general text, not "handler failed".
    ASSERT_EQ(MessageRecord::all().size(), 1u);
    EXPECT_EQ(MessageRecord::all()[0].first, "Unknown error, please save your work and restart Pyx Plastor");
    EXPECT_EQ(MessageRecord::all()[0].second, 0);
    shown->hide();
}

TEST_F(ListMenusTest, RightPressOnTheHeaderOpensTheBackgroundMenu)
{
    auto world = makeList(worldViewRole);
    world->setHeaderLabels({"Objects"});
    // Sent to the header's viewport, the widget that receives the mouse events of a Qt scroll
    // area.
    QTest::mousePress(world->header()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_EQ(world->lastShownMenu(), world->getPopupMenus()[0]);
    world->lastShownMenu()->hide();
}

}  // namespace
