/*
 * Fills menus and toolbars from a QObject tree of action groups and actions, asking the caller's
 * predicate what to include. Menus are built by recursion, with a new QMenu for every shown
 * sub-group. Both toolbar entry points run the same walk and differ in one flag, which chooses
 * between plain toolbar entries and QToolButtonExtended widgets.
 */
#include "ActionLists.h"

#include "ExtendedActions.h"

#include <QMenu>
#include <QToolBar>

namespace {

// A plain QActionGroup has no text of its own, so its object name serves as the menu title.
QString groupText(QActionGroup* group)
{
    if (auto* extended = qobject_cast<QActionGroupExtended*>(group))
        return extended->text();
    return group->objectName();
}

void addAction(QAction* action, QToolBar* bar)
{
    // The bar creates the widget while adding the action; before that, widgetForAction would
    // return null.
    bar->addAction(action);
    if (auto* extended = qobject_cast<QActionExtended*>(action))
        extended->addedTo(bar->widgetForAction(action), bar);
}

void addButton(QAction* action, QToolBar* bar)
{
    auto* button = new QToolButtonExtended(bar, action);
    if (auto* extended = qobject_cast<QActionExtended*>(action))
        extended->addedTo(button, bar);
    button->setEnabled(action->isEnabled());
}

void walkToolbar(QObject* object, QToolBar* bar, bool intoSubGroups, const ActionShownPredicate& shown,
                 bool buttons)
{
    if (isSeparatorAction(object))
        bar->addSeparator();
    if (!shown(object))
        return;
    if (auto* action = qobject_cast<QAction*>(object)) {
        if (buttons)
            addButton(action, bar);
        else
            addAction(action, bar);
        return;
    }
    if (!qobject_cast<QActionGroup*>(object))
        return;
    for (QObject* child : object->children()) {
        if (qobject_cast<QActionGroup*>(child)) {
            // The recursive call passes false, so groups inside this sub-group are skipped.
            if (intoSubGroups)
                walkToolbar(child, bar, false, shown, buttons);
        } else if (auto* action = qobject_cast<QAction*>(child)) {
            if (isSeparatorAction(action))
                bar->addSeparator();
            else if (shown(action)) {
                if (!buttons)
                    addAction(action, bar);
                else if (qobject_cast<QActionExtended*>(action))
                    addButton(action, bar);
            }
        }
    }
}

}  // namespace

bool isSeparatorAction(const QObject* object)
{
    return object && object->objectName() == QLatin1String(separatorActionName);
}

void fillMenuFromGroup(QObject* group, QMenu* menu, QWidget* menuParent, const ActionShownPredicate& shown)
{
    if (!group || !shown(group))
        return;
    for (QObject* child : group->children()) {
        if (auto* sub = qobject_cast<QActionGroup*>(child)) {
            if (!shown(sub))
                continue;
            // addMenu does not take ownership, so the popup belongs to menuParent and can outlive
            // the menu it is shown in.
            auto* popup = new QMenu(groupText(sub), menuParent);
            // Nesting has no depth limit here, and a sub-group without shown members still yields
            // an empty sub-menu.
            fillMenuFromGroup(sub, popup, menuParent, shown);
            menu->addMenu(popup);
        } else if (auto* action = qobject_cast<QAction*>(child)) {
            if (isSeparatorAction(action)) {
                menu->addSeparator();
                continue;
            }
            if (shown(action))
                menu->addAction(action);
        }
    }
}

void fillToolbarFromObject(QObject* object, QToolBar* bar, bool intoSubGroups, const ActionShownPredicate& shown)
{
    walkToolbar(object, bar, intoSubGroups, shown, false);
}

void fillToolbarWithExtendedButtons(QObject* object, QToolBar* bar, bool intoSubGroups,
                                    const ActionShownPredicate& shown)
{
    walkToolbar(object, bar, intoSubGroups, shown, true);
}
