#pragma once

#include <QWidget>

class QCheckBox;
class QFrame;
class QTimer;

// The small fit-options pop-up beside the pipe and structural "Fit Options"
// buttons: one "Using constraints" check box that edits the process-wide
// constraint switch of the tool set it was opened from. It hides itself
// two seconds after the mouse leaves it.
class StructuralOptionsPopup : public QWidget {
    Q_OBJECT
public:
    explicit StructuralOptionsPopup(QWidget* parent);

    // Which process-wide switch the box edits; the box shows its value.
    void setMode(bool structure, bool pipework);

    bool structureMode() const { return structure_; }
    bool pipeMode() const { return pipework_; }
    QCheckBox* constraintsBox() const { return constraintsCheckBox; }
    QTimer* hideTimer() const { return timer_; }

    static constexpr int hideAfterMs = 2000;

public slots:
    void constraintChanged(int state);
    // Shows the pop-up with its right edge on the anchor's left edge, level
    // with the anchor's top (where it is when the anchor is null).
    void popup(QWidget* anchor);
    void hide();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFrame* frame1;
    QCheckBox* constraintsCheckBox;
    QTimer* timer_;
    bool structure_ = false;
    bool pipework_ = false;
};
