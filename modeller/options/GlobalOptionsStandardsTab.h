#pragma once
// The "Standards" page of the 3D window options: for each kind of structural
// section and pipework component, the working standard the active 3D model
// window takes its sizes from, chosen in a combo box that opens in the row.
// The page reaches the model window and the component engine through hooks
// that the program installs at start-up; without them every row shows
// "No standard set" and a choice changes only the row.

#include "core/SeamStatus.h"
#include <QString>
#include <QWidget>

#include <list>
#include <map>
#include <string>

class ComboListItem;
class QTreeWidget;
class QTreeWidgetItem;

struct StandardsPageHooks {
    // The active 3D model window's standard for an object type into
    // standard; false without an active window or without one for the type.
    bool (*modelStandard)(int objectType, std::string& standard) = nullptr;
    // Sets the active window's standard for the type (an empty name removes
    // it) and marks its model changed; false without an active window.
    bool (*setModelStandard)(int objectType, const std::string& standard) = nullptr;
    // The names of the standards the component engine holds for the type.
    std::list<std::string> (*standardNames)(int objectType) = nullptr;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(modelStandard), SEAM_MEMBER(setModelStandard), SEAM_MEMBER(standardNames)};
    }
};
static_assert(sizeof(StandardsPageHooks) == 3 * sizeof(void (*)()), "a new slot is listed in members()");
StandardsPageHooks& standardsPageHooks();

class GlobalOptionsStandardsTab : public QWidget {
    Q_OBJECT
public:
    GlobalOptionsStandardsTab(QWidget* parent, const char* name);

    // Remakes the rows and shows the current standards.
    void populate();
    // The same; the 3D options dialog calls it when it fills its pages.
    void refill() { populate(); }
    // Each object row's "Standard" column from the active window.
    void fillStandards();

    // The object type a row text stands for; -1 for any other text.
    static int objectTypeOf(const QString& rowText);

    QTreeWidget* standardsList = nullptr;
    QTreeWidgetItem* editedRow = nullptr;
    // The object rows by object type.
    std::map<int, ComboListItem*> rows;

public slots:
    void slotClicked(QTreeWidgetItem* row, const QPoint& point, int column);
    void comboChanged(const QString& text);
};
