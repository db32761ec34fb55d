#pragma once
// The "Paths" page of the Global Options dialog: one tree with the search
// path, the directory and extensions of each file kind, and the program's
// miscellaneous defaults. Numbers and directories are typed in place in the
// value column, choices toggle on a double click, the annotation font opens
// the font chooser and search-path entries are added and removed through the
// context menu. Every applied change goes at once into the options and their
// document and refreshes the dialog's caption.

#include <QIcon>
#include <QTreeWidgetItem>
#include <QWidget>

#include <string>

class GlobalVariables;
class QGroupBox;
class QMenu;
class QTreeWidget;

// A row of the tree; the value column is drawn blue for highlight 1 and dark
// green otherwise.
class GlobalOptionsPathItem : public QTreeWidgetItem {
public:
    GlobalOptionsPathItem(QTreeWidget* tree, const QString& label, unsigned char highlight);
    GlobalOptionsPathItem(GlobalOptionsPathItem* parent, const QString& label, unsigned char highlight);
    GlobalOptionsPathItem(GlobalOptionsPathItem* parent, const QString& label, const QString& value,
                          unsigned char highlight);

    unsigned char highlight() const { return highlight_; }
    void setHighlight(unsigned char highlight);

private:
    void applyColour();
    unsigned char highlight_;
};

// The annotation font as the page shows it: family, point size, a weight
// word and "Italic" or "Not Italic" (Courier,10,Normal,Not Italic). The
// weight is the options' scale (25 light, 50 normal, 63 demibold, 75 bold,
// 87 black).
QString describeFont(const std::string& family, int pointSize, int weight, bool italic);

class GlobalOptionsPathTab : public QWidget {
    Q_OBJECT
public:
    GlobalOptionsPathTab(QWidget* parent = nullptr, const char* name = nullptr);

    void setGlobalVariables(GlobalVariables* options) { globalVariables = options; }
    // Clears the tree and makes its rows from the options.
    void populate();
    // Colours each search-path row by its entry's enabled flag.
    void refreshSearchPathFlags();
    void forgetEditedRow() { editedRow = nullptr; }

    GlobalOptionsPathItem* editedItem() const { return editedRow; }
    GlobalOptionsPathItem* searchPathItem() const { return searchPathRow; }

    QGroupBox* groupBox;
    QTreeWidget* pathTree;
    QMenu* insertMenu;
    QMenu* deleteMenu;
    QMenu* frameMenu;
    QMenu* targetMenu;

public slots:
    void slotRMB(QTreeWidgetItem* item, const QPoint& point, int column);
    void slotClicked(QTreeWidgetItem* item, const QPoint& point, int column);
    void slotPathChanged(QTreeWidgetItem* item, int column, const QString& text);
    void slotDoubleClicked(QTreeWidgetItem* item);
    void slotInsertItem(int id = 0);
    void slotDeleteItem(int id = 0);
    void slotTargetChanged0();
    void slotTargetChanged1();
    void slotTargetChanged2();
    void slotTargetChanged3();
    void slotTargetChanged4();
    void slotTargetChanged(int type);
    void slotWorldCoords();
    void slotLocalCoords();

private:
    // The item column as wide as the widest name shown.
    void fitItemColumn();
    void stopEditing(GlobalOptionsPathItem* row);
    void startEditing(GlobalOptionsPathItem* row, bool withBrowseIcon);
    void applyMiscellaneousValue(GlobalOptionsPathItem* row, const std::string& value);
    void writeInteger(const char* key, int value);
    void writeReal(const char* key, double value);
    void setRowValue(QTreeWidgetItem* row, const QString& value);
    void itemEdited(QTreeWidgetItem* item, int column);

    GlobalVariables* globalVariables = nullptr;
    GlobalOptionsPathItem* searchPathRow = nullptr;
    GlobalOptionsPathItem* editedRow = nullptr;
    QString editedValue;
    QIcon browseIcon;
    // Set while the page writes into the tree itself, so that only the
    // user's edits are applied.
    bool writing_ = false;
};
