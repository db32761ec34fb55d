#pragma once
// Turning a group of the action catalogue into a menu, toolbar entries or
// extended tool buttons. Members are walked in creation order; actions named
// "pyx_separator_action" stand for a separator where they occur; objects the
// predicate does not show are left out.

#include <functional>

class QMenu;
class QObject;
class QToolBar;
class QWidget;

using ActionShownPredicate = std::function<bool(QObject*)>;

inline constexpr const char* separatorActionName = "pyx_separator_action";
bool isSeparatorAction(const QObject* object);

// Shown sub-groups become sub-menus (parent menuParent) under the group's text.
void fillMenuFromGroup(QObject* group, QMenu* menu, QWidget* menuParent, const ActionShownPredicate& shown);
// Nested groups are walked only when intoSubGroups is set (one level).
void fillToolbarFromObject(QObject* object, QToolBar* bar, bool intoSubGroups, const ActionShownPredicate& shown);
// As fillToolbarFromObject with extended tool buttons; inside a group only
// extended actions get one.
void fillToolbarWithExtendedButtons(QObject* object, QToolBar* bar, bool intoSubGroups,
                                    const ActionShownPredicate& shown);
