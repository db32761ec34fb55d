#pragma once
// The two placement dialogs of the plans: "Attaching a Plan to a Model" and
// "Attaching a Picture to a Plan". Each prompt builds its dialog, fills it
// from its target (out-of-range values are clamped and reported on the
// status line), runs it and on OK gives the edited values back.

#include "modeller/dialogs/core/PlanPlacementTarget.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class AttachPlanPopUp : public QDialog {
public:
    explicit AttachPlanPopUp(QWidget* parent);

    void populateFields(const PlanPlacementValues& values);
    // The values of the fields after a successful OK check.
    void getFields(PlanPlacementValues& values);

    void accept() override;
    void languageChange();
    void eyeHeightChanged(const QString& text);
    void eyeHeightApply() {}
    void directionChange(const QString& text);
    void scalingChange(const QString& text);
    void xPosModelChange(const QString& text);
    void xPosModelApply() {}
    void yPosModelChange(const QString& text);
    void xPosPlanChange(const QString& text);
    void yPosPlanChange(const QString& text);
    void lowerScanLimitChanged(const QString& text);
    void upperScanLimitChanged(const QString& text);

    // A field's check kind and bounds, in the order of the OK check.
    struct FieldRule {
        QLineEdit* field;
        QString* lastText;
        bool isLength;
        double lower, upper;
    };

private:
    void typed(QLineEdit* field, QString* lastText, bool isLength);
    int rules(FieldRule out[9]);

    QLineEdit* planFilenameTextBox;
    QLineEdit* planDimensionsTextBox;
    QLineEdit* planScaleTextBox;
    QLineEdit* planOrientationTextBox;
    QLineEdit* modelRefPointXTextField;
    QLineEdit* modelRefPointYTextField;
    QLineEdit* planRefPointXTextField;
    QLineEdit* planRefPointYTextField;
    QLineEdit* lowerScanLimitField;
    QLineEdit* upperScanLimitField;
    QLineEdit* eyeHeightTextField;
    QLabel* xModelUnits;
    QLabel* yModelUnits;
    QLabel* xModelUnits_2;
    QLabel* yModelUnits_2;
    QLabel* eyeHeightUnits;
    class QGroupBox* modelPosGroupBox;
    QPushButton* planButtonOk;
    QPushButton* planButtonCancel;
    QString lastScale, lastDirection, lastModelX, lastModelY, lastPlanX, lastPlanY, lastLower, lastUpper, lastEye;
};

class AttachPicturePopUp : public QDialog {
public:
    explicit AttachPicturePopUp(QWidget* parent);

    void populateFields(const PicturePlacementValues& values);
    void getFields(PicturePlacementValues& values);

    void accept() override;
    void directionChange(const QString& text);
    void xPosChange(const QString& text);
    void yPosChange(const QString& text);

private:
    QLineEdit* picFilenameTextBox;
    QLineEdit* picOrientationTextBox;
    QLineEdit* placementXPosTextField;
    QLineEdit* placementYPosTextField;
    QLabel* placementUnitsX;
    QLabel* placementUnitsY;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;
    QString lastDirection, lastX, lastY;
};

// 0 accepted (the target has taken the edited values), -1 cancelled (the
// target untouched). A null target is refused with -1.
int attachPlanPromptBox(PlanPlacementTarget* target);
int attachPicturePromptBox(PicturePlacementTarget* target);
