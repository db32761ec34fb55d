#pragma once
// The two position prompts: "Enter Point" (a labelled tie-in point, typed
// or picked on an object end in the 3D window) and "Point Placement" (the
// coordinates of a new point). Both keep asking until the input reads as a
// position or the user cancels.

#include "core/Vector.h"

#include <QDialog>
#include <QString>

#include <string>

class PlacementWindow;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;

// The active 3D window's object end-point pick: true with the clicked
// position; for a pipe or flange end it writes the direction towards the
// object's other end, for a pipe also its outer radius. Null: no active
// 3D window.
using EndPointPicker = bool (*)(Vector& position, Vector& direction, double& size);
EndPointPicker setEndPointPicker(EndPointPicker picker);

class EnterPointDlg : public QDialog {
    Q_OBJECT
public:
    explicit EnterPointDlg(QWidget* parent);

    Vector direction{0, 0, 1};
    double size = 0.0;
    PlacementWindow* window = nullptr;

    QLineEdit *xBox, *yBox, *zBox, *labelLineEdit;
    QLabel *xLabel, *yLabel, *zLabel, *labelLabel;
    QPushButton *buttPick, *buttOk, *buttCancel;

    // Shows the dialog and runs until accept() or reject() ends it.
    int runUntilClosed();

public slots:
    void languageChange();
    void accept() override;
    void reject() override;
    void pickPoint();
    void xChanged(const QString& text);

private:
    QEventLoop* loop_ = nullptr;
};

// 1 with a well-formed position (model coordinates), the direction, the
// picked pipe radius (0 when no pipe end was picked in this prompt) and a
// label; 0 when cancelled.
int enterPointPromptBox(Vector& position, Vector& direction, double& size, std::string& label,
                        PlacementWindow* window);
// The dialog, null before the first prompt.
EnterPointDlg* enterPointDialog();

class PointPlacementPopUp : public QDialog {
    Q_OBJECT
public:
    explicit PointPlacementPopUp(QWidget* parent);

    QLineEdit *xTransInput, *yTransInput, *zTransInput;
    QLabel *xTransUnits, *yTransUnits, *zTransUnits;
    QPushButton *buttonOK, *buttonCancel;
    QString savedX, savedY, savedZ;

public slots:
    void xTransChanged(const QString&);
    void yTransChanged(const QString&);
    void zTransChanged(const QString&);
};

// 0 accepted (x, y, z replaced), -1 cancelled, -2 when the dialog cannot be
// created. Runs through the prompt answerer when one is installed.
int pointPlacementPromptBox(double& x, double& y, double& z);
