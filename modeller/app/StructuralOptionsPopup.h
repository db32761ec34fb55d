#pragma once

#include <QFrame>

class QCheckBox;
class QTimer;

// The small fit-options pop-up beside the pipe and structural "Fit Options"
// buttons: one "Using constraints" check box; it hides itself after a while.
class StructuralOptionsPopup : public QFrame {
    Q_OBJECT
public:
    explicit StructuralOptionsPopup(QWidget* parent);

    void setMode(bool structure, bool pipe);
    void showAtButton(QWidget* button);

    bool structureMode() const { return structure_; }
    bool pipeMode() const { return pipe_; }
    QCheckBox* constraintsBox() const { return box_; }
    // The constraint options the box edits, one per kind of fitting.
    bool structuralConstraints = true;
    bool pipeConstraints = true;

    static constexpr int hideAfterMs = 5000;

private:
    QCheckBox* box_;
    QTimer* timer_;
    bool structure_ = false;
    bool pipe_ = false;
};
