#pragma once
// A 3D window on the main window's workspace: a frame titled with the
// model's name whose contents are the window's GL widget. It owns the window
// (and with it the model tree and its kernel history); deleting it closes
// the model. Clicking into it or activating its frame makes its window the
// active 3D window.

#include "modeller/shell/BackingFrame.h"

#include <QWidget>

#include <memory>
#include <string>

class OglClass;
class threeDrawClass_c;

class ThreeDrawFrame : public QWidget, public ParentFunctions {
public:
    // workspace: the widget the frame floats on (the workspace background).
    ThreeDrawFrame(QWidget* workspace, std::unique_ptr<threeDrawClass_c> window, const std::string& title,
                   int width = 640, int height = 480);
    ~ThreeDrawFrame() override;

    threeDrawClass_c* getWindow() const { return window.get(); }
    OglClass* getOglClass() const { return gl; }
    BackingFrame* getFrame() const { return frame; }

    // Frame contents.
    // The frame's close button: the window goes (later, outside its own events).
    void dismiss() override;
    void activate() override;
    void baseDestroyed() override { frame = nullptr; }
    void resizeContents(int width, int height) override { resize(width, height); }
    int frameColourType() override { return 2; }
    // The frame's menu gets the window's History submenu and Options.
    void setUpMenus() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<threeDrawClass_c> window;
    OglClass* gl = nullptr;
    BackingFrame* frame = nullptr;
};

// The frame that shows the window, or null.
ThreeDrawFrame* frameOfWindow(const threeDrawClass_c* window);
