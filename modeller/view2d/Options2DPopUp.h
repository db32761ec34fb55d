#pragma once
// The "2D Image Window Options" dialog of an Options2D record, in its own
// frame on the workspace: range and intensity clipping in counts, the scan's
// information text, its header parameters and the check list of its masks,
// with "Apply" and "Restore Defaults" under the pages. It writes the record
// directly and asks the record's owner to apply it (at once in auto-update
// mode, else on "Apply"); it clips nothing itself.

#include "modeller/shell/BackingFrame.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>

class Options2D;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

class Options2DPopUp : public QWidget, public ParentFunctions {
    Q_OBJECT
public:
    // Builds the dialog and the frame that carries it, a child of parent.
    explicit Options2DPopUp(QWidget* parent);
    // Takes the dialog out of its frame and deletes the frame with it.
    ~Options2DPopUp() override;

    BackingFrame* getFrame() const { return frame; }
    // The frame title: the name followed by " [options]".
    void setTitle(const QString& name);
    void setBorderColour(int colour);
    // Fills the dialog from the record, correcting limits outside 0..65535
    // with a status line each. Answers 0.
    int populateFields(Options2D* record);
    // Raises, restores and shows the frame within the workspace's view.
    int showPopUp();
    void setInformationText(const QString& text);
    QString imageInfo() const;
    // The record's listed mask kinds as check items.
    void fillMaskList();
    void restoreRangeDefaults();
    void restoreIntensityDefaults();

    void dismiss() override;
    void baseDestroyed() override { frame = nullptr; }
    void activate() override;
    int frameColourType() override { return 0; }

public slots:
    void apply();
    void restoreDefaults();
    void intClipEnable();
    void intClipHighChange(int);
    void intClipLowChange(int);
    void intClipStepSizeApply();
    void intClipStepSizeChange();
    void rangeClipEnable();
    void rangeClipFarChange(int);
    void rangeClipNearChange(int);
    void rangeClipStepSIzeApply();
    void rangeClipStepSizeChange();
    void masksOnViewSlotClicked(QTreeWidgetItem* item, const QPoint& point, int column);

public:
    Options2D* options = nullptr;
    int rangeStep = 1;
    int intensityStep = 1;
    QString lastRangeStepText;
    QString lastIntensityStepText;
    bool filling = true;

    QTabWidget* tabWidget = nullptr;
    QWidget* Widget8 = nullptr;
    QGroupBox* ranclipbox = nullptr;
    QCheckBox* ranClipCheckBox = nullptr;
    QLabel* TextLabel5 = nullptr;
    QSpinBox* ranClipSpinBoxNear = nullptr;
    QLabel* TextLabel1_2 = nullptr;
    QLabel* TextLabel6 = nullptr;
    QSpinBox* ranClipSpinBoxFar = nullptr;
    QLabel* TextLabel1_2_2 = nullptr;
    QGroupBox* GroupBox17 = nullptr;
    QLineEdit* ranClipStepBox = nullptr;
    QCheckBox* autoUpdateRanCheckBox = nullptr;
    QLabel* TextLabel1_5 = nullptr;
    QWidget* Widget9 = nullptr;
    QGroupBox* intclipbox = nullptr;
    QCheckBox* intClipCheckBox = nullptr;
    QLabel* TextLabel5_2 = nullptr;
    QSpinBox* intClipSpinBoxLow = nullptr;
    QLabel* TextLabel1_2_3 = nullptr;
    QLabel* TextLabel6_2 = nullptr;
    QSpinBox* intClipSpinBoxHigh = nullptr;
    QLabel* TextLabel1_2_2_2 = nullptr;
    QGroupBox* GroupBox17_2 = nullptr;
    QLineEdit* intClipStepBox = nullptr;
    QCheckBox* autoUpdateIntCheckBox = nullptr;
    QLabel* TextLabel1_5_2 = nullptr;
    QWidget* tab_2 = nullptr;
    QTextEdit* TextEdit1 = nullptr;
    QWidget* tab_3 = nullptr;
    QTreeWidget* listView1 = nullptr;
    QWidget* tab_4 = nullptr;
    QTreeWidget* listView2 = nullptr;
    QPushButton* opt2DbuttonApply = nullptr;
    QPushButton* opt2DButtonDefaults = nullptr;

private:
    // A step typed into a step box and confirmed with Return.
    void applyStep(QLineEdit* box, int& step, QString& lastText, QSpinBox* first, QSpinBox* second);
    // A clipping value into the record; applied at once in auto-update mode.
    void clippingChanged(int32_t& member, QSpinBox* box, QCheckBox* autoUpdate);

    BackingFrame* frame = nullptr;
};

// The dialog of a record shown again; 0 and nothing for a null dialog.
int showOptions2DPopUp(Options2DPopUp* dialog);
// The scan's information text into the "Image Info" page.
void showOptions2DInformation(Options2DPopUp* dialog, const std::string& text);
// The "2D Masks" page refilled from the record.
void refreshOptions2DMaskList(Options2DPopUp* dialog);
