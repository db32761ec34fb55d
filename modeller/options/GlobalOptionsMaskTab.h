#pragma once
// The "Masks on View" page of the Global Options dialog: for each kind of
// scan mask, whether its pixels show as masked in a 2D scan window right
// after the operation that made the mask, and after the scan was saved and
// opened again. Each click goes at once into the options and their document.

#include <QWidget>

class GlobalVariables;
class QGroupBox;
class QTreeWidget;
class QTreeWidgetItem;

class GlobalOptionsMaskTab : public QWidget {
    Q_OBJECT
public:
    GlobalOptionsMaskTab(QWidget* parent = nullptr, const char* name = nullptr);

    void setGlobalVariables(GlobalVariables* options) { globalVariables = options; }
    // Clears both lists and makes one check row per mask kind.
    void populate();

    QGroupBox* groupBox;
    QTreeWidget* createdList;
    QTreeWidget* displayedList;

public slots:
    void createdSlotClicked(QTreeWidgetItem* item, const QPoint& point, int column);
    void displayedSlotClicked(QTreeWidgetItem* item, const QPoint& point, int column);

private:
    void fillList(QTreeWidget* list, bool created);
    void rowClicked(QTreeWidgetItem* item, bool created);

    GlobalVariables* globalVariables = nullptr;
};
