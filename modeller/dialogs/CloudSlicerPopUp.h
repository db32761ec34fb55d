#pragma once
// The "Points Data Slicing" dialog: the slab a 3D window cuts through its
// point data and where the slice goes. The dialog edits and checks the
// window's SliceParameters record and hands it back; it cuts nothing.

#include "core/Vector.h"

#include <QDialog>
#include <QString>

#include <string>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// One per 3D window, kept with the user's last accepted values.
struct SliceParameters {
    SliceParameters() { setDefaults(); }
    void setDefaults();

    Vector centre;
    int normalCode = 2;  // 0 X, 1 Y, 2 Z, -1 a custom vector
    Vector normal;
    int planarCode = 0;
    Vector planarAxis;
    bool rotate90 = false;
    double thickness = 0.04;
    double width = 100.0;
    double depth = 100.0;
    int rangeNear = 50;
    int rangeFar = 25000;
    int intensityLow = 20;
    int intensityHigh = 32768;
    bool removeNoise = true;
    bool toFile = true;
    std::string fileName;
    std::string directory;
    bool exportIn2D = false;
    double grainSize = 0.02;
};

class CloudSlicerPopUp : public QDialog {
    Q_OBJECT
public:
    explicit CloudSlicerPopUp(QWidget* parent);

    void setStandardValues(const SliceParameters& params);
    void setAdvancedValues(const SliceParameters& params);
    void getStandardValues(SliceParameters& params);
    void getAdvancedValues(SliceParameters& params);
    void setStandardDefaults();
    void setAdvancedDefaults();
    bool validateInput();
    void showAdvancedOptions(bool show);
    void setNormalVectorRadios(int code);
    void setSlicePlaneVectorRadios(int code);
    QString browseForDirectory(const QString& startDirectory, const QString& caption);

    bool advancedShown() const { return advancedView_; }
    // 0 until the dialog is first laid out in standard view.
    static int standardDialogHeight;

    QLineEdit *centreXLineEdit, *centreYLineEdit, *centreZLineEdit;
    QRadioButton *normalXRadioButton, *normalYRadioButton, *normalZRadioButton;
    QLineEdit *normalXLineEdit, *normalYLineEdit, *normalZLineEdit;
    QRadioButton *planarAxisXRadioButton, *planarAxisYRadioButton, *planarAxisZRadioButton;
    QLineEdit *planarAxisXLineEdit, *planarAxisYLineEdit, *planarAxisZLineEdit;
    QCheckBox* rotate90CheckBox;
    QLineEdit *thicknessLineEdit, *widthLineEdit, *depthLineEdit;
    QLineEdit *ranClipNearTextField, *ranClipFarTextField, *intClipLowTextField, *intClipHighTextField;
    QCheckBox* removeNoiseCheckBox;
    QLineEdit* grainLineEdit;
    QCheckBox *exportToFileCheckBox, *export2DPlaneCheckBox;
    QGroupBox* exportGroupBox;
    QLineEdit *filenamesLineEdit, *directoryLineEdit;
    QPushButton *browseExportPushButton, *buttonProcess, *buttonAdvanced, *buttonDefaults, *buttonCancel;
    QHBoxLayout *normalRadiosLayout, *planarAxisRadiosLayout;

public slots:
    void normalX() { setNormalVectorRadios(0); }
    void normalY() { setNormalVectorRadios(1); }
    void normalZ() { setNormalVectorRadios(2); }
    void normalXApply() { setNormalVectorRadios(-1); }
    void normalYApply() { setNormalVectorRadios(-1); }
    void normalZApply() { setNormalVectorRadios(-1); }
    void planarX() { setSlicePlaneVectorRadios(0); }
    void planarY() { setSlicePlaneVectorRadios(1); }
    void planarZ() { setSlicePlaneVectorRadios(2); }
    void planarXApply() { setSlicePlaneVectorRadios(-1); }
    void planarYApply() { setSlicePlaneVectorRadios(-1); }
    void planarZApply() { setSlicePlaneVectorRadios(-1); }
    void exportToFile();
    void exportBrowseDirectory();
    void processButton();
    void advancedButton();
    void defaultsButton();
    void cancelButton() { reject(); }

private:
    QLineEdit* numberField(const char* name, const QString& tip, bool isLength);
    QWidget* advanced_[64];
    int advancedCount_ = 0;
    void markAdvanced(QWidget* w) { advanced_[advancedCount_++] = w; }
    QString saved_[17];
    int savedCount_ = 0;
    bool advancedView_ = false;
};

// Fills the process-wide dialog from params and runs it: 0 accepted (params
// read back), -1 cancelled (params untouched), -5 when the dialog cannot be
// created.
int cloudSlicerPromptBox(SliceParameters& params);
