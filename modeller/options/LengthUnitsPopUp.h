#pragma once
// The length units dialog: before a text file of bare numbers is read or
// written, the user says whether its numbers are millimetres, centimetres or
// metres. The CAD macro export asks through it for five integer element
// settings too. One dialog serves the whole run, so the CAD texts typed once
// are offered again next time.

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

class LengthUnitsPopUp : public QDialog {
    Q_OBJECT
public:
    LengthUnitsPopUp(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                     Qt::WindowFlags flags = {});

    // Selects the unit of the scale (metres per file unit), the wording of an
    // import or an export, and shows the CAD fields or not.
    void populateFields(float scale, bool isInput, bool withCadFields);
    // The selected unit's scale: 0.001, 0.01 or 1.
    float selectedScale() const;
    // Reads each CAD field that is not empty into its output (0 when it is
    // not a number); an empty field leaves its output as it was.
    void readCadFields(int* objectLevel, int* objectColour, int* objectWeight, int* centrelineLevel,
                       int* centrelineColour) const;

    QGroupBox* buttonGroup;
    QRadioButton* mmRadioButton;
    QRadioButton* cmRadioButton;
    QRadioButton* mRadioButton;
    QGroupBox* groupBox1;
    QLineEdit* editObjectLevel;
    QLineEdit* editObjectColour;
    QLineEdit* editObjectWeight;
    QLineEdit* editCLineLevel;
    QLineEdit* editCLineColour;
    QPushButton* buttonOk;

private:
    QButtonGroup* units;
    QVBoxLayout* LengthUnitsPopUpLayout;
};

// The dialog of the run; null before the first prompt.
LengthUnitsPopUp* lengthUnitsPopUp();

// Ask for the units of a file (isInput: one being read). *scale goes in as
// the current scale and comes back as the chosen one, also when the window
// was closed. 0 after OK, -1 when closed otherwise, -2 when the dialog
// cannot be made.
int lengthUnitsPromptBox(float* scale, bool isInput);
// The same with the five CAD element settings.
int lengthUnitsCadPromptBox(float* scale, int* objectLevel, int* objectColour, int* objectWeight,
                            int* centrelineLevel, int* centrelineColour, bool isInput);
