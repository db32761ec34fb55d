/*
 * Checks single rows without mouse input: their shown text, attributes, order, menus, check state
 * and pictures. Rows are built directly or through the free functions such as newEntityRow, and
 * are owned by their list or parent row, so the tests delete one only to check deletion. The
 * visibility hook counts its calls, which tells a user's toggle from a change made by the program.
 * The picture tests go from the variant number and base picture to the pixels of the finished
 * icon.
 */
#include "EntityListViewItem.h"
#include "ListFixtures.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

using ListItemsTest = ListTest;

// The new row belongs to the list, which deletes it when the test's unique_ptr goes. The entity is
// only pointed to, so it may be null or a local of the test.
EntityListViewItem* row(GenericListView* list, const char* name, int kind, void* entity = nullptr)
{
    return new EntityListViewItem(list, entity, false, name, kind, 1, true, true, false, false, false, 0);
}

// One colon is dropped at the very start: "::pipe" still shows ":pipe", and the colon inside "a:b"
// stays. The display role is checked as well as displayText, because Qt's views draw from the
// role.
TEST_F(ListItemsTest, OneLeadingColonIsLeftOutOfTheShownText)
{
    auto list = makeList(clipboardRole);
    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {{":pipe", "pipe"}, {"::pipe", ":pipe"}, {"a:b", "a:b"}, {"plain", "plain"}};
    for (const Case& c : cases) {
        EntityListViewItem* item = row(list.get(), c.stored, 7);
        EXPECT_EQ(item->displayText().toStdString(), c.shown) << c.stored;
        EXPECT_EQ(item->data(0, Qt::DisplayRole).toString().toStdString(), c.shown) << c.stored;
    }
}

TEST_F(ListItemsTest, AttributesKeepTheirFirstValueAndLoadedImageNodesChangeKind)
{
    auto list = makeList(clipboardRole);
    EntityListViewItem* item = row(list.get(), "n", 102);
    setItemAttribute(item, "Id", "4");
    // The second write is ignored, so Id stays "4" and does not become "9". An unknown name and a
    // null row both read as an empty string.
    setItemAttribute(item, "Id", "9");
    EXPECT_EQ(getItemAttribute(item, "Id"), "4");
    EXPECT_EQ(getItemAttribute(item, "Type"), "");
    EXPECT_EQ(getItemAttribute(nullptr, "Id"), "");

    // Kinds 102 and 103 are the loaded and unloaded forms of one node, and the call switches
    // between them. Kind 7 has no such pair, so there only the loaded flag changes.
    setItemLoaded(item, false);
    EXPECT_EQ(item->kind, 103);
    setItemLoaded(item, true);
    EXPECT_EQ(item->kind, 102);
    EntityListViewItem* other = row(list.get(), "o", 7);
    setItemLoaded(other, false);
    EXPECT_EQ(other->kind, 7);
    EXPECT_FALSE(other->loaded);
}

// The widget-free forms the model's objects use reach the rows themselves,
// in every program that links the shell, and leave a null row alone.
TEST_F(ListItemsTest, TheEntitiesRowFormsBuildAndChangeTheRows)
{
    // A slot left unset is reported by its own name here, before the calls below rely on the
    // table.
    for (const SeamMember& slot : entityRowOps().members())
        EXPECT_TRUE(slot.isSet) << slot.name;

    static int visibilityCalls;
    // Set apart from the declaration, since a static is initialised once and a repeated run of the
    // test would start from the old count.
    visibilityCalls = 0;
    listEntityHooks().setNodeVisibility = [](void*, bool) { ++visibilityCalls; };
    auto list = makeList(browserPageRole);
    FakeEntity top, first, second, third;
    EntityListViewItem* parent = newEntityRow(list.get(), &top, true, "top", 121, 1, true, true, true, false, true, 0);
    EntityListViewItem* a = newEntityRow(parent, &first, true, "a", 122, 1, true, false, false, false, true, false, 0);
    EntityListViewItem* b = newEntityRow(parent, &second, true, "b", 122, 1, true, false, false, false, true, false, 0);
    // After `a`, and first when `after` is no child of the parent.
    EntityListViewItem* c = newEntityRow(parent, a, &third, true, "c", 122, 1, true, false, false, false, true, true, 0);
    // The parent is passed as its own `after`. It is no child of itself, so d goes to the front.
    EntityListViewItem* d = newEntityRow(parent, parent, nullptr, true, "d", 7, 1, true, false, false, false, true, true, 0);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // a and b are appended in turn, c goes in behind a, and d comes first, which gives d, a, c, b.
    ASSERT_EQ(parent->childCount(), 4);
    EXPECT_EQ(parent->child(0), d);
    EXPECT_EQ(parent->child(1), a);
    EXPECT_EQ(parent->child(2), c);
    EXPECT_EQ(parent->child(3), b);
    // c was built with true and b with false as the last flag before the closing 0.
    EXPECT_TRUE(c->loaded);
    EXPECT_FALSE(b->loaded);
    EXPECT_TRUE(parent->isExpanded());

    EXPECT_EQ(getItemKind(a), 122);
    EXPECT_EQ(getItemKind(nullptr), 0);
    EXPECT_EQ(itemEntity(b), &second);
    EXPECT_EQ(itemEntity(nullptr), nullptr);
    EXPECT_EQ(itemListView(c), list.get());
    setItemKind(d, 9);
    EXPECT_EQ(d->kind, 9);
    setItemOn(d, true);
    EXPECT_TRUE(d->on);
    setItemHighlighted(a, true);
    EXPECT_TRUE(a->highlighted);
    setItemText(b, 0, ":renamed");
    EXPECT_EQ(b->displayText().toStdString(), "renamed");
    // The quiet form changes the check mark without calling the visibility hook, so the count
    // stays 0.
    setItemCheckedQuietly(a, true);
    EXPECT_EQ(a->checkState(0), Qt::Checked);
    EXPECT_EQ(visibilityCalls, 0);
    makeItemCurrent(b);
    EXPECT_EQ(list->currentItem(), b);
    // The qualified call selects through Qt's base class, past anything the row class does under
    // the same name. isItemSelected must still see the result.
    b->QTreeWidgetItem::setSelected(true);
    EXPECT_TRUE(isItemSelected(b));
    EXPECT_FALSE(isItemSelected(a));
    EXPECT_FALSE(isItemSelected(nullptr));
    QPixmap red(4, 4);
    red.fill(Qt::red);
    setItemIconImage(c, QIcon(red));
    EXPECT_EQ(itemIcon(c).pixmap(4, 4).toImage().pixel(1, 1), QColor(Qt::red).rgb());
    EXPECT_TRUE(itemIcon(nullptr).isNull());
    // A null `after` here means the end, unlike a row that is no child: d moves from place 0 to
    // place 3.
    displaceItem(d, nullptr);
    EXPECT_EQ(parent->child(3), d);

    deleteEntityRow(c);
    EXPECT_EQ(parent->childCount(), 3);
    // Deleting a row deletes its children too, so a, b and d are dangling pointers from here on.
    deleteEntityRow(parent);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // The unary plus turns each lambda into a plain function pointer. Without it the lambdas have
    // different types and the braced list has no common one.
    for (auto form : {+[] { deleteEntityRow(nullptr); }, +[] { setItemKind(nullptr, 3); },
                      +[] { setItemText(nullptr, 0, "x"); }, +[] { setItemCheckedQuietly(nullptr, true); },
                      +[] { setItemIconImage(nullptr, QIcon()); }, +[] { repaintItemList(nullptr); }})
        form();
}

TEST_F(ListItemsTest, TargetRowsCompareByRange)
{
    auto list = makeList(browserPageRole);
    FakeEntity near{}, far{}, same{};
    // The names would order these rows differently: "aa" comes before "zz", yet range 2 sorts
    // before range 9. Equal ranges compare as 0 although names and kinds differ.
    near.range = 2;
    far.range = 9;
    same.range = 2;
    EntityListViewItem* a = row(list.get(), "zz", 114, &near);
    EntityListViewItem* b = row(list.get(), "aa", 116, &far);
    EntityListViewItem* c = row(list.get(), "mm", 120, &same);
    EXPECT_EQ(a->compare(*b, 0), -1);
    EXPECT_EQ(b->compare(*a, 0), 1);
    EXPECT_EQ(a->compare(*c, 0), 0);
}

TEST_F(ListItemsTest, TheFirstRowOfABrowserPageFixesItsMenus)
{
    auto info = makeList(browserPageRole);
    row(info.get(), "attribute", 130);
    // A first row of kind 130 gives the page two menus, and the later row of kind 106 does not
    // change that. With kind 106 first, the page below gets five.
    EXPECT_EQ(info->getPopupMenus().size(), 2u);
    row(info.get(), "scan", 106);
    EXPECT_EQ(info->getPopupMenus().size(), 2u);

    auto scans = makeList(browserPageRole);
    row(scans.get(), "scan", 106);
    EXPECT_EQ(scans->getPopupMenus().size(), 5u);

    auto clipboard = makeList(clipboardRole);
    row(clipboard.get(), "scan", 106);
    // A clipboard list counts as built but has no menus of its own, so menusBuilt must not be read
    // as "has menus".
    EXPECT_TRUE(clipboard->menusBuilt);
    EXPECT_TRUE(clipboard->getPopupMenus().empty());
}

TEST_F(ListItemsTest, UserToggleReachesTheNodeButProgramChangesDoNot)
{
    static int visibilityCalls;
    visibilityCalls = 0;
    listEntityHooks().setNodeVisibility = [](void*, bool) { ++visibilityCalls; };
    auto list = makeList(browserPageRole);
    FakeEntity node;
    auto* item = new EntityListViewItem(list.get(), &node, true, "vp", 121, 1, true, true, false, false, false, 0);
    item->setIcon(true, false, false, false, false, false, true, 0);
    // Building the row and setting its icon must not reach the node, or a change made by the
    // program would be sent back to the model.
    EXPECT_EQ(visibilityCalls, 0);
    item->setCheckState(0, Qt::Unchecked);  // as the user's click does
    // Exactly one call: updating `on` after the toggle must not start a second one.
    EXPECT_EQ(visibilityCalls, 1);
    EXPECT_FALSE(item->on);
}

// The index is a state from 0 to 4, with 5 added when the icon is struck out. Warning gives 4,
// rejected 3, accepted 2, off 1 and none of them 0. A warning on a row that is not live gives 4 +
// 5 = 9. A disabled row takes the off state even with `on` true, so it gives 1 + 5 = 6.
TEST_F(ListItemsTest, VariantIndexFollowsWarningAcceptedRejectedAndOnOrder)
{
    struct Case {
        int kind;
        bool enabled, on, warning, accepted, rejected, live;
        int variant;
    } cases[] = {
        {7, true, true, true, true, true, true, 4},   // warning wins
        {7, true, true, false, true, true, true, 2},  // accepted over rejected
        {7, true, true, false, false, true, true, 3},
        {7, true, true, false, false, false, true, 0},
        {7, true, false, false, false, false, true, 1},   // off mark
        {22, true, false, false, false, false, true, 0},  // a cloud never takes the off mark
        {7, true, true, false, false, false, false, 5},   // not live: struck out
        {7, false, true, false, false, false, true, 6},   // disabled: struck out with the off mark
        {7, true, false, false, false, false, false, 6},
        {7, true, true, true, false, false, false, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listIconVariant(c.kind, c.enabled, c.on, c.warning, c.accepted, c.rejected, c.live), c.variant)
            << "kind " << c.kind << " expected " << c.variant;
}

TEST_F(ListItemsTest, BasePicturesByKindSetAndCategory)
{
    // For kind 20 the picture depends on set and category together: set 2 with category 1 has one,
    // while category 7 in set 2 and category 1 in set 1 fall back to the default.
    EXPECT_EQ(listIconBase(20, 2, false, 7), picDefault);
    EXPECT_NE(listIconBase(20, 2, false, 1), picDefault);
    EXPECT_EQ(listIconBase(20, 1, false, 1), picDefault);
    EXPECT_NE(listIconBase(9, 1, true, 0), listIconBase(9, 1, false, 0));   // plane with a plan
    EXPECT_NE(listIconBase(7, 1, false, 0), listIconBase(7, 2, false, 0));  // green and blue sets
    EXPECT_EQ(listIconBase(22, 1, false, 0), listIconBase(22, 2, false, 0));
    EXPECT_EQ(listIconBase(140, 1, false, 0), picSurveyRed);
    EXPECT_EQ(listIconBase(141, 1, false, 0), picSurveyBlue);
}

TEST_F(ListItemsTest, VariantPixelsShowMarkAndStrikeOut)
{
    const QImage base = listBasePixmap(listIconBase(7, 1, false, 0))->toImage();
    const QImage plain = chooseListIcon(7, 1, true, true, false, false, false, false, true, 0)->toImage();
    const QImage off = chooseListIcon(7, 1, true, false, false, false, false, false, true, 0)->toImage();
    const QImage struck = chooseListIcon(7, 1, true, true, false, false, false, false, false, 0)->toImage();
    const QImage cloudOff = chooseListIcon(22, 1, true, false, false, false, false, false, true, 0)->toImage();
    EXPECT_EQ(plain.size(), QSize(12, 12));
    // The off mark stands beside the icon, so the picture grows from 12 to 24 pixels wide.
    // Striking out draws over the icon and keeps its size, and a cloud stays at 12 because it
    // takes no off mark.
    EXPECT_EQ(off.size(), QSize(24, 12));
    EXPECT_EQ(struck.size(), QSize(12, 12));
    EXPECT_EQ(cloudOff.size(), QSize(12, 12));
    // The left square of the off variant is the icon; the right holds the mark's black.
    bool sameLeft = true;
    // The pixels are folded into one flag, so a wrong picture gives one failure and not up to 144.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            sameLeft = sameLeft && off.pixelColor(x, y) == base.pixelColor(x, y);
    EXPECT_TRUE(sameLeft);
    bool markBlack = false;
    for (int y = 0; y < 12; ++y)
        for (int x = 12; x < 24; ++x)
            markBlack = markBlack || off.pixelColor(x, y) == QColor(Qt::black);
    EXPECT_TRUE(markBlack);
    // Both upper corners are red, which a single diagonal stroke would not give.
    EXPECT_EQ(struck.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(struck.pixelColor(11, 0), QColor(Qt::red));
    // The survey markers come from the embedded pictures.
    const QImage survey = listBasePixmap(picSurveyRed)->toImage();
    EXPECT_EQ(survey.pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(listBasePixmap(picSurveyBlue)->toImage().pixelColor(2, 2), QColor(0, 0, 255));
}

TEST_F(ListItemsTest, TrafficLampsExistForStatusesZeroToTwoOnly)
{
    // The lamps are created here before they are looked up.
    createTrafficLightPixmaps();
    for (int which : {1, 2})
        for (int status : {0, 1, 2})
            EXPECT_NE(trafficLightPixmap(which, status), nullptr);
    // One step outside the range at either end gives null, so a caller must check the result
    // before drawing it.
    EXPECT_EQ(trafficLightPixmap(1, -1), nullptr);
    EXPECT_EQ(trafficLightPixmap(2, 3), nullptr);
    EXPECT_EQ(trafficLightPixmap(1, 0)->toImage().pixelColor(8, 4), QColor(0x00, 0xc0, 0x00));
}

}  // namespace
