#pragma once
// The placement dialog: three translations and three rotations of one
// target, changed by typed values or by arrow steps, recorded by Apply. The
// form and all the logic that does not depend on what the target is live
// here; the subclasses reach the target through the virtual target
// operations. The dialog is not modal: it sits in a frame in the workspace.

#include "modeller/shell/BackingFrame.h"

#include "core/Vector.h"

#include <QLineEdit>
#include <QString>
#include <QWidget>

class PlacementPopUp;
class PlacementTarget;
class PlacementWindow;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

// A coordinate field that, when clicked, makes the step field serve its kind.
class MyQLineEdit : public QLineEdit {
public:
    MyQLineEdit(PlacementPopUp* popUp, QWidget* parent, const char* name, bool translation);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    PlacementPopUp* popUp_;
    bool translation_;
};

class PlacementPopUp : public QWidget, public ParentFunctions {
    Q_OBJECT
public:
    static constexpr double translationMinimum = -1000000.0;
    static constexpr double translationMaximum = 1000000.0;
    static constexpr double rotationMinimum = -180.0;
    static constexpr double rotationMaximum = 180.0;
    static constexpr double stepMinimum = 0.0001;
    static constexpr double stepMaximum = 1000.0;

    // frameParent holds the dialog's frame (the workspace background).
    explicit PlacementPopUp(QWidget* frameParent, const char* name = nullptr);
    ~PlacementPopUp() override;

    virtual int populateFields(const char* title);
    virtual void updateTransformFields();
    virtual bool isObjectPlacement() = 0;
    virtual bool isViewpointPlacement() = 0;
    virtual void setTranslation(Vector translation) = 0;
    virtual void setTranslation(double value, int axis) = 0;
    virtual void getTranslationVector(Vector& out) = 0;
    virtual double getTranslation(int axis) = 0;
    virtual PlacementWindow* getThreeDrawWindow() = 0;
    virtual void setRotationDegs(double degrees, int axis) = 0;
    virtual double getRotationDegs(int axis) = 0;
    virtual void step(bool translation, int axis, int direction) = 0;
    virtual void recordApply() = 0;
    virtual void resetMembers() = 0;
    virtual void dynamic(bool on) = 0;

    // Frame contents.
    void dismiss() override;
    void activate() override;
    void baseDestroyed() override;
    int frameColourType() override { return 0; }

    void setFrameTitle(const char* title);
    void setTarget(PlacementTarget* newTarget) { target = newTarget; }
    PlacementTarget* getTarget() const { return target; }
    void setFrameBorderColour(int colour);
    void setControlsEnabled(bool enabled);
    void showPopUp();
    void closeWithCheck();
    void blankFields();
    void markChanged() { placementChanged = true; }
    bool isPlacementChanged() const { return placementChanged; }
    void setSteppingMode(bool translation);

    BackingFrame* getFrame() const { return frame; }
    double getStepTranslation() const { return stepTranslation; }
    double getStepRotation() const { return stepRotation; }
    bool isSteppingTranslation() const { return steppingTranslatn; }

public slots:
    virtual void stepSizeApply();
    virtual void stepSizeChanged(const QString&);
    virtual void xRotApply();
    virtual void xRotChanged(const QString&);
    virtual void xRotSpinUp();
    virtual void xRotSpinDown();
    virtual void xTransApply();
    virtual void xTransChanged(const QString&);
    virtual void xTransSpinUp();
    virtual void xTransSpinDown();
    virtual void yRotApply();
    virtual void yRotChanged(const QString&);
    virtual void yRotSpinUp();
    virtual void yRotSpinDown();
    virtual void yTransApply();
    virtual void yTransChanged(const QString&);
    virtual void yTransSpinUp();
    virtual void yTransSpinDown();
    virtual void zRotApply();
    virtual void zRotChanged(const QString&);
    virtual void zRotSpinUp();
    virtual void zRotSpinDown();
    virtual void zTransApply();
    virtual void zTransChanged(const QString&);
    virtual void zTransSpinUp();
    virtual void zTransSpinDown();
    virtual void autoUpdate(bool on);
    virtual void reset();
    virtual void apply();
    // Hides QWidget::close on purpose: closing asks about unrecorded changes.
    virtual void close();
    virtual void copy();
    virtual void radioBttn1(bool on);
    virtual void radioBttn2(bool on);
    virtual void radioBttn3(bool on);
    virtual void radioBttn4(bool on);

protected:
    // Whether the translation fields show and take world coordinates.
    virtual bool translationWorldFlag() { return true; }

    std::string formatTranslation(const Vector& translation);
    bool readTranslationFields(Vector& out);
    void writeTranslationFields(const Vector& translation);
    void writeField(QLineEdit* field, const QString& text);
    // Apply without its trace line: the viewpoint dialog writes its own.
    void applyFields();
    // Reads the step field in the current mode into the stored step and
    // rewrites the field from it.
    void readStepField();
    // The index (0-3) of the first reference frame button that is on, or -1.
    int chosenReferenceFrame() const;

    BackingFrame* frame = nullptr;
    PlacementTarget* target = nullptr;
    double stepTranslation = 0.01;
    double stepRotation = 1.0;
    bool steppingTranslatn = true;
    bool placementChanged = false;

    QString savedTrans[3];
    QString savedRot[3];
    QString savedStepLength;
    QString savedStepNumber;

    QGroupBox* GroupBox40;
    QLineEdit* nameTextBox;
    QGroupBox* transFrame;
    QLabel* transLabels[3];
    MyQLineEdit* transInputs[3];
    QToolButton* transUp[3];
    QToolButton* transDown[3];
    QLabel* transUnits[3];
    QGroupBox* rotFrame;
    QLabel* rotLabels[3];
    MyQLineEdit* rotInputs[3];
    QToolButton* rotUp[3];
    QToolButton* rotDown[3];
    QLabel* rotUnits[3];
    QGroupBox* stepSizeGroupBox;
    QLineEdit* stepSizeTextField;
    QLabel* stepSizeUnits;
    QCheckBox* autoCheckBox;
    QGroupBox* ButtonGroup4;
    QRadioButton* firstRadioButton;
    QRadioButton* viewpointRadioButton;
    QRadioButton* worldviewRadioButton;
    QRadioButton* rotationRadioButton;
    QPushButton* buttonCopy;
    QPushButton* buttonApply;
    QPushButton* buttonReset;
    QPushButton* buttonClose;

private:
    void buildForm();
    void transApply(int axis);
    void transChanged(int axis);
    void rotApply(int axis);
    void rotChanged(int axis);
    void transSpin(int axis, int direction);
    void rotSpin(int axis, int direction);
    void feetInchesSpin(int axis, int direction);
    void radioButtonOn(int index, bool on);
    void chooseWorldview();
};

// "-" for a negative value, then feet with "'", inches and sixteenths as the
// feet-inch arrows write them.
std::string formatFeetInchesSixteenths(bool negative, int feet, int inches, int sixteenths);
