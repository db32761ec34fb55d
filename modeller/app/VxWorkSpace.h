#pragma once
// The main window's central area: a large scrolling workspace on which every
// view window floats in its own frame, with the rubber rectangle the frames
// draw while they are moved or resized, and the window layouts of the models.

#include <WindowLayout.h>

#include <QScrollArea>

#include <string>

class VxWorkSpace : public QScrollArea {
public:
    explicit VxWorkSpace(QWidget* parent);

    // The plain child every view window sits on, 40000 x 20000 pixels.
    QWidget* background() const { return background_; }
    // Erases the rectangle shown and, unless eraseOnly, shows the new one.
    void drawRubberRect(int x, int y, int width, int height, bool eraseOnly);
    bool rubberRectShown() const { return rubberShown_; }
    QRect rubberRect() const { return rubber_; }
    void getViewGeometry(int& x, int& y, int& visibleWidth, int& visibleHeight, int& contentsWidth,
                         int& contentsHeight) const;
    // Makes the layout of that model current, creating it when missing.
    WorkspaceSettings& selectSettings(const std::string& modelFile);
    WorkspaceSettings& settings() { return settings_; }

    // What a dropped text does with the active 3D window's scan node of that
    // name; the model tree installs it. Without it a drop does nothing.
    static void (*dropHandler)(const std::string& scanName);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* background_ = nullptr;
    QWidget* rubberOverlay_ = nullptr;
    QRect rubber_;
    bool rubberShown_ = false;
    WorkspaceSettings settings_;
};

// The main window's workspace, for the backing frames.
void drawRubberRect(int x, int y, int width, int height, bool eraseOnly);
