/*
 * Runs three modal prompts: one for a neighbour count with a rejection angle, and two for a single
 * length that share the base SingleLengthPopUp. In each, a prompt function builds the dialog on
 * the stack, fill brings the caller's value into range and writes it to the field, and
 * runPromptDialog waits for the answer. While the user types, numberInputChangeFirewall handles
 * the text against a saved copy; on OK, numberInputApplyFirewall checks the range and a refusal
 * keeps the dialog open. The prompt function then reads the field again and writes to the caller's
 * variables only on success, so a return of -1 leaves them as they were.
 */
#include "ScanProcessingPrompts.h"

#include "EntityPromptBoxes.h"
#include "modeller/dialogs/NumberInputFields.h"

#include "modeller/shell/MainWindowServices.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cstdio>
#include <iostream>

namespace {

// The format must hold exactly two conversions for doubles, first the value given and then the one
// used instead. A message longer than the buffer is cut off, not overrun.
void reportClamp(const char* format, double given, double used)
{
    char message[512];
    std::snprintf(message, sizeof message, format, given, used);
    showStatusMessage(message);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setText(text);
    // Lets Return press the button that has the focus, and lets QDialog choose one as the default
    // when none is set.
    button->setAutoDefault(true);
    return button;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setText(text);
    return label;
}

QGroupBox* makeGroup(QWidget* parent, const QString& title)
{
    auto* group = new QGroupBox(parent);
    group->setObjectName("GroupBox3");
    group->setTitle(title);
    return group;
}

QLineEdit* makeField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    return field;
}

// The group box above a row of the two buttons.
void layOut(QDialog* dialog, QGroupBox* group, QPushButton* ok, QPushButton* cancel)
{
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(11, 11, 11, 11);
    column->setSpacing(6);
    column->addWidget(group);
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    // The expanding spacer takes up the spare width and so pushes both buttons to the right.
    row->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(ok);
    row->addWidget(cancel);
    column->addLayout(row);
}

}  // namespace

// ---------------------------------------------------------------------------

MaskMixedPixelsPopUp::MaskMixedPixelsPopUp(QWidget* parent) : QDialog(parent)
{
    setObjectName("MaskMixedPixelsPopUp");
    setModal(true);
    setSizeGripEnabled(false);
    setFixedSize(340, 175);
    setWindowTitle(tr("Mask Mixed Pixels Options"));
    setToolTip(tr("Rejection angle (0.0 - 180.0 degs)."));

    GroupBox3 = makeGroup(this, tr("Mask Mixed Pixels"));
    auto* grid = new QGridLayout(GroupBox3);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    TextLabel1 = makeLabel(GroupBox3, "TextLabel1", tr("Max. Allowable Mixed Neighbours"));
    mixedNeightboursComboBox = new QComboBox(GroupBox3);
    mixedNeightboursComboBox->setObjectName("mixedNeightboursComboBox");
    // The entries run from 1 to 8 in order, so an entry's index is its count less one. fill and
    // mlPromptBox both convert on that basis, and a change to the list must keep it.
    for (int count = 1; count <= 8; ++count)
        mixedNeightboursComboBox->addItem(QString::number(count));
    mixedNeightboursComboBox->setMaxVisibleItems(10);
    mixedNeightboursComboBox->setMaxCount(10);
    // Index 2 shows a count of 3; this stands only until fill selects the caller's count.
    mixedNeightboursComboBox->setCurrentIndex(2);
    TextLabel1_2 = makeLabel(GroupBox3, "TextLabel1_2", tr("Rejection Angle (degs)"));
    mixedPixelsRejAngleTextField = makeField(GroupBox3, "mixedPixelsRejAngleTextField");
    grid->addWidget(TextLabel1, 0, 0);
    grid->addWidget(mixedNeightboursComboBox, 0, 1);
    grid->addWidget(TextLabel1_2, 1, 0);
    grid->addWidget(mixedPixelsRejAngleTextField, 1, 1);

    thinButtonOk = makeButton(this, "thinButtonOk", tr("OK"));
    // As the default button, OK is pressed by Return in the angle field, which has no
    // returnPressed connection of its own.
    thinButtonOk->setDefault(true);
    thinButtonCancel = makeButton(this, "thinButtonCancel", tr("Cancel"));
    layOut(this, GroupBox3, thinButtonOk, thinButtonCancel);

    connect(mixedPixelsRejAngleTextField, &QLineEdit::textChanged, this, &MaskMixedPixelsPopUp::rejectionAngleChanged);
    connect(thinButtonOk, &QPushButton::clicked, this, &MaskMixedPixelsPopUp::accept);
    connect(thinButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Must run before the dialog is shown. Values out of range are replaced with a status message
// instead of being refused, so the dialog opens with a valid choice.
void MaskMixedPixelsPopUp::fill(const MixedPixelParameters& parameters)
{
    int count = parameters.maxNeighbours;
    if (count < 1 || count > 8) {
        char message[256];
        std::snprintf(message, sizeof message, "INVALID neighbour count = %d (resetting to %d)", count, 1);
        showStatusMessage(message);
        // A bad count goes to 1 and not to the nearest limit: 12 becomes 1, not 8. The angle below
        // is treated differently, as 200 becomes 180.
        count = 1;
    }
    mixedNeightboursComboBox->setCurrentIndex(count - 1);
    double angle = parameters.rejectionAngle;
    // An angle that is no number is taken as lying below the range.
    if (!(angle >= 0.0)) {
        reportClamp("INVALID rejection angle = %f (resetting to %f)", angle, 0.0);
        angle = 0.0;
    } else if (angle > 180.0) {
        reportClamp("INVALID rejection angle = %f (resetting to %f)", angle, 180.0);
        angle = 180.0;
    }
    // setText would otherwise emit textChanged and run rejectionAngleChanged while savedAngleText
    // still holds the earlier text.
    const QSignalBlocker quiet(mixedPixelsRejAngleTextField);
    // The field holds only two decimals, so 45.678 is shown as 45.68, and the rounded text is what
    // gets read back even if the user changes nothing.
    mixedPixelsRejAngleTextField->setText(QString::asprintf("%.2f", angle));
    // Must match what the field shows, because the next edit is handled against this copy.
    savedAngleText = mixedPixelsRejAngleTextField->text();
}

void MaskMixedPixelsPopUp::rejectionAngleChanged(const QString&)
{
    // The flag is false here and true for the length fields, since an angle has no length units.
    numberInputChangeFirewall(mixedPixelsRejAngleTextField, &savedAngleText, false);
}

// Returning without QDialog::accept keeps the dialog open for another try. The number read here is
// dropped; mlPromptBox reads the field again once the dialog has ended.
void MaskMixedPixelsPopUp::accept()
{
    double angle = 0.0;
    if (numberInputApplyFirewall(mixedPixelsRejAngleTextField, false, &angle, 0.0, 180.0) != 0)
        return;
    QDialog::accept();
}

// Returns 0 when the parameters were taken, or -1 when the dialog was cancelled or its angle could
// not be used.
int mlPromptBox(MixedPixelParameters& parameters)
{
    std::cout << "mlPromptBox start " << parameters.maxNeighbours << " " << parameters.rejectionAngle << std::endl;
    MaskMixedPixelsPopUp dialog(getMainWindow());
    dialog.fill(parameters);
    if (runPromptDialog(dialog) != QDialog::Accepted)
        return -1;
    double angle = 0.0;
    if (numberInputApplyFirewall(dialog.mixedPixelsRejAngleTextField, false, &angle, 0.0, 180.0) != 0)
        return -1;  // an answerer took a value the dialog itself would refuse
    // Both parameters are written only after the angle has passed, so the caller gets either a
    // complete new set or the old one.
    parameters.rejectionAngle = static_cast<float>(angle);
    parameters.maxNeighbours = dialog.mixedNeightboursComboBox->currentIndex() + 1;
    return 0;
}

// ---------------------------------------------------------------------------

SingleLengthPopUp::SingleLengthPopUp(QWidget* parent, const char* fieldName) : QDialog(parent), fieldName_(fieldName)
{
    // No widgets are made here. A derived constructor must create its field and label and store
    // them in lengthField and unitsLabel before fill, readValue or lengthChanged is used.
    setModal(true);
    setSizeGripEnabled(false);
}

// Puts a length in metres into the field as text in the display units. Values outside lowest to
// highest are moved to the nearer limit and reported.
void SingleLengthPopUp::fill(double metres)
{
    char format[96];
    // Builds a format for reportClamp: %s is filled in now, while each %%f comes out as %f for the
    // second pass. With "spacing" the result is "INVALID spacing = %f (resetting to %f)".
    std::snprintf(format, sizeof format, "INVALID %s = %%f (resetting to %%f)", fieldName_);
    // A value that is no number is taken as lying below the range.
    if (!(metres >= lowest)) {
        reportClamp(format, metres, lowest);
        metres = lowest;
    } else if (metres > highest) {
        reportClamp(format, metres, highest);
        metres = highest;
    }
    {
        // Signals are blocked only within this block, so that filling the field does not run
        // lengthChanged against an outdated savedText.
        const QSignalBlocker quiet(lengthField);
        lengthField->setText(QString::fromUtf8(filterUnits(metres, false)));
    }
    // Read back from the field instead of being formatted again, so the copy is the very text the
    // field holds.
    savedText = lengthField->text();
    // The unit given to the label in the derived constructors is only a starting text; the label
    // is updated here along with the number.
    updateUnitsWidgets(unitsLabel);
}

// Checks the text against lowest and highest. On failure metres keeps its value, because the
// result first goes into a local variable.
bool SingleLengthPopUp::readValue(double& metres) const
{
    double value = 0.0;
    if (numberInputApplyFirewall(lengthField, true, &value, lowest, highest) != 0)
        return false;
    metres = value;
    return true;
}

void SingleLengthPopUp::lengthChanged() { numberInputChangeFirewall(lengthField, &savedText, true); }

// Serves as a check only: a refused value leaves the dialog open, and an accepted one is read
// again by runLengthPrompt.
void SingleLengthPopUp::accept()
{
    double value = 0.0;
    if (!readValue(value))
        return;
    QDialog::accept();
}

namespace {

// One length field with its units label in a grid: label, field, units.
void layOutLengthGroup(QGroupBox* group, QLabel* label, QLineEdit* field, QLabel* units)
{
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    grid->addWidget(label, 0, 0);
    grid->addWidget(field, 0, 1);
    grid->addWidget(units, 0, 2);
}

// value is both the starting length and the result, in metres. It changes only when 0 is returned;
// cancelling or an unusable text gives -1.
int runLengthPrompt(SingleLengthPopUp& dialog, double& value)
{
    dialog.fill(value);
    if (runPromptDialog(dialog) != QDialog::Accepted)
        return -1;
    double taken = 0.0;
    if (!dialog.readValue(taken))
        return -1;  // an answerer took a value the dialog itself would refuse
    value = taken;
    return 0;
}

}  // namespace

PointsThinningPopUp::PointsThinningPopUp(QWidget* parent) : SingleLengthPopUp(parent, "spacing")
{
    setObjectName("PointsThinningPopUp");
    setFixedSize(270, 140);
    setWindowTitle(tr("Points Thinning Options"));
    setToolTip(tr("The minimum distance between adjacent data points (> 0.0001 m)."));

    GroupBox3 = makeGroup(this, tr("Points Thinning"));
    TextLabel1 = makeLabel(GroupBox3, "TextLabel1", tr("Spacing"));
    pointsThinningTextField = makeField(GroupBox3, "pointsThinningTextField");
    pointsThinninUnitsTextField = makeLabel(GroupBox3, "pointsThinninUnitsTextField", tr("mm"));
    layOutLengthGroup(GroupBox3, TextLabel1, pointsThinningTextField, pointsThinninUnitsTextField);
    thinButtonOk_2 = makeButton(this, "thinButtonOk_2", tr("OK"));
    thinButtonCancel_2 = makeButton(this, "thinButtonCancel_2", tr("Cancel"));
    layOut(this, GroupBox3, thinButtonOk_2, thinButtonCancel_2);
    // Hands the widgets to the base class, whose fill, readValue and lengthChanged work through
    // these two pointers.
    lengthField = pointsThinningTextField;
    unitsLabel = pointsThinninUnitsTextField;

    connect(pointsThinningTextField, &QLineEdit::textChanged, this, &PointsThinningPopUp::spacingChanged);
    // Return in the field is connected straight to accept, which is why keyPressEvent below has to
    // stop the same key from reaching QDialog.
    connect(pointsThinningTextField, &QLineEdit::returnPressed, this, &PointsThinningPopUp::accept);
    connect(thinButtonOk_2, &QPushButton::clicked, this, &PointsThinningPopUp::accept);
    connect(thinButtonCancel_2, &QPushButton::clicked, this, &QDialog::reject);
}

// The new text passed by the signal is not needed, since lengthChanged works on the field itself.
void PointsThinningPopUp::spacingChanged(const QString&) { lengthChanged(); }

// Matters most when accept refuses the value: the dialog is still open then, and a second press
// would check the same text again. With the focus elsewhere, say on Cancel, Return goes on to the
// base class and presses that button as usual.
void PointsThinningPopUp::keyPressEvent(QKeyEvent* event)
{
    // Return in the spacing field has already run accept(); the dialog must
    // not press a button for it a second time.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        focusWidget() == pointsThinningTextField) {
        event->accept();
        return;
    }
    SingleLengthPopUp::keyPressEvent(event);
}

SegmentationTolerancePopUp::SegmentationTolerancePopUp(QWidget* parent) : SingleLengthPopUp(parent, "tolerance")
{
    setObjectName("SegmentationTolerancePopUp");
    setFixedSize(230, 130);
    setWindowTitle(tr("Segmentation"));
    setToolTip(tr("Tolerance for determining edges during segmentation (> 0.0001 m). (Reduce for better - but "
                  "slower - edge determination.)"));

    GroupBox3 = makeGroup(this, tr("Segmentation Tolerance"));
    TextLabel1 = makeLabel(GroupBox3, "TextLabel1", tr("Tolerance"));
    segmentatonToleranceTextField = makeField(GroupBox3, "segmentatonToleranceTextField");
    unitsTextField = makeLabel(GroupBox3, "unitsTextField", tr("m"));
    layOutLengthGroup(GroupBox3, TextLabel1, segmentatonToleranceTextField, unitsTextField);
    buttonOk = makeButton(this, "buttonOk", tr("OK"));
    buttonCancel = makeButton(this, "buttonCancel", tr("Cancel"));
    layOut(this, GroupBox3, buttonOk, buttonCancel);
    // As in the thinning dialog, the base class needs both pointers before fill is called.
    lengthField = segmentatonToleranceTextField;
    unitsLabel = unitsTextField;

    connect(segmentatonToleranceTextField, &QLineEdit::textChanged, this,
            &SegmentationTolerancePopUp::toleranceChanged);
    // returnPressed is not connected in this dialog, so Return in the field is left to QDialog and
    // its default button; no keyPressEvent override is needed.
    connect(buttonOk, &QPushButton::clicked, this, &SegmentationTolerancePopUp::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SegmentationTolerancePopUp::toleranceChanged(const QString&) { lengthChanged(); }

// spacing is in metres, whatever units the field shows; see runLengthPrompt for the results.
int thinPointsPromptBox(double& spacing)
{
    PointsThinningPopUp dialog(getMainWindow());
    return runLengthPrompt(dialog, spacing);
}

int segmentationToleranceDialogPromptBox(double& tolerance)
{
    // The dialog lives only for this call, so the tolerance is copied out by runLengthPrompt
    // before the dialog and its field are destroyed.
    SegmentationTolerancePopUp dialog(getMainWindow());
    return runLengthPrompt(dialog, tolerance);
}
