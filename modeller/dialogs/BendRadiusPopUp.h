#pragma once

#include <QDialog>

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// "Bend Radius": the arc radius of a bend patched between two pipes, as a
// multiple of the pipe diameter, or free form (0).
class BendRadiusPopUp : public QDialog {
    Q_OBJECT
public:
    explicit BendRadiusPopUp(QWidget* parent = nullptr);

    // The factor of the checked button; 4 when none of the others is.
    void getFactor(float& factor) const;

    QVBoxLayout* BendRadiusPopUpLayout;
    QGroupBox* buttonGroup;
    QGridLayout* buttonGridLayout;
    QRadioButton* buttonFreeForm;
    QRadioButton* button1D;
    QRadioButton* button15D;
    QRadioButton* button3D;
    QRadioButton* button4D;
    QHBoxLayout* Layout2;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
};

// Asks for a bend's radius factor: 0 accepted (0 means free form), -1
// cancelled with the factor untouched, -2 when the dialog cannot be made.
// Every call opens on "Free form".
int bendRadiusPromptBox(float& factor);
// The program's one dialog, or null before the first prompt.
BendRadiusPopUp* bendRadiusPopUp();
