/*
 * Ties a combo box to a tree row and lays it over one of the row's cells on demand. The box is a
 * child of the list's viewport, so the list may delete it before the row goes; the guarded pointer
 * then reads null and the methods do nothing. Placing sizes the box, sets its entry and shows it.
 * Showing connects the receiver and hiding disconnects it, with one flag keeping the two in step.
 */
#include "ComboListItem.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTreeWidget>

ComboListItem::ComboListItem(QTreeWidgetItem* parent, const QString& text, QObject* r)
    : QTreeWidgetItem(parent, QStringList{text}), receiver(r)
{
    // A parent row that is in no list gives a box without a parent widget, which then goes with
    // the row.
    makeCombo(parent ? parent->treeWidget() : nullptr);
}

ComboListItem::ComboListItem(QTreeWidget* parent, const QString& text, QObject* r)
    : QTreeWidgetItem(parent, QStringList{text}), receiver(r)
{
    makeCombo(parent);
}

ComboListItem::~ComboListItem()
{
    // A row taken out of a list that lives on leaves no box behind; with
    // the list gone, the viewport has deleted it already.
    delete combo.data();
}

void ComboListItem::makeCombo(QTreeWidget* list)
{
    // The chosen standard stands out from the object types.
    setForeground(1, QBrush(Qt::darkGreen));
    combo = new QComboBox(list ? list->viewport() : nullptr);
    combo->setEditable(false);
    combo->hide();
}

void ComboListItem::setComboName(const std::string& name)
{
    if (combo)
        combo->setObjectName(QString::fromStdString(name));
}

std::string ComboListItem::getComboName() const
{
    return combo ? combo->objectName().toStdString() : std::string();
}

void ComboListItem::setComboItems(const std::list<std::string>& items)
{
    if (!combo)
        return;
    combo->clear();
    for (const std::string& item : items)
        combo->addItem(QString::fromStdString(item));
    if (!items.empty())
        hideCombo();
}

void ComboListItem::hideCombo()
{
    if (!combo)
        return;
    // The connection is made by slot name, so the receiver can be any QObject that has a
    // comboChanged(QString) slot.
    if (connected && receiver) {
        QObject::disconnect(combo, SIGNAL(textActivated(QString)), receiver, SLOT(comboChanged(QString)));
        connected = false;
    }
    combo->hide();
}

void ComboListItem::showCombo()
{
    if (!combo)
        return;
    // A second connection would deliver each choice twice. If connecting fails the flag stays
    // false and the next show tries again.
    if (!connected && receiver)
        connected = QObject::connect(combo, SIGNAL(textActivated(QString)), receiver, SLOT(comboChanged(QString)));
    combo->show();
}

void ComboListItem::placeCombo(bool show, int column, int current)
{
    if (!combo)
        return;
    if (!show) {
        hideCombo();
        return;
    }
    QTreeWidget* list = treeWidget();
    if (list) {
        QRect cell = list->visualItemRect(this);
        // A row without a visible rectangle, such as one under a closed parent, is scrolled into
        // view and measured again.
        if (!cell.isValid()) {
            list->scrollToItem(this);
            list->viewport()->update();
            cell = list->visualItemRect(this);
        }
        const QHeaderView* header = list->header();
        // The row gives the top and height, the header the left edge and width. A column 100
        // pixels wide gets a box of 97.
        cell.setLeft(header->sectionViewportPosition(column));
        cell.setWidth(header->sectionSize(column) - 3);
        combo->resize(cell.size());
        combo->move(cell.topLeft());
    }
    // textActivated reports choices made by the user, so setting the entry here does not call the
    // receiver.
    combo->setCurrentIndex(current);
    showCombo();
}

void ComboListItem::placeComboAtText(bool show, int column, const std::string& text)
{
    if (!combo)
        return;
    const QString wanted = QString::fromStdString(text);
    int found = -1;
    // Searching from the end settles duplicates: in "A", "B", "A" the text "A" gives entry 2.
    for (int i = combo->count() - 1; i >= 0; --i)
        if (combo->itemText(i) == wanted) {
            found = i;
            break;
        }
    // No entry with the text: the current one stays.
    placeCombo(show, column, found >= 0 ? found : combo->currentIndex());
}
