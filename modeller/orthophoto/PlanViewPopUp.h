#pragma once
// "Orthophoto Options": pick the target plane in the active 3D window, set
// the pixel dimension, the capture thickness on both sides of the plane,
// the output file and the options, and generate the image. Made once and
// kept, so the values of one use are offered the next time.

#include "core/SeamStatus.h"
#include "PlanViewGenerator.h"

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class PlanViewPopUp : public QDialog {
    Q_OBJECT
public:
    PlanViewPopUp(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags, bool useLoadedDefault);
    ~PlanViewPopUp() override;

    void resetFields();
    // Shows the image size the fields give; false when it is too large.
    bool updateImageSize();
    void readParameters(PlanViewParameters& out);

    PlanViewParameters parameters;
    std::unique_ptr<PlanViewGenerator> generator;

public slots:
    void thinButtonSelectPlane_pressed();
    void planViewDepthForwardField_textChanged(const QString& text);
    void planViewDepthBackwardField_textChanged(const QString& text);
    void planViewGridSizeField_textChanged(const QString& text);
    void thinButtonOk_pressed();
    void thinButtonCancel_pressed();
    void planViewPNGFilename_textChanged(const QString& text);
    void checkPreview_toggled(bool on);
    void selectFileBtn_pressed();
    void checkAddToExisting_toggled(bool on);
    void checkEnlargePixels_toggled(bool on);
    void checkAdjustIntensity_toggled(bool on);
    void missingPixelCount_valueChanged(int value);
    void selectExistingFileBtn_pressed();
    void checkShrinkPlane_toggled(bool on);
    void checkUseLoaded_toggled(bool on);
    void checkUsePartials_toggled(bool on);
    virtual void languageChange();

public:
    QGroupBox *GroupBox4, *GroupBox3, *GroupBox2, *GroupBox4_2;
    QLabel *TextLabel3_2, *TextLabel3, *TextLabel3_3, *TextLabel4, *imageSizeLabel, *TextLabel1, *TextLabel2,
        *TextLabel3_3_3, *TextLabel3_3_2, *TextLabel3_2_2, *TextLabel4_2, *TextLabel4_2_2;
    QLineEdit *planViewPNGFilename, *planViewGridSizeField, *planViewDepthForwardField, *planViewDepthBackwardField,
        *planViewExistingFilename;
    QPushButton *selectFileBtn, *thinButtonSelectPlane, *selectExistingFileBtn, *thinButtonOk, *thinButtonCancel;
    QCheckBox *checkAdjustIntensity, *checkEnlargePixels, *checkPreview, *checkUseLoaded, *checkShrinkPlane,
        *checkUsePartials, *checkAddToExisting;
    QSpinBox* missingPixelCount;

private:
    QString rememberedForward, rememberedBackward, rememberedGridSize;
    bool useLoadedDefault = false;
};

// The plan view command: makes the dialog on first use (later uses keep
// the first use-loaded default), refills and shows it; 0.
extern "C" int planViewPromptBox(bool useLoadedDefault);
// The dialog once made, else null.
PlanViewPopUp* planViewPopUp();

// The plane pick of the active 3D window and the clearing of its
// highlights; the defaults use the program's active window.
struct PlanViewPickServices {
    std::function<bool(PlanViewParameters&)> pickPlane;
    std::function<void()> clearHighlights;
    // Each slot by name and whether it is filled.
    SeamMembers members() const
    {
        return {SEAM_MEMBER(pickPlane), SEAM_MEMBER(clearHighlights)};
    }
};
static_assert(sizeof(PlanViewPickServices) == 2 * sizeof(std::function<void()>), "a new slot is listed in members()");
PlanViewPickServices& planViewPickServices();
