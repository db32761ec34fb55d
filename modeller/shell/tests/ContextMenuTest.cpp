/*
 * Plays the part of a user on GenericContextMenu: it filters the entries, pops the menu up,
 * hovers, triggers and hides it, while hooks add up what the owner is told. What matters
 * throughout is that an entry's place in the shown menu can differ from its index in the full
 * list, and the owner is given the latter. The fixture sets the hooks before a test and empties
 * them afterwards, and the results gather in one global record.
 */
#include "GenericContextMenu.h"
#include "ListFixtures.h"

#include <QAction>

#include <gtest/gtest.h>

namespace {

// The bubble view is known to the menu by its class name.
class PlastorBubbleView : public QWidget {
    Q_OBJECT
};

struct Reported {
    int highlights = 0;
    // Starts at -100, which is neither an index nor the -1 reported for no choice, so an unset
    // value is easy to recognise.
    int lastFull = -100;
    int choices = 0;
};
Reported reported;

class ContextMenuTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        reported = {};
        // Both kinds of owner get the same counting hooks, so the tests read one record whichever
        // set the menu picks.
        for (ContextMenuOwnerHooks* hooks : {&scanWindowMenuHooks(), &bubbleViewMenuHooks()}) {
            hooks->highlight = [](QWidget*, QAction*, int full) {
                ++reported.highlights;
                reported.lastFull = full;
            };
            hooks->choice = [](QWidget*) { ++reported.choices; };
        }
    }
    void TearDown() override
    {
        scanWindowMenuHooks() = {};
        bubbleViewMenuHooks() = {};
        ListTest::TearDown();
    }
    static QAction* shown(GenericContextMenu& menu, const char* text)
    {
        for (QAction* action : menu.actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // The empty text makes a separator, and it takes up an index like the others: A is 0, the
    // separator 1, B 2 and C 3.
    PopFunctionList entries{PopFunction("A"), PopFunction(""), PopFunction("B"), PopFunction("C")};
    std::unique_ptr<QWidget> ownerWidget{(listTestApplication(), new QWidget)};
    QWidget* owner = ownerWidget.get();
};

TEST_F(ContextMenuTest, FilteredEntriesKeepTheirFullListIndex)
{
    GenericContextMenu menu(owner, &entries, nullptr);
    // Filter values are indexes into the full list. Hiding 2 removes B, which leaves C at shown
    // position 2 while its full index stays 3.
    const int hidden[] = {2};
    menu.setFilter(1, hidden);
    ASSERT_EQ(menu.popUpMenu(QPoint(10, 10)), 3);  // A, the separator, C
    EXPECT_EQ(menu.toFullIndex(2), 3);
    EXPECT_EQ(shown(menu, "B"), nullptr);
    QAction* c = shown(menu, "C");
    ASSERT_NE(c, nullptr);
    emit menu.hovered(c);
    EXPECT_EQ(reported.lastFull, 3);
    c->trigger();
    EXPECT_EQ(reported.choices, 1);
    menu.hide();

    // Count 0 switches filtering off: every entry shows again.
    menu.setFilter(0, nullptr);
    EXPECT_FALSE(menu.isFilterOn());
    EXPECT_EQ(menu.popUpMenu(QPoint(10, 10)), 4);
    EXPECT_EQ(menu.toFullIndex(2), 2);
    menu.hide();
}

TEST_F(ContextMenuTest, EmptyListShowsNothingAndAGrownListCanBeFiltered)
{
    PopFunctionList none;
    GenericContextMenu empty(owner, &none, nullptr);
    EXPECT_EQ(empty.popUpMenu(QPoint(0, 0)), 0);
    EXPECT_FALSE(empty.isVisible());

    GenericContextMenu menu(owner, &entries, nullptr);
    // The menu was built from a pointer to the list, so entries added later are seen at the next
    // popup.
    entries.emplace_back("D");
    entries.emplace_back("E");
    // The hidden indexes need no order. With 0 and 5 gone, full indexes 1 to 4 remain, so shown
    // position 3 is full index 4, the entry D.
    const int hidden[] = {5, 0};
    menu.setFilter(2, hidden);
    ASSERT_EQ(menu.popUpMenu(QPoint(0, 0)), 4);  // separator, B, C, D
    EXPECT_NE(shown(menu, "D"), nullptr);
    EXPECT_EQ(shown(menu, "E"), nullptr);
    EXPECT_EQ(menu.toFullIndex(3), 4);
    menu.hide();
}

TEST_F(ContextMenuTest, HighlightAfterHidingIsIgnored)
{
    GenericContextMenu menu(owner, &entries, nullptr);
    menu.popUpMenu(QPoint(0, 0));
    menu.hide();
    // The actions survive the hide, so the entry can still be found and hovered, but no highlight
    // reaches the owner.
    emit menu.hovered(shown(menu, "A"));
    EXPECT_EQ(reported.highlights, 0);
}

TEST_F(ContextMenuTest, BubbleMenuClosedWithoutChoiceClearsThePendingChoice)
{
    PlastorBubbleView bubble;
    GenericContextMenu menu(&bubble, &entries, nullptr);
    menu.popUpMenu(QPoint(0, 0));
    menu.hide();
    EXPECT_EQ(reported.lastFull, -1);
    EXPECT_EQ(reported.choices, 1);  // runs the (now empty) pending choice
}

TEST_F(ContextMenuTest, SubMenuChoicesReportTheirIndexInTheSubList)
{
    PopFunctionList sub{PopFunction("x"), PopFunction("y")};
    PopFunctionList top{PopFunction("one"), PopFunction("more", nullptr, &sub)};
    // Static so that the hook, a lambda without captures, can write to it.
    static int subFull;
    subFull = -1;
    scanWindowMenuHooks().subChoice = [](QWidget*, int full) { subFull = full; };
    GenericContextMenu menu(owner, &top, nullptr);
    // Builds the submenus ahead of the popup, so that the child exists and can be given its own
    // filter.
    menu.regenerate(true);
    ASSERT_EQ(menu.getSubMenus().size(), 1u);
    GenericContextMenu* child = menu.getSubMenus().front();
    const int hidden[] = {0};
    child->setFilter(1, hidden);
    menu.popUpMenu(QPoint(0, 0));
    ASSERT_EQ(child->actions().size(), 1);
    child->actions().front()->trigger();
    // Hiding "x" leaves "y" as the only action, and it reports 1, its index in the unfiltered
    // sublist. The owner's general choice hook stays silent.
    EXPECT_EQ(subFull, 1);
    EXPECT_EQ(reported.choices, 0);
    menu.hide();
}

}  // namespace

#include "ContextMenuTest.moc"
