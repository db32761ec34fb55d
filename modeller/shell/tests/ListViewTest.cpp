/*
 * Drives the lists with mouse, key and drop events and checks selection, dragging and hover tips.
 * A middle press and a move start a drag, recordDrag copies its data instead of running a drag
 * loop, and the test hands that copy to a target's dropEvent. The selection, the drag list and the
 * drag mode are static in GenericListView, so a drag passes between lists and a list that selects
 * a row takes the selection from the other. The drop hooks record the entities they accept and can
 * refuse one.
 */
#include "DynamicTip.h"
#include "EntityListViewItem.h"
#include "ListFixtures.h"

#include <QDrag>
#include <QHelpEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// What the last started drag carried; no drag loop runs in these tests.
struct DragRecord {
    int started = 0;
    Qt::DropAction action = Qt::IgnoreAction;
    std::unique_ptr<QMimeData> data;
};
DragRecord dragged;

// Takes the place of the blocking drag loop and returns the requested action, as if the drop had
// been accepted.
Qt::DropAction recordDrag(QDrag* drag, Qt::DropAction action)
{
    ++dragged.started;
    dragged.action = action;
    dragged.data = std::make_unique<QMimeData>();
    // The QDrag owns its mime data and deletes it, so the formats are copied for use after the
    // drag has ended.
    for (const QString& format : drag->mimeData()->formats())
        dragged.data->setData(format, drag->mimeData()->data(format));
    return action;
}

// What the drop hooks saw: the accepted entities in order, and the suspend calls, true for suspend
// and false for resume.
struct DropRecord {
    std::vector<void*> dropped;
    std::vector<bool> suspends;
    int backups = 0;
    // The entity that copyEntityToModCntrl turns down; null turns down no real entity.
    void* refuse = nullptr;
};
DropRecord drops;

// Drops are handed to the list as the toolkit's drag manager would.
class DropTarget : public GenericListView {
public:
    using GenericListView::dropEvent;
    using GenericListView::GenericListView;
};

class ListViewTest : public ListTest {
protected:
    void SetUp() override
    {
        // Comes first, because the base class replaces the whole hook table and would wipe hooks
        // set before it.
        ListTest::SetUp();
        dragged = DragRecord{};
        drops = DropRecord{};
        previousDrag = GenericListView::setDragEntry(recordDrag);
        auto& hooks = listEntityHooks();
        hooks.copyEntityToModCntrl = [](void*, void*, void* entity, void*, bool, int) {
            if (entity == drops.refuse)
                return false;
            drops.dropped.push_back(entity);
            return true;
        };
        hooks.suspendBackupForDrop = [](void*, bool suspend) { drops.suspends.push_back(suspend); };
        hooks.backupAfterDrop = [](void*) { ++drops.backups; };
    }
    void TearDown() override
    {
        GenericListView::setDragEntry(previousDrag);
        ListTest::TearDown();
    }
    static EntityListViewItem* row(GenericListView* list, const char* name, int kind, void* entity)
    {
        return new EntityListViewItem(list, entity, false, name, kind, 1, true, true, false, false, false, 0);
    }
    static QPoint at(GenericListView* list, QTreeWidgetItem* item) { return list->visualItemRect(item).center(); }
    static void move(GenericListView* list, const QPoint& position, Qt::MouseButtons buttons = Qt::NoButton)
    {
        // A move has no button that caused it, so that argument is NoButton, while `buttons` holds
        // those kept down. The position is in viewport coordinates, as visualItemRect gives them.
        QMouseEvent event(QEvent::MouseMove, QPointF(position), QPointF(list->viewport()->mapToGlobal(position)),
                          Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    }
    static void drop(GenericListView* list, const QPoint& position, const QMimeData* data)
    {
        QDropEvent event(QPointF(position), Qt::MoveAction, data, Qt::NoButton, Qt::NoModifier);
        // The cast holds only for lists made by makeTarget. A list from makeList is no DropTarget
        // and must not be passed here.
        static_cast<DropTarget*>(list)->dropEvent(&event);
    }
    static std::unique_ptr<GenericListView> makeTarget(int role)
    {
        auto list = std::make_unique<DropTarget>(nullptr, nullptr, role, nullptr, "target");
        list->resize(400, 300);
        list->show();
        return list;
    }
    GenericListView::DragEntry previousDrag = nullptr;
};

TEST_F(ListViewTest, StatusCountsTheSelectionAndASecondListTakesItOver)
{
    auto first = makeList(clipboardRole);
    auto second = makeList(clipboardRole);
    FakeEntity a, b, c, d;
    EntityListViewItem* rows[] = {row(first.get(), "a", 7, &a), row(first.get(), "b", 7, &b),
                                  row(first.get(), "c", 7, &c)};
    EntityListViewItem* other = row(second.get(), "d", 7, &d);

    QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, at(first.get(), rows[0]));
    EXPECT_EQ(lastStatusLine(), "Selected 1 node");
    // Control adds to the selection, so the two clicks take the count from 1 to 3.
    QTest::mouseClick(first->viewport(), Qt::LeftButton, Qt::ControlModifier, at(first.get(), rows[1]));
    QTest::mouseClick(first->viewport(), Qt::LeftButton, Qt::ControlModifier, at(first.get(), rows[2]));
    EXPECT_EQ(lastStatusLine(), "Selected 3 nodes");
    EXPECT_EQ(listSelectionCount(), 3);
    EXPECT_EQ(GenericListView::selectionOwner, first.get());

    // A plain click starts over with its own row.
    QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, at(first.get(), rows[1]));
    EXPECT_EQ(listSelectionCount(), 1);
    EXPECT_TRUE(rows[1]->isSelected());
    EXPECT_FALSE(rows[0]->isSelected());

    // Selecting from the program follows the same rule as a click: the second list becomes the
    // owner and the first is emptied, so the count is 1 and not 2.
    other->setSelected(true);
    EXPECT_EQ(GenericListView::selectionOwner, second.get());
    EXPECT_EQ(listSelectionCount(), 1);
    EXPECT_TRUE(first->selectedItems().isEmpty());
    EXPECT_EQ(lastStatusLine(), "Selected 1 node");
}

TEST_F(ListViewTest, ModellingControlRefusesAnObjectOfAnotherParent)
{
    auto list = makeList(clipboardRole);
    // Just the addresses matter, as two different parents; the values are never read.
    int groupA = 0, groupB = 0;
    FakeEntity first{&groupA}, sibling{&groupA}, stranger{&groupB};
    row(list.get(), "first", 7, &first)->setSelected(true);
    EntityListViewItem* foreign = row(list.get(), "stranger", 7, &stranger);
    // The refused click must leave the status field's last line as it was.
    const std::string before = lastStatusLine();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at(list.get(), foreign));
    EXPECT_FALSE(foreign->isSelected());
    EXPECT_EQ(listSelectionCount(), 1);
    EXPECT_EQ(lastStatusLine(), before);
    EntityListViewItem* near = row(list.get(), "sibling", 7, &sibling);
    // The sibling shares groupA with the first row, so it may join and the count becomes 2.
    near->setSelected(true);
    EXPECT_EQ(listSelectionCount(), 2);
}

TEST_F(ListViewTest, BrowserPageSelectionKeepsToOneNodeClass)
{
    auto list = makeList(browserPageRole);
    FakeEntity viewpoint, image, viewpoint2;
    viewpoint.nodeKind = 7;
    viewpoint2.nodeKind = 7;
    image.nodeKind = 8;
    EntityListViewItem* vp = row(list.get(), "vp", 121, &viewpoint);
    // The row kinds 121 and 122 differ, but both entities have node kind 7, and the selection goes
    // by the node kind.
    EntityListViewItem* vp2 = row(list.get(), "vp2", 122, &viewpoint2);
    EntityListViewItem* img = row(list.get(), "img", 102, &image);
    vp->setSelected(true);
    EXPECT_EQ(GenericListView::selectionClass, 7);
    // The selection already holds class 7, so a row of class 8 is turned down even when the
    // program selects it.
    img->setSelected(true);
    EXPECT_FALSE(img->isSelected());
    vp2->setSelected(true);
    EXPECT_EQ(listSelectionCount(), 2);
    // The class is given up when the last selected row leaves. Then 999 stands for no class, and
    // the image can start a selection of class 8.
    vp2->setSelected(false);
    vp->setSelected(false);
    EXPECT_EQ(GenericListView::selectionClass, 999);
    img->setSelected(true);
    EXPECT_TRUE(img->isSelected());
    EXPECT_EQ(GenericListView::selectionClass, 8);
}

TEST_F(ListViewTest, ARefusedObjectEndsTheDropButTheDragIsClosed)
{
    auto source = makeList(clipboardRole);
    auto target = makeTarget(cloudBasketRole);
    FakeEntity a, b, c;
    EntityListViewItem* rows[] = {row(source.get(), "a", 7, &a), row(source.get(), "b", 7, &b),
                                  row(source.get(), "c", 7, &c)};
    for (EntityListViewItem* r : rows)
        r->setSelected(true);
    // The middle press lands on a selected row and keeps the selection, so the drag carries all
    // three rows. The press arms the drag and the move starts it, which disarms it again.
    QTest::mousePress(source->viewport(), Qt::MiddleButton, {}, at(source.get(), rows[0]));
    move(source.get(), at(source.get(), rows[0]) + QPoint(0, 5), Qt::MiddleButton);
    ASSERT_EQ(dragged.started, 1);
    EXPECT_EQ(dragged.action, Qt::MoveAction);
    EXPECT_EQ(GenericListView::dragList.size(), 3u);
    EXPECT_FALSE(GenericListView::dragArmed);

    // The rows are handed over in the order a, b, c. a is accepted, b is refused and c is not
    // tried, so one entity is recorded.
    drops.refuse = &b;
    drop(target.get(), QPoint(5, 200), dragged.data.get());
    ASSERT_EQ(drops.dropped.size(), 1u);
    EXPECT_EQ(drops.dropped[0], &a);
    // The back-up is resumed and the drag and selection are over, refused or not.
    EXPECT_EQ(drops.suspends, (std::vector<bool>{true, false}));
    EXPECT_TRUE(GenericListView::dragList.empty());
    EXPECT_EQ(listSelectionCount(), 0);
    EXPECT_TRUE(GenericListView::moveNotCopy);
}

TEST_F(ListViewTest, DropsFromElsewhereOrOntoClosedRowsDropNothing)
{
    auto source = makeList(clipboardRole);
    auto target = makeTarget(clipboardRole);
    FakeEntity a, t;
    EntityListViewItem* moving = row(source.get(), "a", 7, &a);
    EntityListViewItem* closed = row(target.get(), "closed", 7, &t);
    // Without this flag Qt does not treat the row as a place to drop on, and the list has to turn
    // the drop down itself, since the event is handed to it directly.
    closed->setFlags(closed->flags() & ~Qt::ItemIsDropEnabled);
    moving->setSelected(true);

    // Another program's text: not one of our drags.
    QMimeData text;
    text.setText("hello");
    drop(target.get(), QPoint(5, 200), &text);
    EXPECT_TRUE(drops.dropped.empty());

    QTest::mousePress(source->viewport(), Qt::MiddleButton, {}, at(source.get(), moving));
    move(source.get(), at(source.get(), moving) + QPoint(3, 3), Qt::MiddleButton);
    ASSERT_EQ(dragged.started, 1);
    drop(target.get(), at(target.get(), closed), dragged.data.get());
    EXPECT_TRUE(drops.dropped.empty());
    // A drop that is turned down still empties the drag list, so the next drag does not start with
    // old rows.
    EXPECT_TRUE(GenericListView::dragList.empty());
}

TEST_F(ListViewTest, RegistrationDragsDoNotReachModellingControlLists)
{
    auto registration = makeList(registrationRole);
    auto other = makeTarget(registrationRole);
    auto control = makeTarget(clipboardRole);
    static int copies;
    copies = 0;
    // Counts its calls and returns true, so a copy that did get through would look like a success
    // and show in `copies`.
    listEntityHooks().copyEntityToRegTable = [](void*, void*, void*) { return ++copies > 0; };
    FakeEntity a;
    EntityListViewItem* item = row(registration.get(), "a", 7, &a);
    for (GenericListView* into : {control.get(), other.get()}) {
        // Selected again on each pass, because a drop can end the selection.
        item->setSelected(true);
        QTest::mousePress(registration->viewport(), Qt::MiddleButton, {}, at(registration.get(), item));
        move(registration.get(), at(registration.get(), item) + QPoint(2, 2), Qt::MiddleButton);
        drop(into, QPoint(5, 200), dragged.data.get());
    }
    // Neither target takes the row: no entity reaches the modelling control, and the second
    // registration list makes no copy either.
    EXPECT_TRUE(drops.dropped.empty());
    EXPECT_EQ(copies, 0);
}

TEST_F(ListViewTest, MiddleReleaseWithoutMovingDisarmsTheDrag)
{
    auto list = makeList(clipboardRole);
    FakeEntity a;
    EntityListViewItem* item = row(list.get(), "a", 7, &a);
    item->setSelected(true);
    // The press alone arms the drag without starting it. The release has to disarm it, or the move
    // below would start a drag that nobody holds.
    QTest::mousePress(list->viewport(), Qt::MiddleButton, {}, at(list.get(), item));
    EXPECT_TRUE(GenericListView::dragArmed);
    QTest::mouseRelease(list->viewport(), Qt::MiddleButton, {}, at(list.get(), item));
    EXPECT_FALSE(GenericListView::dragArmed);
    move(list.get(), at(list.get(), item) + QPoint(4, 4));
    EXPECT_EQ(dragged.started, 0);
    EXPECT_TRUE(GenericListView::dragList.empty());
}

TEST_F(ListViewTest, ControlChangesTheDragModeOnlyInModellingLists)
{
    auto control = makeList(clipboardRole);
    auto page = makeList(browserPageRole);
    // The page ignores the key and the mode stays at move. In the clipboard list Control switches
    // to copy while it is held. The flag is shared by the lists, so the release must set it back.
    QTest::keyPress(page.get(), Qt::Key_Control);
    EXPECT_TRUE(GenericListView::moveNotCopy);
    QTest::keyPress(control.get(), Qt::Key_Control);
    EXPECT_FALSE(GenericListView::moveNotCopy);
    QTest::keyRelease(control.get(), Qt::Key_Control);
    EXPECT_TRUE(GenericListView::moveNotCopy);
}

TEST_F(ListViewTest, BrowserRowsGiveTheirHoverTips)
{
    auto list = makeList(browserPageRole);
    FakeEntity viewpoint, image, target;
    viewpoint.nodeKind = 7;
    image.nodeKind = 8;
    image.scanLoaded = true;
    struct Case {
        EntityListViewItem* item;
        const char* tip;
    } cases[] = {{row(list.get(), "vp", 121, &viewpoint), "Double click to go to viewpoint"},
                 {row(list.get(), "img", 102, &image), "Double click to raise bubble window"},
                 {row(list.get(), "target", 110, &target), "Double click to view in 3D and bubble"}};
    QString tip;
    QRect rect;
    QObject::connect(list.get(), &GenericListView::tip, [&](const QRect& r, const QString& t) {
        rect = r;
        tip = t;
    });
    for (const Case& c : cases) {
        // Cleared each time, so that a row without a signal cannot pass with the tip of the row
        // before.
        tip.clear();
        const QPoint p = at(list.get(), c.item);
        move(list.get(), p);
        EXPECT_EQ(tip.toStdString(), c.tip);
        // The tip's rectangle starts at the mouse position and has its lower right corner 100
        // pixels further on both axes. It does not follow the row's own bounds.
        EXPECT_EQ(rect, QRect(p, p + QPoint(100, 100)));
    }
}

TEST_F(ListViewTest, AStoredTipIsShownOnce)
{
    QWidget viewport;
    DynamicTip tip(&viewport);
    QHelpEvent nothing(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    // The event counts as handled even with no tip stored, so it goes no further.
    EXPECT_TRUE(QApplication::sendEvent(&viewport, &nothing));
    EXPECT_TRUE(tip.tip().text.isEmpty());
    tip.takeTip(QRect(0, 0, 100, 100), "Double click to go to viewpoint");
    EXPECT_EQ(tip.tip().text, "Double click to go to viewpoint");
    QHelpEvent first(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    // Showing the tip uses it up. A second tooltip event finds nothing until takeTip stores a new
    // text.
    QApplication::sendEvent(&viewport, &first);
    EXPECT_TRUE(tip.tip().text.isEmpty());
}

TEST_F(ListViewTest, AListDestroyedWithTheSelectionLeavesNoRowsBehind)
{
    auto list = makeList(clipboardRole);
    FakeEntity a, b;
    row(list.get(), "a", 7, &a)->setSelected(true);
    row(list.get(), "b", 7, &b)->setSelected(true);
    ASSERT_EQ(listSelectionCount(), 2);
    // The shared selection refers to rows that die with the list, so the list must take them out
    // and give up ownership while it is destroyed.
    list.reset();
    EXPECT_EQ(listSelectionCount(), 0);
    EXPECT_EQ(GenericListView::selectionOwner, nullptr);
    GenericListView::cancelSelections();  // must not reach the dead list
}

TEST_F(ListViewTest, ADeletedRowLeavesTheSelectionAndTheCurrentItem)
{
    auto list = makeList(browserPageRole);
    FakeEntity a, b;
    EntityListViewItem* first = row(list.get(), "a", 104, &a);
    row(list.get(), "b", 104, &b)->setSelected(true);
    first->setSelected(true);
    // Makes the row the current item as well, so that its deletion has two references to clear.
    list->setCurrentItemOnly(first);
    // Qt lets a row be deleted directly and takes it out of its tree. The shared selection and the
    // current item are the list's own records, so they have to drop the row as well: the count
    // goes from 2 to 1.
    delete first;
    EXPECT_EQ(listSelectionCount(), 1);
    EXPECT_EQ(list->getCurrentItem(), nullptr);
}

}  // namespace

namespace {

// The image stands between the viewpoints on purpose. vp0 fixes the class at 7, the image of class
// 8 is passed over, and vp1 and vp2 behind it are still taken, which gives 3.
TEST_F(ListViewTest, SelectAllKeepsTheRulesAndReportsOnce)
{
    auto list = makeList(browserPageRole);
    FakeEntity viewpoints[3], image;
    for (FakeEntity& v : viewpoints)
        v.nodeKind = 7;
    image.nodeKind = 8;
    row(list.get(), "vp0", 121, &viewpoints[0]);
    EntityListViewItem* img = row(list.get(), "img", 102, &image);
    row(list.get(), "vp1", 121, &viewpoints[1]);
    row(list.get(), "vp2", 121, &viewpoints[2]);
    // Counts the lines of the status field. Selecting three rows may add one line at most, not one
    // per row.
    const int linesBefore = status->document()->blockCount();
    list->selectAll(true);
    EXPECT_EQ(listSelectionCount(), 3);
    EXPECT_FALSE(img->isSelected());
    EXPECT_EQ(list->selectedItems().size(), 3);
    EXPECT_EQ(lastStatusLine(), "Selected 3 nodes");
    EXPECT_LE(status->document()->blockCount(), linesBefore + 1);
    // With false the same call clears the selection, both in the shared count and in the widget.
    list->selectAll(false);
    EXPECT_EQ(listSelectionCount(), 0);
    EXPECT_TRUE(list->selectedItems().isEmpty());
}

}  // namespace
