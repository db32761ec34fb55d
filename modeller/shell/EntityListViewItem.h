#pragma once
// The row of every entity list: a tree item bound to one entity of the model
// (untyped; its kind code says what it is), with the kind that decides its
// icon, colours, menus and clicks, its check state, and string attributes.

// The null-safe forms the entities call and the kind groups: EntityRowOps.h.
#include "EntityRowOps.h"

#include <QTreeWidgetItem>

#include <map>
#include <string>
#include <vector>

class GenericListView;

class EntityListViewItem : public QTreeWidgetItem {
public:
    // Top level, last among the list's rows.
    EntityListViewItem(GenericListView* list, void* entity, bool checkable, const char* name, int kind, int iconSet,
                       bool enabled, bool on, bool open, bool alternateIcon, bool loaded, int groupCategory);
    // Top level with one text per column.
    EntityListViewItem(GenericListView* list, void* entry, bool checkable, const std::vector<std::string>& columns,
                       int kind, int iconSet, bool enabled, bool on, bool open, bool alternateIcon, bool loaded,
                       int groupCategory);
    // Last child of parent.
    EntityListViewItem(EntityListViewItem* parent, void* entity, bool checkable, const char* name, int kind,
                       int iconSet, bool enabled, bool on, bool open, bool alternateIcon, bool live, bool loaded,
                       int groupCategory);
    // Child right after `after` when that is a child of parent, else first.
    EntityListViewItem(EntityListViewItem* parent, EntityListViewItem* after, void* entity, bool checkable,
                       const char* name, int kind, int iconSet, bool enabled, bool on, bool open, bool alternateIcon,
                       bool live, bool loaded, int groupCategory);
    ~EntityListViewItem() override;

    // The column's text without one leading ":".
    QString text(int column) const;
    QString displayText() const { return text(0); }
    QVariant data(int column, int role) const override;
    bool operator<(const QTreeWidgetItem& other) const override;
    // -1, 0, 1: target rows by their range, others by text.
    int compare(const EntityListViewItem& other, int column) const;

    // Selection goes through the list, which applies its rules.
    void setSelected(bool select);
    // The user toggled the check box.
    void stateChange(bool on);
    void setIcon(bool enabled, bool on, bool warning, bool accepted, bool rejected, bool alternateIcon, bool live,
                 int groupCategory);
    // The check state as the program sets it (never reaches stateChange).
    void setCheckedQuietly(bool on);
    void setTranslatedText(int column, const QString& text);
    void displace(EntityListViewItem* after);
    void setAttribute(const std::string& key, const std::string& value);
    std::string getAttribute(const std::string& key) const;
    // A connector row: marks the connector that it or the "Connector" row above it names.
    void markConnectorOfRow();

    GenericListView* listView() const;
    int depth() const;

    void* entity = nullptr;
    int kind = 0;
    int iconSet = 0;
    bool highlighted = false;
    bool on = false;
    bool loaded = false;
    std::map<std::string, std::string> attributes;

    static bool suppressStateChange;
    static bool forwardingSelection;

    static void setHighlighted(EntityListViewItem* item, bool flag);
    static int getKind(const EntityListViewItem* item);

private:
    void init(void* entity, bool checkable, int kind, int iconSet, bool enabled, bool on, bool open,
              bool alternateIcon, bool live, bool loaded, int groupCategory);
    void decidePageMenus();
    void trace(const char* form) const;
    bool checkable_ = false;
};
