#pragma once
// The one mouse-mode word of all 3D windows and the hook through which an
// interactive manipulator takes the GL widget's events before the view.

class OglClass;
class QKeyEvent;
class QMouseEvent;
class QTimerEvent;

// Low byte 2 rotate about the view centre, 8 rotate keeping the viewpoint,
// 4 a third low mode; bit 0 translate; 0x100 lasso; 0x2000 rubber-band
// line; 0x4000 lasso-style tracking of a tool; 0x400, 0x800, 0x1000 a tool
// waits for picks.
extern int ViewMouseMode;
// The word to go back to when a lasso or a tool's pick ends.
extern int savedViewMouseMode;
extern bool lassoClosed;
// Rotation turns the view on the spot (about the eye).
extern bool viewpointRotation;

// The main window's tool actions switched by the views: 1 rotate,
// 2 translate, 3 centre pick, 4 viewpoint rotation, 16 lasso. The main
// window installs the hook; without one nothing is switched.
using ToolActionHook = void (*)(int code, bool on);
ToolActionHook& toolActionHook();
void setToolAction(int code, bool on);

// A manipulator's hold on the widget's events: the event functions answer
// non-zero when they consumed the event. Active while object is set.
struct ViewEventHook {
    void* object = nullptr;
    int (*mouseMove)(void* object, QMouseEvent* event) = nullptr;
    int (*mousePress)(void* object, QMouseEvent* event) = nullptr;
    int (*mouseRelease)(void* object, QMouseEvent* event) = nullptr;
    int (*keyPress)(void* object, QKeyEvent* event) = nullptr;
    int (*keyRelease)(void* object, QKeyEvent* event) = nullptr;
    void (*draw)(void* object) = nullptr;
    void (*beforeMouse)(void* object, OglClass* view) = nullptr;
    void (*timer)(void* object, QTimerEvent* event) = nullptr;
};

// The option UsefulRange and FlightMode as the views read them (defaults
// without options).
double usefulRangeOption();
int flightModeOption();
