#pragma once
// The "Clash Detection Volume Clipping" dialog: the axis-aligned box the 3D
// window clips its points to for clash detection. The window owns the
// record; the dialog edits it, redraws and clears the window's clip box
// through the record's callbacks, and reports how it was closed.

#include "core/Vector.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

struct ClashDetectionVolume {
    float minCorner[3] = {0, 0, 0};
    float maxCorner[3] = {0, 0, 0};
    float grainSize = 0.02f;
    void* callbackData = nullptr;
    int (*updateDisplay)(void* data) = nullptr;
    void (*clearVolume)(void* data) = nullptr;
    bool (*pickPosition)(void* data, Vector& position) = nullptr;
    int result = 0;  // 1 Process, 2 Clear, 3 Cancel
};

class ClashDetectionVolumePopUp : public QDialog {
    Q_OBJECT
public:
    explicit ClashDetectionVolumePopUp(QWidget* parent);

    // Takes the record and shows its values in every field.
    void fill(ClashDetectionVolume* record);
    // Runs until Process, Clear or Cancel ends it.
    void waitUntilClosed();

    ClashDetectionVolume* volume = nullptr;
    float stepSize = 0.1f;

    // Fields and arrows by corner (0 minimum, 1 maximum) and axis.
    QLineEdit* cornerInput[2][3];
    QToolButton* upArrow[2][3];
    QToolButton* downArrow[2][3];
    QLineEdit* grainSizeTextField;
    QLineEdit* stepSizeTextField;
    QCheckBox* autoCheckBox;
    QPushButton *buttonProcess, *buttonApply, *buttonClear, *buttonCancel;
    QPushButton *minCornerPickButton, *maxCornerPickButton;

public slots:
    void process();
    void apply();
    void clear();
    void reject() override;
    void autoUpdate(bool) {}
    void grainSizeApply();
    void grainSizeChanged(const QString&);
    void pickMaxCorner() { pickCorner(1); }
    void pickMinCorner() { pickCorner(0); }
    void stepSizeApply();
    void stepSizeChanged(const QString&);

private:
    void cornerApply(int corner, int axis);
    void cornerChanged(int corner, int axis);
    void cornerSpin(int corner, int axis, int direction);
    void pickCorner(int corner);
    void showCorners();
    void finish(int result);
    float& coordinate(int corner, int axis);

    QString savedCorner_[2][3];
    QString savedGrain_, savedStep_;
    QEventLoop* loop_ = nullptr;
};

// Takes the record, fills the dialog (created on the first call and kept)
// and shows it without waiting: 0. The caller waits with
// clashDetectionVolumeWait and then reads record->result.
int clashDetectionVolumePromptBox(ClashDetectionVolume* record);
void clashDetectionVolumeWait();
// The dialog, null before the first prompt.
ClashDetectionVolumePopUp* clashDetectionVolumePopUp();
