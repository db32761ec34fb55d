// Rows with a drop-down choice: placing, showing, hiding and what reaches
// the receiver.

#include "ComboListItem.h"
#include "OptionsTestApplication.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

class ChoiceReceiver : public QObject {
    Q_OBJECT
public:
    QStringList chosen;
public slots:
    void comboChanged(const QString& text) { chosen << text; }
};

namespace {

class ComboRows : public ::testing::Test {
protected:
    // The widgets below are members: the application comes first.
    static void SetUpTestSuite() { optionsTestApplication(); }
    void SetUp() override
    {
        optionsTestApplication();
        list.setColumnCount(2);
        list.setColumnWidth(0, 120);
        list.setColumnWidth(1, 150);
        list.resize(320, 200);
        list.show();
        group = new QTreeWidgetItem(&list, QStringList{"Piping"});
        row = new ComboListItem(group, "Pipe", &receiver);
        group->setExpanded(true);
    }
    // Picks an entry as the user does: opens the list and takes the entry.
    void choose(int index)
    {
        QComboBox* box = row->comboBox();
        box->setFocus();
        box->setCurrentIndex(index == 0 ? 1 : 0);
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(box, Qt::Key_Down);
    }

    QTreeWidget list;
    ChoiceReceiver receiver;
    QTreeWidgetItem* group = nullptr;
    ComboListItem* row = nullptr;
};

TEST_F(ComboRows, BuiltHiddenOnTheViewportAndNamed)
{
    QComboBox* box = row->comboBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parent(), list.viewport());
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->isEditable());
    EXPECT_FALSE(row->isConnected());
    EXPECT_EQ(row->getComboName(), "");
    row->setComboName("Pipe");
    EXPECT_EQ(row->getComboName(), "Pipe");
    EXPECT_EQ(row->text(0), "Pipe");
    EXPECT_EQ(row->foreground(1).color(), QColor(Qt::darkGreen));
    EXPECT_NE(row->foreground(0).color(), QColor(Qt::darkGreen));
}

TEST_F(ComboRows, PlacedAtTheLastEntryWithTheText)
{
    row->setComboItems({"A", "B", "A"});
    row->placeComboAtText(true, 1, "A");
    QComboBox* box = row->comboBox();
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_TRUE(box->isVisible());
    const QRect cell = list.visualItemRect(row);
    EXPECT_EQ(box->geometry().top(), cell.top());
    EXPECT_EQ(box->geometry().left(), list.header()->sectionViewportPosition(1));
    EXPECT_EQ(box->width(), list.header()->sectionSize(1) - 3);
    // A text no entry has keeps the current entry.
    row->placeCombo(true, 1, 1);
    row->placeComboAtText(true, 1, "Z");
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_TRUE(box->isVisible());
    row->placeCombo(false, 1, 0);
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(row->isConnected());
}

TEST_F(ComboRows, OneChoiceReachesTheReceiverOnce)
{
    row->setComboItems({"ANSI", "DIN", "BS"});
    row->showCombo();
    row->showCombo();
    choose(1);
    EXPECT_EQ(receiver.chosen, QStringList({"DIN"}));
    row->hideCombo();
    row->hideCombo();
    EXPECT_FALSE(row->isConnected());
    row->comboBox()->show();
    choose(2);
    EXPECT_EQ(receiver.chosen, QStringList({"DIN"}));
    // Filling the box while it is shown hides it.
    row->showCombo();
    row->setComboItems({"X", "Y"});
    EXPECT_FALSE(row->comboBox()->isVisible());
    EXPECT_FALSE(row->isConnected());
}

TEST_F(ComboRows, RowTakenOutLeavesNoBox)
{
    QPointer<QComboBox> box = row->comboBox();
    delete row;
    EXPECT_TRUE(box.isNull());
    // With the list gone first, the row's box went with the viewport.
    auto* other = new QTreeWidget;
    auto* lone = new ComboListItem(other, "Valve", &receiver);
    QPointer<QComboBox> otherBox = lone->comboBox();
    delete other;
    EXPECT_TRUE(otherBox.isNull());
}

}  // namespace

#include "ComboListItemTest.moc"
