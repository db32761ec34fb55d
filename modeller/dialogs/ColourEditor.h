#pragma once
// The "Custom Colours Editor": one colour edited as three whole percentages,
// one slider per component, with a swatch that follows the sliders. The
// colour palette dialog opens it on a double click of a custom colour.

#include <QDialog>
#include <QOpenGLWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class CustomColourPopUp;

// The swatch: cleared to the editor's colour.
class MyQGLWidget2 : public QOpenGLWidget {
public:
    MyQGLWidget2(QWidget* parent, CustomColourPopUp* owner);

protected:
    void paintGL() override;

private:
    CustomColourPopUp* owner;
};

class CustomColourPopUp : public QDialog {
    Q_OBJECT
public:
    explicit CustomColourPopUp(QWidget* parent);

    // Sliders, texts and colour from rgb; a component outside 0..1 is
    // reported on the status line and taken as 0.5. Answers 0.
    int populateFields(const float rgb[3]);

    float customRGB[3] = {0.5f, 0.5f, 0.5f};

    QGroupBox* GroupBox15 = nullptr;
    QSlider* ligRedSlider = nullptr;
    QSlider* ligGreenSlider = nullptr;
    QSlider* ligBlueSlider = nullptr;
    QLineEdit* redIntensityTextField = nullptr;
    QLineEdit* greenIntensityTextField = nullptr;
    QLineEdit* blueIntensityTextField = nullptr;
    MyQGLWidget2* cusColDlgOGL = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

public slots:
    virtual void redValueChanged(int value);
    virtual void greenValueChanged(int value);
    virtual void blueValueChanged(int value);

private:
    void componentChanged(int component, int value, QLineEdit* field);
};

// Edits rgb (in and out) in the one editor, a child of parent made on the
// first call: 0 on OK (rgb := the edited colour), -1 otherwise (rgb
// unchanged), -5 when the editor cannot be made.
int customColourPromptBox(QWidget* parent, float rgb[3]);
// The editor of the last call, or null (for tests and the palette).
CustomColourPopUp* customColourEditor();
