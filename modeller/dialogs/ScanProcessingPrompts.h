#pragma once
// The small modal prompts that ask for the parameters of an operation on
// scan points just before it runs: the mixed-pixel mask, points thinning and
// the segmentation tolerance. Each prompt builds its dialog anew, clamps the
// caller's values into range (reporting each clamp on the status field),
// and writes the values back only when accepted.

#include <QDialog>
#include <QString>

#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The mixed-pixel mask's parameters, one program-wide record kept by the 3D
// window.
struct MixedPixelParameters {
    std::int32_t maxNeighbours = 2;  // 1 to 8
    float rejectionAngle = 5.0f;     // degrees, 0 to 180
};

// "Mask Mixed Pixels Options".
class MaskMixedPixelsPopUp : public QDialog {
    Q_OBJECT
public:
    explicit MaskMixedPixelsPopUp(QWidget* parent = nullptr);

    // Fills the dialog from the record, clamping and reporting values out of range.
    void fill(const MixedPixelParameters& parameters);

    QGroupBox* GroupBox3;
    QLabel* TextLabel1;
    QComboBox* mixedNeightboursComboBox;
    QLabel* TextLabel1_2;
    QLineEdit* mixedPixelsRejAngleTextField;
    QPushButton* thinButtonOk;
    QPushButton* thinButtonCancel;
    QString savedAngleText;

public slots:
    void rejectionAngleChanged(const QString& text);
    void accept() override;
};

// A dialog with one length field in metres that must be at least 0.0001 m:
// "Points Thinning Options" and "Segmentation".
class SingleLengthPopUp : public QDialog {
    Q_OBJECT
public:
    static constexpr double lowest = 0.0001;
    static constexpr double highest = 1e100;

    // Fills the field, clamping and reporting a value out of range; the
    // message names the field ("spacing", "tolerance").
    void fill(double metres);
    // The field's value in metres as the apply rule reads it; false when refused.
    bool readValue(double& metres) const;

    QLineEdit* lengthField = nullptr;
    QLabel* unitsLabel = nullptr;
    QString savedText;

public slots:
    void accept() override;

protected:
    SingleLengthPopUp(QWidget* parent, const char* fieldName);
    void lengthChanged();

private:
    const char* fieldName_;
};

// "Points Thinning Options": the minimum spacing between points.
class PointsThinningPopUp : public SingleLengthPopUp {
    Q_OBJECT
public:
    explicit PointsThinningPopUp(QWidget* parent = nullptr);

    QGroupBox* GroupBox3;
    QLabel* TextLabel1;
    QLineEdit* pointsThinningTextField;
    QLabel* pointsThinninUnitsTextField;
    QPushButton* thinButtonOk_2;
    QPushButton* thinButtonCancel_2;

public slots:
    void spacingChanged(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// "Segmentation": the edge tolerance of segmentation.
class SegmentationTolerancePopUp : public SingleLengthPopUp {
    Q_OBJECT
public:
    explicit SegmentationTolerancePopUp(QWidget* parent = nullptr);

    QGroupBox* GroupBox3;
    QLabel* TextLabel1;
    QLineEdit* segmentatonToleranceTextField;
    QLabel* unitsTextField;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    void toleranceChanged(const QString& text);
};

// 0 accepted (the record updated), -1 cancelled (the record untouched).
int mlPromptBox(MixedPixelParameters& parameters);
// The thinning spacing in metres: 0 accepted, -1 cancelled (value untouched).
int thinPointsPromptBox(double& spacing);
// The segmentation tolerance in metres: 0 accepted, -1 cancelled. The scan
// library reaches it through its segmentation-tolerance hook, which carries
// the name segmentationTolerancePromptBox there.
int segmentationToleranceDialogPromptBox(double& tolerance);
