// The wiring of every action and dock of the main window to its slot.

#include "PyxInterface.h"

#include <RunLog.h>

#include <QDockWidget>
#include <QMenu>

namespace {
#include "ConnectionTable.inc"
}  // namespace

void PyxInterface::connectActions()
{
    for (const TriggerRow& row : triggerRows) {
        QAction* action = actionNamed(QString::fromLatin1(row.action));
        if (!action) {
            runLog << "PyxInterface::connectActions ==> no action " << row.action << std::endl;
            continue;
        }
        connect(action, &QAction::triggered, this, row.slot);
    }
    for (const ToggleRow& row : toggleRows) {
        QAction* action = actionNamed(QString::fromLatin1(row.action));
        if (!action) {
            runLog << "PyxInterface::connectActions ==> no action " << row.action << std::endl;
            continue;
        }
        connect(action, &QAction::toggled, this, row.slot);
    }
    if (placePointAction_)
        connect(placePointAction_, &QAction::triggered, this, &PyxInterface::modelPointPlaceManuallyWrapper);
    if (placePointMenu_)
        connect(placePointMenu_, &QMenu::aboutToShow, this, &PyxInterface::showingPlacePointMenu);

    // A dock in an area reports its place there; one the user floats, outside the areas.
    connect(componentsBrowser_, &QDockWidget::dockLocationChanged, this,
            [this](Qt::DockWidgetArea) { componentsBrowserPlaceChanged(DockPlace::InDock); });
    connect(componentsBrowser_, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        componentsBrowserPlaceChanged(floating ? DockPlace::OutsideDock : DockPlace::InDock);
    });
    // A floating dock still reports the area it came from; it is outside the areas.
    connect(logDock_, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea) {
        logDockPlaceChanged(logDock_->isFloating() ? DockPlace::OutsideDock : DockPlace::InDock);
    });
    connect(logDock_, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        logDockPlaceChanged(floating ? DockPlace::OutsideDock : DockPlace::InDock);
    });
    connect(logDock_, &QDockWidget::visibilityChanged, this, &PyxInterface::logDockVisibilityChanged);
}
