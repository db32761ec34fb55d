#pragma once
// The input filters of interactive picks. A tool creates a filter, runs a
// nested event loop (runPickLoop) and reads the result when the filter, or
// the callback it calls, has ended the loop (exitPickLoop):
// - ModalEventObject keeps all input but one receiver's away and forwards
//   key presses to it;
// - ModalEventMuncher does the same for a list of receivers, with a pass
//   count that lets dialogs opened during a pick take input;
// - LineEventWidget picks one line on a widget with a rubber band;
// - BoxEventWidget collects the clicked vertices of a polygon;
// - MeasuringLineEventWidget hands the input of a set of widgets to a
//   callback, which decides when the loop ends.
// Pressing the tool button of the running command again cancels the pick:
// its receiver gets an Escape key press.

#include "ExtendedActions.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVector>
#include <QWidget>

// Every ModalEventObject lets everything pass (also read by the 3D
// window's selection filters).
extern bool modalFilterPass;
// Every MeasuringLineEventWidget lets presses and releases pass.
extern bool measuringFilterPass;

// The command button as the two kinds of modal filter see it: the button
// that started the running command and whether it was pressed again.
inline ModalPickCancel& modalCommandButton() { return modalFilterCancel[0]; }
inline ModalPickCancel& muncherCommandButton() { return modalFilterCancel[1]; }

void suspendModalInputFilters();
void resumeModalInputFilters();
void suspendModalEventObject();
void suspendMeasuringLineFilter();
void resumeMeasuringLineFilter();

// The nested loop of a pick; loops nest, exitPickLoop ends the innermost.
int runPickLoop();
void exitPickLoop();
int pickLoopDepth();
// How many loops exitPickLoop has ended so far.
int pickLoopExits();

// The Escape key press a filter sends the receiver of a cancelled pick.
void sendEscapeTo(QObject* receiver);

class ModalEventObject : public QObject {
public:
    // watched: the application (its events pass this filter first).
    ModalEventObject(QObject* watched, QObject* receiver, const char* name = nullptr);
    ~ModalEventObject() override;
    QObject* receiver() const { return receiver_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QObject> receiver_;
};

class ModalEventMuncher : public QObject {
public:
    explicit ModalEventMuncher(QObject* application);
    ~ModalEventMuncher() override;
    // Appends a receiver (null ignored) and puts the muncher in front of
    // every filter installed on the application since.
    void addReceiver(QObject* object);
    // Raises (true) or lowers (false) the pass count; the new count.
    int allowEvents(bool on);
    int passCount() const { return passCount_; }
    const QVector<QObject*>& receivers() const { return receivers_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* watched_;
    QVector<QObject*> receivers_;
    int passCount_ = 0;
};

// The muncher constructed last, or null.
extern ModalEventMuncher* activeModalEventMuncher;

// An image over a widget that rubber bands are drawn into by exclusive or
// between the widget's paints: drawing a line twice removes it. It paints
// itself over the widget, inverting what lies under its lines.
class XorOverlay : public QWidget {
public:
    explicit XorOverlay(QWidget* parent);
    void drawLine(const QPoint& a, const QPoint& b);
    void drawRect(const QRect& rect);
    void clear();
    const QImage& image() const { return image_; }
    // Over a GL widget the band cannot invert what the widget drew (the
    // toolkit composes the two apart, and the widget would show black): the
    // overlay then shows this picture of the widget, the band inverting it.
    void setBackdrop(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fitParent();
    QImage image_;
    QImage backdrop_;
};

class LineEventWidget : public QWidget {
public:
    LineEventWidget(QWidget* parent, const char* name = nullptr);
    ~LineEventWidget() override;
    QPoint startPoint() const { return start_; }
    QPoint endPoint() const { return end_; }
    bool hasStart() const { return start_.x() != -1; }
    XorOverlay* overlay() const { return overlay_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<XorOverlay> overlay_;
    QPoint start_{-1, 0};
    QPoint rubberEnd_{-1, 0};
    QPoint end_{-1, 0};
};

class BoxEventWidget : public QWidget {
public:
    BoxEventWidget(QObject* watched, QWidget* drawingWidget, const char* name = nullptr);
    ~BoxEventWidget() override;
    const QVector<QPoint>& vertices() const { return vertices_; }
    XorOverlay* overlay() const { return overlay_; }

    bool escaped = false;
    bool finished = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<XorOverlay> overlay_;
    QWidget* drawingWidget_;
    QObject* watched_;
    QPoint lastVertex_{-1, 0};
    QPoint rubberEnd_{-1, 0};
    QVector<QPoint> vertices_;
};

// (user data, watched object, event type, detail, x, y): true ends the loop.
// Detail is the button of a press or release (0 for a move), the key code of
// a key event or the wheel delta; key events give -1, -1.
using MeasuringEventCallback = bool (*)(void* userData, QObject* watched, int type, int detail, int x, int y);

class MeasuringLineEventWidget : public QWidget {
public:
    MeasuringLineEventWidget(QObject* watched, QWidget* parent, const char* name, MeasuringEventCallback callback,
                             void* userData);
    ~MeasuringLineEventWidget() override;
    void addWidget(QObject* widget) { listed_.append(widget); }
    void removeWidget(QObject* widget);
    bool isListed(QObject* object) const { return listed_.contains(object); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool call(QObject* watched, int type, int detail, int x, int y);
    QObject* watched_;
    QVector<QObject*> listed_;
    MeasuringEventCallback callback_;
    void* userData_;
};
