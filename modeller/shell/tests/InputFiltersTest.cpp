// The pick filters: what each lets through, swallows or turns into a pick,
// the cancel by a second press of the command's button, and the hooks the
// message boxes use.

#include "ListFixtures.h"
#include "modeller/shell/InputFilters.h"
#include "modeller/shell/MessageBoxWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A widget that counts what reaches it.
class Recorder : public QWidget {
public:
    explicit Recorder(QWidget* parent = nullptr) : QWidget(parent) { resize(200, 100); }
    std::vector<int> keys;
    // These rise only for events that are actually delivered, so a count that stays at zero means
    // a filter swallowed the event.
    int presses = 0, releases = 0, moves = 0, wheels = 0;

protected:
    // Presses are kept in order of arrival; key releases are not recorded.
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
    void wheelEvent(QWheelEvent*) override { ++wheels; }
};

// sendEvent delivers before it returns and passes through the filters installed on the application
// first, so the outcome can be checked on the very next line.
void send(QObject* target, QEvent::Type type, QPoint at = {5, 5}, Qt::MouseButton button = Qt::LeftButton)
{
    // Qt reports the button that caused an event separately from the buttons still held, and after
    // a release the released one is no longer held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void key(QObject* target, int code, bool autoRepeat = false, QEvent::Type type = QEvent::KeyPress)
{
    QKeyEvent event(type, code, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(target, &event);
}

// Runs the pick loop while the steps play, one per event-loop turn; false
// when the loop was still running after them (it is then ended).
bool pickWith(std::vector<std::function<void()>> steps)
{
    bool ended = false;
    // A zero timer fires once the loop is turning. The steps all run back to back inside this one
    // callback, and capturing by reference works because this function is still waiting in
    // runPickLoop meanwhile.
    QTimer::singleShot(0, [&] {
        // Comparing the exit count before and after tells whether a step ended the loop. The call
        // to exitPickLoop is needed only when none did, since runPickLoop would otherwise not
        // return.
        const int before = pickLoopExits();
        for (auto& step : steps)
            step();
        ended = pickLoopExits() > before;
        if (!ended)
            exitPickLoop();
    });
    runPickLoop();
    return ended;
}

class Filters : public ::testing::Test {
protected:
    void SetUp() override
    {
        listTestApplication();
        // The pass flags and the remembered buttons are global, so they are reset on both sides of
        // a test to keep one test's state out of the next.
        resumeModalInputFilters();
        for (ModalPickCancel& c : modalFilterCancel)
            c = {};
    }
    void TearDown() override
    {
        resumeModalInputFilters();
        for (ModalPickCancel& c : modalFilterCancel)
            c = {};
    }
};

}  // namespace

TEST_F(Filters, ModalEventObjectKeepsInputToItsReceiver)
{
    Recorder receiver, other, gl;
    // The filter knows a 3D window's drawing widget by this object name.
    gl.setObjectName("OglClass");
    // Sets the pass flag beforehand, so that the check below shows the constructor clearing it.
    suspendModalEventObject();
    ModalEventObject filter(qApp, &receiver, "modal");
    EXPECT_FALSE(modalFilterPass);  // a new filter never inherits a pass
    send(&receiver, QEvent::MouseButtonPress);
    send(&other, QEvent::MouseButtonPress);
    EXPECT_EQ(receiver.presses, 1);
    EXPECT_EQ(other.presses, 0);
    // Keys typed anywhere go to the receiver.
    key(&other, Qt::Key_A);
    EXPECT_TRUE(other.keys.empty());
    EXPECT_EQ(receiver.keys, std::vector<int>{Qt::Key_A});
    // Another 3D window's GL widget takes presses but not releases.
    send(&gl, QEvent::MouseButtonPress);
    send(&gl, QEvent::MouseButtonRelease);
    EXPECT_EQ(gl.presses, 1);
    EXPECT_EQ(gl.releases, 0);
    // While passing, anything goes through.
    suspendModalInputFilters();
    // The same press was swallowed a moment ago; with the pass flag set it now arrives.
    send(&other, QEvent::MouseButtonPress);
    EXPECT_EQ(other.presses, 1);
}

TEST_F(Filters, PressingTheCommandButtonAgainCancelsThePick)
{
    Recorder receiver;
    QToolButton button;
    // Slot 0 of the cancel table belongs to ModalEventObject and slot 1 to ModalEventMuncher.
    for (int which : {0, 1}) {
        SCOPED_TRACE(which);
        receiver.keys.clear();
        // Both slots remember the same button, so the checks can show that a filter acts on its
        // own slot and leaves the other alone.
        modalFilterCancel[0] = {&button, false};
        modalFilterCancel[1] = {&button, false};
        std::unique_ptr<QObject> filter;
        if (which == 0) {
            // Made without a parent, so the test puts the filter on the application by hand and
            // takes it off at the end of the round.
            filter = std::make_unique<ModalEventObject>(nullptr, &receiver);
            qApp->installEventFilter(filter.get());
        } else {
            auto muncher = std::make_unique<ModalEventMuncher>(nullptr);
            muncher->addReceiver(&receiver);
            qApp->installEventFilter(muncher.get());
            filter = std::move(muncher);
        }
        // The press becomes an Escape key for the receiver. The slot is marked as cancelled and
        // forgets the button, so that a later press on it isn't taken for another cancel.
        send(&button, QEvent::MouseButtonPress);
        EXPECT_EQ(receiver.keys, std::vector<int>{Qt::Key_Escape});
        EXPECT_TRUE(modalFilterCancel[which].cancelledByButton);
        EXPECT_EQ(modalFilterCancel[which].lastPressed, nullptr);
        EXPECT_FALSE(modalFilterCancel[1 - which].cancelledByButton);
        qApp->removeEventFilter(filter.get());
    }
}

TEST_F(Filters, MuncherPassCountAndReceivers)
{
    Recorder receiver, other;
    {
        ModalEventMuncher muncher(qApp);
        EXPECT_EQ(activeModalEventMuncher, &muncher);
        // A null receiver is ignored and doesn't enter the list.
        muncher.addReceiver(nullptr);
        EXPECT_TRUE(muncher.receivers().isEmpty());
        // With no receiver a press on a remembered button sends nothing.
        muncher.addReceiver(&receiver);
        send(&receiver, QEvent::MouseButtonPress);
        send(&other, QEvent::MouseButtonPress);
        EXPECT_EQ(receiver.presses, 1);
        EXPECT_EQ(other.presses, 0);
        // Key presses reach their own target; the muncher does not forward them.
        key(&other, Qt::Key_B);
        EXPECT_EQ(other.keys, std::vector<int>{Qt::Key_B});
        EXPECT_TRUE(receiver.keys.empty());
        // Passing is counted, not switched, so nested requests work: two calls with true and one
        // with false leave 1, and events still get through. They are blocked again only when the
        // count is back at 0.
        EXPECT_EQ(muncher.allowEvents(true), 1);
        EXPECT_EQ(muncher.allowEvents(true), 2);
        EXPECT_EQ(muncher.allowEvents(false), 1);
        send(&other, QEvent::MouseButtonPress);
        EXPECT_EQ(other.presses, 1);
        EXPECT_EQ(muncher.allowEvents(false), 0);
        send(&other, QEvent::MouseButtonPress);
        EXPECT_EQ(other.presses, 1);
        // The message boxes reach the running muncher through their hooks.
        ModalFilterHooks& hooks = modalFilterHooks();
        // Works on the same count as the direct calls above, which had returned to 0, so the
        // muncher now reports 1.
        hooks.allowEvents(true);
        EXPECT_EQ(muncher.passCount(), 1);
        hooks.allowEvents(false);
        hooks.addReceiver(&other);
        EXPECT_EQ(muncher.receivers().size(), 2);
        // One suspend opens both the modal and the measuring filter, and one resume closes both.
        hooks.suspend();
        EXPECT_TRUE(modalFilterPass);
        EXPECT_TRUE(measuringFilterPass);
        hooks.resume();
        EXPECT_FALSE(modalFilterPass);
        EXPECT_FALSE(measuringFilterPass);
    }
    EXPECT_EQ(activeModalEventMuncher, nullptr);
    // Without a muncher the hooks do nothing.
    modalFilterHooks().allowEvents(true);
    modalFilterHooks().addReceiver(&other);
    // The muncher went away with its block, so nothing stands between the press and its target,
    // and the count goes from 1 to 2.
    send(&other, QEvent::MouseButtonPress);
    EXPECT_EQ(other.presses, 2);
}

TEST_F(Filters, LinePickDrawsARubberBandAndEndsOnRelease)
{
    Recorder area;
    area.resize(100, 80);
    area.show();
    LineEventWidget line(&area, "line");
    EXPECT_FALSE(line.isVisible());
    EXPECT_TRUE(pickWith({
        [&] { send(&area, QEvent::MouseButtonPress, {10, 10}); },
        [&] { send(&area, QEvent::MouseMove, {50, 10}); },
        [&] { send(&area, QEvent::MouseMove, {10, 60}); },
        [&] { send(&area, QEvent::MouseButtonRelease, {12, 62}); },
    }));
    // The end point is where the button was released, (12, 62), and not the last move at (10, 60).
    EXPECT_EQ(line.startPoint(), QPoint(10, 10));
    EXPECT_EQ(line.endPoint(), QPoint(12, 62));
    // The widget under the pick sees none of these events: the filter consumes them all.
    EXPECT_EQ(area.presses + area.moves + area.releases, 0);
    // The first band was erased by drawing it again; the last one stays.
    const QImage& overlay = line.overlay()->image();
    // The first band ran along y = 10 to x = 50, so (30, 10) was on it and is blank again. The
    // second ran down x = 10 to y = 60, and (10, 35) is still drawn.
    EXPECT_EQ(overlay.pixel(30, 10), 0u);
    EXPECT_NE(overlay.pixel(10, 35), 0u);

    LineEventWidget unpressed(&area);
    // A release without a press also ends the pick. The end point is stored, while the start keeps
    // -1 to say that there was none.
    EXPECT_TRUE(pickWith({[&] { send(&area, QEvent::MouseButtonRelease, {7, 8}); }}));
    EXPECT_FALSE(unpressed.hasStart());
    EXPECT_EQ(unpressed.startPoint().x(), -1);
    EXPECT_EQ(unpressed.endPoint(), QPoint(7, 8));
}

TEST_F(Filters, BoxPickCollectsVerticesUntilRightClickOrEscape)
{
    Recorder area, other;
    area.resize(100, 80);
    {
        BoxEventWidget box(qApp, &area, "box");
        // Left presses on the area add vertices, while the press on the other widget is swallowed.
        // The right press ends the pick without adding its own position, so two vertices remain.
        EXPECT_TRUE(pickWith({
            [&] { send(&area, QEvent::MouseButtonPress, {10, 10}); },
            [&] { send(&area, QEvent::MouseMove, {40, 10}); },
            [&] { send(&other, QEvent::MouseButtonPress); },
            [&] { send(&area, QEvent::MouseButtonPress, {40, 10}); },
            [&] { send(&area, QEvent::MouseButtonPress, {40, 40}, Qt::RightButton); },
        }));
        // The box goes on filtering after the loop has ended, until its user sets this flag.
        box.finished = true;
        EXPECT_FALSE(box.escaped);
        EXPECT_EQ(box.vertices(), (QVector<QPoint>{{10, 10}, {40, 10}}));
        EXPECT_EQ(other.presses, 0);
        // The edge between the two vertices stays drawn.
        EXPECT_NE(box.overlay()->image().pixel(25, 10), 0u);
        // Once finished, it lets everything through.
        send(&other, QEvent::MouseButtonPress);
        EXPECT_EQ(other.presses, 1);
    }
    BoxEventWidget box(qApp, &area);
    // Keys are taken wherever they are typed: X is swallowed without effect, and Escape ends the
    // pick.
    EXPECT_TRUE(pickWith({
        [&] { send(&area, QEvent::MouseButtonPress, {5, 5}); },
        [&] { key(&other, Qt::Key_X); },
        [&] { key(&other, Qt::Key_Escape); },
    }));
    box.finished = true;
    EXPECT_TRUE(box.escaped);
    // Escape keeps the vertices collected so far, so a caller has to look at escaped before using
    // them.
    EXPECT_EQ(box.vertices().size(), 1);
    EXPECT_TRUE(other.keys.empty());
}

namespace {
struct Call {
    int type, detail, x, y;
};
std::vector<Call> calls;
bool endOnRelease = false;
// Records the call and answers true just for a release while endOnRelease is set; for other events
// the answer is false and the pick goes on.
bool recordCall(void*, QObject*, int type, int detail, int x, int y)
{
    calls.push_back({type, detail, x, y});
    return endOnRelease && type == int(QEvent::MouseButtonRelease);
}
}  // namespace

TEST_F(Filters, MeasuringFilterHandsInputToItsCallback)
{
    Recorder area, second, other;
    calls.clear();
    endOnRelease = false;
    MeasuringLineEventWidget filter(qApp, &area, "measure", &recordCall, nullptr);
    EXPECT_TRUE(filter.isListed(&area));
    // Added twice on purpose: the list keeps a count of sorts, so one removal still leaves the
    // widget listed.
    filter.addWidget(&second);
    filter.addWidget(&second);
    filter.removeWidget(&second);
    EXPECT_TRUE(filter.isListed(&second));  // listed twice, removed once

    key(&other, Qt::Key_Escape, true);  // an auto-repeated Escape still counts
    key(&other, Qt::Key_Space, true);   // other repeats do not
    key(&other, Qt::Key_A);             // nor keys without a meaning here
    key(&other, Qt::Key_A, false, QEvent::KeyRelease);
    // Four key events make two calls, the repeated Escape and the release of A.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].type, int(QEvent::KeyPress));
    EXPECT_EQ(calls[0].detail, int(Qt::Key_Escape));
    // A key event has no position, which the callback sees as -1.
    EXPECT_EQ(calls[0].x, -1);
    EXPECT_EQ(calls[1].type, int(QEvent::KeyRelease));
    EXPECT_EQ(calls[1].detail, int(Qt::Key_A));

    calls.clear();
    send(&area, QEvent::MouseMove, {-3, 20});  // left the widget: no call
    send(&area, QEvent::MouseMove, {4, 20});
    send(&second, QEvent::MouseButtonPress, {6, 7}, Qt::RightButton);
    send(&other, QEvent::MouseButtonPress);
    // Of the four mouse events, the move outside the area and the press on the unlisted widget
    // make no call.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].type, int(QEvent::MouseMove));
    // A move reports 0 here although the sent event names the left button; the right press below
    // reports 2.
    EXPECT_EQ(calls[0].detail, 0);
    EXPECT_EQ(calls[1].detail, 2);
    EXPECT_EQ(calls[1].x, 6);
    // Nothing reached the widgets, not even the events that made no call.
    EXPECT_EQ(area.moves + second.presses + other.presses, 0);

    // While suspended, presses and releases reach their targets.
    suspendMeasuringLineFilter();
    send(&area, QEvent::MouseButtonPress);
    EXPECT_EQ(area.presses, 1);
    resumeMeasuringLineFilter();

    // A true answer ends the loop.
    endOnRelease = true;
    EXPECT_TRUE(pickWith({[&] { send(&area, QEvent::MouseButtonRelease, {9, 9}); }}));
    EXPECT_EQ(calls.back().type, int(QEvent::MouseButtonRelease));
    // A move gets a false answer even with endOnRelease set, so the loop is still running after
    // the step and pickWith has to end it.
    EXPECT_FALSE(pickWith({[&] { send(&area, QEvent::MouseMove, {9, 9}); }}));
}
