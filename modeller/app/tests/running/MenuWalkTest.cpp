// Every menu entry and tool button of the running program's main window,
// with each kind of window active in turn: no window, a model window, a 2D
// scan window, a scan's bubble view and a plan. Each enabled entry is
// triggered as the user would (an extended tool button is pressed), and
// whatever it opens is answered as a user who declines: message boxes with
// No or Cancel, file dialogs with Cancel, other dialogs and popups closed,
// picks ended with Escape. An entry passes when it did something a user can
// see: it asked or told something, showed or closed a window, changed the
// status line, the log, another entry's state, the model or a file, or
// started a pick. An entry that reaches a seam the program does not fill
// fails unless that seam is still on the program's list of unbuilt ones.

#include "ScanModelProgram.h"

#include "Containers.h"
#include "ProgramSeams.h"
#include "PyxCommandObject.h"

#include <BackingFrame.h>
#include <ExtendedActions.h>
#include <InputFilters.h>
#include <MeasurementLogText.h>
#include <SplashScreen.h>
#include <modeller/bubble/BubbleViewer.h>
#include <modeller/pipework/PipeObject.h>
#include <modeller/plans/DXFSingle.h>
#include <modeller/view2d/TwoDrawClass.h>
#include <modeller/view3d/ViewInteraction.h>
#include <modeller/model/ImageNode.h>
#include <modeller/shell/ListEntityHooks.h>
#include <modeller/shell/ProcessFlags.h>

#include "scan/images/XYZim.h"
#include "scan/tests/PointGridFixtures.h"
#include "scan/tests/ScanImageFixtures.h"

#include <QDialog>
#include <QDirIterator>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace running;

enum class Kind {
    None,
    Model,
    ScanWindow2D,
    BubbleView,
    Plan
};

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::None: return "no window";
    case Kind::Model: return "model window";
    case Kind::ScanWindow2D: return "2D scan window";
    case Kind::BubbleView: return "bubble view";
    case Kind::Plan: return "plan view";
    }
    return "?";
}

// One thing a user can press: a menu entry, a toolbar action or an
// extended tool button.
struct Entry {
    QString where;  // "File > Open > Model ..." or "[Pipework Operations] Patch Pipe"
    QAction* action = nullptr;
    QToolButtonExtended* button = nullptr;
    QToolBar* bar = nullptr;                // null: a menu entry, reachable in every task
    QToolButtonExtended* menuOf = nullptr;  // the button whose menu holds the entry
};

QString plain(QString text)
{
    text.remove('&');
    return text;
}

void menuEntries(QMenu* menu, const QString& path, std::vector<Entry>& into)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const QString where = path + " > " + plain(action->text());
        if (action->menu() != nullptr)
            menuEntries(action->menu(), where, into);
        else
            into.push_back({where, action, nullptr, nullptr});
    }
}

// The task menu's entries drive the walk; every other entry is walked.
std::vector<Entry> collectEntries(PyxInterface* window)
{
    std::vector<Entry> entries;
    for (QAction* top : window->menuBar()->actions())
        if (top->menu() != nullptr && top->menu() != window->taskMenu())
            menuEntries(top->menu(), plain(top->menu()->title()), entries);
    std::set<QAction*> inMenus;
    for (const Entry& e : entries)
        inMenus.insert(e.action);
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        const QString label = "[" + bar->windowTitle() + "] ";
        for (QAction* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            if (auto* button = qobject_cast<QToolButtonExtended*>(bar->widgetForAction(action))) {
                entries.push_back({label + plain(button->text()), button->action(), button, bar});
                if (button->menu() != nullptr)
                    for (QAction* variant : button->menu()->actions())
                        if (!variant->isSeparator())
                            entries.push_back({label + plain(button->text()) + " > " + plain(variant->text()),
                                               variant, nullptr, bar, button});
                continue;
            }
            if (inMenus.count(action) != 0 || action->objectName() == "spacerAction")
                continue;
            entries.push_back({label + plain(action->text()), action, nullptr, bar});
        }
    }
    return entries;
}

bool reachable(const Entry& e)
{
    if (e.bar != nullptr && !e.bar->isVisible())
        return false;
    if (!e.action->isVisible() || !e.action->isEnabled())
        return false;
    // A button the bar has no room for is in the bar's extension menu.
    for (QToolButtonExtended* button : {e.button, e.menuOf})
        if (button != nullptr && !button->isEnabled())
            return false;
    return true;
}

// What a user can see of the program, before and after an entry.
struct Snapshot {
    std::size_t messages = 0;
    int dialogs = 0;
    QString status, log, task;
    std::set<QWidget*> windows, frames;
    std::vector<std::pair<QWidget*, QString>> frameLook;  // front last, with the title's look
    std::map<QAction*, int> actions;
    std::map<QWidget*, bool> bars;
    void* active3D = nullptr;
    int mouseMode = 0, centrePick = 0;  // the 3D windows' mode for the next click
    int objects = 0, models = 0, items = 0;
    std::map<QString, std::pair<qint64, qint64>> files;
    std::vector<QString> rows;  // the browsers' rows: text, check, reference, icon
    QByteArray picture;         // what the watched view shows
    std::map<QWidget*, int> cursors;
};

PyxCommandObject* commands() { return dynamic_cast<PyxCommandObject*>(pyxFnc); }

// The view whose picture the walk compares, while it walks that view's menu.
QPointer<QWidget> watchedView;

int modelObjects()
{
    int n = 0;
    for (threeDrawClass_c* w : allThreeDrawWindows())
        n += objectsBelow(w->getRootNode());
    return n;
}

void listFiles(const QString& folder, std::map<QString, std::pair<qint64, qint64>>& into)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.fileName().startsWith("PyxRun"))
            continue;  // the run logs are the program's, not the user's
        into[info.filePath()] = {info.size(), info.lastModified().toMSecsSinceEpoch()};
    }
}

Snapshot snapshot(PyxInterface* window, const QString& home, const QString& temp, QAction* own)
{
    Snapshot s;
    s.messages = messages.size();
    s.dialogs = dialogsAsked;
    if (QTextEdit* field = window->getStatusTextField())
        s.status = field->toPlainText();
    if (MeasurementLogText* log = window->getMeasurementLogText())
        s.log = log->toPlainText();
    s.task = window->taskMenuItem()->text();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != window && qobject_cast<QMenu*>(w) == nullptr)
            s.windows.insert(w);
    for (GenericListView* list : window->findChildren<GenericListView*>())
        for (QTreeWidgetItemIterator it(list); *it; ++it) {
            auto* row = dynamic_cast<EntityListViewItem*>(*it);
            const bool reference = row != nullptr && row->entity != nullptr && listEntityHooks().isActiveViewpoint &&
                                   row->kind >= 121 && row->kind <= 125 && listEntityHooks().isActiveViewpoint(row->entity);
            s.rows.push_back((*it)->text(0) + ((*it)->checkState(0) == Qt::Checked ? "+" : "-") +
                             (reference ? "*" : "") + QString::number((*it)->icon(0).cacheKey()));
        }
    for (QWidget* w : QApplication::allWidgets())
        if (w->isVisible() && w->testAttribute(Qt::WA_SetCursor))
            s.cursors[w] = int(w->cursor().shape());
    for (BackingFrame* frame : window->findChildren<BackingFrame*>())
        if (frame->isVisible())
            s.frames.insert(frame);
    // The frames in their stacking order (children run back to front).
    for (QWidget* w : QApplication::allWidgets())
        if (auto* frame = qobject_cast<BackingFrame*>(w);
            frame != nullptr && frame->isVisible() && frame->parentWidget() != nullptr) {
            const QObjectList& siblings = frame->parentWidget()->children();
            const QWidget* title = frame->titleLabel();
            s.frameLook.emplace_back(frame, QString::number(siblings.indexOf(frame)) + " " +
                                                (title != nullptr ? title->palette().color(QPalette::Window).name() +
                                                                        title->styleSheet()
                                                                  : QString()));
        }
    std::sort(s.frameLook.begin(), s.frameLook.end());
    for (QAction* a : window->findChildren<QAction*>()) {
        int state = (a->isEnabled() ? 1 : 0) | (a->isVisible() ? 4 : 0);
        if (a != own)
            state |= a->isChecked() ? 2 : 0;
        s.actions[a] = state;
    }
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        s.bars[bar] = bar->isVisible();
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        s.bars[dock] = dock->isVisible();
    s.active3D = activeThreeDrawWindow();
    s.mouseMode = ViewMouseMode;
    if (threeDrawClass_c* active = activeThreeDrawWindow(); active != nullptr && active->getOglClass() != nullptr)
        s.centrePick = active->getOglClass()->isCentrePickPending();
    s.objects = modelObjects();
    if (PyxCommandObject* c = commands()) {
        s.models = c->models.count;
        s.items = c->standalone.count;
    }
    listFiles(home, s.files);
    listFiles(temp, s.files);
    auto* bubble = qobject_cast<PlastorBubbleView*>(watchedView.data());
    if (bubble != nullptr && bubble->isVisible() && !bubble->isFlatView()) {
        // The perspective picture is redrawn from columns filled as they are
        // asked for and never comes to rest: what it shows is its state.
        auto* node = static_cast<ImageNode*>(bubble->getScanNode());
        BubbleViewer* viewer = node != nullptr ? node->getBubbleViewer() : nullptr;
        const QString state =
            QString::asprintf("%d %d %g %d %d %d %d %d %d %d %d %d %d %d", bubble->getViewMode(), bubble->getRotation(),
                              bubble->getZoom(), bubble->getCentreColumn(), bubble->getCentreRow(),
                              bubble->contrastPreset, int(bubble->isModelOverlayOn()),
                              int(bubble->areAnnotationsShown()), int(bubble->areTargetsShown()),
                              int(bubble->isPickEnabled()), int(bubble->isBoxSelecting()), int(bubble->isTargetMode()),
                              viewer != nullptr ? int(viewer->getBoxes().size()) : -1,
                              viewer != nullptr ? int(viewer->getChildViewers().size()) : -1);
        s.picture = state.toUtf8();
    } else if (watchedView && watchedView->isVisible()) {
        const QImage shown = watchedView->grab().toImage();
        s.picture = QByteArray(reinterpret_cast<const char*>(shown.constBits()), shown.sizeInBytes());
    }
    return s;
}

std::string changes(const Snapshot& a, const Snapshot& b)
{
    std::string seen;
    auto note = [&](const char* what, bool changed) {
        if (changed)
            seen += std::string(seen.empty() ? "" : ", ") + what;
    };
    note("message", a.messages != b.messages);
    note("file dialog", a.dialogs != b.dialogs);
    note("status", a.status != b.status);
    note("log", a.log != b.log);
    note("task", a.task != b.task);
    note("window", a.windows != b.windows);
    note("frame", a.frames != b.frames);
    note("frame raised or activated", a.frames == b.frames && a.frameLook != b.frameLook);
    note("entries", a.actions != b.actions);
    note("bars", a.bars != b.bars);
    note("active window", a.active3D != b.active3D);
    note("mouse mode", a.mouseMode != b.mouseMode || a.centrePick != b.centrePick);
    note("model", a.objects != b.objects || a.models != b.models || a.items != b.items);
    note("file", a.files != b.files);
    note("rows", a.rows != b.rows);
    note("cursor", a.cursors != b.cursors);
    note("picture", a.picture != b.picture);
    return seen;
}

// What the user met while an entry ran and how it was answered.
struct Met {
    std::string what;
    void add(const std::string& thing)
    {
        if (what.find(thing) == std::string::npos)
            what += (what.empty() ? "" : ", ") + thing;
    }
};

// Answers, once, whatever waits for the user: a popup, a modal window, the
// about screen, a 3D window's pick; after a while without any, an Escape to
// the focus (a pick of a 2D window or bubble view).
class Answerer {
public:
    explicit Answerer(PyxInterface* window) : window_(window)
    {
        timer_.setInterval(25);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start(Met* met)
    {
        met_ = met;
        idle_ = 0;
        shownBefore_.clear();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shownBefore_.insert(w);
        timer_.start();
    }
    // Where the user presses Escape to end a pick of a 2D window or bubble view.
    QPointer<QWidget> pickView;
    void stop() { timer_.stop(); }
    void tick()
    {
        if (std::getenv("MENU_WALK_TRACE") && ++ticks_ % 40 == 0)
            std::printf("  still waiting: pick loops %d, met %s\n", pickLoopDepth(), met_->what.c_str());
        if (QWidget* popup = QApplication::activePopupWidget()) {
            met_->add(std::string("popup ") + popup->metaObject()->className());
            popup->close();
            return;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            met_->add(std::string("dialog ") + modal->metaObject()->className() + " \"" +
                      modal->windowTitle().toStdString() + "\"");
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            return;
        }
        if (WZSplashScreen* about = window_->aboutScreen()) {
            met_->add("about screen");
            about->clicked = true;
            about->close();
            return;
        }
        for (threeDrawClass_c* w : allThreeDrawWindows())
            if (w->isWaitingForPick() && w->getOglClass() != nullptr) {
                met_->add("pick");
                QTest::keyClick(w->getOglClass(), Qt::Key_Escape);
                return;
            }
        // A dialog that waits for its closing without being modal.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w);
                dialog != nullptr && dialog->isVisible() && shownBefore_.count(w) == 0) {
                met_->add(std::string("dialog ") + w->metaObject()->className() + " \"" +
                          w->windowTitle().toStdString() + "\"");
                dialog->reject();
                return;
            }
        if (pickLoopDepth() > 0) {
            if (++pickTicks_ % 4 != 0)
                return;
            met_->add("pick");
            QWidget* to = pickView ? pickView.data() : QApplication::focusWidget();
            QTest::keyClick(to != nullptr ? to : window_, Qt::Key_Escape);
            return;
        }
        if (++idle_ % 80 == 0)
            if (QWidget* focus = QApplication::focusWidget()) {
                met_->add("escape");
                QTest::keyClick(focus, Qt::Key_Escape);
            }
    }

private:
    PyxInterface* window_;
    QTimer timer_;
    Met* met_ = nullptr;
    int idle_ = 0;
    std::set<QWidget*> shownBefore_;
    int ticks_ = 0, pickTicks_ = 0;
};

// Ends the process with the entry's name when an entry never returns.
class HangGuard {
public:
    HangGuard()
        : thread_([this] {
              while (!done_) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
                  std::lock_guard<std::mutex> lock(guard_);
                  if (!current_.empty() && std::chrono::steady_clock::now() - since_ > std::chrono::seconds(60)) {
                      std::fprintf(stderr, "The entry never returned: %s\n", current_.c_str());
                      std::fflush(stderr);
                      std::_Exit(3);
                  }
              }
          })
    {
    }
    ~HangGuard()
    {
        done_ = true;
        thread_.join();
    }
    void enter(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(guard_);
        current_ = entry;
        since_ = std::chrono::steady_clock::now();
    }
    void leave() { enter({}); }

private:
    std::mutex guard_;
    std::string current_;
    std::chrono::steady_clock::time_point since_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The seams an entry reached that the program does not fill: the new
// "Not installed" lines of the run log.
std::vector<std::string> unsetSeamsIn(const std::string& logPart)
{
    static const std::string mark = "Not installed in this program: ";
    std::vector<std::string> names;
    for (std::size_t at = logPart.find(mark); at != std::string::npos; at = logPart.find(mark, at + 1)) {
        const std::size_t from = at + mark.size();
        names.push_back(logPart.substr(from, logPart.find(" (", from) - from));
    }
    return names;
}

bool stillUnbuilt(const std::string& seam)
{
    for (const auto& [name, reason] : unfilledProgramSeams())
        if (name == seam)
            return true;
    return false;
}

// A user who declines: No to a question, Ignore or OK where there is no
// No, never Abort.
int decline(const std::string&, int kind)
{
    switch (kind) {
    case 2:
    case 3:
    case 5:
    case 8: return 0;
    case 9: return 2;
    default: return 1;
    }
}

void writePipeModel(const std::string& path)
{
    threeDrawMulti_c model;
    auto* viewpoint = new RotVkNode(&model, model.getRootNode(), "ViewNode");
    viewpoint->setName("Station 1");
    viewpoint->getObjectList().addTail(new PipeObject(Vector(-1, 0, 0), Vector(1, 0, 0), 0.3, viewpoint, "Pipe_1", nullptr));
    ASSERT_TRUE(model.saveModelFile(path));
}

// A plan of two lines on layer 0.
void writePlan(const std::string& path)
{
    std::ofstream(path) << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n62\n7\n6\nCONTINUOUS\n"
                           "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                           "0\nLINE\n8\n0\n62\n1\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n"
                           "0\nLINE\n8\n0\n62\n1\n10\n10\n20\n0\n30\n0\n11\n10\n21\n8\n31\n0\n"
                           "0\nENDSEC\n0\nEOF\n";
}

class MenuWalk : public RunningProgram {
protected:
    void walk(Kind kind);
    Kind kind_ = Kind::None;
    // Opens the window of the kind through the program's own File entries;
    // answers the frame whose title a click activates it by (null: none).
    QWidget* openWindowOfKind(PyxInterface* window)
    {
        ContainerS* item = nullptr;
        auto openThrough = [&](const char* entry, const std::string& path) {
            // Scans are opened in the Registration task, where File > Open > Scan is enabled.
            window->registrationTask();
            dialogAnswer = {QString::fromStdString(path)};
            action(window, entry)->trigger();
            dialogAnswer.clear();
            waitFor([&] { return commands()->standalone.count > 0; });
            item = commands()->standalone.count > 0 ? commands()->standalone.tail->element : nullptr;
        };
        switch (kind_) {
        case Kind::None: return nullptr;
        case Kind::Model: {
            const std::string path = file("walk.sat");
            writePipeModel(path);
            model_ = openModel(window, path);
            return model_ != nullptr ? model_->getOglClass() : nullptr;
        }
        case Kind::ScanWindow2D: {
            XYZim grid;
            fillGrid(grid, 40, 30);
            const std::string path = file("walk.XYZim");
            EXPECT_EQ(grid.writeXYZimFile(path), ScanWriteOk);
            openThrough("fileOpenScanAction", path);
            if (item == nullptr || item->imageWindow == nullptr)
                return nullptr;
            waitFor([&] { return item->imageWindow->getFrame()->isVisible(); });
            pickView_ = item->imageWindow->drawingArea;
            return item->imageWindow->getFrame()->titleLabel();
        }
        case Kind::BubbleView: {
            WZCImage scan;
            makeScan(scan, 90, 45);
            const std::string path = file("walk.wzc");
            EXPECT_EQ(scan.saveScanFile(path, 0, 0), ScanWritten);
            openThrough("fileOpenScanAction", path);
            if (item == nullptr || item->scanViewer == nullptr || item->scanViewer->getFrame() == nullptr)
                return nullptr;
            waitFor([&] { return item->scanViewer->getFrame()->isVisible(); });
            pickView_ = item->scanViewer->getActiveView();
            return item->scanViewer->getFrame()->titleLabel();
        }
        case Kind::Plan: {
            const std::string path = file("walk.dxf");
            writePlan(path);
            openThrough("fileOpenPlanAction", path);
            if (item == nullptr || item->planSingle == nullptr || item->planSingle->getFrame() == nullptr)
                return nullptr;
            return item->planSingle->getFrame()->titleLabel();
        }
        }
        return nullptr;
    }

    // The window of the kind made active again, as a click on it does.
    void activate(QWidget* title)
    {
        if (model_ != nullptr) {
            model_->activateThreeDrawClass();
        } else if (title != nullptr && title->isVisible()) {
            QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
        }
        QCoreApplication::processEvents();
    }

    // Presses the entry; true once it has returned.
    void press(const Entry& e)
    {
        if (e.button != nullptr && e.button->isVisible())
            QTest::mouseClick(e.button, Qt::LeftButton, {}, e.button->rect().center());
        else if (e.button != nullptr)
            emit e.action->triggered(e.action->isChecked());  // as the button's press does
        else
            e.action->trigger();
    }

    threeDrawClass_c* model_ = nullptr;
    QWidget* pickView_ = nullptr;
};

void MenuWalk::walk(Kind kind)
{
    kind_ = kind;
    struct Result {
        int walked = 0, disabled = 0;
        std::vector<std::string> faults;
        std::vector<std::string> allowed;
    } result;
    run([&](PyxInterface* window) {
        QWidget* title = openWindowOfKind(window);
        if (kind_ != Kind::None) {
            ASSERT_NE(title, nullptr) << "the " << kindName(kind_) << " did not come up"
                                      << (messages.empty() ? std::string() : ": " + messages.back());
        }
        QTest::qWait(200);
        messageAnswerer = decline;
        const QString home = this->home.path(), temp = this->temp.path();
        std::vector<Entry> entries = collectEntries(window);
        // A new model window would take the place of the window walked: last.
        std::stable_partition(entries.begin(), entries.end(),
                              [](const Entry& e) { return e.action->objectName() != "fileNewModelAction"; });
        std::set<const Entry*> done;
        Answerer answerer(window);
        answerer.pickView = pickView_;
        HangGuard hang;
        const char* tasks[] = {"Pipework", "Structure", "Equipment", "Miscellaneous", "Registration"};
        for (const char* task : tasks) {
            for (QAction* choice : window->taskMenu()->actions())
                if (choice->text() == QLatin1String(task))
                    choice->trigger();
            EXPECT_EQ(window->taskMenuItem()->text().toStdString(), std::string("Task: ") + task);
            for (const Entry& e : entries) {
                if (done.count(&e) != 0)
                    continue;
                activate(title);
                if (!reachable(e))
                    continue;
                done.insert(&e);
                ++result.walked;
                const std::string where = e.where.toStdString() + " (" + task + ")";
                // Each unset seam is told again for each entry.
                startUnsetSeamNotes(unsetSeamSinks().log, unsetSeamSinks().message);
                const std::size_t logBefore = runLogText().size();
                const bool checkedBefore = e.action->isChecked();
                const Snapshot before = snapshot(window, home, temp, e.action);
                Met met;
                hang.enter(where);
                answerer.start(&met);
                press(e);
                QTest::qWait(150);
                answerer.stop();
                hang.leave();
                const Snapshot after = snapshot(window, home, temp, e.action);
                const std::string seen = changes(before, after);
                bool allowed = false;
                for (const std::string& seam : unsetSeamsIn(runLogText().substr(logBefore))) {
                    if (stillUnbuilt(seam)) {
                        allowed = true;
                        if (seen.empty() && met.what.empty())
                            result.allowed.push_back(where + ": " + seam);
                    } else {
                        result.faults.push_back(where + ": reaches " + seam + ", which nothing installs");
                    }
                }
                if (std::getenv("MENU_WALK_TRACE"))
                    std::printf("%s: %s | %s\n", where.c_str(), seen.c_str(), met.what.c_str());
                if (seen.empty() && met.what.empty() && !allowed)
                    result.faults.push_back(where + ": does nothing");
                // What the entry left open goes before the next one.
                for (QWidget* w : after.windows)
                    if (before.windows.count(w) == 0 && w->isVisible())
                        w->close();
                if (e.button == nullptr && e.action->isCheckable() && e.action->isChecked() != checkedBefore &&
                    e.action->isEnabled()) {
                    answerer.start(&met);
                    e.action->trigger();
                    QTest::qWait(50);
                    answerer.stop();
                }
            }
        }
        for (const Entry& e : entries)
            if (done.count(&e) == 0) {
                ++result.disabled;
                if (std::getenv("MENU_WALK_TRACE"))
                    std::printf("never enabled: %s\n", e.where.toStdString().c_str());
            }
        messageAnswerer = nullptr;
    });
    std::printf("%s: %d entries walked, %d never enabled\n", kindName(kind_), result.walked, result.disabled);
    for (const std::string& a : result.allowed)
        std::printf("  does nothing but reaches a seam not built yet: %s\n", a.c_str());
    std::string all;
    for (const std::string& f : result.faults)
        all += "\n  " + f;
    EXPECT_TRUE(result.faults.empty()) << "with a " << kindName(kind_) << " active:" << all;
}

// Every enabled entry does something a user sees and returns, whichever
// window is active.
TEST_F(MenuWalk, WithNoWindow) { walk(Kind::None); }
TEST_F(MenuWalk, WithAModelWindow) { walk(Kind::Model); }
TEST_F(MenuWalk, WithA2DScanWindow) { walk(Kind::ScanWindow2D); }
TEST_F(MenuWalk, WithABubbleView) { walk(Kind::BubbleView); }
TEST_F(MenuWalk, WithAPlanView) { walk(Kind::Plan); }

// The right-click menus of a model's browser rows (world view, viewpoint,
// scan) and of its scan's 2D window, bubble view and flat view, walked the
// same way: each enabled entry chosen in turn from a freshly opened menu.
// An entry that starts a mode for the next click or drag shows it by the
// view's cursor; the walk then drags across the view and presses Escape.
class RightClickWalk : public ScanModelProgram {
protected:
    struct Result {
        int walked = 0;
        std::vector<std::string> faults, silent;
    };
    // Entries known to show nothing yet, each told on every run: the
    // contrast of the bubble view, whose picture about the centre is all
    // one grey level, the viewpoint's placement dialog refilled in place
    // while it is in front, and the 2D view asked for while it is already
    // the front, active window.
    static const std::set<std::string>& stillSilent()
    {
        static const std::set<std::string> entries = {"viewpoint row > Placement ...",
                                                      "scan row > View Scan in 2D Image Window",
                                                      "bubble view > Optimise Contrast"};
        return entries;
    }
    // Walks the menu that `open` opens (false: none came up); `view` is where
    // a started mode gets its click or drag.
    void walkMenu(PyxInterface* window, const std::string& where, const std::function<bool()>& open,
                  QWidget* view, Result& result)
    {
        std::set<std::string> tried;
        Answerer answerer(window);
        answerer.pickView = view;
        watchedView = view;
        HangGuard hang;
        for (int round = 0; round < 60; ++round) {
            if (!open()) {
                result.faults.push_back(where + ": no menu");
                watchedView = nullptr;
                return;
            }
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QAction* next = nullptr;
            for (QAction* a : menu->actions())
                if (a->isVisible() && a->isEnabled() && !a->isSeparator() && a->menu() == nullptr &&
                    tried.count(a->text().toStdString()) == 0) {
                    next = a;
                    break;
                }
            if (next == nullptr) {
                menu->close();
                QCoreApplication::processEvents();
                watchedView = nullptr;
                return;
            }
            const std::string entry = where + " > " + plain(next->text()).toStdString();
            tried.insert(next->text().toStdString());
            ++result.walked;
            startUnsetSeamNotes(unsetSeamSinks().log, unsetSeamSinks().message);
            const std::size_t logBefore = runLogText().size();
            settle(view);
            const Snapshot before = snapshot(window, home.path(), temp.path(), nullptr);
            Met met;
            hang.enter(entry);
            answerer.start(&met);
            menu->setActiveAction(next);
            QTest::keyClick(menu, Qt::Key_Return);
            QTest::qWait(150);
            settle(view);
            answerer.stop();
            const Snapshot after = snapshot(window, home.path(), temp.path(), nullptr);
            std::string seen = changes(before, after);
            // A mode started: its drag, then Escape ends what is left of it.
            if (view != nullptr && view->isVisible() && after.cursors != before.cursors) {
                const QPoint from(view->width() / 3, view->height() / 3), to(view->width() / 2, view->height() / 2);
                answerer.start(&met);
                QTest::mousePress(view, Qt::LeftButton, {}, from);
                QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton,
                                 Qt::LeftButton, {});
                QApplication::sendEvent(view, &move);
                QTest::mouseRelease(view, Qt::LeftButton, {}, to);
                QTest::qWait(150);
                if (view->isVisible())
                    QTest::keyClick(view, Qt::Key_Escape);
                QTest::qWait(50);
                answerer.stop();
            }
            hang.leave();
            for (const std::string& seam : unsetSeamsIn(runLogText().substr(logBefore)))
                if (!stillUnbuilt(seam))
                    result.faults.push_back(entry + ": reaches " + seam + ", which nothing installs");
            if (std::getenv("MENU_WALK_TRACE"))
                std::printf("%s: %s | %s\n", entry.c_str(), seen.c_str(), met.what.c_str());
            if (seen.empty() && met.what.empty()) {
                if (stillSilent().count(entry) != 0)
                    result.silent.push_back(entry);
                else
                    result.faults.push_back(entry + ": does nothing");
            }
            for (QWidget* w : after.windows)
                if (before.windows.count(w) == 0 && w->isVisible() && qobject_cast<QDialog*>(w) != nullptr)
                    w->close();
        }
    }
    // A flat view refines its picture a while after each change: its
    // picture is compared once that is over.
    static void settle(QWidget* view)
    {
        auto* bubble = qobject_cast<TvBubbleView*>(view);
        if (bubble == nullptr)
            return;
        waitFor([&] { return !bubble->isRefinePending(); });
        QTest::qWait(50);
    }
    static bool rowMenuOpens(PyxInterface* window, const void* entity)
    {
        GenericListView* list = nullptr;
        EntityListViewItem* row = browserRowOf(window, entity, list);
        if (row == nullptr)
            return false;
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, pointOnRow(list, row));
        QCoreApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    }
    static bool viewMenuOpens(QWidget* view)
    {
        if (view == nullptr || !view->isVisible())
            return false;
        QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
        QCoreApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    }
    void report(const Result& result, const char* what)
    {
        std::printf("%s: %d entries walked\n", what, result.walked);
        for (const std::string& entry : result.silent)
            std::printf("  still shows nothing: %s\n", entry.c_str());
        std::string all;
        for (const std::string& f : result.faults)
            all += "\n  " + f;
        EXPECT_TRUE(result.faults.empty()) << what << ":" << all;
    }
};

TEST_F(RightClickWalk, TheBrowserRowsOfAModel)
{
    Result result;
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        RotVkNode* viewpoint = scan->getParentNode();
        RotVkNode* world = viewpoint->getWorldView();
        messageAnswerer = decline;
        walkMenu(
            window, "world view row", [&] { return rowMenuOpens(window, world); }, nullptr, result);
        walkMenu(
            window, "viewpoint row", [&] { return rowMenuOpens(window, viewpoint); }, nullptr, result);
        walkMenu(
            window, "scan row", [&] { return rowMenuOpens(window, scan); }, nullptr, result);
        // The loaded scan's row offers its other entries.
        if (!scan->isImageLoaded()) {
            rowMenu(window, scan, "&Load Scan");
            waitFor([&] { return scan->isImageLoaded(); });
        }
        walkMenu(
            window, "loaded scan row", [&] { return rowMenuOpens(window, scan); }, nullptr, result);
        messageAnswerer = nullptr;
    });
    report(result, "the browser's rows");
}

TEST_F(RightClickWalk, TheScanViewsOfAModel)
{
    Result result;
    run([&](PyxInterface* window) {
        ImageNode* scan = openScanModel(window);
        ASSERT_NE(scan, nullptr);
        rowMenu(window, scan, "&Load Scan, view in Bubble Window");
        ASSERT_TRUE(waitFor([&] { return scan->getBubbleViewer() != nullptr; }));
        auto* bubble = dynamic_cast<PlastorBubbleView*>(scan->getBubbleViewer()->getView());
        ASSERT_NE(bubble, nullptr);
        ASSERT_TRUE(waitFor([&] { return bubble->isVisible(); }));
        messageAnswerer = decline;
        walkMenu(
            window, "bubble view", [&] { return viewMenuOpens(bubble); }, bubble, result);
        if (!bubble->isFlatView())
            menuOfView(bubble, bubble->rect().center(), "Switch to Flat View");
        EXPECT_TRUE(bubble->isFlatView());
        walkMenu(
            window, "flat view", [&] { return viewMenuOpens(bubble); }, bubble, result);
        messageAnswerer = nullptr;
        // Scans shown in 2D windows (the options' choice).
        QWidget* area = scanIn2DWindow(window, scan);
        ASSERT_NE(area, nullptr);
        messageAnswerer = decline;
        walkMenu(
            window, "2D scan window", [&] { return viewMenuOpens(area); }, area, result);
        messageAnswerer = nullptr;
    });
    report(result, "the scan's views");
}

}  // namespace

namespace {

class TaskChoice : public running::RunningProgram {};

// The 3D lasso capture is a tool of the Equipment, Structure and
// Registration tasks: with a model window active, choosing a task from the
// Task menu switches it at once.
TEST_F(TaskChoice, TheActiveModelWindowsLassoFollowsTheTaskChosen)
{
    const std::string path = file("task.sat");
    std::vector<std::pair<std::string, bool>> seen;
    run([&](PyxInterface* window) {
        writePipeModel(path);
        ASSERT_NE(running::openModel(window, path), nullptr) << "the model window did not come up";
        QAction* lasso = running::action(window, "toolsCaptureCloudInside3Action");
        for (const char* task : {"Pipework", "Structure", "Miscellaneous", "Equipment", "Registration", "Pipework"}) {
            for (QAction* choice : window->taskMenu()->actions())
                if (choice->text() == QLatin1String(task))
                    choice->trigger();
            seen.emplace_back(task, lasso->isEnabled());
        }
    });
    const std::vector<std::pair<std::string, bool>> expected = {{"Pipework", false}, {"Structure", true}, {"Miscellaneous", false}, {"Equipment", true}, {"Registration", true}, {"Pipework", false}};
    EXPECT_EQ(seen, expected);
}

// The 2D lasso capture is a tool of the Equipment and Structure tasks: with
// a 2D scan window active, choosing a task switches it at once.
TEST_F(TaskChoice, TheActive2DScanWindowsLassoFollowsTheTaskChosen)
{
    const std::string path = file("task.XYZim");
    std::vector<std::pair<std::string, bool>> seen;
    run([&](PyxInterface* window) {
        XYZim grid;
        fillGrid(grid, 40, 30);
        ASSERT_EQ(grid.writeXYZimFile(path), ScanWriteOk);
        window->registrationTask();
        running::dialogAnswer = {QString::fromStdString(path)};
        running::action(window, "fileOpenScanAction")->trigger();
        running::dialogAnswer.clear();
        PyxCommandObject* c = commands();
        ASSERT_TRUE(c != nullptr && c->standalone.count == 1);
        twoDrawClass_c* twoD = c->standalone.head->element->imageWindow;
        ASSERT_NE(twoD, nullptr);
        ASSERT_TRUE(running::waitFor([&] { return twoD->getFrame()->isVisible(); }));
        QWidget* title = twoD->getFrame()->titleLabel();
        QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
        QAction* lasso = running::action(window, "toolsCaptureCloudInside2Action");
        for (const char* task : {"Pipework", "Structure", "Registration", "Equipment", "Miscellaneous"}) {
            for (QAction* choice : window->taskMenu()->actions())
                if (choice->text() == QLatin1String(task))
                    choice->trigger();
            seen.emplace_back(task, lasso->isEnabled());
        }
    });
    const std::vector<std::pair<std::string, bool>> expected = {{"Pipework", false}, {"Structure", true}, {"Registration", false}, {"Equipment", true}, {"Miscellaneous", false}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
