/*
 * Builds the main window around a table of action rows: the rows become actions and nested action
 * groups held by name, and the menus, toolbars and later enable calls find them through those
 * names. The constructor fixes the order: workspace first, then actions, menus, toolbars, docks
 * and status field, and last the registrations that let other code reach the finished widgets. One
 * filter decides which actions and groups appear in menus and toolbars, while named tasks decide
 * which right-hand toolbars belong together. Those toolbars are wrapped into further columns by a
 * queued pass after a resize or after one is shown or hidden. Two small helpers start the GL work
 * early, and the destructor undoes the registrations before the base class takes the children
 * down.
 */
#include "PyxInterface.h"

#include "ModelWindowEntries.h"
#include "PyxCommandObject.h"
#include "StructuralOptionsPopup.h"
#include "VxWorkSpace.h"

#include <ActionLists.h>
#include <BackingFrame.h>
#include <BrowserEntries.h>
#include <ComponentsBrowser.h>
#include <DebugFlags.h>
#include <GlobalVariables.h>
#include <ListViewIcons.h>
#include <MainWindowWidgets.h>
#include <MeasurementLogText.h>
#include <PyxFunctionality.h>
#include <RunLog.h>

#include <modeller/view3d/ActiveThreeDrawWindow.h>
#include <modeller/view3d/OglClass.h>
#include <modeller/view3d/ThreeDrawClass.h>

#include <QDockWidget>
#include <QEvent>
#include <QShortcut>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Set first thing in the constructor and cleared by the destructor, so mainInterface() answers
// null before a main window exists and after it is gone.
PyxInterface* theMainWindow = nullptr;

// Group and EndGroup rows nest like brackets, and the rows between them belong to the innermost
// open group. A ChildAction belongs to the nearest Action row above it instead.
enum class RowKind {
    Group,
    EndGroup,
    Action,
    ChildAction,
    Separator
};
// Bits combined in a row's flags. F_EXCLUSIVE is read for Group rows; F_TOGGLE, F_ON and F_EXT are
// read for action rows; F_DISABLED is read for both, but for a group it takes effect at its
// EndGroup.
enum RowFlags : unsigned {
    F_TOGGLE = 1u << 0,
    F_ON = 1u << 1,
    F_DISABLED = 1u << 2,
    F_EXT = 1u << 3,
    F_EXCLUSIVE = 1u << 4,
    F_MENUTEXT = 1u << 5,
};
// The texts are dereferenced without a null test, so a row without a tool tip or accelerator needs
// an empty string there, not a null pointer. An action row with an empty name is the place-point
// action.
struct ActionRow {
    RowKind kind;
    const char* name;
    const char* text;
    const char* toolTip;
    const char* accelerator;
    const char* unused;
    unsigned flags;
};

// Row order carries the structure: it gives each action its group, each child its owner and the
// entries their creation order, so moving a row can change its parent as well as its place.
constexpr ActionRow actionRows[] = {
#include "ActionTable.inc"
};

// Never put in a menu or a toolbar.
constexpr std::array<const char*, 36> hiddenObjects = {
    "fileImportPointsFileAction", "fileImportSurveyAction", "fileImportTargetCalAction",
    "fileExportSimpleAction", "fileExportDDPAction", "fileExportPngAction", "fileExportMacroAction",
    "fileExportQuorbelAction", "fileExportTargetCalAction", "viewUserDefinedSectionsAction",
    "toolsDataPointsSegmentActionGroup", "toolsDataPointsSegmentApplyAction", "toolsDataPointsSegmentJoinAction",
    "toolsDataPointsSegmentPlaneAction", "toolsDataPointsSegmentPipeAction", "toolsMiscVolumeClippingAction",
    "toolsMiscCancelVolumeClippingAction", "toolsMiscCreateSliceAction", "toolsMiscSingleTargetRegAction",
    "modelFitObjectMeshAction", "modelFitStandardTBeamAction", "modelFitStandardSphereAction",
    "modelFitStandardUserDefinedAction", "testFuncsActionGroup", "testFunc1Action", "testFunc2Action",
    "testFunc3Action", "testFunc4Action", "testFunc5Action", "calibFuncsActionGroup", "calibFunc1Action",
    "calibFunc2Action", "calibFunc3Action", "calibFunc4Action", "calibFunc5Action", "helpAboutQTAction"};

// A plain text replacement, not a format call: each "%s" becomes the program's display name and
// other percent signs stay as they are.
QString displayText(const char* text)
{
    QString t = QString::fromUtf8(text);
    t.replace("%s", QString::fromLatin1(programDisplayName));
    return t;
}

// The action pictures are ours: a coloured tile with the command's initial.
QIcon actionIcon(const QString& name, const QString& text)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The remainder lies in 0 to 32, so the colour number lies in 1 to 33. A hash of 70, for
    // example, gives 70 % 33 = 4 and colour 5. Different names may share a colour.
    const int colour = 1 + static_cast<int>(qHash(name) % 33u);
    painter.setBrush(colourByIndex(colour));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    const QString letter = text.isEmpty() ? QString("?") : text.left(1);
    painter.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

bool hasPicture(const QString& group, const QString& name)
{
    // Save As, Import, Export, Exit, the two dock toggles, the log copy, the
    // about entries and the place-point variants have no picture.
    static const QStringList without = {"fileExitAction", "viewComponentsBrowserAction",
                                        "viewMeasurementLogTextWindowAction", "helpCopyLogsAction",
                                        "helpAboutPyxAction", "helpAboutQTAction"};
    if (without.contains(name))
        return false;
    // The group is the innermost one open at the action's row. An action outside every group
    // passes an empty string here, which matches no prefix, so it gets a picture unless its name
    // is listed above.
    return !group.startsWith("fileSaveAs") && !group.startsWith("fileImport") && !group.startsWith("fileExport");
}

// Qt composes a top-level window through GL from its first GL child on, and
// the first such frame compiles the compositor's shaders: the scan, bubble
// and model windows are GL children of the workspace, so the first of them
// the user opened waited for that. This small child at the workspace's
// corner makes the main window's first shown frame a GL one instead; it
// shows the workspace's own colour there and goes once that frame is on the
// screen. Its sides are not powers of two, as the windows' are not: the
// shaders made for it are the ones theirs need.
class CompositionStart final : public QOpenGLWidget {
public:
    static constexpr int side = 3;

    CompositionStart(QWidget* parent, QColor shown) : QOpenGLWidget(parent), shown(shown)
    {
        setObjectName("compositionStart");
        // Mouse events pass through to the workspace beneath, so the corner behaves as if the
        // child were not there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, side, side);
        // The signal comes from this very object while it is still in use, so the deletion is
        // deferred to the event loop instead of being done on the spot.
        connect(this, &QOpenGLWidget::frameSwapped, this, &QObject::deleteLater);
    }

protected:
    void paintGL() override
    {
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(shown.redF(), shown.greenF(), shown.blueF(), 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }

private:
    QColor shown;
};

// Only where the application has its GL share group, as the program's
// start-up makes it (a host without one, or an off-screen platform, starts
// no GL composition here), and where the workspace's corner is of one
// colour, which the child can show as it is.
void startGlComposition(QWidget* workspaceBackground)
{
    // The global share context is null unless the application asked for shared GL contexts before
    // it was created.
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!workspaceBackground || !shared || !shared->isValid())
        return;
    const int side = CompositionStart::side;
    QImage corner(side, side, QImage::Format_RGB32);
    QPainter painter(&corner);
    // The window brush may be a gradient or a texture, which has no single colour to ask for. It
    // is therefore painted into an image of the child's size and the resulting pixels are
    // compared.
    painter.fillRect(corner.rect(), workspaceBackground->palette().brush(QPalette::Window));
    // Painting is finished before the pixels are read, so the image holds the final result and is
    // no longer in use by the painter.
    painter.end();
    const QRgb colour = corner.pixel(0, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (corner.pixel(x, y) != colour)
                return;
    // Owned by the workspace background, and so deleted with it if no frame is ever swapped.
    new CompositionStart(workspaceBackground, QColor(colour));
}

// The first 3D window's GL view is made ahead of the window, hidden, once
// the main window's first frame is on the screen and the events of that
// moment are through: its context and first picture compile the software
// renderer's shaders, which the first window the user opened waited for.
// A window opened before then makes its own view.
class FirstViewPreparation final : public QObject {
public:
    // Works in two stages with one filter: first on the main window's widget, until it is shown,
    // then on its native window, until that is exposed. The main window is the parent, so an
    // unused preparation goes with it.
    FirstViewPreparation(QWidget* mainWindow, QWidget* workspace) : QObject(mainWindow), workspace(workspace)
    {
        mainWindow->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* mainWindow = static_cast<QWidget*>(parent());
        // Expose events go to the QWindow and not to the widget, so the filter has to move over.
        // The native window may not exist earlier; with no handle at this Show, the filter stays
        // and waits for the next one.
        if (watched == mainWindow && event->type() == QEvent::Show && mainWindow->windowHandle() != nullptr) {
            mainWindow->removeEventFilter(this);
            mainWindow->windowHandle()->installEventFilter(this);
        } else if (watched != mainWindow && event->type() == QEvent::Expose &&
                   static_cast<QWindow*>(watched)->isExposed()) {
            // The frame of this exposure is painted as the event is handled.
            watched->removeEventFilter(this);
            // Passing this as the context drops the call if the object is destroyed before the
            // timer fires.
            QTimer::singleShot(0, this, [this] {
                OglClass::prepareFor(workspace);
                deleteLater();
            });
        }
        // The events are only observed; returning true would keep the main window from handling
        // its own show and expose events.
        return false;
    }

private:
    // Becomes null by itself if the workspace is deleted between the exposure and the queued call.
    QPointer<QWidget> workspace;
};

}  // namespace

PyxInterface* mainInterface() { return theMainWindow; }

PyxInterface::PyxInterface(QWidget* parent) : QMainWindow(parent)
{
    theMainWindow = this;
    // The command object owns the options, the open models and the stand-alone items, so calling
    // this function ends all of them without saving.
    closeConfirmed = closeCommandObject;
    setObjectName("PyxInterface");
    resize(900, 800);
    setWindowTitle(QString::fromLatin1(programDisplayName));
    setIconSize(QSize(24, 24));

    workspace_ = new VxWorkSpace(this);
    workspaceBackground_ = workspace_->background();
    setCentralWidget(workspace_);
    startGlComposition(workspaceBackground_);
    new FirstViewPreparation(this, workspaceBackground_);

    clearActionPointers();
    // The actions must exist before the menus and toolbars, which look them up by name.
    // createMenuBar also makes the Task menu entry whose text restoreTask changes, and
    // constructToolbars fills the tasks it reapplies.
    createActions();
    createMenuBar();
    constructToolbars();
    createDocksAndStatus();
    // Has to follow createDocksAndStatus, which makes the status field handed over here.
    registerMainWindow(this, workspace_, workspaceBackground_, statusField_);
    // Frames dragged or resized show their outline on the workspace.
    workspaceOutlineHook = &drawRubberRect;
    setStartingFilters();
    connectActions();
    // The actions that need a 3D window follow the active one.
    setActiveThreeDrawWindowListener(enableModelWindowActions);
    // A 3D window that was already active before the listener was set is applied directly, so the
    // actions start in the matching state. The second argument is false for a single-scan window.
    if (threeDrawClass_c* active = activeThreeDrawWindow())
        enableModelWindowActions(true, !active->isSingleScan());
    placePointByClick = true;
    placePointMenuShowing = false;
    fitOptionsPopup = nullptr;
}

PyxInterface::~PyxInterface()
{
    // Children still signal while the base class takes them down (a dock
    // hiding, an action losing its check); by then this window's slots are gone.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    // If another main window has since taken the pointer over, the hooks and registrations belong
    // to it and must stay.
    if (theMainWindow == this) {
        theMainWindow = nullptr;
        setActiveThreeDrawWindowListener(nullptr);
        removeModelWindowHooks();
        registerMainWindow(nullptr, nullptr, nullptr, nullptr);
        setCurrentTaskEntry(nullptr);
    }
    // The browser's lists go with their rows before the icons they show.
    delete componentsBrowser_;
    componentsBrowser_ = nullptr;
    freeListViewPixmaps();
    freeTrafficLightPixmaps();
}

// Forgets the pointers without deleting anything: the actions and groups are owned by their
// QObject parents. The toolbar map is left alone.
void PyxInterface::clearActionPointers()
{
    actions_.clear();
    groups_.clear();
    separators_.clear();
    topGroups_.clear();
    spacerAction_ = nullptr;
    placePointAction_ = nullptr;
}

// Uses find rather than the index operator, so asking for an unknown name gives null and adds no
// empty entry. The place-point action has no name and cannot be found this way.
QAction* PyxInterface::actionNamed(const QString& name) const
{
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

QActionGroup* PyxInterface::groupNamed(const QString& name) const
{
    auto it = groups_.find(name);
    return it == groups_.end() ? nullptr : it->second;
}

QToolBar* PyxInterface::toolbarNamed(const QString& label) const
{
    auto it = toolbars_.find(label);
    return it == toolbars_.end() ? nullptr : it->second;
}

// Walks the table once with a stack of open groups. For the rows Group A, Action x, ChildAction y,
// EndGroup, x is made as a member of A, y is owned by x, and A is closed, and disabled if its row
// says so.
void PyxInterface::createActions()
{
    QPixmap transparent(6, 24);
    transparent.fill(Qt::transparent);
    spacerAction_ = new QAction(QIcon(transparent), QString(), this);
    spacerAction_->setObjectName("spacerAction");
    spacerAction_->setEnabled(false);

    struct Open {
        QActionGroupExtended* group;
        bool disabled;
    };
    std::vector<Open> stack;
    QAction* lastAction = nullptr;
    for (const ActionRow& row : actionRows) {
        // A QAction constructed with an action group as its parent joins that group by itself, so
        // choosing the parent here is what fills the groups. Outside every group the window is the
        // parent.
        QObject* parent = stack.empty() ? static_cast<QObject*>(this) : stack.back().group;
        const QString name = QString::fromLatin1(row.name);
        switch (row.kind) {
        case RowKind::Group: {
            auto* group = new QActionGroupExtended(parent, row.name, displayText(row.text), row.flags & F_EXCLUSIVE);
            groups_[name] = group;
            if (stack.empty())
                topGroups_.push_back(group);
            group->setVisible(true);
            stack.push_back({group, (row.flags & F_DISABLED) != 0});
            break;
        }
        case RowKind::EndGroup:
            if (!stack.empty()) {
                // Disabling waits until the group closes, when all its members have been made. A
                // group without its EndGroup row would stay enabled, and an EndGroup with nothing
                // open is ignored.
                if (stack.back().disabled)
                    stack.back().group->setGroupEnabled(false);
                stack.pop_back();
            }
            break;
        // Separators share one object name, so they are kept in a list of their own and not in the
        // name map, where each would replace the one before.
        case RowKind::Separator: {
            auto* separator = new QAction(parent);
            separator->setObjectName(separatorActionName);
            separators_.push_back(separator);
            break;
        }
        case RowKind::Action:
        case RowKind::ChildAction: {
            // The owner of a child is an action and not a group, so the child joins no group.
            // Consecutive children share the same owner, because only Action rows update
            // lastAction. A child row must therefore come after an Action row.
            QObject* owner = row.kind == RowKind::ChildAction ? static_cast<QObject*>(lastAction) : parent;
            QAction* action = (row.flags & F_EXT) ? new QActionExtended(owner, row.name, row.flags & F_TOGGLE)
                                                  : new QAction(owner);
            action->setObjectName(name);
            action->setText(displayText(row.text));
            // With an empty tool tip the call is left out, and Qt then derives the tip from the
            // action's text.
            if (*row.toolTip)
                action->setToolTip(displayText(row.toolTip));
            if (*row.accelerator)
                action->setShortcut(QKeySequence(QString::fromLatin1(row.accelerator)));
            // Done before the check mark is set, since an action that is not checkable does not
            // count as checked.
            action->setCheckable(row.flags & F_TOGGLE);
            if (row.flags & F_ON)
                action->setChecked(true);
            const QString groupName = stack.empty() ? QString() : stack.back().group->objectName();
            // Needs the text set above, because the tile shows its first letter. Children get no
            // picture.
            if (row.kind == RowKind::Action && hasPicture(groupName, name))
                action->setIcon(actionIcon(name, action->text()));
            if (row.flags & F_DISABLED)
                action->setEnabled(false);
            // The nameless action is held by its own pointer instead of the map; with several such
            // rows the last one would win.
            if (name.isEmpty())
                placePointAction_ = action;
            else
                actions_[name] = action;
            // Comes after the registration above, because isActionShown accepts an action only
            // when the map holds that same pointer under its name. Children skip the test and stay
            // visible, as they are meant for a popup menu.
            action->setVisible(row.kind == RowKind::ChildAction || isActionShown(action));
            if (row.kind == RowKind::Action)
                lastAction = action;
            break;
        }
        }
    }
    // The lighter pipe-fitting action of the wiring table: the same command,
    // in no group, so it sits in no menu or toolbar of its own.
    auto* lite = new QActionExtended(this, "modelFitObjectPipeActionLite", true);
    lite->setText("Fit Pipe to Cloud");
    lite->setToolTip("Fit pipe to cloud of data points.");
    lite->setEnabled(false);
    // Entered in the map so that actionNamed finds it like an action from the table.
    actions_["modelFitObjectPipeActionLite"] = lite;

    // Edit, Tools and Model start disabled as a whole.
    for (const char* group : {"editActionGroup", "toolsActionGroup", "modelActionGroup"})
        if (auto* g = qobject_cast<QActionGroupExtended*>(groupNamed(group)))
            g->setGroupEnabled(false);
}

// The one test of what may appear. Null, the spacer, separators and the hidden names are refused;
// anything else must be the very object registered under its name. If two actions had the same
// name, only the later one would pass, since it replaced the first in the map.
bool PyxInterface::isActionShown(QObject* object) const
{
    if (!object || object == spacerAction_ || isSeparatorAction(object))
        return false;
    const QString name = object->objectName();
    for (const char* hidden : hiddenObjects)
        if (name == QLatin1String(hidden))
            return false;
    // Compared by pointer because this action's empty name is not in the map, so the lookup below
    // would refuse it.
    if (object == placePointAction_)
        return true;
    if (auto* action = qobject_cast<QAction*>(object))
        return actionNamed(name) == action;
    if (auto* group = qobject_cast<QActionGroup*>(object))
        return groupNamed(name) == group && name != "miscActionGroup";
    return false;
}

// Compares the exact title, including any ampersand, so changing a menu's title without changing
// this list makes the menu disappear.
bool PyxInterface::isMenuShown(QMenu* menu) const
{
    if (!menu)
        return false;
    static const QStringList shown = {"File", "Edit", "View", "Options", "Help"};
    return shown.contains(menu->title());
}

// This and the two toolbar methods below hand isActionShown to the shared fill helpers as their
// filter, so hiding an action is decided in one place.
void PyxInterface::fillMenu(QObject* group, QMenu* menu)
{
    fillMenuFromGroup(group, menu, this, [this](QObject* o) { return isActionShown(o); });
}

void PyxInterface::fillToolbar(QObject* object, QToolBar* bar, bool intoSubGroups)
{
    fillToolbarFromObject(object, bar, intoSubGroups, [this](QObject* o) { return isActionShown(o); });
}

void PyxInterface::fillToolbarWithButtons(QObject* object, QToolBar* bar, bool intoSubGroups)
{
    fillToolbarWithExtendedButtons(object, bar, intoSubGroups, [this](QObject* o) { return isActionShown(o); });
}

void PyxInterface::createMenuBar()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("menubar");
    struct MenuRow {
        const char* title;
        const char* group;
    };
    static constexpr MenuRow menus[] = {{"File", "fileActionGroup"},
                                        {"Edit", "editActionGroup"},
                                        {"View", "viewActionGroup"},
                                        {"Options", "optionsActionGroup"},
                                        {"Test Fu&nctions", "testFuncsActionGroup"},
                                        {"Calibration", "calibFuncsActionGroup"}};
    for (const MenuRow& row : menus) {
        auto* menu = new QMenu(QString::fromLatin1(row.title), this);
        // The test needs a menu object, so each menu is made first and deleted again when refused.
        // "Test Fu&nctions" and "Calibration" are not in the list of shown titles and never reach
        // the bar.
        if (isMenuShown(menu)) {
            fillMenu(groupNamed(row.group), menu);
            bar->addMenu(menu);
        } else {
            delete menu;
        }
    }
    taskMenu_ = new QMenu("Task: Piping", this);
    struct TaskRow {
        const char* text;
        void (PyxInterface::*slot)();
    };
    static constexpr TaskRow taskRows[] = {{"Pipework", &PyxInterface::pipeworkTask},
                                           {"Structure", &PyxInterface::structureTask},
                                           {"Equipment", &PyxInterface::equipmentTask},
                                           {"Miscellaneous", &PyxInterface::miscellaneousTask},
                                           {nullptr, nullptr},
                                           {"Registration", &PyxInterface::registrationTask}};
    for (const TaskRow& row : taskRows) {
        // A row with a null text stands for a separator; its null slot is skipped before the
        // connect below.
        if (!row.text) {
            taskMenu_->addSeparator();
            continue;
        }
        QAction* entry = taskMenu_->addAction(QString::fromLatin1(row.text));
        connect(entry, &QAction::triggered, this, row.slot);
    }
    // The bar's entry is kept, and not just the menu, because restoreTask writes the current
    // task's name into it.
    taskMenuItem_ = bar->addMenu(taskMenu_);
    // Help is made apart from the menu table above so that it comes after the Task menu.
    auto* help = new QMenu("Help", this);
    fillMenu(groupNamed("helpActionGroup"), help);
    bar->addSeparator();
    bar->addMenu(help);
}

// The label serves as title, object name and map key at once, so it must be unique: a second
// toolbar with the same label would replace the first in the map.
QToolBar* PyxInterface::newToolbar(const QString& label, Qt::ToolBarArea area)
{
    auto* bar = new QToolBar(label, this);
    bar->setObjectName(label);
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));
    addToolBar(area, bar);
    toolbars_[label] = bar;
    // Only the right-hand bars take part in the wrapping, so only they are listed and watched for
    // being shown or hidden.
    if (area == Qt::RightToolBarArea) {
        rightToolbars_.push_back(bar);
        bar->installEventFilter(this);
    }
    return bar;
}

// Merges a burst of requests into one pass. If a task change hides three bars and shows two, five
// events arrive but only the first starts the timer, and the wrap runs once control is back in the
// event loop.
void PyxInterface::scheduleRightToolbarWrap()
{
    if (rightWrapPending_)
        return;
    rightWrapPending_ = true;
    QTimer::singleShot(0, this, &PyxInterface::wrapRightToolbars);
}

// Fills columns greedily in the order the bars were made. With 600 pixels available and bars of
// 250, 200 and 250, the first two use 450; the third would reach 700, so a break goes before it
// and the count restarts at 250.
void PyxInterface::wrapRightToolbars()
{
    // Cleared before the work, so that a show or hide event raised from here on can ask for
    // another pass.
    rightWrapPending_ = false;
    // The side's height: below the menu bar and the top toolbars, above the
    // status bar.
    int top = menuBar()->isVisibleTo(this) ? menuBar()->geometry().bottom() + 1 : 0;
    // QRect's bottom() is the last row inside the rectangle, hence the + 1. A menu bar on rows 0
    // to 21 gives 22, and a toolbar on rows 22 to 57 moves the top to 58.
    for (const auto& [label, bar] : toolbars_)
        if (toolBarArea(bar) == Qt::TopToolBarArea && bar->isVisibleTo(this))
            top = std::max(top, bar->geometry().bottom() + 1);
    const int bottom = statusBar()->isVisibleTo(this) ? statusBar()->geometry().top() : height();
    const int available = bottom - top;
    // Every old break goes first, those of hidden bars included, so the columns are worked out
    // afresh and no break is left from an earlier height.
    for (QToolBar* bar : rightToolbars_)
        removeToolBarBreak(bar);
    int used = 0;
    for (QToolBar* bar : rightToolbars_) {
        // isVisibleTo tells whether the bar would show along with the window, so the result also
        // holds before the window itself is on the screen.
        if (!bar->isVisibleTo(this))
            continue;
        const int needed = bar->sizeHint().height();
        // The test for used > 0 keeps a bar that is taller than the whole side from getting a
        // break at the head of an empty column.
        if (used > 0 && used + needed > available) {
            insertToolBarBreak(bar);
            used = 0;
        }
        used += needed;
    }
}

void PyxInterface::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    scheduleRightToolbarWrap();
}

bool PyxInterface::eventFilter(QObject* watched, QEvent* event)
{
    // Showing or hiding a bar changes the height its column needs. The event itself still goes on
    // to the base class.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        scheduleRightToolbarWrap();
    return QMainWindow::eventFilter(watched, event);
}

void PyxInterface::constructToolbars()
{
    QToolBar* main = newToolbar("Main Operations", Qt::TopToolBarArea);
    fillToolbar(groupNamed("fileNewActionGroup"), main, false);
    fillToolbar(actionNamed("fileOpenModelAction"), main, false);
    fillToolbar(actionNamed("fileSaveModelAction"), main, false);
    // The button is asked for only after the New group has been put into the toolbar. The smaller
    // side of its size hint, 38 for a hint of 39 by 38, later limits the width of the place-point
    // button.
    if (auto* extended = qobject_cast<QActionExtended*>(actionNamed("fileNewModelAction")))
        if (QWidget* button = extended->getToolButton()) {
            const QSize size = button->sizeHint();
            buttonSize_ = std::min(size.width(), size.height());
            if (mainWindowDebug)
                runLog << "PyxInterface::constructToolbars ==> buttonSize = " << size.width() << "width by "
                       << size.height() << " height; MINIMUM = " << buttonSize_ << std::endl;
        }
    main->addAction(spacerAction_);
    for (const char* name : {"editUndoAction", "editDeleteObjectAction", "editRedoAction"})
        fillToolbar(actionNamed(name), main, false);
    main->addAction(spacerAction_);
    fillToolbar(groupNamed("toolsFlyingActionGroup"), main, false);
    main->addAction(spacerAction_);
    fillToolbar(groupNamed("toolsCaptureCloudActionGroup"), main, false);
    main->addAction(spacerAction_);
    for (const char* name : {"toolsShowObjectPropertiesAction", "toolsShowPositionalInfoAction",
                             "toolsMeasure1Action", "toolsMeasure4Action", "toolsMeasure5Action",
                             "toolsMeasure2Action", "toolsMeasure3Action", "viewModellingControlAction",
                             "toolsShowObjectManipulationAction", "resetUStationLinkAction"})
        fillToolbar(actionNamed(name), main, false);
    // Starts disabled, and enableLinkReset and disableLinkReset switch it afterwards. The pointer
    // is used without a test, so the action table has to keep this name.
    actionNamed("resetUStationLinkAction")->setEnabled(false);

    // The order of these calls is also the order in which wrapRightToolbars stacks the bars, so
    // changing it changes which bars share a column.
    QToolBar* data = newToolbar("Data Points Functions", Qt::RightToolBarArea);
    QToolBar* misc = newToolbar("Misc Functions", Qt::RightToolBarArea);
    QToolBar* equipment = newToolbar("Equipment Operations", Qt::RightToolBarArea);
    QToolBar* structure = newToolbar("Structure Operations", Qt::RightToolBarArea);
    QToolBar* pipework = newToolbar("Pipework Operations", Qt::RightToolBarArea);
    QToolBar* common = newToolbar("Common Operations", Qt::RightToolBarArea);
    QToolBar* plane = newToolbar("Plane Operations", Qt::RightToolBarArea);
    fillToolbar(groupNamed("toolsDataPointsActionGroup"), data, true);
    fillToolbar(groupNamed("toolsMiscActionGroup"), misc, false);
    fillToolbarWithButtons(groupNamed("modelFitObjectActionGroup"), equipment, false);
    fillToolbar(groupNamed("modelFitStandardActionGroup"), equipment, false);
    fillToolbar(actionNamed("toolsMeasure7Action"), structure, false);
    fillToolbar(groupNamed("modelStructuralActionGroup"), structure, false);
    fillToolbar(actionNamed("toolsMeasure6Action"), pipework, false);
    fillToolbarWithButtons(groupNamed("model2PipeActionGroup"), pipework, false);
    fillToolbarWithButtons(groupNamed("modelPlaneActionGroup"), plane, false);

    placePointMenu_ = new QMenu(this);
    for (const char* name : {"modelPointPlaceManually1Action", "modelPointPlaceManually2Action"})
        if (QAction* variant = actionNamed(name))
            placePointMenu_->addAction(variant);
    // The place-point button is made by hand because it opens a menu of its two variants instead
    // of acting like an ordinary toolbar button.
    if (placePointAction_ && isActionShown(placePointAction_)) {
        placePointButton_ = new QToolButtonExtended(misc, placePointAction_);
        if (auto* extended = qobject_cast<QActionExtended*>(placePointAction_))
            extended->addedTo(placePointButton_, misc);
        placePointButton_->passPressToBase = true;
        placePointButton_->setMenu(placePointMenu_);
        placePointButton_->setPopupMode(QToolButton::InstantPopup);
        // Never narrower than the 24 pixel icon: a button size of 38 gives 38, while a smaller or
        // unset one gives 24.
        placePointButton_->setMaximumWidth(std::max(buttonSize_, 24));
        placePointButton_->setEnabled(placePointAction_->isEnabled());
    }
    misc->addSeparator();
    fillToolbarWithButtons(actionNamed("modelPointPlaceIntersectionAction"), misc, false);
    fillToolbarWithButtons(groupNamed("modelSectionActionGroup"), common, false);

    // Both bars are made even though their groups are hidden, because restoreTask looks them up by
    // label and sets their visibility.
    fillToolbar(groupNamed("testFuncsActionGroup"), newToolbar("Test Functions", Qt::RightToolBarArea), false);
    fillToolbar(groupNamed("calibFuncsActionGroup"), newToolbar("Calibration Functions", Qt::RightToolBarArea),
                false);

    // A toolbar may serve several tasks: the common one appears in three, and Miscellaneous and
    // Registration use the same pair. The main, test and calibration bars belong to no task.
    tasks_.addTask("Pipework", {pipework, common});
    tasks_.addTask("Structure", {structure, common, plane});
    tasks_.addTask("Equipment", {equipment, common, plane});
    tasks_.addTask("Miscellaneous", {data, misc});
    tasks_.addTask("Registration", {data, misc});
}

void PyxInterface::createDocksAndStatus()
{
    logDock_ = new QDockWidget("Log Window", this);
    logDock_->setObjectName("Log Window");
    logDock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                          QDockWidget::DockWidgetClosable);
    logText_ = new MeasurementLogText(logDock_);
    registerMeasurementLog(logText_, logDock_);
    auto* copyKey = new QShortcut(QKeySequence("Ctrl+C"), this);
    // The slot is looked up by its name at run time, so renaming copyText would still compile but
    // the key would then do nothing. With the log as context, the connection ends when the log is
    // deleted.
    connect(copyKey, &QShortcut::activated, logText_, [this] { QMetaObject::invokeMethod(logText_, "copyText", Q_ARG(int, 0)); });
    // The text editor's own minimum (room for both scroll bars) would keep the
    // dock taller than the 80 pixels it starts with.
    logText_->setMinimumHeight(20);
    logDock_->setWidget(logText_);
    addDockWidget(Qt::BottomDockWidgetArea, logDock_);
    logDock_->resize(600, 80);

    statusBar()->setAutoFillBackground(true);
    setWidgetPalette(statusBar(), colourByName("grey75"));
    statusField_ = new QTextEdit(statusBar());
    statusField_->setObjectName("twoLinedTextField");
    statusField_->setAcceptRichText(true);
    // Without an options object the field keeps its default font size.
    if (GlobalVariables* options = currentOptions())
        setRichTextFontSize(statusField_, options->StatusAreaFontSize);
    setWidgetPalette(statusField_, colourByName("grey75"));
    setWidgetPalette(logText_, colourByName("grey75"));
    statusField_->setReadOnly(true);
    // The minimum and maximum heights are both 45, which fixes the height, while the width may
    // grow from 100 pixels. The stretch of 1 below lets the field take the spare width of the
    // status bar.
    statusField_->setMinimumSize(100, 45);
    statusField_->setMaximumSize(32767, 45);
    statusBar()->addPermanentWidget(statusField_, 1);

    // The browser's rows of targets ask which task is current.
    setCurrentTaskEntry(::getCurrentTask);
    // The pictures are made before the browser whose rows show them; the destructor releases them
    // in the opposite order.
    createTrafficLightPixmaps();
    componentsBrowser_ = createComponentsBrowser(this);
    addDockWidget(Qt::LeftDockWidgetArea, componentsBrowser_);
}

// Puts both docks back in their areas and sets the menu check marks and the shown flags together
// with them, so the three agree: the browser visible and checked, the log hidden and unchecked.
void PyxInterface::placeDocksAtStart()
{
    actionNamed("viewComponentsBrowserAction")->setChecked(true);
    addDockWidget(Qt::LeftDockWidgetArea, componentsBrowser_);
    componentsBrowser_->show();
    componentsBrowserShown = true;
    // A fixed extent: the browser keeps its width however the window is resized.
    componentsBrowser_->setFixedWidth(220);
    addDockWidget(Qt::BottomDockWidgetArea, logDock_);
    logDock_->hide();
    logDock_->resize(600, 80);
    actionNamed("viewMeasurementLogTextWindowAction")->setChecked(false);
    logDockShown = false;
    logDockAtBottom = false;
}

void PyxInterface::restoreTask()
{
    const std::string task = tasks_.reapplySavedTask();
    static const QStringList known = {"Pipework", "Structure", "Equipment", "Miscellaneous", "Registration"};
    const QString name = QString::fromStdString(task);
    // An unknown or empty task name leaves the menu entry's text and the scan file actions as they
    // were. Of the known tasks, Registration alone turns the scan file actions on.
    if (known.contains(name)) {
        taskMenuItem_->setText("Task: " + name);
        enableScanFileActions(task == "Registration");
    }
    // These two bars belong to no task, so their visibility is set here from the same filter as
    // the menus. Both groups are in hiddenObjects, so both bars are hidden.
    toolbarNamed("Test Functions")->setVisible(isActionShown(groupNamed("testFuncsActionGroup")));
    toolbarNamed("Calibration Functions")->setVisible(isActionShown(groupNamed("calibFuncsActionGroup")));
}

// Like its counterpart below, does nothing when the action is not in the map, so it may be called
// before the actions are made.
void PyxInterface::enableLinkReset()
{
    if (QAction* reset = actionNamed("resetUStationLinkAction"))
        reset->setEnabled(true);
}

void PyxInterface::disableLinkReset()
{
    if (QAction* reset = actionNamed("resetUStationLinkAction"))
        reset->setEnabled(false);
}
