#pragma once
// Two small text dialogs: "Create Viewpoints" asks for a base name and a
// quantity of viewpoints to make at once; "Label Annotation" asks for the
// label and category of an annotation placed on a scan view.

#include <QDialog>

#include <list>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class NodeCreation : public QDialog {
    Q_OBJECT
public:
    explicit NodeCreation(QWidget* parent = nullptr, const char* name = nullptr, bool modal = true);

    QGroupBox* GroupBox39 = nullptr;
    QLabel* textLabel1 = nullptr;
    QLabel* pixmapLabel2 = nullptr;
    QLineEdit* renameBox = nullptr;
    QLabel* textLabel2 = nullptr;
    QSpinBox* spinBox1 = nullptr;
    QPushButton* thinButtonOk = nullptr;
    QPushButton* thinButtonCancel = nullptr;

public slots:
    void spinBox1_valueChanged(int) {}
    void renameBox_textChanged(const QString&) {}
    // Quantity 1, the base name selected in its field, then runs modally.
    void popUp(std::string& baseName);
    std::string getName();
    int getValue();
    void setValue(int) {}
    virtual void languageChange();
};

// The viewpoint creation question as the model tree asks it: true with the
// base name and quantity when accepted (base starts as given).
bool createViewpointsPromptBox(std::string& base, int& quantity);

class LabelAnnotation : public QDialog {
    Q_OBJECT
public:
    explicit LabelAnnotation(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                             Qt::WindowFlags flags = {});

    // Clears the category box, adds each non-empty category once in list
    // order, selects the last accepted category when listed and puts the
    // last accepted label into the label field.
    void setValues(const std::list<std::string>& categories);
    // The label field and the current category (empty without one); both
    // become the remembered values. Always true.
    bool getValues(std::string& category, std::string& label);

    QLabel* textLabel = nullptr;
    QLineEdit* editLabel = nullptr;
    QPushButton* buttonAddCategory = nullptr;
    QLabel* textCategory = nullptr;
    QComboBox* comboCategory = nullptr;
    QPushButton* buttonOK = nullptr;
    QPushButton* buttonCancel = nullptr;

public slots:
    // Asks for a new category; a new text goes to the top and is selected.
    void addCategory();
    virtual void languageChange();
    void accept() override;
    void reject() override;

private:
    std::string lastLabel_;
    std::string lastCategory_;
};

// The program's one label dialog, made on first use (null before).
LabelAnnotation* labelAnnotationDialog();

// Asks until both a label and a category other than "None" are given, or the
// user cancels (category and label then empty). Missing values are named on
// the status field and the dialog comes back.
void labelAnnotationPromptBox(std::list<std::string> categories, std::string& category, std::string& label);
