#pragma once
// A row of a tree list whose second column is chosen from a drop-down list.
// Each row has its own combo box on the list's viewport, hidden until the
// owner fills it and lays it over a cell; while shown, each choice goes to
// the receiver's slot comboChanged(const QString &).

#include <QComboBox>
#include <QPointer>
#include <QTreeWidgetItem>

#include <list>
#include <string>

class QObject;
class QTreeWidget;

class ComboListItem : public QTreeWidgetItem {
public:
    ComboListItem(QTreeWidgetItem* parent, const QString& text, QObject* receiver);
    ComboListItem(QTreeWidget* parent, const QString& text, QObject* receiver);
    // The combo box goes with the row when the list is still there.
    ~ComboListItem() override;

    void setComboName(const std::string& name);
    std::string getComboName() const;
    // Replaces the entries; a non-empty list leaves the box hidden.
    void setComboItems(const std::list<std::string>& items);
    void hideCombo();
    void showCombo();
    // Lays the box over the cell of the column with the entry current and
    // shows it; show false hides it.
    void placeCombo(bool show, int column, int current);
    // The same at the last entry with the text (the current entry stays
    // when none has it).
    void placeComboAtText(bool show, int column, const std::string& text);

    QComboBox* comboBox() const { return combo; }
    bool isConnected() const { return connected; }

private:
    void makeCombo(QTreeWidget* list);

    QPointer<QComboBox> combo;
    QObject* receiver = nullptr;
    bool connected = false;
};
